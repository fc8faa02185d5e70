/*
 * Feeds short texts to a ScriptReader, draws tokens from it with NextToken until TOK_END, and
 * compares codes, token texts and line numbers with fixed expectations. The lexer depends on the
 * reader's push-back for its lookahead, and the line counter follows bytes in both directions, so
 * the line tests cover the two together. The last tests leave the lexer out and drive the reader
 * directly, checking its push-back limit and its comment skipping.
 */
#include "script/script_lexer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "script/script_error.h"

namespace {

using Token = std::pair<int, std::string>;

struct LexResult {
    std::vector<Token> tokens;
    std::vector<int32_t> lines;  // the reader's line after each token
};

LexResult Lex(const std::string& text) {
    ScriptReader reader;
    reader.Start(text.c_str());
    LexResult result;
    std::string value;
    // The bound stops a lexer that never reaches the end from hanging the test; the list then
    // lacks END and the comparison fails.
    for (int guard = 0; guard < 10000; ++guard) {
        int code = NextToken(reader, value);
        result.tokens.emplace_back(code, value);
        result.lines.push_back(reader.Line());
        if (code == TOK_END) break;
    }
    return result;
}

Token W(const char* text) { return {TOK_WORD, text}; }
Token T(const std::string& text) { return {TOK_TEXT, text}; }
// Expects an empty value. Lex passes the same string to each call, so text left over from an
// earlier word would fail the comparison.
Token K(int code) { return {code, ""}; }
const Token NL{TOK_NEWLINE, ""};
const Token END{TOK_END, ""};

struct LexCase {
    const char* name;
    std::string input;
    std::vector<Token> expected;
};

void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, YieldsTheTokens) { EXPECT_EQ(Lex(GetParam().input).tokens, GetParam().expected); }

// Line ends inside a text block belong to its text and only the last becomes a NEWLINE, so three
// text lines give one token with two inner line ends. A block that stops at the end of the input
// still gets its NEWLINE, while a word there does not: compare text_without_final_line_end with
// digits_then_name. Two or three slashes start a comment, four make a TOK_SLASH_LINE that carries
// the rest of the line.
INSTANTIATE_TEST_SUITE_P(
    Snippets, LexerTable,
    ::testing::Values(
        LexCase{"dot_command_and_word", ".grp bg01\n", {K(TOK_GRP), W("BG01"), NL, END}},
        LexCase{"keyword_case_folded", ".Grp x\n", {K(TOK_GRP), W("X"), NL, END}},
        LexCase{"digits_then_name", "12abc", {W("12"), W("ABC"), END}},
        LexCase{"period_before_digit_dropped", ".5\n", {W("5"), NL, END}},
        LexCase{"period_before_space_is_the_space", ". x", {K(' '), W("X"), END}},
        LexCase{"three_text_lines_one_block", "あ\nい\nう\n", {T("あ\nい\nう"), NL, END}},
        LexCase{"blank_start_ends_the_block", "あ\n い\n", {T("あ"), NL, T("い"), NL, END}},
        LexCase{"ascii_start_ends_the_block", "あ\nx\n", {T("あ"), NL, W("X"), NL, END}},
        LexCase{"comment_gives_only_the_line_end", "// note\n", {NL, END}},
        LexCase{"three_slashes_and_a_letter_are_a_comment", "///x y\n", {NL, END}},
        LexCase{"four_slashes_are_a_slash_line", "////any thing\n", {{TOK_SLASH_LINE, "any thing"}, NL, END}},
        LexCase{"single_slash", "/x", {K('/'), W("X"), END}},
        LexCase{"empty_comment_keeps_the_next_line", "//\n.JMP A\n", {NL, K(TOK_JMP), W("A"), NL, END}},
        LexCase{"empty_triple_comment_keeps_the_next_line", "///\n.JMP A\n", {NL, K(TOK_JMP), W("A"), NL, END}},
        LexCase{"comment_at_the_end", "//", {END}},
        LexCase{"text_without_final_line_end", "あいう", {T("あいう"), NL, END}}, LexCase{"empty_script", "", {END}},
        LexCase{"sharp_line", "＃ メモ\n", {{TOK_SHARP_LINE, " メモ"}, NL, END}},
        LexCase{"sharp_line_joins_a_text_block", "あ\n＃い\n", {T("あ\n＃い"), NL, END}},
        LexCase{"other_0x81_character_starts_text", "、あ\n", {T("、あ"), NL, END}},
        LexCase{"at_sign", "@v01\n", {K(TOK_AT), W("V01"), NL, END}},
        LexCase{"name_characters", "a@b_c9 Z", {W("A@B_C9"), W("Z"), END}},
        LexCase{"operators", "= < > + -", {K('='), K('<'), K('>'), K('+'), K('-'), END}},
        LexCase{"other_bytes_as_themselves", "!_", {K('!'), K('_'), END}},
        LexCase{"sel_word_then_text", ".SEL L1 はい\n", {K(TOK_SEL), W("L1"), T("はい"), NL, END}},
        LexCase{"blanks_and_tabs_skipped", " \t.PST\tx = 1 \n", {K(TOK_PST), W("X"), K('='), W("1"), NL, END}},
        LexCase{"crlf_and_lone_cr_are_line_ends", "a\r\nb\rc", {W("A"), NL, W("B"), NL, W("C"), END}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lexer, EveryKeywordHasItsToken) {
    const std::pair<const char*, int> expected[] = {
        {"SEL", 262}, {"RMS", 263}, {"CLM", 264},  {"GRP", 265},  {"CHR", 266}, {"CHL", 267}, {"LGR", 268},
        {"WAV", 269}, {"VOI", 270}, {"JMP", 271},  {"RJP", 272},  {"PJP", 273}, {"PST", 274}, {"RSP", 275},
        {"RST", 276}, {"RSX", 277}, {"SFS", 278},  {"DON", 279},  {"DOF", 280}, {"TOF", 281}, {"IVG", 282},
        {"SSL", 283}, {"END", 284}, {"END1", 285}, {"END2", 286}, {"SED", 287}, {"DGR", 288}, {"LAB", 289},
        {"FLS", 293}, {"S1A", 294}, {"S1B", 295},  {"S1M", 296},  {"S2A", 297}, {"S2B", 298}, {"S2M", 299},
    };
    for (const auto& [name, code] : expected) {
        // Lower case checks the case folding as well, and without a line end the keyword must also
        // be recognized right at the end of the input.
        std::string lower = std::string(".") + name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(Lex(lower).tokens.front().first, code) << name;
    }
}

TEST(Lexer, UnknownDotCommandRaisesWithItsLine) {
    for (const char* input : {".GRPX bg\n", "\n\n.grpx\n", "._GRP\n"}) {
        // The reader lives outside the try block so that the handler can compare its line,
        // unchanged since the throw, with the one in the error.
        ScriptReader reader;
        reader.Start(input);
        std::string value;
        try {
            while (NextToken(reader, value) != TOK_END) {
            }
            ADD_FAILURE() << input;
        } catch (const ScriptError2& e) {
            EXPECT_STREQ(e.message, "コマンド名が違います。");
            EXPECT_EQ(e.line, reader.Line());
        }
    }
}

TEST(Lexer, LineCounterCountsConsumedLineEndsPlusOne) {
    // a CRLF b LF c CR d: every kind of line end counts once.
    LexResult r = Lex("a\r\nb\nc\rd");
    // One value for each of A, NL, B, NL, C, NL, D, END. The byte that ends a word is put back, so
    // A still reports 1 although its CR LF has been looked at.
    std::vector<int32_t> expected = {1, 2, 2, 3, 3, 4, 4, 4};
    EXPECT_EQ(r.lines, expected);

    // A text block puts its closing line end back, so the line counts up only with the NEWLINE.
    r = Lex("あ\nい\n\nx");
    ASSERT_EQ(r.tokens.size(), 5u);
    EXPECT_EQ(r.lines[0], 2);  // after the block of two lines, before its NEWLINE
    EXPECT_EQ(r.lines[1], 3);
    EXPECT_EQ(r.lines[2], 4);  // the blank line
}

TEST(Lexer, LongTokensAreNotCut) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "あ";  // 6000 bytes, far past any fixed buffer
    std::string name(5000, 'q');
    LexResult r = Lex(text + "\n" + name + "\n////" + std::string(2000, 'z') + "\n");
    // Text, name and slash line stand at 0, 2 and 4 with a NEWLINE after each; this check guards
    // the indexing below.
    ASSERT_GE(r.tokens.size(), 6u);
    EXPECT_EQ(r.tokens[0], T(text));
    EXPECT_EQ(r.tokens[2], W(std::string(5000, 'Q').c_str()));
    EXPECT_EQ(r.tokens[4].second.size(), 2000u);
}

// Pushed-back bytes return last in, first out. Putting back a line end lowers the line, here from
// 1 to 0 because that byte was never read, and reading it raises the line again. The refused third
// byte leaves the two waiting ones and the rest of the input intact, as the reads after it show.
TEST(ScriptReaderPushBack, HoldsTwoBytesAndRefusesAThird) {
    ScriptReader reader;
    reader.Start("xyz");
    EXPECT_EQ(reader.Get(), 'x');
    reader.Unget('a');
    reader.Unget('\n');
    EXPECT_EQ(reader.Line(), 0);
    EXPECT_THROW(reader.Unget('b'), ExceptionHandle);
    EXPECT_EQ(reader.Get(), '\n');
    EXPECT_EQ(reader.Get(), 'a');
    EXPECT_EQ(reader.Get(), 'y');
    EXPECT_EQ(reader.Line(), 1);
}

TEST(ScriptReaderComments, GetSkippingCommentsDeliversTheLineEnd) {
    ScriptReader reader;
    reader.Start("a//note\n/b//\nc");
    std::string read;
    for (int c; (c = reader.GetSkippingComments()) != 0;) read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, "a\n/b\nc");
    EXPECT_EQ(reader.Line(), 3);
}

}  // namespace
