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
    Rect rect;          // pixels inside the dialog's client area
    std::string text;   // CP932
    int group = 0;      // radio buttons of one group share it
    int byteLimit = 0;  // edit: most CP932 bytes the user can type, 0 = no limit
    int buddy = 0;      // up-down: the edit it steps
    int rangeMin = 0, rangeMax = 100;
    int pageSize = 0;         // trackbar: the step of a page, 0 = a fifth of the range
    bool vertical = false;    // trackbar: the top end is the range's low end
    bool fixedPitch = false;  // list box: the 16-pixel fixed-pitch list font, 8 pixels a byte
    bool frame = false;       // static: a frame (group box) around rect with the text as its title
};

struct DialogTemplate {
    int resourceId = 0;
    std::string caption;        // CP932
    int width = 0, height = 0;  // client area in pixels
    std::vector<ControlTemplate> controls;
};

// Focus messages carry the control that gains (code 1) or loses (code 0) the keyboard focus.
enum class DialogMessage { Init, Command, Scroll, Focus };

// Notification codes of command messages.
enum DialogNotify : int {
    kNotifyClicked = 0,
    kNotifySelectionChanged = 1,
    kNotifyDoubleClick = 2,
    kNotifyEditChanged = 0x300,
};
// Scroll codes of trackbars and up-downs.
enum DialogScroll : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// The keys a dialog handles itself.
enum class DialogKey { Tab, BackTab, Up, Down, Left, Right, PageUp, PageDown, Home, End, Enter, Escape, Space };

// The identifiers a push button ends a dialog with by convention.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

class Dialog;
// A dialog procedure: gets the messages with the control id, the code (notification or scroll code) and
// a value (scroll position); changes the controls through the dialog. Answers whether it handled it.
using DialogProc = std::function<bool(Dialog& dialog, DialogMessage message, int id, int code, int value)>;

// The procedure of an object with a Handle member of the procedure's signature (kept by the caller).
template <typename Handler>
DialogProc ProcedureOf(Handler& handler) {
    return [&handler](Dialog& d, DialogMessage m, int id, int code, int value) {
        return handler.Handle(d, m, id, code, value);
    };
}

struct ControlState {
    ControlTemplate control;
    std::string text;
    std::vector<std::string> items;
    int selection = -1;
    int checked = 0;
    int position = 0;
    bool enabled = true;
    bool visible = true;
    uint32_t colour = 0;          // 0xRRGGBB of a colour swatch
    std::vector<uint32_t> image;  // image: 0xRRGGBB rows, top first; empty shows the grey area
    int imageWidth = 0, imageHeight = 0;
    uint64_t revision = 0;  // counts changes of the image, for drawers that keep a copy
};

// A dialog while it runs: the controls' states and the procedure. The drawer and tests act on it
// through the same calls a user's input would make.
class Dialog {
public:
    Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure);

    const DialogTemplate& Template() const { return template_; }
    const std::string& Caption() const { return caption_; }
    std::vector<ControlState>& Controls() { return controls_; }
    ControlState* Find(int id);

    // Changes by the procedure (they send no messages, but for a focus change).
    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetText(int id, const std::string& text);
    std::string Text(int id);
    // The text as a decimal number (digits after an optional sign; 0 for anything else).
    int Number(int id);
    void SetLimit(int id, int bytes);
    void SetItems(int id, std::vector<std::string> items);
    void AddItem(int id, const std::string& item);
    void SetSelection(int id, int index);
    int Selection(int id);
    void SetChecked(int id, int checked);
    int Checked(int id);
    void SetRange(int id, int low, int high);
    void SetPageSize(int id, int size);
    void SetPosition(int id, int position);
    int Position(int id);
    void Enable(int id, bool enabled);
    bool Enabled(int id);
    void Show(int id, bool visible);
    void SetColour(int id, uint32_t colour);
    void SetImage(int id, std::vector<uint32_t> pixels, int width, int height);
    void SetFocus(int id);
    int FocusedId() const { return focus_; }
    void End(int result);
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

    // What the user does (each sends the procedure its message). A click, selection or edit moves the
    // keyboard focus to its control before the command.
    void Init();
    void Click(int id);
    void Select(int id, int index);
    void DoubleClick(int id, int index);
    void Type(int id, const std::string& text);
    // Characters typed into the focused edit (CP932), and the backspace key.
    void TypeText(const std::string& text);
    void Backspace();
    void Scroll(int id, int code, int position);
    void Focus(int id);
    // Tab and Shift+Tab move the focus; arrows step the focused list, combo box, radio group or trackbar;
    // Page Up/Down, Home and End page a trackbar or a list; Space presses the focused button; Enter
    // presses the focused push button or else sends OK; Escape sends Cancel.
    void Key(DialogKey key);
    // Alt with a letter or digit: the enabled, visible button, check box or radio button with that &
    // letter is pressed. False when no control has it.
    bool PressMnemonic(char letter);

private:
    void Send(DialogMessage message, int id, int code, int value);
    bool Focusable(const ControlState& c) const;
    void MoveFocus(int direction);
    void ScrollBy(ControlState& c, int code);
    void StepRadio(ControlState& c, int direction);
    void StepSelection(ControlState& c, int delta);

    DialogTemplate template_;
    DialogProc procedure_;
    std::vector<ControlState> controls_;
    std::string caption_;
    int focus_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

// Runs a dialog modally over the window: events are pumped and the frozen picture and the dialog are
// drawn until the procedure ends it; no game frame runs. Under the playback driver an "answer ok" or
// "answer cancel" waiting when it opens clicks that button; else the playback's mouse and key lines work
// the dialog, and a dialog with nothing left in the playback is cancelled. Headless without a playback
// it is cancelled. Answers the result the dialog ended with.
int RunModalDialog(Window* window, const DialogTemplate& dialogTemplate, DialogProc procedure);

}  // namespace platform
