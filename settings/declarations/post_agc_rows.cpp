// The processing builder's post-AGC compressor pages as rows: the wideband compressor after the
// legacy AGC, in its two engines ("Digital", the old detector record, and "Analog", the newer
// compressor record; both read the shared band record), and its side-chain page. The whole page
// belongs to the legacy AGC; the engine selected when the tree is built decides which of its
// items are available. Settings-file section "Post Agc Compressor".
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
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/agc_rows.h"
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

// The constexpr rows below can hold no more than the address of this record, because it is not
// constexpr itself. It therefore has to be an object with static storage, defined before them.
// Just the first page row names it; the side-chain page gives no record of its own.
const ParamNames kPostAgcSection = section_record("Post Agc Compressor");


// Flags and values of the builder's context that this page sets before its rows read them.
constexpr uint32_t kAnalog = 1u << 12;          // the analog engine, with the legacy AGC
// At most one of this flag and kAnalog is set. Both are clear when the legacy AGC is not selected,
// so a row that tests either engine is then unavailable without testing the AGC itself.
constexpr uint32_t kDigital = 1u << 13;         // the digital engine, with the legacy AGC
constexpr uint32_t kLimiter = 1u << 14;         // the limit level is not "off" (legacy AGC)
constexpr uint32_t kDynamic = 1u << 15;         // the dynamic speed adjustment is not "off"
// Unlike the other flags here, this one is written in passes 3 and 4 and not while declaring. It
// carries one answer from the slow-movement threshold row to the two override rows that follow it.
constexpr uint32_t kSpeedChanged = 1u << 16;    // the adjustment or a speed changed since the last look
constexpr uint32_t kAttackLimitOn = 1u << 17;   // the maximum attack speed is permitted
constexpr uint32_t kReleaseLimited = 1u << 18;  // the maximum release speed is not "unlimited"
// An index into the context's counts array, not a detection type. The slot is filled when the
// detection row is walked, so rows that test it have to stand after that row in the table.
constexpr int kDetection = 2;                   // counts[]: the detection type
// An index into the context's factors array. The settings heading writes the slot and the release
// rows further down read it, so that heading has to stay above them.
constexpr int kSpeedFactor = 0;                 // factors[]: 1 / aggressiveness


// Gives the shared compressor helpers what differs for this compressor: the identifiers of the
// engine type, the attack time, the release time and the dynamic adjustment, in that order, then
// access to the analog record. It is passed as a template argument and so must be constexpr. The
// accessor returns a reference into the settings it is given, not a copy.
constexpr CompressorKind kPostAgcKind{PARAM_Singleband1_Type12, PARAM_Singleband1_downspeed, PARAM_Singleband1_upspeed,
                                   PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change,
                                   [](AudioSubchainSettings& s) -> Compressor2Settings& { return s.singleband1A; }};

// Engine fields: the band record both engines read, the digital engine's detector record and
// the analog engine's compressor record.
using core_record = settings_record<&AudioSubchainSettings::singleband1Band>;
using digital_record = settings_record<&AudioSubchainSettings::singleband1>;
using analog_record = settings_record<&AudioSubchainSettings::singleband1A>;

// ---- declare-time conditions ----

constexpr DeclarePredicate analog = flag_set<kAnalog>;
// The declare-time predicates read flags that hooks of earlier rows set during the same walk.
// Moving a row above the one whose hook sets its flag would make it test a value not yet settled.
constexpr DeclarePredicate digital = flag_set<kDigital>;
constexpr DeclarePredicate limiter = flag_set<kLimiter>;
// Used for the two gate speed rows. They stand in the table before the gate levels, the detection
// type and the RMS size on which they depend, so nothing can be decided at that point; they start
// unavailable, and pass_auto_gate and pass_gate_speed settle them in the later passes.
constexpr bool never(const BuildContext&, int, int) { return false; }
// kDynamic is set from the adjustment's value alone, whichever engine is in use. The engine has to
// be tested here as well, or the digital engine would offer the analog engine's dynamic rows.
constexpr bool analog_dynamic(const BuildContext& c, int, int) { return c.Flag(kAnalog) && c.Flag(kDynamic); }
// Tests whether the maximum attack speed is permitted, not whether it holds a limit. The two rows
// for exceeding it therefore stay available at "unlimited", and their shown condition hides them
// then.
constexpr bool analog_attack_limit(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && c.Flag(kAttackLimitOn);
}
// The release side tests the value: at "unlimited" kReleaseLimited is clear and the two rows for
// exceeding the maximum release speed are not available at all.
constexpr bool analog_release_limit(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && c.Flag(kReleaseLimited);
}
// Reads the type stored by detection_declared. For the analog engine, type 5 allows peak mode and
// the RMS rows, type 9 peak mode and the release distance, type 10 the release distance without
// peak mode, and type 0 none of these.
constexpr bool detection_in(const BuildContext& c, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), c.counts[kDetection]) != values.end();
}
// Peak mode needs a detection that is not peak-like (0, 7, 10; any type above 10 is allowed).
constexpr bool analog_peak_mode(const BuildContext& c, int, int) {
    return c.Flag(kAnalog) && !detection_in(c, {0, 7, 10});
}
// The value lists here and in the neighbouring conditions are repeated in the pass conditions
// further down. A new detection type has to be entered in both places, or a row would change its
// availability between the declaration and the first pass.
constexpr bool analog_symmetric(const BuildContext& c, int,
    int) { return c.Flag(kAnalog) && detection_in(c, {8, 9, 10}); }
constexpr bool analog_real_rms(const BuildContext& c, int, int) { return c.Flag(kAnalog) && detection_in(c, {5, 6}); }
// Available with either engine: the same condition as its neighbours' but for the engine.
constexpr bool legacy_real_rms(const BuildContext& c, int,
    int) { return c.Flag(kBuildAgc1) && detection_in(c, {5, 6}); }

// ---- pass conditions (passes 3 and 4 make the same availability calls from current values) ----

bool pass_legacy(ParSet& set, Param&) { return current_int(set, PARAM_Agc_Type12) == 1; }
// These conditions read the current settings and not the build flags, because type_declared sets
// the engine flags while declaring and does not run in the later passes. A change of the AGC or of
// the engine type is thus followed without building the tree again.
bool pass_analog(ParSet& set, Param& item) {
    return pass_legacy(set, item) && current_int(set, PARAM_Singleband1_Type12) == 2;
}
// Each type other than 2 counts as digital, the same split as in type_declared. With the legacy
// AGC in use, exactly one of pass_analog and pass_digital holds.
bool pass_digital(ParSet& set, Param& item) {
    return pass_legacy(set, item) && current_int(set, PARAM_Singleband1_Type12) != 2;
}
// Tells whether a setting holds an ordinary value and not a special one such as "off" or
// "unlimited". An identifier that is not declared as a float gives false, so a missing setting
// counts as off instead of being dereferenced.
bool regular(ParSet& set, int32_t id) {
    PFloat* f = find_declared_float(set, id);
    return f && f->IsRegularValue();
}
// The later-pass partner of the kLimiter flag: both need the legacy AGC and a limit level that is
// not "off". The engine does not matter, since the limit level lives in the shared band record.
bool pass_limiter(ParSet& set, Param& item) { return pass_legacy(set, item) && regular(set, PARAM_Singleband1_clip); }
// Partner of analog_dynamic. The four rows for the movement thresholds and the overrides use it,
// so setting the adjustment to "off" makes all four unavailable together.
bool pass_analog_dynamic(ParSet& set, Param& item) {
    return pass_analog(set, item) && regular(set, PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change);
}
// Like its declare-time partner it looks at the limit's enabled state and leaves its value to the
// shown condition. The limit may be undeclared, hence the null test before the load.
bool pass_analog_attack_limit(ParSet& set, Param& item) {
    Param* limit = set.FindDeclared(PARAM_Singleband1A_attackSpeedThreshold);
    return pass_analog(set, item) && limit && limit->enabled.load();
}
// Here the value decides, as with kReleaseLimited: a maximum release speed at "unlimited" switches
// off the rows for exceeding it. The attack partner above deliberately gives a different answer in
// that state.
bool pass_analog_release_limit(ParSet& set, Param& item) {
    return pass_analog(set, item) && regular(set, PARAM_Singleband1A_releaseSpeedThreshold);
}
// Partner of detection_in, reading the current setting and not the slot in the build context. An
// empty list gives false.
bool detection_is(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t d = current_int(set, PARAM_Singleband1_DetectionType);
    return std::find(values.begin(), values.end(), d) != values.end();
}
// The exclusion list works by negation, so a detection type added later gets peak mode unless it
// is entered here and in analog_peak_mode. The two conditions below list the types they accept and
// leave a new one out.
bool pass_analog_peak_mode(ParSet& set,
    Param& item) { return pass_analog(set, item) && !detection_is(set, {0, 7, 10}); }
bool pass_analog_symmetric(ParSet& set, Param& item) { return pass_analog(set, item) && detection_is(set, {8, 9, 10}); }
bool pass_analog_real_rms(ParSet& set, Param& item) { return pass_analog(set, item) && detection_is(set, {5, 6}); }
// The gate: active while its freeze or its slow-down level holds a value; it follows the RMS
// while the detection measures RMS over a window (5, 6, 9 with an RMS size) and its switch is set.
bool gate_active(ParSet& set) {
    // One of the two levels is enough. With the freeze at "off" and the slow-down at a level the
    // gate is active; with both at "off" it is not, and both gate speed rows become unavailable.
    return regular(set, PARAM_Singleband1A_gate_threshold_hard) || regular(set, PARAM_Singleband1_gate);
}
// The type alone does not settle it: type 9 with an RMS size of 10 ms gives true, and the same
// type with a size of 0 gives false, as there is no window to follow.
bool rms_gate(ParSet& set) {
    return detection_is(set, {5, 6, 9}) && current_int(set, PARAM_Singleband1A_rms_size) > 0;
}
// The switch for the automatic speed needs all three: the analog engine, an active gate and an RMS
// window. It does not test its own state, so it stays available after being turned on and can be
// turned off again.
bool pass_auto_gate(ParSet& set, Param& item) { return pass_analog(set, item) && gate_active(set) && rms_gate(set); }
bool pass_gate_speed(ParSet& set, Param& item) {
    // The manual speed gives way while the automatic one is really in effect. With type 5, an RMS
    // size of 10 ms and the switch on, this is true and the manual speed is unavailable; at an RMS
    // size of 0 it is false and the manual speed is available again, although the switch is still
    // on.
    const bool follows = gate_active(set) && rms_gate(set) && current_on(set, PARAM_Singleband1A_max_gate_speed);
    return pass_analog(set, item) && gate_active(set) && !follows;
}

// ---- pass 3: shown conditions ----
// Every item without a shown condition of its own is shown while the compressor is on.
bool compressor_on(ParSet& set) { return front_rules::on(set, PARAM_Singleband1_on); }
// This is the fallback that with_shown_fallback puts into rows without a shown condition. It
// replaces nothing and is not combined with a row's own condition, which is why most of the
// conditions below call compressor_on themselves.
bool shown_on(ParSet& set, Param&) { return compressor_on(set); }
// Needs the other setting to be shown as well as to hold an ordinary value, so conditions form
// chains. The fast-movement threshold depends on the speedup override, which depends on the
// dynamic adjustment, which is shown while the compressor is on; hiding any one of them hides
// those behind it.
bool shown_regular(ParSet& set, int32_t id) { return front_rules::shown(set, id) && regular(set, id); }
template <int32_t Id>
bool shown_regular_is(ParSet& set, Param&) { return shown_regular(set, Id); }
// For rows that follow a single switch, such as the fast attack values and the side-chain
// equalizer. The switch is a template argument because a row stores a plain function pointer and
// has no place for an extra parameter.
template <int32_t Id>
bool on_is(ParSet& set, Param&) { return front_rules::on(set, Id); }
// The page's main heading follows the visibility of the Enabled switch and not its state. With the
// fallback it would disappear as soon as the compressor is turned off, while the switch is still
// there.
bool heading_shown(ParSet& set, Param&) { return front_rules::shown(set, PARAM_Singleband1_on); }
// Does not ask whether the compressor is on: this is the switch that turns it on, and a condition
// on its own state would hide it for good once it was off.
bool switch_shown(ParSet& set, Param& item) {
    return agc_pass_on(set) && pass_legacy(set, item) && front_rules::hear_gate_at(set, 24);
}
// The difference needs a running compressor, while the Hear button below depends on the hear
// buttons alone and can be shown with the compressor off.
bool difference_shown(ParSet& set, Param&) { return compressor_on(set) && front_rules::hear_buttons(set); }
bool hear_shown(ParSet& set, Param&) { return front_rules::hear_buttons(set); }
// This condition and the next split on the engine type, so while the compressor is on exactly one
// of the two output meters is shown. Neither tests the legacy AGC.
bool digital_meter_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_Type12) != 2;
}
bool analog_meter_shown(ParSet& set, Param&) {
    return compressor_on(set) && current_int(set, PARAM_Singleband1_Type12) == 2;
}
// Uses the same gate and RMS tests as pass_auto_gate, with the compressor switch in place of the
// engine. The engine is left to the availability condition, so the two have to be kept in step.
bool auto_gate_shown(ParSet& set, Param&) { return compressor_on(set) && gate_active(set) && rms_gate(set); }
bool gate_speed_shown(ParSet& set, Param&) {
    return compressor_on(set) && gate_active(set) && !front_rules::on(set, PARAM_Singleband1A_max_gate_speed);
}
// The squared feedback switch takes the place of the feedback amount: while it is on, the amount
// is hidden although it remains available.
bool feedback_shown(ParSet& set, Param&) {
    return compressor_on(set) && !front_rules::on(set, PARAM_Singleband1A_feedback_pow2);
}
// Takes the accepted types as template arguments, so one function serves several rows:
// detection_shown<5, 6, 9> shows the RMS size for types 5, 6 and 9 and hides it for type 0 or 8.
template <int64_t... Values>
bool detection_shown(ParSet& set, Param&) { return compressor_on(set) && detection_is(set, {Values...}); }
// The position of the maximum ratio has a meaning just when that maximum exceeds the basic ratio.
// With a ratio of 4 and a maximum of 10 it is shown; with both at 4 the comparison is strict and
// it is hidden.
bool ratio_position_shown(ParSet& set, Param&) {
    return compressor_on(set) &&
           current_float(set, PARAM_Singleband1A_ratio_max) > current_float(set, PARAM_Singleband1_ratio);
}
// Together with peak_tweak_shown this divides the digital engine's tweaks by detection type: type
// 0 shows the three peak settings, and a type above 0 shows the RMS block size instead.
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
    // Reads the item after its loaded value is set. A value of 2 with the legacy AGC sets kAnalog,
    // a value of 1 sets kDigital, and without the legacy AGC both flags are cleared. kBuildAgc1 is
    // just read here, so it has to be settled before this table is declared.
    const bool two = get_current_int_value(&item) == 2, agc1 = set.build.Flag(kBuildAgc1);
    set.build.SetFlag(kAnalog, two && agc1);
    set.build.SetFlag(kDigital, !two && agc1);
}
// The release times are shown against the aggressiveness, which scales every speed.
void settings_heading_declared(ParSet& set, Param&, int, int) {
    // The floor of 0.01 keeps the division finite, so the factor cannot exceed 100. An
    // aggressiveness of 2 gives 0.5 and the row's lowest value, 0.1, gives 10. The hook also runs
    // in passes 3 and 4, ahead of the release rows, so these follow a changed aggressiveness
    // within the same pass.
    set.build.factors[kSpeedFactor] = 1.0 / std::max(0.01,
        static_cast<double>(current_float(set, PARAM_Singleband1_TotalMultiplier)));
}
void stop_threshold_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    // The same display factor as the relative threshold level has, so the two levels can be
    // compared as shown.
    f.SetDisplayScale(2.825f);
    // The row's range ends at 131072, so "off" occupies the very top of the slider: a stop
    // threshold that high stops nothing.
    f.SetHighSpecialValue(kOff, 130072.0f);
}
// A speed limit in dB/s is shown against the compressor's attack (release) time, which keeps a
// floor so that no scale becomes infinite. Passes 3 and 4 follow the times and the aggressiveness.
void attack_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    // Runs in each mode the row asks for, declaration and passes 3 and 4, because the scale
    // depends on times that can change later. What follows the mode test belongs to the
    // declaration alone.
    scale_attack_limit<kPostAgcKind>(set, item);
    if (mode != kWalkDeclare) return;
    // The range ends at 50 dB/s, so "unlimited" takes up the last stretch of the slider next to
    // its upper end.
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    // Reads the enabled state that the row's declare condition gave the item. The rows for
    // exceeding the limit test this flag while they are declared, so they have to come after this
    // one.
    set.build.SetFlag(kAttackLimitOn, item.enabled.load());
}
void release_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    // Scaled against the release time in every walk that calls the hook, in the same way as the
    // attack limit; the special value and the flag are settled once, at the declaration.
    scale_release_limit<kPostAgcKind>(set, item);
    if (mode != kWalkDeclare) return;
    f.SetHighSpecialValue(kUnlimited, 49.0f);
    // The special value is set on the line above first, since IsRegularValue has to know it: asked
    // earlier, a limit at "unlimited" would be taken for an ordinary speed.
    set.build.SetFlag(kReleaseLimited, f.IsRegularValue());
}
void release_declared(ParSet& set, Param& item, int, int) {
    // The factor is the inverse of the aggressiveness, so a higher one shows shorter times. At an
    // aggressiveness of 1 the scale is 0.4, and at 2 it is 0.5 / 2.5 = 0.2: a stored 1000 then
    // reads 200 ms.
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor] / 2.5));
}
void soft_release_declared(ParSet& set, Param& item, int, int) {
    // The same factor without the division by 2.5 that the release time has: at an aggressiveness
    // of 2 the scale is 0.5, so a stored 100 reads 50 ms.
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[kSpeedFactor]));
}
void attack_compatibility_declared(ParSet&, Param& item, int, int) {
    // The row names no engine field and no condition for visible or enabled, so none of its own
    // conditions undoes these three settings in a later pass. The item stays declared under its
    // identifier.
    item.SetVisible(false);
    item.SetEnabled(false);
    item.SetSaved(false);
}
void attack_start_declared(ParSet&, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    // Zero is the bottom of the range and is labelled as "off"; the next line makes the item count
    // as loaded at that same value.
    f.SetLowSpecialValue(kOff, 0.0f);
    f.SetLoadedValue(0.0f);
}
void limit_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetHighSpecialValue(kOff, 2050000.0f);
    // The value test depends on the special value set just before it. The legacy AGC is included
    // in the flag, so rows using the limiter condition need no further test of it.
    set.build.SetFlag(kLimiter, f.IsRegularValue() && set.build.Flag(kBuildAgc1));
}
void dynamic_change_declared(ParSet& set, Param& item, int, int) {
    auto& f = static_cast<PFloat&>(item);
    // A factor of 1 changes no speed, so the lower end of the range, 1 to 8, stands for "off". It
    // has to be set before the next line asks for a regular value.
    f.SetLowSpecialValue(kOff, 1.0f);
    // Just the value is recorded here. The hook runs at the declaration and the rows behind it
    // read the flag there; later passes use pass_analog_dynamic, which looks at the setting
    // itself.
    set.build.SetFlag(kDynamic, f.IsRegularValue());
}
// After the last dynamic threshold: whether the adjustment or a speed changed since the last
// look (the overrides' labels print the speeds they give).
void speed_changes_taken(ParSet& set, Param&, int mode, int) {
    // While declaring there is no earlier state to compare with, and the override rows do not read
    // the flag in that mode.
    if (mode == kWalkDeclare) return;
    // The question is asked once per pass and the answer kept, since two rows need it. Both
    // override rows come later in the table and so see the answer of the current pass.
    set.build.SetFlag(kSpeedChanged, take_speed_changes<kPostAgcKind>(set));
}
// One hook for both overrides: true is used by the maximum speedup row and false by the maximum
// slowdown row. The argument picks the side that link_override connects at the declaration; the
// later passes treat both alike.
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    if (mode != kWalkDeclare) {
        // The item's own value may be the same as before while the speeds printed in its label are
        // not. Marking it as changed lets the label be renewed; without this it would keep showing
        // old times.
        if (set.build.Flag(kSpeedChanged)) f.MarkChanged(-1, 1);
        return;
    }
    link_override<kPostAgcKind, Speedup>(set, item);
    // Zero means that no override is given. As the threshold rows are shown just for a regular
    // override value, leaving an override at "none" also hides its movement threshold.
    f.SetLowSpecialValue(kNone, 0.0f);
}

// The detection types: the same values and settings texts for both engines, labelled for the
// engine in use.
void detection_declared(ParSet& set, Param& item, int, int) {
    // The hook runs when declaring and in the visibility and store walks, so the labels follow a
    // change of engine type. The stored values do not depend on the engine.
    label_detection<kPostAgcKind>(set, item);
    // Stored for the rows declared after this one: peak mode, the release distance and the two RMS
    // rows choose their first availability from it.
    set.build.counts[kDetection] = static_cast<int32_t>(get_current_int_value(&item));
}

// The values have to stay 1 and 2, as the engine tests on this page compare with 2. The row passes
// the number of entries separately, so a change in length has to be made there too.
const EnumOption kTypeOptions[] = {{1, "Old", "Digital"}, {2, "New", "Analog"}};

// Named arrays are needed because a string literal cannot be a template argument. Each one is used
// twice by its meter row, with true for the second record and with false for the field.
constexpr char kDigitalMeter[] = "ID_Singleband1_OutBar";
constexpr char kAnalogMeter[] = "ID_Singleband1_OutBar2";


// A heading available by the same condition when declared and in passes 3 and 4.

constexpr SectionRow kPostAgcRows[] = {
    page_row(ID_SUBLEVEL_SINGLEBAND1, "Compressor").depth(3).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected).in(kPostAgcSection),
    heading_row(ID_OPEN_SINGLE_GEN1, "Post Agc Compressor").declareEnabled(agc1_selected).shownWhen(heading_shown)
        .enabledWhen(pass_legacy),
    switch_row(PARAM_Singleband1_on, "PACEnab", "Enabled", "Compressor|%s").style(1)
        .field([](Common& c) -> void* { return reinterpret_cast<uint8_t*>(&sub(c).singleband1Band.ints[0]); })
        .shownWhen(switch_shown),
    switch_row(PARAM_Singleband1_diff, "PACDiff", "Difference", "Difference|%s")
        .field([](Common& c) -> void* { return &sub(c).difference.singleband1; }).post(kPostEnabledFollowsShown)
        .shownWhen(difference_shown),
    switch_row(PARAM_Singleband1_hear, "PACHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearPostAgcCompressor]; })
        .post(kPostHear).shownWhen(hear_shown),
    enum_row(PARAM_Singleband1_Type12, "PA12", "Compressor Type", "Compressor type|%s", "Type|%s").range(0, 1, 20)
        .options(kTypeOptions, 2).field(digital_record::field<&BandDynamicsSettings::kind>).deprecated()
        .hook(type_declared, kDeclareOnly),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_ATTACK, "More attack settings"),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_RELEASE, "More release settings"),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_THRESHOLD, "More threshold settings"),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_DYNAMIC, "More dynamic attack/release settings"),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_COMPATIBILITY, "More gate settings"),
    heading_row(ID_OPEN_SINGLEBAND1A_GATE_SPEED, "More gate settings"),
    heading_row(ID_OPEN_SINGLE1_MORE_DETECTION, "More behavior settings"),
    heading_row(ID_OPEN_SINGLEBAND1_QUICKADJUST, "Quick adjust").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    float_row(PARAM_Singleband1_TotalMultiplier, "Si1Aggr", "Aggressiveness", "Hotter|%c %.1f").decimals(1)
        .range(0.1, 10, 100).curve(2).ratioSlider().field(core_record::field<&BandRecord::gains, 1>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected),
    row_of(RowClass::DisplayTwo, ID_Singleband1_OutBar).secondAt(meter_record<kDigitalMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kDigitalMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass | kPostEnabledFollowsShown)
        .hook(lock_visibility, kDeclareOnly).shownWhen(digital_meter_shown),
    row_of(RowClass::DisplayTwo, ID_Singleband1_OutBar2).secondAt(meter_record<kAnalogMeter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kAnalogMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass | kPostEnabledFollowsShown)
        .hook(lock_visibility, kDeclareOnly).shownWhen(analog_meter_shown),
    heading_row(ID_OPEN_SINGLE_GEN1_SETTINGS, "Compressor settings").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected).hook(settings_heading_declared, kDeclareAnd34),
    heading_row(ID_OPEN_SINGLE_SPEEDS1, "Levels").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    heading_row(ID_OPEN_SINGLE_OTHER, "Other settings").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    db_row(PARAM_Singleband1_threshold, "PACThre", "Relative threshold level", "Relative threshold level|%.1f dB")
        .decimals(1).range(0.088388346, 6, 16).curve(2).field(core_record::field<&BandRecord::threshold>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected).hook(display_scale<2.825f>, kDeclareOnly),
    db_row(PARAM_Singleband1A_threshold_stop, "PACThrS", "Relative stop threshold level",
           "Relative stop threshold|%.1f dB")
        .decimals(1).range(0, 131072, 16).curve(2).field(analog_record::field<&Compressor2Settings::threshold_stop>)
        .availableWhen(pass_analog).declareAvailable(analog).hook(stop_threshold_declared, kDeclareOnly),
    float_row(PARAM_Singleband1_knee, "PACKnee", "Knee", "Knee|%.1f dB").decimals(1).range(0, 32, 100)
        .field(core_record::field<&BandRecord::knee>).availableWhen(pass_legacy).declareAvailable(agc1_selected),
    heading_row(ID_OPEN_SINGLE_ATTACK1A, "Attack").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    float_row(PARAM_Singleband1_downspeed, "PACDwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(0x11ffffff).range(0.5, 5000, 10000).curve(3).field(core_record::field<&BandRecord::downspeed>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected).hook(display_scale<0.25f>, kDeclareOnly),
    float_row(PARAM_Singleband1A_attackSpeedThreshold, "PACMAS", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(analog_record::field<&Compressor2Settings::attackSpeedThreshold>).availableWhen(pass_analog)
        .declareAvailable(analog).hook(attack_limit_declared, kDeclareAnd34),
    switch_row(PARAM_Singleband1A_attackResistance_AutoFix, "PACSlAuA", "Auto Fix Attack Shape", "Auto compensate|%s",
               "Auto Shape|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::attackResistance_AutoFix>).deprecated()
        .declareEnabled(analog).declareVisible(analog).visibleWhen(pass_analog).enabledWhen(pass_analog),
    float_row(PARAM_Singleband1A_attackResistance, "PACNSloA", "Attack Shape", "Attack Shape|%4.1f", "Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).field(analog_record::field<&Compressor2Settings::attackResistance>)
        .availableWhen(pass_analog).declareAvailable(analog)
        .hook(auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_attackResistance_AutoFix, 0>, kDeclareAnd34),
    // Available with the permitted state of the maximum speed (where the release side tests its value).
    float_row(PARAM_Singleband1A_attackSpeedLetThrough, "S1ASlow", "Attack Oil Temperature Effect",
              "Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::attackSpeedLetThrough>)
        .availableWhen(pass_analog_attack_limit).declareAvailable(analog_attack_limit)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>),
    float_row(PARAM_Singleband1A_attack_oil_temperature_rise_speed, "PACATSpd", "Attack Oil Temperature Rise Speed",
              "Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f")
        .decimals(3).curve(30).field(analog_record::field<&Compressor2Settings::attack_oil_temperature_rise_speed>)
        .availableWhen(pass_analog_attack_limit).declareAvailable(analog_attack_limit)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_attackSpeedThreshold>),
    float_row(PARAM_Singleband1_attack_gamma, "PACAtGa", "Attack Gamma", "Attack Gamma|%.2f").decimals(2)
        .range(0.5, 5, 32).field(digital_record::field<&BandDynamicsSettings::attack_gamma>).availableWhen(pass_digital)
        .declareAvailable(digital),
    // Kept out of files and the engine: always 0.
    switch_row(PARAM_Singleband1_attack_compatibility_mode, "PACAtCo", "Attack compatibility mode",
               "7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s")
        .post(kPostNotSaved).hook(attack_compatibility_declared, kDeclareOnly),
    float_row(PARAM_Singleband1A_peak_mode_attack_speedup, "PACFastA", "Speedup start of attack",
              "Start attack immediately|%.0f%%")
        .times(100).field(analog_record::field<&Compressor2Settings::peak_mode_attack_speedup>).availableWhen(pass_analog)
        .declareAvailable(analog).hook(attack_start_declared, kDeclareOnly),
    heading_row(ID_OPEN_SINGLE_LIMIT1A, "Limit").availableWhen(pass_legacy).declareAvailable(agc1_selected),
    db_row(PARAM_Singleband1_clip, "PACLim", "Limit level", "Limiter|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768).field(core_record::field<&BandRecord::clip>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected).hook(limit_declared, kDeclareOnly),
    float_row(PARAM_Singleband1A_limit_speed, "S1LTIME", "Limit speed", "Limit time|%.1f$ ms").decimals(1)
        .range(0.1, 50, 1000).curve(2).field(analog_record::field<&Compressor2Settings::limit_speed>)
        .availableWhen(pass_analog).declareAvailable(analog).shownWhen(shown_regular_is<PARAM_Singleband1_clip>),
    float_row(PARAM_Singleband1_limiter_attack_distortion, "Si1LimD", "Limiter attack distortion",
              "Limiter distortion|%.1f%%", "Lim distort|%.1f%%")
        .decimals(1).range(0.002, 0.2).times(100)
        .field(digital_record::field<&BandDynamicsSettings::limiter_attack_distortion>).availableWhen(pass_digital)
        .declareEnabled(digital).declareVisible(digital).web(50),
    float_row(PARAM_Singleband1_clip_release, "PACLimRl", "Limiter Maximum Release (time to rise 10 dB in ms)",
              "Override limiter release|%+.2f ms")
        .range(0.001, 500, 1000000).curve(2).field(digital_record::field<&BandDynamicsSettings::clip_release>)
        .availableWhen(pass_digital).declareAvailable(digital).web(50),
    switch_row(PARAM_Singleband1A_limit_before_compress, "S1LBC", "Limit before compress", "Limit before compress|%s",
               "Before compress|%s", "Before|%s")
        .field(core_record::field<&BandRecord::limit_before_compress>).availableWhen(pass_limiter)
        .declareAvailable(limiter).shownWhen(shown_regular_is<PARAM_Singleband1_clip>),
    heading_row(ID_OPEN_SINGLEBAND1A_MORE_LIMITER, "More limiter settings").declareEnabled(limiter)
        .shownWhen(shown_regular_is<PARAM_Singleband1_clip>).enabledWhen(pass_limiter),
    enum_row(PARAM_Singleband1A_legacy_limiter, "S1LEGLIM", "Legacy limiter", "Limit type|%s").range(0, 1, 16)
        .options(kCompressorLimiterTypes, 3).field(analog_record::field<&Compressor2Settings::legacy_limiter>)
        .availableWhen(pass_analog).declareAvailable(analog).shownWhen(shown_regular_is<PARAM_Singleband1_clip>),
    heading_row(ID_OPEN_SINGLE_RELEASE1A, "Release").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    float_row(PARAM_Singleband1_upspeed, "PACUps", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(0x11ffffff).range(0.3125, 5000, 1000000).curve(8).field(core_record::field<&BandRecord::upspeed>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected).hook(release_declared, kDeclareAnd34),
    float_row(PARAM_Singleband1A_releaseSpeedThreshold, "S1RThres", "Max Release Speed", "Max release speed|%.3f dB/s",
              "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(analog_record::field<&Compressor2Settings::releaseSpeedThreshold>).availableWhen(pass_analog)
        .declareAvailable(analog).hook(release_limit_declared, kDeclareAnd34),
    switch_row(PARAM_Singleband1A_releaseResistance_AutoFix, "PACSlAuR", "Auto Fix Release Shape", "Auto compensate|%s",
               "Auto Shape|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::releaseResistance_AutoFix>).deprecated()
        .declareEnabled(analog).declareVisible(analog).visibleWhen(pass_analog).enabledWhen(pass_analog),
    float_row(PARAM_Singleband1A_releaseResistance, "S1NSlowR", "Release Shape", "Release Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).field(analog_record::field<&Compressor2Settings::releaseResistance>)
        .availableWhen(pass_analog).declareAvailable(analog)
        .hook(auto_shape_scaled<kPostAgcKind, PARAM_Singleband1A_releaseResistance_AutoFix, 1>, kDeclareAnd34),
    float_row(PARAM_Singleband1A_releaseSpeedLetThrough, "S1RSlow", "Release Oil Temperature Effect",
              "Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::releaseSpeedLetThrough>)
        .availableWhen(pass_analog_release_limit).declareAvailable(analog_release_limit)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_releaseSpeedThreshold>),
    float_row(PARAM_Singleband1A_release_oil_temperature_rise_speed, "S1RTSpd", "Release Oil Temperature Rise Speed",
              "Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f", "Exc.Rise|%8.6f")
        .decimals(3).curve(30).field(analog_record::field<&Compressor2Settings::release_oil_temperature_rise_speed>)
        .availableWhen(pass_analog_release_limit).declareAvailable(analog_release_limit)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_releaseSpeedThreshold>),
    float_row(PARAM_Singleband1A_nonlinearRelease, "S1RNonL", "Exponential Release", "Exponential Release|%.0f %%")
        .times(100).field(analog_record::field<&Compressor2Settings::nonlinearRelease>).availableWhen(pass_analog)
        .declareAvailable(analog),
    float_row(PARAM_Singleband1_brake, "PACBrak", "Soft release start", "Release hold|%.2f ms").decimals(1)
        .range(0, 1000, 10000).curve(3).field(digital_record::field<&BandDynamicsSettings::brake>)
        .availableWhen(pass_digital).declareAvailable(digital).hook(soft_release_declared, kDeclareAnd34),
    float_row(PARAM_Singleband1_release_gamma, "PACRlGa", "Release Gamma", "Release Gamma|%.2f").decimals(2)
        .range(0.5, 10, 32).field(digital_record::field<&BandDynamicsSettings::release_gamma>).availableWhen(pass_digital)
        .declareAvailable(digital),
    float_row(PARAM_Singleband1_up_travel_factor, "PACUpTr", "Inertia", "Release Inertia|%.2f", "Rel Inertia|%.2f",
              "R.Inertia|%.2f")
        .decimals(2).range(0, 2, 32).field(digital_record::field<&BandDynamicsSettings::up_travel_factor>)
        .availableWhen(pass_digital).declareAvailable(digital),
    float_row(PARAM_Singleband1_continuous_release, "PACSpri", "Gass mode", "Continuous Release|%.0f%%",
              "Cont.Rel|%.0f%%", "C.Rel|%.0f%%")
        .times(100).field(digital_record::field<&BandDynamicsSettings::continuous_release>).availableWhen(pass_digital)
        .declareAvailable(digital),
    heading_row(ID_OPEN_SINGLE_GATE1A, "Release Gate").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    switch_row(PARAM_Singleband1A_max_gate_speed, "PACGSpM", "Release Gate Speed follow RMS", "Auto gate speed|%s",
               "Auto speed|%s", "Auto|%s")
        .field(analog_record::field<&Compressor2Settings::max_gate_speed>).availableWhen(pass_auto_gate)
        .declareAvailable(never).hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(auto_gate_shown),
    float_row(PARAM_Singleband1A_gate_speed, "PACGSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(analog_record::field<&Compressor2Settings::gate_speed>)
        .availableWhen(pass_gate_speed).declareAvailable(never).shownWhen(gate_speed_shown),
    db_row(PARAM_Singleband1A_gate_threshold_hard, "PACGStp", "Release Gate Stop", "Gate freeze|%+.1f dB")
        .decimals(1).range(0, 32768, 33554432).curve(5).ref(32768)
        .field(analog_record::field<&Compressor2Settings::gate_threshold_hard>).availableWhen(pass_analog)
        .declareAvailable(analog).hook((low_special<kOff, 0.3f>), kDeclareOnly),
    db_row(PARAM_Singleband1_gate, "PACGat", "Gate level", "Gate slowdown|%+.1f dB").decimals(1)
        .range(0, 32768, 524288).curve(5).ref(32768).field(core_record::field<&BandRecord::gate>).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected).hook((low_special<kOff, 0.3f>), kDeclareOnly),
    heading_row(ID_OPEN_SINGLE1A_DYNAMIC, "Dynamic attack/release").availableWhen(pass_analog)
        .declareAvailable(analog),
    float_row(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change, "PACDwnDy",
              "Maximum dynamic attack/release speed adjustment", "Max dynamic attack/release adjustment|factor %.2f",
              "Max dynamic adjustment|%.2fx")
        .decimals(2).range(1, 8, 100)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>)
        .availableWhen(pass_analog).declareAvailable(analog).hook(dynamic_change_declared, kDeclareOnly),
    float_row(PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_fast, "PACADF",
              "Dynamic attack/release speed prefer slow moving", "Reduce fast movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>)
        .availableWhen(pass_analog_dynamic).declareAvailable(analog_dynamic)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast>),
    float_row(PARAM_Singleband1A_dynamicattackrelease_dynamic_threshold_slow, "PACADS",
              "Dynamic attack/release speed dislike slow moving", "Reduce slow movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>)
        .availableWhen(pass_analog_dynamic).declareAvailable(analog_dynamic)
        .hook(speed_changes_taken, kDeclareAnd34)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow>),
    float_row(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_fast, "PACARF",
              "Override relative attack/release speedup", "Max speedup|x%.2f",
              "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)")
        .decimals(1).range(0, 2, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>)
        .availableWhen(pass_analog_dynamic).declareAvailable(analog_dynamic)
        .hook(relative_override_declared<true>, kDeclareAnd34)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change>),
    float_row(PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change_rel_slow, "PACARS",
              "Override relative attack/release slowdown", "Max slowdown|/%.2f",
              "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)")
        .decimals(1).range(0, 2, 32)
        .field(analog_record::field<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>)
        .availableWhen(pass_analog_dynamic).declareAvailable(analog_dynamic)
        .hook(relative_override_declared<false>, kDeclareAnd34)
        .shownWhen(shown_regular_is<PARAM_Singleband1A_dynamicattackrelease_dynamic_speed_change>),
    heading_row(ID_OPEN_SINGLE_FEEDBACK1A, "Detection").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    enum_row(PARAM_Singleband1_DetectionType, "PACDete", "Detection type", "Detection type|%s", "Detection|%s")
        .range(0, 1, 20).options(kDetectionTypes, 7).field(core_record::field<&BandRecord::DetectionType>)
        .availableWhen(pass_legacy).declareAvailable(agc1_selected)
        .hook(detection_declared, kDeclareOnly | walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore)),
    float_row(PARAM_Singleband1A_peak_mode, "PACPeak", "Peak mode", "Peak mode|%.1f").decimals(1).range(1, 50, 128)
        .field(analog_record::field<&Compressor2Settings::peak_mode>).availableWhen(pass_analog_peak_mode)
        .declareAvailable(analog_peak_mode).hook((low_special<kOff, 1.0f>), kDeclareOnly),
    switch_row(PARAM_Singleband1_itu1770_bass, "PACB177B", "ITU-BS.1770 Bass", "ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s",
               "ITU Bass|%s")
        .field(core_record::field<&BandRecord::itu1770_bass>).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    switch_row(PARAM_Singleband1_itu1770_head, "PACB177H", "ITU-BS.1770 Head", "ITU-BS.1770 Head|%s", "ITU1770 Head|%s",
               "ITU Head|%s")
        .field(core_record::field<&BandRecord::itu1770_head>).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    switch_row(PARAM_Singleband1A_feedback_pow2, "PACFB2", "Feedback^2", "Feedback\xC2\xB2|%s", "^2|%s")
        .field(analog_record::field<&Compressor2Settings::feedback_pow2>).availableWhen(pass_analog)
        .declareAvailable(analog).hook(switch_loaded_at<false>, kDeclareOnly),
    float_row(PARAM_Singleband1_feedback, "PACFB", "Feedback", "Feedback|%.0f%%", "Feedback|%.0f%%").times(100)
        .field(core_record::field<&BandRecord::feedback>).availableWhen(pass_legacy).declareAvailable(agc1_selected)
        .shownWhen(feedback_shown),
    float_row(PARAM_Singleband1A_lowpass_filter_start, "PACLPFS", "Lowpass Filter frequency", "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2)
        .field(analog_record::field<&Compressor2Settings::lowpass_filter_start>).availableWhen(pass_analog)
        .declareAvailable(analog),
    float_row(PARAM_Singleband1A_lookahead, "PACAhead", "Lookahead (ms)", "Lookahead|%.1f ms").decimals(1)
        .range(0, 5, 100).field(analog_record::field<&Compressor2Settings::lookahead>).availableWhen(pass_analog)
        .declareAvailable(analog),
    int_row(PARAM_Singleband1A_rms_size, "PACRMSsi", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(analog_record::field<&Compressor2Settings::rms_size>, FieldWidth::Int32).availableWhen(pass_analog)
        .declareAvailable(analog).clamp().shownWhen(detection_shown<5, 6, 9>),
    float_row(PARAM_Singleband1_lookahead, "PACLook", "Look-ahead time", "Look-ahead|%.1f ms").decimals(1)
        .range(0, 4, 100).field(digital_record::field<&BandDynamicsSettings::lookahead>).availableWhen(pass_digital)
        .declareAvailable(digital),
    heading_row(ID_OPEN_SINGLE1_RATIO, "Behavior").availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    heading_row(ID_OPEN_SINGLE_RATIO, "Ratio"),
    rev_row(PARAM_Singleband1_ratio, "PACRat", "Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).field(core_record::field<&BandRecord::ratio>).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected).hook((high_special<kInfinite, 1000.0f>), kDeclareOnly),
    rev_row(PARAM_Singleband1A_ratio_max, "PACRatM", "Ratio Max", "Max ratio|%.1f : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).field(analog_record::field<&Compressor2Settings::ratio_max>)
        .availableWhen(pass_analog).declareAvailable(analog).hook((high_special<kInfinite, 1000.0f>), kDeclareOnly),
    float_row(PARAM_Singleband1A_ratio_max_at, "PACRaMP", "Ratio Max position", "Max ratio at|-%.1f dB").decimals(1)
        .range(0, 24, 96).field(analog_record::field<&Compressor2Settings::ratio_max_at>).availableWhen(pass_analog)
        .declareAvailable(analog).shownWhen(ratio_position_shown),
    db_row(PARAM_Singleband1A_max_release_speedup, "PACMRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(analog_record::field<&Compressor2Settings::max_release_speedup>)
        .availableWhen(pass_analog_symmetric).declareAvailable(analog_symmetric).shownWhen(detection_shown<8, 9, 10>),
    float_row(PARAM_Singleband1A_covfefe, "S1Covfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
              "Big rel acc|%.2f", "Accel|%.2f")
        .decimals(2).range(0, 3, 10).field(analog_record::field<&Compressor2Settings::covfefe>)
        .availableWhen(pass_analog_real_rms).declareAvailable(analog_real_rms).shownWhen(detection_shown<5, 6>),
    float_row(PARAM_Singleband1A_rms_allow_fast_s_db_band0, "S3AS", "RMS^2 attack slowdown above",
              "Sudden attack slowdown threshold|%.1f dB")
        .decimals(1).range(0, 48, 96).field(analog_record::field<&Compressor2Settings::rms_allow_fast_s_db_band0>)
        .availableWhen(pass_analog_real_rms).declareAvailable(legacy_real_rms).shownWhen(detection_shown<5, 6>),
    // The analog engine's preset window of 100 dB lies outside the setting: the window starts "off".
    float_row(PARAM_Singleband1A_window, "PACWin", "Window", "Window|%.1f dB").decimals(1).range(0, 12, 20)
        .source(analog_record::field<&Compressor2Settings::window>).availableWhen(pass_analog).declareAvailable(analog)
        .hook((low_special<kOff, 0.0f>), kDeclareOnly),
    float_row(PARAM_Singleband1_channel_separation, "PACChSe", "Channel separation", "Channel separation|%.0f%%",
              "Separation|%.0f%%")
        .times(100).field(core_record::field<&BandRecord::channel_separation>).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    float_row(PARAM_Singleband1A_channel_linking, "PACChLi", "Channel linking", "Channel linking|%.1f dB",
              "Linking|%.1f dB")
        .decimals(1).range(0, 32, 100).field(analog_record::field<&Compressor2Settings::channel_linking>)
        .availableWhen(pass_analog).declareAvailable(analog).hook((high_special<kNone, 32.0f>), kDeclareOnly),
    heading_row(ID_OPEN_SINGLE1_NONSTANDARDATTACK, "Non-standard attack").availableWhen(pass_digital)
        .declareAvailable(digital),
    switch_row(PARAM_Singleband1_fast_attack_on, "PACFAOn", "Fast Attack enabled", "Loud burst protection|%s")
        .field(digital_record::field<&BandDynamicsSettings::fast_attack_on>).availableWhen(pass_digital)
        .declareAvailable(digital),
    float_row(PARAM_Singleband1_fast_attack_ratio, "PACFARat", "Fast Attack Ratio", "Level difference|%.2f",
              "Level diff|%.2f", "Lvl diff|%.2f")
        .decimals(2).range(1.25, 4, 16).curve(2).field(digital_record::field<&BandDynamicsSettings::fast_attack_ratio>)
        .post(kPostEnabledFollowsShown).declareVisible(digital).web(50)
        .shownWhen(on_is<PARAM_Singleband1_fast_attack_on>).visibleWhen(pass_digital),
    db_row(PARAM_Singleband1_fast_enable_minimum_drop, "PACFMin", "Loud burst minimum drop band 10",
           "Minimum drop|%4.2f dB (%.2f)", "Min drop|%4.2f dB (%.2f)", "Min drop|%4.2f")
        .decimals(2).range(1, 16, 64).curve(2).field(digital_record::field<&BandDynamicsSettings::fast_enable_minimum_drop>)
        .post(kPostEnabledFollowsShown).declareVisible(digital).web(50)
        .shownWhen(on_is<PARAM_Singleband1_fast_attack_on>).visibleWhen(pass_digital),
    float_row(PARAM_Singleband1_fast_attack_faster, "PACFAttF", "Fast Attack", "Fast Attack|x%.2f ms").decimals(2)
        .range(0, 1000, 10000).curve(3).field(digital_record::field<&BandDynamicsSettings::fast_attack_faster>)
        .post(kPostEnabledFollowsShown).declareVisible(digital).web(50)
        .shownWhen(on_is<PARAM_Singleband1_fast_attack_on>).visibleWhen(pass_digital),
    float_row(PARAM_Singleband1_fast_release_faster, "PACFRelF", "Fast Release speedup", "Release speedup|x%.2f")
        .decimals(1).range(1, 500, 2000).curve(8).field(digital_record::field<&BandDynamicsSettings::fast_release_faster>)
        .post(kPostEnabledFollowsShown).declareVisible(digital).web(50)
        .shownWhen(on_is<PARAM_Singleband1_fast_attack_on>).visibleWhen(pass_digital),
    heading_row(ID_OPEN_SINGLE_SPEEDS1A, "Non-standard release").availableWhen(pass_digital)
        .declareAvailable(digital),
    float_row(PARAM_Singleband1_dynamic_rise, "PACDyRi", "Dynamic release speed", "Dynamic release|%.2f",
              "Dynamic release|%.2f")
        .decimals(2).field(digital_record::field<&BandDynamicsSettings::dynamic_rise>).availableWhen(pass_digital)
        .declareAvailable(digital).web(50),
    float_row(PARAM_Singleband1_constant_to_1, "PACDyR1", "Dynamic release to 0 dB", "Dynamic release to 0 dB|%.2f",
              "To 0 dB|%.2f")
        .decimals(2).field(digital_record::field<&BandDynamicsSettings::constant_to_1>).availableWhen(pass_digital)
        .declareAvailable(digital).web(50),
    heading_row(ID_OPEN_SINGLE_TRADITIONAL1, "Non-standard tweaks").availableWhen(pass_digital)
        .declareAvailable(digital),
    float_row(PARAM_Singleband1_RMS_block_size, "PACRmsBS", "RMS block size", "RMS block size|%.1f ms").decimals(1)
        .range(0.1, 40, 1000).field(digital_record::field<&BandDynamicsSettings::RMS_block_size>)
        .availableWhen(pass_digital).declareAvailable(digital).shownWhen(block_size_shown),
    float_row(PARAM_Singleband1_PEAK_base_value, "PACPkBV", "Peak smoothing", "Peak smoothing|%.2f ms").decimals(2)
        .range(0.1, 10, 100).field(digital_record::field<&BandDynamicsSettings::PEAK_base_value>)
        .availableWhen(pass_digital).declareAvailable(digital).shownWhen(peak_tweak_shown),
    float_row(PARAM_Singleband1_PEAK_bass_sensitivity, "PACPkBS", "Peak bass detection", "Bass detection|%.0f Hz",
              "Bass|%.0f Hz")
        .range(40, 400).field(digital_record::field<&BandDynamicsSettings::PEAK_bass_sensitivity>)
        .availableWhen(pass_digital).declareAvailable(digital).web(50).shownWhen(peak_tweak_shown),
    int_row(PARAM_Singleband1_PEAK_bass_pow, "PACPkBP", "Smoothing bass power", "Smooth Bass power|%d", "Bass pow|%d",
            "Pow|%d")
        .range(0, 5, 10).field(digital_record::field<&BandDynamicsSettings::PEAK_bass_pow>, FieldWidth::Int32)
        .availableWhen(pass_digital).declareAvailable(digital).web(50).shownWhen(peak_tweak_shown),
    // The side-chain page.
    page_row(ID_SUBLEVEL_SINGLEBAND1_SIDECHAIN, "Side chain").depth(4).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    heading_row(ID_OPEN_SINGLE1_SIDECHAIN, "Side chain").style(3).availableWhen(pass_legacy)
        .declareAvailable(agc1_selected),
    switch_row(PARAM_Singleband1_peq_on, "PACPeqOn", "Peq On", "Configurable sidechain|%s", "PEQ|%s")
        .field(core_record::field<&BandRecord::peq_on>).availableWhen(pass_legacy).declareAvailable(agc1_selected),
    item_row(RowClass::Peq, PARAM_Singleband1_peq, "PACPEQ", "PEQ", "PEQ|").source(core_record::field<&BandRecord::peq>)
        .post(kPostTrackBypass).web(300, 400).shownWhen(on_is<PARAM_Singleband1_peq_on>),
};

// Filled at start-up, because with_shown_fallback is not constexpr. Rows that bring a shown
// condition keep it; the others, including those of the side-chain page, get shown_on. The table
// must be made from this copy: from the rows as written, those without a condition would have
// none.
const auto kPostAgcRowsWalked = with_shown_fallback(kPostAgcRows, shown_on);

// The check at compile time uses the rows as written, since the walked copy does not exist until
// start-up. The copy differs from them in nothing but the filled-in shown conditions, so the
// order, identifiers and fields that are checked are those that get declared.
constexpr RowSpan kPostAgcSpans[] = {row_span(kPostAgcRows)};
// A table that breaks the row rules stops the build here and does not surface as a fault while a
// tree is being declared.
static_assert(section_rows_sound(kPostAgcSpans));

}  // namespace

// Stands outside the unnamed namespace so that other sources can refer to it; a const object at
// namespace scope needs an earlier extern declaration for that. It comes after the walked copy
// because objects of one source file that are initialised at start-up are set up in the order of
// their definitions. Code running in another file's static initialisation should not walk this
// table, as the copy may still be empty then.
const SectionTable kPostAgcCompressorTable = section_table("post-AGC compressor", kPostAgcRowsWalked);
