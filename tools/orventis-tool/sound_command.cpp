#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_encoding.h"
#include "sound/sound.h"
#include "sound/stream.h"
#include "tool_commands.h"

extern const char kSoundUsage[] = "sound play FILE.ogg|PACK:ENTRY [--loop-ms N]";

namespace {

constexpr int kPollMs = 10;
// Beyond the sound's own length: the device may start late, and the end is noticed a pass later.
constexpr uint64_t kEndMarginMs = 5000;

int UsageError() { return ToolFail(std::string("usage: orventis-tool ") + kSoundUsage); }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits up to ms, a poll at a time; false as soon as a termination signal or Ctrl+C came.
bool SleepUnlessSignalled(uint64_t ms) {
    for (uint64_t waited = 0; waited < ms; waited += kPollMs) {
        if (platform::QuitSignalled()) return false;
        Sleep(kPollMs);
    }
    return !platform::QuitSignalled();
}

int Interrupted() {
    StopSoundChannel(0);
    return ToolFail("stopped by a signal");
}

struct SoundSession {
    ~SoundSession() { ShutdownSound(); }
};

// A plain file, or PACK:ENTRY with PACK a data pack or a folder standing in for one.
bool OpenSource(const std::string& source, ArchiveHandle* archive, std::string* name, std::string* error) {
    if (platform::IsRegularFile(source)) {
        *name = platform::Utf8ToCp932(source);
        return true;
    }
    const size_t colon = source.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == source.size()) {
        *error = CannotRead(source);
        return false;
    }
    const std::string pack = source.substr(0, colon);
    if (platform::IsDirectory(pack)) {
        archive->reset(OpenFolderArchive(pack.c_str()));
    } else {
        archive->reset(OpenArchive(pack.c_str()));
    }
    if (!*archive) {
        *error = platform::IsRegularFile(pack) ? "not a data pack: " + pack : CannotRead(pack);
        return false;
    }
    *name = platform::Utf8ToCp932(source.substr(colon + 1));
    // A missing entry is said before the sound device is asked for.
    if (!ArchiveEntryExists(archive->get(), name->c_str())) {
        *error = "no entry '" + source.substr(colon + 1) + "' in " + pack;
        return false;
    }
    return true;
}

}  // namespace

int SoundCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "play") return UsageError();
    std::string source;
    long loopMs = -1;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--loop-ms" && i + 1 < args.size()) {
            char* end = nullptr;
            loopMs = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || loopMs <= 0 || loopMs > 24L * 3600 * 1000) return ToolFail("bad --loop-ms " + args[i]);
        } else if (!args[i].empty() && args[i][0] == '-') {
            return ToolFail("unknown option " + args[i]);
        } else if (source.empty()) {
            source = args[i];
        } else {
            return UsageError();
        }
    }
    if (source.empty()) return UsageError();

    ArchiveHandle archive;
    std::string name, error;
    if (!OpenSource(source, &archive, &name, &error)) return ToolFail(error);

    SoundSession session;
    SoundConfig config;
    config.enabled = 1;
    if (InitSound(nullptr, config) != 0) return ToolFail("the sound device could not be started");
    if (!IsSoundEnabled()) return ToolFail("no audio device: nothing was played");
    // The audio library's own handlers would only queue a quit event that nothing here reads.
    platform::InstallQuitSignals();
    const bool loop = loopMs > 0;
    if (PlayStreamSound(archive.get(), name.c_str(), 0, loop, 4096, 0, 0) != 0)
        return ToolFail("cannot play " + source + " (not Ogg Vorbis, missing, or stored compressed)");

    if (loop) {
        if (!SleepUnlessSignalled(static_cast<uint64_t>(loopMs))) return Interrupted();
        StopSoundChannel(0);
        return 0;
    }
    uint64_t lengthMs = 0;
    {
        SoundLockGuard lock;
        const SoundChannel* channel = GetSoundChannel(0);
        if (channel->format.avgBytesPerSec) lengthMs = uint64_t{channel->total} * 1000 / channel->format.avgBytesPerSec;
    }
    for (uint64_t waited = 0; IsSoundChannelPlaying(0); waited += kPollMs) {
        if (waited > lengthMs + kEndMarginMs) {
            StopSoundChannel(0);
            return ToolFail("the sound did not end in time");
        }
        if (!SleepUnlessSignalled(kPollMs)) return Interrupted();
    }
    return 0;
}
