#pragma once
// The game's input as the suites start it: the player's keys over an 800 x 600 picture, a key repeating
// after 15 frames.
#include <cstdint>

namespace test_support {

// InitInput's answer (1 when started); mouseMode 1 reads the mouse relatively.
int StartGameInput(int32_t mouseMode = 0);

}  // namespace test_support
