// Processing framework: the stage hand-off between two workers, the job round trip to a job
// thread, and the RF analyser's cost per spectrum at 192 kHz.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/fft_table.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/analysis/rf.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Two workers on two slots pass the stage value back and forth: each iteration is two hand-offs.
// wake_ns is the one-way time from a post to the waiter running again.
void BM_StageHandOff(benchmark::State& state) {
    ProcessingChain chain;
    chain.InitStages(2);
    chain.SetWorkerSlot(0, 0);
    chain.SetWorkerSlot(1, 1);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> postedAt{0};
    std::atomic<int64_t> wakeSum{0};
    std::atomic<int64_t> wakes{0};
    const int iterations = static_cast<int>(state.max_iterations);
    std::thread other([&] {
        for (int i = 0; i < iterations && !stop.load(std::memory_order_relaxed); ++i) {
            chain.WaitStage(1, 100 + 2 * i);
            wakeSum.fetch_add(now_ns() - postedAt.load(std::memory_order_relaxed), std::memory_order_relaxed);
            wakes.fetch_add(1, std::memory_order_relaxed);
            chain.PostStage(1, 102 + 2 * i);
        }
    });
    int i = 0;
    for (auto _ : state) {
        postedAt.store(now_ns(), std::memory_order_relaxed);
        chain.PostStage(0, 101 + 2 * i);
        chain.WaitStage(0, 101 + 2 * i);
        ++i;
    }
    stop.store(true);
    chain.StopStages();
    other.join();
    state.counters["wake_ns"] = wakes.load() ? static_cast<double>(wakeSum.load()) / wakes.load() : 0.0;
}
BENCHMARK(BM_StageHandOff)->UseRealTime()->Iterations(200000);

// A job handed to the worker's job thread and waited for (go, run nothing, done).
void BM_JobRoundTrip(benchmark::State& state) {
    ProcessingChain chain;
    chain.StartJobThread(0, 1, nullptr);
    for (auto _ : state) {
        chain.SubmitJob(0, 0);
        chain.WaitJob(0);
    }
}
BENCHMARK(BM_JobRoundTrip)->UseRealTime();

// One spectrum of the RF analyser: 3072 samples of a 192 kHz multiplex (one hop).
void BM_RfSpectrum192k(benchmark::State& state) {
    init_fft_specs();
    {
        Rf rf(nullptr);
        rf.sampleRate = 192000.0f;
        int k = 0;
        for (auto _ : state) {
            for (int i = 0; i < 3072; ++i, ++k)
                rf.AddSample(static_cast<float>(20000.0 * std::sin(0.4908738521 * k)));
        }
        state.counters["spectra"] = rf.Spectra();
    }
    release_fft_specs();
}
BENCHMARK(BM_RfSpectrum192k)->Unit(benchmark::kMicrosecond);

}  // namespace
