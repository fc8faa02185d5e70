/*
 * Builds small bitmaps in memory and checks how DibImage decodes them into 32-bit and 16-bit
 * surfaces. MakePicture computes a 5 by 3 picture at a given depth together with the pixels each
 * surface must show, MakeBmp wraps its rows in a file, and the parameterised test compares them
 * pixel by pixel. Further tests spoil or change single parts of a file to see what is refused. The
 * expected values are worked out here, apart from the decoder, so a change to the conversion rules
 * has to be made in both places.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_order.h"
#include "dxdraw/dib_image.h"
#include "picture_fixtures.h"
#include "surface_pixels.h"

namespace {

using fixtures::AsBytes;
using fixtures::BmpLayout;
using fixtures::Rgba;
using test_pixels::Bgrt;
using test_pixels::Pixel16;
using test_pixels::Pixel32;

constexpr int kWidth = 5;
constexpr int kHeight = 3;

const std::vector<Rgba> kPalette = {{0, 0, 0, 255},       {255, 0, 0, 255},  {0, 255, 0, 255},    {0, 0, 255, 255},
                                    {255, 255, 255, 255}, {12, 34, 56, 255}, {200, 150, 100, 255}};

// The modulus keeps the index inside both the seven colours and the range of the depth: 2 values
// at 1 bit, 7 at 4 or 8 bits. At (4, 2) the sum is 8, which gives index 0 at 1 bit and 1 at 4
// bits.
uint8_t IndexAt(int x, int y, int bits) { return static_cast<uint8_t>((x + y * 2) % std::min(7, 1 << bits)); }

// One picture in every depth: its source bytes per pixel and what each surface format must show.
struct Picture {
    std::vector<std::vector<uint8_t>> rows;  // top-down, packed as the depth stores them
    // Row by row from the top, so (x, y) is at y * kWidth + x. The fourth byte is transparency: 0
    // is opaque, 255 fully transparent.
    std::vector<Bgrt> expected32;
    // In the same order; bit 15 marks a fully transparent pixel, below it lie five bits each of
    // red, green and blue.
    std::vector<uint16_t> expected16;
};

// Drops the low three bits of each channel. Blue 103, green 97, red 175 become 12, 12 and 21,
// packed as 0x558C.
uint16_t Pack555(int b, int g, int r) { return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); }
// The low three bits are filled from the low bits of the value, not from its high bits as is
// common: 16 becomes 128 rather than 132, while 31 still reaches 255.
uint8_t Expand5(int v) { return static_cast<uint8_t>((v << 3) | (v & 7)); }

// Blue rises and red falls with x while green rises with y, so swapped channels or flipped rows
// show up as wrong pixels. With this size the values stay within a byte.
Picture MakePicture(int bits) {
    Picture p;
    for (int y = 0; y < kHeight; ++y) {
        // Rounded up to whole bytes: five pixels take 1 byte at 1 bit and 3 bytes at 4 bits. The
        // zero fill matters because indexed pixels are ORed in.
        std::vector<uint8_t> row((kWidth * bits + 7) / 8, 0);
        for (int x = 0; x < kWidth; ++x) {
            auto b = static_cast<uint8_t>(x * 50 + 3);
            auto g = static_cast<uint8_t>(y * 90 + 7);
            auto r = static_cast<uint8_t>(255 - x * 40);
            if (bits <= 8) {
                uint8_t i = IndexAt(x, y, bits);
                int bit = x * bits;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 1 starts at bit 4 and
                // is shifted by 0 into the low half of byte 0; x = 2 goes to the high half of byte
                // 1.
                row[bit / 8] |= static_cast<uint8_t>(i << (8 - bits - bit % 8));
                const Rgba& c = kPalette[i];
                p.expected32.push_back({c.b, c.g, c.r, 0});
                p.expected16.push_back(Pack555(c.b, c.g, c.r));
            } else if (bits == 16) {
                uint16_t v = static_cast<uint16_t>(Pack555(b, g, r) | (x == 1 ? 0x8000 : 0));
                StoreLe16(row.data() + x * 2, v);
                // The source holds only five bits per channel, so the expected colours come from
                // the packed value and not from b, g and r.
                p.expected32.push_back({Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31),
                                        static_cast<uint8_t>(x == 1 ? 255 : 0)});
                p.expected16.push_back(v);
            } else if (bits == 24) {
                row[x * 3] = b;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = r;
                p.expected32.push_back({b, g, r, 0});
                p.expected16.push_back(Pack555(b, g, r));
            } else {
                // Alpha 255 is opaque, 0 fully transparent, 128 in between.
                uint8_t a = x == 0 ? 255 : x == 1 ? 0 : 128;
                row[x * 4] = b;
                row[x * 4 + 1] = g;
                row[x * 4 + 2] = r;
                row[x * 4 + 3] = a;
                // The surface stores the inverse of alpha: 255 becomes 0, 0 becomes 255 and 128
                // becomes 127.
                p.expected32.push_back({b, g, r, static_cast<uint8_t>(255 - a)});
                // One bit cannot hold the middle value, so only alpha 0 sets it and a pixel with
                // alpha 128 counts as opaque.
                p.expected16.push_back(static_cast<uint16_t>(Pack555(b, g, r) | (a == 0 ? 0x8000 : 0)));
            }
        }
        p.rows.push_back(row);
    }
    return p;
}

struct BmpCase {
    const char* name;
    int bits;
    uint32_t headerSize;
    bool topDown;
    size_t gap;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const BmpCase& c, std::ostream* out) { *out << c.name; }

std::string MakeBmp(const BmpCase& c, const Picture& p) {
    BmpLayout layout;
    layout.width = kWidth;
    // A negative height is how a BMP header says that its first stored row is the top one.
    layout.height = c.topDown ? -kHeight : kHeight;
    layout.bitCount = c.bits;
    layout.headerSize = c.headerSize;
    layout.gapBeforeBits = c.gap;
    if (c.bits <= 8) {
        // The full table has 2, 16 or 256 entries. Seven colours fill it only at 1 bit, so at 4
        // and 8 bits colorsUsed has to say 7, or the reader would expect a longer table than the
        // file holds.
        size_t full = size_t{1} << c.bits;
        layout.palette.assign(kPalette.begin(), kPalette.begin() + std::min(kPalette.size(), full));
        // A core header always has the full table; the others name a shorter one in colorsUsed.
        if (c.headerSize == 12)
            layout.palette.resize(full);
        else if (layout.palette.size() < full)
            layout.colorsUsed = static_cast<uint32_t>(layout.palette.size());
    }
    layout.rows = fixtures::DibRows(p.rows, kWidth, c.bits, c.topDown);
    return fixtures::BuildBmp(layout);
}

class BmpDecodeTest : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecodeTest, EveryDepthIntoBothSurfaceFormats) {
    const BmpCase& c = GetParam();
    Picture p = MakePicture(c.bits);
    std::string bmp = MakeBmp(c, p);
    DibImage image32(32);
    ASSERT_EQ(image32.LoadFromBytes(AsBytes(bmp)), 1);
    DibImage image16(16);
    ASSERT_EQ(image16.LoadFromBytes(AsBytes(bmp)), 1);
    ASSERT_EQ(image32.Width(), kWidth);
    ASSERT_EQ(image32.Height(), kHeight);  // surfaces are always bottom-up
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(Pixel32(image32, x, y), p.expected32[y * kWidth + x]) << x << ", " << y;
            EXPECT_EQ(Pixel16(image16, x, y), p.expected16[y * kWidth + x]) << x << ", " << y;
        }
}

// The last argument names the tests after their cases, so each case name must be unique and made
// of characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpDecodeTest,
    testing::Values(BmpCase{"bits1", 1, 40, false, 0}, BmpCase{"bits4", 4, 40, false, 0},
                    BmpCase{"bits8", 8, 40, false, 0}, BmpCase{"bits16", 16, 40, false, 0},
                    BmpCase{"bits24", 24, 40, false, 0}, BmpCase{"bits32", 32, 40, false, 0},
                    BmpCase{"coreHeader8", 8, 12, false, 0}, BmpCase{"coreHeader24", 24, 12, false, 0},
                    BmpCase{"v4Header8", 8, 108, false, 0}, BmpCase{"v5Header32", 32, 124, false, 0},
                    BmpCase{"topDown4", 4, 40, true, 0}, BmpCase{"topDown24", 24, 40, true, 0},
                    BmpCase{"gapBeforeRows8", 8, 40, false, 6}, BmpCase{"gapBeforeRows24", 24, 40, false, 10}),
    [](const testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

TEST(BmpDecode, IndexPastAShortColourTableReadsBlack) {
    BmpLayout layout;
    layout.width = 3;
    layout.height = 1;
    layout.bitCount = 8;
    layout.colorsUsed = 2;
    layout.palette = {{255, 255, 255, 255}, {1, 2, 3, 255}};
    layout.rows = fixtures::DibRows({{0, 1, 250}}, 3, 8);
    DibImage image(32);
    ASSERT_EQ(image.LoadFromBytes(AsBytes(fixtures::BuildBmp(layout))), 1);
    EXPECT_EQ(Pixel32(image, 1, 0), (Bgrt{3, 2, 1, 0}));
    // Index 250 lies beyond the two colours present, so the result must be black and not bytes
    // that happen to follow the table.
    EXPECT_EQ(Pixel32(image, 2, 0), (Bgrt{0, 0, 0, 0}));
}

// The base is a 24-bit file, and the last check loads it unchanged, which shows that the refusals
// come from the changes and not from the base.
TEST(BmpDecode, RefusesWhatItCannotRead) {
    Picture p = MakePicture(24);
    // The change is applied after the rows are set, so the header can disagree with them: a width
    // of 16385 still comes with rows of five pixels.
    auto make = [&](auto change) {
        BmpLayout layout;
        layout.width = kWidth;
        layout.height = kHeight;
        layout.bitCount = 24;
        layout.rows = fixtures::DibRows(p.rows, kWidth, 24);
        change(layout);
        return fixtures::BuildBmp(layout);
    };
    std::string good = make([](BmpLayout&) {});
    struct Bad {
        const char* name;
        std::string bytes;
    };
    std::vector<Bad> cases = {
        {"bmp_run_length_compression", make([](BmpLayout& s) { s.compression = 1; })},
        {"bmp_bit_fields", make([](BmpLayout& s) { s.compression = 3; })},
        {"bmp_two_bits", make([](BmpLayout& s) { s.bitCount = 2; })},
        {"bmp_width_zero", make([](BmpLayout& s) { s.width = 0; })},
        {"bmp_height_zero", make([](BmpLayout& s) { s.height = 0; })},
        {"bmp_negative_width", make([](BmpLayout& s) { s.width = -5; })},
        {"bmp_beyond_picture_limits", make([](BmpLayout& s) { s.width = 16385; })},
        {"bmp_header_size_unknown", make([](BmpLayout& s) { s.headerSize = 20; })},
        {"bmp_rows_cut_short", good.substr(0, good.size() - 1)},
        {"bmp_headers_cut_short", good.substr(0, 30)},
        {"bmp_only_magic", "BM"},
    };
    std::string offsetPastEnd = good;
    // Byte 10 of the file holds the offset of the rows. This value is the largest signed 32-bit
    // number, so adding a row size to it in that type would overflow.
    StoreLe32(reinterpret_cast<uint8_t*>(offsetPastEnd.data()) + 10, 0x7FFFFFFF);
    cases.push_back({"bmp_bits_offset_past_end", offsetPastEnd});
    std::string offsetInHeader = good;
    // The file header and the info header take 14 + 40 = 54 bytes, so offset 20 would read header
    // fields as pixels.
    StoreLe32(reinterpret_cast<uint8_t*>(offsetInHeader.data()) + 10, 20);
    cases.push_back({"bmp_bits_offset_inside_header", offsetInHeader});
    // At four bytes an entry this table is 2^32 bytes long, a size that wraps to 0 in 32-bit
    // arithmetic.
    std::string tableTooLong = make([](BmpLayout& s) { s.colorsUsed = 0x40000000; });
    cases.push_back({"bmp_colour_table_past_end", tableTooLong});

    for (const Bad& b : cases) {
        DibImage image(32);
        EXPECT_EQ(image.LoadFromBytes(AsBytes(b.bytes)), 0) << b.name;
    }
    DibImage image(32);
    EXPECT_EQ(image.LoadFromBytes(AsBytes(good)), 1);
}

TEST(BmpDecode, ZeroBitsOffsetTakesTheRowsAfterTheTable) {
    Picture p = MakePicture(8);
    BmpCase c{"", 8, 40, false, 0};
    std::string bmp = MakeBmp(c, p);
    // With no offset given, the rows are expected straight after the seven table entries, at 14 +
    // 40 + 7 * 4 = 82.
    StoreLe32(reinterpret_cast<uint8_t*>(bmp.data()) + 10, 0);
    DibImage image(32);
    ASSERT_EQ(image.LoadFromBytes(AsBytes(bmp)), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(Pixel32(image, x, y), p.expected32[y * kWidth + x]) << x << ", " << y;
}

TEST(PackedDibConversion, RowsMayLieApartFromTheHeader) {
    Picture p = MakePicture(24);
    std::vector<uint8_t> rows = fixtures::DibRows(p.rows, kWidth, 24);
    std::vector<uint8_t> header(40, 0);
    BitmapInfoHeader h;
    h.width = kWidth;
    h.height = kHeight;
    h.bitCount = 24;
    WriteBitmapInfoHeader(header.data(), h);
    DibImage image(32);
    ASSERT_EQ(image.SetFromPackedDib(header, rows), 1);
    // The bottom row comes first in the data, so this pixel also checks that separate rows are
    // read bottom-up.
    EXPECT_EQ(Pixel32(image, 4, 2), p.expected32[2 * kWidth + 4]);
    // Rows too short for the header are refused.
    rows.pop_back();
    // Five pixels take 15 bytes, padded to 16, so three rows need 48 bytes and 47 are not enough.
    EXPECT_EQ(image.SetFromPackedDib(header, rows), 0);
}

TEST(PackedDibConversion, OnlySixteenAndThirtyTwoBitImagesConvert) {
    Picture p = MakePicture(24);
    BmpLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.rows = fixtures::DibRows(p.rows, kWidth, 24);
    std::string bmp = fixtures::BuildBmp(layout);
    // An 8-bit image can be created but is no target for a conversion, and a refused load has to
    // leave its pixels and size in place.
    DibImage canvas(8);
    ASSERT_EQ(canvas.Create(4, 4), 1);
    // Skips the 14-byte file header; what remains is a packed DIB, starting at its info header.
    EXPECT_EQ(canvas.SetFromPackedDib(AsBytes(bmp).subspan(14)), 0);
    EXPECT_EQ(canvas.LoadFromBytes(AsBytes(bmp)), 0);
    EXPECT_EQ(canvas.Width(), 4);  // unchanged
}

}  // namespace
