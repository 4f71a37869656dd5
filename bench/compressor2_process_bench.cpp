// Compressor2::Process over a stereo block of 4096 samples with overlap 2048 at 48 kHz (hop
// 42.7 ms): one band with peak detection (budget 2 % of the hop, 0.85 ms), the detector FFT with
// the windowed peak limiter (limit type 1) in detection mode 9 and in the forced symmetric mode
// (budget 5 % of the hop), and a low-latency frame of 256 samples (budget 5 % of its 5.3 ms hop).
// The counter "hop_share" is the time per block over the hop; the label hashes the outputs and the
// smoothed gain rows of eight blocks from a fresh stage (bench/output_hash.h).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "output_hash.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = Compressor2::kRow;

struct ProcessStage {
    std::unique_ptr<BandRecord> band{new BandRecord()};
    std::unique_ptr<Compressor2Settings> settings{new Compressor2Settings()};
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Compressor2> comp;
    ChainContext context;
    ScratchRecord record;
    std::vector<float> rows, input;
    uint8_t order = 0;
    int frame;
    // variant 0: one band, peak detection, no limiter; 1: detector weighting (FFT), limit type 1,
    // detection mode 9; 2: as 1 in the forced symmetric mode.
    ProcessStage(int variant, int frameSize, int overlap, int order2) : frame(frameSize) {
        init_fft_specs();
        settings->band = band.get();
        settings->ApplyPreset();
        band->amplification_out = 1.0f;
        band->threshold = 3276.8f;
        band->ratio = 4.0f;
        band->downspeed = 5.0f;
        band->upspeed = 300.0f;
        band->channel_separation = 1.0f;
        band->DetectionType = 0;
        band->clip = 2050000.0f;
        if (variant >= 1) {
            band->DetectionType = 9;
            band->clip = 20000.0f;
            settings->legacy_limiter = 1;
            settings->weightPresence = settings->weightLowFrequency = 1;
        }
        if (variant == 2) settings->flagAfter = 1;
        comp.reset(new Compressor2(settings.get(), 0, 128));
        context.frameSize = frameSize;
        context.overlap = overlap;
        context.fftOrder = order2;
        context.sampleRate = 48000.0f;
        context.scratchPool = pool.get();
        input.assign(2 * kRow, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frameSize; ++i)
                input[size_t(c * kRow + i)] = 12000.0f * std::sin(0.13f * float(i) + float(c)) *
                                              (1.0f + 0.5f * std::sin(0.001f * float(i)));
        rows = input;
    }
    ~ProcessStage() { release_fft_specs(); }
    void Run() {
        rows = input;
        comp->Process(&record, &context, rows.data(), 2, &order);
    }
};

void RunBench(benchmark::State& state, int variant, int frame, int overlap, int fftOrder, const char* row) {
    benchrig::OutputHash hash;
    {
        ProcessStage s(variant, frame, overlap, fftOrder);
        for (int i = 0; i < 8; ++i) {
            s.Run();
            for (int c = 0; c < 2; ++c) {
                hash.Add(s.rows.data() + c * kRow, size_t(frame));
                hash.Add(s.comp->bandGainRow[c], size_t(frame));
            }
        }
    }
    ProcessStage s(variant, frame, overlap, fftOrder);
    for (int i = 0; i < 4; ++i) s.Run();
    for (auto _ : state) {
        s.Run();
        benchmark::ClobberMemory();
    }
    const double hop = double(frame - overlap) / 48000.0;
    state.counters["hop_share"] =
        benchmark::Counter(hop, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    hash.Label(state, row);
}

void BM_Compressor2ProcessPeakOneBand(benchmark::State& state) { RunBench(state, 0, 4096, 2048, 12, "compressor2_peakoneband"); }
void BM_Compressor2ProcessFftLimiterMode9(benchmark::State& state) { RunBench(state, 1, 4096, 2048, 12, "compressor2_fftlimitermode9"); }
void BM_Compressor2ProcessSymmetric(benchmark::State& state) { RunBench(state, 2, 4096, 2048, 12, "compressor2_symmetric"); }
void BM_Compressor2ProcessLowLatency256(benchmark::State& state) { RunBench(state, 0, 256, 0, 8, "compressor2_lowlatency256"); }
BENCHMARK(BM_Compressor2ProcessPeakOneBand);
BENCHMARK(BM_Compressor2ProcessFftLimiterMode9);
BENCHMARK(BM_Compressor2ProcessSymmetric);
BENCHMARK(BM_Compressor2ProcessLowLatency256);

}  // namespace
