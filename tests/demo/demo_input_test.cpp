// The demo title worked as a player works it: quick clicks and key taps, keys that close a dialog, and a
// save made from the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"

namespace demo_test {
namespace {

// Pixels of the rectangle (left, top, right, bottom) that differ between two captures; -1 when one cannot
// be read.
int Changes(const std::string& a, const std::string& b, int left, int top, int right, int bottom) {
    Surface* x = LoadCapture(a);
    Surface* y = LoadCapture(b);
    int changed = x && y ? 0 : -1;
    for (int row = top; changed >= 0 && row < bottom; ++row)
        for (int col = left; col < right; ++col) {
            const uint8_t* p = x->PixelAddress(col, row);
            const uint8_t* q = y->PixelAddress(col, row);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    if (x) x->Release();
    if (y) y->Release();
    return changed;
}

// The message window's text rows, the panel's buttons and the page-end cursor aside.
int TextChanges(const std::string& a, const std::string& b) { return Changes(a, b, 24, 444, 740, 580); }

// The title's new game clicked; the first page waits from about frame 380 on. A quick click has its
// press and release in one frame.
std::string NewGame(bool quick = false) {
    return "clock virtual 16\n" + At(10, "mouse move 572 372") + At(30, "mouse down left") +
           At(quick ? 30 : 32, "mouse up left");
}

TEST(DemoInput, APressAndReleaseInOneFrameStartsTheGameAndTurnsThePage) {
    DemoGame game;
    std::string playback = NewGame(true) + At(460, "capture first.png") + At(480, "mouse down left") +
                           At(480, "mouse up left") + At(560, "capture second.png") + At(561, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_GT(TextChanges(game.Bin("first.png"), game.Bin("second.png")), 500);
}

// Return on OK in the name dialog and Alt+Return both leave the page as it is; Return alone turns it.
TEST(DemoInput, TheReturnThatClosesTheNameDialogAndAltReturnDoNotTurnThePage) {
    DemoGame game;
    std::string playback = NewGame() + At(460, "capture before.png") + At(480, "menu 40029") +
                           At(486, "capture dialog.png") + At(490, "key down Return") + At(500, "key up Return") +
                           At(540, "capture named.png") + At(560, "key down Left Alt") + At(562, "key down Return") +
                           At(566, "key up Return") + At(568, "key up Left Alt") + At(620, "capture alt.png") +
                           At(640, "key down Return") + At(642, "key up Return") + At(720, "capture turned.png") +
                           At(721, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_GT(Changes(game.Bin("before.png"), game.Bin("dialog.png"), 250, 230, 550, 350), 5000) << "the dialog";
    EXPECT_EQ(TextChanges(game.Bin("before.png"), game.Bin("named.png")), 0);
    EXPECT_EQ(TextChanges(game.Bin("before.png"), game.Bin("alt.png")), 0);
    EXPECT_GT(TextChanges(game.Bin("before.png"), game.Bin("turned.png")), 500);
}

// Near-white pixels of the notice banner's text row.
int BannerInk(const std::string& png) { return NearWhitePixels(png, 288, 348, 512, 380, 230); }

// Down then Return in the save dialog saves into the first slot and shows "セーブしました" for two seconds.
TEST(DemoInput, ASaveFromTheKeyboardShowsItsBanner) {
    DemoGame game;
    std::string playback = NewGame() + At(460, "capture before.png") + At(480, "menu 40010") +
                           At(490, "key down Down") + At(492, "key up Down") + At(500, "key down Return") +
                           At(506, "key up Return") + At(530, "capture banner.png") + At(620, "capture later.png") +
                           At(700, "capture gone.png") + At(701, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_TRUE(platform::ReadWholeFile(game.Bin("save/save01.dat")));
    int none = BannerInk(game.Bin("before.png"));
    EXPECT_GT(BannerInk(game.Bin("banner.png")), none + 300);
    EXPECT_GT(BannerInk(game.Bin("later.png")), none + 300) << "the banner stays its two seconds";
    EXPECT_EQ(BannerInk(game.Bin("gone.png")), none);
}

}  // namespace
}  // namespace demo_test
