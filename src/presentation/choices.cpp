/*
 * Turns SEL nodes that follow each other into one menu and goes on at the label of the clicked
 * option. ExecuteSel sets the order: the group is gathered and its size checked before modes, menu
 * items or picture are touched, the menu lives only while the player chooses, and EndChoice comes
 * before the jump. LayOutChoiceOption gives an option two places, one inside the text layer for
 * drawing and one on the screen for the mouse. An option has the same index in the nodes, the
 * layouts and the hit areas.
 */
#include "presentation/choices.h"

#include <cstring>
#include <memory>

#include "app/frame.h"
#include "app/game_main.h"
#include "app/input.h"
#include "app/settings.h"
#include "display/display_node.h"
#include "display/hover_tracker.h"
#include "display/layer.h"
#include "display/sprite_node.h"
#include "display/text_output.h"
#include "dxdraw/surfaces.h"
#include "presentation/commands.h"
#include "presentation/gui_script.h"
#include "presentation/hover_menu.h"
#include "presentation/message_window.h"
#include "presentation/page_end_wait.h"
#include "presentation/picture_commands.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "resources/menu_resources.h"
#include "script/presentation_state.h"
#include "script/script_error.h"
#include "script/text_script.h"

// All three cels start at the same corner of the picture and differ only in height, 42 pixels an
// option less 2: two options give 2 x 42 - 2 = 82, from 240 to 322.
const SpriteCel ChoiceFrameCels[kMaxChoiceOptions] = {
    {584, 40, 0, 0, {72, 240, 656, 280}},
    {584, 82, 0, 0, {72, 240, 656, 322}},
    {584, 124, 0, 0, {72, 240, 656, 364}},
};

namespace {

constexpr int32_t kFrameX = 108;
constexpr int32_t kFrameY = 148;
constexpr int32_t kOptionsX = 40;
constexpr int32_t kOptionsY = 152;
constexpr int32_t kOptionsWidth = 720;
constexpr int32_t kOptionsHeight = 126;
constexpr int32_t kLinePitch = 42;
constexpr int32_t kLineHeight = 32;
constexpr int32_t kTextSize = 32;
constexpr uint32_t kOptionColour = 0xFFFFFF;
constexpr uint32_t kHoverColour = 0xFF0000;

void DimModeButton(int32_t button) {
    SpriteNode* sprite = TheMessagePanel ? TheMessagePanel->ButtonSprite(button) : nullptr;
    if (!sprite) return;
    sprite->Blend().level = 128;
    sprite->AddDirtyBits(DIRTY_SHOWN);
}

// The frame and the options' text over the message window, for as long as the player chooses.
class ChoiceMenu {
public:
    // Needs one to three nodes, because count - 1 picks the cel; ChoiceGroup keeps to that range.
    // The options hold the pointers that Argument answers, not copies, so the nodes must outlive
    // the menu.
    explicit ChoiceMenu(const std::vector<ScriptNode*>& group) {
        const int32_t count = static_cast<int32_t>(group.size());
        frame_.reset(new SpriteNode(SystemPicture, &ChoiceFrameCels[count - 1], OpBlend | BLEND_SRC_ALPHA));
        frame_->Blend().level = 128;
        frame_->AddDirtyBits(DIRTY_SHOWN);
        frame_->SetPosition(kFrameX, kFrameY);
        LayerGroup[kMessageGroupIndex]->AddChild(frame_.get());

        text_.reset(new TextLayer(kOptionsWidth, kOptionsHeight));
        text_->SetPosition(kOptionsX, kOptionsY);
        text_->SetFont(kTextSize, 0, "ＭＳ 明朝");
        text_->SetStyle(text_->GetStyle() | TEXT_GLYPH);
        LayerGroup[kMessageGroupIndex]->AddChild(text_.get());

        for (int32_t i = 0; i < count; ++i) {
            options_.push_back(LayOutChoiceOption(group[i]->Argument(1), i));
            hits_.push_back(options_.back().hit);
            Draw(i, kOptionColour);
        }
    }

    // Runs frames until an option is clicked; answers its index.
    int32_t Choose() {
        HoverMenu menu(hits_);
        for (;;) {
            const int32_t h = menu.Step([this](int32_t old, int32_t now) {
                if (old != -1) Redraw(old, kOptionColour);
                if (now != -1) Redraw(now, kHoverColour);
            });
            // A press beside the options is ignored and the loop goes on; a click on an option is
            // the only return.
            if (h != -1 && (Input.newlyPressed & INPUT_LBUTTON)) return h;
        }
    }

private:
    void Draw(int32_t i, uint32_t colour) {
        const ChoiceOption& o = options_[i];
        text_->SetCursor(o.x, o.y);
        text_->DrawMarkup(colour, 0, o.text, nullptr, nullptr);
    }
    void Redraw(int32_t i, uint32_t colour) {
        const ChoiceOption& o = options_[i];
        // The old glyphs are erased to transparent before the text is drawn in the new colour.
        // Lines are 32 high at a pitch of 42, so the neighbours stay whole.
        const Rect line{o.x, o.y, o.x + o.width, o.y + kLineHeight};
        text_->GetSurface32()->Fill(&line, 0, 0);
        Draw(i, colour);
    }

    NodePtr<SpriteNode> frame_;
    NodePtr<TextLayer> text_;
    std::vector<ChoiceOption> options_;
    std::vector<Rect> hits_;
};

}  // namespace

// A byte counts 16 pixels, so a character of two bytes takes 32, the text size. 20 bytes give
// width 320 and x 200, and clicks count from 192 to 608; 30 bytes give width 480 and x 120, and
// clicks count from 160 to 640, which is x moved by the layer's 40.
ChoiceOption LayOutChoiceOption(const char* text, int32_t index) {
    ChoiceOption o;
    o.text = text;
    o.width = static_cast<int16_t>(16 * std::strlen(text));
    o.x = static_cast<int16_t>((kOptionsWidth - o.width) / 2);
    o.y = static_cast<int16_t>(kLinePitch * index);
    const bool narrow = o.width < 416;
    o.hit.left = narrow ? 192 : o.x + kOptionsX;
    o.hit.right = narrow ? 608 : o.x + kOptionsX + o.width;
    // The area starts 4 pixels above the text and ends 4 below it: option 1 takes 190 to 230 while
    // its text covers 194 to 226. The 2 pixels before the next option belong to none.
    o.hit.top = kFrameY + kLinePitch * index;
    o.hit.bottom = o.hit.top + 40;
    return o;
}

std::vector<ScriptNode*> ChoiceGroup(ScriptNode& first) {
    std::vector<ScriptNode*> group{&first};
    for (ScriptNode* n = first.NextNode(); n && n->Is(ScriptNodeKind::SEL); n = n->NextNode()) {
        // The frame exists for three lines at most. Reported as the run loop reports a script error, but
        // with the fourth option's line, which a script error leaving this command would lose.
        if (group.size() == kMaxChoiceOptions) {
            ScriptError2 e;
            FormatScriptError2(&e, n->line, "選択肢は３つまでです。[%s]", n->Argument(1) ? n->Argument(1) : "");
            RaiseScriptReport(first.Script().FileName(), e.line, kRuntimeErrorLabel, e.message);
        }
        group.push_back(n);
    }
    return group;
}

void BeginChoice(ScriptNode& node) {
    if (Settings.TextSkip2) {
        // Only one mode is ended: auto mode is looked at just when skip mode is off.
        if (SkipMode != 0) {
            SkipMode = 0;
            DimModeButton(MessagePanel::BUTTON_SKIP);
        } else if (AutoMode != 0) {
            AutoMode = 0;
            DimModeButton(MessagePanel::BUTTON_AUTO);
        }
    }
    SetGreyed({CMD_SHOW_VARIABLES}, false);
    if (!ReplayMode) SetGreyed({CMD_SAVE}, false);
    MarkPageShown(node);
}

void EndChoice() { SetGreyed({CMD_SAVE, CMD_SHOW_VARIABLES}, true); }

ScriptNode* ExecuteSel(ScriptNode& node) {
    const std::vector<ScriptNode*> group = ChoiceGroup(node);
    BeginChoice(node);
    if (TheMessagePanel) TheMessagePanel->Show();
    ApplyPictureChange();
    int32_t chosen = 0;
    {
        ChoiceMenu menu(group);
        chosen = menu.Choose();
    }
    EndChoice();
    // A debug jump goes before the player's choice, whose label is then not even looked up.
    if (ScriptNode* jump = DebugJump(node)) return jump;
    const char* label = group[chosen]->Argument(0);
    ScriptNode* target = node.Script().FindLabel(label ? label : "");
    if (!target) RaiseScriptError2(node.line, "ラベルが見つかりません。[%s]", label ? label : "");
    return target;
}
