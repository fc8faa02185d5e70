#include <SDL.h>
#include <imgui.h>

#include <cstring>

#include "platform/dialog_model.h"
#include "platform/message_box.h"
#include "platform/playback.h"
#include "platform/text_encoding.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr float kTitleHeight = 22.0f;

std::string Label(const ControlState& c) { return Cp932ToUtf8(c.text) + "##" + std::to_string(c.control.id); }

// An edit field; its byte limit counts the CP932 bytes it will hold.
bool DrawEdit(Dialog& dialog, ControlState& c) {
    char buffer[1024];
    std::string utf8 = Cp932ToUtf8(c.text);
    std::snprintf(buffer, sizeof buffer, "%s", utf8.c_str());
    ImGui::SetNextItemWidth(static_cast<float>(c.control.rect.Width()));
    if (!ImGui::InputText(("##" + std::to_string(c.control.id)).c_str(), buffer, sizeof buffer)) return false;
    dialog.Type(c.control.id, Utf8ToCp932(buffer));
    return true;
}

// The items of a list or combo box; choosing one selects it.
void DrawItems(Dialog& dialog, ControlState& c) {
    for (size_t i = 0; i < c.items.size(); ++i)
        if (ImGui::Selectable((Cp932ToUtf8(c.items[i]) + "##" + std::to_string(i)).c_str(),
                              c.selection == static_cast<int>(i)))
            dialog.Select(c.control.id, static_cast<int>(i));
}

void DrawControl(Dialog& dialog, ControlState& c) {
    const ControlTemplate& t = c.control;
    ImGui::SetCursorPos(ImVec2(static_cast<float>(t.rect.left), kTitleHeight + static_cast<float>(t.rect.top)));
    ImVec2 size(static_cast<float>(t.rect.Width()), static_cast<float>(t.rect.Height()));
    ImGui::BeginDisabled(!c.enabled);
    switch (t.kind) {
        case ControlKind::Static:
            ImGui::TextUnformatted(Cp932ToUtf8(c.text).c_str());
            break;
        case ControlKind::PushButton:
            if (ImGui::Button(Label(c).c_str(), size)) dialog.Click(t.id);
            break;
        case ControlKind::CheckBox: {
            bool on = c.checked != 0;
            if (ImGui::Checkbox(Label(c).c_str(), &on)) dialog.Click(t.id);
            break;
        }
        case ControlKind::RadioButton:
            if (ImGui::RadioButton(Label(c).c_str(), c.checked != 0)) dialog.Click(t.id);
            break;
        case ControlKind::Edit: {
            DrawEdit(dialog, c);
            // Text input (and so the input method) only while an edit field has the focus.
            if (ImGui::IsItemActivated()) SDL_StartTextInput();
            if (ImGui::IsItemDeactivated()) SDL_StopTextInput();
            break;
        }
        case ControlKind::ListBox:
            if (ImGui::BeginListBox(("##" + std::to_string(t.id)).c_str(), size)) {
                DrawItems(dialog, c);
                ImGui::EndListBox();
            }
            break;
        case ControlKind::ComboBox: {
            std::string preview = c.selection >= 0 ? Cp932ToUtf8(c.items[static_cast<size_t>(c.selection)]) : "";
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::BeginCombo(("##" + std::to_string(t.id)).c_str(), preview.c_str())) {
                DrawItems(dialog, c);
                ImGui::EndCombo();
            }
            break;
        }
        case ControlKind::Trackbar: {
            int position = c.position;
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::SliderInt(("##" + std::to_string(t.id)).c_str(), &position, t.rangeMin, t.rangeMax, ""))
                dialog.Scroll(t.id, kScrollTrack, position);
            if (ImGui::IsItemDeactivatedAfterEdit()) dialog.Scroll(t.id, kScrollEnd, c.position);
            break;
        }
        case ControlKind::UpDown: {
            int step = t.rangeMax >= t.rangeMin ? 1 : -1;
            if (ImGui::ArrowButton(("##up" + std::to_string(t.id)).c_str(), ImGuiDir_Up))
                dialog.Scroll(t.id, kScrollEnd, c.position + step);
            ImGui::SameLine();
            if (ImGui::ArrowButton(("##down" + std::to_string(t.id)).c_str(), ImGuiDir_Down))
                dialog.Scroll(t.id, kScrollEnd, c.position - step);
            break;
        }
        case ControlKind::ColourSwatch: {
            ImVec4 colour((c.colour >> 16 & 0xFF) / 255.0f, (c.colour >> 8 & 0xFF) / 255.0f, (c.colour & 0xFF) / 255.0f,
                          1.0f);
            if (ImGui::ColorButton(("##" + std::to_string(t.id)).c_str(), colour, 0, size)) dialog.Click(t.id);
            break;
        }
        case ControlKind::Image:
            ImGui::Dummy(size);
            break;
    }
    ImGui::EndDisabled();
}

}  // namespace

int RunModalDialog(Window* window, const DialogTemplate& dialogTemplate, DialogProc procedure) {
    Dialog dialog(dialogTemplate, std::move(procedure));
    dialog.Init();
    if (dialog.Ended()) return dialog.Result();
    if (!window || IsHeadless()) {
        Playback* playback = ActivePlayback();
        int answer = playback ? playback->TakeAnswer() : 0;
        if (answer == static_cast<int>(MessageAnswer::Ok)) dialog.Click(kDialogOk);
        if (!dialog.Ended()) dialog.Click(kDialogCancel);
        if (!dialog.Ended()) dialog.End(kDialogCancel);
        return dialog.Result();
    }
    std::string caption = Cp932ToUtf8(dialogTemplate.caption) + "###dialog" + std::to_string(dialogTemplate.resourceId);
    window->RunModal([&]() {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(
            ImVec2(static_cast<float>(dialogTemplate.width), kTitleHeight + static_cast<float>(dialogTemplate.height)));
        ImGui::Begin(caption.c_str(), nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollbar);
        for (ControlState& c : dialog.Controls()) {
            if (dialog.Ended()) break;
            DrawControl(dialog, c);
        }
        ImGui::End();
        return !dialog.Ended();
    });
    SDL_StopTextInput();
    return dialog.Result();
}

}  // namespace platform
