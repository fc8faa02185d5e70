#pragma once
// Music, voices and sound effects of the game on their fixed channels.
#include <cstdint>

class Archive;

inline constexpr int kMusicChannel = 0;
inline constexpr int kEffectChannel1 = 1;
inline constexpr int kEffectChannel2 = 2;
inline constexpr int kVoiceChannel = 3;

// What each channel was last asked to play: the same music is not restarted, a slot restores it.
struct ChannelCue {
    static constexpr int kNameSize = 20;
    int32_t first = 0;          // 0 whenever the entry is written
    int32_t level = 0;          // 0 to 255
    char name[kNameSize] = {};  // the cue without folder and extension
};
extern ChannelCue ChannelCueTable[4];

// Levels 0 to 255 of a volume setting (percent): voices at most 255, music and effects at most 25.
int32_t VoiceLevelOf(int32_t percent);
int32_t MusicLevelOf(int32_t percent);
int32_t EffectLevelOf(int32_t percent);
// The levels of the settings; 0 while the channel's switch is off.
int32_t MusicLevel();
int32_t VoiceLevel();
int32_t EffectLevel();
// Empties the cue names of the four channels.
void ClearChannelCues();

// Music on channel 0 (looping) or a voice on channel 3 (once). force 1 plays a voice even while skipping.
// The music that plays goes on when asked for again, whatever the case of its name.
void PlayMusicOrVoice(int channel, const char* name, int force);
// An effect on channel 1 or 2, from its start; loop 0 or 1.
void PlaySoundEffect(int channel, const char* name, int loop);
// Plays path + ".ogg" from the pack, or from the base folder's "/script/sound/" when the sound data are
// a folder. Answers the channel, or -1. A path of anything but script words and '/', or a sound that is
// missing or does not open, plays nothing and gives an error line naming it (none while sound is off).
int PlaySoundFile(const char* path, int32_t volume, Archive* archive, int channel, int loop, int32_t rate, int32_t pan);

// The sound data hold path + ".ogg", as PlaySoundFile would look for it in the SoundArchive.
bool SoundCueExists(const char* path);

// Put the level of the music, voice or effect channels on them; on 0 gives level 0.
void ApplyBgmVolume(int on);
void ApplyVoiceVolume(int on);
void ApplySeVolume(int on);
