// The plain 16-bit kernels: one pixel at a time through the channel tables.
#include <cstring>
#include <type_traits>

#include "pixelops/kernels16.h"
#include "pixelops/kernels16_ops.h"

namespace {

using namespace kernels16;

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

template <class Op, AlphaRow Row>
void Kernel(ORVENTIS_PIXEL_OP_PARAMS) {
    RunKernel<Op, PlainRows, Row>(ORVENTIS_PIXEL_OP_ARGS);
}

}  // namespace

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
