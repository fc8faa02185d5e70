#pragma once
#include <cstdint>
#include <functional>

#include "base/rect.h"
#include "display/text_font.h"

class Surface;
class Surface32;
struct TextWindowState;

// Text effect flags.
inline constexpr uint32_t TEXT_BOLD = 1;  // everything drawn twice, one pixel apart
inline constexpr uint32_t TEXT_SHADOW = 2;
inline constexpr uint32_t TEXT_OUTLINE = 4;
inline constexpr uint32_t TEXT_OUTLINE_ONLY = 8;  // the outline without the face
inline constexpr uint32_t TEXT_GLYPH = 0x8000;    // anti-aliased, 32-bit surfaces only

// Events a text area tells its owner about.
enum TextEvent : int32_t {
    TEXT_EV_BEFORE_CHAR = 0,  // answer 1 to skip the character
    TEXT_EV_AFTER_CHAR = 1,
    TEXT_EV_WRAP = 2,
    TEXT_EV_NEWLINE = 3,
    TEXT_EV_SCROLL = 4,  // a non-zero answer keeps the pixels from being scrolled
};

using TextEventCallback =
    std::function<int32_t(TextWindowState* state, Surface* surface, int32_t event, uint32_t code)>;

// One text output area: where the pen is, how characters look, who hears about wraps and scrolls.
struct TextWindowState {
    FontRef font;
    FontRef overrideFont;  // drawn with instead of font when set
    Rect area;
    int32_t penX = 0;  // relative to the area's top-left corner
    int32_t penY = 0;
    uint32_t textColour = 0xFFFFFF;  // colours are 0x00BBGGRR
    uint32_t shadowColour = 0;
    uint32_t outlineColour = 0;
    uint32_t flags = 0;
    int32_t advance = 16;  // of a double-byte character; single-byte ones advance half of it
    int32_t lineHeight = 16;
    TextEventCallback callback;
    TextFont* textFont = nullptr;  // not owned
    TextContext* context = nullptr;

    void Init() { *this = TextWindowState{}; }
    const FontRef& SelectedFont() const { return overrideFont ? overrideFont : font; }
};

// Draws one Shift-JIS character (below 256 one byte, else lead << 8 | trail) at the state's pen: skips,
// wraps, scrolls, draws the shadow, outline and face passes, advances the pen and grows the dirty
// rectangle. The glyph path is taken on 32-bit surfaces with TEXT_GLYPH, plain text output otherwise.
// Answers 0 when the surface has no pixels, else 1.
int32_t DrawTextChar(Surface* surface, TextWindowState* state, uint32_t code);

// One anti-aliased pass of a character on a 32-bit surface: through the state's TextFont when it has one,
// else from the selected font's grey glyph.
void DrawGlyph(Surface32* surface, TextWindowState* state, int32_t x, int32_t y, uint32_t code, uint32_t colour);
