#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include "script/script_node.h"

class TextScript;

// What the grammar's actions and its lexer hook work through. Nothing thrown inside may cross the
// generated parser, so failures are kept here and raised once the parser has returned.
class ParseContext {
public:
    explicit ParseContext(TextScript& script) : script_(script) {}

    // The next token for the parser; *text gets a malloc copy for words and texts. A failure is
    // kept and answers -1.
    int Lex(char** text);

    // A statement node with copies of the argument texts, which are freed here in any case.
    // declareMask bit i declares argument i as a variable; oneLetter requires a one-character word.
    // Null after a failure (kept).
    ScriptNode* Make(ScriptNodeKind kind, char op, std::initializer_list<char*> texts, unsigned declareMask = 0,
                     bool oneLetter = false);
    void Append(ScriptNode* node);

    // The parser's own error (the first one counts); its stack-overflow text becomes ours.
    void SyntaxError(const char* message);
    // Raises what was kept: a lexer or action failure as it was thrown, a parser error as its report.
    void RaiseFailure();
    bool Failed() const { return failure_ || !syntaxMessage_.empty(); }

private:
    TextScript& script_;
    std::string token_;
    std::exception_ptr failure_;
    std::string syntaxMessage_;
    int32_t syntaxLine_ = 0;
};
