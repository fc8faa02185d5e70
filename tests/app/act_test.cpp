/*
 * Checks the action pool and the action tree; where order matters, actions log the messages they
 * get and the log is compared. Children are linked by hand through Adopt, then ticked, destroyed
 * or unlinked. In the logs 5 and 6 stand before and after the children of a tick, 3 tells a parent
 * which child is going, and 2 comes to the destroyed action itself.
 */
#include "base/act.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/misc.h"

namespace {

std::vector<std::string> g_log;

// Logs "<name>:<message>" with the name kept in the action's data.
int LogAction(ACT* act, int message, intptr_t a, intptr_t) {
    std::string entry = std::string(static_cast<const char*>(act->data)) + ":" + std::to_string(message);
    // For this message a carries the removed child, whose name goes in brackets, as in p:3(c1).
    if (message == ACT_CHILD_REMOVED)
        entry.append("(").append(static_cast<const char*>(reinterpret_cast<ACT*>(a)->data)).append(")");
    g_log.push_back(entry);
    return 7;
}

int SelfDestroying(ACT* act, int message, intptr_t, intptr_t) {
    if (message == ACT_UPDATE) FreeACT(act);
    return 0;
}

// Attaches child under parent (rings are built like AttachRootACT does for roots).
void Adopt(ACT* parent, ACT* child) {
    if (parent->lastChild) {
        // lastChild->next is the first child, so the new one must copy it before the old last
        // child is pointed at the new one. After a and b, a leads to b and b back to a.
        child->next = parent->lastChild->next;
        parent->lastChild->next = child;
    } else {
        child->next = child;
    }
    parent->lastChild = child;
    child->parent = parent;
}

class ActTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests may leave actions allocated, so counts such as 112 hold only because the pool
        // starts over here.
        InitACTPool();
        g_log.clear();
    }
};

TEST_F(ActTest, PoolHolds112ActionsAfterTheRoots) {
    EXPECT_EQ(FreeACTCount(), 112);
    // Uses up every free record, so the next request has to raise.
    for (int i = 0; i < 112; ++i) MakeACT(nullptr, nullptr);
    try {
        MakeACT(nullptr, nullptr);
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_STREQ(e.source, "act");
        EXPECT_EQ(e.line, 224);
        EXPECT_EQ(e.type, 0);
        EXPECT_STREQ(e.message, "MakeACT: Empty Memory!!");
    }
}

TEST_F(ActTest, MessagesInOrderOfATick) {
    ACT* parent = MakeACT(LogAction, const_cast<char*>("p"));
    ACT* a = MakeACT(LogAction, const_cast<char*>("a"));
    ACT* b = MakeACT(LogAction, const_cast<char*>("b"));
    ACT* off = MakeACT(LogAction, const_cast<char*>("off"));
    Adopt(parent, a);
    Adopt(parent, off);
    Adopt(parent, b);
    // Flags 0 makes the child inactive: the tick below passes over it and it logs nothing.
    off->flags = 0;
    g_log.clear();
    EXPECT_EQ(TickACT(parent), 7);  // the post-update answer
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:5", "a:5", "a:6", "b:5", "b:6", "p:6"}));
}

TEST_F(ActTest, DestroyGoesFromTheLastChildAndTellsTheParentFirst) {
    ACT* parent = MakeACT(LogAction, const_cast<char*>("p"));
    const char* names[] = {"c1", "c2", "c3"};
    for (const char* n : names) Adopt(parent, MakeACT(LogAction, const_cast<char*>(n)));
    ACT* off = MakeACT(LogAction, const_cast<char*>("off"));
    off->flags = 0;  // inactive children are destroyed too
    Adopt(parent, off);
    g_log.clear();
    int before = FreeACTCount();
    FreeACT(parent);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:3(off)", "off:2", "p:3(c3)", "c3:2", "p:3(c2)", "c2:2", "p:3(c1)",
                                               "c1:2", "p:2"}));
    EXPECT_EQ(FreeACTCount(), before + 5);
}

TEST_F(ActTest, ActionWithoutCallbackRelaysTicks) {
    ACT* relay = MakeACT(nullptr, nullptr);
    Adopt(relay, MakeACT(LogAction, const_cast<char*>("c")));
    g_log.clear();
    EXPECT_EQ(TickACT(relay), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c:5", "c:6"}));
    FreeACT(relay);
    EXPECT_EQ(FreeACTCount(), 112);
}

TEST_F(ActTest, ChildMayDestroyItselfWhileTicked) {
    ACT* parent = MakeACT(nullptr, nullptr);
    ACT* first = MakeACT(LogAction, const_cast<char*>("first"));
    Adopt(parent, first);
    // Sits between the other two, so the walk must still reach the last child after the current
    // one has been freed.
    Adopt(parent, MakeACT(SelfDestroying, nullptr));
    Adopt(parent, MakeACT(LogAction, const_cast<char*>("last")));
    g_log.clear();
    TickACT(parent);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:5", "first:6", "last:5", "last:6"}));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "last:5"), 1);
    int children = 0;
    for (ACT* c = parent->lastChild->next;; c = c->next) {
        ++children;
        if (c == parent->lastChild) break;
    }
    EXPECT_EQ(children, 2);
}

TEST_F(ActTest, RootsTickInOrderAndFreeAllReturnsEveryRecord) {
    // Slot 15 is filled first, yet the tick below goes by slot and not by time of attachment.
    AttachRootACT(15, MakeACT(LogAction, const_cast<char*>("r15")));
    AttachRootACT(0, MakeACT(LogAction, const_cast<char*>("r0")));
    EXPECT_EQ(g_log, (std::vector<std::string>{"r15:1", "r15:4", "r0:1", "r0:4"}));
    g_log.clear();
    TickRootACTs(0, -1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r0:5", "r0:6", "r15:5", "r15:6"}));
    FreeAllACT();
    // This is 112 and 16 more: the records already in use after InitACTPool come back too.
    EXPECT_EQ(FreeACTCount(), 128);
    EXPECT_EQ(RootACT(0), nullptr);
}

TEST_F(ActTest, UnlinkOfAStrangerChangesNothing) {
    ACT* parent = MakeACT(nullptr, nullptr);
    ACT* child = MakeACT(nullptr, nullptr);
    ACT* stranger = MakeACT(nullptr, nullptr);
    Adopt(parent, child);
    // The stranger gets a closed ring of its own, yet is not in the parent's.
    stranger->next = stranger;
    UnlinkACT(parent, stranger);
    EXPECT_EQ(parent->lastChild, child);
    EXPECT_EQ(child->next, child);
    UnlinkACT(parent, child);
    EXPECT_EQ(parent->lastChild, nullptr);
}

}  // namespace
