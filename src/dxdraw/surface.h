#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "base/ref_counted.h"
#include "dxdraw/ddutl.h"

class Archive;
class Surface;

// How a registered surface was made, so that it can be made again.
enum SurfaceSourceKind : int32_t {
    kSurfaceFree = 0,
    kSurfaceFromFile = 1,
    kSurfaceFromPack = 2,
    kSurfaceFromDib = 3,
};

struct SurfaceRecord {
    int32_t kind = kSurfaceFree;
    RefPtr<Surface> surface;
    Archive* archive = nullptr;       // kind 2; not owned
    std::span<const uint8_t> dib;     // kind 3: header and colour table; not owned
    std::span<const uint8_t> bits;    // kind 3: the rows, or empty when they follow the table
    std::string name;                 // the file or entry name of kinds 1 and 2
    PaletteEntry* palette = nullptr;  // kPaletteSize entries to fill from the picture's colours, or null
    int16_t firstPaletteIndex = 0;
    int16_t paletteCount = 0;
    int32_t depth = 32;  // the format of a surface made here
    bool lost = false;   // set by whoever loses the surface's pixels
};

inline constexpr int kSurfaceRegistrySize = 64;

// Surfaces whose pixels a device could lose. Nothing in this program loses pixels or registers a surface,
// so every record stays free and a restore does nothing; the registry works when records are filled.
extern SurfaceRecord SurfaceRegistry[kSurfaceRegistrySize];

// Frees every record (and the surfaces they hold).
void ClearSurfaceRegistry();
// surface_restore for every used record whose surface is marked lost.
void RestoreLostSurfaces();
// Loads the record's picture again into its surface, or into a new one that the record then holds;
// fills the record's palette from the picture's colours. Raises "surface_restore: Don't created surface
// (%s)" when the picture cannot be made. Answers the record's surface.
Surface* surface_restore(SurfaceRecord& record);
