#pragma once
#include <cstdint>

namespace platform {

// Key numbers the engine reads: PC keyboard scan codes, with 0x80 added for the extended keys.
enum KeyNumber : uint8_t {
    kKeyEscape = 0x01,
    kKeyBackspace = 0x0E,
    kKeyReturn = 0x1C,
    kKeyLeftShift = 0x2A,
    kKeyRightShift = 0x36,
    kKeyLeftAlt = 0x38,
    kKeySpace = 0x39,
    kKeyF10 = 0x44,
    kKeyF12 = 0x58,
    kKeyPad7 = 0x47,
    kKeyPad8 = 0x48,
    kKeyPad9 = 0x49,
    kKeyPad4 = 0x4B,
    kKeyPad6 = 0x4D,
    kKeyPad1 = 0x4F,
    kKeyPad2 = 0x50,
    kKeyPad3 = 0x51,
    kKeyPad0 = 0x52,
    kKeyPadEnter = 0x9C,
    kKeyRightAlt = 0xB8,
    kKeyUp = 0xC8,
    kKeyLeft = 0xCB,
    kKeyRight = 0xCD,
    kKeyDown = 0xD0,
};

inline constexpr int kKeyCount = 256;

struct MouseReading {
    int32_t dx = 0, dy = 0;  // device motion since the last read (relative mode)
    int32_t wheel = 0;
    // Buttons 0 left, 1 right, 2 middle, bit 0x80 held. Buttons held over the menu bar, outside the
    // picture or since the click that focused the window read as not held.
    uint8_t buttons[4] = {};
};

// Keyboard and mouse state, read once per frame.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // keys[n] has bit 0x80 when key n is held. False while the window does not have the input focus.
    virtual bool ReadKeyboard(uint8_t keys[kKeyCount]) = 0;
    virtual bool ReadMouse(MouseReading* mouse) = 0;
    // The pointer in picture coordinates; false when it is outside the 800 x 600 picture.
    virtual bool PointerInPicture(int32_t* x, int32_t* y) = 0;
    // Relative mode: the pointer is hidden and held, and reads give the device's motion.
    virtual void SetRelativeMode(bool on) = 0;
};

// The device the engine reads (not owned); null before the window exists.
InputDevice* ActiveInputDevice();
void SetActiveInputDevice(InputDevice* device);

}  // namespace platform
