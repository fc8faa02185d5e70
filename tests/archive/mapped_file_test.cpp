/*
 * Checks file mappings: where a view starts, which ranges are refused and how write mode makes a
 * file grow. A mapping is opened on a path or attached to an open file, and Map then gives a
 * pointer to the wanted range inside a view that starts at a multiple of the granularity. In read
 * mode a range must lie inside the file, while in write mode the file is first extended to the end
 * of the range.
 */
#include "archive/mapped_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pack_fixture.h"
#include "platform/file.h"

namespace {

TEST(MappedFile, ViewStartsAtTheGranularityBelowTheOffset) {
    test_support::TempDir dir;
    std::string bytes = archive_test::PatternBytes(80000, 5);
    std::string path = dir.Write("big.bin", bytes);
    MappedFile mapping(65536);
    ASSERT_EQ(mapping.Open(path.c_str(), 0), 1);
    uint8_t* data = mapping.Map(70000, 10);
    ASSERT_NE(data, nullptr);
    // The view starts at 65536, the multiple below 70000. The wanted byte lies 70000 - 65536 =
    // 4464 into it, and ten more bytes make 4474.
    EXPECT_EQ(mapping.ViewLength(), 4474u);
    EXPECT_EQ(data, mapping.View() + 4464);
    EXPECT_EQ(mapping.Length(), 10u);
    EXPECT_EQ(archive_test::FromBytes(data, 10), bytes.substr(70000, 10));
}

TEST(MappedFile, GranularityIsAtLeastAPage) {
    // 100 is less than a page and has to be raised to a multiple of the page size.
    MappedFile small(100);
    EXPECT_EQ(small.Granularity() % platform::PageSize(), 0u);
    EXPECT_GE(small.Granularity(), platform::PageSize());
    EXPECT_EQ(MappedFile().Granularity(), 65536u);
}

TEST(MappedFile, ReadOnlyNeverMapsPastTheEnd) {
    test_support::TempDir dir;
    std::string path = dir.Write("small.bin", "0123456789");
    std::string empty = dir.Write("empty.bin", "");
    MappedFile mapping;
    ASSERT_EQ(mapping.Open(path.c_str(), 0), 1);
    EXPECT_NE(mapping.Map(0, 10), nullptr);
    // 5 + 6 = 11 is one past the ten bytes. The refused call also drops the earlier view, so
    // Data() is null afterwards.
    EXPECT_EQ(mapping.Map(5, 6), nullptr);
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(mapping.Map(0, 0), nullptr);
    // Offset plus length wraps around to 5, which a plain comparison of the sum with the file size
    // would accept.
    EXPECT_EQ(mapping.Map(UINT64_MAX - 2, 8), nullptr);
    ASSERT_EQ(mapping.Open(empty.c_str(), 0), 1);
    EXPECT_EQ(mapping.Map(0, 1), nullptr);
    EXPECT_EQ(mapping.Open((dir.Path() + "/missing").c_str(), 0), 0);
    // Modes other than 0 for reading and 1 for writing are refused.
    EXPECT_EQ(mapping.Open(path.c_str(), 2), 0);
}

TEST(MappedFile, WriteModeGrowsANewFileWithZeros) {
    test_support::TempDir dir;
    std::string path = dir.Path() + "/new.bin";
    {
        MappedFile mapping;
        ASSERT_EQ(mapping.Open(path.c_str(), 1), 1);
        uint8_t* data = mapping.Map(0, 100);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(mapping.FileSize(), 100u);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(data[i], 0) << i;
        data[99] = 'z';
        // Past the old end and the granularity: grows again.
        uint8_t* far = mapping.Map(70000, 5);
        ASSERT_NE(far, nullptr);
        // This Map replaced the view that data pointed into, so data must not be used from here
        // on.
        std::memcpy(far, "tail!", 5);
        mapping.Close();
    }
    auto bytes = archive_test::ReadFileBytes(path);
    // 70000 + 5: the file ends with the mapped range, not at a page or granularity boundary.
    ASSERT_EQ(bytes.size(), 70005u);
    EXPECT_EQ(bytes[99], 'z');
    EXPECT_EQ(bytes[100], 0);
    EXPECT_EQ(archive_test::FromBytes(bytes.data() + 70000, 5), "tail!");
}

bool FailingGrow(platform::File&, uint64_t) { return false; }

TEST(MappedFile, FailedGrowthMapsNothing) {
    test_support::TempDir dir;
    std::string path = dir.Path() + "/new.bin";
    MappedFile mapping;
    // Takes the place of the step that extends the file, to imitate a full disk.
    mapping.grow = FailingGrow;
    ASSERT_EQ(mapping.Open(path.c_str(), 1), 1);
    // Without the growth the range lies past the end: writing there would fault.
    EXPECT_EQ(mapping.Map(0, 100), nullptr);
    EXPECT_EQ(mapping.FileSize(), 0u);
}

TEST(MappedFile, WriteModeNeedsAWritableFile) {
    test_support::TempDir dir;
    std::string path = dir.Write("ro.bin", "abc");
    auto file = platform::File::Open(path, platform::File::Mode::ReadExisting);
    MappedFile mapping;
    // The refusal leaves the mapping usable: the same file attaches for reading on the next line.
    EXPECT_EQ(mapping.Attach(file.get(), 1), 0);
    EXPECT_EQ(mapping.Attach(file.get(), 0), 1);
    EXPECT_EQ(archive_test::FromBytes(mapping.Map(1, 2), 2), "bc");
    EXPECT_EQ(mapping.Close(), 1);
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(mapping.Length(), 0u);
    // Attach does not own the file: it is still usable.
    char c = 0;
    EXPECT_EQ(file->ReadAt(0, &c, 1), 1u);
}

TEST(ExtendFileWithZeros, WritesInPiecesFromThePosition) {
    test_support::TempDir dir;
    std::string path = dir.Write("z.bin", "abc");
    auto file = platform::File::Open(path, platform::File::Mode::ReadWriteCreate);
    // The zeros go in at the current position, so it is moved behind "abc" first; 3 + 100000 gives
    // the size below.
    ASSERT_TRUE(file->Seek(3, platform::File::SeekFrom::Start));
    EXPECT_TRUE(ExtendFileWithZeros(*file, 100000));
    auto bytes = archive_test::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 100003u);
    EXPECT_EQ(bytes[2], 'c');
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[100002], 0);
}

}  // namespace
