// script check|run: compile a scenario and dump its nodes, or run it with the engine's own commands.
#include <cstdio>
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

const char kScriptUsage[] = "script check FILE | script run FILE [--branches IV.TXT]";

namespace {

int UsageError() { return ToolFail(std::string("usage: orventis-tool ") + kScriptUsage); }

std::optional<std::string> ReadText(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) return std::nullopt;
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

// Prints each node's line and kind as it runs.
class TracingNode : public ScriptNode {
public:
    using ScriptNode::ScriptNode;
    ScriptNode* Execute() override {
        std::printf("%d %d\n", line, static_cast<int>(kind));
        return ScriptNode::Execute();
    }
};

class TracingScript : public TextScript {
public:
    ScriptNode* NewNode() override { return new TracingNode(*this); }
};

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
    std::optional<std::string> text = ReadText(path);
    if (!text) return ToolFail("cannot read " + path);
    TextScript script;
    std::string name = platform::Utf8ToCp932(path);
    if (!RunReportingErrors([&] { script.Compile(text->c_str(), name.c_str()); })) return 1;
    for (ScriptNode* node = script.FirstNode(); node; node = node->NextNode()) {
        std::printf("%d %d %c %d", node->line, static_cast<int>(node->kind), node->op ? node->op : '-', node->page);
        for (int32_t i = 0; node->Argument(i); ++i) std::printf(" %s", Field(node->Argument(i)).c_str());
        std::printf("\n");
    }
    return 0;
}

int Run(const std::string& path, const std::optional<std::string>& branchesPath) {
    std::optional<std::string> text = ReadText(path);
    if (!text) return ToolFail("cannot read " + path);
    std::optional<std::string> branches;
    if (branchesPath) {
        branches = ReadText(*branchesPath);
        if (!branches) return ToolFail("cannot read " + *branchesPath);
    }
    TracingScript script;
    std::string name = platform::Utf8ToCp932(path);
    bool ok = RunReportingErrors([&] {
        if (branches) script.LoadBranchTable(branches->c_str(), platform::Utf8ToCp932(*branchesPath).c_str());
        script.Compile(text->c_str(), name.c_str());
        // A game starts each run with an empty live table, as here.
        LiveVariables.Clear();
        script.Run(-1);
    });
    std::fflush(stdout);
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
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--branches" && i + 1 < args.size())
                branches = args[++i];
            else
                return UsageError();
        }
        return Run(args[1], branches);
    }
    return UsageError();
}
