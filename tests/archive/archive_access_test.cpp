/*
 * Checks reference counting and the ways into a pack: opening, selecting, loading, reading in
 * part, extracting and closing. The counting tests use an object that reports its own destruction
 * through pointers into the test. The pack tests write a small pack into a temporary folder, open
 * it by path and compare what comes back with what was written. Failures arrive in two forms, as
 * null or zero answers and as raised messages, and the tests pin down which case gives which.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive.h"
#include "archive/lzss.h"
#include "pack_fixture.h"
#include "platform/file.h"

namespace {

using archive_test::LoadText;
using archive_test::RaisedMessage;
using archive_test::WritePack;

// Reports through pointers that it does not own, so the integers must outlive the object.
class Counted : public RefCounted {
public:
    explicit Counted(int* destroyed, int32_t* releaseDuringDestruction = nullptr)
        : destroyed_(destroyed), releaseDuringDestruction_(releaseDuringDestruction) {}
    ~Counted() override {
        ++*destroyed_;
        // Whatever runs during destruction sees a count of 0 and must not destroy again.
        int32_t answer = Release();
        if (releaseDuringDestruction_) *releaseDuringDestruction_ = answer;
    }

private:
    int* destroyed_;
    int32_t* releaseDuringDestruction_;
};

TEST(RefCounted, CountsAndDestroysOnce) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    // Answers 1 without adding a reference: the AddRef that follows makes the count 2, not 3.
    EXPECT_EQ(object->QueryInterface(7, 9), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCounted, ReleaseAtCountZeroAnswersZeroAndDestroysNothing) {
    int destroyed = 0;
    // Starts at -1 so that the 0 checked below can only come from the Release inside the
    // destructor.
    int32_t inner = -1;
    auto* object = new Counted(&destroyed, &inner);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(destroyed, 1);  // the inner Release destroyed nothing a second time (ASan would see it)
}

TEST(RefPtr, AdoptSharesAndReleases) {
    int destroyed = 0;
    {
        // Adopt takes over the count of 1 that the object is born with; adding one here would
        // leave the object alive at the end of the scope.
        auto first = RefPtr<Counted>::Adopt(new Counted(&destroyed));
        RefPtr<Counted> second = first;
        EXPECT_EQ(first->RefCount(), 2);
        first.Reset();
        EXPECT_EQ(second->RefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(OpenArchive, AnswersNullForNoPackAndRaisesForAnUnknownKind) {
    test_support::TempDir dir;
    EXPECT_EQ(OpenArchive((dir.Path() + "/missing.saf").c_str()), nullptr);
    EXPECT_EQ(OpenArchive(dir.Path().c_str()), nullptr);  // a folder
    EXPECT_EQ(OpenArchive(nullptr), nullptr);
    // A pack that is there but of no kind we know is broken, not missing: it is named.
    for (char kind : {'\x00', '\x02', '\x07', '\xFF'}) {
        // The kind is the second byte of the file. The length is given for the leading NUL because
        // a plain literal would end there and yield an empty string.
        std::string path = dir.Write("kind.saf", std::string("\x00", 1) + kind + std::string(30, '\0'));
        EXPECT_EQ(RaisedMessage([&] { OpenArchive(path.c_str()); }), "ArchiveOpen: broken archive '" + path + "'.")
            << int(kind);
    }
}

TEST(OpenArchive, ReaderPerKind) {
    test_support::TempDir dir;
    for (int kind : {3, 4, 5, 6}) {
        std::string path = WritePack(dir, "k.saf", {kind, false, false}, {{"a.txt", "A"}});
        Archive* archive = OpenArchive(path.c_str());
        ASSERT_NE(archive, nullptr) << kind;
        EXPECT_EQ(archive->RefCount(), 1);
        EXPECT_EQ(archive->IsReady(), 1);
        EXPECT_EQ(LoadText(archive, "a.txt"), "A");
        // An answer of 0 means the last reference is gone, so the archive must not be released
        // again.
        EXPECT_EQ(CloseArchive(archive), 0);
    }
}

TEST(CloseArchive, NullAnswersZero) { EXPECT_EQ(CloseArchive(nullptr), 0); }

TEST(CloseArchive, AnswersTheRemainingCount) {
    test_support::TempDir dir;
    std::string path = WritePack(dir, "k.saf", {6, false, false}, {{"a.txt", "A"}});
    Archive* archive = OpenArchive(path.c_str());
    // The second reference keeps the object alive through CloseArchive, which closes the pack for
    // both holders but gives up one count.
    archive->AddRef();
    EXPECT_EQ(CloseArchive(archive), 1);
    // Closed but still alive for its other holder.
    EXPECT_EQ(ArchiveEntryExists(archive, "a.txt"), 0);
    EXPECT_EQ(archive->Release(), 0);
}

TEST(LoadArchiveEntry, FillsTheCallersBuffer) {
    test_support::TempDir dir;
    std::string path = WritePack(dir, "k.saf", {6, false, true}, {{"ten.txt", "0123456789"}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    // Ten characters, the terminator and one guard byte that must stay '#'.
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = 0;
    EXPECT_EQ(LoadArchiveText(archive.get(), "ten.txt", buffer, &size), buffer);
    // The size counts the terminator: 10 + 1.
    EXPECT_EQ(size, 11u);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_EQ(buffer[11], '#');
    EXPECT_EQ(RaisedMessage([&] { LoadArchiveEntry(archive.get(), "eleven.txt", buffer, nullptr); }),
              "File not found 'eleven.txt'.");
}

TEST(LoadArchiveEntry, RaisesInTheArchiveModule) {
    test_support::TempDir dir;
    std::string path = WritePack(dir, "k.saf", {6, false, false}, {{"a.txt", "A"}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    try {
        // Fails on the missing name, so the null buffer plays no part in the result.
        LoadArchiveEntry(archive.get(), "b.txt", nullptr, nullptr);
        FAIL() << "no raise";
    } catch (const ExceptionHandle& e) {
        EXPECT_STREQ(e.source, "archive");
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.pointer, nullptr);
    }
}

// The base reader decodes LZSS: a kind-3 pack whose entry is an LZSS stream.
class LzssArchive : public Archive {};

TEST(BaseArchive, DecodesLzssEntries) {
    test_support::TempDir dir;
    // 0xFF marks eight literals; 0x01 marks one literal and then a copy. In the pair EE F2 the
    // position is 0xFEE, or 4078, where the ring's first byte was written, and the length is 2 + 3
    // = 5. The output is ABCDEFGH, A, ABCDE.
    const std::string stream =
        "\xFF"
        "ABCDEFGH"
        "\x01"
        "A\xEE\xF2";  // eight literals, then A and a copy
    std::string path = WritePack(dir, "lzss.saf", {3, false, false}, {{"l.bin", stream}});
    auto bytes = archive_test::ReadFileBytes(path);
    // The stream went in as a plain entry of 13 bytes, but it decodes to 8 + 1 + 5 = 14. The field
    // lies at byte 20 of the first record, after a 4-byte header.
    WriteLe32(bytes.data() + 4 + 20, 14);  // record 0's unpacked size
    archive_test::WriteFileBytes(path, bytes);

    auto archive = RefPtr<Archive>::Adopt(new LzssArchive);
    // The directory is read into this buffer, so it is handed over before Open; one element is
    // enough for the pack's single record.
    archive->SetDirectoryBuffer(std::vector<ArchiveDirEntry>(1));
    ASSERT_EQ(archive->Open(path.c_str()), 1);
    EXPECT_EQ(LoadText(archive.Get(), "l.bin"), "ABCDEFGHAABCDE");
    std::string out = dir.Path() + "/l.out";
    EXPECT_EQ(archive->ExtractEntry("l.bin", out.c_str()), 0);
    auto extracted = archive_test::ReadFileBytes(out);
    EXPECT_EQ(archive_test::FromBytes(extracted.data(), extracted.size()), "ABCDEFGHAABCDE");
    archive->Close();
}

TEST(ArchiveReadCurrent, CompressedRangeFromThePosition) {
    test_support::TempDir dir;
    std::string text = archive_test::PatternBytes(10000, 9);
    std::string path = WritePack(dir, "k.saf", {5, true, true}, {{"a.bin", text}});
    ArchiveHandle archive(OpenArchive(path.c_str()));
    ASSERT_EQ(ArchiveSelectEntry(archive.get(), "a.bin"), text.size());
    ArchiveFileHandle file = ArchiveGetFileHandle(archive.get());
    uint32_t start = ArchiveTell(archive.get());
    // Where the sound reader would put it before a read.
    file->Seek(start + 9990, platform::File::SeekFrom::Start);
    char tail[32];
    std::memset(tail, '#', sizeof tail);
    EXPECT_EQ(ArchiveReadCurrent(archive.get(), tail, 20), 10u);
    EXPECT_EQ(std::string(tail, 10), text.substr(9990));
    // Bytes past the answered count stay untouched.
    EXPECT_EQ(tail[10], '#');
    EXPECT_EQ(ArchiveReadCurrent(archive.get(), tail, 20), 0u);  // at the end
}

}  // namespace
