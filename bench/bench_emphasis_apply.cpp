// The chain's emphasis apply on a stereo block at 48 kHz, order 12 (N = 4,096, hop 2,048), on a
// context with its window set (the frame filtered as the outputs weigh it), real gains over every
// bin, with and without the complex response (argument). Counter hop_fraction: time per block
// over the hop's real-time duration (42.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/emphasis/emphasis.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kFs = 48000.0f;

void BM_EmphasisApply(benchmark::State& state) {
    const int order = 12, n = 1 << order;
    init_fft_specs();
    {
        std::unique_ptr<Emphasis<false, false>> e{new Emphasis<false, false>(false, nullptr)};
        e->bin_count = n / 2 + 1;
        e->complex_response = state.range(0) ? 1 : 0;
        for (int b = 0; b < EmphasisResponse::kMaxBins; ++b) e->gains[b] = 1.0f - 0.5f * float(b) / float(n / 2);
        for (int b = 0; b <= EmphasisResponse::kMaxBins; ++b) e->response[2 * b] = 1.0f;
        uint8_t* work = alloc_fft_work_buffer();
        std::unique_ptr<ScratchPool> pool{new ScratchPool()};
        ChainWindows* windows = alloc_chain_windows(n);
        ChainContext context;
        context.frameSize = n;
        context.overlap = context.tail = n / 2;
        context.fftOrder = order;
        context.sampleRate = kFs;
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        context.SetFrame(false);
        std::mt19937 gen(3);
        std::normal_distribution<float> d(0.0f, 5000.0f);
        std::vector<float> block(2 * 4224);
        for (float& v : block) v = d(gen);
        uint8_t toggle = 0;
        const int32_t mode = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            emphasis_apply(e.get(), &mode, &context, nullptr, work, block.data(), 2, toggle);
            benchmark::DoNotOptimize(block.data());
        }
        const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(std::max<int64_t>(state.iterations(), 1));
        state.counters["hop_fraction"] = per / (double(n / 2) / kFs);
        free_fft_work_buffer(work);
        free_chain_windows(windows);
    }
    release_fft_specs();
}
BENCHMARK(BM_EmphasisApply)->ArgName("complex")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
