// The Voza Ziri band stage on one stereo frame at 48 kHz with N = 4,096 and a hop of 2,048 samples
// (42.7 ms): a 55 Hz bass under noise, the default band record (per-bin allowance on). The frame
// is only read, so every call sees the same frame. Counter hop_fraction: time per call over the
// hop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frame_bench_rig.h"
#include "dsp/bass/bass_in_your_face.h"

namespace {

void BM_VozaZiriStage(benchmark::State& state) {
    benchrig::StereoFrameRig rig;
    for (int i = 0; i < benchrig::kF; ++i) {
        const float bass = 12000.0f * std::sin(6.2831853f * 55.0f * float(i) / benchrig::kFs);
        rig.rows[size_t(i)] = (bass + rig.input[size_t(i)]) * rig.windows->window[i];
        rig.rows[size_t(benchrig::kRow + i)] = (0.8f * bass + rig.input[size_t(benchrig::kRow + i)]) * rig.windows->window[i];
    }
    BassInYourFaceBandSettings band;
    std::unique_ptr<BassInYourFace_Wideband> stage{new BassInYourFace_Wideband(&band)};
    std::vector<float> output(2 * benchrig::kRow, 0.0f);
    benchrig::timed(state, benchrig::kHop, [&] {
        stage->Process(&rig.scratch, &rig.context, rig.rows.data(), output.data(), 2, &rig.toggle);
        benchmark::DoNotOptimize(output.data());
    });
}
BENCHMARK(BM_VozaZiriStage)->Unit(benchmark::kMicrosecond);

}  // namespace
