/*
 * Decodes small TIFFs built in memory and checks the result pixel by pixel, or checks that the
 * decoder refuses them. A TiffCase describes a layout; MakeTiffPicture fills it from formulas, the
 * fixtures encode it, and Expected computes the same formulas as blue, green, red, transparency.
 * Each layout goes both through a packed DIB and straight into a surface, and the two must agree.
 * The refusal tests use either the encoder or tags put together by hand.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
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
using fixtures::TiffPicture;
using fixtures::TiffTag;
using test_pixels::Bgrt;
using test_pixels::Pixel32;

// Odd sizes reach the edges of the row code: 13 pixels of 1 bit need 2 bytes with 3 bits unused,
// 13 RGB pixels take 39 bytes, which a DIB row pads to 40, and 7 rows leave a short last strip at
// 3 rows a strip.
constexpr uint32_t kWidth = 13;
constexpr uint32_t kHeight = 7;

// Wraps modulo 256: x 12, y 6, c 3 gives 684, stored as 172. Neighbouring channels of one pixel
// lie 70 apart, so swapped channels show up as a mismatch.
uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) { return static_cast<uint8_t>(x * 19 + y * 41 + c * 70); }

struct TiffCase {
    const char* name;
    uint16_t photometric;
    uint16_t samples;
    uint16_t bits;
    uint16_t compression;
    uint32_t rowsPerStrip;
    bool wideColormap;  // 16-bit colour map components
};

void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

uint8_t IndexAt(uint32_t x, uint32_t y, uint16_t bits) { return static_cast<uint8_t>((x + 2 * y) % (1u << bits)); }

uint16_t MapValue(uint32_t i, uint32_t channel, bool wide) {
    // The wide form repeats the byte in both halves, as 18 * 257 = 0x1212, so taking the high byte
    // gives the narrow value back.
    auto v = static_cast<uint8_t>(i * 13 + channel * 90 + 5);
    return wide ? static_cast<uint16_t>(v * 257) : v;
}

TiffPicture MakeTiffPicture(const TiffCase& c) {
    TiffPicture layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.samplesPerPixel = c.samples;
    layout.bitsPerSample = c.bits;
    layout.photometric = c.photometric;
    layout.compression = c.compression;
    layout.rowsPerStrip = c.rowsPerStrip;
    size_t scanline = (size_t{kWidth} * c.samples * c.bits + 7) / 8;
    layout.rows.assign(scanline * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = layout.rows.data() + y * scanline;
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (c.photometric == PHOTOMETRIC_PALETTE) {
                size_t bit = size_t{x} * c.bits;
                // The first pixel goes into the high bits of a byte. At 4 bits, x 0 shifts by 4
                // and x 1 by 0; at 1 bit, x 9 goes into byte 1 shifted by 6. Pixels can share a
                // byte, so each is ORed into the zeroed row.
                row[bit / 8] |= static_cast<uint8_t>(IndexAt(x, y, c.bits) << (8 - c.bits - bit % 8));
            } else {
                // Writes one byte per sample, so layouts without a palette must have 8 bits per
                // sample.
                for (uint32_t s = 0; s < c.samples; ++s) row[x * c.samples + s] = Sample(x, y, s);
            }
        }
    }
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        uint32_t n = 1u << c.bits;
        // TIFF stores the colour map as all reds, then all greens, then all blues.
        for (uint32_t channel = 0; channel < 3; ++channel)
            for (uint32_t i = 0; i < n; ++i) layout.colormap.push_back(MapValue(i, channel, c.wideColormap));
    }
    return layout;
}

Bgrt Expected(const TiffCase& c, uint32_t x, uint32_t y) {
    switch (c.photometric) {
        case PHOTOMETRIC_PALETTE: {
            uint8_t i = IndexAt(x, y, c.bits);
            // The narrow value is right for both map widths, since a wide map must decode to the
            // same bytes.
            auto component = [&](uint32_t ch) { return static_cast<uint8_t>(MapValue(i, ch, false)); };
            return {component(2), component(1), component(0), 0};
        }
        case PHOTOMETRIC_MINISBLACK:
            return {Sample(x, y, 0), Sample(x, y, 0), Sample(x, y, 0), 0};
        case PHOTOMETRIC_MINISWHITE: {
            auto v = static_cast<uint8_t>(255 - Sample(x, y, 0));
            return {v, v, v, 0};
        }
        default:
            // TIFF alpha counts opacity and the fourth byte transparency, so it is inverted: a
            // sample of 210 becomes 45. Three-sample pictures come out opaque.
            return {Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0),
                    static_cast<uint8_t>(c.samples == 4 ? 255 - Sample(x, y, 3) : 0)};
    }
}

class TiffDecodeTest : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffDecodeTest, DecodesEveryAcceptedLayout) {
    const TiffCase& c = GetParam();
    std::string tiff = fixtures::EncodeTiff(MakeTiffPicture(c));
    std::optional<PackedDib> dib = LoadTiffDib(AsBytes(tiff));
    ASSERT_TRUE(dib);
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    ASSERT_EQ(image.Width(), int32_t(kWidth));
    ASSERT_EQ(image.Height(), int32_t(kHeight));
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel32(image, x, y), Expected(c, x, y)) << x << ", " << y;
}

// The surface made through the DIB, as the loader made it before the strips went straight to the surface.
RefPtr<Surface> SurfaceThroughDib(const std::string& tiff) {
    std::optional<PackedDib> dib = LoadTiffDib(AsBytes(tiff));
    RefPtr<Surface> surface = RefPtr<Surface>::Adopt(CreateSurface(32));
    if (!dib || !surface->SetFromPackedDib(dib->Bytes())) return {};
    return surface;
}

void ExpectSamePixels(const Surface& direct, const Surface& throughDib) {
    ASSERT_EQ(direct.Width(), throughDib.Width());
    ASSERT_EQ(direct.Height(), throughDib.Height());
    ASSERT_EQ(direct.Pitch(), throughDib.Pitch());
    const size_t rowBytes = static_cast<size_t>(direct.Width()) * 4;
    // Rows are found through PixelAddress and compared by their visible bytes alone, so the test
    // does not depend on the order of rows in memory.
    for (int32_t y = 0; y < direct.Height(); ++y)
        ASSERT_EQ(std::memcmp(direct.PixelAddress(0, y), throughDib.PixelAddress(0, y), rowBytes), 0) << "row " << y;
}

TEST_P(TiffDecodeTest, DecodesIntoASurfaceWhatTheDibGives) {
    std::string tiff = fixtures::EncodeTiff(MakeTiffPicture(GetParam()));
    RefPtr<Surface32> direct = RefPtr<Surface32>::Adopt(LoadTiffSurface(AsBytes(tiff)));
    RefPtr<Surface> throughDib = SurfaceThroughDib(tiff);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(throughDib);
    ExpectSamePixels(*direct, *throughDib);
}

// The names become test name suffixes, so they must be unique and contain only letters, digits and
// underscores. The strip heights split the 7 rows in different ways: 3 gives strips of 3, 3 and 1
// rows, 5 gives 5 and 2, and 64 is taller than the picture.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffDecodeTest,
    testing::Values(TiffCase{"rgb", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 0, false},
                    TiffCase{"rgbOneRowStrips", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 1, false},
                    TiffCase{"rgbShortLastStrip", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 3, false},
                    TiffCase{"rgbLzw", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, 2, false},
                    TiffCase{"rgbDeflate", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE, 4, false},
                    TiffCase{"rgbPackBits", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_PACKBITS, 0, false},
                    TiffCase{"rgba", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, 3, false},
                    TiffCase{"rgbaLzw", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_LZW, 0, false},
                    TiffCase{"greyMinIsBlack", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, 3, false},
                    TiffCase{"greyMinIsWhite", PHOTOMETRIC_MINISWHITE, 1, 8, COMPRESSION_LZW, 0, false},
                    TiffCase{"palette1", PHOTOMETRIC_PALETTE, 1, 1, COMPRESSION_NONE, 3, true},
                    TiffCase{"palette4", PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_NONE, 0, true},
                    TiffCase{"palette8", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_PACKBITS, 2, true},
                    TiffCase{"palette8NarrowMap", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_NONE, 0, false},
                    TiffCase{"rgbOddStrips", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 5, false},
                    TiffCase{"rgbStripTallerThanPicture", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 64, false},
                    TiffCase{"rgbaOneRowStrips", PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, 1, false},
                    TiffCase{"greyOddStripsLzw", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_LZW, 5, false},
                    TiffCase{"palette1OneRowStrips", PHOTOMETRIC_PALETTE, 1, 1, COMPRESSION_NONE, 1, false},
                    TiffCase{"palette4OddStrips", PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_PACKBITS, 5, true}),
    [](const testing::TestParamInfo<TiffCase>& info) { return std::string(info.param.name); });

// Nothing in the file says how wide the map entries are, so the decoder has to judge by their
// values. In the wide map entry 1 has red 18 stored as 4626, which must come back as 18; entry 0
// is raised to the maximum of each form and must give 255 both times.
TEST(TiffDecode, ColourMapWidthIsDetectedFromItsValues) {
    TiffCase wide{"", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_NONE, 0, true};
    TiffPicture layout = MakeTiffPicture(wide);
    layout.colormap[0] = 65535;  // red of entry 0
    std::optional<PackedDib> dib = LoadTiffDib(AsBytes(fixtures::EncodeTiff(layout)));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->ColorEntry(0)[2], 255);
    EXPECT_EQ(dib->ColorEntry(1)[2], MapValue(1, 0, false));

    TiffCase narrow{"", PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_NONE, 0, false};
    layout = MakeTiffPicture(narrow);
    layout.colormap[0] = 255;
    dib = LoadTiffDib(AsBytes(fixtures::EncodeTiff(layout)));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->ColorEntry(0)[2], 255);
    EXPECT_EQ(dib->ColorEntry(1)[2], MapValue(1, 0, false));
    EXPECT_EQ(TiffColormapBits(1, layout.colormap.data(), layout.colormap.data(), layout.colormap.data()), 8);
}

TEST(TiffDecode, RefusesLayoutsItCannotRead) {
    platform::DebugCapture debug;
    struct Refused {
        const char* name;
        TiffPicture layout;
    };
    auto base = [](uint16_t photometric, uint16_t samples, uint16_t bits) {
        TiffPicture layout;
        layout.width = 8;
        layout.height = 4;
        layout.photometric = photometric;
        layout.samplesPerPixel = samples;
        layout.bitsPerSample = bits;
        // Four rows of eight pixels, each row rounded up to whole bytes: rgb16 has 48 bytes a row
        // and 192 in all.
        layout.rows.assign((8 * samples * bits + 7) / 8 * 4, 0x33);
        if (photometric == PHOTOMETRIC_PALETTE) layout.colormap.assign(3u << bits, 0);
        return layout;
    };
    std::vector<Refused> cases = {
        {"greyWithAlpha", base(PHOTOMETRIC_MINISBLACK, 2, 8)}, {"rgb16", base(PHOTOMETRIC_RGB, 3, 16)},
        {"grey16", base(PHOTOMETRIC_MINISBLACK, 1, 16)},       {"bilevel", base(PHOTOMETRIC_MINISBLACK, 1, 1)},
        {"grey4", base(PHOTOMETRIC_MINISBLACK, 1, 4)},         {"palette2", base(PHOTOMETRIC_PALETTE, 1, 2)},
        {"cmyk", base(PHOTOMETRIC_SEPARATED, 4, 8)},           {"fiveSamples", base(PHOTOMETRIC_RGB, 5, 8)},
    };
    // The tiled and the separate-plane picture start from 8-bit RGB, a layout that decodes, so the
    // one changed field must be what is refused.
    TiffPicture tiled = base(PHOTOMETRIC_RGB, 3, 8);
    tiled.tiled = true;
    cases.push_back({"tiled", tiled});
    TiffPicture planes = base(PHOTOMETRIC_RGB, 3, 8);
    planes.planar = PLANARCONFIG_SEPARATE;
    cases.push_back({"separatePlanes", planes});
    for (const Refused& r : cases) EXPECT_FALSE(LoadTiffDib(AsBytes(fixtures::EncodeTiff(r.layout)))) << r.name;
}

// Hand-made TIFFs for fields the library will not write.
std::vector<TiffTag> StripTags(uint32_t width, uint32_t height, uint16_t samples, uint16_t photometric,
                               uint32_t rowsPerStrip, uint32_t stripBytes) {
    std::vector<uint32_t> bits(samples, 8);
    // Each entry is tag, field type (3 for 16-bit, 4 for 32-bit) and values, in the ascending
    // order TIFF asks for. Tests change entries by position: 5 is the strip offsets, empty here,
    // and 8 the strip byte counts, so a new tag must not shift them.
    return {{256, 4, {width}},   {257, 4, {height}},       {258, 3, bits},
            {259, 3, {1}},       {262, 3, {photometric}},  {273, 4, {}},
            {277, 3, {samples}}, {278, 4, {rowsPerStrip}}, {279, 4, {stripBytes}}};
}

TEST(TiffDecode, RefusesBrokenFieldsWithoutOverflowing) {
    platform::DebugCapture debug;
    std::string strip(4 * 4 * 3, '\x40');
    struct Broken {
        const char* name;
        std::vector<TiffTag> tags;
    };
    std::vector<Broken> cases = {
        {"tiff_width_zero", StripTags(0, 4, 3, PHOTOMETRIC_RGB, 4, 48)},
        {"tiff_height_zero", StripTags(4, 0, 3, PHOTOMETRIC_RGB, 4, 48)},
        {"tiff_rows_per_strip_zero", StripTags(4, 4, 3, PHOTOMETRIC_RGB, 0, 48)},
        {"tiff_beyond_picture_limits", StripTags(20000, 20000, 3, PHOTOMETRIC_RGB, 1, 48)},
    };
    // A palette of three samples per pixel would need a table the 24-bit DIB does not have.
    std::vector<TiffTag> palette = StripTags(4, 4, 3, PHOTOMETRIC_PALETTE, 4, 48);
    palette.push_back({320, 3, std::vector<uint32_t>(3 * 256, 0xFFFF)});
    cases.push_back({"tiff_palette_larger_than_table", palette});
    std::vector<TiffTag> offsetPastEnd = StripTags(4, 4, 3, PHOTOMETRIC_RGB, 4, 48);
    // Adding the 48 strip bytes to this offset goes past the signed 32-bit range.
    offsetPastEnd[5].values = {0x7FFFFFF0};
    cases.push_back({"tiff_strip_offset_past_end", offsetPastEnd});
    // A strip that starts 10 bytes before the end of the file.
    std::vector<TiffTag> runsPastEnd = StripTags(4, 4, 3, PHOTOMETRIC_RGB, 4, 48);
    // The single placeholder gives the field its final size, so the file measured on the next line
    // is as long as the one built later.
    runsPastEnd[5].values = {0};
    runsPastEnd[5].values = {static_cast<uint32_t>(fixtures::BuildTiff(runsPastEnd, strip).size() - 10)};
    cases.push_back({"tiff_strip_runs_past_end", runsPastEnd});
    for (const Broken& b : cases) EXPECT_FALSE(LoadTiffDib(AsBytes(fixtures::BuildTiff(b.tags, strip)))) << b.name;

    // The same fields with sound values decode.
    EXPECT_TRUE(LoadTiffDib(AsBytes(fixtures::BuildTiff(StripTags(4, 4, 3, PHOTOMETRIC_RGB, 4, 48), strip))));
}

// A strip that cannot be read after others went into the surface leaves no surface, as it leaves no DIB.
TEST(TiffDecode, AStripThatFailsPartWayLeavesNoSurface) {
    platform::DebugCapture debug;
    std::string strips(4 * 4 * 3, '\x40');
    // One-row strips of 4 * 3 = 12 bytes. Sound offsets start at 8, behind the TIFF header, and
    // step by 12.
    auto fourStrips = [](std::vector<uint32_t> offsets) {
        std::vector<TiffTag> tags = StripTags(4, 4, 3, PHOTOMETRIC_RGB, 1, 0);
        tags[5].values = std::move(offsets);
        tags[8].values = {12, 12, 12, 12};
        return tags;
    };
    struct Cut {
        const char* name;
        std::vector<TiffTag> tags;
    };
    // One readable strip comes before the failure in the first case and three in the second.
    std::vector<Cut> cases = {
        {"secondStripPastEnd", fourStrips({8, 0x7FFFFFF0, 32, 44})},
        {"lastStripPastEnd", fourStrips({8, 20, 32, 0x7FFFFFF0})},
    };
    std::vector<TiffTag> runsPastEnd = fourStrips({8, 20, 32, 0});
    // Leaves 5 bytes of the 12 the last strip needs.
    runsPastEnd[5].values[3] = static_cast<uint32_t>(fixtures::BuildTiff(runsPastEnd, strips).size() - 5);
    cases.push_back({"lastStripRunsPastEnd", runsPastEnd});
    for (const Cut& c : cases) {
        std::string tiff = fixtures::BuildTiff(c.tags, strips);
        EXPECT_FALSE(LoadTiffDib(AsBytes(tiff))) << c.name;
        EXPECT_EQ(LoadTiffSurface(AsBytes(tiff)), nullptr) << c.name;
    }

    // The same tags with a readable last strip must decode, which ties the refusals above to the
    // offsets.
    std::string sound = fixtures::BuildTiff(fourStrips({8, 20, 32, 44}), strips);
    RefPtr<Surface32> direct = RefPtr<Surface32>::Adopt(LoadTiffSurface(AsBytes(sound)));
    RefPtr<Surface> throughDib = SurfaceThroughDib(sound);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(throughDib);
    ExpectSamePixels(*direct, *throughDib);
}

TEST(TiffDecode, NotATiffFailsCleanly) {
    platform::DebugCapture debug;
    EXPECT_FALSE(LoadTiffDib({}));
    // The length is given since the text holds a zero byte, where a plain C string would end. This
    // header lacks its directory offset; the one on the next line points far past the end.
    EXPECT_FALSE(LoadTiffDib(AsBytes(std::string("II*\0", 4))));
    EXPECT_FALSE(LoadTiffDib(AsBytes(std::string("II*\0\xFF\xFF\xFF\x7F", 8))));
}

}  // namespace
