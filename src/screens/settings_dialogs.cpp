/*
 * Runs the dialogs for the system settings, the sound settings and the protagonist's name. The two
 * settings dialogs edit a copy of Settings: OK ends them with 1 and the matching Apply function
 * compares the copy with Settings, acts on the differences and stores it, while any other answer
 * drops the copy. Sound bars are heard while they move, so leaving that dialog without OK also has
 * to put the levels back. The name dialog has no copy and writes to SystemData when OK finds both
 * fields filled.
 */
#include "screens/settings_dialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/ddraw_device.h"
#include "app/dialog_boxes.h"
#include "app/game_window.h"
#include "app/speed_tables.h"
#include "presentation/message_window.h"
#include "presentation/screen_state.h"
#include "presentation/sound_cues.h"
#include "resources/dialog_resources.h"
#include "resources/menu_resources.h"
#include "screens/system_data.h"
#include "sound/sound.h"

using platform::Dialog;
using platform::DialogMessage;

std::vector<std::string> FontNameList;

namespace {

constexpr char kDefaultFont[] = "ＭＳ 明朝";
// Counts the terminating NUL, so the longest name that fits is one byte shorter.
constexpr size_t kFontNameBytes = sizeof(GameSettings::FontName);

// The value after a scroll event, with lineSign 1 when up raises it and -1 when up lowers it.
// Steps are clamped to 0..high: a volume of 95 with a page of 10 and lineSign -1 goes to 105 on a
// page down and ends at 100. A dragged thumb gives fromPosition, which the caller has already
// turned into a value and which is not clamped here.
int32_t AfterScroll(int32_t value, int code, int32_t fromPosition, int32_t high, int32_t page, int32_t lineSign) {
    switch (code) {
        case platform::kScrollLineUp:
            return std::clamp(value + lineSign, 0, high);
        case platform::kScrollLineDown:
            return std::clamp(value - lineSign, 0, high);
        case platform::kScrollPageUp:
            return std::clamp(value + page * lineSign, 0, high);
        case platform::kScrollPageDown:
            return std::clamp(value - page * lineSign, 0, high);
        case platform::kScrollTop:
            return lineSign > 0 ? high : 0;
        case platform::kScrollBottom:
            return lineSign > 0 ? 0 : high;
        case platform::kScrollThumbPosition:
        case platform::kScrollTrack:
            return fromPosition;
        default:
            return value;
    }
}

// Zeroing the whole field first ends the name with a NUL and leaves no bytes of a longer old one;
// size must be at least 1.
void CopyName(char* to, size_t size, const std::string& name) {
    std::memset(to, 0, size);
    std::memcpy(to, name.data(), std::min(name.size(), size - 1));
}

// The fourth byte, the opacity, is left out: {32, 32, 240, 160} gives 0x2020F0.
uint32_t Rgb(const uint8_t colour[4]) { return static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2]; }

void SendGameCommand(uint32_t command) {
    platform::WindowMessage m;
    m.kind = platform::WindowMessageKind::Command;
    m.value = command;
    DispatchWindowMessage(m);
}

// The master volume goes through the same level mapping as the voices.
void PutMasterLevel(int32_t volume) { SetMasterVolume(VolumeToAttenuation(VoiceLevelOf(volume))); }

}  // namespace

std::vector<std::string> FontNamesThatFit(std::vector<std::string> names) {
    // A name of exactly kFontNameBytes goes too: CopyName would have to cut it to make room for
    // the NUL, and the stored name would no longer match its entry.
    std::erase_if(names, [](const std::string& name) { return name.size() >= kFontNameBytes; });
    return names;
}

// The colour bars stand with 255 at the top: a line or page up raises the value.
int32_t ColourAfterScroll(int32_t value, int code, int position) {
    // Bar position 55 stands for the value 200, and position 0 for 255.
    return AfterScroll(value, code, 255 - position, 255, 16, 1);
}

int32_t VolumeAfterScroll(int32_t volume, int code, int position) {
    // Here the bar position is the volume itself, with 0 at the top, so a line or page down makes
    // it louder.
    return AfterScroll(volume, code, position, 100, 10, -1);
}

// ---- system settings (113)

platform::DialogProc SystemSettingsDialog::Procedure() { return platform::ProcedureOf(*this); }

bool SystemSettingsDialog::Handle(Dialog& dialog, DialogMessage message, int id, int code, int value) {
    switch (message) {
        case DialogMessage::Init:
            Init(dialog);
            return false;
        case DialogMessage::Scroll:
            // The four bars need consecutive ids in the order of BaseColor, red to opacity,
            // because the distance from the first id is the index.
            if (id >= IDC_COLOUR_RED && id <= IDC_COLOUR_OPACITY)
                ScrollColour(dialog, id - IDC_COLOUR_RED, code, value);
            return true;
        case DialogMessage::Focus:
            return false;
        case DialogMessage::Command:
            break;
    }
    switch (id) {
        case IDC_COLOUR_DEFAULT: {
            // The bars go to 223, 223, 15 and 95, as each position is 255 less the value. Only the
            // dialog's settings_ changes, so Cancel still undoes this.
            const uint8_t defaults[4] = {32, 32, 240, 160};
            for (int i = 0; i < 4; ++i) {
                settings_.BaseColor[i] = defaults[i];
                dialog.SetPosition(IDC_COLOUR_RED + i, 255 - defaults[i]);
            }
            ShowColour(dialog);
            return true;
        }
        case platform::kDialogOk:
            Ok(dialog);
            return true;
        case platform::kDialogCancel:
            dialog.End(-1);
            return true;
        default:
            return false;
    }
}

void SystemSettingsDialog::Init(Dialog& dialog) {
    dialog.SetChecked(settings_.FullScreen == 1 ? IDC_FULL_SCREEN : IDC_WINDOWED, 1);
    dialog.SetChecked(settings_.DisplaySpeed == 1 ? IDC_DRAW_FAST : IDC_DRAW_NORMAL, 1);
    dialog.SetChecked(IDC_STOP_AT_UNREAD, settings_.TextSkip1 ? 1 : 0);
    dialog.SetChecked(IDC_END_AT_CHOICE, settings_.TextSkip2 ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        dialog.SetRange(IDC_COLOUR_RED + i, 0, 255);
        dialog.SetPageSize(IDC_COLOUR_RED + i, 16);
        dialog.SetPosition(IDC_COLOUR_RED + i, 255 - settings_.BaseColor[i]);
    }
    ShowColour(dialog);
    dialog.SetItems(IDC_FONT_NAME, fontNames_);
    std::string current(settings_.FontName, strnlen(settings_.FontName, kFontNameBytes));
    auto found = std::find(fontNames_.begin(), fontNames_.end(), current);
    int entry = found == fontNames_.end() ? -1 : static_cast<int>(found - fontNames_.begin());
    // Reached when the saved name is not in the list. standIn_ remembers the entry shown instead,
    // so that Ok can tell it from a real choice. The default font tried next is not remembered:
    // standIn_ is then -1, and Ok stores that font's name.
    if (entry < 0) standIn_ = entry = FontEntryThatDraws(current);
    if (entry < 0) {
        found = std::find(fontNames_.begin(), fontNames_.end(), kDefaultFont);
        entry = found == fontNames_.end() ? -1 : static_cast<int>(found - fontNames_.begin());
    }
    dialog.SetSelection(IDC_FONT_NAME, entry);
}

// A saved font that is not installed is drawn with the face fontconfig gives in its place: the entry
// of that face, or -1 when no entry has it.
int SystemSettingsDialog::FontEntryThatDraws(const std::string& name) const {
    platform::ResolvedFace drawn = resolve_(name);
    if (drawn.file.empty()) return -1;
    for (size_t i = 0; i < fontNames_.size(); ++i) {
        platform::ResolvedFace face = resolve_(fontNames_[i]);
        std::error_code error;
        // Two paths may lead to one file, which equivalent finds out; with the error argument it
        // answers false instead of throwing when a file cannot be examined. The face index is
        // compared as well, since one font file can hold several faces.
        bool sameFile = face.file == drawn.file || std::filesystem::equivalent(face.file, drawn.file, error);
        if (sameFile && face.index == drawn.index) return static_cast<int>(i);
    }
    return -1;
}

void SystemSettingsDialog::ShowColour(Dialog& dialog) {
    dialog.SetColour(IDC_COLOUR_PREVIEW, Rgb(settings_.BaseColor));
}

void SystemSettingsDialog::ScrollColour(Dialog& dialog, int index, int code, int position) {
    uint8_t& value = settings_.BaseColor[index];
    // From 250 a page up would give 266, is clamped to 255 and puts the bar at 0.
    value = static_cast<uint8_t>(ColourAfterScroll(value, code, position));
    dialog.SetPosition(IDC_COLOUR_RED + index, 255 - value);
    ShowColour(dialog);
}

void SystemSettingsDialog::Ok(Dialog& dialog) {
    settings_.FullScreen = dialog.Checked(IDC_WINDOWED) ? 0 : 1;
    settings_.DisplaySpeed = dialog.Checked(IDC_DRAW_NORMAL) ? 0 : 1;
    settings_.TextSkip1 = dialog.Checked(IDC_STOP_AT_UNREAD) ? 1 : 0;
    settings_.TextSkip2 = dialog.Checked(IDC_END_AT_CHOICE) ? 1 : 0;
    // The entry shown in place of the saved font keeps the saved name: the text is drawn as before.
    int font = dialog.Selection(IDC_FONT_NAME);
    // With entry 7 standing in for a missing font, OK on 7 leaves FontName alone and OK on 3
    // stores the name of entry 3. The test for a negative selection comes first because standIn_
    // may be -1 too: with nothing selected the default font is stored.
    if (font < 0 || font != standIn_)
        CopyName(settings_.FontName, kFontNameBytes, font >= 0 ? fontNames_[static_cast<size_t>(font)] : kDefaultFont);
    dialog.End(1);
}

// The comparisons need the old Settings, so the assignment comes last; it also overwrites whatever
// the full-screen command changed in Settings. DisplaySpeed and TextSkip2 have no step of their
// own here and are simply stored.
void ApplySystemSettings(const GameSettings& chosen, const std::function<void(uint32_t)>& sendCommand) {
    if (chosen.FullScreen != Settings.FullScreen) sendCommand(CMD_TOGGLE_FULLSCREEN);
    if (chosen.TextSkip1 != Settings.TextSkip1) SettingsChangedFlags |= kStopAtUnreadChanged;
    if (std::memcmp(chosen.BaseColor, Settings.BaseColor, sizeof chosen.BaseColor) != 0) ApplyWindowColour(chosen);
    if (std::strncmp(chosen.FontName, Settings.FontName, kFontNameBytes) != 0)
        SettingsChangedFlags |= kMessageFontChanged;
    Settings = chosen;
}

void RunSystemSettings() {
    // The device knows the real mode. If Settings said full screen while the game ran in a window,
    // choosing full screen would show no difference later and no toggle would be sent.
    if (TheApp && TheApp->device) Settings.FullScreen = TheApp->device->windowed ? 0 : 1;
    GameSettings copy = Settings;
    SystemSettingsDialog procedure(copy, FontNameList);
    if (RunGameDialog(SystemSettingsTemplate(), procedure.Procedure()) == 1) ApplySystemSettings(copy, SendGameCommand);
}

// ---- sound settings (115)

namespace {

uint8_t* VolumeOf(GameSettings& s, int index) {
    // The order matches the bar ids counted from IDC_MASTER_LEVEL: master, music, voice, effects.
    // The index must be 0 to 3; it is not checked.
    uint8_t* volumes[] = {&s.MainVolume, &s.BgmVolume, &s.VoiceVolume, &s.SeVolume};
    return volumes[index];
}

// The level a volume bar's value gives, on its channels or the master volume, the switches aside.
void PreviewLevel(int index, int32_t volume) {
    switch (index) {
        case 0:
            PutMasterLevel(volume);
            break;
        case 1:
            SetSoundChannelVolume(kMusicChannel, VolumeToAttenuation(MusicLevelOf(volume)));
            break;
        case 2:
            SetSoundChannelVolume(kVoiceChannel, VolumeToAttenuation(VoiceLevelOf(volume)));
            break;
        default:
            SetSoundChannelVolume(kEffectChannel1, VolumeToAttenuation(EffectLevelOf(volume)));
            SetSoundChannelVolume(kEffectChannel2, VolumeToAttenuation(EffectLevelOf(volume)));
            break;
    }
}

}  // namespace

platform::DialogProc SoundSettingsDialog::Procedure() { return platform::ProcedureOf(*this); }

bool SoundSettingsDialog::Handle(Dialog& dialog, DialogMessage message, int id, int code, int value) {
    switch (message) {
        case DialogMessage::Init:
            Init(dialog);
            return false;
        case DialogMessage::Scroll:
            if (id >= IDC_MASTER_LEVEL && id <= IDC_EFFECTS_LEVEL)
                ScrollVolume(dialog, id - IDC_MASTER_LEVEL, code, value);
            return true;
        case DialogMessage::Focus:
            return false;
        case DialogMessage::Command:
            break;
    }
    switch (id) {
        case IDC_VOICE_TEST:
            TestVoice();
            return true;
        case IDC_EFFECT_TEST:
            TestEffect();
            return true;
        case platform::kDialogOk:
            // Only the switches are read at OK; the volumes are already in settings_, where
            // ScrollVolume puts them at each step.
            settings_.EnableVoice = dialog.Checked(IDC_VOICE_ON) ? 1 : 0;
            settings_.EnableBgm = dialog.Checked(IDC_MUSIC_ON) ? 1 : 0;
            settings_.EnableSe = dialog.Checked(IDC_EFFECTS_ON) ? 1 : 0;
            dialog.End(1);
            return true;
        case platform::kDialogCancel:
            dialog.End(-1);
            return true;
        default:
            return false;
    }
}

void SoundSettingsDialog::Init(Dialog& dialog) {
    dialog.SetChecked(settings_.EnableVoice ? IDC_VOICE_ON : IDC_VOICE_OFF, 1);
    dialog.SetChecked(settings_.EnableBgm ? IDC_MUSIC_ON : IDC_MUSIC_OFF, 1);
    dialog.SetChecked(settings_.EnableSe ? IDC_EFFECTS_ON : IDC_EFFECTS_OFF, 1);
    for (int i = 0; i < 4; ++i) {
        dialog.SetRange(IDC_MASTER_LEVEL + i, 0, 100);
        dialog.SetPageSize(IDC_MASTER_LEVEL + i, 10);
        dialog.SetPosition(IDC_MASTER_LEVEL + i, *VolumeOf(settings_, i));
    }
}

void SoundSettingsDialog::ScrollVolume(Dialog& dialog, int index, int code, int position) {
    uint8_t* volume = VolumeOf(settings_, index);
    *volume = static_cast<uint8_t>(VolumeAfterScroll(*volume, code, position));
    dialog.SetPosition(IDC_MASTER_LEVEL + index, *volume);
    // This changes the sound at once but not Settings, which keeps the old volumes for
    // RestoreSoundLevels.
    PreviewLevel(index, *volume);
}

void SoundSettingsDialog::TestVoice() {
    StopSoundChannel(kVoiceChannel);
    uint8_t voiceSwitch = Settings.EnableVoice;
    Settings.EnableVoice = 1;  // the test is heard with the voices off too
    PlayMusicOrVoice(kVoiceChannel, "V_TEST", 0);
    Settings.EnableVoice = voiceSwitch;
    // The level comes from the dialog's copy, so the test is heard as the bar stands and not at
    // the volume last confirmed.
    SetSoundChannelVolume(kVoiceChannel, VolumeToAttenuation(VoiceLevelOf(settings_.VoiceVolume)));
}

// A looping effect on the first effect channel keeps playing: the test takes the second.
void SoundSettingsDialog::TestEffect() {
    int channel = ScreenState.effect1.state == 2 ? kEffectChannel2 : kEffectChannel1;
    StopSoundChannel(channel);
    PlaySoundEffect(channel, "INS02", 0);
    SetSoundChannelVolume(channel, VolumeToAttenuation(EffectLevelOf(settings_.SeVolume)));
}

void ApplySoundSettings(const GameSettings& chosen) {
    // Unlike ApplySystemSettings, this replaces Settings before it acts and compares with a copy
    // of the old values: the Apply calls below are handed just the switch, not the new volume.
    GameSettings before = Settings;
    Settings = chosen;
    if (chosen.MainVolume != before.MainVolume) PutMasterLevel(chosen.MainVolume);
    if (chosen.EnableBgm != before.EnableBgm || chosen.BgmVolume != before.BgmVolume)
        ApplyBgmVolume(Settings.EnableBgm);
    if (chosen.EnableVoice != before.EnableVoice || chosen.VoiceVolume != before.VoiceVolume)
        ApplyVoiceVolume(Settings.EnableVoice);
    if (chosen.EnableSe != before.EnableSe || chosen.SeVolume != before.SeVolume) ApplySeVolume(Settings.EnableSe);
}

// Undoes the previews of a dialog left without OK. All four levels are set without a comparison,
// because Settings does not show which bars were moved.
void RestoreSoundLevels() {
    PutMasterLevel(Settings.MainVolume);
    ApplyBgmVolume(Settings.EnableBgm);
    ApplyVoiceVolume(Settings.EnableVoice);
    ApplySeVolume(Settings.EnableSe);
}

void RunSoundSettings() {
    GameSettings copy = Settings;
    SoundSettingsDialog procedure(copy);
    if (RunGameDialog(SoundSettingsTemplate(), procedure.Procedure()) == 1)
        ApplySoundSettings(copy);
    else
        RestoreSoundLevels();
}

// ---- protagonist name (116)

bool NameDialogProc(Dialog& dialog, DialogMessage message, int id, int, int) {
    if (message == DialogMessage::Init) {
        dialog.SetText(IDC_FAMILY_NAME, SystemData.familyName);
        dialog.SetText(IDC_GIVEN_NAME, SystemData.givenName);
        dialog.SetLimit(IDC_FAMILY_NAME, 8);
        dialog.SetLimit(IDC_GIVEN_NAME, 8);
        return false;
    }
    if (message != DialogMessage::Command) return false;
    if (id == platform::kDialogCancel) {
        dialog.End(-1);
        return true;
    }
    if (id != platform::kDialogOk) return false;
    std::string family = dialog.Text(IDC_FAMILY_NAME), given = dialog.Text(IDC_GIVEN_NAME);
    // With either name empty the dialog stays open and SystemData keeps both old names.
    if (family.empty() || given.empty()) return true;
    CopyName(SystemData.familyName, sizeof SystemData.familyName, family);
    CopyName(SystemData.givenName, sizeof SystemData.givenName, given);
    dialog.End(1);
    return true;
}

// Answers 1 when the names were stored and -1 after Cancel.
int ShowNameDialog() { return RunGameDialog(NameDialogTemplate(), NameDialogProc); }
