#include "presentation/choices_pending.h"

#include "app/frame.h"
#include "app/settings.h"
#include "display/display_node.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/scene.h"

namespace choices_pending {

void FadeToBlack() {
    PictureSurface->Fill(nullptr, 0, 255);
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
    WaitTick();
}

void ApplyPictureChange() {}

int32_t MusicLevel() { return Settings.EnableBgm ? Settings.BgmVolume * 255 / 100 / 10 : 0; }

}  // namespace choices_pending
