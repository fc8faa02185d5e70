/*
 * Runs a streamed sound on a channel, from the first fill of its looping buffer through block
 * refills to release. OpenStreamOnChannel gives the channel its callback and stream reference,
 * then Start sizes and creates the buffer, fills half of it and plays. After that the sound thread
 * drives everything: UpdateSoundChannels calls StreamChannelCallback, which passes the event to
 * OnNotify. The channel record carries the state between calls, so the sound lock must be held
 * around them. SilenceStream ends both a failed start and a finished sound.
 */
#include "sound/stream.h"

#include <algorithm>
#include <cstring>

#include "base/misc.h"
#include "sound/data_reader.h"
#include "sound/sound.h"

namespace {

// Eight-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed and rest at 0.
uint8_t SilenceByte(const platform::WaveFormat& format) { return format.bitsPerSample == 8 ? 0x80 : 0; }

// A rate factor of 4096 keeps a rate; the result is 0 (refused later) when it does not fit.
uint32_t ScaleRate(uint32_t value, int32_t rate) {
    if (rate <= 0) return 0;
    // The product needs 64 bits before the shift: 176400 at rate 32768 passes 32 bits on the way
    // to 1411200. At rate 2048, 44100 becomes 22050.
    uint64_t scaled = (uint64_t{value} * static_cast<uint32_t>(rate)) >> 12;
    return scaled > UINT32_MAX ? 0 : static_cast<uint32_t>(scaled);
}

}  // namespace

StreamSound::StreamSound(DataReader* reader) : reader_(RefPtr<DataReader>::Adopt(reader)) {}

// Defined here, where DataReader is a complete type, because the RefPtr member must be able to
// release it.
StreamSound::~StreamSound() = default;

// The channel's stream reference goes too, so a caller that uses the stream afterwards must hold
// its own.
int StreamSound::Stop(SoundChannel* channel) {
    SilenceStream(channel);
    return 1;
}

// The order matters: ComputeSizes supplies the sizes that the buffer and the fill use, and the
// looping flag must be set before InitialFill reads it. A 0 leaves the channel partly set up;
// OpenStreamOnChannel then calls Stop to free it.
int StreamSound::Start(SoundChannel* channel, int32_t rate, int32_t volume, int32_t pan, int loop) {
    channel->resumePosition = reader_->Tell();
    channel->writeCursor = 0;
    channel->consumed = 0;
    channel->format = format_;
    channel->format.samplesPerSec = ScaleRate(format_.samplesPerSec, rate);
    channel->format.avgBytesPerSec = ScaleRate(format_.avgBytesPerSec, rate);
    if (!ComputeSizes(channel)) return 0;
    channel->buffer = CreateStreamBuffer(channel->format, channel->bufferSize);
    if (!channel->buffer) return 0;
    channel->flags |= kChannelActive;
    if (loop) channel->flags |= kChannelLooping;
    if (!InitialFill(channel)) return 0;
    channel->buffer->SetPan(pan);
    channel->buffer->SetVolume(volume);
    channel->buffer->SetPosition(0);
    channel->buffer->Play(true);
    return 1;
}

// Restarts only the played-byte count that UpdateSoundChannels compares with total; neither the
// reader nor the buffer is touched here.
int StreamSound::Rewind(SoundChannel* channel) {
    channel->consumed = 0;
    return 1;
}

int StreamSound::InitialFill(SoundChannel* channel) {
    platform::LockedRegions regions;
    if (channel->buffer->Lock(0, 4 * channel->block, &regions) != platform::AudioResult::Ok) return 0;
    // Four blocks of an eight-block buffer never wrap.
    if (regions.second != nullptr) AssertBox("lpWrite2 == NULL", "stream", 333, nullptr);
    if (regions.secondSize != 0) AssertBox("dwLen2 == 0", "stream", 334, nullptr);
    const uint32_t length = regions.firstSize;
    Decode(channel, regions.first, length);
    const uint64_t block = channel->block;
    // The sound's length rounded up to whole blocks. With blocks of 1000, a looping sound of 1500
    // bytes gives 2000; a fill of 4000 then takes one more copy and the write cursor ends at 4000.
    const uint64_t unit = (channel->total + block - 1) / block * block;
    if (length > channel->total && (channel->flags & kChannelLooping) && unit > 0) {
        // A loop shorter than the fill is laid in again and again, each copy rounded up to whole blocks;
        // an empty one is not, or the copying would never end.
        uint64_t placed = unit;
        while (placed + unit <= length) {
            std::memcpy(regions.first + placed, regions.first, unit);
            placed += unit;
        }
        channel->writeCursor = static_cast<uint32_t>(placed);
    } else {
        channel->writeCursor = length;
    }
    // The marker is the last byte of block 0, so the first refill comes when the play cursor
    // enters block 1.
    channel->marker = channel->block - 1;
    channel->consumed = 0;
    channel->resumePosition = reader_->Tell();
    channel->buffer->Unlock(regions);
    return 1;
}

int StreamSound::OnNotify(SoundChannel* channel, int event) {
    // Taken before any decoding, so the refill that exhausts the source still delivers its bytes,
    // and silence starts with the next one.
    const bool exhaustedOnce = (channel->flags & kChannelExhausted) && !(channel->flags & kChannelLooping);
    if (channel->flags & kChannelStopRequested) {
        channel->buffer->Stop();
        SilenceStream(channel);
        return 1;
    }
    if (event == kSoundEventEnd) {
        if (exhaustedOnce) {
            channel->buffer->Stop();
            SilenceStream(channel);
        }
        return 1;
    }
    if (event != kSoundEventRefill) return 1;
    platform::LockedRegions regions;
    if (channel->buffer->Lock(channel->writeCursor, channel->block, &regions) != platform::AudioResult::Ok) return 0;
    if (exhaustedOnce) {
        std::memset(regions.first, SilenceByte(channel->format), regions.firstSize);
        if (regions.secondSize) std::memset(regions.second, SilenceByte(channel->format), regions.secondSize);
    } else {
        // Decoding goes on from the position saved in the channel, so it does not matter where the
        // reader was left in between.
        reader_->Seek(static_cast<int32_t>(channel->resumePosition), 0);
        Decode(channel, regions.first, regions.firstSize);
        channel->resumePosition = reader_->Tell();
    }
    channel->buffer->Unlock(regions);
    // With 1000-byte blocks in an 8000-byte buffer, the cursor goes from 7000 back to 0.
    channel->writeCursor = (channel->writeCursor + channel->block) % channel->bufferSize;
    return 1;
}

int OpenStreamOnChannel(int channel, RefPtr<StreamSound> stream, int32_t rate, int32_t volume, int32_t pan, int loop) {
    // Already held on the way from PlayStreamSound; a caller with a stream of its own gets it here.
    SoundLockGuard lock;
    if (!stream) return -1;
    if (channel == -1) channel = FindFreeSoundChannel();
    SoundChannel* record = GetSoundChannel(channel);
    if (!record || record->buffer) return -1;
    // Kept while the stream's own methods run: a failed start releases the channel's reference.
    RefPtr<StreamSound> running = stream;
    record->callback = &StreamChannelCallback;
    // Detach moves the argument's reference into the channel without changing the count;
    // ReleaseSoundChannel gives it back later.
    record->stream = stream.Detach();
    if (running->Start(record, rate, volume, pan, loop)) return channel;
    running->Stop(record);
    return -1;
}

int StreamChannelCallback(SoundChannel* channel, int event) {
    if (!channel || !channel->stream) return 0;
    SoundLockGuard lock;
    // The end event releases the channel's reference; this one lasts until OnNotify has returned.
    RefPtr<StreamSound> running = RefPtr<StreamSound>::Share(channel->stream);
    return running->OnNotify(channel, event);
}

void SilenceStream(SoundChannel* channel) {
    if (channel->buffer) {
        platform::LockedRegions regions;
        // A start that failed early may have no buffer, and a block of 0 gives no bytes to lock;
        // both cases go straight to the release.
        const uint32_t bytes = std::min(4 * channel->block, channel->buffer->Size());
        if (bytes && channel->buffer->Lock(0, bytes, &regions) == platform::AudioResult::Ok) {
            std::memset(regions.first, 0, regions.firstSize);
            if (regions.secondSize) std::memset(regions.second, 0, regions.secondSize);
            channel->buffer->Unlock(regions);
        }
    }
    ReleaseSoundChannel(channel);
}
