#pragma once
#include <string>

#include "script/script_reader.h"

// Token codes handed to the parser; codes below 256 are the byte itself. 261 is never produced.
enum ScriptTokenCode : int {
    TOK_END = 0,
    TOK_WORD = 258,
    TOK_TEXT = 259,
    TOK_NEWLINE = 260,
    TOK_SEL = 262,
    TOK_RMS,
    TOK_CLM,
    TOK_GRP,
    TOK_CHR,
    TOK_CHL,
    TOK_LGR,
    TOK_WAV,
    TOK_VOI,
    TOK_JMP,
    TOK_RJP,
    TOK_PJP,
    TOK_PST,
    TOK_RSP,
    TOK_RST,
    TOK_RSX,
    TOK_SFS,
    TOK_DON,
    TOK_DOF,
    TOK_TOF,
    TOK_IVG,
    TOK_SSL,
    TOK_END_CMD,
    TOK_END1,
    TOK_END2,
    TOK_SED,
    TOK_DGR,
    TOK_LAB = 289,
    TOK_SHARP_LINE = 290,
    TOK_SLASH_LINE = 291,
    TOK_AT = 292,
    TOK_FLS = 293,
    TOK_S1A,
    TOK_S1B,
    TOK_S1M,
    TOK_S2A,
    TOK_S2B,
    TOK_S2M = 299,
};

struct ScriptKeyword {
    const char* name;
    int token;
};
inline constexpr int kScriptKeywordCount = 35;
extern const ScriptKeyword KeywordTable[kScriptKeywordCount];

// The keyword's token for an upper-case name, or 0.
int FindKeyword(const std::string& name);

// Reads the next token. value receives the text of a TOK_WORD (upper-cased) or TOK_TEXT (lines joined
// by LF), and the rest of the line for TOK_SHARP_LINE and TOK_SLASH_LINE; it is empty otherwise.
// An unknown dot command raises ScriptError2 "コマンド名が違います。".
int NextToken(ScriptReader& reader, std::string& value);
