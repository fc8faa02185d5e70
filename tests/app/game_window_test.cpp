// The game window's handling of the pump's messages, with a real platform window on SDL's dummy video
// driver and input from the playback driver.
#include "app/game_window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/ddraw_device.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "platform/playback.h"
#include "platform/process.h"
#include "platform/window.h"
#include "resources/menu_resources.h"
#include "test_support/game_input.h"

namespace {

// Builds the whole game window for each test. The menu is shared by pointer with the app and the
// window, so a check or a greyed item is visible from all sides. menu_ is declared before app_ and
// therefore outlives it.
class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        menu_ = LoadMainMenu();
        app_.menu = &menu_;
        platform::WindowConfig config;
        config.title = "game";
        config.menu = &menu_;
        config.accelerators = &accelerators_;
        std::string error;
        ASSERT_TRUE(app_.Create(config, &error)) << error;
        MainWindow = app_.Handle();
        TheApp = &app_;
        MenuRequest = 0;
        QuitRequested = 0;
        AppActive = 1;
    }
    void TearDown() override {
        platform::StopPlayback();
        TheApp = nullptr;
        // device_ belongs to the test and is destroyed before app_, so the pointer to it is taken
        // back before the window goes.
        app_.device = nullptr;
        app_.Destroy();
        MenuRequest = 0;
    }
    // Plays lines whose frames count from the next frame as 1 ("at +N ...").
    void Play(const std::string& lines) {
        std::string text = "clock virtual 16\n";
        uint64_t base = platform::FrameNumber();
        // Takes the number between '+' and the blank and adds the current frame: at frame 40, "+2
        // menu 40003" becomes "at 42 menu 40003". The last line may lack its newline.
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at);
            std::string line = lines.substr(at, end - at);
            at = end == std::string::npos ? lines.size() : end + 1;
            size_t plus = line.find('+');
            size_t blank = line.find(' ', plus);
            uint64_t frame = base + std::stoull(line.substr(plus + 1, blank - plus - 1));
            text += "at " + std::to_string(frame) + line.substr(blank) + "\n";
        }
        std::string error;
        ASSERT_TRUE(platform::StartPlayback(text, &error)) << error;
    }
    // One frame's start and message pump.
    void Pump() {
        // The frame number must move first, because the playback lines are tied to it and the pump
        // hands on what they produced.
        platform::BeginFrame();
        PumpMessages();
    }

    platform::MenuModel menu_;
    std::vector<platform::Accelerator> accelerators_ = LoadAcceleratorTable();
    GameApp app_;
    DDrawDevice device_;
};

TEST_F(GameWindowTest, FullScreenMenuShowsAtTheTopEdgeAndStaysWhileThePointerIsOverIt) {
    ASSERT_EQ(device_.Init(MainWindow, 800, 600, 24, 1, 0, 0), 0);
    app_.device = &device_;
    // Starts with the menu hidden, as the first expected value needs it.
    MainWindow->AttachMenu(false);
    Play(
        "+1 mouse move 100 300\n+2 mouse move 100 0\n+3 mouse move 100 12\n+4 mouse move 300 5\n"
        "+5 mouse move 100 200\n");
    // One entry for each mouse line. y = 0 brings the menu up, y = 12 and y = 5 are still over it,
    // and y = 200 removes it. A pointer at y = 12 need not bring it up by itself; it only keeps it
    // there.
    const bool attached[] = {false, true, true, true, false};
    for (bool expected : attached) {
        Pump();
        EXPECT_EQ(MainWindow->MenuAttached(), expected) << "frame " << platform::FrameNumber();
    }
}

TEST_F(GameWindowTest, ToggleFullScreenTakesTheMenuAwayAndBringsItBack) {
    ASSERT_EQ(device_.Init(MainWindow, 800, 600, 24, 0, 0, 0), 0);
    app_.device = &device_;
    EXPECT_EQ(app_.ToggleFullScreen(), 1);
    EXPECT_EQ(device_.windowed, 0);
    EXPECT_FALSE(MainWindow->MenuAttached());
    EXPECT_EQ(app_.ToggleFullScreen(), 1);
    EXPECT_EQ(device_.windowed, 1);
    EXPECT_TRUE(MainWindow->MenuAttached());
    app_.device = nullptr;
    // Without a device there is nothing to switch, and 0 reports that.
    EXPECT_EQ(app_.ToggleFullScreen(), 0);
}

// A menu command chosen during a wait sets its request in the frame's pump, and that frame throws it.
TEST_F(GameWindowTest, MenuRequestIsThrownByTheFrameWhosePumpTookTheCommand) {
    // A greyed command would be dropped before it became a request.
    menu_.SetGreyed(CMD_BACK_TO_TITLE, false);
    Play("+2 menu 40003\n");
    ScriptExceptionCatcher catcher;
    // This is frame 1, and the command belongs to frame 2. The first call must therefore pass
    // quietly and the second must throw.
    EXPECT_NO_THROW(WaitTick());
    try {
        WaitTick();
        ADD_FAILURE() << "no request thrown";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(MenuRequest, 0);
}

TEST_F(GameWindowTest, DrawingSpeedCommandsSetTheFrameSkipAndMoveTheCheck) {
    // For the fixed speeds the skip is SkipFrame - 1: 40006 gives SkipFrame 4, so 3 frames are
    // skipped for each one painted. 40009 sets SkipFrame to 0, the automatic setting, and starts
    // it without a skip.
    const struct {
        uint32_t command;
        int32_t skip, skipFrame;
    } cases[] = {{40004, 0, 1}, {40005, 1, 2}, {40006, 3, 4}, {40007, 7, 8}, {40008, 15, 16}, {40009, 0, 0}};
    MainScreen = new DibScreen;
    for (const auto& c : cases) {
        // No case expects 5 or 9, so a command that left the counters alone would be noticed.
        MainScreen->SetFrameSkip(5, 9);
        EXPECT_TRUE(app_.RunCommand(c.command));
        EXPECT_EQ(MainScreen->FrameSkipCountdown(), c.skip) << c.command;
        EXPECT_EQ(MainScreen->FrameSkipReload(), c.skip) << c.command;
        EXPECT_EQ(SkipFrame, c.skipFrame) << c.command;
        // Exactly one item of the range may be checked, so the former check has to go.
        for (uint32_t item = 40004; item <= 40009; ++item) EXPECT_EQ(menu_.Find(item)->checked, item == c.command);
    }
    MainScreen->Destroy();
    MainScreen = nullptr;
    // SkipFrame is global, so the value 1 is put back for the tests that follow.
    SkipFrame = 1;
}

TEST_F(GameWindowTest, SpeedCommandsSetTheIndicesTheWriteBackAsksFor) {
    // A -1 marks the index that the command does not concern, and the loop skips its check. The
    // message indices fall as the command ids rise. The skip indices do so too, except that 40021,
    // the first of them, gives 0.
    const struct {
        uint32_t command;
        int32_t message, skip;
    } cases[] = {{40017, 3, -1}, {40018, 2, -1}, {40019, 1, -1}, {40020, 0, -1}, {40021, -1, 0},
                 {40022, -1, 4}, {40023, -1, 3}, {40024, -1, 2}, {40025, -1, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(app_.RunCommand(c.command));
        if (c.message >= 0) {
            EXPECT_EQ(GetMessageSpeedIndex(), c.message) << c.command;
        }
        if (c.skip >= 0) {
            EXPECT_EQ(GetSkipSpeedIndex(), c.skip) << c.command;
        }
        EXPECT_TRUE(menu_.Find(c.command)->checked);
    }
    EXPECT_FALSE(app_.RunCommand(CMD_F10));  // default processing only
}

// Counts updates only. The action's data must point to an int that lives as long as the action.
int CountTicks(ACT* act, int message, intptr_t, intptr_t) {
    if (message == ACT_UPDATE) ++*static_cast<int*>(act->data);
    return 0;
}

// In the background the pump keeps waiting for events and no frame goes past it; here a termination
// signal is what ends the wait.
TEST_F(GameWindowTest, InactiveProgramRunsNoFrame) {
    int ticks = 0;
    InitACTPool();
    AttachRootACT(1, MakeACT(CountTicks, &ticks));
    // An active program runs its frame normally, which gives the count to compare with after the
    // deactivation.
    WaitTick();
    ASSERT_EQ(ticks, 1);
    // Must come before the signal is sent, since SIGTERM by default would end the test process
    // itself.
    platform::InstallQuitSignals();
    platform::WindowMessage deactivate;
    deactivate.kind = platform::WindowMessageKind::ActivateApp;
    deactivate.value = 0;
    // Posted, not handled at once: the pump of the next WaitTick takes it and then starts waiting.
    MainWindow->PostMessage(deactivate);
    // The signal has to come from another thread because this one is blocked in the pump. The 300
    // ms give the pump time to get there.
    std::thread later([] {
        usleep(300 * 1000);
        kill(getpid(), SIGTERM);
    });
    try {
        WaitTick();
        ADD_FAILURE() << "no quit";
    } catch (const ExceptionHandle& e) {
        EXPECT_TRUE(IsQuitRequest(e));
    }
    // A thread must be joined before its destructor runs, or the program is terminated.
    later.join();
    EXPECT_EQ(AppActive, 0);
    EXPECT_EQ(ticks, 1);
    // A signal left pending would make later pumps quit as well.
    platform::ClearQuitSignal();
    FreeAllACT();
}

// The commands the pump has for the game right now.
std::vector<uint32_t> PendingCommands() {
    std::vector<uint32_t> commands;
    platform::WindowMessage m;
    while (MainWindow->PeekMessage(&m))
        if (m.kind == platform::WindowMessageKind::Command) commands.push_back(m.value);
    return commands;
}

// Keys pressed while a box or dialog is up are the box's; the same keys afterwards send their command.
TEST_F(GameWindowTest, AcceleratorPressedWhileABoxIsUpIsNotSent) {
    // The window also takes input as a playback target, which lets the test press keys directly
    // without a script.
    auto* keys = dynamic_cast<platform::PlaybackTarget*>(MainWindow);
    ASSERT_TRUE(keys);
    constexpr uint8_t kLeftAlt = 0x38;
    auto altEnter = [&](bool down) {
        // Alt goes down before Return, so it is already held when Return arrives and the pair
        // counts as the accelerator.
        keys->SetKey(kLeftAlt, down);
        keys->SetKey(platform::kKeyReturn, down);
    };
    MainWindow->RunModal([&] {
        altEnter(true);
        // False ends the modal loop after one pass, with both keys still held down.
        return false;
    });
    // The release after the box must not send the command either. It also makes the next press a
    // fresh one.
    altEnter(false);
    EXPECT_TRUE(PendingCommands().empty());
    altEnter(true);
    EXPECT_EQ(PendingCommands(), std::vector<uint32_t>{CMD_TOGGLE_FULLSCREEN});
}

TEST_F(GameWindowTest, GreyedCommandIsNotSent) {
    menu_.SetGreyed(CMD_BACK_TO_TITLE, true);
    Play("+1 menu 40003\n");
    // With a catcher in place a request would show up as a throw, so both the quiet frame and the
    // zero MenuRequest prove that the command was dropped.
    ScriptExceptionCatcher catcher;
    EXPECT_NO_THROW(WaitTick());
    EXPECT_EQ(MenuRequest, 0);
}

// The game's input through the window: the playback's lines as a player's presses would come.
class WindowInputTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        ASSERT_EQ(test_support::StartGameInput(), 1);
    }
    void TearDown() override {
        ShutdownInput();
        GameWindowTest::TearDown();
    }
    // Runs frames until the one numbered frame (from the playback's start) and answers its held bits.
    uint32_t HeldAt(uint64_t frame) {
        while (platform::FrameNumber() < base_ + frame) WaitTick();
        return Input.held;
    }
    void Play(const std::string& lines) {
        base_ = platform::FrameNumber();
        GameWindowTest::Play(lines);
    }
    uint64_t base_ = 0;
};

// A press and its release between two polls are a press in the next frame and a release in the one after.
TEST_F(WindowInputTest, APressLetGoWithinOneFrameIsSeenForOneFrame) {
    const struct {
        const char* down;
        const char* up;
        uint32_t bit;
    } cases[] = {
        {"mouse down left", "mouse up left", INPUT_LBUTTON},
        {"mouse down right", "mouse up right", INPUT_RBUTTON},
        {"mouse down middle", "mouse up middle", INPUT_MBUTTON},
        {"key down Return", "key up Return", INPUT_DECIDE},
        {"key down Space", "key up Space", INPUT_CANCEL},
        {"key down Left Shift", "key up Left Shift", INPUT_SKIP1},
        {"key down Keypad 8", "key up Keypad 8", INPUT_UP},
    };
    for (const auto& c : cases) {
        Play(std::string("+1 mouse move 400 300\n+3 ") + c.down + "\n+3 " + c.up + "\n");
        EXPECT_EQ(HeldAt(2) & c.bit, 0u) << c.down;
        EXPECT_NE(HeldAt(3) & c.bit, 0u) << c.down;
        EXPECT_NE(Input.newlyPressed & c.bit, 0u) << c.down;
        EXPECT_EQ(HeldAt(4) & c.bit, 0u) << c.down;
    }
}

// What closed a box or dialog is not new to the game: held on, it is ignored until let go.
TEST_F(WindowInputTest, KeysAndButtonsHeldWhenADialogClosesWaitForTheirRelease) {
    Play(
        "+1 mouse move 400 300\n+3 key down Return\n+3 mouse down left\n+4 key down Space\n+4 key up Space\n"
        "+8 key up Return\n+9 mouse up left\n+11 key down Return\n+11 mouse down left\n");
    HeldAt(2);
    MainWindow->RunModal([&] { return platform::FrameNumber() < base_ + 5; });
    for (uint64_t frame = 6; frame <= 10; ++frame) {
        EXPECT_EQ(HeldAt(frame), 0u) << frame;
        EXPECT_EQ(Input.newlyPressed, 0u) << frame;
    }
    EXPECT_EQ(HeldAt(11), INPUT_DECIDE | INPUT_LBUTTON);
    EXPECT_EQ(Input.newlyPressed, INPUT_DECIDE | INPUT_LBUTTON) << "pressed again, they are the game's";
}

// Alt+Return only toggles full screen; Return alone afterwards decides.
TEST_F(WindowInputTest, ReturnWithAltHeldIsNoDecide) {
    Play(
        "+2 key down Left Alt\n+3 key down Return\n+6 key up Return\n+7 key up Left Alt\n"
        "+9 key down Left Alt\n+9 key down Keypad Enter\n+10 key up Keypad Enter\n+10 key up Left Alt\n"
        "+12 key down Return\n");
    for (uint64_t frame = 2; frame <= 11; ++frame) EXPECT_EQ(HeldAt(frame) & INPUT_DECIDE, 0u) << frame;
    EXPECT_NE(HeldAt(12) & INPUT_DECIDE, 0u);
}

// The bar from the keyboard: F10 opens システム, Right its 描画速度, Down and Return choose ２倍速; none of
// those keys is the game's, and Return pressed again afterwards is.
TEST_F(WindowInputTest, KeysThatWorkTheMenuAreNotTheGames) {
    Play(
        "+2 key down F10\n+3 key up F10\n+4 key down Right\n+5 key up Right\n+6 key down Down\n+7 key up Down\n"
        "+8 key down Return\n+12 key up Return\n+14 key down Return\n");
    for (uint64_t frame = 2; frame <= 13; ++frame)
        EXPECT_EQ(HeldAt(frame) & (INPUT_DECIDE | INPUT_DOWN | INPUT_RIGHT), 0u) << frame;
    EXPECT_TRUE(menu_.Find(CMD_SPEED_2X)->checked);
    EXPECT_FALSE(menu_.Find(CMD_SPEED_NORMAL)->checked);
    EXPECT_NE(HeldAt(14) & INPUT_DECIDE, 0u);
}

// A lone Alt opens the bar (Alt+Return does not) and Escape closes it, neither of them the game's.
TEST_F(WindowInputTest, ALoneAltOpensTheMenuAndEscapeClosesIt) {
    Play(
        "+2 key down Left Alt\n+3 key down Return\n+4 key up Return\n+5 key up Left Alt\n"
        "+7 key down Left Alt\n+8 key up Left Alt\n+10 key down Down\n+11 key up Down\n"
        "+12 key down Escape\n+14 key up Escape\n+16 key down Down\n");
    for (uint64_t frame = 2; frame <= 15; ++frame)
        EXPECT_EQ(HeldAt(frame) & (INPUT_DECIDE | INPUT_DOWN | INPUT_CANCEL), 0u) << frame;
    EXPECT_NE(HeldAt(16) & INPUT_DOWN, 0u) << "the menu is closed: Down is the game's again";
}

// Over the menu bar or off the window nothing of the game is under the cursor.
TEST_F(WindowInputTest, ThePointerOffThePictureLeavesIt) {
    Play("+1 mouse move 120 80\n+2 mouse move 120 -4\n+3 mouse move 120 599\n+4 mouse move 800 10\n");
    const struct {
        uint64_t frame;
        int16_t x, y;
    } seen[] = {{1, 120, 80}, {2, -1, -1}, {3, 120, 599}, {4, -1, -1}};
    for (const auto& s : seen) {
        HeldAt(s.frame);
        EXPECT_EQ(Input.cursorX, s.x) << s.frame;
        EXPECT_EQ(Input.cursorY, s.y) << s.frame;
    }
}

}  // namespace
