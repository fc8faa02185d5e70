#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/rect.h"
#include "base/ref_counted.h"
#include "dxdraw/dib_image.h"
#include "pixelops/pixel_ops.h"

struct SpriteCel;
class Surface32;

// A point of a textured polygon: destination pixels, or texture pixels of the source.
struct Point16 {
    int16_t x = 0;
    int16_t y = 0;
};

// A reference-counted image that everything is drawn into, with a clip rectangle (the default clip of
// every blit into it) and a dirty rectangle (the union of what was drawn since the owner last cleared it,
// kept inside the clip). 16-bit pixels are X1R5G5B5 with bit 15 meaning transparent; 32-bit pixels are
// the bytes blue, green, red and transparency (0 opaque, 255 fully transparent). Nothing converts between
// the two: a blit's source and rule image must have the destination's format.
class Surface : public RefCounted, public DibImage {
public:
    ~Surface() override;

    // Also sets the clip to the whole image; answers 0 (and clips everything) when no image can be made.
    int Create(int32_t width, int32_t height) override;

    // 0: this surface with one more reference; 1: a new zeroed surface of the same size; 2: a new surface
    // holding a copy of rect (all of this surface when null). Any other mode answers null.
    virtual Surface* Clone(int mode, const Rect* rect);
    // Blit of the cel's source rectangle with its top-left corner at (x, y) - hotspot.
    virtual int BlitCel(int32_t x, int32_t y, Surface* source, const SpriteCel& cel, const Rect* clip,
                        const BlendParams* params);
    // Draws sourceRect of source (all of it when null) with its top-left corner at (x, y), through the
    // kernel that params select (a plain copy when null). The source and rule rectangles are clipped to
    // their surfaces and the destination to clip and this surface's clip. Answers 0 for no source, a
    // source or rule image of another format, or an operation the format does not have; else 1, also when
    // nothing was left to draw.
    virtual int Blit(int32_t x, int32_t y, Surface* source, const Rect* sourceRect, const Rect* clip,
                     const BlendParams* params) = 0;
    // The rectangle such a Blit would draw into, before its operation is looked at; empty when the
    // clipping leaves nothing.
    Rect BlitArea(int32_t x, int32_t y, const Surface& source, const Rect* sourceRect, const Rect* clip) const;
    // Affine texture mapping of a triangle or a convex quadrilateral, one pixel per kernel call.
    // Answers 0 when the operation does not exist for the format, else 1.
    virtual int DrawTexturedTriangle(const Point16 (&points)[3], Surface* source, const Point16 (&texture)[3],
                                     const Rect* clip, const BlendParams* params) = 0;
    virtual int DrawTexturedQuad(const Point16 (&points)[4], Surface* source, const Point16 (&texture)[4],
                                 const Rect* clip, const BlendParams* params) = 0;
    // Resamples sourceRect of source onto destination: 32-bit surfaces only; the 16-bit one does nothing.
    virtual void StretchBlit(const Rect& destination, Surface32* source, const Rect& sourceRect) {}
    void FillXYWH(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, uint32_t opacity);
    // Fills rect (clipped to the surface; the whole surface when null). Opacity 255 is opaque, 0 transparent
    // (the 16-bit format knows only transparent for 0 and opaque otherwise).
    virtual void Fill(const Rect* rect, uint32_t colour, uint32_t opacity) = 0;
    // Sets the transparency of rect (clipped; the whole surface when null), keeping the colours.
    virtual void SetOpacity(const Rect* rect, uint32_t opacity) = 0;

    // With a rectangle: dirty := (dirty united with rect) within the clip. Null: the whole surface.
    void AddDirtyRect(const Rect* rect);
    const Rect& DirtyRect() const { return dirty_; }
    void ClearDirtyRect() { dirty_ = Rect{}; }
    const Rect& ClipRect() const { return clip_; }

protected:
    explicit Surface(int32_t depth) : DibImage(depth) {}

    // The rows, pointers and pitches one blit hands a kernel, all inside their surfaces.
    struct BlitRun {
        Rect destination;
        uint8_t* destinationPixels = nullptr;
        const uint8_t* sourcePixels = nullptr;
        const uint8_t* rulePixels = nullptr;
        int32_t destinationPitch = 0;
        int32_t sourcePitch = 0;
        int32_t rulePitch = 0;
    };
    // Clips a blit; nullopt when nothing is left to draw. rule is null unless the operation reads one.
    std::optional<BlitRun> ClipBlit(int32_t x, int32_t y, const Surface& source, const Rect* sourceRect,
                                    const Rect* clip, const Surface* rule) const;
    // The rectangle of a fill or opacity change: rect within the surface, or the whole surface.
    Rect FillArea(const Rect* rect) const;

private:
    Rect clip_;
    Rect dirty_;
};

class Surface16 : public Surface {
public:
    Surface16() : Surface(16) {}

    int Blit(int32_t x, int32_t y, Surface* source, const Rect* sourceRect, const Rect* clip,
             const BlendParams* params) override;
    int DrawTexturedTriangle(const Point16 (&points)[3], Surface* source, const Point16 (&texture)[3], const Rect* clip,
                             const BlendParams* params) override;
    int DrawTexturedQuad(const Point16 (&points)[4], Surface* source, const Point16 (&texture)[4], const Rect* clip,
                         const BlendParams* params) override;
    void Fill(const Rect* rect, uint32_t colour, uint32_t opacity) override;
    void SetOpacity(const Rect* rect, uint32_t opacity) override;
};

class Surface32 : public Surface {
public:
    static constexpr size_t kGlyphBufferSize = 4096;

    Surface32() : Surface(32), glyphBuffer_(kGlyphBufferSize) {}

    int Blit(int32_t x, int32_t y, Surface* source, const Rect* sourceRect, const Rect* clip,
             const BlendParams* params) override;
    int DrawTexturedTriangle(const Point16 (&points)[3], Surface* source, const Point16 (&texture)[3], const Rect* clip,
                             const BlendParams* params) override;
    int DrawTexturedQuad(const Point16 (&points)[4], Surface* source, const Point16 (&texture)[4], const Rect* clip,
                         const BlendParams* params) override;
    // Nearest neighbour where it enlarges, the truncated average of each byte where it shrinks, one
    // direction at a time; then a plain copy clipped by this surface's clip. An empty rectangle, or a
    // source rectangle not inside the source, draws nothing.
    void StretchBlit(const Rect& destination, Surface32* source, const Rect& sourceRect) override;
    void Fill(const Rect* rect, uint32_t colour, uint32_t opacity) override;
    void SetOpacity(const Rect* rect, uint32_t opacity) override;
    // True when a Blit from a 32-bit source with these parameters writes each pixel of its area as the
    // source pixel itself (a copy in row 0 without options), so nothing that was there shows.
    static bool BlitReplaces(const BlendParams& params);

    // The work buffer of the anti-aliased glyph path (a glyph that needs more is not drawn).
    std::span<uint8_t> GlyphBuffer() { return glyphBuffer_; }

private:
    std::vector<uint8_t> glyphBuffer_;
};

// A new surface of depth 16 or 32 (null for any other) without pixels yet: the caller calls Create,
// SetFromPackedDib or Load. The caller holds its one reference.
Surface* CreateSurface(int32_t depth);

// The width pass and the height pass of StretchBlit: new surfaces of W x rect height and of rect width x H.
Surface32* ResampleWidth(int32_t width, const Surface32& source, const Rect& rect);
Surface32* ResampleHeight(const Rect& rect, int32_t height, const Surface32& source);
