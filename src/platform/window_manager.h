#pragma once
#include <SDL.h>

namespace platform {

// Whether a window manager looks after the window: only one can make it cover the screen when asked for
// full screen. Answers true where the window is not an X11 one (a Wayland compositor always does).
bool WindowManagerRuns(SDL_Window* window);

}  // namespace platform
