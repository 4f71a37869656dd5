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
#include "settings/declarations/engine_fields.h"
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


constexpr CompressorKind kWidebandKind{PARAM_Singleband2_Type12, PARAM_Singleband2_downspeed, PARAM_Singleband2_upspeed,
                                   PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband3; }};

// Engine fields: the band record both engines read, the digital engine's detector record, the
// analog engine's compressor record and the old gain rider's record.
template <auto... P>
constexpr EngineFieldFn core_field = engine_field<settings_part<&AudioSubchainSettings::singleband2Band>, P...>;
template <auto... P>
constexpr EngineFieldFn digital_field = engine_field<settings_part<&AudioSubchainSettings::singleband2>, P...>;
template <auto... P>
constexpr EngineFieldFn analog_field = engine_field<settings_part<&AudioSubchainSettings::singleband3>, P...>;
template <auto... P>
constexpr EngineFieldFn old_field = engine_field<settings_part<&AudioSubchainSettings::oldSingleband>, P...>;
template <auto... P>
constexpr EngineFieldFn final_agc_field = engine_field<settings_part<&AudioSubchainSettings::finalAgc>, P...>;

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
void fast_attack_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kFastAttack, get_current_bool_value(&item)); }
void agc_style_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kRmsStyle, get_current_bool_value(&item)); }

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
// Available for one engine, by the same condition when declared and in passes 3 and 4.

constexpr SectionRow kWidebandRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND2, .labels = {"Wideband Compressor", "Wideband Compr."},
     .payload = {.level = 2, .title = "Wideband Compressor"}, .section = &kWidebandSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN2, .labels = {"General"}, .payload = {.style = 1}},
    // The switch is the low byte of the band record's first word, the difference its second byte.
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_on, .key = "Si2Enab", .name = "Enabled",
     .labels = {"Wideband compressor|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]); },
     .hook = on_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_diff, .key = "Si2Diff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]) + 1; },
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_hear, .key = "Si2Hear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearWideband]; }, .post = kPostHear},
    // The engine type: the settings record's compressor type, which the block start reads to
    // choose between the two engines (1 the old, digital compressor; 2 the new, analog one).
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_Type12, .key = "Sb12", .name = "Compressor Type",
     .labels = {"Compressor type|%s", "Type|%s"}, .payload = {.resolution = 20, .optionCount = 2, .optionList = 50},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::kind>, .deprecated = true,
     .hook = type_hook,
     .hookModes = kDeclareOnly | walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND_SPEEDS, .labels = {"Speeds"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND_OTHER, .labels = {"Other settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY, .labels = {"Compatibility settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND2_QUICKADJUST, .labels = {"Quick adjust"},
     .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_DensityDrive, .key = "Si2Dens", .name = "Density",
     .labels = {"Density|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 1024, .curve = 2.5, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gains>},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_TotalMultiplier, .key = "Si2Aggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gains, 1>, .hook = aggressiveness_declared,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband2_OutBar,
     .payload = {.secondAt = meter_record<kDigitalMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kDigitalMeter, false>, .post = kPostTrackBypass, .availableWhen = pass_meter_digital,
     .declareAvailable = meter_digital},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband_OutBar3,
     .payload = {.secondAt = meter_record<kAnalogMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kAnalogMeter, false>, .post = kPostTrackBypass, .availableWhen = pass_meter_analog,
     .declareAvailable = meter_analog},
    {.cls = RowClass::Heading, .id = ID_OPEN_Singleband3_SPEEDUP, .labels = {"Compatibility"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_allow_SPEEDUP, .key = "Sb3Fast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::allow_SPEEDUP>, .deprecated = true,
     .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_symmetric_release_threshold_autopow2, .key = "Sb3SRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::symmetric_release_threshold_autopow2>,
     .deprecated = true, .declareEnabled = is_new, .declareVisible = is_new, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS3, .labels = {"Levels"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_THRESHOLD, .labels = {"More threshold settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification, .key = "Si2Amp", .name = "Singleband Drive",
     .labels = {"Drive|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 8, .resolution = 100, .curve = 2, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gains, 4>},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_out, .key = "Si2AmpO", .name = "Output Level",
     .labels = {"Output Level|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.125, .maximum = 1, .resolution = 100, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::amplification_out>},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_threshold, .key = "Si2Thre", .name = "Threshold level",
     .labels = {"Threshold|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 32768, .resolution = 524288, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::threshold>},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_threshold_stop, .key = "Si2ThreS",
     .name = "Threshold stop level", .labels = {"Threshold stop|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1024, .maximum = 131072, .resolution = 524288, .curve = 5,
         .reference = 32768, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::threshold_stop>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = stop_threshold_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_knee, .key = "Si2Knee", .name = "Knee", .labels = {"Knee|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::knee>},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_LIMIT3, .labels = {"Limit"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_clip, .key = "Si2Lim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432, .curve = 5,
         .reference = 32768, .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::clip>, .hook = limit_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed, .key = "S3LTIME", .name = "Limit speed",
     .labels = {"Limit time|%.1f$ ms"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 50, .resolution = 1000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::limit_speed>, .availableWhen = pass_new,
     .declareAvailable = is_new},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_right, .key = "S3LIRS",
     .name = "Limit speed to the future", .labels = {"Relative limit time to the right|x %.2f"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 50, .resolution = 1000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::limit_speed_right>, .post = kPostDisabled,
     .enabledWhen = pass_not_legacy_limiter},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_limiter_attack_distortion, .key = "Si2LimD",
     .name = "Limiter attack distortion", .labels = {"Limiter distortion|%.1f%%", "Lim distort|%.1f%%"},
     .payload = {.decimals = 1, .minimum = 0.002, .maximum = 0.2, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::limiter_attack_distortion>,
     .webWidth = 50, .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_clip_release, .key = "Si2LimRl",
     .name = "Limiter Maximum Release (time to rise 10 dB in ms)", .labels = {"Override limiter release|%+.2f ms"},
     .payload = {.decimals = 0, .minimum = 0.001, .maximum = 500, .resolution = 1000000, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::clip_release>, .webWidth = 50,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_limit_before_compress, .key = "S3LBC",
     .name = "Limit before compress", .labels = {"Limit before compress|%s", "Before compress|%s", "Before|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = core_field<&BandRecord::limit_before_compress>, .webWidth = 50, .availableWhen = pass_limiter,
     .declareAvailable = limiter},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_LIMITER, .labels = {"More limiter settings"},
     .payload = {.style = 1}, .declareEnabled = limiter},
    {.cls = RowClass::Enum, .id = PARAM_Singleband3_legacy_limiter, .key = "S3LEGLIM", .name = "Legacy limiter",
     .labels = {"Limit type|%s"}, .payload = {.resolution = 16, .options = kCompressorLimiterTypes, .optionCount = 3},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::legacy_limiter>, .webWidth = 50,
     .availableWhen = pass_new, .declareAvailable = is_new},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_ATTACK3, .labels = {"Attack"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_downspeed, .key = "Si2Dwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x11ffffff, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::downspeed>,
     .hook = display_scale<0.25f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackSpeedThreshold, .key = "S3AThres",
     .name = "Max Attack Speed", .labels = {"Max attack speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackSpeedThreshold>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = attack_limit_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_ATTACK, .labels = {"More attack settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_peak_mode_attack_speedup, .key = "S3AFasA",
     .name = "Speedup start of attack", .labels = {"Start attack immediately|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::peak_mode_attack_speedup>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = attack_start_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_attackResistance_AutoFix, .key = "S3NSlAuA",
     .name = "Auto Fix Attack Shape", .labels = {"Auto compensate|%s", "Auto Shape|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::attackResistance_AutoFix>, .deprecated = true,
     .declareEnabled = is_new,
     .declareVisible = is_new},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackResistance, .key = "S3NSlowA", .name = "Attack Shape",
     .labels = {"Attack Shape|%4.1f", "Shape|%4.1f"},
     .payload = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackResistance>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = auto_shape_scaled<kWidebandKind, PARAM_Singleband3_attackResistance_AutoFix, 0>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackSpeedLetThrough, .key = "S3ASlow",
     .name = "Attack Oil Temperature Effect",
     .labels = {"Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attackSpeedLetThrough>,
     .availableWhen = pass_attack_limited,
     .declareAvailable = new_attack_limited},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attack_oil_temperature_rise_speed, .key = "S3ATSpd",
     .name = "Attack Oil Temperature Rise Speed",
     .labels = {"Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"},
     .payload = {.decimals = 3, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 30, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::attack_oil_temperature_rise_speed>,
     .availableWhen = pass_attack_limited, .declareAvailable = new_attack_limited},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_attack_gamma, .key = "Si2AtGa", .name = "Attack Gamma",
     .labels = {"Attack Gamma|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 5, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::attack_gamma>,
     .availableWhen = pass_old, .declareAvailable = is_old},
    // Kept out of files and the engine: always off.
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_attack_compatibility_mode, .key = "Si2AtCo",
     .name = "Attack compatibility mode",
     .labels = {"7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s"},
     .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved,
     .hook = attack_compatibility_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RELEASE3, .labels = {"Release"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_upspeed, .key = "Si2Ups",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x11ffffff, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::upspeed>, .hook = release_declared,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseSpeedThreshold, .key = "S3RThres",
     .name = "Max Release Speed", .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseSpeedThreshold>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = release_limit_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_RELEASE, .labels = {"More release settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_releaseResistance_AutoFix, .key = "S3NSlAuR",
     .name = "Auto Fix Release Shape", .labels = {"Auto compensate|%s", "Auto Shape|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::releaseResistance_AutoFix>, .deprecated = true,
     .declareEnabled = is_new,
     .declareVisible = is_new},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseResistance, .key = "S3NSlowR", .name = "Release Shape",
     .labels = {"Release Shape|%4.1f", "Shape|%4.1f"},
     .payload = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseResistance>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = auto_shape_scaled<kWidebandKind, PARAM_Singleband3_releaseResistance_AutoFix, 1>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseSpeedLetThrough, .key = "S3RSlow",
     .name = "Release Oil Temperature Effect",
     .labels = {"Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::releaseSpeedLetThrough>,
     .availableWhen = pass_release_limited, .declareAvailable = new_release_limited},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_release_oil_temperature_rise_speed, .key = "S3RTSpd",
     .name = "Release Oil Temperature Rise Speed",
     .labels = {"Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f"},
     .payload = {.decimals = 3, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 30, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::release_oil_temperature_rise_speed>,
     .availableWhen = pass_release_limited, .declareAvailable = new_release_limited},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_nonlinearRelease, .key = "S3RNonL", .name = "Exponential Release",
     .labels = {"Exponential Release|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::nonlinearRelease>,
     .availableWhen = pass_new, .declareAvailable = is_new},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_brake, .key = "Si2Brak", .name = "Soft release start",
     .labels = {"Release hold|%.2f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1000, .resolution = 10000, .curve = 3, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::brake>, .availableWhen = pass_old,
     .declareAvailable = is_old, .hook = soft_release_declared,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_release_gamma, .key = "Si2RlGa", .name = "Release Gamma",
     .labels = {"Release Gamma|%.2f"},
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 10, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::release_gamma>,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_up_travel_factor, .key = "Si2UpTr", .name = "Inertia",
     .labels = {"Release Inertia|%.2f", "Rel Inertia|%.2f", "R.Inertia|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::up_travel_factor>,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_continuous_release, .key = "Si2Spri", .name = "Gass mode",
     .labels = {"Continuous Release|%.0f%%", "Cont.Rel|%.0f%%", "C.Rel|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::continuous_release>,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GATE3, .labels = {"Release Gate"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GATE4, .labels = {"Hold"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_GATE_SPEED, .labels = {"More gate settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_max_gate_speed, .key = "Si2GSpM",
     .name = "Release Gate Speed follow RMS", .labels = {"Auto gate speed|%s", "Auto speed|%s", "Auto|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::max_gate_speed>, .availableWhen = pass_auto_gate,
     .declareAvailable = never,
     .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_gate_speed, .key = "Si2GSpd", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::gate_speed>,
     .availableWhen = pass_gate_speed,
     .declareAvailable = never},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_gate_threshold_hard, .key = "Si2GStp",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::gate_threshold_hard>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = (low_special<kOff, 0.3f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_gate, .key = "Si2Gat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::gate>, .hook = gate_declared,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE3_DYNAMIC, .labels = {"Dynamic attack/release"},
     .payload = {.style = 1}, .availableWhen = pass_new, .declareAvailable = is_new},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_DYNAMIC,
     .labels = {"More dynamic attack/release settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_SLOWER, .labels = {"When moving slower"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_FASTER, .labels = {"When moving faster"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change, .key = "S3ADwnDy",
     .name = "Maximum dynamic attack/release speed adjustment", .labels = {"Max dynamic adjustment|%.2fx"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>, .availableWhen = pass_new,
     .declareAvailable = is_new,
     .hook = dynamic_change_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast, .key = "S3ADF",
     .name = "Dynamic attack/release speed prefer slow moving", .labels = {"Reduce fast movements|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 8, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>,
     .availableWhen = pass_dynamic, .declareAvailable = dynamic},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow, .key = "S3ADS",
     .name = "Dynamic attack/release speed dislike slow moving", .labels = {"Reduce slow movements|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 8, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>,
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = speed_changes_taken,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast,
     .key = "S32ARF", .name = "Override relative attack/release speedup",
     .labels = {"Max speedup|x%.2f", "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>,
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = relative_override_declared<true>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow, .key = "S3ARS",
     .name = "Override relative attack/release slowdown",
     .labels = {"Max slowdown|/%.2f", "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 32, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>,
     .availableWhen = pass_dynamic, .declareAvailable = dynamic, .hook = relative_override_declared<false>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_dynamicattackrelease_immediate_attack, .key = "S3GSpI",
     .name = "Override fast attack for relative attack/release", .labels = {"Use fast speed for attack|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::dynamicattackrelease_immediate_attack>, .availableWhen = pass_dynamic,
     .declareAvailable = dynamic},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_FEEDBACK3, .labels = {"Detection"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_MORE_DETECTION, .labels = {"More detection settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_MORE_BEHAVIOR, .labels = {"More behavior settings"},
     .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_DetectionType, .key = "Si2Dete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engine = core_field<&BandRecord::DetectionType>, .hook = detection_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_peak_mode, .key = "S3Peak", .name = "Peak mode",
     .labels = {"Peak mode|%.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 50, .resolution = 128, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::peak_mode>, .availableWhen = pass_new_peak_mode,
     .declareAvailable = new_peak_mode},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_itu1770_bass, .key = "Si2B177B", .name = "ITU-BS.1770 Bass",
     .labels = {"ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s", "ITU Bass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::itu1770_bass>},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_itu1770_head, .key = "Si2B177H", .name = "ITU-BS.1770 Head",
     .labels = {"ITU-BS.1770 Head|%s", "ITU1770 Head|%s", "ITU Head|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::itu1770_head>},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_feedback_pow2, .key = "Si2FB2", .name = "Feedback^2",
     .labels = {"Feedback\xC2\xB2|%s", "^2|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::feedback_pow2>, .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_feedback, .key = "Si2FB", .name = "Feedback",
     .labels = {"Feedback|%.0f%%", "Feedback|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::feedback>},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lookahead, .key = "S3Ahead", .name = "Lookahead (ms)",
     .labels = {"Lookahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::lookahead>, .availableWhen = pass_new,
     .declareAvailable = is_new},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_lookahead, .key = "Si2Look", .name = "Look-ahead time",
     .labels = {"Look-ahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::lookahead>, .availableWhen = pass_old,
     .declareAvailable = is_old},
    {.cls = RowClass::Int, .id = PARAM_Singleband3_rms_size, .key = "Si2RMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::rms_size>, .width = FieldWidth::Int32,
     .availableWhen = pass_rms_size, .declareAvailable = never, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO4, .labels = {"Ratio"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO3, .labels = {"Behavior"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_CHANNELS, .labels = {"Channels"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband2_ratio, .key = "Si2Rat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::ratio>,
     .hook = (high_special<kInfinite, 1000.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_ratio_progressive, .key = "Si2RatPr", .name = "Ratio progressive",
     .labels = {"Progressive ratio|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::ratio_progressive>, .post = kPostDisabled,
     .enabledWhen = pass_progressive_enabled},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_ratio_progressive_UPDATED, .key = "Si2RarUp",
     .name = "Ratio progressive __UPDATED__", .labels = {"Progressive ratio __UPDATED__|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = analog_field<&Compressor2Settings::ratio_progressive_UPDATED>, .post = kPostDisabled,
     .enabledWhen = pass_never,
     .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband3_ratio_max, .key = "Si2RatM", .name = "Ratio Max",
     .labels = {"Max Ratio|%.1f : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::ratio_max>,
     .availableWhen = pass_ratio_max, .declareAvailable = is_new, .hook = (high_special<kInfinite, 1000.0f>),
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_ratio_max_at, .key = "Si2RatMA", .name = "Ratio max position",
     .labels = {"Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::ratio_max_at>,
     .availableWhen = pass_ratio_max_at,
     .declareAvailable = never},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_max_release_speedup, .key = "Si2MRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::max_release_speedup>,
     .availableWhen = pass_new_symmetric, .declareAvailable = new_symmetric},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_covfefe, .key = "S3Covfef", .name = "RMS^2 release compensation",
     .labels = {"Big release acceleration|%.2f", "Big rel acc|%.2f", "Accel|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 3, .resolution = 10, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::covfefe>,
     .availableWhen = pass_new_real_rms,
     .declareAvailable = new_real_rms},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_rms_allow_fast_s_db_band0, .key = "Si2AS",
     .name = "RMS^2 attack slowdown above", .labels = {"Sudden attack slowdown threshold|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 48, .resolution = 96, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::rms_allow_fast_s_db_band0>,
     .availableWhen = pass_new_real_rms, .declareAvailable = new_real_rms},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_WINDOW, .labels = {"Window"}, .payload = {.style = 1}},
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    {.cls = RowClass::Float, .id = PARAM_Singleband3_window, .key = "Si2Win", .name = "Window",
     .labels = {"Window|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1}, .initValue = 0,
     .engine = analog_field<&Compressor2Settings::window>, .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = (low_special<kOff, 0.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_channel_separation, .key = "Si2ChSe", .name = "Channel separation",
     .labels = {"Channel separation|%.0f%%", "Separation|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = core_field<&BandRecord::channel_separation>,
     .hook = (high_special<kMax, 1.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_channel_linking, .key = "S3ChLi", .name = "Channel linking",
     .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::channel_linking>,
     .availableWhen = pass_new, .declareAvailable = is_new,
     .hook = (high_special<kNone, 32.0f>), .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_keep_sum_of_channels_constant, .key = "S3ChCons",
     .name = "Keep sum of channels constant", .labels = {"Constant sum|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::keep_sum_of_channels_constant>,
     .availableWhen = pass_keep_sum, .hook = keep_sum_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lowpass_filter_start, .key = "S3LPFS",
     .name = "Lowpass Filter frequency", .labels = {"Lowpass below|%.0f"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 65536, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = analog_field<&Compressor2Settings::lowpass_filter_start>,
     .availableWhen = pass_new, .declareAvailable = is_new},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_NONSTANDARDATTACK, .labels = {"Non-standard attack"},
     .payload = {.style = 1}, .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_fast_attack_on, .key = "Si2FAOn", .name = "Fast Attack enabled",
     .labels = {"Loud burst protection|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = digital_field<&BandDynamicsSettings::fast_attack_on>, .availableWhen = pass_old,
     .declareAvailable = is_old, .hook = fast_attack_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_fast_attack_ratio, .key = "Si2FARat", .name = "Fast Attack Ratio",
     .labels = {"Level difference|%.2f", "Level diff|%.2f", "Lvl diff|%.2f"},
     .payload = {.decimals = 2, .minimum = 1.25, .maximum = 4, .resolution = 16, .curve = 2, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_attack_ratio>, .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_fast_enable_minimum_drop, .key = "Si2FMin",
     .name = "Loud burst minimum drop band 10",
     .labels = {"Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 16, .resolution = 64, .curve = 2, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_enable_minimum_drop>,
     .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_fast_attack_faster, .key = "Si2FAttF", .name = "Fast Attack",
     .labels = {"Fast Attack|%.2f ms"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1000, .resolution = 10000, .curve = 3, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_attack_faster>, .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_fast_release_faster, .key = "Si2FRelF",
     .name = "Fast Release speedup", .labels = {"Release speedup|x%.2f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 500, .resolution = 2000, .curve = 8, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::fast_release_faster>, .webWidth = 50,
     .availableWhen = pass_old_fast_attack, .declareAvailable = old_fast_attack},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS2A, .labels = {"Non-standard release"},
     .payload = {.style = 1}, .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_dynamic_rise, .key = "Si2DyRi", .name = "Dynamic release speed",
     .labels = {"Dynamic release|%.2f", "Dynamic release|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::dynamic_rise>, .webWidth = 50,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_constant_to_1, .key = "Si2Cons1",
     .name = "Dynamic release to 0 dB", .labels = {"Dynamic release to 0 dB|%.2f", "To 0 dB|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::constant_to_1>, .webWidth = 50,
     .availableWhen = pass_old, .declareAvailable = is_old},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_TRADITIONAL, .labels = {"Non-standard tweaks"},
     .payload = {.style = 1}, .declareVisible = is_old},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_RMS_block_size, .key = "Si2RmsBS", .name = "RMS block size",
     .labels = {"RMS block size|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 40, .resolution = 1000, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::RMS_block_size>,
     .availableWhen = pass_old_averaging,
     .declareAvailable = old_averaging},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_PEAK_base_value, .key = "Si2PkBV", .name = "Peak smoothing",
     .labels = {"Peak smoothing|%.2f ms"},
     .payload = {.decimals = 2, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_base_value>,
     .availableWhen = pass_old_peak,
     .declareAvailable = old_peak},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_PEAK_bass_sensitivity, .key = "Si2PkBS",
     .name = "Peak bass detection", .labels = {"Bass detection|%.0f Hz", "Bass|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 40, .maximum = 400, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_bass_sensitivity>, .webWidth = 50,
     .availableWhen = pass_old_peak, .declareAvailable = old_peak},
    {.cls = RowClass::Int, .id = PARAM_Singleband2_PEAK_bass_pow, .key = "Si2PkBP", .name = "Smoothing bass power",
     .labels = {"Smooth Bass power|%d", "Bass pow|%d", "Pow|%d"},
     .payload = {.minimum = 0, .maximum = 5, .resolution = 10},
     .init = InitSource::Engine, .engine = digital_field<&BandDynamicsSettings::PEAK_bass_pow>,
     .width = FieldWidth::Int32, .webWidth = 50,
     .availableWhen = pass_old_peak, .declareAvailable = old_peak},
    // The side-chain page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND2_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 3}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_peq_on, .key = "Si2PeqOn", .name = "Peq On",
     .labels = {"Configurable sidechain|%s", "PEQ|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = core_field<&BandRecord::peq_on>},
    {.cls = RowClass::Peq, .id = PARAM_Singleband2_peq, .key = "Si2PEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = core_field<&BandRecord::peq>, .post = kPostTrackBypass, .webWidth = 300,
     .webHeight = 400},
    // The old wideband compressor (the gain rider), shown only while the wideband compressor is
    // switched off, whatever the user may change.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND, .labels = {"Old wideband compressor", "Old WB"},
     .payload = {.level = 3}, .enabledWhen = pass_old_page, .deprecated = true, .declareEnabled = wideband_off,
     .declareVisible = wideband_off, .hook = old_page_walked, .hookModes = kDeclareAnd34,
     .section = &kOldWidebandSection, .visibleWhen = pass_old_page},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN, .labels = {"General (DEPRECATED)"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband_on, .key = "SiEnab", .name = "Enabled",
     .labels = {"Old wideband compressor|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&SinglebandSettings::on>, .enabledWhen = pass_old_page, .deprecated = true,
     .declareEnabled = wideband_off,
     .hook = old_switch_walked, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_Singleband_diff, .key = "SiDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&SinglebandSettings::diff>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_STYLE, .labels = {"Style settings"}, .payload = {.style = 1}},
    // The style is a word of the engine's entry copy, which the block start reads.
    {.cls = RowClass::Bool, .id = PARAM_Singleband_AgcStyle, .key = "SiAgc", .name = "AGC RMS style Enabled",
     .labels = {"RMS style|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.entry.singlebandAgcStyle; }, .width = FieldWidth::AtomicInt32,
     .hook = agc_style_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_AMP, .labels = {"Amplification"}, .payload = {.style = 1}},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband_OutBar2,
     .payload = {.secondAt = meter_record<kOldMeter, true>, .meter = {1, -12, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 11, .shortText = "", .extra = 4},
     .engineAt = meter_record<kOldMeter, false>, .post = kPostTrackBypass, .availableWhen = pass_meter_old,
     .declareAvailable = meter_old},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS, .labels = {"Normal style settings"},
     .payload = {.style = 1},
     .enabledWhen = pass_normal_style, .declareEnabled = normal_style},
    {.cls = RowClass::Float, .id = PARAM_Singleband_compr_maxvol, .key = "SiMaxVol", .name = "Maximum volume",
     .labels = {"Maximum volume|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 10, .resolution = 20, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&SinglebandSettings::maxVolume>, .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {.cls = RowClass::Float, .id = PARAM_Singleband_compr_upspeed, .key = "SiUpSp", .name = "Attack speed",
     .labels = {"Upspeed|%7.5f dB/sec/6 dB"},
     .payload = {.decimals = -1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 20, .multiplier = 381735},
     .init = InitSource::Engine, .engine = old_field<&SinglebandSettings::upSpeed>, .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {.cls = RowClass::Float, .id = PARAM_Singleband_compr_downspeed, .key = "SiDownSp", .name = "Decay speed",
     .labels = {"Downspeed|%7.5f dB/sec/6 dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10, .multiplier = 37279.5625},
     .init = InitSource::Engine, .engine = old_field<&SinglebandSettings::downSpeed>, .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {.cls = RowClass::Float, .id = PARAM_Singleband_compr_limiter, .key = "SiCoLi", .name = "Above Top Limiter",
     .labels = {"Compress/Limit|%4.2f", "C/L|%4.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&SinglebandSettings::limiter>, .enabledWhen = pass_normal_style,
     .declareEnabled = normal_style},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_AGCSPEEDS, .labels = {"AGC style settings"},
     .payload = {.style = 1},
     .enabledWhen = pass_rms_style, .declareEnabled = rms_style},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband_AgcStyle_target_level, .key = "SiAgMaxV",
     .name = "AGC RMS style Target RMS level", .labels = {"RMS style target level|%.2f dB"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 100000, .resolution = 200000, .curve = 2, .reference = 87100,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = final_agc_field<&SinglebandFinalAgcSettings::target_level>,
     .enabledWhen = pass_rms_style, .declareEnabled = rms_style},
    {.cls = RowClass::Float, .id = PARAM_singlebandFinalAgc_compr_upspeed, .key = "SiAgUpSp",
     .name = "AGC RMS style Attack speed", .labels = {"RMS style upspeed|%7.5f dB/sec/6 dB"},
     .payload = {.decimals = -1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 20, .multiplier = 381735},
     .init = InitSource::Engine, .engine = final_agc_field<&SinglebandFinalAgcSettings::rise_speed>,
     .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
    {.cls = RowClass::Float, .id = PARAM_singlebandFinalAgc_compr_downspeed, .key = "SiAgDnSp",
     .name = "AGC RMS style Decay speed", .labels = {"RMS style downspeed|%7.5f dB/sec/6 dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10, .multiplier = 37279.5625},
     .init = InitSource::Engine, .engine = final_agc_field<&SinglebandFinalAgcSettings::fall_speed>,
     .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
    {.cls = RowClass::Float, .id = PARAM_Singleband_AgcStyle_remove_remaining_peaks_above, .key = "SiRmPA1",
     .name = "AGC RMS style Remove remaining peaks above",
     .labels = {"RMS style remove remaining peaks above|%3.f%%", "Remove above|%3.f%%"},
     .payload = {.decimals = 0, .minimum = 1, .maximum = 5, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = final_agc_field<&SinglebandFinalAgcSettings::peak_allowance>,
     .enabledWhen = pass_rms_style,
     .declareEnabled = rms_style},
};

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
    {.id = PARAM_Singleband3_releaseSpeedLetThrough,
     .shown = shown_regular_is<PARAM_Singleband3_releaseSpeedThreshold>},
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

constexpr RowSpan kWidebandSpans[] = {{kWidebandRows, std::size(kWidebandRows)}};
static_assert(row_ids_unique(kWidebandSpans), "two wideband compressor rows declare one identifier");
static_assert(row_keys_unique(kWidebandSpans), "two wideband compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kWidebandSpans), "two saved wideband compressor items share a long name");
static_assert(row_hears_unsaved(kWidebandSpans), "a Hear switch of the wideband compressor rows would be saved");

}  // namespace

const SectionTable kWidebandCompressorTable{"wideband compressor", kWidebandRowsWalked.data(),
                                            static_cast<int>(kWidebandRowsWalked.size())};
