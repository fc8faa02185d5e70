#include "platform/debug_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_encoding.h"

namespace platform {
namespace {
DebugCapture* g_capture = nullptr;

bool DebugToStderr() {
    static const bool enabled = [] {
        const char* v = std::getenv("ORVENTIS_DEBUG");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}
}  // namespace

void DebugOutput(std::string_view cp932Text) {
    if (g_capture) g_capture->text_.append(cp932Text);
    if (DebugToStderr()) {
        std::string utf8 = Cp932ToUtf8(cp932Text);
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        std::fflush(stderr);
    }
}

DebugCapture::DebugCapture() : previous_(g_capture) { g_capture = this; }

DebugCapture::~DebugCapture() { g_capture = previous_; }

}  // namespace platform
