// The processing builder's sections as rows: the phase effects page (master switch, phase
// rotator, phase delay equalizer). Initial values come from the engine's audio settings.
#include "settings/declarations/processing_rows.h"

#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

ParamNames section_record(const char* name) {
    ParamNames n;
    make_param_names(n, name, nullptr);
    return n;
}
const ParamNames kPhaseRotatorSection = section_record("Phase Rotator");
const ParamNames kPhaseEqualizerSection = section_record("Phase Equalizer");

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

// Engine fields: the audio settings object, or the engine itself where it keeps the value.
#define SUB_FIELD(expr) [](Common& c) -> void* { return &sub(c).expr; }
#define COMMON_FIELD(expr) [](Common& c) -> void* { return &c.expr; }

const EnumOption kEarlyOptions[] = {{1, "1", "Before all processing"}, {0, "0", "Before the final clipper"}};

// The master switch is never saved and counts as loaded on.
void all_phase_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }

// The early-position choice is kept only for old settings: shown only when deprecated settings
// are asked for, and counted as loaded at 0.
void early_declared(ParSet& set, Param& item, int, int) {
    item.SetDeprecated(true, is_on(set.GetParam(PARAM_Force_show_deprecated_settings)));
    static_cast<PEnum&>(item).SetLoadedValue(0);
}

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);

const SectionRow kPhaseEffectsRows[] = {
    {.cls = RowClass::Page, .id = ID_OPEN_PHASE_EFFECTS, .labels = {"Phase"},
     .payload = {.level = 1, .title = "Phase effects"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PHASE_ALL, .labels = {"General"}, .payload = {.style = 1},
     .section = &kPhaseRotatorSection},
    {.cls = RowClass::Bool, .id = PARAM_AllPhase_Enabled, .key = "PhEnable", .name = "All Phase effects Enabled",
     .labels = {"All phase effects|%s"}, .payload = {.style = 1}, .init = InitSource::Engine,
     .engine = COMMON_FIELD(allPhaseEnabled), .post = kPostNotSaved, .hook = all_phase_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PHASEROTATION, .labels = {"Phase rotation"},
     .payload = {.level = 2, .title = "Phase rotation"}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_GEN, .labels = {"Phase Rotator"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_PhaseRotator_Enabled, .key = "PrEnable", .name = "Enabled",
     .labels = {"Phase rotation|%s"}, .payload = {.style = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(phaseRotator.enabled)},
    {.cls = RowClass::Bool, .id = PARAM_phaseRotator_hear, .key = "PrHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0}, .init = InitSource::Engine, .engine = SUB_FIELD(hear.phaseRotator)},
    {.cls = RowClass::Enum, .id = PARAM_PhaseRotator_EARLY, .key = "PrEarly", .name = "As early as possible",
     .labels = {"At start of processing|%s", "At start|%s"},
     .payload = {.resolution = 2, .options = kEarlyOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = COMMON_FIELD(planSettings.phaseRotatorEarly),
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, .hook = early_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_BEHAV, .labels = {"Phase settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_BEHAV_MORE, .labels = {"More phase rotator settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_StartFreq, .key = "PrFrq", .name = "Start frequency",
     .labels = {"Start frequency|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5000, .resolution = 44100, .curve = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseRotator.startFreq)},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_StartSpeed, .key = "PrSpd", .name = "Start speed",
     .labels = {"Initial speed|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5000, .resolution = 44100, .curve = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseRotator.startSpeed)},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_Rotations, .key = "PrRot", .name = "Number of rotations",
     .labels = {"Rotations|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 8, .resolution = 20, .curve = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseRotator.rotations)},
    {.cls = RowClass::Float, .id = PARAM_PhaseRotator_Smoothness, .key = "PrSmoot", .name = "Smoothness",
     .labels = {"Smooth|%5.1f%%"},
     .payload = {.decimals = 1, .minimum = 0.9, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseRotator.smoothness)},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_OUTPUT, .labels = {"Effect"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PR_LL, .labels = {"Low processing latency"}, .payload = {.style = 1}},
    {.cls = RowClass::Int, .id = PARAM_PhaseRotation_Impulse_History_LookBack, .key = "MbIBack",
     .name = "Low latency look back samples", .labels = {"Look back|%d samples"},
     .payload = {.minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(phaseRotationImpulse.lookBack), .width = FieldWidth::Int32},
    {.cls = RowClass::Int, .id = PARAM_PhaseRotation_Impulse_History_LookAhead, .key = "MbIAhead",
     .name = "Low latency look ahead samples",
     .labels = {"Look ahead (increases latency)|%d samples", "Low Latency Look ahead (adds latency)|%d samples",
                "Low Latency Look ahead|%d samples"},
     .payload = {.minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(phaseRotationImpulse.lookAhead), .width = FieldWidth::Int32},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_PHEQ, .labels = {"Phase delay"},
     .payload = {.level = 2, .title = "Phase delay"}, .section = &kPhaseEqualizerSection},
    {.cls = RowClass::Heading, .id = ID_PHEQ_MAIN, .labels = {"Phase delay equalizer"}, .payload = {.style = 3}},
    {.cls = RowClass::Bool, .id = PARAM_phaseequalizer_on, .key = "PhEqOn", .name = "Enabled",
     .labels = {"Phase delay|%s"}, .payload = {.style = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(phaseEqualizer.on)},
    {.cls = RowClass::Bool, .id = PARAM_phaseEqualizer_hear, .key = "PdHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0}, .init = InitSource::Engine, .engine = SUB_FIELD(hear.phaseEqualizer)},
    {.cls = RowClass::Heading, .id = ID_MORE_PHASE_EQ_SETTINGS, .labels = {"Delay settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_PhaseEqualizer_lookahead_quality, .key = "PhLookA", .name = "Lookahead",
     .labels = {"Lookahead (better quality, more latency)|%.0f%%", "Lookahead (Quality, Latency)|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 2, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseEqualizer.lookaheadQuality)},
    {.cls = RowClass::Float, .id = PARAM_PhaseEqualizer_lookahead_slope, .key = "PhLooAS", .name = "Lookahead Slope",
     .labels = {"Lookahead Slope|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseEqualizer.lookaheadSlope), .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_PhaseEqualizer_force_traditional_method, .key = "PhSlow",
     .name = "Slow FIR (testing)", .labels = {"Slow FIR (testing)|%s"}, .payload = {.style = 0},
     .init = InitSource::Engine, .engine = SUB_FIELD(phaseEqualizer.forceTraditional),
     .post = kPostNotSaved | kPostNotInPresets | kPostHidden | kPostDisabled, .webWidth = 50},
};
#undef SUB_FIELD
#undef COMMON_FIELD

}  // namespace

const SectionTable kPhaseEffectsTable{"phase effects", kPhaseEffectsRows,
                                      static_cast<int>(std::size(kPhaseEffectsRows))};
