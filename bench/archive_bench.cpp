// Opening a pack of 10,000 entries and looking every one up; loading a 10 MB deflated entry through the
// archive against plain zlib uncompress of the same stored bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "pack/pack_writer.h"

namespace {

// Times archive opening, entry lookup and deflated loading on packs that the program writes
// itself. One shared fixture builds five packs in a temporary folder on the first call to Packs()
// and remembers the entry names. The benchmarks make that call before their timed loops, so
// writing the packs isn't measured. Opening and lookup reopen the pack in every round, while the
// load benchmark keeps one archive open and repeats only the load.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr size_t kBigSize = 10 * 1024 * 1024;
constexpr int kVoices = 50000;

// Owns the temporary folder and the names needed to find the entries again. The constructor writes
// everything and the public accessors are const, so the benchmarks can share one instance.
class BenchPacks {
public:
    BenchPacks() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orventis-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends
        // in a zero byte.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder_ = name.data();

        PackWriter tree({6, true, false});
        PackWriter flat({3, true, false});
        for (int f = 0; f < kFolders; ++f) {
            for (int i = 0; i < kFilesPerFolder; ++i) {
                // Numbers run on across folders, so file names stay unique in the flat pack, which
                // has no folder part. With f = 3 and i = 7 the flat name is e307.bin, the tree
                // name is folder3/e307.bin and the content bytes are 7 and 3.
                std::string file = std::string("e").append(std::to_string(f * kFilesPerFolder + i)).append(".bin");
                std::string path = std::string("folder").append(std::to_string(f)).append("/").append(file);
                tree.AddFile(path, {static_cast<uint8_t>(i), static_cast<uint8_t>(f)});
                flat.AddFile(file, {static_cast<uint8_t>(i), static_cast<uint8_t>(f)});
                treeNames_.push_back(path);
                flatNames_.push_back(file);
            }
        }
        Write(tree, "tree.saf");
        Write(flat, "flat.saf");

        // A voice folder as real titles have them: 50,000 files in one folder.
        PackWriter voices({6, true, false});
        PackWriter flatVoices({3, true, false});
        for (int i = 0; i < kVoices; ++i) {
            std::string file = std::string("v").append(std::to_string(i)).append(".ogg");
            // Two bytes per entry here too, because the check in OpenAndLookUpEvery relies on it.
            // The cast keeps the low byte of i, so v256.ogg starts with 0 again.
            voices.AddFile("voice/" + file, {static_cast<uint8_t>(i), 1});
            flatVoices.AddFile(file, {static_cast<uint8_t>(i), 1});
            voiceNames_.push_back("voice/" + file);
            flatVoiceNames_.push_back(file);
        }
        Write(voices, "voices.saf");
        Write(flatVoices, "flat_voices.saf");

        // Script-like text: compresses about as well as the game's data does.
        big_.resize(kBigSize);
        uint32_t x = 12345;
        // The fixed seed gives the same bytes in each run. About one time in eight the top three
        // bits of x are zero and a pseudo-random byte goes in; otherwise a character of the
        // 20-character phrase does. At i = 0, x becomes 3554416254, whose top three bits are 6, so
        // the byte is 't'.
        for (size_t i = 0; i < kBigSize; ++i) {
            x = x * 1103515245u + 12345u;
            big_[i] =
                (x >> 29) == 0 ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>("the quick brown fox "[i % 20]);
        }
        PackWriter deflated({6, false, true});
        deflated.AddFile("big.bin", big_);
        Write(deflated, "big.saf");
    }
    ~BenchPacks() { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return folder_ + "/" + name; }
    const std::vector<std::string>& TreeNames() const { return treeNames_; }
    const std::vector<std::string>& FlatNames() const { return flatNames_; }
    const std::vector<std::string>& VoiceNames() const { return voiceNames_; }
    const std::vector<std::string>& FlatVoiceNames() const { return flatVoiceNames_; }

private:
    void Write(const PackWriter& writer, const char* name) {
        std::string error;
        // Without its pack a benchmark has nothing to measure, so a failed write ends the program.
        if (!writer.Write(Path(name), &error)) std::abort();
    }

    std::string folder_;
    std::vector<std::string> treeNames_;
    std::vector<std::string> flatNames_;
    std::vector<std::string> voiceNames_;
    std::vector<std::string> flatVoiceNames_;
    std::vector<uint8_t> big_;
};

const BenchPacks& Packs() {
    static const BenchPacks packs;
    return packs;
}

void OpenAndLookUpEvery(benchmark::State& state, const char* pack, const std::vector<std::string>& names) {
    std::string path = Packs().Path(pack);
    for (auto _ : state) {
        // The handle goes out of scope at the end of each round, so closing the archive is timed
        // too.
        ArchiveHandle archive(OpenArchive(path.c_str()));
        uint64_t total = 0;
        for (const std::string& name : names) total += ArchiveSelectEntry(archive.get(), name.c_str());
        // With two bytes in each entry the sizes must add up to twice the number of names, 20,000
        // for 10,000 names.
        if (total != 2 * names.size()) state.SkipWithError("lookup failed");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_OpenPack10000(benchmark::State& state) {
    std::string path = Packs().Path("tree.saf");
    for (auto _ : state) {
        ArchiveHandle archive(OpenArchive(path.c_str()));
        benchmark::DoNotOptimize(archive.get());
    }
}
BENCHMARK(BM_OpenPack10000)->Unit(benchmark::kMicrosecond);

void BM_OpenAndLookUpEveryEntry_Kind6Tree(benchmark::State& state) {
    OpenAndLookUpEvery(state, "tree.saf", Packs().TreeNames());
}
BENCHMARK(BM_OpenAndLookUpEveryEntry_Kind6Tree)->Unit(benchmark::kMillisecond);

void BM_OpenAndLookUpEveryEntry_Kind3Flat(benchmark::State& state) {
    OpenAndLookUpEvery(state, "flat.saf", Packs().FlatNames());
}
BENCHMARK(BM_OpenAndLookUpEveryEntry_Kind3Flat)->Unit(benchmark::kMillisecond);

void OpenOnly(benchmark::State& state, const char* pack) {
    std::string path = Packs().Path(pack);
    for (auto _ : state) {
        ArchiveHandle archive(OpenArchive(path.c_str()));
        benchmark::DoNotOptimize(archive.get());
    }
}

void BM_OpenPack50000InOneFolder_Kind6(benchmark::State& state) { OpenOnly(state, "voices.saf"); }
BENCHMARK(BM_OpenPack50000InOneFolder_Kind6)->Unit(benchmark::kMicrosecond);

void BM_OpenPack50000_Kind3(benchmark::State& state) { OpenOnly(state, "flat_voices.saf"); }
BENCHMARK(BM_OpenPack50000_Kind3)->Unit(benchmark::kMicrosecond);

void BM_OpenAndLookUpEveryEntry_50000InOneFolder_Kind6(benchmark::State& state) {
    OpenAndLookUpEvery(state, "voices.saf", Packs().VoiceNames());
}
BENCHMARK(BM_OpenAndLookUpEveryEntry_50000InOneFolder_Kind6)->Unit(benchmark::kMillisecond);

void BM_OpenAndLookUpEveryEntry_50000_Kind3(benchmark::State& state) {
    OpenAndLookUpEvery(state, "flat_voices.saf", Packs().FlatVoiceNames());
}
BENCHMARK(BM_OpenAndLookUpEveryEntry_50000_Kind3)->Unit(benchmark::kMillisecond);

void BM_LoadDeflatedEntry10MB(benchmark::State& state) {
    ArchiveHandle archive(OpenArchive(Packs().Path("big.saf").c_str()));
    std::unique_ptr<uint8_t[]> out(new uint8_t[kBigSize]);
    for (auto _ : state) {
        // Reset in each round, so a load that leaves the size untouched fails the check instead of
        // passing on an old value.
        uint32_t size = 0;
        LoadArchiveEntry(archive.get(), "big.bin", out.get(), &size);
        if (size != kBigSize) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
}
BENCHMARK(BM_LoadDeflatedEntry10MB)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress10MB(benchmark::State& state) {
    ArchiveHandle archive(OpenArchive(Packs().Path("big.saf").c_str()));
    std::unique_ptr<MappedFile> stored = archive->MapEntry("big.bin");
    // Copied before the timing, so the loop inflates from ordinary memory and doesn't touch the
    // archive.
    std::vector<uint8_t> in(stored->Data(), stored->Data() + stored->Length());
    std::unique_ptr<uint8_t[]> out(new uint8_t[kBigSize]);
    for (auto _ : state) {
        // uncompress reads the room in the buffer from size and stores the length written there,
        // so it is set again before each call.
        uLongf size = kBigSize;
        if (uncompress(out.get(), &size, in.data(), in.size()) != Z_OK || size != kBigSize)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
    state.counters["stored_bytes"] = static_cast<double>(in.size());
}
BENCHMARK(BM_ZlibUncompress10MB)->Unit(benchmark::kMillisecond);

}  // namespace
