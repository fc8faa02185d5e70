#pragma once
#include <string>
#include <string_view>
#include <vector>

// A settings file of "[Section]" headers and "Key=Value" lines, read and rewritten in place.
// Sections and keys compare without regard to ASCII case; the first of duplicate sections or keys
// counts; lines starting with ';' or '#' and lines without '=' are kept as they are and never read.
// Blanks around keys and values are dropped, and one pair of matching quotes around a value too.
class PrivateProfile {
public:
    // Empty when the file is missing; answers false only when it exists and cannot be read.
    bool Load(const std::string& path);
    void Parse(std::string_view text);

    // The value, or fallback when the section or the key is missing. A present key with an empty value
    // answers "".
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Replaces the key's first value, or adds the key at the end of its section (the section at the end
    // of the file when it is missing). A value that would not read back the same is quoted.
    void SetString(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;
    // Writes the whole file through an atomic replace.
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    struct Line {
        std::string text;  // as in the file, without the line end
    };
    // Index of the header line of the first section named so, or npos.
    size_t FindSection(std::string_view section) const;
    // Index of the first line of key in the section starting at header, or npos.
    size_t FindKey(size_t header, std::string_view key) const;
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    std::string lineEnd_ = "\r\n";
};
