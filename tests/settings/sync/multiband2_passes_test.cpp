// Passes 3 and 4 over the second multiband compressor: what the band count, the bands' detection
// types and the first compressor's type show, enable and make available; display scales and the
// gate corrections; every bound item in its engine field; the band count held in range; the
// coupling matrix that the block computes flowing back into the automatic rows, also while the
// block writes matrices during the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/matrix_writer.h"
#include "support/pass_states.h"
#include "support/test_labels.h"

namespace {

using namespace pass_states;
constexpr int kBands = MultibandSection::kBands;

class Multiband2Passes : public PassSuite {};

MultibandSection& mb2(Common& c) { return c.settings->multiband2; }

// The detection type of each band: peak, improved RMS, real RMS, symmetrical RMS, symmetrical
// peak, then again from the start.
constexpr int64_t kDetection[kBands] = {0, 4, 5, 9, 10, 0, 4, 5, 9};

// The compressor on at N bands, the first compressor of the given type, the bands' detection as
// above, coupling rows 0 and 2 automatic.
void prepare(Common& c, int bands, int firstType, bool on = true) {
    mb2(c).on = on ? 1 : 0;
    mb2(c).Bands = bands;
    c.settings->multiband1.Type12 = firstType;
    for (int k = 0; k < kBands; ++k) {
        mb2(c).bands[k]->DetectionType = static_cast<int32_t>(kDetection[k]);
        mb2(c).matrixAuto[k] = k == 0 || k == 2 ? 1 : 0;
    }
}

bool detection_in(int k, std::initializer_list<int64_t> values) {
    return std::find(values.begin(), values.end(), kDetection[k]) != values.end();
}
int32_t cell(int r, int c) { return PARAM_Multiband5_BandCouplingMatrix_1_1 + 10 * r + c; }

// N in {1, 2, 4, 5, 9} and the first compressor's type old (1) or new (2), written from the rules:
// the links, meters and monitors, slopes, the detection page's per-band items and its heading,
// the real-RMS items, the graph, the threshold heading, the coupling cells and switches.
TEST_F(Multiband2Passes, BandCountDetectionAndFirstTypeGiveTheStates) {
    for (int N : {1, 2, 4, 5, 9})
        for (int type : {1, 2}) {
            SCOPED_TRACE("bands " + std::to_string(N) + " first type " + std::to_string(type));
            Tree t([&](Common& e) { prepare(e, N, type); });
            run_passes(t);
            EXPECT_TRUE(shown(t, ID_MULTIBAND5_MAIN));
            EXPECT_TRUE(shown(t, PARAM_multiband5_Hear));
            EXPECT_EQ(shown(t, PARAM_Multiband5_link_1_0), N > 1);
            EXPECT_EQ(shown(t, PARAM_Multiband5_link_Nm1_N), N > 1);
            EXPECT_EQ(shown(t, PARAM_Multiband5_link_2_1), N > 3);
            EXPECT_EQ(shown(t, PARAM_Multiband5_link_Nm2_Nm1), N > 3);
            EXPECT_EQ(enabled(t, ID_OPEN_MULTIBAND5_MORE_THRESHOLD), type != 1);
            EXPECT_EQ(enabled(t, ID_MULTIBAND5_GRAPH), N > 1);
            bool peakUsed = false, realRms = false;
            for (int k = 0; k < N; ++k) {
                peakUsed = peakUsed || !detection_in(k, {0, 7, 10});
                realRms = realRms || detection_in(k, {5, 6});
            }
            EXPECT_EQ(enabled(t, ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK), peakUsed);
            for (int k = 0; k < kBands; ++k) {
                SCOPED_TRACE("band " + std::to_string(k));
                const bool U = k < N;
                for (int32_t id : {ID_Multiband5_OutBar_band0 + k, PARAM_Multiband5_monitor_band0 + k}) {
                    EXPECT_EQ(shown(t, id), U) << param_id_name(id);
                    EXPECT_EQ(enabled(t, id), U) << param_id_name(id);
                }
                if (k >= 1) {
                    EXPECT_EQ(shown(t, PARAM_Multiband5_steepness_left_band0 + k), U);
                }
                if (k <= 7) {
                    EXPECT_EQ(shown(t, PARAM_Multiband5_steepness_right_band0 + k), k < N - 1);
                    EXPECT_EQ(enabled(t, PARAM_Multiband5_steepness_right_band0 + k), k < N - 1);
                }
                EXPECT_EQ(shown(t, PARAM_Multiband5_Freq_band0 + k), U);
                EXPECT_EQ(enabled(t, PARAM_Multiband5_Freq_band0 + k), U);
                EXPECT_EQ(shown(t, PARAM_Multiband5_threshold_band0 + k), U);
                EXPECT_EQ(enabled(t, PARAM_Multiband5_threshold_band0 + k), U);
                EXPECT_EQ(shown(t, PARAM_Multiband5_peak_mode_attack_speedup_band0 + k), U && !detection_in(k, {10}));
                EXPECT_EQ(shown(t, PARAM_Multiband5_rms_size_band0 + k), U && detection_in(k, {5, 6, 9}));
                EXPECT_EQ(shown(t, PARAM_Multiband5_peak_mode_band0 + k), U && !detection_in(k, {0, 7, 10}));
                EXPECT_EQ(enabled(t, PARAM_Multiband5_peak_mode_band0 + k), U && peakUsed);
                EXPECT_EQ(shown(t, PARAM_Multiband5_max_release_speedup_band0 + k), U && detection_in(k, {8, 9, 10}));
                for (int32_t id : {PARAM_Multiband5_covfefe_band0 + k, PARAM_Multiband5_rms_allow_fast_s_db_band0 + k}) {
                    EXPECT_EQ(shown(t, id), U && detection_in(k, {5, 6})) << param_id_name(id);
                    EXPECT_EQ(enabled(t, id), U && realRms) << param_id_name(id);
                }
                EXPECT_TRUE(shown(t, PARAM_Multiband5_ratio_progressive_UPDATED_band0 + k));
                // Coupling: row k, automatic for rows 0 and 2.
                const bool automatic = k == 0 || k == 2;
                for (int c = 0; c < kBands; ++c) {
                    EXPECT_EQ(shown(t, cell(k, c)), U && c < N && !automatic) << "cell " << k << " " << c;
                    EXPECT_EQ(enabled(t, cell(k, c)), U && c < N) << "cell " << k << " " << c;
                }
                EXPECT_EQ(shown(t, PARAM_Multiband5_BandCouplingMatrix_Auto_1 + k), U);
                EXPECT_EQ(shown(t, PARAM_Multiband5_BandCouplingMatrix_Norm_1 + k), U && !automatic);
                EXPECT_EQ(enabled(t, PARAM_Multiband5_BandCouplingMatrix_Norm_1 + k), U);
            }
            // The band loop: 4 items for the first and the last band, 5 for the others.
            int bandLoop = 0;
            for (const WalkStep& step : t.set.WalkRecord()) {
                const int32_t id = step.row->id;
                bandLoop += id == PARAM_Multiband5_Freq_band0 || id == ID_Multiband5_Label_band0 ||
                            id == PARAM_Multiband5_steepness_left_band0 || id == PARAM_Multiband5_steepness_right_band0 ||
                            id == PARAM_Multiband5_wavessquaredvalue_band0;
            }
            EXPECT_EQ(bandLoop, 43);
        }
}

// The group switched off: everything that depends on the switch hides, the Hear switch and the
// updated-ratio switches stay; a block being heard at chain position 48 hides the switch, and the
// main heading before it follows a run later; pass 4 still stores.
TEST_F(Multiband2Passes, SwitchAndHearGate) {
    {
        Tree t([](Common& e) { prepare(e, 9, 2, false); });
        run_passes(t);
        EXPECT_TRUE(shown(t, PARAM_multiband5_on));
        EXPECT_TRUE(shown(t, PARAM_multiband5_Hear));
        EXPECT_TRUE(shown(t, PARAM_Multiband5_ratio_progressive_UPDATED_band0 + 4));
        for (int32_t id : {PARAM_Multiband5_Drive, PARAM_Multiband5_link_1_0, ID_Multiband5_OutBar_band0,
                           PARAM_Multiband5_threshold_band0, ID_MULTIBAND5_ATTACK})
            EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    }
    Tree t([](Common& e) { prepare(e, 5, 2); });
    run_passes(t);
    ASSERT_TRUE(shown(t, PARAM_Multiband5_Drive));
    t.engine->settings->singleChoice.hear_position.store(48);
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_multiband5_on));
    EXPECT_TRUE(shown(t, ID_MULTIBAND5_MAIN));
    EXPECT_FALSE(shown(t, PARAM_Multiband5_Drive));
    EXPECT_FALSE(shown(t, PARAM_Multiband5_attackSpeedThreshold_band0));
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, ID_MULTIBAND5_MAIN));
    set_float(t, PARAM_Multiband5_Drive, 2.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb2(*t.engine).Drive, 2.0f);
    t.engine->settings->singleChoice.hear_position.store(49);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_multiband5_on));
    EXPECT_TRUE(shown(t, PARAM_Multiband5_Drive));
}

// Display scales: the maximum attack speed at sA 0.5 and an attack time of 0.001 (held at 0.003)
// shows 3000 / 2 / 0.003 = 500,000 times its value; the quick aggressiveness at 0 counts as 0.01,
// so the attack multiplier shows 100 times; the density drive follows the quick density.
TEST_F(Multiband2Passes, DisplayScales) {
    Tree t([](Common& e) { prepare(e, 9, 2); });
    set_float(t, PARAM_QUICK_Aggressiveness, 1.0f);
    set_float(t, PARAM_Multiband5_AttackMultiplier, 2.0f);
    t.Float(PARAM_Multiband5_downspeed_band0 + 3)->value.store(0.001f);
    run_passes(t);
    // Single precision through a few products: a relative 1e-6 covers it.
    EXPECT_NEAR(t.Float(PARAM_Multiband5_attackSpeedThreshold_band0 + 3)->displayScale.load(), 500000.0f, 0.5f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_downspeed_band0 + 3)->displayScale.load(), 0.5f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_AttackMultiplier)->displayScale.load(), 1.0f);
    t.Float(PARAM_QUICK_Aggressiveness)->value.store(0.0f);
    set_float(t, PARAM_QUICK_Density, 0.5f);
    run_passes(t);
    EXPECT_NEAR(t.Float(PARAM_Multiband5_AttackMultiplier)->displayScale.load(), 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_DensityDrive)->displayScale.load(),
                    t.Float(PARAM_QUICK_Density)->GetValue(kValueCurrent));
}

// A gate stop raised above its slowdown raises the slowdown on the next pass; the engine receives
// the raised value on the pass 4 after that. The wideband gate and a band's release gate alike.
TEST_F(Multiband2Passes, GateFloorsReachTheEngineOnTheNextTransfer) {
    Tree t([](Common& e) { prepare(e, 5, 2); });
    run_passes(t);
    set_float(t, PARAM_Multiband5_gate_threshold_soft_band0 + 2, 1024.0f);
    set_float(t, PARAM_Multiband5_gate_threshold_hard_band0 + 2, 512.0f);
    t.set.StoreToEngine();
    ASSERT_FLOAT_EQ(mb2(*t.engine).bands[2]->gate, 1024.0f);
    set_float(t, PARAM_Multiband5_gate_threshold_hard_band0 + 2, 4096.0f);
    t.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_gate_threshold_soft_band0 + 2)->GetValue(kValueCurrent), 4096.0f);
    EXPECT_FLOAT_EQ(mb2(*t.engine).bands[2]->gate, 1024.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb2(*t.engine).bands[2]->gate, 4096.0f);
    EXPECT_FLOAT_EQ(mb2(*t.engine).compressors[2]->gate_threshold_hard, 4096.0f);
    set_float(t, PARAM_Multiband5_gate, 600.0f);
    set_float(t, PARAM_Multiband5_gate_threshold_hard, 2000.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb2(*t.engine).gate, 600.0f) << "stored before the correction";
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband5_gate)->GetValue(kValueCurrent), 2000.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb2(*t.engine).gate, 2000.0f);
}

// Pass 4 stores every bound item of the group into its engine field: each value item is given
// another valid value and read back from its field. The band count held within 1 to 9.
TEST_F(Multiband2Passes, Pass4StoresEveryBoundItemAndHoldsTheBandCount) {
    Tree t([](Common& e) {
        prepare(e, 9, 2);
        for (uint8_t& a : mb2(e).matrixAuto) a = 0;
    });
    const std::vector<WalkStep>& steps = t.set.WalkRecord();
    const auto [first, last] = bound_items::find_steps(steps, ID_SUBLEVEL_MULTIBAND5, PARAM_Multiband5_BandCouplingMatrix_Norm_1 + kBands - 1);
    ASSERT_LT(first, last);
    const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
        steps, first, last,
        [](const WalkStep& step) {
            return step.id == PARAM_Multiband5_Bands || step.row->id == PARAM_Multiband5_BandCouplingMatrix_Auto_1;
        },
        [](size_t, int k) { return 0.3 + 0.02 * k; });
    ASSERT_GT(wanted.size(), 500u);
    t.set.StoreToEngine();
    bound_items::expect_stored(*t.engine, wanted);
    for (const auto& [stored, kept] : {std::pair{12, 9}, std::pair{0, 1}, std::pair{-3, 1}, std::pair{4, 4}}) {
        dynamic_cast<PEnum*>(t.Item(PARAM_Multiband5_Bands))->value.store(stored);
        t.set.StoreToEngine();
        t.set.UpdateVisibility();
        EXPECT_EQ(mb2(*t.engine).Bands, kept) << stored;
    }
}

// A band's attack time changed: the first pass that takes its change mark redraws the band's two
// relative overrides (their labels show the times), the next run finds nothing to redraw; another
// band's overrides are left alone.
TEST_F(Multiband2Passes, AChangedAttackTimeRedrawsTheOverridesOnce) {
    Tree t([](Common& e) { prepare(e, 5, 2); });
    run_passes(t);
    const int32_t overrides[] = {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 3,
                                 PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + 3};
    const int32_t other = PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 2;
    for (int32_t id : overrides) t.Item(id)->TakeChanged(0);
    t.Item(other)->TakeChanged(0);
    set_float(t, PARAM_Multiband5_downspeed_band0 + 3, 40.0f);
    t.set.UpdateVisibility();
    for (int32_t id : overrides) EXPECT_TRUE(t.Item(id)->TakeChanged(0)) << param_id_name(id);
    EXPECT_FALSE(t.Item(other)->TakeChanged(0));
    t.set.StoreToEngine();
    t.set.UpdateVisibility();
    for (int32_t id : overrides) EXPECT_FALSE(t.Item(id)->TakeChanged(0)) << param_id_name(id);
}

// The block computed a matrix: one raised flag copies rows 0 and 2 (automatic) into their cells,
// values and factory defaults, once and as an engine refresh; pass 4 leaves the automatic rows'
// cells to the block and writes every manual cell and every row switch, beyond the band count too.
TEST_F(Multiband2Passes, TheBlocksMatrixFlowsIntoTheAutomaticRowsOnce) {
    Tree t([](Common& e) { prepare(e, 4, 2); });
    run_passes(t);
    MultibandSection& m = mb2(*t.engine);
    for (int r = 0; r < kBands; ++r)
        for (int k = 0; k < kBands; ++k) m.SetMatrixCell(r, k, 0.01f * float(10 * r + k + 1));
    m.MarkMatrixTouched();
    const uint64_t signals = t.model.ChangeSignalCount();
    t.set.UpdateVisibility();
    EXPECT_FALSE(m.TakeMatrixTouched());
    EXPECT_EQ(t.model.ChangeSignalCount(), signals) << "no autosave for the block's matrix";
    for (int r : {0, 2})
        for (int k = 0; k < kBands; ++k) {
            const float v = 0.01f * float(10 * r + k + 1);
            EXPECT_FLOAT_EQ(t.Float(cell(r, k))->GetValue(kValueCurrent), v) << r << " " << k;
            EXPECT_FLOAT_EQ(t.Float(cell(r, k))->factoryValue.load(), v) << r << " " << k;
            EXPECT_FALSE(t.Item(cell(r, k))->TakeChanged(30)) << "an engine refresh is no operator change";
        }
    // Manual cells and switches beyond N = 4 reach the engine; the automatic rows stay the block's.
    set_float(t, cell(7, 8), 0.75f);
    set_float(t, cell(1, 6), 0.25f);
    set_bool(t, PARAM_Multiband5_BandCouplingMatrix_Norm_1 + 8, !get_current_bool_value(t.Item(PARAM_Multiband5_BandCouplingMatrix_Norm_1 + 8)));
    set_bool(t, PARAM_Multiband5_BandCouplingMatrix_Auto_1 + 6, true);
    m.SetMatrixCell(0, 0, 0.5f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(m.MatrixCell(7, 8), 0.75f);
    EXPECT_FLOAT_EQ(m.MatrixCell(1, 6), 0.25f);
    EXPECT_EQ(m.matrixNorm[8], get_current_bool_value(t.Item(PARAM_Multiband5_BandCouplingMatrix_Norm_1 + 8)) ? 1 : 0);
    EXPECT_EQ(m.matrixAuto[6], 1);
    EXPECT_FLOAT_EQ(m.MatrixCell(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(t.Float(cell(0, 0))->GetValue(kValueCurrent), 0.01f) << "no new flag, no copy";
}

// A block thread writing matrices while the passes run: the last matrix written reaches the cells
// (no flag is lost between the copy and the clearing), and no access races.
ORLAVEX_LABELS("threads");
TEST_F(Multiband2Passes, ABlockWritingMatricesWhileThePassesRunLosesNone) {
    Tree t([](Common& e) { prepare(e, 9, 2); });
    run_passes(t);
    matrix_writer::expect_last_matrix_reaches_the_cells(t, mb2(*t.engine), PARAM_Multiband5_BandCouplingMatrix_1_1);
}

}  // namespace
