/*
 * Points a sprite at a surface of its own and lets that surface's count decide when the node ends.
 */
#include "display/layer_node.h"

LayerNode::LayerNode(int32_t width, int32_t height) : own_(this) {
    SetPosition(0, 0);
    own_.Create(width, height);
    own_.Fill(nullptr, 0, 0);
    cel_.width = static_cast<int16_t>(width);
    cel_.height = static_cast<int16_t>(height);
    cel_.source = Rect{0, 0, width, height};
    surface_ = &own_;
    own_.AddDirtyRect(nullptr);
}

LayerNode::~LayerNode() = default;

int32_t LayerNode::Release() {
    if (own_.RefCount() < 2) {
        // Qualified, since LayerNode's own Destroy calls Release and would recurse endlessly.
        DisplayNode::Destroy();
        return 0;
    }
    Detach();
    return own_.DropReference();
}
