// The developer tool's script commands against the engine run in-process on a generated scenario.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "script_test_support.h"
#include "test_support/temp_dir.h"

namespace {

using script_test::ProbeScript;

// Chapters make up nearly the whole scenario: each adds 26 lines, so 220 of them give 5720, and
// one line before and seven after bring the text to 5728. ScenarioIsLongEnough fails if this drops
// far enough to fall below 5000.
constexpr int kChapters = 220;

// UTF-8 text as the tool prints it.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string Num(int n) { return std::to_string(n); }

// Engine text: ordinary literals are already CP932 here. Chapter i: text, a random three-way branch, CLM runs, a
// conditional jump; the last chapter ends at an IVG that the branch table sends to FIN.
std::string Scenario() {
    std::string s = ".PST N = 0\n";
    for (int i = 0; i < kChapters; ++i) {
        std::string c = 'C' + Num(i);  // a char on the left: GCC 12 warns wrongly for a literal there
        s += "\n.LAB " + c + "\n";
        s += "第";
        s += Num(i) + "章の本文です。\n二行目の\\テキスト。\n";
        // N counts the chapters entered, and the three RJP lines in a row form one random choice
        // between the A, B and C parts. Each part adds one to its own counter and goes on to the N
        // label, so A + B + C must equal N at the end.
        s += ".PST N + 1\n.RJP " + c + "A\n.RJP " + c + "B\n.RJP " + c + "C\n";
        s += "\n.LAB " + c + "A\n.PST A + 1\n.JMP " + c + "N\n";
        s += "\n.LAB " + c + "B\n.PST B + 1\n.CLM メモ\n.CLM メモ\n.JMP " + c + "N\n";
        // N was raised at the head of the chapter, so N > 0 holds here and the GRP line is never
        // reached.
        s += "\n.LAB " + c + "C\n.PST C + 1\n.PJP N > 0 " + c + "N\n.GRP NEVER\n";
        s += "\n.LAB " + c + "N\n@V" + Num(i) + "\n";
    }
    // BAD stands right after the IVG, so a run that fell through instead of branching would also
    // set BADHIT and be noticed.
    s += ".IVG 1\n\n.LAB BAD\n.PST BADHIT + 1\n\n.LAB FIN\n.PST DONE = 1\n";
    return s;
}

std::string BranchTable() {
    std::string s;
    for (int k = 0; k < 20; ++k) s += "BAD\n";
    return s + "#1\nFIN\nN == " + Num(kChapters) + "\nA >= 0\n";
}

// What one run of the tool left behind. The status is its exit code, or -1 if it could not be
// started or did not exit normally.
struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the built tool through the shell, with stdout read from a pipe and stderr sent to a file so
// that the two can be compared apart. The arguments are not quoted, so paths in them must hold no
// spaces. Each run overwrites the stderr file of the one before.
ToolResult RunTool(const test_support::TempDir& dir, const std::string& arguments) {
    std::string errPath = dir.Path() + "/stderr.txt";
    std::string command = std::string(ORVENTIS_BINARY_DIR) + "/bin/orventis-tool " + arguments + " 2>" + errPath;
    ToolResult result{-1, {}, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // Output is read to its end before waiting: the listings can be larger than a pipe holds, and
    // the tool would block on a full pipe. The stderr file is complete only after this wait.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(errPath.c_str(), "rb")) {
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) result.err.append(buffer, n);
        std::fclose(f);
    }
    return result;
}

// Gives a node argument the form the tool prints, so that one node stays on one line. The
// conversion to UTF-8 comes first because the second byte of a CP932 character can equal a
// backslash, while in UTF-8 that byte is only ever a real backslash.
std::string Escaped(const std::string& cp932) {
    std::string out;
    for (char c : platform::Cp932ToUtf8(cp932)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

// Writes the scenario and its branch table anew for each test; tests put their further input files
// in the same directory.
class ScriptTool : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        scenarioPath_ = dir_.Write("scenario.txt", Scenario());
        tablePath_ = dir_.Write("iv.txt", BranchTable());
    }

    test_support::TempDir dir_;
    std::string scenarioPath_;
    std::string tablePath_;
};

TEST_F(ScriptTool, ScenarioIsLongEnough) {
    size_t lines = 0;
    for (char c : Scenario()) lines += c == '\n';
    EXPECT_GE(lines, 5000u);
}

TEST_F(ScriptTool, CheckPrintsTheNodesTheEngineCompiles) {
    TextScript script;
    std::string text = Scenario();
    script.Compile(text.c_str(), "scenario.txt");
    std::string expected;
    int labels = 0;
    for (const script_test::NodeRecord& r : script_test::Records(script)) {
        // One line per node: line, kind, operator or '-' for none, page, then the escaped
        // arguments, separated by single spaces.
        expected += Num(r.line) + " " + Num(r.kind) + " " + (r.op ? r.op : '-') + " " + Num(r.page);
        for (const std::string& a : r.args) {
            expected += ' ';
            expected += Escaped(a);
        }
        expected += "\n";
        labels += r.kind == 5;
    }
    // Kind 5 is a label. Each chapter has five (its own, A, B, C and N), and BAD and FIN make
    // 1102.
    EXPECT_EQ(labels, kChapters * 5 + 2);
    EXPECT_GT(script.LastNode()->line, 5000);

    ToolResult tool = RunTool(dir_, "script check " + scenarioPath_);
    EXPECT_EQ(tool.status, 0) << tool.err;
    // Warnings go to stderr even when the status is 0, so this also says that the scenario draws
    // none.
    EXPECT_EQ(tool.err, "");
    EXPECT_EQ(tool.out, expected);
}

TEST_F(ScriptTool, RunPrintsTheNodesAndVariablesTheEngineRuns) {
    ProbeScript script;
    std::string text = Scenario();
    std::string table = BranchTable();
    script.LoadBranchTable(table.c_str(), "iv.txt");
    script.Compile(text.c_str(), "scenario.txt");
    LiveVariables.Clear();
    // The tool runs in a process of its own, so the listings agree only if this run also starts
    // with no variables and the initial seed. Drawing a random number between here and Run would
    // send the chapters down other branches.
    ResetRandomSeed();
    EXPECT_EQ(script.Run(-1), 0);
    std::string expected;
    for (const ScriptNode* n : script.trace) expected += Num(n->line) + " " + Num(static_cast<int>(n->kind)) + "\n";
    // Variables follow the nodes in the list's own order, which is by name hash and not by first
    // use.
    LiveVariables.ForEach(
        [&](const ScriptVariable& v) { expected += std::string(v.name) + "=" + Num(v.value.number) + "\n"; });

    // What the scenario means: every chapter ran once, took one branch, and the table sent it to FIN.
    EXPECT_EQ(Value("N"), kChapters);
    // A counter exists only once its branch was taken, so a missing one counts as 0.
    EXPECT_EQ(Value("A").value_or(0) + Value("B").value_or(0) + Value("C").value_or(0), kChapters);
    EXPECT_GT(Value("A").value_or(0), 0);
    EXPECT_GT(Value("B").value_or(0), 0);
    EXPECT_GT(Value("C").value_or(0), 0);
    EXPECT_EQ(Value("DONE"), 1);
    // Only the BAD part sets BADHIT, so its absence shows that the run never went there.
    EXPECT_FALSE(Value("BADHIT").has_value());

    ToolResult tool = RunTool(dir_, "script run " + scenarioPath_ + " --branches " + tablePath_);
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.out, expected);
}

TEST_F(ScriptTool, ErrorsPrintTheEngineLineAndFail) {
    std::string broken = dir_.Write("broken.txt", Scenario() + "\n.GRPX\n");
    ToolResult check = RunTool(dir_, "script check " + broken);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    int brokenLine = 2;
    for (char c : Scenario()) brokenLine += c == '\n';
    EXPECT_EQ(check.err, broken + "(" + Num(brokenLine) + Utf8(u8"): Compile Error: コマンド名が違います。\n"));

    std::string failing = dir_.Write("failing.txt", "\n.LAB A\n.JMP NOWHERE\n");
    ToolResult run = RunTool(dir_, "script run " + failing);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 34\n3 5\n4 15\n");
    EXPECT_EQ(run.err, failing + Utf8(u8"(4): Runtime Error: ラベルが見つかりません。[NOWHERE]\n"));

    std::string badTable = dir_.Write("badiv.txt", std::string(20, '\n') + "oops\n");
    ToolResult table = RunTool(dir_, "script run " + failing + " --branches " + badTable);
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.err, badTable + Utf8(u8"(21): Compile Error: 書式が違います\n"));

    // A missing file, an unknown command and an option without its value all end with status 1.
    EXPECT_EQ(RunTool(dir_, "script check " + dir_.Path() + "/missing.txt").status, 1);
    EXPECT_EQ(RunTool(dir_, "script frobnicate x").status, 1);
    EXPECT_EQ(RunTool(dir_, "script run " + failing + " --branches").status, 1);
}

// What the run would stop at is found by the check: a jump of any kind to a label that is not there,
// with the line the run would name.
TEST_F(ScriptTool, CheckReportsJumpsToMissingLabels) {
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"jmp", "あ\n\n.JMP NOWHERE\n", "(4): "},
        {"pjp", "あ\n\n.PJP A = 0 NOWHERE\n", "(4): "},
        {"rjp", "あ\n\n.RJP HERE\n.RJP NOWHERE\n.RJP HERE\n\n.LAB HERE\nい\n", "(5): "},
        {"sel", "あ\n.SEL NOWHERE 行く\n\n.LAB HERE\nい\n", "(3): "},
    };
    for (const auto& c : cases) {
        std::string path = dir_.Write(std::string(c.name) + ".txt", c.text);
        ToolResult tool = RunTool(dir_, "script check " + path);
        EXPECT_EQ(tool.status, 1) << c.name;
        EXPECT_EQ(tool.err, path + c.line + Utf8(u8"ラベルが見つかりません。[NOWHERE]") + "\n") << c.name;
    }
    // Labels match without regard to case, so "here" finds HERE.
    std::string fine = dir_.Write("fine.txt", "あ\n\n.LAB HERE\nい\n\n.JMP here\n");
    EXPECT_EQ(RunTool(dir_, "script check " + fine).status, 0);
}

// A pack or other binary file is not compiled; a run that needs the branch table says how to give it.
TEST_F(ScriptTool, RefusesBinaryFilesAndNamesAMissingBranchTable) {
    // The length is given because the text holds a zero byte, which would otherwise end the string
    // after three characters.
    std::string binary = dir_.Write("script.saf", std::string("SAF\0\x01\x02 .JMP X\n", 14));
    for (const char* command : {"check", "run"}) {
        ToolResult tool = RunTool(dir_, std::string("script ") + command + " " + binary);
        EXPECT_EQ(tool.status, 1) << command;
        EXPECT_EQ(tool.err.rfind("orventis-tool: not scenario text (it holds binary bytes): " + binary, 0), 0u)
            << tool.err;
    }
    ToolResult run = RunTool(dir_, "script run " + scenarioPath_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("branch table, which was not given: add --branches IV.TXT"), std::string::npos) << run.err;
    EXPECT_NE(RunTool(dir_, "script check " + dir_.Path() + "/missing.txt").err.find("no such file: "),
              std::string::npos);
}

TEST_F(ScriptTool, LoopsAreStoppedAndRepeatedLabelsWarned) {
    const std::string loop = dir_.Write("loop_for_ever.txt", "\n.LAB A\n.JMP A\n");
    const std::string twice = dir_.Write("label_twice.txt", "あ\n\n.LAB A\nい\n\n.LAB a\nう\n\n.LAB B\n");
    struct Case {
        std::string arguments;
        int status;
        std::string lastOut;
        std::string err;
    } cases[] = {
        {"script run " + loop + " --max-steps 5", 1, "3 5\n",
         "orventis-tool: stopped after 5 steps: the scenario may loop for ever (--max-steps N sets the limit)\n"},
        {"script run " + loop + " --max-steps 0", 1, "", "orventis-tool: bad --max-steps 0\n"},
        {"script check " + twice, 0, "10 0 - 0\n",
         "warning: label A at line 7 repeats the one at line 4, which jumps go to\n"},
    };
    for (const Case& c : cases) {
        ToolResult tool = RunTool(dir_, c.arguments);
        EXPECT_EQ(tool.status, c.status) << c.arguments;
        EXPECT_EQ(tool.err, c.err) << c.arguments;
        // Finds the start of the last line by searching back from just before the final newline.
        // For "2 34\n3 5\n", nine characters, the search starts at 7 and stops at 4, leaving "3
        // 5\n". Output shorter than two characters starts at 0, as the subtraction would wrap.
        const size_t last = tool.out.rfind('\n', tool.out.size() >= 2 ? tool.out.size() - 2 : 0);
        // An empty lastOut asks for no output at all, so the whole text is compared.
        EXPECT_EQ(c.lastOut.empty() ? tool.out : tool.out.substr(last == std::string::npos ? 0 : last + 1), c.lastOut)
            << c.arguments;
    }
}

}  // namespace
