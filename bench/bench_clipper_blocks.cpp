// The final clipper with its pre-limiter and the bass clipper on stereo blocks at 48 kHz.
// Counter hop_fraction: time per block over the hop's real-time duration (frame / 2 samples for
// the order-12 frames, 42.7 ms; the whole frame for the low-latency frame of 256, 5.3 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "platform/fft_table.h"

namespace {

constexpr float kFs = 48000.0f;
constexpr int kStride = 4224;

std::vector<float> programme(int n) {
    std::mt19937 gen(7);
    std::normal_distribution<float> d(0.0f, 9000.0f);
    std::vector<float> x(2 * kStride, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            x[c * kStride + i] = d(gen) + 30000.0f * std::sin(2.0f * 3.14159265f * 55.0f * float(i) / kFs);
    return x;
}

template <class Body>
void timed(benchmark::State& state, double hopSeconds, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / hopSeconds;
}

// Argument: the frame's order (12: main chain, hop N / 2; 8: low-latency frame, hop N).
void BM_FinalClipperPreLimiter(benchmark::State& state) {
    const int order = int(state.range(0)), n = 1 << order;
    FinalClipperSettings settings;
    settings.enabled = 1;
    settings.preLimit = 1;
    settings.preLimitLevel = 1.0f;
    std::unique_ptr<FinalClipper> block{new FinalClipper(&settings)};
    block->meter_flag = 1;
    ChainContext context;
    context.frameSize = n;
    context.fftOrder = order;
    context.sampleRate = kFs;
    const std::vector<float> input = programme(n);
    std::vector<float> x(input);
    uint8_t direction = 0;
    const double hop = (order >= 12 ? n / 2 : n) / double(kFs);
    timed(state, hop, [&] {
        std::copy(input.begin(), input.end(), x.begin());
        block->Process(&context, x.data(), 2, direction);
        benchmark::DoNotOptimize(x.data());
    });
}
BENCHMARK(BM_FinalClipperPreLimiter)->ArgName("order")->Arg(12)->Arg(8);

// Arguments: the clip mode (3: configurable), post clip on or off.
void BM_BassClipper(benchmark::State& state) {
    const int order = 12, n = 1 << order;
    init_fft_specs();
    {
        BassClipperSettings settings;
        settings.enabled = 1;
        settings.mode = int(state.range(0));
        settings.postClip = uint8_t(state.range(1));
        std::unique_ptr<BassClipper> block{new BassClipper(&settings)};
        std::unique_ptr<ScratchPool> pool{new ScratchPool()};
        ChainContext context;
        context.frameSize = n;
        context.fftOrder = order;
        context.sampleRate = kFs;
        context.scratchPool = pool.get();
        const std::vector<float> input = programme(n);
        std::vector<float> x(input);
        uint8_t direction = 0;
        timed(state, (n / 2) / double(kFs), [&] {
            std::copy(input.begin(), input.end(), x.begin());
            block->Process(nullptr, nullptr, &context, nullptr, x.data(), 2, &direction, nullptr);
            benchmark::DoNotOptimize(x.data());
        });
    }
    release_fft_specs();
}
BENCHMARK(BM_BassClipper)->ArgNames({"mode", "post"})->Args({3, 1})->Args({1, 0})->Args({2, 0});

}  // namespace
