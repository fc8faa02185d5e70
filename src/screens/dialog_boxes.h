#pragma once
#include "platform/dialog_model.h"

// The game's dialogs run modally over the game window; their questions and notices are message boxes
// owned by it.
int RunGameDialog(const platform::DialogTemplate& dialogTemplate, platform::DialogProc procedure);
// Yes/No with the question icon; true for Yes.
bool AskDialogQuestion(const char* text, const char* caption);
// An OK box.
void ShowDialogNotice(const char* text, const char* caption);
