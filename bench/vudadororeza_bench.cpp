// Vudadororeza's frame step on one stereo frame at 48 kHz with N = 4,096 and a hop of 2,048
// samples (42.7 ms, the real-time budget of a frame), in each mode: 0 the Veze Vode sine
// saturation, 1 the Vidodevez Eded rectifier, 2 the rectifier with the harmonic-removal path
// (its two extra buffers and transform). The counter "hop_share" is the time per call over the
// hop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/bass/vudadororeza.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"
#include "output_hash.h"

namespace {

void BM_VudadororezaProcess(benchmark::State& state) {
    const int mode = int(state.range(0));
    const int n = 4096, hop = 2048;
    testsupport::FrameContext frame(12, 48000.0f, n - hop);
    ScratchRecord scratch;
    scratch.fft_work = alloc_fft_work_buffer();
    std::vector<float> input(2 * 4224, 0.0f), x(2 * 4224, 0.0f);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-3000.0f, 3000.0f);
    for (int i = 0; i < n; ++i) {
        const float bass = 12000.0f * std::sin(6.2831853f * 55.0f * float(i) / 48000.0f);
        input[size_t(i)] = (bass + d(gen)) * frame.windows->window[i];
        input[size_t(4224 + i)] = (0.8f * bass + d(gen)) * frame.windows->window[i];
    }
    BassEffectSettings settings;
    settings.multiply_effect = 1.0f;
    settings.remove_harmonics = mode == 2 ? 0.5f : 0.0f;
    std::unique_ptr<Vudadororeza> block{new Vudadororeza(&settings, mode == 0 ? 0 : 1)};
    uint8_t toggle = 0;
    // The first eight calls' outputs label the row (out=).
    benchrig::OutputHash hash;
    for (int b = 0; b < 8; ++b) {
        x = input;
        block->Process(&scratch, &frame.context, x.data(), 2, &toggle, 3);
        hash.Add(x.data(), size_t(n));
        hash.Add(x.data() + 4224, size_t(n));
    }
    for (auto _ : state) {
        x = input;  // a fresh frame each call (a small part of the call)
        block->Process(&scratch, &frame.context, x.data(), 2, &toggle, 3);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * double(hop) / 48000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    hash.Label(state, "vudadororeza_" + std::to_string(mode));
    free_fft_work_buffer(scratch.fft_work);
}
BENCHMARK(BM_VudadororezaProcess)->ArgNames({"mode"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
