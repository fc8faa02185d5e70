#include "presentation/prompts.h"

// Stand-ins until the text layer and the picture loader land: each screen shows nothing.
int AskYesNo(const char*) { return 0; }
void ShowNoticeBanner(const char*, uint32_t) {}
void ShowPicturePages() {}
void ShowBrandLogo() {}
int ShowPictureAndWait(const char*) { return 1; }
