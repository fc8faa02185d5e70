// Message boxes: their keyboard answers through the box model, and their drawing in the window's modal
// loop with no input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box_model.h"
#include "platform/window.h"

namespace {

using platform::BoxKey;
using platform::MessageAnswer;
using platform::MessageButtons;

// One row of the key table. It needs at least one key, because the test takes the last one without
// checking.
struct KeyCase {
    const char* name;
    MessageButtons buttons;
    // Counts from 0 in button order, so 1 is No on a Yes/No box.
    int defaultButton;
    std::vector<BoxKey> keys;
    // Empty when the last key must leave the box open.
    std::optional<MessageAnswer> answer;  // of the last key; the keys before it answer nothing
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// It makes failures show the case name instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class BoxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BoxKeys, AnswerTheWayTheKeysSay) {
    const KeyCase& c = GetParam();
    platform::MessageBoxRequest request;
    request.buttons = c.buttons;
    request.defaultButton = c.defaultButton;
    platform::MessageBoxModel box(request);
    // Writing i + 1 < size avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) EXPECT_EQ(box.Key(c.keys[i]), std::nullopt) << i;
    EXPECT_EQ(box.Key(c.keys.back()), c.answer);
}

// Focus moves in a ring: on Yes/No/Cancel, Previous from 0 wraps to 2, Cancel, while Next, Next,
// Previous goes 1, 2, 1 and ends on No. The lambda turns each name into part of the test name, so
// names must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MessageBox, BoxKeys,
    ::testing::Values(
        KeyCase{"ReturnPressesTheDefault", MessageButtons::YesNo, 1, {BoxKey::Return}, MessageAnswer::No},
        KeyCase{"TabMovesOnAndWraps", MessageButtons::YesNo, 1, {BoxKey::Next, BoxKey::Return}, MessageAnswer::Yes},
        KeyCase{"PreviousWrapsBack",
                MessageButtons::YesNoCancel,
                0,
                {BoxKey::Previous, BoxKey::Return},
                MessageAnswer::Cancel},
        KeyCase{"ThereAndBackAgain",
                MessageButtons::YesNoCancel,
                0,
                {BoxKey::Next, BoxKey::Next, BoxKey::Previous, BoxKey::Return},
                MessageAnswer::No},
        KeyCase{"EscapeAnswersNo", MessageButtons::YesNo, 0, {BoxKey::Escape}, MessageAnswer::No},
        KeyCase{"EscapeAnswersCancel", MessageButtons::YesNoCancel, 0, {BoxKey::Escape}, MessageAnswer::Cancel},
        KeyCase{"EscapeOnAnOkBoxIsOk", MessageButtons::Ok, 0, {BoxKey::Escape}, MessageAnswer::Ok},
        KeyCase{"YAnswersYes", MessageButtons::YesNo, 1, {BoxKey::Yes}, MessageAnswer::Yes},
        KeyCase{"NAnswersNo", MessageButtons::YesNoCancel, 0, {BoxKey::No}, MessageAnswer::No},
        KeyCase{"YWithoutAYesButtonIsNothing", MessageButtons::OkCancel, 0, {BoxKey::Yes}, std::nullopt},
        KeyCase{"NWithoutANoButtonIsNothing", MessageButtons::Ok, 0, {BoxKey::No}, std::nullopt},
        KeyCase{"ADefaultOutOfRangeFocusesTheFirst", MessageButtons::OkCancel, 5, {BoxKey::Return}, MessageAnswer::Ok}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A modal loop entered after the window's events were all used (a menu command) still draws its first
// frames, and draws again on an expose, with no other input.
TEST(MessageBoxDrawing, ModalLoopDrawsWithNoInputAndOnExpose) {
    platform::WindowConfig config;
    config.title = "box";
    std::string error;
    std::unique_ptr<platform::Window> window = platform::Window::Create(config, &error);
    ASSERT_TRUE(window) << error;
    platform::WindowMessage m;
    // Empties the event queue, with a second pass for events that arrive during the first.
    for (int pass = 0; pass < 2; ++pass)
        while (window->PeekMessage(&m)) {
        }
    for (int i = 0; i < 8; ++i) window->Display().PresentPicture();  // what the events asked for is drawn
    uint64_t before = window->ShownCount();
    // Proves that drawing has settled. Without this baseline, leftover redraws could pass for
    // frames drawn by the modal loop.
    window->Display().PresentPicture();
    ASSERT_EQ(window->ShownCount(), before) << "an idle window draws nothing";

    int frames = 0;
    uint64_t atExpose = 0, afterExpose = 0;
    // The callback runs once per turn of the loop, and returning false on its twelfth run ends it.
    window->RunModal([&] {
        ++frames;
        // Checked on the second run, so the loop has had one full turn to draw.
        if (frames == 2) {
            EXPECT_GE(window->ShownCount(), before + 1) << "the first frame was not drawn";
        }
        if (frames == 10) {
            atExpose = window->ShownCount();
            // Pushed by hand, since nothing else would cause an expose here. The count is taken
            // just before it and again two runs later, which gives the loop time to handle the
            // event and draw.
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_EXPOSED;
            e.window.windowID = 0;
            SDL_PushEvent(&e);
        }
        if (frames == 12) afterExpose = window->ShownCount();
        return frames < 12;
    });
    // At least two frames must be drawn before any event is pushed.
    EXPECT_GE(atExpose, before + 2);
    EXPECT_GT(afterExpose, atExpose);
}

}  // namespace
