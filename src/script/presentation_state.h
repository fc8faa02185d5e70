#pragma once
#include <cstdint>

// Program-wide state words of the game, shared by the script engine, the presentation and the game
// screens (main thread only).

// 0 off; 1 skipping after the skip button; 2 skipping while a skip key is held.
extern int32_t SkipMode;
// 1 while the page end goes on by itself.
extern int32_t AutoMode;
// 1 while the message window holds text of the current page.
extern int32_t TextShown;
// Non-zero while a scene replays: PST and PJP then do nothing.
extern int32_t ReplayMode;
// Slot index (file number - 1) chosen for loading.
extern int32_t LoadSlotIndex;
// Page after whose separator the next run starts; -1 the first node.
extern int32_t StartPage;
// Number of the page being shown.
extern int32_t CurrentPage;
// Bit 0: the next picture change cross-fades slowly; bit 1: a composed picture waits to be shown.
extern int32_t PictureChangeFlags;
// 1 when the player chose to skip the prologue.
extern int32_t SkipPrologue;

inline constexpr int32_t kSlowFadePending = 0x1;
inline constexpr int32_t kPictureComposed = 0x2;
