#pragma once
// A game scene over the game fixture: commands run one by one from compiled lines, pictures are
// written into the script folder, and the seen pictures are kept for the test.
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "presentation/game_scene.h"
#include "presentation/gui_script.h"
#include "screens/seen_lists.h"

class Surface;

namespace presentation_test {

class SceneFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the script text and answers its first command node (not a page break); the script lives
    // as long as the fixture.
    ScriptNode& Node(const std::string& text);
    // Compiles and runs every node of the text in order (nothing is run for page breaks).
    void Run(const std::string& text);
    // A PNG of one colour (0xRRGGBB) under the name; alpha 255 is opaque, 0 transparent.
    void WriteRgbaPicture(const std::string& name, int width, int height, uint32_t rgb, uint8_t alpha);
    // Frames that f runs.
    template <class F>
    int FramesOf(F&& f) {
        int before = frames;
        f();
        return frames - before;
    }

    std::unique_ptr<GameScene> scene;
    SeenPictureList seen;

private:
    std::vector<std::unique_ptr<GuiScript>> scripts_;
    std::vector<std::string> texts_;
};

// The pixel of a surface at (x, y) as 0xRRGGBB.
uint32_t PixelOf(Surface* surface, int x, int y);

}  // namespace presentation_test
