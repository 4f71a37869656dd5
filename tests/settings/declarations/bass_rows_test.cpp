// The bass effects of the bass, highs and clipping builder: the pages in their order with their
// counts and ends, keys and sections, the Bass EQ's enabled sets over its band count and matt
// mode, the values computed while the builder runs, and the passes reaching the blocks' records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_eq_curve.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/files/settings_file.h"
#include "settings/declarations/clipper_rows.h"
#include "settings/declarations/processing_rows.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

using Tree = testsupport::DeclaredTree;

class BassRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

int index_of(Tree& t, int32_t id) { return t.set.GetIndex(id); }
// The position of the last item the table declared (the walk record follows the item list).
int last_index_of(Tree& t, const SectionTable& table) {
    const auto& steps = t.set.WalkRecord();
    for (int i = static_cast<int>(steps.size()) - 1; i >= 0; --i)
        if (steps[size_t(i)].row >= table.rows && steps[size_t(i)].row < table.rows + table.count) return i;
    return -1;
}

// Each page group from its first to its last item, in the builder's order, right after the one
// before (the first after the processing builder's last item, the highs effects after the last).
TEST_F(BassRows, PagesFollowInOrderWithTheirCountsAndEnds) {
    struct Part {
        const char* name;
        int32_t first, last;
        int count;
    };
    const Part parts[] = {
        {"overview", ID_SUBLEVEL_BASSEFFECTS, OUTPUT_BASSCLIPPER, 25},
        {"Bass EQ main", ID_SUBLEVEL_NCME_BASS, PARAM_NCME_BASS_monitor_band0 + 8, 47},
        {"Bass EQ levels", ID_SUBLEVEL_NCME_BASS_LEVELS, PARAM_NCME_BASS_amplification_out_band0 + 8, 49},
        {"Bass EQ sound", ID_SUBLEVEL_NCME_BASS_SOUND, PARAM_NCME_BASS_itu1770_bass_band0 + 8, 25},
        {"Bass EQ silence and bands", ID_SUBLEVEL_NCME_BASS_GATE, ID_NCME_BASS_GRAPH, 80},
        {"Vidodevez Eded", ID_SUBLEVEL_BASSTOLVENK, PARAM_IMMERSIVEBASS_remove_specific_harmonic_x18, 37},
        {"Voza Ziri", ID_SUBLEVEL_BIYF, ID_BIYF_Singleband_OutBar, 66},
        {"Vudadororeza and bass exciter", ID_SUBLEVEL_BASSBOOST, PARAM_exciter_invert_phase_3, 67},
    };
    Tree t;
    int previous = last_index_of(t, *kProcessingTables[std::size(kProcessingTables) - 1]);
    ASSERT_GE(previous, 0);
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        const int first = index_of(t, p.first), last = index_of(t, p.last);
        EXPECT_EQ(first, previous + 1);
        EXPECT_EQ(last - first + 1, p.count);
        previous = last;
    }
    EXPECT_EQ(index_of(t, kHighsEffectsTable.rows[0].id), previous + 1);
    // The silence page holds 29 items, the bands page 51.
    EXPECT_EQ(index_of(t, ID_SUBLEVEL_NCME_BASS_BANDS) - index_of(t, ID_SUBLEVEL_NCME_BASS_GATE), 29);
    // The harmonic levels' identifiers run 7188 to 7196 in the loop's order.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(index_of(t, PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2 + k),
                  index_of(t, PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2) + k);
}

TEST_F(BassRows, KeysNamesAndSectionsAsDeclared) {
    Tree t;
    struct Key {
        int32_t id;
        const char* key;
    };
    const Key keys[] = {{PARAM_NCME_BASS_wavessquared, "NCBFlatT"},
                        {PARAM_NCME_BASS_threshold_band0, "NCBThr01"},
                        {PARAM_NCME_BASS_amplification_out_band0, "NCMAmO01"},
                        {PARAM_NCME_BASS_channel_linking_band0 + 8, "NCBhLi09"},
                        {PARAM_NCME_BASS_gate_threshold_hard_band0 + 8, "NCBStp9"},
                        {PARAM_NCME_BASS_monitor_band0 + 8, "NCBMon9"},
                        {PARAM_exciter_invert_phase_2, "bEyXInv2"},
                        {PARAM_exciter_invert_phase_3, "bEyXInv3"},
                        {PARAM_BassTolvenk_place, "BMPlace"}};
    for (const Key& k : keys) EXPECT_STREQ(t.Item(k.id)->GetKey(), k.key) << param_id_name(k.id);
    for (int k = 0; k < 9; ++k) {
        const std::string key = "BMCl" + std::string(k < 4 ? "0" : "") + std::to_string(2 * k + 2);
        EXPECT_EQ(t.Item(PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2 + k)->GetKey(), key);
    }
    // The overview's master switch and the empty lock switch: their sections, never saved.
    EXPECT_STREQ(t.Item(PARAM_AllBassHighs_Enabled)->GetAltName(), "Voza Ziri");
    EXPECT_STREQ(t.Item(LOCK_BB_VISIBLE)->GetAltName(), "Bass Boost");
    EXPECT_STREQ(t.Item(LOCK_BB_VISIBLE)->GetKey(), "");
    for (int32_t id : {PARAM_AllBassHighs_Enabled, LOCK_BB_VISIBLE}) EXPECT_FALSE(t.Item(id)->IsSaved()) << id;
    // The Vudadororeza page changes its section three times; each item keeps its own.
    struct Section {
        int32_t id;
        const char* section;
    };
    const Section sections[] = {{PARAM_VUDADOROREZA_on, "Bass Boost"},
                                {PARAM_VUDADOROREZA_multiply_effect, "Vudadororeza"},
                                {PARAM_VUDADOROREZA_output_lowpass_slope, "Vudadororeza"},
                                {PARAM_BassBoost_Drive, "Bass Boost"},
                                {PARAM_BassBoost_PreserveLouderPeaks, "Bass Boost"},
                                {PARAM_BE_on, "Bass Exciter"},
                                {PARAM_NCME_BASS_on, "Spectrum Bass Correction"},
                                {PARAM_NCME_BASS_Freq_band0 + 8, "Spectrum Bass Correction"},
                                {PARAM_biyf_Singleband_release_hold, "Voza Ziri"}};
    for (const Section& s : sections) EXPECT_STREQ(t.Item(s.id)->GetAltName(), s.section) << param_id_name(s.id);
    // Long names kept as written: the attack's "%%" is a settings key, never a format.
    EXPECT_STREQ(t.Item(PARAM_biyf_Singleband_downspeed)->GetLongNames()->Chosen(), "Attack (time to drop 86%% in ms)");
    // Hear and Difference switches of the bands are never written.
    for (int32_t id : {PARAM_NCME_BASS_Hear, PARAM_biyf_hear, PARAM_biyf1_diff, PARAM_biyf2_diff,
                       PARAM_biyf_equalizer_hear, PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter})
        EXPECT_FALSE(t.Item(id)->IsSaved()) << param_id_name(id);
    EXPECT_FALSE(t.Item(PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter)->active.load());
    EXPECT_FALSE(t.Item(PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter)->visible.load());
}

// The enabled state of every per-band item, from the rules: a bass band below N - 1, a band in
// use below N, a matt band below N with M set and below N - 1 without; the graph with N > 1.
TEST_F(BassRows, BandCountAndMattModeGiveTheEnabledSets) {
    enum Rule { kBass, kInUse, kMatt, kFlatTop };
    struct Row {
        int32_t base;
        Rule rule;
        int firstK = 0, lastK = 8;
    };
    const Row rows[] = {
        {ID_NCME_BASS_OutBar_band0, kBass},
        {PARAM_NCME_BASS_monitor_band0, kBass},
        {PARAM_NCME_BASS_threshold_band0, kMatt},
        {PARAM_NCME_BASS_effect_strength_band0, kBass},
        {PARAM_NCME_BASS_minimum_level_band0, kBass},
        {PARAM_NCME_BASS_maximum_level_band0, kBass},
        {PARAM_NCME_BASS_amplification_out_band0, kBass},
        {PARAM_NCME_BASS_channel_linking_band0, kBass},
        {PARAM_NCME_BASS_itu1770_bass_band0, kMatt},
        {PARAM_NCME_BASS_gate_threshold_hard_band0, kInUse},
        {PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0, kInUse},
        {PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band0, kInUse},
        {PARAM_NCME_BASS_Freq_band0, kInUse},
        {PARAM_NCME_BASS_Label_band0, kMatt},
        {PARAM_NCME_BASS_steepness_left_band1 - 1, kInUse, 1, 8},
        {PARAM_NCME_BASS_steepness_right_band0, kBass, 0, 7},
        {PARAM_NCME_BASS_wavessquaredvalue_band0, kFlatTop},
    };
    for (int n : {2, 3, 4, 5})
        for (int m : {0, 1}) {
            // The flat band tops switch alternates, so that both of its states meet both modes.
            const bool flatTops = (n + m) % 2 == 1;
            {
                SCOPED_TRACE("N " + std::to_string(n) + " M " + std::to_string(m) + " flat tops " +
                             std::to_string(flatTops));
                Tree t([&](Common& c) {
                    c.settings->bassEq.Bands = n;
                    c.settings->bassEq.bass_mode = static_cast<uint8_t>(m);
                    c.settings->bassEq.wavessquared = flatTops;
                });
                ASSERT_EQ(get_current_int_value(t.Item(PARAM_NCME_BASS_Bands)), n);
                for (const Row& r : rows)
                    for (int k = r.firstK; k <= r.lastK; ++k) {
                        const bool expected = r.rule == kBass    ? k < n - 1
                                              : r.rule == kInUse ? k < n
                                              : r.rule == kMatt  ? (m != 0 ? k < n : k < n - 1)
                                                                 : k < n && flatTops;
                        Param* item = t.Item(r.base + k);
                        ASSERT_NE(item, nullptr) << param_id_name(r.base + k);
                        EXPECT_EQ(item->active.load(), expected) << param_id_name(r.base + k);
                    }
                EXPECT_EQ(t.Item(PARAM_NCME_BASS_flat_frequency_response_new)->active.load(), !flatTops);
                EXPECT_TRUE(t.Item(ID_NCME_BASS_GRAPH)->active.load());
            }
        }
    // The passes repeat the rules with the values current then.
    {
        Tree t([](Common& c) { c.settings->bassEq.Bands = 2; });
        static_cast<PEnum*>(t.Item(PARAM_NCME_BASS_Bands))->SetValue(5);
        static_cast<PEnum*>(t.Item(PARAM_ncme_bass_mode_kelvor))->SetValue(1);
        t.set.UpdateVisibility();
        EXPECT_TRUE(t.Active(PARAM_NCME_BASS_effect_strength_band0 + 3));
        EXPECT_FALSE(t.Active(PARAM_NCME_BASS_effect_strength_band0 + 4));
        EXPECT_TRUE(t.Active(PARAM_NCME_BASS_threshold_band0 + 4));
        EXPECT_FALSE(t.Active(PARAM_NCME_BASS_threshold_band0 + 5));
    }
    // Band 1 has no left slope and band 9 no right one.
    Tree t;
    EXPECT_EQ(t.Item(PARAM_NCME_BASS_steepness_left_band1 - 1), nullptr);
    EXPECT_EQ(t.Item(PARAM_NCME_BASS_steepness_right_band0 + 8), nullptr);
}

TEST_F(BassRows, ValuesComputedWhileTheBuilderRuns) {
    // The place list writes its settings text and shows its own; a removal of 0 shows "no".
    {
        Tree t([](Common& c) {
            c.settings->vidodevezEded.place = 2;
            c.settings->vidodevezEded.remove_harmonics = 0.0f;
        });
        Param* place = t.Item(PARAM_BassTolvenk_place);
        EXPECT_EQ(place->GetSettingValueText(kValueCurrent), "After AGC");
        EXPECT_EQ(place->GetDisplayText(), "Before Multibands");
        PFloat* removal = t.Float(PARAM_BASSTOLVENK_remove_harmonics);
        ASSERT_NE(removal->lowSpecialName.load(), nullptr);
        EXPECT_STREQ(removal->lowSpecialName.load(), "no");
        EXPECT_FALSE(removal->IsRegularValue());
        EXPECT_NE(removal->GetSettingValueText(kValueCurrent).find("no"), std::string::npos);
    }
    // The strengths shown through the quick-adjust factors and the exciter's strength chain.
    {
        Tree t([](Common& c) {
            c.settings->bassExciter.volume = 0.5f;
            c.settings->bassExciter.bass_shape_weights[0] = 0.8f;
        });
        auto* quick = dynamic_cast<PFloat*>(t.Item(PARAM_QUICK_BIYF));
        ASSERT_NE(quick, nullptr);
        quick->SetValue(2.0f);
        for (int32_t id : {PARAM_biyf1_volume, PARAM_biyf2_volume, PARAM_biyf_biyfEqualizer_effectStrength}) {
            t.Redeclare(id);
            EXPECT_FLOAT_EQ(t.Float(id)->displayScale.load(), 2.0f) << param_id_name(id);
        }
        EXPECT_FLOAT_EQ(t.Float(PARAM_exciter_volume_2)->displayScale.load(), 0.5f);
        for (int32_t id : {PARAM_exciter_original_mul_start_2, PARAM_exciter_original_mul_mid1_2,
                           PARAM_exciter_original_mul_mid2_2})
            EXPECT_FLOAT_EQ(t.Float(id)->displayScale.load(), 0.4f) << param_id_name(id);
    }
    // The legacy mode swaps the current Vudadororeza's settings and the legacy bass boost's.
    for (bool legacy : {false, true}) {
        Tree t([&](Common& c) { c.settings->vudadororeza.on = legacy; });
        for (int32_t id = PARAM_VUDADOROREZA_headroom; id <= PARAM_VUDADOROREZA_lowpass_slope; ++id)
            EXPECT_EQ(t.Item(id)->active.load(), !legacy) << param_id_name(id);
        for (int32_t id : {PARAM_VUDADOROREZA_multiply_effect, PARAM_VUDADOROREZA_output_lowpass_freq,
                           PARAM_VUDADOROREZA_output_lowpass_slope})
            EXPECT_EQ(t.Item(id)->active.load(), !legacy) << param_id_name(id);
        for (int32_t id : {ID_OPEN_BB_STRENGTH, PARAM_BassBoost_Drive, PARAM_BassBoost_Strength2, ID_OPEN_BB_FREQS,
                           PARAM_BassBoost_Freq1, PARAM_BassBoost_Freq2, PARAM_BassBoost_HarmonicsFreq1,
                           PARAM_BassBoost_HarmonicsFreq2, ID_OPEN_BB_BEHAVIOR, PARAM_BassBoost_ClipLevelIsRelative,
                           PARAM_BassBoost_ClipLevel, PARAM_BassBoost_PreserveLouderPeaks})
            EXPECT_EQ(t.Item(id)->active.load(), legacy) << param_id_name(id);
    }
    // The BS headings by the switch and its place.
    struct Place {
        bool on;
        int32_t place;
        bool between, after;
    };
    for (const Place& p : {Place{false, 1, false, false}, Place{false, 2, false, false}, Place{true, 1, true, false},
                           Place{true, 2, false, true}}) {
        Tree t([&](Common& c) {
            c.settings->bassBoost.enabled = p.on;
            c.settings->bassBoost.location = p.place;
        });
        EXPECT_EQ(t.Item(ID_OPEN_VUDADOROREZA_BETWEEN_MBS)->active.load(), p.between) << p.on << p.place;
        EXPECT_EQ(t.Item(ID_OPEN_VUDADOROREZA_AFTER_MBS)->active.load(), p.after) << p.on << p.place;
    }
    // The Sub Bass Boost's parametric mode: the hand-drawn curve counts only without it.
    for (uint32_t mode : {0u, 1u}) {
        Tree t([&](Common& c) { c.settings->vozaZiri.equalizer.peq.table->mode = mode; });
        EXPECT_EQ(t.Item(PARAM_biyf_equalizer_peq)->IsIncluded(-1), mode == 0) << mode;
        for (int32_t id : {ID_BIYF_EQ_PEQ, PARAM_BIYF_EQ_PEQ_Frequency_0, PARAM_BIYF_EQ_PEQ_Q_0})
            EXPECT_EQ(t.Item(id)->active.load(), mode == 1) << param_id_name(id);
    }
    // The overview's Vudadororeza rows start hidden with the registry's flag.
    Tree t;
    for (int32_t id : {ID_OPEN_BB_GEN_0, ID_OPEN_BB_PLACE_0, ID_OPEN_BB_AMP_0, OUTPUT_BB, OUTPUT_WB1_AA, OUTPUT_WB2_AA})
        EXPECT_FALSE(t.Item(id)->visible.load()) << param_id_name(id);
}

// Each bound item changed through its interface reaches its block's record at the next store.
TEST_F(BassRows, StoredValuesReachTheBlocksRecords) {
    Tree t;
    AudioSubchainSettings& s = *t.engine->settings;
    struct Case {
        int32_t id;
        float value;
        std::function<float()> field;
    };
    const Case cases[] = {
        {PARAM_NCME_BASS_on, 1, [&] { return float(s.bassEq.on); }},
        {PARAM_NCME_BASS_after_mb1, 1, [&] { return float(s.bassEq.after_mb1); }},
        {PARAM_NCME_BASS_maximum_level_band0 + 2, 7.5f, [&] { return s.bassEq.maximumLevel[2]; }},
        {PARAM_BassTolvenk_place, 4, [&] { return float(s.vidodevezEded.place); }},
        {PARAM_BASSTOLVENK_multiply_effect, 0.5f, [&] { return s.vidodevezEded.multiply_effect; }},
        {PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2 + 3, -40, [&] { return s.vidodevezEded.harmonic_max_level[8]; }},
        {PARAM_biyf_on, 1, [&] { return float(s.vozaZiri.on); }},
        {PARAM_biyf_before_mb, 2, [&] { return float(s.vozaZiri.location); }},
        {PARAM_biyf_relative_non_phase_linear_hpf_frequency, 0.5f, [&] { return s.vozaZiri.relative_hpf_frequency; }},
        {PARAM_biyf_compatibility_legacy_incoming_copy, 1, [&] { return float(s.vozaZiri.legacy_incoming_copy); }},
        {PARAM_BIYF_voice_effect, 0.25f, [&] { return s.vozaZiri.voice_effect; }},
        {PARAM_biyf1_on, 0, [&] { return float(s.vozaZiri.band1_settings.on); }},
        {PARAM_biyf2_diff, 1, [&] { return float(s.vozaZiri.band2_settings.diff); }},
        {PARAM_biyf2_volume, 2.5f, [&] { return s.vozaZiri.band2_settings.volume; }},
        {PARAM_biyf1_lowpass_freq, 70, [&] { return s.vozaZiri.band1_settings.lowpass_freq; }},
        {PARAM_biyf2_lpf_pre_filter, 5, [&] { return s.vozaZiri.band2_settings.lpf_pre_filter; }},
        {PARAM_biyf1_prering_clip_level, 0.5f, [&] { return s.vozaZiri.band1_settings.prering_clip_level; }},
        {PARAM_biyf2_lows_vs_voice_multiplier, 2, [&] { return s.vozaZiri.band2_settings.lows_vs_voice_multiplier; }},
        {PARAM_biyf_equalizer_on, 1, [&] { return float(s.vozaZiri.equalizer.on); }},
        {PARAM_biyf_equalizer_diff, 1, [&] { return float(s.vozaZiri.equalizer.difference); }},
        {PARAM_BIYF_EQ_PEQ_on, 1, [&] { return float(s.vozaZiri.equalizer.peq.table->mode); }},
        {PARAM_BIYF_EQ_PEQ_Q_0, 2.5f, [&] { return s.vozaZiri.equalizer.peq.table->q[0]; }},
        {PARAM_biyf_biyfEqualizer_effectStrength, 2, [&] { return s.vozaZiri.equalizerStrength; }},
        {PARAM_biyf_biyfEqualizer_reduction, 0.5f, [&] { return s.vozaZiri.equalizerReduction; }},
        {PARAM_biyf_Singleband_threshold, 16384, [&] { return s.vozaZiri.compressorBand.threshold; }},
        {PARAM_biyf_Singleband_ratio, 8, [&] { return s.vozaZiri.compressorBand.ratio; }},
        {PARAM_biyf_Singleband_release_hold, 300, [&] { return s.vozaZiri.compressor.release_hold; }},
        {PARAM_VUDADOROREZA_lookahead, 20, [&] { return s.vudadororeza.lookahead; }},
        {PARAM_BassBoost_Freq2, 150, [&] { return s.bassBoost.input_end; }},
        {PARAM_BE_on, 1, [&] { return float(s.bassExciter.on); }},
        {PARAM_exciter_original_end_freq_3, 2000, [&] { return s.bassExciter.bass_limits[1]; }},
        {PARAM_exciter_invert_phase_2, 1, [&] { return s.bassExciter.octave_phase; }},
    };
    for (const Case& c : cases) {
        Param* item = t.Item(c.id);
        ASSERT_NE(item, nullptr) << param_id_name(c.id);
        if (item->typeCode == TYPE_BOOL)
            static_cast<PBool*>(item)->SetValue(c.value != 0);
        else if (item->typeCode == TYPE_ENUM)
            static_cast<PEnum*>(item)->SetValue(static_cast<int32_t>(c.value));
        else
            static_cast<PFloat*>(item)->SetValue(c.value);
    }
    t.set.StoreToEngine();
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.field(), c.value) << param_id_name(c.id);
    // The Vidodevez Eded place reaches the chain's placement too.
    EXPECT_EQ(s.singleChoice.Placement(SingleChoiceFlags::kBassBrenkelPlace), 4);
    // So does Voza Ziri's (with its Sub Bass Boost).
    EXPECT_EQ(s.singleChoice.Placement(SingleChoiceFlags::kBiyfBeforeMb), 2);
}

// A scope-30 change of the Sub Bass Boost curve or of its parametric frequency or Q is taken by
// the next pass (3 or 4), which marks the curve changed for every view; its switch shapes no curve.
TEST_F(BassRows, SubBassBoostCurveChangesMarkEveryView) {
    Tree t;
    Param* curve = t.Item(PARAM_biyf_equalizer_peq);
    ASSERT_NE(curve, nullptr);
    const auto clear_curve = [&] {
        for (int s = 0; s < 31; ++s) curve->changed.Take(s);
    };
    for (bool visibility : {true, false}) {
        for (int32_t id : {PARAM_biyf_equalizer_peq, PARAM_BIYF_EQ_PEQ_Frequency_0, PARAM_BIYF_EQ_PEQ_Q_0}) {
            SCOPED_TRACE(std::string(param_id_name(id)) + (visibility ? " pass 3" : " pass 4"));
            clear_curve();
            t.Item(id)->changed.Mark(30, 1);
            if (visibility)
                t.set.UpdateVisibility();
            else
                t.set.StoreToEngine();
            EXPECT_FALSE(t.Item(id)->changed.Get(30));
            EXPECT_TRUE(curve->changed.Get(0));
        }
    }
    clear_curve();
    t.Item(PARAM_biyf_equalizer_on)->changed.Mark(30, 1);
    t.set.UpdateVisibility();
    EXPECT_FALSE(curve->changed.Get(0)) << "the switch does not shape the curve";
}

// The Sub Bass Boost's hand-drawn curve, written to a settings file and read by the next start,
// reaches that start's engine record with the same bits in every point.
TEST_F(BassRows, SubBassBoostCurveComesBackBitEqual) {
    testsupport::TempDir dir;
    const std::string path = dir.file("bass.kzs");
    std::vector<float> written;
    {
        Tree first;
        auto* curve = dynamic_cast<PPeq*>(first.Item(PARAM_biyf_equalizer_peq));
        ASSERT_NE(curve, nullptr);
        ASSERT_GT(curve->SettingValueCount(), 8);
        for (int i = 0; i < curve->SettingValueCount(); ++i)
            curve->SetPointSliderPosition(i, 0.1f + 0.8f * float(i % 7) / 7.0f);
        first.set.StoreToEngine();
        const peq_data& peq = first.engine->settings->vozaZiri.equalizer.peq;
        written.assign(peq.values, peq.values + peq.valueCount);
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    }
    Tree next;
    ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    next.set.StoreToEngine();
    const peq_data& peq = next.engine->settings->vozaZiri.equalizer.peq;
    ASSERT_EQ(size_t(peq.valueCount), written.size());
    EXPECT_EQ(std::memcmp(peq.values, written.data(), written.size() * sizeof(float)), 0);
    // The curve was moved away from its factory shape, so the file carried it.
    Tree fresh;
    EXPECT_NE(std::memcmp(fresh.engine->settings->vozaZiri.equalizer.peq.values, written.data(),
                          written.size() * sizeof(float)),
              0);
}

}  // namespace
