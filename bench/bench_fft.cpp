// The FFT layer's forward + inverse beside a bare FFTW plan of the same size, flags and data.
// The bare side does what the layer promises too: forward, inverse, scale by 1/n, and the
// out-of-place inverse keeps its input (FFTW_PRESERVE_INPUT).
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/fft.h"

namespace {

// Times a forward and inverse real FFT round trip through the layer and through plain FFTW plans,
// each out of place and in place, so rows of equal size can be compared. Buffers start with the
// same deterministic two-tone signal. Layer specs come from a per-order cache before timing
// begins, while the bare plans are built and destroyed within each run. A spectrum of n samples
// takes n + 2 floats, because a real transform yields n/2 + 1 complex bins: 130 floats for n =
// 128.
struct AlignedFloats {
    explicit AlignedFloats(int32_t n) : p(fftwf_alloc_real(size_t(n))), size(n) {
        for (int32_t i = 0; i < n; ++i) p[i] = float(std::sin(0.37 * i) + 0.25 * std::cos(1.9 * i));
    }
    ~AlignedFloats() { fftwf_free(p); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;
    float* p;
    int32_t size;
};

// Works eight floats per pass with unaligned loads, so x needs no particular alignment. The scalar
// loop takes the rest when n is not a multiple of eight, e.g. the last 4 of 12.
void scale(float* x, int32_t n, float k) {
    const __m128 kk = _mm_set1_ps(k);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), kk));
        _mm_storeu_ps(x + i + 4, _mm_mul_ps(_mm_loadu_ps(x + i + 4), kk));
    }
    for (; i < n; ++i) x[i] *= k;
}

// Creates a spec on first use and keeps it for the process, so later runs of the same size reuse
// it. The order must lie in 0 to kFftMaxOrder; the table has no lock, so calls belong on one
// thread.
FftSpec* spec_of(int order) {
    static FftSpec* specs[kFftMaxOrder + 1] = {};
    if (!specs[order]) specs[order] = fft_spec_create(order);
    return specs[order];
}

void BM_Layer_OutOfPlace(benchmark::State& state) {
    const int order = int(state.range(0));
    const int32_t n = 1 << order;
    FftSpec* setup = spec_of(order);
    AlignedFloats in(n), spectrum(n + 2), out(n);
    std::vector<uint8_t> work(size_t(n + 2) * 4 + 64);
    for (auto _ : state) {
        fft_forward(setup, in.p, spectrum.p, work.data());
        fft_inverse(setup, spectrum.p, out.p, work.data());
        benchmark::DoNotOptimize(out.p[n - 1]);
        benchmark::ClobberMemory();
    }
}

void BM_Bare_OutOfPlace(benchmark::State& state) {
    const int order = int(state.range(0));
    const int32_t n = 1 << order;
    spec_of(order);  // the same wisdom as the layer's plans
    AlignedFloats in(n), spectrum(n + 2), out(n);
    // Plans are made on these arrays but executed on others, which FFTW permits only when
    // alignment and in-place or out-of-place layout match the planned arrays.
    AlignedFloats scratch_in(n), scratch_spec(n + 2), scratch_out(n);
    auto* c = reinterpret_cast<fftwf_complex*>(spectrum.p);
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, scratch_in.p, reinterpret_cast<fftwf_complex*>(scratch_spec.p),
                                           FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(scratch_spec.p), scratch_out.p,
                                           FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    const float k = 1.0f / float(n);
    for (auto _ : state) {
        fftwf_execute_dft_r2c(fwd, in.p, c);
        fftwf_execute_dft_c2r(inv, c, out.p);
        scale(out.p, n, k);
        benchmark::DoNotOptimize(out.p[n - 1]);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
}

void BM_Layer_InPlace(benchmark::State& state) {
    const int order = int(state.range(0));
    const int32_t n = 1 << order;
    FftSpec* setup = spec_of(order);
    AlignedFloats buf(n + 2);
    std::vector<uint8_t> work(size_t(n + 2) * 4 + 64);
    for (auto _ : state) {
        fft_forward_inplace(setup, buf.p, work.data());
        fft_inverse_inplace(setup, buf.p, work.data());
        benchmark::DoNotOptimize(buf.p[n - 1]);
        benchmark::ClobberMemory();
    }
}

void BM_Bare_InPlace(benchmark::State& state) {
    const int order = int(state.range(0));
    const int32_t n = 1 << order;
    spec_of(order);
    AlignedFloats buf(n + 2), scratch(n + 2);
    auto* c = reinterpret_cast<fftwf_complex*>(buf.p);
    auto* sc = reinterpret_cast<fftwf_complex*>(scratch.p);
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, scratch.p, sc, FFTW_ESTIMATE);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, sc, scratch.p, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    // Each pass feeds the next here. FFTW's unnormalised pair multiplies by n, so without this
    // factor order 7 would grow 128-fold per pass and overflow float within about twenty passes.
    const float k = 1.0f / float(n);
    for (auto _ : state) {
        fftwf_execute_dft_r2c(fwd, buf.p, c);
        fftwf_execute_dft_c2r(inv, c, buf.p);
        scale(buf.p, n, k);
        benchmark::DoNotOptimize(buf.p[n - 1]);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
}

}  // namespace

BENCHMARK(BM_Layer_OutOfPlace)->DenseRange(7, 16);
BENCHMARK(BM_Bare_OutOfPlace)->DenseRange(7, 16);
BENCHMARK(BM_Layer_InPlace)->DenseRange(7, 16);
BENCHMARK(BM_Bare_InPlace)->DenseRange(7, 16);
