#include "app/pending_subsystems.h"

namespace pending {

void ShowBrandLogo() {}

}  // namespace pending
