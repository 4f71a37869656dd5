// The sample-rate plan applied by a real engine object: the sound-card rates, the history rings'
// rates, the composite output rate, chain B's frame records and their window sets, the multiband
// band flags, and the block status the sample entries publish to the analysis block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio_io/io_settings.h"
#include "dsp/common/context_windows.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2_settings.h"
#include "engine/analysis/analysis_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "dsp/common/scratch.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

class EngineRatePlan : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        e.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(e->frameworkB, nullptr);
        ASSERT_NE(e->ioSettings, nullptr);
        ASSERT_NE(e->history, nullptr);
        ASSERT_NE(e->settings, nullptr);
        e->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
        e->planSettings.blockSize = 12;
        e->engineSettings.quality2 = 1.0f;
        e->engineSettings.processAt38K = 0;
    }
    void TearDown() override {
        e.reset();
        cd.reset();
        release_fft_specs();
    }
    // Runs the plan the way the audio path does: a block that starts with a restart.
    void Plan(float rate) {
        float frame[2] = {0.0f, 0.0f};
        e->ProcessInputBlock(frame, true, 1, nullptr, rate);
    }

    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> e;
};

struct IoCase {
    float rate;
    bool fmOutput;       // PARAM_DSO_Enabled: the FM output wants the upsampled composite
    int rateMode;        // the I/O rate mode
    bool preemphasis;    // FM pre-emphasis on (50 us)
    bool followFm;       // the I/O settings synchronise to the FM output, with upsampling mode 1
    // Expected.
    int upsampling;
    float streamRate;
    float compositeOutputRate;
    bool inputUpsampling;
};

// Input rates 32 to 192 kHz with the settings that move the sound-card rates: after the plan the
// I/O record, the history rings and the audio settings carry the plan's rates.
TEST_F(EngineRatePlan, PlanWritesIoHistoryAndCompositeRates) {
    const IoCase cases[] = {
        {32000, false, 0, true, false, 1, 32000, 32000, false},
        {32000, true, 0, true, false, 4, 128000, 32000, false},   // 128 kHz composite / divisor 4
        {44100, true, 1, true, false, 1, 44100, 44100, false},    // rate mode 1 at <= 120 kHz: no upsampling
        {44100, true, 0, true, true, 4, 176400, 44100, true},     // the sound card upsamples the input
        {48000, true, 0, false, false, 4, 192000, 192000, false}, // no pre-emphasis: no divisor
        {48000, true, 1, true, true, 1, 48000, 48000, false},     // nothing to upsample: no I/O upsampling
        {88200, false, 0, true, false, 1, 88200, 88200, false},
        {96000, true, 0, true, false, 2, 192000, 96000, false},   // combined 4 at decimation 2: divisor 2
        {96000, false, 0, true, false, 1, 96000, 96000, false},
        {176400, true, 1, true, false, 1, 176400, 176400, false}, // above 120 kHz the FM output keeps its path
        {192000, true, 0, true, false, 1, 192000, 192000, false},
    };
    for (const IoCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, FM " << c.fmOutput << ", rate mode " << c.rateMode
                                        << ", pre-emphasis " << c.preemphasis << ", follow FM " << c.followFm);
        IoSettings& io = *e->ioSettings;
        io.dsoEnabled = c.fmOutput ? 1 : 0;
        e->planSettings.ioRateMode = c.rateMode;
        e->planSettings.followFmOutput = c.followFm ? 1 : 0;
        e->planSettings.ioUpsamplingMode = c.followFm ? 1 : 0;
        e->settings->fm.preemphasisEnabled = c.preemphasis ? 1 : 0;
        io.status.ioChanged[0].store(false);
        Plan(c.rate);

        ASSERT_EQ(e->plan.upsampling, c.upsampling);
        const float upsampled = float(c.upsampling) * c.rate;
        // Sound-card rates.
        EXPECT_FLOAT_EQ(io.inputStreamRate.load(), c.streamRate);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(io.ioRates[k].load(), int(c.rate)) << "I/O rate " << k;
        EXPECT_EQ(io.inputUpsampling.load() != 0, c.inputUpsampling);
        EXPECT_TRUE(io.status.ioChanged[0].load()) << "the I/O settings are marked changed";
        EXPECT_EQ(e->engineSettings.sampleRate, int(c.rate));
        EXPECT_FLOAT_EQ(e->engineSettings.sampleRateF, c.rate);
        // History rings: the entries' input rings and the collect loop's output and FM rings take
        // the input rate; the chain-written rings (output link, goniometers, aux) the upsampled rate.
        History& h = *e->history;
        EXPECT_FLOAT_EQ(h.inputRings[0]->workingRate.load(), c.rate);
        EXPECT_FLOAT_EQ(h.input1Mpx->workingRate.load(), c.rate);
        EXPECT_FLOAT_EQ(h.normalOutput->workingRate.load(), c.rate);
        EXPECT_FLOAT_EQ(h.fmOutputWave->workingRate.load(), c.rate);
        EXPECT_FLOAT_EQ(h.fmOutputMpx->scaledRate.load(), c.rate * float(h.fmOutputMpx->factor));
        EXPECT_FLOAT_EQ(h.outputLink->workingRate.load(), upsampled);
        EXPECT_FLOAT_EQ(h.gonio[1][0]->workingRate.load(), upsampled);
        EXPECT_FLOAT_EQ(h.aux->slots[0]->workingRate.load(), upsampled);
        EXPECT_FLOAT_EQ(h.aux->slots[21]->workingRate.load(), upsampled);
        // Audio settings.
        EXPECT_FLOAT_EQ(e->settings->fm.compositeOutputRate, c.compositeOutputRate);
    }
}

// The early rotator runs as the low-latency FIR at blocks of up to 1,024 samples; its look-ahead
// (32 samples unless its record says otherwise) adds to the block latency only then, and only
// while the phase group and the rotator are on.
TEST_F(EngineRatePlan, LowLatencyRotatorLookAheadCountsInTheLatency) {
    ASSERT_NE(e->chainB, nullptr);
    ASSERT_NE(e->chainB->blocks.phaseRotationIIR, nullptr);
    const struct {
        int blockSize;
        bool phase, rotator, early;
        int extra;  // samples at the internal rate
    } cases[] = {
        {10, true, true, true, 32}, {9, true, true, true, 32},   {10, false, true, true, 0},
        {10, true, false, true, 0}, {10, true, true, false, 0},  {11, true, true, true, 0},
        {12, true, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block size 2^" << c.blockSize << ", phase " << c.phase << ", rotator "
                                        << c.rotator << ", early " << c.early);
        e->planSettings.blockSize = c.blockSize;
        e->planSettings.phaseRotatorEarly = c.early ? 1 : 0;
        e->allPhaseEnabled.store(0);
        e->settings->phaseRotator.enabled = 0;
        Plan(48000.0f);
        const int without = e->plan.latencyBlock;
        e->allPhaseEnabled.store(c.phase ? 1 : 0);
        e->settings->phaseRotator.enabled = c.rotator ? 1 : 0;
        Plan(48000.0f);
        EXPECT_EQ(e->plan.latencyBlock - without, c.extra * e->plan.decimation);
    }
}

// A ring slot the history leaves empty keeps no rate, and a rate change moves every ring.
TEST_F(EngineRatePlan, HistoryRatesFollowARateChange) {
    Plan(48000.0f);
    EXPECT_FLOAT_EQ(e->history->inputRings[3]->workingRate.load(), 48000.0f);
    Plan(44100.0f);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(e->history->inputRings[i]->workingRate.load(), 44100.0f) << i;
    for (int s = 4; s < 8; ++s) EXPECT_EQ(e->history->aux->slots[s], nullptr);
}

struct FrameCase {
    float rate;
    bool at38K;
    float overlapFactor;
    // Expected: the first record at the internal rate, the second at the processing rate.
    int frame0, overlap0;
    float rate0;
    int frame1, overlap1;
    float rate1;
};

TEST_F(EngineRatePlan, ChainFrameRecordsTakeThePlan) {
    const FrameCase cases[] = {
        {48000, false, 1.0f, 4096, 2048, 48000, 4096, 2048, 48000},
        {96000, false, 1.0f, 4096, 2048, 48000, 4096, 2048, 48000},
        {44100, false, 1.5f, 4096, 3072, 44100, 4096, 3072, 44100},
        // 38.4 kHz internally: 5120 frames at 48 kHz last as long as 4096 at 38.4 kHz.
        {48000, true, 1.0f, 4096, 2048, 38400, 5120, 2560, 48000},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, 38 kHz " << c.at38K << ", overlap " << c.overlapFactor);
        e->engineSettings.processAt38K = c.at38K ? 1 : 0;
        e->engineSettings.processAt38KTarget = 19200;
        e->engineSettings.quality2 = c.overlapFactor;
        Plan(c.rate);
        const ChainContext& a = e->chainContexts[0];
        const ChainContext& b = e->chainContexts[1];
        EXPECT_EQ(a.frameSize, c.frame0);
        EXPECT_EQ(a.overlap, c.overlap0);
        EXPECT_EQ(a.tail, c.overlap0);
        EXPECT_EQ(a.hop, c.frame0 - c.overlap0);
        EXPECT_EQ(a.halfOverlap, c.overlap0 > c.frame0 / 2 ? 1 : 0);
        EXPECT_FLOAT_EQ(a.sampleRate, c.rate0);
        EXPECT_FLOAT_EQ(a.overlapFactor, c.overlapFactor);
        EXPECT_EQ(a.fftOrder, 12);
        EXPECT_EQ(b.frameSize, c.frame1);
        EXPECT_EQ(b.overlap, c.overlap1);
        EXPECT_EQ(b.tail, c.overlap1);
        EXPECT_EQ(b.hop, c.frame1 - c.overlap1);
        EXPECT_FLOAT_EQ(b.sampleRate, c.rate1);
        EXPECT_EQ(b.fftOrder, 12);
    }
}

// A frame record with a window set gets its windows built for the plan's frame, and rebuilt only
// when its fields change.
TEST_F(EngineRatePlan, FrameRecordWindowsAreRebuiltOnlyOnChange) {
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainWindows* windows = alloc_chain_windows(8192);
    ASSERT_NE(windows, nullptr);
    ChainContext& a = e->chainContexts[0];
    a.chainWindows = windows;
    a.scratchPool = pool.get();

    Plan(48000.0f);
    EXPECT_EQ(windows->cached_n, 4096);
    EXPECT_EQ(windows->cached_o, 2048);
    ASSERT_EQ(context_window(&a), windows->window);
    // The frame window is a taper that overlap-adds with its analysis weight to one.
    EXPECT_GT(windows->window[2048], windows->window[16]);
    const float* w = context_window(&a);
    const float* an = context_analysis(&a);
    for (int i = 0; i < 2048; i += 97)
        EXPECT_NEAR(w[i] * an[i] + w[i + 2048] * an[i + 2048], 1.0f, 1e-3f) << i;

    // The same plan again leaves the set alone (a marker survives) ...
    windows->window[100] = 12345.0f;
    Plan(48000.0f);
    EXPECT_EQ(windows->window[100], 12345.0f);
    // ... a new overlap rebuilds it.
    e->engineSettings.quality2 = 1.5f;
    Plan(48000.0f);
    EXPECT_EQ(windows->cached_o, 3072);
    EXPECT_NE(windows->window[100], 12345.0f);

    a.chainWindows = nullptr;
    a.scratchPool = nullptr;
    free_chain_windows(windows);
}

// The three band flags follow multiband compressors 1 and 2: on, not of the old type, over their
// first bands only.
TEST_F(EngineRatePlan, MultibandBandFlagsFollowSettingsAndBandActivity) {
    MultibandSection& mb1 = e->settings->multiband1;
    MultibandSection& mb2 = e->settings->multiband2;
    MultibandSection* work1 = &mb1;  // where its band work reports the activity
    ASSERT_NE(mb1.dynamics[2], nullptr);
    for (int k = 0; k < MultibandSection::kBands; ++k)
        if (mb1.compressors[k]) mb1.compressors[k]->releaseSpeedThreshold = 0.0f;
    mb1.Bands = 5;
    mb2.on = 0;

    // Off: nothing, whatever the bands say.
    mb1.on = 0;
    mb1.Type12 = 2;
    mb1.dynamics[2]->alternative = 1;
    work1->activityA[1] = 0.5f;
    Plan(48000.0f);
    EXPECT_FALSE(e->plan.flags.bandOption);
    EXPECT_FALSE(e->plan.flags.bandActive);
    EXPECT_FALSE(e->plan.flags.bandReleaseThreshold);

    // On: the option byte of band 2 and the block's report of band 1.
    mb1.on = 1;
    Plan(48000.0f);
    EXPECT_TRUE(e->plan.flags.bandOption);
    EXPECT_TRUE(e->plan.flags.bandActive);
    EXPECT_FALSE(e->plan.flags.bandReleaseThreshold);

    // Old compressor type: none of the flags.
    mb1.Type12 = 1;
    Plan(48000.0f);
    EXPECT_FALSE(e->plan.flags.bandOption);
    EXPECT_FALSE(e->plan.flags.bandActive);

    // Bands beyond the band count do not count; a band's low second activity value does.
    mb1.Type12 = 2;
    mb1.Bands = 2;
    mb1.dynamics[2]->alternative = 0;
    work1->activityA[1] = 0.0f;
    work1->activityC[3] = 1.0f;
    mb1.dynamics[4]->alternative = 1;
    Plan(48000.0f);
    EXPECT_FALSE(e->plan.flags.bandOption);
    EXPECT_FALSE(e->plan.flags.bandActive);
    mb1.Bands = 4;
    Plan(48000.0f);
    EXPECT_TRUE(e->plan.flags.bandActive);
    EXPECT_FALSE(e->plan.flags.bandOption);

    // Compressor 2 alone: its bands' release-speed thresholds (the preset's 50 or 45).
    mb1.on = 0;
    mb2.on = 1;
    mb2.Type12 = 2;
    mb2.Bands = 7;
    ASSERT_NE(mb2.compressors[0], nullptr);
    Plan(48000.0f);
    EXPECT_TRUE(e->plan.flags.bandReleaseThreshold);
    EXPECT_FALSE(e->plan.flags.bandActive);
    mb2.Bands = 0;
    Plan(48000.0f);
    EXPECT_FALSE(e->plan.flags.bandReleaseThreshold);
}

// After a finished block the analysis block has the I/O record, the engine and the input rings the
// entries write, and its update measures the input through them.
TEST_F(EngineRatePlan, FinishedBlockPublishesTheBlockStatus) {
    auto frame = [&](float l, float r, bool start = false) {
        float f[2] = {l, r};
        e->StepSampleLeft(&f[0], start, 48000.0f, 0.0f);
        e->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
    };
    frame(0.0f, 0.0f, true);
    AnalysisBlock& a = *e->analysis;
    ASSERT_GT(a.header.sampleRate, 0.0f);
    EXPECT_EQ(a.header.io, nullptr);
    for (int i = 0; i < 3000; ++i) frame(16384.0f, 8192.0f);
    const int k = e->AnalysisHop();
    ASSERT_GE(k, 512);
    e->frameCounter = k;
    e->frameworkB->block_finished[0] = 1;
    e->frameworkB->last_finished = 0;
    const int updates = a.tail.updates;
    frame(16384.0f, 8192.0f);

    EXPECT_EQ(a.header.io, e->ioSettings);
    EXPECT_EQ(a.header.engine, e.get());
    History& h = *e->history;
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingRaw0], h.inputRings[0]);
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingRaw1], h.inputRings[1]);
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingCorrected0], h.inputRings[2]);
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingCorrected1], h.inputRings[3]);
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingSecond0], h.inputRings[4]);
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingSecond1], h.inputRings[5]);
    EXPECT_EQ(a.header.frameDivisor, 1);
    // The update ran and read both channels' input levels (full scale 1.0).
    ASSERT_EQ(a.tail.updates, updates + 1);
    EXPECT_NEAR(a.tail.peakHolds[0], 0.5f, 1e-3f);
    EXPECT_NEAR(a.tail.peakHolds[1], 0.25f, 1e-3f);
    EXPECT_NEAR(a.tail.peakHolds[2], 0.5f, 1e-3f);
}

// The multichannel entry completes its frames through the same road: a finished block publishes
// the same status.
TEST_F(EngineRatePlan, MultichannelEntryPublishesTheBlockStatus) {
    e->channelCount = 3;
    float frame[3] = {0.0f, 0.0f, 0.0f};
    e->ProcessInputBlock(frame, true, 1, nullptr, 48000.0f);
    AnalysisBlock& a = *e->analysis;
    EXPECT_EQ(a.header.io, nullptr);
    e->frameCounter = e->AnalysisHop();
    e->frameworkB->block_finished[0] = 1;
    e->frameworkB->last_finished = 0;
    const int runs = e->analysisRuns;
    e->ProcessInputBlock(frame, false, 1, nullptr, 48000.0f);
    ASSERT_EQ(e->analysisRuns, runs + 1);
    EXPECT_EQ(a.header.io, e->ioSettings);
    EXPECT_EQ(a.header.engine, e.get());
    EXPECT_EQ(a.header.rings[AnalysisBlock::kRingCorrected0], e->history->inputRings[2]);
}

}  // namespace

namespace {

// The BS.412 limiter's settings reach the record its block reads with their derived values at
// the next plan: target amplitude 5869.854 x 2^(target/6); gate amplitude that times
// sqrt(1 - 0.1 h); power budget the gate amplitude x 2^(push/6), x the Hot Sound extra dynamics
// only while the Hot Sound compressor (its band record's switch byte) is on; treble and bass
// factors 2^(threshold/6) / 2^(push/6) x sqrt(1 - 0.1 h); and the block sees the Hot
// Compressor's switch.
TEST_F(EngineRatePlan, Bs412SettingsReachTheBlocksRecordWithTheirDerivedValues) {
    Bs412Settings& b = e->settings->bs412;
    ASSERT_NE(e->chainB, nullptr);
    ASSERT_EQ(e->chainB->blocks.bs412->settings, &b);
    uint8_t& hotSwitch = reinterpret_cast<uint8_t*>(&b.compressor->band->ints[0])[0];
    b.target_level = 6.0f;  // 2^(6/6) = 2
    b.headroom = 0.4f;      // sqrt(1 - 0.04)
    b.power_push = -6.0f;   // 2^(-1)
    b.smart_deesser = 0.0f;
    b.smart_debasser = 12.0f;
    b.hot_extra_dynamics = 1.5f;
    struct Case {
        bool hot;
        float budgetFactor;
    };
    for (const Case& c : {Case{false, 1.0f}, Case{true, 1.5f}, Case{false, 1.0f}}) {
        SCOPED_TRACE(c.hot ? "Hot Sound on" : "Hot Sound off");
        hotSwitch = c.hot ? 1 : 0;
        Plan(48000.0f);
        const float h = std::sqrt(1.0f - 0.1f * 0.4f);
        // Each value is a product of at most four single-precision factors, each within half an
        // ulp of its exact value, and exp2 of an integer is exact: 4 ulps relative.
        const float tol = 4.0f * 1.2e-7f;
        EXPECT_NEAR(b.target_amplitude, 5869.854f * 2.0f, 5869.854f * 2.0f * tol);
        EXPECT_NEAR(b.gate_amplitude, 5869.854f * 2.0f * h, 5869.854f * 2.0f * tol);
        EXPECT_NEAR(b.power_budget, 5869.854f * 2.0f * h * 0.5f * c.budgetFactor, 5869.854f * 2.0f * tol);
        EXPECT_NEAR(b.treble_factor, 1.0f / 0.5f * h, 4.0f * tol);
        EXPECT_NEAR(b.bass_factor, 4.0f / 0.5f * h, 16.0f * tol);
        EXPECT_EQ(b.peak_factor, 1.1218199f);
        EXPECT_EQ(b.hot_compressor_on, c.hot ? 1 : 0);
    }
}

}  // namespace
