/*
 * Turns float samples into 16-bit wave files and Ogg Vorbis files, and reads a wave image back
 * into mono samples. Both writers depend on Frames(), which looks at the first channel only, so
 * the channels must have one length. Failures leave as std::runtime_error, with the file held by a
 * unique_ptr that closes it during unwinding. The wave writer builds its bytes in memory first,
 * while the Vorbis writer sends out pages as the encoder completes them.
 */
#include "audio_files.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace demo {

namespace {

// Appends the low 16 bits, low byte first, as RIFF wants: 0x1234 becomes 34 12. Higher bits are
// dropped, which Put32 relies on for its two halves.
void Put16(std::string& b, uint32_t v) {
    b += static_cast<char>(v & 255);
    b += static_cast<char>((v >> 8) & 255);
}
void Put32(std::string& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

void WriteAll(FILE* f, const void* data, size_t n, const std::string& path) {
    if (n && std::fwrite(data, 1, n, f) != n) throw std::runtime_error("cannot write " + path);
}

// Reads four bytes, low byte first, without a bounds check; the caller makes sure that at + 4 lies
// within b. The top byte is widened to unsigned before the shift so that it can't land in the sign
// bit of an int.
uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

void WriteWave(const std::string& path, const Audio& a) {
    uint32_t channels = static_cast<uint32_t>(a.channels.size());
    uint32_t dataBytes = static_cast<uint32_t>(a.Frames() * channels * 2);
    std::string b = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36.
    Put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, a.rate);
    Put32(b, a.rate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    b += "data";
    Put32(b, dataBytes);
    // Samples are interleaved frame by frame. Clamping before scaling keeps the result within
    // int16_t: 1.0 gives 32767, and 3.0 gives the same instead of wrapping.
    for (size_t i = 0; i < a.Frames(); ++i)
        for (const auto& ch : a.channels)
            Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(ch[i], -1.0f, 1.0f) * 32767))));
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write " + path);
    WriteAll(f.get(), b.data(), b.size(), path);
}

void WriteOggVorbis(const std::string& path, const Audio& a, float quality) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write " + path);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(a.channels.size()), a.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("libvorbisenc refused the format of " + path);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4F52564E);  // a fixed serial keeps the bytes the same on every build
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // The three header packets must come first and in this order. Flushing them here makes the
    // audio start on a fresh page, as Vorbis in Ogg requires.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        WriteAll(f.get(), og.header, og.header_len, path);
        WriteAll(f.get(), og.body, og.body_len, path);
    }
    const size_t kChunk = 4096;
    size_t frames = a.Frames();
    bool eos = false;
    // 10000 frames go in as 4096, 4096 and 1808, then a round with n == 0 ends the stream. Empty
    // audio goes straight to that last round.
    for (size_t pos = 0; !eos;) {
        size_t n = std::min(kChunk, frames - pos);
        if (n == 0) {
            // Zero samples tell the encoder that the input is over, so that it releases its
            // remaining blocks and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t c = 0; c < a.channels.size(); ++c)
                std::memcpy(buffer[c], &a.channels[c][pos], n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // The packet argument is null because packets are collected from the bitrate manager
            // below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    WriteAll(f.get(), og.header, og.header_len, path);
                    WriteAll(f.get(), og.body, og.body_len, path);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Packets still waiting for a full page are forced out here, and setting eos ends the
        // outer loop.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) {
                WriteAll(f.get(), og.header, og.header_len, path);
                WriteAll(f.get(), og.body, og.body_len, path);
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    // The block and the encoder state go before vi, which the encoder state still points to.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

// Walks the chunks after the 12-byte RIFF header and returns at the first data chunk, so fmt has
// to come before it.
Audio ParseWaveImage(const std::vector<unsigned char>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error("not a wave image");
    Audio a;
    int channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = Get32(b, at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && at + 24 <= b.size()) {
            channels = b[at + 10] | (b[at + 11] << 8);
            a.rate = static_cast<int>(Get32(b, at + 12));
            bits = b[at + 22] | (b[at + 23] << 8);
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // channels is still 0 if no fmt chunk has been read, so that case is refused here too.
            if (channels < 1 || bits != 16) throw std::runtime_error("wave image is not 16-bit PCM");
            size_t end = std::min(b.size(), at + 8 + static_cast<size_t>(size));
            a.channels.assign(1, {});
            // Steps by whole frames and keeps the first channel; an incomplete frame at the end is
            // dropped. Dividing by 32768 maps -32768 to exactly -1.
            for (size_t i = at + 8; i + 2 * channels <= end; i += 2 * channels)
                a.channels[0].push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)) / 32768.0f);
            return a;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("wave image without data");
}

}  // namespace demo
