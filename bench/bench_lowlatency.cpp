// Low-latency framework: one block of a 128-sample frame handed to the workers, run through the
// (still empty) stages of the chain and collected into the output rings, on 1 to 3 workers.
// pass_*: the workers' own pass durations (set-up to end of pass); feed_*: the feeder's round
// trip per block (hand-over until the next slot's previous block is in the rings). hop_us is the
// time one hop of 128 frames lasts at 48 kHz: a pass must stay well below it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_LowLatencyPass(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    auto fw = std::make_unique<Framework>();
    fw->StartLowLatency(chain.get(), threads);
    LowLatencyFrameSettings f;
    f.mode = 1;
    std::vector<float> in(256, 0.25f);
    for (int i = 0; i < 64; ++i) fw->FeedBlockLowLatency(in.data(), nullptr, 128, f);
    std::vector<double> feed;
    feed.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(fw->FeedBlockLowLatency(in.data(), nullptr, 128, f));
        if (feed.size() < feed.capacity())
            feed.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    fw->StopLowLatency();
    std::vector<double> pass;
    for (int w = 0; w < threads; ++w) {
        const LowLatencyTiming& t = fw->WorkerLowLatency(w).timing;
        for (float d : t.durations)
            if (d > 0.0f) pass.push_back(double(d) * 1e6);
    }
    state.counters["hop_us"] = 128.0 / 48000.0 * 1e6;
    state.counters["pass_p50_us"] = percentile(pass, 0.5);
    state.counters["pass_p99_us"] = percentile(pass, 0.99);
    state.counters["pass_max_us"] = pass.empty() ? 0.0 : *std::max_element(pass.begin(), pass.end());
    state.counters["feed_p50_us"] = percentile(feed, 0.5);
    state.counters["feed_p99_us"] = percentile(feed, 0.99);
    state.counters["feed_max_us"] = feed.empty() ? 0.0 : *std::max_element(feed.begin(), feed.end());
    fw.reset();
    chain.reset();
}
BENCHMARK(BM_LowLatencyPass)->Arg(1)->Arg(2)->Arg(3)->Iterations(20000)->UseRealTime();

}  // namespace

// The low-latency output's safety limiter over one period of 256 stereo frames, a hot sine that
// it rides all the time (the costlier case: the gain is set on every crest).
void BM_LowLatencySafetyLimiter(benchmark::State& state) {
    std::vector<float> l(256), r(256);
    SafetyLimiter s;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) l[size_t(i)] = r[size_t(i)] = 60000.0f * std::sin(0.13f * float(i));
        s.Process(l.data(), r.data(), 256, 24576.0f, 48000.0f);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_LowLatencySafetyLimiter);
