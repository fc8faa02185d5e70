// The sounds the game and the script ask for exist and have the forms the game plays.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <set>

#include "demo_title.h"

namespace demo_test {
namespace {

// One frame is one sample for each channel, so frames / rate gives the length in seconds for mono
// and stereo alike.
struct OggInfo {
    int channels = 0;
    long rate = 0;
    long long frames = 0;
    double seconds = 0;
};

// A read position over bytes that the caller owns; the vector has to outlive the decoding. at
// never passes the size, because ReadMemory caps each step.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Follows the fread contract that vorbisfile expects: it counts whole items, not bytes. At the end
// take is 0, so the result is 0, which the decoder reads as the end of the stream. The test of
// size avoids a division by zero.
size_t ReadMemory(void* out, size_t size, size_t n, void* source) {
    Memory* m = static_cast<Memory*>(source);
    size_t take = std::min(size * n, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, take);
    m->at += take;
    return size ? take / size : 0;
}

std::optional<OggInfo> Decode(const std::vector<uint8_t>& bytes) {
    Memory m{&bytes};
    // Without a seek callback vorbisfile treats the source as unseekable and cannot tell the total
    // length, hence the counting below. No close callback is needed, as the caller owns the bytes.
    ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return std::nullopt;
    vorbis_info* vi = ov_info(&vf, -1);
    OggInfo info{vi->channels, vi->rate, 0};
    // unseekable stream: count the samples by decoding them all
    char buffer[8192];
    long long frames = 0;
    int section = 0;
    // ov_read is asked for signed 16-bit little-endian samples and answers in bytes: 4096 bytes of
    // stereo are 4096 / (2 * 2) = 1024 frames.
    for (long n; (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) frames += n / (2 * vi->channels);
    info.frames = frames;
    info.seconds = static_cast<double>(frames) / vi->rate;
    // vi belongs to vf, so the rate has to be used before this call frees it.
    ov_clear(&vf);
    return info;
}

// Empty both for a missing entry and for one that does not open as Ogg Vorbis, so one check of the
// result covers both.
std::optional<OggInfo> Cue(Archive* sound, const std::string& name) {
    std::string entry = name + ".ogg";
    if (!ArchiveEntryExists(sound, entry.c_str())) return std::nullopt;
    return Decode(Entry(sound, entry));
}

// The sets compare the four tracks together: each channel count and each rate has to occur at
// least once, and no other value may occur.
TEST(DemoSounds, MusicLoopsInMonoAndStereoAtBothRates) {
    ArchiveHandle sound = OpenPack("sound");
    ASSERT_TRUE(sound);
    std::set<int> channels;
    std::set<long> rates;
    for (const char* name : {"bgm/BGM01", "bgm/BGM02", "bgm/BGM03", "bgm/BGM04"}) {
        std::optional<OggInfo> info = Cue(sound.get(), name);
        ASSERT_TRUE(info) << name;
        EXPECT_GT(info->seconds, 20) << name;
        channels.insert(info->channels);
        rates.insert(info->rate);
    }
    EXPECT_EQ(channels, (std::set<int>{1, 2}));
    EXPECT_EQ(rates, (std::set<long>{22050, 44100}));
}

TEST(DemoSounds, EffectsIncludeTheTestSoundAndAShortLoop) {
    ArchiveHandle sound = OpenPack("sound");
    ASSERT_TRUE(sound);
    ASSERT_TRUE(Cue(sound.get(), "se/INS02"));
    bool shortLoop = false;
    for (const CommandWord& c : CommandWords(ScriptText("_start.txt"))) {
        if (c.head != ".S1B" && c.head != ".S2B") continue;
        std::optional<OggInfo> info = Cue(sound.get(), "se/" + c.word);
        ASSERT_TRUE(info) << c.word;
        if (info->seconds < 2.0) shortLoop = true;
    }
    EXPECT_TRUE(shortLoop) << "a looping effect shorter than two seconds";
}

// The game streams in blocks of half a second (the default stream size) and fills the rest of the block
// that holds a loop's end with silence: a loop of whole blocks repeats without a gap.
TEST(DemoSounds, LoopingCuesLastWholeBlocks) {
    ArchiveHandle sound = OpenPack("sound");
    ASSERT_TRUE(sound);
    // A set, so a cue that the script names many times is decoded once. The four tracks count even
    // if the script does not play them.
    std::set<std::string> loops = {"bgm/BGM01", "bgm/BGM02", "bgm/BGM03", "bgm/BGM04"};
    for (const CommandWord& c : CommandWords(ScriptText("_start.txt")))
        if ((c.head == ".WAV" || c.head == ".S1B" || c.head == ".S2B") && c.word != "00")
            loops.insert((c.head == ".WAV" ? "bgm/" : "se/") + c.word);
    EXPECT_GE(loops.size(), 6u);
    for (const std::string& name : loops) {
        std::optional<OggInfo> info = Cue(sound.get(), name);
        ASSERT_TRUE(info) << name;
        // Half a second is rate / 2 frames: 11025 at 22050 Hz, 22050 at 44100 Hz. At 44100 Hz a
        // loop of 441000 frames is 20 whole blocks; a single frame more leaves a remainder of 1
        // and fails.
        EXPECT_EQ(info->frames % (info->rate / 2), 0) << name << ": " << info->frames << " frames";
    }
}

TEST(DemoSounds, EveryCueOfTheScriptExists) {
    ArchiveHandle sound = OpenPack("sound");
    ASSERT_TRUE(sound);
    std::string script = ScriptText("_start.txt");
    std::vector<std::pair<std::string, std::string>> cues;  // kind and name
    const std::set<std::string> kinds = {".WAV", ".VOI", ".S1A", ".S1B", ".S2A", ".S2B"};
    // The dot is cut off, so ".VOI" becomes "VOI", the same kind that the "@" lines below add.
    for (const CommandWord& c : CommandWords(script))
        if (kinds.count(c.head)) cues.emplace_back(c.head.substr(1), c.word);
    // A line "@NAME" has no blank, so CommandWords passes over it and it is gathered here.
    for (const std::string& line : Lines(script))
        if (line.size() > 1 && line[0] == '@' && IsWord(line.substr(1))) cues.emplace_back("VOI", line.substr(1));
    int voices = 0;
    for (const auto& [kind, name] : cues) {
        if (name == "00") continue;
        std::string folder = kind == "WAV" ? "bgm/" : kind == "VOI" ? "voice/" : "se/";
        // Counts each voice cue as often as the script uses it, not the distinct names.
        voices += folder == "voice/";
        EXPECT_TRUE(Cue(sound.get(), folder + name)) << folder << name;
    }
    EXPECT_GT(voices, 10);
    std::optional<OggInfo> test = Cue(sound.get(), "voice/V_TEST");
    ASSERT_TRUE(test);
    EXPECT_GT(test->seconds, 0.5);
}

TEST(DemoSounds, SystemSoundsArePcmWaves) {
    ArchiveHandle system = OpenPack("system");
    ASSERT_TRUE(system);
    for (const char* name : {"SUBMIT.WAV", "CANCEL.WAV"}) {
        std::vector<uint8_t> w = Entry(system.get(), name);
        // 44 bytes are the RIFF header (12), a 16-byte format chunk with its head (24) and the
        // head of the data chunk (8). The check comes first because the iterators below would
        // otherwise run past the end.
        ASSERT_GE(w.size(), 44u) << name;
        EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(w[20] | (w[21] << 8), 1) << name << ": PCM";
        // The fixed offset holds only if the data chunk directly follows a format chunk of 16
        // bytes.
        EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    }
}

}  // namespace
}  // namespace demo_test
