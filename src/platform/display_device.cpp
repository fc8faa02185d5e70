/*
 * Clips rectangles to the 800 x 600 picture and copies their rows into a top-down pixel buffer,
 * which MemoryDisplay keeps in memory. Drawing enters through CopyToPicture, which leaves the
 * clipping to CopyIntoPicture. Two process-wide pointers hold the current display and input
 * device; setting one neither deletes the old object nor takes ownership of the new.
 */
#include "platform/display_device.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {
DisplayDevice* g_activeDisplay = nullptr;
}

Rect ClipToPicture(const Rect& rect) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, kPictureWidth),
           std::min(rect.bottom, kPictureHeight)};
    // A rect from x = 790 to 900 keeps 790 to 800; one starting at 800 fails the strict test and
    // becomes all zeros.
    return r.left < r.right && r.top < r.bottom ? r : Rect{};
}

Rect CopyIntoPicture(uint32_t* picture, const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) {
    Rect r = ClipToPicture(rect);
    if (r.Width() <= 0) return r;
    size_t rowBytes = static_cast<size_t>(r.Width()) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // Uses the clipped left and top, so a rect starting at x = -10 reads from image column 0.
        const uint8_t* source = origin + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(r.left) * 4;
        std::memcpy(picture + static_cast<size_t>(y) * kPictureWidth + r.left, source, rowBytes);
    }
    return r;
}

MemoryDisplay::MemoryDisplay() : pixels_(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0) {}

void MemoryDisplay::CopyToPicture(const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) {
    CopyIntoPicture(pixels_.data(), rect, origin, pitch);
}

void MemoryDisplay::ClearPicture(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

DisplayDevice* ActiveDisplay() { return g_activeDisplay; }

void SetActiveDisplay(DisplayDevice* display) { g_activeDisplay = display; }

}  // namespace platform

#include "platform/input_device.h"

namespace platform {
namespace {
InputDevice* g_activeInput = nullptr;
}
InputDevice* ActiveInputDevice() { return g_activeInput; }
void SetActiveInputDevice(InputDevice* device) { g_activeInput = device; }
}  // namespace platform
