#include "app/pending_subsystems.h"

#include "app/frame.h"
#include "base/misc.h"
#include "script/presentation_state.h"

namespace pending {

void LoadSystemPicture() {}
void ShowBrandLogo() {}

int RunGameSession(const char*, int) {
    ScriptExceptionCatcher catcher;
    for (;;) {
        try {
            WaitTick();
        } catch (const ScriptException& e) {
            if (e.code == 0) return 1;
            if (e.code == 1) return LoadSlotIndex + 2;
        }
    }
}

int ShowSaveLoadDialog(int) { return -1; }
void ShowNoticeBanner(const char*, uint32_t) {}
void ShowDebugWindow(int) {}
void ShowFlagDialog() {}
void RunSoundSettings() {}
void RunSystemSettings() {}
void ShowNameDialog() {}
void ShowPicturePages() {}

}  // namespace pending
