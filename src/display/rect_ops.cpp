/*
 * Does the rectangle arithmetic behind dirty lists, clipping and hit tests. RectIsEmpty settles
 * what counts as empty, and the intersection and the union both use it to normalise their results.
 */
#include "display/rect_ops.h"

#include <algorithm>

bool RectIsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

void RectCenter(const Rect& r, Point* out) {
    out->x = r.left + (r.right - r.left) / 2;
    out->y = r.top + (r.bottom - r.top) / 2;
}

void CenterRectAt(Rect* r, int32_t x, int32_t y) {
    // Edges 10 and 15 centred on 20 shift by 20 - 10 - 2 = 8, giving 18 and 23.
    OffsetRectBy(r, x - r->left - (r->right - r->left) / 2, y - r->top - (r->bottom - r->top) / 2);
}

void OffsetRectBy(Rect* r, int32_t dx, int32_t dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

Rect RectIntersection(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return RectIsEmpty(r) ? Rect{} : r;
}

Rect RectUnion(const Rect& a, const Rect& b) {
    bool aEmpty = RectIsEmpty(a);
    bool bEmpty = RectIsEmpty(b);
    if (aEmpty && bEmpty) return Rect{};
    // Without this, an all-zero rectangle would stretch the box to the origin.
    if (aEmpty) return b;
    if (bEmpty) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool RectContains(const Rect& outer, const Rect& inner) {
    // Empty rectangles get no special treatment: an all-zero inner is inside only when outer
    // reaches the origin.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool RectHasPoint(const Rect& r, int32_t x, int32_t y) {
    return r.left <= x && x <= r.right - 1 && r.top <= y && y <= r.bottom - 1;
}
