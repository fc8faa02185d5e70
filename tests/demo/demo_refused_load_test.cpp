// Loads that cannot resume, through the real game under the playback driver: from the title's load
// button, from the menu's load dialog and by quick load, a slot the title cannot resume shows its box and
// the player stays where they were; a FIFO as "save00.dat" blocks nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "demo_title.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "screens/save_slot_format.h"

namespace demo_test {
namespace {

constexpr int kStoryX = 572, kStoryY = 372;
constexpr int kLoadButtonX = 572, kLoadButtonY = 420;
constexpr int kSlot3X = 192, kSlot3Y = 187;  // the line of slot 3 in the load dialog
constexpr int kOkX = 638, kOkY = 417;
constexpr int kQuickLoadX = 776, kQuickLoadY = 548;
constexpr int kYesX = 336, kYesY = 210;

// A whole slot whose page the demo script does not have, as a save of another version would be.
std::string SlotOfAnotherVersion() {
    SlotContents contents;
    contents.page = 40000;
    std::vector<uint8_t> thumbnail(kSlotThumbnailBytes);
    return EncodeSlotFile("old", SlotTime{2026, 1, 1, 1}, thumbnail.data(), contents).value();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(DemoRefusedLoad, EveryLoadEntryKeepsThePlayerWhereTheyWere) {
    DemoGame game;
    game.WriteBin("save/save03.dat", SlotOfAnotherVersion());
    game.WriteBin("save/save91.dat", "damaged");
    std::string p = "clock virtual 16\n" + At(10, "mouse move 400 300") + At(40, "capture title.png");
    // The title's load button, slot 3, OK: the box, and the title again.
    p += ClickAt(50, kLoadButtonX, kLoadButtonY) + ClickAt(80, kSlot3X, kSlot3Y) + ClickAt(90, kOkX, kOkY) +
         At(100, "mouse move 400 300") + CaptureEvery("title_after", 130, 170, 8);
    // A new game to its first page; the menu's load of slot 3: the box, and the page again.
    p += ClickAt(200, kStoryX, kStoryY) + ClickAt(230, kStoryX, kStoryY) + ClickAt(260, kStoryX, kStoryY);
    p += At(700, "capture page.png") + At(710, "menu 40011") + ClickAt(720, kSlot3X, kSlot3Y) +
         ClickAt(730, kOkX, kOkY) + At(740, "mouse move 400 300") + CaptureEvery("menu_after", 760, 840, 8);
    // The quick load of the damaged newest quick save: the box, and the page again.
    p += ClickAt(900, kQuickLoadX, kQuickLoadY) + ClickAt(930, kYesX, kYesY) + At(940, "mouse move 400 300") +
         CaptureEvery("quick_after", 970, 1050, 8);
    p += At(1100, "key down F12");
    ASSERT_EQ(game.Play(p, "ORVENTIS_DEBUG=1"), 0);

    const std::string log = game.ErrorOutput();
    EXPECT_EQ(Count(log, platform::Cp932ToUtf8("3番のデータは壊れているため、ロードできません。")), 2u) << log;
    EXPECT_EQ(Count(log, platform::Cp932ToUtf8("91番のデータは壊れているため、ロードできません。")), 1u) << log;
    EXPECT_EQ(Count(log, "Load Start"), 0u) << log;
    EXPECT_EQ(Count(log, "Reset Start"), 0u) << "the game was never left" << log;
    EXPECT_TRUE(AnyCaptureShowsScene(game, "title.png", "title_after", 130, 170, 8)) << "not on the title";
    EXPECT_TRUE(AnyCaptureShowsScene(game, "page.png", "menu_after", 760, 840, 8))
        << "not on the page after the menu's load";
    EXPECT_TRUE(AnyCaptureShowsScene(game, "page.png", "quick_after", 970, 1050, 8))
        << "not on the page after the quick load";
}

TEST(DemoRefusedLoad, AFifoAsTheSystemDataIsKeptAsideAndTheGameStarts) {
    DemoGame game;
    ASSERT_EQ(mkfifo(game.Bin("save00.dat").c_str(), 0644), 0);
    // The game's own time limit ends a run that hangs.
    ASSERT_EQ(game.Play("clock virtual 16\n" + At(60, "key down F12")), 0);
    EXPECT_TRUE(platform::IsRegularFile(game.Bin("save00.dat"))) << "fresh system data written";
    EXPECT_TRUE(platform::PathExists(game.Bin("save00.dat.damaged")));
    EXPECT_EQ(Count(game.ErrorOutput(), "save00.dat is damaged"), 1u) << game.ErrorOutput();
}

}  // namespace
}  // namespace demo_test
