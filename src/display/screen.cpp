/*
 * Repaints the changed parts of the tree into a back buffer and copies them to the display. Nodes
 * report rectangles through DN_ADD_DIRTY_RECT, and Paint asks for more with DN_COLLECT_DIRTY
 * before it clips, clears, draws and copies them one by one. DibScreen::Draw does this at a set
 * frame interval, then commits and empties the list. Until a back buffer exists, Paint does
 * nothing.
 */
#include "display/screen.h"

#include "display/clip_cover.h"
#include "display/paint_context.h"
#include "display/rect_ops.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "platform/display_device.h"

int32_t SystemCursorShown = 1;

Screen::Screen(Surface* cursorSurface, const SpriteCel* cursorCel) {
    if (cursorSurface) {
        cursor_ = new SpriteNode(cursorSurface, cursorCel, 0);
        cursor_->Blend().flags = BLEND_SRC_ALPHA;
        SystemCursorShown = 0;
    } else {
        SystemCursorShown = 1;
    }
    anchor_[0] = anchor_[1] = anchor_[2] = 0;
    TransformNode::SetPosition(0, 0);
    Handle(DN_INVALIDATE, DIRTY_MOVED, 0);
    // The invalidation above finds no children yet, so no rectangle can arrive before the list
    // exists.
    list_ = std::make_unique<DirtyRectList>();
}

Screen::~Screen() {
    if (backBuffer_) backBuffer_->Release();
    if (cursor_) cursor_->Destroy();
}

int32_t Screen::Handle(uint32_t message, NodeArg p1, NodeArg p2) {
    switch (message) {
        case DN_ADD_DIRTY_RECT:
            list_->Add(*FromArg<Rect>(p1));
            return 1;
        case DN_REPAINT: {
            // An expose paints at once; the rectangle stays listed for the next painting frame.
            auto* display = FromArg<platform::DisplayDevice>(p2);
            list_->Add(*FromArg<Rect>(p1));
            Paint(display, 0, nullptr);
            if (display) display->PresentPicture();
            return 1;
        }
        default:
            return Layer::Handle(message, p1, p2);
    }
}

int32_t Screen::Paint(platform::DisplayDevice* display, int32_t full, PaintContext* context) {
    if (!backBuffer_) return 0;
    PaintContext local;
    if (!context) {
        local.display = display;
        local.target = backBuffer_;
        context = &local;
    }
    if (full) {
        ResetDirtyList();
        list_->Add(screenRect_);
    }
    Handle(DN_COLLECT_DIRTY, ToArg(this), ToArg(list_.get()));
    const int32_t count = list_->Count();
    for (int32_t i = 0; i < count; ++i) {
        Rect& r = list_->Item(i);
        // An area off the screen becomes empty and is skipped, like the entries the list has
        // blanked itself.
        r = RectIntersection(r, screenRect_);
        if (RectIsEmpty(r)) continue;
        context->clip = r;
        // Clearing matters only where the first drawing does not replace the whole rectangle.
        if (!IsVisible() || !ChildrenReplaceClip(*this, r, *backBuffer_)) backBuffer_->Fill(&r, 0, 0);
        // Qualified, because DibScreen::Draw calls Paint and a virtual call would recurse.
        TransformGroup::Draw(context);
        if (display) display->CopyToPicture(r, backBuffer_->PixelAddress(0, 0), backBuffer_->Pitch());
    }
    return 1;
}

DibScreen::~DibScreen() = default;

void DibScreen::Draw(PaintContext* context) {
    if (countdown_ == 0) {
        // Paint overwrites the clip, so it works on a copy and the caller's context stays
        // unchanged.
        PaintContext copy = *context;
        copy.target = backBuffer_;
        Paint(context->display, 0, &copy);
        if (context->display) context->display->PresentPicture();
        Handle(DN_COMMIT, 0, 0);
        ResetDirtyList();
    }
    // With reload_ at 2 the counter runs 0, 2, 1, 0, so every third call paints; at 0 each call
    // does.
    if (countdown_ > 0) {
        --countdown_;
    } else {
        countdown_ = reload_;
    }
}

int32_t DibScreen::CreateBackBuffer(int32_t width, int32_t height) {
    // Nothing is marked dirty here, so the new buffer gets its picture from later dirty rectangles
    // or a full Paint.
    if (backBuffer_) backBuffer_->Release();
    backBuffer_ = static_cast<Surface32*>(CreateSurface(32));
    backBuffer_->Create(width, height);
    // A back buffer that could not be made has no pixels: nothing is painted or copied from it.
    screenRect_ = backBuffer_->ImageRect();
    return 0;
}

Surface32* DibScreen::CloneBackBuffer() {
    return backBuffer_ ? static_cast<Surface32*>(backBuffer_->Clone(2, nullptr)) : nullptr;
}
