// GRP, CHR, CHL and FLS: pictures composed off screen, then faded or copied onto the screen's picture.
#include "presentation/picture_commands.h"

#include <algorithm>
#include <memory>

#include "app/frame.h"
#include "app/settings.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "platform/text_encoding.h"
#include "presentation/commands.h"
#include "presentation/picture_codes.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "presentation/script_word.h"
#include "screens/seen_lists.h"
#include "script/presentation_state.h"
#include "script/script_node.h"
#include "script/script_variables.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaque = 255;
constexpr int16_t kFullLevel = 255;
constexpr int16_t kSlowStep = 2;
constexpr int16_t kQuickStep = 16;
constexpr uint32_t kFlashMs = 100;
constexpr int kFlashCountDefault = 0;

// A code from a script or a save becomes entry names: refuse anything a script could not write.
void RequirePictureCode(const char* code) {
    if (!code || !IsScriptWord(code))
        RaiseError("script/scr_gui", 534, 0, "Script Error: file not found '%s'.", code ? code : "");
}

// The pictures are drawn in list order, each over the ones before, so the base has to come first.
// A picture's surface is held only for its own blit.
void ComposeOnto(Surface* target, const std::vector<PicturePlacement>& pictures) {
    BlendParams params;
    params.flags = BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA);
    for (const PicturePlacement& picture : pictures) {
        RefPtr<Surface> surface = LoadScriptPicture(picture.name.c_str());
        target->Blit(picture.x, 0, surface.Get(), nullptr, nullptr, &params);
    }
}

void Compose(const std::vector<PicturePlacement>& pictures) { ComposeOnto(CompositionSurface, pictures); }

bool ChangesAtOnce() { return Settings.DisplaySpeed == 1 || SkipMode != 0; }

// Leaves the sprite in blended drawing; after a fade of PictureSprite its flags must go back to 0,
// as ShowPlainColour does.
void SetSpriteLevel(SpriteNode& sprite, int16_t level) {
    sprite.Blend().flags = OpBlend;
    sprite.Blend().level = level;
    sprite.AddDirtyBits(DIRTY_SHOWN);
}

// The composed picture becomes the picture on screen, plainly drawn.
void ShowComposition() {
    PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
    PictureSprite->Blend().flags = 0;
    PictureSprite->Show();
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
}

// One plain colour on the composition and on screen.
void ShowPlainColour(uint32_t colour) {
    CompositionSurface->Fill(nullptr, colour, kOpaque);
    PictureSprite->Blend().flags = 0;
    PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
}

// The CompositionSurface over the picture while a fade runs: taken down on every way out.
class CompositionOverlay {
public:
    CompositionOverlay() : sprite_(new SpriteNode(CompositionSurface, nullptr, 0)) {
        LayerGroup[kPictureGroupIndex]->AddChild(sprite_.get());
    }
    SpriteNode& Sprite() { return *sprite_; }

private:
    NodePtr<SpriteNode> sprite_;
};

// Levels from 0 up by step, ending with a frame at full level.
void FadeIn(SpriteNode& sprite, int16_t step) {
    // The cap makes the level land on exactly 255, the only way out of the loop. Step 2 runs 0, 2,
    // ... 254, 255, which is 129 frames; step 16 runs 0, 16, ... 240, 255, which is 17. Level 0 is
    // set before the first frame, so the overlay starts unseen.
    for (int16_t level = 0;; level = static_cast<int16_t>(std::min<int>(level + step, kFullLevel))) {
        SetSpriteLevel(sprite, level);
        WaitTick();
        if (level == kFullLevel) return;
    }
}

// The flash layer above the whole scene; released on every way out.
class FlashLayer {
public:
    FlashLayer() : layer_(new LayerNode(ScreenWidth, ScreenHeight)) {
        layer_->Hide();
        layer_->GetSurface32()->Fill(nullptr, kWhite, kOpaque);
        MainScreen->AddChild(layer_.get());
    }
    LayerNode& Layer() { return *layer_; }

private:
    NodePtr<LayerNode> layer_;
};

const char* CodeOf(const ScriptNode& node) { return node.Argument(0) ? node.Argument(0) : ""; }

constexpr int kChrKind = 3;
constexpr int kChlKind = 4;

// CHR records a background with its character and clears the character layer; CHL records the layer.
ScriptNode* ExecuteCharacter(ScriptNode& node, int kind) {
    const char* code = CodeOf(node);
    // Checked before anything is recorded, so a refused code never reaches ScreenState.
    RequirePictureCode(code);
    if (kind == kChrKind) {
        // The background's state tells what it shows: 0 black, 1 white, 2 a GRP code, 3 a CHR
        // code.
        SetScreenState(ScreenState.background, 3, code);
        ScreenState.characterLayer.state = 0;
    } else {
        SetScreenState(ScreenState.characterLayer, 1, code);
    }
    ShowCharacterPicture(code, kind);
    // The screen has not changed yet; ApplyPictureChange does that when it finds this flag.
    PictureChangeFlags |= kPictureComposed;
    return node.NextNode();
}

}  // namespace

void ComposeBackground(Surface* target, const char* code) {
    RequirePictureCode(code);
    ComposeOnto(target, BackgroundPictures(code));
}

void ShowBackgroundPicture(const char* code) { ComposeBackground(CompositionSurface, code); }

void ShowCharacterPicture(const char* code, int kind) {
    RequirePictureCode(code);
    Compose(CharacterPictures(code, kind));
}

// Lowers the level of PictureSprite itself: 255, 253, ... 1, then 0, since 1 - 2 is capped at 0;
// 129 frames in all. At level 0 the sprite no longer shows, so its surface is then painted black
// and drawn plainly again.
void FadeToBlack() {
    PictureChangeFlags |= kSlowFadePending;
    int16_t level = kFullLevel;
    SetSpriteLevel(*PictureSprite, level);
    WaitTick();
    do {
        level = static_cast<int16_t>(std::max(level - kSlowStep, 0));
        SetSpriteLevel(*PictureSprite, level);
        WaitTick();
    } while (level > 0);
    ShowPlainColour(kBlack);
    WaitTick();
}

void FadeToWhite() {
    PictureChangeFlags |= kSlowFadePending;
    CompositionSurface->Fill(nullptr, kWhite, kOpaque);
    {
        // The overlay goes at the end of this block and the picture turns white before the next
        // WaitTick, so no frame shows the old picture again.
        CompositionOverlay overlay;
        FadeIn(overlay.Sprite(), kSlowStep);
    }
    PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
    PictureSprite->Blend().flags = 0;
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
    WaitTick();
}

void ApplyPictureChange() {
    // The slow flag alone is no change to show: it stays set after black, white or a flash until a
    // composed picture arrives and uses it.
    if (!(PictureChangeFlags & kPictureComposed)) return;
    if (!ChangesAtOnce()) {
        CompositionOverlay overlay;
        try {
            FadeIn(overlay.Sprite(), (PictureChangeFlags & kSlowFadePending) ? kSlowStep : kQuickStep);
        } catch (const ScriptException&) {
            // A ScriptException out of the fade still leaves the finished picture on screen; the
            // overlay goes as the exception passes on.
            ShowComposition();
            throw;
        }
    }
    ShowComposition();
    WaitTick();
    PictureChangeFlags = 0;
}

ScriptNode* ExecuteGrp(ScriptNode& node) {
    const char* code = CodeOf(node);
    // The two colour names are tested first, in any letter case, so they are not taken for picture
    // codes.
    const bool black = platform::EqualsNoCase(code, "BLACK");
    if (black || platform::EqualsNoCase(code, "WHITE")) {
        if (!ChangesAtOnce()) {
            black ? FadeToBlack() : FadeToWhite();
        } else {
            ShowPlainColour(black ? kBlack : kWhite);
            WaitTick();
            // FadeToBlack and FadeToWhite set this flag themselves; the way without a fade has to
            // do it here.
            PictureChangeFlags |= kSlowFadePending;
        }
        ScreenState.background.state = black ? 0 : 1;
        ScreenState.characterLayer.state = 0;
        return node.NextNode();
    }
    RequirePictureCode(code);
    SetScreenState(ScreenState.background, 2, code);
    ScreenState.characterLayer.state = 0;
    // Variants of one picture count as one: only the first three characters of the padded code are
    // kept, so "A1" becomes "A100000" and is listed as "A10".
    if (SeenPictures) SeenPictures->Add(PadPictureCode(code).substr(0, 3).c_str());
    ShowBackgroundPicture(code);
    PictureChangeFlags |= kPictureComposed;
    return node.NextNode();
}

ScriptNode* ExecuteChr(ScriptNode& node) { return ExecuteCharacter(node, kChrKind); }

ScriptNode* ExecuteChl(ScriptNode& node) { return ExecuteCharacter(node, kChlKind); }

ScriptNode* ExecuteFls(ScriptNode& node) {
    const int32_t count = GetOperandValue(node.Argument(0), kFlashCountDefault);
    {
        FlashLayer flash;
        for (int32_t i = 0; i < count; ++i) {
            flash.Layer().Show();
            WaitTimeOrInput(kFlashMs, 0);
            // The last flash is left standing: a count of 2 gives white, picture, white, and goes
            // on from there.
            if (i == count - 1) break;
            flash.Layer().Hide();
            WaitTimeOrInput(kFlashMs, 0);
        }
        PictureChangeFlags |= kSlowFadePending;
        // The picture turns white beneath the flash layer before that is released, so the screen
        // stays white when it goes. A count of 0 flashes nothing but still ends in white.
        CompositionSurface->Fill(nullptr, kWhite, kOpaque);
        PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
        PictureSprite->Blend().flags = 0;
        PictureSprite->AddDirtyBits(DIRTY_SHOWN);
    }
    WaitTick();
    return node.NextNode();
}
