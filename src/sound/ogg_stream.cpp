#include "sound/ogg_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/misc.h"
#include "sound/data_reader.h"
#include "sound/sound.h"

// The decoder and the way back to its stream, through which the callbacks find the reader.
struct OggDecoderState {
    OggVorbis_File file{};
    OggStreamSound* owner = nullptr;
};

namespace {

// Consecutive decode errors after which the rest of a stream counts as its end.
constexpr int kMaxDecodeErrors = 8;
constexpr int32_t kMinStreamSize = 1;
constexpr int32_t kMaxStreamSize = 60;

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    DataReader* reader = static_cast<OggDecoderState*>(source)->owner->GetReader();
    const uint64_t bytes = std::min<uint64_t>(uint64_t{size} * count, UINT32_MAX / size * size);
    return reader->Read(buffer, static_cast<uint32_t>(bytes)) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    DataReader* reader = static_cast<OggDecoderState*>(source)->owner->GetReader();
    if (whence >= 0 && whence <= 2)
        reader->Seek(static_cast<int32_t>(static_cast<uint32_t>(offset & 0xFFFFFFFF)), whence);
    return 0;
}

long TellCallback(void* source) {
    return static_cast<long>(static_cast<OggDecoderState*>(source)->owner->GetReader()->Tell());
}

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};

uint8_t SilenceByte(const SoundChannel* channel) { return channel->format.bitsPerSample == 8 ? 0x80 : 0; }

}  // namespace

OggStreamSound::OggStreamSound(DataReader* reader) : StreamSound(reader), decoder_(new OggDecoderState) {
    decoder_->owner = this;
}

OggStreamSound::~OggStreamSound() { Close(); }

int OggStreamSound::Close() {
    if (open_) ov_clear(&decoder_->file);
    open_ = false;
    reader_->Close();
    return 1;
}

int OggStreamSound::Open(const char* name) {
    if (!reader_->Open(name)) return 0;
    if (open_) {
        ov_clear(&decoder_->file);
        open_ = false;
    }
    if (ov_open_callbacks(decoder_.get(), &decoder_->file, nullptr, 0, kCallbacks) != 0) {
        Close();
        return 0;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&decoder_->file, -1);
    const ogg_int64_t samples = ov_pcm_total(&decoder_->file, -1);
    // Looping and the end event need the length; a stream that cannot tell it is refused.
    if (!info || info->channels <= 0 || info->channels > 0xFFFF / 2 || info->rate <= 0 || info->rate > UINT32_MAX ||
        samples < 0) {
        Close();
        return 0;
    }
    format_ = platform::MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    if (static_cast<uint64_t>(samples) > UINT32_MAX / format_.blockAlign)
        return Refuse(name, "its length does not fit");
    if (!DecoderStarts()) return Refuse(name, "its decoder cannot be set up");
    total_ = static_cast<uint32_t>(static_cast<uint64_t>(samples) * format_.blockAlign);
    return 1;
}

int OggStreamSound::Refuse(const char* name, const char* why) {
    ErrorLine("OggStreamSound::Open: broken sound '%s': %s.\n", name, why);
    Close();
    return 0;
}

// The decoder is made with the first packet. When that fails the library leaves it half made, and a
// second read would divide by zero inside it, so a stream must decode its first bytes here or not at all.
bool OggStreamSound::DecoderStarts() {
    char probe[4096];
    int section = 0;
    long got = OV_HOLE;
    for (int tries = 0; got == OV_HOLE && tries < kMaxDecodeErrors; ++tries)
        got = ov_read(&decoder_->file, probe, sizeof probe, 0, 2, 1, &section);
    return got >= 0 && ov_pcm_seek(&decoder_->file, 0) == 0;
}

int OggStreamSound::Rewind(SoundChannel* channel) {
    channel->consumed = 0;
    if (open_) ov_pcm_seek(&decoder_->file, 0);
    return 1;
}

int OggStreamSound::ComputeSizes(SoundChannel* channel) {
    channel->flags = 0;
    channel->total = channel->remaining = GetLength();
    const uint64_t align = channel->format.blockAlign;
    if (align == 0) return 0;
    // 64 bits and a clamped setting: a StreamSize of 0 or a huge one must not make an empty or wrapped buffer.
    const uint64_t seconds = std::clamp(SoundStreamSize, kMinStreamSize, kMaxStreamSize);
    uint64_t block = (uint64_t{format_.samplesPerSec} * align * seconds) >> 3;
    block = (block + align - 1) / align * align;
    if (block == 0 || 8 * block > UINT32_MAX) return 0;
    channel->block = static_cast<uint32_t>(block);
    channel->bufferSize = static_cast<uint32_t>(8 * block);
    return 1;
}

int OggStreamSound::Decode(SoundChannel* channel, uint8_t* destination, uint32_t n) {
    if (channel->flags & kChannelExhausted) {
        if (!(channel->flags & kChannelLooping)) return 0;
        channel->flags &= ~kChannelExhausted;
        channel->remaining = channel->total;
        Rewind(channel);
    }
    const uint32_t wanted = std::min(n, channel->remaining);
    const uint32_t decoded = DecodePcm(destination, wanted);
    if (decoded < n) {
        // The end of the sound (or a stream that ended early) is followed by silence up to the block's end.
        std::memset(destination + decoded, SilenceByte(channel), n - decoded);
        channel->flags |= kChannelExhausted;
        channel->remaining = 0;
        return static_cast<int>(decoded);
    }
    channel->remaining -= n;
    if (channel->remaining == 0) channel->flags |= kChannelExhausted;
    return static_cast<int>(decoded);
}

uint32_t OggStreamSound::DecodePcm(uint8_t* destination, uint32_t n) {
    if (!open_) return 0;
    uint32_t done = 0;
    int errors = 0;
    while (done < n) {
        int section = 0;
        const int want = static_cast<int>(std::min<uint32_t>(n - done, INT_MAX));
        const long got = ov_read(&decoder_->file, reinterpret_cast<char*>(destination + done), want, 0, 2, 1, &section);
        if (got == 0) break;
        if (got == OV_HOLE) continue;   // a gap in the data: decoding goes on after it
        if (got == OV_EBADLINK) break;  // a link whose decoder cannot be made: never read it again
        if (got < 0) {
            if (++errors >= kMaxDecodeErrors) break;
            continue;
        }
        errors = 0;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

OggStreamSound* CreateOggStreamSound(DataReader* reader) { return reader ? new OggStreamSound(reader) : nullptr; }
