#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"

namespace platform {

// One open output device that pulls its sound from a mixer.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    AudioMixer& Mixer() { return *mixer_; }
    // For KeepOpenUntilExit: from now on the device neither calls the mixer nor plays anything more.
    virtual void Halt() {}

protected:
    explicit AudioDevice(std::shared_ptr<AudioMixer> mixer) : mixer_(std::move(mixer)) {}
    std::shared_ptr<AudioMixer> mixer_;
};

// Opens the output in the given format (1024 frames a period) and starts it.
// BadFormat when the format is not playable; NoDevice when no output can be had.
AudioResult OpenAudioDevice(const WaveFormat& output, std::unique_ptr<AudioDevice>* device);

// For the end of the program: halts the device and keeps it open, with its mixer, until the process
// exits, which closes it. Closing it here would wait for the audio thread's sleeps, up to three periods.
void KeepOpenUntilExit(std::unique_ptr<AudioDevice> device);

// A device without sound hardware: the mixer runs only when Advance is called.
class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(std::shared_ptr<AudioMixer> mixer);
    ~NullAudioDevice() override;

    // Plays frames of output, as the device's clock would, and answers the bytes mixed.
    std::vector<uint8_t> Advance(uint32_t frames);
};

// While one lives, OpenAudioDevice opens null devices (or, with noDevice, finds none), for tests.
class ScopedNullAudio {
public:
    explicit ScopedNullAudio(bool noDevice = false);
    ~ScopedNullAudio();
    ScopedNullAudio(const ScopedNullAudio&) = delete;
    ScopedNullAudio& operator=(const ScopedNullAudio&) = delete;

    // The device opened last, while it is open; null otherwise.
    NullAudioDevice* Device() const { return device_; }

private:
    friend bool OpenScopedNullDevice(const WaveFormat&, std::unique_ptr<AudioDevice>*, AudioResult*);
    friend class NullAudioDevice;
    bool noDevice_;
    NullAudioDevice* device_ = nullptr;
    ScopedNullAudio* previous_;
};

// When a ScopedNullAudio lives, opens its kind of device into result and answers true.
bool OpenScopedNullDevice(const WaveFormat& output, std::unique_ptr<AudioDevice>* device, AudioResult* result);

}  // namespace platform
