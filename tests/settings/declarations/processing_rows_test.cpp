// The processing builder's phase effects rows: order, sections, engine initial values, the
// items kept out of files, and a save and reload through a settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/processing_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_support.h"

namespace {

struct Registry {
    explicit Registry(void (*prepare)(Common&) = nullptr) {
        engine.reset(new ModelCommon(nullptr, nullptr));
        if (prepare) prepare(*engine);
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    Param* Item(int32_t id) { return set.GetParam(id); }
    std::unique_ptr<ModelCommon> engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

class PhaseEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// The value a row's item holds, as a number.
double value_of(Param* item) {
    switch (item->typeCode) {
        case TYPE_BOOL: return get_current_bool_value(item) ? 1.0 : 0.0;
        case TYPE_FLOAT: return get_current_float_value(item);
        default: return static_cast<double>(get_current_int_value(item));
    }
}

TEST_F(PhaseEffects, ItemsFollowThePageTreeInTheirSections) {
    Registry r;
    const int32_t order[] = {
        ID_OPEN_PHASE_EFFECTS, ID_OPEN_PHASE_ALL, PARAM_AllPhase_Enabled, ID_SUBLEVEL_PHASEROTATION, ID_OPEN_PR_GEN,
        PARAM_PhaseRotator_Enabled, PARAM_phaseRotator_hear, PARAM_PhaseRotator_EARLY, ID_OPEN_PR_BEHAV,
        ID_OPEN_PR_BEHAV_MORE, PARAM_PhaseRotator_StartFreq, PARAM_PhaseRotator_StartSpeed,
        PARAM_PhaseRotator_Rotations, PARAM_PhaseRotator_Smoothness, ID_OPEN_PR_OUTPUT, ID_OPEN_PR_LL,
        PARAM_PhaseRotation_Impulse_History_LookBack, PARAM_PhaseRotation_Impulse_History_LookAhead,
        ID_SUBLEVEL_PHEQ, ID_PHEQ_MAIN, PARAM_phaseequalizer_on, PARAM_phaseEqualizer_hear,
        ID_MORE_PHASE_EQ_SETTINGS, PARAM_PhaseEqualizer_lookahead_quality, PARAM_PhaseEqualizer_lookahead_slope,
        PARAM_PhaseEqualizer_force_traditional_method};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    EXPECT_EQ(static_cast<int>(std::size(order)), kPhaseEffectsTable.count);

    struct SectionCase {
        int32_t id;
        const char* section;
    };
    const SectionCase sections[] = {
        {PARAM_AllPhase_Enabled, "Phase Rotator"},
        {PARAM_PhaseRotator_Enabled, "Phase Rotator"},
        {PARAM_PhaseRotation_Impulse_History_LookAhead, "Phase Rotator"},
        {PARAM_phaseequalizer_on, "Phase Equalizer"},
        {PARAM_PhaseEqualizer_force_traditional_method, "Phase Equalizer"},
    };
    for (const SectionCase& c : sections) {
        const ParamNames* names = r.Item(c.id)->GetAltNames();
        ASSERT_NE(names, nullptr) << c.id;
        EXPECT_STREQ(names->Chosen(), c.section) << c.id;
    }
    // Same-named items of the two sections stay apart.
    EXPECT_STREQ(r.Item(PARAM_PhaseRotator_Enabled)->GetLongNames()->Chosen(), "Enabled");
    EXPECT_STREQ(r.Item(PARAM_phaseequalizer_on)->GetLongNames()->Chosen(), "Enabled");
}

// Every row bound to an engine field starts from that field, for the defaults and for values
// the engine holds other than the defaults.
TEST_F(PhaseEffects, InitialValuesAreTheEngineFields) {
    Registry defaults;
    Registry changed([](Common& c) {
        c.allPhaseEnabled = 1;
        c.planSettings.phaseRotatorEarly = 0;
        AudioSubchainSettings& s = *c.settings;
        s.phaseRotator.enabled = 1;
        s.phaseRotator.startFreq = 1234;
        s.phaseRotator.startSpeed = 2222;
        s.phaseRotator.rotations = 6;
        s.phaseRotator.smoothness = 0.95f;
        s.phaseRotationImpulse.lookBack = 300;
        s.phaseRotationImpulse.lookAhead = 77;
        s.phaseEqualizer.on = 1;
        s.phaseEqualizer.forceTraditional = 1;
        s.phaseEqualizer.lookaheadQuality = 1.5f;
        s.phaseEqualizer.lookaheadSlope = 0.25f;
        s.hear.phaseRotator = 1;
        s.hear.phaseEqualizer = 1;
    });
    for (Registry* r : {&defaults, &changed}) {
        for (int i = 0; i < kPhaseEffectsTable.count; ++i) {
            const SectionRow& row = kPhaseEffectsTable.rows[i];
            if (row.init != InitSource::Engine) continue;
            void* field = row.engine(*r->engine);
            double expected = 0.0;
            if (row.width != FieldWidth::Natural) expected = read_engine_field(row, field);
            else if (row.cls == RowClass::Bool) expected = *static_cast<uint8_t*>(field);
            else if (row.cls == RowClass::Float) expected = *static_cast<float*>(field);
            else if (row.cls == RowClass::Int) expected = static_cast<double>(*static_cast<int64_t*>(field));
            else if (row.cls == RowClass::Enum) expected = *static_cast<int32_t*>(field);
            EXPECT_NEAR(value_of(r->Item(row.id)), expected, 1e-4) << row.key;
        }
    }
    EXPECT_NEAR(value_of(changed.Item(PARAM_PhaseRotator_StartFreq)), 1234, 1e-3);
    EXPECT_EQ(get_current_int_value(changed.Item(PARAM_PhaseRotation_Impulse_History_LookAhead)), 77);
    EXPECT_EQ(get_current_int_value(changed.Item(PARAM_PhaseRotator_EARLY)), 0);
    EXPECT_TRUE(get_current_bool_value(changed.Item(PARAM_AllPhase_Enabled)));
    EXPECT_FALSE(get_current_bool_value(defaults.Item(PARAM_AllPhase_Enabled)));
}

TEST_F(PhaseEffects, MasterSwitchAndSlowFirAreNeverSavedAndSlowFirNeverShown) {
    Registry r;
    Param* all = r.Item(PARAM_AllPhase_Enabled);
    Param* slow = r.Item(PARAM_PhaseEqualizer_force_traditional_method);
    EXPECT_FALSE(all->IsSaved());
    EXPECT_FALSE(slow->IsSaved());
    EXPECT_FALSE(slow->IsInPresets(true));
    EXPECT_FALSE(slow->IsListedNow());
    EXPECT_TRUE(r.Item(PARAM_PhaseRotator_Enabled)->IsSaved());
    EXPECT_TRUE(r.Item(PARAM_phaseEqualizer_hear)->IsSaved());
}

// Every saved item set to a value other than its default comes back from a settings file
// into a registry built the same way; the unsaved items leave no line.
TEST_F(PhaseEffects, SavedItemsSurviveASettingsFileRoundTrip) {
    testsupport::TempDir dir;
    const std::string path = dir.file("phase.kzs");
    Registry first;
    struct Change {
        int32_t id;
        double value;
    };
    const Change changes[] = {
        {PARAM_PhaseRotator_Enabled, 1},
        {PARAM_phaseRotator_hear, 1},
        {PARAM_PhaseRotator_EARLY, 0},
        {PARAM_PhaseRotator_StartFreq, 1500},
        {PARAM_PhaseRotator_StartSpeed, 2500},
        {PARAM_PhaseRotator_Rotations, 6},
        {PARAM_PhaseRotator_Smoothness, 0.93},
        {PARAM_PhaseRotation_Impulse_History_LookBack, 250},
        {PARAM_PhaseRotation_Impulse_History_LookAhead, 60},
        {PARAM_phaseequalizer_on, 1},
        {PARAM_phaseEqualizer_hear, 1},
        {PARAM_PhaseEqualizer_lookahead_quality, 1.5},
        {PARAM_PhaseEqualizer_lookahead_slope, 0.25},
    };
    for (const Change& c : changes) {
        Param* p = first.Item(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        switch (p->typeCode) {
            case TYPE_BOOL: static_cast<PBool*>(p)->SetValue(c.value != 0); break;
            case TYPE_FLOAT: static_cast<PFloat*>(p)->SetValue(static_cast<float>(c.value)); break;
            case TYPE_INT: static_cast<PInt*>(p)->SetValue(static_cast<int64_t>(c.value)); break;
            case TYPE_ENUM: static_cast<PEnum*>(p)->SetValue(static_cast<int32_t>(c.value)); break;
            default: FAIL() << c.id;
        }
        ASSERT_NEAR(value_of(p), c.value, 1e-4) << c.id;
    }
    // Values that differ from the defaults, so that a lost line shows.
    Registry defaults;
    for (const Change& c : changes) EXPECT_GT(std::fabs(value_of(defaults.Item(c.id)) - c.value), 1e-3) << c.id;
    static_cast<PBool*>(first.Item(PARAM_AllPhase_Enabled))->SetValue(true);
    static_cast<PBool*>(first.Item(PARAM_PhaseEqualizer_force_traditional_method))->SetValue(true);

    ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    EXPECT_EQ(text.find("All Phase effects Enabled"), std::string::npos) << text;
    EXPECT_EQ(text.find("Slow FIR (testing)"), std::string::npos) << text;

    Registry second;
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    for (const Change& c : changes) EXPECT_NEAR(value_of(second.Item(c.id)), c.value, 1e-4) << c.id;
    EXPECT_FALSE(get_current_bool_value(second.Item(PARAM_PhaseEqualizer_force_traditional_method)));
}

}  // namespace
