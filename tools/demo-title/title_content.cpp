/*
 * Plans the demo title's loose files and then gathers them into packs. The planning step returns
 * jobs that pair a path with a writer, and nothing is written until the caller runs them. Packing
 * reads whatever lies in the three source folders, so the jobs must have finished first. Both
 * steps take their paths from one layout, which keeps them in agreement.
 */
#include "title_content.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pack/pack_writer.h"
#include "platform/text_encoding.h"
#include "sounds.h"

namespace demo {

namespace {

std::string ReadStory(const std::string& name) {
    std::ifstream in(std::string(ORVENTIS_STORY_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing story file " + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed write, such as on a full disk, while it can still be
    // reported.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Story sources are UTF-8 with LF; the title ships Shift-JIS with CR LF line ends.
std::string ToScriptText(const std::string& utf8) {
    std::string sjis = platform::Utf8ToCp932(utf8);
    // Converting back and comparing catches any character that the first conversion could not
    // keep.
    if (platform::Cp932ToUtf8(sjis) != utf8) throw std::runtime_error("story text has characters outside Shift-JIS");
    std::string out;
    for (char c : sjis) {
        // Working by bytes is sound because a line feed value never occurs inside a two-byte
        // Shift-JIS character.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

TitleLayout LayoutUnder(const std::string& outputDir) {
    return {outputDir + "/demo-system", outputDir + "/data-folders/script/data",
            outputDir + "/data-folders/script/sound", outputDir + "/data", outputDir + "/data-folders"};
}

std::vector<FileJob> TitleFiles(const TitleLayout& layout) {
    std::vector<FileJob> jobs;
    for (const char* name : {"_start.txt", "iv.txt", "config.xml"}) {
        std::string text = name;
        // The name is captured by value since the job outlives this loop. The story file is read
        // only when the job runs, unlike voices.txt, which is needed now to build the list.
        jobs.push_back({layout.dataFolder + "/" + name,
                        [text](const std::string& path) { WriteBytes(path, ToScriptText(ReadStory(text))); }});
    }
    for (SoundJob& s : TitleSounds(ReadStory("voices.txt"))) {
        std::string folder = s.systemPack ? layout.systemFolder : layout.soundFolder;
        jobs.push_back({folder + "/" + s.name, s.write});
    }
    return jobs;
}

void WritePacks(const TitleLayout& layout) {
    // Three kinds, so the shipped title exercises a flat pack, a scrambled and deflated one, and one
    // with 20-character names (sounds stay raw in every kind).
    struct Pack {
        const std::string& folder;
        const char* name;
        PackOptions options;
    };
    const Pack packs[] = {
        {layout.systemFolder, "system.saf", {3, false, false}},
        {layout.dataFolder, "script.saf", {6, true, true}},
        {layout.soundFolder, "sound.saf", {5, false, false}},
    };
    std::filesystem::create_directories(layout.packFolder);
    for (const Pack& p : packs) {
        PackWriter writer(p.options);
        std::string error;
        // Writing is tried only if the whole folder was added; either failure leaves its reason in
        // error and stops the remaining packs.
        if (!AddFolderTree(writer, p.folder, &error) || !writer.Write(layout.packFolder + "/" + p.name, &error))
            throw std::runtime_error(std::string(p.name) + ": " + error);
    }
    // The folder layout's base folder needs the system pack beside its folders.
    std::filesystem::copy_file(layout.packFolder + "/system.saf", layout.folderBase + "/system.saf",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace demo
