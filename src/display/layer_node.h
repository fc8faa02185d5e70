#pragma once
#include <cstdint>

#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"

// A sprite that draws its own 32-bit surface, which its owner draws text and panels into. The surface
// is the node's reference count: releasing the surface and destroying the node are one operation, so a
// node shared through AddRef on its surface leaves the tree at the first Destroy and ends at the last.
class LayerNode : public SpriteNode {
public:
    // A surface of width x height, transparent black, all of it dirty.
    LayerNode(int32_t width, int32_t height);

    int32_t Destroy() override { return Release(); }
    // Below two references the node is destroyed (answers 0); otherwise it is only detached and the
    // new count is answered.
    int32_t Release();

    Surface32* GetSurface32() { return &own_; }

protected:
    ~LayerNode() override;

private:
    class OwnSurface final : public Surface32 {
    public:
        explicit OwnSurface(LayerNode* node) : node_(node) {}
        int32_t Release() override { return node_->Release(); }
        int32_t DropReference() { return DropCount(); }

    private:
        LayerNode* node_;
    };

    OwnSurface own_;
};
