#pragma once
#include <cstdint>

#include "app/menu_request.h"

int WaitTick();
int RunFrame();
void PumpMessages();

// The script run loop's hook: one frame step when the loop has run a frame's time since the last frame
// step ended. On the virtual clock, where time stands between frames, kVirtualFrameSteps calls stand
// for that time.
void RunDueFrame();
inline constexpr uint32_t kVirtualFrameSteps = 1u << 18;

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
