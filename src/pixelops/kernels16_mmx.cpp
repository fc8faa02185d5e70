// The MMX set of 16-bit kernels: groups of pixels in 16-bit lanes with branch-free masks, then the rest of a
// row one pixel at a time; every pixel equals the plain set's. On x86-64 a group is eight pixels in an SSE2
// register (then four); elsewhere every pixel takes the one-pixel step.
#include <cstring>
#include <type_traits>

#include "pixelops/kernels16.h"
#include "pixelops/kernels16_ops.h"

#if defined(__SSE2__) && !defined(ORVENTIS_PORTABLE_KERNELS)
#define ORVENTIS_KERNELS_SSE2 1
#include <emmintrin.h>
#endif

namespace {

using namespace kernels16;

#if ORVENTIS_KERNELS_SSE2

using V = __m128i;

// The cast keeps the low 16 bits, so a mask such as 0x8000 arrives as its bit pattern although the
// lane is signed.
inline V Words(int32_t w) { return _mm_set1_epi16(static_cast<int16_t>(w)); }
inline V Zero() { return _mm_setzero_si128(); }
// Works bit by bit, so a mask lane must be all ones or all zeros; anything between would mix the
// bits of a and b.
inline V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
// All ones in lanes whose bit 15 is set.
inline V Flagged(V x) { return _mm_srai_epi16(x, 15); }

// The call's constants spread over all lanes, built once per run so that the row loop only reads
// them.
struct Lanes {
    V level;
    V key;
    V destKey;
    V mask;
    V ruleXor;
    V ruleLevel;  // RuleLevel(level) - 32

    explicit Lanes(const Context& k)
        : level(Words(k.level)),
          key(Words(k.key)),
          destKey(Words(k.destKey)),
          mask(Words(k.mask)),
          ruleXor(Words(k.ruleXor)),
          ruleLevel(Words(RuleLevel(k.level) - 32)) {}
};

// f(source channel, destination channel) on the three 5-bit channels, put back in place.
template <class F>
inline V Channels(V s, V d, F f) {
    // f must answer 0 to 31 in each lane: the results are shifted back without a mask, so a larger
    // value would spill into the next channel. Bit 15 of both inputs is dropped and comes out
    // clear, which lets callers OR in their own.
    V five = Words(31);
    V blue = f(_mm_and_si128(s, five), _mm_and_si128(d, five));
    V green = f(_mm_and_si128(_mm_srli_epi16(s, 5), five), _mm_and_si128(_mm_srli_epi16(d, 5), five));
    V red = f(_mm_and_si128(_mm_srli_epi16(s, 10), five), _mm_and_si128(_mm_srli_epi16(d, 10), five));
    return _mm_or_si128(blue, _mm_or_si128(_mm_slli_epi16(green, 5), _mm_slli_epi16(red, 10)));
}

// floor((s * w + d * (32 - w)) / 32) as d + floor((s - d) * w / 32): the arithmetic shift rounds down.
inline V WeightChannel(V s, V d, V w) {
    // The product stays within 31 * 32 = 992 either way, so 16 bits hold it. With s = 10, d = 21,
    // w = 8 it is -88, shifted to -3, giving 18, the same as floor(584 / 32). A logical shift
    // would break every case where s is below d.
    return _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), w), 5));
}
inline V Weighted(V s, V d, V w) {
    return Channels(s, d, [&](V a, V b) { return WeightChannel(a, b, w); });
}
inline V Colour(V s) { return _mm_and_si128(s, Words(0x7FFF)); }

// Answers bit 15 alone, with the other bits clear, to be ORed onto a colour whose bit 15 is clear.
template <AlphaRow Row>
inline V Bit15(V s, V d) {
    if constexpr (Row == AlphaCopy) return _mm_and_si128(s, Words(0x8000));
    if constexpr (Row == AlphaAdd) return Zero();
    if constexpr (Row == AlphaSubtract) return Words(0x8000);
    return _mm_andnot_si128(d, Words(0x8000));
}

inline V FloorScaled(V a, const Lanes& l) { return _mm_srli_epi16(_mm_mullo_epi16(a, l.level), 5); }
// Rounds up so that a subtraction using it rounds down as a whole: a = 20 at level 10 is 6.25,
// taken as 7, and 9 - 7 = 2 is the floor of 2.75. FloorScaled gives 6 for the same input.
inline V CeilScaled(V a, const Lanes& l) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, l.level), Words(31)), 5);
}
inline V Added(V a, V b, const Lanes& l) { return _mm_min_epi16(_mm_add_epi16(b, FloorScaled(a, l)), Words(31)); }
// The unsigned saturating subtraction stops at 0 where the source takes away more than the
// destination has.
inline V Subtracted(V a, V b, const Lanes& l) { return _mm_subs_epu16(b, CeilScaled(a, l)); }

// Each group operation: Group<row>(source, old destination, rule, lanes) gives the written words.
struct CopyGroup : CopyOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes&) {
        return _mm_or_si128(Colour(s), Bit15<Row>(s, d));
    }
};

struct XorGroup : XorOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes&) {
        return _mm_or_si128(Colour(_mm_xor_si128(s, d)), Bit15<Row>(s, d));
    }
};

// In the copy and subtract rows the mask also covers bit 15, so a mask without that bit clears it;
// in the other two rows bit 15 is set after masking.
struct AndMaskGroup : AndMaskOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        if constexpr (Row == AlphaCopy) return _mm_and_si128(s, l.mask);
        if constexpr (Row == AlphaSubtract) return _mm_and_si128(_mm_or_si128(s, Words(0x8000)), l.mask);
        return _mm_or_si128(Colour(_mm_and_si128(s, l.mask)), Bit15<Row>(s, d));
    }
};

struct AddGroup : AddOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        return _mm_or_si128(Channels(s, d, [&](V a, V b) { return Added(a, b, l); }), Bit15<Row>(s, d));
    }
};

struct SubGroup : SubOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        return _mm_or_si128(Channels(s, d, [&](V a, V b) { return Subtracted(a, b, l); }), Bit15<Row>(s, d));
    }
};

// Where the source's bit 15 is clear, the destination is masked to 0 before the addition, so the
// scaled source replaces it. At level 16, source 20 over destination 15 gives 25 when flagged and
// 10 when not.
struct AddFlaggedGroup : AddFlaggedOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V flagged = Flagged(s);
        V colour = Channels(s, d, [&](V a, V b) { return Added(a, _mm_and_si128(b, flagged), l); });
        return _mm_or_si128(colour, Bit15<Row>(s, d));
    }
};

// Subtracts only where the source is flagged; elsewhere the scaled source is written and the old
// colour is lost.
struct SubFlaggedGroup : SubFlaggedOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V flagged = Flagged(s);
        V colour = Channels(s, d, [&](V a, V b) { return Select(flagged, Subtracted(a, b, l), FloorScaled(a, l)); });
        return _mm_or_si128(colour, Bit15<Row>(s, d));
    }
};

// Holds for levels up to 32 only: at 34 a channel of 31 would become 32 and run into its
// neighbour. BrightnessKernel sends higher levels to LightenGroup.
struct BrightnessGroup : BrightnessOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        return _mm_or_si128(Channels(s, d, [&](V a, V) { return FloorScaled(a, l); }), Bit15<Row>(s, d));
    }
};

// Blends towards white, the source's weight falling from 32 at level 32 to 0 at level 64. At level
// 40 the weight is 24, and a channel of 8 becomes floor((8 * 24 + 31 * 8) / 32) = 13.
struct LightenGroup : LightenOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V weight = _mm_sub_epi16(Words(64), l.level);
        return _mm_or_si128(Weighted(s, Words(0x7FFF), weight), Bit15<Row>(s, d));
    }
};

struct BlendGroup : BlendOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        return _mm_or_si128(Weighted(s, d, l.level), Bit15<Row>(s, d));
    }
};

// A flagged destination pixel contributes no colour: weight 32 takes the source whole. Other
// pixels blend at the level.
struct BlendLayerGroup : BlendLayerOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V weight = Select(Flagged(d), Words(32), l.level);
        return _mm_or_si128(Weighted(s, d, weight), Bit15<Row>(s, d));
    }
};

// Blends only where the destination's colour, bit 15 ignored, equals destKey; elsewhere the source
// replaces it.
struct BlendOnKeyGroup : BlendOnKeyOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V onKey = _mm_cmpeq_epi16(Colour(d), l.destKey);
        V weight = Select(onKey, l.level, Words(32));
        return _mm_or_si128(Weighted(s, d, weight), Bit15<Row>(s, d));
    }
};

struct BlendFlaggedGroup : BlendFlaggedOp {
    // Compares the whole word, bit 15 included, unlike the key test in SkipLanes. GroupStep
    // applies it on top of the skip mode.
    static V GroupSkips(V s, const Lanes& l) { return _mm_cmpeq_epi16(s, l.key); }
    template <AlphaRow Row>
    static V Group(V s, V d, V, const Lanes& l) {
        V weight = Select(Flagged(s), l.level, Words(32));
        return _mm_or_si128(Weighted(s, d, weight), Bit15<Row>(s, d));
    }
};

struct RuleSoftGroup : RuleSoftOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V rule, const Lanes& l) {
        // The comparison gives -1 where r is above 0, so subtracting it maps 1..31 to 2..32 and
        // leaves 0 alone; the weight can thus reach a full 32. With ruleLevel -5, r = 20 becomes
        // 21 and then weight 16, while r = 0 is clamped to 0.
        V r = _mm_and_si128(_mm_xor_si128(rule, l.ruleXor), Words(31));
        V raised = _mm_sub_epi16(r, _mm_cmpgt_epi16(r, Zero()));
        V weight = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(raised, l.ruleLevel), Zero()), Words(32));
        return _mm_or_si128(Weighted(s, d, weight), Bit15<Row>(s, d));
    }
};

struct RuleHardGroup : RuleHardOp {
    template <AlphaRow Row>
    static V Group(V s, V d, V rule, const Lanes& l) {
        V r = _mm_and_si128(_mm_xor_si128(rule, l.ruleXor), Words(31));
        // Strictly greater: level 0 takes no source colour, 16 takes it for r from 0 to 15, and 32
        // takes it everywhere. Bit 15 follows the row even where the destination's colour stays.
        V takes = _mm_cmpgt_epi16(l.level, r);
        return _mm_or_si128(Select(takes, Colour(s), Colour(d)), Bit15<Row>(s, d));
    }
};

template <SkipMode Mode>
inline V SkipLanes(V s, const Lanes& l) {
    if constexpr (Mode == SkipMode::Both) return _mm_or_si128(Flagged(s), _mm_cmpeq_epi16(Colour(s), l.key));
    if constexpr (Mode == SkipMode::Key) return _mm_cmpeq_epi16(Colour(s), l.key);
    if constexpr (Mode == SkipMode::Alpha) return Flagged(s);
    return Zero();
}

// Finds GroupSkips by name and signature, so renaming it in an operation would drop its skip
// without a compile error.
template <class Op>
constexpr bool HasGroupSkip() {
    return requires(V s, const Lanes& l) { Op::GroupSkips(s, l); };
}

// Computes every lane, then puts the old destination back in the skipped ones, because the store
// writes the whole group.
template <class Op, AlphaRow Row, SkipMode Mode>
inline V GroupStep(V s, V d, V rule, const Lanes& l) {
    V out = Op::template Group<Row>(s, d, rule, l);
    if constexpr (Mode != SkipMode::None || HasGroupSkip<Op>()) {
        V skip = SkipLanes<Mode>(s, l);
        if constexpr (HasGroupSkip<Op>()) skip = _mm_or_si128(skip, Op::GroupSkips(s, l));
        out = Select(skip, d, out);
    }
    return out;
}

// Each operation derives from its one-pixel counterpart, so the row tail and the ReadsRule trait
// come from the base. Width 15 runs as one group of eight, one of four and three single pixels. At
// least one row is required, as the loop tests the height only after drawing.
template <class Op, AlphaRow Row, SkipMode Mode>
struct MmxRows {
    static void Run(RowWalk walk, int32_t width, int32_t height, const Context& k) {
        const Lanes l(k);
        do {
            uint8_t* d = walk.destination;
            const uint8_t* s = walk.source;
            const uint8_t* r = walk.rule;
            // A plain copy needs nothing from the old destination. The two rows must not overlap,
            // as memcpy requires; continue still evaluates the loop condition, so NextRow
            // advances.
            if constexpr (std::is_same_v<Op, CopyGroup> && Row == AlphaCopy && Mode == SkipMode::None) {
                std::memcpy(d, s, size_t(width) * 2);
                continue;
            }
            int32_t x = 0;
            for (; x + 8 <= width; x += 8) {
                V rule = Zero();
                // Loaded only for operations that read a rule, since the pointer may be null for
                // the rest. The loads are unaligned because a clipped row can start at any pixel.
                if constexpr (ReadsRule<Op>()) rule = _mm_loadu_si128(reinterpret_cast<const V*>(r + 2 * x));
                V* out = reinterpret_cast<V*>(d + 2 * x);
                V group = GroupStep<Op, Row, Mode>(_mm_loadu_si128(reinterpret_cast<const V*>(s + 2 * x)),
                                                   _mm_loadu_si128(out), rule, l);
                _mm_storeu_si128(out, group);
            }
            // Fewer than eight pixels are left, so this runs at most once. It loads and stores
            // just 8 bytes, leaving pixels beyond the row untouched.
            if (x + 4 <= width) {
                V rule = Zero();
                if constexpr (ReadsRule<Op>()) rule = _mm_loadl_epi64(reinterpret_cast<const V*>(r + 2 * x));
                V* out = reinterpret_cast<V*>(d + 2 * x);
                V group = GroupStep<Op, Row, Mode>(_mm_loadl_epi64(reinterpret_cast<const V*>(s + 2 * x)),
                                                   _mm_loadl_epi64(out), rule, l);
                _mm_storel_epi64(out, group);
                x += 4;
            }
            // Typed pointers from the row's start: x counts pixels here, whereas the byte pointers
            // above needed 2 * x.
            uint16_t* dp = walk.Destination<uint16_t>();
            const uint16_t* sp = walk.Source<uint16_t>();
            const uint16_t* rp = walk.Rule<uint16_t>();
            for (; x < width; ++x) {
                uint32_t rule = 0;
                if constexpr (ReadsRule<Op>()) rule = rp[x];
                Step<Op, Row, Mode>(dp[x], sp[x], rule, k);
            }
        } while (walk.NextRow(height));
    }
};

#else  // every pixel takes the one-pixel step

using CopyGroup = CopyOp;
using XorGroup = XorOp;
using AndMaskGroup = AndMaskOp;
using AddGroup = AddOp;
using SubGroup = SubOp;
using AddFlaggedGroup = AddFlaggedOp;
using SubFlaggedGroup = SubFlaggedOp;
using BrightnessGroup = BrightnessOp;
using LightenGroup = LightenOp;
using BlendGroup = BlendOp;
using BlendLayerGroup = BlendLayerOp;
using BlendOnKeyGroup = BlendOnKeyOp;
using BlendFlaggedGroup = BlendFlaggedOp;
using RuleSoftGroup = RuleSoftOp;
using RuleHardGroup = RuleHardOp;

// Keeps the same template shape, so the definitions below build unchanged without SSE2.
template <class Op, AlphaRow Row, SkipMode Mode>
struct MmxRows : PlainRows<Op, Row, Mode> {};

#endif

// Row is fixed here at compile time; the skip mode is left for RunKernel to supply to MmxRows.
template <class Op, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    RunKernel<Op, MmxRows, Row>(ORVENTIS_PIXEL_OP_ARGS);
}

}  // namespace

// Expanded outside the unnamed namespace, so the four functions can be linked from other files.
ORVENTIS_DEFINE_ROW_KERNELS(OpLighten16Mmx, Kernel, LightenGroup)

namespace {

// Levels above 32 go to the lightening kernel of the same row, with the same arguments.
template <class, AlphaRow Row>
void BrightnessKernel(ORVENTIS_PIXEL_OP_PARAMS) {
    // Both kernels return the source colour at level 32, so the switch leaves no jump in
    // brightness. The operation passed as the first template argument is ignored; it only fills
    // the macro's slot.
    if (params->level > 32) {
        Kernel<LightenGroup, Row>(ORVENTIS_PIXEL_OP_ARGS);
    } else {
        Kernel<BrightnessGroup, Row>(ORVENTIS_PIXEL_OP_ARGS);
    }
}

}  // namespace

ORVENTIS_DEFINE_ROW_KERNELS(OpCopy16Mmx, Kernel, CopyGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpBrightness16Mmx, BrightnessKernel, BrightnessGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlend16Mmx, Kernel, BlendGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpAdd16Mmx, Kernel, AddGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpSub16Mmx, Kernel, SubGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleSoft16Mmx, Kernel, RuleSoftGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleHard16Mmx, Kernel, RuleHardGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpAddFlagged16Mmx, Kernel, AddFlaggedGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpSubFlagged16Mmx, Kernel, SubFlaggedGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendFlagged16Mmx, Kernel, BlendFlaggedGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpXor16Mmx, Kernel, XorGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendLayer16Mmx, Kernel, BlendLayerGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendOnKey16Mmx, Kernel, BlendOnKeyGroup)
ORVENTIS_DEFINE_ROW_KERNELS(OpAndMask16Mmx, Kernel, AndMaskGroup)
