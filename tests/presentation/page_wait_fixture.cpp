/*
 * Builds a small scene for the page-end wait and takes it down again. SetUp adds pictures, the
 * message panel, a backlog and an empty script on top of GameFixture, all reached through globals,
 * and then counts what hangs under the MainScreen so that later additions show up. TearDown goes
 * the other way round.
 */
#include "page_wait_fixture.h"

#include "app/input.h"
#include "display/display_globals.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"

namespace presentation_test {

int CountChildren(const DisplayContainer* container) {
    int n = 0;
    for (DisplayNode* c = container->FirstChild(); c; c = c->NextSibling()) ++n;
    return n;
}

namespace {

Surface* OpaqueSurface(int w, int h, uint32_t colour) {
    Surface* s = CreateSurface(32);
    s->Create(w, h);
    s->Fill(nullptr, colour, 255);
    return s;
}

}  // namespace

void PageWaitFixture::SetUp() {
    GameFixture::SetUp();
    SystemPicture = OpaqueSurface(800, 900, 0x808080);
    PictureSurface = OpaqueSurface(800, 600, 0x2040FF);
    CompositionSurface = OpaqueSurface(800, 600, 0x2040FF);
    PictureSprite = new SpriteNode(PictureSurface, nullptr, 0);
    MainScreen->AddChild(PictureSprite);
    TheMessagePanel = new MessagePanel(800, 200, 24, 40, 44, 16);
    TheMessagePanel->SetPosition(0, 400);
    TheMessagePanel->Text()->SetFont(32, 3, nullptr);
    MainScreen->AddChild(TheMessagePanel);
    TheBacklog = new Backlog;
    script = std::make_unique<GuiScript>();
    // Has to come after the last AddChild, or the scene's own nodes would count as extra.
    baseChildren_ = CountChildren(MainScreen);
}

void PageWaitFixture::TearDown() {
    script.reset();
    delete TheBacklog;
    TheBacklog = nullptr;
    TheMessagePanel->Destroy();
    TheMessagePanel = nullptr;
    // The sprite goes before the surface it was made from is released below.
    PictureSprite->Destroy();
    PictureSprite = nullptr;
    for (Surface** s : {&SystemPicture, &PictureSurface, &CompositionSurface}) {
        (*s)->Release();
        *s = nullptr;
    }
    GameFixture::TearDown();
}

void PageWaitFixture::Compile(const std::string& text) {
    // The member is handed to the compiler, not the argument, which may be a temporary that ends
    // with the call.
    scriptText_ = text;
    script->Compile(scriptText_.c_str(), "t.txt");
}

ScriptNode* PageWaitFixture::Nth(ScriptNodeKind kind, int n) {
    // The count drops only on nodes of the wanted kind, because && skips n-- for others: with n =
    // 1 the first match is passed over and the second returned.
    for (ScriptNode* node = script->FirstNode(); node; node = node->NextNode())
        if (node->Is(kind) && n-- == 0) return node;
    return nullptr;
}

void PageWaitFixture::Point(int x, int y) { SetInputCursor(x, y); }

int PageWaitFixture::ExtraScreenChildren() const { return CountChildren(MainScreen) - baseChildren_; }

}  // namespace presentation_test
