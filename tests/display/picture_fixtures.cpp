/*
 * Builds the PNG, JPEG, TIFF, BMP and HBM bytes that picture tests load, and decodes JPEGs with
 * libjpeg as a reference. The Encode functions run the real libraries and collect their output in
 * memory, while the Build functions put the bytes together by hand, so a test can choose header
 * fields freely. When libpng, libjpeg or libtiff reports a failure, the Encode functions throw
 * std::runtime_error.
 */
#include "picture_fixtures.h"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

namespace fixtures {

namespace {

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Rows are padded to whole 32-bit words: 3 pixels of 16 bits are 48 bits, which gives 2 words or 8
// bytes.
size_t RowBytes(int width, int bitCount) { return static_cast<size_t>((width * bitCount + 31) / 32) * 4; }

// PNG ------------------------------------------------------------------------------------------------

std::vector<uint8_t> PackPngRow(const std::vector<uint16_t>& samples, int depth) {
    std::vector<uint8_t> row;
    // PNG stores 16-bit samples high byte first, unlike the little-endian formats below.
    if (depth == 16) {
        for (uint16_t v : samples) {
            row.push_back(static_cast<uint8_t>(v >> 8));
            row.push_back(static_cast<uint8_t>(v & 0xFF));
        }
        return row;
    }
    if (depth == 8) {
        for (uint16_t v : samples) row.push_back(static_cast<uint8_t>(v));
        return row;
    }
    // Several samples share a byte here, and the row ends on a whole byte: three 2-bit samples
    // take one byte.
    row.assign((samples.size() * depth + 7) / 8, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        size_t bit = i * depth;
        // The first sample goes into the highest bits: at depth 2, sample 1 is shifted by 4. A
        // sample must fit its depth, or its upper bits spill into the neighbour before it.
        row[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - depth - bit % 8));
    }
    return row;
}

// libpng hands over the file in pieces; the pointer it returns is the output string that EncodePng
// registered.
void PngWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// There is nothing to flush, as the pieces are already in the string.
void PngFlush(png_structp) {}

// Holds the libpng calls that can fail. The rows, the pointers and the output belong to EncodePng,
// which outlives a jump back into this function and can then clean up and throw.
bool WritePng(png_structp png, png_infop info, const PngPicture& layout, std::vector<std::vector<uint8_t>>& packed,
              std::vector<png_bytep>& pointers) {
    // libpng reports errors by jumping here, so this must come before the calls below.
    if (setjmp(png_jmpbuf(png))) return false;
    // Fixtures may hold indexes past their palette on purpose.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    std::vector<png_byte> alpha;
    for (const Rgba& c : layout.palette) {
        plte.push_back({c.r, c.g, c.b});
        alpha.push_back(c.a);
    }
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // The transparency chunk is written only when some entry is not opaque; a palette with alpha
    // 255 throughout gets none.
    bool anyAlpha = std::any_of(alpha.begin(), alpha.end(), [](png_byte a) { return a != 255; });
    if (anyAlpha) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    // One value is a grey key; otherwise three values must be present, for red, green and blue.
    if (!layout.transparent.empty()) {
        png_color_16 key{};
        if (layout.transparent.size() == 1) {
            key.gray = layout.transparent[0];
        } else {
            key.red = layout.transparent[0];
            key.green = layout.transparent[1];
            key.blue = layout.transparent[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (!layout.text.empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(layout.text.c_str());
        png_set_text(png, info, &text, 1);
    }
    // Palette, transparency and text must be set by now to go out ahead of the image data.
    png_write_info(png, info);
    // libpng runs the seven Adam7 passes itself when the picture is interlaced.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    return true;
}

// JPEG -----------------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: JpegFail turns libjpeg's pointer to the manager back into a
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect this handler to return, and its default one ends the process. The jump
// goes to the setjmp of the function that owns the error struct.
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Keeps libjpeg's warnings off the error output.
void JpegQuiet(j_common_ptr) {}

// TIFF -----------------------------------------------------------------------------------------------

struct TiffBuffer {
    Bytes bytes;
    size_t position = 0;
};

tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n) {
    auto* b = static_cast<TiffBuffer*>(h);
    // The inner minimum keeps the subtraction from wrapping when position is past the end. With 10
    // bytes, position 8 and a request for 5, the count is 2.
    size_t count = std::min(static_cast<size_t>(n), b->bytes.size() - std::min(b->position, b->bytes.size()));
    std::memcpy(out, b->bytes.data() + b->position, count);
    b->position += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t TiffWrite(thandle_t h, void* in, tmsize_t n) {
    auto* b = static_cast<TiffBuffer*>(h);
    // Growing fills a gap left by an earlier seek with zeros.
    if (b->bytes.size() < b->position + n) b->bytes.resize(b->position + n);
    std::memcpy(b->bytes.data() + b->position, in, n);
    b->position += n;
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* b = static_cast<TiffBuffer*>(h);
    // The sum is done in signed 64 bits so that a negative offset can move backwards.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b->position : b->bytes.size();
    b->position = static_cast<size_t>(base + static_cast<int64_t>(offset));
    return b->position;
}
// Nothing to close: EncodeTiff owns the buffer and still reads it after TIFFClose.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffBuffer*>(h)->bytes.size(); }
// 0 means that mapping is not available, so libtiff uses the read callback.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes EncodePng(const PngPicture& layout) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    std::vector<std::vector<uint8_t>> packed;
    for (const auto& row : layout.rows) packed.push_back(PackPngRow(row, layout.bitDepth));
    std::vector<png_bytep> pointers;
    // These point into packed, which must stay alive and unchanged until WritePng is done.
    for (auto& row : packed) pointers.push_back(row.data());
    bool ok = WritePng(png, info, layout, packed, pointers);
    // Released before the throw, so the failing path frees the structs as well.
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("png encode failed");
    return out;
}

// Recomputes the chunk checksums after a test has changed bytes in a PNG, so that a decoder gets
// to the changed field instead of stopping at the checksum.
void FixPngCrcs(Bytes& png) {
    // Chunks start after the 8-byte signature.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                          static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
        // A length running past the end stops the walk and leaves the rest as it is. The loop
        // condition has ensured 12 bytes, so the subtraction cannot wrap.
        if (length > png.size() - at - 12) return;
        // The checksum covers the 4-byte type and the data, but not the length field.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        // Length, type and checksum take 12 bytes, so a 13-byte header chunk at 8 is followed by
        // one at 33.
        at += 12 + length;
    }
}

// Expects interleaved samples, top row first, with at least width * height * components of them.
Bytes EncodeJpeg(const JpegPicture& layout) {
    // Zeroed so that the destroy call in the error branch is valid even if creation itself fails.
    jpeg_compress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    // Has to follow jpeg_std_error, which fills in the default handlers.
    error.manager.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("jpeg encode failed");
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates the output with malloc and sets buffer and size, so the memory is freed
    // here by hand.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = layout.width;
    cinfo.image_height = layout.height;
    cinfo.input_components = layout.components;
    cinfo.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : layout.components == 4 ? JCS_CMYK : JCS_RGB;
    // Picks its settings from in_color_space, so that is set first; quality and progression come
    // after, or they would be reset.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    if (layout.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPLE*>(layout.samples.data() +
                                         size_t{cinfo.next_scanline} * layout.width * layout.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size describe the complete file only once jpeg_finish_compress has run.
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Returns tightly packed RGB rows, top first. Warnings, such as for a cut scan, are silenced and
// do not throw; only fatal errors do.
std::vector<uint8_t> ReferenceJpegRgb(const Bytes& jpeg, int* width, int* height) {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.output_message = JpegQuiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw std::runtime_error("jpeg reference decode failed");
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default here, so the override must sit between that call and the
    // start. Grey pictures then come out with three equal values per pixel.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is final only after jpeg_start_decompress.
    std::vector<uint8_t> rgb(size_t{cinfo.output_width} * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPLE* row = rgb.data() + size_t{cinfo.output_scanline} * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgb;
}

// Writes one image through libtiff into memory. Only contiguous strips take their pixels from
// layout.rows; the tiled and the separate-plane forms write zeros.
Bytes EncodeTiff(const TiffPicture& layout) {
    TiffBuffer buffer;
    TIFF* tif =
        TIFFClientOpen("fixture", "w", &buffer, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) throw std::runtime_error("tiff open failed");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar);
    // With two or four samples the last one is declared as alpha that has not been multiplied into
    // the colours.
    if (layout.samplesPerPixel == 4 || layout.samplesPerPixel == 2) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!layout.colormap.empty()) {
        // The map holds all reds, then all greens, then all blues: with 768 values they start at
        // 0, 256 and 512.
        size_t n = layout.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, layout.colormap.data(), layout.colormap.data() + n,
                     layout.colormap.data() + 2 * n);
    }
    // Rows in layout.rows end on whole bytes: five 4-bit samples are 20 bits and take 3 bytes.
    size_t scanline = (size_t{layout.width} * layout.samplesPerPixel * layout.bitsPerSample + 7) / 8;
    bool ok = true;
    if (layout.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(TIFFTileSize(tif), 0);
        // Writes just the first tile, left blank.
        ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
    } else {
        // A rowsPerStrip of 0 asks for libtiff's default.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     layout.rowsPerStrip ? layout.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
        if (layout.planar == PLANARCONFIG_SEPARATE) {
            // One row of a single plane, so samplesPerPixel does not count here; the planes are
            // written one after the other.
            std::vector<uint8_t> plane((size_t{layout.width} * layout.bitsPerSample + 7) / 8, 0);
            for (uint16_t s = 0; s < layout.samplesPerPixel && ok; ++s)
                for (uint32_t y = 0; y < layout.height && ok; ++y) ok = TIFFWriteScanline(tif, plane.data(), y, s) >= 0;
        } else {
            for (uint32_t y = 0; y < layout.height && ok; ++y)
                ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(layout.rows.data() + y * scanline), y, 0) >= 0;
        }
    }
    // Closing writes the directory through the callbacks, so the buffer is complete only after
    // this, and the handle is freed before a throw.
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("tiff encode failed");
    return buffer.bytes;
}

// Lays out a little-endian TIFF as header, strip data, directory and then the values too long for
// their entries. Tags come by value, so sorting and filling in leave the caller's list alone.
Bytes BuildTiff(std::vector<TiffTag> tags, const Bytes& stripData) {
    // TIFF requires directory entries in ascending tag order.
    std::sort(tags.begin(), tags.end(), [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    for (TiffTag& t : tags)
        if (t.tag == TIFFTAG_STRIPOFFSETS && t.values.empty()) t.values = {8};
    Bytes out = "II";
    Put16(out, 42);
    // The directory must start at an even offset: 5 data bytes are padded to 6, which puts it at
    // 14.
    size_t ifd = 8 + (stripData.size() + 1) / 2 * 2;
    Put32(out, static_cast<uint32_t>(ifd));
    out += stripData;
    out.resize(ifd, '\0');
    Put16(out, static_cast<uint16_t>(tags.size()));
    // Long values follow the 2-byte count, the 12-byte entries and the 4-byte link: three tags at
    // 14 put them at 56.
    size_t external = ifd + 2 + tags.size() * 12 + 4;
    Bytes data;
    for (const TiffTag& t : tags) {
        // Type 3 is a 16-bit short; any other type is written as 32-bit values.
        size_t unit = t.type == 3 ? 2 : 4;
        Put16(out, t.tag);
        Put16(out, t.type);
        Put32(out, static_cast<uint32_t>(t.values.size()));
        Bytes value;
        for (uint32_t v : t.values) {
            if (unit == 2)
                Put16(value, static_cast<uint16_t>(v));
            else
                Put32(value, v);
        }
        // Up to 4 bytes sit in the entry itself, so two shorts fit but three need an offset.
        if (value.size() <= 4) {
            value.resize(4, '\0');
            out += value;
        } else {
            Put32(out, static_cast<uint32_t>(external + data.size()));
            data += value;
        }
    }
    // A zero link marks the last directory.
    Put32(out, 0);
    return out + data;
}

Bytes BuildBmp(const BmpLayout& layout) {
    // The 12-byte header has 16-bit width and height and palette entries of 3 bytes instead of 4.
    bool core = layout.headerSize == 12;
    size_t entryBytes = core ? 3 : 4;
    size_t tableBytes = layout.palette.size() * entryBytes;
    // A 40-byte header with two colours and no gap puts the pixels at 14 + 40 + 8 = 62.
    size_t bitsOffset = 14 + layout.headerSize + tableBytes + layout.gapBeforeBits;
    Bytes out = "BM";
    Put32(out, static_cast<uint32_t>(bitsOffset + layout.rows.size()));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(bitsOffset));
    Put32(out, layout.headerSize);
    if (core) {
        Put16(out, static_cast<uint16_t>(layout.width));
        Put16(out, static_cast<uint16_t>(layout.height));
        Put16(out, 1);
        Put16(out, static_cast<uint16_t>(layout.bitCount));
    } else {
        Put32(out, static_cast<uint32_t>(layout.width));
        Put32(out, static_cast<uint32_t>(layout.height));
        Put16(out, 1);
        Put16(out, static_cast<uint16_t>(layout.bitCount));
        Put32(out, layout.compression);
        Put32(out, static_cast<uint32_t>(layout.rows.size()));
        Put32(out, 2834);
        Put32(out, 2834);
        Put32(out, layout.colorsUsed);
        Put32(out, 0);
        // Fills larger headers with zeros, 68 of them for a size of 108. A size below 40 other
        // than 12 would cut off fields just written.
        out.resize(14 + layout.headerSize, '\0');
    }
    // Entries are stored blue, green, red; the palette's alpha is not written.
    for (const Rgba& c : layout.palette) {
        out.push_back(static_cast<char>(c.b));
        out.push_back(static_cast<char>(c.g));
        out.push_back(static_cast<char>(c.r));
        if (!core) out.push_back('\0');
    }
    // Filler that a loader would take for pixels if it ignored the offset in the header.
    out.append(layout.gapBeforeBits, '\x55');
    out.append(layout.rows.begin(), layout.rows.end());
    return out;
}

std::vector<uint8_t> DibRows(const std::vector<std::vector<uint8_t>>& topDown, int width, int bitCount,
                             bool topDownOrder) {
    size_t rowBytes = RowBytes(width, bitCount);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < topDown.size(); ++i) {
        // Bottom-up order starts with the last row: three rows go out as 2, 1, 0.
        const auto& row = topDownOrder ? topDown[i] : topDown[topDown.size() - 1 - i];
        std::vector<uint8_t> padded(row);
        // Pads short rows with zeros, but also cuts rows longer than rowBytes.
        padded.resize(rowBytes, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

// Writes rows in the order given, whatever the flags say. storedPixels needs at least width *
// height values; extra ones are ignored, so a test may pass a larger set.
Bytes BuildHbm(int32_t width, int32_t height, uint8_t flags, const std::vector<uint16_t>& storedPixels) {
    size_t rowBytes = RowBytes(width, 16);
    Bytes rows;
    for (int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (int32_t x = 0; x < width; ++x) Put16(row, storedPixels[static_cast<size_t>(y) * width + x]);
        row.resize(rowBytes, '\0');
        rows += row;
    }
    Bytes out = "HBM";
    out.push_back('\0');
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    out.push_back(static_cast<char>(flags));
    // Brings the header to 16 bytes, where the rows or the stream length begin.
    out.append(3, '\0');
    if (flags & 0x10) {
        // The upper limit for the packed size. compress replaces it with the real one, and the
        // string is trimmed to that before its length is written ahead of the stream.
        uLongf size = compressBound(rows.size());
        Bytes packed(size, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                 rows.size());
        packed.resize(size);
        Put32(out, static_cast<uint32_t>(packed.size()));
        out += packed;
    } else {
        out += rows;
    }
    return out;
}

}  // namespace fixtures
