// The codec's whole encoding loop per block: the host's write of 2040 records into the input
// ring, the encoding thread's decimation, RDS section, encoding, packing, the packetiser's Write
// and the redundancy group (k = 16, m = 4), until the block is done; every codec thread and the
// caller on one core. Counters: block_time (mean), p99_ms, realtime_factor (10.625 ms over the
// mean block time). Budgets: formats 3 and 0 at least 20 times real time, format 3's 99th
// percentile at most 0.53 ms; formats 1 and 2 at least 6 times real time.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/audio_source.h"
#include "codec/transport/vxp_sender.h"

namespace {

constexpr uint32_t kBlock = 2040;
constexpr double kBlockMs = 10.625;

void BM_EncodingLoop(benchmark::State& state) {
    const int32_t format = int32_t(state.range(0));
    const int cpu = std::max(0, sched_getcpu());
    cpu_set_t saved, one;
    pthread_getaffinity_np(pthread_self(), sizeof saved, &saved);
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);

    auto core = std::make_unique<QuillexCore>(192000, 2040);
    auto& settings = core->Settings();
    settings.SetInt(QuillexIntKey::StreamFormat, format);
    settings.SetInt(QuillexIntKey::Bitrate, 320);
    settings.SetInt(QuillexIntKey::FecDataPackets, 16);
    settings.SetInt(QuillexIntKey::FecRedundancyPackets, 4);
    settings.SetInt(QuillexIntKey::CpuMask, int32_t(1u << (cpu & 31)));
    core->ApplyLoggerPlacement();
    CounterRandom random(5);
    auto sender = std::make_unique<VXPSender>(*core, random);
    auto source = std::make_unique<AudioSource>(sender.get(), core.get());

    // Tones over noise with the pilot's phase and an RDS-like square wave.
    std::vector<AudioFrame> records(kBlock);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    uint64_t index = 0;
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        for (AudioFrame& f : records) {
            const double t = double(index++) / 192000.0;
            f.channel1 = float(0.3 * std::sin(2 * M_PI * 440 * t) + 0.05 * noise(rng));
            f.channel2 = float(0.3 * std::sin(2 * M_PI * 660 * t) + 0.05 * noise(rng));
            f.channel3 = float(0.1 * std::sin(2 * M_PI * 3000 * t) + 0.02 * noise(rng));
            f.pilotPhase = float(std::fmod(19000.0 * t, 1.0));
            f.rds = std::sin(2 * M_PI * 1187.5 * t) > 0 ? 0.05f : -0.05f;
            f.level = 1.0f;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const uint64_t done = source->BlocksDone();
        source->WriteSamples(records.data(), kBlock);
        while (source->BlocksDone() == done) std::this_thread::yield();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    source.reset();
    sender.reset();
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    std::sort(times.begin(), times.end());
    double mean = 0;
    for (double t : times) mean += t;
    mean /= double(std::max<size_t>(1, times.size()));
    state.counters["block_ms"] = mean;
    state.counters["p99_ms"] = times.empty() ? 0.0 : times[std::min(times.size() - 1, size_t(0.99 * double(times.size())))];
    state.counters["realtime_factor"] = mean > 0 ? kBlockMs / mean : 0.0;
}

}  // namespace

BENCHMARK(BM_EncodingLoop)->Arg(3)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
