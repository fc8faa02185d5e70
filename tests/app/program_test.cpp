// The orventis program as a user starts it, headless under the playback driver.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/private_profile.h"
#include "platform/process.h"
#include "screens/seen_lists.h"
#include "screens/system_data.h"
#include "test_support/brand_logo_skip.h"
#include "test_support/temp_dir.h"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string err;
    double seconds = 0;
    double cpuSeconds = 0;
};

double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder of its own, bin/ under a temporary folder, so that its "../data/" is ours too: a copy
// of the program, optionally with small packs beside it.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withData, bool withSystemSounds = true) : withSystemSounds_(withSystemSounds) {
        std::filesystem::create_directories(Path(""));
        std::filesystem::copy_file(std::string(ORVENTIS_BINARY_DIR) + "/bin/orventis", Path("orventis"));
        if (withData) MakePacks();
    }
    // Small packs made with the pack tool (under folder, e.g. "../data/").
    void MakePacks(const std::string& folder = "",
                   std::vector<const char*> packs = {"system.saf", "script.saf", "sound.saf"}) const {
        dir_.Write("content/readme.txt", "data");
        WriteTitle("content/");
        if (withSystemSounds_) {
            dir_.Write("content/SUBMIT.WAV", TinyWave());
            dir_.Write("content/CANCEL.WAV", TinyWave());
        }
        std::filesystem::create_directories(Path(folder));
        for (const char* name : packs) {
            std::string pack = folder + name;
            std::string command = std::string(ORVENTIS_BINARY_DIR) + "/bin/orventis-tool pack create '" + Path(pack) +
                                  "' '" + dir_.Path() + "/content' >/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }
    // The least a game needs: the system and title pictures, a branch table and a start script that
    // shows text page after page until the player quits.
    void WriteTitle(const std::string& folder) const {
        dir_.Write(folder + "SYSTEM.bmp", TinyBitmap());
        dir_.Write(folder + "brand.bmp", TinyBitmap());
        dir_.Write(folder + "title/title.bmp", TinyBitmap());
        dir_.Write(folder + "iv.txt", "END_N\n");
        dir_.Write(folder + "_start.txt", startScript_);
    }
    // Packs again with this start script (CP932) in place of the page loop.
    void SetStartScript(const std::string& text) {
        startScript_ = text;
        MakePacks();
    }
    std::string Path(const std::string& name) const { return dir_.Path() + "/bin/" + name; }
    void Write(const std::string& name, const std::string& text) const { dir_.Write("bin/" + name, text); }
    void WritePicture(const std::string& name) const { Write(name, TinyBitmap()); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // Every run ends by itself: a playback that forgot to quit is ended at frame 100000 (a kill), and a
    // run that hangs is killed after five minutes so that it fails instead of stalling the suite.
    RunResult Start(const std::string& playback, const std::string& args = "", const std::string& bin = ".") const {
        Write("play.txt", test_support::AfterBrandLogo(playback + "\nat 100000 end\n"));
        std::string script = "ORVENTIS_PLAYBACK=" + Path("play.txt") + " ";
        std::string command = "cd '" + Path(bin) + "' && " + environment_ + "SDL_VIDEODRIVER=" + videoDriver_ +
                              " SDL_AUDIODRIVER=" + audioDriver_ + " " + script + "timeout -k 10 300 ./orventis " +
                              args + " 2>'" + Path("stderr.txt") + "' >/dev/null";
        RunResult run;
        double cpu = ChildCpuSeconds();
        double start = Now();
        int status = std::system(command.c_str());
        run.seconds = Now() - start;
        run.cpuSeconds = ChildCpuSeconds() - cpu;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile(Path("stderr.txt"));
        return run;
    }
    void SetAudioDriver(const std::string& driver) { audioDriver_ = driver; }
    void SetVideoDriver(const std::string& driver) { videoDriver_ = driver; }
    // More "NAME=VALUE " assignments for the program's environment.
    void AddEnvironment(const std::string& assignment) { environment_ += assignment + " "; }
    std::string Setting(const std::string& key) const {
        PrivateProfile ini;
        ini.Load(Path("orventis.ini"));
        return ini.GetString("ORVENTIS", key, "<missing>");
    }

private:
    // The system sounds start-up loads while sound is on: four frames of 8-bit mono silence.
    static std::string TinyWave() {
        using namespace std::string_literals;
        return "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"
               "data\x04\0\0\0\x80\x80\x80\x80"s;
    }

    // A 1 x 1 black 24-bit BMP.
    static std::string TinyBitmap() {
        using namespace std::string_literals;
        return "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0"
               "\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s;
    }

    bool withSystemSounds_;
    std::string startScript_ = "\x82\xa0\n\n.LAB LOOP\n\x82\xa2\n\n.JMP LOOP\n";
    std::string audioDriver_ = "dummy";
    std::string videoDriver_ = "dummy";
    std::string environment_;
    test_support::TempDir dir_;
};

TEST(Program, WithoutDataEndsWithOneLineOnStderr) {
    ProgramFolder folder(false);
    RunResult run = folder.Start("clock virtual 16\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, reinterpret_cast<const char*>(u8"データがありません。\n"));
    EXPECT_EQ(folder.Setting("FullScreen"), "0");  // the end passed the screen's creation
}

// The start-up's debug lines; the quit the player asked for prints no exception lines, an error does.
TEST(Program, DebugLinesOfAStartAndAQuit) {
    ProgramFolder folder(true);
    folder.AddEnvironment("ORVENTIS_DEBUG=1");
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    size_t directX = run.err.find("DirectX=800\n");
    size_t start = run.err.find("Initial Start\n");
    EXPECT_NE(directX, std::string::npos) << run.err;
    EXPECT_NE(start, std::string::npos) << run.err;
    EXPECT_LT(directX, start);
    EXPECT_EQ(run.err.find("Exception Error"), std::string::npos) << run.err;

    ProgramFolder broken(true, false);  // an error during the run: its debug lines, then the box
    broken.AddEnvironment("ORVENTIS_DEBUG=1");
    RunResult failed = broken.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(failed.exitCode, 1);
    size_t lines = failed.err.find("Exception Error:\n    Type: 0\n");
    size_t box = failed.err.find("[Orventis Exception Error]");
    EXPECT_NE(lines, std::string::npos) << failed.err;
    EXPECT_NE(box, std::string::npos) << failed.err;
    EXPECT_LT(lines, box);
}

// Painted frames are debug lines only when asked for: the logo's first frame, later the title's.
TEST(Program, PaintedFrameLinesOnlyWhenAsked) {
    ProgramFolder folder(true);
    folder.AddEnvironment("ORVENTIS_DEBUG=1");
    RunResult plain = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(plain.err.find("painted frame"), std::string::npos) << plain.err;

    folder.AddEnvironment("ORVENTIS_DEBUG_FRAMES=1");
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    size_t first = run.err.find("painted frame 1\n");
    size_t start = run.err.find("Initial Start\n");
    EXPECT_LT(first, start) << run.err;
    EXPECT_NE(run.err.find("painted frame ", start), std::string::npos) << run.err;
}

TEST(Program, MissingSystemSoundEndsStartUpUnlessSoundIsOff) {
    ProgramFolder folder(true, false);
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("File not found 'SUBMIT.WAV'."), std::string::npos) << run.err;
    RunResult silent = folder.Start("clock virtual 16\nat 3 key down F12\n", "-S");
    EXPECT_EQ(silent.exitCode, 0) << silent.err;
}

// No audio device: sound is off, said once with the reason, so no system sound is needed either.
TEST(Program, WithoutAnAudioDeviceRunsSilently) {
    ProgramFolder folder(true, false);
    folder.SetAudioDriver("no-such-driver");
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.rfind("sound is off: no audio device (no-such-driver: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A display that cannot be opened ends the start with what failed and how to give one, whether the
// driver was asked for or left to SDL (which would fall back to a driver that shows nothing); no box
// can show, and none speaks of a graphics library to install.
TEST(Program, DisplayThatCannotBeOpenedEndsWithAMessage) {
    ProgramFolder folder(true);
    // Trying a real video driver leaves SDL's D-Bus connection open until the process ends: the
    // library's, not a leak of ours.
    folder.AddEnvironment("DISPLAY=:9999 WAYLAND_DISPLAY= ASAN_OPTIONS=detect_leaks=0");
    for (const char* driver : {"x11", ""}) {
        folder.SetVideoDriver(driver);
        RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
        EXPECT_EQ(run.exitCode, 1) << driver << run.err;
        EXPECT_NE(run.err.find("orventis: the display could not be opened ("), std::string::npos) << driver << run.err;
        EXPECT_NE(run.err.find("Set DISPLAY to an X display or WAYLAND_DISPLAY to a Wayland one; to run without a "
                               "window, set SDL_VIDEODRIVER=dummy.\n"),
                  std::string::npos)
            << driver << run.err;
        EXPECT_EQ(run.err.find("DirectX"), std::string::npos) << driver << run.err;
    }
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_NE(run.err.find("(x11 display ':9999': "), std::string::npos) << run.err;
    folder.SetVideoDriver("x11");
    RunResult asked = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_NE(asked.err.find("(SDL_VIDEODRIVER=x11: "), std::string::npos) << asked.err;
}

TEST(Program, DataFolderChoice) {
    const std::string quit = "clock virtual 16\nat 3 key down F12\n";
    ProgramFolder folder(false);
    folder.MakePacks("../data/");
    RunResult fromData = folder.Start(quit);
    EXPECT_EQ(fromData.exitCode, 0) << fromData.err;  // no packs beside the program: "../data/"

    ProgramFolder folders(false);
    folders.MakePacks("", {"system.saf"});
    folders.WriteTitle("bin/script/data/");
    std::filesystem::create_directories(folders.Path("script/sound"));
    EXPECT_EQ(folders.Start(quit).exitCode, 0);        // the plain folders stand in for the packs
    EXPECT_EQ(folders.Start(quit, "-A").exitCode, 1);  // -A asks for the packs, which are missing
}

// Packs and folders of a title made on a case-blind file system are found whatever their case.
TEST(Program, DataNamesAreFoundWithoutRegardToCase) {
    const std::string quit = "clock virtual 16\nat 3 key down F12\n";
    ProgramFolder packs(false);
    packs.MakePacks("../Data/", {"SYSTEM.SAF", "Script.saf", "SOUND.saf"});
    RunResult fromPacks = packs.Start(quit);
    EXPECT_EQ(fromPacks.exitCode, 0) << fromPacks.err;

    ProgramFolder folders(false);
    folders.MakePacks("", {"System.SAF"});
    folders.Write("SCRIPT/Data/_START.TXT", "\x82\xa0\n\n.LAB LOOP\n\x82\xa2\n\n.JMP LOOP\n");
    folders.Write("SCRIPT/Data/IV.TXT", "END_N\n");
    folders.WritePicture("SCRIPT/Data/TITLE/Title.BMP");
    folders.WritePicture("SCRIPT/Data/Brand.BMP");
    std::filesystem::create_directories(folders.Path("Script/SOUND"));
    EXPECT_EQ(folders.Start(quit).exitCode, 0);
}

TEST(Program, HeldF12EndsWithinOneFrame) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 5 key down F12\nat 6 capture late.png\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(folder.Exists("late.png"));
    EXPECT_EQ(folder.Setting("MessageSkip"), "3");
}

TEST(Program, CloseQuestionNoKeepsRunningAndYesEnds) {
    ProgramFolder folder(true);
    RunResult run = folder.Start(
        "clock virtual 16\n"
        "at 3 answer no\nat 3 close\n"
        "at 10 capture after-no.png\n"
        "at 12 answer yes\nat 12 close\n"
        "at 13 capture after-yes.png\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(folder.Exists("after-no.png"));
    EXPECT_FALSE(folder.Exists("after-yes.png"));
    EXPECT_NE(run.err.find(reinterpret_cast<const char*>(u8"終了してもよろしいですか？")), std::string::npos);
}

// The close question comes up at once; the answer written for a later frame is still its answer.
TEST(Program, CloseAnsweredByALaterAnswerLineEnds) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 3 close\nat 50 answer yes\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(Program, ExitMenuItemAsksTooAndAPlaybackEndIsAKill) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 2 menu 40000\nat 4 end\n");  // default answer No
    EXPECT_EQ(run.exitCode, 128 + SIGKILL);       // as the shell reports a killed program
    EXPECT_FALSE(folder.Exists("orventis.ini"));  // nothing is written on a kill
}

TEST(Program, SettingsRoundTripAndOptionsStay) {
    ProgramFolder folder(true);
    const std::string ini =
        "[ORVENTIS]\r\nFullScreen=1\r\nFontName=ＭＳ ゴシック\r\nMainVolume=33\r\nSkipFrame=4\r\n"
        "MessageWait=3\r\nMessageSkip=0\r\nOptions=-W\r\n";
    folder.Write("orventis.ini", ini);
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("FullScreen"), "0");  // -W from Options started it windowed
    EXPECT_EQ(folder.Setting("FontName"), "ＭＳ ゴシック");
    EXPECT_EQ(folder.Setting("MainVolume"), "33");
    EXPECT_EQ(folder.Setting("SkipFrame"), "4");
    EXPECT_EQ(folder.Setting("MessageWait"), "3");
    EXPECT_EQ(folder.Setting("MessageSkip"), "0");
    EXPECT_EQ(folder.Setting("Options"), "-W");
    std::string first = ReadFile(folder.Path("orventis.ini"));
    folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(ReadFile(folder.Path("orventis.ini")), first);
}

TEST(Program, CommandLineAndResponseFileTakeEffect) {
    ProgramFolder folder(true, false);  // without the system sounds only -S lets it start
    folder.Write("orventis.ini", "[ORVENTIS]\nFullScreen=1\n");
    folder.Write("opts.rsp", "-W\n-S\n");
    RunResult run = folder.Start("clock virtual 16\nat 3 menu 40005\nat 4 key down F12\n", "@opts.rsp -D");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("FullScreen"), "0");
    EXPECT_EQ(folder.Setting("SkipFrame"), "2");  // the drawing-speed menu item took effect
}

// It ends before the window exists: nothing is started, so nothing is written back.
TEST(Program, MissingResponseFileEndsAtOnceWithItsMessage) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n", "@missing.rsp");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("File not found 'missing.rsp'"), std::string::npos) << run.err;
    EXPECT_FALSE(folder.Exists("orventis.ini"));
}

// A response file that Options in the settings file names, and cannot be opened, is said to come from
// there; one on the command line is not.
TEST(Program, MissingResponseFileOfTheSettingsFileNamesIt) {
    struct Case {
        const char* options;
        const char* args;
        const char* line;
    } cases[] = {
        {"@x", "", "[Error] File not found 'x' (Options in orventis.ini)\n"},
        {"-W \"@y z\"", "-S", "[Error] File not found 'y z' (Options in orventis.ini)\n"},
        {"@x", "@missing.rsp", "[Error] File not found 'missing.rsp'\n"},
        {"-W", "@missing.rsp", "[Error] File not found 'missing.rsp'\n"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder(true);
        folder.Write("orventis.ini", std::string("[ORVENTIS]\nOptions=") + c.options + "\n");
        RunResult run = folder.Start("clock virtual 16\nat 3 key down F12\n", c.args);
        EXPECT_EQ(run.exitCode, 1) << c.options;
        EXPECT_EQ(run.err, c.line);
    }
}

TEST(Program, FullScreenToggleIsWrittenBack) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 3 menu 40001\nat 5 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("FullScreen"), "1");
    folder.Start("clock virtual 16\nat 3 key down Left Alt\nat 4 key down Return\nat 6 key down F12\n");
    EXPECT_EQ(folder.Setting("FullScreen"), "0");  // Alt+Enter switched back
}

TEST(Program, SecondInstanceEndsAtOnce) {
    ProgramFolder folder(true);
    std::unique_ptr<platform::InstanceLock> first =
        platform::InstanceLock::Acquire(std::filesystem::canonical(folder.Path("")).string() + "/");
    ASSERT_TRUE(first);
    RunResult run = folder.Start("clock virtual 16\nat 1000 key down F12\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(folder.Exists("orventis.ini"));
}

TEST(Program, BadPlaybackLineIsNamed) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 3 key down NoSuchKey\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("playback line 2"), std::string::npos) << run.err;
}

TEST(Program, TerminationSignalQuitsCleanly) {
    ProgramFolder folder(true);
    // The signal comes well after the menu command's frame, also in a slow (sanitizer) start.
    RunResult run = folder.Start("at 3 menu 40006\n", "& sleep 2.5; kill -TERM $!; wait $!");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("SkipFrame"), "4");
}

// Frames are paced on the real clock: about 60 painted frames a second, and a core mostly idle.
TEST(Program, RealClockPacesSixtyFramesASecond) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("at 120 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(run.seconds, 1.5);  // unpaced, 120 frames take a few milliseconds
    EXPECT_LT(run.seconds, 30.0);
    EXPECT_LT(run.cpuSeconds, 0.5 * run.seconds);
}

bool PageBit(const SystemDataRecord& record, int page) { return record.readPages[page / 8] & (0x80 >> (page % 8)); }

// "save00.dat" of a cleared game, dated long ago so that a write shows.
void WriteClearedSystemData(const ProgramFolder& folder) {
    SystemDataRecord record;
    record.readPages[kClearedPageBit / 8] |= 0x80 >> (kClearedPageBit % 8);
    folder.Write(kSystemDataFile, EncodeSystemData(record, SeenSceneList(), SeenPictureList()));
    std::filesystem::last_write_time(folder.Path(kSystemDataFile), std::filesystem::file_time_type());
}

SystemDataRecord ReadSystemDataFile(const ProgramFolder& folder) {
    const std::string bytes = ReadFile(folder.Path(kSystemDataFile));
    SystemDataRecord record;
    SeenSceneList scenes;
    SeenPictureList pictures;
    DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), record, scenes, pictures);
    return record;
}

// A cleared game, a new game and はい to the prologue question: the run starts after the page break before
// "PRSK". A label that is missing or follows a text line ends the program with the script's report in
// its box, after save00.dat and orventis.ini were written.
TEST(Program, PrologueSkipStartsAtItsLabelOrEndsWithTheScriptReport) {
    struct Case {
        const char* script;
        int exitCode;
        const char8_t* report;  // a node's line is the one after its statement's, as in every run-time report
    } cases[] = {
        {"あ\n\n.LAB PRSK\nい\n\n", 0, nullptr},
        {"あ\n\n", 1, u8"Source: _start.txt\r\nLine: 0\r\nPtr: (nil)\r\nMessage: ラベルが見つかりません。[PRSK]\n"},
        {"あ\n.LAB PRSK\nい\n\n", 1,
         u8"Source: _start.txt\r\nLine: 3\r\nPtr: (nil)\r\nMessage: ラベルの直前にページ区切りがありません\n"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder(true);
        folder.SetStartScript(c.script);
        WriteClearedSystemData(folder);
        RunResult run = folder.Start(
            "clock virtual 16\nat 10 mouse move 572 372\nat 20 mouse down left\nat 22 mouse up left\n"
            "at 30 mouse move 336 210\nat 32 mouse down left\nat 34 mouse up left\n"  // はい
            "at 200 mouse down left\nat 202 mouse up left\nat 400 key down F12\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << run.err;
        if (c.report) {
            const std::string box =
                std::string("[Orventis Exception Error] Type: 0\r\n") + reinterpret_cast<const char*>(c.report);
            EXPECT_NE(run.err.find(box), std::string::npos) << run.err;
        }
        EXPECT_TRUE(folder.Exists("orventis.ini")) << c.script;
        EXPECT_NE(std::filesystem::last_write_time(folder.Path(kSystemDataFile)), std::filesystem::file_time_type());
        const SystemDataRecord record = ReadSystemDataFile(folder);
        EXPECT_TRUE(PageBit(record, kClearedPageBit));
        EXPECT_FALSE(PageBit(record, 0)) << "the prologue was shown";
        if (c.exitCode == 0) {
            EXPECT_TRUE(PageBit(record, 1)) << "the page after the label was not read";
        }
    }
}

// A jump loop without a page keeps the window alive: the frames go on, and F12, the close question and
// the menu are taken in the middle of it.
TEST(Program, PagelessJumpLoopKeepsRunningFramesUntilThePlayerEndsIt) {
    struct Case {
        const char* name;
        const char* end;
    } cases[] = {
        {"F12", "at 50 key down F12\n"},
        {"close", "at 50 close\nat 50 answer yes\n"},
        {"menu", "at 50 menu 40006\nat 55 key down F12\n"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder(true);
        folder.SetStartScript("\n.LAB SPIN\n.JMP SPIN\n");
        RunResult run =
            folder.Start(std::string("clock virtual 16\nat 10 mouse move 572 372\nat 20 mouse down left\n") +
                         "at 22 mouse up left\nat 45 capture spin.png\n" + c.end);
        EXPECT_EQ(run.exitCode, 0) << c.name << run.err;
        EXPECT_TRUE(folder.Exists("spin.png")) << c.name;
        if (std::string(c.name) == "menu") {
            EXPECT_EQ(folder.Setting("SkipFrame"), "4");
        }
    }
}

// A long loop that ends (5 million PST and PJP) goes on to the end of the scenario as before.
// On the real clock the frames it takes are paced, and the loop still has most of the time.
TEST(Program, LongFiniteLoopEndsTheScenario) {
    for (const char* clock : {"clock virtual 16\n", ""}) {
        ProgramFolder folder(true);
        folder.SetStartScript(".PST I = 0\n\n.LAB SPIN\n.PST I + 1\n.PJP I < 2500000 SPIN\n.PST REPR = 1\n");
        RunResult run =
            folder.Start(std::string(clock) + "at 10 mouse move 572 372\nat 20 mouse down left\nat 22 mouse up left\n");
        EXPECT_EQ(run.exitCode, 0) << clock << run.err;
        EXPECT_TRUE(PageBit(ReadSystemDataFile(folder), kClearedPageBit)) << clock;
    }
}

}  // namespace
