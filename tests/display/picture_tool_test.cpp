/*
 * Runs the command-line tool's picture command as a separate process and judges it by its exit
 * code, its error output and the BMP it saves. Samples builds one small picture per format along
 * with the top-left pixel expected after conversion. Picture starts the tool, SavedPixel reads the
 * result back, and ExpectCleanFailure checks how a refused run ends. The tests cover loose files
 * and pack entries, bad paths and suffixes, the exact wording of decode errors, and damaged input.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dxdraw/dib_image.h"
#include "pack/pack_writer.h"
#include "picture_fixtures.h"
#include "platform/files.h"
#include "surface_pixels.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

namespace {

using fixtures::AsBytes;
using fixtures::Bytes;
using test_pixels::Bgrt;
using test_pixels::Pixel32;

// The input is either a file path or a pack path followed by a colon and the entry's name.
test_support::ToolRun Picture(const std::string& in, const std::string& out) {
    return test_support::RunTool(ORVENTIS_TOOL, {"picture", in, out});
}

// The first text matches report titles such as AddressSanitizer's or LeakSanitizer's; the second
// matches the undefined behaviour sanitizer, whose lines say "runtime error" instead.
bool HasSanitizerReport(const std::string& err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
}

// A failure ends with the tool's one line and exit code 1: no signal, no sanitizer report. (A PNG error
// box, printed in headless runs, may come before it.)
void ExpectCleanFailure(const test_support::ToolRun& run, const std::string& what) {
    // These are EXPECT checks, so one bad run reports all its problems and the caller's loop goes
    // on.
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.err;
    // The search starts at the second-last character to step over the closing newline. For
    // "a\nb\n" it starts at index 2, finds the newline at 1 and leaves "b\n". With a single line
    // nothing is found and the whole output is taken.
    size_t last = run.err.rfind('\n', run.err.size() >= 2 ? run.err.size() - 2 : 0);
    std::string lastLine = last == std::string::npos ? run.err : run.err.substr(last + 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lastLine.rfind("orventis-tool: ", 0), 0u) << what << "\n" << run.err;
    EXPECT_FALSE(HasSanitizerReport(run.err)) << what << "\n" << run.err;
}

// What the saved BMP shows at (x, y): a 24-bit file read back, so transparency is gone.
Bgrt SavedPixel(const std::string& bmp, int32_t x, int32_t y) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(bmp);
    DibImage image(32);
    // A marker that equals no sample's expected pixel, as those have 0 in the last field. A file
    // that is missing or does not load thus fails the comparison.
    if (!bytes || !image.LoadFromBytes(*bytes)) return {1, 2, 3, 4};
    return Pixel32(image, x, y);
}

// The name is used in the input file's name, the output's name and the pack entry, so two samples
// must not share one.
struct Sample {
    const char* name;
    Bytes bytes;
    Bgrt topLeft;  // as saved: 24 bits, opaque
};

// Builds the same list on each call. The PNG must stay first, because RefusesCleanly takes element
// 0 as its good PNG.
std::vector<Sample> Samples() {
    std::vector<Sample> out;
    fixtures::PngPicture png;
    png.width = 3;
    png.height = 2;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // The first pixel is opaque, so its colour should survive the save unchanged. It is given as
    // R, G, B, A and expected as B, G, R and transparency, where 0 means opaque.
    png.rows = {{10, 20, 30, 255, 1, 1, 1, 0, 2, 2, 2, 9}, {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5}};
    out.push_back({"png", fixtures::EncodePng(png), {30, 20, 10, 0}});

    fixtures::JpegPicture jpeg;
    jpeg.width = 8;
    jpeg.height = 8;
    jpeg.components = 1;
    jpeg.quality = 100;
    // A flat picture at JPEG's mid level, 128, has only zero coefficients after the level shift,
    // so lossy coding still gives exactly 128 back.
    jpeg.samples.assign(64, 128);
    out.push_back({"jpeg", fixtures::EncodeJpeg(jpeg), {128, 128, 128, 0}});

    fixtures::TiffPicture tiff;
    tiff.width = 2;
    tiff.height = 2;
    tiff.samplesPerPixel = 3;
    tiff.photometric = PHOTOMETRIC_RGB;
    tiff.rows = {40, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back({"tiff", fixtures::EncodeTiff(tiff), {60, 50, 40, 0}});

    fixtures::BmpLayout bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bitCount = 8;
    // The top-left index is 1 and the other three are 0, so a flipped picture or a wrong table
    // entry would show black. Setting colorsUsed to 2 declares the short table; 0 would mean all
    // 256 entries.
    bmp.palette = {{0, 0, 0, 255}, {70, 80, 90, 255}};
    bmp.colorsUsed = 2;
    bmp.rows = fixtures::DibRows({{1, 0}, {0, 0}}, 2, 8);
    out.push_back({"bmp", fixtures::BuildBmp(bmp), {90, 80, 70, 0}});

    // Red 31, green 0, blue 31 in the 16-bit format.
    out.push_back({"hbm", fixtures::BuildHbm(2, 2, 0x10, {0x7C1F, 0, 0, 0}), {255, 0, 255, 0}});
    return out;
}

TEST(PictureTool, DecodesEveryFormatFromFilesAndPacks) {
    test_support::TempDir dir;
    PackWriter writer(PackOptions{});
    for (const Sample& s : Samples()) {
        // The input has no suffix, so the tool cannot rely on one to learn the format.
        std::string in = dir.Write(std::string("in_") + s.name, s.bytes);
        std::string out = dir.Path() + "/" + s.name + ".bmp";
        test_support::ToolRun run = Picture(in, out);
        ASSERT_EQ(run.exitCode, 0) << s.name << "\n" << run.err;
        EXPECT_EQ(SavedPixel(out, 0, 0), s.topLeft) << s.name;
        writer.AddFile(std::string("pic/") + s.name, std::vector<uint8_t>(s.bytes.begin(), s.bytes.end()));
    }
    // The pack is written once all the samples have been added; the second pass then reads the
    // same pictures from it by entry name.
    std::string pack = dir.Path() + "/system.saf";
    std::string error;
    ASSERT_TRUE(writer.Write(pack, &error)) << error;
    for (const Sample& s : Samples()) {
        std::string out = dir.Path() + "/packed_" + s.name + ".bmp";
        test_support::ToolRun run = Picture(pack + ":pic/" + s.name, out);
        ASSERT_EQ(run.exitCode, 0) << s.name << "\n" << run.err;
        EXPECT_EQ(SavedPixel(out, 0, 0), s.topLeft) << s.name;
    }
    ExpectCleanFailure(Picture(pack + ":pic/missing", dir.Path() + "/x.bmp"), "missing entry");
    // The message must name both the entry and the pack, which the general failure check does not
    // look at.
    EXPECT_NE(Picture(pack + ":pic/missing", dir.Path() + "/x.bmp").err.find("no entry 'pic/missing' in " + pack),
              std::string::npos);
    ExpectCleanFailure(Picture(dir.Path() + "/nope.saf:pic/png", dir.Path() + "/x.bmp"), "missing pack");
}

TEST(PictureTool, RefusesCleanly) {
    test_support::TempDir dir;
    // The name says PNG but the contents are plain text, so a matching suffix must not be enough.
    std::string text = dir.Write("text.png", "not a picture at all");
    std::string png = dir.Write("good.png", Samples()[0].bytes);
    ExpectCleanFailure(Picture(text, dir.Path() + "/x.bmp"), "not a picture");
    ExpectCleanFailure(Picture(dir.Path() + "/none.png", dir.Path() + "/x.bmp"), "missing file");
    ExpectCleanFailure(Picture(png, dir.Path() + "/no/such/folder/x.bmp"), "unwritable output");
    // With the output argument left out, only the exit code is checked.
    EXPECT_EQ(test_support::RunTool(ORVENTIS_TOOL, {"picture", png}).exitCode, 1);
    // The output is BMP: a name with another suffix is refused rather than given BMP bytes.
    for (const char* name : {"/x.png", "/x", "/x.bmp.jpg"}) {
        ExpectCleanFailure(Picture(png, dir.Path() + name), name);
        // A refused name must leave no file behind. In "/x.bmp.jpg" the last suffix counts, not
        // the one inside the name.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + name)) << name;
    }
    // Upper case is accepted as the same suffix.
    EXPECT_EQ(Picture(png, dir.Path() + "/x.BMP").exitCode, 0);
    EXPECT_NE(Picture(dir.Path() + "/none.png", dir.Path() + "/x.bmp").err.find("no such file: "), std::string::npos);
}

TEST(PictureTool, AFailureSaysWhatTheDecoderFound) {
    test_support::TempDir dir;
    // Bytes that contain NULs are built with an explicit length, since the plain constructor would
    // stop at the first one. The TIFF is only its 8-byte header, pointing to a directory at offset
    // 8, which is the end of the file. The PNG's 16 bytes are the signature, a chunk length and
    // the type IHDR, with no header data.
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"jpeg_without_image.jpg", std::string("\xFF\xD8\xFF\xE0garbage"),
         "libjpeg: JPEG datastream contains no image"},
        {"tiff_directory_past_end.tif", std::string("II*\0\x08\0\0\0", 8),
         "libtiff: TIFFReadDirectory: Failed to read directory at offset 8"},
        {"png_cut_in_header.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "libpng: Read Error: unexpected end of data"},
        {"plain_text.txt", "hello", "not a picture the engine reads"},
    };
    for (const Case& c : cases) {
        const std::string in = dir.Write(c.name, c.bytes);
        test_support::ToolRun run = Picture(in, dir.Path() + "/out.bmp");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::string line = "orventis-tool: cannot decode picture " + in + ": " + c.reason + "\n";
        // Only the end of the output is compared, so an error box printed earlier does not matter.
        // The size test comes first because the subtraction would wrap around on shorter output.
        EXPECT_TRUE(run.err.size() >= line.size() &&
                    run.err.compare(run.err.size() - line.size(), line.size(), line) == 0)
            << c.name << "\n"
            << run.err;
    }
}

TEST(PictureTool, TruncatedAndMutatedPicturesFailCleanly) {
    test_support::TempDir dir;
    std::mt19937 random(7);
    for (const Sample& s : Samples()) {
        for (int round = 0; round < 24; ++round) {
            Bytes bytes = s.bytes;
            if (round % 2 == 0) {
                // The new length is between 0 and one less than the old, so the file always gets
                // shorter and may become empty.
                bytes.resize(random() % bytes.size());
            } else {
                // Assignment evaluates its right side first, so each pass draws the value and then
                // the position.
                for (int i = 0; i < 3; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
            }
            std::string in = dir.Write("in", bytes);
            test_support::ToolRun run = Picture(in, dir.Path() + "/out.bmp");
            std::string what = std::string(s.name) + " round " + std::to_string(round);
            // Damage may leave a picture that still decodes, so success is allowed. The sanitizer
            // check is needed there too, because an undefined behaviour report need not change the
            // exit code.
            if (run.exitCode != 0) {
                ExpectCleanFailure(run, what);
            } else {
                EXPECT_FALSE(HasSanitizerReport(run.err)) << what << "\n" << run.err;
            }
        }
    }
}

}  // namespace
