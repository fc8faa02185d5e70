// The title screen, its settings and extra menus and the extra screens over the demo title, worked by
// the mouse lines of the playback driver; what the captures show is compared with the title's own pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo_title.h"
#include "dxdraw/surfaces.h"
#include "screens/save_slot_format.h"
#include "screens/save_slots.h"
#include "screens/system_data.h"

namespace demo_test {
namespace {

constexpr int kTolerance = 3;  // the two sets of blend kernels round differently
constexpr int kButtonX = 572;  // the middle of every menu button

std::string MoveTo(int frame, int x, int y) {
    return At(frame, "mouse move " + std::to_string(x) + " " + std::to_string(y));
}
std::string RightClick(int frame) { return At(frame, "mouse down right") + At(frame + 2, "mouse up right"); }
std::string Capture(int frame, const std::string& name) { return At(frame, "capture " + name + ".png"); }

// The middle of title button i (0 manual ... 5 exit) and of sub-menu button i (3 back).
int TitleButtonY(int i) { return 324 + 48 * i; }
int SubMenuButtonY(int i) { return i < 3 ? 324 + 48 * i : 564; }

// A w x h cel of a picture from (sx, sy), shown at (x, y).
struct Cel {
    int sx, sy, w, h, x, y;
};

// A button's two cels.
struct Button {
    Cel normal, lit;
};

// The cels of the title picture: the title's buttons in column 0, the settings menu's in 256, the extra
// menu's in 512; a lit cel lies 288 pixels below its normal one.
Button TitlePictureButton(int column, int i) {
    const int sy = column == 0 || i < 3 ? 608 + 48 * i : 848;
    const int y = column == 0 || i < 3 ? 304 + 48 * i : 544;
    return {{column, sy, 248, 40, 448, y}, {column, sy + 288, 248, 40, 448, y}};
}
const Cel kAboveTheButtons{0, 0, 800, 300, 0, 0};  // of the title picture
std::vector<Button> TitleButtons(int column) {
    std::vector<Button> buttons;
    for (int i = 0; i < (column == 0 ? 6 : 4); ++i) buttons.push_back(TitlePictureButton(column, i));
    return buttons;
}

// A capture of the game, released with it.
class Shot {
public:
    Shot(const DemoGame& game, const std::string& name) : name_(name), surface_(LoadCapture(game.Bin(name + ".png"))) {
        EXPECT_TRUE(surface_) << name << ".png was not captured";
    }
    ~Shot() {
        if (surface_) surface_->Release();
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    const std::string& Name() const { return name_; }
    bool Near(int x, int y, const uint8_t* bgr) const {
        if (!surface_) return false;
        const uint8_t* c = surface_->PixelAddress(x, y);
        for (int i = 0; i < 3; ++i)
            if (std::abs(c[i] - bgr[i]) > kTolerance) return false;
        return true;
    }
    // Every third pixel of the cel, every third row, as the picture has it.
    bool Shows(const Picture& picture, const Cel& cel) const {
        if (!surface_) return false;
        for (int v = 0; v < cel.h; v += 3)
            for (int u = 0; u < cel.w; u += 3)
                if (!Near(cel.x + u, cel.y + v, picture.Pixel(cel.sx + u, cel.sy + v))) return false;
        return true;
    }
    // The button that shows its lit cel while all others show their normal ones; -1 when none is lit,
    // -2 when some button shows neither or more than one is lit.
    int LitButton(const Picture& picture, const std::vector<Button>& buttons) const {
        int lit = -1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (Shows(picture, buttons[i].normal)) continue;
            if (!Shows(picture, buttons[i].lit) || lit != -1) return -2;
            lit = static_cast<int>(i);
        }
        return lit;
    }
    // A light grey dialog face at (x, y), where the pictures behind are dark.
    bool DialogFaceAt(int x, int y) const {
        if (!surface_) return false;
        const uint8_t* p = surface_->PixelAddress(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }

private:
    std::string name_;
    Surface* surface_;
};

// "save00.dat" with these scenes and picture groups seen, the names of config.xml and the last slot.
std::string SystemDataFile(const std::vector<const char*>& scenes, const std::vector<const char*>& groups,
                           int lastSlotIndex = -1, bool cleared = false) {
    SystemDataRecord record;
    record.lastSlotIndex = lastSlotIndex;
    std::strcpy(record.familyName, "早瀬");
    std::strcpy(record.givenName, "湊");
    if (cleared) record.readPages[kClearedPageBit / 8] |= 0x80 >> (kClearedPageBit % 8);
    SeenSceneList seenScenes;
    for (const char* s : scenes) seenScenes.Add(s);
    SeenPictureList seenPictures;
    for (const char* g : groups) seenPictures.Add(g);
    return EncodeSystemData(record, seenScenes, seenPictures);
}

// A slot file at the first meteor of the last chapter (OKA1230 over OKA1004, music BGM03), which nothing
// but a load shows at once.
constexpr int kSlotFileNumber = 3;
constexpr const char* kSlotPicture = "OKA1230";
constexpr uint8_t kSlotThumbnailGrey = 0x40;
std::string SlotFile() {
    SlotContents contents;
    contents.page = 45;
    SetScreenState(contents.states[0], 2, "OKA1004");
    SetScreenState(contents.states[2], 1, "BGM03");
    contents.variables = {{"KAKARI", 1}, {"TURN", 1}};
    std::vector<uint8_t> thumbnail(kSlotThumbnailBytes, kSlotThumbnailGrey);
    StoreThumbnailHeader(thumbnail.data());
    const SlotTime time{2026, 7, 3, 15, 18, 30, 0, 0};
    std::optional<std::string> bytes = EncodeSlotFile("meteor night", time, thumbnail.data(), contents);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::string();
}

// A point of a composed picture and its colour (blue, green, red).
struct Probe {
    int x, y;
    uint8_t bgr[3];
};

// Points above bottom of the picture the game composes for a GRP code: its base, then each layer the code
// names, laid over it by their opacity.
constexpr int kMessageWindowTop = 400;
std::vector<Probe> ComposedProbes(const std::string& code, int bottom = kMessageWindowTop) {
    ArchiveHandle script = OpenPack("script");
    std::vector<Picture> layers;
    const std::string base = code.substr(0, 3) + "0000";
    std::vector<std::string> names = {base};
    for (size_t i = 3; i < 7; ++i)
        if (code[i] != '0') names.push_back(base.substr(0, i) + code[i] + base.substr(i + 1));
    for (const std::string& name : names) {
        std::optional<Picture> p = script ? LoadPicture(script.get(), name) : std::nullopt;
        EXPECT_TRUE(p) << name;
        if (!p) return {};
        layers.push_back(std::move(*p));
    }
    std::vector<Probe> probes;
    for (int y = 5; y < bottom; y += 11)
        for (int x = 3; x < 800; x += 13) {
            int colour[3] = {0, 0, 0};
            for (const Picture& layer : layers) {
                if (x >= layer.Width() || y >= layer.Height()) continue;
                const int a = layer.Alpha(x, y);
                const uint8_t* p = layer.Pixel(x, y);
                for (int c = 0; c < 3; ++c) colour[c] = (p[c] * a + colour[c] * (255 - a)) / 255;
            }
            Probe probe{x, y, {}};
            for (int c = 0; c < 3; ++c) probe.bgr[c] = static_cast<uint8_t>(colour[c]);
            probes.push_back(probe);
        }
    return probes;
}

// The probes of a whose colour differs from b's at the same point by more than a little.
std::vector<Probe> Differing(const std::vector<Probe>& a, const std::vector<Probe>& b) {
    std::vector<Probe> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i].bgr[c] - b[i].bgr[c]) > 16) {
                out.push_back(a[i]);
                break;
            }
    return out;
}

class DemoMenus : public ::testing::Test {
protected:
    // The pictures of the script pack that a test compares its captures with.
    void Need(std::initializer_list<const char*> names) {
        ArchiveHandle script = OpenPack("script");
        ASSERT_TRUE(script);
        for (const char* name : names) {
            std::optional<Picture> p = LoadPicture(script.get(), name);
            ASSERT_TRUE(p) << name;
            pictures_.emplace(name, std::move(*p));
        }
    }
    const Picture& P(const std::string& name) const { return pictures_.at(name); }

    // The game with the playback; the debug output is on.
    void Play(const std::string& playback) {
        EXPECT_EQ(game_.Play("clock virtual 16\n" + playback, "ORVENTIS_DEBUG=1"), 0);
        std::string debug = game_.ErrorOutput();
        EXPECT_EQ(debug.find("Error"), std::string::npos) << debug;
    }

    DemoGame game_;
    std::map<std::string, Picture> pictures_;
};

// How many of the probes the capture shows.
int Matching(const Shot& shot, const std::vector<Probe>& probes) {
    int n = 0;
    for (const Probe& p : probes) n += shot.Near(p.x, p.y, p.bgr);
    return n;
}

TEST_F(DemoMenus, TitleButtonsLightAndOpenTheManualTheSettingsAndTheLoadDialog) {
    ASSERT_NO_FATAL_FAILURE(Need({"title/title", "title/rm_base1"}));
    std::string playback;
    for (int i = 0; i < 6; ++i)
        playback +=
            MoveTo(20 + 4 * i, kButtonX, TitleButtonY(i)) + Capture(22 + 4 * i, "title_lit" + std::to_string(i));
    playback += ClickAt(50, kButtonX, TitleButtonY(0)) + Capture(60, "manual");
    playback += ClickAt(64, 733, 557) + Capture(74, "title_after_manual");  // the manual's close button
    playback += ClickAt(80, kButtonX, TitleButtonY(3)) + Capture(90, "settings");
    for (int i = 0; i < 4; ++i)
        playback +=
            MoveTo(92 + 4 * i, kButtonX, SubMenuButtonY(i)) + Capture(94 + 4 * i, "settings_lit" + std::to_string(i));
    playback += ClickAt(110, kButtonX, SubMenuButtonY(0)) + Capture(118, "system") + At(120, "answer cancel");
    playback += ClickAt(124, kButtonX, SubMenuButtonY(1)) + Capture(132, "sound") + At(134, "answer cancel");
    playback += ClickAt(138, kButtonX, SubMenuButtonY(2)) + Capture(146, "name") + At(148, "answer cancel");
    playback += Capture(152, "settings_after_name");
    playback += ClickAt(154, kButtonX, SubMenuButtonY(3)) + Capture(164, "title_after_settings");
    playback += ClickAt(168, kButtonX, TitleButtonY(2)) + Capture(176, "load") + At(178, "answer cancel");
    playback += Capture(182, "title_after_load");
    playback += ClickAt(186, kButtonX, TitleButtonY(5));
    // Only when the exit button did not end the program.
    playback += Capture(250, "still_running") + At(252, "key down F12");
    Play(playback);

    const Picture& title = P("title/title");
    const std::vector<Button> titleButtons = TitleButtons(0), settingsButtons = TitleButtons(256);
    for (int i = 0; i < 6; ++i) {
        Shot shot(game_, "title_lit" + std::to_string(i));
        EXPECT_TRUE(shot.Shows(title, kAboveTheButtons)) << shot.Name();
        EXPECT_EQ(shot.LitButton(title, titleButtons), i) << shot.Name();
    }
    {
        Shot manual(game_, "manual");
        EXPECT_TRUE(manual.Shows(P("title/rm_base1"), Cel{0, 0, 800, 520, 0, 0}));
        Shot back(game_, "title_after_manual");
        EXPECT_TRUE(back.Shows(title, kAboveTheButtons));
        EXPECT_EQ(back.LitButton(title, titleButtons), -1);
    }
    // The settings buttons over the title picture, where the title's own buttons are gone.
    {
        Shot settings(game_, "settings");
        EXPECT_TRUE(settings.Shows(title, kAboveTheButtons));
        EXPECT_TRUE(settings.Shows(title, Cel{448, 496, 248, 40, 448, 496})) << "the extras button is still up";
        EXPECT_EQ(settings.LitButton(title, settingsButtons), -1);
        for (int i = 0; i < 4; ++i) {
            Shot shot(game_, "settings_lit" + std::to_string(i));
            EXPECT_EQ(shot.LitButton(title, settingsButtons), i) << shot.Name();
        }
    }
    // Each of the three opens its dialog over the menu; after it the menu is back.
    EXPECT_TRUE(Shot(game_, "system").DialogFaceAt(200, 430));
    EXPECT_TRUE(Shot(game_, "sound").DialogFaceAt(200, 400));
    EXPECT_TRUE(Shot(game_, "name").DialogFaceAt(300, 300));
    EXPECT_EQ(Shot(game_, "settings_after_name").LitButton(title, settingsButtons), 2);
    // Back on the title the cursor rests over the exit button.
    EXPECT_EQ(Shot(game_, "title_after_settings").LitButton(title, titleButtons), 5);
    EXPECT_TRUE(Shot(game_, "load").DialogFaceAt(600, 360));
    EXPECT_EQ(Shot(game_, "title_after_load").LitButton(title, titleButtons), 2);
    EXPECT_FALSE(std::filesystem::exists(game_.Bin("still_running.png"))) << "the exit button did not end the game";
}

// A thumbnail's place in the layout of config.xml and whether its entry is seen in the test.
struct ThumbnailPlace {
    int x, y;
    bool seen;
    int CentreX() const { return x + 70; }
    int CentreY() const { return y + 52; }
};
// The album's nine groups; the strip's row after them is the picture of the groups not seen.
const std::vector<ThumbnailPlace> kAlbum = {{100, 140, true},  {260, 140, false}, {420, 140, false},
                                            {580, 140, false}, {100, 290, false}, {260, 290, false},
                                            {420, 290, true},  {580, 290, false}, {100, 440, false}};
constexpr int kClub = 1, kMeteors = 6;

// Entry j of a thumbnail strip, or its unseen row, at the entry's place.
Cel Thumbnail(int row, bool lit, int x, int y) { return {lit ? 144 : 0, 112 * row, 140, 105, x, y}; }
const Cel kPageHeading{0, 0, 800, 130, 0, 0};  // the replay's and the album's pages
const Cel kBackButton{696, 608, 48, 48, 721, 536};
const Cel kBackButtonLit{744, 608, 48, 48, 721, 536};
constexpr int kBackX = 745, kBackY = 560;

// Every entry shows its own cel when seen, the unseen one when not; lit is the entry shown lit.
void ExpectThumbnails(const Shot& shot, const Picture& strip, const std::vector<ThumbnailPlace>& entries, int lit) {
    const int unseenRow = static_cast<int>(entries.size());
    for (size_t j = 0; j < entries.size(); ++j) {
        const ThumbnailPlace& e = entries[j];
        const int row = e.seen ? static_cast<int>(j) : unseenRow;
        EXPECT_TRUE(shot.Shows(strip, Thumbnail(row, static_cast<int>(j) == lit, e.x, e.y)))
            << shot.Name() << ": entry " << j;
    }
}

// Twenty frames over a thumbnail menu from frame on: captures of the menu as it comes up, with the cursor
// over a seen entry, over an unseen one and after a click on that.
std::string LookAtThumbnails(int frame, const std::string& menu, const ThumbnailPlace& seen,
                             const ThumbnailPlace& unseen) {
    return Capture(frame, menu) + MoveTo(frame + 2, seen.CentreX(), seen.CentreY()) +
           Capture(frame + 4, menu + "_seen_lit") + MoveTo(frame + 6, unseen.CentreX(), unseen.CentreY()) +
           Capture(frame + 8, menu + "_unseen") + ClickAt(frame + 10, unseen.CentreX(), unseen.CentreY()) +
           Capture(frame + 18, menu + "_unseen_clicked");
}

// What those captures show: the page and its back button, the thumbnails seen and unseen, the seen one lit
// under the cursor, the unseen one not, and no answer to the click.
void ExpectThumbnailMenu(const DemoGame& game, const std::string& menu, const Picture& page, const Picture& strip,
                         const std::vector<ThumbnailPlace>& entries, int seen) {
    Shot shot(game, menu);
    EXPECT_TRUE(shot.Shows(page, kPageHeading));
    EXPECT_TRUE(shot.Shows(page, kBackButton));
    ExpectThumbnails(shot, strip, entries, -1);
    ExpectThumbnails(Shot(game, menu + "_seen_lit"), strip, entries, seen);
    ExpectThumbnails(Shot(game, menu + "_unseen"), strip, entries, -1);
    Shot clicked(game, menu + "_unseen_clicked");
    EXPECT_TRUE(clicked.Shows(page, kPageHeading));
    ExpectThumbnails(clicked, strip, entries, -1);
}

TEST_F(DemoMenus, TheAlbumShowsTheGroupsSeenInTurnAndTheOthersAsNotSeen) {
    ASSERT_NO_FATAL_FAILURE(Need({"title/title", "title/cg_p1", "title/cg_thumb1"}));
    game_.WriteBin(kSystemDataFile, SystemDataFile({}, {"SKY", "OKA"}));
    const std::vector<std::string> meteorNight = {"OKA0000", "OKA1004", "OKA1230", "OKA1234", "OKA0000"};
    std::string playback = ClickAt(20, kButtonX, TitleButtonY(4)) + Capture(30, "extras");
    for (int i = 0; i < 4; ++i)
        playback +=
            MoveTo(32 + 4 * i, kButtonX, SubMenuButtonY(i)) + Capture(34 + 4 * i, "extras_lit" + std::to_string(i));
    playback +=
        ClickAt(50, kButtonX, SubMenuButtonY(0)) + LookAtThumbnails(60, "album", kAlbum[kMeteors], kAlbum[kClub]);
    playback += MoveTo(80, kBackX, kBackY) + Capture(82, "album_back_lit");
    for (size_t i = 0; i < meteorNight.size(); ++i)
        playback += ClickAt(84 + 10 * static_cast<int>(i), kAlbum[kMeteors].CentreX(), kAlbum[kMeteors].CentreY()) +
                    Capture(92 + 10 * static_cast<int>(i), "meteors" + std::to_string(i));
    playback += RightClick(134) + Capture(142, "album_again");
    playback += ClickAt(144, kBackX, kBackY) + Capture(152, "extras_again");
    playback += ClickAt(154, kButtonX, SubMenuButtonY(3)) + Capture(164, "title_again");
    Play(playback + At(170, "key down F12"));

    const Picture& title = P("title/title");
    const Picture& page = P("title/cg_p1");
    const Picture& strip = P("title/cg_thumb1");
    const std::vector<Button> extraButtons = TitleButtons(512);
    {
        Shot extras(game_, "extras");
        EXPECT_TRUE(extras.Shows(title, kAboveTheButtons));
        EXPECT_EQ(extras.LitButton(title, extraButtons), -1);
        for (int i = 0; i < 4; ++i) {
            Shot shot(game_, "extras_lit" + std::to_string(i));
            EXPECT_EQ(shot.LitButton(title, extraButtons), i) << shot.Name();
        }
    }
    ExpectThumbnailMenu(game_, "album", page, strip, kAlbum, kMeteors);
    EXPECT_TRUE(Shot(game_, "album_back_lit").Shows(page, kBackButtonLit));
    // The group's four pictures one after another, and the first again after the last: each capture shows
    // its picture where it differs from the one before, which the capture before did not show.
    for (size_t i = 0; i < meteorNight.size(); ++i) {
        const std::vector<Probe> probes = ComposedProbes(meteorNight[i], 600);
        Shot shot(game_, "meteors" + std::to_string(i));
        EXPECT_EQ(Matching(shot, probes), static_cast<int>(probes.size())) << shot.Name() << ": " << meteorNight[i];
        if (i == 0) continue;
        const std::vector<Probe> changed = Differing(probes, ComposedProbes(meteorNight[i - 1], 600));
        ASSERT_GT(changed.size(), 100u) << meteorNight[i];
        EXPECT_EQ(Matching(Shot(game_, "meteors" + std::to_string(i - 1)), changed), 0) << meteorNight[i];
    }
    // A right click leaves the pictures for the album, the back button the album for the extra menu.
    {
        Shot again(game_, "album_again");
        EXPECT_TRUE(again.Shows(page, kPageHeading));
        ExpectThumbnails(again, strip, kAlbum, kMeteors);
        EXPECT_EQ(Shot(game_, "extras_again").LitButton(title, extraButtons), -1);
        EXPECT_EQ(Shot(game_, "title_again").LitButton(title, TitleButtons(0)), 5);
    }
}

// The music mode's four track highlights and the back highlight over its background.
std::vector<Button> MusicButtons() {
    std::vector<Button> buttons;
    for (int k = 0; k < 4; ++k) {
        const int y = 120 + 105 * k;
        buttons.push_back({{100, y, 600, 60, 100, y}, {0, 608 + 64 * k, 600, 60, 100, y}});
    }
    buttons.push_back({{721, 536, 48, 48, 721, 536}, {608, 608, 48, 48, 721, 536}});
    return buttons;
}

TEST_F(DemoMenus, TheMusicModeLightsTheTrackUnderTheCursorAndGoesBack) {
    ASSERT_NO_FATAL_FAILURE(Need({"title/title", "title/bgm_mode"}));
    std::string playback = ClickAt(20, kButtonX, TitleButtonY(4)) + ClickAt(30, kButtonX, SubMenuButtonY(2));
    playback += Capture(40, "music");
    for (int k = 0; k < 4; ++k)
        playback += ClickAt(42 + 8 * k, 400, 150 + 105 * k) + Capture(48 + 8 * k, "track" + std::to_string(k + 1));
    playback += MoveTo(74, kBackX, kBackY) + Capture(76, "music_back_lit");
    playback += ClickAt(78, kBackX, kBackY) + Capture(86, "extras");
    Play(playback + At(90, "key down F12"));

    const Picture& music = P("title/bgm_mode");
    const std::vector<Button> buttons = MusicButtons();
    Shot shot(game_, "music");
    EXPECT_TRUE(shot.Shows(music, Cel{0, 0, 800, 600, 0, 0}));
    EXPECT_EQ(shot.LitButton(music, buttons), -1);
    for (int k = 0; k < 4; ++k) {
        Shot track(game_, "track" + std::to_string(k + 1));
        EXPECT_EQ(track.LitButton(music, buttons), k) << track.Name();
    }
    EXPECT_EQ(Shot(game_, "music_back_lit").LitButton(music, buttons), 4);
    Shot extras(game_, "extras");
    EXPECT_TRUE(extras.Shows(P("title/title"), kAboveTheButtons));
    EXPECT_EQ(extras.LitButton(P("title/title"), TitleButtons(512)), -1);
}

// The scene replay's layout of config.xml: SC_OPEN, SC_ROOF, SC_LIB, SC_FIELD, SC_DOME; the first two seen.
const std::vector<ThumbnailPlace> kScenes = {
    {100, 140, true}, {260, 140, true}, {420, 140, false}, {580, 140, false}, {100, 290, false}};
constexpr int kRoof = 1, kLibrary = 2;

// Where a click turns the pages of a scene and finds nothing in the menus.
constexpr int kPageX = 400, kPageY = 500;

TEST_F(DemoMenus, AReplayOfASeenSceneRunsItAndEndsBackInItsMenu) {
    ASSERT_NO_FATAL_FAILURE(Need({"title/title", "title/s_p1", "title/s_thumb1"}));
    game_.WriteBin(kSystemDataFile, SystemDataFile({"SC_OPEN", "SC_ROOF"}, {}));
    std::string playback = ClickAt(20, kButtonX, TitleButtonY(4)) + ClickAt(30, kButtonX, SubMenuButtonY(1));
    playback += LookAtThumbnails(40, "replay", kScenes[kRoof], kScenes[kLibrary]);
    // The scene's four pages, clicked on until well after its end (about frame 350).
    playback += ClickAt(60, kScenes[kRoof].CentreX(), kScenes[kRoof].CentreY()) + Capture(212, "roof");
    for (int f = 100; f < 420; f += 20) playback += ClickAt(f, kPageX, kPageY);
    playback += Capture(440, "replay_again");
    playback += ClickAt(442, kBackX, kBackY) + Capture(452, "extras");
    Play(playback + At(456, "key down F12"));

    const Picture& page = P("title/s_p1");
    const Picture& strip = P("title/s_thumb1");
    ExpectThumbnailMenu(game_, "replay", page, strip, kScenes, kRoof);
    // The roof scene's picture above its first line, then the menu again when it has ended.
    const std::vector<Probe> roof = ComposedProbes("ROF0000");
    Shot scene(game_, "roof");
    EXPECT_EQ(Matching(scene, roof), static_cast<int>(roof.size()));
    Shot again(game_, "replay_again");
    EXPECT_TRUE(again.Shows(page, kPageHeading));
    ExpectThumbnails(again, strip, kScenes, -1);
    Shot extras(game_, "extras");
    EXPECT_EQ(extras.LitButton(P("title/title"), TitleButtons(512)), -1);
    EXPECT_TRUE(extras.Shows(P("title/title"), kAboveTheButtons));
}

// A load from the menu bar during a replayed scene, and one from the title's load button: both dialogs
// offer the slot saved before (its thumbnail shows), and the game runs it, its picture coming up after
// the slow fade of a load.
TEST_F(DemoMenus, ALoadDuringAReplayAndTheLoadButtonRunTheSlot) {
    game_.WriteBin(kSystemDataFile, SystemDataFile({"SC_ROOF"}, {}, kSlotFileNumber - 1));
    game_.WriteBin(SlotFilePath(kSlotFileNumber), SlotFile());
    std::string playback = ClickAt(20, kButtonX, TitleButtonY(4)) + ClickAt(30, kButtonX, SubMenuButtonY(1));
    playback += ClickAt(40, kScenes[kRoof].CentreX(), kScenes[kRoof].CentreY()) + Capture(200, "replaying");
    playback += At(204, "menu 40011") + Capture(208, "replay_load") + At(210, "answer ok");
    playback += Capture(380, "loaded_in_replay");
    playback += At(390, "menu 40003");  // back to the title
    playback += ClickAt(420, kButtonX, TitleButtonY(2)) + Capture(428, "title_load") + At(430, "answer ok");
    playback += Capture(600, "loaded_from_title");
    Play(playback + At(604, "key down F12"));

    const std::vector<Probe> roof = ComposedProbes("ROF0000");
    const std::vector<Probe> slot = ComposedProbes(kSlotPicture);
    EXPECT_EQ(Matching(Shot(game_, "replaying"), roof), static_cast<int>(roof.size()));
    for (const char* name : {"replay_load", "title_load"}) {
        Shot dialog(game_, name);
        EXPECT_TRUE(dialog.DialogFaceAt(600, 360)) << name;
        const uint8_t thumbnail[3] = {kSlotThumbnailGrey, kSlotThumbnailGrey, kSlotThumbnailGrey};
        EXPECT_TRUE(dialog.Near(640, 200, thumbnail)) << name;
    }
    for (const char* name : {"loaded_in_replay", "loaded_from_title"}) {
        Shot game(game_, name);
        EXPECT_EQ(Matching(game, slot), static_cast<int>(slot.size())) << name;
    }
}

TEST_F(DemoMenus, NewGameOnAClearedGameAsksAboutThePrologueAndYesSkipsIt) {
    ASSERT_NO_FATAL_FAILURE(Need({"title/title"}));
    game_.WriteBin(kSystemDataFile, SystemDataFile({}, {}, -1, true));
    std::string playback = ClickAt(20, kButtonX, TitleButtonY(1)) + Capture(28, "question");
    playback += ClickAt(30, 336, 210) + Capture(200, "story");  // はい
    Play(playback + At(204, "key down F12"));

    const Picture& title = P("title/title");
    Shot question(game_, "question");
    EXPECT_TRUE(question.Shows(title, Cel{0, 300, 440, 300, 0, 300}));
    EXPECT_FALSE(question.Shows(title, Cel{120, 150, 560, 76, 120, 150})) << "no question box";
    EXPECT_EQ(question.LitButton(title, TitleButtons(0)), 1);
    // The story starts after the prologue, in the club room.
    const std::vector<Probe> club = ComposedProbes("CLB0000");
    EXPECT_EQ(Matching(Shot(game_, "story"), club), static_cast<int>(club.size()));
}

}  // namespace
}  // namespace demo_test
