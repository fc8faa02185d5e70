/*
 * Checks what happens at the end of a text page: the wait for input, skip and auto mode, the
 * panel's buttons, and the bitmap of pages already read. The ReadPages tests call the bitmap
 * functions directly. The PageEndWait tests put one page on the panel by hand, script the input by
 * frame number in onFrame, and run WaitPageEnd through Wait, which leaves the next node in result.
 * Since a frame is 10 ms of virtual time, durations are checked as frame counts. A finished wait
 * clears TextShown, so a test that waits again sets it first.
 */
#include "presentation/page_end_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/frame.h"
#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "page_wait_fixture.h"
#include "platform/input_device.h"
#include "platform/message_box.h"
#include "presentation/backlog.h"
#include "presentation/commands.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "screens/save_slots.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_error.h"
#include "script/script_variables.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "sound/stream.h"

namespace presentation_test {
namespace {

// SystemData is global and outlives a test, so the bitmap is cleared on both sides of each one.
class ReadPages : public ::testing::Test {
protected:
    void SetUp() override { std::memset(SystemData.readPages, 0, sizeof SystemData.readPages); }
    void TearDown() override { std::memset(SystemData.readPages, 0, sizeof SystemData.readPages); }
};

TEST_F(ReadPages, PageBitsRunFromTheMostSignificantBit) {
    struct Case {
        int32_t page;
        int byte;
        uint8_t mask;
    };
    // Page p is byte p / 8 with mask 0x80 >> (p % 8): 13 gives byte 1 and 0x80 >> 5 = 0x04. Page
    // 16382 is the last one that can be marked; the bit after it is the cleared mark.
    for (Case c : {Case{0, 0, 0x80}, Case{7, 0, 0x01}, Case{8, 1, 0x80}, Case{13, 1, 0x04}, Case{16382, 2047, 0x02}}) {
        SCOPED_TRACE(c.page);
        std::memset(SystemData.readPages, 0, sizeof SystemData.readPages);
        EXPECT_EQ(IsPageRead(c.page), 0);
        MarkPageRead(c.page);
        // Comparing the whole byte also shows that no neighbouring bit was set with it.
        EXPECT_EQ(SystemData.readPages[c.byte], c.mask);
        EXPECT_EQ(IsPageRead(c.page), 1);
        EXPECT_EQ(IsPageRead(c.page + 1), 0);
    }
}

TEST_F(ReadPages, PagesOutsideTheBitmapAreNeverMarkedAndReadUnread) {
    // The negative values differ in kind: -1 / 8 is 0 in C++, so without a sign check it would
    // reach byte 0, while -9 / 8 is -1, in front of the array. 16384 is the first page past the
    // 2048 bytes.
    for (int32_t page : {-1, -9, kClearedPageBit, 16384, 100000, INT32_MIN}) {
        SCOPED_TRACE(page);
        MarkPageRead(page);
        EXPECT_EQ(IsPageRead(page), 0);
    }
    for (uint8_t byte : SystemData.readPages) ASSERT_EQ(byte, 0);
    // The cleared mark set by a finished game is not a read page.
    SystemData.readPages[2047] = 0x01;
    EXPECT_EQ(IsPageRead(kClearedPageBit), 0);
}

// Three pages of text; the wait is run at the first separator with the page's text shown.
class PageEndWait : public PageWaitFixture {
protected:
    // Leaves the state of a page that has just been typed: page 0 is current, its text is on the
    // panel and nothing has been read. The base SetUp comes first because the panel and the script
    // helpers used below belong to it.
    void SetUp() override {
        PageWaitFixture::SetUp();
        std::memset(SystemData.readPages, 0, sizeof SystemData.readPages);
        Settings.TextSkip1 = 1;
        SettingsChangedFlags = 0;
        CurrentPage = 0;
        DebugMode = 0;
        Compile("あ\n\n.LAB L1\nい\n\nう\n");
        separator = Nth(ScriptNodeKind::PAGE_BREAK, 0);
        ASSERT_NE(separator, nullptr);
        // The separator carries the number of the page that follows it. Skip mode therefore looks
        // at page 1 here, while the wait marks page 0 as read.
        ASSERT_EQ(separator->page, 1);
        TheMessagePanel->Text()->DrawMarkup(0xFFFFFF, 0, "あいう", nullptr, nullptr);
        TextShown = 1;
        // With a delay of 0, auto mode falls back to its 100 ms pause; tests that need another
        // length set it themselves.
        TheMessagePanel->Text()->SetSkipDelay(0);
    }
    void TearDown() override {
        std::memset(SystemData.readPages, 0, sizeof SystemData.readPages);
        SettingsChangedFlags = 0;
        Settings.TextSkip1 = 1;
        DebugMode = 0;
        PageWaitFixture::TearDown();
    }

    // Runs the wait; answers the frames it took.
    int Wait() {
        // Taken before the wait so that a hook can count with f - base, which matters in tests
        // that wait more than once. When the wait throws, result keeps its earlier value.
        base = frames;
        result = WaitPageEnd(*separator);
        return frames - base;
    }
    SpriteNode& Button(int i) { return *TheMessagePanel->ButtonSprite(i); }
    void ExpectRedrawAfterFontChange(const char* face, const char* expectedFace);
    // The panel's children beside the frame, the text and the five buttons: the cursor.
    int PanelExtras() const { return CountChildren(TheMessagePanel) - 7; }

    ScriptNode* separator = nullptr;
    ScriptNode* result = nullptr;
    int base = 0;  // the frame count when the latest wait began
};

// The hook presses the button inside frame 5, after that frame's poll, so frame 6 is the one that
// sees it. cursorSeen holds the last frame with a cursor and must also be 6; the repaint makes the
// wait 7 frames long.
TEST_F(PageEndWait, AClickEndsTheWaitInTheFrameThatSeesItAndClearsThePage) {
    int pressedAt = 0, cursorSeen = 0;
    onFrame = [&](int f) {
        if (f == 5) {
            Left(true);
            pressedAt = f + 1;  // the poll of the next frame sees it
        }
        if (PanelExtras() == 1) cursorSeen = f;
    };
    // Set only among the live variables; finding it in VariableSnapshot afterwards shows that
    // turning the page took the snapshot.
    LiveVariables.Set("X", 7);
    int took = Wait();
    EXPECT_EQ(result, separator->NextNode());
    EXPECT_GT(cursorSeen, 0);
    EXPECT_EQ(cursorSeen, pressedAt) << "the frame that saw the click ended the wait";
    EXPECT_EQ(took, pressedAt + 1) << "one more frame paints the cleared page";
    EXPECT_EQ(PanelExtras(), 0);
    EXPECT_EQ(TextShown, 0);
    EXPECT_EQ(CurrentPage, 1);
    EXPECT_EQ(IsPageRead(0), 1);
    // The fourth byte counts transparency here: 255 means nothing is drawn, as in InkInFirstLine.
    EXPECT_EQ(TheMessagePanel->Text()->GetSurface32()->PixelAddress(10, 10)[3], 255) << "text cleared";
    ASSERT_NE(VariableSnapshot.Find(0, "X"), nullptr);
}

TEST_F(PageEndWait, DecideKeyTurnsThePageToo) {
    onFrame = [&](int f) { Key(platform::kKeyReturn, f >= 3); };
    EXPECT_LE(Wait(), 6);
    EXPECT_EQ(result, separator->NextNode());
}

// Zero frames means the hook would not run even once, yet the bookkeeping of a turned page is
// still done.
TEST_F(PageEndWait, WithoutTextNothingWaitsButThePageIsMarkedAndCounted) {
    TextShown = 0;
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(result, separator->NextNode());
    EXPECT_EQ(IsPageRead(0), 1);
    EXPECT_EQ(CurrentPage, 1);
}

TEST_F(PageEndWait, TheCursorBlinksEvery200Ms) {
    std::vector<bool> shown;
    onFrame = [&](int f) {
        // The cursor has no accessor, so it is found among the panel's children by the corner of
        // its source picture. One entry is added for each frame in which it exists.
        for (DisplayNode* c = TheMessagePanel->FirstChild(); c; c = c->NextSibling())
            if (auto* s = dynamic_cast<SpriteNode*>(c); s && s->Cel().source.left == 752 && s->Cel().source.top == 408)
                shown.push_back(s->IsVisible());
        if (f == 90) Left(true);
    };
    Wait();
    // 10 ms a frame: 20 frames shown, 20 hidden, and so on.
    ASSERT_GE(shown.size(), 80u);
    // The samples lie five frames into each half period, well away from the changes at 20, 40 and
    // 60, so an offset of a frame or two does no harm.
    EXPECT_TRUE(shown[5]);
    EXPECT_FALSE(shown[25]);
    EXPECT_TRUE(shown[45]);
    EXPECT_FALSE(shown[65]);
}

TEST_F(PageEndWait, SkipModeOneGoesOnOverReadPagesAndStopsOnInput) {
    // Page 1 is the page ahead. With TextSkip1 on, mode one goes on only if that page has been
    // read.
    MarkPageRead(1);
    SkipMode = 1;
    int took = Wait();
    EXPECT_EQ(SkipMode, 1);
    EXPECT_LE(took, 13) << "a 100 ms pause, then the clear";
    EXPECT_EQ(Button(MessagePanel::BUTTON_SKIP).Blend().level, 255);

    TextShown = 1;
    // The press at 3 falls into the 10-frame pause and only ends skipping. The key is then let go,
    // and the second press at 20 turns the page.
    onFrame = [&](int f) { Key(platform::kKeyReturn, f - base == 3 || (f - base >= 20 && f - base < 22)); };
    Wait();
    EXPECT_EQ(SkipMode, 0) << "a key during the pause ends skipping, and the page waited";
    EXPECT_EQ(Button(MessagePanel::BUTTON_SKIP).Blend().level, 128);
}

// Page 1 stays unread, so the wait drops skip mode at once and hides the button. Changing the
// setting in frame 4 also needs its change flag, which the wait takes down after showing the
// button again.
TEST_F(PageEndWait, SkipModeOneStopsBeforeAnUnreadPageWhereTheSkipButtonHidesUntilTheSettingIsOff) {
    SkipMode = 1;
    bool hiddenAtFirst = false, shownAfter = false;
    onFrame = [&](int f) {
        if (f == 3) hiddenAtFirst = !Button(MessagePanel::BUTTON_SKIP).IsVisible();
        if (f == 4) {
            Settings.TextSkip1 = 0;
            SettingsChangedFlags |= kStopAtUnreadChanged;
        }
        if (f == 6) shownAfter = Button(MessagePanel::BUTTON_SKIP).IsVisible();
        if (f == 8) Left(true);
    };
    Wait();
    EXPECT_EQ(SkipMode, 0);
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_TRUE(shownAfter);
    EXPECT_EQ(SettingsChangedFlags & kStopAtUnreadChanged, 0u);
}

TEST_F(PageEndWait, WithoutTheReadPageStopSkipModeOneGoesOverUnreadPages) {
    // Page 1 is unread as in the test before; only this setting differs, and skipping survives.
    Settings.TextSkip1 = 0;
    SkipMode = 1;
    EXPECT_LE(Wait(), 13);
    EXPECT_EQ(SkipMode, 1);
}

TEST_F(PageEndWait, SkipModeTwoRunsWhileTheKeyIsHeld) {
    MarkPageRead(1);
    SkipMode = 2;
    // Mode two depends on the key being down, so it is pressed before the wait starts and stays
    // down throughout.
    Key(platform::kKeyLeftShift, true);
    EXPECT_LE(Wait(), 14);
    EXPECT_EQ(SkipMode, 2);

    TextShown = 1;
    Key(platform::kKeyLeftShift, false);
    // Without the key, mode two ends and the page stays until the click at 10; the lower bound of
    // 8 shows that the 100 ms skip pause did not turn it.
    onFrame = [&](int f) { Left(f - base >= 10); };
    EXPECT_GT(Wait(), 8);
    EXPECT_EQ(SkipMode, 0) << "let go: the page waits for a click";
}

TEST_F(PageEndWait, HoldingASkipKeyAtTheClickWaitStartsSkipModeTwo) {
    // No click is given: the held key both starts mode two and gets the page turned.
    onFrame = [&](int f) { Key(platform::kKeyRightShift, f >= 4); };
    Wait();
    EXPECT_EQ(SkipMode, 2);
    EXPECT_EQ(result, separator->NextNode());
}

TEST_F(PageEndWait, AutoModeWaitsTwiceTheSkipValueAndAClickEndsIt) {
    AutoMode = 1;
    // Twice 100 ms is 200 ms, or 20 frames; the upper bound leaves room for the frames around the
    // pause.
    TheMessagePanel->Text()->SetSkipDelay(100);
    int took = Wait();
    EXPECT_GE(took, 20);
    EXPECT_LE(took, 23);
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(Button(MessagePanel::BUTTON_AUTO).Blend().level, 255);

    TheMessagePanel->Text()->SetSkipDelay(0);
    TextShown = 1;
    EXPECT_LE(Wait(), 13) << "100 ms when the value is 0";

    TextShown = 1;
    // The click at 3 only ends auto mode. Had it turned the page as well, the wait would be over
    // long before 38 frames.
    onFrame = [&](int f) { Left(f - base == 3 || f - base == 40); };
    int clicked = Wait();
    EXPECT_EQ(AutoMode, 0);
    EXPECT_GE(clicked, 38) << "after ending auto mode the page waits for a click";
}

TEST_F(PageEndWait, AutoModeHoldsThePageWhileTheVoicePlays) {
    sound_test::NullSound sound;
    Write("voice/v.ogg", sound_test::SineOgg(1, 44100, 44100 * 4, 440));
    ASSERT_EQ(PlayStreamSound(SoundArchive, "voice/v.ogg", 3, 1, 4096, 0, 0), 3);
    AutoMode = 1;
    onFrame = [&](int f) {
        // The pause starts when the voice is silent, not when the page is shown: stopped in frame
        // 50, plus 10 frames for 100 ms, gives the bound below.
        if (f == 50) StopSoundChannel(3);
    };
    int took = Wait();
    EXPECT_GE(took, 50 + 10);
    EXPECT_EQ(AutoMode, 1);

    ASSERT_EQ(PlayStreamSound(SoundArchive, "voice/v.ogg", 3, 1, 4096, 0, 0), 3);
    TextShown = 1;
    int start = frames;
    // The voice is not stopped by hand this time. The first click ends auto mode, the second turns
    // the page, and leaving the page silences the channel.
    onFrame = [&](int f) { Left(f == start + 5 || f == start + 30); };
    took = Wait();
    EXPECT_EQ(AutoMode, 0);
    EXPECT_GE(took, 30);
    EXPECT_EQ(IsSoundChannelPlaying(3), 0) << "the voice stops when the page is left";
}

// A click while a voiced line is typed shows the rest of it and reaches the page end as the input of
// the frame before: it ends auto mode there, as it does on a line without a voice.
TEST_F(PageEndWait, TheClickThatEndedTheTypingOfAVoicedLineEndsAutoModeAndThePageWaits) {
    sound_test::NullSound sound;
    Write("voice/v.ogg", sound_test::SineOgg(1, 44100, 44100 * 4, 440));
    ASSERT_EQ(PlayStreamSound(SoundArchive, "voice/v.ogg", 3, 1, 4096, 0, 0), 3);
    AutoMode = 1;
    Left(true);
    // One frame is run so that the click is already in Input.newlyPressed when the wait begins,
    // just as typing would leave it.
    WaitTick();
    ASSERT_NE(Input.newlyPressed & INPUT_LBUTTON, 0u);
    int start = frames;
    // If the earlier click were lost, the one at 30 would only end auto mode and the page would
    // turn at 90. The upper bound of 60 tells the two cases apart.
    onFrame = [&](int f) { Left(f == start + 30 || f == start + 90); };
    int took = Wait();
    EXPECT_EQ(AutoMode, 0);
    EXPECT_EQ(Button(MessagePanel::BUTTON_AUTO).Blend().level, 128);
    EXPECT_GE(took, 30) << "the page waits for a click of its own";
    EXPECT_LT(took, 60) << "and the first click after it turns the page";
}

TEST_F(PageEndWait, AutoButtonStartsAutoMode) {
    onFrame = [&](int f) {
        // The buttons stand in a column from y = 440, 24 apart: backlog, skip, auto, quick save,
        // quick load. Auto is the third, so 440 + 48 + 5 = 493 is just inside it.
        if (f == 2) Point(770, 440 + 24 * 2 + 5);
        Left(f == 4);
    };
    Wait();
    EXPECT_EQ(AutoMode, 1);
    EXPECT_EQ(result, separator->NextNode());
}

TEST_F(PageEndWait, SkipButtonWorksOnlyWhileShown) {
    onFrame = [&](int f) {
        // The first click lands where the skip button would be. The pointer then moves off the
        // column, and the click at 12 turns the page.
        if (f == 2) Point(770, 440 + 24 + 5);
        if (f == 10) Point(100, 100);
        Left(f == 4 || f == 12);
    };
    Wait();
    EXPECT_EQ(SkipMode, 0) << "hidden before an unread page";

    // With the page ahead read, the button is shown. One click on it is enough, since skipping
    // then turns the page by itself.
    MarkPageRead(1);
    TextShown = 1;
    int start = frames;
    onFrame = [&](int f) {
        if (f == start + 2) Point(770, 440 + 24 + 5);
        Left(f == start + 4);
    };
    Wait();
    EXPECT_EQ(SkipMode, 1);
}

TEST_F(PageEndWait, HoveredButtonsLightUp) {
    int lit = 0, normalAfter = 0;
    onFrame = [&](int f) {
        if (f == 2) Point(770, 440 + 5);
        // The hook runs early in a frame, so each level is read two frames after the pointer
        // moved, when the wait has had time to react.
        if (f == 4) lit = Button(MessagePanel::BUTTON_BACKLOG).Blend().level;
        if (f == 5) Point(100, 100);
        if (f == 7) normalAfter = Button(MessagePanel::BUTTON_BACKLOG).Blend().level;
        Left(f == 8);
    };
    Wait();
    EXPECT_EQ(lit, 255);
    EXPECT_EQ(normalAfter, 128);
}

TEST_F(PageEndWait, RightClickHidesTheWindowUntilAClickThatDoesNotTurnThePage) {
    bool hidden = false, shownAgain = false;
    // The right click hides the window, the click at 10 brings it back, and only the one at 30
    // turns the page.
    onFrame = [&](int f) {
        Right(f == 3);
        if (f == 8) hidden = !TheMessagePanel->IsVisible();
        Left(f == 10 || f == 30);
        if (f == 20) shownAgain = TheMessagePanel->IsVisible();
    };
    int took = Wait();
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    EXPECT_GE(took, 30) << "the click that brought the window back did not turn the page";
}

TEST_F(PageEndWait, BacklogButtonOpensTheViewerOverAHiddenWindow) {
    TheBacklog->Append("あいう", "");
    int extrasInViewer = 0;
    bool panelHidden = false;
    onFrame = [&](int f) {
        if (f == 2) Point(770, 440 + 5);
        Left(f == 4 || f == 40);
        Right(f == 20);
        if (f == 10) {
            extrasInViewer = ExtraScreenChildren();
            panelHidden = !TheMessagePanel->IsVisible();
        }
        // The viewer was closed by the right click at 20. The pointer has to leave the backlog
        // button before the click at 40, or that click would open the viewer again.
        if (f == 30) Point(100, 100);
    };
    Wait();
    EXPECT_EQ(extrasInViewer, 3) << "dim layer, text and scroll bar";
    EXPECT_TRUE(panelHidden);
    EXPECT_TRUE(TheMessagePanel->IsVisible());
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

// Pixels of the message text's first line that are not transparent.
bool InkInFirstLine() {
    // 35 rows are one line of text at the line height that ExpectRedrawAfterFontChange checks.
    Surface32* text = TheMessagePanel->Text()->GetSurface32();
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 200; ++x)
            if (text->PixelAddress(x, y)[3] != 255) return true;
    return false;
}

// The font changes in the settings to face while the page waits: the last line is drawn again, in
// expectedFace.
void PageEndWait::ExpectRedrawAfterFontChange(const char* face, const char* expectedFace) {
    TheBacklog->Append("あいう", "");
    std::strcpy(Settings.FontName, face);
    // The panel is emptied first, so ink seen in frame 6 can only come from the redraw, which
    // takes its text from the backlog line above.
    TheMessagePanel->Text()->Clear(0);
    bool drawn = false;
    onFrame = [&](int f) {
        if (f == 3) SettingsChangedFlags |= kMessageFontChanged;
        // Looked at inside the wait, because the click at 8 turns the page and clears the text
        // again.
        if (f == 6) drawn = InkInFirstLine();
        Left(f == 8);
    };
    Wait();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(SettingsChangedFlags & kMessageFontChanged, 0u);
    EXPECT_EQ(TheMessagePanel->Text()->GetFontSize().size, 32);
    EXPECT_EQ(TheMessagePanel->Text()->GetFontSize().lineHeight, 35);
    EXPECT_EQ(TheMessagePanel->Text()->GetTextFont()->Face(), expectedFace);
    Settings.FontName[0] = '\0';
}

TEST_F(PageEndWait, FontChangeDrawsTheLastLineAgainInTheNewFont) {
    ExpectRedrawAfterFontChange("ＭＳ 明朝", "ＭＳ 明朝");
}

// No name in the settings is the default face, as when a line is typed.
TEST_F(PageEndWait, FontChangeToNoNameDrawsInTheDefaultFace) { ExpectRedrawAfterFontChange("", "ＭＳ ゴシック"); }

TEST_F(PageEndWait, QuickLoadAsksAndLoadsTheNewestQuickSave) {
    ScriptExceptionCatcher catcher;
    // Gives the hook for one round: point at quick load, click, point at an answer (x = 320 is
    // yes, 420 is no), click. The click at start + 40 turns the page if no load came of it. The
    // values are captured by copy because the hook outlives this call.
    auto pressQuickLoadThen = [&](int start, int answerX) {
        onFrame = [=, this](int f) {
            if (f == start + 2) Point(770, 440 + 24 * 4 + 5);
            if (f == start + 6) Point(answerX, 210);
            Left(f == start + 4 || f == start + 10 || f == start + 40);
        };
    };
    // No quick save: yes does nothing.
    pressQuickLoadThen(frames, 320);
    Wait();
    EXPECT_EQ(MenuRequest, 0);
    EXPECT_EQ(result, separator->NextNode());

    std::filesystem::create_directories("save");
    RunningScript = script.get();
    // A damaged newest quick save: its box, and the page waits on as before.
    std::ofstream("save/save93.dat") << "x";
    // A value no load here would set, so finding 5 afterwards shows that the damaged slot did not
    // touch it.
    LoadSlotIndex = 5;
    TextShown = 1;
    pressQuickLoadThen(frames, 320);
    {
        platform::MessageBoxRecorder boxes;
        Wait();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "93番のデータは壊れているため、ロードできません。");
    }
    EXPECT_EQ(MenuRequest, 0);
    EXPECT_EQ(result, separator->NextNode());
    EXPECT_EQ(LoadSlotIndex, 5);

    // This page number goes into the save and is compared with the prepared contents at the end.
    CurrentPage = 1;
    ASSERT_EQ(SaveToSlot(93, ""), 1);
    TextShown = 1;
    pressQuickLoadThen(frames, 420);  // no
    Wait();
    EXPECT_EQ(MenuRequest, 0);

    TextShown = 1;
    pressQuickLoadThen(frames, 320);  // yes: the next frame throws the load request
    try {
        Wait();
        FAIL() << "no load request";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, 1);
    }
    // The script still belongs to the fixture; this pointer only borrowed it.
    RunningScript = nullptr;
    // Slots are numbered from 1 and indexed from 0, so slot 93 is index 92.
    EXPECT_EQ(LoadSlotIndex, 92);
    std::optional<SlotContents> prepared = TakePreparedLoad(92);
    ASSERT_TRUE(prepared.has_value()) << "the checked slot is kept for the next run";
    EXPECT_EQ(prepared->page, 1);
    EXPECT_EQ(PanelExtras(), 0) << "the cursor went with the exception";
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(PageEndWait, QuickSaveShowsTheBannerForTwoSecondsAndNotInAReplay) {
    std::filesystem::create_directories("save");
    int bannerExtras = 0, bannerFrames = 0;
    // One hook serves all three waits below, so it counts from base. The banner's 2 s are 200
    // frames from the click at 4; the pointer leaves at 250 and the click at 300 turns the page.
    onFrame = [&](int f) {
        if (f - base == 2) Point(770, 440 + 24 * 3 + 5);
        if (f - base == 250) Point(100, 100);
        Left(f - base == 4 || f - base == 300);
        if (ExtraScreenChildren() == 2) {
            bannerExtras = 2;
            ++bannerFrames;
        }
    };
    Wait();
    EXPECT_EQ(bannerExtras, 2) << "frame and text";
    EXPECT_GE(bannerFrames, 199);
    EXPECT_LE(bannerFrames, 205);
    EXPECT_TRUE(std::filesystem::exists("save/save91.dat"));

    // The same clicks are made in a replay, where they must give neither a banner nor a second
    // file.
    ReplayMode = 1;
    TextShown = 1;
    bannerFrames = 0;
    Wait();
    EXPECT_EQ(bannerFrames, 0);
    EXPECT_FALSE(std::filesystem::exists("save/save92.dat"));
    ReplayMode = 0;

    // A save that fails says so for as long ("セーブできませんでした。").
    std::filesystem::remove_all("save");
    // A plain file now has the folder's name, so no slot can be created below it and the save has
    // to fail.
    std::ofstream("save") << "not a folder";
    TextShown = 1;
    bannerFrames = bannerExtras = 0;
    Wait();
    EXPECT_EQ(bannerExtras, 2);
    EXPECT_GE(bannerFrames, 199);
    EXPECT_LE(bannerFrames, 205);
    std::filesystem::remove("save");
}

TEST_F(PageEndWait, MenuRequestDuringTheWaitLeavesNothingBehind) {
    ScriptExceptionCatcher catcher;
    onFrame = [&](int f) {
        if (f == 5) MenuRequest = 1;
    };
    // The request leaves the wait as an exception, so the cursor has to be removed during
    // unwinding and not at the normal end.
    EXPECT_THROW(Wait(), ScriptException);
    EXPECT_EQ(PanelExtras(), 0);
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(PageEndWait, SedOnlyWaitsInAReplayAndThenEndsTheRun) {
    Compile("あ\n.SED\nい\n");
    ScriptNode* sed = Nth(ScriptNodeKind::SED, 0);
    ASSERT_NE(sed, nullptr);
    // Outside a replay the command passes straight on to the next node and leaves the text where
    // it is.
    EXPECT_EQ(ExecuteSed(*sed), sed->NextNode());
    EXPECT_EQ(TextShown, 1);

    ReplayMode = 1;
    bool quickSaveShown = true;
    onFrame = [&](int f) {
        if (f == 2) quickSaveShown = Button(MessagePanel::BUTTON_QUICK_SAVE).IsVisible();
        Left(f == 3);
    };
    // A null node ends the run. The button's state was noted during the wait, since quick save is
    // hidden only there.
    EXPECT_EQ(ExecuteSed(*sed), nullptr);
    EXPECT_FALSE(quickSaveShown);
    EXPECT_EQ(TextShown, 0);
    ReplayMode = 0;
}

TEST_F(PageEndWait, DebugJumpOnlyWithTheDebugOption) {
    // Without text the wait takes no frames, which leaves the jump request as the one thing that
    // can change the result.
    TextShown = 0;
    script->DebugJumpRequest = 1;
    std::strcpy(script->DebugJumpLabel, "L1");
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(result, separator->NextNode()) << "without -D the request waits";
    EXPECT_EQ(script->DebugJumpRequest, 1);

    // The request kept from the first wait is used now; it is not made again.
    DebugMode = 1;
    // Cleared so that kSlowFadePending can only have been set by the jump.
    PictureChangeFlags = 0;
    ScriptNode* target = script->FindLabel("L1");
    Wait();
    EXPECT_EQ(result, target);
    EXPECT_EQ(script->DebugJumpRequest, 0);
    EXPECT_EQ(PictureChangeFlags & kSlowFadePending, kSlowFadePending);
    const uint8_t* p = PictureSurface->PixelAddress(400, 300);
    EXPECT_EQ(p[0] | p[1] | p[2], 0) << "the picture turned black";
}

TEST_F(PageEndWait, DebugJumpToAMissingLabelRaisesTheLabelError) {
    DebugMode = 1;
    TextShown = 0;
    script->DebugJumpRequest = 1;
    std::strcpy(script->DebugJumpLabel, "NOPE");
    try {
        Wait();
        FAIL() << "the run would have ended";
    } catch (const ScriptError2& e) {
        // The label is looked for anywhere in the message, so its other wording is left open.
        EXPECT_NE(std::strstr(e.message, "NOPE"), nullptr);
    }
}

}  // namespace
}  // namespace presentation_test
