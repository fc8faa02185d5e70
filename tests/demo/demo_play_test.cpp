// The game plays the demo title that the build made, headless under the playback driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "test_support/temp_dir.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

// A copy of the game in bin/ of a folder of its own, whose "../data/" is the built title.
class DemoGame {
public:
    DemoGame() {
        fs::create_directories(dir_.Path() + "/bin");
        fs::copy_file(BuildDir() + "/bin/orventis", Bin("orventis"));
        fs::create_directory_symlink(BuildDir() + "/data", dir_.Path() + "/data");
    }
    // Runs the playback (a quit after it) and answers the exit code.
    int Play(const std::string& playback) const {
        dir_.Write("bin/play.txt", playback);
        std::string command = "cd '" + Bin("") + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                              "ORVENTIS_PLAYBACK=play.txt timeout -k 10 120 ./orventis 2>stderr.txt >/dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Bin(const std::string& name) const { return dir_.Path() + "/bin/" + name; }

private:
    test_support::TempDir dir_;
};

// Pixels of the first text row of the message window that are near white: the typed glyphs.
int InkInFirstTextRow(const std::string& png) {
    std::ifstream in(png, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty()) return -1;
    Surface* picture = CreateSurface(32);
    if (!picture->LoadFromBytes(bytes)) {
        picture->Release();
        return -1;
    }
    int ink = 0;
    for (int y = 444; y < 480; ++y)
        for (int x = 24; x < 760; ++x) {
            const uint8_t* p = picture->PixelAddress(x, y);
            ink += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    picture->Release();
    return ink;
}

// Before the first line nothing is typed; the first page then shows its text in the message window.
TEST(DemoPlay, FirstPageShowsItsTextInTheMessageWindow) {
    DemoGame game;
    std::string playback = "clock virtual 16\nat 10 capture early.png\nat 10 mouse move 572 372\n";
    // Clicks over the title's new-game button shorten the logo, start the game and turn its pages.
    for (int f = 30; f <= 600; f += 30)
        playback += "at " + std::to_string(f) + " mouse down left\nat " + std::to_string(f + 2) + " mouse up left\n";
    const int firstFrame = 200, lastFrame = 900, step = 20;
    for (int f = firstFrame; f <= lastFrame; f += step)
        playback += "at " + std::to_string(f) + " capture f" + std::to_string(f) + ".png\n";
    playback += "at " + std::to_string(lastFrame + 1) + " key down F12\n";
    ASSERT_EQ(game.Play(playback), 0);
    EXPECT_EQ(InkInFirstTextRow(game.Bin("early.png")), 0);
    std::optional<int> firstText;
    for (int f = firstFrame; f <= lastFrame && !firstText; f += step)
        if (InkInFirstTextRow(game.Bin("f" + std::to_string(f) + ".png")) > 200) firstText = f;
    ASSERT_TRUE(firstText) << "no capture shows text in the message window";
}

}  // namespace
}  // namespace demo_test
