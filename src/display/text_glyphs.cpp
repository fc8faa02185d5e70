/*
 * Turns glyph bitmaps into pixels, either as solid colour or blended by coverage, and scrolls
 * pixel rows. For anti-aliased text SupersampleCell reduces a glyph drawn four times larger to one
 * weight per pixel, and BlendCellCoverage lays a colour over the rows with those weights. Each row
 * goes through vector code first where SSE2 is available, and a scalar loop finishes what is left.
 * The fourth byte of a 32-bit pixel holds transparency, 0 being opaque, and is updated along with
 * the colour.
 */
#include "display/text_glyphs.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "display/rect_ops.h"
#include "pixelops/kernel_simd.h"

namespace {

// Pixel byte order is B, G, R; the colour holds R in its low byte.
int ColourByte(uint32_t colour, int pixelByte) { return (colour >> (8 * (2 - pixelByte))) & 0xFF; }

// The glyph laid over the pixel's opacity with weight w.
uint8_t LayOpacity(int transparency, int weight) {
    // Opacities are combined and turned back into transparency: 255 with weight 240 becomes 15,
    // while 0 stays 0 at whatever weight.
    return static_cast<uint8_t>(255 - (255 * weight + (255 - transparency) * (255 - weight)) / 255);
}

template <bool ReplaceTransparent>
inline void LayCoverage(uint8_t* pixel, int b, const int colourBytes[3]) {
    // Read before the last line overwrites it, since both the colour mix and the new transparency
    // depend on the old value.
    int t = pixel[3];
    if (ReplaceTransparent) {
        // The clearer the pixel, the more the colour replaces it. At transparency 255 and coverage
        // 60, g is 255, so the old colour vanishes and the transparency becomes 195. An opaque
        // pixel gives g = b, the same mix as the other branch.
        int g = std::min(b + t, 255);
        for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((colourBytes[i] * g + pixel[i] * (255 - g)) / 255);
    } else {
        // Coverage ends at 240, so even a full pixel keeps 15/255 of what was there: white over
        // black gives 240.
        for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((pixel[i] * (255 - b) + colourBytes[i] * b) / 255);
    }
    pixel[3] = LayOpacity(t, b);
}

#if defined(__SSE2__)
namespace sse2 {

using V = __m128i;
// glyph_lanes.h is included inside both this namespace and avx2, so the two must offer the same
// names with the same meaning; only the vector width differs.
constexpr int kPixels = 4;

inline V Zero() { return _mm_setzero_si128(); }
inline V Words(int w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
inline V Pixels(uint32_t p) { return _mm_set1_epi32(static_cast<int32_t>(p)); }
inline V And(V a, V b) { return _mm_and_si128(a, b); }
// The first operand is the one inverted: the result is ~a & b.
inline V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
inline V Add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
// Keeps the low 16 bits. A product of two bytes is at most 65025, which fits if the word is read
// as unsigned.
inline V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V MulHighU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V Min16(V a, V b) { return _mm_min_epi16(a, b); }
inline V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
inline V LowHalf(V x) { return _mm_unpacklo_epi8(x, Zero()); }
inline V HighHalf(V x) { return _mm_unpackhi_epi8(x, Zero()); }
// Words are taken as signed and saturated to 0..255.
inline V PackBytes(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
// Selector 0xFF copies the fourth word of each group of four, which is a widened pixel's
// transparency, into all four.
inline V BroadcastT(V x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }
inline V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline bool Blank(const uint8_t* b) {
    uint32_t four;
    std::memcpy(&four, b, 4);
    return four == 0;
}
// Repeats each coverage over the four channel words of its pixel, in step with LowHalf and
// HighHalf: low serves pixels 0 and 1, high serves 2 and 3.
inline void SpreadCoverage(const uint8_t* b, V* low, V* high) {
    uint32_t four;
    std::memcpy(&four, b, 4);
    const V words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(four)), Zero());  // b0 b1 b2 b3
    const V pairs = _mm_unpacklo_epi16(words, words);                                          // b0 b0 b1 b1 ...
    *low = _mm_unpacklo_epi32(pairs, pairs);
    *high = _mm_unpackhi_epi32(pairs, pairs);
}

#include "display/glyph_lanes.h"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

using V = __m256i;
constexpr int kPixels = 8;

inline V Zero() { return _mm256_setzero_si256(); }
inline V Words(int w) { return _mm256_set1_epi16(static_cast<int16_t>(w)); }
inline V Pixels(uint32_t p) { return _mm256_set1_epi32(static_cast<int32_t>(p)); }
inline V And(V a, V b) { return _mm256_and_si256(a, b); }
inline V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V MulHighU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
inline V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
// Unpacking and packing stay inside each 128-bit half, so the pixel order comes back unchanged.
inline V LowHalf(V x) { return _mm256_unpacklo_epi8(x, Zero()); }
inline V HighHalf(V x) { return _mm256_unpackhi_epi8(x, Zero()); }
inline V PackBytes(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
inline V BroadcastT(V x) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF); }
inline V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline bool Blank(const uint8_t* b) {
    uint64_t eight;
    std::memcpy(&eight, b, 8);
    return eight == 0;
}
// Pixels 0-3 lie in the low half and 4-7 in the high one: each half takes its four coverages.
inline void SpreadCoverage(const uint8_t* b, V* low, V* high) {
    // Reads eight coverages and widens each to 32 bits. After the unpacking, low holds pixels 0,
    // 1, 4 and 5 and high holds 2, 3, 6 and 7, the same split as LowHalf and HighHalf.
    V words = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    words = _mm256_or_si256(words, _mm256_slli_epi32(words, 16));  // each coverage in both words
    *low = _mm256_unpacklo_epi32(words, words);
    *high = _mm256_unpackhi_epi32(words, words);
}

#include "display/glyph_lanes.h"

}  // namespace avx2

#pragma GCC pop_options

template <bool ReplaceTransparent>
int LayCoverageVectors(uint8_t* pixels, const uint8_t* coverage, int count, uint32_t colourPixel) {
    // Chosen at run time, with SSE2 as the fallback. The result is the number of pixels done,
    // which may fall short of count.
    if (SimdLanesInUse() == SimdLanes::Avx2)
        return avx2::LayCoverageRow<ReplaceTransparent>(pixels, coverage, count, colourPixel);
    return sse2::LayCoverageRow<ReplaceTransparent>(pixels, coverage, count, colourPixel);
}
#endif

template <bool ReplaceTransparent>
void BlendCellRows(const PixelRows& rows, const Rect& area, int x, int y, const CellCoverage& coverage,
                   const int colourBytes[3]) {
#if defined(__SSE2__)
    // On a little-endian machine this lies in memory as B, G, R, 0, matching the pixels.
    const uint32_t colourPixel = static_cast<uint32_t>(colourBytes[0] | colourBytes[1] << 8 | colourBytes[2] << 16);
#endif
    for (int py = area.top; py < area.bottom; ++py) {
        uint8_t* p = rows.At(area.left, py);
        // Steps over the clipped part of the cell: with x at -3 and area.left at 0, the row starts
        // at coverage column 3. The area must lie within both the cell and the rows, as nothing is
        // checked here.
        const uint8_t* b = coverage.sums.data() + static_cast<size_t>(py - y) * coverage.width + (area.left - x);
        int px = area.left;
#if defined(__SSE2__)
        const int done = LayCoverageVectors<ReplaceTransparent>(p, b, area.right - px, colourPixel);
        px += done;
        p += 4 * done;
        b += done;
#endif
        for (; px < area.right; ++px, p += 4, ++b) {
            // Zero must be skipped, not blended: in the replacing mode a fully transparent pixel
            // would still take on the colour.
            if (*b != 0) LayCoverage<ReplaceTransparent>(p, *b, colourBytes);
        }
    }
}

}  // namespace

void BlendCellCoverage(const PixelRows& rows, const Rect& area, int x, int y, const CellCoverage& coverage, int mode,
                       uint32_t colour) {
    const int bytes[3] = {ColourByte(colour, 0), ColourByte(colour, 1), ColourByte(colour, 2)};
    // The mode is settled once here and becomes a template argument, so the pixel loops need not
    // test it.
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
    // Level 1 already weighs 32, and from level 57 on the weight is capped at 255, so the colour
    // covers fully.
    int w = std::min(4 * level + 28, 255);
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>((w * ColourByte(colour, i) + (255 - w) * pixel[i]) / 255);
    pixel[3] = LayOpacity(pixel[3], w);
}

void SupersampleCell(const platform::MonoGlyph& big, int bigAscent, int cellWidth, int cellHeight,
                     std::vector<uint8_t>* canvas, CellCoverage* out) {
    // The canvas is square even for a half-width cell, which then sums only its left half.
    // cellWidth must not exceed cellHeight, or the blocks would run past the row.
    const int side = 4 * cellHeight;
    // The canvas is reused between characters, so the former glyph has to be cleared.
    canvas->assign(static_cast<size_t>(side) * side, 0);
    // originY counts upwards from the baseline: with an ascent of 52 and originY 40 the glyph
    // starts at canvas row 12.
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
                // For a canvas 64 wide, cell pixel (3, 2) sums columns 12 to 15 of rows 8 to 11.
                const uint8_t* p = canvas->data() + static_cast<size_t>(4 * r + j) * side + 4 * c;
                sum += p[0] + p[1] + p[2] + p[3];
            }
            // Sixteen cells of 15 make 240, so the sum fits a byte.
            out->sums[static_cast<size_t>(r) * cellWidth + c] = static_cast<uint8_t>(sum);
        }
    }
}

uint16_t ColourTo555(uint32_t colour) {
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The low three bits of each part are dropped and the top bit stays 0: pure red, 0x0000FF,
    // gives 0x7C00.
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
                // This branch writes four bytes, so rows that are not 16-bit must be 32-bit.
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
    // Goes from the top down, so each row is read before it is overwritten. In an area of 10 rows
    // with distance 3, rows 0 to 6 receive rows 3 to 9; a distance of the full height or more
    // moves nothing.
    for (int y = a.top; y + distance < a.bottom; ++y)
        std::memmove(rows.At(a.left, y), rows.At(a.left, y + distance), bytes);
}
