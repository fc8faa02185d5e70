// A full-screen cross-fade frame painted and presented through the window's display (SDL's dummy video
// driver), and one 32-pixel bold, shadowed story glyph drawn cold (nothing cached) and cached.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/layer_node.h"
#include "display/matrix.h"
#include "display/paint_context.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "display/text_output.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "platform/window.h"

namespace {

struct ReleaseSurface {
    void operator()(Surface* s) const { s->Release(); }
};
using SurfacePtr = std::unique_ptr<Surface32, ReleaseSurface>;

SurfacePtr Picture(uint32_t seed) {
    SurfacePtr s(static_cast<Surface32*>(CreateSurface(32)));
    s->Create(800, 600);
    for (int y = 0; y < 600; ++y) {
        uint8_t* row = s->PixelAddress(0, y);
        for (int x = 0; x < 800; ++x) {
            row[4 * x] = static_cast<uint8_t>(x + seed);
            row[4 * x + 1] = static_cast<uint8_t>(y * 3 + seed);
            row[4 * x + 2] = static_cast<uint8_t>((x ^ y) + seed);
            row[4 * x + 3] = 0;
        }
    }
    return s;
}

// The scene of a picture change: the old picture, the new one fading in over it, and the message window
// (its half-transparent frame and the text layer above it).
class CrossFadeScene {
public:
    CrossFadeScene() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitPixelKernels();
        EnableMmx(1);
        AllocMatrixStack(128);
        platform::WindowConfig config;
        config.title = "bench";
        std::string error;
        window_ = platform::Window::Create(config, &error);
        if (!window_) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::abort();
        }
        root_ = new TransformGroup;
        screen_ = new DibScreen;
        screen_->CreateBackBuffer(800, 600);
        root_->AddChild(screen_);
        auto* pictures = new Layer;
        screen_->AddChild(pictures);
        pictures->AddChild(new SpriteNode(oldPicture_.get(), nullptr, 0));
        fade_ = new SpriteNode(newPicture_.get(), nullptr, OpBlend);
        pictures->AddChild(fade_);
        auto* messageWindow = new Layer;
        messageWindow->SetPosition(0, 400);
        screen_->AddChild(messageWindow);
        auto* frame = new LayerNode(800, 200);
        frame->GetSurface32()->Fill(nullptr, 0x404080, 255);
        frame->Blend().flags = OpBlend;
        frame->Blend().level = 128;
        messageWindow->AddChild(frame);
        auto* text = new LayerNode(800, 200);
        text->Blend().flags = OpCopy | BLEND_SRC_ALPHA;
        text->GetSurface32()->FillXYWH(24, 44, 700, 70, 0xFFFFFF, 200);
        messageWindow->AddChild(text);
        context_.display = &window_->Display();
    }
    ~CrossFadeScene() {
        root_->Destroy();
        FreeMatrixStack();
    }

    // One frame of the fade: a new blend level, so the whole screen is repainted and presented.
    void Frame(int step) {
        fade_->Blend().level = static_cast<int16_t>(1 + step % 255);
        fade_->AddDirtyBits(DIRTY_SHOWN);
        root_->Draw(&context_);
    }

private:
    SurfacePtr oldPicture_ = Picture(0);
    SurfacePtr newPicture_ = Picture(128);
    std::unique_ptr<platform::Window> window_;
    TransformGroup* root_;
    DibScreen* screen_;
    SpriteNode* fade_;
    PaintContext context_;
};

void BM_CrossFadeFrame(benchmark::State& state) {
    CrossFadeScene scene;
    int step = 0;
    for (auto _ : state) scene.Frame(step++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

// A message-window text layer with the story style: 32 px, bold and shadowed, anti-aliased.
class GlyphTarget {
public:
    GlyphTarget() {
        surface_->Create(800, 200);
        surface_->Fill(nullptr, 0, 0);
        state_.Init();
        state_.area = Rect{0, 0, 800, 200};
        state_.flags = TEXT_GLYPH | TEXT_BOLD | TEXT_SHADOW;
        state_.advance = 32;
        state_.lineHeight = 35;
        OpenFont();
    }
    ~GlyphTarget() { font_->End(&context_); }

    // A fresh font: nothing of its glyphs is cached any more.
    void OpenFont() {
        if (font_) font_->End(&context_);
        font_.reset(new TextFont);
        font_->Create("ＭＳ 明朝", 32);
        font_->Begin(&context_, surface_.get(), 1);
        state_.textFont = font_.get();
        state_.context = &context_;
    }
    void Draw(uint32_t code) {
        state_.penX = 0;
        state_.penY = 0;
        DrawTextChar(surface_.get(), &state_, code);
    }

private:
    SurfacePtr surface_{static_cast<Surface32*>(CreateSurface(32))};
    TextFontPtr font_;
    TextContext context_;
    TextWindowState state_;
};

// Kanji codes of the first level, in order: each is drawn once per font.
std::vector<uint32_t> KanjiCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t lead = 0x88; lead <= 0x98; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F && (lead != 0x88 || trail >= 0x9F)) codes.push_back(lead << 8 | trail);
    return codes;
}

void BM_Glyph32Cold(benchmark::State& state) {
    GlyphTarget target;
    const std::vector<uint32_t> codes = KanjiCodes();
    size_t next = 0;
    for (auto _ : state) {
        if (next == codes.size()) {
            state.PauseTiming();
            target.OpenFont();
            next = 0;
            state.ResumeTiming();
        }
        target.Draw(codes[next++]);
    }
}

void BM_Glyph32Cached(benchmark::State& state) {
    GlyphTarget target;
    target.Draw(0x8ABF);  // 漢
    for (auto _ : state) target.Draw(0x8ABF);
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_Glyph32/cold", BM_Glyph32Cold)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Glyph32/cached", BM_Glyph32Cached)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
