#pragma once
// Where the demo title goes, and its texts and sounds.
#include <functional>
#include <string>
#include <vector>

namespace demo {

struct TitleLayout {
    std::string systemFolder;  // the system pack's entries
    std::string dataFolder;    // data-folders/script/data: the script pack's entries
    std::string soundFolder;   // data-folders/script/sound: the sound pack's entries
    std::string packFolder;    // data: the three packs
    std::string folderBase;    // data-folders: a base folder for folder mode (the system pack and script/)
};
TitleLayout LayoutUnder(const std::string& outputDir);

struct FileJob {
    std::string path;
    std::function<void(const std::string&)> write;
};
// The script texts (Shift-JIS), the system sounds, music, effects and voices.
std::vector<FileJob> TitleFiles(const TitleLayout& layout);

// The three packs from the folders above.
void WritePacks(const TitleLayout& layout);

}  // namespace demo
