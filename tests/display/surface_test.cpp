/*
 * Checks the drawing calls of the 16-bit and 32-bit surfaces pixel by pixel: creating, cloning,
 * blitting, filling, setting opacity and tracking the dirty rectangle. The helpers build surfaces
 * by writing pixels straight into memory and then clear the dirty rectangle, so whatever a test
 * finds there comes from the call under test. Many tests run with the packed kernels off and on,
 * through a global switch that MmxScope restores. Throughout, Blit answers 0 for a request it
 * refuses and 1 for a valid one, even if clipping or the level leaves nothing to draw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/byte_order.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "surface_pixels.h"

namespace {

using test_pixels::Bgrt;
using test_pixels::Pixel16;
using test_pixels::Pixel32;

// Switches the packed kernels on or off for one test and back afterwards.
class MmxScope {
public:
    explicit MmxScope(int on) : saved_(g_mmxEnabled) { g_mmxEnabled = on; }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~MmxScope() { g_mmxEnabled = saved_; }

private:
    int saved_;
};

// The pixel kernels must be set up before the first test draws. Once for the whole suite is
// enough.
class SurfaceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }
};

// Writes the four bytes directly and so depends on none of the drawing calls being tested.
void Put32(Surface& s, int32_t x, int32_t y, Bgrt p) {
    uint8_t* a = s.PixelAddress(x, y);
    a[0] = p.b, a[1] = p.g, a[2] = p.r, a[3] = p.t;
}

// Blue tells the column and green the row, so a misplaced pixel is recognised: (2, 1) gives blue
// 33, green 18, red 3. Column 1 is fully transparent, which shows whether T is copied too. The
// values wrap from coordinate 16 on, so surfaces should stay smaller than that.
Bgrt Pattern(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(x * 16 + 1), static_cast<uint8_t>(y * 16 + 2), static_cast<uint8_t>(x + y),
            static_cast<uint8_t>(x == 1 ? 255 : 0)};
}

RefPtr<Surface> Make32(int32_t w, int32_t h, const std::function<Bgrt(int32_t, int32_t)>& pixel) {
    RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(32));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(s->Create(w, h), 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) Put32(*s, x, y, pixel(x, y));
    s->ClearDirtyRect();
    return s;
}

RefPtr<Surface> Make16(int32_t w, int32_t h, const std::function<uint16_t(int32_t, int32_t)>& pixel) {
    RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(16));
    EXPECT_EQ(s->Create(w, h), 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) StoreLe16(s->PixelAddress(x, y), pixel(x, y));
    s->ClearDirtyRect();
    return s;
}

// All bytes zero, which is opaque black: T counts transparency, so 0 is solid.
Bgrt Black(int32_t, int32_t) { return {}; }

TEST_F(SurfaceTest, CreateSurfaceMakesTheTwoFormatsOnly) {
    EXPECT_EQ(CreateSurface(8), nullptr);
    EXPECT_EQ(CreateSurface(24), nullptr);
    for (int32_t depth : {16, 32}) {
        RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(depth));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->FormatDepth(), depth);
        // A new surface has no size until Create gives it one, and its clip is empty until then.
        EXPECT_EQ(s->Width(), 0);
        EXPECT_EQ(s->RefCount(), 1);
        EXPECT_EQ(s->ClipRect(), Rect{});
        ASSERT_EQ(s->Create(7, 5), 1);
        EXPECT_EQ(s->ClipRect(), (Rect{0, 0, 7, 5}));
        EXPECT_EQ(s->DirtyRect(), Rect{});
        // A negative pitch means that the next row down lies at a lower address, so pixels have to
        // be reached through PixelAddress or with a signed step.
        EXPECT_LT(s->Pitch(), 0);
    }
}

TEST_F(SurfaceTest, FailedCreateLeavesNothingToDrawInto) {
    RefPtr<Surface> s = Make32(4, 4, Black);
    // The surface was 4 by 4 before. A failed Create must also drop the old clip, or the calls
    // below would draw into pixels that no longer belong to it.
    EXPECT_EQ(s->Create(0, 4), 0);
    EXPECT_EQ(s->ClipRect(), Rect{});
    RefPtr<Surface> source = Make32(4, 4, Pattern);
    EXPECT_EQ(s->Blit(0, 0, source.Get(), nullptr, nullptr, nullptr), 1);
    s->Fill(nullptr, 0xFFFFFF, 255);
    s->SetOpacity(nullptr, 0);
    EXPECT_EQ(s->DirtyRect(), Rect{});
}

TEST_F(SurfaceTest, CloneModes) {
    RefPtr<Surface> s = Make32(5, 4, Pattern);
    // Mode 0 returns the same object with one more reference, which Adopt takes over so that it is
    // released again.
    RefPtr<Surface> same = RefPtr<Surface>::Adopt(s->Clone(0, nullptr));
    EXPECT_EQ(same.Get(), s.Get());
    EXPECT_EQ(s->RefCount(), 2);

    // Mode 1 takes over the size but not the pixels.
    RefPtr<Surface> blank = RefPtr<Surface>::Adopt(s->Clone(1, nullptr));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Width(), 5);
    EXPECT_EQ(blank->Height(), 4);
    EXPECT_EQ(Pixel32(*blank, 2, 2), Bgrt{});

    // Right and bottom are exclusive, so the copy is 4 - 1 = 3 wide and 3 - 1 = 2 high.
    Rect part{1, 1, 4, 3};
    RefPtr<Surface> copy = RefPtr<Surface>::Adopt(s->Clone(2, &part));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Width(), 3);
    EXPECT_EQ(copy->Height(), 2);
    // Column 0 of the copy is column 1 of the source, the transparent one, so this checks that T
    // survives as well.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel32(*copy, x, y), Pattern(x + 1, y + 1));
    RefPtr<Surface> whole = RefPtr<Surface>::Adopt(s->Clone(2, nullptr));
    EXPECT_EQ(Pixel32(*whole, 4, 3), Pattern(4, 3));

    RefPtr<Surface> sixteen = Make16(3, 2, [](int32_t x, int32_t y) { return uint16_t(0x8000 | (x + y)); });
    RefPtr<Surface> copy16 = RefPtr<Surface>::Adopt(sixteen->Clone(2, nullptr));
    EXPECT_EQ(copy16->FormatDepth(), 16);
    EXPECT_EQ(Pixel16(*copy16, 2, 1), 0x8003);

    // Modes outside 0 to 2 give null.
    EXPECT_EQ(s->Clone(3, nullptr), nullptr);
    EXPECT_EQ(s->Clone(-1, nullptr), nullptr);
}

TEST_F(SurfaceTest, NullParametersArePlainCopies) {
    for (int mmx : {0, 1}) {
        MmxScope scope(mmx);
        RefPtr<Surface> d = Make32(6, 5, Black);
        RefPtr<Surface> s = Make32(3, 3, Pattern);
        ASSERT_EQ(d->Blit(2, 1, s.Get(), nullptr, nullptr, nullptr), 1);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel32(*d, x + 2, y + 1), Pattern(x, y));
        EXPECT_EQ(Pixel32(*d, 1, 1), Bgrt{});
        // A 3 by 3 source at (2, 1) covers columns 2 to 4 and rows 1 to 3, with the far edges
        // exclusive.
        EXPECT_EQ(d->DirtyRect(), (Rect{2, 1, 5, 4}));

        // Transparent (bit 15) source pixels are copied as they are by the copy kernel's first row.
        RefPtr<Surface> d16 = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x1234); });
        RefPtr<Surface> s16 = Make16(2, 2, [](int32_t x, int32_t y) { return uint16_t(x ? 0x8000 | y : 0x7FFF); });
        ASSERT_EQ(d16->Blit(1, 1, s16.Get(), nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(Pixel16(*d16, 1, 1), 0x7FFF);
        EXPECT_EQ(Pixel16(*d16, 2, 2), 0x8001);
        EXPECT_EQ(Pixel16(*d16, 0, 0), 0x1234);
    }
}

TEST_F(SurfaceTest, BlitMissingTheClipChangesNothing) {
    RefPtr<Surface> d = Make32(8, 8, Black);
    RefPtr<Surface> s = Make32(3, 3, Pattern);
    Rect clip{0, 0, 2, 2};
    EXPECT_EQ(d->Blit(4, 4, s.Get(), nullptr, &clip, nullptr), 1);
    // Three columns from x = -3 end just before column 0, so nothing is visible.
    EXPECT_EQ(d->Blit(-3, 0, s.Get(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(d->Blit(100000, 0, s.Get(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(d->DirtyRect(), Rect{});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Pixel32(*d, x, y), Bgrt{});
    // No source at all is a refused request and answers 0, unlike the valid but invisible ones
    // above.
    EXPECT_EQ(d->Blit(0, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(SurfaceTest, BlitClipsToBothSurfacesAndTheGivenClip) {
    RefPtr<Surface> d = Make32(6, 6, Black);
    RefPtr<Surface> s = Make32(4, 4, Pattern);
    // A clip reaching past the surface is held to it.
    Rect wide{-50, -50, 50, 50};
    ASSERT_EQ(d->Blit(4, 4, s.Get(), nullptr, &wide, nullptr), 1);
    EXPECT_EQ(d->DirtyRect(), (Rect{4, 4, 6, 6}));
    // The source starts at (4, 4), so target pixel (5, 5) is source pixel (1, 1). The rest falls
    // outside the 6 by 6 target.
    EXPECT_EQ(Pixel32(*d, 5, 5), Pattern(1, 1));

    // A source rectangle reaching past the source: the part that exists lands where it belongs.
    RefPtr<Surface> d2 = Make32(6, 6, Black);
    // Two columns and one row of this rectangle lie before the source. Cutting them off moves the
    // target by as much: source (0, 0) lands at (1 + 2, 1 + 1) = (3, 2), and the 2 by 3 pixels
    // left end at (5, 5).
    Rect beyond{-2, -1, 2, 3};
    ASSERT_EQ(d2->Blit(1, 1, s.Get(), &beyond, nullptr, nullptr), 1);
    EXPECT_EQ(d2->DirtyRect(), (Rect{3, 2, 5, 5}));
    EXPECT_EQ(Pixel32(*d2, 3, 2), Pattern(0, 0));
    EXPECT_EQ(Pixel32(*d2, 4, 4), Pattern(1, 2));
    EXPECT_EQ(Pixel32(*d2, 2, 2), Bgrt{});

    // A clip inside the surface bounds the blit.
    RefPtr<Surface> d3 = Make32(6, 6, Black);
    Rect inner{1, 1, 3, 3};
    ASSERT_EQ(d3->Blit(0, 0, s.Get(), nullptr, &inner, nullptr), 1);
    EXPECT_EQ(d3->DirtyRect(), inner);
    EXPECT_EQ(Pixel32(*d3, 0, 0), Bgrt{});
    EXPECT_EQ(Pixel32(*d3, 2, 2), Pattern(2, 2));
}

TEST_F(SurfaceTest, BlitCelTakesTheCelRectangleAtItsHotspot) {
    RefPtr<Surface> d = Make32(6, 6, Black);
    RefPtr<Surface> s = Make32(4, 4, Pattern);
    // The hotspot is the point of the cel that lands on the given position, so the corner goes to
    // (3 - 1, 3 - 2) = (2, 1). The source rectangle is 2 by 2, which makes the dirty rectangle end
    // at (4, 3).
    SpriteCel cel;
    cel.hotspotX = 1;
    cel.hotspotY = 2;
    cel.source = {2, 2, 4, 4};
    ASSERT_EQ(d->BlitCel(3, 3, s.Get(), cel, nullptr, nullptr), 1);
    EXPECT_EQ(d->DirtyRect(), (Rect{2, 1, 4, 3}));
    EXPECT_EQ(Pixel32(*d, 2, 1), Pattern(2, 2));
    EXPECT_EQ(Pixel32(*d, 3, 2), Pattern(3, 3));
}

TEST_F(SurfaceTest, FormatsAreNeverMixed) {
    RefPtr<Surface> d32 = Make32(4, 4, Black);
    RefPtr<Surface> s16 = Make16(2, 2, [](int32_t, int32_t) { return uint16_t(0x7FFF); });
    // No conversion takes place in either direction: the call answers 0 and leaves target and
    // dirty rectangle alone.
    EXPECT_EQ(d32->Blit(0, 0, s16.Get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s16->Blit(0, 0, d32.Get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(d32->DirtyRect(), Rect{});
    EXPECT_EQ(Pixel32(*d32, 0, 0), Bgrt{});
}

TEST_F(SurfaceTest, MissingOperationsAnswerZeroAndDrawNothing) {
    RefPtr<Surface> d32 = Make32(4, 4, Black);
    RefPtr<Surface> s32 = Make32(4, 4, Pattern);
    // These numbers have no 32-bit operation. Level and rule image are set, so the 0 cannot come
    // from a missing parameter.
    for (uint32_t slot : {6u, 7u, 8u, 9u, 12u, 13u, 14u, 15u}) {
        BlendParams p;
        p.flags = slot;
        p.level = 128;
        p.ruleSurface = s32.Get();
        EXPECT_EQ(d32->Blit(0, 0, s32.Get(), nullptr, nullptr, &p), 0) << slot;
    }
    RefPtr<Surface> d16 = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0); });
    RefPtr<Surface> s16 = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x1F); });
    // The 16-bit format lacks fewer operations. 0x4F is 15 with bit 0x40 added and is refused just
    // like 15.
    for (uint32_t flags : {14u, 15u, 0x4Fu}) {
        BlendParams p;
        p.flags = flags;
        EXPECT_EQ(d16->Blit(0, 0, s16.Get(), nullptr, nullptr, &p), 0) << flags;
    }
    EXPECT_EQ(d32->DirtyRect(), Rect{});
    EXPECT_EQ(d16->DirtyRect(), Rect{});
    EXPECT_EQ(Pixel32(*d32, 1, 1), Bgrt{});
    EXPECT_EQ(Pixel16(*d16, 1, 1), 0);
}

TEST_F(SurfaceTest, LevelsOutsideTheRangeDrawNothingAndDirtyNothing) {
    RefPtr<Surface> d16 = Make16(2, 2, [](int32_t, int32_t) { return uint16_t(0x0001); });
    RefPtr<Surface> s16 = Make16(2, 2, [](int32_t, int32_t) { return uint16_t(0x7C00); });
    BlendParams p;
    p.flags = OpBlend;
    // The two formats count levels differently: 33 is already too high for 16 bits, while 32 bits
    // takes 256 and refuses 257. Such a level is not an error, so the answer is still 1.
    p.level = 33;
    EXPECT_EQ(d16->Blit(0, 0, s16.Get(), nullptr, nullptr, &p), 1);
    EXPECT_EQ(d16->DirtyRect(), Rect{});
    EXPECT_EQ(Pixel16(*d16, 1, 1), 0x0001);
    RefPtr<Surface> d32 = Make32(2, 2, Black);
    RefPtr<Surface> s32 = Make32(2, 2, Pattern);
    p.flags = OpAdd;
    p.level = 257;
    for (int mmx : {0, 1}) {
        MmxScope scope(mmx);
        EXPECT_EQ(d32->Blit(0, 0, s32.Get(), nullptr, nullptr, &p), 1);
        EXPECT_EQ(d32->DirtyRect(), Rect{});
    }
    // Used both as target corners and as texture corners, so the triangle would map pixel to pixel
    // if the level let it draw.
    const Point16 points[3] = {{0, 0}, {2, 0}, {0, 2}};
    EXPECT_EQ(d32->DrawTexturedTriangle(points, s32.Get(), points, nullptr, &p), 1);
    EXPECT_EQ(d32->DirtyRect(), Rect{});
    EXPECT_EQ(Pixel32(*d32, 0, 0), Bgrt{});
}

TEST_F(SurfaceTest, RuleOperationsNeedARuleImageOfTheFormatAndClipToIt) {
    RefPtr<Surface> d = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x0001); });
    RefPtr<Surface> s = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x7C00); });
    BlendParams p;
    p.flags = OpRuleHard;
    p.level = 16;
    // No rule image has been set yet, and a rule operation cannot run without one.
    EXPECT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 0);
    // The rule image must have the format of the surfaces. A 32-bit one is refused in a 16-bit
    // blit.
    RefPtr<Surface> wrongFormat = Make32(4, 4, Black);
    p.ruleSurface = wrongFormat.Get();
    EXPECT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 0);
    EXPECT_EQ(Pixel16(*d, 0, 0), 0x0001);

    // A rule image smaller than the source: only the part it covers is drawn.
    RefPtr<Surface> rule = Make16(2, 2, [](int32_t, int32_t) { return uint16_t(0); });
    p.ruleSurface = rule.Get();
    ASSERT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
    EXPECT_EQ(d->DirtyRect(), (Rect{0, 0, 2, 2}));
    // Every rule value is 0, so at level 16 the source shows wherever the rule image reaches.
    EXPECT_EQ(Pixel16(*d, 1, 1), 0x7C00);
    EXPECT_EQ(Pixel16(*d, 2, 2), 0x0001);
}

TEST_F(SurfaceTest, SixteenBitRuleInversionXorsTheRuleImage) {
    // Values run from 0 to 30, for example (3 * 7 + 3 * 3) & 31 = 30 at (3, 3), so they lie on
    // both sides of the level 12 used below.
    auto ruleAt = [](int32_t x, int32_t y) { return uint16_t((x * 7 + y * 3) & 31); };
    RefPtr<Surface> rule = Make16(4, 4, ruleAt);
    RefPtr<Surface> inverted = Make16(4, 4, [&](int32_t x, int32_t y) { return uint16_t(ruleAt(x, y) ^ 0xFFFF); });
    RefPtr<Surface> s = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x7C00); });
    // Each run starts from a fresh target and returns its pixels row by row, so two runs can be
    // compared as a whole.
    auto draw = [&](Surface* r, uint32_t options) {
        RefPtr<Surface> d = Make16(4, 4, [](int32_t, int32_t) { return uint16_t(0x001F); });
        BlendParams p;
        p.flags = OpRuleHard | options;
        p.level = 12;
        p.ruleSurface = r;
        EXPECT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) out.push_back(Pixel16(*d, x, y));
        return out;
    };
    // Inverting by flag must equal drawing with an image inverted beforehand. The second check
    // makes sure that inversion changes the picture at all, as the first would also pass if the
    // rule had no effect.
    EXPECT_EQ(draw(rule.Get(), BLEND_RULE_INVERT), draw(inverted.Get(), 0));
    EXPECT_NE(draw(rule.Get(), BLEND_RULE_INVERT), draw(rule.Get(), 0));
}

TEST_F(SurfaceTest, SixteenBitColourMaskKeepsTheTransparencyBit) {
    RefPtr<Surface> d = Make16(2, 1, [](int32_t, int32_t) { return uint16_t(0); });
    RefPtr<Surface> s = Make16(2, 1, [](int32_t x, int32_t) { return uint16_t(x ? 0xFFFF : 0x7FFF); });
    BlendParams p;
    p.flags = OpAndMask;
    // The mask has no bit 15, yet that bit passes through: 0xFFFF becomes 0x801F, not 0x001F.
    p.colorMask = 0x001F;
    ASSERT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
    EXPECT_EQ(Pixel16(*d, 0, 0), 0x001F);
    EXPECT_EQ(Pixel16(*d, 1, 0), 0x801F);
}

TEST_F(SurfaceTest, ThirtyTwoBitColourMaskOnlyWithTheColourKeyFlag) {
    RefPtr<Surface> s = Make32(1, 1, [](int32_t, int32_t) { return Bgrt{10, 20, 30, 0}; });
    BlendParams p;
    // Keeps blue alone. The first blit leaves the flags at their default and ignores the mask,
    // while the second has the flag and drops green 20 and red 30.
    p.colorMask = 0x0000FF;
    RefPtr<Surface> plain = Make32(1, 1, Black);
    ASSERT_EQ(plain->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
    EXPECT_EQ(Pixel32(*plain, 0, 0), (Bgrt{10, 20, 30, 0}));
    p.flags = BLEND_COLOR_KEY;
    RefPtr<Surface> keyed = Make32(1, 1, Black);
    ASSERT_EQ(keyed->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
    EXPECT_EQ(Pixel32(*keyed, 0, 0), (Bgrt{10, 0, 0, 0}));
}

TEST_F(SurfaceTest, BlendShortcutsWithoutTheNoShortcutFlag) {
    auto source = [](int32_t x, int32_t y) { return Bgrt{200, 100, 50, 77}; };
    auto dest = [](int32_t x, int32_t y) { return Bgrt{10, 20, 30, 0}; };
    for (int mmx : {0, 1}) {
        MmxScope scope(mmx);
        RefPtr<Surface> s = Make32(3, 2, source);
        BlendParams p;
        p.flags = OpBlend;
        // Level 0 would change no colour, so the blit stops early: nothing is drawn, nothing
        // becomes dirty and T stays as it was.
        p.level = 0;
        RefPtr<Surface> none = Make32(3, 2, dest);
        EXPECT_EQ(none->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
        EXPECT_EQ(none->DirtyRect(), Rect{});
        EXPECT_EQ(Pixel32(*none, 1, 1), dest(1, 1));

        // Level 256 is the full source, so the result must match a plain copy, T included.
        p.level = 256;
        RefPtr<Surface> full = Make32(3, 2, dest);
        RefPtr<Surface> copied = Make32(3, 2, dest);
        EXPECT_EQ(full->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
        EXPECT_EQ(copied->Blit(0, 0, s.Get(), nullptr, nullptr, nullptr), 1);
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel32(*full, x, 1), Pixel32(*copied, x, 1));

        // With the flag, level 0 goes through the blend kernel, whose first row takes the source's T.
        p.flags = OpBlend | BLEND_NO_SHORTCUT;
        p.level = 0;
        // The colours still come from the target at level 0, but the kernel has run: the area is
        // dirty and T has gone from 0 to the source's 77.
        RefPtr<Surface> kernel = Make32(3, 2, dest);
        EXPECT_EQ(kernel->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
        EXPECT_EQ(kernel->DirtyRect(), (Rect{0, 0, 3, 2}));
        EXPECT_EQ(Pixel32(*kernel, 1, 1).t, 77);
    }
}

TEST_F(SurfaceTest, OddWidthsDrawTheLastColumnOnceWithPackedKernels) {
    // XOR drawn twice would give the destination back.
    for (int32_t width : {1, 2, 5, 7}) {
        for (int mmx : {0, 1}) {
            MmxScope scope(mmx);
            RefPtr<Surface> d = Make32(width, 2, [](int32_t x, int32_t y) { return Bgrt{0x0F, 0xF0, 0x33, 0}; });
            RefPtr<Surface> s = Make32(width, 2, [](int32_t x, int32_t y) { return Bgrt{0xFF, 0xFF, 0xFF, 0}; });
            BlendParams p;
            p.flags = OpXor;
            // The full level makes this a plain XOR with 0xFF: 0x0F becomes 0xF0, 0xF0 becomes
            // 0x0F and 0x33 becomes 0xCC. A column drawn twice would show 0x0F, 0xF0 and 0x33
            // again.
            p.level = 256;
            ASSERT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
            for (int32_t x = 0; x < width; ++x)
                EXPECT_EQ(Pixel32(*d, x, 1), (Bgrt{0xF0, 0x0F, 0xCC, 0})) << "width " << width << " mmx " << mmx;
        }
    }
}

// A blend at level 8 of 3 over 35 gives 33 in the plain kernels and 34 in the packed ones: the columns show
// which kernel drew them.
TEST_F(SurfaceTest, PackedKernelsDrawTheEvenPartAndThePlainOneTheOddColumn) {
    struct Case {
        int mmx;
        int32_t width;
    };
    // An odd width, an even one, a single column that leaves the packed kernel nothing, and the
    // odd width with packed kernels off.
    for (Case c : {Case{1, 5}, Case{1, 4}, Case{1, 1}, Case{0, 5}}) {
        MmxScope scope(c.mmx);
        RefPtr<Surface> d = Make32(c.width, 2, [](int32_t, int32_t) { return Bgrt{35, 35, 35, 0}; });
        RefPtr<Surface> s = Make32(c.width, 2, [](int32_t, int32_t) { return Bgrt{3, 3, 3, 0}; });
        BlendParams p;
        p.flags = OpBlend;
        // The exact value is 35 + (3 - 35) * 8 / 256 = 34, so the plain kernel comes out one
        // lower.
        p.level = 8;
        ASSERT_EQ(d->Blit(0, 0, s.Get(), nullptr, nullptr, &p), 1);
        // Clearing the lowest bit rounds down to an even width: 5 gives 4 and 1 gives 0. Columns
        // from there on belong to the plain kernel.
        int32_t packed = c.mmx ? c.width & ~1 : 0;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(Pixel32(*d, x, y).g, x < packed ? 34 : 33)
                    << "mmx " << c.mmx << " width " << c.width << " x " << x << " y " << y;
    }
}

TEST_F(SurfaceTest, FillsClipToTheSurfaceAndTrackDirt) {
    for (int mmx : {0, 1}) {
        MmxScope scope(mmx);
        RefPtr<Surface> s = Make32(7, 4, Black);
        // Reaches to column 12 on a surface 7 wide, so the fill and its dirty rectangle stop at 7.
        Rect r{5, 1, 12, 3};
        s->Fill(&r, 0x123456, 255);
        EXPECT_EQ(s->DirtyRect(), (Rect{5, 1, 7, 3}));
        // The colour has red in its high byte and blue in its low one. Opacity 255 is stored as
        // transparency 0.
        EXPECT_EQ(Pixel32(*s, 6, 2), (Bgrt{0x56, 0x34, 0x12, 0}));
        EXPECT_EQ(Pixel32(*s, 4, 2), Bgrt{});
        EXPECT_EQ(Pixel32(*s, 6, 3), Bgrt{});
        Rect odd{0, 0, 3, 1};
        // Takes a width and a height instead of far edges. Opacity 0 still writes the colour, with
        // T at 255.
        s->FillXYWH(0, 0, 3, 1, 0xFFFFFF, 0);
        EXPECT_EQ(Pixel32(*s, 2, 0), (Bgrt{255, 255, 255, 255}));
        EXPECT_EQ(Pixel32(*s, 3, 0), Bgrt{});
        // The dirty area is one rectangle around both fills, so it also takes in pixels that
        // neither touched.
        EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 7, 3}));
        s->ClearDirtyRect();
        s->Fill(&odd, 0, 128);
        // T is 255 minus the opacity: 255 - 128 = 127.
        EXPECT_EQ(Pixel32(*s, 1, 0).t, 127);
        EXPECT_EQ(s->DirtyRect(), odd);
        // Left equals right, so the rectangle has no width and the fill must not mark anything
        // dirty.
        Rect empty{3, 3, 3, 9};
        s->ClearDirtyRect();
        s->Fill(&empty, 0xFFFFFF, 255);
        EXPECT_EQ(s->DirtyRect(), Rect{});
        s->Fill(nullptr, 0x0000FF, 255);
        EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 7, 4}));
        EXPECT_EQ(Pixel32(*s, 6, 3), (Bgrt{255, 0, 0, 0}));

        RefPtr<Surface> s16 = Make16(5, 3, [](int32_t, int32_t) { return uint16_t(0); });
        // Columns -2 to 1 are cut to 0 and 1, and rows 1 to 9 to 1 and 2. With one transparency
        // bit, any opacity but 0 counts as solid, so opacity 1 clears bit 15 and 0xFFFF is stored
        // as 0x7FFF.
        s16->FillXYWH(-2, 1, 4, 9, 0xFFFF, 1);
        EXPECT_EQ(Pixel16(*s16, 1, 2), 0x7FFF);
        EXPECT_EQ(Pixel16(*s16, 2, 2), 0);
        EXPECT_EQ(s16->DirtyRect(), (Rect{0, 1, 2, 3}));
        s16->Fill(nullptr, 0x1234, 0x100);  // only the low byte of the opacity counts
        // The low byte of 0x100 is 0, which means transparent: 0x1234 with bit 15 set is 0x9234.
        EXPECT_EQ(Pixel16(*s16, 4, 0), 0x9234);
    }
}

TEST_F(SurfaceTest, SetOpacityKeepsColours) {
    for (int mmx : {0, 1}) {
        MmxScope scope(mmx);
        RefPtr<Surface> s = Make32(3, 3, Pattern);
        Rect r{1, 1, 9, 9};
        // Pixel (1, 1) lies in the transparent column of the pattern, so its T has to go from 255
        // to 0 while the colours stay.
        s->SetOpacity(&r, 255);
        EXPECT_EQ(Pixel32(*s, 1, 1), (Bgrt{Pattern(1, 1).b, Pattern(1, 1).g, Pattern(1, 1).r, 0}));
        EXPECT_EQ(Pixel32(*s, 0, 0), Pattern(0, 0));
        EXPECT_EQ(s->DirtyRect(), (Rect{1, 1, 3, 3}));
        // A null rectangle means the whole surface, also for the dirty area.
        s->SetOpacity(nullptr, 0);
        EXPECT_EQ(Pixel32(*s, 0, 0).t, 255);
        EXPECT_EQ(Pixel32(*s, 0, 0).b, Pattern(0, 0).b);
        EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 3, 3}));

        RefPtr<Surface> s16 = Make16(3, 1, [](int32_t x, int32_t) { return uint16_t(0x1234); });
        s16->SetOpacity(nullptr, 0);
        EXPECT_EQ(Pixel16(*s16, 2, 0), 0x9234);
        Rect first{0, 0, 1, 1};
        // 200 is not 0, so bit 15 is cleared again in the first pixel, and its neighbour outside
        // the rectangle keeps it.
        s16->SetOpacity(&first, 200);
        EXPECT_EQ(Pixel16(*s16, 0, 0), 0x1234);
        EXPECT_EQ(Pixel16(*s16, 1, 0), 0x9234);
    }
}

TEST_F(SurfaceTest, DirtyRectangleStaysInsideTheClip) {
    RefPtr<Surface> s = Make32(4, 4, Black);
    // Cut to the clip before it is added. Otherwise the negative corner would stay in the union
    // for good.
    Rect a{-5, -5, 2, 2};
    s->AddDirtyRect(&a);
    EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 2, 2}));
    Rect b{3, 3, 4, 4};
    s->AddDirtyRect(&b);
    // The two areas do not touch, yet one rectangle has to hold both, so it grows to the full 4 by
    // 4.
    EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 4, 4}));
    s->ClearDirtyRect();
    // Null marks the whole clip as dirty.
    s->AddDirtyRect(nullptr);
    EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 4, 4}));
}

}  // namespace
