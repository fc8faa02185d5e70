/*
 * Encodes a Canvas as a PNG, JPEG, TIFF or BMP file. WritePicture chooses the writer by format,
 * and each writer first takes the canvas as straight-alpha RGBA bytes, four per pixel with the top
 * row first, then repacks them row by row into the channels its format stores. PNG, JPEG and TIFF
 * rows go through their libraries, while BMP is built in memory by hand and written in one go.
 * Failures detected here are thrown as exceptions for the caller to report.
 */
#include "image_files.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

// libjpeg's header needs the stdio types first.
#include <jpeglib.h>

namespace demo {

namespace {

// Closes the file when its File goes out of scope, also when an exception passes through. The
// result of fclose is dropped here, which is why the writers flush first and look at that result
// instead.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Throws rather than returning null, so the writers can use f.get() without a test. Mode "wb"
// empties an existing file.
File OpenForWriting(const std::string& path) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write " + path);
    return f;
}

void WritePng(const std::string& path, const Canvas& c, bool alpha) {
    std::vector<uint8_t> rgba = c.Rgba8();
    File f = OpenForWriting(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("libpng did not start");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, c.Width(), c.Height(), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    // Without alpha the copy below takes R, G and B and skips the fourth byte of each source
    // pixel. Colours are stored as they are, not blended onto a background.
    int channels = alpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(c.Width()) * channels);
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x)
            std::memcpy(&row[static_cast<size_t>(x) * channels], &rgba[(static_cast<size_t>(y) * c.Width() + x) * 4],
                        channels);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Bytes may still sit in the stdio buffer after libpng is done. Flushing here makes a full
    // disk show up as an error while it can still be thrown.
    if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + path);
}

void WriteJpeg(const std::string& path, const Canvas& c) {
    std::vector<uint8_t> rgba = c.Rgba8();
    File f = OpenForWriting(path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f.get());
    cinfo.image_width = c.Width();
    cinfo.image_height = c.Height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set before this call. The call also
    // resets the quality, so jpeg_set_quality has to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(c.Width()) * 3);
    // jpeg_write_scanlines advances next_scanline, which makes the library's own counter the loop
    // variable.
    while (cinfo.next_scanline < cinfo.image_height) {
        size_t y = cinfo.next_scanline;
        for (int x = 0; x < c.Width(); ++x)
            std::memcpy(&row[static_cast<size_t>(x) * 3], &rgba[(y * c.Width() + x) * 4], 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + path);
}

void WriteTiff(const std::string& path, const Canvas& c, bool alpha) {
    std::vector<uint8_t> rgba = c.Rgba8();
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot write " + path);
    int channels = alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.Width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.Height());
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The predictor tag belongs to the codec, so the compression must be chosen before the
    // predictor is set.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        // Declares the fourth channel as unassociated alpha, meaning the colours are not
        // multiplied by it. This matches what Rgba8 delivers.
        uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(static_cast<size_t>(c.Width()) * channels);
    bool ok = true;
    for (int y = 0; y < c.Height() && ok; ++y) {
        for (int x = 0; x < c.Width(); ++x)
            std::memcpy(&row[static_cast<size_t>(x) * channels], &rgba[(static_cast<size_t>(y) * c.Width() + x) * 4],
                        channels);
        // A negative result ends the loop through ok. The throw waits until after TIFFClose, so
        // the handle is released on both paths.
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("libtiff failed on " + path);
}

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12. Put32 builds on this by
// writing its low half first.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// 24-bit, or 32-bit whose fourth byte is alpha (255 opaque); rows bottom first.
void WriteBmp(const std::string& path, const Canvas& c, bool alpha) {
    std::vector<uint8_t> rgba = c.Rgba8();
    int bpp = alpha ? 4 : 3;
    // BMP rows are padded to a multiple of 4 bytes. A 24-bit row of 5 pixels has 15 bytes, and (15
    // + 3) / 4 * 4 gives 16.
    size_t rowBytes = (static_cast<size_t>(c.Width()) * bpp + 3) / 4 * 4;
    size_t image = rowBytes * c.Height();
    std::vector<uint8_t> b;
    b.push_back('B'), b.push_back('M');
    // The pixels start after 54 bytes: a file header of 14 and an info header of 40.
    Put32(b, static_cast<uint32_t>(54 + image));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, c.Width());
    // A positive height tells readers that the bottom row comes first, so the loop below runs y
    // downwards.
    Put32(b, c.Height());
    Put16(b, 1);
    Put16(b, bpp * 8);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(image));
    Put32(b, 2835), Put32(b, 2835), Put32(b, 0), Put32(b, 0);
    for (int y = c.Height() - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < c.Width(); ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * c.Width() + x) * 4];
            // BMP stores blue, green, red, the reverse of the canvas bytes.
            b.push_back(p[2]), b.push_back(p[1]), b.push_back(p[0]);
            if (alpha) b.push_back(p[3]);
        }
        // Fills the row up to rowBytes with zeros, counted from where this row began.
        b.resize(start + rowBytes, 0);
    }
    File f = OpenForWriting(path);
    if (std::fwrite(b.data(), 1, b.size(), f.get()) != b.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

const char* ExtensionOf(PictureFormat f) {
    switch (f) {
        case PictureFormat::Jpeg:
            return ".jpg";
        case PictureFormat::Tiff:
            return ".tif";
        case PictureFormat::Png:
            return ".png";
        case PictureFormat::Bmp:
            return ".bmp";
    }
    return "";
}

void WritePicture(const std::string& path, const Canvas& c, PictureFormat f, bool alpha) {
    switch (f) {
        case PictureFormat::Jpeg:
            // Refused before WriteJpeg opens anything, so no file is created or emptied by the
            // mistaken request.
            if (alpha) throw std::logic_error("JPEG has no alpha: " + path);
            WriteJpeg(path, c);
            break;
        case PictureFormat::Tiff:
            WriteTiff(path, c, alpha);
            break;
        case PictureFormat::Png:
            WritePng(path, c, alpha);
            break;
        case PictureFormat::Bmp:
            WriteBmp(path, c, alpha);
            break;
    }
}

}  // namespace demo
