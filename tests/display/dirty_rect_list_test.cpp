/*
 * Checks how DirtyRectList gathers rectangles in its two modes, one growing bounding box or a list
 * of separate entries. A new list starts with the box; Reset empties it and sets the mode. Where
 * the result of Add is checked, it equals the number of entries then held.
 */
#include "display/dirty_rect_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<Rect> Items(const DirtyRectList& list) {
    std::vector<Rect> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Item(i));
    return out;
}

TEST(DirtyRectList, UnionModeKeepsOneBoundingBox) {
    DirtyRectList list;
    EXPECT_EQ(list.Add({10, 10, 42, 42}), 1);
    EXPECT_EQ(list.Add({20, 10, 52, 42}), 1);
    EXPECT_EQ(list.Add({0, 0, 0, 0}), 1);  // an empty rectangle does not stretch the box
    EXPECT_EQ(Items(list), (std::vector<Rect>{{10, 10, 52, 42}}));
    EXPECT_EQ(list.Add({700, 500, 710, 510}), 1);
    EXPECT_EQ(Items(list), (std::vector<Rect>{{10, 10, 710, 510}}));
}

TEST(DirtyRectList, ListModeDropsContainedRectangles) {
    struct Case {
        const char* name;
        std::vector<Rect> added;
        std::vector<Rect> held;
    } cases[] = {
        {"inner after outer is ignored", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        {"outer after inner zeroes it", {{0, 0, 10, 10}, {-5, -5, 20, 20}}, {{0, 0, 0, 0}, {-5, -5, 20, 20}}},
        {"overlapping both stay", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        {"equal is inside", {{1, 1, 4, 4}, {1, 1, 4, 4}}, {{1, 1, 4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirtyRectList list;
        list.Reset(DirtyRectList::kList);
        for (const Rect& r : c.added) list.Add(r);
        // Zeroed entries are compared too: a swallowed rectangle keeps its slot as {0, 0, 0, 0},
        // so the count does not shrink and a reader of the list meets empty entries.
        EXPECT_EQ(Items(list), c.held);
    }
}

// A full list used to drop every further rectangle: those areas were never repainted.
TEST(DirtyRectList, FullListFoldsIntoTheUnionInsteadOfDropping) {
    DirtyRectList list;
    list.Reset(DirtyRectList::kList);
    // One-pixel gaps keep the rectangles from containing each other, so each takes a slot. The
    // last ends at 2 * kCapacity - 1, the 999 expected below.
    for (int i = 0; i < DirtyRectList::kCapacity; ++i) list.Add({2 * i, 0, 2 * i + 1, 1});
    ASSERT_EQ(list.Count(), DirtyRectList::kCapacity);
    EXPECT_EQ(list.Add({0, 100, 5, 105}), 2);
    EXPECT_EQ(Items(list), (std::vector<Rect>{{0, 0, 999, 1}, {0, 100, 5, 105}}));
    // This pixel lay in a gap between the original rectangles, so only the folded box covers it.
    EXPECT_EQ(list.Add({3, 0, 4, 1}), 2);  // inside the folded union
}

TEST(DirtyRectList, ResetEmptiesAndTakesTheMode) {
    DirtyRectList list;
    list.Add({1, 1, 2, 2});
    list.Reset(DirtyRectList::kList);
    EXPECT_EQ(list.Count(), 0);
    // An index past the end answers an empty rectangle.
    EXPECT_EQ(list.Item(0), Rect{});
    EXPECT_EQ(list.Mode(), DirtyRectList::kList);
}

}  // namespace
