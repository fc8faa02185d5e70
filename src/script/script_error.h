#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/misc.h"

// A script error by code into the sixteen fixed texts.
struct ScriptError {
    int32_t line = 0;
    int32_t code = 0;
};

// A script error with its own message; what the engine raises itself.
struct ScriptError2 {
    static constexpr size_t kMessageSize = 1024;
    int32_t line = 0;
    char message[kMessageSize] = {};
};

inline constexpr int32_t kScriptErrorCodeCount = 16;

// The text of a ScriptError code; a code outside the table reads as code 0.
const char* ScriptErrorText(int32_t code);

// Fills out with a printf-formatted message, cut to 1023 bytes on a character boundary.
void FormatScriptError2(ScriptError2* out, int32_t line, const char* format, ...) ORVENTIS_PRINTF(3, 4);
// Formats and throws a ScriptError2.
[[noreturn]] void RaiseScriptError2(int32_t line, const char* format, ...) ORVENTIS_PRINTF(2, 3);

inline constexpr char kCompileErrorLabel[] = "Compile Error: ";
inline constexpr char kRuntimeErrorLabel[] = "Runtime Error: ";
// Writes "file(line): <label>message\n" to the debugger output and answers it as an ExceptionHandle of
// type 0 with the file as source.
ExceptionHandle ScriptReport(const std::string& file, int32_t line, const char* label, const char* message);
// The ScriptReport of an error at its line: a ScriptError says its code's text.
ExceptionHandle ScriptReport(const std::string& file, const char* label, const ScriptError& error);
ExceptionHandle ScriptReport(const std::string& file, const char* label, const ScriptError2& error);
// Throws the ScriptReport.
[[noreturn]] void RaiseScriptReport(const std::string& file, int32_t line, const char* label, const char* message);
