#pragma once
#include <cstdint>

// What is on screen and audible, in the order a save slot stores it.
struct ScreenStateRecord {
    uint8_t state = 0;
    char name[31] = {};  // at most 30 characters and the NUL
};
static_assert(sizeof(ScreenStateRecord) == 32);

struct ScreenStateSet {
    ScreenStateRecord background;      // 0 black, 1 white, 2 a GRP code, 3 a CHR code
    ScreenStateRecord characterLayer;  // 0 none, 1 a CHL code
    ScreenStateRecord music;           // 0 none, 1 playing
    ScreenStateRecord effect1;         // 0 none, 1 played once, 2 looping
    ScreenStateRecord effect2;
};
inline constexpr int kScreenStateCount = 5;
static_assert(sizeof(ScreenStateSet) == kScreenStateCount * sizeof(ScreenStateRecord));

extern ScreenStateSet ScreenState;

// The five records in slot order.
ScreenStateRecord* ScreenStateRecords();
// Every state to 0 (the names stay).
void ClearScreenStates();
// state and name; a name longer than 30 characters raises the script error "名前が長すぎます。[name]"
// (line 0: the executing node puts its own in) and changes nothing.
void SetScreenState(ScreenStateRecord& record, uint8_t state, const char* name);
