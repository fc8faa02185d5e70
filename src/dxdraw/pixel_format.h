#pragma once
#include <cstdint>

// The 16-bit surface format X1R5G5B5 against 8-bit channels.

inline uint16_t Pack555(uint8_t blue, uint8_t green, uint8_t red) {
    return static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

// A 5-bit channel as a byte: shifted up with its low three bits below, so that 31 gives 255.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v & 7)); }
