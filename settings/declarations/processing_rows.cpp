// The processing builder's sections as rows: the phase effects page (master switch, phase
// rotator, phase delay equalizer), the first pages of frequency control (bandpass and
// equalizer). Initial values come from the
// engine's audio settings and its own settings.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/processing_rows.h"

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/history.h"
#include "engine/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

using namespace front_rules;

const ParamNames kPhaseRotatorSection = section_record("Phase Rotator");
const ParamNames kPhaseEqualizerSection = section_record("Phase Equalizer");
const ParamNames kBandpassSection = section_record("Bandpass Filter", "Output Filter");
const ParamNames kEqualizerSection = section_record("Equalizer");

// The band settings the equalizer's curve follows.
PeqSettings& eq_bands(Common& c) { return *sub(c).equalizer.peq.table; }

// The equalizer's band settings are read whole by the curve updates.
PublishedSequence* equalizer_bands_published(Common& c) { return &eq_bands(c).sequence; }

// Engine fields: the audio settings object, the engine itself where it keeps the value, or the
// equalizer's band settings.
template <auto... P>
constexpr EngineFieldFn eq_bands_field = engine_field<pointee_of<settings_room, &AudioSubchainSettings::equalizer,
&EqualizerSettings::peq, &peq_data::table>, P...>;

const EnumOption kEarlyOptions[] = {{1, "1", "Before all processing"}, {0, "0", "Before the final clipper"}};

// The master switch is never saved and counts as loaded on.
void all_phase_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }

// A choice kept only for old settings counts as loaded at the given value (the early position
// at 0).
template <int32_t Loaded>
void choice_loaded_at(ParSet&, Param& item, int, int) {
    static_cast<PEnum&>(item).SetLoadedValue(Loaded);
}

// The rotator's display is enabled only while the rotator is permitted and on.
void rotator_display_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(permitted_and_on(set, PARAM_PhaseRotator_Enabled));
}


const EnumOption kHighpassModeOptions[] = {
    {0, "Auto", "Automatic selection - phase linear if it does not cause artifacts"},
    {1, "Yes", "Always phase linear - causes artifacts at lower latency values"},
    {2, "No", "Never phase linear"}};
const EnumOption kHighpassOrderOptions[] = {{2, "2", "2"}, {4, "4", "4"}, {6, "6", "6"}, {8, "8", "8"}};
const EnumOption kEqualizerPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                             {1, "Between Multibands", "Before Multibands"},
                                             {2, "Between Multibands new", "Between Multibands"},
                                             {3, "Before Multiband 2", "Before 2nd Multiband"},
                                             {4, "Before Clipper", "Before Clipper"}};
// The highpass linearity mode: 1 always phase linear, 2 never.
int64_t highpass_mode(ParSet& set) { return current_int(set, PARAM_HighpassFilterPhaseLinearMode); }
// The filter order matters only when the filter may be minimum phase.
void highpass_order_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(highpass_mode(set) != 1); }
void highpass_precise_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(false); }
void highpass_side_chains_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(highpass_mode(set) != 2); }
void highpass_offset_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(highpass_mode(set) != 2 && current_on(set, PARAM_highpass_in_side_chains));
}
void post_filter_artifacts_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(permitted_and_on(set, PARAM_highpass_force_post_filter));
}
void highpass_frequency_declared(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetLowSpecialValue("off", 0.0f);
}
void lowpass_frequency_declared(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetHighSpecialValue("off", 23999.99f);
}
// The hand-drawn curve counts in files and presets only while the parametric settings are not
// in force.
void parametric_on_declared(ParSet& set, Param& item, int, int) {
    include_curve_unless_parametric(set, item, PARAM_equalizer_peq);
}
void parametric_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_int(set, PARAM_EQ_PEQ_on) == 1);
}
void parametric_legacy_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// After the last setting that shapes the equalizer curve: when any of them (or the curve) was
// changed for scope 30, the curve is marked changed for every view and asks for a refresh.
void equalizer_change_report(ParSet& set, Param&, int, int) {
    report_curve_changes(set, PARAM_equalizer_peq,
                         {PARAM_EQ_PEQ_legacy, PARAM_EQ_PEQ_Gain_LF, PARAM_EQ_PEQ_Frequency_LF, PARAM_EQ_PEQ_Q_LF,
                          PARAM_EQ_PEQ_Gain_HF, PARAM_EQ_PEQ_Frequency_HF, PARAM_EQ_PEQ_Q_HF,
                          PARAM_EQ_PEQ_Gain_LF_SLOPE, PARAM_EQ_PEQ_Frequency_LF_SLOPE, PARAM_EQ_PEQ_Q_LF_SLOPE},
                         {PARAM_EQ_PEQ_Gain_0, PARAM_EQ_PEQ_Frequency_0, PARAM_EQ_PEQ_Q_0}, 6,
                         set.equalizerCurveRefresh);
}


constexpr SectionRow kPhaseEffectsRows[] = {
    {.cls = RowClass::Page, .id = ID_OPEN_PHASE_EFFECTS, .labels = {"Phase"},
     .payload = {.level = 1, .title = "Phase effects"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PHASE_ALL, .labels = {"General"}, .payload = {.style = 1},
     .section = &kPhaseRotatorSection},
    {.cls = RowClass::Bool, .id = PARAM_AllPhase_Enabled, .key = "PhEnable", .name = "All Phase effects Enabled",
     .labels = {"All phase effects|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::allPhaseEnabled>, .width = FieldWidth::AtomicByte, .post = kPostNotSaved,
     .shownWhen = gate_at<16>, .hook = all_phase_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PHASEROTATION, .labels = {"Phase rotation"},
     .payload = {.level = 2, .title = "Phase rotation"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_GEN, .labels = {"Phase Rotator"}, .payload = {.style = 1},
     .shownWhen = shown_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Bool, .id = PARAM_PhaseRotator_Enabled, .key = "PrEnable", .name = "Enabled",
     .labels = {"Phase rotation|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::enabled>,
     .shownWhen = rotator_switch_shown},
    {.cls = RowClass::Bool, .id = PARAM_phaseRotator_hear, .key = "PrHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearPhaseRotation>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::Enum, .id = PARAM_PhaseRotator_EARLY, .key = "PrEarly", .name = "As early as possible",
     .labels = {"At start of processing|%s", "At start|%s"},
     .payload = {.resolution = 5, .options = kEarlyOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::phaseRotatorEarly>,
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, .shownWhen = rotator_early_shown, .deprecated = true,
     .hook = choice_loaded_at<0>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_BEHAV, .labels = {"Phase settings"}, .payload = {.style = 1},
     .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_BEHAV_MORE, .labels = {"More phase rotator settings"},
     .payload = {.style = 1}, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_StartFreq, .key = "PrFrq", .name = "Start frequency",
     .labels = {"Start frequency|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5000, .resolution = 44100, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseRotator,
     &PhaseRotationSettings::startFreq>, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_StartSpeed, .key = "PrSpd", .name = "Start speed",
     .labels = {"Initial speed|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5000, .resolution = 44100, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseRotator,
     &PhaseRotationSettings::startSpeed>, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_Rotations, .key = "PrRot", .name = "Number of rotations",
     .labels = {"Rotations|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 8, .resolution = 20, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseRotator,
     &PhaseRotationSettings::rotations>, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_Smoothness, .key = "PrSmoot", .name = "Smoothness",
     .labels = {"Smooth|%5.1f%%"},
     .payload = {.decimals = 1, .minimum = 0.9, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseRotator,
     &PhaseRotationSettings::smoothness>, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_OUTPUT, .labels = {"Effect"}, .payload = {.style = 1},
     .shownWhen = on_is<PARAM_PhaseRotator_Enabled>},
    {.cls = RowClass::PhaseRotator, .id = OUTPUT_PHASEROTATOR,
     .engine = [](Common& c) -> void* { return c.chainB ? c.chainB->blocks.phaseRotation : nullptr; },
     .post = kPostTrackBypass, .shownWhen = on_is<PARAM_PhaseRotator_Enabled>,
     .enabledWhen = on_is<PARAM_PhaseRotator_Enabled>, .hook = rotator_display_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_LL, .labels = {"Low processing latency"}, .payload = {.style = 1},
     .shownWhen = rotator_low_latency_shown},
    {.cls = RowClass::Int, .id = PARAM_PhaseRotation_Impulse_History_LookBack, .key = "MbIBack",
     .name = "Low latency look back samples", .labels = {"Look back|%d samples"},
     .payload = {.minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::phaseRotationImpulse, &PhaseRotationIIRSettings::lookBack>,
     .width = FieldWidth::Int32, .shownWhen = rotator_low_latency_shown},
    {.cls = RowClass::Int, .id = PARAM_PhaseRotation_Impulse_History_LookAhead, .key = "MbIAhead",
     .name = "Low latency look ahead samples",
     .labels = {"Look ahead (increases latency)|%d samples", "Low Latency Look ahead (adds latency)|%d samples",
                "Low Latency Look ahead|%d samples"},
     .payload = {.minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::phaseRotationImpulse, &PhaseRotationIIRSettings::lookAhead>,
     .width = FieldWidth::Int32, .shownWhen = rotator_low_latency_shown},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PHEQ, .labels = {"Phase delay"},
     .payload = {.level = 2, .title = "Phase delay"}, .section = &kPhaseEqualizerSection},
    {.cls = RowClass::Heading, .id = ID_PHEQ_MAIN, .labels = {"Phase delay equalizer"}, .payload = {.style = 3},
     .shownWhen = on_is<PARAM_phaseequalizer_on>},
    {.cls = RowClass::Bool, .id = PARAM_phaseequalizer_on, .key = "PhEqOn", .name = "Enabled",
     .labels = {"Phase delay|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::on>,
     .shownWhen = delay_switch_shown},
    {.cls = RowClass::Bool, .id = PARAM_phaseEqualizer_hear, .key = "PdHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearPhaseDelay>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::Heading, .id = ID_MORE_PHASE_EQ_SETTINGS, .labels = {"Delay settings"},
     .payload = {.style = 1}, .shownWhen = on_is<PARAM_phaseequalizer_on>},
    {.cls = RowClass::Float, .id = PARAM_PhaseEqualizer_lookahead_quality, .key = "PhLookA", .name = "Lookahead",
     .labels = {"Lookahead (better quality, more latency)|%.0f%%", "Lookahead (Quality, Latency)|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 2, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseEqualizer,
     &PhaseEqualizerSettings::lookaheadQuality>, .shownWhen = on_is<PARAM_phaseequalizer_on>},
    {.cls = RowClass::Float, .id = PARAM_PhaseEqualizer_lookahead_slope, .key = "PhLooAS", .name = "Lookahead Slope",
     .labels = {"Lookahead Slope|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseEqualizer,
     &PhaseEqualizerSettings::lookaheadSlope>, .webWidth = 50, .shownWhen = on_is<PARAM_phaseequalizer_on>},
    {.cls = RowClass::Bool, .id = PARAM_PhaseEqualizer_force_traditional_method, .key = "PhSlow",
     .name = "Slow FIR (testing)", .labels = {"Slow FIR (testing)|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::phaseEqualizer,
     &PhaseEqualizerSettings::forceTraditional>,
     .post = kPostNotSaved | kPostNotInPresets | kPostHidden | kPostDisabled, .webWidth = 50,
     .shownWhen = on_is<PARAM_phaseequalizer_on>},
    {.cls = RowClass::Peq, .id = PARAM_phaseequalizer_peq, .key = "PhEqPe", .name = "PEQ", .labels = {"Equalizer|"},
     .payload = {.curveMode = 1}, .engine = settings_field<&AudioSubchainSettings::phaseEqualizer,
     &PhaseEqualizerSettings::peq>, .post = kPostTrackBypass,
     .webWidth = 300, .webHeight = 400, .shownWhen = on_is<PARAM_phaseequalizer_on>},
};

constexpr SectionRow kBandpassEqualizerRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FREQUENCY_BEHAVIOR, .labels = {"Frequency control"},
     .payload = {.level = 1, .title = "Frequency control"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BANDPASS, .labels = {"Bandpass"},
     .payload = {.level = 2, .title = "Bandpass"}, .section = &kBandpassSection},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_BANDPASS_METERBAR, .labels = {"Bandpass"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_OUTPUT_GEN, .labels = {"General"}, .payload = {.style = 1},
     .shownWhen = shown_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Bool, .id = PARAM_LowpassFilterEnabled, .key = "BpEnable", .name = "Enabled",
     .labels = {"Bandpass filter|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::lowpassFilterOn>, .width = FieldWidth::AtomicByte,
     .shownWhen = gate_at<55>},
    {.cls = RowClass::Bool, .id = PARAM_bandpass_hear, .key = "BpHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearBandpass>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::BandpassMini, .id = ID_BANDPASSMINI_HPF, .labels = {"%d-%d Hz|"},
     .post = kPostEnabledFollowsShown, .shownWhen = on_is<PARAM_LowpassFilterEnabled>, .hook = bandpass_line_checked,
     .hookModes = kPasses34},
    {.cls = RowClass::Heading, .id = ID_OPEN_OUTPUT_HI, .labels = {"Highpass"}, .payload = {.style = 1},
     .shownWhen = on_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_OUTPUT_HI_INSANE_SETTINGS, .labels = {"More highpass settings"},
     .payload = {.style = 1}, .shownWhen = on_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Float, .id = PARAM_HighpassFilterFrequency, .key = "BpHigFrq", .name = "Highpass filter",
     .labels = {"Highpass filter|%.0f Hz", "Highpass|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 150, .resolution = 3840000, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::highpassFrequency>, .shownWhen = on_is<PARAM_LowpassFilterEnabled>,
     .hook = highpass_frequency_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_HighpassFilterPhaseLinearMode, .key = "BpPlMode",
     .name = "Highpass filter linearity", .labels = {"Phase linear highpass filter|%s", "HPF phase linear|%s"},
     .payload = {.resolution = 5, .options = kHighpassModeOptions, .optionCount = 3}, .init = InitSource::Engine,
     .engine = common_field<&Common::planSettings, &Common::PlanSettings::highpassPhaseLinearMode>,
     .shownWhen = highpass_mode_shown},
    {.cls = RowClass::Enum, .id = PARAM_HighpassFilter_non_phase_linear_order, .key = "BpPlOrd",
     .name = "Non-phase-linear highpass filter order",
     .labels = {"Highpass filter order (non-phase linear)|%s", "Highpass order (non-phase linear)|%s",
                "HPF order (non-phase linear)|%s"},
     .payload = {.resolution = 20, .options = kHighpassOrderOptions, .optionCount = 4}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::extra,
     &AudioSubchainExtra::HighpassFilter_non_phase_linear_order>, .shownWhen = highpass_order_shown,
     .enabledWhen = highpass_order_enabled, .hook = highpass_order_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_highpass_precise_filter_2019, .key = "BpPrec",
     .name = "Highpass accurate frequency calculation", .labels = {"Legacy filter|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine, .engine = common_field<&Common::entry,
     &Common::EntrySettings::highpassPrecise>,
     .width = FieldWidth::AtomicByte, .shownWhen = highpass_precise_shown, .deprecated = true,
     .hook = highpass_precise_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_highpass_in_side_chains, .key = "BpSide", .name = "Highpass in side chains",
     .labels = {"Act as if highpass is at start (if in phase linear mode)|%s", "Act as if highpass is at start|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::highpassInSideChains>,
     .width = FieldWidth::AtomicByte,
     .shownWhen = on_is<PARAM_highpass_precise_filter_2019>, .enabledWhen = side_chains_enabled,
     .hook = highpass_side_chains_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_highpass_sidechain_offset, .key = "BpSideOf",
     .name = "Highpass in side chain offset", .labels = {"Pre-process offset to reduce artifacts|%.1f Hz"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = common_field<&Common::entry,
     &Common::EntrySettings::highpassSidechainOffset>,
     .width = FieldWidth::AtomicFloat, .shownWhen = on_is<PARAM_highpass_in_side_chains>,
     .enabledWhen = side_chain_offset_enabled, .hook = highpass_offset_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_highpass_sidechain_offset_bigstep, .key = "BpSideOB",
     .name = "Highpass in side chain offset - Big step",
     .labels = {"Pre-process offset to reduce AGC artifacts|%.1f Hz"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = common_field<&Common::entry,
     &Common::EntrySettings::highpassSidechainOffsetBigstep>,
     .width = FieldWidth::AtomicFloat, .shownWhen = on_is<PARAM_highpass_in_side_chains>,
     .enabledWhen = side_chain_offset_enabled, .hook = highpass_offset_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_highpass_force_post_filter, .key = "BpPost", .name = "Highpass post filter",
     .labels = {"Post filter to avoid DC offset|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::highpassForcePostFilter>, .shownWhen = highpass_mode_shown},
    {.cls = RowClass::Bool, .id = PARAM_highpass_force_post_filter_avoid_artifacts, .key = "BpPostA",
     .name = "Highpass post filter - avoid artifacts", .labels = {"Reduce post filter artifacts|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = common_field<&Common::entry, &Common::EntrySettings::highpassForcePostFilterAvoidArtifacts>,
     .width = FieldWidth::AtomicByte,
     .shownWhen = on_is<PARAM_highpass_force_post_filter>, .enabledWhen = on_is<PARAM_highpass_force_post_filter>,
     .hook = post_filter_artifacts_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_highpass_diff, .key = "HpfDiff", .name = "Difference (HPF)",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::highpassDiff>,
     .post = kPostEnabledFollowsShown, .shownWhen = on_with_hear<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_OUTPUT_LOW, .labels = {"Lowpass"}, .payload = {.style = 1},
     .shownWhen = on_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_OUTPUT_LOW_INSANE_SETTINGS, .labels = {"More lowpass settings"},
     .payload = {.style = 1}, .shownWhen = on_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Float, .id = PARAM_LowpassFilterFrequency, .key = "BpLowFrq", .name = "Lowpass filter",
     .labels = {"Lowpass filter|%.0f Hz", "Lowpass|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 24000, .resolution = 3840000, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::filters,
     &AudioSubchainSettings::Filters::lowpassFrequency>, .shownWhen = lowpass_shown, .hook = lowpass_frequency_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::TextDisplay, .id = ID_Lowpass_Overridden_By_FM, .labels = {"%s|"},
     .payload = {.textLength = 64, .text = "", .textType = 46}, .post = kPostEnabledFollowsShown,
     .shownWhen = lowpass_override_shown, .hook = lowpass_override_text, .hookModes = kDeclareAndStore},
    {.cls = RowClass::Bool, .id = PARAM_LowpassBeforeProcessing, .key = "BbLowPre",
     .name = "Lowpass filter before processing",
     .labels = {"Filter before processing (never below 16 kHz)|%s", "Filter before processing|%s",
                "Before processing|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = common_field<&Common::planSettings,
     &Common::PlanSettings::lowpassBefore>, .shownWhen = on_is<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Bool, .id = PARAM_lowpass_diff, .key = "LpfDiff", .name = "Difference (LPF)",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::lowpassDiff>,
     .post = kPostEnabledFollowsShown, .shownWhen = on_with_hear<PARAM_LowpassFilterEnabled>},
    {.cls = RowClass::Enum, .id = PARAM_equalizer_before_mb, .key = "EqBefM", .name = "Location",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kEqualizerPlaceOptions, .optionCount = 5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::extra,
     &AudioSubchainExtra::equalizer_before_mb>, .post = kPostEnabledFollowsShown,
     .shownWhen = on_is<PARAM_equalizer_on>, .section = &kEqualizerSection},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_EQ, .labels = {"Equalizer"},
     .payload = {.level = 2, .title = "Equalizer"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_EQ, .labels = {"Equalizer"}, .payload = {.style = 1},
     .shownWhen = shown_is<PARAM_equalizer_on>},
    {.cls = RowClass::Peq, .id = PARAM_equalizer_peq, .key = "EqPeq", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0,
                 .second = [](Common& c) -> void* { return c.history && c.history->aux ? c.history->aux->slots[0] : nullptr; }},
     .engine = settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::peq>, .post = kPostTrackBypass,
     .shownWhen = on_is<PARAM_equalizer_on>},
    {.cls = RowClass::Heading, .id = ID_EQ_MAIN, .labels = {"Equalizer"}, .payload = {.style = 4},
     .shownWhen = on_is<PARAM_equalizer_on>},
    {.cls = RowClass::Bool, .id = PARAM_equalizer_on, .key = "EqOn", .name = "Enabled", .labels = {"Equalizer|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::on>, .shownWhen = gate_at<25>},
    {.cls = RowClass::Bool, .id = PARAM_equalizer_diff, .key = "EqDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::difference>,
     .post = kPostEnabledFollowsShown, .shownWhen = on_with_hear<PARAM_equalizer_on>},
    {.cls = RowClass::Enum, .id = PARAM_EQ_PEQ_on, .key = "EqPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::mode>, .shownWhen = on_is<PARAM_equalizer_on>,
     .hook = parametric_on_declared,
     .hookModes = kDeclareAnd34, .published = equalizer_bands_published},
    {.cls = RowClass::Bool, .id = PARAM_equalizer_hear, .key = "EqHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearEqualizer>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::Heading, .id = ID_EQ_PEQ, .labels = {"Parametric equalizer"}, .payload = {.style = 3},
     .shownWhen = parametric_shown<PARAM_EQ_PEQ_on>, .enabledWhen = equalizer_heading_enabled,
     .hook = parametric_heading_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_EQ_PEQ_legacy, .key = "EqPLega", .name = "Legacy parametric equalizer",
     .labels = {"Legacy mode (broken)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = eq_bands_field<&PeqSettings::legacy>, .post = kPostEnabledFollowsShown,
     .shownWhen = parametric_shown<PARAM_EQ_PEQ_on>, .deprecated = true, .hook = parametric_legacy_declared,
     .hookModes = kDeclareOnly, .published = equalizer_bands_published},
    // The six parametric bands: one loop over n = 1 to 6 (identifiers 4518 + n, 4528 + n, 4538 + n).
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Gain_0, .key = "StPGain%d", .name = "Parametric equalizer gain %d",
     .labels = {"Gain|%.1f dB"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::gains>, .engineStep = sizeof(float),
     .shownWhen = parametric_shown<PARAM_EQ_PEQ_on>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Frequency_0, .key = "StPFrq%d",
     .name = "Parametric equalizer frequency %d", .labels = {"Frequency|%.0f Hz"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::frequencies>, .engineStep = sizeof(float),
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_0>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Q_0, .key = "StPQ%d", .name = "Parametric equalizer Q %d",
     .labels = {"Q|%.2f"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::q>, .engineStep = sizeof(float),
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_0>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Gain_LF, .key = "StLGain", .name = "Parametric equalizer LF gain",
     .labels = {"LF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::gains, 10>,
     .shownWhen = parametric_shown<PARAM_EQ_PEQ_on>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Frequency_LF, .key = "StLFrq",
     .name = "Parametric equalizer LF frequency", .labels = {"LF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::lowFrequency>,
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_LF>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Q_LF, .key = "StLQ", .name = "Parametric equalizer LF Q",
     .labels = {"LF Q|%.2f"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::group>,
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_LF>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Gain_HF, .key = "StHGain", .name = "Parametric equalizer HF gain",
     .labels = {"HF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::gains, 11>,
     .shownWhen = parametric_shown<PARAM_EQ_PEQ_on>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Frequency_HF, .key = "StHFrq",
     .name = "Parametric equalizer HF frequency", .labels = {"HF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::highFrequency>,
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_HF>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Q_HF, .key = "StHQ", .name = "Parametric equalizer HF Q",
     .labels = {"HF Q|%.2f"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::group, 1>,
     .shownWhen = parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_HF>, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Gain_LF_SLOPE, .key = "StLGainO",
     .name = "Parametric equalizer LF slope gain", .labels = {"LF Gain (slope)|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::gains, 12>, .shownWhen = equalizer_slope_shown,
     .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Frequency_LF_SLOPE, .key = "StLFrqOR",
     .name = "Parametric equalizer LF slope frequency", .labels = {"LF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::slopeFrequency>,
     .shownWhen = equalizer_slope_band_shown, .published = equalizer_bands_published},
    {.cls = RowClass::Float, .id = PARAM_EQ_PEQ_Q_LF_SLOPE, .key = "StLQOR", .name = "Parametric equalizer LF slope",
     .labels = {"LF Slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 3, .maximum = 32, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = eq_bands_field<&PeqSettings::group, 3>,
     .shownWhen = equalizer_slope_band_shown, .hook = equalizer_change_report,
     .hookModes = kDeclareAnd34, .published = equalizer_bands_published},
};


// Identifiers, keys cut to 8 characters and saved (section, long name) pairs are unique over
// the builder's tables.
constexpr RowSpan kProcessingSpans[] = {{kPhaseEffectsRows, std::size(kPhaseEffectsRows)},
                                        {kBandpassEqualizerRows, std::size(kBandpassEqualizerRows)}};
static_assert(row_ids_unique(kProcessingSpans), "two processing rows declare one identifier");
static_assert(row_keys_unique(kProcessingSpans), "two processing keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kProcessingSpans), "two saved processing items share section and long name");
static_assert(row_hears_unsaved(kProcessingSpans), "a Hear switch of the processing rows would be saved");

}  // namespace

const SectionTable kPhaseEffectsTable{"phase effects", kPhaseEffectsRows,
                                      static_cast<int>(std::size(kPhaseEffectsRows))};
const SectionTable kBandpassEqualizerTable{"bandpass and equalizer", kBandpassEqualizerRows,
                                           static_cast<int>(std::size(kBandpassEqualizerRows))};
// The AGC's pages (the current AGC, then the legacy AGC's with the pre-AGC, side chain and bass AGC,
// then the post-AGC compressor), the multiband compressors (the first, the old one inside its
// section, the second), then the wideband compressor and the stereo pages, in the order of the
// settings tree.
const SectionTable* const kProcessingTables[13] = {
    &kPhaseEffectsTable, &kBandpassEqualizerTable, &kAutoEqTable,      &kNaturalDynamicsTable,
    &kLowLevelBoostTable, &kAgcTable,             &kLegacyAgcTable,   &kPostAgcCompressorTable,
    &kMultiband1Table,   &kOldMultibandTable,     &kMultiband2Table,  &kWidebandCompressorTable,
    &kStereoTable};
