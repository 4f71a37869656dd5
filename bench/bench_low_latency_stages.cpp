// The low-latency chain's first stages. BM_LowLatencyEmphasisFrame: the emphasis application on
// a stereo frame at order 8 (with and without the phase flag); hop_share is the time per frame
// over a 64-sample hop at 48 kHz (budget 1 %). BM_LowLatencyStages4To12: one pass of stages 4 to
// 12 with the chain's blocks and every switch of these stages on, order 7 and a 32-sample hop;
// median and p99 per pass, their shares of the hop (budget 5 %) and the median of each stage.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "engine/low_latency/low_latency_frames.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "low_latency_bench_rig.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kStride = 4224;

void fill_noise(std::vector<float>& v, int frame) {
    std::mt19937 gen(5);
    std::normal_distribution<float> d(0.0f, 3000.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frame; ++i) v[size_t(c) * kStride + i] = d(gen);
}

void BM_LowLatencyEmphasisFrame(benchmark::State& state) {
    const int order = 8, n = 1 << order;
    init_fft_specs();
    {
        std::unique_ptr<Emphasis<false, false>> e{new Emphasis<false, false>(false, nullptr)};
        e->complex_response = state.range(0) ? 1 : 0;
        for (int b = 0; b < EmphasisResponse::kMaxBins; ++b) e->gains[b] = 1.0f - 0.5f * float(b) / float(n / 2);
        uint8_t* work = alloc_fft_work_buffer();
        ChainContext context;
        context.frameSize = n;
        context.fftOrder = order;
        context.sampleRate = float(kRate);
        std::vector<float> block(2 * kStride);
        fill_noise(block, n);
        uint8_t direction = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            emphasis_apply_frame(e.get(), &context, nullptr, work, block.data(), 2, direction);
            benchmark::DoNotOptimize(block.data());
        }
        const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(std::max<int64_t>(state.iterations(), 1));
        state.counters["hop_share"] = per / (64.0 / kRate);
        free_fft_work_buffer(work);
    }
    release_fft_specs();
}
BENCHMARK(BM_LowLatencyEmphasisFrame)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void BM_LowLatencyStages4To12(benchmark::State& state) {
    init_fft_specs();
    {
        std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
        settings->voiceDetection.on = 1;
        // Argument: 1 = every block on; 0 = the de-reverberation off (the block that has no
        // switch of its own in chain A), to show the share of stage 11 it takes.
        settings->deReverb.enabled = state.range(0) ? 1 : 0;
        LowLatencyBenchRig rig(settings.get());
        const int n = LowLatencyBenchRig::kFrame;
        std::vector<float>& buffers = rig.buffers;
        LowLatencyStageRun& base = rig.base;
        LowLatencyRunSwitches& sw = base.sw;
        sw.inputEmphasis = 1;
        sw.inputEmphasisType = 0;
        sw.dehummer = sw.zivirazid = sw.dequantizer = sw.fmHiss = sw.noiseGate = sw.highpass = 1;
        sw.mainLowpass = 1;
        constexpr int kStages[] = {4, 5, 6, 7, 8, 10, 11, 12};
        constexpr int kCount = int(sizeof kStages / sizeof kStages[0]);
        std::vector<double> passes;
        std::vector<double> perStage[kCount];
        passes.reserve(size_t(state.max_iterations));
        for (auto _ : state) {
            fill_noise(buffers, n);
            LowLatencyStageRun run = rig.Begin();
            const auto t0 = std::chrono::steady_clock::now();
            auto t = t0;
            for (int k = 0; k < kCount; ++k) {
                low_latency_stage(run, kStages[k]);
                const auto now = std::chrono::steady_clock::now();
                perStage[k].push_back(std::chrono::duration<double>(now - t).count());
                t = now;
            }
            low_latency_release_run_scratch(run);
            passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            benchmark::DoNotOptimize(buffers.data());
        }
        const double hop = 32.0 / kRate;
        state.counters["median_us"] = quantile(passes, 0.5) * 1e6;
        state.counters["p99_us"] = quantile(passes, 0.99) * 1e6;
        state.counters["median_hop_share"] = quantile(passes, 0.5) / hop;
        state.counters["p99_hop_share"] = quantile(passes, 0.99) / hop;
        for (int k = 0; k < kCount; ++k)
            state.counters["stage" + std::to_string(kStages[k]) + "_us"] = quantile(perStage[k], 0.5) * 1e6;
        rig.chain.reset();
    }
    release_fft_specs();
}
BENCHMARK(BM_LowLatencyStages4To12)->ArgName("dereverb")->Arg(1)->Arg(0)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
