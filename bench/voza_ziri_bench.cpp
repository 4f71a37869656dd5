// The Voza Ziri band stage, and the Voza Ziri and Sub Bass Boost procedure in the main chain.
//
// The band stage on one stereo frame at 48 kHz with N = 4,096 and a hop of 2,048 samples
// (42.7 ms): a 55 Hz bass under noise, the default band record (per-bin allowance on). The frame
// is only read, so every call sees the same frame. Counter hop_fraction: time per call over the
// hop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frame_bench_rig.h"
#include "dsp/bass/bass_in_your_face.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"

namespace {

void BM_VozaZiriStage(benchmark::State& state) {
    benchrig::StereoFrameRig rig;
    for (int i = 0; i < benchrig::kF; ++i) {
        const float bass = 12000.0f * std::sin(6.2831853f * 55.0f * float(i) / benchrig::kFs);
        rig.rows[size_t(i)] = (bass + rig.input[size_t(i)]) * rig.windows->window[i];
        rig.rows[size_t(benchrig::kRow + i)] = (0.8f * bass + rig.input[size_t(benchrig::kRow + i)]) * rig.windows->window[i];
    }
    BassInYourFaceBandSettings band;
    std::unique_ptr<BassInYourFace_Wideband> stage{new BassInYourFace_Wideband(&band)};
    std::vector<float> output(2 * benchrig::kRow, 0.0f);
    benchrig::timed(state, benchrig::kHop, [&] {
        stage->Process(&rig.scratch, &rig.context, rig.rows.data(), output.data(), 2, &rig.toggle);
        benchmark::DoNotOptimize(output.data());
    });
}
BENCHMARK(BM_VozaZiriStage)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The real main chain (default settings, every block switch off, inline run) fed one hop of a
// 55 Hz tone under noise per iteration at 48 kHz, N = 4,096: Arg 0 with nothing on, Arg 1 with
// both Voza Ziri widebands and the Sub Bass Boost (stand-in equalizer and compressor) at
// placement 0. The difference of the two hop_fraction figures is the procedure's share.
void BM_VozaZiriSubBassInChain(benchmark::State& state) {
    init_fft_specs();
    auto settings = std::make_unique<AudioSubchainSettings>();
    settings->SetDefaults(true);
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    const bool on = state.range(0) != 0;
    chain->blockSwitches.wideband1 = on;
    chain->blockSwitches.wideband2 = on;
    chain->blockSwitches.subBass = on;
    settings->singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = 0;
    auto fw = std::make_unique<Framework>();
    BlockParams p;
    p.fft_order = 12;
    p.ring_factor = 1;
    p.block = p.frame = p.ring_block = 4096;
    p.block_overlap = p.frame_overlap = p.ring_overlap = 2048;
    p.ring_rate = p.block_rate = p.frame_rate = p.oversampled_rate = benchrig::kFs;
    p.oversample_factor = 1;
    p.channels = 2;
    fw->pending_params = p;
    fw->worker_count = 0;
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    std::vector<float> signal(2048 * 16);
    benchrig::StereoFrameRig noise;
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 12000.0f * std::sin(6.2831853f * 55.0f * float(i) / benchrig::kFs) + noise.input[i % noise.input.size()];
    size_t t = 0;
    const float aux[2] = {0.0f, 0.0f};
    auto hop = [&] {
        for (int i = 0; i < 2048; ++i, ++t) {
            float frame[2] = {signal[t % signal.size()], 0.8f * signal[t % signal.size()]};
            fw->FeedSample(frame, aux);
        }
    };
    for (int i = 0; i < 8; ++i) hop();  // the chain's start-up blocks
    benchrig::timed(state, benchrig::kHop, hop);
    fw->Stop();
    fw.reset();
    chain->Destroy();
    chain.reset();
    release_fft_specs();
}
BENCHMARK(BM_VozaZiriSubBassInChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
