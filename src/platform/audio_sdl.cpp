#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace platform {
namespace {

constexpr int kPeriodFrames = 1024;

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice(std::shared_ptr<AudioMixer> mixer) : AudioDevice(std::move(mixer)) {}

    ~SdlAudioDevice() override {
        // Closing waits for a running callback, so the mixer outlives every call into it.
        if (id_) SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Halt() override {
        // Never unlocked: the audio thread stops at the lock before its next callback or write.
        if (id_) SDL_LockAudioDevice(id_);
    }

    bool Open() {
        const WaveFormat& format = mixer_->OutputFormat();
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format.samplesPerSec);
        wanted.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = kPeriodFrames;
        wanted.callback = &SdlAudioDevice::Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts our format to whatever the hardware takes.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (id_ == 0) return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

private:
    // Runs on SDL's audio thread: it only mixes.
    static void Callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        const uint32_t frameBytes = self->mixer_->OutputFormat().blockAlign;
        self->mixer_->Mix(stream, static_cast<uint32_t>(len) / frameBytes);
    }

    SDL_AudioDeviceID id_ = 0;
};

// Whether ALSA lists a sound card; without one its library only prints errors of its own.
bool AlsaHasACard() {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

// Starts SDL audio with the driver SDL_AUDIODRIVER asks for, else the sound servers first and ALSA
// only where it has a card. Answers "" or why no driver started.
std::string StartAudioDriver() {
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (asked && *asked)
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? "" : std::string(asked) + ": " + SDL_GetError();
    std::string failures;
    for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
        std::string why;
        if (std::strcmp(driver, "alsa") == 0 && !AlsaHasACard()) {
            why = "no sound card";
        } else {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return "";
            why = SDL_GetError();
        }
        failures += std::string(failures.empty() ? "" : "; ") + driver + ": " + why;
    }
    return failures;
}

// The first time no device is found, stderr says so and why; the program goes on without sound.
AudioResult NoDevice(const std::string& why) {
    static bool said = false;
    if (!said) std::fprintf(stderr, "sound is off: no audio device (%s)\n", why.c_str());
    said = true;
    return AudioResult::NoDevice;
}

}  // namespace

AudioResult OpenAudioDevice(const WaveFormat& output, std::unique_ptr<AudioDevice>* device) {
    if (!device) return AudioResult::InvalidArgument;
    device->reset();
    AudioResult result = AudioResult::Ok;
    if (OpenScopedNullDevice(output, device, &result)) return result;
    std::shared_ptr<AudioMixer> mixer;
    if (result = AudioMixer::Create(output, &mixer); result != AudioResult::Ok) return result;
    if (std::string why = StartAudioDriver(); !why.empty()) return NoDevice(why);
    auto sdl = std::make_unique<SdlAudioDevice>(std::move(mixer));  // quits the subsystem again when it ends
    if (!sdl->Open()) return NoDevice(std::string(SDL_GetCurrentAudioDriver()) + ": " + SDL_GetError());
    *device = std::move(sdl);
    return AudioResult::Ok;
}

void KeepOpenUntilExit(std::unique_ptr<AudioDevice> device) {
    if (!device) return;
    device->Halt();
    static auto* kept = new std::vector<std::unique_ptr<AudioDevice>>;  // never destroyed: the exit closes them
    kept->push_back(std::move(device));
}

}  // namespace platform
