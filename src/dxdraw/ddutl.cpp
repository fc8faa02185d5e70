/*
 * Finds the pixel rows and colours inside DIB bytes held in memory, and decodes PNG entries of an
 * archive. Lengths are checked before header or table is read, and DibBits answers a view into the
 * caller's bytes, which must outlive it.
 */
#include "dxdraw/ddutl.h"

#include <cstring>

#include "archive/archive.h"
#include "base/byte_order.h"
#include "dxdraw/picture_decoders.h"

namespace {

std::span<const uint8_t> SkipFileHeaders(std::span<const uint8_t> dib) {
    while (dib.size() >= kBmpFileHeaderSize && dib[0] == 'B' && dib[1] == 'M') dib = dib.subspan(kBmpFileHeaderSize);
    return dib;
}

}  // namespace

std::span<const uint8_t> DibBits(std::span<const uint8_t> dib) {
    dib = SkipFileHeaders(dib);
    if (!HasBytes(dib, 0, kBitmapInfoHeaderSize)) return {};
    BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
    size_t table = 0;
    // A colour count of 0 means the full table: 4 bits give 16 entries or 64 bytes, so the rows
    // start at 104.
    if (h.bitCount <= 8) table = h.colorsUsed ? size_t{h.colorsUsed} * 4 : (size_t{1} << h.bitCount) * 4;
    size_t offset = kBitmapInfoHeaderSize + table;
    if (offset > dib.size()) return {};
    return dib.subspan(offset);
}

void DibColorsToPalette(std::span<const uint8_t> dib, PaletteEntry* entries, int first, int count) {
    dib = SkipFileHeaders(dib);
    std::span<const uint8_t> table;
    if (HasBytes(dib, 0, kBitmapInfoHeaderSize)) {
        BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
        size_t bytes = DibPaletteSize(kBitmapInfoHeaderSize, h.bitCount, h.colorsUsed);
        // A table that is cut short stays empty, so no colour is copied.
        if (HasBytes(dib, kBitmapInfoHeaderSize, bytes)) table = dib.subspan(kBitmapInfoHeaderSize, bytes);
    }
    for (int i = 0; i < count; ++i) {
        int index = first + i;
        if (index < 0 || index >= kPaletteSize || static_cast<size_t>(index) * 4 + 4 > table.size()) continue;
        const uint8_t* e = table.data() + static_cast<size_t>(index) * 4;
        // Table entries are stored blue, green, red.
        entries[index].red = e[2];
        entries[index].green = e[1];
        entries[index].blue = e[0];
    }
    // Runs even when the DIB was unreadable, so entries must have room for all 256.
    for (int i = 0; i < kPaletteSize; ++i) entries[i].flags = (i < 10 || i >= 246) ? kPaletteSystemEntry : 0;
}

void BmpColorsToPalette(std::span<const uint8_t> file, PaletteEntry* entries, int first, int count) {
    // Drops one file header without testing for "BM"; shorter input becomes empty and only sets
    // the flags.
    DibColorsToPalette(file.size() >= kBmpFileHeaderSize ? file.subspan(kBmpFileHeaderSize) : file.subspan(0, 0),
                       entries, first, count);
}

std::optional<PackedDib> LoadPngFromArchive(Archive* archive, const char* name) {
    uint32_t size = 0;
    ArchiveBuffer content(LoadArchiveEntry(archive, name, nullptr, &size));
    return LoadPngFromMemory({content.get(), size});
}
