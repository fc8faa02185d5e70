/*
 * Builds tiny one-colour pictures in four file formats, writes them into a temporary folder opened
 * as an archive, and checks what LoadPicture gives back. The grey of a loaded pixel tells which
 * entry was decoded, so the tests can prove the search order without looking inside the loader.
 * PictureFolder owns both the folder and its archive, Load takes ownership of the returned
 * surface, and RaisedBy turns a raised error into a value to compare. The failure test pins the
 * source, line, type and text of the error.
 */
#include "presentation/picture_loader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "display/picture_fixtures.h"
#include "display/surface_pixels.h"
#include "dxdraw/surfaces.h"
#include "test_support/temp_dir.h"

namespace {

using test_pixels::Bgrt;
using test_pixels::Pixel32;

// Pictures of 4 x 2 pixels in one colour per format, so the colour tells which entry was taken.
std::string Jpeg(uint8_t grey) {
    fixtures::JpegPicture picture;  // set field by field: the others keep their defaults
    picture.width = 4;
    picture.height = 2;
    picture.components = 1;
    // One sample for each of the 4 x 2 pixels, as there is a single component.
    picture.samples.assign(8, grey);
    return fixtures::EncodeJpeg(picture);
}

std::string Tiff(uint8_t grey) {
    fixtures::TiffPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.rows.assign(8, grey);
    return fixtures::EncodeTiff(picture);
}

std::string Png(uint8_t grey) {
    fixtures::PngPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.colorType = PNG_COLOR_TYPE_GRAY;
    picture.rows.assign(2, std::vector<uint16_t>(4, grey));
    return fixtures::EncodePng(picture);
}

std::string Bmp(uint8_t grey) {
    fixtures::BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitCount = 24;
    // Each row is 4 pixels of 3 bytes, 12 in all, which is already a multiple of four as BMP rows
    // must be.
    layout.rows = fixtures::DibRows({std::vector<uint8_t>(12, grey), std::vector<uint8_t>(12, grey)}, 4, 24);
    return fixtures::BuildBmp(layout);
}

class PictureFolder {
public:
    void Add(const std::string& entry, const std::string& bytes) { dir_.Write("data/" + entry, bytes); }
    // The handle keeps ownership, so the returned pointer is good only while this object lives, or
    // until Open is called again. Add the entries first, since the data folder comes into being
    // with them.
    Archive* Open() {
        archive_.reset(OpenFolderArchive((dir_.Path() + "/data").c_str()));
        return archive_.get();
    }

private:
    test_support::TempDir dir_;
    // Declared after dir_ so that it is destroyed first: the archive is closed before its folder
    // goes away.
    ArchiveHandle archive_;
};

// Adopt takes over the reference that LoadPicture hands out. With optional left at 0 a missing
// picture raises an error, which RaisedBy relies on.
RefPtr<Surface> Load(Archive* archive, const char* name, int optional = 0) {
    return RefPtr<Surface>::Adopt(LoadPicture(archive, name, optional));
}

ExceptionHandle RaisedBy(Archive* archive, const char* name) {
    try {
        Load(archive, name);
    } catch (const ExceptionHandle& e) {
        return e;
    }
    // A non-fatal failure: the caller still gets an empty error and goes on to its next case.
    ADD_FAILURE() << "no error for " << name;
    return {};
}

struct OrderCase {
    std::vector<const char*> extensions;  // the entries the folder holds
    uint8_t expected;                     // grey of the one taken
};

// Each format is written in a grey of its own.
uint8_t GreyOf(const std::string& extension) {
    // The greys lie 40 apart, far more than the tolerance of 2 that the order test allows for
    // lossy JPEG.
    return extension == ".jpg" ? 40 : extension == ".tif" ? 80 : extension == ".png" ? 120 : 160;
}

std::string PictureOf(const std::string& extension) {
    uint8_t grey = GreyOf(extension);
    return extension == ".jpg"   ? Jpeg(grey)
           : extension == ".tif" ? Tiff(grey)
           : extension == ".png" ? Png(grey)
                                 : Bmp(grey);
}

TEST(LoadPicture, TakesTheFirstExtensionInTheOrderJpgTifPngBmp) {
    // The expected entry is added last wherever there are several, so taking the first one written
    // would fail.
    const OrderCase cases[] = {
        {{".bmp", ".png", ".tif", ".jpg"}, 40},
        {{".bmp", ".png", ".tif"}, 80},
        {{".bmp", ".png"}, 120},
        {{".bmp"}, 160},
        {{".png", ".jpg"}, 40},
        {{".bmp", ".tif"}, 80},
    };
    for (const OrderCase& c : cases) {
        // A new folder for each case, or a .jpg from an earlier case would win over the later
        // ones.
        PictureFolder folder;
        for (const char* extension : c.extensions) folder.Add(std::string("BG01") + extension, PictureOf(extension));
        RefPtr<Surface> surface = Load(folder.Open(), "bg01");
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->Depth(), 32);
        EXPECT_EQ(surface->Width(), 4);
        EXPECT_EQ(surface->Height(), 2);
        // The last pixel of the last row, so a picture decoded only in part would show.
        Bgrt pixel = Pixel32(*surface, 3, 1);
        EXPECT_NEAR(pixel.g, c.expected, 2) << c.extensions.size() << " entries, first " << c.extensions[0];
        EXPECT_EQ(pixel.t, 0);  // opaque
    }
}

TEST(LoadPicture, APngEntryMayHoldABmp) {
    PictureFolder folder;
    // The extension only finds the entry; its content picks the decoder. The upper-case request
    // also has to match a lower-case subfolder and name.
    folder.Add("sub/pic.png", Bmp(99));
    RefPtr<Surface> surface = Load(folder.Open(), "SUB/PIC");
    ASSERT_TRUE(surface);
    EXPECT_EQ(Pixel32(*surface, 0, 0), (Bgrt{99, 99, 99, 0}));
}

TEST(LoadPicture, AMissingOptionalPictureIsNull) {
    PictureFolder folder;
    folder.Add("other.png", Png(1));
    EXPECT_FALSE(Load(folder.Open(), "NONE", 1));
}

struct ErrorCase {
    const char* entry;
    std::string bytes;
    int32_t line;
    const char* message;
};

// A picture that is not there is not found; one that is there but does not decode (also an empty entry)
// says so, naming the entry.
TEST(LoadPicture, EveryFailureNamesThePictureAndItsLine) {
    // An empty entry name stands for the missing picture. JPEG failures have their own line, 478,
    // and name the picture without extension; the other formats share 491 and name the whole
    // entry.
    const ErrorCase cases[] = {
        {"", "", 534, "Script Error: file not found 'PIC'."},
        {"PIC.jpg", "not a jpeg", 478, "Script Error: JPEG decode error 'PIC'."},
        {"PIC.jpg", "", 478, "Script Error: JPEG decode error 'PIC'."},
        {"PIC.tif", "not a tiff", 491, "Script Error: picture decode error 'PIC.tif'."},
        {"PIC.tif", "II*\0\x08\0\0\0\xff\xff", 491, "Script Error: picture decode error 'PIC.tif'."},
        {"PIC.png", "\x89PNG broken", 491, "Script Error: picture decode error 'PIC.png'."},
        {"PIC.png", "", 491, "Script Error: picture decode error 'PIC.png'."},
        {"PIC.bmp", "BM short", 491, "Script Error: picture decode error 'PIC.bmp'."},
        {"PIC.bmp", "", 491, "Script Error: picture decode error 'PIC.bmp'."},
    };
    for (const ErrorCase& c : cases) {
        PictureFolder folder;
        // In the missing case the folder still holds a valid picture of another name, so the error
        // comes from the search and not from an empty folder.
        folder.Add(*c.entry ? c.entry : "unrelated.png", *c.entry ? c.bytes : Png(1));
        ExceptionHandle e = RaisedBy(folder.Open(), "PIC");
        EXPECT_STREQ(e.source, "script/scr_gui") << c.message;
        EXPECT_EQ(e.line, c.line) << c.message;
        EXPECT_STREQ(e.message, c.message);
        EXPECT_EQ(e.type, 0);
    }
}

}  // namespace
