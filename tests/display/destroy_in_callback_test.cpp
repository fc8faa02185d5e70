/*
 * Destroys display nodes from inside their own tick callbacks and checks which nodes end, in what
 * order, and which callbacks still run. The tests hang nodes under a new root, and the counted
 * node types append their address to g_deleted in their destructors. The callbacks are plain
 * functions, so they reach the test through file-level variables, which SetUp resets before each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/layer.h"
#include "display/transform_node.h"

namespace {

// Nodes that say when they end, so a test sees a deletion; under ASan a touch of freed memory fails it.
std::vector<const void*> g_deleted;

class CountedGroup : public Layer {
public:
    ~CountedGroup() override { g_deleted.push_back(this); }
};

class CountedLeaf : public TransformNode {
public:
    ~CountedLeaf() override { g_deleted.push_back(this); }
};

TransformNode* g_victim = nullptr;
int g_childTicks = 0;

void DestroySelf(TransformNode* node) { node->Destroy(); }
// Clears g_victim after use, so a later call does not destroy the same node twice.
void DestroyVictim(TransformNode*) {
    if (g_victim) g_victim->Destroy();
    g_victim = nullptr;
}
void CountTick(TransformNode*) { ++g_childTicks; }

class DestroyInCallback : public ::testing::Test {
protected:
    void SetUp() override {
        g_deleted.clear();
        g_victim = nullptr;
        g_childTicks = 0;
    }
    // Nodes still attached end here and add to g_deleted after the test body has compared it; the
    // next SetUp drops those entries.
    void TearDown() override { root->Destroy(); }

    TransformGroup* root = new TransformGroup;
};

TEST_F(DestroyInCallback, AGroupWhoseCallbackDestroysItIsGoneAfterTheTickWithItsChildren) {
    auto* group = new CountedGroup;
    auto* child = new CountedLeaf;
    child->SetCallback(CountTick);
    group->AddChild(child);
    group->SetCallback(DestroySelf);
    root->AddChild(group);
    auto* after = new CountedLeaf;
    after->SetCallback(CountTick);
    root->AddChild(after);

    root->Tick();

    EXPECT_EQ(root->FirstChild(), after);
    EXPECT_EQ(g_childTicks, 1);  // the sibling after it; its own children went with it
    EXPECT_EQ(g_deleted, (std::vector<const void*>{child, group}));
}

TEST_F(DestroyInCallback, AChildWhoseCallbackDestroysItsParentGroupEndsThePassSafely) {
    auto* group = new CountedGroup;
    auto* first = new CountedLeaf;
    auto* second = new CountedLeaf;
    first->SetCallback(DestroyVictim);
    second->SetCallback(CountTick);
    group->AddChild(first);
    group->AddChild(second);
    root->AddChild(group);
    g_victim = group;

    root->Tick();

    EXPECT_EQ(root->FirstChild(), nullptr);
    // The first child's callback takes the second child down with the group, so CountTick is not
    // reached.
    EXPECT_EQ(g_childTicks, 0);
    ASSERT_EQ(g_deleted.size(), 3u);
    EXPECT_EQ(g_deleted.back(), group);  // last: its pass held it until the pass ended
}

TEST_F(DestroyInCallback, ALeafWhoseCallbackDestroysItLeavesTheRestOfThePass) {
    auto* leaf = new CountedLeaf;
    leaf->SetCallback(DestroySelf);
    root->AddChild(leaf);
    auto* after = new CountedLeaf;
    after->SetCallback(CountTick);
    root->AddChild(after);

    root->Tick();
    // A second tick shows the leaf has left the list: the sibling counts once per tick, 2 in all,
    // and the leaf is deleted once.
    root->Tick();

    EXPECT_EQ(g_deleted, (std::vector<const void*>{leaf}));
    EXPECT_EQ(g_childTicks, 2);
}

TEST_F(DestroyInCallback, DestroyOutsideAPassDeletesAtOnce) {
    auto* group = new CountedGroup;
    root->AddChild(group);
    group->Destroy();
    // No tick is running, so the deletion must be recorded by the time Destroy returns.
    EXPECT_EQ(g_deleted, (std::vector<const void*>{group}));
}

}  // namespace
