// The frame's seam to the game above it: what the frame hands on, and that it includes nothing of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/game_window.h"
#include "app/speed_tables.h"
#include "resources/menu_resources.h"

namespace {

class RecordingGame : public Game {
public:
    void Run() override {}
    bool RunCommand(uint32_t command) override {
        commands.push_back(command);
        return command != kUnknown;
    }
    static constexpr uint32_t kUnknown = 49999;
    std::vector<uint32_t> commands;
};

// The game gets the commands the frame does not own, from the pump's messages as from RunCommand; the
// frame's own (a speed) stay with it, and a number neither knows is not handled.
TEST(GameSeam, TheFrameHandsTheGameOnlyTheCommandsItDoesNotOwn) {
    GameApp app;
    RecordingGame game;
    EXPECT_FALSE(app.RunCommand(CMD_SAVE));  // no game handed over yet
    app.game = &game;
    TheApp = &app;
    for (uint32_t command : {CMD_SAVE, CMD_LOAD, CMD_SOUND_SETTINGS, CMD_MANUAL}) {
        platform::WindowMessage message;
        message.kind = platform::WindowMessageKind::Command;
        message.value = command;
        DispatchWindowMessage(message);
    }
    TheApp = nullptr;
    EXPECT_TRUE(app.RunCommand(CMD_GO_BACK));
    const int32_t speed = GetMessageSpeedIndex();
    EXPECT_TRUE(app.RunCommand(CMD_MESSAGE_FAST));
    SetMessageSpeed(speed);
    EXPECT_FALSE(app.RunCommand(CMD_F10));
    EXPECT_FALSE(app.RunCommand(RecordingGame::kUnknown));
    const std::vector<uint32_t> expected = {CMD_SAVE,   CMD_LOAD,    CMD_SOUND_SETTINGS,
                                            CMD_MANUAL, CMD_GO_BACK, RecordingGame::kUnknown};
    EXPECT_EQ(game.commands, expected);
}

// The frame builds without the game: no source of app/ includes a header of presentation/ or screens/.
TEST(GameSeam, NoFrameSourceIncludesTheGame) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(ORVENTIS_SOURCE_DIR) + "/src/app")) {
        std::ifstream in(file.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_TRUE(line.find("#include \"presentation/") == std::string::npos &&
                        line.find("#include \"screens/") == std::string::npos)
                << file.path().filename().string() << ":" << number << ": " << line;
    }
}

}  // namespace
