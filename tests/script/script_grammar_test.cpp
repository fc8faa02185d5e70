/*
 * Compiles short scenario texts and checks either the node list that results or the error that
 * stops the compile. Records turns a finished script into rows that are compared whole, so a
 * shifted line number or an extra page break fails just as a wrong kind does. The error cases
 * catch the raised record together with its debug output. Nodes, argument cells and tokens come
 * from shared pools, which must be empty again once a script is gone or its compile has failed.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

using script_test::CatchError;
using script_test::NodeRecord;
using script_test::PoolsEmpty;
using script_test::ProbeScript;
using script_test::Records;

// Each expected row holds line, kind, operator, page number and arguments. The kinds are plain
// numbers, so renumbering them makes the tables fail.
constexpr int kMessage = 1, kGrp = 2, kPst = 9, kJmp = 15, kPjp = 17, kLab = 5, kPage = 34, kReturn = 0;

class Grammar : public script_test::ScriptTest {};

struct CompileCase {
    const char* name;
    std::string script;
    std::vector<NodeRecord> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and names the case in a failure;
// otherwise it would dump the struct's raw bytes.
void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time beside the base that ScriptTest already supplies.
class GrammarTable : public Grammar, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(GrammarTable, CompilesToTheNodes) {
    TextScript script;
    script.Compile(GetParam().script.c_str(), "_start.txt");
    EXPECT_EQ(Records(script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, GrammarTable,
    ::testing::Values(
        CompileCase{"text_blank_text",
                    "あ\nい\n\nう\n",
                    {{3, kMessage, 0, 0, {"あ\nい"}},
                     {4, kPage, 0, 1, {}},
                     {5, kMessage, 0, 0, {"う"}},
                     {5, kReturn, 0, 0, {}}}},
        CompileCase{"leading_blank_lines_make_page_one",
                    "\n\n.GRP BG\n",
                    {{3, kPage, 0, 1, {}}, {4, kGrp, 0, 0, {"BG"}}, {4, kReturn, 0, 0, {}}}},
        CompileCase{"mixed_separators_make_one_page_break",
                    ".GRP A\n\n＃メモ\n\n////x\n\n.GRP B\n",
                    {{2, kGrp, 0, 0, {"A"}}, {7, kPage, 0, 1, {}}, {8, kGrp, 0, 0, {"B"}}, {8, kReturn, 0, 0, {}}}},
        CompileCase{"page_break_line_is_after_the_lookahead",
                    ".JMP A\n\n\n.LAB A\n",
                    {{2, kJmp, 0, 0, {"A"}}, {4, kPage, 0, 1, {}}, {5, kLab, 0, 0, {"A"}}, {5, kReturn, 0, 0, {}}}},
        CompileCase{"node_line_is_one_past_its_statement",
                    "\n\n\n\n.PST x - 3\n",
                    {{5, kPage, 0, 1, {}}, {6, kPst, '-', 0, {"X", "3"}}, {6, kReturn, 0, 0, {}}}},
        CompileCase{"pages_numbered_in_order",
                    "あ\n\nい\n\nう\n\n",
                    {{2, kMessage, 0, 0, {"あ"}},
                     {3, kPage, 0, 1, {}},
                     {4, kMessage, 0, 0, {"い"}},
                     {5, kPage, 0, 2, {}},
                     {6, kMessage, 0, 0, {"う"}},
                     {7, kPage, 0, 3, {}},
                     {7, kReturn, 0, 0, {}}}},
        CompileCase{"empty_script_is_one_return", "", {{1, kReturn, 0, 0, {}}}},
        CompileCase{"comments_leave_their_line_ends",
                    "// head\n.PJP a < 10 l // tail\n",
                    {{2, kPage, 0, 1, {}}, {3, kPjp, '<', 0, {"A", "10", "L"}}, {3, kReturn, 0, 0, {}}}},
        CompileCase{
            "crlf_text",
            "あ\r\nい\r\n\r\n.GRP X\r\n",
            {{3, kMessage, 0, 0, {"あ\nい"}}, {4, kPage, 0, 1, {}}, {5, kGrp, 0, 0, {"X"}}, {5, kReturn, 0, 0, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatementCase {
    const char* line;  // one statement, without its line end
    int kind;
    char op;
    std::vector<std::string> args;
};

TEST_F(Grammar, EveryStatementFormMakesItsNode) {
    const StatementCase cases[] = {
        {"テキスト", 1, 0, {"テキスト"}},
        {".SEL L1 はい", 10, 0, {"L1", "はい"}},
        {".RMS メモ", 11, 0, {"メモ"}},
        {".CLM メモ", 12, 0, {"メモ"}},
        {".GRP bg01", 2, 0, {"BG01"}},
        {".GRP bg01 2", 2, 0, {"BG01", "2"}},
        {".CHR c1", 3, 0, {"C1"}},
        {".CHL c2", 4, 0, {"C2"}},
        {".LGR g", 13, 0, {"G"}},
        {".WAV m1", 8, 0, {"M1"}},
        {".VOI v1", 14, 0, {"V1"}},
        {"@v2", 14, 0, {"V2"}},
        {".S1A e1", 36, 0, {"E1"}},
        {".S1B e1", 37, 0, {"E1"}},
        {".S1M", 38, 0, {}},
        {".S2A e2", 39, 0, {"E2"}},
        {".S2B e2", 40, 0, {"E2"}},
        {".S2M", 41, 0, {}},
        {".FLS 3", 35, 0, {"3"}},
        {".JMP l", 15, 0, {"L"}},
        {".PJP a = b l", 17, '=', {"A", "B", "L"}},
        {".PJP a < 1 l", 17, '<', {"A", "1", "L"}},
        {".PJP a > 1 l", 17, '>', {"A", "1", "L"}},
        {".PST a = 1", 9, '=', {"A", "1"}},
        {".PST a + 1", 9, '+', {"A", "1"}},
        {".PST a - 1", 9, '-', {"A", "1"}},
        {".RSP a", 18, 0, {"A"}},
        {".RST a", 19, 0, {"A"}},
        {".RSX a", 20, 0, {"A"}},
        {".SFS s1", 21, 0, {"S1"}},
        {".DGR d", 31, 0, {"D"}},
        {".DON f", 22, 0, {"F"}},
        {".DOF", 23, 0, {}},
        {".TOF", 24, 0, {}},
        {".IVG 3", 25, 0, {"3"}},
        {".SSL t", 26, 0, {"T"}},
        {".END", 27, 0, {}},
        {".END x", 27, 0, {"X"}},
        {".END1", 28, 0, {}},
        {".END1 x", 28, 0, {"X"}},
        {".END2", 29, 0, {}},
        {".END2 x", 29, 0, {"X"}},
        {".SED", 30, 0, {}},
        {".LAB here", 5, 0, {"HERE"}},
    };
    for (const StatementCase& c : cases) {
        TextScript script;
        script.Compile((std::string(c.line) + "\n").c_str(), "t.txt");
        std::vector<NodeRecord> expected = {{2, c.kind, c.op, 0, c.args}, {2, kReturn, 0, 0, {}}};
        EXPECT_EQ(Records(script), expected) << c.line;
    }
}

// Nothing is run here: compiling alone declares the variables with value 0. Numeric operands and
// jump labels must not be declared along with them.
TEST_F(Grammar, VariableCommandsDeclareTheirVariables) {
    TextScript script;
    script.Compile(".PST x - 3\n.PJP a = 10 l\n.PJP b < c l\n.RSP r\n.DON d\n.PST 5 = 1\n.JMP j\n", "t.txt");
    for (const char* name : {"X", "A", "B", "C", "R", "D"}) EXPECT_EQ(Value(name), 0) << name;
    for (const char* name : {"10", "5", "L", "J"}) EXPECT_FALSE(Value(name).has_value()) << name;
}

TEST_F(Grammar, VeryLongScriptsKeepFullLineNumbers) {
    std::string text(70000, '\n');
    text += ".GRP LAST\n";
    TextScript script;
    script.Compile(text.c_str(), "long.txt");
    ScriptNode* grp = script.LastNode()->PrevNode();
    ASSERT_TRUE(grp->Is(ScriptNodeKind::GRP));
    EXPECT_EQ(grp->line, 70002);
    EXPECT_EQ(script.FirstNode()->line, 70001);
}

TEST_F(Grammar, LongTextBlocksCompileWhole) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "長い行がいくつも続く文章です。\n";
    TextScript script;
    script.Compile(text.c_str(), "t.txt");
    // The block's closing line end is a token of its own and never reaches the argument, so the
    // expected text must lose it too.
    text.pop_back();
    ASSERT_GT(text.size(), 1023u);
    EXPECT_EQ(std::string(script.FirstNode()->Argument(0)), text);
}

struct ErrorCase {
    const char* name;
    std::string script;
    int32_t line;
    std::string message;
    std::string debugLine;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class GrammarErrors : public Grammar, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(GrammarErrors, RaiseWithFileAndLine) {
    const ErrorCase& c = GetParam();
    ProbeScript script;
    auto raised = CatchError([&] { script.Compile(c.script.c_str(), "_start.txt"); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_STREQ(raised->error.source, "_start.txt");
    EXPECT_EQ(raised->error.line, c.line);
    EXPECT_EQ(raised->error.type, 0);
    EXPECT_EQ(raised->error.pointer, nullptr);
    EXPECT_EQ(std::string(raised->error.message), c.message);
    EXPECT_EQ(raised->debugText, c.debugLine);
    // A failed compile leaves no node, argument cell or token behind.
    EXPECT_EQ(script.Count(), 0);
    EXPECT_TRUE(PoolsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, GrammarErrors,
    ::testing::Values(
        ErrorCase{"three_words_after_grp", "あ\n\n.GRP a b c\n", 3, "syntax error", "_start.txt(3): syntax error\n"},
        ErrorCase{"command_without_final_line_end", ".GRP a\n.JMP a", 2, "syntax error",
                  "_start.txt(2): syntax error\n"},
        ErrorCase{"stray_byte", "あ\n=\n", 2, "syntax error", "_start.txt(2): syntax error\n"},
        ErrorCase{"period_before_space", ". GRP\n", 1, "syntax error", "_start.txt(1): syntax error\n"},
        ErrorCase{"unknown_command", "あ\n\n.GRPX bg\n", 3, "コマンド名が違います。",
                  "_start.txt(3): Compile Error: コマンド名が違います。\n"},
        ErrorCase{"rst_needs_one_letter", ".GRP a\n.RST ab\n", 3, "変数名は１文字にして下さい",
                  "_start.txt(3): 変数名は１文字にして下さい\n"},
        ErrorCase{"rsx_needs_one_letter", ".RSX 12\n", 2, "変数名は１文字にして下さい",
                  "_start.txt(2): 変数名は１文字にして下さい\n"},
        ErrorCase{"error_after_many_nodes", std::string(".GRP a b\nあ\n\n.PST x = 1\n.SEL L はい\n") + ".PJP x < 1\n",
                  7, "syntax error", "_start.txt(7): syntax error\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Grammar, ErrorNamesAnEmptyFileWhenNoneIsGiven) {
    TextScript script;
    auto raised = CatchError([&] { script.Compile(".GRP\n", nullptr); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_STREQ(raised->error.source, "");
    EXPECT_EQ(raised->debugText, "(2): syntax error\n");
}

TEST_F(Grammar, LexerErrorIsKeptInTheScript) {
    TextScript script;
    CatchError([&] { script.Compile("\n.BAD\n", "x.txt"); });
    EXPECT_EQ(script.LastCompileError2().line, 2);
    EXPECT_STREQ(script.LastCompileError2().message, "コマンド名が違います。");
}

// The nodes are message, page break, GRP, PST and RETURN; the argument cells are one for the
// message and two each for GRP and PST. The inner block destroys the script first, since the pools
// are still in use while it lives.
TEST_F(Grammar, GameNodesReturnToTheirPool) {
    {
        ProbeScript script;
        script.Compile("あ\n\n.GRP a b\n.PST x + 1\n", "t.txt");
        EXPECT_EQ(GuiNodePool.Live(), 5u);  // with the page break and the RETURN
        EXPECT_EQ(ArgumentPool.Live(), 5u);
        EXPECT_EQ(TokenPool.Live(), 5u);
    }
    EXPECT_TRUE(PoolsEmpty());
}

}  // namespace
