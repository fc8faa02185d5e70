#pragma once
#include "display/text_glyphs.h"
#include "dxdraw/surfaces.h"

// The pixel rows of a surface, addressed from its top-left corner (empty without an image).
inline PixelRows RowsOf(Surface* s) {
    return PixelRows{s->PixelAddress(0, 0), s->Pitch(), s->Width(), s->Height(), s->Depth() / 8};
}
