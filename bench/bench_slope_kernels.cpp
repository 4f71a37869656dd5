// Slope-limited clipping kernels over one sixteen-times frame of N = 4,096 (65,536 positions),
// scalar against four-lane form per target exponent (argument 0: scalar, 1: four lanes). Counter
// hop_fraction: time per pass over the hop's real-time duration (2,048 samples at 48 kHz, 42.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/clipper/slope_kernels.h"

namespace {

// Runs each pair of kernels on the same generated frame, with the benchmark argument choosing the
// scalar or the four-lane form. Frame owns the arrays and args() hands out pointers into them, so
// it must stay alive and unresized for the whole run. Both forms take the same SlopeKernelArgs;
// the lane form also gets the untouched source signal and a work area.
constexpr int kLen = 16 * 4096;

struct Frame {
    std::vector<float> V, Wt, X, src, T, work;
    Frame() {
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> vd(0.5f, 1.5f), wd(0.5f, 3.0f), nd(-1.0f, 1.0f);
        // One value per 16 positions, plus two spare: 4,098 entries for 65,536 positions.
        V.resize(kLen / 16 + 2);
        Wt.resize(kLen / 16 + 2);
        for (auto& v : V) v = vd(gen);
        for (auto& w : Wt) w = wd(gen);
        src.resize(kLen + 16);
        for (int i = 0; i < kLen + 16; ++i) src[i] = 9000.0f * float(std::sin(i / 100.0)) + 500.0f * nd(gen);
        X = src;
        T.resize(2 * 1536);
        // Each entry is a pair of a negative and a positive value, smallest in size in the middle:
        // entry 768 holds -0.02 and 0.02, entry 0 holds -0.03536 and 0.02768.
        for (int i = 0; i < 1536; ++i) {
            T[2 * i] = -(0.02f + 0.00002f * float(std::abs(i - 768)));
            T[2 * i + 1] = 0.02f + 0.00001f * float(std::abs(i - 768));
        }
        work.resize(slope_lane_work_floats(kLen));
    }
    SlopeKernelArgs args() {
        SlopeKernelArgs a;
        a.V = V.data();
        a.Wt = Wt.data();
        // Skips 16 floats, so the kernels have valid samples before position 0; the source pointer
        // in run() is shifted equally to keep both aligned.
        a.X = X.data() + 16;
        a.first = 0;
        a.end = kLen;
        a.c = 2.5f;
        a.u = 400.0f;
        a.T = T.data();
        return a;
    }
};

template <class S, class L>
void run(benchmark::State& state, S scalar, L lanes) {
    Frame f;
    const auto a = f.args();
    const SlopeLaneArgs l{f.src.data() + 16, f.work.data(), 0, kLen / 2};
    for (auto _ : state) {
        if (state.range(0)) lanes(a, l);
        else scalar(a);
        benchmark::DoNotOptimize(f.X.data());
    }
    // The inverted rate yields seconds spent per second of audio: 4.27 ms per pass gives 0.1.
    state.counters["hop_fraction"] = benchmark::Counter(double(state.iterations()) * (2048.0 / 48000.0),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SlopeExponent1(benchmark::State& s) { run(s, band_variant_step, band_variant_kernel); }
void BM_SlopeExponentHalf(benchmark::State& s) { run(s, band_variant_a, band_variant_b); }
void BM_SlopeExponentQuarter(benchmark::State& s) { run(s, band_variant_c, band_variant_d); }
void BM_SlopeExponent0(benchmark::State& s) { run(s, band_variant_e, band_variant_f); }
BENCHMARK(BM_SlopeExponent1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlopeExponentHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlopeExponentQuarter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlopeExponent0)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
