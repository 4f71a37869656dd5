// The real main chain with its output path clipper (the loudness section on, the factory records)
// on one and on three processing workers, with the clipper's intermodulation protection on and
// off: the wall time per second of 48 kHz stereo audio fed. With the protection on, the worker
// sets' clippers carry its state from block to block, and each block's output paths wait until
// the block before has left its own: the rows show what that hand-over costs the three workers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"

namespace {

BlockParams params_48k_order11() {
    BlockParams p;
    p.fft_order = 11;
    p.ring_factor = 1;
    p.block = p.frame = p.ring_block = 1 << 11;
    p.block_overlap = p.frame_overlap = p.ring_overlap = p.block / 2;
    p.ring_rate = p.block_rate = p.frame_rate = p.oversampled_rate = 48000.0f;
    p.oversample_factor = 1;
    p.channels = 2;
    return p;
}

// range(0): workers; range(1): the intermodulation protection on.
void BM_OutputClipperWorkers(benchmark::State& state) {
    init_fft_specs();
    auto settings = std::make_unique<AudioSubchainSettings>();
    settings->SetDefaults(true);
    settings->clipper.bass_clip_enabled = state.range(1) ? 1 : 0;
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    chain->blockSwitches.loudness = 1;
    auto fw = std::make_unique<Framework>();
    fw->pending_params = params_48k_order11();
    fw->worker_count = int(state.range(0));
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    // A bass tone with its octave and a 1 kHz tone, near full scale: the clipper works on every block.
    std::vector<float> l(48000), r(48000);
    for (int i = 0; i < 48000; ++i) {
        const double s = double(i) / 48000.0;
        const double bass = 0.6 * std::sin(2.0 * M_PI * 47.0 * s) + 0.35 * std::sin(2.0 * M_PI * 94.0 * s);
        const double mids = 0.3 * std::sin(2.0 * M_PI * 1000.0 * s);
        l[size_t(i)] = float(32768.0 * (bass + mids));
        r[size_t(i)] = float(32768.0 * (0.8 * bass - mids));
    }
    const float aux[2] = {0.0f, 0.0f};
    double wall = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 48000; ++i) {
            float frame[2] = {l[size_t(i)], r[size_t(i)]};
            fw->FeedSample(frame, aux);
            benchmark::DoNotOptimize(frame[0]);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++seconds;
    }
    state.counters["wall_ms_per_audio_s"] = 1000.0 * wall / double(seconds);
    fw->Stop();
    fw.reset();
    chain->Destroy();
    chain.reset();
    release_fft_specs();
}
BENCHMARK(BM_OutputClipperWorkers)
    ->ArgNames({"workers", "protection"})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
