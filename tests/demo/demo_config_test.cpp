// "config.xml" reads with the engine's reader, and what it names exists in the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "demo_title.h"
#include "platform/text_encoding.h"

namespace demo_test {
namespace {

// A null node or a missing attribute both give an empty string, so callers can pass on the result
// of FindChild unchecked.
std::string Attribute(const XmlNode* node, const char* name) {
    const XmlAttribute* a = node ? node->FindAttribute(name) : nullptr;
    return a ? a->value : "";
}

// Collects the distinct words that follow one command in _start.txt. The command is given without
// its dot: "SFS" matches the head ".SFS".
std::set<std::string> ScriptWords(const std::string& command) {
    std::set<std::string> words;
    for (const CommandWord& c : CommandWords(ScriptText("_start.txt")))
        if (c.head == "." + command) words.insert(c.word);
    return words;
}

TEST(DemoConfig, NamesTheProtagonist) {
    std::unique_ptr<XmlNode> root = ConfigRoot();
    ASSERT_TRUE(root);
    const XmlNode* system = root->FindChild("system");
    ASSERT_TRUE(system);
    const XmlNode* name = system->FindChild("name");
    for (const char* part : {"first", "last"}) {
        std::string value = Attribute(name, part);
        EXPECT_FALSE(value.empty()) << part;
        EXPECT_LE(value.size(), 63u) << part;
    }
}

// Thumbnails lie on the page and clear of the back button at (721, 536, 769, 584).
void CheckPositions(const XmlNode* list) {
    // std::stoi throws on an empty string, so a list without width or height fails here, before
    // any position is looked at.
    int w = std::stoi(Attribute(list, "width")), h = std::stoi(Attribute(list, "height"));
    EXPECT_EQ(w, 140);
    EXPECT_EQ(h, 105);
    for (const XmlNode* cg : list->FindChildren("cg")) {
        int x = -1, y = -1;
        // A failed ASSERT leaves only this helper: the remaining thumbnails go unchecked, but the
        // calling test carries on.
        ASSERT_EQ(std::sscanf(Attribute(cg, "pos").c_str(), "%d,%d", &x, &y), 2);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 800 && y + h <= 600) << x << "," << y;
        // The rectangles overlap only if all four comparisons hold; touching edges are allowed.
        // With w = 140, x = 581 ends at 721 and passes, while (600, 440) ends at (740, 545) and
        // fails.
        EXPECT_FALSE(x < 769 && x + w > 721 && y < 584 && y + h > 536) << x << "," << y;
    }
}

TEST(DemoConfig, SceneReplayNamesScenesOfTheScript) {
    std::unique_ptr<XmlNode> root = ConfigRoot();
    ASSERT_TRUE(root);
    const XmlNode* scenes = root->FindChild("sceneplay");
    ASSERT_TRUE(scenes);
    CheckPositions(scenes);
    std::set<std::string> recorded = ScriptWords("SFS"), labels = ScriptWords("LAB");
    // Without this an empty list would pass, as the loop below would check nothing.
    ASSERT_FALSE(scenes->FindChildren("cg").empty());
    for (const XmlNode* cg : scenes->FindChildren("cg")) {
        std::string flag = Attribute(cg, "flag");
        EXPECT_TRUE(recorded.count(flag)) << flag << " is never recorded by SFS";
        EXPECT_TRUE(labels.count(flag)) << flag << " is no label";
    }
}

TEST(DemoConfig, AlbumGroupsShowPicturesOfTheScript) {
    std::unique_ptr<XmlNode> root = ConfigRoot();
    ASSERT_TRUE(root);
    const XmlNode* album = root->FindChild("cgalbum");
    ASSERT_TRUE(album);
    CheckPositions(album);
    std::set<std::string> shown;
    // Only the first three characters count, so SKY0000 and SKY1000 both unlock the flag SKY.
    for (const std::string& code : ScriptWords("GRP")) shown.insert(code.substr(0, 3));
    ArchiveHandle script = OpenPack("script");
    ASSERT_TRUE(script);
    for (const XmlNode* cg : album->FindChildren("cg")) {
        std::string flag = Attribute(cg, "flag");
        SCOPED_TRACE(flag);
        EXPECT_TRUE(shown.count(flag)) << "never shown by GRP, so never unlocked";
        // The added comma ends the last code too, so the loop needs no special case for it. An
        // empty text yields one empty code, which the length check rejects.
        std::string list = cg->GetText() + ",";
        for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
            std::string code = list.substr(at, comma - at);
            // Must stop the test here, since the indexing of positions 3 to 6 below relies on
            // seven characters.
            ASSERT_EQ(code.size(), 7u) << code;
            EXPECT_EQ(code.substr(0, 3), flag);
            EXPECT_TRUE(LoadPicture(script.get(), code.substr(0, 3) + "0000")) << code;
            for (int pos = 3; pos < 7; ++pos) {
                // Each nonzero digit is looked up as a picture of its own, with the other digits
                // zero: EVA1020 needs EVA0000, EVA1000 and EVA0020.
                if (code[pos] == '0') continue;
                std::string overlay = code.substr(0, 3) + "0000";
                overlay[pos] = code[pos];
                EXPECT_TRUE(LoadPicture(script.get(), overlay)) << overlay;
            }
        }
    }
}

}  // namespace
}  // namespace demo_test
