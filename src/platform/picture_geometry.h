#pragma once
#include <cstdint>

#include "base/rect.h"

namespace platform {

// Where the 800 x 600 picture lies in a drawable area of width x height pixels: below the bar
// (pictureTop pixels) and unscaled in a window; scaled to fit with its aspect kept and centred in full
// screen.
Rect PictureAreaIn(int width, int height, bool fullScreen, int pictureTop);

// The picture pixel under a window point. Window points and drawable pixels differ on a scaled desktop:
// windowWidth x windowHeight points cover drawableWidth x drawableHeight pixels. Answers whether the
// point lies on the picture; x and y are set either way.
bool WindowPointToPicture(int windowX, int windowY, int windowWidth, int windowHeight, int drawableWidth,
                          int drawableHeight, const Rect& area, int32_t* x, int32_t* y);

}  // namespace platform
