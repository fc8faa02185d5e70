/*
 * Turns a line of UTF-8 text into a coverage mask with FreeType and paints it on a canvas in
 * layers. A face is looked up by family name through fontconfig, opened once and kept with its
 * library until the object dies. Drawing first measures the line to place its left end, then
 * renders it relative to the pen start, shifts the mask to canvas coordinates and paints the
 * layers back to front. Measuring and rendering both overwrite the face's size and glyph slot, so
 * each holds the mutex for its whole run.
 */
#include "text_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace demo {

namespace {

// The lead byte gives the sequence length and its own low bits, and each following byte adds six
// more: E3 81 82 goes 3, 0xC1, 0x3042. Continuation bytes are not validated, and a sequence cut
// off by the end of the text yields what its present bytes give.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Only an outline font that has U+3042 will do.
// A configuration of our own, destroyed after the look-up, keeps fontconfig's global state out.
std::string FindFontFile(const std::string& family) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) throw std::runtime_error("fontconfig did not start");
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions have to come before the match, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcCharSet* chars = nullptr;
    FcChar8* path = nullptr;
    // The match is only the nearest font, perhaps of another family, so its character set is
    // checked. The path belongs to the match pattern and must be copied before that is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, 0x3042))
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (file.empty()) throw std::runtime_error("no Japanese outline font for " + family + " (install fonts-ipafont)");
    return file;
}

}  // namespace

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The font is looked up before FreeType starts, so a failed look-up leaves nothing to release. A
// throwing constructor never reaches the destructor, hence the library is closed by hand when the
// face does not open.
FontFace::FontFace(const std::string& family) : impl_(std::make_unique<Impl>()), file_(FindFontFile(family)) {
    if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("FreeType did not start");
    if (FT_New_Face(impl_->library, file_.c_str(), 0, &impl_->face) != 0) {
        FT_Done_FreeType(impl_->library);
        throw std::runtime_error("cannot open font " + file_);
    }
}

// The face goes first, because closing the library also frees the faces still open in it.
FontFace::~FontFace() {
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
}

// Advances come in 64ths of a pixel, so 1536 means 24 pixels. Spacing is added between characters
// but not after the last: three 24-pixel glyphs with spacing 2 measure 76.
float FontFace::Advance(std::string_view utf8, int size, float spacing) const {
    std::lock_guard<std::mutex> lock(mutex_);
    FT_Set_Pixel_Sizes(impl_->face, 0, size);
    float pen = 0;
    std::u32string text = DecodeUtf8(utf8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (FT_Load_Char(impl_->face, text[i], FT_LOAD_NO_BITMAP) != 0) continue;
        pen += impl_->face->glyph->advance.x / 64.0f + (i + 1 < text.size() ? spacing : 0);
    }
    return pen;
}

Mask FontFace::Render(std::string_view utf8, int size, float spacing) const {
    std::lock_guard<std::mutex> lock(mutex_);
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, size);
    struct Glyph {
        int x, y, w, h;
        std::vector<float> a;
    };
    std::vector<Glyph> glyphs;
    float pen = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        // Each load reuses the face's single glyph slot, so the coverage is copied out before the
        // next character.
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        // FreeType counts bitmap_top upwards from the baseline while the mask's y runs down, so a
        // top of 20 becomes y = -20.
        Glyph out{static_cast<int>(std::lround(pen)) + g->bitmap_left,
                  -g->bitmap_top,
                  static_cast<int>(g->bitmap.width),
                  static_cast<int>(g->bitmap.rows),
                  {}};
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) out.a.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f);
        glyphs.push_back(std::move(out));
        pen += g->advance.x / 64.0f + spacing;
    }
    Mask m;
    if (glyphs.empty()) return m;
    // The bounds start inside out, so the first glyph sets all four.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (const Glyph& g : glyphs) {
        x0 = std::min(x0, g.x), y0 = std::min(y0, g.y);
        x1 = std::max(x1, g.x + g.w), y1 = std::max(y1, g.y + g.h);
    }
    m.x = x0, m.y = y0, m.w = std::max(0, x1 - x0), m.h = std::max(0, y1 - y0);
    m.a.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                float& d = m.a[static_cast<size_t>(g.y - y0 + y) * m.w + (g.x - x0 + x)];
                // Where neighbouring glyphs overlap the stronger coverage wins; a sum could pass
                // 1.
                d = std::max(d, g.a[static_cast<size_t>(y) * g.w + x]);
            }
    return m;
}

void DrawText(Canvas& c, const FontFace& font, std::string_view utf8, float x, float y, const TextStyle& style,
              Align align) {
    float width = font.Advance(utf8, style.size, style.spacing);
    float left = align == Align::Left ? x : align == Align::Center ? x - width / 2 : x - width;
    Mask m = font.Render(utf8, style.size, style.spacing);
    if (m.w == 0) return;
    m.x += static_cast<int>(std::lround(left));
    // At size 24 the baseline lies 21.12 pixels below y, so y = 10 puts it at 31.
    m.y += static_cast<int>(std::lround(y + style.size * 0.88f));  // the IPA fonts' ascent
    if (style.glow > 0) c.DrawMask(Blurred(Dilated(m, 1), style.glow), Solid(style.glowColor));
    if (style.shadow > 0) {
        // The shadow takes the outlined shape when there is an outline, and it is a copy, so the
        // shift leaves the text mask in place.
        Mask s = style.outline > 0 ? Dilated(m, style.outline) : m;
        s.x += style.shadow, s.y += style.shadow;
        c.DrawMask(s, Solid(style.shadowColor));
    }
    if (style.outline > 0) c.DrawMask(Dilated(m, style.outline), Solid(style.outlineColor));
    c.DrawMask(m, style.fill);
}

void DrawTextIn(Canvas& c, const FontFace& font, std::string_view utf8, Box box, const TextStyle& style) {
    // Centres the em box rather than the ink, so labels of one size in equal boxes share a
    // baseline: a box from 100 to 140 at size 24 gives a top of 108.
    float top = (box.y0 + box.y1) / 2 - style.size * 0.5f;
    DrawText(c, font, utf8, (box.x0 + box.x1) / 2, top, style, Align::Center);
}

// The face opens on the first call and is shared from then on. If opening throws, the next call
// tries again.
const FontFace& Gothic() {
    static FontFace face("IPAGothic");
    return face;
}
const FontFace& Mincho() {
    static FontFace face("IPAMincho");
    return face;
}

}  // namespace demo
