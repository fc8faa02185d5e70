/*
 * Checks the matrix operations, the matrix stack and the transform nodes built on them, comparing
 * results with values worked out by hand. The node tests build a small tree, give groups positions
 * or scales, then draw it or send it messages and look at the points, depths and matrices that
 * result. The stack and the current matrix are shared by the whole process, so the node tests run
 * on a fixture that allocates the stack first and frees it afterwards. Trees are released through
 * Destroy on their root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/misc.h"
#include "display/matrix.h"
#include "display/transform_node.h"

namespace {

// Gives each test a fresh stack of 128 entries, so matrices left over from one test cannot change
// the depth seen by the next.
class MatrixStackFixture : public ::testing::Test {
protected:
    MatrixStackFixture() { AllocMatrixStack(128); }
    ~MatrixStackFixture() override { FreeMatrixStack(); }
};

void ExpectRow(const Matrix4& m, int row, float a, float b, float c, float d) {
    EXPECT_NEAR(m.At(row, 0), a, 1e-5f);
    EXPECT_NEAR(m.At(row, 1), b, 1e-5f);
    EXPECT_NEAR(m.At(row, 2), c, 1e-5f);
    EXPECT_NEAR(m.At(row, 3), d, 1e-5f);
}

TEST(Matrix4Ops, QuarterTurnsMoveTheAxes) {
    struct Case {
        // A pointer to member lets one loop run all three rotations.
        void (Matrix4::*rotate)(int32_t);
        int row;  // the image of (1,0,0) is row 0; of (0,1,0) row 1
        float x, y, z;
    } cases[] = {
        {&Matrix4::RotateZ, 0, 0, 1, 0},
        {&Matrix4::RotateX, 1, 0, 0, 1},
        {&Matrix4::RotateY, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // The rotations act on the matrix's present value, so each case needs a new identity. A
        // full turn is 65536 units, which makes 16384 a quarter: RotateZ takes (1,0,0) to (0,1,0).
        Matrix4 m;
        (m.*c.rotate)(16384);
        ExpectRow(m, c.row, c.x, c.y, c.z, 0);
    }
}

TEST(Matrix4Ops, AnglesUseOnlyTheLow16Bits) {
    Matrix4 a, b;
    a.RotateZ(16384);
    // 16384 + 196608 is 212992, whose low 16 bits are 16384 again, so both matrices must match.
    b.RotateZ(16384 + 65536 * 3);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], b.m[i]);
}

TEST(Matrix4Ops, ScaleLeavesTheTranslationRow) {
    Matrix4 m;
    m.Translate(10, 20, 0);
    // Scaling affects only points that enter the matrix later. Rows 0 and 1 become 2 and 3 while
    // the earlier translation stays 10, 20 instead of growing to 20, 60.
    m.Scale(2, 3, 1);
    ExpectRow(m, 0, 2, 0, 0, 0);
    ExpectRow(m, 1, 0, 3, 0, 0);
    ExpectRow(m, 3, 10, 20, 0, 1);
}

TEST(Matrix4Ops, TranslateMovesInTheMatrixOwnAxes) {
    Matrix4 m;
    m.Scale(2, 2, 1);
    // The offset passes through the scale already in the matrix: 5 * 2 = 10 and 7 * 2 = 14.
    m.Translate(5, 7, 0);
    ExpectRow(m, 3, 10, 14, 0, 1);
}

TEST(Matrix4Ops, TransformPoint16TruncatesTowardZeroAndClamps) {
    struct Case {
        float x, y;
        int16_t wx, wy;
    } cases[] = {
        {10.9f, -10.9f, 10, -10},
        {0.5f, -0.5f, 0, 0},
        {40000.0f, -40000.0f, 32767, -32768},  // would wrap as a plain int16 cast
        {1e30f, -1e30f, 32767, -32768},
        {NAN, 3.0f, 0, 0},  // NaN reaches both sums through the zero terms
    };
    for (const Case& c : cases) {
        float v[3] = {c.x, c.y, 0};
        int16_t out[2];
        // The case -10.9 tells truncation from the alternatives: flooring or rounding to nearest
        // would both give -11.
        TransformPoint16(IdentityMatrix(), v, out);
        EXPECT_EQ(out[0], c.wx) << c.x;
        EXPECT_EQ(out[1], c.wy) << c.y;
    }
}

TEST_F(MatrixStackFixture, PushAndPopRestore) {
    Matrix4 m;
    m.Translate(3, 4, 0);
    PushMatrix(m);
    // Spoils m after the push, so the checks below pass only if the pop brings back the pushed
    // values.
    m.Scale(9, 9, 9);
    PopMatrix(&m);
    ExpectRow(m, 0, 1, 0, 0, 0);
    ExpectRow(m, 3, 3, 4, 0, 1);
    EXPECT_EQ(MatrixStackDepth(), 0u);
}

TEST_F(MatrixStackFixture, OverflowAndUnderflowRaise) {
    Matrix4 m;
    for (int i = 0; i < 128; ++i) PushMatrix(m);
    // The refused push must not count: the depth stays 128, exactly 128 pops succeed, and the next
    // one throws.
    EXPECT_THROW(PushMatrix(m), ExceptionHandle);
    EXPECT_EQ(MatrixStackDepth(), 128u);
    for (int i = 0; i < 128; ++i) PopMatrix(&m);
    EXPECT_THROW(PopMatrix(&m), ExceptionHandle);
}

// A group nested deeper than the stack ends the draw with an error and leaves the shared matrix as it was.
TEST_F(MatrixStackFixture, TooDeepTreeRaisesAndRestoresTheCurrentMatrix) {
    // Swaps the fixture's stack for one of four entries; the fixture's destructor then frees the
    // small one.
    FreeMatrixStack();
    AllocMatrixStack(4);
    auto* root = new TransformGroup;
    TransformGroup* g = root;
    // Root and six children make seven nested groups, more than four entries can hold when every
    // open group takes one.
    for (int i = 0; i < 6; ++i) {
        auto* child = new TransformGroup;
        // The offset makes a leftover matrix visible: without the restore, row 3 of the current
        // matrix would not be 0, 0, 0.
        child->SetPosition(1, 1);
        g->AddChild(child);
        g = child;
    }
    EXPECT_THROW(root->Draw(nullptr), ExceptionHandle);
    EXPECT_EQ(MatrixStackDepth(), 0u);
    ExpectRow(CurrentMatrix(), 3, 0, 0, 0, 1);
    root->Destroy();
}

TEST_F(MatrixStackFixture, ApplyTransformScalesAroundTheAnchor) {
    TransformNode node;
    node.SetPosition(100, 50);
    // A local point lands at position + (local - anchor) * scale. The anchor itself gives 100 and
    // 50, and the corner gives 100 + (0 - 10) * 2 = 80 and 50 - 20 = 30.
    node.Anchor()[0] = 10;
    node.Anchor()[1] = 10;
    node.ScaleFactors()[0] = 2;
    node.ScaleFactors()[1] = 2;
    Matrix4 m;
    node.ApplyTransform(&m);
    float local[3] = {10, 10, 0};  // the anchor stays at the position
    int16_t out[2];
    TransformPoint16(m, local, out);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 50);
    float corner[3] = {0, 0, 0};
    TransformPoint16(m, corner, out);
    EXPECT_EQ(out[0], 80);
    EXPECT_EQ(out[1], 30);
}

TEST_F(MatrixStackFixture, LocalToScreenThroughARootGroup) {
    auto* root = new TransformGroup;
    root->SetPosition(10, 20);
    auto* node = new TransformGroup;
    node->SetPosition(100, 50);
    root->AddChild(node);
    // Both positions add up: 1 + 100 + 10 = 111 and 1 + 50 + 20 = 71. The rectangle below moves by
    // the same (110, 70) at both corners.
    Point p{1, 1};
    node->LocalToScreen(&p, 1);
    EXPECT_EQ(p, (Point{111, 71}));
    node->ScreenToLocal(&p, 1);
    EXPECT_EQ(p, (Point{1, 1}));
    Rect r{0, 0, 5, 5};
    node->LocalToScreenRect(&r);
    EXPECT_EQ(r, (Rect{110, 70, 115, 75}));
    node->ScreenToLocalRect(&r);
    EXPECT_EQ(r, (Rect{0, 0, 5, 5}));
    root->Destroy();
}

TEST_F(MatrixStackFixture, NodeWithoutParentHasItsOriginAtItsPosition) {
    TransformNode node;
    node.SetPosition(7.9f, -3);
    EXPECT_EQ(node.ScreenOrigin(), (Point{7, -3}));
}

TEST_F(MatrixStackFixture, ScaledParentScalesTheChildPosition) {
    auto* root = new TransformGroup;
    root->SetPosition(10, 0);
    // Only x is scaled. The child's origin is 10 + 5 * 2 = 20, and its width of 20 covers 40 on
    // screen, from 20 to 60, while y keeps its size.
    root->ScaleFactors()[0] = 2;
    auto* child = new TransformGroup;
    child->SetPosition(5, 5);
    child->SetSize(20, 10);
    root->AddChild(child);
    EXPECT_EQ(child->ScreenOrigin(), (Point{20, 5}));
    Rect bounds;
    child->GetBounds(&bounds);
    EXPECT_EQ(bounds, (Rect{20, 5, 60, 15}));
    root->Destroy();
}

// A leaf that records the world matrix its parent works under during the draw.
class WorldProbe : public TransformNode {
public:
    void Draw(PaintContext*) override {
        FetchParentTransform();
        float origin[3] = {0, 0, 0};
        int16_t out[2];
        TransformPoint16(*WorldMatrix(), origin, out);
        seen = Point{out[0], out[1]};
        depth = MatrixStackDepth();
    }
    Point seen;
    // Stays 0 unless Draw runs under a group, which is how the test recognises a probe that was
    // skipped.
    size_t depth = 0;
};

TEST_F(MatrixStackFixture, DrawPassComposesNestedGroupsAndRestores) {
    auto* root = new TransformGroup;
    root->SetPosition(10, 20);
    auto* inner = new TransformGroup;
    inner->SetPosition(5, 6);
    root->AddChild(inner);
    auto* probe = new WorldProbe;
    inner->AddChild(probe);
    auto* hidden = new TransformGroup;
    auto* hiddenProbe = new WorldProbe;
    hidden->AddChild(hiddenProbe);
    hidden->Hide();
    root->AddChild(hidden);
    root->Draw(nullptr);
    EXPECT_EQ(probe->seen, (Point{15, 26}));
    EXPECT_EQ(probe->depth, 2u);
    EXPECT_EQ(hiddenProbe->depth, 0u);  // a hidden group skips its subtree
    EXPECT_EQ(MatrixStackDepth(), 0u);
    ExpectRow(CurrentMatrix(), 3, 0, 0, 0, 1);
    // After a draw the group's parameters hold the composed position, 10 + 5, and not its own 5.
    EXPECT_FLOAT_EQ(inner->Params().position[0], 15);
    root->Destroy();
}

// A leaf that is hit when the point (local to its group) is its own position.
class HitProbe : public TransformNode {
public:
    HitProbe(int x, int y, std::vector<HitProbe*>* asked) : x_(x), y_(y), asked_(asked) {}
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override {
        if (message != DN_HIT_TEST) return TransformNode::Handle(message, p1, p2);
        // Recorded before the comparison, so probes that miss are listed too.
        asked_->push_back(this);
        auto* p = FromArg<Point>(p1);
        if (p->x != x_ || p->y != y_) return 0;
        *FromArg<DisplayNode*>(p2) = this;
        return 1;
    }

private:
    int x_, y_;
    // Belongs to the test and must outlive the probe.
    std::vector<HitProbe*>* asked_;
};

TEST_F(MatrixStackFixture, HitTestAsksTheLastChildFirstInLocalCoordinates) {
    std::vector<HitProbe*> asked;
    auto* group = new TransformGroup;
    group->SetPosition(100, 100);
    // Both probes accept the same point, so the order of asking alone decides which is hit.
    auto* first = new HitProbe(5, 5, &asked);
    auto* second = new HitProbe(5, 5, &asked);
    group->AddChild(first);
    group->AddChild(second);
    Point p{105, 105};
    DisplayNode* hit = nullptr;
    EXPECT_EQ(group->Handle(DN_HIT_TEST, ToArg(&p), ToArg(&hit)), 1);
    EXPECT_EQ(hit, second);
    EXPECT_EQ(asked, std::vector<HitProbe*>{second});
    EXPECT_EQ(p, (Point{5, 5}));  // stays local after a hit

    Point miss{1, 1};
    // The output still holds the earlier hit here, so the null check shows that a miss clears it.
    EXPECT_EQ(group->Handle(DN_HIT_TEST, ToArg(&miss), ToArg(&hit)), 0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(miss, (Point{1, 1}));

    // A miss under a fractional position gives the caller its point back as it was, not truncated twice.
    group->SetPosition(100.5f, 100.5f);
    // 105 - 100.5 is 4.5, truncated to 4; converting that back gives 104.5, hence 104. Only a
    // saved copy can return 105.
    Point fractionalMiss{105, 105};
    EXPECT_EQ(group->Handle(DN_HIT_TEST, ToArg(&fractionalMiss), ToArg(&hit)), 0);
    EXPECT_EQ(fractionalMiss, (Point{105, 105}));
    group->SetPosition(100, 100);

    group->Hide();
    Point hiddenPoint{105, 105};
    hit = first;
    EXPECT_EQ(group->Handle(DN_HIT_TEST, ToArg(&hiddenPoint), ToArg(&hit)), 0);
    EXPECT_EQ(hiddenPoint, (Point{105, 105}));
    group->Destroy();
}

// A global because the callback receives nothing but the node; a test that counts must reset it
// first.
int g_callbacks = 0;
void CountCallback(TransformNode*) { ++g_callbacks; }

TEST_F(MatrixStackFixture, GroupTickRunsItsCallbackThenChildren) {
    g_callbacks = 0;
    auto* root = new TransformGroup;
    root->SetCallback(CountCallback);
    auto* leaf = new TransformNode;
    leaf->SetCallback(CountCallback);
    root->AddChild(leaf);
    root->Tick();
    EXPECT_EQ(g_callbacks, 2);
    // The message runs just the receiver's own callback, unlike Tick. Had root passed it on to the
    // leaf, the total below would be 5.
    EXPECT_EQ(root->Handle(DN_CALLBACK, 0, 0), 0);
    EXPECT_EQ(leaf->Handle(DN_CALLBACK, 0, 0), 0);
    EXPECT_EQ(g_callbacks, 4);
    root->Destroy();
}

}  // namespace
