/*
 * Sends Shift-JIS text to the innermost capture and, for error lines or with debugging switched
 * on, to stderr as UTF-8. Captures form a stack linked by previous_, and one mutex guards both
 * that stack and the captured text.
 */
#include "platform/debug_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text_encoding.h"

namespace platform {
namespace {
// The sound thread writes debug lines too.
std::mutex g_captureLock;
DebugCapture* g_capture = nullptr;

// The variable is read once, at the first call; changing it later has no effect.
bool DebugToStderr() {
    static const bool enabled = [] {
        const char* v = std::getenv("ORVENTIS_DEBUG");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

void WriteStderr(std::string_view cp932Text) {
    std::string utf8 = Cp932ToUtf8(cp932Text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}
}  // namespace

void DebugOutput(std::string_view cp932Text) {
    DebugCapture::Append(cp932Text);
    if (DebugToStderr()) WriteStderr(cp932Text);
}

void ErrorOutput(std::string_view cp932Text) {
    DebugCapture::Append(cp932Text);
    WriteStderr(cp932Text);
}

void DebugCapture::Append(std::string_view cp932Text) {
    std::lock_guard<std::mutex> guard(g_captureLock);
    if (g_capture) g_capture->text_.append(cp932Text);
}

DebugCapture::DebugCapture() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    previous_ = g_capture;
    g_capture = this;
}

// Captures must end in reverse order of creation, or g_capture would point at a dead one.
DebugCapture::~DebugCapture() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    g_capture = previous_;
}

std::string DebugCapture::Text() const {
    std::lock_guard<std::mutex> guard(g_captureLock);
    return text_;
}

void DebugCapture::Clear() {
    std::lock_guard<std::mutex> guard(g_captureLock);
    text_.clear();
}

}  // namespace platform
