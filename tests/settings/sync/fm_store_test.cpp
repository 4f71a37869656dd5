// The value-copying pass over the FM, AM and HD transmitter pages: every bound item's value in
// the engine field the processing reads, unchanged (checked against the fields named here, not
// the rows' own accessors); the subcarrier fields untouched when the program runs without the
// subcarrier page; the shared copy item beside the clipping headings; the two items that have
// no engine field.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/section_rows.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/bound_items.h"
#include "support/test_engine.h"

namespace {

// A tree on an engine of its own, declared under the given start-up conditions.
struct StoreTree {
    explicit StoreTree(StartupFlags flags = {}, void (*prepare)(Common&) = nullptr) {
        engine = testsupport::make_test_engine();
        if (prepare) prepare(*engine);
        set.startup = flags;
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class FmStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

using Reader = double (*)(const Common&);
#define FS_SUB(expr) [](const Common& c) -> double { return double(c.settings->expr); }
#define FS_COM(expr) [](const Common& c) -> double { return double(c.expr); }
#define FS_ATOM(expr) [](const Common& c) -> double { return double(c.expr.load()); }

// Each store of the section: the item, the field the processing reads and, where the per-sample
// entries or the block start read a copy of their own, that copy.
struct Store {
    int32_t id;
    Reader field;
    Reader entry = nullptr;
};
const Store kStores[] = {
    {PARAM_SpikeProtection_preemphasize_on_FM, FS_COM(planSettings.spikePreemphOnFm)},
    {PARAM_SpikeProtection_preemphasize_emphasis_FM, FS_COM(planSettings.spikePreemphEmphasisFm)},
    {PARAM_FM_Enabled, FS_SUB(fm.enabled), FS_ATOM(entry.fmEnabled)},
    {PARAM_FM_LowpassFilterFrequency_Enabled, FS_SUB(filters.fmLowpassOn)},
    {PARAM_FM_LowpassFilterFrequency, FS_SUB(filters.fmLowpassFrequency)},
    {PARAM_MultipathStereo_on, FS_SUB(multipathStereo.enabled), FS_ATOM(entry.multipathStereoOn)},
    {PARAM_MultipathStereo_diff, FS_SUB(multipathStereo.diff)},
    {PARAM_MultipathStereo_Filter1, FS_SUB(multipathStereo.filterStart)},
    {PARAM_MultipathStereo_Filter2, FS_SUB(multipathStereo.filterEnd)},
    {PARAM_MultipathStereo_MaxAngle, FS_SUB(multipathStereo.maxAngle)},
    {PARAM_MultipathStereo_StereoCenterBass, FS_SUB(multipathStereo.centerBassAtFrequency)},
    {PARAM_MultipathStereo_StereoCenterBass_Freq, FS_SUB(multipathStereo.centerBassFrequency)},
    {PARAM_FM_PreemphasisEnabled, FS_SUB(fm.preemphasisEnabled), FS_ATOM(entry.fmPreemphasisEnabled)},
    {PARAM_FM_PreemphasisTime, FS_ATOM(entry.fmPreemphasisTime)},
    {PARAM_FM_PreemphasizeOutput, FS_SUB(fm.preemphasizeOutput)},
    {PARAM_FM_NonLinearDeemphasis, FS_SUB(fm.nonLinearDeemphasis), FS_ATOM(entry.fmNonLinearDeemphasis)},
    {PARAM_FM_StereoEncoder, FS_SUB(fm.stereoEncoder)},
    {PARAM_FM_PilotVolume, FS_SUB(fm.pilotVolume), FS_ATOM(entry.pilotVolume)},
    {PARAM_FM_StereoEncoder_Polar, FS_SUB(fm.stereoEncoderPolar)},
    {PARAM_FM_RdsEncoder, FS_SUB(fm.rdsEncoder)},
    {PARAM_FM_RdsVolume, FS_SUB(fm.rdsVolume), FS_ATOM(entry.rdsVolume)},
    {PARAM_FM_overdrive_volume, FS_ATOM(entry.fmOverdriveVolume)},
    {PARAM_always_encode_for_high_sample_rate, FS_COM(engineSettings.alwaysEncodeForHighSampleRate)},
    {PARAM_FM_Sca1On, FS_COM(planSettings.sca1On)},
    {PARAM_FM_Sca2On, FS_COM(planSettings.sca2On)},
    {PARAM_FM_Sca1Volume, FS_COM(planSettings.sca1Volume)},
    {PARAM_FM_Sca2Volume, FS_COM(planSettings.sca2Volume)},
    {PARAM_FM_Sca1Frequency, FS_COM(planSettings.sca1Frequency)},
    {PARAM_FM_Sca2Frequency, FS_COM(planSettings.sca2Frequency)},
    {PARAM_FM_ScaLowpass, FS_COM(planSettings.scaLowpass)},
    {PARAM_bs412_on, FS_SUB(fm.bs412On)},
    {PARAM_bs412_target_level, FS_SUB(bs412.target_level)},
    {PARAM_bs412_maxdev, FS_SUB(bs412.max_deviation)},
    {PARAM_clipper_tirvane, FS_SUB(fm.tirvane)},
    {PARAM_force_tirvane_even_if_no_composite_bad, FS_SUB(fm.forceTirvane)},
    {PARAM_tirvan_move_mask_up, FS_SUB(composite.maskMove)},
    {PARAM_tirvan_audioquality, FS_SUB(composite.maskAudioQuality)},
    {PARAM_tirvan_UseArea, FS_SUB(composite.maskUseArea)},
    {PARAM_tirvane_before902_legacy_mode, FS_SUB(composite.maskLegacy)},
    {PARAM_tirvane_final_strict_filter, FS_SUB(composite.maskStrictPostFilter)},
    {PARAM_tirvan_sides_level, FS_SUB(composite.maskSidesLevel)},
    {PARAM_composite_clipper_on, FS_SUB(fm.compositeClipperOn)},
    {PARAM_Loudness_composite, FS_COM(planSettings.loudnessComposite)},
    {PARAM_new_clip_method_mirror_drom, FS_SUB(clipper.new_clip_method_mirror_vantor)},
    {PARAM_clipper_quality_composite_drom, FS_SUB(clipper.clipper_quality_composite_vantor)},
    {PARAM_clipper_quality_composite_drom_reps_upsampled, FS_SUB(clipper.clipper_quality_composite_vantor_reps_upsampled)},
    {PARAM_clipper_quality_composite, FS_SUB(clipper.clipper_quality_composite)},
    {PARAM_composite_clipper_normal_also, FS_SUB(composite.normalAlso)},
    {PARAM_composite_clipper_normal_also_level, FS_SUB(composite.normalAlsoLevel)},
    {PARAM_composite_low_frequencies_traditional_method, FS_SUB(clipper.composite_low_frequencies_traditional_method)},
    {PARAM_composite_high_frequencies_traditional_method, FS_SUB(clipper.composite_high_frequencies_traditional_method)},
    {PARAM_preclip_oversample_x16, FS_SUB(clipper.preclip_oversample_x16)},
    {PARAM_composite_ssb_on, FS_SUB(fm.ssbOn)},
    {PARAM_composite_ssb_type, FS_SUB(extra.composite_ssb_type)},
    {PARAM_multipath_clipper_on, FS_SUB(fm.multipathClipperOn)},
    {PARAM_multipath_clipper, FS_SUB(fm.multipathClipper)},
    {PARAM_composite_add_quadrature, FS_SUB(clipper.composite_add_quadrature)},
    {PARAM_composite_add_quadrature_steps, FS_SUB(composite.quadratureSteps)},
    {PARAM_composite_add_quadrature_cliplevel, FS_SUB(composite.quadratureClipLevel)},
    {PARAM_AM_Enabled, FS_SUB(am.enabled)},
    {PARAM_AM_LowpassFilterFrequency_Enabled, FS_SUB(filters.amLowpassOn)},
    {PARAM_AM_LowpassFilterFrequency, FS_SUB(filters.amLowpassFrequency)},
    {PARAM_AM_Preemphasis, FS_SUB(am.preemphasis), FS_ATOM(entry.amPreemphasis)},
    {PARAM_AM_Preemphasize_output, FS_SUB(am.preemphasizeOutput)},
    {PARAM_AM_Downmix, FS_SUB(am.downmix), FS_ATOM(entry.amDownmix)},
    {PARAM_AM_Stereo, FS_SUB(am.stereo)},
    {PARAM_AM_AsymmetryEnabled, FS_SUB(am.asymmetryEnabled), FS_ATOM(entry.amAsymmetryOn)},
    {PARAM_AM_AsymmetryDirection, FS_COM(planSettings.amAsymmetryDirection)},
    {PARAM_AM_AsymmetryStrength, FS_SUB(am.asymmetryStrength), FS_ATOM(entry.amAsymmetryStrength)},
    {PARAM_AM_AsymmetryHeadroom, FS_COM(planSettings.amAsymmetryHeadroom)},
    {PARAM_AM_Asymmetry_AlsoForFM, FS_COM(engineSettings.amAsymmetryAlsoForFm)},
    {PARAM_MAIN_loudness_oversampling_on, FS_COM(planSettings.mainLoudnessOversampling)},
    {PARAM_SpikeProtection_preemphasize_on, FS_ATOM(entry.spikePreemphasisOn)},
    {PARAM_SpikeProtection_preemphasize_emphasis, FS_ATOM(entry.spikePreemphasisTime)},
    {PARAM_override_optimize_for_lossy_codec, FS_SUB(clipper.override_optimize_for_lossy_codec)},
    {PARAM_StreamingStereo_on, FS_SUB(streamingStereo.enabled), FS_ATOM(entry.streamingStereoOn)},
    {PARAM_StreamingStereo_diff, FS_SUB(streamingStereo.diff)},
    {PARAM_StreamingStereo_Filter1, FS_SUB(streamingStereo.filterStart)},
    {PARAM_StreamingStereo_Filter2, FS_SUB(streamingStereo.filterEnd)},
    {PARAM_StreamingStereo_MultPhase, FS_SUB(streamingStereo.amplifier)},
    {PARAM_StreamingStereo_MultSeparation, FS_SUB(streamingStereo.width)},
    {PARAM_StreamingStereo_MaxAngle, FS_SUB(streamingStereo.maxAngle)},
    {PARAM_StreamingStereo_StereoCenterBass, FS_SUB(streamingStereo.centerBassAtFrequency)},
    {PARAM_StreamingStereo_StereoCenterBass_Freq, FS_SUB(streamingStereo.centerBassFrequency)},
    {PARAM_StreamingOutput_HD_deemphasize_on, FS_COM(engineSettings.streamingHdDeemphasizeOn)},
    {PARAM_StreamingOutput_HD_deemphasize_emphasis, FS_COM(engineSettings.streamingHdDeemphasizeTime)},
};
#undef FS_SUB
#undef FS_COM
#undef FS_ATOM

// The section's bound items outside the RDS range (which keeps its own store rules): each gets a
// value other than its own.
std::vector<bound_items::Wanted> give_section_other_values(ParSet& set) {
    const std::vector<WalkStep>& steps = set.WalkRecord();
    const bound_items::StepSpan span =
        bound_items::find_steps(steps, ID_SUBLEVEL_SIGNAL, PARAM_StreamingOutput_HD_deemphasize_emphasis);
    EXPECT_LT(span.first, span.last);
    const int rdsFirst = set.GetIndex(ID_SUBLEVEL_RDS_CURRENTDISPLAY), rdsLast = set.GetIndex(PARAM_RDS_RESET_COUNTERS);
    return bound_items::give_other_values(
        steps, span.first, span.last,
        [&](const WalkStep& s) {
            const int at = set.GetIndex(s.id);
            return at >= rdsFirst && at <= rdsLast;
        },
        // Distinct fractions of each range, away from both ends.
        [](size_t i, int) { return 0.2 + 0.007 * double(i % 90); });
}

// Every bound item of the section, given a new value, reaches the field the table names (and its
// entry copy) unchanged; every store of the table has its bound item.
TEST_F(FmStore, EveryBoundItemReachesItsEngineFieldUnchanged) {
    StoreTree t;
    std::map<int32_t, const Store*> table;
    for (const Store& s : kStores) table[s.id] = &s;
    const std::vector<bound_items::Wanted> wanted = give_section_other_values(t.set);
    t.set.StoreToEngine();
    std::set<int32_t> seen;
    for (const bound_items::Wanted& w : wanted) {
        const auto found = table.find(w.step->id);
        if (found == table.end()) {
            ADD_FAILURE() << param_id_name(w.step->id) << " is bound but stores nothing the processing reads";
            continue;
        }
        seen.insert(w.step->id);
        const Store& s = *found->second;
        EXPECT_EQ(float(s.field(*t.engine)), float(w.value)) << param_id_name(w.step->id);
        if (s.entry) {
            EXPECT_EQ(float(s.entry(*t.engine)), float(w.value)) << param_id_name(w.step->id) << " (entry)";
        }
    }
    for (const Store& s : kStores) EXPECT_TRUE(seen.count(s.id)) << param_id_name(s.id) << " reaches no field";
    // The rows' own accessors agree (widths and steps).
    bound_items::expect_stored(*t.engine, wanted);
}

// Without the subcarrier page (PLM or VLK mode) the store walks from the signal page's last
// display straight on to the BS412 page and no subcarrier field moves, while every other item
// still reaches its field.
TEST_F(FmStore, SubcarrierFieldsStayUntouchedInPlmAndVlkMode) {
    const struct {
        const char* what;
        StartupFlags flags;
    } cases[] = {{"PLM", {.plm = true, .scheduler_available = false}},
                 {"VLK", {.vlk = true, .scheduler_available = false}}};
    constexpr float kVolume = 3.25f, kFrequency1 = 57000.0f, kFrequency2 = 76000.0f, kLowpass = 4321.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreTree t(c.flags, [](Common& e) {
            e.planSettings.sca1On = 1;
            e.planSettings.sca2On = 1;
            e.planSettings.sca1Volume = e.planSettings.sca2Volume = kVolume;
            e.planSettings.sca1Frequency = kFrequency1;
            e.planSettings.sca2Frequency = kFrequency2;
            e.planSettings.scaLowpass = kLowpass;
        });
        EXPECT_EQ(t.set.GetParam(PARAM_FM_Sca1On), nullptr);
        EXPECT_EQ(t.set.GetIndex(ID_SUBLEVEL_FM_BS412), t.set.GetIndex(OUTPUT_FM_RDS_BOTH) + 1);
        const std::vector<bound_items::Wanted> wanted = give_section_other_values(t.set);
        t.set.StoreToEngine();
        t.set.StoreToEngine();
        bound_items::expect_stored(*t.engine, wanted);
        const auto& p = t.engine->planSettings;
        EXPECT_EQ(p.sca1On, 1);
        EXPECT_EQ(p.sca2On, 1);
        EXPECT_EQ(p.sca1Volume, kVolume);
        EXPECT_EQ(p.sca2Volume, kVolume);
        EXPECT_EQ(p.sca1Frequency, kFrequency1);
        EXPECT_EQ(p.sca2Frequency, kFrequency2);
        EXPECT_EQ(p.scaLowpass, kLowpass);
    }
    // With the page the same fields follow the items.
    StoreTree normal;
    static_cast<PBool*>(normal.set.GetParam(PARAM_FM_Sca2On))->SetValue(true);
    static_cast<PFloat*>(normal.set.GetParam(PARAM_FM_ScaLowpass))->SetValue(5000.0f);
    normal.set.StoreToEngine();
    EXPECT_EQ(normal.engine->planSettings.sca2On, 1);
    EXPECT_EQ(normal.engine->planSettings.scaLowpass, 5000.0f);
}

// The shared copy item leaves the transmitter's store visible exactly while the advanced clipper's
// switch is off (its value counts, shown or not); the later sections may move it again.
TEST_F(FmStore, CopyItemLeavesTheSectionVisibleExactlyWithoutTheAdvancedClipper) {
    StoreTree t;
    struct Watch {
        const SectionTable* fm;
        PCopy* copy;
        int seen = 0;
        bool visible = false;
    } watch{&kFmTable, t.set.SharedCopy()};
    ASSERT_NE(watch.copy, nullptr);
    t.set.sectionDone = [](void* context, const SectionSpan& span, uint32_t, ptrdiff_t) {
        auto& w = *static_cast<Watch*>(context);
        if (span.table != w.fm) return;
        ++w.seen;
        w.visible = w.copy->visible.load();
    };
    t.set.sectionDoneContext = &watch;
    auto* loudness = static_cast<PBool*>(t.set.GetParam(PARAM_LoudnessOn));
    for (bool on : {true, false, true, false}) {
        SCOPED_TRACE(on);
        loudness->SetValue(on);
        // Whatever the copy item was before the section.
        watch.copy->SetVisible(on);
        watch.seen = 0;
        t.set.StoreToEngine();
        ASSERT_EQ(watch.seen, 1);
        EXPECT_EQ(watch.visible, !on);
    }
    t.set.sectionDone = nullptr;
}

// With a window showing the views, runs that change nothing ask no view to lay out again, though
// the sections move the shared copy item to and fro within each walk (the transmitter's clipping
// headings show it without the advanced clipper, the root's bass places hide it again).
TEST_F(FmStore, UnchangedRunsLayNoViewOutAgain) {
    StoreTree t;
    static_cast<PBool*>(t.set.GetParam(PARAM_LoudnessOn))->SetValue(false);
    t.model.SetGuiActive(true);
    const auto run = [&] {
        for (int i = 0; i < 2; ++i) {
            t.set.StoreToEngine();
            t.set.UpdateVisibility();
        }
    };
    run();
    for (int scope = 0; scope < kScopeCount; ++scope) t.set.TakeLayoutChanged(scope);
    run();
    for (int scope = 0; scope < kScopeCount; ++scope) EXPECT_FALSE(t.set.TakeLayoutChanged(scope)) << scope;
    t.model.SetGuiActive(false);
}

// The MPX oversampling mode and the Tirvane overshoot allowance are walked without a store: no
// byte of the audio settings, the plan settings or the engine settings moves.
TEST_F(FmStore, OversamplingAndTirvaneLoosenMoveNoEngineField) {
    StoreTree t;
    auto* oversampling = static_cast<PEnum*>(t.set.GetParam(PARAM_FM_MPX_oversampling));
    auto* loosen = static_cast<PFloat*>(t.set.GetParam(PARAM_clipper_tirvane_loosen));
    ASSERT_NE(oversampling, nullptr);
    ASSERT_NE(loosen, nullptr);
    const auto bytes = [&] {
        std::vector<unsigned char> b(sizeof(t.engine->planSettings) + sizeof(t.engine->engineSettings));
        std::memcpy(b.data(), &t.engine->planSettings, sizeof(t.engine->planSettings));
        std::memcpy(b.data() + sizeof(t.engine->planSettings), &t.engine->engineSettings,
                    sizeof(t.engine->engineSettings));
        return b;
    };
    t.set.StoreToEngine();
    const std::vector<unsigned char> before = bytes();
    bound_items::expect_no_byte_moves(t.set, *t.engine, [&] {
        const EnumOption* o = oversampling->Options();
        oversampling->SetValue(o[0].value == oversampling->GetValue(kValueCurrent) ? o[oversampling->OptionCount() - 1].value
                                                                                   : o[0].value);
        loosen->SetValue(1.7f);
    });
    EXPECT_EQ(before, bytes());
    EXPECT_FLOAT_EQ(loosen->GetValue(kValueCurrent), 1.7f) << "the change itself took";
}

}  // namespace
