/*
 * Overwrites or adjusts the pixels of a rectangle in place, for 16-bit and 32-bit surfaces. Each
 * public function hands a fixed value to Fill or a per-pixel change to Modify, and both visit the
 * rows through EachRow. A width or height of zero or less leaves the memory untouched. No state is
 * kept between calls.
 */
#include "pixelops/pixel_fills.h"

namespace {

template <class Pixel, class F>
void EachRow(void* destination, int32_t pitch, int32_t height, F f) {
    // The pitch counts bytes, so the row pointer steps as bytes and is cast to the pixel type
    // afterwards. A negative pitch walks toward lower addresses.
    auto* row = static_cast<uint8_t*>(destination);
    for (int32_t y = 0; y < height; ++y) {
        if (y > 0) row += pitch;  // never past the last row
        f(reinterpret_cast<Pixel*>(row));
    }
}

template <class Pixel>
void Fill(void* destination, int32_t width, int32_t pitch, Pixel value, int32_t height) {
    if (width <= 0) return;
    EachRow<Pixel>(destination, pitch, height, [&](Pixel* p) {
        for (int32_t x = 0; x < width; ++x) p[x] = value;
    });
}

template <class Pixel, class F>
void Modify(void* destination, int32_t width, int32_t pitch, int32_t height, F f) {
    if (width <= 0) return;
    EachRow<Pixel>(destination, pitch, height, [&](Pixel* p) {
        for (int32_t x = 0; x < width; ++x) p[x] = f(p[x]);
    });
}

}  // namespace

void FillRect16(void* destination, int32_t width, int32_t pitch, uint16_t colour, int32_t height) {
    Fill<uint16_t>(destination, width, pitch, colour, height);
}

void FillRect16Mmx(void* destination, int32_t width, int32_t pitch, uint16_t colour, int32_t height) {
    Fill<uint16_t>(destination, width, pitch, colour, height);
}

void SetTransparent16(void* destination, int32_t width, int32_t pitch, int32_t height) {
    Modify<uint16_t>(destination, width, pitch, height, [](uint16_t p) { return uint16_t(p | 0x8000); });
}

void SetTransparent16Mmx(void* destination, int32_t width, int32_t pitch, int32_t height) {
    SetTransparent16(destination, width, pitch, height);
}

void SetOpaque16(void* destination, int32_t width, int32_t pitch, int32_t height) {
    Modify<uint16_t>(destination, width, pitch, height, [](uint16_t p) { return uint16_t(p & 0x7FFF); });
}

void SetOpaque16Mmx(void* destination, int32_t width, int32_t pitch, int32_t height) {
    SetOpaque16(destination, width, pitch, height);
}

void FillRect32(void* destination, int32_t width, int32_t pitch, uint32_t value, int32_t height) {
    Fill<uint32_t>(destination, width, pitch, value, height);
}

void FillRect32Mmx(void* destination, int32_t width, int32_t pitch, uint32_t value, int32_t height) {
    // Clearing the low bit rounds the width down to even: 7 fills 6 pixels, and 1 becomes 0, which
    // Fill ignores.
    Fill<uint32_t>(destination, width & ~1, pitch, value, height);
}

void OrAlpha32(void* destination, int32_t width, int32_t pitch, int32_t height, uint32_t value) {
    // Only the low byte counts: a value of 0x1FF gives 0xFF000000.
    uint32_t transparency = (value & 0xFF) << 24;
    Modify<uint32_t>(destination, width, pitch, height, [=](uint32_t p) { return (p & 0x00FFFFFF) | transparency; });
}
