#include "app/frame.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/input.h"
#include "app/settings.h"
#include "base/act.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/matrix.h"
#include "display/screen.h"
#include "display/transform_node.h"
#include "fake_input.h"
#include "platform/clock.h"
#include "platform/display_device.h"
#include "test_support/game_input.h"

namespace {

using namespace platform;

// Runs frames without a window: a virtual clock that moves 10 ms a frame and input changed by a script
// that sees the frame number (changes show in the next frame's poll).
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitACTPool();
        ASSERT_EQ(test_support::StartGameInput(), 1);
        MenuRequest = 0;
        QuitRequested = 0;
        AppActive = 1;
        AttachRootACT(1, MakeACT(ScriptAction, this));
    }
    void TearDown() override {
        FreeAllACT();
        ShutdownInput();
        MenuRequest = 0;
    }

    static int ScriptAction(ACT* act, int message, intptr_t, intptr_t) {
        auto* self = static_cast<FrameTest*>(act->data);
        if (message == ACT_UPDATE) {
            ++self->frames;
            // The only passage of time outside drawing, which makes a wait of 100 ms exactly 10
            // frames.
            self->clock.Advance(10);
            if (self->script) self->script(self->frames);
        }
        return 0;
    }

    // Declared before scoped, which refers to it, so the clock is also the later of the two to be
    // destroyed.
    VirtualClock clock{1000};
    ScopedClock scoped{clock};
    FakeInput device;
    std::function<void(int)> script;
    int frames = 0;
};

TEST_F(FrameTest, TimedWaitWithoutModeWaitsTheFullTime) {
    // The button is down from frame 2 on, yet a timed wait with mode 0 ignores it and returns 0
    // after 100 / 10 frames.
    script = [&](int f) { device.Button(0, f >= 2); };
    EXPECT_EQ(WaitTimeOrInput(100, 0), 0);
    EXPECT_EQ(frames, 10);
}

TEST_F(FrameTest, TimedWaitEndsOnAPressWithMode1) {
    script = [&](int f) { device.Key(kKeyReturn, f == 3); };
    EXPECT_EQ(WaitTimeOrInput(1000, 1) & INPUT_DECIDE, static_cast<int>(INPUT_DECIDE));
    EXPECT_EQ(frames, 4);  // seen by the poll after the change, no frame more
}

TEST_F(FrameTest, UntimedWaitWithMode0EndsWithoutWaitingForTheRelease) {
    // The button is never released, so a wait for the release would not end. The press of frame 3
    // is seen in frame 4.
    script = [&](int f) { device.Button(1, f >= 3); };
    EXPECT_EQ(WaitTimeOrInput(0, 0), static_cast<int>(INPUT_RBUTTON));
    EXPECT_EQ(frames, 4);
    EXPECT_NE(Input.held & INPUT_RBUTTON, 0u);
}

TEST_F(FrameTest, UntimedWaitWithMode1WaitsForTheRelease) {
    // Down in frames 3 to 6 and released in frame 7. The poll of frame 8 sees the release and ends
    // the wait.
    script = [&](int f) { device.Button(0, f >= 3 && f < 7); };
    EXPECT_EQ(WaitTimeOrInput(0, 1), static_cast<int>(INPUT_LBUTTON));
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(Input.held, 0u);
}

TEST_F(FrameTest, HeldRightButtonEndsAMode2WaitAtOnce) {
    device.Button(1, true);
    // One frame is needed to poll the button into Input. After that the wait returns without
    // running a frame.
    WaitTick();
    int before = frames;
    EXPECT_NE(WaitTimeOrInput(500, 2) & static_cast<int>(INPUT_RBUTTON), 0);
    EXPECT_EQ(frames, before);
}

TEST_F(FrameTest, TimedWaitAcrossTheTimerWrapEndsOnTime) {
    // The clock starts 16 ms before the wrap and passes zero in the second frame, so comparing
    // plain end times would fail here.
    clock.Set(0xFFFFFFF0u);
    EXPECT_EQ(WaitTimeOrInput(100, 0), 0);
    EXPECT_EQ(frames, 10);
}

TEST_F(FrameTest, ClickReleaseWaitsUntilNothingIsHeld) {
    script = [&](int f) {
        // The click is over long before the wait is, but it must still be in the result. The Up
        // key is released last, in frame 8, and seen in frame 9.
        device.Button(0, f >= 2 && f < 4);
        device.Key(kKeyUp, f >= 1 && f < 8);
    };
    EXPECT_EQ(WaitClickRelease() & static_cast<int>(INPUT_LBUTTON), static_cast<int>(INPUT_LBUTTON));
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(Input.held, 0u);
}

TEST_F(FrameTest, MenuRequestsBecomeScriptExceptionsOnlyWhileCaught) {
    for (int request = 1; request <= 3; ++request) {
        // Scoped to the loop body, so each request has its own catcher and none is left for the
        // checks after the loop.
        ScriptExceptionCatcher catcher;
        MenuRequest = request;
        try {
            WaitTick();
            ADD_FAILURE() << "no throw for " << request;
        } catch (const ScriptException& e) {
            EXPECT_EQ(e.code, request - 1);
        }
        EXPECT_EQ(MenuRequest, 0);
    }
    MenuRequest = 3;  // Ctrl+Z during the logo: nobody takes it
    EXPECT_NO_THROW(WaitTick());
    EXPECT_EQ(MenuRequest, 0);
    // A value outside 1 to 3 is not a request the frame takes, so it stays set.
    MenuRequest = 7;
    EXPECT_NO_THROW(WaitTick());
    EXPECT_EQ(MenuRequest, 7);
}

TEST_F(FrameTest, HeldF12QuitsWithinOneFrame) {
    AttachRootACT(0, MakeACT(QuitKeyAction, nullptr));
    WaitTick();
    device.Key(kKeyF12, true);
    try {
        WaitTick();
        FAIL() << "no quit";
    } catch (const ExceptionHandle& e) {
        EXPECT_TRUE(IsQuitRequest(e));
        // The quit key and the QuitRequested flag carry different line values, 194 and 261, which
        // tells the test which of the two ended the frame.
        EXPECT_EQ(e.line, 194);
    }
}

TEST_F(FrameTest, QuitRequestedThrowsFromThePump) {
    QuitRequested = 1;
    try {
        WaitTick();
        FAIL() << "no quit";
    } catch (const ExceptionHandle& e) {
        EXPECT_TRUE(IsQuitRequest(e));
        EXPECT_EQ(e.line, 261);
    }
    QuitRequested = 0;
}

// A clock that is not the playback's: the run loop reads its time.
class SteppedClock : public Clock {
public:
    uint32_t NowMs() override { return now; }
    uint32_t now = 5000;
};

// The run loop's steps take a frame once they have run 16 ms since the last frame ended, however long
// that frame took (a paced one takes a frame's time itself); on the virtual clock, where no time passes
// between frames, once kVirtualFrameSteps steps have run.
TEST_F(FrameTest, RunLoopStepsTakeAFrameWhenAFrameTimeHasPassed) {
    auto steps = [](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) RunDueFrame();
    };
    WaitTick();
    frames = 0;
    steps(kVirtualFrameSteps - 1);
    EXPECT_EQ(frames, 0);
    steps(1);
    EXPECT_EQ(frames, 1);
    steps(kVirtualFrameSteps);
    EXPECT_EQ(frames, 2);

    SteppedClock stepped;
    ScopedClock real(stepped);
    script = [&](int) { stepped.now += 17; };
    WaitTick();
    frames = 0;
    steps(1000);
    EXPECT_EQ(frames, 0);
    stepped.now += 15;
    steps(1000);
    EXPECT_EQ(frames, 0);
    stepped.now += 1;
    steps(64);
    EXPECT_EQ(frames, 1);
    steps(1000);
    EXPECT_EQ(frames, 1);
}

// A node whose drawing takes a fixed time on the virtual clock.
class SlowDrawing : public DisplayNode {
public:
    SlowDrawing(VirtualClock& clock, uint32_t ms) : clock_(clock), ms_(ms) {}
    // Moving the clock inside Draw makes the measured drawing time exactly ms_, however fast the
    // test machine is.
    void Draw(PaintContext*) override { clock_.Advance(ms_); }

private:
    VirtualClock& clock_;
    uint32_t ms_;
};

// The frames of the root group's draw that paint, with the automatic skip choosing the next reload
// from the drawing time of each painted frame.
TEST_F(FrameTest, AutomaticFrameSkipFollowsTheDrawingTime) {
    // The reload is the drawing time over 16, so 48 ms gives 3 and frame 1 is followed by frame 5.
    // The 15 ms case also shows that the 10 ms of the update are not counted: 25 ms would already
    // skip a frame.
    struct Case {
        int32_t skipFrame;
        uint32_t drawMs;
        std::vector<int> painted;
    } cases[] = {
        {0, 15, {1, 2, 3, 4, 5, 6, 7}},
        {0, 32, {1, 4, 7}},  // reload 2: two frames skipped
        {0, 48, {1, 5}},
        {1, 48, {1, 2, 3, 4, 5, 6, 7}},  // a fixed setting does not adapt
    };
    MemoryDisplay display;
    SetActiveDisplay(&display);
    AllocMatrixStack(128);
    for (const Case& c : cases) {
        RootGroup = new TransformGroup;
        MainScreen = new DibScreen;
        MainScreen->CreateBackBuffer(ScreenWidth, ScreenHeight);
        RootGroup->AddChild(MainScreen);
        RootGroup->AddChild(new SlowDrawing(clock, c.drawMs));
        SkipFrame = c.skipFrame;
        // Zero for both countdown and reload makes frame 1 of every case paint.
        MainScreen->SetFrameSkip(0, 0);
        std::vector<int> painted;
        for (int frame = 1; frame <= 7; ++frame) {
            uint64_t before = display.PresentCount();
            WaitTick();
            // A frame that only skips does not present, so a higher count marks a painted one.
            if (display.PresentCount() > before) painted.push_back(frame);
        }
        EXPECT_EQ(painted, c.painted) << "SkipFrame " << c.skipFrame << ", " << c.drawMs << " ms";
        RootGroup->Destroy();
        // Cleared so that no later frame reaches the tree of the finished case.
        RootGroup = nullptr;
        MainScreen = nullptr;
    }
    SkipFrame = 1;
    FreeMatrixStack();
    SetActiveDisplay(nullptr);
}

TEST(FrameSkip, AutomaticReloadIsTheDrawTimeOver16) {
    struct Case {
        uint32_t start, end;
        int32_t reload;
    } cases[] = {
        {0, 0, 0}, {0, 15, 0}, {0, 16, 1}, {0, 32, 2}, {0, 48, 3}, {0xFFFFFFF8u, 24, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoFrameSkipReload(c.start, c.end), c.reload) << c.start << " " << c.end;
}

TEST(Stopwatch, CountsAcrossTheWrap) {
    VirtualClock clock(0xFFFFFF00u);
    ScopedClock scoped(clock);
    Stopwatch watch;
    watch.Start();
    clock.Advance(0x1FF);
    // 0x1FF ms is one short of the limit. Reaching it exactly already counts as elapsed.
    EXPECT_EQ(watch.HasElapsed(0x200), 0);
    clock.Advance(1);
    EXPECT_EQ(watch.HasElapsed(0x200), 1);
}

TEST(FrameCounterAction, AnswersMessageMinusFive) {
    EXPECT_EQ(FrameCounterAction(nullptr, ACT_CREATE, 0, 0), -4);
    EXPECT_EQ(FrameCounterAction(nullptr, ACT_POST_UPDATE, 0, 0), 1);
}

}  // namespace
