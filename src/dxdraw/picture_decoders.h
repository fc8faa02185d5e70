#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dxdraw/packed_dib.h"

class DibImage;

// The library decoders. Each answers nullopt for anything it cannot decode and never raises.

// 24-bit DIB; grey pictures come out as RGB, CMYK ones are refused.
std::optional<PackedDib> LoadJpegDib(std::span<const uint8_t> bytes);
// The same pixels straight into a 32-bit image (opaque), without the DIB between; false when it does
// not decode (the image is then left without pixels or half filled).
bool LoadJpegImage(std::span<const uint8_t> bytes, DibImage& image);
// 32-bit (alpha), 24-bit, or a palette DIB of 8, 4 or 1 bits. Library errors and warnings are shown
// in "libpng error" and "libpng warning" boxes.
std::optional<PackedDib> LoadPngFromMemory(std::span<const uint8_t> bytes);
// The pixels that DIB gives a 16- or 32-bit image; into a 32-bit image the 24- and 32-bit ones go
// straight into its rows. False when it does not decode (the image is then left as it was, without
// pixels or half filled).
bool LoadPngImage(std::span<const uint8_t> bytes, DibImage& image);
// Strip images: 8-bit RGB, RGBA and grey, and palettes of 1, 4 and 8 bits.
std::optional<PackedDib> LoadTiffDib(std::span<const uint8_t> bytes);
// The pixels that DIB gives a 32-bit image (alpha as transparency), the strips straight into its rows;
// false when it does not decode (the image is then left without pixels or half filled).
bool LoadTiffImage(std::span<const uint8_t> bytes, DibImage& image);

// Why the last decode on this thread failed: the library's own message or what the engine refused.
// Taking it clears it; empty when nothing was said.
std::string TakeDecodeFailure();
void NoteDecodeFailure(std::string reason);

// 16 when any of the first n entries of a TIFF colour map is 256 or more (16-bit components), else 8.
int TiffColormapBits(size_t n, const uint16_t* red, const uint16_t* green, const uint16_t* blue);

// Exchanges two blocks of n bytes that do not overlap.
void SwapMemory(void* a, void* b, size_t n);
