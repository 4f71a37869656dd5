// The low-latency chain's levelling stage (stage 18) for its own work: the boost over two gain
// curves, the settings copies from the main compressor to the linked pre-AGC compressor and the
// band compressors (with their band records and band curves), the band gains, and the interleaving to pairs and back. The compressors and
// AGC blocks are stand-ins through the call table (curves of 1.0, no processing), every block of
// the stage on; stereo, order 7 (128 samples), a 32-sample hop at 48 kHz. hop_share: median per
// pass over the hop (budget 3 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/main_chain/stage_dynamics.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kStride = 4224;

struct StandIns {
    std::vector<float> curves = std::vector<float>(2 * kStride, 1.0f);
    std::unique_ptr<Compressor2Settings> main{new Compressor2Settings()};
    std::unique_ptr<Compressor2Settings> linked{new Compressor2Settings()};
    std::unique_ptr<Compressor2Settings> bands[9];
    std::unique_ptr<BandRecord> records[10];  // the bands' band records, the main one's last
    StandIns() {
        for (int k = 0; k < 9; ++k) {
            bands[k].reset(new Compressor2Settings());
            records[k].reset(new BandRecord());
            bands[k]->band = records[k].get();
        }
        records[9].reset(new BandRecord());
        main->band = records[9].get();
        main->attackResistance = 0.3f;
        main->peak_mode = 2.0f;
        records[9]->peq.changeCounter = 2;  // a changed curve: the first pass copies it
    }
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        StandIns& s = *static_cast<StandIns*>(ctx);
        switch (c.block) {
        case LowLatencyBlock::LowLevelBoost: r.level.boostCurves[c.key[0] ? 1 : 0] = s.curves.data(); break;
        case LowLatencyBlock::PreAgc: pre_agc_link_copy(*s.linked, *s.main); break;
        case LowLatencyBlock::AgcBands:
            for (int k = 0; k < std::clamp(c.key[0], 0, 9); ++k)
                if (k != 1) {
                    low_latency_agc_band_copy(*s.bands[k], *s.main);
                    pre_agc_band_curve_copy(*s.bands[k]->band, *s.main->band);
                }
            break;
        default: break;
        }
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_LowLatencyLevellingStage(benchmark::State& state) {
    const int n = 128;
    StandIns standIns;
    LowLatencyStageState stageState;
    ChainContext context;
    context.frameSize = n;
    context.fftOrder = 7;
    context.sampleRate = float(kRate);
    context.scratchPool = stageState.pool;
    std::vector<float> buffers(2 * kStride);
    std::mt19937 gen(3);
    std::normal_distribution<float> d(0.0f, 3000.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) buffers[size_t(c) * kStride + i] = d(gen);
    LowLatencyStageRun base;
    base.context = &context;
    base.state = &stageState;
    base.buffers = buffers.data();
    base.channels = 2;
    base.calls.call = &StandIns::Call;
    base.calls.context = &standIns;
    LowLatencyLevelSwitches& s = base.sw.level;
    s.lowLevelBoost = s.agc = s.preAgcLinked = s.agcMultiband = s.agcAlternate = s.agcMidSide = 1;
    s.bassAgc = s.postAgc1 = s.postAgc2 = 1;
    s.boostFactor = 1.0f;  // the curves of 1.0 leave the samples, so every pass sees the same input
    s.agcBands = 5;
    s.agcMerge = -3;
    std::vector<double> passes;
    passes.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        LowLatencyStageRun run = base;
        stageState.pool->Reset();
        run.runScratch2 = claim_ss(stageState.pool);
        const auto t0 = std::chrono::steady_clock::now();
        low_latency_stage(run, 18);
        passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        low_latency_release_run_scratch(run);
        benchmark::DoNotOptimize(buffers.data());
    }
    const double hop = 32.0 / kRate;
    state.counters["median_us"] = median(passes) * 1e6;
    state.counters["hop_share"] = median(passes) / hop;
}
BENCHMARK(BM_LowLatencyLevellingStage)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
