#include "presentation/text_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/menu_request.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "base/act.h"
#include "base/misc.h"
#include "dxdraw/surfaces.h"
#include "game_fixture.h"
#include "platform/text_encoding.h"
#include "presentation/backlog.h"
#include "presentation/commands.h"
#include "presentation/game_scene.h"
#include "presentation/gui_script.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"

namespace presentation_test {
namespace {

constexpr int kAdvance = 32;  // the game's message font is 32 pixels wide a glyph

TEST(SubstituteNames, PutsTheNamesInAndLeavesEverythingElse) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"#1と#2", "早瀬と湊"},
        {"#3#", "#3#"},
        {"a#", "a#"},
        {"##1", "#早瀬"},
        {"\x81#1", "\x81#1"},  // the byte after a lead byte is its trail, never a number sign
        {"あい\x82", "あい"},  // a lead byte without its trail is dropped
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SubstituteNames(c.text, "早瀬", "湊"), c.expected) << c.text;
    EXPECT_EQ(SubstituteNames(nullptr, "a", "b"), "");
}

TEST(SubstituteNames, NameIsNotSubstitutedAgain) { EXPECT_EQ(SubstituteNames("#1!", "#2x", "NO"), "#2x!"); }

// However long the names, the text holds at most 1023 bytes and ends on a whole character.
TEST(SubstituteNames, NeverPassesTheLimitNorCutsACharacter) {
    std::string longName;
    for (int i = 0; i < 31; ++i) longName += "名";
    std::string text;
    for (int i = 0; i < 40; ++i) text += "あ#1";
    for (const char* odd : {"", "a"}) {
        std::string out = SubstituteNames((odd + text).c_str(), longName.c_str(), "");
        EXPECT_LE(out.size(), kTextLineBytes);
        EXPECT_GE(out.size(), kTextLineBytes - 1);
        size_t boundary = 0;
        while (boundary < out.size())
            boundary += platform::IsLeadByte(static_cast<unsigned char>(out[boundary])) ? 2 : 1;
        EXPECT_EQ(boundary, out.size()) << "cut inside a character";
    }
}

class TextLineTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SystemData = SystemDataRecord{};
        std::strcpy(SystemData.familyName, "早瀬");
        std::strcpy(SystemData.givenName, "湊");
        SettingsChangedFlags = 0;
        savedSpeed_ = MessageSpeedValue;
        TheBacklog = &backlog;
    }
    void TearDown() override {
        TheBacklog = nullptr;
        MessageSpeedValue = savedSpeed_;
        SettingsChangedFlags = 0;
        GameFixture::TearDown();
    }
    // Runs the scenario as a game run; pens holds the text layer's pen x at the start of every frame.
    int Play(const std::string& scenario) {
        GuiScript script;
        script.Compile(scenario.c_str(), "t.txt");
        std::function<void(int)> extra = onFrame;
        onFrame = [&, extra](int frame) {
            if (TheMessagePanel) pens.push_back(TheMessagePanel->Text()->State().penX);
            if (extra) extra(frame);
        };
        int answer = script.Run(-1);
        onFrame = extra;
        return answer;
    }
    // Frames in which the pen stood after glyph n (1-based).
    int FramesAfterGlyph(int n) const {
        int count = 0;
        for (int32_t x : pens) count += x == n * kAdvance;
        return count;
    }

    Backlog backlog;
    std::vector<int32_t> pens;

private:
    int32_t savedSpeed_ = 0;
};

// Each glyph waits its delay, the message speed value / 10 ms, before the next one comes.
TEST_F(TextLineTest, GlyphsComeOneByOneAtTheMessageSpeed) {
    msPerFrame = 1;
    for (int32_t value : {0, 50, 200, 400}) {
        MessageSpeedValue = value;
        pens.clear();
        Play("あいうえ\n");
        for (int glyph = 1; glyph <= 4; ++glyph)
            EXPECT_EQ(FramesAfterGlyph(glyph), value / 10) << value << " " << glyph;
    }
}

TEST_F(TextLineTest, SkippingDrawsTheLineAtOnce) {
    MessageSpeedValue = 400;
    onFrame = [](int) { SkipMode = 1; };
    Play("あいうえ\n");
    EXPECT_EQ(FramesAfterGlyph(1), 0);
    EXPECT_EQ(FramesAfterGlyph(3), 0);
}

// The window opens for the first line and shows it on screen while the next glyph waits.
TEST_F(TextLineTest, WindowOpensAndShowsTheText) {
    MessageSpeedValue = 400;
    std::vector<bool> visible;
    uint32_t glyphPixel = 0, emptyPixel = 0xFF;
    onFrame = [&](int frame) {
        if (!TheMessagePanel) return;
        visible.push_back(TheMessagePanel->IsVisible());
        if (frame == 4) {
            // Somewhere in the first glyph's cell there is white ink; the next cell is still empty.
            for (int y = 444; y < 476; ++y)
                for (int x = 24; x < 56; ++x) glyphPixel = std::max(glyphPixel, BackBufferPixel(x, y) & 0xFF);
            emptyPixel = BackBufferPixel(24 + kAdvance + 16, 460) & 0xFF;
        }
    };
    Play("あいう\n");
    ASSERT_FALSE(visible.empty());
    EXPECT_TRUE(visible.front());
    EXPECT_GT(glyphPixel, 200u);
    EXPECT_LT(emptyPixel, 100u);
    EXPECT_EQ(TextShown, 1);
}

TEST_F(TextLineTest, TofClosesTheWindowAndClearsTextShown) {
    GameScene scene;
    TheMessagePanel->Show();
    TextShown = 1;
    GuiScript script;
    script.Compile(".TOF\n", "t.txt");
    EXPECT_EQ(ExecuteTof(*script.FirstNode()), script.FirstNode()->NextNode());
    EXPECT_FALSE(TheMessagePanel->IsVisible());
    EXPECT_EQ(TextShown, 0);
}

TEST_F(TextLineTest, BacklogTakesTheNamedTextAndTheVoiceBesideIt) {
    struct Case {
        const char* scenario;
        const char* voice;
    };
    const Case cases[] = {
        {"@V01\n僕#1と#2\n", "V01"},   {"僕#1と#2\n@V02\n", "V02"}, {"@V01\n僕#1と#2\n@V02\n", "V01"},
        {"@00\n僕#1と#2\n@V02\n", ""},  // a silent voice before the line names none, whatever follows
        {"僕#1と#2\n@00\n", ""},       {"僕#1と#2\n", ""},
    };
    MessageSpeedValue = 0;
    for (const Case& c : cases) {
        backlog.Clear();
        Play(c.scenario);
        ASSERT_EQ(backlog.Count(), 1u) << c.scenario;
        EXPECT_EQ(backlog.Entries()[0].text, "僕早瀬と湊");
        EXPECT_EQ(backlog.Entries()[0].voice, c.voice) << c.scenario;
    }
}

// A font change in the settings while the line is typed clears it and types all of it again in the
// new font; the change is taken.
TEST_F(TextLineTest, FontChangeMidLineRedrawsTheWholeLine) {
    MessageSpeedValue = 200;
    TextLayer* layer = nullptr;
    bool afterRestartClean = false;
    bool changed = false;
    size_t restartAt = 0;
    onFrame = [&](int) {
        if (!TheMessagePanel) return;
        layer = TheMessagePanel->Text();
        int32_t pen = layer->State().penX;
        if (!changed && pen == 3 * kAdvance) {
            SettingsChangedFlags |= kMessageFontChanged;
            changed = true;
        } else if (changed && restartAt == 0 && pen == kAdvance) {
            restartAt = pens.size();
            // The fourth glyph of the first try is gone; the first one is there again.
            Surface32* s = layer->GetSurface32();
            afterRestartClean =
                s->PixelAddress(3 * kAdvance + 16, 16)[3] == 255 && s->PixelAddress(3 * kAdvance + 8, 10)[3] == 255;
        }
    };
    Play("あいうえおか\n");
    EXPECT_NE(restartAt, 0u) << "the line was not typed again";
    EXPECT_TRUE(afterRestartClean);
    EXPECT_EQ(SettingsChangedFlags & kMessageFontChanged, 0u);
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens.back(), 6 * kAdvance);  // the whole line, once more
}

// A menu request while the window opens leaves the line; the opening action goes with it.
TEST_F(TextLineTest, ActionsOfTheWaitAreFreedWhenARequestLeavesIt) {
    GameScene scene;
    TheMessagePanel->SetAnimationKind(WINDOW_FADE);
    GuiScript script;
    script.Compile("あ\n", "t.txt");
    int freeBefore = FreeACTCount();
    onFrame = [](int frame) {
        if (frame == 3) MenuRequest = 1;
    };
    ScriptExceptionCatcher catcher;
    try {
        ExecuteTextLine(*script.FirstNode());
        FAIL() << "the request was lost";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(FreeACTCount(), freeBefore);
}

// A request while the line is typed leaves it with TextShown set.
TEST_F(TextLineTest, RequestWhileTypingLeavesWithTextShown) {
    MessageSpeedValue = 400;
    onFrame = [](int frame) {
        if (frame == 6) MenuRequest = 1;
    };
    EXPECT_EQ(Play("あいうえ\n"), 1);
    EXPECT_EQ(FramesAfterGlyph(4), 0);
    EXPECT_EQ(TextShown, 1);
}

// The go-back request passes the line on to the run loop, which types the page again; the backlog
// goes as in a load, so it holds the line once.
TEST_F(TextLineTest, GoBackRequestTypesThePageAgain) {
    MessageSpeedValue = 400;
    onFrame = [](int frame) {
        if (frame == 6) MenuRequest = 3;
    };
    EXPECT_EQ(Play("あいうえ\n"), 0);
    EXPECT_EQ(backlog.Count(), 1u);
    EXPECT_EQ(pens.back(), 4 * kAdvance);
}

}  // namespace
}  // namespace presentation_test
