#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "sound/sound.h"

namespace sound_test {

// Ogg Vorbis bytes of frames frames; sample(frame, channel) gives each sample in -1..1.
std::string EncodeOgg(int channels, int rate, uint32_t frames, const std::function<float(uint32_t, int)>& sample);
// A sine tone of hz at amplitude (of full scale) on every channel.
std::string SineOgg(int channels, int rate, uint32_t frames, double hz, double amplitude = 0.5);
// The 16-bit little-endian PCM that vorbisfile makes of bytes.
std::vector<uint8_t> DecodeOgg(const std::string& bytes);

// Starts sound at rate with the stream size, expecting it to come on; StopSound shuts it down and puts
// the stream size back.
void StartSound(int32_t streamSize, int32_t rate);
void StopSound();

// Sound started over a null device: the test moves the output clock itself.
class NullSound {
public:
    explicit NullSound(int32_t streamSize = 4, int32_t rate = 44100);
    ~NullSound();
    NullSound(const NullSound&) = delete;
    NullSound& operator=(const NullSound&) = delete;

    platform::NullAudioDevice& Device() { return *audio_.Device(); }
    // Plays frames of output and runs one refill pass, both with the sound lock held so that the sound
    // thread's own passes find nothing left to do.
    std::vector<uint8_t> Pass(uint32_t frames);

private:
    platform::ScopedNullAudio audio_;
};

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// The bytes of a channel's buffer from offset, read through a lock.
std::vector<uint8_t> BufferBytes(SoundChannel* channel, uint32_t offset, uint32_t bytes);

}  // namespace sound_test
