/*
 * Checks the backlog viewer at two levels: the functions that lay entries out as lines and convert
 * between scroll position and thumb height are called directly, then the whole viewer runs inside
 * a fixture. ShowBacklog keeps control until a right click or a menu request ends it, so a run is
 * scripted through a hook called on each frame, which sets the input and samples the screen into
 * locals that are checked afterwards. Samples are taken a frame or more after the input they
 * depend on. Runs share the global TheBacklog, so a test with two runs clears it in between.
 */
#include "presentation/backlog_viewer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/frame.h"
#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "page_wait_fixture.h"
#include "platform/input_device.h"
#include "presentation/backlog.h"
#include "presentation/sound_cues.h"
#include "script/presentation_state.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"

namespace presentation_test {
namespace {

// An entry takes its text lines plus one null separator, so the three entries fill indices 0..2,
// 3..4 and 5..8. The second has no voice and gets no icon, which makes icons[1] belong to the
// third entry: its first line is index 5, and at 24 pixels a line the icon starts at y 120.
TEST(BacklogLines, EachEntryGivesItsLinesAnEmptyLineAndAnIconBesideItsFirstLine) {
    Backlog backlog;
    backlog.Append("あ\nい", "V01");
    backlog.Append("う", "");
    backlog.Append("え\n\nお", "V02");
    BacklogLines view = MakeBacklogLines(backlog);
    ASSERT_EQ(view.lines.size(), 3u + 2u + 4u);
    EXPECT_STREQ(view.lines[1], "い");
    EXPECT_EQ(view.lines[2], nullptr);
    EXPECT_EQ(view.lines[6][0], '\n') << "the empty line inside the text";
    EXPECT_STREQ(view.lines[7], "お");
    EXPECT_EQ(view.lines[8], nullptr);
    ASSERT_EQ(view.icons.size(), 2u);
    EXPECT_EQ(view.icons[0].rect, (Rect{24, 0, 72, 48}));
    EXPECT_EQ(view.icons[1].rect, (Rect{24, 5 * 24, 72, 5 * 24 + 48}));
    EXPECT_EQ(view.icons[1].voice, "V02");
}

TEST(BacklogThumb, PositionFollowsTheViewAndTheViewTheThumb) {
    struct Case {
        int32_t top, max, y;
    };
    // The thumb travels from 36 to 532, so y = 36 + 496 * top / max, truncated: 1 of 3 gives 36 +
    // 165 = 201, and 1 of 1000 does not move it yet.
    for (Case c :
         {Case{0, 10, 36}, Case{10, 10, 532}, Case{5, 10, 284}, Case{1, 3, 201}, Case{2, 3, 366}, Case{1, 1000, 36}}) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(BacklogThumbY(c.top, c.max), c.y);
    }
    EXPECT_EQ(BacklogTopOfThumb(36, 10), 0);
    EXPECT_EQ(BacklogTopOfThumb(532, 10), 10);
    EXPECT_EQ(BacklogTopOfThumb(85, 10), 0) << "truncated: 49 * 10 / 496";
    EXPECT_EQ(BacklogTopOfThumb(86, 10), 1);
}

class BacklogViewerTest : public PageWaitFixture {
protected:
    // Each entry adds two lines, its text and the separator, and no voice icon.
    void Lines(int entries) {
        for (int i = 0; i < entries; ++i) TheBacklog->Append("あ", "");
    }
    // Runs the viewer; the hook sees the frame counted from its start.
    int Show(std::function<void(int)> hook) {
        int start = frames;
        // The hook is copied in but stays installed after the return, so locals it captures by
        // reference must outlive any later frame.
        onFrame = [=, this](int f) {
            hook(f - start);
            if (f - start == 2000) Right(true);  // never hangs
        };
        ShowBacklog();
        return frames - start;
    }
    // The viewer hands out no pointer to its thumb, so it is recognised by the part of the picture
    // its sprite shows; null when the lines fit on the screen.
    SpriteNode* Thumb() {
        for (DisplayNode* c = MainScreen->FirstChild(); c; c = c->NextSibling())
            if (auto* s = dynamic_cast<SpriteNode*>(c); s && s->Cel().source == Rect{32, 240, 56, 272}) return s;
        return nullptr;
    }
    // -1 means no thumb; real positions start at 36.
    int ThumbY() { return Thumb() ? static_cast<int>(Thumb()->Position()[1]) : -1; }
};

TEST_F(BacklogViewerTest, AnEmptyBacklogIsADimScreenWithABarAndNoThumbThatOnlyRightClickLeaves) {
    int extras = -1;
    bool thumb = true;
    uint32_t dimmed = 0;
    int took = Show([&](int f) {
        if (f == 2) {
            extras = ExtraScreenChildren();
            thumb = Thumb() != nullptr;
            dimmed = BackBufferPixel(400, 300);
        }
        // Passing the comparison on each frame also releases the key on the next one. None of
        // these three inputs may end the run, hence at least 21 frames.
        Key(platform::kKeyReturn, f == 3);
        Left(f == 5);
        Key(platform::kKeyUp, f == 7);
        Right(f == 20);
    });
    EXPECT_EQ(extras, 3);
    EXPECT_FALSE(thumb);
    EXPECT_GE(took, 21);
    EXPECT_EQ(ExtraScreenChildren(), 0);
    // A quarter of 255 is 63 (0x3F), which leaves some room for rounding.
    EXPECT_LT(dimmed & 0xFF, 0x50u) << "the blue picture shows a quarter as bright";
    WaitTick();
    EXPECT_EQ(BackBufferPixel(400, 300) & 0xFF, 0xFFu) << "and comes back whole";
}

TEST_F(BacklogViewerTest, TwentyFiveLinesDoNotScrollTwentySixStartAtTheSecond) {
    Lines(12);  // 24 lines
    TheBacklog->Append("い", "");
    EXPECT_EQ(MakeBacklogLines(*TheBacklog).lines.size(), 26u);
    int before = -2, after = -2;
    Show([&](int f) {
        if (f == 2) before = ThumbY();
        Key(platform::kKeyUp, f == 3);
        if (f == 6) after = ThumbY();
        Right(f == 8);
    });
    EXPECT_EQ(before, 532) << "the newest lines: max = 1";
    EXPECT_EQ(after, 36) << "one line up";

    TheBacklog->Clear();
    // Entries of one line only give even counts; 24 lines in one entry plus the separator make
    // exactly the 25 that fit, so max is 0.
    TheBacklog->Append("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n23\n24", "");
    ASSERT_EQ(MakeBacklogLines(*TheBacklog).lines.size(), 25u);
    int thumb = 0;
    Show([&](int f) {
        if (f == 2) thumb = ThumbY();
        Right(f == 4);
    });
    EXPECT_EQ(thumb, -1);
}

TEST_F(BacklogViewerTest, KeysWheelAndArrowsScrollAndTheThumbFollows) {
    // The view opens at the end, top 35. The samples expected below are 503, 517, 503 and 532, so
    // a step that is lost or doubled shows.
    Lines(30);  // 60 lines, max 35
    std::vector<int> ys;
    Show([&](int f) {
        Key(platform::kKeyUp, f == 2);          // 34
        Wheel(f == 4 ? 1 : (f == 7 ? -1 : 0));  // 33, then 34
        if (f == 6 || f == 9) ys.push_back(ThumbY());
        if (f == 10) Point(700, 20);  // the up arrow: 33
        Left(f == 11 || f == 15);
        if (f == 13) ys.push_back(ThumbY());
        if (f == 14) Point(700, 570);                 // the down arrow: 34
        Key(platform::kKeyDown, f == 17 || f == 19);  // 35, then it stays at the end
        if (f == 21) ys.push_back(ThumbY());
        Right(f == 22);
    });
    EXPECT_EQ(ys, (std::vector<int>{BacklogThumbY(33, 35), BacklogThumbY(34, 35), BacklogThumbY(33, 35), 532}));
}

TEST_F(BacklogViewerTest, DraggingTheThumbScrollsAndAPressWithoutAThumbStartsNoDrag) {
    Lines(30);
    int y = 0;
    Show([&](int f) {
        if (f == 2) Point(700, 540);  // on the thumb at 532, grab 8
        Left(f >= 3 && f < 10);
        if (f == 6) Point(700, 36 + 8 + 248);
        if (f == 8) y = ThumbY();
        Right(f == 12);
    });
    EXPECT_EQ(y, 284);

    TheBacklog->Clear();
    Lines(2);
    int top = -1;
    Show([&](int f) {
        // The same press as before, where the thumb would be at the end of the track, but four
        // lines need no scrolling.
        if (f == 2) Point(700, 540);
        Left(f >= 3 && f < 10);
        if (f == 6) Point(700, 100);
        if (f == 8) top = ThumbY();
        Right(f == 12);
    });
    EXPECT_EQ(top, -1);
}

TEST_F(BacklogViewerTest, AVoiceIconPlaysItsVoiceAgainAndAClickElsewhereStopsIt) {
    sound_test::NullSound sound;
    // Four seconds of tone, so silence at frame 9 comes from the click and not from the voice
    // running out.
    Write("script/sound/voice/V01.ogg", sound_test::SineOgg(1, 44100, 44100 * 4, 440));
    BaseFolder = dir.Path();
    TheBacklog->Append("あ", "V01");
    Settings.EnableVoice = 1;
    // Each starts as the opposite of what is expected, so a sample that is never taken fails the
    // test.
    bool playing = false, stopped = false, skipping = true;
    Show([&](int f) {
        if (f == 2) Point(40, 20);
        Left(f == 3 || f == 7 || f == 11);
        if (f == 5) playing = IsSoundChannelPlaying(3) == 1;
        if (f == 6) Point(400, 300);
        if (f == 9) {
            stopped = IsSoundChannelPlaying(3) == 0;
            Point(40, 20);
            SkipMode = 1;
        }
        if (f == 13) skipping = IsSoundChannelPlaying(3) == 1;
        Right(f == 15);
    });
    // These globals outlive the test and are put back before the checks.
    SkipMode = 0;
    BaseFolder.clear();
    EXPECT_TRUE(playing);
    EXPECT_STREQ(ChannelCueTable[3].name, "V01");
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(skipping) << "while skipping an icon only stops the voice";
    EXPECT_EQ(IsSoundChannelPlaying(3), 0);
}

TEST_F(BacklogViewerTest, AMenuRequestLeavesNothingOnTheScreen) {
    Lines(30);
    // Must be alive during the run: with it the menu request leaves ShowBacklog as a
    // ScriptException, so the viewer's nodes have to go during unwinding.
    ScriptExceptionCatcher catcher;
    try {
        Show([&](int f) {
            if (f == 4) MenuRequest = 1;
        });
        FAIL();
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

}  // namespace
}  // namespace presentation_test
