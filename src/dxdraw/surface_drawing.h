#pragma once
// Shared by the sources that draw into surfaces.
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"

// The rule image that params name for a rule operation (slots 5 and 6), or null for other operations.
// valid becomes false when a rule operation has no rule image of the target's format.
const Surface* RuleImageFor(const Surface& target, const BlendParams& params, bool* valid);

// The caller's parameters (all zeros when null) as a 16-bit kernel takes them: the rule XOR mask from
// BLEND_RULE_INVERT (cleared from the flags when clearInvert is set), bit 15 in the colour mask.
BlendParams PrepareBlend16(const BlendParams* params, bool clearInvert);
// As a 32-bit kernel takes them: BLEND_RULE_INVERT cleared, the colour mask in force only with BLEND_COLOR_KEY.
BlendParams PrepareBlend32(const BlendParams* params);
