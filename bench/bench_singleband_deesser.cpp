// The single-band gain rider (order 7: 128 pairs, 96 of overlap, 32-sample hop), the smart
// de-esser (order 12, its own Agc objects), the spectral bass kernels (order 12, 1,024-sample
// hop) and the merge sort, at 48 kHz. The counter hop_fraction is the time per call over the
// hop's duration: the share of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/bass_bin_kernel.h"
#include "dsp/bass/shared_filters.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/kernels/merge_sort.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Feeds synthetic stereo programme to each block under a Context that supplies frame sizes,
// windows and scratch memory, and adds up the time of the processing calls alone. Input is
// restored before each call, because the blocks receive writable buffers, and that copying stays
// outside the clock readings. The sum then becomes a share of the hop through set_fraction. The
// sort benchmark stands apart: it needs no Context and reports the library's own timing, copy
// included.
constexpr double kRate = 48000.0;
using Clock = std::chrono::steady_clock;

// Owns what the ChainContext only points to, so it must outlive the block calls that use it. The
// FFT tables are set up in the constructor and released in the destructor, which ties their
// lifetime to this object.
struct Context {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    Context(int n, int overlap) {
        init_fft_specs();
        // Finds the smallest order whose power of two reaches n: 128 gives 7 and 4,096 gives 12.
        int order = 0;
        while ((1 << order) < n) ++order;
        context.scratchPool = pool.get();
        context.frameSize = n;
        context.overlap = overlap;
        context.tail = overlap;
        context.fftOrder = order;
        context.sampleRate = float(kRate);
        context.chainWindows = windows;
        // Called last, when sizes, rate and windows are in place; the hop that HopSeconds reads is
        // not among the fields assigned above.
        context.SetFrame(false);
    }
    ~Context() {
        free_chain_windows(windows);
        release_fft_specs();
    }
    double HopSeconds() const { return context.hop / kRate; }
};

// Averages over the iterations, with a floor of 1 so that a run without any cannot divide by zero.
// At a hop of 32 samples (0.667 ms), a mean call of 0.0667 ms gives 0.1.
void set_fraction(benchmark::State& state, Clock::duration spent, double hopSeconds) {
    const double perCall =
        std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = perCall / hopSeconds;
}

// Returns interleaved left and right samples, 2 * pairs floats. The two weights in each channel
// add up to 1, so no sample exceeds level, and the channels carry different tones so that they are
// not copies of each other.
std::vector<float> programme(int pairs, double level) {
    std::vector<float> v(2 * size_t(pairs));
    for (int i = 0; i < pairs; ++i) {
        const double t = i / kRate;
        v[2 * i] = float(level * (0.6 * std::sin(6.2832 * 90 * t) + 0.4 * std::sin(6.2832 * 1500 * t)));
        v[2 * i + 1] = float(level * (0.5 * std::sin(6.2832 * 60 * t) + 0.5 * std::sin(6.2832 * 3100 * t)));
    }
    return v;
}

void BM_SinglebandProcess(benchmark::State& state) {
    Context c(128, 96);
    SinglebandSettings settings;
    std::unique_ptr<Singleband> block(new Singleband(&settings));
    const std::vector<float> source = programme(128 * 64, 50000.0);
    std::vector<float> frame(256);
    size_t at = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        std::copy(source.begin() + at, source.begin() + at + 256, frame.begin());
        // Steps by 64 floats, which is 32 pairs or one hop, so successive frames overlap by 96
        // pairs. The modulus is 16,384 - 256 = 16,128, so the last start is 16,064 and the 256
        // floats read from there still lie inside the source.
        at = (at + 64) % (source.size() - 256);
        const auto t0 = Clock::now();
        block->Process(&c.context, frame.data(), 128);
        spent += Clock::now() - t0;
        benchmark::DoNotOptimize(frame.data());
    }
    set_fraction(state, spent, c.HopSeconds());
}
BENCHMARK(BM_SinglebandProcess);

void BM_SmartDeesserProcess(benchmark::State& state) {
    Context c(4096, 2048);
    std::vector<float> arena(kScratchArenaFloats), work(1 << 18), spectrum(kScratchBufferFloats);
    ScratchRecord record;
    // The record borrows the vectors' storage, so they must neither be resized nor destroyed while
    // the block runs.
    record.arena = arena.data();
    record.fft_work = work.data();
    float slope = 0.25f;
    std::unique_ptr<SmartDeesser> block(new SmartDeesser(&slope));
    std::unique_ptr<Emphasis<false, false>> emphasis(new Emphasis<false, false>(false, nullptr));
    block->threshold = 12000.0f;
    const std::vector<float> source = programme(4096, 20000.0);
    std::vector<float> frame(kScratchBufferFloats);
    Clock::duration spent{};
    for (auto _ : state) {
        // Only the first 8,192 floats are restored; the rest of the frame, and the block's own
        // state, carry over from the previous call.
        std::copy(source.begin(), source.end(), frame.begin());
        const auto t0 = Clock::now();
        block->Process(&record, spectrum.data(), &c.context, frame.data(), emphasis.get());
        spent += Clock::now() - t0;
        benchmark::DoNotOptimize(frame.data());
    }
    set_fraction(state, spent, c.HopSeconds());
}
BENCHMARK(BM_SmartDeesserProcess);

// Arg 0: ducking mode; 1: harmonic mode with smoothing (the odd kernel); 2: the even kernel.
void BM_BassSpectralKernel(benchmark::State& state) {
    const int n = 4096;
    // An overlap of 3,072 leaves a hop of 1,024 samples, so the fraction is measured against 21.3
    // ms.
    Context c(n, n - 1024);
    std::unique_ptr<SharedFilters> block(new SharedFilters());
    std::vector<float> x(n + 2), reference(n + 2), refSource(n + 2), second(n), sum(n), weights(n / 2, 1.0f),
        gains(n / 2);
    const std::vector<float> p = programme(n, 10000.0);
    // Splits the programme into two mono signals: left becomes the signal, right the reference.
    for (int i = 0; i < n; ++i) {
        x[i] = p[2 * i];
        refSource[i] = p[2 * i + 1];
    }
    std::vector<float> clean(refSource);
    fft_forward(fft_specs[11], refSource.data(), clean.data(), nullptr);
    float levels[24];
    for (int i = 0; i < 24; ++i) levels[i] = -30.0f - i;
    const int mode = int(state.range(0));
    Clock::duration spent{};
    for (auto _ : state) {
        std::vector<float> signal(x);
        // The reference is transformed once before the loop and only copied here, so its FFT is
        // not part of the measured time.
        std::copy(clean.begin(), clean.end(), reference.begin());
        const auto t0 = Clock::now();
        if (mode == 2)
            vudadororeza_spectral_kernel(block.get(), nullptr, nullptr, &c.context, second.data(), reference.data(),
                                         1.0f, 0.0f, 0.0f, signal.data(), sum.data(), 1, levels, nullptr,
                                         gains.data());
        else
            bass_spectral_kernel(block.get(), nullptr, nullptr, &c.context, second.data(), reference.data(), 1.0f,
                                 0.0f, 0.0f, signal.data(), sum.data(), mode, levels, weights.data(), gains.data());
        spent += Clock::now() - t0;
        benchmark::DoNotOptimize(signal.data());
    }
    set_fraction(state, spent, c.HopSeconds());
}
BENCHMARK(BM_BassSpectralKernel)->Arg(0)->Arg(1)->Arg(2);

void BM_SortPair(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(0.0f, 100.0f);
    std::vector<float> source(n), v(n), work(n);
    for (float& x : source) x = d(rng);
    for (auto _ : state) {
        // Restores the unsorted order, since otherwise every pass after the first would sort
        // sorted data. This copy is timed too.
        v = source;
        sort_pair(v.data(), work.data(), n);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_SortPair)->Arg(64)->Arg(2049);

}  // namespace
