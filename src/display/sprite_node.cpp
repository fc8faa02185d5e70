/*
 * Finds the screen areas that changed leaf nodes must repaint, and draws a sprite's cel into them.
 * Setters only gather bits in dirty_. DN_COLLECT_DIRTY then works out new_ and, if bits are set,
 * reports old_ and new_, so a node is wiped where it was and painted where it is. Draw relies on
 * the new_ of that pass, and DN_COMMIT makes it old_ and clears the bits, so the order is collect,
 * draw, commit.
 */
#include "display/sprite_node.h"

#include <cmath>

#include "display/dirty_rect_list.h"
#include "display/paint_context.h"
#include "display/rect_ops.h"
#include "dxdraw/surfaces.h"

namespace {

DirtyRectList* ListArg(NodeArg list) { return FromArg<DirtyRectList>(list); }

SpriteCel WholeSurface(Surface* surface) {
    SpriteCel cel;
    Rect r = surface->ImageRect();
    cel.width = static_cast<int16_t>(r.Width());
    cel.height = static_cast<int16_t>(r.Height());
    cel.source = r;
    return cel;
}

// The changed part K of the cel's source C, placed where the cel's top-left corner lands at `at`.
Rect PlaceChangedPart(const Rect& at, const Rect& k, const Rect& c) {
    // With at.left 100, a source from 32 to 64 and a change from 40 to 48, the result runs from
    // 108 to 116.
    return Rect{at.left + k.left - c.left, at.top + k.top - c.top, at.left + k.right - c.left,
                at.top + k.bottom - c.top};
}

}  // namespace

DrawableNode::~DrawableNode() = default;

void DrawableNode::SetPosition(float x, float y) {
    TransformNode::SetPosition(x, y);
    AddDirtyBits(DIRTY_MOVED);
}

void DrawableNode::SetPositionPoint(const Point* p) { SetPosition(static_cast<float>(p->x), static_cast<float>(p->y)); }

void DrawableNode::SetFlags(uint16_t bits, bool on) {
    DisplayNode::SetFlags(bits, on);
    // Hiding counts as a change too: a hidden sprite gets an empty new_, so only old_ is
    // repainted, which wipes it.
    if (bits == DN_VISIBLE) AddDirtyBits(DIRTY_SHOWN);
}

void DrawableNode::GetPositionRect(Rect* out) {
    int32_t x = static_cast<int32_t>(std::trunc(position_[0]));
    int32_t y = static_cast<int32_t>(std::trunc(position_[1]));
    *out = Rect{x, y, x, y};
}

int32_t DrawableNode::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    switch (message) {
        case DN_ATTACHED:
            AddDirtyBits(DIRTY_SHOWN);
            return 1;
        case DN_DETACHED:
            // The parent takes over the last painted area, since this node's own collection can no
            // longer report it.
            if (!RectIsEmpty(old_) && Parent()) Parent()->Handle(DN_ADD_DIRTY_RECT, ToArg(&old_), 0);
            return 1;
        case DN_COLLECT_DIRTY: {
            DirtyRectList* list = ListArg(p2);
            if (!RectIsEmpty(old_) && dirty_ != 0) list->Add(old_);
            FetchParentTransform();
            // Cleared first because GetScreenRect may leave its output alone, as a plain drawable
            // does; the former area would otherwise pass for the current one.
            new_ = Rect{};
            GetScreenRect(FromArg<Screen>(p1), &new_);
            if (!RectIsEmpty(new_) && dirty_ != 0) list->Add(new_);
            return 1;
        }
        case DN_COMMIT:
            dirty_ = 0;
            old_ = new_;
            return 1;
        case DN_INVALIDATE:
            AddDirtyBits(static_cast<uint32_t>(p1));
            return 1;
        default:
            return TransformNode::Handle(message, p1, p2);
    }
}

SpriteNode::SpriteNode() { blend_.level = 32; }

SpriteNode::SpriteNode(Surface* surface, const SpriteCel* cel, uint32_t blendFlags) : surface_(surface) {
    if (cel) {
        cel_ = *cel;
    } else if (surface) {
        cel_ = WholeSurface(surface);
    }
    blend_.flags = blendFlags;
    blend_.level = 32;
    // Sets DIRTY_MOVED, so the first collection reports the sprite; old_ is still empty then and
    // adds nothing.
    SetPosition(0, 0);
}

SpriteNode::~SpriteNode() = default;

// The cel stays as it was, so a surface of another size needs SetCel as well.
void SpriteNode::SetSurface(Surface* surface) {
    surface_ = surface;
    AddDirtyBits(DIRTY_SHOWN);
}

int32_t SpriteNode::SetCel(const SpriteCel* cel) {
    if (cel) {
        cel_ = *cel;
    } else {
        if (!surface_) return 0;
        cel_ = WholeSurface(surface_);
    }
    Handle(DN_INVALIDATE, DIRTY_SHOWN, 0);
    return 1;
}

// Leaves out untouched when the sprite is invisible. With the transformed point at x 100, hotspotX
// 8 and width 32, the cel covers 92 to 124.
void SpriteNode::GetScreenRect(Screen*, Rect* out) {
    if (!IsVisible()) return;
    int16_t at[2];
    TransformPoint16(*world_, position_, at);
    auto left = static_cast<int16_t>(at[0] - cel_.hotspotX);
    auto top = static_cast<int16_t>(at[1] - cel_.hotspotY);
    *out = Rect{left, top, left + cel_.width, top + cel_.height};
}

void SpriteNode::Draw(PaintContext* context) {
    if (!IsVisible() || !surface_) return;
    Rect clip = RectIntersection(new_, context->clip);
    if (RectIsEmpty(clip)) return;
    // The whole cel is placed at its own corner and clip only limits the output; starting from the
    // clip's corner would shift the picture.
    context->target->Blit(new_.left, new_.top, surface_, &cel_.source, &clip, &blend_);
}

void SpriteNode::CollectDirty(NodeArg listArg) {
    DirtyRectList* list = ListArg(listArg);
    const Rect d = surface_ ? surface_->DirtyRect() : Rect{};
    if (surface_ && !RectIsEmpty(d)) dirty_ |= DIRTY_CONTENT;
    // If only pixels of the surface changed, the changed part is enough; a move or a new cel needs
    // the full areas. A change outside the cel's source adds nothing.
    const bool contentOnly = dirty_ == DIRTY_CONTENT && surface_;
    const Rect changed = RectIntersection(cel_.source, d);
    auto addArea = [&](const Rect& at) {
        if (!contentOnly) {
            list->Add(at);
        } else if (!RectIsEmpty(changed)) {
            list->Add(PlaceChangedPart(at, changed, cel_.source));
        }
    };
    if (!RectIsEmpty(old_) && dirty_ != 0) addArea(old_);
    FetchParentTransform();
    new_ = Rect{};
    GetScreenRect(nullptr, &new_);
    if (RectIsEmpty(new_) || dirty_ == 0) return;
    addArea(new_);
}

int32_t SpriteNode::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    switch (message) {
        case DN_HIT_TEST: {
            if (!IsVisible() || !surface_) return 0;
            // On a hit the point stays relative to the cel's corner and p2 receives the sprite; on
            // a miss it is restored. Position 100, hotspot 8 and point 95 give 3.
            auto* point = FromArg<Point>(p1);
            Point saved = *point;
            point->x = static_cast<int32_t>(std::trunc(point->x - (position_[0] - cel_.hotspotX)));
            point->y = static_cast<int32_t>(std::trunc(point->y - (position_[1] - cel_.hotspotY)));
            if (point->x >= 0 && point->x <= cel_.width - 1 && point->y >= 0 && point->y <= cel_.height - 1) {
                *FromArg<DisplayNode*>(p2) = this;
                return 1;
            }
            *point = saved;
            return 0;
        }
        case DN_COLLECT_DIRTY:
            CollectDirty(p2);
            return 1;
        case DN_COMMIT:
            old_ = new_;
            dirty_ = 0;
            // Sprites that share a surface must all have collected before one of them commits, or
            // the others miss the change.
            if (surface_) surface_->ClearDirtyRect();
            return 1;
        default:
            return DrawableNode::Handle(message, p1, p2);
    }
}
