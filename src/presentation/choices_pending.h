#pragma once
// Stand-ins for the picture and sound-cue calls of the choices and endings whose code has not landed
// yet. Each stands for the call of the same name and goes when that lands.
#include <cstdint>

namespace choices_pending {

// The picture on screen turns black; the PictureSurface then holds plain black.
void FadeToBlack();
// Nothing waits to be shown until the picture commands land.
void ApplyPictureChange();
// The music level from the settings.
int32_t MusicLevel();

}  // namespace choices_pending
