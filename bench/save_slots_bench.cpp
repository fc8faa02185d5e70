// Saving into a slot (thumbnail, file, fsyncs, read-back) and loading one, reading a large "save00.dat",
// in a temporary working folder on the machine's temporary file system; and the page-start record kept
// for going back.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "presentation/page_history.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "screens/save_slots.h"
#include "screens/seen_lists.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace {

// A game at a page with a picture on screen, 200 variables, in a folder of its own.
class BenchGame {
public:
    BenchGame() {
        std::string pattern = "/tmp/orventis-bench-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated
        // array rather than the string's constant text.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        folder_ = mkdtemp(name.data());
        // The save folder is made by a relative path, so the process has to stand in the new
        // folder first.
        chdir(folder_.c_str());
        mkdir("save", 0777);
        picture_ = RefPtr<Surface>::Adopt(CreateSurface(32));
        picture_->Create(800, 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // The bytes wrap at 256 and give a varied picture: at x 300, y 5 they are 44, 5,
                // 41 and 0.
                uint8_t* p = picture_->PixelAddress(x, y);
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 0;
            }
        PictureSurface = picture_.Get();
        TheBacklog = &backlog_;
        SetScreenState(ScreenState.background, 3, "CH01");
        SetScreenState(ScreenState.music, 1, "BGM01");
        for (int i = 0; i < 200; ++i) VariableSnapshot.Set(("FLAG" + std::to_string(i)).c_str(), i);
        CurrentPage = 120;
    }
    // The globals hold plain pointers to members of this object, so they are reset before those
    // members are destroyed. The variable tables outlive the object and are emptied for the next
    // benchmark.
    ~BenchGame() {
        PictureSurface = nullptr;
        TheBacklog = nullptr;
        LiveVariables.Clear();
        VariableSnapshot.Clear();
        std::filesystem::remove_all(folder_);
    }

private:
    std::string folder_;
    RefPtr<Surface> picture_;
    Backlog backlog_;
};

// Setting up the game stays outside the timed loop, and each iteration writes the same slot.
void BM_SaveToSlot(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state)
        if (!SaveToSlot(1, "bench")) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveToSlot)->Unit(benchmark::kMillisecond);

void BM_QuickSave(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state)
        if (!QuickSave()) state.SkipWithError("quick save failed");
}
BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond);

void BM_LoadSaveSlot(benchmark::State& state) {
    BenchGame game;
    // This untimed save gives the loop a slot to load.
    SaveToSlot(1, "bench");
    for (auto _ : state)
        if (!LoadSaveSlot(1)) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadSaveSlot)->Unit(benchmark::kMillisecond);

// What every page start costs the game for going back: the state taken as a slot holds it, kept.
void BM_RecordPageStart(benchmark::State& state) {
    BenchGame game;
    PageHistory history;
    for (auto _ : state) {
        history.Record(CurrentSlotContents());
        history.MarkShown();
    }
}
BENCHMARK(BM_RecordPageStart)->Unit(benchmark::kMicrosecond);

// "save00.dat" with 80,000 seen scenes and 80,000 seen pictures (1.3 MB), read as at the start of a game
// run: the lists are rebuilt from an empty start each time.
void BM_ReadSystemData160kNames(benchmark::State& state) {
    BenchGame game;
    SeenSceneList scenes;
    SeenPictureList pictures;
    for (int i = 0; i < 80000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SCENE_%d", i);
        scenes.Add(name);
        std::snprintf(name, sizeof name, "P%d", i);
        pictures.Add(name);
    }
    if (!WriteSystemData(scenes, pictures)) state.SkipWithError("write failed");
    for (auto _ : state) {
        SeenSceneList readScenes;
        SeenPictureList readPictures;
        ReadSystemData(readScenes, readPictures);
        if (readScenes.Names().size() + readPictures.Names().size() != 160000) state.SkipWithError("names lost");
    }
}
BENCHMARK(BM_ReadSystemData160kNames)->Unit(benchmark::kMillisecond);

}  // namespace
