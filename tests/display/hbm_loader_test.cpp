/*
 * Loads HBM pictures, built in memory by fixtures::BuildHbm, into DibImage and checks where the
 * rows land. Stored pixel values tell their own row and column, so a misplaced row shows up as a
 * wrong number. The flag cases cover raw and compressed rows in both orders, and a table of
 * damaged files must be refused with 0.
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
using test_pixels::Pixel16;

// BuildHbm tests this bit as a literal 0x10, so the two must change together.
constexpr uint8_t kCompressed = 0x10;
// BuildHbm only writes this bit into the header and never reorders rows for it, so the flip is
// left to the loader.
constexpr uint8_t kBottomUp = 0x20;

// Stored row i holds the values 1000 * i + x; bit 15 marks the last pixel of each row.
std::vector<uint16_t> StoredPixels(int width, int height) {
    // Row 2, last pixel of a width of 3, gives 2002 + 32768 = 34770. The mark stays readable only
    // while 1000 * i + x is below 32768, so pictures must be small.
    std::vector<uint16_t> pixels;
    for (int i = 0; i < height; ++i)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint16_t>(1000 * i + x + (x == width - 1 ? 0x8000 : 0)));
    return pixels;
}

struct HbmCase {
    const char* name;
    uint8_t flags;
};

// GoogleTest finds this by argument lookup and prints the case name instead of raw bytes.
void PrintTo(const HbmCase& c, std::ostream* out) { *out << c.name; }

class HbmLoadTest : public testing::TestWithParam<HbmCase> {};

TEST_P(HbmLoadTest, RowsLandTheRightWayUp) {
    const int width = 3;
    const int height = 4;
    std::vector<uint16_t> stored = StoredPixels(width, height);
    std::string hbm = fixtures::BuildHbm(width, height, GetParam().flags, stored);
    DibImage image(16);
    ASSERT_EQ(image.LoadHbm(AsBytes(hbm)), 1);
    // Three 16-bit pixels take 6 bytes, rounded up to a multiple of 4.
    EXPECT_EQ(image.RowBytes(), 8);
    EXPECT_EQ(image.Height(), height);
    bool bottomFirst = GetParam().flags & kBottomUp;
    for (int y = 0; y < height; ++y) {
        // With the flag set, picture row 0 of 4 comes from stored row 3.
        int storedRow = bottomFirst ? height - 1 - y : y;
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(Pixel16(image, x, y), stored[storedRow * width + x]) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, HbmLoadTest,
                         testing::Values(HbmCase{"rawTopFirst", 0}, HbmCase{"rawBottomFirst", kBottomUp},
                                         HbmCase{"compressedTopFirst", kCompressed},
                                         HbmCase{"compressedBottomFirst", kCompressed | kBottomUp}),
                         [](const testing::TestParamInfo<HbmCase>& info) { return std::string(info.param.name); });

TEST(HbmLoad, OddHeightFlipsTheMiddleRowInPlace) {
    std::vector<uint16_t> stored = StoredPixels(2, 5);
    DibImage image(16);
    ASSERT_EQ(image.LoadHbm(AsBytes(fixtures::BuildHbm(2, 5, kCompressed, stored))), 1);
    // The first pixels are 0, 1000, 2000, 3000 and 4000, so row 2, which has no partner in a swap
    // of row pairs, is checked as well.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Pixel16(image, 0, y), stored[y * 2]);
}

TEST(HbmLoad, RefusesBrokenPictures) {
    std::vector<uint16_t> stored = StoredPixels(3, 4);
    std::string raw = fixtures::BuildHbm(3, 4, 0, stored);
    std::string packed = fixtures::BuildHbm(3, 4, kCompressed, stored);
    // Takes the bytes by value, so the source picture stays intact. Width is at offset 4, height
    // at 8, and the stream length of a compressed file at 16.
    auto withField = [](std::string bytes, size_t at, uint32_t value) {
        StoreLe32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
        return bytes;
    };
    // A stream that inflates to one row less than the picture needs.
    std::string shortStream = fixtures::BuildHbm(3, 3, kCompressed, stored);
    shortStream = withField(shortStream, 8, 4);
    std::string damaged = packed;
    // The stream starts at offset 20, so this hits its fifth byte, past the two-byte zlib header.
    damaged[24] ^= 0x77;
    struct Bad {
        const char* name;
        std::string bytes;
    };
    // 0xFFFFFFFD is -3 as a signed width. In the past-end case the length is the whole file size,
    // 20 bytes more than what follows the length field.
    std::vector<Bad> cases = {
        {"hbm_header_cut_short", raw.substr(0, 15)},
        {"hbm_rows_cut_short", raw.substr(0, raw.size() - 1)},
        {"hbm_width_zero", withField(raw, 4, 0)},
        {"hbm_width_negative", withField(raw, 4, 0xFFFFFFFD)},
        {"hbm_height_zero", withField(raw, 8, 0)},
        {"hbm_beyond_picture_limits", withField(withField(raw, 4, 16384), 8, 16384)},
        {"hbm_stream_length_missing", packed.substr(0, 18)},
        {"hbm_stream_length_past_end", withField(packed, 16, static_cast<uint32_t>(packed.size()))},
        {"hbm_stream_cut_short", packed.substr(0, packed.size() - 3)},
        {"hbm_short_inflate", shortStream},
        {"hbm_stream_damaged", damaged},
        {"hbm_wrong_magic", "HBX" + raw.substr(3)},
    };
    for (const Bad& b : cases) {
        DibImage image(16);
        EXPECT_EQ(image.LoadHbm(AsBytes(b.bytes)), 0) << b.name;
    }
    // The unchanged file loads, so the refusals above come from the damage and not from the
    // fixture.
    DibImage image(16);
    EXPECT_EQ(image.LoadHbm(AsBytes(packed)), 1);
}

TEST(HbmLoad, ThirtyTwoBitImagesDoNotTakeHbm) {
    DibImage image(32);
    EXPECT_EQ(image.LoadFromBytes(AsBytes(fixtures::BuildHbm(3, 4, 0, StoredPixels(3, 4)))), 0);
    // The same bytes load at 16 bits, so only the depth explains the refusal.
    DibImage sixteen(16);
    EXPECT_EQ(sixteen.LoadFromBytes(AsBytes(fixtures::BuildHbm(3, 4, 0, StoredPixels(3, 4)))), 1);
}

}  // namespace
