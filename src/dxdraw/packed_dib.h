#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr size_t kBmpFileHeaderSize = 14;
inline constexpr size_t kBitmapCoreHeaderSize = 12;
inline constexpr size_t kBitmapInfoHeaderSize = 40;

// The fields of the 40-byte bitmap header; on disk and in packed DIBs it is read and written field by field.
struct BitmapInfoHeader {
    uint32_t size = kBitmapInfoHeaderSize;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

// p holds at least kBitmapInfoHeaderSize bytes.
BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t* p);
void WriteBitmapInfoHeader(uint8_t* p, const BitmapInfoHeader& header);

// Colour-table bytes of a DIB header: a 12-byte core header has 3-byte entries (2, 16 or 256 of them
// for 1, 4 and 8 bits); a larger header has colorsUsed 4-byte entries, or 2, 16 or 256 when that is 0.
size_t DibPaletteSize(uint32_t headerSize, uint32_t bitCount, uint32_t colorsUsed);

// Bitmap header, colour table and bottom-up rows in one zeroed block: what the decoders hand to a surface.
class PackedDib;
std::optional<PackedDib> AllocPackedDib(int32_t bitCount, int32_t height, int32_t width);

class PackedDib {
public:
    // The block for header (its width, height and bit count) with `colors` table entries; nullopt when
    // the picture is beyond the limits. The header's colorsUsed is set to `colors`.
    static std::optional<PackedDib> Allocate(BitmapInfoHeader header, uint32_t colors);

    std::span<const uint8_t> Bytes() const { return block_; }
    const BitmapInfoHeader& Header() const { return header_; }
    // Entry i: blue, green, red, 0.
    uint8_t* ColorEntry(uint32_t i) { return block_.data() + kBitmapInfoHeaderSize + size_t{i} * 4; }
    // Rows in memory order: row 0 is the bottom row of the picture.
    uint8_t* MemoryRow(int32_t i) { return block_.data() + rowsOffset_ + static_cast<size_t>(i) * rowBytes_; }
    size_t RowBytes() const { return rowBytes_; }

private:
    friend std::optional<PackedDib> AllocPackedDib(int32_t bitCount, int32_t height, int32_t width);
    PackedDib() = default;
    BitmapInfoHeader header_;
    std::vector<uint8_t> block_;
    size_t rowsOffset_ = 0;
    size_t rowBytes_ = 0;
};

// The block the TIFF reader fills: bit count rounded up to 1, 4, 8, 24 or 32, 72 dpi, a zeroed colour
// table for the indexed depths.
std::optional<PackedDib> AllocPackedDib(int32_t bitCount, int32_t height, int32_t width);

// A DIB whose header, colour table and rows were checked against the bytes that hold them.
struct DibLayout {
    int32_t width = 0;
    int32_t height = 0;    // rows, always positive
    bool topDown = false;  // the first row in memory is the top row
    int32_t bitCount = 0;  // 1, 4, 8, 16, 24 or 32
    std::span<const uint8_t> colorTable;
    size_t colorEntryBytes = 4;  // 3 under a core header
    const uint8_t* rows = nullptr;
    size_t rowBytes = 0;

    // Row y counted from the top of the picture.
    const uint8_t* ImageRow(int32_t y) const {
        return rows + static_cast<size_t>(topDown ? y : height - 1 - y) * rowBytes;
    }
};

// dib starts with a bitmap header (12 bytes, or 40 and more), then its colour table; the rows follow the
// table, or are `bits` when that is given. nullopt for anything that cannot be read safely: unknown
// header sizes, compressed rows, other bit counts, sizes beyond the limits, too few bytes.
std::optional<DibLayout> ReadDibLayout(std::span<const uint8_t> dib, std::span<const uint8_t> bits = {});

// A BMP file image: the 14-byte file header, then the DIB, its rows at the file header's bits offset (after
// the colour table when that offset is 0).
std::optional<DibLayout> ReadBmpLayout(std::span<const uint8_t> file);

// The bitmap header of a BMP file image (the bytes after its file header); nullopt when too short.
std::optional<BitmapInfoHeader> BmpInfoHeader(std::span<const uint8_t> file);
