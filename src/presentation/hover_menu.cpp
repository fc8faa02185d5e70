/*
 * Hit-tests after the tick, using the cursor position of that moment.
 */
#include "presentation/hover_menu.h"

#include "app/frame.h"
#include "app/input.h"

int32_t HoverMenu::Next() {
    WaitTick();
    return tracker_.Update(hits_.data(), static_cast<int32_t>(hits_.size()), Input.cursorX, Input.cursorY, nullptr);
}
