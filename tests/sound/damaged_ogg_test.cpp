// Ogg files damaged past their page checksums: streams the library cannot decode safely are refused at
// open with a line naming them, and the sound device goes on with the next sound.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_sink.h"
#include "sound/data_reader.h"
#include "sound/ogg_stream.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "sound_fixtures.h"
#include "test_support/temp_dir.h"

namespace {

using sound_test::NullSound;
using sound_test::SineOgg;

struct PageSpan {
    size_t at;
    size_t headerLength;
    size_t bodyLength;
};

// The pages of an Ogg stream, in order.
std::vector<PageSpan> Pages(const std::string& ogg) {
    std::vector<PageSpan> pages;
    for (size_t at = 0; at + 27 <= ogg.size();) {
        const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(ogg[at + 27 + i]);
        pages.push_back({at, 27 + segments, body});
        at += 27 + segments + body;
    }
    return pages;
}

// Puts a right checksum into the page after its bytes were changed.
void Rechecksum(std::string& ogg, const PageSpan& page) {
    ogg_page p;
    p.header = reinterpret_cast<unsigned char*>(&ogg[page.at]);
    p.header_len = static_cast<long>(page.headerLength);
    p.body = reinterpret_cast<unsigned char*>(&ogg[page.at + page.headerLength]);
    p.body_len = static_cast<long>(page.bodyLength);
    ogg_page_checksum_set(&p);
}

std::string WithLastGranule(std::string ogg, uint64_t granule) {
    const PageSpan last = Pages(ogg).back();
    for (int i = 0; i < 8; ++i) ogg[last.at + 6 + i] = static_cast<char>(granule >> (8 * i));
    Rechecksum(ogg, last);
    return ogg;
}

// What the library alone makes of the bytes: opens, and answers its first read.
long FirstLibraryRead(const std::string& bytes) {
    std::string copy = bytes;
    FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    OggVorbis_File file;
    if (ov_open(f, &file, nullptr, 0) != 0) {
        std::fclose(f);
        return 1;  // refused at open: not the damage looked for
    }
    char pcm[4096];
    int section = 0;
    const long got = ov_read(&file, pcm, sizeof pcm, 0, 2, 1, &section);
    ov_clear(&file);  // closes f
    return got;
}

// One byte of the setup header changed so that the stream still opens but its decoder cannot be made
// (a codebook whose code lengths make no Huffman tree). Reading such a stream a second time divides by
// zero inside the library, so the search only ever reads once.
std::string WithBrokenSetupHeader(const std::string& ogg) {
    const PageSpan setup = Pages(ogg).at(1);
    for (size_t i = setup.headerLength + 16; i < setup.headerLength + setup.bodyLength; ++i) {
        std::string damaged = ogg;
        damaged[setup.at + i] ^= 0x02;
        Rechecksum(damaged, setup);
        if (FirstLibraryRead(damaged) == OV_EBADLINK) return damaged;
    }
    return {};
}

struct DamagedOggFixture : ::testing::Test {
    // Several audio pages: with one, the library takes its granule as the start and not the length.
    std::string good = SineOgg(1, 8000, 200000, 440.0);
    test_support::TempDir dir;
};

TEST_F(DamagedOggFixture, StreamsTheDecoderCannotReadAreRefusedAtOpenWithTheirName) {
    const std::string broken = WithBrokenSetupHeader(good);
    ASSERT_FALSE(broken.empty()) << "no byte of the setup header gave the damage";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"setup_header_without_decoder.ogg", broken, "its decoder cannot be set up"},
        {"last_granule_2p63.ogg", WithLastGranule(good, INT64_MAX), "its length does not fit"},
        {"last_granule_past_32_bits.ogg", WithLastGranule(good, (uint64_t{1} << 31)), "its length does not fit"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        platform::DebugCapture capture;
        RefPtr<StreamSound> stream = RefPtr<StreamSound>::Adopt(CreateOggStreamSound(CreateFileReader()));
        EXPECT_EQ(stream->Open(path.c_str()), 0) << c.name;
        EXPECT_EQ(capture.Text(), "OggStreamSound::Open: broken sound '" + path + "': " + c.reason + ".\n");
    }
}

TEST_F(DamagedOggFixture, AGranuleJustInsideThe32BitLengthStillOpens) {
    // Mono 16-bit: two bytes a frame, so 2^31 - 1 frames is the longest that fits.
    const std::string path = dir.Write("long_but_fitting.ogg", WithLastGranule(good, (uint64_t{1} << 31) - 1));
    RefPtr<StreamSound> stream = RefPtr<StreamSound>::Adopt(CreateOggStreamSound(CreateFileReader()));
    ASSERT_EQ(stream->Open(path.c_str()), 1);
    EXPECT_EQ(stream->GetLength(), 0xFFFFFFFEu);
}

TEST_F(DamagedOggFixture, TheChannelStaysFreeAndTheNextSoundPlays) {
    NullSound sound(1, 8000);
    const std::string broken = dir.Write("broken.ogg", WithBrokenSetupHeader(good));
    const std::string fine = dir.Write("fine.ogg", good);
    platform::DebugCapture capture;  // keeps the refusal line out of the test output
    EXPECT_EQ(PlayStreamSound(nullptr, broken.c_str(), 3, 0, 4096, 0, 0), -1);
    EXPECT_EQ(IsSoundChannelPlaying(3), 0);
    ASSERT_EQ(PlayStreamSound(nullptr, fine.c_str(), 3, 0, 4096, 0, 0), 3);
    sound.Pass(1000);
    EXPECT_EQ(IsSoundChannelPlaying(3), 1);
    StopSoundChannel(3);
}

}  // namespace
