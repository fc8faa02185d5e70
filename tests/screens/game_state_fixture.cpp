/*
 * Gives each game state test a folder of its own as working directory, a fixed clock and known
 * globals, and puts these back afterwards. Relative file names therefore land in that folder.
 * Tests compare two moments through GameStateDump, which flattens the state into one string;
 * SetUpOtherState changes something in each of its sections, so state that was replaced or kept
 * can be told apart.
 */
#include "game_state_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/clock.h"
#include "platform/file.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace screens_test {
namespace {

std::string Variables(const VariableTable& table) {
    std::string out;
    table.ForEach(
        [&](const ScriptVariable& v) { out += std::string(v.name) + "=" + std::to_string(v.value.number) + ";"; });
    return out;
}

}  // namespace

void GameStateTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousFolder_ = cwd;
    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    ASSERT_EQ(mkdir("save", 0777), 0);
    platform::LocalTime fixed{kFixedTime[0], kFixedTime[1], kFixedTime[2], kFixedTime[3],
                              kFixedTime[4], kFixedTime[5], kFixedTime[6], kFixedTime[7]};
    platform::SetFixedLocalTime(&fixed);
    ScreenState = ScreenStateSet{};
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    CurrentPage = 0;
    StartPage = -1;
    TheBacklog = &backlog_;
    SystemData = SystemDataRecord{};
}

void GameStateTest::TearDown() {
    platform::SimulateDiskSpace(std::nullopt);
    platform::SetFixedLocalTime(nullptr);
    TheBacklog = nullptr;
    // The global is a plain pointer to the surface that picture_ owns, so it is cleared before the
    // reference is dropped.
    PictureSurface = nullptr;
    picture_.Reset();
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    ScreenState = ScreenStateSet{};
    EXPECT_EQ(chdir(previousFolder_.c_str()), 0);
}

// A file that cannot be opened gives an empty vector, just like an empty file; Exists tells the
// two apart.
std::vector<uint8_t> GameStateTest::FileBytes(const std::string& relative) const {
    std::ifstream in(relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void GameStateTest::WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << relative;
}

bool GameStateTest::Exists(const std::string& relative) const { return access(relative.c_str(), F_OK) == 0; }

// Each colour mixes x and y and keeps the low 8 bits, so a shifted or mirrored picture shows. At
// (100, 50) blue is 750 - 512 = 238, green 250 + 12 - 256 = 6 and red 86 * 3 - 256 = 2.
void PatternPixel(int x, int y, uint8_t* bgra) {
    bgra[0] = static_cast<uint8_t>(x * 7 + y);
    bgra[1] = static_cast<uint8_t>(y * 5 + (x >> 3));
    bgra[2] = static_cast<uint8_t>((x ^ y) * 3);
    bgra[3] = 0;
}

void GameStateTest::ShowPattern() {
    // Adopt takes over the reference that CreateSurface returns instead of adding a second one.
    picture_ = RefPtr<Surface>::Adopt(CreateSurface(32));
    ASSERT_EQ(picture_->Create(800, 600), 1);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) PatternPixel(x, y, picture_->PixelAddress(x, y));
    PictureSurface = picture_.Get();
}

void GameStateTest::SetUpOtherState() {
    SetScreenState(ScreenState.background, 3, "CHR9");
    // The live value and its copy differ, so mixing up the two tables shows in the dump.
    LiveVariables.Set("KEEP", 3);
    VariableSnapshot.Set("KEEP", 4);
    backlog_.Append("shown", "v01");
    StartPage = 11;
}

// After SetUpOtherState on a fresh fixture the text ends in
// "backlog:shown/v01;live:KEEP=3;copy:KEEP=4;start:11". Names are written at their full array
// size, so bytes after the terminator count as differences too.
std::string GameStateTest::GameStateDump() {
    std::string out;
    const ScreenStateRecord* records = ScreenStateRecords();
    for (int i = 0; i < kScreenStateCount; ++i)
        out += std::to_string(records[i].state) + ":" + std::string(records[i].name, sizeof records[i].name) + "|";
    out += "backlog:";
    if (TheBacklog)
        for (const BacklogEntry& entry : TheBacklog->Entries()) out += entry.text + "/" + entry.voice + ";";
    out += "live:" + Variables(LiveVariables) + "copy:" + Variables(VariableSnapshot);
    out += "start:" + std::to_string(StartPage);
    return out;
}

}  // namespace screens_test
