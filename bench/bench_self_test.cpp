// The self-test's two sides: the measuring step of one block (stereo, 48 kHz, frames of 4,096,
// hop 2,048, a sweep being measured and its lines written), as the fraction of the hop's
// duration (counter real_time_fraction); and the sending of one stream's block at 192 kHz for
// the heaviest signals (marker, sweep, square-wave sweep), as the fraction of the block's
// duration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/selftest/self_test.h"
#include "dsp/selftest/self_test_settings.h"
#include "platform/fft_table.h"

namespace {

constexpr int kN = 4096, kHop = 2048;
constexpr double kPi = 3.14159265358979323846;

void BM_SelfTestProcess(benchmark::State& state) {
    init_fft_specs();
    SelfTestSettings settings;
    std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
    std::vector<float> window(kN), planes(2 * SelfTest::kPlaneFloats);
    for (int i = 0; i < kN; ++i) {
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * kPi * i / kN));
        planes[size_t(i)] = planes[size_t(SelfTest::kPlaneFloats + i)] = float(2048.0 * std::sin(2.0 * kPi * 997.0 * i / 48000.0));
    }
    SpectralContext set;
    set.window = window.data();
    ChainContext ring;
    ring.frameSize = kN;
    ring.hop = kHop;
    ring.fftOrder = 12;
    ring.sampleRate = 48000.0f;
    ring.spectral = &set;
    for (auto _ : state) {
        test->measuring = true;
        test->measure_code = 2;
        test->measure_time = 0.0f;
        test->measured = true;
        test->Process(nullptr, &ring, nullptr, nullptr, 2, planes.data());
        benchmark::ClobberMemory();
    }
    state.counters["real_time_fraction"] = benchmark::Counter(double(state.iterations()) * kHop / 48000.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    test.reset();
    release_fft_specs();
}
BENCHMARK(BM_SelfTestProcess)->Unit(benchmark::kMicrosecond);

// Arg: the action code sent (13 marker, 17 sweep, 23 square-wave sweep).
void BM_SelfTestGenerateBlock(benchmark::State& state) {
    const int code = int(state.range(0));
    const int step = code == 13 ? 2 : (code == 17 ? 2 : 8);
    const int position = code == 13 ? 0 : 3;
    constexpr int kFrames = 4096;
    SelfTestSettings settings;
    std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
    for (auto _ : state) {
        test->step[0] = step;
        test->action[0] = position;
        test->elapsed[0] = 0.5f;
        test->GenerateBlock(0, kFrames, kFrames, 12, 192000.0f, 2);
        benchmark::ClobberMemory();
    }
    state.counters["real_time_fraction"] = benchmark::Counter(double(state.iterations()) * kFrames / 192000.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelfTestGenerateBlock)->Arg(13)->Arg(17)->Arg(23)->Unit(benchmark::kMicrosecond);

}  // namespace
