/*
 * Checks how a rectangle of a bottom-up image is copied into the top-down display picture.
 * BottomUpImage gives its pixels values derived from their coordinates, and Expected computes the
 * same value as a 32-bit word, so a shifted or flipped copy shows up. One test goes through
 * MemoryDisplay, and the other calls CopyIntoPicture directly to see the clipped rectangle it
 * returns.
 */
#include "platform/display_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::kPictureHeight;
using platform::kPictureWidth;

// A bottom-up BGRX image of w x h whose pixel (x, y) holds 0x00YYYXXX-like markers.
struct BottomUpImage {
    int width, height;
    std::vector<uint8_t> bytes;
    BottomUpImage(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = Pixel(x, y);
                // The cast keeps the low 8 bits, so markers repeat every 256 pixels: x = 799 is
                // stored as 31.
                p[0] = static_cast<uint8_t>(x);      // B
                p[1] = static_cast<uint8_t>(y);      // G
                p[2] = static_cast<uint8_t>(x ^ y);  // R
                p[3] = 0xAA;                         // transparency byte, ignored
            }
    }
    // Row 0 (the top) is stored last.
    uint8_t* Pixel(int x, int y) { return bytes.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4; }
    const uint8_t* Origin() { return Pixel(0, 0); }
    // Negative because the next row down lies earlier in memory. With a width of 800, each step
    // from Origin() goes back 3200 bytes.
    ptrdiff_t Pitch() const { return -static_cast<ptrdiff_t>(width) * 4; }
};

// Blue is the lowest byte of the word. For (10, 20), 10 ^ 20 is 30, which gives 0xAA1E140A. The
// fourth byte arrives unchanged.
uint32_t Expected(int x, int y) {
    return 0xAA000000u | (static_cast<uint32_t>((x ^ y) & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
           static_cast<uint32_t>(x & 0xFF);
}

TEST(DisplayDevice, CopiesABottomUpRectangleToItsPlace) {
    BottomUpImage image(kPictureWidth, kPictureHeight);
    platform::MemoryDisplay display;
    // Fills the picture with a colour that marks the pixels the copy must leave alone.
    display.ClearPicture(0x123456);
    display.CopyToPicture(Rect{10, 20, 30, 25}, image.Origin(), image.Pitch());
    const uint32_t* picture = display.Picture();
    EXPECT_EQ(picture[20 * kPictureWidth + 10], Expected(10, 20));
    EXPECT_EQ(picture[24 * kPictureWidth + 29], Expected(29, 24));
    EXPECT_EQ(picture[25 * kPictureWidth + 10], 0x123456u);  // bottom edge is exclusive
    EXPECT_EQ(picture[20 * kPictureWidth + 30], 0x123456u);  // right edge is exclusive
    EXPECT_EQ(picture[19 * kPictureWidth + 10], 0x123456u);
}

TEST(DisplayDevice, RectanglesPastThePictureAreClipped) {
    BottomUpImage image(kPictureWidth, kPictureHeight);
    std::vector<uint32_t> picture(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0);
    struct Case {
        // A corner outside is cut to the picture, while a rectangle wholly outside or without
        // width returns an empty one. Source and target share coordinates, so cutting the left or
        // top edge must move the source start as well.
        Rect asked, copied;
    } cases[] = {
        {{-5, -5, 3, 2}, {0, 0, 3, 2}},
        {{790, 590, 900, 700}, {790, 590, 800, 600}},
        {{800, 0, 900, 10}, {}},
        {{5, 5, 5, 9}, {}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        Rect r = platform::CopyIntoPicture(picture.data(), c.asked, image.Origin(), image.Pitch());
        EXPECT_EQ(r, c.copied) << c.asked.left << "," << c.asked.top;
    }
    // The bottom right pixel comes from the same place in the source, so clipping did not shift
    // the image.
    EXPECT_EQ(picture[599 * kPictureWidth + 799], Expected(799, 599));
}

}  // namespace
