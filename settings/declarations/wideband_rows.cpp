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
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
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
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// The first page row carries this record through .in(), and the side-chain page names no section
// of its own. The string is the section's name in settings files, so changing it would part the
// rows from values already stored.
const ParamNames kWidebandSection = section_record("Singleband Compressor 2");
// Attached to the old compressor's page row, which opens the last group in the table. The old
// rider's values therefore stay apart from those of the wideband compressor.
const ParamNames kOldWidebandSection = section_record("Singleband Compressor");


// Flags and values of the builder's context that this page sets before its rows read them.
constexpr uint32_t kNew = 1u << 20;             // the analog engine ("New", type 2)
// on_declared writes this from is_on(), and the three meter conditions read it. The switch row
// must therefore be declared before the meter rows.
constexpr uint32_t kOn = 1u << 21;              // the compressor is permitted and on
// Kept beside kOn because the two can differ. With the switch on but the compressor not permitted,
// kOn is clear and this is set, so the old meter is available while the old page stays hidden.
constexpr uint32_t kSwitchedOn = 1u << 22;      // the compressor's switch, whatever the rights
// limit_declared writes it from the limit level. The rows that use the condition "limiter" stand
// below that row in the table for this reason.
constexpr uint32_t kLimiter = 1u << 23;         // the limit level is not "off"
// The engine test is already folded in when dynamic_change_declared sets this, so its readers need
// no separate look at kNew.
constexpr uint32_t kDynamic = 1u << 24;         // analog, and the dynamic adjustment is not "off"
// Written once in a walk by speed_changes_taken and read by both relative override rows, which
// follow it in the table.
constexpr uint32_t kSpeedChanged = 1u << 25;    // the adjustment or a speed changed since the last look
// Records the setting alone, whichever engine is selected. A condition that needs the analog
// engine as well has to test kNew itself.
constexpr uint32_t kAttackLimited = 1u << 26;   // the maximum attack speed is not "unlimited"
// The release counterpart of kAttackLimited, likewise independent of the engine type.
constexpr uint32_t kReleaseLimited = 1u << 27;  // the maximum release speed is not "unlimited"
// Follows the switch's value even with the analog engine, so old_fast_attack combines it with the
// engine test.
constexpr uint32_t kFastAttack = 1u << 28;      // the loud burst protection is on
// Splits the old compressor's controls into two groups: normal_style enables one while this is
// clear, rms_style the other while it is set.
constexpr uint32_t kRmsStyle = 1u << 29;        // the old compressor's AGC RMS style is on
// The declare walk does not write this flag. old_page_walked sets it in passes 3 and 4, and the
// deprecation calls and the shown conditions of the old page then read that one answer.
constexpr uint32_t kOldActive = 1u << 30;       // passes: the old compressor on as its page found it
// An index into counts[], not a flag bit. detection_declared fills the slot, so conditions that
// read it belong to rows below the detection type.
constexpr int kDetection = 3;                   // counts[]: the detection type
// An index into factors[]. An aggressiveness of 2 stores 0.5 here, which the release rows below
// then turn into their display scales.
constexpr int kSpeedFactor = 1;                 // factors[]: 1 / aggressiveness


// Bundles the type, attack, release and dynamic adjustment parameters with a way to reach the
// analog record. The shared compressor templates take it as a template argument, so one body of
// code can serve this compressor without naming its parameters. The order of the entries matters,
// since they are matched by position.
constexpr CompressorKind kWidebandKind{PARAM_Singleband2_Type12, PARAM_Singleband2_downspeed, PARAM_Singleband2_upspeed,
                                   PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband3; }};

// Engine fields: the band record both engines read, the digital engine's detector record, the
// analog engine's compressor record and the old gain rider's record.
using core_record = settings_record<&AudioSubchainSettings::singleband2Band>;
using digital_record = settings_record<&AudioSubchainSettings::singleband2>;
using analog_record = settings_record<&AudioSubchainSettings::singleband3>;
using old_record = settings_record<&AudioSubchainSettings::oldSingleband>;
using final_agc_record = settings_record<&AudioSubchainSettings::finalAgc>;

// ---- declare-time conditions ----

constexpr DeclarePredicate is_new = flag_set<kNew>;
// The exact opposite of is_new: any type other than 2 counts as digital. Rows that come in pairs,
// one for each engine, thus have exactly one available at declare time. The two unused integers
// are there to match the predicate signature.
constexpr bool is_old(const BuildContext& c, int, int) { return !c.Flag(kNew); }
// For rows that start unavailable and are left to their pass condition. The gate speed rows need
// this: they stand above the gate levels, the detection type and the RMS size, whose values decide
// their availability.
constexpr bool never(const BuildContext&, int, int) { return false; }
// Usable only below the limit level row, whose hook sets the flag. It says nothing about the
// engine, as both engines have a limit level.
constexpr DeclarePredicate limiter = flag_set<kLimiter>;
// Covers the engine and the adjustment in one flag. The thresholds, overrides and fast attack
// switch that use it all stand below the adjustment's own row.
constexpr DeclarePredicate dynamic = flag_set<kDynamic>;
// Both tests are needed, because kAttackLimited may be set while the digital engine is selected.
// The two rows that let the attack exceed its limit would otherwise appear without the limit they
// relate to.
constexpr bool new_attack_limited(const BuildContext& c, int, int) { return c.Flag(kNew) && c.Flag(kAttackLimited); }
// Same reasoning as for the attack: a release limit kept in the settings must not bring up analog
// rows while the digital engine is in use.
constexpr bool new_release_limited(const BuildContext& c, int, int) { return c.Flag(kNew) && c.Flag(kReleaseLimited); }
// The burst protection's detail rows need its switch on and the digital engine. A switch left on
// from before a change to the analog engine does not bring them back.
constexpr bool old_fast_attack(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.Flag(kFastAttack); }
// The meters: the digital one while on and old, the analog one while on and new, the old
// compressor's while off (or not permitted).
constexpr bool meter_digital(const BuildContext& c, int, int) { return c.Flag(kOn) && !c.Flag(kNew); }
// Together with meter_digital and meter_old this covers each combination once: on and digital, on
// and analog, or not on. Exactly one of the three meters is therefore available at a time.
constexpr bool meter_analog(const BuildContext& c, int, int) { return c.Flag(kOn) && c.Flag(kNew); }
// Looks at kOn alone, so the engine type has no influence. A compressor that is switched on but
// not permitted also leads here.
constexpr bool meter_old(const BuildContext& c, int, int) { return !c.Flag(kOn); }
// Uses the switch's plain value instead of kOn, so that missing permission alone does not open the
// old compressor's page. pass_old_page is its counterpart in the later passes.
constexpr bool wideband_off(const BuildContext& c, int, int) { return !c.Flag(kSwitchedOn); }
// Used as an enabled condition, so the style that is not selected has its rows disabled and not
// made unavailable.
constexpr bool normal_style(const BuildContext& c, int, int) { return !c.Flag(kRmsStyle); }
// Complements normal_style. agc_style_declared sets the flag before either group of rows is
// declared.
constexpr DeclarePredicate rms_style = flag_set<kRmsStyle>;
// Compares the stored detection type with a short list. It reads counts[], so the answer is
// meaningful only once detection_declared has run in the same build.
constexpr bool detection_in(const BuildContext& c, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), c.counts[kDetection]) != values.end();
}
// The list holds the types without a peak mode. Type 5 passes on the analog engine, type 7 does
// not, and on the digital engine no type does.
constexpr bool new_peak_mode(const BuildContext& c, int, int) { return c.Flag(kNew) && !detection_in(c, {0, 7, 10}); }
// Chooses the types that have a relative release distance. These lists overlap: type 9 passes here
// and in new_peak_mode, but not in new_real_rms.
constexpr bool new_symmetric(const BuildContext& c, int, int) { return c.Flag(kNew) && detection_in(c, {8, 9, 10}); }
// Narrower than the list for the RMS size, which also takes type 9. With type 9 the size can be
// set, while the two RMS^2 rows stay unavailable.
constexpr bool new_real_rms(const BuildContext& c, int, int) { return c.Flag(kNew) && detection_in(c, {5, 6}); }
// For the digital engine every type above 0 counts as averaging and brings up the RMS block size.
// Type 3, for example, passes here and fails in old_peak.
constexpr bool old_averaging(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.counts[kDetection] > 0; }
// Type 0 swaps the RMS block size for the three peak tweaks. Testing the engine first matters,
// because both engines share the detection setting and type 0 is valid for either.
constexpr bool old_peak(const BuildContext& c, int, int) { return !c.Flag(kNew) && c.counts[kDetection] == 0; }

// ---- pass conditions (passes 3 and 4 make the same availability calls from current values) ----

bool regular(ParSet& set, int32_t id) {
    // A parameter that is not declared gives a null pointer and counts as not regular, so callers
    // need no check of their own. A value that stands for a special text, such as "off", is not
    // regular either.
    PFloat* f = find_declared_float(set, id);
    return f && f->IsRegularValue();
}
// Reads the type parameter itself and not kNew, which type_hook sets only while declaring. A type
// changed later is thereby seen in passes 3 and 4.
bool pass_new(ParSet& set, Param&) { return current_int(set, PARAM_Singleband2_Type12) == 2; }
// Defined through pass_new so that the two cannot both hold or both fail. The item is merely
// handed on to satisfy the signature.
bool pass_old(ParSet& set, Param& item) { return !pass_new(set, item); }
// Gives the "__UPDATED__" ratio switch an enabled condition that no setting can satisfy, while
// other rows still read its value.
bool pass_never(ParSet&, Param&) { return false; }
// A helper for the meter conditions, hence without the item parameter. It asks front_rules::on,
// while pass_old_page looks at the switch's value alone.
bool pass_on(ParSet& set) { return front_rules::on(set, PARAM_Singleband2_on); }
// The later form of meter_digital. The three meter conditions have to be kept in step, so that one
// meter and no more is available.
bool pass_meter_digital(ParSet& set, Param& item) { return pass_on(set) && pass_old(set, item); }
// Differs from the digital meter's condition in the engine test alone, so changing the type moves
// the display from one meter to the other.
bool pass_meter_analog(ParSet& set, Param& item) { return pass_on(set) && pass_new(set, item); }
// Covers the remaining case, in which the wideband compressor is not on. The engine type plays no
// part.
bool pass_meter_old(ParSet& set, Param&) { return !pass_on(set); }
// Asks the limit level directly where the declare-time condition reads kLimiter. Moving the limit
// to its special "off" value makes the dependent rows unavailable at the next pass.
bool pass_limiter(ParSet& set, Param&) { return regular(set, PARAM_Singleband2_clip); }
// Rebuilds from current values what kDynamic holds at declare time. It needs the analog engine and
// an adjustment that is not at its special "off" value.
bool pass_dynamic(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change);
}
// Mirrors new_attack_limited. An "unlimited" maximum attack speed is a special value, so it fails
// the regular test and removes the rows for exceeding the limit.
bool pass_attack_limited(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_attackSpeedThreshold);
}
// Mirrors new_release_limited. The attack and release limits are tested apart, so setting one does
// not bring up the rows of the other.
bool pass_release_limited(ParSet& set, Param& item) {
    return pass_new(set, item) && regular(set, PARAM_Singleband3_releaseSpeedThreshold);
}
// Mirrors old_fast_attack, with the switch read from its parameter and not from kFastAttack.
bool pass_old_fast_attack(ParSet& set, Param& item) {
    return pass_old(set, item) && current_on(set, PARAM_Singleband2_fast_attack_on);
}
// The counterpart of detection_in for passes and shown conditions. It compares the parameter's
// current value at 64 bits, so no narrowing is involved, and does not depend on counts[].
bool detection_is(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t d = current_int(set, PARAM_Singleband2_DetectionType);
    return std::find(values.begin(), values.end(), d) != values.end();
}
// Its list must match new_peak_mode. If the two differed, the row would change its availability
// between the declare walk and the next pass without any setting having changed.
bool pass_new_peak_mode(ParSet& set, Param& item) { return pass_new(set, item) && !detection_is(set, {0, 7, 10}); }
// Uses the same three types as new_symmetric and as the row's shown condition. A change to one
// list has to be made in all three places.
bool pass_new_symmetric(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {8, 9, 10}); }
// Leaves out type 9 on purpose of matching new_real_rms: that type has an RMS size, but not the
// compensation or slowdown rows.
bool pass_new_real_rms(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {5, 6}); }
// Keeps to the rule of old_averaging: on the digital engine any type above 0 makes the block size
// available.
bool pass_old_averaging(ParSet& set, Param& item) {
    return pass_old(set, item) && current_int(set, PARAM_Singleband2_DetectionType) > 0;
}
// Takes the one type that pass_old_averaging leaves out at the bottom of the range, so the peak
// rows replace the block size row.
bool pass_old_peak(ParSet& set, Param& item) {
    return pass_old(set, item) && current_int(set, PARAM_Singleband2_DetectionType) == 0;
}
// Value 1 is the one limiter type that disables the row for the relative limit time; other values
// leave it enabled. It is used with enabledWhen, so the setting is kept and just cannot be
// changed.
bool pass_not_legacy_limiter(ParSet& set, Param&) { return current_int(set, PARAM_Singleband3_legacy_limiter) != 1; }
// The release gate: set while its freeze or its slow-down level holds a value; its speed follows
// the RMS only with a window to measure it over (RMS detection and an RMS size).
bool gate_set(ParSet& set) { return regular(set, PARAM_Singleband3_gate_threshold_hard) || regular(set, PARAM_Singleband2_gate); }
// Both parts are needed. Type 9 with a size of 40 ms gives true, type 9 with a size of 0 gives
// false, and type 8 gives false whatever size is stored.
bool rms_window_set(ParSet& set) {
    return detection_is(set, {5, 6, 9}) && current_int(set, PARAM_Singleband3_rms_size) > 0;
}
// The automatic speed needs the analog engine, a gate to act on and an RMS window to follow.
// Losing any of them takes the switch away, although its stored value may still be on.
bool pass_auto_gate(ParSet& set, Param& item) { return pass_new(set, item) && gate_set(set) && rms_window_set(set); }
// The manual speed is the alternative to following the RMS. With type 5, a 40 ms size and the
// automatic switch on it is unavailable. Setting the size to 0 makes it available again even
// though the switch is still on, because there is no window left to follow.
bool pass_gate_speed(ParSet& set, Param& item) {
    const bool follows = rms_window_set(set) && current_on(set, PARAM_Singleband3_max_gate_speed);
    return pass_new(set, item) && gate_set(set) && !follows;
}
// Tests the types alone and not rms_window_set(). With that stricter test, a size of 0 would make
// this very row unavailable and the size could not be raised again.
bool pass_rms_size(ParSet& set, Param& item) { return pass_new(set, item) && detection_is(set, {5, 6, 9}); }
// The ratio: a maximum above it makes a progressive ratio possible; "progressive" is the switch's
// value then (the newer switch beside it lets the maximum be set all the same).
bool ratio_rises(ParSet& set) {
    // The comparison is strict, so equal ratios do not count. A ratio of 4 with a maximum of 4
    // gives false, and with a maximum of 10 gives true.
    return current_float(set, PARAM_Singleband3_ratio_max) > current_float(set, PARAM_Singleband2_ratio);
}
// The switch's stored value alone is not enough. If it is on while the maximum is at or below the
// ratio, the ratio is treated as not progressive.
bool progressive(ParSet& set) { return ratio_rises(set) && current_on(set, PARAM_Singleband3_ratio_progressive); }
// Take a ratio of 4 and a maximum of 10 with the progressive switch on. The maximum is then locked
// unless the newer switch is on as well. With the progressive switch off, or a maximum no higher
// than the ratio, it can be set freely.
bool maximum_settable(ParSet& set) {
    return !progressive(set) || current_on(set, PARAM_Singleband3_ratio_progressive_UPDATED);
}
// Besides a maximum above the ratio, this asks whether the maximum's row is shown, since the
// switch has little meaning without it. The result governs enabling, and progressive_shown repeats
// the test for showing the row.
bool pass_progressive_enabled(ParSet& set, Param&) {
    return ratio_rises(set) && front_rules::shown(set, PARAM_Singleband3_ratio_max);
}
// At declare time the row follows the engine alone. From pass 3 on, the lock by the progressive
// switch is added.
bool pass_ratio_max(ParSet& set, Param& item) { return pass_new(set, item) && maximum_settable(set); }
// The position applies to a maximum that is above the ratio but not reached progressively. With
// ratio 4 and maximum 10 it is available while the progressive switch is off, and unavailable once
// it is on.
bool pass_ratio_max_at(ParSet& set, Param& item) {
    return pass_new(set, item) && !progressive(set) && ratio_rises(set);
}
// The limits are the special values of the two rows: separation 1.0 is its maximum and linking 32
// dB is "none". With both there the result is false; a separation of 0.5 or a linking of 20 dB is
// enough to make it true. The same test stands in keep_sum_declared and the two must agree.
bool pass_keep_sum(ParSet& set, Param& item) {
    return pass_new(set, item) && (current_float(set, PARAM_Singleband2_channel_separation) < 1.0f ||
                                   current_float(set, PARAM_Singleband3_channel_linking) < 32.0f);
}

// ---- declare-mode hooks ----

// The switch: the meters follow its permitted state and value, the old page its value alone.
void on_declared(ParSet& set, Param& item, int, int) {
    // The switch's hook runs before the type, meter and old page rows, so both flags are in place
    // when those rows ask for them.
    set.build.SetFlag(kOn, is_on(&item));
    set.build.SetFlag(kSwitchedOn, get_current_bool_value(&item));
}
// The engine type (kept for old settings), counted as loaded at 1 ("Digital"). Pass 4, once the
// type is stored, sets the gain-shape mode and the threshold factor that the type gives the
// digital engine's record.
void type_hook(ParSet& set, Param& item, int mode, int) {
    // The store walk is handled on its own and leaves before the code below. The hook's row
    // registers it for declaring and storing, so what follows the branch is declare-time work.
    if (mode == kWalkStore) {
        // Without an engine, or with one that has no settings yet, there is no record to adjust
        // and the call is skipped. The type has to be stored already, because the call works on
        // the record itself.
        if (Common* engine = set.GetEngine(); engine && engine->settings)
            AudioSubchainSettings::TakeWidebandCompressorType(sub(*engine).singleband2);
        // Leaving here keeps the store walk from changing the loaded value or kNew, which belong
        // to the build.
        return;
    }
    // Set before the current value is read on the next line, so keep this order.
    static_cast<PEnum&>(item).SetLoadedValue(1);
    // Value 2 is the analog engine and anything else counts as digital. Nearly every row below
    // depends on this flag through is_new or is_old, so the type row has to stay near the top of
    // the table.
    set.build.SetFlag(kNew, get_current_int_value(&item) == 2);
}
// The speeds are shown against the aggressiveness, which scales every one of them.
void aggressiveness_declared(ParSet& set, Param& item, int, int) {
    // An aggressiveness of 4 gives 0.25 and one of 0.5 gives 2. The floor of 0.01 keeps the
    // division finite for a zero or negative value and caps the factor at 100. The cast lets
    // std::max compare two doubles. The hook also runs in passes 3 and 4, ahead of the release
    // rows that read the factor.
    set.build.factors[kSpeedFactor] =
        1.0 / std::max(0.01, static_cast<double>(get_current_float_value(&item)));
}
// The special value lies just under the 131072 end of the row's range. Relative to the row's
// reference of 32768 it is about 12 dB: 130072 / 32768 is about 3.97, and 20 times its logarithm
// about 11.97.
void stop_threshold_declared(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetHighSpecialValue(kOff, 130072.0f);
}
// The special value is set before IsRegularValue() is asked. In the opposite order a limit
// standing at "off" could pass for a real level and kLimiter would bring up the limiter rows.
void limit_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kOff, 2050000.0f);
    set.build.SetFlag(kLimiter, f.IsRegularValue());
}
// A speed limit in dB/s is shown against the attack (release) time, which keeps a floor so that
// no scale becomes infinite. Passes 3 and 4 follow the times.
void attack_limit_declared(ParSet& set, Param& item, int mode, int) {
    // The hook is registered for declaring and for passes 3 and 4, and its work is split
    // accordingly: the scale is renewed in each of them, the rest is done once.
    auto& f = static_cast<PFloat&>(item);
    // Has to run before the early return, since the scale depends on the attack time, which can
    // change after the tree is built.
    scale_attack_limit<kWidebandKind>(set, item);
    // The later passes stop here. Their conditions ask the parameter through pass_attack_limited,
    // so they do not need the flag renewed.
    if (mode != kWalkDeclare) return;
    // The special value sits just below the row's upper end of 50, and must be known before the
    // next line tests for a regular value.
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    // A limit at "unlimited" clears the flag, which makes the two rows for exceeding the attack
    // limit unavailable while declaring.
    set.build.SetFlag(kAttackLimited, f.IsRegularValue());
}
// Works as attack_limit_declared does, with the release time as its base. The scale is renewed in
// each mode, while the special value at 49 and kReleaseLimited are set in the declare walk.
void release_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    scale_release_limit<kWidebandKind>(set, item);
    if (mode != kWalkDeclare) return;
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    set.build.SetFlag(kReleaseLimited, f.IsRegularValue());
}
// The release time has a fixed divisor of 2.5 on top of the aggressiveness. An aggressiveness of 2
// gives a factor of 0.5 and so a scale of 0.2; at 1 the scale is 0.4. The stored value is
// untouched, as just the display scale changes.
void release_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor] / 2.5));
}
// The release hold takes the factor as it is, without the divisor of 2.5 used for the release
// time. An aggressiveness of 2 gives a scale of 0.5.
void soft_release_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor]));
}
// Zero serves both as the "off" text and as the value counted as loaded, so a setting that starts
// out at zero reads as "off".
void attack_start_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 0.0f);
    f.SetLoadedValue(0.0f);
}
// Kept out of files and the settings search; shown (always off) with the digital engine only.
// Passes 3 and 4 make the same calls from the current type.
void attack_compatibility_declared(ParSet& set, Param& item, int mode, int) {
    // While declaring, the build's flag tells the engine; in later passes the type parameter does,
    // since kNew is not renewed after a type change.
    const bool old = mode == kWalkDeclare ? !set.build.Flag(kNew) : !pass_new(set, item);
    item.SetVisible(old);
    item.SetEnabled(old);
    // This and the saved mark do not depend on the engine. They are set again on each call,
    // whichever way the visibility goes.
    item.navigable.store(false);
    item.SetSaved(false);
}
// The gate level is never below the gate stop: raised to it at start-up and by passes 3 and 4
// (pass 4 after its store, so the engine sees the raised level at the next run).
void gate_declared(ParSet& set, Param& item, int mode, int) {
    // Relies on the gate stop row standing directly above, so that its value is already declared
    // when this hook reads it.
    auto& f = static_cast<PFloat&>(item);
    // Setting the "off" text once is enough, while the comparison below has to run in each mode.
    // The threshold of 0.3 equals the one given to the gate stop row, so both levels turn "off" at
    // the same point.
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 0.3f);
    const float own = get_current_float_value(&item), stop = current_float(set, PARAM_Singleband3_gate_threshold_hard);
    // With a gate of 100 and a stop of 400 the gate becomes 400; with 500 and 400 it is left
    // alone. Written as a negated comparison, the test also replaces a gate that is not a number,
    // which a plain "less than" would let through.
    if (!(own > stop)) f.SetValue(stop);
}
// A factor of 1 changes no speed, hence its "off" text. The special value comes first, because the
// flag is derived from IsRegularValue(). A factor of 2 sets kDynamic on the analog engine and
// leaves it clear on the digital one.
void dynamic_change_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 1.0f);
    set.build.SetFlag(kDynamic, set.build.Flag(kNew) && f.IsRegularValue());
}
// After the last dynamic threshold: whether the adjustment or a speed changed since the last
// look (the overrides' labels print the speeds they give).
void speed_changes_taken(ParSet& set, Param&, int, int) {
    // Asked once and kept in a flag, because two rows need the same answer. The hook sits on the
    // slow threshold, the last row ahead of the two overrides, and runs in the same modes as
    // theirs.
    set.build.SetFlag(kSpeedChanged, take_speed_changes<kWidebandKind>(set));
}
// One body serves both override rows: true for the speedup, false for the slowdown. The parameter
// matters just for the link made while declaring.
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    // In passes 3 and 4 the link and the special value are already in place. What remains is to
    // mark the row as changed when the speeds printed in its label have moved.
    if (mode != kWalkDeclare) {
        if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
        return;
    }
    // Done in the declare walk alone, before the "none" text is set for an override of 0.
    link_override<kWidebandKind, Speedup>(set, item);
    f.SetLowSpecialValue(kNone, 0.0f);
    // A first build may find changed speeds too, so the mark is also needed on this path.
    if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
}
// The detection types: the same values and settings texts for both engines, labelled for the
// engine in use.
void detection_declared(ParSet& set, Param& item, int, int) {
    // Runs in passes 3 and 4 as well, so the labels follow a change of engine while the values
    // behind them stay the same.
    label_detection<kWidebandKind>(set, item);
    // Narrowed to 32 bits to fit counts[]. This must precede the peak mode, symmetry, RMS and
    // digital tweak rows, whose declare-time conditions read the slot.
    set.build.counts[kDetection] = static_cast<int32_t>(get_current_int_value(&item));
}
// Available with the analog engine while the channels are not fully separate or linked.
void keep_sum_declared(ParSet& set, Param& item, int, int) {
    // This row has no declareAvailable, so its hook makes the call. The test depends on two values
    // that no flag holds, and both rows stand above this one. pass_keep_sum repeats it for the
    // later passes.
    item.SetAvailable(set.build.Flag(kNew) && (current_float(set, PARAM_Singleband2_channel_separation) < 1.0f ||
                                               current_float(set, PARAM_Singleband3_channel_linking) < 32.0f));
    // Both ends of the range get a text: "max" at 1 and "off" at 0. Neither end counts as a
    // regular value.
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kMax, 1.0f);
    f.SetLowSpecialValue(kOff, 0.0f);
}
// The four detail rows of the burst protection stand below this switch and read the flag through
// old_fast_attack.
void fast_attack_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kFastAttack, get_current_bool_value(&item)); }
// Sets the flag before the headings and rows of both styles are declared, as each of them takes
// its enabled state from it.
void agc_style_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kRmsStyle, get_current_bool_value(&item)); }

// Looks at the switch alone, as wideband_off does at declare time. pass_on is not a substitute
// here, since it asks front_rules::on.
bool pass_old_page(ParSet& set, Param&) { return !current_on(set, PARAM_Singleband2_on); }
// The old compressor's page and switch: deprecated, kept in view while the old compressor is in
// use (its switch on as the page found it, the switch refreshed only later in the walk).
void old_deprecation(ParSet& set, Param& item) {
    // The engine may be absent. In that case nothing forces deprecated items into view and the
    // decision rests on kOldActive.
    const Common* engine = set.GetEngine();
    const bool force = engine && engine->engineSettings.forceShowDeprecated != 0;
    // The setting that forces deprecated items into view turns the first argument to false. The
    // second keeps the page and switch in view for someone who still has the old compressor on.
    item.SetDeprecated(!force, set.build.Flag(kOldActive));
}
void old_page_walked(ParSet& set, Param& item, int mode, int) {
    // While declaring, the row's own deprecated mark stands, and kOldActive has not been worked
    // out yet.
    if (mode == kWalkDeclare) return;
    // The page row precedes its switch and the other old rows, so the state is captured once here.
    // Later rows read the flag, which keeps them consistent with the page within one walk.
    set.build.SetFlag(kOldActive, front_rules::on(set, PARAM_Singleband_on));
    old_deprecation(set, item);
}
void old_switch_walked(ParSet& set, Param& item, int mode, int) {
    // Repeats the call for the switch with the flag the page row has already set, so page and
    // switch get the same deprecation state.
    if (mode != kWalkDeclare) old_deprecation(set, item);
}
// The later form of normal_style. The normal style's rows are enabled while the style switch is
// off, and stay available but disabled otherwise.
bool pass_normal_style(ParSet& set, Param&) { return !current_on(set, PARAM_Singleband_AgcStyle); }
// The opposite of pass_normal_style, reading the same switch, so one of the two groups is enabled
// at a time.
bool pass_rms_style(ParSet& set, Param&) { return current_on(set, PARAM_Singleband_AgcStyle); }


// Named arrays with static storage are used because a string literal cannot be a template
// argument, and meter_record takes the meter's name as one. Each name is used twice in its row,
// once for the first value and once for the second.
constexpr char kDigitalMeter[] = "ID_Singleband2_OutBar";
// The numbers in these names do not follow the order of the engines: the analog meter ends in 3
// and the old compressor's in 2. Each must match the identifier of the row that uses it.
constexpr char kAnalogMeter[] = "ID_Singleband_OutBar3";
// Belongs to the old gain rider, whose meter row stands on the deprecated page.
constexpr char kOldMeter[] = "ID_Singleband_OutBar2";

// A heading available by the same condition when declared and in passes 3 and 4.
// Available for one engine, by the same condition when declared and in passes 3 and 4.

// ---- pass 3: shown conditions ----
// Every item of the wideband compressor without a shown condition of its own is shown while it is on.
bool active(ParSet& set) { return front_rules::on(set, PARAM_Singleband2_on); }
// Gives active() the signature a row condition needs. It is the fallback handed to
// with_shown_fallback at the end.
bool shown_active(ParSet& set, Param&) { return active(set); }
// Stated outright on the "__UPDATED__" switch so that the fallback does not apply to it. The row
// is thus shown even while the compressor is off.
bool always(ParSet&, Param&) { return true; }
// Requires the other row to be shown as well as to hold a regular value, so a dependent row
// disappears together with the row it depends on.
bool shown_regular(ParSet& set, int32_t id) { return front_rules::shown(set, id) && regular(set, id); }
// Turns the parameter into a template argument, because the table stores plain function pointers
// and cannot pass an id along. The oil temperature and dynamic threshold rows use it.
template <int32_t Id>
bool shown_regular_is(ParSet& set, Param&) { return shown_regular(set, Id); }
// Shared by the rows that mean something just with a limit level set. A limit at "off" hides them,
// and so does a limit row that is itself hidden.
bool limiter_shown(ParSet& set, Param&) { return shown_regular(set, PARAM_Singleband2_clip); }
// Adds the limiter type to the common limiter condition: type 1 hides the row, in line with its
// enabled condition.
bool limit_right_shown(ParSet& set, Param& item) {
    return limiter_shown(set, item) && pass_not_legacy_limiter(set, item);
}
// Detection type 10 is the one type without this speedup. The row stays available for it on the
// analog engine and is merely not shown.
bool attack_speedup_shown(ParSet& set, Param&) { return active(set) && !detection_is(set, {10}); }
// Repeats the gate and window tests of pass_auto_gate, with the compressor being on in place of
// the engine type. Engine availability is left to the pass condition.
bool auto_gate_shown(ParSet& set, Param&) { return active(set) && gate_set(set) && rms_window_set(set); }
// Looks at the automatic switch through front_rules::on, where pass_gate_speed also weighs the RMS
// window. The shown and available states are thus worked out separately.
bool gate_speed_shown(ParSet& set, Param&) {
    return active(set) && gate_set(set) && !front_rules::on(set, PARAM_Singleband3_max_gate_speed);
}
// The comparison is with 1.0, the value at which the adjustment is "off". At 1.0 the overrides are
// hidden; at 1.5 they are shown while the compressor is on.
bool dynamic_overrides_shown(ParSet& set, Param&) {
    return active(set) && current_float(set, PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change) > 1.0f;
}
// Must use the same list as the two availability conditions for the peak mode, so that the row is
// not shown for a type that has none.
bool peak_mode_shown(ParSet& set, Param&) { return active(set) && !detection_is(set, {0, 7, 10}); }
// The squared feedback switch replaces the plain feedback amount: while it is on, the amount is
// hidden. The feedback row has no availability condition, because its value lies in the band
// record that both engines read.
bool feedback_shown(ParSet& set, Param&) {
    return active(set) && !front_rules::on(set, PARAM_Singleband3_feedback_pow2);
}
// The accepted types are template arguments, which expand into the list for detection_is.
// detection_shown<5, 6, 9>, for example, is true for type 6 and false for type 8.
template <int64_t... Values>
bool detection_shown(ParSet& set, Param&) { return active(set) && detection_is(set, {Values...}); }
// Shown under the same ratio tests that enable it, plus the compressor being on. A maximum lowered
// to the ratio hides the switch without clearing its stored value.
bool progressive_shown(ParSet& set, Param&) {
    return active(set) && ratio_rises(set) && front_rules::shown(set, PARAM_Singleband3_ratio_max);
}
// Follows maximum_settable(), so a maximum locked by the progressive switch is hidden as well as
// unavailable.
bool ratio_max_shown(ParSet& set, Param&) { return active(set) && maximum_settable(set); }
// For a ratio of 4 and a maximum of 10 the position is shown until the progressive switch is
// turned on, at which point the maximum's position no longer applies.
bool ratio_max_at_shown(ParSet& set, Param&) { return active(set) && ratio_rises(set) && !progressive(set); }
// A separation at its maximum and a linking at "none" are special values and fail the regular
// test. One of the two being regular and shown is enough. Neither active() nor the engine type is
// tested directly here.
bool keep_sum_shown(ParSet& set, Param&) {
    return shown_regular(set, PARAM_Singleband2_channel_separation) ||
           shown_regular(set, PARAM_Singleband3_channel_linking);
}
// The row belongs to the averaging types, so type 0 hides it. The engine test is left to
// old_averaging and pass_old_averaging.
bool block_size_shown(ParSet& set, Param&) {
    return active(set) && current_int(set, PARAM_Singleband2_DetectionType) > 0;
}
// Shared by the three peak tweaks. With block_size_shown it divides the types at 0, so the two
// kinds of tweak are not shown together.
bool peak_tweak_shown(ParSet& set, Param&) {
    return active(set) && current_int(set, PARAM_Singleband2_DetectionType) == 0;
}
// The old compressor's items.
bool old_switch_shown(ParSet& set, Param& item) { return pass_old_page(set, item); }
// Reads the flag taken at the page row and not the switch, so all rows of the page follow one
// state through a walk.
bool old_active(ParSet& set, Param&) { return set.build.Flag(kOldActive); }
// The difference button needs permission for the hear buttons besides an active old compressor.
// Its row follows this for its enabled state too, through kPostEnabledFollowsShown.
bool old_difference_shown(ParSet& set, Param&) { return set.build.Flag(kOldActive) && front_rules::hear_buttons(set); }
// Combines the captured state with the style switch, which stands above the rows that use this
// condition.
bool old_normal_shown(ParSet& set, Param&) {
    return set.build.Flag(kOldActive) && !front_rules::on(set, PARAM_Singleband_AgcStyle);
}
// Asks the style switch alone through front_rules::on; kOldActive is not consulted here, unlike in
// old_normal_shown.
bool old_rms_shown(ParSet& set, Param&) { return front_rules::on(set, PARAM_Singleband_AgcStyle); }


// The order of the rows is part of the logic. A hook writes flags, counts and factors that
// conditions and hooks further down read: the switch and type come first, the limit level precedes
// its details, the attack and release limits precede the rows for exceeding them, and the dynamic
// thresholds precede the overrides. A moved row may read a value not yet set. Where the two
// engines keep a setting in their own records, as with the lookahead, there are two rows with
// opposite conditions. The texts such as "Si2Thre" are separate from the labels.
constexpr SectionRow kWidebandRows[] = {
    page_row(ID_SUBLEVEL_SINGLEBAND2, "Wideband Compressor", "Wideband Compr.").depth(2)
        .title("Wideband Compressor").in(kWidebandSection),
    heading_row(ID_OPEN_SINGLE_GEN2, "General").shownWhen(front_rules::shown_is<PARAM_Singleband2_on>),
    // The switch is the low byte of the band record's first word, the difference its second byte.
    switch_row(PARAM_Singleband2_on, "Si2Enab", "Enabled", "Wideband compressor|%s").style(1)
        .field([](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]); })
        .hook(on_declared, kDeclareOnly).shownWhen(front_rules::gate_at<58>),
    switch_row(PARAM_Singleband2_diff, "Si2Diff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband2Band.ints[0]) + 1; })
        .post(kPostEnabledFollowsShown).shownWhen(front_rules::on_with_hear<PARAM_Singleband2_on>),
    switch_row(PARAM_Singleband2_hear, "Si2Hear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearWideband]; }).post(kPostHear)
        .shownWhen(front_rules::hear_allowed),
    // The engine type: the settings record's compressor type, which the block start reads to
    // choose between the two engines (1 the old, digital compressor; 2 the new, analog one).
    enum_row(PARAM_Singleband2_Type12, "Sb12", "Compressor Type", "Compressor type|%s", "Type|%s").range(0, 1, 20)
        .optionCount(2).optionList(50).field(digital_record::field<&BandDynamicsSettings::kind>).deprecated()
        .hook(type_hook, kDeclareOnly | walk_mode_bit(kWalkStore)),
    heading_row(ID_OPEN_SINGLEBAND_SPEEDS, "Speeds"),
    heading_row(ID_OPEN_SINGLEBAND_OTHER, "Other settings"),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY, "Compatibility settings"),
    heading_row(ID_OPEN_SINGLEBAND2_QUICKADJUST, "Quick adjust"),
    db_row(PARAM_Singleband2_DensityDrive, "Si2Dens", "Density", "Density|%+.1f dB").decimals(1)
        .range(0.25, 4, 1024).curve(2.5).field(core_record::field<&BandRecord::gains>),
    float_row(PARAM_Singleband2_TotalMultiplier, "Si2Aggr", "Aggressiveness", "Hotter|%c %.1f").decimals(1)
        .range(0.1, 10, 100).curve(2).ratioSlider().field(core_record::field<&BandRecord::gains, 1>)
        .hook(aggressiveness_declared, kDeclareAnd34),
    row_of(RowClass::DisplayTwo, ID_Singleband2_OutBar).secondAt(meter_record<kDigitalMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kDigitalMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).availableWhen(pass_meter_digital)
        .declareAvailable(meter_digital),
    row_of(RowClass::DisplayTwo, ID_Singleband_OutBar3).secondAt(meter_record<kAnalogMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kAnalogMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).availableWhen(pass_meter_analog)
        .declareAvailable(meter_analog),
    heading_row(ID_OPEN_Singleband3_SPEEDUP, "Compatibility"),
    switch_row(PARAM_Singleband3_allow_SPEEDUP, "Sb3Fast", "Low CPU", "Heavy CPU (compatibility)|%s",
               "Heavy CPU (old)|%s", "Heavy CPU|%s").flag(true)
        .field(analog_record::field<&Compressor2Settings::allow_SPEEDUP>).deprecated()
        .hook(switch_loaded_at<false>, kDeclareOnly),
    switch_row(PARAM_Singleband3_symmetric_release_threshold_autopow2, "Sb3SRTA", "Fix symmetry behavior",
               "Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s").flag(true)
        .field(analog_record::field<&Compressor2Settings::symmetric_release_threshold_autopow2>).deprecated()
        .declareEnabled(is_new).declareVisible(is_new).hook(switch_loaded_at<false>, kDeclareOnly)
        .visibleWhen(pass_new).enabledWhen(pass_new),
    heading_row(ID_OPEN_SINGLE_SPEEDS3, "Levels"),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_THRESHOLD, "More threshold settings"),
    db_row(PARAM_Singleband2_amplification, "Si2Amp", "Singleband Drive", "Drive|%+.1f dB").decimals(1)
        .range(0.5, 8, 100).curve(2).field(core_record::field<&BandRecord::gains, 4>),
    db_row(PARAM_Singleband2_amplification_out, "Si2AmpO", "Output Level", "Output Level|%+.1f dB").decimals(1)
        .range(0.125, 1, 100).times(100).field(core_record::field<&BandRecord::amplification_out>),
    db_row(PARAM_Singleband2_threshold, "Si2Thre", "Threshold level", "Threshold|%+.1f dB").decimals(1)
        .range(4096, 32768, 524288).curve(5).ref(32768).field(core_record::field<&BandRecord::threshold>),
    db_row(PARAM_Singleband3_threshold_stop, "Si2ThreS", "Threshold stop level", "Threshold stop|%+.1f dB")
        .decimals(1).range(1024, 131072, 524288).curve(5).ref(32768)
        .field(analog_record::field<&Compressor2Settings::threshold_stop>).availableWhen(pass_new).declareAvailable(is_new)
        .hook(stop_threshold_declared, kDeclareOnly),
    float_row(PARAM_Singleband2_knee, "Si2Knee", "Knee", "Knee|%.1f dB").decimals(1).range(0, 32, 100)
        .field(core_record::field<&BandRecord::knee>),
    heading_row(ID_OPEN_SINGLE_LIMIT3, "Limit"),
    db_row(PARAM_Singleband2_clip, "Si2Lim", "Limit level", "Limiter|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768).field(core_record::field<&BandRecord::clip>)
        .hook(limit_declared, kDeclareOnly),
    float_row(PARAM_Singleband3_limit_speed, "S3LTIME", "Limit speed", "Limit time|%.1f$ ms").decimals(1)
        .range(0.1, 50, 1000).curve(2).field(analog_record::field<&Compressor2Settings::limit_speed>)
        .availableWhen(pass_new).declareAvailable(is_new).shownWhen(limiter_shown),
    float_row(PARAM_Singleband3_limit_speed_right, "S3LIRS", "Limit speed to the future",
              "Relative limit time to the right|x %.2f")
        .decimals(2).range(1, 50, 1000).curve(2).field(analog_record::field<&Compressor2Settings::limit_speed_right>)
        .post(kPostDisabled).enabledWhen(pass_not_legacy_limiter).shownWhen(limit_right_shown),
    float_row(PARAM_Singleband2_limiter_attack_distortion, "Si2LimD", "Limiter attack distortion",
              "Limiter distortion|%.1f%%", "Lim distort|%.1f%%")
        .decimals(1).range(0.002, 0.2).times(100)
        .field(digital_record::field<&BandDynamicsSettings::limiter_attack_distortion>).availableWhen(pass_old)
        .declareAvailable(is_old).web(50),
    float_row(PARAM_Singleband2_clip_release, "Si2LimRl", "Limiter Maximum Release (time to rise 10 dB in ms)",
              "Override limiter release|%+.2f ms")
        .range(0.001, 500, 1000000).curve(2).field(digital_record::field<&BandDynamicsSettings::clip_release>)
        .availableWhen(pass_old).declareAvailable(is_old).web(50),
    switch_row(PARAM_Singleband3_limit_before_compress, "S3LBC", "Limit before compress", "Limit before compress|%s",
               "Before compress|%s", "Before|%s")
        .field(core_record::field<&BandRecord::limit_before_compress>).availableWhen(pass_limiter)
        .declareAvailable(limiter).web(50).shownWhen(limiter_shown),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_LIMITER, "More limiter settings").declareEnabled(limiter)
        .shownWhen(limiter_shown).enabledWhen(pass_limiter),
    enum_row(PARAM_Singleband3_legacy_limiter, "S3LEGLIM", "Legacy limiter", "Limit type|%s").range(0, 1, 16)
        .options(kCompressorLimiterTypes, 3).field(analog_record::field<&Compressor2Settings::legacy_limiter>)
        .availableWhen(pass_new).declareAvailable(is_new).web(50).shownWhen(limiter_shown),
    heading_row(ID_OPEN_SINGLE_ATTACK3, "Attack"),
    float_row(PARAM_Singleband2_downspeed, "Si2Dwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(0x11ffffff).range(0.5, 5000, 10000).curve(3).field(core_record::field<&BandRecord::downspeed>)
        .hook(display_scale<0.25f>, kDeclareOnly),
    float_row(PARAM_Singleband3_attackSpeedThreshold, "S3AThres", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(analog_record::field<&Compressor2Settings::attackSpeedThreshold>).availableWhen(pass_new)
        .declareAvailable(is_new).hook(attack_limit_declared, kDeclareAnd34),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_ATTACK, "More attack settings"),
    float_row(PARAM_Singleband3_peak_mode_attack_speedup, "S3AFasA", "Speedup start of attack",
              "Start attack immediately|%.0f%%")
        .times(100).field(analog_record::field<&Compressor2Settings::peak_mode_attack_speedup>).availableWhen(pass_new)
        .declareAvailable(is_new).hook(attack_start_declared, kDeclareOnly).shownWhen(attack_speedup_shown),
    switch_row(PARAM_Singleband3_attackResistance_AutoFix, "S3NSlAuA", "Auto Fix Attack Shape", "Auto compensate|%s",
               "Auto Shape|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::attackResistance_AutoFix>).deprecated()
        .declareEnabled(is_new).declareVisible(is_new).visibleWhen(pass_new).enabledWhen(pass_new),
    float_row(PARAM_Singleband3_attackResistance, "S3NSlowA", "Attack Shape", "Attack Shape|%4.1f", "Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).field(analog_record::field<&Compressor2Settings::attackResistance>)
        .availableWhen(pass_new).declareAvailable(is_new)
        .hook(auto_shape_scaled<kWidebandKind, PARAM_Singleband3_attackResistance_AutoFix, 0>, kDeclareAnd34),
    float_row(PARAM_Singleband3_attackSpeedLetThrough, "S3ASlow", "Attack Oil Temperature Effect",
              "Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::attackSpeedLetThrough>)
        .availableWhen(pass_attack_limited).declareAvailable(new_attack_limited)
        .shownWhen(shown_regular_is<PARAM_Singleband3_attackSpeedThreshold>),
    float_row(PARAM_Singleband3_attack_oil_temperature_rise_speed, "S3ATSpd", "Attack Oil Temperature Rise Speed",
              "Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f")
        .decimals(3).curve(30).field(analog_record::field<&Compressor2Settings::attack_oil_temperature_rise_speed>)
        .availableWhen(pass_attack_limited).declareAvailable(new_attack_limited)
        .shownWhen(shown_regular_is<PARAM_Singleband3_attackSpeedThreshold>),
    float_row(PARAM_Singleband2_attack_gamma, "Si2AtGa", "Attack Gamma", "Attack Gamma|%.2f").decimals(2)
        .range(0.5, 5, 32).field(digital_record::field<&BandDynamicsSettings::attack_gamma>).availableWhen(pass_old)
        .declareAvailable(is_old),
    // Kept out of files and the engine: always off.
    switch_row(PARAM_Singleband2_attack_compatibility_mode, "Si2AtCo", "Attack compatibility mode",
               "7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s")
        .post(kPostNotSaved).hook(attack_compatibility_declared, kDeclareAnd34),
    heading_row(ID_OPEN_SINGLE_RELEASE3, "Release"),
    float_row(PARAM_Singleband2_upspeed, "Si2Ups", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(0x11ffffff).range(0.3125, 5000, 1000000).curve(8).field(core_record::field<&BandRecord::upspeed>)
        .hook(release_declared, kDeclareAnd34),
    float_row(PARAM_Singleband3_releaseSpeedThreshold, "S3RThres", "Max Release Speed", "Max release speed|%.3f dB/s",
              "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(analog_record::field<&Compressor2Settings::releaseSpeedThreshold>).availableWhen(pass_new)
        .declareAvailable(is_new).hook(release_limit_declared, kDeclareAnd34),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_RELEASE, "More release settings"),
    switch_row(PARAM_Singleband3_releaseResistance_AutoFix, "S3NSlAuR", "Auto Fix Release Shape", "Auto compensate|%s",
               "Auto Shape|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::releaseResistance_AutoFix>).deprecated()
        .declareEnabled(is_new).declareVisible(is_new).visibleWhen(pass_new).enabledWhen(pass_new),
    float_row(PARAM_Singleband3_releaseResistance, "S3NSlowR", "Release Shape", "Release Shape|%4.1f", "Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).field(analog_record::field<&Compressor2Settings::releaseResistance>)
        .availableWhen(pass_new).declareAvailable(is_new)
        .hook(auto_shape_scaled<kWidebandKind, PARAM_Singleband3_releaseResistance_AutoFix, 1>, kDeclareAnd34),
    float_row(PARAM_Singleband3_releaseSpeedLetThrough, "S3RSlow", "Release Oil Temperature Effect",
              "Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::releaseSpeedLetThrough>)
        .availableWhen(pass_release_limited).declareAvailable(new_release_limited)
        .shownWhen(shown_regular_is<PARAM_Singleband3_releaseSpeedThreshold>),
    float_row(PARAM_Singleband3_release_oil_temperature_rise_speed, "S3RTSpd", "Release Oil Temperature Rise Speed",
              "Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f")
        .decimals(3).curve(30).field(analog_record::field<&Compressor2Settings::release_oil_temperature_rise_speed>)
        .availableWhen(pass_release_limited).declareAvailable(new_release_limited)
        .shownWhen(shown_regular_is<PARAM_Singleband3_releaseSpeedThreshold>),
    float_row(PARAM_Singleband3_nonlinearRelease, "S3RNonL", "Exponential Release", "Exponential Release|%.0f %%")
        .times(100).field(analog_record::field<&Compressor2Settings::nonlinearRelease>).availableWhen(pass_new)
        .declareAvailable(is_new),
    float_row(PARAM_Singleband2_brake, "Si2Brak", "Soft release start", "Release hold|%.2f ms").decimals(1)
        .range(0, 1000, 10000).curve(3).field(digital_record::field<&BandDynamicsSettings::brake>).availableWhen(pass_old)
        .declareAvailable(is_old).hook(soft_release_declared, kDeclareAnd34),
    float_row(PARAM_Singleband2_release_gamma, "Si2RlGa", "Release Gamma", "Release Gamma|%.2f").decimals(2)
        .range(0.5, 10, 32).field(digital_record::field<&BandDynamicsSettings::release_gamma>).availableWhen(pass_old)
        .declareAvailable(is_old),
    float_row(PARAM_Singleband2_up_travel_factor, "Si2UpTr", "Inertia", "Release Inertia|%.2f", "Rel Inertia|%.2f",
              "R.Inertia|%.2f")
        .decimals(2).range(0, 2, 32).field(digital_record::field<&BandDynamicsSettings::up_travel_factor>)
        .availableWhen(pass_old).declareAvailable(is_old),
    float_row(PARAM_Singleband2_continuous_release, "Si2Spri", "Gass mode", "Continuous Release|%.0f%%",
              "Cont.Rel|%.0f%%", "C.Rel|%.0f%%")
        .times(100).field(digital_record::field<&BandDynamicsSettings::continuous_release>).availableWhen(pass_old)
        .declareAvailable(is_old),
    heading_row(ID_OPEN_SINGLE_GATE3, "Release Gate"),
    heading_row(ID_OPEN_SINGLE_GATE4, "Hold"),
    heading_row(ID_OPEN_SINGLEBAND3_GATE_SPEED, "More gate settings"),
    switch_row(PARAM_Singleband3_max_gate_speed, "Si2GSpM", "Release Gate Speed follow RMS", "Auto gate speed|%s",
               "Auto speed|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::max_gate_speed>).availableWhen(pass_auto_gate)
        .declareAvailable(never).hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(auto_gate_shown),
    float_row(PARAM_Singleband3_gate_speed, "Si2GSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(analog_record::field<&Compressor2Settings::gate_speed>)
        .availableWhen(pass_gate_speed).declareAvailable(never).shownWhen(gate_speed_shown),
    db_row(PARAM_Singleband3_gate_threshold_hard, "Si2GStp", "Release Gate Stop", "Gate freeze|%+.1f dB")
        .decimals(1).range(0, 32768, 33554432).curve(5).ref(32768)
        .field(analog_record::field<&Compressor2Settings::gate_threshold_hard>).availableWhen(pass_new)
        .declareAvailable(is_new).hook((low_special<kOff, 0.3f>), kDeclareOnly),
    db_row(PARAM_Singleband2_gate, "Si2Gat", "Gate level", "Gate slowdown|%+.1f dB").decimals(1)
        .range(0, 32768, 33554432).curve(5).ref(32768).field(core_record::field<&BandRecord::gate>)
        .hook(gate_declared, kDeclareAnd34),
    heading_row(ID_OPEN_SINGLE3_DYNAMIC, "Dynamic attack/release").availableWhen(pass_new)
        .declareAvailable(is_new),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC, "More dynamic attack/release settings"),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_SLOWER, "When moving slower"),
    heading_row(ID_OPEN_SINGLEBAND3_MORE_DYNAMIC_FASTER, "When moving faster"),
    float_row(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change, "S3ADwnDy",
              "Maximum dynamic attack/release speed adjustment", "Max dynamic adjustment|%.2fx")
        .decimals(2).range(1, 10, 100)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>)
        .availableWhen(pass_new).declareAvailable(is_new).hook(dynamic_change_declared, kDeclareOnly),
    float_row(PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_fast, "S3ADF",
              "Dynamic attack/release speed prefer slow moving", "Reduce fast movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>)
        .availableWhen(pass_dynamic).declareAvailable(dynamic)
        .shownWhen(shown_regular_is<PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast>),
    float_row(PARAM_Singleband3_dynamicattackrelease_dynamic_threshold_slow, "S3ADS",
              "Dynamic attack/release speed dislike slow moving", "Reduce slow movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>)
        .availableWhen(pass_dynamic).declareAvailable(dynamic).hook(speed_changes_taken, kDeclareAnd34)
        .shownWhen(shown_regular_is<PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow>),
    float_row(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_fast, "S32ARF",
              "Override relative attack/release speedup", "Max speedup|x%.2f",
              "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)")
        .decimals(1).range(0, 2, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>)
        .availableWhen(pass_dynamic).declareAvailable(dynamic).hook(relative_override_declared<true>, kDeclareAnd34)
        .shownWhen(dynamic_overrides_shown),
    float_row(PARAM_Singleband3_dynamicattackrelease_dynamic_speed_change_rel_slow, "S3ARS",
              "Override relative attack/release slowdown", "Max slowdown|/%.2f",
              "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)")
        .decimals(1).range(0, 2, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>)
        .availableWhen(pass_dynamic).declareAvailable(dynamic)
        .hook(relative_override_declared<false>, kDeclareAnd34).shownWhen(dynamic_overrides_shown),
    switch_row(PARAM_Singleband3_dynamicattackrelease_immediate_attack, "S3GSpI",
               "Override fast attack for relative attack/release", "Use fast speed for attack|%s")
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_immediate_attack>)
        .availableWhen(pass_dynamic).declareAvailable(dynamic).shownWhen(dynamic_overrides_shown),
    heading_row(ID_OPEN_SINGLE_FEEDBACK3, "Detection"),
    heading_row(ID_OPEN_SINGLE2_MORE_DETECTION, "More detection settings"),
    heading_row(ID_OPEN_SINGLE2_MORE_BEHAVIOR, "More behavior settings"),
    enum_row(PARAM_Singleband2_DetectionType, "Si2Dete", "Detection type", "Detection type|%s", "Detection|%s")
        .range(0, 1, 20).options(kDetectionTypes, 7).field(core_record::field<&BandRecord::DetectionType>)
        .hook(detection_declared, kDeclareAnd34),
    float_row(PARAM_Singleband3_peak_mode, "S3Peak", "Peak mode", "Peak mode|%.1f").decimals(1).range(1, 50, 128)
        .field(analog_record::field<&Compressor2Settings::peak_mode>).availableWhen(pass_new_peak_mode)
        .declareAvailable(new_peak_mode).shownWhen(peak_mode_shown),
    switch_row(PARAM_Singleband2_itu1770_bass, "Si2B177B", "ITU-BS.1770 Bass", "ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s",
               "ITU Bass|%s")
        .field(core_record::field<&BandRecord::itu1770_bass>),
    switch_row(PARAM_Singleband2_itu1770_head, "Si2B177H", "ITU-BS.1770 Head", "ITU-BS.1770 Head|%s", "ITU1770 Head|%s",
               "ITU Head|%s")
        .field(core_record::field<&BandRecord::itu1770_head>),
    switch_row(PARAM_Singleband3_feedback_pow2, "Si2FB2", "Feedback^2", "Feedback\xC2\xB2|%s", "^2|%s")
        .field(analog_record::field<&Compressor2Settings::feedback_pow2>).availableWhen(pass_new).declareAvailable(is_new)
        .hook(switch_loaded_at<false>, kDeclareOnly),
    float_row(PARAM_Singleband2_feedback, "Si2FB", "Feedback", "Feedback|%.0f%%", "Feedback|%.0f%%").times(100)
        .field(core_record::field<&BandRecord::feedback>).shownWhen(feedback_shown),
    float_row(PARAM_Singleband3_lookahead, "S3Ahead", "Lookahead (ms)", "Lookahead|%.1f ms").decimals(1)
        .range(0, 5, 100).field(analog_record::field<&Compressor2Settings::lookahead>).availableWhen(pass_new)
        .declareAvailable(is_new),
    float_row(PARAM_Singleband2_lookahead, "Si2Look", "Look-ahead time", "Look-ahead|%.1f ms").decimals(1)
        .range(0, 4, 100).field(digital_record::field<&BandDynamicsSettings::lookahead>).availableWhen(pass_old)
        .declareAvailable(is_old),
    int_row(PARAM_Singleband3_rms_size, "Si2RMSsi", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(analog_record::field<&Compressor2Settings::rms_size>, FieldWidth::Int32).availableWhen(pass_rms_size)
        .declareAvailable(never).clamp().shownWhen(detection_shown<5, 6, 9>),
    heading_row(ID_OPEN_SINGLE_RATIO4, "Ratio"),
    heading_row(ID_OPEN_SINGLE_RATIO3, "Behavior"),
    heading_row(ID_OPEN_SINGLE_CHANNELS, "Channels"),
    rev_row(PARAM_Singleband2_ratio, "Si2Rat", "Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).field(core_record::field<&BandRecord::ratio>)
        .hook((high_special<kInfinite, 1000.0f>), kDeclareOnly),
    switch_row(PARAM_Singleband3_ratio_progressive, "Si2RatPr", "Ratio progressive", "Progressive ratio|%s")
        .field(analog_record::field<&Compressor2Settings::ratio_progressive>).post(kPostDisabled)
        .enabledWhen(pass_progressive_enabled).shownWhen(progressive_shown),
    switch_row(PARAM_Singleband3_ratio_progressive_UPDATED, "Si2RarUp", "Ratio progressive __UPDATED__",
               "Progressive ratio __UPDATED__|%s")
        .field(analog_record::field<&Compressor2Settings::ratio_progressive_UPDATED>).post(kPostDisabled)
        .enabledWhen(pass_never).hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(always),
    rev_row(PARAM_Singleband3_ratio_max, "Si2RatM", "Ratio Max", "Max Ratio|%.1f : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).field(analog_record::field<&Compressor2Settings::ratio_max>)
        .availableWhen(pass_ratio_max).declareAvailable(is_new)
        .hook((high_special<kInfinite, 1000.0f>), kDeclareOnly).shownWhen(ratio_max_shown),
    float_row(PARAM_Singleband3_ratio_max_at, "Si2RatMA", "Ratio max position", "Max ratio at|-%.1f dB",
              "Max at|-%.1f dB", "At|-%.1f dB")
        .decimals(1).range(0, 24, 96).field(analog_record::field<&Compressor2Settings::ratio_max_at>)
        .availableWhen(pass_ratio_max_at).declareAvailable(never).shownWhen(ratio_max_at_shown),
    db_row(PARAM_Singleband3_max_release_speedup, "Si2MRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::max_release_speedup>)
        .availableWhen(pass_new_symmetric).declareAvailable(new_symmetric).shownWhen(detection_shown<8, 9, 10>),
    float_row(PARAM_Singleband3_covfefe, "S3Covfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
              "Big rel acc|%.2f", "Accel|%.2f")
        .decimals(2).range(0, 3, 10).field(analog_record::field<&Compressor2Settings::covfefe>)
        .availableWhen(pass_new_real_rms).declareAvailable(new_real_rms).shownWhen(detection_shown<5, 6>),
    float_row(PARAM_Singleband3_rms_allow_fast_s_db_band0, "Si2AS", "RMS^2 attack slowdown above",
              "Sudden attack slowdown threshold|%.1f dB")
        .decimals(1).range(0, 48, 96).field(analog_record::field<&Compressor2Settings::rms_allow_fast_s_db_band0>)
        .availableWhen(pass_new_real_rms).declareAvailable(new_real_rms).shownWhen(detection_shown<5, 6>),
    heading_row(ID_OPEN_SINGLEBAND3_WINDOW, "Window"),
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    float_row(PARAM_Singleband3_window, "Si2Win", "Window", "Window|%.1f dB").decimals(1).range(0, 12, 20)
        .source(analog_record::field<&Compressor2Settings::window>).availableWhen(pass_new).declareAvailable(is_new)
        .hook((low_special<kOff, 0.0f>), kDeclareOnly),
    float_row(PARAM_Singleband2_channel_separation, "Si2ChSe", "Channel separation", "Channel separation|%.0f%%",
              "Separation|%.0f%%")
        .times(100).field(core_record::field<&BandRecord::channel_separation>)
        .hook((high_special<kMax, 1.0f>), kDeclareOnly),
    float_row(PARAM_Singleband3_channel_linking, "S3ChLi", "Channel linking", "Channel linking|%.1f dB",
              "Linking|%.1f dB")
        .decimals(1).range(0, 32, 100).field(analog_record::field<&Compressor2Settings::channel_linking>)
        .availableWhen(pass_new).declareAvailable(is_new).hook((high_special<kNone, 32.0f>), kDeclareOnly),
    float_row(PARAM_Singleband3_keep_sum_of_channels_constant, "S3ChCons", "Keep sum of channels constant",
              "Constant sum|%.0f%%")
        .times(100).field(analog_record::field<&Compressor2Settings::keep_sum_of_channels_constant>)
        .availableWhen(pass_keep_sum).hook(keep_sum_declared, kDeclareOnly).shownWhen(keep_sum_shown),
    float_row(PARAM_Singleband3_lowpass_filter_start, "S3LPFS", "Lowpass Filter frequency", "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2)
        .field(analog_record::field<&Compressor2Settings::lowpass_filter_start>).availableWhen(pass_new)
        .declareAvailable(is_new),
    heading_row(ID_OPEN_SINGLE_NONSTANDARDATTACK, "Non-standard attack").availableWhen(pass_old)
        .declareAvailable(is_old),
    switch_row(PARAM_Singleband2_fast_attack_on, "Si2FAOn", "Fast Attack enabled", "Loud burst protection|%s")
        .field(digital_record::field<&BandDynamicsSettings::fast_attack_on>).availableWhen(pass_old)
        .declareAvailable(is_old).hook(fast_attack_declared, kDeclareOnly),
    float_row(PARAM_Singleband2_fast_attack_ratio, "Si2FARat", "Fast Attack Ratio", "Level difference|%.2f",
              "Level diff|%.2f", "Lvl diff|%.2f")
        .decimals(2).range(1.25, 4, 16).curve(2).field(digital_record::field<&BandDynamicsSettings::fast_attack_ratio>)
        .availableWhen(pass_old_fast_attack).declareAvailable(old_fast_attack).web(50)
        .shownWhen(front_rules::on_is<PARAM_Singleband2_fast_attack_on>),
    db_row(PARAM_Singleband2_fast_enable_minimum_drop, "Si2FMin", "Loud burst minimum drop band 10",
           "Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f")
        .decimals(2).range(1, 16, 64).curve(2).field(digital_record::field<&BandDynamicsSettings::fast_enable_minimum_drop>)
        .availableWhen(pass_old_fast_attack).declareAvailable(old_fast_attack).web(50)
        .shownWhen(front_rules::on_is<PARAM_Singleband2_fast_attack_on>),
    float_row(PARAM_Singleband2_fast_attack_faster, "Si2FAttF", "Fast Attack", "Fast Attack|%.2f ms").decimals(2)
        .range(0, 1000, 10000).curve(3).field(digital_record::field<&BandDynamicsSettings::fast_attack_faster>)
        .availableWhen(pass_old_fast_attack).declareAvailable(old_fast_attack).web(50)
        .shownWhen(front_rules::on_is<PARAM_Singleband2_fast_attack_on>),
    float_row(PARAM_Singleband2_fast_release_faster, "Si2FRelF", "Fast Release speedup", "Release speedup|x%.2f")
        .decimals(1).range(1, 500, 2000).curve(8).field(digital_record::field<&BandDynamicsSettings::fast_release_faster>)
        .availableWhen(pass_old_fast_attack).declareAvailable(old_fast_attack).web(50)
        .shownWhen(front_rules::on_is<PARAM_Singleband2_fast_attack_on>),
    heading_row(ID_OPEN_SINGLE_SPEEDS2A, "Non-standard release").availableWhen(pass_old)
        .declareAvailable(is_old),
    float_row(PARAM_Singleband2_dynamic_rise, "Si2DyRi", "Dynamic release speed", "Dynamic release|%.2f",
              "Dynamic release|%.2f")
        .decimals(2).field(digital_record::field<&BandDynamicsSettings::dynamic_rise>).availableWhen(pass_old)
        .declareAvailable(is_old).web(50),
    float_row(PARAM_Singleband2_constant_to_1, "Si2Cons1", "Dynamic release to 0 dB", "Dynamic release to 0 dB|%.2f",
              "To 0 dB|%.2f")
        .decimals(2).field(digital_record::field<&BandDynamicsSettings::constant_to_1>).availableWhen(pass_old)
        .declareAvailable(is_old).web(50),
    heading_row(ID_OPEN_SINGLE_TRADITIONAL, "Non-standard tweaks").declareVisible(is_old).visibleWhen(pass_old),
    float_row(PARAM_Singleband2_RMS_block_size, "Si2RmsBS", "RMS block size", "RMS block size|%.1f ms").decimals(1)
        .range(0.1, 40, 1000).field(digital_record::field<&BandDynamicsSettings::RMS_block_size>)
        .availableWhen(pass_old_averaging).declareAvailable(old_averaging).shownWhen(block_size_shown),
    float_row(PARAM_Singleband2_PEAK_base_value, "Si2PkBV", "Peak smoothing", "Peak smoothing|%.2f ms").decimals(2)
        .range(0.1, 10, 100).field(digital_record::field<&BandDynamicsSettings::PEAK_base_value>)
        .availableWhen(pass_old_peak).declareAvailable(old_peak).shownWhen(peak_tweak_shown),
    float_row(PARAM_Singleband2_PEAK_bass_sensitivity, "Si2PkBS", "Peak bass detection", "Bass detection|%.0f Hz",
              "Bass|%.0f Hz")
        .range(40, 400).field(digital_record::field<&BandDynamicsSettings::PEAK_bass_sensitivity>)
        .availableWhen(pass_old_peak).declareAvailable(old_peak).web(50).shownWhen(peak_tweak_shown),
    int_row(PARAM_Singleband2_PEAK_bass_pow, "Si2PkBP", "Smoothing bass power", "Smooth Bass power|%d", "Bass pow|%d",
            "Pow|%d")
        .range(0, 5, 10).field(digital_record::field<&BandDynamicsSettings::PEAK_bass_pow>, FieldWidth::Int32)
        .availableWhen(pass_old_peak).declareAvailable(old_peak).web(50).shownWhen(peak_tweak_shown),
    // The side-chain page.
    page_row(ID_SUBLEVEL_SINGLEBAND2_SIDECHAIN, "Side chain").depth(3),
    heading_row(ID_OPEN_SINGLE2_SIDECHAIN, "Side chain").style(3),
    switch_row(PARAM_Singleband2_peq_on, "Si2PeqOn", "Peq On", "Configurable sidechain|%s", "PEQ|%s")
        .field(core_record::field<&BandRecord::peq_on>),
    item_row(RowClass::Peq, PARAM_Singleband2_peq, "Si2PEQ", "PEQ", "PEQ|").source(core_record::field<&BandRecord::peq>)
        .post(kPostTrackBypass).web(300, 400).shownWhen(front_rules::on_is<PARAM_Singleband2_peq_on>),
    // The old wideband compressor (the gain rider), shown only while the wideband compressor is
    // switched off, whatever the user may change.
    page_row(ID_SUBLEVEL_SINGLEBAND, "Old wideband compressor", "Old WB").depth(3).enabledWhen(pass_old_page)
        .deprecated().declareEnabled(wideband_off).declareVisible(wideband_off).visibleWhen(pass_old_page)
        .hook(old_page_walked, kDeclareAnd34).in(kOldWidebandSection),
    heading_row(ID_OPEN_SINGLE_GEN, "General (DEPRECATED)").shownWhen(front_rules::shown_is<PARAM_Singleband_on>),
    switch_row(PARAM_Singleband_on, "SiEnab", "Enabled", "Old wideband compressor|%s").style(1)
        .field(old_record::field<&SinglebandSettings::on>).enabledWhen(pass_old_page).deprecated()
        .declareEnabled(wideband_off).hook(old_switch_walked, kDeclareAnd34).shownWhen(old_switch_shown),
    switch_row(PARAM_Singleband_diff, "SiDiff", "Difference", "Difference|%s")
        .field(old_record::field<&SinglebandSettings::diff>).post(kPostEnabledFollowsShown)
        .shownWhen(old_difference_shown),
    heading_row(ID_OPEN_SINGLE_STYLE, "Style settings").shownWhen(old_active),
    // The style is a word of the engine's entry copy, which the block start reads.
    switch_row(PARAM_Singleband_AgcStyle, "SiAgc", "AGC RMS style Enabled", "RMS style|%s")
        .field([](Common& c) -> void* { return &c.entry.singlebandAgcStyle; }, FieldWidth::AtomicInt32)
        .hook(agc_style_declared, kDeclareOnly).shownWhen(old_active),
    heading_row(ID_OPEN_SINGLE_AMP, "Amplification").shownWhen(old_active),
    row_of(RowClass::DisplayTwo, ID_Singleband_OutBar2).secondAt(meter_record<kOldMeter, true>)
        .meter(1, -12, 0, 6, 1).color(11).shortText("").extra(4).fieldAt(meter_record<kOldMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).availableWhen(pass_meter_old).declareAvailable(meter_old)
        .shownWhen(old_active),
    heading_row(ID_OPEN_SINGLE_SPEEDS, "Normal style settings").enabledWhen(pass_normal_style)
        .declareEnabled(normal_style).shownWhen(old_normal_shown),
    float_row(PARAM_Singleband_compr_maxvol, "SiMaxVol", "Maximum volume", "Maximum volume|%.2f").decimals(2)
        .range(0, 10, 20).field(old_record::field<&SinglebandSettings::maxVolume>).enabledWhen(pass_normal_style)
        .declareEnabled(normal_style).shownWhen(old_normal_shown),
    float_row(PARAM_Singleband_compr_upspeed, "SiUpSp", "Attack speed", "Upspeed|%7.5f dB/sec/6 dB").decimals(-1)
        .curve(20).times(381735).field(old_record::field<&SinglebandSettings::upSpeed>).enabledWhen(pass_normal_style)
        .declareEnabled(normal_style).shownWhen(old_normal_shown),
    float_row(PARAM_Singleband_compr_downspeed, "SiDownSp", "Decay speed", "Downspeed|%7.5f dB/sec/6 dB")
        .decimals(1).curve(10).times(37279.5625).field(old_record::field<&SinglebandSettings::downSpeed>)
        .enabledWhen(pass_normal_style).declareEnabled(normal_style).shownWhen(old_normal_shown),
    float_row(PARAM_Singleband_compr_limiter, "SiCoLi", "Above Top Limiter", "Compress/Limit|%4.2f", "C/L|%4.2f")
        .decimals(2).field(old_record::field<&SinglebandSettings::limiter>).enabledWhen(pass_normal_style)
        .declareEnabled(normal_style).shownWhen(old_normal_shown),
    heading_row(ID_OPEN_SINGLE_AGCSPEEDS, "AGC style settings").enabledWhen(pass_rms_style)
        .declareEnabled(rms_style).shownWhen(old_rms_shown),
    db_row(PARAM_Singleband_AgcStyle_target_level, "SiAgMaxV", "AGC RMS style Target RMS level",
           "RMS style target level|%.2f dB")
        .range(0, 100000, 200000).curve(2).ref(87100)
        .field(final_agc_record::field<&SinglebandFinalAgcSettings::target_level>).enabledWhen(pass_rms_style)
        .declareEnabled(rms_style).shownWhen(old_rms_shown),
    float_row(PARAM_singlebandFinalAgc_compr_upspeed, "SiAgUpSp", "AGC RMS style Attack speed",
              "RMS style upspeed|%7.5f dB/sec/6 dB")
        .decimals(-1).curve(20).times(381735).field(final_agc_record::field<&SinglebandFinalAgcSettings::rise_speed>)
        .enabledWhen(pass_rms_style).declareEnabled(rms_style).shownWhen(old_rms_shown),
    float_row(PARAM_singlebandFinalAgc_compr_downspeed, "SiAgDnSp", "AGC RMS style Decay speed",
              "RMS style downspeed|%7.5f dB/sec/6 dB")
        .decimals(1).curve(10).times(37279.5625).field(final_agc_record::field<&SinglebandFinalAgcSettings::fall_speed>)
        .enabledWhen(pass_rms_style).declareEnabled(rms_style).shownWhen(old_rms_shown),
    float_row(PARAM_Singleband_AgcStyle_remove_remaining_peaks_above, "SiRmPA1",
              "AGC RMS style Remove remaining peaks above", "RMS style remove remaining peaks above|%3.f%%",
              "Remove above|%3.f%%")
        .range(1, 5, 10).times(100).field(final_agc_record::field<&SinglebandFinalAgcSettings::peak_allowance>)
        .enabledWhen(pass_rms_style).declareEnabled(rms_style).shownWhen(old_rms_shown),
};
// Fills in shown_active for rows that name no shown condition, so a new row that must stay visible
// while the compressor is off needs one of its own. The result is a separate object and
// kWidebandRows keeps its gaps.
const auto kWidebandRowsWalked = with_shown_fallback(kWidebandRows, shown_active);

// Refers to the constexpr rows and not to the filled-in ones, which are merely const, so the check
// below can run at compile time.
constexpr RowSpan kWidebandSpans[] = {row_span(kWidebandRows)};
// Stops the build if the rows break the shared table rules, so a mistake in a new row shows up
// before the program runs.
static_assert(section_rows_sound(kWidebandSpans));
}  // namespace

// Uses the filled-in rows, which are defined earlier in this file and therefore initialised first.
// It stands outside the unnamed namespace as the one object here meant for use elsewhere; the
// rows, hooks and conditions are reached through it.
const SectionTable kWidebandCompressorTable = section_table("wideband compressor", kWidebandRowsWalked);
