/*
 * Scales the music setting to a playback level; switched-off music gives 0.
 */
#include "presentation/choices_pending.h"

#include "app/settings.h"

namespace choices_pending {

int32_t MusicLevel() { return Settings.EnableBgm ? Settings.BgmVolume * 255 / 100 / 10 : 0; }

}  // namespace choices_pending
