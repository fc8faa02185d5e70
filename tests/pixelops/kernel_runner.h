/*
 * RunKernel passes a kernel the first-pixel pointers, pitches and size of the images and lets it
 * write the destination in place. ExpectImage then recomputes each pixel from the source, the old
 * destination and the rule through a callable and compares the two. Because drawing overwrites the
 * destination, callers must keep an untouched copy of it for that second step.
 */
#pragma once
// Runs a kernel of a table over guarded images and compares the destination with an expected image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include "guarded_image.h"
#include "pixelops/pixel_ops.h"

// type_identity_t keeps rule out of template deduction, so callers can pass a plain nullptr; the
// kernel then gets a null pointer and pitch 0. ASSERT_NE returns from this helper alone, so after
// a null op the caller carries on with an unchanged destination.
template <class Pixel>
void RunKernel(PixelOp op, const BlendParams& params, GuardedImage<Pixel>& destination,
               const GuardedImage<Pixel>& source, std::type_identity_t<const GuardedImage<Pixel>*> rule) {
    ASSERT_NE(op, nullptr);
    op(destination.First(), source.First(), rule ? rule->First() : nullptr, destination.Width(), &params,
       destination.Pitch(), source.Pitch(), rule ? rule->Pitch() : 0, destination.Height());
}

inline std::string Describe(const BlendParams& p, const char* set) {
    char text[160];
    std::snprintf(text, sizeof text, "%s flags 0x%X level %d key 0x%X destKey 0x%X mask 0x%X xor 0x%X", set, p.flags,
                  p.level, p.sourceKey, p.destKey, p.colorMask, p.ruleXor[0]);
    return text;
}

// Compares pixel by pixel and reports the first few differences with their inputs.
template <class Pixel, class Expected>
void ExpectImage(const GuardedImage<Pixel>& got, const GuardedImage<Pixel>& source,
                 const GuardedImage<Pixel>& oldDestination, std::type_identity_t<const GuardedImage<Pixel>*> rule,
                 Expected expected, const std::string& what) {
    int reported = 0;
    int wrong = 0;
    for (int y = 0; y < got.Height(); ++y) {
        for (int x = 0; x < got.Width(); ++x) {
            uint32_t r = rule ? uint32_t(rule->At(x, y)) : 0;
            // expected runs once per pixel, row by row from the left, so a callable may keep a
            // running index.
            Pixel want = Pixel(expected(uint32_t(source.At(x, y)), uint32_t(oldDestination.At(x, y)), r));
            if (got.At(x, y) == want) continue;
            ++wrong;
            if (reported++ < 3) {
                ADD_FAILURE() << what << " at (" << x << ", " << y << "): source 0x" << std::hex
                              << uint32_t(source.At(x, y)) << " destination 0x" << uint32_t(oldDestination.At(x, y))
                              << " rule 0x" << r << " got 0x" << uint32_t(got.At(x, y)) << " want 0x" << uint32_t(want);
            }
        }
    }
    if (wrong > 3) ADD_FAILURE() << what << ": " << wrong << " pixels differ";
    EXPECT_TRUE(got.GuardsIntact()) << what << ": wrote outside the destination";
}
