#pragma once
// Stand-ins for the calls of the game run into modules that have not landed yet. Each stands for the
// call of the same name in its module and goes when that module lands.

namespace gamerun_pending {

// Sound cues.
void PlayMusicOrVoice(int channel, const char* name, int force);
void PlaySoundEffect(int channel, const char* name, bool loop);
// Empties the cue names of the four channels.
void ClearChannelCues();

}  // namespace gamerun_pending
