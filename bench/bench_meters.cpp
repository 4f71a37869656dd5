// The collect loop's meters and the adaptive resampler: the loudness meter's feed per collected
// block (share of real time = time per block / block duration), the level meter per sample, and
// the resampler per output frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/loudness/metering.h"
#include "dsp/loudness/r128.h"
#include "dsp/resampler/rate_follower.h"

namespace {

constexpr int kStride = 25088;

// One collected block of 1,024 stereo frames of noise-like programme at the given rate. The
// counter "realtime" is the share of one core: seconds spent per second of audio.
void BM_R128AddSamplesResampled(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int n = 1024;
    auto meter = std::make_unique<R128>();
    std::vector<float> buf(2 * kStride);
    uint32_t x = 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        buf[i] = float(int32_t(x) >> 17);
        buf[kStride + i] = float(int32_t(x * 7u) >> 17);
    }
    for (auto _ : state) {
        meter->AddSamplesResampled(rate, 2, n, buf.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(double(n) / rate * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_R128AddSamplesResampled)->Arg(48000)->Arg(44100)->Arg(96000)->Arg(192000);

// One sample of the level meter at 192 kHz (its largest ring): ns per sample.
void BM_MeteringAddSample(benchmark::State& state) {
    auto m = std::make_unique<Metering>();
    m->meter_rate = 192000.0f;
    float x = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            m->AddSample(x);
            x = x > 30000.0f ? -30000.0f : x + 7.0f;
        }
        benchmark::DoNotOptimize(m->window_total);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(state.iterations()) * 1024.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeteringAddSample);

// The follower's resampler at half taps W (its quality) and a ratio a little off 1: 480 stereo
// output frames per iteration at 48 kHz (10 ms); "realtime" is the share of one core.
void BM_ResampleProduceOutput(benchmark::State& state) {
    RateFollower* f = rate_follower_create();
    f->quality = static_cast<int>(state.range(0));
    f->SetRatio(48000.0f, 0.51f, 1.0f, 1.0001f);
    const float frame[2] = {0.25f, -0.25f};
    float out[2] = {};
    for (int i = 0; i < 4096; ++i) f->resampler.Push(frame);
    for (auto _ : state) {
        for (int i = 0; i < 480; ++i) {
            f->resampler.Push(frame);
            f->resampler.ProduceOutput(out);
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["realtime"] = benchmark::Counter(0.01 * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rate_follower_free(f);
}
BENCHMARK(BM_ResampleProduceOutput)->Arg(16)->Arg(511);

}  // namespace
