#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"

namespace platform {

// The picture the game draws: 800 x 600 pixels of 4 bytes, B, G, R and an ignored byte.
inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 600;

// Where the engine's back buffer reaches the screen. The display tree copies each rectangle it
// repainted into the picture, then presents once per painted frame.
class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;

    // Copies rect (picture coordinates; clipped to 800 x 600) of a 32-bit BGRX image into the picture.
    // origin is the image's pixel (0, 0), pitch the byte distance from one row to the next below it:
    // negative for a bottom-up image.
    virtual void CopyToPicture(const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) = 0;
    // Fills the whole picture with one colour 0xXXRRGGBB.
    virtual void ClearPicture(uint32_t colour) = 0;
    // Shows the picture in the window (with the menu bar when one is attached). Once per painted
    // frame; the frame's end then waits out the rest of its 1/60 s (platform::EndFrame).
    virtual void PresentPicture() = 0;

    // The picture as last copied, row 0 at the top, 800 pixels a row (0xXXRRGGBB); for captures.
    virtual const uint32_t* Picture() const = 0;
    // Number of presents so far.
    virtual uint64_t PresentCount() const = 0;
};

// A display without a window, for tests of the drawing code.
class MemoryDisplay : public DisplayDevice {
public:
    MemoryDisplay();
    void CopyToPicture(const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) override;
    void ClearPicture(uint32_t colour) override;
    void PresentPicture() override { ++presents_; }
    const uint32_t* Picture() const override { return pixels_.data(); }
    uint64_t PresentCount() const override { return presents_; }

private:
    std::vector<uint32_t> pixels_;
    uint64_t presents_ = 0;
};

// rect clipped to the picture; all zeros when nothing of it is left.
Rect ClipToPicture(const Rect& rect);
// Copies the clipped rect of a BGRX image into an 800 x 600 top-down picture; answers the clipped rect.
Rect CopyIntoPicture(uint32_t* picture, const Rect& rect, const uint8_t* origin, ptrdiff_t pitch);

// The display the game window shows, or null before start-up made it (not owned).
DisplayDevice* ActiveDisplay();
void SetActiveDisplay(DisplayDevice* display);

}  // namespace platform
