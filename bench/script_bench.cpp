// Compile speed of a large scenario and speed of the run loop over the engine's own commands.
#include <benchmark/benchmark.h>

#include <string>

#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

// About 1 MB of scenario: text blocks, pictures, voices, variables, jumps and page breaks.
const std::string& Scenario1MB() {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; s.size() < (1u << 20); ++i) {
            std::string n = std::to_string(i);
            s += "\n.LAB P" + n + "\n.GRP BG" + n + "\n.CHR CH" + n + "\n@V" + n + "\n";
            s += "一行目のテキストです。ここに物語が入ります。\n二行目のテキストです。\n";
            s += ".PST X + 1\n.PJP X > 100000 P0\n.SEL P" + n + " 選択肢\n// note\n";
        }
        return s;
    }();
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

// Five commands per turn (page break, LAB, two PST, PJP): 2,000,000 turns are 10 million commands.
void BM_RunBaseCommands10M(benchmark::State& state) {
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
BENCHMARK(BM_RunBaseCommands10M)->Unit(benchmark::kMillisecond);

}  // namespace
