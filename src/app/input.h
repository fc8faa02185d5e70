/*
 * Declares the logical input bits and the shared Input state, which PollInput refreshes and other
 * code reads instead of raw keys.
 */
#pragma once
#include <cstdint>

namespace platform {
class Window;
}

// Logical input bits.
enum InputBits : uint32_t {
    INPUT_UP = 0x1,
    INPUT_DOWN = 0x2,
    INPUT_LEFT = 0x4,
    INPUT_RIGHT = 0x8,
    INPUT_DECIDE = 0x10,
    INPUT_CANCEL = 0x20,
    INPUT_PAD1 = 0x40,
    INPUT_PAD3 = 0x80,
    INPUT_CHAR = 0x200,
    INPUT_BACKSPACE = 0x400,
    INPUT_LBUTTON = 0x4000,
    INPUT_RBUTTON = 0x8000,
    INPUT_SKIP1 = 0x10000,
    INPUT_SKIP2 = 0x20000,
    INPUT_MBUTTON = 0x100000,
    INPUT_F12 = 0x10000000,
};

// Maps one raw key to logical bits. In a user table an entry with bits 0 ends the list.
struct KeyBits {
    uint8_t key;
    uint32_t bits;
};

// Start-up's extra keys: Space cancels, Backspace has a bit of its own. Ends with bits 0.
extern const KeyBits UserKeyTable[];

struct InputParams {
    void* instance = nullptr;
    platform::Window* window = nullptr;
    const KeyBits* userKeys = nullptr;
    int32_t mouseMode = 0;  // 1: relative cursor
    int32_t width = 640;
    int32_t height = 480;
    int32_t repeatDelay = 30;
};

struct InputState {
    uint32_t held = 0;
    uint32_t previous = 0;
    // Bits down in this poll but not in the one before.
    uint32_t newlyPressed = 0;
    // New presses plus auto-repeats, for code that steps while a key is held.
    uint32_t trigger = 0;
    int16_t cursorX = 0, cursorY = 0;
    int16_t moved = 0;
    int16_t wheel = 0;
    // Polls each bit has been held, up to the repeat delay; 0 once released.
    uint8_t holdCounts[32] = {};
    uint32_t pollCounter = 0;
};

extern InputState Input;

int InitInput(const InputParams& params);
void ShutdownInput();
void ReacquireInput();
uint32_t PollInput();
void SetInputCursor(int32_t x, int32_t y);
void PostInputChar(uint32_t character, uint32_t keyData);
void UpdateAutoRepeat();
