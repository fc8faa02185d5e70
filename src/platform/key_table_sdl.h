#pragma once
#include <SDL.h>

#include <cstdint>

namespace platform {

// The engine's key number of an SDL scancode, or 0 when the engine has none for it.
uint8_t KeyNumberOfScancode(SDL_Scancode code);
// The SDL scancode of an engine key number, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeOfKeyNumber(uint8_t key);

}  // namespace platform
