#pragma once
// Stand-ins for the sound-cue calls of the endings whose code has not landed yet. Each stands for the
// call of the same name and goes when that lands.
#include <cstdint>

namespace choices_pending {

// The music level from the settings.
int32_t MusicLevel();

}  // namespace choices_pending
