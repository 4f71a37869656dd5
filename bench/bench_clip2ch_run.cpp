// The stereo clipper's frame step for one stereo frame at 48 kHz, order 12 (N = 4,096, hop 2,048:
// 42.7 ms), inline (threaded 0) and with channel 1 and the second halves on a real job thread of
// the chain (threaded 1). Counters: hop_fraction = wall time per frame over the hop's duration;
// cpu_fraction = the process's CPU time per frame (both threads) over the hop's duration;
// caller_cpu_fraction = the calling thread's own share of it. The transforms clip a stereo
// composite. The threaded row needs two cores (taskset -c K,K+1) for its wall time to mean
// anything, and on a loaded machine real-time priority as well (chrt -f 10): at normal priority
// the scheduler tends to wake the job thread on the caller's own core when the others are busy,
// and the two shares then run one after the other.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/frame_median.h"
#include "dsp/clipper/stereo_clipper.h"
#include "tests/support/clip2ch_job_thread.h"
#include "tests/support/stereo_run_rig.h"

namespace {

constexpr int kOrder = 12;
constexpr double kHopSeconds = 2048.0 / 48000.0;

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The rig's engine with the composite and the frame step's settings of these rows; false (the
// row skipped) when the frame could not be set up.
bool set_up(cliptest::StereoRunRig& rig, benchmark::State& state) {
    if (!rig.ok) {
        state.SkipWithError("frame set-up failed");
        return false;
    }
    rig.UseComposite();
    auto& s = rig.e->frame_settings;
    s.iterations = 3;
    s.resynthesis = 1;
    s.resynthesis_gain = 0.3f;
    s.smoothing_count = 2;
    s.curve_band = 1;
    s.adaptive_drive = 1;
    s.extra_passes = 1;
    return true;
}

void BM_Clip2ChRun(benchmark::State& state) {
    cliptest::StereoRunRig rig(kOrder);
    if (!set_up(rig, state)) return;
    std::unique_ptr<cliptest::Clip2ChJobThread> job;
    if (state.range(0) != 0) {
        job.reset(new cliptest::Clip2ChJobThread(rig.e.get()));
        if (!job->ok) {
            state.SkipWithError("no job thread");
            return;
        }
    }
    rig.Load(false, 3);
    const std::vector<float> input[2] = {rig.frame[0], rig.frame[1]};
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double caller0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    benchrig::median_frames(state, [&] {
        for (int c = 0; c < 2; ++c) std::memcpy(rig.pair[c], input[c].data(), sizeof(float) * size_t(rig.N));
        rig.e->Run(rig.pair);
        benchmark::DoNotOptimize(rig.pair[0]);
    });
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() / n;
    state.counters["hop_fraction"] = wall / kHopSeconds;
    state.counters["cpu_fraction"] = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / n / kHopSeconds;
    state.counters["caller_cpu_fraction"] = (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - caller0) / n / kHopSeconds;
}
BENCHMARK(BM_Clip2ChRun)->ArgName("threaded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame run inline and threaded in turn on one engine (its threaded flag switched between
// the frames, the job thread woken before each threaded one), so that both see the machine as it
// is at the moment: threaded_over_inline = the median threaded frame over the median inline frame.
// On a shared machine whose load moves by more than the difference between the rows above, this
// ratio still holds still. Needs two cores and real-time priority as the threaded row above does.
void BM_Clip2ChRunPaired(benchmark::State& state) {
    cliptest::StereoRunRig rig(kOrder);
    if (!set_up(rig, state)) return;
    cliptest::Clip2ChJobThread job(rig.e.get());
    if (!job.ok) {
        state.SkipWithError("no job thread");
        return;
    }
    rig.Load(false, 3);
    const std::vector<float> input[2] = {rig.frame[0], rig.frame[1]};
    std::vector<double> ms[2];
    for (auto& m : ms) m.reserve(4096);
    int turn = 0;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) std::memcpy(rig.pair[c], input[c].data(), sizeof(float) * size_t(rig.N));
        rig.e->threaded = uint8_t(turn);
        if (turn == 1) {
            // The job thread woken by a hand-off that runs nothing (code 0), as the frames of the
            // threaded row find it: awake from the frame before.
            const bool posted = rig.e->PostTask(0);
            rig.e->FinishTask(posted);
        }
        const auto t0 = std::chrono::steady_clock::now();
        rig.e->Run(rig.pair);
        ms[turn].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(rig.pair[0]);
        turn ^= 1;
    }
    rig.e->threaded = 1;
    if (ms[0].empty() || ms[1].empty()) return;
    double median[2];
    for (int t = 0; t < 2; ++t) {
        auto mid = ms[t].begin() + std::ptrdiff_t(ms[t].size() / 2);
        std::nth_element(ms[t].begin(), mid, ms[t].end());
        median[t] = *mid;
    }
    state.counters["inline_ms"] = median[0];
    state.counters["threaded_ms"] = median[1];
    state.counters["threaded_over_inline"] = median[1] / median[0];
}
BENCHMARK(BM_Clip2ChRunPaired)->Unit(benchmark::kMillisecond)->UseRealTime();

// One hand-off to the job thread that runs nothing (a code without a share): the post, the job
// thread's wake-up and its completion, as every split step of the frame pays it on top of its work.
// The caller spins for `work` microseconds between the post and the wait, as a caller's own share
// would: with the job thread awake by then, the wait returns at once.
void BM_Clip2ChJobHandOff(benchmark::State& state) {
    cliptest::StereoRunRig rig(kOrder);
    cliptest::Clip2ChJobThread job(rig.e.get());
    if (!rig.ok || !job.ok) {
        state.SkipWithError("no job thread");
        return;
    }
    const auto work = std::chrono::microseconds(state.range(0));
    for (auto _ : state) {
        const bool posted = rig.e->PostTask(0);
        const auto until = std::chrono::steady_clock::now() + work;
        while (std::chrono::steady_clock::now() < until) {
        }
        rig.e->FinishTask(posted);
    }
}
BENCHMARK(BM_Clip2ChJobHandOff)->ArgName("work_us")->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
