/*
 * Draws text on a layer character by character and waits for the player's click with an animated
 * cursor. Text is first turned into an array of cells ending in CELL_END; the layer then walks the
 * cells, drawing characters or changing colour, style and delay as it goes. Pen position, font and
 * style flags live in the layer's state and carry over from one draw to the next. The click wait
 * is an ACT whose work data hold the cursor and the result, so the result has to be asked for
 * before the ACT is destroyed.
 */
#include "presentation/text_layer.h"

#include <cstdlib>

#include "app/frame.h"
#include "app/input.h"
#include "base/act.h"
#include "display/display_globals.h"
#include "display/sprite_node.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "presentation/act_runner.h"
#include "presentation/scene.h"
#include "screens/system_data.h"
#include "sound/sound.h"

namespace {

constexpr const char* kDefaultFace = "ＭＳ ゴシック";
// A new press of one of these ends a click wait.
constexpr uint32_t kEndClickBits = INPUT_LBUTTON | INPUT_DECIDE | INPUT_CANCEL;
// Held down, these end a click wait too, but only when the layer has a skip delay.
constexpr uint32_t kSkipBits = INPUT_RBUTTON | INPUT_SKIP1 | INPUT_SKIP2;
constexpr uint32_t kCursorFrameMs = 100;

// Writes character cells; stops taking characters once the array is full.
class CellWriter {
public:
    // The last cell is kept back for CELL_END, so End has room even when the text filled the
    // array. The array must hold kGlyphCellCount cells.
    explicit CellWriter(GlyphCell* cells) : next_(cells), last_(cells + kGlyphCellCount - 1) {}

    // Takes the characters of a text (or of a name) until its NUL; a cut double-byte character ends it.
    // Answers where it stopped.
    const char* TakeCharacters(const char* p, bool names) {
        while (*p) {
            const auto c = static_cast<unsigned char>(*p);
            if (platform::IsLeadByte(c)) {
                // Stepping over two bytes here would jump the NUL and read on behind the text.
                if (p[1] == '\0') return p + 1;
                // Lead byte in the high half: 0x82 and 0xA0 give the code 0x82A0.
                Put(c << 8 | static_cast<unsigned char>(p[1]));
                p += 2;
            } else if (names && c == '#' && (p[1] == '1' || p[1] == '2')) {
                // "#1" and "#2" stand for the player's names. The name is taken with names off, so
                // a "#1" inside it stays plain text and the call cannot repeat itself.
                TakeCharacters(p[1] == '1' ? SystemData.familyName : SystemData.givenName, false);
                p += 2;
            } else {
                Put(c);
                ++p;
            }
        }
        return p;
    }
    GlyphCell* End() {
        next_->Set(CELL_END, 0);
        return next_ + 1;
    }

private:
    void Put(uint32_t code) {
        if (next_ != last_) (next_++)->Set(CELL_CHAR, code);
    }

    GlyphCell* next_;
    GlyphCell* last_;
};

// 0xRRGGBB to 0x00BBGGRR.
uint32_t SwapRedBlue(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Whatever is not 0 sets the bit.
void SetFlag(uint32_t* flags, uint32_t bit, intptr_t on) { *flags = on ? (*flags | bit) : (*flags & ~bit); }

// Holds the anti-aliased context of one draw and ends it on every way out.
class GlyphContextScope {
public:
    GlyphContextScope(TextWindowState* state, TextContext* context, Surface* target)
        : state_(state), context_(context) {
        // Without the style flag or a font nothing is begun, and state->context stays as it was.
        if (!(state->flags & TEXT_GLYPH) || !state->textFont) return;
        state->textFont->Begin(context, target, 1);
        state->context = context;
    }
    ~GlyphContextScope() {
        // The context is in the state only if the constructor began it, so End is called just for
        // a matching Begin.
        if (state_->context != context_) return;
        state_->textFont->End(context_);
        state_->context = nullptr;
    }
    GlyphContextScope(const GlyphContextScope&) = delete;
    GlyphContextScope& operator=(const GlyphContextScope&) = delete;

private:
    TextWindowState* state_;
    TextContext* context_;
};

struct ClickWait {
    int32_t frame = 0;
    NodePtr<SpriteNode> cursor;
    SpriteCel cels[4];
    // Taken when the wait is made: only a voice that was playing then can end the wait by
    // finishing.
    int32_t voiceWasPlaying = 0;
    int32_t channel = -1;
    // In state 0 the time of the last cursor frame, in state 1 the time the skip delay began.
    uint32_t lastTime = 0;
    int32_t skipDelay = 0;
    // The answer of the wait; 0 when the voice ended it.
    uint32_t inputBits = 0;
};

SpriteCel ClickWaitCursorCel(int32_t kind, int32_t k) {
    SpriteCel cel;
    cel.width = 16;
    cel.height = 16;
    // Four 16-pixel cels to a kind, side by side: kind 1, frame 2 starts at 64 + 32 = 96.
    const int32_t left = (kind == 1 ? 64 : 0) + 16 * k;
    cel.source = Rect{left, 16, left + 16, 32};
    return cel;
}

// One tick of the wait. State 0 waits for input or the end of the voice, 1 lets the skip delay run
// out, 2 cleans up and -1 is finished.
void UpdateClickWait(ACT* act, ClickWait* w) {
    const uint32_t now = platform::TickCount();
    if (act->state == 0) {
        // The unsigned difference stays right when the tick count wraps round to 0.
        if (now - w->lastTime >= kCursorFrameMs) {
            w->frame = (w->frame + 1) % 4;
            w->cursor->SetCel(&w->cels[w->frame]);
            w->lastTime = now;
        }
        // Without a skip delay the skip keys are left out of the answer too.
        w->inputBits = Input.newlyPressed & (w->skipDelay == 0 ? ~kSkipBits : ~0u);
        // Tested before the click, so when both fall in one tick the wait answers 0.
        if (w->voiceWasPlaying && !IsSoundChannelPlaying(w->channel)) {
            w->inputBits = 0;
            act->state = 2;
        } else if (w->inputBits & kEndClickBits) {
            act->state = 2;
        } else if (w->skipDelay != 0 && (Input.held & kSkipBits)) {
            // Restarts the clock for the delay. The cursor stands still from here on, and
            // inputBits keeps the presses of this tick; a key held from earlier is not among them.
            w->lastTime = now;
            act->state = 1;
        }
    } else if (act->state == 1) {
        if (now - w->lastTime >= static_cast<uint32_t>(w->skipDelay)) act->state = 2;
    }
    // Not an else: a wait that reached state 2 above ends in the same tick.
    if (act->state == 2) {
        if (w->voiceWasPlaying) StopSoundChannel(w->channel);
        w->cursor->Hide();
        act->state = -1;
    }
}

}  // namespace

void GlyphCell::FreeBlock() {
    // Only a block cell owns memory, with the pointer in value. Turning the cell into CELL_END
    // makes a second call harmless.
    if (type == CELL_BLOCK) std::free(reinterpret_cast<void*>(value));
    type = CELL_END;
    value = 0;
}

GlyphCells MakeGlyphCells() { return GlyphCells(new GlyphCell[kGlyphCellCount]); }

// Produces character cells only and answers the cell after the CELL_END. Characters beyond the
// room in the array are dropped.
GlyphCell* ParseMarkup(GlyphCell* cells, const char* text) {
    CellWriter writer(cells);
    writer.TakeCharacters(text, true);
    return writer.End();
}

TextLayer::TextLayer(int32_t width, int32_t height) : LayerNode(width, height) {
    state_.font = DefaultTextFont;
    state_.area = Rect{0, 0, width, height};
    state_.flags = TEXT_BOLD | TEXT_SHADOW;
    blend_.flags = BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA);
}

TextLayer::~TextLayer() = default;

void TextLayer::Clear(uint32_t colour) { GetSurface32()->Fill(nullptr, colour, 0); }

void TextLayer::SetCursor(int32_t x, int32_t y) {
    state_.penX = x;
    state_.penY = y;
}

int32_t TextLayer::NewLine() {
    state_.penX = 0;
    // The line height is size plus spacing from SetFont: with 24 and 6 the pen moves down 30.
    state_.penY += state_.lineHeight;
    return state_.lineHeight;
}

void TextLayer::SetFont(int32_t size, int32_t spacing, const char* face) {
    const char* name = face ? face : kDefaultFace;
    state_.overrideFont = platform::Font::Open(name, size);
    state_.advance = size;
    state_.lineHeight = size + spacing;
    textFont_.reset(new TextFont);
    textFont_->Create(name, size);
    state_.textFont = textFont_.get();
    // A context belongs to the font that began it, and that font has just been replaced.
    state_.context = nullptr;
}

// Colour, delay and hook start afresh with each draw. The style flags do not: bold, shadow or
// outline set by a cell stays on for the next draw.
void TextLayer::DrawText(uint32_t colour, int32_t delay, const GlyphCell* cells, GlyphHook hook, void* hookData) {
    // The state keeps colours as 0x00BBGGRR, so red 0xFF0000 becomes 0x0000FF.
    state_.textColour = SwapRedBlue(colour);
    delay_ = delay;
    hook_ = hook;
    hookData_ = hookData;
    state_.callback = nullptr;
    userWord_ = 0;
    delayEnabled_ = 1;
    ApplyAttributes(cells);
}

void TextLayer::DrawMarkup(uint32_t colour, int32_t delay, const char* text, GlyphHook hook, void* hookData) {
    GlyphCells cells = MakeGlyphCells();
    ParseMarkup(cells.get(), text);
    DrawText(colour, delay, cells.get(), hook, hookData);
}

void TextLayer::ApplyAttributes(const GlyphCell* cells) {
    // One context serves the whole run of cells, also across the waits between characters.
    GlyphContextScope scope(&state_, &glyphContext_, GetSurface32());
    for (const GlyphCell* cell = cells; cell->type != CELL_END; ++cell) ApplyAttribute(*cell);
}

void TextLayer::ApplyAttribute(const GlyphCell& cell) {
    switch (cell.type) {
        case CELL_CHAR:
            DrawTextChar(GetSurface32(), &state_, static_cast<uint32_t>(cell.value));
            // The hook runs only when there is a wait, once after each character and before the
            // wait; with delay 0 it is not called at all.
            if (delay_ != 0 && delayEnabled_ != 0) {
                if (hook_) hook_(hookData_);
                WaitTimeOrInput(static_cast<uint32_t>(delay_), 3);
            }
            break;
        case CELL_DELAY:
            delay_ = static_cast<int32_t>(cell.value);
            break;
        case CELL_COLOUR:
            // Stored without swapping, so a colour cell has to hold 0x00BBGGRR already.
            state_.textColour = static_cast<uint32_t>(cell.value);
            break;
        case CELL_BOLD:
            SetFlag(&state_.flags, TEXT_BOLD, cell.value);
            break;
        case CELL_DELAY_SWITCH:
            // Switches the waits off and on without losing the delay itself.
            delayEnabled_ = static_cast<int32_t>(cell.value);
            break;
        case CELL_SHADOW:
            SetFlag(&state_.flags, TEXT_SHADOW, cell.value);
            break;
        case CELL_OUTLINE:
            SetFlag(&state_.flags, TEXT_OUTLINE, cell.value);
            break;
        default:
            break;
    }
}

ACT* TextLayer::MakeClickWait(int32_t kind, int32_t channel) {
    auto wait = std::make_unique<ClickWait>();
    const int32_t cursorKind = kind == 1 ? 1 : 0;
    for (int32_t k = 0; k < 4; ++k) wait->cels[k] = ClickWaitCursorCel(cursorKind, k);
    wait->channel = channel;
    wait->skipDelay = skipDelay_;
    if (channel != -1) wait->voiceWasPlaying = IsSoundChannelPlaying(channel);
    wait->lastTime = platform::TickCount();
    ACT* act = MakeACT(ClickWaitProc, wait.get());
    // From here the ACT owns the data, and ClickWaitProc deletes them on ACT_DESTROY.
    act->work = wait.release();
    auto* w = static_cast<ClickWait*>(act->work);
    w->cursor.reset(new SpriteNode(SystemPicture, &w->cels[0], BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA)));
    // At the bottom right corner of the layer, in the parent's coordinates, as the cursor becomes
    // a sibling of the layer. Without a parent it is not added, but the wait works all the same.
    w->cursor->SetPosition(position_[0] + static_cast<float>(GetWidth()),
                           position_[1] + static_cast<float>(GetHeight()));
    if (Parent()) Parent()->AddChild(w->cursor.get());
    return act;
}

uint32_t TextLayer::WaitClick(int32_t kind, int32_t channel) {
    ActPtr act(MakeClickWait(kind, channel));
    RunActToEnd(act.get());
    // Asked while the ACT still lives; its data go with it on return.
    return static_cast<uint32_t>(SendACT(act.get(), ACT_QUERY, 0, 0));
}

int ClickWaitProc(ACT* act, int message, intptr_t, intptr_t) {
    auto* w = static_cast<ClickWait*>(act->work);
    switch (message) {
        case ACT_UPDATE:
            // State -1 is final: later updates must not stop the channel again.
            if (w && act->state != -1) UpdateClickWait(act, w);
            return 0;
        case ACT_QUERY:
            return w ? static_cast<int>(w->inputBits) : 0;
        case ACT_DESTROY:
            if (w) {
                delete w;
                act->work = nullptr;
            }
            return 0;
        default:
            return 0;
    }
}
