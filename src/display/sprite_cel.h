#pragma once
#include <cstdint>

#include "base/rect.h"

// A part of a surface with a hotspot: the cel's top-left corner is drawn at position - hotspot.
struct SpriteCel {
    int16_t width = 0;
    int16_t height = 0;
    int16_t hotspotX = 0;
    int16_t hotspotY = 0;
    Rect source;
    uint32_t value = 0;  // carried with the cel, not read by the display tree
};
