// Drawing into 32-bit surfaces.
#include "display/rect_ops.h"
#include "dxdraw/surface_drawing.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_fills.h"

namespace {

// Values of the flags' low byte, which selects the operation together with its alpha handling;
// Blit compares and swaps that byte as a unit.
constexpr uint32_t kBlendRow0 = BlendFlags(OpBlend, AlphaCopy);
constexpr uint32_t kCopyRow0 = BlendFlags(OpCopy, AlphaCopy);

}  // namespace

// Uses the same answers as the 16-bit version: 0 for a request it cannot carry out, 1 for one that
// was drawn or had nothing to draw. Clipping comes before the shortcuts and the kernel choice, so
// a blit that lies wholly outside answers 1 even if its operation has no kernel.
int Surface32::Blit(int32_t x, int32_t y, Surface* source, const Rect* sourceRect, const Rect* clip,
                    const BlendParams* params) {
    if (!source || source->FormatDepth() != FormatDepth()) return 0;
    BlendParams p = PrepareBlend32(params);
    bool ruleValid = false;
    const Surface* rule = RuleImageFor(*this, p, &ruleValid);
    if (!ruleValid) return 0;

    std::optional<BlitRun> run = ClipBlit(x, y, *source, sourceRect, clip, rule);
    if (!run) return 1;
    if ((p.flags & 0xFF) == kBlendRow0 && !(p.flags & BLEND_NO_SHORTCUT)) {
        // A blend at no strength draws nothing; at full strength it is a copy.
        if (p.level == 0) return 1;
        // Only the low byte is exchanged, so the option bits above it still apply to the copy.
        // This has to happen before the lookups below, which choose the kernels from the changed
        // flags.
        if (p.level == 256) p.flags = (p.flags & ~0xFFu) | kCopyRow0;
    }
    PixelOp plain = LookupPixelOp(PixelOpTable32, p.flags);
    // Unlike in the 16-bit Blit, a missing MMX kernel falls back to the plain one.
    PixelOp mmx = g_mmxEnabled ? LookupPixelOp(PixelOpTable32Mmx, p.flags) : nullptr;
    if (!mmx && !plain) return 0;
    // The kernels draw nothing at a level outside the operation's range: nothing becomes dirty either.
    if (!PixelOpLevelInRange32(p.flags, p.level)) return 1;
    int32_t width = run->destination.Width();
    int32_t height = run->destination.Height();
    if (mmx) {
        // The packed kernels take two pixels a step; an odd last column goes to the plain one.
        int32_t even = width & ~1;
        // At width 7 the packed kernel draws 6 columns and the plain one starts 24 bytes further
        // on; at width 1 even is 0 and the packed kernel is not called.
        if (even > 0)
            mmx(run->destinationPixels, run->sourcePixels, run->rulePixels, even, &p, run->destinationPitch,
                run->sourcePitch, run->rulePitch, height);
        if ((width & 1) && plain) {
            size_t step = static_cast<size_t>(even) * 4;
            plain(run->destinationPixels + step, run->sourcePixels + step,
                  run->rulePixels ? run->rulePixels + step : nullptr, 1, &p, run->destinationPitch, run->sourcePitch,
                  run->rulePitch, height);
        }
    } else {
        plain(run->destinationPixels, run->sourcePixels, run->rulePixels, width, &p, run->destinationPitch,
              run->sourcePitch, run->rulePitch, height);
    }
    AddDirtyRect(&run->destination);
    return 1;
}

// True for the zero operation with no option bit set, which is also what a Blit with null
// parameters uses. Flag bits outside both masks do not affect the answer.
bool Surface32::BlitReplaces(const BlendParams& params) { return (params.flags & (0xFF | kBlendOptionMask)) == 0; }

void Surface32::Fill(const Rect* rect, uint32_t colour, uint32_t opacity) {
    // The top byte holds transparency, the reverse of opacity: 255 stores 0x00, 128 stores 0x7F
    // and 0 stores 0xFF. The caller's own top colour byte is dropped.
    uint32_t pixel = (colour & 0xFFFFFF) | ((255 - (opacity & 0xFF)) << 24);
    Rect area = FillArea(rect);
    if (RectIsEmpty(area)) return;
    uint8_t* origin = PixelAddress(area.left, area.top);
    int32_t width = area.Width();
    if (g_mmxEnabled) {
        // Split as in Blit: an even number of columns for the packed fill, then a single column
        // for the plain one.
        int32_t even = width & ~1;
        if (even > 0) FillRect32Mmx(origin, even, Pitch(), pixel, area.Height());
        if (width & 1) FillRect32(origin + static_cast<size_t>(even) * 4, 1, Pitch(), pixel, area.Height());
    } else {
        FillRect32(origin, width, Pitch(), pixel, area.Height());
    }
    AddDirtyRect(rect ? &area : nullptr);
}

void Surface32::SetOpacity(const Rect* rect, uint32_t opacity) {
    Rect area = FillArea(rect);
    if (RectIsEmpty(area)) return;
    // ~opacity & 0xFF equals 255 minus the low byte, so opacity 200 passes 55, on the same
    // reversed scale as Fill.
    OrAlpha32(PixelAddress(area.left, area.top), area.Width(), Pitch(), area.Height(), ~opacity & 0xFF);
    AddDirtyRect(rect ? &area : nullptr);
}
