/*
 * Drives a TextLayer on a running scene and checks what it leaves behind: pen position, style and
 * colours, pixel transparency and the number of frames spent. The draws and waits run frames
 * themselves, so a test acts in the middle of one through onFrame, which feeds input or samples
 * state, and reads frames afterwards. At 10 ms a frame, delays translate directly into frame
 * counts. A transparency byte of 255 means nothing was drawn there. The click-wait tests also
 * compare the free action count and the window's children before and after, to see that a wait
 * gives back what it took.
 */
#include "presentation/text_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/input.h"
#include "app/menu_request.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/sprite_node.h"
#include "platform/input_device.h"
#include "presentation/scene.h"
#include "text_fixture.h"

namespace presentation_test {
namespace {

constexpr uint32_t kFullBlock = 0x81A1;  // ■

int ChildCount(DisplayContainer* c) {
    int n = 0;
    for (DisplayNode* node = c->FirstChild(); node; node = node->NextSibling()) ++n;
    return n;
}

// Cells of the given codes and attribute steps, then the end cell.
GlyphCells Cells(std::initializer_list<std::pair<int32_t, intptr_t>> steps) {
    // The loop writes only the given steps; the end cell after them has to come from
    // MakeGlyphCells.
    GlyphCells cells = MakeGlyphCells();
    int i = 0;
    for (auto [type, value] : steps) cells[i++].Set(type, value);
    return cells;
}

class TextLayerTest : public TextLayerFixture {
protected:
    // The data pointer must be the address of an int that outlives the draw.
    static void CountHook(void* data) { ++*static_cast<int*>(data); }
};

TEST_F(TextLayerTest, StartsWithTheStoryDefaults) {
    EXPECT_EQ(text->GetStyle(), TEXT_BOLD | TEXT_SHADOW);
    EXPECT_EQ(text->GetColour(), 0xFFFFFFu);
    EXPECT_EQ(text->GetShadowColour(), 0u);
    EXPECT_EQ(text->GetOutlineColour(), 0u);
    EXPECT_EQ(text->GetFontSize().size, 16);
    EXPECT_EQ(text->GetFontSize().lineHeight, 16);
    EXPECT_EQ(text->GetSkipDelay(), 0);
    EXPECT_EQ(text->GetWidth(), 736);
    EXPECT_EQ(text->GetHeight(), 140);
    EXPECT_EQ(text->Blend().flags, BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA));
    EXPECT_EQ(PixelAt(text->GetSurface32(), 5, 5).t, 255);  // transparent
}

TEST_F(TextLayerTest, SetFontSetsAdvanceAndLineHeightAndDefaultsTheFace) {
    text->SetFont(32, 3, nullptr);
    EXPECT_EQ(text->GetFontSize().size, 32);
    // The second argument of SetFont is extra line spacing: 32 + 3 = 35, which is also how far
    // NewLine moves the pen down.
    EXPECT_EQ(text->GetFontSize().lineHeight, 35);
    ASSERT_NE(text->GetTextFont(), nullptr);
    EXPECT_EQ(text->GetTextFont()->Face(), "ＭＳ ゴシック");
    EXPECT_EQ(text->GetTextFont()->Height(), 32);
    EXPECT_EQ(text->NewLine(), 35);
    EXPECT_EQ(text->GetCursor(), (Point{0, 35}));
    text->SetFont(24, 0, "ＭＳ 明朝");
    EXPECT_EQ(text->GetTextFont()->Face(), "ＭＳ 明朝");
    EXPECT_EQ(text->GetFontSize().lineHeight, 24);
}

TEST_F(TextLayerTest, DrawTextTakesTheColourAsRgbAndStoresItAsColorref) {
    GlyphCells none = MakeGlyphCells();
    text->DrawText(0x112233, 0, none.get(), nullptr, nullptr);
    EXPECT_EQ(text->GetColour(), 0x332211u);
    // A delay of 0 still leaves the delay switch on; the two are separate settings.
    EXPECT_EQ(text->GetDelayEnabled(), 1);
}

TEST_F(TextLayerTest, DrawsOneGlyphAPerGlyphDelayApartAndCallsTheHookBeforeEachWait) {
    text->SetFont(32, 3, nullptr);
    std::vector<int32_t> pens;
    // A glyph's wait begins after the pen has moved past it, so the first sample is 32 and not 0.
    onFrame = [&](int) { pens.push_back(text->GetCursor().x); };
    int hooks = 0;
    text->DrawMarkup(0xFFFFFF, 20, "あいう", CountHook, &hooks);
    // 10 ms a frame: two frames after each glyph.
    EXPECT_EQ(pens, (std::vector<int32_t>{32, 32, 64, 64, 96, 96}));
    EXPECT_EQ(hooks, 3);
}

TEST_F(TextLayerTest, MessageSpeedsGiveTheirFramesPerGlyph) {
    // The text-line command's delays at the four message speeds.
    for (int32_t delay : {0, 5, 20, 40}) {
        // The counter runs on across draws, so each speed has to start from 0.
        frames = 0;
        text->Clear(0);
        text->SetCursor(0, 0);
        int hooks = 0;
        text->DrawMarkup(0xFFFFFF, delay, "abcd", CountHook, &hooks);
        // Part of a frame costs a whole one: a delay of 5 gives (5 + 9) / 10 = 1 frame, 20 gives 2
        // and 40 gives 4.
        const int framesPerGlyph = delay == 0 ? 0 : (delay + 9) / 10;
        EXPECT_EQ(frames, 4 * framesPerGlyph) << delay;
        // Without a wait there is no hook call either.
        EXPECT_EQ(hooks, delay == 0 ? 0 : 4) << delay;
    }
}

TEST_F(TextLayerTest, WithTheDelaySwitchOffTheTextIsDrawnInOneCallWithoutTheHook) {
    int hooks = 0;
    text->SetGlyphHook(CountHook, &hooks);
    text->SetGlyphDelay(40);
    text->SetDelayEnabled(0);
    GlyphCells cells = Cells({{CELL_CHAR, 'a'}, {CELL_CHAR, 'b'}});
    text->ApplyAttributes(cells.get());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(hooks, 0);
    // Two half-width glyphs at the default size 16 advance 8 pixels each.
    EXPECT_EQ(text->GetCursor().x, 16);
}

TEST_F(TextLayerTest, AttributeCellsChangeTheStateInTheirOrder) {
    text->SetDelayEnabled(1);
    GlyphCells cells = Cells({{CELL_DELAY, 10},
                              {CELL_CHAR, 'a'},  // one frame
                              {CELL_DELAY_SWITCH, 0},
                              {CELL_CHAR, 'b'},  // none
                              {CELL_DELAY_SWITCH, 1},
                              {CELL_DELAY, 30},
                              {CELL_CHAR, 'c'},  // three
                              {CELL_COLOUR, 0x0000FF},
                              {CELL_BOLD, 0},
                              {CELL_SHADOW, 0},
                              {CELL_OUTLINE, 1}});
    text->ApplyAttributes(cells.get());
    // 'a' waits 1 frame, 'b' none because the switch is off, and 'c' 3: 1 + 0 + 3 = 4.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(text->GetColour(), 0x0000FFu);
    EXPECT_EQ(text->GetStyle(), TEXT_OUTLINE);
    EXPECT_EQ(text->GetGlyphDelay(), 30);
    // A shadow value of 7 turns the flag on just as 1 would; the value is a switch, not a depth.
    GlyphCells back = Cells({{CELL_BOLD, 1}, {CELL_SHADOW, 7}, {CELL_OUTLINE, 0}});
    text->ApplyAttributes(back.get());
    EXPECT_EQ(text->GetStyle(), TEXT_BOLD | TEXT_SHADOW);
}

TEST_F(TextLayerTest, AClickEndsAGlyphWaitEarly) {
    // The button is down in frame 2 only. Left alone, 1000 ms would take 100 frames.
    onFrame = [&](int f) { input.Button(0, f == 2); };
    text->DrawMarkup(0xFFFFFF, 1000, "a", nullptr, nullptr);
    EXPECT_LT(frames, 10);
}

// Full coverage is 240 of 255: one pass leaves a transparency of 15.
TEST_F(TextLayerTest, AntiAliasedGlyphsTakeTheColourAndLeaveTheRestTransparent) {
    text->SetFont(32, 3, nullptr);
    // Replaces the default bold and shadow, which would add pixels beyond the plain glyph.
    text->SetStyle(TEXT_GLYPH);
    text->DrawMarkup(0x20A0F0, 0, "■", nullptr, nullptr);
    Surface32* s = text->GetSurface32();
    // Pixel lists blue first, so 0x20A0F0 reads back as F0, A0, 20.
    EXPECT_EQ(PixelAt(s, 16, 16), (Pixel{0xF0, 0xA0, 0x20, 15}));
    // Column 48 lies in the second 32-pixel cell, where no glyph was drawn.
    EXPECT_EQ(PixelAt(s, 48, 16).t, 255);
    EXPECT_EQ(text->State().context, nullptr);  // the anti-aliased run ended with the draw
}

TEST_F(TextLayerTest, StyleFlagsChangeWhichPixelsAreDrawn) {
    text->SetFont(32, 3, nullptr);
    Surface32* s = text->GetSurface32();
    // The block's face ends before column 32 and row 32 of its cell.
    auto rightEdge = [&](uint32_t style) {
        text->Clear(0);
        text->SetCursor(0, 0);
        text->SetStyle(style | TEXT_GLYPH);
        text->DrawMarkup(0xFFFFFF, 0, "■", nullptr, nullptr);
        int edge = 0;
        // Keeps the last inked column of row 16. Scanning to 40 leaves room past the 32-pixel cell
        // for the styles that widen the glyph.
        for (int x = 0; x < 40; ++x)
            if (PixelAt(s, x, 16).t != 255) edge = x;
        return edge;
    };
    const int plain = rightEdge(0);
    EXPECT_EQ(rightEdge(TEXT_BOLD), plain + 1);
    EXPECT_EQ(rightEdge(TEXT_SHADOW), plain + 1);
    // Bold and shadow each shift the edge by one pixel, and together the shifts add up.
    EXPECT_EQ(rightEdge(TEXT_BOLD | TEXT_SHADOW), plain + 2);
    EXPECT_EQ(rightEdge(TEXT_OUTLINE), plain + 1);
    text->SetOutlineColour(0x0000FF);
    // Called for its drawing alone: column plain + 1 is then inked by the outline and not by the
    // face.
    rightEdge(TEXT_OUTLINE);
    const Pixel outline = PixelAt(s, plain + 1, 16);  // the outline colour is 0x00BBGGRR
    EXPECT_EQ((std::vector<int>{outline.r, outline.g, outline.b}), (std::vector<int>{0xFF, 0, 0}));
}

TEST_F(TextLayerTest, AFontChangeBetweenLinesDrawsTheNextLineInTheNewSize) {
    text->SetStyle(TEXT_GLYPH);
    text->SetFont(16, 0, nullptr);
    text->DrawMarkup(0xFFFFFF, 0, "■", nullptr, nullptr);
    Surface32* s = text->GetSurface32();
    // Row 24 is below a 16-pixel cell but inside a 32-pixel one, so this one pixel tells the two
    // sizes apart.
    EXPECT_EQ(PixelAt(s, 8, 24).t, 255);
    text->SetFont(32, 3, nullptr);
    text->Clear(0);
    // Clear leaves the pen where the first block put it, so it must be moved back to the origin by
    // hand.
    text->SetCursor(0, 0);
    text->DrawMarkup(0xFFFFFF, 0, "■", nullptr, nullptr);
    EXPECT_LT(PixelAt(s, 8, 24).t, 255);
    EXPECT_EQ(text->GetCursor().x, 32);
}

TEST_F(TextLayerTest, ClearMakesEveryPixelTransparentAndKeepsThePen) {
    text->SetStyle(TEXT_GLYPH);
    text->DrawMarkup(0xFFFFFF, 0, "■■", nullptr, nullptr);
    const Point pen = text->GetCursor();
    text->Clear(0);
    // The colour bytes go to 0 as well, not just the transparency.
    EXPECT_EQ(PixelAt(text->GetSurface32(), 4, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(text->GetCursor(), pen);
}

TEST_F(TextLayerTest, TypedGlyphsReachTheBackBuffer) {
    text->SetFont(32, 3, nullptr);
    text->SetStyle(TEXT_GLYPH);
    // The 10 ms delay makes the draw run a frame, which brings the glyph to the back buffer.
    text->DrawMarkup(0xFFFFFF, 10, "■", nullptr, nullptr);
    // The offsets add up the parents: the layer at (24, 44) in a window at (0, 400), then 16
    // pixels into the glyph, giving (40, 460).
    EXPECT_EQ(BackBufferPixel(24 + 16, 400 + 44 + 16), 0xF0F0F0u);  // one pass at full coverage
    EXPECT_EQ(BackBufferPixel(24 + 64, 400 + 44 + 16), 0u);
}

// The hook of the text-line command throws to restart the line; nothing of the draw may stay behind.
TEST_F(TextLayerTest, AnExceptionFromTheHookLeavesTheDrawCleanly) {
    text->SetFont(32, 3, nullptr);
    text->SetStyle(TEXT_GLYPH);
    auto thrower = [](void*) { throw ScriptException{3}; };
    EXPECT_THROW(text->DrawMarkup(0xFFFFFF, 20, "あいう", thrower, nullptr), ScriptException);
    // The hook runs after the first glyph is drawn and before its wait, so the pen has advanced by
    // exactly one glyph when the exception leaves.
    EXPECT_EQ(text->GetCursor().x, 32);
    EXPECT_EQ(text->State().context, nullptr);
}

class ClickWaitTest : public TextLayerTest {
protected:
    // The text layer is itself a child of the window, hence the 1 taken off.
    int cursorCount() { return ChildCount(window) - 1; }
};

TEST_F(ClickWaitTest, ALeftClickEndsItAndTheCursorGoesWithTheAction) {
    const int freeBefore = FreeACTCount();
    SpriteNode* cursor = nullptr;
    onFrame = [&](int f) {
        // The wait adds its cursor as the window's last child. After the wait the pointer is only
        // compared with null, since the node has left the window by then.
        if (f == 1) cursor = dynamic_cast<SpriteNode*>(window->LastChild());
        input.Button(0, f == 25);
    };
    const uint32_t bits = text->WaitClick(1, -1);
    EXPECT_NE(bits & INPUT_LBUTTON, 0u);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(frames, 26);  // the press shows in the poll of the frame after
    EXPECT_EQ(cursorCount(), 0);
    EXPECT_EQ(FreeACTCount(), freeBefore);
}

TEST_F(ClickWaitTest, TheCursorSitsAtTheLayersCornerAndCyclesItsCelsEvery100Ms) {
    std::vector<int32_t> celLefts;
    onFrame = [&](int f) {
        auto* cursor = dynamic_cast<SpriteNode*>(window->LastChild());
        ASSERT_NE(cursor, nullptr);
        if (f == 1) {
            // The position is relative to the window: (760, 184), the text layer's bottom right
            // corner.
            EXPECT_EQ(cursor->Position()[0], 24 + 736);
            EXPECT_EQ(cursor->Position()[1], 44 + 140);
            EXPECT_EQ(cursor->GetSurface(), SystemPicture);
        }
        // Samples frames 1, 11, 21, 31, 41 and 51, one in each 100 ms step. Six samples over four
        // cels show the cycle wrapping from 112 back to 64.
        if (f % 10 == 1) celLefts.push_back(cursor->Cel().source.left);
        input.Button(0, f == 51);
    };
    text->WaitClick(1, -1);
    EXPECT_EQ(celLefts, (std::vector<int32_t>{64, 80, 96, 112, 64, 80}));
}

TEST_F(ClickWaitTest, WithoutASkipDelayHeldSkipKeysAndTheRightButtonNeverEndIt) {
    onFrame = [&](int f) {
        // 0x80 marks the key as held. Key and right button stay down from frame 2, yet the wait
        // lasts until the left click of frame 60.
        input.keys[platform::kKeyLeftShift] = f >= 2 ? 0x80 : 0;
        input.Button(1, f >= 2);
        input.Button(0, f == 60);
    };
    const uint32_t bits = text->WaitClick(0, -1);
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(bits & (INPUT_RBUTTON | INPUT_SKIP1), 0u);
}

TEST_F(ClickWaitTest, AHeldSkipKeyEndsItAfterTheSkipDelay) {
    text->SetSkipDelay(100);
    onFrame = [&](int f) { input.keys[platform::kKeyLeftShift] = f >= 3 ? 0x80 : 0; };
    text->WaitClick(0, -1);
    // The key goes down in frame 3 and 100 ms are 10 frames, so 13 is the earliest end; two more
    // frames are allowed for polling.
    EXPECT_GE(frames, 13);
    EXPECT_LE(frames, 15);
}

TEST_F(ClickWaitTest, AMenuRequestDuringTheWaitFreesTheActionAndTheCursor) {
    const int freeBefore = FreeACTCount();
    ScriptExceptionCatcher catcher;
    onFrame = [&](int f) {
        // The request surfaces as a ScriptException from inside the wait, so the cleanup checked
        // below happens during unwinding.
        if (f == 5) MenuRequest = 1;
    };
    EXPECT_THROW(text->WaitClick(0, -1), ScriptException);
    EXPECT_EQ(FreeACTCount(), freeBefore);
    EXPECT_EQ(cursorCount(), 0);
}

}  // namespace
}  // namespace presentation_test
