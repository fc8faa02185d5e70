// Start-up of the built game over the built demo title (build/<flavour>/bin/orventis and ../data), headless
// (dummy video and audio drivers), warm caches. Every iteration is one process, started in a program
// folder of its own beside the built data, and timed from just before its fork.
//   BM_StartToQuit: to the exit of a game that quits with F12 at its third frame, on the virtual clock so
//     that nothing waits. Counter cpu_ms: the process's user and system time.
//   BM_StartToTitle: on the real clock, the brand logo clicked away. Counters logo_frame_ms: to the logo's
//     first painted frame; title_frame_ms: from the logo's end (the "Initial Start" debug line that follows
//     it) to the title screen's first painted frame. The time is their sum: the logo's own wait is left out.
// Painted frames are the debug lines that ORVENTIS_DEBUG_FRAMES=1 adds; each line is timed as it arrives.
// Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A program folder with a copy of the built game, beside a link to the built data.
class GameFolder {
public:
    GameFolder() {
        std::string built = platform::FolderOf(platform::ProgramPath());
        char pattern[] = "/tmp/orventis-startup-XXXXXX";
        root_ = mkdtemp(pattern);
        bin_ = root_ + "/bin";
        mkdir(bin_.c_str(), 0755);
        symlink((built + "/../data").c_str(), (root_ + "/data").c_str());
        std::optional<std::vector<uint8_t>> game = platform::ReadWholeFile(built + "/orventis");
        if (!game) std::fprintf(stderr, "startup_bench: no %s/orventis\n", built.c_str());
        int fd = open((bin_ + "/orventis").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
        if (game && fd >= 0 && write(fd, game->data(), game->size()) != static_cast<ssize_t>(game->size()))
            std::fprintf(stderr, "startup_bench: cannot copy the game\n");
        if (fd >= 0) close(fd);
    }
    ~GameFolder() { std::filesystem::remove_all(root_); }

    void WritePlayback(const std::string& text) const { platform::WriteFileAtomic(bin_ + "/play.txt", text); }
    const std::string& Bin() const { return bin_; }

private:
    std::string root_, bin_;
};

struct TimedLine {
    double ms;  // after the start
    std::string text;
};

struct Run {
    int status = -1;
    double wallMs = 0, cpuMs = 0;
    std::vector<TimedLine> lines;  // stderr
};

Run RunGame(const GameFolder& folder) {
    std::vector<std::string> settings = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ORVENTIS_PLAYBACK=play.txt",
                                         "ORVENTIS_DEBUG=1", "ORVENTIS_DEBUG_FRAMES=1"};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (std::string& s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    std::string program = folder.Bin() + "/orventis";
    char* argv[] = {program.data(), nullptr};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};

    Run run;
    const double start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(pipeFds[0]);
        if (chdir(folder.Bin().c_str()) == 0) execve(program.c_str(), argv, env.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string pending;
    char chunk[4096];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
        const double at = NowMs() - start;
        pending.append(chunk, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            run.lines.push_back({at, pending.substr(0, end)});
    }
    close(pipeFds[0]);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.wallMs = NowMs() - start;
    run.cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return run;
}

bool Succeeded(benchmark::State& state, const Run& run) {
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) return true;
    state.SkipWithError("the game did not end with exit status 0");
    return false;
}

// The folder of one benchmark, with the settings file that a first, untimed run writes.
class WarmFolder : public GameFolder {
public:
    explicit WarmFolder(const std::string& playback) {
        WritePlayback(playback);
        RunGame(*this);
    }
};

void BM_StartToQuit(benchmark::State& state) {
    static const WarmFolder folder("clock virtual 16\nat 3 key down F12\n");
    double cpu = 0;
    for (auto _ : state) {
        Run run = RunGame(folder);
        if (!Succeeded(state, run)) break;
        state.SetIterationTime(run.wallMs / 1e3);
        cpu += run.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToQuit)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The first painted frame at or after line `from`; -1 when none.
double FirstPaintedFrame(const Run& run, size_t from) {
    for (size_t i = from; i < run.lines.size(); ++i)
        if (run.lines[i].text.rfind("painted frame ", 0) == 0) return run.lines[i].ms;
    return -1;
}

void BM_StartToTitle(benchmark::State& state) {
    // The logo's fade-in, its wait and its fade-out each cut short by a click; F12 on the title screen.
    static const WarmFolder folder(
        "at 3 mouse move 400 300\n"
        "at 5 mouse down left\nat 6 mouse up left\n"
        "at 10 mouse down left\nat 11 mouse up left\n"
        "at 15 mouse down left\nat 16 mouse up left\n"
        "at 30 key down F12\n");
    double logo = 0, title = 0;
    for (auto _ : state) {
        Run run = RunGame(folder);
        if (!Succeeded(state, run)) break;
        size_t logoEnd = 0;
        while (logoEnd < run.lines.size() && run.lines[logoEnd].text != "Initial Start") ++logoEnd;
        double logoFrame = FirstPaintedFrame(run, 0);
        double titleFrame = FirstPaintedFrame(run, logoEnd);
        if (logoEnd == run.lines.size() || logoFrame < 0 || titleFrame < 0) {
            state.SkipWithError("no painted frame of the logo or of the title");
            break;
        }
        logo += logoFrame;
        title += titleFrame - run.lines[logoEnd].ms;
        state.SetIterationTime((logoFrame + titleFrame - run.lines[logoEnd].ms) / 1e3);
    }
    state.counters["logo_frame_ms"] = benchmark::Counter(logo, benchmark::Counter::kAvgIterations);
    state.counters["title_frame_ms"] = benchmark::Counter(title, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace
