/*
 * Encodes a picture as an 8-bit RGB PNG in memory and passes the finished bytes to
 * WriteFileAtomic. Since the path is not touched before that, a failed encoding leaves an existing
 * file as it was.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"

namespace platform {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

bool WritePicturePng(const std::string& path, const uint32_t* picture, std::string* error) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so one test covers both allocations.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error) *error = "out of memory";
        return false;
    }
    // Created before setjmp, so that a jump back skips no construction and the later returns free
    // the buffer.
    std::vector<uint8_t> row(static_cast<size_t>(kPictureWidth) * 3);
    // libpng reports an error by jumping back here with a nonzero result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "PNG encoding failed";
        return false;
    }
    png_set_write_fn(png, &bytes, AppendBytes, nullptr);
    png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kPictureHeight; ++y) {
        const uint32_t* source = picture + static_cast<size_t>(y) * kPictureWidth;
        for (int x = 0; x < kPictureWidth; ++x) {
            // Red is in bits 16 to 23 and the top byte is dropped: 0x00FF8040 gives FF, 80, 40.
            row[x * 3 + 0] = static_cast<uint8_t>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return WriteFileAtomic(path, bytes, error);
}

}  // namespace platform
