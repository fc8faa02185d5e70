/*
 * Checks how pixel kernels are chosen: the MMX words set at start-up and through EnableMmx, the
 * flag word that indexes the blend table, and the SSE2 or AVX2 lanes. The MMX words and the lane
 * choice are process-wide, so the cases put back what they change, the fixture for the words and
 * the lanes case by its own last call.
 */
#include <gtest/gtest.h>

#include "pixelops/kernel_simd.h"
#include "pixelops/pixel_ops.h"

namespace {

// Restores the two process-wide words after each case.
class MmxSelection : public ::testing::Test {
protected:
    void SetUp() override {
        supported_ = g_mmxSupported;
        enabled_ = g_mmxEnabled;
    }
    void TearDown() override {
        g_mmxSupported = supported_;
        g_mmxEnabled = enabled_;
    }

private:
    int supported_ = 0;
    int enabled_ = 0;
};

TEST_F(MmxSelection, StartUpSetsBothWordsFromTheProcessor) {
    InitPixelKernels();
    EXPECT_EQ(g_mmxSupported, DetectMmx());
    EXPECT_EQ(g_mmxEnabled, DetectMmx());
#if defined(__x86_64__)
    EXPECT_EQ(DetectMmx(), 1);  // every x86-64 processor has it
#endif
}

TEST_F(MmxSelection, EnableWithoutSupportChangesNothing) {
    g_mmxSupported = 0;
    g_mmxEnabled = 0;
    EnableMmx(1);
    EXPECT_EQ(g_mmxEnabled, 0);
}

TEST_F(MmxSelection, EnableWithSupportTakesTheValueAsGiven) {
    g_mmxSupported = 1;
    g_mmxEnabled = 1;
    EnableMmx(0);
    EXPECT_EQ(g_mmxEnabled, 0);
    // 5 is stored as 5 and not turned into 1, so a reader of the word can rely on zero or nonzero
    // but not on 1.
    EnableMmx(5);
    EXPECT_EQ(g_mmxEnabled, 5);
}

TEST(BlendFlagsWord, RowAndSlotFormTheTableIndex) {
    EXPECT_EQ(BlendFlags(OpBlend, AlphaAdd), 0x12u);
    EXPECT_EQ(BlendFlags(OpBlendLayer, AlphaPreserve, BLEND_SRC_ALPHA), 0x1003Bu);
}

TEST(SimdLanes, WideLanesOnlyWhereTheProcessorHasThem) {
    SimdLanes before = SimdLanesInUse();
    EXPECT_EQ(before, ProcessorHasAvx2() ? SimdLanes::Avx2 : SimdLanes::Sse2);
    UseSimdLanes(SimdLanes::Avx2);
    EXPECT_EQ(SimdLanesInUse(), ProcessorHasAvx2() ? SimdLanes::Avx2 : SimdLanes::Sse2);
    UseSimdLanes(SimdLanes::Sse2);
    EXPECT_EQ(SimdLanesInUse(), SimdLanes::Sse2);
    UseSimdLanes(before);
}

}  // namespace
