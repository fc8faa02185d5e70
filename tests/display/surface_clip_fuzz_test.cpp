// Random rectangles, positions and operations through every drawing call: whatever the caller passes,
// nothing is read or written outside the surfaces (the sanitizer build checks).
#include <gtest/gtest.h>

#include <random>

#include "display/rect_ops.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"

namespace {

// The parameter is the surface depth, so one fuzz loop serves both formats. The pixel kernels are
// set up once, before the suite's first test draws.
class SurfaceClipFuzzTest : public testing::TestWithParam<int32_t> {
protected:
    static void SetUpTestSuite() { InitPixelKernels(); }
};

// Gives -20 to 40. The target is 17 by 13, so positions fall before, inside and past it.
int32_t Coordinate(std::mt19937& random) { return static_cast<int32_t>(random() % 61) - 20; }

// Right and bottom are offsets from left and top by another -20 to 40, so empty and inverted
// rectangles turn up too: left 5 with offset -20 gives right -15.
Rect RandomRect(std::mt19937& random) {
    int32_t left = Coordinate(random);
    int32_t top = Coordinate(random);
    return {left, top, left + Coordinate(random), top + Coordinate(random)};
}

TEST_P(SurfaceClipFuzzTest, DrawingNeverLeavesTheSurfaces) {
    int32_t depth = GetParam();
    // The fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(static_cast<uint32_t>(depth));
    auto make = [depth](int32_t w, int32_t h) {
        RefPtr<Surface> s = RefPtr<Surface>::Adopt(CreateSurface(depth));
        EXPECT_EQ(s->Create(w, h), 1);
        return s;
    };
    RefPtr<Surface> target = make(17, 13);
    RefPtr<Surface> source = make(11, 9);
    RefPtr<Surface> rule = make(7, 12);
    source->Fill(nullptr, 0x123456, 200);
    RefPtr<Surface32> source32 = RefPtr<Surface32>::Adopt(new Surface32);
    source32->Create(9, 10);
    for (int round = 0; round < 4000; ++round) {
        int mmx = static_cast<int>(random() % 2);
        int saved = g_mmxEnabled;
        g_mmxEnabled = mmx;
        BlendParams p;
        // Six low bits pick the operation and its options, three more go in from bit 16, and one
        // round in four adds BLEND_NO_SHORTCUT.
        p.flags = (random() % 64) | (random() % 8 << 16) | (random() % 4 == 0 ? BLEND_NO_SHORTCUT : 0);
        // 0 to 299 also covers levels past the range a blend accepts.
        p.level = static_cast<int16_t>(random() % 300);
        p.ruleSurface = rule.Get();
        Rect sourceRect = RandomRect(random);
        Rect clip = RandomRect(random);
        target->Blit(Coordinate(random), Coordinate(random), source.Get(), random() % 3 ? &sourceRect : nullptr,
                     random() % 2 ? &clip : nullptr, random() % 4 ? &p : nullptr);
        Rect fill = RandomRect(random);
        target->Fill(&fill, static_cast<uint32_t>(random()), static_cast<uint32_t>(random()));
        target->SetOpacity(&fill, static_cast<uint32_t>(random()));
        Rect destination = RandomRect(random);
        target->StretchBlit(destination, source32.Get(), RandomRect(random));
        Point16 points[4];
        Point16 texture[4];
        for (int i = 0; i < 4; ++i) {
            points[i] = {static_cast<int16_t>(Coordinate(random)), static_cast<int16_t>(Coordinate(random))};
            texture[i] = {static_cast<int16_t>(Coordinate(random)), static_cast<int16_t>(Coordinate(random))};
        }
        // The triangle takes the first three corners of the quad drawn after it.
        const Point16(&triangle)[3] = reinterpret_cast<const Point16(&)[3]>(points);
        const Point16(&triangleTexture)[3] = reinterpret_cast<const Point16(&)[3]>(texture);
        target->DrawTexturedTriangle(triangle, source.Get(), triangleTexture, random() % 2 ? &clip : nullptr, &p);
        target->DrawTexturedQuad(points, source.Get(), texture, random() % 2 ? &clip : nullptr, &p);
        // Put back before the assertion, because a failed ASSERT leaves the function at once and
        // would leak the setting into later tests.
        g_mmxEnabled = saved;
        // The dirty rectangle is not cleared between rounds, so this checks the union of all draws
        // so far.
        ASSERT_TRUE(RectContains(target->ClipRect(), target->DirtyRect()) || RectIsEmpty(target->DirtyRect()));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceClipFuzzTest, testing::Values(16, 32),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "bits" + std::to_string(info.param);
                         });

}  // namespace
