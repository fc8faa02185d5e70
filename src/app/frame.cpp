/*
 * Runs the game one frame at a time and builds its waits on that step. RunFrame handles window
 * messages, polls input, ticks the root actions by number range around the drawing and notes when
 * it ended; RunDueFrame and the wait functions reach it through WaitTick. A quit travels as an
 * exception raised in PumpMessages or QuitKeyAction, so the waits need no quit test of their own.
 */
#include "app/frame.h"

#include <cstring>

#include "app/game_window.h"
#include "app/input.h"
#include "app/settings.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/paint_context.h"
#include "display/screen.h"
#include "display/transform_node.h"
#include "platform/clock.h"
#include "platform/display_device.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

struct ScriptThreadSlot {
    void* thread;
    int32_t request;
    int32_t running;
};

struct ScriptThreadTable {
    ScriptThreadSlot slots[16];
    int32_t current;  // 0 the main thread, else slot index + 1
} g_threads;

struct FrameCounters {
    uint64_t frames[2];
    int64_t frequency;
    int64_t start;
} g_counters;

// When the last frame step ended (after its pacing wait), and the run loop's steps since.
uint32_t g_frameEnd = 0;
uint32_t g_stepsSinceFrame = 0;

constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kStepsPerClockRead = 64;  // a step of the engine's own commands takes some 10 ns

// IsQuitRequest recognises a quit by these same two strings, "main" and "Quit". Changing them in
// one place only would make ProgramMain take a quit for an error and exit with 1.
[[noreturn]] void ThrowQuit(int32_t line) { RaiseError("main", line, 1, "Quit"); }

}  // namespace

bool IsQuitRequest(const ExceptionHandle& e) {
    return e.IsQuiet() && std::strcmp(e.source, "main") == 0 && std::strcmp(e.message, "Quit") == 0;
}

// Throws after the first message that leaves QuitRequested set, with later messages still queued.
// The flag is not cleared here, so another call would throw again. In the background the function
// does not return, which halts the frames, until AppActive is set or the window is gone.
void PumpMessages() {
    for (;;) {
        platform::WindowMessage message;
        while (MainWindow && MainWindow->PeekMessage(&message)) {
            DispatchWindowMessage(message);
            if (QuitRequested) ThrowQuit(261);
        }
        // A termination signal quits like a confirmed close, without the question.
        if (platform::QuitSignalled()) QuitRequested = 1;
        if (QuitRequested) ThrowQuit(261);
        if (AppActive || !MainWindow) return;
        MainWindow->WaitForEvents(100);  // in the background: wait for events instead of spinning
    }
}

// A draw of 40 ms gives 40 / 16 = 2, one of 15 ms gives 0. The unsigned difference stays right
// when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, so 2.
int32_t AutoFrameSkipReload(uint32_t drawStart, uint32_t drawEnd) {
    return static_cast<int32_t>((drawEnd - drawStart) / 16u);
}

int RunFrame() {
    PaintContext context;
    context.display = platform::ActiveDisplay();
    platform::BeginFrame();
    PumpMessages();
    if (MenuRequest >= 1 && MenuRequest <= 3) {
        // Requests 1 to 3 become script codes 0 to 2. The request is cleared before the throw so
        // that the next frame does not raise it again; with no catcher it is dropped.
        int32_t code = MenuRequest - 1;
        MenuRequest = 0;
        // Nobody would take it outside a game run or a screen that handles the codes.
        if (ScriptExceptionIsCaught()) throw ScriptException{code};
    }
    if (!RelativeCursorMode && MainWindow) {
        int32_t x = 0, y = 0;
        // Off the picture (the menu bar, the desktop) nothing of the game is under the cursor.
        if (!MainWindow->Input().PointerInPicture(&x, &y)) x = y = -1;
        SetInputCursor(x, y);
    }
    // Polled after the messages and the cursor update, and before any action ticks, so the actions
    // see this frame's input.
    PollInput();
    TickRootACTs(0, 0);
    TickRootACTs(1, 1);
    if (RootGroup) RootGroup->Tick();
    TickRootACTs(2, 2);
    uint32_t t0 = platform::TickCount();
    if (RootGroup) RootGroup->Draw(&context);
    // SkipFrame 0 means automatic skipping: the draw just timed sets the next reload, but only
    // when the countdown stands at its reload value.
    if (SkipFrame == 0 && MainScreen && MainScreen->FrameSkipCountdown() == MainScreen->FrameSkipReload()) {
        int32_t next = AutoFrameSkipReload(t0, platform::TickCount());
        MainScreen->SetFrameSkip(next, next);
    }
    platform::EndFrame();
    TickRootACTs(3, 3);
    TickRootACTs(4, 4);
    TickRootACTs(5, 14);
    const int result = TickRootACTs(15, 15);
    g_frameEnd = platform::TickCount();
    g_stepsSinceFrame = 0;
    return result;
}

void RunDueFrame() {
    // Only each 64th call goes on to the clock. On the virtual clock the limit, 262144, is 4096
    // times 64, so the frame falls due exactly on that call.
    if (++g_stepsSinceFrame % kStepsPerClockRead != 0) return;
    const bool due = platform::ActiveClockIsVirtual() ? g_stepsSinceFrame >= kVirtualFrameSteps
                                                      : platform::TickCount() - g_frameEnd >= kFrameMs;
    if (due) WaitTick();
}

int ScheduleScriptThreads() {
    // Nothing in the program starts a script thread, so the table stays empty and the main thread runs.
    return 1;
}

void ResetScriptThreads() { std::memset(&g_threads, 0, sizeof g_threads); }

int WaitTick() {
    if (ScheduleScriptThreads()) return RunFrame();
    return 0;
}

int QuitKeyAction(ACT*, int message, intptr_t, intptr_t) {
    if (message == ACT_UPDATE && (Input.held & INPUT_F12)) ThrowQuit(194);
    return 1;
}

int FrameCounterAction(ACT*, int message, intptr_t, intptr_t) {
    if (message == ACT_CREATE) {
        g_counters = FrameCounters{};
        g_counters.frequency = 1000;
        g_counters.start = platform::TickCount();
    } else if (message == ACT_UPDATE) {
        ++g_counters.frames[0];
        ++g_counters.frames[1];
    }
    return message - 5;
}

uint32_t Stopwatch::Start() {
    start = platform::TickCount();
    return start;
}

int Stopwatch::HasElapsed(uint32_t ms) const { return (platform::TickCount() - start) >= ms ? 1 : 0; }

namespace {
// The two masks share INPUT_RBUTTON (0x8000), so with both mode bits set a right button ends a
// wait when pressed and also when already held.
constexpr uint32_t kPressBits = INPUT_DECIDE | INPUT_CANCEL | INPUT_LBUTTON | INPUT_RBUTTON;  // 0xC030
constexpr uint32_t kSkipBits = INPUT_RBUTTON | INPUT_SKIP1 | INPUT_SKIP2;                     // 0x38000
}  // namespace

// A timed wait runs at least one frame unless input ends it first, and with mode 0 only the time
// ends it. Without a limit, mode 0 accepts a new press just as bit 0 does.
int WaitTimeOrInput(uint32_t ms, int mode) {
    if (ms != 0) {
        uint32_t start = platform::TickCount();
        for (;;) {
            if ((mode & 1) && (Input.newlyPressed & kPressBits)) return static_cast<int>(Input.newlyPressed);
            if ((mode & 2) && (Input.held & kSkipBits)) return static_cast<int>(Input.held);
            WaitTick();
            if (platform::TickCount() - start >= ms) return 0;
        }
    }
    int result = 0;
    for (;;) {
        if ((mode == 0 || (mode & 1)) && (Input.newlyPressed & kPressBits)) {
            result = static_cast<int>(Input.newlyPressed);
            break;
        }
        if ((mode & 2) && (Input.held & kSkipBits)) {
            result = static_cast<int>(Input.held);
            break;
        }
        WaitTick();
    }
    // Waits for the release so that the same press is not still held when the caller goes on. The
    // timed branch returns without this.
    if (mode & 1)
        while (Input.held & kPressBits) WaitTick();
    return result;
}

int WaitClickRelease() {
    // A frame runs before the first test, so a press left from before the call is polled over and
    // does not count.
    do {
        WaitTick();
    } while (!(Input.newlyPressed & kPressBits));
    int pressed = static_cast<int>(Input.newlyPressed);
    while (Input.held & kPressBits) WaitTick();
    while (Input.held) WaitTick();
    return pressed;
}
