/*
 * Compiles small scripts and runs them on the game's own script class, and checks the display
 * scene that a run builds and takes down. The tests that need the scene itself create a GameScene
 * in a block or as a local, look at the globals it fills, and rely on its destructor to empty them
 * again. Restoring a saved screen, the Notify codes and the errors that scripts raise are covered
 * as well.
 */
#include "presentation/gui_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/misc.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "game_fixture.h"
#include "platform/block_pool.h"
#include "presentation/game_scene.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "presentation/sound_cues.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace presentation_test {
namespace {

size_t GamePoolUsed() {
    size_t used = 0;
    GetGuiNodePoolUsage(&used, nullptr, nullptr, nullptr);
    return used;
}

// The scene publishes its parts through these globals, so a pointer that is not null after the
// scene has gone would dangle.
void ExpectSceneGone() {
    EXPECT_EQ(RootLayer, nullptr);
    EXPECT_EQ(TopGroup, nullptr);
    EXPECT_EQ(PictureSprite, nullptr);
    EXPECT_EQ(PictureSurface, nullptr);
    EXPECT_EQ(CompositionSurface, nullptr);
    EXPECT_EQ(BlackPlane, nullptr);
    EXPECT_EQ(WhitePlane, nullptr);
    EXPECT_EQ(TheMessagePanel, nullptr);
    for (Layer* group : LayerGroup) EXPECT_EQ(group, nullptr);
}

// The bytes lie in memory as blue, green, red: CC 66 33 is read as 0x3366CC. The fourth byte is
// left out, so a test that cares about it has to read it itself.
uint32_t SurfacePixel(Surface* surface, int x, int y) {
    const uint8_t* p = surface->PixelAddress(x, y);
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

using GuiScriptTest = GameFixture;

TEST_F(GuiScriptTest, EveryNodeIsAGameNodeFromTheGamePool) {
    ASSERT_EQ(GamePoolUsed(), 0u);
    {
        // The inner block ends the script's life before the last check, which expects its nodes to
        // be back in the pool by then.
        GuiScript script;
        script.Compile(".SFS A\nあいう\n\n.PST X = 1\n", "t.txt");
        int count = 0;
        for (ScriptNode* n = script.FirstNode(); n; n = n->NextNode(), ++count) {
            EXPECT_NE(dynamic_cast<GuiScriptNode*>(n), nullptr);
            EXPECT_TRUE(GuiNodePool.Owns(n));
        }
        EXPECT_GE(count, 4);
        EXPECT_GT(GamePoolUsed(), 0u);
    }
    EXPECT_EQ(GamePoolUsed(), 0u);
}

// Presentation kinds go to their commands, engine kinds to the engine; a scenario of every kind runs
// to its end.
TEST_F(GuiScriptTest, EveryKindRunsThroughTheDispatch) {
    for (const char* picture : {"H010000", "A000100", "A000001", "B000100", "B000001"})
        WritePicture(picture, 4, 4, 0x102030);
    GuiScript script;
    script.Compile(
        ".GRP BLACK\n.CHR A010101\n.CHL B010101\n.WAV BGM01\n.VOI V01\n.SFS S\n.TOF\n.S1A E\n.S1B E\n.S1M\n"
        ".S2A E\n.S2B E\n.S2M\n.FLS 1\n.PST X = 5\n.PST Y = 2\n.SED\n",
        "t.txt");
    try {
        // The exception is caught here so that a failure names the script line and message of the
        // command that stopped the run.
        EXPECT_EQ(script.Run(-1), 0);
    } catch (const ExceptionHandle& e) {
        FAIL() << e.source << " " << e.line << " " << e.message;
    }
    // The variables are looked up after the run has ended, so the values set by .PST have to
    // outlive the scene, which is gone by now.
    EXPECT_EQ(LiveVariables.Find(0, "X")->value.number, 5);
    EXPECT_EQ(LiveVariables.Find(0, "Y")->value.number, 2);
    ExpectSceneGone();
}

// A script error leaving a command carries that command's line: a run-time error of the engine, and a
// screen-state name longer than 30 characters, refused at its command with the error naming it.
TEST_F(GuiScriptTest, ScriptErrorsCarryTheLineOfTheirCommand) {
    struct Case {
        const char* text;
        const char* message;  // a part of the error's message, or null
    } cases[] = {
        {"あ\n\n.PST X = abc\n", nullptr},
        {"あ\n\n.GRP ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\n", "名前が長すぎます。"},
    };
    for (const Case& c : cases) {
        GuiScript script;
        script.Compile(c.text, "t.txt");
        onFrame = [&](int f) { input.Button(0, f % 2 == 0); };  // clicks through the page
        // The failing command is the last one in the text, but the compiled list holds one more
        // node after it, so the command is the node before the last.
        int32_t line = script.LastNode()->PrevNode()->line;
        try {
            script.Run(-1);
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const ExceptionHandle& e) {
            EXPECT_STREQ(e.source, "t.txt");
            EXPECT_EQ(e.line, line) << c.text;
            if (c.message) {
                EXPECT_NE(std::string(e.message).find(c.message), std::string::npos) << e.message;
            }
        }
        ExpectSceneGone();
    }
}

TEST_F(GuiScriptTest, SeenScenesAreKeptOnceInUpperCase) {
    GuiScript script;
    // The second command differs from the first in case alone and adds nothing. The names stay in
    // the order in which they were first met.
    script.Compile(".SFS sc_open\n.SFS SC_OPEN\n.SFS Other\n", "t.txt");
    script.Run(-1);
    EXPECT_EQ(script.seenScenes.Names(), (std::vector<std::string>{"SC_OPEN", "OTHER"}));
}

TEST_F(GuiScriptTest, SceneIsBuiltInOrderAndTakenDown) {
    {
        GameScene scene;
        ASSERT_NE(RootLayer, nullptr);
        EXPECT_EQ(RootLayer->Parent(), static_cast<DisplayContainer*>(MainScreen));
        EXPECT_EQ(TopGroup->Parent(), static_cast<DisplayContainer*>(MainScreen));
        EXPECT_EQ(RootLayer->NextSibling(), TopGroup);
        for (int i = 0; i < kLayerGroupCount; ++i) {
            EXPECT_EQ(LayerGroup[i]->Parent(), static_cast<DisplayContainer*>(RootLayer));
            if (i > 0) {
                EXPECT_EQ(LayerGroup[i]->PrevSibling(), LayerGroup[i - 1]);
            }
        }
        EXPECT_EQ(PictureSprite->Parent(), static_cast<DisplayContainer*>(LayerGroup[kPictureGroupIndex]));
        EXPECT_EQ(PictureSprite->GetSurface(), PictureSurface);
        EXPECT_EQ(SurfacePixel(PictureSurface, 400, 300), 0u);
        // In this surface a fourth byte of 0 stands for opaque, so it must not be read as the
        // usual alpha, where 0 is transparent.
        EXPECT_EQ(PictureSurface->PixelAddress(400, 300)[3], 0);  // opaque
        EXPECT_EQ(PictureChangeFlags, kSlowFadePending);
        EXPECT_FALSE(BlackPlane->IsVisible());
        EXPECT_FALSE(WhitePlane->IsVisible());
        EXPECT_EQ(SurfacePixel(WhitePlane->GetSurface32(), 10, 10), 0xFFFFFFu);
        EXPECT_EQ(BlackPlane->Parent(), static_cast<DisplayContainer*>(TopGroup));
    }
    ExpectSceneGone();
    EXPECT_EQ(MainScreen->FirstChild(), nullptr);
}

TEST_F(GuiScriptTest, RestoredPlainPictureIsOnScreenAndFadesSlowly) {
    ScreenState.background.state = 1;
    GameScene scene;
    // The constructor has already set kSlowFadePending. Without this reset the last check would
    // pass even if RestoreScreenState never touched the flag. The white pixel is proof of the same
    // kind, since a new scene starts with a black picture.
    PictureChangeFlags = 0;
    scene.RestoreScreenState();
    EXPECT_EQ(SurfacePixel(PictureSurface, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PictureChangeFlags & kSlowFadePending, kSlowFadePending);
}

// A restored background is composed and waits for the first text line, which fades it in slowly.
TEST_F(GuiScriptTest, RestoredBackgroundWaitsForTheFirstLine) {
    WritePicture("BGA0000", 800, 600, 0x3366CC);
    ScreenState.background.state = 2;
    std::strcpy(ScreenState.background.name, "BGA0000");
    GameScene scene;
    scene.RestoreScreenState();
    // The flags are compared as a whole: the slow fade set by the constructor is still pending and
    // the composed mark has joined it. The colour is in CompositionSurface while PictureSurface is
    // still black, so nothing has reached the visible picture yet.
    EXPECT_EQ(PictureChangeFlags, kSlowFadePending | kPictureComposed);
    EXPECT_EQ(SurfacePixel(CompositionSurface, 5, 5), 0x3366CCu);
    EXPECT_EQ(SurfacePixel(PictureSurface, 5, 5), 0u);
}

TEST_F(GuiScriptTest, NotifyAnswersItsCodes) {
    Write("part.txt", "abc");
    GuiScript script;
    EXPECT_EQ(script.Notify(kNotifyCloseWindow, 0, 0), 1);  // without a window too
    {
        GameScene scene;
        // An animated kind is chosen on purpose: no frame runs between the call and the check, so
        // a close that played the fade would leave the panel visible here.
        TheMessagePanel->SetAnimationKind(WINDOW_FADE);
        TheMessagePanel->Show();
        std::strcpy(ChannelCueTable[0].name, "BGM01");
        EXPECT_EQ(script.Notify(kNotifyCloseWindow, 0, 0), 1);
        EXPECT_FALSE(TheMessagePanel->IsVisible());  // at once, whatever its animation
        EXPECT_EQ(TheMessagePanel->AnimationKind(), WINDOW_FADE);
        EXPECT_STREQ(ChannelCueTable[0].name, "");
    }
    // Notify hands the text back as a pointer in an integer, and the caller owns it. It must go
    // back through free, not delete.
    std::unique_ptr<char, decltype(&std::free)> text(
        reinterpret_cast<char*>(script.Notify(kNotifyLoadText, reinterpret_cast<intptr_t>("part.txt"), 0)), &std::free);
    EXPECT_STREQ(text.get(), "abc");
    EXPECT_EQ(script.Notify(0x5002, 0, 0), 0);
}

TEST_F(GuiScriptTest, MissingScriptTextRaisesTheScriptMessage) {
    try {
        LoadScriptText("nothing.txt");
        FAIL();
    } catch (const ExceptionHandle& e) {
        // The source and line are part of what is checked, so the code that raises this error has
        // to keep reporting exactly these values.
        EXPECT_STREQ(e.source, "script/scr_gui");
        EXPECT_EQ(e.line, 2837);
        EXPECT_STREQ(e.message, "Script: file not found 'nothing.txt'");
    }
}

}  // namespace
}  // namespace presentation_test
