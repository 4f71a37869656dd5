// Long FIR filter over overlapping frames at 48 kHz, F = 4,096 with a hop of 2,048 (42.7 ms):
// the reverb's room impulse (61,440 taps, block convolution, one channel), the phase equalizer's
// longest kernel (12,288 taps, block convolution, two channels), the direct form at 133 taps (one
// channel), and the room impulse with a tap-spectrum rebuild in every call. Counter hop_fraction:
// time per call over the hop's duration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace {

constexpr int kF = 4096, kC = 2048;
constexpr float kFs = 48000.0f;

template <int N>
struct FirRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kF);
    ChainContext context;
    ScratchRecord scratch;
    std::unique_ptr<ImpulseFIR<N>> fir{new ImpulseFIR<N>()};
    std::vector<float> input = std::vector<float>(2 * 4224), rows = std::vector<float>(2 * 4224);
    uint8_t toggle = 0;

    explicit FirRig(int J) {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        context.frameSize = kF;
        context.overlap = kC;
        context.tail = kC;
        context.fftOrder = 12;
        context.sampleRate = kFs;
        context.SetFrame(false);
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::vector<float> taps(size_t(J) + 1);
        for (auto& t : taps) t = d(gen) * 0.01f;
        fir->LoadTaps(taps.data(), J);
        for (auto& x : input) x = d(gen) * 1000.0f;
    }
    ~FirRig() {
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
};

template <int N>
void run(benchmark::State& state, int J, int channels, bool direct, bool newTaps = false) {
    FirRig<N> r(J);
    r.rows = r.input;
    r.fir->Process(&r.scratch, &r.context, r.rows.data(), channels, &r.toggle, direct ? 1 : 0, 0.0f);  // spectrum
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(r.rows.data(), r.input.data(), sizeof(float) * r.rows.size());
        if (newTaps) r.fir->taps_changed = 1;
        r.fir->Process(&r.scratch, &r.context, r.rows.data(), channels, &r.toggle, direct ? 1 : 0, 0.0f);
        benchmark::DoNotOptimize(r.rows.data());
    }
    const double per = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["hop_fraction"] = per / (double(kF - kC) / kFs);
}

// The reverb's room impulse: J = 61,439, one channel, block convolution at 65,536 points.
void BM_ImpulseFirRoom(benchmark::State& state) { run<16>(state, 61439, 1, false); }
BENCHMARK(BM_ImpulseFirRoom)->Unit(benchmark::kMillisecond);

// The same with new taps on every frame: the tap spectrum (65,536 points) is rebuilt each call.
void BM_ImpulseFirRoomNewTaps(benchmark::State& state) { run<16>(state, 61439, 1, false, true); }
BENCHMARK(BM_ImpulseFirRoomNewTaps)->Unit(benchmark::kMillisecond);

// The phase equalizer's longest kernel: J = 12,287, two channels, block convolution at 16,384 points.
void BM_ImpulseFirPhaseEqualizer(benchmark::State& state) { run<14>(state, 12287, 2, false); }
BENCHMARK(BM_ImpulseFirPhaseEqualizer)->Unit(benchmark::kMillisecond);

// The direct form at J = 132 (133 products per sample), one channel.
void BM_ImpulseFirDirectShort(benchmark::State& state) { run<16>(state, 132, 1, true); }
BENCHMARK(BM_ImpulseFirDirectShort)->Unit(benchmark::kMillisecond);

}  // namespace
