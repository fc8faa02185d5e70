// Music, voices and effects of the script on their fixed channels, at the levels of the settings.
#include "presentation/sound_cues.h"

#include <string>
#include <string_view>

#include "app/input.h"
#include "app/settings.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "platform/text_encoding.h"
#include "presentation/commands.h"
#include "presentation/screen_state.h"
#include "presentation/script_word.h"
#include "script/presentation_state.h"
#include "script/script_node.h"
#include "sound/data_reader.h"
#include "sound/sound.h"
#include "sound/stream.h"

// Indexed by channel number. Stopping a channel leaves its name here, so a name alone does not
// mean that the cue is playing. PlaySoundEffect records nothing.
ChannelCue ChannelCueTable[4];

namespace {

constexpr int32_t kNormalRate = 4096;
// Holding one of these keeps an unforced voice from starting.
constexpr uint32_t kSkipHeldBits = INPUT_RBUTTON | INPUT_SKIP1 | INPUT_SKIP2;
// As the argument of a music or voice node, this stops the channel instead of naming a cue.
constexpr char kStopCue[] = "00";

// Folders and cue names separated by '/': nothing that could climb out of the sound data.
bool IsCuePath(std::string_view path) {
    // Checks the path one part at a time. An empty part is no script word, so "bgm/a01" passes
    // while "/a01", "bgm//a01", "bgm/" and "../a01" fail.
    for (size_t start = 0;;) {
        size_t end = path.find('/', start);
        if (!IsScriptWord(path.substr(start, end == std::string_view::npos ? end : end - start))) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Without an archive the file is opened once as a test and the reader dropped again.
bool SoundFileExists(Archive* archive, const std::string& name) {
    if (archive) return ArchiveEntryExists(archive, name.c_str()) != 0;
    RefPtr<DataReader> reader = RefPtr<DataReader>::Adopt(CreateFileReader());
    return reader->Open(name.c_str()) != 0;
}

// The entry of a pack, or the file of the base folder's sound folder (source null).
struct SoundFile {
    std::string name;
    Archive* source;
};

SoundFile SoundFileOf(std::string_view cue, Archive* archive) {
    // An archive without a directory counts as no pack, like a null one. Cue "bgm/a01" becomes
    // "bgm/a01.ogg" in a pack, or BaseFolder + "/script/sound/bgm/a01.ogg" with a null source.
    const bool pack = archive && ArchiveGetDirectory(archive, nullptr) != nullptr;
    return {(pack ? std::string() : BaseFolder + "/script/sound/") + std::string(cue) + ".ogg",
            pack ? archive : nullptr};
}

// The table's name holds 19 characters: a longer cue is the same when its first 19 are.
bool IsSameCue(const ChannelCue& cue, const char* name) {
    std::string_view wanted(name);
    // Cut in the same way as RecordCue cuts it; otherwise a cue of 20 characters or more would
    // never match and its music would restart on every request.
    if (wanted.size() >= ChannelCue::kNameSize) wanted = wanted.substr(0, ChannelCue::kNameSize - 1);
    return platform::EqualsNoCase(cue.name, wanted);
}

void RecordCue(int channel, int32_t level, const char* name) {
    ChannelCue& cue = ChannelCueTable[channel];
    cue.first = 0;
    cue.level = level;
    std::string_view text(name);
    text = text.substr(0, ChannelCue::kNameSize - 1);
    // copy writes no NUL, so the next line adds it; with at most 19 characters it always fits.
    text.copy(cue.name, text.size());
    cue.name[text.size()] = '\0';
}

void ReportNotFound(const std::string& name) {
    if (IsSoundEnabled()) ErrorLine("Script Error: file not found '%s'.\n", name.c_str());
}

// A cue name is one script word; anything else stops the channel and plays nothing.
bool AcceptCue(int channel, const std::string& path, const char* name) {
    if (IsScriptWord(name)) return true;
    StopSoundChannel(channel);
    ReportNotFound(path + ".ogg");
    return false;
}

const char* CueOf(const ScriptNode& node) { return node.Argument(0) ? node.Argument(0) : ""; }

}  // namespace

// Multiplied before dividing, as whole numbers would lose the percent otherwise: 80 gives 20400 /
// 100 = 204, and for music and effects 204 / 10 = 20.
int32_t VoiceLevelOf(int32_t percent) { return percent * 255 / 100; }
int32_t MusicLevelOf(int32_t percent) { return percent * 255 / 100 / 10; }
int32_t EffectLevelOf(int32_t percent) { return percent * 255 / 100 / 10; }

int32_t MusicLevel() { return Settings.EnableBgm ? MusicLevelOf(Settings.BgmVolume) : 0; }
int32_t VoiceLevel() { return Settings.EnableVoice ? VoiceLevelOf(Settings.VoiceVolume) : 0; }
int32_t EffectLevel() { return Settings.EnableSe ? EffectLevelOf(Settings.SeVolume) : 0; }

void ClearChannelCues() {
    // An empty name equals no script word, so the next music asked for starts from the beginning.
    for (ChannelCue& cue : ChannelCueTable) cue.name[0] = '\0';
}

int PlaySoundFile(const char* path, int32_t volume, Archive* archive, int channel, int loop, int32_t rate,
                  int32_t pan) {
    const std::string_view cue(path ? path : "");
    const auto [name, source] = SoundFileOf(cue, archive);
    // A path that fails the check never reaches the stream player and counts as a failed start.
    const int played = IsCuePath(cue) ? PlayStreamSound(source, name.c_str(), channel, loop, rate, volume, pan) : -1;
    if (played < 0 && IsSoundEnabled()) {
        // Looks for the file again to tell a damaged sound from a missing one. The path is checked
        // first so that a refused one is not looked up.
        if (IsCuePath(cue) && SoundFileExists(source, name))
            ErrorLine("Script Error: sound decode error '%s'.\n", name.c_str());
        else
            ReportNotFound(name);
    }
    return played;
}

bool SoundCueExists(const char* path) {
    const std::string_view cue(path ? path : "");
    if (!IsCuePath(cue)) return false;
    const SoundFile file = SoundFileOf(cue, SoundArchive);
    return SoundFileExists(file.source, file.name);
}

// Starts music or a voice in steps whose order matters: the voice switch, skipping, the name
// check, the test for the same cue, and only then stop, record and play.
void PlayMusicOrVoice(int channel, const char* name, int force) {
    if (!name) name = "";
    const bool voice = channel == kVoiceChannel;
    if (voice && !Settings.EnableVoice) {
        StopSoundChannel(kVoiceChannel);
        return;
    }
    if (voice && !force) {
        // Stopped before the skip test, so skipping past a line also silences the voice of the
        // line before.
        StopSoundChannel(kVoiceChannel);
        if (SkipMode != 0 || (Input.held & kSkipHeldBits)) return;
    }
    const std::string path = std::string(voice ? "voice/" : "bgm/") + name;
    if (!AcceptCue(channel, path, name)) return;
    // The state is needed beside the name, because the table keeps the name of a stopped cue. A
    // forced voice that is already playing goes on as well.
    if (GetSoundChannelState(channel) == 1 && IsSameCue(ChannelCueTable[channel], name)) return;
    StopSoundChannel(channel);
    // Music that is switched off still plays, at level 0, so ApplyBgmVolume can bring it back in
    // mid-play. A voice that is switched off returned above.
    const int32_t level = voice ? VoiceLevel() : MusicLevel();
    RecordCue(channel, level, name);
    PlaySoundFile(path.c_str(), VolumeToAttenuation(level), SoundArchive, channel, voice ? 0 : 1, kNormalRate, 0);
}

void PlaySoundEffect(int channel, const char* name, int loop) {
    if (!name) name = "";
    // Unlike music, an effect asked for again starts over, as nothing compares it with the one
    // playing.
    StopSoundChannel(channel);
    const std::string path = std::string("se/") + name;
    if (!AcceptCue(channel, path, name)) return;
    PlaySoundFile(path.c_str(), VolumeToAttenuation(EffectLevel()), SoundArchive, channel, loop, kNormalRate, 0);
}

// The switch in the settings is not read here: on decides, and the percent is used even when
// EnableBgm is off.
void ApplyBgmVolume(int on) {
    SetSoundChannelVolume(kMusicChannel, VolumeToAttenuation(on ? MusicLevelOf(Settings.BgmVolume) : 0));
}

void ApplyVoiceVolume(int on) {
    SetSoundChannelVolume(kVoiceChannel, VolumeToAttenuation(on ? VoiceLevelOf(Settings.VoiceVolume) : 0));
}

void ApplySeVolume(int on) {
    const int32_t volume = VolumeToAttenuation(on ? EffectLevelOf(Settings.SeVolume) : 0);
    SetSoundChannelVolume(kEffectChannel1, volume);
    SetSoundChannelVolume(kEffectChannel2, volume);
}

ScriptNode* ExecuteWav(ScriptNode& node) {
    const char* name = CueOf(node);
    if (std::string_view(name) == kStopCue) {
        StopSoundChannel(kMusicChannel);
        // Only the state is cleared; the old name stays in the record.
        ScreenState.music.state = 0;
    } else {
        PlayMusicOrVoice(kMusicChannel, name, 0);
        SetScreenState(ScreenState.music, 1, name);
    }
    return node.NextNode();
}

ScriptNode* ExecuteVoi(ScriptNode& node, bool besideTextLine) {
    auto isTextLine = [](const ScriptNode* n) { return n && n->Is(ScriptNodeKind::MESSAGE); };
    // Beside a MESSAGE node the voice is passed over, unless the caller sets besideTextLine to
    // have it played.
    if (!besideTextLine && (isTextLine(node.NextNode()) || isTextLine(node.PrevNode()))) return node.NextNode();
    const char* name = CueOf(node);
    if (std::string_view(name) == kStopCue)
        StopSoundChannel(kVoiceChannel);
    else
        PlayMusicOrVoice(kVoiceChannel, name, 0);
    return node.NextNode();
}

// The node kind gives both channel and action: S2 kinds use the second channel, M stops, B loops,
// and the rest play once.
ScriptNode* ExecuteSoundEffect(ScriptNode& node) {
    using K = ScriptNodeKind;
    const bool second = node.kind == K::S2A || node.kind == K::S2B || node.kind == K::S2M;
    const int channel = second ? kEffectChannel2 : kEffectChannel1;
    ScreenStateRecord& record = second ? ScreenState.effect2 : ScreenState.effect1;
    if (node.kind == K::S1M || node.kind == K::S2M) {
        StopSoundChannel(channel);
        record.state = 0;
    } else {
        const char* name = CueOf(node);
        const bool loop = node.kind == K::S1B || node.kind == K::S2B;
        // Set before playing: a name that is too long raises its error here, before the running
        // effect is stopped.
        SetScreenState(record, loop ? 2 : 1, name);
        PlaySoundEffect(channel, name, loop);
    }
    return node.NextNode();
}
