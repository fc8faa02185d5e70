/*
 * Supplies the error path, bounded text output, path editing, random numbers and a few small
 * helpers that the rest of the program shares. Errors travel as ExceptionHandle values: RaiseError
 * fills one and throws it, ErrorRecordOf turns whatever was caught back into one, and
 * DebugPrintException and ShowExceptionBox report it unless it is quiet. Nearly all formatted text
 * goes through FormatCut, so fixed buffers stay terminated and do not end in half a double-byte
 * character. Paths are split into parts, selectively replaced and joined again. The random seed is
 * plain shared state without a lock.
 */
#include "base/misc.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/debug_sink.h"
#include "platform/debugger.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

platform::Window* MainWindow = nullptr;

namespace {

uint32_t g_randomSeed = 1;

// Needs size of at least 1, because size - 1 would wrap at 0, and a text that does not overlap
// out.
void CopyCut(char* out, size_t size, const char* text) {
    size_t n = platform::CharBoundaryBefore(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct PathParts {
    std::string drive, folder, name, extension;
};

// Splits like the runtime's path splitter, honouring Shift-JIS trail bytes.
PathParts SplitPath(const char* path) {
    PathParts parts;
    std::string_view p(path);
    // A ':' that follows a lead byte does not make a drive.
    if (p.size() >= 2 && p[1] == ':' && !platform::IsLeadByte(static_cast<unsigned char>(p[0]))) {
        parts.drive.assign(p.substr(0, 2));
        p.remove_prefix(2);
    }
    size_t folderEnd = 0;  // one past the last separator
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        // The trail byte is skipped because it can have the value of '\\'. A lead byte that ends
        // the string has no trail byte and is taken as an ordinary character.
        if (platform::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(p[i])) {
            folderEnd = i + 1;
            // Dots before a separator belong to the folder: "c:/a.b/d" gives drive "c:", folder
            // "/a.b/", name "d" and no extension.
            lastDot = std::string_view::npos;
        } else if (p[i] == '.') {
            lastDot = i;
        }
    }
    parts.folder.assign(p.substr(0, folderEnd));
    if (lastDot != std::string_view::npos) {
        parts.name.assign(p.substr(folderEnd, lastDot - folderEnd));
        // The extension keeps its dot and starts at the last one: "a.tar.gz" gives "a.tar" and
        // ".gz", and ".cfg" gives an empty name.
        parts.extension.assign(p.substr(lastDot));
    } else {
        parts.name.assign(p.substr(folderEnd));
    }
    // Parts longer than the runtime's buffers are cut like them.
    parts.drive.resize(platform::CharBoundaryBefore(parts.drive, 2));
    parts.folder.resize(platform::CharBoundaryBefore(parts.folder, 255));
    parts.name.resize(platform::CharBoundaryBefore(parts.name, 255));
    parts.extension.resize(platform::CharBoundaryBefore(parts.extension, 255));
    return parts;
}

bool EndsWithSeparator(const std::string& folder) {
    if (folder.empty() || !IsSeparator(folder.back())) return false;
    // A trail byte 0x5C of a double-byte character is not a separator.
    size_t i = 0;
    size_t lastStart = 0;
    // Characters can only be told apart from the front, so the walk finds where the last one
    // starts. For the bytes 0x83 0x5C that is 0, not size - 1 = 1, so the final 0x5C is no
    // separator.
    while (i < folder.size()) {
        lastStart = i;
        i += platform::IsLeadByte(static_cast<unsigned char>(folder[i])) ? 2 : 1;
    }
    return lastStart == folder.size() - 1;
}

// Adds the ':', the '/' and the '.' that a replacement part may lack, so "dat" and ".dat" give the
// same path.
std::string MakePath(const PathParts& parts) {
    std::string out;
    if (!parts.drive.empty()) {
        out.push_back(parts.drive[0]);
        out.push_back(':');
    }
    if (!parts.folder.empty()) {
        out += parts.folder;
        if (!EndsWithSeparator(parts.folder)) out.push_back('/');
    }
    out += parts.name;
    if (!parts.extension.empty()) {
        if (parts.extension[0] != '.') out.push_back('.');
        out += parts.extension;
    }
    return out;
}

}  // namespace

ExceptionHandle& ExceptionHandle::SetSource(const char* file, int32_t sourceLine) {
    CopyCut(source, sizeof source, file ? file : "");
    line = sourceLine;
    return *this;
}

// Fills this record and then copies all of it to out, so the source and line must be set
// beforehand. The two may be the same object, as in ErrorRecordOf.
ExceptionHandle& ExceptionHandle::Format(ExceptionHandle& out, int32_t errorType, const void* errorPointer,
                                         const char* format, ...) {
    type = errorType;
    pointer = errorPointer;
    va_list args;
    va_start(args, format);
    FormatCut(message, sizeof message, format, args);
    va_end(args);
    out = *this;
    return out;
}

void RaiseError(const char* source, int32_t line, int32_t type, const char* format, ...) {
    ExceptionHandle e;
    e.SetSource(source, line);
    e.type = type;
    va_list args;
    va_start(args, format);
    FormatCut(e.message, sizeof e.message, format, args);
    va_end(args);
    throw e;
}

ExceptionHandle ErrorRecordOf(std::exception_ptr error) {
    ExceptionHandle record;
    record.SetSource("main", 0);
    try {
        std::rethrow_exception(error);
    } catch (const ExceptionHandle& e) {
        // Returned unchanged, so a quiet end stays quiet.
        return e;
    } catch (const std::bad_alloc&) {
        // Must stand before std::exception, its base class, which would otherwise catch it first.
        record.Format(record, 0, nullptr, "out of memory");
    } catch (const std::exception& e) {
        record.Format(record, 0, nullptr, "unexpected error: %s", e.what());
    } catch (const ScriptException& e) {
        record.Format(record, 0, nullptr, "unexpected error: ScriptException %d", e.code);
    } catch (...) {
        record.Format(record, 0, nullptr, "unexpected error");
    }
    return record;
}

void FormatCut(char* buffer, size_t size, const char* format, va_list args) {
    if (size == 0) return;
    // Formatting uses up a va_list, so it works on a copy and the caller still ends its own.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    if (needed < 0) {
        buffer[0] = '\0';
        return;
    }
    // The result is the length the full text needs. With size 256 and 300 needed, 255 bytes were
    // written, and a character split at that point is dropped whole.
    if (static_cast<size_t>(needed) >= size) {
        size_t n = platform::CharBoundaryBefore(std::string_view(buffer, size - 1), size - 1);
        buffer[n] = '\0';
    }
}

int ErrorBox(platform::Window* owner, const char* caption, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    FormatCut(text, sizeof text, format, args);
    va_end(args);
    platform::MessageBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption ? caption : "";
    request.buttons = platform::MessageButtons::Ok;
    return static_cast<int>(platform::ShowMessageBox(request));
}

int AssertBox(const char* expression, const char* file, int line, const char* message) {
    char text[260];
    if (message)
        std::snprintf(text, sizeof text, "Assert(%s);\nFile %s, line %d.  %s", expression, file, line, message);
    else
        std::snprintf(text, sizeof text, "Assert(%s);\nFile %s, line %d.", expression, file, line);
    // snprintf cuts at a byte, so half a character may be left at the end.
    text[platform::CharBoundaryBefore(text, std::strlen(text))] = '\0';
    platform::MessageBoxRequest request;
    request.owner = MainWindow;
    request.text = text;
    request.caption = kWindowClassName;
    request.buttons = platform::MessageButtons::AbortRetryIgnore;
    request.icon = platform::MessageIcon::Error;
    switch (platform::ShowMessageBox(request)) {
        case platform::MessageAnswer::Abort:
            // The text goes in as an argument because the expression may contain '%'. RaiseError
            // does not return, so control cannot fall into the Retry case.
            RaiseError("misc", 55, 0, "%s", text);
        case platform::MessageAnswer::Retry:
            platform::BreakIntoDebugger();
            return 0;
        default:
            return 1;
    }
}

void DebugPrint(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    FormatCut(text, sizeof text, format, args);
    va_end(args);
    platform::DebugOutput(text);
}

void ErrorLine(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    FormatCut(text, sizeof text, format, args);
    va_end(args);
    platform::ErrorOutput(text);
}

void DebugPrintException(const ExceptionHandle& e) {
    if (e.IsQuiet()) return;
    // Each field has its own call, so the limit of DebugPrint applies to each line and not to the
    // whole record.
    DebugPrint("Exception Error:\n");
    DebugPrint("    Type: %d\n", e.type);
    DebugPrint("  Source: %s\n", e.source);
    DebugPrint("    Line: %d\n", e.line);
    DebugPrint("     Ptr: %p\n", e.pointer);
    DebugPrint(" Message: %s\n", e.message);
}

void ShowExceptionBox(const ExceptionHandle& e) {
    if (e.IsQuiet()) return;
    ErrorBox(nullptr, "Orventis Exception Error", "Type: %d\r\nSource: %s\r\nLine: %d\r\nPtr: %p\r\nMessage: %s",
             e.type, e.source, e.line, e.pointer, e.message);
}

int NextRandom() {
    // Unsigned arithmetic wraps at 32 bits by design of the sequence. From seed 1 the state
    // becomes 2745024, and its bits 16 to 30 give 41.
    g_randomSeed = g_randomSeed * 214013u + 2531011u;
    return static_cast<int>((g_randomSeed >> 16) & 0x7FFF);
}

void ResetRandomSeed() { g_randomSeed = 1; }

void ReplacePathParts(char* out, const char* path, const char* drive, const char* folder, const char* name,
                      const char* extension) {
    // The result is built apart from out, so out may be the same buffer as path or a part. It is
    // cut to 259 bytes.
    std::string built = ReplacePathParts(std::string(path ? path : ""), drive, folder, name, extension);
    CopyCut(out, kMaxPath, built.c_str());
}

// With "a/b.txt", extension "dat" gives "a/b.dat", "" gives "a/b" and null keeps ".txt".
std::string ReplacePathParts(const std::string& path, const char* drive, const char* folder, const char* name,
                             const char* extension) {
    PathParts parts = SplitPath(path.c_str());
    if (drive) parts.drive = drive;
    if (folder) parts.folder = folder;
    if (name) parts.name = name;
    if (extension) parts.extension = extension;
    return MakePath(parts);
}

int FileExists(const char* name) {
    return name && platform::File::Open(name, platform::File::Mode::ReadExisting) ? 1 : 0;
}

void MoveRect(Rect* rect, int32_t x, int32_t y) {
    // The size must be taken before left and top change. Moving (10, 20, 110, 70) to (0, 5) keeps
    // 100 by 50 and gives (0, 5, 100, 55).
    int32_t width = rect->right - rect->left;
    int32_t height = rect->bottom - rect->top;
    rect->left = x;
    rect->top = y;
    rect->right = x + width;
    rect->bottom = y + height;
}
