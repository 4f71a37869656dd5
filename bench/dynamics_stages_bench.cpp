// The dynamics stages' own work on one stereo block of N = 4,096 at 48 kHz with a hop of 2,048
// samples (42.7 ms): the microphone mix (mode 3, both channels), the AGC's pairs and their way
// back, the expected gains and the bass side buffer S; the pre-AGC's spreading of its main
// compressor's settings over eight bands with the multiband factors of the expected gains.
// "hop_share" is the time per block over the hop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/main_chain/stage_dynamics.h"

namespace {

constexpr int kN = 4096, kHop = 2048, kStride = 4224;

void Share(benchmark::State& state) {
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * double(kHop) / 48000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Block {
    std::vector<float> x = std::vector<float>(2 * kStride), mic = std::vector<float>(2 * kStride),
                       pairs = std::vector<float>(2 * kN), side = std::vector<float>(2 * kStride);
    Block() {
        for (int i = 0; i < kN; ++i) {
            x[size_t(i)] = 8000.0f * std::sin(0.01f * float(i));
            x[size_t(kStride + i)] = 7000.0f * std::cos(0.013f * float(i));
            mic[size_t(i)] = 3000.0f * std::sin(0.07f * float(i));
            mic[size_t(kStride + i)] = 2000.0f * std::sin(0.05f * float(i));
        }
    }
};

void BM_MicMix(benchmark::State& state) {
    Block b;
    MicMixerSettings m;
    m.mode = 3;
    m.pan[0] = -0.5f;
    m.pan[1] = 0.5f;
    m.gain[0] = m.gain[1] = 1e-6f;  // keeps the block from growing over the iterations
    uint8_t toggle = 0;
    for (auto _ : state) {
        mic_mix(m, b.mic.data(), b.x.data(), kStride, 2, kN, toggle);
        benchmark::DoNotOptimize(b.x.data());
    }
    Share(state);
}
BENCHMARK(BM_MicMix)->Unit(benchmark::kMicrosecond);

// The whole of the stages' own work of one block: mix, pairs, gains, S, back to the block.
void BM_DynamicsStagesOwnWork(benchmark::State& state) {
    Block b;
    MicMixerSettings m;
    m.mode = 3;
    m.gain[0] = m.gain[1] = 1e-6f;
    uint8_t toggle = 0;
    ExpectedGainInputs in;
    in.voza_place = 1;
    for (auto _ : state) {
        mic_mix(m, b.mic.data(), b.x.data(), kStride, 2, kN, toggle);
        agc_pairs_from_block(b.x.data(), kStride, 2, kN, b.pairs.data());
        const ExpectedGains g = expected_gains(in);
        for (int i = 0; i < kN; ++i) {
            b.side[size_t(i)] = b.pairs[size_t(2 * i)] * g.T;
            b.side[size_t(kStride + i)] = b.pairs[size_t(2 * i + 1)] * g.T;
        }
        agc_pairs_to_block(b.pairs.data(), b.x.data(), kStride, 2, kN);
        benchmark::DoNotOptimize(b.side.data());
        benchmark::DoNotOptimize(b.x.data());
    }
    Share(state);
}
BENCHMARK(BM_DynamicsStagesOwnWork)->Unit(benchmark::kMicrosecond);

// The pre-AGC's settings work of one block with eight bands: the companion's copy, the
// multiband's own copies, the seven other bands' copies, and the two multiband factors. Arg 0:
// nothing changed since the last block (every copy only compares); 1: the main compressor's
// settings change every block (every record is written).
void BM_PreAgcSpread(benchmark::State& state) {
    MultibandSection pre;
    pre.Init(2, MultibandSection::kFlagCompressor2, false, false, false, true);
    pre.Bands = 8;
    Compressor2Settings companion;
    Compressor2Settings& main = *pre.compressors[1];
    const bool change = state.range(0) != 0;
    float v = 1.0f;
    for (auto _ : state) {
        if (change) main.lookahead = v += 1.0f;
        pre_agc_link_copy(companion, main);
        pre_agc_section_copy(pre, main);
        for (int b = 0; b < pre.Bands; ++b)
            if (b != 1) pre_agc_band_copy(*pre.compressors[b], main);
        benchmark::DoNotOptimize(multiband_factor(pre, false) * multiband_factor(pre, true));
    }
    Share(state);
}
BENCHMARK(BM_PreAgcSpread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
