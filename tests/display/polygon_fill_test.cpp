/*
 * Fills textured triangles and quads on real surfaces and compares the result pixel by pixel with
 * the source texels. The fixture builds a source whose texels tell their own position and a target
 * that starts out all zero, so a pixel shows both whether it was drawn and which texel it took.
 * Tests then draw with equal point and texture coordinates, or with a deliberate mapping, clip or
 * blend, and read back pixels and the dirty rectangle. The kernels have to be set up once before
 * the first draw, which the suite setup does.
 */
#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "dxdraw/polygon_edge.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "surface_pixels.h"

namespace {

using test_pixels::Bgrt;
using test_pixels::Pixel16;
using test_pixels::Pixel32;

class PolygonFillTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }

    void SetUp() override {
        source_ = RefPtr<Surface>::Adopt(CreateSurface(32));
        ASSERT_EQ(source_->Create(16, 16), 1);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) Put(*source_, x, y, Texel(x, y));
        target_ = RefPtr<Surface>::Adopt(CreateSurface(32));
        ASSERT_EQ(target_->Create(16, 16), 1);
    }

    // The + 1 keeps blue and green above zero, so no texel equals the empty pixel that Drawn looks
    // for. Texel(4, 1) is {5, 2, 0x80, 0}, and no two positions of the 16 x 16 source share a
    // value.
    static Bgrt Texel(int32_t x, int32_t y) { return {uint8_t(x + 1), uint8_t(y + 1), 0x80, 0}; }
    static void Put(Surface& s, int32_t x, int32_t y, Bgrt p) {
        uint8_t* a = s.PixelAddress(x, y);
        a[0] = p.b, a[1] = p.g, a[2] = p.r, a[3] = p.t;
    }
    // Counts any pixel that differs from all zero as drawn. This relies on the target starting at
    // zero and on Texel never producing zero.
    bool Drawn(int32_t x, int32_t y) const { return !(Pixel32(*target_, x, y) == Bgrt{}); }

    RefPtr<Surface> source_;
    RefPtr<Surface> target_;
};

// An edge with equal x is flagged vertical and one with equal y horizontal; a slanted edge has no
// flag and both slopes. From (0, 0) to (4, 8) x grows 4 / 8 = 0.5 per row, so XAt(6) is 3.0. The
// same object is set up again each time, so flags must not carry over from the previous edge.
TEST(PolygonEdge, SetupFlagsAndSlopes) {
    PolygonEdge e;
    e.Setup(2, 0, 2, 9);
    EXPECT_EQ(e.flags, PolygonEdge::kVertical);
    EXPECT_EQ(e.XAt(5), 2);
    e.Setup(0, 3, 6, 3);
    EXPECT_EQ(e.flags, PolygonEdge::kHorizontal);
    e.Setup(0, 0, 4, 8);
    EXPECT_EQ(e.flags, 0u);
    EXPECT_DOUBLE_EQ(e.xPerY, 0.5);
    EXPECT_DOUBLE_EQ(e.yPerX, 2.0);
    EXPECT_DOUBLE_EQ(e.XAt(6), 3.0);
    e.Clear();
    EXPECT_EQ(e.x1, 0);
    EXPECT_EQ(e.xPerY, 0);
}

TEST_F(PolygonFillTest, TriangleWithAFlatTopDrawsItsLowerHalfOnly) {
    const Point16 points[3] = {{0, 0}, {8, 0}, {0, 8}};
    ASSERT_EQ(target_->DrawTexturedTriangle(points, source_.Get(), points, nullptr, nullptr), 1);
    // Row i runs from the slanted edge at 8 - i to the left edge; the bottom row 8 is not drawn.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // The slanted edge is included on the right: row 0 covers x 0 to 8 and row 7 covers x
            // 0 to 1.
            bool inside = y < 8 && x <= 8 - y;
            EXPECT_EQ(Drawn(x, y), inside) << x << ", " << y;
            if (inside) {
                EXPECT_EQ(Pixel32(*target_, x, y), Texel(x, y)) << x << ", " << y;
            }
        }
    // The dirty rectangle spans the corner points plus one pixel right and below, so it includes
    // row 8 although nothing is drawn there.
    EXPECT_EQ(target_->DirtyRect(), (Rect{0, 0, 9, 9}));
}

TEST_F(PolygonFillTest, TextureFollowsTheMapping) {
    // The picture mirrored left to right.
    const Point16 points[4] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    const Point16 texture[4] = {{4, 0}, {4, 4}, {0, 4}, {0, 0}};
    ASSERT_EQ(target_->DrawTexturedQuad(points, source_.Get(), texture, nullptr, nullptr), 1);
    // Column x shows texel column 4 - x: column 0 reads 4 and column 3 reads 1.
    EXPECT_EQ(Pixel32(*target_, 0, 1), Texel(4, 1));
    EXPECT_EQ(Pixel32(*target_, 3, 2), Texel(1, 2));
}

// The clip cuts off columns 0 to 2, yet pixel (3, 2) must show Texel(3, 2) and not the row's first
// texel. The right end at column 8 comes from the polygon, the bottom end at row 5 from the clip.
TEST_F(PolygonFillTest, ClippedColumnsAreSkippedButTheTextureAdvances) {
    const Point16 points[4] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
    Rect clip{3, 2, 16, 5};
    ASSERT_EQ(target_->DrawTexturedQuad(points, source_.Get(), points, &clip, nullptr), 1);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            bool inside = x >= 3 && x <= 8 && y >= 2 && y < 5;
            EXPECT_EQ(Drawn(x, y), inside) << x << ", " << y;
            if (inside) {
                EXPECT_EQ(Pixel32(*target_, x, y), Texel(x, y)) << x << ", " << y;
            }
        }
    // This is the unclipped {0, 0, 9, 9} cut by the clip {3, 2, 16, 5}.
    EXPECT_EQ(target_->DirtyRect(), (Rect{3, 2, 9, 5}));
}

TEST_F(PolygonFillTest, QuadRowsAreDrawnOnceEach) {
    // A kite: its rows meet where the chains change edges; XOR drawn twice would undo the row.
    const Point16 points[4] = {{4, 0}, {8, 4}, {4, 10}, {0, 6}};
    BlendParams p;
    p.flags = OpXor;
    p.level = 256;
    ASSERT_EQ(target_->DrawTexturedQuad(points, source_.Get(), points, nullptr, &p), 1);
    for (int32_t y = 1; y < 10; ++y) EXPECT_TRUE(Drawn(4, y)) << y;
}

// Points far outside both surfaces still give a result of 1, and drawing is cut to what exists.
// The quad maps each point to itself, so target pixel (5, 5) must hold the texel of the same
// position even though the polygon starts at -20.
TEST_F(PolygonFillTest, PolygonsStayInsideTheSurfaceAndTheSource) {
    const Point16 huge[3] = {{-300, -200}, {3000, 40}, {10, 2000}};
    const Point16 farTexture[3] = {{-500, -500}, {900, 30}, {5, 7000}};
    EXPECT_EQ(target_->DrawTexturedTriangle(huge, source_.Get(), farTexture, nullptr, nullptr), 1);
    const Point16 quad[4] = {{-20, -20}, {40, -20}, {40, 40}, {-20, 40}};
    EXPECT_EQ(target_->DrawTexturedQuad(quad, source_.Get(), quad, nullptr, nullptr), 1);
    EXPECT_EQ(target_->DirtyRect(), (Rect{0, 0, 16, 16}));
    // Texels that exist were copied; the rest of the target was left alone.
    EXPECT_EQ(Pixel32(*target_, 5, 5), Texel(5, 5));
}

TEST_F(PolygonFillTest, MissingOperationsAndSourcesAnswerZero) {
    const Point16 points[3] = {{0, 0}, {8, 0}, {0, 8}};
    BlendParams p;
    p.flags = 14;
    EXPECT_EQ(target_->DrawTexturedTriangle(points, source_.Get(), points, nullptr, &p), 0);
    p.flags = OpRuleHard;  // no 32-bit kernel
    EXPECT_EQ(target_->DrawTexturedTriangle(points, source_.Get(), points, nullptr, &p), 0);
    EXPECT_EQ(target_->DrawTexturedTriangle(points, nullptr, points, nullptr, nullptr), 0);
    p.flags = OpRuleSoft;  // a rule operation without its rule image
    EXPECT_EQ(target_->DrawTexturedTriangle(points, source_.Get(), points, nullptr, &p), 0);
    // The failed calls must leave no trace: no dirty rectangle, and pixel (1, 1), which a
    // successful triangle would cover, is still empty.
    EXPECT_EQ(target_->DirtyRect(), Rect{});
    EXPECT_FALSE(Drawn(1, 1));
}

// The source holds the numbers 1 to 64 in reading order, so pixel (2, 3) must be 3 * 8 + 2 + 1 =
// 27. Pixel (0, 0) lies outside the quad and stays 0. The last call shows that source and target
// need the same depth.
TEST_F(PolygonFillTest, SixteenBitPolygons) {
    RefPtr<Surface> s16 = RefPtr<Surface>::Adopt(CreateSurface(16));
    ASSERT_EQ(s16->Create(8, 8), 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) StoreLe16(s16->PixelAddress(x, y), uint16_t(y * 8 + x + 1));
    RefPtr<Surface> d16 = RefPtr<Surface>::Adopt(CreateSurface(16));
    ASSERT_EQ(d16->Create(8, 8), 1);
    const Point16 points[4] = {{1, 1}, {1, 5}, {5, 5}, {5, 1}};
    ASSERT_EQ(d16->DrawTexturedQuad(points, s16.Get(), points, nullptr, nullptr), 1);
    EXPECT_EQ(Pixel16(*d16, 2, 3), 3 * 8 + 2 + 1);
    EXPECT_EQ(Pixel16(*d16, 0, 0), 0);
    EXPECT_EQ(
        d16->DrawTexturedTriangle({{0, 0}, {4, 0}, {0, 4}}, source_.Get(), {{0, 0}, {4, 0}, {0, 4}}, nullptr, nullptr),
        0);  // a 32-bit source
}

}  // namespace
