/*
 * Supplies keyboard and mouse state from plain fields that a test sets by hand. While it lives it
 * is the active input device, so only one should exist at a time.
 */
#pragma once
#include <cstring>

#include "platform/input_device.h"

// Keyboard and mouse that a test sets by hand.
class FakeInput : public platform::InputDevice {
public:
    FakeInput() { platform::SetActiveInputDevice(this); }
    ~FakeInput() override { platform::SetActiveInputDevice(nullptr); }

    bool ReadKeyboard(uint8_t keys[platform::kKeyCount]) override {
        // Leaves the caller's array untouched when the device is lost.
        if (lost) return false;
        std::memcpy(keys, this->keys, platform::kKeyCount);
        return true;
    }
    bool ReadMouse(platform::MouseReading* reading) override {
        *reading = mouse;
        // Movement and wheel are reported once and then cleared, while buttons stay down until the
        // test releases them.
        mouse.dx = mouse.dy = mouse.wheel = 0;
        return !lost;
    }
    bool PointerInPicture(int32_t* x, int32_t* y) override {
        *x = pointerX;
        *y = pointerY;
        return pointerX >= 0 && pointerX < 800 && pointerY >= 0 && pointerY < 600;
    }
    void SetRelativeMode(bool on) override { relative = on; }
    // A pressed key or button is stored as 0x80, the high bit.
    void Key(uint8_t key, bool down) { keys[key] = down ? 0x80 : 0; }
    void Button(int i, bool down) { mouse.buttons[i] = down ? 0x80 : 0; }

    uint8_t keys[platform::kKeyCount] = {};
    platform::MouseReading mouse;
    int32_t pointerX = 10, pointerY = 10;
    bool lost = false;
    bool relative = false;
};
