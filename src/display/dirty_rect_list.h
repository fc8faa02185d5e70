#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"

// The rectangles a screen repaints. Union mode keeps one bounding box; list mode keeps separate
// rectangles, dropping those that lie inside another.
class DirtyRectList {
public:
    static constexpr int32_t kCapacity = 500;
    enum Mode : int32_t { kUnion = 0, kList = 1 };

    DirtyRectList() : items_(kCapacity) {}

    // Answers the new count. A full list folds everything it holds into their union first, so no
    // area is lost.
    int32_t Add(const Rect& r);
    void Reset(int32_t mode);

    int32_t Count() const { return count_; }
    int32_t Mode() const { return mode_; }
    Rect& Item(int32_t i) { return items_[static_cast<size_t>(i)]; }
    const Rect& Item(int32_t i) const { return items_[static_cast<size_t>(i)]; }

private:
    std::vector<Rect> items_;
    int32_t count_ = 0;
    int32_t mode_ = kUnion;
};
