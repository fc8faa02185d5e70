#pragma once
#include "pixelops/pixel_ops.h"

// The parameter list of every kernel, and the four row kernels of one operation under their names.
#define ORVENTIS_PIXEL_OP_PARAMS                                                                       \
    void *destination, const void *source, const void *rule, int32_t width, const BlendParams *params, \
        int32_t destinationPitch, int32_t sourcePitch, int32_t rulePitch, int32_t height
#define ORVENTIS_PIXEL_OP_ARGS \
    destination, source, rule, width, params, destinationPitch, sourcePitch, rulePitch, height

#define ORVENTIS_DECLARE_ROW_KERNELS(name)               \
    void name##_AlphaCopy(ORVENTIS_PIXEL_OP_PARAMS);     \
    void name##_AlphaAdd(ORVENTIS_PIXEL_OP_PARAMS);      \
    void name##_AlphaSubtract(ORVENTIS_PIXEL_OP_PARAMS); \
    void name##_AlphaPreserve(ORVENTIS_PIXEL_OP_PARAMS)

// Defines name##_AlphaCopy .. name##_AlphaPreserve as kernel<Op, row>.
#define ORVENTIS_DEFINE_ROW_KERNELS(name, kernel, Op)                                                          \
    void name##_AlphaCopy(ORVENTIS_PIXEL_OP_PARAMS) { kernel<Op, AlphaCopy>(ORVENTIS_PIXEL_OP_ARGS); }         \
    void name##_AlphaAdd(ORVENTIS_PIXEL_OP_PARAMS) { kernel<Op, AlphaAdd>(ORVENTIS_PIXEL_OP_ARGS); }           \
    void name##_AlphaSubtract(ORVENTIS_PIXEL_OP_PARAMS) { kernel<Op, AlphaSubtract>(ORVENTIS_PIXEL_OP_ARGS); } \
    void name##_AlphaPreserve(ORVENTIS_PIXEL_OP_PARAMS) { kernel<Op, AlphaPreserve>(ORVENTIS_PIXEL_OP_ARGS); }

// The four row kernels of an operation in table order.
#define ORVENTIS_ROW_KERNELS(name) name##_AlphaCopy, name##_AlphaAdd, name##_AlphaSubtract, name##_AlphaPreserve
