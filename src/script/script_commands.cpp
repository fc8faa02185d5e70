// The engine's own commands: variables, jumps and the branch table.
#include "base/misc.h"
#include "platform/text_encoding.h"
#include "script/presentation_state.h"
#include "script/script_node.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

constexpr int32_t kRandomJumpCount = 3;

const char* Text(const char* argument) { return argument ? argument : ""; }

// A name with no live variable yet is set to 0 first, so PST and RSP work on names no earlier
// command has set.
ScriptVariable* FindOrCreate(const char* name) {
    if (ScriptVariable* record = LiveVariables.Find(0, name)) return record;
    return LiveVariables.Set(name, 0);
}

bool StartsWithDigit(const char* text) { return text[0] >= '0' && text[0] <= '9'; }

// Adds as unsigned because signed overflow is undefined in C++; 2147483647 + 1 wraps to
// -2147483648.
int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrappingSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Zeroes the type 0 variables whose first letter matches (equal true, for RST) or differs (equal
// false, for RSX), ignoring ASCII case. Other types keep their values. With a null or empty
// letter, wanted is NUL, which no non-empty name starts with.
void ZeroWhereFirstLetter(const char* letter, bool equal) {
    char wanted = platform::AsciiUpper(Text(letter)[0]);
    LiveVariables.ForEach([&](ScriptVariable& record) {
        if (record.type != 0) return;
        bool same = platform::AsciiUpper(Text(record.name)[0]) == wanted;
        if (same == equal) record.value.number = 0;
    });
}

}  // namespace

ScriptNode* ScriptNode::Execute() {
    try {
        return ExecuteEngineCommand();
    } catch (ScriptError& e) {
        // The node's own line replaces the one the error carries, as code called below may not
        // know it. The plain throw passes on the same object, so the change is kept.
        e.line = line;
        throw;
    } catch (ScriptError2& e) {
        e.line = line;
        throw;
    }
}

ScriptNode* ScriptNode::JumpTo(const char* label) const { return script_->JumpTarget(Text(label)); }

ScriptNode* ScriptNode::ExecuteEngineCommand() {
    switch (kind) {
        case ScriptNodeKind::PST: {
            if (ReplayMode) break;
            ScriptVariable* record = FindOrCreate(Text(Argument(0)));
            const char* value = Text(Argument(1));
            // A sign is not a digit, so "-5" raises the error; lowering a variable by 5 takes op
            // '-' with "5".
            if (!StartsWithDigit(value)) RaiseScriptError2(line, "数値を指定してください。");
            int32_t n = DecimalToInt(value);
            if (op == '+')
                record->value.number = WrappingAdd(record->value.number, n);
            else if (op == '-')
                record->value.number = WrappingSub(record->value.number, n);
            else if (op == '=')
                record->value.number = n;
            break;
        }
        case ScriptNodeKind::CLM: {
            // A run of CLM nodes counts as one: all are passed over, and null is answered when the
            // script ends with them.
            ScriptNode* node = NextNode();
            while (node && node->Is(ScriptNodeKind::CLM)) node = node->NextNode();
            return node;
        }
        case ScriptNodeKind::JMP:
            return JumpTo(Argument(0));
        case ScriptNodeKind::RJP: {
            // The spare fourth slot lets the loop see a fourth RJP in a row, so a run of four or
            // more is rejected just like one of fewer than three.
            ScriptNode* choices[kRandomJumpCount + 1] = {};
            int32_t count = 0;
            for (ScriptNode* node = this; node && node->Is(ScriptNodeKind::RJP) && count <= kRandomJumpCount;
                 node = node->NextNode())
                choices[count++] = node;
            if (count != kRandomJumpCount) RaiseScriptError2(line, "RJP: ジャンプ先を３つ指定してください。");
            // The remainder 0, 1 or 2 picks one of the three nodes, and only that node's label is
            // used.
            return JumpTo(choices[NextRandom() % kRandomJumpCount]->Argument(0));
        }
        case ScriptNodeKind::PJP: {
            if (ReplayMode) break;
            int32_t x = GetOperandValue(Text(Argument(0)), 0);
            int32_t y = GetOperandValue(Text(Argument(1)), 0);
            // With an op other than these three, holds stays false and the run goes on with the
            // next node.
            bool holds = (op == '<' && x < y) || (op == '=' && x == y) || (op == '>' && x > y);
            if (holds) return JumpTo(Argument(2));
            break;
        }
        case ScriptNodeKind::RSP:
            FindOrCreate(Text(Argument(0)))->value.number = 0;
            break;
        case ScriptNodeKind::RST:
            ZeroWhereFirstLetter(Argument(0), true);
            break;
        case ScriptNodeKind::RSX:
            ZeroWhereFirstLetter(Argument(0), false);
            break;
        case ScriptNodeKind::IVG:
            // The selected node is answered as it is, without falling back to NextNode, so a null
            // here ends the run.
            return script_->SelectBranch(GetOperandValue(Text(Argument(0)), 0));
        default:
            break;
    }
    return NextNode();
}
