// Building the help-text table: references only (14649 resets, 14649 flag clears, one store per
// identifier with a text), so no allocation; the budget is 50 microseconds a build.
#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "settings/declarations/help_texts.h"

namespace {

void BM_BuildHelpTexts(benchmark::State& state) {
    static HelpTextTable table;
    const long before = benchrig::allocations.load();
    benchrig::counting_allocations.store(true);
    for (auto _ : state) {
        build_help_texts(table);
        benchmark::DoNotOptimize(table.texts[ID_IDCOUNT - 1]);
        benchmark::ClobberMemory();
    }
    benchrig::counting_allocations.store(false);
    const long made = benchrig::allocations.load() - before;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    if (made != 0) state.SkipWithError("the build allocated");
}
BENCHMARK(BM_BuildHelpTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
