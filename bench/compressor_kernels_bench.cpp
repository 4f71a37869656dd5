// The wideband compressor's gain kernels, one channel per call and both channels in one call, at
// blocks of 128, 1,024 and 4,096 samples (counter: seconds per sample and channel), and the whole block step of a stereo
// block of 4,096 samples at 48 kHz with the heaviest kernels (counter: the share of the 42.7 ms
// hop).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/multiband_section.h"

namespace {

constexpr int kRow = Compressor::kRow;

using KernelMember = void (Compressor::*)(int, uint8_t, const GainKernelArgs&);
#define ORLAVEX_KERNEL_ENTRY(n) &Compressor::GainKernel##n,
const KernelMember kKernels[kGainKernelCount] = {ORLAVEX_GAIN_KERNELS(ORLAVEX_KERNEL_ENTRY)};
#undef ORLAVEX_KERNEL_ENTRY

// Settings under which every part of a kernel works: a release share, dynamic release, a fast
// attack, a limit level that program peaks reach, a lookahead of 1 ms.
void settings(BandRecord& band, BandDynamicsSettings& dyn) {
    dyn.band = &band;
    dyn.kind = 2;
    dyn.ApplyPreset();
    band.ints[0] = 0;
    for (float& g : band.gains) g = 1.0f;
    band.amplification_out = 1.0f;
    band.feedback = 0.0f;
    band.threshold = 8192.0f;
    band.knee = 6.0f;
    band.ratio = 4.0f;
    band.clip = 20000.0f;
    band.channel_separation = 0.5f;
    band.DetectionType = 0;
    dyn.lookahead = 1.0f;
    dyn.continuous_release = 0.5f;
    dyn.dynamic_rise = 0.8f;
    dyn.constant_to_1 = 0.2f;
    dyn.fast_attack_ratio = 1.5f;
    dyn.fast_enable_minimum_drop = 1.2f;
    dyn.alternative = 0;
}

float program(int ch, int i) {
    return 12000.0f * std::sin(0.031f * i * (ch + 1)) * (1.0f + 0.8f * std::sin(0.0007f * i));
}

struct KernelBench {
    BandRecord band;
    BandDynamicsSettings dyn;
    std::unique_ptr<Compressor> comp;
    std::vector<float> input = std::vector<float>(2 * kRow), samples = std::vector<float>(2 * kRow);
    std::vector<float> level = std::vector<float>(2 * kRow), aux = std::vector<float>(2 * kRow),
                       env = std::vector<float>(2 * kRow);
    GainKernelArgs args;

    explicit KernelBench(int n) {
        settings(band, dyn);
        comp.reset(new Compressor(&dyn, 0));
        Compressor& c = *comp;
        int order = 0;
        while ((1 << order) < n) ++order;
        c.SetFftOrder(order);
        c.sample_rate = 48000.0f;
        c.blockLength = n;
        c.overlapLength = n / 4;
        c.samples = samples.data();
        c.levelRows = level.data();
        c.auxRows = aux.data();
        c.envelopeRows = env.data();
        c.channelCount = 2;
        c.makeupGain = 1.0f;
        for (int j = 0; j < 128; ++j) c.ratioPowTable[j] = std::pow(j / 128.0f, 0.75f);
        c.ratioPowTable[128] = 1.0f;
        c.ratioPowTable[129] = std::pow(129.0f / 128.0f, 0.75f);
        for (int k = 0; k < 130; ++k) c.kneeTable[k] = std::pow(std::min(1.0f, 128.0f / std::max(k, 1)), 0.1f);
        c.PrepareGains();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                input[ch * kRow + i] = program(ch, i);
                level[ch * kRow + i] = env[ch * kRow + i] = std::fabs(program(ch, i));
            }
        const float K = std::pow(10.0f, -6.0f / 20.0f);
        args.outputFactor = 1.0f;
        args.holdRate = 1000.0f / (20.0f * 48000.0f);
        args.gateInverse = 1.0f / 2000.0f;
        args.kneeLow = 8192.0f * K;
        args.kneeHigh = 8192.0f / K;
        args.threshold = 8192.0f;
        args.releaseStep = c.releaseStep;
        args.fastReleaseStep = c.fastReleaseStep;
    }
};

// One channel per call, or (both) the two channels of the block in one call as the block step
// runs a stereo block; the counter is per sample and channel.
void kernel(benchmark::State& state, int number, bool both) {
    const int n = int(state.range(0));
    KernelBench b(n);
    Compressor& c = *b.comp;
    const KernelMember k = kKernels[number - 1];
    const int channels = both ? 2 : 1;
    for (auto _ : state) {
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy(b.samples.data() + ch * kRow, b.input.data() + ch * kRow, sizeof(float) * n);
        if (both)
            c.GainKernelBoth(number, 0, b.args);
        else
            (c.*k)(0, 0, b.args);
        benchmark::ClobberMemory();
    }
    state.counters["s_per_sample"] = benchmark::Counter(
        double(channels * n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 052: gain detection, continuous release (the lightest); 091: level detection, continuous;
// 074 and 090: every switch but one family's; 113: level detection, table release, all switches.
#define ORLAVEX_KERNEL_BENCH(n)                                                              \
    void BM_GainKernel##n(benchmark::State& s) { kernel(s, 1##n - 1000, false); }           \
    void BM_GainKernelBoth##n(benchmark::State& s) { kernel(s, 1##n - 1000, true); }        \
    BENCHMARK(BM_GainKernel##n)->Arg(128)->Arg(1024)->Arg(4096);                            \
    BENCHMARK(BM_GainKernelBoth##n)->Arg(128)->Arg(1024)->Arg(4096);
ORLAVEX_KERNEL_BENCH(052)
ORLAVEX_KERNEL_BENCH(091)
ORLAVEX_KERNEL_BENCH(074)
ORLAVEX_KERNEL_BENCH(090)
ORLAVEX_KERNEL_BENCH(113)
#undef ORLAVEX_KERNEL_BENCH

// The block step through a chain context: analysis, channel steps, link, one kernel per channel
// and the lookahead limiter stage, on a stereo block of 4,096 samples. Arg: feedback class and
// continuous release (0: feedback 1 and table release, kernel 074; 1: feedback 0 and both
// releases, kernel 090; 2: feedback 0 and table release, kernel 113).
void BM_CompressorProcessStereoBlock(benchmark::State& state) {
    BandRecord band;
    BandDynamicsSettings dyn;
    settings(band, dyn);
    const int which = int(state.range(0));
    band.feedback = which == 0 ? 1.0f : 0.0f;
    dyn.continuous_release = which == 1 ? 0.5f : 0.0f;
    dyn.fast_attack_on = 1;
    band.ints[0] = 65536;  // limit before compress
    std::unique_ptr<Compressor> comp(new Compressor(&dyn, 0));
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    ctx.scratchPool = pool.get();
    ctx.chainWindows = windows;
    ctx.frameSize = 4096;
    ctx.overlap = ctx.tail = 2048;
    ctx.fftOrder = 12;
    ctx.sampleRate = 48000.0f;
    ctx.SetFrame(false);
    ScratchRecord scratch;
    std::vector<float> input(2 * kRow), samples(2 * kRow);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i) input[ch * kRow + i] = program(ch, i);
    uint8_t direction = 0;
    for (auto _ : state) {
        samples = input;
        comp->Process(&scratch, &ctx, samples.data(), 2, &direction);
        benchmark::ClobberMemory();
    }
    // The block's hop: 2,048 new samples (42.7 ms at 48 kHz); the counter is CPU time per block
    // over the hop.
    state.counters["share_of_hop"] =
        benchmark::Counter(2048.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kernel"] = comp->kernelCall[0].number;
    free_chain_windows(windows);
}
BENCHMARK(BM_CompressorProcessStereoBlock)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
