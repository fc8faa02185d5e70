#include "display/text_glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "pixelops/kernel_simd.h"

namespace {

using Pixel = std::array<uint8_t, 4>;  // B, G, R, transparency

Pixel Blend(Pixel p, int coverage, int mode, uint32_t colour) {
    BlendGlyphCoverage(p.data(), coverage, mode, colour);
    return p;
}

TEST(GlyphBlend, CoverageModes) {
    struct Case {
        const char* name;
        Pixel before;
        int coverage, mode;
        uint32_t colour;  // 0x00BBGGRR
        Pixel after;
    } cases[] = {
        {"no coverage leaves the pixel", {1, 2, 3, 4}, 0, 1, 0xFFFFFF, {1, 2, 3, 4}},
        // On a fully transparent pixel the colour replaces what was there.
        {"mode 1 on transparent", {9, 9, 9, 255}, 16, 1, 0x0000FF, {0, 0, 255, 239}},
        {"mode 1 full block on transparent", {0, 0, 0, 255}, 240, 1, 0xFFFFFF, {255, 255, 255, 15}},
        {"mode 1 on opaque black", {0, 0, 0, 0}, 120, 1, 0xFFFFFF, {120, 120, 120, 0}},
        {"mode 2 ignores the transparency", {0, 0, 0, 255}, 120, 2, 0xFFFFFF, {120, 120, 120, 135}},
        {"mode 2 full block over white", {255, 255, 255, 0}, 240, 2, 0x000000, {15, 15, 15, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Blend(c.before, c.coverage, c.mode, c.colour), c.after) << c.name;
}

// A fully covered block sums to 240: anti-aliased text over a transparent pixel never becomes fully opaque.
TEST(GlyphBlend, FullCoverageStaysShortOfOpaque) {
    for (int mode : {1, 2, 3}) {
        Pixel p = Blend({0, 0, 0, 255}, 240, mode, 0xFFFFFF);
        EXPECT_EQ(p[3], 15) << mode;
    }
}

// The cell blend takes four pixels at a time where it can; every pixel must come out as the one-pixel
// blend gives it, for every coverage, transparency and colour byte, in both modes, with a ragged edge.
TEST(GlyphBlend, CellBlendGivesThePixelsOfTheOnePixelBlend) {
    constexpr int kWidth = 37, kHeight = 29;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    const SimdLanes saved = SimdLanesInUse();
    for (SimdLanes lanes : {SimdLanes::Sse2, SimdLanes::Avx2})
        for (int mode : {1, 2}) {
            UseSimdLanes(lanes);
            std::vector<uint8_t> pixels(kWidth * kHeight * 4);
            for (uint8_t& b : pixels) b = next();
            CellCoverage coverage;
            coverage.width = kWidth;
            coverage.height = kHeight;
            coverage.sums.resize(kWidth * kHeight);
            for (size_t i = 0; i < coverage.sums.size(); ++i) coverage.sums[i] = i % 7 == 0 ? 0 : next() % 241;
            std::vector<uint8_t> expected = pixels;
            const uint32_t colour = 0x1F80E3;
            PixelRows rows{pixels.data(), kWidth * 4, kWidth, kHeight, 4};
            PixelRows expectedRows{expected.data(), kWidth * 4, kWidth, kHeight, 4};
            const Rect area{3, 2, kWidth, kHeight - 1};
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    BlendGlyphCoverage(expectedRows.At(x, y), coverage.At(x, y), mode, colour);
            BlendCellCoverage(rows, area, 0, 0, coverage, mode, colour);
            EXPECT_EQ(pixels, expected) << mode << " " << static_cast<int>(lanes);
        }
    UseSimdLanes(saved);
}

TEST(GlyphBlend, GreyLevelWeights) {
    struct Case {
        int level;
        int weight;
    } cases[] = {{1, 32}, {20, 108}, {56, 252}, {57, 255}, {64, 255}};
    for (const Case& c : cases) {
        Pixel p{0, 0, 0, 255};
        BlendGreyLevel(p.data(), c.level, 0xFFFFFF);
        EXPECT_EQ(p[0], c.weight) << c.level;
        EXPECT_EQ(p[3], 255 - c.weight) << c.level;
    }
    Pixel untouched{5, 6, 7, 8};
    BlendGreyLevel(untouched.data(), 0, 0xFFFFFF);
    EXPECT_EQ(untouched, (Pixel{5, 6, 7, 8}));
}

// A 1-bit glyph made by hand: a solid w x h box at the given origin.
platform::MonoGlyph Box(int w, int h, int originX, int originY) {
    platform::MonoGlyph g;
    g.width = w;
    g.height = h;
    g.originX = originX;
    g.originY = originY;
    g.pitch = (w + 7) / 8;
    g.bits.assign(static_cast<size_t>(g.pitch) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.bits[y * g.pitch + x / 8] |= 0x80 >> (x % 8);
    return g;
}

TEST(Supersampling, BlocksSumToCoverage) {
    // Cell 4 x 4: canvas 16 x 16. The box covers canvas columns 2..9 and rows 0..5 (baseline 12, top 12-12).
    platform::MonoGlyph box = Box(8, 6, 2, 12);
    std::vector<uint8_t> canvas;
    CellCoverage cov;
    SupersampleCell(box, 12, 4, 4, &canvas, &cov);
    ASSERT_EQ(cov.width, 4);
    ASSERT_EQ(cov.height, 4);
    // Row 0 (canvas rows 0..3): columns 0 (cols 0..3: 2 set), 1 (4..7: all), 2 (8..11: 2 set), 3 none.
    EXPECT_EQ(cov.At(0, 0), 4 * 2 * 15);
    EXPECT_EQ(cov.At(1, 0), 240);
    EXPECT_EQ(cov.At(2, 0), 4 * 2 * 15);
    EXPECT_EQ(cov.At(3, 0), 0);
    // Row 1 (canvas rows 4..7): only rows 4 and 5 are set.
    EXPECT_EQ(cov.At(1, 1), 2 * 4 * 15);
    EXPECT_EQ(cov.At(1, 2), 0);
}

TEST(Supersampling, GlyphOutsideTheCanvasIsClipped) {
    platform::MonoGlyph box = Box(40, 40, -8, 30);  // wider and higher than the 16 x 16 canvas
    std::vector<uint8_t> canvas;
    CellCoverage cov;
    SupersampleCell(box, 12, 2, 4, &canvas, &cov);
    ASSERT_EQ(canvas.size(), 256u);
    for (uint8_t s : cov.sums) EXPECT_EQ(s, 240);
}

struct Image {
    Image(int w, int h, int bpp) : width(w), height(h), bytes(static_cast<size_t>(w) * h * bpp, 0), bpp(bpp) {}
    // Bottom-up like the surfaces: the top row is the last in memory.
    PixelRows Rows() {
        return PixelRows{bytes.data() + static_cast<size_t>(height - 1) * width * bpp,
                         -static_cast<ptrdiff_t>(width) * bpp, width, height, bpp};
    }
    int width, height;
    std::vector<uint8_t> bytes;
    int bpp;
};

TEST(PlainText, SolidGlyphIsOpaqueInBothFormatsAndClipped) {
    platform::MonoGlyph box = Box(3, 2, 1, 2);
    Image img32(4, 4, 4);
    PixelRows rows32 = img32.Rows();
    std::memset(img32.bytes.data(), 0xFF, img32.bytes.size());
    DrawSolidGlyph(rows32, box, 2, 2, 0x00332211);  // pixels x 3..5, rows 0..1; x 4, 5 fall outside
    EXPECT_EQ(Pixel({0x33, 0x22, 0x11, 0}),
              (Pixel{rows32.At(3, 0)[0], rows32.At(3, 0)[1], rows32.At(3, 0)[2], rows32.At(3, 0)[3]}));
    EXPECT_EQ(rows32.At(2, 0)[3], 0xFF);
    EXPECT_EQ(rows32.At(3, 2)[3], 0xFF);

    Image img16(4, 4, 2);
    PixelRows rows16 = img16.Rows();
    DrawSolidGlyph(rows16, box, 0, 2, 0x0000FF);
    uint16_t v;
    std::memcpy(&v, rows16.At(1, 1), 2);
    EXPECT_EQ(v, 0x7C00);  // red, bit 15 clear: opaque
    std::memcpy(&v, rows16.At(0, 1), 2);
    EXPECT_EQ(v, 0);
}

TEST(PlainText, ScrollMovesTheAreaUpAndKeepsTheRest) {
    Image img(3, 5, 4);
    PixelRows rows = img.Rows();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) rows.At(x, y)[0] = static_cast<uint8_t>(10 * y + x);
    ScrollAreaUp(rows, Rect{1, 1, 3, 9}, 2);  // area reaches below the image: clipped to rows 1..4
    EXPECT_EQ(rows.At(1, 1)[0], 31);
    EXPECT_EQ(rows.At(2, 2)[0], 42);
    EXPECT_EQ(rows.At(1, 3)[0], 31);  // the uncovered strip keeps its pixels
    EXPECT_EQ(rows.At(0, 1)[0], 10);  // outside the area
    EXPECT_EQ(rows.At(1, 0)[0], 1);
}

}  // namespace
