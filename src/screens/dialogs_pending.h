#pragma once
// Stand-ins for the sound-cue calls the sound dialog makes, until the sound cues land; each goes then and
// its caller calls the one of the same name in presentation/sound_cues.h.
namespace dialogs_pending {

void ApplyBgmVolume(int on);
void ApplyVoiceVolume(int on);
void ApplySeVolume(int on);
void PlayMusicOrVoice(int channel, const char* name, int force);
void PlaySoundEffect(int channel, const char* name, int loop);

}  // namespace dialogs_pending
