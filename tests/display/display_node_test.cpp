/*
 * Checks the tree of display nodes: sibling links, visibility, the active child, message routes,
 * and passes whose callbacks destroy nodes. The logging nodes and containers write what happens to
 * them into one shared journal, and the tests compare its lines, so the order of events is checked
 * as well as the result. Destroying a node detaches it first, and destroying a container takes its
 * descendants along. The journal has to outlive the nodes, because their destructors still write
 * to it.
 */
#include "display/display_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A leaf that logs what happens to it into a shared journal.
class LoggingNode : public DisplayNode {
public:
    LoggingNode(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
    ~LoggingNode() override { journal_->push_back(name_ + ":deleted"); }

    // Logs before calling the base, so the line marks when the message arrived, ahead of anything
    // the base does in answer.
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override {
        if (message == DN_DETACHED) journal_->push_back(name_ + ":detached");
        if (message == DN_ATTACHED) journal_->push_back(name_ + ":attached");
        return DisplayNode::Handle(message, p1, p2);
    }
    void SetFlags(uint16_t bits, bool on) override {
        // The bits are logged as a number; Show and Hide appear as flags+1 and flags-1.
        journal_->push_back(name_ + (on ? ":flags+" : ":flags-") + std::to_string(bits));
        DisplayNode::SetFlags(bits, on);
    }
    void Tick() override {
        journal_->push_back(name_ + ":tick");
        // Must stay the last step, since the callback may destroy this node and no member may be
        // touched after that.
        if (onTick) onTick();
    }
    void Draw(PaintContext*) override {
        journal_->push_back(name_ + ":draw");
        if (onTick) onTick();
    }

    // Called from Draw as well as Tick, so one callback can serve both kinds of pass.
    std::function<void()> onTick;

private:
    std::string name_;
    std::vector<std::string>* journal_;
};

class LoggingContainer : public DisplayContainer {
public:
    LoggingContainer(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
    ~LoggingContainer() override { journal_->push_back(name_ + ":deleted"); }
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override {
        // Unlike the leaf, a container does not log being attached, so expected journals have no
        // such line for it.
        if (message == DN_DETACHED) journal_->push_back(name_ + ":detached");
        return DisplayContainer::Handle(message, p1, p2);
    }
    void SetFlags(uint16_t bits, bool on) override {
        journal_->push_back(name_ + (on ? ":flags+" : ":flags-") + std::to_string(bits));
        DisplayNode::SetFlags(bits, on);
    }

private:
    std::string name_;
    std::vector<std::string>* journal_;
};

// Although the children form a ring, NextSibling answers null at the tail, and that ends the loop.
std::vector<DisplayNode*> Children(const DisplayContainer& c) {
    std::vector<DisplayNode*> out;
    for (DisplayNode* n = c.FirstChild(); n; n = n->NextSibling()) out.push_back(n);
    return out;
}

class DisplayRing : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the journal still exists while
    // the tree writes its last lines. A test that destroys root itself must put another container
    // in its place.
    ~DisplayRing() override { root->Destroy(); }
    // The new leaf belongs to root, and adding it already logs a line; tests that compare later
    // events clear the journal first.
    LoggingNode* Leaf(const std::string& name) {
        auto* n = new LoggingNode(name, &journal);
        root->AddChild(n);
        return n;
    }
    std::vector<std::string> journal;
    LoggingContainer* root = new LoggingContainer("root", &journal);
};

TEST_F(DisplayRing, OnlyChildIsItsOwnSiblingAndBothEnds) {
    LoggingNode* a = Leaf("a");
    EXPECT_EQ(root->FirstChild(), a);
    EXPECT_EQ(root->LastChild(), a);
    EXPECT_EQ(a->NextSibling(), nullptr);
    EXPECT_EQ(a->PrevSibling(), nullptr);
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(journal, std::vector<std::string>{"a:attached"});
}

TEST_F(DisplayRing, SiblingsRunInAddOrder) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    LoggingNode* c = Leaf("c");
    EXPECT_EQ(Children(*root), (std::vector<DisplayNode*>{a, b, c}));
    EXPECT_EQ(c->PrevSibling(), b);
    EXPECT_EQ(a->PrevSibling(), nullptr);
    EXPECT_EQ(c->NextSibling(), nullptr);
}

TEST_F(DisplayRing, DetachingTailOrMiddleOrOnlyChildKeepsTheRing) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    LoggingNode* c = Leaf("c");
    // Detach only unlinks the node and does not delete it. The fixture no longer reaches it
    // through root, so the test destroys all three at the end.
    c->Detach();
    EXPECT_EQ(root->LastChild(), b);
    EXPECT_EQ(Children(*root), (std::vector<DisplayNode*>{a, b}));
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(c->NextSibling(), nullptr);
    a->Detach();
    EXPECT_EQ(Children(*root), (std::vector<DisplayNode*>{b}));
    b->Detach();
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(root->LastChild(), nullptr);
    for (DisplayNode* n : {static_cast<DisplayNode*>(a), static_cast<DisplayNode*>(b), static_cast<DisplayNode*>(c)})
        n->Destroy();
}

TEST_F(DisplayRing, DetachHearsDetachedBeforeItHides) {
    LoggingNode* a = Leaf("a");
    journal.clear();
    a->Destroy();
    // The node hears that it is detached while it is still visible, then it is hidden, then
    // deleted.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:detached", "a:flags-1", "a:deleted"}));
}

TEST_F(DisplayRing, ShowAndHideTouchFlagsOnlyOnChange) {
    LoggingNode* a = Leaf("a");
    journal.clear();
    a->Show();
    // A new leaf is already visible, so Show has nothing to change and SetFlags is not called.
    EXPECT_TRUE(journal.empty());
    a->Hide();
    a->Hide();
    a->Show();
    a->Show();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:flags-1", "a:flags+1"}));
}

TEST_F(DisplayRing, UnlinkOfAStrangerChangesNothing) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    // This node lives on the stack, so it must not end up among the children, which root deletes.
    LoggingNode stranger("x", &journal);
    root->Unlink(&stranger);
    EXPECT_EQ(Children(*root), (std::vector<DisplayNode*>{a, b}));
}

TEST_F(DisplayRing, DetachedActiveChildHandsActiveToNextSibling) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    root->SetActive(a);
    EXPECT_EQ(a->Flags() & DN_ACTIVE, DN_ACTIVE);
    a->Destroy();
    // The next sibling takes over both the container's pointer and the flag.
    EXPECT_EQ(root->ActiveChild(), b);
    EXPECT_EQ(b->Flags() & DN_ACTIVE, DN_ACTIVE);
}

TEST_F(DisplayRing, DetachedActiveTailHandsActiveToFirstChild) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    root->SetActive(b);
    b->Destroy();
    // The tail has no next sibling, so the choice goes back to the first child.
    EXPECT_EQ(root->ActiveChild(), a);
}

// The last child leaving must not stay "active": the container would point at a deleted node.
TEST_F(DisplayRing, DetachedActiveOnlyChildClearsActive) {
    LoggingNode* a = Leaf("a");
    root->SetActive(a);
    a->Detach();
    EXPECT_EQ(root->ActiveChild(), nullptr);
    // The node that left loses the flag too, so it would not claim to be active if it were added
    // elsewhere.
    EXPECT_EQ(a->Flags() & DN_ACTIVE, 0);
    a->Destroy();
    // With no active child the message reaches no node, and Send still answers 1.
    EXPECT_EQ(root->Send(DN_ROUTE_ACTIVE, DN_COUNT, 0, 0), 1);
}

TEST_F(DisplayRing, TickSurvivesAChildDetachingItself) {
    LoggingNode* a = Leaf("a");
    Leaf("b");
    a->onTick = [a] { a->Destroy(); };
    root->Tick();
    // The pass goes on to b after a is gone, so it cannot take the next sibling from a once the
    // callback has run.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:attached", "b:attached", "a:tick", "a:detached", "a:flags-1",
                                                 "a:deleted", "b:tick"}));
}

TEST_F(DisplayRing, TickAndDrawSurviveACallbackThatDestroysTheNextSibling) {
    for (bool draw : {false, true}) {
        SCOPED_TRACE(draw ? "draw" : "tick");
        journal.clear();
        LoggingNode* a = Leaf("a");
        LoggingNode* b = Leaf("b");
        Leaf("c");
        // The order matters: clearing onTick destroys this lambda with its captured pointers, so b
        // has to be destroyed first.
        a->onTick = [b, a] {
            b->Destroy();
            a->onTick = nullptr;
        };
        if (draw) {
            root->Draw(nullptr);
        } else {
            root->Tick();
        }
        std::vector<std::string> passes;
        // Keeps only the lines of the pass itself and leaves out those for attaching, hiding and
        // deleting.
        for (const auto& line : journal)
            if (line.ends_with(":tick") || line.ends_with(":draw")) passes.push_back(line);
        std::string verb = draw ? ":draw" : ":tick";
        // The destroyed b is skipped and c still gets its turn, so a next sibling remembered
        // before the callback must not be used blindly.
        EXPECT_EQ(passes, (std::vector<std::string>{"a" + verb, "c" + verb}));
        while (root->LastChild()) root->LastChild()->Destroy();
    }
}

TEST_F(DisplayRing, TickSurvivesACallbackThatDestroysTheTail) {
    LoggingNode* a = Leaf("a");
    LoggingNode* b = Leaf("b");
    a->onTick = [b] { b->Destroy(); };
    root->Tick();
    EXPECT_EQ(Children(*root), (std::vector<DisplayNode*>{a}));
    // The deletion is the last line, so b got no tick afterwards, although it was the tail when
    // the pass began.
    EXPECT_EQ(journal.back(), "b:deleted");
}

TEST_F(DisplayRing, DestroyOfNestedContainersReachesEveryDescendantDetachedBeforeHidden) {
    auto* inner = new LoggingContainer("inner", &journal);
    root->AddChild(inner);
    inner->AddChild(new LoggingNode("x", &journal));
    inner->AddChild(new LoggingNode("y", &journal));
    Leaf("z");
    journal.clear();
    auto* outer = root;
    // The fixture's destructor destroys whatever root points to; without a replacement the outer
    // container would be destroyed twice.
    root = new LoggingContainer("root2", &journal);
    outer->Destroy();
    for (const char* name : {"inner", "x", "y", "z", "root"}) {
        SCOPED_TRACE(name);
        std::string n(name);
        // Answers the position of the first matching line, or -1. The assertions rule out -1
        // before the positions are compared, as a missing line would otherwise seem to come first.
        auto at = [&](const std::string& what) {
            for (size_t i = 0; i < journal.size(); ++i)
                if (journal[i] == n + what) return static_cast<int>(i);
            return -1;
        };
        ASSERT_GE(at(":detached"), 0);
        ASSERT_GE(at(":deleted"), 0);
        EXPECT_LT(at(":detached"), at(":deleted"));
    }
    // Every child is hidden (tail first) before any of them is destroyed.
    auto firstDetached =
        std::find_if(journal.begin(), journal.end(), [](const std::string& l) { return l.ends_with(":detached"); });
    std::vector<std::string> hides(journal.begin(), firstDetached);
    // Only the direct children are hidden at this point, the later added z before inner; x and y
    // are hidden after the first node has been detached.
    EXPECT_EQ(hides, (std::vector<std::string>{"z:flags-1", "inner:flags-1"}));
}

TEST_F(DisplayRing, SendRoutes) {
    auto* inner = new LoggingContainer("inner", &journal);
    root->AddChild(inner);
    inner->AddChild(new LoggingNode("x", &journal));
    Leaf("z");
    // The tree is root with inner and z, and x inside inner. The route to all gives 8 because each
    // node gets the message and a container also counts its subtree: root 4, inner 2, x 1, z 1.
    // Routes 4 and 99 reach no node.
    struct Case {
        uint32_t route;
        int32_t count;
    } cases[] = {
        {DN_ROUTE_SELF, 4},    // the container counts its subtree
        {DN_ROUTE_ACTIVE, 0},  // nobody active
        {DN_ROUTE_FIRST, 1},   // first child's first child: the leaf x
        {DN_ROUTE_ALL, 4 + 2 + 1 + 1},
        {4, 0},
        {99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // Counting adds to the number behind the pointer, so each case needs its own counter
        // starting at 0.
        int32_t counter = 0;
        EXPECT_EQ(root->Send(c.route, DN_COUNT, ToArg(&counter), 0), 1);
        EXPECT_EQ(counter, c.count);
    }
    int32_t counter = 0;
    // A leaf treats the unknown route as the container does: it answers 1 and counts nothing.
    EXPECT_EQ(root->LastChild()->Send(4, DN_COUNT, ToArg(&counter), 0), 1);
    EXPECT_EQ(counter, 0);
}

TEST_F(DisplayRing, CountOfThreeLeavesIsFour) {
    Leaf("a");
    Leaf("b");
    Leaf("c");
    int32_t counter = 0;
    EXPECT_EQ(root->Handle(DN_COUNT, ToArg(&counter), 0), 1);
    // The container counts itself besides its three leaves.
    EXPECT_EQ(counter, 4);
}

TEST_F(DisplayRing, ContainerAnswersOneForMessagesItDoesNotKnow) {
    EXPECT_EQ(root->Handle(DN_INVALIDATE, 1, 0), 1);
    EXPECT_EQ(root->Handle(0x7777, 0, 0), 1);
}

}  // namespace
