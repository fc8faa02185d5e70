/*
 * Holds the script at the end of a page until a click, or until skip or auto mode lets it go, and
 * then clears the text. WaitPageEnd hands shown text to WaitAndClear, which asks WantsClick
 * whether the current mode already settles the matter and runs a ClickWait when it does not.
 * SkipMode and AutoMode are shared state: a button or key in one wait sets them, and the wait at
 * the next page end acts on them.
 */
#include "presentation/page_end_wait.h"

#include <memory>

#include "app/frame.h"
#include "app/game_main.h"
#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "app/speed_tables.h"
#include "display/hover_tracker.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/backlog_viewer.h"
#include "presentation/commands.h"
#include "presentation/gui_script.h"
#include "presentation/message_window.h"
#include "presentation/prompts.h"
#include "presentation/scene.h"
#include "presentation/sound_cues.h"
#include "presentation/text_layer.h"
#include "presentation/text_line.h"
#include "resources/menu_resources.h"
#include "screens/save_slots.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_node.h"
#include "script/script_variables.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t kSkipKeys = INPUT_SKIP1 | INPUT_SKIP2;
constexpr int16_t kButtonLit = 255;
constexpr int16_t kButtonNormal = 128;
constexpr uint32_t kCursorBlinkMs = 200;
const SpriteCel kPageEndCursorCel{24, 24, 0, 0, Rect{752, 408, 776, 432}};

bool IsRecordedPage(int32_t page) { return page >= 0 && page <= kLastRecordedPage; }

// Pages fill each byte from its highest bit down: page 10 is in byte 1 under mask 0x20, and page
// 16382 in byte 2047 under 0x02, which leaves 0x01 there for the cleared mark.
uint8_t PageMask(int32_t page) { return static_cast<uint8_t>(0x80u >> (page % 8)); }

MessagePanel& Panel() { return *TheMessagePanel; }

SpriteNode& Button(int32_t i) { return *Panel().ButtonSprite(i); }

void SetButtonLevel(int32_t i, bool lit) {
    Button(i).Blend().level = lit ? kButtonLit : kButtonNormal;
    Button(i).AddDirtyBits(DIRTY_SHOWN);
}

void SetButtonShown(int32_t i, bool shown) {
    if (shown)
        Button(i).Show();
    else
        Button(i).Hide();
}

// The skip button is of no use where skipping would stop at once: before a page never read.
bool SkipWouldStopAt(const ScriptNode& node) { return Settings.TextSkip1 && !IsPageRead(node.page); }

// Skip and auto modes; answers true when the page is to wait for a click.
bool SkipModeWantsClick(const ScriptNode& node) {
    if (SkipWouldStopAt(node)) {
        SkipMode = 0;
        return true;
    }
    if (SkipMode == 1) {
        if (WaitTimeOrInput(100, 3) == 0) return false;
        SkipMode = 0;
        return true;
    }
    // Mode 2 lasts only as long as a skip key is held, so the key is looked at again after one
    // frame.
    if (SkipMode == 2) {
        WaitTick();
        if (Input.held & kSkipKeys) {
            WaitTimeOrInput(100, 0);
            return false;
        }
        SkipMode = 0;
        return true;
    }
    return true;
}

// The voice is heard out first, then a pause follows. A left click in either part turns auto mode
// off and makes the page wait.
bool AutoModeWantsClick() {
    // The input of the frame before counts, as in the timed wait below: the click that ended the typing.
    while (IsSoundChannelPlaying(kVoiceChannel)) {
        if (Input.newlyPressed & INPUT_LBUTTON) {
            AutoMode = 0;
            return true;
        }
        WaitTick();
    }
    // Twice the text layer's skip delay, or 100 when that is 0: a delay of 300 waits 600.
    int32_t v = Panel().Text()->GetSkipDelay();
    if (!(WaitTimeOrInput(v != 0 ? 2 * static_cast<uint32_t>(v) : 100, 3) & INPUT_LBUTTON)) return false;
    AutoMode = 0;
    return true;
}

bool WantsClick(const ScriptNode& node) {
    // Skipping goes before auto mode and leaves AutoMode as it is, so auto takes over at a later
    // page once skipping has ended.
    if (SkipMode != 0) return SkipModeWantsClick(node);
    if (AutoMode == 1) return AutoModeWantsClick();
    return true;
}

// The page's last line again, at once, in the font the settings just chose.
void RedrawInNewFont() {
    TextLayer& text = *Panel().Text();
    RebuildMessageFont(text);
    text.Clear(0);
    text.SetCursor(0, 0);
    if (TheBacklog && TheBacklog->Count() != 0)
        text.DrawMarkup(text.GetColour(), 0, TheBacklog->Entries().back().text.c_str(), nullptr, nullptr);
}

// The blinking cursor beside the text while the page waits; the voice stops with it, also when a
// menu request or the quick-load button leaves the wait. The frame that clears the page also takes the
// cursor down, so a click shows the next page one frame later.
class ClickWait {
public:
    explicit ClickWait(const ScriptNode& node) : node_(node) {
        cursor_.reset(new SpriteNode(SystemPicture, &kPageEndCursorCel, BLEND_SRC_ALPHA));
        cursor_->SetPosition(752, 160);
        Panel().AddChild(cursor_.get());
        SetButtonShown(MessagePanel::BUTTON_SKIP, !SkipWouldStopAt(node));
        SetButtonShown(MessagePanel::BUTTON_QUICK_SAVE, ReplayMode != 1);
    }
    ~ClickWait() { StopSoundChannel(kVoiceChannel); }
    ClickWait(const ClickWait&) = delete;
    ClickWait& operator=(const ClickWait&) = delete;

    void Run() {
        blink_.Start();
        while (!done_) Step();
    }

private:
    void Step() {
        WaitTick();
        Blink();
        if (SettingsChangedFlags & kStopAtUnreadChanged) {
            SetButtonShown(MessagePanel::BUTTON_SKIP, !SkipWouldStopAt(node_));
            SettingsChangedFlags &= ~kStopAtUnreadChanged;
        }
        int32_t h =
            hover_.Update(Panel().ButtonRects(), MessagePanel::kButtonCount, Input.cursorX, Input.cursorY, nullptr);
        if (h != hovered_) {
            if (hovered_ != -1) SetButtonLevel(hovered_, false);
            if (h != -1) SetButtonLevel(h, true);
            hovered_ = h;
        }
        // Returning here keeps a click on a button from also turning the page in HandleKeys.
        if (h != -1 && (Input.newlyPressed & INPUT_LBUTTON)) {
            PressButton(h);
            return;
        }
        HandleKeys();
    }

    // blinkOn_ names the next change, not the present state: it starts false, so the first 200 ms
    // end with the cursor hidden.
    void Blink() {
        if (!blink_.HasElapsed(kCursorBlinkMs)) return;
        blink_.Start();
        if (blinkOn_)
            cursor_->Show();
        else
            cursor_->Hide();
        blinkOn_ = !blinkOn_;
    }

    void PressButton(int32_t button) {
        switch (button) {
            case MessagePanel::BUTTON_BACKLOG:
                Panel().Hide();
                ShowBacklog();
                Panel().Show();
                break;
            case MessagePanel::BUTTON_SKIP:
                // The hit test runs over all five rectangles, so a click can land on this button
                // while it is hidden.
                if (!Button(button).IsVisible()) break;
                SkipMode = 1;
                done_ = true;
                break;
            case MessagePanel::BUTTON_AUTO:
                AutoMode = 1;
                done_ = true;
                break;
            case MessagePanel::BUTTON_QUICK_SAVE:
                if (ReplayMode == 0)
                    ShowNoticeBanner(QuickSave() != 0 ? "セーブしました" : "セーブできませんでした。", 2000);
                break;
            case MessagePanel::BUTTON_QUICK_LOAD:
                QuickLoad();
                break;
        }
    }

    // A refusal, no quick save or a load that cannot be prepared leaves the page waiting. On
    // success done_ stays false; MenuRequest is what ends the wait.
    static void QuickLoad() {
        if (!AskYesNo("ロードしてもよろしいですか？")) return;
        int slot = FindNewestQuickSave();
        if (slot == -1 || !PrepareLoad(slot)) return;
        MenuRequest = 2;
    }

    // The order decides when several inputs share a frame: hiding the window wins over skipping,
    // skipping over the click, and a new font is drawn only when none of them came.
    void HandleKeys() {
        if (Input.newlyPressed & (INPUT_RBUTTON | INPUT_CANCEL)) {
            Panel().Hide();
            WaitTick();
            WaitClickRelease();
            Panel().Show();
        } else if (Input.held & kSkipKeys) {
            SkipMode = 2;
            done_ = true;
        } else if (Input.newlyPressed & (INPUT_LBUTTON | INPUT_DECIDE)) {
            done_ = true;
        } else if (SettingsChangedFlags & kMessageFontChanged) {
            RedrawInNewFont();
        }
    }

    const ScriptNode& node_;
    NodePtr<SpriteNode> cursor_;
    HoverTracker hover_;
    int32_t hovered_ = -1;
    bool blinkOn_ = false;
    Stopwatch blink_;
    bool done_ = false;
};

void WaitAndClear(const ScriptNode& node) {
    bool click = WantsClick(node);
    // WantsClick may have switched a mode off, so the button lights are set after it.
    SetButtonLevel(MessagePanel::BUTTON_SKIP, SkipMode != 0);
    SetButtonLevel(MessagePanel::BUTTON_AUTO, AutoMode != 0);
    // The ClickWait is destroyed at the end of this block, before the text is cleared, so cursor
    // and text go in the same frame.
    if (click) {
        ClickWait wait(node);
        wait.Run();
    }
    Panel().Text()->Clear(0);
    WaitTick();
    TextShown = 0;
}

}  // namespace

void MarkPageRead(int32_t page) {
    if (IsRecordedPage(page)) SystemData.readPages[page / 8] |= PageMask(page);
}

int IsPageRead(int32_t page) {
    if (!IsRecordedPage(page)) return 0;
    return (SystemData.readPages[page / 8] & PageMask(page)) != 0 ? 1 : 0;
}

ScriptNode* DebugJump(ScriptNode& node) {
    auto* game = dynamic_cast<GuiScript*>(&node.Script());
    if (DebugMode == 0 || !game || game->DebugJumpRequest == 0) return nullptr;
    // Taken off before the label is looked up, so an unknown label raises its error once and not
    // again at the next page break.
    game->DebugJumpRequest = 0;
    ScriptNode* target = game->JumpTarget(game->DebugJumpLabel);
    CompositionSurface->Fill(nullptr, 0, 255);
    PictureSprite->Blend().flags = 0;
    PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
    WaitTick();
    PictureChangeFlags |= kSlowFadePending;
    return target;
}

// At a page break CurrentPage is still the page being left, while node.page is the one about to
// begin: the first is marked read, the second decides whether skipping stops.
ScriptNode* WaitPageEnd(ScriptNode& node) {
    const bool separator = node.Is(ScriptNodeKind::PAGE_BREAK);
    if (separator) MarkPageRead(CurrentPage);
    SetGreyed({CMD_SHOW_VARIABLES}, false);
    if (ReplayMode == 0) SetGreyed({CMD_SAVE}, false);
    if (TextShown != 0 && TheMessagePanel) {
        MarkPageShown(node);
        WaitAndClear(node);
    }
    SetGreyed({CMD_SAVE, CMD_SHOW_VARIABLES}, true);
    SnapshotVariables();
    // No page begins after a node that is not a break, so CurrentPage stays as it is.
    if (!separator) return nullptr;
    CurrentPage = node.page;
    // A debug jump leaves without PageStarted; otherwise that call comes once CurrentPage names
    // the new page.
    if (ScriptNode* jump = DebugJump(node)) return jump;
    node.Script().PageStarted();
    return node.NextNode();
}

// Outside a replay the node is passed over; in a replay it waits like a page end.
ScriptNode* ExecuteSed(ScriptNode& node) {
    if (ReplayMode == 0) return node.NextNode();
    return WaitPageEnd(node);
}
