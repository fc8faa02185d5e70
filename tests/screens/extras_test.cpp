// The extra screens' layout reading and list splitting, and the music mode and the album over the game fixture.
#include "screens/extras.h"

#include <gtest/gtest.h>

#include "app/input.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "presentation/game_fixture.h"
#include "presentation/sound_cues.h"
#include "screens/config_document.h"
#include "screens/seen_lists.h"
#include "xml/xml_node.h"

namespace {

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
    ThumbnailLayout Layout(const std::string& xml, const char* element) {
        Write("config.xml", xml);
        std::unique_ptr<XmlNode> document = LoadConfigDocument();
        return ReadThumbnailLayout(document.get(), element);
    }
    // At frame f the left (0) or right (1) button goes down over (x, y), and up the frame after.
    void ClickAt(int f, int x, int y, int button = 0) {
        auto previous = onFrame;
        onFrame = [=, this](int n) {
            if (previous) previous(n);
            if (n == f) SetInputCursor(x, y), input.Button(button, true);
            if (n == f + 1) input.Button(button, false);
        };
    }
};

TEST_F(ExtrasTest, ThumbnailSizesFallBackTo140By105AndEntriesKeepTheirOrder) {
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
        ASSERT_EQ(layout.entries.size(), 2u);
        EXPECT_EQ(layout.entries[0].x, 100);
        EXPECT_EQ(layout.entries[0].y, 140);
        EXPECT_EQ(layout.entries[0].flag, "SKY");
        EXPECT_EQ(layout.entries[0].text, "SKY0000,SKY1000");
        EXPECT_EQ(layout.entries[1].flag, "CLB");
    }
}

TEST_F(ExtrasTest, ALayoutThatIsNotThereOrLacksAPositionIsAnError) {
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

TEST_F(ExtrasTest, TheMusicModePlaysTheTrackClickedAndStopsItOnLeaving) {
    WritePicture("title/bgm_mode", 800, 864, 0x101010);
    std::string playing;
    ClickAt(3, 400, 120 + 105 + 30);  // track 2
    onFrame = [&, click = onFrame](int f) {
        click(f);
        if (f == 6) playing = ChannelCueTable[kMusicChannel].name;
    };
    ClickAt(8, 10, 10, 1);  // right: back
    RunMusicMode();
    EXPECT_EQ(playing, "BGM02");
    EXPECT_STREQ(ChannelCueTable[kMusicChannel].name, "");
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

}  // namespace
