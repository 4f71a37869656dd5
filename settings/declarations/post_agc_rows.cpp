// The processing builder's post-AGC compressor pages as rows: the wideband compressor after the
// legacy AGC, in its two engines ("Digital", the old detector record, and "Analog", the newer
// compressor record; both read the shared band record), and its side-chain page. The whole page
// belongs to the legacy AGC; the engine selected when the tree is built decides which of its
// items are available. Settings-file section "Post Agc Compressor".
#include <algorithm>
#include <iterator>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/agc_rows.h"
#include "settings/declarations/compressor_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kPostAgcSection = section_record("Post Agc Compressor");


// Flags and values of the builder's context that this page sets before its rows read them.
constexpr uint32_t kAnalog = 1u << 12;          // the analog engine, with the legacy AGC
constexpr uint32_t kDigital = 1u << 13;         // the digital engine, with the legacy AGC
constexpr uint32_t kLimiter = 1u << 14;         // the limit level is not "off" (legacy AGC)
constexpr uint32_t kDynamic = 1u << 15;         // the dynamic speed adjustment is not "off"
constexpr uint32_t kSpeedChanged = 1u << 16;    // the adjustment or a speed changed since the last look
constexpr uint32_t kAttackLimitOn = 1u << 17;   // the maximum attack speed is permitted
constexpr uint32_t kReleaseLimited = 1u << 18;  // the maximum release speed is not "unlimited"
constexpr int kDetection = 2;                   // counts[]: the detection type
constexpr int kSpeedFactor = 0;                 // factors[]: 1 / aggressiveness


constexpr CompressorKind kPostAgcKind{PARAM_Singleband1_Type12, PARAM_Singleband1_downspeed, PARAM_Singleband1_upspeed,
                                   PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband1A; }};

// Engine fields: the band record both engines read, the digital engine's detector record and
// the analog engine's compressor record.
template <auto... P>
constexpr EngineFieldFn core_field = engine_field<settings_part<&AudioSubchainSettings::singleband1Band>, P...>;
template <auto... P>
constexpr EngineFieldFn digital_field = engine_field<settings_part<&AudioSubchainSettings::singleband1>, P...>;
template <auto... P>
constexpr EngineFieldFn analog_field = engine_field<settings_part<&AudioSubchainSettings::singleband1A>, P...>;

// ---- declare-time conditions ----

constexpr bool analog(const BuildContext& c, int, int) { return c.Flag(kAnalog); }
constexpr bool digital(const BuildContext& c, int, int) { return c.Flag(kDigital); }
constexpr bool limiter(const BuildContext& c, int, int) { return c.Flag(kLimiter); }
constexpr bool never(const BuildContext&, int, int) { return false; }
constexpr bool analog_dynamic(const BuildContext& c, int, int) { return c.Flag(kAnalog) && c.Flag(kDynamic); }
constexpr bool analog_attack_limit(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && c.Flag(kAttackLimitOn);
}
constexpr bool analog_release_limit(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && c.Flag(kReleaseLimited);
}
constexpr bool detection_in(const BuildContext& c, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), c.counts[kDetection]) != values.end();
}
// Peak mode needs a detection that is not peak-like (0, 7, 10; any type above 10 is allowed).
constexpr bool analog_peak_mode(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && !detection_in(c, {0, 7, 10});
}
constexpr bool analog_symmetric(const BuildContext& c, int,
    int) { return c.Flag(kAnalog) && detection_in(c, {8, 9, 10}); }
constexpr bool analog_real_rms(const BuildContext& c, int, int) { return c.Flag(kAnalog) && detection_in(c, {5, 6}); }
// Available with either engine: the same condition as its neighbours' but for the engine.
constexpr bool legacy_real_rms(const BuildContext& c, int,
    int) { return c.Flag(kBuildAgc1) && detection_in(c, {5, 6}); }

// ---- pass conditions (passes 3 and 4 make the same availability calls from current values) ----

bool pass_legacy(ParSet& set, Param&) { return current_int(set, PARAM_Agc_Type12) == 1; }
bool pass_analog(ParSet& set, Param& item) {
    return pass_legacy(set, item) && current_int(set, PARAM_Singleband1_Type12) == 2;
}
bool pass_digital(ParSet& set, Param& item) {
    return pass_legacy(set, item) && current_int(set, PARAM_Singleband1_Type12) != 2;
}
bool regular(ParSet& set, int32_t id) {
    PFloat* f = find_declared_float(set, id);
    return f && f->IsRegularValue();
}
bool pass_limiter(ParSet& set, Param& item) { return pass_legacy(set, item) && regular(set, PARAM_Singleband1_clip); }
bool pass_analog_dynamic(ParSet& set, Param& item) {
    return pass_analog(set, item) && regular(set, PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change);
}
bool pass_analog_attack_limit(ParSet& set, Param& item) {
    Param* limit = set.FindDeclared(PARAM_Singleband1A_attackSpeedThreshold);
    return pass_analog(set, item) && limit && limit->enabled.load();
}
bool pass_analog_release_limit(ParSet& set, Param& item) {
    return pass_analog(set, item) && regular(set, PARAM_Singleband1A_releaseSpeedThreshold);
}
bool detection_is(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t d = current_int(set, PARAM_Singleband1_DetectionType);
    return std::find(values.begin(), values.end(), d) != values.end();
}
bool pass_analog_peak_mode(ParSet& set,
    Param& item) { return pass_analog(set, item) && !detection_is(set, {0, 7, 10}); }
bool pass_analog_symmetric(ParSet& set, Param& item) { return pass_analog(set, item) && detection_is(set, {8, 9, 10}); }
bool pass_analog_real_rms(ParSet& set, Param& item) { return pass_analog(set, item) && detection_is(set, {5, 6}); }
// The gate: active while its freeze or its slow-down level holds a value; it follows the RMS
// while the detection measures RMS over a window (5, 6, 9 with an RMS size) and its switch is set.
bool gate_active(ParSet& set) {
    return regular(set, PARAM_Singleband1A_gate_threshold_hard) || regular(set, PARAM_Singleband1_gate);
}
bool rms_gate(ParSet& set) {
    return detection_is(set, {5, 6, 9}) && current_int(set, PARAM_Singleband1A_rms_size) > 0;
}
bool pass_auto_gate(ParSet& set, Param& item) { return pass_analog(set, item) && gate_active(set) && rms_gate(set); }
bool pass_gate_speed(ParSet& set, Param& item) {
    const bool follows = gate_active(set) && rms_gate(set) && current_on(set, PARAM_Singleband1A_max_gate_speed);
    return pass_analog(set, item) && gate_active(set) && !follows;
}

// ---- pass 3: shown conditions ----
// Every item the rules below do not name is shown while the compressor is on.
bool compressor_on(ParSet& set) { return front_rules::on(set, PARAM_Singleband1_on); }
bool shown_on(ParSet& set, Param&) { return compressor_on(set); }
bool shown_regular(ParSet& set, int32_t id) { return front_rules::shown(set, id) && regular(set, id); }
template <int32_t Id>
bool shown_regular_is(ParSet& set, Param&) { return shown_regular(set, Id); }
template <int32_t Id>
bool on_is(ParSet& set, Param&) { return front_rules::on(set, Id); }
bool heading_shown(ParSet& set, Param&) { return front_rules::shown(set, PARAM_Singleband1_on); }
bool switch_shown(ParSet& set, Param& item) {
    return agc_pass_on(set) && pass_legacy(set, item) && front_rules::hear_gate_at(set, 24);
}
bool difference_shown(ParSet& set, Param&) { return compressor_on(set) && front_rules::hear_buttons(set); }
bool hear_shown(ParSet& set, Param&) { return front_rules::hear_buttons(set); }
bool digital_meter_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_Type12) != 2;
}
bool analog_meter_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_Type12) == 2;
}
bool auto_gate_shown(ParSet& set, Param&) { return compressor_on(set) && gate_active(set) && rms_gate(set); }
bool gate_speed_shown(ParSet& set, Param&) {
    return compressor_on(set) && gate_active(set) && !front_rules::on(set, PARAM_Singleband1A_max_gate_speed);
}
bool feedback_shown(ParSet& set, Param&) {
    return compressor_on(set) && !front_rules::on(set, PARAM_Singleband1A_feedback_pow2);
}
template <int64_t... Values>
bool detection_shown(ParSet& set, Param&) { return compressor_on(set) && detection_is(set, {Values...}); }
bool ratio_position_shown(ParSet& set, Param&) {
    return compressor_on(set) &&
           current_float(set, PARAM_Singleband1A_ratio_max) > current_float(set, PARAM_Singleband1_ratio);
}
bool block_size_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_DetectionType) > 0;
}
bool peak_tweak_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_DetectionType) == 0;
}

// ---- declare-mode hooks ----


// The engine type (kept for old settings), counted as loaded at 1 ("Digital").
void type_declared(ParSet& set, Param& item, int, int) {
    static_cast<PEnum&>(item).SetLoadedValue(1);
    const bool two = get_current_int_value(&item) == 2, agc1 = set.build.Flag(kBuildAgc1);
    set.build.SetFlag(kAnalog, two && agc1);
    set.build.SetFlag(kDigital, !two && agc1);
}
// The release times are shown against the aggressiveness, which scales every speed.
void settings_heading_declared(ParSet& set, Param&, int, int) {
    set.build.factors[kSpeedFactor] = 1.0 / std::max(0.01,
        static_cast<double>(current_float(set, PARAM_Singleband1_TotalMultiplier)));
}
void stop_threshold_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetDisplayScale(2.825f);
    f.SetHighSpecialValue(kOff, 130072.0f);
}
// A speed limit in dB/s is shown against the compressor's attack (release) time, which keeps a
// floor so that no scale becomes infinite. Passes 3 and 4 follow the times and the aggressiveness.
void attack_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    scale_attack_limit<kPostAgcKind>(set, item);
    if (mode != kWalkDeclare) return;
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    set.build.SetFlag(kAttackLimitOn, item.enabled.load());
}
void release_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    scale_release_limit<kPostAgcKind>(set, item);
    if (mode != kWalkDeclare) return;
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    set.build.SetFlag(kReleaseLimited, f.IsRegularValue());
}
void release_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor] / 2.5));
}
void soft_release_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor]));
}
void attack_compatibility_declared(ParSet&, Param& item, int, int) {
    item.SetVisible(false);
    item.SetEnabled(false);
    item.SetSaved(false);
}
void attack_start_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 0.0f);
    f.SetLoadedValue(0.0f);
}
void limit_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kOff, 2050000.0f);
    set.build.SetFlag(kLimiter, f.IsRegularValue() && set.build.Flag(kBuildAgc1));
}
void dynamic_change_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 1.0f);
    set.build.SetFlag(kDynamic, f.IsRegularValue());
}
// After the last dynamic threshold: whether the adjustment or a speed changed since the last
// look (the overrides' labels print the speeds they give).
void speed_changes_taken(ParSet& set, Param&, int mode, int) {
    if (mode == kWalkDeclare) return;
    set.build.SetFlag(kSpeedChanged, take_speed_changes<kPostAgcKind>(set));
}
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    if (mode != kWalkDeclare) {
        if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
        return;
    }
    link_override<kPostAgcKind, Speedup>(set, item);
    f.SetLowSpecialValue(kNone, 0.0f);
}

// The detection types: the same values and settings texts for both engines, labelled for the
// engine in use.
void detection_declared(ParSet& set, Param& item, int, int) {
    label_detection<kPostAgcKind>(set, item);
    set.build.counts[kDetection] = static_cast<int32_t>(get_current_int_value(&item));
}

const EnumOption kTypeOptions[] = {{1, "Old", "Digital"}, {2, "New", "Analog"}};

constexpr char kDigitalMeter[] = "ID_Singleband1_OutBar";
constexpr char kAnalogMeter[] = "ID_Singleband1_OutBar2";


// A heading available by the same condition when declared and in passes 3 and 4.

constexpr SectionRow kPostAgcRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND1, .labels = {"Compressor"}, .payload = {.level = 3},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected, .section = &kPostAgcSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN1, .labels = {"Post Agc Compressor"}, .payload = {.style = 1},
     .declareEnabled = agc1_selected},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_on, .key = "PACEnab", .name = "Enabled",
     .labels = {"Compressor|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* {
         return reinterpret_cast<uint8_t*>(&sub(c).singleband1Band.ints[0]);
     }},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_diff, .key = "PACDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &sub(c).difference.singleband1; }, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_hear, .key = "PACHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearPostAgcCompressor]; },
     .post = kPostHear},
    {.cls = RowClass::Enum, .id = PARAM_Singleband1_Type12, .key = "PA12", .name = "Compressor Type",
     .labels = {"Compressor type|%s", "Type|%s"},
     .payload = {.resolution = 20, .options = kTypeOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::kind>, .deprecated = true,
     .hook = type_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_ATTACK, .labels = {"More attack settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_RELEASE, .labels = {"More release settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_THRESHOLD, .labels = {"More threshold settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_DYNAMIC,
     .labels = {"More dynamic attack/release settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_COMPATIBILITY, .labels = {"More gate settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_GATE_SPEED, .labels = {"More gate settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1_MORE_DETECTION, .labels = {"More behavior settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1_QUICKADJUST, .labels = {"Quick adjust"},
     .payload = {.style = 1}, .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_TotalMultiplier, .key = "Si1Aggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gains, 1>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband1_OutBar,
     .payload = {.secondAt = meter_record<kDigitalMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kDigitalMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown,
     .hook = lock_visibility, .hookModes = kDeclareOnly},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband1_OutBar2,
     .payload = {.secondAt = meter_record<kAnalogMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kAnalogMeter, false>, .post = kPostTrackBypass | kPostEnabledFollowsShown,
     .hook = lock_visibility, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN1_SETTINGS, .labels = {"Compressor settings"},
     .payload = {.style = 1}, .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     .hook = settings_heading_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS1, .labels = {"Levels"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_OTHER, .labels = {"Other settings"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1_threshold, .key = "PACThre", .name = "Relative threshold level",
     .labels = {"Relative threshold level|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.088388346, .maximum = 6, .resolution = 16, .curve = 2, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::threshold>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected,
     .hook = display_scale<2.825f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1A_threshold_stop, .key = "PACThrS",
     .name = "Relative stop threshold level", .labels = {"Relative stop threshold|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 131072, .resolution = 16, .curve = 2, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::threshold_stop>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = stop_threshold_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_knee, .key = "PACKnee", .name = "Knee", .labels = {"Knee|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::knee>, .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_ATTACK1A, .labels = {"Attack"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_downspeed, .key = "PACDwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x11ffffff, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::downspeed>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected,
     .hook = display_scale<0.25f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_attackSpeedThreshold, .key = "PACMAS", .name = "Max Attack Speed",
     .labels = {"Max attack speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackSpeedThreshold>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = attack_limit_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1A_attackResistance_AutoFix, .key = "PACSlAuA",
     .name = "Auto Fix Attack Shape", .labels = {"Auto compensate|%s", "Auto Shape|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::attackResistance_AutoFix>, .deprecated = true,
     .declareEnabled = analog,
     .declareVisible = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_attackResistance, .key = "PACNSloA", .name = "Attack Shape",
     .labels = {"Attack Shape|%4.1f", "Shape|%4.1f"},
     .payload = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackResistance>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_attackResistance_AutoFix, 0>,
     .hookModes = kDeclareAnd34},
    // Available with the permitted state of the maximum speed (where the release side tests its value).
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_attackSpeedLetThrough, .key = "S1ASlow",
     .name = "Attack Oil Temperature Effect",
     .labels = {"Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackSpeedLetThrough>,
     .availableWhen = pass_analog_attack_limit, .declareAvailable = analog_attack_limit},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_attack_oil_temperature_rise_speed, .key = "PACATSpd",
     .name = "Attack Oil Temperature Rise Speed",
     .labels = {"Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"},
     .payload = {.decimals = 3, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 30, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attack_oil_temperature_rise_speed>,
     .availableWhen = pass_analog_attack_limit, .declareAvailable = analog_attack_limit},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_attack_gamma, .key = "PACAtGa", .name = "Attack Gamma",
     .labels = {"Attack Gamma|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 5, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = digital_field<&BandDynamicsSettings::attack_gamma>, .availableWhen = pass_digital,
     .declareAvailable = digital},
    // Kept out of files and the engine: always 0.
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_attack_compatibility_mode, .key = "PACAtCo",
     .name = "Attack compatibility mode",
     .labels = {"7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s"},
     .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved,
     .hook = attack_compatibility_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_peak_mode_attack_speedup, .key = "PACFastA",
     .name = "Speedup start of attack", .labels = {"Start attack immediately|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::peak_mode_attack_speedup>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = attack_start_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_LIMIT1A, .labels = {"Limit"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1_clip, .key = "PACLim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432, .curve = 5,
         .reference = 32768, .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::clip>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected,
     .hook = limit_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_limit_speed, .key = "S1LTIME", .name = "Limit speed",
     .labels = {"Limit time|%.1f$ ms"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 50, .resolution = 1000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::limit_speed>, .availableWhen = pass_analog,
     .declareAvailable = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_limiter_attack_distortion, .key = "Si1LimD",
     .name = "Limiter attack distortion", .labels = {"Limiter distortion|%.1f%%", "Lim distort|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0.002, .maximum = 0.2, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::limiter_attack_distortion>,
     .webWidth = 50,
     .availableWhen = pass_digital, .declareEnabled = digital, .declareVisible = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_clip_release, .key = "PACLimRl",
     .name = "Limiter Maximum Release (time to rise 10 dB in ms)", .labels = {"Override limiter release|%+.2f ms"},
     .payload = {.decimals = 0, .minimum = 0.001, .maximum = 500, .resolution = 1000000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::clip_release>, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1A_limit_before_compress, .key = "S1LBC",
     .name = "Limit before compress", .labels = {"Limit before compress|%s", "Before compress|%s", "Before|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = core_field<&BandRecord::limit_before_compress>, .availableWhen = pass_limiter,
     .declareAvailable = limiter},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND1A_MORE_LIMITER, .labels = {"More limiter settings"},
     .payload = {.style = 1}, .declareEnabled = limiter},
    {.cls = RowClass::Enum, .id = PARAM_Singleband1A_legacy_limiter, .key = "S1LEGLIM", .name = "Legacy limiter",
     .labels = {"Limit type|%s"}, .payload = {.resolution = 16, .options = kCompressorLimiterTypes, .optionCount = 3},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::legacy_limiter>,
     .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RELEASE1A, .labels = {"Release"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_upspeed, .key = "PACUps",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x11ffffff, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::upspeed>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected,
     .hook = release_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_releaseSpeedThreshold, .key = "S1RThres",
     .name = "Max Release Speed", .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseSpeedThreshold>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = release_limit_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1A_releaseResistance_AutoFix, .key = "PACSlAuR",
     .name = "Auto Fix Release Shape", .labels = {"Auto compensate|%s", "Auto Shape|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::releaseResistance_AutoFix>, .deprecated = true,
     .declareEnabled = analog,
     .declareVisible = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_releaseResistance, .key = "S1NSlowR", .name = "Release Shape",
     .labels = {"Release Shape|%4.1f"},
     .payload = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseResistance>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_releaseResistance_AutoFix, 1>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_releaseSpeedLetThrough, .key = "S1RSlow",
     .name = "Release Oil Temperature Effect",
     .labels = {"Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseSpeedLetThrough>,
     .availableWhen = pass_analog_release_limit, .declareAvailable = analog_release_limit},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_release_oil_temperature_rise_speed, .key = "S1RTSpd",
     .name = "Release Oil Temperature Rise Speed",
     .labels = {"Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"},
     .payload = {.decimals = 3, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 30, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::release_oil_temperature_rise_speed>,
     .availableWhen = pass_analog_release_limit, .declareAvailable = analog_release_limit},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_nonlinearRelease, .key = "S1RNonL", .name = "Exponential Release",
     .labels = {"Exponential Release|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::nonlinearRelease>,
     .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_brake, .key = "PACBrak", .name = "Soft release start",
     .labels = {"Release hold|%.2f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1000, .resolution = 10000, .curve = 3, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::brake>, .availableWhen = pass_digital,
     .declareAvailable = digital,
     .hook = soft_release_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_release_gamma, .key = "PACRlGa", .name = "Release Gamma",
     .labels = {"Release Gamma|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 10, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::release_gamma>,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_up_travel_factor, .key = "PACUpTr", .name = "Inertia",
     .labels = {"Release Inertia|%.2f", "Rel Inertia|%.2f", "R.Inertia|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::up_travel_factor>,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_continuous_release, .key = "PACSpri", .name = "Gass mode",
     .labels = {"Continuous Release|%.0f%%", "Cont.Rel|%.0f%%", "C.Rel|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::continuous_release>,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GATE1A, .labels = {"Release Gate"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1A_max_gate_speed, .key = "PACGSpM",
     .name = "Release Gate Speed follow RMS", .labels = {"Auto gate speed|%s", "Auto speed|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::max_gate_speed>, .availableWhen = pass_auto_gate,
     .declareAvailable = never, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_gate_speed, .key = "PACGSpd", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::gate_speed>,
     .availableWhen = pass_gate_speed, .declareAvailable = never},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1A_gate_threshold_hard, .key = "PACGStp",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::gate_threshold_hard>,
     .availableWhen = pass_analog, .declareAvailable = analog, .hook = (low_special<kOff, 0.3f>),
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1_gate, .key = "PACGat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 524288, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gate>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected,
     .hook = (low_special<kOff, 0.3f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1A_DYNAMIC, .labels = {"Dynamic attack/release"},
     .payload = {.style = 1}, .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change, .key = "PACDwnDy",
     .name = "Maximum dynamic attack/release speed adjustment",
     .labels = {"Max dynamic attack/release adjustment|factor %.2f", "Max dynamic adjustment|%.2fx"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 8, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>,
     .availableWhen = pass_analog, .declareAvailable = analog, .hook = dynamic_change_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_fast, .key = "PACADF",
     .name = "Dynamic attack/release speed prefer slow moving", .labels = {"Reduce fast movements|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 8, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>,
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_slow, .key = "PACADS",
     .name = "Dynamic attack/release speed dislike slow moving", .labels = {"Reduce slow movements|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 8, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>,
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic, .hook = speed_changes_taken,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast,
     .key = "PACARF", .name = "Override relative attack/release speedup",
     .labels = {"Max speedup|x%.2f", "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>,
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic, .hook = relative_override_declared<true>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow,
     .key = "PACARS", .name = "Override relative attack/release slowdown",
     .labels = {"Max slowdown|/%.2f", "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>,
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic,
     .hook = relative_override_declared<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_FEEDBACK1A, .labels = {"Detection"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Enum, .id = PARAM_Singleband1_DetectionType, .key = "PACDete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engine = core_field<&BandRecord::DetectionType>, .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     .hook = detection_declared,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_peak_mode, .key = "PACPeak", .name = "Peak mode",
     .labels = {"Peak mode|%.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 50, .resolution = 128, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::peak_mode>, .availableWhen = pass_analog_peak_mode,
     .declareAvailable = analog_peak_mode, .hook = (low_special<kOff, 1.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_itu1770_bass, .key = "PACB177B", .name = "ITU-BS.1770 Bass",
     .labels = {"ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s", "ITU Bass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::itu1770_bass>, .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_itu1770_head, .key = "PACB177H", .name = "ITU-BS.1770 Head",
     .labels = {"ITU-BS.1770 Head|%s", "ITU1770 Head|%s", "ITU Head|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::itu1770_head>, .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1A_feedback_pow2, .key = "PACFB2", .name = "Feedback^2",
     .labels = {"Feedback\xC2\xB2|%s", "^2|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::feedback_pow2>, .availableWhen = pass_analog,
     .declareAvailable = analog, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_feedback, .key = "PACFB", .name = "Feedback",
     .labels = {"Feedback|%.0f%%", "Feedback|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::feedback>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_lowpass_filter_start, .key = "PACLPFS",
     .name = "Lowpass Filter frequency", .labels = {"Lowpass below|%.0f"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 65536, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::lowpass_filter_start>,
     .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_lookahead, .key = "PACAhead", .name = "Lookahead (ms)",
     .labels = {"Lookahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::lookahead>, .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Int, .id = PARAM_Singleband1A_rms_size, .key = "PACRMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::rms_size>, .width = FieldWidth::Int32,
     .availableWhen = pass_analog, .declareAvailable = analog, .clamp = true},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_lookahead, .key = "PACLook", .name = "Look-ahead time",
     .labels = {"Look-ahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = digital_field<&BandDynamicsSettings::lookahead>, .availableWhen = pass_digital,
     .declareAvailable = digital},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1_RATIO, .labels = {"Behavior"}, .payload = {.style = 1},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO, .labels = {"Ratio"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband1_ratio, .key = "PACRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::ratio>,
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected, .hook = (high_special<kInfinite, 1000.0f>),
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband1A_ratio_max, .key = "PACRatM", .name = "Ratio Max",
     .labels = {"Max ratio|%.1f : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::ratio_max>,
     .availableWhen = pass_analog, .declareAvailable = analog, .hook = (high_special<kInfinite, 1000.0f>),
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_ratio_max_at, .key = "PACRaMP", .name = "Ratio Max position",
     .labels = {"Max ratio at|-%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::ratio_max_at>,
     .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1A_max_release_speedup, .key = "PACMRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::max_release_speedup>,
     .availableWhen = pass_analog_symmetric, .declareAvailable = analog_symmetric},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_covfefe, .key = "S1Covfef", .name = "RMS^2 release compensation",
     .labels = {"Big release acceleration|%.2f", "Big rel acc|%.2f", "Accel|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 3, .resolution = 10, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::covfefe>,
     .availableWhen = pass_analog_real_rms, .declareAvailable = analog_real_rms},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_rms_allow_fast_s_db_band0, .key = "S3AS",
     .name = "RMS^2 attack slowdown above", .labels = {"Sudden attack slowdown threshold|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 48, .resolution = 96, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::rms_allow_fast_s_db_band0>,
     .availableWhen = pass_analog_real_rms, .declareAvailable = legacy_real_rms},
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_window, .key = "PACWin", .name = "Window",
     .labels = {"Window|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1}, .initValue = 0,
     .engine = analog_field<&Compressor2Settings::window>, .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = (low_special<kOff, 0.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_channel_separation, .key = "PACChSe", .name = "Channel separation",
     .labels = {"Channel separation|%.0f%%", "Separation|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::channel_separation>, .availableWhen = pass_legacy,
     .declareAvailable = agc1_selected},
    {.cls = RowClass::Float, .id = PARAM_Singleband1A_channel_linking, .key = "PACChLi", .name = "Channel linking",
     .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::channel_linking>,
     .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = (high_special<kNone, 32.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1_NONSTANDARDATTACK, .labels = {"Non-standard attack"},
     .payload = {.style = 1}, .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_fast_attack_on, .key = "PACFAOn", .name = "Fast Attack enabled",
     .labels = {"Loud burst protection|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = digital_field<&BandDynamicsSettings::fast_attack_on>, .availableWhen = pass_digital,
     .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_fast_attack_ratio, .key = "PACFARat", .name = "Fast Attack Ratio",
     .labels = {"Level difference|%.2f", "Level diff|%.2f", "Lvl diff|%.2f"},
     .payload = {.decimals = 2, .minimum = 1.25, .maximum = 4, .resolution = 16, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_attack_ratio>,
     .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband1_fast_enable_minimum_drop, .key = "PACFMin",
     .name = "Loud burst minimum drop band 10",
     .labels = {"Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 16, .resolution = 64, .curve = 2, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_enable_minimum_drop>,
     .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_fast_attack_faster, .key = "PACFAttF", .name = "Fast Attack",
     .labels = {"Fast Attack|x%.2f ms"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1000, .resolution = 10000, .curve = 3, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_attack_faster>,
     .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_fast_release_faster, .key = "PACFRelF",
     .name = "Fast Release speedup", .labels = {"Release speedup|x%.2f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 500, .resolution = 2000, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_release_faster>,
     .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS1A, .labels = {"Non-standard release"},
     .payload = {.style = 1}, .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_dynamic_rise, .key = "PACDyRi", .name = "Dynamic release speed",
     .labels = {"Dynamic release|%.2f", "Dynamic release|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::dynamic_rise>, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_constant_to_1, .key = "PACDyR1", .name = "Dynamic release to 0 dB",
     .labels = {"Dynamic release to 0 dB|%.2f", "To 0 dB|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::constant_to_1>, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_TRADITIONAL1, .labels = {"Non-standard tweaks"},
     .payload = {.style = 1}, .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_RMS_block_size, .key = "PACRmsBS", .name = "RMS block size",
     .labels = {"RMS block size|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 40, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::RMS_block_size>,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_PEAK_base_value, .key = "PACPkBV", .name = "Peak smoothing",
     .labels = {"Peak smoothing|%.2f ms"},
     .payload = {.decimals = 2, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_base_value>,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Float, .id = PARAM_Singleband1_PEAK_bass_sensitivity, .key = "PACPkBS",
     .name = "Peak bass detection", .labels = {"Bass detection|%.0f Hz", "Bass|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 40, .maximum = 400, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_bass_sensitivity>, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Int, .id = PARAM_Singleband1_PEAK_bass_pow, .key = "PACPkBP", .name = "Smoothing bass power",
     .labels = {"Smooth Bass power|%d", "Bass pow|%d", "Pow|%d"},
     .payload = {.minimum = 0, .maximum = 5, .resolution = 10},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_bass_pow>,
     .width = FieldWidth::Int32, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    // The side-chain page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 4},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 3},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_peq_on, .key = "PACPeqOn", .name = "Peq On",
     .labels = {"Configurable sidechain|%s", "PEQ|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::peq_on>, .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Peq, .id = PARAM_Singleband1_peq, .key = "PACPEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = core_field<&BandRecord::peq>, .post = kPostTrackBypass, .webWidth = 300,
     .webHeight = 400},
};

// The shown conditions and the visible and enabled calls the rows do not carry.
constexpr PassRule with_id(int32_t id, PassRule r) {
    r.id = id;
    return r;
}
constexpr PassRule kFollowsLimit = {.id = 0, .shown = shown_regular_is<PARAM_Singleband1_clip>};
constexpr PassRule kBurstItem = {.id = 0, .shown = on_is<PARAM_Singleband1_fast_attack_on>, .visible = pass_digital};
const PassRule kPostAgcPassRules[] = {
    {.id = ID_OPEN_SINGLE_GEN1, .shown = heading_shown, .enabled = pass_legacy},
    {.id = PARAM_Singleband1_on, .shown = switch_shown},
    {.id = PARAM_Singleband1_diff, .shown = difference_shown},
    {.id = PARAM_Singleband1_hear, .shown = hear_shown},
    {.id = ID_Singleband1_OutBar, .shown = digital_meter_shown},
    {.id = ID_Singleband1_OutBar2, .shown = analog_meter_shown},
    {.id = PARAM_Singleband1A_attackResistance_AutoFix, .visible = pass_analog, .enabled = pass_analog},
    {.id = PARAM_Singleband1A_attackSpeedLetThrough,
     .shown = shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>},
    {.id = PARAM_Singleband1A_attack_oil_temperature_rise_speed,
     .shown = shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>},
    with_id(PARAM_Singleband1A_limit_speed, kFollowsLimit),
    with_id(PARAM_Singleband1A_limit_before_compress, kFollowsLimit),
    {.id = ID_OPEN_SINGLEBAND1A_MORE_LIMITER, .shown = shown_regular_is<PARAM_Singleband1_clip>,
     .enabled = pass_limiter},
    with_id(PARAM_Singleband1A_legacy_limiter, kFollowsLimit),
    {.id = PARAM_Singleband1A_releaseResistance_AutoFix, .visible = pass_analog, .enabled = pass_analog},
    {.id = PARAM_Singleband1A_releaseSpeedLetThrough,
     .shown = shown_regular_is<PARAM_Singleband1A_releaseSpeedThreshold>},
    {.id = PARAM_Singleband1A_release_oil_temperature_rise_speed,
     .shown = shown_regular_is<PARAM_Singleband1A_releaseSpeedThreshold>},
    {.id = PARAM_Singleband1A_max_gate_speed, .shown = auto_gate_shown},
    {.id = PARAM_Singleband1A_gate_speed, .shown = gate_speed_shown},
    {.id = PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_fast,
     .shown = shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast>},
    {.id = PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_slow,
     .shown = shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow>},
    {.id = PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast,
     .shown = shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change>},
    {.id = PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow,
     .shown = shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change>},
    {.id = PARAM_Singleband1_feedback, .shown = feedback_shown},
    {.id = PARAM_Singleband1A_rms_size, .shown = detection_shown<5, 6, 9>},
    {.id = PARAM_Singleband1A_ratio_max_at, .shown = ratio_position_shown},
    {.id = PARAM_Singleband1A_max_release_speedup, .shown = detection_shown<8, 9, 10>},
    {.id = PARAM_Singleband1A_covfefe, .shown = detection_shown<5, 6>},
    {.id = PARAM_Singleband1A_rms_allow_fast_s_db_band0, .shown = detection_shown<5, 6>},
    with_id(PARAM_Singleband1_fast_attack_ratio, kBurstItem),
    with_id(PARAM_Singleband1_fast_enable_minimum_drop, kBurstItem),
    with_id(PARAM_Singleband1_fast_attack_faster, kBurstItem),
    with_id(PARAM_Singleband1_fast_release_faster, kBurstItem),
    {.id = PARAM_Singleband1_RMS_block_size, .shown = block_size_shown},
    {.id = PARAM_Singleband1_PEAK_base_value, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband1_PEAK_bass_sensitivity, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband1_PEAK_bass_pow, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband1_peq, .shown = on_is<PARAM_Singleband1_peq_on>},
};
const auto kPostAgcRowsWalked = with_pass_rules(kPostAgcRows, kPostAgcPassRules, shown_on);

constexpr RowSpan kPostAgcSpans[] = {{kPostAgcRows, std::size(kPostAgcRows)}};
static_assert(row_ids_unique(kPostAgcSpans), "two post-AGC compressor rows declare one identifier");
static_assert(row_keys_unique(kPostAgcSpans), "two post-AGC compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kPostAgcSpans), "two saved post-AGC compressor items share a long name");
static_assert(row_hears_unsaved(kPostAgcSpans), "a Hear switch of the post-AGC compressor rows would be saved");

}  // namespace

const SectionTable kPostAgcCompressorTable{"post-AGC compressor", kPostAgcRowsWalked.data(),
                                           static_cast<int>(kPostAgcRowsWalked.size())};
