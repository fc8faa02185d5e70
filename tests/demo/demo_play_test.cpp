// The game plays the demo title that the build made, headless under the playback driver.
#include <gtest/gtest.h>

#include <optional>

#include "demo_title.h"

namespace demo_test {
namespace {

// Pixels of the first text row of the message window that are near white: the typed glyphs.
int InkInFirstTextRow(const std::string& png) { return NearWhitePixels(png, 24, 444, 760, 480); }

std::string Capture(int frame) { return std::string("f").append(std::to_string(frame)).append(".png"); }

// Before the first line nothing is typed; the first page then shows its text in the message window.
TEST(DemoPlay, FirstPageShowsItsTextInTheMessageWindow) {
    DemoGame game;
    std::string playback = "clock virtual 16\nat 0 capture early.png\nat 10 mouse move 572 372\n";
    // Clicks over the title's new-game button start the game and turn its pages.
    for (int f = 30; f <= 600; f += 30)
        playback.append("at ")
            .append(std::to_string(f))
            .append(" mouse down left\nat ")
            .append(std::to_string(f + 2))
            .append(" mouse up left\n");
    const int firstFrame = 200, lastFrame = 900, step = 20;
    for (int f = firstFrame; f <= lastFrame; f += step)
        playback.append("at ").append(std::to_string(f)).append(" capture ").append(Capture(f)).append("\n");
    playback.append("at ").append(std::to_string(lastFrame + 1)).append(" key down F12\n");
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_EQ(InkInFirstTextRow(game.Bin("early.png")), 0);
    std::optional<int> firstText;
    for (int f = firstFrame; f <= lastFrame && !firstText; f += step)
        if (InkInFirstTextRow(game.Bin(Capture(f))) > 200) firstText = f;
    ASSERT_TRUE(firstText) << "no capture shows text in the message window";
}

}  // namespace
}  // namespace demo_test
