#include "script/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_support.h"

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
    EXPECT_EQ(list.Add("Title"), 1);
    EXPECT_EQ(list.Add("other"), 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"TITLE", "other"}));
    EXPECT_EQ(list.Contains("title"), 1);
    EXPECT_EQ(list.Contains("titles"), 0);
    EXPECT_EQ(list.Contains(""), 0);
}

TEST_F(NameLists, MarkPictureSeenStoresTheBaseName) {
    EXPECT_EQ(MarkPictureSeen("bg/ev01.jpg"), 0);
    EXPECT_EQ(MarkPictureSeen("EV01"), 1);
    EXPECT_EQ(MarkPictureSeen("a\\b\\ev02.tif"), 0);
    EXPECT_EQ(MarkPictureSeen("c:/x/ev03"), 0);
    EXPECT_EQ(Names(SeenPictureNames), (std::vector<std::string>{"ev01", "ev02", "ev03"}));
}

TEST_F(NameLists, CleanupEmptiesOnlyThePageStartCopy) {
    LiveVariables.Set("A", 1);
    SnapshotVariables();
    CleanupScriptState();
    EXPECT_EQ(VariableSnapshot.Size(), 0u);
    EXPECT_EQ(LiveVariables.Size(), 1u);
}

}  // namespace
