#pragma once
#include <cstdint>

// The pending menu request: 0 none, 1 back to the title, 2 load a slot, 3 go back.
extern int32_t MenuRequest;
// Set by a confirmed close (or a termination signal); the next pump ends the program.
extern int32_t QuitRequested;
// 0 while the program is in the background.
extern int32_t AppActive;

// Held by code that takes the ScriptException a menu request becomes (a game run, a screen that handles
// the codes). While none is held a request is dropped instead of thrown.
class ScriptExceptionCatcher {
public:
    ScriptExceptionCatcher();
    ~ScriptExceptionCatcher();
    ScriptExceptionCatcher(const ScriptExceptionCatcher&) = delete;
    ScriptExceptionCatcher& operator=(const ScriptExceptionCatcher&) = delete;
};
bool ScriptExceptionIsCaught();

int WaitTick();
int RunFrame();
void PumpMessages();

int ScheduleScriptThreads();
void ResetScriptThreads();

int QuitKeyAction(struct ACT* act, int message, intptr_t a, intptr_t b);
int FrameCounterAction(struct ACT* act, int message, intptr_t a, intptr_t b);

// The automatic frame skip's next reload: one frame skipped for each 16 ms the draw took.
int32_t AutoFrameSkipReload(uint32_t drawStart, uint32_t drawEnd);

struct Stopwatch {
    uint32_t start = 0;
    uint32_t Start();
    int HasElapsed(uint32_t ms) const;
};

// Waits ms (0: without limit) or until input selected by mode ends it: bit 0 a newly pressed decide,
// cancel or mouse button, bit 1 a held skip key or right button. Answers the input bits or 0.
int WaitTimeOrInput(uint32_t ms, int mode);
// Waits for a click or decide/cancel key and for everything to be released; answers the pressed bits.
int WaitClickRelease();

// True when an error record is the quit the player asked for (F12, a confirmed close, a signal).
bool IsQuitRequest(const struct ExceptionHandle& e);
