/*
 * Checks the coverage cells and the drawing of TextFont. Coverage for a Shift-JIS code is compared
 * sum by sum with a FreeType rendering made from the font's own large face, so the two must share
 * file, face index and cell height. Drawing is checked on plain pixel buffers wrapped in
 * PixelRows, both for the clipped rectangle it reports and for the bytes it leaves. The last tests
 * cover reference counting and the cut of long face names.
 */
#include "display/text_font.h"

#include <gtest/gtest.h>

#include "freetype_reference.h"

namespace {

struct Character {
    uint32_t code;  // Shift-JIS
    char32_t unicode;
};

// Kana, kanji, full-width and half-width forms, and both number signs.
const Character kLine[] = {
    {0x82A0, U'あ'}, {0x8341, U'ア'}, {0x8ABF, U'漢'}, {0x8E9A, U'字'}, {0x8260, U'Ａ'},
    {0x8250, U'１'}, {0x8194, U'＃'}, {0xB1, U'ｱ'},    {0xB2, U'ｲ'},    {0x41, U'A'},
    {0x67, U'g'},    {0x31, U'1'},    {0x23, U'#'},    {0x81A1, U'■'},
};

TextFontPtr MakeFont(const char* face, int h) {
    TextFontPtr font(new TextFont);
    EXPECT_TRUE(font->Create(face, h));
    return font;
}

TEST(TextFontCoverage, MatchesFreeTypeForEveryKindOfCharacter) {
    for (const char* face : {"ＭＳ 明朝", "ＭＳ ゴシック"}) {
        TextFontPtr font = MakeFont(face, 32);
        const platform::Font& large = *font->LargeFont();
        for (const Character& c : kLine) {
            SCOPED_TRACE(testing::Message() << face << " " << std::hex << c.code);
            const CellCoverage& got = font->Coverage(c.code);
            // Codes from 256 up are double-byte, so the last argument tells the reference to make
            // a full-width cell.
            ReferenceCell want = ReferenceCoverage(large.FilePath(), large.FaceIndex(), 32, c.unicode, c.code >= 256);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            int differing = 0, total = 0;
            for (int y = 0; y < want.height; ++y)
                for (int x = 0; x < want.width; ++x) {
                    differing += got.At(x, y) != want.At(x, y);
                    total += want.At(x, y);
                }
            EXPECT_EQ(differing, 0);
            // Two blank cells would also match, so the reference must have ink.
            EXPECT_GT(total, 0);
        }
    }
}

TEST(TextFontCoverage, FullBlockIs240AndNothingExceedsIt) {
    TextFontPtr font = MakeFont("ＭＳ ゴシック", 32);
    const CellCoverage& box = font->Coverage(0x81A1);  // ■
    int full = 0;
    for (uint8_t s : box.sums) {
        EXPECT_LE(s, 240);
        full += s == 240;
    }
    EXPECT_GT(full, 200);
}

TEST(TextFontCoverage, HalfWidthCellIsHalfAnEm) {
    // An odd height shows the rounding: 25 / 2 gives a half-width cell of 12.
    TextFontPtr font = MakeFont("ＭＳ 明朝", 25);
    EXPECT_EQ(font->Coverage(0x41).width, 12);
    EXPECT_EQ(font->Coverage(0x82A0).width, 25);
    EXPECT_EQ(font->Coverage(0x41).height, 25);
}

TEST(TextFontCoverage, UndecodableAndBlankCodesCoverNothing) {
    TextFontPtr font = MakeFont("ＭＳ 明朝", 16);
    // Two spaces, single-byte and full-width, then a lead byte without its trail byte, then a lead
    // byte followed by 0x20, which is below the trail range.
    for (uint32_t code : {0x20u, 0x8140u, 0x81u, 0x8120u}) {
        const CellCoverage& c = font->Coverage(code);
        for (uint8_t s : c.sums) EXPECT_EQ(s, 0) << std::hex << code;
    }
}

TEST(TextFontDraw, CellIsClippedToTheRowsAndReported) {
    TextFontPtr font = MakeFont("ＭＳ 明朝", 16);
    std::vector<uint8_t> pixels(20 * 10 * 4, 0);
    PixelRows rows{pixels.data(), 20 * 4, 20, 10, 4};
    struct Case {
        int x, y;
        uint32_t code;
        Rect want;
    } cases[] = {
        {0, 0, 0x82A0, {0, 0, 16, 10}}, {10, -4, 0x82A0, {10, 0, 20, 10}}, {-3, 2, 0x41, {0, 2, 5, 10}},
        {20, 0, 0x82A0, {0, 0, 0, 0}},  {0, 10, 0x41, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so a cell wholly outside has to overwrite it with an empty rectangle.
        // The half-width cell at x -3 is 8 wide and ends at 5.
        Rect out{1, 1, 1, 1};
        font->DrawCharInto(rows, 1, c.x, c.y, c.code, 0xFFFFFF, &out);
        EXPECT_EQ(out, c.want) << c.x << "," << c.y;
    }
}

TEST(TextFontDraw, AntiAliasedPixelsFollowTheCoverage) {
    TextFontPtr font = MakeFont("ＭＳ 明朝", 32);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // transparent black
    PixelRows rows{pixels.data(), 32 * 4, 32, 32, 4};
    font->DrawCharInto(rows, 1, 0, 0, 0x8ABF, 0x0000FF, nullptr);  // 漢 in red
    const CellCoverage& cov = font->Coverage(0x8ABF);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* p = rows.At(x, y);
            int b = cov.At(x, y);
            // On a fully transparent pixel the text colour replaces the old one, so red is 255
            // wherever there is coverage and the transparency alone follows the sum: 240 leaves
            // 15.
            ASSERT_EQ(p[3], 255 - b) << x << "," << y;
            ASSERT_EQ(p[2], b ? 255 : 0);
            ASSERT_EQ(p[0], 0);
        }
}

TEST(TextFontLife, LastReleaseDeletes) {
    // A new font already holds one reference, so one AddRef needs two releases.
    auto* font = new TextFont;
    font->AddRef();
    font->Release();
    EXPECT_EQ(font->Height(), 16);  // still alive after the first release
    font->Release();
}

TEST(TextFontFace, LongFaceNamesAreCutAtACharacterBoundary) {
    TextFontPtr font(new TextFont);
    std::string face(30, 'x');
    face += "明朝";  // the 31-byte cut falls inside 明
    font->Create(face, 16);
    EXPECT_EQ(font->Face(), std::string(30, 'x'));
}

}  // namespace
