/*
 * Builds the four kernel tables and holds the switch between the plain and the MMX set. A caller
 * takes a table for its pixel format and set, and LookupPixelOp turns the low byte of the blend
 * flags into an entry. The tables are constant; the two MMX variables are set at start-up, and
 * only the enabled one can be switched afterwards.
 */
#include "pixelops/pixel_ops.h"

#include "pixelops/kernel_frame.h"
#include "pixelops/kernels16.h"
#include "pixelops/kernels32.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int g_mmxSupported = 0;
int g_mmxEnabled = 0;

// The entries are placed by position, so their order must follow PixelOpSlot, and the two trailing
// nulls fill the row to 16.
#define ORVENTIS_ROW_OF_16(suffix, row)                                                                           \
    OpCopy16##suffix##_##row, OpBrightness16##suffix##_##row, OpBlend16##suffix##_##row, OpAdd16##suffix##_##row, \
        OpSub16##suffix##_##row, OpRuleSoft16##suffix##_##row, OpRuleHard16##suffix##_##row,                      \
        OpAddFlagged16##suffix##_##row, OpSubFlagged16##suffix##_##row, OpBlendFlagged16##suffix##_##row,         \
        OpXor16##suffix##_##row, OpBlendLayer16##suffix##_##row, OpBlendOnKey16##suffix##_##row,                  \
        OpAndMask16##suffix##_##row, nullptr, nullptr
// The rows must follow the order of AlphaRow, because bits 4 and 5 of the flags select them.
#define ORVENTIS_TABLE_16(suffix)                                                \
    ORVENTIS_ROW_OF_16(suffix, AlphaCopy), ORVENTIS_ROW_OF_16(suffix, AlphaAdd), \
        ORVENTIS_ROW_OF_16(suffix, AlphaSubtract), ORVENTIS_ROW_OF_16(suffix, AlphaPreserve)

// Slots 6 to 9 and 12 to 15 do not exist for 32-bit pixels; one layer-blend kernel serves every row.
#define ORVENTIS_ROW_OF_32(suffix, row)                                                                           \
    OpCopy32##suffix##_##row, OpBrightness32##suffix##_##row, OpBlend32##suffix##_##row, OpAdd32##suffix##_##row, \
        OpSub32##suffix##_##row, OpRuleSoft32##suffix##_##row, nullptr, nullptr, nullptr, nullptr,                \
        OpXor32##suffix##_##row, OpBlendLayer32##suffix, nullptr, nullptr, nullptr, nullptr
#define ORVENTIS_TABLE_32(suffix)                                                \
    ORVENTIS_ROW_OF_32(suffix, AlphaCopy), ORVENTIS_ROW_OF_32(suffix, AlphaAdd), \
        ORVENTIS_ROW_OF_32(suffix, AlphaSubtract), ORVENTIS_ROW_OF_32(suffix, AlphaPreserve)

// The empty macro argument yields the names without a suffix, which are the plain kernels.
const PixelOp PixelOpTable16[kPixelOpTableSize] = {ORVENTIS_TABLE_16()};
const PixelOp PixelOpTable16Mmx[kPixelOpTableSize] = {ORVENTIS_TABLE_16(Mmx)};
const PixelOp PixelOpTable32[kPixelOpTableSize] = {ORVENTIS_TABLE_32()};
const PixelOp PixelOpTable32Mmx[kPixelOpTableSize] = {ORVENTIS_TABLE_32(Mmx)};

PixelOp LookupPixelOp(const PixelOp (&table)[kPixelOpTableSize], uint32_t flags) {
    // OpSub with AlphaAdd is 4 + 16 = 20. Bits 6 and 7 are kept so that such flags fail the bound
    // below instead of reaching another operation's entry.
    uint32_t index = flags & 0xFF;
    return index < kPixelOpTableSize ? table[index] : nullptr;
}

bool PixelOpLevelInRange16(uint32_t flags, int32_t level) { return SlotLevelInRange16(flags & kBlendSlotMask, level); }
bool PixelOpLevelInRange32(uint32_t flags, int32_t level) { return SlotLevelInRange32(flags & kBlendSlotMask, level); }

int DetectMmx() {
#if defined(__i386__) || defined(__x86_64__)
    // Answers 0 when the processor has no CPUID instruction (the identification flag does not toggle).
    if (__get_cpuid_max(0, nullptr) == 0) return 0;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    // Bit 23 of EDX is where CPUID leaf 1 reports MMX.
    return (edx & 0x800000) ? 1 : 0;
#else
    return 0;
#endif
}

// Sets both variables, so calling it again undoes an earlier EnableMmx(0) on a processor with MMX.
void InitMmx() { g_mmxSupported = g_mmxEnabled = DetectMmx(); }

void EnableMmx(int on) {
    if (g_mmxSupported) g_mmxEnabled = on;
}

void InitPixelKernels() {
    InitMmx();
    InitPixelTables();
}
