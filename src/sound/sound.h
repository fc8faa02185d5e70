#pragma once
#include <cstdint>
#include <memory>

#include "platform/audio_mixer.h"

namespace platform {
class Window;
}

class StreamSound;

// What start-up hands to InitSound.
struct SoundConfig {
    int32_t enabled = 0;  // 0: run without sound
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    int32_t bits = 16;
    int32_t cooperativeLevel = 2;
    int32_t highPriority = 0;  // 1: the sound thread asks for the highest priority
    int32_t directMusic = 0;
};

// Bits of SoundChannel::flags.
enum SoundChannelFlag : uint32_t {
    kChannelActive = 1,
    kChannelExhausted = 2,  // the source has no more bytes to decode
    kChannelLooping = 4,
    kChannelStopRequested = 8,
};

// Events of the refill callback.
enum SoundChannelEvent : int {
    kSoundEventRefill = 0,  // one block has been played: refill it
    kSoundEventEnd = 1,     // everything has been played
};

struct SoundChannel;
using SoundChannelCallback = int (*)(SoundChannel* channel, int event);

// One streaming channel. A channel is free exactly when it has no buffer.
struct SoundChannel {
    int32_t index = 0;
    uint32_t total = 0;           // PCM bytes of the whole sound
    uint32_t resumePosition = 0;  // reader position where the next decode goes on
    uint32_t remaining = 0;       // PCM bytes not yet decoded
    uint32_t writeCursor = 0;     // buffer offset of the next block to fill
    uint32_t marker = 0;          // last byte of the block in which the play cursor was last seen
    uint32_t consumed = 0;        // bytes played since the start or the last rewind
    uint32_t block = 0;
    uint32_t bufferSize = 0;  // 8 blocks
    uint32_t flags = 0;
    platform::WaveFormat format;
    std::unique_ptr<platform::SoundBuffer> buffer;
    SoundChannelCallback callback = nullptr;
    StreamSound* stream = nullptr;  // the channel holds one reference
};

inline constexpr int kSoundChannelCount = 4;

// Copy of the StreamSize setting (seconds of sound a streaming buffer holds), set before InitSound.
extern int32_t SoundStreamSize;
// 1 only while a DirectMusic player exists, which never happens: there is no such device here.
extern int32_t DirectMusicAvailable;

// 0 on success, also when sound is off or no output device exists (sound then stays off without a
// message); otherwise the failing result code, after its message box.
int InitSound(platform::Window* window, const SoundConfig& config);
// Stops the sound thread, releases every channel and closes the device; nothing when sound is off.
void ShutdownSound();
// ShutdownSound for the end of the program: the device is halted (nothing more is mixed or played) and
// left for the process exit to close, which saves waiting for its audio thread.
void ShutdownSoundAtExit();
int IsSoundEnabled();

// The one sound lock, re-entrant on one thread.
void LockSound();
void UnlockSound();
class SoundLockGuard {
public:
    SoundLockGuard() { LockSound(); }
    ~SoundLockGuard() { UnlockSound(); }
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;
};

// Channel operations: numbers outside 0 to 3 answer like a free channel.
void StopSoundChannel(int channel);
void StopAllChannels();
int IsSoundChannelPlaying(int channel);
int GetSoundChannelState(int channel);  // 1 playing, 0 idle
int SetSoundChannelVolume(int channel, int32_t attenuation);
void SetMasterVolume(int32_t attenuation);

// A level 0 to 255 as an attenuation in hundredths of a decibel.
int32_t VolumeToAttenuation(int32_t level);

// A streaming buffer, or null after the "DirectSound" box naming the result and the format.
std::unique_ptr<platform::SoundBuffer> CreateStreamBuffer(const platform::WaveFormat& format, uint32_t size);

// These four expect the sound lock to be held.
int FindFreeSoundChannel();
SoundChannel* GetSoundChannel(int index);  // null outside 0 to 3
void ReleaseSoundChannel(SoundChannel* channel);
// One refill pass over the four channels.
void UpdateSoundChannels();

void ResetSoundChannels();

// The mixer of the open device; null while sound is off.
platform::AudioMixer* SoundMixer();

// Keeps a copy of a wave file in a slot (0 to 127; others are ignored) and makes its static buffer,
// under the sound lock. The slot stays empty when memory runs out.
void LoadSystemSound(int slot, const uint8_t* bytes, uint32_t size);
