// The AGC blocks on a 4,096-frame stereo block at 48 kHz with 2,048 frames of overlap (hop
// 2,048 frames = 42.7 ms): the multiband AGC with three bands and the new-style bass and highs
// stage (window lengths 512 and 16,384), the bass AGC and the AGC de-esser. The counter
// hop_fraction is the time per block over the hop's duration: the share of one core.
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
#include "dsp/common/scratch_record.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace {

constexpr int kFrames = 4096;
constexpr int kOverlap = 2048;
constexpr double kRate = 48000.0;
// kRate is a double, so the division is not an integer one: 2,048 / 48,000 = 0.0427 s. With an
// integer rate it would give 0, and hop_fraction could not be formed from it.
constexpr double kHopSeconds = (kFrames - kOverlap) / kRate;

// Holds what the blocks borrow while they run: record and context keep raw pointers into the
// members here. The benchmarks therefore declare the Rig first, so that it is destroyed last,
// after the block under test, and none of these vectors is resized once the constructor has run.
struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kFrames);
    ChainContext context;
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> work = std::vector<float>(1 << 18, 0.0f);
    std::vector<float> spectrum = std::vector<float>(kScratchBufferFloats, 0.0f);
    ScratchRecord record;
    std::vector<std::vector<float>> blocks;
    Rig() {
        init_fft_specs();
        record.arena = arena.data();
        record.fft_work = work.data();
        context.scratchPool = pool.get();
        context.frameSize = kFrames;
        context.overlap = kOverlap;
        context.tail = kOverlap;
        // Goes with kFrames: 2^12 = 4,096. Change both together.
        context.fftOrder = 12;
        context.sampleRate = float(kRate);
        context.chainWindows = windows;
        context.SetFrame(false);
        // Eight blocks of bass, mids and highs whose level swings by 12 dB, so the gains move.
        for (int b = 0; b < 8; ++b) {
            // The samples fill the first 2 * 4,096 = 8,192 floats, left and right interleaved;
            // whatever follows them stays zero.
            std::vector<float> v(kScratchBufferFloats, 0.0f);
            // b % 4 runs 0 to 3, so the exponent runs -1 to 2 and the level takes 10,000, 20,000,
            // 40,000 and 80,000, then the same four again for blocks 4 to 7.
            const double level = 20000.0 * std::pow(2.0, (b % 4) - 1.0);
            for (int i = 0; i < kFrames; ++i) {
                // Block b starts 2,048 frames after block b - 1, so the tones keep their phase
                // across the overlap and only the level changes. When the benchmarks wrap from
                // block 7 to block 0, the time jumps back to 0.
                const double t = (b * (kFrames - kOverlap) + i) / kRate;
                v[2 * i] = float(level * (0.5 * std::sin(6.2831853 * 60.0 * t) + 0.3 * std::sin(6.2831853 * 1100.0 * t) +
                                          0.2 * std::sin(6.2831853 * 7000.0 * t)));
                v[2 * i + 1] = float(level * (0.4 * std::sin(6.2831853 * 90.0 * t) + 0.4 * std::sin(6.2831853 * 800.0 * t) +
                                              0.2 * std::sin(6.2831853 * 9000.0 * t)));
            }
            blocks.push_back(std::move(v));
        }
    }
    ~Rig() {
        free_chain_windows(windows);
        release_fft_specs();
    }
};

using Clock = std::chrono::steady_clock;

// Called after the timing loop, when the iteration count is final; the lower bound of 1 keeps the
// division defined if no iteration ran. A block that takes 427 us gives 0.000427 / 0.0427, about
// 0.01.
void set_fraction(benchmark::State& state, Clock::duration spent) {
    const double perBlock =
        std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = perBlock / kHopSeconds;
}

// Three bands and the new-style stage (bass and highs); arg: window length.
void BM_AgcMultibandNewStyle(benchmark::State& state) {
    Rig r;
    AgcMultibandSettings settings;
    AgcCoreSettings core;
    // settings only points at core, so core has to live as long as the block; both are declared
    // before it and are destroyed after it. The target level set below is seen through this
    // pointer.
    settings.core = &core;
    settings.band_count = 3;
    settings.separate_bass = settings.separate_highs = 1;
    settings.block_size = int(state.range(0));
    core.target_level = 10000.0f;
    std::unique_ptr<AgcMultiband> block(new AgcMultiband(&settings));
    std::vector<float> staged(kScratchBufferFloats), out(kScratchBufferFloats);
    size_t b = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::vector<float>& in = r.blocks[b++ % r.blocks.size()];
        // The new-style stage has to run first: it fills staged, which Process then takes as both
        // of its inputs. One iteration times the two calls together, and the block lives across
        // iterations, so it meets the level steps as a running stream.
        block->ProcessNewStyle(&r.record, &r.context, r.spectrum.data(), in.data(), in.data(), staged.data());
        block->Process(&r.record, nullptr, &r.context, r.spectrum.data(), staged.data(), staged.data(), out.data(),
                       nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    set_fraction(state, Clock::now() - start);
}
BENCHMARK(BM_AgcMultibandNewStyle)->ArgNames({"window"})->Arg(512)->Arg(16384)->Unit(benchmark::kMicrosecond);

void BM_AgcBass(benchmark::State& state) {
    Rig r;
    std::unique_ptr<AgcBass> block(new AgcBass(nullptr));
    block->target_scale = 5000.0f;
    std::vector<float> work(kScratchBufferFloats);
    size_t b = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::vector<float>& in = r.blocks[b++ % r.blocks.size()];
        // Process gets work as its only signal buffer, so each pass needs a fresh copy; otherwise
        // it would start from the output of the pass before. The copy counts towards both the
        // reported time and hop_fraction.
        std::copy(in.begin(), in.begin() + 2 * kFrames, work.begin());
        block->Process(&r.record, nullptr, &r.context, r.spectrum.data(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    set_fraction(state, Clock::now() - start);
}
BENCHMARK(BM_AgcBass)->Unit(benchmark::kMicrosecond);

void BM_AgcDeesser(benchmark::State& state) {
    Rig r;
    float limit = 3000.0f;
    // The block is given the address of limit, a local declared before it and so still alive when
    // the block is destroyed.
    std::unique_ptr<AgcDeesser> block(new AgcDeesser(&limit));
    std::vector<float> work(kScratchBufferFloats);
    size_t b = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::vector<float>& in = r.blocks[b++ % r.blocks.size()];
        std::copy(in.begin(), in.begin() + 2 * kFrames, work.begin());
        // Process receives the address of this pointer, so it is set anew in each pass: the call
        // then starts from work whatever the previous one left in p.
        float* p = work.data();
        block->Process(&r.record, nullptr, &r.context, r.spectrum.data(), &p);
        benchmark::DoNotOptimize(p);
    }
    set_fraction(state, Clock::now() - start);
}
BENCHMARK(BM_AgcDeesser)->Unit(benchmark::kMicrosecond);

}  // namespace
