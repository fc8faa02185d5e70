#pragma once
#include <cstdint>
#include <string>

#include "script/node_list.h"
#include "script/script_error.h"
#include "script/script_node.h"
#include "script/script_reader.h"

// What TextScript::Run answers after a go-back request.
inline constexpr int kRunGoBack = 3;

// A compiled scenario: its command nodes, the lexer state while compiling, the branch table and the
// run state. The game derives from it; every node comes from the virtual NewNode.
class TextScript : public NodeList {
public:
    using ScriptError = ::ScriptError;
    using ScriptError2 = ::ScriptError2;

    TextScript();
    ~TextScript() override;

    virtual ScriptNode* NewNode();
    // Prepares a run; answers 1 when the script was started before in this process.
    virtual int BeginRun();
    virtual void EndRun();
    // Runs from the first node (page -1) or from the node after page break `page`. Answers 0 at the
    // end of the list or after ScriptException 3, 1 after ScriptException 0, 2 after 1, and kRunGoBack
    // after the go-back request (2), which the caller carries out.
    virtual int Run(int32_t page);
    virtual intptr_t Notify(int32_t code, intptr_t data, intptr_t extra);
    // A page begins: CurrentPage and the page-start copy are its own. Run calls it for the page it
    // starts at, the page separators for theirs. The base does nothing.
    virtual void PageStarted();

    // Compiles a NUL-terminated text kept alive by the caller; raises ExceptionHandle on any error,
    // and then no node of the failed compile is left.
    int Compile(const char* text, const char* fileName);
    // Parses the "iv.txt" branch table; raises ExceptionHandle on a format error.
    int LoadBranchTable(const char* text, const char* fileName);
    // The page-break node an IVG of key jumps to; raises ScriptError2 when there is none.
    ScriptNode* SelectBranch(int32_t key);
    // The page break before the first LAB of that name, or null; raises ScriptError2 when the label
    // does not follow a page break.
    ScriptNode* FindLabel(const char* name);
    // FindLabel, answering null also for a label that does not follow a page break.
    ScriptNode* FindJumpableLabel(const char* name);
    // FindLabel, raising ScriptError2 {0, "ラベルが見つかりません。[label]"} when it finds nothing;
    // the executing node puts its own line in.
    ScriptNode* JumpTarget(const char* label);

    ScriptNode* FirstNode() const { return static_cast<ScriptNode*>(Head()); }
    ScriptNode* LastNode() const { return static_cast<ScriptNode*>(Tail()); }
    const std::string& FileName() const { return fileName_; }
    ScriptReader& Reader() { return reader_; }
    const ScriptReader& Reader() const { return reader_; }
    ScriptNode* CurrentNode() const { return currentNode_; }
    const ScriptError& LastCompileError() const { return lastError_; }
    const ScriptError2& LastCompileError2() const { return lastError2_; }
    ItemList& BranchDefaults() { return branchDefaults_; }
    ItemList& BranchRecords() { return branchRecords_; }

    // A run can start at page: -1, or a page break that some node follows.
    bool CanStartAt(int32_t page) const { return page == -1 || NodeAfterPage(page); }

private:
    // The node a run at page starts with; raises ScriptError2 {page} when there is none.
    ScriptNode* StartNode(int32_t page);
    ScriptNode* NodeAfterPage(int32_t page) const;
    void NumberPages();

    std::string fileName_;
    ScriptReader reader_;
    ScriptError lastError_;
    ScriptError2 lastError2_;
    // Declared in this order so that the records go before the defaults.
    ItemList branchDefaults_;
    ItemList branchRecords_;
    std::string branchFileName_ = "iv.txt";  // named by the branch errors
    ScriptNode* currentNode_ = nullptr;
};

// Called by the run loop after every node, so that a long stretch of script without a wait still runs
// frames; the game sets it (null, the default: none).
using RunLoopHook = void (*)();
void SetRunLoopHook(RunLoopHook hook);

// The parser: appends the statement nodes of the reader's text to script. Raises ScriptError2 for
// a lexer error (left to Compile) and ExceptionHandle for a syntax error.
int ParseScript(TextScript& script);
// Reports a parser error with the script's file name at line and raises it as ExceptionHandle.
[[noreturn]] void ReportSyntaxError(const TextScript& script, int32_t line, const char* message);
