// The first multiband compressor as rows: its section page (switch, type, master speeds and
// levels, filters, band count, flat response, wideband gate, coupling and linking, the band
// overview), the pages of its old type (speeds, levels, behavior, burst protection, detection,
// non-standard tweaks), the pages of its new type (attack, release, dynamic speeds, release gate,
// levels, limit, detection, behavior, level drops) with the final enabling pass after the last
// one, and the pages of both types (bands, spectral balance, band coupling). Band items are
// families over nine bands; the band count, the type and flags collected over several pages
// decide which are enabled.
#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/low_latency/low_latency_stages_multiband.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// Describes the section as tables of rows and supplies the functions those rows call. A walk goes
// down the list, and its hooks leave the type, the band count, display factors and findings about
// single bands in the shared context set.build, where predicates and hooks of later rows read
// them, so list order is part of the logic. The row arrays hold the declaration; for_passes copies
// them with what passes 3 and 4 need, and kMultiband1Table hands out the copies. Collected flags
// are cleared on a page or heading row, raised by band rows and consumed by final_pass.
const ParamNames kSection = section_record("Multiband Compressor 1", "Multiband Compressor 3");

// Gives the row families their size, final_pass its loop bound and band_sequence its index limit.
// The right slopes also use it as an offset into perBand, so the tables and the engine's arrays
// have to agree on this one number.
constexpr int kBands = MultibandSection::kBands;

// Flags of the builder's context: the type, switch states and the final pass's flags.
constexpr uint32_t kOld = 1u << 0;             // the type is the old one (1)
// For the predicates type 3 is a variant of the new type: type_declared leaves kOld clear for it,
// so is_new and shown_new hold as well. A row that must stay off with type 3 has to test this flag
// in addition.
constexpr uint32_t kType3 = 1u << 1;           // the stored type is 3
// Set by flat_tops_declared. It decides between two ways to a flat response: the rows of the new
// flat response need it clear, the flat top values of the bands need it set.
constexpr uint32_t kFlatTops = 1u << 2;        // "Flat band tops" is on
constexpr uint32_t kCouplingOn = 1u << 3;        // band coupling holds a value, not "off"
// One shown band with a regular limit is enough to set it. The Attack page's row clears it first,
// and the final pass then enables the settings for exceeding the limit in the shown bands, not
// just in the band that set it.
constexpr uint32_t kAttackLimited = 1u << 4;   // a shown band limits its attack speed
constexpr uint32_t kAttackManual = 1u << 5;    // a shown band shapes its attack by hand
constexpr uint32_t kReleaseLimited = 1u << 6;  // a shown band limits its release speed
constexpr uint32_t kReleaseManual = 1u << 7;   // a shown band shapes its release by hand
constexpr uint32_t kDynamic = 1u << 8;         // a shown band adjusts its speeds dynamically
// Covers the gates of single bands. The freeze and slowdown levels of the wideband gate do not
// raise it, since their rows lie above the heading that clears it and their hooks leave it alone.
constexpr uint32_t kGate = 1u << 9;            // a shown band gates its release
constexpr uint32_t kPeakShown = 1u << 10;      // a band is shown on the detection page
constexpr uint32_t kDrop = 1u << 11;           // a shown band protects against sudden drops
// The passes' terms besides: the compressor is on, a band detects by real RMS, and the block
// rewrote the coupling matrix since the last run.
constexpr uint32_t kActive = 1u << 12;
// Collected in passes 3 and 4 between the new type's Behavior page row, which clears it, and the
// final pass. In declare mode nothing sets it.
constexpr uint32_t kRealRms = 1u << 13;
// Valid for one run: the matrix heading's hook writes it anew in each pass, and the matrix cells
// further down the list read it.
constexpr uint32_t kMatrixFresh = 1u << 14;
// (1 << 15) - 1 = 32767 covers bits 0 to 14, the last being kMatrixFresh. A flag added at bit 15
// needs a larger shift here, or the section's first row would not clear it and its state from an
// earlier run would survive.
constexpr uint32_t kAllFlags = (1u << 15) - 1;
// Passes 3 and 4 run the section's hooks too: they keep the context's terms and flags up to date
// in list order and make the same enabled calls, display scales and corrections as the builder.
// Context factors: the quick aggressiveness and the three speed display factors.
constexpr int kQuickAggressiveness = 0, kAttackFactor = 1, kReleaseFactor = 2, kHoldFactor = 3;
// counts[0]: the bands whose speeds or dynamic adjustment changed (a bit per band).
constexpr int kChangedBands = 0;

MultibandSection& mb(Common& c) { return sub(c).multiband1; }

using mb_record = settings_record<&AudioSubchainSettings::multiband1>;
// The band's compressor record and its band record are read whole behind the compressor's count.
PublishedSequence* band_sequence(Common& c, int k) {
    // k counts from 0 and is tested before it indexes the array. An index outside the nine bands
    // and a band without a compressor record both end in a null result, so a caller has to expect
    // one.
    Compressor2Settings* d = k >= 0 && k < kBands ? mb(c).compressors[k] : nullptr;
    return d ? &d->sequence : nullptr;
}

// A named array, not a literal at the place of use, because the name is passed to meter_record as
// a template argument, and the language does not accept a string literal there.
constexpr char kOverviewMeter[] = "ID_Multiband3_OutBar_band0";
constexpr char kDropMeter[] = "ID_Multiband4_OUT_SDP_band0";

// ---- declare-time conditions ----
constexpr DeclarePredicate is_old = flag_set<kOld>;
// Means "not type 1" and so covers type 3 too. Rows that need type 2 behavior use new_type_ok or
// shown_new_ok instead.
constexpr bool is_new(const BuildContext& c, int, int) { return !c.Flag(kOld); }
// Holds for types 1 and 2. The band linking rows take their availability from it, so linking goes
// away with type 3.
constexpr bool type_ok(const BuildContext& c, int, int) { return !c.Flag(kType3); }
constexpr bool new_type_ok(const BuildContext& c, int, int) { return !c.Flag(kOld) && !c.Flag(kType3); }
constexpr DeclarePredicate type3 = flag_set<kType3>;
constexpr bool flat_tops_off(const BuildContext& c, int, int) { return !c.Flag(kFlatTops); }
constexpr DeclarePredicate coupling_regular = flag_set<kCouplingOn>;
// k counts bands from 0. The count and the type must already be in the context, so a row with this
// predicate belongs below the Type and Bands rows; above them it would be judged on what the
// context held before.
constexpr bool shown_old(const BuildContext& c, int k, int j) { return band_in_use(c, k, j) && c.Flag(kOld); }
constexpr bool shown_new(const BuildContext& c, int k, int j) { return band_in_use(c, k, j) && !c.Flag(kOld); }
// Stricter than shown_new by the type alone. With type 3 and four bands, band 2 (k = 1) passes
// shown_new but fails here.
constexpr bool shown_new_ok(const BuildContext& c, int k, int j) { return shown_new(c, k, j) && !c.Flag(kType3); }
// Old and new type both pass, type 3 does not. It fits the detection rows, whose values both types
// work with.
constexpr bool in_range_ok(const BuildContext& c, int k, int j) { return band_in_use(c, k, j) && !c.Flag(kType3); }
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
// Its address matters as well as its result: for_passes compares against it and then leaves the
// row's enabled state alone in the passes. Another function that returns false would be copied as
// the passes' own condition and switch the item off there.
constexpr bool never(const BuildContext&, int, int) { return false; }
// Disabled until the final enabling pass decides.
constexpr bool final_pass_decides(const BuildContext&, int, int) { return false; }
// The form for hooks, which get the ParSet. It reads the context as it stands at that point of the
// walk, with k from 0; the column is irrelevant to a band item, hence the 0.
bool shown_new_now(ParSet& set, int k) { return shown_new(set.build, k, 0); }

// ---- declare-mode hooks ----

PFloat* find_float(ParSet& set, int32_t id) {
    // Returns null for an identifier that was not declared and also for an item of another class,
    // so callers need a single test. The dynamic_cast is what keeps the static_cast from being
    // applied to an integer or switch item.
    Param* p = set.FindDeclared(id);
    return p && dynamic_cast<PFloat*>(p) ? static_cast<PFloat*>(p) : nullptr;
}
bool regular(ParSet& set, int32_t id) {
    // A missing item counts as not regular, the same answer as for one standing at a special value
    // such as "off". Whether the item is enabled plays no part; permitted_regular and
    // shown_and_regular add that.
    PFloat* f = find_float(set, id);
    return f && f->IsRegularValue();
}
// Permitted (the rights allow the item) and holding a regular value.
bool permitted_regular(ParSet& set, int32_t id) {
    PFloat* f = find_float(set, id);
    return f && f->enabled.load() && f->IsRegularValue();
}

// Stands on a row above those that set Bits. The bands' hooks raise a flag and do not lower it, so
// that one band cannot undo another's finding; without this reset a flag would stay up after the
// last band that justified it has changed.
template <uint32_t Bits>
void clear_flags(ParSet& set, Param&, int, int) {
    set.build.flags &= ~Bits;
}

// A quick control of the overview, declared by the input-cleaning section before this one: its
// value, or 1 when it is missing (reported once).
double quick_value(ParSet& set, int32_t id) {
    // The identifier belongs to another section, so the item may be absent. The fallback of 1 is
    // neutral wherever the value is used here, as a display scale and as a divisor.
    if (Param* p = set.FindDeclared(id)) return get_current_float_value(p);
    return 1.0;
}
// The value is used as a divisor, so it keeps a floor of 0.01. A control at 0 therefore gives a
// display scale of at most 1 / 0.01 = 100 for the attack multiplier instead of infinity.
double quick_aggressiveness(ParSet& set) {
    return std::max(0.01, quick_value(set, PARAM_QUICK_Aggressiveness));
}
// The multiplier works inversely on times: a setting of 2 halves them (factor 0.5), a setting of
// 0.1 gives 10. The floor of 0.01 caps the factor at 100.
double total_speed_factor(ParSet& set) {
    return 1.0 / std::max(0.01, static_cast<double>(current_float(set, PARAM_Multiband3_TotalMultiplier)));
}

// Passes: the compressor is active while its switch is on (shown and set).
void on_walked(ParSet& set, Param& item, int, int) { set.build.SetFlag(kActive, is_on(&item)); }
// The retired flat response is never visible, enabled or saved, whatever its value.
void retired_in_passes(ParSet&, Param& item, int, int) {
    item.SetVisible(false);
    item.SetEnabled(false);
    item.SetSaved(false);
}
// Runs before the rows that depend on the type. Type 1 sets kOld alone, type 3 sets kType3 alone,
// and type 2 leaves both clear. The flags are derived in each mode, so a type changed by the
// operator reaches the later rows in the same run; the loaded value is set in declare mode only.
void type_declared(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) static_cast<PEnum&>(item).SetLoadedValue(1);
    const int64_t type = get_current_int_value(&item);
    set.build.SetFlag(kOld, type == 1);
    set.build.SetFlag(kType3, type == 3);
}
// The overview's quick density becomes the display scale, so the label includes both controls
// while the stored value stays the item's own. Without the quick control the scale is 1.
void density_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(quick_value(set, PARAM_QUICK_Density)));
}
void attack_multiplier_declared(ParSet& set, Param& item, int, int) {
    // Stored in the context for more than this item: release_multiplier_declared and
    // speeds_page_declared divide by it. The attack multiplier's row must therefore stay above
    // those of release, hold and the Speeds page.
    set.build.factors[kQuickAggressiveness] = quick_aggressiveness(set);
    // Higher aggressiveness means shorter times, so the scale is the reciprocal: an aggressiveness
    // of 1.25 shows the attack multiplier at 0.8 of its value.
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(1.0 / set.build.factors[kQuickAggressiveness]));
}
void release_multiplier_declared(ParSet& set, Param& item, int, int) {
    // The release time follows the total multiplier too, the attack multiplier's label does not.
    // With a total multiplier of 2 (factor 0.5) and an aggressiveness of 1.25 the scale is 0.5 /
    // 1.25 = 0.4. The release hold multiplier shares this hook.
    static_cast<PFloat&>(item).SetDisplayScale(
        static_cast<float>(total_speed_factor(set) / set.build.factors[kQuickAggressiveness]));
}
// The row must precede the flat response rows, whose predicate and hook look at this flag or at
// the switch itself.
void flat_tops_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kFlatTops, get_current_bool_value(&item)); }
void preemphasis_upto_declared(ParSet& set, Param& item, int, int) {
    // An upper end makes sense only where there is a curve to end: with the pre-emphasis at "off"
    // this item is disabled. The pre-emphasis row comes directly before, so its value is settled.
    item.SetEnabled(regular(set, PARAM_Multiband3_Preemphasis));
}
void skip_flat_declared(ParSet& set, Param& item, int, int) {
    // Three things have to meet: a type other than the old one, flat tops off, and a flat response
    // above 0. The last two are read from items declared above this one, and the result drives
    // both visibility and enabled state.
    const bool on = !set.build.Flag(kOld) && !current_on(set, PARAM_Multiband3_wavessquared) &&
                    current_float(set, PARAM_Multiband3_flat_frequency_response_new) > 0.0f;
    item.SetVisible(on);
    item.SetEnabled(on);
}
// The gate's slowdown level never starts below its freeze level.
void raise_to(ParSet& set, int32_t id, float floor) {
    // Writes only when the value is really below the floor, so an item that already obeys the rule
    // is not touched. A missing item is skipped, and at equal levels nothing happens.
    PFloat* f = find_float(set, id);
    if (f && f->GetValue(kValueCurrent) < floor) f->SetValue(floor);
}
void wide_gate_declared(ParSet& set, Param& item, int mode, int) {
    auto& gate = static_cast<PFloat&>(item);
    // The special value is part of the item's setup and is given once, when the item is declared.
    // The correction below it belongs to each run, because either level may have changed since.
    if (mode == kWalkDeclare) gate.SetLowSpecialValue(kOff, 0.3f);
    // The freeze level's row stands directly above, so both items exist here. With a freeze level
    // of 1000 and a slowdown level of 400 the slowdown level becomes 1000; with 400 and 1000
    // nothing changes.
    raise_to(set, PARAM_Multiband4_gate, current_float(set, PARAM_Multiband4_gate_threshold_hard));
}
void wide_gate_speed_declared(ParSet& set, Param& item, int, int) {
    // One gate level in use is enough for the speed to matter. Availability is set here by hand
    // because the condition depends on values, which a predicate on the context cannot see.
    item.SetAvailable(!set.build.Flag(kOld) && (regular(set, PARAM_Multiband4_gate_threshold_hard) ||
                                                regular(set, PARAM_Multiband4_gate)));
}
void coupling_declared(ParSet& set, Param& item, int mode, int) {
    auto& coupling = static_cast<PFloat&>(item);
    if (mode == kWalkDeclare) coupling.SetLowSpecialValue(kOff, 0.0f);
    // At "off" the flag is false, and the three detail rows below, declared with coupling_regular,
    // are then disabled. Hence this row has to come first.
    set.build.SetFlag(kCouplingOn, coupling.IsRegularValue());
}
void band_count_declared(ParSet& set, Param& item, int, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_MBBANDS);
    // The context's count is what band_in_use and active_band compare with, so this call must come
    // before the first band family, the overview. A changed count reaches the following rows in
    // the same run.
    set.build.SetBands(get_current_int_value(&item));
}

// The speed display factors, from the multipliers as declared.
void speeds_page_declared(ParSet& set, Param&, int, int) {
    // The factor is 0 or unset until the attack multiplier's hook has run; 1 then stands in for
    // it, as a division by 0 would make the three factors infinite.
    const double qa = set.build.factors[kQuickAggressiveness] > 0 ? set.build.factors[kQuickAggressiveness] : 1.0;
    const double total = total_speed_factor(set);
    // With multiplier and aggressiveness at 1 the factor is 0.25, with a multiplier of 2 it is
    // 0.5. The floor matters because attack_speed_declared divides by this factor later.
    set.build.factors[kAttackFactor] = std::max(0.001,
        current_float(set, PARAM_Multiband3_AttackMultiplier) * 0.25 / qa);
    // Attack multiplier aside, this follows the total speed as well. A release multiplier of 2 and
    // a total multiplier of 4 (factor 0.25) give 2 * 0.25 / 2.5 = 0.2. It is a divisor in
    // release_speed_declared, hence the floor.
    set.build.factors[kReleaseFactor] =
        std::max(0.001, current_float(set, PARAM_Multiband3_ReleaseMultiplier) * total / 2.5 / qa);
    // Has no floor since nothing here divides by it; it serves as the display scale of the old
    // type's release hold. A hold multiplier of 2 and a total factor of 0.25 give 0.5.
    set.build.factors[kHoldFactor] = current_float(set, PARAM_Multiband3_ReleaseHoldMultiplier) * total / qa;
}
// The factor's index is a template argument so that each use is a plain function a constant row
// can point to. The rows must come after the Speeds page row, which fills in the factors.
template <int Factor>
void speed_scale(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[Factor]));
}
// The special value 1000 is also the upper end of the ranges of both ratio rows, so the end of the
// slider stands for an infinite ratio and not for 1000 : 1.
void ratio_declared(ParSet& set, Param& item, int mode, int number) { high_special<kInfinite,
    1000.0f>(set, item, mode, number); }
// A band's density drive and band mix are shown against the block's display factors of the band.
template <bool Density>
void band_display_declared(ParSet& set, Param& item, int, int number) {
    // The section stays null while there is no engine or it has no settings, and is handed on like
    // that. The row's number counts from 1, the block's bands from 0.
    Common* engine = set.GetEngine();
    const MultibandSection* section = engine && engine->settings ? &engine->settings->multiband1 : nullptr;
    static_cast<PFloat&>(item).SetDisplayScale(band_display_factor(section, number - 1, Density));
}
// Kept out of lists and files: it always starts off.
void compat_declared(ParSet&, Param& item, int, int) {
    item.SetVisible(false);
    item.SetSaved(false);
}

// Attack and release: the maximum speeds in dB/s are shown against the band's attack and
// release times, whose divisors keep a floor so that no scale becomes infinite.
void attack_speed_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    // With the standard attack factor of 0.25 the first divisor is 1, so an attack time of 100 ms
    // gives a scale of 3000 / 100 = 30. A time of 0 would be taken as 0.003 and give 1000000,
    // which is large but finite. The scale is set again in each pass as it depends on another
    // item's value.
    f.SetDisplayScale(static_cast<float>(
        3000.0 / (set.build.factors[kAttackFactor] * 4.0) /
        std::max(0.003, static_cast<double>(current_float(set, PARAM_Multiband3_downspeed_band0 + k)))));
    // The threshold lies just below the range's upper end of 50, so the last stretch of the slider
    // means "no limit".
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
    // The flag is only ever raised here: a later band without a limit must not cancel an earlier
    // one that has it. Hidden bands and the old type are left out, whatever values they hold.
    if (shown_new_now(set, k) && f.IsRegularValue()) set.build.SetFlag(kAttackLimited, true);
}
void release_speed_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    // The same scheme as for the attack with its own constants: a release factor of 0.4 times 2.5
    // is 1, so a release time of 100 ms gives 1260 / 100 = 12.6. The time floor of 0.0018 limits
    // the scale to 700000 at that factor.
    f.SetDisplayScale(static_cast<float>(
        1260.0 / (set.build.factors[kReleaseFactor] * 2.5) /
        std::max(0.0018, static_cast<double>(current_float(set, PARAM_Multiband3_upspeed_band0 + k)))));
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
    if (shown_new_now(set, k) && f.IsRegularValue()) set.build.SetFlag(kReleaseLimited, true);
}
void attack_start_declared(ParSet&, Param& item, int mode, int) {
    // What follows is setup for a new item. Running it in the passes would apply the loaded value
    // again on top of what the operator has set since.
    if (mode != kWalkDeclare) return;
    auto& f = static_cast<PFloat&>(item);
    f.SetLowSpecialValue(kOff, 0.0f);
    f.SetLoadedValue(0.0f);
}
// The flag is raised by a switch that is off, meaning the shape is set by hand. The
// auto-compensate rows have no enabled condition of their own; the final pass enables them in the
// shown bands once one band has raised this flag.
template <uint32_t Flag>
void auto_fix_declared(ParSet& set, Param& item, int, int number) {
    if (shown_new_now(set, number - 1) && !get_current_bool_value(&item)) set.build.SetFlag(Flag, true);
}
// A shape is shown against the engine's automatic shape while its auto-fix switch is on.
template <int32_t AutoFix, int Which>
void shape_declared(ParSet& set, Param& item, int, int number) {
    const int k = number - 1;
    // 1 shows the shape as stored. That is the case with the switch off, without an engine, and
    // for a band that has no compressor record.
    float scale = 1.0f;
    Common* engine = set.GetEngine();
    const Compressor2Settings* band =
        engine && engine->settings ? engine->settings->multiband1.compressors[k] : nullptr;
    // The record is tested first because it can be missing. Which selects the half of the pair:
    // the attack rows pass 0, the release rows 1. The auto-compensate row stands above the shape
    // row, so its state is current.
    if (band && current_on(set, AutoFix + k)) scale = band->endPair[Which];
    static_cast<PFloat&>(item).SetDisplayScale(scale);
}

// Dynamic speeds: the adjustment, and the changes of the times the overrides' labels show.
void dynamic_change_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    // A factor of 1 leaves the speeds as they are, so the lower end of the range reads "off" and
    // does not count as a regular value.
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 1.0f);
    const int k = number - 1;
    // Uses the stricter test: with type 3 the flag stays down, unlike the attack and release
    // limits, which are also collected for that type.
    if (shown_new_ok(set.build, k, 0) && f.IsRegularValue()) set.build.SetFlag(kDynamic, true);
}
// Sits on the last threshold row because the two override rows follow it and need the answer. It
// looks at the three items whose values their labels include, not at its own item.
void dynamic_changes_taken(ParSet& set, Param& item, int, int number) {
    const int k = number - 1;
    (void)item;
    bool changed = false;
    // The call stands to the left of the || on purpose: the other way round, a change found in the
    // first item would keep the other two from being asked, and their change would turn up in a
    // later run.
    for (int32_t id : {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k,
                       PARAM_Multiband3_downspeed_band0 + k, PARAM_Multiband3_upspeed_band0 + k})
        if (Param* p = set.FindDeclared(id)) changed = p->TakeChanged(30) || changed;
    // The bit is written in both directions, so a change reported in one run does not linger. A
    // change in band 3 (k = 2) sets the bit 1 << 2 = 4 and leaves the other bands' bits alone.
    set.build.counts[kChangedBands] = changed ? set.build.counts[kChangedBands] | (1 << k)
                                              : set.build.counts[kChangedBands] & ~(1 << k);
}
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    if (mode == kWalkDeclare) {
        // Ties the label to the attack time, the release time and the dynamic factor of the same
        // band. All three rows stand above this one in the list, which is needed because the items
        // are looked up now. The last two numbers equal the attack and release factors that
        // speeds_page_declared yields with its multipliers at 1.
        f.SetLinkedDisplay(find_float(set, PARAM_Multiband3_downspeed_band0 + k),
                           find_float(set, PARAM_Multiband3_upspeed_band0 + k),
                           find_float(set, PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k),
                           Speedup, 0.25f, 0.4f);
        f.SetLowSpecialValue(kNone, 0.0f);
    }
    // The label shows other items' values, so it goes stale when one of those changes although
    // this item's own value did not. The bit comes from dynamic_changes_taken.
    if (set.build.counts[kChangedBands] & (1 << k)) f.MarkChanged(-1, 1);
}
void band_gate_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 0.3f);
    // The roles are the reverse of wide_gate_declared: the hook belongs to the freeze level, and
    // the item raised is the slowdown level, whose row is in the earlier levels family. A freeze
    // level of 500 lifts a slowdown level of 200 to 500.
    raise_to(set, PARAM_Multiband3_gate_band0 + k, f.GetValue(kValueCurrent));
    // Comes after the raise so that a slowdown level just lifted out of "off" counts. Either level
    // in use in a shown band makes the final pass enable the gate speed settings.
    if (shown_new_now(set, k) && (f.IsRegularValue() || regular(set, PARAM_Multiband3_gate_band0 + k)))
        set.build.SetFlag(kGate, true);
}
void relative_stop_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    // The scale follows the type in each run, so switching to or from type 3 changes the shown
    // value at once while the stored one stays. The special value below is set once.
    f.SetDisplayScale(set.build.Flag(kType3) ? 0.2512f : 1.0f);
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kOff, 130072.0f);
}
void limit_speed_declared(ParSet& set, Param& item, int, int number) {
    const int k = number - 1;
    item.SetEnabled(shown_new_now(set, k) && current_int(set, PARAM_Multiband4_legacy_limiter_band0 + k) != 3);
}
void feedback_pow2_declared(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) static_cast<PBool&>(item).SetLoadedValue(false);
}
int64_t detection_of(ParSet& set, int k) { return current_int(set, PARAM_Multiband3_DetectionType_band0 + k); }
// The builder counts every shown band; the passes only those whose detection is not a peak one.
void peak_mode_declared(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetLowSpecialValue(kOff, 1.0f);
    const int k = number - 1;
    // Comes before the split between the modes, so a hidden band or the old type contributes
    // nothing in either of them.
    if (!shown_new_now(set, k)) return;
    if (mode == kWalkDeclare) {
        set.build.SetFlag(kPeakShown, true);
        return;
    }
    const int64_t det = detection_of(set, k);
    // Leaves out the same two detection values as peak_mode_shown. The detection type rows stand
    // near the end of the list, after this page, which matters to the builder: it reaches this row
    // before they are declared.
    if (det != 0 && det != 10) set.build.SetFlag(kPeakShown, true);
}
// Passes: a shown band detecting by real RMS (with or without the white noise compensation).
void real_rms_collected(ParSet& set, Param&, int, int number) {
    const int k = number - 1;
    const int64_t det = detection_of(set, k);
    // The two values are those real_rms_shown tests, so the flag goes up exactly when a shown band
    // has real-RMS items to show. One such band is enough.
    if (shown_new_now(set, k) && (det == 5 || det == 6)) set.build.SetFlag(kRealRms, true);
}
void constant_sum_declared(ParSet&, Param& item, int mode, int) {
    if (mode != kWalkDeclare) return;
    auto& f = static_cast<PFloat&>(item);
    // Both ends of the range get a meaning of their own: 1 is the maximum and 0 is "off".
    f.SetHighSpecialValue(kMax, 1.0f);
    f.SetLowSpecialValue(kOff, 0.0f);
}
void drop_declared(ParSet& set, Param& item, int, int number) {
    const int k = number - 1;
    PFloat* slow = find_float(set, PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + k);
    // The protection speeds up a limited release that dynamic adjustment slows down, so it needs
    // the switch, a limited release speed, a dynamic adjustment and a slowdown above 0, all in the
    // same shown band. The enabled states of the slowdown item come from final_pass, which runs
    // after this hook, so this reads the state from before this run's final pass.
    if (shown_new_now(set, k) && permitted_regular(set, PARAM_Multiband4_releaseSpeedThreshold_band0 + k) &&
        permitted_regular(set, PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k) && slow &&
        slow->enabled.load() && slow->GetValue(kValueCurrent) > 0.0f && get_current_bool_value(&item))
        set.build.SetFlag(kDrop, true);
}
// The band's drop speedup, derived from the values stored in its engine record: written by the
// builder before the audio starts, and by pass 4 after it stored them (inside the record's
// bracket, so the band reads the three values and the factor as one).
void drop_speedup_declared(ParSet& set, Param&, int mode, int number) {
    // Pass 3 changes nothing in the engine and so is left out. The hook hangs on the relative
    // speedup row, the last of the three values in list order, so in pass 4 the other two have
    // been stored by then.
    if (mode != kWalkDeclare && mode != kWalkStore) return;
    Common* engine = set.GetEngine();
    Compressor2Settings* band = engine && engine->settings ? engine->settings->multiband1.compressors[number - 1] : nullptr;
    if (!band) return;
    // Slot 1 of sdp_speedup holds the operator's value, which the row itself stores, and slot 0
    // the derived factor. With an adjustment of 3, a slowdown of 0.5 and a speedup of 0.8 the
    // factor is (3 - 1) * 0.5 * 0.8 + 1 = 1.8.
    const float factor = drop_speedup_factor(PublishedAccess::Load(band->dynamicattackrelease_dynamic_speed_change),
                                             PublishedAccess::Load(band->dynamicattackrelease_dynamic_speed_change_rel_slow),
                                             PublishedAccess::Load(band->sdp_speedup[1]));
    PublishedAccess::Store(band->sdp_speedup[0], factor);
}

void enable(ParSet& set, int32_t id, bool on) {
    // An identifier that was not declared is passed over, so the final pass can go through its
    // whole list without testing each item.
    if (Param* p = set.FindDeclared(id)) p->SetEnabled(on);
}
// The final enabling pass, after the last band's level-drop meter: flags collected over the
// pages of all nine bands decide the enabled state of every shown band's settings.
void final_pass(ParSet& set, Param&, int mode, int number) {
    // The hook is called for each band's meter, but the flags are complete only once the last band
    // has been walked. number counts from 1, so the work is done when it equals kBands, 9. Moving
    // the hook to an earlier row would decide on half-collected flags.
    if (number != kBands) return;
    const BuildContext& c = set.build;
    // The builder leaves the real-RMS items disabled; the passes enable them for real RMS bands.
    const bool realRms = mode != kWalkDeclare && c.Flag(kRealRms);
    // False with type 3. It is combined below with nearly everything except the attack limit pair
    // and the drop protection, which remain usable with that type.
    const bool ok = !c.Flag(kType3);
    const Common* engine = set.GetEngine();
    // An engine setting that brings up the auto-compensate switches even if no band shapes by
    // hand. Without an engine it counts as off.
    const bool force = engine && engine->engineSettings.forceShowDeprecated != 0;
    const bool attack = c.Flag(kAttackLimited), release = c.Flag(kReleaseLimited);
    const bool dynamic = c.Flag(kDynamic), gate = c.Flag(kGate), peak = c.Flag(kPeakShown), drop = c.Flag(kDrop);
    for (int k = 0; k < kBands; ++k) {
        // False for bands beyond the count and for the old type, and part of every condition in
        // this loop, so their items are switched off here rather than left in the state of an
        // earlier run.
        const bool w = shown_new(c, k, 0);
        // Shows the pattern of the loop: the flag comes from any one band, w from this one. With
        // four bands and a limit in band 2 alone, the item is enabled in bands 1 to 4 and disabled
        // in 5 to 9; the shown rule then hides it in bands without a limit.
        enable(set, PARAM_Multiband4_attackSpeedLetThrough_band0 + k, attack && w);
        enable(set, PARAM_Multiband4_attack_oil_temperature_rise_speed_band0 + k, attack && w);
        // The switch appears when some shown band has it off or when deprecated items are forced.
        // While it is on in all shown bands there is no need to offer it.
        enable(set, PARAM_Multiband4_attackResistance_AutoFix_band0 + k, w && (c.Flag(kAttackManual) || force) && ok);
        enable(set, PARAM_Multiband4_releaseSpeedLetThrough_band0 + k, ok && release && w);
        enable(set, PARAM_Multiband4_release_oil_temperature_rise_speed_band0 + k, ok && release && w);
        enable(set, PARAM_Multiband4_releaseResistance_AutoFix_band0 + k, w && (c.Flag(kReleaseManual) || force) && ok);
        enable(set, PARAM_Multiband4_peak_mode_band0 + k, ok && peak && w);
        // These five depend on the same flag. The list holds the first band's identifiers, and
        // adding k gives the item of the current band.
        for (int32_t id : {PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0,
                           PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0,
                           PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
                           PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
                           PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0})
            enable(set, id + k, ok && dynamic && w);
        enable(set, PARAM_Multiband4_covfefe_band0 + k, ok && realRms && w);
        enable(set, PARAM_Multiband4_rms_allow_fast_s_db_band0 + k, ok && realRms && w);
        // With type 3 the thresholds and the meter are enabled without regard to the collected
        // flag. The relative speedup is not part of this: it needs kDrop, as its effect is derived
        // from a slowdown.
        const bool d = w && (c.Flag(kType3) || drop);
        enable(set, PARAM_Multiband4_sdp_threshold_band0 + k, d);
        enable(set, PARAM_Multiband4_sdp_threshold_end_band0 + k, d);
        enable(set, PARAM_Multiband4_sdp_speedup_band0 + k, drop && w);
        enable(set, ID_Multiband4_OUT_SDP_band0 + k, d);
        // Covers both the automatic switch and the speed set by hand. Which of the two is seen is
        // left to auto_gate_speed_shown and gate_speed_shown.
        enable(set, PARAM_Multiband4_max_gate_speed_band0 + k, ok && gate && w);
        enable(set, PARAM_Multiband4_gate_speed_band0 + k, ok && gate && w);
    }
    // As written: the attack speedups' heading follows the release limit.
    enable(set, ID_OPEN_MULTIBAND4_MORE_ATTACK_OIL, ok && release);
    // For the new type the second term is true by itself, so the heading stands even with no
    // release limit; its exponential release setting does not depend on one.
    enable(set, ID_OPEN_MULTIBAND4_MORE_RELEASE_SPEEDUP, (release || !c.Flag(kOld)) && ok);
    enable(set, ID_OPEN_MULTIBAND4_MORE_DETECTION_PEAK, ok && peak);
}

// Bands page.
void included(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) item.SetIncluded(true);
}
void frequency_text(ParSet& set, Param& item, int, int number) {
    // Reads the frequency row directly above, so the label follows a change in the run that brings
    // it. The hook's modes are declaration and storing, not the plain declare-only, so for_passes
    // leaves them as they are and pass 3 does not rebuild the text. A frequency of 1000 gives
    // "1000 Hz".
    const float f = current_float(set, PARAM_Multiband3_Freq_band0 + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat("%.0f Hz", &f));
}
// The builder clears the block's refresh flag; each pass takes it (read and cleared at once, so
// that a matrix the block writes meanwhile raises it again for the next run).
void matrix_heading_declared(ParSet& set, Param& item, int mode, int number) {
    // Called here because a row has room for one hook; the other headings name restyle directly.
    // It comes before the engine test so that the style is applied without an engine too.
    restyle<11>(set, item, mode, number);
    Common* engine = set.GetEngine();
    if (!engine || !engine->settings) return;
    if (mode == kWalkDeclare)
        engine->settings->multiband1.matrixTouched.store(0, std::memory_order_relaxed);
    else
        set.build.SetFlag(kMatrixFresh, engine->settings->multiband1.TakeMatrixTouched());
}
// A row set to automatic takes the block's matrix row when the block rewrote it: value and
// factory default of each cell, as an engine refresh (the cell carries no operator change).
bool row_automatic(ParSet& set, int r) {
    // r counts from 0 and the switches of the nine rows have consecutive identifiers.
    return is_on(set.GetParam(PARAM_Multiband3_BandCouplingMatrix_Auto_1 + r));
}
// The block computes the cells of a row set to automatic: pass 4 leaves them to it.
bool cell_stored(ParSet& set, Param&) {
    // The row of the matrix is the step's number less 1. Without a current step the first row's
    // switch is asked. Storing a cell of an automatic row would overwrite what the block has
    // computed for it.
    const WalkStep* step = set.CurrentStep();
    return !get_current_bool_value(set.GetParam(PARAM_Multiband3_BandCouplingMatrix_Auto_1 + (step ? step->number - 1 : 0)));
}
void matrix_row_refreshed(ParSet& set, Param&, int, int number) {
    const WalkStep* step = set.CurrentStep();
    // The hook runs for each of the row's nine cells, but a whole row is taken at once, so only
    // the first column goes on. In a run where the block wrote nothing new the cells keep their
    // values.
    if (!step || step->inner != 0 || !set.build.Flag(kMatrixFresh)) return;
    const int r = number - 1;
    Common* engine = set.GetEngine();
    // A row set by hand is left alone even when the block rewrote the matrix, because its cells
    // are the operator's.
    if (!engine || !engine->settings || !row_automatic(set, r)) return;
    take_matrix_row(set, engine->settings->multiband1, r, PARAM_Multiband3_BandCouplingMatrix_1_1);
}

// The type row passes a count of 2, so "Dynamic" is not offered, yet its range reaches 3 and a
// stored 3 is accepted. The order of the first two entries therefore matters.
const EnumOption kTypes[] = {{1, "Old", "Digital"}, {2, "New", "Analog"}, {3, "Dynamic", "Adaptive"}};
// The entries are in the order of display, which is not that of the stored values: 0, 3, 2, 1.
// Entries may change places, but the numbers are what a setting holds and have to keep their
// meaning.
const EnumOption kReleaseTypes[] = {{0, "Standard", "Standard release"},
                                    {3, "Progressive", "Progressive release"},
                                    {2, "Progressive only for max speed",
                                     "Progressive release, but only for maximum speed"},
                                    {1, "Progressive only for variable speed",
                                     "Progressive release, but not for maximum speed"}};
// Display order again differs from the stored values. band_limit_shown tests for the value 2, the
// first entry here.
const EnumOption kLimiterTypes[] = {{2, "2", "Follow RMS/Ratio of Compressor"}, {0, "0", "Normal (infinite ratio)"},
                                    {1, "1", "Legacy"}};
// The detection labels follow the type; the stored values and texts are the same in both lists.
void detection_declared(ParSet& set, Param& item, int, int) {
    // Decided anew in each pass, as the type can change while the program runs. Only type 2 gets
    // the first list; types 1 and 3 get the digital labels.
    static_cast<PEnum&>(item).SetOptions(current_int(set, PARAM_Multiband34_Type12) == 2 ? kDetectionTypes
                                                                                         : kDigitalDetectionTypes);
}


// ---- pass 3: shown conditions ----
// The band (or matrix row) of the item the walk is at, and its column.
int walk_band(ParSet& set) {
    // The step counts bands from 1, the conditions from 0. Outside a step the first band is
    // assumed, so a condition called there still reads valid identifiers.
    const WalkStep* step = set.CurrentStep();
    return step ? step->number - 1 : 0;
}
// Shown means that the item exists and is enabled at this moment. For an item further down the
// list this is the state the previous run left, since the current one has not reached it yet.
bool shown_now(ParSet& set, int32_t id) {
    Param* p = set.GetParam(id);
    return p && p->enabled.load();
}
// Because the enabled state counts, conditions form chains: a dynamic threshold needs its
// override, the override needs the dynamic adjustment, and that needs an active band. Turning off
// the first link hides the rest.
bool shown_and_regular(ParSet& set, int32_t id) {
    PFloat* f = find_float(set, id);
    return f && f->enabled.load() && f->IsRegularValue();
}
// With four bands, band 4 (index 3) passes and band 5 (index 4) does not. The active flag comes
// from on_walked at the top of the section, so rows below the switch see its new state in the same
// run.
bool active_band(ParSet& set) { return set.build.Flag(kActive) && walk_band(set) < set.build.bands; }
// The default: shown while active, a band item while its band is in use.
bool shown_active(ParSet& set, Param&) { return active_band(set); }
// Needed because for_passes gives a row without a rule the default shown_active. This keeps the
// refreshed progressive switch from depending on the section's switch.
bool shown_always(ParSet&, Param&) { return true; }
// E: active, a new type, the band in use; and the old type's band items.
bool shown_new_band(ParSet& set, Param&) { return active_band(set) && !set.build.Flag(kOld); }
// The counterpart of shown_new_band: for one band at most one of the two is true, and neither is
// while the section is off.
bool shown_old_band(ParSet& set, Param&) { return active_band(set) && set.build.Flag(kOld); }
// Base is the identifier of the first band's switch; the band of the item being walked is added,
// so each item asks the switch of its own band. As a template it yields a plain function for the
// rule table.
template <int32_t Base>
bool band_item_on(ParSet& set, Param&) { return is_on(set.GetParam(Base + walk_band(set))); }
// As band_item_on, but for a parent that is a level or speed: the item follows when the parent is
// enabled and not at a special value such as "off".
template <int32_t Base>
bool band_item_regular(ParSet& set, Param&) { return shown_and_regular(set, Base + walk_band(set)); }
bool detection_in(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t det = detection_of(set, walk_band(set));
    return std::find(values.begin(), values.end(), det) != values.end();
}

// The heading stands above the switch it asks, so it goes by the switch's state from before this
// row of the run and follows a change one run later.
bool main_heading_shown(ParSet& set, Param&) { return shown_now(set, PARAM_multiband3_on); }
bool switch_shown(ParSet& set, Param&) {
    Common* engine = set.GetEngine();
    // Without an engine nothing can be heard in isolation, so there is no ground for hiding the
    // switch.
    if (!engine || !engine->settings) return true;
    const SingleChoiceFlags& f = engine->settings->singleChoice;
    // Outside a hear operation the first test settles it. During one, the switch stays for hear
    // positions above 37 and is hidden for those up to it.
    return f.hear_gate.load(std::memory_order_relaxed) == 0 || f.HearPosition() > 37;
}
bool hear_buttons(ParSet& set) {
    Common* engine = set.GetEngine();
    // Here a missing engine means no, the opposite of switch_shown: buttons for listening are of
    // no use without one.
    return engine && engine->entry.hearAndDifference.load(std::memory_order_relaxed) != 0;
}
bool hear_shown(ParSet& set, Param&) { return hear_buttons(set); }
bool voice_link_shown(ParSet& set, Param&) {
    // The speech detection switch belongs to another section. While detection is off there is no
    // speech signal to strengthen the link with.
    return set.build.Flag(kActive) && is_on(set.GetParam(PARAM_VoiceDetection_On));
}
bool preemphasis_upto_shown(ParSet& set, Param&) {
    return set.build.Flag(kActive) && shown_and_regular(set, PARAM_Multiband3_Preemphasis);
}
bool flat_new_shown(ParSet& set, Param&) { return set.build.Flag(kActive) && !set.build.Flag(kFlatTops); }
bool weird_shapes_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_Multiband3_wavessquared)); }
bool skip_flat_shown(ParSet& set, Param&) {
    // The type is not tested here; skip_flat_declared does that for visibility and enabled state
    // and runs in the passes too.
    return set.build.Flag(kActive) && !set.build.Flag(kFlatTops) &&
           current_float(set, PARAM_Multiband3_flat_frequency_response_new) > 0.0f;
}
bool wide_gate_speed_shown(ParSet& set, Param&) {
    // Asks for enabled levels, unlike the declare hook, which looks at the values alone: a gate
    // whose level is hidden does not bring up its speed.
    return shown_and_regular(set, PARAM_Multiband4_gate_threshold_hard) || shown_and_regular(set,
        PARAM_Multiband4_gate);
}
bool coupling_detail_shown(ParSet& set, Param&) {
    return set.build.Flag(kActive) && current_float(set, PARAM_Multiband3_band_coupling) > 0.0f;
}
// Links the two edge pairs, 2 -> 1 and next to last -> last. A single band has no neighbor to be
// linked with.
bool outer_link_shown(ParSet& set, Param&) { return set.build.Flag(kActive) && set.build.bands > 1; }
// With three bands the edge links already cover both pairs of neighbors. The inner links 3 -> 2
// and N-2 -> N-1 meet a pair of their own from four bands on, where they are 3 -> 2 and 2 -> 3.
bool inner_link_shown(ParSet& set, Param&) { return set.build.Flag(kActive) && set.build.bands > 3; }
bool monitor_shown(ParSet& set, Param& item) { return shown_active(set, item) && hear_buttons(set); }

// The old type's speeds: M (the maximum ratio shown, from the previous run, and above the
// ratio), P and Q (the progressive switches, refreshed just before).
bool max_ratio_above(ParSet& set) {
    // The comparison is strict: a ratio of 3 with a maximum of 5 counts, a maximum of 3 does not,
    // as the ratio then has no room to grow.
    const int k = walk_band(set);
    return shown_now(set, PARAM_Multiband3_ratio_band0_max + k) &&
           current_float(set, PARAM_Multiband3_ratio_band0_max + k) > current_float(set,
               PARAM_Multiband3_ratio_band0 + k);
}
bool progressive_shown(ParSet& set, Param&) { return max_ratio_above(set) && active_band(set); }
bool max_ratio_shown(ParSet& set, Param&) {
    const int k = walk_band(set);
    return active_band(set) && (is_on(set.GetParam(PARAM_Multiband3_ratio_progressive_UPDATED_band0 + k)) ||
                                !is_on(set.GetParam(PARAM_Multiband3_ratio_progressive_band0 + k)));
}
// The level at which the maximum is reached matters for a fixed transition; with the progressive
// switch on it is hidden.
bool max_ratio_at_shown(ParSet& set, Param&) {
    return max_ratio_above(set) && active_band(set) &&
           !is_on(set.GetParam(PARAM_Multiband3_ratio_progressive_band0 + walk_band(set)));
}
// L: the band limits unless its limiter follows the compressor while it detects peaks.
bool band_limit_shown(ParSet& set, Param&) {
    const int k = walk_band(set);
    bool limit = true;
    // Type 2 borrows the compressor's RMS value, so it needs one of the three detection values
    // that have it and a window longer than 0 ms. Types 0 and 1 limit by themselves and skip this
    // test.
    if (current_int(set, PARAM_Multiband4_legacy_limiter_band0 + k) == 2)
        limit = detection_in(set, {5, 6, 9}) && current_int(set, PARAM_Multiband3_rms_size_band0 + k) > 0;
    return active_band(set) && limit;
}

// The new type's bands.
bool attack_start_shown(ParSet& set, Param& item) { return shown_new_band(set, item) && !detection_in(set, {10}); }
// GR: the band's release gate stop or its gate level holds a value (neither at "off").
bool band_gated(ParSet& set, int k) {
    // Goes by the values alone, whether or not the levels are enabled. The callers add
    // shown_new_band, which brings in the type and the band count.
    return regular(set, PARAM_Multiband4_gate_threshold_hard_band0 + k) || regular(set,
        PARAM_Multiband3_gate_band0 + k);
}
bool auto_gate_speed_shown(ParSet& set, Param& item) {
    const int k = walk_band(set);
    // The RMS size belongs to the Detection page, which comes after this one, so its enabled state
    // is that of the previous run. With a size of 0 ms there is no RMS value for an automatic
    // speed to follow.
    const bool rms = shown_now(set, PARAM_Multiband3_rms_size_band0 + k) &&
                     current_int(set, PARAM_Multiband3_rms_size_band0 + k) > 0;
    return rms && band_gated(set, k) && shown_new_band(set, item);
}
// The automatic switch and the speed set by hand exclude each other: once the switch above is on,
// this item disappears.
bool gate_speed_shown(ParSet& set, Param& item) {
    const int k = walk_band(set);
    return band_gated(set, k) && shown_new_band(set, item) &&
           !is_on(set.GetParam(PARAM_Multiband4_max_gate_speed_band0 + k));
}
bool gate_target_shown(ParSet& set, Param&) {
    // Both speeds have to be in use. If either is "off" the gain does not move to a target, and
    // neither its level nor its delay is offered.
    const int k = walk_band(set);
    return shown_and_regular(set, PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band0 + k) &&
           shown_and_regular(set, PARAM_Multiband4_gate_target_max_speed_db_per_second_band0 + k);
}
bool rms_size_shown(ParSet& set, Param& item) {
    // With type 3 the size is shown whatever the detection is set to, as that type's detection row
    // is disabled.
    return shown_new_band(set, item) && (detection_in(set, {5, 6, 9}) || set.build.Flag(kType3));
}
bool peak_mode_shown(ParSet& set, Param& item) { return shown_new_band(set, item) && !detection_in(set, {0, 10}); }
bool release_distance_shown(ParSet& set,
    Param& item) { return shown_new_band(set, item) && detection_in(set, {9, 10}); }
bool real_rms_shown(ParSet& set, Param& item) { return shown_new_band(set, item) && detection_in(set, {5, 6}); }
bool constant_sum_shown(ParSet& set, Param&) {
    // One of the two kinds of separation is enough. The channel separation row belongs to the last
    // but one page, so its state here is the one the previous run left.
    const int k = walk_band(set);
    return shown_and_regular(set, PARAM_Multiband3_channel_separation_band0 + k) ||
           shown_and_regular(set, PARAM_Multiband4_channel_linking_band0 + k);
}
// The drop protection: shown where a limited release speed is adjusted dynamically, and always
// with type 3.
bool drop_switch_shown(ParSet& set, Param&) {
    const int k = walk_band(set);
    PFloat* slow = find_float(set, PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0 + k);
    // The same terms as in drop_declared except for the switch itself, which cannot be asked
    // whether it should be shown.
    const bool dd = shown_and_regular(set, PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0 + k) &&
                    slow && slow->enabled.load() && slow->GetValue(kValueCurrent) > 0.0f;
    return (shown_and_regular(set, PARAM_Multiband4_releaseSpeedThreshold_band0 + k) && dd) || set.build.Flag(kType3);
}

// Bands, spectral balance, coupling, detection.
bool right_slope_shown(ParSet& set, Param&) { return active_band(set) && walk_band(set) < set.build.bands - 1; }
bool flat_top_shown(ParSet& set,
    Param&) { return active_band(set) && is_on(set.GetParam(PARAM_Multiband3_wavessquared)); }
bool balance_on(ParSet& set) { return is_on(set.GetParam(PARAM_Multiband4_compress2_spectral_balance_on)); }
bool balance_heading_shown(ParSet& set, Param&) { return balance_on(set); }
bool balance_band_shown(ParSet& set, Param& item) { return shown_new_band(set, item) && balance_on(set); }
bool cell_shown(ParSet& set, Param&) {
    const WalkStep* step = set.CurrentStep();
    // Row and column both have to lie inside the band count: with four bands 16 of the 81 cells
    // remain. Cells of an automatic row are hidden, since the block computes them.
    const int r = walk_band(set), k = step ? step->inner : 0;
    return set.build.Flag(kActive) && r < set.build.bands && k < set.build.bands && !row_automatic(set, r);
}
bool norm_shown(ParSet& set, Param& item) {
    return shown_active(set, item) && !is_on(set.GetParam(PARAM_Multiband3_BandCouplingMatrix_Auto_1 + walk_band(set)));
}
// The squared feedback of the Detection page replaces the plain one, so this item goes away while
// that switch is on.
bool feedback_shown(ParSet& set, Param& item) {
    return shown_active(set, item) && !is_on(set.GetParam(PARAM_Multiband4_feedback_pow2_band0 + walk_band(set)));
}
// Splits the old type's tweaks by detection: values above 0 get the RMS block size, the value 0
// the three peak settings. The two groups are not seen together.
bool rms_block_shown(ParSet& set,
    Param& item) { return shown_old_band(set, item) && detection_of(set, walk_band(set)) > 0; }
bool peak_tweak_shown(ParSet& set,
    Param& item) { return shown_old_band(set, item) && detection_of(set, walk_band(set)) == 0; }

// ---- passes 3 and 4: availability and enabled states ----
// Passes 3 and 4 make the declaration's availability call again, on the terms of the run.
bool available_as_declared(ParSet& set, Param&) {
    const WalkStep* step = set.CurrentStep();
    // Outside a step there is no row to ask, and the item is left available.
    if (!step) return true;
    // A row's own availability condition comes first, and its visibility condition stands in when
    // there is none. A row with neither is available. Using the declaration's predicate again is
    // what lets a page appear or vanish when the type is changed at run time.
    const DeclarePredicate p = step->row->declareAvailable ? step->row->declareAvailable : step->row->declareVisible;
    return !p || p(set.build, step->number - 1, step->inner);
}

// Pairs an identifier with a condition. For a family it is the identifier in the row itself, that
// of the first band; the condition finds the other bands through the current step.
struct ShownRule {
    int32_t id;
    ConditionFn shown;
};
// The items (a family's by its first identifier) whose shown state is not the default.
constexpr ShownRule kShownRules[] = {
    {ID_MULTIBAND3_MAIN, main_heading_shown},
    {PARAM_multiband3_on, switch_shown},
    {PARAM_multiband3_Hear, hear_shown},
    {PARAM_Multiband3_voice_link_1_0, voice_link_shown},
    {PARAM_Multiband3_Preemphasis_upto, preemphasis_upto_shown},
    {PARAM_Multiband3_flat_frequency_response_new, flat_new_shown},
    {PARAM_Multiband3_protect_weird_shapes, weird_shapes_shown},
    {PARAM_Multiband4__compatibility_skip_flat_frequency, skip_flat_shown},
    {PARAM_Multiband4_gate_speed, wide_gate_speed_shown},
    {PARAM_Multiband3_band_coupling_only_pull_down, coupling_detail_shown},
    {PARAM_Multiband3_loosen_lowest, coupling_detail_shown},
    {PARAM_Multiband3_loosen_highest, coupling_detail_shown},
    {PARAM_Multiband3_link_1_0, outer_link_shown},
    {PARAM_Multiband3_link_Nm1_N, outer_link_shown},
    {PARAM_Multiband3_link_2_1, inner_link_shown},
    {PARAM_Multiband3_link_Nm2_Nm1, inner_link_shown},
    {PARAM_Multiband3_monitor_band0, monitor_shown},
    {PARAM_Multiband3_ratio_progressive_band0, progressive_shown},
    {PARAM_Multiband3_ratio_progressive_UPDATED_band0, shown_always},
    {PARAM_Multiband3_ratio_band0_max, max_ratio_shown},
    {PARAM_Multiband3_ratio_band0_max_at, max_ratio_at_shown},
    {PARAM_Multiband3_clip_band0, band_limit_shown},
    {PARAM_Multiband3_limit_before_compress_band0, band_item_regular<PARAM_Multiband3_clip_band0>},
    {PARAM_Multiband3_attack_gamma_band0, shown_old_band},
    {PARAM_Multiband3_release_gamma_band0, shown_old_band},
    {PARAM_Multiband3_up_travel_factor_band0, shown_old_band},
    {PARAM_Multiband3_continuous_release_band0, shown_old_band},
    {PARAM_Multiband3_attack_compatibility_mode_band0, shown_old_band},
    {PARAM_Multiband3_fast_attack_on_band0, shown_old_band},
    {PARAM_Multiband3_fast_attack_ratio_band0, band_item_on<PARAM_Multiband3_fast_attack_on_band0>},
    {PARAM_Multiband3_fast_attack_faster_band0, band_item_on<PARAM_Multiband3_fast_attack_on_band0>},
    {PARAM_Multiband3_fast_release_faster_band0, band_item_on<PARAM_Multiband3_fast_attack_on_band0>},
    {PARAM_Multiband3_fast_enable_minimum_drop_band0, band_item_on<PARAM_Multiband3_fast_attack_on_band0>},
    {PARAM_Multiband4_attackSpeedThreshold_band0, shown_new_band},
    {PARAM_Multiband4_peak_mode_attack_speedup_band0, attack_start_shown},
    {PARAM_Multiband4_attackResistance_AutoFix_band0, shown_new_band},
    {PARAM_Multiband4_attackResistance_band0, shown_new_band},
    {PARAM_Multiband4_attackSpeedLetThrough_band0, band_item_regular<PARAM_Multiband4_attackSpeedThreshold_band0>},
    {PARAM_Multiband4_attack_oil_temperature_rise_speed_band0,
     band_item_regular<PARAM_Multiband4_attackSpeedThreshold_band0>},
    {PARAM_Multiband4_releaseSpeedThreshold_band0, shown_new_band},
    {PARAM_Multiband4_release_hold_band0, shown_new_band},
    {PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band0, shown_new_band},
    {PARAM_Multiband4_releaseResistance_AutoFix_band0, shown_new_band},
    {PARAM_Multiband4_releaseResistance_band0, shown_new_band},
    {PARAM_Multiband4_releaseSpeedLetThrough_band0, band_item_regular<PARAM_Multiband4_releaseSpeedThreshold_band0>},
    {PARAM_Multiband4_release_oil_temperature_rise_speed_band0,
     band_item_regular<PARAM_Multiband4_releaseSpeedThreshold_band0>},
    {PARAM_Multiband4_nonlinearRelease_band0, shown_new_band},
    {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0, shown_new_band},
    {PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0,
     band_item_regular<PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0>},
    {PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0,
     band_item_regular<PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0>},
    {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
     band_item_regular<PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0>},
    {PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
     band_item_regular<PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0>},
    {PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0,
     band_item_regular<PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0>},
    {PARAM_Multiband4_gate_threshold_hard_band0, shown_new_band},
    {PARAM_Multiband4_max_gate_speed_band0, auto_gate_speed_shown},
    {PARAM_Multiband4_gate_speed_band0, gate_speed_shown},
    {PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band0, shown_new_band},
    {PARAM_Multiband4_gate_target_max_speed_db_per_second_band0, shown_new_band},
    {PARAM_Multiband4_gate_target_level_band0, gate_target_shown},
    {PARAM_Multiband4_gate_move_to_target_hold_speed_seconds_band0, gate_target_shown},
    {PARAM_Multiband4_legacy_limiter_band0, shown_new_band},
    {PARAM_Multiband4_limit_speed_band0, band_item_regular<PARAM_Multiband3_clip_band0>},
    {PARAM_Multiband4_clip_instead_band0, shown_new_band},
    {PARAM_Multiband4_clip_soft_band0, band_item_regular<PARAM_Multiband4_clip_instead_band0>},
    {PARAM_Multiband4_feedback_pow2_band0, shown_new_band},
    {PARAM_Multiband3_rms_size_band0, rms_size_shown},
    {PARAM_Multiband4_peak_mode_band0, peak_mode_shown},
    {PARAM_Multiband4_itu1770_bass_band0, shown_new_band},
    {PARAM_Multiband4_lookahead_band0, shown_new_band},
    {PARAM_Multiband3_max_release_speedup_band0, release_distance_shown},
    {PARAM_Multiband4_covfefe_band0, real_rms_shown},
    {PARAM_Multiband4_rms_allow_fast_s_db_band0, real_rms_shown},
    {PARAM_Multiband4_window_band0, shown_new_band},
    {PARAM_Multiband4_channel_linking_band0, shown_new_band},
    {PARAM_Multiband4_keep_sum_of_channels_constant_band0, constant_sum_shown},
    {PARAM_Multiband4_lowpass_filter_start_band0, shown_new_band},
    {PARAM_Multiband4_sudden_drop_protection_band0, drop_switch_shown},
    {PARAM_Multiband4_sdp_threshold_band0, band_item_on<PARAM_Multiband4_sudden_drop_protection_band0>},
    {PARAM_Multiband4_sdp_threshold_end_band0, band_item_on<PARAM_Multiband4_sudden_drop_protection_band0>},
    {PARAM_Multiband4_sdp_speedup_band0, band_item_on<PARAM_Multiband4_sudden_drop_protection_band0>},
    {ID_Multiband4_OUT_SDP_band0, band_item_on<PARAM_Multiband4_sudden_drop_protection_band0>},
    {PARAM_Multiband3_steepness_right_band0, right_slope_shown},
    {PARAM_Multiband3_wavessquaredvalue_band0, flat_top_shown},
    {ID_MULTIBAND4_MAIN_SPECTRALBALANCE2, balance_heading_shown},
    {PARAM_Multiband4_compress2_spectral_balance_on, shown_new_band},
    {PARAM_Multiband4_compress2_spectral_balance_smoothstart, balance_heading_shown},
    {PARAM_Multiband4_compress2_spectral_balance_threshold_0, balance_band_shown},
    {PARAM_Multiband4_compress2_spectral_balance_slope_0, balance_band_shown},
    {PARAM_Multiband4_compress2_spectral_balance_power_0, balance_band_shown},
    {PARAM_Multiband3_BandCouplingMatrix_1_1, cell_shown},
    {PARAM_Multiband3_BandCouplingMatrix_Norm_1, norm_shown},
    {PARAM_Multiband3_feedback_band0, feedback_shown},
    {PARAM_Multiband3_RMS_block_size_band0, rms_block_shown},
    {PARAM_Multiband3_PEAK_base_value_band0, peak_tweak_shown},
    {PARAM_Multiband3_PEAK_bass_sensitivity_band0, peak_tweak_shown},
    {PARAM_Multiband3_PEAK_bass_pow_band0, peak_tweak_shown},
};
// Replaces a predicate of the declaration for the passes. The limiter rows are the main case: they
// are declared as never enabled and come alive here for the bands in use.
struct EnabledRule {
    int32_t id;
    DeclarePredicate enabled;
};
// The items whose passes enable them otherwise than the declaration did.
constexpr EnabledRule kEnabledRules[] = {
    {PARAM_Multiband3_clip_band0, band_in_use},
    {PARAM_Multiband3_limit_before_compress_band0, band_in_use},
    {PARAM_Multiband3_max_release_speedup_band0, shown_new_ok},
};

// The rows as the passes walk them: the shown rules, the declaration's enabled and availability
// calls made again on the run's terms (save the items the final enabling step decides), and
// every declare hook run in the passes too. Band records are written behind their counts.
// Made at start-up (the sanitizers' builds cannot compare function addresses while compiling);
// the declaration's own checks run on the tables as written.
template <size_t N>
std::array<SectionRow, N> for_passes(const SectionRow (&rows)[N]) {
    // Works on copies because the declared arrays are constants that the compile-time check and
    // multiband1_row go on using.
    std::array<SectionRow, N> out{};
    for (size_t i = 0; i < N; ++i) {
        SectionRow r = rows[i];
        // A condition written in the row itself wins over the rule table, and of two rules with
        // the same identifier the first would count. An identifier misspelled in the table would
        // simply match no row, and the row would fall back to the default below.
        for (const ShownRule& rule : kShownRules)
            if (rule.id == r.id && !r.shownWhen) r.shownWhen = rule.shown;
        if (!r.shownWhen) r.shownWhen = shown_active;
        // Has to come before the next step: that one fills in the declaration's predicate only
        // where no condition is set, and would otherwise put back the one these rules replace.
        for (const EnabledRule& rule : kEnabledRules)
            if (rule.id == r.id) r.enabledByContext = rule.enabled;
        // The two excluded functions return false and are recognized by address. Copied into the
        // passes, final_pass_decides would switch its items off in each run before the final pass
        // has its say, and never would do so for good.
        if (!r.enabledByContext && r.declareEnabled && r.declareEnabled != final_pass_decides && r.declareEnabled != never)
            r.enabledByContext = r.declareEnabled;
        // Rows without a predicate keep no availability condition, so the passes do not touch what
        // a hook such as wide_gate_speed_declared has set.
        if (!r.availableWhen && (r.declareAvailable || r.declareVisible)) r.availableWhen = available_as_declared;
        // Turns "declare only" in the tables into "declaration and both passes", which is why
        // hooks that must do some work once test for kWalkDeclare themselves. Hooks with other
        // modes, such as passes only, keep them.
        if (r.hook && r.hookModes == kDeclareOnly) r.hookModes = kDeclareOnly | kPasses34;
        // A reader takes the band's settings as one set by the count around them, so each write to
        // them has to go through it. The meters are left out: their rows read from the engine
        // rather than store into it.
        if (r.engineAt && r.cls != RowClass::DisplayTwo) r.publishedAt = band_sequence;
        out[i] = r;
    }
    return out;
}

// A band row: class, identifier, key, long name, the labels; then its columns and engine field.
constexpr RowPayload kBandBool = {.style = 0, .flag = false};

// ---- the section page ----

constexpr SectionRow kOverview[] = {
    row_of(RowClass::DisplayTwo, ID_Multiband3_OutBar_band0).secondAt(meter_record<kOverviewMeter, true>)
        .meter(1, -36, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kOverviewMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).declareEnabled(band_in_use).web(65),
    switch_row(PARAM_Multiband3_monitor_band0, "MbMon%02d", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").style(1)
        .field(mb_record::field<&MultibandSection::monitor>).fixedLabels().engineStep(1).post(kPostNotSaved)
        .declareEnabled(band_in_use).web(35),
};
// kRows refers to a family by this object's address, and kWalkedFamilies uses the same address to
// find the copy that belongs to it.
constexpr RowFamily kOverviewFamily = row_family(kOverview, kBands);
// Filled at start-up. Objects of one source file are initialized in the order they are written, so
// each walked array must stand above the family made from it, and all of them above kRowsWalked.
const auto kOverviewWalked = for_passes(kOverview);
// The family points into the array instead of holding rows, so the array has to live as long as
// the program; a temporary here would leave the pointer dangling.
const RowFamily kOverviewFamilyWalked = row_family(kOverviewWalked, kBands);

// ---- old type: speeds and levels ----

constexpr SectionRow kSpeeds[] = {
    rev_row(PARAM_Multiband3_ratio_band0, "Mb3Rat%02d", "Ratio band %d", "Ratio|%.1f$ : 1").decimals(0x11000000)
        .range(1, 1000, 10000).curve(5).fieldAt(mb_record::band<&BandRecord::ratio>).fixedLabels()
        .declareEnabled(band_in_use).hook(ratio_declared, kDeclareOnly),
    switch_row(PARAM_Multiband3_ratio_progressive_band0, "MB3RaP%02d", "Ratio progressive band %d",
               "Progressive ratio|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::ratio_progressive>).fixedLabels()
        .declareEnabled(shown_new),
    switch_row(PARAM_Multiband3_ratio_progressive_UPDATED_band0, "MB3RaU%02d", "Ratio progressive band %d __UPDATED__",
               "Progressive ratio __UPDATED__|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::ratio_progressive_UPDATED>)
        .fixedLabels().declareEnabled(never).hook(switch_loaded_at<false>, kDeclareOnly),
    rev_row(PARAM_Multiband3_ratio_band0_max, "Mb3RaM%02d", "Ratio max band %d", "Max Ratio|%.1f : 1")
        .decimals(0x11000000).range(1, 1000, 10000).curve(5)
        .fieldAt(mb_record::compressor<&Compressor2Settings::ratio_max>).fixedLabels().declareEnabled(shown_new)
        .hook(ratio_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_ratio_band0_max_at, "Mb3RMA%02d", "Ratio max position band %d", "Max ratio at|-%.1f dB",
              "Max at|-%.1f dB", "At|-%.1f dB")
        .decimals(1).range(0, 24, 96).fieldAt(mb_record::compressor<&Compressor2Settings::ratio_max_at>).fixedLabels()
        .declareEnabled(shown_new),
    float_row(PARAM_Multiband3_downspeed_band0, "Mb3Dwn%02d", "Attack (time to drop 86%% in ms) band %d",
              "Attack time|%.1f$ ms")
        .decimals(0x11FFFFFF).range(0.5, 5000, 10000).curve(3).fieldAt(mb_record::band<&BandRecord::downspeed>)
        .fixedLabels().declareEnabled(band_in_use).hook(speed_scale<kAttackFactor>, kDeclareOnly),
    float_row(PARAM_Multiband3_upspeed_band0, "Mb3Ups%02d", "Release (time to rise 10 dB in ms) band %d",
              "Release time|%.1f$ ms")
        .decimals(0x11FFFFFF).range(0.3125, 5000, 1000000).curve(8).fieldAt(mb_record::band<&BandRecord::upspeed>)
        .fixedLabels().declareEnabled(band_in_use).hook(speed_scale<kReleaseFactor>, kDeclareOnly),
    float_row(PARAM_Multiband3_brake_band0, "Mb3Brk%02d", "Soft release start band %d", "Release hold|%.2f ms")
        .decimals(1).range(0, 1000, 10000).curve(3).fieldAt(mb_record::detector<&BandDynamicsSettings::brake>)
        .fixedLabels().declareEnabled(shown_old).hook(speed_scale<kHoldFactor>, kDeclareOnly),
};
// In kSpeeds the two progressive switches stand above the maximum ratio rows, whose conditions
// read them. Ratio, attack time and release time are enabled for both types: the new type's speed
// scales are computed from the same times.
constexpr RowFamily kSpeedsFamily = row_family(kSpeeds, kBands);
const auto kSpeedsWalked = for_passes(kSpeeds);
const RowFamily kSpeedsFamilyWalked = row_family(kSpeedsWalked, kBands);

// Levels are linear with 32768 as the reference, so the threshold's range of 1024 to 65536 runs
// from about -30.1 to +6 dB. The band gate is declared here although the new type's gate page
// corrects it later. Limiter and "before compress" are disabled by the builder and enabled by
// kEnabledRules in the passes.
constexpr SectionRow kLevels[] = {
    db_row(PARAM_Multiband3_threshold_band0, "Mb3Thr%02d", "Threshold level band %d", "Threshold|%+.1f dB")
        .decimals(1).range(1024, 65536, 524288).curve(5).ref(32768).fieldAt(mb_record::band<&BandRecord::threshold>)
        .fixedLabels().declareEnabled(band_in_use),
    float_row(PARAM_Multiband3_knee_band0, "Mb3Kne%02d", "Knee band %d", "Knee|%.1f dB", "Knee|%.1f").decimals(1)
        .range(0, 32, 100).fieldAt(mb_record::band<&BandRecord::knee>).fixedLabels().declareEnabled(band_in_use),
    db_row(PARAM_Multiband3_gate_band0, "Mb3Gat%02d", "Gate level band %d", "Input gate slowdown|%+4.1f dB")
        .decimals(1).range(0, 32768, 524288).curve(5).ref(32768).fieldAt(mb_record::band<&BandRecord::gate>)
        .fixedLabels().declareEnabled(band_in_use).hook((low_special<kOff, 0.3f>), kDeclareOnly),
    db_row(PARAM_Multiband3_clip_band0, "Mb3Lim%02d", "Limit level band %d", "Limiter|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768).fieldAt(mb_record::band<&BandRecord::clip>).fixedLabels()
        .declareEnabled(never).hook((high_special<kOff, 2050000.0f>), kDeclareOnly),
    switch_row(PARAM_Multiband3_limit_before_compress_band0, "M4LBC%02d", "Limit before compress band %d",
               "Limit before compress|%s", "Before compress|%s", "Before|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::band<&BandRecord::limit_before_compress>).fixedLabels()
        .declareEnabled(never),
    float_row(PARAM_Multiband3_clip_release_band0, "Mb3LmR%02d",
              "Limiter Maximum Release (time to rise 10 dB in ms) band %d", "Override limiter release|%+.2f ms")
        .range(0.001, 500, 1000000).curve(2).fieldAt(mb_record::detector<&BandDynamicsSettings::clip_release>)
        .fixedLabels().declareEnabled(shown_old),
    db_row(PARAM_Multiband3_amplification_out_band0, "Mb3AmO%02d", "Output Level band %d", "Band mix|%+.1f dB")
        .decimals(1).range(0.5, 2, 100).times(100).fieldAt(mb_record::band<&BandRecord::amplification_out>)
        .fixedLabels().declareEnabled(band_in_use).hook(band_display_declared<false>, kDeclareOnly),
};
constexpr RowFamily kLevelsFamily = row_family(kLevels, kBands);
const auto kLevelsWalked = for_passes(kLevels);
const RowFamily kLevelsFamilyWalked = row_family(kLevelsWalked, kBands);

// ---- old type: behavior and burst protection ----

constexpr SectionRow kBehaviorOld[] = {
    float_row(PARAM_Multiband3_attack_gamma_band0, "MbAtG%02d", "Attack Gamma band %d", "Attack Gamma|%.2f")
        .decimals(2).range(0.5, 5, 32).fieldAt(mb_record::detector<&BandDynamicsSettings::attack_gamma>).fixedLabels()
        .declareEnabled(shown_old),
    float_row(PARAM_Multiband3_release_gamma_band0, "MbRlG%02d", "Release Gamma band %d", "Release Gamma|%.2f")
        .decimals(2).range(0.5, 10, 32).fieldAt(mb_record::detector<&BandDynamicsSettings::release_gamma>)
        .fixedLabels().declareEnabled(shown_old),
    float_row(PARAM_Multiband3_up_travel_factor_band0, "Mb3UT%02d", "Inertia band %d", "Release Inertia|%.2f",
              "Rel Inertia|%.2f", "R.Inertia|%.2f")
        .decimals(2).range(0, 2, 32).fieldAt(mb_record::detector<&BandDynamicsSettings::up_travel_factor>)
        .fixedLabels().declareEnabled(shown_old),
    float_row(PARAM_Multiband3_continuous_release_band0, "MB3Spr%02d", "Gass mode band %d", "Continuous Release|%.0f%%",
              "Cont.Rel|%.0f%%", "C.Rel|%.0f%%")
        .times(100).fieldAt(mb_record::detector<&BandDynamicsSettings::continuous_release>).fixedLabels()
        .declareEnabled(shown_old),
    switch_row(PARAM_Multiband3_attack_compatibility_mode_band0, "MB3AtC%02d", "Attack compatibility mode band %d",
               "7.31 Attack compatibility|%s", "7.31 Att.Compat|%s", "7.31 Compat|%s").flag(true)
        .payload(kBandBool).fixedLabels().post(kPostNotSaved).hook(compat_declared, kDeclareOnly),
};
// The attack compatibility row has no engine field, so its value goes no further than the item,
// and its hook keeps it out of lists and files.
constexpr RowFamily kBehaviorOldFamily = row_family(kBehaviorOld, kBands);
const auto kBehaviorOldWalked = for_passes(kBehaviorOld);
const RowFamily kBehaviorOldFamilyWalked = row_family(kBehaviorOldWalked, kBands);

// The switch comes first because the four settings below are shown by its state through
// band_item_on. In the declaration they depend on the type and band alone.
constexpr SectionRow kBurst[] = {
    switch_row(PARAM_Multiband3_fast_attack_on_band0, "Mb3FAO%02d", "Fast Attack enabled band %d",
               "Loud burst protection|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::detector<&BandDynamicsSettings::fast_attack_on>).fixedLabels()
        .declareEnabled(shown_old),
    float_row(PARAM_Multiband3_fast_attack_ratio_band0, "Mb3FAR%02d", "Fast Attack Ratio band %d",
              "Burst threshold|%.2f : 1")
        .decimals(2).range(1.1, 8, 16).curve(1.5)
        .fieldAt(mb_record::detector<&BandDynamicsSettings::fast_attack_ratio>).fixedLabels()
        .declareEnabled(shown_old),
    float_row(PARAM_Multiband3_fast_attack_faster_band0, "Mb3FAF%02d", "Fast Attack band %d", "Burst Attack|%.2f ms")
        .decimals(1).range(0, 1000, 10000).curve(3)
        .fieldAt(mb_record::detector<&BandDynamicsSettings::fast_attack_faster>).fixedLabels()
        .declareEnabled(shown_old),
    float_row(PARAM_Multiband3_fast_release_faster_band0, "Mb3FRF%02d", "Fast Release speedup band %d",
              "Release speedup|x%.2f")
        .range(1, 500, 2000).curve(8).fieldAt(mb_record::detector<&BandDynamicsSettings::fast_release_faster>)
        .fixedLabels().declareEnabled(shown_old),
    db_row(PARAM_Multiband3_fast_enable_minimum_drop_band0, "Mb3FMi%02d", "Loud burst minimum drop band %d",
           "Minimum drop|%4.2f dB")
        .decimals(2).range(1, 16, 64).curve(2)
        .fieldAt(mb_record::detector<&BandDynamicsSettings::fast_enable_minimum_drop>).fixedLabels()
        .declareEnabled(shown_old),
};
constexpr RowFamily kBurstFamily = row_family(kBurst, kBands);
const auto kBurstWalked = for_passes(kBurst);
const RowFamily kBurstFamilyWalked = row_family(kBurstWalked, kBands);

// ---- new type: attack and release ----

constexpr SectionRow kAttack[] = {
    float_row(PARAM_Multiband4_attackSpeedThreshold_band0, "M4AThr%02d", "Max Attack Speed band %d",
              "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .fieldAt(mb_record::compressor<&Compressor2Settings::attackSpeedThreshold>).fixedLabels()
        .declareEnabled(shown_new_ok).hook(attack_speed_declared, kDeclareOnly),
    float_row(PARAM_Multiband4_peak_mode_attack_speedup_band0, "M4AFasA%d", "Speedup start of attack band %d",
              "Start attack immediately|%.0f%%")
        .times(100).fieldAt(mb_record::compressor<&Compressor2Settings::peak_mode_attack_speedup>).fixedLabels()
        .declareEnabled(shown_new_ok).hook(attack_start_declared, kDeclareOnly),
    switch_row(PARAM_Multiband4_attackResistance_AutoFix_band0, "M4NSAA%02d", "Auto Fix Attack Shape band %d",
               "Auto compensate|%s", "Auto Shape|%s", "Auto|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::attackResistance_AutoFix>)
        .fixedLabels().hook(auto_fix_declared<kAttackManual>, kDeclareOnly),
    float_row(PARAM_Multiband4_attackResistance_band0, "M4NSlA%02d", "Attack Shape band %d", "Attack Shape|%4.1f",
              "Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).fieldAt(mb_record::compressor<&Compressor2Settings::attackResistance>)
        .fixedLabels().declareEnabled(shown_new_ok)
        .hook((shape_declared<PARAM_Multiband4_attackResistance_AutoFix_band0, 0>), kDeclareOnly),
    float_row(PARAM_Multiband4_attackSpeedLetThrough_band0, "M4ASlw%02d", "Attack Oil Temperature Effect band %d",
              "Exceed Max Attack Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).fieldAt(mb_record::compressor<&Compressor2Settings::attackSpeedLetThrough>)
        .fixedLabels().declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_attack_oil_temperature_rise_speed_band0, "M4ATSp%d",
              "Attack Oil Temperature Rise Speed band %d", "Exceed Attack Rise|%8.6f", "Exceed Rise|%8.6f",
              "Exc.Rise|%8.6f")
        .decimals(3).curve(30).fieldAt(mb_record::compressor<&Compressor2Settings::attack_oil_temperature_rise_speed>)
        .fixedLabels().declareEnabled(final_pass_decides),
};
// In kAttack the limit, the start and the shape are decided row by row, whereas the last two rows
// wait for the final pass: whether they are enabled depends on limits in other bands, which are
// not known until the family has been walked.
constexpr RowFamily kAttackFamily = row_family(kAttack, kBands);
const auto kAttackWalked = for_passes(kAttack);
const RowFamily kAttackFamilyWalked = row_family(kAttackWalked, kBands);

// Built like the attack rows. Release hold and exponential release use shown_new and so remain
// enabled with type 3; the limit, the release type and the shape use shown_new_ok and do not. The
// auto-compensate switch has no condition here and is left to the final pass.
constexpr SectionRow kRelease[] = {
    float_row(PARAM_Multiband4_releaseSpeedThreshold_band0, "M4RThr%d", "Max Release Speed band %d",
              "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .fieldAt(mb_record::compressor<&Compressor2Settings::releaseSpeedThreshold>).fixedLabels()
        .declareEnabled(shown_new_ok).hook(release_speed_declared, kDeclareOnly),
    float_row(PARAM_Multiband4_release_hold_band0, "M4RHold%d", "Release hold 2 speed band %d", "Release hold|%.0f ms")
        .range(0, 2500, 10000).fieldAt(mb_record::compressor<&Compressor2Settings::release_hold>).fixedLabels()
        .declareEnabled(shown_new).hook((low_special<kOff, 0.0f>), kDeclareOnly),
    enum_row(PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band0, "M4RThM%d", "Progressive release band %d",
             "Release type|%s", "Type|%s")
        .range(0, 1, 16).options(kReleaseTypes, 4)
        .fieldAt(mb_record::compressor<&Compressor2Settings::releaseSpeedThresholdIncreasesUpto>).fixedLabels()
        .declareEnabled(shown_new_ok),
    switch_row(PARAM_Multiband4_releaseResistance_AutoFix_band0, "M4NSAR%d", "Auto Fix Release Shape band %d",
               "Auto compensate|%s", "Auto Shape|%s", "Auto|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::releaseResistance_AutoFix>)
        .fixedLabels().hook(auto_fix_declared<kReleaseManual>, kDeclareOnly),
    float_row(PARAM_Multiband4_releaseResistance_band0, "M4NSlR%d", "Release Shape band %d", "Release Shape|%4.1f",
              "Shape|%4.1f")
        .range(0.25, 500, 16384).curve(8).fieldAt(mb_record::compressor<&Compressor2Settings::releaseResistance>)
        .fixedLabels().declareEnabled(shown_new_ok)
        .hook((shape_declared<PARAM_Multiband4_releaseResistance_AutoFix_band0, 1>), kDeclareOnly),
    float_row(PARAM_Multiband4_releaseSpeedLetThrough_band0, "M4RSlw%d", "Release Oil Temperature Effect band %d",
              "Exceed Max Release Speed|%.1f %%", "Exceed Max Speed|%.1f %%", "Exceed|%.1f %%")
        .decimals(1).times(100).fieldAt(mb_record::compressor<&Compressor2Settings::releaseSpeedLetThrough>)
        .fixedLabels().declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_release_oil_temperature_rise_speed_band0, "M4RTSp%d",
              "Release Oil Temperature Rise Speed band %d", "Exceed Release Rise|%8.6f", "Exceed Rise|%8.6f",
              "Exc.Rise|%8.6f")
        .decimals(3).curve(30)
        .fieldAt(mb_record::compressor<&Compressor2Settings::release_oil_temperature_rise_speed>).fixedLabels()
        .declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_nonlinearRelease_band0, "M4RNoL%d", "Exponential Release band %d",
              "Exponential Release|%.0f %%")
        .times(100).fieldAt(mb_record::compressor<&Compressor2Settings::nonlinearRelease>).fixedLabels()
        .declareEnabled(shown_new),
};
constexpr RowFamily kReleaseFamily = row_family(kRelease, kBands);
const auto kReleaseWalked = for_passes(kRelease);
const RowFamily kReleaseFamilyWalked = row_family(kReleaseWalked, kBands);

// ---- new type: dynamic speeds and release gate ----

constexpr SectionRow kDynamicRows[] = {
    float_row(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0, "M4ADA%02d",
              "Maximum dynamic attack/release speed adjustment band %d",
              "Max dynamic attack/release adjustment|factor %.2f", "Max dyn adjustment|%.2fx/")
        .decimals(2).range(1, 4, 100)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>).fixedLabels()
        .declareEnabled(shown_new_ok).hook(dynamic_change_declared, kDeclareOnly),
    float_row(PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0, "M4ADF%02d",
              "Dynamic attack/release speed prefer slow moving band %d", "Reduce fast movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>)
        .fixedLabels().declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0, "M4ADS%02d",
              "Dynamic attack/release speed dislike slow moving band %d", "Reduce slow movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>)
        .fixedLabels().hook(dynamic_changes_taken, kDeclareOnly),
    float_row(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0, "M4ARF%02d",
              "Override relative attack/release speedup band %d", "Max speedup|x%.2f",
              "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)")
        .decimals(1).range(0, 2, 32)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>)
        .fixedLabels().hook(relative_override_declared<true>, kDeclareOnly),
    float_row(PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0, "M4ARS%02d",
              "Override relative attack/release slowdown band %d", "Max slowdown|/%.2f",
              "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)")
        .decimals(1).range(0, 2, 32)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>)
        .fixedLabels().hook(relative_override_declared<false>, kDeclareOnly),
    switch_row(PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0, "M4GSpI%d",
               "Override fast attack for relative attack/release band %d", "Use fast speed for attack|%s").flag(true)
        .payload(kBandBool)
        .fieldAt(mb_record::compressor<&Compressor2Settings::dynamicattackrelease_immediate_attack>).fixedLabels()
        .declareEnabled(final_pass_decides),
};
// The order inside kDynamicRows carries data: the adjustment comes first, then the slow threshold,
// whose hook notes changed times, and then the two overrides, which act on that note. An override
// moved above the slow threshold would see the bits of the previous run.
constexpr RowFamily kDynamicFamily = row_family(kDynamicRows, kBands);
const auto kDynamicRowsWalked = for_passes(kDynamicRows);
const RowFamily kDynamicFamilyWalked = row_family(kDynamicRowsWalked, kBands);

// The freeze level has to be first: its hook raises the slowdown level and sets the gate flag. The
// automatic switch precedes the speed that it hides. Of the target rows the two speeds come before
// level and delay, which are shown only when both speeds are in use.
constexpr SectionRow kGateRows[] = {
    db_row(PARAM_Multiband4_gate_threshold_hard_band0, "M4GStp%d", "Release Gate Stop band %d",
           "Input gate freeze|%+.1f dB")
        .decimals(1).range(0, 32768, 33554432).curve(5).ref(32768)
        .fieldAt(mb_record::compressor<&Compressor2Settings::gate_threshold_hard>).fixedLabels()
        .declareEnabled(shown_new).hook(band_gate_declared, kDeclareOnly),
    switch_row(PARAM_Multiband4_max_gate_speed_band0, "M4GSpM%d", "Release Gate Speed follow RMS band %d",
               "Auto gate speed|%s", "Auto speed|%s", "Auto|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::max_gate_speed>).fixedLabels()
        .hook(switch_loaded_at<false>, kDeclareOnly),
    float_row(PARAM_Multiband4_gate_speed_band0, "M4GSpd%d", "Release Gate Speed band %d", "Gate speed|x %.1f",
              "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).fieldAt(mb_record::compressor<&Compressor2Settings::gate_speed>).fixedLabels()
        .declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_gate_target_dynamic_speed_part_per_second_band0, "M4GTDS%d",
              "Release Gate dynamic move to target speed band %d", "Dynamic speed|%.0f%% / s")
        .decimals(1).times(100)
        .fieldAt(mb_record::compressor<&Compressor2Settings::gate_target_dynamic_speed_part_per_second>).fixedLabels()
        .declareEnabled(shown_new).hook((low_special<kOff, 0.0f>), kDeclareOnly),
    float_row(PARAM_Multiband4_gate_target_max_speed_db_per_second_band0, "M4GTCS%d",
              "Release Gate maximum move to target speed band %d", "Max speed|%.1f dB / s")
        .decimals(1).range(0, 24, 128)
        .fieldAt(mb_record::compressor<&Compressor2Settings::gate_target_max_speed_db_per_second>).fixedLabels()
        .declareEnabled(shown_new).hook((low_special<kOff, 0.0f>), kDeclareOnly),
    db_row(PARAM_Multiband4_gate_target_level_band0, "M4GTar%d", "Release Gate target level band %d",
           "Target level|%+.1f dB")
        .decimals(1).range(0.125, 1, 16).fieldAt(mb_record::compressor<&Compressor2Settings::gate_target_level>)
        .fixedLabels().declareEnabled(shown_new),
    float_row(PARAM_Multiband4_gate_move_to_target_hold_speed_seconds_band0, "M4GTHo%d",
              "Release Gate target level hold time band %d", "Response delay|%.1f sec")
        .decimals(1).range(0, 10, 120)
        .fieldAt(mb_record::compressor<&Compressor2Settings::gate_move_to_target_hold_speed_seconds>).fixedLabels()
        .declareEnabled(shown_new),
};
constexpr RowFamily kGateFamily = row_family(kGateRows, kBands);
const auto kGateRowsWalked = for_passes(kGateRows);
const RowFamily kGateFamilyWalked = row_family(kGateRowsWalked, kBands);

// ---- new type: levels, limit / clip, detection ----

constexpr SectionRow kLevelsNew[] = {
    db_row(PARAM_Multiband4_DensityDrive_band0, "Mb4Den%d", "Density drive band %d", "Density|%+.1f dB").decimals(1)
        .range(0.25, 4, 1024).curve(2.5).fieldAt(mb_record::compressor<&Compressor2Settings::DensityDrive>)
        .fixedLabels().declareEnabled(shown_new).hook(band_display_declared<true>, kDeclareOnly),
    db_row(PARAM_Multiband3_threshold_stop_band0, "Mb3ST%d", "Relative stop threshold level band %d",
           "Relative stop threshold|%.1f dB", "Relative stop|%+.1f dB")
        .decimals(1).range(0, 131072, 16).curve(5).ref(32768)
        .fieldAt(mb_record::compressor<&Compressor2Settings::threshold_stop>).fixedLabels().declareEnabled(shown_new)
        .hook(relative_stop_declared, kDeclareOnly),
};
// Both rows of kLevelsNew are shown with a scale from elsewhere, the density from the block's
// factor for the band and the relative stop from the type, so their labels can change without a
// change of the stored value.
constexpr RowFamily kLevelsNewFamily = row_family(kLevelsNew, kBands);
const auto kLevelsNewWalked = for_passes(kLevelsNew);
const RowFamily kLevelsNewFamilyWalked = row_family(kLevelsNewWalked, kBands);

// The limiter type is first because the limit time's enabled state is read from it. Its field is
// an Int32 in the engine, hence the explicit width. Soft clipping differs from its neighbors: it
// lies in the section's own array, one byte per band, not in the band's compressor record.
constexpr SectionRow kLimit[] = {
    enum_row(PARAM_Multiband4_legacy_limiter_band0, "M4LEGL%d", "Legacy limiter %d", "Limit Type|%s")
        .range(0, 2, 16).options(kLimiterTypes, 3).width(FieldWidth::Int32)
        .fieldAt(mb_record::compressor<&Compressor2Settings::legacy_limiter>).fixedLabels().declareEnabled(shown_new)
        .clamp(),
    float_row(PARAM_Multiband4_limit_speed_band0, "M4LTIM%d", "Limit speed band %d", "Limit time|%.1f$ ms")
        .decimals(1).range(0.1, 50, 1000).fieldAt(mb_record::compressor<&Compressor2Settings::limit_speed>)
        .fixedLabels().hook(limit_speed_declared, kDeclareOnly),
    db_row(PARAM_Multiband4_clip_instead_band0, "M4CLP%d", "Clip level band %d", "Clipper|%+.1f dB").decimals(1)
        .range(4096, 262144, 33554432).curve(5).ref(32768)
        .fieldAt(mb_record::compressor<&Compressor2Settings::clip_instead>).fixedLabels().declareEnabled(shown_new)
        .hook((high_special<kOff, 2050000.0f>), kDeclareOnly),
    switch_row(PARAM_Multiband4_clip_soft_band0, "M4CLS%d", "Soft clipping band %d", "Soft clipping|%s", "Soft|%s").flag(true)
        .payload(kBandBool).field(mb_record::field<&MultibandSection::clip_soft>).fixedLabels().engineStep(1)
        .declareEnabled(shown_new).hook(switch_loaded_at<false>, kDeclareOnly),
};
constexpr RowFamily kLimitFamily = row_family(kLimit, kBands);
const auto kLimitWalked = for_passes(kLimit);
const RowFamily kLimitFamilyWalked = row_family(kLimitWalked, kBands);

// The peak mode row has no enabled condition: its hook reports the band, and the final pass then
// enables the item in the shown bands. The frequency weighting is part of the band record, the
// other rows here belong to the compressor record.
constexpr SectionRow kSound[] = {
    switch_row(PARAM_Multiband4_feedback_pow2_band0, "M4FB2%d", "Feedback^2 band %d", "Feedback²|%s", "^2|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::feedback_pow2>).fixedLabels()
        .declareEnabled(shown_new_ok).hook(feedback_pow2_declared, kDeclareOnly),
    int_row(PARAM_Multiband3_rms_size_band0, "bM3RS%2d", "RMS size (ms) band %d", "RMS size|%d ms")
        .range(0, 40, 500).width(FieldWidth::Int32).fieldAt(mb_record::compressor<&Compressor2Settings::rms_size>)
        .fixedLabels().declareEnabled(shown_new),
    float_row(PARAM_Multiband4_peak_mode_band0, "M4Peak%d", "Peak mode band %d", "Peak mode|%.1f").decimals(1)
        .range(1, 50, 128).fieldAt(mb_record::compressor<&Compressor2Settings::peak_mode>).fixedLabels()
        .hook(peak_mode_declared, kDeclareOnly),
    switch_row(PARAM_Multiband4_itu1770_bass_band0, "M4B177%d", "ITU-BS.1770 band %d", "ITU-BS.1770|%s", "ITU1770|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::band<&BandRecord::itu1770_bass>).fixedLabels()
        .declareEnabled(shown_new),
    float_row(PARAM_Multiband4_lookahead_band0, "M4Ahea%d", "Lookahead (ms) band %d", "Lookahead|%.1f ms")
        .decimals(1).range(0, 5, 100).fieldAt(mb_record::compressor<&Compressor2Settings::lookahead>).fixedLabels()
        .declareEnabled(shown_new),
};
constexpr RowFamily kSoundFamily = row_family(kSound, kBands);
const auto kSoundWalked = for_passes(kSound);
const RowFamily kSoundFamilyWalked = row_family(kSoundWalked, kBands);

// ---- new type: behavior and level drops ----

constexpr SectionRow kBehaviorNew[] = {
    db_row(PARAM_Multiband3_max_release_speedup_band0, "Mb3MRS%d", "Symmetry: Relative release distance band %d",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).fieldAt(mb_record::compressor<&Compressor2Settings::max_release_speedup>)
        .fixedLabels().declareEnabled(shown_new).hook(real_rms_collected, kPasses34),
    float_row(PARAM_Multiband4_covfefe_band0, "M4Covf%d", "RMS^2 release compensation band %d",
              "Big release acceleration|%.2f", "Big rel acc|%.2f", "Accel|%.2f")
        .decimals(2).range(0, 3, 10).fieldAt(mb_record::compressor<&Compressor2Settings::covfefe>).fixedLabels()
        .declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_rms_allow_fast_s_db_band0, "M4AS%d", "RMS^2 attack slowdown above band %d",
              "Sudden attack slowdown threshold|%.1f dB")
        .decimals(1).range(0, 48, 96).fieldAt(mb_record::compressor<&Compressor2Settings::rms_allow_fast_s_db_band0>)
        .fixedLabels().declareEnabled(final_pass_decides),
    // The engine's preset holds 100, outside the setting's 0 to 12 dB: the window starts "off".
    float_row(PARAM_Multiband4_window_band0, "M4Win%d", "Window band %d", "Window|%.1f dB").fixedLabels()
        .decimals(1).range(0, 12, 20).fieldAt(mb_record::compressor<&Compressor2Settings::window>)
        .init(InitSource::Constant).declareEnabled(shown_new).hook((low_special<kOff, 0.0f>), kDeclareOnly),
    float_row(PARAM_Multiband4_channel_linking_band0, "M4ChLi%d", "Channel linking band %d", "Channel linking|%.1f dB",
              "Linking|%.1f dB", "Lnk|%.1f dB")
        .decimals(1).range(0, 32, 100).fieldAt(mb_record::compressor<&Compressor2Settings::channel_linking>)
        .fixedLabels().declareEnabled(shown_new).hook((high_special<kNone, 32.0f>), kDeclareOnly),
    float_row(PARAM_Multiband4_keep_sum_of_channels_constant_band0, "M4ChCon%d",
              "Keep sum of channels constant band %d", "Constant sum|%.0f%%")
        .times(100).fieldAt(mb_record::compressor<&Compressor2Settings::keep_sum_of_channels_constant>).fixedLabels()
        .declareEnabled(shown_new).hook(constant_sum_declared, kDeclareOnly),
    float_row(PARAM_Multiband4_lowpass_filter_start_band0, "M4LPFS%d", "Lowpass Filter frequency band %d",
              "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2)
        .fieldAt(mb_record::compressor<&Compressor2Settings::lowpass_filter_start>).fixedLabels()
        .declareEnabled(shown_new),
};
// The first row of kBehaviorNew carries the hook that collects real-RMS bands. It exists for each
// band, so no band is missed, and the two rows that depend on the result are left to the final
// pass, one page further down.
constexpr RowFamily kBehaviorNewFamily = row_family(kBehaviorNew, kBands);
const auto kBehaviorNewWalked = for_passes(kBehaviorNew);
const RowFamily kBehaviorNewFamilyWalked = row_family(kBehaviorNewWalked, kBands);

// The order is binding. The switch sets the drop flag, the relative speedup derives the factor
// from values stored before it, and the meter at the end runs the final pass on the last band. A
// row whose flag the final pass needs must stand above the meter. The thresholds run from 1/512,
// about -54.2 dB, to 1, which is 0 dB.
constexpr SectionRow kDrops[] = {
    switch_row(PARAM_Multiband4_sudden_drop_protection_band0, "M4RSDPn%d", "Sudden Drop Protection - band %d",
               "Sudden Drop Protection|%s").flag(true)
        .payload(kBandBool).fieldAt(mb_record::compressor<&Compressor2Settings::allow_SPEEDUP>).fixedLabels()
        .declareEnabled(shown_new).hook(drop_declared, kDeclareOnly),
    db_row(PARAM_Multiband4_sdp_threshold_band0, "M42SDPh%d", "Sudden Drop Protection - Threshold - band %d",
           "Start speedup below|%+.1f dB")
        .decimals(1).range(0.001953125, 1).fieldAt(mb_record::compressor<&Compressor2Settings::sdp_threshold>)
        .fixedLabels().declareEnabled(final_pass_decides),
    db_row(PARAM_Multiband4_sdp_threshold_end_band0, "M42SDPe%d", "Sudden Drop Protection - Threshold end - band %d",
           "Maximum speedup below|%+.1f dB")
        .decimals(1).range(0.001953125, 1).fieldAt(mb_record::compressor<&Compressor2Settings::sdp_threshold_end>)
        .fixedLabels().declareEnabled(final_pass_decides),
    float_row(PARAM_Multiband4_sdp_speedup_band0, "M42SDPR%d", "Sudden Drop Protection - Relative Speedup - band %d",
              "Relative speedup (of Max Speed)|%.0f %%", "Relative speedup|%.0f %%")
        .range(0, 1, 10).times(100).fieldAt(mb_record::compressor<&Compressor2Settings::sdp_speedup, 1>).fixedLabels()
        .hook(drop_speedup_declared, kDeclareOnly),
    row_of(RowClass::DisplayTwo, ID_Multiband4_OUT_SDP_band0).secondAt(meter_record<kDropMeter, true>)
        .meter(0, 0, 0, -1, -1).color(31).shortText("").extra(4).fieldAt(meter_record<kDropMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).hook(final_pass, kDeclareOnly),
};
constexpr RowFamily kDropsFamily = row_family(kDrops, kBands);
const auto kDropsWalked = for_passes(kDrops);
const RowFamily kDropsFamilyWalked = row_family(kDropsWalked, kBands);

// ---- both types: bands, spectral balance, band coupling ----

constexpr SectionRow kBandRows[] = {
    float_row(PARAM_Multiband3_Freq_band0, "Mb3Frq%02d", "Center frequency band %d", "Frequency|%.0f Hz", "Freq|%.0f Hz")
        .decimals(-1).range(0, 24000, 44100).curve(-3).field(mb_record::field<&MultibandSection::Freq_band>).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(band_in_use).web(120).hook(included, kDeclareOnly),
    row_of(RowClass::TextDisplay, ID_Multiband3_Label_band0, "%s|").textLength(31).text("").fixedLabels()
        .declareEnabled(band_in_use).hook(frequency_text, kDeclareOnly | walk_mode_bit(kWalkStore)),
    float_row(PARAM_Multiband3_steepness_left_band0, "Mb3StL%d", "Steepness left band %d",
              "Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(mb_record::field<&MultibandSection::perBand>).firstK(1).labelBase(0)
        .engineStep(sizeof(float)).declareEnabled(band_in_use).web(90),
    float_row(PARAM_Multiband3_steepness_right_band0, "Mb3StR%d", "Steepness right band %d",
              "Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(mb_record::field<&MultibandSection::perBand, kBands>).lastK(kBands - 2).labelBase(2)
        .engineStep(sizeof(float)).declareEnabled(band_before_last).web(90),
    float_row(PARAM_Multiband3_wavessquaredvalue_band0, "Mb3FlV%d", "Flat band tops value band %d", "Flat tops|%.0f%%")
        .range(0.5, 1).times(100).field(mb_record::field<&MultibandSection::wavessquaredvalue>).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(flat_top_in_use),
};
// In kBandRows the left slopes start at the second band and the right ones end at the last but
// one, as the outer edges have no neighbor. Both lie in perBand, the right ones kBands places
// further on. The label bases name the neighbor: the left slope of index 1 reads "from 1" (1 + 0),
// the right slope of index 0 "to 2" (0 + 2).
constexpr RowFamily kBandRowsFamily = row_family(kBandRows, kBands);
const auto kBandRowsWalked = for_passes(kBandRows);
const RowFamily kBandRowsFamilyWalked = row_family(kBandRowsWalked, kBands);

// Two single switches travel in a family of bands. lastK(0) places the first at the first band and
// firstK(1) with lastK(1) the second at the second band; idStep(0) keeps their identifiers from
// moving with the band. So the smooth slope switch goes by the second band being in use. The other
// three rows are ordinary band items.
constexpr SectionRow kSpectralBalance[] = {
    switch_row(PARAM_Multiband4_compress2_spectral_balance_on, "Mb4SOn%d", "Spectral Balance Compensation on",
               "Spectral Balance Compensation|%s", "Spectral Balance|%s", "SBC|%s").flag(true)
        .payload(kBandBool).field(mb_record::field<&MultibandSection::spectral_balance_on>).fixedLabels().idStep(0).lastK(0)
        .declareEnabled(shown_new),
    switch_row(PARAM_Multiband4_compress2_spectral_balance_smoothstart, "Mb5SSm%d",
               "Spectral Balance Compensation  - Start from 100%", "Smooth slope from 100%%|%s", "Smooth slope|%s").flag(true)
        .payload(kBandBool).field(mb_record::field<&MultibandSection::smooth_start>).fixedLabels().idStep(0).firstK(1)
        .lastK(1).declareEnabled(shown_new),
    float_row(PARAM_Multiband4_compress2_spectral_balance_threshold_0, "Mb4STh%d", "Band %d SBC threshold",
              "Threshold|%.0f%%", "|Thres%.0f%%")
        .range(1, 4, 10).times(100).field(mb_record::field<&MultibandSection::spectral_balance_threshold>).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(shown_new),
    float_row(PARAM_Multiband4_compress2_spectral_balance_slope_0, "Mb4SSl%d", "Band %d SBC slope", "Slope|%.1f",
              "|Slop%.1f")
        .decimals(1).range(0, 4, 10).field(mb_record::field<&MultibandSection::spectral_balance_slope>).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(shown_new),
    float_row(PARAM_Multiband4_compress2_spectral_balance_power_0, "Mb4SPw%d", "Band %d SBC power", "Power|%.1f",
              "|Pow%.1f")
        .decimals(1).range(0, 4, 10).field(mb_record::field<&MultibandSection::spectral_balance_power>).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(shown_new),
};
constexpr RowFamily kSpectralBalanceFamily = row_family(kSpectralBalance, kBands);
const auto kSpectralBalanceWalked = for_passes(kSpectralBalance);
const RowFamily kSpectralBalanceFamilyWalked = row_family(kSpectralBalanceWalked, kBands);

// A cell has two indexes. The identifiers of two matrix rows are 10 apart, which leaves room for
// nine columns; in the engine a row takes kBands floats. Row 2, column 3 is therefore 1 * 9 + 2 =
// 11 floats from the start. The cells are stored only in rows that are not automatic.
constexpr SectionRow kCoupling[] = {
    float_row(PARAM_Multiband3_BandCouplingMatrix_1_1, "Mb3Cp%d-%d", "Band %d coupling to band %d", "Coupl|%.1f%%",
              "|%.1f%%", "|%.0f")
        .decimals(1).range(0, 1, 10).times(100).field(mb_record::field<&MultibandSection::couplingMatrixStored, 0>)
        .fixedLabels().idStep(10).inner(kBands).engineStep(kBands * sizeof(float)).engineStep2(sizeof(float))
        .declareEnabled(cell_in_use).storedWhen(cell_stored).hook(matrix_row_refreshed, kPasses34),
    switch_row(PARAM_Multiband3_BandCouplingMatrix_Auto_1, "Mb3CpA%d", "Band %d coupling automatic", "Auto|%s", "Au|%s",
               "A|%s").flag(true)
        .payload(kBandBool).field(mb_record::field<&MultibandSection::matrixAuto>).fixedLabels().engineStep(1)
        .declareEnabled(band_in_use),
    switch_row(PARAM_Multiband3_BandCouplingMatrix_Norm_1, "Mb3CpN%d", "Band %d coupling normalize", "Norm|%s", "No|%s",
               "N|%s").flag(true)
        .payload(kBandBool).field(mb_record::field<&MultibandSection::matrixNorm>).fixedLabels().engineStep(1)
        .declareEnabled(band_in_use),
};
constexpr RowFamily kCouplingFamily = row_family(kCoupling, kBands);
const auto kCouplingWalked = for_passes(kCoupling);
const RowFamily kCouplingFamilyWalked = row_family(kCouplingWalked, kBands);

// ---- old type: detection and non-standard tweaks ----

constexpr SectionRow kDetectionOld[] = {
    float_row(PARAM_Multiband3_channel_separation_band0, "Mb3ChS%d", "Channel separation band %d",
              "Channel separation|%.0f%%", "Separation|%.0f%%", "Ch sep|%.0f%%")
        .times(100).fieldAt(mb_record::band<&BandRecord::channel_separation>).fixedLabels()
        .declareEnabled(band_in_use).hook((high_special<kMax, 1.0f>), kDeclareOnly),
    enum_row(PARAM_Multiband3_DetectionType_band0, "Mb3Det%d", "Detection type band %d", "Detection type|%s",
             "Detection|%s", "Det|%s")
        .range(0, 1, 20).options(kDetectionTypes, 7).fieldAt(mb_record::band<&BandRecord::DetectionType>)
        .fixedLabels().declareEnabled(in_range_ok).hook(detection_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_feedback_band0, "Mb3FB%d", "Feedback band %d", "Feedback|%.0f%%", "FB|%.0f%%")
        .times(100).fieldAt(mb_record::band<&BandRecord::feedback>).fixedLabels().declareEnabled(in_range_ok),
    float_row(PARAM_Multiband3_lookahead_band0, "Mb3Lk%d", "Look-ahead time band %d", "Look-ahead|%.1f ms")
        .decimals(1).range(0, 4, 100).fieldAt(mb_record::detector<&BandDynamicsSettings::lookahead>).fixedLabels()
        .declareEnabled(shown_old),
    float_row(PARAM_Multiband3_limiter_attack_distortion_band0, "Mb3LmD%d", "Limiter attack distortion band %d",
              "Limiter distortion|%.1f%%", "Lim distort|%.1f%%")
        .decimals(1).range(0.002, 0.2).times(100)
        .fieldAt(mb_record::detector<&BandDynamicsSettings::limiter_attack_distortion>).fixedLabels()
        .declareEnabled(shown_old),
};
// The first three rows of kDetectionOld are not limited to the old type: separation, detection
// type and feedback sit in the band record and are enabled for the new type as well. Conditions on
// earlier pages read the detection type through its identifier.
constexpr RowFamily kDetectionOldFamily = row_family(kDetectionOld, kBands);
const auto kDetectionOldWalked = for_passes(kDetectionOld);
const RowFamily kDetectionOldFamilyWalked = row_family(kDetectionOldWalked, kBands);

// Works for the old type only. Of these rows a band shows either the block size or the three peak
// settings, depending on its detection type.
constexpr SectionRow kTweaks[] = {
    float_row(PARAM_Multiband3_RMS_block_size_band0, "MB3RBS%d", "RMS block size band %d", "RMS block size|%.1f ms")
        .decimals(1).range(0.1, 40, 1000).fieldAt(mb_record::detector<&BandDynamicsSettings::RMS_block_size>)
        .fixedLabels().declareEnabled(shown_old),
    float_row(PARAM_Multiband3_PEAK_base_value_band0, "MB3PBV%d", "Peak smoothing band %d", "Peak smoothing|%.2f ms")
        .decimals(2).range(0.1, 10, 100).fieldAt(mb_record::detector<&BandDynamicsSettings::PEAK_base_value>)
        .fixedLabels().declareEnabled(shown_old),
    float_row(PARAM_Multiband3_PEAK_bass_sensitivity_band0, "MB3PBS%d", "Peak bass detection band %d",
              "Base detection|%.0f Hz", "Base|%.0f Hz")
        .range(40, 400).fieldAt(mb_record::detector<&BandDynamicsSettings::PEAK_bass_sensitivity>).fixedLabels()
        .declareEnabled(shown_old),
    int_row(PARAM_Multiband3_PEAK_bass_pow_band0, "MB3PBP%d", "Smoothing bass power band %d", "Smooth Base power|%d",
            "Base pow|%d", "Pow|%d")
        .range(0, 5, 10).width(FieldWidth::Int32).fieldAt(mb_record::detector<&BandDynamicsSettings::PEAK_bass_pow>)
        .fixedLabels().declareEnabled(shown_old),
};
constexpr RowFamily kTweaksFamily = row_family(kTweaks, kBands);
const auto kTweaksWalked = for_passes(kTweaks);
const RowFamily kTweaksFamilyWalked = row_family(kTweaksWalked, kBands);


// A family takes one place in the list and carries the identifier -1. The type has to precede the
// rows that depend on it, the band count the first family, and a row that clears a flag the family
// that sets it; the attack multiplier comes before the release ones. When adding a row, check
// which of these its predicate or hook relies on.
constexpr SectionRow kRows[] = {
    page_row(ID_SUBLEVEL_MULTIBAND3, "Multiband Compressor 1", "Multiband 1").depth(2)
        .title("Multiband Compressor 1").hook(clear_flags<kAllFlags>, kDeclareOnly).in(kSection),
    heading_row(ID_MULTIBAND3_MAIN, "Main"),
    switch_row(PARAM_multiband3_on, "Mb3Enab", "Enabled", "Multiband compressor|%s").style(1)
        .field(mb_record::field<&MultibandSection::on>).hook(on_walked, kPasses34),
    switch_row(PARAM_multiband3_Hear, "Mb3Hear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearLowLatencyCompressor1]; })
        .post(kPostHear),
    enum_row(PARAM_Multiband34_Type12, "Mb34", "Compressor Type", "Compressor type|%s", "Type|%s").range(1, 3, 20)
        .options(kTypes, 2).field(mb_record::field<&MultibandSection::Type12>, FieldWidth::Int32).deprecated().clamp()
        .hook(type_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND3_BANDSETTINGS, "Band settings"),
    heading_row(ID_OPEN_MULTIBAND3_BANDSETTINGS4, "Band controls"),
    heading_row(ID_OPEN_MULTIBAND3_MAIN, "Main"),
    heading_row(ID_OPEN_MULTIBAND3_MISC, "Miscellaneous"),
    heading_row(ID_OPEN_MULTIBAND3_MISC_MORE, "More miscellaneous settings"),
    heading_row(ID_OPEN_MULTIBAND3_QUICKADJUST, "Speeds"),
    db_row(PARAM_Multiband3_DensityDrive, "Mb3Dens", "Density", "Density|%+.1f dB").decimals(1).range(0.25, 4, 1024)
        .curve(2.5).field(mb_record::field<&MultibandSection::DensityDrive>).hook(density_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_TotalMultiplier, "Mb3Aggr", "Aggressiveness", "Hotter|%c %.1f").decimals(1)
        .range(0.1, 10, 100).curve(2).ratioSlider().field(mb_record::field<&MultibandSection::TotalMultiplier>),
    heading_row(ID_OPEN_Multiband4_SPEEDUP, "Compatibility").declareAvailable(is_new),
    heading_row(ID_OPEN_Multiband4_COMPATIBILITY_MORE, "Legacy modes"),
    switch_row(PARAM_Multiband4_allow_SPEEDUP, "Mb4Fast", "Low CPU", "Heavy CPU (compatibility)|%s",
               "Heavy CPU (old)|%s", "Heavy CPU|%s").flag(true)
        .field(mb_record::field<&MultibandSection::allow_SPEEDUP>).deprecated().declareEnabled(is_new)
        .declareVisible(is_new).hook(switch_loaded_at<false>, kDeclareOnly),
    switch_row(PARAM_Multiband4_symmetric_release_threshold_autopow2, "Mb4SRTA", "Fix symmetry behavior",
               "Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s").flag(true)
        .field(mb_record::field<&MultibandSection::symmetric_release_threshold_autopow2>).deprecated()
        .declareEnabled(is_new).declareVisible(is_new).hook(switch_loaded_at<false>, kDeclareOnly),
    heading_row(ID_OPEN_MB3_SPEECH, "Speech detection"),
    float_row(PARAM_Multiband3_voice_link_1_0, "M3VoBass", "Extra band coupling 2 -> 1 on speech",
              "Link band 2->1 more for speech|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::voice_link>),
    heading_row(ID_OPEN_MULTIBAND3_MAINLEVELS, "Levels"),
    db_row(PARAM_Multiband3_Drive, "Mb3Drive", "Drive", "Drive|%+.1f dB").decimals(1).range(1, 32, 1024).curve(2.5)
        .field(mb_record::field<&MultibandSection::Drive>),
    db_row(PARAM_Multiband3_Amplification, "Mb3Amp", "Output level", "Output level|%+.1f dB").decimals(1)
        .range(0.125, 1, 32).times(100).field(mb_record::field<&MultibandSection::Amplification>),
    float_row(PARAM_Multiband3_AttackMultiplier, "Mb3AttM", "Attack multiplier", "Master attack time|%c %.1f")
        .decimals(1).range(0.1, 10, 100).curve(2).ratioSlider().field(mb_record::field<&MultibandSection::AttackMultiplier>)
        .hook(attack_multiplier_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_ReleaseMultiplier, "Mb3RelM", "Release multiplier", "Master release time|%c %.1f")
        .decimals(1).range(0.1, 10, 100).curve(2).ratioSlider()
        .field(mb_record::field<&MultibandSection::ReleaseMultiplier>).hook(release_multiplier_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_ReleaseHoldMultiplier, "Mb3ReHM", "Release Hold multiplier",
              "Master release hold|%c %.1f")
        .decimals(1).range(0.1, 10, 100).curve(2).ratioSlider()
        .field(mb_record::field<&MultibandSection::ReleaseHoldMultiplier>).declareAvailable(is_old)
        .hook(release_multiplier_declared, kDeclareOnly),
    switch_row(PARAM_MULTIBAND3_HIDEMEDIAN, "Mb3HiMed", "Hide median", "Show median display|%s", "Hide|%s").flag(true)
        .post(kPostNotInPresets | kPostNotSaved),
    heading_row(ID_OPEN_MULTIBAND3_CFBD, "Band filters"),
    switch_row(PARAM_MULTIBAND3_compensate_for_band_distance, "Mb3CFBD", "Compensate for band distance",
               "Compensate steepness for band distances|%s", "Compensate steepness|%s")
        .field(mb_record::field<&MultibandSection::compensate_for_band_distance>).deprecated()
        .hook(switch_loaded_at<true>, kDeclareOnly),
    heading_row(ID_OPEN_Multiband3_Emphasis, "Pre-emphasized compress"),
    float_row(PARAM_Multiband3_Preemphasis, "Mb3Preem", "MB pre-emphasis", "Pre-emphasis|%.0f µs", "Pre-emp|%.0f µs")
        .range(0, 75, 512).field(mb_record::field<&MultibandSection::Preemphasis>)
        .hook((low_special<kOff, 0.0f>), kDeclareOnly),
    float_row(PARAM_Multiband3_Preemphasis_upto, "Mb3PreeE", "MB pre-emphasis up to",
              "Stop pre-emphasis curve above|%.0f Hz", "Pre-emp up to|%.0f Hz")
        .range(10000, 24000, 96000).field(mb_record::field<&MultibandSection::Preemphasis_upto>)
        .hook(preemphasis_upto_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND3_NOFBANDS, "Bands"),
    enum_row(PARAM_Multiband3_Bands, "Mb3Bands", "Number of bands", "Bands|%s").range(1, 9, 32)
        .options(kBandCountOptions, 9).field(mb_record::field<&MultibandSection::Bands>, FieldWidth::Int32).clamp()
        .hook(band_count_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND3_FLATNESS, "Flat frequency response"),
    float_row(PARAM_Multiband3_flat_frequency_response, "Mb3Flat", "Flat frequency response",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).post(kPostNotSaved | kPostHidden | kPostDisabled).hook(retired_in_passes, kPasses34),
    switch_row(PARAM_Multiband3_wavessquared, "Mb3FlatTp", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(mb_record::field<&MultibandSection::wavessquared>).hook(flat_tops_declared, kDeclareOnly),
    float_row(PARAM_Multiband3_flat_frequency_response_new, "Mb3FlaN", "Flat frequency response new",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::flat_frequency_response>).declareEnabled(flat_tops_off),
    switch_row(PARAM_Multiband3_protect_weird_shapes, "Mb3FlatP", "Flat band tops - Protect weird shapes", "Protect|%s",
               "Prot|%s")
        .field(mb_record::field<&MultibandSection::protect_weird_shapes>)
        .post(kPostNotInPresets | kPostNotSaved),
    switch_row(PARAM_Multiband4__compatibility_skip_flat_frequency, "Mb4FlatBF",
               "Flat Frequency Response compatibility mode (bad)", "Compatibility mode (bad)|%s",
               "Compatibility (bad)|%s", "Compatibility|%s")
        .field(mb_record::field<&MultibandSection::skip_flat_frequency>).deprecated()
        .hook(skip_flat_declared, kDeclareOnly),
    heading_row(ID_OPEN_Multiband3_Compatibility, "Compatibility settings"),
    heading_row(ID_OPEN_MULTIBAND4_WIDEBAND_GATE, "Wideband release gate").declareAvailable(is_new),
    heading_row(ID_OPEN_MULTIBAND4_GATE_SPEED, "More gate settings"),
    db_row(PARAM_Multiband4_gate_threshold_hard, "M4GStpW", "Release Gate Stop", "Gate freeze|%+.1f dB").decimals(1)
        .range(0, 32768, 33554432).curve(5).ref(32768).field(mb_record::field<&MultibandSection::gate_threshold_hard>)
        .declareAvailable(is_new).hook((low_special<kOff, 0.3f>), kDeclareOnly),
    db_row(PARAM_Multiband4_gate, "Mb4GatW", "Gate level", "Gate slowdown|%+.1f dB").decimals(1)
        .range(0, 32768, 524288).curve(5).ref(32768).field(mb_record::field<&MultibandSection::gate>)
        .declareAvailable(is_new).hook(wide_gate_declared, kDeclareOnly),
    float_row(PARAM_Multiband4_gate_speed, "M4GSpdW", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(mb_record::field<&MultibandSection::gate_speed>)
        .hook(wide_gate_speed_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND3_LINKING_COUPLING, "Band interactions"),
    heading_row(ID_OPEN_MULTIBAND3_COUPLING, "Band coupling"),
    float_row(PARAM_Multiband3_band_coupling, "Mb3Coup", "Band coupling", "Band coupling|%.0f%%", "Coupling|%.0f%%",
              "Couple|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::band_coupling>).hook(coupling_declared, kDeclareOnly),
    switch_row(PARAM_Multiband3_band_coupling_only_pull_down, "Mb3CoDo", "Band coupling - only pull down",
               "Only pull down|%s", "Only down|%s")
        .field(mb_record::field<&MultibandSection::band_coupling_only_pull_down>)
        .declareEnabled(coupling_regular),
    float_row(PARAM_Multiband3_loosen_lowest, "Mb3LoLo", "Band coupling - First band freedom",
              "Lowest band freedom|%.0f%%", "Lo Free|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::loosen_lowest>).declareEnabled(coupling_regular).web(50),
    float_row(PARAM_Multiband3_loosen_highest, "Mb3LoHi", "Band coupling - Last band freedom",
              "Highest band freedom|%.0f%%", "Hi Free|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::loosen_highest>).declareEnabled(coupling_regular).web(50),
    heading_row(ID_OPEN_MULTIBAND3_LINKING, "Band linking"),
    switch_row(PARAM_Multiband3_link_method, "Mb3NonLi", "Band coupling - Non-linear", "Non-linear|%s")
        .field(mb_record::field<&MultibandSection::link_method>, FieldWidth::Int32).declareAvailable(type_ok),
    float_row(PARAM_Multiband3_link_1_0, "Mb3L1_0", "Band coupling - 2 -> 1", "Link 2->1|%.0f%%", "2->1|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::link_1_0>).declareAvailable(type_ok),
    float_row(PARAM_Multiband3_link_2_1, "Mb3L2_1", "Band coupling - 3 -> 2", "Link 3->2|%.0f%%", "3->2|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::link_2_1>).declareAvailable(type_ok),
    float_row(PARAM_Multiband3_link_Nm2_Nm1, "Mb3LN2N1", "Band coupling - N-2 -> N-1",
              "Link third to last -> second to last|%.0f%%", "3rd to last -> 2nd to last|%.0f%%",
              "N - 2 -> N - 1|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::link_Nm2_Nm1>).declareAvailable(type_ok),
    float_row(PARAM_Multiband3_link_Nm1_N, "Mb3LN1N", "Band coupling - N-1 -> N", "Link second to last -> last|%.0f%%",
              "2nd to last -> last|%.0f%%", "N - 1 -> N|%.0f%%")
        .times(100).field(mb_record::field<&MultibandSection::link_Nm1_N>).declareAvailable(type_ok),
    heading_row(ID_OPEN_MULTIBAND3_OVERVIEW, "Overview"),
    row_of(RowClass::Family, -1).family(&kOverviewFamily),
    // Quick overview, then the old type's speeds.
    page_row(ID_SUBLEVEL_MULTIBAND4_OVERVIEW, "Quick overview").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_OVERVIEW, "Quick overview").style(9).webThird(54),
    heading_row(ID_OPEN_MULTIBAND3_BANDMIX, "Band mix"),
    page_row(ID_SUBLEVEL_MULTIBAND3_SPEEDS, "Speeds").depth(3).declareAvailable(is_old)
        .hook(speeds_page_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND4_MORE_ATTACK, "More attack settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_ATTACK_START, "Start"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_ATTACK_SHAPE, "Shape"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_ATTACK_OIL, "Speedups").declareEnabled(final_pass_decides),
    heading_row(ID_OPEN_MULTIBAND4_MORE_RELEASE, "More release settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_RELEASE_DETECTION, "Detection"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_RELEASE_SHAPE, "Shape"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_RELEASE_SPEEDUP, "Speedups").declareEnabled(final_pass_decides),
    heading_row(ID_OPEN_MULTIBAND4_MORE_THRESHOLD, "More threshold settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_LIMITER, "More limiter settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_CLIPPER, "More clipper settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_CLIPPER_SOFT, "Soft clipper"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_GATE, "More gate settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_GATE_SPEED, "Gate speed"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_SIDECHAIN, "Side chain settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_SIDECHAIN_SHORT, "Side chain"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DEPRECATED, "Deprecated RMS settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DYNAMICS, "More dynamic attack/release settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DYNAMICS_SLOWER, "When moving slower"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DYNAMICS_FASTER, "When moving faster"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DETECTION, "More detection settings"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DETECTION_FEEDBACK, "Feedback"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DETECTION_PEAK, "Peaks").declareEnabled(final_pass_decides),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DETECTION_LOOKAHEAD, "Lookahead"),
    heading_row(ID_OPEN_MULTIBAND4_MORE_BEHAVIOR, "More behavior settings"),
    heading_row(ID_MULTIBAND3_MAIN_BANDS, "Speeds").style(5).webThird(128),
    row_of(RowClass::Family, -1).family(&kSpeedsFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_LEVELS, "Levels").depth(3).declareAvailable(is_old),
    heading_row(ID_MULTIBAND3_MAIN_LEVELS, "Levels").style(8).webThird(128),
    heading_row(ID_OPEN_MULTIBAND3_BANDCONTROLS3, "Levels"),
    row_of(RowClass::Family, -1).family(&kLevelsFamily),
    // The old type's behavior and burst protection.
    page_row(ID_SUBLEVEL_MULTIBAND3_BEHAVIOR, "Behavior").depth(3).declareAvailable(is_old),
    heading_row(ID_MULTIBAND3_BEHAVIOR, "Behavior").style(5).webThird(128),
    row_of(RowClass::Family, -1).family(&kBehaviorOldFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_BURST, "Burst protection").depth(3).declareAvailable(is_old),
    heading_row(ID_OPEN_MULTIBAND3_NONSTANDARDATTACK, "Burst protection").style(6).webThird(128)
        .declareEnabled(is_old),
    heading_row(ID_OPEN_MULTIBAND3_MORE_BURST, "Burst protection settings").declareEnabled(is_old),
    row_of(RowClass::Family, -1).family(&kBurstFamily),
    // The new type's attack and release.
    page_row(ID_SUBLEVEL_MULTIBAND4_ATTACK, "Attack").depth(3).declareAvailable(is_new)
        .hook(clear_flags<kAttackLimited | kAttackManual>, kDeclareOnly),
    heading_row(ID_MULTIBAND4_ATTACK, "Attack").style(7).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kAttackFamily),
    page_row(ID_SUBLEVEL_MULTIBAND4_RELEASE, "Release").depth(3).declareAvailable(is_new)
        .hook(clear_flags<kReleaseLimited | kReleaseManual>, kDeclareOnly),
    heading_row(ID_MULTIBAND4_RELEASE, "Release").style(10).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kReleaseFamily),
    // Dynamic speeds and the release gate.
    page_row(ID_SUBLEVEL_MULTIBAND4_DYNAMIC, "Dynamic speeds").depth(3).declareAvailable(is_new)
        .hook(clear_flags<kDynamic>, kDeclareOnly),
    heading_row(ID_MULTIBAND4_DYNAMIC, "Dynamic").style(5).webThird(54).declareEnabled(new_type_ok)
        .hook(restyle<2>, kDeclareOnly),
    heading_row(ID_OPEN_DYNAMIC_COMPRESSOR, "Dynamic compressor").declareEnabled(type3),
    row_of(RowClass::Family, -1).family(&kDynamicFamily),
    page_row(ID_SUBLEVEL_MULTIBAND4_GATE, "Release Gate", "Gate").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_GATE, "Release Gate").style(10).webThird(54).hook(restyle<2>, kDeclareOnly),
    heading_row(ID_MULTIBAND4_MOVE_TO_TARGET, "Move to target on silence").declareEnabled(is_new)
        .hook(clear_flags<kGate>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kGateFamily),
    // Levels, limit / clip and detection.
    page_row(ID_SUBLEVEL_MULTIBAND4_LEVELS, "Levels").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_LEVELS, "Levels").style(7).webThird(54).hook(restyle<6>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kLevelsNewFamily),
    page_row(ID_SUBLEVEL_MULTIBAND4_LIMIT, "Limit / Clip").depth(3).declareAvailable(is_new),
    heading_row(ID_OPEN_MULTIBAND4_LIMIT, "Limit"),
    heading_row(ID_MULTIBAND4_LIMIT, "Limiters and clippers").style(5).webThird(54).hook(restyle<4>, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND4_CLIP, "Clipping"),
    row_of(RowClass::Family, -1).family(&kLimitFamily),
    page_row(ID_SUBLEVEL_MULTIBAND4_SOUND, "Detection").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_SOUND, "Detection").style(11).webThird(54).hook(restyle<4>, kDeclareOnly),
    heading_row(ID_MULTIBAND4_CHANNELS, "Channels"),
    heading_row(ID_SUBLEVEL_MULTIBAND4_SIDECHAIN, "Side chain").hook(clear_flags<kPeakShown>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kSoundFamily),
    // Behavior and level drops; the final enabling pass follows the last level-drop meter.
    page_row(ID_SUBLEVEL_MULTIBAND4_BEHAVIOR, "Behavior").depth(3).declareAvailable(is_new)
        .hook(clear_flags<kRealRms>, kPasses34),
    heading_row(ID_SUBLEVEL_MULTIBAND4_RATIO, "Ratio"),
    heading_row(ID_SUBLEVEL_MULTIBAND4_HOLD, "Gating"),
    heading_row(ID_MULTIBAND4_BEHAVIOR, "Behavior").style(6).webThird(54).hook(restyle<7>, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND3_LINKING2, "Channel linking"),
    heading_row(ID_OPEN_MULTIBAND3_WINDOW, "Window"),
    row_of(RowClass::Family, -1).family(&kBehaviorNewFamily),
    page_row(ID_SUBLEVEL_MULTIBAND4_SDR, "Level drops").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_SDR, "Level drops").style(7).declareAvailable(is_new),
    heading_row(ID_SUBLEVEL_MULTIBAND4_SDR_MORE, "Sudden Drop Protection settings").declareEnabled(is_new)
        .hook(clear_flags<kDrop>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kDropsFamily),
    // Bands, spectral balance and band coupling.
    page_row(ID_SUBLEVEL_MULTIBAND3_BANDS, "Bands").depth(3),
    heading_row(ID_MULTIBAND3_MAIN_BANDS_DETAILS, "Bands").style(5),
    heading_row(ID_MULTIBAND3_MAIN_BANDS_DETAILS2, "Bands"),
    heading_row(ID_MULTIBAND3_MAIN_BANDS_DETAILS3, "Band frequencies"),
    heading_row(PARAM_MULTIBAND3_slope_left, "Left slope"),
    heading_row(PARAM_MULTIBAND3_slope_right, "Right slope"),
    row_of(RowClass::Family, -1).family(&kBandRowsFamily),
    heading_row(ID_MULTIBAND3_MAIN_BANDS_GRAPH, "Graph").style(4),
    // The band graph of the compressor's bands, with the signal before and after it behind them.
    row_of(RowClass::MbBands, ID_MULTIBAND3_GRAPH).second(history_aux_ring<HistoryAux::kMultibandSlot>)
        .thirdObject(history_aux_ring<HistoryAux::kMultibandSlot + 1>)
        .source(chain_multiband<&ChainBlocks::multibandCompressor1>).post(kPostTrackBypass)
        .declareEnabled(bands_above_one).web(400, 450),
    page_row(ID_SUBLEVEL_MULTIBAND4_SPECTRALBALANCE, "Spectral Balance").depth(3).declareAvailable(is_new),
    heading_row(ID_MULTIBAND4_MAIN_SPECTRALBALANCE, "Spectral Balance Compensation").style(5).webThird(54),
    heading_row(ID_MULTIBAND4_MAIN_SPECTRALBALANCE2, "Spectral Balance Compensation")
        .hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kSpectralBalanceFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_BANDCOUPLING, "Band coupling").depth(3),
    heading_row(ID_MULTIBAND3_MAIN_BANDCOUPLING_DETAILS, "Band coupling matrix").style(12).webThird(54)
        .hook(matrix_heading_declared, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kCouplingFamily),
    // The old type's detection and non-standard tweaks.
    page_row(ID_SUBLEVEL_MULTIBAND3_DETECTION, "Detection").depth(3).declareAvailable(is_old),
    heading_row(ID_MULTIBAND3_MAIN_BANDS_DETECTION, "Level detection").style(7).webThird(54),
    row_of(RowClass::Family, -1).family(&kDetectionOldFamily),
    page_row(ID_SUBLEVEL_MULTIBAND3_TRADITIONAL, "Non-standard tweaks").depth(3).declareAvailable(is_old),
    heading_row(ID_OPEN_MULTIBAND3_TRADITIONAL, "Non-standard tweaks").style(6).webThird(54),
    heading_row(ID_OPEN_MULTIBAND4_MORE_DETECTION_COMPATIBILITY, "Non-standard tweaks")
        .declareEnabled(is_old),
    row_of(RowClass::Family, -1).family(&kTweaksFamily),
};


// The section's rows as walked: its families replaced by their walked copies.
struct WalkedFamily {
    // The address found in kRows. It is compared, not followed.
    const RowFamily* declared;
    // The copy put in its place, whose rows carry the conditions and hook modes for the passes.
    const RowFamily* walked;
};
// Each family used in kRows needs an entry. One that is left out would still be walked, but by its
// declared rows: without shown conditions, without hooks in the passes and without the count
// around writes to the band records.
const WalkedFamily kWalkedFamilies[] = {
    {&kOverviewFamily, &kOverviewFamilyWalked},
    {&kSpeedsFamily, &kSpeedsFamilyWalked},
    {&kLevelsFamily, &kLevelsFamilyWalked},
    {&kBehaviorOldFamily, &kBehaviorOldFamilyWalked},
    {&kBurstFamily, &kBurstFamilyWalked},
    {&kAttackFamily, &kAttackFamilyWalked},
    {&kReleaseFamily, &kReleaseFamilyWalked},
    {&kDynamicFamily, &kDynamicFamilyWalked},
    {&kGateFamily, &kGateFamilyWalked},
    {&kLevelsNewFamily, &kLevelsNewFamilyWalked},
    {&kLimitFamily, &kLimitFamilyWalked},
    {&kSoundFamily, &kSoundFamilyWalked},
    {&kBehaviorNewFamily, &kBehaviorNewFamilyWalked},
    {&kDropsFamily, &kDropsFamilyWalked},
    {&kBandRowsFamily, &kBandRowsFamilyWalked},
    {&kSpectralBalanceFamily, &kSpectralBalanceFamilyWalked},
    {&kCouplingFamily, &kCouplingFamilyWalked},
    {&kDetectionOldFamily, &kDetectionOldFamilyWalked},
    {&kTweaksFamily, &kTweaksFamilyWalked}};
const auto kRowsWalked = [] {
    // Treats the rows of the top level, the family entries among them. The rows inside the
    // families are not reached this way; they were converted above, family by family.
    auto rows = for_passes(kRows);
    // Swaps each declared family for its copy. No walked family is the declared one of another
    // entry, so going on after a match cannot replace a row twice.
    for (SectionRow& r : rows)
        for (const WalkedFamily& f : kWalkedFamilies)
            if (r.family == f.declared) r.family = f.walked;
    return rows;
}();
constexpr RowSpan kSpans[] = {row_span(kRows)};
// Checked while compiling, and therefore on the declared rows: kRowsWalked does not have its
// contents until the program starts.
static_assert(section_rows_sound(kSpans));

}  // namespace

float drop_speedup_factor(float adjustment, float slowdown, float speedup) {
    // The part of the adjustment above 1 is scaled by the slowdown and by the relative speedup,
    // then 1 is added back. An adjustment of 1, a slowdown of 0 or a speedup of 0 each give
    // exactly 1, no change. An adjustment of 4 with a slowdown of 1 and a speedup of 0.5 gives
    // 2.5.
    return (adjustment - 1.0f) * slowdown * speedup + 1.0f;
}

// Hands out the walked rows, which are filled in at start-up just above. Code that runs during the
// start-up initialization of another source file could still find them empty.
const SectionTable kMultiband1Table = section_table("multiband compressor 1", kRowsWalked);

const SectionRow* multiband1_row(int32_t id) {
    // Looks in the declared tables, so the row found shows the declaration: it lacks the
    // conditions, hook modes and counts that for_passes adds. The pointer stays valid for the life
    // of the program.
    for (const SectionRow& row : kRows) {
        // A family entry is not compared itself, so a search for -1 does not return one; its
        // member rows are searched instead.
        if (row.cls != RowClass::Family) {
            if (row.id == id) return &row;
            continue;
        }
        // A member row holds the identifier of the first band. The identifier of a later band is
        // not converted and gives no match here, so callers have to ask with the first one.
        for (int m = 0; m < row.family->rowCount; ++m)
            if (row.family->rows[m].id == id) return &row.family->rows[m];
    }
    // An identifier that is in neither the list nor its families gives null.
    return nullptr;
}
