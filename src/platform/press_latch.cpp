/*
 * Events set two flags per index, latched and ignored; a read through Take uses up the latched
 * one, and ignored wins.
 */
#include "platform/press_latch.h"

namespace platform {

void PressLatch::Pressed(size_t i) {
    if (i >= latched_.size()) return;
    latched_[i] = true;
    ignored_[i] = false;  // a new press: the one ignored was let go
}

void PressLatch::Ignore(size_t i) {
    if (i >= latched_.size()) return;
    latched_[i] = false;
    ignored_[i] = true;
}

void PressLatch::IgnoreHeld(const unsigned char* down) {
    for (size_t i = 0; i < latched_.size(); ++i) {
        latched_[i] = false;
        ignored_[i] = down[i] != 0;
    }
}

bool PressLatch::Take(size_t i, bool down, bool counted) {
    if (i >= latched_.size()) return false;
    if (ignored_[i]) {
        // Stays ignored while down; the read that first sees the release still answers false.
        ignored_[i] = down;
        return false;
    }
    bool held = counted || latched_[i];
    latched_[i] = false;
    return held;
}

}  // namespace platform
