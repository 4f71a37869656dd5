#include <benchmark/benchmark.h>

#include "engine/old_samples.h"

// The per-sample cost of the writer's push into a history ring.
static void BM_OldSamplesPush(benchmark::State& state) {
    OldSamples ring(nullptr, nullptr, 48000, false);
    float v = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) ring.Push(v += 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_OldSamplesPush);

// A push while a reader holds the ring.
static void BM_OldSamplesPushWithReader(benchmark::State& state) {
    OldSamples ring(nullptr, nullptr, 48000, false);
    OldSamples::ReadGuard guard(ring, 0);
    float v = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) ring.Push(v += 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_OldSamplesPushWithReader);
