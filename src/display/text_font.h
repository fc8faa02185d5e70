#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/rect.h"
#include "display/text_glyphs.h"
#include "platform/font_service.h"

class Surface;

// A font as text output selects it: one face at one cell height.
using FontRef = std::shared_ptr<platform::Font>;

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
    // DrawChar onto pixel rows: the anti-aliased modes need 32-bit rows, mode 0 draws plain text.
    void DrawCharInto(const PixelRows& rows, int32_t mode, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                      Rect* out);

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
