/*
 * Shows a message box by the first means that applies and answers which button was chosen. An
 * active recorder takes the request before all else; then a headless run goes to stderr, then the
 * installed presenter may handle it, and SDL's own box comes last. The presenter, answer source
 * and recorder are process-wide state, read anew at each request. Captions and texts arrive as
 * CP932 and are converted to UTF-8 for output.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

MessageBoxPresenter g_presenter;
MessageAnswerSource g_answerSource;
// The innermost living recorder, not owned; null when there is none.
MessageBoxRecorder* g_recorder = nullptr;

const char* ButtonLabel(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Ok:
            return "OK";
        case MessageAnswer::Cancel:
            return "Cancel";
        case MessageAnswer::Abort:
            return "Abort";
        case MessageAnswer::Retry:
            return "Retry";
        case MessageAnswer::Ignore:
            return "Ignore";
        case MessageAnswer::Yes:
            return "Yes";
        case MessageAnswer::No:
            return "No";
    }
    return "OK";
}

// Also the fallback when SDL cannot show a box, so a message is not lost.
MessageAnswer ShowOnStderr(const MessageBoxRequest& request) {
    std::string caption = Cp932ToUtf8(request.caption);
    std::string text = Cp932ToUtf8(request.text);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // The source may decline by answering nullopt; the request's default button then decides, and
    // the program never waits for input here.
    if (g_answerSource) {
        if (std::optional<MessageAnswer> answer = g_answerSource(request)) return *answer;
    }
    return DefaultAnswer(request);
}

MessageAnswer ShowWithSdl(const MessageBoxRequest& request) {
    std::string caption = Cp932ToUtf8(request.caption);
    std::string text = Cp932ToUtf8(request.text);
    std::vector<MessageAnswer> answers = AnswersOf(request.buttons);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < answers.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        // The enum value doubles as the button id, which lets the pressed id be cast straight back
        // at the end.
        b.buttonid = static_cast<int>(answers[i]);
        b.text = ButtonLabel(answers[i]);
        if (static_cast<int>(i) == request.defaultButton) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (answers[i] == MessageAnswer::Cancel || answers[i] == MessageAnswer::No)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = request.icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                 : request.icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
    // SDL gets bare pointers here, so caption, text and buttons must stay alive and unchanged
    // until the box has closed.
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = 0;
    // SDL reports -1 when the box is closed without a button. That and a failed call both end in
    // the stderr path, which supplies an answer.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0) return ShowOnStderr(request);
    return static_cast<MessageAnswer>(pressed);
}

}  // namespace

// The order matters: it is the order in which buttons are handed to SDL, and defaultButton is an
// index into it.
std::vector<MessageAnswer> AnswersOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {MessageAnswer::Ok};
        case MessageButtons::OkCancel:
            return {MessageAnswer::Ok, MessageAnswer::Cancel};
        case MessageButtons::YesNo:
            return {MessageAnswer::Yes, MessageAnswer::No};
        case MessageButtons::YesNoCancel:
            return {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel};
        case MessageButtons::AbortRetryIgnore:
            return {MessageAnswer::Abort, MessageAnswer::Retry, MessageAnswer::Ignore};
    }
    return {MessageAnswer::Ok};
}

MessageAnswer DefaultAnswer(const MessageBoxRequest& request) {
    std::vector<MessageAnswer> answers = AnswersOf(request.buttons);
    // A negative index counts as 0, and one past the end falls back to the first button. For
    // YesNo, 1 gives No, while 2 gives Yes. The list is never empty, so front() is valid.
    size_t index = request.defaultButton >= 0 ? static_cast<size_t>(request.defaultButton) : 0;
    return index < answers.size() ? answers[index] : answers.front();
}

MessageAnswer ShowMessageBox(const MessageBoxRequest& request) {
    if (g_recorder) {
        // Stored before the callback runs, so the callback already finds the request among those
        // shown.
        g_recorder->shown_.push_back(request);
        return g_recorder->answer_ ? g_recorder->answer_(request) : DefaultAnswer(request);
    }
    if (IsHeadless()) return ShowOnStderr(request);
    if (g_presenter) {
        // nullopt means the presenter could not take the request, and SDL's box follows.
        if (std::optional<MessageAnswer> answer = g_presenter(request)) return *answer;
    }
    return ShowWithSdl(request);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter = std::move(presenter); }

void SetMessageAnswerSource(MessageAnswerSource source) { g_answerSource = std::move(source); }

// Any one sign is enough: an SDL driver without a screen, a non-empty playback variable, or
// neither an X11 nor a Wayland display. The environment is read on each call, so a change takes
// effect at the next box.
bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return true;
    const char* playback = std::getenv("ORVENTIS_PLAYBACK");
    if (playback && *playback) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// Recorders nest: each remembers the one it displaces and the destructor puts that back. They must
// be destroyed in reverse order of creation, or g_recorder would be left pointing at the wrong
// one.
MessageBoxRecorder::MessageBoxRecorder(std::function<MessageAnswer(const MessageBoxRequest&)> answer)
    : answer_(std::move(answer)), previous_(g_recorder) {
    g_recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder() { g_recorder = previous_; }

}  // namespace platform
