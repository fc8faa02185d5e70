/*
 * Runs a modal dialog by redrawing the controls of a Dialog model with ImGui on every turn. User
 * input does not change the model while it is being drawn: widgets, keys and playback answers
 * queue closures through Later, and RunActions carries them out after the frame. The model's new
 * state then shows in the next turn. RunModalDialog starts the model, settles it without drawing
 * when there is no window or a headless run has no playback, and otherwise hands the window three
 * callbacks: take a turn, run the actions, draw under another box.
 */
#include <SDL.h>
#include <imgui.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/dialog_model.h"
#include "platform/message_box.h"
#include "platform/playback.h"
#include "platform/text_encoding.h"
#include "platform/window.h"

namespace platform {
namespace {

// Added to the template's height and to each control's top, because the template measures from
// below the title bar.
constexpr float kTitleHeight = 22.0f;
constexpr float kListRow = 16.0f;   // the list font's cell height
constexpr float kListByte = 8.0f;   // and its width of one Shift-JIS byte
constexpr float kListInset = 4.0f;  // text inside the list's frame
constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kGrey = IM_COL32(0x80, 0x80, 0x80, 255);

// ImGui does not show what follows "##" but includes it in the widget's identity, so controls with
// the same text stay distinct.
std::string Id(int id) { return "##" + std::to_string(id); }

// A control's text without the mnemonic markers, as UTF-8.
std::string Shown(const std::string& cp932) { return Cp932ToUtf8(WithoutMnemonics(cp932)); }

std::string Label(const ControlState& c) { return Shown(c.text) + Id(c.control.id); }

ImVec2 Size(const Rect& r) { return ImVec2(static_cast<float>(r.Width()), static_cast<float>(r.Height())); }

// Bytes a typed character takes in Shift-JIS: one for ASCII and the half-width katakana.
int Cp932Bytes(ImWchar c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2; }

// Reaches FilterByLimit through UserData. The count starts at the stored text's byte length and
// grows with each character accepted, so several typed in one turn are counted together. A limit
// of 0 means none. With 7 bytes used of 8, an ASCII letter fits (8) but a two-byte character is
// refused (9).
struct EditLimit {
    int bytes = 0;
    int limit = 0;
};

// Refuses characters past the field's byte limit.
int FilterByLimit(ImGuiInputTextCallbackData* data) {
    auto* limit = static_cast<EditLimit*>(data->UserData);
    int add = Cp932Bytes(data->EventChar);
    if (limit->limit > 0 && limit->bytes + add > limit->limit) return 1;
    limit->bytes += add;
    return 0;
}

// What the drawer keeps of a dialog between turns: images as textures, the list lines last shown.
class DialogDrawer {
public:
    // Neither the window nor the dialog is owned; both must outlive the drawer, whose destructor
    // still uses the window to release textures.
    DialogDrawer(Window* window, Dialog& dialog) : window_(window), dialog_(dialog) {}
    ~DialogDrawer() {
        for (auto& [id, image] : images_) window_->DestroyOverlayImage(image.texture);
    }
    DialogDrawer(const DialogDrawer&) = delete;
    DialogDrawer& operator=(const DialogDrawer&) = delete;
    template <typename Action>
    void Later(Action action) {
        // Closures run after the drawing function has returned, so they must capture ids and
        // values by copy, not references to its locals.
        actions_.emplace_back(std::move(action));
    }

    // One turn: the keys, then the dialog. Answers false once the dialog has ended.
    bool Turn();
    // The dialog under a box it opened: drawn as it is, taking no input.
    void DrawUnder();
    // What the user did in the turn, done once its frame has ended (it may open boxes of its own).
    void RunActions();
    // The font draws every text the dialog holds from the next turn on.
    void PrepareGlyphs();

private:
    // The starting revision is meant to differ from the control's, so that the first draw uploads
    // the picture.
    struct Image {
        void* texture = nullptr;
        uint64_t revision = ~0ull;
    };

    void TakeKeys();
    void TakePlaybackAnswer();
    void DrawWindow();
    void Draw(ControlState& c);
    void DrawEdit(ControlState& c, ImVec2 size);
    void DrawList(ControlState& c, ImVec2 size);
    void DrawTrackbar(ControlState& c, ImVec2 size);
    void DrawImage(ControlState& c, ImVec2 at, ImVec2 size);
    void DrawUpDown(ControlState& c, ImVec2 at, ImVec2 size);
    void DrawFocus(const ControlState& c, ImVec2 at, ImVec2 size);
    void FocusOnClick(const ControlState& c);

    Window* window_;
    Dialog& dialog_;
    std::map<int, Image> images_;
    // By control id, the row each list showed as selected when last drawn; DrawList scrolls only
    // when it changes.
    std::map<int, int> shownSelection_;
    std::vector<std::function<void()>> actions_;
    // Id of the edit that was last given the keyboard, 0 for none; it keeps DrawEdit from asking
    // for the focus every turn.
    int activeEdit_ = 0;
    bool textInput_ = false;
    bool under_ = false;  // drawn under a box: no live edit, no focus, no actions
    bool closeList_ = false;  // Return or Escape closes an open combo box's list, not the dialog
    size_t textsHash_ = 0;  // of the texts last prepared
};

// Hashes the caption and the control texts in order, and goes to the window only when the result
// differs from the last one, so calling it after every turn costs little while the texts stay the
// same.
void DialogDrawer::PrepareGlyphs() {
    std::hash<std::string> hash;
    size_t h = hash(dialog_.Caption());
    for (const ControlState& c : dialog_.Controls()) {
        h = h * 31 + hash(c.text);
        for (const std::string& item : c.items) h = h * 31 + hash(item);
    }
    if (h == textsHash_) return;
    textsHash_ = h;
    window_->PrepareGlyphs(dialog_.Caption());
    for (const ControlState& c : dialog_.Controls()) {
        window_->PrepareGlyphs(c.text);
        for (const std::string& item : c.items) window_->PrepareGlyphs(item);
    }
}

// The queue is swapped out first because an action may open a box, and drawing this dialog under
// it works on actions_. Actions left over once one has ended the dialog are dropped. Glyphs come
// last, since the actions may have changed texts.
void DialogDrawer::RunActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(actions_);
    for (const auto& action : actions)
        if (!dialog_.Ended()) action();
    if (!dialog_.Ended()) PrepareGlyphs();
}

// Looks at the next answer before taking it. OK and Cancel are consumed; any other answer stays in
// place while the playback is unfinished, and the dialog waits. A finished playback counts as
// Cancel.
void DialogDrawer::TakePlaybackAnswer() {
    Playback* playback = ActivePlayback();
    if (!playback) return;
    int answer = playback->NextAnswer();
    bool ok = answer == static_cast<int>(MessageAnswer::Ok);
    if (ok || answer == static_cast<int>(MessageAnswer::Cancel))
        playback->TakeAnswer();
    else if (!playback->Finished())
        return;  // nothing left to work it: cancelled
    Later([this, ok] {
        dialog_.Click(ok ? kDialogOk : kDialogCancel);
        // The procedure may handle Cancel without ending the dialog, so it is ended by force.
        // After OK it may stay open, and the next turn looks at the next answer.
        if (!dialog_.Ended() && !ok) dialog_.End(kDialogCancel);
    });
}

void DialogDrawer::TakeKeys() {
    auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key)); };
    const ImGuiIO& io = ImGui::GetIO();
    const std::pair<ImGuiKey, DialogKey> keys[] = {
        {ImGuiKey_UpArrow, DialogKey::Up},     {ImGuiKey_DownArrow, DialogKey::Down},
        {ImGuiKey_LeftArrow, DialogKey::Left}, {ImGuiKey_RightArrow, DialogKey::Right},
        {ImGuiKey_PageUp, DialogKey::PageUp},  {ImGuiKey_PageDown, DialogKey::PageDown},
        {ImGuiKey_Home, DialogKey::Home},      {ImGuiKey_End, DialogKey::End},
        {ImGuiKey_Space, DialogKey::Space},    {ImGuiKey_Escape, DialogKey::Escape},
        {ImGuiKey_Enter, DialogKey::Enter},    {ImGuiKey_KeyPadEnter, DialogKey::Enter},
    };
    if (io.KeyAlt && !io.KeyCtrl) {
        // SDL keycodes for letters and digits run in sequence, so 'a' + 2 is 'c'. The scancode is
        // looked up from the keycode, which follows the keyboard layout, and key repeat is off so
        // a held key acts once.
        for (SDL_Keycode sym : {SDLK_a, SDLK_0}) {
            int count = sym == SDLK_a ? 26 : 10;
            for (int i = 0; i < count; ++i)
                if (ImGui::IsKeyPressed(SDL_GetScancodeFromKey(sym + i), false))
                    Later([this, letter = static_cast<char>(sym + i)] { dialog_.PressMnemonic(letter); });
        }
    }
    DialogKey tab = io.KeyShift ? DialogKey::BackTab : DialogKey::Tab;
    bool listOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    // Valid for one turn: cleared here, set below when Return or Escape meets an open list, and
    // read when the combo box is drawn later in the same turn.
    closeList_ = false;
    if (pressed(ImGuiKey_Tab)) Later([this, tab] { dialog_.Key(tab); });
    for (const auto& [key, dialogKey] : keys) {
        if (!pressed(key)) continue;
        if (listOpen && (dialogKey == DialogKey::Enter || dialogKey == DialogKey::Escape))
            closeList_ = true;
        else
            Later([this, k = dialogKey] { dialog_.Key(k); });
    }
}

// Asks about the ImGui item submitted last, so it must directly follow the control's own widget.
void DialogDrawer::FocusOnClick(const ControlState& c) {
    if (ImGui::IsItemActivated() || ImGui::IsItemClicked()) Later([this, id = c.control.id] { dialog_.SetFocus(id); });
}

// The focused edit is a live text field with the input method on; the others only show their text.
void DialogDrawer::DrawEdit(ControlState& c, ImVec2 size) {
    const int id = c.control.id;
    ImGui::SetNextItemWidth(size.x);
    if (dialog_.FocusedId() != id || !c.enabled || under_) {
        char shown[256];
        std::snprintf(shown, sizeof shown, "%s", Cp932ToUtf8(c.text).c_str());
        ImGui::InputText(Id(id).c_str(), shown, sizeof shown, ImGuiInputTextFlags_ReadOnly);
        FocusOnClick(c);
        if (under_ && activeEdit_ == id) activeEdit_ = 0;  // the field takes the keyboard again after the box
        return;
    }
    // Requested once, when the focus arrives, and before InputText because it applies to the next
    // widget.
    if (activeEdit_ != id) {
        ImGui::SetKeyboardFocusHere();
        activeEdit_ = id;
    }
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", Cp932ToUtf8(c.text).c_str());
    EditLimit limit{static_cast<int>(c.text.size()), c.control.byteLimit};
    // InputText reports true when the text changed. The new text is converted while queuing, since
    // buffer no longer exists when the action runs.
    if (ImGui::InputText(Id(id).c_str(), buffer, sizeof buffer, ImGuiInputTextFlags_CallbackCharFilter, FilterByLimit,
                         &limit))
        Later([this, id, text = Utf8ToCp932(buffer)] { dialog_.Type(id, text); });
    ImVec2 at = ImGui::GetItemRectMin();
    SDL_Rect area{static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x), static_cast<int>(size.y)};
    // Tells the input method where the field is, so its candidate window can open beside it.
    SDL_SetTextInputRect(&area);
}

// Lines in the fixed-pitch list font: each character at 8 pixels for each Shift-JIS byte before it.
void DialogDrawer::DrawList(ControlState& c, ImVec2 size) {
    const int id = c.control.id;
    // BeginChild reads the padding and background, so they are pushed before it and popped after
    // EndChild. The zero item spacing is pushed inside the child and keeps rows exactly kListRow
    // apart.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(255, 255, 255, 255));
    ImGui::BeginChild(Id(id).c_str(), size, true);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // Scrolling on every turn would undo the user's own scrolling, so only a changed selection
    // counts. A list not seen before starts as row 0, which is already in view at the top.
    bool moved = shownSelection_[id] != c.selection;
    shownSelection_[id] = c.selection;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float width = ImGui::GetContentRegionAvail().x;
    for (size_t i = 0; i < c.items.size(); ++i) {
        int index = static_cast<int>(i);
        ImVec2 at = ImGui::GetCursorScreenPos();
        // Made for rows out of view too, because the buttons advance the cursor and so give the
        // list its scroll height. The button answers on release, whereas the double click below
        // answers on the second press, after the first release has selected the row.
        if (ImGui::InvisibleButton(("##line" + std::to_string(i)).c_str(), ImVec2(width, kListRow)) && c.enabled)
            Later([this, id, index] { dialog_.Select(id, index); });
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0) && c.enabled)
            Later([this, id, index] { dialog_.DoubleClick(id, index); });
        if (dialog_.Ended()) break;
        bool selected = c.selection == index;
        if (selected) {
            draw->AddRectFilled(at, ImVec2(at.x + width, at.y + kListRow), ImGui::GetColorU32(ImGuiCol_Header));
            if (moved) ImGui::SetScrollHereY();
        }
        // Only the rows in view are converted and drawn; a list can hold a hundred lines.
        if (!ImGui::IsRectVisible(at, ImVec2(at.x + width, at.y + kListRow))) continue;
        const std::string& line = c.items[i];
        float x = at.x + kListInset;
        // Steps by character but places by byte. For "A", a two-byte character and "B", b is 0, 1
        // and 3, so they are drawn 4, 12 and 28 pixels from the row's left edge. A lead byte at
        // the end of the line is taken alone.
        for (size_t b = 0; b < line.size();) {
            size_t n = IsLeadByte(static_cast<unsigned char>(line[b])) && b + 1 < line.size() ? 2 : 1;
            std::string glyph = Cp932ToUtf8(line.substr(b, n));
            draw->AddText(ImVec2(x + static_cast<float>(b) * kListByte, at.y), kBlack, glyph.c_str());
            b += n;
        }
    }
    ImGui::PopStyleVar();
    // Tests the whole child, so a click below the last row also focuses the list; it must come
    // before EndChild, while the child is the current window.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0)) Later([this, id] { dialog_.SetFocus(id); });
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// A vertical bar shows its low end at the top, as the procedure expects.
void DialogDrawer::DrawTrackbar(ControlState& c, ImVec2 size) {
    const ControlTemplate& t = c.control;
    // The template's range may run backwards, but the slider needs its ends in order.
    int low = std::min(t.rangeMin, t.rangeMax), high = std::max(t.rangeMin, t.rangeMax);
    // ImGui's vertical slider has its low end at the bottom, so the value is mirrored on the way
    // in and out: in 0 to 100, position 30 is shown as 70, and dragging to 80 gives position 20.
    int shown = t.vertical ? low + high - c.position : c.position;
    bool changed = false;
    if (t.vertical) {
        changed = ImGui::VSliderInt(Id(t.id).c_str(), size, &shown, low, high, "");
    } else {
        ImGui::SetNextItemWidth(size.x);
        changed = ImGui::SliderInt(Id(t.id).c_str(), &shown, low, high, "");
    }
    FocusOnClick(c);
    int position = t.vertical ? low + high - shown : shown;
    if (changed) Later([this, id = t.id, position] { dialog_.Scroll(id, kScrollTrack, position); });
    // Letting go sends the final position and then the end of the scroll. The position is read
    // when the action runs, so a move queued just before in the same turn is already included.
    if (ImGui::IsItemDeactivated()) {
        Later([this, id = t.id] {
            dialog_.Scroll(id, kScrollThumbPosition, dialog_.Position(id));
            dialog_.Scroll(id, kScrollEnd, dialog_.Position(id));
        });
    }
}

void DialogDrawer::DrawImage(ControlState& c, ImVec2 at, ImVec2 size) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 end(at.x + size.x, at.y + size.y);
    Image& image = images_[c.control.id];
    // The texture is replaced only when the control's revision changes. An empty picture leaves a
    // null texture, drawn as a grey box, and its revision is recorded too, so nothing is rebuilt
    // until the next change.
    if (image.revision != c.revision) {
        window_->DestroyOverlayImage(image.texture);
        image.texture =
            c.image.empty() ? nullptr : window_->CreateOverlayImage(c.image.data(), c.imageWidth, c.imageHeight);
        image.revision = c.revision;
    }
    if (image.texture)
        draw->AddImage(static_cast<ImTextureID>(image.texture), at, end);
    else
        draw->AddRectFilled(at, end, kGrey);
    draw->AddRect(at, end, kBlack);
    // Draw list calls take no room in the layout; the dummy item claims the rectangle.
    ImGui::Dummy(size);
}

// Two arrow buttons, one above the other, that step the buddy's number.
void DialogDrawer::DrawUpDown(ControlState& c, ImVec2 at, ImVec2 size) {
    const ControlTemplate& t = c.control;
    // The upper arrow moves towards rangeMax: from 5 it goes to 6 in a range of 0 to 10, but to 4
    // in a range of 10 to 0.
    int step = t.rangeMax >= t.rangeMin ? 1 : -1;
    int value = t.buddy ? dialog_.Number(t.buddy) : c.position;
    ImVec2 half(size.x, size.y / 2);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 2; ++i) {
        ImVec2 from(at.x, at.y + half.y * static_cast<float>(i));
        // Set for each half, because the first button moves the cursor on by its height plus the
        // item spacing.
        ImGui::SetCursorScreenPos(from);
        bool pressed = ImGui::InvisibleButton(("##step" + std::to_string(i) + Id(t.id)).c_str(), half);
        ImU32 face = ImGui::GetColorU32(ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
        draw->AddRectFilled(from, ImVec2(from.x + half.x, from.y + half.y - 1), face);
        float cx = from.x + half.x / 2, top = from.y + 3, bottom = from.y + half.y - 4;
        if (i == 0)
            draw->AddTriangleFilled(ImVec2(cx, top), ImVec2(cx + 5, bottom), ImVec2(cx - 5, bottom), kBlack);
        else
            draw->AddTriangleFilled(ImVec2(cx - 5, top), ImVec2(cx + 5, top), ImVec2(cx, bottom), kBlack);
        if (pressed)
            Later([this, id = t.id, to = value + (i == 0 ? step : -step)] {
                dialog_.Scroll(id, kScrollThumbPosition, to);
            });
    }
}

void DialogDrawer::DrawFocus(const ControlState& c, ImVec2 at, ImVec2 size) {
    if (dialog_.FocusedId() != c.control.id) return;
    ImGui::GetWindowDrawList()->AddRect(ImVec2(at.x - 2, at.y - 2), ImVec2(at.x + size.x + 2, at.y + size.y + 2),
                                        ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
}

void DialogDrawer::Draw(ControlState& c) {
    const ControlTemplate& t = c.control;
    // The position is relative to the whole ImGui window, title bar included, hence the added
    // height.
    ImGui::SetCursorPos(ImVec2(static_cast<float>(t.rect.left), kTitleHeight + static_cast<float>(t.rect.top)));
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImVec2 size = Size(t.rect);
    // Every case must leave the switch by break, not return, so that EndDisabled is reached.
    ImGui::BeginDisabled(!c.enabled);
    switch (t.kind) {
        case ControlKind::Static:
            if (t.frame) {
                // The frame's top edge runs 8 pixels down, behind the title. The order matters:
                // border first, then a patch in the background colour to interrupt it, then the
                // text on top.
                float middle = at.y + 8.0f;
                ImGui::GetWindowDrawList()->AddRect(ImVec2(at.x, middle), ImVec2(at.x + size.x, at.y + size.y),
                                                    ImGui::GetColorU32(ImGuiCol_Border));
                ImGui::SetCursorPos(
                    ImVec2(static_cast<float>(t.rect.left) + 8.0f, kTitleHeight + static_cast<float>(t.rect.top)));
                ImVec2 title = ImGui::GetCursorScreenPos();
                std::string text = Shown(c.text);
                ImVec2 extent = ImGui::CalcTextSize(text.c_str());
                ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(title.x - 2, title.y),
                                                          ImVec2(title.x + extent.x + 2, title.y + extent.y),
                                                          ImGui::GetColorU32(ImGuiCol_WindowBg));
            }
            ImGui::TextUnformatted(Shown(c.text).c_str());
            break;
        case ControlKind::PushButton:
            if (ImGui::Button(Label(c).c_str(), size)) Later([this, id = t.id] { dialog_.Click(id); });
            break;
        case ControlKind::CheckBox: {
            // A throwaway copy: the checkbox flips it, but the click goes to the dialog, and the
            // next turn shows whatever state the dialog chose.
            bool on = c.checked != 0;
            if (ImGui::Checkbox(Label(c).c_str(), &on)) Later([this, id = t.id] { dialog_.Click(id); });
            break;
        }
        case ControlKind::RadioButton:
            if (ImGui::RadioButton(Label(c).c_str(), c.checked != 0)) Later([this, id = t.id] { dialog_.Click(id); });
            break;
        case ControlKind::Edit:
            DrawEdit(c, size);
            break;
        case ControlKind::ListBox:
            DrawList(c, size);
            break;
        case ControlKind::ComboBox: {
            // A negative selection means none and gives an empty preview; it must not be used as
            // an index.
            std::string preview =
                c.selection >= 0 ? Cp932ToUtf8(c.items[static_cast<size_t>(c.selection)]) : std::string();
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::BeginCombo(Id(t.id).c_str(), preview.c_str())) {
                for (size_t i = 0; i < c.items.size() && !dialog_.Ended(); ++i)
                    if (ImGui::Selectable((Cp932ToUtf8(c.items[i]) + "##" + std::to_string(i)).c_str(),
                                          c.selection == static_cast<int>(i)))
                        Later([this, id = t.id, i] { dialog_.Select(id, static_cast<int>(i)); });
                // A popup can be closed only from inside it, so the key seen in TakeKeys waits for
                // this point.
                if (closeList_) ImGui::CloseCurrentPopup();
                ImGui::EndCombo();
            }
            FocusOnClick(c);
            break;
        }
        case ControlKind::Trackbar:
            DrawTrackbar(c, size);
            break;
        case ControlKind::UpDown:
            DrawUpDown(c, at, size);
            break;
        case ControlKind::ColourSwatch: {
            ImDrawList* draw = ImGui::GetWindowDrawList();
            ImVec2 end(at.x + size.x, at.y + size.y);
            // The colour holds red in the high byte, then green, then blue: 0xFF8000 is drawn as
            // 255, 128, 0.
            draw->AddRectFilled(at, end, IM_COL32(c.colour >> 16 & 0xFF, c.colour >> 8 & 0xFF, c.colour & 0xFF, 255));
            draw->AddRect(at, end, kBlack);
            ImGui::Dummy(size);
            break;
        }
        case ControlKind::Image:
            DrawImage(c, at, size);
            break;
    }
    ImGui::EndDisabled();
    if (t.kind != ControlKind::Edit) DrawFocus(c, at, size);
}

// A playback answer is queued before the turn's keys and clicks, so it runs first. Queued actions
// have not run yet when this returns, so an end they cause is seen by a later call.
bool DialogDrawer::Turn() {
    TakePlaybackAnswer();
    if (dialog_.Ended()) return false;
    DrawWindow();
    ControlState* focused = dialog_.Find(dialog_.FocusedId());
    // Forgetting the edit when the focus is elsewhere makes DrawEdit claim the keyboard again when
    // it comes back.
    if (!focused || focused->control.kind != ControlKind::Edit) activeEdit_ = 0;
    // The input method only while an edit field has the focus.
    bool wantText = activeEdit_ != 0 && !dialog_.Ended();
    // SDL is called only on a change, not on every turn.
    if (wantText != textInput_) {
        if (wantText)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        textInput_ = wantText;
    }
    return !dialog_.Ended();
}

void DialogDrawer::DrawUnder() {
    if (dialog_.Ended()) return;
    size_t queued = actions_.size();
    under_ = true;
    DrawWindow();
    under_ = false;
    // Drops what the widgets queued during this drawing and keeps what was waiting before it.
    actions_.resize(queued);
}

void DialogDrawer::DrawWindow() {
    ImGuiIO& io = ImGui::GetIO();
    const DialogTemplate& t = dialog_.Template();
    // ImGui identifies the window by the part from "###" on, so a changed caption does not make it
    // a different window.
    std::string caption = Shown(dialog_.Caption()) + "###dialog" + std::to_string(t.resourceId);
    // Set on every turn with the pivot in the middle, so the dialog stays centred when the display
    // size changes.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(t.width), kTitleHeight + static_cast<float>(t.height)));
    // Focusing the dialog closes every popup over it: not while a combo box's list is open.
    if (!under_ && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        ImGui::SetNextWindowFocus();
    ImGui::Begin(caption.c_str(), nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove |
                     (under_ ? ImGuiWindowFlags_NoInputs : ImGuiWindowFlags_None));
    if (!under_) TakeKeys();
    ImGui::PushAllowKeyboardFocus(false);  // Tab is the dialog's, not the drawer's
    for (ControlState& c : dialog_.Controls()) {
        if (dialog_.Ended()) break;
        if (c.visible) Draw(c);
    }
    ImGui::PopAllowKeyboardFocus();
    ImGui::End();
}

}  // namespace

int RunModalDialog(Window* window, const DialogTemplate& dialogTemplate, DialogProc procedure) {
    Dialog dialog(dialogTemplate, std::move(procedure));
    dialog.Init();
    // The procedure may end the dialog while it is being set up; then nothing is drawn.
    if (dialog.Ended()) return dialog.Result();
    Playback* playback = ActivePlayback();
    // A headless run that has a window and a playback still goes through the drawer, whose turns
    // take the answers.
    if (!window || (IsHeadless() && !playback)) {
        // Nothing to draw in: the playback's answer, else cancel.
        if (playback && playback->TakeAnswer() == static_cast<int>(MessageAnswer::Ok)) dialog.Click(kDialogOk);
        // Each step is a fallback for the one before: an OK that leaves the dialog open is
        // followed by Cancel, and a Cancel that does so by a forced end, so this path cannot wait
        // for input.
        if (!dialog.Ended()) dialog.Click(kDialogCancel);
        if (!dialog.Ended()) dialog.End(kDialogCancel);
        return dialog.Result();
    }
    {
        // The inner scope destroys the drawer, and with it the textures, before the function goes
        // on.
        DialogDrawer drawer(window, dialog);
        // Needed before the first frame; afterwards RunActions keeps the glyphs up to date.
        drawer.PrepareGlyphs();
        window->RunModal([&]() { return drawer.Turn(); }, [&]() { drawer.RunActions(); },
                         [&]() { drawer.DrawUnder(); });
    }
    // Turn returns early once the dialog has ended, before it would switch text input off, so
    // input started for an edit can still be on here.
    SDL_StopTextInput();
    return dialog.Result();
}

}  // namespace platform
