#pragma once
// The scene of a running game for the choice and ending commands: the game fixture's MainScreen,
// clock and title folder with a game scene on it, a message panel and a system picture; input set by
// hand at the start of each frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/menu_request.h"
#include "game_fixture.h"
#include "presentation/game_scene.h"
#include "script/text_script.h"

class DisplayContainer;
class Surface;

namespace choices_test {

class ChoiceScene : public presentation_test::GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every picture SSL and the credits ask for.
    void WriteSelectionPictures();
    void WriteEndingPictures();
    // Compiles a scenario (source literals are CP932 at run time) with an optional branch table and
    // answers its first node of the kind.
    ScriptNode* Compile(const std::string& text, ScriptNodeKind kind, const std::string& branches = "");

    // The cursor moves (or a button or key goes down or up) at the start of the frame; the command
    // sees it in the frame after.
    void MoveMouse(int x, int y);
    void SetButton(int button, bool down) { input.Button(button, down); }
    void SetKey(uint8_t key, bool down) { input.keys[key] = down ? 0x80 : 0; }

    std::unique_ptr<TextScript> script;
    // Held while a test lets a menu request become a ScriptException.
    std::unique_ptr<ScriptExceptionCatcher> catcher;

private:
    std::unique_ptr<GameScene> scene_;
    bool ownPanel_ = false;
    std::string scriptText_;  // compiled scripts point into their text
    std::string branchText_;
};

// Counts the nodes under a container.
int ChildCount(const DisplayContainer* container);
// The pixel of a 32-bit surface as 0xTTRRGGBB (TT: transparency, 0 opaque).
uint32_t SurfacePixel(Surface* surface, int x, int y);

}  // namespace choices_test
