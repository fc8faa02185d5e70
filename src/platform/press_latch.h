#pragma once
#include <cstddef>
#include <vector>

namespace platform {

// Keys or buttons as the game reads them once a frame. A press that came and went since the last read
// reads as held once, so a quick tap is not lost between two frames; a press that belongs to something
// else (a dialog or menu that closed on it, an accelerator) reads as up until it is released.
class PressLatch {
public:
    explicit PressLatch(size_t count) : latched_(count), ignored_(count) {}

    // A down event the game is to see, however soon it is let go.
    void Pressed(size_t i);
    // A down event that is not the game's.
    void Ignore(size_t i);
    // Everything held now (down[i] non-zero) is not the game's; presses latched so far are dropped.
    void IgnoreHeld(const unsigned char* down);
    // Whether i reads as held: down is its state now, counted whether that state counts for the game
    // (a button held outside the picture is down but does not count).
    bool Take(size_t i, bool down, bool counted);

private:
    std::vector<bool> latched_;
    std::vector<bool> ignored_;
};

}  // namespace platform
