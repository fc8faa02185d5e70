// Truncated and byte-mutated scenarios and branch tables: every load, compile and run ends with an
// answer or an engine error that names its file, and leaves no node, cell or token behind (the
// sanitizer build runs this too).
#include <gtest/gtest.h>

#include <string>

#include "script_test_support.h"

namespace {

using script_test::PoolsEmpty;

// A mutation can turn the scenario into an endless loop; past this many commands the run is ended
// the way a redraw request ends it.
constexpr int kMaxSteps = 500;

class BoundedScript : public TextScript {
public:
    ScriptNode* NewNode() override;
    int steps = 0;
};

class BoundedNode : public ScriptNode {
public:
    explicit BoundedNode(BoundedScript& script) : ScriptNode(script) {}
    ScriptNode* Execute() override {
        if (++static_cast<BoundedScript&>(Script()).steps > kMaxSteps) throw ScriptException{3};
        return ScriptNode::Execute();
    }
    static void* operator new(size_t size) { return GuiNodePool.Alloc(size); }
    static void operator delete(void* pointer) { GuiNodePool.Free(pointer); }
};

ScriptNode* BoundedScript::NewNode() { return new BoundedNode(*this); }

// Every statement form, separators of each kind, comments, CR LF lines, a loop, random and
// conditional jumps and branch-table jumps.
const std::string& Scenario() {
    static const std::string text =
        "// opening\r\n.PST FLAG = 0\r\n.PST N = 0\n\n.LAB START\nあいうえお、一行目。\n二行目も続く。\n"
        ".GRP BG01 2\n.CHR C1\n@V001\n.SEL CHOICE はい\n＃ メモ\n////seg\n\n.LAB LOOP\n.PST N + 1\n"
        ".PJP N < 3 AGAIN\n.RJP R1\n.RJP R2\n.RJP R3\n\n.LAB AGAIN\n.CLM メモ\n.CLM メモ\n.JMP LOOP\n"
        "\n.LAB R1\n.IVG 1\n\n.LAB R2\n.RST N\n.RSX F\n.PST FLAG - 1\n.IVG 2\n\n.LAB R3\n.DON F\n.RSP FLAG\n"
        ".IVG 3\n\n.LAB FIN\n.END\n";
    return text;
}

const std::string& Table() {
    static const std::string text = [] {
        std::string t = "START\n  FIN rest of line // note\n";
        for (int k = 2; k < 20; ++k) t += "FIN\n";
        return t + "#1\nFIN\nFLAG == 0\nN >= 3 // why\n\n// gap\n#2 two\nR3\nFLAG <> 0\n#3\nFIN\n";
    }();
    return text;
}

// Loads, compiles and runs; an error must be the engine's record for one of the two files.
void Exercise(const std::string& table, const std::string& text, const char* what, size_t at) {
    platform::DebugCapture capture;
    {
        BoundedScript script;
        try {
            script.LoadBranchTable(table.c_str(), "iv.txt");
            script.Compile(text.c_str(), "_start.txt");
            LiveVariables.Clear();
            script.Run(-1);
        } catch (const ExceptionHandle& e) {
            std::string source = e.source;
            EXPECT_TRUE(source == "_start.txt" || source == "iv.txt") << what << " at " << at << ": " << source;
            EXPECT_NE(e.message[0], '\0') << what << " at " << at;
        }
    }
    EXPECT_TRUE(PoolsEmpty()) << what << " at " << at;
}

class DamagedScripts : public script_test::ScriptTest {};

TEST_F(DamagedScripts, TheUndamagedFilesRunToTheEnd) {
    BoundedScript script;
    script.LoadBranchTable(Table().c_str(), "iv.txt");
    script.Compile(Scenario().c_str(), "_start.txt");
    LiveVariables.Clear();
    EXPECT_EQ(script.Run(-1), 0);
    EXPECT_LT(script.steps, kMaxSteps);
    EXPECT_TRUE(script.CurrentNode()->Is(ScriptNodeKind::RETURN));
}

// Flips and replaces every byte of text, one at a time, with these.
const unsigned char kMasks[] = {0x01, 0x20, 0x80, 0xFF};
const char kReplacements[] = {'\n', '/', '.', '#', '=', '\x81'};

template <typename Try>
void EveryDamage(const std::string& good, Try attempt) {
    for (size_t length = 0; length < good.size(); ++length) attempt(good.substr(0, length), "cut", length);
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        for (unsigned char mask : kMasks) {
            bad[at] = static_cast<char>(good[at] ^ mask);
            attempt(bad, "flipped", at);
        }
        for (char replacement : kReplacements) {
            bad[at] = replacement;
            attempt(bad, "replaced", at);
        }
    }
}

TEST_F(DamagedScripts, DamagedScenariosCompileOrRaise) {
    EveryDamage(Scenario(), [](const std::string& bad, const char* what, size_t at) {
        ResetState();
        Exercise(Table(), bad, what, at);
    });
}

TEST_F(DamagedScripts, DamagedBranchTablesLoadOrRaise) {
    EveryDamage(Table(), [](const std::string& bad, const char* what, size_t at) {
        ResetState();
        Exercise(bad, Scenario(), what, at);
    });
}

}  // namespace
