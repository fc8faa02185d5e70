#include "platform/picture_geometry.h"

#include <gtest/gtest.h>

namespace {

using platform::PictureAreaIn;
using platform::WindowPointToPicture;

TEST(PictureGeometry, FullScreenScalesThePictureToFitWithItsAspectAndCentresIt) {
    const struct {
        int width, height;
        Rect area;
    } cases[] = {
        {1280, 1024, {0, 32, 1280, 992}},    // taller than 4:3: bars above and below
        {1920, 1080, {240, 0, 1680, 1080}},  // wider: bars left and right
        {1600, 1200, {0, 0, 1600, 1200}},    // 4:3 fills it
        {800, 600, {0, 0, 800, 600}},
        {640, 480, {0, 0, 640, 480}},  // smaller than the picture: scaled down
        {0, 0, {}},                    // no drawable yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureAreaIn(c.width, c.height, true, 0), c.area) << c.width << "x" << c.height;
}

TEST(PictureGeometry, AWindowShowsThePictureUnscaledBelowTheBar) {
    EXPECT_EQ(PictureAreaIn(800, 622, false, 22), (Rect{0, 22, 800, 622}));
    EXPECT_EQ(PictureAreaIn(800, 600, false, 0), (Rect{0, 0, 800, 600}));
}

TEST(PictureGeometry, WindowPointsMapOntoThePicturePixelUnderThem) {
    const Rect fullScreen{0, 32, 1280, 992};  // 1.6 times on a 1280 x 1024 display
    const Rect window{0, 22, 800, 622};
    const struct {
        int x, y;
        int windowW, windowH, drawableW, drawableH;
        Rect area;
        bool inside;
        int32_t px, py;
    } cases[] = {
        {0, 32, 1280, 1024, 1280, 1024, fullScreen, true, 0, 0},
        {915, 627, 1280, 1024, 1280, 1024, fullScreen, true, 571, 371},
        {1279, 991, 1280, 1024, 1280, 1024, fullScreen, true, 799, 599},
        {640, 10, 1280, 1024, 1280, 1024, fullScreen, false, 400, -14},  // on the bar above the picture
        {640, 1000, 1280, 1024, 1280, 1024, fullScreen, false, 400, 605},
        {100, 22, 800, 622, 800, 622, window, true, 100, 0},
        {100, 10, 800, 622, 800, 622, window, false, 100, -12},  // on the menu bar
        // A desktop scaled twice: the window's points are two drawable pixels each.
        {457, 313, 640, 512, 1280, 1024, fullScreen, true, 571, 371},
    };
    for (const auto& c : cases) {
        int32_t x = -99, y = -99;
        EXPECT_EQ(WindowPointToPicture(c.x, c.y, c.windowW, c.windowH, c.drawableW, c.drawableH, c.area, &x, &y),
                  c.inside)
            << c.x << "," << c.y;
        EXPECT_EQ(x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y;
    }
    int32_t x = 0, y = 0;
    EXPECT_FALSE(WindowPointToPicture(10, 10, 1280, 1024, 1280, 1024, Rect{}, &x, &y));
}

}  // namespace
