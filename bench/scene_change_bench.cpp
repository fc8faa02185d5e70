// A scene change of the demo title from its packs, step by step: each picture decoded, the composition,
// the whole change up to the pending cross-fade; then one frame of the running cross-fade. The *Library
// benchmarks decode the same entries with the libraries alone, for the loader's overhead.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "app/input.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/ref_counted.h"
#include "display/display_globals.h"
#include "display/matrix.h"
#include "display/screen.h"
#include "display/transform_node.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "pixelops/pixel_ops.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"
#include "presentation/game_scene.h"
#include "presentation/picture_commands.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "script/presentation_state.h"

namespace {

// The change of the demo's club-room scene: its background, a character with her own background, and
// a second character.
constexpr const char* kBackground = "CLB0000";
constexpr const char* kCharacter = "A010102";
constexpr const char* kSecondCharacter = "L000101";
constexpr int kQuickFadeFrames = 18;  // 17 levels and the final copy

std::string DataFolder() { return platform::FolderOf(platform::ProgramPath()) + "/../data/"; }

// The engine as a game run has it: a window, the MainScreen, the script pack and a game's scene.
class DemoScene {
public:
    DemoScene() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitPixelKernels();
        AllocMatrixStack(128);
        platform::WindowConfig config;
        config.title = "bench";
        std::string error;
        window_ = platform::Window::Create(config, &error);
        ScriptArchive = OpenArchive((DataFolder() + "script.saf").c_str());
        if (!window_ || !ScriptArchive) {
            std::fprintf(stderr, "no window or no demo title (%s): %s\n", DataFolder().c_str(), error.c_str());
            std::abort();
        }
        InputParams input;
        input.userKeys = UserKeyTable;
        input.width = 800;
        input.height = 600;
        InitInput(input);
        RootGroup = new TransformGroup;
        MainScreen = new DibScreen;
        MainScreen->CreateBackBuffer(800, 600);
        MainScreen->SetFrameSkip(0, 0);
        RootGroup->AddChild(MainScreen);
        scene_ = std::make_unique<GameScene>();
    }
    ~DemoScene() {
        scene_.reset();
        RootGroup->Destroy();
        RootGroup = nullptr;
        MainScreen = nullptr;
        ShutdownInput();
        CloseArchive(ScriptArchive);
        ScriptArchive = nullptr;
        FreeMatrixStack();
    }

private:
    platform::VirtualClock clock_{1000};
    platform::ScopedClock scopedClock_{clock_};
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<GameScene> scene_;
};

DemoScene& Scene() {
    static DemoScene scene;
    return scene;
}

std::vector<uint8_t> EntryBytes(const char* name) {
    Scene();
    uint32_t size = 0;
    ArchiveBuffer data(LoadArchiveEntry(ScriptArchive, name, nullptr, &size));
    return std::vector<uint8_t>(data.get(), data.get() + size);
}

void BM_SceneDecode(benchmark::State& state, const char* name) {
    Scene();
    for (auto _ : state) {
        RefPtr<Surface> picture = RefPtr<Surface>::Adopt(LoadPicture(ScriptArchive, name, 0));
        benchmark::DoNotOptimize(picture.Get());
    }
}
BENCHMARK_CAPTURE(BM_SceneDecode, CLB0000_jpg, "CLB0000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneDecode, H010000_jpg, "H010000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneDecode, A000100_png, "A000100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneDecode, A000002_png, "A000002")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneDecode, L000100_png, "L000100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneDecode, L000001_png, "L000001")->Unit(benchmark::kMillisecond);

// The engine's decode of the entry's bytes into a new surface, beside the library's own decode of the same
// bytes: into one buffer used again and again, and into a new zeroed picture of the surface's size each time.
void BM_SceneDecodeJpegSurface(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = EntryBytes("CLB0000.jpg");
    for (auto _ : state) RefPtr<Surface32>::Adopt(LoadJpegSurface(jpeg));
}
BENCHMARK(BM_SceneDecodeJpegSurface)->Unit(benchmark::kMillisecond);

void DecodeJpegWithLibrary(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE space, int components, uint8_t* out) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + size_t{cinfo.output_scanline} * cinfo.output_width * components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_SceneDecodeJpegLibrary(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = EntryBytes("CLB0000.jpg");
    std::vector<uint8_t> rgb(size_t{800} * 600 * 3);
    for (auto _ : state) {
        DecodeJpegWithLibrary(jpeg, JCS_RGB, 3, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_SceneDecodeJpegLibrary)->Unit(benchmark::kMillisecond);

void BM_SceneDecodeJpegLibraryNewPicture(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = EntryBytes("CLB0000.jpg");
    for (auto _ : state) {
        std::vector<uint8_t> bgrx(size_t{800} * 600 * 4);
        DecodeJpegWithLibrary(jpeg, JCS_EXT_BGRX, 4, bgrx.data());
        benchmark::DoNotOptimize(bgrx.data());
    }
}
BENCHMARK(BM_SceneDecodeJpegLibraryNewPicture)->Unit(benchmark::kMillisecond);

void BM_SceneDecodePngSurface(benchmark::State& state) {
    const std::vector<uint8_t> png = EntryBytes("A000100.png");
    for (auto _ : state) {
        RefPtr<Surface32> surface = RefPtr<Surface32>::Adopt(new Surface32);
        surface->LoadFromBytes(png);
        benchmark::DoNotOptimize(surface.Get());
    }
}
BENCHMARK(BM_SceneDecodePngSurface)->Unit(benchmark::kMillisecond);

void BM_SceneDecodePngLibrary(benchmark::State& state) {
    const std::vector<uint8_t> png = EntryBytes("A000100.png");
    std::vector<uint8_t> bgra(size_t{800} * 600 * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr);
        benchmark::DoNotOptimize(bgra.data());
    }
}
BENCHMARK(BM_SceneDecodePngLibrary)->Unit(benchmark::kMillisecond);

// The blits alone, over pictures decoded beforehand.
void BM_SceneCompose(benchmark::State& state) {
    Scene();
    struct Placed {
        RefPtr<Surface> picture;
        int32_t x;
    };
    std::vector<Placed> pictures;
    for (auto [name, x] : {std::pair{"CLB0000", 0},
                           {"H010000", 0},
                           {"A000100", 414},
                           {"A000002", 414},
                           {"L000100", 11},
                           {"L000001", 11}})
        pictures.push_back({RefPtr<Surface>::Adopt(LoadPicture(ScriptArchive, name, 0)), x});
    BlendParams params;
    params.flags = BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA);
    for (auto _ : state) {
        for (const Placed& p : pictures) CompositionSurface->Blit(p.x, 0, p.picture.Get(), nullptr, nullptr, &params);
        benchmark::DoNotOptimize(CompositionSurface->PixelAddress(0, 0));
    }
}
BENCHMARK(BM_SceneCompose)->Unit(benchmark::kMillisecond);

// GRP, CHR and CHL from the packs to the picture waiting for its cross-fade.
void BM_SceneChange(benchmark::State& state) {
    Scene();
    for (auto _ : state) {
        ShowBackgroundPicture(kBackground);
        ShowCharacterPicture(kCharacter, 3);
        ShowCharacterPicture(kSecondCharacter, 4);
        PictureChangeFlags |= kPictureComposed;
        benchmark::DoNotOptimize(CompositionSurface->PixelAddress(0, 0));
    }
}
BENCHMARK(BM_SceneChange)->Unit(benchmark::kMillisecond);

// A whole quick cross-fade through ApplyPictureChange; the counter "frame" is the time of one of its frames.
void BM_CrossFadeFrame(benchmark::State& state) {
    Scene();
    ShowBackgroundPicture(kBackground);
    ShowCharacterPicture(kCharacter, 3);
    for (auto _ : state) {
        PictureChangeFlags = kPictureComposed;
        ApplyPictureChange();
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kQuickFadeFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
