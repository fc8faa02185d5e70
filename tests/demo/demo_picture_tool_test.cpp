// Every picture of the title decodes with the developer tool, which goes through the engine's loaders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive_pack.h"
#include "demo_title.h"
#include "pack/pack_listing.h"
#include "platform/text_encoding.h"
#include "test_support/temp_dir.h"

namespace demo_test {
namespace {

// Runs the developer tool on each picture entry of the system and script packs and compares the
// size in the BMP it writes with the size LoadPicture reports. Entries are picked by a lower-case
// extension after a non-empty name. One output path is reused, so each BMP must be read before the
// next run.
bool IsPicture(const std::string& path) {
    for (const char* ext : {".jpg", ".tif", ".png", ".bmp"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) return true;
    return false;
}

// Little-endian: bytes 20 03 00 00 in hex give 0x20 + 0x300 = 800. The unsigned casts stop a byte
// above 0x7F from sign-extending over the others.
uint32_t Read32(const std::vector<char>& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST(DemoPictureTool, EveryPictureDecodesAtTheSizeItHas) {
    test_support::TempDir dir;
    int decoded = 0;
    for (const char* name : {"system", "script"}) {
        ArchiveHandle pack = OpenPack(name);
        ASSERT_TRUE(pack);
        std::vector<PackFile> files;
        std::string error;
        ASSERT_TRUE(ListPackFiles(*static_cast<Archive3*>(pack.get()), &files, &error)) << error;
        for (const PackFile& f : files) {
            std::string entry = platform::Cp932ToUtf8(f.path);
            if (!IsPicture(entry)) continue;
            SCOPED_TRACE(entry);
            std::string out = dir.Path() + "/out.bmp";
            ASSERT_EQ(RunBuildProgram({"orventis-tool", "picture", PackPath(name) + ":" + entry, out}), 0);
            std::ifstream in(out, std::ios::binary);
            std::vector<char> bmp((std::istreambuf_iterator<char>(in)), {});
            // 54 bytes are the 14-byte file header and the 40-byte info header, which hold width
            // at 18 and height at 22.
            ASSERT_GE(bmp.size(), 54u);
            std::optional<Picture> p = LoadPicture(pack.get(), entry.substr(0, entry.size() - 4));
            ASSERT_TRUE(p);
            EXPECT_EQ(static_cast<int>(Read32(bmp, 18)), p->Width());
            EXPECT_EQ(static_cast<int>(Read32(bmp, 22)), p->Height());
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 60);
}

}  // namespace
}  // namespace demo_test
