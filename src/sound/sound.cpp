#include "sound/sound.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "base/misc.h"
#include "platform/audio_device.h"
#include "sound/stream.h"
#include "sound/system_sound.h"

int32_t SoundStreamSize = 4;
int32_t DirectMusicAvailable = 0;

namespace {

constexpr int kThreadPriorityAboveNormal = 1;
constexpr int kThreadPriorityHighest = 2;
constexpr auto kRefillInterval = std::chrono::milliseconds(10);

// What the main thread and the sound thread share besides the channels.
struct SoundThreadControl {
    std::recursive_mutex lock;  // the sound lock
    std::atomic<int> stopRequest{0};
    std::atomic<int> stopped{0};
    // Kept for the record: raising a thread above normal needs privileges this program does not ask for;
    // half-second blocks leave the 10 ms poll a wide margin without it.
    int priority = kThreadPriorityAboveNormal;
    std::mutex wakeMutex;
    std::condition_variable wake;  // cuts the pause short at shut-down
};

SoundThreadControl g_control;
SoundChannel g_channels[kSoundChannelCount];
int32_t g_soundEnabled = 0;
std::unique_ptr<platform::AudioDevice> g_device;
std::thread g_thread;

// Stops the thread before the objects it uses are destroyed when a program ends without ShutdownSound.
struct ShutdownAtExit {
    ~ShutdownAtExit() { ShutdownSound(); }
} g_shutdownAtExit;

bool HasBuffer(int channel) {
    SoundChannel* c = GetSoundChannel(channel);
    return c && c->buffer;
}

void SoundThreadProc(SoundThreadControl* control) {
    while (!control->stopRequest) {
        {
            SoundLockGuard lock;
            RestoreLostSoundBuffers();
            UpdateSoundChannels();
        }
        std::unique_lock wait(control->wakeMutex);
        control->wake.wait_for(wait, kRefillInterval, [control] { return control->stopRequest != 0; });
    }
    control->stopped = 1;
}

// One block is refilled when the play cursor has entered the block after the marker's.
bool PlayCursorEnteredNextBlock(const SoundChannel& c, uint32_t play) {
    if (c.marker + 1 < c.bufferSize) return c.marker < play && play < c.marker + c.block;
    return play < c.block;
}

void RefillIfPlayed(SoundChannel& c) {
    uint32_t play = 0;
    if (c.buffer->GetPositions(&play, nullptr) != platform::AudioResult::Ok) return;
    if (!PlayCursorEnteredNextBlock(c, play)) return;
    const bool wrapped = c.marker + 1 >= c.bufferSize;
    c.consumed += c.block;
    if (c.callback) c.callback(&c, kSoundEventRefill);
    c.marker = wrapped ? c.block - 1 : (c.marker + c.block) % c.bufferSize;
}

}  // namespace

int InitSound(platform::Window* window, const SoundConfig& config) {
    if (g_soundEnabled) ShutdownSound();  // a second start must not leave the first thread running
    ClearSoundTables();
    ResetSoundChannels();
    g_control.stopRequest = 0;
    g_control.stopped = 0;
    g_control.priority = config.highPriority ? kThreadPriorityHighest : kThreadPriorityAboveNormal;
    g_soundEnabled = 0;
    DirectMusicAvailable = 0;
    if (!config.enabled) return 0;
    // One output device serves the whole program and needs no focus level, so the window goes unused.
    const platform::WaveFormat output =
        platform::MakePcmFormat(static_cast<uint16_t>(config.channels), static_cast<uint32_t>(config.sampleRate),
                                static_cast<uint16_t>(config.bits));
    const bool formatOk = config.channels > 0 && config.channels <= 0xFFFF && config.bits > 0 &&
                          config.bits <= 0xFFFF && config.sampleRate > 0 && platform::IsPlayableFormat(output);
    if (!formatOk) {
        const auto code = static_cast<uint32_t>(platform::AudioResult::BadFormat);
        ErrorBox(nullptr, "DirectSound", "SetPrimaryFormat(%x)", code);
        return static_cast<int>(code);
    }
    std::unique_ptr<platform::AudioDevice> device;
    if (platform::OpenAudioDevice(output, &device) != platform::AudioResult::Ok) return 0;  // no device: sound off
    g_device = std::move(device);
    g_soundEnabled = 1;
    // A DirectMusic player would be made here when asked for; none exists on this platform.
    DirectMusicAvailable = 0;
    g_thread = std::thread(SoundThreadProc, &g_control);
    return 0;
}

namespace {

void StopSound(bool keepDeviceOpen) {
    if (!g_soundEnabled) return;
    {
        std::lock_guard wake(g_control.wakeMutex);
        g_control.stopRequest = 1;
    }
    g_control.wake.notify_all();
    if (g_thread.joinable()) g_thread.join();
    {
        SoundLockGuard lock;
        for (SoundChannel& c : g_channels)
            if (c.buffer || c.stream) ReleaseSoundChannel(&c);
    }
    if (keepDeviceOpen)
        platform::KeepOpenUntilExit(std::move(g_device));
    else
        g_device.reset();
    g_soundEnabled = 0;
    DirectMusicAvailable = 0;
}

}  // namespace

void ShutdownSound() { StopSound(false); }

void ShutdownSoundAtExit() { StopSound(true); }

int IsSoundEnabled() { return g_soundEnabled; }

void LockSound() { g_control.lock.lock(); }
void UnlockSound() { g_control.lock.unlock(); }

void StopSoundChannel(int channel) {
    SoundLockGuard lock;
    SoundChannel* c = GetSoundChannel(channel);
    if (!c || !c->buffer || !(c->flags & kChannelActive)) return;
    c->flags |= kChannelStopRequested;
    UpdateSoundChannels();
}

void StopAllChannels() {
    for (int channel = 0; channel < kSoundChannelCount; ++channel) StopSoundChannel(channel);
}

int IsSoundChannelPlaying(int channel) {
    SoundLockGuard lock;
    return HasBuffer(channel) && (GetSoundChannel(channel)->flags & kChannelActive) ? 1 : 0;
}

int GetSoundChannelState(int channel) { return IsSoundChannelPlaying(channel); }

int SetSoundChannelVolume(int channel, int32_t attenuation) {
    if (!g_soundEnabled) return 1;
    if (channel == -1) return 0;
    SoundLockGuard lock;
    if (!HasBuffer(channel)) return 0;
    GetSoundChannel(channel)->buffer->SetVolume(attenuation);
    return 1;
}

void SetMasterVolume(int32_t attenuation) {
    if (g_device) g_device->Mixer().SetMasterVolume(attenuation);
}

int32_t VolumeToAttenuation(int32_t level) {
    if (level <= 0) return platform::kVolumeSilent;
    if (level >= 255) return platform::kVolumeFull;
    return static_cast<int32_t>(1000.0 * std::log10(level / 255.0));  // the cast truncates toward zero
}

std::unique_ptr<platform::SoundBuffer> CreateStreamBuffer(const platform::WaveFormat& format, uint32_t size) {
    std::unique_ptr<platform::SoundBuffer> buffer;
    platform::AudioResult result = platform::AudioResult::NoDevice;
    if (g_device) result = g_device->Mixer().CreateBuffer(format, size, false, &buffer);
    if (result == platform::AudioResult::Ok) return buffer;
    ErrorBox(nullptr, "DirectSound",
             "CreateStreamBuffer(%X)\r\n  wFormatTag=%4X\r\n  nChannels=%d\r\n  nSamplesPerSec=%d\r\n"
             "  nAvgBytesPerSec=%d\r\n  nBlockAlign=%d\r\n  wBitsPerSample=%d\r\n  cbSize=%d\r\n",
             static_cast<uint32_t>(result), format.formatTag, format.channels, static_cast<int>(format.samplesPerSec),
             static_cast<int>(format.avgBytesPerSec), format.blockAlign, format.bitsPerSample, format.extraSize);
    return nullptr;
}

int FindFreeSoundChannel() {
    for (int i = 0; i < kSoundChannelCount; ++i)
        if (!g_channels[i].buffer) return i;
    return -1;
}

SoundChannel* GetSoundChannel(int index) {
    if (index < 0 || index >= kSoundChannelCount) return nullptr;
    return &g_channels[index];
}

void ReleaseSoundChannel(SoundChannel* channel) {
    if (channel->buffer) channel->buffer->Stop();
    channel->buffer.reset();
    channel->callback = nullptr;
    channel->flags = 0;
    if (StreamSound* stream = std::exchange(channel->stream, nullptr)) stream->Release();
}

void ResetSoundChannels() {
    for (int i = 0; i < kSoundChannelCount; ++i) {
        ReleaseSoundChannel(&g_channels[i]);  // what a record still holds is released, not dropped
        g_channels[i].index = i;
    }
}

void UpdateSoundChannels() {
    for (SoundChannel& c : g_channels) {
        if (!c.buffer) continue;
        if (c.buffer->Status() & platform::kBufferLost) {
            // A lost buffer has stopped; it plays on so that the refills can bring its sound back.
            c.buffer->Restore();
            c.buffer->Play(true);
        }
        if (c.flags & kChannelStopRequested) {
            ReleaseSoundChannel(&c);
            continue;
        }
        RefillIfPlayed(c);
        if (!c.buffer) continue;  // the refill may have ended the sound
        const bool endedOnce = (c.flags & kChannelExhausted) && !(c.flags & kChannelLooping);
        if (endedOnce && c.consumed >= c.total && c.callback) c.callback(&c, kSoundEventEnd);
    }
}

platform::AudioMixer* SoundMixer() { return g_device ? &g_device->Mixer() : nullptr; }

void LoadSystemSound(int slot, const uint8_t* bytes, uint32_t size) {
    SoundLockGuard lock;
    SystemSoundSlot* s = GetSystemSoundSlot(slot);
    if (!s) return;
    *s = SystemSoundSlot{};
    if (!bytes || size == 0) return;
    try {
        s->image.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return;
    }
    s->size = size;
    s->buffer = CreateStaticSoundBuffer(SoundMixer(), s->image.data(), s->image.size());
}
