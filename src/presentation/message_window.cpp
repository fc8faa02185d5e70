/*
 * Builds the message window from a frame layer and a text layer, and animates its opening and
 * closing. An animation is an ACT: AnimationProc creates a work record on ACT_CREATE, advances it
 * on ACT_UPDATE and frees it on ACT_DESTROY. The window's animation kind selects a fade, a wipe
 * from or to the centre, or an immediate change. Closing restores the frame's level, position and
 * cel, because the next opening reads them as its goal. MessagePanel adds the buttons, and
 * ApplyWindowColour repaints the frame from the settings.
 */
#include "presentation/message_window.h"

#include <algorithm>
#include <memory>

#include "app/settings.h"
#include "base/act.h"
#include "display/layer_node.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/act_runner.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"

namespace {

// Pixels each edge moves per update; the fade step below is in blend levels, so a fade to 128
// shows 0, 2, 4 and so on in 65 updates.
constexpr int32_t kWipeStep = 8;
constexpr int32_t kFadeStep = 2;
constexpr int16_t kFrameLevel = 128;
constexpr int16_t kButtonLevel = 128;
const Rect kFrameArtwork{0, 40, 800, 240};

// One run of an opening or closing animation.
struct WindowAnimationWork {
    MessageWindow* window = nullptr;
    // In a fade the current blend level, in a wipe the pixels each edge still has to travel.
    int32_t counter = 0;
    // Used by fades only: the frame's level before the animation, reached by an opening and put
    // back after a closing.
    int32_t target = 0;
    SpriteCel savedCel;
    SpriteCel cel;
    float savedX = 0;
    float savedY = 0;
    float x = 0;
    float y = 0;
};

// State -1 marks the act as ended; AnimationProc ignores further updates once it is set.
void Finish(ACT* act) { act->state = -1; }

void SetFrameLevel(LayerNode* frame, int32_t level) {
    frame->Blend().level = static_cast<int16_t>(level);
    frame->AddDirtyBits(DIRTY_SHOWN);
}

bool IsWipe(int32_t kind) { return kind == WINDOW_WIPE_HORIZONTAL || kind == WINDOW_WIPE_VERTICAL; }

// The cel's extent along the wipe: left and right, or top and bottom.
int32_t& WipeStart(SpriteCel* cel, int32_t kind) {
    // Returned by reference, since the wipe steps write the edges through these helpers.
    return kind == WINDOW_WIPE_HORIZONTAL ? cel->source.left : cel->source.top;
}
int32_t& WipeEnd(SpriteCel* cel, int32_t kind) {
    return kind == WINDOW_WIPE_HORIZONTAL ? cel->source.right : cel->source.bottom;
}
float& WipePosition(WindowAnimationWork* w, int32_t kind) { return kind == WINDOW_WIPE_HORIZONTAL ? w->x : w->y; }

// Width and height are stored apart from the source rectangle, so they must be refreshed after
// every change of an edge.
void SyncCelSize(SpriteCel* cel) {
    cel->width = static_cast<int16_t>(cel->source.Width());
    cel->height = static_cast<int16_t>(cel->source.Height());
}

// The narrowest strip at the centre of the saved cel: 1 pixel for an odd extent, 2 for an even one; the
// counter is how far each side still has to go to the full extent.
void StartFromCentreStrip(WindowAnimationWork* w, int32_t kind) {
    const int32_t start = WipeStart(&w->savedCel, kind);
    const int32_t extent = WipeEnd(&w->savedCel, kind) - start;
    const int32_t half = extent / 2;
    // An extent of 200 gives low 99 and high 101, a 2 pixel strip; 201 gives low 100 and high 101,
    // a single pixel.
    const int32_t low = extent % 2 ? half : half - 1;
    const int32_t high = half + 1;
    w->cel = w->savedCel;
    WipeStart(&w->cel, kind) = start + low;
    WipeEnd(&w->cel, kind) = start + high;
    SyncCelSize(&w->cel);
    // The frame moves by the same distance as the strip's near edge, which keeps the strip in the
    // middle of the window. This adds to the position, so it expects the one StartWork has just
    // read.
    WipePosition(w, kind) += static_cast<float>(low);
    w->counter = low;
}

// Moves both edges of the strip outwards (grow) or inwards by one step, never past the full extent or
// the centre strip.
void StepWipe(WindowAnimationWork* w, int32_t kind, bool grow) {
    // The last step is cut to what is left: a counter of 99 takes twelve steps of 8 and one of 3,
    // so it lands exactly on 0.
    const int32_t step = std::min(kWipeStep, w->counter);
    const int32_t d = grow ? step : -step;
    WipeStart(&w->cel, kind) -= d;
    WipeEnd(&w->cel, kind) += d;
    SyncCelSize(&w->cel);
    // The position follows the near edge, so the artwork stays still on the screen while more or
    // less of it shows.
    WipePosition(w, kind) -= static_cast<float>(d);
    w->counter -= step;
}

void PlaceFrame(WindowAnimationWork* w) {
    LayerNode* frame = w->window->Frame();
    frame->SetPosition(w->x, w->y);
    frame->SetCel(&w->cel);
}

// Without this a closed window would keep the thin strip as its cel, and the next StartWork would
// take that for the full extent.
void RestoreFrame(WindowAnimationWork* w) {
    LayerNode* frame = w->window->Frame();
    frame->SetPosition(w->savedX, w->savedY);
    frame->SetCel(&w->savedCel);
}

// The act owns the record through act->work until FreeWork deletes it. act->data must hold the
// window.
WindowAnimationWork* StartWork(ACT* act) {
    auto* w = new WindowAnimationWork;
    act->work = w;
    w->window = static_cast<MessageWindow*>(act->data);
    LayerNode* frame = w->window->Frame();
    w->savedCel = frame->Cel();
    w->cel = w->savedCel;
    w->savedX = w->x = frame->Position()[0];
    w->savedY = w->y = frame->Position()[1];
    return w;
}

void FreeWork(ACT* act) {
    delete static_cast<WindowAnimationWork*>(act->work);
    // Null tells ACT_UPDATE that there is nothing left to advance.
    act->work = nullptr;
}

void CreateOpening(ACT* act, WindowAnimationWork* w) {
    MessageWindow* window = w->window;
    const int32_t kind = window->AnimationKind();
    // Opening a visible window ends at once and leaves its text and level alone.
    if (window->IsVisible()) return Finish(act);
    if (kind == WINDOW_FADE) {
        // The text stays hidden until the frame has fully opened.
        window->Text()->Hide();
        w->counter = 0;
        w->target = window->Frame()->Blend().level;
    } else if (IsWipe(kind)) {
        window->Text()->Hide();
        StartFromCentreStrip(w, kind);
    } else {
        window->Show();
        window->Text()->Show();
        Finish(act);
    }
}

void UpdateOpening(ACT* act, WindowAnimationWork* w) {
    MessageWindow* window = w->window;
    const int32_t kind = window->AnimationKind();
    if (kind == WINDOW_FADE) {
        window->Show();
        // The clamp makes the equality test below hold for odd targets too: with 255 the counter
        // goes 254, 256, and is cut to 255.
        w->counter = std::min(w->counter, w->target);
        SetFrameLevel(window->Frame(), w->counter);
        if (w->counter == w->target) {
            window->Text()->Show();
            return Finish(act);
        }
        w->counter += kFadeStep;
    } else if (IsWipe(kind)) {
        // Placed before Show, so the window first appears as the centre strip and not at full
        // size.
        PlaceFrame(w);
        window->Show();
        // Tested before stepping: the update after the last step places the full frame and then
        // ends the act.
        if (w->counter == 0) {
            window->Text()->Show();
            return Finish(act);
        }
        StepWipe(w, kind, true);
    }
}

void CreateClosing(ACT* act, WindowAnimationWork* w) {
    MessageWindow* window = w->window;
    const int32_t kind = window->AnimationKind();
    if (!window->IsVisible()) return Finish(act);
    if (kind == WINDOW_FADE) {
        window->Text()->Hide();
        w->target = window->Frame()->Blend().level;
        w->counter = w->target;
    } else if (IsWipe(kind)) {
        window->Text()->Hide();
        // The shrinking strip ends where an opening would start.
        StartFromCentreStrip(w, kind);
        // Only the counter from the call above is kept. Cel and position go back to full size, as
        // a closing starts from there.
        w->cel = w->savedCel;
        w->x = w->savedX;
        w->y = w->savedY;
    } else {
        window->Hide();
        Finish(act);
    }
}

void UpdateClosing(ACT* act, WindowAnimationWork* w) {
    MessageWindow* window = w->window;
    const int32_t kind = window->AnimationKind();
    if (kind == WINDOW_FADE) {
        w->counter = std::max(w->counter, 0);
        SetFrameLevel(window->Frame(), w->counter);
        if (w->counter == 0) {
            // Hidden before the level is restored, so the window does not flash up at full
            // strength. The restored level is the target of the next fade.
            window->Hide();
            window->Text()->Show();
            SetFrameLevel(window->Frame(), w->target);
            return Finish(act);
        }
        w->counter -= kFadeStep;
    } else if (IsWipe(kind)) {
        // The strip has reached the centre. The text's own visibility is switched back on, though
        // the hidden window keeps it out of sight.
        if (w->counter == 0) {
            window->Text()->Show();
            window->Hide();
            RestoreFrame(w);
            return Finish(act);
        }
        StepWipe(w, kind, false);
        PlaceFrame(w);
    }
}

using AnimationStep = void (*)(ACT*, WindowAnimationWork*);

int AnimationProc(ACT* act, int message, AnimationStep create, AnimationStep update) {
    switch (message) {
        case ACT_CREATE:
            // The create step may finish the act immediately; its record still waits for
            // ACT_DESTROY.
            create(act, StartWork(act));
            return 0;
        case ACT_UPDATE:
            if (act->work && act->state != -1) update(act, static_cast<WindowAnimationWork*>(act->work));
            return 0;
        case ACT_DESTROY:
            FreeWork(act);
            return 0;
        default:
            return 0;
    }
}

SpriteCel ButtonCel(int32_t i) {
    SpriteCel cel;
    cel.width = 48;
    cel.height = 24;
    // The button images are stacked 24 pixels apart in the SystemPicture: button 1 is cut from y
    // 312 to 336.
    cel.source = Rect{752, 288 + 24 * i, 800, 312 + 24 * i};
    return cel;
}

}  // namespace

int WindowOpenProc(ACT* act, int message, intptr_t, intptr_t) {
    return AnimationProc(act, message, CreateOpening, UpdateOpening);
}

int WindowCloseProc(ACT* act, int message, intptr_t, intptr_t) {
    return AnimationProc(act, message, CreateClosing, UpdateClosing);
}

// left, right, top and bottom are margins around the text; the text layer gets the size that
// remains.
MessageWindow::MessageWindow(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom,
                             int32_t antiAliased) {
    SetSize(static_cast<int16_t>(width), static_cast<int16_t>(height));
    frame_ = new LayerNode(width, height);
    frame_->Blend().flags = BlendFlags(OpBlend, AlphaCopy);
    frame_->Blend().level = kFrameLevel;
    frame_->GetSurface32()->Fill(nullptr, 0, 255);
    AddChild(frame_);
    text_ = new TextLayer(width - left - right, height - top - bottom);
    text_->SetPosition(static_cast<float>(left), static_cast<float>(top));
    text_->SetCursor(0, 0);
    // Or-ed in to keep the style bits the text layer already has.
    if (antiAliased) text_->SetStyle(text_->GetStyle() | TEXT_GLYPH);
    AddChild(text_);
}

MessageWindow::~MessageWindow() = default;

ACT* MessageWindow::MakeOpenAct() { return MakeACT(WindowOpenProc, this); }

ACT* MessageWindow::MakeCloseAct() { return MakeACT(WindowCloseProc, this); }

void MessageWindow::Close() {
    // The act is held here for the whole animation, so Close returns only after RunActToEnd is
    // done with it.
    ActPtr act(MakeCloseAct());
    RunActToEnd(act.get());
}

MessagePanel::MessagePanel(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom)
    : MessageWindow(width, height, left, right, top, bottom, 0) {
    for (int32_t i = 0; i < kButtonCount; ++i) {
        const SpriteCel cel = ButtonCel(i);
        auto* button = new SpriteNode(SystemPicture, &cel, BlendFlags(OpBlend, AlphaCopy, BLEND_SRC_ALPHA));
        button->Blend().level = kButtonLevel;
        button->SetPosition(752, static_cast<float>(40 + 24 * i));
        AddChild(button);
        buttons_[i] = button;
        // Click areas are in screen coordinates, the sprites in panel coordinates. The difference
        // of 400 is the panel's y position: button 1 sits at 64 and takes clicks from 464. Moving
        // the panel means changing these too.
        buttonRects_[i] = Rect{752, 440 + 24 * i, 800, 464 + 24 * i};
    }
}

MessagePanel::~MessagePanel() = default;

void ApplyWindowColour(const GameSettings& settings) {
    // With no panel there is nothing to paint; BuildMessagePanel calls this for each new one.
    if (!TheMessagePanel) return;
    LayerNode* frame = TheMessagePanel->Frame();
    Surface32* surface = frame->GetSurface32();
    // Wipes out the artwork of the previous colour; without a SystemPicture this black fill is
    // what remains.
    surface->Fill(nullptr, 0, 255);
    const uint8_t* c = settings.BaseColor;
    BlendParams mask;
    mask.flags = BlendFlags(OpCopy, AlphaCopy, BLEND_COLOR_KEY);
    // Packed as alpha, red, green, blue with full alpha: the bytes 0x12, 0x34, 0x56 give
    // 0xFF123456.
    mask.colorMask = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    if (SystemPicture) surface->Blit(0, 0, SystemPicture, &kFrameArtwork, nullptr, &mask);
    // Reset first to drop the constructor's blend values, so flags and level have to be set after
    // it.
    frame->Blend() = BlendParams{};
    frame->Blend().flags = BlendFlags(OpBlend, AlphaCopy, BLEND_SRC_ALPHA);
    // The fourth byte is the frame's opacity, and so also the level a later fade opens to.
    frame->Blend().level = c[3];
    surface->AddDirtyRect(nullptr);
    frame->AddDirtyBits(DIRTY_SHOWN);
}
