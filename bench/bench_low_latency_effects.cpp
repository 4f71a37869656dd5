// The low-latency chain's stereo section. BM_LowLatencyStage14: one pass of stage 14 with the
// chain's blocks, the stereo correction, the stereo boost and the stereo image on (argument 1:
// with the L-R rotation too), order 7 at 48 kHz on stereo noise; hop_share is the time per pass
// over a 32-sample hop (budget 10 %, 67 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/low_latency/low_latency_frames.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "low_latency_bench_rig.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kStride = LowLatencyBenchRig::kStride;

void BM_LowLatencyStage14(benchmark::State& state) {
    init_fft_specs();
    {
        std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
        settings->azimuth.azimuthEnabled = 1;
        settings->stereoImage.width = 1.5f;
        settings->stereoImage.amplifier = 0.5f;
        settings->stereoImage.lminREnabled = state.range(0) ? 1 : 0;
        LowLatencyBenchRig rig(settings.get());
        const int n = LowLatencyBenchRig::kFrame;
        std::vector<float>& buffers = rig.buffers;
        LowLatencyStageRun& base = rig.base;
        base.sw.stereoCorrection = base.sw.stereoBoost = base.sw.stereoImage = 1;
        std::mt19937 gen(5);
        std::normal_distribution<float> d(0.0f, 3000.0f);
        for (auto _ : state) {
            state.PauseTiming();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i) buffers[size_t(c) * kStride + i] = d(gen);
            LowLatencyStageRun run = rig.Begin();
            state.ResumeTiming();
            low_latency_stage(run, 14);
            benchmark::DoNotOptimize(buffers.data());
        }
        state.counters["hop_share"] =
            benchmark::Counter(double(state.iterations()) * (32.0 / kRate), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        rig.chain.reset();
    }
    release_fft_specs();
}
BENCHMARK(BM_LowLatencyStage14)->ArgName("rotation")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
