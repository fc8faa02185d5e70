/*
 * Turns window messages and menu commands into changes of the game's state. DispatchWindowMessage
 * hands each message to TheApp; GameApp handles closing, characters and commands and passes the
 * rest down to GameWindow, which deals with activation, painting and the full screen menu.
 * Handlers mostly set globals such as QuitRequested, MenuRequest and AppActive, which the frame
 * step acts on later. The functions at the end translate stored speed settings back into menu
 * commands.
 */
#include "app/game_window.h"

#include "app/ddraw_device.h"
#include "app/dialog_boxes.h"
#include "app/game.h"
#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "dxdraw/surface.h"
#include "platform/display_device.h"
#include "platform/message_box.h"
#include "resources/menu_resources.h"

// Points to the application only while ProgramMain keeps it alive, so users must test it for null.
GameApp* TheApp = nullptr;

namespace {

int g_cursorShape = 0;

void CheckRadio(uint32_t first, uint32_t last, uint32_t check) {
    if (TheApp && TheApp->menu) TheApp->menu->CheckRadioItem(first, last, check);
    if (MainWindow) MainWindow->DrawMenuBar();
}

}  // namespace

Window::~Window() { Destroy(); }

intptr_t Window::HandleMessage(const platform::WindowMessage&) { return 0; }

// On failure no handle is kept and OnCreate does not run; when OnCreate runs, the platform window
// exists.
bool Window::Create(const platform::WindowConfig& config, std::string* error, bool* noDisplay) {
    handle_ = platform::Window::Create(config, error, noDisplay);
    if (!handle_) return false;
    OnCreate();
    return true;
}

// Can be called repeatedly, as the destructor calls it too. MainWindow is cleared before the
// handle is freed, so it does not dangle; destroyed is set only if there was a window.
void Window::Destroy() {
    if (!handle_) return;
    if (MainWindow == handle_.get()) MainWindow = nullptr;
    handle_.reset();
    destroyed = 1;
}

void DispatchWindowMessage(const platform::WindowMessage& message) {
    if (TheApp) TheApp->HandleMessage(message);
}

intptr_t GameWindow::HandleMessage(const platform::WindowMessage& m) {
    using Kind = platform::WindowMessageKind;
    switch (m.kind) {
        case Kind::Activate:
            if (m.value) ReacquireInput();
            return 0;
        case Kind::Paint:
            if (!device || !screen) return Window::HandleMessage(m);
            if (MainScreen) {
                // The screen receives the address of this local copy, which is valid only during
                // the call.
                Rect exposed = m.rect;
                MainScreen->Handle(DN_REPAINT, ToArg(&exposed), ToArg(platform::ActiveDisplay()));
            }
            return 0;
        // Input is reacquired on both gaining and losing activation, after active has its new
        // value.
        case Kind::ActivateApp:
            if (m.value) {
                active = 1;
                if (device) device->SetActive();
                RestoreLostSurfaces();
            } else {
                if (device) device->SetInactive();
                active = 0;
            }
            ReacquireInput();
            return 0;
        case Kind::MouseMove:
            // In full screen the menu shows while the mouse touches the top two rows.
            if (device && !device->windowed && menu && Handle()) {
                // Rows 0 and 1 bring the menu in, row 2 and below take it away. Testing
                // MenuAttached first limits the redraw to the moment of change.
                if (m.y < 2 && !Handle()->MenuAttached()) {
                    Handle()->AttachMenu(true);
                    Handle()->DrawMenuBar();
                } else if (m.y >= 2 && Handle()->MenuAttached()) {
                    Handle()->AttachMenu(false);
                    Handle()->DrawMenuBar();
                }
            }
            return 0;
        default:
            return Window::HandleMessage(m);
    }
}

// Answers 0 only when there is no device yet, else 1, even if the switch was refused.
int GameWindow::ToggleFullScreen() {
    if (!device) return 0;
    platform::Window* w = Handle();
    if (device->windowed) {
        w->AttachMenu(false);
        w->DrawMenuBar();
        device->SetFullScreen(1);
        // A refused switch leaves the device windowed, so the menu taken off above is put back.
        if (device->windowed && menu) {
            w->AttachMenu(true);
            w->DrawMenuBar();
        }
    } else {
        if (menu) w->AttachMenu(true);
        w->DrawMenuBar();
        device->SetFullScreen(0);
    }
    return 1;
}

intptr_t GameApp::HandleMessage(const platform::WindowMessage& m) {
    using Kind = platform::WindowMessageKind;
    switch (m.kind) {
        case Kind::Close:
            // Default button 1 is No, so a stray Enter keeps the game running. Yes only sets the
            // flag; PumpMessages throws the quit once this handler has returned.
            if (AskYesNoBox("終了してもよろしいですか？", "終了", platform::MessageIcon::Question, 1))
                QuitRequested = 1;
            return 0;
        case Kind::ActivateApp:
            GameWindow::HandleMessage(m);
            // Copied after GameWindow has updated active; PumpMessages reads AppActive to decide
            // whether to hold the frames.
            AppActive = active;
            return 0;
        case Kind::Char:
            PostInputChar(m.value, 0);
            return 0;
        case Kind::Command:
            // A command nobody knows goes on to GameWindow like any other message.
            if (RunCommand(m.value)) return 0;
            return GameWindow::HandleMessage(m);
        default:
            return GameWindow::HandleMessage(m);
    }
}

bool GameApp::RunCommand(uint32_t command) {
    // Both tables are indexed by the distance from CMD_SPEED_NORMAL, so the speed commands must
    // stay consecutive and in this order. For 8X the index is 3: 7 frames skipped, and SkipFrame
    // 8.
    static const int32_t kSkipCounts[] = {0, 1, 3, 7, 15, 0};
    static const int32_t kSkipFrames[] = {1, 2, 4, 8, 16, 0};
    switch (command) {
        case CMD_EXIT: {
            // Sends itself a Close message, so the menu item asks the same question as the
            // window's close button.
            platform::WindowMessage close;
            close.kind = platform::WindowMessageKind::Close;
            HandleMessage(close);
            return true;
        }
        case CMD_TOGGLE_FULLSCREEN:
            ToggleFullScreen();
            return true;
        case CMD_F10:
            return false;
        case CMD_BACK_TO_TITLE:
            // RunFrame turns this into script code 0 after the messages are handled; throwing here
            // would cut the dispatch short.
            MenuRequest = 1;
            return true;
        case CMD_SPEED_NORMAL:
        case CMD_SPEED_2X:
        case CMD_SPEED_4X:
        case CMD_SPEED_8X:
        case CMD_SPEED_16X:
        case CMD_SPEED_AUTO: {
            size_t i = command - CMD_SPEED_NORMAL;
            CheckRadio(CMD_SPEED_NORMAL, CMD_SPEED_AUTO, command);
            if (MainScreen) {
                MainScreen->SetFrameSkip(kSkipCounts[i], kSkipCounts[i]);
                // The last entry, 0, selects automatic mode, in which RunFrame replaces the skip
                // count after timing a draw.
                SkipFrame = kSkipFrames[i];
            }
            return true;
        }
        case CMD_MESSAGE_SLOW:
        case CMD_MESSAGE_NORMAL:
        case CMD_MESSAGE_FAST:
        case CMD_MESSAGE_FASTEST:
            CheckRadio(CMD_MESSAGE_SLOW, CMD_MESSAGE_FASTEST, command);
            // Index 0 is the fastest and higher ones are slower; MessageSpeedCommand is the
            // inverse and must change with it.
            SetMessageSpeed(static_cast<int32_t>(CMD_MESSAGE_FASTEST - command));
            return true;
        case CMD_SKIP_NONE:
        case CMD_SKIP_SLOW:
        case CMD_SKIP_NORMAL:
        case CMD_SKIP_FAST:
        case CMD_SKIP_FASTEST: {
            // The menu runs from none over slow to fastest, while the indices run 0 for none, then
            // 1 fastest to 4 slow. SkipSpeedCommand's table is the inverse: CMD_SKIP_SLOW gives 4,
            // and entry 4 there gives CMD_SKIP_SLOW.
            static const int32_t kIndices[] = {0, 4, 3, 2, 1};
            CheckRadio(CMD_SKIP_NONE, CMD_SKIP_FASTEST, command);
            SetSkipSpeed(kIndices[command - CMD_SKIP_NONE]);
            return true;
        }
        default:
            // Whatever is not handled above belongs to the game; without one the command counts as
            // unknown.
            return game && game->RunCommand(command);
    }
}

// The inverse of kSkipFrames in RunCommand. A value the menu cannot produce, such as 3, marks
// normal speed.
uint32_t SpeedCommandOfSkipFrame(int32_t skipFrame) {
    switch (skipFrame) {
        case 0:
            return CMD_SPEED_AUTO;
        case 2:
            return CMD_SPEED_2X;
        case 4:
            return CMD_SPEED_4X;
        case 8:
            return CMD_SPEED_8X;
        case 16:
            return CMD_SPEED_16X;
        default:
            return CMD_SPEED_NORMAL;
    }
}

int32_t MessageSpeedCommand(int32_t index) { return static_cast<int32_t>(CMD_MESSAGE_FASTEST) - index; }

int32_t SkipSpeedCommand(int32_t index) {
    static const uint32_t kCommands[] = {CMD_SKIP_NONE, CMD_SKIP_FASTEST, CMD_SKIP_FAST, CMD_SKIP_NORMAL,
                                         CMD_SKIP_SLOW};
    // An index outside 0 to 4 falls back to entry 3, CMD_SKIP_NORMAL, so a bad stored value cannot
    // read past the table.
    return static_cast<int32_t>(kCommands[index >= 0 && index <= 4 ? index : 3]);
}

// The main screen has no cursor sprite of its own, so the shape is only remembered.
void SelectCursorShape(int shape) { g_cursorShape = shape; }
