/*
 * Checks the answers of the sound engine when it is off or starting up, the volume table, and the
 * pass that decides when a playing channel needs new data. The first tests call InitSound
 * themselves under a null or unknown audio device; later ones let NullSound run the engine.
 * RefillFixture fills in a channel record by hand, puts the play position where a case wants it
 * and runs UpdateSoundChannels, which reports through the channel's callback into Events().
 */
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/message_box.h"
#include "sound/stream.h"
#include "sound_fixtures.h"

namespace {

using sound_test::NullSound;

TEST(SoundOff, SwitchedOffMakesNothingAndAnswersQuietly) {
    platform::ScopedNullAudio audio;
    platform::MessageBoxRecorder boxes;
    SoundConfig config;  // enabled = 0, as with -S
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 0);
    EXPECT_EQ(audio.Device(), nullptr);
    EXPECT_EQ(SoundMixer(), nullptr);
    // With sound off this answers 1 even for channel -1. With sound on, a free or out-of-range
    // channel answers 0.
    EXPECT_EQ(SetSoundChannelVolume(0, -100), 1);
    EXPECT_EQ(SetSoundChannelVolume(-1, -100), 1);
    EXPECT_EQ(IsSoundChannelPlaying(0), 0);
    EXPECT_EQ(GetSoundChannelState(0), 0);
    // The answer for a sound that was not started has to be -1, since 0 is a valid channel number.
    EXPECT_EQ(PlayStreamSound(nullptr, "bgm/none.ogg", 0, 0, 4096, 0, 0), -1);
    StopSoundChannel(0);
    SetMasterVolume(-100);
    ShutdownSound();
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(SoundOff, NoOutputDeviceMeansSoundOffWithoutAMessage) {
    // The argument takes the output device away. InitSound still answers 0, so callers must ask
    // IsSoundEnabled to learn whether there is sound.
    platform::ScopedNullAudio none(true);
    platform::MessageBoxRecorder boxes;
    SoundConfig config;
    config.enabled = 1;
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 0);
    EXPECT_EQ(DirectMusicAvailable, 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(SoundOff, UnknownSdlDriverRunsSilently) {
    // SDL reads this variable to choose its audio driver, so an unknown name makes SDL itself fail
    // to open the device.
    sound_test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    platform::MessageBoxRecorder boxes;
    SoundConfig config;
    config.enabled = 1;
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 0);
    EXPECT_EQ(PlayStreamSound(nullptr, "x.ogg", -1, 0, 4096, 0, 0), -1);
    ShutdownSound();
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(SoundInit, OutputFormatItCannotPlayIsReported) {
    platform::ScopedNullAudio audio;
    platform::MessageBoxRecorder boxes;
    SoundConfig config;
    config.enabled = 1;
    // Unlike a missing device, a format that cannot be set counts as a failure: InitSound answers
    // non-zero, sound stays off and one message box names the step.
    config.bits = 24;
    EXPECT_NE(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "DirectSound");
    EXPECT_EQ(boxes.Shown()[0].text, "SetPrimaryFormat(2)");
}

TEST(SoundInit, DirectMusicIsNeverAvailable) {
    platform::ScopedNullAudio audio;
    SoundConfig config;
    config.enabled = 1;
    // Asking for DirectMusic is no error. Sound starts as usual and just the flag
    // DirectMusicAvailable stays 0.
    config.directMusic = 1;
    config.highPriority = 1;
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 1);
    EXPECT_EQ(DirectMusicAvailable, 0);
    ShutdownSound();
    EXPECT_EQ(IsSoundEnabled(), 0);
    ShutdownSound();  // a second time does nothing
}

TEST(SoundInit, StartingTwiceKeepsOneDevice) {
    platform::ScopedNullAudio audio;
    SoundConfig config;
    config.enabled = 1;
    EXPECT_EQ(InitSound(nullptr, config), 0);
    // Starts are not counted: the second call answers 0 too, and a single ShutdownSound closes the
    // device.
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_NE(audio.Device(), nullptr);
    ShutdownSound();
    EXPECT_EQ(audio.Device(), nullptr);
}

// The values fit 1000 * log10(level / 255) cut toward zero: level 128 gives -299.3, so -299, and
// level 254 gives -1.7, so -1. Levels of 0 and below give the floor of -10000, where the logarithm
// has no value, and levels above 255 count as 255.
TEST(VolumeToAttenuation, Table) {
    struct Case {
        int32_t level, attenuation;
    } cases[] = {{-5, -10000}, {0, -10000}, {1, -2406}, {25, -1008}, {128, -299}, {254, -1}, {255, 0}, {300, 0}};
    for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.level), c.attenuation) << c.level;
}

TEST(SoundChannels, NumbersOutOfRangeAnswerLikeAFreeChannel) {
    NullSound sound;
    // Channels run from 0 to 3, so 4 is the first number past the end. PlayStreamSound takes -1 as
    // a request for a free channel, but here it names none.
    for (int channel : {-2, -1, 4, 100}) {
        EXPECT_EQ(IsSoundChannelPlaying(channel), 0) << channel;
        EXPECT_EQ(GetSoundChannelState(channel), 0) << channel;
        EXPECT_EQ(SetSoundChannelVolume(channel, 0), 0) << channel;
        StopSoundChannel(channel);
        EXPECT_EQ(GetSoundChannel(channel), nullptr);
    }
    EXPECT_EQ(PlayStreamSound(nullptr, "whatever.ogg", 4, 0, 4096, 0, 0), -1);
    EXPECT_EQ(SetSoundChannelVolume(2, 0), 0);  // free
    // The refused calls above took no channel, so the lowest one is still free.
    EXPECT_EQ(FindFreeSoundChannel(), 0);
}

// Drives UpdateSoundChannels over a hand-made channel whose buffer the test positions. The test holds the
// sound lock throughout, so the sound thread's passes never see a half-set record.
struct RefillFixture : ::testing::Test {
    static constexpr uint32_t kBlock = 400;  // 100 stereo frames
    static constexpr uint32_t kSize = 8 * kBlock;

    // The sound member is constructed before SetUp and destroyed after TearDown, so the engine is
    // running both when the channel is filled in and when it is released.
    void SetUp() override {
        LockSound();
        channel = GetSoundChannel(1);
        ASSERT_EQ(SoundMixer()->CreateBuffer(platform::MakePcmFormat(2, 44100, 16), kSize, false, &channel->buffer),
                  platform::AudioResult::Ok);
        channel->block = kBlock;
        channel->bufferSize = kSize;
        // The marker is the last byte of the block being played, here 399. A play position beyond
        // it means that block is done.
        channel->marker = kBlock - 1;
        channel->consumed = 0;  // a release leaves the count of the test before
        channel->flags = kChannelActive;
        channel->total = 100 * kBlock;
        // The lambda captures nothing and reaches the list through the static Events(). That list
        // outlives a test, so it is cleared before each use.
        channel->callback = [](SoundChannel* c, int event) {
            Events().push_back(event);
            return 1;
        };
        Events().clear();
    }
    // Also runs after a test that has already stopped the channel, so releasing a free channel
    // must do no harm.
    void TearDown() override {
        ReleaseSoundChannel(channel);
        UnlockSound();
    }
    static std::vector<int>& Events() {
        static std::vector<int> events;
        return events;
    }
    void PassAt(uint32_t play) {
        ASSERT_EQ(channel->buffer->SetPosition(play), platform::AudioResult::Ok);
        UpdateSoundChannels();
    }

    NullSound sound;
    SoundChannel* channel = nullptr;
};

// A refill happens when play has moved into the block after the marker, and no further. With the
// marker at 399, play 400 to 796 refills and moves the marker to 799, while play 800 changes
// nothing. With the marker at 3199, the end of the buffer, the next block is the first one, so
// play 0 to 396 refills and the marker becomes 399.
TEST_F(RefillFixture, MarkerTable) {
    struct Case {
        uint32_t marker, play;
        bool refills;
        uint32_t markerAfter;
    } cases[] = {
        {kBlock - 1, 0, false, kBlock - 1},                       // still in the first block
        {kBlock - 1, kBlock - 4, false, kBlock - 1},              // its last frame
        {kBlock - 1, kBlock, true, 2 * kBlock - 1},               // entered the next block
        {kBlock - 1, 2 * kBlock - 4, true, 2 * kBlock - 1},       // the next block's last frame
        {kBlock - 1, 2 * kBlock, false, kBlock - 1},              // more than a block ahead: not followed
        {kBlock - 1, 7 * kBlock, false, kBlock - 1},              // far ahead, not followed
        {7 * kBlock - 1, 7 * kBlock, true, kSize - 1},            // into the last block
        {kSize - 1, 0, true, kBlock - 1},                         // wrapped into the first block
        {kSize - 1, kBlock - 4, true, kBlock - 1},                // the first block's last frame
        {kSize - 1, kBlock, false, kSize - 1},                    // past the first block
        {kSize - 1, 7 * kBlock, false, kSize - 1},                // still in the last block
        {3 * kBlock - 1, 3 * kBlock - 4, false, 3 * kBlock - 1},  // at the marker's own block
    };
    for (const Case& c : cases) {
        channel->marker = c.marker;
        channel->consumed = 0;
        Events().clear();
        PassAt(c.play);
        EXPECT_EQ(Events().size(), c.refills ? 1u : 0u) << c.marker << " " << c.play;
        EXPECT_EQ(channel->marker, c.markerAfter) << c.marker << " " << c.play;
        EXPECT_EQ(channel->consumed, c.refills ? kBlock : 0u) << c.marker << " " << c.play;
    }
}

TEST_F(RefillFixture, AFullCycleRefillsEveryBlockOnceAndTheWrapOnlyOnce) {
    int refills = 0;
    // Steps of 40 bytes give ten passes per block, so refilling a block twice would show in the
    // count. Play 400 brings the first refill, and the wraps to 0 at 3200 and 6400 bring the 8th
    // and 16th.
    for (uint32_t play = 0; play <= 2 * kSize; play += 40) {
        Events().clear();
        PassAt(play % kSize);
        refills += static_cast<int>(Events().size());
    }
    EXPECT_EQ(refills, 16);  // two cycles of eight blocks, back in the first
    EXPECT_EQ(channel->marker, kBlock - 1);
    EXPECT_EQ(channel->consumed, 16 * kBlock);
}

// The end event needs an exhausted source, no looping, and consumed at or above total. One byte
// short, 2000 of 2001, is not the end yet.
TEST_F(RefillFixture, EndEventOnlyForAnExhaustedSoundPlayedOut) {
    struct Case {
        uint32_t flags, consumed, total;
        bool ends;
    } cases[] = {
        {kChannelActive | kChannelExhausted, 5 * kBlock, 5 * kBlock, true},
        {kChannelActive | kChannelExhausted, 5 * kBlock, 5 * kBlock + 1, false},
        {kChannelActive | kChannelExhausted | kChannelLooping, 9 * kBlock, kBlock, false},
        {kChannelActive, 9 * kBlock, kBlock, false},
    };
    for (const Case& c : cases) {
        channel->flags = c.flags;
        channel->consumed = c.consumed;
        channel->total = c.total;
        channel->marker = kBlock - 1;
        Events().clear();
        PassAt(0);  // no refill
        EXPECT_EQ(Events(), c.ends ? std::vector<int>{kSoundEventEnd} : std::vector<int>{}) << c.flags;
    }
    // The end test also follows a refill in the same pass.
    channel->flags = kChannelActive | kChannelExhausted;
    channel->consumed = 0;
    channel->total = kBlock;
    Events().clear();
    // The marker is still 399 from the loop above, so play 400 refills first. That lifts consumed
    // from 0 to 400, which reaches the total, and the same pass sends the end event.
    PassAt(kBlock);
    EXPECT_EQ(Events(), (std::vector<int>{kSoundEventRefill, kSoundEventEnd}));
}

TEST_F(RefillFixture, StopRequestReleasesTheChannelAtOnce) {
    EXPECT_EQ(IsSoundChannelPlaying(1), 1);
    EXPECT_EQ(GetSoundChannelState(1), 1);
    EXPECT_EQ(SetSoundChannelVolume(1, -500), 1);
    EXPECT_EQ(channel->buffer->Volume(), -500);
    // No pass is needed: the channel is free when the call returns, and the callback gets no end
    // event.
    StopSoundChannel(1);
    EXPECT_EQ(channel->buffer, nullptr);
    EXPECT_EQ(channel->flags, 0u);
    EXPECT_EQ(IsSoundChannelPlaying(1), 0);
    EXPECT_EQ(SetSoundChannelVolume(1, -500), 0);
    StopSoundChannel(1);  // free: nothing happens
    EXPECT_TRUE(Events().empty());
}

TEST_F(RefillFixture, InactiveChannelIsNotPlayingAndIgnoresStop) {
    // The flags, not the buffer, decide whether a channel counts as playing. The stop leaves the
    // buffer in place, so TearDown is what releases it.
    channel->flags = 0;
    EXPECT_EQ(IsSoundChannelPlaying(1), 0);
    StopSoundChannel(1);
    EXPECT_NE(channel->buffer, nullptr);
}

TEST_F(RefillFixture, LostBufferIsRestoredAndPlaysOn) {
    channel->buffer->Play(true);
    SoundMixer()->LoseAllBuffers();
    // Play 0 enters no new block, so this pass shows the restore alone: the buffer is no longer
    // lost and plays again without another Play call.
    PassAt(0);
    EXPECT_EQ(channel->buffer->Status() & platform::kBufferLost, 0u);
    EXPECT_NE(channel->buffer->Status() & platform::kBufferPlaying, 0u);
    // 100 output frames move play by 100 * 4 = 400 bytes, just into the second block, which brings
    // one refill.
    sound.Pass(100);
    uint32_t play = 0;
    channel->buffer->GetPositions(&play, nullptr);
    EXPECT_EQ(play, 400u);
    EXPECT_EQ(Events().size(), 1u);  // the refills go on
}

TEST(SoundMaster, MasterVolumeReachesTheMixer) {
    NullSound sound;
    SetMasterVolume(-1200);
    EXPECT_EQ(SoundMixer()->MasterVolume(), -1200);
}

// A lock that one thread cannot take twice would hang at the second call. Each LockSound needs its
// own UnlockSound.
TEST(SoundLock, IsReentrantOnOneThread) {
    LockSound();
    LockSound();
    { SoundLockGuard again; }
    UnlockSound();
    UnlockSound();
}

}  // namespace
