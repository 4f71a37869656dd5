// Spectral limit kernels per 1,024-point spectrum (the exact complex_limit_513 against the
// four-wide complex_limit_scaled, complex_limit, complex_limit_to_reference), the fourth roots over
// 4,096 values (exact against four-wide), and the spectral generator's slice kernels: SliceStep of
// one channel over a 4,096-sample frame at 48 kHz (counter hop_fraction: time per call over the
// hop's real-time duration, 2,048 samples = 42.7 ms), SliceKernel with peak suppression at order
// 12, and sort_magnitudes of a 4,096-point spectrum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/bin_limits.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/magnitude_lists.h"
#include "platform/fft_table.h"

namespace {

// Times spectral kernels on uniform noise whose fixed seeds give the same data in every run of a
// build. The limit kernels share one harness that restores the spectrum before each call, and the
// fourth-root and sorting rows choose their variant by the benchmark argument. The slice rows both
// build their generator through one helper, so they run with identical settings, and report their
// time as a share of the audio hop.
std::vector<float> noise(size_t n, uint32_t seed, float lo, float hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// One spectrum per iteration, copied in first (the copy is part of the time).
template <class F>
void per_spectrum(benchmark::State& state, F f) {
    // A 1,024-point real spectrum has 513 complex bins, or 1,026 floats, so these 1,036 leave ten
    // floats of room behind it. Parts reach 1,000 in size while the bounds stay within 0 to 800.
    const auto src = noise(1028 + 8, 1, -1000.0f, 1000.0f);
    const auto bound = noise(1028 + 8, 2, 0.0f, 800.0f);
    std::vector<float> z(src.size());
    for (auto _ : state) {
        // The kernel gets z as writable data, so the source is restored each time; otherwise later
        // iterations would measure a spectrum that had already been limited.
        std::copy(src.begin(), src.end(), z.begin());
        f(z.data(), bound.data());
        benchmark::DoNotOptimize(z.data());
    }
}

void BM_ComplexLimit513(benchmark::State& state) {
    per_spectrum(state, [](float* z, const float* b) { complex_limit_513(z, b, 0.8f); });
}
void BM_ComplexLimitScaled(benchmark::State& state) {
    per_spectrum(state, [](float* z, const float* b) { complex_limit_scaled(z, b, 0.8f); });
}
void BM_ComplexLimit1024(benchmark::State& state) {
    per_spectrum(state, [](float* z, const float* b) { complex_limit(1024, z, b); });
}
void BM_ComplexLimitToReference(benchmark::State& state) {
    per_spectrum(state, [](float* z, const float* b) { complex_limit_to_reference(z, b, 0.8f); });
}
BENCHMARK(BM_ComplexLimit513);
BENCHMARK(BM_ComplexLimitScaled);
BENCHMARK(BM_ComplexLimit1024);
BENCHMARK(BM_ComplexLimitToReference);

// Argument 0: exact, 1: four-wide.
void BM_FourthRoot4096(benchmark::State& state) {
    const auto x = noise(4096, 3, 0.0f, 1e6f);
    std::vector<float> y(4096);
    for (auto _ : state) {
        if (state.range(0)) fourth_root_clamped_fast(4096, x.data(), y.data());
        else fourth_root_clamped(4096, x.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_FourthRoot4096)->Arg(0)->Arg(1);

void BM_SortMagnitudes4096(benchmark::State& state) {
    const auto X = noise(4098, 4, -1000.0f, 1000.0f);
    std::vector<float> out(kMagnitudeListFloats);
    for (auto _ : state) benchmark::DoNotOptimize(sort_magnitudes(X.data(), out.data(), 4096, state.range(0) != 0));
}
BENCHMARK(BM_SortMagnitudes4096)->Arg(0)->Arg(1);

// Builds a fresh generator with only channel 0's curve and peak settings filled in. The caller
// owns it, and can still change settings before the first call, as the band-step benchmark does
// with its mode.
std::unique_ptr<HighInYourFace> slice_block() {
    std::unique_ptr<HighInYourFace> h(new HighInYourFace(nullptr, 70, nullptr));
    h->rate = 48000.0f;
    h->sample_rate = 48000.0f;  // the band step's rate
    h->analysis_limit_hz = 8000.0f;
    auto& ss = h->slice_settings;
    ss.smoothing_scale = 2.0f;
    ss.smoothing_limit_hz = 2000.0f;
    ss.limit_scale = 0.9f;
    auto& cs = ss.channel[0];
    // Level and frequency arrays pair up by index, with frequencies rising: 0 at 60 Hz, 0.5 at 120
    // Hz, 1 at 3,000 Hz and 0.7 at 8,000 Hz. The last one equals the analysis limit set above.
    const float lv[4] = {0.0f, 0.5f, 1.0f, 0.7f}, fq[4] = {60.0f, 120.0f, 3000.0f, 8000.0f};
    std::copy(lv, lv + 4, cs.curve_level);
    std::copy(fq, fq + 4, cs.curve_freq);
    // Peak suppression is switched on for both slice benchmarks, since both use this helper.
    cs.peak_suppress = 1;
    cs.peak_ratio = 1.5f;
    cs.peak_mix_low = 0.5f;
    cs.peak_mix_high = 0.2f;
    cs.peak_mix_start_hz = 1000.0f;
    cs.peak_mix_end_hz = 6000.0f;
    return h;
}

// Argument: band-step mode (0: SliceSpectrum per window, 1: the band step per window).
void BM_SliceStep4096(benchmark::State& state) {
    init_fft_specs();
    auto h = slice_block();
    h->slice_settings.band_step_mode = uint8_t(state.range(0));
    const auto a = noise(4096, 5, -10000.0f, 10000.0f), b = noise(4096, 6, -3000.0f, 3000.0f);
    std::vector<float> w(1024), weights(13, 1.0f), out(4096), A(kSliceSpectrumFloats), B(kSliceSpectrumFloats);
    // Half-sample sine window: symmetric and never exactly zero, starting near 0.0015. Its square
    // and the square of a copy shifted by 512 samples add up to 1.
    for (int t = 0; t < 1024; ++t) w[t] = float(std::sin(M_PI * (t + 0.5) / 1024.0));
    for (auto _ : state) {
        h->SliceStep(A.data(), B.data(), a.data(), b.data(), w.data(), weights.data(), nullptr, out.data(), 4096, 0,
                     false, 0);
        benchmark::DoNotOptimize(out.data());
    }
    // The rate flag divides by the elapsed time and the invert flag flips the result, leaving time
    // over audio duration. The iteration count cancels out: 427 us per call gives about 0.01.
    state.counters["hop_fraction"] = benchmark::Counter(double(state.iterations()) * (2048.0 / 48000.0),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SliceStep4096)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SliceKernelPeaks4096(benchmark::State& state) {
    auto h = slice_block();
    const auto src = noise(4098 + 8, 7, -1000.0f, 1000.0f);
    std::vector<float> X(src.size());
    for (auto _ : state) {
        // SliceKernel gets X as writable data, so each call starts from the same noise. Copying
        // these 4,106 floats is part of the measured time.
        std::copy(src.begin(), src.end(), X.begin());
        h->SliceKernel(X.data(), 0, 12, 2048);
        benchmark::DoNotOptimize(X.data());
    }
    state.counters["hop_fraction"] = benchmark::Counter(double(state.iterations()) * (2048.0 / 48000.0),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SliceKernelPeaks4096)->Unit(benchmark::kMicrosecond);

}  // namespace
