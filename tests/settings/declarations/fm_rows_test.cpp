// The FM transmitter page: its place in the tree and file section, the factory values it starts
// from, and each switch and level reaching both engine copies (the audio settings object that the
// sample-rate plan reads and the entry copy the per-sample entries and the block start read),
// back from the engine, and through a settings file into the engine of the next start.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/control/quillex_bridge.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/rate_plan.h"
#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/fm_rows.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/section_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// A registry on a fresh engine; transmitter false builds it on an engine without the transmitter
// settings.
struct Registry {
    explicit Registry(bool transmitter = true, StartupFlags flags = {}, std::function<void(Common&)> prepare = {},
                      const TreeBuilders& builders = {}) {
        engine = testsupport::make_test_engine();
        if (!transmitter) engine->entry.usesTransmitterSettings = 0;
        if (prepare) prepare(*engine);
        set.startup = flags;
        set.AttachEngine(engine.get());
        build_parameter_tree(set, builders);
    }
    template <class T>
    T* Item(int32_t id) {
        return static_cast<T*>(set.GetParam(id));
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class FmRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// The builder's order: the broadcasting root, the FM transmitter and FM signal pages, then the
// subcarrier page unless the program runs in PLM or VLK mode.
const int32_t kSignalOrder[] = {
    ID_SUBLEVEL_SIGNAL, ID_SUBLEVEL_FM, ID_SUBLEVEL_FM_SIGNAL, ID_SUBLEVEL_FM_SIGNAL_LEVELS,
    PARAM_SpikeProtection_preemphasize_on_FM, PARAM_SpikeProtection_preemphasize_emphasis_FM, ID_OPEN_FM_MAIN,
    ID_OPEN_FM_AUDIO, ID_OPEN_FM_EXTRA_AUDIO, ID_OPEN_FM_STEREO, ID_OPEN_FM_STEREO_CARRIER, ID_OPEN_FM_EXTRA_STEREO,
    ID_OPEN_FM_RDS, ID_OPEN_FM_EXTRA_RDS, ID_OPEN_FM, PARAM_FM_Enabled, PARAM_FM_LowpassFilterFrequency_Enabled,
    PARAM_FM_LowpassFilterFrequency, PARAM_MultipathStereo_on, PARAM_MultipathStereo_diff,
    PARAM_MultipathStereo_Filter1, PARAM_MultipathStereo_Filter2, PARAM_MultipathStereo_MaxAngle,
    PARAM_MultipathStereo_StereoCenterBass, PARAM_MultipathStereo_StereoCenterBass_Freq,
    ID_OPEN_MULTIPATH_STEREO2_MORE, ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, ID_OPEN_MULTIPATH_STEREO2_MORE_BASS,
    ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, ID_OPEN_FMPREEMP, PARAM_FM_PreemphasisEnabled,
    PARAM_FM_PreemphasisTime, PARAM_FM_PreemphasizeOutput, PARAM_FM_NonLinearDeemphasis, ID_OPEN_RF1, OUTPUT_FM_RF,
    ID_OPEN_FMSTEREO, PARAM_FM_StereoEncoder, PARAM_FM_PilotVolume, PARAM_FM_StereoEncoder_Polar, ID_OPEN_FMRDS1,
    ID_OPEN_RDS_OVERRIDE_RDS_SETTINGS, PARAM_FM_RdsEncoder, PARAM_FM_RdsVolume, PARAM_FM_RdsEncoderQuadrature,
    ID_OPEN_FMDRIVE, PARAM_FM_overdrive_volume, ID_OVERDRIVE_bar, PARAM_FM_MPX_oversampling, ID_OPEN_FMOUTPUT,
    PARAM_always_encode_for_high_sample_rate, OUTPUT_FM_MPX, OUTPUT_FM_RDS_BOTH};
// The pages after the signal page: BS412, the RF bandwidth limiter and composite clipping.
const int32_t kCompositeOrder[] = {
    ID_SUBLEVEL_FM_BS412, ID_OPEN_412_GEN, PARAM_bs412_on, ID_OPEN_412_GEN_AUDIO, ID_OPEN_412_TARGET,
    ID_GOTO_BS412_FM, ID_GOTO_BS412_AUDIO, PARAM_bs412_target_level, PARAM_bs412_maxdev, ID_SUBLEVEL_LOUDNESS_TIRVAN2,
    PARAM_clipper_tirvane, ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE, ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_ALWAYS,
    ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_CPU, PARAM_force_tirvane_even_if_no_composite_bad,
    PARAM_clipper_tirvane_loosen, PARAM_tirvan_move_mask_up, PARAM_tirvan_audioquality, PARAM_tirvan_UseArea,
    PARAM_tirvane_before902_legacy_mode, PARAM_tirvane_final_strict_filter, PARAM_tirvan_sides_level,
    ID_OPEN_CLIPTIRVAN2, ID_OPEN_CLIPTIRVAN2_FM, ID_NEEDS_COMPOSITE_CLIPPER, ID_NEEDS_COMPOSITE_CLIPPER_FM,
    ID_OPEN_TIRVAN_CPU2, ID_OPEN_RF2, ID_SUBLEVEL_LOUDNESS_COMPOSITE, ID_OPEN_COMPOSITE, ID_OPEN_COMPOSITE_FM,
    PARAM_composite_clipper_on, ID_NEEDS_STEREO_ENCODING, ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM,
    PARAM_Loudness_composite, PARAM_new_clip_method_mirror_drom, PARAM_clipper_quality_composite_drom,
    PARAM_clipper_quality_composite_drom_reps_upsampled, PARAM_clipper_quality_composite,
    PARAM_composite_clipper_normal_also, PARAM_composite_clipper_normal_also_level,
    PARAM_composite_low_frequencies_traditional_method, PARAM_composite_high_frequencies_traditional_method,
    PARAM_preclip_oversample_x16, PARAM_composite_ssb_on, PARAM_composite_ssb_type, PARAM_multipath_clipper_on,
    PARAM_multipath_clipper, ID_OPEN_ALLOWQUADRATURE, PARAM_composite_add_quadrature,
    PARAM_composite_add_quadrature_steps, PARAM_composite_add_quadrature_cliplevel, ID_OPEN_MULTIPATH_STEREO};
// What the encoder sends now and the RDS data page.
const int32_t kRdsDataOrder[] = {
    ID_SUBLEVEL_RDS_CURRENTDISPLAY, OUTPUT_FM_RDS_PI, OUTPUT_FM_RDS_PS, OUTPUT_FM_RDS_RT, OUTPUT_FM_RDS_CLOCKTIME,
    ID_SUBLEVEL_FM_RDS, ID_OPEN_FMRDS, ID_OPEN_FMRDS_VISIBLE, PARAM_FM_RDS_PI, NOSAVEPARAM_RdsPS,
    PARAM_FM_RDS_DecodeLatin, PARAM_FM_RDS_RadioTextEnabled, NOSAVEPARAM_RdsRadioText, PARAM_FM_RDS_PTY,
    PARAM_FM_RDS_DynamicPTY, PARAM_FM_RDS_PTYNEnabled, NOSAVEPARAM_RdsPtynText, ID_OPEN_FMRDS_TRAFFIC,
    PARAM_FM_RDS_TP, PARAM_FM_RDS_TA, PARAM_FM_RDS_TA_TIMEOUT_ON, PARAM_FM_RDS_TA_TIMEOUT_VALUE,
    PARAM_FM_RDS_TA_DISPLAY, ID_OPEN_FMRDS_METADATA, PARAM_FM_RDS_Music, PARAM_FM_RDS_ArtificialHead,
    PARAM_FM_RDS_Compressed, PARAM_FM_RDS_ClockTimeEnabled, NOSAVEPARAM_UECP_CONNECTED, NOSAVEPARAM_UECP_CONNECTED_1,
    NOSAVEPARAM_UECP_CONNECTED_2, NOSAVEPARAM_UECP_CONNECTED_3, ID_OPEN_FMRDSADVANCED, ID_OPEN_UECP_MORE_PORTS,
    ID_OPEN_UECP_MORE_PORTS_1, ID_OPEN_UECP_MORE_PORTS_2, ID_OPEN_UECP_MORE_PORTS_3, PARAM_FM_RDS_ECC_ON,
    PARAM_FM_RDS_ECC, PARAM_FM_RDS_LAN_ON, PARAM_FM_RDS_LAN, ID_OPEN_FMRDS_METADATA_ADVANCED, PARAM_FM_RDS_EWS_ON,
    PARAM_FM_RDS_EWS, PARAM_FM_RDS_PIN_ON, PARAM_FM_RDS_PIN_DAY, PARAM_FM_RDS_PIN_HOUR, PARAM_FM_RDS_PIN_MINUTE,
    ID_OPEN_FMRDS_PACKET_ORDER, PARAM_FM_RDS_GS_ON, PARAM_FM_RDS_GS, PARAM_FM_RDS_EXGS};
const int32_t kScaOrder[] = {ID_SUBLEVEL_FM_SCA, ID_OPEN_FMSCA, PARAM_FM_Sca1On, PARAM_FM_Sca2On,
                             PARAM_FM_Sca1Volume, PARAM_FM_Sca2Volume, PARAM_FM_Sca1Frequency,
                             PARAM_FM_Sca2Frequency, PARAM_FM_ScaLowpass};

TEST_F(FmRows, PagesAndItemsFollowInOrderInTheFmTransmitterSection) {
    Registry r;
    const int first = r.set.GetIndex(kSignalOrder[0]);
    ASSERT_GE(first, 0);
    int at = first;
    for (int32_t id : kSignalOrder) EXPECT_EQ(r.set.GetIndex(id), at++) << id;
    for (int32_t id : kScaOrder) EXPECT_EQ(r.set.GetIndex(id), at++) << id;
    for (int32_t id : kCompositeOrder) EXPECT_EQ(r.set.GetIndex(id), at++) << id;
    for (int32_t id : kRdsDataOrder) EXPECT_EQ(r.set.GetIndex(id), at++) << id;
    // The transmitter page is open on an engine that runs on the transmitter settings.
    EXPECT_TRUE(r.set.GetParam(ID_SUBLEVEL_FM)->active.load());
    EXPECT_FALSE(Registry(false).set.GetParam(ID_SUBLEVEL_FM)->active.load());
    // Between the audio scope's end and the audio/FM scope's end: FM presets carry them.
    EXPECT_GT(first, r.set.GetIndex(ID_BEGIN_AUDIO_END));
    EXPECT_LT(r.set.GetIndex(PARAM_FM_RdsVolume), r.set.GetIndex(ID_BEGIN_AUDIOFM_END));
    const struct {
        int32_t id;
        const char* name;
    } named[] = {{PARAM_FM_Enabled, "Enabled"},
                 {PARAM_FM_PreemphasisEnabled, "Pre-emphasize"},
                 {PARAM_FM_PreemphasisTime, "Pre-emphasis time"},
                 {PARAM_FM_StereoEncoder, "Stereo encoder enabled"},
                 {PARAM_FM_PilotVolume, "Pilot signal volume"},
                 {PARAM_FM_RdsEncoder, "RDS encoder enabled"},
                 {PARAM_FM_RdsVolume, "RDS signal volume"}};
    for (const auto& n : named) {
        Param* p = r.set.GetParam(n.id);
        ASSERT_NE(p, nullptr) << n.name;
        EXPECT_STREQ(p->GetLongNames()->Chosen(), n.name);
        EXPECT_STREQ(p->GetAltNames()->names[0], "FM Transmitter") << n.name;
        EXPECT_TRUE(p->IsSaved()) << n.name;
        EXPECT_TRUE(p->IsInPresets(true)) << n.name;
    }
}

// A fresh engine holds the factory transmitter values in both copies, and the items start from
// them: FM, stereo and RDS off, pre-emphasis on at 50 us, pilot 9 %, RDS 4.5 %.
TEST_F(FmRows, ItemsAndBothEngineCopiesStartAtTheFactoryValues) {
    Registry r;
    const Common::EntrySettings& e = r.engine->entry;
    EXPECT_EQ(e.fmEnabled.load(), 0);
    EXPECT_EQ(e.usesTransmitterSettings.load(), 1) << "FM signal generation is gated off";
    EXPECT_EQ(e.fmPreemphasisTime.load(), 0.0f);
    EXPECT_EQ(e.pilotVolume.load(), 9.0f);
    EXPECT_EQ(e.rdsVolume.load(), 4.5f);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_Enabled)->GetValue(kValueCurrent));
    EXPECT_TRUE(r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->GetValue(kValueCurrent));
    EXPECT_EQ(r.Item<PEnum>(PARAM_FM_PreemphasisTime)->GetValue(kValueCurrent), 0);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_StereoEncoder)->GetValue(kValueCurrent));
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_PilotVolume)->GetValue(kValueCurrent), 9.0f);
    EXPECT_FALSE(r.Item<PBool>(PARAM_FM_RdsEncoder)->GetValue(kValueCurrent));
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_RdsVolume)->GetValue(kValueCurrent), 4.5f);
    // Storing the untouched items keeps the factory state, pre-emphasis on in the entry copy too.
    r.set.StoreToEngine();
    EXPECT_EQ(e.fmPreemphasisEnabled.load(), 1);
    EXPECT_EQ(e.pilotVolume.load(), 9.0f);
    EXPECT_EQ(e.rdsVolume.load(), 4.5f);
    EXPECT_EQ(r.engine->settings->fm.enabled, 0);
}

// Each item, changed as an operator changes it, reaches every engine copy with the value-copying
// pass (the block-start copy too where the block start reads one); the engine-reading pass takes
// the audio settings object's value back.
TEST_F(FmRows, EachItemReachesTheEngineCopiesAndComesBack) {
    struct Case {
        const char* what;
        std::function<void(Registry&)> change;
        std::function<bool(const Common&)> stored;
        std::function<void(Common&)> engineChange;
        std::function<bool(Registry&)> loaded;
    };
    const Case cases[] = {
        {"FM on", [](Registry& r) { r.Item<PBool>(PARAM_FM_Enabled)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.enabled == 1 && c.entry.fmEnabled.load() == 1; },
         [](Common& c) { c.settings->fm.enabled = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_Enabled)->GetValue(kValueCurrent); }},
        {"pre-emphasis off", [](Registry& r) { r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->SetValue(false); },
         [](const Common& c) { return c.settings->fm.preemphasisEnabled == 0 && c.entry.fmPreemphasisEnabled.load() == 0; },
         [](Common& c) { c.settings->fm.preemphasisEnabled = 1; },
         [](Registry& r) { return r.Item<PBool>(PARAM_FM_PreemphasisEnabled)->GetValue(kValueCurrent); }},
        {"75 us", [](Registry& r) { r.Item<PEnum>(PARAM_FM_PreemphasisTime)->SetValue(1); },
         [](const Common& c) { return c.entry.fmPreemphasisTime.load() == 1.0f; },
         [](Common& c) { c.entry.fmPreemphasisTime = 0.0f; },
         [](Registry& r) { return r.Item<PEnum>(PARAM_FM_PreemphasisTime)->GetValue(kValueCurrent) == 0; }},
        {"stereo encoder", [](Registry& r) { r.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.stereoEncoder == 1; },
         [](Common& c) { c.settings->fm.stereoEncoder = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_StereoEncoder)->GetValue(kValueCurrent); }},
        {"pilot 7.5 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_PilotVolume)->SetValue(7.5f); },
         [](const Common& c) { return c.settings->fm.pilotVolume == 7.5f && c.entry.pilotVolume.load() == 7.5f; },
         [](Common& c) { c.settings->fm.pilotVolume = 10.0f; },
         [](Registry& r) { return r.Item<PFloat>(PARAM_FM_PilotVolume)->GetValue(kValueCurrent) == 10.0f; }},
        {"RDS encoder", [](Registry& r) { r.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.rdsEncoder == 1; },
         [](Common& c) { c.settings->fm.rdsEncoder = 0; },
         [](Registry& r) { return !r.Item<PBool>(PARAM_FM_RdsEncoder)->GetValue(kValueCurrent); }},
        {"RDS 3 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_RdsVolume)->SetValue(3.0f); },
         [](const Common& c) { return c.settings->fm.rdsVolume == 3.0f && c.entry.rdsVolume.load() == 3.0f; },
         [](Common& c) { c.settings->fm.rdsVolume = 2.0f; },
         [](Registry& r) { return r.Item<PFloat>(PARAM_FM_RdsVolume)->GetValue(kValueCurrent) == 2.0f; }},
        // Items with no engine-reading case: only the way to the engine.
        {"polar stereo", [](Registry& r) { r.Item<PBool>(PARAM_FM_StereoEncoder_Polar)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.stereoEncoderPolar == 1; },
         {}, {}},
        {"output pre-emphasized", [](Registry& r) { r.Item<PBool>(PARAM_FM_PreemphasizeOutput)->SetValue(true); },
         [](const Common& c) { return c.settings->fm.preemphasizeOutput == 1; },
         {}, {}},
        {"non-linear de-emphasis", [](Registry& r) { r.Item<PBool>(PARAM_FM_NonLinearDeemphasis)->SetValue(true); },
         [](const Common& c) {
             return c.settings->fm.nonLinearDeemphasis == 1 && c.entry.fmNonLinearDeemphasis.load() == 1;
         },
         {}, {}},
        {"mono compatibility", [](Registry& r) { r.Item<PBool>(PARAM_MultipathStereo_on)->SetValue(true); },
         [](const Common& c) { return c.settings->multipathStereo.enabled == 1 && c.entry.multipathStereoOn.load() == 1; },
         {}, {}},
        {"FM lowpass 12 kHz", [](Registry& r) { r.Item<PFloat>(PARAM_FM_LowpassFilterFrequency)->SetValue(12000.0f); },
         [](const Common& c) { return c.settings->filters.fmLowpassFrequency == 12000.0f; },
         {}, {}},
        {"subcarrier 1 on at 12 %",
         [](Registry& r) {
             r.Item<PBool>(PARAM_FM_Sca1On)->SetValue(true);
             r.Item<PFloat>(PARAM_FM_Sca1Volume)->SetValue(12.0f);
         },
         [](const Common& c) { return c.planSettings.sca1On == 1 && c.planSettings.sca1Volume == 12.0f; },
         {}, {}},
        {"overdrive 110 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_overdrive_volume)->SetValue(1.1f); },
         [](const Common& c) { return c.entry.fmOverdriveVolume.load() == 1.1f; },
         {}, {}},
        // The AM transmitter and the streaming stereo reduction: the rate plan's copy and the
        // block start's.
        {"AM pre-emphasis", [](Registry& r) { r.Item<PBool>(PARAM_AM_Preemphasis)->SetValue(true); },
         [](const Common& c) { return c.settings->am.preemphasis == 1 && c.entry.amPreemphasis.load() == 1; },
         {}, {}},
        {"AM stereo kept", [](Registry& r) { r.Item<PBool>(PARAM_AM_Downmix)->SetValue(false); },
         [](const Common& c) { return c.settings->am.downmix == 0 && c.entry.amDownmix.load() == 0; },
         {}, {}},
        {"AM asymmetry at 150 %",
         [](Registry& r) {
             r.Item<PBool>(PARAM_AM_AsymmetryEnabled)->SetValue(true);
             r.Item<PFloat>(PARAM_AM_AsymmetryStrength)->SetValue(1.5f);
         },
         [](const Common& c) {
             return c.settings->am.asymmetryEnabled == 1 && c.entry.amAsymmetryOn.load() == 1 &&
                    c.entry.amAsymmetryStrength.load() == 1.5f;
         },
         {}, {}},
        {"streaming stereo", [](Registry& r) { r.Item<PBool>(PARAM_StreamingStereo_on)->SetValue(true); },
         [](const Common& c) { return c.settings->streamingStereo.enabled == 1 && c.entry.streamingStereoOn.load() == 1; },
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r;
        EXPECT_FALSE(c.stored(*r.engine)) << "already so before the change";
        c.change(r);
        r.set.StoreToEngine();
        EXPECT_TRUE(c.stored(*r.engine));
        if (!c.engineChange) continue;
        c.engineChange(*r.engine);
        r.set.LoadFromEngine();
        EXPECT_TRUE(c.loaded(r));
    }
}

// A settings file that switches FM, stereo and RDS on reaches the next start's engine: the rate
// plan's inputs and the entry copies see the transmitter on with the file's levels.
TEST_F(FmRows, SavedTransmitterReachesTheEngineOfTheNextStart) {
    testsupport::TempDir dir;
    const std::string path = dir.file("fm.kzs");
    {
        Registry first;
        first.Item<PBool>(PARAM_FM_Enabled)->SetValue(true);
        first.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(true);
        first.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true);
        first.Item<PFloat>(PARAM_FM_PilotVolume)->SetValue(8.0f);
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    }
    const std::string text = testsupport::read_file(path);
    const size_t section = text.find("[FM Transmitter]");
    ASSERT_NE(section, std::string::npos) << text;
    for (const char* line : {"Enabled=1", "Stereo encoder enabled=1", "RDS encoder enabled=1"})
        EXPECT_NE(text.find(line, section), std::string::npos) << line << "\n" << text;

    Registry next;
    ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    next.set.StoreToEngine();
    const RatePlanInputs in = next.engine->GatherPlanInputs(48000.0f);
    EXPECT_TRUE(in.fmEnabled);
    EXPECT_TRUE(in.stereoEncoder);
    EXPECT_TRUE(in.rdsEncoder);
    EXPECT_FLOAT_EQ(in.pilotVolume, 8.0f);
    EXPECT_FLOAT_EQ(in.rdsVolume, 4.5f);
    EXPECT_FLOAT_EQ(in.fmPreemphasisTime, 0.0f);
    EXPECT_EQ(next.engine->entry.fmEnabled.load(), 1);
    EXPECT_EQ(next.engine->entry.pilotVolume.load(), 8.0f);
}


// Each multiplex row changed through its item reaches the audio settings object and the entry copy
// at the next store, and the block start's composite switches follow: from a transmitter with the
// FM output, FM, the stereo encoder and the RDS encoder on, one change at a time.
TEST_F(FmRows, EachMultiplexRowReachesTheBlockStartsCompositeSwitches) {
    struct Case {
        const char* what;
        std::function<void(Registry&)> change;
        bool fmOn, stereoOn, rdsOn;
        float pilot, rds;
        std::function<bool(const Common&)> copies;
    };
    const auto none = [](const Common&) { return true; };
    const Case cases[] = {
        {"as the base", [](Registry&) {}, true, true, true, 9.0f, 4.5f, none},
        {"FM off", [](Registry& r) { r.Item<PBool>(PARAM_FM_Enabled)->SetValue(false); }, false, false, false, 9.0f,
         4.5f, [](const Common& c) { return c.settings->fm.enabled == 0 && c.entry.fmEnabled.load() == 0; }},
        {"stereo encoder off", [](Registry& r) { r.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(false); }, true,
         false, true, 9.0f, 4.5f, [](const Common& c) { return c.settings->fm.stereoEncoder == 0; }},
        {"polar stereo", [](Registry& r) { r.Item<PBool>(PARAM_FM_StereoEncoder_Polar)->SetValue(true); }, true,
         true, false, 9.0f, 4.5f, [](const Common& c) { return c.settings->fm.stereoEncoderPolar == 1; }},
        {"RDS encoder off", [](Registry& r) { r.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(false); }, true, true,
         false, 9.0f, 4.5f, [](const Common& c) { return c.settings->fm.rdsEncoder == 0; }},
        {"pilot 6.5 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_PilotVolume)->SetValue(6.5f); }, true, true, true,
         6.5f, 4.5f,
         [](const Common& c) { return c.settings->fm.pilotVolume == 6.5f && c.entry.pilotVolume.load() == 6.5f; }},
        {"RDS 3 %", [](Registry& r) { r.Item<PFloat>(PARAM_FM_RdsVolume)->SetValue(3.0f); }, true, true, true, 9.0f,
         3.0f, [](const Common& c) { return c.settings->fm.rdsVolume == 3.0f && c.entry.rdsVolume.load() == 3.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r;
        r.Item<PBool>(PARAM_DSO_Enabled)->SetValue(true);
        r.Item<PBool>(PARAM_FM_Enabled)->SetValue(true);
        r.Item<PBool>(PARAM_FM_StereoEncoder)->SetValue(true);
        r.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true);
        r.set.StoreToEngine();
        c.change(r);
        r.set.StoreToEngine();
        Common& e = *r.engine;
        EXPECT_TRUE(c.copies(e));
        e.UpdateStreamSettings();
        float frame[2] = {0.0f, 0.0f};
        e.ProcessInputBlock(frame, true, 1, nullptr, 192000.0f);
        ASSERT_NE(e.frameworkB, nullptr);
        const CompositeState& cs = e.frameworkB->Composite();
        EXPECT_EQ(e.frameworkB->fm_switch.load(), c.fmOn);
        EXPECT_EQ(cs.composite_on.load(), c.fmOn);
        EXPECT_EQ(cs.stereo_on.load(), c.stereoOn);
        EXPECT_EQ(cs.rds_on.load(), c.rdsOn);
        EXPECT_FLOAT_EQ(cs.pilot_level.load(), c.pilot);
        EXPECT_FLOAT_EQ(cs.rds_level.load(), c.rds);
    }
}

// In PLM or VLK mode the subcarrier page and its items do not exist; the page after the FM
// signal page's last display follows it directly.
TEST_F(FmRows, SubcarrierPageExistsOutsidePlmAndVlkOnly) {
    const struct {
        const char* what;
        StartupFlags flags;
        bool sca;
    } cases[] = {{"normal", {}, true},
                 {"PLM", {.plm = true, .scheduler_available = false}, false},
                 {"VLK", {.vlk = true, .scheduler_available = false}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(true, c.flags);
        for (int32_t id : kScaOrder) EXPECT_EQ(r.set.GetParam(id) != nullptr, c.sca) << id;
        const int last = r.set.GetIndex(OUTPUT_FM_RDS_BOTH);
        EXPECT_EQ(last - r.set.GetIndex(ID_SUBLEVEL_SIGNAL), static_cast<int>(std::size(kSignalOrder)) - 1);
        if (c.sca) {
            EXPECT_EQ(r.set.GetIndex(PARAM_FM_ScaLowpass), last + static_cast<int>(std::size(kScaOrder)));
        }
        // The BS412 page follows the subcarrier page, or the signal page's last display.
        EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_FM_BS412), last + 1 + (c.sca ? static_cast<int>(std::size(kScaOrder)) : 0));
    }
}

// A tree without the I/O section (so without the second input's mode).
void no_io_section(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {}

// Starting states the builder sets: headings that open while their switch is on, the subcarrier
// page while the second input carries the subcarrier programme, the oversampling mode fixed at
// "Always" and never saved, the forced composite switch hidden and out of files and presets.
TEST_F(FmRows, StartingStatesFollowTheEngineAndTheSecondInput) {
    struct Case {
        const char* what;
        std::function<void(Common&)> prepare;
        int32_t id;
        bool enabled;
    };
    const Case cases[] = {
        {"mono compatibility off", {}, ID_OPEN_MULTIPATH_STEREO2_MORE, false},
        {"mono compatibility on", [](Common& c) { c.settings->multipathStereo.enabled = 1; },
         ID_OPEN_MULTIPATH_STEREO2_MORE, true},
        {"always heading", {}, ID_OPEN_MULTIPATH_STEREO2_MORE_ALWAYS, true},
        {"center bass off", {}, ID_OPEN_MULTIPATH_STEREO2_MORE_BASS, false},
        {"center bass on", [](Common& c) { c.settings->multipathStereo.centerBassAtFrequency = 1; },
         ID_OPEN_MULTIPATH_STEREO2_MORE_BASS, true},
        {"always bass heading", {}, ID_OPEN_MULTIPATH_STEREO2_MORE_BASS_ALWAYS, true},
        // Without the second input's mode item the subcarrier page starts closed.
        {"no second input mode", [](Common& c) { c.planSettings.input2Mode = 4; }, ID_SUBLEVEL_FM_SCA, false},
    };
    TreeBuilders withoutIo;
    withoutIo.io = no_io_section;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(true, {}, c.prepare, withoutIo);
        Param* p = r.set.GetParam(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->active.load(), c.enabled);
    }
    // With the second input's mode declared earlier by the I/O builder, the page opens at mode 4 only.
    for (int32_t mode : {2, 4}) {
        SCOPED_TRACE(mode);
        Registry m(true, {}, [mode](Common& c) { c.planSettings.input2Mode = mode; });
        ASSERT_NE(m.set.GetParam(PARAM_INPUT2_Mode), nullptr);
        EXPECT_EQ(m.set.GetParam(ID_SUBLEVEL_FM_SCA)->active.load(), mode == 4);
    }
    Registry r;
    auto* oversampling = r.Item<PEnum>(PARAM_FM_MPX_oversampling);
    EXPECT_EQ(oversampling->GetValue(kValueCurrent), 2);
    EXPECT_FALSE(oversampling->IsSaved());
    Param* forced = r.set.GetParam(PARAM_always_encode_for_high_sample_rate);
    EXPECT_FALSE(forced->IsSaved());
    EXPECT_FALSE(forced->IsInPresets(true));
    EXPECT_FALSE(forced->active.load());
    for (int32_t id : {PARAM_MultipathStereo_on, PARAM_MultipathStereo_MaxAngle})
        EXPECT_STREQ(r.set.GetParam(id)->GetAltNames()->Chosen(), "BS412") << id;
    EXPECT_STREQ(r.set.GetParam(PARAM_FM_Sca1On)->GetAltNames()->Chosen(), "Side Channels");
    EXPECT_STREQ(r.set.GetParam(PARAM_SpikeProtection_preemphasize_on_FM)->GetAltNames()->Chosen(),
                 "Lossy compression output optimization");
}

// The quadrature switch starts from the stored RDS settings and hands its value back to them.
TEST_F(FmRows, QuadratureFollowsTheStoredRdsSettings) {
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        Registry r(true, {}, [stored](Common& c) {
            ASSERT_NE(c.rdsSettings, nullptr);
            c.rdsSettings->SetQuadrature(stored, stored);
        });
        auto* item = r.Item<PBool>(PARAM_FM_RdsEncoderQuadrature);
        EXPECT_EQ(item->GetValue(kValueCurrent), stored != 0);
        item->SetValue(stored == 0);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->rdsSettings->GetQuadrature(), stored == 0 ? 1 : 0);
    }
}

// Starting states of the BS412, RF bandwidth limiter and composite clipping pages.
TEST_F(FmRows, CompositePagesStartAsTheEngineAndTheOutputsSay) {
    // The note that composite clipping needs a high-rate output shows only while FM is on and no
    // high-rate output (nor a forced composite) exists.
    struct Case {
        const char* what;
        bool fm, forced, fmOutput, shown;
    };
    const Case cases[] = {{"FM on, no high-rate output", true, false, false, true},
                          {"FM off", false, false, false, false},
                          {"forced composite", true, true, false, false},
                          {"FM output on", true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(true, {}, [&c](Common& e) {
            e.settings->fm.enabled = c.fm;
            e.engineSettings.alwaysEncodeForHighSampleRate = c.forced;
            e.entry.fmOutputOn = c.fmOutput;
        });
        Param* note = r.set.GetParam(ID_NEEDS_HIGH_SAMPLERATE_OUTPUT_FM);
        EXPECT_EQ(note->visible.load(), c.shown);
        EXPECT_EQ(note->active.load(), c.shown);
    }
    for (bool tirvane : {false, true}) {
        SCOPED_TRACE(tirvane);
        Registry r(true, {}, [tirvane](Common& e) { e.settings->fm.tirvane = tirvane; });
        EXPECT_EQ(r.set.GetParam(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE)->active.load(), tirvane);
        EXPECT_EQ(r.set.GetParam(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_CPU)->active.load(), tirvane);
        EXPECT_TRUE(r.set.GetParam(ID_SUBLEVEL_LOUDNESS_TIRVAN2_MORE_ALWAYS)->active.load());
    }
    // The overshoot allowance starts at 1 whatever the engine holds and is never saved; the
    // multipath clipper is hidden and out of files and presets; the legacy mode counts as loaded on.
    Registry r(true, {}, [](Common& e) { e.settings->fm.multipathClipperOn = 1; });
    auto* loosen = r.Item<PFloat>(PARAM_clipper_tirvane_loosen);
    EXPECT_FLOAT_EQ(loosen->GetValue(kValueCurrent), 1.0f);
    EXPECT_FALSE(loosen->IsSaved());
    for (int32_t id : {PARAM_multipath_clipper_on, PARAM_multipath_clipper}) {
        Param* p = r.set.GetParam(id);
        EXPECT_FALSE(p->IsSaved()) << id;
        EXPECT_FALSE(p->IsInPresets(true)) << id;
        EXPECT_FALSE(p->visible.load()) << id;
        EXPECT_FALSE(p->active.load()) << id;
    }
    EXPECT_TRUE(r.Item<PBool>(PARAM_tirvane_before902_legacy_mode)->GetValue(kValueLoaded));
    EXPECT_FALSE(r.Item<PBool>(PARAM_tirvane_before902_legacy_mode)->GetValue(kValueCurrent));
    for (int32_t id : {ID_NEEDS_COMPOSITE_CLIPPER, ID_NEEDS_COMPOSITE_CLIPPER_FM})
        EXPECT_FALSE(r.set.GetParam(id)->visible.load()) << id;
}

// The BS412 switch is written "Enabled" in the BS412 section; the composite settings reach their
// engine fields.
TEST_F(FmRows, CompositeSettingsReachTheEngineAndTheFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("bs412.kzs");
    Registry r;
    r.Item<PBool>(PARAM_bs412_on)->SetValue(true);
    r.Item<PFloat>(PARAM_bs412_maxdev)->SetValue(50.0f);
    r.Item<PBool>(PARAM_clipper_tirvane)->SetValue(true);
    r.Item<PBool>(PARAM_composite_clipper_on)->SetValue(false);
    r.Item<PEnum>(PARAM_composite_ssb_type)->SetValue(2);
    r.Item<PFloat>(PARAM_composite_add_quadrature_cliplevel)->SetValue(0.2f);
    r.set.StoreToEngine();
    const AudioSubchainSettings& a = *r.engine->settings;
    EXPECT_EQ(a.fm.bs412On, 1);
    EXPECT_FLOAT_EQ(a.bs412.max_deviation, 50.0f);
    EXPECT_EQ(a.fm.tirvane, 1);
    EXPECT_EQ(a.fm.compositeClipperOn, 0);
    EXPECT_EQ(a.extra.composite_ssb_type, 2);
    EXPECT_FLOAT_EQ(a.composite.quadratureClipLevel, 0.2f);
    ASSERT_EQ(save_settings_file(&r.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    const size_t section = text.find("[BS412]\n");
    ASSERT_NE(section, std::string::npos);
    const std::string bs412 = text.substr(section, text.find("\n[", section) - section);
    EXPECT_NE(bs412.find("\nEnabled=1\n"), std::string::npos) << bs412;
    EXPECT_EQ(bs412.find("BS412 Enabled"), std::string::npos) << bs412;
}

// The RDS data page starts from the stored RDS settings: the PI and the whole PS text (the
// stored PS is never cut), the flags, a NaN traffic timeout replaced by the factory timeout; the
// programme types carry the North American names at 75 us pre-emphasis.
TEST_F(FmRows, RdsDataStartsFromTheStoredRdsSettings) {
    for (int preemphasis : {0, 1}) {
        SCOPED_TRACE(preemphasis);
        const std::string ps = "LONG STATION NAME";
        Registry r(true, {}, [&ps, preemphasis](Common& c) {
            ASSERT_NE(c.rdsSettings, nullptr);
            RdsSettings& rds = *c.rdsSettings;
            rds.SetPi(0xC201, 0);
            rds.SetPsText(ps.c_str(), 0, 0);
            rds.SetRadioText("Now on air", 0, 0, 0);
            rds.SetRadioTextEnabled(0, 0);
            rds.SetPty(5, 0);
            rds.SetTp(1, 0);
            rds.SetGroupSequence("0A 2A");
            c.entry.fmPreemphasisTime = static_cast<float>(preemphasis);
        });
        EXPECT_EQ(r.Item<PHex>(PARAM_FM_RDS_PI)->GetValue(kValueCurrent), 0xC201);
        EXPECT_STREQ(r.Item<PString>(NOSAVEPARAM_RdsPS)->GetText(0), ps.c_str());
        EXPECT_STREQ(r.Item<PString>(NOSAVEPARAM_RdsRadioText)->GetText(0), "Now on air");
        EXPECT_FALSE(r.Item<PBool>(PARAM_FM_RDS_RadioTextEnabled)->GetValue(kValueCurrent));
        EXPECT_TRUE(r.Item<PBool>(PARAM_FM_RDS_TP)->GetValue(kValueCurrent));
        EXPECT_STREQ(r.Item<PString>(PARAM_FM_RDS_GS)->GetText(0), "0A 2A");
        // The current PS is at most 8 characters of what goes on air; the current RadioText is
        // empty while RadioText is off, whatever the encoder holds.
        const std::string live = r.Item<PString>(OUTPUT_FM_RDS_PS)->GetText(0);
        EXPECT_LE(live.size(), 8u);
        EXPECT_EQ(ps.compare(0, live.size(), live), 0) << live;
        EXPECT_STREQ(r.Item<PString>(OUTPUT_FM_RDS_RT)->GetText(0), "");
        EXPECT_FALSE(r.set.GetParam(OUTPUT_FM_RDS_PS)->IsSaved());
        auto* pty = r.Item<PEnum>(PARAM_FM_RDS_PTY);
        EXPECT_EQ(pty->GetValue(kValueCurrent), 5);
        EXPECT_EQ(pty->Options()[5].caption, preemphasis ? "Rock" : "Education (Educate)");
        // No countdown runs: "Sending TA now" is hidden.
        EXPECT_FALSE(r.set.GetParam(PARAM_FM_RDS_TA_DISPLAY)->visible.load());
    }
}

TEST_F(FmRows, NanTrafficTimeoutStartsAsTheFactoryTimeout) {
    for (float stored : {30.0f, std::nanf("")}) {
        SCOPED_TRACE(stored);
        Registry r(true, {}, [stored](Common& c) {
            ASSERT_NE(c.rdsSettings, nullptr);
            c.rdsSettings->SetTaTimeout(0, stored);
        });
        const float expected = std::isnan(stored) ? kRdsFactoryTaTimeout : stored;
        EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_RDS_TA_TIMEOUT_VALUE)->GetValue(kValueCurrent), expected);
        EXPECT_FLOAT_EQ(r.engine->rdsSettings->GetTaTimeout(), expected);
    }
}

// The builder's pages, each with its item count (the subcarrier page is absent in PLM and VLK
// mode), in order; the last item ends the HD page and the next builder starts in the
// watermarking section.
TEST_F(FmRows, EveryPageHoldsItsItemsAndTheBuilderEndsInTheWatermarkingSection) {
    const struct {
        int32_t first;
        int items, withoutSubcarrier;
    } pages[] = {{ID_SUBLEVEL_SIGNAL, 62, 53},
                 {ID_SUBLEVEL_FM_BS412, 53, 53},
                 {ID_SUBLEVEL_RDS_CURRENTDISPLAY, 52, 52},
                 {ID_SUBLEVEL_RDS_AF, 462, 462},
                 {ID_SUBLEVEL_GLOBAL_EON, 123, 123},
                 {ID_OPEN_GLOBAL_RDS_REMOTE_MONITOR, 89, 89},
                 {ID_SUBLEVEL_AM, 38, 38}};
    for (bool plm : {false, true}) {
        SCOPED_TRACE(plm);
        StartupFlags flags;
        flags.plm = plm;
        Registry r(true, flags);
        EXPECT_EQ(table_item_count(kFmTable, flags), plm ? 870 : 879);
        const int start = r.set.GetIndex(ID_SUBLEVEL_SIGNAL);
        int at = start;
        for (const auto& p : pages) {
            EXPECT_EQ(r.set.GetIndex(p.first), at) << p.first;
            at += plm ? p.withoutSubcarrier : p.items;
        }
        EXPECT_EQ(r.set.GetIndex(PARAM_StreamingOutput_HD_deemphasize_emphasis), at - 1);
        EXPECT_EQ(r.set.GetIndex(PARAM_RDS_RESET_COUNTERS) - r.set.GetIndex(ID_SUBLEVEL_RDS_CURRENTDISPLAY) + 1, 726);
    }
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine = testsupport::make_test_engine();
    set.AttachEngine(engine.get());
    uint32_t index = 0;
    ParamNames group = section_record("FAKE DUMMY");
    declare_section_table(set, kFmTable, index, group);
    EXPECT_EQ(index, 879u);
    EXPECT_STREQ(group.names[0], "Watermarking");
}

// The alternative frequency pages start from the stored RDS settings; the method-B grids run
// column by column and hand every flag back to the stored settings and the encoder.
TEST_F(FmRows, AlternativeFrequenciesStartFromTheStoredSettings) {
    for (int preemphasis : {0, 1}) {
        SCOPED_TRACE(preemphasis);
        Registry r(true, {}, [preemphasis](Common& c) {
            ASSERT_NE(c.rdsSettings, nullptr);
            RdsSettings& rds = *c.rdsSettings;
            rds.SetAfMethod(0, 0);
            rds.SetAfEntryA(0, 230, 0);
            rds.SetAfEntryA(1, 350, 0);
            rds.SetAfBTuningFrequency(12, 0);
            rds.SetAfBFlag(0, 0, 1, 0);
            rds.SetAfBFlag(0, 191, 1, 0);
            rds.SetAfBFlag(1, 204, 1, 0);
            rds.SetAfBListText(3, 1, "93.5 94.1");
            c.entry.fmPreemphasisTime = static_cast<float>(preemphasis);
        });
        const RdsSettings& rds = *r.engine->rdsSettings;
        auto* first = r.Item<PEnum>(127);
        EXPECT_EQ(first->GetValue(kValueCurrent), 230);
        EXPECT_EQ(first->GetSettingValueText(0), preemphasis ? "530" : "531");
        EXPECT_EQ(r.Item<PEnum>(128)->GetValue(kValueCurrent), 350) << "a value without a row stays";
        EXPECT_TRUE(first->active.load()) << "the first entry is open with method A";
        EXPECT_FALSE(r.set.GetParam(128)->active.load());
        EXPECT_STREQ(first->GetKey(), "FmRAF1");
        EXPECT_STREQ(r.set.GetParam(151)->GetLongNames()->Chosen(), "RDS Alternative frequency 25");
        EXPECT_STREQ(r.set.GetParam(151)->GetDeclaredLabels().labels[2], "AF{25}|%s");
        EXPECT_STREQ(first->GetDeclaredLabels().labels[2], "AF{ 1}|%s");
        EXPECT_EQ(r.Item<PEnum>(PARAM_FM_RDS_AFB_TUNINGFREQ)->GetValue(kValueCurrent), 12);
        // Grid order: channel 0, then 16, ...; the last switch of the same-programme grid is
        // channel 191; the highest channel has the identifiers 6120 and 6326.
        const int grid = r.set.GetIndex(ID_OPEN_RDS_AF_B_SAME) + 1;
        EXPECT_EQ(r.set.GetIndex(PARAM_RDS_AFB_SAME_875), grid);
        EXPECT_EQ(r.set.GetIndex(PARAM_RDS_AFB_SAME_875 + 16), grid + 1);
        EXPECT_EQ(r.set.GetIndex(PARAM_RDS_AFB_SAME_875 + 191), grid + 204);
        Param* last = r.set.GetParam(PARAM_RDS_AFB_SAME_875 + 191);
        EXPECT_STREQ(last->GetKey(), "AFBS1066");
        EXPECT_STREQ(last->GetLongNames()->Chosen(), "AF same 106.6");
        EXPECT_STREQ(last->GetDeclaredLabels().labels[0], "106.6|%s");
        EXPECT_STREQ(r.set.GetParam(PARAM_RDS_AFB_LOCAL_875 + 204)->GetKey(), "AFBL1079");
        EXPECT_EQ(r.set.GetParam(6121), nullptr);
        EXPECT_EQ(r.set.GetParam(6327), nullptr);
        for (int list = 0; list < 2; ++list)
            for (int n = 0; n < 205; ++n) {
                const int32_t id = (list == 0 ? PARAM_RDS_AFB_SAME_875 : PARAM_RDS_AFB_LOCAL_875) + n;
                const bool on = r.Item<PBool>(id)->GetValue(kValueCurrent);
                EXPECT_EQ(on, (list == 0 && (n == 0 || n == 191)) || (list == 1 && n == 204)) << id;
                EXPECT_EQ(rds.GetAfBFlag(list, n), on ? 1 : 0) << id;
            }
        // The multiple lists: their texts, open only with method B multiple.
        auto* same3 = r.Item<PString>(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0 + 3);
        EXPECT_STREQ(same3->GetText(0), "93.5 94.1");
        EXPECT_STREQ(same3->GetKey(), "FmRABS3");
        EXPECT_STREQ(same3->GetLongNames()->Chosen(), "RDS AF B Multiple 4 Same");
        EXPECT_FALSE(same3->active.load());
    }
    Registry multiple(true, {}, [](Common& c) { c.rdsSettings->SetAfMethod(2, 0); });
    EXPECT_EQ(multiple.Item<PEnum>(PARAM_FM_RDS_AFAB)->GetValue(kValueCurrent), 2);
    EXPECT_TRUE(multiple.set.GetParam(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0)->active.load());
    EXPECT_FALSE(multiple.set.GetParam(127)->active.load());
}

// The EON entries: 9 of them, numbered from 0 in keys and names, from the stored settings; no
// entry counts as in use for the builder's own values, and the list's entry operations work on
// the entries' items.
TEST_F(FmRows, EonEntriesStartFromTheStoredSettingsAndTheListWorksOnThem) {
    Registry r(true, {}, [](Common& c) {
        c.rdsSettings->SetEonPs(2, "OTHER FM");
        c.rdsSettings->SetEonPi(2, 0xD3C2);
        c.rdsSettings->SetEonAfText(2, "89.1 90.2");
    });
    const int32_t ids[] = {6487, 5897, 6391, 6463, 6403, 6599, 6415, 6439, 6427, 6611, 6475, 6451, 6623};
    const char* keys[] = {"EON", "UEEP", "EONPi", "EONPs", "EONPt", "EONPO", "EONPn",
                          "EONTp", "EONTa", "EONLO", "EONLn", "EONAf", "EON14"};
    const int entries = r.set.GetIndex(ID_OPEN_EON) + 2;
    for (int j : {0, 8})
        for (int m = 0; m < 13; ++m) {
            Param* p = r.set.GetParam(ids[m] + j);
            ASSERT_NE(p, nullptr) << ids[m] + j;
            EXPECT_EQ(r.set.GetIndex(ids[m] + j), entries + 13 * j + m);
            EXPECT_EQ(std::string(p->GetKey()), std::string(keys[m]) + (j ? "008" : "000"));
        }
    EXPECT_STREQ(r.set.GetParam(6487)->GetLongNames()->Chosen(), "EON Enable   0");
    EXPECT_EQ(r.set.GetParam(6496), nullptr);
    EXPECT_EQ(r.set.GetParam(6634), nullptr);
    EXPECT_STREQ(r.Item<PString>(PARAM_UECP_EonPsnPs_S000 + 2)->GetText(0), "OTHER FM");
    EXPECT_STREQ(r.Item<PString>(PARAM_UECP_EonPsnAf_S000 + 2)->GetText(0), "89.1 90.2");
    EXPECT_EQ(r.Item<PHex>(PARAM_UECP_EonPsnPi_S000 + 2)->GetValue(kValueCurrent), 0xD3C2);
    auto* list = r.Item<PListManager>(PARAM_LISTMANAGER_EON);
    EXPECT_EQ(list->GetMaximum(), 9);
    EXPECT_EQ(list->GetValue(kValueCurrent), 1);
    EXPECT_FALSE(list->IsItemMarked(2)) << "the stored values are no change of the user's";
    // Clearing an entry brings its items back to the values they started from.
    r.Item<PString>(PARAM_UECP_EonPsnPs_S000 + 2)->SetValue("CHANGED");
    r.Item<PHex>(PARAM_UECP_EonPsnPi_S000 + 2)->SetValue(0x1111);
    r.set.ClearEonEntry(2);
    EXPECT_STREQ(r.Item<PString>(PARAM_UECP_EonPsnPs_S000 + 2)->GetText(0), "OTHER FM");
    EXPECT_EQ(r.Item<PHex>(PARAM_UECP_EonPsnPi_S000 + 2)->GetValue(kValueCurrent), 0xD3C2);
    // The engine's count is held within 1 to 9.
    Registry many(true, {}, [](Common& c) { c.rdsCodes.eonActive = 40; });
    EXPECT_EQ(many.Item<PListManager>(PARAM_LISTMANAGER_EON)->GetValue(kValueCurrent), 9);
}

// The remote inputs: the first with the plain keys and names, the others numbered; their
// settings live in the engine's remote-control record; only four inputs exist.
TEST_F(FmRows, RemoteInputsLiveInTheEnginesRemoteControlRecord) {
    Registry r(true, {}, [](Common& c) {
        c.uecp.port[2] = 5002;
        c.uecp.udp[3] = 1;
        c.uecp.packetCount[1] = 77;
        c.uecp.siteFilterOn[1] = 1;
    });
    const struct {
        int32_t id;
        const char* key;
        const char* name;
    } named[] = {{PARAM_UECP_Enable, "UECPEnab", "Enable UECP"}, {6345, "UECPEna2", "Enable UECP 2"},
                 {PARAM_UECP_Mode, "UECPMode", "Mode"},           {6355, "UECPMod3", "Mode 3"},
                 {PARAM_UECP_TCPUDP, "UECPTCP", "TCP/UDP"},       {6362, "UECPTCP1", "UCP/UDP 1"},
                 {PARAM_UECP_Port, "UECPPort", "UECP Port"},      {6372, "UECPPor2", "UECP Port 2"},
                 {8783, "UECPHac0", "Protect UECP 1 against text hacking"}};
    for (const auto& n : named) {
        Param* p = r.set.GetParam(n.id);
        ASSERT_NE(p, nullptr) << n.key;
        EXPECT_STREQ(p->GetKey(), n.key);
        EXPECT_STREQ(p->GetLongNames()->Chosen(), n.name);
    }
    for (int32_t absent : {6347, 6352, 6356, 6365, 6374, 8787, 11423}) EXPECT_EQ(r.set.GetParam(absent), nullptr) << absent;
    EXPECT_EQ(r.Item<PDec>(6372)->GetValue(kValueCurrent), 5002);
    EXPECT_EQ(r.Item<PEnum>(6364)->GetValue(kValueCurrent), 1);
    EXPECT_EQ(r.Item<PDec>(11420)->GetValue(kValueCurrent), 77);
    EXPECT_FALSE(r.set.GetParam(11420)->IsSaved());
    EXPECT_STREQ(r.set.GetParam(8783)->GetDeclaredLabels().labels[0], "Block access to text fields|%s");
    // A row of filter and address is open while the row before or its own filter is on.
    EXPECT_TRUE(r.set.GetParam(PARAM_UECP_SiteAddress1)->active.load());
    EXPECT_TRUE(r.set.GetParam(PARAM_UECP_SiteAddress2)->active.load());
    EXPECT_FALSE(r.set.GetParam(PARAM_UECP_SiteAddress3)->active.load());
    EXPECT_FALSE(r.set.GetParam(PARAM_UECP_EncoderAddress1)->active.load());
    EXPECT_FALSE(r.set.GetParam(PARAM_selvorn_block_access_to_slow_labeling_groups)->visible.load());
    // Through the value-copying pass into the record.
    r.Item<PDec>(6371)->SetValue(6001);
    r.Item<PBool>(PARAM_UECP_Specific)->SetValue(true);
    r.Item<PHex>(PARAM_UECP_EncoderAddress2)->SetValue(0x2A);
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->uecp.port[1], 6001);
    EXPECT_EQ(r.engine->uecp.specific, 1);
    EXPECT_EQ(r.engine->uecp.encoderAddress[2], 0x2A);
}

// The group counters: a 4 x 4 grid filled column by column, each with the group count and its
// share of all groups; the reset button clears the encoder's counts.
TEST_F(FmRows, GroupCountersShowTheEncodersCountsAndTheResetClearsThem) {
    Registry r(true, {}, [](Common& c) {
        ASSERT_NE(c.rdsSettings->rds, nullptr);
        c.rdsSettings->rds->groupCounts[0 * 2 + 0] = 300;
        c.rdsSettings->rds->groupCounts[2 * 2 + 1] = 100;
    });
    const int grid = r.set.GetIndex(ID_OPEN_RDS_GROUPCOUNT_A) + 1;
    const int order[] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int m = 0; m < 16; ++m) EXPECT_EQ(r.set.GetIndex(NOSAVEPARAM_RDS_COUNT_0A + order[m]), grid + m);
    auto text = [&](int32_t id) { return std::string(r.Item<PDisplayText>(id)->GetText(0)); };
    EXPECT_EQ(text(NOSAVEPARAM_RDS_COUNT_0A), "300 (75.0 %)");
    EXPECT_EQ(text(NOSAVEPARAM_RDS_COUNT_0B + 2), "100 (25.0 %)");
    EXPECT_EQ(text(NOSAVEPARAM_RDS_COUNT_0A + 2), "0");
    EXPECT_STREQ(r.set.GetParam(NOSAVEPARAM_RDS_COUNT_0A)->GetDeclaredLabels().labels[0], " 0A|%s");
    EXPECT_STREQ(r.set.GetParam(NOSAVEPARAM_RDS_COUNT_0B + 15)->GetDeclaredLabels().labels[0], "15B|%s");
    r.model.ResetRdsGroupCounters(0);
    EXPECT_EQ(r.engine->rdsSettings->GetGroupCount(0, 0), 0u);
    EXPECT_EQ(r.engine->rdsSettings->GetGroupCount(2, 1), 0u);
    // Texts: none sent, a negative count, and a count so large that 24 characters would lose its
    // share.
    EXPECT_EQ(rds_group_count_text(0, 0), "0");
    EXPECT_EQ(rds_group_count_text(-5, 10), "0");
    EXPECT_EQ(rds_group_count_text(150, 600), "150 (25.0 %)");
    EXPECT_EQ(rds_group_count_text(123456789012345, 123456789012345), "123456789012345 (100.0 %)");
    EXPECT_EQ(rds_group_count_text(1, 0), "1 (100.0 %)");
}

// The AM transmitter and HD pages: values from the engine, the switches that open their
// settings, the deprecated and never-offered items, and the shared long name.
TEST_F(FmRows, AmAndHdPagesStartFromTheEngine) {
    for (bool asymmetry : {false, true}) {
        SCOPED_TRACE(asymmetry);
        Registry r(true, {}, [asymmetry](Common& c) {
            c.settings->am.asymmetryEnabled = asymmetry ? 1 : 0;
            c.settings->am.asymmetryStrength = 1.5f;
            c.planSettings.amAsymmetryDirection = 1;
            c.settings->streamingStereo.width = 0.25f;
        });
        EXPECT_EQ(r.set.GetParam(PARAM_AM_AsymmetryDirection)->active.load(), asymmetry);
        EXPECT_EQ(r.set.GetParam(PARAM_AM_AsymmetryHeadroom)->active.load(), asymmetry);
        EXPECT_EQ(r.Item<PEnum>(PARAM_AM_AsymmetryDirection)->GetValue(kValueCurrent), 1);
        EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_AM_AsymmetryStrength)->GetValue(kValueCurrent), 1.5f);
        EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_StreamingStereo_MultSeparation)->GetValue(kValueCurrent), 0.25f);
        EXPECT_TRUE(r.set.GetParam(PARAM_AM_AsymmetryHeadroom)->deprecated.load());
        Param* alsoFm = r.set.GetParam(PARAM_AM_Asymmetry_AlsoForFM);
        EXPECT_FALSE(alsoFm->visible.load());
        EXPECT_FALSE(alsoFm->active.load());
        EXPECT_FALSE(alsoFm->IsSaved());
        EXPECT_TRUE(r.set.GetParam(ID_NO_HD_MESSAGE)->active.load());
        EXPECT_STREQ(r.set.GetParam(PARAM_StreamingStereo_MultPhase)->GetLongNames()->Chosen(),
                     r.set.GetParam(PARAM_StreamingStereo_MultSeparation)->GetLongNames()->Chosen());
        EXPECT_STREQ(r.set.GetParam(PARAM_AM_Enabled)->GetAltNames()->names[0], "AM Transmitter");
        EXPECT_STREQ(r.set.GetParam(PARAM_StreamingOutput_HD_deemphasize_on)->GetAltNames()->names[0], "HD");
    }
    // The spike pre-emphasis switch is the block start's own copy.
    Registry r;
    r.Item<PBool>(PARAM_SpikeProtection_preemphasize_on)->SetValue(true);
    r.Item<PFloat>(PARAM_SpikeProtection_preemphasize_emphasis)->SetValue(22.5f);
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->entry.spikePreemphasisOn.load(), 1);
    EXPECT_FLOAT_EQ(r.engine->entry.spikePreemphasisTime.load(), 22.5f);
}

// The alternative frequency codes against the broadcast standard's tables, transcribed in
// Python: VHF codes 1 to 204 are 87.6 to 107.9 MHz, LF codes 1 to 15 are 153 to 279 kHz in 9
// kHz steps, MF codes 16 to 135 are 531 kHz up in 9 kHz steps (ITU regions 1 and 3) or 530 kHz up
// in 10 kHz steps (region 2, the 75 us list).
TEST_F(FmRows, AlternativeFrequencyCodesFollowTheStandardTables) {
    const std::vector<double> expected = testsupport::python_numbers(
        "for region in (1, 2):\n"
        "    for code in range(1, 205):\n"
        "        print(875 + code)\n"
        "    for code in range(1, 16):\n"
        "        print(153 + 9 * (code - 1))\n"
        "    for code in range(16, 136):\n"
        "        print(531 + 9 * (code - 16) if region == 1 else 530 + 10 * (code - 16))\n");
    ASSERT_EQ(expected.size(), 2u * (204 + 15 + 120)) << "python3 did not run";
    size_t at = 0;
    for (int list : {18, 19}) {
        const OptionTable options = option_list(list);
        ASSERT_EQ(options.count, 351);
        for (int i = 0; i < options.count; ++i) {
            const EnumOption& o = options.options[i];
            EXPECT_EQ(o.value, i - 1);
            if (o.value < 1 || (o.value > 204 && o.value < 215)) continue;
            const double shown = std::stod(o.name) * (o.value <= 204 ? 10.0 : 1.0);
            EXPECT_DOUBLE_EQ(std::round(shown), expected.at(at++)) << "list " << list << " value " << o.value;
        }
    }
    EXPECT_EQ(at, expected.size());
}

// The programme type lists against the standards' tables: the value the encoder sends is the
// option's code and its text in the file, and each caption carries the standard's name for that
// code (the RDS list its 8-character short name, the North American list its name). The main PTY
// item switches to the North American names at 75 us; the EON entries keep the RDS names.
TEST_F(FmRows, ProgrammeTypeListsFollowTheStandardTables) {
    const std::string names = testsupport::python_output(
        "rds = ['None', 'News', 'Affairs', 'Info', 'Sport', 'Educate', 'Drama', 'Culture', 'Science',\n"
        "       'Varied', 'Pop M', 'Rock M', 'Easy M', 'Light M', 'Classics', 'Other M', 'Weather',\n"
        "       'Finance', 'Children', 'Social', 'Religion', 'Phone In', 'Travel', 'Leisure', 'Jazz',\n"
        "       'Country', 'Nation M', 'Oldies', 'Folk M', 'Document', 'TEST', 'Alarm !']\n"
        "rbds = ['None', 'News', 'Information', 'Sports', 'Talk', 'Rock', 'Classic Rock', 'Adult Hits',\n"
        "        'Soft Rock', 'Top 40', 'Country', 'Oldies', 'Soft', 'Nostalgia', 'Jazz', 'Classical',\n"
        "        'Rhythm and Blues', 'Soft Rhythm and Blues', 'Language', 'Religious Music',\n"
        "        'Religious Talk', 'Personality', 'Public', 'College', 'Spanish Talk', 'Spanish Music',\n"
        "        'Hip Hop', 'Unassigned', 'Unassigned', 'Weather', 'Emergency Test', 'Emergency']\n"
        "for name in rds + rbds:\n"
        "    print(name.lower())\n",
        "");
    std::vector<std::string> expected;
    for (size_t at = 0, next; (next = names.find('\n', at)) != std::string::npos; at = next + 1)
        expected.push_back(names.substr(at, next - at));
    ASSERT_EQ(expected.size(), 64u) << "python3 did not run: " << names;
    const auto lower = [](std::string t) {
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    for (int table = 0; table < 2; ++table) {
        const OptionTable options = option_list(table == 0 ? 20 : 21);
        ASSERT_EQ(options.count, 32);
        for (int code = 0; code < 32; ++code) {
            const EnumOption& o = options.options[code];
            SCOPED_TRACE(o.caption);
            EXPECT_EQ(o.value, code);
            EXPECT_EQ(o.name, std::to_string(code));
            std::string standard = expected[static_cast<size_t>(table * 32 + code)];
            // The program's own caption spells leisure "Leasure".
            if (table == 0 && code == 23) standard = "leasure";
            EXPECT_NE(lower(o.caption).find(standard), std::string::npos) << standard;
        }
    }
    for (int preemphasis : {0, 1}) {
        SCOPED_TRACE(preemphasis);
        Registry r(true, {}, [preemphasis](Common& c) { c.entry.fmPreemphasisTime = static_cast<float>(preemphasis); });
        EXPECT_EQ(r.Item<PEnum>(PARAM_FM_RDS_PTY)->Options()[29].caption, preemphasis ? "Weather" : "Documentary (Document)");
        EXPECT_EQ(r.Item<PEnum>(PARAM_UECP_EonPsnPty_S000 + 8)->Options()[29].caption, "Documentary (Document)");
    }
}

// The programme item number against the standard's layout: each day, hour and minute the PIN
// items offer, in the lists' order, packs into the 16-bit code the standard gives it, and the
// lists offer exactly the standard's days (1 to 31; 0 means no number), hours and minutes.
TEST_F(FmRows, ProgrammeItemNumbersFollowTheStandardLayout) {
    const std::vector<double> expected = testsupport::python_numbers(
        "for day in range(1, 32):\n"
        "    for hour in range(24):\n"
        "        for minute in range(60):\n"
        "            code = day << 11 | hour << 6 | minute\n"
        "            assert code < 1 << 16\n"
        "            print(code)\n");
    ASSERT_EQ(expected.size(), 31u * 24u * 60u) << "python3 did not run";
    const OptionTable days = option_list(15), hours = option_list(16), minutes = option_list(17);
    ASSERT_EQ(days.count, 31);
    ASSERT_EQ(hours.count, 24);
    ASSERT_EQ(minutes.count, 60);
    size_t at = 0;
    for (int d = 0; d < days.count; ++d)
        for (int h = 0; h < hours.count; ++h)
            for (int m = 0; m < minutes.count; ++m) {
                const int code = rds_programme_item_number(days.options[d].value, hours.options[h].value,
                                                           minutes.options[m].value);
                if (code != expected[at])
                    ADD_FAILURE() << days.options[d].name << " " << hours.options[h].name << ":"
                                  << minutes.options[m].name << " gives " << code << ", not " << expected[at];
                ++at;
            }
}

}  // namespace

namespace {

// ---- the RDS item range in the passes ----

// A registry whose engine carries the live encoder, with the RDS encoder and FM on.
struct RdsRegistry : Registry {
    RdsRegistry() {
        Item<PBool>(PARAM_FM_Enabled)->SetValue(true);
        Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(true);
        set.UpdateVisibility();
    }
    RdsSettings& rds() { return *engine->rdsSettings; }
    bool shown(int32_t id) { return set.GetParam(id)->enabled.load(); }
    bool open(int32_t id) { return set.GetParam(id)->active.load(); }
    std::string text(int32_t id) { return static_cast<ValueParam<char*>*>(set.GetParam(id))->Current(); }
    int64_t value(int32_t id) { return get_current_int_value(set.GetParam(id)); }
    // The slow-labelling codes the encoder sends, by group variant.
    Relaxed<int>* slow() { return engine->rdsSettings->rds->sources[GroupProgrammeItem]->slowLabel; }
};

constexpr int kRdsRangeItems = 725;
// Method-A entry j, remote input counters and settings of the inputs after the first.
constexpr int32_t kAfEntryA1 = 127, kUecpCount2 = 11421, kUecpPort1 = 6371, kUecpTextProtection0 = 8783;

// Every mode walks the range's items one step each, in the declaration's order.
TEST_F(FmRows, RdsRangeHoldsItsItemsAndEveryPassWalksThem) {
    RdsRegistry r;
    const int first = r.set.GetIndex(ID_SUBLEVEL_RDS_CURRENTDISPLAY);
    EXPECT_EQ(r.set.GetIndex(PARAM_RDS_RESET_COUNTERS) - first + 1, kRdsRangeItems + 1)
        << "the range and the heading of the advanced RDS settings";
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_AM), r.set.GetIndex(PARAM_RDS_RESET_COUNTERS) + 1);
    r.set.walkChecks = true;
    r.set.ProcessChanges();
    r.set.ApplyUserRights(0);
    r.set.UpdateVisibility();
    r.set.StoreToEngine();
    r.set.LoadFromEngine();
}

// Pass 4 pushes only what differs from the stored settings: values a remote command put on air
// stay there; TA never goes out without TP; the slow-labelling codes and the PIN go out when their
// items change.
TEST_F(FmRows, RdsStorePushesOnlyWhatDiffersFromTheStoredSettings) {
    RdsRegistry r;
    ASSERT_NE(r.rds().rds, nullptr);
    r.set.StoreToEngine();
    // A remote client's PI and PS stay on air through passes that change nothing.
    r.rds().SetPi(0x1234, 1);
    r.rds().SetPsText("REMOTE", 0, 1);
    r.slow()[0] = 77;
    for (int i = 0; i < 2; ++i) {
        r.set.StoreToEngine();
        r.set.LoadFromEngine();
        r.set.UpdateVisibility();
    }
    EXPECT_EQ(r.rds().GetLivePi(), 0x1234);
    EXPECT_EQ(r.slow()[0].load(), 77) << "an unchanged ECC pair sends nothing";
    EXPECT_EQ(r.value(PARAM_FM_RDS_PI), 0xFFFF) << "the stored PI stays in the item";
    // A changed PI reaches the stored settings and the encoder.
    r.Item<PHex>(PARAM_FM_RDS_PI)->SetValue(0xC201);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetPi(), 0xC201);
    EXPECT_EQ(r.rds().GetLivePi(), 0xC201);
    // A PS text equal to the stored one is not sent again; another one is.
    char stored[kRdsTextField + 1] = {};
    r.Item<PString>(NOSAVEPARAM_RdsPS)->SetValue("ORLAVEX");
    r.set.StoreToEngine();
    r.rds().GetPsText(stored);
    EXPECT_STREQ(stored, "ORLAVEX");

    struct Case {
        const char* what;
        bool tp, ta;
        int storedTp, storedTa;
    };
    const Case traffic[] = {{"TA without TP goes out off", false, true, 0, 0},
                            {"TP on later sends both", true, true, 1, 1},
                            {"TA off with TP on", true, false, 1, 0},
                            {"TP off takes TA with it", false, true, 0, 0}};
    for (const Case& c : traffic) {
        SCOPED_TRACE(c.what);
        r.Item<PBool>(PARAM_FM_RDS_TP)->SetValue(c.tp);
        r.Item<PBool>(PARAM_FM_RDS_TA)->SetValue(c.ta);
        r.set.StoreToEngine();
        EXPECT_EQ(r.rds().GetTp(), c.storedTp);
        EXPECT_EQ(r.rds().GetTa(), c.storedTa);
    }

    // Slow-labelling pairs: a change of either item sends the code, -1 with the switch off.
    struct Code {
        int32_t on, value;
        int variant;
    };
    for (const Code& c : {Code{PARAM_FM_RDS_ECC_ON, PARAM_FM_RDS_ECC, 0}, Code{PARAM_FM_RDS_LAN_ON, PARAM_FM_RDS_LAN, 3},
                          Code{PARAM_FM_RDS_EWS_ON, PARAM_FM_RDS_EWS, 7}}) {
        SCOPED_TRACE(c.variant);
        r.Item<PBool>(c.on)->SetValue(true);
        r.Item<PHex>(c.value)->SetValue(0xE0);
        r.set.StoreToEngine();
        EXPECT_EQ(r.slow()[c.variant].load(), 0xE0);
        r.Item<PBool>(c.on)->SetValue(false);
        r.set.StoreToEngine();
        EXPECT_EQ(r.slow()[c.variant].load(), -1);
    }
    r.Item<PHex>(PARAM_FM_RDS_ECC)->SetValue(0xE1);
    r.set.ProcessChanges();
    EXPECT_EQ(r.slow()[0].load(), -1) << "a value change with the switch off sends -1";
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->rdsCodes.ecc, 0xE1);

    // The programme item number: day 15, 10:30.
    r.Item<PBool>(PARAM_FM_RDS_PIN_ON)->SetValue(true);
    r.Item<PEnum>(PARAM_FM_RDS_PIN_DAY)->SetValue(15);
    r.Item<PEnum>(PARAM_FM_RDS_PIN_HOUR)->SetValue(10);
    r.Item<PEnum>(PARAM_FM_RDS_PIN_MINUTE)->SetValue(30);
    r.set.ProcessChanges();
    EXPECT_EQ(r.rds().GetPin(), 31390);
    r.Item<PBool>(PARAM_FM_RDS_PIN_ON)->SetValue(false);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetPin(), -1);

    // An edited EON entry counts as in use and reaches the stored entry.
    auto* list = r.Item<PListManager>(PARAM_LISTMANAGER_EON);
    EXPECT_FALSE(list->IsItemMarked(3));
    r.Item<PHex>(PARAM_UECP_EonPsnPi_S000 + 3)->SetValue(0xD3C2);
    r.Item<PString>(PARAM_UECP_EonPsnPs_S000 + 3)->SetValue("OTHER");
    r.set.StoreToEngine();
    EXPECT_TRUE(list->IsItemMarked(3));
    EXPECT_EQ(r.rds().GetEonPi(3), 0xD3C2);
    char eonPs[9] = {};
    r.rds().GetEonPs(3, eonPs);
    EXPECT_STREQ(eonPs, "OTHER");
    EXPECT_EQ(r.engine->rdsCodes.eonActive, list->GetValue(kValueCurrent));

    // Only the method-B flags that differ go to the stored settings.
    r.Item<PBool>(PARAM_RDS_AFB_SAME_875 + 10)->SetValue(true);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetAfBFlag(0, 10), 1);
    EXPECT_EQ(r.rds().GetAfBFlag(0, 11), 0);
    // The group counters show the encoder's counts in every pass.
    r.rds().rds->groupCounts[0 * 2 + 0] = 300;
    r.rds().rds->groupCounts[2 * 2 + 1] = 100;
    r.set.StoreToEngine();
    EXPECT_EQ(r.text(NOSAVEPARAM_RDS_COUNT_0A), "300 (75.0 %)");
    EXPECT_EQ(r.text(NOSAVEPARAM_RDS_COUNT_0B + 2), "100 (25.0 %)");
}

// Pass 5 takes the stored settings into the items; the live displays show what is on air.
TEST_F(FmRows, RdsLoadTakesTheStoredSettingsAndShowsWhatIsOnAir) {
    RdsRegistry r;
    r.rds().SetPi(0xC201, 0);
    r.rds().SetPsText("STORED", 0, 0);
    r.rds().SetPsText("REMOTE", 0, 1);
    r.rds().SetAfMethod(2, 0);
    r.rds().SetAfEntryA(3, 42, 0);
    r.rds().SetEonPi(4, 0xABCD);
    r.rds().SetTp(1, 0);
    r.rds().SetTa(0, 0);
    r.engine->uecp.packetCount[2] = 1234;
    r.engine->uecp.connected[1] = 1;
    r.set.LoadFromEngine();
    EXPECT_EQ(r.value(PARAM_FM_RDS_PI), 0xC201);
    EXPECT_EQ(r.text(NOSAVEPARAM_RdsPS), "STORED");
    EXPECT_EQ(r.value(PARAM_FM_RDS_AFAB), 2);
    EXPECT_EQ(r.value(kAfEntryA1 + 3), 42);
    EXPECT_EQ(r.value(PARAM_UECP_EonPsnPi_S000 + 4), 0xABCD);
    EXPECT_TRUE(r.Item<PListManager>(PARAM_LISTMANAGER_EON)->IsItemMarked(4)) << "a changed entry counts as in use";
    EXPECT_EQ(r.value(PARAM_FM_RDS_TP), 1);
    EXPECT_EQ(r.value(PARAM_FM_RDS_TA), 0);
    EXPECT_EQ(r.value(kUecpCount2), 1234);
    EXPECT_EQ(r.value(NOSAVEPARAM_UECP_CONNECTED_1), 1);
    EXPECT_EQ(r.value(PARAM_FM_RDS_TA_DISPLAY), 1);
    EXPECT_FALSE(r.open(PARAM_FM_RDS_TA_DISPLAY)) << "no TA countdown runs";
    char live[65] = {};
    int length = 0, changed = 0;
    r.rds().GetLivePs(live, &length, &changed);
    EXPECT_EQ(r.text(OUTPUT_FM_RDS_PS), std::string(live).substr(0, 8));
    // A pass 4 after the load changes nothing on air.
    r.set.StoreToEngine();
    r.rds().GetLivePs(live, &length, &changed);
    EXPECT_EQ(r.text(OUTPUT_FM_RDS_PS), std::string(live).substr(0, 8));
    // The packet counts are the workers': pass 4 never writes them.
    r.Item<PDec>(kUecpCount2)->SetValue(5);
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->uecp.packetCount[2].load(), 1234);
}

// Every named condition holds; the ones that do not are reported by name.
bool all_hold(std::initializer_list<std::pair<const char*, bool>> conditions) {
    bool all = true;
    for (const auto& [name, holds] : conditions)
        if (!holds) {
            ADD_FAILURE() << name;
            all = false;
        }
    return all;
}

// What passes 1 to 3 open, list and show over the range.
TEST_F(FmRows, RdsPassesOpenListAndShowTheRangesItems) {
    struct Case {
        const char* what;
        std::function<void(RdsRegistry&)> change;
        std::function<bool(RdsRegistry&)> holds;
    };
    auto afOpen = [](RdsRegistry& r, int upTo) {
        for (int j = 0; j < 25; ++j)
            if (r.open(kAfEntryA1 + j) != (j <= upTo)) return false;
        return true;
    };
    const Case cases[] = {
        {"no method-A entry: only the first is open", [](RdsRegistry&) {},
         [&](RdsRegistry& r) { return afOpen(r, 0); }},
        {"entries 0 to 4 set open 0 to 5",
         [](RdsRegistry& r) {
             for (int j = 0; j < 5; ++j) r.Item<PEnum>(kAfEntryA1 + j)->SetValue(j);
         },
         [&](RdsRegistry& r) { return afOpen(r, 5); }},
        {"method B multiple greys all entries and opens its lists",
         [](RdsRegistry& r) { r.Item<PEnum>(PARAM_FM_RDS_AFAB)->SetValue(2); },
         [&](RdsRegistry& r) {
             return afOpen(r, -1) && r.open(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0 + 4) &&
                    r.shown(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_SAME_0) && !r.shown(kAfEntryA1);
         }},
        {"method A shows the entries, not the flags",
         [](RdsRegistry&) {},
         [](RdsRegistry& r) {
             return r.shown(kAfEntryA1 + 24) && r.shown(ID_OPEN_RDS_AF_A_FREQS) &&
                    !r.shown(PARAM_RDS_AFB_SAME_875) && !r.shown(PARAM_FM_RDS_AFB_TUNINGFREQ) &&
                    !r.shown(NOSAVEPARAM_Rds_AFBMULTIPLE_STRING_MAIN_0);
         }},
        {"ECC off sends -1",
         [](RdsRegistry& r) { r.Item<PHex>(PARAM_FM_RDS_ECC)->SetValue(0x33); },
         [](RdsRegistry& r) -> bool { return r.slow()[0].load() == -1; }},
        {"PIN 15 10:30 sends 31390",
         [](RdsRegistry& r) {
             r.Item<PBool>(PARAM_FM_RDS_PIN_ON)->SetValue(true);
             r.Item<PEnum>(PARAM_FM_RDS_PIN_DAY)->SetValue(15);
             r.Item<PEnum>(PARAM_FM_RDS_PIN_HOUR)->SetValue(10);
             r.Item<PEnum>(PARAM_FM_RDS_PIN_MINUTE)->SetValue(30);
         },
         [](RdsRegistry& r) { return r.rds().GetPin() == 31390 && r.shown(PARAM_FM_RDS_PIN_DAY); }},
        {"site filter 1 stays open while it is on",
         [](RdsRegistry& r) { r.Item<PBool>(PARAM_UECP_SFilter1)->SetValue(true); },
         [](RdsRegistry& r) {
             return r.open(PARAM_UECP_SFilter1) && r.open(PARAM_UECP_SiteAddress1) && r.open(PARAM_UECP_SFilter2) &&
                    !r.open(PARAM_UECP_SFilter3);
         }},
        {"all site filters off grey filters 1 to 3", [](RdsRegistry&) {},
         [](RdsRegistry& r) {
             return !r.open(PARAM_UECP_SFilter1) && !r.open(PARAM_UECP_SiteAddress3) && !r.open(PARAM_UECP_EFilter1);
         }},
        {"RDS made here shows its settings and the live data",
         [](RdsRegistry&) {},
         [](RdsRegistry& r) {
             return r.shown(PARAM_FM_RDS_PI) && r.shown(OUTPUT_FM_RDS_PI) && r.shown(PARAM_UECP_Enable) &&
                    !r.shown(PARAM_FM_RDS_TA) && !r.shown(PARAM_FM_RDS_TA_DISPLAY) && r.shown(PARAM_RDS_RESET_COUNTERS);
         }},
        {"external RDS hides the settings made here, not the live data",
         [](RdsRegistry& r) { r.rds().SetHostSyncActive(1); },
         [](RdsRegistry& r) {
             return !r.shown(PARAM_FM_RDS_PI) && !r.shown(PARAM_FM_RDS_TP) && r.shown(OUTPUT_FM_RDS_PI) &&
                    r.shown(NOSAVEPARAM_RDS_COUNT_0A) && r.shown(ID_OPEN_UECP);
         }},
        {"RDS off hides what depends on it",
         [](RdsRegistry& r) { r.Item<PBool>(PARAM_FM_RdsEncoder)->SetValue(false); },
         [](RdsRegistry& r) {
             return !r.shown(OUTPUT_FM_RDS_PI) && !r.shown(PARAM_FM_RDS_PI) && r.shown(ID_OPEN_FMRDS) &&
                    r.shown(ID_OPEN_UECP_CONNECTED) && r.shown(NOSAVEPARAM_UECP_COUNT) &&
                    r.shown(PARAM_RDS_RESET_COUNTERS);
         }},
        {"TP on shows TA; a remote input in frame mode and EON on show the PSN filter",
         [](RdsRegistry& r) {
             r.Item<PBool>(PARAM_FM_RDS_TP)->SetValue(true);
             r.Item<PBool>(PARAM_UECP_Enable)->SetValue(true);
             r.Item<PBool>(PARAM_UECP_EonPsnSelection_on)->SetValue(true);
             r.rds().SetEonPsnSelectionOn(1);
             r.Item<PBool>(PARAM_PSN_SendPIN_S000)->SetValue(false);
         },
         [](RdsRegistry& r) {
             return all_hold({{"TA", r.shown(PARAM_FM_RDS_TA)},
                              {"mode", r.shown(PARAM_UECP_Mode)},
                              {"text protection", r.shown(kUecpTextProtection0)},
                              {"second input's port hidden", !r.shown(kUecpPort1)},
                              {"PSN filter", r.shown(PARAM_UECP_EonFilterOnPSN)},
                              {"EON list", r.shown(PARAM_LISTMANAGER_EON)},
                              {"EON entry switch", r.shown(PARAM_UECP_EonOn_S000)},
                              {"EON PI", r.shown(PARAM_UECP_EonPsnPi_S000)},
                              {"EON PIN hidden without send PIN", !r.shown(PARAM_UECP_EonPsnPin_S000)},
                              {"standard settings when closed", r.shown(PARAM_UECP_UseStandardRdsSettingsWhenClosed)},
                              {"connected", r.shown(NOSAVEPARAM_UECP_CONNECTED)}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RdsRegistry r;
        c.change(r);
        // A change in the interface runs passes 1, 4 and 3; the dependent items follow one run later.
        for (int run = 0; run < 2; ++run) {
            r.set.ProcessChanges();
            r.set.StoreToEngine();
            r.set.UpdateVisibility();
        }
        EXPECT_TRUE(c.holds(r));
    }
}

// The regional option lists follow the pre-emphasis at the next pass; the values stay.
TEST_F(FmRows, RdsListsFollowThePreemphasisWithoutChangingValues) {
    RdsRegistry r;
    const OptionTable europe = option_list(20), america = option_list(21);
    int differing = -1;
    for (int v = 0; v < europe.count && differing < 0; ++v)
        if (europe.options[v].caption != america.options[v].caption) differing = v;
    ASSERT_GE(differing, 0);
    r.Item<PEnum>(PARAM_FM_RDS_PTY)->SetValue(europe.options[differing].value);
    r.Item<PEnum>(kAfEntryA1)->SetValue(12);
    for (int time : {1, 0, 1}) {
        SCOPED_TRACE(time);
        r.Item<PEnum>(PARAM_FM_PreemphasisTime)->SetValue(time);
        r.set.UpdateVisibility();
        const OptionTable& names = time == 1 ? america : europe;
        EXPECT_NE(r.set.GetParam(PARAM_FM_RDS_PTY)->GetDisplayText().find(names.options[differing].caption),
                  std::string::npos);
        EXPECT_EQ(r.value(PARAM_FM_RDS_PTY), europe.options[differing].value);
        EXPECT_EQ(r.value(kAfEntryA1), 12);
    }
}

// Pass 2: every item of the range is in rights category 16 at one of four levels.
TEST_F(FmRows, RdsRightsFollowTheLevelOfEachItem) {
    RdsRegistry r;
    const struct {
        int32_t id;
        int level;
    } levels[] = {{ID_SUBLEVEL_RDS_CURRENTDISPLAY, 100}, {OUTPUT_FM_RDS_PI, 3},      {OUTPUT_FM_RDS_PS, 100},
                  {PARAM_FM_RDS_PI, 0},                  {PARAM_FM_RDS_ECC_ON, 2},  {PARAM_FM_RDS_GS_ON, 2},
                  {PARAM_FM_RDS_GS, 0},                  {PARAM_UECP_DSN, 3},       {PARAM_LISTMANAGER_EON, 100},
                  {PARAM_RDS_RESET_COUNTERS, 0},         {PARAM_UECP_SFilter3, 3},  {kAfEntryA1 + 7, 0}};
    const int first = r.set.GetIndex(ID_SUBLEVEL_RDS_CURRENTDISPLAY), last = r.set.GetIndex(PARAM_RDS_RESET_COUNTERS);
    for (int i = first; i <= last; ++i) EXPECT_EQ(r.set.WalkRecord()[i].row->category, 16) << i;
    for (const auto& l : levels) {
        const WalkStep& step = r.set.WalkRecord()[r.set.GetIndex(l.id)];
        EXPECT_EQ(step.row->requiredLevel, l.level) << l.id;
    }
}

// The quadrature pair: the configured choice follows the item, the effective mode only when the
// configured choice changes, and stays off while the codec encoder carries the RDS.
TEST_F(FmRows, RdsQuadratureStoresOnlyAChangedChoice) {
    RdsRegistry r;
    auto* item = r.Item<PBool>(PARAM_FM_RdsEncoderQuadrature);
    item->SetValue(true);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetQuadrature(), 1);
    EXPECT_EQ(r.rds().GetEffectiveQuadrature(), 1);
    // An unchanged choice writes nothing: an effective mode set meanwhile stays.
    r.rds().SetQuadrature(0, 1);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetEffectiveQuadrature(), 0);
    r.rds().SetQuadrature(0, 0);
    item->SetValue(false);
    r.set.StoreToEngine();
    EXPECT_EQ(r.rds().GetQuadrature(), 0);
    EXPECT_EQ(r.rds().GetEffectiveQuadrature(), 0);
    r.set.LoadFromEngine();
    EXPECT_FALSE(item->GetValue(kValueCurrent));
    // With the codec encoder on (a codec link declares its items), the configured choice is
    // kept and the modulator stays off; off again, the next changed choice reaches it.
    std::unique_ptr<QuillexBridge> bridge;
    Registry coded(true, {}, [&](Common& e) {
        bridge = std::make_unique<QuillexBridge>(&e.settings->codec);
        e.codecLink = bridge.get();
    });
    // The engine lets go of the link before the registry goes (the bridge is the test's).
    struct Unlink {
        Common* engine;
        ~Unlink() { engine->codecLink = nullptr; }
    } unlink{coded.engine.get()};
    auto* codec = coded.Item<PBool>(PARAM_QLX_Encoder_Enabled);
    auto* choice = coded.Item<PBool>(PARAM_FM_RdsEncoderQuadrature);
    ASSERT_NE(codec, nullptr);
    RdsSettings& rds = *coded.engine->rdsSettings;
    codec->SetValue(true);
    choice->SetValue(true);
    coded.set.StoreToEngine();
    EXPECT_EQ(rds.GetQuadrature(), 1);
    EXPECT_EQ(rds.GetEffectiveQuadrature(), 0);
    codec->SetValue(false);
    choice->SetValue(false);
    coded.set.StoreToEngine();
    choice->SetValue(true);
    coded.set.StoreToEngine();
    EXPECT_EQ(rds.GetEffectiveQuadrature(), 1);
}

}  // namespace
