#pragma once
// The 16-bit operations one pixel at a time: the plain set, and the MMX set's last width mod 4 pixels.
// Channel arithmetic goes through Spread555Table and one 1024-byte table row chosen once per call.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pixelops/kernel_frame.h"
#include "pixelops/kernel_names.h"
#include "pixelops/pixel_tables.h"

namespace kernels16 {

enum class SkipMode { None, Alpha, Key, Both };

// The option byte as a whole picks the mode; any other bit in it turns skipping off.
constexpr SkipMode SkipModeOf(uint32_t options) {
    switch (options) {
        case BLEND_SRC_ALPHA | BLEND_COLOR_KEY:
            return SkipMode::Both;
        case BLEND_COLOR_KEY:
            return SkipMode::Key;
        case BLEND_SRC_ALPHA:
            return SkipMode::Alpha;
        default:
            return SkipMode::None;
    }
}

struct Context {
    int32_t level = 0;
    uint16_t key = 0;      // source key, low 15 bits
    uint16_t destKey = 0;  // low 15 bits
    uint16_t mask = 0;
    uint16_t ruleXor = 0;  // the low 5 bits count
    const uint8_t* addRow = nullptr;
    const uint8_t* subRow = nullptr;
    const uint8_t* blendRow = nullptr;
    const uint8_t* lightenRow = nullptr;  // Blend5Table row 64 - level, white as the destination
};

inline const uint8_t* TableRow(const uint8_t (&table)[32][32]) { return &table[0][0]; }

inline Context MakeContext(const BlendParams* params) {
    Context k;
    k.level = params->level;
    k.key = params->sourceKey & 0x7FFF;
    k.destKey = params->destKey & 0x7FFF;
    k.mask = static_cast<uint16_t>(params->colorMask);
    k.ruleXor = static_cast<uint16_t>(params->ruleXor[0] & 31);
    int32_t level = k.level;
    if (level >= 0 && level <= 64) k.addRow = TableRow(Add5Table[level]);
    if (level >= 0 && level <= 32) {
        k.subRow = TableRow(Sub5Table[level]);
        k.blendRow = TableRow(Blend5Table[level]);
    }
    if (level >= 32 && level <= 64) k.lightenRow = TableRow(Blend5Table[64 - level]);
    return k;
}

// Three channel look-ups in a 1024-byte row, one per 10-bit lane of the index word.
inline uint16_t LookupLanes(const uint8_t* row, uint32_t index) {
    return static_cast<uint16_t>(row[index & 0x3FF] | row[(index >> 10) & 0x3FF] << 5 |
                                 row[(index >> 20) & 0x3FF] << 10);
}
// Indexed by source channel * 32 + destination channel.
inline uint16_t Lookup(const uint8_t* row, uint32_t s, uint32_t d) {
    return LookupLanes(row, Spread555Table[s & 0x7FFF] << 5 | Spread555Table[d & 0x7FFF]);
}
// The same with destination channels of 0.
inline uint16_t LookupAlone(const uint8_t* row, uint32_t s) {
    return LookupLanes(row, Spread555Table[s & 0x7FFF] << 5);
}
inline uint16_t Weighted(int32_t sourceWeight, uint32_t s, uint32_t d) {
    return Lookup(TableRow(Blend5Table[sourceWeight]), s, d);
}

template <AlphaRow Row>
inline uint16_t Bit15(uint32_t s, uint32_t d) {
    if constexpr (Row == AlphaCopy) return s & 0x8000;
    if constexpr (Row == AlphaAdd) return 0;
    if constexpr (Row == AlphaSubtract) return 0x8000;
    return ~d & 0x8000;
}

inline int32_t RuleValue(uint32_t rule, const Context& k) { return (rule ^ k.ruleXor) & 31; }

// Each operation: Pixel<row>(source, old destination, rule, context) gives the written word. kSlot picks the
// level range and the skip rules unless the operation states its own.
struct CopyOp {
    static constexpr uint32_t kSlot = OpCopy;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context&) {
        return (s & 0x7FFF) | Bit15<Row>(s, d);
    }
};

struct XorOp {
    static constexpr uint32_t kSlot = OpXor;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context&) {
        return ((s ^ d) & 0x7FFF) | Bit15<Row>(s, d);
    }
};

struct AndMaskOp {
    static constexpr uint32_t kSlot = OpAndMask;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        if constexpr (Row == AlphaCopy) return s & k.mask;
        if constexpr (Row == AlphaSubtract) return (s | 0x8000) & k.mask;
        return (s & k.mask & 0x7FFF) | Bit15<Row>(s, d);
    }
};

// An operation that is one look-up of both channels in the call's row of a table.
template <uint32_t Slot, const uint8_t* Context::*TableRowOf>
struct TableRowOp {
    static constexpr uint32_t kSlot = Slot;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        return Lookup(k.*TableRowOf, s, d) | Bit15<Row>(s, d);
    }
};

using AddOp = TableRowOp<OpAdd, &Context::addRow>;
using SubOp = TableRowOp<OpSub, &Context::subRow>;
using BlendOp = TableRowOp<OpBlend, &Context::blendRow>;

// The flagged forms: bit 15 of the source chooses between the operation and the scaled source alone, so the
// only skip they know is the key.
constexpr SkipMode FlaggedSkipModeOf(uint32_t options) {
    return options == BLEND_COLOR_KEY ? SkipMode::Key : SkipMode::None;
}

struct AddFlaggedOp {
    static constexpr uint32_t kSlot = OpAddFlagged;
    static constexpr SkipMode SkipModeFor(uint32_t options) { return FlaggedSkipModeOf(options); }
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint16_t colour = (s & 0x8000) ? Lookup(k.addRow, s, d) : LookupAlone(k.addRow, s);
        return colour | Bit15<Row>(s, d);
    }
};

struct SubFlaggedOp {
    static constexpr uint32_t kSlot = OpSubFlagged;
    static constexpr SkipMode SkipModeFor(uint32_t options) { return FlaggedSkipModeOf(options); }
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint16_t colour = (s & 0x8000) ? Lookup(k.subRow, s, d) : LookupAlone(k.addRow, s);
        return colour | Bit15<Row>(s, d);
    }
};

struct BrightnessOp {
    static constexpr uint32_t kSlot = OpBrightness;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        return LookupAlone(k.addRow, s) | Bit15<Row>(s, d);
    }
};

// Brightness above level 32 as a blend toward white.
struct LightenOp {
    static constexpr uint32_t kSlot = OpBrightness;
    static constexpr bool LevelOk(int32_t level) { return level >= 32 && level <= 64; }
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        return Lookup(k.lightenRow, s, 0x7FFF) | Bit15<Row>(s, d);
    }
};

struct BlendLayerOp {
    static constexpr uint32_t kSlot = OpBlendLayer;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint16_t colour = (d & 0x8000) ? (s & 0x7FFF) : Lookup(k.blendRow, s, d);
        return colour | Bit15<Row>(s, d);
    }
};

struct BlendOnKeyOp {
    static constexpr uint32_t kSlot = OpBlendOnKey;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint16_t colour = (d & 0x7FFF) == k.destKey ? Lookup(k.blendRow, s, d) : (s & 0x7FFF);
        return colour | Bit15<Row>(s, d);
    }
};

// Flagged source pixels are blended, others copied; an unflagged pixel equal to the key is left alone.
struct BlendFlaggedOp {
    static constexpr uint32_t kSlot = OpBlendFlagged;
    static constexpr SkipMode SkipModeFor(uint32_t) { return SkipMode::None; }
    static bool Skips(uint32_t s, const Context& k) { return s == k.key; }
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t, const Context& k) {
        uint16_t colour = (s & 0x8000) ? Lookup(k.blendRow, s, d) : (s & 0x7FFF);
        return colour | Bit15<Row>(s, d);
    }
};

// Weights 0 to 32 over a band of 32 levels; a level past 0 or 64 changes no weight.
inline int32_t RuleLevel(int32_t level) { return std::clamp(level, int32_t{0}, int32_t{64}); }

struct RuleSoftOp {
    static constexpr uint32_t kSlot = OpRuleSoft;
    static constexpr bool kReadsRule = true;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t rule, const Context& k) {
        int32_t r = RuleValue(rule, k);
        int32_t raised = r == 0 ? 0 : r + 1;
        int32_t weight = std::clamp(raised + RuleLevel(k.level) - 32, 0, 32);
        return Weighted(weight, s, d) | Bit15<Row>(s, d);
    }
};

struct RuleHardOp {
    static constexpr uint32_t kSlot = OpRuleHard;
    static constexpr bool kReadsRule = true;
    template <AlphaRow Row>
    static uint16_t Pixel(uint32_t s, uint32_t d, uint32_t rule, const Context& k) {
        uint16_t colour = RuleValue(rule, k) < k.level ? (s & 0x7FFF) : (d & 0x7FFF);
        return colour | Bit15<Row>(s, d);
    }
};

template <class Op>
constexpr bool LevelOk(int32_t level) {
    if constexpr (requires { Op::LevelOk(level); }) {
        return Op::LevelOk(level);
    } else {
        return SlotLevelInRange16(Op::kSlot, level);
    }
}

template <class Op>
constexpr SkipMode SkipModeFor(uint32_t flags) {
    uint32_t options = flags & kBlendOptionMask;
    if constexpr (requires { Op::SkipModeFor(options); }) {
        return Op::SkipModeFor(options);
    } else {
        return SkipModeOf(options);
    }
}

template <class Op>
constexpr bool HasOwnSkip() {
    return requires(uint32_t s, const Context& k) { Op::Skips(s, k); };
}

template <SkipMode Mode>
inline bool Skipped(uint32_t s, const Context& k) {
    if constexpr (Mode == SkipMode::Both) return (s & 0x8000) || (s & 0x7FFF) == k.key;
    if constexpr (Mode == SkipMode::Key) return (s & 0x7FFF) == k.key;
    if constexpr (Mode == SkipMode::Alpha) return (s & 0x8000) != 0;
    return false;
}

// One pixel: the skip rules, then the operation.
template <class Op, AlphaRow Row, SkipMode Mode>
inline void Step(uint16_t& d, uint32_t s, uint32_t rule, const Context& k) {
    if (Skipped<Mode>(s, k)) return;
    if constexpr (HasOwnSkip<Op>()) {
        if (Op::Skips(s, k)) return;
    }
    d = Op::template Pixel<Row>(s, d, rule, k);
}

// The rows of the plain set, one pixel at a time (a plain copy row by row).
template <class Op, AlphaRow Row, SkipMode Mode>
struct PlainRows {
    static void Run(RowWalk walk, int32_t width, int32_t height, const Context& k) {
        do {
            uint16_t* d = walk.Destination<uint16_t>();
            const uint16_t* s = walk.Source<uint16_t>();
            if constexpr (std::is_same_v<Op, CopyOp> && Row == AlphaCopy && Mode == SkipMode::None) {
                std::memcpy(d, s, size_t(width) * 2);
                continue;
            }
            const uint16_t* r = walk.Rule<uint16_t>();
            for (int32_t x = 0; x < width; ++x) {
                uint32_t rule = 0;
                if constexpr (ReadsRule<Op>()) rule = r[x];
                Step<Op, Row, Mode>(d[x], s[x], rule, k);
            }
        } while (walk.NextRow(height));
    }
};

// The kernel's frame: the level range, the skip mode chosen once, then rows(walk, width, height, context).
template <class Op, template <class, AlphaRow, SkipMode> class Rows, AlphaRow Row>
void RunKernel(ORVENTIS_PIXEL_OP_PARAMS) {
    if (!LevelOk<Op>(params->level)) return;
    if (width <= 0 || height <= 0) return;
    RowWalk walk(destination, source, rule, destinationPitch, sourcePitch, rulePitch);
    Context k = MakeContext(params);
    switch (SkipModeFor<Op>(params->flags)) {
        case SkipMode::Both:
            Rows<Op, Row, SkipMode::Both>::Run(walk, width, height, k);
            break;
        case SkipMode::Key:
            Rows<Op, Row, SkipMode::Key>::Run(walk, width, height, k);
            break;
        case SkipMode::Alpha:
            Rows<Op, Row, SkipMode::Alpha>::Run(walk, width, height, k);
            break;
        case SkipMode::None:
            Rows<Op, Row, SkipMode::None>::Run(walk, width, height, k);
            break;
    }
}

}  // namespace kernels16
