#include "screens/system_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "game_state_fixture.h"
#include "platform/file.h"

namespace {

using screens_test::GameStateTest;
using Bytes = std::vector<uint8_t>;

class SystemDataFile : public GameStateTest {
protected:
    static Bytes Record(int32_t slot, const std::string& family, const std::string& given) {
        Bytes out(kSystemDataBytes, 0);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<uint32_t>(slot) >> (8 * i));
        std::memcpy(out.data() + 4, family.data(), family.size());
        std::memcpy(out.data() + 68, given.data(), given.size());
        return out;
    }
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
    expected[132] = 0x80;
    expected[2179] = 0x01;
    Append(expected, "SCENE01");
    Append(expected, "SCENE02");
    expected.push_back(0);
    Append(expected, "BG1");
    expected.push_back(0);
    EXPECT_EQ(FileBytes("save00.dat"), expected);
}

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
    for (const Case& c : {Case{0, 9, false}, Case{2, 3, false} /* the low bytes from the file */, Case{30, 3, true},
                          Case{kSystemDataBytes, 3, true}}) {
        SCOPED_TRACE(c.size);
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
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{98, 98}, Case{99, -1}, Case{-2, -1}, Case{1 << 30, -1}}) {
        Bytes file = Record(c.stored, std::string(64, 'F'), std::string(64, 'G'));  // names without their NUL
        WriteFile("save00.dat", file);
        SeenSceneList scenes;
        SeenPictureList pictures;
        ReadSystemData(scenes, pictures);
        EXPECT_EQ(SystemData.lastSlotIndex, c.read) << c.stored;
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
    for (uint64_t space : {0u, 100u, 2181u}) {
        platform::SimulateDiskSpace(space);
        EXPECT_FALSE(WriteSystemData(scenes, pictures)) << space;
        platform::SimulateDiskSpace(std::nullopt);
        EXPECT_EQ(FileBytes("save00.dat"), before);
    }
}

TEST_F(SystemDataFile, ClearSeenScenesEmptiesTheList) {
    SeenSceneList scenes;
    scenes.Add("A");
    ClearSeenScenes(scenes);
    EXPECT_TRUE(scenes.Names().empty());
    EXPECT_GE(scenes.Names().capacity(), 256u);
}

TEST_F(SystemDataFile, ResetClearsSlotAndPagesButKeepsNames) {
    SystemData.lastSlotIndex = 5;
    std::strcpy(SystemData.familyName, "keep");
    std::memset(SystemData.readPages, 0xFF, sizeof SystemData.readPages);
    ResetSystemData();
    EXPECT_EQ(SystemData.lastSlotIndex, -1);
    EXPECT_STREQ(SystemData.familyName, "keep");
    for (uint8_t b : SystemData.readPages) ASSERT_EQ(b, 0);
}

TEST_F(SystemDataFile, ConfigNamesFirstIsFamilyLastIsGiven) {
    struct Case {
        const char* xml;
        const char* family;
        const char* given;
    };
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
        ScriptArchive = OpenFolderArchive(pack.Path().c_str());
        std::strcpy(SystemData.familyName, "old");
        std::strcpy(SystemData.givenName, "old");
        ReadConfigNames();
        EXPECT_STREQ(SystemData.familyName, c.family) << c.xml;
        EXPECT_STREQ(SystemData.givenName, c.given) << c.xml;
        CloseArchive(ScriptArchive);
        ScriptArchive = nullptr;
    }
}

}  // namespace
