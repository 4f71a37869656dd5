// The clipper block's frame at the plain call place (stereo, N = 4,096, hop 2,048 at 48 kHz:
// 42.7 ms), inline (threaded 0) and with channel 1 on a job thread (threaded 1), with the
// four-wide kernels as the program selects them on this processor (sse2 1) and the plain ones
// (sse2 0), on the record's own defaults (factory 0) or on the settings object's record with its
// factory values (factory 1, what the chain's clippers run with); and the output delay's frame step at the same geometry with a delay of 0.5 s.
// Counters: hop_fraction = wall time per frame over the hop's duration; cpu_fraction = the
// process's CPU time per frame (both threads) over the hop's duration. The threaded rows need two
// cores (taskset -c K,K+1) for their wall time to mean anything.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/frame_median.h"
#include "bench/output_hash.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/delay/channel_delay.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "platform/cpu.h"
#include "tests/support/clip2ch_job_thread.h"
#include "tests/support/clip_job_thread.h"
#include "tests/support/composite_rig.h"
#include "tests/support/frame_context.h"

namespace {

constexpr int kOrder = 12;
constexpr int kN = 1 << kOrder;
constexpr int kHop = kN / 2;
constexpr float kFs = 48000.0f;
constexpr int kStride = 4224;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Frame : testsupport::FrameContext {
    std::vector<float> input = std::vector<float>(2 * kStride, 0.0f), frame = input, out = input;
    explicit Frame(int order = kOrder) : FrameContext(order, kFs, (1 << order) / 2) {
        // A hot program frame: a 1 kHz tone at +12 dB with noise, a different mix per channel.
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i)
                input[c * kStride + i] = windows->window[i] * (130000.0f * std::sin(0.1309f * float(i) * (1 + c)) +
                                                               20000.0f * d(gen));
    }
};

template <class F>
void timed(benchmark::State& state, F f, int hopSamples = kHop) {
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_seconds();
    benchrig::median_frames(state, f);
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    const double hop = double(hopSamples) / double(kFs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() / n;
    state.counters["hop_fraction"] = wall / hop;
    state.counters["cpu_fraction"] = (process_cpu_seconds() - cpu0) / n / hop;
}

void BM_ClipProcessPlaceB(benchmark::State& state) {
    Frame f;
    std::unique_ptr<AudioSubchainSettings> object(new AudioSubchainSettings());
    object->SetDefaults(true);
    ClipSettings defaults;
    void* settings = state.range(2) != 0 ? static_cast<void*>(&object->clipper) : &defaults;
    std::unique_ptr<Clip> clip(new Clip(settings, 40, 0, 0));
    std::vector<float> bins(2 * kStride + 64, 0.0f);
    const bool threaded = state.range(0) != 0;
    const bool saved = sse2_enabled.load();
    sse2_enabled.store(state.range(1) != 0 && cpu_has_sse2());
    clip->inputs.use_job_thread = threaded;
    std::unique_ptr<cliptest::JobThread> job(threaded ? new cliptest::JobThread(&clip->columns) : nullptr);
    timed(state, [&] {
        std::copy(f.input.begin(), f.input.end(), f.frame.begin());
        clip->Process(nullptr, job ? job->slots : nullptr, &f.context, bins.data(), f.frame.data(), f.frame.data(),
                      f.out.data(), 1, 2, false, nullptr, false, false, 0);
        benchmark::DoNotOptimize(f.out.data());
    });
    sse2_enabled.store(saved);
}
BENCHMARK(BM_ClipProcessPlaceB)
    ->ArgNames({"threaded", "sse2", "factory"})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The composite place: the column steps' analysis, then the pair clipped against its multiplex
// by the two-channel engine (E main iterations from the composite strictness E - 2; E 17 is the
// factory strictness 15), inline or
// with column 1 and the engine's second halves and channel 1 on job threads, at N = 2,048 and
// 4,096 (half-frame hops of 21.3 and 42.7 ms, the counters' reference), with the model's first RF
// option off (rf 0) or on (rf 1: the final loop's transforms run with the RF mask), with the
// four-wide kernels (and the eight-wide ones where the processor has AVX2) as the program selects
// them on this processor (sse2 1) or the plain ones (sse2 0).
void BM_ClipProcessComposite(benchmark::State& state) {
    const int order = int(state.range(2));
    const bool saved = sse2_enabled.load(), saved_avx2 = avx2_enabled.load();
    sse2_enabled.store(state.range(4) != 0 && cpu_has_sse2());
    avx2_enabled.store(state.range(4) != 0 && cpu_has_avx2());
    Frame f(order);
    ClipSettings settings;
    settings.clipper_quality_composite = int32_t(state.range(0)) - 2;
    std::unique_ptr<Clip> clip(new Clip(&settings, 40, 1, 0));
    cliptest::DsbModel model(kFs, 0.0f);
    model.option_a = state.range(3) != 0;
    std::vector<float> bins(2 * kStride + 64, 0.0f);
    const bool threaded = state.range(1) != 0;
    clip->inputs.use_job_thread = threaded;
    // One job thread for column 1 and the engine's tasks, as a chain worker has.
    std::unique_ptr<cliptest::Clip2ChJobThread> job(
        threaded ? new cliptest::Clip2ChJobThread(clip->stereo_engine.get(), &clip->columns) : nullptr);
    auto frame = [&] {
        std::copy(f.input.begin(), f.input.end(), f.frame.begin());
        clip->Process(nullptr, job ? job->column_slots : nullptr, &f.context, bins.data(), f.frame.data(),
                      f.frame.data(), f.out.data(), 1, 2, true, &model, false, false, 0);
        benchmark::DoNotOptimize(f.out.data());
    };
    // Eight frames before the timing, their outputs hashed: the label shows whether two builds
    // compute the same bits.
    benchrig::OutputHash hash;
    for (int i = 0; i < 8; ++i) {
        frame();
        hash.Add(f.out.data(), f.out.size());
    }
    hash.Label(state, "ClipProcessComposite_E-" + std::to_string(state.range(0)) + "_threaded-" +
                          std::to_string(state.range(1)) + "_order-" + std::to_string(order) + "_rf-" +
                          std::to_string(state.range(3)) + "_sse2-" + std::to_string(state.range(4)));
    timed(state, frame, (1 << order) / 2);
    sse2_enabled.store(saved);
    avx2_enabled.store(saved_avx2);
}
BENCHMARK(BM_ClipProcessComposite)
    ->ArgNames({"E", "threaded", "order", "rf", "sse2"})
    ->ArgsProduct({{6, 12, 17, 20}, {0, 1}, {11, 12}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ChannelDelayProcess(benchmark::State& state) {
    Frame f;
    ChannelDelaySettings settings;
    settings.on = 1;
    settings.delay = 0.5f;
    std::unique_ptr<ChannelDelay<true>> d(new ChannelDelay<true>(&settings));
    uint8_t flag = 0;
    timed(state, [&] {
        std::copy(f.input.begin(), f.input.end(), f.frame.begin());
        d->Process(&f.context, f.frame.data(), 2, flag);
        benchmark::DoNotOptimize(f.frame.data());
    });
}
BENCHMARK(BM_ChannelDelayProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
