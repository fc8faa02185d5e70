/*
 * Turns the volume settings into channel attenuations, using volume 0 for a kind of sound that is
 * switched off.
 */
#include "screens/dialogs_pending.h"

#include "app/settings.h"
#include "sound/sound.h"

namespace dialogs_pending {

void ApplyBgmVolume(int on) {
    // Integer division drops the remainder at each step: a setting of 80 gives 204, then 20.
    SetSoundChannelVolume(0, VolumeToAttenuation(on ? Settings.BgmVolume * 255 / 100 / 10 : 0));
}

void ApplyVoiceVolume(int on) {
    SetSoundChannelVolume(3, VolumeToAttenuation(on ? Settings.VoiceVolume * 255 / 100 : 0));
}

void ApplySeVolume(int on) {
    int32_t attenuation = VolumeToAttenuation(on ? Settings.SeVolume * 255 / 100 / 10 : 0);
    SetSoundChannelVolume(1, attenuation);
    SetSoundChannelVolume(2, attenuation);
}

void PlayMusicOrVoice(int, const char*, int) {}
void PlaySoundEffect(int, const char*, int) {}

}  // namespace dialogs_pending
