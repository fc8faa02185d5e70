/*
 * Passes dirty messages both ways: collect, commit and invalidate go down to the children, while
 * dirty rectangles climb from parent to parent until a screen lists them.
 */
#include "display/layer.h"

#include "display/dirty_rect_list.h"

Layer::~Layer() = default;

void Layer::SetPosition(float x, float y) {
    TransformNode::SetPosition(x, y);
    Handle(DN_INVALIDATE, DIRTY_MOVED, 0);
}

void Layer::SetPositionPoint(const Point* p) { SetPosition(static_cast<float>(p->x), static_cast<float>(p->y)); }

void Layer::SetFlags(uint16_t bits, bool on) {
    DisplayNode::SetFlags(bits, on);
    // Compares the whole mask, so a call that combines DN_VISIBLE with other bits marks nothing.
    if (bits == DN_VISIBLE) Handle(DN_INVALIDATE, DIRTY_SHOWN, 0);
}

int32_t Layer::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    switch (message) {
        case DN_COLLECT_DIRTY: {
            FetchParentTransform();
            AccumulateParams(&params_);
            // Saves the matrix before this layer's own transform goes in, so that the next sibling
            // starts from the parent's.
            MatrixScope scope(world_);
            ApplyTransform(world_);
            ForEachChild([&](DisplayNode* child) { child->Handle(DN_COLLECT_DIRTY, p1, p2); });
            return 1;
        }
        case DN_COMMIT:
        case DN_INVALIDATE:
            ForEachChild([&](DisplayNode* child) { child->Handle(message, p1, message == DN_INVALIDATE ? 0 : p2); });
            return 1;
        case DN_ADD_DIRTY_RECT:
            if (Parent()) Parent()->Handle(DN_ADD_DIRTY_RECT, p1, p2);
            return 1;
        default:
            return TransformGroup::Handle(message, p1, p2);
    }
}
