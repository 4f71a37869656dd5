// Stage 11's kernels, stereo at 48 kHz with half overlap: the seven-band band limiter of the
// noise gate at orders 8 to 12 (the gate limiting a noise floor, every band through the flat
// response's re-band-limiting) and the de-reverberation's bin step on both channels at order 9;
// and stage 21's ten-band old multiband compressor at orders 9 to 12.
// hop_fraction: the time per frame over the duration of the frame's hop; the label "out=" hashes
// the output of the first frames of a new block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/output_hash.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/reverb/dereverb.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = 4224;
constexpr double kFs = 48000.0;
using Clock = std::chrono::steady_clock;
using Gate = Multiband2<8, false, true, true, false, true>;

void hop_fraction(benchmark::State& state, Clock::duration spent, int hop) {
    const double per = std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (hop / kFs);
}

std::vector<float> Noise(size_t n) {
    std::vector<float> x(n);
    std::mt19937 gen(3);
    std::normal_distribution<float> d(0.0f, 300.0f);
    for (float& v : x) v = d(gen);
    return x;
}

// One band block of Multiband2 on windowed stereo noise frames of 2^order samples with half
// overlap: settings configured by configure, the frame processed by run(block, work, pair, ctx,
// frame); row names the outputs' file (output_hash.h).
template <class Block, class Settings, class Configure, class Run>
void band_block_frames(benchmark::State& state, const char* row, Configure configure, Run run) {
    const int order = int(state.range(0));
    const int N = 1 << order, hop = N / 2;
    init_fft_specs();
    {
        ChainWindows* windows = alloc_chain_windows(4096);
        std::unique_ptr<ScratchPool> pool(new ScratchPool());
        ChainContext ctx;
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.frameSize = N;
        ctx.overlap = ctx.tail = N - hop;
        ctx.fftOrder = order;
        ctx.sampleRate = float(kFs);
        ctx.SetFrame(false);
        void* work = alloc_fft_work_buffer();
        std::unique_ptr<Settings> settings(new Settings());
        configure(*settings);
        std::unique_ptr<Block> block(new Block(settings.get()));
        std::vector<float> frame(2 * kRow + 16), pair(2 * 4096);
        const std::vector<float> noise = Noise(1 << 18);
        size_t at = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < N; ++k) frame[size_t(c) * kRow + k] = windows->window[k] * noise[(at + k + c * 977) % noise.size()];
            at = (at + size_t(hop)) % noise.size();
            const auto t0 = Clock::now();
            run(*block, work, pair.data(), &ctx, frame.data());
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent, hop);
        // The label: the frames and pair rows of the first 16 frames of a new block.
        block.reset(new Block(settings.get()));
        benchrig::OutputHash hash;
        for (size_t f = 0; f < 16; ++f) {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < N; ++k)
                    frame[size_t(c) * kRow + k] = windows->window[k] * noise[(f * size_t(hop) + k + c * 977) % noise.size()];
            run(*block, work, pair.data(), &ctx, frame.data());
            for (int c = 0; c < 2; ++c) hash.Add(frame.data() + size_t(c) * kRow, size_t(N));
            hash.Add(pair.data(), pair.size());
        }
        hash.Label(state, std::string(row) + "_" + std::to_string(order));
        block.reset();
        free_fft_work_buffer(work);
        free_chain_windows(windows);
    }
    release_fft_specs();
}

void BM_Multiband2Process8(benchmark::State& state) {
    band_block_frames<Gate, Multiband2Settings>(
        state, "Multiband2Process8", [](Multiband2Settings& s) { for (int b = 1; b < 8; ++b) s.max_volume[b] = 1000.0f; },
        [](Gate& g, void* work, float* pair, ChainContext* ctx, float* frame) { g.Process8(work, pair, ctx, frame, true); });
}
BENCHMARK(BM_Multiband2Process8)->DenseRange(8, 12)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same block with its band limiters at work: limits near the bands' noise level so that the
// attack step runs on the peaks, released slowly, and the hard clip off but in one band, where it
// takes the rare peaks only.
void BM_Multiband2Process8Limiting(benchmark::State& state) {
    band_block_frames<Gate, Multiband2Settings>(
        state, "Multiband2Process8Limiting",
        [](Multiband2Settings& s) {
            for (int b = 1; b < 8; ++b) {
                s.max_volume[b] = 150.0f;
                s.downspeed[b] = 0.02f;
                s.upspeed[b] = 1e-4f;
                s.clip_position[b] = b == 4 ? 1.5f : 25.0f;
            }
        },
        [](Gate& g, void* work, float* pair, ChainContext* ctx, float* frame) { g.Process8(work, pair, ctx, frame, true); });
}
BENCHMARK(BM_Multiband2Process8Limiting)->DenseRange(8, 12, 4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Stage 21's old multiband compressor (the ten-band block) at its defaults with every addition on
// (slope protection, voice protection, band 1+2 locking, the enhancer, band clipping and the
// final limiter), band limits below the noise so that every band works.
void BM_Multiband2Process11(benchmark::State& state) {
    using Wide = Multiband2<11, true, true, true, true, true>;
    band_block_frames<Wide, Multiband2WideSettings>(
        state, "Multiband2Process11",
        [](Multiband2WideSettings& s) {
            for (int b = 1; b <= 10; ++b) s.max_volume[b] = 800.0f;
            s.voice_protection = 2.0f;
            s.lock_band_1_2 = 0.5f;
            s.enhancer_enabled = 1;
            s.final_limit = 0.5f;
            s.equalize = 1;
        },
        [](Wide& m, void* work, float* pair, ChainContext* ctx, float* frame) { m.Process11(work, pair, ctx, frame, 2, false); });
}
BENCHMARK(BM_Multiband2Process11)->DenseRange(9, 12)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DeReverbSpectralStep(benchmark::State& state) {
    constexpr int kOrder = 9, kN = 1 << kOrder;
    init_fft_specs();
    {
        DeReverbSettings settings;
        std::unique_ptr<DeReverb> block(new DeReverb(&settings));
        void* work = alloc_fft_work_buffer();
        block->fft_work = work;
        std::vector<float> envelopes(2 * (kN / 2 + 1), 0.0f), frame(2 * (kN + 8));
        const std::vector<float> noise = Noise(1 << 16);
        size_t at = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < kN; ++k) frame[size_t(c) * (kN + 8) + k] = noise[(at + k + c * 977) % noise.size()];
            at = (at + kN / 2) % noise.size();
            const auto t0 = Clock::now();
            for (int c = 0; c < 2; ++c)
                block->SpectralStep(kOrder, kN, frame.data() + size_t(c) * (kN + 8), envelopes.data() + c * (kN / 2 + 1),
                               0.125f, 0.95f);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent, kN / 2);
        free_fft_work_buffer(work);
    }
    release_fft_specs();
}
BENCHMARK(BM_DeReverbSpectralStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
