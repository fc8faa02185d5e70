// Plays through SDL's disk driver, which writes the real output in real time to a file, and reads it back.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "sound_fixtures.h"
#include "test_support/temp_dir.h"

namespace {

using sound_test::ScopedEnv;
using sound_test::SineOgg;

constexpr int kRate = 44100;
constexpr double kAmplitude = 0.5;
// A tone of 441 Hz has a period of exactly 100 frames at 44100 Hz.
constexpr double kHz = 441.0;

// Sound started on SDL's disk driver; Finish shuts it down and answers the left channel of the output.
class DiskSound {
public:
    explicit DiskSound(int32_t streamSize = 4)
        : driver_("SDL_AUDIODRIVER", "disk"), file_("SDL_DISKAUDIOFILE", dir_.Path() + "/output.raw") {
        sound_test::StartSound(streamSize, kRate);
    }
    ~DiskSound() { sound_test::StopSound(); }

    std::string WriteOgg(const std::string& bytes) { return dir_.Write("cue.ogg", bytes); }

    // Waits, with a wide margin, until the channel is free.
    static bool WaitUntilFree(int channel, int timeoutMs = 20000) {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (!IsSoundChannelPlaying(channel)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<int16_t> Finish() {
        ShutdownSound();
        std::vector<int16_t> left;
        std::optional<std::vector<uint8_t>> raw = platform::ReadWholeFile(dir_.Path() + "/output.raw");
        EXPECT_TRUE(raw.has_value());
        if (!raw) return left;
        for (size_t i = 0; i + 4 <= raw->size(); i += 4)
            left.push_back(static_cast<int16_t>((*raw)[i] | ((*raw)[i + 1] << 8)));
        return left;
    }

private:
    test_support::TempDir dir_;
    ScopedEnv driver_;
    ScopedEnv file_;
};

// The span from the first to the last sample louder than threshold.
struct Span {
    size_t begin = 0, end = 0;
};
Span Loud(const std::vector<int16_t>& s, int threshold = 300) {
    Span span;
    size_t i = 0;
    while (i < s.size() && std::abs(s[i]) < threshold) ++i;
    span.begin = i;
    size_t j = s.size();
    while (j > i && std::abs(s[j - 1]) < threshold) --j;
    span.end = j;
    return span;
}

// The middle 80% of a span, away from the edges where the codec smears the onset.
Span Middle(Span s) {
    size_t cut = (s.end - s.begin) / 10;
    return {s.begin + cut, s.end - cut};
}

double Rms(const std::vector<int16_t>& s, Span span) {
    double sum = 0;
    for (size_t i = span.begin; i < span.end; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(span.end - span.begin));
}

double Frequency(const std::vector<int16_t>& s, Span span) {
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = span.begin + 1; i < span.end; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * double{kRate} / static_cast<double>(last - first);
}

// Runs of at least minLength samples quieter than threshold inside the span.
std::vector<size_t> QuietRuns(const std::vector<int16_t>& s, Span span, size_t minLength = 20, int threshold = 200) {
    std::vector<size_t> runs;
    size_t run = 0;
    for (size_t i = span.begin; i < span.end; ++i) {
        if (std::abs(s[i]) < threshold) {
            ++run;
            continue;
        }
        if (run >= minLength) runs.push_back(run);
        run = 0;
    }
    return runs;
}

TEST(DiskOutput, ToneAtItsFrequencyAndTheLevelOfItsAttenuation) {
    struct Case {
        int32_t channelVolume, masterVolume;
        double gain;
    } cases[] = {{0, 0, 1.0}, {-600, 0, 0.50119}, {-2000, 0, 0.1}, {0, -600, 0.50119}};
    for (const Case& c : cases) {
        DiskSound sound;
        SetMasterVolume(c.masterVolume);
        const std::string path = sound.WriteOgg(SineOgg(2, kRate, kRate / 2, kHz, kAmplitude));
        ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 0, 4096, c.channelVolume, 0), 0);
        ASSERT_TRUE(DiskSound::WaitUntilFree(0));
        std::vector<int16_t> out = sound.Finish();
        Span tone = Loud(out, static_cast<int>(300 * c.gain));
        ASSERT_GT(tone.end - tone.begin, kRate / 4u) << c.channelVolume << " " << c.masterVolume;
        EXPECT_NEAR(static_cast<double>(tone.end - tone.begin), kRate / 2, kRate / 50);
        EXPECT_NEAR(Frequency(out, Middle(tone)), kHz, kHz * 0.01);
        const double expected = kAmplitude * 32767 / std::sqrt(2.0) * c.gain;
        EXPECT_NEAR(Rms(out, Middle(tone)), expected, expected * 0.05) << c.channelVolume << " " << c.masterVolume;
    }
}

TEST(DiskOutput, RateFactorOfHalfHalvesThePitch) {
    DiskSound sound;
    const std::string path = sound.WriteOgg(SineOgg(2, kRate, kRate / 2, kHz, kAmplitude));
    ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 0, 2048, 0, 0), 0);
    ASSERT_TRUE(DiskSound::WaitUntilFree(0));
    std::vector<int16_t> out = sound.Finish();
    Span tone = Loud(out);
    EXPECT_NEAR(static_cast<double>(tone.end - tone.begin), kRate, kRate / 25);  // twice as long
    EXPECT_NEAR(Frequency(out, Middle(tone)), kHz / 2, kHz * 0.005);
}

// With StreamSize 1 a block is 5513 frames; a looping cue has silence only from its end to the end of that
// block, so a cue of whole blocks loops without any gap.
TEST(DiskOutput, LoopingCueGapsOnlyUpToTheEndOfItsLastBlock) {
    constexpr uint32_t kBlockFrames = 22052 / 4;
    struct Case {
        uint32_t frames;
        size_t gap;  // frames of silence per loop
    } cases[] = {{2 * kBlockFrames, 0}, {3 * kBlockFrames / 2, 2 * kBlockFrames - 3 * kBlockFrames / 2}};
    for (const Case& c : cases) {
        DiskSound sound(1);
        const std::string path = sound.WriteOgg(SineOgg(2, kRate, c.frames, kHz, kAmplitude));
        ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 1, 4096, 0, 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(IsSoundChannelPlaying(0), 1);
        StopSoundChannel(0);
        std::vector<int16_t> out = sound.Finish();
        Span tone = Loud(out);
        ASSERT_GT(tone.end - tone.begin, 3u * 2 * kBlockFrames) << c.frames;  // several loops
        std::vector<size_t> gaps = QuietRuns(out, tone);
        if (c.gap == 0) {
            EXPECT_TRUE(gaps.empty()) << c.frames << ": a gap of " << gaps.front();
            continue;
        }
        ASSERT_GE(gaps.size(), 3u) << c.frames;
        for (size_t gap : gaps) EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(c.gap), 150.0) << c.frames;
    }
}

}  // namespace
