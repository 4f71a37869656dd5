// Main framework: the per-frame feed when no block is due, the pass-through main path at
// 48 kHz (FFT order 12) in CPU time per second of audio, and the collect step per block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"

namespace {

BlockParams params_48k(int order) {
    BlockParams p;
    p.fft_order = order;
    p.ring_factor = 1;
    p.block = p.frame = p.ring_block = 1 << order;
    p.block_overlap = p.frame_overlap = p.ring_overlap = p.block / 2;
    p.ring_rate = p.block_rate = p.frame_rate = p.oversampled_rate = 48000.0f;
    p.oversample_factor = 1;
    p.channels = 2;
    return p;
}

double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Frames between hand-outs only: the frames that complete a block are fed with the timer
// paused.
void BM_FeedSampleNoBlockDue(benchmark::State& state) {
    init_fft_specs();
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    const BlockParams p = params_48k(12);
    fw->pending_params = p;
    fw->worker_count = 1;
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    const int hop = p.ring_block - p.ring_overlap;
    const int batch = hop - 64;
    float frame[2] = {0.0f, 0.0f};
    const float aux[2] = {0.0f, 0.0f};
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            frame[0] = float(i);
            frame[1] = -float(i);
            fw->FeedSample(frame, aux);
        }
        benchmark::DoNotOptimize(frame[0]);
        state.PauseTiming();
        while (fw->FramesSinceBlock() != 0) fw->FeedSample(frame, aux);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fw.reset();
    chain.reset();
    release_fft_specs();
}
BENCHMARK(BM_FeedSampleNoBlockDue)->Unit(benchmark::kMicrosecond);

// One second of 48 kHz stereo through the pass-through main path (one worker): the process CPU
// time of every thread per second of audio.
void BM_MainPathPassThrough48k(benchmark::State& state) {
    init_fft_specs();
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    fw->pending_params = params_48k(12);
    fw->worker_count = int(state.range(0));
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    float frame[2] = {0.0f, 0.0f};
    const float aux[2] = {0.0f, 0.0f};
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double c0 = process_cpu_seconds();
        for (int i = 0; i < 48000; ++i) {
            frame[0] = 1000.0f * std::sin(0.01f * float(i));
            frame[1] = frame[0];
            fw->FeedSample(frame, aux);
        }
        cpu += process_cpu_seconds() - c0;
        ++seconds;
    }
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpu / double(seconds);
    const int64_t collected = fw->blocks_collected.load();
    state.counters["collect_us_per_block"] =
        collected > 0 ? double(fw->collect_ns_total.load()) / double(collected) / 1000.0 : 0.0;
    fw.reset();
    chain.reset();
    release_fft_specs();
    state.counters["blocks"] = double(collected);
}
BENCHMARK(BM_MainPathPassThrough48k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
