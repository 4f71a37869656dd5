// The stereo image block on one stereo frame at 48 kHz with the azimuth correction on (the input
// correction's work: azimuth, phase limiting, polarity fix), at the low-latency order 7 (hop 32)
// and at order 12 (hop 1,024). The real-time budget of a frame is its hop: 32 / 48000 s = 667 us
// and 1024 / 48000 s = 21.3 ms; the counter "hop_share" is the time per call over that (the
// block is meant to stay within 3 % at order 7 and 2 % at order 12). The worst case of the
// azimuth search (500 candidate slopes: limit 5000 at 192 kHz, order 12) and the L-R rotation
// are measured as well; "candidates" is the number of slopes searched per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_blocks.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = Stereo::kChannelStride;

struct StereoBench {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    ScratchRecord scratch;
    StereoSettings settings;
    std::unique_ptr<Stereo> block;
    std::vector<float> rows = std::vector<float>(2 * kRow), input = std::vector<float>(2 * kRow);
    std::vector<float> side = std::vector<float>(65536), io = std::vector<float>(8448);
    uint8_t toggle = 0;

    StereoBench(int order, float rate, int hop) {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.fftOrder = order;
        context.frameSize = 1 << order;
        context.overlap = (1 << order) - hop;
        context.tail = context.overlap;
        context.sampleRate = rate;
        settings.ApplyPreset(0);
        settings.azimuthEnabled = 1;
        settings.fixPhaseOn = 1;
        settings.phaseFixEnabled = 1;
        block.reset(new Stereo(&settings));
        // Noise with the right channel two samples late.
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-8000.0f, 8000.0f);
        std::vector<float> x(kRow + 2);
        for (float& v : x) v = d(gen);
        for (int i = 0; i < kRow; ++i) {
            input[i] = x[i + 2];
            input[kRow + i] = x[i];
        }
    }
    ~StereoBench() {
        block.reset();
        free_fft_work_buffer(scratch.fft_work);
        release_fft_specs();
    }
    void Load() {
        const int n = context.frameSize;
        std::copy(input.begin(), input.begin() + n, rows.begin());
        std::copy(input.begin() + kRow, input.begin() + kRow + n, rows.begin() + kRow);
    }
};

void report(benchmark::State& state, int hop, float rate) {
    const double hopSeconds = double(hop) / double(rate);
    state.counters["hop_share"] =
        benchmark::Counter(double(state.iterations()) * hopSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StereoProcess(benchmark::State& state) {
    const int order = int(state.range(0));
    const float rate = float(state.range(1));
    const int hop = order == 7 ? 32 : 1024;
    StereoBench b(order, rate, hop);
    if (state.range(2) > 0) b.settings.limitAzimuth = float(state.range(2));
    for (auto _ : state) {
        // A fresh frame each call (2n floats copied, a small part of the call).
        b.Load();
        b.block->Process(&b.scratch, b.side.data(), &b.context, b.io.data(), b.rows.data(), 0, b.toggle, 0);
        benchmark::DoNotOptimize(b.rows.data());
    }
    report(state, hop, rate);
    state.counters["candidates"] = double(b.block->candidateCount);
}
BENCHMARK(BM_StereoProcess)
    ->ArgNames({"order", "rate", "limit"})
    ->Args({7, 48000, 0})
    ->Args({12, 48000, 0})
    ->Args({12, 192000, 5000})
    ->Unit(benchmark::kMicrosecond);

void BM_StereoRotateSpectrum(benchmark::State& state) {
    const int order = int(state.range(0));
    const int hop = order == 7 ? 32 : 1024;
    StereoBench b(order, 48000.0f, hop);
    for (auto _ : state) {
        b.Load();
        b.block->RotateSpectrum(&b.scratch, b.side.data(), &b.context, b.rows.data(), 0.25f, 1.2589254f);
        benchmark::DoNotOptimize(b.rows.data());
    }
    report(state, hop, 48000.0f);
}
BENCHMARK(BM_StereoRotateSpectrum)->ArgNames({"order"})->Arg(7)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
