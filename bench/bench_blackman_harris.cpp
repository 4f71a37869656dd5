// The display analyser: windowing, transforming and taking the magnitudes of 8,192 values (the
// web MPX spectrum's size), with the shared FFT table built as in the program.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/kernels/blackman_harris.h"
#include "platform/fft_table.h"

namespace {

void BM_BlackmanHarrisApplyWindow(benchmark::State& state) {
    const bool magnitudes = state.range(0) != 0;
    init_fft_specs();
    std::unique_ptr<BlackmanHarris> bh{new BlackmanHarris()};
    constexpr int kN = 8192;
    std::vector<float> source(kN), values(kN + 2);
    for (int i = 0; i < kN; ++i) source[size_t(i)] = float(10000.0 * std::sin(0.0123 * i) + 300.0 * std::sin(1.7 * i));
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), values.begin());
        bh->ApplyWindow(values.data(), kN, kN + 2, magnitudes);
        benchmark::ClobberMemory();
    }
    bh.reset();
    release_fft_specs();
}
BENCHMARK(BM_BlackmanHarrisApplyWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
