// Passes 3 and 4 on the first processing pages (phase effects, band-pass, equalizer, auto EQ,
// natural dynamics, low level boost): which items the visibility pass shows and both passes
// enable, what the engine transfer writes where (a raw-byte diff of the engine records), the
// clamped counts and sizes, the curve change marks and the gate raise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/sync/section_walk.h"
#include "support/declared_tree.h"

namespace {

using Tree = testsupport::DeclaredTree;

// Tests in this suite share process-wide state: the CPU features are detected and the FFT specs
// built once before the first test, and the specs are freed after the last one. A test that
// creates a Tree therefore relies on running under this fixture. The order in the set-up,
// detection first and FFT specs second, should be kept.
class FrontRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// These four setters look an item up by identifier and cast it without a check, so the identifier
// must name an item of exactly that kind. They drop the result of SetValue. A test that depends on
// an unusual value being taken has to read it back, as the attack time test does, or write the
// stored value directly, as the clamping test does.
void set_bool(Tree& t, int32_t id, bool v) { static_cast<PBool*>(t.Item(id))->SetValue(v); }
void set_float(Tree& t, int32_t id, float v) { static_cast<PFloat*>(t.Item(id))->SetValue(v); }
void set_int(Tree& t, int32_t id, int64_t v) { static_cast<PInt*>(t.Item(id))->SetValue(v); }
void set_enum(Tree& t, int32_t id, int32_t v) { static_cast<PEnum*>(t.Item(id))->SetValue(v); }
// The processing block size (its order): the configuration's item where it is declared, and the
// engine's copy.
void set_block_size(Tree& t, int order) {
    // The engine's copy is written first and unconditionally; the item is looked up with GetParam
    // and skipped when it is null. Both copies are kept equal so that a rule reads the same order
    // whichever of the two it consults.
    t.engine->planSettings.blockSize = order;
    if (Param* item = t.set.GetParam(PARAM_QualityLatency_BlockSize)) static_cast<PEnum*>(item)->SetValue(order);
}
// The helper names do not match the fields they read: "shown" reads the item's enabled flag,
// "enabled" reads its active flag and "visible" reads a third flag of that name. The three can
// differ. The high-pass order item, for example, is expected to be not shown yet enabled at 0 Hz.
// Keep this mapping in mind when an expectation is compared with the code that sets the flags.
bool shown(Tree& t, int32_t id) { return t.Item(id)->enabled.load(); }
bool enabled(Tree& t, int32_t id) { return t.Item(id)->active.load(); }
bool visible(Tree& t, int32_t id) { return t.Item(id)->visible.load(); }
// Two runs: conditions that read a later item settle on the second.
void visibility(Tree& t) {
    // Tests that want to prove a condition settles within a single run call UpdateVisibility on
    // the set themselves instead of using this helper.
    t.set.UpdateVisibility();
    t.set.UpdateVisibility();
}

// The hear gate hides a block's switch while a block at or before the position before its own is
// heard; the items that need the switch on follow it.
TEST_F(FrontRules, HearGateHidesTheSwitchesOfTheHeardBlockAndThoseAfterIt) {
    struct Switch {
        // A switch and the position that hides it. The comparison is strict: with the gate on and
        // position 16 heard, the natural dynamics switch (13) is shown, while the two phase
        // switches at 16 are still hidden.
        int32_t id;
        int gate;  // shown while the heard position is above this
    };
    const Switch switches[] = {{PARAM_NATURALDYNAMICS_On, 13}, {PARAM_AllPhase_Enabled, 16},
                               {PARAM_PhaseRotator_Enabled, 16}, {PARAM_phaseequalizer_on, 17},
                               {PARAM_NCME_on, 18},           {PARAM_Llb_on, 20},
                               {PARAM_equalizer_on, 25},      {PARAM_LowpassFilterEnabled, 55}};
    Tree t;
    // Turning the switches on first leaves the gate as the one reason for a dependent item to
    // disappear.
    for (const Switch& s : switches) set_bool(t, s.id, true);
    // The positions lie on the limits 16, 17, 18, 25 and 55 or directly above a limit: 14 follows
    // 13 and 21 follows 20. At 99 the expectation is that no switch in the table is hidden. An
    // off-by-one in the comparison changes at least one of these results.
    for (int heard : {14, 16, 17, 18, 21, 25, 55, 99}) {
        for (bool gate : {true, false}) {
            // The two flags are written straight into the engine's settings, without going through
            // an item. With the gate at 0 the heard position must have no influence, which the
            // second half of the inner loop checks for the same positions.
            SingleChoiceFlags& flags = t.engine->settings->singleChoice;
            flags.hear_position.store(heard);
            flags.hear_gate.store(gate ? 1 : 0);
            visibility(t);
            for (const Switch& s : switches)
                EXPECT_EQ(shown(t, s.id), !gate || heard > s.gate)
                    << param_id_name(s.id) << " heard " << heard << " gate " << gate;
            // A hidden switch counts as off: the items behind it go with it.
            EXPECT_EQ(shown(t, PARAM_PhaseRotator_StartFreq), !gate || heard > 16) << heard;
            // Each dependent item is tied to the limit of its own section's switch: 18 for the
            // auto EQ and, below, 55 for the high-pass frequency. The latter hangs on
            // PARAM_LowpassFilterEnabled, which switches the high-pass items as well as the
            // low-pass ones.
            EXPECT_EQ(shown(t, PARAM_NCME_ReleaseMultiplier), !gate || heard > 18) << heard;
            EXPECT_EQ(shown(t, PARAM_HighpassFilterFrequency), !gate || heard > 55) << heard;
            // The Hear switches stay shown while Hear buttons are allowed.
            EXPECT_TRUE(shown(t, PARAM_NCME_Hear));
            EXPECT_TRUE(shown(t, PARAM_Llb_hear));
        }
    }
    // The callback clears the permission for Hear and Difference buttons on this tree's engine.
    // The rule covers the Hear switches, the equalizer's difference switch and the auto EQ's band
    // monitors together, while the section's ordinary on switch must stay shown.
    Tree noButtons([](Common& c) { c.entry.hearAndDifference.store(0); });
    set_bool(noButtons, PARAM_equalizer_on, true);
    visibility(noButtons);
    for (int32_t id : {PARAM_phaseRotator_hear, PARAM_equalizer_hear, PARAM_NCME_Hear, PARAM_Llb_hear,
                       PARAM_equalizer_diff, PARAM_NCME_monitor_band0})
        EXPECT_FALSE(shown(noButtons, id)) << param_id_name(id);
    EXPECT_TRUE(shown(noButtons, PARAM_equalizer_on));
}

// The rotator's FFT placement exists above 1024-sample blocks, its low-latency look-back and
// look-ahead at and below them; both only with the rotator on, whose display is enabled with it.
TEST_F(FrontRules, BlockSizeChoosesTheRotatorItems) {
    Tree t;
    // The block size is an order, a power of two: 10 is 1024 samples and 11 is 2048. These are the
    // two values on either side of the limit, so the items must swap between them.
    for (int block : {10, 11}) {
        for (bool rotator : {false, true}) {
            set_block_size(t, block);
            // The enclosing switch for the phase effects is set on in each round because the
            // rotator's items also depend on it. The rotator's own switch is then the one that
            // varies.
            set_bool(t, PARAM_AllPhase_Enabled, true);
            set_bool(t, PARAM_PhaseRotator_Enabled, rotator);
            visibility(t);
            EXPECT_EQ(shown(t, PARAM_PhaseRotator_EARLY), rotator && block > 10) << block;
            for (int32_t id : {ID_OPEN_PR_LL, PARAM_PhaseRotation_Impulse_History_LookBack,
                               PARAM_PhaseRotation_Impulse_History_LookAhead})
                EXPECT_EQ(shown(t, id), rotator && block <= 10) << param_id_name(id) << " " << block;
            EXPECT_EQ(shown(t, PARAM_PhaseRotator_Smoothness), rotator);
            EXPECT_EQ(enabled(t, OUTPUT_PHASEROTATOR), rotator);
            // The heading follows the switch's shown state, not its value.
            EXPECT_TRUE(shown(t, ID_OPEN_PR_GEN));
        }
    }
}

// The high-pass items by frequency and phase-linear mode; a transmitter low-pass takes the low-
// pass's place and its text names the transmitter and frequency.
TEST_F(FrontRules, HighpassModesAndTransmitterLowpass) {
    struct Case {
        // One row holds three inputs and four expected results. For the order item, shown and
        // enabled are separate columns because they follow different conditions. The legacy column
        // is the expected shown state of both the 2019 filter item and the side-chain item, whose
        // enabled state has a column of its own.
        float frequency;  // 0 is "off"
        int32_t mode;
        int block;
        bool order, orderEnabled, legacy, sideChainsEnabled;
    };
    // At 40 Hz, mode 1 disables the order item and mode 2 shows it and disables the side-chain
    // item. In mode 0 the block size decides: order 10 shows the order item and hides the legacy
    // pair, order 12 does the reverse, and both items stay enabled in either case. The 0 Hz row
    // hides the order item and the legacy pair without disabling the order and side-chain items.
    const Case cases[] = {
        {0.0f, 0, 12, false, true, false, true},  {40.0f, 1, 12, false, false, true, true},
        {40.0f, 2, 12, true, true, false, false}, {40.0f, 0, 10, true, true, false, true},
        {40.0f, 0, 12, false, true, true, true},
    };
    Tree modes;
    for (const Case& c : cases) {
        // The rows run on one tree, so state carries over from row to row. Each row therefore sets
        // every input it depends on again; a new input has to be set here too, or a result will
        // depend on the order of the rows.
        Tree& t = modes;
        set_block_size(t, c.block);
        set_bool(t, PARAM_LowpassFilterEnabled, true);
        set_float(t, PARAM_HighpassFilterFrequency, c.frequency);
        set_enum(t, PARAM_HighpassFilterPhaseLinearMode, c.mode);
        set_bool(t, PARAM_highpass_precise_filter_2019, true);
        visibility(t);
        const std::string what = std::to_string(c.frequency) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(shown(t, PARAM_HighpassFilterPhaseLinearMode), c.frequency > 0) << what;
        EXPECT_EQ(shown(t, PARAM_highpass_force_post_filter), c.frequency > 0) << what;
        EXPECT_EQ(shown(t, PARAM_HighpassFilter_non_phase_linear_order), c.order) << what;
        EXPECT_EQ(enabled(t, PARAM_HighpassFilter_non_phase_linear_order), c.orderEnabled) << what;
        EXPECT_EQ(shown(t, PARAM_highpass_precise_filter_2019), c.legacy) << what;
        EXPECT_EQ(enabled(t, PARAM_highpass_in_side_chains), c.sideChainsEnabled) << what;
        EXPECT_EQ(shown(t, PARAM_highpass_in_side_chains), c.legacy) << what;
        // Pass 4 applies the same enabling.
        t.Item(PARAM_HighpassFilter_non_phase_linear_order)->SetEnabled(!c.orderEnabled);
        // The flag was just set to the opposite of what is expected, so the following check can
        // pass only if the transfer itself writes it. Without that inversion it would merely see
        // what the visibility pass had left.
        t.set.StoreToEngine();
        EXPECT_EQ(enabled(t, PARAM_HighpassFilter_non_phase_linear_order), c.orderEnabled) << what;
    }

    // A fresh tree starts the transmitter part without the high-pass values from the table above.
    // The first check establishes the ordinary state, low-pass frequency shown and replacement
    // text hidden, so that the swap below is a real change.
    Tree t;
    set_bool(t, PARAM_LowpassFilterEnabled, true);
    visibility(t);
    EXPECT_TRUE(shown(t, PARAM_LowpassFilterFrequency));
    EXPECT_FALSE(shown(t, ID_Lowpass_Overridden_By_FM));
    set_bool(t, PARAM_FM_Enabled, true);
    // The AM low-pass is switched off so that the FM frequency is the one transmitter limit in
    // play. The notice expected at the end names both FM and 15000 Hz, so it would reveal a mix-up
    // of the two transmitters.
    set_bool(t, PARAM_AM_LowpassFilterFrequency_Enabled, false);
    set_bool(t, PARAM_FM_LowpassFilterFrequency_Enabled, true);
    set_float(t, PARAM_FM_LowpassFilterFrequency, 15000.0f);
    // The transmitter settings reach the engine before the visibility pass runs, and a further
    // transfer follows before the notice text is read. Keep this sequence: the shown flags are
    // checked after the visibility pass and the text after the transfer.
    t.set.StoreToEngine();
    visibility(t);
    EXPECT_FALSE(shown(t, PARAM_LowpassFilterFrequency));
    EXPECT_TRUE(shown(t, ID_Lowpass_Overridden_By_FM));
    t.set.StoreToEngine();
    EXPECT_EQ(t.Item(ID_Lowpass_Overridden_By_FM)->GetDisplayText(),
              "FM transmitter is removing audio above 15000 Hz");
}

// Drawn versus parametric; a gain of exactly +/-0.01 dB hides its band's frequency and Q; the
// legacy band shape hides the low slope.
TEST_F(FrontRules, EqualizerParametricItems) {
    Tree t;
    set_bool(t, PARAM_equalizer_on, true);
    set_enum(t, PARAM_EQ_PEQ_on, 0);
    visibility(t);
    // Mode 0 selects the drawn curve: the curve item is included in view 0, and the parametric
    // group and its gains are hidden. Mode 1, tested below, reverses both.
    EXPECT_TRUE(t.Item(PARAM_equalizer_peq)->IsIncluded(0));
    for (int32_t id : {ID_EQ_PEQ, PARAM_EQ_PEQ_Gain_0, PARAM_EQ_PEQ_Gain_LF, PARAM_EQ_PEQ_Gain_LF_SLOPE})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_FALSE(enabled(t, ID_EQ_PEQ));

    set_enum(t, PARAM_EQ_PEQ_on, 1);
    struct Gain {
        float gain;
        bool bandShown;
    };
    // The values sit on both sides of the limit in both signs: 0.01 dB still counts as no gain,
    // 0.011 dB does not. Band 2 and the high shelf get the tested gain and the other numbered
    // bands get 0. Band 1 thereby shows that a gain of 0 hides its frequency too.
    for (const Gain& g : {Gain{0.01f, false}, Gain{-0.01f, false}, Gain{0.011f, true}, Gain{-0.011f, true}}) {
        for (int b = 0; b < 6; ++b) set_float(t, PARAM_EQ_PEQ_Gain_0 + b, b == 2 ? g.gain : 0.0f);
        set_float(t, PARAM_EQ_PEQ_Gain_HF, g.gain);
        visibility(t);
        EXPECT_FALSE(t.Item(PARAM_equalizer_peq)->IsIncluded(0));
        EXPECT_TRUE(shown(t, ID_EQ_PEQ));
        EXPECT_TRUE(enabled(t, ID_EQ_PEQ));
        // The gain item itself must stay shown even when its band counts as flat; otherwise a user
        // could not give the band a gain again.
        EXPECT_TRUE(shown(t, PARAM_EQ_PEQ_Gain_0 + 2));
        EXPECT_EQ(shown(t, PARAM_EQ_PEQ_Frequency_0 + 2), g.bandShown) << g.gain;
        EXPECT_EQ(shown(t, PARAM_EQ_PEQ_Q_0 + 2), g.bandShown) << g.gain;
        EXPECT_FALSE(shown(t, PARAM_EQ_PEQ_Frequency_0 + 1)) << g.gain;
        EXPECT_EQ(shown(t, PARAM_EQ_PEQ_Frequency_HF), g.bandShown) << g.gain;
        EXPECT_EQ(shown(t, PARAM_EQ_PEQ_Q_HF), g.bandShown) << g.gain;
    }
    // A slope gain of 3 dB is well outside the range that hides a band's frequency and Q. The
    // legacy switch is then the one remaining reason for the three slope items to go.
    set_float(t, PARAM_EQ_PEQ_Gain_LF_SLOPE, 3.0f);
    for (bool legacy : {false, true}) {
        set_bool(t, PARAM_EQ_PEQ_legacy, legacy);
        visibility(t);
        for (int32_t id : {PARAM_EQ_PEQ_Gain_LF_SLOPE, PARAM_EQ_PEQ_Frequency_LF_SLOPE, PARAM_EQ_PEQ_Q_LF_SLOPE})
            EXPECT_EQ(shown(t, id), !legacy) << param_id_name(id);
    }
    // With the equalizer off (or its switch hidden) every item of the page goes.
    set_bool(t, PARAM_equalizer_on, false);
    visibility(t);
    // The list's element type is written out because it mixes plain identifiers with a sum, id +
    // 2; naming int32_t converts them to one type.
    for (int32_t id : std::initializer_list<int32_t>{PARAM_equalizer_before_mb, PARAM_EQ_PEQ_on, ID_EQ_PEQ, PARAM_EQ_PEQ_Gain_0 + 2})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    EXPECT_TRUE(shown(t, ID_OPEN_EQ));
}

// A changed band value marks the curve changed in every view once; a pass without changes marks
// nothing.
TEST_F(FrontRules, CurveChangeMarksEveryViewOnce) {
    struct Section {
        // Describes an equalizer by its curve item, one of its band gains and a pointer to the
        // member of the parameter set that holds its refresh state. The pointer to member lets one
        // loop body test two different counters.
        int32_t curve, gain;
        int32_t ParSet::*refresh;
    };
    for (const Section& s : {Section{PARAM_equalizer_peq, PARAM_EQ_PEQ_Gain_0 + 3, &ParSet::equalizerCurveRefresh},
                             Section{PARAM_Llb_peq, PARAM_Llb_PEQ_Gain_0 + 3, &ParSet::llbSideChainRefresh}}) {
        Tree t;
        // The first transfer settles whatever a new tree has pending. Marks left over from it are
        // then taken from the curve in the 30 views, and the refresh state is reset, so that what
        // is seen afterwards comes from the single gain change.
        t.set.StoreToEngine();
        Param* curve = t.Item(s.curve);
        // TakeChanged both reports and clears a view's mark. Calling it for its effect alone
        // empties the views 0 to 29.
        for (int scope = 0; scope < 30; ++scope) curve->TakeChanged(scope);
        t.set.*s.refresh = 0;
        set_float(t, s.gain, 4.5f);
        t.Item(s.gain)->MarkChanged(30, 1);
        t.set.StoreToEngine();
        // Views 0, 7 and 29 stand for the first, an inner and the last of the 30. The check also
        // takes the marks, which is what lets the second round below expect them to be gone.
        for (int scope : {0, 7, 29}) EXPECT_TRUE(curve->TakeChanged(scope)) << param_id_name(s.curve) << scope;
        EXPECT_GE(t.set.*s.refresh, 1) << param_id_name(s.curve);
        // Both passes run again without a new change. If either one marked the curve merely
        // because the gain differs from its default, the marks would return here, and the curve
        // would be treated as changed after each pass.
        t.set.UpdateVisibility();
        t.set.StoreToEngine();
        for (int scope : {0, 7, 29}) EXPECT_FALSE(curve->TakeChanged(scope)) << param_id_name(s.curve) << scope;
    }
    // The side-chain state: 2 after the change, 1 once a transfer has taken the curve up.
    Tree t;
    // Here the visibility pass sees the mark before a transfer does, the opposite of the loop
    // above, where the transfer came first. The mark is set without a new value, which shows that
    // the mark itself moves the state: 0 becomes 2 in the visibility pass and drops to 1, not 0,
    // in the transfer.
    t.set.llbSideChainRefresh = 0;
    t.Item(PARAM_Llb_PEQ_Q_HF)->MarkChanged(30, 1);
    t.set.UpdateVisibility();
    EXPECT_EQ(t.set.llbSideChainRefresh, 2);
    t.set.StoreToEngine();
    EXPECT_EQ(t.set.llbSideChainRefresh, 1);
}

// The banded sections at 1 and 9 bands: items of unused bands hidden and disabled, right slopes
// only towards a used band, the graph enabled above one band, flat tops, silence speeds, punch
// captions and the band texts.
TEST_F(FrontRules, BandedSectionsFollowTheirBandCounts) {
    struct Section {
        // Identifiers of one banded section. Those that belong to a band name the first band, and
        // band k is found at identifier + k, so the bands of a setting must have consecutive
        // identifiers. The format is the one expected for the section's band text.
        int32_t on, count, threshold, rightSlope, leftSlope, flatTops, flatTop, flatResponse, graph, frequency, text;
        const char* format;
    };
    const Section sections[] = {
        {PARAM_NCME_on, PARAM_NCME_Bands, PARAM_NCME_threshold_band0, PARAM_NCME_steepness_right_band0,
         PARAM_NCME_steepness_left_band0, PARAM_NCME_wavessquared, PARAM_NCME_wavessquaredvalue_band0,
         PARAM_NCME_flat_frequency_response_new, ID_NCME_GRAPH, PARAM_NCME_Freq_band0, PARAM_NCME_Label_band0,
         "%.0f Hz"},
        {PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands, PARAM_Expander_Multiplier_band0,
         PARAM_NATURALDYNAMICS_steepness_right_band0, PARAM_NATURALDYNAMICS_steepness_left_band0,
         PARAM_NATURALDYNAMICS_wavessquared, PARAM_NATURALDYNAMICS_wavessquaredvalue_band0,
         PARAM_NATURALDYNAMICS_flat_frequency_response, ID_NATURALDYNAMICS_GRAPH, PARAM_NATURALDYNAMICS_Freq_band0,
         PARAM_NATURALDYNAMICS_Label_band0,
         "%.0f"},
    };
    // One tree serves both sections and the checks after the loop. Those checks set the band count
    // and the switch they need again, since the loop leaves both sections at nine bands with flat
    // tops on.
    Tree t;
    for (const Section& s : sections) {
        // One and nine are the ends of the permitted range. With one band there is no crossover,
        // hence no slope and a disabled graph; with nine, each band is in use and the last right
        // slope is at band 7.
        for (int n : {1, 9}) {
            set_bool(t, s.on, true);
            set_enum(t, s.count, n);
            set_bool(t, s.flatTops, true);
            visibility(t);
            const std::string what = std::string(param_id_name(s.on)) + " n=" + std::to_string(n);
            for (int k = 0; k < 9; ++k) {
                EXPECT_EQ(shown(t, s.threshold + k), k < n) << what << " band " << k;
                EXPECT_EQ(enabled(t, s.threshold + k), k < n) << what << " band " << k;
                EXPECT_EQ(shown(t, s.flatTop + k), k < n) << what << " band " << k;
                // The lowest band has no neighbour below it, so left slopes start at band 1. With
                // n = 9 they are shown for bands 1 to 8, with n = 1 for none.
                if (k >= 1) {
                    EXPECT_EQ(shown(t, s.leftSlope + k), k < n) << what << " left " << k;
                }
                // A right slope needs a used band above it, hence the limit n - 1 rather than n:
                // for n = 9 the slopes of bands 0 to 7 are shown. Band 8 has no right slope item,
                // and identifier + 8 would reach a different item.
                if (k <= 7) {
                    EXPECT_EQ(shown(t, s.rightSlope + k), k < n - 1) << what << " right " << k;
                    EXPECT_EQ(enabled(t, s.rightSlope + k), k < n - 1) << what << " right " << k;
                }
            }
            // The graph is disabled with a single band but remains shown, so the two flags are
            // checked separately.
            EXPECT_EQ(enabled(t, s.graph), n > 1) << what;
            EXPECT_TRUE(shown(t, s.graph)) << what;
            // Flat band tops on: the flat response is hidden and disabled.
            EXPECT_FALSE(shown(t, s.flatResponse)) << what;
            EXPECT_FALSE(enabled(t, s.flatResponse)) << what;
            // The band texts: the frequency, with "Hz" on the auto EQ only.
            set_float(t, s.frequency + 1, 1234.4f);
            t.set.StoreToEngine();
            char expected[32];
            // The expected text is built from the value read back from the item, so it stays right
            // if the item adjusts 1234.4 when it is set. If the value is kept, the auto EQ's text
            // is "1234 Hz" and that of natural dynamics "1234". The text is checked for band 1
            // even with one band in use, so the transfer has to provide it for unused bands too.
            std::snprintf(expected, sizeof expected, s.format, get_current_float_value(t.Item(s.frequency + 1)));
            EXPECT_EQ(t.Item(s.text + 1)->GetDisplayText(), expected) << what;
        }
    }
    // Auto EQ: a band's silence speeds follow its threshold being shown and not "off".
    set_bool(t, PARAM_NCME_on, true);
    // With three bands, band 0 has its threshold at 0, which is "off", and band 1 at 0.25. Band
    // 0's speeds must be hidden and band 1's shown. Band 3 is beyond the count, so its speeds stay
    // hidden whatever its threshold holds.
    set_enum(t, PARAM_NCME_Bands, 3);
    set_float(t, PARAM_NCME_gate_threshold_hard_band0, 0.0f);
    set_float(t, PARAM_NCME_gate_threshold_hard_band0 + 1, 0.25f);
    visibility(t);
    EXPECT_FALSE(shown(t, PARAM_NCME_gate_target_max_speed_db_per_second_band0));
    EXPECT_TRUE(shown(t, PARAM_NCME_gate_target_max_speed_db_per_second_band0 + 1));
    EXPECT_TRUE(shown(t, PARAM_NCME_gate_recovery_max_speed_db_per_second_band0 + 1));
    EXPECT_FALSE(shown(t, PARAM_NCME_gate_recovery_max_speed_db_per_second_band0 + 3));

    // Natural dynamics: the punch captions need one shown band's punch on, in the same run.
    Tree& nd = t;
    // The name nd refers to the same tree as above, so the auto EQ settings remain in place while
    // natural dynamics is tested.
    set_bool(nd, PARAM_NATURALDYNAMICS_On, true);
    set_enum(nd, PARAM_NATURALDYNAMICS_Bands, 4);
    for (int k = 0; k < 9; ++k) set_bool(nd, PARAM_Expander_PunchOn_band0 + k, false);
    set_bool(nd, PARAM_Expander_PunchOn_band0 + 6, true);  // band 6 is not in use
    // A single run is made on purpose. The captions depend on the punch switches of the bands, and
    // their state must be right at once rather than one run late. With four bands in use, the
    // switch of band 6 must count neither for the captions nor for its own punch item.
    nd.set.UpdateVisibility();
    EXPECT_FALSE(shown(nd, ID_Expander_PunchMultiply_label));
    EXPECT_FALSE(shown(nd, PARAM_Expander_PunchMultiply_band0 + 6));
    // Band 2 lies within the four used bands, so its switch alone must bring up the captions
    // shared by the bands, together with that band's own punch items.
    set_bool(nd, PARAM_Expander_PunchOn_band0 + 2, true);
    nd.set.UpdateVisibility();
    for (int32_t id : std::initializer_list<int32_t>{ID_Expander_PunchMultiply_label, ID_Expander_PunchSubtract_label, ID_Expander_PunchRiseTime_label,
                       ID_Expander_PunchSpreadTime_label, ID_Expander_BigSpikeRemoval_label,
                       PARAM_Expander_PunchMultiply_band0 + 2, PARAM_Expander_BigSpikeRemoval_band0 + 2})
        EXPECT_TRUE(shown(nd, id)) << param_id_name(id);
    // A "Peak" detection hides the band's RMS block size but keeps its peak settings.
    set_enum(nd, PARAM_NATURALDYNAMICS_DetectionType_band0 + 1, 0);
    // Band 0 gets a different detection type and serves as the counterpart: its RMS block size
    // must remain shown while band 1's goes. This proves that the rule reads each band's own type.
    set_enum(nd, PARAM_NATURALDYNAMICS_DetectionType_band0, 9);
    nd.set.UpdateVisibility();
    EXPECT_FALSE(shown(nd, PARAM_NATURALDYNAMICS_RMS_block_size_band0 + 1));
    EXPECT_TRUE(shown(nd, PARAM_NATURALDYNAMICS_PEAK_base_value_band0 + 1));
    EXPECT_TRUE(shown(nd, PARAM_NATURALDYNAMICS_RMS_block_size_band0));
    // Band coupling at 0: both freedoms hidden, but enabled (0 is not the special value).
    set_float(nd, PARAM_NATURALDYNAMICS_band_coupling, 0.0f);
    nd.set.UpdateVisibility();
    EXPECT_FALSE(shown(nd, PARAM_NATURALDYNAMICS_loosen_lowest));
    // Any coupling in force brings the freedoms back. The change from 0 to 0.5 is made on the same
    // tree, so the items must also return after having been hidden.
    set_float(nd, PARAM_NATURALDYNAMICS_band_coupling, 0.5f);
    nd.set.UpdateVisibility();
    EXPECT_TRUE(shown(nd, PARAM_NATURALDYNAMICS_loosen_highest));
    EXPECT_TRUE(enabled(nd, PARAM_NATURALDYNAMICS_loosen_highest));
    EXPECT_TRUE(shown(nd, ID_OPEN_NATURALDYNAMICS_OVERVIEW_BANDS));
}

// The low level boost: the maximum attack speed's scale, the gate items, the legacy mode's swap
// and the gate slow-down level raised to the freeze level, which the engine receives on the next
// transfer.
TEST_F(FrontRules, LowLevelBoostGateSpeedsAndLegacyMode) {
    struct Scale {
        // The four rows fit a scale of 7500 / max(attack, 0.003): 7500 / 0.5 = 15000 and 7500 / 30
        // = 250. At 0.003 the result is 2500000, and 0.001 gives the same because the attack time
        // is held at 0.003, which also keeps the division from growing without limit.
        float attack, scale;
    };
    Tree t;
    // The attack time's own range starts at 0.5 ms: lowered to reach the floor of the scale.
    t.Float(PARAM_Llb_downspeed)->SetMinimum(0.0001f);
    for (const Scale& c : {Scale{0.001f, 2500000.0f}, Scale{0.003f, 2500000.0f}, Scale{0.5f, 15000.0f}, Scale{30.0f, 250.0f}}) {
        set_float(t, PARAM_Llb_downspeed, c.attack);
        // Stops the test if the item did not take the attack time as given. An adjusted value
        // would have a different scale, and the checks below would then fail for a misleading
        // reason.
        ASSERT_FLOAT_EQ(get_current_float_value(t.Item(PARAM_Llb_downspeed)), c.attack);
        t.set.UpdateVisibility();
        EXPECT_NEAR(t.Float(PARAM_Llb_attackSpeedThreshold)->displayScale.load(), c.scale, c.scale * 1e-6) << c.attack;
        // The scale is overwritten with 1 between the two passes. The transfer must compute it
        // again by itself; it cannot pass on the value left by the visibility pass.
        t.Float(PARAM_Llb_attackSpeedThreshold)->SetDisplayScale(1.0f);
        t.set.StoreToEngine();
        EXPECT_NEAR(t.Float(PARAM_Llb_attackSpeedThreshold)->displayScale.load(), c.scale, c.scale * 1e-6) << c.attack;
    }

    struct Gate {
        // Inputs and expected flags for the gate. The column speedAvailable is compared with two
        // flags of the speed item, visible and active, while speedShown is compared with the
        // third, so a rule that forgets one of them is noticed.
        float freeze, gate;  // 0 is "off" for both
        int64_t rms;
        bool followsRms;
        bool switchShown, speedShown, speedAvailable;
    };
    // The rows describe when the gate speed counts: a gate must exist, and it must not be
    // following an RMS window. In the third row the follow switch is on, but with an RMS size of 0
    // there is nothing to follow, so the speed is available after all. The switch itself is shown
    // where both the gate level and the RMS size are above 0.
    const Gate gates[] = {
        {0.0f, 0.0f, 10, true, false, false, false},      // no gate: both hidden, the speed unavailable
        {0.0f, 0.0f, 10, false, false, false, false},
        {1000.0f, 0.0f, 0, true, false, true, true},      // no RMS: the switch hidden, the speed available
        {1000.0f, 2000.0f, 10, true, true, false, false}, // the gate follows RMS
        {1000.0f, 2000.0f, 10, false, true, true, true},
    };
    for (const Gate& g : gates) {
        set_bool(t, PARAM_Llb_on, true);
        set_float(t, PARAM_Llb_gate_threshold_hard, g.freeze);
        set_float(t, PARAM_Llb_gate, g.gate);
        set_int(t, PARAM_Llb_rms_size, g.rms);
        set_bool(t, PARAM_Llb_max_gate_speed, g.followsRms);
        visibility(t);
        const std::string what = std::to_string(g.freeze) + "/" + std::to_string(g.gate) + " rms " +
                                 std::to_string(g.rms) + " follows " + std::to_string(g.followsRms);
        EXPECT_EQ(shown(t, PARAM_Llb_max_gate_speed), g.switchShown) << what;
        EXPECT_EQ(enabled(t, PARAM_Llb_max_gate_speed), g.switchShown) << what;
        EXPECT_EQ(shown(t, PARAM_Llb_gate_speed), g.speedShown) << what;
        EXPECT_EQ(visible(t, PARAM_Llb_gate_speed), g.speedAvailable) << what;
        EXPECT_EQ(enabled(t, PARAM_Llb_gate_speed), g.speedAvailable) << what;
    }

    for (bool legacy : {false, true}) {
        // The boost is switched on again in each round because the end of the round leaves it off.
        // Without this the second round would find the items hidden for the wrong reason.
        set_bool(t, PARAM_Llb_on, true);
        set_bool(t, PARAM_LLB_no_symmetry, legacy);
        t.set.StoreToEngine();
        visibility(t);
        // The release speed-up and the two legacy items replace one another, in both the shown and
        // the enabled flag. The loop checks both directions of the swap.
        EXPECT_EQ(shown(t, PARAM_Llb_max_release_speedup), !legacy);
        EXPECT_EQ(enabled(t, PARAM_Llb_max_release_speedup), !legacy);
        for (int32_t id : {PARAM_Llb_covfefe, PARAM_Llb_rms_allow_fast_s_db_band0}) {
            EXPECT_EQ(shown(t, id), legacy) << param_id_name(id);
            EXPECT_EQ(enabled(t, id), legacy) << param_id_name(id);
        }
        // The Hear switch stays shown with the boost off.
        set_bool(t, PARAM_Llb_on, false);
        visibility(t);
        EXPECT_TRUE(shown(t, PARAM_Llb_hear));
        EXPECT_FALSE(shown(t, PARAM_Llb_threshold_stop));
    }

    // The loop has left the boost switched off, so the raise below is shown to work regardless of
    // the switch. The levels are chosen so that the gate, 3000, starts below the freeze level,
    // 4000.
    set_float(t, PARAM_Llb_gate_threshold_hard, 4000.0f);
    set_float(t, PARAM_Llb_gate, 3000.0f);
    t.set.StoreToEngine();
    // Stored as read, then raised: the engine has the raised level after the next transfer.
    EXPECT_FLOAT_EQ(t.engine->settings->llbBand.gate, 3000.0f);
    EXPECT_FLOAT_EQ(get_current_float_value(t.Item(PARAM_Llb_gate)), 4000.0f);
    // Nothing is set between the two transfers. The item was raised after its value had been read
    // for the engine, so this second transfer is what carries 4000 across. Code that reads the
    // engine's level after a single transfer still finds 3000.
    t.set.StoreToEngine();
    EXPECT_FLOAT_EQ(t.engine->settings->llbBand.gate, 4000.0f);
    set_float(t, PARAM_Llb_gate, 5000.0f);
    // The rule is a lower limit and not an assignment: 5000 is above the freeze level of 4000 and
    // must not be pulled down to it.
    t.set.UpdateVisibility();
    EXPECT_FLOAT_EQ(get_current_float_value(t.Item(PARAM_Llb_gate)), 5000.0f) << "a level above the freeze stays";
}

// Band counts and RMS sizes reach arrays of nine and int milliseconds only within their ranges.
TEST_F(FrontRules, CountsAndRmsSizesAreClampedOnTheirWayToTheEngine) {
    Tree t;
    struct Case {
        // The setting, the value forced into it and the value the engine must end up with.
        int32_t id;
        int64_t value, stored;
    };
    auto& s = *t.engine->settings;
    // The rows show the limits used: band counts are held within 1 to 9, and the RMS sizes at 40
    // above and 0 below. So 12 bands become 9, -3 becomes 1, and 50 ms becomes 40. The last row,
    // 25, lies within the range and must arrive unchanged, which rules out a transfer that simply
    // writes a limit.
    for (const Case& c : {Case{PARAM_NCME_Bands, 12, 9}, Case{PARAM_NATURALDYNAMICS_Bands, 0, 1},
                          Case{PARAM_NATURALDYNAMICS_Bands, -3, 1}, Case{PARAM_NCME_rms_size, 50, 40},
                          Case{PARAM_Llb_rms_size, -5, 0}, Case{PARAM_Llb_rms_size, 25, 25}}) {
        Param* item = t.Item(c.id);
        // The value is stored directly in the item's atomic instead of through SetValue, so
        // whatever checking the setter does cannot get in first. The limit being tested is thus
        // the transfer's own. The type code selects the cast because an enum item holds 32 bits
        // and an integer item 64.
        if (item->typeCode == TYPE_ENUM)
            static_cast<PEnum*>(item)->value.store(static_cast<int32_t>(c.value));
        else
            static_cast<PInt*>(item)->value.store(c.value);
        t.set.StoreToEngine();
        const int32_t stored = c.id == PARAM_NCME_Bands ? s.autoEq.Bands
                               : c.id == PARAM_NATURALDYNAMICS_Bands ? s.vizuror.Bands
                               : c.id == PARAM_NCME_rms_size     ? s.autoEq.rms_size
                                                                 : s.llb.rms_size;
        EXPECT_EQ(stored, c.stored) << param_id_name(c.id) << " " << c.value;
    }
}

// ---- the engine transfer's bindings ----

// A field of the engine: its address and size.
struct Field {
    // The address points into the engine of the tree under test and is valid only as long as that
    // tree and the record holding the field exist.
    void* at;
    size_t size;
};
using FieldFn = Field (*)(Common&, int k);
// The destinations named for each setting: item k of the row (k = 0 for single items; bands 0 to
// count - 1 from the identifier id + k).
struct Binding {
    // The count is the end of the range of k and not the number of items: with count 9 and a
    // firstK of 1, k runs from 1 to 8. The left slopes use this because band 0 has none. The field
    // function is given the same k as is added to the identifier.
    int32_t id;
    int count;
    FieldFn field;
    int firstK = 0;
};
// Turns an expression into a function that finds the field. The expression may use c for the
// engine, s for its settings and b for the band, and it is evaluated at each call, so it follows
// the record pointers as they are then. The unary plus converts the captureless lambda to a plain
// function pointer. The casts through const volatile void* accept a field with any qualifiers, and
// sizeof takes the size from the field's own type, so the table holds no sizes.
#define AT(expr)                                              \
    +[](Common& c, int k) -> Field {                          \
        [[maybe_unused]] AudioSubchainSettings& s = *c.settings; \
        [[maybe_unused]] const int b = k;                     \
        return {const_cast<void*>(static_cast<const volatile void*>(&(expr))), sizeof(expr)}; \
    }

// The parametric values lie behind a pointer held by the equalizer, so these two helpers return
// the record it currently points to. The pointer must not be null.
PeqSettings& eq_table(AudioSubchainSettings& s) { return *s.equalizer.peq.table; }
PeqSettings& llb_table(AudioSubchainSettings& s) { return *s.llbBand.peq.table; }

// A row states where a setting must land, independently of the transfer's code, so a new or moved
// setting needs its row changed here. For example, the right slope of band 2 in the auto EQ is
// item k = 2 of its row and belongs in perBand[kBands + 2], while the left slopes use perBand[k]
// in the first half of the same array. Some switches share one word and are addressed by byte:
// byte 0 holds the boost's switch, byte 1 its Difference.
const Binding kBindings[] = {
    // Phase effects.
    {PARAM_AllPhase_Enabled, 1, AT(c.allPhaseEnabled)},
    {PARAM_PhaseRotator_Enabled, 1, AT(s.phaseRotator.enabled)},
    {PARAM_PhaseRotator_EARLY, 1, AT(c.planSettings.phaseRotatorEarly)},
    {PARAM_PhaseRotator_StartFreq, 1, AT(s.phaseRotator.startFreq)},
    {PARAM_PhaseRotator_StartSpeed, 1, AT(s.phaseRotator.startSpeed)},
    {PARAM_PhaseRotator_Rotations, 1, AT(s.phaseRotator.rotations)},
    {PARAM_PhaseRotator_Smoothness, 1, AT(s.phaseRotator.smoothness)},
    {PARAM_PhaseRotation_Impulse_History_LookBack, 1, AT(s.phaseRotationImpulse.lookBack)},
    {PARAM_PhaseRotation_Impulse_History_LookAhead, 1, AT(s.phaseRotationImpulse.lookAhead)},
    {PARAM_phaseequalizer_on, 1, AT(s.phaseEqualizer.on)},
    {PARAM_PhaseEqualizer_lookahead_quality, 1, AT(s.phaseEqualizer.lookaheadQuality)},
    {PARAM_PhaseEqualizer_lookahead_slope, 1, AT(s.phaseEqualizer.lookaheadSlope)},
    {PARAM_PhaseEqualizer_force_traditional_method, 1, AT(s.phaseEqualizer.forceTraditional)},
    // Band-pass.
    {PARAM_LowpassFilterEnabled, 1, AT(c.entry.lowpassFilterOn)},
    {PARAM_HighpassFilterFrequency, 1, AT(s.filters.highpassFrequency)},
    {PARAM_HighpassFilterPhaseLinearMode, 1, AT(c.planSettings.highpassPhaseLinearMode)},
    {PARAM_HighpassFilter_non_phase_linear_order, 1, AT(s.extra.HighpassFilter_non_phase_linear_order)},
    {PARAM_highpass_precise_filter_2019, 1, AT(c.entry.highpassPrecise)},
    {PARAM_highpass_in_side_chains, 1, AT(c.entry.highpassInSideChains)},
    {PARAM_highpass_sidechain_offset, 1, AT(c.entry.highpassSidechainOffset)},
    {PARAM_highpass_sidechain_offset_bigstep, 1, AT(c.entry.highpassSidechainOffsetBigstep)},
    {PARAM_highpass_force_post_filter, 1, AT(c.planSettings.highpassForcePostFilter)},
    {PARAM_highpass_force_post_filter_avoid_artifacts, 1, AT(c.entry.highpassForcePostFilterAvoidArtifacts)},
    {PARAM_highpass_diff, 1, AT(s.filters.highpassDiff)},
    {PARAM_LowpassFilterFrequency, 1, AT(s.filters.lowpassFrequency)},
    {PARAM_LowpassBeforeProcessing, 1, AT(c.planSettings.lowpassBefore)},
    {PARAM_lowpass_diff, 1, AT(s.filters.lowpassDiff)},
    // Equalizer: bands 0 to 5, the low shelf in slot 10, the high shelf in 11, the low slope's gain
    // and frequency in 12 and its slope in the slope field.
    {PARAM_equalizer_before_mb, 1, AT(s.extra.equalizer_before_mb)},
    {PARAM_equalizer_on, 1, AT(s.equalizer.on)},
    {PARAM_equalizer_diff, 1, AT(s.equalizer.difference)},
    {PARAM_EQ_PEQ_on, 1, AT(eq_table(s).mode)},
    {PARAM_EQ_PEQ_legacy, 1, AT(eq_table(s).legacy)},
    {PARAM_EQ_PEQ_Gain_0, 6, AT(eq_table(s).gains[b])},
    {PARAM_EQ_PEQ_Frequency_0, 6, AT(eq_table(s).frequencies[b])},
    {PARAM_EQ_PEQ_Q_0, 6, AT(eq_table(s).q[b])},
    {PARAM_EQ_PEQ_Gain_LF, 1, AT(eq_table(s).gains[10])},
    {PARAM_EQ_PEQ_Frequency_LF, 1, AT(eq_table(s).lowFrequency)},
    {PARAM_EQ_PEQ_Q_LF, 1, AT(eq_table(s).group[0])},
    {PARAM_EQ_PEQ_Gain_HF, 1, AT(eq_table(s).gains[11])},
    {PARAM_EQ_PEQ_Frequency_HF, 1, AT(eq_table(s).highFrequency)},
    {PARAM_EQ_PEQ_Q_HF, 1, AT(eq_table(s).group[1])},
    {PARAM_EQ_PEQ_Gain_LF_SLOPE, 1, AT(eq_table(s).gains[12])},
    {PARAM_EQ_PEQ_Frequency_LF_SLOPE, 1, AT(eq_table(s).slopeFrequency)},
    {PARAM_EQ_PEQ_Q_LF_SLOPE, 1, AT(eq_table(s).group[3])},
    // Auto EQ: the section's settings, band k's core record (relative target, output level,
    // ITU-BS.1770) and compressor record (channel linking).
    {PARAM_NCME_on, 1, AT(s.autoEq.on)},
    {PARAM_NCME_ReleaseMultiplier, 1, AT(s.autoEq.ReleaseMultiplier)},
    {PARAM_NCME_AttackMultiplier, 1, AT(s.autoEq.AttackMultiplier)},
    {PARAM_NCME_rms_size, 1, AT(s.autoEq.rms_size)},
    {PARAM_NCME_sudden_jump_protection_on, 1, AT(s.autoEq.sudden_jump_protection_on)},
    {PARAM_NCME_sudden_jump_level_boost, 1, AT(s.autoEq.sudden_jump_level_boost)},
    {PARAM_NCME_Bands, 1, AT(s.autoEq.Bands)},
    {PARAM_NCME_wavessquared, 1, AT(s.autoEq.wavessquared)},
    {PARAM_NCME_flat_frequency_response_new, 1, AT(s.autoEq.flat_frequency_response)},
    {PARAM_NCME_protect_weird_shapes, 1, AT(s.autoEq.protect_weird_shapes)},
    {PARAM_NCME_no_symmetry, 1, AT(s.autoEq.no_symmetry)},
    {PARAM_AUTOEQ_allow_SPEEDUP, 1, AT(s.autoEq.allow_SPEEDUP)},
    {PARAM_AUTOEQ_symmetric_release_threshold_autopow2, 1, AT(s.autoEq.symmetric_release_threshold_autopow2)},
    {PARAM_AUTOEQ_immediate_attack, 1, AT(s.autoEq.immediate_attack)},
    {PARAM_NCME_monitor_band0, 9, AT(s.autoEq.monitor[b])},
    {PARAM_NCME_threshold_band0, 9, AT(s.autoEq.bands[b]->threshold)},
    {PARAM_NCME_effect_strength_band0, 9, AT(s.autoEq.effectStrength[b])},
    {PARAM_NCME_minimum_level_band0, 9, AT(s.autoEq.minimumLevel[b])},
    {PARAM_NCME_maximum_level_band0, 9, AT(s.autoEq.maximumLevel[b])},
    {PARAM_NCME_voice_effect_band0, 9, AT(s.autoEq.voiceEffect[b])},
    {PARAM_NCME_amplification_out_band0, 9, AT(s.autoEq.bands[b]->amplification_out)},
    {PARAM_NCME_channel_linking_band0, 9, AT(s.autoEq.compressors[b]->channel_linking)},
    {PARAM_NCME_itu1770_bass_band0, 9, AT(s.autoEq.bands[b]->itu1770_bass)},
    {PARAM_NCME_gate_threshold_hard_band0, 9, AT(s.autoEq.gateThresholdHardBand[b])},
    {PARAM_NCME_gate_target_max_speed_db_per_second_band0, 9, AT(s.autoEq.gatePullSpeed[b])},
    {PARAM_NCME_gate_recovery_max_speed_db_per_second_band0, 9, AT(s.autoEq.gateRecoverySpeed[b])},
    {PARAM_NCME_Freq_band0, 9, AT(s.autoEq.Freq_band[b])},
    {PARAM_NCME_steepness_left_band0, 9, AT(s.autoEq.perBand[b]), 1},
    {PARAM_NCME_steepness_right_band0, 8, AT(s.autoEq.perBand[MultibandSection::kBands + b])},
    {PARAM_NCME_wavessquaredvalue_band0, 9, AT(s.autoEq.wavessquaredvalue[b])},
    // Natural dynamics: the section's settings, band k's detector record (the compressor settings
    // of the band) and core record (channel separation, detection type).
    {PARAM_NATURALDYNAMICS_Diff, 1, AT(s.vizuror.Diff)},
    {PARAM_Expander_Multiplier_total, 1, AT(s.vizuror.Expander_Multiplier_total)},
    {PARAM_NATURALDYNAMICS_Bands, 1, AT(s.vizuror.Bands)},
    {PARAM_NATURALDYNAMICS_voice_effect_allbands, 1, AT(s.vizuror.voice_effect_allbands)},
    {PARAM_NATURALDYNAMICS_band_coupling, 1, AT(s.vizuror.band_coupling)},
    {PARAM_NATURALDYNAMICS_loosen_lowest, 1, AT(s.vizuror.loosen_lowest)},
    {PARAM_NATURALDYNAMICS_loosen_highest, 1, AT(s.vizuror.loosen_highest)},
    {PARAM_NATURALDYNAMICS_wavessquared, 1, AT(s.vizuror.wavessquared)},
    {PARAM_NATURALDYNAMICS_flat_frequency_response, 1, AT(s.vizuror.flat_frequency_response)},
    {PARAM_NATURALDYNAMICS_protect_weird_shapes, 1, AT(s.vizuror.protect_weird_shapes)},
    {PARAM_NATURALDYNAMICS_compensate_for_band_distance, 1, AT(s.vizuror.compensate_for_band_distance)},
    {PARAM_NATURALDYNAMICS_monitor_band0, 9, AT(s.vizuror.monitor[b])},
    {PARAM_Expander_Multiplier_band0, 9, AT(s.vizuror.dynamics[b]->Multiplier)},
    {PARAM_Expander_DynamicsDetection_band0, 9, AT(s.vizuror.dynamics[b]->DynamicsDetection)},
    {PARAM_Expander_FollowSpeed_band0, 9, AT(s.vizuror.dynamics[b]->FollowSpeed)},
    {PARAM_Expander_NewMul_band0, 9, AT(s.vizuror.dynamics[b]->NewMul)},
    {PARAM_Expander_NewSub_band0, 9, AT(s.vizuror.dynamics[b]->NewSub)},
    {PARAM_Expander_NewMax_band0, 9, AT(s.vizuror.dynamics[b]->NewMax)},
    {PARAM_Expander_PunchOn_band0, 9, AT(s.vizuror.dynamics[b]->PunchOn)},
    {PARAM_Expander_PunchMultiply_band0, 9, AT(s.vizuror.dynamics[b]->PunchMultiply)},
    {PARAM_Expander_PunchSubtract_band0, 9, AT(s.vizuror.dynamics[b]->PunchSubtract)},
    {PARAM_Expander_PunchRiseTime_band0, 9, AT(s.vizuror.dynamics[b]->PunchRiseTime)},
    {PARAM_Expander_PunchSpreadTime_band0, 9, AT(s.vizuror.dynamics[b]->PunchSpreadTime)},
    {PARAM_Expander_BigSpikeRemoval_band0, 9, AT(s.vizuror.dynamics[b]->BigSpikeRemoval)},
    {PARAM_Expander_SmoothLeft_band0, 9, AT(s.vizuror.dynamics[b]->SmoothLeft)},
    {PARAM_Expander_SmoothRight_band0, 9, AT(s.vizuror.dynamics[b]->SmoothRight)},
    {PARAM_NATURALDYNAMICS_Freq_band0, 9, AT(s.vizuror.Freq_band[b])},
    {PARAM_NATURALDYNAMICS_steepness_left_band0, 9, AT(s.vizuror.perBand[b]), 1},
    {PARAM_NATURALDYNAMICS_steepness_right_band0, 8, AT(s.vizuror.perBand[MultibandSection::kBands + b])},
    {PARAM_NATURALDYNAMICS_wavessquaredvalue_band0, 9, AT(s.vizuror.wavessquaredvalue[b])},
    {PARAM_NATURALDYNAMICS_channel_separation_band0, 9, AT(s.vizuror.bands[b]->channel_separation)},
    {PARAM_NATURALDYNAMICS_DetectionType_band0, 9, AT(s.vizuror.bands[b]->DetectionType)},
    {PARAM_NATURALDYNAMICS_lookahead_band0, 9, AT(s.vizuror.dynamics[b]->lookahead)},
    {PARAM_NATURALDYNAMICS_RMS_block_size_band0, 9, AT(s.vizuror.dynamics[b]->RMS_block_size)},
    {PARAM_NATURALDYNAMICS_PEAK_base_value_band0, 9, AT(s.vizuror.dynamics[b]->PEAK_base_value)},
    {PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0, 9, AT(s.vizuror.dynamics[b]->PEAK_bass_sensitivity)},
    {PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0, 9, AT(s.vizuror.dynamics[b]->PEAK_bass_pow)},
    // Low level boost: the compressor record, its core record (the band record: switch and
    // Difference in the first word's low bytes) and the side-chain equalizer's bands.
    {PARAM_Llb_on, 1, AT(reinterpret_cast<uint8_t*>(&s.llbBand.ints[0])[0])},
    {PARAM_Llb_diff, 1, AT(reinterpret_cast<uint8_t*>(&s.llbBand.ints[0])[1])},
    {PARAM_Llb_threshold_stop, 1, AT(s.llb.threshold_stop)},
    {PARAM_Llb_threshold_max_boost, 1, AT(s.llb.threshold_max_boost)},
    {PARAM_Llb_jump_protection_threshold, 1, AT(s.llb.jump_protection_threshold)},
    {PARAM_LLB_no_symmetry, 1, AT(s.llb.no_symmetry)},
    {PARAM_LLB_symmetric_release_threshold_autopow2, 1, AT(s.llb.symmetric_release_threshold_autopow2)},
    {PARAM_Llb_downspeed, 1, AT(s.llbBand.downspeed)},
    {PARAM_Llb_attackSpeedThreshold, 1, AT(s.llb.attackSpeedThreshold)},
    {PARAM_Llb_upspeed, 1, AT(s.llbBand.upspeed)},
    {PARAM_Llb_releaseSpeedThreshold, 1, AT(s.llb.releaseSpeedThreshold)},
    {PARAM_Llb_nonlinearRelease, 1, AT(s.llb.nonlinearRelease)},
    {PARAM_Llb_max_gate_speed, 1, AT(s.llb.max_gate_speed)},
    {PARAM_Llb_gate_speed, 1, AT(s.llb.gate_speed)},
    {PARAM_Llb_itu1770_bass, 1, AT(s.llbBand.itu1770_bass)},
    {PARAM_Llb_itu1770_head, 1, AT(s.llbBand.itu1770_head)},
    {PARAM_Llb_lookahead, 1, AT(s.llb.lookahead)},
    {PARAM_Llb_rms_size, 1, AT(s.llb.rms_size)},
    {PARAM_Llb_max_release_speedup, 1, AT(s.llb.max_release_speedup)},
    {PARAM_Llb_ratio, 1, AT(s.llbBand.ratio)},
    {PARAM_Llb_covfefe, 1, AT(s.llb.covfefe)},
    {PARAM_Llb_rms_allow_fast_s_db_band0, 1, AT(s.llb.rms_allow_fast_s_db_band0)},
    {PARAM_Llb_channel_linking, 1, AT(s.llb.channel_linking)},
    {PARAM_Llb_lowpass_filter_start, 1, AT(s.llb.lowpass_filter_start)},
    {PARAM_Llb_peq_on, 1, AT(s.llbBand.peq_on)},
    {PARAM_Llb_PEQ_on, 1, AT(llb_table(s).mode)},
    {PARAM_Llb_PEQ_legacy, 1, AT(llb_table(s).legacy)},
    {PARAM_Llb_PEQ_Gain_0, 6, AT(llb_table(s).gains[b])},
    {PARAM_Llb_PEQ_Frequency_0, 6, AT(llb_table(s).frequencies[b])},
    {PARAM_Llb_PEQ_Q_0, 6, AT(llb_table(s).q[b])},
    {PARAM_Llb_PEQ_Gain_LF, 1, AT(llb_table(s).gains[10])},
    {PARAM_Llb_PEQ_Frequency_LF, 1, AT(llb_table(s).lowFrequency)},
    {PARAM_Llb_PEQ_Q_LF, 1, AT(llb_table(s).group[0])},
    {PARAM_Llb_PEQ_Gain_HF, 1, AT(llb_table(s).gains[11])},
    {PARAM_Llb_PEQ_Frequency_HF, 1, AT(llb_table(s).highFrequency)},
    {PARAM_Llb_PEQ_Q_HF, 1, AT(llb_table(s).group[1])},
    // Wideband compressor: the band record, the digital detector record, the analog compressor
    // record, the old gain rider and its RMS-style final AGC.
    {PARAM_Singleband2_diff, 1, AT(reinterpret_cast<uint8_t*>(&s.singleband2Band.ints[0])[1])},
    {PARAM_Singleband2_DensityDrive, 1, AT(s.singleband2Band.gains[0])},
    {PARAM_Singleband2_TotalMultiplier, 1, AT(s.singleband2Band.gains[1])},
    {PARAM_Singleband2_amplification, 1, AT(s.singleband2Band.gains[4])},
    {PARAM_Singleband2_amplification_out, 1, AT(s.singleband2Band.amplification_out)},
    {PARAM_Singleband2_threshold, 1, AT(s.singleband2Band.threshold)},
    {PARAM_Singleband3_threshold_stop, 1, AT(s.singleband3.threshold_stop)},
    {PARAM_Singleband2_clip, 1, AT(s.singleband2Band.clip)},
    {PARAM_Singleband2_downspeed, 1, AT(s.singleband2Band.downspeed)},
    {PARAM_Singleband2_upspeed, 1, AT(s.singleband2Band.upspeed)},
    {PARAM_Singleband3_attackSpeedThreshold, 1, AT(s.singleband3.attackSpeedThreshold)},
    {PARAM_Singleband2_attack_gamma, 1, AT(s.singleband2.attack_gamma)},
    {PARAM_Singleband2_brake, 1, AT(s.singleband2.brake)},
    {PARAM_Singleband2_gate, 1, AT(s.singleband2Band.gate)},
    {PARAM_Singleband3_gate_threshold_hard, 1, AT(s.singleband3.gate_threshold_hard)},
    {PARAM_Singleband2_DetectionType, 1, AT(s.singleband2Band.DetectionType)},
    {PARAM_Singleband2_ratio, 1, AT(s.singleband2Band.ratio)},
    {PARAM_Singleband3_ratio_max, 1, AT(s.singleband3.ratio_max)},
    {PARAM_Singleband2_channel_separation, 1, AT(s.singleband2Band.channel_separation)},
    {PARAM_Singleband2_RMS_block_size, 1, AT(s.singleband2.RMS_block_size)},
    {PARAM_Singleband2_PEAK_bass_pow, 1, AT(s.singleband2.PEAK_bass_pow)},
    {PARAM_Singleband2_peq_on, 1, AT(s.singleband2Band.peq_on)},
    {PARAM_Singleband_on, 1, AT(s.oldSingleband.on)},
    {PARAM_Singleband_compr_maxvol, 1, AT(s.oldSingleband.maxVolume)},
    {PARAM_Singleband_AgcStyle, 1, AT(c.entry.singlebandAgcStyle)},
    {PARAM_Singleband_AgcStyle_target_level, 1, AT(s.finalAgc.target_level)},
    {PARAM_singlebandFinalAgc_compr_upspeed, 1, AT(s.finalAgc.rise_speed)},
    {PARAM_singlebandFinalAgc_compr_downspeed, 1, AT(s.finalAgc.fall_speed)},
    {PARAM_Singleband_AgcStyle_remove_remaining_peaks_above, 1, AT(s.finalAgc.peak_allowance)},
    // Stereo: the stereo image record carries the boost and image switches.
    {PARAM_AllStereo_Enabled, 1, AT(c.engineSettings.allStereoEnabled)},
    {PARAM_StereoBoost_Enabled, 1, AT(s.stereoImage.boostEnabled)},
    {PARAM_StereoBoost_ExcessiveReverbProtection_Enabled, 1, AT(s.reverbProtection)},
    {PARAM_StereoBoost_Strength, 1, AT(s.oldMultiband.enhancer_strength)},
    {PARAM_StereoImage_Enabled, 1, AT(s.stereoImage.enabled)},
    {PARAM_StereoDiff, 1, AT(s.stereoImage.diff)},
    {PARAM_StereoPhaseShift, 1, AT(s.stereoImage.shift)},
    {PARAM_StereoPhaseAmplifier, 1, AT(s.stereoImage.amplifier)},
    {PARAM_StereoPhaseWidth, 1, AT(s.stereoImage.width)},
    {PARAM_StereoStereoOnly, 1, AT(s.stereoImage.stereoOnly)},
    {PARAM_StereoLminRBoost, 1, AT(s.stereoImage.lminRBoost)},
    {PARAM_StereoDelay_Delay, 1, AT(s.stereoDelay.delayMs)},
    {PARAM_StereoDelay_Maximum_Zero, 1, AT(s.stereoDelay.stopIfWider)},
    {PARAM_StereoDelay_lowpass_end_level, 1, AT(s.stereoDelay.lowpassEndLevel)},
    {PARAM_StereoDelay_peak_detection_follow_speed, 1, AT(s.stereoDelay.peakDrop)},
    {PARAM_stereo_reverb_wet, 1, AT(s.stereoReverb.wet)},
    {PARAM_StereoReverb_plate, 1, AT(s.stereoReverb.shape)},
    {PARAM_StereoReverb_size_room_z, 1, AT(s.stereoReverb.room[2])},
    {PARAM_StereoReverb_pos_room_x, 1, AT(s.stereoReverb.microphone[0])},
    {PARAM_reverb_equalizer_on, 1, AT(s.stereoReverb.equalizerOn)},
    {PARAM_REVERB_EQ_PEQ_Gain_0, 6, AT(s.stereoReverb.peq.table->gains[b])},
    {PARAM_REVERB_EQ_PEQ_Q_LF_SLOPE, 1, AT(s.stereoReverb.peq.table->group[3])},
    {PARAM_stereo_channeldelay_on, 1, AT(s.channelDelay.on)},
    {PARAM_ChannelDelayLeftDelay, 1, AT(s.channelDelay.leftDelay)},
};
#undef AT

// The engine's memory the transfer writes: the engine object, its settings object, the band,
// detector and compressor records of the banded sections and the equalizer tables.
std::vector<std::pair<uint8_t*, size_t>> engine_regions(Common& c) {
    AudioSubchainSettings& s = *c.settings;
    // The position in this list is the region number printed by a failure: 0 is the engine object,
    // 1 its settings, and the records follow in the order in which they are added.
    std::vector<std::pair<uint8_t*, size_t>> r = {{reinterpret_cast<uint8_t*>(&c), sizeof(Common)},
                                                  {reinterpret_cast<uint8_t*>(&s), sizeof s}};
    for (MultibandSection* m : {&s.autoEq, &s.vizuror})
        for (int k = 0; k < MultibandSection::kBands; ++k) {
            // Records that a section does not have are null and are left out. The two sections
            // need not own the same kinds of record, so the region numbers depend on which ones
            // exist.
            if (m->bands[k]) r.push_back({reinterpret_cast<uint8_t*>(m->bands[k]), sizeof(BandRecord)});
            if (m->dynamics[k]) r.push_back({reinterpret_cast<uint8_t*>(m->dynamics[k]), sizeof(BandDynamicsSettings)});
            if (m->compressors[k]) r.push_back({reinterpret_cast<uint8_t*>(m->compressors[k]), sizeof(Compressor2Settings)});
        }
    for (PeqSettings* t : {s.equalizer.peq.table, s.llbBand.peq.table}) {
        auto* p = reinterpret_cast<uint8_t*>(t);
        // A table may lie inside the settings object or in memory of its own. One that lies inside
        // is already covered by region 1, and adding it again would report the same moved byte
        // twice.
        const bool inside = p >= reinterpret_cast<uint8_t*>(&s) && p < reinterpret_cast<uint8_t*>(&s) + sizeof s;
        if (!inside) r.push_back({p, sizeof(PeqSettings)});
    }
    return r;
}

// Gives the item a legal value other than its own; false for an item that has no other.
bool change_value(Param& item) {
    // The result tells whether the item accepted a new value, and the caller treats false as a
    // failure. The item keeps the new value afterwards; the old one is not restored.
    switch (item.typeCode) {
        case TYPE_BOOL: {
            auto& b = static_cast<PBool&>(item);
            return b.SetValue(!b.GetValue(kValueCurrent));
        }
        case TYPE_ENUM: {
            auto& e = static_cast<PEnum&>(item);
            // Takes the first option whose value differs from the current one, so the value is one
            // the item offers. An enum with a single option, already selected, ends in false.
            for (int i = 0; i < e.OptionCount(); ++i)
                if (e.Options()[i].value != e.GetValue(kValueCurrent)) return e.SetValue(e.Options()[i].value);
            return false;
        }
        case TYPE_INT: {
            auto& n = static_cast<PInt&>(item);
            const int64_t v = n.GetValue(kValueCurrent);
            // Steps down from values above 1 and up from the others: 5 becomes 4, 1 becomes 2 and
            // 0 becomes 1. An item standing at its maximum thus moves into its range, and one at 0
            // or 1 does not end at 0, which several settings treat as "off".
            return n.SetValue(v > 1 ? v - 1 : v + 1);
        }
        default: {
            // Items that are not floats, such as texts, give a null pointer here and are reported
            // as having no other value.
            auto* f = dynamic_cast<PFloat*>(&item);
            if (!f) return false;
            const float lo = f->minimum.load(), hi = f->maximum.load();
            // Tries points at 37, 61 and 83 percent of the range, for instance 37 in a range of 0
            // to 100. A point is accepted if the setter takes it and the item regards it as a
            // regular value, not a special one such as "off". Several points are needed because
            // the first may be the current value or may be refused.
            for (float at : {0.37f, 0.61f, 0.83f})
                if (f->SetValue(lo + (hi - lo) * at) && f->IsRegularValue()) return true;
            return false;
        }
    }
}

// The value a field holds, read as the item's kind: a byte, an int of 4 or 8 bytes, a float.
double field_value(const Field& f, const Param& item) {
    // A one-byte field is read as a byte whatever the kind of the item, because some settings are
    // kept in a single byte. This test has to come first: reading four bytes there would mix in
    // the neighbouring fields.
    if (item.typeCode == TYPE_BOOL || f.size == 1) return *static_cast<const uint8_t*>(f.at);
    if (item.typeCode == TYPE_ENUM || item.typeCode == TYPE_INT) {
        // An integer field is taken as 64 bits if its size says so and as 32 bits otherwise, so a
        // field of another size would need its own case.
        if (f.size == 8) return static_cast<double>(*static_cast<const int64_t*>(f.at));
        return *static_cast<const int32_t*>(f.at);
    }
    return *static_cast<const float*>(f.at);
}

// Gives the item's current value on the same scale as field_value, with a switch as 0 or 1, so
// that the two can be compared as numbers.
double item_value(Param& item) {
    if (item.typeCode == TYPE_BOOL) return get_current_bool_value(&item) ? 1 : 0;
    if (item.typeCode == TYPE_ENUM || item.typeCode == TYPE_INT) return static_cast<double>(get_current_int_value(&item));
    return get_current_float_value(&item);
}

// Each bound setting set to another legal value moves exactly its own engine field, which then
// holds the value; no other byte of the engine's records moves.
TEST_F(FrontRules, EachSettingLandsInExactlyItsEngineField) {
    Tree t;
    Common& c = *t.engine;
    // The first transfer brings the engine in line with the tree's starting values. Without it the
    // first setting tested would appear to move the fields of many others.
    t.set.StoreToEngine();
    int checked = 0;
    for (const Binding& b : kBindings) {
        for (int k = b.firstK; k < b.count; ++k) {
            const int32_t id = b.id + k;
            Param* item = t.Item(id);
            ASSERT_NE(item, nullptr) << id;
            // The regions are listed and copied anew for each item, so the comparison starts from
            // the state left by the previous one. The same addresses are read again after the
            // transfer.
            const auto regions = engine_regions(c);
            std::vector<std::vector<uint8_t>> before;
            for (const auto& [p, n] : regions) before.emplace_back(p, p + n);
            // An item that takes no other value is reported and skipped, and the remaining
            // settings are still tested.
            if (!change_value(*item)) {
                ADD_FAILURE() << param_id_name(id) << " took no other value";
                continue;
            }
            t.set.StoreToEngine();
            // The field is located after the transfer, through the record pointers as they stand
            // then. The bytes from lo up to but not including hi are the ones allowed to move.
            const Field field = b.field(c, k);
            const auto* lo = static_cast<const uint8_t*>(field.at);
            const auto* hi = lo + field.size;
            // The sequence counts of published records move with every transfer (their bracket):
            // the equalizer tables' and those of the other sections' records that every pass 4
            // brackets.
            AudioSubchainSettings& s = *c.settings;
            // A record published with a sequence count that every pass brackets must be added to
            // this list; otherwise its count shows up as a moved byte for nearly every setting.
            const PublishedSequence* sequences[] = {
                &s.equalizer.peq.table->sequence, &s.llbBand.peq.table->sequence, &s.noiseGate.sequence,
                &s.outputBands.sequence,          &s.micNoiseGate.sequence,       &s.micAgc.sequence,
                &s.micSingleband3.sequence,       &s.singleband1A.sequence,       &s.singleband3.sequence,
                &s.llb.sequence,                  &s.stereoReverb.peq.table->sequence,
                &s.vozaZiri.equalizer.peq.table->sequence, &s.fmCalibrationSequence};
            // So do the counts of the engine's settings hand-over (every pass opens and closes on it).
            const auto* handOver = reinterpret_cast<const uint8_t*>(&c.settingsHandOver);
            // Tells whether an address lies within one of the listed counts or within the
            // hand-over record. Whole objects are excluded, so their other bytes are not compared
            // either.
            const auto counted = [&](const uint8_t* at) {
                for (const PublishedSequence* sequence : sequences) {
                    const auto* q = reinterpret_cast<const uint8_t*>(sequence);
                    if (at >= q && at < q + sizeof *sequence) return true;
                }
                return at >= handOver && at < handOver + sizeof c.settingsHandOver;
            };
            // Looks for changed bytes outside the field. It reports the first one in a region and
            // goes on to the next region, which keeps a large stray write from flooding the
            // output. The offset is counted from the start of that region.
            for (size_t r = 0; r < regions.size(); ++r)
                for (size_t i = 0; i < regions[r].second; ++i) {
                    const uint8_t* at = regions[r].first + i;
                    if (*at != before[r][i] && (at < lo || at >= hi) && !counted(at)) {
                        ADD_FAILURE() << param_id_name(id) << " moved byte " << i << " of region " << r;
                        break;
                    }
                }
            // The scan above ignores the field itself, so this comparison is what shows that the
            // value arrived. The tolerance is relative for large values and fixed for small ones:
            // 0.015 at 15000, and 0.000001 at 1 or below.
            EXPECT_NEAR(field_value(field, *item), item_value(*item), 1e-6 * std::max(1.0, std::fabs(item_value(*item))))
                << param_id_name(id);
            ++checked;
        }
    }
    // Counts the fields compared, bands included, not the rows of the table. It guards against a
    // test that passes because the loop covered little or nothing.
    EXPECT_GT(checked, 400);
}

}  // namespace
