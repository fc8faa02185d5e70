/*
 * Runs the fills for 16-bit and 32-bit pixels on small images and compares the result with a rule
 * per pixel. CheckFill is the shared driver: a case hands it the routine, the value expected from
 * the old pixel, and a function giving the number of columns drawn. It also checks the guards of
 * the image, so a write outside the pixels shows up for top-down and bottom-up rows alike.
 */
#include "pixelops/pixel_fills.h"

#include <gtest/gtest.h>

#include <random>

#include "guarded_image.h"

namespace {

using Image16 = GuardedImage<uint16_t>;
using Image32 = GuardedImage<uint32_t>;

// Widths 1 to 17 cover all remainders modulo 16, so both the block part and the leftover part of a
// wide loop get exercised. fill is called with first pixel, width, pitch and height; a routine
// that also needs a colour is wrapped in a lambda that supplies it.
template <class Pixel, class Fill, class Expected>
void CheckFill(Fill fill, Expected expected, int drawnWidth(int)) {
    std::mt19937 random(8);
    for (int width = 1; width <= 17; ++width) {
        for (int height : {1, 2, 5}) {
            for (bool bottomUp : {true, false}) {
                GuardedImage<Pixel> image(width, height, bottomUp);
                image.FillRandom(random);
                GuardedImage<Pixel> old = image;
                fill(image.First(), width, image.Pitch(), height);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        Pixel want = x < drawnWidth(width) ? Pixel(expected(old.At(x, y))) : old.At(x, y);
                        ASSERT_EQ(image.At(x, y), want) << "width " << width << " x " << x << " y " << y;
                    }
                }
                ASSERT_TRUE(image.GuardsIntact()) << "width " << width;
            }
        }
    }
}

int Whole(int width) { return width; }
// 5 gives 4, and 1 gives 0, in which case CheckFill expects the image to stay as it was.
int EvenPart(int width) { return width & ~1; }

TEST(Fills16, FillStoresTheColourWordInEveryPixel) {
    for (auto fill : {FillRect16, FillRect16Mmx}) {
        CheckFill<uint16_t>([&](void* d, int w, int p, int h) { fill(d, w, p, 0x8123, h); },
                            [](uint16_t) { return 0x8123; }, Whole);
    }
}

TEST(Fills16, TransparencyBitSetAndCleared) {
    for (auto fill : {SetTransparent16, SetTransparent16Mmx}) {
        CheckFill<uint16_t>(
            fill, [](uint16_t p) { return p | 0x8000; }, Whole);
    }
    for (auto fill : {SetOpaque16, SetOpaque16Mmx}) {
        CheckFill<uint16_t>(
            fill, [](uint16_t p) { return p & 0x7FFF; }, Whole);
    }
    uint16_t white = 0xFFFF, black = 0x0000;
    SetOpaque16(&white, 1, 2, 1);
    SetTransparent16(&black, 1, 2, 1);
    EXPECT_EQ(white, 0x7FFF);
    EXPECT_EQ(black, 0x8000);
}

TEST(Fills32, FillStoresTheWholePixel) {
    CheckFill<uint32_t>([](void* d, int w, int p, int h) { FillRect32(d, w, p, 0x00ABCDEF, h); },
                        [](uint32_t) { return 0x00ABCDEF; }, Whole);
}

TEST(Fills32, MmxFillTakesPixelPairsAndLeavesAnOddLastColumn) {
    CheckFill<uint32_t>([](void* d, int w, int p, int h) { FillRect32Mmx(d, w, p, 0xFF102030, h); },
                        [](uint32_t) { return 0xFF102030; }, EvenPart);
}

TEST(Fills32, TransparencySetOverTheColour) {
    // 0x1234 shows that just the low byte counts: it becomes 0x34000000 over the colour.
    for (uint32_t value : {0u, 0x80u, 0xFFu, 0x1234u}) {
        CheckFill<uint32_t>([&](void* d, int w, int p, int h) { OrAlpha32(d, w, p, h, value); },
                            [&](uint32_t pixel) { return (pixel & 0xFFFFFF) | (value & 0xFF) << 24; }, Whole);
    }
}

TEST(Fills32, ZeroWidthWritesNothing) {
    Image32 image(3, 2, true);
    // These pixels all have a zero top byte, so a stray write by either routine would change them.
    image.Fill([](int x, int y) { return uint32_t(x + 10 * y); });
    Image32 old = image;
    FillRect32(image.First(), 0, image.Pitch(), 0xFFFFFFFF, 2);
    OrAlpha32(image.First(), 0, image.Pitch(), 2, 0xFF);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image.At(x, y), old.At(x, y));
    }
    EXPECT_TRUE(image.GuardsIntact());
}

}  // namespace
