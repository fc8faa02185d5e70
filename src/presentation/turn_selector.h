#pragma once
// SSL: a banner with the turn number, then four picture buttons (two of them merged when the scenario
// says so) whose key the branch table turns into a label.
#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"

// The keys SSL hands to the branch table.
enum TurnChoiceKey : int32_t {
    TURN_KEY_A = 1,
    TURN_KEY_B = 2,
    TURN_KEY_C = 3,
    TURN_KEY_D = 4,
    TURN_KEY_AB = 5,
    TURN_KEY_CD = 6,
};

struct TurnButton {
    const char* normal = nullptr;  // picture names in the ScriptArchive
    const char* hover = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    Rect hit;
    int32_t key = 0;
};

// The buttons left to right: A and B merged into one when mergeAB, C and D when mergeCD.
std::vector<TurnButton> TurnButtonLayout(bool mergeAB, bool mergeCD);

// The banner's text for the turn variable's value (shown counting from 1).
std::string TurnText(int32_t turn);
