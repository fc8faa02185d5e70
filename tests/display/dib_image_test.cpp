/*
 * Checks how DibImage lays out its pixels in memory and what SaveBmp writes from them. The layout
 * tests create images of various depths and sizes and compare addresses, pitch, colour tables and
 * cleared memory. The file tests set single pixels through PixelAddress, save into a temporary
 * folder and look at the raw bytes by their offset in the BMP headers; one also loads the file
 * again.
 */
#include "dxdraw/dib_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "platform/files.h"
#include "surface_pixels.h"
#include "test_support/temp_dir.h"

namespace {

using test_pixels::Bgrt;
using test_pixels::Pixel32;

// rowBytes is the expected size of a row, rounded up to a multiple of four bytes: 9 pixels of 4
// bits need 5 bytes and take 8, 5 pixels of 24 bits need 15 and take 16.
struct LayoutCase {
    int32_t depth;
    int32_t width;
    int32_t rowBytes;
};

TEST(DibImage, RowsArePaddedToWordsAndBottomUp) {
    const LayoutCase cases[] = {{1, 5, 4}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {16, 4, 8}, {24, 5, 16}, {32, 3, 12}};
    for (const LayoutCase& c : cases) {
        DibImage image(c.depth);
        ASSERT_EQ(image.Create(c.width, 7), 1);
        EXPECT_EQ(image.RowBytes(), c.rowBytes) << c.depth << "-bit width " << c.width;
        EXPECT_EQ(image.Pitch(), -c.rowBytes);
        EXPECT_EQ(image.Depth(), c.depth);
        // The top row is the last in memory, the next row one pitch further.
        EXPECT_EQ(image.PixelAddress(0, 1) - image.PixelAddress(0, 0), image.Pitch());
        // Of seven rows the bottom one, y = 6, has the lowest address, so the top row lies six
        // rows above it.
        EXPECT_EQ(image.PixelAddress(0, 6) + 6 * c.rowBytes, image.PixelAddress(0, 0));
    }
    DibImage topDown(32);
    // A negative height asks for a top-down image: Height keeps the sign and the pitch turns
    // positive, while ImageRect gives the plain size.
    ASSERT_EQ(topDown.Create(3, -2), 1);
    EXPECT_EQ(topDown.Height(), -2);
    EXPECT_EQ(topDown.Pitch(), 12);
    // One row of 12 bytes and two pixels of 4 bytes.
    EXPECT_EQ(topDown.PixelAddress(2, 1) - topDown.PixelAddress(0, 0), 12 + 8);
    EXPECT_EQ(topDown.ImageRect(), (Rect{0, 0, 3, 2}));
}

TEST(DibImage, CreateMakesZeroPixelsAndGreyTables) {
    DibImage image(32);
    ASSERT_EQ(image.Create(4, 4), 1);
    EXPECT_EQ(Pixel32(image, 3, 3), (Bgrt{0, 0, 0, 0}));
    EXPECT_TRUE(image.ColorTable().empty());
    struct TableCase {
        int32_t depth;
        size_t entries;
        int step;
    };
    // The step is 255 / (entries - 1), so the greys run evenly from black to white: with 16
    // entries the last is 15 * 17 = 255.
    for (TableCase c : {TableCase{1, 2, 255}, TableCase{4, 16, 17}, TableCase{8, 256, 1}}) {
        DibImage indexed(c.depth);
        ASSERT_EQ(indexed.Create(8, 2), 1);
        std::span<const uint8_t> table = indexed.ColorTable();
        ASSERT_EQ(table.size(), c.entries * 4);
        for (size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(table[i * 4], i * c.step);
            EXPECT_EQ(table[i * 4 + 2], i * c.step);
            EXPECT_EQ(table[i * 4 + 3], 0);
        }
    }
}

TEST(DibImage, CreateRefusesSizesOutsideTheLimits) {
    // A negative width is refused although a negative height is not. 16384 is the largest side,
    // yet 16384 x 16384 is refused too, although each side alone is within the limit: it would
    // take 1 GiB at 32 bits.
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-3, 5}, {16385, 1}, {1, 16385}, {16384, 16384}};
    for (auto& s : sizes) {
        DibImage image(32);
        // The image is valid first, so the checks below show that a refused Create also drops the
        // old pixels instead of leaving them in place.
        ASSERT_EQ(image.Create(8, 8), 1);
        EXPECT_EQ(image.Create(s[0], s[1]), 0) << s[0] << " x " << s[1];
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Pitch(), 0);
        EXPECT_EQ(image.PixelAddress(0, 0), nullptr);
    }
    // The constructor takes an unsupported depth; only Create reports it.
    DibImage odd(12);
    EXPECT_EQ(odd.Create(4, 4), 0);
}

TEST(DibImage, SmallAndLargePixelsAreZeroAlignedAndWholeAfterEachCreate) {
    // Below, at and far above the size from which pixels are mapped instead of taken from the heap.
    const int32_t sizes[][2] = {{4, 4}, {127, 128}, {128, 128}, {640, 480}, {1280, 960}};
    for (auto& s : sizes) {
        DibImage image(32);
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(image.Create(s[0], s[1]), 1) << s[0] << " x " << s[1];
            // The image is bottom-up, so its last row is the start of the buffer.
            uint8_t* first = image.PixelAddress(0, s[1] - 1);
            const size_t bytes = static_cast<size_t>(image.RowBytes()) * s[1];
            EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
            EXPECT_EQ(std::count(first, first + bytes, 0), static_cast<ptrdiff_t>(bytes))
                << s[0] << " x " << s[1] << " round " << round;
            // Dirties the whole buffer, so that the next round finds zeros only if Create clears
            // memory it may have been given again.
            std::fill(first, first + bytes, uint8_t{0xA5});
            // The right end of the top row is the highest address, so this reads the last pixel of
            // the buffer.
            EXPECT_EQ(Pixel32(image, s[0] - 1, 0), (Bgrt{0xA5, 0xA5, 0xA5, 0xA5}));
        }
    }
}

// A file that cannot be read gives an empty string, which the size checks of the callers then
// catch.
std::string ReadFile(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(SaveBmp, WritesTwentyFourBitsBottomRowFirst) {
    test_support::TempDir dir;
    DibImage image(32);
    ASSERT_EQ(image.Create(3, 2), 1);
    uint8_t* top = image.PixelAddress(0, 0);
    // The fourth byte, 99, has no place in a 24-bit file; the pixel read back below has 0 there.
    top[0] = 1, top[1] = 2, top[2] = 3, top[3] = 99;
    uint8_t* bottom = image.PixelAddress(2, 1);
    bottom[0] = 7, bottom[1] = 8, bottom[2] = 9;
    std::string path = dir.Path() + "/out.bmp";
    ASSERT_EQ(image.SaveBmp(path.c_str()), 1);
    std::string file = ReadFile(path);
    auto* p = reinterpret_cast<const uint8_t*>(file.data());
    // 54 bytes are the file header (14) and the info header (40). A row of three pixels takes 9
    // bytes, padded to 12.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(LoadLe32(p + 2), 54u + 24);
    EXPECT_EQ(LoadLe32(p + 6), 0u);
    EXPECT_EQ(LoadLe32(p + 10), 54u);
    EXPECT_EQ(LoadLe32(p + 14), 40u);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(p + 18)), 3);
    // A positive height marks the rows as stored bottom-up.
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(p + 22)), 2);
    EXPECT_EQ(LoadLe16(p + 26), 1);
    EXPECT_EQ(LoadLe16(p + 28), 24);
    for (int i = 30; i < 54; ++i) EXPECT_EQ(p[i], 0) << i;
    // Bottom row first: its last pixel, then three zero bytes of padding.
    EXPECT_EQ((std::vector<int>{p[60], p[61], p[62]}), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ((std::vector<int>{p[63], p[64], p[65]}), (std::vector<int>{0, 0, 0}));
    // The top row starts one padded row after the headers, at 54 + 12 = 66.
    EXPECT_EQ((std::vector<int>{p[66], p[67], p[68]}), (std::vector<int>{1, 2, 3}));

    // Read back, the colours come out opaque.
    DibImage back(32);
    ASSERT_EQ(back.LoadFromBytes({p, file.size()}), 1);
    EXPECT_EQ(Pixel32(back, 0, 0), (Bgrt{1, 2, 3, 0}));
    EXPECT_EQ(Pixel32(back, 2, 1), (Bgrt{7, 8, 9, 0}));
}

TEST(SaveBmp, SixteenBitChannelsAreExpanded) {
    test_support::TempDir dir;
    DibImage image(16);
    ASSERT_EQ(image.Create(1, 1), 1);
    // Red is 31, green 16 and blue 1, with the unused top bit set to show that it does not leak
    // into a colour.
    StoreLe16(image.PixelAddress(0, 0), 0x8000 | (31 << 10) | (16 << 5) | 1);
    std::string path = dir.Path() + "/out.bmp";
    ASSERT_EQ(image.SaveBmp(path.c_str()), 1);
    std::string file = ReadFile(path);
    // The single pixel takes 3 bytes, padded to 4 after the 54 of the headers.
    ASSERT_EQ(file.size(), 58u);
    // The expected values fill the low three bits with the low bits of the channel: 1 gives 8 + 1
    // = 9, 16 gives 128 + 0 and 31 gives 248 + 7 = 255. Repeating the high bits instead would give
    // 8 for blue.
    EXPECT_EQ(static_cast<uint8_t>(file[54]), (1 << 3) | 1);
    EXPECT_EQ(static_cast<uint8_t>(file[55]), (16 << 3) | 0);
    EXPECT_EQ(static_cast<uint8_t>(file[56]), 255);
}

TEST(SaveBmp, ReportsWhatItCannotWrite) {
    test_support::TempDir dir;
    DibImage image(32);
    EXPECT_EQ(image.SaveBmp((dir.Path() + "/empty.bmp").c_str()), 0);  // no image yet
    ASSERT_EQ(image.Create(2, 2), 1);
    EXPECT_EQ(image.SaveBmp((dir.Path() + "/missing/folder/out.bmp").c_str()), 0);
    EXPECT_EQ(image.SaveBmp(dir.Path().c_str()), 0);  // a folder
    DibImage canvas(8);
    ASSERT_EQ(canvas.Create(2, 2), 1);
    EXPECT_EQ(canvas.SaveBmp((dir.Path() + "/canvas.bmp").c_str()), 0);
    // An 8-bit image has to be refused before the file is created, so that no empty file stays
    // behind.
    EXPECT_FALSE(platform::IsRegularFile(dir.Path() + "/canvas.bmp"));
}

}  // namespace
