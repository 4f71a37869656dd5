// The engine's per-sample entry and block-start hand-off, on a real engine object whose main
// framework is set to hand every frame straight back.
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/calibrate/calibrate.h"
#include "engine/analysis/analysis_block.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

// Gives each test its own engine, working in a temporary directory. The FFT tables are set up
// before the engine exists and released after it is gone, so the engine can rely on them for its
// whole life.
class SampleEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        e.reset(new ModelCommon(nullptr, nullptr));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // frameworkB without checking it again.
        ASSERT_NE(e->frameworkB, nullptr);
        // The framework hands the input back unchanged, so the entry's own frame of delay shows.
        e->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
    }
    void TearDown() override {
        // The engine is destroyed here by hand, because members would otherwise outlive this
        // function and with it the FFT tables released below.
        e.reset();
        cd.reset();
        release_fft_specs();
    }
    // Feeds one interleaved stereo frame; returns what the entry handed back.
    std::pair<float, float> Frame(float l, float r, bool start = false, float rate = 48000.0f) {
        // The entry works in place: each call takes a sample and overwrites it with the output.
        // Channel 0 goes first and carries the block-start flag; on a stereo engine channel 1 then
        // completes the frame.
        float f[2] = {l, r};
        e->StepSampleLeft(&f[0], start, rate, 0.0f);
        e->StepSampleRight(&f[1], false, rate, 0.0f);
        return {f[0], f[1]};
    }

    // Declared first and so destroyed last, which keeps the directory in existence until the
    // working directory has been switched back.
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> e;
};

// With the framework passing its input through, the delay left is the entry's own single frame:
// what goes in on one call comes out on the next, and the first call returns zeros.
TEST_F(SampleEntryTest, OutputIsThePreviousFrameStartingFromSilence) {
    auto first = Frame(100.0f, -200.0f, true);
    EXPECT_EQ(first.first, 0.0f);
    EXPECT_EQ(first.second, 0.0f);
    auto second = Frame(300.0f, 400.0f);
    EXPECT_NEAR(second.first, 100.0f, 1e-4);
    EXPECT_NEAR(second.second, -200.0f, 1e-4);
    auto third = Frame(0.0f, 0.0f);
    EXPECT_NEAR(third.first, 300.0f, 1e-4);
    EXPECT_NEAR(third.second, 400.0f, 1e-4);
}

// One channel means there is no second call to wait for, so the left step itself counts the frame,
// raises the queue depth and returns the previous sample.
TEST_F(SampleEntryTest, MonoEngineCompletesTheFrameOnChannelZero) {
    e->channelCount = 1;
    float s = 5.0f;
    e->StepSampleLeft(&s, true, 48000.0f, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(e->queueDepth, 1);
    EXPECT_EQ(e->frameCounter, 1);
    s = 6.0f;
    e->StepSampleLeft(&s, false, 48000.0f, 0.0f);
    EXPECT_NEAR(s, 5.0f, 1e-5);
    EXPECT_EQ(e->frameCounter, 2);
    // A stereo engine waits for channel 1.
    e->channelCount = 2;
    s = 1.0f;
    e->StepSampleLeft(&s, false, 48000.0f, 0.0f);
    EXPECT_EQ(e->frameCounter, 2);
}

TEST_F(SampleEntryTest, InputRingsGetRawAndTiltCorrectedSamples) {
    History* h = e->history;
    ASSERT_NE(h, nullptr);
    // Write positions are compared with their starting values, so the test does not depend on what
    // the rings held before or where they began.
    const int rawBefore = h->inputRings[0]->WriteIndex();
    const int diagBefore = h->input1Wave->WriteIndex();
    Frame(1.0f, 2.0f, true);
    EXPECT_EQ(h->inputRings[0]->WriteIndex(), rawBefore + 1);
    EXPECT_EQ(h->inputRings[5]->WriteIndex(), h->inputRings[4]->WriteIndex());
    EXPECT_EQ(h->input1Wave->WriteIndex(), diagBefore) << "diagnostic rings only while tilt is on";
    e->entry.inputTiltOn = 1;
    Frame(1.0f, 2.0f);
    EXPECT_EQ(h->input1Wave->WriteIndex(), diagBefore + 1);
    EXPECT_EQ(h->input1Detilted->WriteIndex(), h->input1Wave->WriteIndex());
    e->bulkFeed = 1;
    Frame(1.0f, 2.0f);
    EXPECT_EQ(h->input1Wave->WriteIndex(), diagBefore + 1) << "a bulk feed skips the tilt";
}

// A block start copies the entry settings and the rate plan to the framework in one go. The plan
// arrives as pending parameters, and the worker count is brought into range on the way.
TEST_F(SampleEntryTest, BlockStartHandsThePlanToTheFramework) {
    Framework* fw = e->frameworkB;
    e->entry.workerCount = 12;
    e->entry.outputGain = 0.5f;
    e->channelCount = 2;
    Frame(0.0f, 0.0f, true, 192000.0f);
    EXPECT_EQ(fw->worker_count.load(), 7) << "clamped to 0..7";
    EXPECT_EQ(e->plan.decimation, 4);
    EXPECT_EQ(fw->pending_params.Load().ring_factor, 4);
    EXPECT_EQ(fw->pending_params.Load().ring_block, e->plan.internalBlock * 4);
    EXPECT_EQ(fw->pending_params.Load().ring_rate, 192000.0f);
    EXPECT_EQ(fw->pending_params.Load().channels, 2);
    EXPECT_FLOAT_EQ(fw->output_gain.load(), 0.5f);
    // The SCA count makes up for a lower input rate: 1 sample per frame at 192000 here and 2 at
    // 96000 further down, both 192000 samples a second.
    EXPECT_EQ(e->sca.samplesPerFrame, 1);
    EXPECT_EQ(fw->engine, e.get());
    EXPECT_EQ(fw->chain.load(), e->chainB);

    // The output gain setting stays at 0.5, so the unity gain expected below can come only from
    // the bypass.
    e->engineSettings.bypass = 1;
    e->entry.workerCount = -3;
    Frame(0.0f, 0.0f, true, 96000.0f);
    EXPECT_EQ(fw->worker_count.load(), 0);
    EXPECT_FLOAT_EQ(fw->output_gain.load(), 1.0f) << "bypass passes at unity";
    EXPECT_EQ(e->sca.samplesPerFrame, 2);
    EXPECT_EQ(e->chainB->blockSwitches.bypass.load(), 1);
}

TEST_F(SampleEntryTest, ActivePlanChangesOnlyBetweenBlocks) {
    Framework* fw = e->frameworkB;
    Frame(0.0f, 0.0f, true, 48000.0f);
    // The test needs a block that has already begun; at an exact block boundary the new plan could
    // rightly become active at once.
    ASSERT_GT(fw->FramesSinceBlock(), 0);
    const int activeBlock = fw->current_params.ring_block;
    // The second start changes the rate in the middle of the block. The pending plan follows at
    // once, while the active one keeps the ring length that the frames already stored were laid
    // out for.
    Frame(0.0f, 0.0f, true, 192000.0f);
    EXPECT_EQ(fw->pending_params.Load().ring_block, e->plan.internalBlock * 4);
    EXPECT_EQ(fw->current_params.ring_block, activeBlock) << "a partial block keeps its plan";
}

TEST_F(SampleEntryTest, ProcessingModeFollowsTheFmOversampling) {
    // With the FM output off the mode is 2 whatever the oversampling setting. With it on, setting
    // 2 gives mode 0, settings 3 and 6 give mode 2, and 1 and 7 give mode 1.
    const struct {
        int fmOutput, oversampling, mode;
    } cases[] = {{0, 2, 2}, {1, 2, 0}, {1, 3, 2}, {1, 6, 2}, {1, 1, 1}, {1, 7, 1}};
    for (const auto& c : cases) {
        e->entry.fmOutputOn = static_cast<uint8_t>(c.fmOutput);
        e->entry.fmOversamplingMode = c.oversampling;
        Frame(0.0f, 0.0f, true);
        EXPECT_EQ(e->frameworkB->processingMode, c.mode) << c.fmOutput << " " << c.oversampling;
    }
}

TEST_F(SampleEntryTest, RestartRequestIsServedWithoutABlockStart) {
    Frame(0.0f, 0.0f, true, 48000.0f);
    EXPECT_EQ(e->restartRequest.load(), 0);
    e->entry.outputGain = 0.25f;
    Frame(0.0f, 0.0f, false, 48000.0f);
    EXPECT_FLOAT_EQ(e->frameworkB->output_gain.load(), 1.0f) << "no block start, no refresh";
    // The request stands in for a block start: the next frame does the refresh and clears the
    // request, so it is served once.
    e->restartRequest = 1;
    Frame(0.0f, 0.0f, false, 48000.0f);
    EXPECT_FLOAT_EQ(e->frameworkB->output_gain.load(), 0.25f);
    EXPECT_EQ(e->restartRequest.load(), 0);
}

TEST_F(SampleEntryTest, BlockStartAsksForTheRoutingRefreshInsteadOfDoingIt) {
    // The counter is compared with its earlier value because building the engine may already have
    // raised requests. The request must still be pending after the frame, which shows that the
    // entry did not carry it out itself.
    const uint32_t before = e->requests.outputRouting.raised.load();
    Frame(0.0f, 0.0f, true);
    EXPECT_TRUE(e->requests.outputRouting.Pending());
    EXPECT_EQ(e->requests.outputRouting.raised.load(), before + 1);
    EXPECT_TRUE(e->requests.outputRouting.Take());
    EXPECT_FALSE(e->requests.outputRouting.Pending());
}

TEST_F(SampleEntryTest, FinishedBlockRunsOneAnalysisPassPerHop) {
    Frame(0.0f, 0.0f, true, 48000.0f);
    // A precondition for the pass count below: without a known base rate the collector is not fed,
    // as the next test shows.
    ASSERT_GT(e->analysis->header.sampleRate, 0.0f);
    const int k = e->AnalysisHop();
    ASSERT_GT(k, 1);
    // 2.5 hops counted: one finished block runs the analysis twice and keeps half a hop.
    e->frameCounter = 2 * k + k / 2 - 1;
    // The counter was set one short because the coming frame adds one. That makes 2k + k/2, two
    // passes take off 2k, and k/2 remains.
    e->frameworkB->block_finished[0] = 1;
    e->frameworkB->last_finished = 0;
    const int runs = e->analysisRuns;
    const int pending = e->analysis->tail.pendingFrames.load();
    Frame(0.0f, 0.0f);
    EXPECT_EQ(e->analysisRuns, runs + 2);
    EXPECT_EQ(e->frameCounter, k / 2);
    // Each pass hands the collector a hop; it keeps gathering until it has 512 base frames.
    int expected = pending;
    // Follows the collector by hand: each pass adds one hop in base frames, and reaching 512
    // empties it. The reset has to be tested after each pass, since the first may already fill it.
    for (int pass = 0; pass < 2; ++pass) {
        expected += k / std::max(e->analysis->header.frameDivisor, 1);
        if (expected >= 512) expected = 0;
    }
    EXPECT_EQ(e->analysis->tail.pendingFrames.load(), expected);
    EXPECT_EQ(e->frameworkB->block_finished[0].load(), 0);
    // No report, no analysis.
    e->frameCounter = 3 * k;
    // Three full hops are waiting, but the previous frame cleared the report, so the count alone
    // must not start a pass.
    Frame(0.0f, 0.0f);
    EXPECT_EQ(e->analysisRuns, runs + 2);
}

TEST_F(SampleEntryTest, AnalysisWaitsForTheBaseRate) {
    Frame(0.0f, 0.0f, true, 48000.0f);
    const int k = e->AnalysisHop();
    e->analysis->header.sampleRate = -1.0f;  // as before the rate plan
    // The coming frame makes this k + 1, and taking one hop off leaves 1. If the frames stayed,
    // the backlog would keep growing until the rate is known.
    e->frameCounter = k;
    e->frameworkB->block_finished[0] = 1;
    const int pending = e->analysis->tail.pendingFrames.load();
    Frame(0.0f, 0.0f);
    EXPECT_EQ(e->analysis->tail.pendingFrames.load(), pending) << "no update with an unknown base rate";
    EXPECT_LT(e->frameCounter, k) << "the frames are still taken off";
}

TEST_F(SampleEntryTest, FrameworkFinishesBlocksAtItsHop) {
    Frame(0.0f, 0.0f, true, 48000.0f);
    const int hop = e->AnalysisHop();
    const int runs = e->analysisRuns;
    // No report is set by hand here. The framework has to raise its own as the blocks fill, and 3
    // x hop frames after the first one are enough for exactly three.
    for (int i = 0; i < 3 * hop; ++i) Frame(1.0f, 1.0f);
    EXPECT_EQ(e->analysisRuns - runs, 3);
}

TEST_F(SampleEntryTest, CalibrationTiltPairFollowsTheRecord) {
    ASSERT_NE(e->settings, nullptr);
    // The rc value passes only with the record and hightilt on, the level with the record alone,
    // and tilt is on when either of the two is above zero. Calibration itself needs both the
    // record and its switch, which is why row two has tilt without calibration.
    const struct {
        uint8_t recordOn, calibrateOn, hightilt;
        float rc, level;
        uint8_t calibrate;
        float tiltRc, tiltLevel;
        uint8_t tiltOn;
    } cases[] = {
        {1, 1, 1, 0.002f, 0.5f, 1, 0.002f, 0.5f, 1},
        {1, 0, 1, 0.002f, 0.0f, 0, 0.002f, 0.0f, 1},  // the pair follows the record, not the switch
        {1, 1, 0, 0.002f, 0.5f, 1, 0.0f, 0.5f, 1},
        {1, 1, 0, 0.002f, 0.0f, 1, 0.0f, 0.0f, 0},
        {0, 1, 1, 0.002f, 0.5f, 0, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        e->settings->calibration.toneOn = c.recordOn;
        e->settings->calibration.level = c.level;
        e->entry.calibrateEnabled = c.calibrateOn;
        e->entry.hightiltOn = c.hightilt;
        e->entry.hightiltRc = c.rc;
        Frame(0.0f, 0.0f, true);
        const FrameworkStageValues& st = e->frameworkB->stage;
        EXPECT_EQ(st.calibrate, c.calibrate);
        EXPECT_FLOAT_EQ(st.tiltRc, c.tiltRc);
        EXPECT_FLOAT_EQ(st.tiltLevel, c.tiltLevel);
        EXPECT_EQ(st.tiltOn, c.tiltOn);
        // The pair is the time constants of the stage's two tilt blocks E1 and E2.
        const CompositeState& cs = e->frameworkB->Composite();
        EXPECT_FLOAT_EQ(cs.tilt_rc[0].load(), c.tiltRc);
        EXPECT_FLOAT_EQ(cs.tilt_rc[1].load(), c.tiltLevel);
        EXPECT_EQ(cs.tilt.load(), c.tiltOn);
        EXPECT_EQ(cs.calibration.load(), c.calibrate);
    }
}

// The calibration block reads the engine's transmitter calibration record; the block start
// gives the output stage its running test (mode and point) and the tone's level value, the share
// of the modulation that pilot and RDS take, which the calibration block also gets.
TEST_F(SampleEntryTest, CalibrationTestFollowsTheRecord) {
    ASSERT_NE(e->settings, nullptr);
    ASSERT_NE(e->calibrate, nullptr);
    // The block must point at the engine's own record and not at a copy, so that later changes to
    // the record reach it.
    EXPECT_EQ(e->calibrate->settings, &e->settings->fmCalibration);
    const struct {
        // Mode and index are handed on as they are, negative values included. The level is the sum
        // of the two percentages as a fraction: (9 + 4) x 0.01 = 0.13.
        int32_t mode, index;
        float pilot, rds;
    } cases[] = {{0, 0, 9.0f, 4.0f}, {1, 7, 9.0f, 4.0f}, {3, 11, 8.0f, 0.0f}, {-1, -2, 10.0f, 5.0f}};
    for (const auto& c : cases) {
        e->settings->fmCalibration.testMode = c.mode;
        e->settings->fmCalibration.testIndex = c.index;
        e->entry.pilotVolume = c.pilot;
        e->entry.rdsVolume = c.rds;
        Frame(0.0f, 0.0f, true);
        const CompositeState& cs = e->frameworkB->Composite();
        EXPECT_EQ(cs.tone_mode.load(), c.mode);
        EXPECT_EQ(cs.tone_index.load(), c.index);
        EXPECT_FLOAT_EQ(cs.tone_level.load(), (c.pilot + c.rds) * 0.01f);
        EXPECT_FLOAT_EQ(e->calibrate->pilot_rds_share.load(), (c.pilot + c.rds) * 0.01f);
    }
}

// The multiplex synthesis runs with the FM output: the pilot and the stereo subcarrier only with
// the stereo encoder on, the RDS carrier only with the RDS encoder on (and not beside a polar
// stereo encoder) and a level above zero; with either switch off its carrier stays out of the
// multiplex.
TEST_F(SampleEntryTest, MultiplexCarriersFollowTheEncoderSwitches) {
    // Row by row one condition is removed. Polar stereo or a level of 0 stops the RDS carrier and
    // leaves the stereo one running, while the last row switches the output off and takes both
    // carriers with it.
    const struct {
        uint8_t output, stereo, rds, polar;
        float rdsLevel;
        uint8_t composite, stereoOn, rdsOn;
    } cases[] = {
        {1, 1, 1, 0, 4.5f, 1, 1, 1}, {1, 1, 0, 0, 4.5f, 1, 1, 0}, {1, 0, 1, 0, 4.5f, 1, 0, 1},
        {1, 0, 0, 0, 4.5f, 1, 0, 0}, {1, 1, 1, 1, 4.5f, 1, 1, 0}, {1, 1, 1, 0, 0.0f, 1, 1, 0},
        {0, 1, 1, 0, 4.5f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The casts matter because a uint8_t would be printed as a character and not as a number.
        SCOPED_TRACE(testing::Message() << int(c.output) << int(c.stereo) << int(c.rds) << int(c.polar) << c.rdsLevel);
        e->entry.fmEnabled = 1;
        e->entry.fmOutputOn = c.output;
        e->entry.rdsVolume = c.rdsLevel;
        e->settings->fm.enabled = 1;
        e->settings->fm.stereoEncoder = c.stereo;
        e->settings->fm.rdsEncoder = c.rds;
        e->settings->fm.stereoEncoderPolar = c.polar;
        Frame(0.0f, 0.0f, true, 192000.0f);
        const CompositeState& cs = e->frameworkB->Composite();
        EXPECT_EQ(cs.composite_on.load(), c.composite);
        EXPECT_EQ(cs.stereo_on.load(), c.stereoOn);
        EXPECT_EQ(cs.rds_on.load(), c.rdsOn);
    }
}

TEST_F(SampleEntryTest, AmStageTakesTheGainsOfThePreviousBlockStart) {
    e->entry.amAsymmetryOn = 1;
    e->entry.amAsymmetryStrength = 1.5f;
    e->entry.secondaryOutput = 1;
    e->entry.rdsVolume = 3.0f;
    e->entry.pilotVolume = 4.0f;
    Frame(0.0f, 0.0f, true);
    // A reference to the live stage values, so the checks after each later frame read the new
    // state without fetching it again.
    const FrameworkStageValues& st = e->frameworkB->stage;
    EXPECT_FLOAT_EQ(st.amGains[0], 1.0f) << "the previous block start's gains";
    // The plain sum of RDS and pilot, (3 + 4) x 0.01. The chain's own subcarrier level, checked
    // next, is a separate value and comes to 0.05.
    EXPECT_FLOAT_EQ(st.subcarrierInjection, 0.07f);
    EXPECT_FLOAT_EQ(e->chainB->blockSwitches.subcarrierLevel.load(), 0.05f);
    EXPECT_FLOAT_EQ(e->chainB->blockSwitches.amGains[0].load(), 1.5f);
    Frame(0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(st.amGains[0], 1.5f);
    EXPECT_FLOAT_EQ(st.amGains[1], 1.5f);
    EXPECT_EQ(st.secondaryOutput, 1);
    e->entry.dualOutput = 1;
    // Two block starts are needed: the first puts the unity gains into the chain's switches, the
    // second brings them to the stage.
    Frame(0.0f, 0.0f, true);
    Frame(0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(st.amGains[0], 1.0f) << "dual output keeps unity gains";
    e->entry.dualOutput = 0;
    e->entry.secondaryOutput = 0;
    // One start is enough this time, because a stage without secondary output is set to neutral
    // directly and does not wait for the chain's gains.
    Frame(0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(st.amGains[0], 1.0f) << "no secondary output: neutral stage";
    EXPECT_EQ(st.secondaryOutput, 0);
}

TEST_F(SampleEntryTest, OversamplingFactorOfTheChain) {
    // Each reason for oversampling appears with its condition met and, for the AM and transmitter
    // reasons, with one condition missing. The last row has loudness and pre-emphasis both set,
    // yet FM off cancels them and the factor drops to 1.
    const struct {
        uint8_t transmitter, fixed, secondary, amPre, fmOn, loudness, fmPre;
        float loudnessAmount, emphasis;
        int expected;
    } cases[] = {
        {0, 1, 0, 0, 0, 0, 0, 1.0f, -1.0f, 4},  // fixed oversampling
        {0, 0, 1, 1, 0, 0, 0, 1.0f, -1.0f, 4},  // AM pre-emphasis on the secondary output
        {0, 0, 0, 1, 0, 0, 0, 1.0f, -1.0f, 1},
        {1, 0, 0, 0, 1, 1, 0, 1.2f, -1.0f, 4},  // loudness amount away from 1
        {1, 0, 0, 0, 1, 1, 0, 1.0f, -1.0f, 1},
        {1, 0, 0, 0, 1, 0, 1, 1.0f, 50.0f, 4},  // FM pre-emphasis with a value
        {1, 0, 0, 0, 1, 0, 1, 1.0f, -1.0f, 1},
        {1, 0, 0, 0, 0, 1, 1, 1.2f, 50.0f, 1},  // FM off: as without transmitter settings
    };
    // The mode stays the same for all rows, so the switches alone decide between 4 and 1.
    e->entry.fmOversamplingMode = 4;
    for (const auto& c : cases) {
        e->entry.usesTransmitterSettings = c.transmitter;
        e->entry.fixedOversampling = c.fixed;
        e->entry.secondaryOutput = c.secondary;
        e->entry.amPreemphasis = c.amPre;
        e->entry.fmEnabled = c.fmOn;
        e->engineSettings.loudnessOn = c.loudness;
        e->entry.loudnessAmount = c.loudnessAmount;
        e->entry.fmPreemphasisEnabled = c.fmPre;
        e->entry.fmPreemphasisTime = c.emphasis;
        Frame(0.0f, 0.0f, true);
        // The loop variable refers to the array element itself, so the pointer difference is the
        // row number.
        EXPECT_EQ(e->chainB->blockSwitches.oversampling.load(), c.expected) << &c - cases;
    }
}

TEST_F(SampleEntryTest, SwitchCopiesFollowTheirGroups) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    e->entry.stereoDelayOn = 1;
    e->entry.amDownmix = 1;
    // The individual switches are on while their groups are off, so the zeros below show the
    // gating and not a missing setting. Opening the groups then lets the same switches through.
    e->engineSettings.allStereoEnabled = 0;
    e->entry.secondaryOutput = 0;
    e->entry.spikePreemphasisOn = 1;
    e->entry.spikePreemphasisTime = 0.0f;
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(sw.stereoDelay.load(), 0) << "only with the stereo group on";
    EXPECT_EQ(sw.amDownmix.load(), 0) << "only with the secondary output";
    EXPECT_EQ(sw.spikePreemphasis.load(), 0) << "needs a time";
    e->engineSettings.allStereoEnabled = 1;
    e->entry.secondaryOutput = 1;
    e->entry.spikePreemphasisTime = 50.0f;
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(sw.stereoDelay.load(), 1);
    EXPECT_EQ(sw.amDownmix.load(), 1);
    EXPECT_EQ(sw.spikePreemphasis.load(), 1);
    EXPECT_FLOAT_EQ(sw.spikePreemphasisTime.load(), 50.0f);
}

TEST_F(SampleEntryTest, CompositeClipperMaskAndStageGain) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    e->entry.usesTransmitterSettings = 1;
    e->entry.fmEnabled = 1;
    e->entry.clipperTirvane = 1;
    e->entry.compositeClipperAllowed = 1;
    e->entry.stageGainSetting = 0.8f;
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(sw.compositeClipperMask.load(), 0) << "needs dual output or the force switch";
    EXPECT_FLOAT_EQ(sw.stageGain.load(), 0.8f);
    e->entry.forceTirvane = 1;
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(sw.compositeClipperMask.load(), 1);
    // The force switch is still on, so the mask falls to 0 because of the engine count: above 2
    // the flag takes over the decision, and a set flag turns the clipper off.
    e->entry.engineCount = 3;
    e->entry.engineCountFlag = 1;
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(sw.compositeClipperMask.load(), 0) << "an engine count above 2 decides by its flag";
    e->entry.dualOutput = 1;
    Frame(0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(sw.stageGain.load(), 1.0f) << "dual output";
    e->entry.rdsVolume = 3.0f;
    e->entry.pilotVolume = 4.0f;
    // With the pilot left out, only the RDS share of 3 % remains: 3 x 0.01 = 0.03.
    e->entry.leavePilotOutOfSubcarrier = 1;
    Frame(0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(sw.subcarrierLevel.load(), 0.03f);
}

TEST_F(SampleEntryTest, LoadAverageOfThePresentWorkers) {
    e->entry.workerCount = 2;
    for (int i = 0; i < 20; ++i) {
        // The loads are 0.5 and 0.3, which average to 0.4. The third entry lies beyond the worker
        // count of 2; counting it would give about 0.57 and fail the check.
        e->frameworkB->worker_timing[0].Add(0.5e8f, 1e8f);
        e->frameworkB->worker_timing[1].Add(0.3e8f, 1e8f);
        e->frameworkB->worker_timing[2].Add(0.9e8f, 1e8f);  // no such worker
    }
    Frame(0.0f, 0.0f, true, 48000.0f);
    e->frameCounter = e->AnalysisHop();
    // The average is read after a finished block has been reported with a full hop counted, the
    // same condition that runs the analysis.
    e->frameworkB->block_finished[0] = 1;
    Frame(0.0f, 0.0f);
    EXPECT_NEAR(e->loadAverageB, 0.4f, 1e-4);
}

TEST_F(SampleEntryTest, QueueDepthStopsAtItsCeiling) {
    e->queueCeiling = 3;
    for (int i = 0; i < 5; ++i) Frame(0.0f, 0.0f, i == 0);
    EXPECT_EQ(e->queueDepth, 3);
    // The depth has reached the ceiling, but the chain learns of it through its switch copies, so
    // another block start is needed before its flag reads 0.
    Frame(0.0f, 0.0f, true);
    EXPECT_EQ(e->chainB->blockSwitches.queueBelowCeiling.load(), 0);
}

}  // namespace

namespace {

// The block start hands framework B the engine's rate plan: the block at the internal rate
// (the framework's base block), the main block as its frame, both times the decimation factor in
// the ring, the combined factor as its multiplier and the injection headroom as its output mix.
TEST_F(SampleEntryTest, BlockStartMapsTheRatePlanOntoTheFramework) {
    Framework* fw = e->frameworkB;
    // Without this switch the internal and main blocks would both be 4096, and a mix-up of the two
    // would go unnoticed.
    e->engineSettings.processAt38K = 1;  // the internal rate differs from the processing rate
    e->engineSettings.processAt38KTarget = 19000;
    e->settings->fm.enabled = 1;
    e->settings->fm.stereoEncoder = 1;
    e->settings->fm.pilotVolume = 9.0f;
    Frame(0.0f, 0.0f, true, 96000.0f);
    const RatePlan& r = e->plan;
    ASSERT_EQ(r.decimation, 2);
    ASSERT_FLOAT_EQ(r.processingRate, 48000.0f);
    ASSERT_LT(r.internalRate, 48000.0f);
    ASSERT_NE(r.internalBlock, r.block) << "the two block lengths must be told apart";
    const BlockParams& p = fw->pending_params;
    EXPECT_EQ(p.fft_order, 12);
    EXPECT_EQ(p.block, r.internalBlock);
    EXPECT_EQ(p.block_overlap, r.internalOverlap);
    EXPECT_EQ(p.frame, 4096);
    EXPECT_EQ(p.frame_overlap, r.overlap);
    // The ring holds input frames, so the internal lengths are multiplied by the decimation: a
    // block of 5120 would need a ring of 10240.
    EXPECT_EQ(p.ring_block, 2 * r.internalBlock);
    EXPECT_EQ(p.ring_overlap, 2 * r.internalOverlap);
    EXPECT_EQ(p.ring_factor, 2);
    EXPECT_EQ(p.oversample_factor, r.combinedFactor);
    EXPECT_FLOAT_EQ(p.block_rate, 48000.0f);
    EXPECT_FLOAT_EQ(p.frame_rate, r.internalRate);
    // The analysis hop is counted in input frames as well and equals the ring length less its
    // overlap.
    EXPECT_EQ(e->AnalysisHop(), 2 * (r.internalBlock - r.internalOverlap));
    // Pilot at 9 % of the composite leaves 91 % for the audio.
    EXPECT_FLOAT_EQ(fw->outputMix, 0.91f);
    EXPECT_NEAR(e->chainB->blockSwitches.outputMixComplement.load(), 0.09f, 1e-6);
    // The analysis base rate is the decimated 48000, not the 96000 of the input.
    EXPECT_FLOAT_EQ(e->analysis->header.sampleRate, 48000.0f);
}

// Every channel count takes one road into framework B: the one- and two-channel entries through
// the block start, any other count through the multichannel restart; each frame is counted once.
TEST_F(SampleEntryTest, EveryChannelCountReachesTheFrameworkTheSameWay) {
    Framework* fw = e->frameworkB;
    // One and two channels are stepped sample by sample, three and six take the multichannel road.
    // The same checks for all four counts hold the two roads together.
    for (int n : {1, 2, 3, 6}) {
        SCOPED_TRACE(n);
        e->channelCount = n;
        e->queueDepth = 0;
        e->engineSettings.startupLimit = 1000000;
        e->engineSettings.startupCounter = 0;
        // Each channel count gets its own gain, from 0.25 to 1.5, so a value left from the round
        // before cannot pass.
        e->entry.outputGain = 0.25f * static_cast<float>(n);
        // This flag and the chain pointer are spoiled on purpose; the checks below pass only if
        // the block start sets them again.
        e->chainB->blockSwitches.queueBelowCeiling = 0;
        fw->chain = nullptr;
        const int frames = 40;
        std::vector<float> block(static_cast<size_t>(frames * n), 1.0f);
        e->ProcessInputBlock(block.data(), true, frames, nullptr, 48000.0f);
        // The framework's planes carry up to two channels.
        EXPECT_EQ(fw->pending_params.Load().channels, std::min(n, 2));
        EXPECT_FLOAT_EQ(fw->output_gain.load(), 0.25f * static_cast<float>(n));
        EXPECT_EQ(fw->chain, e->chainB);
        EXPECT_EQ(e->chainB->blockSwitches.queueBelowCeiling.load(), 1) << "chain B's switches refreshed";
        // Frames are counted, not samples: the six-channel round feeds 240 samples and must still
        // add 40.
        EXPECT_EQ(e->queueDepth, frames);
        EXPECT_EQ(e->engineSettings.startupCounter, frames) << "the maximum-rate request counts frames";
        EXPECT_EQ(e->restartRequest.load(), 0);
    }
}

// SCA generation follows the rate plan on the stereo entry too: two SCA samples per frame at
// decimation 2, none while the plan has SCA off.
TEST_F(SampleEntryTest, StereoEntryGeneratesScaWhenThePlanHasIt) {
    e->ioSettings->dsoEnabled = 1;
    e->planSettings.sca2On = 1;
    e->planSettings.input2Mode = 4;
    const int start = e->sca.position;
    Frame(0.0f, 0.0f, true, 96000.0f);
    ASSERT_TRUE(e->plan.flags.scaOn);
    EXPECT_EQ(e->frameworkB->auxCarrier, 1);
    // The block-start frame already made its two samples, so these nine bring the total to ten
    // frames, or 20 samples at decimation 2.
    for (int i = 0; i < 9; ++i) Frame(0.0f, 0.0f);
    EXPECT_EQ(e->sca.position - start, 2 * 10);
    EXPECT_GT(e->sca.phase[1], 0.0);
    e->planSettings.sca2On = 0;
    // The changed setting takes effect through the new plan, so a block start is needed; the
    // position then stays where the ten frames left it.
    Frame(0.0f, 0.0f, true, 96000.0f);
    EXPECT_FALSE(e->plan.flags.scaOn);
    EXPECT_EQ(e->sca.position - start, 2 * 10) << "no SCA samples without SCA";
}

}  // namespace
