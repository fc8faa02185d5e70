/*
 * Works out where the picture lies in the drawable area and maps window points back to picture
 * pixels; the mapping takes that rectangle as input, so both must use the same one.
 */
#include "platform/picture_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/display_device.h"

namespace platform {

Rect PictureAreaIn(int width, int height, bool fullScreen, int pictureTop) {
    if (!fullScreen) return Rect{0, pictureTop, kPictureWidth, pictureTop + kPictureHeight};
    if (width <= 0 || height <= 0) return Rect{};
    // The smaller ratio keeps the whole picture visible: 1920 x 1080 gives min(2.4, 1.8) = 1.8, so
    // 1440 x 1080 with 240 pixels free on either side.
    double scale = std::min(static_cast<double>(width) / kPictureWidth, static_cast<double>(height) / kPictureHeight);
    int w = static_cast<int>(std::lround(kPictureWidth * scale)),
        h = static_cast<int>(std::lround(kPictureHeight * scale));
    int x = (width - w) / 2, y = (height - h) / 2;
    return Rect{x, y, x + w, y + h};
}

bool WindowPointToPicture(int windowX, int windowY, int windowWidth, int windowHeight, int drawableWidth,
                          int drawableHeight, const Rect& area, int32_t* x, int32_t* y) {
    if (area.Width() <= 0 || area.Height() <= 0) return false;
    double sx = windowWidth > 0 ? static_cast<double>(drawableWidth) / windowWidth : 1.0;
    double sy = windowHeight > 0 ? static_cast<double>(drawableHeight) / windowHeight : 1.0;
    // Floored below, not truncated: -0.5, just left of the picture, must become -1 and not pixel
    // 0.
    double px = (windowX * sx - area.left) * kPictureWidth / area.Width();
    double py = (windowY * sy - area.top) * kPictureHeight / area.Height();
    *x = static_cast<int32_t>(std::floor(px));
    *y = static_cast<int32_t>(std::floor(py));
    return *x >= 0 && *x < kPictureWidth && *y >= 0 && *y < kPictureHeight;
}

}  // namespace platform
