// Chain B's group switches after a block start: each switch against every condition it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/bass/bass_blocks.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/loudness/bs412.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/block_settings/single_choice_flags.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

class BlockSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        e.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(e->chainB, nullptr);
        ASSERT_NE(e->settings, nullptr);
        e->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
    }
    void TearDown() override {
        e.reset();
        cd.reset();
        release_fft_specs();
    }
public:
    void BlockStart() {
        float f[2] = {0.0f, 0.0f};
        e->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
        e->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
    }
    Common* Engine() { return e.get(); }
    // Every source of the group switches off (the closing stages' too).
    void AllOff() {
        AudioSubchainSettings& s = *e->settings;
        e->allPhaseEnabled = 0;
        s.phaseEqualizer.on = 0;
        s.phaseRotator.enabled = 0;
        e->planSettings.phaseRotatorEarly = 1;
        e->planSettings.blockSize = 10;  // 1024 samples: too short for the late phase rotator
        e->engineSettings.allBassHighsEnabled = 0;
        s.vozaZiri.on = s.vozaZiri.band1_settings.on = s.vozaZiri.band2_settings.on = 0;
        s.vozaZiri.equalizer.on = 0;
        s.highsEnhancer.on = 0;
        s.bassBoost.enabled = s.vudadororeza.on = 0;
        s.vidodevezEded.enabled = 0;
        s.bassEq.on = 0;
        e->entry.lowpassFilterOn = 0;
        s.filters.highpassFrequency = 0.5f;
        e->planSettings.highpassPhaseLinearMode = 1;  // always phase-linear: no recursive high-pass
        s.oldMultiband.enabled = 0;
        s.multiband1.on = s.multiband2.on = 0;
        e->planSettings.highpassForcePostFilter = 0;
        e->entry.highpassForcePostFilterAvoidArtifacts = 0;
        s.bassClipper.enabled = 0;
        s.fm.bs412On = 0;
        e->engineSettings.loudnessOn = 0;
        s.bassProtection.enabled = 0;
        // The wideband forms: the old single-band compressor and the wideband compressor's record
        // off (on and Difference bytes clear, the limit-before-compress byte kept), type 0.
        s.oldSingleband.on = s.oldSingleband.diff = 0;
        s.singleband2Band.ints[0] &= ~0xFFFF;
        s.singleband2.kind = 0;
        s.autoEq.on = 0;
        s.llbBand.ints[0] &= ~0xFFFF;
        // The AGC group: the AGC off at type 0 (neither generation), its side stages and the
        // bass AGC off, the post-AGC compressor's record off at the digital type.
        s.agcCore.enabled = 0;
        s.agcCore.type = 0;
        s.agcMultiband.separate_bass = s.agcMultiband.separate_highs = 0;
        s.agcBass.on = 0;
        s.singleband1Band.ints[0] &= ~0xFFFF;
        s.singleband1.kind = 1;
    }

    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> e;
};

using Setter = std::function<void(Common&)>;

struct SwitchCase {
    const char* name;
    std::atomic<uint8_t> ChainBlockSwitches::*field;
    std::vector<Setter> conditions;  // together they turn the switch on
    std::vector<Setter> spoilers;    // each alone, after the conditions, turns it off again
};

AudioSubchainSettings& S(Common& c) { return *c.settings; }

std::vector<SwitchCase> switch_cases() {
    const Setter allPhase = [](Common& c) { c.allPhaseEnabled = 1; };
    const Setter allBassHighs = [](Common& c) { c.engineSettings.allBassHighsEnabled = 1; };
    const Setter noAllPhase = [](Common& c) { c.allPhaseEnabled = 0; };
    const Setter noAllBassHighs = [](Common& c) { c.engineSettings.allBassHighsEnabled = 0; };
    const Setter agcOn = [](Common& c) { S(c).agcCore.enabled = 1; };
    const Setter agcType1 = [](Common& c) { S(c).agcCore.type = 1; };
    const Setter postAgcOn = [](Common& c) { S(c).singleband1Band.ints[0] |= 1; };
    const Setter vozaZiri = [](Common& c) { S(c).vozaZiri.on = 1; };
    const Setter noVozaZiri = [](Common& c) { S(c).vozaZiri.on = 0; };
    const Setter boost = [](Common& c) { S(c).bassBoost.enabled = 1; };
    const Setter noBoost = [](Common& c) { S(c).bassBoost.enabled = 0; };
    const Setter bandpass = [](Common& c) { c.entry.lowpassFilterOn = 1; };
    const Setter highpass45 = [](Common& c) { S(c).filters.highpassFrequency = 45.0f; };
    return {
        {"phase equalizer", &ChainBlockSwitches::phaseEqualizer,
         {allPhase, [](Common& c) { S(c).phaseEqualizer.on = 1; }},
         {noAllPhase, [](Common& c) { S(c).phaseEqualizer.on = 0; }}},
        {"phase rotator", &ChainBlockSwitches::phaseRotator,
         {allPhase, [](Common& c) { S(c).phaseRotator.enabled = 1; },
          [](Common& c) { c.planSettings.phaseRotatorEarly = 0; }, [](Common& c) { c.planSettings.blockSize = 11; }},
         {noAllPhase, [](Common& c) { S(c).phaseRotator.enabled = 0; },
          [](Common& c) { c.planSettings.phaseRotatorEarly = 1; }, [](Common& c) { c.planSettings.blockSize = 10; }}},
        {"wideband 1", &ChainBlockSwitches::wideband1,
         {allBassHighs, vozaZiri, [](Common& c) { S(c).vozaZiri.band1_settings.on = 1; }},
         {noAllBassHighs, noVozaZiri, [](Common& c) { S(c).vozaZiri.band1_settings.on = 0; }}},
        {"wideband 2", &ChainBlockSwitches::wideband2,
         {allBassHighs, vozaZiri, [](Common& c) { S(c).vozaZiri.band2_settings.on = 1; }},
         {noAllBassHighs, noVozaZiri, [](Common& c) { S(c).vozaZiri.band2_settings.on = 0; }}},
        {"sub-bass", &ChainBlockSwitches::subBass,
         {allBassHighs, vozaZiri, [](Common& c) { S(c).vozaZiri.equalizer.on = 1; }},
         {noAllBassHighs, noVozaZiri, [](Common& c) { S(c).vozaZiri.equalizer.on = 0; }}},
        {"highs enhancer", &ChainBlockSwitches::highsEnhancer,
         {allBassHighs, [](Common& c) { S(c).highsEnhancer.on = 1; }},
         {noAllBassHighs, [](Common& c) { S(c).highsEnhancer.on = 0; }}},
        {"legacy bass boost", &ChainBlockSwitches::legacyBassBoost,
         {allBassHighs, boost, [](Common& c) { S(c).vudadororeza.on = 1; }},
         {noAllBassHighs, noBoost, [](Common& c) { S(c).vudadororeza.on = 0; }}},
        {"bass boost", &ChainBlockSwitches::bassBoost,
         {allBassHighs, boost},
         {noAllBassHighs, noBoost, [](Common& c) { S(c).vudadororeza.on = 1; }}},
        {"early FFT phase rotator", &ChainBlockSwitches::phaseRotatorFft,
         {allPhase, [](Common& c) { S(c).phaseRotator.enabled = 1; }, [](Common& c) { c.planSettings.blockSize = 11; }},
         {noAllPhase, [](Common& c) { S(c).phaseRotator.enabled = 0; },
          [](Common& c) { c.planSettings.phaseRotatorEarly = 0; }, [](Common& c) { c.planSettings.blockSize = 10; }}},
        {"early low-latency phase rotator", &ChainBlockSwitches::phaseRotatorIir,
         {allPhase, [](Common& c) { S(c).phaseRotator.enabled = 1; }},
         {noAllPhase, [](Common& c) { S(c).phaseRotator.enabled = 0; },
          [](Common& c) { c.planSettings.phaseRotatorEarly = 0; }, [](Common& c) { c.planSettings.blockSize = 11; }}},
        {"recursive high-pass, never phase-linear", &ChainBlockSwitches::iirHighpass,
         {bandpass, highpass45, [](Common& c) { c.planSettings.highpassPhaseLinearMode = 2; }},
         {[](Common& c) { c.entry.lowpassFilterOn = 0; }, [](Common& c) { S(c).filters.highpassFrequency = 1.0f; },
          [](Common& c) { c.planSettings.highpassPhaseLinearMode = 1; }}},
        {"recursive high-pass, automatic at 1024 samples", &ChainBlockSwitches::iirHighpass,
         {bandpass, highpass45, [](Common& c) { c.planSettings.highpassPhaseLinearMode = 0; }},
         {[](Common& c) { c.planSettings.blockSize = 11; }}},
        {"old multiband compressor (multiband compressor 1 excludes it)", &ChainBlockSwitches::oldMultiband,
         {[](Common& c) { S(c).oldMultiband.enabled = 1; }},
         {[](Common& c) { S(c).oldMultiband.enabled = 0; }, [](Common& c) { S(c).multiband1.on = 1; }}},
        {"multiband compressor 1", &ChainBlockSwitches::multibandCompressor1,
         {[](Common& c) { S(c).multiband1.on = 1; }},
         {[](Common& c) { S(c).multiband1.on = 0; }}},
        {"multiband compressor 2", &ChainBlockSwitches::multibandCompressor2,
         {[](Common& c) { S(c).multiband2.on = 1; }},
         {[](Common& c) { S(c).multiband2.on = 0; }}},
        {"bass EQ", &ChainBlockSwitches::bassEq,
         {[](Common& c) { S(c).bassEq.on = 1; }},
         {[](Common& c) { S(c).bassEq.on = 0; }}},
        {"auto EQ", &ChainBlockSwitches::autoEq,
         {[](Common& c) { S(c).autoEq.on = 1; }},
         {[](Common& c) { S(c).autoEq.on = 0; }}},
        // The low level boost's switch is its band record's low byte; the Difference byte beside it
        // does not switch it on.
        {"low level boost", &ChainBlockSwitches::lowLevelBoost,
         {[](Common& c) { S(c).llbBand.ints[0] |= 1; }},
         {[](Common& c) { S(c).llbBand.ints[0] = (S(c).llbBand.ints[0] & ~0xFF) | 0x100; }}},
        // The AGC's generation follows its type; the legacy AGC's side stages and the post-AGC
        // compressor follow the legacy type, the bass AGC and the post-AGC compressor even while
        // the AGC itself is off.
        {"legacy AGC", &ChainBlockSwitches::agc,
         {agcOn, agcType1},
         {[](Common& c) { S(c).agcCore.type = 2; }}},
        {"legacy AGC's bass stage", &ChainBlockSwitches::agcAlternate,
         {agcOn, agcType1, [](Common& c) { S(c).agcMultiband.separate_bass = 1; }},
         {[](Common& c) { S(c).agcCore.type = 2; }, [](Common& c) { S(c).agcCore.enabled = 0; }}},
        {"legacy AGC's highs stage", &ChainBlockSwitches::agcAlternate,
         {agcOn, agcType1, [](Common& c) { S(c).agcMultiband.separate_highs = 1; }},
         {[](Common& c) { S(c).agcCore.type = 2; }}},
        {"current AGC", &ChainBlockSwitches::preAgc,
         {agcOn, [](Common& c) { S(c).agcCore.type = 2; }},
         {[](Common& c) { S(c).agcCore.type = 1; }}},
        {"bass AGC", &ChainBlockSwitches::bassAgc,
         {agcType1, [](Common& c) { S(c).agcBass.on = 1; }},
         {[](Common& c) { S(c).agcCore.type = 2; }}},
        {"digital post-AGC compressor", &ChainBlockSwitches::postAgc1,
         {agcType1, postAgcOn},
         {[](Common& c) { S(c).singleband1.kind = 2; }, [](Common& c) { S(c).agcCore.type = 2; },
          // Its Difference byte alone does not switch it on.
          [](Common& c) { S(c).singleband1Band.ints[0] = (S(c).singleband1Band.ints[0] & ~0xFF) | 0x100; }}},
        {"analog post-AGC compressor", &ChainBlockSwitches::postAgc2,
         {agcType1, postAgcOn, [](Common& c) { S(c).singleband1.kind = 2; }},
         {[](Common& c) { S(c).singleband1.kind = 1; }, [](Common& c) { S(c).agcCore.type = 2; }}},
        {"Vidodevez Eded", &ChainBlockSwitches::vidodevezEded,
         {allBassHighs, [](Common& c) { S(c).vidodevezEded.enabled = 1; }},
         {noAllBassHighs, [](Common& c) { S(c).vidodevezEded.enabled = 0; }}},
    };
}

// The switch get(sw) after block starts: off with all sources off and with any condition
// missing, on with every condition, off again with any spoiler.
template <class Fixture, class Get>
void check_every_condition(Fixture& f, const char* name, Get get, const std::vector<Setter>& conditions,
                           const std::vector<Setter>& spoilers) {
    Common& e = *f.Engine();
    ChainBlockSwitches& sw = e.chainB->blockSwitches;
    f.AllOff();
    f.BlockStart();
    EXPECT_EQ(get(sw).load(), 0) << name << ": all sources off";
    // Any condition missing keeps the switch off.
    for (size_t skip = 0; skip < conditions.size(); ++skip) {
        f.AllOff();
        for (size_t i = 0; i < conditions.size(); ++i)
            if (i != skip) conditions[i](e);
        f.BlockStart();
        EXPECT_EQ(get(sw).load(), 0) << name << ": without condition " << skip;
    }
    f.AllOff();
    for (const Setter& on : conditions) on(e);
    f.BlockStart();
    EXPECT_EQ(get(sw).load(), 1) << name << ": every condition";
    for (size_t k = 0; k < spoilers.size(); ++k) {
        f.AllOff();
        for (const Setter& on : conditions) on(e);
        spoilers[k](e);
        f.BlockStart();
        EXPECT_EQ(get(sw).load(), 0) << name << ": spoiler " << k;
    }
}

TEST_F(BlockSwitchesTest, GroupSwitchesNeedEveryCondition) {
    for (const SwitchCase& c : switch_cases())
        check_every_condition(*this, c.name, [&](ChainBlockSwitches& sw) -> auto& { return sw.*c.field; },
                              c.conditions, c.spoilers);
}

// The current AGC tracks the wideband level while a band below its count links to it: a link
// above over 0.25 or a link below under 4; a band past the count does not count.
TEST_F(BlockSwitchesTest, AgcWidebandTrackingFollowsTheLinksOfTheBandsInUse) {
    MultibandSection& a = e->settings->dualbandAgc;
    const auto tracking = [&] {
        BlockStart();
        return a.widebandTracking.load() != 0;
    };
    a.Bands = 3;
    for (int b = 0; b < 2; ++b) a.bass_link_max[b] = 0.25f, a.bass_link_min[b] = 4.0f;
    for (int b = 0; b < 2; ++b) a.link_max_upper[b] = 0.25f, a.link_min_upper[b] = 4.0f;
    EXPECT_FALSE(tracking());
    a.link_min_upper[0] = 3.0f;  // band 2
    EXPECT_TRUE(tracking());
    a.link_min_upper[0] = 4.0f;
    a.link_max_upper[1] = 0.5f;  // band 3, past the count
    EXPECT_FALSE(tracking());
    a.Bands = 4;
    EXPECT_TRUE(tracking());
    a.link_max_upper[1] = 0.25f;
    a.bass_link_max[1] = 0.3f;  // the main band
    EXPECT_TRUE(tracking());
}

// The closing stages' switches the block start makes.
TEST_F(BlockSwitchesTest, ClosingStageSwitchesNeedEveryCondition) {
    using Field = std::atomic<uint8_t> OutputPrepBlockSwitches::*;
    struct Case {
        const char* name;
        Field field;
        std::vector<Setter> conditions, spoilers;
    };
    const Setter bandpass = [](Common& c) { c.entry.lowpassFilterOn = 1; };
    const Setter highpass45 = [](Common& c) { S(c).filters.highpassFrequency = 45.0f; };
    const Setter oldSingleband = [](Common& c) { S(c).oldSingleband.on = 1; };
    const Setter recordOn = [](Common& c) { S(c).singleband2Band.ints[0] |= 1; };
    const Setter type1 = [](Common& c) { S(c).singleband2.kind = 1; };
    const Setter type2 = [](Common& c) { S(c).singleband2.kind = 2; };
    const Case cases[] = {
        {"band-pass A", &OutputPrepBlockSwitches::bandpassA, {bandpass, highpass45},
         {[](Common& c) { S(c).filters.highpassFrequency = 1.0f; }}},
        {"band-pass B", &OutputPrepBlockSwitches::bandpassB,
         {[](Common& c) { c.planSettings.highpassForcePostFilter = 1; }, [](Common& c) { c.planSettings.blockSize = 11; }},
         {}},
        {"post-filter artifacts", &OutputPrepBlockSwitches::postFilterArtifacts,
         {[](Common& c) { c.entry.highpassForcePostFilterAvoidArtifacts = 1; }}, {}},
        {"bass clipper", &OutputPrepBlockSwitches::bassClipper, {[](Common& c) { S(c).bassClipper.enabled = 1; }}, {}},
        {"BS.412", &OutputPrepBlockSwitches::bs412, {[](Common& c) { S(c).fm.bs412On = 1; }}, {}},
        {"protection", &OutputPrepBlockSwitches::protection,
         {[](Common& c) { c.engineSettings.loudnessOn = 1; }, [](Common& c) { S(c).bassProtection.enabled = 1; }}, {}},
        // One wideband form at a time: the old single-band compressor only while the wideband
        // compressor's record is off; the record's type picks Compressor (1) or Compressor2.
        {"old single-band compressor", &OutputPrepBlockSwitches::wideband, {oldSingleband}, {recordOn}},
        {"wideband Compressor", &OutputPrepBlockSwitches::compressor, {recordOn, type1}, {type2}},
        {"wideband Compressor2", &OutputPrepBlockSwitches::compressor2, {recordOn}, {type1}},
        {"old single-band Difference", &OutputPrepBlockSwitches::singlebandDifference,
         {[](Common& c) { S(c).oldSingleband.diff = 1; }}, {}},
        {"wideband compressor Difference", &OutputPrepBlockSwitches::compressorDifference,
         {[](Common& c) { S(c).singleband2Band.ints[0] |= 0x100; }}, {}},
    };
    for (const Case& k : cases)
        check_every_condition(*this, k.name, [&](ChainBlockSwitches& sw) -> auto& { return sw.outputPrep.*k.field; },
                              k.conditions, k.spoilers);
    // The phase-linear flag: always (1), never (2), or above 1024-sample blocks (0).
    const int32_t rows[][3] = {{1, 10, 1}, {1, 12, 1}, {2, 12, 0}, {0, 11, 1}, {0, 10, 0}};
    for (const auto& r : rows) {
        AllOff();
        e->planSettings.highpassPhaseLinearMode = r[0];
        e->planSettings.blockSize = r[1];
        BlockStart();
        EXPECT_EQ(e->chainB->blockSwitches.outputPrep.phaseLinear.load(), r[2]) << r[0] << " " << r[1];
    }
}

// The output paths' hard-limit switch follows the hard limiters' setting.
TEST_F(BlockSwitchesTest, OutputPathHardLimitFollowsItsSetting) {
    check_every_condition(*this, "hard limit", [](ChainBlockSwitches& sw) -> auto& { return sw.outputPath.hardLimit; },
                          {[](Common& c) { S(c).hardLimit.on = 1; }}, {});
}

// The hard limiters' oversampled peak detection ("Oversample limiters") and their speed ("Hard
// limit - faster": below 100 the path limiter runs twice with the limiter filter between) reach
// the output paths at the next block start, in both directions.
TEST_F(BlockSwitchesTest, OutputPathLimitersTakeTheirOversamplingAndSpeed) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    const struct {
        uint8_t oversample;
        float faster;
    } rows[] = {{1, 50.0f}, {0, 120.0f}, {1, 2.0f}, {0, 100.0f}};
    for (const auto& r : rows) {
        e->planSettings.mainLoudnessOversampling = r.oversample;
        S(*e).hardLimit.faster = r.faster;
        BlockStart();
        EXPECT_EQ(sw.outputPath.limiterOversample.load(), r.oversample) << r.faster;
        EXPECT_EQ(sw.outputPath.limiterSpeed.load(), r.faster);
    }
}

// The separately processed transmitter path follows the engine's switch (which the settings
// model's output-routing update writes) at the next block start, in both directions.
TEST_F(BlockSwitchesTest, OutputPathSeparateFollowsTheEnginesSwitch) {
    check_every_condition(*this, "separate", [](ChainBlockSwitches& sw) -> auto& { return sw.outputPath.separate; },
                          {[](Common& c) { c.separateFmProcessing = 1; }}, {});
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    for (uint8_t on : {1, 0, 1, 0}) {
        e->separateFmProcessing = on;
        BlockStart();
        EXPECT_EQ(sw.outputPath.separate.load(), on);
    }
}

// The multiplex clip flag is the rate plan's composite clipping (the composite clipper switch
// with FM stereo, loudness and a composite rate of 120 kHz or more); the clippers' oversampled
// clipping goes with it and with the oversampled limiting and clipping switch.
TEST_F(BlockSwitchesTest, CompositeClipSwitchesFollowTheRatePlan) {
    const auto compositeOn = [](Common& c) {
        AudioSubchainSettings& s = S(c);
        s.fm.enabled = s.fm.stereoEncoder = s.fm.compositeClipperOn = 1;
        c.engineSettings.loudnessOn = 1;
        c.engineSettings.alwaysEncodeForHighSampleRate = 1;  // the 192 kHz composite
        c.planSettings.mainLoudnessOversampling = 1;
    };
    struct Row {
        const char* name;
        std::function<void(Common&)> change;
        uint8_t multiplex, clipMode;
    };
    const Row rows[] = {
        {"composite clipping planned", [](Common&) {}, 1, 1},
        {"oversampled clipping off", [](Common& c) { c.planSettings.mainLoudnessOversampling = 0; }, 1, 0},
        {"composite clipper switch off", [](Common& c) { S(c).fm.compositeClipperOn = 0; }, 0, 0},
        {"no stereo encoder", [](Common& c) { S(c).fm.stereoEncoder = 0; }, 0, 0},
        {"loudness off", [](Common& c) { c.engineSettings.loudnessOn = 0; }, 0, 0},
        {"FM off", [](Common& c) { S(c).fm.enabled = 0; }, 0, 0},
        {"no high-rate composite", [](Common& c) { c.engineSettings.alwaysEncodeForHighSampleRate = 0; }, 0, 0},
    };
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    for (const Row& r : rows) {
        AllOff();
        compositeOn(*e);
        r.change(*e);
        BlockStart();
        EXPECT_EQ(e->plan.flags.compositeClipper, r.multiplex != 0) << r.name;
        EXPECT_EQ(sw.outputPath.multiplexClip.load(), r.multiplex) << r.name;
        EXPECT_EQ(sw.outputPath.clipMode.load(), r.clipMode) << r.name;
    }
}

TEST_F(BlockSwitchesTest, BassBoostFormsExcludeEachOther) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    AllOff();
    e->engineSettings.allBassHighsEnabled = 1;
    e->settings->bassBoost.enabled = 1;
    for (uint8_t legacy : {0, 1}) {
        e->settings->vudadororeza.on = legacy;
        BlockStart();
        EXPECT_EQ(sw.legacyBassBoost.load(), legacy);
        EXPECT_EQ(sw.bassBoost.load(), 1 - legacy);
    }
}

// The Vidodevez Eded placement reaches the chain at the next block start, and the engine's chain
// runs its bass effects on the engine's settings records: Voza Ziri's three placements with
// their Sub Bass Boost equalizers and compressors share the Voza Ziri record and its own
// equalizer and compressor records.
TEST_F(BlockSwitchesTest, BassEffectsFollowTheEnginesRecords) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    AllOff();
    for (int32_t place : {0, 3, 5, 2, 1}) {
        e->settings->singleChoice.placement[SingleChoiceFlags::kBassBrenkelPlace] = place;
        BlockStart();
        EXPECT_EQ(sw.bassQuendelPlace.load(), place);
    }
    const ChainBlocks& k = e->chainB->blocks;
    ASSERT_NE(k.bassVudadororeza[0], nullptr);
    ASSERT_NE(k.bassVudadororeza[7], nullptr);
    ASSERT_NE(k.bassBoost, nullptr);
    EXPECT_EQ(k.bassVudadororeza[0]->settings, &e->settings->vidodevezEded);
    EXPECT_EQ(k.bassVudadororeza[7]->settings, &e->settings->vudadororeza);
    EXPECT_EQ(k.bassBoost->settings, &e->settings->bassBoost);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(k.bassInYourFace[i], nullptr) << i;
        ASSERT_NE(k.bassEqualizers[i], nullptr) << i;
        ASSERT_NE(k.bassCompressors[i], nullptr) << i;
        EXPECT_EQ(k.bassInYourFace[i]->settings, &e->settings->vozaZiri) << i;
        EXPECT_EQ(k.bassEqualizers[i]->settings, &e->settings->vozaZiri.equalizer) << i;
        EXPECT_EQ(k.bassCompressors[i]->settings, &e->settings->vozaZiri.compressor) << i;
        EXPECT_EQ(k.bassCompressors[i]->settings->band, &e->settings->vozaZiri.compressorBand) << i;
    }
}

// The engine's main chain builds its bass clipper, simple clipper, highs exciter, highs
// enhancers, BS.412 limiter (with its Hot Sound compressor) and bass protection on the settings
// object's records, which they read live.
TEST_F(BlockSwitchesTest, ClippersRunOnTheEnginesRecords) {
    const ChainBlocks& k = e->chainB->blocks;
    ASSERT_NE(k.bassClipper, nullptr);
    ASSERT_NE(k.finalClipper, nullptr);
    EXPECT_EQ(k.bassClipper->settings, &e->settings->bassClipper);
    EXPECT_EQ(k.finalClipper->settings, &e->settings->simpleClipper);
    ASSERT_NE(k.highsExciter, nullptr);
    EXPECT_EQ(k.highsExciter->settings, &e->settings->highsExciter);
    ASSERT_NE(k.loudnessProtection, nullptr);
    EXPECT_EQ(k.loudnessProtection->settings, &e->settings->bassProtection);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(k.enhancers[i], nullptr) << i;
        EXPECT_EQ(k.enhancers[i]->settings, &e->settings->highsEnhancer) << i;
    }
    ASSERT_NE(k.bs412, nullptr);
    EXPECT_EQ(k.bs412->settings, &e->settings->bs412);
    ASSERT_NE(k.bs412->compressor, nullptr);
    EXPECT_EQ(k.bs412->compressor->settings, e->settings->bs412.compressor);
}

// The elected Hear point holds for the next block of framework B, and only from its start.
TEST_F(BlockSwitchesTest, TheElectedHearPointReachesTheNextBlock) {
    SingleChoiceFlags& flags = e->settings->singleChoice;
    struct Step {
        int on;  // the flag switched on, -1 none
        int32_t heard;
    };
    for (const Step& step : {Step{kHearPhaseRotation, kHearPhaseRotation}, Step{kHearEqualizer, kHearEqualizer},
                             Step{-1, SingleChoiceFlags::kNone}}) {
        for (uint8_t& f : flags.flags) f = 0;
        if (step.on >= 0) flags.flags[step.on] = 1;
        const int32_t before = e->frameworkB->hear_point.load();
        update_single_choice_flags(flags);
        EXPECT_EQ(e->frameworkB->hear_point.load(), before);
        BlockStart();
        EXPECT_EQ(e->frameworkB->hear_point.load(), step.heard) << step.on;
    }
}

TEST_F(BlockSwitchesTest, RepairSwitchesFollowTheFirstContextsFrameSize) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    struct Case {
        int order;
        uint8_t enabled, dadiruzadud, holeFiller;
    } cases[] = {
        {9, 1, 0, 0}, {10, 1, 0, 0}, {11, 1, 0, 1}, {12, 1, 1, 1}, {13, 1, 1, 1},
        {11, 0, 0, 0}, {12, 0, 0, 0}, {-1, 1, 0, 0},  // an unconfigured context
    };
    for (const Case& c : cases) {
        e->settings->dadiruzadud.enabled = c.enabled;
        ChainContext context;
        context.fftOrder = c.order;
        e->ApplyBlockSettings(e->chainB, &context);
        EXPECT_EQ(sw.dadiruzadud.load(), c.dadiruzadud) << "order " << c.order << " enabled " << int(c.enabled);
        EXPECT_EQ(sw.holeFillerPermission.load(), c.holeFiller) << "order " << c.order;
    }
    // A block start takes the order of the engine's own first context.
    e->settings->dadiruzadud.enabled = 1;
    for (int blockSize : {10, 11, 12}) {
        e->planSettings.blockSize = blockSize;
        BlockStart();
        const int order = e->chainContexts[0].fftOrder;
        ASSERT_EQ(order, blockSize) << "the plan keeps the block size at 48 kHz";
        EXPECT_EQ(sw.dadiruzadud.load(), order >= 12 ? 1 : 0) << "order " << order;
        EXPECT_EQ(sw.holeFillerPermission.load(), order >= 11 ? 1 : 0) << "order " << order;
    }
}

// The de-esser's kind: the smart de-esser while the transmitter signal is pre-emphasised (FM on
// with its pre-emphasis, or the secondary output with its AM pre-emphasis), the AGC de-esser
// otherwise, at every block start.
TEST_F(BlockSwitchesTest, SmartDeesserWhileTheTransmitterSignalIsPreEmphasised) {
    struct Case {
        uint8_t fm, fmPre;
        float fmTime;
        uint8_t secondary, amPre, smart;
    } cases[] = {{1, 1, 0.0f, 0, 0, 1}, {1, 1, 1.0f, 0, 0, 1}, {1, 0, 0.0f, 0, 0, 0}, {0, 1, 0.0f, 0, 0, 0},
                 {1, 1, -1.0f, 0, 0, 0}, {0, 0, 0.0f, 1, 1, 1}, {0, 0, 0.0f, 1, 0, 0}, {0, 0, 0.0f, 0, 1, 0}};
    for (const Case& c : cases) {
        Common::EntrySettings& en = e->entry;
        en.fmEnabled = c.fm;
        en.fmPreemphasisEnabled = c.fmPre;
        en.fmPreemphasisTime = c.fmTime;
        en.secondaryOutput = c.secondary;
        en.amPreemphasis = c.amPre;
        ChainContext context;
        context.fftOrder = 12;
        e->ApplyBlockSettings(e->chainB, &context);
        EXPECT_EQ(e->chainB->blockSwitches.outputPrep.smartDeesser.load(), c.smart)
            << int(c.fm) << int(c.fmPre) << " " << c.fmTime << " " << int(c.secondary) << int(c.amPre);
    }
}

TEST_F(BlockSwitchesTest, EngineValuesReachTheChain) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    e->engineSettings.loudnessOn = 1;
    e->planSettings.blockHeavyProcessing = 3;
    e->planSettings.preAmp = 1.5f;
    e->engineSettings.startupLimit = 1000;
    e->engineSettings.startupCounter = 0;
    e->entry.hearAndDifference = 0;
    BlockStart();
    EXPECT_EQ(sw.loudness.load(), 1);
    EXPECT_EQ(sw.heavyProcessingLimit.load(), 3);
    EXPECT_FLOAT_EQ(sw.inputGain.load(), 1.5f);
    EXPECT_EQ(sw.startup.load(), 1);
    EXPECT_EQ(sw.hearAndDifference.load(), 0);
    e->engineSettings.loudnessOn = 0;
    e->planSettings.blockHeavyProcessing = 0;
    e->planSettings.preAmp = 0.5f;
    e->engineSettings.startupCounter = 5000;
    e->entry.hearAndDifference = 1;
    BlockStart();
    EXPECT_EQ(sw.loudness.load(), 0);
    EXPECT_EQ(sw.heavyProcessingLimit.load(), 0);
    EXPECT_FLOAT_EQ(sw.inputGain.load(), 0.5f);
    EXPECT_EQ(sw.startup.load(), 0) << "the start-up period is over";
    EXPECT_EQ(sw.hearAndDifference.load(), 1);
}

TEST_F(BlockSwitchesTest, HearAndDifferenceStartsOn) {
    BlockStart();
    EXPECT_EQ(e->chainB->blockSwitches.hearAndDifference.load(), 1);
}

}  // namespace

namespace {

// The real engine on two workers with the equalizer on or off at its first placement (+9 dB
// throughout) and the given Hear flag elected before the first block; returns the left output of
// half a second of noise and checks the Hear point the first block started with.
std::vector<float> engine_output(bool equalizer, int hearFlag) {
    // The chain builds its equalizers without records: the first one gets this curve.
    EqualizerSettings curve;
    for (float& v : curve.peq.values) v = 9.0f;
    ++curve.peq.changeCounter;
    std::unique_ptr<Common> c(new ModelCommon(nullptr, nullptr));
    c->frameworkB->output_mode.store(2);  // the processed output
    c->entry.workerCount = 2;
    c->entry.hearAndDifference = 1;
    c->chainB->blocks.equalizers[0]->settings = &curve;
    AudioSubchainSettings& s = *c->settings;
    s.equalizer.on = equalizer ? 1 : 0;
    s.extra.equalizer_before_mb = 0;
    if (hearFlag >= 0) s.singleChoice.flags[hearFlag] = 1;
    update_single_choice_flags(s.singleChoice);
    const int n = 24000;
    const std::vector<float> l = gaussian_noise(n, 3), r = gaussian_noise(n, 4);
    std::vector<float> out(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        float f[2] = {l[size_t(t)], r[size_t(t)]};
        c->StepSampleLeft(&f[0], t % 1024 == 0, 48000.0f, 0.0f);
        c->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
        out[size_t(t)] = f[0];
        if (t == 0) {
            EXPECT_EQ(c->frameworkB->hear_point.load(), hearFlag >= 0 ? hearFlag : SingleChoiceFlags::kNone);
        }
    }
    return out;
}

double largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(double(a[i]) - double(b[i])));
    return d;
}

}  // namespace

// With the rotator's Hear elected, the next block listens at 17: the equalizer (26) is gated out
// and no longer changes the output, which it does while nothing is heard.
TEST_F(BlockSwitchesTest, HearingTheRotatorLeavesTheEqualizerOutOfTheRealEngine) {
    const std::vector<float> heardWith = engine_output(true, kHearPhaseRotation);
    const std::vector<float> heardWithout = engine_output(false, kHearPhaseRotation);
    const std::vector<float> fullWith = engine_output(true, -1);
    const std::vector<float> fullWithout = engine_output(false, -1);
    double level = 0.0;
    for (float v : heardWithout) level = std::max(level, double(std::fabs(v)));
    ASSERT_GT(level, 100.0) << "the heard output carries the programme";
    EXPECT_EQ(largest_difference(heardWith, heardWithout), 0.0);
    EXPECT_GT(largest_difference(fullWith, fullWithout), 0.1 * level) << "the equalizer works while nothing is heard";
}

namespace {

// The input cleaning's stage-4 switches come from the blocks' records at every block start: the
// dehummer early or after the zivirazid by its placement, the zivirazid by its own switch.
TEST_F(BlockSwitchesTest, InputCleaningSwitchesFollowTheRecords) {
    Common& e = *Engine();
    Framework& fw = *e.frameworkB;
    for (uint8_t dehummer : {0, 1})
        for (uint8_t late : {0, 1})
            for (uint8_t zivirazid : {0, 1}) {
                SCOPED_TRACE(std::to_string(dehummer) + std::to_string(late) + std::to_string(zivirazid));
                e.settings->dehummer.on = dehummer;
                e.settings->dehummer.diff = late;
                e.planSettings.pnrAfterZivirazid = late;
                e.settings->zivirazid.on = zivirazid;
                BlockStart();
                EXPECT_EQ(fw.noise_print.load(), dehummer);
                EXPECT_EQ(fw.noise_print_late.load(), late);
                EXPECT_EQ(fw.pnr_difference.load(), late);
                EXPECT_EQ(fw.zivirazid.load(), zivirazid);
                EXPECT_EQ(fw.zivirazid_mode.load(), 0);
                EXPECT_EQ(e.chainB->blockSwitches.dequantizerDetail.load(), 0);
            }
}

}  // namespace

// The microphone chain's stage-17 switches: each source on alone, then all off, at the next block
// start (the chain's own record stays untouched until then).
TEST_F(BlockSwitchesTest, MicrophoneSwitchesFollowTheirRecordsAtEachBlockStart) {
    ChainBlockSwitches& sw = e->chainB->blockSwitches;
    AudioSubchainSettings& s = *e->settings;
    std::atomic<uint8_t>* const bytes[9] = {&sw.microphone,  &sw.micPnr,           &sw.micPnrDifference,
                                            &sw.micDeReverb, &sw.micGate,          &sw.micGateDifference,
                                            &sw.micCompressor, &sw.micMultiband,   &sw.micCompressor2};
    const auto set_source = [&](int which, bool on) {
        const uint8_t v = on ? 1 : 0;
        switch (which) {
            case 0: e->planSettings.input2ModeZivo = v; break;
            case 1: s.micDehummer.on = v; break;
            case 2: s.micDehummer.diff = v; break;
            case 3: s.micDeReverb.enabled = v; break;
            case 4: s.micNoiseGate.enabled = v; break;
            case 5: s.micNoiseGate.difference = v; break;
            // The AGC's and the wideband compressor's switches: the low byte of the band record's
            // first word (the byte above it, the Difference switch, set too, must not count).
            case 6: s.micAgcBand.ints[0] = on ? 0x0101 : 0x0100; break;
            case 7: s.micMultiband.on = v; break;
            case 8: s.micSingleband3Band.ints[0] = on ? 0x0101 : 0x0100; break;
        }
    };
    for (int which = -1; which < 9; ++which) {
        for (int k = 0; k < 9; ++k) set_source(k, k == which);
        for (std::atomic<uint8_t>* b : bytes) b->store(which < 0 ? 1 : 0);
        BlockStart();
        for (int k = 0; k < 9; ++k) EXPECT_EQ(bytes[k]->load(), k == which ? 1 : 0) << "source " << which << " switch " << k;
    }
}

namespace {

// The block start hands the normal output's signal selection ("Signal selection") to the main
// chain, and the framework plays the unprocessed input for "Unprocessed input" (2) only. A value
// that is none of the item's choices (the engine's first value 1, the item absent as in the VLK
// edition) is "Normal" with the processed output, never a silent one.
TEST_F(BlockSwitchesTest, TheSignalSelectionReachesTheChainAndTheOutputMode) {
    struct Case {
        int32_t setting, selection, outputMode;
    };
    const Case cases[] = {{2, 2, 0}, {3, 3, 2}, {4, 4, 2}, {5, 5, 2}, {6, 6, 2}, {1, 3, 2}, {0, 3, 2}, {9, 3, 2}};
    for (const Case& k : cases) {
        e->planSettings.dsoHostOutput = k.setting;
        BlockStart();
        EXPECT_EQ(e->frameworkB->normal_selection.load(), k.selection) << k.setting;
        EXPECT_EQ(e->frameworkB->output_mode.load(), k.outputMode) << k.setting;
    }
}

// The block start hands "Bypass processing" to the output planning of the main chain as it does
// to the chain's blocks; the signal selection stays as set (the planning itself makes a bypassed
// block take the streaming path).
TEST_F(BlockSwitchesTest, TheBypassReachesTheOutputPlanning) {
    struct Case {
        uint8_t bypass;
        int32_t setting;
    };
    for (const Case& k : {Case{1, 3}, Case{0, 3}, Case{1, 4}, Case{0, 6}}) {
        SCOPED_TRACE(::testing::Message() << "bypass " << int(k.bypass) << ", selection " << k.setting);
        e->engineSettings.bypass = k.bypass;
        e->planSettings.dsoHostOutput = k.setting;
        BlockStart();
        EXPECT_EQ(e->frameworkB->bypass.load(), k.bypass);
        EXPECT_EQ(e->chainB->blockSwitches.bypass.load(), k.bypass);
        EXPECT_EQ(e->frameworkB->normal_selection.load(), k.setting);
    }
}

}  // namespace
