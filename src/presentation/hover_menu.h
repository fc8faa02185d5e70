#pragma once
// The frame loop of an in-window menu: one WaitTick a turn, the rectangle under the cursor tracked,
// the menu told when it changes so that it can light the new one and dim the old.
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "display/hover_tracker.h"

class HoverMenu {
public:
    explicit HoverMenu(const std::vector<Rect>& hits) : hits_(hits) {}
    // Runs one frame; answers the index of the rectangle under the cursor, or -1. When it differs from
    // the last frame's, changed(old, new) runs first (either may be -1).
    template <typename Changed>
    int32_t Step(Changed&& changed) {
        const int32_t h = Next();
        if (h != hovered_) {
            changed(hovered_, h);
            hovered_ = h;
        }
        return h;
    }

private:
    int32_t Next();

    const std::vector<Rect>& hits_;
    HoverTracker tracker_;
    int32_t hovered_ = -1;
};
