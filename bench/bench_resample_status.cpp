// The resampler displays' status report from the per-block entry (an audio thread): ns per
// report, and the allocations it made (none may be made).
#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

void BM_ResampleSetStatus(benchmark::State& state) {
    Model model;
    ParSet* set = model.GetParSet();
    auto* view = new PResample(&model, set->TextPool(), PARAM_resample_view, nullptr, nullptr, false);
    set->AddParam(view, 0);
    set->Own(view);
    float status[PResample::kStatusCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const long before = benchrig::thread_allocations;
    benchrig::thread_counting = true;
    for (auto _ : state) {
        // A drifting ratio and filling, as a synchroniser that follows its output reports them.
        status[1] += 1e-6f;
        status[2] += 1e-7f;
        view->SetStatus(true, status);
        benchmark::ClobberMemory();
    }
    benchrig::thread_counting = false;
    state.counters["allocations"] = double(benchrig::thread_allocations - before);
    // The model's update takes the last report, off the audio thread.
    view->ApplyPendingStatus();
}
BENCHMARK(BM_ResampleSetStatus);

}  // namespace
