/*
 * Loads small pictures that the tests encode themselves and compares single pixels with the values
 * put in. The fixture writes the pictures to a temporary folder and opens that folder as an
 * archive, so the same files can be reached as archive entries or by path. The two loaders report
 * failure differently: Load answers 0 for data it cannot use or a plain file that is missing, but
 * raises when an archive entry is missing, while LoadSurfaceArchive_Dx raises for undecodable data
 * as well. JPEG data is decoded straight from memory and gives null on failure.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "archive/archive.h"
#include "base/misc.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/surfaces.h"
#include "picture_fixtures.h"
#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "surface_pixels.h"
#include "test_support/temp_dir.h"

namespace {

using fixtures::AsBytes;
using test_pixels::Bgrt;
using test_pixels::Pixel16;
using test_pixels::Pixel32;

// Three red pixels and a blue one at the bottom right. The odd corner shows up a flipped picture
// as well as swapped red and blue.
std::string RedPng() {
    fixtures::PngPicture layout;
    layout.width = 2;
    layout.height = 2;
    layout.colorType = PNG_COLOR_TYPE_RGB;
    layout.rows = {{255, 0, 0, 255, 0, 0}, {255, 0, 0, 0, 0, 255}};
    return fixtures::EncodePng(layout);
}

std::string GreenBmp() {
    fixtures::BmpLayout layout;
    layout.width = 1;
    layout.height = 1;
    layout.rows = fixtures::DibRows({{0, 255, 0}}, 1, 24);
    return fixtures::BuildBmp(layout);
}

class SurfaceLoadTest : public testing::Test {
protected:
    void SetUp() override {
        dir_.Write("pic/red.png", RedPng());
        dir_.Write("pic/green.bmp", GreenBmp());
        // A ".png" entry may hold a BMP.
        dir_.Write("pic/bmp_as.png", GreenBmp());
        // An entry that exists but decodes as nothing, as opposed to a missing one.
        dir_.Write("pic/words.png", "neither picture");
        dir_.Write("pic/small.hbm", fixtures::BuildHbm(1, 1, 0, {0x801F}));
        archive_.reset(OpenFolderArchive(dir_.Path().c_str()));
    }

    // Members are destroyed in reverse order, so the archive is closed before the folder it reads
    // from goes away.
    test_support::TempDir dir_;
    ArchiveHandle archive_;
    platform::MessageBoxRecorder boxes_;
    platform::DebugCapture debug_;
};

TEST_F(SurfaceLoadTest, LoadsFromAnArchiveOrAFile) {
    RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(32));
    ASSERT_EQ(s->Load(archive_.get(), "pic/red.png"), 1);
    EXPECT_EQ(Pixel32(*s, 1, 1), (Bgrt{255, 0, 0, 0}));
    EXPECT_EQ(s->ClipRect(), (Rect{0, 0, 2, 2}));
    ASSERT_EQ(s->Load(nullptr, (dir_.Path() + "/pic/green.bmp").c_str()), 1);
    EXPECT_EQ(Pixel32(*s, 0, 0), (Bgrt{0, 255, 0, 0}));
    EXPECT_EQ(s->Load(nullptr, (dir_.Path() + "/pic/missing.bmp").c_str()), 0);
    EXPECT_EQ(s->Load(archive_.get(), "pic/words.png"), 0);
    // The same entry loads into the 16-bit surface below, so the refusal here comes from the depth
    // and not from the data.
    EXPECT_EQ(s->Load(archive_.get(), "pic/small.hbm"), 0);

    RefPtr<Surface> s16 = RefPtr<Surface>::Adopt(CreateSurface(16));
    ASSERT_EQ(s16->Load(archive_.get(), "pic/small.hbm"), 1);
    // The value comes back whole, bit 15 included.
    EXPECT_EQ(Pixel16(*s16, 0, 0), 0x801F);
}

TEST_F(SurfaceLoadTest, MissingEntryRaisesTheArchiveError) {
    RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(32));
    try {
        s->Load(archive_.get(), "pic/none.png");
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_STREQ(e.source, "archive");
        EXPECT_STREQ(e.message, "File not found 'pic/none.png'.");
    }
}

TEST_F(SurfaceLoadTest, LoadSurfaceArchiveTakesPngAndBmp) {
    RefPtr<Surface32> red = RefPtr<Surface32>::Adopt(LoadSurfaceArchive_Dx(archive_.get(), "pic/red.png"));
    ASSERT_TRUE(red);
    // The loader hands over one reference and Adopt takes it without adding another. A count of 2
    // would mean a leak.
    EXPECT_EQ(red->RefCount(), 1);
    EXPECT_EQ(Pixel32(*red, 0, 0), (Bgrt{0, 0, 255, 0}));
    RefPtr<Surface32> green = RefPtr<Surface32>::Adopt(LoadSurfaceArchive_Dx(archive_.get(), "pic/bmp_as.png"));
    ASSERT_TRUE(green);
    EXPECT_EQ(Pixel32(*green, 0, 0), (Bgrt{0, 255, 0, 0}));
}

TEST_F(SurfaceLoadTest, LoadSurfaceArchiveRaisesForWhatDoesNotLoad) {
    for (const char* name : {"pic/words.png", "pic/small.hbm"}) {
        try {
            LoadSurfaceArchive_Dx(archive_.get(), name);
            FAIL() << "no error for " << name;
        } catch (const ExceptionHandle& e) {
            EXPECT_STREQ(e.source, "dxdraw/dxdraw");
            // Source, line and text are compared exactly, down to the newline at the end of the
            // message, so a change to any of them in the loader breaks this test.
            EXPECT_EQ(e.line, 1632);
            EXPECT_EQ(e.type, 0);
            EXPECT_EQ(e.pointer, nullptr);
            EXPECT_EQ(std::string(e.message), "LoadSurfaceArchive_Dx: file not found '" + std::string(name) + "'.\n");
        }
    }
}

TEST_F(SurfaceLoadTest, JpegSurfaces) {
    fixtures::JpegPicture layout;
    layout.width = 8;
    layout.height = 8;
    // 192 equal samples make a flat grey picture, which leaves compression little to distort.
    layout.samples.assign(8 * 8 * 3, 200);
    std::string jpeg = fixtures::EncodeJpeg(layout);
    RefPtr<Surface32> s = RefPtr<Surface32>::Adopt(LoadJpegSurface(AsBytes(jpeg)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->RefCount(), 1);
    EXPECT_EQ(s->Width(), 8);
    // JPEG is lossy, so the colour may be off by up to 2. Transparency is not part of the picture
    // and must be exactly 0.
    EXPECT_NEAR(Pixel32(*s, 3, 3).g, 200, 2);
    EXPECT_EQ(Pixel32(*s, 3, 3).t, 0);
    // The first 20 bytes are too few to decode, and the answer is null instead of an error raised.
    EXPECT_EQ(LoadJpegSurface(AsBytes(jpeg.substr(0, 20))), nullptr);
}

}  // namespace
