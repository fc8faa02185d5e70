/*
 * Builds the script engine's error texts and throws them, either as a bare ScriptError2 or as a
 * report with file and line. Code that finds an error raises the bare form; a caller that knows
 * the file name, such as TextScript::LoadBranchTable, turns it into the report.
 */
#include "script/script_error.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug_sink.h"

namespace {

// Indexed by error code, so the order must match the number each text starts with.
const char* const kScriptErrorTexts[kScriptErrorCodeCount] = {
    "0000: None",
    "0001: 不明なコマンドです",
    "0002: 文字列の書き方に間違いがあります",
    "0003: ラベルはすでに定義されています",
    "0004: ラベルが定義されていません",
    "0005: 使われている変数は存在しません",
    "0006: パラメータの指定に間違いがあります",
    "0007: 対応する IF コマンドがありません",
    "0008: 対応する WHILE / SWITCH コマンドがありません",
    "0009: 計算式に間違いがあります",
    "0010: 音楽番号が範囲を超えています",
    "0011: CG番号が範囲を超えています",
    "0012: CGデータがロードされていません",
    "0013: スプライトが作成されていません",
    "0014: メニューが見つかりません",
    "0015: 文字列以外で全角文字が使われています",
};

// Takes a va_list so that both variadic functions below can share it.
void FormatScriptError2V(ScriptError2* out, int32_t line, const char* format, va_list args) {
    out->line = line;
    FormatCut(out->message, sizeof out->message, format, args);
}

}  // namespace

const char* ScriptErrorText(int32_t code) {
    if (code < 0 || code >= kScriptErrorCodeCount) code = 0;
    return kScriptErrorTexts[code];
}

void FormatScriptError2(ScriptError2* out, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatScriptError2V(out, line, format, args);
    va_end(args);
}

// The message lies inside the thrown object, so it outlives this frame.
void RaiseScriptError2(int32_t line, const char* format, ...) {
    ScriptError2 error;
    va_list args;
    va_start(args, format);
    FormatScriptError2V(&error, line, format, args);
    va_end(args);
    throw error;
}

ExceptionHandle ScriptReport(const std::string& file, int32_t line, const char* label, const char* message) {
    // The first call only measures. The second may write size() + 1 bytes, its NUL landing on the
    // string's own terminator.
    int n = std::snprintf(nullptr, 0, "%s(%d): %s%s\n", file.c_str(), line, label, message);
    std::string report(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(report.data(), report.size() + 1, "%s(%d): %s%s\n", file.c_str(), line, label, message);
    platform::DebugOutput(report);
    ExceptionHandle record;
    // Passed through "%s" because the message may itself contain percent signs. The label goes to
    // the debugger output only.
    record.SetSource(file.c_str(), line).Format(record, 0, nullptr, "%s", message);
    return record;
}

ExceptionHandle ScriptReport(const std::string& file, const char* label, const ScriptError& error) {
    return ScriptReport(file, error.line, label, ScriptErrorText(error.code));
}

ExceptionHandle ScriptReport(const std::string& file, const char* label, const ScriptError2& error) {
    return ScriptReport(file, error.line, label, error.message);
}

void RaiseScriptReport(const std::string& file, int32_t line, const char* label, const char* message) {
    throw ScriptReport(file, line, label, message);
}
