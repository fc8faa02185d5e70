// The start script compiles with the developer tool, uses the whole language, and every jump, choice,
// branch and scene finds its label behind a page break.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "demo_title.h"
#include "platform/text_encoding.h"

namespace demo_test {
namespace {

struct Node {
    int line = 0, kind = 0;
    char op = '-';
    int page = 0;
    std::vector<std::string> args;  // split at spaces: words are whole, texts may be cut
};

std::string ScriptFile() { return FolderPath("script/data/_start.txt"); }

std::vector<Node> CheckedNodes() {
    std::string dump;
    EXPECT_EQ(RunBuildProgram({"orventis-tool", "script", "check", ScriptFile()}, &dump), 0);
    std::vector<Node> nodes;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Node n;
        fields >> n.line >> n.kind >> n.op >> n.page;
        for (std::string a; fields >> a;) n.args.push_back(a);
        nodes.push_back(n);
    }
    return nodes;
}

enum Kind {
    kMessage = 1,
    kLab = 5,
    kSel = 10,
    kJmp = 15,
    kRjp = 16,
    kPjp = 17,
    kPst = 9,
    kEnd = 27,
    kEnd1 = 28,
    kEnd2 = 29,
    kPageBreak = 34
};

TEST(DemoScript, UsesEveryCommandOfTheLanguage) {
    std::vector<Node> nodes = CheckedNodes();
    ASSERT_FALSE(nodes.empty());
    std::set<int> kinds;
    for (const Node& n : nodes) kinds.insert(n.kind);
    for (int k = 1; k <= 41; ++k) {
        if (k == 6 || k == 7 || k == 32 || k == 33) continue;  // numbers no statement makes
        EXPECT_TRUE(kinds.count(k)) << "no node of kind " << k;
    }
    // choices of one, two and three options, and one run of three random jumps
    std::set<int> choiceSizes;
    int rjpRun = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].kind == kSel && (i == 0 || nodes[i - 1].kind != kSel)) {
            size_t j = i;
            while (j < nodes.size() && nodes[j].kind == kSel) ++j;
            choiceSizes.insert(static_cast<int>(j - i));
        }
        if (nodes[i].kind == kRjp && (i == 0 || nodes[i - 1].kind != kRjp)) {
            size_t j = i;
            while (j < nodes.size() && nodes[j].kind == kRjp) ++j;
            EXPECT_EQ(j - i, 3u) << "RJP run at line " << nodes[i].line;
            ++rjpRun;
        }
    }
    EXPECT_EQ(choiceSizes, (std::set<int>{1, 2, 3}));
    // every operator of the assignments and the conditional jumps
    std::set<std::pair<int, char>> operators;
    for (const Node& n : nodes)
        if (n.kind == kPst || n.kind == kPjp) operators.insert({n.kind, n.op});
    EXPECT_EQ(operators, (std::set<std::pair<int, char>>{
                             {kPst, '='}, {kPst, '+'}, {kPst, '-'}, {kPjp, '='}, {kPjp, '<'}, {kPjp, '>'}}));
    EXPECT_GE(rjpRun, 1);
    bool names = false;
    for (const Node& n : nodes)
        if (n.kind == kMessage)
            for (const std::string& a : n.args)
                names |= a.find("#1") != std::string::npos || a.find("#2") != std::string::npos;
    EXPECT_TRUE(names) << "a line with the protagonist's names";
}

TEST(DemoScript, EveryLabelThatIsReachedForStandsAfterAPageBreak) {
    std::vector<Node> nodes = CheckedNodes();
    std::map<std::string, bool> labels;  // label -> a page break stands before it
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].kind == kLab && !nodes[i].args.empty() && !labels.count(nodes[i].args[0]))
            labels[nodes[i].args[0]] = i > 0 && nodes[i - 1].kind == kPageBreak;
    std::set<std::string> wanted = {"PRSK"};
    for (const Node& n : nodes) {
        if ((n.kind == kJmp || n.kind == kRjp || n.kind == kSel) && !n.args.empty()) wanted.insert(n.args[0]);
        if (n.kind == kPjp && n.args.size() == 3) wanted.insert(n.args[2]);
    }
    // the branch table's defaults and records
    std::istringstream iv(ScriptText("iv.txt"));
    std::string line;
    for (int i = 0; i < 20 && std::getline(iv, line); ++i) wanted.insert(line.substr(0, line.find(' ')));
    for (bool afterKey = false; std::getline(iv, line);) {
        if (afterKey) wanted.insert(line);
        afterKey = !line.empty() && line[0] == '#';
    }
    // the scenes that the replay screen starts
    std::unique_ptr<XmlNode> root = ConfigRoot();
    ASSERT_TRUE(root && root->FindChild("sceneplay"));
    for (const XmlNode* cg : root->FindChild("sceneplay")->FindChildren("cg"))
        wanted.insert(cg->FindAttribute("flag")->value);
    for (const std::string& label : wanted) {
        ASSERT_TRUE(labels.count(label)) << "no label " << label;
        EXPECT_TRUE(labels[label]) << label << " has no page break before it";
    }
}

TEST(DemoScript, AnEndingMarksTheGameCleared) {
    std::vector<Node> nodes = CheckedNodes();
    int marked = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].kind != kEnd && nodes[i].kind != kEnd1 && nodes[i].kind != kEnd2) continue;
        for (size_t j = i; j-- > 0 && nodes[j].kind != kLab;)
            if (nodes[j].kind == kPst && nodes[j].args.size() == 2 && nodes[j].args[0] == "REPR" &&
                nodes[j].args[1] != "0")
                ++marked;
    }
    EXPECT_GE(marked, 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The message window shows four lines of 736 pixels, 16 pixels a byte (23 double-byte characters): a
// longer line would break wherever it reaches the edge and a fifth would scroll the first away. Choice
// texts have the 720 pixels of the choice frame.
TEST(DemoScript, StoryTextFitsTheMessageWindowAndChoicesTheirFrame) {
    std::unique_ptr<XmlNode> root = ConfigRoot();
    const XmlNode* system = root ? root->FindChild("system") : nullptr;
    const XmlNode* name = system ? system->FindChild("name") : nullptr;
    ASSERT_TRUE(name && name->FindAttribute("first") && name->FindAttribute("last"));
    const std::string family = platform::Cp932ToUtf8(name->FindAttribute("first")->value);
    const std::string given = platform::Cp932ToUtf8(name->FindAttribute("last")->value);
    std::istringstream lines(ScriptText("_start.txt"));
    int blockLines = 0, textLines = 0, choices = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string shown = platform::Utf8ToCp932(Replaced(Replaced(line, "#1", family), "#2", given));
        if (line.rfind(".SEL ", 0) == 0) {
            const size_t text = line.find(' ', 5);
            ASSERT_NE(text, std::string::npos) << line;
            EXPECT_LE(16 * platform::Utf8ToCp932(line.substr(text + 1)).size(), 720u) << line;
            ++choices;
        }
        const bool text = !shown.empty() && platform::IsLeadByte(static_cast<unsigned char>(shown[0])) &&
                          (blockLines > 0 || shown.rfind("＃", 0) != 0);  // a "＃" line alone is a separator
        blockLines = text ? blockLines + 1 : 0;
        if (!text) continue;
        ++textLines;
        EXPECT_LE(shown.size(), 46u) << line;
        EXPECT_LE(blockLines, 4) << line;
    }
    EXPECT_GT(textLines, 50);
    EXPECT_GT(choices, 0);
}

// A line of story text, not a separator ("＃ ..."), a voice cue or a command.
bool IsStoryText(const std::string& line) {
    return !line.empty() && static_cast<unsigned char>(line[0]) >= 0x80 && line.rfind("＃", 0) != 0;
}

// A flash leaves the screen white: a background has to follow before the next text or choice, or they
// show on plain white.
TEST(DemoScript, APictureFollowsEveryFlash) {
    int flashes = 0;
    bool white = false;
    for (const std::string& line : Lines(ScriptText("_start.txt"))) {
        if (line.rfind(".FLS", 0) == 0) {
            white = true;
            ++flashes;
        } else if (line.rfind(".GRP ", 0) == 0 || line.rfind(".CHR ", 0) == 0) {
            white = false;  // a white one too: chosen, not left over
        } else if (white && (line.rfind(".SEL ", 0) == 0 || IsStoryText(line))) {
            ADD_FAILURE() << "shown on white after a flash: " << line;
            white = false;
        }
    }
    EXPECT_GE(flashes, 2);
}

// With the engine's own commands only (no presentation), the script and its branch table run through
// without an error: every jump, random jump and branch-table look-up on the way resolves.
TEST(DemoScript, RunsWithItsBranchTable) {
    std::string trace;
    EXPECT_EQ(
        RunBuildProgram(
            {"orventis-tool", "script", "run", ScriptFile(), "--branches", FolderPath("script/data/iv.txt")}, &trace),
        0);
    EXPECT_NE(trace.find("REPR=1"), std::string::npos);
}

}  // namespace
}  // namespace demo_test
