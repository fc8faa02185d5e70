// Compile speed of a large scenario and speed of the run loop over the engine's own commands.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/frame.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

// About that many bytes of scenario: text blocks, pictures, voices, variables, jumps and page breaks.
std::string Scenario(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        s += "\n.LAB P" + n + "\n.GRP BG" + n + "\n.CHR CH" + n + "\n@V" + n + "\n";
        s += "一行目のテキストです。ここに物語が入ります。\n二行目のテキストです。\n";
        s += ".PST X + 1\n.PJP X > 100000 P0\n.SEL P" + n + " 選択肢\n// note\n";
    }
    return s;
}

const std::string& Scenario1MB() {
    static const std::string text = Scenario(1u << 20);
    return text;
}

void BM_CompileScenario1MB(benchmark::State& state) {
    const std::string& text = Scenario1MB();
    int64_t nodes = 0;
    for (auto _ : state) {
        TextScript script;
        script.Compile(text.c_str(), "bench.txt");
        nodes = script.Count();
        benchmark::DoNotOptimize(script.LastNode());
    }
    LiveVariables.Clear();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_CompileScenario1MB)->Unit(benchmark::kMillisecond);

// Compile and tear-down of scenarios of 0.1, 1, 4 and 16 MB (the argument is in KB): both should grow
// linearly, and the tear-down cost a fraction of the compile.
void BM_CompileScenario(benchmark::State& state) {
    const std::string text = Scenario(static_cast<size_t>(state.range(0)) << 10);
    for (auto _ : state) {
        auto script = std::make_unique<TextScript>();
        script->Compile(text.c_str(), "bench.txt");
        benchmark::DoNotOptimize(script->LastNode());
        state.PauseTiming();  // the tear-down is measured apart
        script.reset();
        state.ResumeTiming();
    }
    LiveVariables.Clear();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileScenario)->Arg(100)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_TearDownScript(benchmark::State& state) {
    const std::string text = Scenario(static_cast<size_t>(state.range(0)) << 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto script = std::make_unique<TextScript>();
        script->Compile(text.c_str(), "bench.txt");
        state.ResumeTiming();
        script.reset();
    }
    LiveVariables.Clear();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TearDownScript)->Arg(100)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// Five commands per turn (page break, LAB, two PST, PJP): 2,000,000 turns are 10 million commands.
void RunBaseCommands10M(benchmark::State& state) {
    constexpr int64_t kTurns = 2000000;
    const std::string text =
        ".PST I = 0\n.PST J = 0\n\n.LAB LOOP\n.PST I + 1\n.PST J - 1\n.PJP I < " + std::to_string(kTurns) + " LOOP\n";
    TextScript script;
    script.Compile(text.c_str(), "loop.txt");
    for (auto _ : state) script.Run(-1);
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    state.SetItemsProcessed(state.iterations() * kTurns * 5);
}

void BM_RunBaseCommands10M(benchmark::State& state) { RunBaseCommands10M(state); }
BENCHMARK(BM_RunBaseCommands10M)->Unit(benchmark::kMillisecond);

// The same with the game's hook, which takes a frame step (here without a window) every 16 ms: what
// keeping the window alive costs a long loop.
void BM_RunBaseCommands10MWithFrameHook(benchmark::State& state) {
    SetRunLoopHook(RunDueFrame);
    RunBaseCommands10M(state);
    SetRunLoopHook(nullptr);
}
BENCHMARK(BM_RunBaseCommands10MWithFrameHook)->Unit(benchmark::kMillisecond);

}  // namespace
