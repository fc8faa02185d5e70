#pragma once
#include <cstdint>

struct ACT;
using ACTProc = int (*)(ACT* act, int message, intptr_t a, intptr_t b);

// A per-frame action: a callback in a tree of circular child rings, from a fixed pool.
struct ACT {
    ACT* parent;
    ACT* next;       // next sibling in the parent's ring; the next free record while free
    ACT* lastChild;  // the first child is lastChild->next
    ACTProc callback;
    void* data;
    void* work;
    uint32_t flags;  // bit 0: active
    int32_t state;   // -1: finished
};

enum ACTMessage {
    ACT_CREATE = 1,
    ACT_DESTROY = 2,
    ACT_CHILD_REMOVED = 3,
    ACT_ATTACHED = 4,
    ACT_UPDATE = 5,
    ACT_POST_UPDATE = 6,
    ACT_QUERY = 7,
};

inline constexpr int kActPoolSize = 128;
inline constexpr int kActRoots = 16;

void InitACTPool();
ACT* MakeACT(ACTProc callback, void* data);
void AttachRootACT(int root, ACT* act);
int TickACT(ACT* act);
// Roots first..last inclusive (last -1 means 15).
int TickRootACTs(int first, int last);
int SendACT(ACT* act, int message, intptr_t a, intptr_t b);
void DestroyACT(ACT* act);
void FreeACT(ACT* act);
void FreeAllACT();
void UnlinkACT(ACT* parent, ACT* child);
// The root action of slot i, or null.
ACT* RootACT(int i);
// Records on the free list.
int FreeACTCount();
