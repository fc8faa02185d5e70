// Screens around the story: logo, title with its menus, manual pages, turn selection, credits and
// the extras (scene replay, picture album, music mode).
#include <cmath>
#include <cstdio>

#include "art.h"
#include "text_freetype.h"

namespace demo {

namespace {

using namespace palette;
// The size of a full screen. Sheets that also carry button cels are taller and place them from y =
// 608, 8 pixels below the screen picture.
constexpr int kW = 800, kH = 600;

TextStyle Style(int size, Color fill, int shadow = 0) {
    TextStyle s;
    s.size = size;
    s.fill = Solid(fill);
    s.shadow = shadow;
    return s;
}

// The glow goes down first so that the star lies on top of it. A radius of 8 gives a glow of 20
// and inner corners at 2.
void Sparkle(Canvas& c, float x, float y, float r, Color col) {
    c.Glow(x, y, r * 2.5f, WithAlpha(col, 0.5f));
    c.Fill(Star(x, y, r, r * 0.25f), col);
}

// The pages built on this differ in their star field, which the seed decides. The pale band runs
// from the lower left to the upper right, with its corners outside the canvas so that the
// picture's edges cut it off.
Canvas NightPage(uint64_t seed) {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x10143a)}, {0.6f, Rgb(kIndigo)}, {1, Rgb(kViolet)}});
    c.Fill(Polygon({{-50, 600}, {120, 620}, {900, 40}, {740, 0}}), Rgb(kLavender), 80, 0.18f);
    StarField(c, seed, 160, {0, 0, kW, kH}, 0.8f);
    return c;
}

// A menu button over the picture behind it: the cel is opaque, so it carries its background.
Canvas MenuButton(const Canvas& background, int x, int y, const char* label, bool lit) {
    // x and y are where the button sits on the screen, not where the cel goes on the sheet. A cel
    // cropped elsewhere would show the wrong piece of sky round its rounded corners.
    Canvas c = background.Crop(x, y, 248, 40);
    Box b{2, 2, 246, 38};
    if (lit) {
        c.Fill(RoundRect(b.x0, b.y0, b.x1, b.y1, 18), Rgb(kGold), 6, 0.45f);
        c.Fill(RoundRect(b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2, 16),
               Linear(0, 0, 0, 40, {{0, Rgb(kCream, 0.95f)}, {1, Rgb(kPeach, 0.95f)}}));
        DrawTextIn(c, Gothic(), label, b, Style(22, Rgb(kNavy)));
    } else {
        c.Fill(RoundRect(b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2, 16), Rgb(kNavy, 0.55f));
        // Subtracting a shape that is 1.5 pixels smaller on each side leaves an outline 1.5 pixels
        // wide. The other frames here are cut out the same way.
        c.Fill(Subtract(RoundRect(b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2, 16),
                        RoundRect(b.x0 + 3.5f, b.y0 + 3.5f, b.x1 - 3.5f, b.y1 - 3.5f, 15)),
               Rgb(kLavender, 0.8f));
        DrawTextIn(c, Gothic(), label, b, Style(22, Rgb(0xffffff), 1));
    }
    return c;
}

Canvas TitleBackground() {
    Canvas c = NightPage(101);
    // The hill's outline runs 10 pixels past the left, right and bottom edges, so no gap shows
    // along them.
    c.Fill(Polygon({{-10, 610},
                    {-10, 470},
                    {120, 430},
                    {260, 410},
                    {400, 440},
                    {520, 500},
                    {640, 560},
                    {810, 580},
                    {810, 610}}),
           Linear(0, 400, 0, 600, {{0, Rgb(0x232752)}, {1, Rgb(0x121530)}}));
    // the observatory on the hill
    float cx = 230, g = 414;
    c.Fill(RoundRect(cx - 44, g - 66, cx + 44, g + 6, 3), Rgb(0x3b3f6e));
    // The circle is centred on the top of the walls, and the box keeps only its upper half. With g
    // at 414 the walls begin at 348 and the dome spans 302 to 349, overlapping them by one pixel
    // and standing out 2 pixels on each side.
    c.Fill(Intersect(Circle(cx, g - 66, 46), RoundRect(cx - 50, g - 120, cx + 50, g - 65, 0)), Rgb(0x5b5f96));
    c.Fill(RoundRect(cx - 7, g - 110, cx + 7, g - 66, 2), Rgb(0x2b2e5e));
    c.Fill(RoundRect(cx - 10, g - 34, cx + 10, g + 2, 3), Rgb(kGold));
    c.Glow(cx, g - 20, 60, Rgb(kGold, 0.35f));
    // a falling star over the title
    c.Fill(Segment(660, 60, 470, 200, 1.4f), Linear(660, 60, 470, 200, {{0, Rgb(0xffffff)}, {1, Rgb(kLavender, 0)}}));
    // Drawn after the trail, so the star covers its bright end.
    Sparkle(c, 660, 60, 7, Rgb(0xffffff));
    // the title
    TextStyle title = Style(64, Rgb(0xffffff));
    // The gradient is in canvas coordinates, not relative to the text: 80 to 150 spans the
    // 64-pixel line drawn at y = 86. Moving the title means moving these too.
    title.fill = Linear(0, 80, 0, 150, {{0, Rgb(0xffffff)}, {1, Rgb(kGold)}});
    title.glow = 6;
    title.glowColor = Rgb(kLavender, 0.7f);
    DrawText(c, Mincho(), u8"星見坂ノート", 60, 86, title);
    DrawText(c, Gothic(), "HOSHIMIZAKA NOTE", 66, 168, Style(18, Rgb(kLavender)));
    TextStyle small = Style(14, Rgb(0xffffff, 0.7f));
    DrawText(c, Gothic(), u8"Orventis デモ作品", 66, 572, small);
    return c;
}

// A label's index is its row on the sheet and on the screen. TitlePicture loops over exactly six
// labels here and three in each of the next two lists, so a change of length needs a change there.
const char* kTitleLabels[] = {u8"マニュアル", u8"はじめから", u8"つづきから", u8"設定", u8"おまけ", u8"おわる"};
const char* kSettingsLabels[] = {u8"システム設定", u8"サウンド設定", u8"主人公の名前"};
const char* kExtraLabels[] = {u8"CG アルバム", u8"シーン回想", u8"音楽鑑賞"};

// Lays out a sheet with the title screen on top and the button cels below. The columns at x = 0,
// 256 and 512 hold the title, settings and extras menus, 248-pixel cels with gaps of 8. The lit
// cels repeat the block 288 pixels (6 rows of 48) further down, and the last one ends at 608 + 240
// + 288 + 40 = 1176, the sheet's height.
Canvas TitlePicture() {
    // Memo keeps the finished picture, so this reference is shared and must not be drawn on; each
    // button crops its own copy from it.
    const Canvas& bg = Memo("title/bg", TitleBackground);
    Canvas c(800, 1176, Rgb(kNavy));
    c.Put(bg, 0, 0);
    for (int lit = 0; lit < 2; ++lit) {
        int dy = lit * 288;
        for (int i = 0; i < 6; ++i) {
            // The row on the screen that the cel is cut from; the same index gives its row on the
            // sheet. For i = 5 these are 544 and 848.
            int y = 304 + 48 * i;
            c.Put(MenuButton(bg, 448, y, kTitleLabels[i], lit), 0, 608 + 48 * i + dy);
        }
        for (int i = 0; i < 3; ++i) {
            int y = 304 + 48 * i;
            c.Put(MenuButton(bg, 448, y, kSettingsLabels[i], lit), 256, 608 + 48 * i + dy);
            c.Put(MenuButton(bg, 448, y, kExtraLabels[i], lit), 512, 608 + 48 * i + dy);
        }
        // The back button sits in the sixth row of both submenus: screen y 544 is 304 + 48 * 5,
        // and sheet y 848 is 608 + 48 * 5. The two rows above it stay plain navy.
        c.Put(MenuButton(bg, 448, 544, u8"もどる", lit), 256, 848 + dy);
        c.Put(MenuButton(bg, 448, 544, u8"もどる", lit), 512, 848 + dy);
    }
    return c;
}

Canvas Brand() {
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0xffffff)}, {1, Rgb(kCream)}});
    float x = 400, y = 250;
    c.Glow(x, y, 70, Rgb(kLavender, 0.5f));
    c.Fill(Ring(x, y, 52, 3), Rgb(kIndigo));
    Sparkle(c, x, y, 30, Rgb(kIndigo));
    Sparkle(c, x + 34, y - 30, 8, Rgb(kGold));
    TextStyle name = Style(40, Rgb(kIndigo));
    name.spacing = 10;
    DrawText(c, Gothic(), "ORVENTIS", x + 5, 340, name, Align::Center);
    DrawText(c, Gothic(), u8"エンジン デモ作品", x, 396, Style(18, Rgb(kViolet)), Align::Center);
    return c;
}

// Manual pages: one topic each, the page turner's buttons in the lower right.
struct ManualPage {
    const char* heading;
    // Drawn 66 pixels apart from y = 200 on a panel that ends at 500. A fifth line would start at
    // 464 and still fit, but a sixth would start at 530, below the panel.
    std::vector<const char*> lines;
};
// The page count is repeated elsewhere: in the "／4" of ManualBase's heading, in the loop of
// AddScreens and in its list of formats. Another page needs all of them changed.
const ManualPage kManual[] = {
    {u8"基本の操作",
     {u8"左クリック／Enter：文章を進める", u8"右クリック：メッセージウィンドウを隠す",
      u8"Shift を押している間：文章を早送り", u8"選択肢は、左クリックで選びます"}},
    {u8"メッセージウィンドウのボタン",
     {u8"LOG：これまでの文章を読み返す", u8"SKIP：読んだ文章を早送り", u8"AUTO：文章を自動で進める",
      u8"Q.SAVE／Q.LOAD：クイックセーブとロード"}},
    {u8"セーブとロード",
     {u8"メニューの「セーブ」で、いまの場面を保存", u8"「ロード」で、保存した場面から再開",
      u8"保存できるのは 99 か所まで", u8"タイトルの「つづきから」でもロードできます"}},
    {u8"おまけ",
     {u8"CG アルバム：見た場面の絵をもう一度", u8"シーン回想：見たシーンをもう一度", u8"音楽鑑賞：四つの曲を聴く",
      u8"エンディングを見ると、プロローグを飛ばせます"}},
};

// page counts from 0 and is used as an index without a check; the heading shows it plus one.
Canvas ManualBase(int page) {
    Canvas c = NightPage(200 + page);
    const ManualPage& m = kManual[page];
    c.Fill(RoundRect(60, 60, 740, 500, 18), Rgb(kCream, 0.92f));
    c.Fill(Subtract(RoundRect(60, 60, 740, 500, 18), RoundRect(64, 64, 736, 496, 15)), Rgb(kLavender));
    char head[64];
    std::snprintf(head, sizeof head, u8"操作説明　%d／4", page + 1);
    DrawText(c, Gothic(), head, 96, 84, Style(18, Rgb(kViolet)));
    DrawText(c, Mincho(), m.heading, 96, 116, Style(34, Rgb(kNavy)));
    c.Fill(Segment(96, 166, 704, 166, 1), Rgb(kLavender));
    for (size_t i = 0; i < m.lines.size(); ++i) {
        float y = 200 + 66.0f * i;
        Sparkle(c, 110, y + 13, 7, Rgb(kGold));
        DrawText(c, Gothic(), m.lines[i], 134, y, Style(24, Rgb(kInk)));
    }
    return c;
}

// Round buttons of the manual: next, previous and close, normal and lit.
Canvas ManualParts() {
    // Two columns (normal, lit) and three rows in cells of 56 pixels. What lies outside the
    // circles is left unpainted, and AddScreens registers the picture with alpha for that reason.
    Canvas c(112, 168);
    for (int lit = 0; lit < 2; ++lit)
        for (int row = 0; row < 3; ++row) {
            // Centres the 23-pixel circle at 25, so it covers 2 to 48 of its cell. The lit close
            // button has its centre at (81, 137).
            float x = lit * 56 + 25, y = row * 56 + 25;
            Color face = lit ? Rgb(kGold) : Rgb(kLavender);
            c.Fill(Circle(x, y, 23), Linear(0, y - 23, 0, y + 23, {{0, Lighter(face, 0.3f)}, {1, face}}));
            c.Fill(Ring(x, y, 23, 1.2f), Rgb(kIndigo));
            Color ink = Rgb(kNavy);
            if (row == 0) c.Fill(Polygon({{x - 6, y - 10}, {x + 10, y}, {x - 6, y + 10}}), ink);
            if (row == 1) c.Fill(Polygon({{x + 6, y - 10}, {x - 10, y}, {x + 6, y + 10}}), ink);
            if (row == 2) {
                c.Fill(Segment(x - 8, y - 8, x + 8, y + 8, 2.5f), ink);
                c.Fill(Segment(x - 8, y + 8, x + 8, y - 8, 2.5f), ink);
            }
        }
    return c;
}

// The turn selection.
struct Place {
    // Names the card's file, as in SEL_B_0. It is separate from letter, which picks the figure:
    // key B shows character C, and key D shows character L.
    char key;
    const char* place;
    const char* who;
    const char* scene;
    char letter;
    int face;
};
const Place kPlaces[] = {
    {'A', u8"屋上", u8"明里", "ROF0000", 'A', 2},
    {'B', u8"図書室", u8"千歳", "LIB0000", 'C', 1},
    {'C', u8"グラウンド", u8"大吾", "FLD0000", 'D', 2},
    {'D', u8"天文台", u8"凛", "DOM0000", 'L', 1},
};

// Draws a card for one place or for a pair. A pair is 356 pixels wide, two single cards of 170
// plus 16, and each place then gets a slot of 178. The scene and figure of each slot come first,
// then the shade, the text and the frame.
Canvas Card(const std::vector<const Place*>& places, bool lit) {
    int w = places.size() == 1 ? 170 : 356;
    Canvas c(w, 300, Rgb(kNavy));
    Canvas art(w, 300);
    for (size_t i = 0; i < places.size(); ++i) {
        const Place& p = *places[i];
        int slot = w / static_cast<int>(places.size());
        Canvas scene = ComposeBackground(p.scene).Resized(400, 300);
        // Takes a slot-wide strip from the middle of the 400-pixel scene: 115 to 285 for a single
        // card. In a pair the second scene also covers what the first figure lets hang over into
        // its slot.
        art.Put(scene.Crop(115, 0, slot, 300), static_cast<int>(i) * slot, 0);
        // A copy, because CharacterBody returns a shared picture and the face is drawn onto this
        // one.
        Canvas figure = CharacterBody(p.letter, 1);
        figure.Draw(CharacterFace(p.letter, p.face), 0, 0);
        // Centres the 252-pixel figure on its slot, so it hangs over both sides: by 41 pixels on a
        // single card, by 37 in a pair. From y = 40 its 450 rows also run 190 past the bottom,
        // which leaves the upper body in view.
        art.Draw(figure.Resized(252, 450), static_cast<int>(i) * slot + slot / 2 - 126, 40);
    }
    c.Put(art, 0, 0);
    // Darkens the foot of the card behind the text. The shade reaches 0.85 at 40% of its 90
    // pixels, y = 246, near the top of the place name.
    c.FillRect(0, 210, w, 300,
               Linear(0, 210, 0, 300, {{0, Rgb(kNavy, 0)}, {0.4f, Rgb(kNavy, 0.85f)}, {1, Rgb(kNavy, 0.95f)}}));
    std::string place, who;
    for (size_t i = 0; i < places.size(); ++i) {
        // Puts a middle dot between names but not before the first, giving 屋上・図書室 for a pair. The
        // std::string is needed because two character pointers can't be added.
        place += (i ? u8"・" : "") + std::string(places[i]->place);
        who += (i ? u8"・" : "") + std::string(places[i]->who);
    }
    DrawTextIn(c, Gothic(), place, {0, 236, static_cast<float>(w), 264},
               Style(places.size() == 1 ? 22 : 24, Rgb(0xffffff), 1));
    DrawTextIn(c, Gothic(), who, {0, 266, static_cast<float>(w), 288}, Style(16, Rgb(kLavender)));
    Color border = lit ? Rgb(kGold) : Rgb(kLavender, 0.8f);
    float bw = lit ? 4.0f : 2.0f;
    Canvas frame(w, 300);
    frame.Fill(Subtract(RoundRect(0, 0, static_cast<float>(w), 300, 10), RoundRect(bw, bw, w - bw, 300 - bw, 8)),
               border);
    c.Draw(frame, 0, 0);
    // Comes after the frame, so an unlit card is dimmed together with its border.
    if (!lit) c.FillAll(Solid(Rgb(kNavy, 0.25f)));
    return c;
}

Canvas SelectBackground() {
    Canvas c = NightPage(301);
    // Deepens the night page towards the bottom. Between the rule at y = 150 and the hint at 530
    // the page stays empty, which leaves 380 pixels for cards 300 high.
    c.FillRect(0, 0, kW, kH, Linear(0, 0, 0, kH, {{0, Rgb(kNavy, 0.2f)}, {1, Rgb(kNavy, 0.5f)}}));
    DrawText(c, Mincho(), u8"放課後、どこへ行こう？", 400, 92, Style(36, Rgb(0xffffff), 2), Align::Center);
    c.Fill(Segment(220, 150, 580, 150, 1), Rgb(kLavender, 0.8f));
    DrawText(c, Gothic(), u8"行き先をクリックしてください", 400, 530, Style(18, Rgb(kLavender)), Align::Center);
    return c;
}

// Paints only a band across the middle, y = 236 to 364, and leaves the rest of the canvas
// untouched, so the picture is registered with alpha.
Canvas TurnBanner() {
    Canvas c(kW, kH);
    c.FillRect(0, 236, kW, 364, [](float x, float y) {
        // The distance to the nearer side, reaching 1 at 260 pixels. At x = 130 edge is 0.5, the
        // curve below gives 0.25 * 2 = 0.5, and the opacity is 0.44.
        float edge = std::min(1.0f, std::min(x, kW - x) / 260.0f);
        return Rgb(kNavy, 0.88f * edge * edge * (3 - 2 * edge));  // smooth, so the ends show no edge
    });
    c.Fill(Segment(80, 244, 720, 244, 1), Rgb(kGold, 0.9f));
    c.Fill(Segment(80, 356, 720, 356, 1), Rgb(kGold, 0.9f));
    DrawText(c, Gothic(), "AFTER SCHOOL", 400, 254, Style(16, Rgb(kLavender)), Align::Center);
    DrawText(c, Gothic(), u8"行き先を選ぼう", 400, 326, Style(18, Rgb(0xffffff)), Align::Center);
    Sparkle(c, 230, 300, 8, Rgb(kGold));
    Sparkle(c, 570, 300, 8, Rgb(kGold));
    return c;
}

// Credits: a still of the story and one line of who made what.
struct Credit {
    const char* role;
    const char* name;
    // A background code for ComposeBackground, like Place's scene.
    const char* still;
};
// The order is the order of the pictures, and AddScreens pairs each entry with a format by index.
// CreditPicture gives the last one, index 6, a different look, so an entry added at the end means
// changing that number too.
const Credit kCredits[] = {
    {u8"星見坂ノート", u8"Orventis デモ作品", "SKY1000"},
    {u8"シナリオ", u8"Orventis プロジェクト", "CLB0000"},
    {u8"キャラクター", u8"デモビルダーの描画コード", "ROF0000"},
    {u8"背景", u8"デモビルダーの描画コード", "OKA1034"},
    {u8"音楽・効果音", u8"デモビルダーのシンセサイザー", "FLD0000"},
    {u8"ボイス", u8"日本語音声合成", "DOM0000"},
    {u8"おしまい", u8"遊んでくれて、ありがとう", "OKA1234"},
};

Canvas CreditPicture(int index) {
    const Credit& k = kCredits[index];
    Canvas c(kW, kH);
    VerticalGradient(c, {{0, Rgb(0x0d1030)}, {1, Rgb(kNavy)}});
    StarField(c, 400 + index, 70, {0, 0, kW, kH}, 0.5f);
    // Even pictures have the still on the left (60 to 420) and the text centred at 600; odd ones
    // have it on the right (380 to 740) and the text at 200.
    bool left = index % 2 == 0;
    int sx = left ? 60 : 380;
    Canvas still = ComposeBackground(k.still).Resized(360, 270);
    c.Fill(RoundRect(sx - 6.0f, 159, sx + 366.0f, 435, 6), Rgb(kLavender, 0.6f));
    c.Put(still, sx, 165);
    float tx = left ? 600 : 200;
    DrawText(c, Gothic(), k.role, tx, 250, Style(20, Rgb(kLavender)), Align::Center);
    DrawText(c, Mincho(), k.name, tx, 290, Style(index == 6 ? 24 : 22, Rgb(0xffffff), 1), Align::Center);
    if (index == 6) DrawText(c, Mincho(), u8"星見坂ノート", tx, 350, Style(30, Rgb(kGold)), Align::Center);
    return c;
}

// Extras: page pictures with their back button cels, and thumbnail strips.
Canvas BackButton(const Canvas& page, bool lit) {
    // Cuts the 48-pixel cel from the place where the button appears on the page. MusicMode puts it
    // back at the same (721, 536), so the two must move together.
    Canvas c = page.Crop(721, 536, 48, 48);
    Color face = lit ? Rgb(kGold) : Rgb(kLavender);
    c.Fill(Circle(24, 24, 21), Linear(0, 3, 0, 45, {{0, Lighter(face, 0.3f)}, {1, face}}));
    c.Fill(Ring(24, 24, 21, 1.2f), Rgb(kIndigo));
    c.Fill(Intersect(Ring(26, 26, 9, 2.5f), RoundRect(15, 10, 40, 40, 0)), Rgb(kNavy));
    c.Fill(Polygon({{12, 17}, {22, 10}, {22, 24}}), Rgb(kNavy));
    return c;
}

// Each slot is the top left corner of a 140 x 105 thumbnail, and its plate reaches 5 pixels beyond
// it on all sides. The plates are left empty here; the thumbnails come from a separate strip.
Canvas ExtraPage(const char* heading, uint64_t seed, const std::vector<Point>& slots) {
    Canvas page = NightPage(seed);
    DrawText(page, Mincho(), heading, 400, 52, Style(36, Rgb(0xffffff), 2), Align::Center);
    page.Fill(Segment(250, 104, 550, 104, 1), Rgb(kLavender, 0.8f));
    for (const Point& p : slots) page.Fill(RoundRect(p.x - 5, p.y - 5, p.x + 145, p.y + 110, 6), Rgb(kLavender, 0.5f));
    Canvas c(800, 656, Rgb(kNavy));
    c.Put(page, 0, 0);
    // Both states of the back button exist only as cels below the screen. MusicMode differs: it
    // paints the normal button into the page and adds just the lit cel.
    c.Put(BackButton(page, false), 696, 608);
    c.Put(BackButton(page, true), 744, 608);
    return c;
}

struct Thumb {
    std::string code;  // background code
    std::string chr;   // character code drawn over it, or ""
    // Where ComposeCharacter places the figure; not used when chr is empty.
    int chrX = 0;
};

// Gives each thumbnail a row with the normal picture at x = 0 and the lit one at 144, then adds a
// last row with a question mark in place of a picture. Five thumbnails make six rows and a strip
// of 284 x 672, with the question mark at y = 560.
Canvas ThumbStrip(const std::vector<Thumb>& thumbs) {
    int rows = static_cast<int>(thumbs.size()) + 1;
    Canvas c(284, 112 * rows);
    for (int j = 0; j < rows; ++j) {
        Canvas pic(140, 105);
        if (j < static_cast<int>(thumbs.size())) {
            Canvas full = ComposeBackground(thumbs[j].code);
            if (!thumbs[j].chr.empty()) full = ComposeCharacter(full, thumbs[j].chr, thumbs[j].chrX);
            pic = full.Resized(140, 105);
        } else {
            pic = Canvas(140, 105, Rgb(kIndigo));
            pic.Fill(RoundRect(4, 4, 136, 101, 6), Rgb(kNavy));
            DrawTextIn(pic, Mincho(), u8"？", {0, 0, 140, 105}, Style(44, Rgb(kLavender, 0.8f)));
        }
        c.Put(pic, 0, 112 * j);
        // Works on a copy of the row's picture, so the question mark row gets a lit version in the
        // same way.
        Canvas lit = pic;
        lit.FillAll(Solid(Rgb(0xffffff, 0.18f)));
        lit.Fill(Subtract(RoundRect(0, 0, 140, 105, 0), RoundRect(3, 3, 137, 102, 0)), Rgb(kGold));
        c.Put(lit, 144, 112 * j);
    }
    return c;
}

// Five corners for the five thumbnails of s_thumb1, and nine in the next list for cg_thumb1. Slots
// are 160 pixels apart across and 150 down; a scene or picture added to a strip needs a corner
// here.
const std::vector<Point> kScenePos = {{100, 140}, {260, 140}, {420, 140}, {580, 140}, {100, 290}};
const std::vector<Point> kAlbumPos = {{100, 140}, {260, 140}, {420, 140}, {580, 140}, {100, 290},
                                      {260, 290}, {420, 290}, {580, 290}, {100, 440}};

const char* kTracks[] = {u8"星見坂のテーマ", u8"放課後の足音", u8"夜空のむこう", u8"約束の星"};

// Four rows, 60 pixels high and 105 apart, the last one ending at 495, above the back button. The
// lit rows are stacked below the screen every 64 pixels, and the last ends at 608 + 192 + 60 =
// 860, the sheet's height.
Canvas MusicMode() {
    Canvas page = NightPage(501);
    DrawText(page, Mincho(), u8"音楽鑑賞", 400, 40, Style(36, Rgb(0xffffff), 2), Align::Center);
    for (int k = 0; k < 4; ++k) {
        float y = 120 + 105.0f * k;
        page.Fill(RoundRect(100, y, 700, y + 60, 14), Rgb(kNavy, 0.6f));
        page.Fill(Subtract(RoundRect(100, y, 700, y + 60, 14), RoundRect(102, y + 2, 698, y + 58, 12)),
                  Rgb(kLavender, 0.7f));
        char num[8];
        std::snprintf(num, sizeof num, "%02d", k + 1);
        DrawText(page, Gothic(), num, 130, y + 16, Style(26, Rgb(kGold)));
        DrawText(page, Mincho(), kTracks[k], 190, y + 14, Style(28, Rgb(0xffffff)));
    }
    Canvas back = BackButton(page, false);
    page.Put(back, 721, 536);
    Canvas c(800, 860, Rgb(kNavy));
    c.Put(page, 0, 0);
    for (int k = 0; k < 4; ++k) {
        int y = 120 + 105 * k;
        // Cropped from the finished page, so the lit row already carries its number and title, and
        // the gold goes over them.
        Canvas lit = page.Crop(100, y, 600, 60);
        lit.Fill(RoundRect(0, 0, 600, 60, 14), Rgb(kGold), 1, 0.25f);
        lit.Fill(Subtract(RoundRect(0, 0, 600, 60, 14), RoundRect(3, 3, 597, 57, 11)), Rgb(kGold));
        Sparkle(lit, 570, 30, 10, Rgb(0xffffff));
        c.Put(lit, 0, 608 + 64 * k);
    }
    // The lit rows are 600 pixels wide, which leaves room for this cel to their right.
    c.Put(BackButton(page, true), 608, 608);
    return c;
}

}  // namespace

// Only queues the jobs: a picture is drawn when its draw function is called. The names are the
// entry names in the script data, since systemPack is false throughout.
void AddScreens(std::vector<PictureJob>& jobs) {
    jobs.push_back({false, "brand", PictureFormat::Png, false, Brand});
    jobs.push_back({false, "title/title", PictureFormat::Png, false, TitlePicture});
    jobs.push_back({false, "title/rm_parts", PictureFormat::Png, true, ManualParts});
    const PictureFormat manualFormats[] = {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Jpeg,
                                           PictureFormat::Bmp};
    // The files count from 1, so page 0 becomes title/rm_base1. The lambda copies i because it
    // runs after the loop has ended; a reference would point to a dead variable. The loops below
    // capture by value for the same reason.
    for (int i = 0; i < 4; ++i)
        jobs.push_back(
            {false, "title/rm_base" + std::to_string(i + 1), manualFormats[i], false, [i] { return ManualBase(i); }});
    jobs.push_back({false, "select/selbg", PictureFormat::Jpeg, false, SelectBackground});
    jobs.push_back({false, "turnbg", PictureFormat::Png, true, TurnBanner});
    const PictureFormat cardFormats[] = {PictureFormat::Png, PictureFormat::Tiff, PictureFormat::Bmp,
                                         PictureFormat::Jpeg};
    for (int i = 0; i < 4; ++i)
        for (int lit = 0; lit < 2; ++lit) {
            // For i = 1 and lit = 1 this gives select/SEL_B_1.
            std::string name = std::string("select/SEL_") + kPlaces[i].key + "_" + std::to_string(lit);
            jobs.push_back({false, name, cardFormats[i], false, [i, lit] { return Card({&kPlaces[i]}, lit); }});
        }
    // The pairs are picked by index while the names are written out, so the order of kPlaces must
    // stay A, B, C, D for SEL_AB and SEL_CD to show the right places.
    for (int lit = 0; lit < 2; ++lit) {
        jobs.push_back({false, "select/SEL_AB_" + std::to_string(lit), PictureFormat::Png, false, [lit] {
                            return Card({&kPlaces[0], &kPlaces[1]}, lit);
                        }});
        jobs.push_back({false, "select/SEL_CD_" + std::to_string(lit), PictureFormat::Jpeg, false, [lit] {
                            return Card({&kPlaces[2], &kPlaces[3]}, lit);
                        }});
    }
    const PictureFormat creditFormats[] = {PictureFormat::Jpeg, PictureFormat::Jpeg, PictureFormat::Tiff,
                                           PictureFormat::Jpeg, PictureFormat::Bmp,  PictureFormat::Tiff,
                                           PictureFormat::Png};
    for (int i = 0; i < 7; ++i) {
        char name[8];
        // The numbers start at 2: the seven credits become ed02 to ed08.
        std::snprintf(name, sizeof name, "ed%02d", i + 2);
        jobs.push_back({false, name, creditFormats[i], false, [i] { return CreditPicture(i); }});
    }
    jobs.push_back(
        {false, "title/s_p1", PictureFormat::Png, false, [] { return ExtraPage(u8"シーン回想", 601, kScenePos); }});
    jobs.push_back(
        {false, "title/cg_p1", PictureFormat::Tiff, false, [] { return ExtraPage(u8"CG アルバム", 602, kAlbumPos); }});
    jobs.push_back({false, "title/s_thumb1", PictureFormat::Png, false, [] {
                        return ThumbStrip({{"SKY1000", "L000101", 401},
                                           {"ROF0000", "A030102", 414},
                                           {"LIB0000", "C040101", 420},
                                           {"FLD0000", "D000102", 462},
                                           {"DOM0000", "L000101", 401}});
                    }});
    jobs.push_back({false, "title/cg_thumb1", PictureFormat::Bmp, false, [] {
                        std::vector<Thumb> thumbs;
                        // An empty character code leaves the background alone in the thumbnail.
                        // The nine codes fill the rows in this order.
                        for (const char* code : {"SKY1000", "CLB0000", "ROF0000", "LIB0000", "FLD0000", "DOM0000",
                                                 "OKA1234", "EVA1000", "EVR0100"})
                            thumbs.push_back({code, "", 0});
                        return ThumbStrip(thumbs);
                    }});
    jobs.push_back({false, "title/bgm_mode", PictureFormat::Png, false, MusicMode});
}

}  // namespace demo
