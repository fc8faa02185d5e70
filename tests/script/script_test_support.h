#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/misc.h"
#include "platform/block_pool.h"
#include "platform/debug_sink.h"
#include "script/name_list.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace script_test {

// What a test reads off one node.
struct NodeRecord {
    int32_t line;
    int kind;
    char op;
    int32_t page;
    std::vector<std::string> args;
    bool operator==(const NodeRecord&) const = default;
};

inline void PrintTo(const NodeRecord& r, std::ostream* os) {
    *os << "{line " << r.line << ", kind " << r.kind << ", op " << (r.op ? r.op : '-') << ", page " << r.page
        << ", args";
    for (const std::string& a : r.args) *os << " [" << a << "]";
    *os << "}";
}

inline NodeRecord RecordOf(const ScriptNode& node) {
    NodeRecord r{node.line, static_cast<int>(node.kind), node.op, node.page, {}};
    for (int32_t i = 0; node.Argument(i); ++i) r.args.emplace_back(node.Argument(i));
    return r;
}

inline std::vector<NodeRecord> Records(const TextScript& script) {
    std::vector<NodeRecord> out;
    for (ScriptNode* n = script.FirstNode(); n; n = n->NextNode()) out.push_back(RecordOf(*n));
    return out;
}

// A game-like script: nodes come from GuiNodePool, every executed node is traced, page breaks take
// the page-start copy and set the current page, and SEL throws a ScriptException when asked to.
class ProbeScript : public TextScript {
public:
    ScriptNode* NewNode() override;
    int BeginRun() override {
        ++beginRuns;
        return TextScript::BeginRun();
    }
    void EndRun() override { ++endRuns; }
    void PageStarted() override {
        startedPages.push_back(CurrentPage);
        snapshotAtStart.clear();
        VariableSnapshot.ForEach([&](const ScriptVariable& v) { snapshotAtStart.push_back(v.name); });
    }

    std::vector<const ScriptNode*> trace;
    std::vector<int> pendingCodes;  // thrown by the next SEL nodes, in order
    int beginRuns = 0;
    int endRuns = 0;
    std::vector<int32_t> startedPages;         // CurrentPage at each PageStarted
    std::vector<std::string> snapshotAtStart;  // the page-start copy's names at the last one

    std::vector<int32_t> TracedLines() const {
        std::vector<int32_t> lines;
        for (const ScriptNode* n : trace) lines.push_back(n->line);
        return lines;
    }
    std::vector<int> TracedKinds() const {
        std::vector<int> kinds;
        for (const ScriptNode* n : trace) kinds.push_back(static_cast<int>(n->kind));
        return kinds;
    }
};

class ProbeNode : public ScriptNode {
public:
    // No fields of its own, like the game's node, so it fits a GuiNodePool block.
    explicit ProbeNode(ProbeScript& script) : ScriptNode(script) {}
    ScriptNode* Execute() override {
        auto& probe = static_cast<ProbeScript&>(Script());
        probe.trace.push_back(this);
        if (Is(ScriptNodeKind::PAGE_BREAK)) {
            SnapshotVariables();
            CurrentPage = page;
        }
        if (Is(ScriptNodeKind::SEL) && !probe.pendingCodes.empty()) {
            int code = probe.pendingCodes.front();
            probe.pendingCodes.erase(probe.pendingCodes.begin());
            throw ScriptException{code};
        }
        return ScriptNode::Execute();
    }
    static void* operator new(size_t size) { return GuiNodePool.Alloc(size); }
    static void operator delete(void* pointer) { GuiNodePool.Free(pointer); }
};
static_assert(sizeof(ProbeNode) <= kGuiNodeBlockSize);

inline ScriptNode* ProbeScript::NewNode() { return new ProbeNode(*this); }

// Resets the process-wide script state around every test.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { ResetState(); }
    void TearDown() override { ResetState(); }
    static void ResetState() {
        LiveVariables.Clear();
        VariableSnapshot.Clear();
        SeenScriptNames.DestroyAll();
        SeenPictureNames.DestroyAll();
        CurrentPage = 0;
        ReplayMode = 0;
        ResetRandomSeed();
    }

    static std::optional<int32_t> Value(const char* name) {
        const ScriptVariable* v = LiveVariables.Find(0, name);
        return v ? std::optional<int32_t>(v->value.number) : std::nullopt;
    }
};

// An ExceptionHandle raised by f, with the debugger lines written meanwhile.
struct RaisedError {
    ExceptionHandle error;
    std::string debugText;
};

inline std::optional<RaisedError> CatchError(const std::function<void()>& f) {
    platform::DebugCapture capture;
    try {
        f();
    } catch (const ExceptionHandle& e) {
        return RaisedError{e, capture.Text()};
    }
    return std::nullopt;
}

inline bool PoolsEmpty() { return TokenPool.Live() == 0 && ArgumentPool.Live() == 0 && GuiNodePool.Live() == 0; }

}  // namespace script_test
