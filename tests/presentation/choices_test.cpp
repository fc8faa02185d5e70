/*
 * Runs the choice command against a real display tree and checks what it shows, what it accepts as
 * a choice and how it leaves. Each test compiles a short scenario, sets onFrame to move the mouse
 * or press buttons at given frame numbers, then calls ExecuteSel, which runs frames until an
 * option is chosen or an exception ends it. Inside the callback, FindChoice and CountColour look
 * at the layers while they are up; after the call, LabelAfter reads the chosen label and the child
 * count shows what is left. The layout function is also tested by itself, with no scene.
 */
#include "presentation/choices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input.h"
#include "app/settings.h"
#include "choice_scene.h"
#include "display/layer.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/commands.h"
#include "presentation/gui_script.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "script/presentation_state.h"

namespace choices_test {
namespace {

// What the choice puts over the message window while the player chooses.
struct ChoiceView {
    // Both stay null when no choice is on screen.
    SpriteNode* frame = nullptr;
    TextLayer* options = nullptr;
};

// Sorts the message group's children by type: a TextLayer is the options, and any other node that
// is not the message panel is taken as the frame.
ChoiceView FindChoice() {
    ChoiceView view;
    for (DisplayNode* n = LayerGroup[kMessageGroupIndex]->FirstChild(); n; n = n->NextSibling()) {
        if (auto* text = dynamic_cast<TextLayer*>(n))
            view.options = text;
        else if (n != TheMessagePanel)
            view.frame = dynamic_cast<SpriteNode*>(n);
    }
    return view;
}

// Pixels of a text colour in one option's line of the options' layer.
int CountColour(TextLayer* options, int line, bool red) {
    int count = 0;
    Surface* s = options->GetSurface32();
    for (int y = 42 * line; y < 42 * line + 32; ++y) {
        for (int x = 0; x < s->Width(); ++x) {
            const uint32_t p = SurfacePixel(s, x, y);
            if ((p >> 24) > 0x40) continue;  // mostly transparent
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Both colours need strong red, so green and blue decide between them; blended edge
            // pixels that fit neither are left out. A test can therefore rely on zero or more than
            // zero, not on an exact count.
            if (red ? (r > 0xC0 && g < 0x40 && b < 0x40) : (r > 0xC0 && g > 0xC0 && b > 0xC0)) ++count;
        }
    }
    return count;
}

// Builds count options on consecutive lines, then a blank line and one labelled block for each.
// Option i leads to L_i, so the label reached tells which option was chosen.
std::string Labels(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(".SEL L_") + std::to_string(i) + " 選択肢その" + std::to_string(i) + "\n";
    for (int i = 0; i < count; ++i) text += std::string("\n.LAB L_") + std::to_string(i) + "\n本文\n";
    return text;
}

// ExecuteSel answers the page break in front of the chosen label, so the label's name is read from
// the node after it. A wrong or missing node gives a recorded failure and, if nothing follows, an
// empty string.
std::string LabelAfter(ScriptNode* pageBreak) {
    EXPECT_TRUE(pageBreak && pageBreak->Is(ScriptNodeKind::PAGE_BREAK));
    return pageBreak && pageBreak->NextNode() ? pageBreak->NextNode()->Argument(0) : "";
}

constexpr int kCentre = 400;
// The vertical middle of option i on screen: the frame starts at 148, lines are 42 apart and 20 is
// half of a 40-pixel hit area. Options 0, 1 and 2 give 168, 210 and 252.
int LineY(int i) { return 148 + 42 * i + 20; }

class SelTest : public ChoiceScene {};

TEST_F(SelTest, FrameHeightAndOptionLinesFollowTheNumberOfOptions) {
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        ScriptNode* sel = Compile(Labels(count), ScriptNodeKind::SEL);
        SpriteCel cel;
        float x = 0, y = 0;
        std::vector<int> inked;
        // The frame count runs on from the pass before, while the callback's frame numbers are
        // meant from the start of each choice.
        frames = 0;
        MoveMouse(kCentre, 20);  // over no option
        onFrame = [&](int f) {
            if (f == 2) {
                const ChoiceView seen = FindChoice();
                ASSERT_NE(seen.options, nullptr);
                ASSERT_NE(seen.frame, nullptr);
                cel = seen.frame->Cel();
                x = seen.frame->Position()[0];
                y = seen.frame->Position()[1];
                for (int i = 0; i < 3; ++i) inked.push_back(CountColour(seen.options, i, false));
                // The last option is picked in each pass, so the expected label is L_0, L_1 and
                // then L_2.
                MoveMouse(kCentre, LineY(count - 1));
            }
            if (f == 4) SetButton(0, true);
        };
        EXPECT_EQ(LabelAfter(ExecuteSel(*sel)), std::string("L_") + std::to_string(count - 1));
        // Without the release the next pass would begin with the button already down.
        SetButton(0, false);
        // The height is 42 * count - 2: 40, 82 and 124 for one, two and three options.
        EXPECT_EQ(cel.height, ChoiceFrameCels[count - 1].height);
        EXPECT_EQ(cel.width, 584);
        EXPECT_EQ(x, 108);
        EXPECT_EQ(y, 148);
        // An ASSERT that fails inside the callback leaves only the callback, so a frame 2 that
        // found no choice is caught here, before inked is indexed.
        ASSERT_EQ(inked.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(inked[i] > 0, i < count) << "line " << i;
        // The frame and the options are gone; the message window stays.
        EXPECT_EQ(ChildCount(LayerGroup[kMessageGroupIndex]), 1);
        EXPECT_TRUE(TheMessagePanel->IsVisible());
    }
    EXPECT_EQ(ChoiceFrameCels[0].height, 40);
    EXPECT_EQ(ChoiceFrameCels[1].height, 82);
    EXPECT_EQ(ChoiceFrameCels[2].height, 124);
}

// Text takes 16 pixels a byte and is centred on 400; x is 40 less than its left edge on screen.
// Thirty bytes are 480 wide, start at 160 on screen and give x 120. The hit area spans 192 to 608,
// which is exactly 26 bytes, and widens to the text only beyond that: 30 bytes reach from 160 to
// 640.
TEST(ChoiceLayout, ShortOptionsTakeClicksAcrossTheFrameLongOnesOnlyOverTheirText) {
    struct Case {
        const char* text;
        int index;
        int x, width;
        Rect hit;
    };
    const std::string long30(30, 'a');
    const std::string long26(26, 'a');
    const Case cases[] = {
        {"はい", 0, 328, 64, {192, 148, 608, 188}},
        {"はい", 2, 328, 64, {192, 232, 608, 272}},
        {long26.c_str(), 1, 152, 416, {192, 190, 608, 230}},
        {long30.c_str(), 0, 120, 480, {160, 148, 640, 188}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChoiceOption o = LayOutChoiceOption(c.text, c.index);
        EXPECT_EQ(o.x, c.x);
        EXPECT_EQ(o.y, 42 * c.index);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.hit, c.hit);
    }
}

// Thirty bytes: fifteen double-byte characters.
const char* const kLongAndShort =
    ".SEL L_0 あいうえおかきくけこさしすせそ\n.SEL L_1 はい\n\n.LAB L_0\n本文\n\n.LAB L_1\n本文\n";

TEST_F(SelTest, ALongOptionIsClickedOnlyOverItsText) {
    ScriptNode* sel = Compile(kLongAndShort, ScriptNodeKind::SEL);
    int chosenAt = 0;
    onFrame = [&](int f) {
        // The text is 480 wide and starts at 160, so 150 just misses it and 170 is on it. The
        // press and release at 150 must leave the choice open for the second click.
        if (f == 2) MoveMouse(150, LineY(0));  // left of the long text: nothing
        if (f == 3) SetButton(0, true);
        if (f == 5) SetButton(0, false);
        if (f == 6) MoveMouse(170, LineY(0));
        if (f == 7) SetButton(0, true), chosenAt = f;
    };
    EXPECT_EQ(LabelAfter(ExecuteSel(*sel)), "L_0");
    // A press set in one frame is acted on in the next, hence 7 + 1.
    EXPECT_EQ(frames, chosenAt + 1);
    SetButton(0, false);

    frames = 0;
    sel = Compile(kLongAndShort, ScriptNodeKind::SEL);
    onFrame = [&](int f) {
        if (f == 2) MoveMouse(195, LineY(1));  // far left of the short text, inside the frame's middle
        if (f == 3) SetButton(0, true);
    };
    EXPECT_EQ(LabelAfter(ExecuteSel(*sel)), "L_1");
    EXPECT_EQ(frames, 4);
}

TEST_F(SelTest, HoverRedrawsTheLeftOptionWhiteAndTheNewOneRed) {
    ScriptNode* sel = Compile(Labels(2), ScriptNodeKind::SEL);
    struct Counts {
        int red0, red1, white0, white1;
    };
    std::vector<Counts> seen;
    onFrame = [&](int f) {
        TextLayer* options = FindChoice().options;
        // Samples are taken one frame after each cursor move, and before this frame's own input is
        // set.
        if (f == 3 || f == 5 || f == 7)
            seen.push_back({CountColour(options, 0, true), CountColour(options, 1, true),
                            CountColour(options, 0, false), CountColour(options, 1, false)});
        if (f == 2) MoveMouse(kCentre, LineY(0));
        if (f == 4) MoveMouse(kCentre, LineY(1));
        if (f == 6) MoveMouse(kCentre, 40);  // above the frame
        if (f == 8) MoveMouse(kCentre, LineY(1));
        if (f == 9) SetButton(0, true);
    };
    EXPECT_EQ(LabelAfter(ExecuteSel(*sel)), "L_1");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0].red0, 0);  // over option 0
    EXPECT_EQ(seen[0].red1, 0);
    EXPECT_GT(seen[0].white1, 0);
    EXPECT_EQ(seen[1].red0, 0);  // over option 1
    EXPECT_GT(seen[1].white0, 0);
    EXPECT_GT(seen[1].red1, 0);
    EXPECT_EQ(seen[2].red0 + seen[2].red1, 0);  // over nothing
    EXPECT_GT(seen[2].white1, 0);
}

TEST_F(SelTest, RightClickAndDecideKeyDoNotChoose) {
    ScriptNode* sel = Compile(Labels(2), ScriptNodeKind::SEL);
    // The cursor rests on option 1 the whole time, so a right click or key that did choose would
    // end the wait long before frame 21.
    onFrame = [&](int f) {
        if (f == 2) MoveMouse(kCentre, LineY(1));
        if (f == 3) SetButton(1, true);
        if (f == 5) SetButton(1, false);
        if (f == 6) SetKey(platform::kKeyReturn, true);
        if (f == 8) SetKey(platform::kKeyReturn, false);
        if (f == 9) SetKey(platform::kKeySpace, true);
        if (f == 11) SetKey(platform::kKeySpace, false);
        if (f == 20) SetButton(0, true);
    };
    EXPECT_EQ(LabelAfter(ExecuteSel(*sel)), "L_1");
    EXPECT_EQ(frames, 21);  // the left click, and nothing before it
}

TEST_F(SelTest, AMissingLabelRaisesWithTheNodesLine) {
    ScriptNode* sel = Compile("本文\n\n.SEL NOWHERE はい\n.SEL L_1 いいえ\n\n.LAB L_1\n本文\n", ScriptNodeKind::SEL);
    onFrame = [&](int f) {
        if (f == 2) MoveMouse(kCentre, LineY(0));
        if (f == 3) SetButton(0, true);
    };
    try {
        ExecuteSel(*sel);
        FAIL() << "no error";
    } catch (const ScriptError2& e) {
        // The error carries the line of the first option, the one clicked, and not that of the
        // label search's end.
        EXPECT_EQ(e.line, sel->line);
        EXPECT_STREQ(e.message, "ラベルが見つかりません。[NOWHERE]");
    }
    // Only the message panel is left: the frame and options come down even when the command leaves
    // by an exception.
    EXPECT_EQ(ChildCount(LayerGroup[kMessageGroupIndex]), 1);
}

TEST_F(SelTest, AFourthOptionInARowRaisesAtItsLineBeforeAnythingIsShown) {
    ScriptNode* sel = Compile(Labels(4), ScriptNodeKind::SEL);
    const ScriptNode* fourth = sel->NextNode()->NextNode()->NextNode();
    try {
        ExecuteSel(*sel);
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.line, fourth->line);
        // Guards the check above: the options have lines of their own, so reporting the third or
        // an earlier one would fail.
        EXPECT_GT(e.line, sel->NextNode()->NextNode()->line);
        EXPECT_STREQ(e.source, "_start.txt");
        EXPECT_NE(std::strstr(e.message, "選択肢その3"), nullptr) << e.message;
    }
    // No frame has run, so the row is counted before the choice is put up.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(ChildCount(LayerGroup[kMessageGroupIndex]), 1);

    // Through the game's command dispatch, which puts its own node's line into script errors.
    const std::string text = Labels(4);
    // The script points into text, which is therefore a named string that outlives game.
    GuiScript game;
    game.Compile(text.c_str(), "_start.txt");
    ScriptNode* first = game.FirstNode();
    while (!first->Is(ScriptNodeKind::SEL)) first = first->NextNode();
    try {
        first->Execute();
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        // The line must still be the fourth option's, although the node being dispatched is the
        // first.
        EXPECT_EQ(e.line, first->NextNode()->NextNode()->NextNode()->line);
    }
}

TEST_F(SelTest, TextSkip2EndsSkipOrElseAutoModeAtAChoice) {
    struct Case {
        int textSkip2, skip, autoMode;
        int skipAfter, autoAfter, skipLevel, autoLevel;
    };
    // The second row has both modes on: skip 2 drops to 0 while auto stays 1, and only the skip
    // button dims to 128. Auto ends only in the third row, where skip was off. With TextSkip2 at 0
    // nothing changes.
    const Case cases[] = {
        {1, 1, 0, 0, 0, 128, 255}, {1, 2, 1, 0, 1, 128, 255}, {1, 0, 1, 0, 0, 255, 128},
        {0, 1, 0, 1, 0, 255, 255}, {0, 0, 1, 0, 1, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textSkip2 << c.skip << c.autoMode);
        ScriptNode* sel = Compile(Labels(1), ScriptNodeKind::SEL);
        Settings.TextSkip2 = static_cast<uint8_t>(c.textSkip2);
        SkipMode = c.skip;
        AutoMode = c.autoMode;
        SpriteNode* skipButton = TheMessagePanel->ButtonSprite(MessagePanel::BUTTON_SKIP);
        SpriteNode* autoButton = TheMessagePanel->ButtonSprite(MessagePanel::BUTTON_AUTO);
        // Both buttons start at full level, so a 128 afterwards shows which one the command
        // touched.
        skipButton->Blend().level = autoButton->Blend().level = 255;
        frames = 0;
        onFrame = [&](int f) {
            if (f == 2) MoveMouse(kCentre, LineY(0));
            if (f == 3) SetButton(0, true);
        };
        ExecuteSel(*sel);
        SetButton(0, false);
        EXPECT_EQ(frames, 4);  // only the click chooses, skipping or not
        EXPECT_EQ(SkipMode, c.skipAfter);
        EXPECT_EQ(AutoMode, c.autoAfter);
        EXPECT_EQ(skipButton->Blend().level, c.skipLevel);
        EXPECT_EQ(autoButton->Blend().level, c.autoLevel);
    }
}

TEST_F(SelTest, AMenuRequestWhileChoosingTakesTheChoiceDown) {
    ScriptNode* sel = Compile(Labels(3), ScriptNodeKind::SEL);
    // Held in the fixture, so it is still there when the request set in frame 3 turns into an
    // exception, and TearDown releases it.
    catcher = std::make_unique<ScriptExceptionCatcher>();
    onFrame = [&](int f) {
        if (f == 3) MenuRequest = 1;
    };
    try {
        ExecuteSel(*sel);
        FAIL() << "no exception";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(ChildCount(LayerGroup[kMessageGroupIndex]), 1);
}

}  // namespace
}  // namespace choices_test
