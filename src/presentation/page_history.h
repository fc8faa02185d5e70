#pragma once
#include <cstddef>
#include <deque>

#include "screens/save_slot_format.h"

// The starts of the last pages of a run, oldest first, each as a save slot keeps it, for going back a
// page. A page the player was not shown (commands only, no text or choice) gives way to the next one,
// so that going back always lands on something to read.
class PageHistory {
public:
    static constexpr size_t kDepth = 8;

    void Clear() { starts_.clear(); }
    // The page that begins now; beyond the depth the oldest goes.
    void Record(SlotContents start);
    // The player is shown the newest page (its text waits at its end, or it offers a choice).
    void MarkShown();
    // The start to go back to from the newest page, taken off with it: the page before, or the newest
    // itself when there is none before it. At least one page must have been recorded.
    SlotContents StepBack();
    size_t Count() const { return starts_.size(); }

private:
    struct PageStart {
        SlotContents contents;
        bool shown = false;
    };
    std::deque<PageStart> starts_;
};
