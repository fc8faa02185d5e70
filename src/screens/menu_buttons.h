#pragma once
// The picture buttons of the title and extra screens: sprites over cels of one picture on the
// MainScreen, lit while the cursor is over them.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/rect.h"
#include "display/display_node.h"
#include "display/sprite_cel.h"

class SpriteNode;
class Surface;

// A cel of w x h at (x, y) of its picture, hotspot (0, 0).
SpriteCel CelAt(int32_t x, int32_t y, int32_t w, int32_t h);

// A sprite of the picture's cel at (x, y), added to the MainScreen.
NodePtr<SpriteNode> AddScreenSprite(Surface* picture, const SpriteCel& cel, int32_t x, int32_t y, uint32_t blendFlags);
// Gives the sprite another cel and marks it for repainting.
void ShowCel(SpriteNode& sprite, const SpriteCel& cel);

// Buttons whose hit rectangle is their place with the cel size; their sprites go with the menu.
class ButtonMenu {
public:
    void Add(Surface* picture, const SpriteCel& normal, const SpriteCel& lit, int32_t x, int32_t y,
             uint32_t blendFlags);
    // Runs frames until the left button is newly pressed over a button (answers its index) or, when
    // rightLeaves, the right button is newly pressed anywhere (answers -1).
    int32_t Choose(bool rightLeaves);
    void SetNormal(int32_t i);
    void Show();
    void Hide();
    SpriteNode& Sprite(int32_t i) { return *buttons_[i].sprite; }
    int32_t Count() const { return static_cast<int32_t>(buttons_.size()); }

private:
    struct Button {
        NodePtr<SpriteNode> sprite;
        SpriteCel normal;
        SpriteCel lit;
    };
    std::vector<Button> buttons_;
    std::vector<Rect> hits_;
};
