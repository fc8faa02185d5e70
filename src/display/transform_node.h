#pragma once
#include <cstdint>

#include "display/display_node.h"
#include "display/matrix.h"

// Transform values accumulated from the root down.
struct TransformParams {
    float position[3] = {0, 0, 0};
    float anchor[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float rotationA[3] = {0, 0, 0};
    float rotationB[3] = {0, 0, 0};
};

inline constexpr uint32_t XF_ANCHOR = 1;
inline constexpr uint32_t XF_SCALE = 2;
inline constexpr uint32_t XF_ROTATE_A = 4;
inline constexpr uint32_t XF_ROTATE_B = 8;

class TransformNode;
using TransformCallback = void (*)(TransformNode* node);

// A node with a position (in its parent's coordinates), an anchor, a scale and two rotations.
class TransformNode : public virtual DisplayNode {
public:
    TransformNode();
    ~TransformNode() override;

    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
    void Tick() override;

    virtual void SetPositionPoint(const Point* p);
    virtual void SetPosition(float x, float y);
    virtual void GetBounds(Rect* out) {}

    // Conversions by the node's screen origin only (its own scale and rotations are not applied).
    void LocalToScreen(Point* points, int count);
    void LocalToScreenRect(Rect* r);
    void ScreenToLocal(Point* points, int count);
    void ScreenToLocalRect(Rect* r);
    void ApplyTransform(Matrix4* m) const;
    void AccumulateParams(TransformParams* p) const;

    // Takes the world matrix pointer and accumulated params of the parent.
    void FetchParentTransform();
    // Screen position of the node's origin, composed from the root.
    Point ScreenOrigin();

    void SetCallback(TransformCallback callback) { callback_ = callback; }
    const float* Position() const { return position_; }
    float* Anchor() { return anchor_; }
    float* ScaleFactors() { return scale_; }
    int32_t* RotationA() { return rotationA_; }
    int32_t* RotationB() { return rotationB_; }
    uint32_t TransformFlags() const { return transformFlags_; }
    void SetTransformFlags(uint32_t flags) { transformFlags_ = flags; }
    const Matrix4* WorldMatrix() const { return world_; }
    const TransformParams& Params() const { return params_; }

protected:
    void RunCallback() {
        if (callback_) callback_(this);
    }
    // The matrix and params the parent composes from the root, for coordinate conversions.
    void ComposeParentWorld(Matrix4* m, TransformParams* p);
    // The screen position of the node's origin; params receives what the parent composed.
    Point ComposedOrigin(TransformParams* params);

    TransformCallback callback_ = nullptr;
    Matrix4* world_;
    float position_[3] = {0, 0, 0};
    float anchor_[3] = {0, 0, 0};
    float scale_[3] = {1, 1, 1};
    int32_t rotationA_[3] = {0, 0, 0};
    int32_t rotationB_[3] = {0, 0, 0};
    uint32_t transformFlags_ = XF_ANCHOR | XF_SCALE;
    TransformParams params_;
};

// A transform node with children; the root of the tree, layers and the screen are groups.
class TransformGroup : public TransformNode, public virtual DisplayContainer {
public:
    TransformGroup() = default;
    ~TransformGroup() override;

    void Detach() override { DetachContainer(); }
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
    int32_t Send(uint32_t route, uint32_t message, NodeArg p1, NodeArg p2) override {
        return DisplayContainer::Send(route, message, p1, p2);
    }
    void Tick() override;
    void Draw(PaintContext* context) override;
    void GetBounds(Rect* out) override;

    void SetSize(int16_t width, int16_t height) {
        width_ = width;
        height_ = height;
    }

protected:
    int16_t width_ = 0;
    int16_t height_ = 0;
};
