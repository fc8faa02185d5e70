/*
 * Draws text one character at a time. DrawTextChar consults the state's callback, wraps and
 * scrolls the area, then has CollectPasses turn the effect flags into an ordered list of coloured
 * offsets, each painted by DrawGlyph or DrawPlainPass. The pen in TextWindowState carries over
 * from call to call, and the callback is told of a wrap, newline or finished character after the
 * pen has moved. The two TextFont methods at the top serve DrawGlyph when the state has a
 * TextFont.
 */
#include "display/text_output.h"

#include <algorithm>
#include <array>

#include "display/rect_ops.h"
#include "display/surface_rows.h"
#include "platform/text_encoding.h"

namespace {

bool IsDoubleByte(uint32_t code) { return code >= 256; }

// The ideographic comma and full stop and the two voicing marks stay at the left of their cell.
bool KeepsLeftOfCell(uint32_t code) { return code == 0x8141 || code == 0x8142 || code == 0x814A || code == 0x814B; }

struct Offset {
    int dx, dy;
};

// The passes of one character: a colour and where, relative to its pen position. At most 25.
struct Passes {
    struct Pass {
        uint32_t colour;
        Offset at;
    };
    // The longest list is shadow 1 + 8 + 3, outline 8 + 3 and face 2, which makes 25. push_back
    // has no bounds check, so a new effect must keep the sum within 32.
    std::array<Pass, 32> items;
    size_t count = 0;
    void push_back(Pass p) { items[count++] = p; }
    const Pass* begin() const { return items.data(); }
    const Pass* end() const { return items.data() + count; }
};

// Order matters: shadow, then outline, then face, because later passes paint over earlier ones.
void CollectPasses(const TextWindowState& s, Passes* passes) {
    const bool bold = s.flags & TEXT_BOLD;
    const bool outline = s.flags & (TEXT_OUTLINE | TEXT_OUTLINE_ONLY);
    auto add = [&](uint32_t colour, std::initializer_list<Offset> at) {
        for (Offset o : at) passes->push_back({colour, o});
    };
    if (s.flags & TEXT_SHADOW) {
        add(s.shadowColour, {{1, 1}});
        if (outline) {
            // The shadow of an outlined character is the outline's 3 x 3 block moved by (1, 1), so
            // -1..1 becomes 0..2. Its centre (1, 1) was added above.
            add(s.shadowColour, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
            if (bold) add(s.shadowColour, {{3, 0}, {3, 1}, {3, 2}});
        } else if (bold) {
            add(s.shadowColour, {{2, 1}});
        }
    }
    if (outline) {
        add(s.outlineColour, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
        if (bold) add(s.outlineColour, {{2, -1}, {2, 0}, {2, 1}});
    }
    // TEXT_OUTLINE_ONLY wins when both outline flags are set.
    if (!(s.flags & TEXT_OUTLINE_ONLY)) {
        add(s.textColour, {{0, 0}});
        if (bold) add(s.textColour, {{1, 0}});
    }
}

// Without a callback the answer is 0, which means draw the character and scroll the pixels.
int32_t Notify(TextWindowState* s, Surface* surface, int32_t event, uint32_t code) {
    return s->callback ? s->callback(s, surface, event, code) : 0;
}

// Plain text output with the selected font: opaque pixels of the colour.
void DrawPlainPass(Surface* surface, const TextWindowState& s, int x, int y, uint32_t code, uint32_t colour) {
    const FontRef& font = s.SelectedFont();
    if (!font) return;
    DrawSolidGlyph(RowsOf(surface), font->Mono(code), x, y + font->Ascent(), colour);
}

}  // namespace

void TextFont::DrawChar(TextContext* context, int32_t x, int32_t y, uint32_t code, uint32_t colour, Rect* out) {
    DrawCharInto(RowsOf(context->target), context->mode, x, y, code, colour, out);
}

void TextFont::DrawCharOnce(Surface* target, int32_t x, int32_t y, uint32_t code, uint32_t colour, int32_t mode,
                            Rect* out) {
    // A context for a single character; callers drawing a run can keep one open in the state
    // instead.
    TextContext context;
    Begin(&context, target, mode);
    DrawChar(&context, x, y, code, colour, out);
    End(&context);
}

// With a context in the state the pixels go to the context's target while surface gets the dirty
// rectangle, so both must be the same surface.
void DrawGlyph(Surface32* surface, TextWindowState* state, int32_t x, int32_t y, uint32_t code, uint32_t colour) {
    if (state->textFont) {
        Rect r;
        if (state->context) {
            state->textFont->DrawChar(state->context, x, y, code, colour, &r);
        } else {
            state->textFont->DrawCharOnce(surface, x, y, code, colour, 1, &r);
        }
        surface->AddDirtyRect(&r);
        return;
    }
    const FontRef& font = state->SelectedFont();
    if (!font) return;
    const platform::GreyGlyph& glyph = font->Grey(code);
    // Spaces and characters the face lacks have no black box: nothing to lay over the pixels.
    if (glyph.Empty()) return;
    // The width rounded up to 4 bytes, 13 becoming 16, serves only for the size limit below;
    // levels itself is read with rows packed at glyph.width.
    size_t rowBytes = (static_cast<size_t>(glyph.width) + 3) & ~size_t{3};
    if (rowBytes * glyph.height > surface->GlyphBuffer().size()) return;
    int cellWidth = IsDoubleByte(code) ? font->CellHeight() : font->CellHeight() / 2;
    // Centres the glyph in its cell: width 11 in a cell of 16 starts at 2. A glyph of 19 gives -3
    // >> 1 = -2 and overhangs on the left.
    int ox = KeepsLeftOfCell(code) ? 0 : (cellWidth - glyph.width) >> 1;
    int oy = font->Ascent() - glyph.originY;
    PixelRows rows = RowsOf(surface);
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            int v = glyph.levels[static_cast<size_t>(row) * glyph.width + column];
            int px = x + ox + column, py = y + oy + row;
            // Clipping is done per pixel, so a glyph may lie partly off the surface.
            if (v != 0 && rows.Has(px, py)) BlendGreyLevel(rows.At(px, py), v, colour);
        }
    }
    Rect dirty{x + ox, y + oy, x + ox + glyph.width, y + oy + glyph.height};
    surface->AddDirtyRect(&dirty);
}

int32_t DrawTextChar(Surface* surface, TextWindowState* state, uint32_t code) {
    if (!surface->PixelAddress(0, 0)) return 0;
    if (Notify(state, surface, TEXT_EV_BEFORE_CHAR, code) == 1) return 1;
    const int32_t areaWidth = state->area.Width();
    const bool wide = IsDoubleByte(code);
    // In an area 100 wide with the pen at 90, a double-byte character wraps (106) and a
    // single-byte one fits (98). A line feed is exempt, or a full line would move down twice.
    if ((wide && state->penX + 16 > areaWidth) || (!wide && code != 10 && state->penX + 8 > areaWidth)) {
        state->penY += state->lineHeight;
        state->penX = 0;
        Notify(state, surface, TEXT_EV_WRAP, code);
    }
    if (state->penY >= state->area.Height()) {
        const Rect& a = state->area;
        // A non-zero answer only spares the pixels; the pen still moves up and the bottom strip is
        // still cleared.
        if (Notify(state, surface, TEXT_EV_SCROLL, 0) == 0) ScrollAreaUp(RowsOf(surface), a, state->lineHeight);
        state->penY -= state->lineHeight;
        Rect strip{a.left, std::max(a.bottom - state->lineHeight, 0), a.right, a.bottom};
        surface->Fill(&strip, 0, 0);
        surface->AddDirtyRect(&a);
    }
    if (code == 10) {
        state->penX = 0;
        // The pen may now be below the area. The scroll waits for the next call, so a final
        // newline leaves the text in place.
        state->penY += state->lineHeight;
        Notify(state, surface, TEXT_EV_NEWLINE, 10);
        return 1;
    }
    const int32_t x = state->area.left + state->penX;
    const int32_t y = state->area.top + state->penY;
    Passes passes;
    CollectPasses(*state, &passes);
    // A surface that is not a Surface32 gives null here and falls back to plain output.
    Surface32* glyphTarget = (state->flags & TEXT_GLYPH) ? dynamic_cast<Surface32*>(surface) : nullptr;
    for (const auto& [colour, o] : passes) {
        if (glyphTarget) {
            DrawGlyph(glyphTarget, state, x + o.dx, y + o.dy, code, colour);
        } else {
            DrawPlainPass(surface, *state, x + o.dx, y + o.dy, code, colour);
        }
    }
    state->penX += wide ? state->advance : state->advance / 2;
    const uint32_t f = state->flags;
    // Sized to hold every pass. With bold, shadow and outline, an advance of 16 gives w = 18 and a
    // right edge of x + 19, matching the pass farthest right at offset 3.
    int32_t w = state->advance + ((f & TEXT_BOLD) ? 1 : 0) + ((f & TEXT_SHADOW) ? 1 : 0);
    int32_t h = state->lineHeight + ((f & TEXT_SHADOW) ? 1 : 0);
    const bool outlined = f & (TEXT_OUTLINE | TEXT_OUTLINE_ONLY);
    Rect dirty = outlined ? Rect{x - 1, y - 1, x + 1 + w, y + 1 + h} : Rect{x, y, x + w, y + h};
    surface->AddDirtyRect(&dirty);
    Notify(state, surface, TEXT_EV_AFTER_CHAR, code);
    return 1;
}
