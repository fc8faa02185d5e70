
/*
 * Puts the game's modal dialogs and message boxes over MainWindow, which is read anew at each
 * call.
 */
#include "app/dialog_boxes.h"
#include "base/misc.h"
#include "platform/message_box.h"

int RunGameDialog(const platform::DialogTemplate& dialogTemplate, platform::DialogProc procedure) {
    return platform::RunModalDialog(MainWindow, dialogTemplate, std::move(procedure));
}

bool AskYesNoBox(const char* text, const char* caption, platform::MessageIcon icon, int defaultButton) {
    platform::MessageBoxRequest request;
    request.owner = MainWindow;
    request.text = text;
    request.caption = caption;
    request.buttons = platform::MessageButtons::YesNo;
    request.icon = icon;
    request.defaultButton = defaultButton;
    // Only the Yes answer gives true; every other answer counts as No.
    return platform::ShowMessageBox(request) == platform::MessageAnswer::Yes;
}

void ShowDialogNotice(const char* text, const char* caption) {
    // Buttons, icon and default button keep the request's own defaults, and the answer is dropped.
    platform::MessageBoxRequest request;
    request.owner = MainWindow;
    request.text = text;
    request.caption = caption;
    platform::ShowMessageBox(request);
}
