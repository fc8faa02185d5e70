/*
 * Plays real Ogg files through stream channels on a null device and compares buffer bytes, cursors
 * and flags with separately decoded PCM. A sound is opened, the first four of eight buffer blocks
 * are filled, and each pass that enters a new block refills the one at the write cursor, until the
 * sound ends, is stopped or the engine shuts down. Because the null device moves only when a test
 * calls Pass, the state after each pass can be worked out exactly. Ownership is checked by
 * counting destroyed readers: a stream must be released once, whether it played, was refused or
 * failed to start.
 */
#include "sound/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/archive.h"
#include "pack/pack_writer.h"
#include "platform/message_box.h"
#include "sound/data_reader.h"
#include "sound/ogg_stream.h"
#include "sound/sound.h"
#include "sound_fixtures.h"
#include "test_support/temp_dir.h"

namespace {

using sound_test::BufferBytes;
using sound_test::DecodeOgg;
using sound_test::NullSound;
using sound_test::SineOgg;

// At 8000 Hz mono with StreamSize 1 a block is 1000 frames (2000 bytes), and a null device at 8000 Hz
// plays one buffer frame per output frame.
constexpr uint32_t kRate = 8000;
// Passing this many output frames moves play by exactly one block, an eighth of the buffer, and so
// brings one refill.
constexpr uint32_t kBlockFrames = 1000;
constexpr uint32_t kBlock = 2 * kBlockFrames;

// A file reader that counts its destruction and can be made to fail its reads.
int g_readersDestroyed = 0;
// With failReads set, a read answers 0 bytes, which looks like the end of the file. The count is a
// global because the reader is already gone when a test wants to check it.
struct CountingReader : FileReader {
    ~CountingReader() override { ++g_readersDestroyed; }
    uint32_t Read(void* buffer, uint32_t n) override { return failReads ? 0 : FileReader::Read(buffer, n); }
    bool failReads = false;
};

struct StreamFixture : ::testing::Test {
    void SetUp() override { g_readersDestroyed = 0; }

    std::string WriteOgg(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes); }
    // A mono tone of frames frames at 8000 Hz, and the PCM it decodes to.
    std::string Tone(uint32_t frames, std::vector<uint8_t>* pcm = nullptr) {
        std::string ogg = SineOgg(1, kRate, frames, 440.0);
        if (pcm) *pcm = DecodeOgg(ogg);
        return WriteOgg("tone" + std::to_string(frames) + ".ogg", ogg);
    }
    // A stream over a counting reader, opened on path.
    RefPtr<StreamSound> CountedStream(const std::string& path, CountingReader** reader = nullptr) {
        auto* r = new CountingReader;
        if (reader) *reader = r;
        RefPtr<StreamSound> stream = RefPtr<StreamSound>::Adopt(CreateOggStreamSound(r));
        EXPECT_EQ(stream->Open(path.c_str()), 1);
        return stream;
    }

    test_support::TempDir dir;
};

struct BlockCase {
    uint32_t rate;
    int channels;
    int32_t streamSize;
    uint32_t block;
};

// A block is bytes per second * StreamSize / 8, rounded up to a whole frame, so the eight blocks
// together hold about StreamSize seconds. 11025 Hz stereo with size 3 gives 44100 * 3 / 8 =
// 16537.5, which becomes 16540, the next multiple of 4. The size is held between 1 and 60 for this
// sum.
TEST_F(StreamFixture, BlockAndBufferSizesTable) {
    const BlockCase cases[] = {
        {44100, 2, 4, 88200},  {22050, 2, 4, 44100},    {11025, 1, 4, 11026},         // rounded up to whole frames
        {11025, 2, 3, 16540},  {8000, 1, 1, 2000},      {44100, 2, 0, 22052},         // 0 counts as 1
        {44100, 2, -7, 22052}, {44100, 2, 60, 1323000}, {44100, 2, 100000, 1323000},  // at most 60
    };
    for (const BlockCase& c : cases) {
        // The stream size is given when the engine starts, so each row needs a new one.
        NullSound sound(c.streamSize);
        std::string path = WriteOgg("size.ogg", SineOgg(c.channels, static_cast<int>(c.rate), 500, 300.0));
        ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 2, 0, 4096, 0, 0), 2) << c.rate << " " << c.streamSize;
        SoundChannel* channel = GetSoundChannel(2);
        EXPECT_EQ(channel->block, c.block) << c.rate << " " << c.streamSize;
        EXPECT_EQ(channel->bufferSize, 8 * c.block);
        EXPECT_EQ(channel->buffer->Size(), 8 * c.block);
        // The total is counted in bytes: 500 frames of 2 bytes per channel.
        EXPECT_EQ(channel->total, 500u * 2 * c.channels);
        EXPECT_EQ(SoundStreamSize, c.streamSize);  // the setting itself is kept
        StopSoundChannel(2);
    }
}

TEST_F(StreamFixture, RateFactorChangesThePlaybackRateButNotTheBlock) {
    NullSound sound(4, 44100);
    std::string path = WriteOgg("rate.ogg", SineOgg(2, 44100, 44100, 440.0));
    struct Case {
        int32_t rate;
        // The factor is in units of 1/4096: 2048 gives 44100 * 2048 / 4096 = 22050 Hz. The device
        // stays at 44100 Hz, so 1000 output frames use up 500 frames of the buffer.
        uint32_t samplesPerSec, framesAfter1000;
    } cases[] = {{4096, 44100, 1000}, {2048, 22050, 500}, {8192, 88200, 2000}};
    for (const Case& c : cases) {
        ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 0, c.rate, 0, 0), 0);
        SoundChannel* channel = GetSoundChannel(0);
        EXPECT_EQ(channel->format.samplesPerSec, c.samplesPerSec);
        EXPECT_EQ(channel->format.avgBytesPerSec, c.samplesPerSec * 4);
        // The block follows the file's own rate, 176400 * 4 / 8, not the changed one. At double
        // rate a block therefore lasts half as long.
        EXPECT_EQ(channel->block, 88200u);
        sound.Pass(1000);
        uint32_t play = 0;
        channel->buffer->GetPositions(&play, nullptr);
        EXPECT_EQ(play, c.framesAfter1000 * 4) << c.rate;
        StopSoundChannel(0);
    }
}

TEST_F(StreamFixture, VolumeAndPanAreAppliedAtTheStart) {
    NullSound sound(1, kRate);
    std::string path = Tone(3000);
    ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 3, 0, 4096, -600, 300), 3);
    SoundChannel* channel = GetSoundChannel(3);
    EXPECT_EQ(channel->buffer->Volume(), -600);
    EXPECT_EQ(channel->buffer->Pan(), 300);
    // The buffer loops although the sound is played once: it is a ring that the refills keep
    // feeding, and the end comes from the byte counts instead.
    EXPECT_EQ(channel->buffer->Status(), platform::kBufferPlaying | platform::kBufferLooping);
    EXPECT_EQ(SetSoundChannelVolume(3, -1000), 1);
    EXPECT_EQ(channel->buffer->Volume(), -1000);
}

TEST_F(StreamFixture, InitialFillOfALongSoundHoldsItsFirstFourBlocks) {
    NullSound sound(1, kRate);
    std::vector<uint8_t> pcm;
    std::string path = Tone(10000, &pcm);
    ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 0, 4096, 0, 0), 0);
    SoundChannel* channel = GetSoundChannel(0);
    // The first fill covers half of the eight blocks, 8000 of 16000 bytes, so the write cursor
    // starts four blocks ahead of play.
    EXPECT_EQ(BufferBytes(channel, 0, 4 * kBlock), std::vector<uint8_t>(pcm.begin(), pcm.begin() + 4 * kBlock));
    EXPECT_EQ(channel->writeCursor, 4 * kBlock);
    EXPECT_EQ(channel->marker, kBlock - 1);
    EXPECT_EQ(channel->consumed, 0u);
    EXPECT_EQ(channel->total, 20000u);
    // remaining counts bytes still to be decoded, here 20000 - 8000 = 12000, while consumed counts
    // bytes played and is still 0.
    EXPECT_EQ(channel->remaining, 20000u - 4 * kBlock);
    EXPECT_EQ(channel->flags, kChannelActive);
}

// Which frames of the first fill hold sound frame 0 onwards, for a sound of frames frames.
struct FillCase {
    uint32_t frames;
    bool loop;
    std::vector<uint32_t> copiesAt;  // frame offsets of each copy
    uint32_t writeCursorFrames;
};

// A looping sound is rounded up to whole blocks and repeated only while a full copy still fits
// into the four blocks. 1500 frames take two blocks, so copies start at frames 0 and 2000. 3000
// frames take three, and the one block left is too small for another copy, so the cursor stops at
// 3000.
TEST_F(StreamFixture, InitialFillLayoutsTable) {
    const FillCase cases[] = {
        {1500, true, {0, 2000}, 4000},  // rounded up to two blocks, laid in twice
        {300, true, {0, 1000, 2000, 3000}, 4000},
        {1000, true, {0, 1000, 2000, 3000}, 4000},
        {3000, true, {0}, 3000},   // no room for a second copy: the refill goes on at block 3
        {4000, true, {0}, 4000},   // exactly the fill
        {1500, false, {0}, 4000},  // played once: silence after it
    };
    for (const FillCase& c : cases) {
        NullSound sound(1, kRate);
        std::vector<uint8_t> pcm;
        std::string path = Tone(c.frames, &pcm);
        ASSERT_EQ(pcm.size(), c.frames * 2u);
        ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 1, c.loop, 4096, 0, 0), 1);
        SoundChannel* channel = GetSoundChannel(1);
        // Starts as silence, so the comparison also covers the gaps between copies and what
        // follows the last one.
        std::vector<uint8_t> expected(4 * kBlock, 0);
        for (uint32_t at : c.copiesAt) std::copy(pcm.begin(), pcm.end(), expected.begin() + 2 * at);
        EXPECT_EQ(BufferBytes(channel, 0, 4 * kBlock), expected) << c.frames << " " << c.loop;
        EXPECT_EQ(channel->writeCursor, c.writeCursorFrames * 2) << c.frames << " " << c.loop;
        // In each row the source is decoded to its end within the first fill, also when it fits
        // exactly with 4000 frames.
        EXPECT_NE(channel->flags & kChannelExhausted, 0u);
    }
}

TEST_F(StreamFixture, LoopingSoundResumesFromItsStartInTheBlockAfterItsEnd) {
    NullSound sound(1, kRate);
    std::vector<uint8_t> pcm;
    std::string path = Tone(1500, &pcm);
    ASSERT_EQ(PlayStreamSound(nullptr, path.c_str(), 0, 1, 4096, 0, 0), 0);
    SoundChannel* channel = GetSoundChannel(0);
    sound.Pass(kBlockFrames);  // block 0 played: block 4 is refilled
    sound.Pass(kBlockFrames);  // block 1 played: block 5
    // Block 4 gets frames 0 to 999 and block 5 the last 500 followed by silence. The next round
    // starts at a block boundary, not right behind the last sample.
    std::vector<uint8_t> expected(2 * kBlock, 0);
    std::copy(pcm.begin(), pcm.end(), expected.begin());
    EXPECT_EQ(BufferBytes(channel, 4 * kBlock, 2 * kBlock), expected);
    EXPECT_EQ(channel->writeCursor, 6 * kBlock);
    // By now far more than the 3000 bytes of the sound have been played, but a looping channel
    // gets no end.
    for (int i = 0; i < 20; ++i) sound.Pass(kBlockFrames);  // loops on and on
    EXPECT_EQ(IsSoundChannelPlaying(0), 1);
}

TEST_F(StreamFixture, SoundPlayedOnceEndsOnePassAfterItsLastBlockAndIsReleasedOnce) {
    NullSound sound(1, kRate);
    std::string path = Tone(1500);
    ASSERT_EQ(OpenStreamOnChannel(0, CountedStream(path), 4096, 0, 0, 0), 0);
    SoundChannel* channel = GetSoundChannel(0);
    // The total is 3000 bytes. This pass brings consumed to 2000, which is not enough, and the
    // next one to 4000, which ends the sound.
    sound.Pass(kBlockFrames);  // block 0 played; block 4 gets silence
    EXPECT_EQ(BufferBytes(channel, 4 * kBlock, kBlock), std::vector<uint8_t>(kBlock, 0));
    EXPECT_EQ(IsSoundChannelPlaying(0), 1);
    sound.Pass(kBlockFrames);  // block 1, the last with sound, played: consumed >= total
    EXPECT_EQ(IsSoundChannelPlaying(0), 0);
    EXPECT_EQ(channel->buffer, nullptr);
    EXPECT_EQ(channel->stream, nullptr);
    // The end of the sound released the stream, and with it the reader, without a call to
    // StopSoundChannel.
    EXPECT_EQ(g_readersDestroyed, 1);
}

TEST_F(StreamFixture, StopReleasesAPlayingSoundOnce) {
    NullSound sound(1, kRate);
    // Channel -1 asks for a free channel, and the answer is the number that was chosen, here 0.
    ASSERT_EQ(OpenStreamOnChannel(-1, CountedStream(Tone(9000)), 4096, 0, 0, 1), 0);
    sound.Pass(kBlockFrames);
    StopSoundChannel(0);
    EXPECT_EQ(GetSoundChannelState(0), 0);
    EXPECT_EQ(g_readersDestroyed, 1);
}

TEST_F(StreamFixture, BusyChannelAnswersMinusOneAndLeavesThePlayingSoundAlone) {
    NullSound sound(1, kRate);
    std::string path = Tone(9000);
    ASSERT_EQ(OpenStreamOnChannel(2, CountedStream(path), 4096, 0, 0, 1), 2);
    StreamSound* playing = GetSoundChannel(2)->stream;
    // A refused stream is released by the call itself, so the caller has nothing to clean up. The
    // count of 1 below is that stream, as the playing one still holds its reader.
    EXPECT_EQ(OpenStreamOnChannel(2, CountedStream(path), 4096, 0, 0, 1), -1);
    EXPECT_EQ(g_readersDestroyed, 1);  // the refused stream, once
    EXPECT_EQ(GetSoundChannel(2)->stream, playing);
    EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), 2, 0, 4096, 0, 0), -1);
    EXPECT_EQ(IsSoundChannelPlaying(2), 1);
}

TEST_F(StreamFixture, NoFreeChannelAnswersMinusOne) {
    NullSound sound(1, kRate);
    std::string path = Tone(9000);
    // Free channels are handed out from the lowest number up, so the answers count along with i.
    for (int i = 0; i < kSoundChannelCount; ++i)
        EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), -1, 1, 4096, 0, 0), i);
    EXPECT_EQ(OpenStreamOnChannel(-1, CountedStream(path), 4096, 0, 0, 1), -1);
    EXPECT_EQ(g_readersDestroyed, 1);
    EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), -1, 1, 4096, 0, 0), -1);
    StopSoundChannel(1);
    // Channel 1 is the only free one after the stop, so it is the one given out again.
    EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), -1, 1, 4096, 0, 0), 1);
}

TEST_F(StreamFixture, FailedStartShowsTheFormatFreesTheChannelAndReleasesOnce) {
    NullSound sound(1, kRate);
    platform::MessageBoxRecorder boxes;
    std::string path = WriteOgg("three.ogg", SineOgg(3, kRate, 2000, 440.0));  // the mixer plays 1 or 2 channels
    // The file opens and decodes, but the mixer refuses a buffer with three channels. The start
    // fails with the channel already chosen, so buffer, stream and flags must all be cleared
    // again.
    EXPECT_EQ(OpenStreamOnChannel(1, CountedStream(path), 4096, 0, 0, 0), -1);
    EXPECT_EQ(g_readersDestroyed, 1);
    SoundChannel* channel = GetSoundChannel(1);
    EXPECT_EQ(channel->buffer, nullptr);
    EXPECT_EQ(channel->stream, nullptr);
    EXPECT_EQ(channel->flags, 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "DirectSound");
    // The numbers follow from the file: three 16-bit samples make a frame of 6 bytes, and 8000 of
    // those make 48000 bytes a second.
    EXPECT_EQ(boxes.Shown()[0].text,
              "CreateStreamBuffer(2)\r\n  wFormatTag=   1\r\n  nChannels=3\r\n  nSamplesPerSec=8000\r\n"
              "  nAvgBytesPerSec=48000\r\n  nBlockAlign=6\r\n  wBitsPerSample=16\r\n  cbSize=0\r\n");
    EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), 1, 0, 4096, 0, 0), -1);
    EXPECT_EQ(FindFreeSoundChannel(), 0);
}

TEST_F(StreamFixture, SourcesThatCannotBeOpenedAnswerMinusOneQuietly) {
    NullSound sound(1, kRate);
    platform::MessageBoxRecorder boxes;
    const std::string notOgg = dir.Write("text.ogg", "this is not an Ogg Vorbis file at all");
    const std::string empty = dir.Write("empty.ogg", "");
    std::string truncated = SineOgg(1, kRate, 4000, 440.0);
    // An Ogg Vorbis file starts with a page of 58 bytes: a 27-byte header, one segment size and
    // the 30-byte identification header. 40 bytes end in the middle of it.
    truncated.resize(40);
    const std::string headerOnly = dir.Write("header_only.ogg", truncated);
    const std::string missing = dir.Path() + "/missing.ogg";
    // Even a directory is tried as a path. Unlike a refused buffer, a source that cannot be opened
    // shows no message box.
    for (const std::string& path : {notOgg, empty, headerOnly, missing, dir.Path()})
        EXPECT_EQ(PlayStreamSound(nullptr, path.c_str(), -1, 0, 4096, 0, 0), -1) << path;
    EXPECT_EQ(PlayStreamSound(nullptr, nullptr, -1, 0, 4096, 0, 0), -1);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(FindFreeSoundChannel(), 0);
}

TEST_F(StreamFixture, StreamThatStopsDeliveringEndsWithSilenceNotOldSound) {
    NullSound sound(1, kRate);
    // Noise does not compress, so the decoder cannot hold the whole file in its read-ahead.
    uint32_t seed = 1;
    // The seed is fixed, so each run makes the same noise. Fifteen bits of it are scaled to values
    // from -0.5 up to just below 0.5.
    std::string noise = sound_test::EncodeOgg(1, kRate, 160 * kBlockFrames, [&](uint32_t, int) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32768.0f - 0.5f;
    });
    CountingReader* reader = nullptr;
    ASSERT_EQ(OpenStreamOnChannel(0, CountedStream(WriteOgg("noise.ogg", noise), &reader), 4096, 0, 0, 0), 0);
    SoundChannel* channel = GetSoundChannel(0);
    // The reader belongs to the stream on channel 0, so the pointer may be used only while that
    // sound is playing.
    reader->failReads = true;  // the rest of the file can no longer be read
    int passes = 0;
    while (!(channel->flags & kChannelExhausted) && passes < 20) {
        sound.Pass(kBlockFrames);
        ++passes;
    }
    ASSERT_NE(channel->flags & kChannelExhausted, 0u);
    // consumed plus the four blocks filled ahead is about what was decoded, and it must lie well
    // below the announced total of 320000 bytes.
    EXPECT_LT(channel->consumed + 4 * kBlock, channel->total);  // long before its announced end
    // The block that met the end holds silence after the last decoded sample, not what was there before.
    const uint32_t last = (channel->writeCursor + channel->bufferSize - kBlock) % channel->bufferSize;
    std::vector<uint8_t> block = BufferBytes(channel, last, kBlock);
    // The block may begin with decoded sound, so just its last 64 bytes must be silent.
    EXPECT_TRUE(std::all_of(block.end() - 64, block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(channel->remaining, 0u);
    // The announced length is 160 blocks at one block per pass, so 200 passes are enough, and the
    // bound keeps a failing test from running forever.
    for (int i = 0; i < 200 && IsSoundChannelPlaying(0); ++i) sound.Pass(kBlockFrames);
    EXPECT_EQ(IsSoundChannelPlaying(0), 0);  // ends once the announced length has been played
    EXPECT_EQ(g_readersDestroyed, 1);
}

// The Ogg bytes without their page number index (counted from 0), which leaves a gap in the page sequence.
std::string WithoutPage(const std::string& ogg, size_t index) {
    std::string out;
    size_t at = 0;
    for (size_t page = 0; at + 27 <= ogg.size(); ++page) {
        // char may be signed, and a size of 255 would then count as -1 without the cast.
        const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += static_cast<uint8_t>(ogg[at + 27 + i]);
        if (page != index) out += ogg.substr(at, length);
        at += length;
    }
    return out;
}

size_t PageCount(const std::string& ogg) {
    size_t pages = 0;
    // Each page starts with these four letters. The search goes on behind them, or it would find
    // the same page again.
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 4)) ++pages;
    return pages;
}

// A gap in the stream costs the sound of the missing page only: decoding goes on behind it.
TEST_F(StreamFixture, DecodingGoesOnAfterAMissingPage) {
    uint32_t seed = 7;
    const std::string noise = sound_test::EncodeOgg(1, kRate, 120 * kBlockFrames, [&](uint32_t, int) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32768.0f - 0.5f;
    });
    const size_t pages = PageCount(noise);
    ASSERT_GE(pages, 8u);
    // With at least 8 pages the middle one has index 4 or more, well behind the header pages, so
    // the file still opens.
    const std::string holed = WithoutPage(noise, pages / 2);
    RefPtr<StreamSound> stream = CountedStream(WriteOgg("page_missing_in_the_middle.ogg", holed));
    // Decode is called directly on a record that is on no channel, so no engine runs. It needs the
    // format and the byte counts set first, as the start of a sound would do.
    SoundChannel record;
    record.format = stream->GetFormat();
    record.total = record.remaining = stream->GetLength();
    ASSERT_EQ(record.total, 2 * 120 * kBlockFrames);
    // Filled with a value other than silence, so that the zeros checked at the end must have been
    // written by Decode.
    std::vector<uint8_t> pcm(record.total, 0xEE);
    const uint32_t decoded = static_cast<uint32_t>(stream->Decode(&record, pcm.data(), record.total));
    const uint32_t pageShare = record.total / static_cast<uint32_t>(pages - 2);  // two pages hold the headers
    // The loss may be up to three page shares, since packets next to the gap can be lost with the
    // page. The upper bound shows that something really was lost.
    EXPECT_GT(decoded, record.total - 3 * pageShare);
    EXPECT_LT(decoded, record.total);
    EXPECT_NE(record.flags & kChannelExhausted, 0u);
    // What could not be decoded is silence at the end, not stale bytes.
    EXPECT_TRUE(std::all_of(pcm.begin() + decoded, pcm.end(), [](uint8_t b) { return b == 0; }));
}

// Damaged files either fail to open or play; one played once ends, a looping one returns from every pass.
TEST_F(StreamFixture, DamagedStreamsNeverHang) {
    const std::string good = SineOgg(1, kRate, 40000, 440.0);
    struct Damage {
        const char* name;
        std::string bytes;
    };
    std::vector<Damage> damages;
    std::string s = good;
    // XOR with a non-zero value changes each byte it touches, so the damage is certain to happen.
    for (size_t i = s.size() / 3; i < s.size() * 2 / 3; i += 7) s[i] = static_cast<char>(s[i] ^ 0x5A);
    damages.push_back({"scrambled_middle_third", s});
    s = good;
    for (size_t i = s.size() / 2; i < s.size() / 2 + 20; ++i) s[i] = static_cast<char>(s[i] ^ 0x5A);
    damages.push_back({"length_zero_after_scrambled_middle", s});
    s = good;
    const size_t page = s.find("OggS", s.size() / 2);
    // Starting 30 bytes in leaves the fixed 27-byte page header as it was, so the damage falls
    // behind it.
    for (size_t i = page + 30; i < page + 200 && i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ 0x33);
    damages.push_back({"garbled_page_body", s});
    damages.push_back({"truncated_at_half", good.substr(0, good.size() / 2)});
    damages.push_back({"truncated_in_headers", good.substr(0, 200)});
    for (const Damage& d : damages) {
        for (int loop : {0, 1}) {
            NullSound sound(1, kRate);
            const std::string path = WriteOgg(std::string(d.name) + ".ogg", d.bytes);
            int channel = PlayStreamSound(nullptr, path.c_str(), -1, loop, 4096, 0, 0);
            // Refusing a damaged file is a correct answer too, and then there is nothing to play.
            if (channel < 0) continue;
            // The undamaged sound is 40 blocks long, so 100 passes are more than enough for one
            // played once to end.
            for (int i = 0; i < 100 && IsSoundChannelPlaying(channel); ++i) sound.Pass(kBlockFrames);
            // The flag is also the expected answer: 0 for a sound that must have ended, 1 for one
            // that must still be looping.
            EXPECT_EQ(IsSoundChannelPlaying(channel), loop) << d.name << " " << loop;
        }
    }
}

// The inner block ends the engine while both sounds are playing, one looping and one not. The
// channel records can still be read afterwards, with their buffers gone.
TEST_F(StreamFixture, ShutdownReleasesEveryChannel) {
    {
        NullSound sound(1, kRate);
        std::string path = Tone(9000);
        ASSERT_EQ(OpenStreamOnChannel(0, CountedStream(path), 4096, 0, 0, 1), 0);
        ASSERT_EQ(OpenStreamOnChannel(3, CountedStream(path), 4096, 0, 0, 0), 3);
    }
    EXPECT_EQ(g_readersDestroyed, 2);
    EXPECT_EQ(GetSoundChannel(0)->buffer, nullptr);
}

TEST_F(StreamFixture, PlaysEntriesOfPacksAndFoldersButNotCompressedOnes) {
    NullSound sound(1, kRate);
    std::vector<uint8_t> pcm;
    const std::string ogg = SineOgg(1, kRate, 3000, 440.0);
    pcm = DecodeOgg(ogg);
    PackWriter writer({6, false, true});
    writer.AddFile("bgm/theme.ogg", {ogg.begin(), ogg.end()});  // sounds stay raw in a deflating pack
    writer.AddFile("bgm/theme.dat", {ogg.begin(), ogg.end()});  // this one is deflated
    std::string error;
    const std::string packPath = dir.Path() + "/sound.saf";
    ASSERT_TRUE(writer.Write(packPath, &error)) << error;
    dir.Write("folder/BGM/Theme.ogg", ogg);
    ArchiveHandle pack(OpenArchive(packPath.c_str()));
    ArchiveHandle folder(OpenFolderArchive((dir.Path() + "/folder").c_str()));
    // The name is in capitals, unlike the pack entry and the file in the folder, so both kinds of
    // archive must ignore case.
    for (Archive* archive : {pack.get(), folder.get()}) {
        ASSERT_EQ(PlayStreamSound(archive, "BGM/THEME.OGG", 0, 0, 4096, 0, 0), 0);
        // 3000 frames are 6000 bytes and fit into the first fill of 8000, so the whole sound can
        // be compared without a pass.
        EXPECT_EQ(BufferBytes(GetSoundChannel(0), 0, 2 * 3000), pcm);
        StopSoundChannel(0);
    }
    // Channel 0 was freed in the loop above, so the refusal comes from the entry and not from a
    // busy channel.
    EXPECT_EQ(PlayStreamSound(pack.get(), "bgm/theme.dat", 0, 0, 4096, 0, 0), -1);  // cannot be streamed
    EXPECT_EQ(PlayStreamSound(pack.get(), "bgm/none.ogg", 0, 0, 4096, 0, 0), -1);
    EXPECT_EQ(PlayStreamSound(folder.get(), "bgm/none.ogg", 0, 0, 4096, 0, 0), -1);
}

}  // namespace
