/*
 * Checks the rectangle helpers with small tables of inputs and expected results. Rectangles are
 * half-open: left and top belong to them, right and bottom do not.
 */
#include "display/rect_ops.h"

#include <gtest/gtest.h>

namespace {

// A rectangle is empty when right does not exceed left or bottom does not exceed top, which covers
// inverted ones such as top 5, bottom 4. Negative coordinates alone do not make it empty.
TEST(RectOps, Emptiness) {
    struct Case {
        Rect r;
        bool empty;
    } cases[] = {{{0, 0, 0, 0}, true},
                 {{0, 0, 1, 1}, false},
                 {{5, 0, 5, 10}, true},
                 {{0, 5, 10, 4}, true},
                 {{-3, -3, -2, -2}, false}};
    for (const Case& c : cases) EXPECT_EQ(RectIsEmpty(c.r), c.empty) << c.r.left << "," << c.r.top;
}

// Disjoint inputs must not leak an inverted result: the third case would otherwise give {20, 20,
// 10, 10}.
TEST(RectOps, IntersectionZeroesAnEmptyResult) {
    struct Case {
        Rect a, b, want;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},  // touching edges share no pixel
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}},
        {{-5, -5, 805, 605}, {0, 0, 800, 600}, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(RectIntersection(c.a, c.b), c.want);
}

TEST(RectOps, UnionIgnoresEmptyOperands) {
    struct Case {
        Rect a, b, want;
    } cases[] = {
        {{10, 10, 42, 42}, {20, 10, 52, 42}, {10, 10, 52, 42}},     {{0, 0, 0, 0}, {20, 10, 52, 42}, {20, 10, 52, 42}},
        {{100, 100, 100, 200}, {20, 10, 52, 42}, {20, 10, 52, 42}},  // empty but far away: not stretched to it
        {{20, 10, 52, 42}, {3, 3, 1, 1}, {20, 10, 52, 42}},         {{3, 3, 3, 3}, {4, 4, 4, 9}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(RectUnion(c.a, c.b), c.want);
}

TEST(RectOps, CentreAndCentring) {
    Point p;
    RectCenter({0, 0, 800, 600}, &p);
    EXPECT_EQ(p, (Point{400, 300}));
    RectCenter({-3, -3, 0, 0}, &p);  // halves truncate toward zero
    // Half the size is truncated and added to the left edge: -3 + 3 / 2 = -2. Truncating (-3 + 0)
    // / 2 would give -1.
    EXPECT_EQ(p, (Point{-2, -2}));
    Rect r{0, 0, 800, 600};
    CenterRectAt(&r, 960, 540);
    // 960 - 800 / 2 = 560 and 540 - 600 / 2 = 240; the size stays 800 x 600.
    EXPECT_EQ(r, (Rect{560, 240, 1360, 840}));
    Rect odd{0, 0, 5, 5};
    CenterRectAt(&odd, 10, 10);
    RectCenter(odd, &p);
    // An odd size must survive the round trip: 5 / 2 = 2 puts the left edge at 8, and 8 + 2 is 10
    // again.
    EXPECT_EQ(p, (Point{10, 10}));
}

TEST(RectOps, ContainmentAndPoints) {
    EXPECT_TRUE(RectContains({0, 0, 10, 10}, {2, 2, 5, 5}));
    EXPECT_TRUE(RectContains({0, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(RectContains({0, 0, 10, 10}, {-5, -5, 20, 20}));
    EXPECT_TRUE(RectHasPoint({0, 0, 10, 10}, 9, 9));
    EXPECT_FALSE(RectHasPoint({0, 0, 10, 10}, 10, 0));
}

}  // namespace
