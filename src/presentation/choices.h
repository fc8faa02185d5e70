#pragma once
// SEL: up to three text options in a frame over the picture; the clicked one names the label to go on at.
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "display/sprite_cel.h"

class ScriptNode;

inline constexpr int32_t kMaxChoiceOptions = 3;

// The frame of a choice of 1, 2 or 3 options (index count - 1), cut from the SystemPicture.
extern const SpriteCel ChoiceFrameCels[kMaxChoiceOptions];

// Where one option's text lies inside the options' layer and where it takes clicks on the screen.
struct ChoiceOption {
    const char* text = nullptr;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    Rect hit;
};

// Option `index` of a choice: centred in the options' layer, 42 pixels a line; a short text takes clicks
// across the frame's middle, a long one only over itself.
ChoiceOption LayOutChoiceOption(const char* text, int32_t index);

// The SEL node and the SEL nodes that directly follow it. A fourth one raises the runtime error report
// of the script file at its own line.
std::vector<ScriptNode*> ChoiceGroup(ScriptNode& first);

// What every choice does first: with TextSkip2 set, a choice ends skip mode or else auto mode (and
// dims its button); the save and variables items are enabled while the player chooses, and node's page
// counts as shown.
void BeginChoice(ScriptNode& node);
// Greys the save and variables items again.
void EndChoice();
