/*
 * Builds one word of logical input bits per poll from the keyboard, the mouse and typed
 * characters. PollInput answers 0 until InitInput has succeeded. Each poll maps raw keys through
 * the tables, moves the cursor in relative mode, compares with the poll before to find new presses
 * and adds the auto-repeat. The results stay in the shared Input for other code to read.
 */
#include "app/input.h"

#include <cstring>

#include "base/misc.h"
#include "platform/input_device.h"

using namespace platform;

InputState Input;

const KeyBits UserKeyTable[] = {{kKeySpace, INPUT_CANCEL}, {kKeyBackspace, INPUT_BACKSPACE}, {0, 0}};

namespace {

// Keys may share a bit. The bits are ORed, so pressing a second key of the same bit is no new
// press.
const KeyBits kKeyTable[] = {
    {kKeyUp, INPUT_UP},           {kKeyDown, INPUT_DOWN},     {kKeyLeft, INPUT_LEFT},
    {kKeyRight, INPUT_RIGHT},     {kKeyPad8, INPUT_UP},       {kKeyPad2, INPUT_DOWN},
    {kKeyPad4, INPUT_LEFT},       {kKeyPad6, INPUT_RIGHT},    {kKeyPadEnter, INPUT_DECIDE},
    {kKeyReturn, INPUT_DECIDE},   {kKeyEscape, INPUT_CANCEL}, {kKeyPad0, INPUT_CANCEL},
    {kKeyPad1, INPUT_PAD1},       {kKeyPad3, INPUT_PAD3},     {kKeyPad7, INPUT_SKIP1},
    {kKeyLeftShift, INPUT_SKIP1}, {kKeyPad9, INPUT_SKIP2},    {kKeyRightShift, INPUT_SKIP2},
    {kKeyF12, INPUT_F12},
};

struct InputConfig {
    int32_t width = 640, height = 480;
    int32_t repeatDelay = 30;
    int32_t mouseMode = 0;
    const KeyBits* userKeys = nullptr;
    bool charPending = false;
    bool initialised = false;
    int32_t lastX = 0, lastY = 0;  // cursor of the poll before
} g_config;

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// A failed read counts as everything released, so a key still down at the next good read is
// reported as newly pressed.
uint32_t FailRead() {
    Input.held = Input.previous = Input.newlyPressed = Input.trigger = 0;
    return 0;
}

}  // namespace

// Answers 1, or 0 after an error box when there is no input device.
int InitInput(const InputParams& params) {
    g_config = InputConfig{};
    g_config.width = params.width;
    g_config.height = params.height;
    g_config.repeatDelay = params.repeatDelay;
    g_config.mouseMode = params.mouseMode;
    g_config.userKeys = params.userKeys;
    if (!ActiveInputDevice()) {
        ErrorBox(nullptr, "DirectInput Initialize", "エラーコード：%X", 0x80004005u);
        return 0;
    }
    Input = InputState{};
    ActiveInputDevice()->SetRelativeMode(params.mouseMode == 1);
    g_config.initialised = true;
    return 1;
}

void ShutdownInput() { g_config.initialised = false; }

// SDL keeps the devices; nothing to acquire again.
void ReacquireInput() {}

void SetInputCursor(int32_t x, int32_t y) {
    Input.cursorX = static_cast<int16_t>(x);
    Input.cursorY = static_cast<int16_t>(y);
}

void PostInputChar(uint32_t, uint32_t) { g_config.charPending = true; }

// A held bit first counts up to repeatDelay and then repeats on every fourth poll. The poll
// counter is shared, so all long-held bits repeat together. The counts are 8 bits wide, so
// repeatDelay must not exceed 255.
void UpdateAutoRepeat() {
    uint32_t repeat = 0;
    for (int bit = 0; bit < 32; ++bit) {
        uint8_t& count = Input.holdCounts[bit];
        if (Input.held & (1u << bit)) {
            if (count < g_config.repeatDelay) {
                ++count;
            } else if (Input.pollCounter % 4 == 0) {
                repeat |= 1u << bit;
            }
        } else {
            count = 0;
        }
    }
    Input.trigger = repeat;
    ++Input.pollCounter;
}

uint32_t PollInput() {
    InputDevice* device = ActiveInputDevice();
    uint8_t keys[kKeyCount] = {};
    if (!g_config.initialised || !device || !device->ReadKeyboard(keys)) return FailRead();
    uint32_t held = 0;
    for (const KeyBits& k : kKeyTable)
        if (keys[k.key] & 0x80) held |= k.bits;
    for (const KeyBits* k = g_config.userKeys; k && k->bits; ++k)
        if (keys[k->key] & 0x80) held |= k->bits;
    MouseReading mouse;
    if (!device->ReadMouse(&mouse)) return FailRead();
    int32_t x = Input.cursorX, y = Input.cursorY;
    // Buttons count only while the cursor is inside the picture, judged by its position before
    // this poll's movement.
    if (x >= 0 && x <= g_config.width - 1 && y >= 0 && y <= g_config.height - 1) {
        if (mouse.buttons[0] & 0x80) held |= INPUT_LBUTTON;
        if (mouse.buttons[1] & 0x80) held |= INPUT_RBUTTON;
        if (mouse.buttons[2] & 0x80) held |= INPUT_MBUTTON;
    }
    if (g_config.mouseMode == 1) {
        int32_t dx = mouse.dx, dy = mouse.dy;
        // Fast movement is doubled: 4 stays 4, 5 becomes 10.
        if (dx > 4 || dx < -4) dx *= 2;
        if (dy > 4 || dy < -4) dy *= 2;
        x = Clamp(x + dx, 0, g_config.width - 1);
        y = Clamp(y + dy, 0, g_config.height - 1);
        SetInputCursor(x, y);
    }
    Input.wheel = static_cast<int16_t>(mouse.wheel);
    Input.moved = (x != g_config.lastX || y != g_config.lastY) ? 1 : 0;
    g_config.lastX = x;
    g_config.lastY = y;
    // Previous 0x10 and held 0x30 give 0x20.
    Input.newlyPressed = (Input.previous ^ held) & held;
    Input.previous = held;
    Input.held = held;
    UpdateAutoRepeat();
    // Must follow UpdateAutoRepeat, which overwrites trigger.
    Input.trigger |= Input.newlyPressed;
    // Added after previous is stored, so a character shows in held for one poll and not in
    // newlyPressed or trigger.
    if (g_config.charPending) {
        Input.held |= INPUT_CHAR;
        g_config.charPending = false;
    }
    return Input.held;
}
