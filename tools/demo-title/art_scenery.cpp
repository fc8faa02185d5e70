// Backgrounds: soft gradients and simple shapes in the title's palette.
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "art.h"

namespace demo {

namespace {

using namespace palette;
// Coordinates below are pixels on this 800x600 picture with y growing downwards. Gradient stops
// are fractions of the gradient's span, so over the full height a stop of 0.55 lies at y = 330.
constexpr int kW = 800, kH = 600;
constexpr float kPi = 3.14159265f;

// A ridge line y(x) made of a few sines, closed down to the bottom edge.
Shape Ridge(float base, std::vector<std::array<float, 3>> waves, float bottom = kH + 10) {
    std::vector<Point> pts;
    // Samples run from -10 to 806 and the closing corners stand at -10 and 810, so the side edges
    // of the polygon fall outside the picture and only the ridge line shows.
    for (int x = -10; x <= kW + 10; x += 8) {
        float y = base;
        // A wave is {height, radians per pixel, phase}. Sky passes base 322 with heights 6 and 3,
        // so y stays between 313 and 331, and its bottom of 331 closes the strip without the line
        // dipping below it.
        for (const auto& w : waves) y += w[0] * std::sin(x * w[1] + w[2]);
        pts.push_back({static_cast<float>(x), y});
    }
    pts.push_back({kW + 10.0f, bottom});
    pts.push_back({-10.0f, bottom});
    return Polygon(std::move(pts));
}

// Joins three ellipses into one shape before filling, so that translucent colours don't add up
// where the lobes overlap. The left lobe sits low and the right one high, which makes the outline
// larger than w by h: it reaches from x - 0.58w to x + 0.53w and from y - 0.7h to y + 0.52h. Leave
// that room when placing a cloud inside a frame.
void Cloud(Canvas& c, float x, float y, float w, float h, Color top, Color bottom, float soft) {
    Shape s = Ellipse(x, y, w * 0.5f, h * 0.5f);
    s = Union(s, Ellipse(x - w * 0.28f, y + h * 0.1f, w * 0.3f, h * 0.42f));
    s = Union(s, Ellipse(x + w * 0.25f, y - h * 0.15f, w * 0.28f, h * 0.55f));
    c.Fill(s, Linear(0, y - h, 0, y + h * 0.6f, {{0, top}, {1, bottom}}), soft);
}

// Draws the frame, 10 px wider than the pane on each side, and the sky in it. The bars are a
// separate call so that clouds can be painted between the two and end up behind the bars; nothing
// clips such clouds to the pane.
void Window(Canvas& c, float x0, float y0, float x1, float y1, std::vector<Stop> sky) {
    c.Fill(RoundRect(x0 - 10, y0 - 10, x1 + 10, y1 + 10, 4), Rgb(0xd9c7b0));
    c.Fill(RoundRect(x0, y0, x1, y1, 2), Linear(0, y0, 0, y1, std::move(sky)));
}

void WindowBars(Canvas& c, float x0, float y0, float x1, float y1) {
    Color frame = Rgb(0xf3e9dc);
    float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    c.Fill(Segment(mx, y0, mx, y1, 4), frame);
    c.Fill(Segment(x0, my, x1, my, 3), frame);
}

// Fills a bookcase shelf by shelf from one random sequence, so the seed fixes every book, and a
// changed size or shelf count reshuffles the shelves that follow. The case itself sticks out 8 px
// to the left, right and top of the given box.
void Books(Canvas& c, float x0, float y0, float x1, float y1, int shelves, uint64_t seed) {
    Rng rng(seed);
    const uint32_t colors[] = {kIndigo, kRose, kTeal, kGold, kViolet, kGreen, 0xc9795f, kLavender};
    c.Fill(RoundRect(x0 - 8, y0 - 8, x1 + 8, y1 + 4, 3), Rgb(0x8a5d3f));
    // One shelf takes h, of which the last 8 px are its board. In ClubRoom h is (470 - 110) / 4 =
    // 90, leaving 82 px of space for books of 49.5 to 76.5 px. The tallest book, 0.85h, fits under
    // the next board only while h is above about 53.
    float h = (y1 - y0) / shelves;
    for (int s = 0; s < shelves; ++s) {
        float top = y0 + s * h, bottom = top + h - 8;
        c.Fill(RoundRect(x0, top, x1, bottom, 1), Rgb(0x5e3d2a));
        float x = x0 + 4;
        while (x < x1 - 12) {
            float bw = rng.Range(9, 17), bh = rng.Range(h * 0.55f, h * 0.85f);
            // The loop condition only says that some room is left; this test stops a book that
            // would run into the right side. What remains of the shelf stays empty.
            if (x + bw > x1 - 3) break;
            // The modulus has to match the number of entries in colors.
            Color col = Mix(Rgb(colors[rng.Next() % 8]), Rgb(kCream), 0.15f);
            c.Fill(RoundRect(x, bottom - bh, x + bw, bottom, 1.5f),
                   Linear(x, 0, x + bw, 0, {{0, Lighter(col, 0.2f)}, {1, Darker(col, 0.15f)}}));
            c.Fill(Segment(x + 2, bottom - bh + 6, x + bw - 2, bottom - bh + 6, 0.8f), Lighter(col, 0.5f), 1, 0.6f);
            x += bw + rng.Range(0.5f, 2.5f);
        }
        c.Fill(RoundRect(x0 - 8, bottom, x1 + 8, bottom + 8, 1), Rgb(0x8a5d3f));
    }
}

// Here x, y is the head of the tripod, and every length grows with scale. The legs come first so
// that the tube and the knob cover their upper ends.
void Telescope(Canvas& c, float x, float y, float scale, Color body) {
    float len = 150 * scale;
    float ang = -0.6f;
    // The negative angle points the tube up, as y grows downwards. At scale 1 the front end lies
    // about 124 px right of and 85 px above the head; ClubRoom's telescope at 660, 420 thus ends
    // near 784, 335, and its 14 px lens still fits the picture.
    float ex = x + std::cos(ang) * len, ey = y + std::sin(ang) * len;
    c.Fill(Segment(x, y, x - 40 * scale, y + 120 * scale, 3 * scale), Darker(body, 0.3f));
    c.Fill(Segment(x, y, x + 40 * scale, y + 120 * scale, 3 * scale), Darker(body, 0.3f));
    c.Fill(Segment(x, y, x, y + 125 * scale, 3 * scale), Darker(body, 0.3f));
    c.Fill(Segment(x - 30 * scale, y + 30 * scale, ex, ey, 12 * scale), body);
    c.Fill(Segment(x - 30 * scale, y + 30 * scale, ex, ey, 4 * scale), Lighter(body, 0.35f), 1, 0.6f);
    c.Fill(Circle(ex, ey, 14 * scale), Darker(body, 0.2f));
    c.Fill(Circle(x, y, 7 * scale), Darker(body, 0.4f));
}

// Builds everything from the radius r upwards from ground: walls up to 1.5r, the dome's top at
// 2.5r. The wall also goes 4 px below ground to cover a slope. On Hill the wall ends at 330 while
// the hill's edge under its two corners lies near 326 and 329, so no gap shows; the hill must
// therefore be painted first.
void Observatory(Canvas& c, float cx, float ground, float r, Color wall, Color dome, bool lit) {
    c.Fill(RoundRect(cx - r * 0.95f, ground - r * 1.5f, cx + r * 0.95f, ground + 4, 3), wall);
    // The rectangle keeps the upper half of the circle. It reaches 1 px below the top of the wall
    // so that no seam shows between the two.
    c.Fill(Intersect(Circle(cx, ground - r * 1.5f, r),
                     RoundRect(cx - r - 2, ground - r * 2.6f, cx + r + 2, ground - r * 1.5f + 1, 0)),
           Linear(cx - r, 0, cx + r, 0, {{0, Lighter(dome, 0.25f)}, {1, Darker(dome, 0.2f)}}));
    c.Fill(RoundRect(cx - r * 0.14f, ground - r * 2.45f, cx + r * 0.14f, ground - r * 1.5f, 2), Darker(dome, 0.45f));
    Color door = lit ? Rgb(kGold) : Darker(wall, 0.35f);
    c.Fill(RoundRect(cx - r * 0.22f, ground - r * 0.75f, cx + r * 0.22f, ground, 3), door);
    if (lit) c.Glow(cx, ground - r * 0.4f, r * 1.2f, Rgb(kGold, 0.35f));
}

// Draws each blade as a thin triangle with a 5 px foot and a tip pushed sideways by lean. Feet may
// lie 10 px outside the picture, so that the grass doesn't thin out at its sides.
void Grass(Canvas& c, uint64_t seed, float y0, float y1, Color col, int count) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(-10, kW + 10), y = rng.Range(y0, y1), h = rng.Range(10, 26), lean = rng.Range(-8, 8);
        c.Fill(Polygon({{x - 2.5f, y}, {x + lean, y - h}, {x + 2.5f, y}}), col, 1, 0.8f);
    }
}

Canvas Sky() {
    Canvas c(kW, kH);
    // The last stop, 0.55, is y = 330, exactly where the sea begins; moving the horizon means
    // changing both, and the sun and its reflections with them.
    VerticalGradient(c, {{0, Rgb(0x3b3f7a)}, {0.3f, Rgb(kViolet)}, {0.46f, Rgb(kRose)}, {0.55f, Rgb(kPeach)}});
    c.Glow(560, 330, 260, Rgb(kGold, 0.55f));
    Cloud(c, 200, 150, 300, 40, Rgb(kLavender, 0.7f), Rgb(kRose, 0.8f), 18);
    Cloud(c, 620, 110, 260, 30, Rgb(kLavender, 0.6f), Rgb(kRose, 0.7f), 16);
    Cloud(c, 470, 240, 340, 26, Rgb(kRose, 0.6f), Rgb(kPeach, 0.8f), 14);
    c.Fill(Circle(560, 336, 40), Rgb(0xfff0c8), 2);
    // the sea, and the sun's road on it
    c.FillRect(0, 330, kW, kH, Linear(0, 330, 0, kH, {{0, Rgb(0x8d7fb8)}, {0.3f, Rgb(kSea)}, {1, Rgb(kNavy)}}));
    Rng rng(7);
    for (int i = 0; i < 140; ++i) {
        float t = rng.Uniform();
        // Squaring t crowds the glints near the horizon: t = 0.5 gives y = 396.5, not the middle
        // of the range. Lower glints are wider, spread further and fade out, reaching zero
        // strength at t = 1.
        float y = 334 + t * t * 250;
        float spread = 20 + t * 150;
        float x = 560 + rng.Range(-spread, spread);
        float w = 6 + t * 30;
        c.Fill(Ellipse(x, y, w, 1.2f + t * 1.5f), Rgb(0xffe2b0), 1, (1 - t) * 0.8f);
    }
    // the hill with the town and the old observatory
    c.Fill(Ridge(322, {{6, 0.012f, 0.5f}, {3, 0.05f, 1}}, 331), Rgb(0x6b5f94));
    Shape town = Polygon({{-10, 250}, {90, 232}, {200, 262}, {330, 318}, {420, 346}, {420, 610}, {-10, 610}});
    c.Fill(town, Linear(0, 230, 0, 600, {{0, Rgb(0x3a3163)}, {1, Rgb(kNavy)}}));
    Observatory(c, 95, 236, 20, Rgb(0x514677), Rgb(0x6e63a0), false);
    // The houses have a generator of their own, so changing the number of glints above leaves the
    // town as it is.
    Rng houses(11);
    for (int i = 0; i < 16; ++i) {
        float x = 20 + i * 24 + houses.Range(-4, 4);
        // The 0.22 per pixel lets the roofs follow the slope of the hill: a house at x = 20 starts
        // at 260 to 290, one at x = 380 about 79 px lower.
        float top = 260 + (x - 20) * 0.22f + houses.Range(0, 30);
        float w = houses.Range(20, 30), h = houses.Range(24, 40);
        Color wall = Mix(Rgb(0x2f2855), Rgb(0x453a6c), houses.Uniform());
        c.Fill(RoundRect(x, top, x + w, top + h, 1), wall);
        c.Fill(Polygon({{x - 3, top + 1}, {x + w / 2, top - 10}, {x + w + 3, top + 1}}), Darker(wall, 0.2f));
        if (houses.Uniform() < 0.7f)
            c.Fill(RoundRect(x + w * 0.35f, top + h * 0.35f, x + w * 0.6f, top + h * 0.6f, 1), Rgb(kGold), 1, 0.9f);
    }
    // the coast road in front
    c.FillRect(0, 548, kW, kH, Linear(0, 548, 0, kH, {{0, Rgb(0x2a2450)}, {1, Rgb(0x1b1838)}}));
    for (int x = 10; x < kW; x += 60) c.Fill(RoundRect(x, 520, x + 6, 552, 2), Rgb(0x221d42));
    c.Fill(Segment(0, 526, kW, 526, 2.5f), Rgb(0x221d42));
    c.Fill(Segment(0, 540, kW, 540, 1.5f), Rgb(0x221d42));
    return c;
}

// An overlay for the evening view, laid over it by ComposeBackground. The dark wash fades to
// nothing at y = 360 and the stars stop at 260, so the sea and the road keep their colours.
Canvas SkyStars() {
    Canvas c(kW, kH);
    c.FillRect(0, 0, kW, 360,
               Linear(0, 0, 0, 360, {{0, Rgb(kNavy, 0.6f)}, {0.6f, Rgb(kIndigo, 0.3f)}, {1, Rgb(kIndigo, 0)}}));
    StarField(c, 21, 110, {0, 0, kW, 260}, 0.9f);
    // a thin moon
    Canvas moon(kW, kH);
    // Cutting a slightly smaller disc, moved up and to the right, out of the moon leaves a
    // crescent open to the upper right. It is drawn over its glow, which would otherwise veil it.
    moon.Fill(Subtract(Circle(690, 86, 26), Circle(702, 78, 24)), Rgb(0xfff3d6), 1.2f);
    c.Glow(684, 90, 70, Rgb(0xfff3d6, 0.25f));
    c.Draw(moon, 0, 0);
    return c;
}

Canvas ClubRoom() {
    Canvas c(kW, kH);
    // The two close stops at 0.75 and 0.78 make the change from wall to floor between y = 450 and
    // 468. The floor boards below start at 480 for that reason.
    VerticalGradient(c, {{0, Rgb(0xf6ecdf)}, {0.75f, Rgb(kWall)}, {0.78f, Rgb(0xc69a72)}, {1, Rgb(0x9b6c4c)}});
    for (int y = 480; y < kH; y += 24) c.Fill(Segment(0, y, kW, y, 0.8f), Rgb(0x83573b), 1, 0.5f);
    Window(c, 440, 70, 760, 370, {{0, Rgb(0x8fc3e8)}, {1, Rgb(0xdcefff)}});
    // Both clouds are placed to stay within the pane, 440 to 760; the first, for instance, spans
    // about 453 to 620. They must come before the bars.
    Cloud(c, 540, 150, 150, 40, Rgb(0xffffff, 0.95f), Rgb(0xe8f1ff, 0.9f), 6);
    Cloud(c, 690, 250, 110, 28, Rgb(0xffffff, 0.9f), Rgb(0xe8f1ff, 0.85f), 5);
    WindowBars(c, 440, 70, 760, 370);
    // The curtains are painted after the window and hang over both ends of its frame.
    c.Fill(Polygon({{420, 50}, {470, 50}, {455, 400}, {405, 400}}),
           Linear(405, 0, 470, 0, {{0, Rgb(0xe3a2ae)}, {1, Rgb(kRose)}}), 2);
    c.Fill(Polygon({{730, 50}, {780, 50}, {795, 400}, {745, 400}}),
           Linear(745, 0, 795, 0, {{0, Rgb(kRose)}, {1, Rgb(0xc98592)}}), 2);
    c.Fill(Polygon({{440, 470}, {760, 470}, {700, 600}, {300, 600}}), Rgb(0xfff0c8), 30, 0.35f);
    Books(c, 40, 110, 230, 470, 4, 5);
    // a star chart on the wall
    c.Fill(RoundRect(262, 96, 402, 256, 3), Rgb(0xd9c7b0));
    c.Fill(RoundRect(268, 102, 396, 250, 2), Linear(0, 102, 0, 250, {{0, Rgb(kIndigo)}, {1, Rgb(kNavy)}}));
    c.Fill(Ring(332, 176, 50, 0.7f), Rgb(kLavender), 1, 0.7f);
    c.Fill(Ring(332, 176, 28, 0.7f), Rgb(kLavender), 1, 0.5f);
    // The star area is the chart's sheet, 268 to 396 by 102 to 250, reduced by 6 px on each side.
    StarField(c, 3, 26, {274, 108, 390, 244}, 1);
    c.Fill(Segment(300, 150, 340, 170, 0.8f), Rgb(kGold), 1, 0.8f);
    c.Fill(Segment(340, 170, 365, 215, 0.8f), Rgb(kGold), 1, 0.8f);
    // desk and the club's telescope
    c.Fill(RoundRect(240, 420, 610, 440, 3), Rgb(kWood));
    c.Fill(RoundRect(250, 440, 268, 560, 2), Rgb(0x8a5d3f));
    c.Fill(RoundRect(582, 440, 600, 560, 2), Rgb(0x8a5d3f));
    c.Fill(RoundRect(300, 396, 380, 420, 3), Rgb(kTeal));
    c.Fill(RoundRect(310, 380, 372, 398, 3), Rgb(kRose));
    c.Fill(RoundRect(470, 404, 520, 420, 8), Rgb(kCream));
    Telescope(c, 660, 420, 1.0f, Rgb(0x5a6590));
    return c;
}

Canvas Hill() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x0f1430)}, {0.45f, Rgb(kNavy)}, {0.62f, Rgb(kIndigo)}, {0.7f, Rgb(0x4c4a86)}});
    // Only a few faint stars belong to the base picture, which is also shown without overlays;
    // HillStars adds the bright ones.
    StarField(c, 31, 40, {0, 0, kW, 300}, 0.35f);
    c.Fill(Ridge(360, {{30, 0.005f, 0.3f}, {10, 0.02f, 2}}), Rgb(0x2b2e5e));
    // lights of the town far below
    Rng lights(41);
    for (int i = 0; i < 40; ++i)
        c.Fill(Circle(lights.Range(600, 800), lights.Range(392, 420), 1.3f), Rgb(kGold), 1, lights.Range(0.4f, 0.9f));
    Shape hill =
        Polygon({{-10, 460}, {150, 400}, {340, 340}, {520, 322}, {700, 352}, {810, 400}, {810, 610}, {-10, 610}});
    c.Fill(hill, Linear(0, 320, 0, 600, {{0, Rgb(0x232752)}, {1, Rgb(0x121530)}}));
    Observatory(c, 520, 326, 46, Rgb(0x3b3f6e), Rgb(0x5b5f96), true);
    c.Fill(Polygon({{90, 610}, {230, 610}, {470, 340}, {500, 330}, {490, 345}}), Rgb(0x6a6aa6), 6, 0.35f);
    Grass(c, 9, 480, 600, Rgb(0x0c0f24), 160);
    return c;
}

// A wide faint band with a narrower, paler one inside it forms the streak across the sky. Their
// corners lie beyond the picture, so that the band seems to go on, and the stars are drawn last to
// stay sharp on top.
Canvas HillStars() {
    Canvas c(kW, kH);
    c.Fill(Polygon({{-50, 360}, {80, 380}, {900, -60}, {700, -90}}), Rgb(kLavender), 70, 0.22f);
    c.Fill(Polygon({{40, 330}, {140, 340}, {820, -40}, {760, -60}}), Rgb(0xf0e6ff), 40, 0.12f);
    StarField(c, 51, 260, {0, 0, kW, 330}, 1);
    return c;
}

void Meteor(Canvas& c, float x, float y, float len, float width, float alpha) {
    // The factors 0.8 and 0.6 form a right triangle with 1, so the tail is exactly len long. The
    // head is at x, y: a meteor at 300, 150 with len 180 has its tail end at 156, 42 and falls to
    // the lower right.
    float ex = x - len * 0.8f, ey = y - len * 0.6f;
    // A wide faint trail comes first, then the thin bright core, then the glow of the head over
    // both.
    c.Fill(Segment(x, y, ex, ey, width * 3), Linear(x, y, ex, ey, {{0, Rgb(0xfff3d6, 0.35f)}, {1, Rgb(0xfff3d6, 0)}}),
           2, alpha);
    c.Fill(Segment(x, y, ex, ey, width), Linear(x, y, ex, ey, {{0, Rgb(0xffffff)}, {1, Rgb(kLavender, 0)}}), 1, alpha);
    c.Fill(Circle(x, y, width * 4), Radial(x, y, width * 4, {{0, Rgb(0xffffff, 0.9f)}, {1, Rgb(0xffffff, 0)}}), 1,
           alpha);
}

Canvas HillMeteors() {
    Canvas c(kW, kH);
    Meteor(c, 300, 150, 180, 1.6f, 1);
    Meteor(c, 620, 90, 120, 1.2f, 0.9f);
    Meteor(c, 180, 250, 90, 1.0f, 0.7f);
    return c;
}

Canvas HillFireflies() {
    Canvas c(kW, kH);
    Rng rng(61);
    for (int i = 0; i < 36; ++i) {
        float x = rng.Range(0, kW), y = rng.Range(430, 590), r = rng.Range(2, 4);
        c.Glow(x, y, r * 5, Rgb(0xe8ffb0, 0.6f));
        c.Fill(Circle(x, y, r * 0.6f), Rgb(0xfaffd8));
    }
    return c;
}

Canvas HillMist() {
    Canvas c(kW, kH);
    // The first stop uses the mist's own colour at zero alpha, so only the strength changes on the
    // way down and no edge shows at y = 380.
    c.FillRect(0, 380, kW, kH,
               Linear(0, 380, 0, kH, {{0, Rgb(0xd8d6f0, 0)}, {0.6f, Rgb(0xd8d6f0, 0.28f)}, {1, Rgb(0xd8d6f0, 0.4f)}}));
    Cloud(c, 200, 500, 500, 60, Rgb(0xe6e4f8, 0.25f), Rgb(0xe6e4f8, 0.3f), 40);
    Cloud(c, 650, 540, 420, 50, Rgb(0xe6e4f8, 0.2f), Rgb(0xe6e4f8, 0.3f), 40);
    return c;
}

Canvas Rooftop() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x6fa8dc)}, {0.5f, Rgb(0xb8daf2)}, {0.56f, Rgb(0xdceefa)}});
    Cloud(c, 160, 120, 260, 80, Rgb(0xffffff), Rgb(0xe6eefa), 10);
    Cloud(c, 560, 80, 200, 60, Rgb(0xffffff), Rgb(0xe6eefa), 10);
    Cloud(c, 700, 230, 180, 50, Rgb(0xffffff, 0.9f), Rgb(0xe6eefa), 8);
    // Sea, land and roof overlap by 5 to 10 px, each painted over the end of the one before, so no
    // sky shows through between them.
    c.FillRect(0, 318, kW, 345, Linear(0, 318, 0, 345, {{0, Rgb(0x5fa3b5)}, {1, Rgb(kTeal)}}));
    c.FillRect(0, 340, kW, 420, Linear(0, 340, 0, 420, {{0, Rgb(0x9bb89a)}, {1, Rgb(0x7c9c80)}}));
    c.FillRect(0, 410, kW, kH, Linear(0, 410, 0, kH, {{0, Rgb(0xd9d6cf)}, {1, Rgb(0xb8b3ab)}}));
    // The seams run towards the middle to give depth: one that ends at x = 0 on the bottom edge
    // starts at 240 on top. The loop goes past both sides because seams ending outside the picture
    // still cross it higher up.
    for (int x = -200; x < kW + 200; x += 80)
        c.Fill(Segment(400 + (x - 400) * 0.4f, 412, x, 600, 0.8f), Rgb(0x9d988f), 1, 0.6f);
    // Rows get further apart towards the viewer. With whole-number division they fall at 440, 466,
    // 497, 533 and 575; the next, 624, ends the loop.
    for (int y = 440; y < kH; y = y + 20 + (y - 400) / 6) c.Fill(Segment(0, y, kW, y, 0.8f), Rgb(0x9d988f), 1, 0.6f);
    // the fence
    Color rail = Rgb(0x6f9a7a);
    for (int x = 20; x < kW; x += 46) c.Fill(RoundRect(x, 262, x + 5, 414, 2), rail);
    c.Fill(RoundRect(0, 258, kW, 266, 3), Lighter(rail, 0.15f));
    c.Fill(RoundRect(0, 330, kW, 335, 2), rail);
    for (int x = 0; x < kW; x += 12) c.Fill(Segment(x, 266, x + 12, 330, 0.5f), rail, 1, 0.45f);
    // the stair house
    c.Fill(RoundRect(0, 170, 170, 420, 2), Linear(0, 0, 170, 0, {{0, Rgb(0xe9e4da)}, {1, Rgb(0xcfc8bc)}}));
    c.Fill(RoundRect(-6, 160, 180, 176, 2), Rgb(0xbdb5a8));
    c.Fill(RoundRect(50, 260, 118, 420, 3), Rgb(0x7f8aa6));
    c.Fill(Circle(106, 342, 3), Rgb(kGold));
    c.Fill(Polygon({{170, 420}, {260, 420}, {250, 600}, {170, 600}}), Rgb(0x000000), 20, 0.1f);
    return c;
}

Canvas Library() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0xe9d9c2)}, {0.72f, Rgb(0xd8c2a5)}, {0.75f, Rgb(0x9e7456)}, {1, Rgb(0x7c573f)}});
    // arched window with afternoon light
    Shape arch = Union(RoundRect(320, 130, 480, 330, 0), Circle(400, 130, 80));
    c.Fill(arch, Rgb(0xcbb393), 1);
    // The glass repeats the arch 12 px further in, with radius 68 for 80 and sides at 332 for 320,
    // so the frame has the same width around the curve and down the sides. Change both shapes
    // together.
    Shape glass = Union(RoundRect(332, 130, 468, 320, 0), Circle(400, 130, 68));
    c.Fill(glass, Linear(0, 60, 0, 320, {{0, Rgb(0xffe9b8)}, {1, Rgb(0xf7c89a)}}));
    c.Fill(Segment(400, 62, 400, 320, 3), Rgb(0xcbb393));
    c.Fill(Segment(332, 200, 468, 200, 3), Rgb(0xcbb393));
    // The patch of light starts at the width of the glass and widens to the floor. The bookcases
    // come afterwards and are not lit by it.
    c.Fill(Polygon({{332, 320}, {468, 320}, {620, 600}, {180, 600}}), Rgb(0xfff0c8), 40, 0.28f);
    Books(c, 20, 80, 260, 440, 5, 15);
    Books(c, 540, 80, 780, 440, 5, 25);
    // reading table and lamp
    c.Fill(RoundRect(200, 452, 600, 474, 4), Rgb(kWood));
    c.Fill(RoundRect(220, 474, 236, 600, 2), Rgb(0x8a5d3f));
    c.Fill(RoundRect(564, 474, 580, 600, 2), Rgb(0x8a5d3f));
    c.Glow(300, 420, 110, Rgb(kGold, 0.45f));
    c.Fill(Segment(300, 420, 300, 452, 2.5f), Rgb(0x6b5a3e));
    c.Fill(Polygon({{278, 422}, {322, 422}, {312, 398}, {288, 398}}), Rgb(kGreen));
    c.Fill(RoundRect(380, 440, 470, 452, 2), Rgb(kCream));
    c.Fill(RoundRect(480, 436, 520, 452, 2), Rgb(kIndigo));
    return c;
}

Canvas Field() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x8f7fc0)}, {0.25f, Rgb(kRose)}, {0.45f, Rgb(0xf7b98e)}, {0.55f, Rgb(0xffd9a0)}});
    c.Glow(220, 300, 240, Rgb(0xfff0c0, 0.7f));
    c.Fill(Circle(220, 300, 46), Rgb(0xfff3d0), 2);
    Cloud(c, 560, 120, 320, 36, Rgb(kLavender, 0.6f), Rgb(kRose, 0.8f), 14);
    Cloud(c, 180, 180, 200, 24, Rgb(kRose, 0.6f), Rgb(kPeach, 0.8f), 12);
    // the school far away
    c.Fill(RoundRect(360, 220, 800, 330, 0), Rgb(0x7d5f7c));
    c.Fill(RoundRect(560, 170, 640, 230, 0), Rgb(0x735573));
    c.Fill(Circle(600, 200, 16), Rgb(0xf2d7b8), 1, 0.8f);
    for (int row = 0; row < 3; ++row)
        for (int x = 380; x < 790; x += 34)
            c.Fill(RoundRect(x, 236 + row * 30, x + 20, 252 + row * 30, 1), Rgb(0xf7c89a), 1, 0.7f);
    c.Fill(Polygon({{-10, 320}, {810, 320}, {810, 340}, {-10, 340}}), Rgb(0x6a8a64));
    for (int x = 0; x < kW; x += 22) c.Fill(Circle(x + 11, 324, 14), Rgb(0x5f7f5b));
    c.FillRect(0, 336, kW, kH, Linear(0, 336, 0, kH, {{0, Rgb(0xe2a47c)}, {1, Rgb(0xb9785a)}}));
    for (float r : {330.0f, 270.0f})
        c.Fill(Subtract(Ellipse(400, 500, r, r * 0.3f), Ellipse(400, 500, r - 4, r * 0.3f - 1.5f)), Rgb(0xfff2e0), 1,
               0.45f);
    c.Fill(RoundRect(690, 290, 696, 420, 2), Rgb(0xf2efe8));
    c.Fill(RoundRect(770, 290, 776, 420, 2), Rgb(0xf2efe8));
    c.Fill(RoundRect(690, 290, 776, 296, 2), Rgb(0xf2efe8));
    return c;
}

Canvas Dome() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x151a38)}, {0.7f, Rgb(0x262b55)}, {0.72f, Rgb(0x3a3562)}, {1, Rgb(0x221f40)}});
    // the slit open onto the stars
    Canvas slit(kW, kH);
    slit.FillRect(340, 0, 460, 420, Linear(0, 0, 0, 420, {{0, Rgb(0x0b0f28)}, {1, Rgb(kIndigo)}}));
    StarField(slit, 71, 60, {340, 0, 460, 400}, 1);
    c.Draw(slit, 0, 0);
    for (int i = 1; i < 6; ++i) {
        float r = 120.0f * i;
        // The rectangle ends at y = 430, the centre of the rings, so that just the upper arcs
        // remain as ribs of the dome.
        c.Fill(Intersect(Ring(400, 430, r, 2.5f), RoundRect(-10, -10, 810, 430, 0)), Rgb(0x3c4174), 1, 0.8f);
    }
    for (float a = 0.15f; a < 1; a += 0.14f) {
        float x = 400 + std::cos(kPi * a) * 800, y = 430 - std::sin(kPi * a) * 800;
        // Ribs start at 400, 430 and are long enough to leave the picture. One that ended within
        // 70 px of the middle would run up the open slit, so it is skipped.
        if (std::fabs(x - 400) > 70) c.Fill(Segment(400, 430, x, y, 2), Rgb(0x3c4174), 1, 0.7f);
    }
    c.Fill(RoundRect(336, 0, 344, 430, 1), Rgb(0x4a4f86));
    c.Fill(RoundRect(456, 0, 464, 430, 1), Rgb(0x4a4f86));
    c.Fill(Polygon({{350, 0}, {450, 0}, {560, 600}, {240, 600}}), Rgb(0xcfd6ff), 30, 0.12f);
    // the great telescope
    c.Fill(Ellipse(400, 560, 260, 40), Rgb(0x191733));
    c.Fill(RoundRect(380, 400, 420, 560, 6), Rgb(0x4d5285));
    c.Fill(Segment(330, 430, 440, 160, 30), Linear(330, 0, 470, 0, {{0, Rgb(0x7f86c0)}, {1, Rgb(0x474b7e)}}));
    c.Fill(Segment(440, 160, 452, 130, 36), Rgb(0x3a3e6b));
    c.Fill(Circle(390, 400, 26), Rgb(0x5c6196));
    return c;
}

// Event pictures: a figure drawn small into its scene, in a glow of its own.
struct Figure {
    char letter;
    int body, face;
    int x, y, w, h;
};
// Composes the scene, lights the place where the figure will stand, and sets the figure on top.
// The named scene must not be the picture being drawn, or Memo would wait for itself.
Canvas EventPicture(const std::string& scene, const Figure& f, Color glow) {
    Canvas c = ComposeBackground(scene);
    c.Glow(f.x + f.w / 2.0f, f.y + f.h * 0.35f, f.w * 0.9f, glow);
    Canvas figure = CharacterBody(f.letter, f.body);
    // The face is joined to the body at full size, so one resize keeps the two aligned. Both
    // figures in use, 252x450 and 280x500, have the same proportions.
    figure.Draw(CharacterFace(f.letter, f.face), 0, 0);
    c.Draw(figure.Resized(f.w, f.h), f.x, f.y);
    // This dark ellipse reaches up to y = 570 and hides where the figure is cut off; both figures
    // end at 640, below the picture.
    c.Fill(Ellipse(f.x + f.w / 2.0f, 630, f.w * 1.2f, 60), Rgb(0x0c0f24), 10);
    return c;
}

Canvas EventAkari() { return EventPicture("OKA1200", {'A', 2, 2, 190, 190, 252, 450}, Rgb(kGold, 0.25f)); }

Canvas EventAkariGlow() {
    Canvas c(kW, kH);
    // The glow is centred at x = 316, the middle of the figure in EventAkari (190 + 252 / 2). This
    // overlay and that picture have to move together.
    c.Glow(316, 300, 200, Rgb(kRose, 0.3f));
    Rng rng(81);
    for (int i = 0; i < 40; ++i) {
        float x = rng.Range(120, 520), y = rng.Range(160, 460), r = rng.Range(1.5f, 4);
        c.Glow(x, y, r * 4, Rgb(0xfff3d6, 0.7f));
        c.Fill(Star(x, y, r * 2, r * 0.4f), Rgb(0xffffff));
    }
    return c;
}

Canvas EventRin() { return EventPicture("OKA1000", {'L', 1, 1, 260, 140, 280, 500}, Rgb(0xe8e6ff, 0.35f)); }

Canvas EventRinMeteors() {
    Canvas c(kW, kH);
    Rng rng(91);
    for (int i = 0; i < 18; ++i)
        Meteor(c, rng.Range(150, 820), rng.Range(20, 260), rng.Range(60, 160), rng.Range(0.8f, 1.6f),
               rng.Range(0.6f, 1));
    return c;
}

Canvas Blurred(const std::string& code, int radius, Color veil) {
    Canvas c = ComposeBackground(code);
    c.Blur(radius);
    c.FillAll(Solid(veil));
    return c;
}

// One stored picture. The code is three letters for the place and four digits: 0000 is the base,
// and a single other digit names an overlay for that position. ComposeBackground relies on this
// form, and alpha is set for the overlays.
struct Scene {
    const char* code;
    PictureFormat format;
    bool alpha;
    Canvas (*draw)();
};

const Scene kScenes[] = {
    {"SKY0000", PictureFormat::Jpeg, false, Sky},         {"SKY1000", PictureFormat::Png, true, SkyStars},
    {"CLB0000", PictureFormat::Jpeg, false, ClubRoom},    {"OKA0000", PictureFormat::Bmp, false, Hill},
    {"OKA1000", PictureFormat::Png, true, HillStars},     {"OKA0200", PictureFormat::Tiff, true, HillMeteors},
    {"OKA0030", PictureFormat::Bmp, true, HillFireflies}, {"OKA0004", PictureFormat::Png, true, HillMist},
    {"ROF0000", PictureFormat::Tiff, false, Rooftop},     {"LIB0000", PictureFormat::Png, false, Library},
    {"FLD0000", PictureFormat::Jpeg, false, Field},       {"DOM0000", PictureFormat::Bmp, false, Dome},
    {"EVA0000", PictureFormat::Jpeg, false, EventAkari},  {"EVA1000", PictureFormat::Tiff, true, EventAkariGlow},
    {"EVR0000", PictureFormat::Tiff, false, EventRin},    {"EVR0100", PictureFormat::Png, true, EventRinMeteors},
};

// Character backgrounds: the places themselves, softly out of focus behind the figures.
struct Backdrop {
    const char* name;
    const char* code;
    PictureFormat format;
    uint32_t veil;
    float veilAlpha;
};
const Backdrop kBackdrops[] = {
    {"H010000", "CLB0000", PictureFormat::Jpeg, kCream, 0.18f},
    {"H020000", "OKA1000", PictureFormat::Bmp, kNavy, 0.15f},
    {"H030000", "ROF0000", PictureFormat::Tiff, 0xffffff, 0.15f},
    {"H040000", "LIB0000", PictureFormat::Png, kCream, 0.15f},
};

// Blurs a scene under a thin veil the first time it is asked for and returns the cached canvas
// afterwards. The lambda may hold code and veil by reference because Memo has finished with it
// before it returns. Blurred asks Memo for the scenes it needs in turn, which works since no lock
// is held while drawing.
const Canvas& BackdropPicture(const std::string& name) {
    for (const Backdrop& b : kBackdrops)
        if (name == b.name) {
            std::string code = b.code;
            Color veil = Rgb(b.veil, b.veilAlpha);
            return Memo("scene/" + name, [&] { return Blurred(code, 5, veil); });
        }
    throw std::runtime_error("no character background " + name);
}

// Finds a single picture by its exact code; combined codes such as OKA1034 are not in the table
// and have to go through ComposeBackground. An unknown code throws, so a misspelt one stops the
// picture instead of leaving a hole in it.
const Canvas& ScenePicture(const std::string& code) {
    for (const Scene& s : kScenes)
        if (code == s.code) return Memo("scene/" + code, s.draw);
    throw std::runtime_error("no scenery picture " + code);
}

}  // namespace

// Builds a view from its base and one overlay for each digit that isn't 0. For OKA1034 it takes
// OKA0000, then draws OKA1000, OKA0030 and OKA0004. The code must have seven characters, and each
// overlay named must be in the table.
Canvas ComposeBackground(const std::string& code) {
    std::string base = code.substr(0, 3);
    // A copy, as the overlays are painted into it and the cached base must stay as it is for other
    // views.
    Canvas c = ScenePicture(base + "0000");
    // Digits are taken from left to right, so later positions lie on top: on the hill the stars
    // come first, then meteors, fireflies and mist.
    for (int pos = 3; pos < 7; ++pos) {
        if (code[pos] == '0') continue;
        std::string overlay = base + "0000";
        overlay[pos] = code[pos];
        c.Draw(ScenePicture(overlay), 0, 0);
    }
    return c;
}

// Adds a character to a picture. The code is a letter and three two-digit numbers for backdrop,
// body and face, where 00 leaves that layer out: A030102 means backdrop 3, body 1 and face 2. base
// is taken by value, so the caller's canvas isn't changed, and x moves the figure but not the
// backdrop.
Canvas ComposeCharacter(Canvas base, const std::string& code, int x) {
    char letter = code[0];
    int h = std::stoi(code.substr(1, 2)), b = std::stoi(code.substr(3, 2)), f = std::stoi(code.substr(5, 2));
    if (h != 0) {
        // Two digits make a name of seven characters, which with the closing zero fill this buffer
        // exactly. Code 03 gives H030000.
        char name[8];
        std::snprintf(name, sizeof name, "H%02d0000", h);
        // This covers the whole picture in base, so it has to come before the figure.
        base.Put(BackdropPicture(name), 0, 0);
    }
    if (b != 0) base.Draw(CharacterBody(letter, b), x, 0);
    if (f != 0) base.Draw(CharacterFace(letter, f), x, 0);
    return base;
}

// Queues the scenes, the character backdrops and the save thumbnails. Nothing is drawn here, and
// the jobs may run in any order because Memo draws whatever a picture depends on when it is first
// needed.
void AddScenery(std::vector<PictureJob>& jobs) {
    for (const Scene& s : kScenes) {
        std::string code = s.code;
        // The lambda keeps its own copy of the code for when the job runs. Its deduced return type
        // drops the reference, so the job gets a copy of the cached canvas.
        jobs.push_back({false, code, s.format, s.alpha, [code] { return ScenePicture(code); }});
    }
    for (const Backdrop& b : kBackdrops) {
        std::string name = b.name;
        jobs.push_back({false, name, b.format, false, [name] { return BackdropPicture(name); }});
    }
    // Save thumbnails by background base.
    struct Thumb {
        const char* base;
        const char* code;
        PictureFormat format;
    };
    static const Thumb kThumbs[] = {
        {"SKY", "SKY1000", PictureFormat::Png}, {"CLB", "CLB0000", PictureFormat::Tiff},
        {"OKA", "OKA1004", PictureFormat::Png}, {"ROF", "ROF0000", PictureFormat::Tiff},
        {"LIB", "LIB0000", PictureFormat::Png}, {"FLD", "FLD0000", PictureFormat::Tiff},
        {"DOM", "DOM0000", PictureFormat::Png}, {"EVA", "EVA0000", PictureFormat::Tiff},
        {"EVR", "EVR0000", PictureFormat::Png},
    };
    for (const Thumb& t : kThumbs) {
        std::string code = t.code;
        // 140x105 is 0.175 of the full size both ways, so the proportions are kept. The file is
        // named after the base alone, while the picture can include overlays: thumb/OKA shows the
        // hill with stars and mist.
        jobs.push_back({false, std::string("thumb/") + t.base, t.format, false,
                        [code] { return DownscaledThumb(ComposeBackground(code), 140, 105); }});
    }
}

}  // namespace demo
