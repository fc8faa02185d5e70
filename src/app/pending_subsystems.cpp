#include "app/pending_subsystems.h"

namespace pending {

void ShowBrandLogo() {}


void ShowNoticeBanner(const char*, uint32_t) {}
void ShowPicturePages() {}

}  // namespace pending
