// The processing builder's rows (phase effects, bandpass and equalizer): order, sections,
// engine initial values and bindings, the conditions set while declaring, the items kept out
// of files, and a save and reload through a settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/block_settings/single_choice_flags.h"
#include "engine/main_chain/stage_output_prep.h"
#include "engine/block_settings/subchain_defaults.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/processing_rows.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/declared_tree.h"
#include "support/test_support.h"
#include "support/test_engine.h"

#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace {

using Registry = testsupport::DeclaredTree;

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
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATREV:
        case TYPE_FLOATINVDISP: return get_current_float_value(item);
        default: return static_cast<double>(get_current_int_value(item));
    }
}

TEST_F(PhaseEffects, ItemsFollowThePageTreeInTheirSections) {
    Registry r;
    const int32_t order[] = {
        ID_OPEN_PHASE_EFFECTS, ID_OPEN_PHASE_ALL, PARAM_AllPhase_Enabled, ID_SUBLEVEL_PHASEROTATION, ID_OPEN_PR_GEN,
        PARAM_PhaseRotator_Enabled, PARAM_phaseRotator_hear, PARAM_PhaseRotator_EARLY, ID_OPEN_PR_BEHAV,
        ID_OPEN_PR_BEHAV_MORE, PARAM_PhaseRotator_StartFreq, PARAM_PhaseRotator_StartSpeed,
        PARAM_PhaseRotator_Rotations, PARAM_PhaseRotator_Smoothness, ID_OPEN_PR_OUTPUT, OUTPUT_PHASEROTATOR,
        ID_OPEN_PR_LL, PARAM_PhaseRotation_Impulse_History_LookBack, PARAM_PhaseRotation_Impulse_History_LookAhead,
        ID_SUBLEVEL_PHEQ, ID_PHEQ_MAIN, PARAM_phaseequalizer_on, PARAM_phaseEqualizer_hear,
        ID_MORE_PHASE_EQ_SETTINGS, PARAM_PhaseEqualizer_lookahead_quality, PARAM_PhaseEqualizer_lookahead_slope,
        PARAM_PhaseEqualizer_force_traditional_method, PARAM_phaseequalizer_peq,
        // Frequency control: bandpass.
        ID_SUBLEVEL_FREQUENCY_BEHAVIOR, ID_SUBLEVEL_BANDPASS, ID_SUBLEVEL_BANDPASS_METERBAR, ID_OPEN_OUTPUT_GEN,
        PARAM_LowpassFilterEnabled, PARAM_bandpass_hear, ID_BANDPASSMINI_HPF, ID_OPEN_OUTPUT_HI,
        ID_OPEN_OUTPUT_HI_INSANE_SETTINGS, PARAM_HighpassFilterFrequency, PARAM_HighpassFilterPhaseLinearMode,
        PARAM_HighpassFilter_non_phase_linear_order, PARAM_highpass_precise_filter_2019,
        PARAM_highpass_in_side_chains, PARAM_highpass_sidechain_offset, PARAM_highpass_sidechain_offset_bigstep,
        PARAM_highpass_force_post_filter, PARAM_highpass_force_post_filter_avoid_artifacts, PARAM_highpass_diff,
        ID_OPEN_OUTPUT_LOW, ID_OPEN_OUTPUT_LOW_INSANE_SETTINGS, PARAM_LowpassFilterFrequency,
        ID_Lowpass_Overridden_By_FM, PARAM_LowpassBeforeProcessing, PARAM_lowpass_diff,
        // Equalizer.
        PARAM_equalizer_before_mb, ID_SUBLEVEL_EQ, ID_OPEN_EQ, PARAM_equalizer_peq, ID_EQ_MAIN, PARAM_equalizer_on,
        PARAM_equalizer_diff, PARAM_EQ_PEQ_on, PARAM_equalizer_hear, ID_EQ_PEQ, PARAM_EQ_PEQ_legacy,
        4519, 4520, 4521, 4522, 4523, 4524, 4529, 4530, 4531, 4532, 4533, 4534, 4539, 4540, 4541, 4542, 4543, 4544,
        PARAM_EQ_PEQ_Gain_LF, PARAM_EQ_PEQ_Frequency_LF, PARAM_EQ_PEQ_Q_LF, PARAM_EQ_PEQ_Gain_HF,
        PARAM_EQ_PEQ_Frequency_HF, PARAM_EQ_PEQ_Q_HF, PARAM_EQ_PEQ_Gain_LF_SLOPE, PARAM_EQ_PEQ_Frequency_LF_SLOPE,
        PARAM_EQ_PEQ_Q_LF_SLOPE};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    EXPECT_EQ(static_cast<int>(std::size(order)), table_item_count(kPhaseEffectsTable, r.set.startup) +
                                                      table_item_count(kBandpassEqualizerTable, r.set.startup));
    // The banded sections follow the equalizer, the AGC page the low level boost; then the
    // first multiband compressor, the old one, the second and the wideband compressor.
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_NCME), first + static_cast<int>(std::size(order)));
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_AGC), r.set.GetIndex(PARAM_Llb_PEQ_Q_HF) + 1);
    EXPECT_EQ(r.set.GetIndex(ID_AGC2_GRAPH), r.set.GetIndex(ID_SUBLEVEL_AGC) + table_item_count(kAgcTable, r.set.startup) - 1);
    // The legacy AGC's, pre-AGC, side-chain and bass AGC pages follow; the post-AGC compressor ends
    // the AGC's pages.
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_AGC_BEHAVIOR), r.set.GetIndex(ID_AGC2_GRAPH) + 1);
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_SINGLEBAND1),
              r.set.GetIndex(ID_SUBLEVEL_AGC_BEHAVIOR) + table_item_count(kLegacyAgcTable, r.set.startup));
    EXPECT_EQ(r.set.GetIndex(PARAM_Singleband1_peq),
              r.set.GetIndex(ID_SUBLEVEL_SINGLEBAND1) + table_item_count(kPostAgcCompressorTable, r.set.startup) - 1);
    EXPECT_EQ(r.set.GetIndex(PARAM_Singleband1_peq) + 1, r.set.GetIndex(ID_SUBLEVEL_MULTIBAND3));
    EXPECT_EQ(r.set.GetIndex(PARAM_Multiband3_PEAK_bass_pow_band0 + 8) + 1, r.set.GetIndex(ID_SUBLEVEL_MULTIBAND));
    EXPECT_EQ(r.set.GetIndex(ID_Multiband_OutBar_Band1 + 9) + 1, r.set.GetIndex(ID_SUBLEVEL_MULTIBAND5));
    const int32_t wideband[] = {ID_SUBLEVEL_SINGLEBAND2, ID_OPEN_SINGLE_GEN2, PARAM_Singleband2_on,
                                PARAM_Singleband2_diff, PARAM_Singleband2_hear, PARAM_Singleband2_Type12};
    const int mb2Last = r.set.GetIndex(ID_SUBLEVEL_MULTIBAND5) + table_item_count(kMultiband2Table, r.set.startup) - 1;
    for (size_t i = 0; i < std::size(wideband); ++i)
        EXPECT_EQ(r.set.GetIndex(wideband[i]), mb2Last + 1 + static_cast<int>(i)) << i;
    int declared = 0;
    for (const SectionTable* table : kProcessingTables) declared += table_item_count(*table, r.set.startup);
    // The stereo pages follow the wideband compressor and end the builder.
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_STEREO),
              r.set.GetIndex(ID_SUBLEVEL_SINGLEBAND2) + table_item_count(kWidebandCompressorTable, r.set.startup));
    EXPECT_EQ(r.set.GetIndex(ID_SUBLEVEL_STEREO) + table_item_count(kStereoTable, r.set.startup) - 1,
              first + declared - 1);
    EXPECT_EQ(r.set.GetIndex(OUTPUT_GONIO2_2), first + declared - 1);

    struct SectionCase {
        int32_t id;
        const char* section;
    };
    const SectionCase sections[] = {
        {PARAM_AllPhase_Enabled, "Phase Rotator"},
        {PARAM_PhaseRotator_Enabled, "Phase Rotator"},
        {PARAM_PhaseRotation_Impulse_History_LookAhead, "Phase Rotator"},
        {ID_SUBLEVEL_PHEQ, "Phase Equalizer"},
        {PARAM_phaseequalizer_on, "Phase Equalizer"},
        {PARAM_PhaseEqualizer_force_traditional_method, "Phase Equalizer"},
        {PARAM_phaseequalizer_peq, "Phase Equalizer"},
        // Built before the switch that follows it.
        {ID_SUBLEVEL_FREQUENCY_BEHAVIOR, "Phase Equalizer"},
        // The alternative name is the written title.
        {ID_SUBLEVEL_BANDPASS, "Output Filter"},
        {PARAM_LowpassFilterEnabled, "Output Filter"},
        {PARAM_lowpass_diff, "Output Filter"},
        {PARAM_equalizer_before_mb, "Equalizer"},
        {PARAM_equalizer_peq, "Equalizer"},
        {PARAM_EQ_PEQ_Gain_0 + 5, "Equalizer"},
        {PARAM_EQ_PEQ_Q_LF_SLOPE, "Equalizer"},
        {ID_SUBLEVEL_SINGLEBAND2, "Singleband Compressor 2"},
        {PARAM_Singleband2_Type12, "Singleband Compressor 2"},
    };
    for (const SectionCase& c : sections) {
        const ParamNames* names = r.Item(c.id)->GetAltNames();
        ASSERT_NE(names, nullptr) << c.id;
        EXPECT_STREQ(names->Chosen(), c.section) << c.id;
    }
    // Same-named items of the sections stay apart.
    for (int32_t id : {PARAM_PhaseRotator_Enabled, PARAM_phaseequalizer_on, PARAM_LowpassFilterEnabled,
                       PARAM_equalizer_on})
        EXPECT_STREQ(r.Item(id)->GetLongNames()->Chosen(), "Enabled") << id;
}

// The builder called on its own: the first page belongs to the caller's section, the index
// grows by the expanded row count, and the record is left at the last section switched to.
TEST_F(PhaseEffects, BuilderTakesTheCallersSectionAndAdvancesTheIndexByTheItemCount) {
    testsupport::TestEngine engine = testsupport::make_test_engine();
    Model model;
    ParSet& set = *model.GetParSet();
    set.AttachEngine(engine.get());
    ParamNames group;
    make_param_names(group, "Caller's section", nullptr);
    uint32_t index = 7;
    void* cursor = nullptr;
    int32_t level = -1;
    build_params_processing(set, index, cursor, group, level, set.rights, set.inclusion);
    int declared = 0;
    for (const SectionTable* table : kProcessingTables) declared += table_item_count(*table, set.startup);
    EXPECT_EQ(index, 7u + static_cast<uint32_t>(declared));
    EXPECT_EQ(set.Params().size(), static_cast<size_t>(declared));
    EXPECT_EQ(set.WalkRecord().size(), static_cast<size_t>(declared));
    EXPECT_STREQ(set.GetParam(ID_OPEN_PHASE_EFFECTS)->GetAltNames()->Chosen(), "Caller's section");
    EXPECT_STREQ(group.Chosen(), "Stereo");
    // Every lookup found an item declared before it, but for the two quick controls of the
    // input-cleaning section, which is not built here: the first multiband compressor reports them.
    EXPECT_EQ(set.MissingLookups(), 2);
}

// The engine field of item n of a row: n counts the items of a row with a second counter
// (k * inner + j).
void* item_field(const SectionRow& row, Common& engine, int n) {
    return row_engine_field(row, engine, n / row.inner, n % row.inner);
}

// The engine value behind item k of a row, as a number.
double engine_value(const SectionRow& row, Common& engine, int k) {
    void* field = item_field(row, engine, k);
    if (row.width != FieldWidth::Natural) return read_engine_field(row, field);
    switch (row.cls) {
        case RowClass::Bool: return *static_cast<uint8_t*>(field);
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp: return *static_cast<float*>(field);
        case RowClass::Int: return static_cast<double>(*static_cast<int64_t*>(field));
        case RowClass::Enum: return *static_cast<int32_t*>(field);
        default: ADD_FAILURE() << "no value class"; return 0.0;
    }
}

// The options of an enumeration row: its own, or those of the fixed list it names.
const EnumOption* row_options(const SectionRow& row) {
    return row.payload.options ? row.payload.options : option_list(row.payload.optionList).options;
}

// Whether a row is one of the table's, or a member of one of its families.
bool row_of_table(const SectionRow* row, const SectionTable& table) {
    for (int r = 0; r < table.count; ++r) {
        const SectionRow& t = table.rows[r];
        if (&t == row) return true;
        if (t.cls == RowClass::Family && row >= t.family->rows && row < t.family->rows + t.family->rowCount) return true;
    }
    return false;
}

// Calls f(row, k, item) for every declared item of the processing tables.
template <class F>
void for_each_processing_item(Registry& r, F f) {
    for (const WalkStep& step : r.set.WalkRecord())
        for (const SectionTable* table : kProcessingTables)
            if (row_of_table(step.row, *table)) f(*step.row, (step.number - 1) * step.row->inner + step.inner, *step.item);
}

// Every row bound to an engine field starts from that field, for the defaults and for values
// the engine holds other than the defaults; only the constant rows start elsewhere.
TEST_F(PhaseEffects, InitialValuesAreTheEngineFields) {
    Registry defaults;
    Registry changed([](Common& c) {
        c.allPhaseEnabled = 0;
        c.planSettings.phaseRotatorEarly = 0;
        c.entry.lowpassFilterOn = 1;
        c.entry.highpassPrecise = 0;
        c.entry.highpassSidechainOffset = 7.5f;
        c.planSettings.highpassPhaseLinearMode = 2;
        c.planSettings.lowpassBefore = 0;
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
        s.singleChoice.flags[kHearPhaseRotation] = 1;
        s.singleChoice.flags[kHearPhaseDelay] = 1;
        s.filters.highpassFrequency = 45.0f;
        s.filters.lowpassFrequency = 15000.0f;
        s.extra.HighpassFilter_non_phase_linear_order = 4;
        s.extra.equalizer_before_mb = 3;
        s.equalizer.on = 1;
        PeqSettings& bands = *s.equalizer.peq.table;
        bands.mode = 1;
        bands.legacy = 1;
        for (int b = 0; b < PeqSettings::kBands; ++b) bands.gains[b] = -6.0f + static_cast<float>(b);
        for (int b = 0; b < 10; ++b) {
            bands.frequencies[b] = 100.0f * static_cast<float>(b + 1);
            bands.q[b] = 0.5f + 0.25f * static_cast<float>(b);
        }
        bands.lowFrequency = 80.0f;
        bands.highFrequency = 9000.0f;
        bands.slopeFrequency = 40.0f;
        bands.group[0] = 0.7f;
        bands.group[1] = 0.8f;
        bands.group[3] = 18.0f;
        s.singleband2.band->ints[0] |= 1;  // the wideband compressor's switch
        s.singleband2.kind = 2;
    });
    for (Registry* r : {&defaults, &changed}) {
        int bound = 0;
        for_each_processing_item(*r, [&](const SectionRow& row, int k, Param& item) {
            if (row.init != InitSource::Engine) {
                // Pages, headings, displays, the curves (which copy their engine record), the two
                // auto EQ settings, the AGC's Difference switch, the first multiband compressor's
                // display-only and retired settings, the post-AGC compressor's retired switch and
                // window and the power bass's ignored side-chain switch, whose initial value is a
                // constant.
                EXPECT_TRUE(row.cls == RowClass::Page || row.cls == RowClass::Heading || row.cls == RowClass::Peq ||
                            !row.key || item.id == PARAM_NCME_flat_frequency_response ||
                            item.id == PARAM_NCME_HIDEMEDIAN || item.id == PARAM_DualbandDiff ||
                            item.id == PARAM_Multiband3_flat_frequency_response ||
                            item.id == PARAM_MULTIBAND3_HIDEMEDIAN ||
                            row.id == PARAM_Multiband3_attack_compatibility_mode_band0 ||
                            row.id == PARAM_Multiband4_window_band0 || row.id == PARAM_Multiband5_window_band0 ||
                            item.id == PARAM_MultibandLinkAttackSpeeds || item.id == PARAM_MultibandLinkDecaySpeeds ||
                            item.id == PARAM_Multiband5_flat_frequency_response ||
                            item.id == PARAM_MULTIBAND5_HIDEMEDIAN ||
                            item.id == PARAM_Singleband1_attack_compatibility_mode ||
                            item.id == PARAM_Singleband1A_window ||
                            item.id == PARAM_Singleband2_attack_compatibility_mode ||
                            item.id == PARAM_Singleband3_window || item.id == PARAM_StereoEnabled ||
                            item.id == PARAM_StereoPhaseMaxStrength ||
                            item.id == PARAM_Dualband_SeparateBass_aggressive_sc_mode)
                    << param_id_name(item.id) << " starts from a constant";
                return;
            }
            ++bound;
            EXPECT_NEAR(value_of(&item), engine_value(row, *r->engine, k), 1e-4) << param_id_name(item.id);
        });
        EXPECT_GT(bound, 50);
    }
    struct Case {
        int32_t id;
        double value;
    };
    const Case cases[] = {
        {PARAM_PhaseRotator_StartFreq, 1234},       {PARAM_PhaseRotation_Impulse_History_LookAhead, 77},
        {PARAM_PhaseRotator_EARLY, 0},              {PARAM_AllPhase_Enabled, 0},
        {PARAM_LowpassFilterEnabled, 1},            {PARAM_highpass_precise_filter_2019, 0},
        {PARAM_highpass_sidechain_offset, 7.5},     {PARAM_HighpassFilterPhaseLinearMode, 2},
        {PARAM_EQ_PEQ_on, 1},                       {PARAM_EQ_PEQ_legacy, 1},
        {PARAM_EQ_PEQ_Gain_0, -6},                  {PARAM_EQ_PEQ_Gain_0 + 5, -1},
        {PARAM_EQ_PEQ_Frequency_0 + 5, 600},        {PARAM_EQ_PEQ_Q_0 + 5, 1.75},
        {PARAM_EQ_PEQ_Gain_LF, 4},                  {PARAM_EQ_PEQ_Frequency_LF, 80},
        {PARAM_EQ_PEQ_Q_HF, 0.8},                   {PARAM_EQ_PEQ_Gain_LF_SLOPE, 6},
        {PARAM_EQ_PEQ_Frequency_LF_SLOPE, 40},      {PARAM_EQ_PEQ_Q_LF_SLOPE, 18},
        {PARAM_Singleband2_on, 1},                  {PARAM_Singleband2_Type12, 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(value_of(changed.Item(c.id)), c.value, 1e-4) << param_id_name(c.id);
    // All phase effects start on (the item is never saved); the engine field decides.
    EXPECT_TRUE(get_current_bool_value(defaults.Item(PARAM_AllPhase_Enabled)));
    EXPECT_FALSE(get_current_bool_value(changed.Item(PARAM_AllPhase_Enabled)));
}

// Where the engine's defaults table names an identifier, the row is bound to that very field,
// and the item starts from the table's factory default.
TEST_F(PhaseEffects, RowsAreBoundToTheFieldsTheEngineDefaultsName) {
    Registry r;
    int named = 0;
    for_each_processing_item(r, [&](const SectionRow& row, int k, Param& item) {
        const SubchainFieldRef ref = subchain_field(*r.engine->settings, param_id_name(item.id));
        if (ref.kind == SubchainFieldRef::kNone) return;
        ++named;
        EXPECT_EQ(item_field(row, *r.engine, k), ref.field) << param_id_name(item.id);
        EXPECT_NEAR(value_of(&item), ref.factory, 1e-4) << param_id_name(item.id);
    });
    EXPECT_GE(named, 15);
}

// Pass 4 writes every bound item into its engine field (the atomic ones included) and pass 5
// reads the fields back; the bands of a run each reach their own field.
TEST_F(PhaseEffects, StoreAndLoadPassesMoveEveryBoundItem) {
    Registry r;
    std::map<std::pair<const SectionRow*, int>, double> wanted;
    for_each_processing_item(r, [&](const SectionRow& row, int k, Param& item) {
        // The Hear switches are elected at the end of pass 4: at most one of them stays on.
        if (row.init != InitSource::Engine || (row.post & kPostHear)) return;
        double v = 0.0;
        switch (item.typeCode) {
            case TYPE_BOOL: v = get_current_bool_value(&item) ? 0 : 1; static_cast<PBool&>(item).SetValue(v != 0); break;
            case TYPE_FLOAT: {
                auto& f = static_cast<PFloat&>(item);
                const SectionRow& x = row;
                v = x.payload.minimum + (x.payload.maximum - x.payload.minimum) * (0.3 + 0.05 * k);
                // An integer engine field keeps whole numbers only.
                v = x.width == FieldWidth::Int32 ? std::round(v) : std::round(v * 100.0) / 100.0;
                f.SetValue(static_cast<float>(v));
                v = f.GetValue(kValueCurrent);
                break;
            }
            case TYPE_INT:
                // A clamped row stores only values in its range.
                v = 50 + k;
                if (row.clamp) v = std::clamp(v, row.payload.minimum, row.payload.maximum);
                static_cast<PInt&>(item).SetValue(static_cast<int64_t>(v));
                break;
            case TYPE_ENUM: {
                auto& e = static_cast<PEnum&>(item);
                const EnumOption* options = row_options(row);
                v = options[row.payload.optionCount - 1].value == e.GetValue(kValueCurrent) ? options[0].value
                                                                                             : options[row.payload.optionCount - 1].value;
                e.SetValue(static_cast<int32_t>(v));
                break;
            }
            default: return;
        }
        wanted[{&row, k}] = v;
    });
    ASSERT_GT(wanted.size(), 50u);
    r.set.StoreToEngine();
    for (const auto& [key, v] : wanted)
        EXPECT_NEAR(engine_value(*key.first, *r.engine, key.second), v, 1e-3)
            << param_id_name(row_item_id(*key.first, key.second / key.first->inner, key.second % key.first->inner));

    Registry fresh;
    for (const auto& [key, v] : wanted) {
        void* field = item_field(*key.first, *fresh.engine, key.second);
        void* from = item_field(*key.first, *r.engine, key.second);
        const size_t size = key.first->width == FieldWidth::Natural
                                ? (key.first->cls == RowClass::Bool ? 1 : key.first->cls == RowClass::Int ? 8 : 4)
                                : (key.first->width == FieldWidth::Byte || key.first->width == FieldWidth::AtomicByte ? 1 : 4);
        std::memcpy(field, from, size);
    }
    fresh.set.LoadFromEngine();
    for (const auto& [key, v] : wanted)
        EXPECT_NEAR(value_of(fresh.Item(row_item_id(*key.first, key.second / key.first->inner, key.second % key.first->inner))), v, 1e-3)
            << param_id_name(row_item_id(*key.first, key.second / key.first->inner, key.second % key.first->inner));
}

TEST_F(PhaseEffects, MasterSwitchSlowFirAndHearSwitchesAreNeverSavedAndSlowFirNeverShown) {
    Registry r;
    Param* all = r.Item(PARAM_AllPhase_Enabled);
    Param* slow = r.Item(PARAM_PhaseEqualizer_force_traditional_method);
    EXPECT_FALSE(all->IsSaved());
    EXPECT_FALSE(slow->IsSaved());
    EXPECT_FALSE(slow->IsInPresets(true));
    EXPECT_FALSE(slow->IsListedNow());
    EXPECT_TRUE(r.Item(PARAM_PhaseRotator_Enabled)->IsSaved());
    // Every Hear switch stays out of files: a saved one would put the output into solo after a
    // restart.
    const int32_t hears[] = {PARAM_phaseRotator_hear, PARAM_phaseEqualizer_hear, PARAM_bandpass_hear,
                             PARAM_equalizer_hear,   PARAM_NCME_Hear,           PARAM_NATURALDYNAMICS_Hear,
                             PARAM_Llb_hear};
    for (int32_t id : hears) EXPECT_FALSE(r.Item(id)->IsSaved()) << param_id_name(id);
    // Only these items of the phase and frequency pages are kept out of the files.
    std::set<int32_t> unsaved;
    for_each_processing_item(r, [&](const SectionRow& row, int, Param& item) {
        if (row.key && !item.IsSaved() && r.set.GetIndex(item.id) < r.set.GetIndex(ID_SUBLEVEL_NCME))
            unsaved.insert(item.id);
    });
    EXPECT_EQ(unsaved, (std::set<int32_t>{PARAM_AllPhase_Enabled, PARAM_PhaseEqualizer_force_traditional_method,
                                         PARAM_phaseRotator_hear, PARAM_phaseEqualizer_hear, PARAM_bandpass_hear,
                                         PARAM_equalizer_hear}));
}

// Each Hear switch is the flag of its block's chain position: on alone, pass 4 elects that
// position; switched off again, nothing is heard.
TEST_F(PhaseEffects, EachHearSwitchElectsItsBlocksChainPosition) {
    Registry r;
    const SingleChoiceFlags& flags = r.engine->settings->singleChoice;
    const std::pair<int32_t, int> hears[] = {
        {PARAM_phaseRotator_hear, kHearPhaseRotation}, {PARAM_phaseEqualizer_hear, kHearPhaseDelay},
        {PARAM_bandpass_hear, kHearBandpass},          {PARAM_equalizer_hear, kHearEqualizer},
        {PARAM_NCME_Hear, kHearAutoEq},                {PARAM_NATURALDYNAMICS_Hear, kHearNaturalDynamics},
        {PARAM_Llb_hear, kHearLowLevelBoost},          {PARAM_DualbandHear, kHearAgcMultiband},
    };
    for (const auto& [id, position] : hears) {
        auto* hear = dynamic_cast<PBool*>(r.Item(id));
        ASSERT_NE(hear, nullptr) << param_id_name(id);
        hear->SetValue(true);
        r.set.StoreToEngine();
        EXPECT_EQ(flags.HearPosition(), position) << param_id_name(id);
        hear->SetValue(false);
        r.set.StoreToEngine();
        EXPECT_EQ(flags.HearPosition(), SingleChoiceFlags::kNone) << param_id_name(id);
    }
}

// The states the builder sets from values that exist while it runs.
TEST_F(PhaseEffects, HighpassModeEnablesItsDependentSettings) {
    struct Case {
        int32_t mode;
        bool sideChains;
        bool order, sideChainSwitch, offsets;
    };
    const Case cases[] = {
        {1, true, false, true, true},    // "Yes": always phase linear, no filter order
        {2, true, true, false, false},   // "No": no side-chain settings
        {0, true, true, true, true},     // "Auto": the offsets follow the side-chain switch
        {0, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " side chains " << c.sideChains);
        Registry r([&](Common& e) {
            e.planSettings.highpassPhaseLinearMode = c.mode;
            e.entry.highpassInSideChains = c.sideChains ? 1 : 0;
        });
        EXPECT_EQ(r.Item(PARAM_HighpassFilter_non_phase_linear_order)->active.load(), c.order);
        EXPECT_EQ(r.Item(PARAM_highpass_in_side_chains)->active.load(), c.sideChainSwitch);
        EXPECT_EQ(r.Item(PARAM_highpass_sidechain_offset)->active.load(), c.offsets);
        EXPECT_EQ(r.Item(PARAM_highpass_sidechain_offset_bigstep)->active.load(), c.offsets);
    }
}

TEST_F(PhaseEffects, SwitchesEnableTheirCompanionsOnlyWhenPermittedAndOn) {
    struct Case {
        int32_t switchId, companionId;
        void (*set)(Common&, bool);
    };
    const Case cases[] = {
        {PARAM_PhaseRotator_Enabled, OUTPUT_PHASEROTATOR,
         [](Common& c, bool on) { c.settings->phaseRotator.enabled = on; }},
        {PARAM_highpass_force_post_filter, PARAM_highpass_force_post_filter_avoid_artifacts,
         [](Common& c, bool on) { c.planSettings.highpassForcePostFilter = on; }},
    };
    for (const Case& c : cases) {
        for (bool on : {false, true}) {
            SCOPED_TRACE(testing::Message() << param_id_name(c.companionId) << " on " << on);
            Registry built([&](Common& e) { c.set(e, on); });
            EXPECT_EQ(built.Item(c.companionId)->active.load(), on);
            // The same declaration with the switch not permitted for the user.
            built.Item(c.switchId)->enabled = false;
            built.Redeclare(c.companionId);
            EXPECT_FALSE(built.Item(c.companionId)->active.load());
        }
    }
    Registry r;
    EXPECT_TRUE(r.Item(OUTPUT_PHASEROTATOR)->tracksBypass.load());
    EXPECT_EQ(r.Item(OUTPUT_PHASEROTATOR)->typeCode, TYPE_PHASEROTATOR);
}

TEST_F(PhaseEffects, ParametricModeDecidesCurveInclusionAndHeading) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        Registry r([&](Common& c) { c.settings->equalizer.peq.table->mode = mode; });
        EXPECT_EQ(r.Item(PARAM_equalizer_peq)->IsIncluded(0), mode == 0);
        EXPECT_EQ(r.Item(ID_EQ_PEQ)->active.load(), mode == 1);
    }
    // Not permitted: the parametric settings do not count as in force.
    Registry r([](Common& c) { c.settings->equalizer.peq.table->mode = 1; });
    r.Item(PARAM_EQ_PEQ_on)->enabled = false;
    r.Redeclare(PARAM_EQ_PEQ_on);
    EXPECT_TRUE(r.Item(PARAM_equalizer_peq)->IsIncluded(0));
}

TEST_F(PhaseEffects, DeclaredStatesOfTheBandpassAndEqualizerItems) {
    Registry r;
    // Keys of the numbered parametric bands.
    const std::pair<int32_t, const char*> keys[] = {
        {PARAM_EQ_PEQ_Gain_0, "StPGain1"}, {PARAM_EQ_PEQ_Frequency_0, "StPFrq1"}, {PARAM_EQ_PEQ_Q_0, "StPQ1"},
        {PARAM_EQ_PEQ_Gain_0 + 5, "StPGain6"}, {PARAM_EQ_PEQ_Frequency_0 + 5, "StPFrq6"}, {PARAM_EQ_PEQ_Q_0 + 5, "StPQ6"},
    };
    for (const auto& [id, key] : keys) {
        EXPECT_STREQ(r.Item(id)->GetKey(), key);
        // Band labels are value formats, not counter formats.
        EXPECT_EQ(std::string(r.Item(id)->GetDeclaredLabels().labels[0]).find('%'),
                  std::string(r.Item(id)->GetDeclaredLabels().labels[0]).find("|%") + 1);
    }
    EXPECT_STREQ(r.Item(PARAM_EQ_PEQ_Gain_0 + 5)->GetLongNames()->Chosen(), "Parametric equalizer gain 6");
    EXPECT_STREQ(r.Item(PARAM_EQ_PEQ_Gain_0)->GetDeclaredLabels().labels[0], "Gain|%.1f dB");
    EXPECT_EQ(PARAM_EQ_PEQ_Gain_0, 4518 + 1);
    EXPECT_EQ(PARAM_EQ_PEQ_Frequency_0, 4528 + 1);
    EXPECT_EQ(PARAM_EQ_PEQ_Q_0, 4538 + 1);

    // The filter ends shown by name.
    struct Off {
        int32_t id;
        float value;
        bool off;
    };
    const Off ends[] = {{PARAM_LowpassFilterFrequency, 23999.99f, true}, {PARAM_LowpassFilterFrequency, 15000, false},
                        {PARAM_HighpassFilterFrequency, 0, true}, {PARAM_HighpassFilterFrequency, 40, false}};
    for (const Off& e : ends) {
        auto* f = static_cast<PFloat*>(r.Item(e.id));
        f->SetValue(e.value);
        const std::string label = f->GetLabelText(0, 0);
        EXPECT_EQ(label.find("off") != std::string::npos, e.off) << label;
        EXPECT_EQ(f->IsRegularValue(), !e.off) << label;
    }

    // Deprecated items and their last-loaded values; items whose enabled state follows the rights.
    EXPECT_TRUE(r.Item(PARAM_highpass_precise_filter_2019)->deprecated.load());
    EXPECT_TRUE(r.Item(PARAM_EQ_PEQ_legacy)->deprecated.load());
    EXPECT_TRUE(r.Item(PARAM_PhaseRotator_EARLY)->deprecated.load());
    for (int32_t id : {ID_BANDPASSMINI_HPF, PARAM_highpass_diff, PARAM_lowpass_diff, ID_Lowpass_Overridden_By_FM,
                       PARAM_equalizer_before_mb, PARAM_equalizer_diff, PARAM_EQ_PEQ_legacy, PARAM_PhaseRotator_EARLY})
        EXPECT_TRUE(r.Item(id)->activeFollowsRights.load()) << param_id_name(id);
    EXPECT_FALSE(r.Item(PARAM_equalizer_on)->activeFollowsRights.load());
    // Engine asking for deprecated settings: they are not hidden.
    Registry shown([](Common& c) { c.engineSettings.forceShowDeprecated = 1; });
    EXPECT_FALSE(shown.Item(PARAM_highpass_precise_filter_2019)->deprecated.load());

    // Curves: their classes, web boxes and access tracking.
    Param* phaseCurve = r.Item(PARAM_phaseequalizer_peq);
    ASSERT_EQ(phaseCurve->typeCode, TYPE_PEQ);
    EXPECT_EQ(static_cast<PPeq*>(phaseCurve)->CurveMode(), 1);
    EXPECT_EQ(phaseCurve->webWidth, 300);
    EXPECT_EQ(phaseCurve->webHeight, 400);
    EXPECT_TRUE(phaseCurve->tracksBypass.load());
    Param* curve = r.Item(PARAM_equalizer_peq);
    ASSERT_EQ(curve->typeCode, TYPE_PEQ);
    EXPECT_EQ(static_cast<PPeq*>(curve)->CurveMode(), 0);
    EXPECT_TRUE(curve->tracksBypass.load());
    EXPECT_EQ(r.Item(ID_BANDPASSMINI_HPF)->typeCode, TYPE_BANDPASSMINI);
    // The band-pass line shows the filter band once a pass has run.
    static_cast<PFloat*>(r.Item(PARAM_HighpassFilterFrequency))->SetValue(40);
    static_cast<PFloat*>(r.Item(PARAM_LowpassFilterFrequency))->SetValue(15000);
    static_cast<PBool*>(r.Item(PARAM_AM_LowpassFilterFrequency_Enabled))->SetValue(false);
    static_cast<PBool*>(r.Item(PARAM_FM_LowpassFilterFrequency_Enabled))->SetValue(false);
    r.set.UpdateVisibility();
    EXPECT_STREQ(r.Item(ID_BANDPASSMINI_HPF)->GetLabelText(0, 0), "40-15000 Hz|");
    // A transmitter's lowpass below it ends the band (the AM one, at its factory 4500 Hz; shown
    // with the AM transmitter on, which the line, earlier in the list, sees one run later).
    static_cast<PBool*>(r.Item(PARAM_AM_Enabled))->SetValue(true);
    static_cast<PBool*>(r.Item(PARAM_AM_LowpassFilterFrequency_Enabled))->SetValue(true);
    r.set.UpdateVisibility();
    r.set.UpdateVisibility();
    EXPECT_STREQ(r.Item(ID_BANDPASSMINI_HPF)->GetLabelText(0, 0), "40-4500 Hz|");
    // Rows that give no web box keep the display's own.
    EXPECT_EQ(r.Item(ID_BANDPASSMINI_HPF)->webHeight, 100);
    EXPECT_EQ(r.Item(OUTPUT_PHASEROTATOR)->webHeight, 200);
    EXPECT_EQ(r.Item(PARAM_PhaseEqualizer_lookahead_slope)->webWidth, 50);
    EXPECT_EQ(r.Item(PARAM_PhaseEqualizer_lookahead_slope)->webHeight, 50);
}

// The change report: scope-30 changes of the curve-shaping items are taken, and when any was
// set the curve is marked for every view and asks for a refresh.
TEST_F(PhaseEffects, EqualizerChangeReportAsksForACurveRefresh) {
    Registry r;
    const int32_t shaping[] = {PARAM_equalizer_peq, PARAM_EQ_PEQ_legacy, PARAM_EQ_PEQ_Gain_0 + 2,
                               PARAM_EQ_PEQ_Q_0 + 5, PARAM_EQ_PEQ_Frequency_HF, PARAM_EQ_PEQ_Q_LF_SLOPE};
    for (int32_t id : shaping) EXPECT_FALSE(r.Item(id)->changed.Get(30)) << param_id_name(id) << " left marked";
    Param* curve = r.Item(PARAM_equalizer_peq);
    for (int32_t id : shaping) {
        SCOPED_TRACE(param_id_name(id));
        r.set.equalizerCurveRefresh = 0;
        for (int s = 0; s < 31; ++s) curve->changed.Take(s);
        r.Item(id)->changed.Mark(30, 1);
        r.Redeclare(PARAM_EQ_PEQ_Q_LF_SLOPE);
        EXPECT_EQ(r.set.equalizerCurveRefresh, 2);
        EXPECT_FALSE(r.Item(id)->changed.Get(30));
        EXPECT_TRUE(curve->changed.Get(0));
    }
    // Every marked item is taken, not only the first found.
    for (int32_t id : shaping) r.Item(id)->changed.Mark(30, 1);
    r.Redeclare(PARAM_EQ_PEQ_Q_LF_SLOPE);
    for (int32_t id : shaping) EXPECT_FALSE(r.Item(id)->changed.Get(30)) << param_id_name(id);
    // Nothing changed: no request.
    r.set.equalizerCurveRefresh = 0;
    r.Redeclare(PARAM_EQ_PEQ_Q_LF_SLOPE);
    EXPECT_EQ(r.set.equalizerCurveRefresh, 0);
    // An item outside the curve's settings does not count.
    r.Item(PARAM_equalizer_on)->changed.Mark(30, 1);
    r.Redeclare(PARAM_EQ_PEQ_Q_LF_SLOPE);
    EXPECT_EQ(r.set.equalizerCurveRefresh, 0);
}

// A lookup of an item nobody declared counts as off and is reported once (the eighth
// processing thread's CPU choice: its identifier is reserved, never declared).
TEST_F(PhaseEffects, MissingLookupCountsAsOffAndIsReportedOnce) {
    constexpr int32_t kUndeclared = PARAM_CPU_AFFINITY_NORM_1_E_NEW_0 + 7;
    Registry r;
    EXPECT_EQ(r.set.MissingLookups(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.set.FindDeclared(kUndeclared), nullptr);
    EXPECT_EQ(r.set.FindDeclared(kUndeclared), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.set.MissingLookups(), 1);
    EXPECT_EQ(err.find(std::to_string(kUndeclared)),
              err.rfind(std::to_string(kUndeclared)));
    EXPECT_NE(err.find(std::to_string(kUndeclared)), std::string::npos);
    EXPECT_FALSE(is_on(r.set.FindDeclared(kUndeclared)));
    EXPECT_EQ(r.set.FindDeclared(PARAM_EQ_PEQ_on), r.Item(PARAM_EQ_PEQ_on));
}

// The wideband compressor's switch and type reach what the block start reads: the switch is
// the low byte of the parameter record's first word (the Difference byte beside it is kept),
// the type the settings record's compressor type, which chooses the digital Compressor (1) or
// the analog Compressor2 (2). The type is an old setting: deprecated, loaded as 1.
TEST_F(PhaseEffects, WidebandSwitchAndTypeChooseTheCompressorTheBlockStartRuns) {
    struct Case {
        bool on;
        int32_t type;
        bool compressor, compressor2;
    } const cases[] = {{true, 1, true, false}, {true, 2, false, true}, {false, 1, false, false}, {false, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.type));
        Registry r([](Common& e) { e.settings->singleband2.band->ints[0] = 0x100;  /* Difference set, off */ });
        AudioSubchainSettings& s = *r.engine->settings;
        static_cast<PBool*>(r.Item(PARAM_Singleband2_on))->SetValue(c.on);
        static_cast<PEnum*>(r.Item(PARAM_Singleband2_Type12))->SetValue(c.type);
        r.set.StoreToEngine();
        EXPECT_EQ(s.singleband2.band->ints[0], c.on ? 0x101 : 0x100);
        EXPECT_EQ(s.singleband2.kind, c.type);
        OutputPrepBlockSwitches o;
        store_wideband_switches(o, &s);
        EXPECT_EQ(o.compressor.load() != 0, c.compressor);
        EXPECT_EQ(o.compressor2.load() != 0, c.compressor2);
        EXPECT_EQ(o.compressorDifference.load() != 0, true);
    }
    Registry r;
    EXPECT_TRUE(r.Item(PARAM_Singleband2_Type12)->deprecated.load());
    EXPECT_EQ(static_cast<PEnum*>(r.Item(PARAM_Singleband2_Type12))->GetValue(kValueLoaded), 1);
    Registry shown([](Common& c) { c.engineSettings.forceShowDeprecated = 1; });
    EXPECT_FALSE(shown.Item(PARAM_Singleband2_Type12)->deprecated.load());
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
        {PARAM_PhaseRotator_EARLY, 0},
        {PARAM_PhaseRotator_StartFreq, 1500},
        {PARAM_PhaseRotator_StartSpeed, 2500},
        {PARAM_PhaseRotator_Rotations, 6},
        {PARAM_PhaseRotator_Smoothness, 0.93},
        {PARAM_PhaseRotation_Impulse_History_LookBack, 250},
        {PARAM_PhaseRotation_Impulse_History_LookAhead, 60},
        {PARAM_phaseequalizer_on, 1},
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
    static_cast<PBool*>(first.Item(PARAM_phaseRotator_hear))->SetValue(true);
    static_cast<PBool*>(first.Item(PARAM_phaseEqualizer_hear))->SetValue(true);

    ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    EXPECT_EQ(text.find("All Phase effects Enabled"), std::string::npos) << text;
    EXPECT_EQ(text.find("Slow FIR (testing)"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nHear="), std::string::npos) << text;

    // The general switch is never saved: on, so that the placement choice (kept for old files)
    // stays shown and is not brought back to its factory value by reading the file.
    Registry second;
    static_cast<PBool*>(second.Item(PARAM_AllPhase_Enabled))->SetValue(true);
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    for (const Change& c : changes) EXPECT_NEAR(value_of(second.Item(c.id)), c.value, 1e-4) << c.id;
    EXPECT_FALSE(get_current_bool_value(second.Item(PARAM_PhaseEqualizer_force_traditional_method)));

    // A file of an earlier version holds Hear lines: they are not read, the engine stays out of
    // solo.
    testsupport::write_file(path, "[Phase Rotator]\nEnabled=1\nHear=1\n[Phase Equalizer]\nHear=1\n"
                                  "[Spectrum Correction]\nHear=1\n[Low Level Boost]\nHear=1\n");
    Registry old;
    ASSERT_EQ(LoadKzs(&old.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_TRUE(get_current_bool_value(old.Item(PARAM_PhaseRotator_Enabled)));
    for (int32_t id : {PARAM_phaseRotator_hear, PARAM_phaseEqualizer_hear, PARAM_NCME_Hear, PARAM_Llb_hear})
        EXPECT_FALSE(get_current_bool_value(old.Item(id))) << param_id_name(id);
    const auto& flags = old.engine->settings->singleChoice;
    for (int position : {kHearPhaseRotation, kHearPhaseDelay, kHearAutoEq, kHearLowLevelBoost})
        EXPECT_EQ(flags.flags[position], 0) << position;
    EXPECT_EQ(flags.HearPosition(), SingleChoiceFlags::kNone);
    // Nor are they carried over when the file is written again, and the reader takes them as
    // known lines, not as lines of no setting.
    SettingsMap lines;
    ASSERT_TRUE(SettingsMap::ReadFile(path, lines));
    old.set.ReadSettings(lines, ID_SAVE_TOTALINI);
    for (const std::string& unplaced : lines.UnplacedLines()) EXPECT_EQ(unplaced.find("Hear"), std::string::npos) << unplaced;
    ASSERT_EQ(save_settings_file(&old.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, 0), kSaveDone);
    const std::string rewritten = testsupport::read_file(path);
    EXPECT_EQ(rewritten.find("\nHear="), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("[Phase Rotator]"), std::string::npos) << rewritten;
}

// Every saved item of every processing row, set to a valid value other than its default,
// comes back from a settings file into a registry built the same way; the unsaved items
// leave no line in their section.
TEST_F(PhaseEffects, EverySavedItemSurvivesASettingsFileRoundTrip) {
    testsupport::TempDir dir;
    const std::string path = dir.file("processing.kzs");
    Registry first;
    Registry defaults;
    std::vector<std::pair<int32_t, double>> wanted;
    std::set<std::pair<std::string, std::string>> unsaved;
    constexpr int kPoint = 5;
    for_each_processing_item(first, [&](const SectionRow& row, int, Param& item) {
        if (!row.key) return;
        if (!item.IsSaved()) {
            unsaved.insert({item.GetAltNames()->Chosen(), item.GetLongNames()->Chosen()});
            return;
        }
        // Counted as loaded at off and hidden at the first multiband compressor's old type (the
        // type this test gives it): reading off takes the factory value, as for an old file.
        if (row.id == PARAM_Multiband4_max_gate_speed_band0) return;
        double v = 0.0;
        switch (item.typeCode) {
            case TYPE_BOOL:
                v = get_current_bool_value(&item) ? 0 : 1;
                static_cast<PBool&>(item).SetValue(v != 0);
                break;
            case TYPE_FLOAT:
            case TYPE_FLOATDB:
            case TYPE_FLOATREV:
            case TYPE_FLOATINVDISP: {
                const double lo = row.payload.minimum, hi = row.payload.maximum;
                v = std::round((lo + (hi - lo) * 0.3) * 10.0) / 10.0;
                if (std::fabs(v - value_of(&item)) < 1e-3) v = std::round((lo + (hi - lo) * 0.6) * 10.0) / 10.0;
                // Ranges narrower than the rounding step keep the unrounded point.
                if (v <= lo || v >= hi || std::fabs(v - value_of(&item)) < 1e-3) v = lo + (hi - lo) * 0.3;
                static_cast<PFloat&>(item).SetValue(static_cast<float>(v));
                v = value_of(&item);
                break;
            }
            case TYPE_INT:
                v = value_of(&item) == 4 ? 3 : 4;
                static_cast<PInt&>(item).SetValue(static_cast<int64_t>(v));
                break;
            case TYPE_ENUM: {
                const EnumOption* o = row_options(row);
                v = o[0].value == get_current_int_value(&item) ? o[row.payload.optionCount - 1].value : o[0].value;
                static_cast<PEnum&>(item).SetValue(static_cast<int32_t>(v));
                break;
            }
            case TYPE_PEQ:
                v = 3.0;
                static_cast<PPeq&>(item).SetPointSliderPosition(kPoint, static_cast<float>(v / 32.0));
                break;
            default: FAIL() << param_id_name(item.id);
        }
        wanted.push_back({item.id, v});
    });
    ASSERT_GT(wanted.size(), 50u);
    const auto current = [&](Registry& r, int32_t id) {
        Param* p = r.Item(id);
        return p->typeCode == TYPE_PEQ ? static_cast<double>(static_cast<PPeq*>(p)->GetBandValue(kPoint)) : value_of(p);
    };
    for (const auto& [id, v] : wanted) {
        ASSERT_NEAR(current(first, id), v, 1e-4) << param_id_name(id);
        const double before = current(defaults, id);
        EXPECT_GT(std::fabs(before - v), 1e-3 * std::max({1e-3, std::fabs(before), std::fabs(v)}))
            << param_id_name(id) << " kept its default";
    }
    ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);

    // (section, name) of every line of the file.
    std::set<std::pair<std::string, std::string>> lines;
    std::istringstream text(testsupport::read_file(path));
    std::string line, section;
    while (std::getline(text, line)) {
        if (!line.empty() && line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
        } else if (line.find('=') != std::string::npos) {
            lines.insert({section, line.substr(0, line.find('='))});
        }
    }
    // The items kept out of files: the master switch, the slow FIR, every Hear switch, the band
    // monitors (the AGC's among them), the auto EQ's and natural dynamics' display-only flatness
    // settings and the AGC's Difference switch.
    std::set<std::pair<std::string, std::string>> expectedUnsaved = {
        {"Phase Rotator", "All Phase effects Enabled"}, {"Phase Rotator", "Hear"},
        {"Phase Equalizer", "Hear"},                    {"Phase Equalizer", "Slow FIR (testing)"},
        {"Output Filter", "Hear"},                      {"Equalizer", "Hear"},
        {"Spectrum Correction", "Hear"},                {"Spectrum Correction", "Monitor"},
        {"Spectrum Correction", "Flat frequency response"},
        {"Spectrum Correction", "Flat band tops - Protect weird shapes"},
        {"Spectrum Correction", "Hide median"},         {"Vizuror Idiravev 2", "Hear"},
        {"Vizuror Idiravev 2", "Monitor"},              {"Vizuror Idiravev 2", "Flat band tops - Protect weird shapes"},
        {"Low Level Boost", "Hear"},                    {"Pre Compressor", "Difference"},
        {"Pre Compressor", "Hear"},                     {"Pre Compressor", "Monitor"},
        {"Post Agc Compressor", "Hear"},                {"Post Agc Compressor", "Attack compatibility mode"},
        {"Pre Compressor", "New style bass AGC - Ignore side chain"},
        // The first multiband compressor's Hear, monitors, display-only flatness and median
        // settings and its retired attack compatibility switches.
        {"Multiband Compressor 3", "Hear"}, {"Multiband Compressor 3", "Monitor"},
        {"Multiband Compressor 3", "Flat frequency response"}, {"Multiband Compressor 3", "Hide median"},
        {"Multiband Compressor 3", "Flat band tops - Protect weird shapes"},
        // The same of the second, and its switch for combining with the first.
        {"Multiband Compressor 5", "Hear"}, {"Multiband Compressor 5", "Monitor"},
        {"Multiband Compressor 5", "Flat frequency response"}, {"Multiband Compressor 5", "Hide median"},
        {"Multiband Compressor 5", "Flat band tops - Protect weird shapes"},
        {"Multiband Compressor 5", "Combine with previous filter"},
        // The wideband compressor's Hear and retired attack compatibility switch; the stereo
        // pages' two master switches (both "Enabled"), the image's maximum separation strength,
        // the delay's and the reverb's Hear and the reverb's blocking switch.
        {"Singleband Compressor 2", "Hear"}, {"Singleband Compressor 2", "Attack compatibility mode"},
        {"Stereo", "Enabled"}, {"Stereo", "Image phase amplifier maximum separation strength (new)"},
        {"Stereo Delay", "Hear"}, {"Stereo L-R Reverb", "Hear"},
        {"Stereo L-R Reverb", "Block during calculation of room shape"}};
    for (int band = 1; band <= 9; ++band)
        expectedUnsaved.insert({"Multiband Compressor 3", "Attack compatibility mode band " + std::to_string(band)});
    EXPECT_EQ(unsaved, expectedUnsaved);
    for (const auto& item : unsaved) EXPECT_EQ(lines.count(item), 0u) << item.first << " / " << item.second;
    EXPECT_EQ(lines.count({"Output Filter", "Lowpass filter"}), 1u);
    EXPECT_EQ(lines.count({"Equalizer", "Parametric equalizer Q 6"}), 1u);

    // Settings kept for old files that the file's values leave hidden (the legacy high-pass with the mode
    // "Never phase linear"; the current AGC's heavy-CPU switch with an RMS size, its legacy release
    // distance with the symmetry's distance hidden, the post-AGC, the wideband and the second
    // multiband compressors' automatic gate speeds without an RMS gate) and at the value old files
    // meant to be updated: reading the file brings them back to their factory values.
    std::set<int32_t> updated = {PARAM_highpass_precise_filter_2019,
                                 PARAM_AGC2_allow_SPEEDUP, PARAM_AGC2_symmetric_release_threshold_autopow2,
                                 PARAM_Singleband1A_max_gate_speed, PARAM_Singleband3_max_gate_speed};
    for (int k = 0; k < 9; ++k) updated.insert(PARAM_Multiband5_max_gate_speed_band0 + k);
    Registry second;
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    for (const auto& [id, v] : wanted) {
        if (updated.count(id))
            EXPECT_NEAR(current(second, id), current(defaults, id), 1e-3) << param_id_name(id);
        else
            EXPECT_NEAR(current(second, id), v, 1e-3) << param_id_name(id);
    }
}

}  // namespace
