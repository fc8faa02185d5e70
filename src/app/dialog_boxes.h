#pragma once
#include "platform/dialog_model.h"
#include "platform/message_box.h"

// The game's dialogs run modally over the game window; their questions and notices are message boxes
// owned by it.
int RunGameDialog(const platform::DialogTemplate& dialogTemplate, platform::DialogProc procedure);
// A Yes/No box over the game window; true for Yes. defaultButton 0 is Yes, 1 No.
bool AskYesNoBox(const char* text, const char* caption, platform::MessageIcon icon = platform::MessageIcon::Question,
                 int defaultButton = 0);
// An OK box.
void ShowDialogNotice(const char* text, const char* caption);
