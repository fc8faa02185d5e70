// Textured triangles and convex quadrilaterals, one pixel per kernel call.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "display/rect_ops.h"
#include "dxdraw/polygon_edge.h"
#include "dxdraw/surface_drawing.h"
#include "dxdraw/surfaces.h"

void PolygonEdge::Setup(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    Clear();
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    if (x0 == x1)
        flags |= kVertical;
    else
        yPerX = static_cast<double>(y1 - y0) / (x1 - x0);
    if (y0 == y1)
        flags |= kHorizontal;
    else
        xPerY = static_cast<double>(x1 - x0) / (y1 - y0);
}

namespace {

// What one polygon draws with; the kernel gets one pixel at a time, pitches 0.
struct Texturing {
    Surface* target;
    const Surface* source;
    const Surface* rule;
    PixelOp op;
    BlendParams params;
    Rect clip;
};

// A geometric edge with the texture edge that belongs to it.
struct TexturedEdge {
    PolygonEdge edge;
    Point16 from, to;

    TexturedEdge(Point16 a, Point16 b, Point16 ta, Point16 tb) : from(ta), to(tb) { edge.Setup(a.x, a.y, b.x, b.y); }

    // Texture position on row y, linear in y along the edge (which is not horizontal).
    void TextureAt(int32_t y, double* u, double* v) const {
        double t = static_cast<double>(y - edge.y0) / (edge.y1 - edge.y0);
        *u = from.x + t * (to.x - from.x);
        *v = from.y + t * (to.y - from.y);
    }
};

void Plot(const Texturing& t, int32_t x, int32_t y, int64_t u, int64_t v) {
    auto tu = static_cast<int32_t>(u >> 16);
    auto tv = static_cast<int32_t>(v >> 16);
    // Texels outside the source (or the rule image) do not exist: the pixel is left alone.
    if (!RectHasPoint(t.source->ImageRect(), tu, tv)) return;
    if (t.rule && !RectHasPoint(t.rule->ImageRect(), tu, tv)) return;
    t.op(t.target->PixelAddress(x, y), t.source->PixelAddress(tu, tv), t.rule ? t.rule->PixelAddress(tu, tv) : nullptr,
         1, &t.params, 0, 0, 0, 1);
}

// Walks xa to xb inclusive in 16.16 texture steps; columns outside the clip are skipped but still step.
void Span(const Texturing& t, int32_t y, const TexturedEdge& a, const TexturedEdge& b) {
    auto xa = static_cast<int32_t>(a.edge.XAt(y));
    auto xb = static_cast<int32_t>(b.edge.XAt(y));
    double ua, va, ub, vb;
    a.TextureAt(y, &ua, &va);
    b.TextureAt(y, &ub, &vb);
    int64_t du = -1;
    int64_t dv = -1;
    if (xa != xb) {
        du = static_cast<int64_t>((ub - ua) * 65536 / (xb - xa));
        dv = static_cast<int64_t>((vb - va) * 65536 / (xb - xa));
        if (xb < xa) {
            du = -du;
            dv = -dv;
        }
    }
    auto u = static_cast<int64_t>(ua * 65536);
    auto v = static_cast<int64_t>(va * 65536);
    int32_t step = xb < xa ? -1 : 1;
    for (int32_t x = xa;; x += step, u += du, v += dv) {
        if (x >= t.clip.left && x < t.clip.right) Plot(t, x, y, u, v);
        if (x == xb) break;
    }
}

// Rows first to last inclusive that lie inside the clip, bounded by edges a and b.
void Rows(const Texturing& t, int32_t first, int32_t last, const TexturedEdge& a, const TexturedEdge& b) {
    if (a.edge.Horizontal() || b.edge.Horizontal()) return;
    for (int32_t y = std::max(first, t.clip.top); y <= last && y < t.clip.bottom; ++y) Span(t, y, a, b);
}

void FillTriangle(const Texturing& t, const Point16 (&p)[3], const Point16 (&tex)[3]) {
    std::array<int, 3> order = {0, 1, 2};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p[a].y < p[b].y; });
    auto [top, mid, bottom] = order;
    TexturedEdge longEdge(p[top], p[bottom], tex[top], tex[bottom]);
    TexturedEdge upper(p[top], p[mid], tex[top], tex[mid]);
    TexturedEdge lower(p[mid], p[bottom], tex[mid], tex[bottom]);
    // Each half covers the rows of its short edge, its last row excluded.
    for (const TexturedEdge* half : {&upper, &lower})
        if (!longEdge.edge.Horizontal()) Rows(t, half->edge.y0, half->edge.y1 - 1, *half, longEdge);
}

void FillQuad(const Texturing& t, const Point16 (&p)[4], const Point16 (&tex)[4]) {
    int start = 0;
    for (int i = 1; i < 4; ++i)
        if (p[i].y < p[start].y) start = i;
    int forward = start;
    int backward = start;
    int32_t nextRow = p[start].y;
    for (int pass = 0; pass < 3; ++pass) {
        int forwardEnd = (forward + 1) % 4;
        int backwardEnd = (backward + 3) % 4;
        TexturedEdge f(p[forward], p[forwardEnd], tex[forward], tex[forwardEnd]);
        TexturedEdge b(p[backward], p[backwardEnd], tex[backward], tex[backwardEnd]);
        int32_t last = std::min(p[forwardEnd].y, p[backwardEnd].y);
        if (!f.edge.Horizontal() && !b.edge.Horizontal()) {
            // A row that ends one pass is not drawn again by the next.
            Rows(t, nextRow, last, f, b);
            nextRow = std::max(nextRow, last + 1);
        }
        if (p[forwardEnd].y <= p[backwardEnd].y)
            forward = forwardEnd;
        else
            backward = backwardEnd;
    }
}

template <size_t N>
void AddPolygonDirt(Surface& target, const Point16 (&p)[N], const Rect& clip) {
    Rect box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const Point16& q : p) {
        box.left = std::min<int32_t>(box.left, q.x);
        box.top = std::min<int32_t>(box.top, q.y);
        box.right = std::max<int32_t>(box.right, q.x);
        box.bottom = std::max<int32_t>(box.bottom, q.y);
    }
    box.right += 1;
    box.bottom += 1;
    Rect dirty = RectIntersection(box, clip);
    target.AddDirtyRect(&dirty);
}

// A triangle (N = 3) or convex quadrilateral (N = 4) with params already prepared for the target's format.
template <size_t N>
int DrawTexturedPolygon(Surface& target, Surface* source, const Point16 (&points)[N], const Point16 (&texture)[N],
                        const Rect* clip, const BlendParams& params, const PixelOp (&table)[kPixelOpTableSize]) {
    if (!source || source->FormatDepth() != target.FormatDepth()) return 0;
    bool ruleValid = false;
    const Surface* rule = RuleImageFor(target, params, &ruleValid);
    PixelOp op = LookupPixelOp(table, params.flags);
    if (!ruleValid || !op) return 0;
    bool levelInRange = target.FormatDepth() == 16 ? PixelOpLevelInRange16(params.flags, params.level)
                                                   : PixelOpLevelInRange32(params.flags, params.level);
    if (!levelInRange) return 1;
    Texturing t{&target, source, rule,
                op,      params, clip ? RectIntersection(*clip, target.ClipRect()) : target.ClipRect()};
    if constexpr (N == 3)
        FillTriangle(t, points, texture);
    else
        FillQuad(t, points, texture);
    AddPolygonDirt(target, points, t.clip);
    return 1;
}

}  // namespace

int Surface16::DrawTexturedTriangle(const Point16 (&points)[3], Surface* source, const Point16 (&texture)[3],
                                    const Rect* clip, const BlendParams* params) {
    return DrawTexturedPolygon(*this, source, points, texture, clip, PrepareBlend16(params, false), PixelOpTable16);
}

int Surface16::DrawTexturedQuad(const Point16 (&points)[4], Surface* source, const Point16 (&texture)[4],
                                const Rect* clip, const BlendParams* params) {
    return DrawTexturedPolygon(*this, source, points, texture, clip, PrepareBlend16(params, false), PixelOpTable16);
}

int Surface32::DrawTexturedTriangle(const Point16 (&points)[3], Surface* source, const Point16 (&texture)[3],
                                    const Rect* clip, const BlendParams* params) {
    return DrawTexturedPolygon(*this, source, points, texture, clip, PrepareBlend32(params), PixelOpTable32);
}

int Surface32::DrawTexturedQuad(const Point16 (&points)[4], Surface* source, const Point16 (&texture)[4],
                                const Rect* clip, const BlendParams* params) {
    return DrawTexturedPolygon(*this, source, points, texture, clip, PrepareBlend32(params), PixelOpTable32);
}
