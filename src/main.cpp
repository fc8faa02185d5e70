/*
 * Hands a TitleGame that outlives the call to ProgramMain, returning its result.
 */
#include "app/game_main.h"
#include "screens/title_game.h"

int main(int argc, char** argv) {
    TitleGame game;
    return ProgramMain(argc, argv, game);
}
