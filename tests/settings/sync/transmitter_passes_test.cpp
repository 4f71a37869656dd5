// The visibility pass over the FM, AM and HD transmitter pages: the states taken as the walk
// reaches the section (stereo and RDS seen one run later), polar stereo and the RDS switch, the
// SCA page, the overdrive display, Tirvane with and without composite clipping, the AM page under
// FM, the asymmetry rules and the HD page's note and streaming items.
#include <gtest/gtest.h>

#include "params/param_ids.h"
#include "settings/par_set.h"
#include "support/pass_states.h"

namespace {

using namespace pass_states;

class TransmitterPasses : public PassSuite {};

// FM with the advanced clipper on (the state most of the transmitter pages need).
void fm_with_clipper(Tree& t) {
    set_bool(t, PARAM_FM_Enabled, true);
    set_bool(t, PARAM_LoudnessOn, true);
    run_passes(t);
}

// Switching the transmitter on with stereo set shows the carrier's headings and settings only at
// the next run (they read the encoder's switch as the previous run left it, hidden); the Tirvane and
// high-rate notes that read the switch itself follow it in the same run.
TEST_F(TransmitterPasses, StereoCarrierItemsFollowTheEncoderOneRunLater) {
    Tree t;
    set_bool(t, PARAM_FM_StereoEncoder, true);
    set_bool(t, PARAM_LoudnessOn, true);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_FM_StereoEncoder));
    EXPECT_FALSE(shown(t, PARAM_FM_PilotVolume));
    EXPECT_FALSE(shown(t, ID_OPEN_CLIPTIRVAN2_FM));
    set_bool(t, PARAM_FM_Enabled, true);
    t.set.StoreToEngine();
    t.set.UpdateVisibility();
    EXPECT_TRUE(shown(t, PARAM_FM_StereoEncoder));
    EXPECT_FALSE(shown(t, PARAM_FM_PilotVolume));
    EXPECT_FALSE(shown(t, ID_OPEN_FM_STEREO_CARRIER));
    EXPECT_FALSE(shown(t, PARAM_FM_StereoEncoder_Polar));
    EXPECT_TRUE(shown(t, ID_OPEN_CLIPTIRVAN2_FM));
    EXPECT_TRUE(shown(t, ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM));
    t.set.UpdateVisibility();
    EXPECT_TRUE(shown(t, PARAM_FM_PilotVolume));
    EXPECT_TRUE(shown(t, ID_OPEN_FM_STEREO_CARRIER));
    EXPECT_TRUE(shown(t, PARAM_FM_StereoEncoder_Polar));
    // FM off: everything that needs the transmitter goes, the switch stays.
    set_bool(t, PARAM_FM_Enabled, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_FM_Enabled));
    for (int32_t id : {PARAM_FM_StereoEncoder, PARAM_FM_PilotVolume, PARAM_FM_PreemphasisEnabled, PARAM_bs412_on,
                       ID_OPEN_CLIPTIRVAN2_FM, ID_OPEN_FM_MAIN})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
}

// Polar stereo leaves no room for RDS: its switch goes.
TEST_F(TransmitterPasses, PolarStereoHidesTheRdsSwitch) {
    Tree t;
    set_bool(t, PARAM_FM_StereoEncoder, true);
    fm_with_clipper(t);
    EXPECT_TRUE(shown(t, PARAM_FM_RdsEncoder));
    EXPECT_TRUE(shown(t, ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS));
    set_bool(t, PARAM_FM_StereoEncoder_Polar, true);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_FM_RdsEncoder));
    EXPECT_FALSE(shown(t, ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS));
    EXPECT_TRUE(shown(t, ID_OPEN_FMRDS1));
}

// The overdrive display needs the overdrive above 1.01 (with stereo or RDS, the final peak
// remover on and no composite clipping); the SCA page is greyed and its switches hidden while the
// second input carries no subcarrier programme.
TEST_F(TransmitterPasses, OverdriveDisplayAndScaPage) {
    Tree t;
    set_bool(t, PARAM_FM_StereoEncoder, true);
    set_bool(t, PARAM_HardLimit, true);
    set_bool(t, PARAM_composite_clipper_on, false);
    fm_with_clipper(t);
    struct Case {
        float drive;
        bool bar;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.01f, false}, Case{1.02f, true}, Case{1.2f, true}}) {
        SCOPED_TRACE(c.drive);
        set_float(t, PARAM_FM_overdrive_volume, c.drive);
        run_passes(t);
        EXPECT_TRUE(shown(t, PARAM_FM_overdrive_volume));
        EXPECT_EQ(shown(t, ID_OVERDRIVE_bar), c.bar);
    }
    set_bool(t, PARAM_HardLimit, false);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_FM_overdrive_volume));
    EXPECT_FALSE(shown(t, ID_OVERDRIVE_bar));
    // The second input's mode is not among the declared items: no subcarrier programme.
    ASSERT_NE(t.Item(PARAM_FM_Sca1On), nullptr);
    EXPECT_FALSE(t.Active(ID_SUBLEVEL_FM_SCA));
    EXPECT_TRUE(shown(t, ID_OPEN_FMSCA));
    EXPECT_FALSE(shown(t, PARAM_FM_Sca1On));
    EXPECT_FALSE(shown(t, PARAM_FM_Sca2On));
    EXPECT_FALSE(shown(t, PARAM_FM_ScaLowpass));
}

// Tirvane forced on without composite clipping (as a settings file brings it): the switch is
// offered, the four settings that need composite clipping stay hidden and the force switch stays
// shown; without the force, no Tirvane.
TEST_F(TransmitterPasses, TirvaneWithAndWithoutCompositeClipping) {
    Tree t;
    set_bool(t, PARAM_FM_StereoEncoder, true);
    set_bool(t, PARAM_composite_clipper_on, false);
    set_bool(t, PARAM_force_tirvane_even_if_no_composite_bad, true);
    set_bool(t, PARAM_clipper_tirvane, true);
    fm_with_clipper(t);
    EXPECT_TRUE(shown(t, PARAM_clipper_tirvane));
    EXPECT_TRUE(shown(t, PARAM_force_tirvane_even_if_no_composite_bad));
    EXPECT_TRUE(shown(t, PARAM_tirvan_sides_level));
    EXPECT_TRUE(t.Active(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE));
    for (int32_t id : {PARAM_clipper_tirvane_loosen, PARAM_tirvan_move_mask_up, PARAM_tirvan_audioquality, PARAM_tirvan_UseArea})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
    // The legacy mode hides the strict final filter.
    set_bool(t, PARAM_tirvane_before902_legacy_mode, true);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_tirvane_final_strict_filter));
    set_bool(t, PARAM_tirvane_before902_legacy_mode, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_tirvane_final_strict_filter));
    set_bool(t, PARAM_clipper_tirvane, false);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_tirvan_sides_level));
    EXPECT_FALSE(t.Active(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE));
    EXPECT_FALSE(shown(t, PARAM_force_tirvane_even_if_no_composite_bad));
    EXPECT_FALSE(shown(t, PARAM_clipper_tirvane)) << "the force switch went with Tirvane";
    // Composite clipping offers it again, with its four settings.
    set_bool(t, PARAM_composite_clipper_on, true);
    set_bool(t, PARAM_clipper_tirvane, true);
    run_passes(t);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_clipper_tirvane));
    EXPECT_TRUE(shown(t, PARAM_tirvan_UseArea));
    EXPECT_FALSE(shown(t, PARAM_force_tirvane_even_if_no_composite_bad));
}

// The AM page under FM: the switch and the items needing AM hidden; the asymmetry switch kept by a
// stored "also for FM", which itself shows only with asymmetry on; composite clipping in use hides
// the asymmetry.
TEST_F(TransmitterPasses, AmPageAndAsymmetryRules) {
    Tree t;
    set_bool(t, PARAM_AM_Enabled, true);
    set_bool(t, PARAM_AM_Downmix, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_AM_Enabled));
    EXPECT_TRUE(shown(t, PARAM_AM_Preemphasis));
    EXPECT_TRUE(shown(t, PARAM_AM_AsymmetryEnabled));
    EXPECT_TRUE(shown(t, PARAM_AM_Stereo));
    set_bool(t, PARAM_AM_Downmix, true);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_AM_Stereo));
    set_bool(t, PARAM_AM_AsymmetryEnabled, true);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_AM_AsymmetryStrength));
    EXPECT_FALSE(shown(t, PARAM_AM_Asymmetry_AlsoForFM)) << "no FM transmitter";

    set_bool(t, PARAM_FM_Enabled, true);
    set_bool(t, PARAM_AM_Asymmetry_AlsoForFM, false);
    run_passes(t);
    EXPECT_FALSE(shown(t, PARAM_AM_Enabled));
    EXPECT_FALSE(shown(t, PARAM_AM_Preemphasis));
    EXPECT_FALSE(shown(t, PARAM_AM_AsymmetryEnabled));
    EXPECT_FALSE(shown(t, PARAM_AM_Asymmetry_AlsoForFM));
    set_bool(t, PARAM_AM_Asymmetry_AlsoForFM, true);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_AM_AsymmetryEnabled));
    EXPECT_TRUE(shown(t, PARAM_AM_AsymmetryStrength));
    EXPECT_TRUE(shown(t, PARAM_AM_Asymmetry_AlsoForFM));
    EXPECT_TRUE(shown(t, ID_OPEN_GENCOM_AM2));
    // Composite clipping in use (stereo, the clipper and its composite switch) hides it.
    set_bool(t, PARAM_FM_StereoEncoder, true);
    set_bool(t, PARAM_LoudnessOn, true);
    set_bool(t, PARAM_always_encode_for_high_sample_rate, true);
    run_passes(t);
    set_bool(t, PARAM_composite_clipper_on, true);
    run_passes(t);
    ASSERT_TRUE(is_on(t.Item(PARAM_composite_clipper_on)));
    EXPECT_FALSE(shown(t, PARAM_AM_AsymmetryEnabled));
    EXPECT_FALSE(shown(t, PARAM_AM_AsymmetryStrength));
    EXPECT_TRUE(shown(t, PARAM_Loudness_composite));
}

// The HD page: its note always shown, greyed while the streaming output is selected (no
// transmitter); the streaming items need the selection and the clipper; the HD de-emphasis follows
// the streaming stereo switch's shown state, not its value.
TEST_F(TransmitterPasses, HdPageFollowsTheStreamingOutput) {
    Tree t;
    set_bool(t, PARAM_LoudnessOn, true);
    set_bool(t, PARAM_StreamingStereo_on, false);
    run_passes(t);
    EXPECT_TRUE(shown(t, ID_NO_HD_MESSAGE));
    EXPECT_FALSE(t.Active(ID_NO_HD_MESSAGE));
    EXPECT_TRUE(shown(t, PARAM_StreamingStereo_on));
    EXPECT_TRUE(shown(t, PARAM_override_optimize_for_lossy_codec));
    EXPECT_TRUE(shown(t, PARAM_StreamingOutput_HD_deemphasize_on)) << "shown switch, value off";
    EXPECT_FALSE(shown(t, PARAM_StreamingStereo_Filter1));
    set_bool(t, PARAM_StreamingStereo_on, true);
    run_passes(t);
    EXPECT_TRUE(shown(t, PARAM_StreamingStereo_Filter1));
    EXPECT_TRUE(t.Active(ID_OPEN_STREAMING_STEREO2_MORE));
    // An FM transmitter without a streaming host output: nothing of the page but the note.
    set_bool(t, PARAM_FM_Enabled, true);
    run_passes(t);
    ASSERT_FALSE(t.set.FmAmCondition(1));
    EXPECT_TRUE(shown(t, ID_NO_HD_MESSAGE));
    EXPECT_TRUE(t.Active(ID_NO_HD_MESSAGE));
    for (int32_t id : {PARAM_StreamingStereo_on, PARAM_StreamingStereo_Filter1, PARAM_override_optimize_for_lossy_codec,
                       PARAM_StreamingOutput_HD_deemphasize_on, PARAM_MAIN_loudness_oversampling_on})
        EXPECT_FALSE(shown(t, id)) << param_id_name(id);
}

}  // namespace
