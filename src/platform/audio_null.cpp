/*
 * Stands in for a sound output without hardware. Living scopes form a chain through previous_ with
 * the newest in g_nullAudio, and that one decides how an open request ends.
 */
#include "platform/audio_device.h"

namespace platform {

namespace {
ScopedNullAudio* g_nullAudio = nullptr;
}

NullAudioDevice::NullAudioDevice(std::shared_ptr<AudioMixer> mixer) : AudioDevice(std::move(mixer)) {}

NullAudioDevice::~NullAudioDevice() {
    // Searches the whole chain, since the device may belong to an outer scope.
    for (ScopedNullAudio* scope = g_nullAudio; scope; scope = scope->previous_)
        if (scope->device_ == this) scope->device_ = nullptr;
}

std::vector<uint8_t> NullAudioDevice::Advance(uint32_t frames) {
    std::vector<uint8_t> out(size_t{frames} * mixer_->OutputFormat().blockAlign);
    mixer_->Mix(out.data(), frames);
    return out;
}

ScopedNullAudio::ScopedNullAudio(bool noDevice) : noDevice_(noDevice), previous_(g_nullAudio) { g_nullAudio = this; }

// Scopes must end in the reverse order of their creation, or the chain would point to a dead one.
ScopedNullAudio::~ScopedNullAudio() { g_nullAudio = previous_; }

bool OpenScopedNullDevice(const WaveFormat& output, std::unique_ptr<AudioDevice>* device, AudioResult* result) {
    if (!g_nullAudio) return false;
    std::shared_ptr<AudioMixer> mixer;
    *result = AudioMixer::Create(output, &mixer);
    // True means handled, even on failure, so the caller does not go on to open real hardware.
    if (*result != AudioResult::Ok) return true;
    if (g_nullAudio->noDevice_) {
        *result = AudioResult::NoDevice;
        return true;
    }
    auto null = std::make_unique<NullAudioDevice>(std::move(mixer));
    g_nullAudio->device_ = null.get();
    *device = std::move(null);
    return true;
}

}  // namespace platform
