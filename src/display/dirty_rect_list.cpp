/*
 * Gathers repaint areas in fixed slots, as one growing bounding box in union mode or as separate
 * rectangles in list mode. Reset both picks the mode and discards what is held.
 */
#include "display/dirty_rect_list.h"

#include "display/rect_ops.h"

int32_t DirtyRectList::Add(const Rect& r) {
    if (mode_ == kUnion) {
        items_[0] = RectUnion(items_[0], r);
        count_ = 1;
        return count_;
    }
    if (count_ >= kCapacity) {
        Rect all;
        for (int32_t i = 0; i < count_; ++i) all = RectUnion(all, items_[static_cast<size_t>(i)]);
        items_[0] = all;
        count_ = 1;
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (RectContains(items_[static_cast<size_t>(i)], r)) return count_;
    }
    for (int32_t i = 0; i < count_; ++i) {
        // A swallowed slot becomes empty but stays counted, so readers must skip empty items.
        if (RectContains(r, items_[static_cast<size_t>(i)])) items_[static_cast<size_t>(i)] = Rect{};
    }
    items_[static_cast<size_t>(count_++)] = r;
    return count_;
}

void DirtyRectList::Reset(int32_t mode) {
    mode_ = mode;
    count_ = 0;
    items_[0] = Rect{};
}
