// The three packs and the folder layout hold the same title, and sound entries can be streamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "archive/archive_pack.h"
#include "demo_title.h"
#include "pack/pack_listing.h"
#include "platform/text_encoding.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

// Compares the script and sound packs with the folder layout, checks the developer tool's listing
// against the packs, and checks that sounds are stored unpacked. The expected entries come from
// walking a pack with ListPackFiles. The cast to Archive3 is unchecked, so the handle passed in
// must really hold one. A listing error is recorded without ending the test, and the vector is
// returned as it stands.
std::vector<PackFile> Files(Archive* pack) {
    std::vector<PackFile> files;
    std::string error;
    EXPECT_TRUE(ListPackFiles(*static_cast<Archive3*>(pack), &files, &error)) << error;
    return files;
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Layout {
    const char* pack;
    std::string folder;  // under data-folders
};

TEST(DemoPacks, FolderLayoutHoldsWhatThePacksHold) {
    for (const Layout& l : {Layout{"script", "script/data"}, Layout{"sound", "script/sound"}}) {
        SCOPED_TRACE(l.pack);
        ArchiveHandle pack = OpenPack(l.pack);
        ASSERT_TRUE(pack);
        ArchiveHandle folder(OpenFolderArchive(FolderPath(l.folder).c_str()));
        std::vector<PackFile> files = Files(pack.get());
        ASSERT_FALSE(files.empty());
        size_t onDisk = 0;
        for (const auto& f : fs::recursive_directory_iterator(FolderPath(l.folder)))
            if (f.is_regular_file()) ++onDisk;
        // The loop below goes only from pack to folder, so this count is what catches a file on
        // disk that the pack lacks.
        EXPECT_EQ(files.size(), onDisk);
        for (const PackFile& f : files) {
            SCOPED_TRACE(platform::Cp932ToUtf8(f.path));
            EXPECT_EQ(Entry(pack.get(), f.path), Entry(folder.get(), f.path));
        }
    }
    // a folder-mode base folder also needs the system pack beside script/
    EXPECT_EQ(ReadFile(FolderPath("system.saf")), ReadFile(PackPath("system")));
}

// The developer tool lists every file of each pack, and each listed path is a file of the folder layout.
TEST(DemoPacks, PackListShowsEveryFile) {
    for (const Layout& l : {Layout{"system", ""}, Layout{"script", "script/data"}, Layout{"sound", "script/sound"}}) {
        SCOPED_TRACE(l.pack);
        std::string listing;
        ASSERT_EQ(RunBuildProgram({"orventis-tool", "pack", "list", PackPath(l.pack)}, &listing), 0);
        ArchiveHandle pack = OpenPack(l.pack);
        ASSERT_TRUE(pack);
        size_t lines = 0;
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line); ++lines) {
            // The path ends at the first space. A line without one is taken whole, since find then
            // gives npos.
            std::string path = line.substr(0, line.find(' '));
            // The tool prints UTF-8, while entries are looked up by their CP932 bytes.
            EXPECT_TRUE(ArchiveEntryExists(pack.get(), platform::Utf8ToCp932(path).c_str())) << path;
            // The system pack has an empty folder here, so its lines are checked against the pack
            // alone.
            if (!l.folder.empty()) {
                EXPECT_TRUE(fs::is_regular_file(FolderPath(l.folder) + "/" + path)) << path;
            }
        }
        EXPECT_EQ(lines, Files(pack.get()).size());
    }
}

TEST(DemoPacks, SoundEntriesAreStoredRaw) {
    ArchiveHandle sound = OpenPack("sound");
    ASSERT_TRUE(sound);
    for (const PackFile& f : Files(sound.get())) {
        SCOPED_TRACE(f.path);
        ASSERT_TRUE(sound->SelectEntry(f.path.c_str()));
        // An unpacked size of zero is the mark of an entry stored raw, so the stored size must
        // carry the length.
        EXPECT_EQ(sound->GetUnpackedSize(), 0u);
        EXPECT_GT(sound->GetStoredSize(), 0u);
    }
    ArchiveHandle system = OpenPack("system");
    ASSERT_TRUE(system);
    for (const char* name : {"SUBMIT.WAV", "CANCEL.WAV"}) {
        ASSERT_TRUE(system->SelectEntry(name)) << name;
        EXPECT_EQ(system->GetUnpackedSize(), 0u) << name;
    }
}

}  // namespace
}  // namespace demo_test
