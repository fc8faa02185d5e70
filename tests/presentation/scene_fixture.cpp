/*
 * Sets up a game scene for the tests and tears it down again, turns script text into nodes that
 * can be run one by one, and makes and reads pictures of known colour. SetUp points the global
 * SeenPictures at the fixture's own list, so TearDown has to clear it before that list is
 * destroyed.
 */
#include "scene_fixture.h"

#include <png.h>

#include "app/settings.h"
#include "display/picture_fixtures.h"
#include "dxdraw/surfaces.h"
#include "script/presentation_state.h"
#include "script/script_node.h"

namespace presentation_test {

void SceneFixture::SetUp() {
    GameFixture::SetUp();
    Settings.DisplaySpeed = 0;
    SeenPictures = &seen;
    scene = std::make_unique<GameScene>();
    PictureChangeFlags = 0;
}

void SceneFixture::TearDown() {
    // The scene is destroyed first, while the compiled scripts and the seen list still exist.
    scene.reset();
    scripts_.clear();
    SeenPictures = nullptr;
    Settings.DisplaySpeed = 0;
    SkipMode = 0;
    GameFixture::TearDown();
}

ScriptNode& SceneFixture::Node(const std::string& text) {
    texts_.push_back(text);
    // Each script is held by pointer, so nodes handed out earlier keep their address when the
    // vector grows.
    scripts_.push_back(std::make_unique<GuiScript>());
    scripts_.back()->Compile(texts_.back().c_str(), "t.txt");
    ScriptNode* node = scripts_.back()->FirstNode();
    while (node && node->Is(ScriptNodeKind::PAGE_BREAK)) node = node->NextNode();
    EXPECT_NE(node, nullptr) << text;
    return *node;
}

void SceneFixture::Run(const std::string& text) {
    // Execute answers the node to go on with, so the script itself steers the loop. It stops
    // before a RETURN node, which is not executed.
    for (ScriptNode* node = &Node(text); node && !node->Is(ScriptNodeKind::RETURN);) {
        node = node->Is(ScriptNodeKind::PAGE_BREAK) ? node->NextNode() : node->Execute();
    }
}

void SceneFixture::WriteRgbaPicture(const std::string& name, int width, int height, uint32_t rgb, uint8_t alpha) {
    fixtures::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<uint16_t> row;
    for (int x = 0; x < width; ++x)
        for (uint16_t v :
             {uint16_t(rgb >> 16 & 0xFF), uint16_t(rgb >> 8 & 0xFF), uint16_t(rgb & 0xFF), uint16_t(alpha)})
            row.push_back(v);
    picture.rows.assign(height, row);
    Write(name + ".png", fixtures::EncodePng(picture));
}

uint32_t PixelOf(Surface* surface, int x, int y) {
    // Surface bytes lie in the order blue, green, red.
    const uint8_t* p = surface->PixelAddress(x, y);
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

}  // namespace presentation_test
