/*
 * Holds a settings file as its raw lines and reads their meaning afresh at each look-up, so
 * comments and unknown lines survive a rewrite. Parse splits the text, and FindSection and FindKey
 * then locate a line by running HeaderName and KeyValue over the list. SetString changes or
 * inserts a single line in memory. Nothing reaches the disk until Save joins the lines through
 * Text.
 */
#include "base/private_profile.h"

#include "platform/files.h"
#include "platform/text_encoding.h"

namespace {

constexpr size_t npos = std::string::npos;

// Strips spaces and tabs only. The result is a view into s, so it lives no longer than the text
// behind it.
std::string_view Trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    size_t e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#'); }

// The section name of a header line, or false.
bool HeaderName(std::string_view line, std::string_view* name) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    // The name ends at the first closing bracket and the rest of the line is ignored: "[ Video ]
    // x" gives "Video". "[]" is a header with an empty name.
    size_t close = t.find(']');
    if (close == npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// Key and value of a "Key=Value" line, or false.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
    std::string_view t = Trim(line);
    if (t.empty() || IsComment(t) || t.front() == '[') return false;
    // The first equals sign splits the line, so a value may contain more of them: "a = b=c" gives
    // the key "a" and the value "b=c".
    size_t eq = t.find('=');
    if (eq == npos) return false;
    *key = Trim(t.substr(0, eq));
    if (key->empty()) return false;
    std::string_view v = Trim(t.substr(eq + 1));
    // The length test keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes stay, as trimming is already done.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    *value = v;
    return true;
}

// True for values that KeyValue would change: outer blanks would be trimmed and a pair of quotes
// removed. The value "a" with its own quotes is written as ""a"" and loses just the outer pair
// when read.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) return false;
    char f = value.front(), b = value.back();
    return f == ' ' || f == '\t' || b == ' ' || b == '\t' || f == '"' || f == '\'';
}

}  // namespace

bool PrivateProfile::Load(const std::string& path) {
    lines_.clear();
    // A missing file is a normal start with no lines and answers true, while a folder at that path
    // is a failure.
    if (!platform::IsRegularFile(path)) return !platform::IsDirectory(path);
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) return false;
    Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

void PrivateProfile::Parse(std::string_view text) {
    lines_.clear();
    // Without this the byte order mark would stand before the first "[" and hide that header. Text
    // does not write it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t firstNewline = text.find('\n');
    // The first line break decides the style for the whole file, so mixed breaks become uniform in
    // Text. A text without any break gets "\r\n".
    lineEnd_ = (firstNewline == npos || (firstNewline > 0 && text[firstNewline - 1] == '\r')) ? "\r\n" : "\n";
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(Line{std::string(line)});
        // The last line had no break. After a final break the text is empty and the loop ends, so
        // "a\nb\n" gives two lines and no empty third.
        if (nl == npos) break;
        text.remove_prefix(nl + 1);
    }
}

size_t PrivateProfile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (HeaderName(lines_[i].text, &name) && platform::EqualsNoCase(name, section)) return i;
    }
    return npos;
}

// The index of the next header, or the number of lines when the section is the last one.
size_t PrivateProfile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    std::string_view name;
    while (i < lines_.size() && !HeaderName(lines_[i].text, &name)) ++i;
    return i;
}

size_t PrivateProfile::FindKey(size_t header, std::string_view key) const {
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValue(lines_[i].text, &k, &v) && platform::EqualsNoCase(k, key)) return i;
    }
    return npos;
}

std::string PrivateProfile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
    size_t header = FindSection(section);
    if (header == npos) return std::string(fallback);
    size_t line = FindKey(header, key);
    if (line == npos) return std::string(fallback);
    std::string_view k, v;
    // Cannot fail, as FindKey accepted this same line with the same parser.
    KeyValue(lines_[line].text, &k, &v);
    return std::string(v);
}

bool PrivateProfile::Has(std::string_view section, std::string_view key) const {
    size_t header = FindSection(section);
    return header != npos && FindKey(header, key) != npos;
}

void PrivateProfile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    std::string text = std::string(key) + "=";
    if (NeedsQuotes(value))
        text.append("\"").append(value).append("\"");
    else
        text += value;
    size_t header = FindSection(section);
    if (header == npos) {
        // Sets a new section apart with one blank line, unless the file is empty or already ends
        // with one.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{""});
        lines_.push_back(Line{std::string("[").append(section).append("]")});
        lines_.push_back(Line{std::move(text)});
        return;
    }
    size_t line = FindKey(header, key);
    if (line != npos) {
        // The whole line is replaced, so the key takes the caller's spelling and old spacing is
        // lost.
        lines_[line].text = std::move(text);
        return;
    }
    // After the section's last non-blank line, so a blank line before the next header stays there.
    size_t at = SectionEnd(header);
    while (at > header + 1 && Trim(lines_[at - 1].text).empty()) --at;
    // With a header at 0, a key at 1, a blank line at 2 and the next header at 3, the new line
    // goes in at 2.
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at), Line{std::move(text)});
}

std::string PrivateProfile::Text() const {
    std::string out;
    // The last line gets a line end too, even if the loaded text had none.
    for (const Line& line : lines_) out += line.text + lineEnd_;
    return out;
}

bool PrivateProfile::Save(const std::string& path, std::string* error) const {
    return platform::WriteFileAtomic(path, Text(), error);
}
