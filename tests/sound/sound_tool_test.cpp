// Runs `orventis-tool sound play` as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pack/pack_writer.h"
#include "sound_fixtures.h"
#include "test_support/temp_dir.h"

namespace {

struct ToolRun {
    int exitCode;
    std::string err;
};

struct SoundToolFixture : ::testing::Test {
    ToolRun Run(const std::string& arguments, const std::string& driver = "dummy") {
        const std::string errPath = dir.Path() + "/stderr.txt";
        const std::string command = "SDL_AUDIODRIVER=" + driver + " SDL_DISKAUDIOFILE=" + dir.Path() + "/out.raw " +
                                    ORVENTIS_BINARY_DIR "/bin/orventis-tool sound " + arguments + " 2>" + errPath;
        const int status = std::system(command.c_str());
        std::ifstream in(errPath);
        std::stringstream err;
        err << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
    }
    std::string Tone(const std::string& name, uint32_t frames = 4410) {
        return dir.Write(name, sound_test::SineOgg(2, 44100, frames, 441.0));
    }
    test_support::TempDir dir;
};

TEST_F(SoundToolFixture, PlaysAFileToItsEnd) {
    const std::string path = Tone("short.ogg");
    ToolRun run = Run("play " + path);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(SoundToolFixture, PlaysAPackEntryAndLoopsForTheTimeAsked) {
    const std::string ogg = sound_test::SineOgg(2, 44100, 4410, 441.0);
    PackWriter writer({6, false, false});
    writer.AddFile("se/click.ogg", {ogg.begin(), ogg.end()});
    std::string error;
    ASSERT_TRUE(writer.Write(dir.Path() + "/sound.saf", &error)) << error;
    ToolRun run = Run("play " + dir.Path() + "/sound.saf:SE/CLICK.OGG --loop-ms 600", "disk");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // About 600 ms of output at 44100 Hz stereo 16-bit: far more than the cue's own 100 ms.
    std::ifstream out(dir.Path() + "/out.raw", std::ios::binary | std::ios::ate);
    EXPECT_GT(static_cast<long>(out.tellg()), 44100L * 4 * 4 / 10);
}

TEST_F(SoundToolFixture, ErrorsAreOneLineAndNonZero) {
    const std::string notOgg = dir.Write("text.ogg", "plain text");
    const std::string pack = dir.Path() + "/sound.saf";
    PackWriter writer({6, false, true});
    writer.AddFile("packed.dat", std::vector<uint8_t>(500, 'x'));
    std::string error;
    ASSERT_TRUE(writer.Write(pack, &error)) << error;
    const std::string cases[] = {
        "play " + dir.Path() + "/missing.ogg",
        "play " + notOgg,
        "play " + pack + ":PACKED.DAT",
        "play " + pack + ":NONE.OGG",
        "play " + dir.Path() + "/nopack.saf:A.OGG",
        "play " + notOgg + " --loop-ms 0",
        "play " + notOgg + " --loop-ms x",
        "play " + notOgg + " --fast",
        "play",
        "stop " + notOgg,
        "",
    };
    for (const std::string& arguments : cases) {
        ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_EQ(run.err.rfind("orventis-tool: ", 0), 0u) << arguments << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments << ": " << run.err;
    }
}

TEST_F(SoundToolFixture, SaysSoWhenThereIsNoAudioDevice) {
    ToolRun run = Run("play " + Tone("tone.ogg"), "no-such-driver");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "orventis-tool: no audio device: nothing was played\n");
}

}  // namespace
