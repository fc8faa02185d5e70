// Every picture the game asks for by name is in the demo title, at its size, and the cels that the
// game cuts from it hold something to see.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "demo_title.h"

namespace demo_test {
namespace {

// A half-open rectangle: x1 and y1 are one past the last pixel, so {0, 56, 50, 106} is 50 by 50.
struct Cel {
    int x0, y0, x1, y1;
};

// One picture to look for. The cels are checked on top of the size and can ask for more:
// title/title lists width 760, but its cel up to x 800 makes 800 the least that passes.
struct Expected {
    const char* pack;
    std::string name;
    int width, height;  // at least this size (the full-screen pictures exactly)
    bool exact;
    std::vector<Cel> cels;
};

// One pixel with any alpha is enough. Nothing here checks bounds, so the caller first makes sure
// that the cel lies inside the picture. A cel of no area counts as empty.
bool CelVisible(const Picture& p, const Cel& c) {
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x)
            if (p.Alpha(x, y) != 0) return true;
    return false;
}

// Makes n cels of w by h, each step below the last: Rows(752, 288, 48, 24, 24, 5) runs from {752,
// 288, 800, 312} to {752, 384, 800, 408}. With n = 1 the step does not matter.
std::vector<Cel> Rows(int x, int y, int w, int h, int step, int n) {
    std::vector<Cel> cels;
    for (int i = 0; i < n; ++i) cels.push_back({x, y + step * i, x + w, y + h + step * i});
    return cels;
}

std::vector<Cel> Join(std::vector<std::vector<Cel>> parts) {
    std::vector<Cel> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Gives 0 when the configuration or the element is missing, which NamedPictures reports as a
// failure. The list belongs to root, so it is counted while root is still alive.
int SceneCount(const std::string& element) {
    std::unique_ptr<XmlNode> root = ConfigRoot();
    const XmlNode* list = root ? root->FindChild(element) : nullptr;
    return list ? static_cast<int>(list->FindChildren("cg").size()) : 0;
}

// The fixed table comes first, then the numbered and lettered families, then the two strips whose
// height depends on the configuration. Adding a scene there therefore asks for a taller strip
// without a change here.
std::vector<Expected> NamedPictures() {
    std::vector<Expected> e = {
        {"system", "SYSTEM", 800, 808, false,
         Join({Rows(0, 16, 16, 16, 0, 1),
               Rows(16, 16, 16, 16, 0, 1),
               Rows(32, 16, 16, 16, 0, 1),
               Rows(48, 16, 16, 16, 0, 1),
               Rows(64, 16, 16, 16, 0, 1),
               Rows(80, 16, 16, 16, 0, 1),
               Rows(96, 16, 16, 16, 0, 1),
               Rows(112, 16, 16, 16, 0, 1),
               {{0, 40, 800, 240},
                {0, 240, 32, 808},
                {0, 240, 32, 260},
                {0, 788, 32, 808},
                {32, 240, 56, 272},
                {40, 376, 88, 424},
                {72, 240, 656, 280},
                {72, 240, 656, 322},
                {72, 240, 656, 364},
                {72, 240, 656, 282},
                {752, 408, 776, 432}},
               Rows(752, 288, 48, 24, 24, 5)})},
        {"script", "select/selbg", 800, 600, true, {}},
        {"script", "turnbg", 800, 600, true, {{0, 284, 800, 316}}},
        {"script", "brand", 800, 600, true, {}},
        {"script",
         "title/rm_parts",
         106,
         162,
         false,
         {{0, 56, 50, 106},
          {56, 56, 106, 106},
          {0, 0, 50, 50},
          {56, 0, 106, 50},
          {0, 112, 50, 162},
          {56, 112, 106, 162}}},
        {"script", "title/title", 760, 1176, false,
         Join({{{0, 0, 800, 600}},
               Rows(0, 608, 248, 40, 48, 6),
               Rows(0, 896, 248, 40, 48, 6),
               Rows(256, 608, 248, 40, 48, 3),
               Rows(256, 896, 248, 40, 48, 3),
               Rows(512, 608, 248, 40, 48, 3),
               Rows(512, 896, 248, 40, 48, 3),
               {{256, 848, 504, 888}, {256, 1136, 504, 1176}, {512, 848, 760, 888}, {512, 1136, 760, 1176}}})},
        {"script", "title/s_p1", 792, 656, false, {{0, 0, 800, 600}, {696, 608, 744, 656}, {744, 608, 792, 656}}},
        {"script", "title/cg_p1", 792, 656, false, {{0, 0, 800, 600}, {696, 608, 744, 656}, {744, 608, 792, 656}}},
        {"script", "title/bgm_mode", 656, 860, false,
         Join({{{0, 0, 800, 600}, {608, 608, 656, 656}}, Rows(0, 608, 600, 60, 64, 4)})},
    };
    for (int i = 1; i <= 4; ++i) e.push_back({"script", "title/rm_base" + std::to_string(i), 800, 600, true, {}});
    for (int i = 2; i <= 8; ++i) e.push_back({"script", "ed0" + std::to_string(i), 800, 600, true, {}});
    // Gives eight names, SEL_A_0 to SEL_D_1. The pairs AB and CD below are wider and so have a
    // loop of their own.
    for (const char* k : {"A", "B", "C", "D"})
        for (const char* lit : {"0", "1"})
            e.push_back({"script", std::string("select/SEL_") + k + "_" + lit, 170, 300, true, {}});
    for (const char* k : {"AB", "CD"})
        for (const char* lit : {"0", "1"})
            e.push_back({"script", std::string("select/SEL_") + k + "_" + lit, 356, 300, true, {}});
    // thumbnail strips: entry j at (0, 112j) and lit at (144, 112j), then the row of the unseen
    for (auto [strip, element] : {std::pair{"title/s_thumb1", "sceneplay"}, std::pair{"title/cg_thumb1", "cgalbum"}}) {
        int n = SceneCount(element);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a vector.
        EXPECT_GT(n, 0) << element;
        // Rows 0 to n make n + 1 rows, the last starting at 112n and 105 high. With n = 3 the rows
        // start at 0, 112, 224 and 336, and the strip must reach 336 + 105 = 441.
        e.push_back({"script", strip, 284, 112 * n + 105, false,
                     Join({Rows(0, 0, 140, 105, 112, n + 1), Rows(144, 0, 140, 105, 112, n + 1)})});
    }
    return e;
}

// A missing picture or a cel outside its picture ends the whole test, while a wrong size or an
// empty cel is noted and the loop goes on.
TEST(DemoPictures, EveryNamedPictureHasItsSizeAndCels) {
    for (const Expected& e : NamedPictures()) {
        SCOPED_TRACE(e.name);
        ArchiveHandle pack = OpenPack(e.pack);
        ASSERT_TRUE(pack);
        std::optional<Picture> p = LoadPicture(pack.get(), e.name);
        ASSERT_TRUE(p) << "missing";
        if (e.exact) {
            EXPECT_EQ(p->Width(), e.width);
            EXPECT_EQ(p->Height(), e.height);
        } else {
            EXPECT_GE(p->Width(), e.width);
            EXPECT_GE(p->Height(), e.height);
        }
        for (const Cel& c : e.cels) {
            // Must come before CelVisible, which reads every pixel of the cel without looking at
            // the picture's size.
            ASSERT_LE(c.x1, p->Width());
            ASSERT_LE(c.y1, p->Height());
            EXPECT_TRUE(CelVisible(*p, c)) << "empty cel " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
        }
    }
}

// The window colour is laid over the frame by AND: only white and greys take it evenly.
TEST(DemoPictures, MessageFrameIsWhiteAndGrey) {
    ArchiveHandle system = OpenPack("system");
    ASSERT_TRUE(system);
    std::optional<Picture> p = LoadPicture(system.get(), "SYSTEM");
    ASSERT_TRUE(p);
    int coloured = 0, visible = 0;
    // The same area as the cel {0, 40, 800, 240} of SYSTEM in NamedPictures.
    for (int y = 40; y < 240; ++y)
        for (int x = 0; x < 800; ++x) {
            // The colour bytes of a fully transparent pixel do not count, whatever they hold.
            if (p->Alpha(x, y) == 0) continue;
            ++visible;
            const uint8_t* px = p->Pixel(x, y);
            if (px[0] != px[1] || px[1] != px[2]) ++coloured;
        }
    // Of 160000 pixels more than 144000 must be visible, so a nearly empty frame cannot pass the
    // colour check for want of pixels.
    EXPECT_GT(visible, 800 * 180);
    EXPECT_EQ(coloured, 0);
}

// The panel buttons (cels at x 752 of rows 288 + 24i, shown at 752, 40 + 24i of the window) end left of
// the frame's right edge on every row they cover, so the frame holds them.
TEST(DemoPictures, TheMessageFrameHoldsThePanelButtons) {
    ArchiveHandle system = OpenPack("system");
    ASSERT_TRUE(system);
    std::optional<Picture> p = LoadPicture(system.get(), "SYSTEM");
    ASSERT_TRUE(p);
    // Gives the last x in the row whose alpha satisfies the predicate, or -1 if there is none.
    // Gaps further left do not matter.
    const auto rightmost = [&](int y, int from, auto visible) {
        int last = -1;
        for (int x = from; x < 800; ++x)
            if (visible(p->Alpha(x, y))) last = x;
        return last;
    };
    for (int i = 0; i < 5; ++i) {
        int rows = 0;
        for (int dy = 0; dy < 24; ++dy) {
            // Any trace of alpha counts as button, but the frame below needs at least 128, so a
            // faint outer edge of the frame is not taken as holding anything.
            int button = rightmost(288 + 24 * i + dy, 752, [](uint8_t a) { return a > 0; });
            if (button < 0) continue;
            ++rows;
            // The first 40 is the top of the frame in the picture, the second the top of the
            // buttons in the window. For i = 2 and dy = 5, button row 341 is compared with frame
            // row 133.
            int frame = rightmost(40 + 40 + 24 * i + dy, 0, [](uint8_t a) { return a >= 128; });
            // Both x values can be compared directly because the cel is shown at the x it is cut
            // from. The frame must reach at least 3 pixels further; a row without frame gives -1
            // and fails.
            EXPECT_LT(button + 2, frame) << "button " << i << ", row " << dy;
        }
        // Blank rows are skipped above, so without this a button that is not drawn at all would
        // pass.
        EXPECT_GT(rows, 0) << "button " << i << " is not in the picture";
    }
}

// Picture codes of GRP, CHR and CHL in the start script.
struct Codes {
    // Sets, so a code used many times in the script is checked once.
    std::set<std::string> grp, chr, chl;
};
Codes ScriptCodes() {
    Codes c;
    for (const CommandWord& command : CommandWords(ScriptText("_start.txt"))) {
        std::string kind = command.head.substr(1), code = command.word;
        if (command.head[0] != '.') continue;
        // Upper case makes spellings that differ only in case one entry, and matches the capital
        // keys of kCharacterX. The cast is needed because toupper is undefined for negative char
        // values.
        for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // BLACK and WHITE are left out because they do not have the seven-character form that the
        // tests take apart into picture names.
        if (kind == "GRP" && code != "BLACK" && code != "WHITE") c.grp.insert(code);
        if (kind == "CHR") c.chr.insert(code);
        if (kind == "CHL") c.chl.insert(code);
    }
    return c;
}

// A code is a base of three characters and four digit places, each non-zero digit naming one
// overlay. SKY1200 would need SKY0000, SKY1000 and SKY0200.
TEST(DemoPictures, BackgroundCodesOfTheScriptComposeFromTheirPictures) {
    Codes codes = ScriptCodes();
    ASSERT_GE(codes.grp.size(), 4u);
    ArchiveHandle script = OpenPack("script");
    ASSERT_TRUE(script);
    std::set<int> overlayPositions;
    for (const std::string& code : codes.grp) {
        SCOPED_TRACE(code);
        ASSERT_EQ(code.size(), 7u);
        std::string base = code.substr(0, 3);
        std::optional<Picture> b = LoadPicture(script.get(), base + "0000");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Width(), 800);
        EXPECT_EQ(b->Height(), 600);
        EXPECT_EQ(b->Alpha(0, 0), 255);
        EXPECT_EQ(b->Alpha(799, 599), 255);
        for (int pos = 3; pos < 7; ++pos) {
            if (code[pos] == '0') continue;
            // Each overlay is looked up with its own digit alone and zeros elsewhere, so
            // combinations need no pictures of their own.
            std::string overlay = base + "0000";
            overlay[pos] = code[pos];
            std::optional<Picture> o = LoadPicture(script.get(), overlay);
            ASSERT_TRUE(o) << overlay;
            EXPECT_EQ(o->layout.bitCount, 32) << overlay << " needs alpha";
            EXPECT_EQ(o->Width(), 800);
            EXPECT_EQ(o->Height(), 600);
            overlayPositions.insert(pos);
        }
    }
    // Counted over all codes together; a single code need not fill every place.
    EXPECT_EQ(overlayPositions.size(), 4u) << "overlays in each of the four digit places";
}

// Left edge of the body on the screen by letter: first for CHR codes, second for CHL codes. A new
// letter in the script needs an entry here, or its codes fail.
const std::map<char, std::pair<int, int>> kCharacterX = {{'A', {414, 17}}, {'B', {0, 13}},   {'C', {420, 16}},
                                                         {'D', {462, 63}}, {'E', {432, 33}}, {'J', {414, 0}},
                                                         {'K', {417, 29}}, {'L', {401, 11}}};

TEST(DemoPictures, CharacterCodesOfTheScriptHaveBodiesWithFacesOnThem) {
    Codes codes = ScriptCodes();
    ArchiveHandle script = OpenPack("script");
    ASSERT_TRUE(script);
    std::set<char> letters;
    // An ASSERT in here leaves only the lambda, so one bad code does not keep the others from
    // being checked.
    auto check = [&](const std::string& code, bool chr) {
        SCOPED_TRACE(code);
        ASSERT_EQ(code.size(), 7u);
        char letter = code[0];
        ASSERT_TRUE(kCharacterX.count(letter)) << "a letter with its own places";
        letters.insert(letter);
        // Two digits each for background, body and face. L000101 has no background, body L000100
        // and face L000001; H120000 would be the background of a code with 12 in the first place.
        std::string h = code.substr(1, 2), b = code.substr(3, 2), f = code.substr(5, 2);
        if (h != "00") {
            std::optional<Picture> bg = LoadPicture(script.get(), "H" + h + "0000");
            ASSERT_TRUE(bg);
            EXPECT_EQ(bg->Width(), 800);
            EXPECT_EQ(bg->Height(), 600);
        }
        ASSERT_NE(b, "00");
        ASSERT_NE(f, "00");
        std::optional<Picture> body = LoadPicture(script.get(), std::string(1, letter) + "00" + b + "00");
        std::optional<Picture> face = LoadPicture(script.get(), std::string(1, letter) + "0000" + f);
        ASSERT_TRUE(body);
        ASSERT_TRUE(face);
        EXPECT_EQ(body->layout.bitCount, 32);
        EXPECT_EQ(face->layout.bitCount, 32);
        int x = chr ? kCharacterX.at(letter).first : kCharacterX.at(letter).second;
        EXPECT_LE(x + body->Width(), 800);
        EXPECT_LE(body->Height(), 600);
        // every visible pixel of the face lies on the body
        int faceVisible = 0, offBody = 0;
        for (int y = 0; y < face->Height(); ++y)
            for (int fx = 0; fx < face->Width(); ++fx) {
                if (face->Alpha(fx, y) == 0) continue;
                ++faceVisible;
                // Face and body are compared at the same coordinates, without an offset. The size
                // checks come first so that the body is not read outside its bounds when the face
                // picture is larger.
                if (fx >= body->Width() || y >= body->Height() || body->Alpha(fx, y) == 0) ++offBody;
            }
        EXPECT_GT(faceVisible, 500);
        EXPECT_EQ(offBody, 0);
    };
    for (const std::string& code : codes.chr) check(code, true);
    for (const std::string& code : codes.chl) check(code, false);
    EXPECT_GE(letters.size(), 4u);
}

TEST(DemoPictures, PicturesComeInAllFourFormats) {
    ArchiveHandle script = OpenPack("script");
    ASSERT_TRUE(script);
    std::map<std::string, int> formats;
    Codes codes = ScriptCodes();
    std::set<std::string> names;
    // Codes with the same base give one name in the set, so a picture is counted once per format.
    for (const std::string& code : codes.grp) names.insert(code.substr(0, 3) + "0000");
    for (const Expected& e : NamedPictures())
        if (std::string(e.pack) == "script") names.insert(e.name);
    for (const std::string& name : names) {
        std::optional<Picture> p = LoadPicture(script.get(), name);
        // A picture that does not load is only passed over here; the tests above report it.
        if (p) ++formats[p->extension];
    }
    // Indexing the map gives 0 for a format that never occurred, so it fails the comparison like
    // any other low count.
    for (const char* ext : {".jpg", ".tif", ".png", ".bmp"}) EXPECT_GE(formats[ext], 3) << ext;
}

// A save's thumbnail is taken from "thumb/" + base with .tif or .png only.
TEST(DemoPictures, SaveThumbnailsAreTiffOrPng) {
    ArchiveHandle script = OpenPack("script");
    ASSERT_TRUE(script);
    int found = 0;
    // The loop's reference to grp keeps the whole temporary Codes alive until the loop ends.
    for (const std::string& code : ScriptCodes().grp) {
        std::string name = "thumb/" + code.substr(0, 3);
        bool tifOrPng = ArchiveEntryExists(script.get(), (name + ".tif").c_str()) ||
                        ArchiveEntryExists(script.get(), (name + ".png").c_str());
        EXPECT_FALSE(ArchiveEntryExists(script.get(), (name + ".jpg").c_str())) << name;
        if (tifOrPng) {
            std::optional<Picture> p = LoadPicture(script.get(), name);
            ASSERT_TRUE(p) << name;
            // Counts codes and not pictures: two codes with the same base both add one. A base
            // without a thumbnail is accepted as long as three codes have one.
            ++found;
        }
    }
    EXPECT_GE(found, 3);
}

}  // namespace
}  // namespace demo_test
