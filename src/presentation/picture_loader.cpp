// Pictures of the game by name: the first of four extensions that the archive holds.
#include "presentation/picture_loader.h"

#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/misc.h"
#include "base/ref_counted.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/packed_dib.h"
#include "dxdraw/surfaces.h"
#include "script/script_services.h"

namespace {

constexpr const char kSource[] = "script/scr_gui";

// Owns the entry's bytes; a span from it is valid only while this object lives, so each loader
// keeps it until decoding is done.
struct EntryBytes {
    ArchiveBuffer data;
    uint32_t size = 0;
    std::span<const uint8_t> Span() const { return {data.get(), size}; }
};

// A picture that is there but does not decode: damaged, not missing.
[[noreturn]] void RaiseDecodeError(const std::string& entry) {
    RaiseError(kSource, 491, 0, "Script Error: picture decode error '%s'.", entry.c_str());
}

// The bytes of an entry the archive holds; none for an empty one, which the archive would call missing
// and which does not decode.
EntryBytes ReadEntry(Archive* archive, const std::string& entry) {
    EntryBytes bytes;
    const uint32_t size = ArchiveSelectEntry(archive, entry.c_str());
    ArchiveEndEntry(archive);
    if (size != 0) bytes.data.reset(LoadArchiveEntry(archive, entry.c_str(), nullptr, &bytes.size));
    return bytes;
}

// A 32-bit surface of a packed DIB, or null when it cannot be read.
Surface* SurfaceFromDib(std::span<const uint8_t> dib) {
    // Adopt takes over the new surface's reference: a failed read releases it on return, while
    // Detach hands it to the caller.
    RefPtr<Surface> surface = RefPtr<Surface>::Adopt(CreateSurface(32));
    if (!surface->SetFromPackedDib(dib)) return nullptr;
    return surface.Detach();
}

// The error names the picture without its extension, unlike the TIFF and BMP errors, which name
// the entry.
Surface* LoadJpeg(Archive* archive, const std::string& entry, const char* name) {
    EntryBytes bytes = ReadEntry(archive, entry);
    Surface* surface = LoadJpegSurface(bytes.Span());
    if (!surface) RaiseError(kSource, 478, 0, "Script Error: JPEG decode error '%s'.", name);
    return surface;
}

Surface* LoadTiff(Archive* archive, const std::string& entry) {
    EntryBytes bytes = ReadEntry(archive, entry);
    Surface* surface = LoadTiffSurface(bytes.Span());
    if (!surface) RaiseDecodeError(entry);
    return surface;
}

// A PNG entry may hold a BMP too: the first bytes decide.
Surface* LoadPng(Archive* archive, const std::string& entry) {
    EntryBytes bytes = ReadEntry(archive, entry);
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
    if (!surface->LoadFromBytes(bytes.Span())) RaiseDecodeError(entry);
    return surface.Detach();
}

// A BMP is not decoded: after its file header comes the packed DIB.
Surface* LoadBmp(Archive* archive, const std::string& entry) {
    EntryBytes bytes = ReadEntry(archive, entry);
    Surface* surface = nullptr;
    if (bytes.size > kBmpFileHeaderSize) surface = SurfaceFromDib(bytes.Span().subspan(kBmpFileHeaderSize));
    if (!surface) RaiseDecodeError(entry);
    return surface;
}

}  // namespace

Surface* LoadPicture(Archive* archive, const char* name, int optional) {
    const std::string base = name ? name : "";
    const std::string jpg = base + ".jpg";
    if (ArchiveHasEntry(archive, jpg.c_str(), nullptr)) return LoadJpeg(archive, jpg, base.c_str());
    const std::string tif = base + ".tif";
    if (ArchiveHasEntry(archive, tif.c_str(), nullptr)) return LoadTiff(archive, tif);
    const std::string png = base + ".png";
    if (ArchiveHasEntry(archive, png.c_str(), nullptr)) return LoadPng(archive, png);
    const std::string bmp = base + ".bmp";
    if (ArchiveHasEntry(archive, bmp.c_str(), nullptr)) return LoadBmp(archive, bmp);
    if (optional) return nullptr;
    RaiseError(kSource, 534, 0, "Script Error: file not found '%s'.", base.c_str());
}

bool PictureExists(Archive* archive, const char* name) {
    const std::string base = name ? name : "";
    for (const char* extension : {".jpg", ".tif", ".png", ".bmp"})
        if (ArchiveHasEntry(archive, (base + extension).c_str(), nullptr)) return true;
    return false;
}

// LoadPicture hands over a reference, which Adopt takes without adding another. With optional set,
// the result may be empty.
RefPtr<Surface> LoadScriptPicture(const char* name, int optional) {
    return RefPtr<Surface>::Adopt(LoadPicture(ScriptArchive, name, optional));
}
