// The processing builder's wideband compressor pages as rows: the last dynamics stage before the
// clippers, in its two engines ("Digital", the old detector record, and "Analog", the newer
// compressor record; both read the shared band record), its side-chain page, and the older
// wideband gain rider's page, kept for old settings. The engine selected when the tree is built
// decides which items are available; passes 3 and 4 make the same calls from current values.
// Settings-file sections "Singleband Compressor 2" and "Singleband Compressor".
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
#include "platform/published_record.h"
#include "settings/declarations/agc_row_macros.h"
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

const ParamNames kWidebandSection = section_record("Singleband Compressor 2");
const ParamNames kOldWidebandSection = section_record("Singleband Compressor");

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr uint32_t kDeclareAndPasses = kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore);

// Flags and values of the builder's context that this page sets before its rows read them.
constexpr uint32_t kNew = 1u << 20;             // the analog engine ("New", type 2)
constexpr uint32_t kOn = 1u << 21;              // the compressor is permitted and on
constexpr uint32_t kSwitchedOn = 1u << 22;      // the compressor's switch, whatever the rights
constexpr uint32_t kLimiter = 1u << 23;         // the limit level is not "off"
constexpr uint32_t kDynamic = 1u << 24;         // analog, and the dynamic adjustment is not "off"
constexpr uint32_t kSpeedChanged = 1u << 25;    // the adjustment or a speed changed since the last look
constexpr uint32_t kAttackLimited = 1u << 26;   // the maximum attack speed is not "unlimited"
constexpr uint32_t kReleaseLimited = 1u << 27;  // the maximum release speed is not "unlimited"
constexpr uint32_t kFastAttack = 1u << 28;      // the loud burst protection is on
constexpr uint32_t kRmsStyle = 1u << 29;        // the old compressor's AGC RMS style is on
constexpr uint32_t kOldActive = 1u << 30;       // passes: the old compressor on as its page found it
constexpr int kDetection = 3;                   // counts[]: the detection type
constexpr int kSpeedFactor = 1;                 // factors[]: 1 / aggressiveness

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

constexpr CompressorKind kWidebandKind{PARAM_Singleband2_Type12, PARAM_Singleband2_downspeed, PARAM_Singleband2_upspeed,
                                   PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband3; }};

// Engine fields: the band record both engines read, the digital engine's detector record, the
// analog engine's compressor record and the old gain rider's record.
#define CORE_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband2Band.member; }
#define DIGITAL_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband2.member; }
#define ANALOG_FIELD(member) [](Common& c) -> void* { return &sub(c).singleband3.member; }
#define OLD_FIELD(member) [](Common& c) -> void* { return &sub(c).oldSingleband.member; }
#define FINAL_AGC_FIELD(member) [](Common& c) -> void* { return &sub(c).finalAgc.member; }

// ---- declare-time conditions ----

constexpr bool is_new(const BuildContext& c, int, int) { return c.Flag(kNew); }
constexpr bool is_old(const BuildContext& c, int, int) { return !c.Flag(kNew); }
constexpr bool never(const BuildContext&, int, int) { return false; }
constexpr bool limiter(const BuildContext& c, int, int) { return c.Flag(kLimiter); }
constexpr bool dynamic(const BuildContext& c, int, int) { return c.Flag(kDynamic); }
constexpr bool new_attack_limited(const BuildContext& c, int, int) { return c.Flag(kNew) && c.Flag(kAttackLimited); }
constexpr bool new_release_limited(const BuildContext& c, int, int) { return c.Flag(kNew) && c.Flag(kReleaseLimited); }
constexpr bool old_fast_attack(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.Flag(kFastAttack); }
// The meters: the digital one while on and old, the analog one while on and new, the old
// compressor's while off (or not permitted).
constexpr bool meter_digital(const BuildContext& c, int, int) { return c.Flag(kOn) && !c.Flag(kNew); }
constexpr bool meter_analog(const BuildContext& c, int, int) { return c.Flag(kOn) && c.Flag(kNew); }
constexpr bool meter_old(const BuildContext& c, int, int) { return !c.Flag(kOn); }
constexpr bool wideband_off(const BuildContext& c, int, int) { return !c.Flag(kSwitchedOn); }
constexpr bool normal_style(const BuildContext& c, int, int) { return !c.Flag(kRmsStyle); }
constexpr bool rms_style(const BuildContext& c, int, int) { return c.Flag(kRmsStyle); }
constexpr bool detection_in(const BuildContext& c, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), c.counts[kDetection]) != values.end();
}
constexpr bool new_peak_mode(const BuildContext& c, int, int) { return c.Flag(kNew) && !detection_in(c, {0, 7, 10}); }
constexpr bool new_symmetric(const BuildContext& c, int, int) { return c.Flag(kNew) && detection_in(c, {8, 9, 10}); }
constexpr bool new_real_rms(const BuildContext& c, int, int) { return c.Flag(kNew) && detection_in(c, {5, 6}); }
constexpr bool old_averaging(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.counts[kDetection] > 0; }
constexpr bool old_peak(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.counts[kDetection] == 0; }

// ---- pass conditions (passes 3 and 4 make the same availability calls from current values) ----

bool regular(ParSet& set, int32_t id) {
    PFloat* f = find_declared_float(set, id);
    return f && f->IsRegularValue();
}
bool pass_new(ParSet& set, Param&) { return current_int(set, PARAM_Singleband2_Type12) == 2; }
bool pass_old(ParSet& set, Param& item) { return !pass_new(set, item); }
bool pass_never(ParSet&, Param&) { return false; }
bool pass_on(ParSet& set) { return front_rules::on(set, PARAM_Singleband2_on); }
bool pass_meter_digital(ParSet& set, Param& item) { return pass_on(set) && pass_old(set, item); }
bool pass_meter_analog(ParSet& set, Param& item) { return pass_on(set) && pass_new(set, item); }
bool pass_meter_old(ParSet& set, Param&) { return !pass_on(set); }
bool pass_limiter(ParSet& set, Param&) { return regular(set, PARAM_Singleband2_clip); }
bool pass_dynamic(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change);
}
bool pass_attack_limited(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_attackSpeedThreshold);
}
bool pass_release_limited(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_releaseSpeedThreshold);
}
bool pass_old_fast_attack(ParSet& set, Param& item) {
    return pass_old(set, item) && current_on(set, PARAM_Singleband2_fast_attack_on);
}
bool detection_is(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t d = current_int(set, PARAM_Singleband2_DetectionType);
    return std::find(values.begin(), values.end(), d) != values.end();
}
bool pass_new_peak_mode(ParSet& set, Param& item) { return pass_new(set, item) && !detection_is(set, {0, 7, 10}); }
bool pass_new_symmetric(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {8, 9, 10}); }
bool pass_new_real_rms(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {5, 6}); }
bool pass_old_averaging(ParSet& set, Param& item) {
    return pass_old(set, item) && current_int(set, PARAM_Singleband2_DetectionType) > 0;
}
bool pass_old_peak(ParSet& set, Param& item) {
    return pass_old(set, item) && current_int(set, PARAM_Singleband2_DetectionType) == 0;
}
bool pass_not_legacy_limiter(ParSet& set, Param&) { return current_int(set, PARAM_Singleband3_legacy_limiter) != 1; }
// The release gate: set while its freeze or its slow-down level holds a value; its speed follows
// the RMS only with a window to measure it over (RMS detection and an RMS size).
bool gate_set(ParSet& set) { return regular(set, PARAM_Singleband3_gate_threshold_hard) || regular(set, PARAM_Singleband2_gate); }
bool rms_window_set(ParSet& set) {
    return detection_is(set, {5, 6, 9}) && current_int(set, PARAM_Singleband3_rms_size) > 0;
}
bool pass_auto_gate(ParSet& set, Param& item) { return pass_new(set, item) && gate_set(set) && rms_window_set(set); }
bool pass_gate_speed(ParSet& set, Param& item) {
    const bool follows = rms_window_set(set) && current_on(set, PARAM_Singleband3_max_gate_speed);
    return pass_new(set, item) && gate_set(set) && !follows;
}
bool pass_rms_size(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {5, 6, 9}); }
// The ratio: a maximum above it makes a progressive ratio possible; "progressive" is the switch's
// value then (the newer switch beside it lets the maximum be set all the same).
bool ratio_rises(ParSet& set) {
    return current_float(set, PARAM_Singleband3_ratio_max) > current_float(set, PARAM_Singleband2_ratio);
}
bool progressive(ParSet& set) { return ratio_rises(set) && current_on(set, PARAM_Singleband3_ratio_progressive); }
bool maximum_settable(ParSet& set) {
    return !progressive(set) || current_on(set, PARAM_Singleband3_ratio_progressive_UPDATED);
}
bool pass_progressive_enabled(ParSet& set, Param&) {
    return ratio_rises(set) && front_rules::shown(set, PARAM_Singleband3_ratio_max);
}
bool pass_ratio_max(ParSet& set, Param& item) { return pass_new(set, item) && maximum_settable(set); }
bool pass_ratio_max_at(ParSet& set, Param& item) {
    return pass_new(set, item) && !progressive(set) && ratio_rises(set);
}
bool pass_keep_sum(ParSet& set, Param& item) {
    return pass_new(set, item) && (current_float(set, PARAM_Singleband2_channel_separation) < 1.0f ||
                                   current_float(set, PARAM_Singleband3_channel_linking) < 32.0f);
}

// ---- declare-mode hooks ----

// The switch: the meters follow its permitted state and value, the old page its value alone.
void on_declared(ParSet& set, Param& item, int, int) {
    set.build.SetFlag(kOn, is_on(&item));
    set.build.SetFlag(kSwitchedOn, get_current_bool_value(&item));
}
// The engine type (kept for old settings), counted as loaded at 1 ("Digital"). Pass 4, once the
// type is stored, sets the gain-shape mode and the threshold factor that the type gives the
// digital engine's record.
void type_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkStore) {
        if (Common* engine = set.GetEngine(); engine && engine->settings)
            AudioSubchainSettings::TakeWidebandCompressorType(sub(*engine).singleband2);
        return;
    }
    static_cast<PEnum&>(item).SetLoadedValue(1);
    set.build.SetFlag(kNew, get_current_int_value(&item) == 2);
}
// The speeds are shown against the aggressiveness, which scales every one of them.
void aggressiveness_declared(ParSet& set, Param& item, int, int) {
    set.build.factors[kSpeedFactor] =
        1.0 / std::max(0.01, static_cast<double>(get_current_float_value(&item)));
}
void stop_threshold_declared(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetHighSpecialValue(kOff, 130072.0f);
}
void limit_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kOff, 2050000.0f);
    set.build.SetFlag(kLimiter, f.IsRegularValue());
}
// A speed limit in dB/s is shown against the attack (release) time, which keeps a floor so that
// no scale becomes infinite. Passes 3 and 4 follow the times.
void attack_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    scale_attack_limit<kWidebandKind>(set, item);
    if (mode != kWalkDeclare) return;
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    set.build.SetFlag(kAttackLimited, f.IsRegularValue());
}
void release_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    scale_release_limit<kWidebandKind>(set, item);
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
void attack_start_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 0.0f);
    f.SetLoadedValue(0.0f);
}
// Kept out of files and the settings search; shown (always off) with the digital engine only.
// Passes 3 and 4 make the same calls from the current type.
void attack_compatibility_declared(ParSet& set, Param& item, int mode, int) {
    const bool old = mode == kWalkDeclare ? !set.build.Flag(kNew) : !pass_new(set, item);
    item.SetVisible(old);
    item.SetEnabled(old);
    item.navigable.store(false);
    item.SetSaved(false);
}
// The gate level is never below the gate stop: raised to it at start-up and by passes 3 and 4
// (pass 4 after its store, so the engine sees the raised level at the next run).
void gate_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 0.3f);
    const float own = get_current_float_value(&item), stop = current_float(set, PARAM_Singleband3_gate_threshold_hard);
    if (!(own > stop)) f.SetValue(stop);
}
void dynamic_change_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 1.0f);
    set.build.SetFlag(kDynamic, set.build.Flag(kNew) && f.IsRegularValue());
}
// After the last dynamic threshold: whether the adjustment or a speed changed since the last
// look (the overrides' labels print the speeds they give).
void speed_changes_taken(ParSet& set, Param&, int, int) {
    set.build.SetFlag(kSpeedChanged, take_speed_changes<kWidebandKind>(set));
}
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    if (mode != kWalkDeclare) {
        if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
        return;
    }
    link_override<kWidebandKind, Speedup>(set, item);
    f.SetLowSpecialValue(kNone, 0.0f);
    if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
}
// The detection types: the same values and settings texts for both engines, labelled for the
// engine in use.
void detection_declared(ParSet& set, Param& item, int, int) {
    label_detection<kWidebandKind>(set, item);
    set.build.counts[kDetection] = static_cast<int32_t>(get_current_int_value(&item));
}
// Available with the analog engine while the channels are not fully separate or linked.
void keep_sum_declared(ParSet& set, Param& item, int, int) {
    item.SetAvailable(set.build.Flag(kNew) && (current_float(set, PARAM_Singleband2_channel_separation) < 1.0f ||
                                               current_float(set, PARAM_Singleband3_channel_linking) < 32.0f));
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kMax, 1.0f);
    f.SetLowSpecialValue(kOff, 0.0f);
}
void fast_attack_declared(ParSet& set, Param& item, int, int) { set.build.SetFlag(kFastAttack, get_current_bool_value(&item)); }
void agc_style_declared(ParSet& set, Param& item, int, int) { set.build.SetFlag(kRmsStyle, get_current_bool_value(&item)); }

bool pass_old_page(ParSet& set, Param&) { return !current_on(set, PARAM_Singleband2_on); }
// The old compressor's page and switch: deprecated, kept in view while the old compressor is in
// use (its switch on as the page found it, the switch refreshed only later in the walk).
void old_deprecation(ParSet& set, Param& item) {
    const Common* engine = set.GetEngine();
    const bool force = engine && engine->engineSettings.forceShowDeprecated != 0;
    item.SetDeprecated(!force, set.build.Flag(kOldActive));
}
void old_page_walked(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) return;
    set.build.SetFlag(kOldActive, front_rules::on(set, PARAM_Singleband_on));
    old_deprecation(set, item);
}
void old_switch_walked(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkDeclare) old_deprecation(set, item);
}
bool pass_normal_style(ParSet& set, Param&) { return !current_on(set, PARAM_Singleband_AgcStyle); }
bool pass_rms_style(ParSet& set, Param&) { return current_on(set, PARAM_Singleband_AgcStyle); }


constexpr char kDigitalMeter[] = "ID_Singleband2_OutBar";
constexpr char kAnalogMeter[] = "ID_Singleband_OutBar3";
constexpr char kOldMeter[] = "ID_Singleband_OutBar2";

// A heading available by the same condition when declared and in passes 3 and 4.
#define HEAD_PASS(ident, caption, predicate, condition)                                                 \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1},                  \
     .availableWhen = condition, .declareAvailable = predicate}
#define METER(ident, name, low, colour)                                                                   \
    .cls = RowClass::DisplayTwo, .id = ident,                                                           \
    .payload = {.secondAt = meter_record<name, true>, .meter = {1, low, 0, 6, 1}, .meterMode = 0,         \
                .peakMode = false, .color = colour, .shortText = "", .extra = 4},                         \
    .engineAt = meter_record<name, false>, .post = kPostTrackBypass
// Available for one engine, by the same condition when declared and in passes 3 and 4.
#define FOR_NEW .availableWhen = pass_new, .declareAvailable = is_new
#define FOR_OLD .availableWhen = pass_old, .declareAvailable = is_old

constexpr SectionRow kWidebandRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND2, .labels = {"Wideband Compressor", "Wideband Compr."},
     .payload = {.level = 2, .title = "Wideband Compressor"}, .section = &kWidebandSection},
    AGC_HEAD(ID_OPEN_SINGLE_GEN2, "General"),
    // The switch is the low byte of the band record's first word, the difference its second byte.
    {AGC_SWITCH(PARAM_Singleband2_on, "Si2Enab", "Enabled", 1, "Wideband compressor|%s"),
     .engine = [](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]); },
     AGC_ON_DECLARE(on_declared)},
    {AGC_SWITCH(PARAM_Singleband2_diff, "Si2Diff", "Difference", 0, "Difference|%s"),
     .engine = [](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]) + 1; },
     .post = kPostEnabledFollowsShown},
    {AGC_SWITCH(PARAM_Singleband2_hear, "Si2Hear", "Hear", 0, "Hear|%s"),
     .engine = [](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearWideband]; }, .post = kPostHear},
    // The engine type: the settings record's compressor type, which the block start reads to
    // choose between the two engines (1 the old, digital compressor; 2 the new, analog one).
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_Type12, .key = "Sb12", .name = "Compressor Type",
     .labels = {"Compressor type|%s", "Type|%s"}, .payload = {.resolution = 20, .optionCount = 2, .optionList = 50},
     .init = InitSource::Engine, .engine = DIGITAL_FIELD(kind), .deprecated = true, .hook = type_hook,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkStore)},
    AGC_HEAD(ID_OPEN_SINGLEBAND_SPEEDS, "Speeds"),
    AGC_HEAD(ID_OPEN_SINGLEBAND_OTHER, "Other settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY, "Compatibility settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND2_QUICKADJUST, "Quick adjust"),
    {AGC_FLOAT_DB(PARAM_Singleband2_DensityDrive, "Si2Dens", "Density", "Density|%+.1f dB"),
     AGC_DB_COLS(0.25, 4, 1024, 2.5, 1, 1, 1), .engine = CORE_FIELD(gains[0])},
    {AGC_FLOAT(PARAM_Singleband2_TotalMultiplier, "Si2Aggr", "Aggressiveness", "Hotter|%c %.1f"),
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = CORE_FIELD(gains[1]), .hook = aggressiveness_declared,
     .hookModes = kDeclareAndPasses},
    {METER(ID_Singleband2_OutBar, kDigitalMeter, -24, 19), .availableWhen = pass_meter_digital,
     .declareAvailable = meter_digital},
    {METER(ID_Singleband_OutBar3, kAnalogMeter, -24, 19), .availableWhen = pass_meter_analog,
     .declareAvailable = meter_analog},
    AGC_HEAD(ID_OPEN_Singleband3_SPEEDUP, "Compatibility"),
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_allow_SPEEDUP, .key = "Sb3Fast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine, .engine = ANALOG_FIELD(allow_SPEEDUP), .deprecated = true,
     AGC_ON_DECLARE(switch_loaded_at<false>)},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_symmetric_release_threshold_autopow2, .key = "Sb3SRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine, .engine = ANALOG_FIELD(symmetric_release_threshold_autopow2),
     .deprecated = true, .declareEnabled = is_new, .declareVisible = is_new, AGC_ON_DECLARE(switch_loaded_at<false>)},
    AGC_HEAD(ID_OPEN_SINGLE_SPEEDS3, "Levels"),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_THRESHOLD, "More threshold settings"),
    {AGC_FLOAT_DB(PARAM_Singleband2_amplification, "Si2Amp", "Singleband Drive", "Drive|%+.1f dB"),
     AGC_DB_COLS(0.5, 8, 100, 2, 1, 1, 1), .engine = CORE_FIELD(gains[4])},
    {AGC_FLOAT_DB(PARAM_Singleband2_amplification_out, "Si2AmpO", "Output Level", "Output Level|%+.1f dB"),
     AGC_DB_COLS(0.125, 1, 100, 1, 1, 1, 100), .engine = CORE_FIELD(amplification_out)},
    {AGC_FLOAT_DB(PARAM_Singleband2_threshold, "Si2Thre", "Threshold level", "Threshold|%+.1f dB"),
     AGC_DB_COLS(4096, 32768, 524288, 5, 32768, 1, 1), .engine = CORE_FIELD(threshold)},
    {AGC_FLOAT_DB(PARAM_Singleband3_threshold_stop, "Si2ThreS", "Threshold stop level", "Threshold stop|%+.1f dB"),
     AGC_DB_COLS(1024, 131072, 524288, 5, 32768, 1, 1), .engine = ANALOG_FIELD(threshold_stop), FOR_NEW,
     AGC_ON_DECLARE(stop_threshold_declared)},
    {AGC_FLOAT(PARAM_Singleband2_knee, "Si2Knee", "Knee", "Knee|%.1f dB"), AGC_COLS(0, 32, 100, 1, 1, 1),
     .engine = CORE_FIELD(knee)},
    AGC_HEAD(ID_OPEN_SINGLE_LIMIT3, "Limit"),
    {AGC_FLOAT_DB(PARAM_Singleband2_clip, "Si2Lim", "Limit level", "Limiter|%+.1f dB"),
     AGC_DB_COLS(4096, 262144, 33554432, 5, 32768, 1, 1), .engine = CORE_FIELD(clip), AGC_ON_DECLARE(limit_declared)},
    {AGC_FLOAT(PARAM_Singleband3_limit_speed, "S3LTIME", "Limit speed", "Limit time|%.1f$ ms"),
     AGC_COLS(0.1, 50, 1000, 2, 1, 1), .engine = ANALOG_FIELD(limit_speed), FOR_NEW},
    {AGC_FLOAT(PARAM_Singleband3_limit_speed_right, "S3LIRS", "Limit speed to the future",
               "Relative limit time to the right|x %.2f"),
     AGC_COLS(1, 50, 1000, 2, 2, 1), .engine = ANALOG_FIELD(limit_speed_right), .post = kPostDisabled,
     .enabledWhen = pass_not_legacy_limiter},
    {AGC_FLOAT(PARAM_Singleband2_limiter_attack_distortion, "Si2LimD", "Limiter attack distortion",
               "Limiter distortion|%.1f%%", "Lim distort|%.1f%%"),
     AGC_COLS(0.002, 0.2, 1, 1, 1, 100), .engine = DIGITAL_FIELD(limiter_attack_distortion), .webWidth = 50, FOR_OLD},
    {AGC_FLOAT(PARAM_Singleband2_clip_release, "Si2LimRl", "Limiter Maximum Release (time to rise 10 dB in ms)",
               "Override limiter release|%+.2f ms"),
     AGC_COLS(0.001, 500, 1000000, 2, 0, 1), .engine = DIGITAL_FIELD(clip_release), .webWidth = 50, FOR_OLD},
    {AGC_SWITCH(PARAM_Singleband3_limit_before_compress, "S3LBC", "Limit before compress", 0,
                "Limit before compress|%s", "Before compress|%s", "Before|%s"),
     .engine = CORE_FIELD(limit_before_compress), .webWidth = 50, .availableWhen = pass_limiter,
     .declareAvailable = limiter},
    AGC_HEAD_IF(ID_OPEN_SINGLEBAND3_MORE_LIMITER, "More limiter settings", declareEnabled, limiter),
    {.cls = RowClass::Enum, .id = PARAM_Singleband3_legacy_limiter, .key = "S3LEGLIM", .name = "Legacy limiter",
     .labels = {"Limit type|%s"}, .payload = {.resolution = 16, .options = kCompressorLimiterTypes, .optionCount = 3},
     .init = InitSource::Engine, .engine = ANALOG_FIELD(legacy_limiter), .webWidth = 50, FOR_NEW},
    AGC_HEAD(ID_OPEN_SINGLE_ATTACK3, "Attack"),
    {AGC_FLOAT(PARAM_Singleband2_downspeed, "Si2Dwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms"),
     AGC_COLS(0.5, 5000, 10000, 3, 0x11ffffff, 1), .engine = CORE_FIELD(downspeed),
     AGC_ON_DECLARE(display_scale<0.25f>)},
    {AGC_FLOAT(PARAM_Singleband3_attackSpeedThreshold, "S3AThres", "Max Attack Speed", "Max attack speed|%.3f dB/s"),
     AGC_COLS(0.0001, 50, 32768, 5, 1, 1), .engine = ANALOG_FIELD(attackSpeedThreshold), FOR_NEW,
     .hook = attack_limit_declared, .hookModes = kDeclareAndPasses},
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_ATTACK, "More attack settings"),
    {AGC_FLOAT(PARAM_Singleband3_peak_mode_attack_speedup, "S3AFasA", "Speedup start of attack",
               "Start attack immediately|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = ANALOG_FIELD(peak_mode_attack_speedup), FOR_NEW,
     AGC_ON_DECLARE(attack_start_declared)},
    {AGC_SWITCH(PARAM_Singleband3_attackResistance_AutoFix, "S3NSlAuA", "Auto Fix Attack Shape", 0,
                "Auto compensate|%s", "Auto Shape|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(attackResistance_AutoFix), .deprecated = true, .declareEnabled = is_new,
     .declareVisible = is_new},
    {AGC_FLOAT(PARAM_Singleband3_attackResistance, "S3NSlowA", "Attack Shape", "Attack Shape|%4.1f", "Shape|%4.1f"),
     AGC_COLS(0.25, 500, 16384, 8, 0, 1), .engine = ANALOG_FIELD(attackResistance), FOR_NEW,
     .hook = auto_shape_scaled<kWidebandKind, PARAM_Singleband3_attackResistance_AutoFix, 0>, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_attackSpeedLetThrough, "S3ASlow", "Attack Oil Temperature Effect",
               "Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"),
     AGC_COLS(0, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(attackSpeedLetThrough), .availableWhen = pass_attack_limited,
     .declareAvailable = new_attack_limited},
    {AGC_FLOAT(PARAM_Singleband3_attack_oil_temperature_rise_speed, "S3ATSpd", "Attack Oil Temperature Rise Speed",
               "Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"),
     AGC_COLS(0, 1, 1, 30, 3, 1), .engine = ANALOG_FIELD(attack_oil_temperature_rise_speed),
     .availableWhen = pass_attack_limited, .declareAvailable = new_attack_limited},
    {AGC_FLOAT(PARAM_Singleband2_attack_gamma, "Si2AtGa", "Attack Gamma", "Attack Gamma|%.2f"),
     AGC_COLS(0.5, 5, 32, 1, 2, 1), .engine = DIGITAL_FIELD(attack_gamma), FOR_OLD},
    // Kept out of files and the engine: always off.
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_attack_compatibility_mode, .key = "Si2AtCo",
     .name = "Attack compatibility mode",
     .labels = {"7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s"},
     .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved,
     .hook = attack_compatibility_declared, .hookModes = kDeclareAndPasses},
    AGC_HEAD(ID_OPEN_SINGLE_RELEASE3, "Release"),
    {AGC_FLOAT(PARAM_Singleband2_upspeed, "Si2Ups", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms"),
     AGC_COLS(0.3125, 5000, 1000000, 8, 0x11ffffff, 1), .engine = CORE_FIELD(upspeed), .hook = release_declared,
     .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_releaseSpeedThreshold, "S3RThres", "Max Release Speed", "Max release speed|%.3f dB/s",
               "Max Rel Speed|%.3f dB/s"),
     AGC_COLS(0.0001, 50, 32768, 5, 1, 1), .engine = ANALOG_FIELD(releaseSpeedThreshold), FOR_NEW,
     .hook = release_limit_declared, .hookModes = kDeclareAndPasses},
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_RELEASE, "More release settings"),
    {AGC_SWITCH(PARAM_Singleband3_releaseResistance_AutoFix, "S3NSlAuR", "Auto Fix Release Shape", 0,
                "Auto compensate|%s", "Auto Shape|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(releaseResistance_AutoFix), .deprecated = true, .declareEnabled = is_new,
     .declareVisible = is_new},
    {AGC_FLOAT(PARAM_Singleband3_releaseResistance, "S3NSlowR", "Release Shape", "Release Shape|%4.1f", "Shape|%4.1f"),
     AGC_COLS(0.25, 500, 16384, 8, 0, 1), .engine = ANALOG_FIELD(releaseResistance), FOR_NEW,
     .hook = auto_shape_scaled<kWidebandKind, PARAM_Singleband3_releaseResistance_AutoFix, 1>, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_releaseSpeedLetThrough, "S3RSlow", "Release Oil Temperature Effect",
               "Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"),
     AGC_COLS(0, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(releaseSpeedLetThrough),
     .availableWhen = pass_release_limited, .declareAvailable = new_release_limited},
    {AGC_FLOAT(PARAM_Singleband3_release_oil_temperature_rise_speed, "S3RTSpd", "Release Oil Temperature Rise Speed",
               "Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"),
     AGC_COLS(0, 1, 1, 30, 3, 1), .engine = ANALOG_FIELD(release_oil_temperature_rise_speed),
     .availableWhen = pass_release_limited, .declareAvailable = new_release_limited},
    {AGC_FLOAT(PARAM_Singleband3_nonlinearRelease, "S3RNonL", "Exponential Release", "Exponential Release|%.0f %%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = ANALOG_FIELD(nonlinearRelease), FOR_NEW},
    {AGC_FLOAT(PARAM_Singleband2_brake, "Si2Brak", "Soft release start", "Release hold|%.2f ms"),
     AGC_COLS(0, 1000, 10000, 3, 1, 1), .engine = DIGITAL_FIELD(brake), FOR_OLD, .hook = soft_release_declared,
     .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband2_release_gamma, "Si2RlGa", "Release Gamma", "Release Gamma|%.2f"),
     AGC_COLS(0.5, 10, 32, 1, 2, 1), .engine = DIGITAL_FIELD(release_gamma), FOR_OLD},
    {AGC_FLOAT(PARAM_Singleband2_up_travel_factor, "Si2UpTr", "Inertia", "Release Inertia|%.2f", "Rel Inertia|%.2f",
               "R.Inertia|%.2f"),
     AGC_COLS(0, 2, 32, 1, 2, 1), .engine = DIGITAL_FIELD(up_travel_factor), FOR_OLD},
    {AGC_FLOAT(PARAM_Singleband2_continuous_release, "Si2Spri", "Gass mode", "Continuous Release|%.0f%%",
               "Cont.Rel|%.0f%%", "C.Rel|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = DIGITAL_FIELD(continuous_release), FOR_OLD},
    AGC_HEAD(ID_OPEN_SINGLE_GATE3, "Release Gate"),
    AGC_HEAD(ID_OPEN_SINGLE_GATE4, "Hold"),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_GATE_SPEED, "More gate settings"),
    {AGC_SWITCH(PARAM_Singleband3_max_gate_speed, "Si2GSpM", "Release Gate Speed follow RMS", 0, "Auto gate speed|%s",
                "Auto speed|%s", "Auto|%s"),
     .engine = ANALOG_FIELD(max_gate_speed), .availableWhen = pass_auto_gate, .declareAvailable = never,
     AGC_ON_DECLARE(switch_loaded_at<false>)},
    {AGC_FLOAT(PARAM_Singleband3_gate_speed, "Si2GSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f"),
     AGC_COLS(1, 20, 100, 1, 1, 1), .engine = ANALOG_FIELD(gate_speed), .availableWhen = pass_gate_speed,
     .declareAvailable = never},
    {AGC_FLOAT_DB(PARAM_Singleband3_gate_threshold_hard, "Si2GStp", "Release Gate Stop", "Gate freeze|%+.1f dB"),
     AGC_DB_COLS(0, 32768, 33554432, 5, 32768, 1, 1), .engine = ANALOG_FIELD(gate_threshold_hard), FOR_NEW,
     AGC_ON_DECLARE((low_special<kOff, 0.3f>))},
    {AGC_FLOAT_DB(PARAM_Singleband2_gate, "Si2Gat", "Gate level", "Gate slowdown|%+.1f dB"),
     AGC_DB_COLS(0, 32768, 33554432, 5, 32768, 1, 1), .engine = CORE_FIELD(gate), .hook = gate_declared,
     .hookModes = kDeclareAndPasses},
    HEAD_PASS(ID_OPEN_SINGLE3_DYNAMIC, "Dynamic attack/release", is_new, pass_new),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC, "More dynamic attack/release settings"),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_SLOWER, "When moving slower"),
    AGC_HEAD(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_FASTER, "When moving faster"),
    {AGC_FLOAT(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change, "S3ADwnDy",
               "Maximum dynamic attack/release speed adjustment", "Max dynamic adjustment|%.2fx"),
     AGC_COLS(1, 10, 100, 1, 2, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change), FOR_NEW,
     AGC_ON_DECLARE(dynamic_change_declared)},
    {AGC_FLOAT(PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast, "S3ADF",
               "Dynamic attack/release speed prefer slow moving", "Reduce fast movements|%.1f dB"),
     AGC_COLS(0, 8, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_threshold_fast),
     .availableWhen = pass_dynamic, .declareAvailable = dynamic},
    {AGC_FLOAT(PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow, "S3ADS",
               "Dynamic attack/release speed dislike slow moving", "Reduce slow movements|%.1f dB"),
     AGC_COLS(0, 8, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_threshold_slow),
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = speed_changes_taken,
     .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast, "S32ARF",
               "Override relative attack/release speedup", "Max speedup|x%.2f",
               "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)"),
     AGC_COLS(0, 2, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change_rel_fast),
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = relative_override_declared<true>,
     .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow, "S3ARS",
               "Override relative attack/release slowdown", "Max slowdown|/%.2f",
               "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)"),
     AGC_COLS(0, 2, 32, 1, 1, 1), .engine = ANALOG_FIELD(dynamicattackrelease_dynamic_speed_change_rel_slow),
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = relative_override_declared<false>,
     .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_Singleband3_dynamicattackrelease_immediate_attack, "S3GSpI",
                "Override fast attack for relative attack/release", 0, "Use fast speed for attack|%s"),
     .engine = ANALOG_FIELD(dynamicattackrelease_immediate_attack), .availableWhen = pass_dynamic,
     .declareAvailable = dynamic},
    AGC_HEAD(ID_OPEN_SINGLE_FEEDBACK3, "Detection"),
    AGC_HEAD(ID_OPEN_SINGLE2_MORE_DETECTION, "More detection settings"),
    AGC_HEAD(ID_OPEN_SINGLE2_MORE_BEHAVIOR, "More behavior settings"),
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_DetectionType, .key = "Si2Dete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engine = CORE_FIELD(DetectionType), .hook = detection_declared, .hookModes = kDeclareAndPasses},
    {AGC_FLOAT(PARAM_Singleband3_peak_mode, "S3Peak", "Peak mode", "Peak mode|%.1f"), AGC_COLS(1, 50, 128, 1, 1, 1),
     .engine = ANALOG_FIELD(peak_mode), .availableWhen = pass_new_peak_mode, .declareAvailable = new_peak_mode},
    {AGC_SWITCH(PARAM_Singleband2_itu1770_bass, "Si2B177B", "ITU-BS.1770 Bass", 0, "ITU-BS.1770 Bass|%s",
                "ITU1770 Bass|%s", "ITU Bass|%s"),
     .engine = CORE_FIELD(itu1770_bass)},
    {AGC_SWITCH(PARAM_Singleband2_itu1770_head, "Si2B177H", "ITU-BS.1770 Head", 0, "ITU-BS.1770 Head|%s",
                "ITU1770 Head|%s", "ITU Head|%s"),
     .engine = CORE_FIELD(itu1770_head)},
    {AGC_SWITCH(PARAM_Singleband3_feedback_pow2, "Si2FB2", "Feedback^2", 0, "Feedback\xC2\xB2|%s", "^2|%s"),
     .engine = ANALOG_FIELD(feedback_pow2), FOR_NEW, AGC_ON_DECLARE(switch_loaded_at<false>)},
    {AGC_FLOAT(PARAM_Singleband2_feedback, "Si2FB", "Feedback", "Feedback|%.0f%%", "Feedback|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = CORE_FIELD(feedback)},
    {AGC_FLOAT(PARAM_Singleband3_lookahead, "S3Ahead", "Lookahead (ms)", "Lookahead|%.1f ms"),
     AGC_COLS(0, 5, 100, 1, 1, 1), .engine = ANALOG_FIELD(lookahead), FOR_NEW},
    {AGC_FLOAT(PARAM_Singleband2_lookahead, "Si2Look", "Look-ahead time", "Look-ahead|%.1f ms"),
     AGC_COLS(0, 4, 100, 1, 1, 1), .engine = DIGITAL_FIELD(lookahead), FOR_OLD},
    {.cls = RowClass::Int, .id = PARAM_Singleband3_rms_size, .key = "Si2RMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = ANALOG_FIELD(rms_size), .width = FieldWidth::Int32,
     .availableWhen = pass_rms_size, .declareAvailable = never, .clamp = true},
    AGC_HEAD(ID_OPEN_SINGLE_RATIO4, "Ratio"),
    AGC_HEAD(ID_OPEN_SINGLE_RATIO3, "Behavior"),
    AGC_HEAD(ID_OPEN_SINGLE_CHANNELS, "Channels"),
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband2_ratio, .key = "Si2Rat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"}, AGC_COLS(1, 1000, 10000, 5, 0x11000000, 1), .engine = CORE_FIELD(ratio),
     AGC_ON_DECLARE((high_special<kInfinite, 1000.0f>))},
    {AGC_SWITCH(PARAM_Singleband3_ratio_progressive, "Si2RatPr", "Ratio progressive", 0, "Progressive ratio|%s"),
     .engine = ANALOG_FIELD(ratio_progressive), .post = kPostDisabled, .enabledWhen = pass_progressive_enabled},
    {AGC_SWITCH(PARAM_Singleband3_ratio_progressive_UPDATED, "Si2RarUp", "Ratio progressive __UPDATED__", 0,
                "Progressive ratio __UPDATED__|%s"),
     .engine = ANALOG_FIELD(ratio_progressive_UPDATED), .post = kPostDisabled, .enabledWhen = pass_never,
     AGC_ON_DECLARE(switch_loaded_at<false>)},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband3_ratio_max, .key = "Si2RatM", .name = "Ratio Max",
     .labels = {"Max Ratio|%.1f : 1"}, AGC_COLS(1, 1000, 10000, 5, 0x11000000, 1), .engine = ANALOG_FIELD(ratio_max),
     .availableWhen = pass_ratio_max, .declareAvailable = is_new, AGC_ON_DECLARE((high_special<kInfinite, 1000.0f>))},
    {AGC_FLOAT(PARAM_Singleband3_ratio_max_at, "Si2RatMA", "Ratio max position", "Max ratio at|-%.1f dB",
               "Max at|-%.1f dB", "At|-%.1f dB"),
     AGC_COLS(0, 24, 96, 1, 1, 1), .engine = ANALOG_FIELD(ratio_max_at), .availableWhen = pass_ratio_max_at,
     .declareAvailable = never},
    {AGC_FLOAT_DB(PARAM_Singleband3_max_release_speedup, "Si2MRS", "Symmetry: Relative release distance",
                  "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"),
     AGC_DB_COLS(0, 1, 1, 1, 1, 1, 100), .engine = ANALOG_FIELD(max_release_speedup),
     .availableWhen = pass_new_symmetric, .declareAvailable = new_symmetric},
    {AGC_FLOAT(PARAM_Singleband3_covfefe, "S3Covfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
               "Big rel acc|%.2f", "Accel|%.2f"),
     AGC_COLS(0, 3, 10, 1, 2, 1), .engine = ANALOG_FIELD(covfefe), .availableWhen = pass_new_real_rms,
     .declareAvailable = new_real_rms},
    {AGC_FLOAT(PARAM_Singleband3_rms_allow_fast_s_db_band0, "Si2AS", "RMS^2 attack slowdown above",
               "Sudden attack slowdown threshold|%.1f dB"),
     AGC_COLS(0, 48, 96, 1, 1, 1), .engine = ANALOG_FIELD(rms_allow_fast_s_db_band0),
     .availableWhen = pass_new_real_rms, .declareAvailable = new_real_rms},
    AGC_HEAD(ID_OPEN_SINGLEBAND3_WINDOW, "Window"),
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    {AGC_FLOAT(PARAM_Singleband3_window, "Si2Win", "Window", "Window|%.1f dB"),
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1}, .initValue = 0,
     .engine = ANALOG_FIELD(window), FOR_NEW, AGC_ON_DECLARE((low_special<kOff, 0.0f>))},
    {AGC_FLOAT(PARAM_Singleband2_channel_separation, "Si2ChSe", "Channel separation", "Channel separation|%.0f%%",
               "Separation|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = CORE_FIELD(channel_separation), AGC_ON_DECLARE((high_special<kMax, 1.0f>))},
    {AGC_FLOAT(PARAM_Singleband3_channel_linking, "S3ChLi", "Channel linking", "Channel linking|%.1f dB",
               "Linking|%.1f dB"),
     AGC_COLS(0, 32, 100, 1, 1, 1), .engine = ANALOG_FIELD(channel_linking), FOR_NEW,
     AGC_ON_DECLARE((high_special<kNone, 32.0f>))},
    {AGC_FLOAT(PARAM_Singleband3_keep_sum_of_channels_constant, "S3ChCons", "Keep sum of channels constant",
               "Constant sum|%.0f%%"),
     AGC_COLS(0, 1, 1, 1, 0, 100), .engine = ANALOG_FIELD(keep_sum_of_channels_constant),
     .availableWhen = pass_keep_sum, .hook = keep_sum_declared, .hookModes = kDeclareOnly},
    {AGC_FLOAT(PARAM_Singleband3_lowpass_filter_start, "S3LPFS", "Lowpass Filter frequency", "Lowpass below|%.0f"),
     AGC_COLS(10, 24000, 65536, 2, -1, 1), .engine = ANALOG_FIELD(lowpass_filter_start), FOR_NEW},
    HEAD_PASS(ID_OPEN_SINGLE_NONSTANDARDATTACK, "Non-standard attack", is_old, pass_old),
    {AGC_SWITCH(PARAM_Singleband2_fast_attack_on, "Si2FAOn", "Fast Attack enabled", 0, "Loud burst protection|%s"),
     .engine = DIGITAL_FIELD(fast_attack_on), FOR_OLD, AGC_ON_DECLARE(fast_attack_declared)},
    {AGC_FLOAT(PARAM_Singleband2_fast_attack_ratio, "Si2FARat", "Fast Attack Ratio", "Level difference|%.2f",
               "Level diff|%.2f", "Lvl diff|%.2f"),
     AGC_COLS(1.25, 4, 16, 2, 2, 1), .engine = DIGITAL_FIELD(fast_attack_ratio), .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {AGC_FLOAT_DB(PARAM_Singleband2_fast_enable_minimum_drop, "Si2FMin", "Loud burst minimum drop band 10",
                  "Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f"),
     AGC_DB_COLS(1, 16, 64, 2, 1, 2, 1), .engine = DIGITAL_FIELD(fast_enable_minimum_drop), .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {AGC_FLOAT(PARAM_Singleband2_fast_attack_faster, "Si2FAttF", "Fast Attack", "Fast Attack|%.2f ms"),
     AGC_COLS(0, 1000, 10000, 3, 2, 1), .engine = DIGITAL_FIELD(fast_attack_faster), .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {AGC_FLOAT(PARAM_Singleband2_fast_release_faster, "Si2FRelF", "Fast Release speedup", "Release speedup|x%.2f"),
     AGC_COLS(1, 500, 2000, 8, 1, 1), .engine = DIGITAL_FIELD(fast_release_faster), .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    HEAD_PASS(ID_OPEN_SINGLE_SPEEDS2A, "Non-standard release", is_old, pass_old),
    {AGC_FLOAT(PARAM_Singleband2_dynamic_rise, "Si2DyRi", "Dynamic release speed", "Dynamic release|%.2f",
               "Dynamic release|%.2f"),
     AGC_COLS(0, 1, 1, 1, 2, 1), .engine = DIGITAL_FIELD(dynamic_rise), .webWidth = 50, FOR_OLD},
    {AGC_FLOAT(PARAM_Singleband2_constant_to_1, "Si2Cons1", "Dynamic release to 0 dB", "Dynamic release to 0 dB|%.2f",
               "To 0 dB|%.2f"),
     AGC_COLS(0, 1, 1, 1, 2, 1), .engine = DIGITAL_FIELD(constant_to_1), .webWidth = 50, FOR_OLD},
    AGC_HEAD_IF(ID_OPEN_SINGLE_TRADITIONAL, "Non-standard tweaks", declareVisible, is_old),
    {AGC_FLOAT(PARAM_Singleband2_RMS_block_size, "Si2RmsBS", "RMS block size", "RMS block size|%.1f ms"),
     AGC_COLS(0.1, 40, 1000, 1, 1, 1), .engine = DIGITAL_FIELD(RMS_block_size), .availableWhen = pass_old_averaging,
     .declareAvailable = old_averaging},
    {AGC_FLOAT(PARAM_Singleband2_PEAK_base_value, "Si2PkBV", "Peak smoothing", "Peak smoothing|%.2f ms"),
     AGC_COLS(0.1, 10, 100, 1, 2, 1), .engine = DIGITAL_FIELD(PEAK_base_value), .availableWhen = pass_old_peak,
     .declareAvailable = old_peak},
    {AGC_FLOAT(PARAM_Singleband2_PEAK_bass_sensitivity, "Si2PkBS", "Peak bass detection", "Bass detection|%.0f Hz",
               "Bass|%.0f Hz"),
     AGC_COLS(40, 400, 1, 1, 0, 1), .engine = DIGITAL_FIELD(PEAK_bass_sensitivity), .webWidth = 50,
     .availableWhen = pass_old_peak, .declareAvailable = old_peak},
    {.cls = RowClass::Int, .id = PARAM_Singleband2_PEAK_bass_pow, .key = "Si2PkBP", .name = "Smoothing bass power",
     .labels = {"Smooth Bass power|%d", "Bass pow|%d", "Pow|%d"}, .payload = {.minimum = 0, .maximum = 5, .resolution = 10},
     .init = InitSource::Engine, .engine = DIGITAL_FIELD(PEAK_bass_pow), .width = FieldWidth::Int32, .webWidth = 50,
     .availableWhen = pass_old_peak, .declareAvailable = old_peak},
    // The side-chain page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND2_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 3}},
    {AGC_SWITCH(PARAM_Singleband2_peq_on, "Si2PeqOn", "Peq On", 0, "Configurable sidechain|%s", "PEQ|%s"),
     .engine = CORE_FIELD(peq_on)},
    {.cls = RowClass::Peq, .id = PARAM_Singleband2_peq, .key = "Si2PEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = CORE_FIELD(peq), .post = kPostTrackBypass, .webWidth = 300,
     .webHeight = 400},
    // The old wideband compressor (the gain rider), shown only while the wideband compressor is
    // switched off, whatever the user may change.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND, .labels = {"Old wideband compressor", "Old WB"},
     .payload = {.level = 3}, .enabledWhen = pass_old_page, .deprecated = true, .declareEnabled = wideband_off,
     .declareVisible = wideband_off, .hook = old_page_walked, .hookModes = kDeclareAndPasses,
     .section = &kOldWidebandSection, .visibleWhen = pass_old_page},
    AGC_HEAD(ID_OPEN_SINGLE_GEN, "General (DEPRECATED)"),
    {AGC_SWITCH(PARAM_Singleband_on, "SiEnab", "Enabled", 1, "Old wideband compressor|%s"),
     .engine = OLD_FIELD(on), .enabledWhen = pass_old_page, .deprecated = true, .declareEnabled = wideband_off,
     .hook = old_switch_walked, .hookModes = kDeclareAndPasses},
    {AGC_SWITCH(PARAM_Singleband_diff, "SiDiff", "Difference", 0, "Difference|%s"), .engine = OLD_FIELD(diff),
     .post = kPostEnabledFollowsShown},
    AGC_HEAD(ID_OPEN_SINGLE_STYLE, "Style settings"),
    // The style is a word of the engine's entry copy, which the block start reads.
    {AGC_SWITCH(PARAM_Singleband_AgcStyle, "SiAgc", "AGC RMS style Enabled", 0, "RMS style|%s"),
     .engine = [](Common& c) -> void* { return &c.entry.singlebandAgcStyle; }, .width = FieldWidth::AtomicInt32,
     AGC_ON_DECLARE(agc_style_declared)},
    AGC_HEAD(ID_OPEN_SINGLE_AMP, "Amplification"),
    {METER(ID_Singleband_OutBar2, kOldMeter, -12, 11), .availableWhen = pass_meter_old, .declareAvailable = meter_old},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS, .labels = {"Normal style settings"}, .payload = {.style = 1},
     .enabledWhen = pass_normal_style, .declareEnabled = normal_style},
    {AGC_FLOAT(PARAM_Singleband_compr_maxvol, "SiMaxVol", "Maximum volume", "Maximum volume|%.2f"),
     AGC_COLS(0, 10, 20, 1, 2, 1), .engine = OLD_FIELD(maxVolume), .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {AGC_FLOAT(PARAM_Singleband_compr_upspeed, "SiUpSp", "Attack speed", "Upspeed|%7.5f dB/sec/6 dB"),
     AGC_COLS(0, 1, 1, 20, -1, 381735), .engine = OLD_FIELD(upSpeed), .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {AGC_FLOAT(PARAM_Singleband_compr_downspeed, "SiDownSp", "Decay speed", "Downspeed|%7.5f dB/sec/6 dB"),
     AGC_COLS(0, 1, 1, 10, 1, 37279.5625), .engine = OLD_FIELD(downSpeed), .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {AGC_FLOAT(PARAM_Singleband_compr_limiter, "SiCoLi", "Above Top Limiter", "Compress/Limit|%4.2f", "C/L|%4.2f"),
     AGC_COLS(0, 1, 1, 1, 2, 1), .engine = OLD_FIELD(limiter), .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_AGCSPEEDS, .labels = {"AGC style settings"}, .payload = {.style = 1},
     .enabledWhen = pass_rms_style, .declareEnabled = rms_style},
    {AGC_FLOAT_DB(PARAM_Singleband_AgcStyle_target_level, "SiAgMaxV", "AGC RMS style Target RMS level",
                  "RMS style target level|%.2f dB"),
     AGC_DB_COLS(0, 100000, 200000, 2, 87100, 0, 1), .engine = FINAL_AGC_FIELD(target_level),
     .enabledWhen = pass_rms_style, .declareEnabled = rms_style},
    {AGC_FLOAT(PARAM_singlebandFinalAgc_compr_upspeed, "SiAgUpSp", "AGC RMS style Attack speed",
               "RMS style upspeed|%7.5f dB/sec/6 dB"),
     AGC_COLS(0, 1, 1, 20, -1, 381735), .engine = FINAL_AGC_FIELD(rise_speed), .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
    {AGC_FLOAT(PARAM_singlebandFinalAgc_compr_downspeed, "SiAgDnSp", "AGC RMS style Decay speed",
               "RMS style downspeed|%7.5f dB/sec/6 dB"),
     AGC_COLS(0, 1, 1, 10, 1, 37279.5625), .engine = FINAL_AGC_FIELD(fall_speed), .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
    {AGC_FLOAT(PARAM_Singleband_AgcStyle_remove_remaining_peaks_above, "SiRmPA1",
               "AGC RMS style Remove remaining peaks above", "RMS style remove remaining peaks above|%3.f%%",
               "Remove above|%3.f%%"),
     AGC_COLS(1, 5, 10, 1, 0, 100), .engine = FINAL_AGC_FIELD(peak_allowance), .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
};
#undef FOR_NEW
#undef FOR_OLD
#undef HEAD_PASS
#undef METER

// ---- pass 3: shown conditions ----
// Every item of the wideband compressor the rules below do not name is shown while it is on.
bool active(ParSet& set) { return front_rules::on(set, PARAM_Singleband2_on); }
bool shown_active(ParSet& set, Param&) { return active(set); }
bool always(ParSet&, Param&) { return true; }
bool shown_regular(ParSet& set, int32_t id) { return front_rules::shown(set, id) && regular(set, id); }
template <int32_t Id>
bool shown_regular_is(ParSet& set, Param&) { return shown_regular(set, Id); }
bool limiter_shown(ParSet& set, Param&) { return shown_regular(set, PARAM_Singleband2_clip); }
bool limit_right_shown(ParSet& set, Param& item) {
    return limiter_shown(set, item) && pass_not_legacy_limiter(set, item);
}
bool attack_speedup_shown(ParSet& set, Param&) { return active(set) && !detection_is(set, {10}); }
bool auto_gate_shown(ParSet& set, Param&) { return active(set) && gate_set(set) && rms_window_set(set); }
bool gate_speed_shown(ParSet& set, Param&) {
    return active(set) && gate_set(set) && !front_rules::on(set, PARAM_Singleband3_max_gate_speed);
}
bool dynamic_overrides_shown(ParSet& set, Param&) {
    return active(set) && current_float(set, PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change) > 1.0f;
}
bool peak_mode_shown(ParSet& set, Param&) { return active(set) && !detection_is(set, {0, 7, 10}); }
bool feedback_shown(ParSet& set, Param&) {
    return active(set) && !front_rules::on(set, PARAM_Singleband3_feedback_pow2);
}
template <int64_t... Values>
bool detection_shown(ParSet& set, Param&) { return active(set) && detection_is(set, {Values...}); }
bool progressive_shown(ParSet& set, Param&) {
    return active(set) && ratio_rises(set) && front_rules::shown(set, PARAM_Singleband3_ratio_max);
}
bool ratio_max_shown(ParSet& set, Param&) { return active(set) && maximum_settable(set); }
bool ratio_max_at_shown(ParSet& set, Param&) { return active(set) && ratio_rises(set) && !progressive(set); }
bool keep_sum_shown(ParSet& set, Param&) {
    return shown_regular(set, PARAM_Singleband2_channel_separation) ||
           shown_regular(set, PARAM_Singleband3_channel_linking);
}
bool block_size_shown(ParSet& set, Param&) {
    return active(set) && current_int(set, PARAM_Singleband2_DetectionType) > 0;
}
bool peak_tweak_shown(ParSet& set, Param&) {
    return active(set) && current_int(set, PARAM_Singleband2_DetectionType) == 0;
}
// The old compressor's items.
bool old_switch_shown(ParSet& set, Param& item) { return pass_old_page(set, item); }
bool old_active(ParSet& set, Param&) { return set.build.Flag(kOldActive); }
bool old_difference_shown(ParSet& set, Param&) { return set.build.Flag(kOldActive) && front_rules::hear_buttons(set); }
bool old_normal_shown(ParSet& set, Param&) {
    return set.build.Flag(kOldActive) && !front_rules::on(set, PARAM_Singleband_AgcStyle);
}
bool old_rms_shown(ParSet& set, Param&) { return front_rules::on(set, PARAM_Singleband_AgcStyle); }

constexpr PassRule with_id(int32_t id, PassRule r) {
    r.id = id;
    return r;
}
constexpr PassRule kFollowsLimit = {.id = 0, .shown = limiter_shown};
constexpr PassRule kNewOnly = {.id = 0, .visible = pass_new, .enabled = pass_new};
constexpr PassRule kDynamicOverride = {.id = 0, .shown = dynamic_overrides_shown};
constexpr PassRule kBurstItem = {.id = 0, .shown = front_rules::on_is<PARAM_Singleband2_fast_attack_on>};
constexpr PassRule kOldItem = {.id = 0, .shown = old_active};
constexpr PassRule kOldNormal = {.id = 0, .shown = old_normal_shown};
constexpr PassRule kOldRms = {.id = 0, .shown = old_rms_shown};
const PassRule kWidebandPassRules[] = {
    {.id = ID_OPEN_SINGLE_GEN2, .shown = front_rules::shown_is<PARAM_Singleband2_on>},
    {.id = PARAM_Singleband2_on, .shown = front_rules::gate_at<58>},
    {.id = PARAM_Singleband2_diff, .shown = front_rules::on_with_hear<PARAM_Singleband2_on>},
    {.id = PARAM_Singleband2_hear, .shown = front_rules::hear_allowed},
    with_id(PARAM_Singleband3_symmetric_release_threshold_autopow2, kNewOnly),
    with_id(PARAM_Singleband3_limit_speed, kFollowsLimit),
    {.id = PARAM_Singleband3_limit_speed_right, .shown = limit_right_shown},
    with_id(PARAM_Singleband3_limit_before_compress, kFollowsLimit),
    {.id = ID_OPEN_SINGLEBAND3_MORE_LIMITER, .shown = limiter_shown, .enabled = pass_limiter},
    with_id(PARAM_Singleband3_legacy_limiter, kFollowsLimit),
    {.id = PARAM_Singleband3_peak_mode_attack_speedup, .shown = attack_speedup_shown},
    with_id(PARAM_Singleband3_attackResistance_AutoFix, kNewOnly),
    {.id = PARAM_Singleband3_attackSpeedLetThrough, .shown = shown_regular_is<PARAM_Singleband3_attackSpeedThreshold>},
    {.id = PARAM_Singleband3_attack_oil_temperature_rise_speed,
     .shown = shown_regular_is<PARAM_Singleband3_attackSpeedThreshold>},
    with_id(PARAM_Singleband3_releaseResistance_AutoFix, kNewOnly),
    {.id = PARAM_Singleband3_releaseSpeedLetThrough, .shown = shown_regular_is<PARAM_Singleband3_releaseSpeedThreshold>},
    {.id = PARAM_Singleband3_release_oil_temperature_rise_speed,
     .shown = shown_regular_is<PARAM_Singleband3_releaseSpeedThreshold>},
    {.id = PARAM_Singleband3_max_gate_speed, .shown = auto_gate_shown},
    {.id = PARAM_Singleband3_gate_speed, .shown = gate_speed_shown},
    {.id = PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast,
     .shown = shown_regular_is<PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast>},
    {.id = PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow,
     .shown = shown_regular_is<PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow>},
    with_id(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast, kDynamicOverride),
    with_id(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow, kDynamicOverride),
    with_id(PARAM_Singleband3_dynamicattackrelease_immediate_attack, kDynamicOverride),
    {.id = PARAM_Singleband3_peak_mode, .shown = peak_mode_shown},
    {.id = PARAM_Singleband2_feedback, .shown = feedback_shown},
    {.id = PARAM_Singleband3_rms_size, .shown = detection_shown<5, 6, 9>},
    {.id = PARAM_Singleband3_ratio_progressive, .shown = progressive_shown},
    {.id = PARAM_Singleband3_ratio_progressive_UPDATED, .shown = always},
    {.id = PARAM_Singleband3_ratio_max, .shown = ratio_max_shown},
    {.id = PARAM_Singleband3_ratio_max_at, .shown = ratio_max_at_shown},
    {.id = PARAM_Singleband3_max_release_speedup, .shown = detection_shown<8, 9, 10>},
    {.id = PARAM_Singleband3_covfefe, .shown = detection_shown<5, 6>},
    {.id = PARAM_Singleband3_rms_allow_fast_s_db_band0, .shown = detection_shown<5, 6>},
    {.id = PARAM_Singleband3_keep_sum_of_channels_constant, .shown = keep_sum_shown},
    with_id(PARAM_Singleband2_fast_attack_ratio, kBurstItem),
    with_id(PARAM_Singleband2_fast_enable_minimum_drop, kBurstItem),
    with_id(PARAM_Singleband2_fast_attack_faster, kBurstItem),
    with_id(PARAM_Singleband2_fast_release_faster, kBurstItem),
    {.id = ID_OPEN_SINGLE_TRADITIONAL, .visible = pass_old},
    {.id = PARAM_Singleband2_RMS_block_size, .shown = block_size_shown},
    {.id = PARAM_Singleband2_PEAK_base_value, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband2_PEAK_bass_sensitivity, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband2_PEAK_bass_pow, .shown = peak_tweak_shown},
    {.id = PARAM_Singleband2_peq, .shown = front_rules::on_is<PARAM_Singleband2_peq_on>},
    {.id = ID_OPEN_SINGLE_GEN, .shown = front_rules::shown_is<PARAM_Singleband_on>},
    {.id = PARAM_Singleband_on, .shown = old_switch_shown},
    {.id = PARAM_Singleband_diff, .shown = old_difference_shown},
    with_id(ID_OPEN_SINGLE_STYLE, kOldItem),
    with_id(PARAM_Singleband_AgcStyle, kOldItem),
    with_id(ID_OPEN_SINGLE_AMP, kOldItem),
    with_id(ID_Singleband_OutBar2, kOldItem),
    with_id(ID_OPEN_SINGLE_SPEEDS, kOldNormal),
    with_id(PARAM_Singleband_compr_maxvol, kOldNormal),
    with_id(PARAM_Singleband_compr_upspeed, kOldNormal),
    with_id(PARAM_Singleband_compr_downspeed, kOldNormal),
    with_id(PARAM_Singleband_compr_limiter, kOldNormal),
    with_id(ID_OPEN_SINGLE_AGCSPEEDS, kOldRms),
    with_id(PARAM_Singleband_AgcStyle_target_level, kOldRms),
    with_id(PARAM_singlebandFinalAgc_compr_upspeed, kOldRms),
    with_id(PARAM_singlebandFinalAgc_compr_downspeed, kOldRms),
    with_id(PARAM_Singleband_AgcStyle_remove_remaining_peaks_above, kOldRms),
};
const auto kWidebandRowsWalked = with_pass_rules(kWidebandRows, kWidebandPassRules, shown_active);
#undef CORE_FIELD
#undef DIGITAL_FIELD
#undef ANALOG_FIELD
#undef OLD_FIELD
#undef FINAL_AGC_FIELD

constexpr RowSpan kWidebandSpans[] = {{kWidebandRows, std::size(kWidebandRows)}};
static_assert(row_ids_unique(kWidebandSpans), "two wideband compressor rows declare one identifier");
static_assert(row_keys_unique(kWidebandSpans), "two wideband compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kWidebandSpans), "two saved wideband compressor items share a long name");
static_assert(row_hears_unsaved(kWidebandSpans), "a Hear switch of the wideband compressor rows would be saved");

}  // namespace

const SectionTable kWidebandCompressorTable{"wideband compressor", kWidebandRowsWalked.data(),
                                            static_cast<int>(kWidebandRowsWalked.size())};
