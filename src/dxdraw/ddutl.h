#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "dxdraw/packed_dib.h"

class Archive;

// One entry of a 256-colour palette as the registry fills it.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

inline constexpr int kPaletteSize = 256;
// The flag of the twenty entries the system keeps (0-9 and 246-255).
inline constexpr uint8_t kPaletteSystemEntry = 0x40;

// The pixel rows of a DIB that may be preceded by any number of 14-byte "BM" file headers: after its
// 40-byte header and colour table (none for 16, 24 and 32 bits). Empty when the bytes end first.
std::span<const uint8_t> DibBits(std::span<const uint8_t> dib);

// entries[first + i] := the colour of table entry first + i for i below count (entries that neither the
// palette nor the table has are left alone); then the flags: 0x40 for 0-9 and 246-255, 0 for the rest.
void DibColorsToPalette(std::span<const uint8_t> dib, PaletteEntry* entries, int first, int count);
// The same for a BMP file image.
void BmpColorsToPalette(std::span<const uint8_t> file, PaletteEntry* entries, int first, int count);

// The PNG entry decoded; a missing entry raises the archive's error.
std::optional<PackedDib> LoadPngFromArchive(Archive* archive, const char* name);
