/*
 * Splits script text into tokens for the parser, one per NextToken call. The first byte after any
 * blanks decides the case: a lead byte starts a text block, a slash a comment or slash line, a
 * period a command name, and a byte with no case of its own is its own token. The helpers read one
 * byte too far to find an end and push it back, so line ends still come out as NEWLINE tokens.
 */
#include "script/script_lexer.h"

#include "platform/text_encoding.h"
#include "script/script_error.h"

// The count must match the entries: a slot left over would hold a null name, which FindKeyword
// would pass on to the comparison.
const ScriptKeyword KeywordTable[kScriptKeywordCount] = {
    {"SEL", TOK_SEL},   {"RMS", TOK_RMS}, {"CLM", TOK_CLM}, {"GRP", TOK_GRP}, {"CHR", TOK_CHR},     {"CHL", TOK_CHL},
    {"LGR", TOK_LGR},   {"WAV", TOK_WAV}, {"VOI", TOK_VOI}, {"JMP", TOK_JMP}, {"RJP", TOK_RJP},     {"PJP", TOK_PJP},
    {"PST", TOK_PST},   {"RSP", TOK_RSP}, {"RST", TOK_RST}, {"RSX", TOK_RSX}, {"SFS", TOK_SFS},     {"DON", TOK_DON},
    {"DOF", TOK_DOF},   {"TOF", TOK_TOF}, {"IVG", TOK_IVG}, {"SSL", TOK_SSL}, {"END", TOK_END_CMD}, {"END1", TOK_END1},
    {"END2", TOK_END2}, {"SED", TOK_SED}, {"DGR", TOK_DGR}, {"LAB", TOK_LAB}, {"FLS", TOK_FLS},     {"S1A", TOK_S1A},
    {"S1B", TOK_S1B},   {"S1M", TOK_S1M}, {"S2A", TOK_S2A}, {"S2B", TOK_S2B}, {"S2M", TOK_S2M},
};

int FindKeyword(const std::string& name) {
    // Whole names are compared, so END does not match END1. Keyword tokens start at 262, which
    // leaves 0 free for "not found".
    for (const ScriptKeyword& k : KeywordTable)
        if (platform::EqualsNoCase(name, k.name)) return k.token;
    return 0;
}

namespace {

bool IsLead(int c) { return platform::IsLeadByte(static_cast<unsigned char>(c)); }

// The rest of the line; the LF stays unread.
void CollectRestOfLine(ScriptReader& reader, std::string& value) {
    int c;
    while ((c = reader.Get()) != '\n' && c != 0) value.push_back(static_cast<char>(c));
    reader.Unget(c);
}

// Consecutive lines whose first byte is a lead byte, joined by LF; the LF that ends the block is put
// back for the NEWLINE token.
void ReadTextBlock(ScriptReader& reader, std::string& value) {
    for (;;) {
        int c;
        while ((c = reader.Get()) != '\n' && c != 0) value.push_back(static_cast<char>(c));
        if (c == 0) break;
        // Peeks at the next line's first byte to decide whether the block goes on; the byte is put
        // back in either case.
        int first = reader.Get();
        reader.Unget(first);
        if (!IsLead(first)) break;
        value.push_back('\n');
    }
    // Also done when the input ended without an LF, so a text block is followed by a line end
    // there too.
    reader.Unget('\n');
}

// After "//" or "///" and the byte that showed it is a comment: skip to the line end.
void SkipComment(ScriptReader& reader, int lastRead) {
    // The line end was already read here; without this return the loop below would go on and
    // swallow the following line.
    if (lastRead == '\n' || lastRead == 0) {  // an empty comment ends on its own line
        reader.Unget(lastRead);
        return;
    }
    int c;
    while ((c = reader.Get()) != '\n' && c != 0) {
    }
    reader.Unget(c);
}

// After a '/' was read: answers -1 when a comment was skipped, else the token.
int ReadSlashes(ScriptReader& reader, std::string& value) {
    int c = reader.Get();
    if (c != '/') {
        reader.Unget(c);
        return '/';
    }
    // Two or three slashes start a comment and four a slash line: "//a" and "///a" are skipped,
    // while "////a" gives TOK_SLASH_LINE with value "a".
    for (int slashes = 2; slashes < 4; ++slashes) {
        c = reader.Get();
        if (c != '/') {
            SkipComment(reader, c);
            return -1;
        }
    }
    CollectRestOfLine(reader, value);
    return TOK_SLASH_LINE;
}

int ReadDotCommand(ScriptReader& reader, std::string& value, int* c) {
    int a = reader.Get();
    // Without a name after it, the period yields to the byte that follows, which NextToken then
    // classifies: ".5" reads as the word "5".
    if (!IsScriptLetter(a) && a != '_') {
        *c = a;  // the period is dropped
        return -1;
    }
    reader.Unget(a);
    std::string name;
    reader.ReadName(name);
    platform::UpperCaseMultibyte(name);
    if (int token = FindKeyword(name)) return token;
    RaiseScriptError2(reader.Line(), "コマンド名が違います。");
}

}  // namespace

int NextToken(ScriptReader& reader, std::string& value) {
    for (;;) {
        // Cleared on each pass, so nothing carries over from the caller's last token or a skipped
        // comment.
        value.clear();
        reader.SkipBlanks();
        int c = reader.Get();
        if (c == 0) return TOK_END;
        if (c == 0x81) {
            int b = reader.Get();
            if (b == 0x94) {  // "＃"
                CollectRestOfLine(reader, value);
                return TOK_SHARP_LINE;
            }
            // Not the sharp sign, so the second byte goes back first and the lead byte after it,
            // and the text block reads the character whole.
            reader.Unget(b);
        }
        if (IsLead(c)) {
            reader.Unget(c);
            ReadTextBlock(reader, value);
            return TOK_TEXT;
        }
        if (c == '\n') return TOK_NEWLINE;
        if (c == '@') return TOK_AT;
        if (c == '/') {
            int token = ReadSlashes(reader, value);
            if (token < 0) continue;
            return token;
        }
        if (c == '.') {
            int token = ReadDotCommand(reader, value, &c);
            if (token >= 0) return token;
        }
        if (IsScriptDigit(c)) {
            reader.Unget(c);
            reader.ReadDigits(value);
            return TOK_WORD;
        }
        if (IsScriptLetter(c)) {
            reader.Unget(c);
            reader.ReadName(value);
            platform::UpperCaseMultibyte(value);
            return TOK_WORD;
        }
        return c;
    }
}
