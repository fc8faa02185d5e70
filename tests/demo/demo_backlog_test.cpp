// The demo title page by page: clicks turn its pages, and the backlog button of the message window
// shows the lines read so far over the dimmed picture.
#include <gtest/gtest.h>

#include <string>

#include "demo_title.h"
#include "dxdraw/surfaces.h"

namespace demo_test {
namespace {

std::string ClickAt(int frame) {
    return "at " + std::to_string(frame) + " mouse down left\nat " + std::to_string(frame + 2) + " mouse up left\n";
}

// Near-white pixels in a rectangle of a capture.
int WhiteIn(Surface* capture, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t* p = capture->PixelAddress(x, y);
            n += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    return n;
}

TEST(DemoBacklog, PagesTurnOnClicksAndTheBacklogShowsTheLinesRead) {
    DemoGame game;
    std::string playback = "clock virtual 16\nat 10 mouse move 572 372\n" + ClickAt(30);
    for (int f = 200; f <= 440; f += 60)
        playback += "at " + std::to_string(f - 2) + " capture page" + std::to_string(f) + ".png\n" + ClickAt(f);
    playback += "at 560 mouse move 770 445\n" + ClickAt(570) + "at 620 capture backlog.png\n";
    playback += "at 640 mouse down right\nat 642 mouse up right\nat 660 capture after.png\nat 661 key down F12\n";
    ASSERT_EQ(game.Play(playback), 0);

    Surface* before = LoadCapture(game.Bin("page440.png"));
    Surface* backlog = LoadCapture(game.Bin("backlog.png"));
    Surface* after = LoadCapture(game.Bin("after.png"));
    ASSERT_TRUE(before && backlog && after);
    EXPECT_GT(WhiteIn(before, 24, 444, 760, 480), 200) << "a page's text in the window";
    EXPECT_GT(WhiteIn(backlog, 124, 0, 676, 600), 2000) << "the lines read, in the viewer's text area";
    EXPECT_EQ(WhiteIn(backlog, 24, 444, 760, 480) < WhiteIn(backlog, 124, 0, 676, 440), true);
    EXPECT_GT(WhiteIn(after, 24, 444, 760, 480), 200) << "the window again after the right click";
    for (Surface* s : {before, backlog, after}) s->Release();
}

}  // namespace
}  // namespace demo_test
