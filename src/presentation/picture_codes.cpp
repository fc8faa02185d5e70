/*
 * Splits picture codes into picture names with x positions, listed in the order they are to be
 * drawn. PadPictureCode first brings a code to seven characters, so the fixed substrings below
 * always exist. Background and character codes are then cut up differently, and CharacterX gives
 * the place for a character's letter.
 */
#include "presentation/picture_codes.h"

#include "platform/text_encoding.h"

namespace {

struct LetterPlace {
    char letter;
    int32_t chrX;
    int32_t chlX;
};

constexpr LetterPlace kLetterPlaces[] = {
    {'A', 414, 17}, {'B', 0, 13},  {'C', 420, 16}, {'D', 462, 63},
    {'E', 432, 33}, {'J', 414, 0}, {'K', 417, 29}, {'L', 401, 11},
};

constexpr int kCharacterKind = 3;

}  // namespace

std::string PadPictureCode(const char* code) {
    std::string padded(code ? code : "");
    padded.resize(kPictureCodeLength, '0');
    return padded;
}

std::vector<PicturePlacement> BackgroundPictures(const char* code) {
    const std::string padded = PadPictureCode(code);
    const std::string base = padded.substr(0, 3);
    std::vector<PicturePlacement> pictures{{base + "0000", 0}};
    // "B010203" gives "B010000", "B010200" and "B010003": each overlay keeps its digit's position.
    for (size_t i = 3; i < kPictureCodeLength; ++i) {
        if (padded[i] == '0') continue;
        std::string overlay = base + "0000";
        overlay[i] = padded[i];
        pictures.push_back({overlay, 0});
    }
    return pictures;
}

// Case is ignored here, and a letter outside the table goes to 0.
int32_t CharacterX(char letter, int kind) {
    const char upper = platform::AsciiUpper(letter);
    for (const LetterPlace& place : kLetterPlaces)
        if (place.letter == upper) return kind == kCharacterKind ? place.chrX : place.chlX;
    return 0;
}

std::vector<PicturePlacement> CharacterPictures(const char* code, int kind) {
    const std::string padded = PadPictureCode(code);
    const std::string letter = padded.substr(0, 1);
    const std::string h = padded.substr(1, 2), b = padded.substr(3, 2), f = padded.substr(5, 2);
    const int32_t x = CharacterX(padded[0], kind);
    std::vector<PicturePlacement> pictures;
    // "A010203" of kind 3 gives "H010000" at 0, then "A000200" and "A000003" at 414.
    if (h != "00") pictures.push_back({"H" + h + "0000", 0});
    if (b != "00") pictures.push_back({letter + "00" + b + "00", x});
    if (f != "00") pictures.push_back({letter + "0000" + f, x});
    return pictures;
}
