/*
 * Checks how a click wait behaves when it is tied to a voice channel. A short tone is written as a
 * file and played; the frame callback drives sound output and the mouse while WaitClick runs
 * frames. The returned bits tell a click from an end by itself, and the channel's state shows
 * whether the voice was stopped.
 */
#include <gtest/gtest.h>

#include "app/input.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "sound/stream.h"
#include "text_fixture.h"

namespace presentation_test {
namespace {

constexpr int kVoiceChannel = 3;
constexpr int kRate = 8000;

// A click wait over a voice: a tenth of a second of tone on the voice channel, played out by one pass of
// output a frame.
class ClickWaitVoice : public TextLayerFixture {
protected:
    void SetUp() override {
        TextLayerFixture::SetUp();
        voice = dir.Write("voice.ogg", sound_test::SineOgg(1, kRate, kRate / 10, 440.0));
    }
    void StartVoice() {
        ASSERT_EQ(PlayStreamSound(nullptr, voice.c_str(), kVoiceChannel, 0, 4096, 0, 0), kVoiceChannel);
    }

    sound_test::NullSound sound{1, kRate};
    std::string voice;
};

TEST_F(ClickWaitVoice, AWaitStartedDuringAVoiceEndsByItselfWhenTheVoiceStops) {
    StartVoice();
    onFrame = [&](int) { sound.Pass(500); };
    const uint32_t bits = text->WaitClick(0, kVoiceChannel);
    // Zero means that no input ended the wait.
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(IsSoundChannelPlaying(kVoiceChannel), 0);
    EXPECT_LT(frames, 20);
}

TEST_F(ClickWaitVoice, AClickDuringTheVoiceEndsTheWaitAndStopsTheVoice) {
    StartVoice();
    // No output pass is made here, so the voice's stop has to come from the click. The button is
    // down in frame 1 only and the wait ends in frame 2.
    onFrame = [&](int f) { input.Button(0, f == 1); };
    const uint32_t bits = text->WaitClick(0, kVoiceChannel);
    EXPECT_NE(bits & INPUT_LBUTTON, 0u);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(IsSoundChannelPlaying(kVoiceChannel), 0);
}

TEST_F(ClickWaitVoice, AWaitStartedWithoutAVoiceIsNotEndedByTheVoiceChannel) {
    onFrame = [&](int f) {
        // The voice begins after the wait did and is played out long before frame 40, yet only the
        // click may end the wait.
        if (f == 3) StartVoice();
        sound.Pass(500);
        input.Button(0, f == 40);
    };
    const uint32_t bits = text->WaitClick(0, kVoiceChannel);
    EXPECT_NE(bits & INPUT_LBUTTON, 0u);
    EXPECT_EQ(frames, 41);
}

}  // namespace
}  // namespace presentation_test
