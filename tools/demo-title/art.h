#pragma once
// The demo title's pictures: what each one is called, how it is stored and how it is drawn.
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "image_files.h"

namespace demo {

// One picture file: its entry name without extension, in the system or the script data.
struct PictureJob {
    bool systemPack = false;
    std::string name;
    PictureFormat format = PictureFormat::Png;
    bool alpha = false;
    std::function<Canvas()> draw;
};

// The one palette every picture draws from, so the title looks of a piece.
namespace palette {
constexpr uint32_t kNavy = 0x1b2340, kIndigo = 0x2e3a6e, kViolet = 0x5b5aa0, kLavender = 0xa59fd6;
constexpr uint32_t kRose = 0xe59aa8, kPeach = 0xf6c6a0, kCream = 0xfff4e0, kGold = 0xffd27a;
constexpr uint32_t kTeal = 0x3f8f9c, kSea = 0x2d5f86, kGreen = 0x5f8f6a, kWood = 0xa7744f;
constexpr uint32_t kWall = 0xefe3d3, kInk = 0x2a2438;
}  // namespace palette

// Backgrounds, overlays and character backgrounds (full 800 x 600 pictures).
void AddScenery(std::vector<PictureJob>& jobs);
// A background code such as "OKA1230" composed as the game composes it.
Canvas ComposeBackground(const std::string& code);
// A character code such as "A010102" composed over a background, as the game's CHR does.
Canvas ComposeCharacter(Canvas base, const std::string& code, int x);

void AddCharacters(std::vector<PictureJob>& jobs);
const Canvas& CharacterBody(char letter, int body);
const Canvas& CharacterFace(char letter, int face);

void AddSystemPicture(std::vector<PictureJob>& jobs);
void AddScreens(std::vector<PictureJob>& jobs);

// Drawn once and shared between the pictures that show them (thread-safe).
const Canvas& Memo(const std::string& key, const std::function<Canvas()>& draw);

// Small drawing helpers shared by the art files.
void VerticalGradient(Canvas& c, std::vector<Stop> stops);
void StarField(Canvas& c, uint64_t seed, int count, Box area, float brightness);
Canvas DownscaledThumb(const Canvas& picture, int w, int h);

}  // namespace demo
