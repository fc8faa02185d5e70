/*
 * Builds small wave images in memory, good and damaged, and checks how ParseWave, FillSoundBuffer
 * and the sound slots treat them. The byte helpers feed Chunk, Riff wraps the chunks, and the
 * image goes to the parser or to LoadSystemSound. Tests that need a mixer construct a NullSound
 * before other sound calls. Checks on lost or dropped buffers run under a SoundLockGuard, which
 * keeps the sound thread's own pass away.
 */
#include "sound/system_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/debug_sink.h"
#include "sound/sound.h"
#include "sound_fixtures.h"

namespace {

using sound_test::NullSound;

// Little-endian, as RIFF stores its numbers: 0x12345678 gives the bytes 78 56 34 12. The braces
// build the string from a list of chars, so zero bytes stay in.
std::string U32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string U16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// UINT32_MAX means the real body size; another value makes the header disagree with the body. The
// pad byte is not counted in the size: "odd" takes 8 + 3 + 1 = 12 bytes and declares 3.
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared = UINT32_MAX) {
    std::string c = id + U32(declared == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declared) + body;
    if (body.size() % 2) c.push_back('\0');
    return c;
}

// The fields make 18 bytes, and resize cuts from the end: 16 drops the closing zero, 14 the bits
// per sample too, 12 also the block align. Mono 16-bit at 22050 has an align of 2 and a byte rate
// of 44100.
std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t length = 16) {
    uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::string f = U16(1) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) + U16(0);
    f.resize(length, '\0');
    return Chunk("fmt ", f);
}

// The size counts "WAVE" and the chunks but not its own 8-byte header, hence the 4.
std::string Riff(const std::string& chunks, uint32_t declared = UINT32_MAX) {
    return "RIFF" + U32(declared == UINT32_MAX ? static_cast<uint32_t>(chunks.size() + 4) : declared) + "WAVE" + chunks;
}

// The length is given because the literal alone would end at its first zero byte, after one
// character.
const std::string kSamples = std::string("\x10\x00\x20\x00\x30\x00\x40\x00", 8);  // four mono 16-bit frames

struct ParseCase {
    const char* fixture;
    std::string image;
    int result;
    uint16_t channels;  // of the format found
    uint32_t dataSize;
    size_t dataOffset;
};

TEST(ParseWave, Table) {
    const std::string fmt = Fmt(1, 22050, 16);
    // Offsets add up headers: 12 for RIFF and WAVE, 24 for a plain "fmt " chunk, 8 for the data
    // header, so plain samples start at 44. In riff_size_cuts_data the declared 40 bytes leave
    // room for 4 of the 8 sample bytes. In chunk_size_wraps, 20 + 0xFFFFFFF0 would come out as 4
    // in 32 bits and lead back into the header.
    const ParseCase cases[] = {
        {"plain", Riff(fmt + Chunk("data", kSamples)), 1, 1, 8, 12 + 24 + 8},
        {"list_before_fmt_odd_chunk_before_data",
         Riff(Chunk("LIST", "INFOabcd") + fmt + Chunk("junk", "odd") + Chunk("data", kSamples)), 1, 1, 8,
         12 + 16 + 24 + 12 + 8},
        {"fmt_of_14_bytes", Riff(Fmt(2, 8000, 8, 14) + Chunk("data", kSamples)), 1, 2, 8, 12 + 22 + 8},
        {"fmt_of_12_bytes", Riff(Fmt(1, 8000, 8, 12) + Chunk("data", kSamples)), 0, 0, 0, 0},
        {"no_data", Riff(fmt), 0, 1, 0, 0},
        {"no_fmt", Riff(Chunk("data", kSamples)), 0, 0, 8, 12 + 8},
        {"data_size_past_end_of_file", Riff(fmt + Chunk("data", kSamples, 1000)), 1, 1, 8, 12 + 24 + 8},
        {"data_beyond_riff_size", Riff(fmt + Chunk("data", kSamples), 4 + 24), 0, 1, 0, 0},
        {"riff_size_cuts_data", Riff(fmt + Chunk("data", kSamples), 4 + 24 + 8 + 4), 1, 1, 4, 12 + 24 + 8},
        {"chunk_size_wraps", Riff(Chunk("junk", "", 0xFFFFFFF0u) + fmt + Chunk("data", kSamples)), 0, 0, 0, 0},
        {"fmt_cut_by_end_of_file", Riff(fmt).substr(0, 12 + 8 + 10), 0, 0, 0, 0},
        {"not_riff", "RIFX" + Riff(fmt).substr(4), 0, 0, 0, 0},
        {"not_wave", Riff(fmt).replace(8, 4, "AVI "), 0, 0, 0, 0},
        {"shorter_than_a_header", "RIFF", 0, 0, 0, 0},
        {"empty", "", 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        platform::DebugCapture debug;
        platform::WaveFormat format;
        // Start values that no row expects, so a zero or a null can only come from ParseWave
        // itself.
        format.channels = 99;
        const uint8_t* data = reinterpret_cast<const uint8_t*>("x");
        uint32_t size = 99;
        const auto* image = reinterpret_cast<const uint8_t*>(c.image.data());
        EXPECT_EQ(ParseWave(image, c.image.size(), &format, &data, &size), c.result) << c.fixture;
        EXPECT_EQ(debug.Text(), c.result ? "" : "Could not parse wave resource!\n") << c.fixture;
        // Wanted outputs are cleared first, so what was not found reads as nothing.
        EXPECT_EQ(format.channels, c.channels) << c.fixture;
        EXPECT_EQ(size, c.dataSize) << c.fixture;
        EXPECT_EQ(data, c.dataSize ? image + c.dataOffset : nullptr) << c.fixture;
    }
}

// A null output pointer marks that part as not wanted, and its absence then does not fail the
// parse: the same image gives 1 for the size alone and 0 once the format is asked for.
TEST(ParseWave, OnlyWantedPartsAreLookedFor) {
    const std::string image = Riff(Chunk("data", kSamples));
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    uint32_t size = 0;
    EXPECT_EQ(ParseWave(bytes, image.size(), nullptr, nullptr, &size), 1);  // no "fmt " needed
    EXPECT_EQ(size, 8u);
    platform::WaveFormat format;
    EXPECT_EQ(ParseWave(bytes, image.size(), &format, nullptr, nullptr), 0);
    const std::string shortFmt = Riff(Fmt(1, 8000, 16, 14));
    EXPECT_EQ(ParseWave(reinterpret_cast<const uint8_t*>(shortFmt.data()), shortFmt.size(), &format, nullptr, nullptr),
              1);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 0);  // not in the chunk: not read from what follows it
}

TEST(FillSoundBuffer, RefusesWhatItCannotFill) {
    NullSound sound;
    std::unique_ptr<platform::SoundBuffer> buffer;
    ASSERT_EQ(SoundMixer()->CreateBuffer(platform::MakePcmFormat(1, 8000, 16), 8, true, &buffer),
              platform::AudioResult::Ok);
    const auto* data = reinterpret_cast<const uint8_t*>(kSamples.data());
    platform::DebugCapture debug;
    EXPECT_EQ(FillSoundBuffer(nullptr, 8, data), 0);
    EXPECT_EQ(FillSoundBuffer(buffer.get(), 0, data), 0);
    EXPECT_EQ(FillSoundBuffer(buffer.get(), 8, nullptr), 0);
    EXPECT_EQ(FillSoundBuffer(buffer.get(), 10, data), 0);  // more than the buffer holds
    // One capture spans the four refused calls, so the text must hold one message for each.
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += "Could not fill sound buffer!\n";
    EXPECT_EQ(debug.Text(), expected);
    EXPECT_EQ(FillSoundBuffer(buffer.get(), 8, data), 1);
}

// Copies the bytes before Unlock gives them back. Only the first region is read, so callers depend
// on a lock from 0 over the whole size coming back in one piece.
std::vector<uint8_t> Samples(platform::SoundBuffer* buffer) {
    platform::LockedRegions r;
    EXPECT_EQ(buffer->Lock(0, buffer->Size(), &r), platform::AudioResult::Ok);
    std::vector<uint8_t> out(r.first, r.first + r.firstSize);
    buffer->Unlock(r);
    return out;
}

TEST(SystemSounds, LoadKeepsACopyAndMakesAStaticBuffer) {
    NullSound sound;
    std::string image = Riff(Fmt(1, 22050, 16) + Chunk("data", kSamples));
    LoadSystemSound(0, reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()));
    SystemSoundSlot* slot = GetSystemSoundSlot(0);
    EXPECT_EQ(slot->size, image.size());
    EXPECT_EQ(slot->image, std::vector<uint8_t>(image.begin(), image.end()));
    image.assign(image.size(), '\0');  // the caller frees its bytes
    ASSERT_NE(slot->buffer, nullptr);
    EXPECT_TRUE(slot->buffer->IsStatic());
    EXPECT_EQ(Samples(slot->buffer.get()), std::vector<uint8_t>(kSamples.begin(), kSamples.end()));
    EXPECT_EQ(slot->buffer->Status(), 0u);  // loaded, never played
}

TEST(SystemSounds, BadWavesLeaveTheSlotWithoutABuffer) {
    NullSound sound;
    const std::string images[] = {
        Riff(Fmt(1, 8000, 8, 12) + Chunk("data", kSamples)),   // "fmt " too short
        Riff(Fmt(1, 8000, 16, 14) + Chunk("data", kSamples)),  // no bits per sample
        Riff(Fmt(6, 8000, 16) + Chunk("data", kSamples)),      // six channels
        Riff(Fmt(1, 8000, 16) + Chunk("data", "\x01")),        // less than one frame
        "not a wave file",
    };
    // The images go into slot 1 in turn, so each load also has to replace what the last one left.
    // The message is the same even for the 14-byte format, which ParseWave alone accepts.
    for (const std::string& image : images) {
        platform::DebugCapture debug;
        LoadSystemSound(1, reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_EQ(GetSystemSoundSlot(1)->buffer, nullptr);
        EXPECT_EQ(GetSystemSoundSlot(1)->size, image.size());
        EXPECT_EQ(debug.Text(), "Could not parse wave resource!\n");
    }
}

TEST(SystemSounds, SlotsOutOfRangeAreEmptyAndIgnored) {
    NullSound sound;
    const std::string image = Riff(Fmt(1, 8000, 16) + Chunk("data", kSamples));
    for (int slot : {-1, 128, 1000}) {
        LoadSystemSound(slot, reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_EQ(GetSystemSoundSlot(slot), nullptr);
    }
    EXPECT_NE(GetSystemSoundSlot(127), nullptr);
    EXPECT_EQ(GetOneShotSound(32), nullptr);
}

TEST(SystemSounds, LostBuffersHoldTheirSamplesAgainAfterTheNextPass) {
    NullSound sound;
    // The padded LIST chunk takes 10 bytes and moves the samples from offset 44 to 54, so a
    // restore that assumed a plain header would bring back the wrong bytes.
    const std::string image = Riff(Chunk("LIST", "x") + Fmt(2, 44100, 16) + Chunk("data", kSamples));
    LoadSystemSound(5, reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()));
    // Kept across the loss, so the restore has to refill this same buffer object and not make a
    // new one.
    platform::SoundBuffer* buffer = GetSystemSoundSlot(5)->buffer.get();
    ASSERT_NE(buffer, nullptr);
    {
        // Held so that the sound thread cannot restore the buffer before the loss has been seen.
        SoundLockGuard lock;
        SoundMixer()->LoseAllBuffers();  // another user took the device
        EXPECT_NE(buffer->Status() & platform::kBufferLost, 0u);
    }
    // The sound thread's own pass restores it; the wait is only a bound for a stalled thread.
    for (int i = 0; i < 500 && (buffer->Status() & platform::kBufferLost); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The guard above had to end before the wait, or the pass could not run; this one keeps a pass
    // out of the final checks.
    SoundLockGuard lock;
    EXPECT_EQ(buffer->Status(), 0u);
    EXPECT_EQ(Samples(buffer), std::vector<uint8_t>(kSamples.begin(), kSamples.end()));
}

TEST(SystemSounds, FinishedOrLostOneShotsAreDropped) {
    NullSound sound;
    auto make = [] {
        std::unique_ptr<platform::SoundBuffer> b;
        SoundMixer()->CreateBuffer(platform::MakePcmFormat(1, 44100, 16), 400, false, &b);
        return b;
    };
    // Held to the end, so that the drops seen below come from the explicit RestoreLostSoundBuffers
    // calls and not from the sound thread.
    SoundLockGuard lock;
    *GetOneShotSound(0) = make();
    *GetOneShotSound(1) = make();
    *GetOneShotSound(2) = make();
    (*GetOneShotSound(1))->Play(false);
    (*GetOneShotSound(2))->Play(false);
    (*GetOneShotSound(2))->SetPosition(0);
    RestoreLostSoundBuffers();
    EXPECT_EQ(*GetOneShotSound(0), nullptr);  // not playing
    EXPECT_NE(*GetOneShotSound(1), nullptr);  // playing
    SoundMixer()->LoseAllBuffers();
    // Unlike the system slot in the test above, a lost one-shot is not refilled: its pointer
    // becomes null.
    RestoreLostSoundBuffers();
    EXPECT_EQ(*GetOneShotSound(1), nullptr);
    EXPECT_EQ(*GetOneShotSound(2), nullptr);
}

}  // namespace
