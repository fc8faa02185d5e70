#pragma once
#include <cstdint>
#include <memory>

#include "base/rect.h"
#include "display/layer_node.h"
#include "display/text_font.h"
#include "display/text_output.h"

struct ACT;

// One step of a text run: a character to draw or a change of the drawing state.
enum GlyphCellType : int32_t {
    CELL_END = 0,
    CELL_CHAR = 1,          // a single byte, or lead << 8 | trail
    CELL_DELAY = 2,         // ms between glyphs
    CELL_COLOUR = 4,        // text colour, 0x00BBGGRR
    CELL_BOLD = 5,          // on/off
    CELL_DELAY_SWITCH = 6,  // on/off
    CELL_BLOCK = 7,         // a block from std::malloc that the cell owns
    CELL_SHADOW = 8,        // on/off
    CELL_OUTLINE = 9,       // on/off
};

struct GlyphCell {
    int32_t type = CELL_END;
    intptr_t value = 0;

    GlyphCell() = default;
    ~GlyphCell() { FreeBlock(); }
    GlyphCell(const GlyphCell&) = delete;
    GlyphCell& operator=(const GlyphCell&) = delete;

    // Replaces the cell, freeing a block it owned.
    void Set(int32_t newType, intptr_t newValue) {
        FreeBlock();
        type = newType;
        value = newValue;
    }

private:
    void FreeBlock();
};

inline constexpr int32_t kGlyphCellCount = 1024;
using GlyphCells = std::unique_ptr<GlyphCell[]>;
// kGlyphCellCount end cells.
GlyphCells MakeGlyphCells();

// Fills kGlyphCellCount cells from a NUL-terminated Shift-JIS text: a character cell for each character,
// "#1" and "#2" replaced by the family and given names of the system data, at most 1023 characters, then
// an end cell. Answers the cell after the end cell.
GlyphCell* ParseMarkup(GlyphCell* cells, const char* text);

// Called before each per-glyph wait; may throw to end the run.
using GlyphHook = void (*)(void* data);

struct TextFontSize {
    int32_t size = 0;
    int32_t lineHeight = 0;
};

// Click-wait cursor kinds.
inline constexpr int32_t kClickWaitCursorKinds = 2;

// The transparent surface of a message window that text is typed into glyph by glyph.
class TextLayer : public LayerNode {
public:
    TextLayer(int32_t width, int32_t height);

    // Fills the whole surface with the colour, fully transparent.
    void Clear(uint32_t colour);
    void SetCursor(int32_t x, int32_t y);
    // Pen to the start of the next line; answers the line height.
    int32_t NewLine();
    Point GetCursor() const { return Point{state_.penX, state_.penY}; }
    TextFontSize GetFontSize() const { return TextFontSize{state_.advance, state_.lineHeight}; }
    uint32_t GetColour() const { return state_.textColour; }
    uint32_t GetOutlineColour() const { return state_.outlineColour; }
    uint32_t GetShadowColour() const { return state_.shadowColour; }
    void SetColour(uint32_t colour) { state_.textColour = colour; }
    void SetOutlineColour(uint32_t colour) { state_.outlineColour = colour; }
    void SetShadowColour(uint32_t colour) { state_.shadowColour = colour; }
    // A face of size pixels (null: "ＭＳ ゴシック") with spacing pixels between lines.
    void SetFont(int32_t size, int32_t spacing, const char* face);
    int32_t GetUserWord() const { return userWord_; }
    int32_t GetWidth() { return GetSurface32()->Width(); }
    int32_t GetHeight() { return GetSurface32()->Height(); }
    uint32_t GetStyle() const { return state_.flags; }
    void SetStyle(uint32_t flags) { state_.flags = flags; }

    // Types the cells with colour (0xRRGGBB) and delay ms between glyphs, calling hook before each wait.
    void DrawText(uint32_t colour, int32_t delay, const GlyphCell* cells, GlyphHook hook, void* hookData);
    // DrawText of the parsed text.
    void DrawMarkup(uint32_t colour, int32_t delay, const char* text, GlyphHook hook, void* hookData);
    // Applies the cells in order up to the end cell with the layer's current state.
    void ApplyAttributes(const GlyphCell* cells);

    // The click wait with a cursor of kind 0 or 1; a voice channel (or -1) that ends it when the voice
    // stops. Answers the input bits that ended it.
    uint32_t WaitClick(int32_t kind, int32_t channel);
    ACT* MakeClickWait(int32_t kind, int32_t channel);

    void SetGlyphHook(GlyphHook hook, void* data) {
        hook_ = hook;
        hookData_ = data;
    }
    GlyphHook GetGlyphHook() const { return hook_; }
    void* GetHookData() const { return hookData_; }
    void SetGlyphDelay(int32_t ms) { delay_ = ms; }
    int32_t GetGlyphDelay() const { return delay_; }
    void SetDelayEnabled(int32_t on) { delayEnabled_ = on; }
    int32_t GetDelayEnabled() const { return delayEnabled_; }
    // How long the skip keys must be held to end a click wait; 0: they never do.
    void SetSkipDelay(int32_t ms) { skipDelay_ = ms; }
    int32_t GetSkipDelay() const { return skipDelay_; }

    const TextWindowState& State() const { return state_; }
    TextFont* GetTextFont() const { return textFont_.get(); }

protected:
    ~TextLayer() override;

private:
    void ApplyAttribute(const GlyphCell& cell);

    GlyphHook hook_ = nullptr;
    void* hookData_ = nullptr;
    int32_t delay_ = 0;
    int32_t delayEnabled_ = 0;
    int32_t skipDelay_ = 0;
    int32_t userWord_ = 0;
    TextWindowState state_;
    TextFontPtr textFont_;
    TextContext glyphContext_;  // the anti-aliased run of the draw in progress
};

// The ACT callback of the click wait.
int ClickWaitProc(ACT* act, int message, intptr_t a, intptr_t b);
