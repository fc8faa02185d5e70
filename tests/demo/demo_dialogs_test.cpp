// The game's dialogs over the demo title, worked by mouse and key lines of the playback driver.
#include <gtest/gtest.h>

#include <string>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"

namespace demo_test {
namespace {

std::string SettingsFile(const DemoGame& game) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(game.Bin("orventis.ini"));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The dialog's light face at (x, y) of a capture, where the picture behind it is dark.
bool DialogFaceAt(const std::string& png, int x, int y) {
    Surface* capture = LoadCapture(png);
    if (!capture) return false;
    const uint8_t* p = capture->PixelAddress(x, y);
    bool face = p[0] > 200 && p[1] > 200 && p[2] > 200;
    capture->Release();
    return face;
}

// At the title: the slow message speed from the menu, fast drawing in the system settings and the
// music bar at its right end in the sound settings; all of it is in the settings file after the end.
TEST(DemoDialogs, SystemAndSoundSettingsTakeEffect) {
    DemoGame game;
    std::string playback = "clock virtual 16\n" + At(100, "menu 40017") + At(110, "menu 40028") +
                           ClickAt(112, 430, 185) +                                  // 高速
                           At(120, "capture system.png") + ClickAt(122, 460, 453) +  // OK
                           At(140, "menu 40027") + ClickAt(142, 598, 314) +          // the music bar's right end
                           At(150, "capture sound.png") + ClickAt(152, 460, 410) +   // OK
                           At(170, "key down F12");
    ASSERT_EQ(game.Play(playback), 0);
    std::string settings = SettingsFile(game);
    EXPECT_NE(settings.find("MessageWait=3\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("DisplaySpeed=1\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BgmVolume=100\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("MainVolume=50\r\n"), std::string::npos) << settings;
    EXPECT_TRUE(DialogFaceAt(game.Bin("system.png"), 200, 430));
    EXPECT_TRUE(DialogFaceAt(game.Bin("sound.png"), 200, 400));
}

// In a game: the save dialog from the menu saves slot 3 with a typed comment, and the load dialog, which
// shows that slot marked with its thumbnail, loads it.
TEST(DemoDialogs, SaveInSlotThreeWithACommentThenLoadIt) {
    DemoGame game;
    std::string keys;
    int frame = 618;
    for (const char* key : {"S", "L", "O", "T", "3"}) {
        keys += At(frame, std::string("key down ") + key) + At(frame + 1, std::string("key up ") + key);
        frame += 2;
    }
    std::string playback = "clock virtual 16\n" + At(10, "mouse move 572 372") + ClickAt(28, 572, 372) +
                           ClickAt(58, 572, 372) + ClickAt(88, 572, 372) +  // the title's new game
                           At(600, "menu 40010") + At(604, "capture save.png") +
                           ClickAt(604, 192, 187) +                                 // the line of slot 3
                           ClickAt(610, 182, 458) + keys +                          // the comment
                           At(630, "capture typed.png") + ClickAt(630, 638, 417) +  // セーブ
                           At(900, "menu 40011") + At(906, "capture load.png") + ClickAt(906, 638, 417) +  // OK
                           At(1000, "key down F12");
    ASSERT_EQ(game.Play(playback, "ORVENTIS_DEBUG=1"), 0);
    std::optional<std::vector<uint8_t>> slot = platform::ReadWholeFile(game.Bin("save/save03.dat"));
    ASSERT_TRUE(slot);
    ASSERT_GT(slot->size(), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->data()) + 4), "slot3");
    std::optional<std::vector<uint8_t>> log = platform::ReadWholeFile(game.Bin("stderr.txt"));
    ASSERT_TRUE(log);
    EXPECT_NE(std::string(log->begin(), log->end()).find("Load Start (number=2)"), std::string::npos);
    EXPECT_TRUE(DialogFaceAt(game.Bin("save.png"), 600, 360));
    EXPECT_TRUE(DialogFaceAt(game.Bin("typed.png"), 600, 360));
    // The load dialog shows the slot's thumbnail where the save dialog showed the grey area.
    Surface* load = LoadCapture(game.Bin("load.png"));
    ASSERT_TRUE(load);
    int grey = 0;
    for (int x = 570; x < 706; x += 4) {
        const uint8_t* p = load->PixelAddress(x, 200);
        grey += p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80;
    }
    load->Release();
    EXPECT_LT(grey, 5);
}

}  // namespace
}  // namespace demo_test
