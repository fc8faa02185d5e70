/*
 * Checks the message window and the panel: their layout, how the colour settings reach the screen,
 * and the opening and closing animations. The animation tests take an action from MakeOpenAct or
 * MakeCloseAct, tick it by hand without running frames and record the state of the frame after
 * each tick. The last two tests call Close instead, which runs real frames, and compare the number
 * of free actions before and after to find a leak.
 */
#include "presentation/message_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/frame.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "presentation/act_runner.h"
#include "presentation/scene.h"
#include "text_fixture.h"

namespace presentation_test {
namespace {

class MessageWindowTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        systemPicture = MakeSystemPicture();
        SystemPicture = systemPicture.Get();
    }
    void TearDown() override {
        // The windows go before the system picture, because the panel's buttons draw from it, and
        // before the base class takes its part down. A test that destroys its window itself must
        // set this pointer to null, or it is destroyed twice.
        if (window) window->Destroy();
        if (TheMessagePanel) TheMessagePanel->Destroy();
        TheMessagePanel = nullptr;
        SystemPicture = nullptr;
        systemPicture = RefPtr<Surface>();
        GameFixture::TearDown();
    }
    MessageWindow* MakeWindow(int32_t width, int32_t height, int32_t kind) {
        window = new MessageWindow(width, height, 8, 8, 8, 8, 1);
        window->SetAnimationKind(kind);
        // Hidden from the start, because opening a window that is already visible ends at once
        // without an animation.
        window->Hide();
        MainScreen->AddChild(window);
        return window;
    }
    // Ticks the action to its end without frames; answers the number of updates.
    int TickToEnd(ACT* act, const std::function<void()>& afterEach = {}) {
        ActPtr owned(act);
        int updates = 0;
        while (act->state != -1 && updates < 10000) {
            TickACT(act);
            ++updates;
            if (afterEach) afterEach();
        }
        return updates;
    }

    RefPtr<Surface> systemPicture;
    MessageWindow* window = nullptr;
};

TEST_F(MessageWindowTest, TheWindowHoldsAHalfBlendedBlackFrameAndTheInsetTextLayer) {
    MessageWindow* w = MakeWindow(800, 200, WINDOW_AT_ONCE);
    EXPECT_EQ(w->FirstChild(), w->Frame());
    EXPECT_EQ(w->LastChild(), w->Text());
    EXPECT_EQ(w->Frame()->Blend().flags, BlendFlags(OpBlend, AlphaCopy));
    EXPECT_EQ(w->Frame()->Blend().level, 128);
    EXPECT_EQ(PixelAt(w->Frame()->GetSurface32(), 400, 100), (Pixel{0, 0, 0, 0}));
    // The insets of 8 come off both sides: 800 - 16 = 784 and 200 - 16 = 184.
    EXPECT_EQ(w->Text()->GetWidth(), 784);
    EXPECT_EQ(w->Text()->GetHeight(), 184);
    EXPECT_EQ(w->Text()->Position()[0], 8);
    EXPECT_EQ(w->Text()->GetStyle(), TEXT_BOLD | TEXT_SHADOW | TEXT_GLYPH);
    EXPECT_EQ(w->AnimationKind(), WINDOW_AT_ONCE);
    EXPECT_EQ(w->GlyphSpeedPercent(), 0);
}

TEST_F(MessageWindowTest, ThePanelHasItsTextAreaAndFiveButtonsOnTheSystemPicture) {
    auto* panel = new MessagePanel(800, 200, 24, 40, 44, 16);
    // Of the last four arguments, 24 and 40 come off the width (800 - 64 = 736), and 44 and 16 off
    // the height (200 - 60 = 140).
    EXPECT_EQ(panel->Text()->GetWidth(), 736);
    EXPECT_EQ(panel->Text()->GetHeight(), 140);
    EXPECT_EQ(panel->Text()->Position()[0], 24);
    EXPECT_EQ(panel->Text()->Position()[1], 44);
    EXPECT_EQ(panel->Text()->GetStyle() & TEXT_GLYPH, 0u);
    for (int32_t i = 0; i < MessagePanel::kButtonCount; ++i) {
        SpriteNode* b = panel->ButtonSprite(i);
        EXPECT_EQ(b->Parent(), panel);
        EXPECT_EQ(b->GetSurface(), SystemPicture);
        EXPECT_EQ(b->Cel().source, (Rect{752, 288 + 24 * i, 800, 312 + 24 * i}));
        EXPECT_EQ(b->Cel().width, 48);
        EXPECT_EQ(b->Cel().height, 24);
        EXPECT_EQ(b->Position()[0], 752);
        EXPECT_EQ(b->Position()[1], 40 + 24 * i);
        EXPECT_EQ(b->Blend().flags, BlendFlags(OpBlend, AlphaCopy, BLEND_SRC_ALPHA));
        EXPECT_EQ(b->Blend().level, 128);
        // ButtonRect answers in screen coordinates with the panel's top at 400, although this
        // panel was never placed there: button 2 is at y = 88 in the panel and at 488 here.
        EXPECT_EQ(panel->ButtonRect(i), (Rect{752, 440 + 24 * i, 800, 464 + 24 * i}));
    }
    // TearDown destroys just window and TheMessagePanel, so this local panel has to be destroyed
    // here.
    panel->Destroy();
}

TEST_F(MessageWindowTest, WindowColourWithoutAPanelDoesNothing) {
    TheMessagePanel = nullptr;
    ApplyWindowColour(Settings);
}

TEST_F(MessageWindowTest, WindowColourMasksTheArtworkAndSetsTheOpacityAsLevel) {
    TheMessagePanel = new MessagePanel(800, 200, 24, 40, 44, 16);
    MainScreen->AddChild(TheMessagePanel);
    TheMessagePanel->SetPosition(0, 400);
    GameSettings settings;
    settings.BaseColor[0] = 0x40;  // red
    settings.BaseColor[1] = 0x80;  // green
    settings.BaseColor[2] = 0xF0;  // blue
    settings.BaseColor[3] = 255;   // opacity
    ApplyWindowColour(settings);
    LayerNode* frame = TheMessagePanel->Frame();
    Surface32* s = frame->GetSurface32();
    // Settings hold red, green, blue, while a Pixel lists blue first, so 0x40, 0x80, 0xF0 appear
    // in reverse.
    EXPECT_EQ(PixelAt(s, 10, 10), (Pixel{0xF0, 0x80, 0x40, 0}));  // white artwork takes the colour
    EXPECT_EQ(PixelAt(s, 105, 105), (Pixel{0, 0, 0, 0}));         // black stays black
    EXPECT_EQ(frame->Blend().flags, BlendFlags(OpBlend, AlphaCopy, BLEND_SRC_ALPHA));
    EXPECT_EQ(frame->Blend().level, 255);
    WaitTick();
    // Level 255 of unit 256: the black behind shows one part in 256.
    const uint32_t p = BackBufferPixel(10, 410);
    // 0xF0 is 240, and 240 * 255 / 256 is about 239: within 1 of the colour, yet not equal to it.
    // The last of these checks would fail if level 255 were drawn as fully opaque.
    EXPECT_NEAR(static_cast<int>(p >> 16), 0x40, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xF0, 1);
    EXPECT_NE(p & 0xFF, 0xF0u);

    settings.BaseColor[3] = 0;
    ApplyWindowColour(settings);
    WaitTick();
    EXPECT_EQ(BackBufferPixel(10, 410), 0u);  // the frame is invisible at opacity 0
}

// One animation step by step: the states the frame and the text layer go through.
struct Trace {
    std::vector<Rect> cels;
    std::vector<float> xs, ys;
    std::vector<int> levels;
    bool textShownMidway = false;
};

class WindowAnimationTest : public MessageWindowTest {
protected:
    // Frees the action through TickToEnd. The first sample is taken after the first update and the
    // last after the one that ends the action, so the sizes of the lists equal the number of
    // updates.
    Trace Run(ACT* act) {
        Trace t;
        TickToEnd(act, [&] {
            LayerNode* f = window->Frame();
            t.cels.push_back(f->Cel().source);
            t.xs.push_back(f->Position()[0]);
            t.ys.push_back(f->Position()[1]);
            t.levels.push_back(f->Blend().level);
            // The ending update is left out, because an opening shows the text in that very step.
            if (act->state != -1 && window->Text()->IsVisible()) t.textShownMidway = true;
        });
        return t;
    }
};

TEST_F(WindowAnimationTest, KindZeroOpensAndClosesWithinTheFirstTick) {
    MessageWindow* w = MakeWindow(800, 200, WINDOW_AT_ONCE);
    ActPtr open(w->MakeOpenAct());
    // The action is already at its end when it is returned, so no tick is needed to see the
    // result.
    EXPECT_EQ(open->state, -1);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(w->Text()->IsVisible());
    ActPtr close(w->MakeCloseAct());
    EXPECT_EQ(close->state, -1);
    EXPECT_FALSE(w->IsVisible());
}

TEST_F(WindowAnimationTest, OpeningAVisibleWindowOrClosingAHiddenOneChangesNothing) {
    for (int32_t kind : {WINDOW_FADE, WINDOW_WIPE_HORIZONTAL, WINDOW_WIPE_VERTICAL}) {
        MessageWindow* w = MakeWindow(800, 200, kind);
        ActPtr close(w->MakeCloseAct());
        EXPECT_EQ(close->state, -1);
        EXPECT_FALSE(w->IsVisible());
        w->Show();
        ActPtr open(w->MakeOpenAct());
        EXPECT_EQ(open->state, -1);
        EXPECT_TRUE(w->Text()->IsVisible());
        // An action that finds nothing to do must not leave its starting state behind, such as
        // level 0 or the narrow strip.
        EXPECT_EQ(w->Frame()->Blend().level, 128);
        EXPECT_EQ(w->Frame()->Cel().source, (Rect{0, 0, 800, 200}));
        w->Destroy();
        window = nullptr;
    }
}

TEST_F(WindowAnimationTest, TheFadeRaisesTheFrameLevelBy2AndLowersItBack) {
    MessageWindow* w = MakeWindow(800, 200, WINDOW_FADE);
    Trace open = Run(w->MakeOpenAct());
    // Levels 0, 2, 4 up to 128 make 128 / 2 + 1 = 65 updates. The closing goes from 128 down to 2
    // in 64 updates, and the 65th hides the window and puts the level back to 128, ready for the
    // next opening.
    ASSERT_EQ(open.levels.size(), 65u);
    EXPECT_EQ(open.levels.front(), 0);
    EXPECT_EQ(open.levels[1], 2);
    EXPECT_EQ(open.levels.back(), 128);
    EXPECT_FALSE(open.textShownMidway);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_TRUE(w->Text()->IsVisible());

    Trace close = Run(w->MakeCloseAct());
    ASSERT_EQ(close.levels.size(), 65u);
    EXPECT_EQ(close.levels.front(), 128);
    EXPECT_EQ(close.levels.back(), 128);  // restored once hidden
    EXPECT_EQ(close.levels[close.levels.size() - 2], 2);
    EXPECT_FALSE(close.textShownMidway);
    EXPECT_FALSE(w->IsVisible());
    EXPECT_TRUE(w->Text()->IsVisible());
}

struct WipeCase {
    const char* name;
    int32_t kind;
    int32_t width, height;
    Rect firstCel;  // the strip the opening starts from
    float firstPosition;
};

// Lets a failure print the case's name instead of the raw bytes of the structure.
void PrintTo(const WipeCase& c, std::ostream* os) { *os << c.name; }

class WipeTable : public WindowAnimationTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(WipeTable, OpensFromTheCentreStripToTheFullCelWithoutOvershootAndClosesBack) {
    const WipeCase& c = GetParam();
    MessageWindow* w = MakeWindow(c.width, c.height, c.kind);
    const bool horizontal = c.kind == WINDOW_WIPE_HORIZONTAL;
    const Rect full{0, 0, c.width, c.height};

    Trace open = Run(w->MakeOpenAct());
    ASSERT_GE(open.cels.size(), 2u);
    EXPECT_EQ(open.cels.front(), c.firstCel);
    EXPECT_EQ(horizontal ? open.xs.front() : open.ys.front(), c.firstPosition);
    EXPECT_EQ(open.cels.back(), full);
    EXPECT_EQ(open.xs.back(), 0);
    EXPECT_EQ(open.ys.back(), 0);
    for (size_t i = 0; i < open.cels.size(); ++i) {
        const Rect& r = open.cels[i];
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, c.width);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, c.height);
        // The strip stays centred: the frame sits where its cel starts.
        EXPECT_EQ(horizontal ? open.xs[i] : open.ys[i], horizontal ? r.left : r.top);
        if (i > 0) {
            auto extent = [&](const Rect& e) { return horizontal ? e.Width() : e.Height(); };
            // The strip grows by at most 16 an update, so going from 2 to 800 takes at least 50
            // updates after the first. 798 is no multiple of 16, which makes this width a test for
            // overshoot in the last step.
            EXPECT_LE(extent(r) - extent(open.cels[i - 1]), 16);
        }
    }
    EXPECT_FALSE(open.textShownMidway);
    EXPECT_TRUE(w->Text()->IsVisible());

    Trace close = Run(w->MakeCloseAct());
    ASSERT_GE(close.cels.size(), 2u);
    // The last sample belongs to the update that hides the window and restores the full cel, so
    // the narrowest strip is the one before it.
    EXPECT_EQ(close.cels[close.cels.size() - 2], c.firstCel);
    EXPECT_EQ(close.cels.back(), full);  // restored once hidden
    EXPECT_EQ(close.xs.back(), 0);
    EXPECT_EQ(close.ys.back(), 0);
    EXPECT_EQ(close.cels.size(), open.cels.size());
    EXPECT_FALSE(close.textShownMidway);
    EXPECT_FALSE(w->IsVisible());
}

// An even extent starts from the two middle pixels, 399 to 401 of 800, an odd one from a single
// pixel, 50 to 51 of 101. The names become parts of test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WipeTable,
    ::testing::Values(WipeCase{"HorizontalEven", WINDOW_WIPE_HORIZONTAL, 800, 200, Rect{399, 0, 401, 200}, 399},
                      WipeCase{"HorizontalOdd", WINDOW_WIPE_HORIZONTAL, 101, 50, Rect{50, 0, 51, 50}, 50},
                      WipeCase{"VerticalEven", WINDOW_WIPE_VERTICAL, 800, 200, Rect{0, 99, 800, 101}, 99},
                      WipeCase{"VerticalOdd", WINDOW_WIPE_VERTICAL, 60, 37, Rect{0, 18, 60, 19}, 18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowAnimationTest, CloseRunsTheClosingToItsEndOneFrameAStep) {
    MessageWindow* w = MakeWindow(800, 200, WINDOW_FADE);
    w->Show();
    const int freeBefore = FreeACTCount();
    w->Close();
    EXPECT_FALSE(w->IsVisible());
    // One less than the 65 updates counted for the same fade above.
    EXPECT_EQ(frames, 64);
    EXPECT_EQ(FreeACTCount(), freeBefore);
}

TEST_F(WindowAnimationTest, AMenuRequestDuringCloseFreesTheAction) {
    MessageWindow* w = MakeWindow(800, 200, WINDOW_WIPE_VERTICAL);
    w->Show();
    const int freeBefore = FreeACTCount();
    ScriptExceptionCatcher catcher;
    onFrame = [&](int f) {
        // Frame 3 falls in the middle of the closing. The opening of this window needs at least 14
        // updates at 16 rows each, and a wipe closes in as many as it opens.
        if (f == 3) MenuRequest = 1;
    };
    EXPECT_THROW(w->Close(), ScriptException);
    EXPECT_EQ(FreeACTCount(), freeBefore);
}

}  // namespace
}  // namespace presentation_test
