// The old multiband compressor's rows and the second multiband compressor's: what the first
// compressor's switch hides, names and keys of the ten old bands, the linked speeds, the start of
// the clip positions; the second compressor's band count, its differences from the first, the
// rows it takes from the first and the final enabling pass over its band pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_rows.h"
#include "support/declared_tree.h"

namespace {

using Tree = testsupport::DeclaredTree;
constexpr int kBands = MultibandSection::kBands;
constexpr int kOldBands = Multiband2WideSettings::kBands;

class Multiband2Rows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

Multiband2WideSettings& old(Common& c) { return c.settings->oldMultiband; }
MultibandSection& mb2(Common& c) { return c.settings->multiband2; }
bool available(Tree& t, int32_t id) { return t.Item(id)->visible.load() && t.Active(id); }

TEST_F(Multiband2Rows, OldCompressorIsHiddenWhileTheFirstIsOn) {
    for (bool first : {false, true}) {
        SCOPED_TRACE(first ? "first compressor on" : "first compressor off");
        Tree t([&](Common& c) {
            c.settings->multiband1.on = first;
            // Deprecated items are shown only when forced: force them, the switch alone decides.
            c.engineSettings.forceShowDeprecated = 1;
        });
        EXPECT_EQ(available(t, ID_SUBLEVEL_MULTIBAND), !first);
        EXPECT_EQ(available(t, PARAM_MultibandEnabled), !first);
        EXPECT_TRUE(available(t, PARAM_MultibandDiff));
    }
}

TEST_F(Multiband2Rows, OldBandNamesKeysAndLabels) {
    Tree t([](Common& c) {
        old(c).equalize = 0;
        old(c).clip_enabled = 1;
    });
    struct Case {
        int32_t id;
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {PARAM_Multiband_Freq1, "MbFrqB01", "Center frequency - Band -1"},
        {PARAM_Multiband_Freq1 + 9, "MbFrqB10", "Center frequency - Band 8"},
        {PARAM_MultibandEqualize1 + 1, "MbEquB02", "Equalizer position - Band 0"},
        {PARAM_MultibandVol1 + 9, "MbMaxB10", "Maximum volume - Band 8"},
        {PARAM_MultibandAtt1, "MbUp_B01", "Attack speed - Band -1"},
        {PARAM_MultibandDec1 + 4, "MbDowB05", "Decay speed - Band 3"},
        {PARAM_MultibandClip1 + 9, "MbClpB10", "Relative clip position - Band 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        EXPECT_STREQ(t.Item(c.id)->GetKey(), c.key);
        EXPECT_STREQ(t.Item(c.id)->GetLongNames()->names[0], c.name);
        EXPECT_STREQ(t.Item(c.id)->GetAltNames()->names[0], "Multiband Compressor");
    }
    // Formatted labels take g; "%%" becomes "%".
    EXPECT_STREQ(t.Item(PARAM_MultibandEqualize1)->GetDeclaredLabels().labels[1], "Eq{ 1}|%+4.2f dB");
    EXPECT_STREQ(t.Item(PARAM_MultibandClip1 + 9)->GetDeclaredLabels().labels[0], "Clip|%+.2f dB (%.0f%%)");
    // The equalizer positions follow the equalizer switch, the clip positions the clipping switch.
    EXPECT_FALSE(t.Active(PARAM_MultibandEqualize1 + 3));
    EXPECT_TRUE(t.Active(PARAM_MultibandClip1 + 3));
}

// After the last band, the last changed speed goes to all ten while they are linked.
TEST_F(Multiband2Rows, LinkedSpeedsTakeTheLastChangedBand) {
    Tree t;
    Param* link = t.Item(PARAM_MultibandLinkAttackSpeeds);
    const auto fresh = [&] {
        for (int g = 0; g < kOldBands; ++g) t.Item(PARAM_MultibandAtt1 + g)->TakeChanged(30);
        link->TakeChanged(30);
    };
    const auto speed = [&](int g) { return t.Float(PARAM_MultibandAtt1 + g)->GetValue(kValueCurrent); };
    const int32_t lastMeter = ID_Multiband_OutBar_Band1 + kOldBands - 1;

    static_cast<PBool*>(link)->SetValue(true);
    fresh();
    t.Float(PARAM_MultibandAtt1 + 2)->SetValue(0.3f);
    t.Float(PARAM_MultibandAtt1 + 6)->SetValue(0.7f);
    t.Redeclare(lastMeter);
    for (int g = 0; g < kOldBands; ++g) EXPECT_FLOAT_EQ(speed(g), 0.7f) << g;
    // The decay speeds have their own link, which is off.
    EXPECT_FLOAT_EQ(t.Float(PARAM_MultibandDec1)->GetValue(kValueCurrent), old(*t.engine).downspeed[1]);

    // The link switch changed too: nothing moves.
    fresh();
    t.Float(PARAM_MultibandAtt1 + 1)->SetValue(0.2f);
    link->MarkChanged(30, 1);
    t.Redeclare(lastMeter);
    EXPECT_FLOAT_EQ(speed(1), 0.2f);
    EXPECT_FLOAT_EQ(speed(0), 0.7f);

    // Unlinked: nothing moves either.
    static_cast<PBool*>(link)->SetValue(false);
    fresh();
    t.Float(PARAM_MultibandAtt1 + 4)->SetValue(0.4f);
    t.Redeclare(lastMeter);
    EXPECT_FLOAT_EQ(speed(4), 0.4f);
    EXPECT_FLOAT_EQ(speed(0), 0.7f);
}

// A clip position starts from the engine, or from 20 over an earlier negative item of its identifier.
TEST_F(Multiband2Rows, OldClipPositionsStartFromTheEngine) {
    Tree t([](Common& c) { old(c).clip_position[3] = 4.5f; });
    EXPECT_FLOAT_EQ(t.Float(PARAM_MultibandClip1 + 2)->GetValue(kValueFactory), 4.5f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_MultibandClip1 + 2)->GetValue(kValueCurrent), 4.5f);
    EXPECT_FLOAT_EQ(old_clip_start(nullptr, 4.5f), 4.5f);
    PFloat* earlier = t.Float(PARAM_MultibandClip1 + 5);
    ASSERT_NE(earlier, nullptr);
    earlier->value.store(-1.0f);
    EXPECT_FLOAT_EQ(old_clip_start(earlier, 4.5f), 20.0f);
    earlier->value.store(2.0f);
    EXPECT_FLOAT_EQ(old_clip_start(earlier, 4.5f), 4.5f);
}

// Band counts 1, 3, 4 and 9 of the second compressor.
TEST_F(Multiband2Rows, BandCountGivesTheEnabledBands) {
    for (int bands : {1, 3, 4, 9}) {
        SCOPED_TRACE("bands " + std::to_string(bands));
        Tree t([&](Common& c) {
            mb2(c).Bands = bands;
            // The first compressor's own count and type must not count here.
            c.settings->multiband1.Bands = 9 - bands + 1;
            c.settings->multiband1.Type12 = 1;
        });
        for (int k = 0; k < kBands; ++k)
            for (int32_t base : {ID_Multiband5_OutBar_band0, PARAM_Multiband5_monitor_band0,
                                 PARAM_Multiband5_compress2_spectral_balance_threshold_0,
                                 PARAM_Multiband5_compress2_spectral_balance_slope_0,
                                 PARAM_Multiband5_compress2_spectral_balance_power_0, PARAM_Multiband5_downspeed_band0,
                                 PARAM_Multiband5_attackSpeedThreshold_band0, PARAM_Multiband5_upspeed_band0,
                                 PARAM_Multiband5_nonlinearRelease_band0,
                                 PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0,
                                 PARAM_Multiband5_gate_threshold_hard_band0, PARAM_Multiband5_gate_threshold_soft_band0,
                                 PARAM_Multiband5_threshold_band0, PARAM_Multiband5_clip_band0,
                                 PARAM_Multiband5_rms_size_band0, PARAM_Multiband5_lookahead_band0,
                                 PARAM_Multiband5_ratio_band0, PARAM_Multiband5_ratio_band0_max,
                                 PARAM_Multiband5_max_release_speedup_band0, PARAM_Multiband5_window_band0,
                                 PARAM_Multiband5_channel_separation_band0,
                                 PARAM_Multiband5_keep_sum_of_channels_constant_band0,
                                 PARAM_Multiband5_lowpass_filter_start_band0, PARAM_Multiband5_Freq_band0,
                                 ID_Multiband5_Label_band0, PARAM_Multiband5_BandCouplingMatrix_Auto_1,
                                 PARAM_Multiband5_BandCouplingMatrix_Norm_1})
                EXPECT_EQ(t.Active(base + k), k < bands) << param_id_name(base + k);
        EXPECT_TRUE(t.Active(PARAM_Multiband5_compress2_spectral_balance_on));
        EXPECT_EQ(t.Active(PARAM_Multiband5_compress2_spectral_balance_smoothstart), bands > 1);
    }
}

TEST_F(Multiband2Rows, DifferencesFromTheFirstCompressor) {
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE("first compressor type " + std::to_string(type));
        Tree t([&](Common& c) {
            c.settings->multiband1.Type12 = type;
            mb2(c).TotalMultiplier = 2.0f;
            mb2(c).gate_threshold_hard = 4096.0f;
            mb2(c).gate = 1024.0f;
        });
        EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND5_MORE_THRESHOLD), type != 1);
        if (type != 2) continue;
        // Registered but unavailable, never in files or presets.
        Param* combine = t.Item(PARAM_multiband5_combine_with_previous_filter);
        ASSERT_NE(combine, nullptr);
        EXPECT_FALSE(available(t, PARAM_multiband5_combine_with_previous_filter));
        EXPECT_FALSE(combine->IsSaved());
        EXPECT_FALSE(combine->IsInPresets(true));
        // Shown and changeable, kept out of files and presets.
        EXPECT_TRUE(available(t, PARAM_Multiband5_flat_frequency_response));
        EXPECT_FALSE(t.Item(PARAM_Multiband5_flat_frequency_response)->IsSaved());
        EXPECT_FALSE(t.Item(PARAM_multiband5_Hear)->IsSaved());
        // The release multiplier is shown against the total speed factor; the wide gate's
        // slowdown starts at its freeze level.
        EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_ReleaseMultiplier)->displayScale.load(), 0.5f);
        EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_gate)->GetValue(kValueCurrent), 4096.0f);
        struct Key {
            int32_t id;
            const char* key;
        };
        const Key keys[] = {{PARAM_Multiband5_monitor_band0, "Mb5Mon1"},
                            {PARAM_Multiband5_monitor_band0 + 8, "Mb5Mon9"},
                            {PARAM_Multiband5_wavessquared, "Mb5FlatT"},
                            {PARAM_Multiband5_protect_weird_shapes, "Mb5FlatP"},
                            {PARAM_Multiband5__compatibility_skip_flat_frequency, "Mb5FlatB"},
                            {PARAM_Multiband5_compress2_spectral_balance_on, "Mb5SBO1"},
                            {PARAM_Multiband5_compress2_spectral_balance_smoothstart, "Mb5SBS2"},
                            {PARAM_Multiband5_compress2_spectral_balance_slope_0 + 8, "Mb5SBl9"},
                            {PARAM_multiband5_on, "Mb5Enab"},
                            {PARAM_Multiband5_downspeed_band0, "Mb5Dwn1"},
                            {PARAM_Multiband5_attackSpeedThreshold_band0, "M5AThr1"},
                            {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0, "M5ADA01"},
                            {PARAM_Multiband5_gate_threshold_hard_band0, "M5GStp1"},
                            {PARAM_Multiband5_gate_threshold_soft_band0 + 8, "M5GSlw9"},
                            {PARAM_Multiband5_rms_size_band0, "bM5RS 1"},
                            {PARAM_Multiband5_clip_band0 + 2, "Mb5Lim3"},
                            {PARAM_Multiband5_ratio_band0, "Mb5Rat1"},
                            {PARAM_Multiband5_ratio_progressive_band0 + 8, "Mb5RaP09"},
                            {PARAM_Multiband5_ratio_progressive_UPDATED_band0, "MB5RaU01"},
                            {PARAM_Multiband5_ratio_band0_max_at + 1, "Mb5RAA2"},
                            {PARAM_Multiband5_keep_sum_of_channels_constant_band0, "M5ChCon1"},
                            {PARAM_Multiband5_channel_linking_band0 + 8, "M5ChL9"},
                            {PARAM_Multiband5_Freq_band0, "Mb5Frq01"},
                            {PARAM_Multiband5_steepness_left_band0 + 1, "Mb5StL2"},
                            {PARAM_Multiband5_steepness_right_band0, "Mb5StR1"},
                            {PARAM_Multiband5_wavessquaredvalue_band0 + 8, "Mb5FlV9"},
                            {PARAM_Multiband5_BandCouplingMatrix_1_1 + 20, "Mb5Cp3-1"},
                            {PARAM_Multiband5_BandCouplingMatrix_1_1 + 10 * 8 + 8, "Mb5Cp9-9"},
                            {PARAM_Multiband5_BandCouplingMatrix_Auto_1 + 8, "Mb5CpA9"},
                            {PARAM_Multiband5_BandCouplingMatrix_Norm_1, "Mb5CpN1"}};
        for (const Key& k : keys) EXPECT_STREQ(t.Item(k.id)->GetKey(), k.key) << param_id_name(k.id);
        EXPECT_STREQ(t.Item(PARAM_multiband5_on)->GetAltNames()->names[0], "Multiband Compressor 2");
        EXPECT_STREQ(t.Item(PARAM_multiband5_on)->GetAltNames()->names[1], "Multiband Compressor 5");
        EXPECT_STREQ(t.Item(PARAM_MULTIBAND5_HIDEMEDIAN)->GetDeclaredLabels().labels[1], "Show|%s");
    }
}

// The second compressor's rows made from the first's keep its columns; a changed column of the
// first's row reaches the row made from it.
TEST_F(Multiband2Rows, MirroredRowsFollowTheFirstCompressorsRows) {
    const MirroredRows mirrored = multiband2_mirrored_rows();
    // The section page's rows and the band pages' are among them.
    std::set<int32_t> ids;
    for (int i = 0; i < mirrored.count; ++i) ids.insert(mirrored.pairs[i].row->id);
    for (int32_t id : {PARAM_Multiband5_Drive, PARAM_Multiband5_downspeed_band0, PARAM_Multiband5_gate_speed_band0,
                       PARAM_Multiband5_threshold_stop_band0, PARAM_Multiband5_lookahead_band0,
                       PARAM_Multiband5_ratio_band0, PARAM_Multiband5_lowpass_filter_start_band0,
                       PARAM_Multiband5_steepness_right_band0, ID_MULTIBAND5_GRAPH,
                       PARAM_Multiband5_BandCouplingMatrix_1_1})
        EXPECT_TRUE(ids.count(id)) << param_id_name(id);
    // The differences the second compressor's rows state.
    const std::set<int32_t> ownName = {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0};
    const std::set<int32_t> ownCurve = {PARAM_Multiband5_limit_speed_band0};
    const std::set<int32_t> ownDecimals = {PARAM_Multiband5_clip_instead_band0};
    for (int i = 0; i < mirrored.count; ++i) {
        const SectionRow& row = *mirrored.pairs[i].row;
        ASSERT_NE(mirrored.pairs[i].base, nullptr) << param_id_name(row.id);
        const SectionRow& base = *mirrored.pairs[i].base;
        SCOPED_TRACE(param_id_name(row.id));
        EXPECT_EQ(row.cls, base.cls);
        EXPECT_EQ(std::string(row.name ? row.name : "") == (base.name ? base.name : ""), !ownName.count(row.id));
        EXPECT_EQ(row.payload.minimum, base.payload.minimum);
        EXPECT_EQ(row.payload.maximum, base.payload.maximum);
        EXPECT_EQ(row.payload.resolution, base.payload.resolution);
        EXPECT_EQ(row.payload.curve == base.payload.curve, !ownCurve.count(row.id));
        EXPECT_EQ(row.payload.decimals == base.payload.decimals, !ownDecimals.count(row.id));
        EXPECT_EQ(row.payload.multiplier, base.payload.multiplier);
        EXPECT_EQ(row.payload.options, base.payload.options);
        EXPECT_EQ(row.deprecated, base.deprecated);
        EXPECT_NE(row.id, base.id);
        EXPECT_TRUE(row_has_engine(row) || !row_has_engine(base));
    }
    SectionRow base = *multiband1_row(PARAM_Multiband3_Drive);
    base.payload.maximum = 64.0;
    base.labels[0] = "Push|%+.1f dB";
    const SectionRow row = multiband2_mirror(base, PARAM_Multiband5_Drive, "Mb5Drive");
    EXPECT_EQ(row.payload.maximum, 64.0);
    EXPECT_STREQ(row.labels[0], "Push|%+.1f dB");
    EXPECT_EQ(row.id, PARAM_Multiband5_Drive);
    EXPECT_STREQ(row.key, "Mb5Drive");
    EXPECT_EQ(row.engine, nullptr);
}

// The checks the compiler runs over tables known at compile time, over the second compressor's,
// which is made while the program starts.
TEST_F(Multiband2Rows, TableChecks) {
    const RowSpan spans[] = {{kMultiband2Table.rows, static_cast<size_t>(kMultiband2Table.count)}};
    EXPECT_TRUE(row_families_well_formed(spans));
    EXPECT_TRUE(row_ids_unique(spans));
    EXPECT_TRUE(row_keys_unique(spans));
    EXPECT_TRUE(row_saved_names_unique(spans));
    EXPECT_TRUE(row_hears_unsaved(spans));
}

// The final enabling pass: flags collected over all shown bands enable the settings of every
// shown band.
TEST_F(Multiband2Rows, FinalPassEnablesFromTheFlagsOfAllShownBands) {
    struct Setup {
        const char* what;
        int limitedBand;   // a band with limited attack and release speeds, -1 none
        int detection;     // every band's detection type
        int rmsBand;       // a band detecting by symmetrical RMS (9), -1 none
    };
    const Setup setups[] = {{"all unlimited, peaks", -1, 0, -1},
                            {"all unlimited, symmetrical peaks", -1, 10, -1},
                            {"band 2 limited, band 3 symmetrical RMS", 1, 0, 2},
                            {"band 7 (not shown) limited and RMS", 6, 10, 6}};
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.what);
        Tree t([&](Common& c) {
            mb2(c).Bands = 4;
            for (int k = 0; k < kBands; ++k) {
                Compressor2Settings& b = *mb2(c).compressors[k];
                b.attackSpeedThreshold = b.releaseSpeedThreshold = k == setup.limitedBand ? 10.0f : 49.0f;
                mb2(c).bands[k]->DetectionType = k == setup.rmsBand ? 9 : setup.detection;
            }
        });
        const bool limited = setup.limitedBand >= 0 && setup.limitedBand < 4;
        const bool peak = setup.rmsBand >= 0 && setup.rmsBand < 4;
        for (int k = 0; k < kBands; ++k) {
            const bool shown = k < 4;
            for (int32_t base : {PARAM_Multiband5_attackSpeedLetThrough_band0,
                                 PARAM_Multiband5_attack_oil_temperature_rise_speed_band0,
                                 PARAM_Multiband5_releaseSpeedLetThrough_band0,
                                 PARAM_Multiband5_release_oil_temperature_rise_speed_band0})
                EXPECT_EQ(t.Active(base + k), limited && shown) << param_id_name(base + k);
            EXPECT_EQ(t.Active(PARAM_Multiband5_peak_mode_band0 + k), peak && shown) << k;
            // The real-RMS corrections stay off whatever the flags.
            EXPECT_FALSE(t.Active(PARAM_Multiband5_covfefe_band0 + k)) << k;
            EXPECT_FALSE(t.Active(PARAM_Multiband5_rms_allow_fast_s_db_band0 + k)) << k;
            EXPECT_FALSE(t.Active(PARAM_Multiband5_ratio_progressive_UPDATED_band0 + k)) << k;
        }
        // As written, the attack speedups' heading follows the release limit.
        EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND5_MORE_ATTACK_OIL), limited);
        EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK), peak);
    }
}

TEST_F(Multiband2Rows, GateDynamicAndShapeSwitchesOfTheFinalPass) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "deprecated settings forced" : "deprecated settings not forced");
        Tree t([&](Common& c) {
            c.engineSettings.forceShowDeprecated = force;
            mb2(c).Bands = 3;
            for (int k = 0; k < kBands; ++k) {
                Compressor2Settings& b = *mb2(c).compressors[k];
                b.attackResistance_AutoFix = b.releaseResistance_AutoFix = 1;
                b.dynamicattackrelease_dynamic_speed_change = 1.0f;  // "off"
                b.gate_threshold_hard = 0.3f;                         // "off"
                mb2(c).bands[k]->gate = 0.3f;
            }
            // Band 2: a regular gate freeze under a slowdown that is "off"; band 1 a slowdown
            // below its freeze, band 3 one above.
            mb2(c).compressors[1]->gate_threshold_hard = 4096.0f;
            mb2(c).compressors[0]->gate_threshold_hard = 2048.0f;
            mb2(c).bands[0]->gate = 1024.0f;
            mb2(c).compressors[2]->gate_threshold_hard = 1024.0f;
            mb2(c).bands[2]->gate = 8192.0f;
        });
        for (int k = 0; k < kBands; ++k) {
            EXPECT_EQ(t.Active(PARAM_Multiband5_gate_speed_band0 + k), k < 3) << k;
            EXPECT_EQ(t.Active(PARAM_Multiband5_max_gate_speed_band0 + k), k < 3) << k;
            EXPECT_EQ(t.Active(PARAM_Multiband5_attackResistance_AutoFix_band0 + k), force && k < 3) << k;
            EXPECT_EQ(t.Active(PARAM_Multiband5_releaseResistance_AutoFix_band0 + k), force && k < 3) << k;
            EXPECT_FALSE(t.Active(PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + k));
            EXPECT_FALSE(t.Active(PARAM_Multiband5_dynamicattackrelease_immediate_attack_band0 + k));
        }
        // The slowdown never starts below the freeze level.
        const auto slowdown = [&](int k) {
            return t.Float(PARAM_Multiband5_gate_threshold_soft_band0 + k)->GetValue(kValueCurrent);
        };
        EXPECT_FLOAT_EQ(slowdown(0), 2048.0f);
        EXPECT_FLOAT_EQ(slowdown(1), 4096.0f);
        EXPECT_FLOAT_EQ(slowdown(2), 8192.0f);
    }
    // Only the gate freeze of band 2 regular, its slowdown "off": still gated.
    Tree t([](Common& c) {
        mb2(c).Bands = 3;
        for (int k = 0; k < kBands; ++k) {
            mb2(c).compressors[k]->gate_threshold_hard = 0.3f;
            mb2(c).bands[k]->gate = 0.3f;
            mb2(c).compressors[k]->dynamicattackrelease_dynamic_speed_change = k == 8 ? 2.0f : 1.0f;
        }
        mb2(c).compressors[1]->gate_threshold_hard = 4096.0f;
    });
    EXPECT_TRUE(t.Active(PARAM_Multiband5_gate_speed_band0));
    // A dynamic adjustment in band 9, which is not shown, enables nothing.
    EXPECT_FALSE(t.Active(PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_fast_band0));
}

// The final enabling pass is the hook of the behavior page's last row: the section's rows run
// again in their order (band count, band 2's detection, the last lowpass) take up a changed
// detection type.
TEST_F(Multiband2Rows, FinalPassFollowsTheLastBehaviorRow) {
    Tree t([](Common& c) {
        mb2(c).Bands = 2;
        for (int k = 0; k < kBands; ++k) mb2(c).bands[k]->DetectionType = 0;
    });
    EXPECT_FALSE(t.Active(PARAM_Multiband5_peak_mode_band0));
    static_cast<PEnum*>(t.Item(PARAM_Multiband5_DetectionType_band0 + 1))->SetValue(9);
    t.Redeclare(PARAM_Multiband5_Bands);
    t.Redeclare(PARAM_Multiband5_peak_mode_band0 + 1);
    EXPECT_FALSE(t.Active(PARAM_Multiband5_peak_mode_band0));
    t.Redeclare(PARAM_Multiband5_lowpass_filter_start_band0 + kBands - 1);
    for (int k = 0; k < kBands; ++k) {
        EXPECT_EQ(t.Active(PARAM_Multiband5_peak_mode_band0 + k), k < 2) << k;
        EXPECT_FALSE(t.Active(PARAM_Multiband5_covfefe_band0 + k)) << k;
    }
}

// The bands and band coupling pages at band counts 1, 4 and 9, with flat tops on and off.
TEST_F(Multiband2Rows, BandsAndCouplingPagesFollowTheBandCount) {
    struct Setup {
        int bands;
        bool flatTops;
    };
    for (const Setup setup : {Setup{1, true}, Setup{4, false}, Setup{4, true}, Setup{9, true}}) {
        SCOPED_TRACE("bands " + std::to_string(setup.bands) + (setup.flatTops ? ", flat tops" : ""));
        Tree t([&](Common& c) {
            mb2(c).Bands = setup.bands;
            mb2(c).wavessquared = setup.flatTops;
            mb2(c).Freq_band[2] = 1234.4f;
            mb2(c).matrixTouched.store(1);
            // The first compressor's switches must not count here.
            c.settings->multiband1.Bands = 10 - setup.bands;
            c.settings->multiband1.wavessquared = !setup.flatTops;
        });
        const int n = setup.bands;
        for (int k = 0; k < kBands; ++k) {
            SCOPED_TRACE("band " + std::to_string(k + 1));
            // Band 1 has no left slope, band 9 no right slope.
            EXPECT_EQ(t.Item(PARAM_Multiband5_steepness_left_band0 + k) != nullptr, k >= 1);
            EXPECT_EQ(t.Item(PARAM_Multiband5_steepness_right_band0 + k) != nullptr, k <= 7);
            if (k >= 1) {
                EXPECT_EQ(t.Active(PARAM_Multiband5_steepness_left_band0 + k), k < n);
            }
            if (k <= 7) {
                EXPECT_EQ(t.Active(PARAM_Multiband5_steepness_right_band0 + k), k < n - 1);
            }
            EXPECT_EQ(t.Active(PARAM_Multiband5_wavessquaredvalue_band0 + k), k < n && setup.flatTops);
            for (int c = 0; c < kBands; ++c)
                EXPECT_EQ(t.Active(PARAM_Multiband5_BandCouplingMatrix_1_1 + 10 * k + c), k < n && c < n)
                    << "column " << c + 1;
        }
        // The tenth column of each row is left out.
        EXPECT_EQ(t.Item(PARAM_Multiband5_BandCouplingMatrix_1_1 + 9), nullptr);
        EXPECT_EQ(t.Active(ID_MULTIBAND5_GRAPH), n > 1);
        // The read-out shows the band's frequency; the builder clears the matrix refresh flag.
        EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(ID_Multiband5_Label_band0 + 2))->GetText(0), "1234 Hz");
        EXPECT_EQ(mb2(*t.engine).matrixTouched.load(), 0);
    }
}

// Where the second compressor's band pages differ from the first's.
TEST_F(Multiband2Rows, BandPageDifferencesFromTheFirstCompressor) {
    Tree t([](Common& c) {
        c.settings->multiband1.Type12 = 3;
        mb2(c).Bands = 9;
        mb2(c).compressors[0]->legacy_limiter = 3;
        mb2(c).compressors[1]->threshold_stop = 4096.0f;
        mb2(c).bands[2]->downspeed = 0.0f;
        mb2(c).compressors[2]->attackSpeedThreshold = 10.0f;
    });
    // A stored limiter type 3 leaves the limit time enabled.
    EXPECT_TRUE(t.Active(PARAM_Multiband5_limit_speed_band0));
    // The relative stop threshold is never scaled, whatever the first compressor's type.
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_threshold_stop_band0 + 1)->displayScale.load(), 1.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_threshold_stop_band0 + 1)->displayScale.load(), 0.2512f);
    // An attack time of 0 divides the maximum attack speed's scale by 0.003, not by 0.
    const float attackFactor = std::max(0.001f, t.Float(PARAM_Multiband5_AttackMultiplier)->GetValue(kValueCurrent) *
                                                    0.25f /
                                                    std::max(0.01f, t.Float(PARAM_QUICK_Aggressiveness)->GetValue(kValueCurrent)));
    EXPECT_NEAR(t.Float(PARAM_Multiband5_attackSpeedThreshold_band0 + 2)->displayScale.load(),
                3000.0 / (attackFactor * 4.0) / 0.003, 1e-5 * 3000.0 / (attackFactor * 4.0) / 0.003);
    // Always the analog detection labels.
    EXPECT_STREQ(t.Item(PARAM_Multiband5_DetectionType_band0)->GetDeclaredLabels().labels[0], "Detection type|%s");
    EXPECT_EQ(t.Item(PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0)->GetLongNames()->names[0],
              std::string("Maximum dynamic attack speed adjustment band 1"));
    // The behavior page's special values: ratio and maximum ratio "INF" at 1000, the window
    // "off" at 0, the channel linking "none" at 32, the constant sum "max" at 1 and "off" at 0.
    struct Special {
        int32_t id;
        float value;
        bool regular;
    };
    const Special specials[] = {{PARAM_Multiband5_ratio_band0, 1000.0f, false},
                                {PARAM_Multiband5_ratio_band0, 4.0f, true},
                                {PARAM_Multiband5_ratio_band0_max + 3, 1000.0f, false},
                                {PARAM_Multiband5_window_band0, 0.0f, false},
                                {PARAM_Multiband5_window_band0, 6.0f, true},
                                {PARAM_Multiband5_channel_separation_band0, 1.0f, false},
                                {PARAM_Multiband5_channel_linking_band0, 32.0f, false},
                                {PARAM_Multiband5_channel_linking_band0, 6.0f, true},
                                {PARAM_Multiband5_keep_sum_of_channels_constant_band0, 1.0f, false},
                                {PARAM_Multiband5_keep_sum_of_channels_constant_band0, 0.0f, false},
                                {PARAM_Multiband5_keep_sum_of_channels_constant_band0, 0.5f, true}};
    for (const Special& sp : specials) {
        PFloat* f = t.Float(sp.id);
        ASSERT_NE(f, nullptr) << param_id_name(sp.id);
        f->SetValue(sp.value);
        EXPECT_EQ(f->IsRegularValue(), sp.regular) << param_id_name(sp.id) << " at " << sp.value;
    }
}

// Each compressor's band density and band mix are shown against the block's display factors of
// that band, of that compressor.
TEST_F(Multiband2Rows, DensityAndBandMixShownAgainstTheBlocksDisplayFactors) {
    const auto factor = [](int compressor, int k, bool density) {
        return 1.0f + 0.125f * k + (density ? 0.0f : 0.0625f) + (compressor == 2 ? 1.0f : 0.0f);
    };
    Tree t([&](Common& c) {
        for (int k = 0; k < kBands; ++k) {
            c.settings->multiband1.tiltGainA[k] = factor(1, k, true);
            c.settings->multiband1.tiltGainB[k] = factor(1, k, false);
            mb2(c).tiltGainA[k] = factor(2, k, true);
            mb2(c).tiltGainB[k] = factor(2, k, false);
        }
    });
    struct Case {
        int32_t base;
        int compressor;
        bool density;
    };
    const Case cases[] = {{PARAM_Multiband4_DensityDrive_band0, 1, true},
                          {PARAM_Multiband3_amplification_out_band0, 1, false},
                          {PARAM_Multiband5_DensityDrive_band0, 2, true},
                          {PARAM_Multiband5_amplification_out_band0, 2, false}};
    for (const Case& c : cases)
        for (int k : {0, 4, 8})
            EXPECT_FLOAT_EQ(t.Float(c.base + k)->displayScale.load(), factor(c.compressor, k, c.density))
                << param_id_name(c.base + k);
}

// The factory value of an item; NaN for classes without one.
double factory_value(Param* p) {
    if (auto* v = dynamic_cast<ValueParam<float>*>(p)) return v->factoryValue.load();
    if (auto* v = dynamic_cast<ValueParam<bool>*>(p)) return v->factoryValue.load() ? 1.0 : 0.0;
    if (auto* v = dynamic_cast<ValueParam<int32_t>*>(p)) return v->factoryValue.load();
    if (auto* v = dynamic_cast<ValueParam<int64_t>*>(p)) return static_cast<double>(v->factoryValue.load());
    return NAN;
}
// The engine value behind item (k, j) of a row, read in the field's width.
double engine_value(const SectionRow& row, Common& c, int k, int j) {
    void* f = row_engine_field(row, c, k, j);
    if (!f) return NAN;
    if (row.width != FieldWidth::Natural) return read_engine_field(row, f);
    switch (row.cls) {
        case RowClass::Bool: return *static_cast<uint8_t*>(f) ? 1.0 : 0.0;
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev: return *static_cast<float*>(f);
        case RowClass::Enum: return *static_cast<int32_t*>(f);
        case RowClass::Int: return static_cast<double>(*static_cast<int64_t*>(f));
        default: return NAN;
    }
}

// Every item equals its row, and its initial value is the engine's default.
TEST_F(Multiband2Rows, ItemsEqualTheirRowsAndStartFromTheEngine) {
    Tree t;
    testsupport::expect_recorded_items_equal_rows(t.set, {&kOldMultibandTable, &kMultiband2Table});
    int checked = 0;
    for (const WalkStep& step : t.set.WalkRecord()) {
        const SectionRow& row = *step.row;
        if (row.init != InitSource::Engine || !row_has_engine(row)) continue;
        const double engine = engine_value(row, *t.engine, step.number - 1, step.inner);
        if (std::isnan(engine) || step.item->id < 0) continue;
        if (!testsupport::row_of_table(kOldMultibandTable, &row) && !testsupport::row_of_table(kMultiband2Table, &row))
            continue;
        EXPECT_FLOAT_EQ(static_cast<float>(factory_value(step.item)), static_cast<float>(engine))
            << param_id_name(step.item->id);
        ++checked;
    }
    EXPECT_GT(checked, 140);
}

}  // namespace
