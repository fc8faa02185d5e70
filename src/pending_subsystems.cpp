/*
 * Paces the presenting of the picture, stores two speed indices and a load slot, and runs the
 * session loop; many other entries are empty or return a fixed value. RunGameSession ticks until a
 * script exception ends it, and its result can carry the slot last stored by SetLoadSlot.
 */
#include "pending_subsystems.h"

#include "frame.h"
#include "misc.h"
#include "platform/display_device.h"

namespace pending {
namespace {

struct ScreenState {
    bool exists = false;
    int32_t countdown = 0;
    int32_t reload = 0;
} g_screen;

int32_t g_messageSpeed = 2;
int32_t g_skipSpeed = 3;
int g_loadSlot = 0;

}  // namespace

// Presents on one call in reload + 1: with reload 2 a call presents and the next two only count
// down.
void DrawRootGroup() {
    if (!g_screen.exists) return;
    if (g_screen.countdown > 0) {
        --g_screen.countdown;
        return;
    }
    g_screen.countdown = g_screen.reload;
    if (platform::DisplayDevice* display = platform::ActiveDisplay()) display->PresentPicture();
}

void CreateMainScreen() { g_screen = ScreenState{true, 0, 0}; }
void DestroyMainScreen() { g_screen = ScreenState{}; }
bool MainScreenExists() { return g_screen.exists; }

// Call it after CreateMainScreen, which sets both numbers back to 0.
void SetScreenFrameSkip(int32_t countdown, int32_t reload) {
    g_screen.countdown = countdown;
    g_screen.reload = reload;
}

void GetScreenFrameSkip(int32_t* countdown, int32_t* reload) {
    *countdown = g_screen.countdown;
    *reload = g_screen.reload;
}

// Presents at once, whatever the rectangle, the countdown or the screen's existence.
void RepaintScreen(const Rect&) {
    if (platform::DisplayDevice* display = platform::ActiveDisplay()) display->PresentPicture();
}


void ApplyBgmVolume(int) {}
void ApplyVoiceVolume(int) {}
void ApplySeVolume(int) {}
void SetMessageSpeed(int32_t index) { g_messageSpeed = index; }
void SetSkipSpeed(int32_t index) { g_skipSpeed = index; }
int32_t GetMessageSpeedIndex() { return g_messageSpeed; }
int32_t GetSkipSpeedIndex() { return g_skipSpeed; }

void LoadSystemPicture() {}
void ResetSystemData() {}
void ReadConfigNames() {}
void ShowBrandLogo() {}

// Only an exception leaves the loop. Code 0 answers 1, code 1 answers slot + 2 (slot 0 gives 2),
// and other script codes are swallowed and ticking goes on.
int RunGameSession(const char*, int) {
    ScriptExceptionCatcher catcher;
    for (;;) {
        try {
            WaitTick();
        } catch (const ScriptException& e) {
            if (e.code == 0) return 1;
            if (e.code == 1) return g_loadSlot + 2;
        }
    }
}

int ShowSaveLoadDialog(int) { return -1; }
void ShowNoticeBanner(const char*, uint32_t) {}
void SetLoadSlot(int slot) { g_loadSlot = slot; }
void ShowDebugWindow(int) {}
void ShowFlagDialog() {}
void RunSoundSettings() {}
void RunSystemSettings() {}
void ShowNameDialog() {}
void ShowPicturePages() {}

}  // namespace pending
