#include "app/pending_subsystems.h"

namespace pending {

void ShowBrandLogo() {}


int ShowSaveLoadDialog(int) { return -1; }
void ShowNoticeBanner(const char*, uint32_t) {}
void ShowDebugWindow(int) {}
void ShowFlagDialog() {}
void RunSoundSettings() {}
void RunSystemSettings() {}
void ShowNameDialog() {}
void ShowPicturePages() {}

}  // namespace pending
