/*
 * Stands up the game's global state for a test and takes it down again, with one temporary folder
 * as both working folder and source of the three archives. SetUp fills the globals and attaches
 * FrameAction, which then drives the fixture: every ACT_UPDATE counts a frame, moves the virtual
 * clock and runs the test's hook. The Write functions fill the folder, and BackBufferPixel reads
 * back what was painted.
 */
#include "game_fixture.h"

#include <filesystem>

#include "app/input.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/act.h"
#include "display/display_globals.h"
#include "display/matrix.h"
#include "display/screen.h"
#include "display/transform_node.h"
#include "dxdraw/surfaces.h"
#include "platform/block_pool.h"
#include "presentation/screen_state.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"
#include "test_support/game_input.h"

namespace presentation_test {

namespace {

// Appends the lowest bytes first: 0x203040 in 3 bytes becomes 40 30 20.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

void GameFixture::SetUp() {
    // The game writes its system data and slots into the working folder.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    AllocMatrixStack(128);
    InitACTPool();
    ASSERT_EQ(test_support::StartGameInput(), 1);
    MenuRequest = 0;
    AppActive = 1;
    RootGroup = new TransformGroup;
    MainScreen = new DibScreen;
    MainScreen->CreateBackBuffer(800, 600);
    MainScreen->SetFrameSkip(0, 0);
    RootGroup->AddChild(MainScreen);
    // FrameAction is static, so the fixture travels as the action's data.
    AttachRootACT(1, MakeACT(FrameAction, this));
    ScriptArchive = OpenFolderArchive(dir.Path().c_str());
    SystemArchive = OpenFolderArchive(dir.Path().c_str());
    SoundArchive = OpenFolderArchive(dir.Path().c_str());
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    ClearScreenStates();
    SkipMode = AutoMode = TextShown = ReplayMode = 0;
    PictureChangeFlags = 0;
}

void GameFixture::TearDown() {
    // The actions go before the screen, while the fixture that FrameAction points to is still
    // whole.
    FreeAllACT();
    RootGroup->Destroy();
    RootGroup = nullptr;
    MainScreen = nullptr;
    ShutdownInput();
    MenuRequest = 0;
    CloseArchive(ScriptArchive);
    CloseArchive(SystemArchive);
    CloseArchive(SoundArchive);
    ScriptArchive = SystemArchive = SoundArchive = nullptr;
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    FreeMatrixStack();
    // The TempDir member is destroyed after TearDown, so the process has left the folder by then.
    std::filesystem::current_path(previousFolder_);
}

int GameFixture::FrameAction(ACT* act, int message, intptr_t, intptr_t) {
    auto* self = static_cast<GameFixture*>(act->data);
    if (message == ACT_UPDATE) {
        ++self->frames;
        // Count and clock move first, so the hook of the first frame gets 1 and already sees the
        // later time.
        self->clock.Advance(self->msPerFrame);
        if (self->onFrame) self->onFrame(self->frames);
    }
    return 0;
}

void GameFixture::WriteScenario(const std::string& script) {
    Write("_start.txt", script);
    Write("iv.txt", "END_N\n");
}

void GameFixture::WritePicture(const std::string& name, int width, int height, uint32_t rgb) {
    std::string bmp = "BM";
    uint32_t rowBytes = static_cast<uint32_t>(width) * 3;
    // BMP rows are padded to 4 bytes: a width of 3 gives 9, rounded up to 12.
    rowBytes = (rowBytes + 3) & ~3u;
    // 54 is the 14-byte file header plus the 40-byte info header.
    uint32_t size = 54 + rowBytes * height;
    PutLe(bmp, size, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 54, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, width, 4);
    PutLe(bmp, height, 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 24, 2);
    PutLe(bmp, 0, 4);
    PutLe(bmp, rowBytes * height, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0, 4);
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Lowest byte first gives blue, green, red, the order of a 24-bit BMP.
        for (int x = 0; x < width; ++x) PutLe(row, rgb, 3);
        row.resize(rowBytes, '\0');
        bmp += row;
    }
    Write(name + ".bmp", bmp);
}

uint32_t BackBufferPixel(int x, int y) {
    Surface32* back = MainScreen->BackBuffer();
    const uint8_t* p = back->PixelAddress(x, y);
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

}  // namespace presentation_test
