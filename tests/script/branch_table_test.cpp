/*
 * Checks how a branch table is parsed and how `.IVG key` picks its jump target from it. A table
 * has twenty default lines, one for each key from 0 to 19, then records of a `#key` line, a label
 * line and up to eight conditions. Parsing tests load a table and look at the stored defaults and
 * records; jump tests go through `Target`, which compiles a small script around the IVG and
 * returns the first label reached. The remaining tests pin the text and line number of the errors
 * raised while loading or running.
 */
#include "script/branch_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

using script_test::CatchError;
using script_test::ProbeScript;

// "D7" and the like, built without a literal on the left of operator+ (GCC 12 warns there wrongly).
std::string Label(char prefix, int n) {
    std::string label(1, prefix);
    label += std::to_string(n);
    return label;
}

// The twenty default lines: key k jumps to Dk.
std::string Defaults(int lines = kBranchDefaultCount) {
    // With fewer than twenty lines the later keys are left without a label, which the test of
    // missing entries uses.
    std::string text;
    for (int k = 0; k < lines; ++k) text += Label('D', k) + "\n";
    return text;
}

// A script that runs `prelude`, then IVG of key, and has every default label and `extra` labels.
std::string ScriptFor(const std::string& prelude, const std::string& key, const std::vector<std::string>& extra = {}) {
    // The blank line before each label gives the page break that a jump target needs. Each label
    // block jumps on to FIN, so the run does not fall through into the next label. `prelude` must
    // be empty or end with a line break, or `.IVG` would join its last line.
    std::string text = prelude + ".IVG " + key + "\n";
    for (int k = 0; k < kBranchDefaultCount; ++k) text += "\n.LAB " + Label('D', k) + "\n.JMP FIN\n";
    for (const std::string& label : extra) text += "\n.LAB " + label + "\n.JMP FIN\n";
    return text + "\n.LAB FIN\n";
}

class BranchTable : public script_test::ScriptTest {
protected:
    // The first label reached after the IVG.
    std::string Target(const std::string& table, const std::string& prelude, const std::string& key,
                       const std::vector<std::string>& extra = {}) {
        // Variables are global, so values from an earlier call would otherwise decide this one's
        // conditions.
        ResetState();
        ProbeScript script;
        script.LoadBranchTable(table.c_str(), "iv.txt");
        script.Compile(ScriptFor(prelude, key, extra).c_str(), "_start.txt");
        script.Run(-1);
        // The trace holds the nodes in the order they ran. The label is copied into the returned
        // string before `script` goes away; an empty string means that no label was reached.
        for (const ScriptNode* n : script.trace)
            if (n->Is(ScriptNodeKind::LAB)) return n->Argument(0);
        return "";
    }

    // `At` gives an untyped entry and the cast is unchecked, so `index` must be below the record
    // count, which most callers assert or imply by their table.
    static const BranchRecord& RecordAt(TextScript& script, int32_t index) {
        return *static_cast<const BranchRecord*>(script.BranchRecords().At(index));
    }
};

TEST_F(BranchTable, TwentyLinesAreTheDefaults) {
    TextScript script;
    script.LoadBranchTable(Defaults().c_str(), "iv.txt");
    EXPECT_EQ(script.BranchDefaults().Count(), 20);
    EXPECT_EQ(script.BranchRecords().Count(), 0);
    EXPECT_EQ(Target(Defaults(), "", "5"), "D5");
}

TEST_F(BranchTable, DefaultLinesKeepTheirTextWithoutComments) {
    TextScript script;
    // Leading blanks and tabs are skipped, labels become upper case and CR LF ends a line like LF.
    // The blank before `//` stays part of the text.
    script.LoadBranchTable("  first  rest of line // note\nsecond\r\n\tthird x\n", "iv.txt");
    auto at = [&](int i) { return static_cast<const BranchDefault*>(script.BranchDefaults().At(i)); };
    // Three lines still give twenty entries, so a key from 0 to 19 finds an entry whatever the
    // length of the file.
    ASSERT_EQ(script.BranchDefaults().Count(), 20);
    EXPECT_EQ(at(0)->label, "FIRST");
    EXPECT_EQ(at(0)->text, "rest of line ");
    EXPECT_EQ(at(1)->label, "SECOND");
    EXPECT_EQ(at(2)->label, "THIRD");
    EXPECT_EQ(at(2)->text, "x");
    // Lines past the end of the file give empty defaults.
    EXPECT_EQ(at(3)->label, "");
    EXPECT_EQ(at(19)->label, "");
}

TEST_F(BranchTable, RecordTakenOnlyWhenAllConditionsHold) {
    // The word after `#3` has no effect on the key.
    const std::string table = Defaults() + "#3 anything\nL1\nFLAG == 1\nCNT >= 2\n";
    TextScript script;
    script.LoadBranchTable(table.c_str(), "iv.txt");
    ASSERT_EQ(script.BranchRecords().Count(), 1);
    const BranchRecord& r = RecordAt(script, 0);
    EXPECT_EQ(r.key, 3);
    EXPECT_EQ(r.label, "L1");
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.conditions[0].variable, "FLAG");
    // An operator is stored as one character: `==` as '=' and `>=` as ']'.
    EXPECT_EQ(r.conditions[0].op, '=');
    EXPECT_EQ(r.conditions[0].value, "1");
    EXPECT_EQ(r.conditions[1].op, ']');

    // The record wins with FLAG 1 and CNT 2 or 9. CNT 1 or FLAG 0 breaks one condition and key 3
    // falls back to D3; key 4 does not match the record at all and gives D4.
    EXPECT_EQ(Target(table, ".PST flag = 1\n.PST cnt = 2\n", "3", {"L1"}), "L1");
    EXPECT_EQ(Target(table, ".PST flag = 1\n.PST cnt = 9\n", "3", {"L1"}), "L1");
    EXPECT_EQ(Target(table, ".PST flag = 1\n.PST cnt = 1\n", "3", {"L1"}), "D3");
    EXPECT_EQ(Target(table, ".PST flag = 0\n.PST cnt = 2\n", "3", {"L1"}), "D3");
    EXPECT_EQ(Target(table, ".PST flag = 1\n.PST cnt = 2\n", "4", {"L1"}), "D4");
}

TEST_F(BranchTable, FirstMatchingRecordOfTheKeyWins) {
    const std::string table = Defaults() + "#7\nFIRST\n\n#7\nSECOND\n";
    EXPECT_EQ(Target(table, "", "7", {"FIRST", "SECOND"}), "FIRST");
    // X is undeclared and counts as 0, so the first record fails and the search goes on to the
    // next one with key 7. The missing blank line does no harm, since `#` starts a new record.
    const std::string guarded = Defaults() + "#7\nFIRST\nX == 1\n#7\nSECOND\n";
    EXPECT_EQ(Target(guarded, "", "7", {"FIRST", "SECOND"}), "SECOND");
}

// `stored` is the character expected in the condition, 0 for a spelling that is not an operator.
// Such a condition does not hold, so even `!=` with 3 and 5 gives the default; inequality is
// written `<>`.
struct OperatorCase {
    const char* written;
    char stored;
    bool holdsFor3And5;  // left 3, right 5
};

TEST_F(BranchTable, OperatorsAndTheirCodes) {
    const OperatorCase cases[] = {
        {"==", '=', false}, {"=x", '=', false}, {"<>", '!', true},  {"<<", '<', true},
        {">>", '>', false}, {"<=", '[', true},  {">=", ']', false}, {"=>", '=', false},
        {"<x", 0, false},   {">x", 0, false},   {"!=", 0, false},
    };
    for (const OperatorCase& c : cases) {
        // The left side is the variable A, set to 3 by the prelude, and the right side the number
        // 5. A condition that holds reaches HIT, otherwise key 1 gives D1.
        std::string table = Defaults() + "#1\nHIT\nA " + c.written + " 5\n";
        TextScript script;
        script.LoadBranchTable(table.c_str(), "iv.txt");
        ASSERT_EQ(script.BranchRecords().Count(), 1) << c.written;
        EXPECT_EQ(RecordAt(script, 0).conditions[0].op, c.stored) << c.written;
        std::string expected = c.holdsFor3And5 ? "HIT" : "D1";
        EXPECT_EQ(Target(table, ".PST a = 3\n", "1", {"HIT"}), expected) << c.written;
    }
    // Equal values: '=' with any second character and the two inclusive comparisons hold.
    for (const char* op : {"==", "=>", "=x", "<=", ">="}) {
        // Here the right side is a variable too, so both operands are looked up by name.
        std::string table = Defaults() + "#1\nHIT\nA " + op + " B\n";
        EXPECT_EQ(Target(table, ".PST a = 4\n.PST b = 4\n", "1", {"HIT"}), "HIT") << op;
    }
}

TEST_F(BranchTable, EqualsWithoutBlanksLeavesAnEmptyValue) {
    TextScript script;
    // An operator takes two characters, so in `A=5` the 5 counts as the second half of '=' and
    // nothing is left for the value. The text also ends without a line break, and its last line is
    // still read.
    script.LoadBranchTable((Defaults() + "#2\nL\nA=5").c_str(), "iv.txt");
    const BranchRecord& r = RecordAt(script, 0);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.conditions[0].variable, "A");
    EXPECT_EQ(r.conditions[0].value, "");
    script.BeginRun();
    EXPECT_EQ(LiveVariables.Find(0, ""), nullptr);  // no variable without a name
}

TEST_F(BranchTable, UndeclaredVariablesCompareZeroAndBeginRunCreatesThem) {
    const std::string table = Defaults() + "#1\nZERO\nNEVERSET == 0\nOTHER == 0\n";
    TextScript script;
    script.LoadBranchTable(table.c_str(), "iv.txt");
    // Loading the table alone creates no variables; `BeginRun` does it for the names used in
    // conditions.
    EXPECT_FALSE(Value("NEVERSET").has_value());
    script.BeginRun();
    EXPECT_EQ(Value("NEVERSET"), 0);
    EXPECT_EQ(Value("OTHER"), 0);
    EXPECT_EQ(Target(table, "", "1", {"ZERO"}), "ZERO");
}

// A negative key has 20 added: -1 gives 19 and -20 gives 0. The next lower key, -21, has no entry.
TEST_F(BranchTable, NegativeKeysCountFromTheLastDefault) {
    EXPECT_EQ(Target(Defaults(), ".PST k = 0\n.PST k - 1\n", "K"), "D19");
    EXPECT_EQ(Target(Defaults(), ".PST k = 0\n.PST k - 20\n", "K"), "D0");
}

TEST_F(BranchTable, CommentsAndBlankLinesBetweenRecords) {
    // The comment line inside the record is skipped and does not count as a condition, so the
    // first record has one. An indented `#` is accepted after blank lines.
    const std::string table = Defaults() + "\n\n  #4\nL4 // its label\n// a note\nA == 1 // why\n\n// gap\n#5\nL5\n";
    TextScript script;
    script.LoadBranchTable(table.c_str(), "iv.txt");
    ASSERT_EQ(script.BranchRecords().Count(), 2);
    EXPECT_EQ(RecordAt(script, 0).label, "L4");
    EXPECT_EQ(RecordAt(script, 0).count, 1);
    EXPECT_EQ(RecordAt(script, 1).key, 5);
    EXPECT_EQ(RecordAt(script, 1).count, 0);
}

TEST_F(BranchTable, RecordWithoutKeyDigitsIsKeyZero) {
    TextScript script;
    script.LoadBranchTable((Defaults() + "#\nL0\n").c_str(), "iv.txt");
    EXPECT_EQ(RecordAt(script, 0).key, 0);
}

TEST_F(BranchTable, EightConditionsFit) {
    std::string table = Defaults() + "#1\nALL\n";
    // The variables V0 to V7 are undeclared and read as 0, so all eight conditions hold.
    for (int i = 0; i < 8; ++i) table += Label('V', i) + " == 0\n";
    TextScript script;
    script.LoadBranchTable(table.c_str(), "iv.txt");
    EXPECT_EQ(RecordAt(script, 0).count, 8);
    EXPECT_EQ(Target(table, "", "1", {"ALL"}), "ALL");
}

// `line` counts from 1 in the whole table, so the first line of `records` is 21.
struct FormatErrorCase {
    const char* name;
    std::string records;  // after the 20 default lines
    int32_t line;
};

// Found by GoogleTest through the argument type; it prints the case name in place of raw bytes.
void PrintTo(const FormatErrorCase& c, std::ostream* os) { *os << c.name; }

class BranchFormatErrors : public BranchTable, public ::testing::WithParamInterface<FormatErrorCase> {};

// The error has to agree in three places: the raised record, the debug text and the script's own
// last compile error.
TEST_P(BranchFormatErrors, RaiseAsCompileErrorsOfTheTable) {
    TextScript script;
    std::string table = Defaults() + GetParam().records;
    auto raised = CatchError([&] { script.LoadBranchTable(table.c_str(), "iv.txt"); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_STREQ(raised->error.source, "iv.txt");
    EXPECT_EQ(raised->error.line, GetParam().line);
    EXPECT_STREQ(raised->error.message, "書式が違います");
    EXPECT_EQ(raised->debugText, "iv.txt(" + std::to_string(GetParam().line) + "): Compile Error: 書式が違います\n");
    EXPECT_EQ(script.LastCompileError2().line, GetParam().line);
}

std::string NineConditions() {
    std::string text = "#1\nL\n";
    for (int i = 0; i < 9; ++i) text += Label('V', i) + " == 0\n";
    return text;
}

// An indented `#` right after a comment line is refused, unlike one after blank lines.
INSTANTIATE_TEST_SUITE_P(Tables, BranchFormatErrors,
                         ::testing::Values(FormatErrorCase{"record_without_sharp", "L1\n", 21},
                                           FormatErrorCase{"blank_after_a_comment_line", "// note\n  #1\nL\n", 22},
                                           FormatErrorCase{"ninth_condition_at_its_line", NineConditions(), 31}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that the table has no entry for names the table and the key; an entry whose line the table
// lacks has an empty label, which no jump finds.
TEST_F(BranchTable, KeyWithoutDefaultOrRecordNamesTheTableAndTheKey) {
    struct Case {
        const char* prelude;
        int defaultLines;
        const char* message;
    } cases[] = {
        {".PST k = 20\n", 20, "iv.txt に 20 番の分岐がありません。"},
        {".PST k = 0\n.PST k - 21\n", 20, "iv.txt に -21 番の分岐がありません。"},
        {".PST k = 2147483647\n", 20, "iv.txt に 2147483647 番の分岐がありません。"},
        {".PST k = 19\n", 10, "ラベルが見つかりません。[]"},
    };
    // Keys 20 and -21 lie just outside the range on either side. Key 19 with ten default lines is
    // inside it, so the jump is tried with an empty label and fails with the message of a missing
    // label.
    for (const Case& c : cases) {
        ResetState();
        ProbeScript script;
        script.LoadBranchTable(Defaults(c.defaultLines).c_str(), "iv.txt");
        std::string text = ScriptFor(c.prelude, "K");
        script.Compile(text.c_str(), "_start.txt");
        auto raised = CatchError([&] { script.Run(-1); });
        ASSERT_TRUE(raised.has_value()) << c.prelude;
        EXPECT_STREQ(raised->error.message, c.message);
        // The node that raised is the last one in the trace.
        EXPECT_EQ(raised->error.line, script.trace.back()->line);  // the IVG node
        EXPECT_TRUE(script.trace.back()->Is(ScriptNodeKind::IVG));
    }
}

TEST_F(BranchTable, MissingRecordLabelIsARuntimeErrorAtTheIvgLine) {
    ProbeScript script;
    script.LoadBranchTable((Defaults() + "#1\nNOPE\n").c_str(), "iv.txt");
    script.Compile("あ\n.IVG 1\n", "_start.txt");
    auto raised = CatchError([&] { script.Run(-1); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_STREQ(raised->error.source, "_start.txt");
    // A node's line is one more than its line in the text: `.IVG` is on the second and reports 3.
    // Lines of a table have no such offset.
    EXPECT_EQ(raised->error.line, 3);
    EXPECT_STREQ(raised->error.message, "ラベルが見つかりません。[NOPE]");
    EXPECT_EQ(raised->debugText, "_start.txt(3): Runtime Error: ラベルが見つかりません。[NOPE]\n");
}

// The message names iv.txt even though no table was loaded.
TEST_F(BranchTable, NoTableMeansNoDefaults) {
    ProbeScript script;
    script.Compile(".IVG 0\n", "_start.txt");
    auto raised = CatchError([&] { script.Run(-1); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_STREQ(raised->error.message, "iv.txt に 0 番の分岐がありません。");
}

}  // namespace
