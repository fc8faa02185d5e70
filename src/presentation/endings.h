#pragma once
// END, END1, END2: the screen fades to black and the game goes back to the title; END and END2 show
// the ending pictures first.
#include <cstdint>

inline constexpr int32_t kFirstEndingPicture = 2;
inline constexpr int32_t kLastEndingPicture = 8;

// How long ending picture n stays on screen at full strength unless a click ends it.
uint32_t EndingHoldMs(int32_t n);

// The ending pictures "ed02" to "ed08" faded in and out one after the other over the whole scene, the
// music faded away after the last. Returns when done; nothing of it stays on the screen.
void PlayCredits();
