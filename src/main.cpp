/*
 * Hands the command line to ProgramMain and exits with its result.
 */
#include "app/game_main.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
