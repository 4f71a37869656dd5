// Long FIR filter over overlapping frames at 48 kHz, F = 4,096 with a hop of 2,048 (42.7 ms):
// the reverb's room impulse (61,440 taps, block convolution, one channel), the phase equalizer's
// longest kernel (12,288 taps, block convolution, two channels), the direct form at 133 taps (one
// channel), and the room impulse with a tap-spectrum rebuild in every call. Counter hop_fraction:
// time per call over the hop's duration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "frame_bench_rig.h"
#include "dsp/filters/impulse_fir.h"

namespace {

using namespace benchrig;

template <int Order>
struct FirRig : FrameRig {
    std::unique_ptr<ImpulseFIR<Order>> fir{new ImpulseFIR<Order>()};
    std::vector<float> input = std::vector<float>(2 * kRow), rows = std::vector<float>(2 * kRow);

    explicit FirRig(int J) {
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::vector<float> taps(size_t(J) + 1);
        for (auto& t : taps) t = d(gen) * 0.01f;
        fir->LoadTaps(taps.data(), J);
        for (auto& x : input) x = d(gen) * 1000.0f;
    }
};

template <int N>
void run(benchmark::State& state, int J, int channels, bool direct, bool newTaps = false) {
    FirRig<N> r(J);
    r.rows = r.input;
    r.fir->Process(&r.scratch, &r.context, r.rows.data(), channels, &r.toggle, direct ? 1 : 0, 0.0f);  // spectrum
    timed(state, kHop, [&] {
        std::memcpy(r.rows.data(), r.input.data(), sizeof(float) * r.rows.size());
        if (newTaps) r.fir->taps_changed = 1;
        r.fir->Process(&r.scratch, &r.context, r.rows.data(), channels, &r.toggle, direct ? 1 : 0, 0.0f);
        benchmark::DoNotOptimize(r.rows.data());
    });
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
