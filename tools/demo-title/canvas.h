#pragma once
// The demo-title builder's drawing code: a float RGBA canvas with anti-aliased shapes given as
// signed distances, gradients, soft edges, masks and straight-alpha output.
#include <cstdint>
#include <functional>
#include <vector>

namespace demo {

// Straight (not premultiplied) colour, every component 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
Color Rgb(uint32_t rgb, float alpha = 1.0f);
Color Mix(Color a, Color b, float t);
Color WithAlpha(Color c, float alpha);
Color Lighter(Color c, float amount);  // towards white
Color Darker(Color c, float amount);   // towards black

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Signed distance in pixels (negative inside) valid within bounds.
struct Shape {
    Box bounds;
    std::function<float(float, float)> distance;
};
struct Point {
    float x = 0, y = 0;
};
Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Polygon(std::vector<Point> points);
Shape Segment(float x0, float y0, float x1, float y1, float halfWidth);
// Ring around a circle (stroke of width 2 * halfWidth).
Shape Ring(float cx, float cy, float r, float halfWidth);
// Four-pointed star: points at r, waist at w.
Shape Star(float cx, float cy, float r, float w);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Union(Shape a, Shape b);

// A colour for each point: solid colours and gradients.
using Paint = std::function<Color(float, float)>;
struct Stop {
    float t;
    Color color;
};
Paint Solid(Color c);
Paint Linear(float x0, float y0, float x1, float y1, std::vector<Stop> stops);
Paint Radial(float cx, float cy, float r, std::vector<Stop> stops);
Color Sample(const std::vector<Stop>& stops, float t);

// Coverage values 0..1 placed at (x, y) of a canvas.
struct Mask {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<float> a;
    float At(int px, int py) const { return a[static_cast<size_t>(py) * w + px]; }
};
Mask Dilated(const Mask& m, int radius);
Mask Blurred(const Mask& m, int radius);

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h, Color fill = {});

    int Width() const { return w_; }
    int Height() const { return h_; }

    // Source-over of paint through the shape's coverage; softness widens the edge (1 = plain AA).
    void Fill(const Shape& s, const Paint& p, float softness = 1.0f, float opacity = 1.0f);
    void Fill(const Shape& s, Color c, float softness = 1.0f, float opacity = 1.0f) {
        Fill(s, Solid(c), softness, opacity);
    }
    // A round glow: c at the centre fading to nothing at radius r.
    void Glow(float cx, float cy, float r, Color c);
    void FillAll(const Paint& p, float opacity = 1.0f);
    void FillRect(int x0, int y0, int x1, int y1, const Paint& p);
    void DrawMask(const Mask& m, const Paint& p, float opacity = 1.0f);
    // Source-over of another canvas with its top-left at (x, y).
    void Draw(const Canvas& src, int x, int y, float opacity = 1.0f);
    // Replaces pixels (no blending) with src at (x, y).
    void Put(const Canvas& src, int x, int y);
    // Multiplies every alpha by the shape's coverage (cuts a window into the canvas).
    void ClipTo(const Shape& s, float softness = 1.0f);

    Canvas Crop(int x, int y, int w, int h) const;
    Canvas Resized(int w, int h) const;  // box filter down, bilinear up
    void Blur(int radius);               // three box passes
    // Straight-alpha bytes, rows top first; ordered dither keeps gradients smooth.
    std::vector<uint8_t> Rgba8() const;

    Color Get(int x, int y) const;  // straight
private:
    void Blend(size_t i, Color c, float coverage);
    int w_ = 0, h_ = 0;
    std::vector<Color> px_;  // premultiplied
};

// Small deterministic generator for scenery details (stars, sparkles).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next();
    float Uniform() { return (Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

private:
    uint64_t s_;
};

}  // namespace demo
