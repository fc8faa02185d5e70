#pragma once
// Picture files in the four formats the game's loader tries. Every writer is deterministic:
// no time stamps, no software tags.
#include <string>

#include "canvas.h"

namespace demo {

enum class PictureFormat { Jpeg, Tiff, Png, Bmp };

// Extension with the dot: ".jpg", ".tif", ".png", ".bmp".
const char* ExtensionOf(PictureFormat f);
// A picture with alpha in JPEG is refused (JPEG has none); others keep alpha when asked.
void WritePicture(const std::string& path, const Canvas& c, PictureFormat f, bool alpha);

}  // namespace demo
