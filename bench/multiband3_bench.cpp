// The nine-band block's band split and synthesis for a stereo block of 4096 at 48 kHz, band
// compressors excluded (every band disabled: split, flat-response correction and output sum),
// as a share of the block's hop of 2048 samples; and the slowest band-table rebuild (nine
// bands, flat band tops with protection).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr double kHopSeconds = 2048.0 / 48000.0;

struct Rig {
    MultibandSection rec;
    std::unique_ptr<Multiband3> block;
    std::vector<float> input, binRows, scratch, bands, levels, out;
    explicit Rig(bool flatTops) : input(2 * kRow), binRows(2 * kRow), scratch(2 * kRow), bands(18 * kRow),
                                  levels(18 * kRow), out(2 * kRow) {
        init_fft_specs();
        rec.Init(2, 2, false, false, false, false);
        rec.SetDefaults();
        rec.Bands = 9;
        for (int b = 0; b < 9; ++b) rec.Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
        rec.wavessquared = flatTops ? 1 : 0;
        rec.protect_weird_shapes = 1;
        rec.flat_frequency_response = flatTops ? 0.0f : 0.54f;
        block.reset(new Multiband3(false, &rec, 60, false, false, false));
        block->SetFftOrder(12);
        block->sampleRate = 48000.0f;
        block->bandCount = 9;
        block->inputSignal = input.data();
        block->inputSpectrum = binRows.data();
        block->bandSpectrumScratch = scratch.data();
        for (int b = 0; b < 9; ++b) {
            block->compressor2Bands[b]->bandOutput = bands.data() + b * 2 * kRow;
            block->compressor2Bands[b]->detectRowsA = levels.data() + b * 2 * kRow;
        }
        for (int i = 0; i < 4096; ++i) input[i] = input[kRow + i] = 3000.0f * std::sin(0.37f * i) + 200.0f * std::sin(0.011f * i);
        block->UpdateBandTables(nullptr);
    }
    ~Rig() { release_fft_specs(); }
};

void hop_share(benchmark::State& state) {
    state.counters["hop_share"] =
        benchmark::Counter(kHopSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Multiband3SplitSynthesisStereo9(benchmark::State& state) {
    Rig r(state.range(0) != 0);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            r.block->BandJobB(c, 0);
            for (int b = 0; b < 9; ++b) r.block->ApplyFlatResponse(c, b);
        }
        r.block->SynthesizeBands(r.out.data(), 2, nullptr, nullptr);
        r.block->FlatTopsOutput(r.out.data(), 2);
        benchmark::ClobberMemory();
    }
    hop_share(state);
}
// 0: flat response 0.54 (a correction per band), 1: flat band tops (one pass on the sum).
BENCHMARK(BM_Multiband3SplitSynthesisStereo9)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Multiband3TableRebuildWorst(benchmark::State& state) {
    Rig r(true);
    r.rec.compensate_for_band_distance = static_cast<uint8_t>(state.range(0));
    int flip = 0;
    for (auto _ : state) {
        r.rec.Drive = (flip ^= 1) ? 1.0f : 1.5f;
        r.block->UpdateBandTables(nullptr);
    }
}
// 0: band distance off (both protection limits), 1: on.
BENCHMARK(BM_Multiband3TableRebuildWorst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
