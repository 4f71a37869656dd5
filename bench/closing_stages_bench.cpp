// The closing stages' own work (stages 26 to 29) on one stereo block of N = 4,096 at 48 kHz with
// a hop of 2,048 samples (42.7 ms), the blocks they call left out: the exciter's copy, channel
// swap and side-path feed, the band-pass records, the emphasis set-up into the worker's ten
// emphasis blocks, the five interleaved round trips (wideband AGC, BS.412, protection, de-esser,
// power step) and the path split's copy. "hop_share" is the time per block over the hop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/main_chain/stage_dynamics.h"
#include "engine/main_chain/stage_output_prep.h"

namespace {

constexpr int kN = 4096, kHop = 2048, kStride = 4224;

struct Block {
    std::vector<float> x = std::vector<float>(2 * kStride), O = std::vector<float>(2 * kStride),
                       side = std::vector<float>(2 * kStride), D = std::vector<float>(2 * kStride),
                       pairs = std::vector<float>(2 * kN);
    Block() {
        for (int i = 0; i < kN; ++i) {
            x[size_t(i)] = 8000.0f * std::sin(0.01f * float(i));
            x[size_t(kStride + i)] = 7000.0f * std::cos(0.013f * float(i));
        }
    }
};

struct Emphases {
    std::unique_ptr<Emphasis<false, false>> blocks[8];
    std::unique_ptr<Emphasis<false, true>> phase[2];
    WorkerEmphasis view;
    Emphases() {
        for (int i = 0; i < 8; ++i) blocks[i].reset(new Emphasis<false, false>(i < 3, nullptr));
        for (int i = 0; i < 2; ++i) phase[i].reset(new Emphasis<false, true>(false, nullptr));
        for (int i = 0; i < 3; ++i) view.final_[i] = blocks[i].get(), view.output[i] = blocks[3 + i].get();
        for (int i = 0; i < 2; ++i) view.route[i] = blocks[6 + i].get(), view.phase[i] = phase[i].get();
    }
};

void BM_ClosingStagesOwnWork(benchmark::State& state) {
    Block b;
    Emphases e;
    OutputPrepSwitches sw;
    sw.custom = 1;
    sw.time_constant = 50.0f;
    sw.lowpass_filter = 1;
    BandpassInputs in;
    in.F = 15000.0f;
    uint8_t toggle = 0;
    for (auto _ : state) {
        // Stage 26: O, the swap, the side feed.
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy(b.O.data() + ch * kStride, b.x.data() + ch * kStride, sizeof(float) * kN);
        exciter_swap(b.x.data(), b.O.data(), kStride, kN, false);
        exciter_side_feed(b.side.data(), b.x.data(), b.O.data(), kStride, 2, kN, toggle);
        // Stages 27 and 28: the records, the set-up, the interleaved steps.
        benchmark::DoNotOptimize(bandpass_record_1(sw, in));
        benchmark::DoNotOptimize(bandpass_record_2(sw, in));
        const EmphasisSetup s = emphasis_setup(sw);
        apply_emphasis_setup(s, e.view);
        for (int k = 0; k < 5; ++k) {
            agc_pairs_from_block(b.x.data(), kStride, 2, kN, b.pairs.data());
            benchmark::DoNotOptimize(b.pairs.data());
            agc_pairs_to_block(b.pairs.data(), b.x.data(), kStride, 2, kN);
        }
        // Stage 29: the path split.
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy(b.D.data() + ch * kStride, b.x.data() + ch * kStride, sizeof(float) * kN);
        benchmark::DoNotOptimize(b.D.data());
        benchmark::DoNotOptimize(b.side.data());
        benchmark::ClobberMemory();
    }
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * double(kHop) / 48000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClosingStagesOwnWork)->Unit(benchmark::kMicrosecond);

}  // namespace
