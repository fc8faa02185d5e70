// The demo title's first scene as the game shows it: its background and its character, and its music.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"

namespace demo_test {
namespace {

// The first scene: ".GRP SKY1000" (SKY0000 under SKY1000), then ".CHR L000101" and more faces of the
// same girl (L000100, her body, at x 401 where the faces change).
constexpr int kCharacterX = 401;
constexpr int kWindowTop = 400;  // the message window covers what is below
constexpr int kTolerance = 2;

struct Probe {
    int x, y;
    uint8_t b, g, r;
    bool onCharacter;
};

bool Opaque(const Picture& p, int x, int y) { return p.Alpha(x, y) == 255; }
bool Clear(const Picture& p, int x, int y) { return p.Alpha(x, y) == 0; }

// Points of the scene whose colour the pictures decide alone (no partly transparent pixel over them and
// no face, which changes from line to line): on the girl's body, and on the sky beside her.
std::vector<Probe> SceneProbes() {
    ArchiveHandle script = OpenPack("script");
    std::optional<Picture> sky = LoadPicture(script.get(), "SKY0000");
    std::optional<Picture> stars = LoadPicture(script.get(), "SKY1000");
    std::optional<Picture> body = LoadPicture(script.get(), "L000100");
    std::vector<Picture> faces;
    for (const char* face : {"L000001", "L000002", "L000003"}) faces.push_back(*LoadPicture(script.get(), face));
    std::vector<Probe> probes;
    if (!sky || !stars || !body) return probes;
    auto noFace = [&](int x, int y) {
        for (const Picture& f : faces)
            if (x < f.Width() && y < f.Height() && !Clear(f, x, y)) return false;
        return true;
    };
    for (int y = 20; y < kWindowTop - 10; y += 23)
        for (int x = 7; x < 800; x += 31) {
            const int cx = x - kCharacterX;
            const bool onBody = cx >= 0 && cx < body->Width() && y < body->Height();
            if (onBody && !noFace(cx, y)) continue;
            const uint8_t* p = nullptr;
            const bool onCharacter = onBody && Opaque(*body, cx, y);
            if (onCharacter) {
                p = body->Pixel(cx, y);
            } else if (!onBody || Clear(*body, cx, y)) {
                if (Opaque(*stars, x, y))
                    p = stars->Pixel(x, y);
                else if (Clear(*stars, x, y))
                    p = sky->Pixel(x, y);
            }
            if (p) probes.push_back({x, y, p[0], p[1], p[2], onCharacter});
        }
    return probes;
}

std::string Click(int frame) {
    return "at " + std::to_string(frame) + " mouse down left\nat " + std::to_string(frame + 2) + " mouse up left\n";
}

// Clicks over the title's new-game button: the logo is cut short and the game starts.
std::string StartClicks() { return "at 10 mouse move 572 372\n" + Click(30) + Click(60) + Click(90); }

// Probes the capture matches.
int Matching(Surface* capture, const std::vector<Probe>& probes) {
    int n = 0;
    for (const Probe& probe : probes) {
        const uint8_t* c = capture->PixelAddress(probe.x, probe.y);
        n += std::abs(c[0] - probe.b) <= kTolerance && std::abs(c[1] - probe.g) <= kTolerance &&
             std::abs(c[2] - probe.r) <= kTolerance;
    }
    return n;
}

TEST(DemoScene, TheFirstSceneShowsItsBackgroundAndItsCharacter) {
    const std::vector<Probe> probes = SceneProbes();
    ASSERT_GE(probes.size(), 100u);
    int onCharacter = 0;
    for (const Probe& p : probes) onCharacter += p.onCharacter;
    ASSERT_GE(onCharacter, 20);

    DemoGame game;
    std::string playback = "clock virtual 16\n" + StartClicks();
    // Then a click now and then turns the pages.
    for (int f = 160; f <= 1000; f += 80) playback += Click(f);
    const int first = 200, last = 1000, step = 20;
    for (int f = first; f <= last; f += step)
        playback += "at " + std::to_string(f) + " capture f" + std::to_string(f) + ".png\n";
    playback += "at " + std::to_string(last + 1) + " key down F12\n";
    ASSERT_EQ(game.Play(playback), 0);

    std::optional<int> shown;
    int best = 0;
    for (int f = first; f <= last && !shown; f += step) {
        Surface* capture = LoadCapture(game.Bin(std::string("f").append(std::to_string(f)).append(".png")));
        ASSERT_NE(capture, nullptr) << f;
        int n = Matching(capture, probes);
        capture->Release();
        best = std::max(best, n);
        if (n == static_cast<int>(probes.size())) shown = f;
    }
    EXPECT_TRUE(shown) << "no capture shows the scene; best " << best << " of " << probes.size() << " probes";
    std::optional<std::vector<uint8_t>> errors = platform::ReadWholeFile(game.Bin("stderr.txt"));
    ASSERT_TRUE(errors);
    EXPECT_EQ(std::string(errors->begin(), errors->end()).find("Script Error"), std::string::npos);
}

// The output of SDL's disk driver over the start of the first page, when only music is on.
double OutputRms(const DemoGame& game, bool music) {
    game.WriteBin("orventis.ini", std::string("[ORVENTIS]\nDisplaySpeed=1\nEnableVoice=0\nEnableSe=0\nEnableBgm=") +
                                      (music ? "1" : "0") + "\nBgmVolume=100\nMainVolume=100\n");
    EXPECT_EQ(game.Play(StartClicks() + "at 220 key down F12\n", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=output.raw"),
              0);
    std::optional<std::vector<uint8_t>> raw = platform::ReadWholeFile(game.Bin("output.raw"));
    EXPECT_TRUE(raw) << "no output";
    if (!raw) return -1;
    // Half a second up to a tenth of a second before the end, when the game has long been running.
    constexpr size_t kSecond = 44100 * 2 * 2;
    if (raw->size() < kSecond) return -1;
    double sum = 0;
    size_t n = 0;
    for (size_t i = raw->size() - kSecond * 6 / 10; i + 2 <= raw->size() - kSecond / 10; i += 2, ++n) {
        const auto s = static_cast<int16_t>((*raw)[i] | ((*raw)[i + 1] << 8));
        sum += static_cast<double>(s) * s;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

TEST(DemoScene, ItsMusicIsHeard) {
    // The two games run side by side: the disk driver writes in real time. Both copies of the program
    // are made before either starts: a copy still open for writing when the other thread starts its game
    // would be inherited by that child, and the copy could then not be run ("text file busy").
    const DemoGame musicGame;
    const DemoGame silentGame;
    std::future<double> withMusicRun = std::async(std::launch::async, [&] { return OutputRms(musicGame, true); });
    const double without = OutputRms(silentGame, false);
    const double withMusic = withMusicRun.get();
    EXPECT_GT(withMusic, 100.0);
    EXPECT_GE(without, 0.0) << "output too short";
    EXPECT_LT(without, 1.0);
}

}  // namespace
}  // namespace demo_test
