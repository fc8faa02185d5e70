/*
 * Plays the turn-choice command, ExecuteSsl: it clears the scene to black, fades a banner with the
 * turn number in and out, then shows a row of picture buttons until one is clicked. Each stage is
 * a scoped object whose constructor builds its nodes and adds them to MainScreen, so the nesting
 * of the blocks in ExecuteSsl sets when each stage appears and goes. Script operands decide which
 * buttons are merged, and the clicked button's key, not its position, picks the branch to follow.
 */
#include "presentation/turn_selector.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/frame.h"
#include "app/input.h"
#include "base/ref_counted.h"
#include "display/display_globals.h"
#include "display/display_node.h"
#include "display/hover_tracker.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "display/text_output.h"
#include "dxdraw/surfaces.h"
#include "presentation/choices.h"
#include "presentation/commands.h"
#include "presentation/hover_menu.h"
#include "presentation/message_window.h"
#include "presentation/page_end_wait.h"
#include "presentation/picture_commands.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

constexpr int32_t kTurnTextY = 284;
constexpr int32_t kTurnTextHeight = 32;
// Must divide 255 evenly: 17 steps of 15 make 255, so both fades in Play reach exactly 0 and
// exactly 255. With a step of 20 the fade in would stop at 240.
constexpr int32_t kLevelStep = 15;

// The banner: the "turnbg" picture and the turn text over the whole scene, faded in and out together.
class TurnBanner {
public:
    explicit TurnBanner(int32_t turn) {
        picture_ = LoadScriptPicture("turnbg");
        sprite_.reset(new SpriteNode(picture_.Get(), nullptr, OpBlend | BLEND_SRC_ALPHA));
        // Both nodes start at level 0, so joining the screen shows nothing until Play raises the
        // level.
        sprite_->Blend().level = 0;
        MainScreen->AddChild(sprite_.get());

        const std::string text = TurnText(turn);
        // size() counts bytes, so a double-byte character gets 32 pixels and a single byte 16. For
        // turn 0 the Shift-JIS text is three double-byte characters and two single bytes: 8 bytes,
        // a width of 128 and a left edge at (800 - 128) / 2 = 336.
        const int32_t width = 16 * static_cast<int32_t>(text.size());
        text_.reset(new TextLayer(width, kTurnTextHeight));
        text_->SetPosition(static_cast<float>((800 - width) / 2), kTurnTextY);
        text_->GetSurface32()->Fill(nullptr, 0, 0);
        text_->Blend().flags = OpBlend | BLEND_SRC_ALPHA;
        text_->Blend().level = 0;
        text_->SetFont(kTurnTextHeight, 0, "ＭＳ 明朝");
        text_->SetStyle(text_->GetStyle() | TEXT_GLYPH);
        text_->SetCursor(0, 0);
        text_->DrawMarkup(0xFFFFFF, 0, text.c_str(), nullptr, nullptr);
        MainScreen->AddChild(text_.get());
    }

    void Play() {
        // 18 levels from 0 to 255 with one tick each; the second loop runs the same levels
        // downwards and leaves the banner at 0.
        for (int32_t j = 0; j <= 255; j += kLevelStep) SetLevel(j);
        WaitTimeOrInput(2000, 3);
        for (int32_t j = 0; j <= 255; j += kLevelStep) SetLevel(255 - j);
        WaitTimeOrInput(500, 3);
    }

private:
    // Gives picture and text the same level before the one tick they share, so they never differ
    // in a frame. The dirty bits mark both nodes as changed, since writing the level field alone
    // tells them nothing.
    void SetLevel(int32_t level) {
        sprite_->Blend().level = static_cast<int16_t>(level);
        sprite_->AddDirtyBits(DIRTY_SHOWN);
        text_->Blend().level = static_cast<int16_t>(level);
        text_->AddDirtyBits(DIRTY_SHOWN);
        WaitTick();
    }

    // Declared so that the sprites go before the picture they show.
    RefPtr<Surface> picture_;
    NodePtr<TextLayer> text_;
    NodePtr<SpriteNode> sprite_;
};

// The selection background and its buttons over the whole scene.
class TurnSelection {
public:
    // Builds layout_, buttons_ and hits_ in the same order, so one index means the same button in
    // all three; Choose relies on that.
    TurnSelection(RefPtr<Surface> background, bool mergeAB, bool mergeCD)
        : layout_(TurnButtonLayout(mergeAB, mergeCD)), background_(std::move(background)) {
        backgroundSprite_.reset(new SpriteNode(background_.Get(), nullptr, 0));
        MainScreen->AddChild(backgroundSprite_.get());
        for (const TurnButton& b : layout_) {
            // This reference holds only for the current pass: the next emplace_back may move the
            // elements.
            Button& button = buttons_.emplace_back();
            button.normal = LoadScriptPicture(b.normal);
            button.hover = LoadScriptPicture(b.hover);
            button.sprite.reset(new SpriteNode(button.normal.Get(), nullptr, 0));
            button.sprite->SetPosition(static_cast<float>(b.x), static_cast<float>(b.y));
            MainScreen->AddChild(button.sprite.get());
        }
        for (const TurnButton& b : layout_) hits_.push_back(b.hit);
    }

    // Runs frames until a button is clicked; answers its key.
    int32_t Choose() {
        HoverMenu menu(hits_);
        for (;;) {
            // The callback gets the old and the new hovered index, with -1 for no button, and
            // swaps the pictures of just those two.
            const int32_t h = menu.Step([this](int32_t old, int32_t now) {
                if (old != -1) buttons_[old].sprite->SetSurface(buttons_[old].normal.Get());
                if (now != -1) buttons_[now].sprite->SetSurface(buttons_[now].hover.Get());
            });
            // A click beside the buttons is ignored, as h is then -1. The answer is the key from
            // the layout, not the index: with only A and B merged, index 1 is button C and answers
            // 3.
            if (h != -1 && (Input.newlyPressed & INPUT_LBUTTON)) return layout_[h].key;
        }
    }

private:
    // The sprite comes last so that it is destroyed before the two surfaces it switches between.
    // The outer members follow the same rule: background_ stands before backgroundSprite_.
    struct Button {
        RefPtr<Surface> normal;
        RefPtr<Surface> hover;
        NodePtr<SpriteNode> sprite;
    };

    std::vector<TurnButton> layout_;
    std::vector<Rect> hits_;
    RefPtr<Surface> background_;
    NodePtr<SpriteNode> backgroundSprite_;
    std::vector<Button> buttons_;
};

// While the selection runs the picture sprite is hidden (the picture holds the selection's background);
// afterwards the screen is black.
class PictureHidden {
public:
    explicit PictureHidden(Surface* background) {
        PictureSurface->Blit(0, 0, background, nullptr, nullptr, nullptr);
        PictureSprite->Hide();
    }
    // Runs however the scope is left, so the picture sprite is shown again even when the selection
    // is ended by an exception. The fill comes first, so the sprite does not come back with the
    // selection's background.
    ~PictureHidden() {
        PictureSurface->Fill(nullptr, 0, 255);
        PictureSprite->Show();
    }
    PictureHidden(const PictureHidden&) = delete;
    PictureHidden& operator=(const PictureHidden&) = delete;
};

// All buttons share the top 197 and the bottom 497. A single button is 170 wide with a gap of 16
// to the next; a merged one spans both places and the gap, as in 36 to 392 for AB.
constexpr Rect ButtonRect(int32_t left, int32_t right) { return Rect{left, 197, right, 497}; }

const TurnButton kButtonA{"select/SEL_A_0", "select/SEL_A_1", 36, 197, ButtonRect(36, 206), TURN_KEY_A};
const TurnButton kButtonB{"select/SEL_B_0", "select/SEL_B_1", 222, 197, ButtonRect(222, 392), TURN_KEY_B};
const TurnButton kButtonC{"select/SEL_C_0", "select/SEL_C_1", 408, 197, ButtonRect(408, 578), TURN_KEY_C};
const TurnButton kButtonD{"select/SEL_D_0", "select/SEL_D_1", 594, 197, ButtonRect(594, 764), TURN_KEY_D};
const TurnButton kButtonAB{"select/SEL_AB_0", "select/SEL_AB_1", 36, 197, ButtonRect(36, 392), TURN_KEY_AB};
const TurnButton kButtonCD{"select/SEL_CD_0", "select/SEL_CD_1", 408, 197, ButtonRect(408, 764), TURN_KEY_CD};

// One non-zero operand of the pair is enough to merge its buttons.
bool Merged(const char* first, const char* second) {
    return GetOperandValue(first, 0) != 0 || GetOperandValue(second, 0) != 0;
}

}  // namespace

// Gives four, three or two entries, and the keys need not be consecutive: merging only C and D
// gives 1, 2, 6.
std::vector<TurnButton> TurnButtonLayout(bool mergeAB, bool mergeCD) {
    std::vector<TurnButton> buttons;
    if (mergeAB) {
        buttons.push_back(kButtonAB);
    } else {
        buttons.push_back(kButtonA);
        buttons.push_back(kButtonB);
    }
    if (mergeCD) {
        buttons.push_back(kButtonCD);
    } else {
        buttons.push_back(kButtonC);
        buttons.push_back(kButtonD);
    }
    return buttons;
}

// The number is padded to two places, so turn 0 gives " 1" and turn 9 gives "10", both equally
// wide on the banner. From turn 99 on the text is one byte longer.
std::string TurnText(int32_t turn) {
    char text[32];
    std::snprintf(text, sizeof text, "ターン%2d", turn + 1);
    return text;
}

ScriptNode* ExecuteSsl(ScriptNode& node) {
    BeginChoice(node);
    if (TheMessagePanel) TheMessagePanel->Hide();
    TextShown = 0;
    FadeToBlack();
    int32_t key = 0;
    {
        RefPtr<Surface> background = LoadScriptPicture("select/selbg");
        PictureHidden hidden(background.Get());
        {
            // The banner has a block of its own so that its nodes are gone before the selection's
            // are created.
            TurnBanner banner(GetOperandValue("TURN", 0));
            banner.Play();
        }
        const bool mergeAB = Merged("A010", "B010");
        const bool mergeCD = Merged("C010", "D010");
        // Declared after hidden, so it is destroyed first: the buttons go, then the picture turns
        // black and is shown again, all before EndChoice.
        TurnSelection selection(background, mergeAB, mergeCD);
        key = selection.Choose();
    }
    EndChoice();
    // A pending debug jump wins over the click; the key is then dropped.
    if (ScriptNode* jump = DebugJump(node)) return jump;
    return node.Script().SelectBranch(key);
}
