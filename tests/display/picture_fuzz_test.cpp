// Truncated and byte-mutated pictures of every format must fail cleanly: no crash, no read or write
// out of bounds, no leak (the sanitizer build checks those), and nothing beyond the picture limits.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/picture_limits.h"
#include "picture_fixtures.h"
#include "platform/debug_sink.h"
#include "platform/message_box.h"

namespace {

using fixtures::AsBytes;
using fixtures::Bytes;

// Selects the entry point that Decode feeds: Surface goes through DibImage::LoadFromBytes, the
// other three through the loader for their own format.
enum class Decoder { Surface, Jpeg, Png, Tiff };

// The name serves three times: as the test's suffix, as the text shown for a failing parameter and
// as the seed of the mutations. It must be unique and hold only letters, digits and underscores,
// as GoogleTest requires of suffixes.
struct Fixture {
    const char* name;
    Decoder decoder;
    Bytes bytes;
};

// GoogleTest finds this through argument-dependent lookup; without it a failure would print the
// parameter as a raw dump of the struct's bytes.
void PrintTo(const Fixture& f, std::ostream* out) { *out << f.name; }

// An empty result passes, since a damaged picture may be refused. One that decodes must keep both
// sides within kMaxPictureSide, and is then handed to a 32-bit image so that its bytes are used as
// well as its header. The outcome of that call is not checked.
void ExpectSane(const std::optional<PackedDib>& dib) {
    if (!dib) return;
    EXPECT_LE(dib->Header().width, kMaxPictureSide);
    EXPECT_LE(dib->Header().height, kMaxPictureSide);
    DibImage image(32);
    image.SetFromPackedDib(dib->Bytes());
}

void Decode(Decoder decoder, const Bytes& bytes) {
    switch (decoder) {
        case Decoder::Surface: {
            // The same bytes go into both image depths. The return values are ignored, because a
            // mutated picture may still load.
            DibImage image32(32);
            image32.LoadFromBytes(AsBytes(bytes));
            DibImage image16(16);
            image16.LoadFromBytes(AsBytes(bytes));
            break;
        }
        case Decoder::Jpeg:
            ExpectSane(LoadJpegDib(AsBytes(bytes)));
            break;
        case Decoder::Png:
            ExpectSane(LoadPngFromMemory(AsBytes(bytes)));
            break;
        case Decoder::Tiff:
            ExpectSane(LoadTiffDib(AsBytes(bytes)));
            break;
    }
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> out;
    auto png = [](int colorType, int depth, bool interlaced) {
        fixtures::PngPicture layout;
        layout.width = 11;
        layout.height = 6;
        layout.colorType = colorType;
        layout.bitDepth = depth;
        layout.interlaced = interlaced;
        // Covers the colour types used below; grey and palette pictures both have one sample per
        // pixel.
        int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
        for (int y = 0; y < layout.height; ++y) {
            std::vector<uint16_t> row;
            // Modulo 4 keeps samples in 0 to 3, which fits the smallest depth used here, 2 bits,
            // and stays inside the four-entry palette below.
            for (int i = 0; i < layout.width * channels; ++i) row.push_back(static_cast<uint16_t>((i * 7 + y) % 4));
            layout.rows.push_back(row);
        }
        // Alphas of 0 and 128 make the encoder write a tRNS chunk, so mutations can hit that chunk
        // as well as PLTE.
        if (colorType == PNG_COLOR_TYPE_PALETTE) layout.palette = {{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 128}, {}};
        return fixtures::EncodePng(layout);
    };
    out.push_back({"png_rgba", Decoder::Png, png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false)});
    out.push_back({"png_palette_interlaced", Decoder::Png, png(PNG_COLOR_TYPE_PALETTE, 4, true)});
    out.push_back({"png_grey16", Decoder::Png, png(PNG_COLOR_TYPE_GRAY, 16, false)});
    out.push_back({"png_in_surface", Decoder::Surface, png(PNG_COLOR_TYPE_GRAY, 2, false)});

    auto jpeg = [](bool progressive, int components) {
        fixtures::JpegPicture layout;
        layout.width = 24;
        layout.height = 17;
        layout.components = components;
        layout.progressive = progressive;
        for (int i = 0; i < layout.width * layout.height * components; ++i)
            layout.samples.push_back(static_cast<uint8_t>(i * 13));
        return fixtures::EncodeJpeg(layout);
    };
    out.push_back({"jpeg_baseline", Decoder::Jpeg, jpeg(false, 3)});
    out.push_back({"jpeg_progressive", Decoder::Jpeg, jpeg(true, 3)});
    out.push_back({"jpeg_grey", Decoder::Jpeg, jpeg(false, 1)});

    auto tiff = [](uint16_t photometric, uint16_t samples, uint16_t bits, uint16_t compression) {
        fixtures::TiffPicture layout;
        layout.width = 9;
        layout.height = 5;
        layout.photometric = photometric;
        layout.samplesPerPixel = samples;
        layout.bitsPerSample = bits;
        layout.compression = compression;
        layout.rowsPerStrip = 2;
        // Each scanline is rounded up to whole bytes before being multiplied by the 5 rows. Nine
        // 4-bit samples take 36 bits, so (36 + 7) / 8 = 5 bytes a row and 25 in all; nine 8-bit
        // RGB pixels take 27 and 135.
        layout.rows.assign((9 * samples * bits + 7) / 8 * 5, 0x5A);
        if (photometric == PHOTOMETRIC_PALETTE) layout.colormap.assign(3u << bits, 0x1234);
        return fixtures::EncodeTiff(layout);
    };
    out.push_back({"tiff_rgb_lzw", Decoder::Tiff, tiff(PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW)});
    out.push_back({"tiff_rgba_raw", Decoder::Tiff, tiff(PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE)});
    out.push_back({"tiff_palette4", Decoder::Tiff, tiff(PHOTOMETRIC_PALETTE, 1, 4, COMPRESSION_PACKBITS)});

    auto bmp = [](int bits) {
        fixtures::BmpLayout layout;
        layout.width = 7;
        layout.height = 4;
        layout.bitCount = bits;
        // Fills the whole table, 16 entries for 4 bits and 256 for 8, so that each index in the
        // undamaged rows has an entry.
        if (bits <= 8) layout.palette.assign(size_t{1} << bits, {10, 20, 30, 255});
        // Unpadded row size: seven 4-bit pixels take 28 bits, hence 4 bytes. DibRows adds the
        // padding and the bottom-up order.
        std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>((7 * bits + 7) / 8, 0xA5));
        layout.rows = fixtures::DibRows(rows, 7, bits);
        return fixtures::BuildBmp(layout);
    };
    out.push_back({"bmp_4", Decoder::Surface, bmp(4)});
    out.push_back({"bmp_8", Decoder::Surface, bmp(8)});
    out.push_back({"bmp_32", Decoder::Surface, bmp(32)});

    std::vector<uint16_t> pixels(5 * 4, 0x7C1F);
    // The two HBM pictures hold the same 20 pixels and differ only in the flags byte.
    out.push_back({"hbm_raw", Decoder::Surface, fixtures::BuildHbm(5, 4, 0x20, pixels)});
    out.push_back({"hbm_compressed", Decoder::Surface, fixtures::BuildHbm(5, 4, 0x10, pixels)});
    return out;
}

class PictureFuzzTest : public testing::TestWithParam<Fixture> {
protected:
    // Library errors and warnings are expected here; keep them out of the output.
    platform::MessageBoxRecorder boxes_;
    platform::DebugCapture debug_;
};

TEST_P(PictureFuzzTest, EveryTruncationFailsCleanly) {
    const Fixture& f = GetParam();
    // Lengths run from 0, the empty input, to one byte short of the whole file. The complete
    // picture is not decoded here.
    for (size_t n = 0; n < f.bytes.size(); ++n) Decode(f.decoder, f.bytes.substr(0, n));
}

TEST_P(PictureFuzzTest, MutatedBytesFailCleanly) {
    const Fixture& f = GetParam();
    // Seeding from the name gives each fixture a repeatable sequence of its own. The generator is
    // fixed by the C++ standard but std::hash is not, so another standard library may produce
    // other mutations.
    std::mt19937 random(std::hash<std::string>{}(f.name));
    for (int round = 0; round < 1500; ++round) {
        // Each round starts again from the intact picture, so damage does not pile up. One to four
        // bytes are set, and the same position may be drawn twice.
        Bytes bytes = f.bytes;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            size_t at = random() % bytes.size();
            // Small and large values both: sizes, counts and offsets break differently.
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random() % 256);
        }
        // Half of the PNG rounds get matching CRCs so that the damage gets past the checksum test;
        // the other half leave that test itself to deal with the mismatch.
        if (f.decoder == Decoder::Png && round % 2 == 0) fixtures::FixPngCrcs(bytes);
        Decode(f.decoder, bytes);
    }
}

// The fixtures are encoded while GoogleTest sets up the parameters, before a test body runs, and
// so outside the recorders of PictureFuzzTest.
INSTANTIATE_TEST_SUITE_P(Formats, PictureFuzzTest, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
