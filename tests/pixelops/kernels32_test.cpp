/*
 * Checks the 32-bit kernels against a reference that models the plain and the MMX set separately,
 * because the two round differently. Most tests fill pictures and let CheckAllRows draw and
 * compare them; two others limit how far the sets may drift apart. The vector width is shared
 * state: Set32::Table() switches it, and the fixture resets it after each test. A pixel's top byte
 * is its transparency T, from 0 for opaque to 255 for transparent, above three colour bytes. MMX
 * kernels draw pixel pairs, so CheckAllRows needs pictures of even width.
 */
#include "pixelops/kernels32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

#include "guarded_image.h"
#include "kernel_reference.h"
#include "kernel_runner.h"
#include "pixelops/kernel_simd.h"
#include "pixelops/pixel_ops.h"

namespace {

using Image = GuardedImage<uint32_t>;
using reference::Set;

// The MMX set runs with each vector width the processor offers (both give the same pixels).
struct Set32 {
    const char* name;
    Set set;
    const PixelOp (&table)[kPixelOpTableSize];
    SimdLanes lanes;

    // The table, with the set's vector width in force.
    const PixelOp (&Table() const)[kPixelOpTableSize] {
        // The switch outlasts this call, so a kernel fetched here must run before Table() is
        // called on a set with another width. Reading the member table directly leaves the width
        // alone, which is enough for tests that only inspect entries.
        UseSimdLanes(lanes);
        return table;
    }
};
// The two MMX entries stand next to each other so that CheckAllRows can reuse the colours modelled
// for the first; with the plain entry between them they would be modelled again.
const Set32 kSets[] = {{"plain", Set::Plain, PixelOpTable32, SimdLanes::Sse2},
                       {"mmx-sse2", Set::Mmx, PixelOpTable32Mmx, SimdLanes::Sse2},
                       {"mmx-avx2", Set::Mmx, PixelOpTable32Mmx, SimdLanes::Avx2}};

class Kernels32 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }
    // Undoes the width that Table() set last, so the next test, and above all one that takes its
    // kernels straight from the tables, starts with the widest the processor has.
    void TearDown() override { UseSimdLanes(ProcessorHasAvx2() ? SimdLanes::Avx2 : SimdLanes::Sse2); }
};

// The colour mask as the blit hands it on: all ones without the key option, top byte forced with it.
uint32_t MaskFor(uint32_t options, uint32_t mask) { return options & BLEND_COLOR_KEY ? mask | 0xFF000000 : ~0u; }

// Runs every row of slot in both sets against the reference. The colour does not depend on the row, so it
// is modelled once per set; each row's T is modelled per pixel.
void CheckAllRows(uint32_t slot, BlendParams params, const Image& source, const Image& destination, const Image* rule) {
    std::vector<uint32_t> colours;
    const Set32* modelled = nullptr;
    for (const Set32& set : kSets) {
        // Compares the kind of set, not the entry, so both MMX entries share one model. That is
        // enough because slot, level, mask and pictures stay fixed during the call.
        if (!modelled || modelled->set != set.set) {
            colours.clear();
            for (int y = 0; y < destination.Height(); ++y) {
                for (int x = 0; x < destination.Width(); ++x) {
                    uint32_t r = rule ? rule->At(x, y) : 0;
                    // The slot is just ORed in, so callers must pass flags with a clear low byte.
                    // For the second model the flags still hold row 3 from the loop below, which
                    // does not matter: the row affects T alone, and the mask cuts T off.
                    colours.push_back(reference::Pixel32(set.set, params.flags | slot, params.level, params.colorMask,
                                                         source.At(x, y), destination.At(x, y), r) &
                                      0xFFFFFF);
                }
            }
            modelled = &set;
        }
        for (uint32_t row = 0; row < 4; ++row) {
            params.flags = (params.flags & ~0xFFu) | row << 4 | slot;
            Image got = destination;
            RunKernel(LookupPixelOp(set.Table(), params.flags), params, got, source, rule);
            // ExpectImage asks for the pixels in the same row-by-row order in which colours was
            // filled, once per pixel, so a running index suffices. It must restart at 0 for each
            // kernel.
            size_t i = 0;
            ExpectImage(
                got, source, destination, rule,
                [&](uint32_t s, uint32_t d, uint32_t) {
                    return colours[i++] | reference::RowTransparency32(slot, row, s >> 24, d >> 24) << 24;
                },
                Describe(params, set.name));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The byte pairs of the sweeps: all 65536, or under the sanitizers a spread 23rd of them (an even count:
// the MMX kernels take pixel pairs).
std::vector<uint32_t> PairIndexes() {
    std::vector<uint32_t> indexes;
    // A step of 23 gives 2850 indexes, the last being 65527. That count and 65536 are both even,
    // so the pop below acts only if the step is changed.
    for (uint32_t k = 0; k < 65536; k += kFullSweeps ? 1 : 23) indexes.push_back(k);
    if (indexes.size() % 2) indexes.pop_back();
    return indexes;
}

// Pixel k holds one (source, destination) byte pair in each channel (a different bijection per channel)
// and the given transparency bytes.
struct PairPictures {
    // The order matters: members are built as declared, and destination and rule take their width
    // from source.
    Image source, destination, rule;

    PairPictures(uint32_t sourceT, uint32_t destinationT)
        : source(int(PairIndexes().size()), 1, true),
          destination(source.Width(), 1, false),
          rule(source.Width(), 1, true) {
        std::vector<uint32_t> keys = PairIndexes();
        for (int x = 0; x < source.Width(); ++x) {
            uint32_t hi = keys[x] >> 8, lo = keys[x] & 0xFF;
            // For index 0x1234, hi is 0x12 and lo is 0x34, which gives source colour 0xDF3412 and
            // destination colour 0xB31234. The odd factors 97 and 151 are one-to-one modulo 256,
            // so in a full sweep red also meets all byte pairs, at other positions than blue and
            // green.
            source.At(x, 0) = hi | lo << 8 | ((hi * 97 + 13) & 0xFF) << 16 | sourceT << 24;
            destination.At(x, 0) = lo | hi << 8 | ((lo * 151 + 7) & 0xFF) << 16 | destinationT << 24;
            // The low byte is the rule value, and the upper three are noise that must not
            // influence the result. In a full sweep the low byte takes all 256 values for each hi,
            // because 37 is odd.
            rule.At(x, 0) = ((keys[x] * 37 + hi * 11) & 0xFF) | (keys[x] * 2654435761u & 0xFFFFFF00);
        }
    }
};

struct Sweep {
    const char* name;
    uint32_t slot;
    std::vector<int> levels;
};

// GoogleTest finds this through argument-dependent lookup and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.name; }

class Kernels32Sweep : public Kernels32, public ::testing::WithParamInterface<Sweep> {};

TEST_P(Kernels32Sweep, AllBytePairsAtTheInterestingLevelsAndTransparencies) {
    const Sweep& sweep = GetParam();
    // With source alpha, 0 draws fully and 255 not at all; the neighbours 1, 2 and 254 would
    // expose a kernel that treats nearly opaque or nearly transparent pixels like the ends.
    const std::vector<uint32_t> sourceTs = {0, 1, 2, 128, 254, 255};
    // The layer blend's colour depends on the destination's T, so it gets several values. For the
    // other slots the destination's T only feeds the row's T, and one value is enough here.
    const std::vector<uint32_t> destinationTs =
        sweep.slot == OpBlendLayer ? std::vector<uint32_t>{0, 1, 128, 255} : std::vector<uint32_t>{200};
    for (uint32_t options : {0u, BLEND_COLOR_KEY, BLEND_SRC_ALPHA, BLEND_SRC_ALPHA | BLEND_COLOR_KEY}) {
        // Without the source alpha, the source's T only feeds the rows' T.
        std::vector<uint32_t> ts = options & BLEND_SRC_ALPHA ? sourceTs : std::vector<uint32_t>{37};
        for (uint32_t sT : ts) {
            for (uint32_t dT : destinationTs) {
                PairPictures pictures(sT, dT);
                for (int level : sweep.levels) {
                    BlendParams params;
                    params.flags = options;
                    params.level = int16_t(level);
                    // With the key option this becomes 0xFFA55AC3, a different bit pattern in each
                    // colour byte; without it MaskFor ignores the value and returns all ones.
                    params.colorMask = MaskFor(options, 0xA55AC3);
                    const Image* rule = sweep.slot == OpRuleSoft ? &pictures.rule : nullptr;
                    CheckAllRows(sweep.slot, params, pictures.source, pictures.destination, rule);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

// For slots that run from 0 to 256, where 256 is full weight: both ends, their neighbours and the
// steps around one half.
const std::vector<int> kUnitLevels = {0, 1, 127, 128, 129, 255, 256};
// For slots that run on to 512. Up to 256 the weight of the source grows; beyond it brightness and
// blend move toward white, which brightness reaches at 512. The values 255, 256 and 257 straddle
// that change.
const std::vector<int> kDoubleLevels = {0, 1, 8, 128, 255, 256, 257, 300, 384, 511, 512};

INSTANTIATE_TEST_SUITE_P(
    Operations, Kernels32Sweep,
    ::testing::Values(Sweep{"copy", OpCopy, {0}}, Sweep{"add", OpAdd, kUnitLevels}, Sweep{"sub", OpSub, kUnitLevels},
                      Sweep{"xor", OpXor, kUnitLevels}, Sweep{"brightness", OpBrightness, kDoubleLevels},
                      Sweep{"blend", OpBlend, kDoubleLevels}, Sweep{"blend_layer", OpBlendLayer, {0, 1, 128, 255, 256}},
                      Sweep{"rule_soft", OpRuleSoft, {-3, 0, 1, 128, 255, 256, 257, 300, 384, 511, 512, 600}}),
    [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

// Pixel k holds the transparency pair (k >> 8, k & 255); the colours are random.
TEST_F(Kernels32, EveryRowOverAllTransparencyPairs) {
    std::mt19937 random(5);
    Image source(65536, 1, true), destination(65536, 1, false), rule(65536, 1, true);
    // At x = 0x80FF the source's T is 0x80 and the destination's is 0xFF, so the 65536 pixels hold
    // each pair of T values once.
    source.Fill([&](int x, int) { return (random() & 0xFFFFFF) | uint32_t(x >> 8) << 24; });
    destination.Fill([&](int x, int) { return (random() & 0xFFFFFF) | uint32_t(x & 0xFF) << 24; });
    rule.FillRandom(random);
    const uint32_t slots[] = {OpCopy, OpBrightness, OpBlend, OpAdd, OpSub, OpRuleSoft, OpXor, OpBlendLayer};
    for (uint32_t slot : slots) {
        for (uint32_t options : {0u, BLEND_SRC_ALPHA}) {
            BlendParams params;
            params.flags = options;
            // 300 falls in the upper half of the slots that run to 512, while 200 stays within
            // those that end at 256, where 300 would draw nothing.
            params.level = slot == OpBrightness || slot == OpBlend || slot == OpRuleSoft ? 300 : 200;
            params.colorMask = ~0u;
            CheckAllRows(slot, params, source, destination, slot == OpRuleSoft ? &rule : nullptr);
            if (HasFailure()) return;
        }
    }
}

// Compares by itself because CheckAllRows expects all pixels to be drawn, which does not hold for
// the MMX set at odd widths. Here the flags carry the row into reference::Pixel32, which models
// the whole pixel, T included.
TEST_F(Kernels32, EveryShapeAndPitchWritesOnlyItsRectangle) {
    std::mt19937 random(77);
    const uint32_t slots[] = {OpCopy, OpBrightness, OpBlend, OpAdd, OpSub, OpRuleSoft, OpXor, OpBlendLayer};
    for (int width = 1; width <= 18; ++width) {
        for (int height : {1, 3}) {
            for (bool bottomUp : {true, false}) {
                Image source(width, height, bottomUp), destination(width, height, !bottomUp),
                    rule(width, height, bottomUp);
                source.FillRandom(random);
                destination.FillRandom(random);
                rule.FillRandom(random);
                for (uint32_t slot : slots) {
                    for (uint32_t options : {0u, 0x10000u, 0x40000u, 0x50000u}) {
                        for (int level : {0, 77, 256, 400}) {
                            BlendParams params;
                            params.flags = options;
                            // Slots that end at 256 run 400 as 256, since their kernels draw
                            // nothing beyond their range.
                            params.level = int16_t(slot == OpBrightness || slot == OpBlend || slot == OpRuleSoft
                                                       ? level
                                                       : std::min(level, 256));
                            params.colorMask = MaskFor(options, random());
                            for (uint32_t row = 0; row < 4; ++row) {
                                params.flags = (params.flags & ~0xFFu) | row << 4 | slot;
                                for (const Set32& set : kSets) {
                                    Image got = destination;
                                    RunKernel(LookupPixelOp(set.Table(), params.flags), params, got, source, &rule);
                                    // The MMX kernels take pixel pairs: an odd last column stays as it was.
                                    int drawn = set.set == Set::Mmx ? width & ~1 : width;
                                    auto expected = [&](uint32_t s, uint32_t d, uint32_t r) {
                                        return reference::Pixel32(set.set, params.flags, params.level, params.colorMask,
                                                                  s, d, r);
                                    };
                                    for (int y = 0; y < height; ++y) {
                                        for (int x = 0; x < width; ++x) {
                                            uint32_t want = x < drawn ? expected(source.At(x, y), destination.At(x, y),
                                                                                 rule.At(x, y))
                                                                      : destination.At(x, y);
                                            ASSERT_EQ(got.At(x, y), want) << Describe(params, set.name) << " width "
                                                                          << width << " x " << x << " y " << y;
                                        }
                                    }
                                    // The loops above look at the pixels of the rectangle; this
                                    // catches writes around it, for instance a pair that starts in
                                    // the last column.
                                    ASSERT_TRUE(got.GuardsIntact()) << Describe(params, set.name) << " width " << width;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(Kernels32, TablesHoldTheOperationsOf32BitPixels) {
    for (const Set32& set : kSets) {
        for (uint32_t row = 0; row < 4; ++row) {
            for (uint32_t slot = 0; slot < 16; ++slot) {
                // The remaining eight slots must be null in all rows: those operations have no
                // kernel for 32-bit pixels, so a lookup result has to be checked before it is
                // called.
                bool exists = slot <= 5 || slot == 10 || slot == 11;
                EXPECT_EQ(set.table[row * 16 + slot] != nullptr, exists)
                    << set.name << " row " << row << " slot " << slot;
            }
        }
        // Entries 27, 43 and 59 are slot 11 in rows 1, 2 and 3, as 16 + 11, 32 + 11 and 48 + 11.
        // The layer blend has one kernel that serves all four rows.
        for (int entry : {27, 43, 59}) EXPECT_EQ(set.table[entry], set.table[11]) << set.name;
        EXPECT_EQ(LookupPixelOp(set.table, 0x80 | OpBlend), nullptr);
    }
    EXPECT_EQ(PixelOpTable32[0x12], &OpBlend32_AlphaAdd);
    EXPECT_EQ(PixelOpTable32Mmx[43], &OpBlendLayer32Mmx);
    EXPECT_EQ(PixelOpTable32[11], &OpBlendLayer32);
}

TEST_F(Kernels32, LevelOutsideTheRangeDrawsNothing) {
    struct Case {
        uint32_t slot;
        int level;
    };
    // Blend and brightness end at 512 and the other slots here at 256, so 513 and 257 are the
    // first values past the end. All fit int16_t and reach the kernel unchanged.
    const Case cases[] = {{OpAdd, 257},   {OpSub, -1},         {OpXor, 300},        {OpBlendLayer, 257},
                          {OpBlend, 513}, {OpBlend, -1},       {OpBrightness, 600}, {OpBrightness, -32768},
                          {OpAdd, 32767}, {OpBlendLayer, -256}};
    std::mt19937 random(3);
    Image source(8, 2, true), destination(8, 2, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    for (const Case& c : cases) {
        EXPECT_FALSE(PixelOpLevelInRange32(c.slot, c.level));
        for (const Set32& set : kSets) {
            for (uint32_t row = 0; row < 4; ++row) {
                BlendParams params;
                params.flags = row << 4 | c.slot | BLEND_SRC_ALPHA;
                params.level = int16_t(c.level);
                params.colorMask = ~0u;
                Image got = destination;
                RunKernel(set.Table()[params.flags & 0xFF], params, got, source, nullptr);
                // The expected value is the whole old pixel, so T must stay as well, even in rows
                // that would otherwise rewrite it.
                ExpectImage(
                    got, source, destination, nullptr, [](uint32_t, uint32_t d, uint32_t) { return d; },
                    Describe(params, set.name));
            }
        }
    }
    // The upper end itself is allowed. The soft rule and the copy accept levels far outside 0 to
    // 512 or below zero.
    EXPECT_TRUE(PixelOpLevelInRange32(OpBlend, 512));
    EXPECT_TRUE(PixelOpLevelInRange32(OpRuleSoft, 2000));
    EXPECT_TRUE(PixelOpLevelInRange32(OpCopy, -1));
}

// Stated results, one pixel pair per set.
struct Spot {
    const char* what;
    uint32_t flags;
    int level;
    // mask goes into colorMask as written, without MaskFor, so a row with the key option has to
    // spell out the top byte: 0xFF00FF00 for green.
    uint32_t mask, source, destination, rule;
    // Two results, because the sets round differently and do not read all option bits alike; where
    // they agree, the value is given twice.
    uint32_t wantPlain, wantMmx;
};

TEST_F(Kernels32, StatedResults) {
    // Blend 8 of 3 over 35 is (3 * 8 + 35 * 248) / 256 = 34 exactly. The MMX set gives 34 (0x22),
    // the plain set 33 (0x21), as when both products are cut to whole numbers before the sum. Sub
    // at 128 of 1 from 10 takes half a unit: nothing in the plain set, a whole unit in the MMX
    // set. With options 0x30000 the plain set copies a source of T 255, while the MMX set keeps
    // the destination's colour.
    const Spot spots[] = {
        {"copy exact, T included", BlendFlags(OpCopy, AlphaCopy), 0, ~0u, 0x80123456, 0x00FFFFFF, 0, 0x80123456,
         0x80123456},
        {"copy alpha T 128 255 over 0", BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA), 0, ~0u, 0x800000FF, 0x00000000,
         0, 0x8000007F, 0x8000007E},
        {"copy alpha T 0 replaces", BlendFlags(OpCopy, AlphaPreserve, BLEND_SRC_ALPHA), 0, ~0u, 0x00ABCDEF, 0x55123456,
         0, 0x55ABCDEF, 0x55ABCDEF},
        {"copy alpha T 255 keeps", BlendFlags(OpCopy, AlphaPreserve, BLEND_SRC_ALPHA), 0, ~0u, 0xFFABCDEF, 0x55123456,
         0, 0x55123456, 0x55123456},
        {"copy green mask", BlendFlags(OpCopy, AlphaCopy, BLEND_COLOR_KEY), 0, 0xFF00FF00, 0x42ABCDEF, 0x00123456, 0,
         0x4200CD00, 0x4200CD00},
        {"add 256 clamps", BlendFlags(OpAdd, AlphaPreserve), 256, ~0u, 0x00F01080, 0x00208080, 0, 0x00FF90FF,
         0x00FF90FF},
        {"add 0 keeps colour, T by row", BlendFlags(OpAdd, AlphaCopy), 0, ~0u, 0x33FFFFFF, 0x00123456, 0, 0x33123456,
         0x33123456},
        {"sub 256", BlendFlags(OpSub, AlphaPreserve), 256, ~0u, 0x00102030, 0x00201010, 0, 0x00100000, 0x00100000},
        {"sub 128 of 1 from 10", BlendFlags(OpSub, AlphaPreserve), 128, ~0u, 0x00000001, 0x0000000A, 0, 0x0000000A,
         0x00000009},
        {"xor 256", BlendFlags(OpXor, AlphaPreserve), 256, ~0u, 0x00F0F0F0, 0x000F0FFF, 0, 0x00FFFF0F, 0x00FFFF0F},
        {"row 1 source T 0 makes opaque", BlendFlags(OpXor, AlphaAdd), 256, ~0u, 0x00000000, 0x80000000, 0, 0x00000000,
         0x00000000},
        {"row 2 source T 0 makes transparent", BlendFlags(OpXor, AlphaSubtract), 256, ~0u, 0x00000000, 0x80000000, 0,
         0xFF000000, 0xFF000000},
        {"brightness 256 the source", BlendFlags(OpBrightness, AlphaCopy), 256, ~0u, 0x10ABCDEF, 0x00000000, 0,
         0x10ABCDEF, 0x10ABCDEF},
        {"brightness 0 black", BlendFlags(OpBrightness, AlphaCopy), 0, ~0u, 0x10ABCDEF, 0x00FFFFFF, 0, 0x10000000,
         0x10000000},
        {"brightness 512 white", BlendFlags(OpBrightness, AlphaCopy), 512, ~0u, 0x10000000, 0x00000000, 0, 0x10FFFFFF,
         0x10FFFFFF},
        {"brightness 257 of 3", BlendFlags(OpBrightness, AlphaCopy), 257, ~0u, 0x00000003, 0x00000000, 0, 0x00000002,
         0x00000003},
        {"blend 8 of 3 over 35", BlendFlags(OpBlend, AlphaCopy), 8, ~0u, 0x00000003, 0x00000023, 0, 0x00000021,
         0x00000022},
        {"blend 256 the source", BlendFlags(OpBlend, AlphaCopy, BLEND_NO_SHORTCUT), 256, ~0u, 0x20ABCDEF, 0x00123456, 0,
         0x20ABCDEF, 0x20ABCDEF},
        {"blend alpha T 255 keeps", BlendFlags(OpBlend, AlphaPreserve, BLEND_SRC_ALPHA), 200, ~0u, 0xFFABCDEF,
         0x00123456, 0, 0x00123456, 0x00123456},
        {"blend above 256 ignores the destination", BlendFlags(OpBlend, AlphaCopy), 384, ~0u, 0x00000000, 0x00FFFFFF, 0,
         0x007F7F7F, 0x007F7F7F},
        {"layer onto T 255 unchanged", BlendFlags(OpBlendLayer, AlphaCopy), 256, ~0u, 0x00ABCDEF, 0xFF123456, 0,
         0xFF123456, 0xFF123456},
        {"layer onto T 0 at 256 the source", BlendFlags(OpBlendLayer, AlphaCopy), 256, ~0u, 0x77ABCDEF, 0x00123456, 0,
         0x00ABCDEF, 0x00ABCDEF},
        {"layer onto T 0 at 255 weight 254", BlendFlags(OpBlendLayer, AlphaCopy), 255, ~0u, 0x000000FF, 0x00000000, 0,
         0x000000FE, 0x000000FE},
        {"soft rule 0 the destination", BlendFlags(OpRuleSoft, AlphaPreserve), 0, ~0u, 0x00ABCDEF, 0x00123456,
         0xFFFFFFFF, 0x00123456, 0x00123456},
        {"soft rule 512 the source", BlendFlags(OpRuleSoft, AlphaPreserve), 512, ~0u, 0x00ABCDEF, 0x00123456, 0,
         0x00ABCDEF, 0x00ABCDEF},
        {"soft rule 256 rule 255 the source", BlendFlags(OpRuleSoft, AlphaPreserve), 256, ~0u, 0x00ABCDEF, 0x00123456,
         0x000000FF, 0x00ABCDEF, 0x00ABCDEF},
        {"soft rule 256 only blue counts", BlendFlags(OpRuleSoft, AlphaPreserve), 256, ~0u, 0x00ABCDEF, 0x00123456,
         0xFFFFFF00, 0x00123456, 0x00123456},
        {"soft rule row 0 copies T", BlendFlags(OpRuleSoft, AlphaCopy), 0, ~0u, 0x5AABCDEF, 0x00123456, 0, 0x5A123456,
         0x5A123456},
        {"plain reads 0x30000 as no option", BlendFlags(OpCopy, AlphaCopy, 0x30000), 0, ~0u, 0xFF0000FF, 0x00000000, 0,
         0xFF0000FF, 0xFF000000},
    };
    for (const Spot& spot : spots) {
        for (const Set32& set : kSets) {
            BlendParams params;
            params.flags = spot.flags;
            params.level = int16_t(spot.level);
            params.colorMask = spot.mask;
            // Two pixels are the smallest picture the MMX kernels draw, and both are checked below
            // because they sit in different halves of the pair.
            Image source(2, 1, true), destination(2, 1, true), rule(2, 1, true);
            source.Fill([&](int, int) { return spot.source; });
            destination.Fill([&](int, int) { return spot.destination; });
            rule.Fill([&](int, int) { return spot.rule; });
            RunKernel(set.Table()[spot.flags & 0xFF], params, destination, source, &rule);
            uint32_t want = set.set == Set::Plain ? spot.wantPlain : spot.wantMmx;
            EXPECT_EQ(destination.At(0, 0), want) << spot.what << " (" << set.name << ")";
            EXPECT_EQ(destination.At(1, 0), want) << spot.what << " (" << set.name << ")";
        }
    }
}

TEST_F(Kernels32, XorTwiceRestoresTheColour) {
    std::mt19937 random(11);
    Image source(10, 2, true), destination(10, 2, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    for (const Set32& set : kSets) {
        BlendParams params;
        // For 32-bit pixels AlphaPreserve leaves T as it is, unlike row 3 of the 16-bit copy,
        // which flips the bit. So after (d ^ s) ^ s the whole pixel must be back, and the
        // comparison includes T.
        params.flags = BlendFlags(OpXor, AlphaPreserve);
        params.level = 256;
        params.colorMask = ~0u;
        Image twice = destination;
        RunKernel(LookupPixelOp(set.Table(), params.flags), params, twice, source, nullptr);
        RunKernel(LookupPixelOp(set.Table(), params.flags), params, twice, source, nullptr);
        ExpectImage(
            twice, source, destination, nullptr, [](uint32_t, uint32_t d, uint32_t) { return d; }, set.name);
    }
}

// Between the sets the colour differs by a few units at most, except the XOR with source alpha.
TEST_F(Kernels32, TheSetsPartByAtMostThreePerChannel) {
    std::mt19937 random(21);
    Image source(4096, 1, true), destination(4096, 1, true), rule(4096, 1, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    rule.FillRandom(random);
    const uint32_t slots[] = {OpCopy, OpBrightness, OpBlend, OpAdd, OpSub, OpRuleSoft, OpBlendLayer};
    for (uint32_t slot : slots) {
        for (uint32_t options : {0u, BLEND_SRC_ALPHA}) {
            for (int level : {0, 1, 100, 255, 256, 257, 400, 512}) {
                // Leaves out levels the slot refuses, such as 257 for OpAdd: both sets would leave
                // the destination alone and the comparison would prove nothing.
                if (!PixelOpLevelInRange32(slot, level)) continue;
                BlendParams params;
                params.flags = options | slot;
                params.level = int16_t(level);
                params.colorMask = ~0u;
                Image plain = destination, mmx = destination;
                // The kernels come straight from the tables, so the MMX one runs at whatever
                // vector width is in force. The index is the bare slot, which means row 0, in
                // agreement with the flags.
                RunKernel(PixelOpTable32[slot], params, plain, source, &rule);
                RunKernel(PixelOpTable32Mmx[slot], params, mmx, source, &rule);
                for (int x = 0; x < 4096; ++x) {
                    // Index 3 is T, held here to the same limit as the colours; the next test
                    // requires it to be equal.
                    for (int c = 0; c < 4; ++c) {
                        // The casts to int come before the subtraction, since a negative
                        // difference of unsigned values would wrap to a huge number.
                        int a = int(reference::Byte(plain.At(x, 0), c)), b = int(reference::Byte(mmx.At(x, 0), c));
                        ASSERT_LE(std::abs(a - b), 3)
                            << "slot " << slot << " options " << options << " level " << level;
                    }
                }
            }
        }
    }
}

// The bounds the two sets keep where they round differently: lo <= MMX - plain <= hi in every colour
// channel, and the same T.
TEST_F(Kernels32, TheSetsPartByNoMoreThanTheirStatedBounds) {
    // lo and hi limit MMX minus plain with its sign, so 0 and 1 mean that the MMX result is equal
    // or one higher but not lower, and 0 and 0 demand identical colours.
    struct Bound {
        const char* what;
        uint32_t slot;
        uint32_t options;
        std::vector<int> levels;
        int lo, hi;
    };
    // The blend bound can be seen in the stated results: 3 over 35 at level 8 gives 34 with MMX
    // and 33 without, a difference of +1. A rounding change in either set can break a bound here
    // even when its own reference is adjusted to match.
    const Bound bounds[] = {
        {"copy with source alpha", OpCopy, BLEND_SRC_ALPHA, {0}, -2, 2},
        {"add", OpAdd, 0, {0, 1, 77, 128, 255, 256}, 0, 0},
        {"xor", OpXor, 0, {0, 1, 77, 128, 255, 256}, 0, 0},
        {"sub with source alpha", OpSub, BLEND_SRC_ALPHA, {1, 77, 128, 255, 256}, -3, 3},
        {"brightness toward black", OpBrightness, 0, {0, 1, 100, 255, 256}, 0, 0},
        {"brightness toward white", OpBrightness, 0, {257, 300, 400, 511, 512}, -1, 1},
        {"blend", OpBlend, 0, {1, 8, 100, 128, 255}, 0, 1},
        {"blend with source alpha", OpBlend, BLEND_SRC_ALPHA, {0, 1, 100, 128, 255}, -2, 2},
        {"blend with source alpha toward white", OpBlend, BLEND_SRC_ALPHA, {257, 300, 400, 512}, -3, 3},
    };
    std::mt19937 random(31);
    Image source(4096, 1, true), destination(4096, 1, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    for (const Bound& b : bounds) {
        for (int level : b.levels) {
            BlendParams params;
            params.flags = b.options | b.slot;
            params.level = int16_t(level);
            params.colorMask = ~0u;
            Image plain = destination, mmx = destination;
            RunKernel(PixelOpTable32[b.slot], params, plain, source, nullptr);
            RunKernel(PixelOpTable32Mmx[b.slot], params, mmx, source, nullptr);
            for (int x = 0; x < 4096; ++x) {
                // T gets no tolerance, so it is compared apart from the colours and the loop below
                // stops at the third byte.
                ASSERT_EQ(plain.At(x, 0) >> 24, mmx.At(x, 0) >> 24) << b.what << " level " << level;
                for (int c = 0; c < 3; ++c) {
                    int difference = int(reference::Byte(mmx.At(x, 0), c)) - int(reference::Byte(plain.At(x, 0), c));
                    ASSERT_GE(difference, b.lo) << b.what << " level " << level << " x " << x;
                    ASSERT_LE(difference, b.hi) << b.what << " level " << level << " x " << x;
                }
            }
        }
    }
}

}  // namespace
