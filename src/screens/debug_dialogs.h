#pragma once
#include <string>

#include "platform/dialog_model.h"

class GuiScript;

// The procedure of the debug window (117) over the running game script.
class DebugWindowDialog {
public:
    explicit DebugWindowDialog(GuiScript& script) : script_(script) {}
    bool Handle(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);
    platform::DialogProc Procedure();

private:
    void Init(platform::Dialog& dialog);
    void ShowVariable(platform::Dialog& dialog);
    void ChangeVariable(platform::Dialog& dialog);
    void Jump(platform::Dialog& dialog);

    GuiScript& script_;
};

// The list dialog (118): the live variables as "%8s : %d", or the seen scenes of the script.
bool VariableListDlgProc(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);
platform::DialogProc SceneFlagListDlgProc(GuiScript& script);

// The flag-number dialog (112) over the number its opener keeps.
platform::DialogProc FlagDlgProc(int& number);

// The debug window over RunningScript; nothing while no game runs.
void ShowDebugWindow();
// The flag-number dialog over the number it keeps between openings.
void ShowFlagDialog();
