/*
 * Makes sprites from cels of a picture and runs a menu of such buttons. Add puts each button on
 * the screen, and Choose then steps frames, swapping the normal and lit cels as the cursor moves,
 * until a click gives an answer.
 */
#include "screens/menu_buttons.h"

#include "app/frame.h"
#include "app/input.h"
#include "display/display_globals.h"
#include "display/hover_tracker.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "presentation/hover_menu.h"

// The right and bottom edges lie just outside the cel: 48 wide at x 696 ends at 744. Width and
// height must fit 16 bits.
SpriteCel CelAt(int32_t x, int32_t y, int32_t w, int32_t h) {
    SpriteCel cel;
    cel.width = static_cast<int16_t>(w);
    cel.height = static_cast<int16_t>(h);
    cel.source = Rect{x, y, x + w, y + h};
    return cel;
}

NodePtr<SpriteNode> AddScreenSprite(Surface* picture, const SpriteCel& cel, int32_t x, int32_t y, uint32_t blendFlags) {
    NodePtr<SpriteNode> sprite(new SpriteNode(picture, &cel, blendFlags));
    sprite->SetPosition(static_cast<float>(x), static_cast<float>(y));
    MainScreen->AddChild(sprite.get());
    return sprite;
}

void ShowCel(SpriteNode& sprite, const SpriteCel& cel) {
    sprite.SetCel(&cel);
    sprite.AddDirtyBits(DIRTY_SHOWN);
}

void ButtonMenu::Add(Surface* picture, const SpriteCel& normal, const SpriteCel& lit, int32_t x, int32_t y,
                     uint32_t blendFlags) {
    // Both vectors grow together, so a hit index is also the button's index.
    buttons_.push_back({AddScreenSprite(picture, normal, x, y, blendFlags), normal, lit});
    hits_.push_back(Rect{x, y, x + normal.width, y + normal.height});
}

void ButtonMenu::SetNormal(int32_t i) { ShowCel(*buttons_[i].sprite, buttons_[i].normal); }

int32_t ButtonMenu::Choose(bool rightLeaves) {
    // A click leaves its button lit, so an earlier Choose may have left one to reset.
    for (int32_t i = 0; i < Count(); ++i) SetNormal(i);
    HoverMenu menu(hits_);
    for (;;) {
        const int32_t h = menu.Step([this](int32_t old, int32_t now) {
            if (old != -1) SetNormal(old);
            if (now != -1) ShowCel(*buttons_[now].sprite, buttons_[now].lit);
        });
        // Tested before the right button, so a left click on a button wins when both arrive in one
        // frame.
        if (h != -1 && (Input.newlyPressed & INPUT_LBUTTON)) return h;
        if (rightLeaves && (Input.newlyPressed & INPUT_RBUTTON)) return -1;
    }
}

void ButtonMenu::Show() {
    for (Button& b : buttons_) b.sprite->Show();
}

void ButtonMenu::Hide() {
    for (Button& b : buttons_) b.sprite->Hide();
}
