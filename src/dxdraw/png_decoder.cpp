// PNG pictures from memory through libpng.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/picture_limits.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace {

constexpr size_t kMessageBoxText = 1024;

struct PngSource {
    const uint8_t* cursor;
    size_t remaining;
};

// The text is cut to at most 1023 bytes at a position CharBoundaryBefore chooses, so a long
// library message cannot overrun the limit.
void ShowPngMessage(const char* message, const char* caption, platform::MessageIcon icon) {
    std::string text = std::string(message) + "\n\nOnMemory:\n";
    text.resize(platform::CharBoundaryBefore(text, kMessageBoxText - 1));
    platform::MessageBoxRequest box;
    box.text = text;
    box.caption = caption;
    box.icon = icon;
    platform::ShowMessageBox(box);
}

// Library callbacks: C frames lie between them and the setjmp, so they hold no C++ objects themselves.
void OnPngError(png_structp png, png_const_charp message) {
    // The reason is recorded before the jump, which does not return. The temporary string dies at
    // the end of this statement, so the jump passes over no live object here.
    NoteDecodeFailure(std::string("libpng: ") + message);
    ShowPngMessage(message, "libpng error", platform::MessageIcon::Error);
    png_longjmp(png, 1);
}

// Returning lets the library carry on, so a warning alone does not fail the decode.
void OnPngWarning(png_structp, png_const_charp message) {
    ShowPngMessage(message, "libpng warning", platform::MessageIcon::Warning);
}

void ReadPngFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    size_t n = length < source->remaining ? length : source->remaining;
    // The test keeps a null cursor, possible with an empty span, away from memcpy.
    if (n > 0) std::memcpy(out, source->cursor, n);
    source->cursor += n;
    source->remaining -= n;
    // png_error does not return. If 8 bytes are wanted and 3 are left, those 3 are copied and the
    // decode then ends through OnPngError.
    if (n < length) png_error(png, "Read Error: unexpected end of data");
}

class PngReadStruct {
public:
    // Either pointer may stay null when creation fails, so DecodePngBytes tests both before using
    // them.
    PngReadStruct() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReadStruct() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// What the decode makes; it outlives a longjmp out of the library.
struct PngResult {
    std::optional<PackedDib> dib;  // none when the rows went straight into an image
    // One pointer per picture row, top row first, into the image or the DIB; the library writes
    // through them.
    std::vector<png_bytep> rows;
};

// colors is 0 for the 24- and 32-bit formats. grey means the table is a computed ramp instead of
// the file's palette.
struct PngFormat {
    int bitCount = 0;
    uint32_t colors = 0;
    bool grey = false;
};

// Sets the transformations that give the DIB layout of the image.
PngFormat ChooseFormat(png_structp png, png_infop info, int bitDepth, int colorType) {
    bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    int depth = bitDepth;
    // Kept apart from depth because the table follows the file's samples: 2-bit grey is stored in
    // 8-bit pixels but needs 4 entries, and 16-bit grey, reduced to 8, needs 256.
    int tableDepth = bitDepth < 8 ? bitDepth : 8;
    if (depth == 16) {
        png_set_strip_16(png);
        depth = 8;
    }
    if (depth == 2) {
        // No 2-bit DIBs: the samples become bytes under a table of the four levels.
        png_set_packing(png);
        depth = 8;
    }
    PngFormat format;
    bool alpha = false;
    switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            // A DIB colour table carries no alpha here, so a palette with transparency is expanded
            // to full colour and becomes 32-bit.
            if (transparency) {
                png_set_palette_to_rgb(png);
                png_set_tRNS_to_alpha(png);
                alpha = true;
            } else {
                png_colorp palette = nullptr;
                int entries = 0;
                png_get_PLTE(png, info, &palette, &entries);
                format.bitCount = depth;
                format.colors = static_cast<uint32_t>(entries);
                // The indexed cases return early, past the BGR step below, because FillColorTable
                // puts their colours in DIB order.
                return format;
            }
            break;
        case PNG_COLOR_TYPE_GRAY:
            if (transparency) {
                png_set_gray_to_rgb(png);
                png_set_tRNS_to_alpha(png);
                alpha = true;
            } else {
                format.bitCount = depth;
                format.colors = uint32_t{1} << tableDepth;
                format.grey = true;
                return format;
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            png_set_gray_to_rgb(png);
            alpha = true;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            alpha = true;
            break;
        default:
            // Colour without an alpha channel can still name one transparent colour in tRNS, which
            // becomes alpha.
            if (transparency) {
                png_set_tRNS_to_alpha(png);
                alpha = true;
            }
            break;
    }
    png_set_bgr(png);
    format.bitCount = alpha ? 32 : 24;
    return format;
}

void FillColorTable(png_structp png, png_infop info, const PngFormat& format, PackedDib& dib) {
    if (format.grey) {
        for (uint32_t j = 0; j < format.colors; ++j) {
            // Spreads the levels evenly over 0 to 255: 4 entries give 0, 85, 170 and 255, and 16
            // go up in steps of 17. There are at least 2 entries, so the divisor is not 0.
            auto level = static_cast<uint8_t>(j * 255 / (format.colors - 1));
            uint8_t* e = dib.ColorEntry(j);
            e[0] = e[1] = e[2] = level;
        }
        return;
    }
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    // Entries are written blue first, as a DIB wants them; the fourth byte keeps the 0 from
    // allocation.
    for (uint32_t j = 0; j < format.colors && j < static_cast<uint32_t>(entries); ++j) {
        uint8_t* e = dib.ColorEntry(j);
        e[0] = palette[j].blue;
        e[1] = palette[j].green;
        e[2] = palette[j].red;
    }
}

// Decodes into a DIB of the layout ChooseFormat gives; with a 32-bit image, the 24- and 32-bit layouts
// go straight into its rows instead, the library adding the fourth byte or turning alpha into
// transparency as the DIB's conversion would.
bool DecodePng(png_structp png, png_infop info, PngResult& result, DibImage* image) {
    // A library error returns here a second time and gives false. The jump runs no destructors, so
    // whatever owns memory is kept by the callers, in PngResult and PngReadStruct.
    if (setjmp(png_jmpbuf(png))) return false;
    // Set before the header is read, so that png_read_info itself rejects an oversized picture.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    if (!png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr)) return false;

    PngFormat format = ChooseFormat(png, info, bitDepth, colorType);
    // Indexed formats still need their table looked up and 16-bit images need conversion, so both
    // take the way through a DIB.
    const bool straight = image && image->FormatDepth() == 32 && format.bitCount >= 24;
    if (straight && format.bitCount == 24) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // The image counts 0 as opaque where PNG counts 255, so alpha 255 is stored as 0.
    if (straight && format.bitCount == 32) png_set_invert_alpha(png);
    png_set_interlace_handling(png);
    // The transformations must all be set before this call, which works out the row size that both
    // branches check.
    png_read_update_info(png, info);

    result.rows.resize(height);
    if (straight) {
        // Tested before Create, so a mismatch leaves the image as it was.
        if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;
        if (!image->Create(static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
        for (png_uint_32 i = 0; i < height; ++i) result.rows[i] = image->PixelAddress(0, static_cast<int32_t>(i));
    } else {
        BitmapInfoHeader header;
        header.width = static_cast<int32_t>(width);
        header.height = static_cast<int32_t>(height);
        header.bitCount = static_cast<uint16_t>(format.bitCount);
        // Allocate also applies the total byte limit, which the library's side limits do not
        // cover.
        result.dib = PackedDib::Allocate(header, format.colors);
        // The library's rows must fit the DIB's, whatever the transformations made of them.
        if (!result.dib || png_get_rowbytes(png, info) > result.dib->RowBytes()) return false;
        FillColorTable(png, info, format, *result.dib);
        for (png_uint_32 i = 0; i < height; ++i)
            result.rows[i] = result.dib->MemoryRow(static_cast<int32_t>(height - 1 - i));
    }
    // Reads the whole picture, going over the rows repeatedly when it is interlaced, which is why
    // all the pointers are needed at once.
    png_read_image(png, result.rows.data());
    // Reads the chunks after the pixels; an error there still fails the decode, with the rows
    // already filled.
    png_read_end(png, nullptr);
    return true;
}

// Runs the decode over bytes in memory; false when the library could not be started or the decode failed.
bool DecodePngBytes(std::span<const uint8_t> bytes, PngResult& result, DibImage* image) {
    PngReadStruct reader;
    if (!reader.png() || !reader.info()) return false;
    // Lives in this frame because the library keeps its address and reads through it until
    // DecodePng returns.
    PngSource source{bytes.data(), bytes.size()};
    png_set_read_fn(reader.png(), &source, ReadPngFromMemory);
    return DecodePng(reader.png(), reader.info(), result, image);
}

}  // namespace

std::optional<PackedDib> LoadPngFromMemory(std::span<const uint8_t> bytes) {
    try {
        PngResult result;
        if (!DecodePngBytes(bytes, result, nullptr)) return std::nullopt;
        // A member is not moved by a plain return; the explicit move saves copying the pixel
        // block.
        return std::move(result.dib);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool LoadPngImage(std::span<const uint8_t> bytes, DibImage& image) {
    if (image.FormatDepth() != 16 && image.FormatDepth() != 32) return false;
    try {
        PngResult result;
        if (!DecodePngBytes(bytes, result, &image)) return false;
        // No DIB means the rows are already in the image; otherwise SetFromPackedDib brings them
        // in, and its answer decides the result.
        return !result.dib || image.SetFromPackedDib(result.dib->Bytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
}
