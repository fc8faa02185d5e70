/*
 * Reads a plain folder through the same calls that serve packs. Each fixture test gets a fresh
 * folder tree with an archive opened on its "data" part, and one file is left outside that part as
 * bait for paths that climb out. The tests follow an entry from selection through seeking,
 * reading, mapping and extracting, and check the answers when nothing is selected. Selection is
 * state held by the archive: a new selection, even a failed one, closes the file of the one
 * before.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive.h"
#include "archive/archive_folder.h"
#include "archive/mapped_file.h"
#include "pack_fixture.h"
#include "platform/file.h"

namespace {

using archive_test::LoadText;
using archive_test::OpenDescriptorCount;

class FolderReader : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("data/_start.txt", "start\n");
        // Upper case on disk, so the lower-case lookups depend on the archive's own matching when
        // the file system is case-sensitive.
        dir_.Write("data/BG01.PNG", "picture");
        dir_.Write("data/sub/Inner.txt", "inner");
        dir_.Write("data/big.bin", std::string(10000, 'b'));
        dir_.Write("data/empty.txt", "");
        // The u8 prefix fixes the name's bytes as UTF-8 whatever the compiler's character set; the
        // cast is needed because C++20 makes such a literal char8_t.
        dir_.Write(reinterpret_cast<const char*>(u8"data/背景.txt"), "japanese");
        // Beside "data", not in it.
        dir_.Write("secret.txt", "outside");
        folder_ = dir_.Path() + "/data";
        archive_.reset(OpenFolderArchive(folder_.c_str()));
    }

    // Declared before archive_, so the archive is let go before the folder object is destroyed.
    test_support::TempDir dir_;
    std::string folder_;
    ArchiveHandle archive_;
};

TEST_F(FolderReader, LoadsFilesWhole) {
    EXPECT_EQ(LoadText(archive_.get(), "_start.txt"), "start\n");
    uint32_t size = 0;
    // With a null buffer the call allocates one, and ArchiveBuffer takes ownership of it. The size
    // of 7 is six characters and the terminator at index 6.
    ArchiveBuffer text(reinterpret_cast<uint8_t*>(LoadArchiveText(archive_.get(), "_start.txt", nullptr, &size)));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(text[6], 0);
}

TEST_F(FolderReader, NamesIgnoreCaseAndTakeBackslashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"bg01.png", "picture"},     {"BG01.PNG", "picture"},  {"Sub/inner.TXT", "inner"},
        {"sub\\Inner.txt", "inner"}, {"背景.txt", "japanese"},  // a Shift-JIS name finds the UTF-8 file
    };
    for (const auto& [name, content] : cases) EXPECT_EQ(LoadText(archive_.get(), name), content) << name;
}

TEST_F(FolderReader, RefusesPathsThatLeaveTheFolder) {
    // The file exists, so a zero answer for this path and for the ones that climb to it is a
    // refusal, not a failed lookup.
    std::string absolute = dir_.Path() + "/secret.txt";
    for (const char* name : {"../secret.txt", "sub/../../secret.txt", "..\\secret.txt", absolute.c_str(),
                             "C:secret.txt", "C:\\secret.txt", "sub", "", "missing.txt"}) {
        EXPECT_EQ(ArchiveEntryExists(archive_.get(), name), 0) << name;
        EXPECT_EQ(ArchiveSelectEntry(archive_.get(), name), 0u) << name;
        // A refused selection must leave no file selected either.
        EXPECT_EQ(ArchiveGetFileHandle(archive_.get()), nullptr) << name;
    }
}

TEST_F(FolderReader, HasNoDirectoryAndAnswersItsPath) {
    // Starts at 5 to show that the call writes 0 even when it answers null.
    int32_t count = 5;
    EXPECT_EQ(ArchiveGetDirectory(archive_.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(ArchiveGetFolderPath(archive_.get()), folder_.c_str());
    EXPECT_EQ(archive_->FindEntry(nullptr, 0, "_start.txt"), -1);
    EXPECT_EQ(archive_->GetCurrentEntry(), nullptr);
}

TEST_F(FolderReader, OneEntryFileOpenAtATime) {
    // Counted after the archive was opened, so the differences below come from entry files alone.
    int before = OpenDescriptorCount();
    EXPECT_EQ(ArchiveSelectEntry(archive_.get(), "_start.txt"), 6u);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(ArchiveSelectEntry(archive_.get(), "bg01.png"), 7u);
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(ArchiveSelectEntry(archive_.get(), "missing"), 0u);
    // The failed selection has closed bg01.png, so the count is back where it began.
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(ArchiveEntryExists(archive_.get(), "bg01.png"), 1);
    EXPECT_EQ(OpenDescriptorCount(), before);  // closed again
    EXPECT_EQ(ArchiveGetFileHandle(archive_.get()), nullptr);
}

TEST_F(FolderReader, SeekSectorCountsFromTheFileStart) {
    ASSERT_EQ(ArchiveSelectEntry(archive_.get(), "big.bin"), 10000u);
    // Sectors are 2048 bytes: 2 * 2048 = 4096.
    EXPECT_EQ(archive_->SeekSector(2, 0), 2);
    EXPECT_EQ(ArchiveTell(archive_.get()), 4096u);
    // Mode 1 counts from the current sector: 2 + 1 = 3, or byte 6144.
    EXPECT_EQ(archive_->SeekSector(1, 1), 3);
    // An unknown mode answers 0 and leaves the position alone, as the next line checks.
    EXPECT_EQ(archive_->SeekSector(1, 5), 0);
    EXPECT_EQ(ArchiveTell(archive_.get()), 6144u);
    ArchiveEndEntry(archive_.get());
    EXPECT_EQ(archive_->SeekSector(1, 0), 0);
    EXPECT_EQ(ArchiveTell(archive_.get()), 0u);
}

TEST_F(FolderReader, StreamsThroughReadCurrent) {
    ASSERT_EQ(ArchiveSelectEntry(archive_.get(), "big.bin"), 10000u);
    std::string all;
    char piece[4096];
    while (uint32_t got = ArchiveReadCurrent(archive_.get(), piece, sizeof piece)) all.append(piece, got);
    EXPECT_EQ(all, std::string(10000, 'b'));
    // Still 0 with big.bin selected: a folder's files have no separate unpacked size.
    EXPECT_EQ(archive_->GetUnpackedSize(), 0u);
}

// Loading treats an empty file like a missing one, while extracting copies it, as the next test
// shows.
TEST_F(FolderReader, EmptyFileIsNotFound) {
    EXPECT_EQ(archive_test::RaisedMessage([&] { LoadText(archive_.get(), "empty.txt"); }),
              "File not found 'empty.txt'.");
}

TEST_F(FolderReader, ExtractCopiesAndAnswersItsCodes) {
    std::string out = dir_.Path() + "/copy.bin";
    EXPECT_EQ(archive_->ExtractEntry("BIG.BIN", out.c_str()), 0);
    EXPECT_EQ(archive_test::ReadFileBytes(out).size(), 10000u);
    // The codes are 0 for done, 1 for a source that is not found and 2 for a target that cannot be
    // created, here because its folder does not exist.
    EXPECT_EQ(archive_->ExtractEntry("missing", out.c_str()), 1);
    EXPECT_EQ(archive_->ExtractEntry("big.bin", (dir_.Path() + "/none/x").c_str()), 2);
    // The target still had content from the first extraction, so an empty result shows that it was
    // replaced.
    EXPECT_EQ(archive_->ExtractEntry("empty.txt", out.c_str()), 0);
    EXPECT_TRUE(archive_test::ReadFileBytes(out).empty());
}

TEST_F(FolderReader, MapAndReadEntry) {
    std::unique_ptr<MappedFile> mapping = archive_->MapEntry("sub/inner.txt");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(archive_test::FromBytes(mapping->Data(), mapping->Length()), "inner");
    EXPECT_EQ(archive_->MapEntry("missing"), nullptr);
    // Zero-filled: the seven bytes of "picture" leave the last byte as the terminator for the
    // string comparison below.
    char buffer[8] = {};
    uint32_t size = 0;
    EXPECT_EQ(archive_->ReadEntry(nullptr, buffer, 0, &size), nullptr);  // nothing open
    ASSERT_TRUE(archive_->SelectEntry("bg01.png"));
    EXPECT_EQ(archive_->ReadEntry(nullptr, buffer, 0, &size), buffer);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(buffer, "picture");
    // Reading by name is not offered here: the answer is null and size 0 although the file exists.
    EXPECT_EQ(archive_->ReadByName("bg01.png", buffer, 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(FolderArchiveOpen, WithoutAFolderAndAfterClose) {
    ArchiveHandle none(OpenFolderArchive(nullptr));
    EXPECT_EQ(ArchiveGetFolderPath(none.get()), nullptr);
    EXPECT_EQ(ArchiveEntryExists(none.get(), "x"), 0);
    test_support::TempDir dir;
    dir.Write("a.txt", "a");
    Archive* archive = OpenFolderArchive(dir.Path().c_str());
    EXPECT_EQ(ArchiveEntryExists(archive, "a.txt"), 1);
    // Closes without giving up the reference, so the object can still be asked and must be
    // released at the end.
    archive->Close();
    EXPECT_EQ(ArchiveGetFolderPath(archive), nullptr);
    EXPECT_EQ(ArchiveEntryExists(archive, "a.txt"), 0);
    EXPECT_EQ(archive->Release(), 0);
}

TEST(FolderArchiveOpen, MissingFolderFailsEverySelection) {
    ArchiveHandle archive(OpenFolderArchive("/nonexistent/orventis/folder"));
    // Opening does not report the missing folder; it first shows when an entry is looked up.
    EXPECT_NE(archive, nullptr);
    EXPECT_EQ(ArchiveEntryExists(archive.get(), "_start.txt"), 0);
}

}  // namespace
