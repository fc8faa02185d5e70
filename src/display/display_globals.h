#pragma once
#include "display/text_font.h"

class DibScreen;
class TransformGroup;

// The root of the display tree and the one screen under it: made by start-up, destroyed at shut-down;
// null outside that time.
extern TransformGroup* RootGroup;
extern DibScreen* MainScreen;

// The 16-pixel "ＭＳ ゴシック" that text areas draw with until they are given a font of their own.
extern FontRef DefaultTextFont;
