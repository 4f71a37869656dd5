// The bass boost and the highs exciter on one stereo frame at 48 kHz with N = 4,096 and a hop of
// 2,048 samples (42.7 ms, the real-time budget of a frame); the counter "hop_share" is the time
// per call over that hop. The bass boost also at the low-latency order 8 (hop 128, 2.67 ms),
// the highs exciter at each oversampling factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/bass/bass_boost.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace {

struct Frame {
    explicit Frame(int order) : n(1 << order), hop(n / 2) {
        init_fft_specs();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        context.frameSize = n;
        context.overlap = n - hop;
        context.tail = n - hop;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
        context.SetFrame(false);
        scratch.fft_work = alloc_fft_work_buffer();
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-3000.0f, 3000.0f);
        for (int i = 0; i < n; ++i) {
            const float bass = 12000.0f * std::sin(6.2831853f * 55.0f * float(i) / 48000.0f);
            input[size_t(i)] = bass + d(gen);
            input[size_t(4224 + i)] = 0.8f * bass + d(gen);
        }
    }
    ~Frame() {
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Counter(benchmark::State& state) const {
        state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * double(hop) / 48000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    int n, hop;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    ScratchRecord scratch;
    std::vector<float> input = std::vector<float>(2 * 4224, 0.0f);
};

void BM_BassBoost(benchmark::State& state) {
    Frame f(int(state.range(0)));
    BassBoostSettings settings;
    std::unique_ptr<BassBoost> block{new BassBoost(&settings)};
    block->clip_level = 8000.0f;
    std::vector<float> x(4 * size_t(f.n) + 4);
    for (auto _ : state) {
        // A fresh interleaved frame each call (a small part of the call).
        for (int i = 0; i < f.n; ++i) {
            x[2 * size_t(i)] = f.input[size_t(i)];
            x[2 * size_t(i) + 1] = f.input[size_t(4224 + i)];
        }
        block->Process(&f.scratch, &f.context, x.data());
        benchmark::DoNotOptimize(x.data());
    }
    f.Counter(state);
}
BENCHMARK(BM_BassBoost)->ArgNames({"order"})->Arg(12)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_HighsExciter(benchmark::State& state) {
    Frame f(12);
    HighsExciterSettings settings;
    settings.oversample = int(state.range(0));
    std::unique_ptr<HighsExciter> block{new HighsExciter(&settings)};
    std::vector<float> rows(2 * 4224);
    uint8_t toggle = 0;
    for (auto _ : state) {
        std::copy(f.input.begin(), f.input.end(), rows.begin());
        block->Process(&f.scratch, &f.context, rows.data(), 2, &toggle);
        benchmark::DoNotOptimize(rows.data());
    }
    f.Counter(state);
}
BENCHMARK(BM_HighsExciter)->ArgNames({"oversample"})->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
