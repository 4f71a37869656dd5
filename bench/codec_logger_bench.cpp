// The codec logger's producer path: one message with two arguments, from 1 and from 4 threads at
// once, the writer thread popping behind them. Each call is timed on its own (two clock reads
// included). Counters: the median and 99th percentile of all calls, of the calls whose entry was
// queued and of those dropped for a full queue (the writer idles 100 ms whenever it finds the
// queue empty, so a burst this dense is mostly dropped), the share dropped, and the allocations
// the producers made in their loops (there should be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/allocation_count.h"
#include "codec/control/quill_logger.h"

namespace {

QuillLogger::Logger* bench_logger = nullptr;

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double quantile(std::vector<int32_t>& v, double q) {
    if (v.empty()) return 0.0;
    auto at = v.begin() + std::ptrdiff_t(double(v.size() - 1) * q);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

void BM_CodecLogTwoArguments(benchmark::State& state) {
    if (state.thread_index() == 0) {
        bench_logger = new QuillLogger::Logger();
        bench_logger->SetEnabled(true);
    }
    const size_t expected = size_t(state.max_iterations);
    std::vector<int32_t> queued, dropped;
    queued.reserve(expected);
    dropped.reserve(expected);
    int32_t frame = 0;
    const long allocationsBefore = benchrig::thread_allocations;
    benchrig::thread_counting = true;
    for (auto _ : state) {
        const int64_t t0 = now_ns();
        const bool in = bench_logger->Log(QuillLogger::kWarning, "Destination {} send failed: error {}",
                                          state.thread_index(), ++frame);
        const int64_t t1 = now_ns();
        (in ? queued : dropped).push_back(int32_t(std::min<int64_t>(t1 - t0, INT32_MAX)));
    }
    benchrig::thread_counting = false;
    state.counters["allocations"] = double(benchrig::thread_allocations - allocationsBefore);
    std::vector<int32_t> all(queued);
    all.insert(all.end(), dropped.begin(), dropped.end());
    const auto avg = benchmark::Counter::kAvgThreads;
    state.counters["median_ns"] = benchmark::Counter(quantile(all, 0.5), avg);
    state.counters["p99_ns"] = benchmark::Counter(quantile(all, 0.99), avg);
    state.counters["queued_median_ns"] = benchmark::Counter(quantile(queued, 0.5), avg);
    state.counters["queued_p99_ns"] = benchmark::Counter(quantile(queued, 0.99), avg);
    state.counters["dropped_median_ns"] = benchmark::Counter(quantile(dropped, 0.5), avg);
    state.counters["dropped_share"] = benchmark::Counter(all.empty() ? 0.0 : double(dropped.size()) / all.size(), avg);
    if (state.thread_index() == 0) {
        // The other producers are done: the loop's end is shared by all threads.
        bench_logger->Stop();
        delete bench_logger;
        bench_logger = nullptr;
    }
}
BENCHMARK(BM_CodecLogTwoArguments)->Iterations(400000)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
