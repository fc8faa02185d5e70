/*
 * Plays PCM ring buffers into one output stream. For each block the mixer clears a stereo float
 * accumulator, lets every buffer add its resampled and panned samples, then applies the master
 * volume, clamps and writes the output format. The mixer's one mutex guards the state of all its
 * buffers, and it is not recursive, so MixInto and Lose rely on their caller holding it. Buffers
 * share ownership of the mixer, while the mixer keeps plain pointers that a buffer's destructor
 * takes out again.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace platform {
namespace {

constexpr uint64_t kOneFrame = uint64_t{1} << 32;

bool IsVolume(int32_t v) { return v >= kVolumeSilent && v <= kVolumeFull; }
bool IsPan(int32_t p) { return p >= kPanLeft && p <= kPanRight; }
bool IsRate(uint32_t r) { return r >= kMinFrequency && r <= kMaxFrequency; }

// Rounds first and clamps before narrowing, so a sum of loud buffers saturates instead of
// wrapping: 40000 becomes 32767.
int16_t ClampSample(float v) {
    long s = std::lrintf(v);
    return static_cast<int16_t>(std::clamp<long>(s, -32768, 32767));
}

}  // namespace

WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // For 16 bits and 2 channels this is 4 bytes a frame, which at 44100 makes 176400 bytes a
    // second.
    f.blockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.avgBytesPerSec = f.blockAlign * rate;
    return f;
}

bool IsPlayableFormat(const WaveFormat& f) {
    if (f.formatTag != kWaveFormatPcm) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (!IsRate(f.samplesPerSec)) return false;
    // Bytes per second only informs: a rate factor or a careless writer may round it.
    return f.blockAlign == f.bitsPerSample / 8 * f.channels;
}

float AttenuationGain(int32_t attenuation) {
    // The formula alone would leave 10^-5 at the bottom of the range, so silence is cut to a true
    // 0. In between, -600 gives about 0.5.
    if (attenuation <= kVolumeSilent) return 0.0f;
    if (attenuation >= kVolumeFull) return 1.0f;
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

// --- SoundBuffer ---

SoundBuffer::SoundBuffer(std::shared_ptr<AudioMixer> mixer, const WaveFormat& format, uint32_t size, bool isStatic)
    : mixer_(std::move(mixer)), format_(format), static_(isStatic), data_(size, format.bitsPerSample == 8 ? 0x80 : 0) {}

// Taking the mutex waits for a running Mix, so the mixing thread cannot be using this buffer as it
// leaves the list. The guard lets go at the end of the body, before mixer_ gives up its share of
// the mixer that holds the mutex.
SoundBuffer::~SoundBuffer() {
    std::lock_guard lock(mixer_->mutex_);
    auto& list = mixer_->buffers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Hands out a staging copy, not the buffer's own bytes, so playback goes on while the caller
// writes. With a size of 1000, offset 900 and 300 bytes give a first region of 100 and a second of
// 200.
AudioResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, LockedRegions* regions) {
    if (!regions) return AudioResult::InvalidArgument;
    *regions = {};
    std::lock_guard lock(mixer_->mutex_);
    const uint32_t size = Size();
    if (offset >= size || bytes == 0 || bytes > size) return AudioResult::InvalidArgument;
    if (lost_) return AudioResult::BufferLost;
    if (locked_) return AudioResult::AlreadyLocked;
    const uint32_t firstSize = std::min(bytes, size - offset);
    const uint32_t secondSize = bytes - firstSize;
    try {
        staging_.resize(bytes);
    } catch (const std::bad_alloc&) {
        return AudioResult::OutOfMemory;
    }
    // The copy starts with the present bytes, so whatever the caller leaves unwritten goes back
    // unchanged at the unlock.
    std::memcpy(staging_.data(), data_.data() + offset, firstSize);
    if (secondSize) std::memcpy(staging_.data() + firstSize, data_.data(), secondSize);
    locked_ = true;
    lockOffset_ = offset;
    regions->first = staging_.data();
    regions->firstSize = firstSize;
    if (secondSize) {
        regions->second = staging_.data() + firstSize;
        regions->secondSize = secondSize;
    }
    return AudioResult::Ok;
}

AudioResult SoundBuffer::Unlock(const LockedRegions& regions) {
    std::lock_guard lock(mixer_->mutex_);
    if (!locked_) return AudioResult::NotLocked;
    // The regions must come back with the full length that was locked. On a mismatch the buffer
    // stays locked and a later call with the right regions can still finish.
    if (regions.first != staging_.data() || size_t{regions.firstSize} + regions.secondSize != staging_.size())
        return AudioResult::InvalidArgument;
    locked_ = false;
    std::memcpy(data_.data() + lockOffset_, staging_.data(), regions.firstSize);
    if (regions.secondSize) std::memcpy(data_.data(), staging_.data() + regions.firstSize, regions.secondSize);
    return AudioResult::Ok;
}

AudioResult SoundBuffer::Play(bool looping) {
    std::lock_guard lock(mixer_->mutex_);
    if (lost_) return AudioResult::BufferLost;
    // The cursor is left alone, so playing after Stop resumes where it stopped. On a buffer that
    // already plays, only the looping choice changes.
    playing_ = true;
    looping_ = looping;
    return AudioResult::Ok;
}

AudioResult SoundBuffer::Stop() {
    std::lock_guard lock(mixer_->mutex_);
    playing_ = false;
    return AudioResult::Ok;
}

AudioResult SoundBuffer::GetPositions(uint32_t* play, uint32_t* write) const {
    std::lock_guard lock(mixer_->mutex_);
    // The upper 32 bits are the whole frame and the fraction is dropped, so the cursor falls on a
    // frame boundary: 10.5 frames of 4 bytes give 40.
    uint32_t cursor = static_cast<uint32_t>(position_ >> 32) * format_.blockAlign;
    if (play) *play = cursor;
    if (write) *write = cursor;
    return AudioResult::Ok;
}

AudioResult SoundBuffer::SetPosition(uint32_t offset) {
    std::lock_guard lock(mixer_->mutex_);
    if (offset >= Size()) return AudioResult::InvalidArgument;
    // An offset inside a frame is rounded down to its start and the fraction is cleared: byte 10
    // with 4-byte frames becomes frame 2, byte 8.
    position_ = uint64_t{offset / format_.blockAlign} << 32;
    return AudioResult::Ok;
}

AudioResult SoundBuffer::SetVolume(int32_t attenuation) {
    if (!IsVolume(attenuation)) return AudioResult::InvalidArgument;
    std::lock_guard lock(mixer_->mutex_);
    volume_ = attenuation;
    return AudioResult::Ok;
}

int32_t SoundBuffer::Volume() const {
    std::lock_guard lock(mixer_->mutex_);
    return volume_;
}

AudioResult SoundBuffer::SetPan(int32_t pan) {
    if (!IsPan(pan)) return AudioResult::InvalidArgument;
    std::lock_guard lock(mixer_->mutex_);
    pan_ = pan;
    return AudioResult::Ok;
}

int32_t SoundBuffer::Pan() const {
    std::lock_guard lock(mixer_->mutex_);
    return pan_;
}

AudioResult SoundBuffer::SetFrequency(uint32_t rate) {
    if (rate != 0 && !IsRate(rate)) return AudioResult::InvalidArgument;
    std::lock_guard lock(mixer_->mutex_);
    frequency_ = rate;
    return AudioResult::Ok;
}

uint32_t SoundBuffer::Frequency() const {
    std::lock_guard lock(mixer_->mutex_);
    return frequency_ ? frequency_ : format_.samplesPerSec;
}

uint32_t SoundBuffer::Status() const {
    std::lock_guard lock(mixer_->mutex_);
    uint32_t status = 0;
    if (playing_) status |= kBufferPlaying;
    // looping_ keeps its value after a stop, so it is reported only together with playing.
    if (playing_ && looping_) status |= kBufferLooping;
    if (lost_) status |= kBufferLost;
    return status;
}

// Clears the mark only. The buffer stays stopped at its old cursor until Play is called.
AudioResult SoundBuffer::Restore() {
    std::lock_guard lock(mixer_->mutex_);
    lost_ = false;
    return AudioResult::Ok;
}

// Runs under the mutex that LoseAllBuffers holds; locking here again would deadlock. Samples of 8
// bits are unsigned around 128, so their silence is 0x80 and not 0.
void SoundBuffer::Lose() {
    lost_ = true;
    playing_ = false;
    std::fill(data_.begin(), data_.end(), format_.bitsPerSample == 8 ? 0x80 : 0);
}

// One sample of a frame, scaled to the 16-bit range; side 1 of a mono buffer is its only channel.
int32_t SoundBuffer::SampleAt(uint32_t frame, int side) const {
    const int channel = format_.channels == 2 ? side : 0;
    const uint8_t* p = data_.data() + size_t{frame} * format_.blockAlign;
    // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    if (format_.bitsPerSample == 8) return (int32_t{p[channel]} - 128) * 256;
    p += channel * 2;
    // Joins the little-endian bytes by hand, so neither the host's byte order nor alignment
    // matters; the last cast brings the sign back, and FF FF gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Adds to what earlier buffers left in the accumulator, with the mutex held by Mix. Each output
// frame is a linear blend of two neighbouring source frames, weighted by the fraction of the
// cursor.
void SoundBuffer::MixInto(float* accumulator, uint32_t frames, uint32_t outputRate) {
    if (!playing_ || lost_) return;
    const uint32_t bufferFrames = Size() / format_.blockAlign;
    const uint64_t end = uint64_t{bufferFrames} << 32;
    const uint32_t rate = frequency_ ? frequency_ : format_.samplesPerSec;
    // Source frames to advance per output frame, in 32.32 fixed point: 22050 played into 44100
    // gives 0x80000000, half a frame.
    const uint64_t step = (uint64_t{rate} << 32) / outputRate;
    const float volume = AttenuationGain(volume_);
    // Pan only lowers the opposite side. A pan of 600 is negated to an attenuation of -600, so
    // left drops to about half and right keeps its level.
    const float left = volume * (pan_ > 0 ? AttenuationGain(-pan_) : 1.0f);
    const float right = volume * (pan_ < 0 ? AttenuationGain(pan_) : 1.0f);
    constexpr float kFraction = 1.0f / 4294967296.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t frame = static_cast<uint32_t>(position_ >> 32);
        uint32_t next = frame + 1;
        // The last frame blends into the first when looping. When playing once it blends with
        // itself, which avoids a read past the end.
        if (next == bufferFrames) next = looping_ ? 0 : frame;
        const float t = static_cast<float>(position_ & 0xFFFFFFFFu) * kFraction;
        for (int side = 0; side < 2; ++side) {
            const float a = static_cast<float>(SampleAt(frame, side));
            const float b = static_cast<float>(SampleAt(next, side));
            accumulator[2 * i + side] += (a + (b - a) * t) * (side == 0 ? left : right);
        }
        position_ += step;
        if (position_ >= end) {
            if (!looping_) {
                playing_ = false;
                // A sound that runs out is rewound, so the next Play starts from the beginning;
                // the rest of the accumulator keeps what other buffers added.
                position_ = 0;
                return;
            }
            // The remainder keeps the fraction across the loop, so 4.5 in a buffer of 4 frames
            // becomes 0.5. It also covers a step longer than the whole buffer, where one
            // subtraction would not be enough.
            position_ %= end;
        }
    }
}

// --- AudioMixer ---

AudioResult AudioMixer::Create(const WaveFormat& output, std::shared_ptr<AudioMixer>* mixer) {
    if (!mixer) return AudioResult::InvalidArgument;
    mixer->reset();
    if (!IsPlayableFormat(output)) return AudioResult::BadFormat;
    // The constructor is private, so make_shared cannot reach it. The mixer has to live in a
    // shared_ptr because CreateBuffer calls shared_from_this.
    try {
        *mixer = std::shared_ptr<AudioMixer>(new AudioMixer(output));
    } catch (const std::bad_alloc&) {
        return AudioResult::OutOfMemory;
    }
    return AudioResult::Ok;
}

AudioResult AudioMixer::CreateBuffer(const WaveFormat& format, uint32_t size, bool isStatic,
                                     std::unique_ptr<SoundBuffer>* buffer) {
    if (!buffer) return AudioResult::InvalidArgument;
    buffer->reset();
    if (!IsPlayableFormat(format)) return AudioResult::BadFormat;
    // The format check comes first because it rules out a block align of 0, which this remainder
    // would divide by. Whole frames, at least one, are what MixInto counts on.
    if (size == 0 || size % format.blockAlign != 0) return AudioResult::InvalidArgument;
    try {
        buffer->reset(new SoundBuffer(shared_from_this(), format, size, isStatic));
        std::lock_guard lock(mutex_);
        buffers_.push_back(buffer->get());
    } catch (const std::bad_alloc&) {
        // The guard has been released by the time the handler runs, so the buffer's destructor can
        // take the mutex; if the list could not grow, it simply finds nothing to remove.
        buffer->reset();
        return AudioResult::OutOfMemory;
    }
    return AudioResult::Ok;
}

AudioResult AudioMixer::SetMasterVolume(int32_t attenuation) {
    if (!IsVolume(attenuation)) return AudioResult::InvalidArgument;
    std::lock_guard lock(mutex_);
    masterVolume_ = attenuation;
    return AudioResult::Ok;
}

int32_t AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

// Holds the mutex for the whole block, so a change made by a setter takes effect between blocks
// and never within one.
void AudioMixer::Mix(uint8_t* out, uint32_t frames) {
    std::lock_guard lock(mutex_);
    // Two floats a frame even for mono output, which is folded down only after clamping.
    accumulator_.assign(size_t{frames} * 2, 0.0f);
    for (SoundBuffer* buffer : buffers_) buffer->MixInto(accumulator_.data(), frames, output_.samplesPerSec);
    const float master = AttenuationGain(masterVolume_);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t l = ClampSample(accumulator_[2 * i] * master);
        int16_t r = ClampSample(accumulator_[2 * i + 1] * master);
        int16_t samples[2] = {l, r};
        int count = 2;
        if (output_.channels == 1) {
            // The average cannot leave the 16-bit range, so it needs no second clamp.
            samples[0] = static_cast<int16_t>((int32_t{l} + r) / 2);
            count = 1;
        }
        for (int c = 0; c < count; ++c) {
            // For 8 bits the shift keeps the high byte and 128 moves it to unsigned: -32768 gives
            // 0 and silence gives 128.
            if (output_.bitsPerSample == 8) {
                *out++ = static_cast<uint8_t>((samples[c] >> 8) + 128);
            } else {
                uint16_t u = static_cast<uint16_t>(samples[c]);
                *out++ = static_cast<uint8_t>(u & 0xFF);
                *out++ = static_cast<uint8_t>(u >> 8);
            }
        }
    }
}

void AudioMixer::LoseAllBuffers() {
    std::lock_guard lock(mutex_);
    for (SoundBuffer* buffer : buffers_) buffer->Lose();
}

}  // namespace platform
