#pragma once
#include <cstdint>
#include <memory>

#include "display/dirty_rect_list.h"
#include "display/layer.h"

class SpriteNode;
class Surface;
class Surface32;
struct SpriteCel;
namespace platform {
class DisplayDevice;
}

// 1 when the screen was made without a cursor sprite of its own (the window shows the system cursor).
extern int32_t SystemCursorShown;

// The layer at the top of the tree that owns the back buffer: it collects the dirty rectangles of its
// subtree, repaints each into the back buffer and copies it to the window, then commits.
class Screen : public Layer {
public:
    // A cursor surface gives the screen a cursor sprite, kept but never drawn.
    Screen(Surface* cursorSurface, const SpriteCel* cursorCel);
    ~Screen() override;

    int32_t Handle(uint32_t message, NodeArg p1, NodeArg p2) override;
    void Draw(PaintContext* context) override = 0;
    virtual int32_t CreateBackBuffer(int32_t width, int32_t height) = 0;
    // A copy of the whole back buffer for the caller to release.
    virtual Surface32* CloneBackBuffer() = 0;

    // Repaints the dirty rectangles (everything with full) into the back buffer and copies each to the
    // display. Answers 0 without a back buffer, else 1. Neither presents nor commits.
    int32_t Paint(platform::DisplayDevice* display, int32_t full, PaintContext* context);

    // The frame skip: a frame paints when the countdown is 0, which then reloads it.
    void SetFrameSkip(int32_t countdown, int32_t reload) {
        countdown_ = countdown;
        reload_ = reload;
    }
    int32_t FrameSkipCountdown() const { return countdown_; }
    int32_t FrameSkipReload() const { return reload_; }

    DirtyRectList& DirtyList() { return *list_; }
    Surface32* BackBuffer() const { return backBuffer_; }
    const Rect& ScreenRect() const { return screenRect_; }
    SpriteNode* CursorSprite() const { return cursor_; }

protected:
    void ResetDirtyList() { list_->Reset(dirtyMode_); }

    SpriteNode* cursor_ = nullptr;
    std::unique_ptr<DirtyRectList> list_;
    int32_t dirtyMode_ = DirtyRectList::kUnion;
    int32_t reload_ = 0;
    int32_t countdown_ = 0;
    Surface32* backBuffer_ = nullptr;  // owned: released with the screen
    Rect screenRect_;
};

// The screen whose back buffer is a 32-bit surface in memory.
class DibScreen : public Screen {
public:
    DibScreen() : Screen(nullptr, nullptr) {}
    ~DibScreen() override;

    // Paints on one frame out of reload + 1: repaint, present, commit, reset.
    void Draw(PaintContext* context) override;
    int32_t CreateBackBuffer(int32_t width, int32_t height) override;
    Surface32* CloneBackBuffer() override;
};
