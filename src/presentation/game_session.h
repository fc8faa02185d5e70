#pragma once
// One game from the title (or a slot) to its end.

// Plays one game of the start script. request is the previous answer (0 at program start): below 2 the
// title runs first, n >= 2 loads slot index n - 2 without it. Answers 0 to end the program, 1 to start
// again at the title, n >= 2 to start again with slot index n - 2 loaded. The system data are written on
// every way out; an ExceptionHandle (the quiet quit too) is thrown on after that.
int RunGameSession(const char* scriptName, int request);

// SystemPicture := the "SYSTEM" picture of the SystemArchive; a missing picture raises its error.
void LoadSystemPicture();
