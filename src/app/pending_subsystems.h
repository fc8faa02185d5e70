#pragma once
// Calls from the application frame into subsystems that have not landed yet. Each function stands for
// the one call of the same name in its subsystem and is replaced by that call when the subsystem lands;
// until then it does nothing (or answers what lets the frame go on), as its line says.
#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"

namespace pending {

// Game data and the game.
void ShowBrandLogo();

}  // namespace pending
