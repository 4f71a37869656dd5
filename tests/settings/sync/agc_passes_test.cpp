// Passes 3 and 4 over the AGC group and the post-AGC compressor: what the AGC type and the two
// band counts show, enable and make available; the values the passes correct or scale; the side
// chain's parametric bands and its curve state; every bound item stored whatever the type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/section_rows.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/declared_tree.h"
#include "support/pass_states.h"

namespace {

using namespace pass_states;
class AgcPasses : public PassSuite {};

// The current AGC's behaviour families, band 0 (bass) to 3.
constexpr int32_t kThresholds[4] = {PARAM_AGC2BASS_DualbandVol0, PARAM_AGC2BASS_DualbandVol1, PARAM_AGC2_DualbandVol2,
                                    PARAM_AGC2_DualbandVol3};
constexpr int32_t kAttacks[4] = {PARAM_AGC2BASS_downspeed, PARAM_AGC2_downspeed, PARAM_AGC2_downspeed2,
                                 PARAM_AGC2_downspeed3};
constexpr int32_t kReleaseLimits[4] = {PARAM_AGC2BASS_releaseSpeedThreshold, PARAM_AGC2_releaseSpeedThreshold,
                                       PARAM_AGC2_releaseSpeedThreshold2, PARAM_AGC2_releaseSpeedThreshold3};
constexpr int32_t kMonitors[4] = {PARAM_AGC2_monitor_band0, PARAM_AGC2_monitor_band1, PARAM_AGC2_monitor_band2,
                                  PARAM_AGC2_monitor_band3};
constexpr int32_t kWindows[4] = {PARAM_AGC2BASS_Dualband_Window, PARAM_Dualband_Window, PARAM_Dualband_Window_band2,
                                 PARAM_Dualband_Window_band3};
constexpr int32_t kChannelLinks[4] = {PARAM_AGC2BASS_channel_linking, PARAM_AGC2_channel_linking,
                                      PARAM_AGC2_channel_linking_band2, PARAM_AGC2_channel_linking_band3};
constexpr int32_t kLinksAbove[4] = {PARAM_AGC2BASS_link_max_all_bass, PARAM_AGC2BASS_link_max_all_high,
                                    PARAM_AGC2BASS_link_max_all_high_band2, PARAM_AGC2BASS_link_max_all_high_band3};
constexpr int32_t kLinksBelow[4] = {PARAM_AGC2BASS_link_min_all_bass, PARAM_AGC2BASS_link_min_all_high,
                                    PARAM_AGC2BASS_link_min_all_high_band2, PARAM_AGC2BASS_link_min_all_high_band3};
constexpr int32_t kFrequencies[4] = {PARAM_AGC2_Freq_band0, PARAM_AGC2_Freq_band1, PARAM_AGC2_Freq_band2,
                                     PARAM_AGC2_Freq_band3};
constexpr int32_t kLeftSlopes[4] = {-1, PARAM_AGC2_steepness_left_band1, PARAM_AGC2_steepness_left_band2,
                                    PARAM_AGC2_steepness_left_band3};
constexpr int32_t kRightSlopes[4] = {PARAM_AGC2_steepness_right_band0, PARAM_AGC2_steepness_right_band1,
                                     PARAM_AGC2_steepness_right_band2, -1};
constexpr int32_t kMeters[4] = {ID_Agc_OutBarX_1, ID_Agc_OutBarX_2, ID_Agc_OutBarX_3, ID_Agc_OutBarX_4};

struct State {
    bool shown, enabled;
};
void expect_state(Tree& t, int32_t id, State want, const char* what) {
    EXPECT_EQ(shown(t, id), want.shown) << what << " shown: " << param_id_name(id);
    EXPECT_EQ(enabled(t, id), want.enabled) << what << " enabled: " << param_id_name(id);
}

// Over T, N1 and N2, with the AGC on and the Hear buttons allowed, from the band-use rules:
// U(b) the current AGC's band b in use (band 1 with one band, band 0 from two, band b above b),
// L(k) layout band k in use; legacy band k in use with T 1 and N1 at least k; the meters of the
// current levels with C, D and Two.
TEST_F(AgcPasses, TypeAndBandCountsGiveTheShownEnabledAndAvailableStates) {
    Tree t([](Common& c) { c.settings->agcCore.enabled = 1; });
    for (int type : {1, 2})
        for (int n1 = 1; n1 <= 3; ++n1)
            for (int n2 = 1; n2 <= 4; ++n2) {
                SCOPED_TRACE("T " + std::to_string(type) + ", N1 " + std::to_string(n1) + ", N2 " + std::to_string(n2));
                set_enum(t, PARAM_Agc_Type12, type);
                set_enum(t, PARAM_Dualband_UseTwoBands, n1);
                set_enum(t, PARAM_AGC2_UseTwoBands, n2);
                run_passes(t);
                const bool t2 = type == 2;
                const auto used = [&](int b) { return t2 && n2 > (b == 1 ? 0 : b == 0 ? 1 : b); };
                const bool mainRelative = t2 && n2 > 1;
                for (int b = 0; b < 4; ++b) {
                    const bool u = used(b);
                    expect_state(t, kThresholds[b], b == 1 ? State{mainRelative, mainRelative} : State{u, u},
                                 "relative threshold");
                    expect_state(t, kAttacks[b], {b == 1 || u, u}, "attack time");
                    expect_state(t, kReleaseLimits[b], {b == 1 || u, u}, "max release speed");
                    expect_state(t, kMonitors[b], {b == 1 || u, u}, "monitor");
                    expect_state(t, kWindows[b], {u, u}, "window");
                    expect_state(t, kChannelLinks[b], {u, u}, "channel linking");
                    expect_state(t, kLinksAbove[b], {b == 1 ? mainRelative : u, u}, "link above");
                    expect_state(t, kLinksBelow[b], {b == 1 ? mainRelative : u, u}, "link below");
                    const bool layout = t2 && b < n2;
                    expect_state(t, kFrequencies[b], {layout, layout}, "frequency");
                    if (kLeftSlopes[b] >= 0) expect_state(t, kLeftSlopes[b], {layout, layout}, "left slope");
                    if (kRightSlopes[b] >= 0)
                        expect_state(t, kRightSlopes[b], {layout && b < n2 - 1, layout && b < n2 - 1}, "right slope");
                }
                expect_state(t, PARAM_AGC2BASS_link_1_0, {used(0), used(0)}, "bass link");
                EXPECT_EQ(enabled(t, ID_AGC2_GRAPH), n2 > 1);
                EXPECT_EQ(enabled(t, ID_OPEN_AGC2_WINDOW_INSIDE_HALFLIFE), used(1));
                EXPECT_EQ(available(t, ID_SUBLEVEL_AGC2_BANDS_BEHAVIOR), t2);
                EXPECT_EQ(available(t, ID_SUBLEVEL_AGC2_BANDS), t2);
                EXPECT_EQ(available(t, ID_OPEN_AGC2_LEVELS3), t2 && n2 > 1);
                EXPECT_EQ(available(t, PARAM_AGC2_UseTwoBands), t2);
                EXPECT_EQ(available(t, PARAM_Dualband_UseTwoBands), !t2);
                // Both counts reach the engine whatever the type (pass 3 stores the band count too).
                EXPECT_EQ(t.engine->settings->dualbandAgc.Bands, n2);
                EXPECT_EQ(t.engine->settings->agcMultiband.band_count, n1);

                // The meters of the current levels: visible with T 1; C = N1, D = N1 - 1 there,
                // C = D = N2 with the current AGC (whose pre-AGC meter follows its switch, off).
                const int c = t2 ? n2 : n1, d = t2 ? n2 : n1 - 1;
                const bool meter[4] = {c > 1, t2 || c > 2, d > 2, d > 3};
                for (int m = 0; m < 4; ++m) {
                    expect_state(t, kMeters[m], {meter[m], meter[m]}, "meter");
                    EXPECT_EQ(visible(t, kMeters[m]), !t2) << "meter " << m + 1;
                }
                expect_state(t, ID_Agc_OutBarX_Pre, {!t2, !t2}, "pre-AGC meter");

                // The legacy bands: band 1 (with band 2) and band 3.
                for (int32_t id : {PARAM_DualbandAtt1, PARAM_DualbandDec1, PARAM_Dualband_RemoveRemainingPeaksAbove})
                    expect_state(t, id, {!t2, !t2}, "legacy band 1");
                for (int32_t id : {PARAM_DualbandAtt2, PARAM_DualbandDec2, PARAM_Dualband_RemoveRemainingPeaksAbove2})
                    expect_state(t, id, {!t2 && n1 == 3, !t2 && n1 == 3}, "legacy band 3");
                EXPECT_EQ(t.Item(PARAM_DUALBAND_BANDLABEL12)->GetDisplayText(), n1 > 1 ? "Band 1 + 2" : "Band 1");
                EXPECT_EQ(available(t, ID_OPEN_AGCMISC), !t2 && n1 > 1);
                EXPECT_EQ(shown(t, PARAM_Dualband_VeryHighsMaxRelativeVolume), n1 > 2);
                for (int32_t id : {ID_SUBLEVEL_AGC_BEHAVIOR, ID_SUBLEVEL_AGC_BANDS, ID_SUBLEVEL_AGC_LINKS,
                                   ID_SUBLEVEL_NEW_AGC_BASS, PARAM_Dualband_GatingLevel})
                    EXPECT_EQ(available(t, id), !t2) << param_id_name(id);
                for (int32_t id : {ID_SUBLEVEL_AGC_PRE, PARAM_DualbandEnabled_PRE, PARAM_AGC2_upspeed_PRE})
                    EXPECT_EQ(available(t, id), t2) << param_id_name(id);
                // The post-AGC compressor belongs to the legacy AGC: its switch is hidden and its
                // pages unavailable with the current one.
                EXPECT_EQ(shown(t, PARAM_Singleband1_on), !t2);
                for (int32_t id : {ID_SUBLEVEL_SINGLEBAND1, PARAM_Singleband1_threshold, PARAM_Singleband1_DetectionType,
                                   ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN})
                    EXPECT_EQ(available(t, id), !t2) << param_id_name(id);
            }
}

// The AGC off hides its items; the wideband meter follows the block's tracking flag.
TEST_F(AgcPasses, TheSwitchAndTheTrackingFlagGateTheMeters) {
    Tree t([](Common& c) {
        c.settings->agcCore.enabled = 1;
        c.settings->agcCore.type = 1;
        c.settings->agcMultiband.band_count = 3;
    });
    run_passes(t);
    EXPECT_FALSE(shown(t, ID_Agc_OutBar_S));
    t.engine->settings->dualbandAgc.widebandTracking.store(1);
    run_passes(t);
    EXPECT_TRUE(shown(t, ID_Agc_OutBar_S));
    EXPECT_TRUE(enabled(t, ID_Agc_OutBar_S));
    EXPECT_TRUE(enabled(t, PARAM_AGC_Wideband_Display_Label));
    set_enum(t, PARAM_Dualband_UseTwoBands, 2);
    run_passes(t);
    EXPECT_FALSE(enabled(t, ID_Agc_OutBar_S)) << "two legacy bands track no wideband level";
    set_bool(t, PARAM_DualbandEnabled, false);
    run_passes(t);
    for (int32_t id : {PARAM_Agc_Type12, ID_Agc_OutBarX_1, PARAM_DualbandDrive, PARAM_Dualband_GatingLevel,
                       PARAM_AGC2_downspeed, PARAM_Dualband_peq_on})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_TRUE(shown(t, PARAM_DualbandHear)) << "the Hear switch is shown whenever the buttons are";
    EXPECT_FALSE(visible(t, PARAM_DualbandDiff));
}

// Corrections reach the engine on the next transfer; the speed limits are shown against their
// band's times, which keep floors.
TEST_F(AgcPasses, CorrectionsAndDisplayScales) {
    Tree t([](Common& c) {
        c.settings->agcCore.enabled = 1;
        c.settings->agcCore.type = 2;
    });
    Compressor2Settings& main = *t.engine->settings->dualbandAgc.compressors[1];
    set_float(t, PARAM_AGC2_gate_threshold_hard, 2000.0f);
    set_float(t, PARAM_AGC2_gate, 1000.0f);
    set_float(t, PARAM_AGC2_sudden_jump_minimum_detection_threshold, 6.0f);
    set_float(t, PARAM_AGC2_sudden_jump_full_detection_threshold, 3.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(t.Float(PARAM_AGC2_gate)->GetValue(kValueCurrent), 2000.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_AGC2_sudden_jump_full_detection_threshold)->GetValue(kValueCurrent), 6.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(t.engine->settings->agcCore.gate, 2000.0f);
    EXPECT_FLOAT_EQ(main.sudden_jump_full_detection_threshold, 6.0f);

    for (int32_t id : kAttacks) set_float(t, id, 0.0f);
    for (int32_t id : {PARAM_AGC2BASS_upspeed, PARAM_AGC2_upspeed, PARAM_AGC2_upspeed2, PARAM_AGC2_upspeed3})
        set_float(t, id, 0.001f);
    run_passes(t);
    for (int32_t id : {PARAM_AGC2BASS_attackSpeedThreshold, PARAM_AGC2_attackSpeedThreshold,
                       PARAM_AGC2_attackSpeedThreshold2, PARAM_AGC2_attackSpeedThreshold3})
        EXPECT_FLOAT_EQ(t.Float(id)->displayScale.load(), 2500000.0f) << param_id_name(id);
    for (int32_t id : kReleaseLimits) EXPECT_FLOAT_EQ(t.Float(id)->displayScale.load(), 700000.0f) << param_id_name(id);
    // The post-AGC compressor's release time and soft release start follow its aggressiveness,
    // held at 0.01 at least.
    set_float(t, PARAM_Singleband1_TotalMultiplier, 0.005f);
    run_passes(t);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband1_upspeed)->displayScale.load(), 40.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Singleband1_brake)->displayScale.load(), 100.0f);
    // The shapes against the engine's automatic shapes: WidebandStereoPasses, for both pages of
    // the compressor kind.
}

// A changed speed redraws the relative overrides once, in whichever pass sees it first.
TEST_F(AgcPasses, AChangedSpeedRedrawsTheOverridesOnce) {
    Tree t([](Common& c) { c.settings->agcCore.type = 2; });
    run_passes(t);
    Param* fast = t.Item(PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast);
    fast->TakeChanged(0);
    set_float(t, PARAM_AGC2_upspeed, 500.0f);
    t.set.UpdateVisibility();
    EXPECT_TRUE(fast->TakeChanged(0));
    t.set.StoreToEngine();
    EXPECT_FALSE(fast->TakeChanged(0));
}

// The gates of the wideband gate speeds (current AGC) and of the post-AGC compressor.
TEST_F(AgcPasses, GateSpeedsFollowTheRmsGate) {
    Tree t([](Common& c) {
        c.settings->agcCore.enabled = 1;
        c.settings->agcCore.type = 2;
    });
    dynamic_cast<PInt*>(t.Item(PARAM_AGC2_rms_size))->SetValue(0);
    set_float(t, PARAM_AGC2_gate_threshold_hard, 2000.0f);
    run_passes(t);
    EXPECT_FALSE(available(t, PARAM_AGC2_max_gate_speed));
    EXPECT_FALSE(shown(t, PARAM_AGC2_max_gate_speed));
    EXPECT_TRUE(available(t, PARAM_AGC2_gate_speed));
    dynamic_cast<PInt*>(t.Item(PARAM_AGC2_rms_size))->SetValue(10);
    set_bool(t, PARAM_AGC2_max_gate_speed, true);
    run_passes(t);
    EXPECT_TRUE(available(t, PARAM_AGC2_max_gate_speed));
    EXPECT_FALSE(available(t, PARAM_AGC2_gate_speed));
    EXPECT_FALSE(shown(t, PARAM_AGC2_gate_speed));

    // The post-AGC compressor, analog engine, "Symmetrical RMS": the switch needs an RMS size.
    set_enum(t, PARAM_Agc_Type12, 1);
    set_enum(t, PARAM_Singleband1_Type12, 2);
    set_bool(t, PARAM_Singleband1_on, true);
    set_enum(t, PARAM_Singleband1_DetectionType, 9);
    set_float(t, PARAM_Singleband1A_gate_threshold_hard, 2000.0f);
    dynamic_cast<PInt*>(t.Item(PARAM_Singleband1A_rms_size))->SetValue(0);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_Singleband1A_rms_size));
    EXPECT_FALSE(available(t, PARAM_Singleband1A_max_gate_speed));
    EXPECT_TRUE(available(t, PARAM_Singleband1A_gate_speed));
    dynamic_cast<PInt*>(t.Item(PARAM_Singleband1A_rms_size))->SetValue(10);
    set_bool(t, PARAM_Singleband1A_max_gate_speed, true);
    run_passes(t);
    EXPECT_TRUE(available(t, PARAM_Singleband1A_max_gate_speed));
    EXPECT_FALSE(available(t, PARAM_Singleband1A_gate_speed));
    EXPECT_FALSE(shown(t, PARAM_Singleband1A_gate_speed));
    // "Peak": the block size hidden, the peak settings shown, no peak mode, no RMS size.
    set_enum(t, PARAM_Singleband1_DetectionType, 0);
    set_enum(t, PARAM_Singleband1_Type12, 1);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_Singleband1_RMS_block_size));
    EXPECT_TRUE(shown(t, PARAM_Singleband1_PEAK_base_value));
    EXPECT_FALSE(shown(t, PARAM_Singleband1A_rms_size));
    EXPECT_FALSE(available(t, PARAM_Singleband1A_peak_mode));
}

// The side chain: the parametric part in force, a band's frequency and Q shown only for an
// audible gain, the low slope group hidden in legacy mode; a curve change asks for a refresh,
// which pass 4 takes up after the copy.
TEST_F(AgcPasses, SideChainBandsAndCurveState) {
    Tree t([](Common& c) {
        c.settings->agcCore.enabled = 1;
        c.settings->agcCore.peq_on = 1;
    });
    set_enum(t, PARAM_AGC2_PEQ_on, 1);
    set_bool(t, PARAM_AGC2_PEQ_legacy, false);
    set_float(t, PARAM_AGC2_PEQ_Gain_0, 0.01f);
    set_float(t, PARAM_AGC2_PEQ_Gain_0 + 1, -0.0101f);
    set_float(t, PARAM_AGC2_PEQ_Gain_LF_SLOPE, 3.0f);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_AGC2_PEQ_Gain_0));
    EXPECT_FALSE(shown(t, PARAM_AGC2_PEQ_Frequency_0));
    EXPECT_FALSE(shown(t, PARAM_AGC2_PEQ_Q_0));
    EXPECT_TRUE(shown(t, PARAM_AGC2_PEQ_Frequency_0 + 1));
    EXPECT_TRUE(shown(t, PARAM_AGC2_PEQ_Q_0 + 1));
    EXPECT_TRUE(shown(t, PARAM_AGC2_PEQ_Q_LF_SLOPE));
    EXPECT_FALSE(t.Item(PARAM_Dualband_peq)->IsIncluded(-1)) << "the parametric bands are in force";
    const PeqSettings& table = *t.engine->settings->agc.peq->table;
    EXPECT_FLOAT_EQ(table.gains[1], -0.0101f);
    EXPECT_FLOAT_EQ(table.gains[12], 3.0f);
    EXPECT_EQ(table.mode, 1u);
    // Legacy mode hides the slope group and still stores it.
    set_bool(t, PARAM_AGC2_PEQ_legacy, true);
    set_float(t, PARAM_AGC2_PEQ_Gain_LF_SLOPE, 4.0f);
    run_passes(t);
    for (int32_t id : {PARAM_AGC2_PEQ_Gain_LF_SLOPE, PARAM_AGC2_PEQ_Frequency_LF_SLOPE, PARAM_AGC2_PEQ_Q_LF_SLOPE})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_FLOAT_EQ(table.gains[12], 4.0f);
    // Drawn by hand: the parametric part hidden, the curve counted, the bands kept.
    set_enum(t, PARAM_AGC2_PEQ_on, 0);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_AGC2_PEQ_Gain_0));
    EXPECT_FALSE(shown(t, ID_AGC2_PEQ));
    EXPECT_TRUE(t.Item(PARAM_Dualband_peq)->IsIncluded(-1));
    EXPECT_FLOAT_EQ(table.gains[1], -0.0101f);

    // A shaping change: pass 3 asks for the refresh, pass 4 takes it up after its copy.
    t.set.agcSideChainRefresh = 0;
    set_float(t, PARAM_AGC2_PEQ_Gain_HF, 2.0f);
    t.set.UpdateVisibility();
    EXPECT_EQ(t.set.agcSideChainRefresh, 2);
    t.set.StoreToEngine();
    EXPECT_EQ(t.set.agcSideChainRefresh, 1);
    // The switches take no part in the test.
    t.set.agcSideChainRefresh = 0;
    set_bool(t, PARAM_Dualband_peq_on, false);
    run_passes(t);
    EXPECT_EQ(t.set.agcSideChainRefresh, 0);
    EXPECT_FALSE(shown(t, PARAM_Dualband_peq));
}

// Every item bound to the engine from the AGC page to the post-AGC compressor's side chain,
// given a value other than its own, reaches its field with either AGC type and either post-AGC
// engine (the types decide availability only); the two items kept
// out of the engine move no byte of the audio settings.
TEST_F(AgcPasses, Pass4StoresEveryBoundItemWhateverTheType) {
    for (int type : {1, 2})
        for (int engine : {1, 2}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", post-AGC engine " + std::to_string(engine));
            Tree t([&](Common& c) {
                c.settings->agcCore.type = type;
                c.settings->singleband1.kind = engine;
            });
            const std::vector<WalkStep>& steps = t.set.WalkRecord();
            size_t first = steps.size(), last = 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                if (steps[i].id == ID_SUBLEVEL_AGC) first = i;
                if (steps[i].id == PARAM_Singleband1_peq) last = i;
            }
            ASSERT_LT(first, last);
            const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
                steps, first, last,
                [](const WalkStep& step) { return step.id == PARAM_Agc_Type12 || step.id == PARAM_Singleband1_Type12; },
                [](size_t i, int) { return 0.3 + 0.002 * double(i); });
            ASSERT_GT(wanted.size(), 250u);
            t.set.StoreToEngine();
            bound_items::expect_stored(*t.engine, wanted);

            // Two transfers without a change show which bytes move by themselves (the published
            // records' counts); the two items kept out of the engine move no other.
            const size_t size = sizeof(AudioSubchainSettings);
            std::vector<unsigned char> a(size), b(size), c(size);
            t.set.StoreToEngine();
            std::memcpy(a.data(), t.engine->settings, size);
            t.set.StoreToEngine();
            std::memcpy(b.data(), t.engine->settings, size);
            for (int32_t id : {PARAM_Singleband1_attack_compatibility_mode, PARAM_Dualband_SeparateBass_aggressive_sc_mode}) {
                auto* sw = dynamic_cast<PBool*>(t.Item(id));
                ASSERT_NE(sw, nullptr);
                sw->SetValue(!sw->GetValue(kValueCurrent));
            }
            t.set.StoreToEngine();
            std::memcpy(c.data(), t.engine->settings, size);
            for (size_t i = 0; i < size; ++i)
                if (a[i] == b[i]) {
                    EXPECT_EQ(b[i], c[i]) << "byte " << i;
                }
        }
}

}  // namespace
