#pragma once
// A message-window-sized text layer in the scene of a game fixture, with a SYSTEM picture whose parts
// the tests can tell apart.
#include <cstdint>

#include "base/ref_counted.h"
#include "display/layer.h"
#include "dxdraw/surfaces.h"
#include "game_fixture.h"
#include "presentation/text_layer.h"

namespace presentation_test {

// Fills the SystemPicture: white frame artwork (0, 40, 800, 240) with a black square at (100, 100) of
// it, and everything else mid grey.
RefPtr<Surface> MakeSystemPicture();

// The bytes blue, green, red and transparency of a 32-bit surface pixel.
struct Pixel {
    uint8_t b, g, r, t;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};
Pixel PixelAt(Surface* surface, int x, int y);

class TextLayerFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    RefPtr<Surface> systemPicture;
    Layer* window = nullptr;    // at (0, 400) under the MainScreen
    TextLayer* text = nullptr;  // 736 x 140 at (24, 44) of the window
};

}  // namespace presentation_test
