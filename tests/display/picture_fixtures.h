#pragma once
// Pictures made by the tests: PNG, JPEG and TIFF through the libraries' own encoders, BMP and HBM
// written field by field.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::string;

inline std::span<const uint8_t> AsBytes(const Bytes& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One pixel as the picture means it.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PngPicture {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    // Samples of each row, top row first, one value per sample (grey, index, or R G B [A]).
    std::vector<std::vector<uint16_t>> rows;
    std::vector<Rgba> palette;          // PLTE (alpha goes to tRNS when any is below 255)
    std::vector<uint16_t> transparent;  // tRNS of grey (1 value) or RGB (3 values) images
    std::string text;                   // a tEXt chunk before the image data when not empty
};
Bytes EncodePng(const PngPicture& layout);
// Recomputes every chunk's CRC, so that a mutated PNG reaches the decoder's deeper paths.
void FixPngCrcs(Bytes& png);

struct JpegPicture {
    int width = 0;
    int height = 0;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    int quality = 90;
    std::vector<uint8_t> samples;  // top row first, components per pixel
};
Bytes EncodeJpeg(const JpegPicture& layout);
// The pixels libjpeg itself decodes from a JPEG (RGB, top row first), for comparison.
std::vector<uint8_t> ReferenceJpegRgb(const Bytes& jpeg, int* width, int* height);

struct TiffPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 8;
    uint16_t photometric = 1;
    uint16_t compression = 1;
    uint16_t planar = 1;
    uint32_t rowsPerStrip = 0;  // 0: the library's default
    bool tiled = false;
    std::vector<uint16_t> colormap;  // red, then green, then blue: 3 << bitsPerSample values
    std::vector<uint8_t> rows;       // packed scanlines, top row first
};
Bytes EncodeTiff(const TiffPicture& layout);

// A TIFF written tag by tag, for layouts the library would not write.
struct TiffTag {
    uint16_t tag = 0;
    uint16_t type = 3;  // 3 SHORT, 4 LONG
    std::vector<uint32_t> values;
};
// Header, the strip data at offset 8, then one IFD with the given tags (sorted here); the tags
// StripOffsets (273) without values get the strip's offset.
Bytes BuildTiff(std::vector<TiffTag> tags, const Bytes& stripData);

struct BmpLayout {
    int width = 0;
    int height = 0;  // negative: top-down
    int bitCount = 24;
    uint32_t headerSize = 40;  // 12, 40, 108 or 124
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<Rgba> palette;
    size_t gapBeforeBits = 0;   // bytes between the table and the rows, named by the bits offset
    std::vector<uint8_t> rows;  // DIB rows in file order, already padded
};
Bytes BuildBmp(const BmpLayout& layout);
// DIB rows (bottom-up, padded) from top-down rows of raw pixel bytes.
std::vector<uint8_t> DibRows(const std::vector<std::vector<uint8_t>>& topDown, int width, int bitCount,
                             bool topDownOrder = false);

// HBM: rows of 16-bit pixels in stored order.
Bytes BuildHbm(int32_t width, int32_t height, uint8_t flags, const std::vector<uint16_t>& storedPixels);

}  // namespace fixtures
