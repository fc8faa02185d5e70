#pragma once
#include <cstdint>

#include "base/rect.h"

class TransformNode;

// The index of the first rectangle holding the pixel (x, y), or -1.
int32_t FindRectAt(const Rect* rects, int32_t count, int32_t x, int32_t y);

// Which of a table of rectangles is under the mouse, for menus and buttons.
struct HoverTracker {
    int32_t rawHit = -2;      // the rectangle found by the last update
    int32_t lastRawHit = -2;  // the raw hit that last changed the selection
    int32_t previous = -1;    // the selection before the last change
    int32_t current = -1;     // the selection, -1 for none; the owner may set it (keyboard)
    int32_t changed = 0;      // 1 when the last update changed the selection

    // Answers the selection. With a node, (x, y) are screen coordinates made local to it first. A mouse
    // that stays over the same rectangle takes back a selection set by the owner only when it moves.
    int32_t Update(const Rect* rects, int32_t count, int32_t x, int32_t y, TransformNode* node);
    int32_t Update(const Rect* rects, int32_t count, int32_t x, int32_t y, TransformNode* node, bool mouseMoved);
};
