/*
 * Places display nodes relative to their parents by two routes. While drawing, a group fetches its
 * parent's matrix pointer and params with DN_GET_WORLD, applies its own transform in place and
 * then draws its children, which fetch from it in turn. For coordinate conversions and bounds,
 * DN_COMPOSE_WORLD climbs to the root and builds a separate matrix on the way back down, so it
 * doesn't depend on the last drawing.
 */
#include "display/transform_node.h"

#include <cmath>

#include "display/rect_ops.h"

namespace {

// Rounds toward zero: 1.9 gives 1 and -1.5 gives -1.
int32_t TruncateToInt(float v) { return static_cast<int32_t>(std::trunc(v)); }

void RotateBy(Matrix4* m, const int32_t r[3]) { m->Rotate(r[0], r[1], r[2]); }

void AddAngles(float out[3], const int32_t r[3]) {
    for (int i = 0; i < 3; ++i) out[i] += static_cast<float>(r[i]);
}

}  // namespace

TransformNode::TransformNode() : world_(&CurrentMatrix()) {}

TransformNode::~TransformNode() = default;

int32_t TransformNode::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    if (message == DN_CALLBACK) {
        RunCallback();
        return 0;
    }
    return DisplayNode::Handle(message, p1, p2);
}

void TransformNode::Tick() {
    PassGuard guard(this);
    RunCallback();
}

// Like SetPosition, leaves the third coordinate as it is.
void TransformNode::SetPositionPoint(const Point* p) {
    position_[0] = static_cast<float>(p->x);
    position_[1] = static_cast<float>(p->y);
}

void TransformNode::SetPosition(float x, float y) {
    position_[0] = x;
    position_[1] = y;
}

void TransformNode::FetchParentTransform() {
    world_ = &CurrentMatrix();
    // Reset first because a node without a parent keeps these values, and Draw adds to them;
    // otherwise a root group's sums would grow with each drawing.
    params_ = TransformParams{};
    if (Parent()) Parent()->Handle(DN_GET_WORLD, ToArg(&world_), ToArg(&params_));
}

// Steps go from the outermost to the innermost, so the anchor lands on the position. With position
// 100, scale 2 and anchor 10, local 10 maps to 100 and local 15 to 110. Rotation A turns about
// that point, while rotation B comes before the position and swings it too.
void TransformNode::ApplyTransform(Matrix4* m) const {
    if (!m) return;
    if (transformFlags_ & XF_ROTATE_B) RotateBy(m, rotationB_);
    m->TranslateVec(position_);
    if (transformFlags_ & XF_ROTATE_A) RotateBy(m, rotationA_);
    if (transformFlags_ & XF_SCALE) m->ScaleVec(scale_);
    if (transformFlags_ & XF_ANCHOR) m->Translate(-anchor_[0], -anchor_[1], -anchor_[2]);
}

// Plain sums and products that ignore transformFlags_, unlike ApplyTransform.
void TransformNode::AccumulateParams(TransformParams* p) const {
    if (!p) return;
    for (int i = 0; i < 3; ++i) {
        p->position[i] += position_[i];
        p->anchor[i] += anchor_[i];
        p->scale[i] *= scale_[i];
    }
    AddAngles(p->rotationA, rotationA_);
    AddAngles(p->rotationB, rotationB_);
}

void TransformNode::ComposeParentWorld(Matrix4* m, TransformParams* p) {
    if (Parent()) Parent()->Handle(DN_COMPOSE_WORLD, ToArg(m), ToArg(p));
}

Point TransformNode::ComposedOrigin(TransformParams* params) {
    Matrix4 m;
    ComposeParentWorld(&m, params);
    int16_t o[2];
    // The position is in the parent's coordinates, so only the parent's matrix applies to it. The
    // result is limited to 16-bit coordinates.
    TransformPoint16(m, position_, o);
    return Point{o[0], o[1]};
}

Point TransformNode::ScreenOrigin() {
    TransformParams p;
    return ComposedOrigin(&p);
}

// The origin takes a walk to the root but is found once per call, so pass many points together.
void TransformNode::LocalToScreen(Point* points, int count) {
    Point o = ScreenOrigin();
    for (int i = 0; i < count; ++i) {
        points[i].x += o.x;
        points[i].y += o.y;
    }
}

void TransformNode::LocalToScreenRect(Rect* r) {
    Point o = ScreenOrigin();
    OffsetRectBy(r, o.x, o.y);
}

void TransformNode::ScreenToLocal(Point* points, int count) {
    Point o = ScreenOrigin();
    for (int i = 0; i < count; ++i) {
        points[i].x -= o.x;
        points[i].y -= o.y;
    }
}

void TransformNode::ScreenToLocalRect(Rect* r) {
    Point o = ScreenOrigin();
    OffsetRectBy(r, -o.x, -o.y);
}

TransformGroup::~TransformGroup() = default;

void TransformGroup::Tick() {
    PassGuard guard(this);
    RunCallback();
    // The callback may destroy this group, so the guard made before it is asked before the
    // children are touched.
    if (!guard.NodeDestroyed()) TickChildren();
}

void TransformGroup::Draw(PaintContext* context) {
    if (!IsVisible()) return;
    FetchParentTransform();
    // params_ and world_ must be complete before DrawChildren, since children read them through
    // DN_GET_WORLD.
    AccumulateParams(&params_);
    MatrixScope scope(world_);
    ApplyTransform(world_);
    DrawChildren(context);
}

int32_t TransformGroup::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    switch (message) {
        case DN_CALLBACK:
            RunCallback();
            return 0;
        case DN_GET_WORLD:
            if (auto* params = FromArg<TransformParams>(p2)) *params = params_;
            if (auto* world = FromArg<Matrix4*>(p1)) *world = world_;
            return 0;
        case DN_COMPOSE_WORLD:
            // Ancestors go first, so the matrix is built from the root down.
            ComposeParentWorld(FromArg<Matrix4>(p1), FromArg<TransformParams>(p2));
            ApplyTransform(FromArg<Matrix4>(p1));
            AccumulateParams(FromArg<TransformParams>(p2));
            return 0;
        case DN_HIT_TEST: {
            if (!IsVisible()) return 0;
            auto* point = FromArg<Point>(p1);
            auto* hit = FromArg<DisplayNode*>(p2);
            // Kept whole: a fractional position would not truncate back to the point it came from.
            const Point saved = *point;
            // Only the position is undone, not scale or rotation. Point 50 with position 10.5
            // becomes 39, and adding 10.5 back would give 49.
            point->x = TruncateToInt(static_cast<float>(point->x) - position_[0]);
            point->y = TruncateToInt(static_cast<float>(point->y) - position_[1]);
            *hit = nullptr;
            // Children are asked from the last to the first, and *hit, not their answer, ends the
            // search. After a hit the point stays in local coordinates; a miss restores it for the
            // next sibling.
            for (DisplayNode* child = LastChild(); child; child = child->PrevSibling()) {
                child->Handle(DN_HIT_TEST, p1, p2);
                if (*hit) return 1;
            }
            *point = saved;
            return 0;
        }
        default:
            // This goes past TransformNode::Handle, which is why DN_CALLBACK has its own case
            // above.
            return DisplayContainer::Handle(message, p1, p2);
    }
}

void TransformGroup::GetBounds(Rect* out) {
    TransformParams p;
    Point o = ComposedOrigin(&p);
    out->left = o.x;
    out->top = o.y;
    // p holds the scale of the ancestors only, so the node's own is multiplied in here. Width 100
    // under a parent scale of 0.5 and an own scale of 2 stays 100. Rotation and anchor don't
    // count.
    out->right = TruncateToInt(static_cast<float>(o.x) + width_ * p.scale[0] * scale_[0]);
    out->bottom = TruncateToInt(static_cast<float>(o.y) + height_ * p.scale[1] * scale_[1]);
}
