/*
 * Holds the state of a running dialog's controls and turns user actions into messages for the
 * dialog procedure. Actions such as Click, Type and Scroll refuse a disabled or hidden control,
 * update its ControlState, and only then send the Command or Scroll message, so the procedure
 * reads the new state. The procedure may call back into the dialog from inside that message, for
 * instance to set text or move the focus. Key maps a keystroke to one of these actions, according
 * to the kind of the focused control. End only sets a flag and a result; from then on Send passes
 * nothing to the procedure.
 */
#include "platform/dialog_model.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text_encoding.h"

namespace platform {

Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure)
    : template_(dialogTemplate), procedure_(std::move(procedure)), caption_(dialogTemplate.caption) {
    for (const ControlTemplate& c : template_.controls) {
        ControlState state;
        // The state owns a copy of the template entry, so SetLimit, SetRange and SetPageSize
        // change this dialog's copy and leave template_ as it was.
        state.control = c;
        state.text = c.text;
        state.position = c.rangeMin;
        controls_.push_back(std::move(state));
    }
}

// Returns the first control with this id, or null. Setters ignore an unknown id, and getters
// answer a neutral value for it: empty text, selection -1, 0 or false. The pointer stays valid
// across a Send as long as nobody resizes the vector that Controls() hands out.
ControlState* Dialog::Find(int id) {
    for (ControlState& c : controls_)
        if (c.control.id == id) return &c;
    return nullptr;
}

void Dialog::SetText(int id, const std::string& text) {
    if (ControlState* c = Find(id)) c->text = text;
}

std::string Dialog::Text(int id) {
    ControlState* c = Find(id);
    return c ? c->text : std::string();
}

int Dialog::Number(int id) { return std::atoi(Text(id).c_str()); }

void Dialog::SetLimit(int id, int bytes) {
    if (ControlState* c = Find(id)) c->control.byteLimit = bytes;
}

void Dialog::SetItems(int id, std::vector<std::string> items) {
    if (ControlState* c = Find(id)) {
        c->items = std::move(items);
        // An index into the old list would mean nothing in the new one.
        c->selection = -1;
    }
}

void Dialog::AddItem(int id, const std::string& item) {
    if (ControlState* c = Find(id)) c->items.push_back(item);
}

// An index outside the list clears the selection: with 3 items, 0 to 2 are kept and 3 becomes -1.
// Sends no message; Select is the path that does.
void Dialog::SetSelection(int id, int index) {
    if (ControlState* c = Find(id)) c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
}

int Dialog::Selection(int id) {
    ControlState* c = Find(id);
    return c ? c->selection : -1;
}

void Dialog::SetChecked(int id, int checked) {
    ControlState* c = Find(id);
    if (!c) return;
    c->checked = checked;
    // One radio button of a group at a time.
    if (c->control.kind == ControlKind::RadioButton && checked)
        for (ControlState& other : controls_)
            if (&other != c && other.control.kind == ControlKind::RadioButton &&
                other.control.group == c->control.group)
                other.checked = 0;
}

int Dialog::Checked(int id) {
    ControlState* c = Find(id);
    return c ? c->checked : 0;
}

// The range may run backwards, such as 100 to 0. std::clamp needs its lower bound first, hence the
// min and max. A position now outside moves to the nearest end: 150 becomes 100 in a range of 0 to
// 100.
void Dialog::SetRange(int id, int low, int high) {
    if (ControlState* c = Find(id)) {
        c->control.rangeMin = low;
        c->control.rangeMax = high;
        c->position = std::clamp(c->position, std::min(low, high), std::max(low, high));
    }
}

void Dialog::SetPageSize(int id, int size) {
    if (ControlState* c = Find(id)) c->control.pageSize = size;
}

void Dialog::SetPosition(int id, int position) {
    if (ControlState* c = Find(id))
        c->position = std::clamp(position, std::min(c->control.rangeMin, c->control.rangeMax),
                                 std::max(c->control.rangeMin, c->control.rangeMax));
}

int Dialog::Position(int id) {
    ControlState* c = Find(id);
    return c ? c->position : 0;
}

void Dialog::Enable(int id, bool enabled) {
    ControlState* c = Find(id);
    if (!c) return;
    c->enabled = enabled;
    // The focus may not rest on a control that cannot take it. The flag is cleared first, so
    // MoveFocus passes this control over even when its search comes round to it again.
    if (!enabled && focus_ == id) MoveFocus(1);
}

bool Dialog::Enabled(int id) {
    ControlState* c = Find(id);
    return c && c->enabled;
}

void Dialog::Show(int id, bool visible) {
    ControlState* c = Find(id);
    if (!c) return;
    c->visible = visible;
    if (!visible && focus_ == id) MoveFocus(1);
}

void Dialog::SetColour(int id, uint32_t colour) {
    if (ControlState* c = Find(id)) c->colour = colour;
}

// Takes the pixels only if their number matches the size, so a 16 x 16 image needs exactly 256.
// Anything else empties the image and zeroes both dimensions, which keeps the three fields in
// step.
void Dialog::SetImage(int id, std::vector<uint32_t> pixels, int width, int height) {
    ControlState* c = Find(id);
    if (!c) return;
    bool fits = width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    c->image = fits ? std::move(pixels) : std::vector<uint32_t>();
    c->imageWidth = fits ? width : 0;
    c->imageHeight = fits ? height : 0;
    // Counts clearing the image too, so a drawer with a cached copy notices that it is gone.
    ++c->revision;
}

// An id without a control clears the focus, while a control that cannot take it leaves the focus
// where it was. focus_ changes before either message, so FocusedId() already names the new control
// when the old one is told of its loss.
void Dialog::SetFocus(int id) {
    if (id == focus_) return;
    ControlState* c = Find(id);
    if (c && !Focusable(*c)) return;
    int old = focus_;
    focus_ = c ? id : 0;
    if (old) Send(DialogMessage::Focus, old, 0, 0);
    if (focus_) Send(DialogMessage::Focus, focus_, 1, 0);
}

void Dialog::End(int result) {
    ended_ = true;
    result_ = result;
}

// Every message to the procedure goes through here. When the procedure answers false to an OK or
// Cancel command, the dialog ends with that id as its result. A procedure that calls End with a
// result of its own for these ids must therefore answer true, or the id replaces it.
void Dialog::Send(DialogMessage message, int id, int code, int value) {
    if (ended_) return;
    if (!procedure_(*this, message, id, code, value) && message == DialogMessage::Command &&
        (id == kDialogOk || id == kDialogCancel))
        End(id);  // the default handling of the two standard buttons
}

bool Dialog::Focusable(const ControlState& c) const {
    switch (c.control.kind) {
        case ControlKind::Static:
        case ControlKind::ColourSwatch:
        case ControlKind::Image:
        case ControlKind::UpDown:
            return false;
        default:
            return c.enabled && c.visible;
    }
}

// Walks the controls in template order from the focused one, wrapping at the ends, and stops at
// the first that can take the focus. An empty dialog never enters the loop, so the remainder by
// count is not reached.
void Dialog::MoveFocus(int direction) {
    int count = static_cast<int>(controls_.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (controls_[static_cast<size_t>(i)].control.id == focus_) at = i;
    for (int step = 1; step <= count; ++step) {
        // Without a focus, at is -1: forwards the first step gives index 0, backwards the base 0
        // gives count - 1. Adding count * 2 keeps the sum from going negative, as % would keep the
        // sign.
        int i = ((at < 0 && direction < 0 ? 0 : at) + direction * step + count * 2) % count;
        ControlState& c = controls_[static_cast<size_t>(i)];
        // A radio group is one stop: its checked button, or its first when none is.
        if (c.control.kind == ControlKind::RadioButton && !c.checked) {
            bool other = false;
            for (const ControlState& o : controls_)
                other |= &o != &c && o.control.kind == ControlKind::RadioButton && o.control.group == c.control.group &&
                         o.checked && Focusable(o);
            if (other) continue;
        }
        if (Focusable(c)) {
            SetFocus(c.control.id);
            return;
        }
    }
    SetFocus(0);
}

void Dialog::Init() {
    Send(DialogMessage::Init, 0, 0, 0);
    // The procedure may have set a focus or ended the dialog while handling Init; otherwise the
    // first control that can take the focus gets it.
    if (!focus_ && !ended_) MoveFocus(1);
}

void Dialog::Click(int id) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !c->visible) return;
    // Does nothing for a control that cannot hold the focus, yet the command below is still sent.
    SetFocus(id);
    if (c->control.kind == ControlKind::CheckBox) c->checked = !c->checked;
    // SetChecked also clears the rest of the group, so the procedure never sees two checked
    // buttons there when the command arrives.
    if (c->control.kind == ControlKind::RadioButton) SetChecked(id, 1);
    Send(DialogMessage::Command, id, kNotifyClicked, 0);
}

bool Dialog::PressMnemonic(char letter) {
    for (ControlState& c : controls_) {
        ControlKind kind = c.control.kind;
        bool pressable =
            kind == ControlKind::PushButton || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton;
        // The first match in template order wins, so a letter used twice reaches only the earlier
        // control.
        if (pressable && c.enabled && c.visible && MnemonicOf(c.text) == AsciiUpper(letter)) {
            Click(c.control.id);
            return true;
        }
    }
    return false;
}

void Dialog::Select(int id, int index) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !c->visible) return;
    SetFocus(id);
    SetSelection(id, index);
    Send(DialogMessage::Command, id, kNotifySelectionChanged, 0);
}

void Dialog::DoubleClick(int id, int index) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !c->visible) return;
    // The selection message comes before the double-click message, and is left out when the line
    // was already selected.
    if (c->selection != index) Select(id, index);
    Send(DialogMessage::Command, id, kNotifyDoubleClick, 0);
}

// Replaces the whole text, as TypeText and Backspace rely on. The byte limit is applied here and
// not in SetText, so the procedure can set longer text than the user can type.
void Dialog::Type(int id, const std::string& text) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !c->visible) return;
    SetFocus(id);
    c->text = text;
    if (c->control.byteLimit > 0)
        c->text.resize(CharBoundaryBefore(c->text, static_cast<size_t>(c->control.byteLimit)));
    Send(DialogMessage::Command, id, kNotifyEditChanged, 0);
}

void Dialog::TypeText(const std::string& text) {
    ControlState* c = Find(focus_);
    if (c && c->control.kind == ControlKind::Edit) Type(focus_, c->text + text);
}

void Dialog::Backspace() {
    ControlState* c = Find(focus_);
    if (!c || c->control.kind != ControlKind::Edit || c->text.empty()) return;
    // The last character, one or two bytes.
    size_t cut = 0;
    // The scan has to start at the front, because in CP932 the second byte of a character can have
    // the value of a lead byte. For a one-byte character followed by a two-byte one, cut goes 0,
    // then 1, and one byte is kept.
    for (size_t i = 0; i < c->text.size(); i += IsLeadByte(static_cast<unsigned char>(c->text[i])) ? 2 : 1) cut = i;
    Type(focus_, c->text.substr(0, cut));
}

// Clamps the position first, then writes the clamped number into the up-down's buddy edit and
// reports it. SetText is used for the buddy, so the edit sends no change notification of its own.
void Dialog::Scroll(int id, int code, int position) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !c->visible) return;
    SetPosition(id, position);
    if (c->control.kind == ControlKind::UpDown && c->control.buddy)
        SetText(c->control.buddy, std::to_string(c->position));
    Send(DialogMessage::Scroll, id, code, c->position);
}

void Dialog::Focus(int id) { SetFocus(id); }

// A trackbar moves itself by the code, then tells the procedure (as a trackbar does).
void Dialog::ScrollBy(ControlState& c, int code) {
    const ControlTemplate& t = c.control;
    int low = std::min(t.rangeMin, t.rangeMax), high = std::max(t.rangeMin, t.rangeMax);
    // Without a page size, a range of 0 to 100 pages by 20. A range of 0 to 3 would give 0, so the
    // step is raised to 1.
    int page = t.pageSize > 0 ? t.pageSize : std::max(1, (high - low) / 5);
    int position = c.position;
    switch (code) {
        case kScrollLineUp:
            position -= 1;
            break;
        case kScrollLineDown:
            position += 1;
            break;
        case kScrollPageUp:
            position -= page;
            break;
        case kScrollPageDown:
            position += page;
            break;
        case kScrollTop:
            position = low;
            break;
        case kScrollBottom:
            position = high;
            break;
        default:
            break;
    }
    // The position may overshoot here, for example 95 + 20 = 115; Scroll clamps it to 100.
    Scroll(t.id, code, position);
}

// Moves to the neighbouring button of the group and checks it by a click, wrapping round. Disabled
// and hidden buttons are left out of the list. From the first of three, a step back gives (0 - 1 +
// 3) % 3 = 2.
void Dialog::StepRadio(ControlState& c, int direction) {
    std::vector<int> group;
    for (const ControlState& o : controls_)
        if (o.control.kind == ControlKind::RadioButton && o.control.group == c.control.group && Focusable(o))
            group.push_back(o.control.id);
    auto at = std::find(group.begin(), group.end(), c.control.id);
    if (at == group.end()) return;
    int n = static_cast<int>(group.size());
    int next = (static_cast<int>(at - group.begin()) + direction + n) % n;
    Click(group[static_cast<size_t>(next)]);
}

void Dialog::StepSelection(ControlState& c, int delta) {
    int count = static_cast<int>(c.items.size());
    if (count == 0) return;
    // With nothing selected any step selects the first line, as desktop lists do.
    int index = c.selection < 0 ? 0 : std::clamp(c.selection + delta, 0, count - 1);
    // At either end the clamped index equals the selection, so the procedure gets no message for a
    // step that changes nothing.
    if (index != c.selection) Select(c.control.id, index);
}

void Dialog::Key(DialogKey key) {
    if (ended_) return;
    // Tab and Escape are handled before the focused control is looked up, so they work with no
    // focus too.
    if (key == DialogKey::Tab || key == DialogKey::BackTab) return MoveFocus(key == DialogKey::Tab ? 1 : -1);
    if (key == DialogKey::Escape) return Send(DialogMessage::Command, kDialogCancel, kNotifyClicked, 0);
    ControlState* c = Find(focus_);
    ControlKind kind = c ? c->control.kind : ControlKind::Static;
    if (key == DialogKey::Enter) {
        if (kind == ControlKind::PushButton) return Click(c->control.id);
        ControlState* ok = Find(kDialogOk);
        // A dialog without an OK control still gets the command, but a disabled or hidden OK
        // blocks Enter.
        if (!ok || (ok->enabled && ok->visible)) Send(DialogMessage::Command, kDialogOk, kNotifyClicked, 0);
        return;
    }
    if (!c) return;
    bool back = key == DialogKey::Up || key == DialogKey::Left;
    bool forth = key == DialogKey::Down || key == DialogKey::Right;
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            if (key == DialogKey::Space) Click(c->control.id);
            if (back || forth) MoveFocus(forth ? 1 : -1);
            break;
        case ControlKind::RadioButton:
            if (key == DialogKey::Space) Click(c->control.id);
            if (back || forth) StepRadio(*c, forth ? 1 : -1);
            break;
        case ControlKind::ListBox:
        case ControlKind::ComboBox: {
            // A page is the number of 16-pixel lines in the height less one: 160 pixels give 9.
            // Very low lists still move by 1.
            int page = std::max(1, c->control.rect.Height() / 16 - 1);
            if (back || forth) StepSelection(*c, forth ? 1 : -1);
            if (key == DialogKey::PageUp || key == DialogKey::PageDown)
                StepSelection(*c, key == DialogKey::PageDown ? page : -page);
            if ((key == DialogKey::Home || key == DialogKey::End) && !c->items.empty()) {
                int index = key == DialogKey::Home ? 0 : static_cast<int>(c->items.size()) - 1;
                if (index != c->selection) Select(c->control.id, index);
            }
            break;
        }
        case ControlKind::Trackbar:
            if (back || forth) ScrollBy(*c, forth ? kScrollLineDown : kScrollLineUp);
            if (key == DialogKey::PageUp) ScrollBy(*c, kScrollPageUp);
            if (key == DialogKey::PageDown) ScrollBy(*c, kScrollPageDown);
            if (key == DialogKey::Home) ScrollBy(*c, kScrollTop);
            if (key == DialogKey::End) ScrollBy(*c, kScrollBottom);
            break;
        case ControlKind::Edit:
            // An edit with an up-down beside it steps with the arrows.
            if (key == DialogKey::Up || key == DialogKey::Down)
                for (ControlState& o : controls_)
                    if (o.control.kind == ControlKind::UpDown && o.control.buddy == c->control.id) {
                        int step = key == DialogKey::Up ? 1 : -1;
                        // Up always steps towards rangeMax. With a range of 0 to 100 it turns 7
                        // into 8; with 100 to 0 it turns 7 into 6.
                        if (o.control.rangeMin > o.control.rangeMax) step = -step;
                        // The step starts from the edit's text rather than the up-down's position,
                        // so a number typed by hand counts. Scroll clamps the result and writes it
                        // back.
                        Scroll(o.control.id, kScrollThumbPosition, Number(c->control.id) + step);
                    }
            break;
        default:
            break;
    }
}

}  // namespace platform
