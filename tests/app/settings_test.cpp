/*
 * Checks how settings travel from an ini file and a command line into process-wide variables, and
 * from there back into the file. The fixtures reset those variables around their tests, because
 * what one test leaves behind would otherwise change the result of the next. File values are
 * loaded first and only then are options parsed, so an option can override the file. The tokeniser
 * tests use no such state: they split a text and compare the resulting list, including tokens
 * pulled in from response files.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/speed_tables.h"
#include "base/private_profile.h"
#include "test_support/temp_dir.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }

    // Puts the section header in front, so a test supplies just its key lines. The path is kept
    // for tests that write the same file back. Nothing is reset here; a caller that needs defaults
    // for absent keys after an earlier load has to call ResetSettings itself.
    void Read(const std::string& body) {
        path_ = dir_.Write("orventis.ini", "[ORVENTIS]\r\n" + body);
        ReadSettingsFile(path_);
    }
    test_support::TempDir dir_;
    std::string path_;
};

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    ReadSettingsFile(dir_.Path() + "/none.ini");
    EXPECT_EQ(Settings.FullScreen, 0);  // the default "2" means windowed
    EXPECT_EQ(Settings.DisplaySpeed, 0);
    EXPECT_EQ(Settings.TextSkip1, 1);
    EXPECT_EQ(Settings.TextSkip2, 1);
    EXPECT_EQ(std::vector<int>(Settings.BaseColor, Settings.BaseColor + 4), (std::vector<int>{64, 64, 240, 160}));
    EXPECT_STREQ(Settings.FontName, "ＭＳ 明朝");
    // With switches of 0 or 1, a sum of 3 means that all three are on.
    EXPECT_EQ(Settings.EnableVoice + Settings.EnableBgm + Settings.EnableSe, 3);
    EXPECT_EQ(Settings.MainVolume, 50);
    EXPECT_EQ(Settings.SeVolume, 50);
    EXPECT_EQ(SkipFrame, 1);
    EXPECT_EQ(StreamSize, 4);
    EXPECT_EQ(MessageWait, 2);
    EXPECT_EQ(MessageSkip, 3);
    EXPECT_EQ(CommandLineText, "");
}

// Bad input is handled differently by key. Volumes are clamped, so -5 becomes 0 and 300 becomes
// 100, while SkipFrame, MessageWait and MessageSkip return to their defaults: SkipFrame=3 gives 1,
// although the larger 16 is accepted. An empty value counts as a missing one.
TEST_F(SettingsTest, ValuesAreConvertedAndOutOfRangeOnesFallBack) {
    struct Case {
        const char* line;
        // A function rather than a value, since the global must be fetched after the file is
        // loaded, not while the table is being built.
        std::function<int()> read;
        int expected;
    } cases[] = {
        {"FullScreen=1", [] { return Settings.FullScreen; }, 1},
        {"FullScreen=2", [] { return Settings.FullScreen; }, 0},
        {"FullScreen=yes", [] { return Settings.FullScreen; }, 0},
        {"FullScreen=", [] { return Settings.FullScreen; }, 0},
        {"DisplaySpeed=256", [] { return Settings.DisplaySpeed; }, 1},  // any non-zero is on
        {"TextSkip1=", [] { return Settings.TextSkip1; }, 1},
        {"TextSkip2=0", [] { return Settings.TextSkip2; }, 0},
        {"EnableVoice=-3", [] { return Settings.EnableVoice; }, 1},
        {"EnableBgm=0", [] { return Settings.EnableBgm; }, 0},
        {"MainVolume=-5", [] { return Settings.MainVolume; }, 0},
        {"BgmVolume=300", [] { return Settings.BgmVolume; }, 100},
        {"VoiceVolume=77", [] { return Settings.VoiceVolume; }, 77},
        {"SeVolume=", [] { return Settings.SeVolume; }, 50},
        {"SkipFrame=-1", [] { return SkipFrame; }, 1},
        {"SkipFrame=0", [] { return SkipFrame; }, 0},
        {"SkipFrame=16", [] { return SkipFrame; }, 16},
        {"SkipFrame=3", [] { return SkipFrame; }, 1},
        {"RefreshRate=-60", [] { return RefreshRate; }, 0},
        {"SoundFreq=2", [] { return SoundFreq; }, 2},
        {"StreamSize=-1", [] { return StreamSize; }, 4},
        {"MessageWait=3", [] { return MessageWait; }, 3},
        {"MessageWait=4", [] { return MessageWait; }, 2},
        {"MessageWait=-1", [] { return MessageWait; }, 2},
        {"MessageSkip=4", [] { return MessageSkip; }, 4},
        {"MessageSkip=5", [] { return MessageSkip; }, 3},
    };
    for (const Case& c : cases) {
        // Without this, a value left by the previous row could pass for the result of this one.
        ResetSettings();
        Read(std::string(c.line) + "\r\n");
        EXPECT_EQ(c.read(), c.expected) << c.line;
    }
}

TEST_F(SettingsTest, BaseColorKeepsDefaultsForMissingParts) {
    Read("BaseColor=1,2\r\n");
    EXPECT_EQ(std::vector<int>(Settings.BaseColor, Settings.BaseColor + 4), (std::vector<int>{1, 2, 240, 160}));
    // Parts above 255 keep their low eight bits instead of being clamped: 300 - 256 = 44, and 511
    // - 256 = 255.
    Read("BaseColor=300,0,0,511\r\n");
    EXPECT_EQ(std::vector<int>(Settings.BaseColor, Settings.BaseColor + 4), (std::vector<int>{44, 0, 0, 255}));
}

TEST_F(SettingsTest, LongFontNameIsCutOnACharacterBoundary) {
    Read("FontName=" + std::string(30, 'a') + "明朝\r\n");  // the double-byte character would end at 32
    // A cut at 31 bytes would keep half of the double-byte character, so the whole character goes
    // and 30 bytes remain.
    EXPECT_EQ(std::string(Settings.FontName), std::string(30, 'a'));
}

TEST_F(SettingsTest, OptionsAreAppendedToTheCommandLine) {
    // Must be set before the load, which appends the Options value after a blank.
    CommandLineText = "/game/orventis";
    Read("Options=-S -W\r\nFullScreen=1\r\n");
    EXPECT_EQ(CommandLineText, "/game/orventis -S -W");
    // Loading only extends the text; the options act here. -W then replaces the FullScreen=1 that
    // came from the file.
    ParseOptions(CommandLineText.c_str());
    EXPECT_EQ(SoundSwitch, 0);
    EXPECT_EQ(Settings.FullScreen, 0);
}

TEST_F(SettingsTest, WriteBackRoundTripsAndLeavesOptionsAlone) {
    Read("Options=-S -W\r\nFontName=ＭＳ ゴシック\r\nMainVolume=12\r\nSkipFrame=8\r\n; my note\r\n");
    // 1 and 4 differ from the defaults 2 and 3, so finding them in the file shows that the current
    // values were written.
    SetMessageSpeed(1);
    SetSkipSpeed(4);
    // FullScreen is still 0 in memory, yet passing false makes the file say 1: the argument
    // decides that key, not the setting.
    ASSERT_TRUE(WriteSettingsFile(path_, false));
    PrivateProfile written;
    ASSERT_TRUE(written.Load(path_));
    const char* keys[] = {"FullScreen", "DisplaySpeed",  "TextSkip1",  "TextSkip2",   "BaseColor",
                          "FontName",   "EnableVoice",   "EnableBgm",  "EnableSe",    "MainVolume",
                          "BgmVolume",  "VoiceVolume",   "SeVolume",   "SkipFrame",   "RefreshRate",
                          "SoundFreq",  "SoundPriority", "StreamSize", "MessageWait", "MessageSkip"};
    // Most of these keys were absent from the input, so this shows that defaults are written out
    // too.
    for (const char* key : keys) EXPECT_TRUE(written.Has(kSettingsSection, key)) << key;
    EXPECT_EQ(written.GetString(kSettingsSection, "Options", ""), "-S -W");
    EXPECT_EQ(written.GetString(kSettingsSection, "FullScreen", ""), "1");
    EXPECT_EQ(written.GetString(kSettingsSection, "MessageWait", ""), "1");
    EXPECT_EQ(written.GetString(kSettingsSection, "MessageSkip", ""), "4");
    EXPECT_NE(written.Text().find("; my note"), std::string::npos);

    GameSettings before = Settings;
    before.FullScreen = 1;  // the device ended in full screen
    int32_t skipFrame = SkipFrame;
    // Clears memory so that the values compared below can only come from the file.
    ResetSettings();
    ReadSettingsFile(path_);
    EXPECT_EQ(std::memcmp(&before, &Settings, sizeof Settings), 0);
    // SkipFrame and the two message speeds live outside Settings, so the byte comparison does not
    // cover them.
    EXPECT_EQ(SkipFrame, skipFrame);
    EXPECT_EQ(MessageWait, 1);
    EXPECT_EQ(MessageSkip, 4);
}

// Collects tokens until Next returns null. An empty quoted argument comes back as a non-null empty
// string, so it counts as a token and does not end the loop.
std::vector<std::string> Arguments(const char* text) {
    std::vector<std::string> out;
    ArgReader reader(text);
    while (const char* arg = reader.Next()) out.push_back(arg);
    return out;
}

// Quotes may open and close inside a token and only protect blanks, so pre"fix part"post is one
// token. A backslash is dropped before a quote and kept elsewhere; an unclosed quote runs to the
// end of the text.
TEST(ArgReader, Tokenises) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"/my games/orventis\" -W", {"/my games/orventis", "-W"}},
        {"pre\"fix part\"post x", {"prefix partpost", "x"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"say\\\"hi", {"say\"hi"}},
        {"back\\slash", {"back\\slash"}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Arguments(c.text), c.expected) << c.text;
    // A token holds at most 255 characters. The other 45 are discarded rather than returned as a
    // second token.
    EXPECT_EQ(Arguments(std::string(300, 'x').c_str()), std::vector<std::string>{std::string(255, 'x')});
}

// QuoteArgument has to be the inverse of the reader. The empty string is the delicate case:
// unquoted, it would vanish between the separating blanks.
TEST(ArgReader, QuotedArgumentsReadBackUnchanged) {
    std::vector<std::string> args = {"/plain/path", "with blank", "", "say\"hi", "tab\there", "-D2"};
    std::string text;
    for (const std::string& a : args) text += QuoteArgument(a) + " ";
    EXPECT_EQ(Arguments(text.c_str()), args);
}

// The file's tokens take the place of the @ argument, and reading then continues with -W. Line
// ends separate tokens like blanks do, and an @ token inside the file is handed out as plain text,
// not opened.
TEST(ArgReader, ResponseFilesAddTheirTokens) {
    test_support::TempDir dir;
    std::string file = dir.Write("args.rsp", "-D2\r\n  -M \"quoted arg\"\n@notnested\n");
    std::string text = "/game/orventis @" + file + " -W";
    EXPECT_EQ(Arguments(text.c_str()),
              (std::vector<std::string>{"/game/orventis", "-D2", "-M", "quoted arg", "@notnested", "-W"}));
    // With the file as the last argument, the end of the command line must not cut off its tokens:
    // one program path plus four from the file.
    std::string last = "/game/orventis @" + file;
    EXPECT_EQ(Arguments(last.c_str()).size(), 5u);
}

TEST(ArgReader, MissingResponseFileEndsTheProgram) {
    // The reader exits the process instead of returning, so the call runs in a death test, which
    // matches the exit code and the text on stderr.
    EXPECT_EXIT(Arguments("prog @/nonexistent/orventis.rsp"), ::testing::ExitedWithCode(1), "File not found");
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(); }
    void TearDown() override { ResetSettings(); }
};

// The leading p stands in for the program path. Single letters match in either case and may have
// trailing characters: -dx still gives level 1, and only a 2 after the letter gives level 2. The
// double-dash word ignores case too but must match in full, so --SELDRIVERX has no effect.
TEST_F(OptionsTest, EachOption) {
    struct Case {
        const char* text;
        std::function<int()> read;
        int expected;
    } cases[] = {
        {"p -A", [] { return ForcePacks; }, 1},
        {"p -a", [] { return ForcePacks; }, 1},
        {"p -D", [] { return DebugMode; }, 1},
        {"p -dx", [] { return DebugMode; }, 1},
        {"p -D2", [] { return DebugMode; }, 2},
        {"p -d2", [] { return DebugMode; }, 2},
        {"p -I", [] { return RelativeCursorMode; }, 1},
        {"p -m", [] { return NoMmxOption; }, 1},
        {"p -s", [] { return SoundSwitch; }, 0},
        {"p -E -O -Z", [] { return SoundSwitch + ForcePacks + DebugMode; }, 1},
        {"p --seldriver", [] { return SelectDriverOption; }, 1},
        {"p --SELDRIVER", [] { return SelectDriverOption; }, 1},
        {"p --SELDRIVERX", [] { return SelectDriverOption; }, 0},
        {"p --other", [] { return SelectDriverOption; }, 0},
    };
    for (const Case& c : cases) {
        ResetSettings();
        ParseOptions(c.text);
        EXPECT_EQ(c.read(), c.expected) << c.text;
    }
    ResetSettings();
    // The default is already 0, so without this the effect of -w could not be seen.
    Settings.FullScreen = 1;
    ParseOptions("p -w");
    EXPECT_EQ(Settings.FullScreen, 0);
}

TEST_F(OptionsTest, ResponseFileOptionsTakeEffect) {
    test_support::TempDir dir;
    std::string file = dir.Write("opts.txt", "-D2\n-M\n");
    ParseOptions(("/game/orventis @" + file).c_str());
    EXPECT_EQ(DebugMode, 2);
    EXPECT_EQ(NoMmxOption, 1);
}

TEST_F(OptionsTest, ProgramFolderKeepsBlanksAndItsSeparator) {
    GetProgramFolder("\"/home/me/my games/orventis\" -W");
    EXPECT_EQ(ProgramFolder, "/home/me/my games/");
    // Run after a successful call on purpose: the folder must become empty, not keep the earlier
    // path.
    GetProgramFolder("-W orventis");
    EXPECT_EQ(ProgramFolder, "");
    // ParseOptions sets the folder as well, from the first token; the later /other/path does not
    // replace it.
    ParseOptions("\"/a b/c/orventis\" -D /other/path");
    EXPECT_EQ(ProgramFolder, "/a b/c/");
}

}  // namespace
