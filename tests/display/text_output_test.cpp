/*
 * Runs characters through DrawTextChar and checks pen position, callback events, dirty rectangle
 * and pixels. Most tests draw on a transparent 32-bit surface through StoryText, which ties a
 * TextFont, its context and the window state together between Begin and End; two use a bare state
 * with a platform font instead. The callback writes to globals that the TextArea fixture resets
 * before each test. The capture test at the end rebuilds a whole shadowed line from FreeType
 * coverage and compares each pixel.
 */
#include "display/text_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dxdraw/surfaces.h"
#include "freetype_reference.h"
#include "platform/window.h"

namespace {

// Gives the caller one reference to release. Filling with opacity 0 sets the transparency byte to
// 255, and the dirty rectangle is cleared afterwards so that a test starts from an empty one.
Surface32* TransparentSurface(int w, int h) {
    auto* s = static_cast<Surface32*>(CreateSurface(32));
    s->Create(w, h);
    s->Fill(nullptr, 0, 0);
    s->ClearDirtyRect();
    return s;
}

// Surfaces are reference counted, so the smart pointer must call Release, not delete.
struct SurfaceDeleter {
    void operator()(Surface* s) const { s->Release(); }
};
using SurfacePtr = std::unique_ptr<Surface32, SurfaceDeleter>;

// The text state of a 32-pixel story line: anti-aliased through a TextFont.
struct StoryText {
    // The state holds raw pointers to the font and to the context inside this object, so a
    // StoryText must not be copied or moved. Tests declare the surface first; the destructor then
    // calls End while that surface still exists. A line is three pixels taller than the type: 32
    // gives 35, 24 gives 27.
    explicit StoryText(Surface32* target, uint32_t flags, const char* face = "ＭＳ 明朝", int size = 32)
        : font(new TextFont) {
        font->Create(face, size);
        state.Init();
        state.area = Rect{0, 0, target->Width(), target->Height()};
        state.flags = flags | TEXT_GLYPH;
        state.advance = size;
        state.lineHeight = size + 3;
        state.textFont = font.get();
        font->Begin(&context, target, 1);
        state.context = &context;
    }
    ~StoryText() { font->End(&context); }
    TextFontPtr font;
    TextContext context;
    TextWindowState state;
};

std::vector<std::pair<int32_t, uint32_t>> g_events;
int32_t g_scrollAnswer = 0;
int32_t g_skipCode = -1;
// Logs each event, then answers as the test asked: non-zero before a character skips it, and
// non-zero on a scroll means the owner keeps the pixels as they are.
int32_t RecordEvent(TextWindowState*, Surface*, int32_t event, uint32_t code) {
    g_events.push_back({event, code});
    if (event == TEXT_EV_BEFORE_CHAR) return static_cast<int32_t>(code) == g_skipCode ? 1 : 0;
    return event == TEXT_EV_SCROLL ? g_scrollAnswer : 0;
}

class TextArea : public ::testing::Test {
protected:
    TextArea() {
        g_events.clear();
        g_scrollAnswer = 0;
        g_skipCode = -1;
    }
};

TEST_F(TextArea, WrapTestUsesSixteenWhateverTheAdvance) {
    SurfacePtr s(TransparentSurface(100, 100));
    StoryText text(s.get(), 0, "ＭＳ 明朝", 24);
    text.state.callback = RecordEvent;
    // The wrap test asks whether 16 more pixels fit: 80 + 16 = 96 is within 100, so the first
    // character stays on the line although its advance takes the pen to 104. The second needs 120
    // and wraps, which puts the pen at y 27 and, after drawing, at x 24.
    text.state.penX = 80;
    DrawTextChar(s.get(), &text.state, 0x82A0);
    EXPECT_EQ(text.state.penY, 0);
    EXPECT_EQ(text.state.penX, 104);
    DrawTextChar(s.get(), &text.state, 0x82A0);
    EXPECT_EQ(text.state.penY, 27);
    EXPECT_EQ(text.state.penX, 24);
    std::vector<std::pair<int32_t, uint32_t>> want = {{TEXT_EV_BEFORE_CHAR, 0x82A0},
                                                      {TEXT_EV_AFTER_CHAR, 0x82A0},
                                                      {TEXT_EV_BEFORE_CHAR, 0x82A0},
                                                      {TEXT_EV_WRAP, 0x82A0},
                                                      {TEXT_EV_AFTER_CHAR, 0x82A0}};
    EXPECT_EQ(g_events, want);
}

TEST_F(TextArea, NewlineMovesThePenWithoutDrawingOrWrapping) {
    SurfacePtr s(TransparentSurface(100, 100));
    StoryText text(s.get(), TEXT_SHADOW);
    text.state.callback = RecordEvent;
    text.state.penX = 99;  // a character would wrap here; code 10 is not tested
    EXPECT_EQ(DrawTextChar(s.get(), &text.state, 10), 1);
    EXPECT_EQ(text.state.penX, 0);
    EXPECT_EQ(text.state.penY, 35);
    EXPECT_EQ(s->DirtyRect(), Rect{});
    std::vector<std::pair<int32_t, uint32_t>> want = {{TEXT_EV_BEFORE_CHAR, 10}, {TEXT_EV_NEWLINE, 10}};
    EXPECT_EQ(g_events, want);
}

TEST_F(TextArea, SkippedCharacterDrawsNothingAndKeepsThePen) {
    SurfacePtr s(TransparentSurface(100, 100));
    StoryText text(s.get(), 0);
    text.state.callback = RecordEvent;
    g_skipCode = 0x82A0;
    EXPECT_EQ(DrawTextChar(s.get(), &text.state, 0x82A0), 1);
    EXPECT_EQ(text.state.penX, 0);
    EXPECT_EQ(s->DirtyRect(), Rect{});
}

TEST_F(TextArea, ScrollMovesTheLinesUpAndClearsTheBottomStrip) {
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer);
        g_scrollAnswer = answer;
        SurfacePtr s(TransparentSurface(64, 70));  // two lines of 35
        StoryText text(s.get(), 0);
        text.state.callback = RecordEvent;
        s->FillXYWH(0, 35, 64, 35, 0xFF0000, 255);  // the second line: opaque red
        s->FillXYWH(0, 0, 64, 35, 0x00FF00, 255);   // the first: opaque green
        // A line at y 70 would end at 105, below the area's 70 rows, so the text scrolls by one
        // line before drawing. The space adds no ink that could hide the colours checked below.
        text.state.penY = 70;
        DrawTextChar(s.get(), &text.state, 0x20);
        EXPECT_EQ(text.state.penY, 35);
        const uint8_t* top = s->PixelAddress(0, 0);
        EXPECT_EQ(top[2], answer ? 0 : 255);  // red moved up unless the owner kept the pixels
        EXPECT_EQ(top[1], answer ? 255 : 0);
        EXPECT_EQ(s->PixelAddress(0, 40)[3], 255);  // the strip is transparent black
        EXPECT_EQ(s->DirtyRect(), (Rect{0, 0, 64, 70}));
    }
}

TEST_F(TextArea, DirtyRectangleGrowsWithTheEffects) {
    // The base rectangle is advance by line height from the pen: 10 + 32 = 42 and 20 + 35 = 55.
    // Bold adds a column on the right, shadow a column and a row, and an outline one pixel on all
    // four sides. Together they reach 42 + 3 = 45 and 55 + 2 = 57.
    struct Case {
        uint32_t flags;
        uint32_t code;
        Rect want;  // pen at (10, 20), advance 32, line height 35
    } cases[] = {
        {0, 0x82A0, {10, 20, 42, 55}},
        {0, 0x41, {10, 20, 42, 55}},  // a single-byte character dirties the full advance
        {TEXT_BOLD, 0x82A0, {10, 20, 43, 55}},
        {TEXT_SHADOW, 0x82A0, {10, 20, 43, 56}},
        {TEXT_BOLD | TEXT_SHADOW, 0x82A0, {10, 20, 44, 56}},
        {TEXT_OUTLINE, 0x82A0, {9, 19, 43, 56}},
        {TEXT_OUTLINE_ONLY, 0x82A0, {9, 19, 43, 56}},
        {TEXT_OUTLINE | TEXT_BOLD | TEXT_SHADOW, 0x82A0, {9, 19, 45, 57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SurfacePtr s(TransparentSurface(200, 100));
        StoryText text(s.get(), c.flags);
        text.state.area = Rect{10, 20, 200, 100};
        DrawTextChar(s.get(), &text.state, c.code);
        EXPECT_EQ(s->DirtyRect(), c.want);
        // The pen is relative to the area's corner, so the 10 does not appear here.
        EXPECT_EQ(text.state.penX, c.code >= 256 ? 32 : 16);
    }
}

TEST_F(TextArea, OutlineOnlyLeavesTheFaceOut) {
    SurfacePtr s(TransparentSurface(64, 64));
    StoryText text(s.get(), TEXT_OUTLINE_ONLY);
    // Text colours keep red in the low byte, unlike the fill colours above, where 0xFF0000 is red.
    text.state.outlineColour = 0xFF0000;              // blue
    DrawTextChar(s.get(), &text.state, 0x81A1);  // ■: its middle is covered by every pass
    const uint8_t* middle = s->PixelAddress(16, 16);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[2], 0);  // no white face over it
}

TEST_F(TextArea, GreyPathWithoutTextFontSkipsEmptyGlyphs) {
    SurfacePtr s(TransparentSurface(64, 64));
    TextWindowState state;
    state.Init();
    state.area = Rect{0, 0, 64, 64};
    state.flags = TEXT_GLYPH;
    state.font = platform::Font::Open("ＭＳ ゴシック", 16);
    EXPECT_EQ(DrawTextChar(s.get(), &state, 0x20), 1);  // a space has no black box
    // Half of the 16-pixel advance; the block that follows therefore lies in columns 8 to 23.
    EXPECT_EQ(state.penX, 8);
    EXPECT_EQ(DrawTextChar(s.get(), &state, 0x81A1), 1);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 24; ++x) opaque += s->PixelAddress(x, y)[3] == 0;
    EXPECT_GT(opaque, 100);
}

TEST_F(TextArea, SixteenBitSurfacesTakeThePlainPath) {
    // Released by hand, as SurfacePtr holds only 32-bit surfaces.
    auto* s = CreateSurface(16);
    s->Create(32, 32);
    s->Fill(nullptr, 0, 0);
    TextWindowState state;
    state.Init();
    state.area = Rect{0, 0, 32, 32};
    state.flags = TEXT_GLYPH;
    state.font = platform::Font::Open("ＭＳ ゴシック", 16);
    DrawTextChar(s, &state, 0x81A1);
    uint16_t v;
    std::memcpy(&v, s->PixelAddress(8, 8), 2);
    EXPECT_EQ(v, 0x7FFF);  // white, opaque
    s->Release();
}

// Kana, kanji, full-width and half-width forms and both number signs, as a story line draws them.
struct LineChar {
    uint32_t code;
    char32_t unicode;
};
const LineChar kStoryLine[] = {
    {0x82B1, U'こ'}, {0x82F1, U'ん'}, {0x82C9, U'に'}, {0x82BF, U'ち'}, {0x82CD, U'は'}, {0x8141, U'、'},
    {0x90A2, U'世'}, {0x8A45, U'界'}, {0x8142, U'。'}, {0x8345, U'ウ'}, {0x8342, U'ィ'}, {0x8393, U'ン'},
    {0x8368, U'ド'}, {0x8345, U'ウ'}, {0x8260, U'Ａ'}, {0x8250, U'１'}, {0xB6, U'ｶ'},    {0xC0, U'ﾀ'},
    {0xB6, U'ｶ'},    {0xC5, U'ﾅ'},    {0x20, U' '},    {0x41, U'A'},    {0x62, U'b'},    {0x63, U'c'},
    {0x31, U'1'},    {0x23, U'#'},    {0x8194, U'＃'},
};

TEST(TextCapture, StoryLineMatchesFreeTypeCoverageWithShadow) {
    const int width = 800, height = 48;
    SurfacePtr s(TransparentSurface(width, height));
    StoryText text(s.get(), TEXT_SHADOW);
    // The 17 full-width and 10 half-width characters need 17 * 32 + 10 * 16 = 704 pixels, so from
    // x 4 the line ends at 708 and does not wrap.
    text.state.area = Rect{4, 4, width, height};
    std::vector<int> expectedT(static_cast<size_t>(width) * height, 255);
    // One channel is enough, since the colours are black and white and the three channels stay
    // equal.
    std::vector<int> expectedGrey(static_cast<size_t>(width) * height, 0);
    const platform::Font& large = *text.font->LargeFont();
    int penX = 0;
    for (const LineChar& c : kStoryLine) {
        int x = 4 + penX, y = 4;
        ReferenceCell cell = ReferenceCoverage(large.FilePath(), large.FaceIndex(), 32, c.unicode, c.code >= 256);
        // Shadow in black at (x + 1, y + 1), then the face in white at (x, y), each over what is there.
        for (int pass = 0; pass < 2; ++pass) {
            int ox = x + (pass == 0 ? 1 : 0), oy = y + (pass == 0 ? 1 : 0);
            int colour = pass == 0 ? 0 : 255;
            for (int r = 0; r < cell.height; ++r)
                for (int k = 0; k < cell.width; ++k) {
                    int px = ox + k, py = oy + r;
                    int b = cell.At(k, r);
                    if (b == 0 || px >= width || py >= height) continue;
                    size_t i = static_cast<size_t>(py) * width + px;
                    int t = expectedT[i];
                    // Where the pixel is still partly transparent the colour counts for more than
                    // its coverage. A shadow sum of 120 on an empty pixel gives g 255, grey 0 and
                    // transparency 135; a face sum of 240 over that gives g 255 again, so grey 255
                    // and transparency 8.
                    int g = std::min(b + t, 255);
                    expectedGrey[i] = (colour * g + expectedGrey[i] * (255 - g)) / 255;
                    expectedT[i] = 255 - (255 * b + (255 - t) * (255 - b)) / 255;
                }
        }
        DrawTextChar(s.get(), &text.state, c.code);
        penX += c.code >= 256 ? 32 : 16;
        EXPECT_EQ(text.state.penX, penX);
    }
    int mismatches = 0;
    int inked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s->PixelAddress(x, y);
            size_t i = static_cast<size_t>(y) * width + x;
            mismatches += p[3] != expectedT[i] || p[0] != expectedGrey[i] || p[1] != p[0] || p[2] != p[0];
            inked += p[3] != 255;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 5000);

    // The line over a dark blue ground, as a player would see it in the message window.
    std::vector<uint32_t> picture(static_cast<size_t>(platform::kPictureWidth) * platform::kPictureHeight, 0x202050);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s->PixelAddress(x, y);
            // Weights the text by its opacity over the ground. White with transparency 135 has a =
            // 120, so blue becomes (255 * 120 + 80 * 135) / 255 = 162.
            int a = 255 - p[3];
            uint32_t ground = 0x202050;
            int gb = ground & 0xFF, gg = (ground >> 8) & 0xFF, gr = ground >> 16;
            int b = (p[0] * a + gb * (255 - a)) / 255, g = (p[1] * a + gg * (255 - a)) / 255,
                r = (p[2] * a + gr * (255 - a)) / 255;
            picture[static_cast<size_t>(y + 100) * platform::kPictureWidth + x] = r << 16 | g << 8 | b;
        }
    std::string error;
    std::string path = std::string(ORVENTIS_BINARY_DIR) + "/text_capture.png";
    EXPECT_TRUE(platform::WritePicturePng(path, picture.data(), &error)) << error;
}

}  // namespace
