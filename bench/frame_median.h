#pragma once
// Per-frame wall times of a bench loop and their median, reported as the counter "median_ms".
// On a shared, loaded machine the mean over a loop moves with every preemption that hits it; the
// median of its frames hardly does, which keeps a threaded row comparable with its inline row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchrig {

// Runs f once per iteration of the state's loop, timing each call, then sets "median_ms".
template <class F>
void median_frames(benchmark::State& state, F&& f) {
    std::vector<double> ms;
    ms.reserve(4096);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (ms.empty()) return;
    auto mid = ms.begin() + std::ptrdiff_t(ms.size() / 2);
    std::nth_element(ms.begin(), mid, ms.end());
    state.counters["median_ms"] = *mid;
}

}  // namespace benchrig
