// Ctrl+Z over the demo title under the playback driver: after the question, the page before the one
// being read comes back with its picture and text.
#include <gtest/gtest.h>

#include <string>

#include "demo_title.h"

namespace demo_test {
namespace {

constexpr int kStoryX = 572, kStoryY = 372;  // over the picture: no button, no hover

// The title's new game, then the pages turned by clicks: the second page ("僕、…", the dusk picture)
// waits from about frame 740, the third ("気がつくと…", the night sky) from about 940.
std::string StartAndTurnTwoPages() {
    return "clock virtual 16\n" + At(10, "mouse move 572 372") + ClickAt(30, kStoryX, kStoryY) +
           ClickAt(60, kStoryX, kStoryY) + ClickAt(90, kStoryX, kStoryY) + ClickAt(600, kStoryX, kStoryY) +
           At(780, "capture second.png") + ClickAt(800, kStoryX, kStoryY) + At(990, "capture third.png");
}

std::string CtrlZ(int frame) {
    return At(frame, "key down Left Ctrl") + At(frame + 2, "key down Z") + At(frame + 4, "key up Z") +
           At(frame + 6, "key up Left Ctrl");
}

TEST(DemoGoBack, CtrlZAtTheThirdPageShowsTheSecondPageAgain) {
    DemoGame game;
    const std::string playback = StartAndTurnTwoPages() + CtrlZ(1000) + At(1030, "answer yes") +
                                 CaptureEvery("after", 1300, 1400, 8) + At(1410, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    ASSERT_FALSE(SameSceneOutsidePanelButtons(game.Bin("second.png"), game.Bin("third.png")))
        << "the third page was not reached";
    EXPECT_TRUE(AnyCaptureShowsScene(game, "second.png", "after", 1300, 1400, 8))
        << "no capture after going back shows the second page as it was";
}

// Answering no leaves the third page as it is.
TEST(DemoGoBack, AnsweringNoStaysOnThePage) {
    DemoGame game;
    const std::string playback = StartAndTurnTwoPages() + CtrlZ(1000) + At(1030, "answer no") +
                                 CaptureEvery("after", 1100, 1200, 8) + At(1210, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_TRUE(AnyCaptureShowsScene(game, "third.png", "after", 1100, 1200, 8))
        << "the page changed after answering no";
}

}  // namespace
}  // namespace demo_test
