#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore };
enum class MessageIcon { None, Error, Warning, Information, Question };

// Answers keep the numbers the engine compares with.
enum class MessageAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    Window* owner = nullptr;  // not owned; null for a box without an owner
    std::string text;         // CP932
    std::string caption;      // CP932
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0;  // index into the buttons, 0 = first
};

// The answers of a box's buttons, in the order they are shown.
std::vector<MessageAnswer> AnswersOf(MessageButtons buttons);

// The answer a box gives when nobody is asked (headless runs): its default button.
MessageAnswer DefaultAnswer(const MessageBoxRequest& request);

// Shows a message box and waits for the answer. Inside a window the window layer's presenter draws
// it; without one SDL shows it; headless runs print it to stderr and take the scripted answer.
MessageAnswer ShowMessageBox(const MessageBoxRequest& request);

// A presenter answers a box or declines (nullopt) so the next way is tried.
using MessageBoxPresenter = std::function<std::optional<MessageAnswer>(const MessageBoxRequest&)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Scripted answers for headless runs (the playback driver installs one).
using MessageAnswerSource = std::function<std::optional<MessageAnswer>(const MessageBoxRequest&)>;
void SetMessageAnswerSource(MessageAnswerSource source);

// True when no display may be used: SDL's dummy or offscreen video driver, a playback run, or no display.
bool IsHeadless();

// Records every box shown while it lives and answers with the given function (or the default), for tests.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::function<MessageAnswer(const MessageBoxRequest&)> answer = nullptr);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRequest>& Shown() const { return shown_; }

private:
    friend MessageAnswer ShowMessageBox(const MessageBoxRequest&);
    std::vector<MessageBoxRequest> shown_;
    std::function<MessageAnswer(const MessageBoxRequest&)> answer_;
    MessageBoxRecorder* previous_;
};

}  // namespace platform
