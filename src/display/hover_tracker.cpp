/*
 * Finds which rectangle the mouse is over and turns that into a selection the owner can also
 * change. Update compares the new hit with the last one that took effect, so a resting mouse does
 * not override the owner.
 */
#include "display/hover_tracker.h"

#include "app/input.h"
#include "display/rect_ops.h"
#include "display/transform_node.h"

int32_t FindRectAt(const Rect* rects, int32_t count, int32_t x, int32_t y) {
    for (int32_t i = 0; i < count; ++i) {
        if (RectHasPoint(rects[i], x, y)) return i;
    }
    return -1;
}

int32_t HoverTracker::Update(const Rect* rects, int32_t count, int32_t x, int32_t y, TransformNode* node,
                             bool mouseMoved) {
    if (node) {
        Point p{x, y};
        node->ScreenToLocal(&p, 1);
        x = p.x;
        y = p.y;
    }
    changed = 0;
    rawHit = FindRectAt(rects, count, x, y);
    auto select = [this](int32_t hit) {
        previous = current;
        current = hit;
        if (current != previous) changed = 1;
    };
    if (rawHit == -1) {
        // Clears the selection once on leaving, so one the owner sets afterwards stays. A miss on
        // the very first update also lands here, because lastRawHit starts at -2.
        if (lastRawHit != -1) {
            previous = current;
            current = -1;
            lastRawHit = -1;
            changed = 1;
        }
    } else if (rawHit == lastRawHit) {
        if (mouseMoved) select(rawHit);
    } else {
        select(rawHit);
        lastRawHit = rawHit;
    }
    return current;
}

int32_t HoverTracker::Update(const Rect* rects, int32_t count, int32_t x, int32_t y, TransformNode* node) {
    return Update(rects, count, x, y, node, Input.moved != 0);
}
