/*
 * Checks how PrivateProfile reads and edits INI text. Parse or Load fills the object, GetString
 * and Has look keys up, SetString edits the held text, and Text or Save gives it back. Section and
 * key names match without regard to case, and lines that an edit does not touch must come through
 * unchanged.
 */
#include "base/private_profile.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace {

TEST(PrivateProfile, ReadsAsAUserExpects) {
    PrivateProfile ini;
    ini.Parse(
        "; a comment\r\n"
        "[other]\r\n"
        "Key=from other\r\n"
        "  [ Orventis ]  \r\n"
        "  Key  =  spaced value  \r\n"
        "key=second of a duplicate\r\n"
        "Quoted=\"  kept blanks  \"\r\n"
        "Single='x'\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        "#Hidden=1\r\n"
        ";Commented=1\r\n"
        "Eq=a=b\r\n"
        "[ORVENTIS]\r\n"
        "Later=duplicate section is not read\r\n");
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"KEY", "spaced value"}, {"Quoted", "  kept blanks  "}, {"Single", "x"},          {"Empty", ""},
        {"NoEquals", "default"}, {"Hidden", "default"},         {"Commented", "default"}, {"Eq", "a=b"},
        {"Later", "default"},
    };
    // The second section is spelled exactly as asked for here, yet the earlier "[ Orventis ]"
    // answers, so Later gets the default. The first of two equal keys wins in the same way.
    for (const Case& c : cases) EXPECT_EQ(ini.GetString("ORVENTIS", c.key, "default"), c.expected) << c.key;
    EXPECT_EQ(ini.GetString("missing", "Key", "fallback"), "fallback");
    EXPECT_TRUE(ini.Has("orventis", "empty"));
    EXPECT_FALSE(ini.Has("orventis", "NoEquals"));
}

TEST(PrivateProfile, WritesInPlaceAndKeepsTheRest) {
    PrivateProfile ini;
    ini.Parse("; mine\n[A]\nx=1\n\n[ORVENTIS]\nOptions=-S -W\nFullScreen=1\n\n[B]\ny=2\n");
    ini.SetString("ORVENTIS", "FullScreen", "0");
    // New goes after the section's last key, ahead of the blank line that follows it, while the
    // unknown section C is appended at the end.
    ini.SetString("orventis", "New", "v");
    ini.SetString("C", "z", "3");
    EXPECT_EQ(ini.Text(),
              "; mine\n[A]\nx=1\n\n[ORVENTIS]\nOptions=-S -W\nFullScreen=0\nNew=v\n\n[B]\ny=2\n\n[C]\nz=3\n");
}

std::string KeyName(size_t i) { return std::string("K").append(std::to_string(i)); }

TEST(PrivateProfile, WrittenValuesReadBackIdentically) {
    const char* values[] = {"",         "plain", " leading",  "trailing ",      "\"quoted\"",
                            "'single'", "a=b",   "ＭＳ 明朝", "; not a comment"};
    test_support::TempDir dir;
    std::string path = dir.Path() + "/round.ini";
    PrivateProfile out;
    // Reading trims outer blanks and strips a pair of quotes, so SetString has to store such
    // values in a form that survives both.
    for (size_t i = 0; i < std::size(values); ++i) out.SetString("S", KeyName(i), values[i]);
    ASSERT_TRUE(out.Save(path));
    PrivateProfile in;
    ASSERT_TRUE(in.Load(path));
    // The default differs from each value, so a lost key cannot pass for the stored empty string.
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(in.GetString("S", KeyName(i), "missing"), values[i]) << i;
}

TEST(PrivateProfile, MissingFileIsEmptyAndAFolderIsAnError) {
    test_support::TempDir dir;
    PrivateProfile ini;
    EXPECT_TRUE(ini.Load(dir.Path() + "/none.ini"));
    EXPECT_EQ(ini.Text(), "");
    EXPECT_FALSE(ini.Load(dir.Path()));
}

}  // namespace
