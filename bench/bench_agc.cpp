// The AGC driver agc_process on a 4,096-frame stereo block at 48 kHz with 2,048 frames of
// overlap (hop 2,048 frames = 42.7 ms), in one run and with 512-, 1,024- and 2,048-frame
// windows, in each loop form; the driver with the multiband AGC's band settings on the
// low-latency chain's 128-frame blocks (hop 32) and on the main chain's 4,096-frame blocks; and
// the single-band final AGC's chain step. The counter hop_fraction is the time per block over the
// hop's duration: the share of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "output_hash.h"

namespace {

constexpr int kFrames = 4096;
constexpr int kOverlap = 2048;
constexpr double kRate = 48000.0;
constexpr double kHopSeconds = (kFrames - kOverlap) / kRate;

struct Context {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kFrames);
    ChainContext context;
    std::vector<std::vector<float>> blocks;
    Context() {
        context.scratchPool = pool.get();
        context.frameSize = kFrames;
        context.overlap = kOverlap;
        context.tail = kOverlap;
        context.fftOrder = 12;
        context.sampleRate = float(kRate);
        context.chainWindows = windows;
        context.SetFrame(false);
        // Eight blocks of a two-tone signal whose level swings by 12 dB, so the gains move.
        for (int b = 0; b < 8; ++b) {
            std::vector<float> v(2 * kFrames);
            const double level = 30000.0 * std::pow(2.0, (b % 4) - 1.0);
            for (int i = 0; i < kFrames; ++i) {
                const double t = (b * (kFrames - kOverlap) + i) / kRate;
                v[2 * i] = float(level * (0.7 * std::sin(6.2831853 * 220.0 * t) + 0.3 * std::sin(6.2831853 * 3100.0 * t)));
                v[2 * i + 1] = float(level * (0.6 * std::sin(6.2831853 * 330.0 * t) + 0.4 * std::sin(6.2831853 * 1800.0 * t)));
            }
            blocks.push_back(std::move(v));
        }
    }
    ~Context() { free_chain_windows(windows); }
};

using Clock = std::chrono::steady_clock;

void set_fraction(benchmark::State& state, Clock::duration spent) {
    const double perBlock =
        std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = perBlock / kHopSeconds;
}

// Args: window length, loop form (0 without floor, 1 linear floor, 2 reciprocal floor).
void BM_AgcProcess(benchmark::State& state) {
    Context c;
    std::unique_ptr<Agc> agc(new Agc());
    agc->window_length = int(state.range(0));
    agc->slow_gain_on = 1;
    const int form = int(state.range(1));
    const float floor = form ? 0.05f : 0.0f;
    std::vector<float> out(2 * kFrames);
    size_t b = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::vector<float>& in = c.blocks[b++ % c.blocks.size()];
        agc_process(agc.get(), nullptr, &c.context, in.data(), in.data(), out.data(), floor, kFrames, form == 2);
        benchmark::DoNotOptimize(out.data());
    }
    set_fraction(state, Clock::now() - start);
}
// The settings the multiband AGC gives its band 1 (slow gain, internal range, improved release,
// peaks limited in mono, channel separation 0.3, the gate) over blocks of `frames` frames a
// quarter of a block apart (128: the low-latency chain's) or half a block apart (4,096: the main
// chain's), through a stream whose level steps by 6 to 18 dB every 2,048 frames so that the
// gains fall and rise. Args: frames; the multiplex power measured (the BS.412 preparation).
// out= hashes the outputs of the first 256 blocks.
void BM_AgcProcessBand(benchmark::State& state) {
    const int frames = int(state.range(0));
    const int hop = frames >= 4096 ? frames / 2 : frames / 4;
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainWindows* windows = alloc_chain_windows(frames);
    ChainContext context;
    context.scratchPool = pool.get();
    context.frameSize = frames;
    context.overlap = frames - hop;
    context.tail = frames - hop;
    int order = 0;
    while ((1 << order) < frames) ++order;
    context.fftOrder = order;
    context.sampleRate = float(kRate);
    context.chainWindows = windows;
    context.SetFrame(false);

    constexpr int kStream = 1 << 16;
    const double levels[8] = {12000.0, 3000.0, 24000.0, 1500.0, 6000.0, 30000.0, 2000.0, 9000.0};
    std::vector<float> stream(2 * size_t(kStream + frames));
    for (int i = 0; i < kStream + frames; ++i) {
        const double t = i / kRate, level = levels[(i / 2048) % 8];
        stream[2 * size_t(i)] = float(level * (0.7 * std::sin(6.2831853 * 220.0 * t) + 0.3 * std::sin(6.2831853 * 3100.0 * t)));
        stream[2 * size_t(i) + 1] =
            float(level * (0.6 * std::sin(6.2831853 * 330.0 * t) + 0.4 * std::sin(6.2831853 * 1800.0 * t)));
    }

    std::unique_ptr<Agc> agc(new Agc());
    agc->slow_gain_on = 1;
    agc->extended_range = 1;
    agc->improved_release = 1;
    agc->link_channels = 1;
    agc->channel_link = 0.3f;
    agc->gate_level = 512.0f;
    agc->rise_speed = 7e-6f;
    agc->fall_speed = 0.000241506f;
    agc->target_level[0] = agc->target_level[1] = 1.2f * 32768.0f;
    agc->peak_allowance[0] = agc->peak_allowance[1] = 1.5f;
    agc->mpx_power_detect = uint8_t(state.range(1));
    const float floor = 0.001f;
    std::vector<float> out(2 * size_t(frames));
    int pos = 0;
    auto step = [&] {
        const float* in = stream.data() + 2 * size_t(pos);
        agc_process(agc.get(), nullptr, &context, in, in, out.data(), floor, frames, 0);
        pos = (pos + hop) % kStream;
    };
    benchrig::OutputHash hash;
    for (int k = 0; k < 256; ++k) {
        step();
        hash.Add(out.data(), out.size());
    }
    const auto start = Clock::now();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(out.data());
    }
    const double perBlock = std::chrono::duration<double>(Clock::now() - start).count() /
                            double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = perBlock / (hop / kRate);
    hash.Label(state, "agc_process_band_" + std::to_string(frames) + "_" + std::to_string(state.range(1)));
    free_chain_windows(windows);
}
BENCHMARK(BM_AgcProcessBand)
    ->ArgNames({"frames", "mpx"})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_AgcProcess)
    ->ArgNames({"window", "form"})
    ->Args({16384, 0})
    ->Args({2048, 0})
    ->Args({1024, 0})
    ->Args({512, 0})
    ->Args({16384, 1})
    ->Args({512, 2})
    ->Unit(benchmark::kMicrosecond);

// The single-band final AGC in place on the chain's interleaved block.
void BM_SinglebandFinalAgc(benchmark::State& state) {
    Context c;
    SinglebandFinalAgcSettings settings;
    std::unique_ptr<SinglebandFinalAgc> block(new SinglebandFinalAgc(&settings));
    std::vector<float> work(2 * kFrames);
    size_t b = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::vector<float>& in = c.blocks[b++ % c.blocks.size()];
        std::copy(in.begin(), in.end(), work.begin());
        block->ChainStep(nullptr, &c.context, work.data(), kFrames);
        benchmark::DoNotOptimize(work.data());
    }
    set_fraction(state, Clock::now() - start);
}
BENCHMARK(BM_SinglebandFinalAgc)->Unit(benchmark::kMicrosecond);

}  // namespace
