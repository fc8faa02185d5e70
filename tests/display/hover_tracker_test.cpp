/*
 * Checks which of three rectangles the mouse is over and how that choice changes over time.
 * FindRectAt is a plain lookup, while HoverTracker keeps its state between updates: the current
 * index or -1, the one before it, and whether the last update changed it. A selection written from
 * outside, a point seen through a transform node and the global Input flag are covered too.
 */
#include "display/hover_tracker.h"

#include <gtest/gtest.h>

#include "app/input.h"
#include "display/matrix.h"
#include "display/transform_node.h"

namespace {

// The third rectangle overlaps the other two, so (7,7) and (20,5) show that the lower index wins.
// Right and bottom edges are outside: x = 29 hits the second one, x = 30 does not.
const Rect kButtons[] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 5, 25, 15}};

TEST(FindRectAt, FirstHoldingRectangleWins) {
    struct Case {
        int x, y, want;
    } cases[] = {{0, 0, 0},   {9, 9, 0},  {10, 0, -1}, {7, 7, 0},  {20, 5, 1},
                 {12, 12, 2}, {29, 9, 1}, {30, 9, -1}, {-1, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(FindRectAt(kButtons, 3, c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_EQ(FindRectAt(kButtons, 0, 0, 0), -1);
}

struct Step {
    int x, y;
    bool moved;
    int current, changed;
};

// The tracker carries its state from step to step, so the order matters; the trace number names
// the failing step.
void RunSteps(HoverTracker* t, std::initializer_list<Step> steps) {
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(t->Update(kButtons, 3, s.x, s.y, nullptr, s.moved), s.current);
        EXPECT_EQ(t->current, s.current);
        EXPECT_EQ(t->changed, s.changed);
    }
}

TEST(HoverTracker, EnterMoveAndLeave) {
    HoverTracker t;
    // The sixth step leaves the buttons with moved false and still drops the selection.
    RunSteps(&t, {
                     {50, 50, true, -1, 1},  // first update outside: the raw hit -2 becomes -1
                     {50, 50, true, -1, 0},
                     {1, 1, true, 0, 1},
                     {2, 2, true, 0, 0},
                     {21, 1, true, 1, 1},
                     {50, 50, false, -1, 1},
                     {50, 50, false, -1, 0},
                 });
    // previous still holds the index from before the last change, although one more update without
    // a change followed.
    EXPECT_EQ(t.previous, 1);
}

TEST(HoverTracker, StillMouseKeepsAKeyboardSelection) {
    HoverTracker t;
    RunSteps(&t, {{1, 1, true, 0, 1}});
    t.current = 2;  // keyboard
    RunSteps(&t, {
                     {1, 1, false, 2, 0}, {1, 2, true, 0, 1},  // a moving mouse takes it back
                 });
}

TEST(HoverTracker, NodeMakesThePointLocal) {
    AllocMatrixStack(8);
    auto* group = new TransformGroup;
    group->SetPosition(100, 200);
    auto* child = new TransformGroup;
    group->AddChild(child);
    HoverTracker t;
    // Less the group's offset of (100, 200) the point is (21, 1), inside the second rectangle.
    EXPECT_EQ(t.Update(kButtons, 3, 121, 201, child, true), 1);
    group->Destroy();
    FreeMatrixStack();
}

TEST(HoverTracker, ReadsTheFrameMouseMovedFlag) {
    HoverTracker t;
    Input.moved = 1;
    EXPECT_EQ(t.Update(kButtons, 3, 1, 1, nullptr), 0);
    t.current = 2;
    Input.moved = 0;
    EXPECT_EQ(t.Update(kButtons, 3, 1, 1, nullptr), 2);
    Input.moved = 1;
    EXPECT_EQ(t.Update(kButtons, 3, 1, 1, nullptr), 0);
    // Input is global, so the flag is cleared for the tests that run later.
    Input.moved = 0;
}

}  // namespace
