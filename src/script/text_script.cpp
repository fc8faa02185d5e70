/*
 * Turns scenario text into a linked list of nodes and runs it. Compile has ParseScript fill the
 * list, appends a closing node and numbers the page breaks; Run finds its starting point by those
 * numbers, so compiling comes first. In a run, Execute hands back the node to go on with, and
 * exceptions carry stops and errors out of the loop.
 */
#include "script/text_script.h"

#include "base/misc.h"
#include "platform/text_encoding.h"
#include "script/branch_table.h"
#include "script/name_list.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace {
RunLoopHook g_runLoopHook = nullptr;
}  // namespace

void SetRunLoopHook(RunLoopHook hook) { g_runLoopHook = hook; }

TextScript::TextScript() = default;

TextScript::~TextScript() { DestroyAll(); }

ScriptNode* TextScript::NewNode() { return new ScriptNode(*this); }

int TextScript::BeginRun() {
    CurrentPage = 0;
    DeclareBranchVariables(branchRecords_);
    return SeenScriptNames.Add(BaseNameOf(fileName_).c_str());
}

void TextScript::EndRun() {}

void TextScript::PageStarted() {}

intptr_t TextScript::Notify(int32_t code, intptr_t data, intptr_t extra) { return 0; }

int TextScript::Compile(const char* text, const char* fileName) {
    fileName_ = fileName ? fileName : "";
    reader_.Start(text);
    try {
        ParseScript(*this);
    } catch (const ScriptError& e) {
        DestroyAll();
        lastError_ = e;
        throw ScriptReport(fileName_, kCompileErrorLabel, e);
    } catch (const ScriptError2& e) {
        DestroyAll();
        lastError2_ = e;
        throw ScriptReport(fileName_, kCompileErrorLabel, e);
    } catch (...) {
        // A failed compile leaves no node, cell or token behind.
        DestroyAll();
        // A syntax error comes through here already carrying the file name from ReportSyntaxError,
        // so it passes on unwrapped.
        throw;
    }
    Insert(nullptr, NewNode());  // the RETURN that ends every script
    NumberPages();
    return 0;
}

// Breaks count from 1 in list order, so 0, which BeginRun puts in CurrentPage, matches no break.
void TextScript::NumberPages() {
    int32_t page = 0;
    for (ScriptNode* node = FirstNode(); node; node = node->NextNode())
        if (node->Is(ScriptNodeKind::PAGE_BREAK)) node->page = ++page;
}

ScriptNode* TextScript::FindLabel(const char* name) {
    std::string_view wanted(name ? name : "");
    for (ScriptNode* node = FirstNode(); node; node = node->NextNode()) {
        if (!node->Is(ScriptNodeKind::LAB)) continue;
        const char* label = node->Argument(0);
        if (!label || !platform::EqualsNoCase(label, wanted)) continue;
        ScriptNode* before = node->PrevNode();
        if (before && before->Is(ScriptNodeKind::PAGE_BREAK)) return before;
        // The first label of that name decides: a later duplicate is not tried, even if it does
        // follow a page break.
        RaiseScriptError2(node->line, "ラベルの直前にページ区切りがありません");
    }
    return nullptr;
}

ScriptNode* TextScript::FindJumpableLabel(const char* name) {
    try {
        return FindLabel(name);
    } catch (const ScriptError2&) {
        return nullptr;
    }
}

ScriptNode* TextScript::JumpTarget(const char* label) {
    if (ScriptNode* target = FindLabel(label)) return target;
    RaiseScriptError2(0, "ラベルが見つかりません。[%s]", label ? label : "");
}

ScriptNode* TextScript::NodeAfterPage(int32_t page) const {
    for (ScriptNode* node = FirstNode(); node; node = node->NextNode())
        if (node->Is(ScriptNodeKind::PAGE_BREAK) && node->page == page) return node->NextNode();
    return nullptr;
}

ScriptNode* TextScript::StartNode(int32_t page) {
    if (page == -1) return FirstNode();
    if (ScriptNode* node = NodeAfterPage(page)) return node;
    // The error's line field carries the page number here. Page 0 ends here too; a start at the
    // beginning is asked for with -1.
    RaiseScriptError2(page, "再開できるページが見つかりません");
}

int TextScript::Run(int32_t page) {
    BeginRun();
    int result = 0;
    try {
        ScriptNode* node = StartNode(page);
        if (page != -1) CurrentPage = page;
        // The first page's start copy, as every page separator takes one.
        SnapshotVariables();
        PageStarted();
        while (node) {
            currentNode_ = node;
            node = node->Execute();
            // Also called after the last node, but not after one that leaves by an exception.
            if (g_runLoopHook) g_runLoopHook();
        }
    } catch (const ScriptException& e) {
        // Codes 0 and 1 take a new snapshot and become results 1 and 2; a go-back takes none, and
        // other codes leave the result 0.
        if (e.code == 0 || e.code == 1) {
            SnapshotVariables();
            result = e.code + 1;
        } else if (e.code == 2) {
            result = kRunGoBack;
        }
    } catch (const ScriptError& e) {
        throw ScriptReport(fileName_, kRuntimeErrorLabel, e);
    } catch (const ScriptError2& e) {
        throw ScriptReport(fileName_, kRuntimeErrorLabel, e);
    }
    // Reached after a normal end and after a ScriptException, but skipped when an error leaves as
    // a ScriptReport.
    EndRun();
    return result;
}

void ReportSyntaxError(const TextScript& script, int32_t line, const char* message) {
    RaiseScriptReport(script.FileName(), line, "", message);
}
