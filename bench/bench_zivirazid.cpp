// Zivirazid reconstruction and clip detection of one channel block at the largest block
// (4096 samples at 48 kHz). The counter block_fraction is the time per block over the block's
// duration n / fs (85.3 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/declip.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "output_hash.h"

namespace {

// Builds one block of two sines, clean and clamped, and measures two steps on it: reconstruction,
// which also needs a mask of the samples that survived clamping, and detection, which works from
// the clamped signal alone. Each benchmark keeps one channel object for its whole run, so that
// object's state passes from block to block. The FFT tables must exist before a step is called and
// are released at the end.
constexpr int kN = kDeclipMaxLength;
constexpr float kFs = 48000.0f;

struct Signal {
    std::vector<float> clean = std::vector<float>(kN), clipped = std::vector<float>(kN);
    Signal() {
        for (int t = 0; t < kN; ++t) {
            // Both tones complete whole cycles in 4,096 samples (16 and 112), so the block joins
            // its own start without a jump.
            const double v = 22000.0 * std::sin(2.0 * M_PI * 187.5 * t / kFs) + 9000.0 * std::sin(2.0 * M_PI * 1312.5 * t / kFs + 0.4);
            clean[t] = float(v);
            clipped[t] = float(std::clamp(v, -20000.0, 20000.0));
        }
    }
};

using Clock = std::chrono::steady_clock;

// Wall time per block over the block's duration.
void set_fraction(benchmark::State& state, Clock::duration spent) {
    // The floor of 1 avoids dividing by zero when no iteration ran. A mean of 8.53 ms per block
    // gives a fraction of 0.1.
    const double perBlock = std::chrono::duration<double>(spent).count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["block_fraction"] = perBlock / (kN / kFs);
}

void BM_DeclipReconstruction(benchmark::State& state) {
    init_fft_specs();
    // The vector kernels, as the program runs them where the processor has SSE2.
    const bool saved = sse2_enabled.load();
    // This flag is shared by the whole process, so the saved value is put back at the end;
    // otherwise later benchmarks would run with the setting made here.
    sse2_enabled.store(cpu_has_sse2());
    const Signal s;
    auto ch = std::make_unique<Declip1Ch>();
    ch->SetBlock(kDeclipMaxOrder, kFs);
    auto frames = std::make_unique<DeclipFrameWork>();
    std::vector<float> out(kN), copy(kN);
    const int K = int(state.range(0));
    float cap = 0.0f;
    // The first block's output and restored copy label the row (out=).
    for (int k = 0; k < kN; ++k) ch->reliable[k] = std::fabs(s.clipped[k]) < 19999.0f;
    // This call runs before the clock starts. It fixes the hashed result to the first block from a
    // fresh channel, whatever number of iterations follows.
    declip_spectral_step(ch.get(), s.clipped.data(), s.clipped.data(), out.data(), K, &cap, s.clean.data(), copy.data(),
                         frames.get(), 256, 256);
    benchrig::OutputHash hash;
    hash.Add(out.data(), size_t(kN));
    hash.Add(copy.data(), size_t(kN));
    hash.Add(&cap, 1);
    const auto start = Clock::now();
    for (auto _ : state) {
        // The mask is rebuilt for each block inside the timed span. Clamped samples sit at exactly
        // 20,000 in size, so the limit of 19,999 marks them unreliable.
        for (int k = 0; k < kN; ++k) ch->reliable[k] = std::fabs(s.clipped[k]) < 19999.0f;
        bool r = declip_spectral_step(ch.get(), s.clipped.data(), s.clipped.data(), out.data(), K, &cap, s.clean.data(),
                                      copy.data(), frames.get(), 256, 256);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
    set_fraction(state, Clock::now() - start);
    hash.Label(state, "declip_reconstruction_" + std::to_string(K));
    sse2_enabled.store(saved);
    release_fft_specs();
}
BENCHMARK(BM_DeclipReconstruction)->Arg(8)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_DeclipDetection(benchmark::State& state) {
    init_fft_specs();
    const Signal s;
    auto ch = std::make_unique<Declip1Ch>();
    ch->SetBlock(kDeclipMaxOrder, kFs);
    // The argument switches only this search; its limits and the neighbour test are set the same
    // way in both cases.
    ch->phaseSearch = state.range(0) != 0;
    ch->phaseLow = -0.5f;
    ch->phaseHigh = 0.5f;
    ch->neighbourTest = true;
    const auto start = Clock::now();
    for (auto _ : state) {
        declip_detect_clipping(ch.get(), s.clipped.data(), 25000.0f);
        benchmark::DoNotOptimize(ch->tags);
    }
    set_fraction(state, Clock::now() - start);
    release_fft_specs();
}
BENCHMARK(BM_DeclipDetection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
