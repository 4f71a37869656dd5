// The block base's stereo FFT pair and the buffer helpers at N = 4,096, in the vector and the
// scalar form. The hop of a 2,048-frame block at 48 kHz lasts 42.7 ms; the per-iteration time
// divided by that gives the share of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/common/audio.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/scratch_record.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"

namespace {

constexpr int kOrder = 12;
constexpr int kN = 1 << kOrder;

struct Fixture {
    Fixture() : arena(kScratchArenaFloats), work(1 << 17), pairs(2 * kN + 8), spectrum(2 * kN + 12) {
        init_fft_specs();
        block.AttachScratch(arena.data(), work.data());
        for (int i = 0; i < 2 * kN; ++i) pairs[i] = float(std::sin(0.37 * i) * 1000.0);
    }
    ~Fixture() { release_fft_specs(); }
    std::vector<float> arena, work, pairs, spectrum;
    Audio block;
};

void set_form(benchmark::State& state) { sse2_enabled.store(state.range(0) != 0); }

// Forward and inverse stereo FFT (each with its deinterleave / merge and split / interleave).
void BM_StereoFftPair(benchmark::State& state) {
    set_form(state);
    Fixture f;
    for (auto _ : state) {
        f.block.ForwardFftStereo(f.spectrum.data(), kOrder, f.pairs.data());
        f.block.InverseFftStereo(f.spectrum.data(), kOrder, f.pairs.data());
        benchmark::DoNotOptimize(f.pairs.data());
    }
}
BENCHMARK(BM_StereoFftPair)->Arg(1)->Arg(0)->ArgName("sse2");

void BM_InterleaveHelpers(benchmark::State& state) {
    set_form(state);
    std::vector<float> l(kN + 8), r(kN + 8), pairs(2 * kN + 8, 1.0f), stereo(2 * kN + 12, 1.0f);
    for (auto _ : state) {
        deinterleave2(l.data(), r.data(), pairs.data(), kN);
        interleave2(l.data(), r.data(), pairs.data(), kN);
        split_stereo_spectrum(l.data(), r.data(), stereo.data(), kN);
        merge_stereo_spectrum(l.data(), r.data(), stereo.data(), kN);
        benchmark::DoNotOptimize(pairs.data());
        benchmark::DoNotOptimize(stereo.data());
    }
}
BENCHMARK(BM_InterleaveHelpers)->Arg(1)->Arg(0)->ArgName("sse2");

void BM_SpectrumHelpers(benchmark::State& state) {
    set_form(state);
    std::vector<float> s(kN + 8, 1.0f), g(kN / 2 + 8, 1.0f), w(kN, 0.5f), d(kN + 8, 0.0f);
    for (auto _ : state) {
        spectrum_taper(kN / 2, s.data(), 1, 1.0f, 1.0f);
        spectrum_apply_gains(kN / 2, g.data(), s.data());
        overlap_add_copy(s.data(), d.data(), kN, kN / 4, true, true, w.data());
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_SpectrumHelpers)->Arg(1)->Arg(0)->ArgName("sse2");

}  // namespace
