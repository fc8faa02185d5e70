/*
 * Answers whether the first thing a group's children draw inside a clip overwrites all of it.
 * NodeCover sorts nodes by type, sending sprites to SpriteCover and groups back into
 * ChildrenCover, so the tree is walked in sibling order. The first node that is not Untouched
 * settles the answer, and nothing is drawn on the way.
 */
#include "display/clip_cover.h"

#include <typeinfo>

#include "display/layer.h"
#include "display/layer_node.h"
#include "display/rect_ops.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"

namespace {

// Untouched means nothing is drawn in the clip and the search goes on; Unknown means no promise
// can be made, and it stops the search.
enum class Cover { Untouched, Replaced, Unknown };

Cover ChildrenCover(DisplayContainer& group, const Rect& clip, const Surface& target);

// As SpriteNode::Draw blits.
Cover SpriteCover(SpriteNode& sprite, const Rect& clip, const Surface& target) {
    Surface* source = sprite.GetSurface();
    if (!sprite.IsVisible() || !source) return Cover::Untouched;
    const Rect& at = sprite.NewRect();
    Rect drawn = RectIntersection(at, clip);
    if (RectIsEmpty(drawn)) return Cover::Untouched;
    Rect area = target.BlitArea(at.left, at.top, *source, &sprite.Cel().source, &drawn);
    if (RectIsEmpty(area)) return Cover::Untouched;
    // A full replacement needs 32-bit surfaces on both sides, a blend that replaces, and an area
    // equal to the clip. A sprite that fills half the clip is Unknown, even if a later one would
    // fill the rest.
    bool replaces =
        source->FormatDepth() == 32 && target.FormatDepth() == 32 && Surface32::BlitReplaces(sprite.Blend());
    return replaces && area == clip ? Cover::Replaced : Cover::Unknown;
}

// Exact types only: a derived class may draw in a way of its own.
Cover NodeCover(DisplayNode& node, const Rect& clip, const Surface& target) {
    // On a reference to a polymorphic object typeid gives the dynamic type, so a subclass of Layer
    // falls through to Unknown.
    const std::type_info& type = typeid(node);
    if (type == typeid(SpriteNode) || type == typeid(LayerNode))
        return SpriteCover(dynamic_cast<SpriteNode&>(node), clip, target);
    if (type == typeid(Layer) || type == typeid(TransformGroup))
        return node.IsVisible() ? ChildrenCover(dynamic_cast<DisplayContainer&>(node), clip, target) : Cover::Untouched;
    if (type == typeid(DisplayContainer)) return ChildrenCover(dynamic_cast<DisplayContainer&>(node), clip, target);
    return Cover::Unknown;
}

Cover ChildrenCover(DisplayContainer& group, const Rect& clip, const Surface& target) {
    for (DisplayNode* child = group.FirstChild(); child; child = child->NextSibling()) {
        Cover cover = NodeCover(*child, clip, target);
        // Later siblings are not looked at, since the answer concerns the first drawing only.
        if (cover != Cover::Untouched) return cover;
    }
    return Cover::Untouched;
}

}  // namespace

bool ChildrenReplaceClip(DisplayContainer& group, const Rect& clip, const Surface& target) {
    // Unknown and Untouched both answer false, and so does a group without children.
    return ChildrenCover(group, clip, target) == Cover::Replaced;
}
