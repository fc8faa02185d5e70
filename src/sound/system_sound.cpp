/*
 * Turns wave file images into static sound buffers and keeps them in two process-wide tables.
 * CreateStaticSoundBuffer finds the format and samples with ParseWave, has the mixer make a buffer
 * and copies the samples in with FillSoundBuffer. A slot keeps its image beside its buffer, which
 * lets RestoreLostSoundBuffers write the samples again after a loss. The sound thread makes that
 * pass under the sound lock; nothing here takes the lock, so other users of the tables must hold
 * it while that thread runs.
 */
#include "sound/system_sound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/misc.h"

namespace {

// Never destroyed: the sound thread may still walk them while a program's static objects go.
struct SoundTables {
    SystemSoundSlot slots[kSystemSoundSlotCount];
    std::unique_ptr<platform::SoundBuffer> oneShots[kOneShotSoundCount];
};
// The tables are made on the first call; the language makes the initialisation of a local static
// happen once even when two threads arrive together.
SoundTables& Tables() {
    static SoundTables* tables = new SoundTables;
    return *tables;
}

// Fourteen bytes reach just past blockAlign, the least a format chunk may hold; eighteen also
// cover bitsPerSample and extraSize.
constexpr size_t kMinFormatChunk = 14;
constexpr size_t kFullFormatChunk = 18;

// Wave files are little-endian: 44 AC 00 00 reads as 44100. The top byte is widened to unsigned
// first, so that the shift cannot run into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The fields of a "fmt " chunk, as many as it holds; missing ones stay 0.
platform::WaveFormat ReadFormat(const uint8_t* chunk, size_t length) {
    uint8_t bytes[kFullFormatChunk] = {};
    std::memcpy(bytes, chunk, std::min(length, kFullFormatChunk));
    platform::WaveFormat f;
    f.formatTag = ReadU16(bytes);
    f.channels = ReadU16(bytes + 2);
    f.samplesPerSec = ReadU32(bytes + 4);
    f.avgBytesPerSec = ReadU32(bytes + 8);
    f.blockAlign = ReadU16(bytes + 12);
    f.bitsPerSample = ReadU16(bytes + 14);
    f.extraSize = ReadU16(bytes + 16);
    return f;
}

int ParseFailed() {
    DebugPrint("Could not parse wave resource!\n");
    return 0;
}

}  // namespace

// A null output means that part is not wanted and its absence is no failure. The first chunk of
// each wanted kind counts, and the walk stops once all are found. The data pointer points into the
// image, which must outlive its use. On failure an output found earlier may already be filled, so
// go by the result.
int ParseWave(const uint8_t* image, size_t size, platform::WaveFormat* format, const uint8_t** data,
              uint32_t* dataSize) {
    if (format) *format = {};
    if (data) *data = nullptr;
    if (dataSize) *dataSize = 0;
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return ParseFailed();
    // The walk ends at the shorter of the real size and the size the header declares. The sum is
    // 64-bit because 8 plus a declared size near the 32-bit limit would wrap.
    const uint64_t end = std::min<uint64_t>(size, uint64_t{8} + ReadU32(image + 4));
    bool wantFormat = format != nullptr;
    bool wantData = data != nullptr || dataSize != nullptr;
    uint64_t pos = 12;
    while ((wantFormat || wantData) && pos + 8 <= end) {
        const uint8_t* header = image + pos;
        const uint64_t start = pos + 8;
        // A chunk that claims more than is left is cut to what is there, so a truncated data chunk
        // still yields its samples.
        const uint64_t length = std::min<uint64_t>(ReadU32(header + 4), end - start);
        if (wantFormat && std::memcmp(header, "fmt ", 4) == 0) {
            if (length < kMinFormatChunk) return ParseFailed();
            *format = ReadFormat(image + start, static_cast<size_t>(length));
            wantFormat = false;
        } else if (wantData && std::memcmp(header, "data", 4) == 0) {
            if (data) *data = image + start;
            if (dataSize) *dataSize = static_cast<uint32_t>(length);
            wantData = false;
        }
        // The step uses the declared length, not the cut one, so an overlong chunk ends the walk.
        // A 5-byte chunk starting at 44 ends at 49, and the next header is read at 50.
        pos = start + ReadU32(header + 4);
        pos += pos & 1;  // chunks are padded to even sizes
    }
    if (wantFormat || wantData) return ParseFailed();
    return 1;
}

// The caller must supply at least size bytes at data. The lock may hand back two regions, and the
// second continues where the first one's bytes ended.
int FillSoundBuffer(platform::SoundBuffer* buffer, uint32_t size, const uint8_t* data) {
    platform::LockedRegions regions;
    if (!buffer || size == 0 || !data || buffer->Lock(0, size, &regions) != platform::AudioResult::Ok) {
        DebugPrint("Could not fill sound buffer!\n");
        return 0;
    }
    std::memcpy(regions.first, data, regions.firstSize);
    if (regions.secondSize) std::memcpy(regions.second, data + regions.firstSize, regions.secondSize);
    buffer->Unlock(regions);
    return 1;
}

std::unique_ptr<platform::SoundBuffer> CreateStaticSoundBuffer(platform::AudioMixer* mixer, const uint8_t* image,
                                                               size_t size) {
    platform::WaveFormat format;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    if (!mixer || !ParseWave(image, size, &format, &data, &dataSize)) return nullptr;
    // A buffer holds whole frames; the format is checked before anything is made from it.
    const uint32_t frames = platform::IsPlayableFormat(format) ? dataSize / format.blockAlign : 0;
    if (frames == 0) {
        ParseFailed();
        return nullptr;
    }
    std::unique_ptr<platform::SoundBuffer> buffer;
    if (mixer->CreateBuffer(format, frames * format.blockAlign, true, &buffer) != platform::AudioResult::Ok)
        return nullptr;
    if (!FillSoundBuffer(buffer.get(), buffer->Size(), data)) return nullptr;
    return buffer;
}

SystemSoundSlot* GetSystemSoundSlot(int slot) {
    if (slot < 0 || slot >= kSystemSoundSlotCount) return nullptr;
    return &Tables().slots[slot];
}

// Answers the table's own pointer rather than the buffer, so a caller can put a sound in or drop
// one; it may hold null.
std::unique_ptr<platform::SoundBuffer>* GetOneShotSound(int index) {
    if (index < 0 || index >= kOneShotSoundCount) return nullptr;
    return &Tables().oneShots[index];
}

// InitSound calls this after joining any running sound thread and before starting the next, so it
// needs no lock there.
void ClearSoundTables() {
    for (SystemSoundSlot& s : Tables().slots) s = SystemSoundSlot{};
    for (auto& b : Tables().oneShots) b.reset();
}

void RestoreLostSoundBuffers() {
    for (SystemSoundSlot& s : Tables().slots) {
        if (!s.buffer || !(s.buffer->Status() & platform::kBufferLost)) continue;
        s.buffer->Restore();
        const uint8_t* data = nullptr;
        uint32_t dataSize = 0;
        // Only the samples are asked for, since the buffer already has its format. The size is
        // capped below because the image may hold a partial frame more than the buffer.
        if (!ParseWave(s.image.data(), s.image.size(), nullptr, &data, &dataSize)) continue;
        FillSoundBuffer(s.buffer.get(), std::min(dataSize, s.buffer->Size()), data);
    }
    for (auto& b : Tables().oneShots) {
        // A one-shot stays only while it is playing and not lost. A finished one is freed here,
        // and a lost one is dropped, as this table keeps no image to refill it from.
        if (b && (b->Status() & (platform::kBufferLost | platform::kBufferPlaying)) != platform::kBufferPlaying)
            b.reset();
    }
}
