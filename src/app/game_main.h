#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

class Game;

// The process entry: one instance per program folder, start-up, the games, shut-down. Answers the
// exit code: 0 a normal end, a quit the player asked for, or a second instance; 1 a failed start-up or
// an error.
int ProgramMain(int argc, char** argv, Game& game);

// Greys (or enables) the menu items of these commands and redraws the menu bar.
void SetGreyed(std::initializer_list<uint32_t> commands, bool greyed);
// Renames the menu item of the command and redraws the menu bar; answers the text it had.
std::string SetMenuText(uint32_t command, const std::string& text);
