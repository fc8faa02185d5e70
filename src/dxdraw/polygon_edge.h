#pragma once
#include <cstdint>

// One edge of the textured polygon rasteriser.
struct PolygonEdge {
    static constexpr uint32_t kVertical = 1;    // x0 = x1
    static constexpr uint32_t kHorizontal = 2;  // y0 = y1

    double xPerY = 0;  // (x1 - x0) / (y1 - y0) unless horizontal
    double yPerX = 0;  // (y1 - y0) / (x1 - x0) unless vertical
    uint32_t flags = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void Clear() { *this = PolygonEdge{}; }
    void Setup(int32_t ax, int32_t ay, int32_t bx, int32_t by);
    // The edge's x on row y; x0 for a vertical or horizontal edge.
    double XAt(int32_t y) const { return yPerX != 0 ? x0 + (y - y0) * xPerY : x0; }
    bool Horizontal() const { return flags & kHorizontal; }
};
