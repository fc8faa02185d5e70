/*
 * Computes lookup tables that stand in for per-pixel arithmetic. The const tables are built by
 * constexpr helpers that run a small formula over each index, so they hold their values before any
 * code runs. The four plain arrays for 5-bit channels are filled at run time, so InitPixelTables
 * has to run before a reader uses them.
 */
#include "pixelops/pixel_tables.h"

#include <algorithm>

namespace {

// The weights run 0, 2, 3 up to 256, skipping 1, so index 255 reaches the full 256 and its
// complement is exactly 0.
constexpr uint16_t AlphaWeight(int index) { return index == 0 ? 0 : static_cast<uint16_t>(index + 1); }

template <size_t N, class F>
constexpr std::array<WeightEntry, N> MakeWeights(F weight) {
    std::array<WeightEntry, N> table{};
    for (size_t i = 0; i < N; ++i) {
        uint16_t w = weight(static_cast<int>(i));
        table[i] = {w, w, w, 0};
    }
    return table;
}

template <size_t Rows, size_t Cols, class F>
constexpr std::array<std::array<uint8_t, Cols>, Rows> MakeBytes(F entry) {
    std::array<std::array<uint8_t, Cols>, Rows> table{};
    for (size_t a = 0; a < Rows; ++a) {
        // The cast keeps only the low 8 bits, so a formula passed in must stay within 0 to 255;
        // level 256 with x 255 still gives 255.
        for (size_t b = 0; b < Cols; ++b) table[a][b] = static_cast<uint8_t>(entry(int(a), int(b)));
    }
    return table;
}

constexpr std::array<uint8_t, 768> MakeRuleClamp() {
    std::array<uint8_t, 768> table{};
    // The index is a value moved up by 256, so negative ones can be looked up: k = 200 gives 0,
    // 300 gives 44 and 600 gives 255.
    for (int k = 0; k < 768; ++k) table[k] = static_cast<uint8_t>(std::clamp(k - 256, 0, 255));
    return table;
}

}  // namespace

constexpr std::array<WeightEntry, 256> AlphaWeightTable = MakeWeights<256>(AlphaWeight);
constexpr std::array<WeightEntry, 256> AlphaWeightComplementTable =
    MakeWeights<256>([](int i) { return static_cast<uint16_t>(256 - AlphaWeight(i)); });
constexpr std::array<WeightEntry, 257> LevelWeightTable =
    MakeWeights<257>([](int level) { return static_cast<uint16_t>(level); });
constexpr std::array<WeightEntry, 257> LevelWeightComplementTable =
    MakeWeights<257>([](int level) { return static_cast<uint16_t>(256 - level); });
constexpr std::array<std::array<uint8_t, 256>, 256> AlphaAddTable =
    MakeBytes<256, 256>([](int d, int s) { return std::max(0, d + s - 255); });
constexpr std::array<std::array<uint8_t, 256>, 256> AlphaSubTable =
    MakeBytes<256, 256>([](int d, int s) { return std::min(255, d + 255 - s); });
constexpr std::array<uint8_t, 768> RuleClampTable = MakeRuleClamp();
constexpr std::array<std::array<uint8_t, 256>, 256> MulDiv255Table =
    MakeBytes<256, 256>([](int a, int b) { return a * b / 255; });
constexpr std::array<std::array<uint8_t, 256>, 257> LevelScaleTable =
    MakeBytes<257, 256>([](int level, int x) { return level * x / 256; });

uint8_t Blend5Table[33][32][32];
uint8_t Add5Table[65][32][32];
uint8_t Sub5Table[33][32][32];
uint32_t Spread555Table[32768];

void InitPixelTables() {
    for (int a = 0; a <= 32; ++a) {
        for (int i = 0; i < 32; ++i) {
            for (int j = 0; j < 32; ++j) {
                Blend5Table[a][i][j] = static_cast<uint8_t>((i * a + j * (32 - a)) / 32);
                // Adding 31 rounds the amount up, so i = 1 with a = 1 already takes 1 from j.
                Sub5Table[a][i][j] = static_cast<uint8_t>(std::max(0, j - (i * a + 31) / 32));
            }
        }
    }
    for (int a = 0; a <= 64; ++a) {
        for (int i = 0; i < 32; ++i) {
            for (int j = 0; j < 32; ++j) {
                // Past 32 the level fades from i to white: i = 10 at a = 48 gives (160 + 496) / 32
                // = 20, and a = 64 gives 31 for every i.
                int value = a <= 32 ? std::min(31, j + i * a / 32) : (i * (64 - a) + 31 * (a - 32)) / 32;
                Add5Table[a][i][j] = static_cast<uint8_t>(value);
            }
        }
    }
    for (uint32_t v = 0; v < 32768; ++v) {
        // Five clear bits follow each channel, so all three can be multiplied by up to 32 at once
        // without a carry: 31 * 32 = 992 fits in 10 bits.
        Spread555Table[v] = (v & 0x7C00) << 10 | (v & 0x03E0) << 5 | (v & 0x001F);
    }
}
