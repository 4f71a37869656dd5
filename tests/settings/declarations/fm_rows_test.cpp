// The FM transmitter page: its place in the tree and file section, the factory values it starts
// from, and each switch and level reaching both engine copies (the audio settings object that the
// sample-rate plan reads and the entry copy the per-sample entries and the block start read),
// back from the engine, and through a settings file into the engine of the next start.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/rate_plan.h"
#include "fmrds/rds_settings.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/section_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"

namespace {

// A registry on a fresh engine; transmitter false builds it on an engine without the transmitter
// settings.
struct Registry {
    explicit Registry(bool transmitter = true, StartupFlags flags = {}, std::function<void(Common&)> prepare = {},
                      const TreeBuilders& builders = {}) {
        engine.reset(new ModelCommon(nullptr, nullptr));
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
    std::unique_ptr<ModelCommon> engine;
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
        if (c.sca) EXPECT_EQ(r.set.GetIndex(PARAM_FM_ScaLowpass), last + static_cast<int>(std::size(kScaOrder)));
        // The BS412 page follows the subcarrier page, or the signal page's last display.
        EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_FM_BS412), last + 1 + (c.sca ? static_cast<int>(std::size(kScaOrder)) : 0));
    }
}

// The second input's mode, as the I/O builder declares it before the FM builder runs.
const EnumOption kInputModes[] = {{0, "0", "0"}, {1, "1", "1"}, {2, "2", "2"}, {3, "3", "3"}, {4, "SCA", "SCA"}};
const SectionRow kSecondInputModeRows[] = {
    {.cls = RowClass::Enum, .id = PARAM_INPUT2_Mode, .key = "In2Mode", .name = "Mode", .labels = {"Mode|%s"},
     .payload = {.resolution = 1, .options = kInputModes, .optionCount = 5}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.planSettings.input2Mode; }}};
const SectionTable kSecondInputMode{"second input", kSecondInputModeRows, 1};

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(true, {}, c.prepare);
        Param* p = r.set.GetParam(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->active.load(), c.enabled);
    }
    // With the second input's mode declared earlier, the page opens at mode 4 only.
    TreeBuilders withMode;
    withMode.microphone = build_section_table<kSecondInputMode>;
    for (int32_t mode : {2, 4}) {
        SCOPED_TRACE(mode);
        Registry m(true, {}, [mode](Common& c) { c.planSettings.input2Mode = mode; }, withMode);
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
    EXPECT_FLOAT_EQ(a.bs412.maxDeviationKhz, 50.0f);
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

}  // namespace
