/*
 * Handles the debug dialogs: a main window that shows the screen state, reads and changes script
 * variables and requests jumps, two list dialogs opened from it, and a separate flag number
 * dialog. Each is a procedure that receives Init once to fill its controls and Command for its
 * buttons, and is run through RunGameDialog. The main window and the scene list work on the
 * running script itself, while variables go through the global LiveVariables. A jump is not
 * carried out here: the window leaves a label and a request flag in the script and closes.
 */
#include "screens/debug_dialogs.h"

#include <cstdio>
#include <cstring>

#include "app/dialog_boxes.h"
#include "platform/text_encoding.h"
#include "presentation/gui_script.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "resources/dialog_resources.h"
#include "script/script_error.h"
#include "script/script_variables.h"

using platform::Dialog;
using platform::DialogMessage;

namespace {

constexpr char kNone[] = "-----";
constexpr size_t kNameFieldBytes = 30;

// Reads a name field cut to kNameFieldBytes. The cut falls on a character boundary, so a
// double-byte character that would straddle byte 30 is dropped whole.
std::string Field(Dialog& dialog, int id) {
    std::string text = dialog.Text(id);
    text.resize(platform::CharBoundaryBefore(text, kNameFieldBytes));
    return text;
}

// strnlen stops at the array's size, so a name that fills the array without a terminator is still
// read correctly. The suffix is added only to a shown name, never to the dashes.
std::string NameOr(const ScreenStateRecord& record, bool shown, const char* suffix = "") {
    return shown ? std::string(record.name, strnlen(record.name, sizeof record.name)) + suffix : kNone;
}

// Ends a list dialog with 1 for OK and -1 for Cancel; any other message is left unhandled.
bool EndOnClose(Dialog& dialog, DialogMessage message, int id) {
    if (message != DialogMessage::Command || (id != platform::kDialogOk && id != platform::kDialogCancel)) return false;
    dialog.End(id == platform::kDialogOk ? 1 : -1);
    return true;
}

}  // namespace

platform::DialogProc DebugWindowDialog::Procedure() { return platform::ProcedureOf(*this); }

bool DebugWindowDialog::Handle(Dialog& dialog, DialogMessage message, int id, int, int) {
    if (message == DialogMessage::Init) {
        Init(dialog);
        return false;
    }
    if (message != DialogMessage::Command) return false;
    switch (id) {
        case IDC_SHOW_VARIABLE:
            ShowVariable(dialog);
            return true;
        case IDC_CHANGE_VARIABLE:
            ChangeVariable(dialog);
            return true;
        case IDC_JUMP:
            Jump(dialog);
            return true;
        case IDC_VARIABLE_LIST:
            RunGameDialog(ListDialogTemplate(), VariableListDlgProc);
            return true;
        case IDC_SCENE_FLAGS:
            RunGameDialog(ListDialogTemplate(), SceneFlagListDlgProc(script_));
            return true;
        case platform::kDialogOk:
        case platform::kDialogCancel:
            dialog.End(id);
            return true;
        default:
            return false;
    }
}

void DebugWindowDialog::Init(Dialog& dialog) {
    ScriptNode* node = script_.CurrentNode();
    dialog.SetText(IDC_SOURCE_LINE, std::to_string(node ? node->line - 1 : -1));
    // One record feeds two fields. State 0 is black, 1 white, 2 a picture and 3 an event, so with
    // state 3 the picture field shows dashes and the event field the name.
    const ScreenStateRecord& bg = ScreenState.background;
    const char* picture = bg.state == 0 ? "Black" : bg.state == 1 ? "White" : nullptr;
    dialog.SetText(IDC_SHOWN_PICTURE, picture ? picture : NameOr(bg, bg.state == 2));
    dialog.SetText(IDC_SHOWN_EVENT, NameOr(bg, bg.state == 3));
    dialog.SetText(IDC_SHOWN_CHARACTER, NameOr(ScreenState.characterLayer, ScreenState.characterLayer.state != 0));
    dialog.SetText(IDC_SHOWN_MUSIC, NameOr(ScreenState.music, ScreenState.music.state != 0));
    const ScreenStateRecord& s1 = ScreenState.effect1;
    const ScreenStateRecord& s2 = ScreenState.effect2;
    // Any non-zero state shows the effect's name; from 2 upwards it is marked as looping.
    dialog.SetText(IDC_SHOWN_EFFECT1, NameOr(s1, s1.state != 0, s1.state >= 2 ? " (Loop)" : ""));
    dialog.SetText(IDC_SHOWN_EFFECT2, NameOr(s2, s2.state != 0, s2.state >= 2 ? " (Loop)" : ""));
    // The same limit that Field applies when the text is read back.
    dialog.SetLimit(IDC_VARIABLE_NAME, static_cast<int>(kNameFieldBytes));
    dialog.SetLimit(IDC_JUMP_LABEL, static_cast<int>(kNameFieldBytes));
}

void DebugWindowDialog::ShowVariable(Dialog& dialog) {
    std::string name = Field(dialog, IDC_VARIABLE_NAME);
    if (name.empty()) return ShowDialogNotice("変数名を入力してください", "エラー");
    ScriptVariable* variable = LiveVariables.Find(0, name.c_str());
    if (!variable) return ShowDialogNotice("変数がありません", "エラー");
    dialog.SetText(IDC_VARIABLE_VALUE, std::to_string(variable->value.number));
}

void DebugWindowDialog::ChangeVariable(Dialog& dialog) {
    std::string name = Field(dialog, IDC_VARIABLE_NAME);
    std::string value = dialog.Text(IDC_VARIABLE_VALUE);
    if (name.empty()) return ShowDialogNotice("変数名を入力してください", "エラー");
    if (value.empty()) return ShowDialogNotice("数値を入力してください", "エラー");
    // The question comes only when the lookup fails. Answering no leaves the variables untouched;
    // answering yes lets Set below add the new one.
    if (!LiveVariables.Find(0, name.c_str()) &&
        !AskYesNoBox("変数がありません。新たに現在の数値で追加しますか？", "エラー"))
        return;
    LiveVariables.Set(name.c_str(), dialog.Number(IDC_VARIABLE_VALUE));
    ShowDialogNotice("変更しました", "変数");
}

void DebugWindowDialog::Jump(Dialog& dialog) {
    std::string label = Field(dialog, IDC_JUMP_LABEL);
    if (label.empty()) return ShowDialogNotice("ラベル名を入力してください", "エラー");
    // A label with no page break before it is no place to jump to: the jump would fail in the game.
    if (!script_.FindJumpableLabel(label.c_str())) return ShowDialogNotice("指定したラベルがありません", "エラー");
    // Clearing the whole array and copying at most its size less one keeps the label terminated,
    // and nothing of a longer earlier label remains.
    std::memset(script_.DebugJumpLabel, 0, sizeof script_.DebugJumpLabel);
    std::memcpy(script_.DebugJumpLabel, label.data(), std::min(label.size(), sizeof script_.DebugJumpLabel - 1));
    // Set after the label is in place, and only once the label is known to be a valid target.
    script_.DebugJumpRequest = 1;
    dialog.End(1);
}

bool VariableListDlgProc(Dialog& dialog, DialogMessage message, int id, int, int) {
    if (message == DialogMessage::Init) {
        LiveVariables.ForEach([&](const ScriptVariable& v) {
            char line[160];
            // Variables whose type is not 0 are listed with the value 0 rather than their number.
            // snprintf cuts a line that would pass 159 bytes.
            std::snprintf(line, sizeof line, "%8s : %d", v.name, v.type == 0 ? v.value.number : 0);
            dialog.AddItem(IDC_NAME_LIST, line);
        });
        return false;
    }
    return EndOnClose(dialog, message, id);
}

// The procedure keeps a reference to the script, so the script must outlive the dialog.
platform::DialogProc SceneFlagListDlgProc(GuiScript& script) {
    return [&script](Dialog& dialog, DialogMessage message, int id, int, int) {
        if (message == DialogMessage::Init) {
            dialog.SetCaption("シーン再生フラグ一覧");
            for (const std::string& name : script.seenScenes.Names()) dialog.AddItem(IDC_NAME_LIST, name);
            return false;
        }
        return EndOnClose(dialog, message, id);
    };
}

// number is both the starting value and the result: the dialog opens on it, and its buttons write
// the field back to it. The caller's variable must therefore live as long as the procedure.
platform::DialogProc FlagDlgProc(int& number) {
    return [&number](Dialog& dialog, DialogMessage message, int id, int, int) {
        switch (message) {
            case DialogMessage::Init:
                dialog.SetRange(IDC_FLAG_SPIN, 0, 2047);
                dialog.SetPosition(IDC_FLAG_SPIN, number);
                dialog.SetText(IDC_FLAG_NUMBER, std::to_string(number));
                return false;
            case DialogMessage::Command:
                break;
            default:
                return false;
        }
        switch (id) {
            case platform::kDialogOk:
                number = dialog.Number(IDC_FLAG_NUMBER);
                // OK pressed while the number field has the focus, as the Enter key does, only
                // stores the number and moves the focus to the OK button; a second OK closes the
                // dialog.
                if (dialog.FocusedId() == IDC_FLAG_NUMBER)
                    dialog.SetFocus(platform::kDialogOk);
                else
                    dialog.End(1);
                return true;
            case platform::kDialogCancel:
                // Cancel keeps the typed number too; only the dialog's result, -1 instead of 1,
                // tells the two apart.
                number = dialog.Number(IDC_FLAG_NUMBER);
                dialog.End(-1);
                return true;
            case IDC_FLAG_ON:
            case IDC_FLAG_OFF:
                number = dialog.Number(IDC_FLAG_NUMBER);
                return true;
            default:
                return false;
        }
    };
}

void ShowDebugWindow() {
    // The window is built on a reference to the running script, so without one there is nothing to
    // open.
    if (!RunningScript) return;
    DebugWindowDialog procedure(*RunningScript);
    RunGameDialog(DebugWindowTemplate(), procedure.Procedure());
}

void ShowFlagDialog() {
    // Static, so the dialog opens again on the number last used; the first time it shows 0.
    static int number = 0;
    RunGameDialog(FlagDialogTemplate(), FlagDlgProc(number));
}
