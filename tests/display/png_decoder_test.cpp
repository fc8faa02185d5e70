/*
 * Checks PNG decoding against pictures whose pixels are computed rather than stored. A PngCase
 * names a layout; SampleAt gives each sample by formula, MakePngPicture turns the samples into a
 * picture to encode, and Expected uses the same formula to say what a pixel should look like. The
 * parameterized tests compare the DIB with those pixels, then the direct image route with the DIB.
 * Single tests cover colour tables, indices past the palette, and the message boxes for library
 * errors and warnings. The box recorder is created before the decode it watches.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "picture_fixtures.h"
#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "surface_pixels.h"

namespace {

using fixtures::AsBytes;
using fixtures::PngPicture;
using fixtures::Rgba;
using test_pixels::Bgrt;
using test_pixels::Pixel32;

constexpr int kWidth = 13;  // odd, so packed rows end inside a byte
// Five rows are the fewest that give every interlace pass some pixels, since the third pass begins
// at row 4.
constexpr int kHeight = 5;

// The order matters: a 1-bit picture uses only the first two entries, one opaque and one fully
// transparent, and a test below relies on entry 1 having alpha 0. SampleAt's limit of 6 is the
// size of this table.
const std::vector<Rgba> kPalette = {{255, 0, 0, 255},  {0, 255, 0, 0},    {0, 0, 255, 128},
                                    {10, 20, 30, 255}, {200, 100, 50, 7}, {255, 255, 255, 255}};

// The transparency flag stays false for the types with an alpha channel, since PNG does not allow
// tRNS there.
struct PngCase {
    const char* name;
    int colorType;
    int depth;
    bool transparency;  // palette alpha, or a tRNS colour key
    bool interlaced;
};

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

int Channels(int colorType) {
    return colorType == PNG_COLOR_TYPE_RGB          ? 3
           : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
           : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                    : 1;
}

// A pure function of the case and position, so the encoder's input and the expected pixels agree
// without storing anything. Palette indices stay below both the depth's range and the table's 6
// entries: at 4 bits, pixel (12, 4) gets 16 % 6 = 4. Other samples wrap at the depth's range, and
// the channel term makes the channels differ.
uint16_t SampleAt(const PngCase& c, int x, int y, int channel) {
    uint32_t range = 1u << c.depth;
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) return static_cast<uint16_t>((x + y) % std::min<uint32_t>(range, 6));
    // The factor 211 spreads 16-bit samples beyond the low byte. Pixel (1, 0), channel 0, is 37 at
    // 8 bits but 37 * 211 = 7807 at 16, whose high byte is 30.
    uint32_t v = static_cast<uint32_t>(x * 37 + y * 61 + channel * 97) * (c.depth == 16 ? 211 : 1);
    return static_cast<uint16_t>(v % range);
}

PngPicture MakePngPicture(const PngCase& c) {
    PngPicture layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.colorType = c.colorType;
    layout.bitDepth = c.depth;
    layout.interlaced = c.interlaced;
    for (int y = 0; y < kHeight; ++y) {
        std::vector<uint16_t> row;
        for (int x = 0; x < kWidth; ++x)
            for (int ch = 0; ch < Channels(c.colorType); ++ch) row.push_back(SampleAt(c, x, y, ch));
        layout.rows.push_back(row);
    }
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // PNG allows at most 2^depth palette entries, so 1 bit takes 2 and 2 bits take 4, while 4
        // and 8 bits take all 6.
        layout.palette.assign(kPalette.begin(), kPalette.begin() + std::min<size_t>(kPalette.size(), 1u << c.depth));
        // With all alphas at 255 the encoder writes no tRNS chunk, which makes this the plain
        // palette case.
        if (!c.transparency)
            for (Rgba& e : layout.palette) e.a = 255;
    } else if (c.transparency) {
        // The key is the colour of pixel (1, 0).
        for (int ch = 0; ch < Channels(c.colorType); ++ch) layout.transparent.push_back(SampleAt(c, 1, 0, ch));
    }
    return layout;
}

// Smaller depths scale exactly, as 255 divides by 1, 3, 15 and 255: 2-bit levels become 0, 85, 170
// and 255. For 16 bits the low byte is dropped without rounding, so 0x1EFF gives 30, although
// scaling to the nearest level would give 31.
uint8_t To8(const PngCase& c, uint16_t v) {
    if (c.depth == 16) return static_cast<uint8_t>(v >> 8);
    return static_cast<uint8_t>(v * 255 / ((1u << c.depth) - 1));
}

// What the picture shows at (x, y), from the PNG's own rules.
Rgba Expected(const PngCase& c, const PngPicture& layout, int x, int y) {
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) return layout.palette[SampleAt(c, x, y, 0)];
    bool keyed = c.transparency;
    // All channels must equal the key at full depth; comparing after To8 would also match 16-bit
    // colours that differ only in the low byte. Without a key the loop does not run, so the empty
    // transparent list is never indexed.
    for (int ch = 0; ch < Channels(c.colorType) && keyed; ++ch) keyed = SampleAt(c, x, y, ch) == layout.transparent[ch];
    Rgba out;
    out.a = keyed ? 0 : 255;
    switch (c.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            out.r = out.g = out.b = To8(c, SampleAt(c, x, y, 0));
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            out.r = out.g = out.b = To8(c, SampleAt(c, x, y, 0));
            // The picture's own alpha replaces the value set from the key.
            out.a = To8(c, SampleAt(c, x, y, 1));
            break;
        default:
            out.r = To8(c, SampleAt(c, x, y, 0));
            out.g = To8(c, SampleAt(c, x, y, 1));
            out.b = To8(c, SampleAt(c, x, y, 2));
            if (c.colorType == PNG_COLOR_TYPE_RGB_ALPHA) out.a = To8(c, SampleAt(c, x, y, 3));
            break;
    }
    return out;
}

// Holds no state; it only ties the case parameter to the two tests below.
class PngDecodeTest : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecodeTest, DecodesToThePicturesPixels) {
    const PngCase& c = GetParam();
    PngPicture layout = MakePngPicture(c);
    std::string png = fixtures::EncodePng(layout);
    platform::MessageBoxRecorder boxes;
    std::optional<PackedDib> dib = LoadPngFromMemory(AsBytes(png));
    ASSERT_TRUE(dib);
    // A valid picture must decode without an error or a warning box.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(dib->Header().width, kWidth);
    EXPECT_EQ(dib->Header().height, kHeight);

    DibImage image(32);
    // Later reads of the image depend on this call, so anything but 1 ends the test here.
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The surface stores transparency, the reverse of alpha: alpha 128 becomes 127. Colour
            // is compared for fully transparent pixels too, so palette entry 1 must keep its green
            // beside a transparency of 255.
            Rgba e = Expected(c, layout, x, y);
            EXPECT_EQ(Pixel32(image, x, y), (Bgrt{e.b, e.g, e.r, static_cast<uint8_t>(255 - e.a)}))
                << "at " << x << ", " << y;
        }
    }
}

// Straight into a 32-bit image (or through the DIB for the palette and grey layouts) and into a 16-bit
// one: the same pixels as the DIB gives.
TEST_P(PngDecodeTest, ImageHoldsWhatTheDibGives) {
    std::string png = fixtures::EncodePng(MakePngPicture(GetParam()));
    std::optional<PackedDib> dib = LoadPngFromMemory(AsBytes(png));
    ASSERT_TRUE(dib);
    // Each depth gets two new images, one filled from the DIB and one straight from the PNG.
    for (int depth : {32, 16}) {
        DibImage viaDib(depth);
        ASSERT_EQ(viaDib.SetFromPackedDib(dib->Bytes()), 1);
        DibImage image(depth);
        platform::MessageBoxRecorder boxes;
        ASSERT_TRUE(LoadPngImage(AsBytes(png), image));
        EXPECT_TRUE(boxes.Shown().empty());
        // The sizes are asserted before the rows are compared, so that the comparison does not run
        // past the smaller image.
        ASSERT_EQ(image.Width(), viaDib.Width());
        ASSERT_EQ(image.Height(), viaDib.Height());
        // Comparing row by row through PixelAddress assumes nothing about the order or spacing of
        // rows in memory.
        for (int y = 0; y < kHeight; ++y)
            EXPECT_EQ(0, std::memcmp(image.PixelAddress(0, y), viaDib.PixelAddress(0, y), image.RowBytes()))
                << depth << "-bit row " << y;
    }
}

// Covers the depths PNG allows for each type: 1 to 16 bits for grey, up to 8 for palette, and 8 or
// 16 for the rest. Colour keys, palette alpha and interlacing are tried on a selection of these.
INSTANTIATE_TEST_SUITE_P(EveryTypeAndDepth, PngDecodeTest,
                         testing::Values(PngCase{"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                                         PngCase{"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
                                         PngCase{"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
                                         PngCase{"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
                                         PngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
                                         PngCase{"grey2key", PNG_COLOR_TYPE_GRAY, 2, true, false},
                                         PngCase{"grey8key", PNG_COLOR_TYPE_GRAY, 8, true, false},
                                         PngCase{"grey16key", PNG_COLOR_TYPE_GRAY, 16, true, false},
                                         PngCase{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
                                         PngCase{"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
                                         PngCase{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
                                         PngCase{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
                                         PngCase{"palette1alpha", PNG_COLOR_TYPE_PALETTE, 1, true, false},
                                         PngCase{"palette4alpha", PNG_COLOR_TYPE_PALETTE, 4, true, false},
                                         PngCase{"palette8alpha", PNG_COLOR_TYPE_PALETTE, 8, true, false},
                                         PngCase{"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                                         PngCase{"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
                                         PngCase{"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
                                         PngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
                                         PngCase{"rgb8key", PNG_COLOR_TYPE_RGB, 8, true, false},
                                         PngCase{"rgb16key", PNG_COLOR_TYPE_RGB, 16, true, false},
                                         PngCase{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                                         PngCase{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
                                         PngCase{"grey4interlaced", PNG_COLOR_TYPE_GRAY, 4, false, true},
                                         PngCase{"palette8interlaced", PNG_COLOR_TYPE_PALETTE, 8, false, true},
                                         PngCase{"rgba8interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true}),
                         [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

std::optional<PackedDib> DecodeCase(const PngCase& c) {
    // The encoded string is a temporary that lives until the end of the full expression, so the
    // span over it stays valid throughout the decode.
    return LoadPngFromMemory(AsBytes(fixtures::EncodePng(MakePngPicture(c))));
}

TEST(PngDecode, PaletteWithTransparencyBecomesA32BitDibWithAlpha) {
    std::optional<PackedDib> dib = DecodeCase({"", PNG_COLOR_TYPE_PALETTE, 8, true, false});
    ASSERT_TRUE(dib);
    // The fourth byte of a DIB colour entry is reserved, not alpha, so the palette has to be
    // expanded into 32-bit pixels, which need no table.
    EXPECT_EQ(dib->Header().bitCount, 32);
    EXPECT_EQ(dib->Header().colorsUsed, 0u);
    // Pixel (1, 0) is entry 1, whose alpha is 0: fully transparent in the surface.
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    EXPECT_EQ(Pixel32(image, 1, 0).t, 255);
}

TEST(PngDecode, GreyTablesSpreadTheLevelsOverTheFullRange) {
    std::optional<PackedDib> grey8 = DecodeCase({"", PNG_COLOR_TYPE_GRAY, 8, false, false});
    ASSERT_TRUE(grey8);
    EXPECT_EQ(grey8->Header().bitCount, 8);
    // Asserted rather than expected, because the loop reads entries up to 255.
    ASSERT_EQ(grey8->Header().colorsUsed, 256u);
    for (uint32_t j : {0u, 1u, 128u, 255u}) {
        const uint8_t* e = grey8->ColorEntry(j);
        // Entries are in B, G, R, reserved order, so level j must appear three times, followed by
        // 0.
        EXPECT_EQ((std::vector<int>{e[0], e[1], e[2], e[3]}), (std::vector<int>{int(j), int(j), int(j), 0}));
    }
    std::optional<PackedDib> grey1 = DecodeCase({"", PNG_COLOR_TYPE_GRAY, 1, false, false});
    ASSERT_TRUE(grey1);
    EXPECT_EQ(grey1->Header().bitCount, 1);
    ASSERT_EQ(grey1->Header().colorsUsed, 2u);
    EXPECT_EQ(grey1->ColorEntry(0)[0], 0);
    EXPECT_EQ(grey1->ColorEntry(1)[0], 255);
    // Two-bit samples become bytes under a four-level table, not a dark 256-level one.
    std::optional<PackedDib> grey2 = DecodeCase({"", PNG_COLOR_TYPE_GRAY, 2, false, false});
    ASSERT_TRUE(grey2);
    EXPECT_EQ(grey2->Header().bitCount, 8);
    ASSERT_EQ(grey2->Header().colorsUsed, 4u);
    // Level 3 of 3 is full white: 3 * 255 / 3 = 255. In a 256-level table entry 3 would hold just
    // 3.
    EXPECT_EQ(grey2->ColorEntry(3)[0], 255);
}

TEST(PngDecode, PaletteIndexPastTheTableReadsBlack) {
    PngPicture layout;
    layout.width = 4;
    layout.height = 1;
    layout.colorType = PNG_COLOR_TYPE_PALETTE;
    layout.bitDepth = 8;
    // Neither entry is black, so a black pixel for index 200 or 255 cannot come from falling back
    // to the first or last entry.
    layout.palette = {{255, 255, 255, 255}, {9, 9, 9, 255}};
    layout.rows = {{0, 1, 200, 255}};
    platform::DebugCapture debug;
    platform::MessageBoxRecorder boxes;
    std::optional<PackedDib> dib = LoadPngFromMemory(AsBytes(fixtures::EncodePng(layout)));
    ASSERT_TRUE(dib);
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(dib->Bytes()), 1);
    EXPECT_EQ(Pixel32(image, 0, 0), (Bgrt{255, 255, 255, 0}));
    // Black here is opaque: the transparency is 0 as well.
    EXPECT_EQ(Pixel32(image, 2, 0), (Bgrt{0, 0, 0, 0}));
    EXPECT_EQ(Pixel32(image, 3, 0), (Bgrt{0, 0, 0, 0}));
}

TEST(PngDecode, ReadPastTheEndFailsWithTheLibraryErrorBox) {
    std::string png = fixtures::EncodePng(MakePngPicture({"", PNG_COLOR_TYPE_RGB, 8, false, false}));
    platform::MessageBoxRecorder boxes;
    // Half the file still holds the signature and header, so the failure comes after decoding has
    // begun. It must give no DIB and exactly one box.
    EXPECT_FALSE(LoadPngFromMemory(AsBytes(png.substr(0, png.size() / 2))));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "libpng error");
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageIcon::Error);
    // The text must name the source of the data after a blank line; for a decode from memory that
    // is OnMemory.
    EXPECT_NE(boxes.Shown()[0].text.find("\n\nOnMemory:\n"), std::string::npos);
}

TEST(PngDecode, WarningsAreShownInTheirBoxAndTheDecodeGoesOn) {
    PngPicture layout = MakePngPicture({"", PNG_COLOR_TYPE_RGB, 8, false, false});
    layout.text = "made by the tests";
    std::string png = fixtures::EncodePng(layout);
    size_t text = png.find("tEXt");
    ASSERT_NE(text, std::string::npos);
    // Break the ancillary chunk's CRC: the library warns and drops the chunk.
    size_t length = std::string("Comment").size() + 1 + layout.text.size();
    // The find gives the position of the chunk's type, which is 4 bytes long and followed by the
    // data and then the CRC. The data is "Comment", a NUL and the 17-character text, 25 bytes, so
    // the CRC begins 29 bytes past the type. XOR with a nonzero value is sure to change the byte.
    png[text + 4 + length] ^= 0x5A;
    platform::MessageBoxRecorder boxes;
    EXPECT_TRUE(LoadPngFromMemory(AsBytes(png)));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "libpng warning");
    EXPECT_EQ(boxes.Shown()[0].icon, platform::MessageIcon::Warning);
    EXPECT_NE(boxes.Shown()[0].text.find("\n\nOnMemory:\n"), std::string::npos);
}

TEST(PngDecode, NotAPngFailsCleanly) {
    platform::MessageBoxRecorder boxes;
    // The first input is a bare signature with no chunks, the second is empty. Each must fail with
    // a box of its own, hence two in total.
    EXPECT_FALSE(LoadPngFromMemory(AsBytes(std::string("\x89PNG\r\n\x1a\n", 8))));
    EXPECT_FALSE(LoadPngFromMemory({}));
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST(PngDecode, ImageOfACutShortPngFailsWithTheLibraryErrorBox) {
    std::string png = fixtures::EncodePng(MakePngPicture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}));
    platform::MessageBoxRecorder boxes;
    DibImage image(32);
    // The direct route must report a cut file as the DIB route does: false and one error box.
    EXPECT_FALSE(LoadPngImage(AsBytes(png.substr(0, png.size() / 2)), image));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "libpng error");
    DibImage eight(8);  // only 16- and 32-bit images take pictures
    // The PNG is whole this time, so the refusal is due to the image's depth. The box count was
    // checked earlier, so nothing is claimed about boxes here.
    EXPECT_FALSE(LoadPngImage(AsBytes(png), eight));
}

}  // namespace
