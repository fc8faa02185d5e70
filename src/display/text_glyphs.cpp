#include "display/text_glyphs.h"

#include <algorithm>
#include <cstring>

#include "display/rect_ops.h"

namespace {

// Pixel byte order is B, G, R; the colour holds R in its low byte.
int ColourByte(uint32_t colour, int pixelByte) { return (colour >> (8 * (2 - pixelByte))) & 0xFF; }

// The glyph laid over the pixel's opacity with weight w.
uint8_t LayOpacity(int transparency, int weight) {
    return static_cast<uint8_t>(255 - (255 * weight + (255 - transparency) * (255 - weight)) / 255);
}

template <bool ReplaceTransparent>
inline void LayCoverage(uint8_t* pixel, int b, const int colourBytes[3]) {
    int t = pixel[3];
    if (ReplaceTransparent) {
        int g = std::min(b + t, 255);
        for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((colourBytes[i] * g + pixel[i] * (255 - g)) / 255);
    } else {
        for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((pixel[i] * (255 - b) + colourBytes[i] * b) / 255);
    }
    pixel[3] = LayOpacity(t, b);
}

template <bool ReplaceTransparent>
void BlendCellRows(const PixelRows& rows, const Rect& area, int x, int y, const CellCoverage& coverage,
                   const int colourBytes[3]) {
    for (int py = area.top; py < area.bottom; ++py) {
        uint8_t* p = rows.At(area.left, py);
        const uint8_t* b = coverage.sums.data() + static_cast<size_t>(py - y) * coverage.width + (area.left - x);
        for (int px = area.left; px < area.right; ++px, p += 4, ++b) {
            if (*b != 0) LayCoverage<ReplaceTransparent>(p, *b, colourBytes);
        }
    }
}

}  // namespace

void BlendCellCoverage(const PixelRows& rows, const Rect& area, int x, int y, const CellCoverage& coverage, int mode,
                       uint32_t colour) {
    const int bytes[3] = {ColourByte(colour, 0), ColourByte(colour, 1), ColourByte(colour, 2)};
    if (mode == 1) {
        BlendCellRows<true>(rows, area, x, y, coverage, bytes);
    } else {
        BlendCellRows<false>(rows, area, x, y, coverage, bytes);
    }
}

void BlendGlyphCoverage(uint8_t* pixel, int b, int mode, uint32_t colour) {
    if (b == 0) return;
    const int bytes[3] = {ColourByte(colour, 0), ColourByte(colour, 1), ColourByte(colour, 2)};
    if (mode == 1) {
        LayCoverage<true>(pixel, b, bytes);
    } else {
        LayCoverage<false>(pixel, b, bytes);
    }
}

void BlendGreyLevel(uint8_t* pixel, int level, uint32_t colour) {
    if (level == 0) return;
    int w = std::min(4 * level + 28, 255);
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>((w * ColourByte(colour, i) + (255 - w) * pixel[i]) / 255);
    pixel[3] = LayOpacity(pixel[3], w);
}

void SupersampleCell(const platform::MonoGlyph& big, int bigAscent, int cellWidth, int cellHeight,
                     std::vector<uint8_t>* canvas, CellCoverage* out) {
    const int side = 4 * cellHeight;
    canvas->assign(static_cast<size_t>(side) * side, 0);
    const int top = bigAscent - big.originY;
    for (int y = 0; y < big.height; ++y) {
        int cy = top + y;
        if (cy < 0 || cy >= side) continue;
        uint8_t* row = canvas->data() + static_cast<size_t>(cy) * side;
        for (int x = 0; x < big.width; ++x) {
            int cx = big.originX + x;
            if (cx >= 0 && cx < side && big.At(x, y)) row[cx] = 15;
        }
    }
    out->width = cellWidth;
    out->height = cellHeight;
    out->sums.assign(static_cast<size_t>(cellWidth) * cellHeight, 0);
    for (int r = 0; r < cellHeight; ++r) {
        for (int c = 0; c < cellWidth; ++c) {
            int sum = 0;
            for (int j = 0; j < 4; ++j) {
                const uint8_t* p = canvas->data() + static_cast<size_t>(4 * r + j) * side + 4 * c;
                sum += p[0] + p[1] + p[2] + p[3];
            }
            out->sums[static_cast<size_t>(r) * cellWidth + c] = static_cast<uint8_t>(sum);
        }
    }
}

uint16_t ColourTo555(uint32_t colour) {
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

void DrawSolidGlyph(const PixelRows& rows, const platform::MonoGlyph& glyph, int penX, int baselineY, uint32_t colour) {
    if (glyph.Empty()) return;
    const int left = penX + glyph.originX;
    const int top = baselineY - glyph.originY;
    const uint16_t pixel16 = ColourTo555(colour);
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (!glyph.At(x, y) || !rows.Has(left + x, top + y)) continue;
            uint8_t* p = rows.At(left + x, top + y);
            if (rows.bytesPerPixel == 2) {
                std::memcpy(p, &pixel16, 2);
            } else {
                p[0] = static_cast<uint8_t>(colour >> 16);
                p[1] = static_cast<uint8_t>(colour >> 8);
                p[2] = static_cast<uint8_t>(colour);
                p[3] = 0;
            }
        }
    }
}

void ScrollAreaUp(const PixelRows& rows, const Rect& area, int distance) {
    Rect a = RectIntersection(area, Rect{0, 0, rows.width, rows.height});
    if (RectIsEmpty(a) || distance <= 0) return;
    size_t bytes = static_cast<size_t>(a.Width()) * rows.bytesPerPixel;
    for (int y = a.top; y + distance < a.bottom; ++y)
        std::memmove(rows.At(a.left, y), rows.At(a.left, y + distance), bytes);
}
