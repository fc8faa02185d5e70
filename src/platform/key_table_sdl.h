#pragma once
#include <SDL.h>

#include <cstdint>

namespace platform {

// The engine's key number of an SDL scancode, or 0 when the engine has none for it.
uint8_t KeyNumberOfScancode(SDL_Scancode code);

}  // namespace platform
