#pragma once
// Labels for the demo title's pictures: FreeType outlines of the IPA fonts found through fontconfig.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "canvas.h"

namespace demo {

class FontFace {
public:
    // Opens the outline font fontconfig gives for a family name; throws when none covers Japanese.
    explicit FontFace(const std::string& family);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Coverage of a UTF-8 line; the mask's origin is the pen start on the baseline.
    Mask Render(std::string_view utf8, int size, float spacing = 0) const;
    float Advance(std::string_view utf8, int size, float spacing = 0) const;
    const std::string& File() const { return file_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string file_;
    mutable std::mutex mutex_;  // FreeType faces are not shared between threads
};

enum class Align { Left, Center, Right };

struct TextStyle {
    int size = 24;
    Paint fill = Solid({1, 1, 1, 1});
    float spacing = 0;
    int outline = 0;  // radius in pixels, 0 = none
    Color outlineColor{0, 0, 0, 1};
    int glow = 0;  // blur radius, 0 = none
    Color glowColor{1, 1, 1, 0.6f};
    int shadow = 0;  // offset down and right, 0 = none
    Color shadowColor{0, 0, 0, 0.5f};
};

// Draws one line with its em box's top at y; x is the left, centre or right end by align.
void DrawText(Canvas& c, const FontFace& font, std::string_view utf8, float x, float y, const TextStyle& style,
              Align align = Align::Left);
// Centres one line in a box.
void DrawTextIn(Canvas& c, const FontFace& font, std::string_view utf8, Box box, const TextStyle& style);

// The two faces every picture uses.
const FontFace& Gothic();
const FontFace& Mincho();

}  // namespace demo
