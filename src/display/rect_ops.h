#pragma once
#include <cstdint>

#include "base/rect.h"

// Rectangle arithmetic of the display tree: right and bottom are exclusive, an empty result is all zeros.

// True when the rectangle covers no pixel (right <= left or bottom <= top).
bool RectIsEmpty(const Rect& r);

// Centre of the rectangle, halves truncated toward zero.
void RectCenter(const Rect& r, Point* out);

// Moves the rectangle so that its centre (as RectCenter computes it) lands on (x, y).
void CenterRectAt(Rect* r, int32_t x, int32_t y);

// Moves every edge by (dx, dy).
void OffsetRectBy(Rect* r, int32_t dx, int32_t dy);

// The common part of a and b; all zeros when they do not overlap.
Rect RectIntersection(const Rect& a, const Rect& b);

// The bounding box of a and b; an empty operand takes no part, two empty ones give all zeros.
Rect RectUnion(const Rect& a, const Rect& b);

// True when inner lies wholly inside outer (edges may touch).
bool RectContains(const Rect& outer, const Rect& inner);

// True when the pixel (x, y) lies inside r.
bool RectHasPoint(const Rect& r, int32_t x, int32_t y);
