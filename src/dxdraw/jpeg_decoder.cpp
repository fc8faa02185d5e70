// JPEG pictures from memory through libjpeg.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/picture_limits.h"
#include "platform/debug_sink.h"

namespace {

struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    char text[JMSG_LENGTH_MAX + 1];
    (*cinfo->err->format_message)(cinfo, text);
    NoteDecodeFailure(std::string("libjpeg: ") + text);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX + 1];
    (*cinfo->err->format_message)(cinfo, text);
    platform::DebugOutput(text);
    platform::DebugOutput("\n");
}

struct MemorySource {
    jpeg_source_mgr manager;
    const uint8_t* data;
    size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Past the end of the data the decoder is handed an end-of-image marker, so a picture cut short ends
// (with a warning) instead of being read again from the start.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        FillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

class JpegDecompressor {
public:
    JpegDecompressor() {
        cinfo.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = JpegErrorExit;
        errors.manager.output_message = JpegOutputMessage;
    }
    // Also frees everything the library allocated when a decode stops half way.
    ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    jpeg_decompress_struct cinfo{};
    JpegErrorManager errors{};
    MemorySource source{};
};

bool AcceptedColorSpace(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

// Where the decoded rows go: the first row handed out is the top one.
class JpegTarget {
public:
    virtual ~JpegTarget() = default;
    // The library's colour space and bytes per pixel for the rows.
    virtual J_COLOR_SPACE Space() const = 0;
    virtual int Components() const = 0;
    virtual bool Begin(int32_t width, int32_t height) = 0;
    virtual uint8_t* Row(int32_t y) = 0;
    virtual void EndRow(uint8_t*) {}
};

// A 24-bit DIB: bottom-up, blue, green, red.
class DibTarget final : public JpegTarget {
public:
    J_COLOR_SPACE Space() const override { return JCS_EXT_BGR; }
    int Components() const override { return 3; }
    bool Begin(int32_t width, int32_t height) override {
        BitmapInfoHeader header;
        header.width = width;
        header.height = height;
        header.bitCount = 24;
        header.imageSize = static_cast<uint32_t>(DibRowBytes(width, 24) * static_cast<size_t>(height));
        dib = PackedDib::Allocate(header, 0);
        height_ = height;
        return dib.has_value();
    }
    uint8_t* Row(int32_t y) override { return dib->MemoryRow(height_ - 1 - y); }

    std::optional<PackedDib> dib;

private:
    int32_t height_ = 0;
};

// A 32-bit image: blue, green, red and 0 (opaque). Each row is decoded into a buffer that stays in the
// cache and copied with its fourth byte cleared: reading the image's row back would miss the cache.
class ImageTarget final : public JpegTarget {
public:
    explicit ImageTarget(DibImage& image) : image_(image) {}
    J_COLOR_SPACE Space() const override { return JCS_EXT_BGRX; }
    int Components() const override { return 4; }
    bool Begin(int32_t width, int32_t height) override {
        row_.resize(static_cast<size_t>(width) * 4);
        return image_.Create(width, height) != 0;
    }
    uint8_t* Row(int32_t y) override {
        y_ = y;
        return row_.data();
    }
    void EndRow(uint8_t*) override {
        uint8_t* out = image_.PixelAddress(0, y_);
        const uint8_t* in = row_.data();
        // Whole words over a local count, so that the loop vectorises.
        const size_t n = row_.size() / 4;
        for (size_t x = 0; x < n; ++x) {
            uint32_t v;
            std::memcpy(&v, in + x * 4, 4);
            v &= 0x00FFFFFFu;
            std::memcpy(out + x * 4, &v, 4);
        }
    }

private:
    DibImage& image_;
    std::vector<uint8_t> row_;
    int32_t y_ = 0;
};

bool DecodeJpeg(JpegDecompressor& d, std::span<const uint8_t> bytes, JpegTarget& target) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    d.source.manager.init_source = InitSource;
    d.source.manager.fill_input_buffer = FillInputBuffer;
    d.source.manager.skip_input_data = SkipInputData;
    d.source.manager.resync_to_restart = jpeg_resync_to_restart;
    d.source.manager.term_source = TermSource;
    d.source.manager.next_input_byte = bytes.data();
    d.source.manager.bytes_in_buffer = bytes.size();
    cinfo.src = &d.source.manager;

    jpeg_read_header(&cinfo, TRUE);
    if (!AcceptedColorSpace(cinfo.jpeg_color_space)) return false;
    // The library writes blue, green, red itself, straight into the rows.
    cinfo.out_color_space = target.Space();
    if (!PictureBytes(cinfo.image_width, cinfo.image_height, 24)) return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != target.Components()) return false;
    const auto height = static_cast<int32_t>(cinfo.output_height);
    if (!target.Begin(static_cast<int32_t>(cinfo.output_width), height)) return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = target.Row(static_cast<int32_t>(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
        target.EndRow(row);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

std::optional<PackedDib> LoadJpegDib(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        NoteDecodeFailure("no data");
        return std::nullopt;
    }
    try {
        JpegDecompressor decompressor;
        DibTarget target;
        if (!DecodeJpeg(decompressor, bytes, target)) return std::nullopt;
        return std::move(target.dib);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool LoadJpegImage(std::span<const uint8_t> bytes, DibImage& image) {
    if (bytes.empty() || image.FormatDepth() != 32) return false;
    try {
        JpegDecompressor decompressor;
        ImageTarget target(image);
        return DecodeJpeg(decompressor, bytes, target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
