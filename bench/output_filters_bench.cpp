// Output filters and the equalizer at 48 kHz, N = 4,096 (hop 42.7 ms), stereo: the output
// filter's Process, the recursive high-pass at order 8, the equalizer's Process in steady state, and the streaming band-pass per
// sample at order 13.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/multiplex/fft_bandpass_stream.h"
#include "engine/multiplex/lowpass_stream.h"
#include "platform/fft_table.h"

namespace {

struct Frames {
    Frames() {
        init_fft_specs();
        for (int i = 0; i < 2 * 4224; ++i) channels[size_t(i)] = float(std::sin(0.01 * i));
        scratch.fft_work = work.data();
    }
    ~Frames() { release_fft_specs(); }
    std::vector<float> channels = std::vector<float>(2 * 4224 + 8);
    std::vector<float> work = std::vector<float>(1 << 17);
    ScratchRecord scratch;
};

void BM_OutputFilterProcessStereo(benchmark::State& state) {
    Frames f;
    OutputFilter filter(0, false);
    filter.sample_rate = 48000.0f;
    filter.Configure(12, 0, 8);
    filter.settings->highpass_on = 1;
    uint8_t toggle = 0;
    for (auto _ : state) filter.Process(&f.scratch, f.channels.data(), 2, &toggle);
}
BENCHMARK(BM_OutputFilterProcessStereo);

// Both channels of a 4,096-frame block through one transform of 8,192 samples.
void BM_OutputFilterApplyInterleavedInPlace(benchmark::State& state) {
    Frames f;
    OutputFilter filter(0, false);
    filter.sample_rate = 48000.0f;
    filter.Configure(12, 0, 8);
    filter.AttachScratch(&f.scratch);
    filter.settings->highpass_on = 1;
    filter.settings->lowpass_end = 15000.0f;
    std::vector<float> data(2 * 4096 + 2);
    for (auto _ : state) {
        for (int i = 0; i < 2 * 4096; ++i) data[size_t(i)] = f.channels[size_t(i)];
        filter.ApplyInterleavedInPlace(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_OutputFilterApplyInterleavedInPlace);

// The recursive high-pass at order 8 on frames of 4,096 with half overlap (one frame per hop).
void BM_OutputFilterIIROrder8Stereo(benchmark::State& state) {
    Frames f;
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    context.scratchPool = pool.get();
    context.frameSize = 4096;
    context.overlap = 2048;
    context.tail = 2048;
    context.fftOrder = 12;
    context.sampleRate = 48000.0f;
    context.chainWindows = windows;
    context.SetFrame(false);
    int32_t order = 8;
    std::unique_ptr<OutputFilterIIR> filter(new OutputFilterIIR(&order));
    filter->frequency = 30.0f;
    uint8_t toggle = 0;
    for (auto _ : state) filter->Process(&context, f.channels.data(), 2, &toggle);
    free_chain_windows(windows);
}
BENCHMARK(BM_OutputFilterIIROrder8Stereo);

void BM_EqualizerProcessStereo(benchmark::State& state) {
    Frames f;
    std::unique_ptr<EqualizerSettings> settings(new EqualizerSettings());
    settings->peq.table->mode = 1;
    settings->peq.table->gains[0] = 6.0f;
    settings->peq.table->frequencies[0] = 1000.0f;
    std::unique_ptr<Equalizer> eq(new Equalizer(settings.get(), 0, 0));
    ChainContext context;
    context.fftOrder = 12;
    context.sampleRate = 48000.0f;
    uint8_t toggle = 0;
    for (auto _ : state) eq->Process(&f.scratch, &context, f.channels.data(), 2, &toggle);
}
BENCHMARK(BM_EqualizerProcessStereo);

// One second of samples at 192 kHz through one stream: the time per iteration over one second
// is the share of real time.
void BM_FftBandpassStreamSecondAt192k(benchmark::State& state) {
    Frames f;
    std::unique_ptr<LowpassStream> s(new LowpassStream(nullptr, f.work.data(), 13));
    s->sampleRate = 192000.0f;
    s->cutoff = 20000.0f;
    s->secondParam = 18000.0f;
    float x = 0.1f;
    for (auto _ : state)
        for (int i = 0; i < 192000; ++i) benchmark::DoNotOptimize(x = fft_bandpass_stream(s.get(), x) + 0.1f);
}
BENCHMARK(BM_FftBandpassStreamSecondAt192k)->Unit(benchmark::kMillisecond);

}  // namespace
