// The equalizer curve: a full recomputation from 13 bands with the resampling onto 2049 bins,
// and the steady-state call of a consumer whose slot is up to date.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"

namespace {

std::unique_ptr<peq_data> parametric_record() {
    std::unique_ptr<peq_data> r(new peq_data());
    r->bandTable.mode = 1;
    for (int b = 0; b < PeqSettings::kBands; ++b) r->bandTable.gains[b] = (b % 3) - 1.5f;
    for (int b = 0; b < 10; ++b) r->bandTable.frequencies[b] = 40.0f * static_cast<float>(b + 1) * (b + 1);
    return r;
}

void BM_PeqCurveRecompute(benchmark::State& state) {
    auto r = parametric_record();
    std::vector<float> out(4096 / 2 + 1);
    for (auto _ : state) {
        r->changeCounter++;  // an edit: the curve and this slot's output are rebuilt
        benchmark::DoNotOptimize(peq_update_curve(r.get(), 4096, out.data(), 0, 36, false, 48000.0f));
    }
}
BENCHMARK(BM_PeqCurveRecompute);

void BM_PeqCurveSteadyState(benchmark::State& state) {
    auto r = parametric_record();
    std::vector<float> out(4096 / 2 + 1);
    peq_update_curve(r.get(), 4096, out.data(), 0, 36, false, 48000.0f);
    for (auto _ : state) benchmark::DoNotOptimize(peq_update_curve(r.get(), 4096, out.data(), 0, 36, false, 48000.0f));
}
BENCHMARK(BM_PeqCurveSteadyState);

}  // namespace
