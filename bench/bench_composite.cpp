// FM multiplex: stage 12's synthesis plus stage 35's multiplex section for one stereo block at
// 48 kHz, FFT order 12 (16,384 composite samples, a hop of 42.7 ms), and the frame combination
// alone (plain double sideband, shaped double sideband and single sideband); the block dither.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/frameworks/framework.h"
#include "engine/multiplex/mpx.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "platform/fft_table.h"

namespace {

constexpr int kN = 4096;
constexpr int kX = 4 * kN;

int64_t fixed_clock(void*) { return 1797336030; }

struct CompositeBench {
    RdsEngine rds;
    std::unique_ptr<Framework> fw{new Framework()};
    int words[4] = {};
    std::unique_ptr<Mpx> M{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::unique_ptr<Mpx> W{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::vector<float> window = std::vector<float>(kX, 1.0f);
    std::vector<float> block = std::vector<float>(2 * kMainChannelStride);
    std::vector<float> planes[2];
    std::vector<uint8_t> arena = std::vector<uint8_t>(kMainArenaBytes);
    DownsampleBlock down;
    SpectralContext set;
    MainWorker* wk = nullptr;
    float* own[3] = {};
    DownsampleBlock* ownDown = nullptr;

    CompositeBench() {
        init_fft_specs();
        create_rds_encoder(&rds, RdsClock{&fixed_clock, nullptr}, "", false);
        rds.rds->SetPi(0xC201);
        plan_rds_sample_rates(&rds, 0, 0, 192000.0);
        fw->mpx = M.get();
        fw->rdsSettings = rds.settings;
        fw->fm_switch = 1;
        set.window = set.inverse = set.analysis = window.data();
        wk = &fw->MainWorkerAt(0);
        for (int c : {0, 1}) {
            ChainContext& x = wk->contexts[c];
            x.frameSize = kN;
            x.overlap = kN / 2;
            x.fftOrder = 12;
            x.sampleRate = 48000.0f;
        }
        for (int c : {3, 4}) {
            ChainContext& x = wk->contexts[c];
            x.frameSize = kX;
            x.overlap = kX / 2;
            x.fftOrder = 14;
            x.sampleRate = 192000.0f;
            x.spectral = &set;
        }
        own[0] = wk->output_planes[0];
        own[1] = wk->output_planes[1];
        own[2] = wk->work[0];
        ownDown = wk->downsample[2];
        for (auto& p : planes) p.assign(2 * kMainPlaneFrames, 0.0f);
        wk->output_planes[0] = planes[0].data();
        wk->output_planes[1] = planes[1].data();
        wk->work[0] = block.data();
        wk->run_params.channels = 2;
        down.AttachWorkerContext(arena.data());
        wk->downsample[2] = &down;
        CompositeState& cs = fw->Composite();
        cs.composite_on = cs.stereo_on = cs.rds_on = cs.multiplex = 1;
        cs.pilot_level = 9.0f;
        cs.rds_level = 5.0f;
        for (int i = 0; i < kN; ++i) {
            block[size_t(i)] = float(9000.0 * std::sin(0.05 * i));
            block[size_t(kMainChannelStride + i)] = float(7000.0 * std::sin(0.031 * i));
        }
    }
    ~CompositeBench() {
        wk->output_planes[0] = own[0];
        wk->output_planes[1] = own[1];
        wk->work[0] = own[2];
        wk->downsample[2] = ownDown;
        for (ChainContext& c : wk->contexts) c.spectral = nullptr;
        fw.reset();
        destroy_rds_encoder(&rds);
        release_fft_specs();
    }
};

// Without a chain the worker's Mpx is the framework's: the multiplex section combines with the
// arrays the synthesis just made. Argument 1: with the tilt emphasis (E1 at 50 us) on the
// second output.
void BM_CompositeBlockOrder12(benchmark::State& state) {
    CompositeBench b;
    CompositeState& cs = b.fw->Composite();
    cs.tilt = state.range(0) ? 1 : 0;
    cs.tilt_rc[0] = state.range(0) ? 50.0f : 0.0f;
    for (auto _ : state) {
        composite_synthesis(*b.fw, *b.wk, nullptr);
        b.fw->Composite().multiplex = 0;  // no chain: the scaling and upsampling as in the section
        transmitter_outputs(*b.fw, *b.wk, nullptr);
        b.M->CombineFrame(3, b.planes[0].data(), b.planes[0].data() + kMainPlaneFrames, kN, false);
        benchmark::DoNotOptimize(b.planes[0].data());
    }
    state.counters["hop_ms"] = 42.667;
}
BENCHMARK(BM_CompositeBlockOrder12)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CombineFrameKind3(benchmark::State& state) {
    CompositeBench b;
    composite_synthesis(*b.fw, *b.wk, nullptr);
    const int mode = int(state.range(0));
    b.M->sideband_shaping = b.M->shaping_active = mode >= 0 ? 1 : 0;
    b.M->sideband_mode = mode;
    std::vector<float> a(kX), c(kX);
    for (int i = 0; i < kX; ++i) {
        a[size_t(i)] = float(5000.0 * std::sin(0.01 * i));
        c[size_t(i)] = float(3000.0 * std::sin(0.007 * i));
    }
    std::vector<float> x = a;
    for (auto _ : state) {
        x = a;
        b.M->CombineFrame(3, x.data(), c.data(), kN, false);
        benchmark::DoNotOptimize(x.data());
    }
}
// -1: plain double sideband; 0: shaped double sideband; 4: single sideband.
BENCHMARK(BM_CombineFrameKind3)->Arg(-1)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// The composite model's own signal after the clipper's frame: the band limit of the model frame
// at 16 kHz and its overlap-add with the carried tail, at the composite rate of 192 kHz.
// Argument: the composite frame's order (13: chain frames of 2,048, a hop of 21.3 ms; 14: 4,096,
// 42.7 ms), half overlap.
void BM_CompositeModelOutput(benchmark::State& state) {
    const int order = int(state.range(0)), T = 1 << order;
    int words[4] = {};
    std::unique_ptr<Mpx> m(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    SpectralContext* windows = alloc_spectral_context(T);
    ChainContext fx;
    fx.scratchPool = pool.get();
    fx.frameSize = T;
    fx.overlap = fx.tail = T / 2;
    fx.fftOrder = order;
    fx.sampleRate = 192000.0f;
    fx.spectral = windows;
    fx.SetFrame(false);
    SpectralContext::Configure(windows, &fx, false);
    m->SetFftOrder(order);
    m->rate = fx.sampleRate;
    m->frame_context = &fx;
    m->SetCutoffHz(16000.0f);
    std::vector<float> frame(static_cast<size_t>(T), 0.0f);
    for (int i = 0; i < T; ++i) frame[size_t(i)] = float(3000.0 * std::sin(0.05 * i) + 1000.0 * std::sin(0.9 * i));
    const CompositeModelSignal signal = m->ModelSignal();
    if (signal.length != T) state.SkipWithError("no model signal");
    for (auto _ : state) {
        std::copy(frame.begin(), frame.end(), m->model_frame);
        m->BandLimitFrame();
        composite_model_overlap_add(signal);
        benchmark::DoNotOptimize(m->model_output);
    }
    state.counters["hop_ms"] = (T / 2) / 192.0;
    m->frame_context = nullptr;
    free_spectral_context(windows);
}
BENCHMARK(BM_CompositeModelOutput)->Arg(13)->Arg(14)->Unit(benchmark::kMicrosecond);

// Stage 12's block dither over a stereo block of 4,096 samples (a hop of 42.7 ms at 48 kHz).
void BM_BlockDitherStereo4096(benchmark::State& state) {
    DitherGenerator g;
    std::vector<float> block(2 * size_t(kMainChannelStride), 0.0f);
    for (auto _ : state) {
        add_block_dither(g, block.data(), kMainChannelStride, 4096, 2);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["hop_ms"] = 42.667;
}
BENCHMARK(BM_BlockDitherStereo4096)->Unit(benchmark::kMicrosecond);

}  // namespace
