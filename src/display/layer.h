#pragma once
#include "display/transform_node.h"

// A group that carries dirty-rectangle messages between its children and the screen; moving or
// hiding it marks every child.
class Layer : public TransformGroup {
public:
    Layer() = default;
    ~Layer() override;

    void SetPosition(float x, float y) override;
    void SetPositionPoint(const Point* p) override;
    void SetFlags(uint16_t bits, bool on) override;
    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
};
