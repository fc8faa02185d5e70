/*
 * Checks the 16-bit kernels of the plain and the MMX table, mostly bit for bit against a per-pixel
 * reference model. A test builds its pictures, fills a BlendParams and hands them to CheckAllRows,
 * which draws into a fresh copy of the destination for the four alpha rows of both tables.
 * Enumerated pictures cover the channel values, random ones cover widths and pitches, and a table
 * of hand-written pixels pins results without the reference. A pixel is three 5-bit channels, blue
 * lowest, with bit 15 set for transparent.
 */
#include "pixelops/kernels16.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "guarded_image.h"
#include "kernel_reference.h"
#include "kernel_runner.h"
#include "pixelops/pixel_ops.h"

namespace {

using Image = GuardedImage<uint16_t>;

// InitPixelKernels runs once for the suite, before the first test looks up a kernel, and not again
// per test.
class Kernels16 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }
};

// Holds a reference to the whole table array, so a test sees the entries as InitPixelKernels
// leaves them and not as they were when kSets was built.
struct Set16 {
    const char* name;
    const PixelOp (&table)[kPixelOpTableSize];
};
const Set16 kSets[] = {{"plain", PixelOpTable16}, {"mmx", PixelOpTable16Mmx}};

// Every option byte a kernel can see: the blit's four and those the polygon fills pass on.
const uint32_t kOptionBytes[] = {0, 0x10000, 0x40000, 0x50000, 0x20000, 0x30000, 0x60000, 0x70000};

// The levels an operation is defined for.
std::vector<int> LevelsOf(uint32_t slot) {
    // Callers take front(), the middle element and back() of the result, so each branch must
    // return a non-empty list in rising order. Slots the switch does not name, the two rule
    // transitions included, get 0 to 32.
    switch (slot) {
        case OpCopy:
        case OpXor:
        case OpAndMask:
            return {0, 17};  // the level is not read
        case OpBrightness:
            return LevelRange(0, 64);
        default:
            return LevelRange(0, 32);
    }
}

// Runs every row of slot in both sets against the reference.
void CheckAllRows(uint32_t slot, BlendParams params, const Image& source, const Image& destination, const Image* rule) {
    for (uint32_t row = 0; row < 4; ++row) {
        // The low byte is the table index, with the row in bits 4-5 and the slot in bits 0-3, and
        // the option bits above it stay: options 0x50000, row 2 and slot 2 give 0x50022. params is
        // a copy, so the caller's flags do not change.
        params.flags = (params.flags & ~0xFFu) | row << 4 | slot;
        for (const Set16& set : kSets) {
            // The kernel writes in place, so both sets start from the same pixels and destination
            // stays intact as the old image that the reference needs.
            Image got = destination;
            RunKernel(LookupPixelOp(set.table, params.flags), params, got, source, rule);
            ExpectImage(
                got, source, destination, rule,
                [&](uint32_t s, uint32_t d, uint32_t r) { return reference::Pixel16(params, s, d, r); },
                Describe(params, set.name));
            // HasFailure covers the whole running test, so one wrong kernel ends the sweep here,
            // and callers repeat the check to leave their own loops. Without it the same mistake
            // would be reported again for each further parameter set.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Pixel k holds, in each channel, one of the 32 x 32 (source, destination) channel pairs, with all four
// combinations of the two transparency bits. Under the sanitizers every fourth k: a quarter of the pairs,
// each still with all four combinations.
constexpr int kPairStride = kFullSweeps ? 1 : 4;

struct ChannelPairs {
    Image source{4096 / kPairStride, 1, false};
    Image destination{4096 / kPairStride, 1, false};

    ChannelPairs() {
        source.Fill([](int x, int) {
            // k has 12 bits: j in bits 0-4, i in 5-9, the source's transparency in 10 and the
            // destination's in 11. Blue pairs i with j, green pairs j with i, and red pairs two
            // scrambled values; the odd factors 7 and 13 keep those one-to-one modulo 32. For k =
            // 25, i is 0 and j is 25, which gives source 0x0F20 and destination 0x2819.
            int k = x * kPairStride, i = (k & 1023) >> 5, j = k & 31;
            return uint16_t(i | j << 5 | ((7 * i + 3) & 31) << 10 | ((k >> 10) & 1) << 15);
        });
        destination.Fill([](int x, int) {
            int k = x * kPairStride, i = (k & 1023) >> 5, j = k & 31;
            return uint16_t(j | i << 5 | ((13 * j + 5) & 31) << 10 | ((k >> 11) & 1) << 15);
        });
    }
};

// Runs the twelve operations that take no rule image; the two rule transitions have their own
// sweeps below.
TEST_F(Kernels16, EveryOperationOverAllChannelPairs) {
    ChannelPairs pairs;
    const Image& source = pairs.source;
    const Image& destination = pairs.destination;
    const uint32_t slots[] = {OpCopy,       OpBrightness,   OpBlend, OpAdd,        OpSub,        OpAddFlagged,
                              OpSubFlagged, OpBlendFlagged, OpXor,   OpBlendLayer, OpBlendOnKey, OpAndMask};
    for (uint32_t slot : slots) {
        for (uint32_t options : kOptionBytes) {
            // The option bytes that only the polygon fills pass on skip nothing: a few levels show it.
            std::vector<int> levels = LevelsOf(slot);
            // A full list of 0 to 64 shrinks to 0, 32 and 64, and {0, 17} becomes 0, 17, 17, which
            // repeats a level but does no harm.
            if (options & BLEND_RULE_INVERT) levels = {levels.front(), levels[levels.size() / 2], levels.back()};
            for (int level : levels) {
                BlendParams params;
                params.flags = options;
                params.level = int16_t(level);
                // Colours repeat after 1024 steps of k, so in a full sweep pixels 25, 1049, 2073
                // and 3097 carry this one with the four combinations of transparency bits. Bit 15
                // is cleared to make the key a plain colour; a key with the bit set has its own
                // test.
                params.sourceKey = source.At(25, 0) & 0x7FFF;  // four source pixels share this colour
                params.destKey = destination.At(50, 0) & 0x7FFF;
                params.colorMask = 0xDAB3;  // callers set bit 15 of the mask
                CheckAllRows(slot, params, source, destination, nullptr);
                if (HasFailure()) return;
            }
        }
    }
}

TEST_F(Kernels16, AndMaskWithoutBit15InTheMaskFollowsItsFormulas) {
    ChannelPairs pairs;
    const Image& source = pairs.source;
    const Image& destination = pairs.destination;
    BlendParams params;
    // The same colour bits as the 0xDAB3 of the sweep above, with bit 15 clear, so a mismatch seen
    // here and not there points to the handling of that bit.
    params.colorMask = 0x5AB3;
    CheckAllRows(OpAndMask, params, source, destination, nullptr);
}

// Compares two runs of one kernel that differ in bit 15 of the key alone, without the reference.
// The flags hold no row bits, so this is row 0. The rule goes to all slots because OpRuleSoft,
// which reads it, is among them.
TEST_F(Kernels16, SourceKeyWithBit15SetActsAsTheSameKey) {
    ChannelPairs pairs;
    const Image& source = pairs.source;
    const Image& destination = pairs.destination;
    for (uint32_t slot : {OpCopy, OpBlend, OpAdd, OpAddFlagged, OpBlendFlagged, OpRuleSoft}) {
        for (uint32_t options : {0x40000u, 0x50000u}) {
            BlendParams params;
            params.flags = options | slot;
            params.level = 20;
            params.sourceKey = uint16_t(0x8000 | source.At(75, 0));
            BlendParams plainKey = params;
            plainKey.sourceKey &= 0x7FFF;
            for (const Set16& set : kSets) {
                Image withBit = destination, withoutBit = destination;
                Image rule(source.Width(), 1, false);
                rule.Fill([](int x, int) { return uint16_t(x * 7); });
                RunKernel(LookupPixelOp(set.table, params.flags), params, withBit, source, &rule);
                RunKernel(LookupPixelOp(set.table, params.flags), plainKey, withoutBit, source, &rule);
                for (int x = 0; x < source.Width(); ++x)
                    ASSERT_EQ(withBit.At(x, 0), withoutBit.At(x, 0)) << set.name << x;
            }
        }
    }
}

// Rule value k & 31 meets every channel pair; the rule's other bits and the transparency bits vary. Under
// the sanitizers every fifth k, which still meets every rule value.
constexpr int kRuleStride = kFullSweeps ? 1 : 5;

struct RulePairs {
    // k has 15 bits here: the rule value in bits 0-4, j in 5-9 and i in 10-14. For k = 1000 the
    // rule value is 8, j is 31 and i is 0. That uses up all the bits, so a hash of k supplies the
    // transparency instead of a full enumeration.
    Image source{32768 / kRuleStride, 1, false};
    Image destination{32768 / kRuleStride, 1, false};
    Image rule{32768 / kRuleStride, 1, false};

    RulePairs() {
        // The unsigned product wraps modulo 2^32, which the language defines. Its top bit becomes
        // the source's transparency and the next one the destination's, so both are the same from
        // run to run.
        auto hash = [](int k) { return uint32_t(k) * 2654435761u; };
        source.Fill([&](int x, int) {
            int k = x * kRuleStride, i = ((k >> 5) & 1023) >> 5, j = (k >> 5) & 31;
            return uint16_t(i | j << 5 | ((7 * i + 3) & 31) << 10 | (hash(k) >> 31) << 15);
        });
        destination.Fill([&](int x, int) {
            int k = x * kRuleStride, i = ((k >> 5) & 1023) >> 5, j = (k >> 5) & 31;
            return uint16_t(j | i << 5 | ((13 * j + 5) & 31) << 10 | ((hash(k) >> 30) & 1) << 15);
        });
        rule.Fill([&](int x, int) {
            int k = x * kRuleStride;
            // Bits 5 to 15 are noise, so a kernel that lets more than the low five bits of the
            // rule into its result produces wrong pixels here.
            return uint16_t((k & 31) | (hash(k) & 0xFFE0));
        });
    }
};

TEST_F(Kernels16, RuleTransitionsOverAllRuleValuesAndLevels) {
    RulePairs pairs;
    const Image &source = pairs.source, &destination = pairs.destination, &rule = pairs.rule;
    struct Sweep {
        uint32_t slot;
        int lo, hi;
        std::vector<int> extra;
    };
    // The rule transitions accept levels beyond their working span, so the sweeps run past both
    // ends and add far values, for OpRuleSoft the two extremes of int16_t. An overflow in the
    // level arithmetic would show there.
    const Sweep sweeps[] = {{OpRuleSoft, -3, 68, {1000, 32767, -32768}}, {OpRuleHard, -5, 36, {1000, -1000}}};
    for (const Sweep& sweep : sweeps) {
        std::vector<int> levels = LevelRange(sweep.lo, sweep.hi);
        levels.insert(levels.end(), sweep.extra.begin(), sweep.extra.end());
        // All ones inverts the rule, turning a 5-bit value v into 31 - v, so rule 31 then acts as
        // 0. Both words of ruleXor get the same value.
        for (uint32_t ruleXor : {0u, 0xFFFFFFFFu}) {
            for (int level : levels) {
                BlendParams params;
                params.level = int16_t(level);
                params.ruleXor[0] = params.ruleXor[1] = ruleXor;
                CheckAllRows(sweep.slot, params, source, destination, &rule);
                if (HasFailure()) return;
            }
        }
    }
}

TEST_F(Kernels16, RuleTransitionsHonourEverySkipMode) {
    RulePairs pairs;
    const Image &source = pairs.source, &destination = pairs.destination, &rule = pairs.rule;
    for (uint32_t slot : {OpRuleSoft, OpRuleHard}) {
        for (uint32_t options : kOptionBytes) {
            for (int level : {0, 1, 16, 32, 33, 48, 64}) {
                BlendParams params;
                params.flags = options;
                params.level = int16_t(level);
                // In a full sweep the 32 pixels k = 64 to 95 share this colour, one for each rule
                // value, so the key comparison meets the whole range of the rule. Bit 15 stays in
                // the key as the picture has it.
                params.sourceKey = source.At(77, 0);  // one transparency bit of this colour
                // Keeps the inversion word in step with option bit 0x20000, so flags and word do
                // not contradict each other.
                params.ruleXor[0] = params.ruleXor[1] = options & 0x20000 ? 0xFFFFFFFF : 0;
                CheckAllRows(slot, params, source, destination, &rule);
                if (HasFailure()) return;
            }
        }
    }
}

// Random pictures in which the key colour, with and without bit 15, is frequent.
struct Pictures {
    // source and rule share a row direction and destination has the opposite one, so a kernel that
    // applies one pitch to both goes wrong as soon as there is a second row.
    Image source, destination, rule;
    uint16_t key;

    Pictures(int width, int height, bool bottomUp, std::mt19937& random)
        : source(width, height, bottomUp), destination(width, height, !bottomUp), rule(width, height, bottomUp) {
        // Must come before the source is filled, because the callback there reads key. About one
        // source pixel in four gets the key colour and keeps its own random bit 15, so both forms
        // occur.
        key = uint16_t(random() & 0x7FFF);
        source.Fill([&](int, int) {
            uint32_t v = random();
            return uint16_t((v & 3) == 0 ? key | (v & 0x8000) : v);
        });
        destination.FillRandom(random);
        rule.FillRandom(random);
    }
};

// The sets are compared through the reference: both must match it, so they match each other.
// Widths 1 to 17 leave each possible remainder after groups of four, and height 3 brings the
// pitches into play, which a single row does not.
TEST_F(Kernels16, BothSetsGiveIdenticalPixelsForEveryWidthAndPitch) {
    std::mt19937 random(1234);
    for (int width = 1; width <= 17; ++width) {
        for (int height : {1, 3}) {
            for (bool bottomUp : {true, false}) {
                // One generator runs on through all the loops, so the pictures depend on the loop
                // order, and adding a case changes the data of the cases after it.
                Pictures pictures(width, height, bottomUp, random);
                for (uint32_t slot = 0; slot < 14; ++slot) {
                    for (uint32_t options : {0u, 0x10000u, 0x40000u, 0x50000u, 0x60000u}) {
                        std::vector<int> levels = LevelsOf(slot);
                        for (int level : {levels.front(), levels[levels.size() / 2], levels.back()}) {
                            BlendParams params;
                            params.flags = options;
                            params.level = int16_t(level);
                            params.sourceKey = pictures.key;
                            // Taken from the first destination pixel, so OpBlendOnKey meets its
                            // key at least once in even the smallest picture.
                            params.destKey = pictures.destination.At(0, 0);
                            params.colorMask = 0x8000 | (random() & 0x7FFF);
                            params.ruleXor[0] = params.ruleXor[1] = (random() & 1) ? 0xFFFFFFFF : 0;
                            const Image* rule = (slot == OpRuleSoft || slot == OpRuleHard) ? &pictures.rule : nullptr;
                            CheckAllRows(slot, params, pictures.source, pictures.destination, rule);
                            if (HasFailure()) {
                                ADD_FAILURE() << "width " << width << " height " << height << " bottom-up " << bottomUp;
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(Kernels16, EmptySlotsAndFlagBits6And7FindNoKernel) {
    for (const Set16& set : kSets) {
        for (uint32_t row = 0; row < 4; ++row) {
            for (uint32_t slot = 0; slot < 16; ++slot) {
                // Slots 14 and 15 must be empty in all four rows and the other fourteen filled.
                EXPECT_EQ(set.table[row * 16 + slot] == nullptr, slot >= 14) << set.name << row << slot;
            }
        }
        // Bits 6 and 7 belong to the low byte but lie outside the four rows of 16, so the lookup
        // must return null for them and not wrap onto an existing entry.
        EXPECT_EQ(LookupPixelOp(set.table, 0x40 | OpCopy), nullptr);
        EXPECT_EQ(LookupPixelOp(set.table, 0xC0 | OpCopy), nullptr);
        // 0x12 is row 1, slot 2, hence entry 1 * 16 + 2 = 18; the option bit above the low byte
        // takes no part in the lookup.
        EXPECT_EQ(LookupPixelOp(set.table, 0x12 | BLEND_COLOR_KEY), set.table[18]);
    }
    // These two pin the order of rows and slots by name: 0x12 is the second row, and 0x3B is the
    // last row with slot 11.
    EXPECT_EQ(PixelOpTable16[0x12], &OpBlend16_AlphaAdd);
    EXPECT_EQ(PixelOpTable16Mmx[0x3B], &OpBlendLayer16Mmx_AlphaPreserve);
}

// Levels outside an operation's range would read past its table rows: the kernel draws nothing.
TEST_F(Kernels16, LevelOutsideTheRangeDrawsNothing) {
    struct Case {
        uint32_t slot;
        int level;
    };
    // The values lie outside the operation's range but inside int16_t, so the cast below keeps
    // them and the kernel really receives the bad level.
    const Case cases[] = {{OpBlend, 33},       {OpBlend, -1},          {OpAdd, 33},         {OpSub, 40},
                          {OpAddFlagged, -2},  {OpSubFlagged, 33},     {OpBrightness, 65},  {OpBrightness, -1},
                          {OpBlendLayer, 100}, {OpBlendOnKey, -32768}, {OpBlendFlagged, 33}};
    std::mt19937 random(7);
    Image source(9, 2, true), destination(9, 2, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    for (const Case& c : cases) {
        // Predicate and kernels are checked apart, because the kernel calls below do not go
        // through the predicate first.
        EXPECT_FALSE(PixelOpLevelInRange16(c.slot, c.level));
        for (const Set16& set : kSets) {
            for (uint32_t row = 0; row < 4; ++row) {
                BlendParams params;
                params.flags = row << 4 | c.slot;
                params.level = int16_t(c.level);
                Image got = destination;
                RunKernel(LookupPixelOp(set.table, params.flags), params, got, source, nullptr);
                ExpectImage(
                    got, source, destination, nullptr, [](uint32_t, uint32_t d, uint32_t) { return d; },
                    Describe(params, set.name));
            }
        }
    }
    // Brightness reaches 64, twice the range of the blends. The rule transitions and the copy
    // accept levels far outside 0 to 32.
    EXPECT_TRUE(PixelOpLevelInRange16(OpBrightness, 64));
    EXPECT_TRUE(PixelOpLevelInRange16(OpRuleSoft, 1000));
    EXPECT_TRUE(PixelOpLevelInRange16(OpRuleHard, -5));
    EXPECT_TRUE(PixelOpLevelInRange16(OpCopy, -5));
}

// Spot checks of the stated behaviour, one pixel each, in both sets and a row of 5 (one group of four in
// the MMX set, then a single pixel).
struct Spot {
    // Fields after want are optional in the table below and default to 0, so a row without keys
    // still has black as both keys.
    const char* what;
    uint32_t flags;
    int level;
    uint16_t source, destination, want;
    uint16_t sourceKey = 0, destKey = 0, mask = 0, rule = 0;
    uint32_t ruleXor = 0;
};

TEST_F(Kernels16, StatedResults) {
    // Brightness 48 lies halfway between 32, the source, and 64, white: a channel of 1 becomes 1 +
    // 30 / 2 = 16 and a channel of 0 becomes 31 / 2 = 15, hence 0x41F0. Add and sub round
    // differently: at level 1, add contributes 31 / 32 = 0 of a full channel, while sub still
    // takes 1 away for a channel of 1. With an opaque source, row 3 sets bit 15 to the opposite of
    // the destination's.
    const Spot spots[] = {
        {"copy row 3 flips bit 15", BlendFlags(OpCopy, AlphaPreserve), 0, 0x1234, 0x8001, 0x1234},
        {"xor row 0 keyed mode: opaque source onto transparent", BlendFlags(OpXor, AlphaCopy, 0x40000), 0, 0x0003,
         0x8001, 0x0002, 0x7FFF},
        {"and-mask row 1 skip both: written", BlendFlags(OpAndMask, AlphaAdd, 0x50000), 0, 0x7FFF, 0x8000, 0x00F0,
         0x1111, 0, 0x80F0},
        {"and-mask row 1 skip both: transparent source skipped", BlendFlags(OpAndMask, AlphaAdd, 0x50000), 0, 0x807F,
         0x8123, 0x8123, 0x1111, 0, 0x80F0},
        {"key with bit 15 clear skipped in 0x40000", BlendFlags(OpCopy, AlphaCopy, 0x40000), 0, 0x0155, 0x0777, 0x0777,
         0x0155},
        {"key written in 0x10000", BlendFlags(OpCopy, AlphaCopy, 0x10000), 0, 0x0155, 0x0777, 0x0155, 0x0155},
        {"transparent non-key written in 0x40000", BlendFlags(OpCopy, AlphaCopy, 0x40000), 0, 0x8001, 0x0777, 0x8001,
         0x0155},
        {"0x60000 skips nothing", BlendFlags(OpCopy, AlphaCopy, 0x60000), 0, 0x8155, 0x0777, 0x8155, 0x0155},
        {"add level 32 white stays white", BlendFlags(OpAdd, AlphaAdd), 32, 0x1234, 0x7FFF, 0x7FFF},
        {"add blue saturates alone", BlendFlags(OpAdd, AlphaAdd), 32, 0x0001, 0x001F, 0x001F},
        {"sub level 1 takes 1 away", BlendFlags(OpSub, AlphaAdd), 1, 0x0001, 0x0005, 0x0004},
        {"add level 1 adds nothing of 31", BlendFlags(OpAdd, AlphaAdd), 1, 0x001F, 0x0005, 0x0005},
        {"sub black stays black", BlendFlags(OpSub, AlphaAdd), 32, 0x7FFF, 0x0000, 0x0000},
        {"add level 0 keeps colour, bit 15 by row", BlendFlags(OpAdd, AlphaSubtract), 0, 0x7FFF, 0x1234, 0x9234},
        {"flagged add level 0 turns unflagged black", BlendFlags(OpAddFlagged, AlphaAdd), 0, 0x1234, 0x4321, 0x0000},
        {"flagged add level 0 keeps flagged colour", BlendFlags(OpAddFlagged, AlphaCopy), 0, 0x9234, 0x4321, 0xC321},
        {"flagged add adds in 0x50000", BlendFlags(OpAddFlagged, AlphaAdd, 0x50000), 32, 0x8421, 0x0421, 0x0842},
        {"brightness 48", BlendFlags(OpBrightness, AlphaAdd), 48, 0x0401, 0x7FFF, 0x41F0},
        {"brightness 33 keeps 0 and 31", BlendFlags(OpBrightness, AlphaAdd), 33, 0x7C00, 0x1234, 0x7C00},
        {"brightness 64 white", BlendFlags(OpBrightness, AlphaAdd), 64, 0x0000, 0x0000, 0x7FFF},
        {"brightness row 3 above 32 flips bit 15", BlendFlags(OpBrightness, AlphaPreserve), 40, 0x0000, 0x8000, 0x1CE7},
        {"blend 16 halves", BlendFlags(OpBlend, AlphaAdd), 16, 0x001F, 0x0000, 0x000F},
        {"blend 16 halves the other way", BlendFlags(OpBlend, AlphaAdd), 16, 0x0000, 0x001F, 0x000F},
        {"blend 0 keeps colour, row 0 bit 15 from source", BlendFlags(OpBlend, AlphaCopy), 0, 0x8000, 0x1234, 0x9234},
        {"layer onto transparent, row 0 the source word", BlendFlags(OpBlendLayer, AlphaCopy), 0, 0x8123, 0x8456,
         0x8123},
        {"layer level 0 keeps opaque destination", BlendFlags(OpBlendLayer, AlphaAdd), 0, 0x0123, 0x0456, 0x0456},
        {"layer row 3 onto transparent: source, opaque", BlendFlags(OpBlendLayer, AlphaPreserve), 16, 0x0123, 0x8456,
         0x0123},
        {"layer row 3 onto opaque: blended, transparent", BlendFlags(OpBlendLayer, AlphaPreserve), 32, 0x0123, 0x0456,
         0x8123},
        {"on-key blends a transparent key pixel", BlendFlags(OpBlendOnKey, AlphaAdd), 16, 0x001F, 0x8000, 0x000F, 0,
         0x0000},
        {"on-key one away takes the source", BlendFlags(OpBlendOnKey, AlphaAdd), 16, 0x001F, 0x0001, 0x001F, 0, 0x0000},
        {"flagged blend: unflagged key left alone", BlendFlags(OpBlendFlagged, AlphaSubtract), 16, 0x0155, 0x0777,
         0x0777, 0x0155},
        {"flagged blend: flagged key blended", BlendFlags(OpBlendFlagged, AlphaCopy), 32, 0x8155, 0x0777, 0x8155,
         0x0155},
        {"flagged blend: unflagged copied, row 2 transparent", BlendFlags(OpBlendFlagged, AlphaSubtract), 3, 0x0156,
         0x0777, 0x8156, 0x0155},
        {"soft rule level 0 row 2 only bit 15", BlendFlags(OpRuleSoft, AlphaSubtract), 0, 0x7FFF, 0x0000, 0x8000, 0, 0,
         0, 31},
        {"soft rule level 32 rule 1 weight 2", BlendFlags(OpRuleSoft, AlphaAdd), 32, 0x001F, 0x0000, 0x0001, 0, 0, 0,
         1},
        {"soft rule level 33 rule 0 weight 1", BlendFlags(OpRuleSoft, AlphaAdd), 33, 0x0000, 0x001F, 0x001E, 0, 0, 0,
         0},
        {"soft rule level 33 rule 30 weight 32", BlendFlags(OpRuleSoft, AlphaAdd), 33, 0x001F, 0x0000, 0x001F, 0, 0, 0,
         30},
        {"soft rule level 1000 source", BlendFlags(OpRuleSoft, AlphaAdd), 1000, 0x1234, 0x4321, 0x1234, 0, 0, 0, 0},
        {"hard rule level 1 takes rule 0", BlendFlags(OpRuleHard, AlphaAdd), 1, 0x1234, 0x4321, 0x1234, 0, 0, 0,
         0x7FE0},
        {"hard rule level 1 keeps rule 1", BlendFlags(OpRuleHard, AlphaAdd), 1, 0x1234, 0x4321, 0x4321, 0, 0, 0, 1},
        {"hard rule inverted level 1 takes rule 31", BlendFlags(OpRuleHard, AlphaAdd), 1, 0x1234, 0x4321, 0x1234, 0, 0,
         0, 31, 0xFFFFFFFF},
        {"hard rule level -5 none", BlendFlags(OpRuleHard, AlphaAdd), -5, 0x1234, 0x4321, 0x4321, 0, 0, 0, 0},
        {"hard rule skip 0x10000 under transparent source", BlendFlags(OpRuleHard, AlphaAdd, 0x10000), 32, 0x9234,
         0xC321, 0xC321, 0, 0, 0, 0},
    };
    for (const Spot& spot : spots) {
        for (const Set16& set : kSets) {
            for (int width : {1, 5}) {
                BlendParams params;
                params.flags = spot.flags;
                params.level = int16_t(spot.level);
                params.sourceKey = spot.sourceKey;
                params.destKey = spot.destKey;
                params.colorMask = spot.mask;
                params.ruleXor[0] = params.ruleXor[1] = spot.ruleXor;
                // The three rows are uniform, so all pixels must come out as the same word,
                // whether a group of four or the leftover loop drew them.
                Image source(width, 1, true), destination(width, 1, true), rule(width, 1, true);
                source.Fill([&](int, int) { return spot.source; });
                destination.Fill([&](int, int) { return spot.destination; });
                rule.Fill([&](int, int) { return spot.rule; });
                // Indexes the table directly by row and slot; the option bits reach the kernel
                // through params.
                RunKernel(set.table[spot.flags & 0xFF], params, destination, source, &rule);
                for (int x = 0; x < width; ++x) {
                    EXPECT_EQ(destination.At(x, 0), spot.want)
                        << spot.what << " (" << set.name << ", width " << width << ", x " << x << ")";
                }
            }
        }
    }
}

TEST_F(Kernels16, DrawingTwiceRestoresTheTransparencyBitsOrTheColour) {
    std::mt19937 random(99);
    Image source(13, 3, true), destination(13, 3, true);
    source.FillRandom(random);
    destination.FillRandom(random);
    for (const Set16& set : kSets) {
        // Copy row 3 twice: the source's colour, the old transparency bits.
        BlendParams params;
        params.flags = BlendFlags(OpCopy, AlphaPreserve);
        // Both draws go into the same image. In row 3 the two changes of bit 15 must cancel, while
        // the colour is the source's after the first draw and stays so.
        Image twice = destination;
        RunKernel(LookupPixelOp(set.table, params.flags), params, twice, source, nullptr);
        RunKernel(LookupPixelOp(set.table, params.flags), params, twice, source, nullptr);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 13; ++x) {
                EXPECT_EQ(twice.At(x, y), (source.At(x, y) & 0x7FFF) | (destination.At(x, y) & 0x8000));
            }
        }
        // XOR rows 1 and 2 twice: the old colour, bit 15 by the row.
        for (AlphaRow row : {AlphaAdd, AlphaSubtract}) {
            // In the colour bits (d ^ s) ^ s is d again. Bit 15 does not come back: it ends as 0
            // in row 1 and as 1 in row 2, whatever the destination held.
            params.flags = BlendFlags(OpXor, row);
            Image again = destination;
            RunKernel(LookupPixelOp(set.table, params.flags), params, again, source, nullptr);
            RunKernel(LookupPixelOp(set.table, params.flags), params, again, source, nullptr);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 13; ++x) {
                    uint16_t bit = row == AlphaAdd ? 0 : 0x8000;
                    EXPECT_EQ(again.At(x, y), (destination.At(x, y) & 0x7FFF) | bit);
                }
            }
        }
    }
}

}  // namespace
