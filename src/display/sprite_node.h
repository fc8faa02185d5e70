#pragma once
#include <cstdint>

#include "base/rect.h"
#include "display/sprite_cel.h"
#include "display/transform_node.h"
#include "pixelops/pixel_ops.h"

class Screen;
class Surface;
class Surface32;

// A leaf that remembers where on the screen it was last painted and what changed since.
class DrawableNode : public TransformNode {
public:
    DrawableNode() = default;
    ~DrawableNode() override;

    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
    void SetFlags(uint16_t bits, bool on) override;
    void SetPosition(float x, float y) override;
    void SetPositionPoint(const Point* p) override;

    // An empty rectangle at the position (truncated toward zero).
    virtual void GetPositionRect(Rect* out);
    // Where the node lands on the screen; nothing for a plain drawable.
    virtual void GetScreenRect(Screen* screen, Rect* out) {}
    virtual void AddDirtyBits(uint32_t bits) { dirty_ |= bits; }

    uint32_t DirtyBits() const { return dirty_; }
    const Rect& OldRect() const { return old_; }
    const Rect& NewRect() const { return new_; }

protected:
    uint32_t dirty_ = 0;
    Rect old_;  // the screen area last painted
    Rect new_;  // the screen area found by the latest dirty collection
};

// Draws one cel of a surface with its own blend parameters. The surface is not owned: whoever gives it
// keeps it alive while the sprite uses it.
class SpriteNode : public DrawableNode {
public:
    // No cel takes the whole surface; neither gives an empty cel.
    SpriteNode(Surface* surface, const SpriteCel* cel, uint32_t blendFlags);
    ~SpriteNode() override;

    void SetSurface(Surface* surface);
    // Null takes the whole surface (answers 0 and changes nothing without one).
    int32_t SetCel(const SpriteCel* cel);
    void GetCel(SpriteCel* out) const {
        if (out) *out = cel_;
    }
    void GetScreenRect(Screen* screen, Rect* out) override;
    void Draw(PaintContext* context) override;
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;

    Surface* GetSurface() const { return surface_; }
    const SpriteCel& Cel() const { return cel_; }
    BlendParams& Blend() { return blend_; }

protected:
    SpriteNode();  // a layer node fills in its own surface
    void CollectDirty(NodeArg list);

    Surface* surface_ = nullptr;
    SpriteCel cel_;
    BlendParams blend_;
};
