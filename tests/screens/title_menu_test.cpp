// The title screen over the game fixture: its buttons, the requests that end it and what it leaves.
#include "screens/title_menu.h"

#include <gtest/gtest.h>

#include "app/input.h"
#include "app/menu_request.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "presentation/game_fixture.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"

namespace {

using presentation_test::BackBufferPixel;

// The expected totals count one fade in, the frames up to and including the click, and one fade
// out. Clicks are placed after the first fade.
constexpr int kFadeFrames = 16;
constexpr uint32_t kTitleColour = 0x204060;

// The centre of title button i (0 manual ... 5 exit), and of sub-menu button i (3 back).
int ButtonX() { return 448 + 124; }
// Buttons are 48 apart, so button 5 is centred at 304 + 240 + 20 = 564.
int ButtonY(int i) { return 304 + 48 * i + 20; }
// The back button is centred at 564 too, exactly where the title has its exit button.
int SubMenuY(int i) { return i < 3 ? ButtonY(i) : 544 + 20; }

int ChildCount(const DisplayContainer* container) {
    int count = 0;
    for (DisplayNode* n = container->FirstChild(); n; n = n->NextSibling()) ++count;
    return count;
}

class TitleMenuTest : public presentation_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        WritePicture("title/title", 800, 1184, kTitleColour);
        SystemData = SystemDataRecord{};
    }
    // At frame f the left (0) or right (1) button goes down over (x, y), and up the frame after.
    void ClickAt(int f, int x, int y, int button = 0) { clicks.push_back({f, x, y, button}); }
    int Run() {
        onFrame = [this](int f) {
            for (const Click& c : clicks) {
                // The cursor moves before the press, so the press already lands on the new
                // position.
                if (f == c.frame) SetInputCursor(c.x, c.y), input.Button(c.button, true);
                if (f == c.frame + 1) input.Button(c.button, false);
            }
            // The hook runs after the clicks of the same frame.
            if (hook) hook(f);
        };
        return RunTitleMenu();
    }

    struct Click {
        int frame, x, y, button;
    };
    std::vector<Click> clicks;
    std::function<void(int)> hook;
};

TEST_F(TitleMenuTest, ExitFadesOutAndLeavesNothingOnTheScreen) {
    ClickAt(kFadeFrames + 3, ButtonX(), ButtonY(5));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ChildCount(MainScreen), 0);
    // 16 + 3 frames pass before the click, then the click frame and 16 of fading: 36.
    EXPECT_EQ(frames, kFadeFrames + 3 + 1 + kFadeFrames);
}

TEST_F(TitleMenuTest, ClicksOutsideTheButtonsAndTheRightButtonDoNothing) {
    ClickAt(kFadeFrames + 2, 100, 100);                  // over no button
    ClickAt(kFadeFrames + 5, ButtonX(), ButtonY(5), 1);  // right button over exit
    ClickAt(kFadeFrames + 8, ButtonX(), ButtonY(5));
    EXPECT_EQ(Run(), 0);
    // The total of 41 proves that neither earlier click ended the title, which would have given a
    // smaller count.
    EXPECT_EQ(frames, kFadeFrames + 8 + 1 + kFadeFrames);
}

TEST_F(TitleMenuTest, ANewGameOnDataNeverClearedSkipsNoPrologueAndAsksNothing) {
    // Set beforehand so that the title's clearing of it can be seen.
    SkipPrologue = 1;
    ClickAt(kFadeFrames + 2, ButtonX(), ButtonY(1));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(SkipPrologue, 0);
    EXPECT_EQ(frames, kFadeFrames + 3 + kFadeFrames);
}

TEST_F(TitleMenuTest, MenuRequestsEndTheTitleWithTheirAnswer) {
    struct Case {
        int32_t request;
        int32_t slot;
        // Only request 2 uses the slot: slot 4 is answered with 6, while the other two give -1.
        int answer;
    } cases[] = {{1, 0, -1}, {2, 4, 6}, {3, 0, -1}};
    for (const Case& c : cases) {
        frames = 0;
        LoadSlotIndex = c.slot;
        hook = [&](int f) {
            if (f == kFadeFrames + 4) MenuRequest = c.request;
        };
        EXPECT_EQ(Run(), c.answer) << c.request;
        EXPECT_EQ(ChildCount(MainScreen), 0) << c.request;
    }
}

TEST_F(TitleMenuTest, TheSettingsMenuKeepsTheTitlePictureAndARightClickLeavesIt) {
    uint32_t backgroundInMenu = 0;
    ClickAt(kFadeFrames + 2, ButtonX(), ButtonY(3));
    hook = [&](int f) {
        // The pixel at (100, 100) lies left of the buttons, so it shows the picture alone.
        if (f == kFadeFrames + 6) backgroundInMenu = BackBufferPixel(100, 100);
    };
    ClickAt(kFadeFrames + 8, 50, 50, 1);  // anywhere: back
    ClickAt(kFadeFrames + 12, ButtonX(), ButtonY(5));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(backgroundInMenu, kTitleColour);
}

TEST_F(TitleMenuTest, TheExtraMenuGoesBackWithItsBackButton) {
    ClickAt(kFadeFrames + 2, ButtonX(), ButtonY(4));
    // Had the extra menu not opened, this click would hit exit and the run would end after 39
    // frames instead of 43.
    ClickAt(kFadeFrames + 6, ButtonX(), SubMenuY(3));
    ClickAt(kFadeFrames + 10, ButtonX(), ButtonY(5));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(frames, kFadeFrames + 10 + 1 + kFadeFrames);
}

}  // namespace
