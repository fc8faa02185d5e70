// The MMX set of 32-bit kernels: pixel pairs, every channel in a 16-bit lane (products, saturating adds,
// a shift right by 8, a saturating pack), so they round differently from the plain set. On x86-64 the lanes
// are SSE2 registers, four pixels at a time; elsewhere the same lane arithmetic runs one pixel at a time.
#include <algorithm>

#include "pixelops/kernel_frame.h"
#include "pixelops/kernels32.h"

#if defined(__SSE2__) && !defined(ORVENTIS_PORTABLE_KERNELS)
#define ORVENTIS_KERNELS_SSE2 1
#include <emmintrin.h>
#endif

namespace {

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
    if (k.level <= 256) {
        k.brightenMultiplier = k.level;
        k.brightenAddend = 0;
    } else {
        int32_t toWhite = std::min(k.level, int32_t{512}) - 256;
        k.brightenMultiplier = 256 - toWhite;
        k.brightenAddend = 255 * toWhite;
    }
    return k;
}

// The rule's level in 0 to 512: beyond, every rule weight is already 0 or 255.
inline int32_t RuleLevel(int32_t level) { return std::clamp(level, int32_t{0}, int32_t{512}); }

#if ORVENTIS_KERNELS_SSE2

using V = __m128i;

inline V Zero() { return _mm_setzero_si128(); }
inline V Words(int32_t w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
inline V Lo(V x) { return _mm_unpacklo_epi8(x, Zero()); }
inline V Hi(V x) { return _mm_unpackhi_epi8(x, Zero()); }
inline V Pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
// Each pixel's T lane in all four of its lanes.
inline V BroadcastT(V x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }
// Each pixel's blue lane in all four of its lanes.
inline V BroadcastB(V x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x00), 0x00); }
inline V Opacity(V t) { return _mm_xor_si128(t, Words(0xFF)); }
// AlphaWeightTable: 0 stays 0, every other x becomes x + 1.
inline V AlphaWeight(V x) { return _mm_sub_epi16(x, _mm_cmpgt_epi16(x, Zero())); }
// floor(x * w / 256); every product stays below 65536.
inline V Scale(V x, V w) { return _mm_srli_epi16(_mm_mullo_epi16(x, w), 8); }
// ceil(x * w / 256).
inline V ScaleUp(V x, V w) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, w), Words(255)), 8); }
// floor((x * w + y * (256 - w)) / 256).
inline V Mix(V x, V y, V w) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, w), _mm_mullo_epi16(y, _mm_sub_epi16(Words(256), w))), 8);
}

// f on the 16-bit lanes of the low and of the high pixel pair, packed back to bytes.
template <class F>
inline V ByPairs(V s, V d, V r, F f) {
    return Pack(f(Lo(s), Lo(d), Lo(r)), f(Hi(s), Hi(d), Hi(r)));
}

inline V Brighten(V x, const Context& k) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, Words(k.brightenMultiplier)), Words(k.brightenAddend)), 8);
}

// The level applied to the source's opacity, as a lane weight.
inline V LevelledSourceWeight(V s16, const Context& k) {
    return AlphaWeight(Scale(Opacity(BroadcastT(s16)), Words(k.level)));
}

// Each operation: Colour<alpha>(masked source, destination, rule, context) gives four pixels whose colour
// bytes are the result; their T bytes are replaced by the row's.
struct CopyOp {
    static constexpr uint32_t kSlot = OpCopy;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context&) {
        if constexpr (!Alpha) return s;
        return ByPairs(s, d, r, [](V s16, V d16, V) { return Mix(d16, s16, AlphaWeight(BroadcastT(s16))); });
    }
};

struct AddOp {
    static constexpr uint32_t kSlot = OpAdd;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        V t = ByPairs(s, d, r,
                      [&](V s16, V, V) { return Scale(s16, Alpha ? LevelledSourceWeight(s16, k) : Words(k.level)); });
        return _mm_adds_epu8(d, t);
    }
};

struct SubOp {
    static constexpr uint32_t kSlot = OpSub;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        V t = ByPairs(s, d, r,
                      [&](V s16, V, V) { return ScaleUp(s16, Alpha ? LevelledSourceWeight(s16, k) : Words(k.level)); });
        return _mm_subs_epu8(d, t);
    }
};

struct XorOp {
    static constexpr uint32_t kSlot = OpXor;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        V t = ByPairs(s, d, r,
                      [&](V s16, V, V) { return Scale(s16, Alpha ? LevelledSourceWeight(s16, k) : Words(k.level)); });
        return _mm_xor_si128(d, t);
    }
};

struct BrightnessOp {
    static constexpr uint32_t kSlot = OpBrightness;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        return ByPairs(s, d, r, [&](V s16, V d16, V) {
            V t = Brighten(s16, k);
            if constexpr (Alpha) t = Mix(d16, t, AlphaWeight(BroadcastT(s16)));
            return t;
        });
    }
};

struct BlendOp {
    static constexpr uint32_t kSlot = OpBlend;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        return ByPairs(s, d, r, [&](V s16, V d16, V) {
            return Mix(s16, d16, Alpha ? LevelledSourceWeight(s16, k) : Words(k.level));
        });
    }
};

struct BlendLayerOp {
    static constexpr uint32_t kSlot = OpBlendLayer;
    static constexpr bool kKeepsDestT = true;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        return ByPairs(s, d, r, [&](V s16, V d16, V) {
            V dT = BroadcastT(d16);
            V e;
            if constexpr (Alpha) {
                V sourceShare = Scale(Opacity(BroadcastT(s16)), Words(k.level));
                e = Scale(sourceShare, _mm_sub_epi16(Words(256), AlphaWeight(dT)));
            } else {
                e = Scale(Opacity(dT), Words(k.level));
            }
            return Mix(s16, d16, AlphaWeight(e));
        });
    }
};

struct RuleSoftOp {
    static constexpr uint32_t kSlot = OpRuleSoft;
    static constexpr bool kReadsRule = true;
    template <bool Alpha>
    static V Colour(V s, V d, V r, const Context& k) {
        return ByPairs(s, d, r, [&](V s16, V d16, V r16) {
            V t = _mm_add_epi16(BroadcastB(r16), Words(RuleLevel(k.level) - 256));
            V e = _mm_min_epi16(_mm_max_epi16(t, Zero()), Words(255));
            if constexpr (Alpha) e = Scale(e, AlphaWeight(Opacity(BroadcastT(s16))));
            return Mix(s16, d16, AlphaWeight(e));
        });
    }
};

template <AlphaRow Row>
inline V RowTransparency(V s, V d) {
    V ones = _mm_set1_epi8(-1);
    if constexpr (Row == AlphaCopy) return s;
    if constexpr (Row == AlphaAdd)
        return _mm_xor_si128(_mm_adds_epu8(_mm_xor_si128(d, ones), _mm_xor_si128(s, ones)), ones);
    if constexpr (Row == AlphaSubtract) return _mm_adds_epu8(d, _mm_xor_si128(s, ones));
    return d;
}

template <class Op>
constexpr bool KeepsDestT() {
    if constexpr (requires { Op::kKeepsDestT; }) return Op::kKeepsDestT;
    return false;
}
template <class Op>
constexpr bool ReadsRule() {
    if constexpr (requires { Op::kReadsRule; }) return Op::kReadsRule;
    return false;
}

template <class Op, AlphaRow Row, bool Alpha>
void Rows(RowWalk walk, int32_t pairs, int32_t height, const Context& k) {
    constexpr AlphaRow kRow = KeepsDestT<Op>() ? AlphaPreserve : Row;
    const V mask = _mm_set1_epi32(static_cast<int32_t>(k.mask));
    const V colourBytes = _mm_set1_epi32(0x00FFFFFF);
    auto step = [&](V s, V d, V r) {
        V colour = Op::template Colour<Alpha>(_mm_and_si128(s, mask), d, r, k);
        return _mm_or_si128(_mm_and_si128(colour, colourBytes),
                            _mm_andnot_si128(colourBytes, RowTransparency<kRow>(s, d)));
    };
    const int32_t count = pairs * 2;
    for (; height > 0; --height, walk.Next()) {
        uint8_t* d = walk.destination;
        const uint8_t* s = walk.source;
        const uint8_t* r = walk.rule;
        int32_t x = 0;
        for (; x + 4 <= count; x += 4) {
            V rule = Zero();
            if constexpr (ReadsRule<Op>()) rule = _mm_loadu_si128(reinterpret_cast<const V*>(r + 4 * x));
            V* out = reinterpret_cast<V*>(d + 4 * x);
            _mm_storeu_si128(out,
                             step(_mm_loadu_si128(reinterpret_cast<const V*>(s + 4 * x)), _mm_loadu_si128(out), rule));
        }
        if (x < count) {
            V rule = Zero();
            if constexpr (ReadsRule<Op>()) rule = _mm_loadl_epi64(reinterpret_cast<const V*>(r + 4 * x));
            V* out = reinterpret_cast<V*>(d + 4 * x);
            _mm_storel_epi64(out,
                             step(_mm_loadl_epi64(reinterpret_cast<const V*>(s + 4 * x)), _mm_loadl_epi64(out), rule));
        }
    }
}

#else  // the same lane arithmetic, one pixel at a time

inline uint32_t Lane(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
inline uint32_t Transparency(uint32_t pixel) { return pixel >> 24; }
inline uint32_t AlphaWeight(uint32_t x) { return x == 0 ? 0 : x + 1; }
inline uint32_t Scale(uint32_t x, uint32_t w) { return (x * w) >> 8; }
inline uint32_t ScaleUp(uint32_t x, uint32_t w) { return (x * w + 255) >> 8; }
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t w) { return (x * w + y * (256 - w)) >> 8; }
inline uint32_t LevelledSourceWeight(uint32_t s, const Context& k) {
    return AlphaWeight(Scale(255 - Transparency(s), uint32_t(k.level)));
}

template <class F>
inline uint32_t PerLane(F f) {
    return f(0) | f(1) << 8 | f(2) << 16;
}

struct CopyOp {
    static constexpr uint32_t kSlot = OpCopy;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context&) {
        if constexpr (!Alpha) return s;
        uint32_t w = AlphaWeight(Transparency(s));
        return PerLane([&](int c) { return Mix(Lane(d, c), Lane(s, c), w); });
    }
};

struct AddOp {
    static constexpr uint32_t kSlot = OpAdd;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) { return std::min<uint32_t>(255, Lane(d, c) + Scale(Lane(s, c), w)); });
    }
};

struct SubOp {
    static constexpr uint32_t kSlot = OpSub;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) {
            uint32_t t = ScaleUp(Lane(s, c), w);
            return Lane(d, c) > t ? Lane(d, c) - t : 0;
        });
    }
};

struct XorOp {
    static constexpr uint32_t kSlot = OpXor;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) { return Lane(d, c) ^ Scale(Lane(s, c), w); });
    }
};

struct BrightnessOp {
    static constexpr uint32_t kSlot = OpBrightness;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = AlphaWeight(Transparency(s));
        return PerLane([&](int c) {
            uint32_t t = (Lane(s, c) * uint32_t(k.brightenMultiplier) + uint32_t(k.brightenAddend)) >> 8;
            return Alpha ? Mix(Lane(d, c), t, w) : t;
        });
    }
};

struct BlendOp {
    static constexpr uint32_t kSlot = OpBlend;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t w = Alpha ? LevelledSourceWeight(s, k) : uint32_t(k.level);
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

struct BlendLayerOp {
    static constexpr uint32_t kSlot = OpBlendLayer;
    static constexpr bool kKeepsDestT = true;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t e = Alpha ? Scale(Scale(255 - Transparency(s), uint32_t(k.level)), 256 - AlphaWeight(Transparency(d)))
                           : Scale(255 - Transparency(d), uint32_t(k.level));
        uint32_t w = AlphaWeight(e);
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

struct RuleSoftOp {
    static constexpr uint32_t kSlot = OpRuleSoft;
    static constexpr bool kReadsRule = true;
    template <bool Alpha>
    static uint32_t Colour(uint32_t s, uint32_t d, uint32_t r, const Context& k) {
        uint32_t e = uint32_t(std::clamp(int32_t(r & 0xFF) + RuleLevel(k.level) - 256, 0, 255));
        if constexpr (Alpha) e = Scale(e, AlphaWeight(255 - Transparency(s)));
        uint32_t w = AlphaWeight(e);
        return PerLane([&](int c) { return Mix(Lane(s, c), Lane(d, c), w); });
    }
};

template <AlphaRow Row>
inline uint32_t RowTransparency(uint32_t s, uint32_t d) {
    uint32_t sT = Transparency(s);
    uint32_t dT = Transparency(d);
    if constexpr (Row == AlphaCopy) return sT;
    if constexpr (Row == AlphaAdd) return 255 - std::min<uint32_t>(255, 510 - dT - sT);
    if constexpr (Row == AlphaSubtract) return std::min<uint32_t>(255, dT + 255 - sT);
    return dT;
}

template <class Op>
constexpr bool KeepsDestT() {
    if constexpr (requires { Op::kKeepsDestT; }) return Op::kKeepsDestT;
    return false;
}
template <class Op>
constexpr bool ReadsRule() {
    if constexpr (requires { Op::kReadsRule; }) return Op::kReadsRule;
    return false;
}

template <class Op, AlphaRow Row, bool Alpha>
void Rows(RowWalk walk, int32_t pairs, int32_t height, const Context& k) {
    constexpr AlphaRow kRow = KeepsDestT<Op>() ? AlphaPreserve : Row;
    const int32_t count = pairs * 2;
    for (; height > 0; --height, walk.Next()) {
        uint32_t* d = walk.Destination<uint32_t>();
        const uint32_t* s = walk.Source<uint32_t>();
        const uint32_t* r = walk.Rule<uint32_t>();
        for (int32_t x = 0; x < count; ++x) {
            uint32_t rule = 0;
            if constexpr (ReadsRule<Op>()) rule = r[x];
            uint32_t colour = Op::template Colour<Alpha>(s[x] & k.mask, d[x], rule, k);
            d[x] = (colour & 0xFFFFFF) | RowTransparency<kRow>(s[x], d[x]) << 24;
        }
    }
}

#endif

template <class Op, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    if (!SlotLevelInRange32(Op::kSlot, params->level)) return;
    if (height <= 0 || width < 2) return;
    RowWalk walk(destination, source, rule, destinationPitch, sourcePitch, rulePitch);
    Context k = MakeContext(params);
    // Only the source-alpha bit selects a path; the mask always applies.
    if (params->flags & BLEND_SRC_ALPHA) {
        Rows<Op, Row, true>(walk, width / 2, height, k);
    } else {
        Rows<Op, Row, false>(walk, width / 2, height, k);
    }
}

// Above the unit level a blend is the brightness toward white.
template <class, AlphaRow Row>
void BlendKernel(ORVENTIS_PIXEL_OP_PARAMS) {
    if (params->level > 256) {
        Kernel<BrightnessOp, Row>(ORVENTIS_PIXEL_OP_ARGS);
    } else {
        Kernel<BlendOp, Row>(ORVENTIS_PIXEL_OP_ARGS);
    }
}

}  // namespace

ORVENTIS_DEFINE_ROW_KERNELS(OpCopy32Mmx, Kernel, CopyOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBrightness32Mmx, Kernel, BrightnessOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlend32Mmx, BlendKernel, BlendOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpAdd32Mmx, Kernel, AddOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpSub32Mmx, Kernel, SubOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleSoft32Mmx, Kernel, RuleSoftOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpXor32Mmx, Kernel, XorOp)
void OpBlendLayer32Mmx(ORVENTIS_PIXEL_OP_PARAMS) { Kernel<BlendLayerOp, AlphaPreserve>(ORVENTIS_PIXEL_OP_ARGS); }
