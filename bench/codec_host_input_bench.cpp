// The chain thread's share of the codec per block: QuillexEncoderHandle::WriteAudio of one
// 256-sample piece at 192 kHz (budget: 5 us at the 99th percentile, 0.4 % of the piece's
// 1.33 ms, with no allocation), and a settings pass of the bridge with nothing changed (budget
// 20 us). Counters: mean_us, p99_us, allocations (per call, on the calling thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_bridge.h"
#include "codec/encoder/external_audio_source.h"

namespace {

struct QuietLog : QuillLogger::HostLogCallback {
    void LogMessage(int32_t, const char*) override {}
} quiet_log;

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, std::vector<double>& us, long allocations) {
    std::sort(us.begin(), us.end());
    double sum = 0.0;
    for (double v : us) sum += v;
    state.counters["mean_us"] = us.empty() ? 0.0 : sum / double(us.size());
    state.counters["p99_us"] = us.empty() ? 0.0 : us[std::min(us.size() - 1, size_t(0.99 * double(us.size())))];
    state.counters["allocations"] = us.empty() ? 0.0 : double(allocations) / double(us.size());
}

void BM_HandleWriteAudio(benchmark::State& state) {
    QuillexEncoderHandle handle("", &quiet_log, 0u, 192000, 2040);
    handle.Start();
    std::vector<float> x(256);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.1f * float(i % 17);
    std::vector<double> us;
    us.reserve(1 << 20);
    long allocations = 0;
    float phase = 0.0f;
    for (auto _ : state) {
        // The host's pace: the encoding thread keeps up with a few blocks at most.
        if (handle.Source()->InputHeld() > 4 * 2040) {
            state.PauseTiming();
            while (handle.Source()->InputHeld() > 2040) std::this_thread::yield();
            state.ResumeTiming();
        }
        benchrig::thread_allocations = 0;
        benchrig::thread_counting = true;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(handle.WriteAudio(x.data(), x.data(), nullptr, x.data(), 256, phase, 0.09f));
        const auto t1 = Clock::now();
        benchrig::thread_counting = false;
        allocations += benchrig::thread_allocations;
        if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        phase += 256.0f * 19000.0f / 192000.0f;
        phase -= float(int(phase));
    }
    report(state, us, allocations);
}
BENCHMARK(BM_HandleWriteAudio)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_BridgePassNothingChanged(benchmark::State& state) {
    QuillexSettingsArea area;
    area.encoderEnabled = 1;
    area.slotEnabled[0] = 0;
    QuillexBridge bridge(&area);
    bridge.handle = new QuillexEncoderHandle("", &quiet_log, 0u, 192000, 2040);
    bridge.handle->Start();
    bridge.ApplySettings();
    std::vector<double> us;
    us.reserve(1 << 20);
    long allocations = 0;
    for (auto _ : state) {
        benchrig::thread_allocations = 0;
        benchrig::thread_counting = true;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bridge.TryApplySettings());
        const auto t1 = Clock::now();
        benchrig::thread_counting = false;
        allocations += benchrig::thread_allocations;
        if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report(state, us, allocations);
}
BENCHMARK(BM_BridgePassNothingChanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
