#pragma once
#include <cstdint>

// The seam between the frame and the game above it: the frame calls into the game only through this.
// The game hands one to ProgramMain at start-up.
class Game {
public:
    virtual ~Game() = default;
    // Plays the games once the devices are up, until the player ends them; throws what ended them.
    virtual void Run() = 0;
    // Runs a menu or accelerator command the game owns (its dialogs, the banner, the manual); false for a
    // number it does not know.
    virtual bool RunCommand(uint32_t command) = 0;
};
