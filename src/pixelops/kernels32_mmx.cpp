// The MMX set of 32-bit kernels: pixel pairs, every channel in a 16-bit lane (products, saturating adds,
// a shift right by 8, a saturating pack), so they round differently from the plain set. On x86-64 the lanes
// are SSE2 registers (four pixels) or, where the processor has them, AVX2 registers (eight pixels);
// elsewhere the same lane arithmetic runs one pixel at a time.
#include <algorithm>
#include <type_traits>

#include "pixelops/kernel_frame.h"
#include "pixelops/kernel_simd.h"
#include "pixelops/kernels32.h"

#if defined(__x86_64__) && !defined(ORVENTIS_PORTABLE_KERNELS)
#define ORVENTIS_KERNELS_X86 1
#include <immintrin.h>
#endif

namespace {

// These values are worked out once per kernel call and then shared by every row, so the pixel
// loops never read BlendParams.
struct Context {
    int32_t level;
    uint32_t mask;
    // Brighten as one multiply-add: x * multiplier + addend, then >> 8.
    int32_t brightenMultiplier;
    int32_t brightenAddend;
};

Context MakeContext(const BlendParams* params) {
    Context k{};
    k.level = params->level;
    // The kernels patch T afterwards: the mask never reaches it.
    k.mask = params->colorMask | 0xFF000000;
    // Up to the unit level the multiplier is the level itself: at 128 a channel of 200 gives 200 *
    // 128 >> 8 = 100. Above it the channel moves toward white: at 384 toWhite is 128, so 200 * 128
    // + 32640 = 58240, and >> 8 gives 227.
    if (k.level <= 256) {
        k.brightenMultiplier = k.level;
        k.brightenAddend = 0;
    } else {
        // The cap at 512 keeps the multiplier from going negative. At the cap it is 0 and the
        // addend 65280, so every channel becomes 255. The largest sum, 255 * multiplier + addend,
        // is also 65280 and still fits an unsigned 16-bit lane.
        int32_t toWhite = std::min(k.level, int32_t{512}) - 256;
        k.brightenMultiplier = 256 - toWhite;
        k.brightenAddend = 255 * toWhite;
    }
    return k;
}

// The rule's level in 0 to 512: beyond, every rule weight is already 0 or 255.
inline int32_t RuleLevel(int32_t level) { return std::clamp(level, int32_t{0}, int32_t{512}); }

// The operations, named once for every vector width.
struct CopyTag {
    static constexpr uint32_t kSlot = OpCopy;
};
struct AddTag {
    static constexpr uint32_t kSlot = OpAdd;
};
struct SubTag {
    static constexpr uint32_t kSlot = OpSub;
};
struct XorTag {
    static constexpr uint32_t kSlot = OpXor;
};
struct BrightnessTag {
    static constexpr uint32_t kSlot = OpBrightness;
};
struct BlendTag {
    static constexpr uint32_t kSlot = OpBlend;
};
struct BlendLayerTag {
    static constexpr uint32_t kSlot = OpBlendLayer;
    // Makes the row walk use AlphaPreserve whichever row the kernel was instantiated with.
    static constexpr bool kKeepsDestinationT = true;
};
struct RuleSoftTag {
    static constexpr uint32_t kSlot = OpRuleSoft;
    static constexpr bool kReadsRule = true;
};

#if ORVENTIS_KERNELS_X86

namespace sse2 {

using V = __m128i;
constexpr int32_t kPixels = 4;

inline V Zero() { return _mm_setzero_si128(); }
inline V Ones() { return _mm_set1_epi8(-1); }
// The cast keeps the low 16 bits, so an addend of 65280 becomes the lane pattern 0xFF00. Lane
// additions and low products wrap modulo 65536, so the pattern still acts as the unsigned value.
inline V Words(int32_t w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
inline V Pixels(uint32_t p) { return _mm_set1_epi32(static_cast<int32_t>(p)); }
inline V And(V a, V b) { return _mm_and_si128(a, b); }
// The first operand is the inverted one: the result is ~a & b, so the arguments cannot be swapped.
inline V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
inline V Xor(V a, V b) { return _mm_xor_si128(a, b); }
inline V Add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
// Keeps the low 16 bits of each product, which are the same for signed and unsigned lanes; a byte
// times a weight of up to 256 therefore fits.
inline V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
// The signed high half of the product: a lane of 0x8000 or more counts as negative here, unlike in
// Mul16.
inline V MulHigh16(V a, V b) { return _mm_mulhi_epi16(a, b); }
template <int N>
inline V ShiftLeft16(V a) {
    return _mm_slli_epi16(a, N);
}
// A logical shift, so a lane above 32767 is still read as unsigned: 0xFF00 becomes 255. An
// arithmetic shift would give -1, which PackBytes would turn into 0.
inline V ShiftRight8(V a) { return _mm_srli_epi16(a, 8); }
// The comparison is signed, as are Min16 and Max16, so lanes must stay below 32768 to be ordered
// as unsigned values.
inline V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
inline V Min16(V a, V b) { return _mm_min_epi16(a, b); }
inline V Max16(V a, V b) { return _mm_max_epi16(a, b); }
inline V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
inline V SubsU8(V a, V b) { return _mm_subs_epu8(a, b); }
// Interleaving with zero widens the first two pixels to 16-bit lanes in the order B, G, R, T;
// HighHalf does the same for the other two.
inline V LowHalf(V x) { return _mm_unpacklo_epi8(x, Zero()); }
inline V HighHalf(V x) { return _mm_unpackhi_epi8(x, Zero()); }
// Lanes are read as signed and clamped to a byte: -5 becomes 0 and 300 becomes 255. A product must
// be shifted down first, since 0xFF00 would count as negative and pack to 0.
inline V PackBytes(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
// Each pixel's T lane (or blue lane) in all four of its lanes.
inline V BroadcastT(V x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }
// Selector 0x00 repeats lane 0 four times, as 0xFF repeats lane 3. The low shuffle handles one
// pixel of the register and the high shuffle the other.
inline V BroadcastB(V x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x00), 0x00); }
inline V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
// Touches only eight bytes and zeroes the upper half, so the last pair of a row can be loaded
// without reading beyond it.
inline V LoadPair(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const V*>(p)); }
inline void StorePair(uint8_t* p, V v) { _mm_storel_epi64(reinterpret_cast<V*>(p), v); }

#include "pixelops/kernels32_lanes.h"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

using V = __m256i;
constexpr int32_t kPixels = 8;

inline V Zero() { return _mm256_setzero_si256(); }
inline V Ones() { return _mm256_set1_epi8(-1); }
inline V Words(int32_t w) { return _mm256_set1_epi16(static_cast<int16_t>(w)); }
inline V Pixels(uint32_t p) { return _mm256_set1_epi32(static_cast<int32_t>(p)); }
inline V And(V a, V b) { return _mm256_and_si256(a, b); }
inline V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
inline V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V MulHigh16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
template <int N>
inline V ShiftLeft16(V a) {
    return _mm256_slli_epi16(a, N);
}
inline V ShiftRight8(V a) { return _mm256_srli_epi16(a, 8); }
inline V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
inline V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
inline V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
inline V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
inline V SubsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
// Unpacking and packing stay inside each 128-bit half, so the pixel order comes back unchanged.
inline V LowHalf(V x) { return _mm256_unpacklo_epi8(x, Zero()); }
// With pixels 0 to 7 loaded, LowHalf holds 0, 1, 4, 5 and this one 2, 3, 6, 7; PackBytes joins
// them per half and restores 0 to 7.
inline V HighHalf(V x) { return _mm256_unpackhi_epi8(x, Zero()); }
inline V PackBytes(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
inline V BroadcastT(V x) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF); }
inline V BroadcastB(V x) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0x00), 0x00); }
inline V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
// The zero extension defines the upper 192 bits as 0; a plain cast would leave the upper half
// undefined.
inline V LoadPair(const uint8_t* p) {
    return _mm256_zextsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline void StorePair(uint8_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v)); }

#include "pixelops/kernels32_lanes.h"

}  // namespace avx2

#pragma GCC pop_options

// Runs while the globals below are initialised, so it prepares the compiler's processor data
// itself before the query. It stands outside the avx2 target region because it must also run on
// processors without AVX2.
bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Must stay above g_simdLanes: globals of one source file are initialised in the order of their
// definitions, and the next one reads this value.
const bool kProcessorHasAvx2 = DetectAvx2();
SimdLanes g_simdLanes = kProcessorHasAvx2 ? SimdLanes::Avx2 : SimdLanes::Sse2;

// The vector width is chosen once per rectangle, not per pixel. The AVX2 branch needs processor
// support, which the initial value and UseSimdLanes both ensure.
template <class Tag, AlphaRow Row, bool Alpha>
void Run(RowWalk walk, int32_t pairs, int32_t height, const Context& k) {
    if (g_simdLanes == SimdLanes::Avx2) {
        avx2::Run<Tag, Row, Alpha>(walk, pairs, height, k);
    } else {
        sse2::Run<Tag, Row, Alpha>(walk, pairs, height, k);
    }
}

#else  // the same lane arithmetic, one pixel at a time

namespace portable {

inline uint32_t Lane(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
inline uint32_t Transparency(uint32_t pixel) { return pixel >> 24; }
// Stretches 0 to 255 onto 0 to 256 so that full strength is exact: 255 becomes 256, and x * 256 >>
// 8 is x again. Zero stays 0 so that no trace of the other operand leaks in; 128 becomes 129.
inline uint32_t AlphaWeight(uint32_t x) { return x == 0 ? 0 : x + 1; }
inline uint32_t Scale(uint32_t x, uint32_t w) { return (x * w) >> 8; }
// Rounds up where Scale rounds down: x = 1 with w = 128 gives 383 >> 8 = 1, while Scale gives 0.
inline uint32_t ScaleUp(uint32_t x, uint32_t w) { return (x * w + 255) >> 8; }
// Needs w of at most 256, or 256 - w would wrap. Both products are added before the one shift, so
// mixing two equal values returns that value unchanged.
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t w) { return (x * w + y * (256 - w)) >> 8; }
// Opacity times level, then stretched to a weight: transparency 55 at level 128 gives 200 * 128 >>
// 8 = 100, so weight 101.
inline uint32_t LevelledSourceWeight(uint32_t s, const Context& k) {
    return AlphaWeight(Scale(255 - Transparency(s), uint32_t(k.level)));
}

template <class F>
inline uint32_t PerLane(F f) {
    // Each lane result must fit a byte, or it would spill into the next channel. The top byte
    // stays 0.
    return f(0) | f(1) << 8 | f(2) << 16;
}

template <class Tag>
struct Operation;

template <>
struct Operation<CopyTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context&) {
        if constexpr (!Alpha) return s;
        // The weight belongs to the destination: transparency 0 gives the pure source, 255 gives
        // weight 256 and leaves the destination colour as it was.
        uint32_t w = AlphaWeight(Transparency(s));
        return PerLane([&](int c) { return Mix(Lane(d, c), Lane(s, c), w); });
    }
};

template <>
struct Operation<AddTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) { return std::min<uint32_t>(255, Lane(d, c) + Scale(Lane(s, c), w)); });
    }
};

template <>
struct Operation<SubTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) {
            // Rounding up means that any non-zero product takes away at least 1: a source of 1 at
            // weight 128 turns a destination of 10 into 9. The comparison below stops the unsigned
            // difference from wrapping.
            uint32_t t = ScaleUp(Lane(s, c), w);
            return Lane(d, c) > t ? Lane(d, c) - t : 0;
        });
    }
};

template <>
struct Operation<XorTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) { return Lane(d, c) ^ Scale(Lane(s, c), w); });
    }
};

template <>
struct Operation<BrightnessTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = AlphaWeight(Transparency(s));
        return PerLane([&](int c) {
            uint32_t t = (Lane(s, c) * uint32_t(k.brightenMultiplier) + uint32_t(k.brightenAddend)) >> 8;
            return Alpha ? Mix(Lane(d, c), t, w) : t;
        });
    }
};

template <>
struct Operation<BlendTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        // The weight belongs to the source here: at level 64 without alpha, source 200 over
        // destination 100 gives (12800 + 19200) >> 8 = 125.
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

template <>
struct Operation<BlendLayerTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t level = uint32_t(k.level);
        // The destination's opacity limits how much source arrives. At level 256 with an opaque
        // source over a destination of transparency 127, the alpha path gives 255 * 128 >> 8 =
        // 127, so weight 128; the other path gives 128, so weight 129.
        uint32_t e = Alpha ? Scale(Scale(255 - Transparency(s), level), 256 - AlphaWeight(Transparency(d)))
                           : Scale(255 - Transparency(d), level);
        uint32_t w = AlphaWeight(e);
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

template <>
struct Operation<RuleSoftTag> {
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t r, const Context& k) {
        // The low byte of the rule pixel is its threshold: rule 100 at level 200 gives 44, so
        // weight 45. Level 0 gives 0 for every rule value and level 512 gives 255.
        uint32_t e = uint32_t(std::clamp(int32_t(r & 0xFF) + RuleLevel(k.level) - 256, 0, 255));
        if constexpr (Alpha) e = Scale(e, AlphaWeight(255 - Transparency(s)));
        uint32_t w = AlphaWeight(e);
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

template <class Tag, AlphaRow Row, bool Alpha>
void Run(RowWalk walk, int32_t pairs, int32_t height, const Context& k) {
    constexpr AlphaRow kRow = KeepsDestinationT<Tag>() ? AlphaPreserve : Row;
    const int32_t count = pairs * 2;
    // The first row is drawn before any test, so Kernel must have refused an empty height.
    do {
        uint32_t* d = walk.Destination<uint32_t>();
        const uint32_t* s = walk.Source<uint32_t>();
        const uint32_t* r = walk.Rule<uint32_t>();
        for (int32_t x = 0; x < count; ++x) {
            uint32_t rule = 0;
            if constexpr (ReadsRule<Tag>()) rule = r[x];
            // Only the colour sees the masked source; the transparency below is taken from the
            // unmasked pixel and from the destination as it was before this store.
            uint32_t colour = Operation<Tag>::template Colour<Alpha>(s[x] & k.mask, d[x], rule, k);
            d[x] = (colour & 0xFFFFFF) | RowTransparency32<kRow>(s[x], d[x]) << 24;
        }
    } while (walk.NextRow(height));
}

}  // namespace portable

using portable::Run;

// With this constant false, UseSimdLanes turns a request for Avx2 into Sse2. The portable Run does
// not consult the choice.
const bool kProcessorHasAvx2 = false;
SimdLanes g_simdLanes = SimdLanes::Sse2;

#endif

template <class Tag, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    // The level is checked first because the weights are computed from it without further tests.
    if (!SlotLevelInRange32(Tag::kSlot, params->level)) return;
    if (height <= 0 || width < 2) return;
    RowWalk walk(destination, source, rule, destinationPitch, sourcePitch, rulePitch);
    Context k = MakeContext(params);
    // Only the source-alpha bit selects a path; the mask always applies.
    if (params->flags & BLEND_SRC_ALPHA) {
        // Halving drops an odd last column: a width of 7 gives 3 pairs and leaves the seventh
        // pixel untouched.
        Run<Tag, Row, true>(walk, width / 2, height, k);
    } else {
        Run<Tag, Row, false>(walk, width / 2, height, k);
    }
}

// Above the unit level a blend is the brightness toward white.
template <class, AlphaRow Row>
void BlendKernel(ORVENTIS_PIXEL_OP_PARAMS) {
    // The tag passed on also decides which slot's level range is checked, so these levels are held
    // to the range of OpBrightness.
    if (params->level > 256) {
        Kernel<BrightnessTag, Row>(ORVENTIS_PIXEL_OP_ARGS);
    } else {
        Kernel<BlendTag, Row>(ORVENTIS_PIXEL_OP_ARGS);
    }
}

}  // namespace

bool ProcessorHasAvx2() { return kProcessorHasAvx2; }
SimdLanes SimdLanesInUse() { return g_simdLanes; }
void UseSimdLanes(SimdLanes lanes) {
    // The choice applies to all later kernel calls. It is a plain global, so change it only while
    // no other thread draws.
    g_simdLanes = lanes == SimdLanes::Avx2 && !kProcessorHasAvx2 ? SimdLanes::Sse2 : lanes;
}

// These functions fill PixelOpTable32Mmx, one per operation and alpha row. The layer blend has a
// single function because its transparency rule is the same in every row.
ORVENTIS_DEFINE_ROW_KERNELS(OpCopy32Mmx, Kernel, CopyTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpBrightness32Mmx, Kernel, BrightnessTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlend32Mmx, BlendKernel, BlendTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpAdd32Mmx, Kernel, AddTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpSub32Mmx, Kernel, SubTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleSoft32Mmx, Kernel, RuleSoftTag)
ORVENTIS_DEFINE_ROW_KERNELS(OpXor32Mmx, Kernel, XorTag)
void OpBlendLayer32Mmx(ORVENTIS_PIXEL_OP_PARAMS) { Kernel<BlendLayerTag, AlphaPreserve>(ORVENTIS_PIXEL_OP_ARGS); }
