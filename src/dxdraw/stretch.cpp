// Integer resampling of 32-bit surfaces: nearest neighbour up, box average down.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/rect_ops.h"
#include "dxdraw/surfaces.h"

namespace {

// The run of source positions that destination position j of n covers out of s: [first, first + count),
// with the exact truncated division by count done as a multiplication (the sums of a run stay below
// 2^22 and counts below 2^14, so 40 bits of fraction are exact).
struct Run {
    // Counted from the left or top edge of the source rectangle, not from the image; the callers
    // add the rectangle's origin.
    int64_t first = 0;
    uint32_t count = 0;
    // 2^40 / count rounded up, or 0 for an empty run. Rounding up matters: for count 3 it is
    // 366503875926, so a sum of 6 gives exactly 2, where the rounded-down value would give 1.
    uint64_t reciprocal = 0;

    uint8_t Average(uint32_t sum) const { return static_cast<uint8_t>((sum * reciprocal) >> 40); }
};

// The end of run j is computed by the same expression as the start of run j + 1, so the runs cover
// the source without gaps or overlaps. With s = 5 and n = 3 they start at 0, 1, 3 and hold 1, 2, 2
// positions. With s = 2 and n = 3 they start at 0, 0, 1 and the first is empty. n must not be 0.
Run RunOf(int64_t j, int64_t s, int64_t n) {
    Run run;
    run.first = j * s / n;
    run.count = static_cast<uint32_t>((j + 1) * s / n - run.first);
    if (run.count > 0) run.reciprocal = ((uint64_t{1} << 40) + run.count - 1) / run.count;
    return run;
}

// The caller receives the only reference and has to adopt it; a surface whose Create fails is
// released here.
Surface32* NewSurface32(int32_t width, int32_t height) {
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
    if (!surface->Create(width, height)) return nullptr;
    return surface.Detach();
}

}  // namespace

// The height stays that of rect, which must lie inside the source because rows are read straight
// from memory. The runs are the same on each row, so they are worked out once before the row loop.
Surface32* ResampleWidth(int32_t width, const Surface32& source, const Rect& rect) {
    Surface32* out = NewSurface32(width, rect.Height());
    if (!out) return nullptr;
    int64_t s = rect.Width();
    std::vector<Run> runs(static_cast<size_t>(width));
    for (int32_t j = 0; j < width; ++j) runs[j] = RunOf(j, s, width);
    for (int32_t r = 0; r < rect.Height(); ++r) {
        const uint8_t* in = source.PixelAddress(rect.left, rect.top + r);
        uint8_t* d = out->PixelAddress(0, r);
        for (int32_t j = 0; j < width; ++j, d += 4) {
            const Run& run = runs[j];
            const uint8_t* p = in + run.first * 4;
            // When widening, runs can be empty and have no average, so the single pixel at the
            // run's start is copied.
            if (s < width) {
                std::memcpy(d, p, 4);
                continue;
            }
            uint32_t sum[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < run.count; ++k, p += 4)
                for (int c = 0; c < 4; ++c) sum[c] += p[c];
            for (int c = 0; c < 4; ++c) d[c] = run.Average(sum[c]);
        }
    }
    return out;
}

// Sums whole rows byte by byte instead of pixel by pixel: the four channels are averaged alike, so
// no byte needs to know which channel it is.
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
        // The sums are shared by all destination rows and have to start from zero for each.
        std::fill(sum.begin(), sum.end(), 0);
        for (uint32_t k = 0; k < run.count; ++k) {
            const uint8_t* in = source.PixelAddress(rect.left, static_cast<int32_t>(rect.top + run.first + k));
            for (size_t b = 0; b < rowBytes; ++b) sum[b] += in[b];
        }
        for (size_t b = 0; b < rowBytes; ++b) d[b] = run.Average(sum[b]);
    }
    return out;
}

// Resizes the width first and the height second through intermediate surfaces; the closing Blit
// does the clipping to this surface and the dirty marking.
void Surface32::StretchBlit(const Rect& destination, Surface32* source, const Rect& sourceRect) {
    int32_t width = destination.Width();
    int32_t height = destination.Height();
    // The resamplers do not clip, so a source rectangle that reaches outside the image is refused
    // here, as are sizes that would make RunOf divide by zero.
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
