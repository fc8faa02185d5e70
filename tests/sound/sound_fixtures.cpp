/*
 * Makes Ogg Vorbis data in memory from a sample callback, decodes such data back to PCM, and runs
 * the sound system for the tests. The decoder reads its string through callbacks that take the
 * place of a file. StartSound and StopSound share the global SoundStreamSize and go in pairs,
 * which NullSound ties to its own lifetime. Pass and BufferBytes hold the sound lock while they
 * work.
 */
#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sound_test {
namespace {

struct MemorySource {
    const std::string* bytes;
    // Stays within 0..size: MemoryRead subtracts it from the unsigned size, and a larger value
    // would wrap round.
    size_t position = 0;
};

// Follows fread: the answer counts whole items, and 0 means the end. With 100 bytes left, a
// request for 4096 items of size 1 returns 100.
size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<MemorySource*>(source);
    size_t n = std::min(size * count, m->bytes->size() - m->position);
    std::memcpy(out, m->bytes->data() + m->position, n);
    m->position += n;
    return size ? n / size : 0;
}

// Follows fseek: a target outside the data gives -1 and leaves the position alone, while the end
// itself is allowed.
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemorySource*>(source);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(m->position)
                                        : static_cast<int64_t>(m->bytes->size());
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m->bytes->size())) return -1;
    m->position = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

// The page only points into the stream's storage, which later libogg calls reuse, so both parts
// are copied at once.
void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

}  // namespace

std::string EncodeOgg(int channels, int rate, uint32_t frames, const std::function<float(uint32_t, int)>& sample) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) throw std::runtime_error("encoder refused");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string out;
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    // Flushing closes the page after the three headers, because Vorbis in Ogg wants the audio to
    // begin on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) Append(out, page);

    constexpr uint32_t kChunk = 1024;
    uint32_t done = 0;
    bool ended = false;
    while (!ended) {
        uint32_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            // A count of 0 marks the end of the input: 2500 frames go in as 1024, 1024, 452 and
            // then 0. The encoder then gives out its last blocks, and the page with the end flag
            // stops the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    // The info goes last because the dsp state refers to it.
    vorbis_info_clear(&info);
    return out;
}

std::string SineOgg(int channels, int rate, uint32_t frames, double hz, double amplitude) {
    return EncodeOgg(channels, rate, frames, [&](uint32_t i, int) {
        return static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    });
}

std::vector<uint8_t> DecodeOgg(const std::string& bytes) {
    MemorySource source{&bytes};
    OggVorbis_File file;
    const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) throw std::runtime_error("not Ogg Vorbis");
    std::vector<uint8_t> pcm;
    char buffer[4096];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 2-byte, signed samples. A call may fill only part of the buffer;
        // 0 is the end, and a negative error code also stops the loop, keeping what was decoded
        // before it.
        long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n <= 0) break;
        pcm.insert(pcm.end(), buffer, buffer + n);
    }
    ov_clear(&file);
    return pcm;
}

void StartSound(int32_t streamSize, int32_t rate) {
    SoundStreamSize = streamSize;
    SoundConfig config;
    config.enabled = 1;
    config.sampleRate = rate;
    EXPECT_EQ(InitSound(nullptr, config), 0);
    EXPECT_EQ(IsSoundEnabled(), 1);
}

void StopSound() {
    ShutdownSound();
    SoundStreamSize = 4;
}

// audio_ is constructed before this body and destroyed after the destructor's, so the null device
// is in place for both the start and the shutdown.
NullSound::NullSound(int32_t streamSize, int32_t rate) { StartSound(streamSize, rate); }

NullSound::~NullSound() { StopSound(); }

std::vector<uint8_t> NullSound::Pass(uint32_t frames) {
    SoundLockGuard lock;
    std::vector<uint8_t> out = Device().Advance(frames);
    UpdateSoundChannels();
    return out;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Keeps a variable that was set but empty apart from one that was not set, which the
        // destructor removes again.
        had_ = true;
        old_ = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::vector<uint8_t> BufferBytes(SoundChannel* channel, uint32_t offset, uint32_t bytes) {
    SoundLockGuard lock;
    platform::LockedRegions regions;
    if (channel->buffer->Lock(offset, bytes, &regions) != platform::AudioResult::Ok) return {};
    // A range that wraps round the buffer's end comes in two pieces, joined here in order and
    // copied before Unlock gives them up.
    std::vector<uint8_t> out(regions.first, regions.first + regions.firstSize);
    if (regions.secondSize) out.insert(out.end(), regions.second, regions.second + regions.secondSize);
    channel->buffer->Unlock(regions);
    return out;
}

}  // namespace sound_test
