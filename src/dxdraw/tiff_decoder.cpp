// Strip TIFF pictures from memory through libtiff.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

bool FillColorTable(TIFF* tif, const TiffLayout& t, PackedDib& dib) {
    if (t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE) {
        for (uint32_t j = 0; j < 256; ++j) {
            auto level = static_cast<uint8_t>(t.photometric == PHOTOMETRIC_MINISBLACK ? j : 255 - j);
            uint8_t* e = dib.ColorEntry(j);
            e[0] = e[1] = e[2] = level;
        }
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
        uint8_t* e = dib.ColorEntry(static_cast<uint32_t>(i));
        e[0] = component(blue[i]);
        e[1] = component(green[i]);
        e[2] = component(red[i]);
    }
    return true;
}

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

std::optional<PackedDib> DecodeTiff(TIFF* tif) {
    std::optional<TiffLayout> t = ReadLayout(tif);
    if (!t) {
        NoteDecodeFailure(
            "a TIFF layout the engine does not read (tiled, planar, an unusual sample size, or too large)");
        return std::nullopt;
    }
    // One row as the library hands it must be exactly one DIB row's pixels.
    size_t scanline = static_cast<size_t>(TIFFScanlineSize64(tif));
    if (scanline == 0 || scanline != (size_t{t->width} * t->bitCount + 7) / 8) return std::nullopt;
    std::optional<PackedDib> dib =
        AllocPackedDib(t->bitCount, static_cast<int32_t>(t->height), static_cast<int32_t>(t->width));
    if (!dib || !FillColorTable(tif, *t, *dib)) return std::nullopt;

    uint32_t stripRows = std::min(t->rowsPerStrip, t->height);
    std::vector<uint8_t> strip(size_t{stripRows} * scanline);
    for (uint64_t u = 0; u < t->height; u += t->rowsPerStrip) {
        auto rows = static_cast<uint32_t>(std::min<uint64_t>(t->rowsPerStrip, t->height - u));
        auto wanted = static_cast<tmsize_t>(size_t{rows} * scanline);
        tmsize_t got =
            TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, static_cast<uint32_t>(u), 0), strip.data(), wanted);
        if (got < wanted) return std::nullopt;
        for (uint32_t r = 0; r < rows; ++r) {
            auto y = static_cast<int32_t>(u + r);
            CopyRow(strip.data() + size_t{r} * scanline, scanline, t->bitCount,
                    dib->MemoryRow(static_cast<int32_t>(t->height) - 1 - y));
        }
    }
    return dib;
}

}  // namespace

int TiffColormapBits(size_t n, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    for (size_t i = 0; i < n; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
    return 8;
}

std::optional<PackedDib> LoadTiffDib(std::span<const uint8_t> bytes) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(TiffErrorToDebug);
    MemoryBlock block{bytes.data(), bytes.size(), 0};
    try {
        TiffHandle tif(TIFFClientOpen("", "r", &block, TiffMemRead, TiffMemWrite, TiffMemSeek, TiffMemClose,
                                      TiffMemSize, TiffMemMap, TiffMemUnmap));
        if (!tif) return std::nullopt;
        return DecodeTiff(tif.get());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
