#pragma once
// Reading pixels back from images in the tests.
#include <cstdint>
#include <ostream>

#include "base/byte_order.h"
#include "dxdraw/dib_image.h"

namespace test_pixels {

// A 32-bit pixel: blue, green, red, transparency.
struct Bgrt {
    uint8_t b = 0, g = 0, r = 0, t = 0;
    friend bool operator==(const Bgrt&, const Bgrt&) = default;
};

inline Bgrt Pixel32(const DibImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.PixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline uint16_t Pixel16(const DibImage& image, int32_t x, int32_t y) { return LoadLe16(image.PixelAddress(x, y)); }

inline std::ostream& operator<<(std::ostream& out, const Bgrt& p) {
    return out << "(b " << int(p.b) << ", g " << int(p.g) << ", r " << int(p.r) << ", t " << int(p.t) << ")";
}

}  // namespace test_pixels
