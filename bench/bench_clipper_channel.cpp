// Channel clipper: the clip and limit primitives per sample at N = 4,096 (plain and four-wide
// members, counter s_per_sample), and the analysis plus bass step of one channel at N = 4,096
// with a hop of 2,048 (counter hop_fraction: time per frame over the hop's duration, 42.7 ms at
// 48 kHz), and the column step at N = 256, 1,024 and 4,096 (hop N / 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kN = 4096;
constexpr float kFs = 48000.0f;

struct Data {
    std::vector<float> v, t, ex, src, bins, ref;
    explicit Data(int k) {
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-2.0f, 2.0f), th(0.1f, 1.0f);
        v.resize(k * kN + 8);
        src.resize(k * kN + 8);
        ex.assign(k * kN + 8, 0.0f);
        t.resize(kN);
        bins.resize(kN + 8);
        ref.resize(kN + 8);
        for (auto& x : src) x = d(gen);
        for (auto& x : t) x = th(gen);
        for (auto& x : bins) x = d(gen);
        for (auto& x : ref) x = std::fabs(d(gen));
    }
};

template <class F>
void run(benchmark::State& state, int entries, Data& d, F f) {
    for (auto _ : state) {
        std::copy(d.src.begin(), d.src.begin() + entries, d.v.begin());
        f();
        benchmark::DoNotOptimize(d.v.data());
    }
    // Seconds per sample (the time of one frame, copy included, over its entries).
    state.counters["s_per_sample"] = benchmark::Counter(double(state.iterations()) * entries,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#define PAIR(name, k, call_plain, call_vec)                                                  \
    void BM_##name(benchmark::State& state) {                                                \
        Data d(k);                                                                           \
        if (state.range(0)) run(state, k * kN, d, [&] { call_vec; });                        \
        else run(state, k * kN, d, [&] { call_plain; });                                     \
    }                                                                                        \
    BENCHMARK(BM_##name)->Arg(0)->Arg(1);

PAIR(ClipTwoSided, 1, clip_two_sided(kN, d.v.data(), d.t.data(), 1.0f, 0.9f, 0.8f),
     clip_two_sided_vec(kN, d.v.data(), d.t.data(), 1.0f, 0.9f, 0.8f))
PAIR(ClipTwoSidedX4, 4, clip_two_sided_x4(kN, d.v.data(), d.t.data(), 1.0f, 0.9f, 0.8f),
     clip_two_sided_x4_vec(kN, d.v.data(), d.t.data(), 1.0f, 0.9f, 0.8f))
PAIR(FoldBackX4, 4, fold_back_clip_x4(kN, d.v.data(), d.t.data(), 1.0f, 0.3f),
     fold_back_clip_x4_vec(kN, d.v.data(), d.t.data(), 1.0f, 0.3f))
PAIR(RangeClipSoftX4, 4,
     range_clip_soft_x4(d.v.data(), d.t.data(), d.ex.data(), 0, 4 * kN, 1.0f, 0.9f, 0.8f, 0.8f),
     range_clip_soft_x4_vec(d.v.data(), d.t.data(), d.ex.data(), 0, 4 * kN, 1.0f, 0.9f, 0.8f, 0.8f))
PAIR(RangeClipSoft, 1, range_clip_soft(d.v.data(), d.t.data(), 0, kN, d.ex.data(), 1.0f, 0.9f, 0.8f, 0.8f),
     range_clip_soft_vec(d.v.data(), d.t.data(), 0, kN, d.ex.data(), 1.0f, 0.9f, 0.8f, 0.8f))
PAIR(BandLimitReference, 1, band_limit_reference(kN, d.v.data(), d.bins.data(), 0.8f),
     band_limit_reference_vec(kN, d.v.data(), d.bins.data(), 0.8f))
PAIR(BandLimitBins, 1, band_limit_scalar(kN, d.v.data(), d.ref.data(), 0.8f),
     band_limit_complex(kN, d.v.data(), d.ref.data(), 0.8f))

struct ChannelRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kN);
    ChainContext context;
    std::unique_ptr<Clip1Ch> ch{new Clip1Ch()};
    std::vector<float> bass_part = std::vector<float>(kN + 8), threshold = bass_part, high = bass_part,
                       low = bass_part, spread = bass_part, spectrum = bass_part, frame = std::vector<float>(kN);
    explicit ChannelRig(int order = 12) {
        init_fft_specs();
        const int n = 1 << order;
        context.scratchPool = pool.get();
        context.frameSize = n;
        context.overlap = n / 2;
        context.tail = n / 2;
        context.fftOrder = order;
        context.sampleRate = kFs;
        context.chainWindows = windows;
        context.SetFrame(false);
        ch->SetFrame(&context, windows, nullptr);
        ch->bass_part = bass_part.data();
        ch->bass_threshold = threshold.data();
        ch->bass_envelope_high = high.data();
        ch->bass_envelope_low = low.data();
        ch->spread_buffer = spread.data();
        ch->harmonic_spread = 1.0f;
        ch->gap_fill_short = ch->gap_fill_long = 1.0f;
        for (int i = 0; i < kN; ++i)
            frame[i] = float(30000.0 * std::sin(2 * M_PI * 60.0 * i / kFs) + 8000.0 * std::sin(2 * M_PI * 2100.0 * i / kFs) +
                             3000.0 * std::sin(2 * M_PI * 7300.0 * i / kFs));
    }
    ~ChannelRig() {
        free_chain_windows(windows);
        release_fft_specs();
    }
};

void BM_ChannelAnalyzeAndProcess(benchmark::State& state) {
    ChannelRig r;
    int32_t o1, o2, o3, o4;
    float o5;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r.ch->Analyze(r.spectrum.data(), r.frame.data(), r.frame.data(), &o1, &o2, &o3, &o4, &o5);
        r.ch->Process(r.spectrum.data(), 0.0f);
        benchmark::DoNotOptimize(r.threshold.data());
    }
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (2048.0 / kFs);
}
BENCHMARK(BM_ChannelAnalyzeAndProcess)->Unit(benchmark::kMillisecond);

// The bin limit with neighbour spread plus the block envelope of one channel and frame at
// N = 4,096 and 48 kHz (width 17, every bin a neighbour candidate). hop_fraction: time per frame
// over the hop's duration (42.7 ms).
void BM_LimitAndSpreadWithEnvelope(benchmark::State& state) {
    ChannelRig r;
    r.ch->Reset();
    r.ch->SetFrame(&r.context, r.windows, nullptr);
    r.ch->tone_width = 17.0f;
    std::fill(r.ch->tone_mask, r.ch->tone_mask + Clip1Ch::kMaxBins, 1);
    std::vector<float> bins(kN + 8), z(kN + 8), bound(kN + 8), ref(kN / 2 + 1), X(kN + 8), q(kN), v(kN), y(kN);
    std::copy(r.frame.begin(), r.frame.end(), bins.begin());
    fft_forward_inplace(fft_specs[11], bins.data(), nullptr);
    for (int k = 0; k <= kN / 2; ++k) {
        const float m = std::hypot(bins[2 * k], bins[2 * k + 1]);
        bound[2 * k] = bound[2 * k + 1] = 0.7f * m + 1.0f;
        ref[k] = m + 1e-8f;
    }
    for (int i = 0; i < kN; ++i) {
        q[i] = 0.4f * r.frame[i] * r.ch->frame_window[i];
        v[i] = (i > 1500 && i < 2000 ? 1.0f : 0.3f) * r.frame[i] * r.ch->frame_window[i];
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::copy(bins.begin(), bins.end(), z.begin());
        r.ch->LimitAndSpread(z.data(), bound.data(), ref.data(), kN, false);
        std::copy(v.begin(), v.end(), y.begin());
        r.ch->Envelope(v.data(), X.data(), q.data(), v.data(), y.data());
        benchmark::DoNotOptimize(z.data());
        benchmark::DoNotOptimize(y.data());
    }
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (2048.0 / kFs);
}
BENCHMARK(BM_LimitAndSpreadWithEnvelope)->Unit(benchmark::kMicrosecond);

// The column step of one channel (analysis, one low-band pass, final clip) at strictness 10;
// arguments: transform order (N = 256, 1,024, 4,096), the stages ahead of the iterations (0
// none, 1 the intermodulation protection with its highs envelope, 2 that and the pre-limiter in
// blocks of 512) and the kernels (sse2 1: the four-wide ones, as the program selects them on this
// processor; 0: the plain ones) and the gap stages (0: none; 1: the reset's two gap stages and two
// lead stages, at N = 4,096 with the four-wide kernels). A reset turns the gap stages and the
// protection on, so every stage is set here. hop_fraction: time per frame over the duration of a
// hop of N / 2.
void BM_ColumnStep(benchmark::State& state) {
    const int order = int(state.range(0)), n = 1 << order;
    ChannelRig r(order);
    r.ch->Reset();
    r.ch->SetFrame(&r.context, r.windows, nullptr);
    r.ch->strictness = 10;
    r.ch->lowband_passes = 1;
    r.ch->imd_protection = state.range(1) != 0;
    r.ch->highs_protection_reps = 3;
    r.ch->prelimiter_on = state.range(1) == 2;
    r.ch->prelimiter_bands = 9;
    if (state.range(3) == 0) r.ch->gap_stages = r.ch->gap_lead_stages = r.ch->gap_bass_stages = 0;
    std::vector<float> out(n), spectrum(4224);
    const bool saved = sse2_enabled.load();
    sse2_enabled.store(state.range(2) != 0 && cpu_has_sse2());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r.ch->ColumnStep(spectrum.data(), r.frame.data(), r.frame.data(), out.data(), false);
        benchmark::DoNotOptimize(out.data());
    }
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    sse2_enabled.store(saved);
    state.counters["hop_fraction"] = per / (double(n / 2) / kFs);
}
void column_step_args(benchmark::internal::Benchmark* b) {
    for (int order : {8, 10, 12})
        for (int stages : {0, 1, 2})
            for (int sse2 : {1, 0}) b->Args({order, stages, sse2, 0});
    for (int stages : {0, 1, 2}) b->Args({12, stages, 1, 1});
}
BENCHMARK(BM_ColumnStep)
    ->ArgNames({"order", "stages", "sse2", "gap"})
    ->Apply(column_step_args)
    ->Unit(benchmark::kMillisecond);

}  // namespace
