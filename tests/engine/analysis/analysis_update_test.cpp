// The analysis collector's update: the gate of 512 base frames, the time step, the input ring
// scans and holds, the detectors and the loudness tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "audio_io/io_settings.h"
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_internal.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"

namespace {

struct Collector : ::testing::Test {
    std::unique_ptr<AnalysisBlock> a{new AnalysisBlock()};
    std::unique_ptr<OldSamples> rings[AnalysisBlock::kRingCount];
    float loadB[2][7] = {};
    float loadA[2][3] = {};
    float references[2] = {1.0f, 1.0f};
    float referenceLevel = 1.0f;
    float integrated = -20.0f;
    float shortTerm[4] = {0.1f, 0.2f, 0.3f, 0.4f};  // 400 ms, 3 s, 10 s, 30 s
    int channels = 2;
    int instance = 0;
    ProcessingChain* chain = nullptr;

    void SetUp() override {
        a->Init();
        a->ResetHeaderAndTail();
        a->header.frameDivisor = 1;
        for (int i = 0; i < AnalysisBlock::kRingCount; ++i) a->header.rings[i] = rings[i].get();
        SetRate(48000.0f);
    }
    void SetRate(float rate) {
        a->header.sampleRate = rate;
        for (auto& r : rings)
            if (r) r->SetRate(rate);
    }
    OldSamples& Ring(int which) {
        if (!rings[which]) {
            rings[which].reset(new OldSamples(nullptr, nullptr));
            rings[which]->SetRate(a->header.sampleRate);
        }
        a->header.rings[which] = rings[which].get();
        return *rings[which];
    }
    // Fills a ring with a constant (engine scale: full scale 32768).
    void Fill(int which, float value) {
        OldSamples& r = Ring(which);
        for (int i = 0; i < r.Length(); ++i) r.Push(value);
    }
    bool Run(int frames) {
        return a->Update(frames, channels, chain, loadB[0], loadB[1], 0.5f, 0.6f, 0.1f, 0.2f, 1.0f, integrated,
                         shortTerm[0], shortTerm[1], loadA[0], loadA[1], shortTerm[2], shortTerm[3], references,
                         referenceLevel, instance);
    }
    const MeterHistory& T(int track) const { return a->records[track]; }
    float Newest(int track, int column) const {
        const MeterHistory& h = T(track);
        const int w = h.writeIndex.Observe();
        return h.At(column, w == 0 ? MeterHistory::kEntries - 1 : w - 1);
    }
};

// ---------------------------------------------------------------- gate and time step

struct GateCase {
    int rateFactor;
    int calls[3];        // frames per call (0: no call)
    bool ran[3];         // whether each call ran an update
    int pendingAfter;    // pendingFrames after the last call
    int lastN;           // base frames of the last update that ran
};

TEST_F(Collector, GathersAtLeast512BaseFramesAndCarriesTheRest) {
    const GateCase cases[] = {
        {1, {300, 300, 0}, {false, true, false}, 0, 600},
        {1, {511, 0, 0}, {false, false, false}, 511, 0},
        {1, {512, 0, 0}, {true, false, false}, 0, 512},
        {2, {1024, 0, 0}, {true, false, false}, 0, 512},
        {4, {2047, 4, 0}, {false, true, false}, 0, 512},  // 511 base frames, then 1 more
        {4, {1003, 1003, 1003}, {false, false, true}, 0, 750},  // 250 each: the remainders drop
        {1, {200, 200, 200}, {false, false, true}, 0, 600},
    };
    for (const GateCase& c : cases) {
        SetUp();
        a->header.frameDivisor = c.rateFactor;
        int lastN = 0;
        for (int i = 0; i < 3; ++i) {
            if (c.calls[i] == 0) continue;
            const int before = T(299).writeIndex.Observe();
            EXPECT_EQ(Run(c.calls[i]), c.ran[i]) << "factor " << c.rateFactor << " call " << i;
            // An update adds exactly one point to a track.
            EXPECT_EQ(T(299).writeIndex.Observe() - before, c.ran[i] ? 1 : 0);
            if (c.ran[i]) lastN = static_cast<int>(std::lround(T(299).entryInterval.load() * 48000.0f));
        }
        EXPECT_EQ(a->tail.pendingFrames.load(), c.pendingAfter) << "factor " << c.rateFactor;
        EXPECT_EQ(lastN, c.lastN) << "factor " << c.rateFactor;
    }
}

TEST_F(Collector, AnUnknownBaseRateDropsTheUpdateInsteadOfGrowingTheHolds) {
    Fill(AnalysisBlock::kRingCorrected0, 16384.0f);
    ASSERT_TRUE(Run(4800));
    const float held = a->tail.peakHolds[0];
    const float timer = a->tail.silenceTimer;
    ASSERT_NEAR(held, 0.5f, 1e-6);
    a->header.sampleRate = -1.0f;
    const int before = T(85).writeIndex.Observe();
    EXPECT_FALSE(Run(4800));
    EXPECT_EQ(T(85).writeIndex.Observe(), before);  // no point
    EXPECT_EQ(a->tail.peakHolds[0], held);       // no 32-fold hold
    EXPECT_EQ(a->tail.pendingFrames.load(), 0);  // the frames are not carried into the next update
    EXPECT_EQ(a->tail.silenceTimer, timer);
    a->header.sampleRate = 48000.0f;
    EXPECT_TRUE(Run(4800));
    EXPECT_NEAR(T(85).entryInterval.load(), 0.1f, 1e-6);
}

// ---------------------------------------------------------------- input scans and holds

TEST_F(Collector, InputLevelsAreTheRingPeaksHeldWithTheirDecay) {
    Fill(AnalysisBlock::kRingCorrected0, 16384.0f);  // 0.5
    Fill(AnalysisBlock::kRingCorrected1, -8192.0f);  // 0.25
    Fill(AnalysisBlock::kRingRaw0, 9830.4f);         // 0.3
    Fill(AnalysisBlock::kRingRaw1, 3276.8f);         // 0.1
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 0), 0.3f, 1e-6);   // held raw channel 0
    EXPECT_NEAR(Newest(85, 1), 0.5f, 1e-6);   // held corrected channel 0
    EXPECT_NEAR(Newest(86, 0), 0.1f, 1e-6);
    EXPECT_NEAR(Newest(86, 1), 0.25f, 1e-6);
    EXPECT_EQ(Newest(85, 2), -1.0f);
    EXPECT_EQ(Newest(85, 3), -1.0f);
    // Silence afterwards: the holds decay by 2^(-5 t), t = 0.1 s.
    Fill(AnalysisBlock::kRingCorrected0, 0.0f);
    Fill(AnalysisBlock::kRingRaw0, 0.0f);
    ASSERT_TRUE(Run(4800));
    const float p = std::exp2(-0.5f);
    EXPECT_NEAR(Newest(85, 0), 0.3f * p, 1e-6);
    EXPECT_NEAR(Newest(85, 1), 0.5f * p, 1e-6);
    EXPECT_NEAR(Newest(86, 1), 0.25f, 1e-6);  // channel 1 still at its level
}

TEST_F(Collector, AMonoEngineReadsNoSecondChannel) {
    channels = 1;
    Fill(AnalysisBlock::kRingCorrected0, 16384.0f);
    Fill(AnalysisBlock::kRingCorrected1, 16384.0f);
    Fill(AnalysisBlock::kRingRaw1, 16384.0f);
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 1), 0.5f, 1e-6);
    EXPECT_EQ(Newest(86, 0), 0.0f);
    EXPECT_EQ(Newest(86, 1), 0.0f);
}

TEST_F(Collector, RawLevelsAreScaledByTheHeldReferences) {
    auto io = std::make_unique<IoSettings>(false);
    a->header.io = io.get();
    Fill(AnalysisBlock::kRingRaw0, 8192.0f);  // 0.25
    Fill(AnalysisBlock::kRingRaw1, 8192.0f);
    // Equal reference modes: no scaling.
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 0), 0.25f, 1e-6);
    // First mode byte set: the pair of reference levels, each held.
    SetUp();
    a->header.io = io.get();
    io->referenceMode[0] = 1;
    a->tail.running[2][0] = a->tail.running[2][1] = 0.0f;
    references[0] = 0.5f;
    references[1] = 0.25f;
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 0), 0.5f, 1e-6);
    EXPECT_NEAR(Newest(86, 0), 1.0f, 1e-6);
    // First byte clear, second set: the single reference level for both.
    SetUp();
    a->header.io = io.get();
    io->referenceMode[0] = 0;
    io->referenceMode[1] = 1;
    a->tail.running[2][0] = a->tail.running[2][1] = 0.0f;
    referenceLevel = 0.125f;
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 0), 2.0f, 1e-6);
    EXPECT_NEAR(Newest(86, 0), 2.0f, 1e-6);
    // A zero reference does not make the level infinite.
    SetUp();
    a->header.io = io.get();
    a->tail.running[2][0] = a->tail.running[2][1] = 0.0f;
    referenceLevel = 0.0f;
    ASSERT_TRUE(Run(4800));
    EXPECT_TRUE(std::isfinite(Newest(85, 0)));
}

TEST_F(Collector, NotANumberInARingOrAFigureNeverSticksInAHold) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OldSamples& r = Ring(AnalysisBlock::kRingCorrected0);
    for (int i = 0; i < r.Length(); ++i) r.Push(i % 7 == 0 ? nan : 16384.0f);
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(85, 1), 0.5f, 1e-6);  // the scan passes over NaN samples
    // A NaN figure into a hold leaves the decayed hold.
    EXPECT_FLOAT_EQ(analysis_hold(0.8f, nan, 0.5f), 0.4f);
    EXPECT_FLOAT_EQ(analysis_hold(nan, 0.3f, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ(analysis_smooth(0.8f, nan, 0.5f), 0.8f);
    // Through the level record of a chain.
    std::unique_ptr<ProcessingChain> c(new ProcessingChain());
    chain = c.get();
    c->meters.level[0] = nan;
    c->meters.level[1] = 0.5f;
    ASSERT_TRUE(Run(4800));
    ASSERT_TRUE(Run(4800));
    EXPECT_FALSE(std::isnan(a->tail.agcHolds[0]));
    EXPECT_NEAR(a->tail.agcHolds[0], 0.5f, 1e-6);
}

TEST_F(Collector, OversampledRingsScanWithTheirStep) {
    // A x4 ring at 4 x the base rate: n positions with step 4 cover the n base frames.
    OldSamples& r = Ring(AnalysisBlock::kRingCorrected0);
    r.factor = 4;
    r.SetRate(48000.0f);
    for (int i = 0; i < r.Length(); ++i) r.Push(i % 4 == 0 ? 4096.0f : 0.0f);
    const RingScan s = analysis_scan_ring(&r, 2000, 48000.0f);
    EXPECT_EQ(s.step, 4);
    EXPECT_EQ(s.largest, 4096.0f);
    EXPECT_NEAR(s.level, 0.5f, 1e-6);  // largest x step, full scale 32768
    // With the step the value is limited to full scale.
    for (int i = 0; i < r.Length(); ++i) r.Push(30000.0f);
    EXPECT_NEAR(analysis_scan_ring(&r, 2000, 48000.0f).level, 32767.0f / 32768.0f, 1e-6);
    EXPECT_EQ(analysis_scan_ring(nullptr, 2000, 48000.0f).level, 0.0f);
    // A gap far longer than the ring: one pass, still the ring's peak.
    OldSamples& plain = Ring(AnalysisBlock::kRingCorrected1);
    for (int i = 0; i < plain.Length(); ++i) plain.Push(i == 7 ? -20000.0f : 1.0f);
    EXPECT_EQ(analysis_scan_ring(&plain, 100000000, 48000.0f).largest, 20000.0f);
}

// ---------------------------------------------------------------- detectors

TEST_F(Collector, SilenceRaisesNoInputAfterAMinuteAndLoudInputResetsTheTimer) {
    SetRate(1000.0f);  // 10 s per update of 10,000 frames
    Fill(AnalysisBlock::kRingCorrected0, 0.0f);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Run(10000));
    EXPECT_EQ(a->tail.noInput.load(), 0);  // exactly 60 s
    ASSERT_TRUE(Run(1000));
    EXPECT_EQ(a->tail.noInput.load(), 1);  // 61 s
    Fill(AnalysisBlock::kRingCorrected0, 8192.0f);  // 0.25 > 0.1
    ASSERT_TRUE(Run(1000));
    EXPECT_EQ(a->tail.noInput.load(), 0);
    EXPECT_EQ(a->tail.silenceTimer, -240.0f);
    Fill(AnalysisBlock::kRingCorrected0, 0.0f);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Run(10000));
    EXPECT_EQ(a->tail.noInput.load(), 0);  // 300 s: the timer is back at 60
    ASSERT_TRUE(Run(1000));
    EXPECT_EQ(a->tail.noInput.load(), 1);
    // A moderate level (0.01 .. 0.1) only pulls the timer to 0.
    Fill(AnalysisBlock::kRingCorrected0, 0.05f * 32768.0f);
    ASSERT_TRUE(Run(1000));
    EXPECT_EQ(a->tail.silenceTimer, 0.0f);
    EXPECT_EQ(a->tail.noInput.load(), 0);
}

TEST_F(Collector, LowInputHasAHysteresisBetween045And05) {
    struct Case {
        float level;
        uint8_t before, after;
    } cases[] = {{0.47f, 0, 0}, {0.47f, 1, 1}, {0.3f, 0, 1}, {0.6f, 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        Fill(AnalysisBlock::kRingCorrected0, c.level * 32768.0f);
        Fill(AnalysisBlock::kRingCorrected1, 0.0f);
        a->tail.running[0][0] = a->tail.running[0][1] = c.level;
        a->tail.inputPeak = c.level;
        a->tail.lowInput = c.before;
        ASSERT_TRUE(Run(4800));
        EXPECT_EQ(a->tail.lowInput.load(), c.after) << c.level;
    }
    // The smoothed levels move towards the held peak with 1 - 0.9995^t.
    SetUp();
    Fill(AnalysisBlock::kRingCorrected0, 16384.0f);
    ASSERT_TRUE(Run(48000));
    const float c = 1.0f - std::pow(0.9995f, 1.0f);
    EXPECT_NEAR(a->tail.running[0][0], 2.0f * (1.0f - c) + 0.5f * c, 1e-5);
}

TEST_F(Collector, HighLoadWarnsAfterFiveSecondsAndClearsAfterAQuarterOfThat) {
    SetRate(4000.0f);  // 1000 frames: a quarter second
    loadB[0][3] = 0.95f;
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(Run(1000));
    EXPECT_EQ(a->tail.highCpu.load(), 0);  // 4.75 s
    ASSERT_TRUE(Run(1000));                // 5 s
    EXPECT_EQ(a->tail.highCpu.load(), 1);
    ASSERT_TRUE(Run(4000));  // 6 s
    EXPECT_EQ(a->tail.loadTimer, 5.0f);
    // Between 0.8 and 0.9 the condition holds once present.
    loadB[0][3] = 0.85f;
    ASSERT_TRUE(Run(4000));
    EXPECT_EQ(a->tail.loadHold.load(), 1);
    loadB[0][3] = 0.5f;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Run(1000));  // 1 s: timer 1.0
    EXPECT_EQ(a->tail.highCpu.load(), 1);
    ASSERT_TRUE(Run(1000));  // 1.25 s
    EXPECT_EQ(a->tail.highCpu.load(), 0);
    EXPECT_EQ(a->tail.loadTimer, 0.0f);
    // 0.85 alone does not start the condition.
    loadB[0][3] = 0.85f;
    ASSERT_TRUE(Run(4000));
    EXPECT_EQ(a->tail.loadHold.load(), 0);
}

// ---------------------------------------------------------------- tracks

TEST_F(Collector, ATrackWrittenFifteenHundredTimesWrapsToZero) {
    for (int i = 0; i < 1499; ++i) ASSERT_TRUE(Run(512));
    EXPECT_EQ(T(299).writeIndex.Observe(), 1499);
    ASSERT_TRUE(Run(512));
    EXPECT_EQ(T(299).writeIndex.Observe(), 0);
    EXPECT_NEAR(T(299).entryInterval.load(), 512.0f / 48000.0f, 1e-7);
}

TEST_F(Collector, LoudnessTracks) {
    integrated = -99.0f;
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(299, 0), 1.1220185e-5f, 1e-9);
    integrated = -6.0f;
    ASSERT_TRUE(Run(4800));
    EXPECT_NEAR(Newest(299, 0), 0.5011872f, 1e-6);
    EXPECT_EQ(Newest(300, 0), 0.1f);
    EXPECT_EQ(Newest(301, 0), 0.2f);
    EXPECT_EQ(Newest(302, 0), 0.3f);
    EXPECT_EQ(Newest(303, 0), 0.4f);
    EXPECT_EQ(Newest(304, 0), 0.2f);
    EXPECT_EQ(Newest(304, 1), 0.1f);
    EXPECT_EQ(Newest(304, 2), -1.0f);
    EXPECT_EQ(a->tail.updated.load(), 1);
}

TEST_F(Collector, LoadTracks) {
    for (int i = 0; i < 7; ++i) loadB[0][i] = 0.1f * (i + 1), loadB[1][i] = 0.01f * (i + 1);
    loadA[0][2] = 0.7f;
    ASSERT_TRUE(Run(4800));
    EXPECT_EQ(Newest(221, 0), 0.5f);
    EXPECT_EQ(Newest(221, 1), 0.6f);
    EXPECT_NEAR(Newest(228, 0), 0.7f, 1e-6);
    EXPECT_NEAR(Newest(228, 1), 0.07f, 1e-6);
    EXPECT_EQ(Newest(230, 0), 0.1f);
    EXPECT_EQ(Newest(233, 0), 0.7f);
    EXPECT_EQ(Newest(234, 0), 0.0f);  // no timing record
}

TEST_F(Collector, CompanionTableCopiesSevenTracksPerInstance) {
    instance = 5;
    MeterHistory* copy = AnalysisBlock::CompanionTrack(5, 3);  // track 85
    ASSERT_NE(copy, nullptr);
    copy->Clear();
    Fill(AnalysisBlock::kRingRaw0, 16384.0f);
    ASSERT_TRUE(Run(4800));
    EXPECT_EQ(copy->writeIndex.Observe(), 1);
    EXPECT_EQ(copy->At(0, 0), Newest(85, 0));
    EXPECT_EQ(copy->At(1, 0), Newest(85, 1));
    EXPECT_EQ(AnalysisBlock::CompanionTrack(AnalysisBlock::kCompanionInstances, 0), nullptr);
    EXPECT_EQ(AnalysisBlock::CompanionTrack(-1, 0), nullptr);
    instance = 100000;  // out of the table: the block's own tracks still get their point
    const int before = T(85).writeIndex.Observe();
    ASSERT_TRUE(Run(4800));
    EXPECT_EQ(T(85).writeIndex.Observe(), before + 1);
}

}  // namespace
