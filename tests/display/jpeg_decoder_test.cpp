/*
 * Compares the engine's JPEG loading with libjpeg's own output on pictures encoded in memory.
 * LoadJpegDib gives a packed 24-bit DIB, which is put into a 32-bit image for reading, and
 * LoadJpegSurface gives a surface directly; both must match the reference pixel for pixel. Further
 * tests pin down row order and padding, what a file cut in its scan still yields, and which input
 * is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "dxdraw/dib_image.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "picture_fixtures.h"
#include "platform/debug_sink.h"
#include "surface_pixels.h"

namespace {

using fixtures::AsBytes;
using fixtures::JpegPicture;
using test_pixels::Bgrt;
using test_pixels::Pixel32;

// Samples wrap at 256: x = 36, y = 20, c = 2 gives 584, stored as 72. The wraps put hard edges
// into the gradient, and the step of 80 keeps the components apart.
JpegPicture Gradient(int width, int height, int components, bool progressive) {
    JpegPicture layout;
    layout.width = width;
    layout.height = height;
    layout.components = components;
    layout.progressive = progressive;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) layout.samples.push_back(static_cast<uint8_t>(x * 9 + y * 5 + c * 80));
    return layout;
}

// The surface holds exactly what libjpeg decodes, as blue, green, red and opaque.
void ExpectMatchesLibrary(const std::string& jpeg, const std::optional<PackedDib>& dib) {
    // A failed ASSERT leaves only this helper and not the test that called it.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb = fixtures::ReferenceJpegRgb(jpeg, &width, &height);
    ASSERT_TRUE(dib);
    // Grey pictures must come out as 24 bits too, since the one-component cases also pass through
    // here.
    EXPECT_EQ(dib->Header().bitCount, 24);
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The reference rows are tightly packed RGB without padding, so the index is plain
            // width times row, and the bytes are swapped into blue, green, red order.
            const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
            ASSERT_EQ(Pixel32(image, x, y), (Bgrt{p[2], p[1], p[0], 0})) << "at " << x << ", " << y;
        }
}

struct JpegCase {
    const char* name;
    int components;
    bool progressive;
};

class JpegDecodeTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecodeTest, DecodesWhatTheLibraryDecodes) {
    // Neither 37 nor 21 is a multiple of 8, so the last blocks are only partly used, and a 24-bit
    // row of 111 bytes needs one byte of padding.
    std::string jpeg = fixtures::EncodeJpeg(Gradient(37, 21, GetParam().components, GetParam().progressive));
    ExpectMatchesLibrary(jpeg, LoadJpegDib(AsBytes(jpeg)));
}

// Straight into a surface the pixels are the same, opaque.
TEST_P(JpegDecodeTest, DecodesIntoASurfaceWhatTheLibraryDecodes) {
    std::string jpeg = fixtures::EncodeJpeg(Gradient(37, 21, GetParam().components, GetParam().progressive));
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb = fixtures::ReferenceJpegRgb(jpeg, &width, &height);
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(LoadJpegSurface(AsBytes(jpeg)));
    // A refused picture gives a null surface, so this has to come before the first use.
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->Width(), width);
    ASSERT_EQ(surface->Height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
            ASSERT_EQ(Pixel32(*surface, x, y), (Bgrt{p[2], p[1], p[0], 0})) << "at " << x << ", " << y;
        }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, JpegDecodeTest,
                         testing::Values(JpegCase{"baseline", 3, false}, JpegCase{"progressive", 3, true},
                                         JpegCase{"grey", 1, false}, JpegCase{"greyProgressive", 1, true}),
                         [](const testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

TEST(JpegDecode, TwoByTwoHasPaddedRowsBottomUp) {
    JpegPicture layout;
    layout.width = 2;
    layout.height = 2;
    // The highest quality keeps white and black close to 255 and 0, so the limits of 240 and 15
    // below leave room for rounding only.
    layout.quality = 100;
    // Top row white, bottom row black (luminance is not subsampled).
    layout.samples = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
    std::string jpeg = fixtures::EncodeJpeg(layout);
    std::optional<PackedDib> dib = LoadJpegDib(AsBytes(jpeg));
    ASSERT_TRUE(dib);
    // Two pixels of 3 bytes make 6, padded to 8; two such rows make 16, after a 40-byte header.
    EXPECT_EQ(dib->RowBytes(), 8u);
    EXPECT_EQ(dib->Header().imageSize, 16u);
    ASSERT_EQ(dib->Bytes().size(), 40u + 16u);
    // The first decoded (top, white) row is the second row of the bottom-up DIB.
    const uint8_t* second = dib->MemoryRow(1);
    const uint8_t* first = dib->MemoryRow(0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(second[i], 240);
        EXPECT_LT(first[i], 15);
    }
    // The two bytes after the pixels are zero.
    EXPECT_EQ(second[6], 0);
    EXPECT_EQ(second[7], 0);
    EXPECT_EQ(first[6], 0);
    EXPECT_EQ(first[7], 0);
}

TEST(JpegDecode, PictureCutInItsScanEndsInsteadOfReadingTheDataAgain) {
    // The picture is not progressive, so its rows are stored from top to bottom and the first is
    // complete before the cut. A progressive file would spread every row over several scans.
    JpegPicture layout = Gradient(64, 64, 3, false);
    std::string jpeg = fixtures::EncodeJpeg(layout);
    std::string cut = jpeg.substr(0, jpeg.size() * 3 / 4);
    // The capture has to exist before the load whose messages it collects.
    platform::DebugCapture debug;
    std::optional<PackedDib> dib = LoadJpegDib(AsBytes(cut));
    ASSERT_TRUE(dib);
    // libjpeg treats this as a warning and goes on, which is why a DIB still comes back.
    EXPECT_NE(debug.Text().find("Premature end of JPEG file"), std::string::npos);
    // The top rows, decoded before the cut, are the full picture's.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb = fixtures::ReferenceJpegRgb(jpeg, &width, &height);
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    for (int x = 0; x < width; ++x) {
        // Only row 0 is compared, because rows after the cut have no data to match.
        const uint8_t* p = rgb.data() + size_t(x) * 3;
        EXPECT_EQ(Pixel32(image, x, 0), (Bgrt{p[2], p[1], p[0], 0}));
    }
}

TEST(JpegDecode, RefusesWhatItCannotShow) {
    platform::DebugCapture debug;
    // Four components are encoded as CMYK, a valid JPEG that both loaders must still turn down.
    std::string cmyk = fixtures::EncodeJpeg(Gradient(8, 8, 4, false));
    EXPECT_FALSE(LoadJpegDib(AsBytes(cmyk)));
    EXPECT_EQ(LoadJpegSurface(AsBytes(cmyk)), nullptr);
    EXPECT_EQ(LoadJpegSurface(AsBytes(std::string("not a picture"))), nullptr);
    EXPECT_FALSE(LoadJpegDib({}));
    // A start-of-image marker and the first byte of the next marker, with nothing behind them.
    EXPECT_FALSE(LoadJpegDib(AsBytes(std::string("\xFF\xD8\xFF", 3))));
    EXPECT_FALSE(LoadJpegDib(AsBytes(std::string("not a picture"))));
}

}  // namespace
