/*
 * Page starts are queued at the back, and going back takes them off the same end.
 */
#include "presentation/page_history.h"

#include <utility>

void PageHistory::Record(SlotContents start) {
    if (!starts_.empty() && !starts_.back().shown) starts_.pop_back();
    starts_.push_back(PageStart{std::move(start), false});
    if (starts_.size() > kDepth) starts_.pop_front();
}

void PageHistory::MarkShown() {
    if (!starts_.empty()) starts_.back().shown = true;
}

// From starts A, B, C it drops C, answers B and leaves only A.
SlotContents PageHistory::StepBack() {
    SlotContents start = std::move(starts_.back().contents);
    starts_.pop_back();
    if (!starts_.empty()) {
        start = std::move(starts_.back().contents);
        starts_.pop_back();
    }
    return start;
}
