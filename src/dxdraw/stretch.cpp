// Integer resampling of 32-bit surfaces: nearest neighbour up, box average down.
#include <cstring>
#include <vector>

#include "display/rect_ops.h"
#include "dxdraw/surfaces.h"

namespace {

// The run of source positions that destination position j of n covers out of s: [first, end).
struct Run {
    int64_t first;
    int64_t end;
};

Run RunOf(int64_t j, int64_t s, int64_t n) { return {j * s / n, (j + 1) * s / n}; }

Surface32* NewSurface32(int32_t width, int32_t height) {
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
    if (!surface->Create(width, height)) return nullptr;
    return surface.Detach();
}

}  // namespace

Surface32* ResampleWidth(int32_t width, const Surface32& source, const Rect& rect) {
    Surface32* out = NewSurface32(width, rect.Height());
    if (!out) return nullptr;
    int64_t s = rect.Width();
    for (int32_t r = 0; r < rect.Height(); ++r) {
        const uint8_t* in = source.PixelAddress(rect.left, rect.top + r);
        uint8_t* d = out->PixelAddress(0, r);
        for (int32_t j = 0; j < width; ++j, d += 4) {
            Run run = RunOf(j, s, width);
            if (s < width) {
                std::memcpy(d, in + run.first * 4, 4);
                continue;
            }
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int64_t k = run.first; k < run.end; ++k)
                for (int c = 0; c < 4; ++c) sum[c] += in[k * 4 + c];
            auto count = static_cast<uint32_t>(run.end - run.first);
            for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
    return out;
}

Surface32* ResampleHeight(const Rect& rect, int32_t height, const Surface32& source) {
    int32_t width = rect.Width();
    Surface32* out = NewSurface32(width, height);
    if (!out) return nullptr;
    int64_t s = rect.Height();
    size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint32_t> sum(rowBytes);
    for (int32_t i = 0; i < height; ++i) {
        Run run = RunOf(i, s, height);
        uint8_t* d = out->PixelAddress(0, i);
        if (s < height) {
            std::memcpy(d, source.PixelAddress(rect.left, static_cast<int32_t>(rect.top + run.first)), rowBytes);
            continue;
        }
        std::fill(sum.begin(), sum.end(), 0);
        for (int64_t k = run.first; k < run.end; ++k) {
            const uint8_t* in = source.PixelAddress(rect.left, static_cast<int32_t>(rect.top + k));
            for (size_t b = 0; b < rowBytes; ++b) sum[b] += in[b];
        }
        auto count = static_cast<uint32_t>(run.end - run.first);
        for (size_t b = 0; b < rowBytes; ++b) d[b] = static_cast<uint8_t>(sum[b] / count);
    }
    return out;
}

void Surface32::StretchBlit(const Rect& destination, Surface32* source, const Rect& sourceRect) {
    int32_t width = destination.Width();
    int32_t height = destination.Height();
    if (width <= 0 || height <= 0 || !source || RectIsEmpty(sourceRect) ||
        !RectContains(source->ImageRect(), sourceRect))
        return;
    // Each pass is skipped when its size does not change.
    RefPtr<Surface> wide = RefPtr<Surface>::Adopt(
        sourceRect.Width() == width ? source->Clone(2, &sourceRect) : ResampleWidth(width, *source, sourceRect));
    if (!wide) return;
    RefPtr<Surface> tall = RefPtr<Surface>::Adopt(
        sourceRect.Height() == height ? wide->Clone(0, nullptr)
                                      : ResampleHeight(wide->ClipRect(), height, static_cast<Surface32&>(*wide)));
    if (!tall) return;
    Blit(destination.left, destination.top, tall.Get(), nullptr, nullptr, nullptr);
}
