#pragma once
#include <memory>

#include "base/act.h"

// Frees an action made for one wait, also when an exception leaves the wait.
struct FreeActDeleter {
    void operator()(ACT* act) const {
        if (act) FreeACT(act);
    }
};
using ActPtr = std::unique_ptr<ACT, FreeActDeleter>;

// Ticks the action, then runs a frame, in turn until its state is -1 (at once when it already is).
void RunActToEnd(ACT* act);
