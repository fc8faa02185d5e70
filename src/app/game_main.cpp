/*
 * Starts the program, runs the game and takes everything down again. ProgramMain holds the
 * instance lock and the matrix stack around a GameApp, whose RunApplication reads the settings,
 * opens the window and brings up the devices in a fixed order. StartedDevices records each
 * success, so an early return, an exception and a normal end all pass through the same shut-down.
 * Errors from the game are rethrown after it and end in ProgramMain's message box.
 */
#include "app/game_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "app/ddraw_device.h"
#include "app/frame.h"
#include "app/game.h"
#include "app/game_window.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/matrix.h"
#include "display/screen.h"
#include "display/transform_node.h"
#include "dxdraw/surface.h"
#include "pixelops/pixel_ops.h"
#include "platform/files.h"
#include "platform/playback.h"
#include "platform/process.h"
#include "resources/menu_resources.h"
#include "sound/sound.h"

namespace {

platform::MenuModel g_mainMenu;
std::vector<platform::Accelerator> g_accelerators;

}  // namespace

void SetGreyed(std::initializer_list<uint32_t> commands, bool greyed) {
    for (uint32_t c : commands) g_mainMenu.SetGreyed(c, greyed);
    if (MainWindow) MainWindow->DrawMenuBar();
}

std::string SetMenuText(uint32_t command, const std::string& text) {
    const platform::MenuItem* item = g_mainMenu.Find(command);
    // Copied before SetText, since item points into the menu about to change. A command the menu
    // lacks gives an empty string.
    std::string old = item ? item->text : std::string();
    g_mainMenu.SetText(command, text);
    if (MainWindow) MainWindow->DrawMenuBar();
    return old;
}

namespace {

// What start-up has brought up, so that every end takes down exactly that, in the shut-down order.
struct StartedDevices {
    // Owned here and deleted in ShutDown; GameApp::device only borrows it.
    DDrawDevice* device = nullptr;
    bool actPool = false;
    bool rootGroup = false;
    bool sound = false;
    bool input = false;
    bool mainScreen = false;
    // Set once every device is up, so a failed start-up leaves the settings file unwritten.
    bool writeSettings = false;

    // Each flag is cleared once its part is down, so the destructor's call after an explicit one
    // does nothing.
    void ShutDown() {
        if (mainScreen && MainScreen) MainScreen->Destroy();
        if (mainScreen) MainScreen = nullptr;
        mainScreen = false;
        if (actPool) FreeAllACT();
        actPool = false;
        if (rootGroup && RootGroup) RootGroup->Destroy();
        if (rootGroup) RootGroup = nullptr;
        rootGroup = false;
        // The file records whether the game was windowed, so it is written while the device still
        // exists.
        if (writeSettings) {
            std::string error;
            if (!WriteSettingsFile(SettingsFilePath, !device || device->windowed, &error))
                std::fprintf(stderr, "orventis: %s\n", error.c_str());
        }
        writeSettings = false;
        if (input) ShutdownInput();
        input = false;
        // Window messages reach the device through TheApp, and their handlers test it for null, so
        // the pointer is cleared before the delete.
        if (TheApp) {
            TheApp->device = nullptr;
            TheApp->screen = false;
        }
        delete device;
        device = nullptr;
        if (sound) ShutdownSoundAtExit();  // the process ends next
        sound = false;
    }
    ~StartedDevices() { ShutDown(); }
};

}  // namespace

int GameApp::RunApplication() {
    // The font configuration loads while the settings are read and the window starts: it takes a few
    // milliseconds, and so does the window.
    std::jthread fontConfiguration(platform::PrepareFontConfiguration);
    std::string programPath = platform::ProgramPath();
    // Rebuilds one quoted command line from the program path and arguments. GetProgramFolder works
    // from it, and the settings path in turn needs ProgramFolder, so this order must stay.
    CommandLineText = programPath.empty() ? std::string() : QuoteArgument(programPath);
    for (const std::string& arg : commandArguments) CommandLineText.append(" ").append(QuoteArgument(arg));
    GetProgramFolder(CommandLineText.c_str());
    SettingsFilePath = ProgramFolder + kSettingsFileName;
    // Taken before the settings are read, because reading them can lengthen CommandLineText;
    // ParseOptions uses the length to tell typed options from those of the file.
    const size_t commandLineLength = CommandLineText.size();  // what follows comes from Options
    ReadSettingsFile(SettingsFilePath);
    ParseOptions(CommandLineText.c_str(), commandLineLength);
    g_accelerators = LoadAcceleratorTable();
    g_mainMenu = LoadMainMenu();
    if (DebugMode == 0) g_mainMenu.RemoveTopLevel(2);
    menu = &g_mainMenu;

    platform::WindowConfig config;
    config.title = "Orventis";
    config.menu = &g_mainMenu;
    config.accelerators = &g_accelerators;
    std::string error;
    bool noDisplay = false;
    bool created = Create(config, &error, &noDisplay);
    // Joined whether or not the window came up, and before the first font is opened.
    fontConfiguration.join();
    DefaultTextFont = platform::Font::Open("ＭＳ ゴシック", 16);
    if (noDisplay) {
        // No box can show without a display: this line is what the user sees.
        std::fprintf(stderr,
                     "orventis: the display could not be opened (%s). Set DISPLAY to an X display or "
                     "WAYLAND_DISPLAY to a Wayland one; to run without a window, set SDL_VIDEODRIVER=dummy.\n",
                     error.c_str());
        return 1;
    }
    if (!created) {
        // The platform check in place of the library version probe; what failed is always said.
        std::fprintf(stderr, "orventis: %s\n", error.c_str());
        ErrorBox(MainWindow, "エラー",
                 "このゲームをプレイするには DirectX7か、それ以上のバーションをインストールする必要があります。");
        return 1;
    }
    MainWindow = Handle();
    if (!ProgramFolder.empty() && chdir(ProgramFolder.c_str()) != 0)
        std::fprintf(stderr, "orventis: cannot enter %s\n", ProgramFolder.c_str());

    // From here on each return, early or not, runs its destructor. A flag must be set right after
    // its part succeeds, or that part would not be taken down.
    StartedDevices started;
    InitACTPool();
    started.actPool = true;
    DebugPrint("DirectX=%X\n", 0x800);

    started.device = new DDrawDevice;
    if (started.device->Init(MainWindow, ScreenWidth, ScreenHeight, 24, Settings.FullScreen != 0, SelectDriverOption,
                             RefreshRate) != 0) {
        ErrorBox(MainWindow, "エラー", "ディスプレイの初期化に失敗しました。");
        return 1;
    }
    // In full screen the menu starts hidden; GameWindow's mouse handling attaches it when the
    // pointer reaches the top.
    if (!started.device->windowed) {
        MainWindow->AttachMenu(false);
        MainWindow->DrawMenuBar();
    }
    started.device->ClearBackBuffer(0);
    InitPixelKernels();
    if (NoMmxOption) EnableMmx(0);
    RootGroup = new TransformGroup;
    RootGroup->SetPosition(0, 0);
    started.rootGroup = true;

    SoundConfig sound;
    sound.enabled = SoundSwitch;
    // SoundFreq 1 gives 22050 Hz, 2 gives 11025 Hz, and any other value 44100 Hz.
    sound.sampleRate = SoundFreq == 1 ? 22050 : SoundFreq == 2 ? 11025 : 44100;
    sound.highPriority = SoundPriority > 0 ? 1 : 0;
    SoundStreamSize = StreamSize;
    if (InitSound(MainWindow, sound) != 0) return 1;
    started.sound = true;

    InputParams input;
    input.window = MainWindow;
    input.userKeys = UserKeyTable;
    input.mouseMode = RelativeCursorMode;
    input.width = ScreenWidth;
    input.height = ScreenHeight;
    input.repeatDelay = 15;
    if (!InitInput(input)) return 1;
    started.input = true;

    // The stored speeds are indices, so they are turned back into menu commands to mark the
    // matching items.
    g_mainMenu.CheckRadioItem(CMD_MESSAGE_SLOW, CMD_MESSAGE_FASTEST, MessageSpeedCommand(MessageWait));
    SetMessageSpeed(MessageWait);
    g_mainMenu.CheckRadioItem(CMD_SKIP_NONE, CMD_SKIP_FASTEST, SkipSpeedCommand(MessageSkip));
    SetSkipSpeed(MessageSkip);
    MainScreen = new DibScreen;
    MainScreen->CreateBackBuffer(ScreenWidth, ScreenHeight);
    started.mainScreen = true;
    started.writeSettings = true;
    SelectCursorShape(0);

    ExceptionHandle caught;
    bool failed = false;
    try {
        g_mainMenu.CheckRadioItem(CMD_SPEED_NORMAL, CMD_SPEED_AUTO, SpeedCommandOfSkipFrame(SkipFrame));
        // SkipFrame counts one drawn frame plus the skipped ones: 4 gives a skip of 3, and 1 gives
        // 0. Automatic mode (0) starts with 1 until RunFrame has timed a draw.
        int32_t skip = SkipFrame == 0 ? 1 : SkipFrame - 1;
        MainScreen->SetFrameSkip(skip, skip);
        RootGroup->AddChild(MainScreen);
        // Until these two are set, GameWindow passes over painting, the full screen switch and the
        // menu's hiding, so messages during start-up cannot reach half-built devices.
        device = started.device;
        screen = true;
        // Returns when the games end by themselves; a quit arrives as an exception like any error.
        if (game) game->Run();
    } catch (...) {
        caught = ErrorRecordOf(std::current_exception());
        DebugPrintException(caught);
        failed = true;
    }
    // The devices go down before the rethrow, so ProgramMain shows its box after the settings are
    // written and full screen's device is gone.
    started.ShutDown();
    if (failed) throw caught;
    return 0;
}

int ProgramMain(int argc, char** argv, Game& game) {
    std::string programPath = platform::ProgramPath();
    // Held in a local until the function returns, so a second start from this folder is refused
    // even during shut-down.
    std::unique_ptr<platform::InstanceLock> lock = platform::InstanceLock::Acquire(platform::FolderOf(programPath));
    if (!lock) return 0;  // another instance plays from this folder
    platform::InstallQuitSignals();
    std::string error;
    if (!platform::StartPlaybackFromEnvironment(&error)) {
        std::fprintf(stderr, "orventis: %s\n", error.c_str());
        return 1;
    }
    AllocMatrixStack(128);
    ClearSurfaceRegistry();
    int code = 1;
    {
        auto app = std::make_unique<GameApp>();
        app->game = &game;
        // Skips the program name; the test keeps the range valid when argc is 0.
        app->commandArguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        // Set before the run because message dispatch and ShutDown both go through TheApp.
        TheApp = app.get();
        try {
            code = app->RunApplication();
        } catch (...) {
            // Whatever still escapes ends the program with its box, never with an abort.
            const ExceptionHandle e = ErrorRecordOf(std::current_exception());
            // Cleared before the object is destroyed, so a message dispatched meanwhile is dropped
            // instead of reaching a dying window.
            TheApp = nullptr;
            app.reset();  // the window goes before the box
            ShowExceptionBox(e);
            code = IsQuitRequest(e) ? 0 : 1;
        }
        TheApp = nullptr;
    }
    // Freed only after the block above has destroyed the application.
    FreeMatrixStack();
    platform::StopPlayback();
    return code;
}
