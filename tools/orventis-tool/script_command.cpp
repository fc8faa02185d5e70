// script check|run: compile a scenario and dump its nodes, or run it with the engine's own commands.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/misc.h"
#include "platform/debug_sink.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "script/script_variables.h"
#include "script/text_script.h"
#include "tool_commands.h"

const char kScriptUsage[] = "script check FILE | script run FILE [--branches IV.TXT] [--max-steps N]";

namespace {

int UsageError() { return ToolFail(std::string("usage: orventis-tool ") + kScriptUsage); }

// The scenario text of a file, or nullopt with why it is not one.
std::optional<std::string> ReadText(const std::string& path, std::string* error) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        *error = CannotRead(path);
        return std::nullopt;
    }
    // Scenario text holds no NUL byte; a data pack or a picture does.
    if (std::find(bytes->begin(), bytes->end(), 0) != bytes->end()) {
        *error = "not scenario text (it holds binary bytes): " + path + "; 'pack list' shows what a data pack holds";
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// One field of a dump line: UTF-8, with line ends and backslashes escaped so a node stays on one line.
std::string Field(const char* cp932) {
    std::string out;
    for (char c : platform::Cp932ToUtf8(cp932 ? cp932 : "")) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

constexpr long kDefaultMaxSteps = 10'000'000;

class TracingScript : public TextScript {
public:
    explicit TracingScript(long maxSteps) : maxSteps_(maxSteps) {}
    ScriptNode* NewNode() override;
    struct StepLimitReached {};
    // Counts one node; a scenario that loops for ever is stopped at the limit.
    void Step() {
        if (++steps_ > maxSteps_) throw StepLimitReached{};
    }

private:
    long maxSteps_;
    long steps_ = 0;
};

// Prints each node's line and kind as it runs.
class TracingNode : public ScriptNode {
public:
    using ScriptNode::ScriptNode;
    ScriptNode* Execute() override {
        static_cast<TracingScript&>(Script()).Step();
        std::printf("%d %d\n", line, static_cast<int>(kind));
        return ScriptNode::Execute();
    }
};

ScriptNode* TracingScript::NewNode() { return new TracingNode(*this); }

// A label defined twice compiles, and jumps go to the first: each repeat is worth a warning.
void WarnAboutRepeatedLabels(const TextScript& script) {
    std::map<std::string, int32_t> first;
    for (ScriptNode* node = script.FirstNode(); node; node = node->NextNode()) {
        if (!node->Is(ScriptNodeKind::LAB) || !node->Argument(0)) continue;
        std::string key = node->Argument(0);
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto [at, added] = first.emplace(key, node->line);
        if (!added)
            std::fprintf(stderr, "warning: label %s at line %d repeats the one at line %d, which jumps go to\n",
                         Field(node->Argument(0)).c_str(), node->line, at->second);
    }
}

// The label a jump node goes to, or null for a node that names none.
const char* JumpLabel(const ScriptNode& node) {
    switch (node.kind) {
        case ScriptNodeKind::JMP:
        case ScriptNodeKind::RJP:
        case ScriptNodeKind::SEL:
            return node.Argument(0);
        case ScriptNodeKind::PJP:
            return node.Argument(2);
        default:
            return nullptr;
    }
}

// Reports each jump to a label the scenario does not have, as the run would when it got there;
// answers how many there are.
int ReportMissingLabels(TextScript& script, const std::string& path) {
    int missing = 0;
    for (ScriptNode* node = script.FirstNode(); node; node = node->NextNode()) {
        const char* label = JumpLabel(*node);
        if (!label) continue;
        bool found = false;
        for (ScriptNode* n = script.FirstNode(); n && !found; n = n->NextNode())
            found = n->Is(ScriptNodeKind::LAB) && n->Argument(0) && platform::EqualsNoCase(n->Argument(0), label);
        if (found) continue;
        std::fprintf(stderr, "%s(%d): %s\n", path.c_str(), node->line,
                     platform::Cp932ToUtf8(std::string("ラベルが見つかりません。[") + label + "]").c_str());
        ++missing;
    }
    return missing;
}

bool HasBranchChoice(TextScript& script) {
    for (ScriptNode* node = script.FirstNode(); node; node = node->NextNode())
        if (node->Is(ScriptNodeKind::IVG)) return true;
    return false;
}

// Runs step and turns an engine error into its report line on stderr.
template <typename Step>
bool RunReportingErrors(Step step) {
    platform::DebugCapture capture;
    try {
        step();
        return true;
    } catch (const ExceptionHandle& e) {
        std::string report = capture.Text().empty() ? std::string(e.message) + "\n" : capture.Text();
        std::fputs(platform::Cp932ToUtf8(report).c_str(), stderr);
        return false;
    }
}

int Check(const std::string& path) {
    std::string error;
    std::optional<std::string> text = ReadText(path, &error);
    if (!text) return ToolFail(error);
    TextScript script;
    std::string name = platform::Utf8ToCp932(path);
    if (!RunReportingErrors([&] { script.Compile(text->c_str(), name.c_str()); })) return 1;
    WarnAboutRepeatedLabels(script);
    if (ReportMissingLabels(script, path) > 0) return 1;
    for (ScriptNode* node = script.FirstNode(); node; node = node->NextNode()) {
        std::printf("%d %d %c %d", node->line, static_cast<int>(node->kind), node->op ? node->op : '-', node->page);
        for (int32_t i = 0; node->Argument(i); ++i) std::printf(" %s", Field(node->Argument(i)).c_str());
        std::printf("\n");
    }
    return 0;
}

int Run(const std::string& path, const std::optional<std::string>& branchesPath, long maxSteps) {
    std::string error;
    std::optional<std::string> text = ReadText(path, &error);
    if (!text) return ToolFail(error);
    std::optional<std::string> branches;
    if (branchesPath) {
        branches = ReadText(*branchesPath, &error);
        if (!branches) return ToolFail(error);
    }
    TracingScript script(maxSteps);
    std::string name = platform::Utf8ToCp932(path);
    bool ok = false;
    try {
        ok = RunReportingErrors([&] {
            if (branches) script.LoadBranchTable(branches->c_str(), platform::Utf8ToCp932(*branchesPath).c_str());
            script.Compile(text->c_str(), name.c_str());
            // A game starts each run with an empty live table, as here.
            LiveVariables.Clear();
            script.Run(-1);
        });
    } catch (const TracingScript::StepLimitReached&) {
        std::fflush(stdout);
        return ToolFail("stopped after " + std::to_string(maxSteps) +
                        " steps: the scenario may loop for ever (--max-steps N sets the limit)");
    }
    std::fflush(stdout);
    if (!ok && !branches && HasBranchChoice(script))
        return ToolFail(
            "the scenario picks its branches (IVG) from a branch table, which was not given: "
            "add --branches IV.TXT (the iv.txt beside the scenario)");
    if (!ok) return 1;
    LiveVariables.ForEach([](const ScriptVariable& v) {
        if (v.type == 0) std::printf("%s=%d\n", Field(v.name).c_str(), v.value.number);
    });
    return 0;
}

}  // namespace

int ScriptCommand(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "check") return Check(args[1]);
    if (args.size() >= 2 && args[0] == "run") {
        std::optional<std::string> branches;
        long maxSteps = kDefaultMaxSteps;
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--branches" && i + 1 < args.size()) {
                branches = args[++i];
            } else if (args[i] == "--max-steps" && i + 1 < args.size()) {
                char* end = nullptr;
                maxSteps = std::strtol(args[++i].c_str(), &end, 10);
                if (*end != '\0' || maxSteps <= 0) return ToolFail("bad --max-steps " + args[i]);
            } else {
                return UsageError();
            }
        }
        return Run(args[1], branches, maxSteps);
    }
    return UsageError();
}
