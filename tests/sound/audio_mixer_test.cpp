/*
 * Checks the software mixer by exact sample values, byte positions and result codes. In most tests
 * a null device stands in for real output: it plays only when Advance is called and returns the
 * bytes mixed for that many frames, so nothing depends on timing. Sound gets into a buffer by
 * locking a range, writing it and unlocking it, and is heard after Play. The null audio has to
 * exist before the device is opened. One test uses SDL's dummy driver instead and therefore waits
 * in real time.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "platform/audio_device.h"
#include "sound_fixtures.h"

namespace {

using namespace platform;

// Two 16-bit channels make a frame of 4 bytes; the byte positions below are frame numbers times 4.
const WaveFormat kStereo16 = MakePcmFormat(2, 44100, 16);

// Reads one little-endian sample. The index counts samples and not frames: in stereo, frame f has
// its left sample at 2 * f and its right one at 2 * f + 1.
int16_t SampleOf(const std::vector<uint8_t>& bytes, size_t index) {
    return static_cast<int16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// Opens a stereo 16-bit device on null audio for each test. Buffers made in a test body are
// destroyed before the device, unless the test drops the device itself.
struct MixerFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(OpenAudioDevice(kStereo16, &device), AudioResult::Ok);
        ASSERT_NE(audio.Device(), nullptr);
    }
    AudioMixer& Mixer() { return device->Mixer(); }
    std::vector<uint8_t> Advance(uint32_t frames) { return audio.Device()->Advance(frames); }

    // A buffer of frames stereo 16-bit frames, every frame (left, right).
    std::unique_ptr<SoundBuffer> ConstantBuffer(int16_t left, int16_t right, uint32_t frames = 1000,
                                                uint32_t rate = 44100) {
        std::unique_ptr<SoundBuffer> buffer;
        // This is EXPECT because the ASSERT macros return without a value and work only in void
        // functions.
        EXPECT_EQ(Mixer().CreateBuffer(MakePcmFormat(2, rate, 16), frames * 4, false, &buffer), AudioResult::Ok);
        Fill(*buffer, [&](uint32_t i) { return i % 2 == 0 ? left : right; });
        return buffer;
    }

    // Fills the whole buffer from a function of the sample index, so even indices are left and odd
    // ones right.
    template <typename F>
    void Fill(SoundBuffer& buffer, F sampleAt) {
        LockedRegions r;
        // A lock of the full size from 0 never wraps, so the first region covers everything and
        // the second can be ignored.
        ASSERT_EQ(buffer.Lock(0, buffer.Size(), &r), AudioResult::Ok);
        for (uint32_t i = 0; i < r.firstSize / 2; ++i) {
            // Going through an unsigned type splits negative samples into their two bytes, low
            // byte first.
            uint16_t v = static_cast<uint16_t>(sampleAt(i));
            r.first[2 * i] = static_cast<uint8_t>(v);
            r.first[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        ASSERT_EQ(buffer.Unlock(r), AudioResult::Ok);
    }

    // Declared before the device so that it is built first and destroyed last.
    ScopedNullAudio audio;
    std::unique_ptr<AudioDevice> device;
};

// Attenuation is in hundredths of a decibel, so the gain is 10^(a / 2000): -2000 gives 0.1 and
// -600 gives 0.50119. Values above 0 count as 0, and those from -10000 down are silent.
TEST(AudioGain, AttenuationTable) {
    struct Case {
        int32_t attenuation;
        float gain;
    } cases[] = {
        {0, 1.0f},      {5, 1.0f},      {-2000, 0.1f}, {-4000, 0.01f}, {-600, 0.50119f}, {-9999, 1.00115e-5f},
        {-10000, 0.0f}, {-20000, 0.0f},
    };
    // The tolerance is a thousandth of the gain, which becomes zero for the silent rows and asks
    // for exactly 0 there.
    for (const Case& c : cases) EXPECT_NEAR(AttenuationGain(c.attenuation), c.gain, c.gain * 1e-3f) << c.attenuation;
    EXPECT_EQ(AttenuationGain(kVolumeSilent), 0.0f);  // exactly silent, not merely quiet
}

// Pan weakens only the far side, the left for positive values and the right for negative ones, on
// top of the volume. In the last row the left gets -2000 and falls to 1000, while the right gets
// -2000 twice and falls to -100.
TEST_F(MixerFixture, VolumeAndPanTable) {
    struct Case {
        int32_t volume, pan;
        int16_t left, right;
    } cases[] = {
        {0, 0, 10000, -10000},    {-2000, 0, 1000, -1000},   {-10000, 0, 0, 0},       {0, 2000, 1000, -10000},
        {0, -2000, 10000, -1000}, {0, kPanRight, 0, -10000}, {0, kPanLeft, 10000, 0}, {-2000, -2000, 1000, -100},
    };
    auto buffer = ConstantBuffer(10000, -10000);
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->SetVolume(c.volume), AudioResult::Ok);
        ASSERT_EQ(buffer->SetPan(c.pan), AudioResult::Ok);
        // The buffer is looped and constant, so it does not matter where the previous case left
        // the cursor.
        ASSERT_EQ(buffer->Play(true), AudioResult::Ok);
        std::vector<uint8_t> out = Advance(16);
        EXPECT_NEAR(SampleOf(out, 0), c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(SampleOf(out, 1), c.right, 1) << c.volume << " " << c.pan;
    }
}

TEST_F(MixerFixture, RefusesVolumePanAndFrequencyOutOfRange) {
    auto buffer = ConstantBuffer(1, 1);
    // A refused value must leave the setting as it was, which the last two checks confirm.
    // Frequency 0 is not among the bad values because it has a meaning of its own: back to the
    // buffer's original rate.
    EXPECT_EQ(buffer->SetVolume(1), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->SetVolume(-10001), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->SetPan(10001), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->SetFrequency(99), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->SetFrequency(200001), AudioResult::InvalidArgument);
    EXPECT_EQ(Mixer().SetMasterVolume(100), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->Volume(), 0);
    EXPECT_EQ(buffer->Frequency(), 44100u);
}

TEST_F(MixerFixture, MasterVolumeScalesTheSumAndTheSumClips) {
    auto a = ConstantBuffer(30000, -30000);
    auto b = ConstantBuffer(30000, -30000);
    a->Play(true);
    b->Play(true);
    std::vector<uint8_t> out = Advance(4);
    // The sum of 60000 does not fit in 16 bits and is held at the limit instead of wrapping round.
    EXPECT_EQ(SampleOf(out, 0), 32767);
    EXPECT_EQ(SampleOf(out, 1), -32768);
    ASSERT_EQ(Mixer().SetMasterVolume(-2000), AudioResult::Ok);
    out = Advance(4);
    // The master volume applies before clipping: 60000 * 0.1 is 6000, whereas scaling the clipped
    // sum would give about 3277.
    EXPECT_NEAR(SampleOf(out, 0), 6000, 1);
    EXPECT_NEAR(SampleOf(out, 1), -6000, 1);
    Mixer().SetMasterVolume(kVolumeSilent);
    out = Advance(4);
    EXPECT_EQ(SampleOf(out, 0), 0);
}

TEST_F(MixerFixture, MonoAndEightBitSourcesReachBothSides) {
    std::unique_ptr<SoundBuffer> mono8;
    ASSERT_EQ(Mixer().CreateBuffer(MakePcmFormat(1, 44100, 8), 100, true, &mono8), AudioResult::Ok);
    EXPECT_TRUE(mono8->IsStatic());
    LockedRegions r;
    ASSERT_EQ(mono8->Lock(0, 100, &r), AudioResult::Ok);
    // Eight-bit samples are unsigned with silence at 128, so 192 means +64, or 64 * 256 in 16
    // bits. The single channel goes to both sides at full level.
    std::memset(r.first, 128 + 64, r.firstSize);
    ASSERT_EQ(mono8->Unlock(r), AudioResult::Ok);
    mono8->Play(false);
    std::vector<uint8_t> out = Advance(2);
    EXPECT_EQ(SampleOf(out, 0), 64 * 256);
    EXPECT_EQ(SampleOf(out, 1), 64 * 256);
}

TEST(AudioOutput, EightBitMonoOutput) {
    ScopedNullAudio audio;
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(OpenAudioDevice(MakePcmFormat(1, 22050, 8), &device), AudioResult::Ok);
    std::unique_ptr<SoundBuffer> buffer;
    ASSERT_EQ(device->Mixer().CreateBuffer(MakePcmFormat(2, 22050, 16), 8, false, &buffer), AudioResult::Ok);
    LockedRegions r;
    ASSERT_EQ(buffer->Lock(0, 8, &r), AudioResult::Ok);
    const uint8_t frames[8] = {0x00, 0x40, 0x00, 0x20, 0x00, 0x40, 0x00, 0x20};  // left 16384, right 8192
    std::memcpy(r.first, frames, 8);
    buffer->Unlock(r);
    buffer->Play(true);
    std::vector<uint8_t> out = audio.Device()->Advance(2);
    // Two frames of one 8-bit channel are two bytes. The sides are averaged to 12288, which is 48
    // in 8 bits, above the midpoint of 128.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 128 + 48);  // (16384 + 8192) / 2 in 8 bits
}

TEST_F(MixerFixture, PlayCursorAdvancesWrapsAndStops) {
    auto buffer = ConstantBuffer(100, 100, 1000);
    // Starting from 1 shows that both positions are really written.
    uint32_t play = 1, write = 1;
    buffer->Play(true);
    Advance(100);
    buffer->GetPositions(&play, &write);
    EXPECT_EQ(play, 400u);
    EXPECT_EQ(write, play);
    // 1500 frames in all through a buffer of 1000 leave the cursor at frame 500.
    Advance(1400);
    buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 500u * 4);
    EXPECT_EQ(buffer->Status(), kBufferPlaying | kBufferLooping);

    // Play on a running buffer keeps the cursor and only drops the looping. From frame 500 there
    // are 500 frames left, so output frame 499 still sounds and frame 500 is silent; the cursor
    // then returns to 0.
    buffer->Play(false);
    std::vector<uint8_t> out = Advance(600);
    EXPECT_EQ(buffer->Status(), 0u);  // a buffer played once stops at its end
    EXPECT_EQ(SampleOf(out, 2 * 499), 100);
    EXPECT_EQ(SampleOf(out, 2 * 500), 0);
    buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

TEST_F(MixerFixture, StopKeepsThePositionAndSetPositionMovesIt) {
    auto buffer = ConstantBuffer(100, 100, 1000);
    buffer->Play(true);
    Advance(10);
    buffer->Stop();
    Advance(10);
    uint32_t play = 0;
    buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 40u);
    // The buffer is 4000 bytes long, so 4002 lies beyond it. An uneven position inside it is
    // accepted and rounded.
    EXPECT_EQ(buffer->SetPosition(4002), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->SetPosition(803), AudioResult::Ok);  // rounded down to a frame
    buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 800u);
}

TEST_F(MixerFixture, FrequencyResamplesWithInterpolation) {
    auto buffer = ConstantBuffer(0, 0, 1000, 22050);
    // Frame k holds 100 * k on both sides, so an output sample directly shows the source position
    // it was taken from.
    Fill(*buffer, [](uint32_t i) { return static_cast<int16_t>((i / 2) * 100); });  // a ramp
    buffer->Play(true);
    // A source at half the output rate moves half a frame per output frame, so 100 output frames
    // use up 50.
    std::vector<uint8_t> out = Advance(100);
    uint32_t play = 0;
    buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 50u * 4);
    EXPECT_EQ(SampleOf(out, 0), 0);
    EXPECT_EQ(SampleOf(out, 2), 50);  // half way between the first two frames
    EXPECT_EQ(SampleOf(out, 4), 100);
    ASSERT_EQ(buffer->SetFrequency(11025), AudioResult::Ok);
    Advance(100);
    buffer->GetPositions(&play, nullptr);
    // At 11025 each output frame moves a quarter of a frame: 25 more after the first 50.
    EXPECT_EQ(play, 75u * 4);
    buffer->SetFrequency(0);
    EXPECT_EQ(buffer->Frequency(), 22050u);
}

TEST_F(MixerFixture, LockWrapsIntoTwoRegionsAndWritesLandAtUnlock) {
    auto buffer = ConstantBuffer(7, 7, 100);
    LockedRegions r;
    // Bytes 360 to 439 of a 400-byte buffer: 40 up to the end and 40 from the start, which are
    // frames 90 to 99 and 0 to 9.
    ASSERT_EQ(buffer->Lock(360, 80, &r), AudioResult::Ok);
    EXPECT_EQ(r.firstSize, 40u);
    EXPECT_EQ(r.secondSize, 40u);
    ASSERT_NE(r.second, nullptr);
    EXPECT_EQ(r.first[0], 7);  // a lock shows what the buffer holds
    std::memset(r.first, 0, r.firstSize);
    std::memset(r.second, 0, r.secondSize);
    LockedRegions again;
    EXPECT_EQ(buffer->Lock(0, 4, &again), AudioResult::AlreadyLocked);
    buffer->Play(true);
    std::vector<uint8_t> out = Advance(1);
    EXPECT_EQ(SampleOf(out, 0), 7);  // not yet unlocked
    ASSERT_EQ(buffer->Unlock(r), AudioResult::Ok);
    // The frame played above moved the cursor, so it goes back to make output frames match buffer
    // frames.
    buffer->SetPosition(0);
    out = Advance(100);
    for (int frame : {0, 9, 90, 99}) EXPECT_EQ(SampleOf(out, 2 * frame), 0) << frame;
    for (int frame : {10, 50, 89}) EXPECT_EQ(SampleOf(out, 2 * frame), 7) << frame;
    EXPECT_EQ(buffer->Unlock(r), AudioResult::NotLocked);
}

TEST_F(MixerFixture, RefusesBadLockRanges) {
    auto buffer = ConstantBuffer(1, 1, 100);
    LockedRegions r;
    struct Case {
        // The last case guards against overflow: 0xFFFFFFFF + 4 wraps to 3 in 32 bits, so checking
        // only the sum would let it pass.
        uint32_t offset, bytes;
    } cases[] = {{400, 4}, {0, 0}, {0, 401}, {0xFFFFFFFF, 4}};
    for (const Case& c : cases) EXPECT_EQ(buffer->Lock(c.offset, c.bytes, &r), AudioResult::InvalidArgument);
    EXPECT_EQ(buffer->Lock(0, 4, nullptr), AudioResult::InvalidArgument);
    // This lock succeeds only because none of the refused ones left the buffer locked.
    ASSERT_EQ(buffer->Lock(0, 400, &r), AudioResult::Ok);
    EXPECT_EQ(r.secondSize, 0u);
    EXPECT_EQ(r.second, nullptr);
}

TEST_F(MixerFixture, RefusesFormatsItCannotPlay) {
    WaveFormat adpcm = MakePcmFormat(2, 44100, 16);
    adpcm.formatTag = 2;
    WaveFormat sixChannels = MakePcmFormat(6, 44100, 16);
    WaveFormat twentyFour = MakePcmFormat(2, 44100, 24);
    WaveFormat badAlign = MakePcmFormat(2, 44100, 16);
    // A stereo 16-bit frame takes 4 bytes, so an alignment of 3 contradicts the other fields.
    badAlign.blockAlign = 3;
    const WaveFormat cases[] = {
        adpcm, sixChannels, twentyFour, badAlign, MakePcmFormat(2, 50, 16), MakePcmFormat(2, 300000, 16), WaveFormat{}};
    // Buffers and devices refuse the same formats, and the caller's pointer stays null.
    for (const WaveFormat& f : cases) {
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(Mixer().CreateBuffer(f, 400, false, &buffer), AudioResult::BadFormat);
        EXPECT_EQ(buffer, nullptr);
        std::unique_ptr<AudioDevice> other;
        EXPECT_EQ(OpenAudioDevice(f, &other), AudioResult::BadFormat);
    }
    std::unique_ptr<SoundBuffer> buffer;
    // With a good format, the size must still be whole frames and not zero: 402 is not a multiple
    // of 4.
    EXPECT_EQ(Mixer().CreateBuffer(kStereo16, 402, false, &buffer), AudioResult::InvalidArgument);
    EXPECT_EQ(Mixer().CreateBuffer(kStereo16, 0, false, &buffer), AudioResult::InvalidArgument);
}

TEST_F(MixerFixture, LostBuffersRefuseUseUntilRestoredAndComeBackSilent) {
    auto buffer = ConstantBuffer(500, 500, 100);
    buffer->Play(true);
    Mixer().LoseAllBuffers();
    // Loss also clears the playing and looping flags. Restore does not bring them back, so Play
    // has to be called again.
    EXPECT_EQ(buffer->Status(), kBufferLost);
    LockedRegions r;
    EXPECT_EQ(buffer->Lock(0, 4, &r), AudioResult::BufferLost);
    EXPECT_EQ(buffer->Play(true), AudioResult::BufferLost);
    EXPECT_EQ(SampleOf(Advance(1), 0), 0);
    ASSERT_EQ(buffer->Restore(), AudioResult::Ok);
    EXPECT_EQ(buffer->Status(), 0u);
    ASSERT_EQ(buffer->Play(true), AudioResult::Ok);
    EXPECT_EQ(SampleOf(Advance(1), 0), 0);  // the bytes went with the loss
}

TEST_F(MixerFixture, BuffersMayOutliveTheDevice) {
    auto buffer = ConstantBuffer(1, 1, 10);
    auto later = ConstantBuffer(1, 1, 10);
    later.reset();  // a released buffer is no longer mixed
    Advance(4);
    device.reset();
    EXPECT_EQ(audio.Device(), nullptr);
    // Play still answers Ok with the device gone, so whatever the buffer needs from the mixer must
    // not die with the device.
    EXPECT_EQ(buffer->Play(true), AudioResult::Ok);
}

// The device the program's end leaves open (here on SDL's dummy driver) no longer plays the mixer.
TEST(AudioOutput, DeviceKeptUntilExitPlaysNoMore) {
    // Set before the device is opened, since SDL picks its driver when audio is initialised.
    sound_test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(OpenAudioDevice(kStereo16, &device), AudioResult::Ok);
    std::unique_ptr<SoundBuffer> buffer;
    // One second of sound, far longer than the wait at the end, so a cursor still moving could not
    // loop round to the same value unnoticed.
    ASSERT_EQ(device->Mixer().CreateBuffer(kStereo16, 44100 * 4, false, &buffer), AudioResult::Ok);
    ASSERT_EQ(buffer->Play(true), AudioResult::Ok);
    auto position = [&] {
        uint32_t play = 0;
        buffer->GetPositions(&play, nullptr);
        return play;
    };
    // Playback runs on its own time here, so the test polls every 5 ms for up to about ten seconds
    // instead of relying on one fixed delay.
    for (int waited = 0; position() == 0 && waited < 10000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(position(), 0u) << "the device never played";
    KeepOpenUntilExit(std::move(device));
    // Read after the call returns, so playing must already have ended by then and not merely soon
    // after.
    const uint32_t halted = position();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // five periods of the device
    EXPECT_EQ(position(), halted);
}

TEST(AudioOutput, NoDeviceWhenNoneCanBeHad) {
    // Passing true makes opening fail, which must be reported as NoDevice and leave the pointer
    // null.
    ScopedNullAudio none(true);
    std::unique_ptr<AudioDevice> device;
    EXPECT_EQ(OpenAudioDevice(kStereo16, &device), AudioResult::NoDevice);
    EXPECT_EQ(device, nullptr);
}

}  // namespace
