/* The scenario grammar. Actions never throw: ParseContext keeps every failure and ParseScript
   raises it once the parser has returned. */
%require "3.8"
%define api.pure full
%define api.prefix {script_yy}
%define api.token.prefix {SCRIPT_}
%param {ParseContext& ctx}

/* A run of separators is reduced only when the next token is no separator: shifting wins the three
   conflicts, so every run makes exactly one page break. */
%expect 3

%code requires {
#include "script/script_parser.h"
}

%code {
#include <cstdlib>

#include "script/script_lexer.h"
#include "script/text_script.h"

int script_yylex(SCRIPT_YYSTYPE* value, ParseContext& ctx);
void script_yyerror(ParseContext& ctx, const char* message);

#define MAKE(out, kind, op, ...)                                                 \
    do {                                                                         \
        (out) = ctx.Make(ScriptNodeKind::kind, (op), {__VA_ARGS__});             \
        if (!(out)) YYABORT;                                                     \
    } while (0)
#define MAKE_DECLARING(out, kind, op, mask, ...)                                 \
    do {                                                                         \
        (out) = ctx.Make(ScriptNodeKind::kind, (op), {__VA_ARGS__}, (mask));     \
        if (!(out)) YYABORT;                                                     \
    } while (0)
#define MAKE_LETTER(out, kind, word)                                             \
    do {                                                                         \
        (out) = ctx.Make(ScriptNodeKind::kind, 0, {(word)}, 0, true);            \
        if (!(out)) YYABORT;                                                     \
    } while (0)
}

%union {
    char* text;
    ScriptNode* node;
}

%token <text> WORD 258 TEXT 259
%token NEWLINE 260
%token SEL 262 RMS 263 CLM 264 GRP 265 CHR 266 CHL 267 LGR 268 WAV 269 VOI 270 JMP 271 RJP 272
%token PJP 273 PST 274 RSP 275 RST 276 RSX 277 SFS 278 DON 279 DOF 280 TOF 281 IVG 282 SSL 283
%token END 284 END1 285 END2 286 SED 287 DGR 288 LAB 289
%token SHARP_LINE 290 SLASH_LINE 291 AT 292
%token FLS 293 S1A 294 S1B 295 S1M 296 S2A 297 S2B 298 S2M 299

%type <node> item statement

%destructor { std::free($$); } <text>
%destructor { delete $$; } <node>

%%

script:
    list
    ;

list:
    %empty
  | list item                       { ctx.Append($2); }
    ;

item:
    statement                       { $$ = $1; }
  | separators                      { MAKE($$, PAGE_BREAK, 0); }
    ;

separators:
    separator
  | separators separator
    ;

separator:
    NEWLINE
  | SHARP_LINE NEWLINE
  | SLASH_LINE NEWLINE
    ;

statement:
    TEXT NEWLINE                    { MAKE($$, MESSAGE, 0, $1); }
  | SEL WORD TEXT NEWLINE           { MAKE($$, SEL, 0, $2, $3); }
  | RMS TEXT NEWLINE                { MAKE($$, RMS, 0, $2); }
  | CLM TEXT NEWLINE                { MAKE($$, CLM, 0, $2); }
  | GRP WORD NEWLINE                { MAKE($$, GRP, 0, $2); }
  | GRP WORD WORD NEWLINE           { MAKE($$, GRP, 0, $2, $3); }
  | CHR WORD NEWLINE                { MAKE($$, CHR, 0, $2); }
  | CHL WORD NEWLINE                { MAKE($$, CHL, 0, $2); }
  | LGR WORD NEWLINE                { MAKE($$, LGR, 0, $2); }
  | WAV WORD NEWLINE                { MAKE($$, WAV, 0, $2); }
  | VOI WORD NEWLINE                { MAKE($$, VOI, 0, $2); }
  | AT WORD NEWLINE                 { MAKE($$, VOI, 0, $2); }
  | S1A WORD NEWLINE                { MAKE($$, S1A, 0, $2); }
  | S1B WORD NEWLINE                { MAKE($$, S1B, 0, $2); }
  | S1M NEWLINE                     { MAKE($$, S1M, 0); }
  | S2A WORD NEWLINE                { MAKE($$, S2A, 0, $2); }
  | S2B WORD NEWLINE                { MAKE($$, S2B, 0, $2); }
  | S2M NEWLINE                     { MAKE($$, S2M, 0); }
  | FLS WORD NEWLINE                { MAKE($$, FLS, 0, $2); }
  | JMP WORD NEWLINE                { MAKE($$, JMP, 0, $2); }
  | RJP WORD NEWLINE                { MAKE($$, RJP, 0, $2); }
  | PJP WORD '=' WORD WORD NEWLINE  { MAKE_DECLARING($$, PJP, '=', 3u, $2, $4, $5); }
  | PJP WORD '<' WORD WORD NEWLINE  { MAKE_DECLARING($$, PJP, '<', 3u, $2, $4, $5); }
  | PJP WORD '>' WORD WORD NEWLINE  { MAKE_DECLARING($$, PJP, '>', 3u, $2, $4, $5); }
  | PST WORD '=' WORD NEWLINE       { MAKE_DECLARING($$, PST, '=', 1u, $2, $4); }
  | PST WORD '+' WORD NEWLINE       { MAKE_DECLARING($$, PST, '+', 1u, $2, $4); }
  | PST WORD '-' WORD NEWLINE       { MAKE_DECLARING($$, PST, '-', 1u, $2, $4); }
  | RSP WORD NEWLINE                { MAKE_DECLARING($$, RSP, 0, 1u, $2); }
  | RST WORD NEWLINE                { MAKE_LETTER($$, RST, $2); }
  | RSX WORD NEWLINE                { MAKE_LETTER($$, RSX, $2); }
  | SFS WORD NEWLINE                { MAKE($$, SFS, 0, $2); }
  | DGR WORD NEWLINE                { MAKE($$, DGR, 0, $2); }
  | DON WORD NEWLINE                { MAKE_DECLARING($$, DON, 0, 1u, $2); }
  | DOF NEWLINE                     { MAKE($$, DOF, 0); }
  | TOF NEWLINE                     { MAKE($$, TOF, 0); }
  | IVG WORD NEWLINE                { MAKE($$, IVG, 0, $2); }
  | SSL WORD NEWLINE                { MAKE($$, SSL, 0, $2); }
  | END WORD NEWLINE                { MAKE($$, END, 0, $2); }
  | END NEWLINE                     { MAKE($$, END, 0); }
  | END1 WORD NEWLINE               { MAKE($$, END1, 0, $2); }
  | END1 NEWLINE                    { MAKE($$, END1, 0); }
  | END2 WORD NEWLINE               { MAKE($$, END2, 0, $2); }
  | END2 NEWLINE                    { MAKE($$, END2, 0); }
  | SED NEWLINE                     { MAKE($$, SED, 0); }
  | LAB WORD NEWLINE                { MAKE($$, LAB, 0, $2); }
    ;

%%

// The lexer's codes and the parser's must agree.
constexpr bool SameCode(int parser, int lexer) { return parser == lexer; }
static_assert(SameCode(SCRIPT_WORD, TOK_WORD) && SameCode(SCRIPT_TEXT, TOK_TEXT) &&
              SameCode(SCRIPT_NEWLINE, TOK_NEWLINE));
static_assert(SameCode(SCRIPT_SEL, TOK_SEL) && SameCode(SCRIPT_DGR, TOK_DGR) && SameCode(SCRIPT_LAB, TOK_LAB));
static_assert(SameCode(SCRIPT_END, TOK_END_CMD) && SameCode(SCRIPT_SHARP_LINE, TOK_SHARP_LINE));
static_assert(SameCode(SCRIPT_SLASH_LINE, TOK_SLASH_LINE) && SameCode(SCRIPT_AT, TOK_AT));
static_assert(SameCode(SCRIPT_FLS, TOK_FLS) && SameCode(SCRIPT_S2M, TOK_S2M));

int script_yylex(SCRIPT_YYSTYPE* value, ParseContext& ctx) {
    int token = ctx.Lex(&value->text);
    return token < 0 ? SCRIPT_SCRIPT_YYerror : token;  // the token prefix applies twice to this name
}

void script_yyerror(ParseContext& ctx, const char* message) { ctx.SyntaxError(message); }

int ParseScript(TextScript& script) {
    ParseContext ctx(script);
    int result = script_yyparse(ctx);
    if (result != 0 || ctx.Failed()) ctx.RaiseFailure();
    return 0;
}
