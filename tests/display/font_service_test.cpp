/*
 * Checks the platform font service from family name to rendered glyph. ResolveFontFamily maps a
 * name to a font file, and Font::Open takes a name and a pixel height and gives a font whose Grey
 * and Mono calls take CP932 codes and return glyphs with an advance, an origin and pixels. The
 * expected names are IPA faces, so the tests pass only where those fonts can be found.
 */
#include "platform/font_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text_encoding.h"

namespace {

using platform::Font;
using platform::ResolveFontFamily;

// A want of 0 stands for "no character". 0x81 is a lead byte without its trail byte, 0x8120 has a
// trail byte outside the valid range, 0x4142 is two single-byte letters and not one character, and
// 0x10000 no longer fits in two bytes.
TEST(Cp932Codes, DecodeOneCharacterOrNothing) {
    struct Case {
        uint32_t code;
        char32_t want;
    } cases[] = {
        {0x41, U'A'},    {0x23, U'#'}, {0x82A0, U'あ'}, {0x8194, U'＃'}, {0x889F, U'亜'}, {0xB1, U'ｱ'},
        {0x815B, U'ー'}, {0x81, 0},    {0x8120, 0},     {0x4142, 0},     {0x10000, 0},    {0xFFFF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::Cp932CodeToUnicode(c.code), c.want) << std::hex << c.code;
}

TEST(FontResolution, WindowsFaceNamesResolveToTheIpaFaces) {
    struct Case {
        const char* asked;
        const char* face;
    } cases[] = {
        {"ＭＳ 明朝", "IPAMincho"}, {"MS Mincho", "IPAMincho"},    {"ＭＳ ゴシック", "IPAGothic"},
        {"MS Gothic", "IPAGothic"}, {"ＭＳ Ｐ明朝", "IPAPMincho"}, {"ＭＳ Ｐゴシック", "IPAPGothic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        auto asked = ResolveFontFamily(c.asked);
        auto direct = ResolveFontFamily(c.face);
        // Without this check two unresolved names would compare equal below, as empty strings.
        ASSERT_FALSE(direct.file.empty());
        EXPECT_EQ(asked.file, direct.file);
    }
    // Guards against one fallback file answering for both faces, which the loop alone would
    // accept.
    EXPECT_NE(ResolveFontFamily("IPAMincho").file, ResolveFontFamily("IPAGothic").file);
}

TEST(FontResolution, UnknownFamilyFallsBackToAJapaneseFace) {
    auto face = ResolveFontFamily("No Such Family 123");
    ASSERT_FALSE(face.file.empty());
    auto font = Font::Open("No Such Family 123", 16);
    ASSERT_NE(font, nullptr);
    // A glyph with pixels for a hiragana code shows that the fallback face covers Japanese.
    EXPECT_FALSE(font->Grey(0x82A0).Empty());  // あ
}

TEST(FontMetrics, CellIsOneEmHighAndHalfWidthIsHalfAnEm) {
    auto font = Font::Open("ＭＳ 明朝", 32);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->CellHeight(), 32);
    EXPECT_GT(font->Ascent(), 16);
    EXPECT_LE(font->Ascent(), 32);
    // Full-width codes advance by the size, 32, and half-width ones by 16, including the space,
    // which has no pixels.
    struct Case {
        uint32_t code;
        int advance;
    } cases[] = {{0x82A0, 32}, {0x889F, 32}, {0x8194, 32}, {0x41, 16}, {0x23, 16}, {0xB1, 16}, {0x20, 16}};
    for (const Case& c : cases) EXPECT_EQ(font->Grey(c.code).advance, c.advance) << std::hex << c.code;
}

TEST(FontGlyphs, GreyLevelsRunFrom0To64InsideTheCell) {
    auto font = Font::Open("ＭＳ ゴシック", 32);
    ASSERT_NE(font, nullptr);
    const auto& box = font->Grey(0x81A1);  // ■: fully covered inside
    ASSERT_FALSE(box.Empty());
    EXPECT_EQ(*std::max_element(box.levels.begin(), box.levels.end()), 64);
    for (uint32_t code : {0x82A0u, 0x889Fu, 0x41u, 0xB1u}) {
        const auto& g = font->Grey(code);
        ASSERT_FALSE(g.Empty()) << std::hex << code;
        EXPECT_LE(*std::max_element(g.levels.begin(), g.levels.end()), 64);
        // The box may stick out of the cell by one pixel on either side. originY counts upwards
        // from the baseline, so with an ascent of 28 the top may reach 29 and the bottom may go
        // down to -5.
        EXPECT_GE(g.originX, -1);
        EXPECT_LE(g.originX + g.width, g.advance + 1);
        EXPECT_LE(g.originY, font->Ascent() + 1);
        EXPECT_GE(g.originY - g.height, font->Ascent() - 32 - 1);
    }
}

TEST(FontGlyphs, SpacesAndUndecodableCodesAreEmpty) {
    auto font = Font::Open("ＭＳ 明朝", 24);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->Grey(0x20).Empty());
    EXPECT_TRUE(font->Grey(0x8140).Empty());  // full-width space
    EXPECT_EQ(font->Grey(0x8140).advance, 24);
    for (uint32_t code : {0x81u, 0x8120u, 0xFFFFu}) {
        EXPECT_TRUE(font->Grey(code).Empty());
        EXPECT_TRUE(font->Mono(code).Empty());
        // An advance of 0 tells an undecodable code from a space, which is empty too but still
        // moves on.
        EXPECT_EQ(font->Grey(code).advance, 0);
    }
}

TEST(FontGlyphs, MonoRenderIsOneBitAndMatchesTheGreyShape) {
    auto font = Font::Open("ＭＳ 明朝", 128);
    ASSERT_NE(font, nullptr);
    const auto& mono = font->Mono(0x88A0);  // 唖
    const auto& grey = font->Grey(0x88A0);
    ASSERT_FALSE(mono.Empty());
    EXPECT_EQ(mono.pitch, (mono.width + 7) / 8);
    int set = 0;
    for (int y = 0; y < mono.height; ++y)
        for (int x = 0; x < mono.width; ++x) set += mono.At(x, y);
    // Grey levels are 64ths of a pixel, so a sum of 3200 equals 50 set pixels and allows a mono
    // count from 45 to 55.
    int covered = 0;
    for (uint8_t v : grey.levels) covered += v;
    // The two renders cover about the same area (hinting moves edges a little).
    EXPECT_NEAR(set, covered / 64.0, covered / 64.0 * 0.1);
}

TEST(FontGlyphs, GlyphsAreRenderedOncePerFaceSizeAndCode) {
    auto a = Font::Open("ＭＳ 明朝", 20);
    auto b = Font::Open("MS Mincho", 20);
    auto c = Font::Open("ＭＳ 明朝", 21);
    ASSERT_TRUE(a && b && c);
    // Comparing addresses, not contents, proves that both spellings of the family share one
    // rendered glyph, while size 21 has its own.
    EXPECT_EQ(&a->Grey(0x82A0), &b->Grey(0x82A0));
    EXPECT_NE(&a->Grey(0x82A0), &c->Grey(0x82A0));
}

TEST(FontFamilies, ListHoldsFixedAndDualSpacedJapaneseFacesOnly) {
    auto names = platform::ListJapaneseFontFamilies();
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("IPA明朝"));
    EXPECT_TRUE(has("IPAゴシック"));
    EXPECT_FALSE(has("IPA P明朝"));  // proportional
}

TEST(FontOpen, NonPositiveSizeOpensNothing) {
    EXPECT_EQ(Font::Open("ＭＳ 明朝", 0), nullptr);
    EXPECT_EQ(Font::Open("ＭＳ 明朝", -16), nullptr);
}

}  // namespace
