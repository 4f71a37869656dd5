// Passes 3 and 4 over the first multiband compressor: what the type, the band count and the
// band settings show, enable and make available; the values the passes correct or derive; the
// coupling matrix that the block computes flowing back into the cells; the type and band count
// kept within their ranges on the way to the engine.
#include <gtest/gtest.h>

#include <cmath>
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
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/section_rows.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/matrix_writer.h"
#include "support/declared_tree.h"
#include "support/test_labels.h"

namespace {

using Tree = testsupport::DeclaredTree;
// Loops run over the full capacity and not just the bands in use, so the bands from N upwards are
// checked for being hidden and disabled too.
constexpr int kBands = MultibandSection::kBands;

class Multiband1Passes : public ::testing::Test {
protected:
    // Runs once for the whole suite, with the CPU detection before the FFT tables are set up. Keep
    // the tables alive until the last test ends: each test builds its own tree and engine on top
    // of them.
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Returns a reference into the live engine, so a read after a pass sees what that pass stored, and
// a write through it acts as if the engine side had changed the field.
MultibandSection& mb(Common& c) { return c.settings->multiband1; }

// An operator's change cycle twice over: the conditions that read later items settle.
void run_passes(Tree& t) {
    for (int i = 0; i < 2; ++i) {
        // The store comes first in each round, so the visibility pass of the same round already
        // works with the values the store delivered or corrected.
        t.set.StoreToEngine();
        t.set.UpdateVisibility();
    }
}
// Mind the names: "shown" in these tests is the item's enabled flag, not its visible flag. The
// expectations on Active and on visible are separate, and an item can be shown without being
// active or the other way round.
bool shown(Tree& t, int32_t id) { return t.Item(id)->enabled.load(); }
// Needs both the visible flag and Active. It does not look at the enabled flag that shown() reads,
// which is why a compressor that is off hides items but leaves them available.
bool available(Tree& t, int32_t id) { return t.Item(id)->visible.load() && t.Active(id); }

// The compressor on, band 0 detecting peaks and the others symmetric RMS, rows 0 and 2 of the
// coupling matrix automatic and the others set by hand.
void prepare(Common& c, int type, int bands, bool on) {
    mb(c).on = on ? 1 : 0;
    mb(c).Type12 = type;
    mb(c).Bands = bands;
    for (int k = 0; k < kBands; ++k) {
        // Detection 0 on band 0 and 9 on the others gives every tree with more than one band both
        // kinds, so rules that depend on the detection are seen in both outcomes within one case.
        mb(c).bands[k]->DetectionType = k == 0 ? 0 : 9;
        // Two automatic rows with a manual row between them: a rule that took the state of the
        // wrong row, such as the neighbour's, would fail on row 1.
        mb(c).matrixAuto[k] = k == 0 || k == 2 ? 1 : 0;
    }
}

// T in {1, 2, 3} and N in {1, 3, 9}, with the compressor on; and off at T 3 and N 9.
TEST_F(Multiband1Passes, TypeAndBandCountGiveTheShownEnabledAndAvailableStates) {
    struct Case {
        int type, bands;
        bool on;
    };
    // The counts sit on both sides of the link rules. With N 1 no link is shown, with N 3 the
    // first and the last are, and with N 9 the ones that need N > 3 appear as well. The last case
    // has the compressor off to separate the shown states from the active ones.
    const Case cases[] = {{1, 1, true}, {1, 3, true}, {1, 9, true}, {2, 1, true}, {2, 3, true},
                          {2, 9, true}, {3, 1, true}, {3, 3, true}, {3, 9, true}, {3, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " bands " + std::to_string(c.bands) +
                     (c.on ? "" : " off"));
        // Each case gets its own tree, prepared through the callback, so no shown state or
        // corrected value is carried over from the case before.
        Tree t([&](Common& e) { prepare(e, c.type, c.bands, c.on); });
        run_passes(t);
        // The expectations below are formulas over T, N and A, mixed with states read back from
        // the tree. One body thus serves all ten cases, and a rule that reads another item is
        // checked against that item's final state.
        const int T = c.type, N = c.bands;
        const bool A = c.on;
        EXPECT_EQ(shown(t, ID_MULTIBAND3_MAIN), true);
        EXPECT_EQ(shown(t, PARAM_multiband3_Hear), true);
        // Main page.
        EXPECT_EQ(shown(t, PARAM_Multiband3_link_1_0), A && N > 1);
        EXPECT_EQ(shown(t, PARAM_Multiband3_link_Nm1_N), A && N > 1);
        // With N 3 this link stays hidden while the two above are shown; it takes more than three
        // bands to bring it in.
        EXPECT_EQ(shown(t, PARAM_Multiband3_link_2_1), A && N > 3);
        // Availability depends on the type alone. With N 1 and type 1 the links are available
        // although the band count hides them.
        for (int32_t id : {PARAM_Multiband3_link_method, PARAM_Multiband3_link_1_0, PARAM_Multiband3_link_Nm2_Nm1})
            EXPECT_EQ(available(t, id), T != 3) << param_id_name(id);
        EXPECT_EQ(available(t, PARAM_Multiband3_ReleaseHoldMultiplier), T == 1);
        for (int32_t id : {ID_OPEN_Multiband4_SPEEDUP, ID_OPEN_MULTIBAND4_WIDEBAND_GATE, PARAM_Multiband4_gate,
                           ID_SUBLEVEL_MULTIBAND4_OVERVIEW, ID_SUBLEVEL_MULTIBAND4_SPECTRALBALANCE})
            EXPECT_EQ(available(t, id), T != 1) << param_id_name(id);
        for (int32_t id : {ID_SUBLEVEL_MULTIBAND3_SPEEDS, ID_SUBLEVEL_MULTIBAND3_DETECTION})
            EXPECT_EQ(available(t, id), T == 1) << param_id_name(id);
        // The retired flat response: never visible, enabled or saved.
        Param* retired = t.Item(PARAM_Multiband3_flat_frequency_response);
        // The item also stands in the long list below, where its enabled flag has to equal A. What
        // keeps it out of sight is the visible flag, so both expectations hold together.
        EXPECT_FALSE(retired->visible.load());
        EXPECT_FALSE(retired->active.load());
        EXPECT_FALSE(retired->IsSaved());
        // The main page, item by item: shown while active unless a rule says otherwise; the
        // availability and enabled calls of its pass-4 rules.
        {
            // ws is the stored value of the switch, whether or not the switch is shown. The shown
            // rules below add A themselves, while the active rules use ws alone.
            const bool HD = true, ws = get_current_bool_value(t.Item(PARAM_Multiband3_wavessquared));
            const bool ffr = get_current_float_value(t.Item(PARAM_Multiband3_flat_frequency_response_new)) > 0.0f;
            const auto regular = [&](int32_t id) { return t.Float(id)->IsRegularValue(); };
            // Shown rules look at another item through this helper, active rules through regular
            // alone. With the compressor off a regular value fails here and passes there, so the
            // dependent item is hidden yet stays active.
            const auto shown_regular = [&](int32_t id) { return shown(t, id) && regular(id); };
            const bool coupling = get_current_float_value(t.Item(PARAM_Multiband3_band_coupling)) > 0.0f;
            const bool speech = shown(t, PARAM_VoiceDetection_On) && get_current_bool_value(t.Item(PARAM_VoiceDetection_On));
            // Either gate item is enough. The shown flags are left out on purpose, because this
            // serves an availability rule.
            const bool gated = regular(PARAM_Multiband4_gate_threshold_hard) || regular(PARAM_Multiband4_gate);
            // These items follow the on switch and nothing else: neither the type nor the band
            // count may change their shown state, even where it changes their availability.
            for (int32_t id :
                 {ID_OPEN_MULTIBAND3_BANDSETTINGS, ID_OPEN_MULTIBAND3_BANDSETTINGS4, ID_OPEN_MULTIBAND3_MAIN,
                  ID_OPEN_MULTIBAND3_MISC, ID_OPEN_MULTIBAND3_MISC_MORE, ID_OPEN_MULTIBAND3_QUICKADJUST,
                  PARAM_Multiband3_DensityDrive, PARAM_Multiband3_TotalMultiplier, ID_OPEN_Multiband4_SPEEDUP,
                  ID_OPEN_Multiband4_COMPATIBILITY_MORE, PARAM_Multiband4_allow_SPEEDUP,
                  PARAM_Multiband4_symmetric_release_threshold_autopow2, ID_OPEN_MB3_SPEECH,
                  ID_OPEN_MULTIBAND3_MAINLEVELS, PARAM_Multiband3_Drive, PARAM_Multiband3_Amplification,
                  PARAM_Multiband3_AttackMultiplier, PARAM_Multiband3_ReleaseMultiplier,
                  PARAM_Multiband3_ReleaseHoldMultiplier, PARAM_MULTIBAND3_HIDEMEDIAN, ID_OPEN_MULTIBAND3_CFBD,
                  PARAM_MULTIBAND3_compensate_for_band_distance, ID_OPEN_Multiband3_Emphasis,
                  PARAM_Multiband3_Preemphasis, ID_OPEN_MULTIBAND3_NOFBANDS, PARAM_Multiband3_Bands,
                  ID_OPEN_MULTIBAND3_FLATNESS, PARAM_Multiband3_flat_frequency_response, PARAM_Multiband3_wavessquared,
                  ID_OPEN_Multiband3_Compatibility, ID_OPEN_MULTIBAND4_WIDEBAND_GATE, ID_OPEN_MULTIBAND4_GATE_SPEED,
                  PARAM_Multiband4_gate_threshold_hard, PARAM_Multiband4_gate, ID_OPEN_MULTIBAND3_LINKING_COUPLING,
                  ID_OPEN_MULTIBAND3_COUPLING, PARAM_Multiband3_band_coupling, ID_OPEN_MULTIBAND3_LINKING,
                  PARAM_Multiband3_link_method, ID_OPEN_MULTIBAND3_OVERVIEW, ID_MULTIBAND4_OVERVIEW,
                  ID_OPEN_MULTIBAND3_BANDMIX})
                EXPECT_EQ(shown(t, id), A) << param_id_name(id);
            // The switch itself must stay shown while the compressor is off, otherwise nobody
            // could turn it on again.
            EXPECT_EQ(shown(t, PARAM_multiband3_on), true);
            EXPECT_EQ(shown(t, PARAM_Multiband3_voice_link_1_0), A && speech);
            // The active counterpart further down asks for a regular value and does not care about
            // A, so with the compressor off the limit is hidden but may still be active.
            EXPECT_EQ(shown(t, PARAM_Multiband3_Preemphasis_upto), A && shown_regular(PARAM_Multiband3_Preemphasis));
            EXPECT_EQ(shown(t, PARAM_Multiband3_flat_frequency_response_new), A && !ws);
            // The second term carries the on state: the wavessquared switch is shown exactly when
            // A holds, so this item disappears with the compressor even if ws is set.
            EXPECT_EQ(shown(t, PARAM_Multiband3_protect_weird_shapes), ws && shown(t, PARAM_Multiband3_wavessquared));
            EXPECT_EQ(shown(t, PARAM_Multiband4__compatibility_skip_flat_frequency), A && !ws && ffr);
            // A does not appear, but it is implied: both gate items are themselves hidden while
            // the compressor is off, and a hidden item fails shown_regular.
            EXPECT_EQ(shown(t, PARAM_Multiband4_gate_speed),
                      shown_regular(PARAM_Multiband4_gate_threshold_hard) || shown_regular(PARAM_Multiband4_gate));
            for (int32_t id : {PARAM_Multiband3_band_coupling_only_pull_down, PARAM_Multiband3_loosen_lowest,
                               PARAM_Multiband3_loosen_highest}) {
                // Two different questions about one item: the shown state needs a coupling above
                // 0, the active state on the next line just a regular value. Keep them apart when
                // changing either rule.
                EXPECT_EQ(shown(t, id), A && coupling) << param_id_name(id);
                EXPECT_EQ(t.Active(id), regular(PARAM_Multiband3_band_coupling)) << param_id_name(id);
            }
            EXPECT_EQ(shown(t, PARAM_Multiband3_link_Nm2_Nm1), A && N > 3);
            for (int32_t id : {ID_OPEN_Multiband4_SPEEDUP, ID_OPEN_MULTIBAND4_WIDEBAND_GATE,
                               PARAM_Multiband4_gate_threshold_hard, ID_SUBLEVEL_MULTIBAND4_OVERVIEW})
                EXPECT_EQ(available(t, id), T != 1) << param_id_name(id);
            for (int32_t id : {PARAM_Multiband4_allow_SPEEDUP, PARAM_Multiband4_symmetric_release_threshold_autopow2})
                EXPECT_EQ(available(t, id), T != 1) << param_id_name(id);
            EXPECT_EQ(available(t, PARAM_Multiband4__compatibility_skip_flat_frequency), T != 1 && !ws && ffr);
            // Unlike the shown rule for the same item, this uses the values without their shown
            // flags, so the speed remains available with the compressor off.
            EXPECT_EQ(available(t, PARAM_Multiband4_gate_speed), T != 1 && gated);
            EXPECT_EQ(t.Active(PARAM_Multiband3_Preemphasis_upto), regular(PARAM_Multiband3_Preemphasis));
            EXPECT_EQ(t.Active(PARAM_Multiband3_flat_frequency_response_new), !ws);
            for (int32_t id : {PARAM_Multiband3_link_method, PARAM_Multiband3_link_1_0, PARAM_Multiband3_link_2_1,
                               PARAM_Multiband3_link_Nm2_Nm1, PARAM_Multiband3_link_Nm1_N})
                EXPECT_EQ(available(t, id), T != 3) << param_id_name(id);
            // Per-band items have consecutive ids, so band b is reached as the band 0 id plus b.
            // The loops below depend on this throughout; an id inserted between two bands would
            // shift the ones after it.
            for (int b = 0; b < kBands; ++b) {
                EXPECT_EQ(shown(t, PARAM_Multiband3_monitor_band0 + b), A && b < N && HD) << b;
                // The active state follows the band count alone. With N 3 and the compressor off,
                // bands 0 to 2 are active but hidden, and the bands from 3 up are neither.
                EXPECT_EQ(t.Active(PARAM_Multiband3_monitor_band0 + b), b < N) << b;
            }
        }
        for (int32_t id : {ID_SUBLEVEL_MULTIBAND3_SPEEDS, ID_SUBLEVEL_MULTIBAND3_LEVELS, ID_SUBLEVEL_MULTIBAND3_BEHAVIOR,
                           ID_SUBLEVEL_MULTIBAND3_BURST})
            EXPECT_EQ(available(t, id), T == 1) << param_id_name(id);
        for (int32_t id : {ID_SUBLEVEL_MULTIBAND4_ATTACK, ID_SUBLEVEL_MULTIBAND4_RELEASE, ID_SUBLEVEL_MULTIBAND4_DYNAMIC})
            EXPECT_EQ(available(t, id), T != 1) << param_id_name(id);
        for (int32_t id : {ID_OPEN_MULTIBAND3_NONSTANDARDATTACK, ID_OPEN_MULTIBAND3_MORE_BURST}) {
            // The type decides the active state and the on switch the shown state, so for types 2
            // and 3 these headings are shown but not active.
            EXPECT_EQ(t.Active(id), T == 1) << param_id_name(id);
            EXPECT_EQ(shown(t, id), A) << param_id_name(id);
        }
        // The two dynamic headings exclude each other: this one belongs to type 3, the next to
        // type 2, and type 1 activates neither.
        EXPECT_EQ(t.Active(ID_OPEN_DYNAMIC_COMPRESSOR), T == 3);
        EXPECT_EQ(t.Active(ID_MULTIBAND4_DYNAMIC), T == 2);
        EXPECT_EQ(t.Active(ID_MULTIBAND3_GRAPH), N > 1);
        for (int k = 0; k < kBands; ++k) {
            SCOPED_TRACE("band " + std::to_string(k));
            // U is a band in use, E the shown state of an advanced item and A3 its active state
            // where type 3 drops it. For band 2 of 3 with the compressor on, type 2 gives E and A3
            // true, type 3 gives E true and A3 false, and type 1 gives both false.
            const bool U = k < N, old = T == 1, E = A && U && !old, A3 = U && !old && T != 3;
            EXPECT_EQ(shown(t, ID_Multiband3_OutBar_band0 + k), A && U);
            EXPECT_EQ(t.Active(ID_Multiband3_OutBar_band0 + k), U);
            EXPECT_EQ(shown(t, PARAM_Multiband3_monitor_band0 + k), A && U);
            // Classic pages.
            EXPECT_EQ(shown(t, PARAM_Multiband3_ratio_band0 + k), A && U);
            EXPECT_EQ(t.Active(PARAM_Multiband3_brake_band0 + k), U && old);
            EXPECT_EQ(shown(t, PARAM_Multiband3_attack_gamma_band0 + k), A && U && old);
            EXPECT_EQ(t.Active(PARAM_Multiband3_clip_band0 + k), U);
            EXPECT_EQ(t.Active(PARAM_Multiband3_ratio_progressive_band0 + k), U && !old);
            // Classic pages, every family: M the maximum ratio shown and above the ratio, P and Q
            // the progressive switches on, L the band limiting (a limiter that follows the
            // compressor limits only with a real or symmetric RMS detection over a window).
            {
                // A switch counts as on only while it is shown. A value left on in a hidden switch
                // must not bring its dependents into view.
                const auto on = [&](int32_t id) { return shown(t, id) && get_current_bool_value(t.Item(id)); };
                const auto value = [&](int32_t id) { return get_current_float_value(t.Item(id)); };
                // M reads whether the maximum is shown, that state reads P, and P in turn needs
                // its own switch shown, which depends on M. The three rules form a loop, so the
                // expectations compare final states of the tree and don't predict them from the
                // prepared values.
                const bool M = shown(t, PARAM_Multiband3_ratio_band0_max + k) &&
                               value(PARAM_Multiband3_ratio_band0_max + k) > value(PARAM_Multiband3_ratio_band0 + k);
                const bool P = on(PARAM_Multiband3_ratio_progressive_band0 + k);
                const bool Q = on(PARAM_Multiband3_ratio_progressive_UPDATED_band0 + k);
                const int64_t det = get_current_int_value(t.Item(PARAM_Multiband3_DetectionType_band0 + k));
                // With limiter type 2 a band on detection 0 does not limit, whatever its RMS size,
                // and a band on detection 9 limits if its size is above 0. With another limiter
                // type L is true regardless of the detection.
                const bool L = get_current_int_value(t.Item(PARAM_Multiband4_legacy_limiter_band0 + k)) != 2 ||
                               ((det == 5 || det == 6 || det == 9) &&
                                get_current_int_value(t.Item(PARAM_Multiband3_rms_size_band0 + k)) > 0);
                // Checks the shown and the active flag in one call. The id name in the message
                // matters because most calls come from loops over many ids and bands.
                const auto state = [&](int32_t id, bool wantShown, bool wantEnabled) {
                    EXPECT_EQ(shown(t, id), wantShown) << param_id_name(id);
                    EXPECT_EQ(t.Active(id), wantEnabled) << param_id_name(id);
                };
                state(PARAM_Multiband3_ratio_progressive_band0 + k, M && A && U, !old && U);
                // No condition at all: this switch stays shown on every band, also on bands not in
                // use and with the compressor off.
                EXPECT_TRUE(shown(t, PARAM_Multiband3_ratio_progressive_UPDATED_band0 + k));
                // Q takes the maximum out of the loop described at M: with Q on it stays shown
                // whatever P says. With Q off, P being on hides it.
                state(PARAM_Multiband3_ratio_band0_max + k, A && U && (Q || !P), !old && U);
                state(PARAM_Multiband3_ratio_band0_max_at + k, M && A && U && !P, !old && U);
                for (int32_t id : {PARAM_Multiband3_ratio_band0, PARAM_Multiband3_downspeed_band0,
                                   PARAM_Multiband3_upspeed_band0, PARAM_Multiband3_threshold_band0,
                                   PARAM_Multiband3_knee_band0, PARAM_Multiband3_gate_band0,
                                   PARAM_Multiband3_amplification_out_band0})
                    state(id + k, A && U, U);
                // Brake and clip release are shown for all types but active for type 1 only. The
                // shown rule must not take over the type condition.
                state(PARAM_Multiband3_brake_band0 + k, A && U, U && old);
                state(PARAM_Multiband3_clip_release_band0 + k, A && U, U && old);
                // L affects the shown state alone. A band whose limiter does not limit hides the
                // clip level, but the item stays active as long as the band is in use.
                state(PARAM_Multiband3_clip_band0 + k, A && U && L, U);
                state(PARAM_Multiband3_limit_before_compress_band0 + k,
                      shown(t, PARAM_Multiband3_clip_band0 + k) && t.Float(PARAM_Multiband3_clip_band0 + k)->IsRegularValue(),
                      U);
                // Items of type 1 alone: unlike the brake above, they are hidden for the other
                // types as well as inactive.
                for (int32_t id : {PARAM_Multiband3_attack_gamma_band0, PARAM_Multiband3_release_gamma_band0,
                                   PARAM_Multiband3_up_travel_factor_band0, PARAM_Multiband3_continuous_release_band0,
                                   PARAM_Multiband3_fast_attack_on_band0})
                    state(id + k, A && old && U, old && U);
                EXPECT_EQ(shown(t, PARAM_Multiband3_attack_compatibility_mode_band0 + k), A && old && U);
                EXPECT_FALSE(t.Item(PARAM_Multiband3_attack_compatibility_mode_band0 + k)->IsSaved());
                // The switch is shown on type 1 bands in use with the compressor on, so burst
                // implies all three. The four dependents can therefore be shown by burst alone,
                // while their active state ignores the switch.
                const bool burst = on(PARAM_Multiband3_fast_attack_on_band0 + k);
                for (int32_t id : {PARAM_Multiband3_fast_attack_ratio_band0, PARAM_Multiband3_fast_attack_faster_band0,
                                   PARAM_Multiband3_fast_release_faster_band0,
                                   PARAM_Multiband3_fast_enable_minimum_drop_band0})
                    state(id + k, burst, old && U);
            }
            // Attack, release and dynamic pages, every family (the enabled states the closing
            // step sets are checked there).
            {
                const auto shown_regular = [&](int32_t id) { return shown(t, id) && t.Float(id)->IsRegularValue(); };
                const auto state = [&](int32_t id, bool wantShown, bool wantEnabled) {
                    EXPECT_EQ(shown(t, id), wantShown) << param_id_name(id);
                    EXPECT_EQ(t.Active(id), wantEnabled) << param_id_name(id);
                };
                // a differs from A3 by type 3: an item checked against a stays active for types 2
                // and 3, one checked against A3 for type 2 alone.
                const bool a = U && !old;
                const int64_t det = get_current_int_value(t.Item(PARAM_Multiband3_DetectionType_band0 + k));
                for (int32_t id : {PARAM_Multiband4_attackSpeedThreshold_band0, PARAM_Multiband4_attackResistance_band0,
                                   PARAM_Multiband4_releaseSpeedThreshold_band0,
                                   PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band0,
                                   PARAM_Multiband4_releaseResistance_band0,
                                   PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0})
                    state(id + k, E, A3);
                // Detection 10 hides this item but does not deactivate it, so the band's detection
                // enters the first argument and not the second.
                state(PARAM_Multiband4_peak_mode_attack_speedup_band0 + k, E && det != 10, A3);
                // These two keep their active state for type 3, in contrast to the group above
                // that loses it.
                for (int32_t id : {PARAM_Multiband4_release_hold_band0, PARAM_Multiband4_nonlinearRelease_band0})
                    state(id + k, E, a);
                for (int32_t id : {PARAM_Multiband4_attackResistance_AutoFix_band0, PARAM_Multiband4_releaseResistance_AutoFix_band0})
                    EXPECT_EQ(shown(t, id + k), E) << param_id_name(id);
                // The limits work as parents: a let-through or temperature item is shown while the
                // band's own speed threshold is shown and regular. Their active states depend on
                // all bands and are checked after the flags have been gathered.
                const bool attackLimit = shown_regular(PARAM_Multiband4_attackSpeedThreshold_band0 + k);
                const bool releaseLimit = shown_regular(PARAM_Multiband4_releaseSpeedThreshold_band0 + k);
                const bool D = shown_regular(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k);
                for (int32_t id : {PARAM_Multiband4_attackSpeedLetThrough_band0,
                                   PARAM_Multiband4_attack_oil_temperature_rise_speed_band0})
                    EXPECT_EQ(shown(t, id + k), attackLimit) << param_id_name(id);
                for (int32_t id : {PARAM_Multiband4_releaseSpeedLetThrough_band0,
                                   PARAM_Multiband4_release_oil_temperature_rise_speed_band0})
                    EXPECT_EQ(shown(t, id + k), releaseLimit) << param_id_name(id);
                // A chain of two steps: D shows the relative override, and a regular value in that
                // override shows its threshold. Turning D off therefore hides both levels.
                EXPECT_EQ(shown(t, PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0 + k),
                          shown_regular(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + k));
                EXPECT_EQ(shown(t, PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0 + k),
                          shown_regular(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + k));
                for (int32_t id : {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
                                   PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
                                   PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0})
                    EXPECT_EQ(shown(t, id + k), D) << param_id_name(id);
            }
            // Advanced pages.
            EXPECT_EQ(shown(t, PARAM_Multiband4_attackSpeedThreshold_band0 + k), E);
            EXPECT_EQ(t.Active(PARAM_Multiband4_attackSpeedThreshold_band0 + k), A3);
            EXPECT_EQ(t.Active(PARAM_Multiband4_release_hold_band0 + k), U && !old);
            EXPECT_EQ(t.Active(PARAM_Multiband4_nonlinearRelease_band0 + k), U && !old);
            EXPECT_EQ(t.Active(PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band0 + k), A3);
            // The drop protection switches are shown for type 3 on every band, also while the
            // compressor is off (the factory bands adjust no speed dynamically, so no other type
            // shows them); their thresholds are enabled on the bands in use.
            EXPECT_EQ(shown(t, PARAM_Multiband4_sudden_drop_protection_band0 + k), T == 3);
            EXPECT_EQ(t.Active(PARAM_Multiband4_sudden_drop_protection_band0 + k), U && !old);
            if (T == 3) {
                // For type 3 the thresholds depend on the band count alone. For type 2 they also
                // depend on the flag SD, which is gathered over the bands further down, so that
                // case is left to the later loop.
                EXPECT_EQ(t.Active(PARAM_Multiband4_sdp_threshold_band0 + k), U);
            }
            // Symmetric RMS (all bands but band 0) shows the release distance and the RMS size.
            EXPECT_EQ(shown(t, PARAM_Multiband3_max_release_speedup_band0 + k), E && k > 0);
            // Band 0 detects peaks, so for type 2 it hides the RMS size; type 3 shows the size
            // whatever the detection.
            EXPECT_EQ(shown(t, PARAM_Multiband3_rms_size_band0 + k), E && (k > 0 || T == 3));
            EXPECT_EQ(shown(t, PARAM_Multiband4_peak_mode_band0 + k), E && k > 0);
            // Bands page.
            if (k <= 7) {
                // The last band in use has no neighbour to its right: with N 3 the slope is shown
                // for bands 0 and 1 and hidden for band 2. The guard above stops at band 7 so that
                // the id does not run past the bands checked for this item.
                EXPECT_EQ(shown(t, PARAM_Multiband3_steepness_right_band0 + k), A && U && k < N - 1);
            }
            EXPECT_EQ(t.Active(PARAM_Multiband3_Freq_band0 + k), U);
            // Detection and non-standard tweaks: band 0 detects peaks.
            EXPECT_EQ(t.Active(PARAM_Multiband3_DetectionType_band0 + k), U && T != 3);
            // The two rows split by detection: band 0 with detection 0 shows the peak items, the
            // other bands with detection 9 show the RMS block size, and neither appears outside
            // type 1.
            EXPECT_EQ(shown(t, PARAM_Multiband3_PEAK_base_value_band0 + k), A && U && old && k == 0);
            EXPECT_EQ(shown(t, PARAM_Multiband3_RMS_block_size_band0 + k), A && U && old && k > 0);
            // Matrix: rows 0 and 2 automatic hide their cells and normalize switches.
            const bool automatic = k == 0 || k == 2;
            for (int j = 0; j < kBands; ++j) {
                // Matrix ids advance by 10 for each row and by 1 for each column, so the cell of
                // row 2 and column 3 is the base plus 23. Using kBands as the row step would land
                // on the wrong cells.
                const int32_t cell = PARAM_Multiband3_BandCouplingMatrix_1_1 + 10 * k + j;
                // Both the row's band and the column's band must be in use. An automatic row hides
                // its cells but leaves them active, so the automatic flag belongs to the next
                // check alone.
                EXPECT_EQ(t.Active(cell), U && j < N) << j;
                EXPECT_EQ(shown(t, cell), A && U && j < N && !automatic) << j;
            }
            EXPECT_EQ(shown(t, PARAM_Multiband3_BandCouplingMatrix_Norm_1 + k), A && U && !automatic);
            // The scale depends on the type and on nothing else, so it is checked for bands not in
            // use and for the compressor being off as well.
            EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_threshold_stop_band0 + k)->displayScale.load(),
                            T == 3 ? 0.2512f : 1.0f);
        }
        // Gate, levels, limit, sound, behaviour and level-drop pages, every family; then the
        // closing step from the any-band flags.
        {
            const auto shown_regular = [&](int32_t id) { return shown(t, id) && t.Float(id)->IsRegularValue(); };
            const auto regular = [&](int32_t id) { return t.Float(id)->IsRegularValue(); };
            const auto on = [&](int32_t id) { return shown(t, id) && get_current_bool_value(t.Item(id)); };
            const auto value = [&](int32_t id) { return get_current_float_value(t.Item(id)); };
            const auto state = [&](int32_t id, bool wantShown, bool wantEnabled) {
                EXPECT_EQ(shown(t, id), wantShown) << param_id_name(id);
                EXPECT_EQ(t.Active(id), wantEnabled) << param_id_name(id);
            };
            // This engine setting keeps the automatic-fix switches active even when every band has
            // the fix on; it is read from the tree and not assumed to be off.
            const bool FD = t.engine->engineSettings.forceShowDeprecated != 0;
            // Each flag says whether at least one band in use meets a condition. The rules of the
            // closing step use them to activate an item on all bands in use as soon as a single
            // band needs it.
            bool AR = false, AF = false, RR = false, RF = false, DR = false, GA = false, PK = false, RS = false,
                 SD = false;
            const auto det_of = [&](int k) { return get_current_int_value(t.Item(PARAM_Multiband3_DetectionType_band0 + k)); };
            // The drop protection has a use when the band changes its speed dynamically and its
            // slow override is above 0. Both items must also be shown, so this is false while the
            // compressor is off.
            const auto drop_dynamic = [&](int k) {
                const int32_t slow = PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + k;
                return shown_regular(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k) &&
                       shown(t, slow) && value(slow) > 0.0f;
            };
            for (int k = 0; k < kBands; ++k) {
                // Bands not in use do not contribute, and for type 1 no band does, so all nine
                // flags stay false there and every rule built on them comes out false.
                if (!(k < N && T != 1)) continue;
                const int64_t det = det_of(k);
                AR = AR || regular(PARAM_Multiband4_attackSpeedThreshold_band0 + k);
                // Set when some band in use has the fix switched off. With the fix on everywhere,
                // AF stays false and the switch is inactive unless FD holds. RF does the same for
                // the release.
                AF = AF || !get_current_bool_value(t.Item(PARAM_Multiband4_attackResistance_AutoFix_band0 + k));
                RR = RR || regular(PARAM_Multiband4_releaseSpeedThreshold_band0 + k);
                RF = RF || !get_current_bool_value(t.Item(PARAM_Multiband4_releaseResistance_AutoFix_band0 + k));
                // Type 3 is left out of this flag, unlike the flags around it, so DR is false for
                // types 1 and 3.
                DR = DR || (T != 3 && regular(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k));
                GA = GA || regular(PARAM_Multiband4_gate_threshold_hard_band0 + k) || regular(PARAM_Multiband3_gate_band0 + k);
                // For type 2 with N 1 the one band has detection 0 and PK stays false; with N 3
                // bands 1 and 2 have detection 9 and set it.
                PK = PK || (det != 0 && det != 10);
                RS = RS || det == 5 || det == 6;
                SD = SD || (shown_regular(PARAM_Multiband4_releaseSpeedThreshold_band0 + k) && drop_dynamic(k) &&
                            get_current_bool_value(t.Item(PARAM_Multiband4_sudden_drop_protection_band0 + k)));
            }
            // A second loop is needed because the flags must be complete first: a condition met by
            // the last band in use changes what band 0 is expected to be.
            for (int k = 0; k < kBands; ++k) {
                SCOPED_TRACE("advanced band " + std::to_string(k));
                const bool U = k < N, a = U && T != 1, E = A && a, A3 = a && T != 3, t3 = T != 3;
                const int64_t det = det_of(k);
                // GR is this band's own gate, GA above the gate of any band. The shown states use
                // GR and the active states GA, so a band without a gate may have an active but
                // hidden gate speed.
                const bool GR = regular(PARAM_Multiband4_gate_threshold_hard_band0 + k) || regular(PARAM_Multiband3_gate_band0 + k);
                const bool RM = shown(t, PARAM_Multiband3_rms_size_band0 + k) &&
                                get_current_int_value(t.Item(PARAM_Multiband3_rms_size_band0 + k)) > 0;
                const bool MT = shown_regular(PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band0 + k) &&
                                shown_regular(PARAM_Multiband4_gate_target_max_speed_db_per_second_band0 + k);
                state(PARAM_Multiband4_gate_threshold_hard_band0 + k, E, a);
                state(PARAM_Multiband4_max_gate_speed_band0 + k, RM && GR && E, a && t3 && GA);
                // The plain speed and the maximum-speed switch replace each other: while the
                // switch is shown and on, the speed is hidden. Its active state is the same as the
                // switch's and does not follow it.
                state(PARAM_Multiband4_gate_speed_band0 + k, GR && E && !on(PARAM_Multiband4_max_gate_speed_band0 + k),
                      a && t3 && GA);
                state(PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band0 + k, E, a);
                state(PARAM_Multiband4_gate_target_max_speed_db_per_second_band0 + k, E, a);
                // The target level and the hold speed need both target speeds to be shown and
                // regular; one alone shows neither. Their active state does not depend on this.
                state(PARAM_Multiband4_gate_target_level_band0 + k, MT, a);
                state(PARAM_Multiband4_gate_move_to_target_hold_speed_seconds_band0 + k, MT, a);
                // Density drive and the threshold stop are shown on type 1 bands too, although a
                // makes them inactive there.
                state(PARAM_Multiband4_DensityDrive_band0 + k, A && U, a);
                state(PARAM_Multiband3_threshold_stop_band0 + k, A && U, a);
                state(PARAM_Multiband4_legacy_limiter_band0 + k, E, a);
                state(PARAM_Multiband4_limit_speed_band0 + k, shown_regular(PARAM_Multiband3_clip_band0 + k), a);
                state(PARAM_Multiband4_clip_instead_band0 + k, E, a);
                state(PARAM_Multiband4_clip_soft_band0 + k, shown_regular(PARAM_Multiband4_clip_instead_band0 + k), a);
                state(PARAM_Multiband4_feedback_pow2_band0 + k, E, A3);
                state(PARAM_Multiband3_rms_size_band0 + k, E && (det == 5 || det == 6 || det == 9 || T == 3), a);
                // The shown state asks this band's detection, the active state whether any band
                // has one that is neither 0 nor 10. For type 2 with several bands, band 0 is thus
                // active but hidden.
                state(PARAM_Multiband4_peak_mode_band0 + k, E && det != 0 && det != 10, a && t3 && PK);
                for (int32_t id : {PARAM_Multiband4_itu1770_bass_band0, PARAM_Multiband4_lookahead_band0,
                                   PARAM_Multiband4_window_band0, PARAM_Multiband4_channel_linking_band0,
                                   PARAM_Multiband4_lowpass_filter_start_band0})
                    state(id + k, E, a);
                state(PARAM_Multiband3_max_release_speedup_band0 + k, E && (det == 9 || det == 10), A3);
                // RS needs detection 5 or 6 on a band in use. The prepared detections are 0 and 9,
                // so neither of them activates these items.
                for (int32_t id : {PARAM_Multiband4_covfefe_band0, PARAM_Multiband4_rms_allow_fast_s_db_band0})
                    state(id + k, E && (det == 5 || det == 6), a && t3 && RS);
                // Either source is enough, and each must be shown as well as regular. The active
                // state leaves both out.
                state(PARAM_Multiband4_keep_sum_of_channels_constant_band0 + k,
                      shown_regular(PARAM_Multiband3_channel_separation_band0 + k) ||
                          shown_regular(PARAM_Multiband4_channel_linking_band0 + k),
                      a);
                const bool S = on(PARAM_Multiband4_sudden_drop_protection_band0 + k);
                state(PARAM_Multiband4_sudden_drop_protection_band0 + k,
                      (shown_regular(PARAM_Multiband4_releaseSpeedThreshold_band0 + k) && drop_dynamic(k)) || T == 3, a);
                // For type 3 these are active without SD, while the speed-up below still needs SD.
                // Merging the two checks would lose that difference.
                for (int32_t id : {PARAM_Multiband4_sdp_threshold_band0, PARAM_Multiband4_sdp_threshold_end_band0,
                                   ID_Multiband4_OUT_SDP_band0})
                    state(id + k, S, a && (T == 3 || SD));
                state(PARAM_Multiband4_sdp_speedup_band0 + k, S, a && SD);
                // The closing step's other items (their shown states are checked above).
                for (int32_t id : {PARAM_Multiband4_attackSpeedLetThrough_band0,
                                   PARAM_Multiband4_attack_oil_temperature_rise_speed_band0})
                    EXPECT_EQ(t.Active(id + k), a && AR) << param_id_name(id);
                EXPECT_EQ(t.Active(PARAM_Multiband4_attackResistance_AutoFix_band0 + k), a && t3 && (AF || FD));
                // The release items drop type 3 through t3. The attack pair above has no such
                // term, so for type 3 it can stay active when AR is set.
                for (int32_t id : {PARAM_Multiband4_releaseSpeedLetThrough_band0,
                                   PARAM_Multiband4_release_oil_temperature_rise_speed_band0})
                    EXPECT_EQ(t.Active(id + k), a && t3 && RR) << param_id_name(id);
                EXPECT_EQ(t.Active(PARAM_Multiband4_releaseResistance_AutoFix_band0 + k), a && t3 && (RF || FD));
                for (int32_t id : {PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0,
                                   PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0,
                                   PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
                                   PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
                                   PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0})
                    EXPECT_EQ(t.Active(id + k), a && t3 && DR) << param_id_name(id);
            }
            for (int32_t id : {ID_SUBLEVEL_MULTIBAND4_GATE, ID_SUBLEVEL_MULTIBAND4_LEVELS, ID_SUBLEVEL_MULTIBAND4_LIMIT,
                               ID_SUBLEVEL_MULTIBAND4_SOUND, ID_SUBLEVEL_MULTIBAND4_BEHAVIOR, ID_SUBLEVEL_MULTIBAND4_SDR,
                               ID_MULTIBAND4_SDR})
                EXPECT_EQ(available(t, id), T != 1) << param_id_name(id);
            for (int32_t id : {ID_MULTIBAND4_MOVE_TO_TARGET, ID_SUBLEVEL_MULTIBAND4_SDR_MORE})
                EXPECT_EQ(t.Active(id), T != 1) << param_id_name(id);
            EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND4_MORE_ATTACK_OIL), T != 3 && RR);
            // RR is gathered for types other than 1, so for type 1 the bracket is false. The whole
            // condition thus comes down to type 2.
            EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND4_MORE_RELEASE_SPEEDUP), (RR || T != 1) && T != 3);
            EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND4_MORE_DETECTION_PEAK), T != 3 && PK);
        }
        // Bands, spectral balance, coupling matrix switches, detection and non-standard tweaks,
        // every family.
        {
            const auto on = [&](int32_t id) { return shown(t, id) && get_current_bool_value(t.Item(id)); };
            const auto state = [&](int32_t id, bool wantShown, bool wantEnabled) {
                EXPECT_EQ(shown(t, id), wantShown) << param_id_name(id);
                EXPECT_EQ(t.Active(id), wantEnabled) << param_id_name(id);
            };
            // W serves the shown rule and Wv the active rule for the same items. With the
            // compressor off the switch is hidden, so W is false while Wv keeps the stored value.
            const bool W = on(PARAM_Multiband3_wavessquared);
            const bool Wv = get_current_bool_value(t.Item(PARAM_Multiband3_wavessquared));
            const bool SB = on(PARAM_Multiband4_compress2_spectral_balance_on);
            // Says whether spectral balance applies to band k. The on switch is tied to band 0, so
            // it is active for types 2 and 3 with any count tested here.
            const auto SA = [&](int k) { return k < N && T != 1; };
            state(PARAM_Multiband4_compress2_spectral_balance_on, A && SA(0), SA(0));
            // Active from two bands on, since it is tied to band 1. The shown state follows the on
            // switch, so with N 1 it can be shown without being active.
            state(PARAM_Multiband4_compress2_spectral_balance_smoothstart, SB, SA(1));
            EXPECT_EQ(shown(t, ID_MULTIBAND4_MAIN_SPECTRALBALANCE2), SB);
            for (int k = 0; k < kBands; ++k) {
                SCOPED_TRACE("layout band " + std::to_string(k));
                const bool U = k < N, C = T == 1 && U;
                const int64_t det = get_current_int_value(t.Item(PARAM_Multiband3_DetectionType_band0 + k));
                state(PARAM_Multiband3_Freq_band0 + k, A && U, U);
                state(ID_Multiband3_Label_band0 + k, A && U, U);
                // The mirror of the right slope: band 0 has no neighbour to its left, so the check
                // starts at band 1.
                if (k >= 1) state(PARAM_Multiband3_steepness_left_band0 + k, A && U, U);
                state(PARAM_Multiband3_wavessquaredvalue_band0 + k, A && U && W, U && Wv);
                for (int32_t id : {PARAM_Multiband4_compress2_spectral_balance_threshold_0,
                                   PARAM_Multiband4_compress2_spectral_balance_slope_0,
                                   PARAM_Multiband4_compress2_spectral_balance_power_0})
                    state(id + k, A && SA(k) && SB, SA(k));
                const int32_t automatic = PARAM_Multiband3_BandCouplingMatrix_Auto_1 + k;
                state(automatic, A && U, U);
                // An automatic row hides this switch, as checked earlier, but does not deactivate
                // it; hence U alone.
                EXPECT_EQ(t.Active(PARAM_Multiband3_BandCouplingMatrix_Norm_1 + k), U);
                state(PARAM_Multiband3_channel_separation_band0 + k, A && U, U);
                // The detection stays shown for type 3 although the type deactivates it.
                EXPECT_EQ(shown(t, PARAM_Multiband3_DetectionType_band0 + k), A && U);
                // The squared variant replaces this item in view while its switch is shown and on.
                // The active state does not depend on that switch, only on the band and the type.
                state(PARAM_Multiband3_feedback_band0 + k, A && U && !on(PARAM_Multiband4_feedback_pow2_band0 + k),
                      U && T != 3);
                state(PARAM_Multiband3_lookahead_band0 + k, A && U, U && T == 1);
                state(PARAM_Multiband3_limiter_attack_distortion_band0 + k, A && U, U && T == 1);
                state(PARAM_Multiband3_RMS_block_size_band0 + k, A && C && det > 0, C);
                for (int32_t id : {PARAM_Multiband3_PEAK_base_value_band0, PARAM_Multiband3_PEAK_bass_sensitivity_band0,
                                   PARAM_Multiband3_PEAK_bass_pow_band0})
                    state(id + k, A && C && det == 0, C);
            }
            EXPECT_EQ(available(t, ID_SUBLEVEL_MULTIBAND3_TRADITIONAL), T == 1);
            EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND4_MORE_DETECTION_COMPATIBILITY), T == 1);
            for (int32_t id : {ID_MULTIBAND3_MAIN_BANDS_DETAILS, ID_MULTIBAND3_MAIN_BANDS_DETAILS2,
                               ID_MULTIBAND3_MAIN_BANDS_DETAILS3, PARAM_MULTIBAND3_slope_left, PARAM_MULTIBAND3_slope_right,
                               ID_MULTIBAND3_MAIN_BANDS_GRAPH, ID_MULTIBAND3_GRAPH, ID_MULTIBAND4_MAIN_SPECTRALBALANCE,
                               ID_MULTIBAND3_MAIN_BANDCOUPLING_DETAILS, ID_MULTIBAND3_MAIN_BANDS_DETECTION,
                               ID_OPEN_MULTIBAND3_TRADITIONAL, ID_OPEN_MULTIBAND4_MORE_DETECTION_COMPATIBILITY})
                EXPECT_EQ(shown(t, id), A) << param_id_name(id);
        }
        // The closing step: every band symmetric RMS but band 0, so the peak heading follows.
        EXPECT_EQ(t.Active(ID_OPEN_MULTIBAND4_MORE_DETECTION_PEAK), T == 2 && N > 1);
        // The detection labels follow the type.
        const EnumOption* options = static_cast<PEnum*>(t.Item(PARAM_Multiband3_DetectionType_band0))->Options();
        // The caption is matched to the letter, run of spaces included, and the 1 is a position in
        // the option list. Band 0's item is enough to see that the labels follow the type.
        EXPECT_EQ(options[1].caption, T == 2 ? "Symmetric RMS" : "RMS         (Symmetrical RMS in Analog mode)");
        // The type and band count reach the engine.
        EXPECT_EQ(mb(*t.engine).Type12, T);
        EXPECT_EQ(mb(*t.engine).Bands, N);
    }
}

// Pass 4 stores every bound item of the section into its engine field whatever the type: each
// value item is given another valid value and read back from its field.
TEST_F(Multiband1Passes, Pass4StoresEveryBoundItemWithEachType) {
    // The store must not depend on what a type shows, so the same sweep runs for all three,
    // including the items a type hides or deactivates.
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Every matrix row set by hand: the block computes the automatic ones.
        Tree t([&](Common& e) {
            prepare(e, type, 9, true);
            // prepare makes rows 0 and 2 automatic, and the store leaves the cells of automatic
            // rows alone. Without this reset their cells would keep the engine's values and the
            // comparison would fail.
            for (uint8_t& a : mb(e).matrixAuto) a = 0;
        });
        const std::vector<WalkStep>& steps = t.set.WalkRecord();
        // The start values are chosen to fail: if either marker id is missing from the walk, first
        // is not below last and the assertion stops the case before an empty or wrong range is
        // used.
        size_t first = steps.size(), last = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].id == ID_SUBLEVEL_MULTIBAND3) first = i;
            if (steps[i].id == PARAM_Multiband3_PEAK_bass_pow_band0 + kBands - 1) last = i;
        }
        ASSERT_LT(first, last);
        // The type and count stay the case's; the rows stay set by hand.
        const std::vector<bound_items::Wanted> wanted = bound_items::give_other_values(
            steps, first, last,
            [](const WalkStep& step) {
                // The type and the count are matched by their own ids, the automatic switches by
                // the id of their row, which covers the switches of all bands declared from that
                // row and not just the first.
                return step.id == PARAM_Multiband34_Type12 || step.id == PARAM_Multiband3_Bands ||
                       step.row->id == PARAM_Multiband3_BandCouplingMatrix_Auto_1;
            },
            [](size_t, int k) { return 0.3 + 0.02 * k; });
        // Guards against a sweep that passes because it picked up next to nothing, for instance
        // after a change in how steps are recorded.
        ASSERT_GT(wanted.size(), 500u);
        t.set.StoreToEngine();
        // The gate levels come back raised to their stops on the next pass, never on this one.
        bound_items::expect_stored(*t.engine, wanted);
    }
}

// While the hear position lies at 37 or below, the switch is hidden and so is the compressor's
// group: the main heading before the switch follows on the next run; pass 4 still stores.
TEST_F(Multiband1Passes, AnEarlierBlockHeardHidesTheGroup) {
    Tree t([](Common& e) { prepare(e, 2, 5, true); });
    run_passes(t);
    // Asserts that the switch starts out shown; otherwise the hidden states below would prove
    // nothing.
    ASSERT_TRUE(shown(t, PARAM_multiband3_on));
    t.engine->settings->singleChoice.hear_position.store(37);
    // One run is made on purpose. The switch and the items after it react at once, but the main
    // heading comes earlier in the walk and has already been decided from the switch's previous
    // state.
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, PARAM_multiband3_on));
    EXPECT_TRUE(shown(t, ID_MULTIBAND3_MAIN));
    EXPECT_FALSE(shown(t, ID_Multiband3_OutBar_band0));
    EXPECT_FALSE(shown(t, PARAM_Multiband4_attackSpeedThreshold_band0));
    // The second run lets the heading see the switch hidden by the first one.
    t.set.UpdateVisibility();
    EXPECT_FALSE(shown(t, ID_MULTIBAND3_MAIN));
    // The drive is hidden by now. Its new value must still reach the engine, since hiding an item
    // does not take it out of the store.
    static_cast<PFloat*>(t.Item(PARAM_Multiband3_Drive))->SetValue(2.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb(*t.engine).Drive, 2.0f);
}

// A band type or count out of range (a damaged file) reaches the engine within range, and a
// limiter type outside its table within the table.
TEST_F(Multiband1Passes, TypeBandCountAndLimiterTypeAreKeptInRange) {
    Tree t([](Common& e) { prepare(e, 2, 5, true); });
    // The values are written straight into the atomics, because the aim is to have the item itself
    // hold a value no operator could choose when the store begins.
    static_cast<PEnum*>(t.Item(PARAM_Multiband3_Bands))->value.store(12);
    static_cast<PEnum*>(t.Item(PARAM_Multiband34_Type12))->value.store(7);
    static_cast<PEnum*>(t.Item(PARAM_Multiband4_legacy_limiter_band0))->value.store(3);
    t.set.StoreToEngine();
    // Each value ends at the nearest bound: 12 bands become 9, type 7 becomes 3 and limiter type 3
    // becomes 2, the last entry.
    EXPECT_EQ(mb(*t.engine).Bands, 9);
    EXPECT_EQ(mb(*t.engine).Type12, 3);
    EXPECT_EQ(mb(*t.engine).compressors[0]->legacy_limiter, 2);
}

// The sudden-drop factor (M - 1) x L x P + 1 from the stored values; exactly 1 for M 1 or L 0.
// A gate stop raised above the gate level raises the level on the next pass, and the engine
// receives it on the pass 4 after that.
TEST_F(Multiband1Passes, DropFactorAndGateCorrections) {
    Tree t([](Common& e) { prepare(e, 2, 5, true); });
    const auto set_float = [&](int32_t id, float v) { static_cast<PFloat*>(t.Item(id))->SetValue(v); };
    struct Drop {
        float m, l, p, factor;
    };
    // Traced: (2 - 1) x 0.5 x 0.5 + 1 = 1.25; (1 - 1) x 2 x 1 + 1 = 1; (3 - 1) x 0 x 1 + 1 = 1.
    // All inputs and results are exact in binary, so the check below can use plain equality where
    // other float checks allow rounding.
    for (const Drop& d : {Drop{2.0f, 0.5f, 0.5f, 1.25f}, Drop{1.0f, 2.0f, 1.0f, 1.0f}, Drop{3.0f, 0.0f, 1.0f, 1.0f}}) {
        set_float(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + 1, d.m);
        set_float(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + 1, d.l);
        set_float(PARAM_Multiband4_sdp_speedup_band0 + 1, d.p);
        t.set.StoreToEngine();
        EXPECT_EQ(mb(*t.engine).compressors[1]->sdp_speedup[0], d.factor) << d.m << " " << d.l << " " << d.p;
    }
    // Band 2's gate: stop at 4096 over a level of 1024.
    set_float(PARAM_Multiband3_gate_band0 + 2, 1024.0f);
    // Brings the level of 1024 into the engine before the stop is raised, so the later check can
    // tell an old value from a corrected one.
    t.set.StoreToEngine();
    set_float(PARAM_Multiband4_gate_threshold_hard_band0 + 2, 4096.0f);
    t.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband3_gate_band0 + 2)->GetValue(kValueCurrent), 4096.0f);
    // The visibility pass raised the item but wrote nothing to the engine. The new level needs the
    // store that follows.
    EXPECT_FLOAT_EQ(mb(*t.engine).bands[2]->gate, 1024.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb(*t.engine).bands[2]->gate, 4096.0f);
    // The wideband gate likewise.
    set_float(PARAM_Multiband4_gate, 600.0f);
    set_float(PARAM_Multiband4_gate_threshold_hard, 2000.0f);
    // Here a single store shows both halves: the engine still receives the 600 the item held, and
    // the item comes out raised to 2000. The correction thus happens after the value was stored,
    // and it takes a second store to deliver it.
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb(*t.engine).gate, 600.0f);
    EXPECT_FLOAT_EQ(t.Float(PARAM_Multiband4_gate)->GetValue(kValueCurrent), 2000.0f);
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(mb(*t.engine).gate, 2000.0f);
}

// A band's attack time changed: the first pass that takes its change mark redraws the band's two
// relative overrides (their labels show the times), the next run finds nothing to redraw.
TEST_F(Multiband1Passes, AChangedAttackTimeRedrawsTheOverridesOnce) {
    Tree t([](Common& e) { prepare(e, 2, 5, true); });
    run_passes(t);
    const int32_t overrides[] = {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 3,
                                 PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + 3};
    // TakeChanged reports a mark and clears it. The marks left over from building the tree and
    // from the first passes have to go, or the checks below would find them and pass without any
    // redraw.
    for (int32_t id : overrides) t.Item(id)->TakeChanged(0);
    // Band 2 is the control: its override is cleared the same way and must stay unmarked when band
    // 3 changes, which shows that the redraw is limited to the band.
    t.Item(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 2)->TakeChanged(0);
    t.Float(PARAM_Multiband3_downspeed_band0 + 3)->SetValue(40.0f);
    t.set.UpdateVisibility();
    for (int32_t id : overrides) EXPECT_TRUE(t.Item(id)->TakeChanged(0)) << param_id_name(id);
    EXPECT_FALSE(t.Item(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0 + 2)->TakeChanged(0));
    // The checks above already took the marks, so a mark found after this round would mean that
    // the attack time was treated as changed a second time.
    t.set.StoreToEngine();
    t.set.UpdateVisibility();
    for (int32_t id : overrides) EXPECT_FALSE(t.Item(id)->TakeChanged(0)) << param_id_name(id);
}

// The block computed a matrix: one raised flag copies rows 0 and 2 (automatic) into their cells,
// values and factory defaults, once and as an engine refresh; the manual rows keep their cells,
// which pass 4 stores, while it leaves the automatic rows' cells to the block.
TEST_F(Multiband1Passes, TheBlocksMatrixFlowsIntoTheAutomaticRowsOnce) {
    Tree t([](Common& e) { prepare(e, 2, 9, true); });
    run_passes(t);
    MultibandSection& m = mb(*t.engine);
    const auto cell = [&](int r, int k) { return t.Float(PARAM_Multiband3_BandCouplingMatrix_1_1 + 10 * r + k); };
    // Kept from before the block writes, so that both the cell and the engine field of this manual
    // row can be compared with it later.
    const float manual = cell(1, 3)->GetValue(kValueCurrent);
    // Gives all cells different values: row 0, column 0 gets 0.01 and row 2, column 3 gets 0.24. A
    // swapped index or a copy from the wrong row would show up as a wrong number.
    for (int r = 0; r < kBands; ++r)
        for (int k = 0; k < kBands; ++k) m.SetMatrixCell(r, k, 0.01f * float(10 * r + k + 1));
    // The flag is raised once all cells are written, so whoever takes it finds a complete matrix.
    m.MarkMatrixTouched();
    const uint64_t signals = t.model.ChangeSignalCount();
    t.set.UpdateVisibility();
    // Taking the flag returns false because the visibility pass already took it; that is what
    // makes the copy happen once.
    EXPECT_FALSE(m.TakeMatrixTouched());
    EXPECT_EQ(t.model.ChangeSignalCount(), signals) << "no autosave for the block's matrix";
    EXPECT_FALSE(t.model.IsSettingsChanged());
    for (int r : {0, 2})
        for (int k = 0; k < kBands; ++k) {
            const float v = 0.01f * float(10 * r + k + 1);
            EXPECT_FLOAT_EQ(cell(r, k)->GetValue(kValueCurrent), v) << r << " " << k;
            EXPECT_FLOAT_EQ(cell(r, k)->factoryValue.load(), v) << r << " " << k;
            // The operator-change mark must stay clear: the value did change, but the engine was
            // its source.
            EXPECT_FALSE(cell(r, k)->TakeChanged(30)) << "an engine refresh is no operator change";
        }
    // The block wrote 0.14 for this cell in the engine, but row 1 is set by hand, so the item
    // keeps its own value.
    EXPECT_FLOAT_EQ(cell(1, 3)->GetValue(kValueCurrent), manual);
    // Without a new flag the next run copies nothing: a changed engine row stays the block's.
    m.SetMatrixCell(0, 0, 0.5f);
    t.set.StoreToEngine();
    // Neither side overwrites the other: without a flag the item keeps the 0.01 copied before, and
    // the store leaves the 0.5 in the engine because row 0 is automatic.
    EXPECT_FLOAT_EQ(cell(0, 0)->GetValue(kValueCurrent), 0.01f);
    EXPECT_FLOAT_EQ(m.MatrixCell(0, 0), 0.5f);
    // The reverse direction for a manual row: the store replaces the block's 0.14 with the value
    // the item has held all along.
    EXPECT_FLOAT_EQ(m.MatrixCell(1, 3), manual);
}

// A block thread writing matrices while the passes run: the last matrix written reaches the
// cells (no flag is lost between the copy and the clearing), and no access races.
ORLAVEX_LABELS("threads");
TEST_F(Multiband1Passes, ABlockWritingMatricesWhileThePassesRunLosesNone) {
    Tree t([](Common& e) { prepare(e, 2, 9, true); });
    // The tree is settled before the writer starts, so the cells compared at the end are moved by
    // the block's matrices and not by the start-up of the items.
    run_passes(t);
    matrix_writer::expect_last_matrix_reaches_the_cells(t, mb(*t.engine), PARAM_Multiband3_BandCouplingMatrix_1_1);
}

}  // namespace
