#pragma once
// A game scene for the page-end wait and the screens it opens: the message panel on the MainScreen,
// a system picture, the picture surfaces and a compiled game script; the pointer and buttons are set by
// the frame hook.
#include <memory>
#include <string>

#include "game_fixture.h"
#include "presentation/gui_script.h"

class DisplayContainer;

namespace presentation_test {

class PageWaitFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the scenario into the fixture's script.
    void Compile(const std::string& text);
    // The n-th node of the kind (from 0).
    ScriptNode* Nth(ScriptNodeKind kind, int n);

    // Input as the frame hook sets it; it shows in the next frame's poll.
    void Point(int x, int y);
    void Left(bool down) { input.Button(0, down); }
    void Right(bool down) { input.Button(1, down); }
    void Key(uint8_t key, bool down) { input.keys[key] = down ? 0x80 : 0; }
    void Wheel(int n) { input.mouse.wheel = n; }
    // A click: down at frame, up two frames later.
    void ClickAt(int frame, int at) {
        if (at == frame) Left(true);
        if (at == frame + 2) Left(false);
    }

    // Nodes under the MainScreen beside the scene's own.
    int ExtraScreenChildren() const;

    std::unique_ptr<GuiScript> script;

private:
    std::string scriptText_;  // the compiled nodes point into it
    int baseChildren_ = 0;
};

int CountChildren(const DisplayContainer* container);

}  // namespace presentation_test
