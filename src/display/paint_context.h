#pragma once
#include "base/rect.h"

class Surface;
namespace platform {
class DisplayDevice;
}

// What a node's Draw receives; the frame step builds one on its stack each frame.
struct PaintContext {
    platform::DisplayDevice* display = nullptr;  // where repainted rectangles reach the window (not owned)
    Surface* target = nullptr;                   // set by the screen to its back buffer
    Rect clip;                                   // screen coordinates: the dirty rectangle being repainted
};
