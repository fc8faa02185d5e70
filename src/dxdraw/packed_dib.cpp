/*
 * Builds bitmaps in a single memory block and checks foreign ones before their pixels are read. On
 * the building side, the size limits are applied first, then the block is laid out as header,
 * colour table and padded rows, with the header kept both as a struct and as bytes in the block.
 * On the reading side, a BMP file is reduced to its DIB and, where given, a separate span of rows,
 * and both go through one layout check. The resulting layout owns nothing: it points into the
 * caller's bytes, which must outlive it.
 */
#include "dxdraw/packed_dib.h"

#include <cstdlib>

#include "base/byte_order.h"
#include "dxdraw/picture_limits.h"

namespace {

constexpr uint32_t kCompressionNone = 0;

bool IsDibBitCount(int64_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Depths up to 8 bits are indexed: 4 bits give 16 entries, 8 give 256. Deeper pixels hold their
// colour themselves and give 0.
uint32_t DefaultColorCount(uint32_t bitCount) { return bitCount <= 8 ? uint32_t{1} << bitCount : 0; }

}  // namespace

// Fixed little-endian offsets keep the result independent of struct padding, host byte order and
// the alignment of p. No field is checked here.
BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t* p) {
    BitmapInfoHeader h;
    h.size = LoadLe32(p);
    h.width = static_cast<int32_t>(LoadLe32(p + 4));
    h.height = static_cast<int32_t>(LoadLe32(p + 8));
    h.planes = LoadLe16(p + 12);
    h.bitCount = LoadLe16(p + 14);
    h.compression = LoadLe32(p + 16);
    h.imageSize = LoadLe32(p + 20);
    h.xPelsPerMeter = static_cast<int32_t>(LoadLe32(p + 24));
    h.yPelsPerMeter = static_cast<int32_t>(LoadLe32(p + 28));
    h.colorsUsed = LoadLe32(p + 32);
    h.colorsImportant = LoadLe32(p + 36);
    return h;
}

void WriteBitmapInfoHeader(uint8_t* p, const BitmapInfoHeader& h) {
    StoreLe32(p, h.size);
    StoreLe32(p + 4, static_cast<uint32_t>(h.width));
    StoreLe32(p + 8, static_cast<uint32_t>(h.height));
    StoreLe16(p + 12, h.planes);
    StoreLe16(p + 14, h.bitCount);
    StoreLe32(p + 16, h.compression);
    StoreLe32(p + 20, h.imageSize);
    StoreLe32(p + 24, static_cast<uint32_t>(h.xPelsPerMeter));
    StoreLe32(p + 28, static_cast<uint32_t>(h.yPelsPerMeter));
    StoreLe32(p + 32, h.colorsUsed);
    StoreLe32(p + 36, h.colorsImportant);
}

size_t DibPaletteSize(uint32_t headerSize, uint32_t bitCount, uint32_t colorsUsed) {
    if (headerSize == kBitmapCoreHeaderSize) return size_t{DefaultColorCount(bitCount)} * 3;
    if (headerSize >= kBitmapInfoHeaderSize) {
        // The count is widened before the multiplication: with a 64-bit size_t, 0x40000000 entries
        // give 4 GiB, which the caller's length check refuses, where 32-bit arithmetic would wrap
        // to 0. Explicit entries count at depths above 8 bits too.
        if (colorsUsed != 0) return size_t{colorsUsed} * 4;
        return size_t{DefaultColorCount(bitCount)} * 4;
    }
    // Sizes below 40 other than 12 are unknown headers; ReadDibLayout has already refused them by
    // the time it asks.
    return 0;
}

std::optional<PackedDib> PackedDib::Allocate(BitmapInfoHeader header, uint32_t colors) {
    // PictureBytes also refuses a negative height, so a block made here is bottom-up, as MemoryRow
    // expects.
    std::optional<size_t> imageBytes = PictureBytes(header.width, header.height, header.bitCount);
    if (!imageBytes || colors > 256) return std::nullopt;
    PackedDib dib;
    header.size = kBitmapInfoHeaderSize;
    header.colorsUsed = colors;
    dib.header_ = header;
    dib.rowBytes_ = DibRowBytes(header.width, header.bitCount);
    // With 256 colours the rows start at 40 + 1024 = 1064; with none, at 40.
    dib.rowsOffset_ = kBitmapInfoHeaderSize + size_t{colors} * 4;
    dib.block_.assign(dib.rowsOffset_ + *imageBytes, 0);
    WriteBitmapInfoHeader(dib.block_.data(), header);
    return dib;
}

std::optional<PackedDib> AllocPackedDib(int32_t bitCount, int32_t height, int32_t width) {
    // Rounds up to a supported depth, so 2 becomes 4 and 16 becomes 24; anything above 24 becomes
    // 32.
    int32_t bits = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : bitCount <= 24 ? 24 : 32;
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bits);
    // Checked before the size below is computed: within the limits the product fits the 32-bit
    // field.
    if (!PictureBytes(width, height, bits)) return std::nullopt;
    header.imageSize = static_cast<uint32_t>(int64_t{width} * bits * height / 8);
    header.xPelsPerMeter = 2834;
    header.yPelsPerMeter = 2834;
    // The header says 0 colours used: a DIB reader then takes the full table of the depth.
    std::optional<PackedDib> dib = PackedDib::Allocate(header, DefaultColorCount(bits));
    if (!dib) return std::nullopt;
    // Changed in the struct and written again to the block, so that Header() and Bytes() agree.
    // The row offset stays right because the full table was allocated.
    dib->header_.colorsUsed = 0;
    WriteBitmapInfoHeader(dib->block_.data(), dib->header_);
    return dib;
}

std::optional<DibLayout> ReadDibLayout(std::span<const uint8_t> dib, std::span<const uint8_t> bits) {
    if (!HasBytes(dib, 0, 4)) return std::nullopt;
    uint32_t headerSize = LoadLe32(dib.data());
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    uint32_t colorsUsed = 0;
    DibLayout layout;
    // A core header has 16-bit unsigned sizes, so it cannot describe a top-down picture.
    if (headerSize == kBitmapCoreHeaderSize && HasBytes(dib, 0, kBitmapCoreHeaderSize)) {
        width = LoadLe16(dib.data() + 4);
        height = LoadLe16(dib.data() + 6);
        bitCount = LoadLe16(dib.data() + 10);
        layout.colorEntryBytes = 3;
    } else if (headerSize >= kBitmapInfoHeaderSize && HasBytes(dib, 0, headerSize)) {
        BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
        if (h.compression != kCompressionNone) return std::nullopt;
        width = h.width;
        height = h.height;
        bitCount = h.bitCount;
        colorsUsed = h.colorsUsed;
    } else {
        return std::nullopt;
    }
    if (!IsDibBitCount(bitCount)) return std::nullopt;
    layout.topDown = height < 0;
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated; PictureBytes
    // then refuses it as too large.
    height = std::llabs(height);
    std::optional<size_t> imageBytes = PictureBytes(width, height, bitCount);
    if (!imageBytes) return std::nullopt;

    // The table is checked before the rows because its length decides where they start when no
    // separate bits are given.
    size_t tableBytes = DibPaletteSize(headerSize, bitCount, colorsUsed);
    if (!HasBytes(dib, headerSize, tableBytes)) return std::nullopt;
    layout.colorTable = dib.subspan(headerSize, tableBytes);

    if (bits.empty()) {
        size_t rowsOffset = headerSize + tableBytes;
        if (!HasBytes(dib, rowsOffset, *imageBytes)) return std::nullopt;
        layout.rows = dib.data() + rowsOffset;
    } else {
        if (!HasBytes(bits, 0, *imageBytes)) return std::nullopt;
        layout.rows = bits.data();
    }
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    layout.bitCount = static_cast<int32_t>(bitCount);
    layout.rowBytes = DibRowBytes(width, bitCount);
    return layout;
}

std::optional<DibLayout> ReadBmpLayout(std::span<const uint8_t> file) {
    // The four bytes beyond the file header are the DIB's header size, read below before
    // ReadDibLayout does its own checks.
    if (!HasBytes(file, 0, kBmpFileHeaderSize + 4) || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    uint32_t bitsOffset = LoadLe32(file.data() + 10);
    uint32_t headerSize = LoadLe32(file.data() + kBmpFileHeaderSize);
    // Some writers leave the offset 0: their rows follow the colour table.
    if (bitsOffset == 0) return ReadDibLayout(file.subspan(kBmpFileHeaderSize));
    // The rows may not overlap the headers; past the end of the file the layout check refuses them.
    if (bitsOffset < kBmpFileHeaderSize + size_t{headerSize} || bitsOffset > file.size()) return std::nullopt;
    std::span<const uint8_t> bits = file.subspan(bitsOffset);
    // An offset equal to the file size leaves no rows. Passed on, the empty span would mean "rows
    // follow the table" to ReadDibLayout.
    if (bits.empty()) return std::nullopt;
    return ReadDibLayout(file.subspan(kBmpFileHeaderSize), bits);
}

// Checks the length only: neither the BM signature nor the header's own size field is looked at.
std::optional<BitmapInfoHeader> BmpInfoHeader(std::span<const uint8_t> file) {
    if (!HasBytes(file, kBmpFileHeaderSize, kBitmapInfoHeaderSize)) return std::nullopt;
    return ReadBitmapInfoHeader(file.data() + kBmpFileHeaderSize);
}
