/*
 * Checks the turn selection from two sides: the button layout and turn text as plain functions of
 * their arguments, and whole ExecuteSsl runs in a choice scene. In a run, onFrame moves the mouse
 * and presses buttons at fixed frames while looking at the nodes the selector has put on
 * MainScreen. The branch table names each label after its key, so the label reached tells which
 * button was taken. Every path, including one left by an exception, has to end with none of those
 * nodes remaining.
 */
#include "presentation/turn_selector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choice_scene.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/commands.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace choices_test {
namespace {

// Key k of the branch table goes to label Kk.
std::string Branches() {
    // Twenty entries are more than the keys 1 to 6 need, so a wrong key within the table still
    // reaches a label that names it.
    std::string text;
    for (int k = 0; k < 20; ++k) text += std::string("K") + std::to_string(k) + "\n";
    return text;
}

std::string Scenario() {
    std::string text = ".SSL 1\n";
    // Each label gets a text line of its own, so every branch has something to land on.
    for (int k = 0; k < 20; ++k) text += std::string("\n.LAB K") + std::to_string(k) + "\n本文\n";
    return text;
}

// The nodes the turn selector put on the MainScreen (after the RootLayer and the TopGroup).
std::vector<DisplayNode*> OwnNodes() {
    // The order is that of the children, and the tests rely on it: the background is first, and
    // while just two nodes are up the second is the turn text.
    std::vector<DisplayNode*> nodes;
    for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling())
        if (n != RootLayer && n != TopGroup) nodes.push_back(n);
    return nodes;
}

TEST(TurnButtons, MergesFollowTheVariables) {
    struct Case {
        bool ab, cd;
        std::vector<int> keys;
        std::vector<Rect> hits;
        std::vector<std::string> pictures;
    };
    const Rect a{36, 197, 206, 497}, b{222, 197, 392, 497}, c{408, 197, 578, 497}, d{594, 197, 764, 497};
    // A merged button also covers the 16-pixel gap between its two halves: AB runs from A's left
    // edge 36 to B's right edge 392.
    const Rect ab{36, 197, 392, 497}, cd{408, 197, 764, 497};
    // Single buttons keep their keys 1 to 4 whatever the other pair does; a merged AB hands 5 and
    // a merged CD 6.
    const Case cases[] = {
        {false,
         false,
         {1, 2, 3, 4},
         {a, b, c, d},
         {"select/SEL_A_0", "select/SEL_B_0", "select/SEL_C_0", "select/SEL_D_0"}},
        {true, false, {5, 3, 4}, {ab, c, d}, {"select/SEL_AB_0", "select/SEL_C_0", "select/SEL_D_0"}},
        {false, true, {1, 2, 6}, {a, b, cd}, {"select/SEL_A_0", "select/SEL_B_0", "select/SEL_CD_0"}},
        {true, true, {5, 6}, {ab, cd}, {"select/SEL_AB_0", "select/SEL_CD_0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ab << k.cd);
        const std::vector<TurnButton> buttons = TurnButtonLayout(k.ab, k.cd);
        ASSERT_EQ(buttons.size(), k.keys.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].key, k.keys[i]);
            EXPECT_EQ(buttons[i].hit, k.hits[i]);
            EXPECT_EQ(buttons[i].x, k.hits[i].left);
            EXPECT_EQ(buttons[i].y, 197);
            EXPECT_EQ(buttons[i].normal, k.pictures[i]);
            std::string hover = k.pictures[i];
            // The hover picture differs from the normal one in its last character only, as in
            // SEL_A_0 and SEL_A_1.
            hover.back() = '1';
            EXPECT_EQ(buttons[i].hover, hover);
        }
    }
}

TEST(TurnButtons, TheBannerCountsTurnsFromOne) {
    // The number is padded to two columns, so one-digit and two-digit turns give texts of equal
    // width.
    EXPECT_EQ(TurnText(0), "ターン 1");
    EXPECT_EQ(TurnText(9), "ターン10");
}

class SslTest : public ChoiceScene {
protected:
    void SetUp() override {
        ChoiceScene::SetUp();
        WriteSelectionPictures();
    }
    // Runs SSL with the four variables and clicks at (x, y) once the selection is up; answers the label
    // it goes to and how many buttons were up.
    std::string Choose(std::vector<int> merge, int x, int y, int* buttons) {
        ScriptNode* ssl = Compile(Scenario(), ScriptNodeKind::SSL, Branches());
        // The first two variables belong to the AB pair and the last two to CD; one nonzero value
        // in a pair is enough to merge it.
        const char* names[] = {"A010", "B010", "C010", "D010"};
        for (int i = 0; i < 4; ++i) LiveVariables.Set(names[i], merge[i]);
        frames = 0;
        onFrame = [&, x, y](int f) {
            if (f == kSelectionUp) {
                *buttons = static_cast<int>(OwnNodes().size()) - 1;  // less the background
                MoveMouse(x, y);
            }
            if (f == kSelectionUp + 2) SetButton(0, true);
        };
        ScriptNode* target = ExecuteSsl(*ssl);
        // The button is still down when ExecuteSsl returns. Letting it go here gives the next call
        // a fresh press to see.
        SetButton(0, false);
        // The label name sits on the node after the returned one; an empty string stands for no
        // target.
        return target && target->NextNode() ? target->NextNode()->Argument(0) : "";
    }
    // Mouse steps and button counts are timed from this frame. If the opening ever takes longer,
    // they would come before the buttons are up.
    static constexpr int kSelectionUp = 500;  // the fade, the banner and its waits are over
};

TEST_F(SslTest, EachMergeCaseShowsItsButtonsAndHandsTheirKeys) {
    struct Case {
        std::vector<int> merge;
        int x;
        int buttons;
        const char* label;
    };
    // The same place can mean different keys: x 300 is B with key 2 while nothing is merged, but
    // AB with key 5 once A010 is set. The rows set each of the four variables alone at least once.
    const Case cases[] = {
        {{0, 0, 0, 0}, 100, 4, "K1"}, {{0, 0, 0, 0}, 300, 4, "K2"}, {{0, 0, 0, 0}, 500, 4, "K3"},
        {{0, 0, 0, 0}, 700, 4, "K4"}, {{1, 0, 0, 0}, 300, 3, "K5"}, {{0, 1, 0, 0}, 100, 3, "K5"},
        {{1, 0, 0, 0}, 700, 3, "K4"}, {{0, 0, 1, 0}, 700, 3, "K6"}, {{0, 0, 0, 1}, 200, 3, "K1"},
        {{1, 1, 1, 1}, 500, 2, "K6"}, {{0, 1, 1, 0}, 100, 2, "K5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.merge[0] << c.merge[1] << c.merge[2] << c.merge[3] << " x " << c.x);
        int buttons = 0;
        EXPECT_EQ(Choose(c.merge, c.x, 300, &buttons), c.label);
        EXPECT_EQ(buttons, c.buttons);
        // The background must be gone too, not just the buttons.
        EXPECT_TRUE(OwnNodes().empty());
    }
}

TEST_F(SslTest, AClickBetweenButtonsOrARightClickDoesNotChoose) {
    ScriptNode* ssl = Compile(Scenario(), ScriptNodeKind::SSL, Branches());
    onFrame = [&](int f) {
        // x 214 lies between A's right edge 206 and B's left edge 222.
        if (f == kSelectionUp) MoveMouse(214, 300);  // the gap between A and B
        if (f == kSelectionUp + 1) SetButton(0, true);
        if (f == kSelectionUp + 3) SetButton(0, false);
        if (f == kSelectionUp + 4) MoveMouse(100, 300);
        // The pointer is on A by now, so only the choice of mouse button keeps this press from
        // choosing.
        if (f == kSelectionUp + 5) SetButton(1, true);
        if (f == kSelectionUp + 7) SetButton(1, false);
        if (f == kSelectionUp + 8) SetButton(0, true);
    };
    ScriptNode* target = ExecuteSsl(*ssl);
    EXPECT_EQ(std::string(target->NextNode()->Argument(0)), "K1");
    // The press at kSelectionUp + 8 is taken one frame later. An earlier end would mean that the
    // click in the gap or the right click had counted.
    EXPECT_EQ(frames, kSelectionUp + 9);
}

TEST_F(SslTest, TheBannerShowsTheTurnInWhiteAndTheSceneComesBackBlack) {
    ScriptNode* ssl = Compile(Scenario(), ScriptNodeKind::SSL, Branches());
    // The variable counts from 0, so 4 is shown as turn 5.
    LiveVariables.Set("TURN", 4);
    // The message window is up and the picture grey beforehand, so the checks at the end can only
    // pass if the selector changed them.
    TextShown = 1;
    TheMessagePanel->Show();
    PictureSurface->Fill(nullptr, 0x808080, 255);
    TextLayer* turnText = nullptr;
    int bannerLevel = -1;
    bool pictureHidden = false;
    int buttonsShown = 0;
    onFrame = [&](int f) {
        const std::vector<DisplayNode*> own = OwnNodes();
        if (own.size() == 2 && !turnText) {
            turnText = dynamic_cast<TextLayer*>(own[1]);
        }
        // The layer is read only while it is still found among the nodes; once the selector
        // removes it the pointer must not be followed.
        if (turnText && own.size() == 2 && own[1] == turnText) {
            // Keeps the highest level seen, as the banner fades; 255 shows that it became fully
            // opaque at some point.
            bannerLevel = std::max<int>(bannerLevel, turnText->Blend().level);
            // Overwritten in each banner frame, so the check sees the state of the last one.
            pictureHidden = !PictureSprite->IsVisible();
        }
        if (own.size() > 2) buttonsShown = static_cast<int>(own.size()) - 1;
        if (f == kSelectionUp) MoveMouse(100, 300);
        if (f == kSelectionUp + 1) SetButton(0, true);
    };
    ExecuteSsl(*ssl);
    ASSERT_NE(turnText, nullptr);
    EXPECT_EQ(bannerLevel, 255);
    EXPECT_TRUE(pictureHidden);
    EXPECT_EQ(buttonsShown, 4);
    EXPECT_EQ(TextShown, 0);
    EXPECT_FALSE(TheMessagePanel->IsVisible());
    EXPECT_TRUE(PictureSprite->IsVisible());
    // The top byte is transparency, so a pixel of 0 is black and fully opaque.
    EXPECT_EQ(SurfacePixel(PictureSurface, 400, 300), 0u);  // opaque black
    EXPECT_TRUE(OwnNodes().empty());
}

TEST_F(SslTest, TheTurnTextIsWhiteAt32PixelsCentredAt284) {
    ScriptNode* ssl = Compile(Scenario(), ScriptNodeKind::SSL, Branches());
    LiveVariables.Set("TURN", 4);
    // inkTop starts below the last row and inkBottom above the first. Without any white pixel
    // their difference is -100 and the last check fails.
    int width = 0, height = 0, x = 0, y = 0, white = 0, inkTop = 99, inkBottom = -1;
    onFrame = [&](int f) {
        const std::vector<DisplayNode*> own = OwnNodes();
        auto* text = own.size() == 2 ? dynamic_cast<TextLayer*>(own[1]) : nullptr;
        // A width of 0 means not measured yet, so the scan runs once, in the first frame that
        // shows the banner.
        if (text && width == 0) {
            Surface* s = text->GetSurface32();
            width = s->Width();
            height = s->Height();
            x = static_cast<int>(text->Position()[0]);
            y = static_cast<int>(text->Position()[1]);
            for (int py = 0; py < height; ++py) {
                for (int px = 0; px < width; ++px) {
                    const uint32_t p = SurfacePixel(s, px, py);
                    // Skips pixels that are at least half transparent, leaving the body of the
                    // glyphs.
                    if ((p >> 24) >= 0x80) continue;
                    if ((p & 0xFFFFFF) == 0xFFFFFF) {
                        ++white;
                        inkTop = std::min(inkTop, py);
                        inkBottom = std::max(inkBottom, py);
                    }
                }
            }
        }
        if (f == kSelectionUp) MoveMouse(100, 300);
        if (f == kSelectionUp + 1) SetButton(0, true);
    };
    ExecuteSsl(*ssl);
    EXPECT_EQ(width, 128);  // "ターン 5": 8 bytes of 16 pixels
    EXPECT_EQ(height, 32);
    // 336 + 128 / 2 = 400 and 284 + 32 / 2 = 300: the text is centred on an 800 x 600 screen.
    EXPECT_EQ(x, 336);
    EXPECT_EQ(y, 284);
    EXPECT_GT(white, 100);
    // Rows of a 16-pixel face could differ by 15 at most, so this rules out text left at the
    // smaller size.
    EXPECT_GT(inkBottom - inkTop, 16);  // glyphs of a 32-pixel face
}

TEST_F(SslTest, AMenuRequestDuringTheBannerOrTheSelectionLeavesNothingBehind) {
    // Frame 250 falls in the banner, while the picture is hidden; the other falls after the
    // buttons have come up.
    for (int at : {250, kSelectionUp + 5}) {
        SCOPED_TRACE(at);
        ScriptNode* ssl = Compile(Scenario(), ScriptNodeKind::SSL, Branches());
        catcher = std::make_unique<ScriptExceptionCatcher>();
        frames = 0;
        onFrame = [&](int f) {
            if (f == at) MenuRequest = 2;
        };
        try {
            ExecuteSsl(*ssl);
            FAIL() << "no exception";
        } catch (const ScriptException& e) {
            // The code is one less than the request number: request 2 arrives as 1.
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_TRUE(OwnNodes().empty());
        // The banner hides the picture, so leaving in the middle of it has to show the picture
        // again.
        EXPECT_TRUE(PictureSprite->IsVisible());
        // make_unique builds the new catcher before the assignment drops the old one, so without
        // this reset two would exist at once in the second round.
        catcher.reset();
    }
}

}  // namespace
}  // namespace choices_test
