#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Debugger output. Goes to stderr (as UTF-8) when ORVENTIS_DEBUG=1, and to a capture when one is installed.
void DebugOutput(std::string_view cp932Text);

// A line for whoever runs the program: always on stderr (as UTF-8), and to a capture like debug lines.
void ErrorOutput(std::string_view cp932Text);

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
    friend void ErrorOutput(std::string_view);
    static void Append(std::string_view cp932Text);
    std::string text_;
    DebugCapture* previous_ = nullptr;
};

}  // namespace platform
