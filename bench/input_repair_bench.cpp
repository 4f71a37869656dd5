// The input repair blocks, stereo at 48 kHz with frames of 4,096 and half overlap (hop 2,048 =
// 42.7 ms): the noise-print reduction's filtering and one learning recompute over 2,047 stored
// frames, the FM hiss removal streaming a chain block through its 1,024-point frames, the
// pre-ringing killer and the de-reverberation. hop_fraction: the time per chain block over the
// hop's duration (the learning recompute reports its time per recompute in ms as well).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/noise/pnr.h"
#include "dsp/reverb/dereverb.h"
#include "platform/fft_table.h"
#include "output_hash.h"

namespace {

// A row holds one channel's 4,096 samples with 128 floats to spare, so channel c starts at c *
// 4,224.
constexpr int kN = 4096, kHop = 2048, kRow = 4224;
constexpr double kFs = 48000.0;
using Clock = std::chrono::steady_clock;

void hop_fraction(benchmark::State& state, Clock::duration spent) {
    const double per = std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (kHop / kFs);
}

// Input and working memory for one benchmark run. It owns the windows and the FFT work buffer
// through raw pointers that the destructor frees, and ctx points into the pool and the windows, so
// a block may use ctx only while this object lives.
struct Frames {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kN);
    ChainContext ctx;
    std::vector<float> buffers = std::vector<float>(2 * kRow + 64), bins = std::vector<float>(2 * kRow + 64);
    std::vector<float> noise = std::vector<float>(1 << 18);
    void* work = alloc_fft_work_buffer();
    uint8_t direction = 0;
    Frames() {
        ctx.frameSize = kN;
        ctx.overlap = ctx.tail = kN - kHop;
        // 2^12 = 4,096, so this has to change together with kN.
        ctx.fftOrder = 12;
        ctx.sampleRate = float(kFs);
        ctx.scratchPool = pool.get();
        ctx.chainWindows = windows;
        ctx.SetFrame(false);
        // The fixed seed gives each run the same noise, so timings compare like with like.
        std::mt19937 gen(3);
        std::normal_distribution<float> d(0.0f, 2000.0f);
        for (float& v : noise) v = d(gen);
    }
    ~Frames() {
        free_chain_windows(windows);
        free_fft_work_buffer(work);
    }
    // Fills both rows with one windowed frame, each frame starting a hop after the previous one.
    // The start wraps at 262,144 - 4,096 = 258,048 samples, so the input repeats after 126 frames.
    // The second channel reads 977 samples further on so that the channels differ; the furthest
    // read, 256,000 + 4,095 + 977 = 261,072, still lies inside the noise.
    void Load(int frame) {
        const size_t at = (size_t(frame) * kHop) % (noise.size() - kN);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < kN; ++j) buffers[size_t(c) * kRow + j] = windows->window[j] * noise[at + j + 977 * c];
    }
};

void BM_PnrFilter(benchmark::State& state) {
    init_fft_specs();
    {
        // The inner scope destroys the block, its settings and the frames before release_fft_specs
        // runs.
        Frames f;
        std::unique_ptr<PnrSettings> settings(new PnrSettings());
        std::unique_ptr<Pnr> block(new Pnr(settings.get(), 0));
        PnrPrint& P = settings->print[0];
        // The print's geometry matches the context's: same frame size, overlap and rate.
        P.frameSize = kN, P.overlap = kN - kHop, P.channels = 2, P.rate = 48000;
        // kN / 2 + 1 = 2,049 bins per channel, filled by hand so that no learning has to run
        // first.
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b <= kN / 2; ++b) P.minimum[c][b] = 1000.0f, P.mean[c][b] = 3000.0f, P.deviation[c][b] = 800.0f;
        settings->printReady = 1;
        block->learnedAt = 0;
        int frame = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            f.Load(frame++);
            const auto t0 = Clock::now();
            block->Process(f.work, &f.ctx, f.bins.data(), f.buffers.data(), 2, f.direction, true);
            // Only Process is summed. The benchmark's own time column also holds Load, so
            // hop_fraction is the figure for the block alone.
            spent += Clock::now() - t0;
            f.direction ^= 1;
        }
        hop_fraction(state, spent);
    }
    release_fft_specs();
}
BENCHMARK(BM_PnrFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// One learning recompute (2,047 frames of 2,049 bins, both channels) and the filtering of that
// block.
void BM_PnrLearningRecompute(benchmark::State& state) {
    init_fft_specs();
    {
        Frames f;
        std::unique_ptr<PnrSettings> settings(new PnrSettings());
        std::unique_ptr<Pnr> block(new Pnr(settings.get(), 0));
        settings->learningRequest = 1;
        // Feeds successive frames until the block clears the request; the limit of 3,000 ends the
        // loop if it never does. None of this is timed.
        for (int frame = 0; settings->learningRequest.load() && frame < 3000; ++frame) {
            f.Load(frame);
            block->Process(f.work, &f.ctx, f.bins.data(), f.buffers.data(), 2, 0, false);
            block->PrepareSlots();
        }
        Clock::duration spent{};
        for (auto _ : state) {
            // Set back before each pass, since a finished recompute would otherwise leave the
            // later iterations timing the filtering alone.
            block->learnedAt = -1;
            f.Load(7);
            const auto t0 = Clock::now();
            block->Process(f.work, &f.ctx, f.bins.data(), f.buffers.data(), 2, 0, false);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent);
        state.counters["recompute_ms"] =
            1e3 * std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
        // Shows how many frames the recompute worked on, as its time means little without that.
        state.counters["frames"] = block->storedCount;
    }
    release_fft_specs();
}
BENCHMARK(BM_PnrLearningRecompute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The chain block (4,096 stereo frames) streamed through the block's 1,024-point frames; with
// argument 0 the block has no settings record, so the frames are streamed without the analysis.
void BM_FmHissStream(benchmark::State& state) {
    init_fft_specs();
    {
        Frames f;
        FmHissSettings settings;
        std::unique_ptr<FmHiss> block(new FmHiss(state.range(0) ? &settings : nullptr));
        std::vector<float> arena(300000);
        int frame = 0;
        auto run = [&] {
            // Each run claims a sample buffer and doesn't hand it back, so the pool is emptied
            // first. The returned pointer is therefore good only until the next run.
            f.pool->Reset();
            float* samples = claim_ss(f.pool.get());
            // The wrap leaves room for 8,192 floats, both channels of a block; these samples go in
            // without a window.
            const size_t at = (size_t(frame++) * kHop) % (f.noise.size() - 2 * kN);
            for (int j = 0; j < 2 * kN; ++j) samples[j] = f.noise[at + j];
            const auto t0 = Clock::now();
            block->Process(arena.data(), f.work, nullptr, &f.ctx, f.bins.data(), samples, false);
            return std::make_pair(samples, Clock::now() - t0);
        };
        // The first 16 blocks' outputs label the row (out=).
        benchrig::OutputHash hash;
        // A fixed count keeps the label independent of how many iterations are measured. These
        // blocks also go through the same FmHiss object first, so the timed ones continue its
        // stream.
        for (int b = 0; b < 16; ++b) hash.Add(run().first, size_t(2 * kN));
        Clock::duration spent{};
        for (auto _ : state) {
            const auto [samples, took] = run();
            spent += took;
            benchmark::DoNotOptimize(samples);
        }
        hop_fraction(state, spent);
        hash.Label(state, "fm_hiss_stream_" + std::to_string(state.range(0)));
    }
    release_fft_specs();
}
BENCHMARK(BM_FmHissStream)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DaDiruzadud(benchmark::State& state) {
    init_fft_specs();
    {
        Frames f;
        DaDiruzadudSettings settings;
        std::unique_ptr<DaDiruzadud> block(new DaDiruzadud(&settings));
        int frame = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            // A fresh frame for each pass, because the block is handed the buffers themselves and
            // not a copy.
            f.Load(frame++);
            const auto t0 = Clock::now();
            block->Process(f.work, &f.ctx, f.buffers.data(), 2, f.direction, false);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent);
    }
    release_fft_specs();
}
BENCHMARK(BM_DaDiruzadud)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeReverb(benchmark::State& state) {
    init_fft_specs();
    {
        Frames f;
        DeReverbSettings settings;
        std::unique_ptr<DeReverb> block(new DeReverb(&settings));
        int frame = 0;
        Clock::duration spent{};
        for (auto _ : state) {
            f.Load(frame++);
            // Emptied before the clock starts, so each pass begins with the same pool and the
            // reset stays out of the figure.
            f.pool->Reset();
            const auto t0 = Clock::now();
            block->Process(f.work, &f.ctx, f.bins.data(), f.buffers.data(), 2, f.direction, nullptr);
            spent += Clock::now() - t0;
        }
        hop_fraction(state, spent);
    }
    release_fft_specs();
}
BENCHMARK(BM_DeReverb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
