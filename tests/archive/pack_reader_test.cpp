/*
 * Checks what a reader of valid packs answers through both the Archive functions and the archive
 * object's own methods. PackKinds writes one fixed set of files for each mix of kind, scrambling
 * and deflating, opens the pack in SetUp and lets each test look up, select, read, map or extract
 * from it. Kind 3 has no folders, so tests choose between tree and flat names through IsTree. The
 * tests after it build small packs of their own for name length limits, for raw data that looks
 * deflated and for input PackWriter must refuse.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <tuple>

#include "archive/archive.h"
#include "archive/archive_pack.h"
#include "archive/mapped_file.h"
#include "pack_fixture.h"
#include "platform/file.h"

namespace {

using archive_test::FileList;
using archive_test::LoadText;
using archive_test::PatternBytes;
using archive_test::RaisedMessage;
using archive_test::WritePack;

// Lookup spellings and the file each must find.
struct Lookup {
    const char* query;
    // Must be spelled exactly as in the file list, because Content compares it with case.
    const char* stored;
};

const std::string kStart = "start script\n";
const std::string kPicture = PatternBytes(3000, 1);  // spans two sectors
const std::string kSound = PatternBytes(2100, 2);
// At 5000 bytes it needs eight reads of 700 in the streaming test and has room for two sector
// steps in the seek test.
const std::string kDeep = PatternBytes(5000, 3);
const std::string kJapanese = "テキスト\n";

// The names mix case and nest folders to two levels. In Shift-JIS the second byte of ソ is 0x5C,
// the code of '\\', so a look-up that swapped separators byte by byte would split that name in the
// middle. The empty file is there for the tests of zero-length entries.
FileList TreeFiles() {
    return {{"_start.txt", kStart},       {"bg/BG01.png", kPicture},     {"bgm/Theme.ogg", kSound},
            {"bg/sub/Deep.bin", kDeep},   {"bg/x背景ソ.txt", kJapanese}, {"empty.dat", ""},
            {"se/Click.WAV", "RIFFsmall"}};
}

// The same contents as TreeFiles without the folders, so tests can expect kPicture or kSound for
// any kind.
FileList FlatFiles() {
    return {{"_start.txt", kStart},     {"BG01.png", kPicture}, {"Theme.ogg", kSound},     {"Deep.bin", kDeep},
            {"x背景ソ.txt", kJapanese}, {"empty.dat", ""},      {"Click.WAV", "RIFFsmall"}};
}

// Covers changed case in file and folder names, '\\' for '/', and both separators in one query.
const Lookup kTreeLookups[] = {
    {"_start.txt", "_start.txt"},
    {"_START.TXT", "_start.txt"},
    {"bg/bg01.png", "bg/BG01.png"},
    {"BG\\BG01.PNG", "bg/BG01.png"},
    {"bgm/theme.ogg", "bgm/Theme.ogg"},
    {"bg/SUB/deep.bin", "bg/sub/Deep.bin"},
    {"bg\\sub/DEEP.BIN", "bg/sub/Deep.bin"},
    {"bg/X背景ソ.TXT", "bg/x背景ソ.txt"},
    {"se/click.wav", "se/Click.WAV"},
};

const Lookup kFlatLookups[] = {
    {"_start.txt", "_start.txt"}, {"_START.TXT", "_start.txt"}, {"bg01.png", "BG01.png"},
    {"THEME.OGG", "Theme.ogg"},   {"deep.BIN", "Deep.bin"},     {"X背景ソ.txt", "x背景ソ.txt"},
};

// A leading or doubled separator, a folder by itself, a file used as a folder and a file sought
// outside its folder must all miss.
const char* const kTreeMissing[] = {"bg01.png", "bg/nothing.png",  "/bg/BG01.png",      "bg//BG01.png",
                                    "bg",       "bgm/Theme.ogg/x", "nofolder/BG01.png", "bg/sub",
                                    ""};
// "BG01.pn" is one character short of a stored name, so matching on a prefix would be caught.
const char* const kFlatMissing[] = {"bg/BG01.png", "nothing.png", "BG01.pn", ""};

// Every kind, scrambled or not, raw or deflated.
class PackKinds : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {
protected:
    void SetUp() override {
        auto [kind, scramble, deflate] = GetParam();
        options_ = {kind, scramble, deflate};
        files_ = kind == 3 ? FlatFiles() : TreeFiles();
        path_ = WritePack(dir_, "test.saf", options_, files_);
        archive_.reset(OpenArchive(path_.c_str()));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use archive_
        // without checking it.
        ASSERT_NE(archive_, nullptr);
    }

    // The reference points into files_ and lives as long as the fixture. An unknown name throws,
    // which exposes a mistyped look-up table instead of comparing with nothing.
    const std::string& Content(const char* stored) const {
        for (const auto& [path, bytes] : files_)
            if (path == stored) return bytes;
        throw std::logic_error("no such fixture file");
    }

    bool IsTree() const { return options_.kind != 3; }

    // Members are destroyed in reverse order, so archive_ is released before dir_, the folder that
    // holds its file.
    test_support::TempDir dir_;
    PackOptions options_;
    FileList files_;
    std::string path_;
    ArchiveHandle archive_;
};

TEST_P(PackKinds, EveryFileLoadsWhole) {
    for (const auto& [path, bytes] : files_) {
        // Loading an empty entry raises, which EmptyEntryRaisesFileNotFound checks.
        if (bytes.empty()) continue;
        EXPECT_EQ(LoadText(archive_.get(), path.c_str()), bytes) << path;
    }
}

TEST_P(PackKinds, LookupsIgnoreCaseAndTakeEitherSeparator) {
    // The two tables differ in length and so in type; copying them into vectors gives both
    // branches one type.
    auto lookups = IsTree() ? std::vector<Lookup>(std::begin(kTreeLookups), std::end(kTreeLookups))
                            : std::vector<Lookup>(std::begin(kFlatLookups), std::end(kFlatLookups));
    for (const Lookup& lookup : lookups)
        EXPECT_EQ(LoadText(archive_.get(), lookup.query), Content(lookup.stored)) << lookup.query;
}

TEST_P(PackKinds, MissingNamesAndFoldersAreNotEntries) {
    auto missing = IsTree() ? std::vector<const char*>(std::begin(kTreeMissing), std::end(kTreeMissing))
                            : std::vector<const char*>(std::begin(kFlatMissing), std::end(kFlatMissing));
    for (const char* query : missing) {
        EXPECT_EQ(ArchiveEntryExists(archive_.get(), query), 0) << query;
        EXPECT_EQ(ArchiveSelectEntry(archive_.get(), query), 0u) << query;
        // A select that fails must leave no current entry, or a later read would go on with a file
        // nobody asked for.
        EXPECT_EQ(archive_->GetCurrentEntry(), nullptr) << query;
    }
}

TEST_P(PackKinds, SelectAnswersUnpackedSizeForDeflatedAndStoredSizeForRaw) {
    const char* picture = IsTree() ? "bg/BG01.png" : "BG01.png";
    const char* sound = IsTree() ? "bgm/Theme.ogg" : "Theme.ogg";
    const char* wave = IsTree() ? "se/Click.WAV" : "Click.WAV";
    EXPECT_EQ(ArchiveSelectEntry(archive_.get(), picture), kPicture.size());
    const ArchiveDirEntry* record = archive_->GetCurrentEntry();
    ASSERT_NE(record, nullptr);
    // The record shows how the entry is stored: an unpackedSize of 0 means raw, with storedSize as
    // the real length. When deflated, unpackedSize is the real 3000 and storedSize the packed
    // length. ArchiveSelectEntry answers 3000 either way.
    if (options_.deflate) {
        EXPECT_EQ(record->unpackedSize, kPicture.size());
        EXPECT_NE(record->storedSize, kPicture.size());
    } else {
        EXPECT_EQ(record->unpackedSize, 0u);
        EXPECT_EQ(record->storedSize, kPicture.size());
    }
    // Sounds stream and are stored raw whatever the options.
    for (const char* name : {sound, wave}) {
        EXPECT_NE(ArchiveSelectEntry(archive_.get(), name), 0u) << name;
        EXPECT_EQ(archive_->GetUnpackedSize(), 0u) << name;
    }
    EXPECT_EQ(ArchiveSelectEntry(archive_.get(), "missing.png"), 0u);
}

// An entry that exists with no bytes gives the same message as one that does not exist, so callers
// of the loader cannot tell them apart. ArchiveEntryExists and ExtractEntry do not treat it as
// missing.
TEST_P(PackKinds, EmptyEntryRaisesFileNotFound) {
    EXPECT_EQ(RaisedMessage([&] { LoadText(archive_.get(), "empty.dat"); }), "File not found 'empty.dat'.");
    EXPECT_EQ(RaisedMessage([&] { LoadText(archive_.get(), "nothing.dat"); }), "File not found 'nothing.dat'.");
}

TEST_P(PackKinds, TextGetsOneMoreByteThatIsNul) {
    uint32_t size = 0;
    ArchiveBuffer text(reinterpret_cast<uint8_t*>(LoadArchiveText(archive_.get(), "_start.txt", nullptr, &size)));
    // The answered size counts the added NUL: 13 bytes of script give 14.
    ASSERT_EQ(size, kStart.size() + 1);
    EXPECT_EQ(std::memcmp(text.get(), kStart.data(), kStart.size()), 0);
    EXPECT_EQ(text[kStart.size()], 0);
}

// Reads 5000 bytes in pieces of 700, so seven pieces give 4900 and the eighth reaches the end.
// Only a deflated entry may end the loop by answering 0; a raw one ends when enough bytes have
// come.
TEST_P(PackKinds, ReadCurrentStreamsInPiecesNeverPastN) {
    const char* name = IsTree() ? "bg/sub/Deep.bin" : "Deep.bin";
    ASSERT_EQ(ArchiveSelectEntry(archive_.get(), name), kDeep.size());
    std::string streamed;
    for (;;) {
        // A guard byte after the asked range must stay untouched.
        uint8_t piece[701];
        std::memset(piece, 0xCC, sizeof piece);
        uint32_t got = ArchiveReadCurrent(archive_.get(), piece, 700);
        ASSERT_EQ(piece[700], 0xCC);
        if (options_.deflate && got == 0) break;
        streamed.append(reinterpret_cast<char*>(piece), got);
        if (streamed.size() >= kDeep.size()) break;
    }
    // The last piece may carry bytes from after the entry, so only the first 5000 are compared.
    EXPECT_EQ(streamed.substr(0, kDeep.size()), kDeep);
}

TEST_P(PackKinds, SeekSectorMovesWithinTheEntry) {
    const char* name = IsTree() ? "bg/sub/Deep.bin" : "Deep.bin";
    ASSERT_NE(ArchiveSelectEntry(archive_.get(), name), 0u);
    uint32_t start = ArchiveTell(archive_.get());
    // Entries start on a sector boundary, which is what lets SeekSector count in whole sectors.
    EXPECT_EQ(start % kSectorSize, 0u);
    // The second argument says where to count from: 1 is the current position and 0 the start of
    // the entry. The answer is the new sector within the entry, so two steps of one give 1 and
    // then 2.
    EXPECT_EQ(archive_->SeekSector(1, 1), 1);
    EXPECT_EQ(ArchiveTell(archive_.get()), start + kSectorSize);
    EXPECT_EQ(archive_->SeekSector(1, 1), 2);
    EXPECT_EQ(archive_->SeekSector(0, 0), 0);
    EXPECT_EQ(ArchiveTell(archive_.get()), start);
    EXPECT_EQ(archive_->SeekSector(3, 2), 0);  // unknown whence does not move
    EXPECT_EQ(ArchiveTell(archive_.get()), start);
}

TEST_P(PackKinds, ExtractWritesTheUnpackedBytes) {
    const char* name = IsTree() ? "bg/BG01.png" : "BG01.png";
    std::string out = dir_.Path() + "/out.png";
    // ExtractEntry answers a code instead of raising: 0 for success, 1 for a missing entry and 2
    // for an output that cannot be created.
    EXPECT_EQ(archive_->ExtractEntry(name, out.c_str()), 0);
    auto bytes = archive_test::ReadFileBytes(out);
    EXPECT_EQ(archive_test::FromBytes(bytes.data(), bytes.size()), kPicture);
    EXPECT_EQ(archive_->ExtractEntry("missing.png", out.c_str()), 1);
    EXPECT_EQ(archive_->ExtractEntry(name, (dir_.Path() + "/no/such/folder/x").c_str()), 2);
    std::string empty = dir_.Path() + "/empty.out";
    // Unlike loading, extracting an empty entry succeeds and leaves an empty file.
    EXPECT_EQ(archive_->ExtractEntry("empty.dat", empty.c_str()), 0);
    EXPECT_TRUE(archive_test::ReadFileBytes(empty).empty());
}

TEST_P(PackKinds, MapEntryCoversTheStoredBytes) {
    // Mapping gives the bytes as they lie in the pack. A sound is used because it is stored raw
    // even with deflate on, so they equal the original for each parameter set.
    const char* name = IsTree() ? "bgm/Theme.ogg" : "Theme.ogg";
    std::unique_ptr<MappedFile> mapping = archive_->MapEntry(name);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(archive_test::FromBytes(mapping->Data(), mapping->Length()), kSound);
    EXPECT_EQ(archive_->MapEntry("missing.ogg"), nullptr);
}

TEST_P(PackKinds, ReadByNameReadsRawFromTheFirstByte) {
    const char* name = IsTree() ? "bgm/Theme.ogg" : "Theme.ogg";
    std::string buffer(kSound.size(), '\0');
    // Starts at 1 so that both the size of the hit and the 0 of the miss must have been written by
    // the call.
    uint32_t size = 1;
    EXPECT_EQ(archive_->ReadByName(name, buffer.data(), 0, &size), buffer.data());
    EXPECT_EQ(size, kSound.size());
    EXPECT_EQ(buffer, kSound);
    EXPECT_EQ(archive_->ReadByName("missing", buffer.data(), 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// The names are 400 and 300 characters long, well past the 12, 20 and 31 that the kinds allow, so
// copying them whole into a name field would overrun it.
TEST_P(PackKinds, QueriesLongerThanEveryFieldAreCutSafely) {
    std::string longName(400, 'q');
    std::string longFolder = std::string(300, 'f') + "/x.txt";
    EXPECT_EQ(ArchiveEntryExists(archive_.get(), longName.c_str()), 0);
    EXPECT_EQ(ArchiveEntryExists(archive_.get(), longFolder.c_str()), 0);
}

TEST_P(PackKinds, ScramblingChangesTheBytesButNotTheLookups) {
    PackOptions other = options_;
    other.scramble = !options_.scramble;
    std::string otherPath = WritePack(dir_, "other.saf", other, files_);
    auto mine = archive_test::ReadFileBytes(path_);
    auto theirs = archive_test::ReadFileBytes(otherPath);
    // Scrambling changes bytes in place and adds none, so the two packs have the same length.
    ASSERT_EQ(mine.size(), theirs.size());
    // The flag in the first byte tells the two apart, while bytes 8 to 63 must differ because the
    // directory data itself is changed.
    EXPECT_NE(mine[0] & kFlagScrambled, theirs[0] & kFlagScrambled);
    EXPECT_NE(std::vector<uint8_t>(mine.begin() + 8, mine.begin() + 64),
              std::vector<uint8_t>(theirs.begin() + 8, theirs.begin() + 64));
    ArchiveHandle reopened(OpenArchive(otherPath.c_str()));
    for (const auto& [path, bytes] : files_) {
        if (!bytes.empty()) {
            EXPECT_EQ(LoadText(reopened.get(), path.c_str()), bytes) << path;
        }
    }
}

TEST_P(PackKinds, DirectoryCountsEveryRecord) {
    int32_t count = 0;
    EXPECT_NE(ArchiveGetDirectory(archive_.get(), &count), nullptr);
    // Tree kinds add the root and the folders bg, bg/sub, bgm and se.
    EXPECT_EQ(count, static_cast<int32_t>(files_.size() + (IsTree() ? 5 : 0)));
    // A pack is one open file rather than a folder on disk, so it has a file handle and no folder
    // path.
    EXPECT_EQ(ArchiveGetFolderPath(archive_.get()), nullptr);
    EXPECT_NE(ArchiveGetFileHandle(archive_.get()), nullptr);
}

// Gtest takes only letters, digits and underscores in these names. Kind 5 with scrambling and
// without deflating becomes Kind5ScrambledRaw.
std::string KindName(const ::testing::TestParamInfo<PackKinds::ParamType>& info) {
    auto [kind, scramble, deflate] = info.param;
    return "Kind" + std::to_string(kind) + (scramble ? "Scrambled" : "Plain") + (deflate ? "Deflated" : "Raw");
}

// Four kinds, scrambled or not, deflated or not: each PackKinds test runs 16 times.
INSTANTIATE_TEST_SUITE_P(AllKinds, PackKinds,
                         ::testing::Combine(::testing::Values(3, 4, 5, 6), ::testing::Bool(), ::testing::Bool()),
                         KindName);

// Name fields of kinds 3 to 5 are fixed width: a longer query matches on its first characters.
TEST(PackNames, LongQueriesMatchOnTheFieldWidth) {
    test_support::TempDir dir;
    struct Case {
        int kind;
        const char* stored;
        const char* query;
        bool found;
    };
    // "abcdefgh.txt" has 12 characters and fills the field of kind 4, so the query's "MORE" is cut
    // off and it matches. Kind 5 compares 20 characters: there the 16 of "abcdefgh.txtMORE" fit
    // whole and do not match, while a 20-character name followed by ".bak" does. Kind 6 compares
    // the whole name. A query shorter than the stored name misses.
    const Case cases[] = {
        {3, "a.txt", "A.TXT", true},
        {3, "abcdefgh.txt", "abcdefgh.txtMORE", true},
        {4, "abcdefgh.txt", "abcdefgh.txtMORE", true},
        {4, "abcdefgh.txt", "abcdefgh.tx", false},
        {5, "abcdefghijklmnop.txt", "ABCDEFGHIJKLMNOP.TXT", true},
        {5, "abcdefghijklmnop.txt", "abcdefghijklmnop.txt.bak", true},
        {5, "abcdefgh.txt", "abcdefgh.txtMORE", false},
        {6, "abcdefgh.txt", "abcdefgh.txtMORE", false},
        {6, "a-rather-long-file-name-of-kind-six.txt", "A-RATHER-LONG-FILE-NAME-OF-KIND-SIX.TXT", true},
    };
    for (const Case& c : cases) {
        // Each round rewrites the same file, which works because the handle of the round before
        // has already been released.
        std::string path = WritePack(dir, "names.saf", {c.kind, false, false}, {{c.stored, "data"}});
        ArchiveHandle archive(OpenArchive(path.c_str()));
        EXPECT_EQ(ArchiveEntryExists(archive.get(), c.query), c.found ? 1 : 0)
            << "kind " << c.kind << " " << c.stored << " / " << c.query;
    }
}

// The second query has 32 characters and its first 31 equal the stored folder. Cutting it to the
// limit, as the file names of kinds 3 to 5 are cut, would find the wrong folder, so it has to
// miss.
TEST(PackNames, KindSixFolderComponentsOver31CharactersAreNotFound) {
    test_support::TempDir dir;
    std::string folder31(31, 'f');
    std::string path = WritePack(dir, "k6.saf", {6, false, false}, {{folder31 + "/a.txt", "data"}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    EXPECT_EQ(ArchiveEntryExists(archive.get(), (folder31 + "/a.txt").c_str()), 1);
    EXPECT_EQ(ArchiveEntryExists(archive.get(), (folder31 + "f/a.txt").c_str()), 0);
}

TEST(PackNames, RawEntryIsReadAsStoredEvenWhenItLooksDeflated) {
    test_support::TempDir dir;
    std::string plain = "this text is stored raw";
    std::string deflated(128, '\0');
    // compress reads this as the room in the buffer and writes back the length it used. 128 bytes
    // are ample for 23 bytes of text, and resize then drops the unused tail.
    uLongf size = deflated.size();
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
             plain.size());
    deflated.resize(size);
    std::string path = WritePack(dir, "raw.saf", {6, false, false}, {{"looks.z", deflated}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    // Whether to inflate is decided by the directory record, not by what the data looks like, so
    // the zlib stream comes back untouched.
    EXPECT_EQ(LoadText(archive.get(), "looks.z"), deflated);
}

// Build must answer false and give a reason for each path. Most cases break a length limit or a
// rule of the kind; '..', '\\' and an empty part are refused because a path with them has no
// single clear meaning as a stored name.
TEST(PackWriterRules, RefusesWhatAKindCannotHold) {
    struct Case {
        int kind;
        const char* path;
    };
    const Case cases[] = {
        {3, "bg/a.png"},           // no folders in kind 3
        {4, "averyverylongname"},  // longer than 12
        {4, "背景.png"},           // a first byte of 128 or more is the folder mark
        {5, "name-longer-than-twenty.png"},
        {6, "a-folder-name-longer-than-31-bytes/x.png"},
        {6, "a/../b.png"},
        {6, "a\\b.png"},
        {6, "a//b.png"},
        {4, "trailing "},
    };
    for (const Case& c : cases) {
        PackWriter writer({c.kind, false, false});
        writer.AddFile(c.path, {1, 2, 3});
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(writer.Build(&bytes, &error)) << c.kind << " " << c.path;
        EXPECT_NE(error, "") << c.path;
    }
    // Look-ups ignore case, so of two names that differ only in case the second could never be
    // reached. The writer refuses the pair.
    PackWriter twice({6, false, false});
    twice.AddFile("Same.txt", {1});
    twice.AddFile("SAME.TXT", {2});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(twice.Build(&bytes, &error));
}

}  // namespace
