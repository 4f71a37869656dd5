// The band split of the spectral multiband blocks over 1025 bins (a 2048-point frame), in its
// exact and its four-bin form, and the resets of the dynamics blocks that the engine's reset of
// all blocks runs.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/multiband/multiband_blocks.h"
#include "dsp/multiband/multiband_section.h"

namespace {

// Input and output buffers for the two kernels, two floats per bin in the in and out arrays. The
// three spare bins round 1025 up to 1028, a multiple of four, so a four-bin step starting at bin
// 1024 ends at 1027, still inside every array.
struct Rows {
    static constexpr int kBins = 1025;
    alignas(64) float gains[kBins + 3];
    alignas(64) float inA[2 * (kBins + 3)], inB[2 * (kBins + 3)], outA[2 * (kBins + 3)], outB[2 * (kBins + 3)];
    Rows() {
        // Runs over the spare bins too, so a read past bin 1024 finds set values.
        for (int k = 0; k < kBins + 3; ++k) {
            gains[k] = 0.5f + 0.0001f * k;
            // For k = 2 inA gets (3, -3) and inB gets (-3, 3): B is A negated.
            inA[2 * k] = inB[2 * k + 1] = 1.0f + k;
            inA[2 * k + 1] = inB[2 * k] = -1.0f - k;
        }
    }
};

void BM_Multiband2SplitBands1025(benchmark::State& state) {
    auto r = std::make_unique<Rows>();
    for (auto _ : state) {
        multiband2_split_bands(0, Rows::kBins, r->gains, r->inA, r->inB, r->outA, r->outB);
        // Counts as a read of the output arrays, so the compiler must keep the writes to them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Multiband2SplitBands1025);

void BM_Multiband2ApplyGains1025(benchmark::State& state) {
    auto r = std::make_unique<Rows>();
    for (auto _ : state) {
        multiband2_apply_gains(0, Rows::kBins, r->gains, r->inA, r->inB, r->outA, r->outB);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Multiband2ApplyGains1025);

void BM_Compressor2Reset(benchmark::State& state) {
    std::unique_ptr<Compressor2> c(new Compressor2(nullptr, 0, 64));
    // Nothing runs between calls, so each reset after the first starts from an already reset
    // object.
    for (auto _ : state) c->Reset();
}
BENCHMARK(BM_Compressor2Reset);

void BM_CompressorReset(benchmark::State& state) {
    std::unique_ptr<Compressor> c(new Compressor(nullptr, 0));
    for (auto _ : state) c->Reset();
}
BENCHMARK(BM_CompressorReset);

void BM_Multiband3ResetBandsAtBlockStart(benchmark::State& state) {
    MultibandSection s;
    s.Init(1, 3, false, false, false, false);
    s.SetDefaults();
    // Keeps the address of s within reach of m, so s is declared first and destroyed last.
    std::unique_ptr<Multiband3> m(new Multiband3(false, &s, 30, false, false, false));
    float rows[2 * 4224] = {};
    for (auto _ : state) {
        // The time covers the reset and the Process call after it together.
        m->ResetBands();
        m->Process(nullptr, nullptr, nullptr, rows, 2);
    }
}
BENCHMARK(BM_Multiband3ResetBandsAtBlockStart);

void BM_Multiband2ElevenReset(benchmark::State& state) {
    using Eleven = Multiband2<11, true, true, true, true, true>;
    std::unique_ptr<Eleven> m(new Eleven(nullptr));
    for (auto _ : state) m->Reset();
}
BENCHMARK(BM_Multiband2ElevenReset);

}  // namespace
