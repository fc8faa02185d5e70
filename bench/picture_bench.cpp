// Picture decoding and the thumbnail stretch: an 800 x 600 JPEG, PNG and TIFF, and 800 x 600 to 140 x 105.
// The *Library benchmarks decode the same bytes with the library alone, for the loaders' overhead.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "dxdraw/dxdraw.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"

namespace {

// Makes one synthetic picture, encodes it in memory as JPEG, PNG and TIFF, and times decoding each
// format as well as shrinking the decoded JPEG to a thumbnail. The RGBA pixels and the encoded
// files are each made once, on first use, and then shared, so a loader and its library counterpart
// work on identical input. The library benchmarks decode into one buffer that they reuse in each
// round.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Smooth gradients with a little noise, roughly like a background picture.
std::vector<uint8_t> PictureRgba() {
    std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
    // mt19937 gives a fixed sequence for a given seed, so each run works on the same picture.
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = rgba.data() + (size_t(y) * kWidth + x) * 4;
            // Noise lies between -4 and 4, so the clamps matter at the edges: at x = 0 a noise of
            // -4 would otherwise wrap to 252, and at x = 799 the base of 254 plus 4 would wrap to
            // 2.
            int noise = static_cast<int>(random() % 9) - 4;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (kWidth + kHeight) - noise, 0, 255));
            p[3] = 255;
        }
    return rgba;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    // Drops the alpha byte of each pixel, as PNG_FORMAT_RGB has three bytes per pixel.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    png_alloc_size_t size = 0;
    // With a null buffer this only works out the room needed. The second call writes the file and
    // sets size to the bytes used, hence the resize after it.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error handler goes in before jpeg_create_compress, since creation may already report an
    // error through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the output itself and replaces it as it
    // grows. The pointer and size are final only after jpeg_finish_compress, and the caller then
    // has to free the buffer.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and would overwrite a quality chosen earlier, so it
    // stands between the two.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(kWidth * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* in = rgba.data() + size_t{cinfo.next_scanline} * kWidth * 4;
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = in[x * 4 + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// An uncompressed RGB TIFF of 8 rows a strip, written by the library into a memory file.
std::vector<uint8_t> EncodeTiff(const std::vector<uint8_t>& rgba) {
    // An anonymous file held in memory, which goes away when TIFFClose closes the descriptor.
    const int fd = memfd_create("bench.tif", 0);
    TIFF* tif = TIFFFdOpen(fd, "bench.tif", "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // 600 rows make 75 strips of 8 x 2400 = 19,200 bytes.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<uint8_t> row(kWidth * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(size_t(y) * kWidth + x) * 4 + c];
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Writes out pending data and the directory, so the file is complete before its length is
    // taken. TIFFClose waits until after the read because it also closes fd.
    TIFFFlush(tif);
    const off_t size = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (pread(fd, out.data(), out.size(), 0) != size) std::abort();
    TIFFClose(tif);
    return out;
}

const std::vector<uint8_t>& Rgba() {
    static const std::vector<uint8_t> rgba = PictureRgba();
    return rgba;
}
const std::vector<uint8_t>& Jpeg() {
    static const std::vector<uint8_t> jpeg = EncodeJpeg(Rgba());
    return jpeg;
}
const std::vector<uint8_t>& Png() {
    static const std::vector<uint8_t> png = EncodePng(Rgba());
    return png;
}

void BM_JpegDecodeToSurface(benchmark::State& state) {
    Jpeg();  // encoded once, outside the timing
    for (auto _ : state) {
        RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(LoadJpegSurface(Jpeg()));
        benchmark::DoNotOptimize(surface.Get());
    }
    state.SetLabel(std::to_string(Jpeg().size()) + " bytes");
}
BENCHMARK(BM_JpegDecodeToSurface)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLibrary(benchmark::State& state) {
    Jpeg();
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, Jpeg().data(), Jpeg().size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // jpeg_read_scanlines advances output_scanline, which ends the loop. Rows land 2400 bytes
        // apart, and rgb has room for them because the encoder wrote this same width and height.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = rgb.data() + size_t{cinfo.output_scanline} * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_JpegDecodeLibrary)->Unit(benchmark::kMillisecond);

void BM_PngDecodeToSurface(benchmark::State& state) {
    Png();
    for (auto _ : state) {
        RefPtr<Surface> surface = RefPtr<Surface>::Adopt(CreateSurface(32));
        LoadPngImage(Png(), *surface);
        benchmark::DoNotOptimize(surface.Get());
    }
    state.SetLabel(std::to_string(Png().size()) + " bytes");
}
BENCHMARK(BM_PngDecodeToSurface)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibrary(benchmark::State& state) {
    Png();
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, Png().data(), Png().size());
        // Beginning the read fills in the file's own format; changing it before the read is
        // finished makes libpng convert to blue, green, red order.
        image.format = PNG_FORMAT_BGR;
        png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_PngDecodeLibrary)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& Tiff() {
    static const std::vector<uint8_t> tiff = EncodeTiff(Rgba());
    return tiff;
}

void BM_TiffDecodeToSurface(benchmark::State& state) {
    Tiff();
    for (auto _ : state) {
        RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(LoadTiffSurface(Tiff()));
        benchmark::DoNotOptimize(surface.Get());
    }
    state.SetLabel(std::to_string(Tiff().size()) + " bytes");
}
BENCHMARK(BM_TiffDecodeToSurface)->Unit(benchmark::kMillisecond);

// The library's client reading the bytes in memory, as the loader's does: copies out, no mapping.
struct TiffMemory {
    // Borrowed, not copied, so the vector must outlive the open TIFF.
    const std::vector<uint8_t>* bytes;
    // Stays between 0 and the vector's size, which the subtraction in TiffMemoryRead depends on.
    size_t position;
};

tmsize_t TiffMemoryRead(thandle_t handle, void* out, tmsize_t length) {
    auto* m = static_cast<TiffMemory*>(handle);
    // Cuts the read short at the end of the data: with 10 bytes left and 64 asked for, 10 are
    // copied, and at the very end none.
    const size_t n = std::min(static_cast<size_t>(length), m->bytes->size() - m->position);
    std::memcpy(out, m->bytes->data() + m->position, n);
    m->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t TiffMemoryWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffMemorySeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    const size_t origin = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes->size() : 0;
    // Targets past the end stop at the end, which keeps position in range. toff_t is unsigned, so
    // a negative offset arrives as a huge number and the sum wraps back: with 100 bytes, -10 from
    // the end gives 90.
    m->position = std::min(origin + static_cast<size_t>(offset), m->bytes->size());
    return m->position;
}
int TiffMemoryClose(thandle_t) { return 0; }
toff_t TiffMemorySize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->bytes->size(); }
// Zero means that no mapping is available, so libtiff uses the read callback and has nothing to
// unmap.
int TiffMemoryMap(thandle_t, void**, toff_t*) { return 0; }
void TiffMemoryUnmap(thandle_t, void*, toff_t) {}

// The library alone over the same bytes in memory, to 32-bit pixels top row first with its RGBA reader.
// Its pixels go into one buffer made before the timing, while the loader makes a new surface each time.
void BM_TiffDecodeLibrary(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    for (auto _ : state) {
        // Made anew in each round so that reading starts at position 0 again.
        TiffMemory memory{&Tiff(), 0};
        TIFF* tif = TIFFClientOpen("bench.tif", "r", &memory, TiffMemoryRead, TiffMemoryWrite, TiffMemorySeek,
                                   TiffMemoryClose, TiffMemorySize, TiffMemoryMap, TiffMemoryUnmap);
        TIFFReadRGBAImageOriented(tif, kWidth, kHeight, pixels.data(), ORIENTATION_TOPLEFT, 0);
        TIFFClose(tif);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_TiffDecodeLibrary)->Unit(benchmark::kMillisecond);

void BM_StretchThumbnail(benchmark::State& state) {
    InitPixelKernels();
    RefPtr<Surface32> source = RefPtr<Surface32>::Adopt(LoadJpegSurface(Jpeg()));
    RefPtr<Surface32> thumbnail = RefPtr<Surface32>::Adopt(new Surface32);
    // 800 / 140 and 600 / 105 are both about 5.71, so the thumbnail keeps the picture's 4:3 shape.
    thumbnail->Create(140, 105);
    for (auto _ : state) {
        thumbnail->StretchBlit({0, 0, 140, 105}, source.Get(), {0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(thumbnail->PixelAddress(0, 0));
    }
}
BENCHMARK(BM_StretchThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
