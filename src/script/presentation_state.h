#pragma once
#include <cstdint>

// Program-wide state words of the game that the script engine reads and writes (main thread only).
// The presentation adds its own words here.

// Number of the page being shown.
extern int32_t CurrentPage;
// Non-zero while a scene replays: PST and PJP then do nothing.
extern int32_t ReplayMode;
