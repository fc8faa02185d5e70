/*
 * Runs small scripts from text and checks what the engine did: the kinds of nodes executed, the
 * labels passed, the variables left behind and the answer or error that ended the run. Most tests
 * compile into the fixture's `script_`, call `Run` with -1 for the beginning or with a page
 * number, then read its trace and counters. Variables, page number and replay mode are globals, so
 * tests that loop over cases call `ResetState` between them. Later tests cover the codes that end
 * a run early, the page-start copy of the variables and the cutting of long messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

using script_test::CatchError;
using script_test::ProbeScript;

// Node kinds as the numbers that `TracedKinds` returns. They are written out, so renumbering the
// kinds makes these tests fail.
constexpr int kReturn = 0, kMessage = 1, kLab = 5, kPst = 9, kSel = 10, kClm = 12, kJmp = 15, kRjp = 16, kPage = 34;

class Run : public script_test::ScriptTest {
protected:
    // Compiles text into the probe script (named "run.txt").
    ProbeScript& Compile(const std::string& text) {
        // Errors carry this path in full, while the list of seen scripts knows the same script as
        // RUN, without folder and extension.
        script_.Compile(text.c_str(), "scenario/run.txt");
        return script_;
    }
    // The ExceptionHandle that Run raises.
    script_test::RaisedError RunError(int32_t page = -1) {
        // If nothing is raised, the failure is recorded and an empty error returned, so the
        // caller's comparisons fail without reading an empty optional.
        auto raised = CatchError([&] { script_.Run(page); });
        EXPECT_TRUE(raised.has_value());
        return raised.value_or(script_test::RaisedError{});
    }
    // Gives the labels in the order they ran, repeats included. Names come out in upper case, as
    // the script stores them.
    std::vector<std::string> LabelsPassed() const {
        std::vector<std::string> labels;
        for (const ScriptNode* n : script_.trace)
            if (n->Is(ScriptNodeKind::LAB)) labels.emplace_back(n->Argument(0));
        return labels;
    }

    ProbeScript script_;
};

TEST_F(Run, OneTextBlockRunsMessageAndReturn) {
    Compile("あ\nい\n");
    EXPECT_EQ(script_.Run(-1), 0);
    // Adjoining text lines make one message node, and the compiler adds the RETURN node at the
    // end.
    EXPECT_EQ(script_.TracedKinds(), (std::vector<int>{kMessage, kReturn}));
    EXPECT_EQ(script_.beginRuns, 1);
    EXPECT_EQ(script_.endRuns, 1);
    EXPECT_EQ(script_.CurrentNode(), script_.LastNode());
}

TEST_F(Run, StartsAfterTheGivenPageBreak) {
    // The two blank lines are page breaks 1 and 2. Starting at 2 runs only the text after the
    // second one, and the old page number 9 is replaced.
    Compile("あ\n\nい\n\nう\n");
    CurrentPage = 9;
    EXPECT_EQ(script_.Run(2), 0);
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_EQ(script_.TracedKinds(), (std::vector<int>{kMessage, kReturn}));
    EXPECT_STREQ(script_.trace[0]->Argument(0), "う");
}

TEST_F(Run, MissingStartPageIsARuntimeErrorAtThatNumber) {
    Compile("あ\n\nい\n\nう\n");
    // The script has breaks 1 and 2, so 3 is past the end. Neither 0 nor -2 means the beginning;
    // -1 alone does.
    for (int32_t page : {3, 0, -2}) {
        script_test::RaisedError raised = RunError(page);
        EXPECT_STREQ(raised.error.source, "scenario/run.txt");
        // The line field carries the page asked for, not a line of the script.
        EXPECT_EQ(raised.error.line, page);
        EXPECT_STREQ(raised.error.message, "再開できるページが見つかりません");
        EXPECT_EQ(raised.debugText,
                  "scenario/run.txt(" + std::to_string(page) + "): Runtime Error: 再開できるページが見つかりません\n");
    }
    // An error leaves `Run` before its closing step; a run ended by a code does reach that step.
    EXPECT_EQ(script_.endRuns, 0);
}

TEST_F(Run, BeginRunResetsThePageAndRecordsTheScriptName) {
    Compile("あ\n");
    CurrentPage = 5;
    // Answers 0 when the script's name is new and 1 when it was already recorded.
    EXPECT_EQ(script_.BeginRun(), 0);
    EXPECT_EQ(CurrentPage, 0);
    EXPECT_EQ(SeenScriptNames.Contains("RUN"), 1);
    EXPECT_EQ(SeenScriptNames.Count(), 1);
    EXPECT_EQ(script_.BeginRun(), 1);
}

TEST_F(Run, PstAssignsAddsAndSubtracts) {
    // X does not exist and starts from 0, so adding 5 gives 5; Y goes from 7 to -3. The leading
    // zero does not make `012` octal.
    Compile(".PST x + 5\n.PST y = 7\n.PST y - 10\n.PST Z = 012\n");
    LiveVariables.Clear();  // the compile declared them; PST creates what is missing
    script_.Run(-1);
    EXPECT_EQ(Value("X"), 5);
    EXPECT_EQ(Value("Y"), -3);
    EXPECT_EQ(Value("Z"), 12);
}

TEST_F(Run, PstArithmeticWrapsAt32Bits) {
    // The number 4294967295 is stored as -1, and adding 2 gives 1. B steps over the maximum to the
    // minimum, C goes from 0 to the minimum and then over it to the maximum, and 4294967296 leaves
    // 0.
    Compile(
        ".PST a = 4294967295\n.PST b = 2147483647\n.PST b + 1\n.PST c = 0\n.PST c - 2147483648\n"
        ".PST c - 1\n.PST d = 4294967296\n.PST a + 2\n");
    script_.Run(-1);
    EXPECT_EQ(Value("A"), 1);
    EXPECT_EQ(Value("B"), INT32_MIN);
    EXPECT_EQ(Value("C"), INT32_MAX);
    EXPECT_EQ(Value("D"), 0);
}

TEST_F(Run, PstOfANameRaisesButCreatesTheVariable) {
    // The right side of PST must be a number. X is created with 0 before that is checked, and Y is
    // not created at all.
    Compile("あ\n.PST x = y\n");
    LiveVariables.Clear();
    script_test::RaisedError raised = RunError();
    EXPECT_EQ(raised.error.line, 3);
    EXPECT_STREQ(raised.error.message, "数値を指定してください。");
    EXPECT_EQ(raised.debugText, "scenario/run.txt(3): Runtime Error: 数値を指定してください。\n");
    EXPECT_EQ(Value("X"), 0);
    EXPECT_FALSE(Value("Y").has_value());
}

TEST_F(Run, ReplayModeStopsPstAndPjp) {
    // In replay mode the assignment is skipped and X keeps the 0 from the compile. The condition
    // `x = 0` then holds, so reaching STAY shows that the jump itself was left out.
    Compile(".PST x = 5\n.PJP x = 0 away\n.LAB stay\n\n.LAB away\n");
    ReplayMode = 1;
    script_.Run(-1);
    EXPECT_EQ(Value("X"), 0);
    EXPECT_EQ(LabelsPassed(), (std::vector<std::string>{"STAY", "AWAY"}));
}

struct PjpCase {
    const char* condition;  // "a OP b" with A = 5, B = 3
    bool jumps;
};

TEST_F(Run, PjpJumpsWhenItsConditionHolds) {
    // Either side may be a number or a variable, and N, which is not set, counts as 0. The values
    // 5 and 6 check that the comparisons are strict, and a trailing blank changes nothing.
    const PjpCase cases[] = {
        {"a > 3", true},  {"a > 5", false}, {"a < 6", true}, {"a < 5", false}, {"a = 5", true},
        {"a = b", false}, {"b < a", true},  {"n = 0", true}, {"0 < a", true},  {"a > 3 ", true},
    };
    for (const PjpCase& c : cases) {
        ResetState();
        ProbeScript script;
        script.Compile(
            (std::string(".PST a = 5\n.PST b = 3\n.PJP ") + c.condition + " t\n.LAB next\n\n.LAB t\n").c_str(),
            "p.txt");
        script.Run(-1);
        // A jump to T leaps over NEXT, so passing NEXT means the condition did not hold.
        bool passedNext = false;
        for (const ScriptNode* n : script.trace)
            if (n->Is(ScriptNodeKind::LAB) && std::string(n->Argument(0)) == "NEXT") passedNext = true;
        EXPECT_EQ(!passedNext, c.jumps) << c.condition;
    }
}

TEST_F(Run, JmpContinuesAtThePageBreakBeforeTheLabel) {
    Compile(".JMP there\nあ\n\n.LAB there\nい\n");
    script_.Run(-1);
    // The jump lands on the page break in front of the label, so the break runs before the label.
    // The text between `.JMP` and that break does not appear.
    EXPECT_EQ(script_.TracedKinds(), (std::vector<int>{kJmp, kPage, kLab, kMessage, kReturn}));
}

// The hook sees every step of the run, the node that just ran being the current one.
TEST_F(Run, RunLoopHookRunsAfterEveryNode) {
    // Static so that a lambda without captures can reach them, and therefore emptied before use.
    static std::vector<int> seen;
    static ProbeScript* running;
    seen.clear();
    running = &script_;
    SetRunLoopHook([] { seen.push_back(static_cast<int>(running->CurrentNode()->kind)); });
    Compile(".JMP there\nあ\n\n.LAB there\nい\n");
    script_.Run(-1);
    // The hook reads `script_`, which ends with this test, so it must not stay installed.
    SetRunLoopHook(nullptr);
    EXPECT_EQ(seen, script_.TracedKinds());
}

TEST_F(Run, FirstOfEqualLabelsWinsWithoutRegardToCase) {
    Compile(".JMP Twice\n\n.LAB twice\n.PST n = 1\n\n.LAB TWICE\n.PST n = 2\n.JMP END_IT\n\n.LAB end_it\n");
    script_.Run(-1);
    EXPECT_EQ(Value("N"), 2);  // the first TWICE falls through into the second
    EXPECT_EQ(LabelsPassed(), (std::vector<std::string>{"TWICE", "TWICE", "END_IT"}));
    // The nodes begin JMP, page break, LAB. `FindLabel` answers with the second one, the break in
    // front of the label.
    EXPECT_EQ(script_.FindLabel("twice"), script_.FirstNode()->NextNode());
}

struct JumpErrorCase {
    const char* name;
    std::string script;
    int32_t line;
    std::string message;
};

void PrintTo(const JumpErrorCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the `Run` fixture, so the cases share its script and helpers.
class JumpErrors : public Run, public ::testing::WithParamInterface<JumpErrorCase> {};

TEST_P(JumpErrors, RaiseWithTheJumpingNodesLine) {
    Compile(GetParam().script);
    script_test::RaisedError raised = RunError();
    EXPECT_STREQ(raised.error.source, "scenario/run.txt");
    EXPECT_EQ(raised.error.line, GetParam().line);
    EXPECT_EQ(std::string(raised.error.message), GetParam().message);
    EXPECT_EQ(raised.debugText,
              "scenario/run.txt(" + std::to_string(GetParam().line) + "): Runtime Error: " + GetParam().message + "\n");
    EXPECT_EQ(script_.endRuns, 0);
}

// RJP needs exactly three in a row, and two or four raise at the first of them. A label that is
// the very first node has nothing before it and gets the same message as one without a page break.
// In the last case the first random number, 41, gives 41 % 3 = 2 and so picks the third target, B,
// which does not exist.
INSTANTIATE_TEST_SUITE_P(
    Scripts, JumpErrors,
    ::testing::Values(
        JumpErrorCase{"missing_label", "あ\n.JMP nowhere\n", 3, "ラベルが見つかりません。[NOWHERE]"},
        JumpErrorCase{"label_without_page_break", ".JMP l\nあ\n.LAB l\n", 2, "ラベルの直前にページ区切りがありません"},
        JumpErrorCase{"label_is_the_first_node", ".LAB l\n.JMP l\n", 3, "ラベルの直前にページ区切りがありません"},
        JumpErrorCase{"pjp_to_missing_label", ".PJP 1 = 1 gone\n", 2, "ラベルが見つかりません。[GONE]"},
        JumpErrorCase{"two_rjp", "\n.RJP a\n.RJP b\n\n.LAB a\n\n.LAB b\n", 3,
                      "RJP: ジャンプ先を３つ指定してください。"},
        JumpErrorCase{"four_rjp", "\n.RJP a\n.RJP a\n.RJP a\n.RJP a\n\n.LAB a\n", 3,
                      "RJP: ジャンプ先を３つ指定してください。"},
        JumpErrorCase{"rjp_to_missing_label", "\n.RJP a\n.RJP a\n.RJP b\n\n.LAB a\n", 3,
                      "ラベルが見つかりません。[B]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, RjpFollowsTheFixedRandomSequence) {
    // NextRandom answers 41, 18467, 6334, 26500, 19169 first: modulo 3 that is 2, 2, 1, 1, 2.
    Compile(
        ".PST n = 0\n\n.LAB top\n.PST n + 1\n.RJP a\n.RJP b\n.RJP c\n\n.LAB a\n.PJP n < 5 top\n.JMP done\n"
        "\n.LAB b\n.PJP n < 5 top\n.JMP done\n\n.LAB c\n.PJP n < 5 top\n\n.LAB done\n");
    script_.Run(-1);
    // N counts the rounds and PJP returns to TOP while it is below 5, so there are five picks.
    // Remainders 2, 2, 1, 1, 2 select C, C, B, B, C, counting from 0.
    std::vector<std::string> picked;
    for (const std::string& label : LabelsPassed())
        if (label == "A" || label == "B" || label == "C") picked.push_back(label);
    EXPECT_EQ(picked, (std::vector<std::string>{"C", "C", "B", "B", "C"}));
}

TEST_F(Run, RstAndRsxZeroByFirstLetter) {
    // RST clears the variables whose name begins with the letter, in either case, including the
    // one named just A.
    Compile(".RST a\n");
    LiveVariables.Set("apple", 1);
    LiveVariables.Set("Avocado", 2);
    LiveVariables.Set("banana", 3);
    LiveVariables.Set("A", 4);
    script_.Run(-1);
    EXPECT_EQ(Value("APPLE"), 0);
    EXPECT_EQ(Value("AVOCADO"), 0);
    EXPECT_EQ(Value("A"), 0);
    EXPECT_EQ(Value("BANANA"), 3);

    // RSX is the opposite and clears names that do not begin with the letter. BANANA still holds 3
    // from the first half and is cleared here.
    ProbeScript rsx;
    rsx.Compile(".RSX A\n", "x.txt");
    LiveVariables.Set("apple", 1);
    LiveVariables.Set("cherry", 5);
    rsx.Run(-1);
    EXPECT_EQ(Value("APPLE"), 1);
    EXPECT_EQ(Value("CHERRY"), 0);
    EXPECT_EQ(Value("BANANA"), 0);
}

TEST_F(Run, RspResetsOrCreates) {
    Compile(".RSP k\n.RSP m\n");
    LiveVariables.Clear();
    LiveVariables.Set("K", 9);
    script_.Run(-1);
    EXPECT_EQ(Value("K"), 0);
    EXPECT_EQ(Value("M"), 0);
}

TEST_F(Run, ClmRunIsSkippedAsAWhole) {
    // Neighbouring CLM nodes count as one step: the first three leave one entry in the trace, and
    // the one after PST another.
    Compile(".CLM あ\n.CLM い\n.CLM う\n.PST x = 1\n.CLM え\n");
    script_.Run(-1);
    EXPECT_EQ(script_.TracedKinds(), (std::vector<int>{kClm, kPst, kClm, kReturn}));
}

TEST_F(Run, EngineIgnoresPresentationKinds) {
    Compile("あ\n.GRP a\n.SEL l はい\n.RMS メモ\n.LGR x\n.DON f\n.DOF\n.DGR d\n.END\n");
    EXPECT_EQ(script_.Run(-1), 0);
    // Nine statements and the closing RETURN make ten steps, so `.END` does not stop the run by
    // itself and SEL without a pending code passes through.
    EXPECT_EQ(script_.trace.size(), 10u);
}

// `code` is what the script throws and `result` what `Run` then answers; the two numbers differ.
struct ExceptionCase {
    int code;
    int result;
    bool snapshotTaken;
};

TEST_F(Run, ScriptExceptionsEndTheRunWithTheirAnswers) {
    const ExceptionCase cases[] = {{0, 1, true}, {1, 2, true}, {3, 0, false}, {7, 0, false}};
    for (const ExceptionCase& c : cases) {
        ResetState();
        ProbeScript script;
        // X is 1 at the page break and 2 at SEL. The run ends there, so the last assignment does
        // not happen.
        script.Compile(".PST x = 1\n\n.PST x = 2\n.SEL l はい\n.PST x = 3\n", "e.txt");
        script.pendingCodes = {c.code};
        EXPECT_EQ(script.Run(-1), c.result) << c.code;
        EXPECT_EQ(script.endRuns, 1);
        EXPECT_EQ(Value("X"), 2);
        const ScriptVariable* copy = VariableSnapshot.Find(0, "X");
        ASSERT_NE(copy, nullptr);
        // The page break took x = 1; codes 0 and 1 take the copy again when they end the run.
        EXPECT_EQ(copy->value.number, c.snapshotTaken ? 2 : 1) << c.code;
    }
}

// The go-back request ends the run for its caller to carry out; the page-start copy stays the page's.
TEST_F(Run, GoBackEndsTheRunWithItsOwnAnswer) {
    Compile(".PST x + 1\n\n.PST x + 10\n.SEL l はい\n.PST x + 100\n");
    // X is 1 when the page break takes its copy and 11 at SEL, where the code ends the run. The
    // copy must still say 1.
    script_.pendingCodes = {2};
    EXPECT_EQ(script_.Run(-1), kRunGoBack);
    EXPECT_EQ(Value("X"), 11);
    ASSERT_NE(VariableSnapshot.Find(0, "X"), nullptr);
    EXPECT_EQ(VariableSnapshot.Find(0, "X")->value.number, 1);
    EXPECT_EQ(script_.endRuns, 1);
}

// The page a run starts at begins with a page-start copy of its own, not one an earlier game left.
TEST_F(Run, TheStartPageBeginsWithItsOwnCopy) {
    Compile("あ\n\n.PST x = 1\nい\n\nう\n");
    for (int32_t page : {-1, 1}) {
        // Also removes the X that the compile declared, so Y is the only variable when the page
        // starts.
        ResetState();
        VariableSnapshot.Set("STALE", 5);
        LiveVariables.Set("Y", 2);
        // The script is reused for both start pages, so the record of the first has to go.
        script_.startedPages.clear();
        script_.Run(page);
        ASSERT_EQ(script_.startedPages.size(), 1u) << page;
        // Starting from the beginning counts as page 0. The breaks passed later add no entry.
        EXPECT_EQ(script_.startedPages[0], page == -1 ? 0 : page);
        // The copy is taken before `.PST x = 1` runs: STALE is gone and X is not in it yet.
        EXPECT_EQ(script_.snapshotAtStart, (std::vector<std::string>{"Y"})) << page;
    }
}

TEST_F(Run, ScriptErrorCodesReportTheirTexts) {
    // Turns SEL into a node that throws the number written as its first argument, so the code
    // under test comes from the script text. Other kinds run as usual.
    struct ErrorNodeScript : TextScript {
        ScriptNode* NewNode() override { return new ErrorNode(*this); }
        struct ErrorNode : ScriptNode {
            using ScriptNode::ScriptNode;
            ScriptNode* Execute() override {
                if (Is(ScriptNodeKind::SEL)) throw ScriptError{line, std::atoi(Argument(0))};
                return ScriptNode::Execute();
            }
        };
    };
    // Codes 4 and 15 have their own text. Code 0 and codes from 16 up share the text of 0.
    const std::pair<int, const char*> cases[] = {{4, "0004: ラベルが定義されていません"},
                                                 {15, "0015: 文字列以外で全角文字が使われています"},
                                                 {0, "0000: None"},
                                                 {16, "0000: None"},
                                                 {1000000, "0000: None"}};
    for (const auto& [code, text] : cases) {
        ErrorNodeScript script;
        script.Compile((".SEL " + std::to_string(code) + " はい\n").c_str(), "c.txt");
        auto raised = CatchError([&] { script.Run(-1); });
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->error.line, 2);
        EXPECT_STREQ(raised->error.message, text);
        EXPECT_EQ(raised->debugText, std::string("c.txt(2): Runtime Error: ") + text + "\n");
    }
    // Negative codes get that text too, down to the smallest number.
    EXPECT_STREQ(ScriptErrorText(-1), "0000: None");
    EXPECT_STREQ(ScriptErrorText(INT32_MIN), "0000: None");
}

TEST_F(Run, LongMessagesAreCutOnCharacterBoundaries) {
    std::string label(3000, 'L');
    Compile(".JMP " + label + "\n");
    script_test::RaisedError raised = RunError();
    // An engine error keeps at most 255 bytes of message. The tail is single-byte letters, so the
    // full length is used.
    EXPECT_EQ(std::string(raised.error.message).size(), 255u);

    ScriptError2 e;
    std::string wide;
    for (int i = 0; i < 600; ++i) wide += "あ";
    // 1023 bytes would end with the lead byte of the 512th character.
    FormatScriptError2(&e, 4, "%s", wide.c_str());
    // A character takes two bytes here, so 511 whole ones make 1022.
    EXPECT_EQ(std::strlen(e.message), 1022u);
    EXPECT_EQ(e.line, 4);
    try {
        // The two leading letters and 510 characters again make 1022 bytes; one more byte would
        // split a character.
        RaiseScriptError2(1, "ab%s", wide.c_str());
        // Reached only if the call returns instead of throwing.
        ADD_FAILURE();
    } catch (const ScriptError2& raisedError) {
        EXPECT_EQ(std::strlen(raisedError.message), 1022u);
    }
}

}  // namespace
