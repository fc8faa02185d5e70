#pragma once
// A game without a window: a MainScreen under the RootGroup, a virtual clock that moves 10 ms a frame,
// input set by hand and the three archives on one temporary folder that the test fills.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/act.h"
#include "platform/clock.h"
#include "platform/input_device.h"
#include "test_support/temp_dir.h"

namespace presentation_test {

class TestInput : public platform::InputDevice {
public:
    TestInput() { platform::SetActiveInputDevice(this); }
    ~TestInput() override { platform::SetActiveInputDevice(nullptr); }
    bool ReadKeyboard(uint8_t keys[platform::kKeyCount]) override {
        std::memcpy(keys, this->keys, platform::kKeyCount);
        return true;
    }
    bool ReadMouse(platform::MouseReading* reading) override {
        *reading = mouse;
        return true;
    }
    bool PointerInPicture(int32_t* x, int32_t* y) override {
        *x = 10;
        *y = 10;
        return true;
    }
    void SetRelativeMode(bool) override {}
    void Button(int i, bool down) { mouse.buttons[i] = down ? 0x80 : 0; }

    uint8_t keys[platform::kKeyCount] = {};
    platform::MouseReading mouse;
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the title (the script text is CP932 already).
    void Write(const std::string& name, const std::string& bytes) { dir.Write(name, bytes); }
    // "_start.txt" and an empty-keyed "iv.txt".
    void WriteScenario(const std::string& script);
    // An opaque BMP of one colour (0xRRGGBB) under the name (with ".bmp").
    void WritePicture(const std::string& name, int width, int height, uint32_t rgb);

    // Frames run so far; the hook runs at the start of each frame with its number.
    int frames = 0;
    uint32_t msPerFrame = 10;
    std::function<void(int)> onFrame;
    platform::VirtualClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    TestInput input;
    test_support::TempDir dir;

private:
    std::string previousFolder_;
    static int FrameAction(::ACT* act, int message, intptr_t, intptr_t);
};

// The pixel of the back buffer at (x, y) as 0xRRGGBB.
uint32_t BackBufferPixel(int x, int y);

}  // namespace presentation_test
