// The wideband compressor's block steps on a stereo block of 4096 samples at 48 kHz (a hop of
// 42.7 ms): the channel steps, the channel link, the gain step with a kernel and its limiter
// stage, and the gain-shape path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/output_hash.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/fft_table.h"

namespace {

struct Bench {
    static constexpr int kRow = Compressor::kRow;
    static constexpr int kN = 4096;
    BandRecord band;
    BandDynamicsSettings dyn;
    std::unique_ptr<Compressor> comp;
    std::vector<float> input = std::vector<float>(2 * kRow), samples = std::vector<float>(2 * kRow);
    std::vector<float> level = std::vector<float>(2 * kRow), aux = std::vector<float>(2 * kRow),
                       env = std::vector<float>(2 * kRow), ones = std::vector<float>(kRow, 1.0f);

    enum Mode { Groups, Rms, Weighted, SampleBySample, GainShape };

    explicit Bench(Mode mode) {
        init_fft_specs();
        dyn.band = &band;
        dyn.kind = 2;
        dyn.ApplyPreset();
        band.ints[0] = 0;
        for (float& g : band.gains) g = 1.0f;
        band.amplification_out = 1.0f;
        band.feedback = 0.5f;
        band.threshold = 8192.0f;
        band.clip = 20000.0f;
        band.channel_separation = 0.5f;
        dyn.lookahead = 1.0f;
        dyn.continuous_release = 0.5f;
        dyn.alternative = mode == GainShape ? 1 : 0;
        dyn.shortValue = mode == SampleBySample ? 1 : 0;
        band.peq_on = mode == Weighted ? 1 : 0;
        comp.reset(new Compressor(&dyn, 0));
        Compressor& c = *comp;
        c.SetFftOrder(12);
        c.sample_rate = 48000.0f;
        c.blockLength = kN;
        c.overlapLength = mode == GainShape ? 1024 : 0;
        c.overlapMode = 0;
        c.windowA = c.windowB = c.windowC = c.windowD = c.window5 = ones.data();
        c.levelRows = level.data();
        c.auxRows = aux.data();
        c.envelopeRows = env.data();
        c.samples = samples.data();
        c.channelCount = 2;
        c.makeupGain = 1.0f;
        c.rmsDetection = mode == Rms ? 1 : 0;
        c.peakDetection = mode == Rms ? 0 : 1;
        for (int k = 0; k <= kN / 2; ++k) c.weightingCurve[k] = 1.0f / (1.0f + 0.001f * k);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kN; ++i)
                input[ch * kRow + i] = 12000.0f * std::sin(0.031f * i * (ch + 1)) * (1.0f + 0.5f * std::sin(0.0007f * i));
        samples = input;
    }
    ~Bench() { release_fft_specs(); }

    void Channels() {
        for (int ch = 0; ch < 2; ++ch) comp->ChannelStep(ch);
    }
    void Gains() {
        comp->PrepareGains();
        for (int ch = 0; ch < 2; ++ch) comp->ApplyGains(ch, 0);
    }
};

void channel_step(benchmark::State& state, Bench::Mode mode) {
    Bench b(mode);
    for (auto _ : state) {
        b.Channels();
        benchmark::ClobberMemory();
    }
}
void BM_CompressorChannelStepPeakGroups(benchmark::State& s) { channel_step(s, Bench::Groups); }
void BM_CompressorChannelStepPeakSamples(benchmark::State& s) { channel_step(s, Bench::SampleBySample); }
void BM_CompressorChannelStepRms(benchmark::State& s) { channel_step(s, Bench::Rms); }
void BM_CompressorChannelStepWeighted(benchmark::State& s) { channel_step(s, Bench::Weighted); }
BENCHMARK(BM_CompressorChannelStepPeakGroups);
BENCHMARK(BM_CompressorChannelStepPeakSamples);
BENCHMARK(BM_CompressorChannelStepRms);
BENCHMARK(BM_CompressorChannelStepWeighted);

void BM_CompressorCombineChannels(benchmark::State& state) {
    Bench b(Bench::Groups);
    b.Channels();
    for (auto _ : state) {
        b.comp->CombineChannels();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompressorCombineChannels);

void BM_CompressorApplyGainsKernelAndLimiter(benchmark::State& state) {
    Bench b(Bench::Groups);
    b.Channels();
    b.aux = b.level;
    for (auto _ : state) {
        b.Gains();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompressorApplyGainsKernelAndLimiter);

// The normal path of one stereo block: channel steps by groups, link, gain step and limiter.
void BM_CompressorStereoBlock(benchmark::State& state) {
    Bench b(Bench::Groups);
    for (auto _ : state) {
        b.samples = b.input;
        b.Channels();
        b.comp->CombineChannels();
        b.Gains();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompressorStereoBlock);

// The gain-shape path of one stereo block as the block step runs it: channel steps, the gain
// shape of both channels, hold and link, and the samples multiplied by the gains.
// The label hashes the gains and samples of the first eight blocks of a new compressor.
// both: the stereo call; otherwise one call a channel, as the band compressors of the nine-band
// block make them (each channel in a job of its own).
void gain_shape_block(benchmark::State& state, bool both) {
    auto block = [both](Bench& b) {
        b.samples = b.input;
        b.Channels();
        b.comp->PrepareGains();
        if (both) {
            b.comp->ApplyGainsBoth(0);
        } else {
            b.comp->ApplyGains(0, 0);
            b.comp->ApplyGains(1, 0);
        }
        b.comp->SmoothGains();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < Bench::kN; ++i) b.samples[ch * Bench::kRow + i] *= b.comp->gainRow[ch][i];
    };
    {
        Bench b(Bench::GainShape);
        for (auto _ : state) {
            block(b);
            benchmark::ClobberMemory();
        }
    }
    Bench fresh(Bench::GainShape);
    benchrig::OutputHash hash;
    for (int k = 0; k < 8; ++k) {
        block(fresh);
        for (int ch = 0; ch < 2; ++ch) {
            hash.Add(fresh.comp->gainRow[ch], Bench::kN);
            hash.Add(fresh.samples.data() + ch * Bench::kRow, Bench::kN);
        }
    }
    hash.Label(state, both ? "CompressorGainShapeBlock" : "CompressorGainShapeChannels");
}
void BM_CompressorGainShapeBlock(benchmark::State& state) { gain_shape_block(state, true); }
void BM_CompressorGainShapeChannels(benchmark::State& state) { gain_shape_block(state, false); }
BENCHMARK(BM_CompressorGainShapeBlock);
BENCHMARK(BM_CompressorGainShapeChannels);

}  // namespace
