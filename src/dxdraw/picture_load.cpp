// Pictures into images and surfaces.
#include <cstring>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "base/misc.h"
#include "dxdraw/dib_image.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"

// The first bytes choose the reader, whatever the name says; unrecognised content gives 0. The PNG
// test skips byte 0 and compares bytes 1 to 3, hence its minimum of four bytes.
int DibImage::LoadFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return SetFromBmp(bytes);
    if (bytes.size() >= 4 && std::memcmp(bytes.data() + 1, "PNG", 3) == 0) return LoadPngImage(bytes, *this) ? 1 : 0;
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "HBM", 3) == 0) return LoadHbm(bytes);
    return 0;
}

// Without an archive, name is the path of a file on disk. Content that cannot be had and content
// that does not decode both give 0.
int DibImage::Load(Archive* archive, const char* name) {
    if (archive) {
        uint32_t size = 0;
        ArchiveBuffer content(LoadArchiveEntry(archive, name, nullptr, &size));
        return content ? LoadFromBytes({content.get(), size}) : 0;
    }
    std::optional<std::vector<uint8_t>> content = platform::ReadWholeFile(name);
    return content ? LoadFromBytes(*content) : 0;
}

Surface32* LoadSurfaceArchive_Dx(Archive* archive, const char* name) {
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
    if (!surface->Load(archive, name))
        RaiseError("dxdraw/dxdraw", 1632, 0, "LoadSurfaceArchive_Dx: file not found '%s'.\n", name);
    // Detach gives the caller the reference that the RefPtr held, so the caller must release it.
    return surface.Detach();
}

namespace {

using ImageDecoder = bool (*)(std::span<const uint8_t>, DibImage&);

// The decoder fills a new surface that is handed out only on success, so callers get null rather
// than a half-filled picture.
Surface32* DecodeToSurface(std::span<const uint8_t> bytes, ImageDecoder decode) {
    RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
    if (!decode(bytes, *surface)) return nullptr;
    return surface.Detach();
}

}  // namespace

Surface32* LoadJpegSurface(std::span<const uint8_t> bytes) { return DecodeToSurface(bytes, LoadJpegImage); }

Surface32* LoadTiffSurface(std::span<const uint8_t> bytes) { return DecodeToSurface(bytes, LoadTiffImage); }
