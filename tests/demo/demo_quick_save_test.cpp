// Quick save and quick load over the demo title, through the message panel's buttons under the playback
// driver: the game comes back as it was saved, and a kill right after a save leaves whole slot files.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"
#include "screens/save_slot_format.h"

namespace demo_test {
namespace {

constexpr int kStoryX = 572, kStoryY = 372;  // over the picture: no button, no hover
constexpr int kQuickSaveX = 776, kQuickSaveY = 524;
constexpr int kQuickLoadX = 776, kQuickLoadY = 548;
constexpr int kYesX = 336, kYesY = 210;  // "はい" of the load question

std::string ClickAt(int frame, int x, int y) {
    return At(frame, "mouse move " + std::to_string(x) + " " + std::to_string(y)) + At(frame + 1, "mouse down left") +
           At(frame + 3, "mouse up left") +
           At(frame + 5, "mouse move " + std::to_string(kStoryX) + " " + std::to_string(kStoryY));
}

// The logo cut short, the new game started; the first page is typed and waits by frame 600.
std::string StartGame() {
    return "clock virtual 16\n" + At(10, "mouse move 572 372") + ClickAt(30, 572, 372) + ClickAt(60, 572, 372) +
           ClickAt(90, 572, 372);
}

std::optional<SlotContents> Slot(const DemoGame& game, int fileNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "save/save%02d.dat", fileNumber);
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(game.Bin(name));
    if (!bytes) return std::nullopt;
    return DecodeSlotFile(*bytes);
}

TEST(DemoQuickSave, QuickLoadShowsThePageAsItWasSaved) {
    DemoGame game;
    const int saveFrame = 600, loadFrame = 1000, firstAfter = 1400, lastAfter = 1480;
    std::string playback =
        StartGame() + At(saveFrame - 1, "capture saved.png") + ClickAt(saveFrame, kQuickSaveX, kQuickSaveY);
    // The banner goes after 2000 ms; then two pages on.
    playback += ClickAt(saveFrame + 160, kStoryX, kStoryY) + ClickAt(saveFrame + 220, kStoryX, kStoryY);
    playback += At(loadFrame - 1, "capture moved_on.png") + ClickAt(loadFrame, kQuickLoadX, kQuickLoadY) +
                ClickAt(loadFrame + 30, kYesX, kYesY);
    playback += CaptureEvery("after", firstAfter, lastAfter, 8);
    playback += At(lastAfter + 10, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);

    std::optional<SlotContents> slot = Slot(game, 91);
    ASSERT_TRUE(slot.has_value()) << "no whole quick save in 91";
    EXPECT_FALSE(Slot(game, 92).has_value());
    EXPECT_FALSE(SameSceneOutsidePanelButtons(game.Bin("saved.png"), game.Bin("moved_on.png")))
        << "the game did not go on";
    // The click-wait cursor blinks: one of the captures after the load shows it as the saved one did.
    EXPECT_TRUE(AnyCaptureShowsScene(game, "saved.png", "after", firstAfter, lastAfter, 8))
        << "no capture after the quick load equals the capture at the save";
}

TEST(DemoQuickSave, KillRightAfterQuickSavesLeavesWholeFiles) {
    DemoGame game;
    std::string playback = StartGame() + ClickAt(600, kQuickSaveX, kQuickSaveY) + ClickAt(760, kStoryX, kStoryY) +
                           ClickAt(1000, kQuickSaveX, kQuickSaveY) + At(1004, "end");
    EXPECT_EQ(game.Play(playback), 137);
    ASSERT_TRUE(Slot(game, 91).has_value());
    ASSERT_TRUE(Slot(game, 92).has_value());
}

}  // namespace
}  // namespace demo_test
