/*
 * Drives the input poll with a fake device: a test sets keys, buttons or motion, calls PollInput
 * and compares the returned bits and the fields of the shared Input. State carries over from one
 * poll to the next, so what counts as new, repeated or moved depends on the order of changes and
 * polls. The fixture starts input before each test and shuts it down after; the last test goes
 * without it, to have no device.
 */
#include "app/input.h"

#include <gtest/gtest.h>

#include "fake_input.h"
#include "platform/message_box.h"
#include "test_support/game_input.h"

namespace {

using namespace platform;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { ShutdownInput(); }
    void Start(int mouseMode) {
        ASSERT_EQ(test_support::StartGameInput(mouseMode), 1);
        // Inside the picture, since a button pressed with the cursor outside it gives no bit.
        SetInputCursor(10, 10);
    }
    // Being a member, it exists before SetUp starts input and outlives the shutdown in TearDown.
    FakeInput device;
};

TEST_F(InputTest, KeysGiveTheirBits) {
    struct Case {
        uint8_t key;
        uint32_t bits;
    } cases[] = {
        {kKeyUp, INPUT_UP},         {kKeyPad8, INPUT_UP},
        {kKeyDown, INPUT_DOWN},     {kKeyPad2, INPUT_DOWN},
        {kKeyLeft, INPUT_LEFT},     {kKeyPad4, INPUT_LEFT},
        {kKeyRight, INPUT_RIGHT},   {kKeyPad6, INPUT_RIGHT},
        {kKeyReturn, INPUT_DECIDE}, {kKeyPadEnter, INPUT_DECIDE},
        {kKeyEscape, INPUT_CANCEL}, {kKeyPad0, INPUT_CANCEL},
        {kKeySpace, INPUT_CANCEL},  {kKeyBackspace, INPUT_BACKSPACE},
        {kKeyPad1, INPUT_PAD1},     {kKeyPad3, INPUT_PAD3},
        {kKeyPad7, INPUT_SKIP1},    {kKeyLeftShift, INPUT_SKIP1},
        {kKeyPad9, INPUT_SKIP2},    {kKeyRightShift, INPUT_SKIP2},
        {kKeyF12, INPUT_F12},
    };
    for (const Case& c : cases) {
        device.Key(c.key, true);
        EXPECT_EQ(PollInput(), c.bits) << int(c.key);
        EXPECT_EQ(Input.newlyPressed, c.bits) << int(c.key);
        device.Key(c.key, false);
        // The release needs its own poll: the next row may share the bit (Up and Keypad 8), which
        // would then not be new.
        EXPECT_EQ(PollInput(), 0u);
    }
}

TEST_F(InputTest, EnterAndKeypadEnterTogetherAreOnePress) {
    device.Key(kKeyReturn, true);
    PollInput();
    device.Key(kKeyPadEnter, true);
    PollInput();
    EXPECT_EQ(Input.held, INPUT_DECIDE);
    // New presses are told by bit, not by key: the second key adds no bit to held.
    EXPECT_EQ(Input.newlyPressed, 0u);
}

TEST_F(InputTest, ButtonsCountOnlyWithTheCursorInTheArea) {
    device.Button(0, true);
    device.Button(1, true);
    device.Button(2, true);
    EXPECT_EQ(PollInput(), INPUT_LBUTTON | INPUT_RBUTTON | INPUT_MBUTTON);
    // One column past the last, 799; the buttons are still down, so only the cursor can take their
    // bits away.
    SetInputCursor(800, 10);
    EXPECT_EQ(PollInput(), 0u);
    SetInputCursor(10, -1);
    EXPECT_EQ(PollInput(), 0u);
}

TEST_F(InputTest, LostDeviceReportsNothingAndAHeldKeyIsNewAgain) {
    device.Key(kKeyReturn, true);
    PollInput();
    PollInput();
    EXPECT_EQ(Input.newlyPressed, 0u);
    device.lost = true;
    EXPECT_EQ(PollInput(), 0u);
    EXPECT_EQ(Input.held | Input.previous | Input.newlyPressed | Input.trigger, 0u);
    device.lost = false;
    // Return was never let go, but the lost poll cleared the held bits, so this poll sees it go
    // down afresh.
    PollInput();
    EXPECT_EQ(Input.newlyPressed, INPUT_DECIDE);
}

TEST_F(InputTest, HeldKeyRepeatsEveryFourthPollAfterTheDelay) {
    device.Key(kKeyDown, true);
    std::vector<int> triggers;
    for (int poll = 0; poll < 30; ++poll) {
        PollInput();
        if (Input.trigger & INPUT_DOWN) triggers.push_back(poll);
    }
    // Poll counter starts at 0: the count reaches 15 at poll 14; repeats come on polls that are multiples of 4.
    EXPECT_EQ(triggers, (std::vector<int>{0, 16, 20, 24, 28}));
}

TEST_F(InputTest, TypedCharacterIsSeenInHeldForOnePoll) {
    PostInputChar('a', 0);
    EXPECT_EQ(PollInput(), INPUT_CHAR);
    EXPECT_EQ(Input.newlyPressed & INPUT_CHAR, 0u);
    EXPECT_EQ(Input.trigger & INPUT_CHAR, 0u);
    EXPECT_EQ(PollInput(), 0u);
}

TEST_F(InputTest, RelativeModeDoublesLargeMotionsAndClamps) {
    EXPECT_FALSE(device.relative);
    Start(1);
    EXPECT_TRUE(device.relative);
    SetInputCursor(100, 100);
    struct Case {
        int32_t dx, dy, x, y;
    } cases[] = {
        {3, -3, 103, 97}, {5, -5, 113, 87}, {4, 0, 117, 87}, {-2000, 9999, 0, 599}, {9999, -9999, 799, 0},
    };
    // Each row starts where the last one ended. A motion of 3 or 4 counts once, one of 5 twice:
    // 103 + 10 = 113, then 113 + 4 = 117. The huge ones stop at the edges, 0 to 799 and 0 to 599.
    for (const Case& c : cases) {
        device.mouse.dx = c.dx;
        device.mouse.dy = c.dy;
        PollInput();
        EXPECT_EQ(Input.cursorX, c.x) << c.dx;
        EXPECT_EQ(Input.cursorY, c.y) << c.dy;
        EXPECT_EQ(Input.moved, 1);
    }
    PollInput();
    EXPECT_EQ(Input.moved, 0);
}

TEST(InputWithoutDevice, InitFailsWithItsMessage) {
    platform::MessageBoxRecorder boxes;
    InputParams params;
    EXPECT_EQ(InitInput(params), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "DirectInput Initialize");
    // rfind from position 0 tests for a prefix; what follows it is left open.
    EXPECT_EQ(boxes.Shown()[0].text.rfind("エラーコード：", 0), 0u) << boxes.Shown()[0].text;
    EXPECT_EQ(PollInput(), 0u);
}

}  // namespace
