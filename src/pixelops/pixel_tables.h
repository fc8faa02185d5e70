#pragma once
#include <array>
#include <cstdint>

// Lookup tables of the kernels. The stored ones are constant from the start; the 16-bit ones are built by
// InitPixelTables (all zero before).

using WeightEntry = std::array<uint16_t, 4>;  // blue, green, red, transparency lane

// (w, w, w, 0) with w = 0 for index 0 and index + 1 otherwise.
extern const std::array<WeightEntry, 256> AlphaWeightTable;
// (256 - w, 256 - w, 256 - w, 0), w as above.
extern const std::array<WeightEntry, 256> AlphaWeightComplementTable;
// (L, L, L, 0) for L = 0 to 256.
extern const std::array<WeightEntry, 257> LevelWeightTable;
// (256 - L, 256 - L, 256 - L, 0).
extern const std::array<WeightEntry, 257> LevelWeightComplementTable;
// [destination T][source T]: max(0, d + s - 255).
extern const std::array<std::array<uint8_t, 256>, 256> AlphaAddTable;
// [destination T][source T]: min(255, d + 255 - s).
extern const std::array<std::array<uint8_t, 256>, 256> AlphaSubTable;
// [k]: min(255, max(0, k - 256)).
extern const std::array<uint8_t, 768> RuleClampTable;
// [a][b]: floor(a * b / 255).
extern const std::array<std::array<uint8_t, 256>, 256> MulDiv255Table;
// [L][x]: floor(L * x / 256), L = 0 to 256.
extern const std::array<std::array<uint8_t, 256>, 257> LevelScaleTable;

// Blocks of 32 x 32 bytes, [level][i][j] with i and j 5-bit channels.
// floor((i * a + j * (32 - a)) / 32).
extern uint8_t Blend5Table[33][32][32];
// a <= 32: min(31, j + floor(i * a / 32)); above: floor((i * (64 - a) + 31 * (a - 32)) / 32) for every j.
extern uint8_t Add5Table[65][32][32];
// max(0, j - ceil(i * a / 32)).
extern uint8_t Sub5Table[33][32][32];
// The three 5-bit channels of a 15-bit colour spread to bits 0-4, 10-14 and 20-24.
extern uint32_t Spread555Table[32768];
