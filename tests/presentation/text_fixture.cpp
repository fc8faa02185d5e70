/*
 * Sets up the scene the text tests draw into: a grey system picture with white artwork and a black
 * mark, and a text layer inside a plain layer on MainScreen. The fixture holds the picture's
 * reference; the SystemPicture global only borrows it. SetUp and TearDown run inside the base
 * fixture's own.
 */
#include "text_fixture.h"

#include "display/display_globals.h"
#include "display/screen.h"
#include "presentation/scene.h"

namespace presentation_test {

RefPtr<Surface> MakeSystemPicture() {
    RefPtr<Surface> picture = RefPtr<Surface>::Adopt(CreateSurface(32));
    picture->Create(800, 600);
    picture->Fill(nullptr, 0x808080, 255);
    Rect artwork{0, 40, 800, 240};
    picture->Fill(&artwork, 0xFFFFFF, 255);
    Rect square{100, 140, 110, 150};
    picture->Fill(&square, 0, 255);
    return picture;
}

Pixel PixelAt(Surface* surface, int x, int y) {
    const uint8_t* p = surface->PixelAddress(x, y);
    return Pixel{p[0], p[1], p[2], p[3]};
}

void TextLayerFixture::SetUp() {
    GameFixture::SetUp();
    systemPicture = MakeSystemPicture();
    SystemPicture = systemPicture.Get();
    window = new Layer;
    window->SetPosition(0, 400);
    MainScreen->AddChild(window);
    text = new TextLayer(736, 140);
    text->SetPosition(24, 44);
    window->AddChild(text);
}

void TextLayerFixture::TearDown() {
    window->Destroy();
    // The global goes to null before the reference behind it is dropped.
    SystemPicture = nullptr;
    systemPicture = RefPtr<Surface>();
    GameFixture::TearDown();
}

}  // namespace presentation_test
