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
#include "settings/declarations/agc_row_macros.h"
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

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr uint32_t kDeclareAndPasses = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore);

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

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

constexpr CompressorKind kPostAgcKind{PARAM_Singleband1_Type12, PARAM_Singleband1_downspeed, PARAM_Singleband1_upspeed,
                                   PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband1A; }};

// Engine fields: the band record both engines read, the digital engine's detector record and
// the analog engine's compressor record.
#define CORE_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband1Band.member; }
#define DIGITAL_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband1.member; }
#define ANALOG_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband1A.member; }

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
constexpr bool analog_symmetric(const BuildContext& c, int, int) { return c.Flag(kAnalog) && detection_in(c, {8, 9, 10}); }
constexpr bool analog_real_rms(const BuildContext& c, int, int) { return c.Flag(kAnalog) && detection_in(c, {5, 6}); }
// Available with either engine: the same condition as its neighbours' but for the engine.
constexpr bool legacy_real_rms(const BuildContext& c, int, int) { return c.Flag(kBuildAgc1) && detection_in(c, {5, 6}); }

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
bool pass_analog_peak_mode(ParSet& set, Param& item) { return pass_analog(set, item) && !detection_is(set, {0, 7, 10}); }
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
    set.build.factors[kSpeedFactor] = 1.0 / std::max(0.01, static_cast<double>(current_float(set, PARAM_Singleband1_TotalMultiplier)));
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
#define HEAD_PASS(ident, caption, predicate, condition)                                                 \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1},                  \
     .availableWhen = condition, .declareAvailable = predicate}
#define METER(ident, name)                                                                               \
    .cls = RowClass::DisplayTwo, .id = ident,                                                           \
    .payload = {.secondAt = meter_record<name, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,         \
                .peakMode = false, .color = 19, .shortText = "", .extra = 4},                             \
    .engineAt = meter_record<name, false>

constexpr SectionRow kPostAgcRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND1, .labels = {"Compressor"}, .payload = {.level = 3},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected, .section = &kPostAgcSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN1, .labels = {"Post Agc Compressor"}, .payload = {.style = 1},
     .declareEnabled = agc1_selected},
    {AGC_SWITCH(PARAM_Singleband1_on, "PACEnab", "Enabled", 1, "Compressor|%s"), .engine = [](Common& c) -> void* {
         return reinterpret_cast<uint8_t*>(&sub(c).singleband1Band.ints[0]);
     }},
    {AGC_SWITCH(PARAM_Singleband1_diff, "PACDiff", "Difference", 0, "Difference|%s"),
     .engine = [](Common& c) -> void* { return &sub(c).difference.singleband1; }, .post = kPostEnabledFollowsShown},
    {AGC_SWITCH(PARAM_Singleband1_hear, "PACHear", "Hear", 0, "Hear|%s"),
     .engine = [](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearPostAgcCompressor]; },
     .post = kPostHear},
    {.cls = RowClass::Enum, .id = PARAM_Singleband1_Type12, .key = "PA12", .name = "Compressor Type",
     .labels = {"Compressor type|%s", "Type|%s"}, .payload = {.resolution = 20, .options = kTypeOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = DIGITAL_FIELD(kind), .deprecated = true, AGC_ON_DECLARE(type_declared)},
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_MORE_ATTACK, "More attack settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_MORE_RELEASE, "More release settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_MORE_THRESHOLD, "More threshold settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_MORE_DYNAMIC, "More dynamic attack/release settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_MORE_COMPATIBILITY, "More gate settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND1A_GATE_SPEED, "More gate settings"),
    AGC_HEAD(ID_OPEN_SINGLE1_MORE_DETECTION, "More behavior settings"),
    HEAD_PASS(ID_OPEN_SINGLEBAND1_QUICKADJUST, "Quick adjust", agc1_selected, pass_legacy),
    {AGC_FLOAT(PARAM_Singleband1_TotalMultiplier, "Si1Aggr", "Aggressiveness", "Hotter|%c %.1f"),
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = CORE_FIELD(gains[1]), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {METER(ID_Singleband1_OutBar, kDigitalMeter), .post = kPostTrackBypass | kPostEnabledFollowsShown,
     AGC_ON_DECLARE(lock_visibility)},
    {METER(ID_Singleband1_OutBar2, kAnalogMeter), .post = kPostTrackBypass | kPostEnabledFollowsShown,
     AGC_ON_DECLARE(lock_visibility)},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN1_SETTINGS, .labels = {"Compressor settings"},
     .payload = {.style = 1}, .availableWhen = pass_legacy, .declareAvailable = agc1_selected, .hook = settings_heading_declared, .hookModes = kDeclareAndPasses},
    HEAD_PASS(ID_OPEN_SINGLE_SPEEDS1, "Levels", agc1_selected, pass_legacy),
    HEAD_PASS(ID_OPEN_SINGLE_OTHER, "Other settings", agc1_selected, pass_legacy),
    {AGC_FLOAT_DB(PARAM_Singleband1_threshold, "PACThre", "Relative threshold level", "Relative threshold level|%.1f dB"),
     AGC_DB_COLS(0.088388346, 6, 16, 2, 1, 1, 1), .engine = CORE_FIELD(threshold), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     AGC_ON_DECLARE(display_scale<2.825f>)},
    {AGC_FLOAT_DB(PARAM_Singleband1A_threshold_stop, "PACThrS", "Relative stop threshold level",
              "Relative stop threshold|%.1f dB"),
     AGC_DB_COLS(0, 131072, 16, 2, 1, 1, 1), .engine = ANALOG_FIELD(threshold_stop), .availableWhen = pass_analog, .declareAvailable = analog,
     AGC_ON_DECLARE(stop_threshold_declared)},
    {AGC_FLOAT(PARAM_Singleband1_knee, "PACKnee", "Knee", "Knee|%.1f dB"), AGC_COLS(0, 32, 100, 1, 1, 1),
     .engine = CORE_FIELD(knee), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    HEAD_PASS(ID_OPEN_SINGLE_ATTACK1A, "Attack", agc1_selected, pass_legacy),
    {AGC_FLOAT(PARAM_Singleband1_downspeed, "PACDwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms"),
     AGC_COLS(0.5, 5000, 10000, 3, 0x11ffffff, 1), .engine = CORE_FIELD(downspeed), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     AGC_ON_DECLARE(display_scale<0.25f>)},
    {AGC_FLOAT(PARAM_Singleband1A_attackSpeedThreshold, "PACMAS", "Max Attack Speed", "Max attack speed|%.3f dB/s"),
     AGC_COLS(0.0001, 50, 32768, 5, 1, 1), .engine = ANALOG_FIELD(attackSpeedThreshold), .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = attack_limit_declared, .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_Singleband1A_attackResistance_AutoFix, "PACSlAuA", "Auto Fix Attack Shape", 0, "Auto compensate|%s",
            "Auto Shape|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(attackResistance_AutoFix), .deprecated = true, .declareEnabled = analog,
     .declareVisible = analog},
    {AGC_FLOAT(PARAM_Singleband1A_attackResistance, "PACNSloA", "Attack Shape", "Attack Shape|%4.1f", "Shape|%4.1f"),
     AGC_COLS(0.25, 500, 16384, 8, 0, 1), .engine = ANALOG_FIELD(attackResistance), .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_attackResistance_AutoFix, 0>, .hookModes = kDeclareAndPasses},
    // Available with the permitted state of the maximum speed (where the release side tests its value).
    {AGC_FLOAT(PARAM_Singleband1A_attackSpeedLetThrough, "S1ASlow", "Attack Oil Temperature Effect",
           "Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"),
     AGC_COLS(0, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(attackSpeedLetThrough), .availableWhen = pass_analog_attack_limit, .declareAvailable = analog_attack_limit},
    {AGC_FLOAT(PARAM_Singleband1A_attack_oil_temperature_rise_speed, "PACATSpd", "Attack Oil Temperature Rise Speed",
           "Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"),
     AGC_COLS(0, 1, 1, 30, 3, 1), .engine = ANALOG_FIELD(attack_oil_temperature_rise_speed),
     .availableWhen = pass_analog_attack_limit, .declareAvailable = analog_attack_limit},
    {AGC_FLOAT(PARAM_Singleband1_attack_gamma, "PACAtGa", "Attack Gamma", "Attack Gamma|%.2f"), AGC_COLS(0.5, 5, 32, 1, 2, 1),
     .engine = DIGITAL_FIELD(attack_gamma), .availableWhen = pass_digital, .declareAvailable = digital},
    // Kept out of files and the engine: always 0.
    {.cls = RowClass::Bool, .id = PARAM_Singleband1_attack_compatibility_mode, .key = "PACAtCo",
     .name = "Attack compatibility mode",
     .labels = {"7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s"},
     .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved,
     AGC_ON_DECLARE(attack_compatibility_declared)},
    {AGC_FLOAT(PARAM_Singleband1A_peak_mode_attack_speedup, "PACFastA", "Speedup start of attack",
           "Start attack immediately|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = ANALOG_FIELD(peak_mode_attack_speedup), .availableWhen = pass_analog, .declareAvailable = analog,
     AGC_ON_DECLARE(attack_start_declared)},
    HEAD_PASS(ID_OPEN_SINGLE_LIMIT1A, "Limit", agc1_selected, pass_legacy),
    {AGC_FLOAT_DB(PARAM_Singleband1_clip, "PACLim", "Limit level", "Limiter|%+.1f dB"),
     AGC_DB_COLS(4096, 262144, 33554432, 5, 32768, 1, 1), .engine = CORE_FIELD(clip), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     AGC_ON_DECLARE(limit_declared)},
    {AGC_FLOAT(PARAM_Singleband1A_limit_speed, "S1LTIME", "Limit speed", "Limit time|%.1f$ ms"), AGC_COLS(0.1, 50, 1000, 2, 1, 1),
     .engine = ANALOG_FIELD(limit_speed), .availableWhen = pass_analog, .declareAvailable = analog},
    {AGC_FLOAT(PARAM_Singleband1_limiter_attack_distortion, "Si1LimD", "Limiter attack distortion",
           "Limiter distortion|%.1f%%", "Lim distort|%.1f%%"),
     AGC_COLS(0.002, 0.2, 1, 1, 1, 100), .engine = DIGITAL_FIELD(limiter_attack_distortion), .webWidth = 50,
     .availableWhen = pass_digital, .declareEnabled = digital, .declareVisible = digital},
    {AGC_FLOAT(PARAM_Singleband1_clip_release, "PACLimRl", "Limiter Maximum Release (time to rise 10 dB in ms)",
           "Override limiter release|%+.2f ms"),
     AGC_COLS(0.001, 500, 1000000, 2, 0, 1), .engine = DIGITAL_FIELD(clip_release), .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_SWITCH(PARAM_Singleband1A_limit_before_compress, "S1LBC", "Limit before compress", 0, "Limit before compress|%s",
            "Before compress|%s", "Before|%s"),
     .engine = CORE_FIELD(limit_before_compress), .availableWhen = pass_limiter, .declareAvailable = limiter},
    AGC_HEAD_IF(ID_OPEN_SINGLEBAND1A_MORE_LIMITER, "More limiter settings", declareEnabled, limiter),
    {.cls = RowClass::Enum, .id = PARAM_Singleband1A_legacy_limiter, .key = "S1LEGLIM", .name = "Legacy limiter",
     .labels = {"Limit type|%s"}, .payload = {.resolution = 16, .options = kCompressorLimiterTypes, .optionCount = 3},
     .init = InitSource::Engine, .engine = ANALOG_FIELD(legacy_limiter), .availableWhen = pass_analog, .declareAvailable = analog},
    HEAD_PASS(ID_OPEN_SINGLE_RELEASE1A, "Release", agc1_selected, pass_legacy),
    {AGC_FLOAT(PARAM_Singleband1_upspeed, "PACUps", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms"),
     AGC_COLS(0.3125, 5000, 1000000, 8, 0x11ffffff, 1), .engine = CORE_FIELD(upspeed), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     .hook = release_declared, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband1A_releaseSpeedThreshold, "S1RThres", "Max Release Speed", "Max release speed|%.3f dB/s",
           "Max Rel Speed|%.3f dB/s"),
     AGC_COLS(0.0001, 50, 32768, 5, 1, 1), .engine = ANALOG_FIELD(releaseSpeedThreshold), .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = release_limit_declared, .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_Singleband1A_releaseResistance_AutoFix, "PACSlAuR", "Auto Fix Release Shape", 0, "Auto compensate|%s",
            "Auto Shape|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(releaseResistance_AutoFix), .deprecated = true, .declareEnabled = analog,
     .declareVisible = analog},
    {AGC_FLOAT(PARAM_Singleband1A_releaseResistance, "S1NSlowR", "Release Shape", "Release Shape|%4.1f"),
     AGC_COLS(0.25, 500, 16384, 8, 0, 1), .engine = ANALOG_FIELD(releaseResistance), .availableWhen = pass_analog, .declareAvailable = analog,
     .hook = auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_releaseResistance_AutoFix, 1>, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband1A_releaseSpeedLetThrough, "S1RSlow", "Release Oil Temperature Effect",
           "Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"),
     AGC_COLS(0, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(releaseSpeedLetThrough),
     .availableWhen = pass_analog_release_limit, .declareAvailable = analog_release_limit},
    {AGC_FLOAT(PARAM_Singleband1A_release_oil_temperature_rise_speed, "S1RTSpd", "Release Oil Temperature Rise Speed",
           "Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"),
     AGC_COLS(0, 1, 1, 30, 3, 1), .engine = ANALOG_FIELD(release_oil_temperature_rise_speed),
     .availableWhen = pass_analog_release_limit, .declareAvailable = analog_release_limit},
    {AGC_FLOAT(PARAM_Singleband1A_nonlinearRelease, "S1RNonL", "Exponential Release", "Exponential Release|%.0f %%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = ANALOG_FIELD(nonlinearRelease), .availableWhen = pass_analog, .declareAvailable = analog},
    {AGC_FLOAT(PARAM_Singleband1_brake, "PACBrak", "Soft release start", "Release hold|%.2f ms"),
     AGC_COLS(0, 1000, 10000, 3, 1, 1), .engine = DIGITAL_FIELD(brake), .availableWhen = pass_digital, .declareAvailable = digital,
     .hook = soft_release_declared, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband1_release_gamma, "PACRlGa", "Release Gamma", "Release Gamma|%.2f"),
     AGC_COLS(0.5, 10, 32, 1, 2, 1), .engine = DIGITAL_FIELD(release_gamma), .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_up_travel_factor, "PACUpTr", "Inertia", "Release Inertia|%.2f", "Rel Inertia|%.2f",
           "R.Inertia|%.2f"),
     AGC_COLS(0, 2, 32, 1, 2, 1), .engine = DIGITAL_FIELD(up_travel_factor), .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_continuous_release, "PACSpri", "Gass mode", "Continuous Release|%.0f%%",
           "Cont.Rel|%.0f%%", "C.Rel|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = DIGITAL_FIELD(continuous_release), .availableWhen = pass_digital, .declareAvailable = digital},
    HEAD_PASS(ID_OPEN_SINGLE_GATE1A, "Release Gate", agc1_selected, pass_legacy),
    {AGC_SWITCH(PARAM_Singleband1A_max_gate_speed, "PACGSpM", "Release Gate Speed follow RMS", 0, "Auto gate speed|%s",
            "Auto speed|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(max_gate_speed), .availableWhen = pass_auto_gate, .declareAvailable = never, AGC_ON_DECLARE(switch_loaded_at<false>)},
    {AGC_FLOAT(PARAM_Singleband1A_gate_speed, "PACGSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f"),
     AGC_COLS(1, 20, 100, 1, 1, 1), .engine = ANALOG_FIELD(gate_speed), .availableWhen = pass_gate_speed, .declareAvailable = never},
    {AGC_FLOAT_DB(PARAM_Singleband1A_gate_threshold_hard, "PACGStp", "Release Gate Stop", "Gate freeze|%+.1f dB"),
     AGC_DB_COLS(0, 32768, 33554432, 5, 32768, 1, 1), .engine = ANALOG_FIELD(gate_threshold_hard),
     .availableWhen = pass_analog, .declareAvailable = analog, AGC_ON_DECLARE((low_special<kOff, 0.3f>))},
    {AGC_FLOAT_DB(PARAM_Singleband1_gate, "PACGat", "Gate level", "Gate slowdown|%+.1f dB"),
     AGC_DB_COLS(0, 32768, 524288, 5, 32768, 1, 1), .engine = CORE_FIELD(gate), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     AGC_ON_DECLARE((low_special<kOff, 0.3f>))},
    HEAD_PASS(ID_OPEN_SINGLE1A_DYNAMIC, "Dynamic attack/release", analog, pass_analog),
    {AGC_FLOAT(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change, "PACDwnDy",
           "Maximum dynamic attack/release speed adjustment", "Max dynamic attack/release adjustment|factor %.2f",
           "Max dynamic adjustment|%.2fx"),
     AGC_COLS(1, 8, 100, 1, 2, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change),
     .availableWhen = pass_analog, .declareAvailable = analog, AGC_ON_DECLARE(dynamic_change_declared)},
    {AGC_FLOAT(PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_fast, "PACADF",
           "Dynamic attack/release speed prefer slow moving", "Reduce fast movements|%.1f dB"),
     AGC_COLS(0, 8, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_threshold_fast),
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic},
    {AGC_FLOAT(PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_slow, "PACADS",
           "Dynamic attack/release speed dislike slow moving", "Reduce slow movements|%.1f dB"),
     AGC_COLS(0, 8, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_threshold_slow),
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic, .hook = speed_changes_taken, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast, "PACARF",
           "Override relative attack/release speedup", "Max speedup|x%.2f",
           "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)"),
     AGC_COLS(0, 2, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change_rel_fast),
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic, .hook = relative_override_declared<true>, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow, "PACARS",
           "Override relative attack/release slowdown", "Max slowdown|/%.2f",
           "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)"),
     AGC_COLS(0, 2, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change_rel_slow),
     .availableWhen = pass_analog_dynamic, .declareAvailable = analog_dynamic, .hook = relative_override_declared<false>, .hookModes = kDeclareAndPasses},
    HEAD_PASS(ID_OPEN_SINGLE_FEEDBACK1A, "Detection", agc1_selected, pass_legacy),
    {.cls = RowClass::Enum, .id = PARAM_Singleband1_DetectionType, .key = "PACDete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engine = CORE_FIELD(DetectionType), .availableWhen = pass_legacy, .declareAvailable = agc1_selected,
     .hook = detection_declared, .hookModes = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore)},
    {AGC_FLOAT(PARAM_Singleband1A_peak_mode, "PACPeak", "Peak mode", "Peak mode|%.1f"), AGC_COLS(1, 50, 128, 1, 1, 1),
     .engine = ANALOG_FIELD(peak_mode), .availableWhen = pass_analog_peak_mode, .declareAvailable = analog_peak_mode, AGC_ON_DECLARE((low_special<kOff, 1.0f>))},
    {AGC_SWITCH(PARAM_Singleband1_itu1770_bass, "PACB177B", "ITU-BS.1770 Bass", 0, "ITU-BS.1770 Bass|%s",
            "ITU1770 Bass|%s", "ITU Bass|%s"),
     .engine = CORE_FIELD(itu1770_bass), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {AGC_SWITCH(PARAM_Singleband1_itu1770_head, "PACB177H", "ITU-BS.1770 Head", 0, "ITU-BS.1770 Head|%s",
            "ITU1770 Head|%s", "ITU Head|%s"),
     .engine = CORE_FIELD(itu1770_head), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {AGC_SWITCH(PARAM_Singleband1A_feedback_pow2, "PACFB2", "Feedback^2", 0, "Feedback\xC2\xB2|%s", "^2|%s"),
     .engine = ANALOG_FIELD(feedback_pow2), .availableWhen = pass_analog, .declareAvailable = analog, AGC_ON_DECLARE(switch_loaded_at<false>)},
    {AGC_FLOAT(PARAM_Singleband1_feedback, "PACFB", "Feedback", "Feedback|%.0f%%", "Feedback|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = CORE_FIELD(feedback), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {AGC_FLOAT(PARAM_Singleband1A_lowpass_filter_start, "PACLPFS", "Lowpass Filter frequency", "Lowpass below|%.0f"),
     AGC_COLS(10, 24000, 65536, 2, -1, 1), .engine = ANALOG_FIELD(lowpass_filter_start), .availableWhen = pass_analog, .declareAvailable = analog},
    {AGC_FLOAT(PARAM_Singleband1A_lookahead, "PACAhead", "Lookahead (ms)", "Lookahead|%.1f ms"), AGC_COLS(0, 5, 100, 1, 1, 1),
     .engine = ANALOG_FIELD(lookahead), .availableWhen = pass_analog, .declareAvailable = analog},
    {.cls = RowClass::Int, .id = PARAM_Singleband1A_rms_size, .key = "PACRMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = ANALOG_FIELD(rms_size), .width = FieldWidth::Int32,
     .availableWhen = pass_analog, .declareAvailable = analog, .clamp = true},
    {AGC_FLOAT(PARAM_Singleband1_lookahead, "PACLook", "Look-ahead time", "Look-ahead|%.1f ms"), AGC_COLS(0, 4, 100, 1, 1, 1),
     .engine = DIGITAL_FIELD(lookahead), .availableWhen = pass_digital, .declareAvailable = digital},
    HEAD_PASS(ID_OPEN_SINGLE1_RATIO, "Behavior", agc1_selected, pass_legacy),
    AGC_HEAD(ID_OPEN_SINGLE_RATIO, "Ratio"),
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband1_ratio, .key = "PACRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"}, AGC_COLS(1, 1000, 10000, 5, 0x11000000, 1), .engine = CORE_FIELD(ratio),
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected, AGC_ON_DECLARE((high_special<kInfinite, 1000.0f>))},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband1A_ratio_max, .key = "PACRatM", .name = "Ratio Max",
     .labels = {"Max ratio|%.1f : 1"}, AGC_COLS(1, 1000, 10000, 5, 0x11000000, 1), .engine = ANALOG_FIELD(ratio_max),
     .availableWhen = pass_analog, .declareAvailable = analog, AGC_ON_DECLARE((high_special<kInfinite, 1000.0f>))},
    {AGC_FLOAT(PARAM_Singleband1A_ratio_max_at, "PACRaMP", "Ratio Max position", "Max ratio at|-%.1f dB"),
     AGC_COLS(0, 24, 96, 1, 1, 1), .engine = ANALOG_FIELD(ratio_max_at), .availableWhen = pass_analog, .declareAvailable = analog},
    {AGC_FLOAT_DB(PARAM_Singleband1A_max_release_speedup, "PACMRS", "Symmetry: Relative release distance",
              "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"),
     AGC_DB_COLS(0, 1, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(max_release_speedup),
     .availableWhen = pass_analog_symmetric, .declareAvailable = analog_symmetric},
    {AGC_FLOAT(PARAM_Singleband1A_covfefe, "S1Covfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
           "Big rel acc|%.2f", "Accel|%.2f"),
     AGC_COLS(0, 3, 10, 1, 2, 1), .engine = ANALOG_FIELD(covfefe), .availableWhen = pass_analog_real_rms, .declareAvailable = analog_real_rms},
    {AGC_FLOAT(PARAM_Singleband1A_rms_allow_fast_s_db_band0, "S3AS", "RMS^2 attack slowdown above",
           "Sudden attack slowdown threshold|%.1f dB"),
     AGC_COLS(0, 48, 96, 1, 1, 1), .engine = ANALOG_FIELD(rms_allow_fast_s_db_band0), .availableWhen = pass_analog_real_rms, .declareAvailable = legacy_real_rms},
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    {AGC_FLOAT(PARAM_Singleband1A_window, "PACWin", "Window", "Window|%.1f dB"),
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1}, .initValue = 0,
     .engine = ANALOG_FIELD(window), .availableWhen = pass_analog, .declareAvailable = analog, AGC_ON_DECLARE((low_special<kOff, 0.0f>))},
    {AGC_FLOAT(PARAM_Singleband1_channel_separation, "PACChSe", "Channel separation", "Channel separation|%.0f%%",
           "Separation|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = CORE_FIELD(channel_separation), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {AGC_FLOAT(PARAM_Singleband1A_channel_linking, "PACChLi", "Channel linking", "Channel linking|%.1f dB",
           "Linking|%.1f dB"),
     AGC_COLS(0, 32, 100, 1, 1, 1), .engine = ANALOG_FIELD(channel_linking), .availableWhen = pass_analog, .declareAvailable = analog,
     AGC_ON_DECLARE((high_special<kNone, 32.0f>))},
    HEAD_PASS(ID_OPEN_SINGLE1_NONSTANDARDATTACK, "Non-standard attack", digital, pass_digital),
    {AGC_SWITCH(PARAM_Singleband1_fast_attack_on, "PACFAOn", "Fast Attack enabled", 0, "Loud burst protection|%s"),
     .engine = DIGITAL_FIELD(fast_attack_on), .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_fast_attack_ratio, "PACFARat", "Fast Attack Ratio", "Level difference|%.2f",
           "Level diff|%.2f", "Lvl diff|%.2f"),
     AGC_COLS(1.25, 4, 16, 2, 2, 1), .engine = DIGITAL_FIELD(fast_attack_ratio), .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {AGC_FLOAT_DB(PARAM_Singleband1_fast_enable_minimum_drop, "PACFMin", "Loud burst minimum drop band 10",
              "Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f"),
     AGC_DB_COLS(1, 16, 64, 2, 1, 2, 1), .engine = DIGITAL_FIELD(fast_enable_minimum_drop), .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {AGC_FLOAT(PARAM_Singleband1_fast_attack_faster, "PACFAttF", "Fast Attack", "Fast Attack|x%.2f ms"),
     AGC_COLS(0, 1000, 10000, 3, 2, 1), .engine = DIGITAL_FIELD(fast_attack_faster), .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    {AGC_FLOAT(PARAM_Singleband1_fast_release_faster, "PACFRelF", "Fast Release speedup", "Release speedup|x%.2f"),
     AGC_COLS(1, 500, 2000, 8, 1, 1), .engine = DIGITAL_FIELD(fast_release_faster), .post = kPostEnabledFollowsShown,
     .webWidth = 50, .declareVisible = digital},
    HEAD_PASS(ID_OPEN_SINGLE_SPEEDS1A, "Non-standard release", digital, pass_digital),
    {AGC_FLOAT(PARAM_Singleband1_dynamic_rise, "PACDyRi", "Dynamic release speed", "Dynamic release|%.2f",
           "Dynamic release|%.2f"),
     AGC_COLS(0, 1, 1, 1, 2, 1), .engine = DIGITAL_FIELD(dynamic_rise), .webWidth = 50, .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_constant_to_1, "PACDyR1", "Dynamic release to 0 dB", "Dynamic release to 0 dB|%.2f",
           "To 0 dB|%.2f"),
     AGC_COLS(0, 1, 1, 1, 2, 1), .engine = DIGITAL_FIELD(constant_to_1), .webWidth = 50, .availableWhen = pass_digital, .declareAvailable = digital},
    HEAD_PASS(ID_OPEN_SINGLE_TRADITIONAL1, "Non-standard tweaks", digital, pass_digital),
    {AGC_FLOAT(PARAM_Singleband1_RMS_block_size, "PACRmsBS", "RMS block size", "RMS block size|%.1f ms"),
     AGC_COLS(0.1, 40, 1000, 1, 1, 1), .engine = DIGITAL_FIELD(RMS_block_size), .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_PEAK_base_value, "PACPkBV", "Peak smoothing", "Peak smoothing|%.2f ms"),
     AGC_COLS(0.1, 10, 100, 1, 2, 1), .engine = DIGITAL_FIELD(PEAK_base_value), .availableWhen = pass_digital, .declareAvailable = digital},
    {AGC_FLOAT(PARAM_Singleband1_PEAK_bass_sensitivity, "PACPkBS", "Peak bass detection", "Bass detection|%.0f Hz",
           "Bass|%.0f Hz"),
     AGC_COLS(40, 400, 1, 1, 0, 1), .engine = DIGITAL_FIELD(PEAK_bass_sensitivity), .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    {.cls = RowClass::Int, .id = PARAM_Singleband1_PEAK_bass_pow, .key = "PACPkBP", .name = "Smoothing bass power",
     .labels = {"Smooth Bass power|%d", "Bass pow|%d", "Pow|%d"}, .payload = {.minimum = 0, .maximum = 5, .resolution = 10},
     .init = InitSource::Engine, .engine = DIGITAL_FIELD(PEAK_bass_pow), .width = FieldWidth::Int32, .webWidth = 50,
     .availableWhen = pass_digital, .declareAvailable = digital},
    // The side-chain page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 4},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE1_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 3},
     .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {AGC_SWITCH(PARAM_Singleband1_peq_on, "PACPeqOn", "Peq On", 0, "Configurable sidechain|%s", "PEQ|%s"),
     .engine = CORE_FIELD(peq_on), .availableWhen = pass_legacy, .declareAvailable = agc1_selected},
    {.cls = RowClass::Peq, .id = PARAM_Singleband1_peq, .key = "PACPEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = CORE_FIELD(peq), .post = kPostTrackBypass, .webWidth = 300,
     .webHeight = 400},
};
#undef HEAD_PASS
#undef METER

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
    {.id = PARAM_Singleband1A_attackSpeedLetThrough, .shown = shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>},
    {.id = PARAM_Singleband1A_attack_oil_temperature_rise_speed,
     .shown = shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>},
    with_id(PARAM_Singleband1A_limit_speed, kFollowsLimit),
    with_id(PARAM_Singleband1A_limit_before_compress, kFollowsLimit),
    {.id = ID_OPEN_SINGLEBAND1A_MORE_LIMITER, .shown = shown_regular_is<PARAM_Singleband1_clip>, .enabled = pass_limiter},
    with_id(PARAM_Singleband1A_legacy_limiter, kFollowsLimit),
    {.id = PARAM_Singleband1A_releaseResistance_AutoFix, .visible = pass_analog, .enabled = pass_analog},
    {.id = PARAM_Singleband1A_releaseSpeedLetThrough, .shown = shown_regular_is<PARAM_Singleband1A_releaseSpeedThreshold>},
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
#undef CORE_FIELD
#undef DIGITAL_FIELD
#undef ANALOG_FIELD

constexpr RowSpan kPostAgcSpans[] = {{kPostAgcRows, std::size(kPostAgcRows)}};
static_assert(row_ids_unique(kPostAgcSpans), "two post-AGC compressor rows declare one identifier");
static_assert(row_keys_unique(kPostAgcSpans), "two post-AGC compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kPostAgcSpans), "two saved post-AGC compressor items share a long name");
static_assert(row_hears_unsaved(kPostAgcSpans), "a Hear switch of the post-AGC compressor rows would be saved");

}  // namespace

const SectionTable kPostAgcCompressorTable{"post-AGC compressor", kPostAgcRowsWalked.data(),
                                           static_cast<int>(kPostAgcRowsWalked.size())};
