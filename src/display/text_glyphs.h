#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "platform/font_service.h"

// Rows of pixels addressed from the top-left corner; pitch may be negative (bottom-up images).
struct PixelRows {
    uint8_t* origin = nullptr;  // pixel (0, 0)
    ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;

    uint8_t* At(int x, int y) const { return origin + y * pitch + static_cast<ptrdiff_t>(x) * bytesPerPixel; }
    bool Has(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Coverage of one character cell in 0..240: the sum of a 4 x 4 block of a canvas drawn four times larger
// with grey 15 on black.
struct CellCoverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> sums;

    uint8_t At(int x, int y) const { return sums[static_cast<size_t>(y) * width + x]; }
};

// Colours are 0x00BBGGRR; the red, green and blue parts go to the pixel's red, green and blue bytes.

// Lays coverage b (0..240) of the colour over one 32-bit pixel (B, G, R, transparency). Mode 1 lets the
// colour replace what a transparent pixel held; mode 2 or more blends by coverage alone.
void BlendGlyphCoverage(uint8_t* pixel, int coverage, int mode, uint32_t colour);

// Lays a grey glyph level (0..64) of the colour over one 32-bit pixel.
void BlendGreyLevel(uint8_t* pixel, int level, uint32_t colour);

// BlendGlyphCoverage over the part `area` of 32-bit rows, for a cell whose top-left corner is at (x, y).
void BlendCellCoverage(const PixelRows& rows, const Rect& area, int x, int y, const CellCoverage& coverage, int mode,
                       uint32_t colour);

// Draws the big glyph (rendered at 4 x the cell height, baseline bigAscent below the top) into a
// 4h x 4h canvas at (0, 0) and sums it into a cellWidth x cellHeight coverage.
void SupersampleCell(const platform::MonoGlyph& big, int bigAscent, int cellWidth, int cellHeight,
                     std::vector<uint8_t>* canvas, CellCoverage* out);

// Plain text output: the glyph's pixels set to the colour, opaque, pen at penX and the baseline at baselineY.
// Works on 32-bit and 16-bit (X1R5G5B5) rows; pixels outside the rows are left out.
void DrawSolidGlyph(const PixelRows& rows, const platform::MonoGlyph& glyph, int penX, int baselineY, uint32_t colour);

// Moves the pixels of area (clipped to the rows) up by distance rows; the bottom strip keeps its old pixels.
void ScrollAreaUp(const PixelRows& rows, const Rect& area, int distance);

// The 16-bit opaque pixel of a colour.
uint16_t ColourTo555(uint32_t colour);
