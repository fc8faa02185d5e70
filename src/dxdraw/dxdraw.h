#pragma once
#include <cstdint>
#include <span>

class Archive;
class Surface32;

// A 32-bit surface of the picture in the archive: a BMP or a PNG (recognised by its first bytes).
// A missing entry raises the archive's error; anything else that does not load raises
// "LoadSurfaceArchive_Dx: file not found '%s'.\n".
Surface32* LoadSurfaceArchive_Dx(Archive* archive, const char* name);

// A 32-bit surface of a JPEG picture, or null when it does not decode.
Surface32* LoadJpegSurface(std::span<const uint8_t> bytes);
// A 32-bit surface of a TIFF picture, or null when it does not decode.
Surface32* LoadTiffSurface(std::span<const uint8_t> bytes);
