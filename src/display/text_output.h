#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/text_glyphs.h"
#include "platform/font_service.h"
#include "rect.h"

class Surface;
class Surface32;
class TextFont;
struct TextContext;
struct TextWindowState;

// A font as text output selects it: one face at one cell height.
using FontRef = std::shared_ptr<platform::Font>;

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

// One drawing run on a TextFont: mode 0 plain text, 1 anti-aliased onto a surface that may be
// transparent, 2 or more anti-aliased blend.
struct TextContext {
    int32_t mode = 0;
    Surface* target = nullptr;
};

// The anti-aliasing font: each character is drawn four times larger into a canvas and every 4 x 4
// block becomes the coverage of one pixel. Coverage is kept per character once computed.
// Made with new; ends through its last Release.
class TextFont {
public:
    TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // Opens the face at cell heights h and 4h and makes the canvas; false when the face does not open
    // (nothing is drawn then).
    bool Create(std::string_view face, int32_t h);
    void AddRef() { ++useCount_; }
    void Release();

    void Begin(TextContext* context, Surface* target, int32_t mode) const;
    void End(TextContext* context) const;
    // Draws one character with its cell's top-left corner at (x, y) of the context's target; out receives
    // the cell clipped to the target (all zeros when nothing of it is inside).
    void DrawChar(TextContext* context, int32_t x, int32_t y, uint32_t code, uint32_t colour, Rect* out);
    void DrawCharOnce(Surface* target, int32_t x, int32_t y, uint32_t code, uint32_t colour, int32_t mode, Rect* out);

    int32_t Height() const { return height_; }
    const std::string& Face() const { return face_; }
    const FontRef& SmallFont() const { return small_; }
    const FontRef& LargeFont() const { return large_; }
    // The cell coverage of a character (computed on first use).
    const CellCoverage& Coverage(uint32_t code);

private:
    ~TextFont();

    int32_t height_ = 16;
    std::string face_;
    FontRef small_;
    FontRef large_;
    std::vector<uint8_t> canvas_;  // 4h x 4h grey indices 0..15
    std::unordered_map<uint32_t, CellCoverage> coverage_;
    int32_t useCount_ = 1;
};

// Holds a TextFont reference and releases it.
struct ReleaseTextFont {
    void operator()(TextFont* font) const {
        if (font) font->Release();
    }
};
using TextFontPtr = std::unique_ptr<TextFont, ReleaseTextFont>;

// Draws one Shift-JIS character (below 256 one byte, else lead << 8 | trail) at the state's pen: skips,
// wraps, scrolls, draws the shadow, outline and face passes, advances the pen and grows the dirty
// rectangle. The glyph path is taken on 32-bit surfaces with TEXT_GLYPH, plain text output otherwise.
// Answers 0 when the surface has no pixels, else 1.
int32_t DrawTextCharacter(Surface* surface, TextWindowState* state, uint32_t code);

// One anti-aliased pass of a character on a 32-bit surface: through the state's TextFont when it has one,
// else from the selected font's grey glyph.
void DrawGlyph(Surface32* surface, TextWindowState* state, int32_t x, int32_t y, uint32_t code, uint32_t colour);

// A grey glyph bigger than this many bytes (rows rounded up to 4 bytes) is not drawn.
inline constexpr size_t kGlyphBufferSize = 4096;
