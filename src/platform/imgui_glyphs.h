#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The characters the dialogs' font atlas holds: ASCII, the half-width katakana and the non-kanji rows
// of Shift-JIS (symbols, full-width letters, kana, Greek, Cyrillic, box drawing) from the start, and any
// other character once a text that shows it has been noted. A noted new character asks for the atlas
// to be built again, so that every text shown draws whole.
class GlyphSet {
public:
    GlyphSet();

    // Notes the characters of a UTF-8 text, or one character.
    void Note(std::string_view utf8);
    void Note(uint32_t codepoint);
    // Whether a character was added since the last call.
    bool TakeChanged();

    // Pairs of first and last code point, ending with 0: ImGui's glyph ranges.
    std::vector<uint16_t> Ranges() const;

private:
    std::vector<bool> have_ = std::vector<bool>(0x10000);
    bool changed_ = false;
};

}  // namespace platform
