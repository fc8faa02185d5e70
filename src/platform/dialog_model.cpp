#include "platform/dialog_model.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace platform {

Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure)
    : template_(dialogTemplate), procedure_(std::move(procedure)) {
    for (const ControlTemplate& c : template_.controls) {
        ControlState state;
        state.control = c;
        state.text = c.text;
        state.position = c.rangeMin;
        controls_.push_back(std::move(state));
    }
}

ControlState* Dialog::Find(int id) {
    for (ControlState& c : controls_)
        if (c.control.id == id) return &c;
    return nullptr;
}

void Dialog::SetText(int id, const std::string& text) {
    if (ControlState* c = Find(id)) {
        c->text = text;
        if (c->control.kind == ControlKind::Edit && c->control.byteLimit > 0)
            c->text.resize(CharBoundaryBefore(c->text, static_cast<size_t>(c->control.byteLimit)));
    }
}

std::string Dialog::Text(int id) {
    ControlState* c = Find(id);
    return c ? c->text : std::string();
}

void Dialog::SetItems(int id, std::vector<std::string> items) {
    if (ControlState* c = Find(id)) {
        c->items = std::move(items);
        c->selection = -1;
    }
}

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

void Dialog::SetRange(int id, int low, int high) {
    if (ControlState* c = Find(id)) {
        c->control.rangeMin = low;
        c->control.rangeMax = high;
        c->position = std::clamp(c->position, std::min(low, high), std::max(low, high));
    }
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
    if (ControlState* c = Find(id)) c->enabled = enabled;
}

void Dialog::SetColour(int id, uint32_t colour) {
    if (ControlState* c = Find(id)) c->colour = colour;
}

void Dialog::End(int result) {
    ended_ = true;
    result_ = result;
}

void Dialog::Send(DialogMessage message, int id, int code, int value) {
    if (!procedure_(*this, message, id, code, value) && message == DialogMessage::Command &&
        (id == kDialogOk || id == kDialogCancel))
        End(id);  // the default handling of the two standard buttons
}

void Dialog::Init() { Send(DialogMessage::Init, 0, 0, 0); }

void Dialog::Click(int id) {
    ControlState* c = Find(id);
    if (c && !c->enabled) return;
    if (c && c->control.kind == ControlKind::CheckBox) c->checked = !c->checked;
    if (c && c->control.kind == ControlKind::RadioButton) SetChecked(id, 1);
    Send(DialogMessage::Command, id, kNotifyClicked, 0);
}

void Dialog::Select(int id, int index) {
    ControlState* c = Find(id);
    if (!c || !c->enabled) return;
    SetSelection(id, index);
    Send(DialogMessage::Command, id, kNotifySelectionChanged, 0);
}

void Dialog::Type(int id, const std::string& text) {
    ControlState* c = Find(id);
    if (!c || !c->enabled) return;
    SetText(id, text);
    Send(DialogMessage::Command, id, kNotifyEditChanged, 0);
}

void Dialog::Scroll(int id, int code, int position) {
    ControlState* c = Find(id);
    if (!c || !c->enabled) return;
    SetPosition(id, position);
    if (c->control.kind == ControlKind::UpDown && c->control.buddy)
        SetText(c->control.buddy, std::to_string(c->position));
    Send(DialogMessage::Scroll, id, code, c->position);
}

void Dialog::Focus(int id) { Send(DialogMessage::Focus, id, 0, 0); }

}  // namespace platform
