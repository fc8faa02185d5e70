/*
 * Turns a Shift-JIS family name into rendered glyphs. Fontconfig picks a face file for the name,
 * FreeType opens it at one pixel size, and the glyphs are rendered on first request and kept with
 * the face. Font is a thin handle: fonts that resolve to the same file, index and height share one
 * SizedFace and therefore its caches. The FreeType library and the Fontconfig session are set up
 * once, on first use, and every path to a face goes through them.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/debug_sink.h"
#include "platform/font_service.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// Names of the Windows faces the game asks for, and the faces that stand in for them.
struct FamilyAlias {
    const char8_t* name;
    const char* family;
};
constexpr FamilyAlias kAliases[] = {
    {u8"ＭＳ 明朝", "IPAMincho"},        {u8"MS Mincho", "IPAMincho"},    {u8"ＭＳ ゴシック", "IPAGothic"},
    {u8"MS Gothic", "IPAGothic"},        {u8"ＭＳ Ｐ明朝", "IPAPMincho"}, {u8"MS PMincho", "IPAPMincho"},
    {u8"ＭＳ Ｐゴシック", "IPAPGothic"}, {u8"MS PGothic", "IPAPGothic"},
};

// The character a matched face must cover to be accepted as Japanese.
constexpr char32_t kHiraganaA = 0x3042;

// The comparison is on whole UTF-8 strings, case included. A name not in the table is passed on as
// it is, so installed families can be asked for directly.
std::string AliasedFamily(std::string_view familyCp932) {
    std::string utf8 = Cp932ToUtf8(familyCp932);
    for (const FamilyAlias& a : kAliases) {
        if (utf8 == reinterpret_cast<const char*>(a.name)) return a.family;
    }
    return utf8;
}

// Opened once and never closed: fonts held by static objects may still close their faces at exit.
FT_Library Library() {
    // The initializer runs once; if FreeType fails to start, the null result is kept and not tried
    // again.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// Fontconfig's configuration for the process, given back at exit so that nothing of it is left over.
class FontconfigSession {
public:
    FontconfigSession() : ready_(FcInit()) {}
    ~FontconfigSession() {
        if (ready_) FcFini();
    }
    FontconfigSession(const FontconfigSession&) = delete;
    FontconfigSession& operator=(const FontconfigSession&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_;
};

// The first caller runs FcInit inside the static's initialization, and C++ makes other threads
// wait there until it is done. PrepareFontConfiguration relies on this.
bool FontconfigReady() {
    static FontconfigSession session;
    return session.Ready();
}

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// FreeType's 26.6 fixed point has 64 units to a pixel; adding 32 rounds to the nearest. 95 gives
// 127 >> 6 = 1, and 96 (one and a half pixels) gives 128 >> 6 = 2.
int RoundPixels(FT_Pos v26_6) { return static_cast<int>((v26_6 + 32) >> 6); }

}  // namespace

// One open face at one pixel size with its glyph caches.
class SizedFace {
public:
    // A constructor cannot answer failure, so a null face_ marks it. Check Valid() before asking
    // for glyphs, because the rendering code uses face_ without a test.
    SizedFace(ResolvedFace resolved, int cellHeight) : resolved_(std::move(resolved)), cellHeight_(cellHeight) {
        if (!Library()) return;
        if (FT_New_Face(Library(), resolved_.file.c_str(), resolved_.index, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        // A width of 0 tells FreeType to use the same value as the height.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(cellHeight_));
        // The cell is one em high; the baseline splits it as the face's ascender and descender do.
        double up = face_->ascender;
        // FreeType gives the descender as a negative number below the baseline, so it is negated
        // to get a length.
        double down = -static_cast<double>(face_->descender);
        // With ascender 880, descender -120 and a cell of 24, the baseline lies at 24 * 880 / 1000
        // = 21.12, rounded to 21. Metrics that add up to nothing put it at the bottom of the cell
        // and avoid a division by zero.
        ascent_ = up + down > 0 ? static_cast<int>(std::lround(cellHeight_ * up / (up + down))) : cellHeight_;
    }
    ~SizedFace() {
        if (face_) FT_Done_Face(face_);
    }
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    bool Valid() const { return face_ != nullptr; }
    int CellHeight() const { return cellHeight_; }
    int Ascent() const { return ascent_; }
    const ResolvedFace& Resolved() const { return resolved_; }

    // A failed render leaves its entry in the map, so a missing glyph is looked up only once.
    // References stay good as long as this face lives: unordered_map does not move its elements
    // when it grows, and nothing is erased.
    const GreyGlyph& Grey(uint32_t code) {
        auto [it, fresh] = grey_.try_emplace(code);
        if (fresh) RenderGrey(code, &it->second);
        return it->second;
    }
    const MonoGlyph& Mono(uint32_t code) {
        auto [it, fresh] = mono_.try_emplace(code);
        if (fresh) RenderMono(code, &it->second);
        return it->second;
    }

private:
    // Index 0 is FreeType's "missing glyph", so it serves here for both an undecodable code and a
    // character the face lacks.
    FT_UInt GlyphIndex(uint32_t code) const {
        char32_t c = Cp932CodeToUnicode(code);
        return c ? FT_Get_Char_Index(face_, c) : 0;
    }

    // Loads and renders the glyph; false when the code does not decode or the face lacks it.
    bool Render(uint32_t code, FT_Int32 loadTarget, FT_Render_Mode mode) {
        FT_UInt index = GlyphIndex(code);
        if (index == 0) return false;
        // Embedded bitmaps are skipped so that the outline is always what gets rendered. The
        // result sits in the face's single glyph slot, which the next load overwrites; callers
        // must copy it out first.
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | loadTarget) != 0) return false;
        return FT_Render_Glyph(face_->glyph, mode) == 0;
    }

    // Renders and takes the box of the glyph; false when there are no pixels of the wanted kind.
    template <class Glyph>
    bool RenderBox(uint32_t code, FT_Int32 loadTarget, FT_Render_Mode mode, unsigned char pixelMode, Glyph* g) {
        if (!Render(code, loadTarget, mode)) return false;
        FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // Stored before the pixel test: a space has no pixels and makes this function answer
        // false, yet it must still move the pen.
        g->advance = RoundPixels(slot->advance.x);
        if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != pixelMode) return false;
        g->width = static_cast<int>(bm.width);
        g->height = static_cast<int>(bm.rows);
        g->originX = slot->bitmap_left;
        g->originY = slot->bitmap_top;
        return true;
    }

    void RenderGrey(uint32_t code, GreyGlyph* g) {
        if (!RenderBox(code, FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL, FT_PIXEL_MODE_GRAY, g)) return;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        g->levels.resize(static_cast<size_t>(g->width) * g->height);
        // The highest grey value in the bitmap, 255 for the usual 256 greys.
        int greys = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        for (int y = 0; y < g->height; ++y) {
            // Rows are stepped by the bitmap's own pitch, which may differ from the width.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g->width; ++x) {
                // Scales 0..greys to 0..64 with rounding. For greys = 255, a value of 255 gives
                // 16447 / 255 = 64, 128 gives 8319 / 255 = 32, and 1 gives 191 / 255 = 0.
                g->levels[static_cast<size_t>(y) * g->width + x] =
                    static_cast<uint8_t>((row[x] * 64 + greys / 2) / greys);
            }
        }
    }

    void RenderMono(uint32_t code, MonoGlyph* g) {
        if (!RenderBox(code, FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO, FT_PIXEL_MODE_MONO, g)) return;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        // Whole bytes to a row: 8 pixels take 1 byte, 9 take 2.
        g->pitch = (g->width + 7) / 8;
        g->bits.resize(static_cast<size_t>(g->pitch) * g->height);
        for (int y = 0; y < g->height; ++y) {
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            // FreeType also puts the leftmost pixel in the high bit, so bytes are copied
            // unchanged; padding beyond the packed pitch is left behind.
            std::copy(row, row + g->pitch, g->bits.begin() + static_cast<ptrdiff_t>(y) * g->pitch);
        }
    }

    ResolvedFace resolved_;
    int cellHeight_;
    int ascent_ = 0;
    FT_Face face_ = nullptr;
    std::unordered_map<uint32_t, GreyGlyph> grey_;
    std::unordered_map<uint32_t, MonoGlyph> mono_;
};

namespace {

// Sized faces stay open while any font uses them.
std::shared_ptr<SizedFace> SharedFace(const ResolvedFace& resolved, int cellHeight) {
    // Weak pointers let a face close with its last font while the map keeps only an expired entry,
    // which a later request for the same key fills again.
    static std::map<std::tuple<std::string, int, int>, std::weak_ptr<SizedFace>> faces;
    auto key = std::make_tuple(resolved.file, resolved.index, cellHeight);
    if (auto face = faces[key].lock()) return face;
    auto face = std::make_shared<SizedFace>(resolved, cellHeight);
    // Leaves the map entry empty, so a later call tries to open the file again.
    if (!face->Valid()) return nullptr;
    faces[key] = face;
    return face;
}

}  // namespace

ResolvedFace ResolveFontFamily(std::string_view familyCp932) {
    ResolvedFace out;
    if (!FontconfigReady()) return out;
    std::string family = AliasedFamily(familyCp932);
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // Both substitutions must come before the match: they apply the user's configuration and fill
    // in the defaults that FcFontMatch expects in the pattern.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Fontconfig answers the nearest face even when the family is not installed, so a match alone
    // proves little; hence the coverage test below.
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return out;
    FcCharSet* charset = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) != FcResultMatch ||
        !FcCharSetHasChar(charset, kHiraganaA))
        return out;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return out;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    // The string belongs to match, so it is copied before match is destroyed on return.
    out.file = reinterpret_cast<const char*>(file);
    out.index = index;
    return out;
}

std::vector<std::string> ListJapaneseFontFamilies() {
    std::vector<std::string> names;
    if (!FontconfigReady()) return names;
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // The listed fonts carry just these properties, so anything read in the loop below has to be
    // named here.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    if (!set) return names;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        int spacing = FC_PROPORTIONAL;
        // A face that states no spacing is left out, as proportional ones are.
        if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) continue;
        if (spacing != FC_MONO && spacing != FC_DUAL) continue;
        // The Japanese name when the face has one, as a Japanese desktop lists it.
        FcChar8* chosen = nullptr;
        FcChar8* family = nullptr;
        // Family names and their languages are parallel lists, paired by k. The first name is kept
        // as a fallback until one marked "ja" turns up.
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            FcChar8* lang = nullptr;
            if (!chosen) chosen = family;
            if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                std::string_view(reinterpret_cast<const char*>(lang)) == "ja") {
                chosen = family;
                break;
            }
        }
        if (!chosen) continue;
        std::string name = Utf8ToCp932(reinterpret_cast<const char*>(chosen));
        // Several styles of one family yield the same name, which is listed once.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    FcFontSetDestroy(set);
    std::sort(names.begin(), names.end());
    return names;
}

void PrepareFontConfiguration() { FontconfigReady(); }

// The font keeps the name that was asked for, not that of the face found, so Family() can differ
// from what FilePath() points to.
std::shared_ptr<Font> Font::Open(std::string_view familyCp932, int cellHeight) {
    if (cellHeight <= 0) return nullptr;
    ResolvedFace resolved = ResolveFontFamily(familyCp932);
    if (resolved.file.empty()) {
        DebugOutput("no Japanese font face found\n");
        return nullptr;
    }
    auto face = SharedFace(resolved, cellHeight);
    if (!face) return nullptr;
    return std::make_shared<Font>(std::move(face), std::string(familyCp932));
}

Font::Font(std::shared_ptr<SizedFace> face, std::string family)
    : face_(std::move(face)), familyCp932_(std::move(family)) {}
Font::~Font() = default;

// These calls forward to the shared face without a null test; Open makes a Font only from a valid
// one.
int Font::CellHeight() const { return face_->CellHeight(); }
int Font::Ascent() const { return face_->Ascent(); }
const std::string& Font::FilePath() const { return face_->Resolved().file; }
int Font::FaceIndex() const { return face_->Resolved().index; }
const GreyGlyph& Font::Grey(uint32_t code) const { return face_->Grey(code); }
const MonoGlyph& Font::Mono(uint32_t code) const { return face_->Mono(code); }

}  // namespace platform
