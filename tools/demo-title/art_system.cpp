// "SYSTEM": the cursors, the message-window frame, the backlog's scroll bar, thumb and voice icon,
// the frame of choices, prompts and banners, the five panel buttons and the page-end cursor.
#include <cmath>

#include "art.h"
#include "text_freetype.h"

namespace demo {

namespace {

using namespace palette;

// Cursor cels: four frames of 16 x 16 each, a bobbing arrow and a pulsing star.
void Cursors(Canvas& c) {
    const float bob[] = {0, 1.2f, 2.2f, 1.2f};
    for (int k = 0; k < 4; ++k) {
        float x = 16.0f * k + 8, y = 16 + 7 + bob[k] - 1;
        c.Glow(x, y, 7, Rgb(kGold, 0.5f));
        c.Fill(Polygon({{x - 5, y - 3}, {x + 5, y - 3}, {x, y + 4}}), Rgb(0xffffff), 1);
    }
    const float size[] = {4.5f, 5.5f, 6.5f, 5.5f};
    for (int k = 0; k < 4; ++k) {
        float x = 64 + 16.0f * k + 8, y = 24, s = size[k];
        c.Glow(x, y, 7.5f, Rgb(kLavender, 0.55f));
        c.Fill(Star(x, y, s, s * 0.28f), Rgb(0xffffff));
    }
}

// Drawn in white and light greys: the game ANDs it with the player's colour, and greys that keep
// the high bits tint evenly.
// The panel buttons (window x 752 to 800, y 40 to 160) sit in a pocket inside the frame's right edge.
void MessageFrame(Canvas& c) {
    const float y0 = 40;
    c.Fill(RoundRect(1, y0 + 6, 799, y0 + 198, 16), Rgb(0xc0c0c0), 1.5f, 0.9f);
    c.Fill(RoundRect(3, y0 + 8, 797, y0 + 196, 14),
           Linear(0, y0 + 8, 0, y0 + 196, {{0, Rgb(0xffffff)}, {0.35f, Rgb(0xf0f0f0)}, {1, Rgb(0xd8d8d8)}}));
    Shape pocket = RoundRect(748, y0 + 37, 795, y0 + 161, 8);
    c.Fill(Subtract(Subtract(RoundRect(10, y0 + 14, 790, y0 + 190, 10), RoundRect(12, y0 + 16, 788, y0 + 188, 9)),
                    RoundRect(745, y0 + 34, 800, y0 + 164, 10)),
           Rgb(0xffffff));
    c.Fill(pocket, Rgb(0xd0d0d0), 1.5f);
    c.Fill(Subtract(pocket, RoundRect(749.5f, y0 + 38.5f, 793.5f, y0 + 159.5f, 7)), Rgb(0xffffff));
    c.Fill(Segment(40, y0 + 36, 700, y0 + 36, 0.7f), Rgb(0xe0e0e0));
    // small stars in the corners
    for (float x : {30.0f, 770.0f}) {
        float y = y0 + 26;
        c.Fill(Star(x, y, 6, 1.6f), Rgb(0xffffff));
    }
}

void Arrow(Canvas& c, float cx, float cy, bool up) {
    c.Fill(RoundRect(cx - 14, cy - 9, cx + 14, cy + 9, 6),
           Linear(0, cy - 9, 0, cy + 9, {{0, Rgb(kLavender, 0.95f)}, {1, Rgb(kViolet, 0.95f)}}));
    float d = up ? -1 : 1;
    c.Fill(Polygon({{cx - 7, cy - 3 * d}, {cx + 7, cy - 3 * d}, {cx, cy + 5 * d}}), Rgb(0xffffff));
}

void Backlog(Canvas& c) {
    // scroll bar, 32 x 568 from (0, 240)
    c.Fill(RoundRect(11, 240 + 24, 21, 240 + 544, 5), Rgb(kIndigo, 0.7f));
    c.Fill(RoundRect(14, 240 + 26, 18, 240 + 542, 2), Rgb(kLavender, 0.5f));
    Arrow(c, 16, 240 + 10, true);
    Arrow(c, 16, 240 + 558, false);
    // thumb, 24 x 32 from (32, 240)
    c.Fill(RoundRect(34, 242, 54, 270, 8), Linear(34, 0, 54, 0, {{0, Rgb(0xffffff)}, {1, Rgb(kLavender)}}));
    c.Fill(Segment(39, 252, 49, 252, 0.8f), Rgb(kViolet));
    c.Fill(Segment(39, 256, 49, 256, 0.8f), Rgb(kViolet));
    c.Fill(Segment(39, 260, 49, 260, 0.8f), Rgb(kViolet));
    // voice icon, 48 x 48 from (40, 376)
    float x = 64, y = 400;
    c.Fill(Circle(x, y, 21), Linear(0, y - 21, 0, y + 21, {{0, Rgb(kViolet, 0.95f)}, {1, Rgb(kIndigo, 0.95f)}}));
    c.Fill(Ring(x, y, 21, 1.2f), Rgb(kLavender));
    c.Fill(
        Polygon({{x - 11, y - 5}, {x - 6, y - 5}, {x + 1, y - 11}, {x + 1, y + 11}, {x - 6, y + 5}, {x - 11, y + 5}}),
        Rgb(0xffffff));
    for (float r : {7.0f, 12.0f})
        c.Fill(Intersect(Ring(x + 2, y, r, 1.4f), RoundRect(x + 4, y - 14, x + 20, y + 14, 0)), Rgb(kGold));
}

// The frame of choices (cut at 40, 82 and 124 pixels), prompts (82) and banners (42): one bar per
// 42-pixel row, so every cut ends on a whole bar.
void ChoiceFrame(Canvas& c) {
    for (int row = 0; row < 3; ++row) {
        float y = 240 + row * 42.0f;
        c.Fill(RoundRect(74, y + 1, 654, y + 39, 12), Linear(0, y, 0, y + 40, {{0, Rgb(kIndigo)}, {1, Rgb(kNavy)}}));
        c.Fill(Subtract(RoundRect(74, y + 1, 654, y + 39, 12), RoundRect(76, y + 3, 652, y + 37, 10)), Rgb(kLavender));
        for (float x : {92.0f, 636.0f}) c.Fill(Star(x, y + 20, 6, 2), Rgb(kGold));
    }
}

void PanelButtons(Canvas& c) {
    const char* labels[] = {"LOG", "SKIP", "AUTO", "Q.SAVE", "Q.LOAD"};
    for (int i = 0; i < 5; ++i) {
        float y = 288 + 24.0f * i;
        c.Fill(RoundRect(752, y + 2, 792, y + 22, 7), Linear(0, y, 0, y + 24, {{0, Rgb(kViolet)}, {1, Rgb(kIndigo)}}));
        c.Fill(Subtract(RoundRect(752, y + 2, 792, y + 22, 7), RoundRect(753.5f, y + 3.5f, 790.5f, y + 20.5f, 6)),
               Rgb(kLavender));
        TextStyle style;
        style.size = 10;
        style.fill = Solid(Rgb(0xffffff));
        DrawTextIn(c, Gothic(), labels[i], {752, y + 2, 792, y + 22}, style);
    }
}

void PageEndCursor(Canvas& c) {
    float x = 764, y = 419;
    c.Glow(x, y, 11, Rgb(kGold, 0.6f));
    c.Fill(Star(x, y, 8, 2.4f), Rgb(0xfff6dc));
}

Canvas SystemPicture() {
    Canvas c(800, 808);
    Cursors(c);
    MessageFrame(c);
    Backlog(c);
    ChoiceFrame(c);
    PanelButtons(c);
    PageEndCursor(c);
    return c;
}

}  // namespace

void AddSystemPicture(std::vector<PictureJob>& jobs) {
    jobs.push_back({true, "SYSTEM", PictureFormat::Png, true, SystemPicture});
}

}  // namespace demo
