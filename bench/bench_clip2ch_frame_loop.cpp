// The two-channel frame loop over one stereo frame at 48 kHz: N = 2,048 and 4,096, E = 6, 12 and
// 20 main iterations (spectra handed to the shaping: shaped, wide and full transforms), the full
// transform's RF option a off and on (with the RF store of the composite rig), inline and with
// the second halves and channel 1's shaping on a real job thread of the chain. Counters:
// hop_fraction = wall time per frame over the hop (N/2 samples); cpu_fraction = the process's
// CPU time per frame (both threads) over the hop. Threaded rows need two cores (taskset -c K,K+1).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "tests/support/clip2ch_job_thread.h"
#include "tests/support/clip_channel_rig.h"
#include "tests/support/composite_rig.h"

namespace {

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_Clip2ChFrameLoop(benchmark::State& state) {
    const int order = int(state.range(0)), E = int(state.range(1));
    const bool rf = state.range(2) != 0, threaded = state.range(3) != 0;
    const int N = 1 << order;
    cliptest::CompositeRig r(order, 48000.0f, 0.03f);
    cliptest::ChannelRig c0(order), c1(order);
    if (!c0.ok || !c1.ok) {
        state.SkipWithError("frame set-up failed");
        return;
    }
    Clip2Ch& e = *r.e;
    e.job_code = 41;
    e.channel_blocks[0] = c0.ch.get();
    e.channel_blocks[1] = c1.ch.get();
    std::vector<float> T(N + 8, 2.0f), Ts(N + 8, 2.0f), scratch(4224, 0.0f), curve(N, 1.0f);
    e.clip_thresholds = T.data();
    e.clip_thresholds_split = Ts.data();
    e.gap_curve[0] = e.gap_curve[1] = curve.data();
    e.frame_size = N;
    e.frame_overlap = N / 2;
    e.quality_mode = 0;
    e.shaped_mode = 1;
    std::unique_ptr<cliptest::Clip2ChJobThread> job;
    if (threaded) {
        job.reset(new cliptest::Clip2ChJobThread(&e));
        if (!job->ok) {
            state.SkipWithError("no job thread");
            return;
        }
    }
    cliptest::Pair src{N, 5, 30000.0f};
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_seconds();
    for (auto _ : state) {
        std::copy(src.l.begin(), src.l.begin() + N, c0.ch->work_buffers[0]);
        std::copy(src.r.begin(), src.r.begin() + N, c1.ch->work_buffers[0]);
        const int k = e.FrameLoop(scratch.data(), true, 0, 0, E, 1.0f, 1.0f, E / 3, 0, rf, false, false, false);
        benchmark::DoNotOptimize(e.frame_slots[k][0]);
    }
    const double hop = double(N / 2) / 48000.0;
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() / n;
    state.counters["hop_fraction"] = wall / hop;
    state.counters["cpu_fraction"] = (process_cpu_seconds() - cpu0) / n / hop;
}
BENCHMARK(BM_Clip2ChFrameLoop)
    ->ArgNames({"order", "E", "rf", "threaded"})
    ->ArgsProduct({{11, 12}, {6, 12, 20}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
