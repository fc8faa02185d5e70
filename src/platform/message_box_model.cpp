/*
 * Turns key presses on a message box into an answer or a focus move. The constructor fixes the
 * answers and what Escape gives; after that Key changes only the focus.
 */
#include "platform/message_box_model.h"

#include <algorithm>

namespace platform {

MessageBoxModel::MessageBoxModel(const MessageBoxRequest& request) : answers_(AnswersOf(request.buttons)) {
    auto at = std::find(answers_.begin(), answers_.end(), DefaultAnswer(request));
    focus_ = static_cast<size_t>(at - answers_.begin());
    escape_ = answers_[focus_];
    // Without No or Cancel, Escape keeps the default button's answer; where both occur, the later
    // one in shown order wins.
    for (MessageAnswer a : answers_)
        if (a == MessageAnswer::No || a == MessageAnswer::Cancel) escape_ = a;
}

std::optional<MessageAnswer> MessageBoxModel::IfPresent(MessageAnswer answer) const {
    if (std::find(answers_.begin(), answers_.end(), answer) == answers_.end()) return std::nullopt;
    return answer;
}

std::optional<MessageAnswer> MessageBoxModel::Key(BoxKey key) {
    switch (key) {
        case BoxKey::Return:
            return answers_[focus_];
        case BoxKey::Escape:
            return escape_;
        case BoxKey::Next:
            focus_ = (focus_ + 1) % answers_.size();
            return std::nullopt;
        case BoxKey::Previous:
            // The size is added first because the index is unsigned: with three buttons, focus 0
            // goes to (0 + 3 - 1) % 3 = 2.
            focus_ = (focus_ + answers_.size() - 1) % answers_.size();
            return std::nullopt;
        case BoxKey::Yes:
            return IfPresent(MessageAnswer::Yes);
        case BoxKey::No:
            return IfPresent(MessageAnswer::No);
    }
    return std::nullopt;
}

}  // namespace platform
