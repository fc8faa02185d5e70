#include "app/pending_subsystems.h"

#include "app/frame.h"
#include "base/misc.h"

namespace pending {
namespace {

int32_t g_messageSpeed = 2;
int32_t g_skipSpeed = 3;
int g_loadSlot = 0;

}  // namespace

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
