// Builds the demo title: every picture, sound and text of it, into the folder layout the game
// reads in folder mode and into the three data packs.
//   orventis-demo-builder OUTPUT_DIR
// writes OUTPUT_DIR/data-folders/script/{data,sound}, OUTPUT_DIR/demo-system and OUTPUT_DIR/data.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "art.h"
#include "title_content.h"

namespace fs = std::filesystem;

namespace {

// The monotonic clock has no meaningful zero, so only differences between two calls are of use.
// Changes to the wall clock do not disturb them.
double Seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Job {
    std::string path;
    std::function<void(const std::string&)> write;
};

// Runs the jobs on a few threads; every job writes its own file, so the order does not matter.
void RunJobs(std::vector<Job>& jobs) {
    // Each next++ hands out an index once, so no two threads get the same job. A thread stops when
    // its index reaches the job count.
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::string firstError;
    auto worker = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                fs::create_directories(fs::path(jobs[i].path).parent_path());
                jobs[i].write(jobs[i].path);
            } catch (const std::exception& e) {
                // Keeps the failure that gets here first, which need not be the first in the list.
                // The remaining jobs still run.
                std::lock_guard<std::mutex> lock(errorMutex);
                if (firstError.empty()) firstError = jobs[i].path + ": " + e.what();
            }
        }
    };
    // hardware_concurrency may answer 0 when the count is unknown; the clamp then still starts one
    // thread.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    // Thrown only after the joins, because the workers use this function's locals by reference.
    if (!firstError.empty()) throw std::runtime_error(firstError);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orventis-demo-builder OUTPUT_DIR\n");
        return 2;
    }
    double start = Seconds();
    try {
        demo::TitleLayout layout = demo::LayoutUnder(argv[1]);
        // Clears the earlier output, so files that are no longer produced cannot linger among the
        // new ones.
        for (const std::string& p : {layout.systemFolder, layout.folderBase, layout.packFolder}) fs::remove_all(p);

        std::vector<demo::PictureJob> pictures;
        demo::AddSystemPicture(pictures);
        demo::AddScenery(pictures);
        demo::AddCharacters(pictures);
        demo::AddScreens(pictures);

        std::vector<Job> jobs;
        for (demo::PictureJob& p : pictures) {
            std::string folder = p.systemPack ? layout.systemFolder : layout.dataFolder;
            // The job holds its own copy of p, and the picture is drawn on the worker thread when
            // the job runs.
            jobs.push_back({folder + "/" + p.name + demo::ExtensionOf(p.format),
                            [p](const std::string& path) { demo::WritePicture(path, p.draw(), p.format, p.alpha); }});
        }
        for (demo::FileJob& f : demo::TitleFiles(layout)) jobs.push_back({f.path, f.write});
        RunJobs(jobs);
        // RunJobs returns only when the jobs have finished without an error, so the packs are
        // never started on a failed set of files.
        demo::WritePacks(layout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orventis-demo-builder: %s\n", e.what());
        return 1;
    }
    double seconds = Seconds() - start;
    std::printf("demo title built in %.1f s\n", seconds);
    return 0;
}
