/*
 * Tests the script's name lists, the clean-up of the variable snapshot and the archive lookup. A
 * name list keeps one entry per name whatever its case, and MarkPictureSeen feeds the global
 * SeenPictureNames with names reduced to their base.
 */
#include "script/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "script/script_services.h"
#include "script_test_support.h"
#include "test_support/temp_dir.h"

namespace {

class NameLists : public script_test::ScriptTest {};

std::vector<std::string> Names(const NameList& list) {
    std::vector<std::string> names;
    list.ForEach([&](const std::string& n) { names.push_back(n); });
    return names;
}

TEST_F(NameLists, AddKeepsOneEntryPerNameIgnoringCase) {
    NameList list;
    EXPECT_EQ(list.Add("TITLE"), 0);
    // A result of 1 means the name was already held; the list keeps the first spelling, "TITLE".
    EXPECT_EQ(list.Add("Title"), 1);
    EXPECT_EQ(list.Add("other"), 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"TITLE", "other"}));
    EXPECT_EQ(list.Contains("title"), 1);
    EXPECT_EQ(list.Contains("titles"), 0);
    EXPECT_EQ(list.Contains(""), 0);
}

TEST_F(NameLists, MarkPictureSeenStoresTheBaseName) {
    EXPECT_EQ(MarkPictureSeen("bg/ev01.jpg"), 0);
    // Folder and extension are dropped and case is ignored, so this is the picture already stored
    // as "ev01".
    EXPECT_EQ(MarkPictureSeen("EV01"), 1);
    EXPECT_EQ(MarkPictureSeen("a\\b\\ev02.tif"), 0);
    EXPECT_EQ(MarkPictureSeen("c:/x/ev03"), 0);
    EXPECT_EQ(Names(SeenPictureNames), (std::vector<std::string>{"ev01", "ev02", "ev03"}));
}

TEST_F(NameLists, CleanupEmptiesOnlyThePageStartCopy) {
    LiveVariables.Set("A", 1);
    SnapshotVariables();
    CleanupScriptState();
    // Only the snapshot is emptied; the live variable has to survive.
    EXPECT_EQ(VariableSnapshot.Size(), 0u);
    EXPECT_EQ(LiveVariables.Size(), 1u);
}

TEST_F(NameLists, ArchiveHasEntryCopiesTheNameWhenFoundOrPathLike) {
    test_support::TempDir dir;
    dir.Write("bg01.jpg", "x");
    dir.Write("ev/ev01.png", "y");
    ArchiveHandle archive(OpenFolderArchive(dir.Path().c_str()));
    struct Case {
        const char* name;
        int exists;
        const char* copied;  // null: the copy stays untouched
    };
    // A name containing either slash is copied even when no entry exists, while a plain name is
    // copied only when found.
    const Case cases[] = {
        {"bg01.jpg", 1, "bg01.jpg"},       {"missing.jpg", 0, nullptr},         {"ev/ev01.png", 1, "ev/ev01.png"},
        {"ev/none.png", 0, "ev/none.png"}, {"ev\\none.png", 0, "ev\\none.png"},
    };
    for (const Case& c : cases) {
        std::string copy = "untouched";
        EXPECT_EQ(ArchiveHasEntry(archive.get(), c.name, &copy), c.exists) << c.name;
        EXPECT_EQ(copy, c.copied ? c.copied : "untouched") << c.name;
        // The copy is optional, and passing null must not change the answer.
        EXPECT_EQ(ArchiveHasEntry(archive.get(), c.name, nullptr), c.exists) << c.name;
    }
}

}  // namespace
