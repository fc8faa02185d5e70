/*
 * Drives the blocking screens (question, banner, picture pages, logo, picture with wait) frame by
 * frame with simulated input. Run installs a hook that is called with the frame number counted
 * from the start of the screen; the hook presses buttons, moves the cursor and samples pixels
 * while the screen runs, and Run answers how many frames it took. The tests judge a screen by its
 * answer, by that length and by the children it leaves on the main screen. ExpectCleanExit covers
 * the other way out, where a menu request ends the screen with a ScriptException.
 */
#include "presentation/prompts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/frame.h"
#include "app/input.h"
#include "app/menu_request.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "page_wait_fixture.h"
#include "platform/input_device.h"
#include "presentation/text_layer.h"

namespace presentation_test {
namespace {

class PromptsTest : public PageWaitFixture {
protected:
    // Runs a screen; the hook sees the frame counted from its start. Answers the frames it took.
    template <class Screen>
    int Run(Screen&& screen, std::function<void(int)> hook) {
        int start = frames;
        // Hook and start count are copied into the stored function, which outlives this call. What
        // a hook captured by reference must still exist whenever a later frame calls it.
        onFrame = [=, this](int f) { hook(f - start); };
        screen();
        return frames - start;
    }
    // Takes the first text layer among the main screen's children, or null when there is none.
    // RedIn uses the result unchecked, so it may be called only while a prompt is showing.
    TextLayer* PromptText() {
        for (DisplayNode* c = MainScreen->FirstChild(); c; c = c->NextSibling())
            if (auto* t = dynamic_cast<TextLayer*>(c)) return t;
        return nullptr;
    }
    // Whether some drawn pixel of the text layer's area is mostly red.
    bool RedIn(const Rect& area) {
        Surface32* s = PromptText()->GetSurface32();
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint8_t* p = s->PixelAddress(x, y);
                // The bytes are blue, green, red and transparency, where 0 is opaque. A pixel
                // counts when it is more opaque than not, strong in red and weak in green; white
                // text fails on green. Blue is not looked at.
                if (p[3] < 128 && p[2] > 200 && p[1] < 60) return true;
            }
        return false;
    }
    // Searches backwards from the last child, so of several sprites the last one in child order is
    // taken.
    SpriteNode* TopSprite() {
        for (DisplayNode* c = MainScreen->LastChild(); c; c = c->PrevSibling())
            if (auto* s = dynamic_cast<SpriteNode*>(c)) return s;
        return nullptr;
    }
    // Leaves the screen through a menu request: nothing of it may be left.
    template <class Screen>
    void ExpectCleanExit(Screen&& screen) {
        ScriptExceptionCatcher catcher;
        // Stays -1 when the screen returns normally, so the check for code 0 also proves that the
        // exception was thrown.
        int code = -1;
        try {
            Run(screen, [&](int f) {
                if (f == 6) MenuRequest = 1;
            });
        } catch (const ScriptException& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ExtraScreenChildren(), 0);
    }

    // Given in the text layer's own pixels, as RedIn reads them. The positions passed to Point are
    // counted differently: (320, 210) hits the first word although 210 lies outside 42 to 74.
    const Rect yesArea{264, 42, 328, 74};
    const Rect noArea{360, 42, 456, 74};
};

TEST_F(PromptsTest, QuestionIgnoresCancelRightClickAndClicksBesideTheWords) {
    int answer = -1;
    // A right click at frame 3, Escape at 6 and a left click beside the words at 10 must all be
    // ignored. Had one of them ended the question, it would have taken fewer than 30 frames; the
    // click at frame 30 on the first word answers 1.
    int took = Run([&] { answer = AskYesNo("ロードしてもよろしいですか？"); },
                   [&](int f) {
                       Right(f == 3);
                       Key(platform::kKeyEscape, f == 6);
                       if (f == 8) Point(380, 210);  // between the words
                       Left(f == 10);
                       if (f == 12) Point(320, 210);
                       Left(f == 10 || f == 30);
                   });
    EXPECT_EQ(answer, 1);
    EXPECT_GE(took, 30);
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(PromptsTest, TheWordUnderTheCursorTurnsRedAndTheOtherWhiteInTheSameFrame) {
    bool yesRed = false, yesWhiteAgain = false, noRed = false;
    int answer = -1;
    Run([&] { answer = AskYesNo("はい？"); },
        [&](int f) {
            if (f == 2) Point(320, 210);
            if (f == 4) yesRed = RedIn(yesArea);
            if (f == 5) Point(420, 210);
            // The cursor moved in frame 5. Both words are sampled in the same later frame, so a
            // state with both red or both white would be caught.
            if (f == 6) {
                yesWhiteAgain = !RedIn(yesArea);
                noRed = RedIn(noArea);
            }
            Left(f == 8);
        });
    EXPECT_TRUE(yesRed);
    EXPECT_TRUE(yesWhiteAgain);
    EXPECT_TRUE(noRed);
    EXPECT_EQ(answer, 0);
}

TEST_F(PromptsTest, BannerStartsItsTimeWhenTheButtonIsLetGoAndAClickEndsItEarly) {
    Left(true);
    WaitTick();  // held when the banner comes
    // The button is held up to frame 49 and let go at 50. From there 2000 ms at 10 ms a frame make
    // 200 frames, so the banner ends at about frame 250, with 3 frames of slack.
    int took = Run([] { ShowNoticeBanner("セーブしました", 2000); }, [&](int f) { Left(f < 50); });
    EXPECT_GE(took, 50 + 200);
    EXPECT_LE(took, 50 + 203);
    EXPECT_EQ(ExtraScreenChildren(), 0);

    // Here the button is up from the start, and a click at frame 30 cuts the 200 frames short.
    took = Run([] { ShowNoticeBanner("セーブしました", 2000); }, [&](int f) { Left(f == 30); });
    EXPECT_LE(took, 34);
}

class PicturePagesTest : public PromptsTest {
protected:
    void SetUp() override {
        PromptsTest::SetUp();
        WritePicture("title/rm_parts", 106, 162, 0x00FF00);
        for (int i = 1; i <= 4; ++i) WritePicture("title/rm_base" + std::to_string(i), 800, 600, kPageColours[i - 1]);
    }
    // One distinct colour per page, so a single pixel tells which page is shown. Page i has the
    // colour at index i - 1.
    static constexpr uint32_t kPageColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
};

TEST_F(PicturePagesTest, TheManualWrapsBothWays) {
    std::vector<uint32_t> shown;
    // The first page shows at frame 2. The click at 5 on "previous" wraps to the fourth page, the
    // one at 15 on "next" wraps back to the first, the one at 25 goes on to the second, and the
    // one at 35 closes.
    Run([] { ShowPicturePages(); },
        [&](int f) {
            if (f == 2) shown.push_back(BackBufferPixel(100, 100));
            if (f == 3) Point(580, 550);  // previous
            Left(f == 5 || f == 15 || f == 25 || f == 35);
            if (f == 8) shown.push_back(BackBufferPixel(100, 100));
            if (f == 12) Point(650, 550);  // next
            if (f == 18) shown.push_back(BackBufferPixel(100, 100));
            if (f == 28) shown.push_back(BackBufferPixel(100, 100));
            if (f == 32) Point(720, 550);  // close
        });
    EXPECT_EQ(shown, (std::vector<uint32_t>{kPageColours[0], kPageColours[3], kPageColours[0], kPageColours[1]}));
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(PicturePagesTest, RightClickLeavesAndAMenuRequestLeavesNothingBehind) {
    int took = Run([] { ShowPicturePages(); }, [&](int f) { Right(f == 4); });
    EXPECT_LE(took, 6);
    EXPECT_EQ(ExtraScreenChildren(), 0);
    ExpectCleanExit([] { ShowPicturePages(); });
}

TEST_F(PicturePagesTest, QuestionAndBannerLeaveNothingBehindAMenuRequest) {
    ExpectCleanExit([] { AskYesNo("？"); });
    // The banner would last some 200 frames by itself, so the request at frame 6 comes well before
    // its own end.
    ExpectCleanExit([] { ShowNoticeBanner("セーブしました", 2000); });
}

class BrandLogoTest : public PromptsTest {
protected:
    void SetUp() override {
        PromptsTest::SetUp();
        WritePicture("brand", 800, 600, 0xFFFFFF);
    }
    // Answers -1 when no sprite is on the screen, which cannot be mistaken for a blend level of 0.
    int Level() { return TopSprite() ? TopSprite()->Blend().level : -1; }
};

TEST_F(BrandLogoTest, FadesInHoldsFiveSecondsAndFadesOut) {
    std::vector<int> levels;
    int took = Run([] { ShowBrandLogo(); }, [&](int f) { levels.push_back(Level()); });
    // 0 to 252 and 255: 65 frames; 5000 ms at 10 ms a frame; 255 down to 3, then 0.
    EXPECT_EQ(levels[1], 4);
    // The level rises by 4 a frame from 0: index 63 holds 63 x 4 = 252, and as the next step would
    // pass 255, index 64 holds 255.
    EXPECT_EQ(levels[64], 255);
    // The fade-out from 255 to 3 in steps of 4 has (255 - 3) / 4 + 1 = 64 levels. Together that
    // gives 629 frames, and up to 631 with the final 0 and a frame of slack.
    EXPECT_GE(took, 65 + 500 + 64);
    EXPECT_LE(took, 65 + 500 + 66);
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(BrandLogoTest, ClicksJumpToFullBrightnessAndBlankTheLogo) {
    std::vector<int> levels;
    int took = Run([] { ShowBrandLogo(); },
                   [&](int f) {
                       levels.push_back(Level());
                       Left(f == 10 || f == 20 || f == 30);
                   });
    // Without the click at frame 10 the level would be only about 12 x 4 = 48 here.
    EXPECT_EQ(levels[12], 255) << "the fade-in ends at the click";
    // The click at 20 ends the hold, the one at 30 the fade-out.
    EXPECT_LE(took, 34);
    EXPECT_EQ(ExtraScreenChildren(), 0);
    ExpectCleanExit([] { ShowBrandLogo(); });
}

class PictureAndWaitTest : public PromptsTest {};

TEST_F(PictureAndWaitTest, ComposesTheBaseAndEachLayerDigitAndAnswersTheButton) {
    WritePicture("abc0000", 800, 600, 0x0000FF);
    WritePicture("abc1000", 100, 100, 0x00FF00);
    WritePicture("abc0030", 50, 50, 0xFF0000);
    int answer = -1;
    uint32_t base = 0, layer = 0, last = 0;
    // The digits after "abc" each stand for a layer, and 0 means none: abc1030 is the base
    // abc0000, then abc1000, then abc0030.
    Run([&] { answer = ShowPictureAndWait("abc1030"); },
        [&](int f) {
            if (f == 2) {
                // The layers are 100 and 50 pixels square: (400, 400) lies outside both, (80, 80)
                // inside the larger one alone, and (10, 10) inside both, where the later layer
                // must cover the earlier.
                base = BackBufferPixel(400, 400);
                layer = BackBufferPixel(80, 80);
                last = BackBufferPixel(10, 10);
            }
            Right(f == 4);
        });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(base, 0x0000FFu);
    EXPECT_EQ(layer, 0x00FF00u);
    EXPECT_EQ(last, 0xFF0000u);

    // The left button answers 1 where the right one above answered 0.
    Run([&] { answer = ShowPictureAndWait("abc"); },
        [&](int f) {
            if (f == 2) last = BackBufferPixel(10, 10);
            Left(f == 4);
        });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(last, 0x0000FFu) << "a short code is the base alone";
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

TEST_F(PictureAndWaitTest, AnExceptionTakesThePictureDown) {
    WritePicture("abc0000", 800, 600, 0x0000FF);
    ExpectCleanExit([] { ShowPictureAndWait("abc0000"); });
    // The base picture exists, so it is the layer for the last digit that fails, and the base must
    // not stay on the screen.
    EXPECT_THROW(ShowPictureAndWait("abc0001"), ExceptionHandle) << "a missing layer picture";
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

// A code becomes entry names: one that no script could write never reaches the pack or the folder,
// also where a file of that path is there.
TEST_F(PictureAndWaitTest, ACodeThatIsNoScriptWordIsNotFound) {
    std::filesystem::create_directories(dir.Path() + "/a");
    WritePicture("a/b0000", 800, 600, 0x0000FF);
    // A separator in a full code and in a short one, a step out of the folder, and an empty code.
    // The short "a/b" would lead to the same file as "a/b0000" if it were completed like "abc".
    for (const char* code : {"a/b0000", "a/b", "../abc0", ""}) {
        try {
            ShowPictureAndWait(code);
            ADD_FAILURE() << code;
        } catch (const ExceptionHandle& e) {
            EXPECT_NE(std::string(e.message).find("file not found"), std::string::npos) << e.message;
        }
    }
    EXPECT_EQ(ExtraScreenChildren(), 0);
}

}  // namespace
}  // namespace presentation_test
