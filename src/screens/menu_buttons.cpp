#include "screens/menu_buttons.h"

#include "app/frame.h"
#include "app/input.h"
#include "display/display_globals.h"
#include "display/hover_tracker.h"
#include "display/screen.h"
#include "display/sprite_node.h"

SpriteCel CelAt(int32_t x, int32_t y, int32_t w, int32_t h) {
    SpriteCel cel;
    cel.width = static_cast<int16_t>(w);
    cel.height = static_cast<int16_t>(h);
    cel.source = Rect{x, y, x + w, y + h};
    return cel;
}

SpriteHandle AddScreenSprite(Surface* picture, const SpriteCel& cel, int32_t x, int32_t y, uint32_t blendFlags) {
    SpriteHandle sprite(new SpriteNode(picture, &cel, blendFlags));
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
    buttons_.push_back({AddScreenSprite(picture, normal, x, y, blendFlags), normal, lit});
    hits_.push_back(Rect{x, y, x + normal.width, y + normal.height});
}

void ButtonMenu::SetNormal(int32_t i) { ShowCel(*buttons_[i].sprite, buttons_[i].normal); }

int32_t ButtonMenu::Choose(bool rightLeaves) {
    for (int32_t i = 0; i < Count(); ++i) SetNormal(i);
    HoverTracker tracker;
    int32_t hovered = -1;
    for (;;) {
        WaitTick();
        const int32_t h = tracker.Update(hits_.data(), Count(), Input.cursorX, Input.cursorY, nullptr);
        if (h != hovered) {
            if (hovered != -1) SetNormal(hovered);
            if (h != -1) ShowCel(*buttons_[h].sprite, buttons_[h].lit);
            hovered = h;
        }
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
