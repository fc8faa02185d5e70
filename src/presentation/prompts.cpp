/*
 * Puts up small modal screens and runs each one until the player ends it. Each public function
 * builds a local object that loads its surfaces and adds its sprites to the MainScreen, then loops
 * on WaitTick and reads Input after each tick. The object owns what it added, so leaving the
 * function takes the screen down. Hover is handled by change: the index under the cursor is
 * compared with the one last drawn, and pictures or words are touched only when the two differ.
 */
#include "presentation/prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame.h"
#include "app/input.h"
#include "base/ref_counted.h"
#include "display/display_globals.h"
#include "display/hover_tracker.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "display/text_output.h"
#include "dxdraw/surfaces.h"
#include "presentation/picture_commands.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr int32_t kPromptFontSize = 32;
// Width of the text layer and the basis for centring. With the layer at x 40 it leaves 40 pixels
// on either side of an 800-pixel screen.
constexpr int32_t kBoxTextWidth = 720;

// The sprite is on screen from here on, for as long as the caller keeps the returned pointer.
NodePtr<SpriteNode> AddSprite(Surface* surface, const SpriteCel* cel, uint32_t flags, int32_t x, int32_t y) {
    NodePtr<SpriteNode> sprite(new SpriteNode(surface, cel, flags));
    sprite->SetPosition(static_cast<float>(x), static_cast<float>(y));
    MainScreen->AddChild(sprite.get());
    return sprite;
}

// A half-transparent frame of the system picture with a line of large text over it.
class TextBox {
public:
    // The frame is added before the text so that the words lie over it. At x 108 and 584 wide, the
    // frame ends at 692 and is centred on 800.
    TextBox(const SpriteCel& frameCel, int32_t frameY, int32_t textY, int32_t textHeight) {
        frame_ = AddSprite(SystemPicture, &frameCel, BlendFlags(OpBlend, AlphaCopy, BLEND_SRC_ALPHA), 108, frameY);
        frame_->Blend().level = 128;
        text_.reset(new TextLayer(kBoxTextWidth, textHeight));
        text_->SetPosition(40, static_cast<float>(textY));
        text_->SetStyle(text_->GetStyle() | TEXT_GLYPH);
        text_->SetFont(kPromptFontSize, 0, "ＭＳ 明朝");
        MainScreen->AddChild(text_.get());
    }

    TextLayer& Text() { return *text_; }

    // Delay 0 and no hook: the whole text appears at once, without the waits between characters.
    void DrawAt(int32_t x, int32_t y, const char* text, uint32_t colour) {
        text_->SetCursor(x, y);
        text_->DrawMarkup(colour, 0, text, nullptr, nullptr);
    }
    // Centred by its byte count; a text wider than the box starts at its left edge.
    void DrawCentred(const char* text, uint32_t colour) {
        // At font size 32 a double-byte character is 32 pixels wide, so 16 a byte. A 20-byte
        // question is 320 wide and starts at (720 - 320) / 2 = 200; from 45 bytes on it starts at
        // 0.
        int32_t width = 16 * static_cast<int32_t>(std::strlen(text));
        DrawAt(std::max(0, (kBoxTextWidth - width) / 2), 0, text, colour);
    }

private:
    NodePtr<SpriteNode> frame_;
    NodePtr<TextLayer> text_;
};

// Both frames come from the same corner of the system picture; the banner takes only its first 42
// rows.
const SpriteCel kPromptFrameCel{584, 82, 0, 0, Rect{72, 240, 656, 322}};
const SpriteCel kBannerFrameCel{584, 42, 0, 0, Rect{72, 240, 656, 282}};

// One answer in two coordinate systems. AskYesNo puts the text layer at (40, 152), so area (264,
// 42) is screen (304, 194); hit reaches 4 pixels further above and below. Move the box and hit has
// to move with it.
struct Choice {
    const char* word;
    Rect hit;   // screen
    Rect area;  // on the text layer
};
// The index is the meaning: AskYesNo answers 1 for entry 0 and 0 for entry 1.
const Choice kChoices[2] = {
    {"はい", Rect{304, 190, 368, 230}, Rect{264, 42, 328, 74}},
    {"いいえ", Rect{400, 190, 496, 230}, Rect{360, 42, 456, 74}},
};

void DrawChoice(TextBox& box, int32_t i, uint32_t colour) {
    const Choice& c = kChoices[i];
    // The old word is wiped first; otherwise its edges would show through the word in the new
    // colour.
    box.Text().GetSurface32()->Fill(&c.area, 0, 0);
    box.DrawAt(c.area.left, c.area.top, c.word, colour);
}

// The manual's buttons: previous, next, close, each with a normal cel and one under the cursor.
struct ManualButton {
    SpriteCel normal;
    SpriteCel hovered;
    Rect hit;
};
// Run relies on this order. The corner of hit is also where the sprite is placed, and the hovered
// cel lies 56 pixels to the right of the normal one in the parts picture.
const ManualButton kManualButtons[3] = {
    {{50, 50, 0, 0, Rect{0, 56, 50, 106}}, {50, 50, 0, 0, Rect{56, 56, 106, 106}}, Rect{561, 533, 609, 581}},
    {{50, 50, 0, 0, Rect{0, 0, 50, 50}}, {50, 50, 0, 0, Rect{56, 0, 106, 50}}, Rect{635, 533, 683, 581}},
    {{50, 50, 0, 0, Rect{0, 112, 50, 162}}, {50, 50, 0, 0, Rect{56, 112, 106, 162}}, Rect{709, 533, 757, 581}},
};
constexpr int32_t kManualPages = 4;

class PicturePages {
public:
    PicturePages() : parts_(LoadScriptPicture("title/rm_parts")) {
        // Added before the buttons so that they lie over the page; it has no surface until
        // ShowPage gives it one.
        page_ = AddSprite(nullptr, nullptr, 0, 0, 0);
        for (int32_t i = 0; i < 3; ++i)
            buttons_[i] = AddSprite(parts_.Get(), &kManualButtons[i].normal, BLEND_SRC_ALPHA,
                                    kManualButtons[i].hit.left, kManualButtons[i].hit.top);
        for (int32_t i = 0; i < 3; ++i) rects_[i] = kManualButtons[i].hit;
    }

    void Run() {
        ShowPage();
        for (;;) {
            WaitTick();
            int32_t h = hover_.Update(rects_, 3, Input.cursorX, Input.cursorY, nullptr);
            if (h != hovered_) {
                if (hovered_ != -1) buttons_[hovered_]->SetCel(&kManualButtons[hovered_].normal);
                if (h != -1) buttons_[h]->SetCel(&kManualButtons[h].hovered);
                hovered_ = h;
            }
            if (Input.newlyPressed & INPUT_RBUTTON) return;
            // h is -1 when the cursor is on no button, so a left click elsewhere does nothing.
            if (!(Input.newlyPressed & INPUT_LBUTTON) || h == -1) continue;
            if (h == 2) return;
            // Wraps at both ends. Adding kManualPages - 1 keeps the sum from going negative:
            // previous on page 0 gives (0 + 3) % 4 = 3, next on page 3 gives 0.
            pageIndex_ = h == 0 ? (pageIndex_ + kManualPages - 1) % kManualPages : (pageIndex_ + 1) % kManualPages;
            ShowPage();
        }
    }

    int32_t PageIndex() const { return pageIndex_; }

private:
    void ShowPage() {
        char name[32];
        std::snprintf(name, sizeof name, "title/rm_base%d", pageIndex_ + 1);
        // The sprite lets go of the old surface before it is released, so it never points at a
        // freed one, not even when loading the next page raises an error.
        page_->SetSurface(nullptr);
        picture_.Reset();
        picture_ = LoadScriptPicture(name);
        page_->SetSurface(picture_.Get());
        page_->SetCel(nullptr);
        page_->AddDirtyBits(DIRTY_SHOWN);
        for (int32_t i = 0; i < 3; ++i) buttons_[i]->SetCel(&kManualButtons[i].normal);
        // The buttons are back to their normal cels, so the hover state starts over too. With the
        // old index kept, a cursor still resting on a button would count as no change and the
        // button would stay unlit.
        hover_ = HoverTracker{};
        hovered_ = -1;
    }

    // Surfaces first: the sprites that show them go before them.
    RefPtr<Surface> parts_;
    RefPtr<Surface> picture_;
    NodePtr<SpriteNode> page_;
    NodePtr<SpriteNode> buttons_[3];
    Rect rects_[3];
    HoverTracker hover_;
    int32_t hovered_ = -1;
    int32_t pageIndex_ = 0;
};

class BrandLogo {
public:
    BrandLogo() : picture_(LoadScriptPicture("brand")) {
        sprite_ = AddSprite(picture_.Get(), nullptr, BlendFlags(OpBlend, AlphaCopy), 0, 0);
        // The logo starts invisible, so no frame shows it at full strength before the fade.
        SetLevel(0);
    }

    void Run() {
        // Levels run 0, 4, ... 252, 255, each shown for a tick. A click jumps to 255, which still
        // gets its own tick before the loop ends.
        for (int32_t level = 0;;) {
            SetLevel(level);
            WaitTick();
            if (level == 255) break;
            level = (Input.newlyPressed & INPUT_LBUTTON) ? 255 : std::min(level + 4, 255);
        }
        WaitTimeOrInput(5000, 1);
        // Runs 255, 251, ... 3, 0; max keeps the last step from going below 0. A click goes to 0
        // at once.
        for (int32_t level = 255;; level = std::max(level - 4, 0)) {
            SetLevel(level);
            if (level == 0) break;
            WaitTick();
            if (Input.newlyPressed & INPUT_LBUTTON) {
                SetLevel(0);
                break;
            }
        }
    }

private:
    void SetLevel(int32_t level) {
        sprite_->Blend().level = static_cast<int16_t>(level);
        // The level is changed through a reference, so the sprite has to be marked for redrawing.
        sprite_->AddDirtyBits(DIRTY_SHOWN);
    }

    RefPtr<Surface> picture_;
    NodePtr<SpriteNode> sprite_;
};

class ComposedPicture {
public:
    explicit ComposedPicture(const char* code) {
        surface_ = RefPtr<Surface>::Adopt(CreateSurface(32));
        surface_->Create(800, 600);
        // Composed before the sprite exists, so an error raised here leaves nothing on screen.
        ComposeBackground(surface_.Get(), code);
        sprite_ = AddSprite(surface_.Get(), nullptr, 0, 0, 0);
    }

    int Run() {
        for (;;) {
            WaitTick();
            // The left button is tested first and wins when both are pressed in the same tick.
            if (Input.newlyPressed & INPUT_LBUTTON) return 1;
            if (Input.newlyPressed & INPUT_RBUTTON) return 0;
        }
    }

private:
    RefPtr<Surface> surface_;
    NodePtr<SpriteNode> sprite_;
};

}  // namespace

int AskYesNo(const char* question) {
    TextBox box(kPromptFrameCel, 148, 152, 126);
    box.DrawCentred(question, kWhite);
    // Both words are drawn as one line: two characters and a wide space put the second word at 264
    // + 3 * 32 = 360, the left edge of its area.
    box.DrawAt(264, 42, "はい　いいえ", kWhite);
    Rect hits[2] = {kChoices[0].hit, kChoices[1].hit};
    HoverTracker hover;
    int32_t shown = -1;
    for (;;) {
        WaitTick();
        int32_t h = hover.Update(hits, 2, Input.cursorX, Input.cursorY, nullptr);
        if (h != shown) {
            if (shown != -1) DrawChoice(box, shown, kWhite);
            if (h != -1) DrawChoice(box, h, kRed);
            shown = h;
        }
        // Only a left click on a word ends the question; the right button is ignored.
        if (h != -1 && (Input.newlyPressed & INPUT_LBUTTON)) return h == 0 ? 1 : 0;
    }
}

// Time starts to count only when every held input has been let go, so the press that led here does
// not cut the banner short.
void ShowNoticeBanner(const char* text, uint32_t ms) {
    TextBox box(kBannerFrameCel, 340, 344, 42);
    box.DrawCentred(text, kWhite);
    while (Input.held) WaitTick();
    WaitTimeOrInput(ms, 1);
}

void ShowPicturePages() {
    PicturePages pages;
    pages.Run();
}

void ShowBrandLogo() {
    BrandLogo logo;
    logo.Run();
}

int ShowPictureAndWait(const char* code) {
    ComposedPicture picture(code);
    return picture.Run();
}
