/*
 * Defines the shared state words; all start at 0 except StartPage, at -1.
 */
#include "script/presentation_state.h"

int32_t SkipMode = 0;
int32_t AutoMode = 0;
int32_t TextShown = 0;
int32_t ReplayMode = 0;
int32_t LoadSlotIndex = 0;
int32_t StartPage = -1;
int32_t CurrentPage = 0;
int32_t PictureChangeFlags = 0;
int32_t SkipPrologue = 0;
