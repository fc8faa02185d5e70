// Characters as simple stylised figures: a body picture (hair, head, clothes) and face pictures
// (eyes, brows, mouth) drawn in the same frame, so a face always sits on its body's head.
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "art.h"

namespace demo {

namespace {

using namespace palette;
// Faces have the body's width and origin but stop at row 260, so both use the same coordinates
// with no offset. The head's lowest point, 160 + 30 + 50 = 240, still fits in a face picture. kCx
// is half of kBodyW.
constexpr int kBodyW = 336, kBodyH = 600, kFaceH = 260;
constexpr float kCx = 168, kHeadY = 160;

enum class Hair { Ponytail, Long, Short, Wavy };

// One row per character, found by its letter. hairColor, darkened, is also the ink for outlines,
// lids and brows. boy changes the bangs, ears, tie, eye size and cheeks, not just one feature.
struct Look {
    char letter;
    Hair hair;
    uint32_t hairColor, eyeColor, skin;
    bool glasses, boy;
};

// With dress set, Clothes takes its own branch and does not read shirt.
struct Outfit {
    uint32_t main, trim, shirt, accent;
    bool dress;
};

const Look kLooks[] = {
    {'A', Hair::Ponytail, 0xc8774a, 0x9a5a2c, 0xffe3d2, false, false},
    {'C', Hair::Long, 0x2d3156, 0x3d5a8a, 0xfbe6da, true, false},
    {'D', Hair::Short, 0x4a3628, 0x5a4030, 0xf5d6c0, false, true},
    {'L', Hair::Wavy, 0xc9c3e6, 0x7a66c4, 0xfdeee8, false, false},
};

// Throws for an unknown letter, so a new character needs a row in kLooks as well as in kBodies and
// kFaceFormats.
const Look& LookOf(char letter) {
    for (const Look& l : kLooks)
        if (l.letter == letter) return l;
    throw std::runtime_error(std::string("no character ") + letter);
}

// The body number matters only for 'A'. The last line is the fallback for the remaining letters,
// where 'C' differs just in its accent.
Outfit OutfitOf(char letter, int body) {
    if (letter == 'A' && body == 2) return {kPeach, 0xe38f72, 0xffffff, kRose, false};  // summer cardigan
    if (letter == 'L') return {0xfbfaff, 0xd8d2f2, 0xfbfaff, kLavender, true};          // white dress
    if (letter == 'D') return {0x283055, 0x1c2240, 0xf4f4f8, kGold, false};             // boys' uniform
    return {0x2f3a66, 0x222b50, 0xffffff, letter == 'C' ? kTeal : 0xd24f62, false};     // girls' uniform
}

// Fills with a dark rim first, the way a line drawing reads.
void Inked(Canvas& c, const Shape& s, const Paint& p, Color ink, float width = 2.0f) {
    // Distances are negative inside a shape, so taking width off moves the edge outward: a point 2
    // outside gets distance 0 and lies on the rim. The bounds grow by the same amount to enclose
    // it. The shape itself is painted second and leaves only the rim showing.
    Shape rim{{s.bounds.x0 - width, s.bounds.y0 - width, s.bounds.x1 + width, s.bounds.y1 + width},
              [d = s.distance, width](float x, float y) { return d(x, y) - width; }};
    c.Fill(rim, ink);
    c.Fill(s, p);
}

void Inked(Canvas& c, const Shape& s, Color fill, Color ink, float width = 2.0f) {
    Inked(c, s, Solid(fill), ink, width);
}

// Both ends of the gradient share one x, so the colour changes only with height. Callers pass
// roughly the top and bottom of the shape they fill.
Paint Shade(Color c, float y0, float y1, float dark = 0.18f) {
    return Linear(0, y0, 0, y1, {{0, Lighter(c, 0.08f)}, {1, Darker(c, dark)}});
}

// Has to be painted before the neck, clothes and head, which then cover its middle. Parts are
// joined with Union before Inked, so the ink runs round the whole outline and not across the hair
// where two parts overlap.
void BackHair(Canvas& c, const Look& look, Color ink) {
    Color hair = Rgb(look.hairColor);
    switch (look.hair) {
        case Hair::Ponytail: {
            Shape tail = Union(Ellipse(236, 150, 34, 46), Ellipse(262, 250, 30, 96));
            Inked(c, tail, Shade(hair, 110, 350, 0.3f), ink);
            // Larger than the head by 14 at the sides and, being set 6 higher, by 20 at the top,
            // so a band of hair shows round it.
            c.Fill(Ellipse(kCx, kHeadY - 6, 80, 84), Shade(hair, 80, 240, 0.25f));
            break;
        }
        case Hair::Long: {
            Shape back = Union(Ellipse(kCx, kHeadY - 4, 84, 88), RoundRect(kCx - 86, kHeadY, kCx + 86, 470, 40));
            Inked(c, back, Shade(hair, 80, 470, 0.25f), ink);
            break;
        }
        case Hair::Wavy: {
            Shape back = Ellipse(kCx, kHeadY - 4, 88, 90);
            // Five lobes a side at y 210, 270, 330, 390 and 450. Each is 44 tall either way from
            // its centre, more than half the step of 60, so neighbours overlap. Odd ones sit 6
            // nearer the middle, which makes the edge wavy.
            for (int i = 0; i < 5; ++i) {
                float y = kHeadY + 50 + i * 60;
                back = Union(back, Ellipse(kCx - 78 + (i % 2) * 6, y, 26, 44));
                back = Union(back, Ellipse(kCx + 78 - (i % 2) * 6, y, 26, 44));
            }
            back = Union(back, RoundRect(kCx - 80, kHeadY, kCx + 80, 480, 50));
            Inked(c, back, Shade(hair, 80, 500, 0.2f), ink);
            break;
        }
        case Hair::Short:
            Inked(c, Ellipse(kCx, kHeadY - 12, 74, 78), Shade(hair, 80, 230, 0.25f), ink);
            break;
    }
}

void FrontHair(Canvas& c, const Look& look, Color ink) {
    Color hair = Rgb(look.hairColor);
    // Bangs: the top of the head cut along a row of soft points above the brows.
    std::vector<Point> cut;
    int tips = look.boy ? 6 : 5;
    float left = kCx - 80, right = kCx + 80, span = (right - left) / tips;
    float tipY = look.boy ? 126.0f : 136.0f;
    cut.push_back({left - 10, 30});
    cut.push_back({right + 10, 30});
    cut.push_back({right + 10, tipY + 40});
    // Walks from right to left, so the outline goes round without crossing itself. For a girl span
    // is 32: i = 5 gives (248, 176) and the tip (230.4, 140), then i = 4 gives the gap at (216,
    // 122) and the tip (198.4, 134).
    for (int i = tips; i > 0; --i) {
        float x = left + span * i;
        cut.push_back({x, i == tips ? tipY + 40 : tipY - 14});
        cut.push_back({x - span * 0.55f, tipY + (i % 2 ? 4.0f : -2.0f)});
    }
    cut.push_back({left, tipY + 40});
    cut.push_back({left - 10, tipY + 40});
    Shape points = Polygon(cut);
    // Adding 3 to the distance pulls the edge inward, so the old bounds still enclose the shape.
    Shape rounded{points.bounds, [d = points.distance](float x, float y) { return d(x, y) + 3; }};
    // The polygon reaches past the ellipse at the top and sides, so only its row of points cuts a
    // visible edge.
    Shape bangs = Intersect(Ellipse(kCx, kHeadY - 10, 76, 82), rounded);
    Inked(c, bangs, Shade(hair, 70, 150, 0.15f), ink, 1.6f);
    // The side locks lie at the same x as the ears DrawBody gives a boy, so he goes without them
    // and his ears stay in view.
    if (!look.boy) {
        Inked(c, Ellipse(kCx - 66, kHeadY + 34, 13, 56), Shade(hair, 120, 230), ink, 1.6f);
        Inked(c, Ellipse(kCx + 66, kHeadY + 34, 13, 56), Shade(hair, 120, 230), ink, 1.6f);
    }
    // a soft sheen across the crown
    c.Fill(Intersect(Ring(kCx + 10, kHeadY + 20, 92, 4), RoundRect(kCx - 60, kHeadY - 90, kCx + 20, kHeadY - 50, 20)),
           Lighter(hair, 0.55f), 4, 0.45f);
    // Sits at the top of the tail drawn by BackHair, whose upper ellipse begins at 150 - 46 = 104.
    // It comes after the bangs so that they do not hide it.
    if (look.hair == Hair::Ponytail) Inked(c, Ellipse(224, 104, 12, 9), Rgb(0xd24f62), ink, 1.5f);
    if (look.hair == Hair::Wavy) {
        Inked(c, Polygon({{196, 84}, {226, 70}, {222, 100}}), Rgb(kLavender), ink, 1.5f);
        Inked(c, Circle(206, 86, 5), Rgb(0xffffff), ink, 1.2f);
    }
}

void Clothes(Canvas& c, const Look& look, const Outfit& o, Color ink) {
    // Runs down to 620 on a canvas 600 high, so the lower edge and its ink fall outside the
    // picture and the figure looks cut off by the frame.
    Shape torso = Union(Ellipse(kCx, 336, 122, 66), Polygon({{48, 336}, {288, 336}, {306, 620}, {30, 620}}));
    Inked(c, torso, Shade(Rgb(o.main), 270, 600, 0.22f), ink);
    // arms at the sides
    c.Fill(Segment(78, 350, 64, 610, 1.2f), Darker(Rgb(o.main), 0.35f), 1, 0.8f);
    c.Fill(Segment(258, 350, 272, 610, 1.2f), Darker(Rgb(o.main), 0.35f), 1, 0.8f);
    // The skin ellipse is smaller than the trim one below it, which leaves a collar round the
    // neckline. The early return skips the uniform's shirt, lapels and tie.
    if (o.dress) {
        c.Fill(Ellipse(kCx, 274, 56, 26), Rgb(o.trim));
        Inked(c, Ellipse(kCx, 270, 44, 18), Rgb(look.skin), ink, 1.2f);
        Inked(c, Polygon({{kCx - 30, 300}, {kCx, 314}, {kCx - 30, 330}}), Rgb(o.accent), ink, 1.2f);
        Inked(c, Polygon({{kCx + 30, 300}, {kCx, 314}, {kCx + 30, 330}}), Rgb(o.accent), ink, 1.2f);
        Inked(c, Circle(kCx, 314, 6), Lighter(Rgb(o.accent), 0.2f), ink, 1.2f);
        c.Fill(RoundRect(50, 420, 286, 432, 4), Rgb(o.accent), 1, 0.7f);
        return;
    }
    // shirt opening, lapels and ribbon or tie
    Inked(c, Polygon({{kCx - 34, 262}, {kCx + 34, 262}, {kCx, 380}}), Rgb(o.shirt), ink, 1.4f);
    // The lapels cover the slanting edges of the shirt, and the tie or ribbon then goes over both,
    // so these fills cannot trade places.
    c.Fill(Polygon({{kCx - 34, 262}, {kCx - 70, 300}, {kCx - 6, 392}}), Rgb(o.trim));
    c.Fill(Polygon({{kCx + 34, 262}, {kCx + 70, 300}, {kCx + 6, 392}}), Rgb(o.trim));
    if (look.boy) {
        Inked(c, Polygon({{kCx - 9, 276}, {kCx + 9, 276}, {kCx + 12, 360}, {kCx, 374}, {kCx - 12, 360}}), Rgb(kIndigo),
              ink, 1.2f);
        for (int i = 0; i < 3; ++i) c.Fill(Circle(kCx + 40, 420 + i * 50, 5), Rgb(o.accent));
    } else {
        Color ribbon = Rgb(o.accent);
        Inked(c, Polygon({{kCx, 290}, {kCx - 38, 272}, {kCx - 34, 308}}), ribbon, ink, 1.2f);
        Inked(c, Polygon({{kCx, 290}, {kCx + 38, 272}, {kCx + 34, 308}}), ribbon, ink, 1.2f);
        Inked(c, Polygon({{kCx - 6, 292}, {kCx - 22, 340}, {kCx - 8, 336}}), Darker(ribbon, 0.1f), ink, 1.2f);
        Inked(c, Polygon({{kCx + 6, 292}, {kCx + 22, 340}, {kCx + 8, 336}}), Darker(ribbon, 0.1f), ink, 1.2f);
        Inked(c, Circle(kCx, 290, 8), Lighter(ribbon, 0.15f), ink, 1.2f);
        c.Fill(Circle(92, 420, 18), Rgb(o.trim), 1, 0.8f);  // pocket emblem
        c.Fill(Circle(92, 420, 8), Rgb(kGold), 1, 0.9f);
    }
}

// Works from back to front, each layer hiding the joins of those before it: the clothes cover the
// foot of the neck, the head its top, and the bangs the forehead. body affects only the outfit, so
// one set of faces fits every body of a letter.
Canvas DrawBody(char letter, int body) {
    const Look& look = LookOf(letter);
    Outfit outfit = OutfitOf(letter, body);
    Color ink = Darker(Rgb(look.hairColor), 0.6f);
    Color skin = Rgb(look.skin);
    Canvas c(kBodyW, kBodyH);
    BackHair(c, look, ink);
    Inked(c, RoundRect(kCx - 18, 210, kCx + 18, 280, 8), Shade(skin, 210, 280, 0.2f), ink, 1.4f);
    Clothes(c, look, outfit, ink);
    // Each ear is centred about on the edge of the head, which is painted next and hides the inner
    // part.
    if (look.boy) {
        Inked(c, Ellipse(kCx - 66, kHeadY + 14, 10, 16), skin, ink, 1.4f);
        Inked(c, Ellipse(kCx + 66, kHeadY + 14, 10, 16), skin, ink, 1.4f);
    }
    // The lower ellipse is narrower but reaches y 240 where the upper one ends at 230, which gives
    // the chin.
    Shape head = Union(Ellipse(kCx, kHeadY, 66, 70), Ellipse(kCx, kHeadY + 30, 50, 50));
    Inked(c, head, Radial(kCx, kHeadY - 20, 110, {{0, Lighter(skin, 0.1f)}, {1, Darker(skin, 0.06f)}}), ink, 1.6f);
    c.Fill(Ellipse(kCx, 226, 34, 10), Darker(skin, 0.2f), 6, 0.35f);  // shade under the chin
    FrontHair(c, look, ink);
    return c;
}

// The values are the face numbers that AddCharacters puts into picture names and DrawFace casts
// back, so renumbering them would change which picture a name shows.
enum class Mood { Calm = 1, Smile = 2, Startled = 3 };

// x and y are the centre of the eye; left only picks the side for the lash.
void Eye(Canvas& c, float x, float y, const Look& look, Mood mood, bool left, Color ink) {
    float sx = look.boy ? 0.85f : 1.0f;
    // Keeps just the part of the ring above y + 4, an arc that bulges upward, and returns before
    // the white and iris of an open eye.
    if (mood == Mood::Smile) {
        // closed, happy eyes
        c.Fill(Intersect(Ring(x, y + 6, 13 * sx, 2.2f), RoundRect(x - 20, y - 14, x + 20, y + 4, 0)), ink);
        return;
    }
    float ry = (mood == Mood::Startled ? 17.0f : 15.0f) * (look.boy ? 0.85f : 1.0f), rx = 12 * sx;
    c.Fill(Ellipse(x, y, rx + 1, ry + 1), Rgb(0xffffff));
    Color iris = Rgb(look.eyeColor);
    // A startled eye is taller, 17 against 15, while its iris shrinks from 9.5 to 7.5, so more
    // white shows round it.
    float ir = mood == Mood::Startled ? 7.5f : 9.5f;
    c.Fill(Ellipse(x, y + 2, ir * sx, ir * 1.3f),
           Linear(0, y - 12, 0, y + 14, {{0, Darker(iris, 0.45f)}, {1, Lighter(iris, 0.35f)}}));
    c.Fill(Ellipse(x, y + 1, ir * 0.45f, ir * 0.6f), Darker(iris, 0.7f));
    c.Fill(Circle(x + (left ? 3 : 3), y - 5, 3.2f), Rgb(0xffffff));
    c.Fill(Circle(x - 4, y + 7, 1.6f), Rgb(0xffffff), 1, 0.8f);
    // upper lid line
    c.Fill(Intersect(Ring(x, y + 4, ry + 1, 2.6f), RoundRect(x - 24, y - ry - 8, x + 24, y - 4, 0)), ink);
    // The lash starts 2 beyond the white and rises outward, away from the nose: for a girl's left
    // eye it goes from x - 14 to x - 19.
    c.Fill(Segment(x + (left ? -rx - 2 : rx + 2), y - 4, x + (left ? -rx - 7 : rx + 7), y - 8, 1.8f), ink);
}

Canvas DrawFace(char letter, int face) {
    const Look& look = LookOf(letter);
    // face must be 1 to 3; another number would match no case below and leave the face without a
    // mouth.
    Mood mood = static_cast<Mood>(face);
    Color ink = Darker(Rgb(look.hairColor), 0.65f);
    Canvas c(kBodyW, kFaceH);
    float ey = kHeadY + 14;
    Eye(c, kCx - 28, ey, look, mood, true, ink);
    Eye(c, kCx + 28, ey, look, mood, false, ink);
    // brows
    float lift = mood == Mood::Startled ? -8.0f : 0.0f;
    float bw = look.boy ? 2.6f : 1.6f;
    // The inner ends sit 3 higher than the outer ones. Calm brows run from y 150 to 147; startled
    // ones are lifted by 8 with 3 more at the inner end, from 142 to 136.
    c.Fill(Segment(kCx - 42, ey - 24 + lift, kCx - 16, ey - 27 + lift + (mood == Mood::Startled ? -3 : 0), bw), ink, 1,
           0.9f);
    c.Fill(Segment(kCx + 16, ey - 27 + lift + (mood == Mood::Startled ? -3 : 0), kCx + 42, ey - 24 + lift, bw), ink, 1,
           0.9f);
    // cheeks
    if (!look.boy || mood == Mood::Smile) {
        // A boy has cheeks only when smiling, and then at half the strength.
        c.Fill(Ellipse(kCx - 40, ey + 24, 14, 7), Rgb(kRose), 6, look.boy ? 0.25f : 0.5f);
        c.Fill(Ellipse(kCx + 40, ey + 24, 14, 7), Rgb(kRose), 6, look.boy ? 0.25f : 0.5f);
    }
    // mouth
    float my = kHeadY + 52;
    switch (mood) {
        case Mood::Calm:
            // Only the bottom of the ring lies inside the rectangle, which leaves a shallow upward
            // curve.
            c.Fill(Intersect(Ring(kCx, my - 8, 9, 1.4f), RoundRect(kCx - 14, my - 2, kCx + 14, my + 6, 0)), ink);
            break;
        case Mood::Smile:
            // The rectangle cuts the ellipse flat at my - 2, where the ink line below then closes
            // the open mouth. The tongue is painted in between.
            c.Fill(Intersect(Ellipse(kCx, my - 2, 13, 12), RoundRect(kCx - 16, my - 2, kCx + 16, my + 14, 0)),
                   Darker(Rgb(kRose), 0.35f));
            c.Fill(Ellipse(kCx, my + 6, 7, 4), Rgb(0xf28c96));
            c.Fill(Segment(kCx - 13, my - 2, kCx + 13, my - 2, 1.3f), ink);
            break;
        case Mood::Startled:
            c.Fill(Ellipse(kCx, my + 2, 6, 8), Darker(Rgb(kRose), 0.4f));
            c.Fill(Ring(kCx, my + 2, 6, 1.2f), ink);
            break;
    }
    // Comes last so that the frames lie over eyes and brows; the lenses are only a quarter opaque
    // and let the eyes through.
    if (look.glasses) {
        Color frame = Rgb(0x5a3e6e);
        c.Fill(RoundRect(kCx - 48, ey - 16, kCx - 8, ey + 18, 10), Rgb(0xdfe9ff), 1, 0.25f);
        c.Fill(RoundRect(kCx + 8, ey - 16, kCx + 48, ey + 18, 10), Rgb(0xdfe9ff), 1, 0.25f);
        // The inner rectangle is 2.5 smaller on each side, so subtracting it leaves a frame of
        // that thickness. The rims start 1 to the left of the lens fills and end 1 to the right,
        // covering their edges.
        auto rim = [&](float x0) {
            c.Fill(Subtract(RoundRect(x0, ey - 17, x0 + 42, ey + 19, 11),
                            RoundRect(x0 + 2.5f, ey - 14.5f, x0 + 39.5f, ey + 16.5f, 9)),
                   frame);
        };
        rim(kCx - 49);
        rim(kCx + 7);
        c.Fill(Segment(kCx - 8, ey - 6, kCx + 8, ey - 6, 1.4f), frame);
    }
    return c;
}

// In kFaceFormats body is 0 and is not read, since faces do not depend on it.
struct Variant {
    char letter;
    int body;
    PictureFormat format;
};
const Variant kBodies[] = {
    {'A', 1, PictureFormat::Png},  {'A', 2, PictureFormat::Tiff}, {'C', 1, PictureFormat::Bmp},
    {'D', 1, PictureFormat::Tiff}, {'L', 1, PictureFormat::Png},
};
const Variant kFaceFormats[] = {{'A', 0, PictureFormat::Png},
                                {'C', 0, PictureFormat::Tiff},
                                {'D', 0, PictureFormat::Bmp},
                                {'L', 0, PictureFormat::Png}};

}  // namespace

// The key must tell every picture apart, such as "body/A2" and "face/A2". Capturing by reference
// works because the drawing is finished by the time Memo returns the canvas.
const Canvas& CharacterBody(char letter, int body) {
    return Memo(std::string("body/") + letter + std::to_string(body), [&] { return DrawBody(letter, body); });
}

const Canvas& CharacterFace(char letter, int face) {
    return Memo(std::string("face/") + letter + std::to_string(face), [&] { return DrawFace(letter, face); });
}

// Adds 5 bodies and 4 x 3 faces. Names are a letter and six digits with the body in the middle
// pair and the face in the last: "A000200" is body 2 and "A000003" face 3.
void AddCharacters(std::vector<PictureJob>& jobs) {
    char name[16];
    for (const Variant& v : kBodies) {
        std::snprintf(name, sizeof name, "%c00%02d00", v.letter, v.body);
        // Copied and captured by value, because the job is drawn later, when the loop's variables
        // are gone.
        char letter = v.letter;
        int body = v.body;
        jobs.push_back({false, name, v.format, true, [letter, body] { return CharacterBody(letter, body); }});
    }
    for (const Variant& v : kFaceFormats)
        for (int face = 1; face <= 3; ++face) {
            std::snprintf(name, sizeof name, "%c0000%02d", v.letter, face);
            char letter = v.letter;
            jobs.push_back({false, name, v.format, true, [letter, face] { return CharacterFace(letter, face); }});
        }
}

}  // namespace demo
