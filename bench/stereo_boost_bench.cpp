// The multiband stereo boost on one stereo frame at 48 kHz, at the low-latency order 7 (hop 32)
// and at order 12 (hop 1,024), with the vector and the plain band split. The real-time budget
// of a frame is its hop: 32 / 48000 s = 667 us and 1024 / 48000 s = 21.3 ms; the counter
// "hop_share" is the time per call over that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"

namespace {

void BM_StereoBoostWrapperProcess(benchmark::State& state) {
    const int order = int(state.range(0));
    const bool vector = state.range(1) != 0;
    const int n = 1 << order;
    const int hop = order == 7 ? 32 : 1024;
    init_fft_specs();
    const bool saved = sse2_enabled.load();
    sse2_enabled.store(vector);
    {
        testsupport::FrameContext frame(order, 48000.0f, n - hop, 4096);
        ScratchRecord scratch;
        scratch.fft_work = alloc_fft_work_buffer();
        std::unique_ptr<StereoBoostWrapper> boost{new StereoBoostWrapper(nullptr)};
        for (int k = 1; k <= 5; ++k) boost->bands->floor[k] = 1000.0f;
        std::vector<float> rows(2 * 4224), large(65536), input(2 * 4224);
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-8000.0f, 8000.0f);
        for (float& x : input) x = d(gen);
        for (auto _ : state) {
            // A fresh frame each call (2n floats copied, a small part of the call).
            std::copy(input.begin(), input.begin() + n, rows.begin());
            std::copy(input.begin() + 4224, input.begin() + 4224 + n, rows.begin() + 4224);
            boost->Process(&scratch, large.data(), &frame.context, rows.data());
            benchmark::DoNotOptimize(rows.data());
        }
        const double hopSeconds = double(hop) / 48000.0;
        state.counters["hop_share"] = benchmark::Counter(double(state.iterations()) * hopSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        boost.reset();
        free_fft_work_buffer(scratch.fft_work);
    }
    sse2_enabled.store(saved);
    release_fft_specs();
}
BENCHMARK(BM_StereoBoostWrapperProcess)
    ->ArgNames({"order", "vector"})
    ->Args({7, 1})
    ->Args({7, 0})
    ->Args({12, 1})
    ->Args({12, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
