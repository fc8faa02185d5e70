/*
 * Checks two ways of reading sound bytes through one interface: straight from a file, and from an
 * entry inside an archive. FileReaderFixture works on one ten-byte file, while EntryReaderFixture
 * repeats its tests for each source in the list at the end, building the folder or pack afresh in
 * SetUp. A test opens a reader, moves it with Seek and judges the position by Tell or by the bytes
 * that come back. The contents make this easy: in the digit files each byte is its own offset, and
 * the second entry holds letters, so a read from the wrong entry shows at once.
 */
#include "sound/data_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "pack/pack_writer.h"
#include "test_support/temp_dir.h"

namespace {

struct FileReaderFixture : ::testing::Test {
    // The mixed-case folders and name matter: the lookup test asks for the same file in other
    // cases.
    void SetUp() override { path = dir.Write("Sound/BGM/Theme01.ogg", "0123456789"); }
    RefPtr<FileReader> reader = RefPtr<FileReader>::Adopt(CreateFileReader());
    test_support::TempDir dir;
    std::string path;
};

TEST_F(FileReaderFixture, ReadsSeeksAndTells) {
    ASSERT_EQ(reader->Open(path.c_str()), 1);
    EXPECT_EQ(reader->GetSize(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(reader->Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(reader->Tell(), 4u);
    // Whence 2 counts from the end, so 10 - 3 = 7; whence 1 counts from the current position, so 7
    // - 2 = 5, which leaves five bytes for the next read.
    reader->Seek(-3, 2);
    EXPECT_EQ(reader->Tell(), 7u);
    reader->Seek(-2, 1);
    EXPECT_EQ(reader->Read(buffer, 16), 5u);  // only up to the end
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_EQ(reader->Read(buffer, 16), 0u);
    reader->Seek(0, 2);
    EXPECT_EQ(reader->Tell(), 10u);
    reader->Seek(-50, 0);  // before the start: the position stays
    EXPECT_EQ(reader->Tell(), 10u);
    reader->Seek(1, 0);
    EXPECT_EQ(reader->Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '1');
}

TEST_F(FileReaderFixture, NamesAreFoundWithoutRegardToCase) {
    const std::string lower = dir.Path() + "/sound/bgm/THEME01.OGG";
    ASSERT_EQ(reader->Open(lower.c_str()), 1);
    EXPECT_EQ(reader->GetSize(), 10u);
    // A "." step and a doubled slash must not defeat the lookup. The reader is still open from the
    // first name here.
    const std::string dotted = dir.Path() + "/./SOUND//bgm/theme01.ogg";
    EXPECT_EQ(reader->Open(dotted.c_str()), 1);
}

TEST_F(FileReaderFixture, MissingFilesAndFoldersDoNotOpen) {
    // After a failed open the reader must act as empty: size, read count and position are all 0.
    for (const std::string& name : {dir.Path() + "/Sound/BGM/none.ogg", dir.Path() + "/Sound/BGM", std::string()}) {
        EXPECT_EQ(reader->Open(name.c_str()), 0) << name;
        EXPECT_EQ(reader->GetSize(), 0u);
        char c;
        EXPECT_EQ(reader->Read(&c, 1), 0u);
        EXPECT_EQ(reader->Tell(), 0u);
    }
    EXPECT_EQ(reader->Open(nullptr), 0);
}

TEST_F(FileReaderFixture, ReopensAndCloses) {
    // Three bytes against the first file's ten, so GetSize tells which of the two is open.
    const std::string other = dir.Write("b.ogg", "abc");
    ASSERT_EQ(reader->Open(path.c_str()), 1);
    ASSERT_EQ(reader->Open(other.c_str()), 1);  // the first is closed first
    EXPECT_EQ(reader->GetSize(), 3u);
    EXPECT_EQ(reader->Close(), 1);
    EXPECT_EQ(reader->GetSize(), 0u);
    EXPECT_EQ(reader->Close(), 1);
}

// Entry readers over every kind of pack and over a folder standing in for one.
struct EntrySource {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    int kind;  // 0: a folder
    // Has no effect for a folder, since SetUp returns before using it.
    bool deflate;
};

class EntryReaderFixture : public ::testing::TestWithParam<EntrySource> {
protected:
    void SetUp() override {
        const EntrySource& source = GetParam();
        // The folder gets no PACKED.DAT, so tests must check kind before asking for that entry.
        if (source.kind == 0) {
            dir.Write("data/A.OGG", "0123456789");
            dir.Write("data/B.OGG", "ABCDEFGHIJ");
            archive.reset(OpenFolderArchive((dir.Path() + "/data").c_str()));
            return;
        }
        PackWriter writer({source.kind, false, source.deflate});
        writer.AddFile("A.OGG", Bytes("0123456789"));
        writer.AddFile("B.OGG", Bytes("ABCDEFGHIJ"));
        writer.AddFile("PACKED.DAT", Bytes(std::string(300, 'z')));  // deflated when the pack deflates
        std::string error;
        const std::string path = dir.Path() + "/sound.saf";
        ASSERT_TRUE(writer.Write(path, &error)) << error;
        archive.reset(OpenArchive(path.c_str()));
        ASSERT_NE(archive, nullptr);
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
    RefPtr<DataReader> NewReader() { return RefPtr<DataReader>::Adopt(CreateArchiveEntryReader(archive.get())); }
    // Cuts the string to the count Read returns, so a short read gives a shorter string and a read
    // of nothing gives "".
    std::string ReadAll(DataReader& reader, uint32_t n) {
        std::string out(n, '\0');
        out.resize(reader.Read(out.data(), n));
        return out;
    }

    // Declared before archive because members are destroyed in reverse order: the archive is let
    // go before the directory that holds its data.
    test_support::TempDir dir;
    ArchiveHandle archive;
};

TEST_P(EntryReaderFixture, ReadsTheEntryAndTellsLikeAFileReader) {
    RefPtr<DataReader> reader = NewReader();
    ASSERT_EQ(reader->Open("a.ogg"), 1);  // names compare without regard to case
    RefPtr<FileReader> file = RefPtr<FileReader>::Adopt(CreateFileReader());
    ASSERT_EQ(file->Open(dir.Write("plain.ogg", "0123456789").c_str()), 1);
    // The cast gives both list elements one type, which the braced list needs. Both readers must
    // then pass the same steps: 3 + 4 = 7, back 2 is 5, five bytes left.
    for (DataReader* r : {reader.Get(), static_cast<DataReader*>(file.Get())}) {
        EXPECT_EQ(r->GetSize(), 10u);
        r->Seek(0, 2);
        EXPECT_EQ(r->Tell(), 10u);
        r->Seek(3, 0);
        EXPECT_EQ(ReadAll(*r, 4), "3456");
        r->Seek(-2, 1);
        EXPECT_EQ(r->Tell(), 5u);
        EXPECT_EQ(ReadAll(*r, 100), "56789");  // only up to the end
        EXPECT_EQ(ReadAll(*r, 100), "");
    }
}

TEST_P(EntryReaderFixture, SeeksOutsideTheEntryReadNothing) {
    RefPtr<DataReader> reader = NewReader();
    ASSERT_EQ(reader->Open("B.OGG"), 1);
    // Covers offsets before the start, exactly at the end (10) and past it. Unlike the file
    // reader, which keeps its old position on a seek before the start, an entry reader must then
    // read nothing; staying at 0 would give "ABCD" for -1.
    for (int32_t offset : {-1, -5, -100000, 10, 11, 5000}) {
        reader->Seek(offset, 0);
        EXPECT_EQ(ReadAll(*reader, 4), "") << offset;  // never the neighbour's bytes
    }
    // A bad seek does no lasting harm: 10 - 3 = 7 is valid again, and reading "HIJ" leaves the
    // position at 10 for the next check.
    reader->Seek(-3, 2);
    EXPECT_EQ(ReadAll(*reader, 10), "HIJ");
    reader->Seek(4, 7);  // an unknown whence leaves the position
    EXPECT_EQ(reader->Tell(), 10u);
}

TEST_P(EntryReaderFixture, MissingAndCompressedEntriesDoNotOpen) {
    RefPtr<DataReader> reader = NewReader();
    EXPECT_EQ(reader->Open("NONE.OGG"), 0);
    EXPECT_EQ(reader->GetSize(), 0u);
    EXPECT_EQ(ReadAll(*reader, 4), "");
    EXPECT_EQ(reader->Open(nullptr), 0);
    if (GetParam().kind != 0) {
        // Refusal goes by entry and not by pack: A.OGG opens below even where the pack deflates.
        EXPECT_EQ(reader->Open("PACKED.DAT"), GetParam().deflate ? 0 : 1);
    }
    ASSERT_EQ(reader->Open("A.OGG"), 1);
    EXPECT_EQ(reader->Open("NONE.OGG"), 0);  // the open entry was closed first
    EXPECT_EQ(reader->GetSize(), 0u);
}

TEST_P(EntryReaderFixture, ReadersOfOneArchiveKeepTheirOwnPositions) {
    // The reads are interleaved on purpose: a position shared through the archive would make the
    // second read of A go on from where B stopped.
    RefPtr<DataReader> a = NewReader();
    RefPtr<DataReader> b = NewReader();
    ASSERT_EQ(a->Open("A.OGG"), 1);
    ASSERT_EQ(b->Open("B.OGG"), 1);
    EXPECT_EQ(ReadAll(*a, 2), "01");
    EXPECT_EQ(ReadAll(*b, 3), "ABC");
    // The rest of the program selecting entries does not move a reader either.
    EXPECT_EQ(ArchiveEntryExists(archive.get(), "B.OGG"), 1);
    EXPECT_EQ(ReadAll(*a, 2), "23");
    EXPECT_EQ(ReadAll(*b, 3), "DEF");
}

TEST_P(EntryReaderFixture, KeepsItsArchiveAliveAndReadsNothingOnceItIsClosed) {
    RefPtr<DataReader> reader = NewReader();
    ASSERT_EQ(reader->Open("A.OGG"), 1);
    archive.reset();  // the program closes its archive while a sound still holds a reader
    std::string bytes = ReadAll(*reader, 4);
    if (GetParam().kind == 0) {
        EXPECT_EQ(bytes, "0123");  // the reader's own folder reader
    } else {
        EXPECT_EQ(bytes, "");
    }
    // Dropped explicitly, so that releasing a reader after its archive's handle is gone is part of
    // the test.
    reader.Reset();
}

// Kind 6 runs both with and without deflating, so PACKED.DAT is expected to open in one run and be
// refused in the other.
INSTANTIATE_TEST_SUITE_P(Sources, EntryReaderFixture,
                         ::testing::Values(EntrySource{"folder", 0, false}, EntrySource{"kind3", 3, false},
                                           EntrySource{"kind4", 4, false}, EntrySource{"kind5", 5, true},
                                           EntrySource{"kind6", 6, false}, EntrySource{"kind6_deflated", 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an archive the factory gives null, not a reader whose Open fails, so callers must check
// the result.
TEST(ArchiveEntryReader, NeedsAnArchive) { EXPECT_EQ(CreateArchiveEntryReader(nullptr), nullptr); }

}  // namespace
