/*
 * Draws antialiased shapes, gradients and masks into a float pixel buffer and converts it to 8-bit
 * RGBA. A shape pairs a bounding box with a signed distance, negative inside; a paint gives a
 * colour for a position. Fill samples both at pixel centres, turns distance into coverage and
 * hands the result to Blend. Paint colours carry straight alpha, while px_ holds colour already
 * multiplied by alpha, so code that touches px_ directly must keep that form. Get and Rgba8
 * convert back to straight alpha.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Turns a signed distance into opacity over a ramp softness pixels wide, centred on the edge. With
// softness 1, d = 0 gives 0.5, d = 0.25 gives 0.25, and d = -0.5 or less gives 1. Wider ramps are
// eased at both ends so that no crease shows. softness must be above 0.
float Coverage(float d, float softness) {
    float t = Clamp01(0.5f - d / softness);
    return softness <= 1.0f ? t : t * t * (3 - 2 * t);
}

Box Grow(Box b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
Box Hull(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

Color Rgb(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}
// t isn't clamped, so values outside 0..1 extrapolate. It works on straight and premultiplied
// colours alike, as long as both inputs are of the same kind.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
// The target takes over c.a, so only the colour moves and the opacity stays.
Color Lighter(Color c, float amount) { return Mix(c, {1, 1, 1, c.a}, amount); }
Color Darker(Color c, float amount) { return Mix(c, {0, 0, 0, c.a}, amount); }

Shape Circle(float cx, float cy, float r) {
    return {{cx - r, cy - r, cx + r, cy + r}, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }};
}

// An approximate distance: k0 is 1 on the outline, and dividing by k1 scales the result back to
// pixels. For radii 10 and 5, a point 12 to the right of the centre gives 1.2 * 0.2 / 0.12 = 2.
Shape Ellipse(float cx, float cy, float rx, float ry) {
    return {{cx - rx, cy - ry, cx + rx, cy + ry}, [=](float x, float y) {
                float px = (x - cx) / rx, py = (y - cy) / ry;
                float k0 = std::hypot(px, py);
                float k1 = std::hypot(px / rx, py / ry);
                // k1 goes to 0 at the centre, where the division would fail; the nearest edge is
                // the smaller radius away.
                if (k1 < 1e-6f) return -std::min(rx, ry);
                return k0 * (k0 - 1) / k1;
            }};
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    // A radius larger than half a side is cut down, so an oversized one gives a pill shape.
    radius = std::min({radius, hx, hy});
    return {{x0, y0, x1, y1}, [=](float x, float y) {
                // fabs folds the four corners into one. For a 20 x 10 box with radius 2, a point 7
                // below the centre has qx = -8 and qy = 4, hence a distance of 4 - 2 = 2; the
                // centre itself gives -3 - 2 = -5.
                float qx = std::fabs(x - cx) - hx + radius, qy = std::fabs(y - cy) - hy + radius;
                float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                return outside + std::min(std::max(qx, qy), 0.0f) - radius;
            }};
}

// Needs at least one point. The outline closes itself, since j starts at the last point, and the
// winding direction doesn't matter.
Shape Polygon(std::vector<Point> pts) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point& p : pts) b = Hull(b, {p.x, p.y, p.x, p.y});
    return {b, [pts = std::move(pts)](float x, float y) {
                size_t n = pts.size();
                float d = 1e30f;
                bool inside = false;
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    float ex = pts[j].x - pts[i].x, ey = pts[j].y - pts[i].y;
                    float wx = x - pts[i].x, wy = y - pts[i].y;
                    float len = ex * ex + ey * ey;
                    // Clamping t keeps the nearest point on the edge itself and not on its
                    // extension; two equal points in a row count as a single point.
                    float t = len > 0 ? Clamp01((wx * ex + wy * ey) / len) : 0;
                    float dx = wx - ex * t, dy = wy - ey * t;
                    d = std::min(d, dx * dx + dy * dy);
                    // Even-odd test with a ray to the right. Comparing both ends with the same
                    // strict > counts a shared corner once and skips horizontal edges, which would
                    // otherwise divide by zero.
                    if ((pts[i].y > y) != (pts[j].y > y) &&
                        x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                        inside = !inside;
                }
                d = std::sqrt(d);
                return inside ? -d : d;
            }};
}

// A line with round ends, hw being half its thickness; equal end points give a disc.
Shape Segment(float x0, float y0, float x1, float y1, float hw) {
    Box b{std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw};
    return {b, [=](float x, float y) {
                float ex = x1 - x0, ey = y1 - y0, wx = x - x0, wy = y - y0;
                float len = ex * ex + ey * ey;
                float t = len > 0 ? Clamp01((wx * ex + wy * ey) / len) : 0;
                return std::hypot(wx - ex * t, wy - ey * t) - hw;
            }};
}

// hw is half the thickness: r = 21 with hw = 1.2 covers radii 19.8 to 22.2.
Shape Ring(float cx, float cy, float r, float hw) {
    return {{cx - r - hw, cy - r - hw, cx + r + hw, cy + r + hw},
            [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - hw; }};
}

// Four tips at distance r with inner corners at (±w, ±w) between them. The sides curve inwards
// only while w is below r / 2; at that value the star becomes a plain diamond.
Shape Star(float cx, float cy, float r, float w) {
    return Polygon({{cx, cy - r},
                    {cx + w, cy - w},
                    {cx + r, cy},
                    {cx + w, cy + w},
                    {cx, cy + r},
                    {cx - w, cy + w},
                    {cx - r, cy},
                    {cx - w, cy - w}});
}

// The larger distance is negative only where both are. Shapes that lie apart give a box with its
// ends swapped, and Fill's loops then have little or nothing to visit.
Shape Intersect(Shape a, Shape b) {
    Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0), std::min(a.bounds.x1, b.bounds.x1),
            std::min(a.bounds.y1, b.bounds.y1)};
    return {box, [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
                return std::max(a(x, y), b(x, y));
            }};
}

// Negating b swaps its inside and outside. The result never reaches beyond a, so a's bounds are
// enough.
Shape Subtract(Shape a, Shape b) {
    return {a.bounds, [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
                return std::max(a(x, y), -b(x, y));
            }};
}

Shape Union(Shape a, Shape b) {
    return {Hull(a.bounds, b.bounds), [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
                return std::min(a(x, y), b(x, y));
            }};
}

// Needs at least one stop, in ascending t. Positions before the first or after the last hold the
// end colours, and two stops at the same t make a hard edge.
Color Sample(const std::vector<Stop>& stops, float t) {
    if (t <= stops.front().t) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            float span = stops[i].t - stops[i - 1].t;
            float u = span > 0 ? (t - stops[i - 1].t) / span : 1;
            u = u * u * (3 - 2 * u);  // smooth joins between stops
            return Mix(stops[i - 1].color, stops[i].color, u);
        }
    }
    return stops.back().color;
}

Paint Solid(Color c) {
    return [c](float, float) { return c; };
}

// Projects the position onto the line from start to end, giving t = 0 and 1 there. From y = 10 to
// y = 20, a pixel at y = 15 gets 5 * 10 / 100 = 0.5. The two points must differ, or len is 0.
Paint Linear(float x0, float y0, float x1, float y1, std::vector<Stop> stops) {
    float dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
    return [=, stops = std::move(stops)](float x, float y) {
        return Sample(stops, ((x - x0) * dx + (y - y0) * dy) / len);
    };
}

Paint Radial(float cx, float cy, float r, std::vector<Stop> stops) {
    return [=, stops = std::move(stops)](float x, float y) { return Sample(stops, std::hypot(x - cx, y - cy) / r); };
}

// Takes the strongest neighbour within a disc, which thickens the mask by radius. The origin moves
// out by the same amount, so the content keeps its place on the canvas. The cost grows with the
// square of radius.
Mask Dilated(const Mask& m, int radius) {
    Mask out{m.x - radius, m.y - radius, m.w + 2 * radius, m.h + 2 * radius, {}};
    out.a.assign(static_cast<size_t>(out.w) * out.h, 0.0f);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    int sx = x - radius + dx, sy = y - radius + dy;
                    if (sx < 0 || sy < 0 || sx >= m.w || sy >= m.h) continue;
                    float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Fades the rim of the disc: with radius 2, a neighbour at distance 1 counts
                    // fully and one at distance 2 counts half.
                    float weight = Clamp01(radius + 0.5f - dist);
                    best = std::max(best, m.At(sx, sy) * weight);
                }
            out.a[static_cast<size_t>(y) * out.w + x] = best;
        }
    return out;
}

// Two box passes spread the content by radius each, hence the margin of 2 * radius on all sides;
// with less, the blur would be cut off at the border.
Mask Blurred(const Mask& m, int radius) {
    Mask out{m.x - radius * 2, m.y - radius * 2, m.w + radius * 4, m.h + radius * 4, {}};
    out.a.assign(static_cast<size_t>(out.w) * out.h, 0.0f);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) out.a[static_cast<size_t>(y + radius * 2) * out.w + x + radius * 2] = m.At(x, y);
    std::vector<float> tmp(out.a.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int sx = std::clamp(x + k, 0, out.w - 1);
                    s += out.a[static_cast<size_t>(y) * out.w + sx];
                }
                tmp[static_cast<size_t>(y) * out.w + x] = s / (2 * radius + 1);
            }
        // The vertical half reads tmp and writes back to out.a, so neither direction averages
        // values it has just written.
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int sy = std::clamp(y + k, 0, out.h - 1);
                    s += tmp[static_cast<size_t>(sy) * out.w + x];
                }
                out.a[static_cast<size_t>(y) * out.w + x] = s / (2 * radius + 1);
            }
    }
    return out;
}

// The fill is given with straight alpha and is multiplied here once for the whole buffer.
Canvas::Canvas(int w, int h, Color fill) : w_(w), h_(h) {
    Color pre{fill.r * fill.a, fill.g * fill.a, fill.b * fill.a, fill.a};
    px_.assign(static_cast<size_t>(w) * h, pre);
}

// Source-over: c has straight alpha and is multiplied here, while the target already is. White at
// alpha 0.5 over opaque black gives 0.5 grey with alpha 1. The index isn't checked, so callers
// clip first.
void Canvas::Blend(size_t i, Color c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0) return;
    Color& d = px_[i];
    float k = 1 - a;
    d.r = c.r * a + d.r * k;
    d.g = c.g * a + d.g * k;
    d.b = c.b * a + d.b * k;
    d.a = a + d.a * k;
}

void Canvas::Fill(const Shape& s, const Paint& p, float softness, float opacity) {
    // The ramp reaches softness / 2 beyond the outline, so the box must grow or soft edges would
    // be cut off square.
    Box b = Grow(s.bounds, softness + 1);
    int x0 = std::max(0, static_cast<int>(std::floor(b.x0))), y0 = std::max(0, static_cast<int>(std::floor(b.y0)));
    int x1 = std::min(w_, static_cast<int>(std::ceil(b.x1))), y1 = std::min(h_, static_cast<int>(std::ceil(b.y1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float cov = Coverage(s.distance(fx, fy), softness) * opacity;
            if (cov > 0) Blend(static_cast<size_t>(y) * w_ + x, p(fx, fy), cov);
        }
}

// Both stops share one colour and only alpha falls, so the glow fades out without darkening.
// Halfway out, it has half of c's alpha.
void Canvas::Glow(float cx, float cy, float r, Color c) {
    Fill(Circle(cx, cy, r), Radial(cx, cy, r, {{0, c}, {1, WithAlpha(c, 0)}}));
}

void Canvas::FillAll(const Paint& p, float opacity) {
    FillRect(0, 0, w_, h_, [&](float x, float y) {
        Color c = p(x, y);
        c.a *= opacity;
        return c;
    });
}

// x1 and y1 are exclusive. Edges are hard, with no antialiasing, though the paint's own alpha
// still applies.
void Canvas::FillRect(int x0, int y0, int x1, int y1, const Paint& p) {
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(w_, x1), y1 = std::min(h_, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Blend(static_cast<size_t>(y) * w_ + x, p(x + 0.5f, y + 0.5f), 1.0f);
}

// The mask carries its own canvas position in m.x and m.y; parts that fall outside the canvas are
// skipped.
void Canvas::DrawMask(const Mask& m, const Paint& p, float opacity) {
    for (int my = 0; my < m.h; ++my) {
        int y = m.y + my;
        if (y < 0 || y >= h_) continue;
        for (int mx = 0; mx < m.w; ++mx) {
            int x = m.x + mx;
            if (x < 0 || x >= w_) continue;
            float cov = m.At(mx, my) * opacity;
            if (cov > 0) Blend(static_cast<size_t>(y) * w_ + x, p(x + 0.5f, y + 0.5f), cov);
        }
    }
}

void Canvas::Draw(const Canvas& src, int ox, int oy, float opacity) {
    for (int sy = 0; sy < src.h_; ++sy) {
        int y = oy + sy;
        if (y < 0 || y >= h_) continue;
        for (int sx = 0; sx < src.w_; ++sx) {
            int x = ox + sx;
            if (x < 0 || x >= w_) continue;
            const Color& s = src.px_[static_cast<size_t>(sy) * src.w_ + sx];
            float a = s.a * opacity;
            if (a <= 0) continue;
            Color& d = px_[static_cast<size_t>(y) * w_ + x];
            float k = 1 - a;
            // The source pixel is already multiplied by its alpha, so only opacity is applied.
            // Going through Blend would multiply by alpha twice and darken soft edges.
            d.r = s.r * opacity + d.r * k;
            d.g = s.g * opacity + d.g * k;
            d.b = s.b * opacity + d.b * k;
            d.a = a + d.a * k;
        }
    }
}

// Replaces pixels instead of blending, so transparent source pixels erase what was there.
void Canvas::Put(const Canvas& src, int ox, int oy) {
    for (int sy = 0; sy < src.h_; ++sy) {
        int y = oy + sy;
        if (y < 0 || y >= h_) continue;
        for (int sx = 0; sx < src.w_; ++sx) {
            int x = ox + sx;
            if (x >= 0 && x < w_) px_[static_cast<size_t>(y) * w_ + x] = src.px_[static_cast<size_t>(sy) * src.w_ + sx];
        }
    }
}

// Visits the whole canvas and not just the shape's bounds, because what lies outside has to be
// cleared. Scaling all four channels alike keeps them premultiplied.
void Canvas::ClipTo(const Shape& s, float softness) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float cov = Coverage(s.distance(x + 0.5f, y + 0.5f), softness);
            Color& d = px_[static_cast<size_t>(y) * w_ + x];
            d.r *= cov, d.g *= cov, d.b *= cov, d.a *= cov;
        }
}

// The rectangle may reach beyond the canvas, even with negative x or y; pixels there keep the new
// canvas's initial fill.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int sx = x + i, sy = y + j;
            if (sx >= 0 && sy >= 0 && sx < w_ && sy < h_)
                out.px_[static_cast<size_t>(j) * w + i] = px_[static_cast<size_t>(sy) * w_ + sx];
        }
    return out;
}

// Averages source cells when neither side grows, and interpolates between four pixels otherwise,
// even if just one side grows. Working on premultiplied values keeps transparent pixels from
// bleeding their colour into the edges.
Canvas Canvas::Resized(int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Color acc{};
            if (w <= w_ && h <= h_) {
                // Integer bounds make the cells meet without gaps or overlap: from 10 to 4 pixels
                // they are 0-2, 2-5, 5-7 and 7-10, with the end excluded.
                int sx0 = i * w_ / w, sx1 = std::max(sx0 + 1, (i + 1) * w_ / w);
                int sy0 = j * h_ / h, sy1 = std::max(sy0 + 1, (j + 1) * h_ / h);
                for (int sy = sy0; sy < sy1; ++sy)
                    for (int sx = sx0; sx < sx1; ++sx) {
                        const Color& s = px_[static_cast<size_t>(sy) * w_ + sx];
                        acc.r += s.r, acc.g += s.g, acc.b += s.b, acc.a += s.a;
                    }
                float n = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
                acc = {acc.r / n, acc.g / n, acc.b / n, acc.a / n};
            } else {
                // Lines up pixel centres: from 2 to 4 pixels, i = 1 lands at 1.5 * 2 / 4 - 0.5 =
                // 0.25, a quarter of the way to the second pixel. The clamp makes the border
                // repeat.
                float fx = std::clamp((i + 0.5f) * w_ / w - 0.5f, 0.0f, w_ - 1.0f);
                float fy = std::clamp((j + 0.5f) * h_ / h - 0.5f, 0.0f, h_ - 1.0f);
                int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                int ix1 = std::min(ix + 1, w_ - 1), iy1 = std::min(iy + 1, h_ - 1);
                float tx = fx - ix, ty = fy - iy;
                auto at = [&](int a, int b) { return px_[static_cast<size_t>(b) * w_ + a]; };
                acc = Mix(Mix(at(ix, iy), at(ix1, iy), tx), Mix(at(ix, iy1), at(ix1, iy1), tx), ty);
            }
            out.px_[static_cast<size_t>(j) * w + i] = acc;
        }
    return out;
}

// Three box blurs in both directions come close to a Gaussian. A running sum makes the cost
// independent of radius, and a radius of 0 or less changes nothing.
void Canvas::Blur(int radius) {
    if (radius <= 0) return;
    std::vector<Color> tmp(px_.size());
    auto pass = [&](bool horizontal) {
        int n = horizontal ? w_ : h_, lines = horizontal ? h_ : w_;
        for (int line = 0; line < lines; ++line) {
            auto idx = [&](int k) {
                // Positions past the end repeat the border pixel, so an opaque picture stays
                // opaque up to its edges.
                k = std::clamp(k, 0, n - 1);
                return horizontal ? static_cast<size_t>(line) * w_ + k : static_cast<size_t>(k) * w_ + line;
            };
            Color sum{};
            for (int k = -radius; k <= radius; ++k) {
                const Color& c = px_[idx(k)];
                sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
            }
            float inv = 1.0f / (2 * radius + 1);
            for (int k = 0; k < n; ++k) {
                tmp[idx(k)] = {sum.r * inv, sum.g * inv, sum.b * inv, sum.a * inv};
                // Slides the window from k to k + 1. The sum must drop the unblurred value it once
                // added, which is why results go to tmp and px_ stays untouched until the swap.
                const Color& add = px_[idx(k + radius + 1)];
                const Color& sub = px_[idx(k - radius)];
                sum.r += add.r - sub.r, sum.g += add.g - sub.g, sum.b += add.b - sub.b, sum.a += add.a - sub.a;
            }
        }
        px_.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// Undoes the premultiplication. A clear pixel returns early to avoid dividing by zero; x and y
// must lie on the canvas.
Color Canvas::Get(int x, int y) const {
    const Color& c = px_[static_cast<size_t>(y) * w_ + x];
    if (c.a <= 0) return {};
    return {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
}

std::vector<uint8_t> Canvas::Rgba8() const {
    static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            Color c = Get(x, y);
            // Ordered dithering replaces rounding to hide banding in gradients. The offsets run
            // from 1/32 to 31/32, so 100.25 becomes 101 at 4 of 16 positions and 100 at the
            // others, while whole values stay as they are. The fixed pattern gives the same bytes
            // on each run.
            float dither = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
            auto q = [&](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f + dither, 0.0f, 255.0f)); };
            uint8_t* o = &out[(static_cast<size_t>(y) * w_ + x) * 4];
            o[0] = q(c.r), o[1] = q(c.g), o[2] = q(c.b);
            // Alpha is simply rounded, so the dither pattern doesn't show up in the transparency.
            o[3] = static_cast<uint8_t>(std::clamp(c.a * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    return out;
}

// An xorshift generator with a final multiplication, returning the high half, whose bits are
// better mixed. The state must not be zero, since the shifts would keep it zero for good.
uint32_t Rng::Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
}

}  // namespace demo
