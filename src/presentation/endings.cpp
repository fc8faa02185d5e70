#include "presentation/endings.h"

#include <cstdio>
#include <memory>

#include "app/frame.h"
#include "app/settings.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "display/display_globals.h"
#include "display/display_node.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/commands.h"
#include "presentation/message_window.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/sound_cues.h"
#include "script/presentation_state.h"
#include "script/script_node.h"
#include "sound/sound.h"

namespace {

constexpr int32_t kMusicFadeSteps = 40;
constexpr uint32_t kMusicFadeStepMs = 100;

// The screen goes black under a layer over the picture and the message window. The layer stays: the
// scene takes it down when the run ends.
void FadeOutScene() {
    auto* black = new LayerNode(800, 600);
    black->GetSurface32()->Fill(nullptr, 0, 255);
    LayerGroup[kMessageGroupIndex]->AddChild(black);
    for (int32_t level = 0; level <= 255; level += 5) {
        black->Blend().flags = OpBlend;
        black->Blend().level = static_cast<int16_t>(level);
        black->AddDirtyBits(DIRTY_SHOWN);
        WaitTick();
    }
    if (TheMessagePanel) TheMessagePanel->Hide();
    TextShown = 0;
    WaitTick();
    WaitTimeOrInput(3000, 0);
}

// The sprite of the ending pictures over the whole scene and the picture it shows.
class CreditsScreen {
public:
    CreditsScreen() : sprite_(new SpriteNode(nullptr, nullptr, 0)) { MainScreen->AddChild(sprite_.get()); }

    void Show(int32_t n) {
        picture_.Reset();
        char name[16];
        std::snprintf(name, sizeof name, "ed%02d", n);
        picture_ = LoadScriptPicture(name);
        sprite_->SetSurface(picture_.Get());
        sprite_->SetCel(nullptr);
        for (int32_t level = 0; level < 256; level += 16) SetLevel(level);
        SetLevel(255);
        WaitTimeOrInput(EndingHoldMs(n), 1);
        for (int32_t level = 255; level > 0; level -= 16) SetLevel(level);
        SetLevel(0);
    }

private:
    void SetLevel(int32_t level) {
        sprite_->Blend().flags = OpBlend;
        sprite_->Blend().level = static_cast<int16_t>(level);
        sprite_->AddDirtyBits(DIRTY_SHOWN);
        WaitTick();
    }

    // Declared so that the sprite goes before the picture it shows.
    RefPtr<Surface> picture_;
    NodePtr<SpriteNode> sprite_;
};

// The music fades away in steps of at least 100 ms, then the channel stops.
void FadeOutMusic() {
    if (GetSoundChannelState(kMusicChannel) != 1) return;
    double volume = MusicLevel();
    const double step = volume * 0.025;
    Stopwatch watch;
    watch.Start();
    for (int32_t i = 0; i < kMusicFadeSteps;) {
        WaitTick();
        if (!watch.HasElapsed(kMusicFadeStepMs)) continue;
        volume = volume - step < 0 ? 0 : volume - step;
        SetSoundChannelVolume(kMusicChannel, VolumeToAttenuation(static_cast<int32_t>(volume)));
        watch.Start();
        ++i;
    }
    StopSoundChannel(kMusicChannel);
}

}  // namespace

uint32_t EndingHoldMs(int32_t n) { return n == kLastEndingPicture ? 20000 : 5000; }

void PlayCredits() {
    CreditsScreen screen;
    for (int32_t n = kFirstEndingPicture; n <= kLastEndingPicture; ++n) screen.Show(n);
    FadeOutMusic();
}

ScriptNode* ExecuteEnding(ScriptNode& node) {
    FadeOutScene();
    if (!node.Is(ScriptNodeKind::END1)) PlayCredits();
    throw ScriptException{0};
}
