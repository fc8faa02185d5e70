#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "platform/dialog_model.h"
#include "platform/font_service.h"

// Font family names that fit the settings' font name (31 bytes and the NUL); the others are left out.
std::vector<std::string> FontNamesThatFit(std::vector<std::string> names);
// The font families the system settings offer, found at start-up.
extern std::vector<std::string> FontNameList;

// A message-window colour value (0 to 255) after a scroll of its vertical bar, whose top is 255; and a
// volume (0 to 100) after a scroll of its horizontal bar. position is the bar's position with the message.
int32_t ColourAfterScroll(int32_t value, int code, int position);
int32_t VolumeAfterScroll(int32_t volume, int code, int position);

// The face file a font family name is drawn with.
using FaceResolver = std::function<platform::ResolvedFace(std::string_view familyCp932)>;

// The procedure of dialog 113 over a copy of the settings; ends with 1 after OK, -1 after cancel.
class SystemSettingsDialog {
public:
    SystemSettingsDialog(GameSettings& copy, const std::vector<std::string>& fontNames,
                         FaceResolver resolve = platform::ResolveFontFamily)
        : settings_(copy), fontNames_(fontNames), resolve_(std::move(resolve)) {}
    bool Handle(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);
    platform::DialogProc Procedure();

private:
    void Init(platform::Dialog& dialog);
    void ShowColour(platform::Dialog& dialog);
    void ScrollColour(platform::Dialog& dialog, int index, int code, int position);
    void Ok(platform::Dialog& dialog);
    int FontEntryThatDraws(const std::string& name) const;

    GameSettings& settings_;
    const std::vector<std::string>& fontNames_;
    FaceResolver resolve_;
    int standIn_ = -1;  // the entry shown for a saved font that is not installed
};

// What OK in the system settings does to the running game: full screen toggled through the command
// sender (menu command 40001), the changed flags, the window colour, then the settings themselves.
void ApplySystemSettings(const GameSettings& chosen, const std::function<void(uint32_t)>& sendCommand);

// The procedure of dialog 115 over a copy of the settings; ends with 1 after OK, -1 after cancel. Volume
// changes are heard at once.
class SoundSettingsDialog {
public:
    explicit SoundSettingsDialog(GameSettings& copy) : settings_(copy) {}
    bool Handle(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);
    platform::DialogProc Procedure();

private:
    void Init(platform::Dialog& dialog);
    void ScrollVolume(platform::Dialog& dialog, int index, int code, int position);
    void TestVoice();
    void TestEffect();

    GameSettings& settings_;
};

// After OK in the sound settings: the chosen settings go into Settings and every changed switch or level
// is put on its channel, a channel whose switch is off kept silent.
void ApplySoundSettings(const GameSettings& chosen);
// After cancel: the levels of Settings back on the master volume and the channels, undoing the preview.
void RestoreSoundLevels();

// The procedure of dialog 116; ends with 1 after OK with both names, -1 after cancel.
bool NameDialogProc(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);

// Dialogs 113, 115 and 116 over the game window.
void RunSystemSettings();
void RunSoundSettings();
int ShowNameDialog();
