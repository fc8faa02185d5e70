/*
 * Holds what 16-bit and 32-bit surfaces share: creation, cloning, clipping, dirty tracking and the
 * preparation of blend parameters. A format's Blit prepares its parameters, finds the rule image,
 * and has ClipBlit turn the request into pixel addresses and pitches for a kernel. Create has to
 * come first, since it sets the clip rectangle that both ClipBlit and AddDirtyRect rely on.
 */
#include "dxdraw/surfaces.h"

#include "display/rect_ops.h"
#include "display/sprite_cel.h"
#include "dxdraw/surface_drawing.h"

namespace {

// Offsets beyond this cannot bring any part of a picture onto a surface.
constexpr int64_t kFarAway = int64_t{1} << 30;

}  // namespace

Surface::~Surface() = default;

int Surface::Create(int32_t width, int32_t height) {
    int created = DibImage::Create(width, height);
    // A new image gets a clip of its full size, so an earlier, narrower clip does not survive
    // Create.
    clip_ = ImageRect();
    return created;
}

// Mode 0 answers this same surface with one more reference, mode 1 a new surface of equal size
// without copying pixels, and mode 2 a copy of rect or of the whole image. In each case the caller
// owns one reference; other modes answer null.
Surface* Surface::Clone(int mode, const Rect* rect) {
    if (mode == 0) {
        AddRef();
        return this;
    }
    if (mode != 1 && mode != 2) return nullptr;
    RefPtr<Surface> copy = RefPtr<Surface>::Adopt(CreateSurface(FormatDepth()));
    if (!copy) return nullptr;
    Rect area = mode == 2 && rect ? *rect : ImageRect();
    if (!copy->Create(area.Width(), area.Height())) return nullptr;
    if (mode == 2) copy->Blit(0, 0, this, rect, nullptr, nullptr);
    return copy.Detach();
}

int Surface::BlitCel(int32_t x, int32_t y, Surface* source, const SpriteCel& cel, const Rect* clip,
                     const BlendParams* params) {
    // Places the cel so that its hotspot lands on (x, y): with x = 100 and hotspotX = 10 the left
    // edge is drawn at 90.
    return Blit(x - cel.hotspotX, y - cel.hotspotY, source, &cel.source, clip, params);
}

void Surface::FillXYWH(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, uint32_t opacity) {
    // Right and bottom are exclusive: x = 10 and w = 5 cover columns 10 to 14.
    Rect r{x, y, x + w, y + h};
    Fill(&r, colour, opacity);
}

void Surface::AddDirtyRect(const Rect* rect) {
    // Grows one bounding rectangle instead of keeping a list, so it can also cover untouched
    // pixels between two distant changes. Null covers the whole image regardless of the clip.
    dirty_ = rect ? RectIntersection(RectUnion(dirty_, *rect), clip_) : ImageRect();
}

Rect Surface::FillArea(const Rect* rect) const { return rect ? RectIntersection(*rect, ImageRect()) : ImageRect(); }

// Example: a 20-pixel-wide source drawn at x = -5 gives dx = -5 and destination columns -5 to 15;
// clipping at 0 leaves 0 to 15, and sx = 0 + 5 skips the five hidden source columns.
std::optional<Surface::BlitRun> Surface::ClipBlit(int32_t x, int32_t y, const Surface& source, const Rect* sourceRect,
                                                  const Rect* clip, const Surface* rule) const {
    Rect wanted = sourceRect ? *sourceRect : source.ImageRect();
    // Source coordinates that exist in the source (and the rule image, read at the same place).
    Rect s = RectIntersection(wanted, source.ImageRect());
    if (rule) s = RectIntersection(s, rule->ImageRect());
    if (RectIsEmpty(s)) return std::nullopt;
    // Measured from the requested rectangle, not the trimmed one, so trimming does not shift the
    // picture: with wanted.left = -3 and x = 10, source column 0 still lands at 13.
    int64_t dx = int64_t{x} - wanted.left;
    int64_t dy = int64_t{y} - wanted.top;
    // Has to precede the narrowing to 32 bits below, which could otherwise change the offset.
    if (dx < -kFarAway || dx > kFarAway || dy < -kFarAway || dy > kFarAway) return std::nullopt;

    Rect area = clip ? RectIntersection(*clip, clip_) : clip_;
    Rect d = s;
    OffsetRectBy(&d, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    d = RectIntersection(d, area);
    if (RectIsEmpty(d)) return std::nullopt;

    auto sx = static_cast<int32_t>(d.left - dx);
    auto sy = static_cast<int32_t>(d.top - dy);
    BlitRun run;
    run.destination = d;
    run.destinationPixels = PixelAddress(d.left, d.top);
    run.destinationPitch = Pitch();
    run.sourcePixels = source.PixelAddress(sx, sy);
    run.sourcePitch = source.Pitch();
    if (rule) {
        run.rulePixels = rule->PixelAddress(sx, sy);
        run.rulePitch = rule->Pitch();
    }
    return run;
}

// Runs the clipping of a Blit without drawing. No rule image is considered, so a rule operation
// may touch less than this area.
Rect Surface::BlitArea(int32_t x, int32_t y, const Surface& source, const Rect* sourceRect, const Rect* clip) const {
    std::optional<BlitRun> run = ClipBlit(x, y, source, sourceRect, clip, nullptr);
    return run ? run->destination : Rect{};
}

Surface* CreateSurface(int32_t depth) {
    if (depth == 16) return new Surface16;
    if (depth == 32) return new Surface32;
    return nullptr;
}

const Surface* RuleImageFor(const Surface& target, const BlendParams& params, bool* valid) {
    // A null answer has two meanings, told apart by valid: the operation needs no rule image, or
    // it needs one and has none that fits.
    uint32_t slot = params.flags & kBlendSlotMask;
    *valid = true;
    if (slot != OpRuleSoft && slot != OpRuleHard) return nullptr;
    const Surface* rule = params.ruleSurface;
    *valid = rule && rule->FormatDepth() == target.FormatDepth();
    return *valid ? rule : nullptr;
}

BlendParams PrepareBlend16(const BlendParams* params, bool clearInvert) {
    BlendParams p = params ? *params : BlendParams{};
    // Read before the flag may be cleared below. All ones flip each rule bit under XOR, while 0
    // leaves the rule unchanged.
    uint32_t ruleXor = (p.flags & BLEND_RULE_INVERT) ? 0xFFFFFFFF : 0;
    p.ruleXor[0] = p.ruleXor[1] = ruleXor;
    if (clearInvert) p.flags &= ~BLEND_RULE_INVERT;
    p.colorMask |= 0x8000;
    return p;
}

BlendParams PrepareBlend32(const BlendParams* params) {
    BlendParams p = params ? *params : BlendParams{};
    p.flags &= ~BLEND_RULE_INVERT;
    // Without a colour key the caller's mask is replaced by all ones. With one, the top byte is
    // forced on: 0x00F0F0F0 becomes 0xFFF0F0F0.
    p.colorMask = (p.flags & BLEND_COLOR_KEY) ? (p.colorMask | 0xFF000000) : 0xFFFFFFFF;
    return p;
}
