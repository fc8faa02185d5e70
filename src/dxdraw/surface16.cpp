// Drawing into 16-bit surfaces.
#include "display/rect_ops.h"
#include "dxdraw/surface_drawing.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_fills.h"

// Answers 0 when the request cannot be carried out (no source, differing depths, no usable rule
// image, no kernel) and 1 when it was drawn or when clipping or the level left nothing to draw.
int Surface16::Blit(int32_t x, int32_t y, Surface* source, const Rect* sourceRect, const Rect* clip,
                    const BlendParams* params) {
    if (!source || source->FormatDepth() != FormatDepth()) return 0;
    BlendParams p = PrepareBlend16(params, true);
    bool ruleValid = false;
    const Surface* rule = RuleImageFor(*this, p, &ruleValid);
    if (!ruleValid) return 0;

    std::optional<BlitRun> run = ClipBlit(x, y, *source, sourceRect, clip, rule);
    if (!run) return 1;
    bool mmx = g_mmxEnabled != 0;
    // One table serves the whole call: with MMX on, an operation absent from the MMX table answers
    // 0 without trying the plain table.
    PixelOp op = LookupPixelOp(mmx ? PixelOpTable16Mmx : PixelOpTable16, p.flags);
    if (!op) return 0;
    // The kernels draw nothing at a level outside the operation's range: nothing becomes dirty either.
    if (!PixelOpLevelInRange16(p.flags, p.level)) return 1;
    op(run->destinationPixels, run->sourcePixels, run->rulePixels, run->destination.Width(), &p, run->destinationPitch,
       run->sourcePitch, run->rulePitch, run->destination.Height());
    // MMX registers share the x87 register file, so the state has to be ended before later
    // floating-point code runs.
    if (mmx) EndMmxState();
    AddDirtyRect(&run->destination);
    return 1;
}

void Surface16::Fill(const Rect* rect, uint32_t colour, uint32_t opacity) {
    // Bit 15 marks a transparent pixel, and only the low byte of opacity counts: colour 0x1234 is
    // stored as 0x1234 at opacity 255 but as 0x9234 at opacity 0 or 256.
    auto pixel = static_cast<uint16_t>((opacity & 0xFF) ? (colour & 0x7FFF) : (colour | 0x8000));
    Rect area = FillArea(rect);
    if (RectIsEmpty(area)) return;
    bool mmx = g_mmxEnabled != 0;
    (mmx ? FillRect16Mmx : FillRect16)(PixelAddress(area.left, area.top), area.Width(), Pitch(), pixel, area.Height());
    if (mmx) EndMmxState();
    // Without a rectangle the whole image was filled, and null marks it all dirty.
    AddDirtyRect(rect ? &area : nullptr);
}

void Surface16::SetOpacity(const Rect* rect, uint32_t opacity) {
    Rect area = FillArea(rect);
    if (RectIsEmpty(area)) return;
    bool mmx = g_mmxEnabled != 0;
    // The same two-way rule as in Fill: any nonzero low byte counts as fully opaque.
    bool transparent = (opacity & 0xFF) == 0;
    auto set = transparent ? (mmx ? SetTransparent16Mmx : SetTransparent16) : (mmx ? SetOpaque16Mmx : SetOpaque16);
    set(PixelAddress(area.left, area.top), area.Width(), Pitch(), area.Height());
    if (mmx) EndMmxState();
    AddDirtyRect(rect ? &area : nullptr);
}
