/*
 * Predicts the pixel a blend kernel should leave, given the flags, level, masks and one source,
 * destination and rule pixel. Pixel32 and Pixel16 are the entry points; both take the operation
 * from flag bits 0 to 3, the row for the top bits from bits 4 and 5, and the options from bits 16
 * to 23. Pixel32 settles the options and the transparency byte, then runs Channel32 per colour.
 * Pixel16 first decides whether the pixel is skipped, then handles bitwise operations on whole
 * words and the others per channel. The functions keep no state.
 */
#pragma once
// Scalar models of the kernels, written from the arithmetic each operation is defined by (exact fractions,
// rounded as stated), without the kernels' lookup tables.
#include <algorithm>
#include <cstdint>

#include "pixelops/pixel_ops.h"

namespace reference {

// The two families round differently: Plain truncates each product by itself, while Mmx mostly
// sums weighted products and divides once by 256.
enum class Set { Plain, Mmx };

// ---- 32-bit ----

inline uint32_t Byte(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
inline int32_t MulDiv255(int32_t a, int32_t b) { return a * b / 255; }
inline int32_t LevelScale(int32_t level, int32_t x) { return level * x / 256; }
// Stretches 0..255 to 0..256, so that 255 becomes full weight and dividing by 256 returns the
// value exactly. Zero stays zero; a weight of 1 does not occur.
inline int32_t AlphaWeight(int32_t x) { return x == 0 ? 0 : x + 1; }
inline int32_t CeilDiv256(int32_t x) { return (x + 255) / 256; }

struct Options32 {
    bool mask;
    bool alpha;
};

// The plain kernels read the option byte as a whole (the soft rule only its alpha bit and always masks);
// the MMX kernels test the alpha bit and always mask.
inline Options32 OptionsOf32(Set set, uint32_t slot, uint32_t flags) {
    uint32_t options = flags & 0xFF0000;
    if (set == Set::Mmx || slot == OpRuleSoft) return {true, (options & BLEND_SRC_ALPHA) != 0};
    // Other option bytes, such as 0x20000, select neither masking nor alpha here, because the byte
    // is compared whole.
    return {options == 0x40000 || options == 0x50000, options == 0x10000 || options == 0x50000};
}

inline int32_t Brighten32(Set set, int32_t level, int32_t x) {
    if (level <= 256) return level * x / 256;
    int32_t up = level - 256;
    // Above 256 the colour moves towards 255. Truncating twice can lose one: level 384 with x =
    // 255 gives 127 + 127 = 254, where the single division below gives 255.
    if (set == Set::Plain) return LevelScale(512 - level, x) + LevelScale(up, 255);
    return (x * (256 - up) + 255 * up) / 256;
}

// e in 0..255 is the source's share.
inline int32_t Mix32(Set set, int32_t e, int32_t s, int32_t d) {
    // With e = 128 and both colours 100, this gives 50 + 49 = 99; the Mmx form weights them 129
    // and 127 and returns 100.
    if (set == Set::Plain) return MulDiv255(e, s) + MulDiv255(255 - e, d);
    int32_t w = AlphaWeight(e);
    return (s * w + d * (256 - w)) / 256;
}

// Source composited by its own transparency, as the copy does it.
inline int32_t OverByT32(Set set, int32_t sT, int32_t s, int32_t d) {
    // Here sT is the destination's share: 0 copies the source, 255 keeps the destination. The Mmx
    // weight is built from sT, not from 255 - sT, so this is not the same as Mix32: at sT = 127
    // the source weighs 128, not 129.
    if (set == Set::Plain) return MulDiv255(255 - sT, s) + MulDiv255(sT, d);
    int32_t w = AlphaWeight(sT);
    return (s * (256 - w) + d * w) / 256;
}

inline int32_t Channel32(Set set, uint32_t slot, Options32 o, int32_t level, int32_t s, int32_t sT, int32_t d,
                         int32_t dT, int32_t r) {
    const bool plain = set == Set::Plain;
    switch (slot) {
        case OpCopy:
            return o.alpha ? OverByT32(set, sT, s, d) : s;
        case OpAdd:
        case OpSub:
        case OpXor: {
            // The amount the source adds, takes away or XORs in.
            int32_t amount;
            if (!o.alpha) {
                // Mmx subtraction rounds the amount up: s = 1 at level 128 takes away 1, while
                // Plain takes away 0.
                amount = slot == OpSub && !plain ? CeilDiv256(s * level) : s * level / 256;
            } else if (plain) {
                amount = MulDiv255(255 - sT, LevelScale(level, s));
            } else {
                int32_t w = AlphaWeight(LevelScale(level, 255 - sT));
                amount = slot == OpSub ? CeilDiv256(s * w) : s * w / 256;
            }
            if (slot == OpAdd) return std::min(255, d + amount);
            if (slot == OpSub) return std::max(0, d - amount);
            return d ^ amount;
        }
        case OpBrightness: {
            int32_t t = Brighten32(set, level, s);
            return o.alpha ? OverByT32(set, sT, t, d) : t;
        }
        case OpBlend:
            // Past 256 a blend has no destination share left to give, so it goes on as
            // brightening.
            if (level > 256) return Channel32(set, OpBrightness, o, level, s, sT, d, dT, r);
            if (!o.alpha) {
                return plain ? LevelScale(level, s) + LevelScale(256 - level, d)
                             : (s * level + d * (256 - level)) / 256;
            }
            return Mix32(set, LevelScale(level, 255 - sT), s, d);
        case OpBlendLayer: {
            // The source's share shrinks as the destination gets more transparent. With dT = 0 it
            // follows the level, and with dT = 255 it is 0, so the colour stays.
            int32_t e;
            if (!o.alpha) {
                e = LevelScale(level, 255 - dT);
            } else if (plain) {
                e = LevelScale(level, MulDiv255(255 - dT, 255 - sT));
            } else {
                e = LevelScale(level, 255 - sT) * (256 - AlphaWeight(dT)) / 256;
            }
            return Mix32(set, e, s, d);
        }
        case OpRuleSoft: {
            // The level slides the rule's ramp: at 0 no pixel shows the source, at 256 the share
            // equals the rule value, and at 511 even rule 0 reaches 255.
            int32_t t = std::clamp(r + level - 256, 0, 255);
            int32_t e = t;
            if (o.alpha) e = plain ? MulDiv255(t, 255 - sT) : t * AlphaWeight(255 - sT) / 256;
            return Mix32(set, e, s, d);
        }
    }
    // No 32-bit model exists for other slots. Pixel32 does not test for -1, so callers must keep
    // to the slots above.
    return -1;
}

inline uint32_t RowTransparency32(uint32_t slot, uint32_t row, uint32_t sT, uint32_t dT) {
    if (slot == OpBlendLayer) return dT;
    switch (row) {
        case AlphaCopy:
            return sT;
        case AlphaAdd:
            // Adds opacities, expressed as transparencies: dT = 200 and sT = 100 are opacities 55
            // and 155, together 210, which is transparency 45.
            return uint32_t(std::max(0, int32_t(dT + sT) - 255));
        case AlphaSubtract:
            // Takes the source's opacity away from the destination: dT = 100 and sT = 200 give
            // 155.
            return std::min<uint32_t>(255, dT + 255 - sT);
        default:
            return dT;
    }
}

// The pixel a 32-bit kernel writes.
inline uint32_t Pixel32(Set set, uint32_t flags, int32_t level, uint32_t colorMask, uint32_t s, uint32_t d,
                        uint32_t rule) {
    uint32_t slot = flags & 0xF;
    uint32_t row = (flags >> 4) & 3;
    Options32 o = OptionsOf32(set, slot, flags);
    uint32_t masked = o.mask ? s & colorMask : s;
    // Read from the unmasked source, so the colour mask cannot alter the transparency.
    uint32_t sT = Byte(s, 3);
    uint32_t dT = Byte(d, 3);
    uint32_t out = RowTransparency32(slot, row, sT, dT) << 24;
    for (int c = 0; c < 3; ++c) {
        int32_t v = Channel32(set, slot, o, level, int32_t(Byte(masked, c)), int32_t(sT), int32_t(Byte(d, c)),
                              int32_t(dT), int32_t(Byte(rule, 0)));
        out |= uint32_t(v) << (8 * c);
    }
    return out;
}

// ---- 16-bit ----

inline int32_t Channel5(uint32_t pixel, int c) { return (pixel >> (5 * c)) & 31; }
inline uint32_t Bit15(uint32_t pixel) { return pixel & 0x8000; }

// Whether the kernel leaves the destination word alone for this source word.
inline bool Skips16(uint32_t flags, uint32_t sourceKey, uint32_t s) {
    uint32_t slot = flags & 0xF;
    uint32_t options = flags & 0xFF0000;
    uint32_t key = sourceKey & 0x7FFF;
    bool keyed = (s & 0x7FFF) == key;
    bool transparent = Bit15(s) != 0;
    // The flagged operations use bit 15 to choose their arithmetic, so it does not make them skip
    // a pixel as it does under the options below.
    if (slot == OpBlendFlagged) return !transparent && s == key;
    if (slot == OpAddFlagged || slot == OpSubFlagged) return options == 0x40000 && keyed;
    if (options == 0x50000) return transparent || keyed;
    if (options == 0x40000) return keyed;
    if (options == 0x10000) return transparent;
    return false;
}

inline int32_t Blend5(int32_t ws, int32_t s, int32_t d) { return (s * ws + d * (32 - ws)) / 32; }

// The weight of the source in a blend (0 to 32), or -1 for operations that are not blends.
inline int32_t SourceWeight16(const BlendParams& p, uint32_t s, uint32_t d, uint32_t rule) {
    uint32_t slot = p.flags & 0xF;
    int32_t level = p.level;
    // A ruleXor of 31 reverses the rule, turning r into 31 - r.
    int32_t r = int32_t((rule ^ p.ruleXor[0]) & 31);
    switch (slot) {
        case OpBlend:
            return level;
        case OpBlendLayer:
            // A destination with bit 15 set is replaced by the source outright; the level applies
            // only to the others.
            return Bit15(d) ? 32 : level;
        case OpBlendOnKey:
            return (d & 0x7FFF) == (p.destKey & 0x7FFFu) ? level : 32;
        case OpBlendFlagged:
            return Bit15(s) ? level : 32;
        case OpRuleSoft: {
            // Raising non-zero values by one lets 31 reach the full weight of 32. Levels then run
            // from 0, where all weights are 0, to 64, where even r = 0 gets 32.
            int32_t raised = r == 0 ? 0 : r + 1;
            return std::clamp(raised + level - 32, 0, 32);
        }
        case OpRuleHard:
            return r < level ? 32 : 0;
    }
    return -1;
}

inline int32_t ArithmeticChannel16(uint32_t slot, int32_t level, uint32_t s, int32_t sc, int32_t dc) {
    // Level 16 with a channel of 5 makes 80 / 32: 2 is added, but 3 is taken away.
    int32_t down = level * sc / 32;       // amount added, rounded down
    int32_t up = (level * sc + 31) / 32;  // amount taken away, rounded up
    switch (slot) {
        case OpAdd:
            return std::min(31, dc + down);
        case OpSub:
            return std::max(0, dc - up);
        case OpAddFlagged:
            // Without bit 15 the scaled source replaces the destination instead of being added to
            // it.
            return Bit15(s) ? std::min(31, dc + down) : down;
        case OpSubFlagged:
            return Bit15(s) ? std::max(0, dc - up) : down;
        case OpBrightness:
            if (level <= 32) return down;
            // Levels 33 to 64 move towards 31: a channel of 10 at level 48 gives (160 + 496) / 32
            // = 20, and level 64 gives 31.
            return (sc * (64 - level) + 31 * (level - 32)) / 32;
    }
    return -1;
}

// The word a 16-bit kernel leaves in the destination.
inline uint16_t Pixel16(const BlendParams& p, uint32_t s, uint32_t d, uint32_t rule) {
    uint32_t slot = p.flags & 0xF;
    uint32_t row = (p.flags >> 4) & 3;
    // Must come first, because a skipped pixel keeps its bit 15 as well, whatever the row says.
    if (Skips16(p.flags, p.sourceKey, s)) return uint16_t(d);
    uint32_t k = p.colorMask & 0xFFFF;
    // The bitwise operations, row by row as they are defined.
    if (slot == OpCopy) {
        // The rows differ only in bit 15: the source's, cleared, set, or the opposite of the
        // destination's.
        uint32_t rows[4] = {s, s & 0x7FFF, s | 0x8000, (s & 0x7FFF) | (~d & 0x8000)};
        return uint16_t(rows[row]);
    }
    if (slot == OpXor) {
        uint32_t rows[4] = {((s ^ d) & 0x7FFF) | (s & 0x8000), (s ^ d) & 0x7FFF, (s ^ d) | 0x8000, d ^ (s | 0x8000)};
        return uint16_t(rows[row]);
    }
    if (slot == OpAndMask) {
        // In the third row the bit is set before masking, so a mask without 0x8000 clears it
        // again; in the last row it is added after the mask and is unaffected.
        uint32_t rows[4] = {s & k, s & k & 0x7FFF, (s | 0x8000) & k, (s & k & 0x7FFF) | (~d & 0x8000)};
        return uint16_t(rows[row]);
    }
    uint32_t bit15s[4] = {Bit15(s), 0, 0x8000, ~d & 0x8000};
    uint32_t out = bit15s[row];
    int32_t ws = SourceWeight16(p, s, d, rule);
    for (int c = 0; c < 3; ++c) {
        int32_t sc = Channel5(s, c);
        int32_t dc = Channel5(d, c);
        // Zero is a valid weight that keeps the destination's colour, so only a negative one leads
        // to the arithmetic operations.
        int32_t v = ws >= 0 ? Blend5(ws, sc, dc) : ArithmeticChannel16(slot, p.level, s, sc, dc);
        out |= uint32_t(v) << (5 * c);
    }
    return uint16_t(out);
}

}  // namespace reference
