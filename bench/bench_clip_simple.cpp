// The clipper's simple path on a stereo block at 48 kHz, order 12 (N = 4,096, hop 2,048): two-pass
// and single-pass, plain and four-wide bin limiters (argument 1: four-wide). Counter hop_fraction:
// time per block over the hop's real-time duration (42.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/common/chain_context.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Times repeated simple-path calls on one clipper, each fed a fresh copy of the same noise and a
// reference correlated with it. Two pieces of shared state frame the run: the FFT table, set up
// before the clipper is built and released after its scope ends, and the four-wide switch, saved
// first and restored last.
constexpr float kFs = 48000.0f;
constexpr int kStride = 4224;

void BM_ClipProcessSimple(benchmark::State& state) {
    const int order = 12, n = 1 << order;
    const bool singlePass = state.range(0) != 0;
    const bool saved = sse2_enabled.load();
    sse2_enabled = state.range(1) != 0;
    init_fft_specs();
    {
        std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
        uint8_t* work = alloc_fft_work_buffer();
        ChainContext context;
        context.frameSize = n;
        context.fftOrder = order;
        context.sampleRate = kFs;
        // The fixed seed gives every row the same samples, so their times compare like with like.
        std::mt19937 gen(5);
        std::normal_distribution<float> d(0.0f, 6000.0f);
        std::vector<float> input(2 * kStride), ref(2 * kStride), x(2 * kStride), slice(2 * kStride);
        for (int i = 0; i < 2 * kStride; ++i) {
            input[i] = d(gen);
            // 0.7 of the input plus independent noise of deviation 600 (0.1 * 6,000).
            ref[i] = 0.7f * input[i] + 0.1f * d(gen);
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            // Restores x, so no iteration starts from the previous one's result; the copy is timed
            // too.
            std::copy(input.begin(), input.end(), x.begin());
            clip->ProcessSimple(nullptr, work, nullptr, &context, slice.data(), x.data(), 1.0f, 1.125f, 1.25f,
                                ref.data(), singlePass ? 1 : 0, 2, 0);
            benchmark::DoNotOptimize(x.data());
        }
        const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(std::max<int64_t>(state.iterations(), 1));
        // For example, 0.427 ms per block over 2,048 / 48,000 s gives about 0.01.
        state.counters["hop_fraction"] = per / (double(n / 2) / kFs);
        free_fft_work_buffer(work);
    }
    release_fft_specs();
    sse2_enabled = saved;
}
BENCHMARK(BM_ClipProcessSimple)
    ->ArgNames({"single", "vec"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
