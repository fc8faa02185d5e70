#pragma once
#include <cstdint>
#include <string>

// Byte reader over a NUL-terminated Shift-JIS text held by the caller: folds CR LF and lone CR into
// LF, counts lines and can put back up to two bytes.
class ScriptReader {
public:
    static constexpr int32_t kPushBackSize = 2;

    // Starts over at the first byte of text (null reads as empty), line 1.
    void Start(const char* text);

    // The next byte (0-255); 0 at the end of the text, which is never passed.
    int Get();
    // Puts c back; an LF put back takes its line off again. More than two bytes raise.
    void Unget(int c);

    void SkipBlanks();  // spaces and tabs
    void SkipSpace();   // blanks and line ends
    void SkipLine();    // up to and including the next LF
    void ReadDigits(std::string& out);
    void ReadName(std::string& out);
    // Like Get, but "//" up to the line end is skipped; the LF is delivered.
    int GetSkippingComments();

    int32_t Line() const { return line_; }

private:
    int32_t line_ = 1;
    const char* cursor_ = nullptr;
    const char* text_ = nullptr;
    unsigned char pushed_[kPushBackSize] = {0xFF, 0xFF};
    int32_t pushedCount_ = 0;
};

constexpr bool IsScriptBlank(int c) { return c == ' ' || c == '\t'; }
constexpr bool IsScriptDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsScriptLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Digits, the at sign, upper-case letters, '_' and lower-case letters.
constexpr bool IsScriptNameChar(int c) {
    return IsScriptDigit(c) || (c >= 0x40 && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}
