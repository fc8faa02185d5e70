#pragma once
// Small modal screens drawn in the game window over the MainScreen, each running its own frame loop.
// Each takes down everything it put up before it returns, also when an exception leaves it.
#include <cstdint>

// The in-window yes/no question (no cancel); non-zero for yes.
int AskYesNo(const char* question);
// A one-line banner for ms milliseconds, or until a click, decide or cancel.
void ShowNoticeBanner(const char* text, uint32_t ms);
// The four manual pages with previous, next and close buttons.
void ShowPicturePages();
// The brand logo faded in, held 5 seconds (a click shortens each step) and faded out.
void ShowBrandLogo();
// The full-screen picture composed from a picture code (base and four layer digits); 1 for a left
// click, 0 for a right click.
int ShowPictureAndWait(const char* code);
