#pragma once
#include <cstdint>

// The pixel kernels: one raster operation over a rectangle of raw rows, chosen through four tables by the
// blend flags. Pixel formats: 16-bit X1R5G5B5 with bit 15 set for transparent; 32-bit bytes B, G, R, T with
// T 0 opaque and 255 fully transparent.

class Surface;

// Option bits of BlendParams::flags (bits 16-23 and 28).
inline constexpr uint32_t BLEND_SRC_ALPHA = 0x10000;
inline constexpr uint32_t BLEND_RULE_INVERT = 0x20000;
inline constexpr uint32_t BLEND_COLOR_KEY = 0x40000;
inline constexpr uint32_t BLEND_NO_SHORTCUT = 0x10000000;

inline constexpr uint32_t kBlendSlotMask = 0x0F;
inline constexpr uint32_t kBlendRowShift = 4;
inline constexpr uint32_t kBlendOptionMask = 0xFF0000;

// Operation slots, bits 0-3 of the flags.
enum PixelOpSlot : uint32_t {
    OpCopy = 0,
    OpBrightness = 1,
    OpBlend = 2,
    OpAdd = 3,
    OpSub = 4,
    OpRuleSoft = 5,
    OpRuleHard = 6,
    OpAddFlagged = 7,
    OpSubFlagged = 8,
    OpBlendFlagged = 9,
    OpXor = 10,
    OpBlendLayer = 11,
    OpBlendOnKey = 12,
    OpAndMask = 13,
};

// Alpha rows, bits 4-5 of the flags: what becomes of the transparency of each written pixel.
enum AlphaRow : uint32_t {
    AlphaCopy = 0,
    AlphaAdd = 1,
    AlphaSubtract = 2,
    AlphaPreserve = 3,
};

// The flags word for an operation in a row, with option bits.
constexpr uint32_t BlendFlags(PixelOpSlot slot, AlphaRow row, uint32_t options = 0) {
    return slot | (row << kBlendRowShift) | options;
}

// The parameters of one drawing call; kernels only read it.
struct BlendParams {
    uint32_t flags = 0;
    int16_t level = 0;               // strength: unit 256 for 32-bit kernels, 32 for 16-bit ones
    uint16_t sourceKey = 0;          // 16-bit source colour key (low 15 bits compared)
    uint16_t destKey = 0;            // 16-bit destination colour key of OpBlendOnKey
    uint32_t colorMask = 0;          // 32-bit: AND mask of the source colour; 16-bit: the OpAndMask mask
    Surface* ruleSurface = nullptr;  // rule image of slots 5 and 6; not owned, not read by the kernels
    uint32_t ruleXor[2] = {0, 0};    // XOR mask of 16-bit rule pixels (both 0 or both all ones)
};

// A kernel: height rows of width pixels, each pointer advanced by its signed byte pitch after every row.
// Destination and source must not overlap; the rule image has the destination's format.
using PixelOp = void (*)(void* destination, const void* source, const void* rule, int32_t width,
                         const BlendParams* params, int32_t destinationPitch, int32_t sourcePitch, int32_t rulePitch,
                         int32_t height);

inline constexpr int kPixelOpTableSize = 64;

// Entry row * 16 + slot; null where the operation does not exist for the format.
extern const PixelOp PixelOpTable16[kPixelOpTableSize];
extern const PixelOp PixelOpTable16Mmx[kPixelOpTableSize];
extern const PixelOp PixelOpTable32[kPixelOpTableSize];
// Called only with an even width of at least 2: the odd last column goes to PixelOpTable32.
extern const PixelOp PixelOpTable32Mmx[kPixelOpTableSize];

// The table entry for flags, or null when the operation does not exist or bits 6-7 are set.
PixelOp LookupPixelOp(const PixelOp (&table)[kPixelOpTableSize], uint32_t flags);

// Whether a level lies in the operation's range. A kernel draws nothing for a level outside it (a table row
// past the end would be read); the rule transitions clamp every level and so accept all.
bool PixelOpLevelInRange16(uint32_t flags, int32_t level);
bool PixelOpLevelInRange32(uint32_t flags, int32_t level);

// 1 when the processor reported MMX at start-up; 1 while the MMX kernels and fills are in use.
extern int g_mmxSupported;
extern int g_mmxEnabled;

// Start-up: InitMmx, then InitPixelTables. Call once before anything is drawn.
void InitPixelKernels();
void InitMmx();
int DetectMmx();
// Switches the MMX set on or off; without processor support nothing changes.
void EnableMmx(int on);
// Builds the 16-bit tables (Blend5Table, Add5Table, Sub5Table, Spread555Table).
void InitPixelTables();

// Ends the packed-integer state after a 16-bit MMX kernel or fill, before floating-point work. The SIMD set
// uses only registers that need no such end, so this costs nothing; callers keep the call where it belongs.
inline void EndMmxState() {}
