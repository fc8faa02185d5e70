// A page of story text typed into the game's message panel (32 px, bold, shadowed, anti-aliased, every
// glyph cached) and the back buffer repainted, as the text-line command and the next frame do it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/settings.h"
#include "display/matrix.h"
#include "display/paint_context.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "presentation/message_window.h"
#include "presentation/scene.h"
#include "presentation/text_layer.h"

namespace {

Surface* Opaque(uint32_t colour) {
    Surface* s = CreateSurface(32);
    s->Create(800, 600);
    s->Fill(nullptr, colour, 255);
    return s;
}

// Kanji of the first level, as Shift-JIS text.
std::string Kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(0x88 + i / 150));
        text.push_back(static_cast<char>(0x9F + i % 90));
    }
    return text;
}

class PanelScene {
public:
    PanelScene() {
        InitPixelKernels();
        EnableMmx(1);
        AllocMatrixStack(128);
        SystemPicture = system_;
        root_ = new TransformGroup;
        screen_ = new DibScreen;
        screen_->CreateBackBuffer(800, 600);
        root_->AddChild(screen_);
        screen_->AddChild(new SpriteNode(picture_, nullptr, 0));
        TheMessagePanel = new MessagePanel(800, 200, 24, 40, 44, 16);
        TheMessagePanel->SetPosition(0, 400);
        screen_->AddChild(TheMessagePanel);
        ApplyWindowColour(Settings);
        text_ = TheMessagePanel->Text();
        text_->SetFont(32, 3, nullptr);
        text_->SetStyle(text_->GetStyle() | TEXT_GLYPH);
    }
    ~PanelScene() {
        root_->Destroy();
        TheMessagePanel = nullptr;
        SystemPicture = nullptr;
        system_->Release();
        picture_->Release();
        FreeMatrixStack();
    }

    void Page(const std::string& text) {
        text_->Clear(0);
        text_->SetCursor(0, 0);
        text_->DrawMarkup(0xFFFFFF, 0, text.c_str(), nullptr, nullptr);
        root_->Draw(&context_);
    }
    void Glyph(uint32_t code) {
        text_->SetCursor(0, 0);
        GlyphCell cells[2];
        cells[0].Set(CELL_CHAR, code);
        text_->ApplyAttributes(cells);
    }

private:
    Surface* system_ = Opaque(0xFFFFFF);
    Surface* picture_ = Opaque(0x3060A0);
    TransformGroup* root_;
    DibScreen* screen_;
    TextLayer* text_;
    PaintContext context_;
};

// Four lines of 30 characters: the layer wraps them at its width and scrolls, as the window would.
void BM_MessagePage120(benchmark::State& state) {
    PanelScene scene;
    const std::string text = Kanji(120);
    scene.Page(text);
    for (auto _ : state) scene.Page(text);
}

// A page as the panel lays it out: four lines of 23 characters fill the 736 x 140 text area.
void BM_MessagePageFull(benchmark::State& state) {
    PanelScene scene;
    const std::string text = Kanji(92);
    scene.Page(text);
    for (auto _ : state) scene.Page(text);
}

void BM_MessageGlyphCached(benchmark::State& state) {
    PanelScene scene;
    scene.Glyph(0x8ABF);  // 漢
    for (auto _ : state) scene.Glyph(0x8ABF);
}

BENCHMARK(BM_MessagePage120)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageGlyphCached)->Unit(benchmark::kMicrosecond);

}  // namespace
