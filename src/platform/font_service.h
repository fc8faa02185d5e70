#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Coverage of one glyph in 65 levels (0 none .. 64 full), for the grey glyph path.
struct GreyGlyph {
    int width = 0;  // black box
    int height = 0;
    int originX = 0;  // left edge of the black box right of the pen
    int originY = 0;  // top edge of the black box above the baseline
    int advance = 0;
    std::vector<uint8_t> levels;  // width x height, top row first

    bool Empty() const { return width <= 0 || height <= 0; }
};

// A 1-bit render of one glyph, for paths that supersample themselves.
struct MonoGlyph {
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    int advance = 0;
    int pitch = 0;              // bytes a row; the leftmost pixel is the high bit of the first byte
    std::vector<uint8_t> bits;  // pitch x height, top row first

    bool Empty() const { return width <= 0 || height <= 0; }
    bool At(int x, int y) const { return (bits[static_cast<size_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1; }
};

class SizedFace;

// A face at one cell height h: an em of h, so a full-width character fills an h x h cell and a
// half-width one an h/2 x h cell. Glyphs are rendered once per (face, size, code) and kept.
class Font {
public:
    // Resolves a family name (Shift-JIS) to a Japanese face and opens it. Null when nothing resolves.
    static std::shared_ptr<Font> Open(std::string_view familyCp932, int cellHeight);

    int CellHeight() const;
    int Ascent() const;  // baseline distance from the top of the cell
    // The resolved face, for tests that check glyphs against the file.
    const std::string& FilePath() const;
    int FaceIndex() const;
    const std::string& Family() const { return familyCp932_; }

    // Glyphs of a Shift-JIS character code (below 256 one byte, else lead << 8 | trail). A code that does
    // not decode, or a character the face lacks, answers an empty glyph (whose advance may be 0).
    const GreyGlyph& Grey(uint32_t code) const;
    const MonoGlyph& Mono(uint32_t code) const;

    Font(std::shared_ptr<SizedFace> face, std::string family);
    ~Font();

private:
    std::shared_ptr<SizedFace> face_;
    std::string familyCp932_;
};

// The face file a family name resolves to ("ＭＳ 明朝" and the like through the alias table), accepted only
// when it covers U+3042; empty when nothing does.
struct ResolvedFace {
    std::string file;
    int index = 0;
};
ResolvedFace ResolveFontFamily(std::string_view familyCp932);

// Shift-JIS names of the Japanese outline families with fixed or dual spacing.
std::vector<std::string> ListJapaneseFontFamilies();

// Loads the font configuration, as the first font call would; a thread may run it ahead of that call,
// which then waits for it.
void PrepareFontConfiguration();

}  // namespace platform
