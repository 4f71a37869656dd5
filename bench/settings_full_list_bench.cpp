// The visibility pass over the program's whole declared list with nothing changed, the walk an
// operator's every change ends with. Budget: at most 1 ms a run on one core, and no allocation
// (every allocation made during the runs is counted; one fails the benchmark). The runs' mean
// against the budget is the `budget_share` counter (1.0 is the whole millisecond).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/allocation_count.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

using benchrig::allocations;
using benchrig::counting_allocations;

constexpr double kBudgetSeconds = 1e-3;

struct FullList {
    FullList() {
        detect_cpu();
        init_fft_specs();
        engine.reset(new ModelCommon(&model, nullptr));
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        // Settle what the declaration leaves to the passes, so that the measured runs change
        // nothing (conditions reading later items take a second run).
        for (int i = 0; i < 3; ++i) {
            set.ApplyToEngine();
            set.UpdateVisibility();
        }
    }
    ~FullList() { set.AttachEngine(nullptr); }
    Model model;
    ParSet& set = *model.GetParSet();
    std::unique_ptr<Common> engine;
};

void BM_VisibilityPassFullListNoChange(benchmark::State& state) {
    static FullList list;
    const long before = allocations.load();
    double seconds = 0.0;
    counting_allocations.store(true);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        list.set.UpdateVisibility();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    counting_allocations.store(false);
    const long made = allocations.load() - before;
    const double runs = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(list.set.Params().size());
    state.counters["allocs_per_run"] = static_cast<double>(made) / runs;
    state.counters["budget_share"] = seconds / runs / kBudgetSeconds;
    if (made != 0) state.SkipWithError("the visibility pass allocated");
}
BENCHMARK(BM_VisibilityPassFullListNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
