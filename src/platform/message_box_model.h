#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/message_box.h"

namespace platform {

// The keys a message box answers to.
enum class BoxKey { Return, Escape, Next, Previous, Yes, No };

// A message box's buttons and which of them has the focus, apart from how it is drawn: the focus
// starts on the default button, Return presses the focused one, Escape answers No or Cancel (an
// OK-only box: OK), "y" and "n" answer Yes and No where the box has them.
class MessageBoxModel {
public:
    explicit MessageBoxModel(const MessageBoxRequest& request);

    const std::vector<MessageAnswer>& Answers() const { return answers_; }
    size_t Focus() const { return focus_; }

    // The answer the key gives, or nullopt while the box stays up (a focus move, a key it has no
    // button for).
    std::optional<MessageAnswer> Key(BoxKey key);
    MessageAnswer Press(size_t button) const { return answers_.at(button); }

private:
    std::optional<MessageAnswer> IfPresent(MessageAnswer answer) const;

    std::vector<MessageAnswer> answers_;
    size_t focus_ = 0;
    MessageAnswer escape_;
};

}  // namespace platform
