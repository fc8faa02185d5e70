#pragma once
#include <cstdint>

#include "base/rect.h"
#include "display/layer.h"

struct ACT;
struct GameSettings;
class LayerNode;
class SpriteNode;
class TextLayer;

// How a message window opens and closes.
enum WindowAnimation : int32_t {
    WINDOW_AT_ONCE = 0,
    WINDOW_FADE = 1,
    WINDOW_WIPE_HORIZONTAL = 2,
    WINDOW_WIPE_VERTICAL = 3,
};

// A half-transparent frame with a text layer inset by four margins, opened and closed by an action.
class MessageWindow : public Layer {
public:
    // antiAliased non-zero gives the text layer the anti-aliased style bit.
    MessageWindow(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom,
                  int32_t antiAliased);
    ~MessageWindow() override;

    // Actions that open or close the window; the caller ticks them until their state is -1, then
    // frees them.
    ACT* MakeOpenAct();
    ACT* MakeCloseAct();
    // Runs the closing action to its end, one frame a step.
    void Close();

    LayerNode* Frame() const { return frame_; }
    TextLayer* Text() const { return text_; }
    int32_t AnimationKind() const { return animationKind_; }
    void SetAnimationKind(int32_t kind) { animationKind_ = kind; }
    // The per-glyph delay is this percent of the message speed value.
    int32_t GlyphSpeedPercent() const { return glyphSpeedPercent_; }
    void SetGlyphSpeedPercent(int32_t percent) { glyphSpeedPercent_ = percent; }

private:
    LayerNode* frame_;
    TextLayer* text_;
    int32_t animationKind_ = WINDOW_AT_ONCE;
    int32_t glyphSpeedPercent_ = 0;
};

int WindowOpenProc(ACT* act, int message, intptr_t a, intptr_t b);
int WindowCloseProc(ACT* act, int message, intptr_t a, intptr_t b);

// The game's message window with its five buttons down the right edge.
class MessagePanel : public MessageWindow {
public:
    static constexpr int32_t kButtonCount = 5;
    enum Button : int32_t {
        BUTTON_BACKLOG = 0,
        BUTTON_SKIP = 1,
        BUTTON_AUTO = 2,
        BUTTON_QUICK_SAVE = 3,
        BUTTON_QUICK_LOAD = 4,
    };

    MessagePanel(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom);
    ~MessagePanel() override;

    SpriteNode* ButtonSprite(int32_t i) const { return buttons_[i]; }
    // Screen rectangles for hit tests, fixed when the panel is made.
    const Rect& ButtonRect(int32_t i) const { return buttonRects_[i]; }
    const Rect* ButtonRects() const { return buttonRects_; }

private:
    SpriteNode* buttons_[kButtonCount] = {};
    Rect buttonRects_[kButtonCount];
};

// Repaints the message panel's frame in the settings' window colour and opacity; nothing without a panel.
void ApplyWindowColour(const GameSettings& settings);
