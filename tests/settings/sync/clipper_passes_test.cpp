// The visibility and engine transfer passes of the clipper pages: the bass clipper's switch by its
// location's hear gate and the block size, its harmonic levels and their shown offset, the simple
// clipper under the advanced one, the advanced clipper's drive, pre-limiter, de-esser, hole punch,
// distortion protection, sound and Tirvane rows, the distortion curve's offset, the legacy clipper
// question, and every bound item reaching its field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "dsp/equalizer/peq_data.h"
#include "engine/block_settings/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_popup.h"
#include "params/param_ids.h"
#include "settings/files/settings_map.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "support/bound_items.h"
#include "support/pass_states.h"

namespace {

using namespace pass_states;

class ClipperPasses : public PassSuite {};

SingleChoiceFlags& flags(Tree& t) { return t.engine->settings->singleChoice; }
void hear_buttons(Tree& t) {
    set_bool(t, PARAM_GUI_enable_hear_and_difference, true);
    t.set.StoreToEngine();
}
// Pass 4 (which elects the heard block), then the hear gate and position the visibility pass is to
// see, and two runs of it (states of the previous run settled).
void hear_at(Tree& t, bool gate, int position) {
    t.set.StoreToEngine();
    flags(t).hear_gate.store(gate ? 1 : 0);
    flags(t).hear_position.store(position);
    t.set.UpdateVisibility();
    t.set.UpdateVisibility();
}
void set_int(Tree& t, int32_t id, int64_t v) { dynamic_cast<PInt*>(t.Item(id))->SetValue(v); }
// The advanced clipper switched on for a plain (no transmitter) output.
void advanced_clipper(Tree& t, bool on) {
    set_bool(t, PARAM_LoudnessOn, on);
    run_passes(t);
}

// The bass clipper's switch is shown while no block before its place is heard: "Before clipper"
// sits at 62, "Before singleband compressor" at 58, any other place at 57; the settings follow the
// switch, and nothing of the page is shown at a block size of 128 samples.
TEST_F(ClipperPasses, BassClipperSwitchFollowsTheHearGateOfItsLocation) {
    Tree t;
    hear_buttons(t);
    set_bool(t, PARAM_BassClipper_Enabled, true);
    set_enum(t, PARAM_QualityLatency_BlockSize, 12);
    struct Case {
        int place;
        int position;
    };
    for (const Case c : {Case{0, 62}, Case{1, 58}, Case{-1, 57}, Case{7, 57}}) {
        for (int heard : {0, c.position - 2, c.position - 1, c.position, c.position + 1, 63, 99}) {
            SCOPED_TRACE("place " + std::to_string(c.place) + " heard " + std::to_string(heard));
            t.set.StoreToEngine();
            // The clipper moves through its location item: every pass stores the placements. A
            // place the item cannot hold reaches the field only from outside the passes (the
            // next pass puts the item's place back), so only its chain position is checked.
            const bool holdable = c.place == 0 || c.place == 1;
            if (holdable) {
                set_enum(t, PARAM_BassClipper_Location, c.place);
                t.set.StorePlacements();
                ASSERT_EQ(flags(t).placement[SingleChoiceFlags::kBassClipperLocation].load(), c.place);
            } else {
                flags(t).placement[SingleChoiceFlags::kBassClipperLocation].store(c.place);
                EXPECT_EQ(front_rules::chain_position(t.set, 57), c.position);
                continue;
            }
            flags(t).hear_gate.store(1);
            flags(t).hear_position.store(heard);
            t.set.UpdateVisibility();
            t.set.UpdateVisibility();
            EXPECT_EQ(shown(t, PARAM_BassClipper_Enabled), heard >= c.position);
            EXPECT_EQ(shown(t, PARAM_BASSCLIPPER_drive), heard >= c.position);
            EXPECT_EQ(shown(t, ID_OPEN_BASSCLIPPER), heard >= c.position);
            EXPECT_TRUE(shown(t, PARAM_BassClipper_Hear));
        }
    }
    hear_at(t, false, 99);
    EXPECT_TRUE(shown(t, PARAM_BassClipper_Enabled));
    // 128 samples: the switch and the settings go at once, the headings one run later.
    set_enum(t, PARAM_QualityLatency_BlockSize, 7);
    t.set.StoreToEngine();
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_BassClipper_Enabled));
    EXPECT_FALSE(shown(t, PARAM_BASSCLIPPER_threshold));
    EXPECT_FALSE(shown(t, PARAM_BassClipper_Difference));
    EXPECT_TRUE(shown(t, ID_OPEN_BASSCLIPPER2)) << "the heading reads the switch's previous state";
    EXPECT_TRUE(shown(t, PARAM_BassClipper_Hear));
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, ID_OPEN_BASSCLIPPER2));
    EXPECT_FALSE(shown(t, ID_OPEN_BASSCLIPPER));
    EXPECT_TRUE(shown(t, PARAM_BassClipper_Hear));
    set_enum(t, PARAM_QualityLatency_BlockSize, 8);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_BassClipper_Enabled));
}

// The harmonic levels: shown with the global offset added (their stored levels unchanged), greyed
// while all harmonics are reduced by one amount, hidden with the cleanup at 0, as is the post
// clipper's "after harmonics filter" switch.
TEST_F(ClipperPasses, HarmonicLevelsFollowTheCleanupAndShowTheOffset) {
    Tree t;
    set_bool(t, PARAM_BassClipper_Enabled, true);
    set_enum(t, PARAM_QualityLatency_BlockSize, 12);
    set_float(t, PARAM_BASSCLIPPER_remove_harmonics, 0.5f);
    set_enum(t, PARAM_BASSCLIPPER_remove_harmonics_type_experimental, 1);
    set_enum(t, PARAM_BASSCLIPPER_clipper_mode, 3);
    set_bool(t, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on, true);
    set_float(t, PARAM_BASSCLIPPER_remove_all_harmonics_offset, 3.0f);
    run_passes(t);
    const BassClipperSettings& rec = t.engine->settings->bassClipper;
    for (int n = 3; n <= 19; n += 2) {
        SCOPED_TRACE(n);
        PFloat* level = t.Float(PARAM_BASSCLIPPER_remove_specific_harmonic_x3 + (n - 3) / 2);
        EXPECT_TRUE(shown(t, level->id));
        EXPECT_TRUE(t.Active(level->id));
        EXPECT_FLOAT_EQ(level->displayOffset.load(), 3.0f);
        EXPECT_FLOAT_EQ(rec.harmonicLevels[n], level->GetValue(kValueCurrent));
    }
    EXPECT_TRUE(shown(t, PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter));
    EXPECT_TRUE(shown(t, PARAM_BASSCLIPPER_mode_3_deform_factor));
    set_float(t, PARAM_BASSCLIPPER_remove_all_harmonics_offset, -6.0f);
    run_passes(t);
    EXPECT_FLOAT_EQ(t.Float(PARAM_BASSCLIPPER_remove_specific_harmonic_x19)->displayOffset.load(), -6.0f);
    // One amount for all: the levels and the offset go.
    set_enum(t, PARAM_BASSCLIPPER_remove_harmonics_type_experimental, 0);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_BASSCLIPPER_remove_harmonics_type_experimental));
    EXPECT_FALSE(shown(t, PARAM_BASSCLIPPER_remove_all_harmonics_offset));
    EXPECT_FALSE(t.Active(PARAM_BASSCLIPPER_remove_specific_harmonic_x7));
    EXPECT_FALSE(shown(t, PARAM_BASSCLIPPER_remove_specific_harmonic_x7));
    // No cleanup: the type and everything under it go.
    set_enum(t, PARAM_BASSCLIPPER_remove_harmonics_type_experimental, 1);
    set_float(t, PARAM_BASSCLIPPER_remove_harmonics, 0.0f);
    run_passes(t);
    for (int32_t id : {PARAM_BASSCLIPPER_remove_harmonics_type_experimental, PARAM_BASSCLIPPER_remove_all_harmonics_offset,
                       PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter, PARAM_BASSCLIPPER_remove_specific_harmonic_x3,
                       PARAM_BASSCLIPPER_remove_specific_harmonic_x19, PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_TRUE(shown(t, PARAM_BASSCLIPPER_remove_harmonics));
    // A hard shape without softness has no post clipper.
    set_enum(t, PARAM_BASSCLIPPER_clipper_mode, 0);
    set_float(t, PARAM_BASSCLIPPER_extra_soft_mode, 0.0f);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on));
    EXPECT_FALSE(shown(t, PARAM_BASSCLIPPER_mode_3_deform_factor));
    EXPECT_FALSE(t.Active(PARAM_BASSCLIPPER_mode_3_deform_factor));
}

// The simple clipper under the advanced one: its page and switch stay shown but greyed, its
// pre-limiter hidden; off, only the page's first heading (one run later) and the switch stay.
TEST_F(ClipperPasses, SimpleClipperIsGreyedUnderTheAdvancedClipper) {
    Tree t;
    set_bool(t, PARAM_FinalLimiterEnabled, true);
    set_bool(t, PARAM_FinalLimiterPreLimit, true);
    for (bool advanced : {false, true, false}) {
        SCOPED_TRACE(advanced ? "advanced on" : "advanced off");
        advanced_clipper(t, advanced);
        EXPECT_TRUE(shown(t, PARAM_FinalLimiterEnabled));
        EXPECT_EQ(t.Active(PARAM_FinalLimiterEnabled), !advanced);
        EXPECT_EQ(t.Active(ID_SUBLEVEL_FINALLIMITER), !advanced);
        EXPECT_EQ(shown(t, PARAM_FinalLimiterPreLimit), !advanced);
        EXPECT_EQ(shown(t, PARAM_FinalLimiterPreLimitVolume), !advanced);
        EXPECT_TRUE(shown(t, PARAM_FinalLimiterPreAmp));
    }
    set_bool(t, PARAM_FinalLimiterEnabled, false);
    run_passes(t);
    for (int32_t id : {PARAM_FinalLimiterPreAmp, ID_OPEN_FINALCLIP_AMP, ID_OPEN_FINALCLIP_CPU, PARAM_FinalLimiterLowCpu,
                       ID_OPEN_FINALCLIP_PRELIMIT, PARAM_FinalLimiterPreLimit, PARAM_FinalLimiterPreLimitVolume})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_TRUE(shown(t, PARAM_FinalLimiterEnabled));
    EXPECT_TRUE(shown(t, ID_OPEN_FINALCLIP_GEN));
}

// The drive: stored as the factor less one (a declaration and an unchanged transfer leave the
// engine's value as it was), hidden under the BS412 limiter while its value still reaches the
// engine, and shown larger by the simple clipper's drive.
TEST_F(ClipperPasses, DriveIsStoredLessOneAndShownByItsScales) {
    Tree t([](Common& c) { c.loudnessOffset = 0.375f; });
    EXPECT_FLOAT_EQ(t.Float(PARAM_Loudness)->GetValue(kValueCurrent), 1.375f);
    t.set.StoreToEngine();
    EXPECT_EQ(t.engine->loudnessOffset, 0.375f);
    set_bool(t, PARAM_FM_Enabled, true);
    advanced_clipper(t, true);
    EXPECT_TRUE(shown(t, PARAM_Loudness));
    set_bool(t, PARAM_bs412_on, true);
    set_float(t, PARAM_Loudness, 1.75f);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_Loudness));
    EXPECT_EQ(t.engine->loudnessOffset, 0.75f);
    set_bool(t, PARAM_bs412_on, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_Loudness));
    const float base = t.Float(PARAM_Loudness)->displayScale.load();
    set_bool(t, PARAM_FinalLimiterEnabled, true);
    set_float(t, PARAM_FinalLimiterPreAmp, 1.5f);
    run_passes(t);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Loudness)->displayScale.load(), 1.5f * base);
    EXPECT_EQ(t.engine->loudnessOffset, 0.75f);
}

// Hearing any block up to 62 hides the advanced clipper's switch; the rest of its pages follow the
// switch's state as the run began, so one run later.
TEST_F(ClipperPasses, AdvancedClipperPagesFollowTheSwitchOneRunLater) {
    Tree t;
    set_bool(t, PARAM_FM_Enabled, true);
    advanced_clipper(t, true);
    for (int heard : {0, 40, 62}) {
        SCOPED_TRACE(heard);
        hear_at(t, false, 99);
        EXPECT_TRUE(shown(t, PARAM_Loudness));
        t.set.StoreToEngine();
        flags(t).hear_gate.store(1);
        flags(t).hear_position.store(heard);
        t.set.UpdateVisibility();
        EXPECT_FALSE(shown(t, PARAM_LoudnessOn));
        EXPECT_TRUE(shown(t, PARAM_Loudness));
        EXPECT_TRUE(shown(t, PARAM_clipper_bassshape_strength));
        t.set.UpdateVisibility();
        EXPECT_FALSE(shown(t, PARAM_Loudness));
        EXPECT_FALSE(shown(t, PARAM_clipper_bassshape_strength));
        EXPECT_FALSE(shown(t, PARAM_bass_clip_enabled));
    }
    hear_at(t, true, 63);
    EXPECT_TRUE(shown(t, PARAM_LoudnessOn));
    EXPECT_TRUE(shown(t, PARAM_Loudness));
}

// The pre-limiter: with no transmitter and the clipper run as a limiter, neither the switch nor
// any of its settings; its page kept in view among deprecated pages while it is on.
TEST_F(ClipperPasses, PreLimiterNeedsATransmitterOrClipping) {
    Tree t;
    set_bool(t, PARAM_Loudness_PreLimiter_On, true);
    advanced_clipper(t, true);
    EXPECT_TRUE(shown(t, PARAM_Loudness_PreLimiter_On));
    EXPECT_TRUE(shown(t, PARAM_Loudness_PreLimiter_Level_Clip));
    EXPECT_TRUE(t.Item(ID_SUBLEVEL_LOUDNESS_PRELIMITER)->showDeprecated.load());
    set_bool(t, PARAM_clipper_run_as_limiter, true);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_clipper_run_as_limiter));
    EXPECT_TRUE(shown(t, PARAM_clipper_limit_instead_attack_time_ms));
    EXPECT_FALSE(shown(t, PARAM_Loudness_PreLimiter_On));
    EXPECT_FALSE(shown(t, PARAM_Loudness_PreLimiter_Level_Clip));
    EXPECT_FALSE(shown(t, PARAM_Loudness_PreLimiter_Bands));
    EXPECT_FALSE(t.Item(ID_SUBLEVEL_LOUDNESS_PRELIMITER)->showDeprecated.load());
    // An FM transmitter brings the pre-limiter back (and hides the limiter choice).
    set_bool(t, PARAM_FM_Enabled, true);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_clipper_run_as_limiter));
    EXPECT_TRUE(shown(t, PARAM_Loudness_PreLimiter_On));
    EXPECT_TRUE(shown(t, PARAM_Loudness_PreLimiter_Bands));
}

// The highs page: the de-esser's slope and meter only below its "off" range; the small filter only
// at 1024 samples; the bass priority shown with highs stages but never editable.
TEST_F(ClipperPasses, HighsPageRules) {
    Tree t;
    advanced_clipper(t, true);
    struct Deesser {
        float limit;
        bool detail;
    };
    for (const Deesser d : {Deesser{16384.0f, true}, Deesser{199997.0f, true}, Deesser{199998.0f, false},
                            Deesser{200000.0f, false}}) {
        SCOPED_TRACE(d.limit);
        set_float(t, PARAM_MAIN_loudness_deesser, d.limit);
        run_passes(t);
        EXPECT_TRUE(shown(t, PARAM_MAIN_loudness_deesser));
        EXPECT_EQ(shown(t, PARAM_deesser_slope), d.detail);
        EXPECT_EQ(shown(t, ID_Loudness_DeEsser), d.detail);
        EXPECT_EQ(t.engine->settings->deesserLimit, t.Float(PARAM_MAIN_loudness_deesser)->GetValue(kValueCurrent))
            << "the AGC de-esser's record";
    }
    for (int size = 7; size <= 12; ++size) {
        SCOPED_TRACE(size);
        set_enum(t, PARAM_QualityLatency_BlockSize, size);
        run_passes(t);
        EXPECT_EQ(shown(t, PARAM_clipper_smallfilter), size == 10);
    }
    struct Gap {
        int stages;
        bool newStages;
    };
    set_enum(t, PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod, 1);
    for (const Gap g : {Gap{-1, false}, Gap{0, false}, Gap{1, true}, Gap{4, true}}) {
        SCOPED_TRACE(g.stages);
        set_int(t, PARAM_clipper_new_highs_gap_protection, g.stages);
        run_passes(t);
        EXPECT_EQ(shown(t, PARAM_new_highs_gap_protection_bass_priority), g.newStages);
        EXPECT_FALSE(t.Active(PARAM_new_highs_gap_protection_bass_priority));
        EXPECT_EQ(shown(t, PARAM_clipper_new_bass_gap_protection_on), g.newStages);
        EXPECT_EQ(shown(t, PARAM_clipper_highs_gap_protection_always), !g.newStages);
        EXPECT_EQ(t.Active(PARAM_clipper_highs_gap_protection_always_hq), !g.newStages);
    }
}

// The distortion protection: a lossy stream without a transmitter hides the two settings tuned for
// it; the pre bass clipper's settings hide and grey with it off, yet reach the engine; the legacy
// bass reduction hides its three settings.
TEST_F(ClipperPasses, DistortionProtectionRules) {
    Tree t;
    // The factory optimises for lossy codecs; the first states are those without it.
    set_bool(t, PARAM_override_optimize_for_lossy_codec, false);
    set_bool(t, PARAM_bass_clip_enabled, true);
    set_bool(t, PARAM_stage1_clipper_lowbass_on, true);
    advanced_clipper(t, true);
    EXPECT_TRUE(shown(t, PARAM_Loudness_sloppy_followup_distortion));
    EXPECT_TRUE(shown(t, PARAM_stage1_lowbass_clip_level));
    set_bool(t, PARAM_override_optimize_for_lossy_codec, true);
    run_passes(t);
    if (shown(t, PARAM_override_optimize_for_lossy_codec)) {
        EXPECT_FALSE(shown(t, PARAM_Loudness_sloppy_followup_distortion));
        EXPECT_FALSE(shown(t, PARAM_clipper_protect_voice_vibrations));
    }
    EXPECT_TRUE(shown(t, PARAM_clipper_reduce_asymmetric_bass));
    set_bool(t, PARAM_FM_Enabled, true);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_Loudness_sloppy_followup_distortion)) << "a transmitter keeps them";
    set_bool(t, PARAM_stage1_clipper_lowbass_on, false);
    PFloat* level = t.Float(PARAM_stage1_lowbass_clip_level);
    const float other = level->GetValue(kValueCurrent) > 0.7f ? 0.6f : 0.8f;
    level->SetValue(other);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_stage1_clipper_lowbass_on));
    EXPECT_FALSE(shown(t, PARAM_stage1_lowbass_clip_level));
    EXPECT_FALSE(t.Active(PARAM_stage1_lowbass_clip_level));
    EXPECT_FALSE(t.Active(PARAM_stage1_bol));
    EXPECT_EQ(t.engine->settings->clipper.stage1_lowbass_clip_level, level->GetValue(kValueCurrent));
    for (bool legacy : {false, true}) {
        set_bool(t, PARAM_clipper_bass_high_imd_reduction_legacy, legacy);
        run_passes(t);
        EXPECT_TRUE(shown(t, PARAM_clipper_bass_high_imd_reduction_legacy));
        EXPECT_EQ(shown(t, PARAM_clipper_bass_high_imd_reduction_strength), !legacy);
        EXPECT_EQ(shown(t, PARAM_clipper_bass_high_imd_reduction_start), !legacy);
    }
    set_bool(t, PARAM_bass_clip_enabled, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_bass_clip_enabled));
    EXPECT_FALSE(shown(t, PARAM_clipper_bass_high_imd_reduction_legacy));
}

// The sound page: the sparkling highs' settings stay hidden while its switch is hidden, even when
// true; the tone purity needs the tone protection and a soft focus below 0.995; the Tirvane output
// level is never shown nor saved, yet reaches the engine.
TEST_F(ClipperPasses, SoundAndTirvaneRules) {
    Tree t;
    // Without the lossy-codec optimisation (on from the factory), which hides distortion settings
    // while no transmitter runs.
    set_bool(t, PARAM_override_optimize_for_lossy_codec, false);
    set_bool(t, PARAM_sparkling_highs_on, true);
    set_bool(t, PARAM_disable_distortion_on_tones, true);
    set_float(t, PARAM_small_filter_minimum_spread, 0.5f);
    advanced_clipper(t, false);
    EXPECT_FALSE(shown(t, PARAM_sparkling_highs_on));
    EXPECT_FALSE(shown(t, PARAM_sparkling_highs_multiplier));
    EXPECT_FALSE(shown(t, PARAM_tone_purity_vs_punch));
    advanced_clipper(t, true);
    EXPECT_TRUE(shown(t, PARAM_sparkling_highs_multiplier));
    EXPECT_TRUE(shown(t, PARAM_disable_distortion_on_tones)) << "the sparkling switch counts as distortion";
    EXPECT_TRUE(t.Active(PARAM_disable_distortion_on_tones));
    EXPECT_TRUE(shown(t, PARAM_tone_purity_vs_punch));
    set_float(t, PARAM_small_filter_minimum_spread, 0.995f);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_tone_purity_vs_punch));
    set_float(t, PARAM_small_filter_minimum_spread, 0.5f);
    set_bool(t, PARAM_disable_distortion_on_tones, false);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_tone_purity_vs_punch));

    set_float(t, PARAM_clipper_tirvane_amplification, 0.25f);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_clipper_tirvane_amplification));
    EXPECT_EQ(t.engine->settings->fm.tirvaneAmplification, 0.25f);
    SettingsMap file;
    t.set.WriteSettings(file, false, ID_SAVE_AUDIOFM);
    // Files hold an item under its long name.
    const std::string text = "\n" + file.Format();
    auto saved = [&](int32_t id) {
        return text.find("\n" + std::string(t.Item(id)->GetLongNames()->Chosen()) + "=") != std::string::npos;
    };
    EXPECT_FALSE(saved(PARAM_clipper_tirvane_amplification));
    EXPECT_TRUE(saved(PARAM_sparkling_highs_on));
}

// The distortion curve's offset (the floor of the clipper's curve) is the dB value of
// 1 + max(v, 0) (values from Python's 20 * math.log10(1 + v)); the curve's change counter moves
// only when the offset changes.
TEST_F(ClipperPasses, DistortionCurveOffsetCountsOnlyItsChanges) {
    Tree t([](Common& c) { c.settings->extra.ControlledDistortion_lowerlimit = -0.5f; });
    const peq_data& curve = t.engine->settings->clipperPeq;
    t.set.StoreToEngine();
    EXPECT_EQ(curve.floorLevel, 0.0f);
    const int32_t start = curve.changeCounter;
    set_float(t, PARAM_ControlledDistortion_lowerlimit, -0.25f);
    run_passes(t);
    EXPECT_EQ(curve.floorLevel, 0.0f);
    EXPECT_EQ(curve.changeCounter, start) << "one negative value to another";
    struct Case {
        float v;
        double db;
    };
    int32_t changes = start;
    for (const Case c : {Case{0.25f, 1.9382002601611282}, Case{0.5f, 3.521825181113625}, Case{1.0f, 6.020599913279624},
                         Case{2.0f, 9.542425094393248}, Case{2.0f, 9.542425094393248}, Case{0.0f, 0.0}}) {
        SCOPED_TRACE(c.v);
        const float before = curve.floorLevel;
        set_float(t, PARAM_ControlledDistortion_lowerlimit, c.v);
        run_passes(t);
        // Single precision through ln and a division: a few float ulps at 10.
        EXPECT_NEAR(curve.floorLevel, c.db, 4e-6);
        if (curve.floorLevel != before) ++changes;
        EXPECT_EQ(curve.changeCounter, changes);
        // The item's own curve shows the same floor.
        EXPECT_EQ(dynamic_cast<PPeq&>(*t.Item(PARAM_Distortion_per)).value.load()->floorLevel, curve.floorLevel);
    }
}

// The legacy clipper question: raised at the next pass after a settings file with both legacy
// options on was applied, taken away when one goes off, never raised by switching both on by hand.
TEST_F(ClipperPasses, LegacyClipperQuestionAfterALoadedFileOnly) {
    Tree t;
    set_bool(t, PARAM_bass_clip_enabled, true);
    set_enum(t, PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod, 1);
    advanced_clipper(t, true);
    auto& question = dynamic_cast<PPopup&>(*t.Item(PARAM_WARNING_LEGACYCLIPPER));
    set_bool(t, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, true);
    set_bool(t, PARAM_clipper_bass_high_imd_reduction_legacy, true);
    run_passes(t);
    ASSERT_TRUE(is_on(t.Item(PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on)));
    ASSERT_TRUE(is_on(t.Item(PARAM_clipper_bass_high_imd_reduction_legacy)));
    EXPECT_FALSE(question.IsShown()) << "switched on by hand";
    SettingsMap file;
    t.set.WriteSettings(file, false, ID_SAVE_AUDIOFM);
    t.set.ReadSettings(file, ID_SAVE_AUDIOFM);
    run_passes(t);
    EXPECT_TRUE(question.IsShown());
    set_bool(t, PARAM_clipper_bass_high_imd_reduction_legacy, false);
    run_passes(t);
    EXPECT_FALSE(question.IsShown());
    set_bool(t, PARAM_clipper_bass_high_imd_reduction_legacy, true);
    run_passes(t);
    EXPECT_FALSE(question.IsShown());
    // A file with one legacy option off leaves the question down.
    set_bool(t, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, false);
    run_passes(t);
    SettingsMap half;
    t.set.WriteSettings(half, false, ID_SAVE_AUDIOFM);
    t.set.ReadSettings(half, ID_SAVE_AUDIOFM);
    run_passes(t);
    EXPECT_FALSE(question.IsShown());
}

// Counts and option values that index the engine's tables reach it within their ranges, however
// the item came to hold them.
TEST_F(ClipperPasses, BandCountBlockSizeAndStrictnessReachTheEngineClamped) {
    Tree t;
    auto& bands = dynamic_cast<PEnum&>(*t.Item(PARAM_Loudness_PreLimiter_Bands));
    auto& size = dynamic_cast<PEnum&>(*t.Item(PARAM_QualityLatency_BlockSize));
    auto& strictness = dynamic_cast<PInt&>(*t.Item(PARAM_clipper_quality));
    struct Case {
        int32_t raw;
        int32_t bands, size;
        int64_t strictness;
    };
    for (const Case c : {Case{2, 4, 7, 2}, Case{30, 12, 12, 20}, Case{-5, 4, 7, 0}, Case{9, 9, 9, 9}}) {
        SCOPED_TRACE(c.raw);
        bands.value.store(c.raw);
        size.value.store(c.raw);
        strictness.value.store(c.raw);
        t.set.StoreToEngine();
        EXPECT_EQ(t.engine->settings->clipper.Loudness_PreLimiter_Bands, c.bands);
        EXPECT_EQ(t.engine->planSettings.blockSize, c.size);
        EXPECT_EQ(t.engine->settings->clipper.clipper_quality, c.strictness);
    }
}

// Every item bound to the engine from the bass clipper's page to the Tirvane page, given a value
// other than its own, reaches its field; the bass priority moves no byte of the audio settings.
TEST_F(ClipperPasses, Pass4StoresEveryBoundClipperItem) {
    Tree t;
    const std::vector<WalkStep>& steps = t.set.WalkRecord();
    size_t first = steps.size(), last = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].id == ID_SUBLEVEL_BASSCLIPPER) first = i;
        if (steps[i].id == ID_OPEN_RF3) last = i;
    }
    ASSERT_LT(first, last);
    const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
        steps, first, last, [](const WalkStep&) { return false; },
        [](size_t i, int) { return 0.3 + 0.002 * double(i % 300); });
    ASSERT_GT(wanted.size(), 150u);
    t.set.StoreToEngine();
    bound_items::expect_stored(*t.engine, wanted);

    bound_items::expect_no_byte_moves(t.set, *t.engine, [&] {
        PFloat* priority = t.Float(PARAM_new_highs_gap_protection_bass_priority);
        priority->SetValue(priority->GetValue(kValueCurrent) > 0.5f ? 0.1f : 0.9f);
    });
}

}  // namespace
