/*
 * Empty bodies: these calls neither play nor clear a cue.
 */
#include "presentation/gamerun_pending.h"

namespace gamerun_pending {

void PlayMusicOrVoice(int, const char*, int) {}
void PlaySoundEffect(int, const char*, bool) {}
void ClearChannelCues() {}

}  // namespace gamerun_pending
