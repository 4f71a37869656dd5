// Passes 3 and 4 over the wideband compressor, its old page and the stereo group: what the type,
// the detection, the RMS size and the gate and limit levels show and make available; the display
// scales; the gate floor; the old page's deprecation and lag; the hear gates of the stereo
// switches; the delay's high-pass by block size; the reverb's room text and parametric bands;
// the gain-shape mode and threshold factor the type gives the digital engine, also from a file;
// every bound item stored, and the two items kept out of the engine moving no byte.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/declarations/section_rows.h"
#include "settings/files/settings_file.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/comma_locale.h"
#include "support/declared_tree.h"
#include "support/pass_states.h"
#include "support/test_support.h"

namespace {

using namespace pass_states;
class WidebandStereoPasses : public PassSuite {};

float value(Tree& t, int32_t id) { return t.Float(id)->GetValue(kValueCurrent); }
void hear(Tree& t, int position) {
    t.engine->settings->singleChoice.hear_gate.store(1);
    t.engine->settings->singleChoice.hear_position.store(position);
}

bool in(int v, std::initializer_list<int> values) {
    for (int x : values)
        if (x == v) return true;
    return false;
}

// Over type, detection, RMS size and the gate levels, with the compressor on and its limiter
// off: the shown and available states the rules give.
TEST_F(WidebandStereoPasses, WidebandStatesFollowTypeDetectionRmsSizeAndGate) {
    Tree t;
    set_bool(t, PARAM_Singleband2_on, true);
    set_float(t, PARAM_Singleband2_clip, 2050000.0f);
    ASSERT_FALSE(t.Float(PARAM_Singleband2_clip)->IsRegularValue());
    for (int type : {1, 2})
        for (int detection : {0, 5, 6, 9, 10})
            for (int rms : {0, 10})
                for (bool gate : {false, true}) {
                    SCOPED_TRACE("type " + std::to_string(type) + ", detection " + std::to_string(detection) +
                                 ", RMS size " + std::to_string(rms) + (gate ? ", gate set" : ", gates off"));
                    const bool analog = type == 2;
                    set_enum(t, PARAM_Singleband2_Type12, type);
                    set_enum(t, PARAM_Singleband2_DetectionType, detection);
                    dynamic_cast<PInt*>(t.Item(PARAM_Singleband3_rms_size))->SetValue(rms);
                    set_float(t, PARAM_Singleband3_gate_threshold_hard, gate ? 2000.0f : 0.0f);
                    set_float(t, PARAM_Singleband2_gate, 0.0f);
                    set_bool(t, PARAM_Singleband3_max_gate_speed, false);
                    run_passes(t);
                    EXPECT_EQ(get_current_int_value(t.Item(PARAM_Singleband2_DetectionType)), detection);
                    const bool rmsDetection = in(detection, {5, 6, 9}), window = rmsDetection && rms > 0;
                    struct Want {
                        int32_t id;
                        bool shown, available;
                    };
                    const Want wants[] = {
                        {PARAM_Singleband3_rms_size, rmsDetection, analog && rmsDetection},
                        {PARAM_Singleband3_peak_mode, !in(detection, {0, 7, 10}), analog && !in(detection, {0, 7, 10})},
                        {PARAM_Singleband3_max_release_speedup, in(detection, {8, 9, 10}),
                         analog && in(detection, {8, 9, 10})},
                        {PARAM_Singleband3_covfefe, in(detection, {5, 6}), analog && in(detection, {5, 6})},
                        {PARAM_Singleband2_RMS_block_size, detection > 0, !analog && detection > 0},
                        {PARAM_Singleband2_PEAK_base_value, detection == 0, !analog && detection == 0},
                        {PARAM_Singleband3_peak_mode_attack_speedup, detection != 10, analog},
                        {PARAM_Singleband3_max_gate_speed, gate && window, analog && gate && window},
                        {PARAM_Singleband3_gate_speed, gate, analog && gate},
                        {PARAM_Singleband3_threshold_stop, true, analog},
                        {PARAM_Singleband3_nonlinearRelease, true, analog},
                        {PARAM_Singleband2_attack_gamma, true, !analog},
                        {PARAM_Singleband2_brake, true, !analog},
                        {PARAM_Singleband2_limiter_attack_distortion, true, !analog},
                        {PARAM_Singleband3_symmetric_release_threshold_autopow2, true, analog},
                        // The limiter off: its own settings hidden, the two that need it unavailable.
                        {PARAM_Singleband3_limit_speed, false, analog},
                        {PARAM_Singleband3_legacy_limiter, false, analog},
                        {PARAM_Singleband3_limit_before_compress, false, false},
                        {ID_OPEN_SINGLEBAND3_MORE_LIMITER, false, false},
                    };
                    for (const Want& w : wants) {
                        EXPECT_EQ(shown(t, w.id), w.shown) << "shown: " << param_id_name(w.id);
                        EXPECT_EQ(available(t, w.id), w.available) << "available: " << param_id_name(w.id);
                    }
                    // The gate speed following the RMS takes over from the fixed speed.
                    set_bool(t, PARAM_Singleband3_max_gate_speed, true);
                    run_passes(t);
                    EXPECT_EQ(shown(t, PARAM_Singleband3_gate_speed), gate && !window);
                    EXPECT_EQ(available(t, PARAM_Singleband3_gate_speed), analog && gate && !window);
                    // The progressive switch's newer companion: shown, never enabled.
                    EXPECT_TRUE(shown(t, PARAM_Singleband3_ratio_progressive_UPDATED));
                    EXPECT_FALSE(t.Active(PARAM_Singleband3_ratio_progressive_UPDATED));
                }
}

// The detection labels follow the type; the stored option value stays.
TEST_F(WidebandStereoPasses, DetectionTableSwitchesWithTheTypeAndKeepsTheValue) {
    Tree t;
    set_bool(t, PARAM_Singleband2_on, true);
    set_enum(t, PARAM_Singleband2_DetectionType, 5);
    for (int type : {2, 1, 2}) {
        set_enum(t, PARAM_Singleband2_Type12, type);
        run_passes(t);
        auto* e = dynamic_cast<PEnum*>(t.Item(PARAM_Singleband2_DetectionType));
        EXPECT_EQ(e->GetValue(kValueCurrent), 5);
        EXPECT_EQ(t.engine->settings->singleband2Band.DetectionType, 5);
        const EnumOption* o = e->Options();
        EXPECT_EQ(o[3].value, 5);
        EXPECT_EQ(o[3].caption, type == 2 ? "  RMS (deprecated)" : "Peak        (RMS in Analog mode)");
    }
}

// The display scales: the aggressiveness held at 0.01 at least, the times at their floors; the
// limiter shown with a level and the limit speed to the future following the legacy limiter.
TEST_F(WidebandStereoPasses, DisplayScalesAndTheLimiter) {
    Tree t;
    set_bool(t, PARAM_Singleband2_on, true);
    set_enum(t, PARAM_Singleband2_Type12, 2);
    set_float(t, PARAM_Singleband2_TotalMultiplier, 0.0f);
    set_float(t, PARAM_Singleband2_downspeed, 0.0f);
    set_float(t, PARAM_Singleband2_upspeed, 0.0f);
    set_float(t, PARAM_Singleband2_clip, 100000.0f);
    ASSERT_TRUE(t.Float(PARAM_Singleband2_clip)->IsRegularValue());
    run_passes(t);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband2_upspeed)->displayScale.load(), 40.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband2_brake)->displayScale.load(), 100.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband3_attackSpeedThreshold)->displayScale.load(), 2500000.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband3_releaseSpeedThreshold)->displayScale.load(), 700000.0f);
    for (int32_t id : {PARAM_Singleband3_limit_speed, PARAM_Singleband3_limit_before_compress,
                       ID_OPEN_SINGLEBAND3_MORE_LIMITER, PARAM_Singleband3_legacy_limiter})
        EXPECT_TRUE(shown(t, id) && available(t, id)) << param_id_name(id);
    for (int legacy : {1, 0}) {
        set_enum(t, PARAM_Singleband3_legacy_limiter, legacy);
        run_passes(t);
        EXPECT_EQ(shown(t, PARAM_Singleband3_limit_speed_right), legacy != 1);
        EXPECT_EQ(t.Active(PARAM_Singleband3_limit_speed_right), legacy != 1);
    }
}

// Both pages of the wideband compressor kind (the post-AGC and the wideband compressor) show their
// shapes against their own engine record's automatic shapes while the switches are on.
TEST_F(WidebandStereoPasses, ShapesFollowTheEnginesAutomaticShapes) {
    struct Kind {
        const char* what;
        Compressor2Settings& (*record)(AudioSubchainSettings&);
        float attackAuto, releaseAuto;  // different for the two records: a page reading the other's fails
        int32_t attackFix, releaseFix, attackShape, releaseShape;
    };
    const Kind kinds[] = {
        {"post-AGC", [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband1A; }, 3.5f, 0.25f,
         PARAM_Singleband1A_attackResistance_AutoFix, PARAM_Singleband1A_releaseResistance_AutoFix,
         PARAM_Singleband1A_attackResistance, PARAM_Singleband1A_releaseResistance},
        {"wideband", [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband3; }, 2.5f, 0.5f,
         PARAM_Singleband3_attackResistance_AutoFix, PARAM_Singleband3_releaseResistance_AutoFix,
         PARAM_Singleband3_attackResistance, PARAM_Singleband3_releaseResistance},
    };
    Tree t;
    for (const Kind& k : kinds) {
        k.record(*t.engine->settings).endPair[0] = k.attackAuto;
        k.record(*t.engine->settings).endPair[1] = k.releaseAuto;
    }
    for (const Kind& k : kinds)
        for (bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (automatic ? ", automatic" : ", by hand"));
            set_bool(t, k.attackFix, automatic);
            set_bool(t, k.releaseFix, automatic);
            run_passes(t);
            EXPECT_FLOAT_EQ(t.Float(k.attackShape)->displayScale.load(), automatic ? k.attackAuto : 1.0f);
            EXPECT_FLOAT_EQ(t.Float(k.releaseShape)->displayScale.load(), automatic ? k.releaseAuto : 1.0f);
        }
}

// A gate below its stop equals the stop after either pass (pass 4 stores it first, so the
// engine has the raised level one transfer later); a gate above it is left.
TEST_F(WidebandStereoPasses, AGateBelowItsStopIsRaisedByEitherPass) {
    Tree t;
    set_float(t, PARAM_Singleband3_gate_threshold_hard, 2000.0f);
    set_float(t, PARAM_Singleband2_gate, 1000.0f);
    t.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(value(t, PARAM_Singleband2_gate), 2000.0f);
    set_float(t, PARAM_Singleband2_gate, 1000.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(value(t, PARAM_Singleband2_gate), 2000.0f);
    EXPECT_FLOAT_EQ(t.engine->settings->singleband2Band.gate, 1000.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(t.engine->settings->singleband2Band.gate, 2000.0f);
    set_float(t, PARAM_Singleband2_gate, 3000.0f);
    run_passes(t);
    EXPECT_FLOAT_EQ(value(t, PARAM_Singleband2_gate), 3000.0f);
}

// The old wideband compressor: unusable while the new one is on, in view while it is on itself
// although deprecated settings are hidden; its settings follow one run after the new switch.
TEST_F(WidebandStereoPasses, OldWidebandPageFollowsTheNewSwitchAndStaysInViewWhileOn) {
    Tree t;
    t.engine->engineSettings.forceShowDeprecated = 0;
    set_bool(t, PARAM_Singleband2_on, false);
    set_bool(t, PARAM_Singleband_on, true);
    run_passes(t);
    for (int32_t id : {ID_SUBLEVEL_SINGLEBAND, PARAM_Singleband_on}) {
        EXPECT_TRUE(available(t, id)) << param_id_name(id);
        EXPECT_TRUE(t.Item(id)->deprecated.load()) << param_id_name(id);
        EXPECT_TRUE(t.Item(id)->showDeprecated.load()) << param_id_name(id);
    }
    EXPECT_TRUE(shown(t, PARAM_Singleband_AgcStyle));
    EXPECT_TRUE(available(t, ID_Singleband_OutBar2));
    // Both on: the old switch hidden in the same run, its settings one run later.
    set_bool(t, PARAM_Singleband2_on, true);
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_Singleband_on));
    EXPECT_FALSE(t.Active(PARAM_Singleband_on));
    EXPECT_FALSE(available(t, ID_SUBLEVEL_SINGLEBAND));
    EXPECT_FALSE(available(t, ID_Singleband_OutBar2));
    EXPECT_TRUE(shown(t, PARAM_Singleband_AgcStyle));
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_Singleband_AgcStyle));
    // Off and not forced into view: hidden as deprecated.
    set_bool(t, PARAM_Singleband2_on, false);
    set_bool(t, PARAM_Singleband_on, false);
    run_passes(t);
    EXPECT_FALSE(t.Item(ID_SUBLEVEL_SINGLEBAND)->showDeprecated.load());
}

// With the hear gate set, each switch is hidden while an earlier block is heard and shown while
// its own block or a later one is.
TEST_F(WidebandStereoPasses, HearGatesOfTheStereoSwitchesAndTheWidebandCompressor) {
    Tree t;
    set_bool(t, PARAM_AllStereo_Enabled, true);
    for (int32_t id : {PARAM_StereoBoost_Enabled, PARAM_StereoImage_Enabled, PARAM_StereoLminR_Enabled,
                       PARAM_StereoDelay_Enabled, PARAM_stereo_reverb_on, PARAM_stereo_channeldelay_on})
        set_bool(t, id, true);
    run_passes(t);
    struct Switch {
        int32_t id;
        int position;  // the block's own chain position
    };
    const Switch switches[] = {{PARAM_AllStereo_Enabled, 8},  {PARAM_StereoBoost_Enabled, 8},
                               {PARAM_StereoImage_Enabled, 9}, {PARAM_StereoLminR_Enabled, 10},
                               {PARAM_StereoDelay_Enabled, 11}, {PARAM_stereo_channeldelay_on, 12},
                               {PARAM_stereo_reverb_on, 13},   {PARAM_Singleband2_on, 59}};
    for (int position : {7, 8, 9, 10, 11, 12, 13, 59}) {
        SCOPED_TRACE("hear position " + std::to_string(position));
        // Nothing heard (99): the first run shows the group switch again, the second the effects
        // behind it.
        hear(t, 99);
        t.set.UpdateVisibility();
        t.set.UpdateVisibility();
        hear(t, position);
        t.set.UpdateVisibility();
        t.set.UpdateVisibility();
        for (const Switch& s : switches) EXPECT_EQ(shown(t, s.id), position >= s.position) << param_id_name(s.id);
    }
    // The group switch off hides every effect switch and the items behind them.
    hear(t, 99);
    set_bool(t, PARAM_AllStereo_Enabled, false);
    run_passes(t);
    for (int32_t id : {PARAM_StereoBoost_Enabled, PARAM_StereoImage_Enabled, PARAM_StereoDelay_Enabled,
                       PARAM_stereo_reverb_on, PARAM_stereo_channeldelay_on, PARAM_StereoBoost_Strength,
                       PARAM_StereoDelay_Level, PARAM_ChannelDelayLeftDelay})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
}

// The delay's high-pass needs blocks over 256 samples; the phase flip a delay.
TEST_F(WidebandStereoPasses, DelayHighpassByBlockSizeAndFlipByDelay) {
    Tree t;
    set_bool(t, PARAM_AllStereo_Enabled, true);
    set_bool(t, PARAM_StereoDelay_Enabled, true);
    set_float(t, PARAM_StereoDelay_Delay, 5.0f);
    for (int blocks : {8, 9}) {
        set_enum(t, PARAM_QualityLatency_BlockSize, blocks);
        run_passes(t);
        for (int32_t id : {PARAM_StereoDelay_highpass_start, PARAM_StereoDelay_highpass_end})
            EXPECT_EQ(shown(t, id), blocks > 8) << param_id_name(id) << " at block size " << blocks;
        EXPECT_TRUE(shown(t, PARAM_StereoDelay_lowpass_start));
        EXPECT_TRUE(shown(t, PARAM_StereoDelay_flip_phase));
    }
    set_float(t, PARAM_StereoDelay_Delay, 0.0f);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_StereoDelay_flip_phase));
    EXPECT_FALSE(t.Active(PARAM_StereoDelay_flip_phase));
}

// The room text pass 4 writes, with the "C" decimal point also under a comma-decimal locale; a
// band gain of 0.005 dB hides its frequency and Q, -0.02 dB shows them.
TEST_F(WidebandStereoPasses, ReverbRoomTextAndParametricBands) {
    struct Case {
        int shape;
        const char* text;
    };
    testsupport::CommaLocale comma;
    EXPECT_TRUE(comma.active) << "the comma locale could not be made";
    for (const Case& k : {Case{1, "Plate, 10.0 x 5.0 meters"}, Case{0, "Room, 10.0 x 5.0 x 3.0 meters"}, Case{2, "Error"}}) {
        Tree t([&](Common& c) { c.settings->stereoReverb.shape = k.shape; });
        set_float(t, PARAM_StereoReverb_size_room_x, 10.0f);
        set_float(t, PARAM_StereoReverb_size_room_y, 5.0f);
        set_float(t, PARAM_StereoReverb_size_room_z, 3.0f);
        t.set.StoreToEngine();
        EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(ID_TEXT_ROOMINFO))->GetText(0), k.text);
    }
    Tree t;
    set_bool(t, PARAM_AllStereo_Enabled, true);
    set_bool(t, PARAM_stereo_reverb_on, true);
    set_bool(t, PARAM_reverb_equalizer_on, true);
    set_enum(t, PARAM_REVERB_EQ_PEQ_on, 1);
    set_float(t, PARAM_REVERB_EQ_PEQ_Gain_0 + 2, 0.005f);
    set_float(t, PARAM_REVERB_EQ_PEQ_Gain_HF, -0.02f);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_REVERB_EQ_PEQ_Gain_0 + 2));
    EXPECT_FALSE(shown(t, PARAM_REVERB_EQ_PEQ_Frequency_0 + 2));
    EXPECT_FALSE(shown(t, PARAM_REVERB_EQ_PEQ_Q_0 + 2));
    EXPECT_TRUE(shown(t, PARAM_REVERB_EQ_PEQ_Frequency_HF));
    EXPECT_TRUE(shown(t, PARAM_REVERB_EQ_PEQ_Q_HF));
    // Back to the drawn curve: the bands go, the curve counts again, the heading is disabled.
    set_enum(t, PARAM_REVERB_EQ_PEQ_on, 0);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_REVERB_EQ_PEQ_Gain_HF));
    EXPECT_FALSE(t.Active(ID_REVERB_EQ_PEQ));
    EXPECT_TRUE(t.Item(PARAM_reverb_equalizer_peq)->IsIncluded(0));
}

// The type sets what the digital engine's record gives its Compressor block: pass 4 takes the
// record out of the gain-shape mode and back to a threshold factor of 1 for either type (the
// record starts as an older preset with the flag set would have left it); the same holds for the
// type a settings file brings, which comes back unchanged when the file is written again. The
// adaptive type the option list names is not offered: a file naming it brings the factory type,
// and the mode stays off.
TEST_F(WidebandStereoPasses, TheTypeSetsTheGainShapeModeAndThresholdFactorOfTheDigitalEngine) {
    const auto stale = [](Common& c) {
        c.settings->singleband2.alternative = 1;
        c.settings->singleband2.thresholdScale = 0.25f;
    };
    const auto expect_digital_record = [](Tree& t, int32_t type) {
        const BandDynamicsSettings& r = t.engine->settings->singleband2;
        EXPECT_EQ(r.kind, type);
        EXPECT_EQ(r.alternative, 0);
        EXPECT_EQ(r.thresholdScale, 1.0f);
    };
    {
        Tree t(stale);
        set_bool(t, PARAM_Singleband2_on, true);
        ASSERT_EQ(t.engine->settings->singleband2.alternative, 1) << "declaring the tree stores nothing";
        for (int32_t type : {1, 2, 1}) {
            SCOPED_TRACE("type " + std::to_string(type));
            stale(*t.engine);
            set_enum(t, PARAM_Singleband2_Type12, type);
            t.set.StoreToEngine();
            expect_digital_record(t, type);
        }
    }
    testsupport::TempDir dir;
    const std::string path = dir.file("wideband.kzs");
    for (int32_t type : {1, 2}) {
        SCOPED_TRACE("file with type " + std::to_string(type));
        Tree first;
        set_bool(first, PARAM_Singleband2_on, true);
        set_enum(first, PARAM_Singleband2_Type12, type);
        run_passes(first);
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
        const std::string line = std::string("\nCompressor Type=") + (type == 1 ? "Old" : "New") + "\n";
        EXPECT_NE(testsupport::read_file(path).find(line), std::string::npos);
        Tree second(stale);
        ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        run_passes(second);
        EXPECT_EQ(dynamic_cast<PEnum&>(*second.Item(PARAM_Singleband2_Type12)).GetValue(kValueCurrent), type);
        expect_digital_record(second, type);
        ASSERT_EQ(save_settings_file(&second.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
        EXPECT_NE(testsupport::read_file(path).find(line), std::string::npos);
    }
    Tree adaptive(stale);
    const int32_t factory = dynamic_cast<PEnum&>(*adaptive.Item(PARAM_Singleband2_Type12)).GetValue(kValueCurrent);
    testsupport::write_file(path, "[Singleband Compressor 2]\nEnabled=1\nCompressor Type=Dynamic\n");
    ASSERT_EQ(LoadKzs(&adaptive.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    run_passes(adaptive);
    EXPECT_TRUE(get_current_bool_value(adaptive.Item(PARAM_Singleband2_on)));
    expect_digital_record(adaptive, factory);
}

// Every item bound to the engine from the wideband compressor's page to the stereo group's end,
// given a value other than its own, reaches its field with either type; the stereo master switch
// and the image's maximum separation strength move no byte of the audio settings.
TEST_F(WidebandStereoPasses, Pass4StoresEveryBoundItemWhateverTheType) {
    for (int type : {1, 2}) {
        SCOPED_TRACE("type " + std::to_string(type));
        Tree t([&](Common& c) { c.settings->singleband2.kind = type; });
        const std::vector<WalkStep>& steps = t.set.WalkRecord();
        size_t first = steps.size(), last = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].id == ID_SUBLEVEL_SINGLEBAND2) first = i;
            if (steps[i].id == OUTPUT_GONIO2_2) last = i;
        }
        ASSERT_LT(first, last);
        const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
            steps, first, last,
            [](const WalkStep& step) {
                // The type is the case; the gate is raised to its stop on the next transfer.
                return step.id == PARAM_Singleband2_Type12 || step.id == PARAM_Singleband2_gate;
            },
            [](size_t i, int) { return 0.3 + 0.002 * double(i % 300); });
        ASSERT_GT(wanted.size(), 150u);
        t.set.StoreToEngine();
        bound_items::expect_stored(*t.engine, wanted);

        bound_items::expect_no_byte_moves(t.set, *t.engine, [&] {
            auto* strength = t.Float(PARAM_StereoPhaseMaxStrength);
            strength->SetValue(strength->GetValue(kValueCurrent) > 0.5f ? 0.1f : 0.9f);
            auto* master = dynamic_cast<PBool*>(t.Item(PARAM_StereoEnabled));
            master->SetValue(!master->GetValue(kValueCurrent));
        });
    }
}

}  // namespace
