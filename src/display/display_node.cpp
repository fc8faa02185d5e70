/*
 * Links nodes into a tree and keeps it walkable while it changes. A container holds only its tail,
 * whose next_ is the first child, so appending needs no search but finding a predecessor walks the
 * ring. Ticks, draws and broadcast messages go down through ForEachChild, and Unlink adjusts the
 * cursors of passes that are running. Nodes end through Destroy, which detaches before it deletes.
 */
#include "display/display_node.h"

DisplayNode::~DisplayNode() = default;

void DisplayNode::Detach() { DetachNode(); }

void DisplayNode::DetachNode() {
    Handle(DN_DETACHED, 0, 0);
    Hide();
    DisplayContainer* parent = parent_;
    if (!parent) return;
    // Unlink leaves next_ as it was, and the choice of a new active child relies on that: in A, B,
    // C, detaching an active C makes A active, since the tail's next_ is the first child.
    parent->Unlink(this);
    if (parent->active_ == this) {
        // Hand "active" on to the sibling that followed; a last child leaves nobody to take it.
        bool siblingLeft = next_ != nullptr && next_ != this && parent->last_ != nullptr;
        parent->SetActive(siblingLeft ? next_ : nullptr);
    }
    parent_ = nullptr;
    next_ = nullptr;
}

int32_t DisplayNode::Destroy() {
    // The destructors unlink nothing, so deleting without this step would leave a dangling pointer
    // in the parent's ring.
    Detach();
    if (passDepth_ != 0) {
        destroyPending_ = true;
        return 0;
    }
    delete this;
    return 0;
}

int32_t DisplayNode::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    if (message == DN_COUNT) {
        if (auto* counter = FromArg<int32_t>(p1)) ++*counter;
    }
    return 1;
}

int32_t DisplayNode::Send(uint32_t route, uint32_t message, NodeArg p1, NodeArg p2) {
    if (route > DN_ROUTE_ALL) return 1;
    return Handle(message, p1, p2);
}

void DisplayNode::SetFlags(uint16_t bits, bool on) {
    if (on) {
        flags_ = static_cast<uint16_t>(flags_ | bits);
    } else {
        flags_ = static_cast<uint16_t>(flags_ & ~bits);
    }
}

void DisplayNode::Show() {
    if (!IsVisible()) SetFlags(DN_VISIBLE, true);
}

void DisplayNode::Hide() {
    if (IsVisible()) SetFlags(DN_VISIBLE, false);
}

DisplayNode* DisplayNode::NextSibling() const {
    if (!parent_ || parent_->last_ == this) return nullptr;
    return next_;
}

DisplayNode* DisplayNode::PrevSibling() const {
    if (!parent_ || parent_->FirstChild() == this) return nullptr;
    DisplayNode* node = parent_->last_;
    while (node->next_ != this) node = node->next_;
    return node;
}

DisplayContainer::~DisplayContainer() = default;

// A child appended during a pass is still visited by it, unless the pass has already reached the
// old tail.
int32_t DisplayContainer::AddChild(DisplayNode* node) {
    node->parent_ = this;
    if (!last_) {
        node->next_ = node;
    } else {
        node->next_ = last_->next_;
        last_->next_ = node;
    }
    last_ = node;
    return node->Handle(DN_ATTACHED, 0, 0);
}

void DisplayContainer::Unlink(DisplayNode* node) {
    if (!last_) return;
    if (last_->next_ == last_) {
        if (last_ != node) return;
    } else {
        DisplayNode* before = last_;
        while (before->next_ != node) {
            before = before->next_;
            if (before == last_) return;  // not a child of this container
        }
    }
    // Done while the old links still stand: in A, B, C a cursor waiting on B moves to C, and one
    // waiting on the tail C becomes null, so the pass ends instead of starting again at A.
    for (PassCursor* c = cursors_; c; c = c->outer) {
        if (c->next == node) c->next = node == last_ ? nullptr : node->next_;
    }
    if (last_->next_ == last_) {
        last_ = nullptr;
        return;
    }
    DisplayNode* before = last_;
    while (before->next_ != node) before = before->next_;
    before->next_ = node->next_;
    if (node == last_) last_ = before;
}

void DisplayContainer::SetActive(DisplayNode* node) {
    if (node == active_) return;
    if (active_) active_->SetFlags(DN_ACTIVE, false);
    if (node) node->SetFlags(DN_ACTIVE, true);
    active_ = node;
}

void DisplayContainer::Detach() { DetachContainer(); }

void DisplayContainer::DetachContainer() {
    if (last_) {
        // Works from the tail back to the first, so the children are hidden before any of them is
        // destroyed.
        DisplayNode* node = last_;
        do {
            node->Hide();
            DisplayNode* before = node;
            while (before->next_ != node) before = before->next_;
            node = before;
        } while (last_ && node != last_);
    }
    while (last_) {
        DisplayNode* tail = last_;
        // A child with other references, such as a shared LayerNode, leaves the ring here but
        // lives on.
        tail->Destroy();
        if (last_ == tail) Unlink(tail);  // a child whose Destroy kept it in the ring must not stall the loop
    }
    active_ = nullptr;
    DetachNode();
}

int32_t DisplayContainer::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    // The count includes the container itself: one with two leaves adds three.
    if (message == DN_COUNT) {
        DisplayNode::Handle(message, p1, p2);
        ForEachChild([&](DisplayNode* child) { child->Handle(message, p1, p2); });
    }
    return 1;
}

int32_t DisplayContainer::Send(uint32_t route, uint32_t message, NodeArg p1, NodeArg p2) {
    switch (route) {
        case DN_ROUTE_SELF:
            return Handle(message, p1, p2);
        case DN_ROUTE_ACTIVE:
            // Follows the active chain down. Containers passed on the way do not handle the
            // message, and one without an active child answers 1.
            return active_ ? active_->Send(route, message, p1, p2) : 1;
        case DN_ROUTE_FIRST:
            return last_ ? FirstChild()->Send(route, message, p1, p2) : 1;
        case DN_ROUTE_ALL:
            Handle(message, p1, p2);
            ForEachChild([&](DisplayNode* child) { child->Send(DN_ROUTE_ALL, message, p1, p2); });
            return 1;
        default:
            return 1;
    }
}

void DisplayContainer::Tick() { TickChildren(); }

void DisplayContainer::Draw(PaintContext* context) { DrawChildren(context); }

void DisplayContainer::TickChildren() {
    ForEachChild([](DisplayNode* child) { child->Tick(); });
}

void DisplayContainer::DrawChildren(PaintContext* context) {
    ForEachChild([context](DisplayNode* child) { child->Draw(context); });
}
