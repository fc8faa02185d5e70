#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// Every picture reader refuses images beyond these before it allocates anything.
inline constexpr int64_t kMaxPictureSide = 16384;
inline constexpr size_t kMaxPictureBytes = size_t{256} << 20;

// Bytes of one DIB row: width x bits rounded up to whole 32-bit words.
inline size_t DibRowBytes(int64_t width, int64_t bitCount) {
    return static_cast<size_t>((width * bitCount + 31) / 32) * 4;
}

// The bytes of width x height pixels of bitCount bits in DIB rows, or nullopt when the size is
// not positive or exceeds the limits.
inline std::optional<size_t> PictureBytes(int64_t width, int64_t height, int64_t bitCount) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return std::nullopt;
    if (bitCount <= 0 || bitCount > 32) return std::nullopt;
    size_t bytes = DibRowBytes(width, bitCount) * static_cast<size_t>(height);
    if (bytes > kMaxPictureBytes) return std::nullopt;
    return bytes;
}
