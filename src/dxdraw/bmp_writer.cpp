// 24-bit BMP files of 16- and 32-bit images.
#include <cstdlib>
#include <string>

#include "base/byte_order.h"
#include "base/misc.h"
#include "dxdraw/dib_image.h"
#include "dxdraw/picture_limits.h"
#include "dxdraw/pixel_format.h"
#include "platform/files.h"

namespace {

constexpr size_t kBmpHeadersSize = kBmpFileHeaderSize + kBitmapInfoHeaderSize;

// Writes blue, green, red for each pixel. The top bit of a 16-bit pixel and the fourth byte of a
// 32-bit one are dropped.
void WriteRow(const uint8_t* s, int32_t width, int32_t depth, uint8_t* d) {
    for (int32_t x = 0; x < width; ++x, d += 3) {
        if (depth == 16) {
            uint16_t v = LoadLe16(s + x * 2);
            d[0] = Expand5(v & 0x1F);
            d[1] = Expand5((v >> 5) & 0x1F);
            d[2] = Expand5((v >> 10) & 0x1F);
        } else {
            d[0] = s[x * 4];
            d[1] = s[x * 4 + 1];
            d[2] = s[x * 4 + 2];
        }
    }
}

}  // namespace

int DibImage::SaveBmp(const char* path) {
    const BitmapInfoHeader* header = Header();
    if (!header || (header->bitCount != 16 && header->bitCount != 32)) return 0;
    int32_t width = header->width;
    int32_t rows = ImageRect().bottom;
    // File rows are padded to 4 bytes: width 5 needs 15 and takes 16, so two rows with the 54
    // header bytes make 86.
    size_t rowBytes = DibRowBytes(width, 24);
    size_t fileSize = kBmpHeadersSize + rowBytes * static_cast<size_t>(rows);

    // The zero fill also supplies the row padding and the header fields not stored below.
    std::string file(fileSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(file.data());
    p[0] = 'B';
    p[1] = 'M';
    StoreLe32(p + 2, static_cast<uint32_t>(fileSize));
    StoreLe32(p + 10, static_cast<uint32_t>(kBmpHeadersSize));
    BitmapInfoHeader info;
    info.width = width;
    // The sign is kept because rows are copied in memory order; a top-down image gives a top-down
    // file.
    info.height = header->height;
    info.bitCount = 24;
    WriteBitmapInfoHeader(p + kBmpFileHeaderSize, info);

    // Rows in memory order, which for a bottom-up image is the bottom row first, as the file wants.
    const uint8_t* lowest = PixelAddress(0, header->height > 0 ? rows - 1 : 0);
    for (int32_t i = 0; i < rows; ++i)
        WriteRow(lowest + static_cast<size_t>(i) * RowBytes(), width, header->bitCount,
                 p + kBmpHeadersSize + static_cast<size_t>(i) * rowBytes);

    std::string error;
    // The file is complete in memory before anything is written, so a failure here is the only one
    // that prints a reason.
    if (!platform::WriteFileAtomic(path, file, &error)) {
        DebugPrint("SaveBmp: %s\n", error.c_str());
        return 0;
    }
    return 1;
}
