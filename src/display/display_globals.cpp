/*
 * Gives the display globals their storage, both pointers starting out null.
 */
#include "display/display_globals.h"

TransformGroup* RootGroup = nullptr;
DibScreen* MainScreen = nullptr;
FontRef DefaultTextFont;
