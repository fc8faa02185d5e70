// A present of the picture through the window's software renderer (SDL's dummy video driver), with the
// game's menu bar attached and without a menu; each frame changes a small part of the picture, as a
// typed glyph does, and runs the pump's menu frame first (not timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "resources/menu_resources.h"

namespace {

class PresentScene {
public:
    explicit PresentScene(bool withMenu) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        menu_ = LoadMainMenu();
        platform::WindowConfig config;
        config.title = "bench";
        if (withMenu) config.menu = &menu_;
        std::string error;
        window_ = platform::Window::Create(config, &error);
        if (!window_) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::abort();
        }
    }

    void Pump() {
        platform::WindowMessage message;
        while (window_->PeekMessage(&message)) {
        }
    }

    // A 32 x 32 cell of the picture changes, then the frame is shown.
    void Present(int step) {
        int x = (step * 32) % 768;
        for (int y = 100; y < 132; ++y)
            std::fill_n(picture_.begin() + y * 800 + x, 32, static_cast<uint32_t>(step) * 0x010203u);
        window_->Display().CopyToPicture(Rect{x, 100, x + 32, 132}, reinterpret_cast<const uint8_t*>(picture_.data()),
                                         800 * 4);
        window_->Display().PresentPicture();
    }

private:
    platform::MenuModel menu_;
    std::unique_ptr<platform::Window> window_;
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(800 * 600);
};

void BM_Present(benchmark::State& state, bool withMenu) {
    PresentScene scene(withMenu);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Pump();
        state.ResumeTiming();
        scene.Present(step++);
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_Present/menu_bar", BM_Present, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Present/no_menu", BM_Present, false)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
