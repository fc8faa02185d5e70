/*
 * Feeds the lexer one byte at a time from a text it does not own. The skipping and reading helpers
 * all take one byte too many and hand it back through Unget, so Get and Unget must agree on the
 * line count for error lines to stay right. A 0 stands for the end and can be read again and
 * again.
 */
#include "script/script_reader.h"

#include "base/misc.h"

void ScriptReader::Start(const char* text) {
    static const char kEmpty[] = "";
    text_ = text ? text : kEmpty;
    cursor_ = text_;
    line_ = 1;
    pushed_[0] = pushed_[1] = 0xFF;
    pushedCount_ = 0;
}

int ScriptReader::Get() {
    // The byte put back last comes out first, and an LF counts its line again because Unget took
    // it off.
    if (pushedCount_ > 0) {
        int c = pushed_[--pushedCount_];
        pushed_[pushedCount_] = 0xFF;
        if (c == '\n') ++line_;
        return c;
    }
    if (!cursor_ || *cursor_ == '\0') return 0;
    int c = static_cast<unsigned char>(*cursor_++);
    if (c == '\r') {
        if (*cursor_ == '\n') ++cursor_;
        c = '\n';
    }
    if (c == '\n') ++line_;
    return c;
}

void ScriptReader::Unget(int c) {
    // The end of the text is never passed, so a 0 needs no room.
    if (c == 0) return;
    if (pushedCount_ >= kPushBackSize) RaiseError("script", line_, 0, "ScriptReader: push-back stack full");
    pushed_[pushedCount_++] = static_cast<unsigned char>(c);
    if (c == '\n') --line_;
}

void ScriptReader::SkipBlanks() {
    int c;
    do c = Get();
    while (IsScriptBlank(c));
    Unget(c);
}

void ScriptReader::SkipSpace() {
    int c;
    do c = Get();
    while (IsScriptBlank(c) || c == '\n');
    Unget(c);
}

void ScriptReader::SkipLine() {
    int c;
    do c = Get();
    while (c != '\n' && c != 0);
}

void ScriptReader::ReadDigits(std::string& out) {
    out.clear();
    int c;
    while (IsScriptDigit(c = Get())) out.push_back(static_cast<char>(c));
    Unget(c);
}

void ScriptReader::ReadName(std::string& out) {
    out.clear();
    int c;
    while (IsScriptNameChar(c = Get())) out.push_back(static_cast<char>(c));
    Unget(c);
}

int ScriptReader::GetSkippingComments() {
    int c = Get();
    if (c != '/') return c;
    // A lone slash is told by its follower, which goes back: "/a" gives '/' now and 'a' on the
    // next call.
    int d = Get();
    if (d != '/') {
        Unget(d);
        return '/';
    }
    do c = Get();
    while (c != '\n' && c != 0);
    return c;
}
