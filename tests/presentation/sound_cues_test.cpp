/*
 * Runs sound commands of the game script against a null sound device and reads the result back
 * from the channels, the cue table and the screen state. Channel 0 carries music, 1 and 2 carry
 * effects and 3 the voice. A test compiles a line with Execute or calls the play functions
 * directly, moves playback on with sound.Pass, and looks at how much a channel has consumed to
 * tell a restart from music that simply went on. Settings, input, skip mode, base folder and cue
 * table are globals, so the fixture sets them before each test and puts back those that would
 * disturb others.
 */
#include "presentation/sound_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input.h"
#include "app/settings.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "pack/pack_writer.h"
#include "platform/debug_sink.h"
#include "presentation/commands.h"
#include "presentation/gui_script.h"
#include "presentation/screen_state.h"
#include "scene_fixture.h"
#include "script/presentation_state.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"

namespace presentation_test {
namespace {

// 8000 Hz mono with StreamSize 1: a block is 1000 frames, so a pass of 1500 frames plays one block.
constexpr int kRate = 8000;

class SoundCues : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Saved before the first change below, so TearDown can put back exactly what was there.
        savedSettings_ = Settings;
        Settings.EnableVoice = Settings.EnableBgm = Settings.EnableSe = 1;
        Settings.VoiceVolume = Settings.BgmVolume = Settings.SeVolume = 100;
        BaseFolder = dir.Path() + "/";
        // The table outlives a single test. A name left in it could make the first .WAV of that
        // name count as music already playing.
        ClearChannelCues();
        for (const char* cue : {"bgm/BGM01", "bgm/BGM02", "voice/V01", "voice/V02", "voice/V_TEST", "se/E1", "se/00"})
            WriteCue(cue);
    }
    void TearDown() override {
        Settings = savedSettings_;
        Input.held = 0;
        SkipMode = 0;
        BaseFolder.clear();
        SceneFixture::TearDown();
    }

    // A second of tone under the folder that stands in for the sound pack.
    void WriteCue(const std::string& path) {
        Write("script/sound/" + path + ".ogg", sound_test::SineOgg(1, kRate, kRate, 440.0));
    }
    // Node answers the first command only, so a text of several commands would run just that one.
    void Execute(const std::string& line) { Node(line).Execute(); }
    bool Playing(int channel) { return GetSoundChannelState(channel) == 1; }
    // Falls back to 0 when a cue starts from its beginning, which is how the tests notice a
    // restart. It says nothing until a Pass has played at least one block.
    uint32_t Consumed(int channel) {
        SoundLockGuard lock;
        return GetSoundChannel(channel)->consumed;
    }
    // Answers 1 for a channel without a buffer. Real attenuations run from -10000 (silent) to 0
    // (full), so 1 can't be mistaken for one of them.
    int32_t Volume(int channel) {
        SoundLockGuard lock;
        SoundChannel* c = GetSoundChannel(channel);
        return c->buffer ? c->buffer->Volume() : 1;
    }
    // Gives the masked flag bit, not 0 or 1: compare it with zero.
    uint32_t Looping(int channel) {
        SoundLockGuard lock;
        return GetSoundChannel(channel)->flags & kChannelLooping;
    }

    // Built with the test object, so it is there before SetUp and goes only after TearDown.
    sound_test::NullSound sound{1, kRate};

private:
    GameSettings savedSettings_;
};

TEST(SoundLevels, LevelsOfTheVolumeSettings) {
    // The voice level is percent * 255 / 100 rounded down, and music and effects get a tenth of
    // that, rounded down again. 50 gives 127 and 12; 4 gives 10 and 1; 3 gives 7 and 0, so music
    // is already silent where a voice can still be heard.
    const struct {
        int percent, voice, music;
    } cases[] = {{100, 255, 25}, {99, 252, 25}, {50, 127, 12}, {10, 25, 2},
                 {4, 10, 1},     {3, 7, 0},     {1, 2, 0},     {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(VoiceLevelOf(c.percent), c.voice) << c.percent;
        EXPECT_EQ(MusicLevelOf(c.percent), c.music) << c.percent;
        EXPECT_EQ(EffectLevelOf(c.percent), c.music) << c.percent;
    }
    // This test has no fixture, so it saves and restores the global settings itself.
    GameSettings saved = Settings;
    Settings.VoiceVolume = Settings.BgmVolume = Settings.SeVolume = 100;
    Settings.EnableVoice = Settings.EnableBgm = Settings.EnableSe = 1;
    EXPECT_EQ(VoiceLevel(), 255);
    EXPECT_EQ(MusicLevel(), 25);
    EXPECT_EQ(EffectLevel(), 25);
    // The volumes stay at 100 here: a switch that is off gives level 0 whatever the volume.
    Settings.EnableVoice = Settings.EnableBgm = Settings.EnableSe = 0;
    EXPECT_EQ(VoiceLevel(), 0);
    EXPECT_EQ(MusicLevel(), 0);
    EXPECT_EQ(EffectLevel(), 0);
    Settings = saved;
}

TEST_F(SoundCues, TheSameMusicGoesOnWhateverTheCaseOfItsName) {
    Execute(".WAV BGM01\n");
    ASSERT_TRUE(Playing(0));
    EXPECT_NE(Looping(0), 0u);
    EXPECT_EQ(Volume(0), VolumeToAttenuation(25));
    EXPECT_EQ(ScreenState.music.state, 1);
    EXPECT_STREQ(ScreenState.music.name, "BGM01");
    EXPECT_EQ(ChannelCueTable[0].level, 25);
    EXPECT_STREQ(ChannelCueTable[0].name, "BGM01");
    // Without this pass the consumed count would be 0 both for music that went on and for music
    // that restarted, and the loop below would prove nothing.
    sound.Pass(1500);
    const uint32_t played = Consumed(0);
    ASSERT_GT(played, 0u);
    for (const char* name : {"BGM01", "bgm01", "Bgm01"}) {
        PlayMusicOrVoice(0, name, 0);
        EXPECT_EQ(Consumed(0), played) << name << " restarted the music";
    }
    // For music the name 00 means stop. It also clears the recorded state, so the same name
    // afterwards is a fresh start.
    Execute(".WAV 00\n");
    EXPECT_FALSE(Playing(0));
    EXPECT_EQ(ScreenState.music.state, 0);
    Execute(".WAV BGM01\n");
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(Consumed(0), 0u) << "after 00 the music starts from its beginning";
    Execute(".WAV BGM02\n");
    EXPECT_STREQ(ChannelCueTable[0].name, "BGM02");
    EXPECT_STREQ(ScreenState.music.name, "BGM02");
}

TEST_F(SoundCues, AVoiceBesideATextLinePlaysWithThatLine) {
    ScriptNode& before = Node(".VOI V01\nあいう\n");
    // The second argument tells who is asking: false for the run loop, true for the text line that
    // plays its voice. The run loop still gets the next node, so the script moves on although
    // nothing was played.
    EXPECT_EQ(ExecuteVoi(before, false), before.NextNode());
    EXPECT_FALSE(Playing(3)) << "the run loop leaves it to the line";
    ScriptNode& after = Node("あいう\n@V01\n");
    // The @ form compiles to the same VOI node as .VOI, and a voice after its line is left to that
    // line just as one before it.
    ScriptNode* voice = after.NextNode();
    ASSERT_TRUE(voice->Is(ScriptNodeKind::VOI));
    ExecuteVoi(*voice, false);
    EXPECT_FALSE(Playing(3));
    ExecuteVoi(before, true);
    EXPECT_TRUE(Playing(3));
    EXPECT_EQ(Looping(3), 0u);
    EXPECT_EQ(Volume(3), 0) << "level 255";
    EXPECT_STREQ(ChannelCueTable[3].name, "V01");
    // Between two picture commands it plays at once; the next voice replaces it.
    ScriptNode& alone = Node(".WAV 00\n.VOI V02\n.WAV 00\n");
    // V01 is still playing at this point, so the name in the cue table is what proves the change
    // to V02.
    alone.NextNode()->Execute();
    EXPECT_TRUE(Playing(3));
    EXPECT_STREQ(ChannelCueTable[3].name, "V02");
    Execute(".VOI 00\n");
    EXPECT_FALSE(Playing(3));
}

// Through the text line itself: the run loop passes the voice by, the line starts it.
TEST_F(SoundCues, TheTextLinePlaysTheVoiceBesideIt) {
    for (const char* script : {"@V01\nあいう\n", "あいう\n.VOI V01\n"}) {
        // Otherwise V01 from the first script would still be playing and the silence check of the
        // second would fail.
        StopSoundChannel(3);
        ScriptNode& first = Node(script);
        // The two scripts put the voice on different sides of the line. Sorting the nodes out here
        // lets both run the same steps: voice first, to see it stay silent, then the line.
        ScriptNode& voice = first.Is(ScriptNodeKind::VOI) ? first : *first.NextNode();
        ScriptNode& line = first.Is(ScriptNodeKind::VOI) ? *first.NextNode() : first;
        voice.Execute();
        EXPECT_FALSE(Playing(3)) << script;
        line.Execute();
        EXPECT_TRUE(Playing(3)) << script;
        EXPECT_STREQ(ChannelCueTable[3].name, "V01");
    }
}

TEST_F(SoundCues, SkippingStopsTheVoiceAndStartsNone) {
    struct Case {
        const char* what;
        int skipMode;
        uint32_t held;
    };
    // Each case sets one cause of skipping alone, either a skip mode or a single held input, so
    // each has to be enough by itself.
    for (const Case& c : {Case{"skip mode", 1, 0}, Case{"held skip", 2, 0}, Case{"right button", 0, INPUT_RBUTTON},
                          Case{"skip key 1", 0, INPUT_SKIP1}, Case{"skip key 2", 0, INPUT_SKIP2}}) {
        // A voice must be running first, or the silence after .VOI would not show that skipping
        // stops it. The last argument, 1, marks the voice test, which ignores skipping.
        PlayMusicOrVoice(3, "V01", 1);
        ASSERT_TRUE(Playing(3));
        SkipMode = c.skipMode;
        Input.held = c.held;
        Execute(".VOI V02\n");
        EXPECT_FALSE(Playing(3)) << c.what;
        PlayMusicOrVoice(3, "V_TEST", 1);  // the voice test plays all the same
        EXPECT_TRUE(Playing(3)) << c.what;
        SkipMode = 0;
        Input.held = 0;
    }
    Input.held = INPUT_LBUTTON | INPUT_DECIDE;  // other keys do not count
    // V_TEST from the last case is still playing, so if these keys counted as skipping the channel
    // would fall silent here.
    Execute(".VOI V02\n");
    EXPECT_TRUE(Playing(3));
}

TEST_F(SoundCues, SwitchedOffChannels) {
    Settings.EnableVoice = 0;
    PlayMusicOrVoice(3, "V01", 1);
    EXPECT_FALSE(Playing(3)) << "no voice, not even the test";
    Settings.EnableVoice = 1;
    // Started while voices are still on; the .VOI after the switch then has something to stop, and
    // must not start V02 in its place.
    PlayMusicOrVoice(3, "V01", 0);
    Settings.EnableVoice = 0;
    Execute(".VOI V02\n");
    EXPECT_FALSE(Playing(3)) << "a VOI only stops the voice";
    Settings.EnableBgm = 0;
    Settings.EnableSe = 0;
    // Unlike a voice, music and effects do start while switched off, at level 0, which is an
    // attenuation of -10000.
    Execute(".WAV BGM01\n");
    Execute(".S1B E1\n");
    EXPECT_TRUE(Playing(0));
    EXPECT_TRUE(Playing(1));
    EXPECT_EQ(Volume(0), -10000) << "music plays silently and holds its channel";
    EXPECT_EQ(Volume(1), -10000);
    EXPECT_EQ(ChannelCueTable[0].level, 0);
}

TEST_F(SoundCues, EffectsPlayFromTheirStartAndAreRecorded) {
    // The digit picks the channel, A plays once and is recorded as state 1, B loops and is
    // recorded as state 2. The last case uses 00, which would stop music or a voice but is an
    // ordinary file name for an effect.
    const struct {
        const char* line;
        int channel;
        int state;
        bool looping;
    } cases[] = {
        {".S1A E1\n", 1, 1, false}, {".S1B E1\n", 1, 2, true}, {".S2A E1\n", 2, 1, false}, {".S2B 00\n", 2, 2, true}};
    for (const auto& c : cases) {
        Execute(c.line);
        ASSERT_TRUE(Playing(c.channel)) << c.line;
        EXPECT_EQ(Looping(c.channel) != 0, c.looping) << c.line;
        EXPECT_EQ(Volume(c.channel), VolumeToAttenuation(25)) << c.line;
        const ScreenStateRecord& record = c.channel == 1 ? ScreenState.effect1 : ScreenState.effect2;
        EXPECT_EQ(record.state, c.state) << c.line;
        // Moves the effect off its beginning, so that the count of 0 after the second Execute can
        // only come from a restart. Music asked for again under the same name would go on instead.
        sound.Pass(1500);
        ASSERT_GT(Consumed(c.channel), 0u);
        Execute(c.line);
        EXPECT_EQ(Consumed(c.channel), 0u) << c.line << ": the same effect starts again";
    }
    EXPECT_STREQ(ScreenState.effect2.name, "00") << "an effect named 00 plays like any other";
    Execute(".S1M\n");
    Execute(".S2M\n");
    EXPECT_FALSE(Playing(1));
    EXPECT_FALSE(Playing(2));
    EXPECT_EQ(ScreenState.effect1.state, 0);
    EXPECT_EQ(ScreenState.effect2.state, 0);
    EXPECT_STREQ(ChannelCueTable[1].name, "") << "effects are not kept in the cue table";
}

TEST_F(SoundCues, FolderCuesAreFilesUnderTheBaseFolderFoundWhateverTheirCase) {
    // Folder, file and extension differ in case from the path that is asked for, and the cue must
    // still be found.
    Write("other/Script/SOUND/Bgm/Lower.OGG", sound_test::SineOgg(1, kRate, kRate, 440.0));
    BaseFolder = dir.Path() + "/other/";
    EXPECT_EQ(PlaySoundFile("bgm/LOWER", 0, SoundArchive, 0, 1, 4096, 0), 0);
    EXPECT_TRUE(Playing(0));
    // Nothing is read from the folder archive itself: the cue is a file under the base folder.
    BaseFolder = dir.Path() + "/";
    // The file does exist, but beside the script folder instead of under script/sound, so the
    // lookup must answer -1.
    Write("bgm/ONLYHERE.ogg", sound_test::SineOgg(1, kRate, kRate, 440.0));
    platform::DebugCapture capture;
    EXPECT_EQ(PlaySoundFile("bgm/ONLYHERE", 0, SoundArchive, 0, 1, 4096, 0), -1);
    // The double slash is expected: the base folder ends in a slash and the part joined to it
    // begins with one.
    EXPECT_EQ(capture.Text(), "Script Error: file not found '" + dir.Path() + "//script/sound/bgm/ONLYHERE.ogg'.\n");
}

TEST_F(SoundCues, PackCuesAreEntriesOfThePack) {
    PackWriter writer{PackOptions{}};
    std::string ogg = sound_test::SineOgg(1, kRate, kRate, 440.0);
    writer.AddFile("bgm/PACKED.ogg", std::vector<uint8_t>(ogg.begin(), ogg.end()));
    std::string error;
    ASSERT_TRUE(writer.Write(dir.Path() + "/sound.saf", &error)) << error;
    // The fixture's own archive is kept aside while the pack takes its place in the global, and is
    // put back at the end for the tear-down.
    Archive* folder = SoundArchive;
    SoundArchive = OpenArchive((dir.Path() + "/sound.saf").c_str());
    ASSERT_NE(SoundArchive, nullptr);
    Execute(".WAV packed\n");
    EXPECT_TRUE(Playing(0));
    platform::DebugCapture capture;
    // With a pack open the folder is not searched as well. The failed request also silences
    // PACKED, and the message names the pack entry instead of a file path.
    Execute(".WAV BGM01\n");  // only in the folder
    EXPECT_FALSE(Playing(0));
    EXPECT_EQ(capture.Text(), "Script Error: file not found 'bgm/BGM01.ogg'.\n");
    CloseArchive(SoundArchive);
    SoundArchive = folder;
}

TEST_F(SoundCues, AMissingOrBrokenCueGivesItsErrorLineAndTheChannelStaysSilent) {
    Write("script/sound/se/BROKEN.ogg", "OggS but not really a sound");
    // Starts real music so that the first case has to silence a channel in use, not just leave an
    // idle one alone.
    Execute(".WAV BGM01\n");
    const std::string folder = dir.Path() + "//script/sound/";
    const struct {
        const char* line;
        int channel;
        std::string message;
    } cases[] = {
        {".WAV NOPE\n", 0, "Script Error: file not found '" + folder + "bgm/NOPE.ogg'.\n"},
        {".VOI NOPE\n", 3, "Script Error: file not found '" + folder + "voice/NOPE.ogg'.\n"},
        {".S1B BROKEN\n", 1, "Script Error: sound decode error '" + folder + "se/BROKEN.ogg'.\n"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the whole text can be compared with that one message.
        platform::DebugCapture capture;
        Execute(c.line);
        EXPECT_FALSE(Playing(c.channel)) << c.line;
        EXPECT_EQ(capture.Text(), c.message);
        sound.Pass(1500);
    }
    // The state was set by .WAV NOPE, although no sound came of it: the screen state records the
    // request, not its success.
    EXPECT_EQ(ScreenState.music.state, 1) << "the game goes on with what the script asked for";
    Execute(".WAV BGM01\n");
    EXPECT_TRUE(Playing(0));
}

TEST_F(SoundCues, CueNamesThatAreNotScriptWordsReachNoFile) {
    Write("secret.ogg", sound_test::SineOgg(1, kRate, kRate, 440.0));
    // This file and the one above really exist, so a name that was followed as a path could find
    // something to play.
    Write("script/sound/bgm/sub/X.ogg", sound_test::SineOgg(1, kRate, kRate, 440.0));
    for (const char* name : {"../../secret", "sub/X", "sub\\X", "", "A B", "/abs", "BGM01.ogg", "\x83\x41"}) {
        platform::DebugCapture capture;
        PlayMusicOrVoice(0, name, 0);
        PlayMusicOrVoice(3, name, 1);
        PlaySoundEffect(1, name, 0);
        EXPECT_FALSE(Playing(0)) << name;
        EXPECT_FALSE(Playing(3)) << name;
        EXPECT_FALSE(Playing(1)) << name;
        // Three calls write into the same capture, so the text is searched for the message instead
        // of being compared whole.
        EXPECT_NE(capture.Text().find("Script Error: file not found"), std::string::npos) << name;
    }
    // From script/sound/bgm three steps up lead to the folder holding secret.ogg. The file is
    // there, and it is the form of the name that is refused. The next line does the same for an
    // empty path part, and the last shows that the same call with a plain name succeeds.
    EXPECT_EQ(PlaySoundFile("bgm/../../../secret", 0, SoundArchive, 0, 0, 4096, 0), -1);
    EXPECT_EQ(PlaySoundFile("bgm//BGM01", 0, SoundArchive, 0, 0, 4096, 0), -1);
    EXPECT_EQ(PlaySoundFile("bgm/BGM01", 0, SoundArchive, 0, 0, 4096, 0), 0);
}

TEST_F(SoundCues, NothingIsSaidWhileSoundIsOff) {
    ShutdownSound();
    platform::DebugCapture capture;
    Execute(".WAV NOPE\n");
    Execute(".WAV BGM01\n");
    EXPECT_EQ(capture.Text(), "");
    // Sound is started again with the fixture's own values, so the tear-down finds it on as in the
    // other tests.
    sound_test::StartSound(1, kRate);
}

TEST_F(SoundCues, LongCueNamesAreKeptToNineteenCharacters) {
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    WriteCue("bgm/" + name);
    PlayMusicOrVoice(0, name.c_str(), 0);
    ASSERT_TRUE(Playing(0));
    // Of the 26 letters the table keeps A to S, yet the file was found under its full name.
    EXPECT_STREQ(ChannelCueTable[0].name, name.substr(0, 19).c_str());
    sound.Pass(1500);
    const uint32_t played = Consumed(0);
    // The stored name is shorter than the one asked for and in another case, but it must still
    // count as the same music.
    PlayMusicOrVoice(0, "abcdefghijklmnopqrstuvwxyz", 0);
    EXPECT_EQ(Consumed(0), played);
    ClearChannelCues();
    EXPECT_STREQ(ChannelCueTable[0].name, "");
    PlayMusicOrVoice(0, name.c_str(), 0);
    EXPECT_EQ(Consumed(0), 0u) << "with its name emptied the music starts again";
}

TEST_F(SoundCues, TheAppliersPutTheSettingsLevelsOnTheChannels) {
    // All four channels need a cue before their volumes can be checked, because Volume answers 1
    // for a channel without a buffer.
    Execute(".WAV BGM01\n");
    Execute(".S1B E1\n");
    Execute(".S2B E1\n");
    PlayMusicOrVoice(3, "V01", 1);
    // 40 percent gives 40 * 255 / 100 = 102, a tenth of which is 10; 80 percent gives 204 and so
    // 20. The voice keeps the full value, 153 for 60 percent.
    Settings.BgmVolume = 40;  // level 10
    Settings.SeVolume = 80;   // level 20
    Settings.VoiceVolume = 60;
    ApplyBgmVolume(1);
    ApplySeVolume(1);
    ApplyVoiceVolume(1);
    EXPECT_EQ(Volume(0), VolumeToAttenuation(10));
    EXPECT_EQ(Volume(1), VolumeToAttenuation(20));
    EXPECT_EQ(Volume(2), VolumeToAttenuation(20));
    EXPECT_EQ(Volume(3), VolumeToAttenuation(153));
    // With 0 the appliers silence their channels whatever the settings say; both effect channels
    // follow the one effect call.
    ApplyBgmVolume(0);
    ApplySeVolume(0);
    ApplyVoiceVolume(0);
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(Volume(channel), -10000) << channel;
}

}  // namespace
}  // namespace presentation_test
