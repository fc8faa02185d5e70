// JPEG pictures from memory through libjpeg.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <new>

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

bool DecodeJpeg(JpegDecompressor& d, std::span<const uint8_t> bytes, std::optional<PackedDib>& dib) {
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
    cinfo.out_color_space = JCS_RGB;
    if (!PictureBytes(cinfo.image_width, cinfo.image_height, 24)) return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) return false;

    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    BitmapInfoHeader header;
    header.width = static_cast<int32_t>(cinfo.output_width);
    header.height = static_cast<int32_t>(cinfo.output_height);
    header.bitCount = 24;
    header.imageSize = static_cast<uint32_t>(DibRowBytes(header.width, 24) * cinfo.output_height);
    dib = PackedDib::Allocate(header, 0);
    if (!dib) return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        auto y = static_cast<int32_t>(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
        // The first decoded row is the top one, the last in a bottom-up DIB.
        uint8_t* out = dib->MemoryRow(header.height - 1 - y);
        const JSAMPLE* in = row[0];
        for (int32_t x = 0; x < header.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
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
        std::optional<PackedDib> dib;
        if (!DecodeJpeg(decompressor, bytes, dib)) return std::nullopt;
        return dib;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
