#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Debugger output. Goes to stderr (as UTF-8) when ORVENTIS_DEBUG=1, and to a capture when one is installed.
void DebugOutput(std::string_view cp932Text);

// Collects every debug line written while it lives, from any thread, for tests.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string Text() const;
    void Clear();

private:
    friend void DebugOutput(std::string_view);
    std::string text_;
    DebugCapture* previous_ = nullptr;
};

}  // namespace platform
