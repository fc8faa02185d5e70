/*
 * Runs a tree of callbacks whose records come from one fixed pool. InitACTPool must run first,
 * because it chains the free list and then takes the root records from it. MakeACT hands out a
 * record, AttachRootACT puts it at the end of a root's ring, and the tick functions walk those
 * rings depth first. Teardown goes the other way: DestroyACT unlinks a subtree and sends the
 * messages, and PushFree puts the records back.
 */
#include "base/act.h"

#include <cstring>

#include "base/misc.h"

namespace {

struct ActPool {
    ACT records[kActPoolSize];
    ACT* freeList;
    ACT* roots[kActRoots];
};

ActPool g_pool;

void PushFree(ACT* act) {
    // Clear first and link second, as the memset also wipes next.
    std::memset(act, 0, sizeof *act);
    act->next = g_pool.freeList;
    g_pool.freeList = act;
}

}  // namespace

void InitACTPool() {
    std::memset(&g_pool, 0, sizeof g_pool);
    // The last record keeps the null next from the memset, which ends the free list.
    for (int i = 0; i < kActPoolSize - 1; ++i) g_pool.records[i].next = &g_pool.records[i + 1];
    g_pool.freeList = &g_pool.records[0];
    // The roots are pool records themselves, so 128 - 16 = 112 remain for other actions.
    for (int i = 0; i < kActRoots; ++i) g_pool.roots[i] = MakeACT(nullptr, nullptr);
}

ACT* MakeACT(ACTProc callback, void* data) {
    ACT* act = g_pool.freeList;
    if (!act) RaiseError("act", 224, 0, "MakeACT: Empty Memory!!");
    g_pool.freeList = act->next;
    std::memset(act, 0, sizeof *act);
    act->callback = callback;
    act->flags = 1;
    act->data = data;
    // Sent last, so the callback already finds its data and the active flag in place.
    if (callback) SendACT(act, ACT_CREATE, 0, 0);
    return act;
}

// The ring is entered at its last child, so appending needs no walk: A, B with lastChild B becomes
// A, B, C with C pointing back to A and lastChild C.
void AttachRootACT(int root, ACT* act) {
    ACT* parent = g_pool.roots[root];
    if (parent->lastChild) {
        act->next = parent->lastChild->next;
        parent->lastChild->next = act;
    } else {
        act->next = act;
    }
    parent->lastChild = act;
    act->parent = parent;
    SendACT(act, ACT_ATTACHED, 0, 0);
}

int SendACT(ACT* act, int message, intptr_t a, intptr_t b) {
    return act->callback ? act->callback(act, message, a, b) : 0;
}

// The action updates before its children and gets ACT_POST_UPDATE after them; only that second
// answer is returned. The end of the ring is fixed before the loop, so a child appended meanwhile
// waits for the next tick.
int TickACT(ACT* act) {
    SendACT(act, ACT_UPDATE, 0, 0);
    if (ACT* last = act->lastChild) {
        ACT* child = last->next;
        for (;;) {
            ACT* following = child->next;  // read first: the child may destroy itself
            // Compared before the tick for the same reason as above: afterwards the record may be
            // back in the pool.
            bool wasLast = child == last;
            if (child->flags & 1) TickACT(child);
            if (wasLast) break;
            child = following;
        }
    }
    return act->callback ? SendACT(act, ACT_POST_UPDATE, 0, 0) : 0;
}

int TickRootACTs(int first, int last) {
    if (last == -1) last = kActRoots - 1;
    int result = 0;
    for (int i = first; i <= last; ++i)
        if (g_pool.roots[i]) result = TickACT(g_pool.roots[i]);
    return result;
}

// Walks the ring for the record before child, since links run one way only. A child that is not in
// the ring leaves it unchanged.
void UnlinkACT(ACT* parent, ACT* child) {
    ACT* last = parent->lastChild;
    if (!last) return;
    if (last == child && child->next == child) {
        parent->lastChild = nullptr;
        return;
    }
    ACT* before = last;
    do {
        if (before->next == child) {
            before->next = child->next;
            if (parent->lastChild == child) parent->lastChild = before;
            return;
        }
        before = before->next;
    } while (before != last);
}

// Children go first, from the last to the first, and each is unlinked here, which is what ends the
// loop. The parent hears ACT_CHILD_REMOVED while the child is still linked, but the child gets
// ACT_DESTROY when its parent is already null. The record of act itself is not freed here; FreeACT
// does that.
void DestroyACT(ACT* act) {
    while (ACT* child = act->lastChild) {
        DestroyACT(child);  // unlinks it from this ring
        PushFree(child);
    }
    if (ACT* parent = act->parent) {
        SendACT(parent, ACT_CHILD_REMOVED, reinterpret_cast<intptr_t>(act), 0);
        UnlinkACT(parent, act);
        act->parent = nullptr;
        act->next = nullptr;
    }
    SendACT(act, ACT_DESTROY, 0, 0);
}

void FreeACT(ACT* act) {
    DestroyACT(act);
    PushFree(act);
}

void FreeAllACT() {
    for (ACT*& root : g_pool.roots) {
        if (!root) continue;
        DestroyACT(root);
        PushFree(root);
        // A null root is skipped by TickRootACTs, but AttachRootACT needs InitACTPool to have run
        // again.
        root = nullptr;
    }
}

ACT* RootACT(int i) { return i >= 0 && i < kActRoots ? g_pool.roots[i] : nullptr; }

int FreeACTCount() {
    int n = 0;
    for (ACT* a = g_pool.freeList; a; a = a->next) ++n;
    return n;
}
