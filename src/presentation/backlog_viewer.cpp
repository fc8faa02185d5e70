/*
 * Shows the stored text lines full screen over the MainScreen and blocks until the player leaves.
 * The backlog is first flattened into display lines and voice icons, both placed by line index in
 * the whole list; top_, the index of the first line shown, turns those places into screen rows.
 * Each pass of the loop redraws if asked, waits a tick, then lets either the thumb drag or the
 * other input change top_ and ask for the next redraw.
 */
#include "presentation/backlog_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/frame.h"
#include "app/input.h"
#include "app/settings.h"
#include "display/display_globals.h"
#include "display/layer_node.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "display/text_output.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/scene.h"
#include "presentation/sound_cues.h"
#include "presentation/text_layer.h"
#include "script/presentation_state.h"
#include "sound/sound.h"

namespace {

constexpr int32_t kLineHeight = 24;
constexpr int32_t kVisibleLines = 25;
constexpr int32_t kThumbTop = 36;
// The thumb's top edge at its lowest: 532 plus its height of 32 gives 564, where the down arrow
// begins.
constexpr int32_t kThumbBottom = 532;
constexpr int32_t kThumbTrack = kThumbBottom - kThumbTop;
constexpr int32_t kIconX = 24;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLeaveBits = INPUT_RBUTTON | INPUT_CANCEL;

const SpriteCel kScrollBarCel{32, 568, 0, 0, Rect{0, 240, 32, 808}};
const SpriteCel kThumbCel{24, 32, 0, 0, Rect{32, 240, 56, 272}};
const Rect kVoiceIconSource{40, 376, 88, 424};
const Rect kUpRect{688, 16, 720, 36};
const Rect kDownRect{688, 564, 720, 584};

// Right and bottom edges lie outside, so adjoining rectangles never both hold a point.
bool Holds(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

BlendParams SourceAlphaCopy() {
    BlendParams params;
    params.flags = BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA);
    return params;
}

// The viewer's layers and sprites on the MainScreen, taken down (and the voice stopped) on every way out.
class BacklogViewer {
public:
    BacklogViewer() {
        // With no backlog the view stays empty, and the viewer opens with nothing but the dimmed
        // screen and the bar.
        if (TheBacklog) view_ = MakeBacklogLines(*TheBacklog);
        dim_.reset(new LayerNode(800, 600));
        dim_->Blend().flags = BlendFlags(OpBlend, AlphaCopy);
        dim_->Blend().level = 192;
        MainScreen->AddChild(dim_.get());
        text_.reset(new TextLayer(552, 600));
        text_->SetPosition(124, 0);
        text_->SetFont(24, 0, "ＭＳ 明朝");
        text_->Blend().flags = BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA);
        text_->SetStyle(TEXT_GLYPH);
        MainScreen->AddChild(text_.get());
        bar_.reset(new SpriteNode(SystemPicture, &kScrollBarCel, BLEND_SRC_ALPHA));
        bar_->SetPosition(688, 16);
        MainScreen->AddChild(bar_.get());
        int32_t count = LineCount();
        // Only a list longer than the screen gets a thumb and a nonzero maxTop_. With 40 lines
        // maxTop_ is 15, and the view opens there, on the newest lines.
        if (count > kVisibleLines) {
            maxTop_ = count - kVisibleLines;
            top_ = maxTop_;
            thumb_.reset(new SpriteNode(SystemPicture, &kThumbCel, BLEND_SRC_ALPHA));
            MainScreen->AddChild(thumb_.get());
            MoveThumb(kThumbBottom);
        }
    }
    ~BacklogViewer() { StopSoundChannel(kVoiceChannel); }
    BacklogViewer(const BacklogViewer&) = delete;
    BacklogViewer& operator=(const BacklogViewer&) = delete;

    void Run() {
        for (;;) {
            if (redraw_) Redraw();
            WaitTick();
            // During a drag the rest of the input is skipped, so the leave buttons work only once
            // the thumb is released.
            if (dragging_) {
                Drag();
                continue;
            }
            if (Input.newlyPressed & kLeaveBits) break;
            HandleInput();
        }
        WaitTick();
    }

private:
    int32_t LineCount() const { return static_cast<int32_t>(view_.lines.size()); }

    void MoveThumb(int32_t y) {
        thumbRect_ = Rect{692, y, 716, y + 32};
        thumb_->SetPosition(692, static_cast<float>(y));
    }

    // An icon is two lines tall, so its top must fall in the first 24 of the 25 rows; the last
    // allowed row starts at 552 and the icon ends at 600.
    bool IconVisible(const BacklogLines::VoiceIcon& icon) const {
        return icon.rect.top >= top_ * kLineHeight && icon.rect.top < top_ * kLineHeight + kLineHeight * 24;
    }

    void Redraw() {
        redraw_ = false;
        text_->SetCursor(0, 0);
        text_->Clear(0);
        Surface32* dim = dim_->GetSurface32();
        // The icons are blitted onto this same layer, so the fill has to come first to wipe those
        // of the previous position.
        dim->Fill(nullptr, 0, 255);
        int32_t end = std::min(top_ + kVisibleLines, LineCount());
        for (int32_t i = top_; i < end; ++i) DrawLine(view_.lines[i]);
        BlendParams params = SourceAlphaCopy();
        for (const auto& icon : view_.icons)
            if (IconVisible(icon))
                dim->Blit(kIconX, icon.rect.top - top_ * kLineHeight, SystemPicture, &kVoiceIconSource, nullptr,
                          &params);
        dim->AddDirtyRect(nullptr);
        dim_->AddDirtyBits(DIRTY_CONTENT);
        text_->GetSurface32()->AddDirtyRect(nullptr);
        text_->AddDirtyBits(DIRTY_CONTENT);
    }

    // Character by character up to the line feed, so that nothing in the text is taken as markup.
    void DrawLine(const char* line) {
        GlyphCells cells = MakeGlyphCells();
        int32_t n = 0;
        // A null line, the gap between entries, draws just the line feed and so still takes up its
        // row. The bound keeps a cell free for that line feed.
        for (const char* p = line; p && *p && *p != '\n' && n < kGlyphCellCount - 2; ++p, ++n) {
            auto lead = static_cast<uint8_t>(*p);
            // Shift-JIS lead bytes take the next byte along: 0x82 0xA0 becomes the one code
            // 0x82A0. A lead byte right before the terminator is taken singly, so the loop can't
            // step past the end.
            bool wide = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && p[1] != '\0';
            intptr_t code = wide ? (intptr_t{lead} << 8 | static_cast<uint8_t>(*++p)) : lead;
            cells[n].Set(CELL_CHAR, code);
        }
        cells[n].Set(CELL_CHAR, '\n');
        text_->DrawText(kWhite, 0, cells.get(), nullptr, nullptr);
    }

    void Drag() {
        if (!(Input.held & INPUT_LBUTTON)) {
            dragging_ = false;
            return;
        }
        // grab_ keeps the thumb under the point where it was seized: grabbed 8 pixels below its
        // top, a cursor at 300 puts it at 292.
        int32_t y = std::clamp(Input.cursorY - grab_, kThumbTop, kThumbBottom);
        int32_t top = BacklogTopOfThumb(y, maxTop_);
        if (top != top_) redraw_ = true;
        top_ = top;
        // The thumb follows the cursor by pixels, while the text moves by whole lines.
        MoveThumb(y);
    }

    void HandleInput() {
        const int32_t x = Input.cursorX, y = Input.cursorY;
        const bool leftTrigger = (Input.trigger & INPUT_LBUTTON) != 0;
        if (thumb_ && leftTrigger && Holds(thumbRect_, x, y)) {
            dragging_ = true;
            grab_ = y - thumbRect_.top;
            return;
        }
        // Runs before the arrows are tested, so a press on an arrow also counts as a miss and
        // stops the voice.
        if (Input.newlyPressed & INPUT_LBUTTON) ClickIcons(x, y);
        if ((Input.trigger & INPUT_UP) || (leftTrigger && Holds(kUpRect, x, y)) || Input.wheel > 0) {
            if (top_ > 0) Scroll(top_ - 1);
        }
        if ((Input.trigger & INPUT_DOWN) || (leftTrigger && Holds(kDownRect, x, y)) || Input.wheel < 0) {
            if (top_ + kVisibleLines < LineCount()) Scroll(top_ + 1);
        }
    }

    void ClickIcons(int32_t x, int32_t y) {
        for (const auto& icon : view_.icons) {
            if (!IconVisible(icon)) continue;
            Rect r = icon.rect;
            r.top -= top_ * kLineHeight;
            r.bottom -= top_ * kLineHeight;
            if (Holds(r, x, y)) {
                PlayMusicOrVoice(kVoiceChannel, icon.voice.c_str(), 0);
                return;
            }
        }
        StopSoundChannel(kVoiceChannel);
    }

    void Scroll(int32_t top) {
        top_ = top;
        redraw_ = true;
        // The thumb exists only when maxTop_ is above zero, which also keeps the division in
        // BacklogThumbY valid.
        if (thumb_) MoveThumb(BacklogThumbY(top_, maxTop_));
    }

    BacklogLines view_;
    NodePtr<LayerNode> dim_;
    NodePtr<TextLayer> text_;
    NodePtr<SpriteNode> bar_;
    NodePtr<SpriteNode> thumb_;
    Rect thumbRect_;
    int32_t top_ = 0;
    int32_t maxTop_ = 0;
    bool redraw_ = true;
    bool dragging_ = false;
    int32_t grab_ = 0;
};

}  // namespace

// The lines point into the backlog's own strings, so the result is usable only while those entries
// stay unchanged.
BacklogLines MakeBacklogLines(const Backlog& backlog) {
    BacklogLines view;
    for (const BacklogEntry& entry : backlog.Entries()) {
        if (!entry.voice.empty()) {
            int32_t top = static_cast<int32_t>(view.lines.size()) * kLineHeight;
            // Two lines tall, which every entry has at least, counting its closing gap; icons
            // therefore never overlap.
            view.icons.push_back({Rect{kIconX, top, kIconX + 48, top + 48}, entry.voice});
        }
        const char* text = entry.text.c_str();
        view.lines.push_back(text);
        // Searching bytewise is fine in Shift-JIS, whose second bytes are never as low as a line
        // feed. A pointer ends at the next line feed, not at a terminator, so DrawLine has to stop
        // there.
        for (const char* p = text; (p = std::strchr(p, '\n')) != nullptr;) view.lines.push_back(++p);
        view.lines.push_back(nullptr);
    }
    return view;
}

int32_t BacklogThumbY(int32_t top, int32_t maxTop) {
    return static_cast<int32_t>(static_cast<double>(top) / maxTop * kThumbTrack + kThumbTop);
}

// Multiplies before the integer division, or all but the lowest position would give 0. For maxTop
// 10, 284 gives 248 * 10 / 496 = 5, and the ends 36 and 532 give exactly 0 and 10.
int32_t BacklogTopOfThumb(int32_t thumbY, int32_t maxTop) { return (thumbY - kThumbTop) * maxTop / kThumbTrack; }

void ShowBacklog() {
    BacklogViewer viewer;
    viewer.Run();
}
