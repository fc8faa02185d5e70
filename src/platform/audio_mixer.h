#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The PCM layout of a sound buffer or of the output, with the fields a wave file's "fmt " chunk holds.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

inline constexpr uint16_t kWaveFormatPcm = 1;

// A PCM format of 1 or 2 channels: integer samples of bits each, at rate.
WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

// What the mixer plays: integer PCM, 1 or 2 channels, 8 or 16 bits, a rate it can resample and a
// block align that agrees with the rest.
bool IsPlayableFormat(const WaveFormat& format);

// Attenuation in hundredths of a decibel, 0 (full level) down to kVolumeSilent.
inline constexpr int32_t kVolumeFull = 0;
inline constexpr int32_t kVolumeSilent = -10000;
// Pan: kPanLeft silences the right side, kPanRight the left.
inline constexpr int32_t kPanLeft = -10000;
inline constexpr int32_t kPanCenter = 0;
inline constexpr int32_t kPanRight = 10000;
// Rates a buffer may play at.
inline constexpr uint32_t kMinFrequency = 100;
inline constexpr uint32_t kMaxFrequency = 200000;

// Linear gain of an attenuation: 10^(v / 2000), exactly 0 at kVolumeSilent.
float AttenuationGain(int32_t attenuation);

enum class AudioResult : uint32_t {
    Ok = 0,
    InvalidArgument = 1,
    BadFormat = 2,
    OutOfMemory = 3,
    BufferLost = 4,
    NotLocked = 5,
    AlreadyLocked = 6,
    NoDevice = 7,
};

// Bits of SoundBuffer::Status.
enum SoundBufferStatus : uint32_t {
    kBufferPlaying = 1,
    kBufferLooping = 2,
    kBufferLost = 4,
};

// The one or two pieces of a ring buffer that a lock covers; the second is empty unless the range wraps.
struct LockedRegions {
    uint8_t* first = nullptr;
    uint32_t firstSize = 0;
    uint8_t* second = nullptr;
    uint32_t secondSize = 0;
};

class AudioMixer;

// A ring buffer of PCM that the mixer plays from its play cursor, once or looping. Writers lock a range,
// write through the regions and unlock; the bytes reach the buffer at the unlock, so the mixing thread
// never sees a half-written block. Every operation may be called from any thread.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // bytes from offset; the part past the end of the buffer wraps into the second region.
    // One lock at a time; a lost buffer cannot be locked.
    AudioResult Lock(uint32_t offset, uint32_t bytes, LockedRegions* regions);
    AudioResult Unlock(const LockedRegions& regions);

    AudioResult Play(bool looping);
    AudioResult Stop();
    // The play cursor in bytes. The mixer takes bytes only as it plays them, so the write cursor
    // (the first byte that may safely be written) is the play cursor itself.
    AudioResult GetPositions(uint32_t* play, uint32_t* write) const;
    AudioResult SetPosition(uint32_t offset);

    AudioResult SetVolume(int32_t attenuation);
    int32_t Volume() const;
    AudioResult SetPan(int32_t pan);
    int32_t Pan() const;
    // 0 plays at the format's own rate.
    AudioResult SetFrequency(uint32_t rate);
    uint32_t Frequency() const;

    uint32_t Status() const;
    // Makes a lost buffer usable again; its bytes are silence until they are written again.
    AudioResult Restore();

    const WaveFormat& Format() const { return format_; }
    uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
    bool IsStatic() const { return static_; }

private:
    friend class AudioMixer;
    SoundBuffer(std::shared_ptr<AudioMixer> mixer, const WaveFormat& format, uint32_t size, bool isStatic);

    void MixInto(float* accumulator, uint32_t frames, uint32_t outputRate);
    void Lose();
    int32_t SampleAt(uint32_t frame, int side) const;

    std::shared_ptr<AudioMixer> mixer_;
    const WaveFormat format_;
    const bool static_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> staging_;  // what a lock hands out
    bool locked_ = false;
    uint32_t lockOffset_ = 0;
    uint64_t position_ = 0;  // frames, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    int32_t volume_ = kVolumeFull;
    int32_t pan_ = kPanCenter;
    uint32_t frequency_ = 0;
};

// Mixes every playing buffer into the output format. The output device calls Mix from its own thread;
// the mixer never calls out of itself.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // BadFormat when the output format is not playable.
    static AudioResult Create(const WaveFormat& output, std::shared_ptr<AudioMixer>* mixer);

    // size must be a non-zero multiple of the format's block align.
    AudioResult CreateBuffer(const WaveFormat& format, uint32_t size, bool isStatic,
                             std::unique_ptr<SoundBuffer>* buffer);

    AudioResult SetMasterVolume(int32_t attenuation);
    int32_t MasterVolume() const;

    // frames of output into out (frames x the output's block align bytes); advances the play cursors.
    void Mix(uint8_t* out, uint32_t frames);

    // What losing the device to another user does: every buffer stops, loses its bytes and must be restored.
    void LoseAllBuffers();

    const WaveFormat& OutputFormat() const { return output_; }

private:
    friend class SoundBuffer;
    explicit AudioMixer(const WaveFormat& output) : output_(output) {}

    const WaveFormat output_;
    mutable std::mutex mutex_;  // guards every buffer's state and bytes, and the list
    std::vector<SoundBuffer*> buffers_;
    int32_t masterVolume_ = kVolumeFull;
    std::vector<float> accumulator_;
};

}  // namespace platform
