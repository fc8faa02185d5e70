/*
 * Keeps one bit for each 16-bit code point and a flag that tells whether a bit was added. The
 * constructor sets the starting characters through the same Note calls that later texts use,
 * TakeChanged reads and clears the flag, and Ranges turns the bits into runs for the atlas.
 */
#include "platform/imgui_glyphs.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "platform/text_encoding.h"

namespace platform {

GlyphSet::GlyphSet() {
    std::string base;
    for (int c = 0x20; c < 0x7F; ++c) base += static_cast<char>(c);
    for (int c = 0xA1; c <= 0xDF; ++c) base += static_cast<char>(c);
    for (int lead = 0x81; lead <= 0x84; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) base += {static_cast<char>(lead), static_cast<char>(trail)};
    Note(Cp932ToUtf8(base));
    Note(0xFFFD);  // what a character the font lacks draws as
    changed_ = true;
}

void GlyphSet::Note(std::string_view utf8) {
    const char* end = utf8.data() + utf8.size();
    for (const char* at = utf8.data(); at < end;) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        Note(c);
    }
}

void GlyphSet::Note(uint32_t codepoint) {
    // Control characters, code points above 0xFFFF and characters already held return before the
    // flag is set, so they cause no rebuild.
    if (codepoint < 0x20 || codepoint >= have_.size() || have_[codepoint]) return;
    have_[codepoint] = true;
    changed_ = true;
}

bool GlyphSet::TakeChanged() {
    bool changed = changed_;
    changed_ = false;
    return changed;
}

// Bits 0x41, 0x42, 0x43 and 0x50 give 0x41, 0x43, 0x50, 0x50, 0. Note refuses code point 0, so the
// closing 0 cannot be mistaken for a range.
std::vector<uint16_t> GlyphSet::Ranges() const {
    std::vector<uint16_t> ranges;
    for (uint32_t c = 0; c < have_.size(); ++c) {
        if (!have_[c]) continue;
        uint32_t last = c;
        while (last + 1 < have_.size() && have_[last + 1]) ++last;
        ranges.push_back(static_cast<uint16_t>(c));
        ranges.push_back(static_cast<uint16_t>(last));
        c = last;
    }
    ranges.push_back(0);
    return ranges;
}

}  // namespace platform
