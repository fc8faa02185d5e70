#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/rect.h"

namespace platform {
class Window;
}

#define ORVENTIS_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// The window-class name, also the caption of the assertion box.
inline constexpr const char kWindowClassName[] = "ORVENTIS";

// The game window once it exists (not owned; the application frame owns it).
extern platform::Window* MainWindow;

// The error record every fatal or user-visible error is thrown as, by value.
struct ExceptionHandle {
    static constexpr size_t kTextSize = 256;

    char source[kTextSize] = {};
    int32_t line = 0;
    const void* pointer = nullptr;
    char message[kTextSize] = {};
    int32_t type = 0;  // 0 an error to show; 1 a quiet end

    ExceptionHandle& SetSource(const char* file, int32_t sourceLine);
    ExceptionHandle& Format(ExceptionHandle& out, int32_t errorType, const void* errorPointer, const char* format, ...)
        ORVENTIS_PRINTF(5, 6);
    bool IsQuiet() const { return type == 1; }
};

// Raises an ExceptionHandle: source module and line, type, printf-formatted message.
[[noreturn]] void RaiseError(const char* source, int32_t line, int32_t type, const char* format, ...)
    ORVENTIS_PRINTF(4, 5);

// Control flow out of a running game: 0 title, 1 load, 2 go back, 3 redraw in the new font.
struct ScriptException {
    int32_t code = 0;
};

// printf into a fixed buffer of size bytes, cut so that it never ends inside a double-byte character.
void FormatCut(char* buffer, size_t size, const char* format, va_list args);

// A formatted OK box (at most 1023 characters); answers the message box result.
int ErrorBox(platform::Window* owner, const char* caption, const char* format, ...) ORVENTIS_PRINTF(3, 4);

// The Abort/Retry/Ignore assertion box. Abort raises an ExceptionHandle carrying the box text;
// Retry stops in an attached debugger and answers 0; Ignore answers 1.
int AssertBox(const char* expression, const char* file, int line, const char* message);

// Debugger trace, at most 127 characters.
void DebugPrint(const char* format, ...) ORVENTIS_PRINTF(1, 2);

// A line on stderr (and in the debug output), at most 1023 characters: for errors the program goes on after.
void ErrorLine(const char* format, ...) ORVENTIS_PRINTF(1, 2);

// The record of a caught exception (not null): an ExceptionHandle as it is, anything else as an error of
// source "main", so that the program can end with a box instead of aborting.
ExceptionHandle ErrorRecordOf(std::exception_ptr error);

// The six debugger lines of an error record that reaches start-up (nothing for a quiet one).
void DebugPrintException(const ExceptionHandle& e);
// The final error box shown by the entry point (nothing for a quiet one).
void ShowExceptionBox(const ExceptionHandle& e);

// The program's one pseudo-random sequence (0..32767), the same in every run.
int NextRandom();
// Back to the seed of a fresh start, for tests.
void ResetRandomSeed();

// Buffer size of the path helpers.
inline constexpr size_t kMaxPath = 260;

// Splits path into drive, folder, name and extension and rebuilds it into out (kMaxPath bytes),
// taking each non-null part instead of the split one; an empty part removes it.
void ReplacePathParts(char* out, const char* path, const char* drive, const char* folder, const char* name,
                      const char* extension);
std::string ReplacePathParts(const std::string& path, const char* drive, const char* folder, const char* name,
                             const char* extension);

// 1 when name is a regular file (or a link to one) that can be opened for reading, else 0: a folder, a
// FIFO or a device is not a file here, and nothing waits.
int FileExists(const char* name);

// Moves rect so that its left-top corner is (x, y), keeping its size.
void MoveRect(Rect* rect, int32_t x, int32_t y);
