// Compressor2 settings analysis with unchanged inputs (budget 5 us per call), the gain curve
// smoothing of one channel plus one limiter pass pair (budget 0.2 % of the 42.7 ms hop of a
// 4096-sample block at 48 kHz per channel). The equalizer step's entry is in
// output_filters_bench.cpp (BM_EqualizerProcessStereo, budget 0.3 % of that hop).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/limiter_passes.h"
#include "dsp/multiband/multiband_section.h"

namespace {

constexpr int kRow = Compressor2::kRow;

struct Stage {
    std::unique_ptr<BandRecord> band{new BandRecord()};
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Compressor2> comp;
    ChainContext context;
    ScratchRecord record;
    Stage() {
        settings->band = band.get();
        band->DetectionType = 5;
        band->ratio = 4.0f;
        settings->ApplyPreset();
        settings->rms_size = 10;
        settings->weightPresence = settings->weightLowFrequency = 1;
        comp.reset(new Compressor2(settings.get(), 0, 128));
        context.frameSize = 4096;
        context.overlap = 2048;
        context.fftOrder = 12;
        context.sampleRate = 48000.0f;
        context.scratchPool = pool.get();
    }
};

void BM_Compressor2AnalyzeUnchanged(benchmark::State& state) {
    Stage s;
    s.comp->Analyze(&s.record, &s.context);
    s.comp->ReleaseScratch();
    for (auto _ : state) {
        s.comp->Analyze(&s.record, &s.context);
        s.comp->ReleaseScratch();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compressor2AnalyzeUnchanged);

// One channel: smoothing with look-ahead, then a backward and a forward limiter pass over the
// block (scalar or four-wide pair).
void BM_Compressor2ChannelStepAndLimiterPair(benchmark::State& state) {
    const bool fourWide = state.range(0) != 0;
    Stage s;
    s.settings->lookahead = 5.0f;
    s.settings->lowpass_filter_start = 200.0f;
    s.comp->Analyze(&s.record, &s.context);
    std::vector<float> gains(2 * kRow), samples(kRow), weights(kRow, 1.0f), out(kRow);
    std::mt19937 g(1);
    std::uniform_real_distribution<float> d(-30000.0f, 30000.0f), u(0.2f, 1.0f);
    for (float& v : gains) v = u(g);
    for (float& v : samples) v = d(g);
    s.comp->gainRows[0] = gains.data();
    const float* ramp = s.comp->limitReleaseRamp;
    const int rampLen = s.comp->rampLength + s.comp->rampOnes;
    for (auto _ : state) {
        s.comp->stepLogCount = 0;
        s.comp->ChannelStep(0);
        std::vector<float>& x = samples;
        if (fourWide) {
            window_scan_4(4096, 0, weights.data(), x.data(), ramp, out.data(), 20000.0f, rampLen);
            window_max_pairs(4096, 0, weights.data(), x.data(), x.data(), ramp, 20000.0f, out.data(), rampLen);
        } else {
            window_backward_min(4096, 0, weights.data(), x.data(), ramp, out.data(), 20000.0f, rampLen);
            window_peak_hold(4096, 0, weights.data(), x.data(), x.data(), ramp, 20000.0f, out.data(), rampLen);
        }
        for (int i = 0; i < 4096; i += 64) x[size_t(i)] = d(g);  // keep peaks coming
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hop_share_pct"] = benchmark::Counter(0.042667 / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_Compressor2ChannelStepAndLimiterPair)->Arg(0)->Arg(1);

}  // namespace
