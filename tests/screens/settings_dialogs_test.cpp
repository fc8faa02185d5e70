/*
 * Drives the system, sound and name dialogs by key, click and scroll, and checks both the controls
 * and the data behind them. A settings procedure edits a GameSettings copy owned by the test; the
 * global Settings takes the choices when that copy goes to ApplySystemSettings or
 * ApplySoundSettings. The name dialog works on the global SystemData instead. Each dialog gets
 * Init before any input, because Init fills the controls, and Result then reads 1 after OK and -1
 * after Cancel or Escape. The globals are put back after the tests that change them, so one test
 * does not set the start of another.
 */
#include "screens/settings_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/speed_tables.h"
#include "archive/title_archives.h"
#include "game_state_fixture.h"
#include "platform/dialog_model.h"
#include "presentation/screen_state.h"
#include "presentation/sound_cues.h"
#include "resources/dialog_resources.h"
#include "screens/system_data.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "test_support/temp_dir.h"

namespace {

using platform::Dialog;
using platform::DialogKey;

// The bar's position is 255 less the value, so scrolling up raises the colour: a thumb position of
// 55 gives 255 - 55 = 200. A line step moves by 1 and a page step by 16, held to 0 to 255; from
// 239 a page up lands exactly on 255, from 240 it is cut there. kScrollEnd carries a position but
// leaves the value alone, so 100 with position 7 stays 100.
TEST(TrackbarArithmetic, ColourBarsStandWith255AtTheTop) {
    const struct {
        int value, code, position, expected;
    } cases[] = {
        {100, platform::kScrollLineUp, 0, 101},
        {255, platform::kScrollLineUp, 0, 255},
        {100, platform::kScrollLineDown, 0, 99},
        {0, platform::kScrollLineDown, 0, 0},
        {100, platform::kScrollPageUp, 0, 116},
        {240, platform::kScrollPageUp, 0, 255},
        {239, platform::kScrollPageUp, 0, 255},
        {100, platform::kScrollPageDown, 0, 84},
        {15, platform::kScrollPageDown, 0, 0},
        {16, platform::kScrollPageDown, 0, 0},
        {100, platform::kScrollTop, 0, 255},
        {100, platform::kScrollBottom, 0, 0},
        {100, platform::kScrollThumbPosition, 55, 200},
        {100, platform::kScrollTrack, 255, 0},
        {100, platform::kScrollEnd, 7, 100},
    };
    // The value and code are streamed because the rows share one check, whose source position
    // alone would not tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ColourAfterScroll(c.value, c.code, c.position), c.expected) << c.value << " code " << c.code;
}

// Here the position is the volume itself, so the up codes lower it and the down codes raise it,
// the reverse of the colour bars. Line steps are 1 and page steps 10, and results stay within 0 to
// 100: 9 less a page gives 0, 91 plus a page gives 100. kScrollEnd with position 80 leaves 50 as
// it was.
TEST(TrackbarArithmetic, VolumeBarsRunFromTheLeftEnd) {
    const struct {
        int volume, code, position, expected;
    } cases[] = {
        {50, platform::kScrollLineUp, 0, 49},   {0, platform::kScrollLineUp, 0, 0},
        {50, platform::kScrollLineDown, 0, 51}, {100, platform::kScrollLineDown, 0, 100},
        {50, platform::kScrollPageUp, 0, 40},   {9, platform::kScrollPageUp, 0, 0},
        {50, platform::kScrollPageDown, 0, 60}, {91, platform::kScrollPageDown, 0, 100},
        {50, platform::kScrollTop, 0, 0},       {50, platform::kScrollBottom, 0, 100},
        {50, platform::kScrollTrack, 70, 70},   {50, platform::kScrollThumbPosition, 3, 3},
        {50, platform::kScrollEnd, 80, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeAfterScroll(c.volume, c.code, c.position), c.expected) << c.volume << " code " << c.code;
}

// A name over the limit is dropped, not cut: the 31 letters stay, the 32 go. The names that fit
// keep their order, which matters because the dialog tells fonts apart by their index in the list.
TEST(FontNames, NamesLongerThan31BytesAreLeftOut) {
    std::vector<std::string> names = {"IPAGothic", std::string(31, 'a'), std::string(32, 'b'), "ＩＰＡ明朝"};
    EXPECT_EQ(FontNamesThatFit(names), (std::vector<std::string>{"IPAGothic", std::string(31, 'a'), "ＩＰＡ明朝"}));
}

// Gives each test default settings with one known font name, so the expected checks, positions and
// selections need no further setup.
class SettingsDialogs : public ::testing::Test {
protected:
    // The old values have to be saved before the reset. The font name is set so that lists
    // containing IPAGothic give a selection.
    void SetUp() override {
        saved_ = Settings;
        savedFlags_ = SettingsChangedFlags;
        Settings = GameSettings{};
        std::strcpy(Settings.FontName, "IPAGothic");
        SettingsChangedFlags = 0;
    }
    // Runs even when an assertion in the test body fails, so changed settings do not reach the
    // next test.
    void TearDown() override {
        Settings = saved_;
        SettingsChangedFlags = savedFlags_;
    }
    GameSettings saved_;
    uint32_t savedFlags_ = 0;
};

// The colour bars write to the copy at each step, before OK; the radio buttons, check boxes and
// font are compared after OK. Bar positions start at 255 less the value: red 10 stands at 245,
// opacity 160 at 95. IPAGothic is second in the list, hence selection 1.
TEST_F(SettingsDialogs, SystemSettingsShowTheCopyAndOkTakesTheChoices) {
    GameSettings copy = Settings;
    copy.BaseColor[0] = 10;
    std::vector<std::string> fonts = {"IPAMincho", "IPAGothic"};
    SystemSettingsDialog procedure(copy, fonts);
    Dialog d(SystemSettingsTemplate(), procedure.Procedure());
    d.Init();
    EXPECT_EQ(d.Checked(IDC_WINDOWED), 1);
    EXPECT_EQ(d.Checked(IDC_DRAW_NORMAL), 1);
    EXPECT_EQ(d.Checked(IDC_STOP_AT_UNREAD), 1);
    EXPECT_EQ(d.Checked(IDC_END_AT_CHOICE), 1);
    EXPECT_EQ(d.Position(IDC_COLOUR_RED), 245);
    EXPECT_EQ(d.Position(IDC_COLOUR_OPACITY), 95);
    // The preview packs one byte per component from the top: 0x0A is red 10, 0x40 green 64, 0xF0
    // blue 240.
    EXPECT_EQ(d.Find(IDC_COLOUR_PREVIEW)->colour, 0x0A40F0u);  // red, green and blue only
    EXPECT_EQ(d.Selection(IDC_FONT_NAME), 1);

    d.SetFocus(IDC_COLOUR_RED);
    d.Key(DialogKey::Up);  // up raises the value
    EXPECT_EQ(copy.BaseColor[0], 11);
    EXPECT_EQ(d.Position(IDC_COLOUR_RED), 244);
    // Home is position 0, the top of the bar, so it gives 255; End below is the bottom, so it
    // gives 0.
    d.Key(DialogKey::Home);
    EXPECT_EQ(copy.BaseColor[0], 255);
    d.SetFocus(IDC_COLOUR_OPACITY);
    d.Key(DialogKey::End);
    EXPECT_EQ(copy.BaseColor[3], 0);
    // Red has gone from 0x0A to 0xFF, while the opacity dropping to 0 leaves no trace in the
    // preview.
    EXPECT_EQ(d.Find(IDC_COLOUR_PREVIEW)->colour, 0xFF40F0u);

    // The button sets all four components, and green becomes 32, not the 64 that the copy started
    // with.
    d.Click(IDC_COLOUR_DEFAULT);
    EXPECT_EQ((std::vector<int>(copy.BaseColor, copy.BaseColor + 4)), (std::vector<int>{32, 32, 240, 160}));
    // Relies on the four bar ids being consecutive in the order of BaseColor. The bars have to
    // follow the new values: 255 - 32 = 223, 255 - 240 = 15, 255 - 160 = 95.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Position(IDC_COLOUR_RED + i), (std::vector<int>{223, 223, 15, 95})[i]);

    // The second button of each radio group stands for 1. The unread box starts checked, so one
    // click clears TextSkip1, while TextSkip2 stays 1 because its box is not touched.
    d.Click(IDC_FULL_SCREEN);
    d.Click(IDC_DRAW_FAST);
    d.Click(IDC_STOP_AT_UNREAD);
    d.Select(IDC_FONT_NAME, 0);
    d.Click(platform::kDialogOk);
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(copy.FullScreen, 1);
    EXPECT_EQ(copy.DisplaySpeed, 1);
    EXPECT_EQ(copy.TextSkip1, 0);
    EXPECT_EQ(copy.TextSkip2, 1);
    EXPECT_STREQ(copy.FontName, "IPAMincho");
}

// No entry matches IPAGothic, so Init selects nothing and reports -1. OK without a selection then
// writes the default font over the name in the copy.
TEST_F(SettingsDialogs, SystemSettingsWithoutAFontInTheListGiveTheDefaultFont) {
    GameSettings copy = Settings;
    std::vector<std::string> fonts = {"IPAMincho"};
    SystemSettingsDialog procedure(copy, fonts);
    Dialog d(SystemSettingsTemplate(), procedure.Procedure());
    d.Init();
    EXPECT_EQ(d.Selection(IDC_FONT_NAME), -1);
    d.Click(platform::kDialogOk);
    EXPECT_STREQ(copy.FontName, "ＭＳ 明朝");

    GameSettings unchanged = Settings;
    SystemSettingsDialog cancelled(unchanged, fonts);
    Dialog c(SystemSettingsTemplate(), cancelled.Procedure());
    c.Init();
    // Escape gives the same -1 as the Cancel button, so a caller needs one test for a dialog left
    // without OK.
    c.Key(DialogKey::Escape);
    EXPECT_EQ(c.Result(), -1);
}

// An entry counts as drawing the saved font when both names resolve to the same file and the same
// face index. The saved name can then select an entry with another name, and OK keeps the saved
// name as long as the selection is not moved.
TEST_F(SettingsDialogs, AFontThatIsNotInstalledShowsTheEntryOfTheFaceThatDrawsIt) {
    std::vector<std::string> fonts = {"IPAゴシック", "IPA明朝"};
    // Two names of one file, as fontconfig gives the fallback face.
    FaceResolver resolve = [](std::string_view name) {
        if (name == "IPAゴシック") return platform::ResolvedFace{"/fonts/gothic.ttf", 0};
        if (name == "IPA明朝" || name == "ＭＳ 明朝") return platform::ResolvedFace{"/fonts/mincho.ttf", 0};
        // Comparing paths alone would match this with entry 0; the index 1 is what keeps it at -1.
        if (name == "Pゴシック") return platform::ResolvedFace{"/fonts/gothic.ttf", 1};  // another face of the file
        // A name without a face resolves to an empty result, which must not select an entry.
        return platform::ResolvedFace{};
    };
    const struct {
        const char* saved;
        int shown;
        const char* afterOk;  // with the selection left as shown
    } cases[] = {
        {"IPAゴシック", 0, "IPAゴシック"},  // in the list
        {"ＭＳ 明朝", 1, "ＭＳ 明朝"},      // drawn by IPA明朝; the saved name is kept
        {"Pゴシック", -1, "ＭＳ 明朝"},     // no entry draws it: none shown, OK gives the default font
        {"Unknown", -1, "ＭＳ 明朝"},       // nothing draws it
    };
    // Each row needs its own copy and dialog, because OK ends the dialog and can rewrite FontName.
    for (const auto& c : cases) {
        GameSettings copy = Settings;
        std::strcpy(copy.FontName, c.saved);
        SystemSettingsDialog procedure(copy, fonts, resolve);
        Dialog d(SystemSettingsTemplate(), procedure.Procedure());
        d.Init();
        EXPECT_EQ(d.Selection(IDC_FONT_NAME), c.shown) << c.saved;
        d.Click(platform::kDialogOk);
        EXPECT_STREQ(copy.FontName, c.afterOk) << c.saved;
    }
    GameSettings copy = Settings;
    std::strcpy(copy.FontName, "ＭＳ 明朝");
    SystemSettingsDialog procedure(copy, fonts, resolve);
    Dialog d(SystemSettingsTemplate(), procedure.Procedure());
    d.Init();
    // The dialog opens on entry 1, so Up moves to entry 0. After that move OK stores the entry's
    // own name in place of the saved one.
    d.SetFocus(IDC_FONT_NAME);
    d.Key(DialogKey::Up);
    d.Click(platform::kDialogOk);
    EXPECT_STREQ(copy.FontName, "IPAゴシック");  // a face chosen is saved
}

// The tab order has twelve stops. A radio group counts as one, so the first two expected ids
// follow the settings while the other ten stay the same.
TEST_F(SettingsDialogs, TabGoesThroughTheSystemSettingsTopLeftToBottomRight) {
    const struct {
        uint8_t fullScreen, fastDrawing;
        int screenStop, drawingStop;  // a radio group stops at its checked button
    } cases[] = {{0, 0, IDC_WINDOWED, IDC_DRAW_NORMAL}, {1, 1, IDC_FULL_SCREEN, IDC_DRAW_FAST}};
    for (const auto& c : cases) {
        GameSettings copy = Settings;
        copy.FullScreen = c.fullScreen;
        copy.DisplaySpeed = c.fastDrawing;
        std::vector<std::string> fonts = {"IPAGothic"};
        SystemSettingsDialog procedure(copy, fonts);
        Dialog d(SystemSettingsTemplate(), procedure.Procedure());
        d.Init();
        const std::vector<int> layout = {c.screenStop,      c.drawingStop,       IDC_STOP_AT_UNREAD,
                                         IDC_END_AT_CHOICE, IDC_COLOUR_RED,      IDC_COLOUR_GREEN,
                                         IDC_COLOUR_BLUE,   IDC_COLOUR_OPACITY,  IDC_COLOUR_DEFAULT,
                                         IDC_FONT_NAME,     platform::kDialogOk, platform::kDialogCancel};
        // Init leaves the focus on the first stop, so eleven Tabs collect the remaining stops and
        // the twelfth, after the comparison, wraps round.
        std::vector<int> forth = {d.FocusedId()}, back;
        for (size_t i = 1; i < layout.size(); ++i) {
            d.Key(DialogKey::Tab);
            forth.push_back(d.FocusedId());
        }
        EXPECT_EQ(forth, layout);
        d.Key(DialogKey::Tab);
        EXPECT_EQ(d.FocusedId(), layout.front());  // round to the start
        // From the first stop, the first BackTab wraps to Cancel and the twelfth comes back to the
        // start. Inserting at the front turns this backward walk into layout order, so both
        // directions compare with one list.
        for (size_t i = 0; i < layout.size(); ++i) {
            d.Key(DialogKey::BackTab);
            back.insert(back.begin(), d.FocusedId());
        }
        EXPECT_EQ(back, layout);
    }
}

// The procedure's scroll messages (code, position) for each key on a focused bar.
struct ScrollLog {
    platform::DialogProc inner;
    std::vector<std::pair<int, int>> scrolls;
    // The returned function captures this, so the log must not move and must outlive the dialog
    // holding the function. A scroll is recorded before inner handles it, and the message is
    // passed on with its arguments unchanged.
    platform::DialogProc Procedure() {
        return [this](Dialog& d, platform::DialogMessage m, int id, int code, int value) {
            if (m == platform::DialogMessage::Scroll) scrolls.emplace_back(code, value);
            return inner(d, m, id, code, value);
        };
    }
};

// The rows build on one another, as nothing is reset between keys: green runs 100, 101, 100, 99,
// 115, 99 and the voice level 50, 49, 50, 51, 41, 51. A key sends the same code to both bars but
// moves their values in opposite directions.
TEST_F(SettingsDialogs, ArrowsAndPageKeysStepAFocusedBarByItsScrollCodes) {
    const struct {
        DialogKey key;
        int code;
        int colour, volume;  // after the key, from 100 and 50
    } keys[] = {
        {DialogKey::Left, platform::kScrollLineUp, 101, 49},
        {DialogKey::Right, platform::kScrollLineDown, 100, 50},
        {DialogKey::Right, platform::kScrollLineDown, 99, 51},
        {DialogKey::PageUp, platform::kScrollPageUp, 115, 41},
        {DialogKey::PageDown, platform::kScrollPageDown, 99, 51},
    };
    GameSettings copy = Settings;
    copy.BaseColor[1] = 100;
    copy.VoiceVolume = 50;
    std::vector<std::string> fonts = {"IPAGothic"};
    SystemSettingsDialog system(copy, fonts);
    // Both dialogs can share one copy because the focused bars change different fields,
    // BaseColor[1] and VoiceVolume.
    SoundSettingsDialog sound(copy);
    // Declared after the procedures they wrap and before the dialogs that call them, so
    // destruction in reverse order never leaves a dialog with a dead log.
    ScrollLog systemLog{system.Procedure(), {}}, soundLog{sound.Procedure(), {}};
    Dialog colours(SystemSettingsTemplate(), systemLog.Procedure());
    Dialog volumes(SoundSettingsTemplate(), soundLog.Procedure());
    colours.Init();
    volumes.Init();
    colours.SetFocus(IDC_COLOUR_GREEN);
    volumes.SetFocus(IDC_VOICE_LEVEL);
    for (const auto& k : keys) {
        colours.Key(k.key);
        volumes.Key(k.key);
        // The colour bars stand with 255 at the top: their position is 255 less the value.
        EXPECT_EQ(systemLog.scrolls.back(), std::make_pair(k.code, 255 - k.colour));
        // The message carries the position after the step: the first key gives 255 - 101 = 154 on
        // the colour bar and 49 on this one.
        EXPECT_EQ(soundLog.scrolls.back(), std::make_pair(k.code, k.volume));
        EXPECT_EQ(copy.BaseColor[1], k.colour);
        EXPECT_EQ(copy.VoiceVolume, k.volume);
        EXPECT_EQ(colours.FocusedId(), IDC_COLOUR_GREEN);  // the focus stays on the bar
        EXPECT_EQ(volumes.FocusedId(), IDC_VOICE_LEVEL);
    }
    // One key gives one scroll message; an extra one, such as a closing kScrollEnd, would raise
    // the count above five.
    EXPECT_EQ(systemLog.scrolls.size(), std::size(keys));
}

// A full screen change is reported through the command callback, a change of stop at unread or
// font through a flag, and the other rows cause neither. In each row Settings ends equal to the
// chosen struct.
TEST_F(SettingsDialogs, OkSendsTheFullScreenCommandAndSetsTheChangedFlags) {
    const struct {
        const char* what;
        void (*change)(GameSettings&);
        std::vector<uint32_t> commands;
        uint32_t flags;
    } cases[] = {
        {"nothing", [](GameSettings&) {}, {}, 0},
        {"full screen", [](GameSettings& s) { s.FullScreen = 1; }, {40001}, 0},
        {"stop at unread", [](GameSettings& s) { s.TextSkip1 = 0; }, {}, kStopAtUnreadChanged},
        {"end at choice", [](GameSettings& s) { s.TextSkip2 = 0; }, {}, 0},
        {"font", [](GameSettings& s) { std::strcpy(s.FontName, "IPAMincho"); }, {}, kMessageFontChanged},
        {"colour", [](GameSettings& s) { s.BaseColor[3] = 1; }, {}, 0},
    };
    for (const auto& c : cases) {
        // The previous row has stored its choice in Settings and may have left a flag set, either
        // of which could alter this row's result.
        Settings = GameSettings{};
        SettingsChangedFlags = 0;
        GameSettings chosen = Settings;
        c.change(chosen);
        std::vector<uint32_t> sent;
        ApplySystemSettings(chosen, [&](uint32_t command) { sent.push_back(command); });
        EXPECT_EQ(sent, c.commands) << c.what;
        EXPECT_EQ(SettingsChangedFlags, c.flags) << c.what;
        // Comparing the whole struct catches a field that was not stored without naming the
        // fields.
        EXPECT_EQ(std::memcmp(&Settings, &chosen, sizeof chosen), 0) << c.what;
    }
}

// With an empty field OK leaves the dialog open and SystemData as it was. A name that is too long
// is cut, not refused: six characters are typed and four are stored, at two bytes each.
TEST_F(SettingsDialogs, NameDialogKeepsTheNamesWhenAFieldIsEmpty) {
    // The checks below are EXPECT, not ASSERT, so a failed one does not return early and the
    // restore on the last line still runs.
    SystemDataRecord saved = SystemData;
    std::strcpy(SystemData.familyName, "山田");
    std::strcpy(SystemData.givenName, "太郎");
    Dialog d(NameDialogTemplate(), NameDialogProc);
    d.Init();
    EXPECT_EQ(d.Text(IDC_FAMILY_NAME), "山田");
    EXPECT_EQ(d.Text(IDC_GIVEN_NAME), "太郎");
    d.Type(IDC_GIVEN_NAME, "");
    d.Click(platform::kDialogOk);
    EXPECT_FALSE(d.Ended());
    EXPECT_STREQ(SystemData.givenName, "太郎");
    d.Type(IDC_GIVEN_NAME, "花子さんです");  // 8 bytes at most
    d.Key(DialogKey::Enter);
    EXPECT_EQ(d.Result(), 1);
    EXPECT_STREQ(SystemData.givenName, "花子さん");
    Dialog c(NameDialogTemplate(), NameDialogProc);
    c.Init();
    c.Click(platform::kDialogCancel);
    EXPECT_EQ(c.Result(), -1);
    SystemData = saved;
}

// The sound dialog over the null sound device, with tones playing on the four channels.
class SoundDialog : public screens_test::GameStateTest {
protected:
    // The sound files have to exist under BaseFolder before the play calls. Music and both effect
    // channels start here; the voice file is written, but its channel is left for a test to start.
    void SetUp() override {
        GameStateTest::SetUp();
        saved_ = Settings;
        Settings = GameSettings{};
        BaseFolder = Folder() + "/";
        for (const char* folder : {"bgm", "voice", "se"})
            std::filesystem::create_directories(Folder() + "/script/sound/" + folder);
        for (const char* cue : {"bgm/M1", "voice/V_TEST", "se/INS02", "se/LOOP"})
            WriteFile(std::string("script/sound/") + cue + ".ogg", Tone());
        PlayMusicOrVoice(kMusicChannel, "M1", 0);
        PlaySoundEffect(kEffectChannel1, "LOOP", 1);
        PlaySoundEffect(kEffectChannel2, "INS02", 0);
        ClearChannelCues();
    }
    void TearDown() override {
        Settings = saved_;
        BaseFolder.clear();
        GameStateTest::TearDown();
    }
    static std::vector<uint8_t> Tone() {
        std::string ogg = sound_test::SineOgg(1, 8000, 8000, 440.0);
        return std::vector<uint8_t>(ogg.begin(), ogg.end());
    }
    // The lock is held while the channel and its buffer are read. A channel without a buffer gives
    // 1, not the -10000 of a silenced one, so a sound that never started cannot pass for a silent
    // one.
    int32_t Volume(int channel) {
        SoundLockGuard lock;
        SoundChannel* c = GetSoundChannel(channel);
        return c->buffer ? c->buffer->Volume() : 1;
    }
    // As a member, the device exists before SetUp plays anything and lasts until after TearDown.
    sound_test::NullSound sound{1, 8000};
    GameSettings saved_;
};

// Moving a bar changes the channel at once but writes to the copy alone. Music and effects are
// heard at a quarter of their level, rounded down: 100 gives 25 and 50 gives 12. Level 0 is
// silence, -10000, and the one effects bar drives both effect channels.
TEST_F(SoundDialog, BarsPreviewTheirLevelAndCancelUndoesIt) {
    GameSettings copy = Settings;
    SoundSettingsDialog procedure(copy);
    Dialog d(SoundSettingsTemplate(), procedure.Procedure());
    d.Init();
    EXPECT_EQ(d.Checked(IDC_MUSIC_ON), 1);
    EXPECT_EQ(d.Position(IDC_MUSIC_LEVEL), 50);
    d.SetFocus(IDC_MUSIC_LEVEL);
    d.Key(DialogKey::End);  // the right end
    EXPECT_EQ(copy.BgmVolume, 100);
    EXPECT_EQ(Volume(kMusicChannel), VolumeToAttenuation(25));
    d.SetFocus(IDC_EFFECTS_LEVEL);
    d.Key(DialogKey::Home);  // the left end: 0
    EXPECT_EQ(copy.SeVolume, 0);
    EXPECT_EQ(Volume(kEffectChannel1), -10000);
    EXPECT_EQ(Volume(kEffectChannel2), -10000);
    EXPECT_EQ(Settings.BgmVolume, 50);  // only the copy
    d.Click(platform::kDialogCancel);
    EXPECT_EQ(d.Result(), -1);
    // Settings still holds the old levels, so this call can bring the channels back from the
    // preview: 50 / 4 gives 12 again.
    RestoreSoundLevels();
    EXPECT_EQ(Volume(kMusicChannel), VolumeToAttenuation(12));
    EXPECT_EQ(Volume(kEffectChannel1), VolumeToAttenuation(12));
}

// The preview does not heed the switch: with music set to off, level 80 still sounds at 80 / 4 =
// 20. The channel falls silent once ApplySoundSettings has run, and the level 80 is stored along
// with the off switch.
TEST_F(SoundDialog, OkStoresSwitchesAndLevelsAndASwitchedOffChannelStaysSilent) {
    GameSettings copy = Settings;
    SoundSettingsDialog procedure(copy);
    Dialog d(SoundSettingsTemplate(), procedure.Procedure());
    d.Init();
    d.Click(IDC_MUSIC_OFF);
    d.Scroll(IDC_MUSIC_LEVEL, platform::kScrollTrack, 80);  // heard while the bar moves
    EXPECT_EQ(Volume(kMusicChannel), VolumeToAttenuation(20));
    d.Scroll(IDC_VOICE_LEVEL, platform::kScrollTrack, 100);
    d.Click(platform::kDialogOk);
    ASSERT_EQ(d.Result(), 1);
    ApplySoundSettings(copy);
    EXPECT_EQ(Settings.EnableBgm, 0);
    EXPECT_EQ(Settings.BgmVolume, 80);
    EXPECT_EQ(Settings.VoiceVolume, 100);
    EXPECT_EQ(Volume(kMusicChannel), -10000);  // its switch is off
}

// The voice button plays although EnableVoice is 0, and does not turn the switch on to do so. The
// voice is outside the quarter rule: it plays at 127, where music and effects reach 25 at most.
// The effect button uses the level in the copy, 40 / 4 = 10.
TEST_F(SoundDialog, TestsPlayTheVoiceWithItsSwitchOffAndSpareALoopingEffect) {
    Settings.EnableVoice = 0;
    GameSettings copy = Settings;
    copy.SeVolume = 40;
    SoundSettingsDialog procedure(copy);
    Dialog d(SoundSettingsTemplate(), procedure.Procedure());
    d.Init();
    d.Click(IDC_VOICE_TEST);
    EXPECT_EQ(GetSoundChannelState(kVoiceChannel), 1);
    EXPECT_EQ(Volume(kVoiceChannel), VolumeToAttenuation(127));
    EXPECT_EQ(Settings.EnableVoice, 0);

    // State 2 on effect1 records a loop on channel 1, so the test sound has to take channel 2.
    // Stopping channel 2 first makes its state 1 afterwards proof that the button started it.
    SetScreenState(ScreenState.effect1, 2, "LOOP");
    StopSoundChannel(kEffectChannel2);
    d.Click(IDC_EFFECT_TEST);
    EXPECT_EQ(GetSoundChannelState(kEffectChannel1), 1);  // the loop goes on
    EXPECT_EQ(GetSoundChannelState(kEffectChannel2), 1);
    EXPECT_EQ(Volume(kEffectChannel2), VolumeToAttenuation(10));
}

}  // namespace
