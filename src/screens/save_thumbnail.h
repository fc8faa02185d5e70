#pragma once
#include <cstdint>

class Surface;

// The picture a slot's thumbnail shows: "thumb/" and the base of the background's GRP code when the
// ScriptArchive holds it as .tif or .png, else the PictureSurface. Answers a new reference, or null when
// there is neither.
Surface* ThumbnailSource();

// The bitmap header and bottom-up pixels (kSlotThumbnailBytes, the tail zero) of source stretched whole
// onto 140 x 105; with no source the pixels stay zero.
void MakeThumbnail(Surface* source, uint8_t* thumbnail);
