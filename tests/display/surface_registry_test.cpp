/*
 * Tests the table of surface records, from which lost surfaces are made again, and the helpers
 * that read pixel rows and colours out of DIB data. A record names its source (DIB bytes, a file
 * or an archive entry), and surface_restore builds the surface from it and keeps it in the record.
 * RestoreLostSurfaces does the same for the table's records marked lost. The table is global, so
 * the fixture empties it before and after each test.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/misc.h"
#include "dxdraw/ddutl.h"
#include "dxdraw/surface.h"
#include "dxdraw/surfaces.h"
#include "picture_fixtures.h"
#include "platform/message_box.h"
#include "surface_pixels.h"
#include "test_support/temp_dir.h"

namespace {

using fixtures::AsBytes;
using fixtures::Rgba;
using test_pixels::Bgrt;
using test_pixels::Pixel32;

// Despite the name the colours are not grey: entry i is red i, green 255 - i, blue i / 2, so
// swapped channels and wrong indices both show. Entry 200 is (200, 55, 100).
std::vector<Rgba> Greys(int n) {
    std::vector<Rgba> palette;
    for (int i = 0; i < n; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 255});
    return palette;
}

// An 8-bit BMP 5 pixels wide: its rows take 8 bytes.
std::string IndexedBmp() {
    fixtures::BmpLayout layout;
    layout.width = 5;
    layout.height = 2;
    layout.bitCount = 8;
    layout.palette = Greys(256);
    // The lists run from the top row down: pixel (4, 0) has index 4 and pixel (0, 1) has index
    // 250.
    layout.rows = fixtures::DibRows({{0, 1, 2, 3, 4}, {250, 251, 252, 253, 254}}, 5, 8);
    return fixtures::BuildBmp(layout);
}

class SurfaceRegistryTest : public testing::Test {
protected:
    void SetUp() override { ClearSurfaceRegistry(); }
    void TearDown() override { ClearSurfaceRegistry(); }
};

TEST_F(SurfaceRegistryTest, ClearedRegistryRestoresNothing) {
    RestoreLostSurfaces();
    for (const SurfaceRecord& record : SurfaceRegistry) {
        EXPECT_EQ(record.kind, kSurfaceFree);
        EXPECT_FALSE(record.surface);
    }
}

TEST_F(SurfaceRegistryTest, LostDibSurfaceIsMadeAgainWithItsPalette) {
    std::string bmp = IndexedBmp();
    std::vector<PaletteEntry> palette(kPaletteSize);
    SurfaceRecord& record = SurfaceRegistry[3];
    record.kind = kSurfaceFromDib;
    // Skips the 14-byte file header, so the data begins at the info header as a DIB in memory
    // does.
    record.dib = AsBytes(bmp).subspan(14);
    // A bare pointer: the vector has to outlive every restore of this record, since restoring
    // writes the colours through it.
    record.palette = palette.data();
    record.paletteCount = 256;
    record.name = "indexed";
    Surface* made = surface_restore(record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), 5);
    // Index 4 is red 4, green 251, blue 2, and Bgrt lists blue first.
    EXPECT_EQ(Pixel32(*made, 4, 0), (Bgrt{2, 251, 4, 0}));
    EXPECT_EQ(Pixel32(*made, 0, 1), (Bgrt{125, 5, 250, 0}));
    EXPECT_EQ(palette[200].red, 200);
    EXPECT_EQ(palette[200].green, 55);
    EXPECT_EQ(palette[200].blue, 100);

    // Marked lost, it is reloaded into the same surface.
    made->Fill(nullptr, 0, 255);
    // The fill above wiped the pixels, so finding the old colours again proves that they were read
    // anew.
    record.lost = true;
    RestoreLostSurfaces();
    EXPECT_FALSE(record.lost);
    // The object stays the same, so pointers to the surface held elsewhere remain good after a
    // restore.
    EXPECT_EQ(record.surface.Get(), made);
    EXPECT_EQ(Pixel32(*made, 4, 0), (Bgrt{2, 251, 4, 0}));
}

TEST_F(SurfaceRegistryTest, FilesAndPackEntriesByTheirExtension) {
    test_support::TempDir dir;
    fixtures::PngPicture png;
    png.width = 1;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_RGB;
    png.rows = {{9, 8, 7}};
    dir.Write("a.PNG", fixtures::EncodePng(png));
    dir.Write("b.bmp", IndexedBmp());
    ArchiveHandle folder(OpenFolderArchive(dir.Path().c_str()));

    SurfaceRecord file;
    file.kind = kSurfaceFromFile;
    file.name = dir.Path() + "/a.PNG";
    EXPECT_EQ(Pixel32(*surface_restore(file), 0, 0), (Bgrt{7, 8, 9, 0}));
    // A fresh record drops the earlier surface and clears every field, so nothing carries over
    // into the next case.
    file = SurfaceRecord{};
    file.kind = kSurfaceFromFile;
    file.name = dir.Path() + "/b.bmp";
    EXPECT_EQ(Pixel32(*surface_restore(file), 1, 0), (Bgrt{0, 254, 1, 0}));

    SurfaceRecord entry;
    entry.kind = kSurfaceFromPack;
    entry.archive = folder.get();
    // The file was written as "a.PNG", so this also checks that the folder archive finds entries
    // whatever their case.
    entry.name = "a.png";
    EXPECT_EQ(Pixel32(*surface_restore(entry), 0, 0), (Bgrt{7, 8, 9, 0}));
    entry = SurfaceRecord{};
    entry.kind = kSurfaceFromPack;
    entry.archive = folder.get();
    entry.name = "b.bmp";
    // The record's depth decides the format. The records above leave it alone and get 32-bit
    // pixels.
    entry.depth = 16;
    EXPECT_EQ(surface_restore(entry)->FormatDepth(), 16);
}

TEST_F(SurfaceRegistryTest, PicturesThatCannotBeMadeRaiseWithTheirLine) {
    test_support::TempDir dir;
    dir.Write("bad.png", "no picture");
    dir.Write("bad.bmp", "BM no picture");
    ArchiveHandle folder(OpenFolderArchive(dir.Path().c_str()));
    platform::MessageBoxRecorder boxes;
    struct Case {
        int32_t kind;
        std::string name;
        int line;
    };
    // Each kind of source and picture type has its own line in the error. A missing plain file
    // ends at the same line as a damaged BMP, and the DIB case fails because no bytes were given.
    const Case cases[] = {{kSurfaceFromPack, "bad.png", 104},
                          {kSurfaceFromPack, "bad.bmp", 117},
                          {kSurfaceFromFile, dir.Path() + "/bad.png", 146},
                          {kSurfaceFromFile, dir.Path() + "/bad.bmp", 163},
                          {kSurfaceFromFile, dir.Path() + "/missing.bmp", 163},
                          {kSurfaceFromDib, "dib", 183}};
    for (const Case& c : cases) {
        SurfaceRecord record;
        record.kind = c.kind;
        record.name = c.name;
        record.archive = folder.get();
        try {
            surface_restore(record);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const ExceptionHandle& e) {
            EXPECT_STREQ(e.source, "surface");
            EXPECT_EQ(e.line, c.line) << c.name;
            EXPECT_EQ(std::string(e.message), "surface_restore: Don't created surface (" + c.name + ")");
        }
        // A failed restore must not leave a half-made surface in the record.
        EXPECT_FALSE(record.surface);
    }
}

TEST(Ddutl, DibBitsSkipsFileHeadersAndTheTable) {
    std::string bmp = IndexedBmp();
    std::span<const uint8_t> bits = DibBits(AsBytes(bmp));
    // 14 bytes of file header, 40 of info header and 256 colours of 4 bytes put the pixels at
    // offset 1078.
    EXPECT_EQ(bits.data(), AsBytes(bmp).data() + 14 + 40 + 1024);
    EXPECT_EQ(bits.size(), 16u);  // two rows of 8 bytes
    EXPECT_EQ(DibBits(AsBytes(bmp).subspan(14)).data(), bits.data());
    // Two file headers in a row are both skipped, and the same 16 bytes of pixels are found.
    std::string twice = bmp.substr(0, 14) + bmp;
    EXPECT_EQ(DibBits(AsBytes(twice)).size(), 16u);
    // 60 bytes end 6 bytes into the colour table, so there are no pixels to point at and the span
    // is empty.
    EXPECT_TRUE(DibBits(AsBytes(bmp.substr(0, 60))).empty());
}

TEST(Ddutl, PaletteFillMarksTheSystemEntries) {
    std::string bmp = IndexedBmp();
    std::vector<PaletteEntry> palette(kPaletteSize);
    BmpColorsToPalette(AsBytes(bmp), palette.data(), 0, 256);
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_EQ(palette[i].red, i);
        EXPECT_EQ(palette[i].blue, i / 2);
        // The first ten and last ten of the 256 entries carry the flag, and the 236 between them
        // have none.
        EXPECT_EQ(palette[i].flags, (i < 10 || i >= 246) ? 0x40 : 0) << i;
    }
    // Entries the table does not have stay as they were.
    fixtures::BmpLayout small;
    small.width = 1;
    small.height = 1;
    small.bitCount = 8;
    // The table holds entries 0 and 1, fewer than the 256 that 8 bits could address.
    small.colorsUsed = 2;
    small.palette = {{1, 1, 1, 255}, {2, 2, 2, 255}};
    small.rows = fixtures::DibRows({{0}}, 1, 8);
    std::vector<PaletteEntry> part(kPaletteSize, PaletteEntry{77, 77, 77, 0});
    // Asks for 255 entries from index 1 on. Entry 0 lies before the range and entries from 2 on
    // are not in the table, so entry 1 alone changes and the others keep 77.
    BmpColorsToPalette(AsBytes(fixtures::BuildBmp(small)), part.data(), 1, 255);
    EXPECT_EQ(part[0].red, 77);
    EXPECT_EQ(part[1].red, 2);
    EXPECT_EQ(part[2].red, 77);
}

}  // namespace
