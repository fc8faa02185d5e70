// The display device over a platform window on SDL's dummy video driver.
#include "app/ddraw_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/message_box.h"
#include "platform/window.h"

namespace {

// Each test gets a fresh window and device. device_ is declared after window_, so it is destroyed
// first, while the window whose raw pointer Init received still exists.
class DDrawDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::WindowConfig config;
        config.title = "device";
        std::string error;
        window_ = platform::Window::Create(config, &error);
        // A fatal failure here keeps the test body from running, so the tests can pass
        // window_.get() to Init without checking it for null.
        ASSERT_TRUE(window_) << error;
    }
    // A rate no desktop has.
    static constexpr int32_t kOddRefresh = 1234;

    std::unique_ptr<platform::Window> window_;
    DDrawDevice device_;
};

TEST_F(DDrawDeviceTest, WindowedStartShowsNoModeMessage) {
    platform::MessageBoxRecorder boxes;
    // The same odd rate that raises a message in full screen is passed here, so an empty recorder
    // shows that windowed mode does not complain about it.
    EXPECT_EQ(device_.Init(window_.get(), 800, 600, 24, 0, 0, kOddRefresh), 0);
    EXPECT_EQ(device_.windowed, 1);
    EXPECT_FALSE(window_->IsFullScreen());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DDrawDeviceTest, FullScreenDropsARefreshRateTheDesktopLacksAfterOneMessage) {
    platform::MessageBoxRecorder boxes;
    EXPECT_EQ(device_.Init(window_.get(), 800, 600, 24, 1, 0, kOddRefresh), 0);
    EXPECT_EQ(device_.windowed, 0);
    EXPECT_TRUE(window_->IsFullScreen());
    // The asked rate of 1234 is replaced by 0, the default the message speaks of, and Init still
    // reports success.
    EXPECT_EQ(device_.refresh, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "DirectDraw 初期化");
    EXPECT_EQ(boxes.Shown()[0].text, "リフレッシュレートをデフォルトに変更します。");
}

// Only a real change of state switches; asking for the state the device is in changes nothing.
TEST_F(DDrawDeviceTest, SetFullScreenSwitchesOnlyBetweenTheTwoStates) {
    ASSERT_EQ(device_.Init(window_.get(), 800, 600, 24, 0, 0, 0), 0);
    const struct {
        int on;
        // The device starts windowed, so the steps cover both repeats (0 while windowed, 1 while
        // full screen) and both real switches. The window is compared too, so the flag and the
        // window cannot drift apart.
        int32_t windowed;
    } steps[] = {{0, 1}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}};
    for (const auto& step : steps) {
        device_.SetFullScreen(step.on);
        EXPECT_EQ(device_.windowed, step.windowed) << "after SetFullScreen(" << step.on << ")";
        EXPECT_EQ(window_->IsFullScreen(), step.windowed == 0);
    }
}

}  // namespace
