/*
 * Scales rectangles between 32-bit surfaces and compares the results with values worked out by
 * hand or by a plain reference loop. Make builds surfaces from a function of x and y and clears
 * their dirty rectangle, so what is dirty afterwards stems from StretchBlit. For n source and m
 * destination columns, destination column j covers source columns j * n / m up to (j + 1) * n / m.
 * Shrinking averages that run, and enlarging repeats the column at its start. Rows work the same
 * way.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "surface_pixels.h"

namespace {

using test_pixels::Bgrt;
using test_pixels::Pixel32;

class StretchTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }

    static RefPtr<Surface32> Make(int32_t w, int32_t h, const std::function<Bgrt(int32_t, int32_t)>& pixel) {
        RefPtr<Surface32> s = RefPtr<Surface32>::Adopt(new Surface32);
        // EXPECT is used because an ASSERT needs a function that returns void.
        EXPECT_EQ(s->Create(w, h), 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                Bgrt p = pixel(x, y);
                uint8_t* a = s->PixelAddress(x, y);
                a[0] = p.b, a[1] = p.g, a[2] = p.r, a[3] = p.t;
            }
        // Without this, marks left by building the surface could mix with those of the stretch
        // under test.
        s->ClearDirtyRect();
        return s;
    }
};

// Only columns 0 to 3 exist, so callers must not ask for a wider surface. The values of columns 1
// and 2 give odd sums in all four bytes, which makes dropped remainders visible.
Bgrt ByColumn(int32_t x, int32_t) {
    static const Bgrt columns[] = {{10, 20, 30, 0}, {101, 50, 0, 255}, {200, 51, 9, 0}, {7, 7, 7, 7}};
    return columns[x];
}

TEST_F(StretchTest, EqualSizesCopyTheSourceRectangle) {
    RefPtr<Surface32> source = Make(4, 3, [](int32_t x, int32_t y) { return Bgrt{uint8_t(x), uint8_t(y), 9, 0}; });
    RefPtr<Surface32> d = Make(5, 5, [](int32_t, int32_t) { return Bgrt{}; });
    // Both rectangles are 2 x 2, so pixels are copied unchanged: destination (1, 2) takes source
    // (2, 1), and (2, 3) takes (3, 2).
    d->StretchBlit({1, 2, 3, 4}, source.Get(), {2, 1, 4, 3});
    EXPECT_EQ(Pixel32(*d, 1, 2), (Bgrt{2, 1, 9, 0}));
    EXPECT_EQ(Pixel32(*d, 2, 3), (Bgrt{3, 2, 9, 0}));
    EXPECT_EQ(Pixel32(*d, 0, 2), Bgrt{});
    EXPECT_EQ(d->DirtyRect(), (Rect{1, 2, 3, 4}));
}

TEST_F(StretchTest, ShrinkingAveragesEachByteOfTheRun) {
    RefPtr<Surface32> source = Make(3, 1, ByColumn);
    RefPtr<Surface32> d = Make(2, 1, [](int32_t, int32_t) { return Bgrt{}; });
    d->StretchBlit({0, 0, 2, 1}, source.Get(), {0, 0, 3, 1});
    // The runs start at 0 * 3 / 2 = 0 and 1 * 3 / 2 = 1, so the first pixel has a run of one
    // column and equals it, while the second averages columns 1 and 2.
    EXPECT_EQ(Pixel32(*d, 0, 0), ByColumn(0, 0));
    // (101 + 200) / 2, (50 + 51) / 2, (0 + 9) / 2, (255 + 0) / 2: remainders dropped.
    EXPECT_EQ(Pixel32(*d, 1, 0), (Bgrt{150, 50, 4, 127}));
}

TEST_F(StretchTest, EnlargingRepeatsTheNearestColumnsAndRows) {
    RefPtr<Surface32> source = Make(2, 1, ByColumn);
    RefPtr<Surface32> d = Make(3, 1, [](int32_t, int32_t) { return Bgrt{}; });
    d->StretchBlit({0, 0, 3, 1}, source.Get(), {0, 0, 2, 1});
    // Columns 0, 1 and 2 read source column j * 2 / 3, which is 0, 0 and 1.
    EXPECT_EQ(Pixel32(*d, 0, 0), ByColumn(0, 0));
    EXPECT_EQ(Pixel32(*d, 1, 0), ByColumn(0, 0));
    EXPECT_EQ(Pixel32(*d, 2, 0), ByColumn(1, 0));

    // Swaps the arguments so that the same table supplies rows, and the vertical direction can be
    // checked against the same values.
    auto byRow = [](int32_t x, int32_t y) { return ByColumn(y, x); };
    RefPtr<Surface32> tall = Make(1, 2, byRow);
    RefPtr<Surface32> d2 = Make(1, 3, [](int32_t, int32_t) { return Bgrt{}; });
    d2->StretchBlit({0, 0, 1, 3}, tall.Get(), {0, 0, 1, 2});
    EXPECT_EQ(Pixel32(*d2, 0, 1), ByColumn(0, 0));
    EXPECT_EQ(Pixel32(*d2, 0, 2), ByColumn(1, 0));
}

TEST_F(StretchTest, BothDirectionsMatchTheBoxAverage) {
    // 7 x 5 onto 3 x 2: every destination pixel is the truncated mean of its box, byte by byte (width first,
    // then height, each truncated).
    auto pixel = [](int32_t x, int32_t y) {
        // The casts wrap large values, for example 6 * 37 + 4 * 11 = 266 to 10, so neighbouring
        // pixels may differ sharply.
        return Bgrt{uint8_t(x * 37 + y * 11), uint8_t(x * y * 13), uint8_t(255 - x * 9), uint8_t(y * 50)};
    };
    RefPtr<Surface32> source = Make(7, 5, pixel);
    RefPtr<Surface32> d = Make(3, 2, [](int32_t, int32_t) { return Bgrt{}; });
    d->StretchBlit({0, 0, 3, 2}, source.Get(), {0, 0, 7, 5});
    auto channel = [](const Bgrt& p, int c) { return c == 0 ? p.b : c == 1 ? p.g : c == 2 ? p.r : p.t; };
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            for (int c = 0; c < 4; ++c) {
                // The columns split into 0-1, 2-3 and 4-6, the rows into 0-1 and 2-4, so the boxes
                // have unequal sizes.
                int32_t rows0 = i * 5 / 2, rows1 = (i + 1) * 5 / 2, cols0 = j * 7 / 3, cols1 = (j + 1) * 7 / 3;
                uint32_t rowSum = 0;
                for (int32_t y = rows0; y < rows1; ++y) {
                    uint32_t sum = 0;
                    for (int32_t x = cols0; x < cols1; ++x) sum += channel(pixel(x, y), c);
                    // Truncating per row matters. For blue at (0, 0) the rows hold 0, 37 and 11,
                    // 48, with means 18 and 29, and (18 + 29) / 2 gives 23. A single mean over all
                    // four would be 96 / 4 = 24.
                    rowSum += sum / (cols1 - cols0);
                }
                EXPECT_EQ(channel(Pixel32(*d, j, i), c), rowSum / (rows1 - rows0)) << j << ", " << i << " byte " << c;
            }
}

TEST_F(StretchTest, LongRunsAverageExactly) {
    // 997 columns into 7 and 1000 rows into 3: runs of about 142 and 333 pixels of any values.
    auto pixel = [](int32_t x, int32_t y) {
        // Unsigned arithmetic lets the product wrap without undefined behaviour and gives the same
        // value for the same position, so the expected sums can be recomputed below.
        uint32_t h = static_cast<uint32_t>(x * 2654435761u + y * 40503u);
        return Bgrt{uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24)};
    };
    RefPtr<Surface32> wide = Make(997, 1, pixel);
    RefPtr<Surface32> d = Make(7, 1, [](int32_t, int32_t) { return Bgrt{}; });
    d->StretchBlit({0, 0, 7, 1}, wide.Get(), {0, 0, 997, 1});
    for (int32_t j = 0; j < 7; ++j) {
        uint32_t sum = 0;
        // The runs are not all equal: 997 / 7 gives 142 or 143 columns, and 1000 / 3 gives 333,
        // 333 and 334 rows. The divisor must therefore be the actual run length.
        int32_t first = j * 997 / 7, end = (j + 1) * 997 / 7;
        for (int32_t x = first; x < end; ++x) sum += pixel(x, 0).g;
        EXPECT_EQ(Pixel32(*d, j, 0).g, sum / (end - first)) << j;
    }
    RefPtr<Surface32> tall = Make(1, 1000, pixel);
    RefPtr<Surface32> d2 = Make(1, 3, [](int32_t, int32_t) { return Bgrt{}; });
    d2->StretchBlit({0, 0, 1, 3}, tall.Get(), {0, 0, 1, 1000});
    for (int32_t i = 0; i < 3; ++i) {
        uint32_t sum = 0;
        int32_t first = i * 1000 / 3, end = (i + 1) * 1000 / 3;
        for (int32_t y = first; y < end; ++y) sum += pixel(0, y).t;
        EXPECT_EQ(Pixel32(*d2, 0, i).t, sum / (end - first)) << i;
    }
}

// The calls try, in order, a destination without width, an inverted one, an empty source
// rectangle, one reaching past the 4 x 4 source, and no source at all. A source rectangle that is
// partly outside is refused as a whole, not clipped.
TEST_F(StretchTest, EmptyOrOutsideRectanglesDrawNothing) {
    RefPtr<Surface32> source = Make(4, 4, [](int32_t, int32_t) { return Bgrt{1, 2, 3, 0}; });
    RefPtr<Surface32> d = Make(4, 4, [](int32_t, int32_t) { return Bgrt{}; });
    d->StretchBlit({0, 0, 0, 4}, source.Get(), {0, 0, 4, 4});
    d->StretchBlit({2, 2, 1, 1}, source.Get(), {0, 0, 4, 4});
    d->StretchBlit({0, 0, 4, 4}, source.Get(), {0, 0, 0, 0});
    d->StretchBlit({0, 0, 4, 4}, source.Get(), {2, 2, 6, 6});
    d->StretchBlit({0, 0, 4, 4}, nullptr, {0, 0, 4, 4});
    EXPECT_EQ(d->DirtyRect(), Rect{});
    EXPECT_EQ(Pixel32(*d, 0, 0), Bgrt{});
}

TEST_F(StretchTest, DestinationIsClippedByTheSurfaceClip) {
    RefPtr<Surface32> source = Make(4, 4, [](int32_t x, int32_t) { return Bgrt{uint8_t(x * 60), 0, 0, 0}; });
    RefPtr<Surface32> d = Make(3, 3, [](int32_t, int32_t) { return Bgrt{}; });
    // The scale comes from the full 8 x 8 destination, not from the 2 x 2 part that is visible.
    // Destination column 1 reads source column 1 * 4 / 8 = 0. Scaling to the visible part instead
    // would average columns 2 and 3 to 150.
    d->StretchBlit({1, 1, 9, 9}, source.Get(), {0, 0, 4, 4});
    EXPECT_EQ(d->DirtyRect(), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(Pixel32(*d, 2, 2).b, 0);  // destination column 1 still shows source column 0
    EXPECT_EQ(Pixel32(*d, 1, 1).b, 0);
}

TEST_F(StretchTest, SixteenBitSurfacesHaveNoStretch) {
    RefPtr<Surface> s16 = RefPtr<Surface>::Adopt(CreateSurface(16));
    ASSERT_EQ(s16->Create(4, 4), 1);
    RefPtr<Surface32> source = Make(2, 2, [](int32_t, int32_t) { return Bgrt{255, 255, 255, 0}; });
    s16->StretchBlit({0, 0, 4, 4}, source.Get(), {0, 0, 2, 2});
    // The call has no result to check, so the empty dirty rectangle has to show that nothing was
    // drawn.
    EXPECT_EQ(s16->DirtyRect(), Rect{});
}

}  // namespace
