/*
 * Feeds damaged packs to the archive reader and checks how it fails. MakeDamagedPacks writes
 * ready-made cases into a temporary folder, and badEntry splits them: empty means the directory
 * itself is broken and OpenArchive must raise, while a name means the pack opens and only that
 * entry fails to decode. The parameterised test starts from valid packs instead, cuts or flips
 * their bytes in memory, writes each variant to bad.saf and hands it to ExerciseEverything. That
 * part has no expected values: getting through the calls without a crash is the check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "archive/archive.h"
#include "archive/archive_pack.h"
#include "damaged_packs.h"
#include "pack/pack_listing.h"
#include "pack_fixture.h"

namespace {

using archive_test::DamagedPack;
using archive_test::LoadText;
using archive_test::RaisedMessage;

// What decoding the bad entry of each fixture must say ("" = zlib's own text).
const std::map<std::string, std::string> kInflateTexts = {
    {"pack_inflate_stream_cut", "truncated stream"},
    {"pack_inflate_ends_before_its_size", "size mismatch"},
    {"pack_inflate_longer_than_its_size", "size mismatch"},
    {"pack_inflate_garbage", ""},
};

TEST(DamagedPack, BrokenDirectoriesAreRefusedAtOpenNamingThePack) {
    test_support::TempDir dir;
    int refused = 0;
    for (const DamagedPack& pack : archive_test::MakeDamagedPacks(dir)) {
        // Packs with a named bad entry have a readable directory and must open, so
        // BadStreamsRaiseTheKindsInflateError takes those.
        if (!pack.badEntry.empty()) continue;
        ++refused;
        // The handle is closed inside the lambda, so a pack that opens by mistake gives "" here
        // and fails the comparison without leaking.
        EXPECT_EQ(RaisedMessage([&] { CloseArchive(OpenArchive(pack.path.c_str())); }),
                  "ArchiveOpen: broken archive '" + pack.path + "'.")
            << pack.name << " kind " << pack.kind;
    }
    // Without this floor the test would pass even if the fixture list came back empty or held only
    // bad streams.
    EXPECT_GE(refused, 30);
}

TEST(DamagedPack, BadStreamsRaiseTheKindsInflateError) {
    test_support::TempDir dir;
    for (const DamagedPack& pack : archive_test::MakeDamagedPacks(dir)) {
        if (pack.badEntry.empty()) continue;
        SCOPED_TRACE(pack.name + " kind " + std::to_string(pack.kind));
        ArchiveHandle archive(OpenArchive(pack.path.c_str()));
        ASSERT_NE(archive, nullptr);
        // The message starts with the reader's name, which depends on the kind, so the prefix is
        // built per pack.
        std::string prefix = std::string(archive_test::ReaderNameOfKind(pack.kind)) + "::ReadDecode: inflate error '";
        std::string message = RaisedMessage([&] { LoadText(archive.get(), pack.badEntry.c_str()); });
        // rfind with position 0 can only match at the start, which makes this a starts-with test.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        // at() throws when a stream fixture has no row in kInflateTexts, so a new fixture needs
        // its text added there.
        const std::string& text = kInflateTexts.at(pack.name);
        if (!text.empty()) {
            EXPECT_EQ(message, prefix + text + "' in '" + pack.badEntry + "' of '" + pack.path + "'.");
        }
        // The other entries still load.
        EXPECT_EQ(LoadText(archive.get(), "text.txt"), "some text");

        std::string out = dir.Path() + "/extracted.bin";
        // Extraction reports the same decode failure as return code 3 instead of raising, and must
        // remove what it had already written.
        EXPECT_EQ(archive->ExtractEntry(pack.badEntry.c_str(), out.c_str()), 3);
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "a partial output was left behind";
    }
}

TEST(DamagedPack, RawEntryCutShortAfterOpenRaisesAReadError) {
    test_support::TempDir dir;
    std::string big = archive_test::PatternBytes(9000, 4);
    std::string path = archive_test::WritePack(dir, "cut.saf", {6, false, false}, {{"a.txt", "a"}, {"big", big}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    // The open archive has already read its directory. Only 4196 bytes remain, fewer than the 9000
    // of "big", so its read must run out wherever the entry starts.
    ASSERT_EQ(truncate(path.c_str(), 4096 + 100), 0);
    EXPECT_EQ(RaisedMessage([&] { LoadText(archive.get(), "big"); }), "ArchiveRead: read error 'big'.");
    // Starting from 7 proves that the failing ReadByName writes the zero itself.
    uint32_t size = 7;
    std::string buffer(9000, '\0');
    EXPECT_EQ(archive->ReadByName("big", buffer.data(), 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Every entry of whatever opens is loaded, read in pieces, mapped and extracted: nothing may crash or
// read out of bounds (the sanitizer build runs this too), every failure is an error record.
void ExerciseEverything(const std::string& path, const std::string* scratch) {
    ArchiveHandle archive;
    try {
        archive.reset(OpenArchive(path.c_str()));
    } catch (const ExceptionHandle&) {
        // Refusing a damaged pack at open is a good outcome, so there is nothing more to try.
        return;
    }
    auto* pack = dynamic_cast<Archive3*>(archive.get());
    if (!pack) return;
    std::vector<PackFile> files;
    std::string error;
    // The result is ignored on purpose of coverage: the loop takes whatever entries the listing
    // left in files.
    ListPackFiles(*pack, &files, &error);
    for (const PackFile& file : files) {
        const char* name = file.path.c_str();
        try {
            ArchiveBuffer data(LoadArchiveEntry(archive.get(), name, nullptr, nullptr));
        } catch (const ExceptionHandle&) {
        }
        // Each call has its own try block, so an entry that raises in one way of reading still
        // goes through the others.
        try {
            if (ArchiveSelectEntry(archive.get(), name)) {
                uint8_t piece[512];
                ArchiveReadCurrent(archive.get(), piece, sizeof piece);
            }
        } catch (const ExceptionHandle&) {
        }
        archive->MapEntry(name);
        // Extraction syncs its output to disk: only some cases take that time, on one entry.
        if (scratch && &file == &files.front()) archive->ExtractEntry(name, scratch->c_str());
    }
}

class MutatedPacks : public ::testing::TestWithParam<int> {};

TEST_P(MutatedPacks, TruncatedAndByteMutatedPacksNeverCrash) {
    int kind = GetParam();
    test_support::TempDir dir;
    archive_test::FileList files = {{"a.txt", "alpha"},
                                    {"d/b.bin", archive_test::PatternBytes(3000, 7)},
                                    {"d/e/c.ogg", archive_test::PatternBytes(2500, 8)},
                                    {"d/e/z.txt", std::string(4000, 'z')}};
    // Kind 3 has no folders, so its names are flat. The new list copies files[1] and files[2]
    // before the assignment replaces them.
    if (kind == 3) files = {{"a.txt", "alpha"}, {"b.bin", files[1].second}, {"c.ogg", files[2].second}};
    std::string scratch = dir.Path() + "/scratch.out";
    int cases = 0;
    for (bool scramble : {false, true}) {
        for (bool deflate : {false, true}) {
            std::string good = archive_test::WritePack(dir, "good.saf", {kind, scramble, deflate}, files);
            std::vector<uint8_t> bytes = archive_test::ReadFileBytes(good);
            std::string bad = dir.Path() + "/bad.saf";
            // Cut at every length through the header and directory, then every so often.
            for (size_t length = 0; length < bytes.size(); length += length < 300 ? 1 : 97) {
                archive_test::WriteFileBytes(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
                // Cases 64, 128, 192 and so on get the scratch path; for the rest the remainder is
                // not zero and extraction is skipped.
                ExerciseEverything(bad, ++cases % 64 ? nullptr : &scratch);
            }
            // Flip bits of every directory byte, and of some data bytes.
            for (size_t at = 0; at < bytes.size(); at += at < 300 ? 1 : 211) {
                // The masks flip the lowest bit, the highest bit and all eight: 0x41 becomes 0x40,
                // 0xC1 and 0xBE. XOR with a nonzero mask cannot leave the byte as it was.
                for (uint8_t mask : {0x01, 0x80, 0xFF}) {
                    std::vector<uint8_t> mutated = bytes;
                    mutated[at] ^= mask;
                    archive_test::WriteFileBytes(bad, mutated);
                    ExerciseEverything(bad, ++cases % 64 ? nullptr : &scratch);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MutatedPacks, ::testing::Values(3, 4, 5, 6));

}  // namespace
