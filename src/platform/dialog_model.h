#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/rect.h"

namespace platform {

class Window;

enum class ControlKind {
    ListBox,
    ComboBox,
    Edit,
    CheckBox,
    RadioButton,
    Trackbar,
    UpDown,
    PushButton,
    Static,
    ColourSwatch,
    Image,
};

// One control of a dialog template; the numeric id is how the dialog procedure names it.
struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    Rect rect;          // pixels inside the dialog
    std::string text;   // CP932
    int group = 0;      // radio buttons of one group share it
    int byteLimit = 0;  // edit: most bytes it takes, 0 = no limit
    int buddy = 0;      // up-down: the edit it steps
    int rangeMin = 0, rangeMax = 100;
};

struct DialogTemplate {
    int resourceId = 0;
    std::string caption;  // CP932
    int width = 0, height = 0;
    std::vector<ControlTemplate> controls;
};

enum class DialogMessage { Init, Command, Scroll, Focus };

// Notification codes of command messages, and scroll codes.
enum DialogNotify : int { kNotifyClicked = 0, kNotifySelectionChanged = 1, kNotifyEditChanged = 0x300 };
enum DialogScroll : int { kScrollTrack = 5, kScrollEnd = 8 };

// The identifiers a push button ends a dialog with by convention.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

class Dialog;
// A dialog procedure: gets the messages with the control id, the code (notification or scroll code) and
// a value (scroll position); changes the controls through the dialog. Answers whether it handled it.
using DialogProc = std::function<bool(Dialog& dialog, DialogMessage message, int id, int code, int value)>;

struct ControlState {
    ControlTemplate control;
    std::string text;
    std::vector<std::string> items;
    int selection = -1;
    int checked = 0;
    int position = 0;
    bool enabled = true;
    uint32_t colour = 0;  // 0xRRGGBB of a colour swatch
};

// A dialog while it runs: the controls' states and the procedure. The drawer and tests act on it
// through the same calls a user's input would make.
class Dialog {
public:
    Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure);

    const DialogTemplate& Template() const { return template_; }
    std::vector<ControlState>& Controls() { return controls_; }
    ControlState* Find(int id);

    // Changes by the procedure (they send no messages).
    void SetText(int id, const std::string& text);
    std::string Text(int id);
    void SetItems(int id, std::vector<std::string> items);
    void SetSelection(int id, int index);
    int Selection(int id);
    void SetChecked(int id, int checked);
    int Checked(int id);
    void SetRange(int id, int low, int high);
    void SetPosition(int id, int position);
    int Position(int id);
    void Enable(int id, bool enabled);
    void SetColour(int id, uint32_t colour);
    void End(int result);
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

    // What the user does (each sends the procedure its message).
    void Init();
    void Click(int id);
    void Select(int id, int index);
    void Type(int id, const std::string& text);
    void Scroll(int id, int code, int position);
    void Focus(int id);

private:
    void Send(DialogMessage message, int id, int code, int value);

    DialogTemplate template_;
    DialogProc procedure_;
    std::vector<ControlState> controls_;
    bool ended_ = false;
    int result_ = 0;
};

// Runs a dialog modally over the window: events are pumped and the frozen picture and the dialog are
// drawn until the procedure ends it; no game frame runs. Headless, the playback's next answer (ok or
// cancel, default cancel) clicks that button. Answers the result the dialog ended with.
int RunModalDialog(Window* window, const DialogTemplate& dialogTemplate, DialogProc procedure);

}  // namespace platform
