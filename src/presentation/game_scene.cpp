/*
 * Builds the display nodes, surfaces and message window that the scene globals point to, fills
 * them from ScreenState and takes them down again. A failed constructor and the destructor both
 * end in TakeDown, which therefore accepts a scene built only in part. CanRestore and
 * RestoreScreenState read the same state numbers: what the one loads or plays, the other looks
 * for, so a change to either belongs in both.
 */
#include "presentation/game_scene.h"

#include <string>
#include <vector>

#include "app/settings.h"
#include "archive/title_archives.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/message_window.h"
#include "presentation/picture_codes.h"
#include "presentation/picture_commands.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "presentation/script_word.h"
#include "presentation/sound_cues.h"
#include "presentation/text_layer.h"
#include "script/presentation_state.h"
#include "sound/sound.h"

namespace {

constexpr int32_t kSceneWidth = 800;
constexpr int32_t kSceneHeight = 600;
constexpr uint32_t kOpaque = 255;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The caller holds the surface's reference and has to release it.
Surface* NewOpaqueSurface(uint32_t colour) {
    Surface* surface = CreateSurface(32);
    surface->Create(kSceneWidth, kSceneHeight);
    surface->Fill(nullptr, colour, kOpaque);
    return surface;
}

LayerNode* NewHiddenPlane(uint32_t colour) {
    auto* plane = new LayerNode(kSceneWidth, kSceneHeight);
    plane->GetSurface32()->FillXYWH(0, 0, kSceneWidth, kSceneHeight, colour, kOpaque);
    plane->Hide();
    TopGroup->AddChild(plane);
    return plane;
}

// A plain black or white picture: composed, copied onto the screen's picture and marked shown.
void ShowPlainPicture(uint32_t colour) {
    PictureChangeFlags |= kSlowFadePending;
    CompositionSurface->Fill(nullptr, colour, kOpaque);
    PictureSurface->Blit(0, 0, CompositionSurface, nullptr, nullptr, nullptr);
    PictureSprite->AddDirtyBits(DIRTY_SHOWN);
}

// The message window at the bottom of the screen, hidden until the first text line.
void BuildMessagePanel() {
    TheMessagePanel = new MessagePanel(800, 200, 24, 40, 44, 16);
    TheMessagePanel->SetPosition(0, 400);
    TheMessagePanel->Text()->SetFont(32, 3, MessageFontFace());
    TheMessagePanel->Hide();
    TheMessagePanel->SetGlyphSpeedPercent(10);
    LayerGroup[kMessageGroupIndex]->AddChild(TheMessagePanel);
    ApplyWindowColour(Settings);
}

}  // namespace

const char* MessageFontFace() { return Settings.FontName[0] ? Settings.FontName : nullptr; }

GameScene::GameScene() {
    try {
        // No destructor runs for an object whose constructor throws, so whatever Build had
        // finished is taken down here before the error goes on.
        Build();
    } catch (...) {
        TakeDown();
        throw;
    }
}

GameScene::~GameScene() { TakeDown(); }

// The order matters: the groups need RootLayer, the picture sprite and the message window need
// their groups, and the planes need TopGroup, because each is added to a parent that must exist
// already.
void GameScene::Build() {
    RootLayer = new Layer;
    MainScreen->AddChild(RootLayer);
    // A reference to the pointer, so that the new layer lands in the global array itself.
    for (Layer*& group : LayerGroup) {
        group = new Layer;
        RootLayer->AddChild(group);
    }
    TopGroup = new Layer;
    MainScreen->AddChild(TopGroup);
    PictureSurface = NewOpaqueSurface(kBlack);
    PictureSprite = new SpriteNode(PictureSurface, nullptr, 0);
    LayerGroup[kPictureGroupIndex]->AddChild(PictureSprite);
    CompositionSurface = NewOpaqueSurface(kBlack);
    // Assigned, not added, which drops flags left by an earlier run; RestoreScreenState only adds
    // to them.
    PictureChangeFlags = kSlowFadePending;
    BlackPlane = NewHiddenPlane(kBlack);
    WhitePlane = NewHiddenPlane(kWhite);
    BuildMessagePanel();
}

bool GameScene::CanRestore(const ScreenStateSet& states) {
    // Codes and cues become entry names: only what a script could write is looked for.
    const auto picturesThere = [](const ScreenStateRecord& record, const std::vector<PicturePlacement>& pictures) {
        if (!IsScriptWord(record.name)) return false;
        for (const PicturePlacement& picture : pictures)
            if (!PictureExists(ScriptArchive, picture.name.c_str())) return false;
        return true;
    };
    const auto cueThere = [](const char* folder, const ScreenStateRecord& record) {
        // A name such as m01 is looked for as bgm/m01 or se/m01.
        return IsScriptWord(record.name) && SoundCueExists((std::string(folder) + record.name).c_str());
    };
    const ScreenStateRecord& background = states.background;
    // States 0 and 1 are plain black and white and need no file.
    if (background.state == 2 && !picturesThere(background, BackgroundPictures(background.name))) return false;
    if (background.state == 3 && !picturesThere(background, CharacterPictures(background.name, 3))) return false;
    const ScreenStateRecord& layer = states.characterLayer;
    if (layer.state != 0 && !picturesThere(layer, CharacterPictures(layer.name, 4))) return false;
    if (states.music.state != 0 && !cueThere("bgm/", states.music)) return false;
    // Only state 2 is started again by RestoreScreenState, so an effect in another state cannot
    // fail the check.
    for (const ScreenStateRecord* effect : {&states.effect1, &states.effect2})
        if (effect->state == 2 && !cueThere("se/", *effect)) return false;
    return true;
}

void GameScene::RestoreScreenState() {
    if (ScreenState.music.state != 0) PlayMusicOrVoice(kMusicChannel, ScreenState.music.name, 1);
    if (ScreenState.effect1.state == 2) PlaySoundEffect(kEffectChannel1, ScreenState.effect1.name, 1);
    if (ScreenState.effect2.state == 2) PlaySoundEffect(kEffectChannel2, ScreenState.effect2.name, 1);
    switch (ScreenState.background.state) {
        case 0:
            ShowPlainPicture(kBlack);
            break;
        case 1:
            ShowPlainPicture(kWhite);
            break;
        case 2:
            PictureChangeFlags |= kPictureComposed;
            ShowBackgroundPicture(ScreenState.background.name);
            break;
        case 3:
            PictureChangeFlags |= kPictureComposed;
            ShowCharacterPicture(ScreenState.background.name, 3);
            break;
        // The picture stays the black one that Build made.
        default:
            break;
    }
    // Comes after the background, whichever of its states was shown, so the character layer is
    // added last.
    if (ScreenState.characterLayer.state != 0) {
        PictureChangeFlags |= kPictureComposed;
        ShowCharacterPicture(ScreenState.characterLayer.name, 4);
    }
}

// Pointers are tested because Build may have stopped before setting them, and nulled afterwards
// for code that tests them in turn, as the choice does with TheMessagePanel.
void GameScene::TakeDown() {
    if (TheMessagePanel) TheMessagePanel->Destroy();
    TheMessagePanel = nullptr;
    // A plane's surface is its reference count: the last release destroys the node.
    if (BlackPlane) BlackPlane->Release();
    if (WhitePlane) WhitePlane->Release();
    BlackPlane = WhitePlane = nullptr;
    if (CompositionSurface) CompositionSurface->Release();
    CompositionSurface = nullptr;
    // The sprite lets go of the surface before the release, so it never points to a surface
    // already gone.
    if (PictureSprite) PictureSprite->SetSurface(nullptr);
    if (PictureSurface) PictureSurface->Release();
    PictureSurface = nullptr;
    if (PictureSprite) PictureSprite->Destroy();
    PictureSprite = nullptr;
    if (TopGroup) TopGroup->Destroy();
    TopGroup = nullptr;
    if (RootLayer) RootLayer->Destroy();  // with the groups and whatever is still in them
    RootLayer = nullptr;
    // The groups went with RootLayer, so their pointers are only cleared.
    for (Layer*& group : LayerGroup) group = nullptr;
    StopAllChannels();
}
