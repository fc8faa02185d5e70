#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes data packs of the four kinds. Paths are Shift-JIS with '/' between folders.
struct PackOptions {
    int kind = 6;           // 3 (flat), 4, 5 or 6
    bool scramble = false;  // mask the directory (and the kind-6 name table)
    bool deflate = false;   // store entries as zlib streams; sounds and empty files stay raw
};

class PackWriter {
public:
    explicit PackWriter(PackOptions options) : options_(options) {}

    // Adds a file; folders on the way are made. Problems (names that do not fit the kind, duplicates)
    // are reported by Build.
    void AddFile(const std::string& path, std::vector<uint8_t> bytes);
    // Adds a folder, kept even when empty.
    void AddFolder(const std::string& path);

    // The pack's bytes; false with the reason when the entries cannot be stored in the kind.
    bool Build(std::vector<uint8_t>* out, std::string* error) const;
    // Build, then replace path atomically.
    bool Write(const std::string& path, std::string* error) const;

private:
    struct Item {
        std::string path;
        bool folder;
        std::vector<uint8_t> bytes;
    };

    PackOptions options_;
    std::vector<Item> items_;
};

// Sound entries are streamed and must stay raw.
bool IsStreamedSoundName(const std::string& path);

// Adds every file and folder under folder, sorted by name; file names are converted from UTF-8 to
// Shift-JIS (a name without a Shift-JIS form is an error, as is anything but files and folders).
bool AddFolderTree(PackWriter& writer, const std::string& folder, std::string* error);
