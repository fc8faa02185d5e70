#pragma once
// The pictures that background and character codes name, and where they go.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kPictureCodeLength = 7;

// The first seven characters of a code, padded with '0' when it is shorter.
std::string PadPictureCode(const char* code);

struct PicturePlacement {
    std::string name;
    int32_t x = 0;
};

// The base picture (base + "0000"), then an overlay for each of the digits 4 to 7 that is not '0'.
std::vector<PicturePlacement> BackgroundPictures(const char* code);
// The character's background "H" + h + "0000" at 0, then the body and the face at the letter's x;
// parts "00" are left out. kind 3 is CHR, 4 is CHL.
std::vector<PicturePlacement> CharacterPictures(const char* code, int kind);
// Where the letter's body and face go for the kind.
int32_t CharacterX(char letter, int kind);
