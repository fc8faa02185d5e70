// Runs `orventis-tool sound play` as a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "pack/pack_writer.h"
#include "sound_fixtures.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

namespace {

using test_support::ToolRun;

// Runs the tool as a child process on a chosen SDL audio driver. The settings travel as
// environment variables, which the child inherits, so they must stay set until RunTool has
// returned.
struct SoundToolFixture : ::testing::Test {
    ToolRun Run(const std::vector<std::string>& arguments, const std::string& driver = "dummy") {
        sound_test::ScopedEnv audio("SDL_AUDIODRIVER", driver);
        // Used by SDL's disk driver, which writes its output to this file, so a test can measure
        // how much was played.
        sound_test::ScopedEnv file("SDL_DISKAUDIOFILE", dir.Path() + "/out.raw");
        std::vector<std::string> args = {"sound"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return test_support::RunTool(ORVENTIS_BINARY_DIR "/bin/orventis-tool", args);
    }
    // The default of 4410 frames at 44100 Hz lasts 100 ms, which keeps a play to the end short.
    std::string Tone(const std::string& name, uint32_t frames = 4410) {
        return dir.Write(name, sound_test::SineOgg(2, 44100, frames, 441.0));
    }
    test_support::TempDir dir;
};

TEST_F(SoundToolFixture, PlaysAFileToItsEnd) {
    const std::string path = Tone("short.ogg");
    ToolRun run = Run({"play", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(SoundToolFixture, PlaysAPackEntryAndLoopsForTheTimeAsked) {
    const std::string ogg = sound_test::SineOgg(2, 44100, 4410, 441.0);
    PackWriter writer({6, false, false});
    writer.AddFile("se/click.ogg", {ogg.begin(), ogg.end()});
    std::string error;
    ASSERT_TRUE(writer.Write(dir.Path() + "/sound.saf", &error)) << error;
    // The entry is asked for in capitals although it was added in small letters, so the lookup
    // must ignore case.
    ToolRun run = Run({"play", dir.Path() + "/sound.saf:SE/CLICK.OGG", "--loop-ms", "600"}, "disk");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // About 600 ms of output at 44100 Hz stereo 16-bit: far more than the cue's own 100 ms.
    std::ifstream out(dir.Path() + "/out.raw", std::ios::binary | std::ios::ate);
    // The bound is 70560 bytes, 400 ms at 176400 bytes a second. One play of the cue gives 17640,
    // so only looping can pass, with 200 ms to spare. Opening at the end makes tellg the file
    // size.
    EXPECT_GT(static_cast<long>(out.tellg()), 44100L * 4 * 4 / 10);
}

TEST_F(SoundToolFixture, ATerminationSignalOrCtrlCStopsThePlayAndFails) {
    const std::string path = Tone("long.ogg");
    sound_test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    for (int signal : {SIGTERM, SIGINT}) {
        // Each signal gets its own process, looping for 60 s, far longer than the wait, so the
        // play does not end by itself first.
        test_support::RunningTool tool(ORVENTIS_BINARY_DIR "/bin/orventis-tool",
                                       {"sound", "play", path, "--loop-ms", "60000"});
        // A signal that came before the tool was ready for it would kill the process by default,
        // without the message checked below.
        usleep(2000 * 1000);  // time to start the sound, also under the sanitizers
        tool.Signal(signal);
        const ToolRun run = tool.Wait();
        EXPECT_EQ(run.exitCode, 1) << signal;
        EXPECT_EQ(run.err, "orventis-tool: stopped by a signal\n") << signal;
    }
}

TEST_F(SoundToolFixture, ErrorsAreOneLineAndNonZero) {
    const std::string notOgg = dir.Write("text.ogg", "plain text");
    const std::string pack = dir.Path() + "/sound.saf";
    PackWriter writer({6, false, true});
    writer.AddFile("packed.dat", std::vector<uint8_t>(500, 'x'));
    std::string error;
    ASSERT_TRUE(writer.Write(pack, &error)) << error;
    // Covers sources that cannot be opened or streamed, bad or unknown options, a wrong number of
    // sources, an unknown command and no command at all.
    const std::vector<std::string> cases[] = {
        {"play", dir.Path() + "/missing.ogg"},
        {"play", notOgg},
        {"play", pack + ":PACKED.DAT"},
        {"play", pack + ":NONE.OGG"},
        {"play", dir.Path() + "/nopack.saf:A.OGG"},
        {"play", notOgg, "--loop-ms", "0"},
        {"play", notOgg, "--loop-ms", "x"},
        {"play", notOgg, "--fast"},
        {"play", notOgg, notOgg},
        {"play"},
        {"stop", notOgg},
        {},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // back() on an empty vector is undefined, so the case without arguments is handled apart.
        const std::string shown = arguments.empty() ? "" : arguments[0] + " " + arguments.back();
        ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << shown;
        // rfind from position 0 can match only at the start, so this tests a prefix. With exactly
        // one newline, the message is a single line.
        EXPECT_EQ(run.err.rfind("orventis-tool: ", 0), 0u) << shown << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
    }
}

// A missing file or entry is what is said, even when there is no audio device either.
TEST_F(SoundToolFixture, AMissingSoundIsSaidBeforeTheDevice) {
    dir.Write("src/SE/CLICK.OGG", sound_test::SineOgg(1, 22050, 2205, 441.0));
    std::string pack = dir.Path() + "/sound.saf";
    ASSERT_EQ(
        test_support::RunTool(ORVENTIS_BINARY_DIR "/bin/orventis-tool", {"pack", "create", pack, dir.Path() + "/src"})
            .exitCode,
        0);
    // When the pack itself is missing, the message names the pack; when only the entry is missing,
    // it names both.
    const std::pair<std::string, std::string> cases[] = {
        {dir.Path() + "/missing.ogg", "orventis-tool: no such file: " + dir.Path() + "/missing.ogg\n"},
        {pack + ":SE/NONE.OGG", "orventis-tool: no entry 'SE/NONE.OGG' in " + pack + "\n"},
        {dir.Path() + "/none.saf:SE/CLICK.OGG", "orventis-tool: no such file: " + dir.Path() + "/none.saf\n"},
    };
    for (const auto& [source, said] : cases) {
        // This driver would fail as well, so an exact match of the error text proves the source is
        // checked first and nothing is said about the device.
        ToolRun run = Run({"play", source}, "no-such-driver");
        EXPECT_EQ(run.exitCode, 1) << source;
        EXPECT_EQ(run.err, said);
    }
}

TEST_F(SoundToolFixture, SaysSoWhenThereIsNoAudioDevice) {
    ToolRun run = Run({"play", Tone("tone.ogg")}, "no-such-driver");
    EXPECT_EQ(run.exitCode, 1);
    // The text after the colon is the reason for the failure and is not compared, so its wording
    // may vary.
    EXPECT_EQ(run.err.rfind("sound is off: no audio device (no-such-driver: ", 0), 0u) << run.err;
    // The leading newline makes sure the tool's own message starts a new line after the one about
    // the device.
    EXPECT_NE(run.err.find("\norventis-tool: no audio device: nothing was played\n"), std::string::npos) << run.err;
}

}  // namespace
