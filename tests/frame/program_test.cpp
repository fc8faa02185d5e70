// The orventis program as a user starts it, headless under the playback driver.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "private_profile.h"
#include "test_support/temp_dir.h"

namespace {

struct RunResult {
    // Stays -1 when the shell itself did not exit normally.
    int exitCode = -1;
    std::string err;
    double seconds = 0;
    double cpuSeconds = 0;
};

// Counts only children that have been waited for, and adds up over the whole test process, so a
// single run is the difference between two calls.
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

// Binary mode keeps line ends as they are, which the byte comparison of the ini file relies on. A
// file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder of its own: a copy of the program, optionally with (empty) packs beside it.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withData) {
        std::filesystem::copy_file(std::string(ORVENTIS_BINARY_DIR) + "/bin/orventis", dir_.Path() + "/orventis");
        if (withData)
            for (const char* pack : {"system.saf", "script.saf", "sound.saf"}) dir_.Write(pack, "");
    }
    std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
    void Write(const std::string& name, const std::string& text) const { dir_.Write(name, text); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // Runs the program through the shell inside the folder and waits for it. The arguments are
    // pasted in unquoted, so they may carry shell syntax as well as options. Standard error goes
    // to a file and is read back once the command has ended; an empty playback leaves the driver's
    // variable out of the command.
    RunResult Start(const std::string& playback, const std::string& args = "") const {
        std::string script = playback.empty() ? "" : "ORVENTIS_PLAYBACK=" + Path("play.txt") + " ";
        if (!playback.empty()) dir_.Write("play.txt", playback);
        std::string command = "cd '" + dir_.Path() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + script +
                              "./orventis " + args + " 2>'" + Path("stderr.txt") + "' >/dev/null";
        RunResult run;
        double cpu = ChildCpuSeconds();
        double start = Now();
        int status = std::system(command.c_str());
        run.seconds = Now() - start;
        run.cpuSeconds = ChildCpuSeconds() - cpu;
        // The status is the shell's, so a program ended by a signal shows up as an ordinary exit
        // with 128 plus the signal number.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile(Path("stderr.txt"));
        return run;
    }
    // Loads the file anew on each call, so it sees what the latest run wrote. The fallback text
    // tells an absent key from an empty value.
    std::string Setting(const std::string& key) const {
        PrivateProfile ini;
        ini.Load(Path("orventis.ini"));
        return ini.GetString("ORVENTIS", key, "<missing>");
    }

private:
    test_support::TempDir dir_;
};

TEST(Program, WithoutDataEndsWithOneLineOnStderr) {
    ProgramFolder folder(false);
    RunResult run = folder.Start("");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, reinterpret_cast<const char*>(u8"データがありません。\n"));
    EXPECT_EQ(folder.Setting("FullScreen"), "0");  // the end passed the screen's creation
}

TEST(Program, HeldF12EndsWithinOneFrame) {
    ProgramFolder folder(true);
    // The capture is a tripwire: late.png would exist if the program were still running one frame
    // after the key went down.
    RunResult run = folder.Start("clock virtual 16\nat 5 key down F12\nat 6 capture late.png\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(folder.Exists("late.png"));
    EXPECT_EQ(folder.Setting("MessageSkip"), "3");
}

TEST(Program, CloseQuestionNoKeepsRunningAndYesEnds) {
    ProgramFolder folder(true);
    // Each answer stands before the close it belongs to. The capture at 10 proves that the program
    // outlived the No, and the one at 13 must not happen after the Yes.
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

TEST(Program, ExitMenuItemAsksTooAndAPlaybackEndIsAKill) {
    ProgramFolder folder(true);
    // Had the menu item ended the program without asking, the exit code would be 0 and the ini
    // would have been written.
    RunResult run = folder.Start("clock virtual 16\nat 2 menu 40000\nat 4 end\n");  // default answer No
    EXPECT_EQ(run.exitCode, 128 + SIGKILL);       // as the shell reports a killed program
    EXPECT_FALSE(folder.Exists("orventis.ini"));  // nothing is written on a kill
}

TEST(Program, SettingsRoundTripAndOptionsStay) {
    ProgramFolder folder(true);
    // FullScreen=1 contradicts -W on purpose, so the 0 read back shows that the stored option was
    // applied. The full-width font name checks that non-ASCII text survives.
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
    // A second run over the program's own output must reproduce it byte for byte, which catches
    // values that change a little with every save.
    folder.Start("clock virtual 16\nat 3 key down F12\n");
    EXPECT_EQ(ReadFile(folder.Path("orventis.ini")), first);
}

TEST(Program, CommandLineAndResponseFileTakeEffect) {
    ProgramFolder folder(true);
    folder.Write("orventis.ini", "[ORVENTIS]\nFullScreen=1\n");
    folder.Write("opts.rsp", "-W\n-S\n");
    // Options come from both places: -W and -S from the response file, -D from the command line.
    // F12 follows a frame after the menu item, so the item has been handled by then.
    RunResult run = folder.Start("clock virtual 16\nat 3 menu 40005\nat 4 key down F12\n", "@opts.rsp -D");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("FullScreen"), "0");
    EXPECT_EQ(folder.Setting("SkipFrame"), "2");  // the drawing-speed menu item took effect
}

TEST(Program, FullScreenToggleIsWrittenBack) {
    ProgramFolder folder(true);
    RunResult run = folder.Start("clock virtual 16\nat 3 menu 40001\nat 5 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("FullScreen"), "1");
    // This run starts from the 1 saved by the first. Alt is not released before Return arrives, so
    // the two count as a combination.
    folder.Start("clock virtual 16\nat 3 key down Left Alt\nat 4 key down Return\nat 6 key down F12\n");
    EXPECT_EQ(folder.Setting("FullScreen"), "0");  // Alt+Enter switched back
}

TEST(Program, SecondInstanceEndsAtOnce) {
    ProgramFolder folder(true);
    // The test plays the first instance by holding the lock itself. The name must equal the one
    // the program derives for its folder, hence the resolved path with a slash at the end.
    std::unique_ptr<platform::InstanceLock> first =
        platform::InstanceLock::Acquire(std::filesystem::canonical(folder.Path("")).string() + "/");
    ASSERT_TRUE(first);
    // F12 comes so late that a prompt return can only be due to the lock.
    RunResult run = folder.Start("clock virtual 16\nat 100000 key down F12\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(folder.Exists("orventis.ini"));
}

TEST(Program, BadPlaybackLineIsNamed) {
    ProgramFolder folder(true);
    // The unknown key is on the second line of the script, and the message counts lines from 1.
    RunResult run = folder.Start("clock virtual 16\nat 3 key down NoSuchKey\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("playback line 2"), std::string::npos) << run.err;
}

TEST(Program, TerminationSignalQuitsCleanly) {
    ProgramFolder folder(true);
    // The shell text puts the program in the background, sends the signal after half a second and
    // passes on its exit status through wait. An unhandled signal would give 143 instead of 0, and
    // the menu's setting would not be saved.
    RunResult run = folder.Start("clock virtual 16\nat 3 menu 40006\n", "& sleep 0.5; kill -TERM $!; wait $!");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Setting("SkipFrame"), "4");
}

// Frames are paced on the real clock: about 60 painted frames a second, and a core mostly idle.
TEST(Program, RealClockPacesSixtyFramesASecond) {
    ProgramFolder folder(true);
    // Without a clock line the real clock is used. 120 frames at 60 a second take about 2 seconds,
    // so the lower limit leaves some slack and the upper one allows for a slow machine.
    RunResult run = folder.Start("at 120 key down F12\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(run.seconds, 1.5);  // unpaced, 120 frames take a few milliseconds
    EXPECT_LT(run.seconds, 30.0);
    // Waiting in a busy loop would bring processor time close to the elapsed time.
    EXPECT_LT(run.cpuSeconds, 0.5 * run.seconds);
}

}  // namespace
