// Per-block costs of the chain's frame converters and of the voice detector, at the default
// geometry (ring frames of 16,384 at 176.4 kHz, chain frames of 4,096 at 44.1 kHz, half overlap).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/resampler/downsample_block.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/common/chain_context.h"
#include "engine/chain_blocks/dft_block.h"
#include "platform/fft_table.h"
#include "dsp/common/scratch.h"

namespace {

ChainContext framing(int size, int order, float rate) {
    ChainContext c;
    c.frameSize = size;
    c.fftOrder = order;
    c.sampleRate = rate;
    c.hop = size / 2;
    return c;
}

void fill(std::vector<float>& v, int stride, int n) {
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) v[size_t(c) * stride + i] = float(8000.0 * std::sin(0.013 * i + c));
}

// Two channels from the ring rate down to the chain rate: one call per block.
void BM_DftBlockRunDecimateBy4(benchmark::State& state) {
    init_fft_specs();
    {
        std::unique_ptr<DownsampleBlock> block(new DownsampleBlock());
        std::vector<float> arena(1 << 16);
        block->AttachWorkerContext(arena.data());
        ChainContext in = framing(16384, 14, 176400.0f), rs = framing(4096, 12, 44100.0f), ch = rs;
        std::vector<float> planes(2 * kDownsamplePlaneStride), out(2 * kDownsampleBlockStride);
        for (auto _ : state) {
            state.PauseTiming();
            fill(planes, kDownsamplePlaneStride, 16384);
            state.ResumeTiming();
            dft_block_run(block.get(), &in, &rs, &ch, planes.data(), 2, out.data());
            benchmark::DoNotOptimize(out.data());
        }
    }
    release_fft_specs();
}
BENCHMARK(BM_DftBlockRunDecimateBy4)->Unit(benchmark::kMicrosecond);

// Two channels from the chain frame back up to the ring rate (output conversion).
void BM_DownsampleSetupUpBy4(benchmark::State& state) {
    init_fft_specs();
    {
        std::unique_ptr<DownsampleBlock> block(new DownsampleBlock());
        std::vector<float> arena(1 << 16);
        block->AttachWorkerContext(arena.data());
        ChainContext src = framing(4096, 12, 44100.0f), ref = src, dst = framing(16384, 14, 176400.0f);
        std::vector<float> in(2 * kDownsampleBlockStride), out(2 * kDownsamplePlaneStride);
        fill(in, kDownsampleBlockStride, 4096);
        for (auto _ : state) {
            block->Setup(&src, &ref, &dst, in.data(), out.data(), 2);
            benchmark::DoNotOptimize(out.data());
        }
    }
    release_fft_specs();
}
BENCHMARK(BM_DownsampleSetupUpBy4)->Unit(benchmark::kMicrosecond);

// One chain frame (2,048 new samples: four analysis steps) of stereo programme.
void BM_VoiceDetectionFrame(benchmark::State& state) {
    init_fft_specs();
    {
        std::unique_ptr<ScratchPool> pool(new ScratchPool());
        VoiceDetectionSettings settings;
        std::unique_ptr<VoiceDetection> block(new VoiceDetection(&settings));
        ChainContext ctx = framing(4096, 12, 44100.0f);
        ctx.scratchPool = pool.get();
        std::vector<float> frame(2 * 4224);
        fill(frame, 4224, 4096);
        for (auto _ : state) {
            block->Process(nullptr, nullptr, &ctx, frame.data(), 2);
            benchmark::DoNotOptimize(block->detection);
        }
    }
    release_fft_specs();
}
BENCHMARK(BM_VoiceDetectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
