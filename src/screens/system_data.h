#pragma once
#include <cstdint>

inline constexpr int32_t kReadPageBitmapBytes = 2048;
inline constexpr int32_t kClearedPageBit = 16383;  // the last bit: the game was cleared

// What the game remembers across plays and slots; "save00.dat" holds it with the seen lists.
struct SystemDataRecord {
    int32_t lastSlotIndex = -1;                    // 0 to 98, -1 none
    char familyName[64] = {};                      // put in for "#1"
    char givenName[64] = {};                       // put in for "#2"
    uint8_t readPages[kReadPageBitmapBytes] = {};  // page n: byte n / 8, mask 0x80 >> (n % 8)
};

extern SystemDataRecord SystemData;
