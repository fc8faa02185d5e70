#include "presentation/gamerun_pending.h"

namespace gamerun_pending {

void ShowBackgroundPicture(const char*) {}
void ShowCharacterPicture(const char*, int) {}
void ApplyPictureChange() {}
void PlayMusicOrVoice(int, const char*, int) {}
void PlaySoundEffect(int, const char*, bool) {}
void ClearChannelCues() {}

}  // namespace gamerun_pending
