#pragma once
#include <cstdint>
#include <memory>

#include "base/rect.h"

class DisplayContainer;
struct PaintContext;

// A message argument: an integer or a pointer, as the message defines.
using NodeArg = intptr_t;

template <class T>
NodeArg ToArg(T* p) {
    return reinterpret_cast<NodeArg>(p);
}
template <class T>
T* FromArg(NodeArg a) {
    return reinterpret_cast<T*>(a);
}

// The numbered messages nodes exchange; the numbers are fixed because callers outside the tree send some.
enum DisplayMessage : uint32_t {
    DN_COUNT = 0,
    DN_ATTACHED = 1,
    DN_DETACHED = 2,
    DN_CALLBACK = 0x4001,
    DN_GET_WORLD = 0x4002,
    DN_COMPOSE_WORLD = 0x4003,
    DN_HIT_TEST = 0x4004,
    DN_COLLECT_DIRTY = 0x4065,
    DN_COMMIT = 0x4066,
    DN_INVALIDATE = 0x4067,
    DN_ADD_DIRTY_RECT = 0x4068,
    DN_REPAINT = 0x4069,
};

// Routes of Send.
enum DisplayRoute : uint32_t {
    DN_ROUTE_SELF = 0,
    DN_ROUTE_ACTIVE = 1,
    DN_ROUTE_FIRST = 2,
    DN_ROUTE_ALL = 3,
};

// Node flags.
inline constexpr uint16_t DN_VISIBLE = 1;
inline constexpr uint16_t DN_ACTIVE = 4;

// Dirty bits of drawables; they only grow between two commits.
inline constexpr uint32_t DIRTY_MOVED = 1;
inline constexpr uint32_t DIRTY_CONTENT = 8;
inline constexpr uint32_t DIRTY_SHOWN = 16;

// A node of the display tree: a parent, a place in the parent's ring of children, flags.
// Nodes are made with new and end through Destroy (or their container's destruction).
class DisplayNode {
public:
    DisplayNode() = default;
    virtual ~DisplayNode();
    DisplayNode(const DisplayNode&) = delete;
    DisplayNode& operator=(const DisplayNode&) = delete;

    virtual void Detach();
    // Detaches and deletes the node; answers 0. Inside one of the node's own passes (its tick, or a walk
    // over its children) the node is detached at once and deleted when the pass ends.
    virtual int32_t Destroy();
    virtual int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2);
    virtual int32_t Send(uint32_t route, uint32_t message, NodeArg p1, NodeArg p2);
    virtual void Tick() {}
    virtual void Draw(PaintContext* context) {}
    virtual void SetFlags(uint16_t bits, bool on);
    void Show();
    void Hide();

    DisplayContainer* Parent() const { return parent_; }
    // Null for the parent's tail (and for a detached node).
    DisplayNode* NextSibling() const;
    // Null for the first child (and for a detached node).
    DisplayNode* PrevSibling() const;
    uint16_t Flags() const { return flags_; }
    bool IsVisible() const { return (flags_ & DN_VISIBLE) != 0; }

protected:
    // The plain node detach: the node hears DN_DETACHED, hides, and leaves its parent's ring.
    void DetachNode();

    // Held by a pass over the node that runs callbacks and touches the node afterwards, so that a
    // callback that destroys the node leaves it in memory until the outermost pass ends.
    class PassGuard {
    public:
        explicit PassGuard(DisplayNode* node) : node_(node) { ++node->passDepth_; }
        ~PassGuard() {
            if (--node_->passDepth_ == 0 && node_->destroyPending_) delete node_;
        }
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;
        bool NodeDestroyed() const { return node_->destroyPending_; }

    private:
        DisplayNode* node_;
    };

private:
    friend class DisplayContainer;
    DisplayContainer* parent_ = nullptr;
    DisplayNode* next_ = nullptr;  // next in the parent's ring; the tail's is the first child
    uint16_t flags_ = DN_VISIBLE;
    uint16_t passDepth_ = 0;
    bool destroyPending_ = false;
};

// A node with children, kept as a ring whose tail is the last child.
class DisplayContainer : public virtual DisplayNode {
public:
    DisplayContainer() = default;
    ~DisplayContainer() override;

    // Appends the node (not attached elsewhere) and answers its DN_ATTACHED answer.
    int32_t AddChild(DisplayNode* node);
    // Takes the node out of the ring without touching the node itself.
    void Unlink(DisplayNode* node);
    void SetActive(DisplayNode* node);

    DisplayNode* FirstChild() const { return last_ ? last_->next_ : nullptr; }
    DisplayNode* LastChild() const { return last_; }
    DisplayNode* ActiveChild() const { return active_; }

    // Destroys every child, then detaches the container itself.
    void Detach() override;
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
    int32_t Send(uint32_t route, uint32_t message, NodeArg p1, NodeArg p2) override;
    void Tick() override;
    void Draw(PaintContext* context) override;

protected:
    void DetachContainer();
    void TickChildren();
    void DrawChildren(PaintContext* context);

    // Calls fn on every child from the first to the tail. A child may detach or destroy itself or any
    // sibling during its call: the pass then goes on with the child that follows in the ring.
    template <class Fn>
    void ForEachChild(Fn&& fn);

private:
    friend class DisplayNode;
    // The child a running pass visits next; Unlink moves it on when that child leaves.
    struct PassCursor {
        DisplayNode* next;
        PassCursor* outer;
    };
    class CursorScope;

    DisplayNode* last_ = nullptr;
    DisplayNode* active_ = nullptr;
    PassCursor* cursors_ = nullptr;
};

class DisplayContainer::CursorScope {
public:
    CursorScope(DisplayContainer* owner, PassCursor* cursor) : owner_(owner), cursor_(cursor) {
        cursor->outer = owner->cursors_;
        owner->cursors_ = cursor;
    }
    ~CursorScope() { owner_->cursors_ = cursor_->outer; }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    DisplayContainer* owner_;
    PassCursor* cursor_;
};

template <class Fn>
void DisplayContainer::ForEachChild(Fn&& fn) {
    PassGuard guard(this);
    PassCursor cursor{nullptr, nullptr};
    CursorScope scope(this, &cursor);
    for (DisplayNode* node = FirstChild(); node != nullptr; node = cursor.next) {
        cursor.next = node == last_ ? nullptr : node->next_;
        fn(node);
    }
}

// Deleter for owners that hold a node in a smart pointer.
struct DestroyNode {
    void operator()(DisplayNode* node) const {
        if (node) node->Destroy();
    }
};

// The one owner of a node: destroys it (and takes it out of its parent) when it goes.
template <class T>
using NodePtr = std::unique_ptr<T, DestroyNode>;
