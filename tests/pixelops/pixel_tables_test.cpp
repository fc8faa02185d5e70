/*
 * Spot-checks the lookup tables of the pixel routines at range ends, at clamps and where a
 * division truncates. InitPixelTables has to run before the first lookup; the fixture calls it
 * once for the whole suite, which is enough because the cases only read the tables.
 */
#include "pixelops/pixel_tables.h"

#include <gtest/gtest.h>

#include "pixelops/pixel_ops.h"

namespace {

class PixelTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelTables(); }
};

TEST_F(PixelTables, StoredWeightTables) {
    EXPECT_EQ(AlphaWeightTable[0], (WeightEntry{0, 0, 0, 0}));
    EXPECT_EQ(AlphaWeightTable[1], (WeightEntry{2, 2, 2, 0}));  // never 1
    EXPECT_EQ(AlphaWeightTable[255], (WeightEntry{256, 256, 256, 0}));
    EXPECT_EQ(AlphaWeightComplementTable[0], (WeightEntry{256, 256, 256, 0}));
    // The complement is 256 minus the weight, and alpha 1 has weight 2, hence 254.
    EXPECT_EQ(AlphaWeightComplementTable[1], (WeightEntry{254, 254, 254, 0}));
    EXPECT_EQ(LevelWeightTable[256], (WeightEntry{256, 256, 256, 0}));
    EXPECT_EQ(LevelWeightTable[7], (WeightEntry{7, 7, 7, 0}));
    EXPECT_EQ(LevelWeightComplementTable[0], (WeightEntry{256, 256, 256, 0}));
    EXPECT_EQ(LevelWeightComplementTable[256], (WeightEntry{0, 0, 0, 0}));
}

TEST_F(PixelTables, StoredByteTables) {
    // The sum less 255, held at 0: 200 + 100 - 255 = 45, while 100 + 100 falls below.
    EXPECT_EQ(AlphaAddTable[200][100], 45);
    EXPECT_EQ(AlphaAddTable[100][100], 0);
    EXPECT_EQ(AlphaAddTable[255][255], 255);
    EXPECT_EQ(AlphaSubTable[200][100], 255);
    EXPECT_EQ(AlphaSubTable[10][100], 165);
    EXPECT_EQ(AlphaSubTable[0][255], 0);
    EXPECT_EQ(RuleClampTable[0], 0);
    EXPECT_EQ(RuleClampTable[256], 0);
    EXPECT_EQ(RuleClampTable[300], 44);
    EXPECT_EQ(RuleClampTable[767], 255);
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(MulDiv255Table[255][x], x);
        EXPECT_EQ(LevelScaleTable[256][x], x);
        EXPECT_EQ(LevelScaleTable[0][x], 0);
    }
    EXPECT_EQ(MulDiv255Table[128][255], 128);
    EXPECT_EQ(MulDiv255Table[254][254], 253);
    EXPECT_EQ(LevelScaleTable[128][255], 127);
}

TEST_F(PixelTables, ComputedChannelTables) {
    EXPECT_EQ(Blend5Table[16][31][0], 15);
    EXPECT_EQ(Blend5Table[16][0][31], 15);
    EXPECT_EQ(Blend5Table[0][31][7], 7);
    EXPECT_EQ(Blend5Table[32][31][7], 31);
    EXPECT_EQ(Add5Table[32][31][31], 31);  // clamped from 62
    EXPECT_EQ(Add5Table[1][31][5], 5);
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Rows above 32 move towards 31 and ignore the last index: row 48 has weight 16, and
            // (16 * 31 + 16 * 0) / 32 = 15.
            EXPECT_EQ(Add5Table[48][0][j], 15);
            EXPECT_EQ(Add5Table[64][i][j], 31);
            EXPECT_EQ(Add5Table[33][i][j], (31 * i + 31) / 32);
        }
    }
    EXPECT_EQ(Sub5Table[1][1][0], 0);
    // The fraction comes off before truncation: (5 * 32 - 1) / 32 = 4.
    EXPECT_EQ(Sub5Table[1][1][5], 4);
    EXPECT_EQ(Sub5Table[32][31][31], 0);
    // The five-bit fields move ten bits apart, so a field times 32, at most 992, stays clear of
    // its neighbour.
    EXPECT_EQ(Spread555Table[0x7FFF], (31u << 20) | (31u << 10) | 31u);
    EXPECT_EQ(Spread555Table[0x0421], (1u << 20) | (1u << 10) | 1u);
    EXPECT_EQ(Spread555Table[0x7C00], 31u << 20);
}

}  // namespace
