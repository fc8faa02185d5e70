/*
 * Draws single characters in a cell of the font's height, half as wide for codes below 256. Mode 0
 * sets the pixels of the small font's glyph; the other modes blend coverage that is summed from
 * the large font's glyph and kept per code. Create comes first: it opens both fonts and drops the
 * coverage of the former face.
 */
#include "display/text_font.h"

#include "display/rect_ops.h"
#include "platform/text_encoding.h"

namespace {

bool IsDoubleByte(uint32_t code) { return code >= 256; }

}  // namespace

TextFont::TextFont() : face_("ＭＳ 明朝") {}

TextFont::~TextFont() = default;

bool TextFont::Create(std::string_view face, int32_t h) {
    small_.reset();
    large_.reset();
    canvas_.clear();
    coverage_.clear();
    face_.assign(face.substr(0, platform::CharBoundaryBefore(face, 31)));
    height_ = h;
    large_ = platform::Font::Open(face_, 4 * h);
    small_ = platform::Font::Open(face_, h);
    if (h > 0) canvas_.assign(static_cast<size_t>(4 * h) * (4 * h), 0);
    return large_ && small_;
}

void TextFont::Release() {
    if (useCount_ == 0) return;
    if (--useCount_ == 0) delete this;
}

void TextFont::Begin(TextContext* context, Surface* target, int32_t mode) const {
    context->mode = mode;
    context->target = target;
}

void TextFont::End(TextContext* context) const { context->target = nullptr; }

const CellCoverage& TextFont::Coverage(uint32_t code) {
    auto [it, fresh] = coverage_.try_emplace(code);
    // Without the large font the entry is kept with empty sums, which DrawCharInto takes as
    // nothing to draw.
    if (fresh && large_) {
        int w = IsDoubleByte(code) ? height_ : height_ / 2;
        SupersampleCell(large_->Mono(code), large_->Ascent(), w, height_, &canvas_, &it->second);
    }
    return it->second;
}

void TextFont::DrawCharInto(const PixelRows& rows, int32_t mode, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                            Rect* out) {
    int32_t w = IsDoubleByte(code) ? height_ : height_ / 2;
    Rect cell = RectIntersection(Rect{x, y, x + w, y + height_}, Rect{0, 0, rows.width, rows.height});
    // Written before the early returns, so the caller gets the clipped cell even when nothing is
    // drawn.
    if (out) *out = cell;
    if (RectIsEmpty(cell)) return;
    if (mode != 0) {
        if (rows.bytesPerPixel != 4) return;
        const CellCoverage& coverage = Coverage(code);
        // x and y are passed unclipped, because they locate the clipped area within the coverage.
        if (!coverage.sums.empty()) BlendCellCoverage(rows, cell, x, y, coverage, mode, colour);
    } else if (small_) {
        DrawSolidGlyph(rows, small_->Mono(code), cell.left, cell.top + small_->Ascent(), colour);
    }
}
