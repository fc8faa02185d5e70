// The game window on SDL's dummy video driver: what it presents, and what Picture and a capture read,
// after a full copy and then copies of a few rectangles only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dxdraw/surfaces.h"
#include "platform/files.h"
#include "platform/window.h"
#include "test_support/temp_dir.h"

namespace {

using platform::kPictureHeight;
using platform::kPictureWidth;

// Red and green take in the seed, so images of seeds 1 and 2 differ in each pixel and a pixel left
// from the wrong copy shows up. Blue depends on the place alone. Colour(1, 1, 1) is 0x080600: 7 +
// 1, 5 + 1 and 1 ^ 1.
uint32_t Colour(int x, int y, int seed) {
    return static_cast<uint32_t>(((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed) & 0xFF) << 8 | ((x ^ y) & 0xFF));
}

// A bottom-up BGRX image of the picture's size; its fourth bytes are not part of the colour.
struct BottomUpImage {
    std::vector<uint8_t> bytes;
    explicit BottomUpImage(int seed) : bytes(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4) {
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                uint8_t* p = Row(y) + x * 4;
                uint32_t c = Colour(x, y, seed);
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c >> 16);
                // Nonzero, so a reading that kept this byte would give 0xAARRGGBB and fail to
                // match Colour.
                p[3] = 0xAA;
            }
    }
    // y counts from the top of the picture, while memory starts with the bottom row:
    // Row(kPictureHeight - 1) is the start of bytes.
    uint8_t* Row(int y) { return bytes.data() + static_cast<size_t>(kPictureHeight - 1 - y) * kPictureWidth * 4; }
    const uint8_t* Origin() { return Row(0); }
    // Negative, so that Origin() plus y times the pitch lands on Row(y). Origin and pitch belong
    // together; a positive pitch from Origin() would run off the end of bytes.
    static ptrdiff_t Pitch() { return -static_cast<ptrdiff_t>(kPictureWidth) * 4; }
};

// Little-endian. The top byte is widened before its shift, since a byte of 0x80 or more shifted by
// 24 would not fit an int. The caller makes sure that at + 3 lies inside b.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The last frame the dummy driver saved in folder, top-down 0xRRGGBB; empty when there is none.
std::vector<uint32_t> LastSavedFrame(const std::string& folder) {
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // Directory order is unspecified, so the greatest name is taken. That is the newest frame
        // as long as the frame numbers in the names are padded to one width.
        if (name.starts_with("SDL_window") && name.ends_with(".bmp") && name > last) last = name;
    }
    if (last.empty()) return {};
    std::vector<uint8_t> file = platform::ReadWholeFile(folder + "/" + last).value_or(std::vector<uint8_t>{});
    // The 14-byte file header and the 40-byte info header; the fixed offsets read below all lie
    // inside them.
    if (file.size() < 54) return {};
    uint32_t bits = Read32(file, 10);
    auto width = static_cast<int32_t>(Read32(file, 18));
    auto height = static_cast<int32_t>(Read32(file, 22));
    int bytesPerPixel = (file[28] | file[29] << 8) / 8;
    // BMP rows are padded to a multiple of four bytes: three pixels of 3 bytes take 12, not 9.
    size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3};
    // The dimensions are compared before the file size, so a negative height is turned away before
    // it enters the product.
    if (width != kPictureWidth || height != kPictureHeight || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        file.size() < bits + stride * height)
        return {};
    std::vector<uint32_t> frame;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stored bottom first, so row 0 of the frame is the last one in the file.
            const uint8_t* p = file.data() + bits + stride * (height - 1 - y) + x * bytesPerPixel;
            frame.push_back(p[0] | p[1] << 8 | p[2] << 16);
        }
    return frame;
}

// Expects kPictureWidth * kPictureHeight pixels with no gap between rows. The top byte is masked
// off because it is not part of the colour.
std::vector<uint32_t> Colours(const uint32_t* picture) {
    std::vector<uint32_t> colours(picture, picture + static_cast<size_t>(kPictureWidth) * kPictureHeight);
    for (uint32_t& c : colours) c &= 0xFFFFFF;
    return colours;
}

// A captured PNG as top-down 0xRRGGBB.
std::vector<uint32_t> CapturedColours(const std::string& path) {
    auto* surface = static_cast<Surface32*>(CreateSurface(32));
    std::vector<uint32_t> colours;
    // A failed load or a wrong size leaves the result empty, which cannot equal a full expected
    // frame.
    if (surface->Load(nullptr, path.c_str()) && surface->Width() == kPictureWidth &&
        surface->Height() == kPictureHeight)
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const uint8_t* p = surface->PixelAddress(x, y);
                colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
            }
    surface->Release();
    return colours;
}

// The window's frames are saved as BMP files in a folder of the test's own.
class WindowPicture : public ::testing::Test {
protected:
    // The driver writes its frames into the current folder, so both the folder and the variable
    // are set before the window is created. A constructor cannot use the ASSERT macros, so a
    // failure is recorded here and each test checks window_ first.
    WindowPicture() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_.Path());
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        platform::WindowConfig config;
        config.title = "picture";
        std::string error;
        window_ = platform::Window::Create(config, &error);
        if (!window_) ADD_FAILURE() << error;
    }
    ~WindowPicture() override {
        // The window goes first, while the folder and the variable it was created under still
        // hold.
        window_.reset();
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        std::filesystem::current_path(previous_);
    }

    // Declared first and so destroyed last, after the destructor's body has left the folder.
    test_support::TempDir folder_;
    std::filesystem::path previous_;
    std::unique_ptr<platform::Window> window_;
};

TEST_F(WindowPicture, RectanglesCopiedAfterAFullPictureArePresentedOverIt) {
    ASSERT_TRUE(window_);
    platform::DisplayDevice& display = window_->Display();
    BottomUpImage first(1), second(2);
    // The source pointer is the pixel for the picture's (0, 0), not for the rectangle's corner;
    // the same origin serves the small rectangles below.
    display.CopyToPicture(Rect{0, 0, kPictureWidth, kPictureHeight}, first.Origin(), BottomUpImage::Pitch());
    display.PresentPicture();
    // Rectangles may reach outside the picture, as the left edge of -20 does; the parts outside
    // must be dropped.
    const Rect rects[] = {{100, 50, 300, 250}, {-20, 580, 40, 640}, {790, 0, 900, 3}};
    for (const Rect& r : rects) display.CopyToPicture(r, second.Origin(), BottomUpImage::Pitch());
    display.PresentPicture();

    std::vector<uint32_t> expected;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            bool copied = false;
            // Right and bottom are exclusive: the first rectangle covers x 100 to 299 and y 50 to
            // 249.
            for (const Rect& r : rects) copied |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            expected.push_back(Colour(x, y, copied ? 2 : 1));
        }
    // Compared inside EXPECT_TRUE so that a failure does not print whole frames.
    EXPECT_TRUE(LastSavedFrame(folder_.Path()) == expected);
    EXPECT_TRUE(Colours(display.Picture()) == expected);
    std::string capture = folder_.Path() + "/capture.png";
    std::string error;
    ASSERT_TRUE(window_->CapturePicture(capture, &error)) << error;
    EXPECT_TRUE(CapturedColours(capture) == expected);
}

TEST_F(WindowPicture, ClearedPictureIsPresentedInItsColour) {
    ASSERT_TRUE(window_);
    platform::DisplayDevice& display = window_->Display();
    BottomUpImage image(3);
    // Fills the picture first, so that a pixel missed by the clear would still hold the image's
    // colour.
    display.CopyToPicture(Rect{0, 0, kPictureWidth, kPictureHeight}, image.Origin(), BottomUpImage::Pitch());
    display.ClearPicture(0x123456);
    display.PresentPicture();
    std::vector<uint32_t> expected(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0x123456);
    EXPECT_TRUE(LastSavedFrame(folder_.Path()) == expected);
    EXPECT_TRUE(Colours(display.Picture()) == expected);
}

}  // namespace
