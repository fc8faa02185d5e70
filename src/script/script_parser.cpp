/*
 * Turns grammar actions into statement nodes while keeping every exception on this side of the
 * parser. Lex and Make store what goes wrong and show it as -1 or a null node, so the parser can
 * unwind normally. Once it has returned, RaiseFailure throws a stored exception ahead of a stored
 * syntax message.
 */
#include "script/script_parser.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "script/heap_text.h"
#include "script/script_lexer.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

// Frees the parser's text values when an action is done with them.
class TextValues {
public:
    explicit TextValues(std::initializer_list<char*> texts) : texts_(texts) {}
    ~TextValues() {
        for (char* text : texts_) std::free(text);
    }
    TextValues(const TextValues&) = delete;
    TextValues& operator=(const TextValues&) = delete;
    const std::initializer_list<char*>& Texts() const { return texts_; }

private:
    std::initializer_list<char*> texts_;
};

const char* ParserMessageText(const char* message) {
    if (std::strcmp(message, "memory exhausted") == 0) return "parser stack overflow";
    return message;
}

}  // namespace

int ParseContext::Lex(char** text) {
    *text = nullptr;
    try {
        int token = NextToken(script_.Reader(), token_);
        // token_ is overwritten by the next call, so a text the grammar holds on to needs a copy
        // of its own.
        if (token == TOK_WORD || token == TOK_TEXT) *text = CopyToHeap(token_);
        return token;
    } catch (...) {
        failure_ = std::current_exception();
        return -1;
    }
}

ScriptNode* ParseContext::Make(ScriptNodeKind kind, char op, std::initializer_list<char*> texts, unsigned declareMask,
                               bool oneLetter) {
    // Takes the texts over before anything can throw, so both the failure returns and the normal
    // one free them.
    TextValues values(texts);
    try {
        std::unique_ptr<ScriptNode> node(script_.NewNode());
        node->kind = kind;
        node->op = op;
        // The bit moves along with the arguments: a mask of 2 declares the second text and leaves
        // the first alone.
        unsigned bit = 1;
        for (const char* text : values.Texts()) {
            node->AppendArgument(text);
            if (declareMask & bit) DeclareVariable(text, 0);
            bit <<= 1;
        }
        // The unique_ptr still owns the node here, so a refused statement is freed. The length is
        // in bytes, so a double-byte character is refused as well.
        if (oneLetter && std::strlen(node->Argument(0)) != 1) {
            SyntaxError("変数名は１文字にして下さい");
            return nullptr;
        }
        return node.release();
    } catch (...) {
        failure_ = std::current_exception();
        return nullptr;
    }
}

void ParseContext::Append(ScriptNode* node) { script_.Insert(nullptr, node); }

void ParseContext::SyntaxError(const char* message) {
    // A complaint the parser makes after Lex gave -1 must not hide the failure behind it.
    if (Failed()) return;
    try {
        syntaxMessage_ = ParserMessageText(message);
        syntaxLine_ = script_.Reader().Line();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void ParseContext::RaiseFailure() {
    if (failure_) std::rethrow_exception(failure_);
    ReportSyntaxError(script_, syntaxLine_, syntaxMessage_.empty() ? "syntax error" : syntaxMessage_.c_str());
}
