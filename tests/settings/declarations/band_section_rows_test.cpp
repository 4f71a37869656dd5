// The banded sections of the processing builder (auto EQ, natural dynamics, low level boost):
// the enabled sets the band counts give, the keys and texts of the band loops, the low level
// boost's display scales, modes and side-chain report, and the engine records the passes reach.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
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
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/processing_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_rows.h"
#include "support/declared_tree.h"
#include "support/test_support.h"

namespace {

using Tree = testsupport::DeclaredTree;

class BandSections : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// One banded section's band items, by their band-0 identifiers.
struct Section {
    const char* name;
    MultibandSection AudioSubchainSettings::*record;
    int32_t count;
    // Band items enabled exactly for the bands in use.
    std::vector<int32_t> perBand;
    int32_t left, right, flatTop, graph;
};
const Section kSections[] = {
    {"auto EQ", &AudioSubchainSettings::autoEq, PARAM_NCME_Bands,
     {ID_NCME_OutBar_band0, PARAM_NCME_monitor_band0, PARAM_NCME_threshold_band0, PARAM_NCME_effect_strength_band0,
      PARAM_NCME_minimum_level_band0, PARAM_NCME_maximum_level_band0, PARAM_NCME_voice_effect_band0,
      PARAM_NCME_amplification_out_band0, PARAM_NCME_channel_linking_band0, PARAM_NCME_itu1770_bass_band0,
      PARAM_NCME_gate_threshold_hard_band0, PARAM_NCME_gate_target_max_speed_db_per_second_band0,
      PARAM_NCME_gate_recovery_max_speed_db_per_second_band0, PARAM_NCME_Freq_band0, PARAM_NCME_Label_band0},
     PARAM_NCME_steepness_left_band0, PARAM_NCME_steepness_right_band0, PARAM_NCME_wavessquaredvalue_band0,
     ID_NCME_GRAPH},
    {"natural dynamics", &AudioSubchainSettings::vizuror, PARAM_NATURALDYNAMICS_Bands,
     {ID_NATURALDYNAMICS_OutBar_band0, PARAM_NATURALDYNAMICS_monitor_band0, PARAM_Expander_Multiplier_band0,
      PARAM_Expander_DynamicsDetection_band0, PARAM_Expander_FollowSpeed_band0, PARAM_Expander_NewMul_band0,
      PARAM_Expander_NewSub_band0, PARAM_Expander_NewMax_band0, PARAM_Expander_PunchOn_band0,
      PARAM_Expander_PunchMultiply_band0, PARAM_Expander_PunchSubtract_band0, PARAM_Expander_PunchRiseTime_band0,
      PARAM_Expander_PunchSpreadTime_band0, PARAM_Expander_BigSpikeRemoval_band0, PARAM_Expander_SmoothLeft_band0,
      PARAM_Expander_SmoothRight_band0, PARAM_NATURALDYNAMICS_Freq_band0, PARAM_NATURALDYNAMICS_Label_band0,
      PARAM_NATURALDYNAMICS_channel_separation_band0, PARAM_NATURALDYNAMICS_DetectionType_band0,
      PARAM_NATURALDYNAMICS_lookahead_band0, PARAM_NATURALDYNAMICS_RMS_block_size_band0,
      PARAM_NATURALDYNAMICS_PEAK_base_value_band0, PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0,
      PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0},
     PARAM_NATURALDYNAMICS_steepness_left_band0, PARAM_NATURALDYNAMICS_steepness_right_band0,
     PARAM_NATURALDYNAMICS_wavessquaredvalue_band0, ID_NATURALDYNAMICS_GRAPH},
};

// The band count b (and the flat band tops switch) decide the enabled sets: band k's items when
// k < b; the slopes exist only between neighbours (band 1 has no left slope, band 9 no right one)
// and a right slope needs a used band above it; a flat-top value needs flat band tops on; the
// graph needs two bands.
TEST_F(BandSections, BandCountsGiveTheEnabledSets) {
    for (const Section& s : kSections)
        for (int b : {1, 3, 9})
            for (bool flatTops : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + " bands " + std::to_string(b) + " flat tops " +
                             std::to_string(flatTops));
                Tree t([&](Common& c) {
                    (c.settings->*s.record).Bands = b;
                    (c.settings->*s.record).wavessquared = flatTops;
                });
                EXPECT_EQ(get_current_int_value(t.Item(s.count)), b);
                for (int k = 0; k < MultibandSection::kBands; ++k) {
                    for (int32_t base : s.perBand) EXPECT_EQ(t.Active(base + k), k < b) << param_id_name(base + k);
                    EXPECT_EQ(t.Active(s.flatTop + k), k < b && flatTops) << k;
                    if (k >= 1) {
                        EXPECT_EQ(t.Active(s.left + k), k < b) << "left slope " << k;
                    }
                    if (k <= 7) {
                        EXPECT_EQ(t.Active(s.right + k), k < b - 1) << "right slope " << k;
                    }
                }
                EXPECT_EQ(t.Item(s.left), nullptr) << "band 1 has no left slope";
                EXPECT_EQ(t.Item(s.right + 8), nullptr) << "band 9 has no right slope";
                EXPECT_EQ(t.Active(s.graph), b > 1);
            }
    // The flat frequency response is the alternative to flat band tops.
    for (bool flatTops : {false, true}) {
        Tree t([&](Common& c) {
            c.settings->autoEq.wavessquared = flatTops;
            c.settings->vizuror.wavessquared = flatTops;
        });
        EXPECT_EQ(t.Active(PARAM_NCME_flat_frequency_response_new), !flatTops);
        EXPECT_EQ(t.Active(PARAM_NATURALDYNAMICS_flat_frequency_response), !flatTops);
    }
}

// A damaged band count (out of the list's 1 to 9) bounds no loop: the nine bands are declared
// whatever it says, and it only decides which count as in use.
TEST_F(BandSections, ACountOutOfRangeDeclaresTheNineBandsAndOnlyEnables) {
    const size_t steps = Tree().set.WalkRecord().size();
    for (int32_t count : {12, 0, -3, 1000000}) {
        SCOPED_TRACE(count);
        Tree t([&](Common& c) {
            c.settings->autoEq.Bands = count;
            c.settings->autoEq.wavessquared = 1;
        });
        int declared = 0, enabled = 0;
        for (int k = 0; k < MultibandSection::kBands; ++k)
            for (int32_t base : kSections[0].perBand) {
                Param* p = t.Item(base + k);
                ASSERT_NE(p, nullptr);
                ++declared;
                enabled += p->active.load() ? 1 : 0;
            }
        EXPECT_EQ(declared, 9 * static_cast<int>(kSections[0].perBand.size()));
        EXPECT_EQ(enabled, count > 9 ? declared : 0);
        EXPECT_EQ(t.set.WalkRecord().size(), steps) << "the same items whatever the count";
    }
    // A file cannot bring such a count in: the list keeps its value.
    testsupport::TempDir dir;
    const std::string path = dir.file("bands.kzs");
    testsupport::write_file(path, "[Spectrum Correction]\nNumber of bands=12\n[Vizuror Idiravev 2]\nNumber of bands=7\n");
    Tree t;
    ASSERT_EQ(LoadKzs(&t.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_EQ(get_current_int_value(t.Item(PARAM_NCME_Bands)), 5);
    EXPECT_EQ(get_current_int_value(t.Item(PARAM_NATURALDYNAMICS_Bands)), 7);
    EXPECT_EQ(t.engine->settings->vizuror.Bands, 7);
}

TEST_F(BandSections, BandCouplingOffDisablesBothFreedoms) {
    for (float coupling : {0.0f, 0.2f, 1.0f}) {
        Tree t([&](Common& c) { c.settings->vizuror.band_coupling = coupling; });
        EXPECT_EQ(t.Active(PARAM_NATURALDYNAMICS_loosen_lowest), coupling != 0.0f) << coupling;
        EXPECT_EQ(t.Active(PARAM_NATURALDYNAMICS_loosen_highest), coupling != 0.0f) << coupling;
        EXPECT_EQ(t.Float(PARAM_NATURALDYNAMICS_band_coupling)->IsRegularValue(), coupling != 0.0f);
    }
}

// Keys, names and labels of the band loops: each key prints its number in its own form, a key
// longer than 8 characters is cut, labels take the neighbours' numbers.
TEST_F(BandSections, KeysAndTextsPrintTheBandNumberInTheirOwnForm) {
    Tree t;
    struct Key {
        int32_t id;
        const char* key;
    };
    const Key keys[] = {
        {PARAM_NCME_threshold_band0, "NCMTh 1"},
        {PARAM_NCME_voice_effect_band0, "NCMEVo01"},
        {PARAM_NCME_Freq_band0, "NCMFrq01"},
        {PARAM_NCME_gate_threshold_hard_band0, "NCGStp1"},
        {PARAM_NCME_threshold_band0 + 8, "NCMTh 9"},
        {PARAM_NCME_voice_effect_band0 + 8, "NCMEVo09"},
        {PARAM_NCME_monitor_band0 + 2, "NCMMo 3"},
        {PARAM_NCME_protect_weird_shapes, "NCMFlatP"},
        {PARAM_Expander_NewMax_band0, "NSNX 1"},
        {PARAM_NATURALDYNAMICS_Freq_band0 + 4, "NDFrq05"},
        {PARAM_Expander_PunchSpreadTime_band0 + 1, "NDPST 2"},
        {PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0 + 8, "NDPkBP 9"},
        {PARAM_Llb_PEQ_Gain_0 + 5, "SLPGain6"},
        {PARAM_Llb_rms_allow_fast_s_db_band0, "LLBAS"},
    };
    for (const Key& k : keys) EXPECT_STREQ(t.Item(k.id)->GetKey(), k.key) << param_id_name(k.id);

    struct Text {
        int32_t id;
        const char* name;
        const char* label;
    };
    const Text texts[] = {
        {PARAM_NCME_threshold_band0 + 2, "Relative target band 3", "Relative target|%+.1f dB"},
        {PARAM_NCME_voice_effect_band0, "Reduce on speech band 1", "Reduce Auto EQ band 1 for speech by|%.0f %%"},
        {PARAM_NCME_steepness_left_band0 + 1, "Steepness left band 2", "Slope from {1}|%.0f dB/oct"},
        {PARAM_NCME_steepness_right_band0 + 1, "Steepness right band 2", "Slope to {3}|%.0f dB/oct"},
        {PARAM_NATURALDYNAMICS_steepness_right_band0 + 7, "Steepness right band 8", "Slope to {9}|%.0f dB/oct"},
        {PARAM_Expander_Multiplier_band0 + 3, "Multiplier - band 4", "Effect strength|x%.2f"},
        // A name with "%%" is a name, not a format.
        {PARAM_Llb_downspeed, "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms"},
    };
    for (const Text& x : texts) {
        EXPECT_STREQ(t.Item(x.id)->GetLongNames()->names[0], x.name) << param_id_name(x.id);
        EXPECT_STREQ(t.Item(x.id)->GetDeclaredLabels().labels[0], x.label) << param_id_name(x.id);
    }
    EXPECT_STREQ(t.Item(PARAM_NCME_steepness_left_band0 + 1)->GetDeclaredLabels().labels[1], "From {1}|%.0f dB/oct");

    // The band frequency texts: the auto EQ's with the unit, the natural dynamics' without.
    const AudioSubchainSettings& s = *t.engine->settings;
    for (int k = 0; k < MultibandSection::kBands; ++k) {
        char hz[32], plain[32];
        std::snprintf(hz, sizeof hz, "%.0f Hz", s.autoEq.Freq_band[k]);
        std::snprintf(plain, sizeof plain, "%.0f", s.vizuror.Freq_band[k]);
        EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(PARAM_NCME_Label_band0 + k))->GetText(0), hz) << k;
        EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(PARAM_NATURALDYNAMICS_Label_band0 + k))->GetText(0), plain) << k;
    }
    EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(PARAM_NCME_Label_band0))->GetText(0), "68 Hz");
    EXPECT_STREQ(static_cast<PDisplayText*>(t.Item(PARAM_NATURALDYNAMICS_Label_band0))->GetText(0), "26");

    // The monitors of both sections share the long name "Monitor" and none is saved.
    for (int32_t base : {PARAM_NCME_monitor_band0, PARAM_NATURALDYNAMICS_monitor_band0})
        for (int k = 0; k < MultibandSection::kBands; ++k) {
            Param* m = t.Item(base + k);
            EXPECT_STREQ(m->GetLongNames()->names[0], "Monitor");
            EXPECT_FALSE(m->IsSaved()) << param_id_name(base + k);
            EXPECT_EQ(m->webWidth, 35);
        }
    // The sections' records.
    EXPECT_STREQ(t.Item(ID_SUBLEVEL_NCME)->GetAltNames()->Chosen(), "Spectrum Correction");
    EXPECT_STREQ(t.Item(ID_SUBLEVEL_DYNAMICS)->GetAltNames()->Chosen(), "Spectrum Correction");
    EXPECT_STREQ(t.Item(PARAM_NATURALDYNAMICS_On)->GetAltNames()->Chosen(), "Vizuror Idiravev 2");
    EXPECT_STREQ(t.Item(PARAM_Llb_PEQ_Q_HF)->GetAltNames()->Chosen(), "Low Level Boost");
    // Every item of the tree equals the row that made it.
    testsupport::expect_recorded_items_equal_rows(t.set, {&kAutoEqTable, &kNaturalDynamicsTable, &kLowLevelBoostTable});
}

// The speed thresholds are shown against the times they limit: 7500 / attack, 1260 / release,
// the times held at 0.003 and 0.0018 ms at least.
TEST_F(BandSections, LowLevelBoostSpeedScalesFollowTheTimes) {
    struct Case {
        float attack, release;
        double attackScale, releaseScale;
    };
    const Case cases[] = {{30.0f, 12.6f, 250.0, 100.0}, {1680.0f, 2625.0f, 7500.0 / 1680.0, 1260.0 / 2625.0},
                          {0.001f, 0.001f, 7500.0 / 0.003, 1260.0 / 0.0018}};
    for (const Case& c : cases) {
        Tree t([&](Common& e) {
            e.settings->llbBand.downspeed = c.attack;
            e.settings->llbBand.upspeed = c.release;
        });
        EXPECT_NEAR(t.Float(PARAM_Llb_attackSpeedThreshold)->displayScale.load(), c.attackScale,
                    c.attackScale * 1e-6) << c.attack;
        EXPECT_NEAR(t.Float(PARAM_Llb_releaseSpeedThreshold)->displayScale.load(), c.releaseScale,
                    c.releaseScale * 1e-6) << c.release;
        EXPECT_FLOAT_EQ(t.Float(PARAM_Llb_downspeed)->displayScale.load(), 0.25f);
        EXPECT_FLOAT_EQ(t.Float(PARAM_Llb_upspeed)->displayScale.load(), 0.4f);
    }
    Tree t;
    auto* attack = t.Float(PARAM_Llb_attackSpeedThreshold);
    attack->SetValue(49.5f);
    EXPECT_FALSE(attack->IsRegularValue()) << "49 and above is unlimited";
    attack->SetValue(6.0f);
    EXPECT_TRUE(attack->IsRegularValue());
}

TEST_F(BandSections, LowLevelBoostModesGateAndSpecialValues) {
    // Legacy mode flips the ratio group.
    for (bool legacy : {false, true}) {
        Tree t([&](Common& e) { e.settings->llb.no_symmetry = legacy; });
        EXPECT_EQ(t.Active(PARAM_Llb_max_release_speedup), !legacy);
        EXPECT_EQ(t.Active(PARAM_Llb_covfefe), legacy);
        EXPECT_EQ(t.Active(PARAM_Llb_rms_allow_fast_s_db_band0), legacy);
    }
    // The gate level starts at no less than the gate stop.
    struct Gate {
        float gate, stop, declared;
    };
    for (const Gate& g : {Gate{100, 500, 500}, Gate{800, 500, 800}, Gate{32, 0, 32}}) {
        Tree t([&](Common& e) {
            e.settings->llbBand.gate = g.gate;
            e.settings->llb.gate_threshold_hard = g.stop;
        });
        EXPECT_NEAR(t.Float(PARAM_Llb_gate)->GetValue(kValueCurrent), g.declared, 1e-3) << g.gate << " " << g.stop;
    }
    Tree t;
    EXPECT_FALSE(t.Active(PARAM_Llb_max_gate_speed));
    EXPECT_FALSE(static_cast<PBool*>(t.Item(PARAM_Llb_max_gate_speed))->GetValue(kValueLoaded));
    EXPECT_FALSE(t.Active(PARAM_Llb_gate_speed));
    EXPECT_FALSE(t.Item(PARAM_Llb_gate_speed)->visible.load());
    EXPECT_TRUE(t.Item(PARAM_LLB_no_symmetry)->deprecated.load());
    EXPECT_TRUE(static_cast<PBool*>(t.Item(PARAM_LLB_no_symmetry))->GetValue(kValueLoaded));
    EXPECT_TRUE(t.Item(PARAM_LLB_symmetric_release_threshold_autopow2)->deprecated.load());
    EXPECT_TRUE(t.Item(PARAM_Llb_diff)->activeFollowsRights.load());
    EXPECT_TRUE(t.Item(ID_OPEN_LLB_METERBAR)->activeFollowsRights.load());
    // The ends of the ranges shown by name.
    struct Special {
        int32_t id;
        float value;
        bool regular;
    };
    for (const Special& s : {Special{PARAM_Llb_ratio, 1000, false}, Special{PARAM_Llb_ratio, 4, true},
                             Special{PARAM_Llb_window, 0, false}, Special{PARAM_Llb_window, 3, true},
                             Special{PARAM_Llb_channel_linking, 32, false}, Special{PARAM_Llb_gate, 0.2f, false},
                             Special{PARAM_Llb_gate_threshold_hard, 0.2f, false},
                             Special{PARAM_NCME_channel_linking_band0 + 3, 32, false},
                             Special{PARAM_NCME_gate_threshold_hard_band0, 0.016f, false},
                             Special{PARAM_NCME_gate_threshold_hard_band0, 0.25f, true},
                             Special{PARAM_NATURALDYNAMICS_channel_separation_band0 + 1, 1, false}}) {
        PFloat* f = t.Float(s.id);
        f->SetValue(s.value);
        EXPECT_EQ(f->IsRegularValue(), s.regular) << param_id_name(s.id) << " at " << s.value;
    }
}

// After the side chain's last setting: a scope-30 change of the curve or of any of its shaping
// settings asks for a curve refresh (2) and marks the curve for every view.
TEST_F(BandSections, SideChainReportAsksForACurveRefresh) {
    Tree t;
    Param* curve = t.Item(PARAM_Llb_peq);
    const int32_t shaping[] = {PARAM_Llb_peq,        PARAM_Llb_PEQ_legacy,    PARAM_Llb_PEQ_Gain_0,
                               PARAM_Llb_PEQ_Q_0 + 5, PARAM_Llb_PEQ_Frequency_HF, PARAM_Llb_PEQ_Q_HF};
    for (int32_t id : shaping) {
        SCOPED_TRACE(param_id_name(id));
        t.set.llbSideChainRefresh = 0;
        for (int s = 0; s < 31; ++s) curve->changed.Take(s);
        t.Item(id)->changed.Mark(30, 1);
        t.Redeclare(PARAM_Llb_PEQ_Q_HF);
        EXPECT_EQ(t.set.llbSideChainRefresh, 2);
        EXPECT_FALSE(t.Item(id)->changed.Get(30));
        EXPECT_TRUE(curve->changed.Get(0));
    }
    t.set.llbSideChainRefresh = 0;
    t.set.equalizerCurveRefresh = 0;
    t.Item(PARAM_Llb_on)->changed.Mark(30, 1);
    t.Item(PARAM_EQ_PEQ_Gain_0)->changed.Mark(30, 1);
    t.Redeclare(PARAM_Llb_PEQ_Q_HF);
    EXPECT_EQ(t.set.llbSideChainRefresh, 0) << "an item outside the side chain does not count";
    EXPECT_TRUE(t.Item(PARAM_EQ_PEQ_Gain_0)->changed.Get(30)) << "the equalizer's change is the equalizer's to take";
    EXPECT_EQ(t.set.equalizerCurveRefresh, 0) << "the equalizer's request is its own";

    // The parametric list decides whether the hand-drawn curve counts; the heading needs the side
    // chain on as well.
    for (uint32_t mode : {0u, 1u})
        for (bool on : {false, true}) {
            Tree p([&](Common& e) {
                e.settings->llbBand.peq.table->mode = mode;
                e.settings->llbBand.peq_on = on;
            });
            EXPECT_EQ(p.Item(PARAM_Llb_peq)->IsIncluded(0), mode == 0);
            EXPECT_EQ(p.Active(ID_Llb_PEQ), on && mode == 1);
        }
}

// The passes reach the sections' records: the section's own fields, a band's record, detector
// record and compressor record; the natural dynamics' switch also reaches the entry copy the
// block start reads, the low level boost's switch its band record's low byte.
TEST_F(BandSections, PassesReachTheBandRecords) {
    Tree t;
    AudioSubchainSettings& s = *t.engine->settings;
    t.Float(PARAM_NCME_threshold_band0 + 3)->SetValue(16384.0f);
    t.Float(PARAM_NCME_amplification_out_band0 + 8)->SetValue(1.5f);
    t.Float(PARAM_NCME_channel_linking_band0 + 2)->SetValue(7.5f);
    t.Float(PARAM_NCME_gate_threshold_hard_band0 + 1)->SetValue(0.125f);
    t.Float(PARAM_NCME_steepness_right_band0 + 7)->SetValue(30.0f);
    t.Float(PARAM_Expander_Multiplier_band0 + 5)->SetValue(2.5f);
    t.Float(PARAM_Expander_PunchRiseTime_band0 + 6)->SetValue(0.02f);
    static_cast<PEnum*>(t.Item(PARAM_NATURALDYNAMICS_DetectionType_band0 + 4))->SetValue(9);
    t.Float(PARAM_NATURALDYNAMICS_channel_separation_band0 + 7)->SetValue(0.5f);
    static_cast<PBool*>(t.Item(PARAM_NATURALDYNAMICS_On))->SetValue(true);
    static_cast<PBool*>(t.Item(PARAM_NCME_on))->SetValue(true);
    static_cast<PBool*>(t.Item(PARAM_Llb_on))->SetValue(true);
    static_cast<PBool*>(t.Item(PARAM_Llb_diff))->SetValue(true);
    t.Float(PARAM_Llb_PEQ_Q_0 + 4)->SetValue(2.0f);
    t.Float(PARAM_Llb_window)->SetValue(6.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(s.autoEq.bands[3]->threshold, 16384.0f);
    EXPECT_NEAR(s.autoEq.bands[8]->amplification_out, 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ(s.autoEq.compressors[2]->channel_linking, 7.5f);
    EXPECT_FLOAT_EQ(s.autoEq.gateThresholdHardBand[1], 0.125f);
    EXPECT_FLOAT_EQ(s.autoEq.perBand[MultibandSection::kBands + 7], 30.0f);
    EXPECT_FLOAT_EQ(s.vizuror.dynamics[5]->Multiplier, 2.5f);
    EXPECT_FLOAT_EQ(s.vizuror.dynamics[6]->PunchRiseTime, 0.02f);
    EXPECT_EQ(s.vizuror.bands[4]->DetectionType, 9);
    EXPECT_FLOAT_EQ(s.vizuror.bands[7]->channel_separation, 0.5f);
    EXPECT_EQ(s.vizuror.on, 1);
    EXPECT_EQ(t.engine->entry.naturalDynamicsOn.load(), 1);
    EXPECT_EQ(s.autoEq.on, 1);
    EXPECT_EQ(s.llbBand.ints[0] & 0xFFFF, 0x0101) << "the switch and Difference bytes";
    EXPECT_EQ(s.llbBand.ints[0] >> 16, 65536 >> 16) << "the byte beyond them kept";
    EXPECT_FLOAT_EQ(s.llbBand.peq.table->q[4], 2.0f);
    EXPECT_FLOAT_EQ(s.extra.Llb_window, 6.0f);
    static_cast<PBool*>(t.Item(PARAM_NATURALDYNAMICS_On))->SetValue(false);
    t.set.StoreToEngine();
    EXPECT_EQ(t.engine->entry.naturalDynamicsOn.load(), 0);

    // Pass 5 reads them back into a tree of another engine.
    s.vizuror.dynamics[2]->SmoothRight = 0.5f;
    s.autoEq.maximumLevel[6] = 18.0f;
    s.llb.threshold_stop = 4096.0f;
    t.set.LoadFromEngine();
    EXPECT_FLOAT_EQ(t.Float(PARAM_Expander_SmoothRight_band0 + 2)->GetValue(kValueCurrent), 0.5f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_NCME_maximum_level_band0 + 6)->GetValue(kValueCurrent), 18.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Llb_threshold_stop)->GetValue(kValueCurrent), 4096.0f);
    // Every pass walks the tree with the walk checks on (a step out of place stops the program).
    t.set.ProcessChanges();
    t.set.ApplyUserRights();
    t.set.UpdateVisibility();
}

// The band mix of band k is shown scaled by the engine's output scale of that band.
TEST_F(BandSections, BandMixShowsTheBandsOutputScale) {
    Tree t([](Common& c) {
        for (int k = 0; k < MultibandSection::kBands; ++k) c.settings->autoEq.bands[k]->gains[6] = 1.0f + 0.5f * k;
    });
    for (int k = 0; k < MultibandSection::kBands; ++k)
        EXPECT_FLOAT_EQ(t.Float(PARAM_NCME_amplification_out_band0 + k)->displayScale.load(), 1.0f + 0.5f * k) << k;
    EXPECT_FLOAT_EQ(t.Float(PARAM_NCME_ReleaseMultiplier)->displayScale.load(), 0.001f);
    EXPECT_EQ(static_cast<PEnum*>(t.Item(PARAM_NCME_Bands))->popupId.load(), PARAM_WARNING_NCMEBANDS);
    EXPECT_EQ(static_cast<PEnum*>(t.Item(PARAM_NATURALDYNAMICS_Bands))->popupId.load(), PARAM_WARNING_NDBANDS);
    EXPECT_EQ(t.Item(ID_NCME_SOUND)->webColumnWidth, 54);
    EXPECT_EQ(static_cast<PHr*>(t.Item(ID_NCME_SOUND))->GetStyle(), 2);
    EXPECT_EQ(static_cast<PHr*>(t.Item(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST))->GetStyle(), 2);
    EXPECT_EQ(t.Item(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER)->webColumnWidth, 54);
    EXPECT_EQ(t.Item(ID_NCME_GRAPH)->webWidth, 400);
    EXPECT_EQ(t.Item(ID_NCME_GRAPH)->webHeight, 450);
    EXPECT_TRUE(t.Item(ID_NCME_GRAPH)->tracksBypass.load());
    EXPECT_TRUE(t.Item(PARAM_NCME_Freq_band0 + 2)->IsIncluded(0));
    EXPECT_EQ(t.Item(PARAM_NCME_Freq_band0 + 2)->webWidth, 120);
    EXPECT_EQ(t.Item(PARAM_NCME_steepness_left_band0 + 2)->webWidth, 90);
    EXPECT_EQ(static_cast<PInt*>(t.Item(PARAM_NCME_rms_size))->GetValue(kValueLoaded), 0);
    for (int32_t id : {PARAM_NCME_no_symmetry, PARAM_AUTOEQ_allow_SPEEDUP,
                       PARAM_AUTOEQ_symmetric_release_threshold_autopow2, PARAM_AUTOEQ_immediate_attack,
                       PARAM_NATURALDYNAMICS_compensate_for_band_distance})
        EXPECT_TRUE(t.Item(id)->deprecated.load()) << param_id_name(id);
    for (int32_t id : {PARAM_NCME_flat_frequency_response, PARAM_NCME_protect_weird_shapes, PARAM_NCME_HIDEMEDIAN,
                       PARAM_NATURALDYNAMICS_protect_weird_shapes}) {
        EXPECT_FALSE(t.Item(id)->IsSaved()) << param_id_name(id);
        EXPECT_FALSE(t.Item(id)->IsInPresets(true)) << param_id_name(id);
    }
}

}  // namespace
