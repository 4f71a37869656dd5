// Composite-rate limiting: the hard limiter per frame in channel mode (plain and four-times
// oversampled) and in multiplex mode, the stereo clipper's kind-3 four-times resampling round
// trip and its RF-mask limiter on a stereo block (8,161 transforms of 256 points), at N = 4,096
// and 48 kHz; the output path loop's heavy part (the path limiter twice, on the channels or on
// the multiplex, with the limiter filter between the runs, then the RF-mask limiter) and its own
// copies and gains (the two clipper
// passes' scratch copies, the path gain, the sum and difference and back, the post-clip gain and
// the sanitize pass). Counter hop_fraction: time per frame over the duration of a hop
// of 2,048 samples (42.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/hard_limit.h"
#include "dsp/clipper/stereo_clipper.h"
#include "dsp/filters/output_filter.h"
#include "engine/multiplex/mpx.h"
#include "dsp/common/scratch_record.h"
#include "engine/analysis/rf.h"
#include "engine/main_chain/stage_output_path.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"

namespace {

constexpr int kOrder = 12;
constexpr int kN = 1 << kOrder;
constexpr float kFs = 48000.0f;
constexpr int kStride = 4224;

template <class F>
void timed(benchmark::State& state, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f();
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (2048.0 / kFs);
}

std::vector<float> loud_frame(const float* reciprocal) {
    std::mt19937 gen(3);
    std::normal_distribution<float> d(0.0f, 12000.0f);
    std::vector<float> f(2 * kStride, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < kN; ++j)
            f[c * kStride + j] = (d(gen) + 30000.0f * float(std::sin(0.13 * j + c))) / reciprocal[j];
    return f;
}

struct LimiterRig : testsupport::FrameContext {
    std::unique_ptr<OutputFilter> up{new OutputFilter(-(kOrder + 4), 0, 1, nullptr, false)};
    int record = 0;
    std::unique_ptr<HardLimit> h{new HardLimit(&record)};
    int words[4] = {};
    std::unique_ptr<Mpx> mpx{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::vector<float> arena = std::vector<float>(1 << 18, 0.0f);
    LimiterRig() : FrameContext(kOrder, kFs) {
        mpx->SetFftOrder(kOrder + 2);
        mpx->rate = 4.0f * kFs;
        for (int i = 0; i < 4 * kN; ++i) {
            mpx->carrier_full[i] = float(std::sin(2.0 * M_PI * 38000.0 * i / (4.0 * kFs)));
            mpx->add_full[i] = 0.0f;
        }
    }
};

// Argument: 0 channel mode, 1 channel mode oversampled, 2 multiplex mode.
void BM_HardLimitFrame(benchmark::State& state) {
    LimiterRig r;
    const int mode = int(state.range(0));
    r.h->oversample = mode == 1 ? 1 : 0;
    const auto src = loud_frame(r.windows->reciprocal);
    std::vector<float> f(src);
    uint8_t dir = 0;
    timed(state, [&] {
        std::copy(src.begin(), src.end(), f.begin());
        r.h->Process(r.arena.data(), &r.context, f.data(), r.up.get(), 2, mode == 2, r.mpx.get(), &dir);
        benchmark::DoNotOptimize(f.data());
    });
}
BENCHMARK(BM_HardLimitFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// PrepareInput then PostProcess of kind 3 on both channels.
void BM_Clip2ChResampleRoundTrip(benchmark::State& state) {
    init_fft_specs();
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    e->SetFrame(kFs, kOrder);
    std::vector<float> l(kN), r(kN), u0(4 * kN), u1(4 * kN);
    std::mt19937 gen(1);
    std::normal_distribution<float> d(0.0f, 8000.0f);
    for (int j = 0; j < kN; ++j) l[j] = d(gen), r[j] = d(gen);
    float* in[2] = {l.data(), r.data()};
    float* up[2] = {u0.data(), u1.data()};
    timed(state, [&] {
        e->PrepareInput(3, in, up);
        e->PostProcess(3, up, in, false);
        benchmark::DoNotOptimize(l.data());
    });
    release_fft_specs();
}
BENCHMARK(BM_Clip2ChResampleRoundTrip)->Unit(benchmark::kMicrosecond);

// One call of the RF-mask limiter on an over-modulated block (the gain curve active).
void BM_Clip2ChAnalyze(benchmark::State& state) {
    LimiterRig r;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    e->mask = rf.get();
    const auto src = loud_frame(r.windows->reciprocal);
    std::vector<float> f(src);
    timed(state, [&] {
        std::copy(src.begin(), src.end(), f.begin());
        e->Analyze(&r.context, nullptr, nullptr, nullptr, f.data(), r.mpx.get(), false);
        benchmark::DoNotOptimize(f.data());
    });
}
BENCHMARK(BM_Clip2ChAnalyze)->Unit(benchmark::kMillisecond);

// Two path limiter runs with the limiter filter at f_p + 500 Hz between them, then the RF-mask
// limiter. Argument: 0 the limiter on the channels, 1 on the multiplex (the transmitter path with
// separate processing or the limiter's composite switch).
void BM_OutputPathLimiters(benchmark::State& state) {
    const bool multiplex = state.range(0) != 0;
    LimiterRig r;
    std::unique_ptr<Clip2Ch> clip2{new Clip2Ch(nullptr, 41)};
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    clip2->mask = rf.get();
    const auto src = loud_frame(r.windows->reciprocal);
    std::vector<float> f(src);
    const ScratchRecord arena{r.arena.data(), nullptr, nullptr, nullptr};
    Mpx* m = multiplex ? r.mpx.get() : nullptr;
    uint8_t toggle = 0;
    timed(state, [&] {
        std::copy(src.begin(), src.end(), f.begin());
        r.h->Process(r.arena.data(), &r.context, f.data(), r.up.get(), 2, multiplex, m, &toggle);
        r.up->sample_rate = kFs;
        r.up->Configure(kOrder, 0, 8);
        if (OutputFilterSettings* s = r.up->settings) s->lowpass_end = 15500.0f;
        r.up->Process(&arena, f.data(), 2, &toggle);
        r.h->Process(r.arena.data(), &r.context, f.data(), r.up.get(), 2, multiplex, m, &toggle);
        clip2->Analyze(&r.context, nullptr, nullptr, nullptr, f.data(), r.mpx.get(), false);
        benchmark::DoNotOptimize(f.data());
    });
}
BENCHMARK(BM_OutputPathLimiters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The loop's own copies and gains on the transmitter path with the mid/side clip and BS.412.
void BM_OutputPathOwnWork(benchmark::State& state) {
    std::vector<float> path(2 * kStride), scratch(2 * kStride);
    std::mt19937 gen(2);
    std::normal_distribution<float> d(0.0f, 8000.0f);
    for (float& x : path) x = d(gen);
    uint8_t toggle = 0;
    const float g = bs412_path_gain(60.0f, 0.9f);
    timed(state, [&] {
        scale_path(path.data(), 2, kN, g, toggle);
        copy_path(scratch.data(), path.data(), 2, kN);  // the L/R pass
        copy_path(path.data(), scratch.data(), 2, kN);
        path_sum_difference(path.data(), kN, 1.0f);
        copy_path(scratch.data(), path.data(), 2, kN);  // the main pass
        copy_path(path.data(), scratch.data(), 2, kN);
        scale_path(path.data(), 2, kN, post_clip_gain(g), toggle);
        path_sum_difference(path.data(), kN, 0.5f);
        sanitize_channels(path.data(), kStride, 2, kN);
        benchmark::DoNotOptimize(path.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_OutputPathOwnWork)->Unit(benchmark::kMicrosecond);

}  // namespace
