// The first multiband compressor's rows: the sets the type and the band count enable, the final
// enabling pass over the flags of several pages, identifiers and keys of the band loops, the
// display scales and the values the builder writes or raises, and the engine defaults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_rows.h"
#include "support/declared_tree.h"
#include "support/test_engine.h"

namespace {

using Tree = testsupport::DeclaredTree;
// The loops below run over all band slots, not just the configured number, so that bands beyond
// the configured count are also checked to be off.
constexpr int kBands = MultibandSection::kBands;

// Each test builds its own tree or engine, so settings written in one test do not reach another.
// What the tests share is the process-wide CPU and FFT setup made here.
class Multiband1Rows : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test; the matching release
    // comes after the last one.
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Returns a reference into the settings held by the given engine, so writing through it changes
// that engine, and the reference must not outlive it.
MultibandSection& mb(Common& c) { return c.settings->multiband1; }
// Applies f to every band's compressor record.
template <class F>
void each_band(Common& c, F f) {
    // An empty slot is skipped without a failure. The callback gets the record by reference, so
    // its writes stay, and a zero-based band index.
    for (int k = 0; k < kBands; ++k)
        if (Compressor2Settings* s = mb(c).compressors[k]) f(*s, k);
}

// Type 1 (old), 2 (new) and 3 (adaptive) with 1, 4 and 9 bands.
TEST_F(Multiband1Rows, TypeAndBandCountGiveTheEnabledSets) {
    // Nine combinations. One band is the edge where neighbour-dependent rows go off, nine fills
    // all slots, and four leaves both used and unused bands to compare.
    for (int type : {1, 2, 3})
        for (int bands : {1, 4, 9}) {
            // Adds the combination to each failure message in this scope; without it a failed line
            // would not tell which of the nine trees it came from.
            SCOPED_TRACE("type " + std::to_string(type) + " bands " + std::to_string(bands));
            Tree t([&](Common& c) {
                mb(c).Type12 = type;
                mb(c).Bands = bands;
                mb(c).wavessquared = 0;
                mb(c).flat_frequency_response = 0.5f;
            });
            // Type 1 gives old and ok, type 2 gives fresh and ok, type 3 gives fresh alone. A
            // condition of fresh && ok therefore means type 2, and !ok means type 3.
            const bool old = type == 1, fresh = !old, ok = type != 3;
            for (int32_t id : {ID_OPEN_Multiband4_SPEEDUP, ID_OPEN_MULTIBAND4_WIDEBAND_GATE,
                               PARAM_Multiband4_gate_threshold_hard, PARAM_Multiband4_gate,
                               ID_SUBLEVEL_MULTIBAND4_ATTACK, ID_SUBLEVEL_MULTIBAND4_SDR})
                EXPECT_EQ(t.Active(id), fresh) << param_id_name(id);
            // These rows are hidden as well as disabled with type 1, so both flags are checked;
            // for the group above, the enabled state alone is checked.
            for (int32_t id : {PARAM_Multiband4_allow_SPEEDUP, PARAM_Multiband4_symmetric_release_threshold_autopow2,
                               PARAM_Multiband4__compatibility_skip_flat_frequency}) {
                EXPECT_EQ(t.Item(id)->visible.load(), fresh) << param_id_name(id);
                EXPECT_EQ(t.Active(id), fresh) << param_id_name(id);
            }
            for (int32_t id : {PARAM_Multiband3_ReleaseHoldMultiplier, ID_SUBLEVEL_MULTIBAND3_SPEEDS,
                               ID_SUBLEVEL_MULTIBAND3_DETECTION})
                EXPECT_EQ(t.Active(id), old) << param_id_name(id);
            // The link rows depend on the type alone: they stay enabled even with one band, where
            // there is nothing to link.
            for (int32_t id : {PARAM_Multiband3_link_method, PARAM_Multiband3_link_1_0, PARAM_Multiband3_link_2_1,
                               PARAM_Multiband3_link_Nm2_Nm1, PARAM_Multiband3_link_Nm1_N})
                EXPECT_EQ(t.Active(id), ok) << param_id_name(id);
            // The index is zero-based: with 4 bands, k from 0 to 3 counts as used and the rest
            // must be off.
            for (int k = 0; k < kBands; ++k) {
                const bool used = k < bands;
                // Adding the zero-based index to a band0 identifier gives that band's row, which
                // relies on the identifiers of a band loop being consecutive.
                for (int32_t base : {ID_Multiband3_OutBar_band0, PARAM_Multiband3_monitor_band0,
                                     PARAM_Multiband3_ratio_band0, PARAM_Multiband3_threshold_band0,
                                     PARAM_Multiband3_Freq_band0, PARAM_Multiband3_channel_separation_band0})
                    EXPECT_EQ(t.Active(base + k), used) << param_id_name(base + k);
                EXPECT_EQ(t.Active(PARAM_Multiband3_brake_band0 + k), used && old) << k;
                EXPECT_EQ(t.Active(PARAM_Multiband3_ratio_progressive_band0 + k), used && fresh) << k;
                // Needs all three conditions, so this threshold is enabled with type 2 alone,
                // while the release hold below is also enabled with type 3.
                EXPECT_EQ(t.Active(PARAM_Multiband4_attackSpeedThreshold_band0 + k), used && fresh && ok)
                    << k;
                EXPECT_EQ(t.Active(PARAM_Multiband4_release_hold_band0 + k), used && fresh) << k;
                EXPECT_EQ(t.Active(PARAM_Multiband3_DetectionType_band0 + k), used && ok) << k;
                // Expected off in all nine combinations, for used bands too.
                EXPECT_FALSE(t.Active(PARAM_Multiband3_clip_band0 + k)) << k;
                // The matrix identifiers advance by 10 per row and 1 per column. A cell needs both
                // of its bands in use: with 4 bands, row 3 column 3 (offset 33) is on, while row 3
                // column 4 (offset 34) is off.
                for (int j = 0; j < kBands; ++j)
                    EXPECT_EQ(t.Active(PARAM_Multiband3_BandCouplingMatrix_1_1 + 10 * k + j),
                              used && j < bands);
                // The last band slot has no right-hand row, so the loop must not ask for index 8.
                // The last used band has no right neighbour either: with 4 bands the rows 0 to 2
                // are on, with 1 band none is.
                if (k <= 7) {
                    EXPECT_EQ(t.Active(PARAM_Multiband3_steepness_right_band0 + k), k < bands - 1);
                }
                // The relative stop thresholds are shown scaled with type 3.
                EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_threshold_stop_band0 + k)->displayScale.load(),
                                type == 3 ? 0.2512f : 1.0f);
            }
            // One band leaves the graph disabled; 4 and 9 enable it.
            EXPECT_EQ(t.Active(ID_MULTIBAND3_GRAPH), bands > 1);
            // The detection labels follow the type; the stored texts stay.
            auto* detection = static_cast<PEnum*>(t.Item(PARAM_Multiband3_DetectionType_band0));
            const EnumOption* options = detection->Options();
            // Types 1 and 3 share the long label and type 2 has the short one. The name checked
            // next must be the same for all three.
            EXPECT_EQ(options[1].caption, type == 2 ? "Symmetric RMS" : "RMS         (Symmetrical RMS in Analog mode)");
            EXPECT_EQ(options[1].name, "Symmetrical RMS");
        }
}

// The final pass combines flags over all shown bands.
TEST_F(Multiband1Rows, FinalPassCombinesTheFlagsOfAllBands) {
    // Common starting point for the cases below: type 2, four shown bands, both speed thresholds
    // at 50 and both auto-fix switches on. The records of the hidden bands get the same values, so
    // a difference between bands can come from the band count or from a later override alone.
    const auto unlimited = [](Common& c) {
        mb(c).Type12 = 2;
        mb(c).Bands = 4;
        each_band(c, [](Compressor2Settings& s, int) {
            s.attackSpeedThreshold = 50.0f;
            s.releaseSpeedThreshold = 50.0f;
            s.attackResistance_AutoFix = 1;
            s.releaseResistance_AutoFix = 1;
        });
    };
    {
        // With no band limited, even the four shown bands keep these rows off.
        Tree t(unlimited);
        for (int k = 0; k < kBands; ++k)
            for (int32_t base : {PARAM_Multiband4_attackSpeedLetThrough_band0, PARAM_Multiband4_attack_oil_temperature_rise_speed_band0,
                                 PARAM_Multiband4_releaseSpeedLetThrough_band0,
                                 PARAM_Multiband4_release_oil_temperature_rise_speed_band0,
                                 PARAM_Multiband4_attackResistance_AutoFix_band0, PARAM_Multiband4_releaseResistance_AutoFix_band0,
                                 PARAM_Multiband4_covfefe_band0})
                EXPECT_FALSE(t.Active(base + k)) << param_id_name(base + k);
    }
    {
        // One limited band enables the exceed settings of every shown band.
        Tree t([&](Common& c) {
            // The starting point must be applied first; in the other order it would put band 2's
            // threshold back from 10 to 50 and the case would test nothing.
            unlimited(c);
            mb(c).compressors[2]->attackSpeedThreshold = 10.0f;
        });
        // Band 2 alone was changed, yet bands 0 to 3 are all enabled. The flag is combined over
        // the bands first and then applied to the shown ones, so it can't be worked out band by
        // band.
        for (int k = 0; k < kBands; ++k)
            EXPECT_EQ(t.Active(PARAM_Multiband4_attackSpeedLetThrough_band0 + k), k < 4) << k;
        // Lowering an attack threshold must not enable the release side: the two directions are
        // combined separately.
        EXPECT_FALSE(t.Active(PARAM_Multiband4_releaseSpeedLetThrough_band0));
    }
    {
        // Forced deprecated display enables the auto-fix switches of shown bands.
        Tree t([&](Common& c) {
            unlimited(c);
            // The switches' stored values are the same as in the first case, where the rows were
            // off; this engine setting makes the difference.
            c.engineSettings.forceShowDeprecated = 1;
        });
        for (int k = 0; k < kBands; ++k) {
            EXPECT_EQ(t.Active(PARAM_Multiband4_attackResistance_AutoFix_band0 + k), k < 4) << k;
            EXPECT_EQ(t.Active(PARAM_Multiband4_releaseResistance_AutoFix_band0 + k), k < 4) << k;
        }
    }
    {
        // Type 3 without drop protection: thresholds and meters, not the speedups.
        Tree t([&](Common& c) {
            // Nine bands show all slots, so the expectations below need no check against the band
            // count.
            mb(c).Type12 = 3;
            mb(c).Bands = 9;
            each_band(c, [](Compressor2Settings& s, int) { s.allow_SPEEDUP = 0; });
        });
        for (int k = 0; k < kBands; ++k) {
            EXPECT_TRUE(t.Active(PARAM_Multiband4_sdp_threshold_band0 + k)) << k;
            EXPECT_TRUE(t.Active(PARAM_Multiband4_sdp_threshold_end_band0 + k)) << k;
            EXPECT_TRUE(t.Active(ID_Multiband4_OUT_SDP_band0 + k)) << k;
            EXPECT_FALSE(t.Active(PARAM_Multiband4_sdp_speedup_band0 + k)) << k;
        }
    }
}

// The drop speedup goes into every engine band before audio starts.
TEST_F(Multiband1Rows, DropSpeedupIsWrittenIntoTheEngineBand) {
    // The expected results here fit 1 + 0.5 x speedup for the chosen change values: a speedup of
    // 0.5 gives 1.25, and 0.25 gives 1.125.
    EXPECT_FLOAT_EQ(drop_speedup_factor(2.0f, 0.5f, 0.5f), 1.25f);
    Tree t([](Common& c) {
        each_band(c, [](Compressor2Settings& s, int k) {
            s.dynamicattackrelease_dynamic_speed_change = 2.0f;
            s.dynamicattackrelease_dynamic_speed_change_rel_slow = 0.5f;
            // Element 1 is the input set here, and element 0 is the result read back below. Band 0
            // gets a different input from the others, so a value copied from one band to all of
            // them would be noticed.
            s.sdp_speedup[1] = k == 0 ? 0.5f : 0.25f;
        });
    });
    EXPECT_FLOAT_EQ(mb(*t.engine).compressors[0]->sdp_speedup[0], 1.25f);
    // Band 5 stands for the bands with the input 0.25.
    EXPECT_FLOAT_EQ(mb(*t.engine).compressors[5]->sdp_speedup[0], 1.125f);
}

TEST_F(Multiband1Rows, IdentifiersAndKeysOfTheBandLoops) {
    Tree t;
    // The lowest band has no left side and the highest no right side, so the two loops cover
    // different ranges: left 1 to 8, right 0 to 7.
    EXPECT_EQ(t.Item(PARAM_Multiband3_steepness_left_band0), nullptr);
    EXPECT_EQ(t.Item(PARAM_Multiband3_steepness_right_band0 + 8), nullptr);
    for (int k = 1; k <= 8; ++k) EXPECT_NE(t.Item(PARAM_Multiband3_steepness_left_band0 + k), nullptr) << k;
    for (int k = 0; k <= 7; ++k) EXPECT_NE(t.Item(PARAM_Multiband3_steepness_right_band0 + k), nullptr) << k;
    // Indices start at 0, so band9 would be a tenth band. The identifiers are defined, but the
    // loops must not create rows for them.
    for (int32_t band9 : {PARAM_Multiband3_ratio_band9, PARAM_Multiband4_attackSpeedThreshold_band9,
                          ID_Multiband3_OutBar_band9, PARAM_Multiband4_sdp_speedup_band9})
        EXPECT_EQ(t.Item(band9), nullptr) << param_id_name(band9);
    // Row 2, column 3 is 10 x 1 + 2 = 12 past the first cell, which fixes the stride of ten used
    // for the matrix.
    EXPECT_EQ(PARAM_Multiband3_BandCouplingMatrix_2_3, PARAM_Multiband3_BandCouplingMatrix_1_1 + 12);
    struct Key {
        int32_t id;
        const char* key;
    };
    // The keys are spelled out because the loops number their bands differently: 01 with two
    // digits, 1 with one digit, or a digit after a space. A common formatting rule would change
    // some of them.
    const Key keys[] = {{PARAM_Multiband3_BandCouplingMatrix_1_1 + 12, "Mb3Cp2-3"},
                        {PARAM_Multiband4_attackSpeedThreshold_band0, "M4AThr01"},
                        {PARAM_Multiband4_peak_mode_attack_speedup_band0, "M4AFasA1"},
                        {PARAM_Multiband4_releaseSpeedThreshold_band0, "M4RThr1"},
                        {PARAM_Multiband4_release_hold_band0, "M4RHold1"},
                        {PARAM_Multiband3_rms_size_band0, "bM3RS 1"},
                        {PARAM_Multiband3_rms_size_band0 + 8, "bM3RS 9"},
                        {PARAM_Multiband3_monitor_band0 + 8, "MbMon09"},
                        {PARAM_Multiband4_compress2_spectral_balance_on, "Mb4SOn1"},
                        {PARAM_Multiband4_compress2_spectral_balance_smoothstart, "Mb5SSm2"},
                        {PARAM_Multiband3_BandCouplingMatrix_Auto_1 + 2, "Mb3CpA3"},
                        {PARAM_multiband3_on, "Mb3Enab"}};
    for (const Key& k : keys) EXPECT_STREQ(t.Item(k.id)->GetKey(), k.key) << param_id_name(k.id);
    // Keys longer than eight characters are cut, and stay distinct.
    EXPECT_STREQ(t.Item(PARAM_Multiband3_wavessquared)->GetKey(), "Mb3FlatT");
    // Both cut keys are exactly eight characters long and differ in the third and the last one.
    EXPECT_STREQ(t.Item(PARAM_Multiband4__compatibility_skip_flat_frequency)->GetKey(), "Mb4FlatB");
    EXPECT_STREQ(t.Item(PARAM_multiband3_on)->GetAltNames()->names[1], "Multiband Compressor 3");
    // The Hear switch is never saved.
    EXPECT_FALSE(t.Item(PARAM_multiband3_Hear)->IsSaved());
}

TEST_F(Multiband1Rows, ValuesScalesAndLinks) {
    // The attack factor: multiplier x 0.25 (the quick control at its factory value 1).
    Tree t([](Common& c) {
        // The scales expected below follow from these multipliers: attack 0.1 x 0.25 = 0.025, and
        // release 1 / 2.5 = 0.4.
        mb(c).Type12 = 2;
        mb(c).AttackMultiplier = 0.1f;
        mb(c).ReleaseMultiplier = 1.0f;
        mb(c).TotalMultiplier = 1.0f;
        // Band 0 gets a freeze level above the common gate of 1024 and the others one below it, so
        // one tree shows both the raised gate and the unchanged one.
        each_band(c, [](Compressor2Settings& s, int k) { s.gate_threshold_hard = k == 0 ? 4096.0f : 16.0f; });
        for (int k = 0; k < kBands; ++k) mb(c).bands[k]->gate = 1024.0f;
        // The zero time would make the threshold scale below a division by zero. With the divisor
        // held at 0.003 it is 3000 / 0.1 / 0.003 = 10,000,000; the tolerance of 1 there is one
        // float step at that size.
        mb(c).bands[0]->downspeed = 0.0f;
    });
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_downspeed_band0 + 1)->displayScale.load(), 0.025f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_upspeed_band0)->displayScale.load(), 0.4f);
    // A zero attack time keeps the divisor at 0.003: the scale stays finite.
    EXPECT_NEAR(t.Float(PARAM_Multiband4_attackSpeedThreshold_band0)->displayScale.load(), 3000.0 / 0.1 / 0.003, 1.0);
    // Gate levels below the freeze level are raised to it; higher ones stay.
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_gate_band0)->GetValue(kValueCurrent), 4096.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_gate_band0 + 1)->GetValue(kValueCurrent), 1024.0f);

    // The overrides' longer labels show the band's times: attack and release linked with the
    // adjustment, divided for the speedup.
    const int32_t fast = PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 3;
    const int32_t slow = PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + 3;
    // The links are compared as pointers: they must lead to the same band's own items, here index
    // 3, not just to items with equal values.
    EXPECT_EQ(t.Float(fast)->linkA, t.Float(PARAM_Multiband3_downspeed_band0 + 3));
    EXPECT_EQ(t.Float(fast)->linkB, t.Float(PARAM_Multiband3_upspeed_band0 + 3));
    EXPECT_EQ(t.Float(slow)->linkC, t.Float(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + 3));
    // This is the fixed 0.25 without the attack multiplier of 0.1; the downspeed scale above,
    // 0.025, includes both.
    EXPECT_FLOAT_EQ(t.Float(slow)->factorA, 0.25f);
    EXPECT_FLOAT_EQ(t.Float(slow)->factorB, 0.4f);
    EXPECT_TRUE(t.Float(fast)->linkedDisplay);
    // The fast and slow overrides differ here: fast divides by the adjustment and slow does not.
    EXPECT_TRUE(t.Float(fast)->linkDivide);
    EXPECT_FALSE(t.Float(slow)->linkDivide);
}

// The quick aggressiveness of the input-cleaning section divides the speed display factors:
// raised to 0.01 at 0, and the attack and release factors never fall below 0.001.
TEST_F(Multiband1Rows, QuickAggressivenessGivesTheSpeedFactors) {
    // The expected values are written as formulas in double and narrowed to float by the
    // comparisons. The field quick is the divisor after the lower limit, so it differs from the
    // aggressiveness at 0.
    struct Case {
        float aggressiveness;
        double quick, attack, release, hold;
    };
    // Attack multiplier 0.1, release and hold multipliers 1, total multiplier 2 (speed factor 0.5).
    const Case cases[] = {
        {0.0f, 0.01, 0.1 * 0.25 / 0.01, 0.5 / 2.5 / 0.01, 0.5 / 0.01},
        {1.0f, 1.0, 0.1 * 0.25, 0.5 / 2.5, 0.5},
        {100.0f, 100.0, 0.001, 0.5 / 2.5 / 100.0, 0.5 / 100.0},  // 0.00025 clamped
    };
    // At 0 the divisor 0.01 gives attack 2.5, release 20 and hold 50. At 100 the attack is held at
    // 0.001, while release 0.002 and hold 0.005 are above that limit and stay as calculated.
    for (const Case& c : cases) {
        SCOPED_TRACE("aggressiveness " + std::to_string(c.aggressiveness));
        Tree t([&](Common& e) {
            e.quickAdjust.aggressiveness = c.aggressiveness;
            mb(e).Type12 = 1;
            mb(e).AttackMultiplier = 0.1f;
            mb(e).ReleaseMultiplier = 1.0f;
            mb(e).ReleaseHoldMultiplier = 1.0f;
            mb(e).TotalMultiplier = 2.0f;
        });
        // The control itself keeps the raw value: at 0 it still reads 0, and the raise to 0.01
        // applies to the divisor alone.
        EXPECT_FLOAT_EQ(get_current_float_value(t.Item(PARAM_QUICK_Aggressiveness)), c.aggressiveness);
        // The total multiplier's 0.5 is absent here and in the per-band attack scale, but present
        // in the release and hold scales.
        EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_AttackMultiplier)->displayScale.load(), 1.0 / c.quick);
        EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_ReleaseMultiplier)->displayScale.load(), 0.5 / c.quick);
        EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_ReleaseHoldMultiplier)->displayScale.load(), 0.5 / c.quick);
        // The first and the last band stand for the whole loop.
        for (int k : {0, 8}) {
            EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_downspeed_band0 + k)->displayScale.load(), c.attack) << k;
            EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_upspeed_band0 + k)->displayScale.load(), c.release) << k;
            EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_brake_band0 + k)->displayScale.load(), c.hold) << k;
        }
    }
}

// Without the input-cleaning section the quick controls are missing: their factors are 1 and
// each missing one is reported once, through the passes too.
TEST_F(Multiband1Rows, MissingQuickControlsCountAsOne) {
    // Built by hand because the input-cleaning builder has to be replaced before the tree is made.
    // The engine is declared before the model, so it is destroyed after the model that has it
    // attached.
    auto engine = testsupport::make_test_engine();
    // Values other than 1 make the test meaningful: if the factors were taken from these engine
    // fields, the scales below would not come out as 1.
    engine->quickAdjust.aggressiveness = 2.0f;
    engine->quickAdjust.density = 2.0f;
    mb(*engine).AttackMultiplier = 0.1f;
    mb(*engine).TotalMultiplier = 1.0f;
    Model model;
    ParSet& set = *model.GetParSet();
    set.AttachEngine(engine.get());
    TreeBuilders builders;
    // An empty builder leaves out that section's rows; the other builders keep their defaults.
    builders.inputCleaning = [](ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {};
    ::testing::internal::CaptureStderr();
    // Capturing starts before the build and ends after both walks, so a repeated report from any
    // of these steps lands in the same log.
    build_parameter_tree(set, builders);
    for (int mode : {kWalkVisibility, kWalkStore}) set.WalkTree(mode);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Confirms the condition the test depends on. It is an ASSERT because the checks below mean
    // nothing if the control exists after all.
    ASSERT_EQ(set.GetParam(PARAM_QUICK_Aggressiveness), nullptr);
    for (int32_t id : {PARAM_QUICK_Aggressiveness, PARAM_QUICK_Density}) {
        const std::string line = "Setting " + std::to_string(id) + " is looked up";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << param_id_name(id);
        // The search resumes one character after the first match, so a second report of the same
        // identifier makes the test fail.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << param_id_name(id);
    }
    auto scale = [&](int32_t id) { return dynamic_cast<PFloat*>(set.GetParam(id))->displayScale.load(); };
    EXPECT_FLOAT_EQ(scale(PARAM_Multiband3_DensityDrive), 1.0f);
    EXPECT_FLOAT_EQ(scale(PARAM_Multiband3_AttackMultiplier), 1.0f);
    // 0.1 x 0.25 divided by the substitute factor 1 gives 0.025; an aggressiveness of 2 would have
    // halved it.
    EXPECT_FLOAT_EQ(scale(PARAM_Multiband3_downspeed_band0), 0.025f);
}

// Every item equals its row, and its initial value is the engine's default.
TEST_F(Multiband1Rows, ItemsEqualTheirRowsAndStartFromTheEngine) {
    // No callback is passed, so the engine keeps its own defaults, which the initial values are
    // compared with.
    Tree t;
    testsupport::expect_recorded_items_equal_rows(t.set, {&kMultiband1Table});
}

}  // namespace
