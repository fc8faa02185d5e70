// The plain 32-bit kernels: one pixel at a time, every product through MulDiv255Table and LevelScaleTable.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "pixelops/kernel_frame.h"
#include "pixelops/kernels32.h"
#include "pixelops/pixel_tables.h"

namespace {

// The mask is kept as given, T byte included, because the operations take transparency from the
// unmasked source.
struct Context {
    int32_t level;
    uint32_t mask;
};

inline uint32_t Channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
inline uint32_t Transparency(uint32_t pixel) { return pixel >> 24; }
// Both arguments index the table unchecked, so callers pass channel bytes, or 255 minus a byte.
inline uint32_t MD(uint32_t a, uint32_t b) { return MulDiv255Table[a][b]; }
// The level picks the table row directly; Kernel refuses a level outside the slot's range before
// any pixel gets here.
inline uint32_t LS(int32_t level, uint32_t x) { return LevelScaleTable[level][x]; }

// Source weight e over the destination, both rounded down on their own.
inline uint32_t Mix(uint32_t e, uint32_t s, uint32_t d) { return MD(e, s) + MD(255 - e, d); }

// The source moved toward black (level below 256) or white (above).
inline uint32_t Brighten(int32_t level, uint32_t x) {
    if (level <= 256) return LS(level, x);
    // The two rows always add up to 256: level 384 uses row 128 for the source and row 128 for
    // white, and level 512 uses row 0 and row 256.
    return LS(512 - level, x) + LS(level - 256, 255);
}

template <class F>
inline uint32_t PerChannel(F f) {
    // Leaves the top byte 0, so Rows can OR the transparency in without clearing it first.
    return f(0) | f(1) << 8 | f(2) << 16;
}

// Each operation: Colour<alpha>(masked source, source, destination, rule, context) gives the three colour
// bytes. kSlot picks the level range; kKeepsDestinationT marks the one kernel that keeps T in every row.
struct CopyOp {
    static constexpr uint32_t kSlot = OpCopy;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context&) {
        if constexpr (!Alpha) return sm & 0xFFFFFF;
        // Read from the unmasked pixel, since the mask may clear the T byte. A transparency of 64
        // weights the source by 191 and the destination by 64.
        uint32_t sT = Transparency(s);
        return PerChannel([&](int c) { return MD(255 - sT, Channel(sm, c)) + MD(sT, Channel(d, c)); });
    }
};

// The scaled source of add, subtract and XOR: the level first, then the source's opacity.
template <bool Alpha>
inline uint32_t ScaledSource(uint32_t sm, uint32_t s, int c, const Context& k) {
    uint32_t t = LS(k.level, Channel(sm, c));
    if constexpr (Alpha) t = MD(255 - Transparency(s), t);
    return t;
}

struct AddOp {
    static constexpr uint32_t kSlot = OpAdd;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context& k) {
        // The clamp keeps a sum from carrying into the next channel: 200 + 100 is stored as 255.
        return PerChannel(
            [&](int c) { return std::min<uint32_t>(255, Channel(d, c) + ScaledSource<Alpha>(sm, s, c, k)); });
    }
};

struct SubOp {
    static constexpr uint32_t kSlot = OpSub;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context& k) {
        return PerChannel([&](int c) {
            uint32_t dc = Channel(d, c);
            uint32_t t = ScaledSource<Alpha>(sm, s, c, k);
            // The test comes before the subtraction because the values are unsigned: 50 - 80 must
            // end at 0, not wrap.
            return dc > t ? dc - t : 0;
        });
    }
};

struct XorOp {
    static constexpr uint32_t kSlot = OpXor;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context& k) {
        // XOR of two bytes is again a byte, so no clamp is needed.
        return PerChannel([&](int c) { return Channel(d, c) ^ ScaledSource<Alpha>(sm, s, c, k); });
    }
};

struct BrightnessOp {
    static constexpr uint32_t kSlot = OpBrightness;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t sT = Transparency(s);
        return PerChannel([&](int c) {
            uint32_t t = Brighten(k.level, Channel(sm, c));
            // The brightened source is mixed in by its opacity; the destination itself is not
            // brightened.
            if constexpr (Alpha) t = MD(255 - sT, t) + MD(sT, Channel(d, c));
            return t;
        });
    }
};

struct BlendOp {
    static constexpr uint32_t kSlot = OpBlend;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t rule, const Context& k) {
        // Must come first: above 256 the row 256 - level below would be negative.
        if (k.level > 256) return BrightnessOp::Colour<Alpha>(sm, s, d, rule, k);
        if constexpr (!Alpha) {
            // The two rows are complementary: level 64 takes the source from row 64 and the
            // destination from row 192.
            return PerChannel([&](int c) { return LS(k.level, Channel(sm, c)) + LS(256 - k.level, Channel(d, c)); });
        }
        uint32_t e = LS(k.level, 255 - Transparency(s));
        return PerChannel([&](int c) { return Mix(e, Channel(sm, c), Channel(d, c)); });
    }
};

struct BlendLayerOp {
    static constexpr uint32_t kSlot = OpBlendLayer;
    static constexpr bool kKeepsDestinationT = true;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint32_t opacity = 255 - Transparency(d);
        // The two opacities are multiplied before the level is applied, while the MMX set applies
        // the level to the source's opacity first; the roundings therefore differ.
        if constexpr (Alpha) opacity = MD(opacity, 255 - Transparency(s));
        uint32_t e = LS(k.level, opacity);
        return PerChannel([&](int c) { return Mix(e, Channel(sm, c), Channel(d, c)); });
    }
};

struct RuleSoftOp {
    static constexpr uint32_t kSlot = OpRuleSoft;
    static constexpr bool kReadsRule = true;
    static constexpr bool kTestsAlphaBitOnly = true;
    template <bool Alpha>
    static uint32_t Colour(uint32_t sm, uint32_t s, uint32_t d, uint32_t rule, const Context& k) {
        // Rule 100 at level 200 gives a source weight of 44. The level comes from a 16-bit field,
        // so the sum cannot overflow before the clamp.
        uint32_t e = static_cast<uint32_t>(std::clamp<int32_t>(int32_t(rule & 0xFF) + k.level - 256, 0, 255));
        if constexpr (Alpha) e = MD(e, 255 - Transparency(s));
        return PerChannel([&](int c) { return Mix(e, Channel(sm, c), Channel(d, c)); });
    }
};

template <class Op>
constexpr bool TestsAlphaBitOnly() {
    // An operation without the constant falls through to false, so only an exception has to
    // declare it.
    if constexpr (requires { Op::kTestsAlphaBitOnly; }) return Op::kTestsAlphaBitOnly;
    return false;
}

// Mask and alpha are template parameters, so the inner loop does not test any option per pixel.
template <class Op, AlphaRow Row, bool Mask, bool Alpha>
void Rows(RowWalk walk, int32_t width, int32_t height, const Context& k) {
    constexpr AlphaRow kRow = KeepsDestinationT<Op>() ? AlphaPreserve : Row;
    do {
        uint32_t* d = walk.Destination<uint32_t>();
        const uint32_t* s = walk.Source<uint32_t>();
        const uint32_t* r = walk.Rule<uint32_t>();
        // A raw copy is right only when nothing changes a pixel: colour and transparency both come
        // from the source, with no mask or alpha. In a do-while loop, continue jumps to the
        // condition, so NextRow still advances the pointers.
        if constexpr (std::is_same_v<Op, CopyOp> && Row == AlphaCopy && !Mask && !Alpha) {
            std::memcpy(d, s, size_t(width) * 4);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            // Both pixels are read before the store, because the colour and the transparency each
            // need the old destination.
            uint32_t sp = s[x];
            uint32_t dp = d[x];
            uint32_t sm = Mask ? sp & k.mask : sp;
            uint32_t rule = 0;
            if constexpr (ReadsRule<Op>()) rule = r[x];
            d[x] = Op::template Colour<Alpha>(sm, sp, dp, rule, k) | RowTransparency32<kRow>(sp, dp) << 24;
        }
    } while (walk.NextRow(height));
}

template <class Op, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    if (!SlotLevelInRange32(Op::kSlot, params->level)) return;
    // Rows draws its first row untested, and memcpy would turn a negative width into a huge size,
    // so empty rectangles must stop here.
    if (height <= 0 || width <= 0) return;
    // A pitch that is not a multiple of a pixel is rounded toward zero.
    RowWalk walk(destination, source, rule, destinationPitch / 4 * 4, sourcePitch / 4 * 4, rulePitch);
    Context k{params->level, params->colorMask};
    // Keeps bits 16 to 23 only, so BLEND_NO_SHORTCUT in bit 28 has no influence on the choice
    // below.
    uint32_t options = params->flags & kBlendOptionMask;
    // Here the mask always applies and other option bits, such as BLEND_RULE_INVERT, are ignored.
    if constexpr (TestsAlphaBitOnly<Op>()) {
        if (options & BLEND_SRC_ALPHA) {
            Rows<Op, Row, true, true>(walk, width, height, k);
        } else {
            Rows<Op, Row, true, false>(walk, width, height, k);
        }
        return;
    }
    // The whole option field must match: BLEND_SRC_ALPHA together with BLEND_RULE_INVERT lands in
    // the default, with neither mask nor alpha. The colour mask is applied only when
    // BLEND_COLOR_KEY is set.
    switch (options) {
        case BLEND_SRC_ALPHA | BLEND_COLOR_KEY:
            Rows<Op, Row, true, true>(walk, width, height, k);
            break;
        case BLEND_COLOR_KEY:
            Rows<Op, Row, true, false>(walk, width, height, k);
            break;
        case BLEND_SRC_ALPHA:
            Rows<Op, Row, false, true>(walk, width, height, k);
            break;
        default:
            Rows<Op, Row, false, false>(walk, width, height, k);
            break;
    }
}

}  // namespace

// These functions fill PixelOpTable32. They take any positive width, so they also draw the odd
// column that the MMX set leaves.
ORVENTIS_DEFINE_ROW_KERNELS(OpCopy32, Kernel, CopyOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBrightness32, Kernel, BrightnessOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlend32, Kernel, BlendOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpAdd32, Kernel, AddOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpSub32, Kernel, SubOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleSoft32, Kernel, RuleSoftOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpXor32, Kernel, XorOp)
void OpBlendLayer32(ORVENTIS_PIXEL_OP_PARAMS) { Kernel<BlendLayerOp, AlphaPreserve>(ORVENTIS_PIXEL_OP_ARGS); }
