#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"

inline constexpr int kSystemSoundSlotCount = 128;
inline constexpr int kOneShotSoundCount = 32;

// A wave file kept in memory with the static buffer made from it.
struct SystemSoundSlot {
    std::vector<uint8_t> image;  // the whole file
    uint32_t size = 0;
    std::unique_ptr<platform::SoundBuffer> buffer;  // null when none
};

// Finds the first "fmt " and "data" chunks of a RIFF/WAVE image of size bytes; format, data and
// dataSize are each null when not wanted, and the wanted ones are cleared first. Chunks are bounded by
// the image and by the RIFF size; a "fmt " chunk must hold at least 14 bytes and fills the format only
// as far as it goes. 1 when every wanted part was found, else 0 with a debug line.
int ParseWave(const uint8_t* image, size_t size, platform::WaveFormat* format, const uint8_t** data,
              uint32_t* dataSize);

// Copies size bytes of data into the buffer from offset 0 through one lock; 1, or 0 with a debug line.
int FillSoundBuffer(platform::SoundBuffer* buffer, uint32_t size, const uint8_t* data);

// A static buffer holding the samples of a wave image, or null (debug line) when the image does not
// parse, its format cannot be played or the fill fails.
std::unique_ptr<platform::SoundBuffer> CreateStaticSoundBuffer(platform::AudioMixer* mixer, const uint8_t* image,
                                                               size_t size);

// The slot, null outside 0 to 127.
SystemSoundSlot* GetSystemSoundSlot(int slot);
// A reference to a buffer played once and dropped when it ends (the sound thread walks them); null
// outside 0 to 31. Nothing in the program plays one yet.
std::unique_ptr<platform::SoundBuffer>* GetOneShotSound(int index);

void ClearSoundTables();
// Restores and refills lost system-sound buffers and drops finished one-shot buffers; with the sound lock held.
void RestoreLostSoundBuffers();
