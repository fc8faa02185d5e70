// Packed DIBs of every depth into the two surface formats.
#include <array>
#include <cstring>

#include "base/byte_order.h"
#include "dxdraw/dib_image.h"
#include "dxdraw/pixel_format.h"

namespace {

// Members follow the byte order of a DIB colour entry, so ReadPalette can fill them from its first
// three bytes in turn.
struct Bgr {
    uint8_t blue = 0, green = 0, red = 0;
};

// A full 256-entry table: indexes past the DIB's own table read black.
using Palette = std::array<Bgr, 256>;

Palette ReadPalette(const DibLayout& dib) {
    Palette palette{};
    // Only whole entries count, and colorEntryBytes must not be zero. A DIB without a table gives
    // an all-black palette.
    size_t entries = dib.colorTable.size() / dib.colorEntryBytes;
    for (size_t i = 0; i < entries && i < palette.size(); ++i) {
        const uint8_t* e = dib.colorTable.data() + i * dib.colorEntryBytes;
        palette[i] = {e[0], e[1], e[2]};
    }
    return palette;
}

// Index of pixel x in a row of 1, 4 or 8 bits, the leftmost pixel in the high bits.
uint8_t IndexAt(const uint8_t* row, int32_t x, int32_t bits) {
    if (bits == 8) return row[x];
    // For byte 0xA3 pixel 0 is 0xA and pixel 1 is 3. With 1 bit, pixel 10 is in byte 1, shifted
    // right by 5.
    if (bits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void Put32(uint8_t* d, uint8_t blue, uint8_t green, uint8_t red, uint8_t transparency) {
    d[0] = blue;
    d[1] = green;
    d[2] = red;
    d[3] = transparency;
}

// In the 16-bit format the top bit marks a transparent pixel. Palette and 24-bit sources have no
// transparency to carry over.
void RowTo16(const DibLayout& dib, const Palette& palette, const uint8_t* s, uint8_t* d) {
    int32_t w = dib.width;
    switch (dib.bitCount) {
        case 1:
        case 4:
        case 8:
            for (int32_t x = 0; x < w; ++x) {
                const Bgr& c = palette[IndexAt(s, x, dib.bitCount)];
                StoreLe16(d + x * 2, Pack555(c.blue, c.green, c.red));
            }
            break;
        case 16:
            // The source's top bit is copied along with its colours.
            std::memcpy(d, s, static_cast<size_t>(w) * 2);
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, s += 3) StoreLe16(d + x * 2, Pack555(s[0], s[1], s[2]));
            break;
        case 32:
            // Only alpha 0 sets the transparent bit; alpha 1 and alpha 255 both come out opaque.
            for (int32_t x = 0; x < w; ++x, s += 4)
                StoreLe16(d + x * 2, static_cast<uint16_t>(Pack555(s[0], s[1], s[2]) | (s[3] == 0 ? 0x8000 : 0)));
            break;
    }
}

// The fourth byte written is transparency, so 0 is opaque and 255 fully transparent.
void RowTo32(const DibLayout& dib, const Palette& palette, const uint8_t* s, uint8_t* d) {
    int32_t w = dib.width;
    switch (dib.bitCount) {
        case 1:
        case 4:
        case 8:
            for (int32_t x = 0; x < w; ++x, d += 4) {
                const Bgr& c = palette[IndexAt(s, x, dib.bitCount)];
                Put32(d, c.blue, c.green, c.red, 0);
            }
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x, d += 4) {
                // The top bit widens to transparency 255, the counterpart of what RowTo16 stores.
                uint16_t v = LoadLe16(s + x * 2);
                Put32(d, Expand5(v & 0x1F), Expand5((v >> 5) & 0x1F), Expand5((v >> 10) & 0x1F),
                      (v & 0x8000) ? 255 : 0);
            }
            break;
        case 24:
            // Whole words, so that the loop compiles to shuffles.
            for (int32_t x = 0; x < w; ++x, s += 3, d += 4) {
                // The top byte stays 0, which is opaque. Bytes 10, 20, 30 make 0x1E140A, and the
                // copy puts them back in that order on a little-endian machine.
                uint32_t v = s[0] | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16;
                std::memcpy(d, &v, 4);
            }
            break;
        case 32:
            // The DIB's fourth byte is alpha; the surface's is transparency (255 - alpha, which for a
            // byte is alpha XOR 255). Whole words, so that the loop vectorises.
            for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
                uint32_t v;
                std::memcpy(&v, s, 4);
                // Alpha 255 becomes 0 and alpha 64 becomes 191. The mask reaches the fourth byte
                // only with little-endian words.
                v ^= 0xFF000000u;
                std::memcpy(d, &v, 4);
            }
            break;
    }
}

}  // namespace

// Create discards the old image before the rows are read, so dib must not point into this image's
// own pixels.
int DibImage::SetFromDibLayout(const DibLayout& dib) {
    if (FormatDepth() != 16 && FormatDepth() != 32) return 0;
    if (!Create(dib.width, dib.height)) return 0;
    Palette palette = ReadPalette(dib);
    // Needs a positive dib.height, which also makes the new image bottom-up. PixelAddress counts y
    // from the top, so this loop needs no flipping of its own.
    for (int32_t y = 0; y < dib.height; ++y) {
        if (FormatDepth() == 16)
            RowTo16(dib, palette, dib.ImageRow(y), PixelAddress(0, y));
        else
            RowTo32(dib, palette, dib.ImageRow(y), PixelAddress(0, y));
    }
    return 1;
}

int DibImage::SetFromPackedDib(std::span<const uint8_t> dib, std::span<const uint8_t> bits) {
    if (FormatDepth() != 16 && FormatDepth() != 32) return 0;
    std::optional<DibLayout> layout = ReadDibLayout(dib, bits);
    // An unreadable DIB is refused before Create runs, so the current image survives.
    return layout ? SetFromDibLayout(*layout) : 0;
}

int DibImage::SetFromBmp(std::span<const uint8_t> file) {
    if (FormatDepth() != 16 && FormatDepth() != 32) return 0;
    std::optional<DibLayout> layout = ReadBmpLayout(file);
    // As with a packed DIB, a file that cannot be read leaves the current image in place.
    return layout ? SetFromDibLayout(*layout) : 0;
}
