// The demo title played as a player would, in one run of the program: the brand logo, the title screen,
// a new game to its first choice, a save in a slot, an ending and its credits, the extras (the album, a
// scene replay, the music mode), the load of the slot, and the exit from the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"
#include "screens/save_slot_format.h"
#include "screens/system_data.h"

namespace demo_test {
namespace {

// A click every 20 frames from first to last, by turns where the first option of a choice lies and over
// the A button of the turn selector: each turns a page, takes the first option or the A button, and
// touches nothing on the title screen.
std::string Clicking(int first, int last) {
    std::string lines;
    for (int f = first, i = 0; f < last; f += 20, ++i) lines += i % 2 ? ClickAt(f, 100, 300) : ClickAt(f, 400, 168);
    return lines;
}

// Where things are: the title's buttons, the extra menu's buttons and the thumbnail pages' back button.
constexpr int kButtonX = 572;
constexpr int kNewGameY = 372, kLoadY = 420, kExtrasY = 516, kExitY = 564;
constexpr int kAlbumY = 324, kReplayY = 372, kMusicY = 420, kSubMenuBackY = 564;
constexpr int kBackX = 745, kBackY = 560;
constexpr int kThumbnailW = 140, kThumbnailH = 105;

// The frames of the plan, after the brand logo.
constexpr int kSaveFrame = 1060;        // the page after the first choice is typed
constexpr int kTitleAgainFrame = 4550;  // the credits have ended
constexpr int kLoadedFirst = 6040, kLoadedLast = 6200;

std::string Plan() {
    std::string p = "clock virtual 16\n" + At(10, "mouse move 572 372") + At(28, "capture title.png");
    for (int f : {30, 60, 90}) p += ClickAt(f, kButtonX, kNewGameY);  // new game, then the first page
    p += Clicking(150, 1000);                                         // to the first choice; its first option
    p += At(kSaveFrame - 1, "capture saved.png") + At(kSaveFrame, "menu 40010") +
         ClickAt(kSaveFrame + 4, 192, 187) +  // the line of slot 3
         ClickAt(kSaveFrame + 12, 638, 417);  // セーブ
    p += Clicking(1300, 4500) + At(kTitleAgainFrame, "capture title_again.png");
    // The extras: the album and the sky group to its first picture again, a replay of the roof scene,
    // the second track of the music mode.
    p += ClickAt(4600, kButtonX, kExtrasY) + ClickAt(4660, kButtonX, kAlbumY) + At(4700, "capture album.png");
    p += ClickAt(4740, 170, 192) + At(4790, "capture group1.png") + ClickAt(4800, 400, 300) +
         At(4850, "capture group2.png") + ClickAt(4860, 400, 300) + At(4910, "capture group3.png") +
         ClickAt(4920, 400, 300, "right") + ClickAt(4980, kBackX, kBackY);
    p += ClickAt(5040, kButtonX, kReplayY) + At(5090, "capture scenes.png") + ClickAt(5100, 330, 192) +
         At(5250, "capture replay.png");
    for (int f = 5160; f < 5500; f += 20) p += ClickAt(f, 400, 300);
    p += At(5510, "capture scenes_after.png") + ClickAt(5520, kBackX, kBackY);
    p += ClickAt(5580, kButtonX, kMusicY) + ClickAt(5640, 400, 255) + At(5680, "capture music.png") +
         ClickAt(5700, kBackX, kBackY) + ClickAt(5760, kButtonX, kSubMenuBackY);
    // The slot from the title's load button; back to the title from the menu; the exit button.
    p += ClickAt(5820, kButtonX, kLoadY) + ClickAt(5880, 638, 417);  // OK
    for (int f = kLoadedFirst; f <= kLoadedLast; f += 8) p += At(f, "capture loaded" + std::to_string(f) + ".png");
    return p + At(6220, "menu 40003") + ClickAt(6320, kButtonX, kExitY);
}

// The share of the sample points of the capture's w x h area at (x, y) that show the picture's area at
// (px, py) within a small difference; points where the picture lets what is under it through are not
// counted.
double Likeness(Surface* capture, const Picture& picture, int x, int y, int px, int py, int w, int h) {
    int alike = 0, count = 0;
    for (int dy = 0; dy < h; dy += 7)
        for (int dx = 0; dx < w; dx += 7) {
            if (picture.Alpha(px + dx, py + dy) != 255) continue;
            ++count;
            const uint8_t* c = capture->PixelAddress(x + dx, y + dy);
            const uint8_t* p = picture.Pixel(px + dx, py + dy);
            alike += std::abs(c[0] - p[0]) <= 3 && std::abs(c[1] - p[1]) <= 3 && std::abs(c[2] - p[2]) <= 3;
        }
    return count ? static_cast<double>(alike) / count : 0;
}

// The finished run: the game's folder and the script pack whose pictures the captures are checked against.
class FinishedRun {
public:
    FinishedRun() : exitCode(game.Play(Plan())), script(OpenPack("script")) {
        // Kept for looking at after the run.
        const std::string keep = BuildDir() + "/demo-captures/full-play";
        std::filesystem::create_directories(keep);
        for (const auto& file : std::filesystem::directory_iterator(game.Bin("")))
            if (file.path().extension() == ".png")
                std::filesystem::copy_file(file.path(), keep + "/" + file.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
    }

    // The capture's area at (x, y) shows the picture's area at (px, py).
    bool Shows(const std::string& capture, const char* picture, int x, int y, int px, int py, int w, int h) const {
        Surface* c = LoadCapture(game.Bin(capture));
        std::optional<Picture> p = LoadPicture(script.get(), picture);
        const bool shown = c && p && Likeness(c, *p, x, y, px, py, w, h) > 0.95;
        if (c) c->Release();
        return shown;
    }
    bool ShowsWhole(const std::string& capture, const char* picture) const {
        return Shows(capture, picture, 0, 0, 0, 0, 800, 600);
    }
    std::optional<std::vector<uint8_t>> File(const std::string& name) const {
        return platform::ReadWholeFile(game.Bin(name));
    }
    std::string Log() const { return game.ErrorOutput(); }

    DemoGame game;
    const int exitCode;
    ArchiveHandle script;
};

void ExpectFilesWritten(const FinishedRun& run) {
    EXPECT_TRUE(run.File("orventis.ini"));
    std::optional<std::vector<uint8_t>> slot = run.File("save/save03.dat");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(DecodeSlotFile(*slot));
    // The system data holds what was seen, the slot saved last and the cleared game.
    std::optional<std::vector<uint8_t>> data = run.File("save00.dat");
    ASSERT_TRUE(data);
    SystemDataRecord record;
    SeenSceneList scenes;
    SeenPictureList pictures;
    DecodeSystemData(data->data(), data->size(), record, scenes, pictures);
    EXPECT_EQ(record.lastSlotIndex, 2);
    EXPECT_TRUE(record.readPages[kClearedPageBit / 8] & (0x80 >> (kClearedPageBit % 8)));
    for (const char* scene : {"SC_OPEN", "SC_ROOF", "SC_LIB"}) EXPECT_TRUE(scenes.Contains(scene)) << scene;
    for (const char* scene : {"SC_FIELD", "SC_DOME"}) EXPECT_FALSE(scenes.Contains(scene)) << scene;
    for (const char* base : {"SKY", "CLB", "ROF", "LIB", "OKA", "EVA"}) EXPECT_TRUE(pictures.Contains(base)) << base;
    for (const char* base : {"FLD", "DOM", "EVR"}) EXPECT_FALSE(pictures.Contains(base)) << base;
}

void ExpectAlbum(const FinishedRun& run) {
    // The strip holds a row a group in config order; the row after the last is the unseen one.
    struct Entry {
        int x, y;
        bool seen;
    };
    const Entry entries[] = {{100, 140, true},  {260, 140, true}, {420, 140, true}, {580, 140, true}, {100, 290, false},
                             {260, 290, false}, {420, 290, true}, {580, 290, true}, {100, 440, false}};
    for (int j = 0; j < 9; ++j) {
        const Entry& e = entries[j];
        EXPECT_TRUE(
            run.Shows("album.png", "title/cg_thumb1", e.x, e.y, 0, 112 * (e.seen ? j : 9), kThumbnailW, kThumbnailH))
            << "entry " << j;
    }
    EXPECT_TRUE(run.ShowsWhole("group1.png", "SKY0000"));
    EXPECT_TRUE(run.ShowsWhole("group2.png", "SKY1000"));
    EXPECT_TRUE(run.ShowsWhole("group3.png", "SKY0000"));
}

void ExpectReplay(const FinishedRun& run) {
    // Scenes: the opening, the roof and the library were seen; the field and the dome were not.
    const int x[] = {100, 260, 420, 580, 100}, y[] = {140, 140, 140, 140, 290};
    const bool seen[] = {true, true, true, false, false};
    for (const char* capture : {"scenes.png", "scenes_after.png"})
        for (int j = 0; j < 5; ++j)
            EXPECT_TRUE(
                run.Shows(capture, "title/s_thumb1", x[j], y[j], 0, 112 * (seen[j] ? j : 5), kThumbnailW, kThumbnailH))
                << capture << " entry " << j;
    // The roof's sky above the window and the girl.
    EXPECT_TRUE(run.Shows("replay.png", "ROF0000", 0, 0, 0, 0, 250, 300));
}

TEST(DemoFullPlay, FromTheBrandLogoToTheExitFromTheTitle) {
    const FinishedRun run;
    // No quit in the plan: only the title's exit button ends the game with 0.
    EXPECT_EQ(run.exitCode, 0) << run.Log();
    EXPECT_EQ(run.Log().find("Error"), std::string::npos) << run.Log();
    ExpectFilesWritten(run);
    {
        SCOPED_TRACE("the title screen after the logo and after the ending");
        // The title picture's upper part: the name of the title, over no button.
        EXPECT_TRUE(run.Shows("title.png", "title/title", 0, 0, 0, 0, 800, 290));
        EXPECT_TRUE(run.Shows("title_again.png", "title/title", 0, 0, 0, 0, 800, 290));
    }
    {
        SCOPED_TRACE("the album");
        ExpectAlbum(run);
    }
    {
        SCOPED_TRACE("the scene replay");
        ExpectReplay(run);
    }
    {
        SCOPED_TRACE("the music mode: the second track lit, the first not");
        EXPECT_TRUE(run.Shows("music.png", "title/bgm_mode", 100, 225, 0, 608 + 64, 600, 60));
        EXPECT_TRUE(run.Shows("music.png", "title/bgm_mode", 100, 120, 100, 120, 600, 60));
    }
    {
        SCOPED_TRACE("the load of the slot");
        // The click-wait cursor blinks: one of the captures shows the page as it was at the save.
        bool found = false;
        for (int f = kLoadedFirst; f <= kLoadedLast && !found; f += 8)
            found = SameSceneOutsidePanelButtons(run.game.Bin("saved.png"),
                                                 run.game.Bin("loaded" + std::to_string(f) + ".png"));
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace demo_test
