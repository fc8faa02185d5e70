// The extra screens' layout reading and list splitting, and the music mode and the album over the game fixture.
#include "screens/extras.h"

#include <gtest/gtest.h>

#include "app/input.h"
#include "app/menu_request.h"
#include "app/speed_tables.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/game_fixture.h"
#include "presentation/game_session.h"
#include "presentation/gui_script.h"
#include "presentation/scene.h"
#include "presentation/sound_cues.h"
#include "screens/config_document.h"
#include "screens/seen_lists.h"
#include "screens/title_menu.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"
#include "xml/xml_node.h"

namespace {

// Parts are one more than commas: the three in "A,,B," give four parts, the last of them empty,
// and a text without commas gives one part even when it is empty. Blanks beside a comma belong to
// the part.
TEST(SplitCommaList, EveryCommaEndsAPartAndEmptyPartsStay) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {""}},      {"SKY0000", {"SKY0000"}},      {"SKY0000,SKY1000", {"SKY0000", "SKY1000"}},
        {",", {"", ""}}, {"A,,B,", {"A", "", "B", ""}}, {" A , B", {" A ", " B"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommaList(c.text), c.parts) << c.text;
}

class ExtrasTest : public presentation_test::GameFixture {
protected:
    // Goes the whole way from file to layout, so a test covers the XML reader too. The XML tree is
    // freed on return, so the layout handed back must not point into it.
    ThumbnailLayout Layout(const std::string& xml, const char* element) {
        Write("config.xml", xml);
        std::unique_ptr<XmlNode> document = LoadConfigDocument();
        return ReadThumbnailLayout(document.get(), element);
    }
    // At frame f the left (0) or right (1) button goes down over (x, y), and up the frame after.
    void ClickAt(int f, int x, int y, int button = 0) {
        // Calls add up: the handler so far is copied into the new one and runs first, so a test
        // can queue several clicks or put its own handler between them. The cursor is placed
        // before the button goes down, so the press is seen at (x, y).
        auto previous = onFrame;
        onFrame = [=, this](int n) {
            if (previous) previous(n);
            if (n == f) SetInputCursor(x, y), input.Button(button, true);
            if (n == f + 1) input.Button(button, false);
        };
    }
};

TEST_F(ExtrasTest, ThumbnailSizesFallBackTo140By105AndEntriesKeepTheirOrder) {
    // An attribute that holds no number counts as absent: width "wide" gives 140 and an empty
    // height gives 105, each on its own default.
    struct Case {
        const char* attributes;
        int32_t width, height;
    } cases[] = {{"", 140, 105}, {" width=\"120\" height=\"90\"", 120, 90}, {" width=\"wide\" height=\"\"", 140, 105}};
    for (const Case& c : cases) {
        ThumbnailLayout layout =
            Layout(std::string("<config><cgalbum") + c.attributes +
                       "><cg pos=\"100,140\" flag=\"SKY\">SKY0000,SKY1000</cg><cg pos=\"5,6\" flag=\"CLB\">CLB0000</cg>"
                       "</cgalbum></config>",
                   "cgalbum");
        EXPECT_EQ(layout.width, c.width) << c.attributes;
        EXPECT_EQ(layout.height, c.height) << c.attributes;
        // Stops the test here on a wrong count, since the lines below index entries 0 and 1.
        ASSERT_EQ(layout.entries.size(), 2u);
        EXPECT_EQ(layout.entries[0].x, 100);
        EXPECT_EQ(layout.entries[0].y, 140);
        EXPECT_EQ(layout.entries[0].flag, "SKY");
        EXPECT_EQ(layout.entries[0].text, "SKY0000,SKY1000");
        EXPECT_EQ(layout.entries[1].flag, "CLB");
    }
}

TEST_F(ExtrasTest, ALayoutThatIsNotThereOrLacksAPositionIsAnError) {
    // A cg without a pos and one whose pos has a single number get the same message; both cases
    // carry a flag, so the position alone is at fault.
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<config></config>", "config.xml: sceneplay is missing."},
        {"<config><sceneplay><cg flag=\"A\"/></sceneplay></config>",
         "config.xml: sceneplay has a cg without a pos of x,y or a flag."},
        {"<config><sceneplay><cg pos=\"1\" flag=\"A\"/></sceneplay></config>",
         "config.xml: sceneplay has a cg without a pos of x,y or a flag."},
    };
    for (const Case& c : cases) {
        try {
            Layout(c.xml, "sceneplay");
            ADD_FAILURE() << c.xml;
        } catch (const ExceptionHandle& e) {
            EXPECT_STREQ(e.message, c.message);
        }
    }
}

// Positions and sizes are checked before anything is computed from them: the far edges of the screen
// pass, anything beyond them is named.
TEST_F(ExtrasTest, PositionsAndSizesOutsideTheScreenAreErrors) {
    // Only the corner of a cg is held to the screen: 799,599 passes even with a size of 800 by
    // 600, while 800 or 600 is one too far. Some numbers exceed 32 bits, such as -2147483649, or
    // even 64 bits, such as the row of nines; they must be reported as outside the range and not
    // wrap into another value.
    struct Case {
        const char* sizes;
        const char* pos;
        const char* message;  // null: read
    } cases[] = {
        {" width=\"800\" height=\"600\"", "799,599", nullptr},
        {"", "0,0", nullptr},
        {"", "2147483647,2147483647", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {"", "99999999999999999999,0", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {"", "-1,0", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {"", "800,0", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {"", "0,600", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {"", "-2147483648,-2147483648", "config.xml: sceneplay has a cg whose pos lies outside the screen."},
        {" width=\"2147483647\"", "0,0", "config.xml: sceneplay has a width outside 1 to 800."},
        {" width=\"0\"", "0,0", "config.xml: sceneplay has a width outside 1 to 800."},
        {" height=\"601\"", "0,0", "config.xml: sceneplay has a height outside 1 to 600."},
        {" height=\"-2147483649\"", "0,0", "config.xml: sceneplay has a height outside 1 to 600."},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<config><sceneplay") + c.sizes + "><cg pos=\"" + c.pos +
                                "\" flag=\"A\"/></sceneplay></config>";
        try {
            const ThumbnailLayout layout = Layout(xml, "sceneplay");
            // Reached only when the layout was read, so a case that names a message fails here for
            // want of its error.
            EXPECT_EQ(c.message, nullptr) << xml;
            ASSERT_EQ(layout.entries.size(), 1u);
        } catch (const ExceptionHandle& e) {
            // A case meant to be read has a null message; the empty string in its place makes an
            // unexpected error show up as a mismatch with its text.
            EXPECT_STREQ(e.message, c.message ? c.message : "") << xml;
        }
    }
}

// Every entry has a row of the strip, and the row after the last is for unseen entries: a strip is a
// picture, at most 16384 pixels high.
TEST_F(ExtrasTest, MoreEntriesThanAStripHoldsAreAnError) {
    // The limit and one past it: 145 entries and the row for unseen ones make 146 rows, the most
    // allowed. One more entry must throw.
    for (int count : {145, 146}) {
        std::string xml = "<config><cgalbum>";
        for (int i = 0; i < count; ++i) xml += "<cg pos=\"1,2\" flag=\"F\">F</cg>";
        xml += "</cgalbum></config>";
        try {
            // Comparing with 145 in both rounds also catches a missing error: if 146 entries were
            // read, the size would not match.
            EXPECT_EQ(Layout(xml, "cgalbum").entries.size(), 145u);
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(count, 146);
            EXPECT_STREQ(e.message, "config.xml: cgalbum has more cg than a thumbnail strip holds (145).");
        }
    }
}

// The album's screen reads its layout before it builds anything.
TEST_F(ExtrasTest, TheAlbumWithAPositionOffTheScreenEndsWithTheLayoutError) {
    Write("config.xml",
          "<config><cgalbum><cg pos=\"2147483647,2147483647\" flag=\"SKY\">SKY0000</cg></cgalbum></config>");
    // The pictures are supplied so that the bad position is the one thing wrong and a missing file
    // cannot be the error that ends the album.
    WritePicture("title/cg_p1", 800, 656, 0x010101);
    WritePicture("title/cg_thumb1", 288, 336, 0x202020);
    try {
        RunPictureAlbum();
        ADD_FAILURE() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_STREQ(e.message, "config.xml: cgalbum has a cg whose pos lies outside the screen.");
    }
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

TEST_F(ExtrasTest, TheMusicModePlaysTheTrackClickedAndStopsItOnLeaving) {
    WritePicture("title/bgm_mode", 800, 864, 0x101010);
    std::string playing;
    ClickAt(3, 400, 120 + 105 + 30);  // track 2
    // The handler is wrapped again by the ClickAt below, so a frame runs the track click, then
    // this look, then the right click. The name is copied at frame 6, between the two clicks,
    // because leaving empties the cue.
    onFrame = [&, click = onFrame](int f) {
        click(f);
        if (f == 6) playing = ChannelCueTable[kMusicChannel].name;
    };
    ClickAt(8, 10, 10, 1);  // right: back
    RunMusicMode();
    EXPECT_EQ(playing, "BGM02");
    EXPECT_STREQ(ChannelCueTable[kMusicChannel].name, "");
    // The right button goes down at frame 8 and the count ends at 9, so leaving adds no frames of
    // waiting.
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

}  // namespace

namespace {

using presentation_test::BackBufferPixel;

class AlbumTest : public ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        Write("config.xml",
              "<config><cgalbum><cg pos=\"100,140\" flag=\"SKY\">SKY0000,SKY1000</cg>"
              "<cg pos=\"260,140\" flag=\"CLB\">CLB0000</cg></cgalbum></config>");
        WritePicture("title/cg_p1", 800, 656, 0x010101);
        WritePicture("title/cg_thumb1", 288, 336, 0x202020);
        WritePicture("SKY0000", 800, 600, 0x112233);
        WritePicture("SKY1000", 800, 600, 0x445566);
        // Added in lower case while the layout's flag is SKY; the group must still open, so the
        // lookup has to ignore case. CLB is not added and stays unseen.
        seen_.Add("sky");
        SeenPictures = &seen_;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it is cleared before the fixture is
        // destroyed.
        SeenPictures = nullptr;
        ExtrasTest::TearDown();
    }
    SeenPictureList seen_;
};

// A seen group's pictures follow one another and start again after the last; an unseen one does nothing.
TEST_F(AlbumTest, ASeenGroupShowsItsPicturesInTurnUntilARightClick) {
    std::vector<uint32_t> shown;
    // The layout gives no size, so thumbnails are 140 by 105: SKY spans x 100 to 239 and CLB x 260
    // to 399, both from y 140 to 244. The clicks land 10 pixels inside those corners.
    ClickAt(3, 270, 150);      // the unseen group: nothing
    ClickAt(6, 110, 150);      // the seen group
    ClickAt(10, 400, 300);     // next picture
    ClickAt(14, 400, 300);     // after the last: the first again
    ClickAt(18, 400, 300, 1);  // right: back to the album
    ClickAt(22, 10, 10, 1);    // right: leave
    auto clicks = onFrame;
    onFrame = [&](int f) {
        clicks(f);
        // Each look comes one frame before the next click, when the last one has had its effect.
        // The point (400, 300) lies outside both thumbnails, so the album itself shows there as
        // its plain 0x010101.
        if (f == 5 || f == 9 || f == 13 || f == 17 || f == 21) shown.push_back(BackBufferPixel(400, 300));
    };
    RunPictureAlbum();
    EXPECT_EQ(shown, (std::vector<uint32_t>{0x010101, 0x112233, 0x445566, 0x112233, 0x010101}));
    EXPECT_EQ(frames, 23);
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

}  // namespace

namespace {

// A replay runs the game script from a seen scene's label and comes back to its menu; the title keeps
// its variables and backlog, and a scene whose label follows no page separator is not offered.
class ScenePlayTest : public ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        Write("config.xml",
              "<config><sceneplay><cg pos=\"100,140\" flag=\"SC_C\"/><cg pos=\"260,140\" flag=\"SC_A\"/>"
              "</sceneplay></config>");
        WritePicture("title/s_p1", 800, 656, 0x010101);
        WritePicture("title/s_thumb1", 288, 336, 0x202020);
        WritePicture("SYSTEM", 800, 808, 0x303030);
        LoadSystemPicture();
        SetMessageSpeed(0);
        // A blank line separates pages. SC_A follows one, but SC_C comes straight after a line of
        // text, so SC_C is not offered although both are marked seen below. The scene SC_A sets X
        // to 9, which lets a test see whether the title's own X survives.
        script_.Compile("あ\n.LAB SC_C\nえ\n\n.LAB SC_A\n.PST X = 9\nい\n.SED\n", "_start.txt");
        script_.seenScenes.Add("SC_A");
        script_.seenScenes.Add("SC_C");
        RunningScript = &script_;
        TheBacklog = &backlog_;
    }
    void TearDown() override {
        RunningScript = nullptr;
        TheBacklog = nullptr;
        // Gives back the reference held through the global and nulls it, so the next test does not
        // find a picture that is gone; the check covers a SetUp that ended before the load.
        if (SystemPicture) SystemPicture->Release();
        SystemPicture = nullptr;
        ExtrasTest::TearDown();
    }
    GuiScript script_;
    Backlog backlog_;
};

TEST_F(ScenePlayTest, AReplayComesBackToItsMenuAndLeavesTheTitleAsItWas) {
    // The scene sets X to 9 and types a line of its own, so both this 5 and the single backlog
    // entry would differ afterwards if the replay touched the title's state.
    LiveVariables.Set("X", 5);
    backlog_.Append("title line", "");
    int replays = 0;
    bool replaying = false;
    onFrame = [&](int f) {
        // RootLayer is set while a scene runs and null in the menu, which tells the handler whose
        // input it is giving. A replay is counted on the change from null to set, not on every
        // frame.
        const bool running = RootLayer != nullptr;
        if (running && !replaying) ++replays;
        replaying = running;
        // Both buttons go up in every frame and one goes down in every fourth at most, so each
        // press is a new one rather than a button held from the menu into the scene.
        input.Button(0, false);
        input.Button(1, false);
        if (f % 4 != 0) return;
        if (running) {
            SetInputCursor(400, 300), input.Button(0, true);  // the page end of the scene
        } else if (f < 40) {
            // Until frame 40 the presses go to SC_C and must start nothing. After that SC_A is
            // pressed until a replay has begun, and once back in the menu the right button leaves
            // it.
            SetInputCursor(110, 150), input.Button(0, true);  // SC_C: not offered
        } else if (replays == 0) {
            SetInputCursor(270, 150), input.Button(0, true);  // SC_A
        } else {
            input.Button(1, true);  // back
        }
        ASSERT_LT(f, 2000) << "the replay did not come back";
    };
    RunScenePlay();
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(ReplayMode, 0);
    EXPECT_EQ(GetOperandValue("X", 0), 5);
    ASSERT_EQ(backlog_.Count(), 1u);
    EXPECT_EQ(backlog_.Entries()[0].text, "title line");
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

}  // namespace

namespace {

TEST_F(ScenePlayTest, ALoadAskedForDuringAReplayLeavesTheTitleWithThatSlot) {
    WritePicture("title/title", 800, 1184, 0x203040);
    bool asked = false;
    onFrame = [&](int f) {
        input.Button(0, false);
        // The load is asked for once, in the first frame that finds the scene running. The slot is
        // set before the request, so it is in place when the request is acted on.
        if (RootLayer && !asked) {
            asked = true;
            LoadSlotIndex = 7;
            MenuRequest = 2;
        }
        // The title's entries are 48 pixels apart from y 304, and a press lands 20 pixels into
        // one: 304 + 192 + 20 = 516 opens the extras, and 304 + 48 + 20 = 372 the scene replay.
        // The third press is on SC_A's thumbnail at (260, 140).
        const int press[] = {20, 24, 28};  // extras on the title, scene replay, the scene SC_A
        const int x[] = {572, 572, 270};
        const int y[] = {304 + 48 * 4 + 20, 304 + 48 + 20, 150};
        for (int i = 0; i < 3; ++i)
            if (f == press[i]) SetInputCursor(x[i], y[i]), input.Button(0, true);
        ASSERT_LT(f, 2000) << "the load did not leave the title";
    };
    // The request has to pass out through the replay, the scene menu and the extras to the title,
    // which answers 9 for slot index 7. Replay mode must be off and the screen empty by then, as
    // after an ordinary return.
    EXPECT_EQ(RunTitleMenu(), 9);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReplayMode, 0);
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

}  // namespace
