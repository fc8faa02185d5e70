#pragma once
#include <cstdint>

#include "pixelops/pixel_ops.h"

// What every kernel shares: the level range of each slot and the walk over the rows.

constexpr bool SlotLevelInRange16(uint32_t slot, int32_t level) {
    switch (slot) {
        case OpCopy:
        case OpXor:
        case OpAndMask:
        case OpRuleSoft:  // the weights clamp every level
        case OpRuleHard:  // a comparison with each rule value
            return true;
        case OpBrightness:
            return level >= 0 && level <= 64;
        default:
            return level >= 0 && level <= 32;
    }
}

constexpr bool SlotLevelInRange32(uint32_t slot, int32_t level) {
    switch (slot) {
        case OpCopy:
        case OpRuleSoft:  // the rule weight clamps every level
            return true;
        case OpBrightness:
        case OpBlend:
            return level >= 0 && level <= 512;
        default:
            return level >= 0 && level <= 256;
    }
}

// Traits an operation may state: it reads the rule image; it keeps the destination's T in every row.
template <class Op>
constexpr bool ReadsRule() {
    if constexpr (requires { Op::kReadsRule; }) return Op::kReadsRule;
    return false;
}
template <class Op>
constexpr bool KeepsDestinationT() {
    if constexpr (requires { Op::kKeepsDestinationT; }) return Op::kKeepsDestinationT;
    return false;
}

// The transparency byte a 32-bit kernel of the row writes.
template <AlphaRow Row>
constexpr uint32_t RowTransparency32(uint32_t source, uint32_t destination) {
    uint32_t sT = source >> 24;
    uint32_t dT = destination >> 24;
    if constexpr (Row == AlphaCopy) return sT;
    if constexpr (Row == AlphaAdd) return sT + dT > 255 ? sT + dT - 255 : 0;
    if constexpr (Row == AlphaSubtract) return dT + 255 - sT > 255 ? 255 : dT + 255 - sT;
    return dT;
}

// The three row pointers of a call (at least one row), advanced together.
struct RowWalk {
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* rule;
    int32_t destinationPitch;
    int32_t sourcePitch;
    int32_t rulePitch;

    RowWalk(void* d, const void* s, const void* r, int32_t dp, int32_t sp, int32_t rp)
        : destination(static_cast<uint8_t*>(d)),
          source(static_cast<const uint8_t*>(s)),
          rule(static_cast<const uint8_t*>(r)),
          destinationPitch(dp),
          sourcePitch(sp),
          rulePitch(rp) {}

    template <class T>
    T* Destination() const {
        return reinterpret_cast<T*>(destination);
    }
    template <class T>
    const T* Source() const {
        return reinterpret_cast<const T*>(source);
    }
    template <class T>
    const T* Rule() const {
        return reinterpret_cast<const T*>(rule);
    }

    // Counts a row done; moves to the next one only when one is left, so no pointer ever points past the
    // last row.
    bool NextRow(int32_t& rowsLeft) {
        if (--rowsLeft <= 0) return false;
        destination += destinationPitch;
        source += sourcePitch;
        if (rule) rule += rulePitch;
        return true;
    }
};
