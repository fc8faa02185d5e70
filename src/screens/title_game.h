#pragma once
#include "app/game.h"

// The title's games over the frame: start-up of the title's data, the title screen and the sessions, and
// the menu commands that open the game's dialogs.
class TitleGame : public Game {
public:
    void Run() override;
    bool RunCommand(uint32_t command) override;
};
