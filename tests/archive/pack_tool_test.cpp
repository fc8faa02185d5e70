/*
 * Runs the command-line tool as a separate process and checks its exit code, output and the files
 * it leaves. RunTool returns a ToolRun; expected contents come from stored folders beside the
 * sample packs or from files the test wrote itself, and TreeOf turns either into a map that can be
 * compared whole. ExpectOneLineRefusal holds the rule for failures of the pack command.
 * IndependentPack runs the same three checks on each sample pack found on disk, one of them
 * through the archive reader instead of the tool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/archive.h"
#include "damaged_packs.h"
#include "pack_fixture.h"
#include "platform/text_encoding.h"
#include "test_support/tool_run.h"

namespace {

namespace fs = std::filesystem;

using test_support::ToolRun;

// Reads in binary so that bytes are compared unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun RunTool(const std::vector<std::string>& args) { return test_support::RunTool(ORVENTIS_TOOL, args); }

// Sorting lets two listings be compared whatever order their entries come in, and splitting makes
// a missing last newline harmless.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Relative path -> bytes of every file under folder.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
    // Folders are skipped, so two trees that differ only in empty folders compare equal.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path().string());
    return files;
}

// A refusal is one line on stderr, a non-zero exit and no crash.
void ExpectOneLineRefusal(const ToolRun& run, const std::string& what) {
    // Exit code 1 is for a command that was understood but failed; an unknown top-level command
    // gives 2 and prints the usage, so this check does not suit it.
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("orventis-tool: ", 0), 0u) << what << "\n" << run.err;
    // Counting newlines proves that there is one line and that it is ended.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << "\n" << run.err;
}

// Runs while gtest sets up its parameters, before any test. The prefix keeps out the repeat_ and
// evil_ packs in the same folder, which have their own tests. Directory order is not fixed, so the
// names are sorted to keep the test order stable.
std::vector<std::string> IndependentPacks() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(INDEPENDENT_PACKS)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("indep_", 0) == 0 && entry.path().extension() == ".saf") names.push_back(entry.path().stem());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class IndependentPack : public ::testing::TestWithParam<std::string> {
protected:
    // Each sample has three parts with one base name: the pack as .saf, its contents as a .files
    // folder and its listing as .list.
    std::string Pack() const { return std::string(INDEPENDENT_PACKS) + "/" + GetParam() + ".saf"; }
    std::string Expected() const { return std::string(INDEPENDENT_PACKS) + "/" + GetParam() + ".files"; }
};

TEST_P(IndependentPack, ListMatchesTheWritersDirectory) {
    ToolRun run = RunTool({"pack", "list", Pack()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SortedLines(run.out), SortedLines(ReadText(std::string(INDEPENDENT_PACKS) + "/" + GetParam() + ".list")));
}

TEST_P(IndependentPack, ExtractGivesEveryFileByteForByte) {
    test_support::TempDir dest;
    ToolRun run = RunTool({"pack", "extract", Pack(), dest.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Comparing whole maps catches missing files, extra files and changed bytes in one step.
    EXPECT_EQ(TreeOf(dest.Path()), TreeOf(Expected()));
}

TEST_P(IndependentPack, EngineLoadsEveryFile) {
    ArchiveHandle archive(OpenArchive(Pack().c_str()));
    ASSERT_NE(archive, nullptr);
    for (const auto& [path, bytes] : TreeOf(Expected())) {
        // Paths on disk are UTF-8 here, while look-ups in a pack take code page 932.
        std::string name = platform::Utf8ToCp932(path);
        // The loader raises for an empty entry, so such a file can only be checked for being
        // there.
        if (bytes.empty()) {
            EXPECT_EQ(ArchiveEntryExists(archive.get(), name.c_str()), 1) << path;
            continue;
        }
        EXPECT_EQ(archive_test::LoadText(archive.get(), name.c_str()), bytes) << path;
    }
}

// The pack's base name becomes the test name, so sample names must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, IndependentPack, ::testing::ValuesIn(IndependentPacks()),
                         [](const auto& info) { return info.param; });

TEST(PackTool, ExtractsChosenEntriesUnderTheirStoredNames) {
    test_support::TempDir dest;
    std::string pack = std::string(INDEPENDENT_PACKS) + "/indep_k6_scrambled_deflated.saf";
    // Both queries differ in case from the stored names and one uses '\\'. The files must still be
    // written as the pack spells them, not as they were typed.
    ToolRun run = RunTool({"pack", "extract", pack, dest.Path(), "BG\\bg01.PNG", "deep/A/B/c/D/LEAF.TXT"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto tree = TreeOf(dest.Path());
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.count("bg/BG01.png"), 1u);
    EXPECT_EQ(tree["deep/a/b/c/d/leaf.txt"], "leaf\n");
    // One name that is not in the pack makes the whole command fail, even though the pack itself
    // is good.
    ExpectOneLineRefusal(RunTool({"pack", "extract", pack, dest.Path(), "no/such.png"}), "missing entry");
}

TEST(PackTool, RefusesNamesThatWouldLeaveTheDestination) {
    for (const char* name :
         {"evil_k3_dotdot", "evil_k6_dotdot_folder", "evil_k4_dot_folder", "evil_k3_nul", "evil_k6_backslash"}) {
        test_support::TempDir dest;
        // Extracting one level down means that a '..' which got through would land in dest, where
        // TreeOf sees it. Looking only at inner would miss it.
        std::string inner = dest.Path() + "/inner";
        fs::create_directories(inner);
        ToolRun run = RunTool({"pack", "extract", std::string(INDEPENDENT_PACKS) + "/" + name + ".saf", inner});
        ExpectOneLineRefusal(run, name);
        EXPECT_TRUE(TreeOf(dest.Path()).empty()) << name;
    }
}

TEST(PackTool, ARefusedNameIsShownWholeWithTheReason) {
    struct Case {
        const char* pack;
        // The doubled backslashes stand for one printed backslash: the tool shows a NUL byte as
        // the four characters \x00, so the name is not cut off there.
        std::string line;
    } cases[] = {
        {"evil_k3_nul", "refusing entry 'a\\x00b.txt': its name holds a NUL byte"},
        {"evil_k6_backslash",
         "refusing entry 'ends\\': its name holds a '\\', which would be part of a file name here"},
        {"evil_k3_dotdot", "refusing entry '../evil.txt': its name has a '..' part, which would leave DEST"},
    };
    for (const Case& c : cases) {
        test_support::TempDir dest;
        ToolRun run = RunTool({"pack", "extract", std::string(INDEPENDENT_PACKS) + "/" + c.pack + ".saf", dest.Path()});
        std::string line = c.line;
        // DEST stands for the temporary folder, whose path is known only at run time. Only the
        // '..' message holds it; the others pass unchanged.
        if (size_t at = line.find("DEST"); at != std::string::npos) line.replace(at, 4, dest.Path());
        EXPECT_EQ(run.err, "orventis-tool: " + line + "\n") << c.pack;
        EXPECT_EQ(run.exitCode, 1) << c.pack;
    }
}

TEST(PackTool, RefusesEveryDamagedPackWithOneLine) {
    test_support::TempDir dir;
    for (const archive_test::DamagedPack& pack : archive_test::MakeDamagedPacks(dir)) {
        std::string what = pack.name + " kind " + std::to_string(pack.kind);
        test_support::TempDir dest;
        // Listing is checked only for a broken directory. A bad stream leaves the directory
        // readable, so that damage is met on extraction, which must refuse both sorts.
        if (pack.badEntry.empty()) {
            ToolRun list = RunTool({"pack", "list", pack.path});
            ExpectOneLineRefusal(list, what);
            // Nothing may be printed before the refusal, or a script could take half a listing for
            // a whole one.
            EXPECT_EQ(list.out, "") << what;
            EXPECT_NE(list.err.find(pack.path), std::string::npos) << what << ": the line names the pack";
        }
        ExpectOneLineRefusal(RunTool({"pack", "extract", pack.path, dest.Path()}), what);
    }
}

TEST(PackTool, CreateListExtractRoundTrip) {
    test_support::TempDir dir;
    // Covers plain names, folders, a name outside ASCII, a sound and an empty file. Kind 3 is left
    // out of the loop below because it cannot hold the folders.
    const std::map<std::string, std::string> files = {
        {"_start.txt", "start\n"},
        {"bg/BG01.png", archive_test::PatternBytes(5000, 21)},
        {reinterpret_cast<const char*>(u8"bg/x背景.txt"), "shift-jis name"},
        {"bgm/Theme.ogg", archive_test::PatternBytes(3000, 22)},
        {"empty.dat", ""},
    };
    for (const auto& [path, bytes] : files) dir.Write("src/" + path, bytes);
    // TreeOf ignores folders, so this only checks that an empty one does not upset create or the
    // comparison.
    fs::create_directories(dir.Path() + "/src/emptyfolder");
    for (const char* kind : {"4", "5", "6"}) {
        std::string pack = dir.Path() + "/out" + kind + ".saf";
        ToolRun create =
            RunTool({"pack", "create", "--kind", kind, "--scramble", "--deflate", pack, dir.Path() + "/src"});
        ASSERT_EQ(create.exitCode, 0) << create.err;
        ToolRun list = RunTool({"pack", "list", pack});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        // The columns are stored size and unpacked size. The 0 marks the entry as raw even though
        // --deflate was given.
        EXPECT_NE(list.out.find("bgm/Theme.ogg 3000 0\n"), std::string::npos) << "sounds stay raw\n" << list.out;
        EXPECT_NE(list.out.find(reinterpret_cast<const char*>(u8"bg/x背景.txt ")), std::string::npos) << list.out;
        std::string dest = dir.Path() + "/dest" + kind;
        ASSERT_EQ(RunTool({"pack", "extract", pack, dest}).exitCode, 0);
        // The destination did not exist before, so this also shows that extract makes the folders
        // it needs.
        EXPECT_EQ(TreeOf(dest), TreeOf(dir.Path() + "/src")) << "kind " << kind;
    }
}

TEST(PackTool, CreateRefusesWhatTheKindCannotHold) {
    test_support::TempDir dir;
    dir.Write("src/a-name-too-long-for-kind-four.txt", "x");
    dir.Write("flat/sub/a.txt", "x");
    // The name has more than the 12 characters kind 4 can hold. The same output path serves all
    // four refusals, so the last check covers each of them.
    ExpectOneLineRefusal(RunTool({"pack", "create", "--kind", "4", dir.Path() + "/o.saf", dir.Path() + "/src"}),
                         "long name");
    ExpectOneLineRefusal(RunTool({"pack", "create", "--kind", "3", dir.Path() + "/o.saf", dir.Path() + "/flat"}),
                         "folder in kind 3");
    ExpectOneLineRefusal(RunTool({"pack", "create", "--kind", "7", dir.Path() + "/o.saf", dir.Path() + "/src"}),
                         "kind 7");
    ExpectOneLineRefusal(RunTool({"pack", "create", dir.Path() + "/o.saf", dir.Path() + "/missing"}), "no source");
    // A refused create must leave no output, not even a partial one.
    EXPECT_FALSE(fs::exists(dir.Path() + "/o.saf"));
}

TEST(PackTool, RefusesWhatIsNotAPack) {
    test_support::TempDir dir;
    // Write answers the full path of the file it made, which goes straight to the tool.
    std::string text = dir.Write("text.txt", "just some text, not a pack");
    ExpectOneLineRefusal(RunTool({"pack", "list", text}), "text file");
    ExpectOneLineRefusal(RunTool({"pack", "list", dir.Path()}), "a folder");
    ExpectOneLineRefusal(RunTool({"pack", "list", dir.Path() + "/missing.saf"}), "missing");
    // An unknown word after "pack" is refused with one line and code 1, unlike an unknown first
    // word.
    ExpectOneLineRefusal(RunTool({"pack", "frobnicate"}), "unknown subcommand");
    EXPECT_NE(RunTool({"pack", "list", dir.Path() + "/missing.saf"}).err.find("no such file: "), std::string::npos);
}

TEST(PackTool, ExtractSaysHowManyFilesItWrote) {
    test_support::TempDir dir;
    dir.Write("src/a.txt", "a");
    dir.Write("src/b/c.txt", "c");
    std::string pack = dir.Path() + "/p.saf";
    // No kind is given, so this also checks that create works with its default.
    ASSERT_EQ(RunTool({"pack", "create", pack, dir.Path() + "/src"}).exitCode, 0);
    EXPECT_EQ(RunTool({"pack", "extract", pack, dir.Path() + "/all"}).out,
              "2 files written to " + dir.Path() + "/all\n");
    EXPECT_EQ(RunTool({"pack", "extract", pack, dir.Path() + "/one", "b/c.txt"}).out,
              "1 file written to " + dir.Path() + "/one\n");
}

// Help goes to stdout and succeeds; an unknown command is named before the usage.
TEST(Tool, HelpAndUnknownCommands) {
    for (const char* help : {"--help", "-h", "help"}) {
        ToolRun run = RunTool({help});
        EXPECT_EQ(run.exitCode, 0) << help;
        // Only the start of the usage is fixed here, with one line of it below, so other commands
        // can be added without changing the test.
        EXPECT_EQ(run.out.rfind("usage: orventis-tool COMMAND", 0), 0u) << help << run.out;
        EXPECT_NE(run.out.find("pack list      a line an entry: NAME STORED_BYTES UNPACKED_BYTES"), std::string::npos);
        EXPECT_EQ(run.err, "") << help;
    }
    ToolRun unknown = RunTool({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "");
    // The error and the usage both go to stderr, which leaves stdout empty for whatever reads it.
    EXPECT_EQ(unknown.err.rfind("orventis-tool: unknown command 'frobnicate'\nusage: ", 0), 0u) << unknown.err;
}

}  // namespace
