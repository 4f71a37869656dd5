#include <benchmark/benchmark.h>

#include "engine/analysis/old_samples.h"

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

// One block write of a 4096-sample frame at half overlap (the chain run's input history).
static void BM_OldSamplesWriteBlock(benchmark::State& state) {
    OldSamples ring(nullptr, nullptr, 48000, false);
    static float block[4096], curve[4096];
    for (int i = 0; i < 4096; ++i) {
        block[i] = float(i % 97);
        curve[i] = 1.0f + float(i) * 1e-4f;
    }
    for (auto _ : state) {
        ring.WriteBlock(block, 4096, 2048, curve, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_OldSamplesWriteBlock);

// The collect loop's stream append of a 2048-sample hop into a plain ring.
static void BM_OldSamplesAppend(benchmark::State& state) {
    OldSamples ring(nullptr, nullptr, 48000, false);
    static float hop[2048];
    for (int i = 0; i < 2048; ++i) hop[i] = float(i % 89);
    for (auto _ : state) {
        ring.Append(hop, 2048, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_OldSamplesAppend);
