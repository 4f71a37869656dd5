// The BS.412 limiter and the bass protection: the meter per output pair at 192 kHz, the chain's
// two calls per block of 4,096 stereo frames at 48 kHz, and the bass protection with both of its
// options. "hop_share" is the time per block over the block's new audio (4,096 frames, 85.3 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/output_hash.h"
#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/loudness/bass_protection.h"
#include "dsp/loudness/bs412.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"

namespace {

// Feeds synthetic stereo audio to the BS.412 limiter and the bass protection and reports their
// cost. The block benchmarks draw on one rig for context and scratch memory, and on one generator
// for consecutive blocks, which they produce with the timer paused. The limiter is first brought
// to a steady state with measured output, then hashed over a fixed number of blocks, and only then
// timed. The meter benchmark needs none of this and feeds simple ramps.
constexpr int kOrder = 12, kN = 1 << kOrder;
constexpr float kRate = 48000.0f;

// The record holds raw pointers into this object's own vectors, so they must not be resized, and a
// copied Rig would still point at the first one's memory.
struct Rig : testsupport::FrameContext {
    std::vector<float> arena = std::vector<float>(kScratchArenaFloats, 0.0f);
    std::vector<float> fft_work = std::vector<float>(1 << 17, 0.0f);
    ScratchRecord record;
    std::vector<float> spectrum = std::vector<float>(2 * kN + 4), work = std::vector<float>(2 * kN + 4);
    explicit Rig(int overlap) : FrameContext(kOrder, kRate, overlap, 8192) {
        record.arena = arena.data();
        record.fft_work = fft_work.data();
    }
};

// Stereo programme with a strong bass, peaks near full scale.
void programme(std::vector<float>& x, long start) {
    x.resize(2 * kN + 4);
    // The noise seed depends only on start, so a given start yields the same block each time;
    // unsigned wrap-around is intended. The shift by 19 leaves values from -4096 to 4095. For
    // start 0 the first step gives r = 1015568748 and noise 1937, so the first pair is 1937 and
    // -1937.
    uint32_t r = uint32_t(start) * 2654435761u + 1u;
    for (int i = 0; i < kN; ++i) {
        r = r * 1664525u + 1013904223u;
        // Time counts from the absolute position, so the sines run on without a phase jump when
        // the caller advances start by kN.
        const double t = double(start + i) / kRate;
        const float noise = float(int32_t(r) >> 19);
        x[2 * size_t(i)] = float(20000.0 * std::sin(6.2831853 * 55.0 * t)) + noise;
        x[2 * size_t(i) + 1] = float(15000.0 * std::sin(6.2831853 * 80.0 * t)) - noise;
    }
}

void BM_Bs412AddSample(benchmark::State& state) {
    Bs412Settings settings;
    settings.sample_rate = 192000.0f;
    std::unique_ptr<BS412> bs(new BS412(&settings));
    float l = 0.0f, r = 100.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            bs->AddSample(l, r);
            // The two ramps move in opposite directions with different steps and jump back past
            // 30,000, so the meter sees changing pairs at almost no generator cost.
            l = l > 30000.0f ? -30000.0f : l + 37.0f;
            r = r < -30000.0f ? 30000.0f : r - 53.0f;
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pair"] =
        benchmark::Counter(double(state.iterations()) * 1024.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bs412AddSample);

void BM_Bs412ProcessAndLimit(benchmark::State& state) {
    Rig rig(0);
    Bs412Settings settings;
    settings.sample_rate = kRate;
    std::unique_ptr<BS412> bs(new BS412(&settings));
    bs->treble_switch = uint8_t(state.range(0));
    bs->reference = settings.target_amplitude;
    std::unique_ptr<Emphasis<false, false>> e1(new Emphasis<false, false>(true, nullptr)),
        e2(new Emphasis<false, false>(false, nullptr));
    // A minute of measured output first, so the limit works on full rings.
    for (long i = 0; i < 61L * 48000; ++i) bs->AddSample(float(i % 2000) * 5.0f, float(i % 1500) * -6.0f);
    std::vector<float> block;
    long t = 0;
    // The first 64 blocks' outputs label the row (out=): the same bits in every run of one build.
    benchrig::OutputHash hash;
    // The count is fixed because the library picks the number of timed iterations, which would
    // otherwise change the hash. The timed loop carries on from the same t and limiter state.
    for (int k = 0; k < 64; ++k) {
        programme(block, t);
        t += kN;
        bs->Process(&rig.record, rig.spectrum.data(), &rig.context, rig.work.data(), block.data(), e1.get(), e2.get());
        // Runs after Process on the same block and is given that block as its only audio, so the
        // order matters; the timed loop repeats it.
        bs->ApplyPowerLimit(&rig.context, block.data());
        hash.Add(block.data(), 2 * kN);
    }
    for (auto _ : state) {
        state.PauseTiming();
        programme(block, t);
        t += kN;
        state.ResumeTiming();
        bs->Process(&rig.record, rig.spectrum.data(), &rig.context, rig.work.data(), block.data(), e1.get(), e2.get());
        bs->ApplyPowerLimit(&rig.context, block.data());
        benchmark::ClobberMemory();
    }
    hash.Label(state, "bs412_process_and_limit_" + std::to_string(state.range(0)));
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * kN / kRate,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bs412ProcessAndLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BassProtection(benchmark::State& state) {
    // A quarter of the block, 1,024 frames, is overlap here, whereas the limiter's rig has none.
    Rig rig(kN / 4);
    BassProtectionSettings settings;
    settings.two_steps = uint8_t(state.range(0));
    settings.deep_bass_boost = float(state.range(1));
    settings.clip_level = 60.0f;
    std::unique_ptr<ImprovedLoudnessDistortionProtection> block(new ImprovedLoudnessDistortionProtection(&settings));
    std::vector<float> in, out(2 * kN + 4);
    long t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        programme(in, t);
        t += kN;
        state.ResumeTiming();
        block->Process(&rig.record, rig.work.data(), &rig.context, rig.spectrum.data(), in.data(), out.data());
        benchmark::ClobberMemory();
    }
    // Only 3,072 frames of each block count as new audio, which is 64 ms at 48 kHz, so 640 us per
    // block reads as 0.01.
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * (kN - kN / 4) / kRate,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BassProtection)->Args({0, 0})->Args({1, 50})->Unit(benchmark::kMicrosecond);

}  // namespace
