// The game's dialogs over the demo title, worked by mouse and key lines of the playback driver.
#include <gtest/gtest.h>

#include <string>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"

namespace demo_test {
namespace {

std::string At(int frame, const std::string& line) { return "at " + std::to_string(frame) + " " + line + "\n"; }

// A left click at (x, y) of the picture over three frames.
std::string ClickAt(int frame, int x, int y) {
    return At(frame, "mouse move " + std::to_string(x) + " " + std::to_string(y)) + At(frame + 2, "mouse down left") +
           At(frame + 4, "mouse up left");
}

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

}  // namespace
}  // namespace demo_test
