// The plain 16-bit kernels: one pixel at a time through the channel tables.
#include "pixelops/kernels16.h"
#include "pixelops/kernels16_ops.h"

namespace {

using namespace kernels16;

// Binds PlainRows as the row walker, so only the operation and the treatment of bit 15 stay open
// for the definitions below.
template <class Op, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    // The level is read from params before the size is tested, so params must be valid even for an
    // empty rectangle.
    RunKernel<Op, PlainRows, Row>(ORVENTIS_PIXEL_OP_ARGS);
}

}  // namespace

// With AlphaCopy and no skip mode each row is one memcpy of width * 2 bytes, so source and
// destination rows must not overlap.
ORVENTIS_DEFINE_ROW_KERNELS(OpCopy16, Kernel, CopyOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBrightness16, Kernel, BrightnessOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlend16, Kernel, BlendOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpAdd16, Kernel, AddOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpSub16, Kernel, SubOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleSoft16, Kernel, RuleSoftOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpRuleHard16, Kernel, RuleHardOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpAddFlagged16, Kernel, AddFlaggedOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpSubFlagged16, Kernel, SubFlaggedOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendFlagged16, Kernel, BlendFlaggedOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpXor16, Kernel, XorOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendLayer16, Kernel, BlendLayerOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpBlendOnKey16, Kernel, BlendOnKeyOp)
ORVENTIS_DEFINE_ROW_KERNELS(OpAndMask16, Kernel, AndMaskOp)
