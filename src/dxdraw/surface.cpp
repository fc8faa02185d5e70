/*
 * Loads pictures into surfaces from a loose file, an archive entry or a bitmap in memory,
 * following the description kept in a record. RestoreLostSurfaces walks the shared registry and
 * hands each lost surface to surface_restore, which picks or creates the target and lets
 * LoadRecord fill it. PNG data is first turned into a packed DIB, while other files and entries
 * are read as BMP. LoadRecord only answers an error number; surface_restore is the one that raises
 * it.
 */
#include "dxdraw/surface.h"

#include <optional>
#include <vector>

#include "archive/archive.h"
#include "base/misc.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

SurfaceRecord SurfaceRegistry[kSurfaceRegistrySize];

namespace {

// The length test comes first because size() - 4 would wrap around for a shorter name.
bool IsPngName(const std::string& name) {
    return name.size() >= 4 && platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".PNG");
}

// The record's picture into target; fills the palette from its colours. Answers the line of the error to
// raise, or 0 when it loaded.
int LoadRecord(SurfaceRecord& record, Surface& target) {
    // Called only after the target has accepted the picture, so a failed load leaves the record's
    // palette as it was.
    auto palette = [&record](auto fill, std::span<const uint8_t> bytes) {
        if (record.palette) fill(bytes, record.palette, record.firstPaletteIndex, record.paletteCount);
    };
    bool png = IsPngName(record.name);
    switch (record.kind) {
        case kSurfaceFromFile: {
            std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(record.name);
            if (png) {
                // An unreadable file becomes an empty dib, so the test below handles read and
                // decode failures together.
                std::optional<PackedDib> dib = bytes ? LoadPngFromMemory(*bytes) : std::nullopt;
                if (!dib || !target.SetFromPackedDib(dib->Bytes())) return 146;
                palette(DibColorsToPalette, dib->Bytes());
            } else {
                if (!bytes || !target.SetFromBmp(*bytes)) return 163;
                palette(BmpColorsToPalette, *bytes);
            }
            return 0;
        }
        case kSurfaceFromPack: {
            if (!record.archive) return png ? 104 : 117;
            if (png) {
                std::optional<PackedDib> dib = LoadPngFromArchive(record.archive, record.name.c_str());
                if (!dib || !target.SetFromPackedDib(dib->Bytes())) return 104;
                palette(DibColorsToPalette, dib->Bytes());
            } else {
                uint32_t size = 0;
                // bytes only views the memory that content holds, so both uses of it have to stay
                // within this block.
                ArchiveBuffer content(LoadArchiveEntry(record.archive, record.name.c_str(), nullptr, &size));
                std::span<const uint8_t> bytes(content.get(), size);
                if (!target.SetFromBmp(bytes)) return 117;
                palette(BmpColorsToPalette, bytes);
            }
            return 0;
        }
        case kSurfaceFromDib:
            if (!target.SetFromPackedDib(record.dib, record.bits)) return 183;
            palette(DibColorsToPalette, record.dib);
            return 0;
        // A free record ends here too, so restoring one directly raises an error.
        default:
            return 183;
    }
}

}  // namespace

void ClearSurfaceRegistry() {
    // Assigning a fresh record drops the old record's reference to its surface; the archive and
    // DIB memory are not owned and stay untouched.
    for (SurfaceRecord& record : SurfaceRegistry) record = SurfaceRecord{};
}

void RestoreLostSurfaces() {
    for (SurfaceRecord& record : SurfaceRegistry) {
        // A record without a surface is passed over even when marked lost; a surface is first made
        // only by calling surface_restore directly.
        if (record.kind == kSurfaceFree || !record.surface || !record.lost) continue;
        surface_restore(record);
        record.lost = false;
    }
}

Surface* surface_restore(SurfaceRecord& record) {
    // Holds a newly made surface while its picture loads; the record takes it over afterwards.
    // CreateSurface answers null for a depth other than 16 or 32, which is reported as error 183.
    RefPtr<Surface> made;
    if (!record.surface) made = RefPtr<Surface>::Adopt(CreateSurface(record.depth));
    Surface* target = record.surface ? record.surface.Get() : made.Get();
    int line = target ? LoadRecord(record, *target) : 183;
    if (line) RaiseError("surface", line, 0, "surface_restore: Don't created surface (%s)", record.name.c_str());
    if (made) record.surface = std::move(made);
    return record.surface.Get();
}
