/*
 * Sets up a small running game for each choice or ending test and takes it down again: default
 * settings, a grey system picture, a game scene and, where none exists yet, a message panel.
 * Compile turns a text into a script and hands back the node to execute; the free functions at the
 * end read the display tree and surfaces for the checks. TearDown lets go of the script and the
 * panel before the scene, and of the scene before the base fixture.
 */
#include "choice_scene.h"

#include "app/input.h"
#include "app/settings.h"
#include "display/layer.h"
#include "dxdraw/surfaces.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "script/presentation_state.h"

namespace choices_test {

void ChoiceScene::SetUp() {
    GameFixture::SetUp();
    Settings = GameSettings{};
    SystemPicture = CreateSurface(32);
    SystemPicture->Create(800, 600);
    SystemPicture->Fill(nullptr, 0x404040, 255);
    scene_ = std::make_unique<GameScene>();
    if (!TheMessagePanel) {
        // Marks the panel as this fixture's to destroy; one that already existed is left alone in
        // TearDown.
        ownPanel_ = true;
        TheMessagePanel = new MessagePanel(800, 200, 24, 40, 44, 16);
        TheMessagePanel->SetPosition(0, 400);
        TheMessagePanel->Hide();
        LayerGroup[kMessageGroupIndex]->AddChild(TheMessagePanel);
    }
}

void ChoiceScene::TearDown() {
    catcher.reset();
    script.reset();
    if (ownPanel_) {
        TheMessagePanel->Destroy();
        TheMessagePanel = nullptr;
    }
    scene_.reset();
    SystemPicture->Release();
    SystemPicture = nullptr;
    SkipMode = AutoMode = TextShown = 0;
    GameFixture::TearDown();
}

void ChoiceScene::WriteSelectionPictures() {
    WritePicture("select/selbg", 800, 600, 0x302010);
    WritePicture("turnbg", 800, 600, 0x403020);
    for (const char* key : {"A", "B", "C", "D"}) {
        WritePicture(std::string("select/SEL_") + key + "_0", 170, 300, 0x303030);
        WritePicture(std::string("select/SEL_") + key + "_1", 170, 300, 0x606060);
    }
    for (const char* key : {"AB", "CD"}) {
        WritePicture(std::string("select/SEL_") + key + "_0", 356, 300, 0x303030);
        WritePicture(std::string("select/SEL_") + key + "_1", 356, 300, 0x606060);
    }
}

void ChoiceScene::WriteEndingPictures() {
    // Each picture gets its own grey, so a single pixel tells which one is showing: ed02 is
    // 0x202020, ed08 is 0x808080.
    for (int n = 2; n <= 8; ++n) WritePicture("ed0" + std::to_string(n), 800, 600, 0x101010 * n);
}

ScriptNode* ChoiceScene::Compile(const std::string& text, ScriptNodeKind kind, const std::string& branches) {
    // The old script goes before the texts are reassigned, because it points into them. Nodes from
    // an earlier Compile must not be used after this.
    script = std::make_unique<TextScript>();
    if (!branches.empty()) {
        branchText_ = branches;
        script->LoadBranchTable(branchText_.c_str(), "iv.txt");
    }
    scriptText_ = text;
    script->Compile(scriptText_.c_str(), "_start.txt");
    for (ScriptNode* n = script->FirstNode(); n; n = n->NextNode())
        if (n->Is(kind)) return n;
    ADD_FAILURE() << "no node of kind " << static_cast<int>(kind);
    return nullptr;
}

void ChoiceScene::MoveMouse(int x, int y) { SetInputCursor(x, y); }

int ChildCount(const DisplayContainer* container) {
    int count = 0;
    for (DisplayNode* n = container->FirstChild(); n; n = n->NextSibling()) ++count;
    return count;
}

uint32_t SurfacePixel(Surface* surface, int x, int y) {
    const uint8_t* p = surface->PixelAddress(x, y);
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

}  // namespace choices_test
