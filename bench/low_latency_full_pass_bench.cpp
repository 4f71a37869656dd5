// Low-latency framework: a full pass of chain A (stages 4 to 34) with every switch of the run on,
// at 48 kHz, order 7 (128-sample frame, 32-sample hop) and order 8 (256-sample frame, 64-sample
// hop), on 1 to 3 workers, with stand-in blocks (blocks:0, every block call a no-op entry of the
// call table, so the chain's own work is timed) and with the blocks as built (blocks:1). The
// figures are the workers' own pass durations (set-up to end of pass) from their timing records
// (the last 256 passes of each worker): median and p99, and the median's share of one hop; over
// all 10,000 passes of the row, those that took longer than their worker's hops (late_passes;
// warmup_late: those among the 64 passes before the row). Where the late passes went: the stage
// that was longest in most of them (late_stage), their mean time in it and every pass's mean time
// in it (late_stage_us, stage_mean_us), and how many of them the worker slept in (waited for a
// hand-off: late_slept) or lost its processor in (late_preempted), and how many took longer than
// the hops in the worker's own processor time (late_own): the others were late because the
// thread was kept from running, not for the pass's own work. pass_max_us is the row's longest
// pass by the stage clock, max_hop_share the same against the worker's hops; row_p50_us and
// row_p99_us the median and p99 of every measured pass by that clock. pass_faults counts the minor
// page faults of the workers during their passes, late_faulted the late passes with one.
// The warm-up's first late pass (the first passes after a start): its number among its worker's
// passes (warmup_late_pass, -1: none), the stage longest in it and its time there
// (warmup_late_stage, warmup_late_stage_us), its own processor time and minor page faults
// (warmup_late_own_us, warmup_late_faults); warmup_first_us is worker 0's first pass; start_us the
// framework's start with the blocks' preparation for the row's geometry.
// ORLAVEX_BENCH_STAGE_TIMES=<file> keeps worker 0's stage times of every pass (below).
// reverb:0 leaves the stereo reverb out: its room response (61,440 taps) convolves in pieces, a
// few spectrum products every pass and a 1,024-point transform pair every 12th at order 7.
// A pass of 2 or 3 workers includes its waits for the predecessor's stages (on one core, the other
// workers' passes); the benchmark's real time is the feeding thread's time per block.
// BM_LowLatencyReverbChange: the order-7 row on one worker with the blocks and the reverb, its
// room length changed every `every` blocks, each change a new room response while the passes run.
// BM_LowLatencySteadyLoop: the machine's own slow stretches and interruptions, fixed work of
// about one pass timed as the passes are (below).
// BM_LowLatencyOutputSection: stages 29, 30 and 34 alone on worker 0's blocks at order 7 with
// every output switch on and two output passes (bypass mode 6), per pass and as a share of the
// 32-sample hop. BM_LowLatencyStages21To28: stages 21 to 28 with both multiband
// compressors (as built), emphasis time constants above 0 unlinked (four emphasis applications),
// the old wideband compressor, per pass and as a share of the 32-sample hop; argument 1 counts the
// run's own work only (the compressors are left out, the emphasis applications and the wideband
// pairing stay).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

#include "dsp/common/scratch.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "low_latency_bench_rig.h"
#include "output_hash.h"

namespace {

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void every_switch_on(LowLatencyRunSwitches& s) {
    s.hearAndDifference = 1;
    s.dehummer = s.zivirazid = s.dequantizer = s.fmHiss = s.noiseGate = s.highpass = 1;
    s.mainLowpass = s.secondLimit = 1;
    s.preFilter = s.stereoCorrection = s.stereoBoost = s.stereoImage = s.stereoDelay = s.stereoReverb = 1;
    s.channelDelay = s.naturalDynamics = s.autoEq = s.microphone = 1;
    LowLatencyLevelSwitches& l = s.level;
    l.lowLevelBoost = l.agc = l.preAgcLinked = l.agcMultiband = l.agcAlternate = l.bassAgc = 1;
    l.postAgc1 = l.postAgc2 = l.equalizer = l.bassEq = l.highsExciter = 1;
    LowLatencyMultibandSwitches& m = s.multiband;
    m.multiband1 = m.multiband2 = m.link = 1;
    m.emphasis1 = m.emphasis2 = 50.0f;
    LowLatencyOutputSwitches& o = s.output;
    o.outputEmphasis = o.deemphasis = o.workerStereo = o.midSide = o.outputDelay = 1;
    o.force = 1;
    o.outputGain = 0.9f;
    o.emphasis.custom = o.emphasis.d4Custom = o.emphasis.d5Custom = 1;
    o.emphasis.customTimeConstant = o.emphasis.d4TimeConstant = o.emphasis.d5TimeConstant = 50.0f;
}

void no_block(void*, LowLatencyStageRun&, const LowLatencyCall&) {}

// Where the late passes spend their time: the probes stamp each stage as a worker enters it, and
// at the end of each pass the time from one stage's entry to the next is its stage's. A pass
// longer than its worker's hops adds its stage times to the late figures, and the stage that took
// longest in it is counted; so is whether the worker slept during it (a hand-off it waited for)
// or was taken off its processor (another thread of the machine ran there), and whether its own
// processor time was over the hops too.
struct StageClock {
    static constexpr int kStages = 100;
    using Clock = std::chrono::steady_clock;
    // What one worker's passes gave; each worker writes only its own (read once the threads
    // are joined).
    struct Totals {
        double lateSeconds[kStages] = {};
        double allSeconds[kStages] = {};
        int64_t lateLongest[kStages] = {};
        int64_t passes = 0, late = 0, slept = 0, preempted = 0, own = 0;
        int64_t faults = 0, lateFaulted = 0;  // minor page faults over the passes; late passes with one
        double longest = 0.0;  // seconds: the longest pass
        std::vector<float> passSeconds;  // every measured pass's time (room made before the row)
        // The warm-up's passes, each: its time, the stage longest in it and its time there, its
        // own processor time and its minor page faults.
        struct Warm {
            double seconds = 0.0, stageSeconds = 0.0, cpu = 0.0;
            int stage = 0;
            long faults = 0;
        };
        static constexpr int kWarmPasses = 64;
        Warm warm[kWarmPasses];
        int warmPasses = 0;
    };
    struct Worker {
        Clock::time_point last{};
        int stage = -1;
        double seconds[kStages] = {};
        long slept = 0, preempted = 0;  // the thread's context switches at the pass's start
        long faults = 0;                // the thread's minor page faults at the pass's start
        int cpu0 = -1;                  // the processor the pass started on
        double cpu = 0.0;               // the thread's processor time at the pass's start
        Totals totals;
    };
    Worker workers[kLowLatencyWorkers];
    double lateAbove = 0.0;  // seconds: a pass longer than this is late
    // Passes count from the row's first measured pass on (the warm-up's are left out).
    std::atomic<bool> counting{false};
    // With ORLAVEX_BENCH_STAGE_TIMES naming a file, worker 0's measured passes each keep their
    // stage times there (a row of kStages floats in microseconds, then the pass's own processor
    // time, its minor faults and the processor it started on, native byte order): bench/tools/stage_times.py gives each stage's
    // distribution and the passes that stand out. Room for the rows is made before the passes.
    static constexpr int kRecordColumns = kStages + 3;
    std::vector<float> record;
    size_t recorded = 0;

    void Enter(int w, int stage) {
        Worker& k = workers[w];
        const Clock::time_point now = Clock::now();
        if (k.stage >= 0) k.seconds[k.stage] += std::chrono::duration<double>(now - k.last).count();
        k.stage = stage;
        k.last = now;
    }
    static rusage Switches() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return u;
    }
    static double ThreadSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }
    void Start(int w) {
        workers[w].cpu = ThreadSeconds();
        const rusage u = Switches();
        workers[w].slept = u.ru_nvcsw;
        workers[w].preempted = u.ru_nivcsw;
        workers[w].faults = u.ru_minflt;
        workers[w].cpu0 = sched_getcpu();
        Enter(w, 1);
    }
    void Finish(int w) {
        Worker& k = workers[w];
        Enter(w, 0);
        const rusage u = Switches();
        const double cpu = ThreadSeconds() - k.cpu;
        double total = 0.0;
        int longest = 0;
        for (int s = 1; s < kStages; ++s) {
            total += k.seconds[s];
            if (k.seconds[s] > k.seconds[longest]) longest = s;
        }
        Totals& t = k.totals;
        if (!counting.load(std::memory_order_relaxed) && t.warmPasses < Totals::kWarmPasses)
            t.warm[t.warmPasses++] = {total, k.seconds[longest], cpu, longest, u.ru_minflt - k.faults};
        if (counting.load(std::memory_order_relaxed)) {
            ++t.passes;
            if (t.passSeconds.size() < t.passSeconds.capacity()) t.passSeconds.push_back(float(total));
            const long faults = u.ru_minflt - k.faults;
            t.faults += faults;
            if (w == 0 && (recorded + 1) * kRecordColumns <= record.size()) {
                float* row = record.data() + recorded++ * kRecordColumns;
                for (int s = 0; s < kStages; ++s) row[s] = float(k.seconds[s] * 1e6);
                row[kStages] = float(cpu * 1e6);
                row[kStages + 1] = float(faults);
                row[kStages + 2] = float(k.cpu0);
            }
            t.longest = std::max(t.longest, total);
            const bool isLate = total > lateAbove;
            if (isLate) {
                ++t.late;
                ++t.lateLongest[longest];
                if (u.ru_nvcsw > k.slept) ++t.slept;
                if (u.ru_nivcsw > k.preempted) ++t.preempted;
                if (cpu > lateAbove) ++t.own;
                if (faults > 0) ++t.lateFaulted;
            }
            for (int s = 0; s < kStages; ++s) {
                t.allSeconds[s] += k.seconds[s];
                if (isLate) t.lateSeconds[s] += k.seconds[s];
            }
        }
        for (double& x : k.seconds) x = 0.0;
        k.stage = -1;
    }
    static void OnEntry(void* c, int w, int stage) { static_cast<StageClock*>(c)->Enter(w, stage); }
    static void OnPost(void* c, int w, int stage) {
        auto* clock = static_cast<StageClock*>(c);
        if (stage == 1) clock->Start(w);
        else if (stage == kStageFinished) clock->Finish(w);
    }
    // The stage that was longest in most late passes, the late passes' mean time in it and the
    // mean time of every pass in it (microseconds), and how the late passes were kept.
    void Report(benchmark::State& state) const {
        Totals all;
        for (const Worker& k : workers) {
            const Totals& t = k.totals;
            for (int s = 0; s < kStages; ++s) {
                all.lateSeconds[s] += t.lateSeconds[s];
                all.allSeconds[s] += t.allSeconds[s];
                all.lateLongest[s] += t.lateLongest[s];
            }
            all.passes += t.passes;
            all.late += t.late;
            all.slept += t.slept;
            all.preempted += t.preempted;
            all.own += t.own;
            all.faults += t.faults;
            all.lateFaulted += t.lateFaulted;
            all.longest = std::max(all.longest, t.longest);
        }
        int s = 1;
        for (int k = 1; k < kStages; ++k)
            if (all.lateLongest[k] > all.lateLongest[s]) s = k;
        state.counters["late_stage"] = all.late ? double(s) : -1.0;
        state.counters["late_stage_us"] = all.late ? all.lateSeconds[s] / double(all.late) * 1e6 : 0.0;
        state.counters["stage_mean_us"] = all.passes ? all.allSeconds[s] / double(all.passes) * 1e6 : 0.0;
        state.counters["late_slept"] = double(all.slept);
        state.counters["late_preempted"] = double(all.preempted);
        state.counters["late_own"] = double(all.own);
        state.counters["late_faulted"] = double(all.lateFaulted);
        state.counters["pass_faults"] = double(all.faults);
        state.counters["pass_max_us"] = all.longest * 1e6;
        state.counters["max_hop_share"] = all.longest / lateAbove;
        // Over every measured pass by the stage clock (pass_p50_us and pass_p99_us are the
        // workers' last 256 passes).
        std::vector<double> every;
        for (const Worker& k : workers)
            for (float x : k.totals.passSeconds) every.push_back(double(x) * 1e6);
        state.counters["row_p50_us"] = percentile(every, 0.5);
        state.counters["row_p99_us"] = percentile(every, 0.99);
        const Totals::Warm* late = nullptr;
        int lateIndex = -1;
        for (const Worker& k : workers)
            for (int i = 0; i < k.totals.warmPasses; ++i)
                if (k.totals.warm[i].seconds > lateAbove && (!late || i < lateIndex)) {
                    late = &k.totals.warm[i];
                    lateIndex = i;
                }
        state.counters["warmup_late_pass"] = double(lateIndex);
        state.counters["warmup_late_stage"] = late ? double(late->stage) : -1.0;
        state.counters["warmup_late_stage_us"] = late ? late->stageSeconds * 1e6 : 0.0;
        state.counters["warmup_late_faults"] = late ? double(late->faults) : 0.0;
        state.counters["warmup_late_own_us"] = late ? late->cpu * 1e6 : 0.0;
        const Totals& first = workers[0].totals;
        state.counters["warmup_first_us"] = first.warmPasses ? first.warm[0].seconds * 1e6 : 0.0;
    }
    // passes: the row's blocks (a pass still running as the row starts counts in it too).
    void Keep(int64_t passes) {
        passes += 64;
        for (Worker& k : workers) k.totals.passSeconds.reserve(size_t(passes));
        if (std::getenv("ORLAVEX_BENCH_STAGE_TIMES")) record.assign(size_t(passes) * kRecordColumns, 0.0f);
    }
    void Write() const {
        const char* path = std::getenv("ORLAVEX_BENCH_STAGE_TIMES");
        if (!path || !recorded) return;
        FILE* f = std::fopen(path, "wb");
        if (!f || std::fwrite(record.data(), sizeof(float), recorded * kRecordColumns, f) != recorded * kRecordColumns)
            std::fprintf(stderr, "could not write the stage times to %s\n", path);
        if (f) std::fclose(f);
    }
};

// With ORLAVEX_BENCH_BLOCK_TIMES set, every block call of the row is timed: per stage, block (its
// number in LowLatencyBlock) and first key, the mean time of a call and the calls per pass, on
// standard error at the row's end, the largest share of the pass first (two clock reads a call).
// Each worker's first pass (the first after the start) is kept apart: its calls over 20 us, with
// the minor page faults each took (a thread's fault count read around every call of that pass).
struct BlockClock {
    static constexpr int kBlocks = 64, kKeys = 4, kStages = 40;
    struct Entry {
        double seconds = 0.0;
        int64_t calls = 0;
    };
    // Each worker writes only its own entries (read once the threads are joined).
    Entry entries[kLowLatencyWorkers][kStages][kBlocks][kKeys] = {};
    std::atomic<bool>* counting = nullptr;
    const StageClock* stages = nullptr;  // whose warm-up count tells a worker's first pass
    struct FirstCall {
        double us;
        int stage, block, key;
        long faults;
    };
    static constexpr int kFirstCalls = 256;
    FirstCall first[kLowLatencyWorkers][kFirstCalls] = {};
    int firstCalls[kLowLatencyWorkers] = {};
    static void Call(void* context, LowLatencyStageRun& run, const LowLatencyCall& c) {
        auto* clock = static_cast<BlockClock*>(context);
        const int w = std::clamp(run.worker, 0, kLowLatencyWorkers - 1);
        const bool firstPass = clock->stages->workers[w].totals.warmPasses == 0;
        const long faults = firstPass ? StageClock::Switches().ru_minflt : 0;
        const auto t0 = std::chrono::steady_clock::now();
        low_latency_real_call(nullptr, run, c);
        if (firstPass) {
            const double us = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e6;
            if (us > 20.0 && clock->firstCalls[w] < kFirstCalls)
                clock->first[w][clock->firstCalls[w]++] = {us, int(c.stage), int(c.block), int(c.key[0]),
                                                           StageClock::Switches().ru_minflt - faults};
        }
        if (!clock->counting->load(std::memory_order_relaxed)) return;
        Entry& e = clock->entries[w][std::clamp(int(c.stage), 0, kStages - 1)][std::clamp(int(c.block), 0, kBlocks - 1)]
                                 [std::clamp(int(c.key[0]), 0, kKeys - 1)];
        e.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++e.calls;
    }
    void Print(const std::string& row, int64_t passes) const {
        struct Line {
            double us;
            int stage, block, key;
            double perPass;
        };
        std::vector<Line> lines;
        for (int s = 0; s < kStages; ++s)
            for (int b = 0; b < kBlocks; ++b)
                for (int k = 0; k < kKeys; ++k) {
                    Entry e;
                    for (const auto& w : entries) {
                        e.seconds += w[s][b][k].seconds;
                        e.calls += w[s][b][k].calls;
                    }
                    if (e.calls > 0)
                        lines.push_back({e.seconds / double(e.calls) * 1e6, s, b, k, double(e.calls) / double(passes)});
                }
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.us * a.perPass > b.us * b.perPass; });
        std::fprintf(stderr, "%s: block calls (stage, block, key: mean us a call, calls a pass)\n", row.c_str());
        for (const Line& l : lines)
            std::fprintf(stderr, "  stage %d block %d key %d: %.2f us, %.2f\n", l.stage, l.block, l.key, l.us, l.perPass);
        for (int w = 0; w < kLowLatencyWorkers; ++w) {
            if (!firstCalls[w]) continue;
            std::fprintf(stderr, "%s: worker %d's first pass, calls over 20 us (stage, block, key: us, minor faults)\n",
                         row.c_str(), w);
            for (int i = 0; i < firstCalls[w]; ++i) {
                const FirstCall& f = first[w][i];
                std::fprintf(stderr, "  stage %d block %d key %d: %.1f us, %ld\n", f.stage, f.block, f.key, f.us, f.faults);
            }
        }
    }
};

// One full-pass row; changeEvery > 0: the reverb's room length moves between 15 and 15.5 m every
// changeEvery blocks of the measured ones (an operator's change on air: the room is built anew).
void full_pass(benchmark::State& state, int order, int threads, bool realBlocks, bool reverb, int changeEvery,
               int periodFrames = 0) {
    // The kernels as the program selects them at start-up on this processor (four-wide, and
    // eight-wide where it has AVX2), whatever rows ran before in this process.
    detect_cpu();
    init_fft_specs();
    {
        auto settings = std::make_unique<AudioSubchainSettings>();
        settings->SetDefaults(true);
        auto chain = std::make_unique<ProcessingChain>();
        chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
        auto fw = std::make_unique<Framework>();
        every_switch_on(fw->lowLatencySwitches);
        fw->lowLatencySwitches.stereoReverb = reverb ? 1 : 0;
        if (!realBlocks) fw->lowLatencyCalls.call = &no_block;
        const int frame = 1 << order, hop = frame / 4;
        auto stages = std::make_unique<StageClock>();
        stages->lateAbove = double(hop) / 48000.0 * double(std::max(threads, 1));
        auto blockClock = std::getenv("ORLAVEX_BENCH_BLOCK_TIMES") && realBlocks ? std::make_unique<BlockClock>() : nullptr;
        if (blockClock) {
            blockClock->counting = &stages->counting;
            blockClock->stages = stages.get();
            fw->lowLatencyCalls.call = &BlockClock::Call;
            fw->lowLatencyCalls.context = blockClock.get();
        }
        fw->stageProbe = &StageClock::OnEntry;
        fw->postProbe = &StageClock::OnPost;
        fw->stageProbeContext = stages.get();
        LowLatencyFrameSettings f;
        f.fftOrder = order;
        f.inputFrame = f.frame = f.frame2 = frame;
        f.inputOverlap = f.overlap = f.overlap2 = frame - hop;
        f.mode = 1;
        // Started as the engine starts it, with the geometry it runs at: start_us is the start
        // with the blocks' preparation for it (on the starting thread, before the first block).
        const auto startedAt = std::chrono::steady_clock::now();
        fw->StartLowLatency(chain.get(), threads, &f);
        const double startUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - startedAt).count();
        // A block is the whole input frame of each channel, one frame apart.
        std::vector<float> in(size_t(2) * frame);
        uint32_t seed = 1;
        for (float& x : in) x = float(int((seed = seed * 1664525u + 1013904223u) >> 17) - 16384);
        for (int i = 0; i < 64; ++i) fw->FeedBlockLowLatency(in.data(), nullptr, frame, f);
        const int64_t warmupLate = fw->LatePassesLowLatency();
        stages->Keep(state.max_iterations);
        stages->counting.store(true, std::memory_order_relaxed);
        float& roomLength = settings->stereoReverb.room[0];
        const float lengths[2] = {roomLength, roomLength + 0.5f};
        int64_t blocks = 0, changes = 0;
        // Paced: the blocks of one sound-card period fed together at the period's moment, as the
        // program's input arrives, so that the worker waits between periods as it does there.
        const int perPeriod = periodFrames > 0 ? std::max(periodFrames / hop, 1) : 0;
        const auto period = std::chrono::nanoseconds(int64_t(double(periodFrames) / 48000.0 * 1e9));
        auto due = std::chrono::steady_clock::now();
        int inPeriod = 0;
        for (auto _ : state) {
            if (perPeriod > 0 && inPeriod++ % perPeriod == 0) {
                std::this_thread::sleep_until(due);
                due += period;
            }
            if (changeEvery > 0 && ++blocks % changeEvery == 0)
                std::atomic_ref<float>(roomLength).store(lengths[++changes & 1], std::memory_order_relaxed);
            benchmark::DoNotOptimize(fw->FeedBlockLowLatency(in.data(), nullptr, frame, f));
        }
        fw->StopLowLatency();
        // The output rings after the fixed number of blocks: the label shows whether two builds
        // compute the same bits.
        benchrig::OutputHash hash;
        for (int kind = 0; kind < kLowLatencyOutputKinds; ++kind)
            if (const float* ring = fw->RingLowLatency(kind)) hash.Add(ring, size_t(kLowLatencyRingFrames) * 2);
        const std::string row = "LowLatencyFullPass_order-" + std::to_string(order) + "_workers-" +
                                std::to_string(threads) + "_blocks-" + std::to_string(int(realBlocks)) +
                                (reverb ? "" : "_reverb-0") +
                                (periodFrames > 0 ? "_paced-" + std::to_string(periodFrames) : std::string()) +
                                (changeEvery > 0 ? "_change-" + std::to_string(changeEvery) : std::string());
        hash.Label(state, row);
        if (blockClock) blockClock->Print(row, int64_t(state.iterations()));
        std::vector<double> pass;
        for (int w = 0; w < threads; ++w)
            for (float d : fw->WorkerLowLatency(w).timing.durations)
                if (d > 0.0f) pass.push_back(double(d) * 1e6);
        const double hopUs = double(hop) / 48000.0 * 1e6;
        state.counters["hop_us"] = hopUs;
        state.counters["pass_p50_us"] = percentile(pass, 0.5);
        state.counters["pass_p99_us"] = percentile(pass, 0.99);
        state.counters["hop_share"] = percentile(pass, 0.5) / hopUs;
        state.counters["passes"] = double(fw->PassesLowLatency());
        // Passes longer than the hops their worker had (one per worker), over the row's measured
        // passes; warmup_late those of the 64 passes before them (the first passes of a start).
        state.counters["late_passes"] = double(fw->LatePassesLowLatency() - warmupLate);
        state.counters["warmup_late"] = double(warmupLate);
        state.counters["start_us"] = startUs;
        if (changeEvery > 0) state.counters["changes"] = double(changes);
        stages->Report(state);
        stages->Write();
        fw.reset();
        chain.reset();
    }
    release_fft_specs();
}
void BM_LowLatencyFullPass(benchmark::State& state) {
    full_pass(state, int(state.range(0)), int(state.range(1)), state.range(2) != 0, state.range(3) != 0, 0);
}

// The one-worker rows fed as the program is fed: a sound-card period of `period` frames at a time,
// each at its moment in real time, instead of block after block as fast as the worker takes them.
// The worker then waits between periods, as the program's does; the unpaced rows keep it busy
// throughout, and the kernel gives its own waiting work (disk completions, per-core statistics)
// a share of such a core by preempting the real-time thread.
void BM_LowLatencyFullPassPaced(benchmark::State& state) {
    full_pass(state, int(state.range(0)), 1, true, state.range(1) != 0, 0, int(state.range(2)));
}

// The order-7 row on one worker with the blocks as built and the reverb on, its room changed every
// `every` blocks: late_passes counts the late passes with the changes.
void BM_LowLatencyReverbChange(benchmark::State& state) { full_pass(state, 7, 1, true, true, int(state.range(0))); }

BENCHMARK(BM_LowLatencyFullPassPaced)
    ->ArgNames({"order", "reverb", "period"})
    ->ArgsProduct({{7}, {0, 1}, {128}})
    ->Iterations(10000)
    ->UseRealTime();

BENCHMARK(BM_LowLatencyReverbChange)->ArgName("every")->Arg(1000)->Arg(200)->Arg(50)->Iterations(10000)->UseRealTime();

BENCHMARK(BM_LowLatencyFullPass)
    ->ArgNames({"order", "workers", "blocks", "reverb"})
    ->ArgsProduct({{7, 8}, {1, 2, 3}, {0, 1}, {1}})
    ->Args({7, 1, 1, 0})
    ->Args({8, 1, 1, 0})
    ->Iterations(10000)
    ->UseRealTime();

// The machine alone: a fixed piece of work of about one pass's length, timed 10,000 times on the
// row's cores. kib:0 is a chain of dependent multiply-adds in registers (no memory, no system
// call); kib:N sums the floats of an N KiB buffer over and over (N above the core's own cache:
// the shared cache and memory the other cores use too). Where these times show the full pass's
// slow stretches and spikes, those are the machine's (the hypervisor's other guests, its
// interrupts, the other cores' traffic), not the blocks' work. The counters are the full pass's:
// p50, p99 and largest time over all runs, how many took longer than the 667 us hop, and how many
// were more than a fifth over the median (the full pass's slow stretches are about half over).
void BM_LowLatencySteadyLoop(benchmark::State& state) {
    const int64_t steps = state.range(0);
    const size_t floats = size_t(state.range(1)) * 256;
    std::vector<float> memory(floats, 1.0f);
    std::vector<double> times;
    times.reserve(size_t(state.max_iterations));
    double x = 1.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (floats) {
            float sum[8] = {};
            for (int64_t k = 0; k < steps; ++k)
                for (size_t i = 0; i < floats; i += 8)
                    for (int j = 0; j < 8; ++j) sum[j] += memory[i + j];
            for (float v : sum) x += double(v) * 1e-30;
        } else {
            double a = x, b = 0.5;
            for (int64_t i = 0; i < steps; ++i) {
                a = a * 0.999999 + 1e-9;
                b = b * 0.999998 + a * 1e-12;
            }
            x = a + b * 1e-30;
        }
        benchmark::DoNotOptimize(x);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double hopUs = 32.0 / 48000.0 * 1e6;
    const double p50 = percentile(times, 0.5);
    state.counters["pass_p50_us"] = p50;
    state.counters["pass_p99_us"] = percentile(times, 0.99);
    state.counters["pass_max_us"] = percentile(times, 1.0);
    state.counters["late_passes"] = double(std::count_if(times.begin(), times.end(), [&](double t) { return t > hopUs; }));
    state.counters["slow_passes"] = double(std::count_if(times.begin(), times.end(), [&](double t) { return t > 1.2 * p50; }));
}
// About 340 us (kib:0) and 370 us (kib:4096) a run on the 2.45 GHz AMD EPYC these rows were
// measured on.
BENCHMARK(BM_LowLatencySteadyLoop)
    ->ArgNames({"steps", "kib"})
    ->Args({73000, 0})
    ->Args({3, 4096})
    ->Iterations(10000)
    ->UseRealTime();

// Times the given stages of one pass per iteration on fresh noise (the refill is not timed);
// the counters give the median and p99 per pass and the median's share of the 32-sample hop.
// claimPairs: the pass holds the run scratch buffer of stage 12.
void time_stages(benchmark::State& state, LowLatencyBenchRig& rig, std::initializer_list<int> stages, bool claimPairs) {
    uint32_t seed = 3;
    std::vector<double> passes;
    passes.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < LowLatencyBenchRig::kFrame; ++i)
                rig.buffers[size_t(c) * LowLatencyBenchRig::kStride + i] =
                    float(int((seed = seed * 1664525u + 1013904223u) >> 17) - 16384);
        LowLatencyStageRun run = rig.Begin();
        if (claimPairs) run.runScratch2 = claim_ss(rig.stageState.pool);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s : stages) low_latency_stage(run, s);
        passes.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        low_latency_release_run_scratch(run);
        benchmark::DoNotOptimize(rig.buffers.data());
    }
    const double hopUs = 32.0 / 48000.0 * 1e6;
    state.counters["pass_p50_us"] = percentile(passes, 0.5);
    state.counters["pass_p99_us"] = percentile(passes, 0.99);
    state.counters["hop_share"] = percentile(passes, 0.5) / hopUs;
}

void BM_LowLatencyOutputSection(benchmark::State& state) {
    init_fft_specs();
    {
        auto settings = std::make_unique<AudioSubchainSettings>();
        settings->SetDefaults(true);
        LowLatencyBenchRig rig(settings.get());
        every_switch_on(rig.base.sw);
        rig.base.sw.bypass = 1;
        rig.base.sw.modeOption6 = 1;
        rig.base.sw.output.emphasis.alternativeSetup = rig.base.sw.output.emphasis.secondCustom = 1;
        rig.base.mode = low_latency_run_mode(rig.base.sw, rig.base.filters);
        rig.base.mode.lowpassLimit = 20000.0f;
        time_stages(state, rig, {29, 30, 34}, false);
    }
    release_fft_specs();
}

void without_compressors(void*, LowLatencyStageRun& r, const LowLatencyCall& c) {
    if (c.block == LowLatencyBlock::Multiband || c.block == LowLatencyBlock::OldMultiband ||
        c.block == LowLatencyBlock::Singleband)
        return;
    low_latency_real_call(nullptr, r, c);
}

void BM_LowLatencyStages21To28(benchmark::State& state) {
    init_fft_specs();
    {
        auto settings = std::make_unique<AudioSubchainSettings>();
        settings->SetDefaults(true);
        LowLatencyBenchRig rig(settings.get());
        if (state.range(0)) rig.base.calls.call = &without_compressors;
        LowLatencyMultibandSwitches& m = rig.base.sw.multiband;
        m.multiband1 = m.multiband2 = 1;
        m.emphasis1 = m.emphasis2 = 50.0f;
        rig.base.sw.wideband.oldWideband = 1;
        time_stages(state, rig, {21, 23, 22, 24, 25, 27, 28}, true);
    }
    release_fft_specs();
}
BENCHMARK(BM_LowLatencyStages21To28)->ArgName("own")->Arg(0)->Arg(1)->Iterations(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_LowLatencyOutputSection)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
