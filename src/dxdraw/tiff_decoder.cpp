// Strip TIFF pictures from memory through libtiff.
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/picture_limits.h"
#include "platform/debug_sink.h"

namespace {

// The reader's client data: the bytes and a read position that never leaves them.
struct MemoryBlock {
    const uint8_t* base;
    size_t size;
    size_t position;
};

tmsize_t TiffMemRead(thandle_t handle, void* out, tmsize_t length) {
    auto* block = static_cast<MemoryBlock*>(handle);
    if (length < 0) return 0;
    size_t remaining = block->size - block->position;
    if (remaining < static_cast<size_t>(length)) {
        // A short read copies what is left and answers 0, which the library takes as an error.
        if (remaining > 0) std::memcpy(out, block->base + block->position, remaining);
        block->position = block->size;
        return 0;
    }
    if (length > 0) std::memcpy(out, block->base + block->position, static_cast<size_t>(length));
    block->position += static_cast<size_t>(length);
    return length;
}

tmsize_t TiffMemWrite(thandle_t, void*, tmsize_t) { return 0; }

// Positions outside the bytes are refused, so a read never starts past the end.
toff_t TiffMemSeek(thandle_t handle, toff_t offset, int whence) {
    auto* block = static_cast<MemoryBlock*>(handle);
    auto delta = static_cast<int64_t>(offset);
    int64_t origin = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<int64_t>(block->position)
                                          : static_cast<int64_t>(block->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
    if (whence == SEEK_SET && offset > block->size) return static_cast<toff_t>(-1);
    int64_t target = 0;
    if (whence != SEEK_SET) {
        if (__builtin_add_overflow(origin, delta, &target)) return static_cast<toff_t>(-1);
    } else {
        target = delta;
    }
    if (target < 0 || static_cast<uint64_t>(target) > block->size) return static_cast<toff_t>(-1);
    block->position = static_cast<size_t>(target);
    return static_cast<toff_t>(target);
}

int TiffMemClose(thandle_t) { return 0; }
toff_t TiffMemSize(thandle_t handle) { return static_cast<MemoryBlock*>(handle)->size; }
int TiffMemMap(thandle_t, void**, toff_t*) { return 0; }
void TiffMemUnmap(thandle_t, void*, toff_t) {}

void TiffErrorToDebug(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const std::string line = std::string("libtiff: ") + (module ? module : "") + ": " + text;
    platform::DebugOutput(line + "\n");
    NoteDecodeFailure(line);
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsPerStrip = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t photometric = 0;
    int32_t bitCount = 0;  // of the DIB: 1, 4, 8, 24 or 32
    size_t scanline = 0;   // bytes of one row as the library hands it
};

// The layouts this reader takes: 8-bit grey, RGB and RGBA with interleaved samples, and palettes of 1,
// 4 and 8 bits, in strips. Everything else is refused before anything is allocated.
std::optional<TiffLayout> ReadLayout(TIFF* tif) {
    TiffLayout t;
    uint16_t planar = PLANARCONFIG_CONTIG;
    if (TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height) || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar))
        return std::nullopt;
    if (t.width == 0 || t.height == 0 || t.rowsPerStrip == 0) return std::nullopt;
    if (t.samplesPerPixel > 1 && planar != PLANARCONFIG_CONTIG) return std::nullopt;
    switch (t.photometric) {
        case PHOTOMETRIC_PALETTE:
            if (t.samplesPerPixel != 1 || (t.bitsPerSample != 1 && t.bitsPerSample != 4 && t.bitsPerSample != 8))
                return std::nullopt;
            break;
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            if (t.samplesPerPixel != 1 || t.bitsPerSample != 8) return std::nullopt;
            break;
        case PHOTOMETRIC_RGB:
            if ((t.samplesPerPixel != 3 && t.samplesPerPixel != 4) || t.bitsPerSample != 8) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    t.bitCount = t.samplesPerPixel * t.bitsPerSample;
    if (!PictureBytes(t.width, t.height, t.bitCount)) return std::nullopt;
    return t;
}

// The entries of grey and palette pictures: blue, green, red, 0, as in a DIB's table.
struct ColorTable {
    std::array<uint8_t, 256 * 4> entries{};
    uint32_t count = 0;
    uint8_t* Entry(size_t i) { return entries.data() + i * 4; }
};

bool ReadColorTable(TIFF* tif, const TiffLayout& t, ColorTable& table) {
    if (t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE) {
        for (uint32_t j = 0; j < 256; ++j) {
            auto level = static_cast<uint8_t>(t.photometric == PHOTOMETRIC_MINISBLACK ? j : 255 - j);
            uint8_t* e = table.Entry(j);
            e[0] = e[1] = e[2] = level;
        }
        table.count = 256;
        return true;
    }
    if (t.photometric != PHOTOMETRIC_PALETTE) return true;
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
    // The library holds 2^bits entries, exactly the DIB's table.
    size_t n = size_t{1} << t.bitsPerSample;
    bool wide = TiffColormapBits(n, red, green, blue) == 16;
    auto component = [wide](uint16_t v) { return static_cast<uint8_t>(wide ? v * 255 / 65535 : v & 0xFF); };
    for (size_t i = n; i-- > 0;) {
        uint8_t* e = table.Entry(i);
        e[0] = component(blue[i]);
        e[1] = component(green[i]);
        e[2] = component(red[i]);
    }
    table.count = static_cast<uint32_t>(n);
    return true;
}

// Where the decoded rows go: the first row handed over is the top one.
class TiffTarget {
public:
    virtual ~TiffTarget() = default;
    // Once the layout and its colour table are known, before any strip is read.
    virtual bool Begin(const TiffLayout& t, const ColorTable& table) = 0;
    // Row y: t.scanline bytes as the library hands them.
    virtual void PutRow(uint32_t y, const uint8_t* row) = 0;
};

void CopyRow(const uint8_t* in, size_t bytes, int32_t bitCount, uint8_t* out) {
    if (bitCount == 24) {
        for (size_t i = 0; i + 3 <= bytes; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    } else if (bitCount == 32) {
        for (size_t i = 0; i + 4 <= bytes; i += 4) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
            out[i + 3] = in[i + 3];
        }
    } else {
        std::memcpy(out, in, bytes);
    }
}

// A bottom-up DIB of the picture's own depth, with its colour table.
class DibTarget final : public TiffTarget {
public:
    bool Begin(const TiffLayout& t, const ColorTable& table) override {
        layout_ = t;
        dib = AllocPackedDib(t.bitCount, static_cast<int32_t>(t.height), static_cast<int32_t>(t.width));
        if (!dib) return false;
        if (table.count > 0) std::memcpy(dib->ColorEntry(0), table.entries.data(), size_t{table.count} * 4);
        return true;
    }
    void PutRow(uint32_t y, const uint8_t* row) override {
        CopyRow(row, layout_.scanline, layout_.bitCount, dib->MemoryRow(static_cast<int32_t>(layout_.height - 1 - y)));
    }

    std::optional<PackedDib> dib;

private:
    TiffLayout layout_;
};

// Red, green, blue to blue, green, red, 0. The byte shuffles that vectorise this loop come with SSSE3,
// so the processor picks the clone it can run.
__attribute__((target_clones("avx2", "ssse3", "default"))) void RgbToBgr0(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t x = 0; x < n; ++x, in += 3) {
        uint32_t v = in[2] | uint32_t{in[1]} << 8 | uint32_t{in[0]} << 16;
        std::memcpy(out + x * 4, &v, 4);
    }
}

// A 32-bit image: blue, green, red and transparency (0 opaque, 255 - alpha for RGBA). Each row goes from
// the strip, which stays in the cache, straight into the image.
class ImageTarget final : public TiffTarget {
public:
    explicit ImageTarget(DibImage& image) : image_(image) {}
    bool Begin(const TiffLayout& t, const ColorTable& table) override {
        layout_ = t;
        for (uint32_t i = 0; i < table.count; ++i) {
            const uint8_t* e = table.entries.data() + size_t{i} * 4;
            colors_[i] = e[0] | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16;
        }
        return image_.Create(static_cast<int32_t>(t.width), static_cast<int32_t>(t.height)) != 0;
    }
    void PutRow(uint32_t y, const uint8_t* row) override {
        uint8_t* out = image_.PixelAddress(0, static_cast<int32_t>(y));
        switch (layout_.bitCount) {
            case 24:
                RgbToBgr0(row, out, layout_.width);
                break;
            case 32:
                PutRgba(row, out);
                break;
            default:
                PutIndexed(row, out);
                break;
        }
    }

private:
    // Whole words over a local count, so that the loop vectorises.
    void PutRgba(const uint8_t* in, uint8_t* out) const {
        const size_t n = layout_.width;
        for (size_t x = 0; x < n; ++x) {
            uint32_t v;
            std::memcpy(&v, in + x * 4, 4);
            v = (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16 | ((v ^ 0xFF000000u) & 0xFF000000u);
            std::memcpy(out + x * 4, &v, 4);
        }
    }
    // 1, 4 or 8 bits an index, the leftmost pixel in the high bits.
    void PutIndexed(const uint8_t* in, uint8_t* out) const {
        const uint32_t n = layout_.width;
        const int32_t bits = layout_.bitCount;
        for (uint32_t x = 0; x < n; ++x) {
            uint32_t i = bits == 8   ? in[x]
                         : bits == 4 ? (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F
                                     : (in[x >> 3] >> (7 - (x & 7))) & 1;
            std::memcpy(out + size_t{x} * 4, &colors_[i], 4);
        }
    }

    DibImage& image_;
    TiffLayout layout_;
    std::array<uint32_t, 256> colors_{};
};

bool DecodeTiff(TIFF* tif, TiffTarget& target) {
    std::optional<TiffLayout> t = ReadLayout(tif);
    if (!t) {
        NoteDecodeFailure(
            "a TIFF layout the engine does not read (tiled, planar, an unusual sample size, or too large)");
        return false;
    }
    // One row as the library hands it must be exactly one DIB row's pixels.
    t->scanline = static_cast<size_t>(TIFFScanlineSize64(tif));
    if (t->scanline == 0 || t->scanline != (size_t{t->width} * t->bitCount + 7) / 8) return false;
    ColorTable table;
    if (!ReadColorTable(tif, *t, table) || !target.Begin(*t, table)) return false;

    uint32_t stripRows = std::min(t->rowsPerStrip, t->height);
    std::vector<uint8_t> strip(size_t{stripRows} * t->scanline);
    for (uint64_t u = 0; u < t->height; u += t->rowsPerStrip) {
        auto rows = static_cast<uint32_t>(std::min<uint64_t>(t->rowsPerStrip, t->height - u));
        auto wanted = static_cast<tmsize_t>(size_t{rows} * t->scanline);
        tmsize_t got =
            TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, static_cast<uint32_t>(u), 0), strip.data(), wanted);
        if (got < wanted) return false;
        for (uint32_t r = 0; r < rows; ++r)
            target.PutRow(static_cast<uint32_t>(u + r), strip.data() + size_t{r} * t->scanline);
    }
    return true;
}

bool ReadTiff(std::span<const uint8_t> bytes, TiffTarget& target) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(TiffErrorToDebug);
    MemoryBlock block{bytes.data(), bytes.size(), 0};
    try {
        TiffHandle tif(TIFFClientOpen("", "r", &block, TiffMemRead, TiffMemWrite, TiffMemSeek, TiffMemClose,
                                      TiffMemSize, TiffMemMap, TiffMemUnmap));
        return tif && DecodeTiff(tif.get(), target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

int TiffColormapBits(size_t n, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    for (size_t i = 0; i < n; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
    return 8;
}

std::optional<PackedDib> LoadTiffDib(std::span<const uint8_t> bytes) {
    DibTarget target;
    if (!ReadTiff(bytes, target)) return std::nullopt;
    return std::move(target.dib);
}

bool LoadTiffImage(std::span<const uint8_t> bytes, DibImage& image) {
    if (image.FormatDepth() != 32) return false;
    ImageTarget target(image);
    return ReadTiff(bytes, target);
}
