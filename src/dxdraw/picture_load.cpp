// Pictures into images by their first bytes.
#include <cstring>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"

int DibImage::LoadFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return SetFromBmp(bytes);
    if (bytes.size() >= 4 && std::memcmp(bytes.data() + 1, "PNG", 3) == 0) {
        if (FormatDepth() != 16 && FormatDepth() != 32) return 0;
        std::optional<PackedDib> dib = LoadPngFromMemory(bytes);
        return dib ? SetFromPackedDib(dib->Bytes()) : 0;
    }
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "HBM", 3) == 0) return LoadHbm(bytes);
    return 0;
}
