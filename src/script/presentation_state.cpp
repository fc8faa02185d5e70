#include "script/presentation_state.h"

int32_t CurrentPage = 0;
int32_t ReplayMode = 0;
