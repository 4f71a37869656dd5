// The encoders of stream formats 1 to 3: EncodeBlock of 408 samples per channel (one block of
// 10.625 ms at the codec's 38.4 kHz), with the packet's bit accounting after it, over a programme
// of tones, noise and silence. Argument 0: the worker shares the caller's core; 1: the worker runs
// on a second core. Counters: block_time, the wall-clock time of one block; realtime_factor, the
// block's 10.625 ms over that time (its inverse is the share of real time). Budgets: format 3 at
// most 0.35 ms with the worker on the caller's core, formats 1 and 2 at most 1.4 ms; with the
// worker on a second core at most 60 % of those.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/encoder.h"

namespace {

constexpr uint64_t kBlock = 8192;
constexpr uint64_t kCount = 408;
constexpr double kBlockMs = 10.625;

// Two CPUs this process may use (the same one twice when it has one).
void two_cpus(int& first, int& second) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    first = second = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) {
            if (first < 0)
                first = c;
            else if (second < 0)
                second = c;
        }
    if (second < 0) second = first;
}

void pin(pthread_t thread, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(thread, sizeof set, &set);
}

template <class T, int W>
void BM_EncodeBlock(benchmark::State& state, int format, uint32_t rate) {
    const bool secondCore = state.range(0) != 0;
    auto core = std::make_unique<QuillexCore>(192000, 2040);
    auto encoder = Encoder<T, W>::Create(core.get());
    if (!encoder) {
        state.SkipWithError("no encoder");
        return;
    }
    cpu_set_t saved;
    pthread_getaffinity_np(pthread_self(), sizeof saved, &saved);
    int a = 0, b = 0;
    two_cpus(a, b);
    pin(pthread_self(), a);
    pin(encoder->WorkerHandle(), secondCore ? b : a);

    uint8_t reset[36];
    encoder->WriteResetState(reset);
    encoder->SetStreamFormat(format);
    encoder->Configure(rate, false, false, 1, 0, false);
    // Two seconds of material: tones with noise, full-scale noise, a quiet passage.
    const uint64_t length = 2 * 38400;
    std::vector<float> material(3 * length);
    std::mt19937 random(126);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (uint64_t i = 0; i < length; ++i) {
        const double t = double(i) / 38400.0;
        const int part = int(t * 4.0) % 4;
        double l = 0.3 * std::sin(2 * 3.14159265358979 * 440.0 * t) + 0.05 * noise(random);
        double r = 0.3 * std::sin(2 * 3.14159265358979 * 660.0 * t) + 0.05 * noise(random);
        if (part == 2) l = 0.5 * noise(random), r = 0.5 * noise(random);
        if (part == 3) l *= 0.01, r *= 0.01;
        material[i] = float(l);
        material[length + i] = float(r);
        material[2 * length + i] = float(0.5 * (l - r));
    }
    std::vector<float> input(3 * kBlock, 0.0f);
    std::vector<int32_t> codes(3 * kBlock);
    uint64_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) std::memcpy(&input[k * kBlock], &material[k * length + at], kCount * sizeof(float));
        at = at + 2 * kCount <= length ? at + kCount : 0;
        float energy = 0;
        uint64_t codeCount = 0;
        benchmark::DoNotOptimize(encoder->EncodeBlock(input.data(), codes.data(), kCount, energy, codeCount));
        // About two bits per code: the accounting keeps the steps in the range of the rate.
        encoder->ReportPacket(kCount * 1000000 / 38400, int32_t(3 * kCount / 4), int32_t(codeCount), codeCount, energy);
    }
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    state.counters["block_time"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Audio time coded per second of wall-clock time: 1 / the share of a core's real time.
    state.counters["realtime_factor"] = benchmark::Counter(kBlockMs * 1e-3, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["second_core"] = secondCore && a != b ? 1 : 0;
}

void BM_EncodeBlockFormat1(benchmark::State& state) { BM_EncodeBlock<double, 0>(state, 1, 320); }
void BM_EncodeBlockFormat2(benchmark::State& state) { BM_EncodeBlock<double, 0>(state, 2, 320); }
void BM_EncodeBlockFormat3(benchmark::State& state) { BM_EncodeBlock<float, 4>(state, 3, 320); }

}  // namespace

BENCHMARK(BM_EncodeBlockFormat1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EncodeBlockFormat2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EncodeBlockFormat3)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
