/*
 * Checks byte by byte how `WriteSystemData` lays out save00.dat and what `ReadSystemData` makes of
 * complete, short, oversized and irregular files. The tests share the global `SystemData` and the
 * current folder: they fill the global or the file, call the function, then compare the other
 * side. `Record` and `Append` build the bytes by hand, so a changed layout shows up as a mismatch.
 * A file is one fixed record, then the scene names, then the picture names, both lists closed by
 * an extra zero byte. The last tests cover clearing, resetting and the names taken from
 * config.xml.
 */
#include "screens/system_data.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "game_state_fixture.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "test_support/deadline.h"

namespace {

using screens_test::GameStateTest;
using Bytes = std::vector<uint8_t>;

class SystemDataFile : public GameStateTest {
protected:
    // Puts the slot in bytes 0 to 3, lowest byte first, the family name at 4 and the given name at
    // 68. The unsigned cast keeps the shift well defined for negative slots: -1 gives four 0xFF
    // bytes. The names are copied without a NUL, which the zero fill supplies. A name of 64 bytes
    // fills its field exactly; a longer family name would run into the given name.
    static Bytes Record(int32_t slot, const std::string& family, const std::string& given) {
        Bytes out(kSystemDataBytes, 0);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<uint32_t>(slot) >> (8 * i));
        std::memcpy(out.data() + 4, family.data(), family.size());
        std::memcpy(out.data() + 68, given.data(), given.size());
        return out;
    }
    // Adds one list entry with its NUL. The end of a list is an empty entry, a lone zero byte that
    // the callers push themselves.
    static void Append(Bytes& out, const std::string& text) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
};

TEST_F(SystemDataFile, FileHasTheFixedLayout) {
    SystemData.lastSlotIndex = 4;
    std::strcpy(SystemData.familyName, "山田");
    std::strcpy(SystemData.givenName, "太郎");
    SystemData.readPages[0] = 0x80;                      // page 0
    SystemData.readPages[kReadPageBitmapBytes - 1] = 1;  // cleared
    SeenSceneList scenes;
    scenes.Add("SCENE01");
    scenes.Add("SCENE02");
    SeenPictureList pictures;
    pictures.Add("BG1");
    ASSERT_TRUE(WriteSystemData(scenes, pictures));

    Bytes expected = Record(4, "山田", "太郎");
    // The page bitmap follows the two 64-byte names, at 4 + 64 + 64 = 132. Its last byte is 2179,
    // so it is 2048 bytes long.
    expected[132] = 0x80;
    expected[2179] = 0x01;
    Append(expected, "SCENE01");
    Append(expected, "SCENE02");
    // Ends the scene list; without this byte BG1 would count as a third scene.
    expected.push_back(0);
    Append(expected, "BG1");
    expected.push_back(0);
    EXPECT_EQ(FileBytes("save00.dat"), expected);
}

// With no save00.dat in the folder, the read itself creates one from memory. The two zero bytes
// after the record are the ends of two empty lists.
TEST_F(SystemDataFile, FirstStartWritesTheCurrentValues) {
    ResetSystemData();
    std::strcpy(SystemData.familyName, "姓");
    SeenSceneList scenes;
    SeenPictureList pictures;
    ReadSystemData(scenes, pictures);
    Bytes expected = Record(-1, "姓", "");
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(FileBytes("save00.dat"), expected);
    EXPECT_TRUE(scenes.Names().empty());
}

TEST_F(SystemDataFile, ReadsRecordAndBothLists) {
    Bytes file = Record(7, "family", "given");
    // Pages run from the highest bit down, so page 8 is the top bit of byte 8 / 8 = 1.
    file[132 + 1] = 0x80;  // page 8
    Append(file, "SCENEA");
    Append(file, std::string(40, 'L'));  // cut to 31, the next name still read
    Append(file, "SCENEB");
    file.push_back(0);
    Append(file, "BG1");
    Append(file, "bg1");  // the same picture in another case
    file.push_back(0);
    WriteFile("save00.dat", file);
    SeenSceneList scenes;
    scenes.Add("EARLIER");
    SeenPictureList pictures;
    ReadSystemData(scenes, pictures);
    EXPECT_EQ(SystemData.lastSlotIndex, 7);
    EXPECT_STREQ(SystemData.familyName, "family");
    EXPECT_STREQ(SystemData.givenName, "given");
    EXPECT_EQ(SystemData.readPages[1], 0x80);
    // Names from the file are added behind those already in the list, so EARLIER stays first. The
    // nine letters cut from the long name do not turn up as an entry of their own.
    EXPECT_EQ(scenes.Names(), (std::vector<std::string>{"EARLIER", "SCENEA", std::string(31, 'L'), "SCENEB"}));
    EXPECT_EQ(pictures.Names(), (std::vector<std::string>{"BG1"}));
}

TEST_F(SystemDataFile, ShortFilesKeepWhatTheyDoNotHold) {
    struct Case {
        size_t size;
        int32_t slot;
        bool familyFromFile;
    };
    Bytes full = Record(3, "file", "file");
    // With 2 bytes, only the low half of the 9 in memory is replaced by 3; its upper bytes are
    // zero already, so the result is 3. With 30 bytes the family field receives 26, enough for
    // "file" and its NUL.
    for (const Case& c : {Case{0, 9, false}, Case{2, 3, false} /* the low bytes from the file */, Case{30, 3, true},
                          Case{kSystemDataBytes, 3, true}}) {
        SCOPED_TRACE(c.size);
        // Set anew in each round, because the read of the round before has changed these values.
        SystemData.lastSlotIndex = 9;
        std::strcpy(SystemData.familyName, "memory");
        std::strcpy(SystemData.givenName, "memory");
        WriteFile("save00.dat", Bytes(full.begin(), full.begin() + c.size));
        SeenSceneList scenes;
        SeenPictureList pictures;
        ReadSystemData(scenes, pictures);
        EXPECT_EQ(SystemData.lastSlotIndex, c.slot);
        EXPECT_STREQ(SystemData.familyName, c.familyFromFile ? "file" : "memory");
        EXPECT_TRUE(scenes.Names().empty());
        EXPECT_TRUE(pictures.Names().empty());
    }
}

TEST_F(SystemDataFile, HostileRecordFieldsReadSafely) {
    struct Case {
        int32_t stored;
        int32_t read;
    };
    // Both borders are tried: -1 and 98 are kept, while -2 and 99 become -1, the value
    // `ResetSystemData` sets.
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{98, 98}, Case{99, -1}, Case{-2, -1}, Case{1 << 30, -1}}) {
        Bytes file = Record(c.stored, std::string(64, 'F'), std::string(64, 'G'));  // names without their NUL
        WriteFile("save00.dat", file);
        SeenSceneList scenes;
        SeenPictureList pictures;
        ReadSystemData(scenes, pictures);
        EXPECT_EQ(SystemData.lastSlotIndex, c.read) << c.stored;
        // All 64 bytes of the field are letters, yet 63 are read: the last place in memory has to
        // hold the NUL.
        EXPECT_EQ(std::string(SystemData.familyName), std::string(63, 'F'));
        EXPECT_EQ(std::string(SystemData.givenName), std::string(63, 'G'));
    }
}

TEST_F(SystemDataFile, FailedWriteKeepsThePreviousFile) {
    SeenSceneList scenes;
    SeenPictureList pictures;
    SystemData.lastSlotIndex = 1;
    ASSERT_TRUE(WriteSystemData(scenes, pictures));
    const Bytes before = FileBytes("save00.dat");
    SystemData.lastSlotIndex = 2;
    scenes.Add("NEW");
    // The new file needs the 2180-byte record, 4 bytes for "NEW" and two list ends, 2186 in all.
    // So 100 is too little for the record, and 2181 holds the record but not the lists.
    for (uint64_t space : {0u, 100u, 2181u}) {
        platform::SimulateDiskSpace(space);
        EXPECT_FALSE(WriteSystemData(scenes, pictures)) << space;
        // Lifted before the next round's setting and before the file is compared.
        platform::SimulateDiskSpace(std::nullopt);
        EXPECT_EQ(FileBytes("save00.dat"), before);
    }
}

// What cannot be system data is kept aside under a name nothing writes over; the game goes on with the
// values in memory and says so in one line.
TEST_F(SystemDataFile, AFileThatIsNoSystemDataIsKeptAsideAndTheGameStartsFresh) {
    struct Case {
        const char* fault;
        // Puts the odd object at the given path. It returns void, which the ASSERT_EQ in the FIFO
        // case requires.
        std::function<void(const std::string&)> make;
    };
    Bytes huge = Record(5, "big", "big");
    // The file starts with a valid record and is one byte over the cap, so its size alone is the
    // reason to refuse it.
    huge.resize(kSystemDataMaxBytes + 1, 'N');
    const Case cases[] = {
        {"larger than the cap", [&](const std::string& path) { WriteFile(path, huge); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // `remove_all` takes files, folders and links alike, and removes a link without touching
        // its target.
        for (const char* name : {"save00.dat", "save00.dat.damaged", "save00.dat.damaged.2"})
            std::filesystem::remove_all(name);
        WriteFile("save00.dat.damaged", {'o', 'l', 'd'});  // an earlier one stays as it is
        c.make("save00.dat");
        // Run under a time limit, since opening a FIFO without a writer can block and /dev/zero
        // has no end. The checks come back as bits: 1 for writable, 2 for one line naming the new
        // file, 4 for an unchanged slot; 7 means all three hold.
        const int answer = test_support::AnswerWithin(10, [] {
            SystemData.lastSlotIndex = 4;
            platform::DebugCapture capture;
            SeenSceneList scenes;
            SeenPictureList pictures;
            const bool writable = ReadSystemData(scenes, pictures);
            const std::string text = capture.Text();
            const bool oneLine = std::count(text.begin(), text.end(), '\n') == 1 &&
                                 text.find("save00.dat.damaged.2") != std::string::npos;
            return (writable ? 1 : 0) | (oneLine ? 2 : 0) | (SystemData.lastSlotIndex == 4 ? 4 : 0);
        });
        EXPECT_EQ(answer, 7);
        // `symlink_status` looks at the link itself; a plain `exists` would follow it to
        // /dev/zero.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("save00.dat")));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status("save00.dat.damaged.2")));
        EXPECT_EQ(FileBytes("save00.dat.damaged"), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(SystemDataFile, ADamagedFileThatCannotBeMovedIsNotWrittenOver) {
    Bytes huge(kSystemDataMaxBytes + 1, 'N');
    WriteFile("save00.dat", huge);
    // A rename needs write permission on the folder, so this blocks moving the file aside.
    chmod(".", 0555);
    SeenSceneList scenes;
    SeenPictureList pictures;
    const int answer = test_support::AnswerWithin(10, [&] {
        // Root passes over mode bits. Giving up the filesystem ids of root makes 0555 count; for
        // an ordinary user the mode is enough by itself.
        setfsgid(65534);
        setfsuid(65534);  // the folder is read-only even for root's files then
        platform::DebugCapture capture;
        const bool writable = ReadSystemData(scenes, pictures);
        const std::string text = capture.Text();
        return (writable ? 1 : 0) | (std::count(text.begin(), text.end(), '\n') == 1 ? 2 : 0);
    });
    // Restored so that entries can be created and deleted here again.
    chmod(".", 0755);
    // Bit 1 is clear: the read answers false, which tells the caller not to write the file. Bit 2
    // is the single line of output.
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(FileBytes("save00.dat").size(), huge.size());
}

TEST_F(SystemDataFile, AFailedWriteSaysSoInOneLine) {
    SeenSceneList scenes;
    SeenPictureList pictures;
    platform::SimulateDiskSpace(0);
    platform::DebugCapture capture;
    EXPECT_FALSE(WriteSystemData(scenes, pictures));
    platform::SimulateDiskSpace(std::nullopt);
    const std::string text = capture.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // `rfind` with position 0 tests for a prefix, so the line has to begin with this text.
    EXPECT_EQ(text.rfind("save00.dat was not written", 0), 0u) << text;
}

TEST_F(SystemDataFile, ClearSeenScenesEmptiesTheList) {
    SeenSceneList scenes;
    scenes.Add("A");
    ClearSeenScenes(scenes);
    EXPECT_TRUE(scenes.Names().empty());
    // Clearing must still leave room for 256 names.
    EXPECT_GE(scenes.Names().capacity(), 256u);
}

TEST_F(SystemDataFile, ResetClearsSlotAndPagesButKeepsNames) {
    SystemData.lastSlotIndex = 5;
    std::strcpy(SystemData.familyName, "keep");
    std::memset(SystemData.readPages, 0xFF, sizeof SystemData.readPages);
    ResetSystemData();
    EXPECT_EQ(SystemData.lastSlotIndex, -1);
    EXPECT_STREQ(SystemData.familyName, "keep");
    // ASSERT stops at the first byte that is not zero instead of reporting up to 2048 of them.
    for (uint8_t b : SystemData.readPages) ASSERT_EQ(b, 0);
}

TEST_F(SystemDataFile, ConfigNamesFirstIsFamilyLastIsGiven) {
    struct Case {
        const char* xml;
        const char* family;
        const char* given;
    };
    // An attribute that is absent leaves its name as it was. The 70 digits are cut to 63, the
    // field size less the NUL.
    const Case cases[] = {
        {"<config><system><name first=\"山田\" last=\"太郎\"/></system></config>", "山田", "太郎"},
        {"<config><system><name last=\"only\"/></system></config>", "old", "only"},
        {"<config><system/></config>", "old", "old"},
        {"<config><system><name first=\""
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "\"/></system></config>",
         "012345678901234567890123456789012345678901234567890123456789012", "old"},
    };
    for (const Case& c : cases) {
        test_support::TempDir pack;
        pack.Write("config.xml", c.xml);
        // `ReadConfigNames` takes no argument: it finds config.xml through this global, which must
        // be open before the call.
        ScriptArchive = OpenFolderArchive(pack.Path().c_str());
        std::strcpy(SystemData.familyName, "old");
        std::strcpy(SystemData.givenName, "old");
        ReadConfigNames();
        EXPECT_STREQ(SystemData.familyName, c.family) << c.xml;
        EXPECT_STREQ(SystemData.givenName, c.given) << c.xml;
        // Closed while the folder still exists, then set to null so that no later code uses the
        // closed archive.
        CloseArchive(ScriptArchive);
        ScriptArchive = nullptr;
    }
}

}  // namespace
