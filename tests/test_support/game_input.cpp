/*
 * Fills InputParams with the suites' fixed settings and the caller's mouse mode, then passes on
 * InitInput's answer.
 */
#include "test_support/game_input.h"

#include "app/input.h"

namespace test_support {

int StartGameInput(int32_t mouseMode) {
    InputParams params;
    params.userKeys = UserKeyTable;
    params.mouseMode = mouseMode;
    params.width = 800;
    params.height = 600;
    params.repeatDelay = 15;
    return InitInput(params);
}

}  // namespace test_support
