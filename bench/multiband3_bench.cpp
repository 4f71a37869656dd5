// The nine-band block's band split and synthesis for a stereo block of 4096 at 48 kHz, band
// compressors excluded (every band disabled: split, flat-response correction and output sum),
// as a share of the block's hop of 2048 samples; and the slowest band-table rebuild (nine
// bands, flat band tops with protection). The whole block step with nine Compressor2 bands
// (stereo 4096 at 48 kHz, unthreaded and with channel 1 on a job thread; a low-latency frame of
// 256; and with the Auto EQ level path in place of the coupling; each labelled with a hash of the
// outputs of eight blocks from a fresh block, bench/output_hash.h), the two forms of the whole
// block step timed in turn (their ratio), the coupling of the
// nine bands' gain rows, the release-gate tables and the job hand-off's round trip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "bench/frame_median.h"
#include "bench/output_hash.h"
#include "engine/frameworks/chain_stages.h"
#include "platform/fft_table.h"
#include "tests/support/frame_context.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr double kHopSeconds = 2048.0 / 48000.0;

struct Rig {
    MultibandSection rec;
    std::unique_ptr<Multiband3> block;
    std::vector<float> input, binRows, scratch, bands, levels, out;
    explicit Rig(bool flatTops) : input(2 * kRow), binRows(2 * kRow), scratch(2 * kRow), bands(18 * kRow),
                                  levels(18 * kRow), out(2 * kRow) {
        init_fft_specs();
        rec.Init(2, 2, false, false, false, false);
        rec.SetDefaults();
        rec.Bands = 9;
        for (int b = 0; b < 9; ++b) rec.Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
        rec.wavessquared = flatTops ? 1 : 0;
        rec.protect_weird_shapes = 1;
        rec.flat_frequency_response = flatTops ? 0.0f : 0.54f;
        block.reset(new Multiband3(false, &rec, 60, false, false, false));
        block->SetFftOrder(12);
        block->sampleRate = 48000.0f;
        block->bandCount = 9;
        block->inputSignal = input.data();
        block->inputSpectrum = binRows.data();
        block->bandSpectrumScratch = scratch.data();
        for (int b = 0; b < 9; ++b) {
            block->compressor2Bands[b]->bandOutput = bands.data() + b * 2 * kRow;
            block->compressor2Bands[b]->detectRowsA = levels.data() + b * 2 * kRow;
        }
        for (int i = 0; i < 4096; ++i) input[i] = input[kRow + i] = 3000.0f * std::sin(0.37f * i) + 200.0f * std::sin(0.011f * i);
        block->UpdateBandTables(nullptr);
    }
    ~Rig() { release_fft_specs(); }
};

void hop_share(benchmark::State& state) {
    state.counters["hop_share"] =
        benchmark::Counter(kHopSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Multiband3SplitSynthesisStereo9(benchmark::State& state) {
    Rig r(state.range(0) != 0);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            r.block->BandJobB(c, 0);
            for (int b = 0; b < 9; ++b) r.block->ApplyFlatResponse(c, b);
        }
        r.block->SynthesizeBands(r.out.data(), 2, nullptr, nullptr);
        r.block->FlatTopsOutput(r.out.data(), 2);
        benchmark::ClobberMemory();
    }
    hop_share(state);
}
// 0: flat response 0.54 (a correction per band), 1: flat band tops (one pass on the sum).
BENCHMARK(BM_Multiband3SplitSynthesisStereo9)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Multiband3TableRebuildWorst(benchmark::State& state) {
    Rig r(true);
    r.rec.compensate_for_band_distance = static_cast<uint8_t>(state.range(0));
    int flip = 0;
    for (auto _ : state) {
        r.rec.Drive = (flip ^= 1) ? 1.0f : 1.5f;
        r.block->UpdateBandTables(nullptr);
    }
}
// 0: band distance off (both protection limits), 1: on.
BENCHMARK(BM_Multiband3TableRebuildWorst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The coupling of the gain rows of nine Compressor2 bands, stereo 4096, through the matrix the
// default settings build (amount 0.4 per octave, both ends loosened), as a share of the hop.
void BM_Multiband3CoupleBandRows9(benchmark::State& state) {
    Rig r(false);
    Multiband3& m = *r.block;
    m.couplingActive = 1;
    m.bandCoupling = r.rec.band_coupling;
    m.compressorType = 2;
    for (int b = 0; b < 9; ++b) m.bandEnabled[b] = 1;
    m.UpdateCouplingMatrix();
    std::vector<float> coupled(18 * kRow);
    std::mt19937 g(3);
    std::uniform_real_distribution<float> gain(0.05f, 1.0f);
    for (int b = 0; b < 9; ++b) {
        Compressor2* band = m.compressor2Bands[b];
        band->decimated = 0;
        band->coupledGainRows = coupled.data() + b * 2 * kRow;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kRow; ++i) band->bandGainRow[c][i] = gain(g);
    }
    for (auto _ : state) {
        m.CoupleBandRows(2);
        benchmark::ClobberMemory();
    }
    for (int b = 0; b < 9; ++b) m.compressor2Bands[b]->coupledGainRows = nullptr;
    hop_share(state);
}
BENCHMARK(BM_Multiband3CoupleBandRows9)->Unit(benchmark::kMicrosecond);

// The release-gate tables of a stereo block of 4096 (overlap 2048): 0 one channel after the
// other, 1 both side by side as the block step runs them.
void BM_Multiband3GateTablesStereo(benchmark::State& state) {
    MultibandSection rec;
    rec.Init(2, 2, false, false, false, false);
    rec.SetDefaults();
    rec.gate_threshold_hard = 2.0f;
    rec.gate = 400.0f;
    std::unique_ptr<Multiband3> m(new Multiband3(false, &rec, 60, false, false, false));
    m->SetFftOrder(12);
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    context.chainWindows = windows;
    testsupport::set_frame_geometry(context, 4096, 2048, 48000.0f);
    std::vector<float> x(2 * kRow), table(2 * kRow);
    std::mt19937 g(7);
    std::normal_distribution<float> d(0.0f, 100.0f);
    for (float& v : x) v = d(g);
    m->bandBinTable = table.data();
    const bool pair = state.range(0) != 0;
    for (auto _ : state) {
        if (pair) {
            m->GateTable(&context, x.data(), 0, 2, 0.97f);
        } else {
            m->GateTable(&context, x.data(), 0, 1, 0.97f);
            m->GateTable(&context, x.data(), 1, 1, 0.97f);
        }
        benchmark::ClobberMemory();
    }
    m->bandBinTable = nullptr;
    free_chain_windows(windows);
    hop_share(state);
}
BENCHMARK(BM_Multiband3GateTablesStereo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The chain's job thread of worker 0 running channel 1 of the block's jobs (its job base).
struct JobThread {
    std::unique_ptr<ChainStages> stages{new ChainStages()};
    Multiband3JobSlot slot;
    explicit JobThread(Multiband3* b) {
        stages->InitStages(4);
        stages->SetJobTarget(b->jobCodeBase, &Multiband3::RunJob, b);
        stages->StartJobThread(0, 1, nullptr);
        ChainJob& j = stages->Job(0, 1);
        slot = {j.thread.load(), &j.go, &j.done, &j.jobCode, &j.failed};
    }
    ~JobThread() { stages->StopStages(); }
};

// Nine Compressor2 bands compressing a stereo noise block, with the chain context of frame n.
struct ProcessRig {
    MultibandSection rec;
    std::unique_ptr<Multiband3> block;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows;
    ChainContext context;
    ScratchRecord work;
    std::vector<float> input, rows;
    Multiband3JobSlot slots[2];
    std::unique_ptr<JobThread> job;
    int frame;
    // autoEq: the equaliser layout, whose block runs the Auto EQ level path (with the abrupt-change
    // protection of the defaults) in place of the coupling.
    // natural: the natural dynamics block at its defaults instead (wideband compressor bands).
    ProcessRig(int n, int overlap, bool threaded, bool autoEq = false, bool natural = false)
        : windows(alloc_chain_windows(4096)), input(2 * kRow), rows(2 * kRow), frame(n) {
        init_fft_specs();
        if (natural) {
            rec.InitVizuror();
            rec.SetDefaults();
            block.reset(new Multiband3(true, &rec, 20, false, false, false));
        } else {
            rec.Init(2, 2, false, autoEq, false, false);
            rec.SetDefaults();
            rec.Bands = 9;
            for (int b = 0; b < 9; ++b) rec.Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
            for (int b = 0; b < 9; ++b) rec.bands[b]->threshold = 2000.0f;
            block.reset(new Multiband3(false, &rec, 60, false, false, false));
        }
        block->threaded = threaded ? 1 : 0;
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        testsupport::set_frame_geometry(context, n, overlap, 48000.0f);
        std::mt19937 g(5);
        std::normal_distribution<float> d(0.0f, 6000.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) input[c * kRow + i] = d(g);
        if (threaded) {
            job.reset(new JobThread(block.get()));
            slots[1] = job->slot;
        }
    }
    ~ProcessRig() {
        job.reset();
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Run() {
        rows = input;
        block->Process(&work, job ? slots : nullptr, &context, rows.data(), 2);
    }
};

// The hash of both channels' outputs of eight blocks from a fresh rig.
void LabelOutputs(benchmark::State& state, bool threaded, bool autoEq, const std::string& row) {
    benchrig::OutputHash hash;
    ProcessRig r(4096, 2048, threaded, autoEq);
    for (int i = 0; i < 8; ++i) {
        r.Run();
        for (int c = 0; c < 2; ++c) hash.Add(r.rows.data() + c * kRow, size_t(r.frame));
    }
    hash.Label(state, row);
}

void RunProcessStereo9(benchmark::State& state, bool autoEq, const std::string& row) {
    const bool threaded = state.range(0) != 0;
    {
        ProcessRig r(4096, 2048, threaded, autoEq);
        r.Run();
        benchrig::median_frames(state, [&] {
            r.Run();
            benchmark::ClobberMemory();
        });
    }
    hop_share(state);
    LabelOutputs(state, threaded, autoEq, row + (threaded ? "_threaded" : ""));
}
void BM_Multiband3ProcessStereo9(benchmark::State& state) { RunProcessStereo9(state, false, "multiband3_stereo9"); }
void BM_Multiband3ProcessStereo9AutoEq(benchmark::State& state) {
    RunProcessStereo9(state, true, "multiband3_stereo9_autoeq");
}
// 0: both channels on the calling thread, 1: channel 1 on the job thread (wall time).
BENCHMARK(BM_Multiband3ProcessStereo9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Multiband3ProcessStereo9AutoEq)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both forms of the block step in turn on the same data: two instances with the same settings,
// one unthreaded and one with channel 1 on the job thread, so that both see the machine as it is
// at the moment. warm 1: each timed block follows an untimed block of its own instance, as in the
// rows above (its data in the caches as far as they hold it, the job thread in the state its
// previous block left it); warm 0: the two instances' blocks strictly alternate, so that each
// block finds the caches as the other instance left them, as a block among the many of a chain
// run may find them. awake 1: a hand-off that runs nothing on either side wakes the job thread
// just before each timed threaded block, so that its post finds the thread looking for it (as
// when other blocks of the chain run have just handed it work) instead of asleep, whose wake-up
// the block would pay when the gap since the thread's last job passed the hand-off's look.
// Counters: threaded_over_unthreaded = the median threaded block over the median
// unthreaded block; unthreaded_hop_pct and threaded_hop_pct = the two medians as a percentage of
// the hop. Needs two cores (taskset -c K,K+1) and real-time priority (chrt -f 10) for the threaded
// wall time to mean anything. The two instances' outputs must agree bit for bit, or the row fails.
void BM_Multiband3ProcessStereo9Paired(benchmark::State& state) {
    ProcessRig rigs[2] = {ProcessRig(4096, 2048, false), ProcessRig(4096, 2048, true)};
    for (ProcessRig& r : rigs) r.Run();
    std::vector<double> ms[2];
    for (auto& m : ms) m.reserve(4096);
    const bool warm = state.range(0) != 0, awake = state.range(1) != 0;
    Multiband3& threaded = *rigs[1].block;
    threaded.jobSlots = rigs[1].slots;  // as every block step sets them, for the hand-off that wakes
    for (auto _ : state) {
        for (int t = 0; t < 2; ++t) {
            if (warm) rigs[t].Run();
            if (t == 1 && awake) threaded.HandOff(threaded.jobCodeBase);
            const auto t0 = std::chrono::steady_clock::now();
            rigs[t].Run();
            ms[t].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            benchmark::ClobberMemory();
        }
    }
    // Both instances have run the same blocks.
    if (rigs[0].rows != rigs[1].rows) {
        state.SkipWithError("threaded output differs from the unthreaded output");
        return;
    }
    if (ms[0].empty()) return;
    double median[2];
    for (int t = 0; t < 2; ++t) {
        auto mid = ms[t].begin() + std::ptrdiff_t(ms[t].size() / 2);
        std::nth_element(ms[t].begin(), mid, ms[t].end());
        median[t] = *mid;
    }
    const double hopMs = 1000.0 * kHopSeconds;
    state.counters["unthreaded_hop_pct"] = 100.0 * median[0] / hopMs;
    state.counters["threaded_hop_pct"] = 100.0 * median[1] / hopMs;
    state.counters["threaded_over_unthreaded"] = median[1] / median[0];
}
BENCHMARK(BM_Multiband3ProcessStereo9Paired)
    ->ArgNames({"warm", "awake"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The natural dynamics block on a stereo noise block: frame 4096 (the main chain's) with both
// channels on the calling thread (threaded 0) or channel 1 on the job thread (1, wall time), and
// frame 256 (the low-latency chain's, no job thread). out= hashes both channels of eight blocks
// from a fresh rig.
void BM_Multiband3ProcessNaturalDynamics(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool threaded = state.range(1) != 0;
    {
        ProcessRig r(n, n / 2, threaded, false, true);
        r.Run();
        benchrig::median_frames(state, [&] {
            r.Run();
            benchmark::ClobberMemory();
        });
    }
    state.counters["hop_share"] =
        benchmark::Counter(n / 2 / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchrig::OutputHash hash;
    ProcessRig r(n, n / 2, threaded, false, true);
    for (int i = 0; i < 8; ++i) {
        r.Run();
        for (int c = 0; c < 2; ++c) hash.Add(r.rows.data() + c * kRow, size_t(r.frame));
    }
    hash.Label(state, "multiband3_natural_" + std::to_string(n) + (threaded ? "_threaded" : ""));
}
BENCHMARK(BM_Multiband3ProcessNaturalDynamics)
    ->ArgNames({"frame", "threaded"})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({256, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_Multiband3ProcessLowLatency256(benchmark::State& state) {
    ProcessRig r(256, 128, false);
    r.Run();
    for (auto _ : state) {
        r.Run();
        benchmark::ClobberMemory();
    }
    state.counters["hop_share"] =
        benchmark::Counter(128.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Multiband3ProcessLowLatency256)->Unit(benchmark::kMicrosecond);

// Round trip of the hand-off with nothing to do on either side.
void BM_Multiband3HandOff(benchmark::State& state) {
    MultibandSection rec;
    rec.Init(2, 2, false, false, false, false);
    rec.SetDefaults();
    std::unique_ptr<Multiband3> block(new Multiband3(false, &rec, 60, false, false, false));
    block->bandCount = 0;
    block->inputSignal = nullptr;
    JobThread job(block.get());
    Multiband3JobSlot slots[2];
    slots[1] = job.slot;
    block->jobSlots = slots;
    for (auto _ : state) block->HandOff(61);
    block->jobSlots = nullptr;
}
BENCHMARK(BM_Multiband3HandOff)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
