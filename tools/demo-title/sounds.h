#pragma once
// The demo title's sounds: synthesized music and effects, spoken voices, and the system sounds.
#include <functional>
#include <string>
#include <vector>

namespace demo {

struct SoundJob {
    bool systemPack = false;
    std::string name;  // entry path with extension, e.g. "bgm/BGM01.ogg"
    std::function<void(const std::string&)> write;
};

// voicesTable: lines "NAME<TAB>SPEAKER<TAB>KANA" ('#' lines are notes).
std::vector<SoundJob> TitleSounds(const std::string& voicesTable);

}  // namespace demo
