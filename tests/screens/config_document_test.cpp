/*
 * Checks what LoadConfigDocument makes of config.xml in the script pack: null when the entry is
 * absent, the root node when it parses, and an ExceptionHandle naming the trouble when it is there
 * but unusable. The pack reaches the loader through the global ScriptArchive, so a case opens a
 * folder as an archive, loads, then closes it and nulls the global.
 */
#include "screens/config_document.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "test_support/temp_dir.h"
#include "xml/xml_node.h"

namespace {

// A script pack (a folder) holding config.xml with these bytes, or none.
class ConfigDocument : public ::testing::Test {
protected:
    void Pack(const std::string* bytes) {
        if (bytes) dir_.Write("config.xml", *bytes);
        ScriptArchive = OpenFolderArchive(dir_.Path().c_str());
    }
    void TearDown() override {
        CloseArchive(ScriptArchive);
        ScriptArchive = nullptr;
    }
    test_support::TempDir dir_;
};

TEST_F(ConfigDocument, AMissingEntryIsNoDocumentAndAParsedOneIsItsRoot) {
    Pack(nullptr);
    EXPECT_EQ(LoadConfigDocument(), nullptr);
    // Pack just assigns ScriptArchive, so the first pack is closed by hand here; the fixture's own
    // TearDown closes the second.
    TearDown();
    const std::string xml = "<config><system/></config>";
    Pack(&xml);
    std::unique_ptr<XmlNode> root = LoadConfigDocument();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->FindChild("system"), nullptr);
}

// A document that is there but cannot be used says why, with the reader's line.
TEST_F(ConfigDocument, AnEntryThatCannotBeReadSaysWhy) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "config.xml: the entry is empty."},
        {"\xff\xfe<\0?\0x\0m\0l\0"s, "config.xml: syntax error in line 1."},  // saved as UTF-16
        {"<config>\n  <sceneplay>\n", "config.xml: syntax error in line 3."},
        {"<config>\n<a b=c/>\n</config>", "config.xml: syntax error in line 2."},
        {"  \n<!-- nothing -->\n", "config.xml: the document has no element."},
    };
    for (const Case& c : cases) {
        test_support::TempDir dir;
        dir.Write("config.xml", c.bytes);
        ScriptArchive = OpenFolderArchive(dir.Path().c_str());
        try {
            LoadConfigDocument();
            ADD_FAILURE() << c.message;
        } catch (const ExceptionHandle& e) {
            EXPECT_STREQ(e.message, c.message);
        }
        CloseArchive(ScriptArchive);
        ScriptArchive = nullptr;
    }
}

}  // namespace
