// The processing builder's AGC page as rows: the AGC's type and switch, both band counts, the
// levels, speech detection, the matrix stereo modes of both AGC generations, the attack, sudden
// jump, release, gate and dynamic attack/release settings of the current AGC, the legacy AGC's
// level meters, detection, ratio and the compatibility switches. Both generations' items are
// always declared (their keys stay in settings files); the type selected at start-up decides
// which are available. Settings both generations read live in the AGC's core record; the
// legacy AGC's own in its multiband record, the current AGC's in its section and in the
// compressor record of its main band. The current AGC's "Band behavior" and "Bands" pages follow.
#include <algorithm>
#include <atomic>
#include <iterator>

#include "dsp/agc/agc_settings.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/agc_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// Handed to the depth 2 page row through in(). The "Band behavior" and "Bands" page rows sit at
// depth 3 and name no record themselves, so a change of these two names is made at one row.
const ParamNames kAgcSection = section_record("AGC", "Pre Compressor");


// Flags and counts of the builder's context that the AGC page sets before its rows read them.
constexpr uint32_t kAgc1 = kBuildAgc1;
constexpr uint32_t kAgc2 = kBuildAgc2;
// Set by dynamic_speed_declared and read by agc2_dynamic while the rows are being declared. The
// later passes do not refresh it; there dynamic_available asks the item itself. Code that runs
// after declaration must not use this bit to judge a value the user may since have changed.
constexpr uint32_t kDynamicSpeed = 1u << 10;  // the dynamic speed adjustment is not "off"
// Set by flat_tops_declared and read by agc2_flat_top during declaration. Like kDynamicSpeed it is
// a snapshot: the later passes use flat_top_shown and flat_top_enabled, which read the switch
// again.
constexpr uint32_t kFlatTops = 1u << 11;      // the current AGC's "Flat band tops" switch is on
// Passes 3 and 4: the dynamic speed adjustment or the main band's attack or release time changed
// since the last look (the relative overrides print the speeds they give).
constexpr uint32_t kSpeedsChanged = 1u << 21;
// An index into counts[], not a number of bands: counts[kAgc1Bands] holds what
// legacy_bands_declared read from the settings.
constexpr int kAgc1Bands = kBuildAgc1Bands;
// Also an index. The greatest number of bands the current AGC can have is kAgc2BandCount, which is
// 4. Both are plain int constants, so mixing them up compiles without complaint and reads the
// wrong slot.
constexpr int kAgc2Bands = 1;                // counts[]: the current AGC's band count


// Engine fields: the core record both generations read, the legacy AGC's record, the current
// AGC's section and the compressor record of its main band (band 1).
using agc_core_record = settings_record<&AudioSubchainSettings::agcCore>;
using legacy_agc_record = settings_record<&AudioSubchainSettings::agcMultiband>;
using agc2_section_record = settings_record<&AudioSubchainSettings::dualbandAgc>;

// ---- declare-time conditions ----

constexpr bool agc2_bands_above_one(const BuildContext& c, int, int) {
    // The type flag is tested beside the count because current_bands_declared stores the current
    // AGC's count whatever type is selected. With the legacy AGC selected and a stored count of 3,
    // the count alone would say yes; the flag makes the answer no.
    return c.Flag(kAgc2) && c.counts[kAgc2Bands] > 1;
}
// kDynamicSpeed gets its value when the maximum adjustment row is declared, so the rows that use
// this condition (the two thresholds, the two overrides and the immediate attack switch) must stay
// below that row in kAgcRows. Moved above it, they would be judged by a bit not yet set for this
// tree.
constexpr bool agc2_dynamic(const BuildContext& c, int, int) { return c.Flag(kAgc2) && c.Flag(kDynamicSpeed); }
// Gives the state at declaration and nothing more. The rows here that use it also carry an
// enabledWhen or availableWhen condition, and the later passes evaluate that one. The wideband
// meter, for instance, starts disabled and is then ruled by wide_meter_enabled.
constexpr bool never(const BuildContext&, int, int) { return false; }
// The current AGC's band k is in use (with the current AGC selected); it has a band above it; its
// flat top counts.
constexpr bool agc2_band(const BuildContext& c, int k, int) { return c.Flag(kAgc2) && k < c.counts[kAgc2Bands]; }
// Meant for a band that has a neighbour above it, so the topmost band in use is left out. With a
// count of 3, k = 0 and 1 pass and k = 2 fails; with a count of 1 nothing passes.
// right_slope_enabled is the same test for the later passes, and the two must agree.
constexpr bool agc2_band_before_last(const BuildContext& c, int k, int j) {
    return agc2_band(c, k, j) && k < c.counts[kAgc2Bands] - 1;
}
// Needs the "Flat band tops" switch to be declared before the band family, since
// flat_tops_declared sets the flag this reads. In kAgcRows the switch row therefore stands above
// the family row.
constexpr bool agc2_flat_top(const BuildContext& c, int k, int j) { return agc2_band(c, k, j) && c.Flag(kFlatTops); }
// Tests the count alone and does not ask for the type. graph_enabled does exactly the same in the
// later passes, so a change to one has to be made to the other, or the graph's state would differ
// between declaration and the first pass.
constexpr bool agc2_graph(const BuildContext& c, int, int) { return c.counts[kAgc2Bands] > 1; }
// The legacy meters: the band count and last band they show (the legacy AGC's count, or the
// current AGC's while it is selected). The wideband meter needs the AGC block's stereo-band
// state, which the engine does not report: it stays disabled.
constexpr int meter_bands(const BuildContext& c) {
    // Not legacy means current here: a type that is neither 1 nor 2 leaves both flags clear and
    // takes the current AGC's count. meter_terms falls through to the current AGC in the same way.
    return c.Flag(kAgc1) ? c.counts[kAgc1Bands] : c.counts[kAgc2Bands];
}
constexpr int meter_last_band(const BuildContext& c) {
    // The two generations number their last meter differently. The legacy AGC's last meter is its
    // count less one, so 3 bands end at meter 2; the current AGC's is the count itself, so 3 bands
    // end at meter 3.
    return c.Flag(kAgc1) ? c.counts[kAgc1Bands] - 1 : c.counts[kAgc2Bands];
}
// A single band has no use for this meter in either generation, so it starts at two bands. It is
// the declaration's counterpart of meter1_enabled.
constexpr bool meter_1(const BuildContext& c, int, int) { return meter_bands(c) > 1; }
// The current AGC uses this meter with any band count, the legacy AGC from three bands on. For the
// legacy AGC, 2 bands give meter 1 alone and 3 bands give meters 1 and 2. With the current AGC, 1
// band gives meter 2 alone and 2 bands give meters 1 and 2.
constexpr bool meter_2(const BuildContext& c, int, int) { return !c.Flag(kAgc1) || meter_bands(c) > 2; }
// The legacy band options stop at 3, which makes the last band 2, so this meter and the next stay
// off for the legacy AGC. With the current AGC a count of 3 turns this one on and a count of 4
// turns both on.
constexpr bool meter_3(const BuildContext& c, int, int) { return meter_last_band(c) > 2; }
constexpr bool meter_4(const BuildContext& c, int, int) { return meter_last_band(c) > 3; }

// ---- declare-mode hooks ----

// The AGC type (kept for old settings), counted as loaded at 1 (the legacy AGC); its value
// selects the generation whose items are available.
void agc_type_declared(ParSet& set, Param& item, int, int) {
    // Done before the value is read on the next line, so that the flags below are taken from the
    // item after its loaded value has been registered.
    static_cast<PEnum&>(item).SetLoadedValue(1);
    const int64_t type = get_current_int_value(&item);
    // Both flags are written whether true or false, so building a tree again with another type
    // clears the flag of the earlier one. A value that is neither 1 nor 2 leaves both clear. The
    // row with this hook has to come before the rows whose declare conditions ask for the
    // generation.
    set.build.SetFlag(kAgc1, type == 1);
    set.build.SetFlag(kAgc2, type == 2);
}
void legacy_bands_declared(ParSet& set, Param& item, int, int) {
    // Stored as read, without a clamp; the row's options offer 1 to 3. The meter conditions rely
    // on this count, so the row stands above the meter rows in kAgcRows.
    set.build.counts[kAgc1Bands] = static_cast<int32_t>(get_current_int_value(&item));
}
// The current AGC's band count is also the count its block runs with, set before audio starts.
void current_bands_declared(ParSet& set, Param& item, int, int) {
    // The row runs this hook in passes 3 and 4 as well as at declaration, so a changed band count
    // reaches both the build context and the engine again without a new tree.
    const int32_t n = static_cast<int32_t>(get_current_int_value(&item));
    set.build.counts[kAgc2Bands] = n;
    // The engine or its settings may be absent, and then just the build context is updated. The
    // engine's copy is clamped to 1 to 4 while counts[] keeps the value as read: a stored 9 gives
    // the engine 4. The relaxed atomic store makes the single number whole for a concurrent atomic
    // reader, but it orders no other data, so nothing else may be assumed visible along with it.
    if (Common* engine = set.GetEngine(); engine && engine->settings)
        std::atomic_ref<int32_t>(engine->settings->dualbandAgc.Bands).store(std::clamp(n, 1, 4),
            std::memory_order_relaxed);
}
void attack_speedup_declared(ParSet& set, Param& item, int k, int n) {
    // The special value is registered before the loaded value is set, so the item already knows
    // its "off" value at 0 when that same 0 is recorded as loaded.
    low_special<kOff, 0.0f>(set, item, k, n);
    static_cast<PFloat&>(item).SetLoadedValue(0.0f);
}
// Shown only while sudden jump protection is on (and the current AGC selected).
void jump_settings_declared(ParSet& set, Param& item, int, int) {
    // Reads the switch's current value, which is why the switch row comes before this heading. The
    // hook runs at declaration alone; in the later passes jump_more_available makes the same
    // decision from live values, and the two have to be kept alike.
    item.SetAvailable(set.build.Flag(kAgc2) && current_on(set, PARAM_AGC2_sudden_jump_protection_on));
}
// A level that never starts below another: raised to it when the tree is built.
void raise_to(ParSet& set, Param& item, int32_t floorId) {
    // The floor is read through its identifier from the current settings, so the item that
    // supplies it should be declared, with its value loaded, before the item being raised. Both
    // uses in this page follow that order.
    const float own = get_current_float_value(&item), floor = current_float(set, floorId);
    // Written as "not greater" so that a NaN, which compares false, is replaced by the floor as
    // well. With a floor of 9, an own value of 6 becomes 9 and an own value of 12 stays. Equal
    // values are written again with the same number. The cast requires the item to be a PFloat.
    if (!(own > floor)) static_cast<PFloat&>(item).SetValue(floor);
}
void full_threshold_declared(ParSet& set, Param& item, int, int) {
    // Runs in passes 3 and 4 too, so raising the minimum threshold later pulls the full threshold
    // up with it. From minimum 4 and full 10, moving the minimum to 12 makes both 12; moving it
    // back to 4 leaves the full threshold at 12, because nothing here lowers it or remembers the
    // earlier value.
    raise_to(set, item, PARAM_AGC2_sudden_jump_minimum_detection_threshold);
}
void gate_declared(ParSet& set, Param& item, int k, int n) {
    low_special<kOff, 0.3f>(set, item, k, n);
    // Keeps the slowdown level from lying below the freeze level. The freeze row is declared just
    // before this one, so its value is there to compare with. The adjustment repeats in passes 3
    // and 4, because the user can move the freeze level at any time.
    raise_to(set, item, PARAM_AGC2_gate_threshold_hard);
}
void dynamic_speed_declared(ParSet& set, Param& item, int mode, int n) {
    low_special<kOff, 1.0f>(set, item, mode, n);
    // Declaration and the later passes do different work here. At declaration the tree needs to
    // know whether an adjustment is in force, so that the rows after this one can be made
    // available. The early return keeps the change polling out of declaration, so kSpeedsChanged
    // is not touched there.
    if (mode == kWalkDeclare) {
        set.build.SetFlag(kDynamicSpeed, static_cast<PFloat&>(item).IsRegularValue());
        return;
    }
    bool changed = false;
    // TakeChanged stands first in the "or" on purpose. Written as "changed || p->TakeChanged(30)",
    // the loop would stop asking after the first hit, and the change of a later item would stay
    // pending and cause another redraw in a later pass. An item that GetParam does not find is
    // skipped.
    for (int32_t id : {PARAM_AGC2_dynamicattackrelease_dynamic_speed_change, PARAM_AGC2_downspeed, PARAM_AGC2_upspeed})
        if (Param* p = set.GetParam(id)) changed = p->TakeChanged(30) || changed;
    // Written in both cases, so a change noted in one pass is gone in the next. The override rows
    // follow this row and read the flag within the same pass; placed above it, they would see the
    // answer of the pass before.
    set.build.SetFlag(kSpeedsChanged, changed);
}
// The relative overrides print the speeds they give: redrawn when a speed changed.
void relative_override(ParSet& set, Param& item, int mode, int n) {
    low_special<kNone, 0.0f>(set, item, mode, n);
    // The overrides' own values have not changed, but their text contains speeds worked out from
    // other items, so without this mark the old speeds would stay on screen. Declaration is left
    // out because kSpeedsChanged is filled in the later passes alone.
    if (mode != kWalkDeclare && set.build.Flag(kSpeedsChanged)) item.MarkChanged(-1, 1);
}
// The last compatibility switch; then the "Compatibility" heading is shown when one of the
// switches before it is visible and shown despite its deprecation (not at its default, or
// deprecated items shown).
void last_compatibility_declared(ParSet& set, Param& item, int k, int n) {
    // This hook sits on the last switch so that, when the heading is decided below, the switches
    // it looks at have already been handled in the same walk. A compatibility switch added after
    // this row would be judged too late; it belongs above this row, with its identifier in the
    // list below.
    switch_loaded_at<true>(set, item, k, n);
    Param* heading = set.FindDeclared(ID_OPEN_AGC2_SPEEDUP);
    // Without a declared heading there is nothing to show or hide. The switch itself has already
    // been set up by then, so leaving here loses nothing.
    if (!heading) return;
    bool shown = false;
    // The switch that carries this hook is not in the list, so it does not bring up the heading by
    // itself. The remaining five compatibility switches are.
    for (int32_t id : {PARAM_AGC2_no_symmetry, PARAM_AGC2_allow_SPEEDUP, PARAM_AGC2_symmetric_release_threshold_autopow2,
                       PARAM_AGC2_agc_band_link_legacy_mode, PARAM_AGC2_legacy_window_sjp}) {
        Param* p = set.FindDeclared(id);
        // Both tests are needed. A switch may be invisible because the other generation is
        // selected, or visible in principle but held back as deprecated; in either case it must
        // not bring up a heading with nothing under it.
        if (p && p->visible.load() && p->IsShownDespiteDeprecation(-1)) {
            shown = true;
            break;
        }
    }
    // Called with false as well as true, so the heading goes away again when the last qualifying
    // switch is put back to its default in passes 3 and 4.
    heading->SetVisible(shown);
}

void flat_tops_declared(ParSet& set, Param& item, int, int) {
    // Runs at declaration alone, to start the flat-top items of the bands in the right state.
    // Switching flat tops later does not change the flag.
    set.build.SetFlag(kFlatTops, get_current_bool_value(&item));
}

// The current AGC's bands: their identifiers, numbered band by band as the settings files and
// web pages know them (the fourth band's follow none of the first three's steps).
constexpr int kAgc2BandCount = 4;
// The index is the band's place in the layout, from the lowest up. The fourth identifier, 7412,
// does not continue 6642 to 6644, so an identifier must be looked up here and cannot be worked out
// as the first one plus the band.
constexpr int32_t kAgc2Frequencies[kAgc2BandCount] = {PARAM_AGC2_Freq_band0, PARAM_AGC2_Freq_band1,
                                                      PARAM_AGC2_Freq_band2, PARAM_AGC2_Freq_band3};
constexpr int32_t kAgc2FrequencyTexts[kAgc2BandCount] = {PARAM_AGC2_Label_band0, PARAM_AGC2_Label_band1,
                                                         PARAM_AGC2_Label_band2, PARAM_AGC2_Label_band3};
// Band 0 has no left slope, band 3 no right slope.
constexpr int32_t kAgc2LeftSlopes[kAgc2BandCount] = {ID_NONE, PARAM_AGC2_steepness_left_band1,
                                                     PARAM_AGC2_steepness_left_band2, PARAM_AGC2_steepness_left_band3};
// The ID_NONE entries mark the outer edges, where there is no neighbour to slope to. The family
// rows skip them, the left slopes with firstK(1) and the right slopes with lastK(2). Those limits
// and the empty entries have to be changed together.
constexpr int32_t kAgc2RightSlopes[kAgc2BandCount] = {PARAM_AGC2_steepness_right_band0,
                                                      PARAM_AGC2_steepness_right_band1,
                                                      PARAM_AGC2_steepness_right_band2, ID_NONE};
constexpr int32_t kAgc2FlatTops[kAgc2BandCount] = {PARAM_AGC2_wavessquaredvalue_band0,
                                                   PARAM_AGC2_wavessquaredvalue_band1,
                                                   PARAM_AGC2_wavessquaredvalue_band2,
                                                   PARAM_AGC2_wavessquaredvalue_band3};
// The identifiers are fixed at compile time because stored settings and pages refer to them by
// number. If the enumeration is reordered, the build stops here instead of silently pointing a
// setting at another item.
static_assert(PARAM_AGC2_Freq_band0 == 6642 && PARAM_AGC2_Freq_band1 == 6643 && PARAM_AGC2_Freq_band2 == 6644 &&
              PARAM_AGC2_Freq_band3 == 7412);
static_assert(PARAM_AGC2_Label_band0 == 13504 && PARAM_AGC2_Label_band1 == 13505 &&
              PARAM_AGC2_Label_band2 == 13506 && PARAM_AGC2_Label_band3 == 13507);
static_assert(PARAM_AGC2_steepness_left_band1 == 6646 && PARAM_AGC2_steepness_left_band2 == 6647 &&
              PARAM_AGC2_steepness_left_band3 == 7415);
static_assert(PARAM_AGC2_steepness_right_band0 == 6648 && PARAM_AGC2_steepness_right_band1 == 6649 &&
              PARAM_AGC2_steepness_right_band2 == 6650);
static_assert(PARAM_AGC2_wavessquaredvalue_band0 == 6662 && PARAM_AGC2_wavessquaredvalue_band1 == 6663 &&
              PARAM_AGC2_wavessquaredvalue_band2 == 6664 && PARAM_AGC2_wavessquaredvalue_band3 == 7421);

// A band's frequency text: its frequency as declared.
void agc2_frequency_text(ParSet& set, Param& item, int, int number) {
    // This hook gets the band's number counted from one, hence the subtraction: number 1 reads
    // entry 0. A zero would index before the array. The frequency row comes before the text row in
    // the family, so the frequency is in place when the text is made.
    const float f = current_float(set, kAgc2Frequencies[number - 1]);
    // The value is passed by address and formatted without decimals, so 149.6 is displayed as "150
    // Hz". This changes just the text; the frequency item keeps its exact value.
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat("%.0f Hz", &f));
}

// The numbers 1 and 2 are the ones agc_type_declared, type1 and type2 compare with. Giving an
// option another number would make existing settings select a different generation or none at all.
const EnumOption kAgcTypeOptions[] = {{1, "AGC 1", "Legacy AGC"}, {2, "AGC 2", "Current AGC"}};
// The row passes the number of entries by hand, 3 here and 4 for the current AGC. An entry added
// to either list stays unused until the count in its row is raised too.
const EnumOption kLegacyBandOptions[] = {{1, "1", "1"}, {2, "2", "2"}, {3, "3", "3"}};
const EnumOption kCurrentBandOptions[] = {{1, "1", "1"}, {2, "2", "2"}, {3, "3", "3"}, {4, "4", "4"}};

// Named arrays, because the meter rows pass them as template arguments to meter_record and a
// string literal cannot be used directly for a pointer or reference template parameter. A meter
// row uses the same name twice, with true for its second source and false for its first, so both
// must be changed together.
constexpr char kPreMeter[] = "ID_Agc_OutBarX_Pre";
constexpr char kMeter1[] = "ID_Agc_OutBarX_1";
constexpr char kMeter2[] = "ID_Agc_OutBarX_2";
constexpr char kMeter3[] = "ID_Agc_OutBarX_3";
constexpr char kMeter4[] = "ID_Agc_OutBarX_4";
constexpr char kWideMeter[] = "ID_Agc_OutBar_S";
constexpr char kBassMeter[] = "ID_Agc_OutBar_Bass";
constexpr char kHighMeter[] = "ID_Agc_OutBar_High";

// A level meter of the legacy AGC: its two level sources, the scale, the style (9 a band, 33 the
// wideband level) and the last int 4.

// ---- the current AGC's "Band behavior" page ----

// Band 0 (bass) needs a second band, band 1 (main) one; bands 2 and 3 are agc2_band.
constexpr bool agc2_bass(const BuildContext& c, int, int) { return agc2_band(c, 1, 0); }
// Passing 0 asks for a count of at least 1, and agc2_bass passes 1 to ask for at least 2. These
// arguments are counts to be met, not the band's own index: the main band is number 1 in the
// engine's arrays, yet it is the one in use when there is a single band.
constexpr bool agc2_main(const BuildContext& c, int, int) { return agc2_band(c, 0, 0); }

// Per band 0 to 3: the attack and release times and the speed limits shown against them.
constexpr int32_t kAgc2Attacks[kAgc2BandCount] = {PARAM_AGC2BASS_downspeed, PARAM_AGC2_downspeed,
                                                  PARAM_AGC2_downspeed2, PARAM_AGC2_downspeed3};
// Indexed by the band's role: 0 bass, 1 main, 2 and 3 the extra bands. The array serves two
// purposes, giving the family its identifiers for k = 2 and 3 and letting release_limit_declared
// find the time that belongs to a limit. The entries for 0 and 1 are needed for the second.
constexpr int32_t kAgc2Releases[kAgc2BandCount] = {PARAM_AGC2BASS_upspeed, PARAM_AGC2_upspeed, PARAM_AGC2_upspeed2,
                                                   PARAM_AGC2_upspeed3};
// The position in this array links a speed limit to its attack time, since attack_limit_declared
// looks up the index here and uses it in kAgc2Attacks. Entries out of step would scale a limit by
// another band's time without any compile error.
constexpr int32_t kAgc2MaxAttacks[kAgc2BandCount] = {
    PARAM_AGC2BASS_attackSpeedThreshold, PARAM_AGC2_attackSpeedThreshold, PARAM_AGC2_attackSpeedThreshold2,
    PARAM_AGC2_attackSpeedThreshold3};
constexpr int32_t kAgc2MaxReleases[kAgc2BandCount] = {
    PARAM_AGC2BASS_releaseSpeedThreshold, PARAM_AGC2_releaseSpeedThreshold, PARAM_AGC2_releaseSpeedThreshold2,
    PARAM_AGC2_releaseSpeedThreshold3};
// Bands 2 and 3 of the families below (the entries of bands 0 and 1 are never declared).
constexpr int32_t kAgc2Thresholds[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_DualbandVol2,
                                                     PARAM_AGC2_DualbandVol3};
// The bass and main monitors have rows of their own in kAgcRows, so their places are left empty
// here. kBandMonitors lists all four and is the one to use for finding an item's band.
constexpr int32_t kAgc2Monitors[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_monitor_band2,
                                                   PARAM_AGC2_monitor_band3};
constexpr int32_t kAgc2Windows[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_Dualband_Window_band2,
                                                  PARAM_Dualband_Window_band3};
constexpr int32_t kAgc2HalfLives[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_window_inside_halflife_band2,
                                                    PARAM_AGC2_window_inside_halflife_band3};
constexpr int32_t kAgc2RiseLimits[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_window_inside_maxup_band2,
                                                     PARAM_AGC2_window_inside_maxup_band3};
constexpr int32_t kAgc2FallLimits[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_window_inside_maxdown_band2,
                                                     PARAM_AGC2_window_inside_maxdown_band3};
constexpr int32_t kAgc2MatrixThresholds[kAgc2BandCount] = {ID_NONE, ID_NONE,
                                                           PARAM_AGC2BASS_matrix_threshold_relative_band2,
                                                           PARAM_AGC2BASS_matrix_threshold_relative_band3};
constexpr int32_t kAgc2ChannelLinks[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_channel_linking_band2,
                                                       PARAM_AGC2_channel_linking_band3};
constexpr int32_t kAgc2LinksAbove[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2BASS_link_max_all_high_band2,
                                                     PARAM_AGC2BASS_link_max_all_high_band3};
constexpr int32_t kAgc2LinksBelow[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2BASS_link_min_all_high_band2,
                                                     PARAM_AGC2BASS_link_min_all_high_band3};
constexpr int32_t kAgc2DropSwitches[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_sudden_drop_protection_band2,
                                                       PARAM_AGC2_sudden_drop_protection_band3};
constexpr int32_t kAgc2DropThresholds[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_sdp_threshold_band2,
                                                         PARAM_AGC2_sdp_threshold_band3};
constexpr int32_t kAgc2DropSpeedups[kAgc2BandCount] = {ID_NONE, ID_NONE, PARAM_AGC2_sdp_speedup_band2,
                                                       PARAM_AGC2_sdp_speedup_band3};
// As with the layout bands, these checks tie the extra bands' identifiers to their numbers. They
// also document that the pairs are not evenly placed: the monitors of bands 2 and 3 are 6653 and
// 7424.
static_assert(PARAM_AGC2_DualbandVol2 == 7427 && PARAM_AGC2_DualbandVol3 == 7428);
static_assert(PARAM_AGC2_downspeed2 == 7431 && PARAM_AGC2_downspeed3 == 7432);
static_assert(PARAM_AGC2_attackSpeedThreshold2 == 7435 && PARAM_AGC2_attackSpeedThreshold3 == 7436);
static_assert(PARAM_AGC2_upspeed2 == 7439 && PARAM_AGC2_upspeed3 == 7440);
static_assert(PARAM_AGC2_releaseSpeedThreshold2 == 7443 && PARAM_AGC2_releaseSpeedThreshold3 == 7444);
static_assert(PARAM_AGC2_monitor_band2 == 6653 && PARAM_AGC2_monitor_band3 == 7424);
static_assert(PARAM_Dualband_Window_band2 == 7447 && PARAM_Dualband_Window_band3 == 7448);
static_assert(PARAM_AGC2_window_inside_halflife_band2 == 7451 && PARAM_AGC2_window_inside_halflife_band3 == 7452);
static_assert(PARAM_AGC2_window_inside_maxup_band2 == 7455 && PARAM_AGC2_window_inside_maxup_band3 == 7456);
static_assert(PARAM_AGC2_window_inside_maxdown_band2 == 7459 && PARAM_AGC2_window_inside_maxdown_band3 == 7460);
static_assert(PARAM_AGC2BASS_matrix_threshold_relative_band2 == 8257 &&
              PARAM_AGC2BASS_matrix_threshold_relative_band3 == 8258);
static_assert(PARAM_AGC2_channel_linking_band2 == 7463 && PARAM_AGC2_channel_linking_band3 == 7464);
static_assert(PARAM_AGC2BASS_link_max_all_high_band2 == 7467 && PARAM_AGC2BASS_link_max_all_high_band3 == 7468);
static_assert(PARAM_AGC2BASS_link_min_all_high_band2 == 8013 && PARAM_AGC2BASS_link_min_all_high_band3 == 8014);
static_assert(PARAM_AGC2_sudden_drop_protection_band2 == 7736 && PARAM_AGC2_sudden_drop_protection_band3 == 7737);
static_assert(PARAM_AGC2_sdp_threshold_band2 == 7742 && PARAM_AGC2_sdp_threshold_band3 == 7743);
static_assert(PARAM_AGC2_sdp_speedup_band2 == 7748 && PARAM_AGC2_sdp_speedup_band3 == 7749);

// Taking the array by reference to its exact size means a list with another number of bands does
// not compile. The search is linear over four entries.
int agc2_band_of(const int32_t (&ids)[kAgc2BandCount], int32_t id) {
    for (int b = 0; b < kAgc2BandCount; ++b)
        if (ids[b] == id) return b;
    // Not found is reported as -1, unlike band_of, which answers 0. The callers test for a
    // negative result before indexing, and any new caller must do the same.
    return -1;
}
// A speed limit in dB/s is shown against its band's attack (release) time; the time keeps a
// floor so that no scale becomes infinite. Passes 3 and 4 follow the time.
void attack_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    // The item tells which band it is by its identifier, so one hook serves the spelled-out rows
    // of bands 0 and 1 and the family rows of bands 2 and 3 alike.
    const int b = agc2_band_of(kAgc2MaxAttacks, item.id);
    // The scale is 7500 divided by the attack value, so a short time gives a large scale: 1000
    // gives 7.5 and 100 gives 75. The attack range begins at 0, which would divide by zero; the
    // floor of 0.003 caps the scale at 2500000. The cast to double gives both arguments of
    // std::max the same type, which the template requires.
    if (b >= 0)
        f.SetDisplayScale(static_cast<float>(
            7500.0 / std::max(0.003, static_cast<double>(current_float(set, kAgc2Attacks[b])))));
    // Registered once at declaration, while the scale above is renewed in each walk that runs the
    // hook. The row's range goes up to 50, so the special value at 49 lies just inside its top
    // end.
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
}
void release_limit_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    const int b = agc2_band_of(kAgc2MaxReleases, item.id);
    // The same idea with the release numbers: a release of 1260 gives a scale of 1 and a release
    // of 2520 gives 0.5. The release range starts at 0.001, which is below the floor of 0.0018, so
    // the lowest settings share the largest scale of 700000.
    if (b >= 0)
        f.SetDisplayScale(static_cast<float>(
            1260.0 / std::max(0.0018, static_cast<double>(current_float(set, kAgc2Releases[b])))));
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
}
// After the main band's speeds: the relative speed overrides of the AGC page print the speeds
// they give from the main band's attack and release times and the dynamic adjustment.
void main_speeds_declared(ParSet& set, Param&, int, int) {
    // The overrides are declared on the AGC page, well before the main band's speeds on the "Band
    // behavior" page, so they cannot be linked from their own hooks. This runs from the main
    // band's monitor row, the first row after both speeds and their limits exist.
    PFloat* attack = find_declared_float(set, PARAM_AGC2_downspeed);
    PFloat* release = find_declared_float(set, PARAM_AGC2_upspeed);
    PFloat* adjustment = find_declared_float(set, PARAM_AGC2_dynamicattackrelease_dynamic_speed_change);
    // The factors 0.25 and 0.4 are the ones the attack and release rows give to display_scale.
    // They must stay equal, or an override would print times that differ from those shown at the
    // speeds themselves. The flag is true for the speedup and false for the slowdown.
    if (PFloat* f = find_declared_float(set, PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast))
        f->SetLinkedDisplay(attack, release, adjustment, true, 0.25f, 0.4f);
    if (PFloat* f = find_declared_float(set, PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_slow))
        f->SetLinkedDisplay(attack, release, adjustment, false, 0.25f, 0.4f);
}

// Binds a field of one fixed band in the section's bands array, with the band chosen at compile
// time. The spelled-out rows of bands 0 and 1 use it for their attack and release times; the extra
// bands get the same fields through band<> with the k of the family.
template <int Band, auto... P>
constexpr EngineFieldFn agc2_band_of_field = record_field_of<settings_part<&AudioSubchainSettings::dualbandAgc>,
&MultibandSection::bands, Band, P...>;
// The same for the compressors array, used here for the bass band as <0, ...>. The main band's
// rows reach theirs through compressor_of<1, ...>, so index 0 is bass and index 1 is main in the
// engine's array too.
template <int Band, auto... P>
constexpr EngineFieldFn agc2_compressor_of_field = record_field_of<settings_part<&AudioSubchainSettings::dualbandAgc>,
&MultibandSection::compressors, Band, P...>;
// The upper bands' own arrays of the section (k = 2, 3).
// The columns of each setting, shared by the bands.
constexpr RowPayload kThresholdColumns = {.decimals = 1, .minimum = 0.25, .maximum = 2, .resolution = 8, .curve = 1,
    .reference = 1, .multiplier = 1};
// The lower end is exactly 0, which is a legal attack. That is why attack_limit_declared needs a
// floor before it divides by this value.
constexpr RowPayload kAttackColumns = {.decimals = 0x11ffffff, .minimum = 0, .maximum = 8000, .resolution = 10000,
    .curve = 3};
constexpr RowPayload kReleaseColumns = {.decimals = 0x11ffffff, .minimum = 0.001, .maximum = 100000,
    .resolution = 1000000, .curve = 8};
constexpr RowPayload kMonitorColumns = {.style = 1, .flag = false};
// The lower end, 0, is also the value the window rows register as "off". half_life_shown depends
// on that: once the window is off, the settings inside it disappear.
constexpr RowPayload kWindowColumns = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1};
// The upper end of 100 has a second meaning in the shown conditions. window_limit_shown hides both
// speed limits above 99.999, so lowering this maximum would make that state unreachable.
constexpr RowPayload kHalfLifeColumns = {.decimals = 1, .minimum = 0.1, .maximum = 100, .resolution = 1000, .curve = 3};
// Shared by the rise and fall limits. The value is a ratio and 1 corresponds to 0 dB, so the range
// allows no negative limit.
constexpr RowPayload kWindowSpeedColumns = {.decimals = 1, .minimum = 1, .maximum = 64, .resolution = 1024, .curve = 3,
    .reference = 1, .multiplier = 1};
constexpr RowPayload kMatrixColumns = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 64, .curve = 1,
    .reference = 1, .multiplier = 1};
// The top of the range, 32, is the value the linking rows register as "none". If the maximum
// changes, the number in their high_special hook has to change with it.
constexpr RowPayload kLinkingColumns = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1};
// Mirrors kBelowColumns around the neutral ratio 1: this one runs from 0.25 up to 1, the other
// from 1 up to 4. Each pair of link rows registers the outer end as "off", 0.25 here and 4 there,
// so the two limits cannot cross each other.
constexpr RowPayload kAboveColumns = {.decimals = 1, .minimum = 0.25, .maximum = 1, .resolution = 256, .curve = 1,
    .reference = 1, .multiplier = 100};
constexpr RowPayload kBelowColumns = {.decimals = 1, .minimum = 1, .maximum = 4, .resolution = 256, .curve = 1,
    .reference = 1, .multiplier = 100};
constexpr RowPayload kDropColumns = {.style = 0, .flag = false};
// The ratio cannot exceed 1, so the threshold is at most 0 dB.
constexpr RowPayload kDropThresholdColumns = {.decimals = 1, .minimum = 0.0625, .maximum = 1, .resolution = 1,
    .curve = 1, .reference = 1, .multiplier = 1};
constexpr RowPayload kDropSpeedupColumns = {.decimals = 1, .minimum = 1, .maximum = 8, .resolution = 128, .curve = 1};

// ---- passes 3 and 4 ----
// The conditions read the current values and shown states of the items: T the AGC type, N1 the
// legacy band count, N2 the current AGC's band count, "AGC on" its switch shown and set, HD the
// Hear and Difference buttons. Every item without a shown condition of its own is shown while the AGC is on.
using front_rules::hear_buttons;
using front_rules::on;
using front_rules::shown;
using front_rules::value_float;
using front_rules::value_int;
using front_rules::value_on;

// Reads the item at the moment of the call, where the declare conditions use flags fixed while the
// tree was built. The conditions below therefore follow a change of type without a rebuild.
int64_t agc_type(ParSet& set) { return value_int(set, PARAM_Agc_Type12); }
bool type1(ParSet& set) { return agc_type(set) == 1; }
bool type2(ParSet& set) { return agc_type(set) == 2; }
int64_t legacy_bands(ParSet& set) { return value_int(set, PARAM_Dualband_UseTwoBands); }
int64_t current_bands(ParSet& set) { return value_int(set, PARAM_AGC2_UseTwoBands); }
// Stricter than reading the value: a switch that is set but not shown counts as off. Conditions
// built on this hide their items along with the switch. Where the stored value alone should
// decide, value_on is used.
bool agc_on(ParSet& set) { return on(set, PARAM_DualbandEnabled); }
// A regular value is one that is not a special value such as "off", "none" or "unlimited". An item
// that is hidden counts as having no usable value, which lets conditions be chained through
// several dependent items.
bool shown_regular(ParSet& set, int32_t id) { return shown(set, id) && front_rules::regular(set, id); }

// The fallback for rows without a shown condition; with_shown_fallback puts it in when the walked
// copies are made at the end. A row that should stay visible with the AGC off must therefore say
// so, as the "Pre-AGC & AGC" heading does with p_always.
bool p_agc_on(ParSet& set, Param&) { return agc_on(set); }
bool p_always(ParSet&, Param&) { return true; }
bool p_never(ParSet&, Param&) { return false; }
bool p_t1(ParSet& set, Param&) { return type1(set); }
bool p_t2(ParSet& set, Param&) { return type2(set); }
// Shown conditions usually add agc_on to the type, while the availability conditions p_t1 and p_t2
// test the type alone. Switching the AGC off thus hides its items but does not make them
// unavailable.
bool p_on_t1(ParSet& set, Param&) { return agc_on(set) && type1(set); }
bool p_on_t2(ParSet& set, Param&) { return agc_on(set) && type2(set); }
// The identifier is a template argument because the rows store plain conditions with no data
// attached. One template gives a separate function for each switch that controls other items.
template <int32_t Id>
bool p_on_is(ParSet& set, Param&) { return on(set, Id); }
// Used to chain the dynamic settings. The overrides need a regular maximum adjustment, and each
// movement threshold needs its own override shown and regular. Turning the adjustment off hides
// the overrides, and through them the thresholds.
template <int32_t Id>
bool p_shown_regular(ParSet& set, Param&) { return shown_regular(set, Id); }

bool switch_shown(ParSet& set, Param&) { return front_rules::hear_gate_at(set, 23); }
// Follows whether the main switch is shown, not whether it is on. With agc_on here, the heading
// would vanish when the user turns the AGC off, while the switch below it stays.
bool heading_shown(ParSet& set, Param&) { return shown(set, PARAM_DualbandEnabled); }
bool difference_shown(ParSet& set, Param&) { return agc_on(set) && hear_buttons(set); }
bool hear_shown(ParSet& set, Param&) { return hear_buttons(set); }
bool speech_shown(ParSet& set, Param&) { return agc_on(set) && on(set, PARAM_VoiceDetection_On); }
// The counterpart of agc2_bands_above_one in the later passes. The pair differs in its source,
// live values here and the build context there, but must give the same answer for the same
// settings.
bool levels_available(ParSet& set, Param&) { return type2(set) && current_bands(set) > 1; }
bool jump_more_available(ParSet& set, Param&) {
    return type2(set) && value_on(set, PARAM_AGC2_sudden_jump_protection_on);
}

// The level meters: C meters in use, D the last band shown, Pre the pre-AGC's meter; WB the
// wideband meter, while the AGC block tracks the wideband level.
struct MeterTerms {
    // Kept apart because the generations count differently: meter 1 depends on c, meters 3 and 4
    // on d. For the legacy AGC d is one less than c; for the current AGC they are equal.
    int64_t c, d;
    // These are separate because neither follows from c and d alone. The first depends on the
    // pre-AGC switch when the current AGC is selected, and the second depends on the generation.
    bool pre, two;
};
MeterTerms meter_terms(ParSet& set) {
    MeterTerms m{};
    if (type1(set)) {
        m.c = legacy_bands(set);
        // With 3 legacy bands c is 3 and d is 2, which turns on meters 1 and 2 and leaves 3 and 4
        // off. This is the arithmetic of meter_last_band and has to stay equal to it.
        m.d = m.c - 1;
        m.pre = true;
    } else {
        // With one band c and d are both 1, so meter 1 is off and meter 2 is the one in use. With
        // four bands both are 4 and meters 1 to 4 are all on.
        m.c = m.d = current_bands(set);
        m.pre = value_on(set, PARAM_DualbandEnabled_PRE);
    }
    // Worked out after both branches because it needs the final c. The type is asked again so that
    // the current AGC has this meter at any count.
    m.two = !type1(set) || m.c > 2;
    return m;
}
bool wideband_tracked(ParSet& set) {
    Common* engine = set.GetEngine();
    // No engine or no settings counts as not tracking, so the meter stays off in a tree built
    // without them. The flag is read with a relaxed load because the answer stands alone; no other
    // data is taken to be ready because of it.
    const bool tracking = engine && engine->settings &&
                          engine->settings->dualbandAgc.widebandTracking.load(std::memory_order_relaxed) != 0;
    // The legacy AGC needs three bands for this meter, the current AGC any number. The engine's
    // report is required in both cases, so the right type and count do not suffice while the
    // wideband level is not being tracked.
    return (legacy_bands(set) > 2 || type2(set)) && tracking;
}
// agc_on is left out here, unlike in the numbered meters: this level stays shown with the AGC
// switched off. For the current AGC it asks on(), so a hidden pre-AGC switch hides the meter,
// while the enabled condition looks at the stored value through meter_terms.
bool pre_meter_shown(ParSet& set, Param&) { return type1(set) || on(set, PARAM_DualbandEnabled_PRE); }
bool pre_meter_enabled(ParSet& set, Param&) { return meter_terms(set).pre; }
// From here on a meter's two conditions use the same term, and the shown one adds agc_on. A change
// to a meter's rule belongs in meter_terms, so that both halves move together, and in the meter_
// functions above for the state at declaration.
bool meter1_shown(ParSet& set, Param&) { return agc_on(set) && meter_terms(set).c > 1; }
bool meter1_enabled(ParSet& set, Param&) { return meter_terms(set).c > 1; }
bool meter2_shown(ParSet& set, Param&) { return agc_on(set) && meter_terms(set).two; }
bool meter2_enabled(ParSet& set, Param&) { return meter_terms(set).two; }
bool meter3_shown(ParSet& set, Param&) { return agc_on(set) && meter_terms(set).d > 2; }
bool meter3_enabled(ParSet& set, Param&) { return meter_terms(set).d > 2; }
bool meter4_shown(ParSet& set, Param&) { return agc_on(set) && meter_terms(set).d > 3; }
bool meter4_enabled(ParSet& set, Param&) { return meter_terms(set).d > 3; }
bool wide_meter_shown(ParSet& set, Param&) { return agc_on(set) && wideband_tracked(set); }
bool wide_meter_enabled(ParSet& set, Param&) { return wideband_tracked(set); }

// G: the gate freeze level or the gate slow-down level holds a value.
bool gated(ParSet& set) {
    // One of the two levels is enough. Both rows register a low special value as "off", and an
    // item at that value does not count, so with both off the further gate settings have nothing
    // to act on and are withheld.
    return front_rules::regular(set, PARAM_AGC2_gate_threshold_hard) || front_rules::regular(set, PARAM_AGC2_gate);
}
// An RMS size of 0 means that there is no RMS to follow, so the automatic gate speed needs at
// least 1. speedup_shown asks for the opposite with "< 1", which for an integer is the exact
// complement.
bool rms_sized(ParSet& set) { return value_int(set, PARAM_AGC2_rms_size) > 0; }
bool auto_gate_shown(ParSet& set, Param&) { return agc_on(set) && gated(set) && rms_sized(set); }
bool auto_gate_available(ParSet& set, Param&) { return type2(set) && gated(set) && rms_sized(set); }
bool gate_speed_shown(ParSet& set, Param&) {
    // The manual speed gives way when the automatic one is on. on() also requires that switch to
    // be shown, so an automatic speed that is set but hidden because the RMS size is 0 does not
    // block the manual one.
    return agc_on(set) && gated(set) && !on(set, PARAM_AGC2_max_gate_speed);
}
bool gate_speed_available(ParSet& set, Param&) {
    // Spells out what on() does implicitly in gate_speed_shown, since value_on ignores whether the
    // switch is shown. With the automatic speed stored as on and an RMS size of 0, the bracket is
    // false and the manual speed stays available. Dropping rms_sized here would leave neither
    // speed available.
    return type2(set) && gated(set) && !(rms_sized(set) && value_on(set, PARAM_AGC2_max_gate_speed));
}
// R: the dynamic adjustment holds a value; RS: it is shown too.
bool dynamic_available(ParSet& set, Param&) {
    // Takes the place of the kDynamicSpeed bit after declaration. It does not ask whether the
    // adjustment is shown, so the dependent items stay available while the AGC is off and are just
    // hidden.
    return type2(set) && front_rules::regular(set, PARAM_AGC2_dynamicattackrelease_dynamic_speed_change);
}
// At a ratio of exactly 1 : 1 there is nothing to make progressive, so the switch is hidden. The
// "infinite" end of the ratio lies far above 1 and passes.
bool progressive_shown(ParSet& set, Param&) { return agc_on(set) && value_float(set, PARAM_Dualband_Ratio) > 1.0f; }
bool symmetric_shown(ParSet& set, Param&) { return agc_on(set) && !on(set, PARAM_AGC2_no_symmetry); }
// Exactly one of this and legacy_release_available is true while the current AGC is selected, so
// the symmetric release distance and the older release and attack compensation are never available
// together.
bool symmetric_available(ParSet& set, Param&) { return type2(set) && !value_on(set, PARAM_AGC2_no_symmetry); }
bool legacy_release_available(ParSet& set, Param&) { return type2(set) && value_on(set, PARAM_AGC2_no_symmetry); }
bool speedup_shown(ParSet& set, Param& item) {
    // The symmetry condition comes first, so legacy mode hides this switch whatever the RMS size.
    // Otherwise it appears just for a size of 0.
    return symmetric_shown(set, item) && value_int(set, PARAM_AGC2_rms_size) < 1;
}

// The current AGC's bands: band 0 the bass band, band 1 the main band, 2 and 3 the extra bands.
// U(b): band b in use (the main band with any count, the bass band from two bands, band b above
// b); L(k): layout band k in use (k below the count).
constexpr int32_t kBandThresholds[kAgc2BandCount] = {PARAM_AGC2BASS_DualbandVol0, PARAM_AGC2BASS_DualbandVol1,
                                                     PARAM_AGC2_DualbandVol2, PARAM_AGC2_DualbandVol3};
// Complete for all four bands, where kAgc2Monitors leaves bands 0 and 1 empty. The complete lists
// serve band_of and the conditions; the partial ones supply the identifiers of the family rows.
constexpr int32_t kBandMonitors[kAgc2BandCount] = {PARAM_AGC2_monitor_band0, PARAM_AGC2_monitor_band1,
                                                   PARAM_AGC2_monitor_band2, PARAM_AGC2_monitor_band3};
// The main band's window carries the general name without a band number and belongs at index 1.
// The order is what ties a half-life, its limits and the drop protection to the right window, so
// entries must follow the role numbers and not the identifiers.
constexpr int32_t kBandWindows[kAgc2BandCount] = {PARAM_AGC2BASS_Dualband_Window, PARAM_Dualband_Window,
                                                  PARAM_Dualband_Window_band2, PARAM_Dualband_Window_band3};
// Second link of the window chain: half_life_shown finds its window in kBandWindows, and
// window_limit_shown finds its half-life here. With a band's window off, its half-life is hidden,
// and so are both of its limits.
constexpr int32_t kBandHalfLives[kAgc2BandCount] = {
    PARAM_AGC2BASS_window_inside_halflife, PARAM_AGC2_window_inside_halflife,
    PARAM_AGC2_window_inside_halflife_band2, PARAM_AGC2_window_inside_halflife_band3};
constexpr int32_t kBandRiseLimits[kAgc2BandCount] = {
    PARAM_AGC2BASS_window_inside_maxup, PARAM_AGC2_window_inside_maxup, PARAM_AGC2_window_inside_maxup_band2,
    PARAM_AGC2_window_inside_maxup_band3};
constexpr int32_t kBandFallLimits[kAgc2BandCount] = {
    PARAM_AGC2BASS_window_inside_maxdown, PARAM_AGC2_window_inside_maxdown, PARAM_AGC2_window_inside_maxdown_band2,
    PARAM_AGC2_window_inside_maxdown_band3};
constexpr int32_t kBandMatrixThresholds[kAgc2BandCount] = {
    PARAM_AGC2BASS_matrix_threshold_relative_band0, PARAM_AGC2BASS_matrix_threshold_relative_band1,
    PARAM_AGC2BASS_matrix_threshold_relative_band2, PARAM_AGC2BASS_matrix_threshold_relative_band3};
constexpr int32_t kBandChannelLinks[kAgc2BandCount] = {PARAM_AGC2BASS_channel_linking, PARAM_AGC2_channel_linking,
                                                       PARAM_AGC2_channel_linking_band2,
                                                       PARAM_AGC2_channel_linking_band3};
constexpr int32_t kBandLinksAbove[kAgc2BandCount] = {
    PARAM_AGC2BASS_link_max_all_bass, PARAM_AGC2BASS_link_max_all_high, PARAM_AGC2BASS_link_max_all_high_band2,
    PARAM_AGC2BASS_link_max_all_high_band3};
constexpr int32_t kBandLinksBelow[kAgc2BandCount] = {
    PARAM_AGC2BASS_link_min_all_bass, PARAM_AGC2BASS_link_min_all_high, PARAM_AGC2BASS_link_min_all_high_band2,
    PARAM_AGC2BASS_link_min_all_high_band3};
// drop_threshold_shown and drop_speedup_shown look up the switch of their own band here, so
// turning protection off in one band leaves the other bands' settings in view.
constexpr int32_t kBandDropSwitches[kAgc2BandCount] = {
    PARAM_AGC2_sudden_drop_protection_band0, PARAM_AGC2_sudden_drop_protection_band1,
    PARAM_AGC2_sudden_drop_protection_band2, PARAM_AGC2_sudden_drop_protection_band3};
constexpr int32_t kBandDropThresholds[kAgc2BandCount] = {PARAM_AGC2_sdp_threshold_band0, PARAM_AGC2_sdp_threshold_band1,
                                                         PARAM_AGC2_sdp_threshold_band2,
                                                         PARAM_AGC2_sdp_threshold_band3};
constexpr int32_t kBandDropSpeedups[kAgc2BandCount] = {PARAM_AGC2_sdp_speedup_band0, PARAM_AGC2_sdp_speedup_band1,
                                                       PARAM_AGC2_sdp_speedup_band2, PARAM_AGC2_sdp_speedup_band3};
// The table band_of searches. A new per-band setting must be entered here, or its items are taken
// for band 0 and follow the bass band's rules. The pointers carry no length, so an array entered
// here needs kAgc2BandCount entries. The last five lists are indexed by layout place and the
// others by role; the condition used has to fit the kind.
constexpr const int32_t* kBandFamilies[] = {
    kBandThresholds,  kAgc2Attacks,        kAgc2MaxAttacks,    kAgc2Releases,         kAgc2MaxReleases,
    kBandMonitors,    kBandWindows,        kBandHalfLives,     kBandRiseLimits,       kBandFallLimits,
    kBandMatrixThresholds, kBandChannelLinks, kBandLinksAbove, kBandLinksBelow,       kBandDropSwitches,
    kBandDropThresholds, kBandDropSpeedups, kAgc2Frequencies,  kAgc2FrequencyTexts,   kAgc2LeftSlopes,
    kAgc2RightSlopes, kAgc2FlatTops};
// The band an item belongs to (0 for the bass band's link to the main band).
int band_of(const Param& item) {
    // An item does not store its band, so it is found by comparing identifiers: 22 lists of four,
    // at most 88 comparisons. That keeps the conditions usable for rows of both kinds, spelled out
    // or from a family.
    for (const int32_t* ids : kBandFamilies)
        for (int b = 0; b < kAgc2BandCount; ++b)
            if (ids[b] == item.id) return b;
    // The bass-to-main link is in none of the lists and depends on this fallback. The headings
    // that depend on the main band use p_main_used instead, because this answer would have them
    // wait for a second band.
    return 0;
}
bool in_use(ParSet& set, int b) {
    const int64_t n = current_bands(set);
    // Turns the role into the count that has to be exceeded: 0 for the main band, 1 for the bass
    // band, and b itself for the rest. One band in use means main alone, two add bass, three add
    // band 2 and four add band 3.
    const int64_t needs = b == 1 ? 0 : b == 0 ? 1 : b;
    return type2(set) && n > needs;
}
// Counts places from the lowest band up, unlike in_use. With one band, place 0 is in use here
// while in_use says no for 0, the bass band. The frequency, slope and flat-top items need this
// test; thresholds, speeds and windows need the other.
bool layout_in_use(ParSet& set, int k) { return type2(set) && k < current_bands(set); }
bool p_used(ParSet& set, Param& item) { return in_use(set, band_of(item)); }
// Adds agc_on to the test that p_used makes for enabling, so these items are hidden with the AGC
// off but keep their enabled state.
bool p_on_used(ParSet& set, Param& item) { return agc_on(set) && p_used(set, item); }
// For headings, which belong to no family list. It asks for band 1 directly and is true with any
// band count once the current AGC is selected.
bool p_main_used(ParSet& set, Param&) { return in_use(set, 1); }
// The main band's relative threshold and links count against the other bands: with two bands on.
bool main_relative_enabled(ParSet& set, Param&) { return type2(set) && current_bands(set) > 1; }
bool relative_shown(ParSet& set, Param& item) {
    // The main band is singled out because p_on_used would accept it with a single band, when
    // there is no other band for its relative threshold or links to relate to. With one band the
    // main items are hidden; from two bands on both branches agree for it.
    return band_of(item) == 1 ? agc_on(set) && main_relative_enabled(set, item) : p_on_used(set, item);
}
bool relative_enabled(ParSet& set, Param& item) {
    // The same exception without agc_on. The threshold rows use it; the link rows are enabled by
    // p_used, so with a single band the main band's links are enabled though relative_shown hides
    // them.
    return band_of(item) == 1 ? main_relative_enabled(set, item) : p_used(set, item);
}
// The main band passes without a look at the type, so its speeds are shown whenever the AGC is on.
// Whether they can be used is left to p_used in the enabled condition, which does require the
// current AGC.
bool speeds_shown(ParSet& set, Param& item) { return agc_on(set) && (band_of(item) == 1 || p_used(set, item)); }
// Monitoring is a listening aid, so it is bound to the Hear buttons on top of the speeds'
// condition.
bool monitor_shown(ParSet& set, Param& item) { return speeds_shown(set, item) && hear_buttons(set); }
// Depends on the window being shown as well as regular. The window's own condition already covers
// the AGC being on and the band being in use, so these need not be repeated here.
bool half_life_shown(ParSet& set, Param& item) { return shown_regular(set, kBandWindows[band_of(item)]); }
bool window_limit_shown(ParSet& set, Param& item) {
    const int32_t half = kBandHalfLives[band_of(item)];
    // A half-life at its maximum of 100 is treated as no decay worth limiting, so both speed
    // limits disappear. The comparison uses 99.999 so that a value a rounding step below 100 still
    // counts as the maximum; 99.9 keeps the limits in view.
    return shown(set, half) && !(value_float(set, half) > 99.999f);
}
// The relative matrix threshold has meaning only alongside the common one, so the main matrix
// switch is required besides the band being in use.
bool matrix_threshold_shown(ParSet& set, Param& item) { return p_on_used(set, item) && on(set, PARAM_Agc2_matrix); }
bool drop_switch_shown(ParSet& set, Param& item) {
    const int b = band_of(item);
    // Drop protection needs something to act on: a limited release speed or a window. With the
    // release "unlimited" and the window "off", neither value is regular and the switch is hidden,
    // which in turn hides its threshold and speedup.
    return shown_regular(set, kAgc2MaxReleases[b]) || shown_regular(set, kBandWindows[b]);
}
bool drop_threshold_shown(ParSet& set, Param& item) { return on(set, kBandDropSwitches[band_of(item)]); }
bool drop_speedup_shown(ParSet& set, Param& item) {
    const int b = band_of(item);
    // Narrower than the threshold's condition. The speedup is a factor on the maximum release
    // speed, so without a regular limit there is nothing to multiply. With just a window in use,
    // the switch and the threshold are shown and the speedup is not.
    return shown_regular(set, kAgc2MaxReleases[b]) && on(set, kBandDropSwitches[b]);
}
// Uses the layout numbering, since the frequency, text, slope and flat-top items are laid out from
// the lowest band up. Using p_on_used here would hide the first band's items when there is a
// single band.
bool layout_shown(ParSet& set, Param& item) { return agc_on(set) && layout_in_use(set, band_of(item)); }
bool layout_enabled(ParSet& set, Param& item) { return layout_in_use(set, band_of(item)); }
bool right_slope_enabled(ParSet& set, Param& item) {
    const int k = band_of(item);
    // The topmost band in use has no neighbour to slope to: with 3 bands, places 0 and 1 have a
    // right slope and place 2 has none. The first test also covers the type, which the count alone
    // does not.
    return layout_in_use(set, k) && k < current_bands(set) - 1;
}
bool right_slope_shown(ParSet& set, Param& item) { return agc_on(set) && right_slope_enabled(set, item); }
// Shown needs the switch shown and set, enabled needs its value alone. With the AGC off the
// flat-top values are hidden yet remain enabled, like the other items of the page.
bool flat_top_shown(ParSet& set, Param& item) { return layout_shown(set, item) && on(set, PARAM_AGC2_wavessquared); }
bool flat_top_enabled(ParSet& set, Param& item) {
    return layout_enabled(set, item) && value_on(set, PARAM_AGC2_wavessquared);
}
bool graph_enabled(ParSet& set, Param&) { return current_bands(set) > 1; }


// The current AGC's "Bands" page, band by band: frequency, its text, the slopes to the
// neighbours, the flat-top value; bound to its section's per-band arrays.
constexpr SectionRow kAgc2BandRows[] = {
    float_row(PARAM_AGC2_Freq_band0, "AG2Frq%02d", "Center frequency band %d", "Frequency|%.0f Hz", "Freq|%.0f Hz")
        .decimals(-1).range(0, 24000, 44100).curve(-3).field(agc2_section_record::field<&MultibandSection::Freq_band>)
        .fixedLabels().ids(kAgc2Frequencies).engineStep(sizeof(float)).declareEnabled(agc2_band)
        .shownWhen(layout_shown).enabledWhen(layout_enabled),
    row_of(RowClass::TextDisplay, PARAM_AGC2_Label_band0, "%s|").textLength(31).text("").fixedLabels()
        .ids(kAgc2FrequencyTexts).declareEnabled(agc2_band).hook(agc2_frequency_text, kDeclareAndStore)
        .shownWhen(layout_shown).enabledWhen(layout_enabled),
    float_row(PARAM_AGC2_steepness_left_band1, "AG2StL%02d", "Steepness left band %d", "Slope from {%d}|%%.0f dB/oct",
              "From {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(agc2_section_record::field<&MultibandSection::perBand>).ids(kAgc2LeftSlopes).firstK(1)
        .labelBase(0).engineStep(sizeof(float)).declareEnabled(agc2_band).shownWhen(layout_shown)
        .enabledWhen(layout_enabled),
    float_row(PARAM_AGC2_steepness_right_band0, "AG2StR%02d", "Steepness right band %d", "Slope to {%d}|%%.0f dB/oct",
              "To {%d}|%%.0f dB/oct")
        .range(3, 48, 256).field(agc2_section_record::field<&MultibandSection::perBand, MultibandSection::kBands>)
        .ids(kAgc2RightSlopes).lastK(2).labelBase(2).engineStep(sizeof(float)).declareEnabled(agc2_band_before_last)
        .shownWhen(right_slope_shown).enabledWhen(right_slope_enabled),
    float_row(PARAM_AGC2_wavessquaredvalue_band0, "AG2FlV%02d", "Flat band tops value band %d", "Flat tops|%.0f%%")
        .range(0.5, 1).times(100).field(agc2_section_record::field<&MultibandSection::wavessquaredvalue>).fixedLabels()
        .ids(kAgc2FlatTops).engineStep(sizeof(float)).declareEnabled(agc2_flat_top).shownWhen(flat_top_shown)
        .enabledWhen(flat_top_enabled),
};
// The four rows that span the whole layout and the two slope rows with their limits are repeated
// for k = 0 to 3, taking each identifier from the row's ids list. Both slopes live in the
// section's perBand array, the right ones starting MultibandSection::kBands elements in, so that
// constant is part of the binding.
constexpr RowFamily kAgc2BandsFamily = row_family(kAgc2BandRows, kAgc2BandCount);

// Bands 2 and 3: threshold, speeds and monitor (keys and long names numbered band + 1).
constexpr SectionRow kAgc2UpperSpeedRows[] = {
    db_row(PARAM_AGC2_DualbandVol2, "AgBRTar%d", "Relative threshold - Band %d", "Main relative|%+4.1f dB")
        .payload(kThresholdColumns)
        .fieldAt([](Common& c, int k) -> void* { return &sub(c).dualbandAgc.DualbandVolUpper[k - 2]; })
        .fixedLabels().ids(kAgc2Thresholds).firstK(2).declareEnabled(agc2_band).shownWhen(relative_shown)
        .enabledWhen(relative_enabled),
    float_row(PARAM_AGC2_downspeed2, "Ag2Dwn%d", "Attack - Band %d", "Attack time|%.1f$ ms").payload(kAttackColumns)
        .fieldAt(agc2_section_record::band<&BandRecord::downspeed>).fixedLabels().ids(kAgc2Attacks).firstK(2)
        .declareEnabled(agc2_band).hook(display_scale<0.25f>, kDeclareOnly).shownWhen(speeds_shown)
        .enabledWhen(p_used),
    float_row(PARAM_AGC2_attackSpeedThreshold2, "A2AThr%d", "Max Attack Speed - Band %d", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .fieldAt(agc2_section_record::compressor<&Compressor2Settings::attackSpeedThreshold>).fixedLabels()
        .ids(kAgc2MaxAttacks).firstK(2).declareEnabled(agc2_band).hook(attack_limit_declared, kDeclareAnd34)
        .shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_upspeed2, "Ag2Ups%d", "Release - Band %d", "Release time|%.1f$ ms")
        .payload(kReleaseColumns).fieldAt(agc2_section_record::band<&BandRecord::upspeed>).fixedLabels().ids(kAgc2Releases)
        .firstK(2).declareEnabled(agc2_band).hook(display_scale<0.4f>, kDeclareOnly).shownWhen(speeds_shown)
        .enabledWhen(p_used),
    float_row(PARAM_AGC2_releaseSpeedThreshold2, "A2RThr%d", "Max Release Speed - Band %d",
              "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .fieldAt(agc2_section_record::compressor<&Compressor2Settings::releaseSpeedThreshold>).fixedLabels()
        .ids(kAgc2MaxReleases).firstK(2).declareEnabled(agc2_band).hook(release_limit_declared, kDeclareAnd34)
        .shownWhen(speeds_shown).enabledWhen(p_used),
    switch_row(PARAM_AGC2_monitor_band2, "AG2Mon%d", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").flag(true)
        .payload(kMonitorColumns).field(agc2_section_record::field<&MultibandSection::monitor>).fixedLabels()
        .ids(kAgc2Monitors).firstK(2).engineStep(1).post(kPostNotSaved).declareEnabled(agc2_band)
        .shownWhen(monitor_shown).enabledWhen(p_used),
};
// Counts to four although just bands 2 and 3 are declared: firstK(2) skips the others and keeps k
// equal to the band number. The relative threshold's field depends on that, as it indexes an array
// for the upper bands with k - 2; a start at 0 would read before the array.
constexpr RowFamily kAgc2UpperSpeedsFamily = row_family(kAgc2UpperSpeedRows, kAgc2BandCount);

// Bands 2 and 3: windows, linking and sudden drop protection (keys numbered band + 1, the long
// names of the first five band + 2, of the others band + 1).
constexpr SectionRow kAgc2UpperBehaviorRows[] = {
    float_row(PARAM_Dualband_Window_band2, "AgWin%d", "Window - band %d", "Window|%.1f dB").payload(kWindowColumns)
        .fieldAt(agc2_section_record::compressor<&Compressor2Settings::window>).fixedLabels().ids(kAgc2Windows).firstK(2)
        .nameShift(1).declareEnabled(agc2_band).hook((low_special<kOff, 0.0f>), kDeclareOnly).shownWhen(p_on_used)
        .enabledWhen(p_used),
    float_row(PARAM_AGC2_window_inside_halflife_band2, "A2WIS%d", "Window inside half-life - band %d",
              "Window half-life time|(%.1f sec)")
        .payload(kHalfLifeColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::window_inside_halflife>)
        .fixedLabels().ids(kAgc2HalfLives).firstK(2).nameShift(1).declareEnabled(agc2_band).shownWhen(half_life_shown)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2_window_inside_maxup_band2, "A2WMxUp%d", "Window inside rise speed - band %d",
           "Limit window release speed|%.1f dB/sec", "Limit window release|%.1f dB/sec")
        .payload(kWindowSpeedColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::window_inside_maxup>)
        .fixedLabels().ids(kAgc2RiseLimits).firstK(2).nameShift(1).declareEnabled(agc2_band)
        .shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2_window_inside_maxdown_band2, "A2WMxDn%d", "Window inside fall speed - band %d",
           "Limit window attack speed|%.1f dB/sec", "Limit window attack|%.1f dB/sec")
        .payload(kWindowSpeedColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::window_inside_maxdown>)
        .fixedLabels().ids(kAgc2FallLimits).firstK(2).nameShift(1).declareEnabled(agc2_band)
        .shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_matrix_threshold_relative_band2, "AG2BMTh%d", "Band matrix L-R relative threshold - band %d",
           "Matrix relative threshold|%+.1f dB", "Matrix rel thresh|%+.1f dB", "Matrix rel|%+.1f dB")
        .payload(kMatrixColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::matrix_threshold_relative>)
        .fixedLabels().ids(kAgc2MatrixThresholds).firstK(2).nameShift(1).declareEnabled(agc2_band)
        .shownWhen(matrix_threshold_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_channel_linking_band2, "A2ChLi%d", "Channel linking - band %d", "Channel linking|%.1f dB",
              "Linking|%.1f dB")
        .payload(kLinkingColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::channel_linking>)
        .fixedLabels().ids(kAgc2ChannelLinks).firstK(2).declareEnabled(agc2_band)
        .hook((high_special<kNone, 32.0f>), kDeclareOnly).shownWhen(p_on_used).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_max_all_high_band2, "AG2BLMA%d", "Singleband link above - band %d",
           "Keep above wideband level|%+.1f dB (%.0f%%)", "Keep above WB|%+.1f dB (%.0f%%)", "Above WB|%+.1f dB")
        .payload(kAboveColumns)
        .fieldAt([](Common& c, int k) -> void* { return &sub(c).dualbandAgc.link_max_upper[k - 2]; }).fixedLabels()
        .ids(kAgc2LinksAbove).firstK(2).declareEnabled(agc2_band).hook((low_special<kOff, 0.25f>), kDeclareOnly)
        .shownWhen(relative_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_min_all_high_band2, "AG2BLMI%d", "Singleband link below - band %d",
           "Keep below wideband level|%+.1f dB (%.0f%%)", "Keep below WB|%+.1f dB (%.0f%%)", "Below WB|%+.1f dB")
        .payload(kBelowColumns)
        .fieldAt([](Common& c, int k) -> void* { return &sub(c).dualbandAgc.link_min_upper[k - 2]; }).fixedLabels()
        .ids(kAgc2LinksBelow).firstK(2).declareEnabled(agc2_band).hook((high_special<kOff, 4.0f>), kDeclareOnly)
        .shownWhen(relative_shown).enabledWhen(p_used),
    switch_row(PARAM_AGC2_sudden_drop_protection_band2, "A2RSDPO%d", "Sudden Drop Protection - band %d",
               "Sudden Drop Protection|%s").flag(true)
        .payload(kDropColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::sudden_drop_protection>)
        .fixedLabels().ids(kAgc2DropSwitches).firstK(2).declareEnabled(agc2_band).shownWhen(drop_switch_shown)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2_sdp_threshold_band2, "Ag2SDPT%d", "Sudden Drop Protection - Threshold - band %d",
           "Threshold|%+.1f dB")
        .payload(kDropThresholdColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::sdp_threshold>)
        .fixedLabels().ids(kAgc2DropThresholds).firstK(2).declareEnabled(agc2_band).shownWhen(drop_threshold_shown)
        .enabledWhen(p_used),
    float_row(PARAM_AGC2_sdp_speedup_band2, "Ag2SDPS%d", "Sudden Drop Protection - Speedup - band %d",
              "Speedup (of Max Speed)|x %.1f", "Speedup|x %.1f")
        .payload(kDropSpeedupColumns).fieldAt(agc2_section_record::compressor<&Compressor2Settings::sdp_speedup>)
        .fixedLabels().ids(kAgc2DropSpeedups).firstK(2).declareEnabled(agc2_band).shownWhen(drop_speedup_shown)
        .enabledWhen(p_used),
};
// The upper bands' two link rows also index their arrays with k - 2 and need firstK(2) for the
// same reason. The conditions are shared with the spelled-out rows of bands 0 and 1 and find the
// band from the identifier, so a rule changed in one function changes for all four bands.
constexpr RowFamily kAgc2UpperBehaviorFamily = row_family(kAgc2UpperBehaviorRows, kAgc2BandCount);

// The rows are declared from top to bottom, and hooks leave flags and counts in the build context
// for rows further down. So the type comes before the generation's items, the band counts before
// meters and bands, the maximum adjustment before its dependants, and the flat-top switch before
// the band family. Conditions exist in pairs, a declare one on the build context and a "When" one
// on live values; both have to change together.
constexpr SectionRow kAgcRows[] = {
    page_row(ID_SUBLEVEL_AGC, "AGC").depth(2).title("AGC").in(kAgcSection),
    heading_row(ID_OPEN_AGC, "AGC").shownWhen(heading_shown),
    enum_row(PARAM_Agc_Type12, "AG12", "AGC Type", "AGC type|%s", "Type|%s").range(0, 1, 20)
        .options(kAgcTypeOptions, 2).field(agc_core_record::field<&AgcCoreSettings::type>).deprecated()
        .hook(agc_type_declared, kDeclareOnly).shownWhen(p_on_is<PARAM_DualbandEnabled>),
    switch_row(PARAM_DualbandEnabled, "AgEnable", "Enabled", "AGC|%s")
        .field(agc_core_record::field<&AgcCoreSettings::enabled>).shownWhen(switch_shown),
    heading_row(ID_OPEN_AGC2_LEVELS_ADVANCED, "Advanced level settings"),
    heading_row(ID_OPEN_AGC2_DYNAMICS, "Dynamic attack/release"),
    heading_row(ID_OPEN_AGC2_ATTACK, "More attack settings"),
    heading_row(ID_OPEN_AGC2_RELEASE, "More release settings"),
    heading_row(ID_OPEN_AGC2_DYNAMIC_SLOWER, "When moving slower"),
    heading_row(ID_OPEN_AGC2_DYNAMIC_FASTER, "When moving faster"),
    enum_row(PARAM_Dualband_UseTwoBands, "AgBands", "Number of AGC bands", "Bands|%s").range(0, 1, 10)
        .options(kLegacyBandOptions, 3).field(legacy_agc_record::field<&AgcMultibandSettings::band_count>)
        .declareAvailable(agc1_selected).hook(legacy_bands_declared, kDeclareOnly).availableWhen(p_t1),
    enum_row(PARAM_AGC2_UseTwoBands, "Ag2Band", "Number of AGC2 bands", "Bands|%s").range(0, 1, 10)
        .options(kCurrentBandOptions, 4).field(agc2_section_record::field<&MultibandSection::UseTwoBands>)
        .declareAvailable(agc2_selected).hook(current_bands_declared, kDeclareAnd34).availableWhen(p_t2),
    // Always 0, never shown and never written to settings files.
    switch_row(PARAM_DualbandDiff, "AgDiff", "Difference", "Difference|%s")
        .post(kPostNotSaved | kPostHidden).shownWhen(difference_shown).visibleWhen(p_never),
    switch_row(PARAM_DualbandHear, "AgHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearAgcMultiband]; }).post(kPostHear)
        .shownWhen(hear_shown),
    heading_row(ID_WIDGET_METERS, ""),
    heading_row(ID_OPEN_AGC2_SPEEDS3, "Levels"),
    heading_row(ID_OPEN_AGC2_SPEEDS3_MORE, "More levels settings"),
    db_row(PARAM_DualbandDrive, "AgDrive", "Drive", "Drive|%+.1f dB").decimals(1).range(1, 32, 100).times(100)
        .field(agc_core_record::field<&AgcCoreSettings::drive>),
    db_row(PARAM_DualbandVol1, "AgTarget", "Maximum volume - Band 1", "Target level|%+4.1f dB").decimals(1)
        .range(5336, 170756, 327680).curve(0).ref(32768).field(agc_core_record::field<&AgcCoreSettings::target_level>)
        .hook(display_scale<0.3838f>, kDeclareOnly),
    db_row(PARAM_AGC2_StartupLevel, "A2Start", "Startup level", "Relative startup level|%+4.1f dB",
           "Rel start level|%+4.2f dB", "Start lvl|%+4.2f dB")
        .decimals(1).range(1, 8, 64).field(agc2_section_record::compressor_of<1, &Compressor2Settings::StartupLevel>)
        .declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_SPEECH, "Speech detection").declareAvailable(agc2_selected).availableWhen(p_t2),
    db_row(PARAM_DualbandVol_VoiceDetectionThresholdReduction, "AgVoTa", "Reduction on speech",
           "Reduce AGC threshold for speech to|%+4.1f dB")
        .decimals(1).range(0.5, 1).field(agc2_section_record::compressor_of<1, &Compressor2Settings::VoiceDetectionThresholdReduction>)
        .declareAvailable(agc2_selected).shownWhen(speech_shown).availableWhen(p_t2),
    float_row(PARAM_DualBandVol_voice_effect_basslinking, "AgVoBass", "Link bass band on speech",
              "Link AGC bass band to main for speech to|%.0f %%")
        .times(100).field(agc2_section_record::field<&MultibandSection::voice_link>).declareAvailable(agc2_selected)
        .shownWhen(speech_shown).availableWhen(p_t2),
    heading_row(ID_OPEN_PAGE_AGC_STEREO, "AGC stereo effects").post(kPostEnabledFollowsShown),
    heading_row(ID_OPEN_AGC2MATRIX, "Matrix stereo processing").declareAvailable(agc2_selected).shownWhen(p_on_t2)
        .availableWhen(p_t2),
    switch_row(PARAM_Agc2_matrix, "Ag2Matri", "Matrix mode 2", "Matrix mode|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::matrix>).declareAvailable(agc2_selected)
        .shownWhen(p_on_t2).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_MATRIX_SETTINGS, "Matrix mode").post(kPostEnabledFollowsShown)
        .declareVisible(agc2_selected).shownWhen(p_on_is<PARAM_Agc2_matrix>).visibleWhen(p_t2),
    db_row(PARAM_Agc2_matrix_reducestereo_channelmix, "Ag2MatSM", "Matrix mode 2 L+R to L-R channel mix",
           "Mix mono into stereo channel side chain at|%+.1f dB (%.0f%%)")
        .decimals(2).range(0.125, 1).times(100)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::matrix_reducestereo_channelmix>).post(kPostEnabledFollowsShown)
        .declareVisible(agc2_selected).shownWhen(p_on_is<PARAM_Agc2_matrix>).visibleWhen(p_t2),
    db_row(PARAM_Agc2_matrix_lminr_boost, "Ag2MatBL", "Matrix mode 2 boost L-R",
           "Stereo boost when AGC is below threshold|%+.1f dB", "L-R boost|%+.1f dB")
        .decimals(1).range(1, 4, 64).field(agc2_section_record::compressor_of<1, &Compressor2Settings::matrix_lminr_boost>)
        .post(kPostEnabledFollowsShown).declareVisible(agc2_selected).shownWhen(p_on_is<PARAM_Agc2_matrix>).visibleWhen(p_t2),
    db_row(PARAM_Agc2_matrix_threshold, "Ag2MatTh", "Matrix mode 2 L-R threshold",
           "Relative stereo channel threshold|%+.1f dB")
        .decimals(1).range(0.125, 2, 64).field(agc2_section_record::compressor_of<1, &Compressor2Settings::matrix_threshold>)
        .post(kPostEnabledFollowsShown).declareVisible(agc2_selected).shownWhen(p_on_is<PARAM_Agc2_matrix>).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGCMATRIX, "Stereo processing").declareAvailable(agc1_selected).shownWhen(p_on_t1).availableWhen(p_t1),
    switch_row(PARAM_multibandAgc_matrix, "AgMatrix", "Matrix mode", "Matrix mode|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::matrix>).declareAvailable(agc1_selected).shownWhen(p_on_t1)
        .availableWhen(p_t1),
    float_row(PARAM_multibandAgc_matrix_reducestereo, "AgMatSte", "Matrix mode stereo reduction", "Reduce stereo|%.0f%%")
        .decimals(-1).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::matrix_reduce_stereo>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_multibandAgc_matrix>)
        .visibleWhen(p_t1),
    db_row(PARAM_multibandAgc_matrix_reducestereo_channelmix, "AgMatStM", "Matrix mode L+R to L-R channel mix",
           "Mix mono into stereo channel side chain at|%+.1f dB (%.0f%%)")
        .decimals(1).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::channel_mix>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).web(60).shownWhen(p_on_is<PARAM_multibandAgc_matrix>)
        .visibleWhen(p_t1),
    switch_row(PARAM_multibandAgc_matrix_reducestereo_channelmix_max, "AgMatSMx",
               "Matrix mode channel hmax instead of channel mix", "Max instead of Mix|%s", "Max not Mix|%s", "Max|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::channel_mix_max>).post(kPostEnabledFollowsShown)
        .declareVisible(agc1_selected).web(40).shownWhen(p_on_is<PARAM_multibandAgc_matrix>).visibleWhen(p_t1),
    heading_row(ID_OPEN_AGC2_OUT2, "Pre-AGC & AGC").declareVisible(agc2_selected).shownWhen(p_always).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGC2_ATTACK3, "Attack").declareVisible(agc2_selected).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGC2_BANDCONTROLS3, "Band controls").declareVisible(agc2_selected).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGC2_ATTACKRELEASE, "Speeds").declareVisible(agc2_selected).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGC2_LEVELS3, "Level").declareAvailable(agc2_bands_above_one).availableWhen(levels_available),
    heading_row(ID_OPEN_AGC2_WINDOWS3, "Window").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_LINKING3, "Channel linking").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_WB_LINKING3, "Wideband linking").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_GATE_SPEED, "More gate settings").declareAvailable(agc2_selected).availableWhen(p_t2),
    float_row(PARAM_AGC2_peak_mode_attack_speedup, "A2TFastA", "Speedup start of attack",
              "Start attack immediately|%.0f%%")
        .times(100).field(agc2_section_record::compressor_of<1, &Compressor2Settings::peak_mode_attack_speedup>).declareAvailable(agc2_selected)
        .hook(attack_speedup_declared, kDeclareOnly).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_SJP, "Sudden jump protection").declareAvailable(agc2_selected).availableWhen(p_t2),
    switch_row(PARAM_AGC2_sudden_jump_protection_on, "A2SJPOn", "Sudden Jump Protection", "Sudden Jump Protection|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::sudden_jump_protection_on>).declareAvailable(agc2_selected)
        .availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_SJP_MORE, "Sudden jump protection settings")
        .hook(jump_settings_declared, kDeclareOnly).availableWhen(jump_more_available),
    float_row(PARAM_AGC2_sudden_jump_minimum_detection_threshold, "A2SJPMin",
              "Sudden Jump Protection Minimum detection threshold", "Minimum detection threshold|%.1f")
        .decimals(1).range(0, 24, 96)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::sudden_jump_minimum_detection_threshold>)
        .declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_AGC2_sudden_jump_protection_on>).availableWhen(p_t2),
    float_row(PARAM_AGC2_sudden_jump_full_detection_threshold, "A2SJPFul",
              "Sudden Jump Protection Full detection threshold", "Full detection threshold|%.1f")
        .decimals(1).range(0, 24, 96)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::sudden_jump_full_detection_threshold>).declareAvailable(agc2_selected)
        .hook(full_threshold_declared, kDeclareAnd34).shownWhen(p_on_is<PARAM_AGC2_sudden_jump_protection_on>)
        .availableWhen(p_t2),
    float_row(PARAM_AGC2_sudden_jump_level_boost, "A2SJPBoo", "Sudden Jump Protection Use Level Boost",
              "Level boost|%.1f")
        .decimals(1).range(0, 12, 96).field(agc2_section_record::compressor_of<1, &Compressor2Settings::sudden_jump_level_boost>)
        .declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_AGC2_sudden_jump_protection_on>).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC_OUT, "Current levels").post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_t1)
        .visibleWhen(p_t1),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBar_Bass).secondAt(meter_record<kBassMeter, true>).meter(0, 0, 0, -1, -1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kBassMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).hook(lock_visibility, kDeclareOnly)
        .shownWhen(p_on_is<PARAM_Dualband_SeparateBass>),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBar_High).secondAt(meter_record<kHighMeter, true>).meter(0, 0, 0, -1, -1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kHighMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).hook(lock_visibility, kDeclareOnly)
        .shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBarX_Pre).secondAt(meter_record<kPreMeter, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kPreMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(agc1_selected).declareVisible(agc1_selected).shownWhen(pre_meter_shown).visibleWhen(p_t1)
        .enabledWhen(pre_meter_enabled),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBarX_1).secondAt(meter_record<kMeter1, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kMeter1, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(meter_1).declareVisible(agc1_selected).shownWhen(meter1_shown).visibleWhen(p_t1)
        .enabledWhen(meter1_enabled),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBarX_2).secondAt(meter_record<kMeter2, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kMeter2, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(meter_2).declareVisible(agc1_selected).shownWhen(meter2_shown).visibleWhen(p_t1)
        .enabledWhen(meter2_enabled),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBarX_3).secondAt(meter_record<kMeter3, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kMeter3, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(meter_3).declareVisible(agc1_selected).shownWhen(meter3_shown).visibleWhen(p_t1)
        .enabledWhen(meter3_enabled),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBarX_4).secondAt(meter_record<kMeter4, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kMeter4, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(meter_4).declareVisible(agc1_selected).shownWhen(meter4_shown).visibleWhen(p_t1)
        .enabledWhen(meter4_enabled),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBar_S).secondAt(meter_record<kWideMeter, true>).meter(1, -36, 0, 6, 1)
        .color(33).shortText("").extra(4).fieldAt(meter_record<kWideMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).declareEnabled(never).declareVisible(agc1_selected).shownWhen(wide_meter_shown)
        .visibleWhen(p_t1).enabledWhen(wide_meter_enabled),
    row_of(RowClass::TextDisplay, PARAM_AGC_Wideband_Display_Label, "Wideband level|").text("")
        .declareEnabled(never).shownWhen(wide_meter_shown).enabledWhen(wide_meter_enabled),
    heading_row(ID_OPEN_AGC2_RELEASE3, "Release").declareVisible(agc2_selected).visibleWhen(p_t2),
    heading_row(ID_OPEN_AGC2_ATTACKSETTINGS3, "Immediate attack").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_HOLD3, "Release Hold").declareAvailable(agc2_selected).availableWhen(p_t2),
    switch_row(PARAM_AGC2_releaseHold_On, "A2RHoldO", "Release hold enabled", "Tight mode|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::releaseHold_On>).declareAvailable(agc2_selected)
        .availableWhen(p_t2),
    float_row(PARAM_AGC2_release_hold, "A2RHoldV", "Release hold speed", "Release hold|%.0f ms").range(0, 2500)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::release_hold>).declareAvailable(agc2_selected)
        .hook(low_special<kOff, 0.0f>, kDeclareOnly).shownWhen(p_on_is<PARAM_AGC2_releaseHold_On>).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_GATE3, "Wideband release gate").declareAvailable(agc2_selected)
        .shownWhen(p_on_is<PARAM_DualbandEnabled>).availableWhen(p_t2),
    db_row(PARAM_AGC2_gate_threshold_hard, "Ag2GStp", "Release Gate Stop", "Gate freeze|%+.1f dB").decimals(1)
        .range(0, 32768, 33554432).curve(5).ref(32768)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::gate_threshold_hard>).declareAvailable(agc2_selected)
        .hook(low_special<kOff, 0.3f>, kDeclareOnly).availableWhen(p_t2),
    db_row(PARAM_AGC2_gate, "Ag2Gat", "Gate level", "Gate slowdown|%+.1f dB").decimals(1).range(0, 32768, 33554432)
        .curve(5).ref(32768).field(agc_core_record::field<&AgcCoreSettings::gate>).declareAvailable(agc2_selected)
        .hook(gate_declared, kDeclareAnd34).availableWhen(p_t2),
    // Kept for settings files only: never available.
    switch_row(PARAM_AGC2_max_gate_speed, "Ag2GSpM", "Release Gate Speed follow RMS", "Auto gate speed|%s",
               "Auto speed|%s", "Auto|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::max_gate_speed>).declareAvailable(never)
        .hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(auto_gate_shown).availableWhen(auto_gate_available),
    float_row(PARAM_AGC2_gate_speed, "Ag2GSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(agc2_section_record::compressor_of<1, &Compressor2Settings::gate_speed>)
        .declareAvailable(never).shownWhen(gate_speed_shown).availableWhen(gate_speed_available),
    heading_row(ID_OPEN_AGC2_GATE4, "More wideband gate settings").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_DYNAMIC, "More dynamic attack/release settings").declareAvailable(agc2_selected).availableWhen(p_t2),
    float_row(PARAM_AGC2_dynamicattackrelease_dynamic_speed_change, "Ag2DwnDy",
              "Maximum dynamic attack/release speed adjustment", "Max dynamic attack/release adjustment|factor %.2f",
              "Max dynamic adjustment|%.2fx/")
        .decimals(2).range(1, 8, 100)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_dynamic_speed_change>)
        .declareAvailable(agc2_selected).hook(dynamic_speed_declared, kDeclareAnd34).availableWhen(p_t2),
    float_row(PARAM_AGC2_dynamicattackrelease_dynamic_threshold_fast, "Ag2ADF",
              "Dynamic attack/release speed prefer slow moving", "Reduce fast movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>)
        .declareAvailable(agc2_dynamic)
        .shownWhen(p_shown_regular<PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast>)
        .availableWhen(dynamic_available),
    float_row(PARAM_AGC2_dynamicattackrelease_dynamic_threshold_slow, "Ag2ADS",
              "Dynamic attack/release speed dislike slow moving", "Reduce slow movements|%.1f dB")
        .decimals(1).range(0, 8, 32)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>)
        .declareAvailable(agc2_dynamic)
        .shownWhen(p_shown_regular<PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_slow>)
        .availableWhen(dynamic_available),
    float_row(PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_fast, "Ag2ARF",
              "Override relative attack/release speedup", "Max speedup|x%.2f",
              "Max speedup|x%.2f (%.2fx: %.1f ms, %.1f ms)", "Max speedup|x%.2f (%.2fx)")
        .decimals(1).range(0, 2, 32)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>)
        .declareAvailable(agc2_dynamic).hook(relative_override, kDeclareAnd34)
        .shownWhen(p_shown_regular<PARAM_AGC2_dynamicattackrelease_dynamic_speed_change>).availableWhen(dynamic_available),
    float_row(PARAM_AGC2_dynamicattackrelease_dynamic_speed_change_rel_slow, "Ag2ARS",
              "Override relative attack/release slowdown", "Max slowdown|/%.2f",
              "Max slowdown|/%.2f (%.2f/: %.1f ms, %.1f ms)", "Max slowdown|/%.2f (%.2f/)")
        .decimals(1).range(0, 2, 32)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>)
        .declareAvailable(agc2_dynamic).hook(relative_override, kDeclareAnd34)
        .shownWhen(p_shown_regular<PARAM_AGC2_dynamicattackrelease_dynamic_speed_change>).availableWhen(dynamic_available),
    switch_row(PARAM_AGC2_dynamicattackrelease_immediate_attack, "Ag2GSpI",
               "Override fast attack for relative attack/release", "Use fast speed for attack|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::dynamicattackrelease_immediate_attack>)
        .declareAvailable(agc2_dynamic)
        .shownWhen(p_shown_regular<PARAM_AGC2_dynamicattackrelease_dynamic_speed_change>).availableWhen(dynamic_available),
    heading_row(ID_OPEN_AGC2_FEEDBACK3, "Detection"),
    heading_row(ID_OPEN_AGC2_DETECTION_AND_BEHAVIOR, "Detection"),
    heading_row(ID_OPEN_AGC2_DETECTION4, "More detection settings"),
    switch_row(PARAM_Dualband_ITU1770, "Ag1770Hd", "Use ITU-BS.1770 Head", "ITU-BS.1770 Head correction|%s",
               "ITU1770 Head|%s")
        .field(agc_core_record::field<&AgcCoreSettings::itu1770_head>),
    switch_row(PARAM_Dualband_ITU1770Bass, "Ag1770Bs", "Use ITU-BS.1770 Bass", "ITU-BS.1770 Bass correction|%s",
               "ITU1770 Bass|%s")
        .field(agc_core_record::field<&AgcCoreSettings::itu1770_bass>),
    int_row(PARAM_AGC2_rms_size, "A2RMSsiz", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::rms_size>, FieldWidth::Int32).declareAvailable(agc2_selected).clamp()
        .availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_BEHAVIOR3, "Behavior"),
    heading_row(ID_OPEN_AGC2_RATIO, "Ratio"),
    rev_row(PARAM_Dualband_Ratio, "AgRat", "Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000).range(1, 1000, 10000)
        .curve(5).field(agc_core_record::field<&AgcCoreSettings::ratio>)
        .hook(high_special<kInfinite, 1000.0f>, kDeclareOnly),
    switch_row(PARAM_Dualband_RatioType, "AgRatDb", "Ratio DB style", "Ratio: dB style|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::ratio_type>).declareAvailable(agc1_selected)
        .shownWhen(p_shown_regular<PARAM_Dualband_Ratio>).availableWhen(p_t1),
    switch_row(PARAM_AGC2_ratio_progressive, "AgRatPr", "Ratio progressive", "Progressive ratio|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::ratio_progressive>).declareAvailable(agc2_selected)
        .shownWhen(progressive_shown).availableWhen(p_t2),
    db_row(PARAM_AGC2_max_release_speedup, "A2MRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(agc2_section_record::compressor_of<1, &Compressor2Settings::max_release_speedup>)
        .declareAvailable(never).shownWhen(symmetric_shown).availableWhen(symmetric_available),
    float_row(PARAM_AGC2_covfefe, "A2Covfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
              "Big rel acc|%.2f", "Accel|%.2f")
        .decimals(2).range(0, 3, 10).field(agc2_section_record::compressor_of<1, &Compressor2Settings::covfefe>).declareAvailable(never)
        .shownWhen(p_on_is<PARAM_AGC2_no_symmetry>).availableWhen(legacy_release_available),
    float_row(PARAM_AGC2_rms_allow_fast_s_db, "A2AS", "RMS^2 attack compensation",
              "Sudden attack slowdown threshold|%.1f dB")
        .decimals(1).range(0, 48, 96).field(agc2_section_record::compressor_of<1, &Compressor2Settings::rms_allow_fast_s_db_band0>)
        .declareAvailable(never).shownWhen(p_on_is<PARAM_AGC2_no_symmetry>).availableWhen(legacy_release_available),
    // Visible only as the compatibility switches below decide (after the last of them).
    heading_row(ID_OPEN_AGC2_SPEEDUP, "Compatibility"),
    heading_row(ID_OPEN_AGC2_SPEEDUP_EXTRA, "More compatibility settings").declareAvailable(agc2_selected).availableWhen(p_t2),
    switch_row(PARAM_AGC2_no_symmetry, "Ag2NSym", "Legacy mode", "AGC legacy mode|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::no_symmetry>).deprecated().declareEnabled(agc2_selected)
        .declareVisible(agc2_selected).hook(switch_loaded_at<true>, kDeclareOnly).visibleWhen(p_t2).enabledWhen(p_t2),
    switch_row(PARAM_AGC2_allow_SPEEDUP, "Ag2Fast", "Low CPU", "Heavy CPU|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::allow_SPEEDUP>).deprecated().declareEnabled(agc2_selected)
        .declareVisible(agc2_selected).hook(switch_loaded_at<false>, kDeclareOnly).shownWhen(speedup_shown).visibleWhen(p_t2)
        .enabledWhen(p_t2),
    switch_row(PARAM_AGC2_symmetric_release_threshold_autopow2, "A2MRSAut", "Fix symmetry behavior",
               "Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s")
        .field(agc2_section_record::field<&MultibandSection::symmetric_release_threshold_autopow2>).deprecated()
        .declareEnabled(agc2_selected).declareVisible(agc2_selected).hook(switch_loaded_at<false>, kDeclareOnly)
        .shownWhen([](ParSet& set, Param&) { return shown(set, PARAM_AGC2_max_release_speedup); }).visibleWhen(p_t2)
        .enabledWhen(p_t2),
    switch_row(PARAM_AGC2_agc_band_link_legacy_mode, "A2LLM", "Bank linking legacy mode", "Band linking legacy mode|%s")
        .field(agc2_section_record::field<&MultibandSection::agc_band_link_legacy_mode>).deprecated()
        .declareEnabled(agc2_selected).declareVisible(agc2_selected).hook(switch_loaded_at<true>, kDeclareOnly).shownWhen(p_on_t2)
        .visibleWhen(p_t2).enabledWhen(p_t2),
    switch_row(PARAM_AGC2_legacy_window_sjp, "A2LWS", "Legacy Windowing in Sudden Jump Protection",
               "Legacy SJP Window|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::legacy_window_sjp>).deprecated()
        .declareEnabled(agc2_selected).declareVisible(agc2_selected).hook(switch_loaded_at<true>, kDeclareOnly).shownWhen(p_on_t2)
        .visibleWhen(p_t2).enabledWhen(p_t2),
    switch_row(PARAM_AGC2_legacy_window_dynamicspeedmultiplication, "A2LWDSM", "Legacy Windowing level calculations",
               "Legacy window level calculations|%s")
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::legacy_window_dynamicspeedmultiplication>)
        .deprecated().declareEnabled(agc2_selected).declareVisible(agc2_selected).hook(last_compatibility_declared, kDeclareAnd34)
        .shownWhen(p_on_t2).visibleWhen(p_t2).enabledWhen(p_t2),
    // The current AGC's "Band behavior" page: per band its threshold, speeds and monitor, then
    // per band its window, linking and sudden drop protection.
    page_row(ID_SUBLEVEL_AGC2_BANDS_BEHAVIOR, "Band behavior").depth(3).declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_BAND_BEHAVIOR, "Band control").style(10).declareAvailable(agc2_selected)
        .hook(restyle<6>, kDeclareAnd34).availableWhen(p_t2),
    db_row(PARAM_AGC2BASS_DualbandVol0, "AgBRTar0", "Relative threshold - Band 0", "Relative theshold|%+4.1f dB")
        .payload(kThresholdColumns).field(agc2_section_record::field<&MultibandSection::DualbandVol0>)
        .declareEnabled(agc2_bass).shownWhen(relative_shown).enabledWhen(relative_enabled),
    float_row(PARAM_AGC2BASS_downspeed, "Ag2BDwn", "Bass Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .payload(kAttackColumns).field(agc2_band_of_field<0, &BandRecord::downspeed>).declareEnabled(agc2_bass)
        .hook(display_scale<0.25f>, kDeclareOnly).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2BASS_attackSpeedThreshold, "A2ABThre", "Bass Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(2).range(0.0001, 50, 32768).curve(5)
        .field(agc2_compressor_of_field<0, &Compressor2Settings::attackSpeedThreshold>).declareEnabled(agc2_bass)
        .hook(attack_limit_declared, kDeclareAnd34).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2BASS_upspeed, "Ag2BUps", "Bass Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .payload(kReleaseColumns).field(agc2_band_of_field<0, &BandRecord::upspeed>).declareEnabled(agc2_bass)
        .hook(display_scale<0.4f>, kDeclareOnly).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2BASS_releaseSpeedThreshold, "A2RBThre", "Bass Max Release Speed", "Max release speed|%.3f dB/s")
        .decimals(2).range(0.0001, 50, 32768).curve(5)
        .field(agc2_compressor_of_field<0, &Compressor2Settings::releaseSpeedThreshold>).declareEnabled(agc2_bass)
        .hook(release_limit_declared, kDeclareAnd34).shownWhen(speeds_shown).enabledWhen(p_used),
    switch_row(PARAM_AGC2_monitor_band0, "AG2Mon1", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").flag(true)
        .payload(kMonitorColumns).field(agc2_section_record::field<&MultibandSection::monitor>).fixedLabels()
        .post(kPostNotSaved).declareEnabled(agc2_bass).shownWhen(monitor_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_DualbandVol1, "AgBRTar1", "Relative threshold - Band 1", "Main relative|%+4.1f dB")
        .payload(kThresholdColumns).field(agc2_section_record::field<&MultibandSection::DualbandVol1>)
        .declareEnabled(agc2_bass).shownWhen(relative_shown).enabledWhen(relative_enabled),
    float_row(PARAM_AGC2_downspeed, "Ag2Dwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .payload(kAttackColumns).field(agc2_band_of_field<1, &BandRecord::downspeed>).declareEnabled(agc2_main)
        .hook(display_scale<0.25f>, kDeclareOnly).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_attackSpeedThreshold, "A2AThres", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::attackSpeedThreshold>).declareEnabled(agc2_main)
        .hook(attack_limit_declared, kDeclareAnd34).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_upspeed, "Ag2Ups", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .payload(kReleaseColumns).field(agc2_band_of_field<1, &BandRecord::upspeed>).declareEnabled(agc2_main)
        .hook(display_scale<0.4f>, kDeclareOnly).shownWhen(speeds_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_releaseSpeedThreshold, "A2RThres", "Max Release Speed", "Max release speed|%.3f dB/s",
              "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::releaseSpeedThreshold>).fixedLabels().declareEnabled(agc2_main)
        .hook(release_limit_declared, kDeclareAnd34).shownWhen(speeds_shown).enabledWhen(p_used),
    switch_row(PARAM_AGC2_monitor_band1, "AG2Mon2", "Monitor", "Monitor|%s", "Mon|%s", "M|%s").flag(true)
        .payload(kMonitorColumns).field(agc2_section_record::field<&MultibandSection::monitor, 1>).fixedLabels()
        .post(kPostNotSaved).declareEnabled(agc2_main).hook(main_speeds_declared, kDeclareOnly)
        .shownWhen(monitor_shown).enabledWhen(p_used),
    row_of(RowClass::Family, -1).family(&kAgc2UpperSpeedsFamily),
    heading_row(ID_OPEN_AGC2BASS_BEHAVIOR3, "Behavior").style(10).declareAvailable(agc2_selected)
        .hook(restyle<6>, kDeclareAnd34).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_MORE_WINDOW_SETTINGS, "More window settings").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_SUDDEN_DROP_PROTECTION, "Sudden drop protection").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_PARAM_AGC2_SDP_THRESHOLD, "Threshold").declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_PARAM_AGC2_SDP_SPEEDUP, "Speedup (vs max release speed)").declareAvailable(agc2_selected).availableWhen(p_t2),
    float_row(PARAM_AGC2BASS_Dualband_Window, "AG2BWin", "Bass band window", "Window|%.1f dB")
        .payload(kWindowColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::window>)
        .declareEnabled(agc2_bass).hook((low_special<kOff, 0.0f>), kDeclareOnly).shownWhen(p_on_used)
        .enabledWhen(p_used),
    float_row(PARAM_AGC2BASS_window_inside_halflife, "AG2BWIS", "Bass band window inside half-life",
              "Window half-life time|(%.1f sec)")
        .payload(kHalfLifeColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::window_inside_halflife>)
        .declareEnabled(agc2_bass).shownWhen(half_life_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_window_inside_maxup, "AG2BWMxU", "Bass band window inside rise speed",
           "Limit window release speed|%.1f dB/sec", "Limit window release|%.1f dB/sec")
        .payload(kWindowSpeedColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::window_inside_maxup>)
        .fixedLabels().declareEnabled(agc2_bass).shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_window_inside_maxdown, "AG2BWMxD", "Bass band window inside fall speed",
           "Limit window attack speed|%.1f dB/sec", "Limit window attack|%.1f dB/sec")
        .payload(kWindowSpeedColumns)
        .field(agc2_compressor_of_field<0, &Compressor2Settings::window_inside_maxdown>).fixedLabels()
        .declareEnabled(agc2_bass).shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_matrix_threshold_relative_band0, "AG2BMTh1", "Bass band matrix L-R relative threshold",
           "Matrix relative threshold|%+.1f dB", "Matrix rel thresh|%+.1f dB", "Matrix rel|%+.1f dB")
        .payload(kMatrixColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::matrix_threshold_relative>)
        .fixedLabels().declareEnabled(agc2_bass).shownWhen(matrix_threshold_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2BASS_channel_linking, "AG2BChLi", "Bass band channel linking", "Channel linking|%.1f dB",
              "Bass linking|%.1f dB")
        .payload(kLinkingColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::channel_linking>)
        .declareEnabled(agc2_bass).hook((high_special<kNone, 32.0f>), kDeclareOnly).shownWhen(p_on_used)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_1_0, "AG2BL1_0", "Bass band linking", "Link bass to main|%.1f dB (%.0f%%)",
           "Link|%.1f dB (%.0f%%)")
        .decimals(1).range(1, 16, 256).times(100).field(agc2_section_record::field<&MultibandSection::link_1_0>)
        .declareEnabled(agc2_bass).shownWhen(p_on_used).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_max_all_bass, "AG2BLMAB", "Singleband link bass above",
           "Keep above wideband level|%+.1f dB (%.0f%%)", "Keep above WB|%+.1f dB (%.0f%%)", "Above WB|%+.1f dB")
        .payload(kAboveColumns).field(agc2_section_record::field<&MultibandSection::bass_link_max>).fixedLabels()
        .declareEnabled(agc2_bass).hook((low_special<kOff, 0.25f>), kDeclareOnly).shownWhen(relative_shown)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_min_all_bass, "AG2BLMIB", "Singleband link bass below",
           "Keep below wideband level|%+.1f dB (%.0f%%)", "Keep below WB|%+.1f dB (%.0f%%)", "Below WB|%+.1f dB")
        .payload(kBelowColumns).field(agc2_section_record::field<&MultibandSection::bass_link_min>).fixedLabels()
        .declareEnabled(agc2_bass).hook((high_special<kOff, 4.0f>), kDeclareOnly).shownWhen(relative_shown)
        .enabledWhen(p_used),
    switch_row(PARAM_AGC2_sudden_drop_protection_band0, "A2RSDPOn", "Sudden Drop Protection - band 1",
               "Sudden Drop Protection|%s").flag(true)
        .payload(kDropColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::sudden_drop_protection>)
        .declareEnabled(agc2_bass).shownWhen(drop_switch_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2_sdp_threshold_band0, "Ag2SDPTh", "Sudden Drop Protection - Threshold - band 1",
           "Threshold|%+.1f dB")
        .payload(kDropThresholdColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::sdp_threshold>)
        .declareEnabled(agc2_bass).shownWhen(drop_threshold_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_sdp_speedup_band0, "Ag2SDPSp", "Sudden Drop Protection - Speedup - band 1",
              "Speedup (of Max Speed)|x %.1f", "Speedup|x %.1f")
        .payload(kDropSpeedupColumns).field(agc2_compressor_of_field<0, &Compressor2Settings::sdp_speedup>)
        .fixedLabels().declareEnabled(agc2_bass).shownWhen(drop_speedup_shown).enabledWhen(p_used),
    heading_row(ID_OPEN_AGC2_WINDOW_INSIDE_HALFLIFE, "Window half-life time").declareEnabled(agc2_main)
        .enabledWhen(p_main_used),
    heading_row(ID_OPEN_AGC2_WINDOW_INSIDE_MAXUP, "Limit window release speed").declareEnabled(agc2_main)
        .enabledWhen(p_main_used),
    heading_row(ID_OPEN_AGC2_WINDOW_INSIDE_MAXDOWN, "Limit window attack speed").declareEnabled(agc2_main)
        .enabledWhen(p_main_used),
    float_row(PARAM_Dualband_Window, "AgWin", "Window", "Window|%.1f dB").payload(kWindowColumns)
        .field(agc2_section_record::compressor_of<1, &Compressor2Settings::window>).declareEnabled(agc2_main)
        .hook((low_special<kOff, 0.0f>), kDeclareOnly).shownWhen(p_on_used).enabledWhen(p_used),
    float_row(PARAM_AGC2_window_inside_halflife, "A2WIS", "Window inside half-life", "Window half-life time|(%.1f sec)")
        .payload(kHalfLifeColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::window_inside_halflife>)
        .declareEnabled(agc2_main).shownWhen(half_life_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2_window_inside_maxup, "A2WMxUp", "Window inside rise speed",
           "Limit window release speed|%.1f dB/sec", "Limit window release|%.1f dB/sec")
        .payload(kWindowSpeedColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::window_inside_maxup>)
        .fixedLabels().declareEnabled(agc2_main).shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2_window_inside_maxdown, "A2WMxDn", "Window inside fall speed",
           "Limit window attack speed|%.1f dB/sec", "Limit window attack|%.1f dB/sec")
        .payload(kWindowSpeedColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::window_inside_maxdown>)
        .fixedLabels().declareEnabled(agc2_main).shownWhen(window_limit_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_matrix_threshold_relative_band1, "AG2BMTh2", "Main band matrix L-R relative threshold",
           "Matrix relative threshold|%+.1f dB", "Matrix rel thresh|%+.1f dB", "Matrix rel|%+.1f dB")
        .payload(kMatrixColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::matrix_threshold_relative>)
        .fixedLabels().declareEnabled(agc2_main).shownWhen(matrix_threshold_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_channel_linking, "A2ChLi", "Channel linking", "Channel linking|%.1f dB", "Linking|%.1f dB")
        .payload(kLinkingColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::channel_linking>)
        .declareEnabled(agc2_main).hook((high_special<kNone, 32.0f>), kDeclareOnly).shownWhen(p_on_used)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_max_all_high, "AG2BLMAH", "Singleband link above",
           "Keep above wideband level|%+.1f dB (%.0f%%)", "Keep above WB|%+.1f dB (%.0f%%)", "Above WB|%+.1f dB")
        .payload(kAboveColumns).field(agc2_section_record::field<&MultibandSection::bass_link_max, 1>).fixedLabels()
        .declareEnabled(agc2_main).hook((low_special<kOff, 0.25f>), kDeclareOnly).shownWhen(relative_shown)
        .enabledWhen(p_used),
    db_row(PARAM_AGC2BASS_link_min_all_high, "AG2BLMIH", "Singleband link below",
           "Keep below wideband level|%+.1f dB (%.0f%%)", "Keep below WB|%+.1f dB (%.0f%%)", "Below WB|%+.1f dB")
        .payload(kBelowColumns).field(agc2_section_record::field<&MultibandSection::bass_link_min, 1>).fixedLabels()
        .declareEnabled(agc2_main).hook((high_special<kOff, 4.0f>), kDeclareOnly).shownWhen(relative_shown)
        .enabledWhen(p_used),
    switch_row(PARAM_AGC2_sudden_drop_protection_band1, "A2RSDPO2", "Sudden Drop Protection - band 2",
               "Sudden Drop Protection|%s").flag(true)
        .payload(kDropColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::sudden_drop_protection>)
        .declareEnabled(agc2_main).shownWhen(drop_switch_shown).enabledWhen(p_used),
    db_row(PARAM_AGC2_sdp_threshold_band1, "Ag2SDPT2", "Sudden Drop Protection - Threshold - band 2",
           "Threshold|%+.1f dB")
        .payload(kDropThresholdColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::sdp_threshold>)
        .declareEnabled(agc2_main).shownWhen(drop_threshold_shown).enabledWhen(p_used),
    float_row(PARAM_AGC2_sdp_speedup_band1, "Ag2SDPS2", "Sudden Drop Protection - Speedup - band 2",
              "Speedup (of Max Speed)|x %.1f", "Speedup|x %.1f")
        .payload(kDropSpeedupColumns).field(agc2_section_record::compressor_of<1, &Compressor2Settings::sdp_speedup>).fixedLabels()
        .declareEnabled(agc2_main).shownWhen(drop_speedup_shown).enabledWhen(p_used),
    row_of(RowClass::Family, -1).family(&kAgc2UpperBehaviorFamily),
    // The current AGC's "Bands" page.
    page_row(ID_SUBLEVEL_AGC2_BANDS, "Bands").depth(3).declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_AGC2_MAIN_BANDS_DETAILS, "Bands").style(5).declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_AGC2_MAIN_BANDS_DETAILS1, "Band settings"),
    heading_row(ID_AGC2_MAIN_BANDS_DETAILS2, "Band frequencies"),
    heading_row(ID_AGC2_MAIN_BANDS_DETAILS3, "Main band settings"),
    switch_row(PARAM_AGC2_wavessquared, "AG2MFltT", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(agc2_section_record::field<&MultibandSection::wavessquared>)
        .hook(flat_tops_declared, kDeclareOnly),
    heading_row(PARAM_AGC2_slope_left, "Left slope"),
    heading_row(PARAM_AGC2_slope_right, "Right slope"),
    row_of(RowClass::Family, -1).family(&kAgc2BandsFamily),
    heading_row(ID_AGC2_MAIN_BANDS_GRAPH, "Graph").style(4),
    // The band graph of the AGC's bands (the current AGC's Multiband3).
    row_of(RowClass::MbBands, ID_AGC2_GRAPH).source(chain_multiband<&ChainBlocks::preAgc>).post(kPostTrackBypass)
        .declareEnabled(agc2_graph).web(400, 450).enabledWhen(graph_enabled),
};

// Wraps the page's rows in the form the compile-time check takes. The original rows are used,
// since they are constexpr and the walked copies below are not declared so.
constexpr RowSpan kAgcSpans[] = {row_span(kAgcRows)};
// Runs while compiling, so a row that breaks the checks stops the build instead of failing when a
// tree is made. It covers the originals; the copies differ from them in the fallback condition and
// the family pointers.
static_assert(section_rows_sound(kAgcSpans));

// The rows as the passes walk them, the families replaced by their walked copies.
const auto kAgc2BandRowsWalked = with_shown_fallback(kAgc2BandRows, p_agc_on);
// A changed copy is needed because the original rows are constexpr and cannot be filled in place.
// Rows that already have a shown condition keep it.
const auto kAgc2UpperSpeedRowsWalked = with_shown_fallback(kAgc2UpperSpeedRows, p_agc_on);
const auto kAgc2UpperBehaviorRowsWalked = with_shown_fallback(kAgc2UpperBehaviorRows, p_agc_on);
// The originals' family would lead the passes back to rows without the fallback, so a second
// family is made over the copy. It has to be defined after the copy it uses, as objects in one
// source file are initialised in the order they are written.
const RowFamily kAgc2BandsFamilyWalked = row_family(kAgc2BandRowsWalked, kAgc2BandCount);
const RowFamily kAgc2UpperSpeedsFamilyWalked = row_family(kAgc2UpperSpeedRowsWalked, kAgc2BandCount);
const RowFamily kAgc2UpperBehaviorFamilyWalked = row_family(kAgc2UpperBehaviorRowsWalked, kAgc2BandCount);
// Built last among the copies, because it takes the addresses of the three walked families above.
// A lambda called on the spot allows the array to be altered before it becomes const.
const auto kAgcRowsWalked = [] {
    auto rows = with_shown_fallback(kAgcRows, p_agc_on);
    for (SectionRow& r : rows) {
        // Families are recognised by the address of the original. A family row matches one of the
        // three tests, and the new pointer matches none of those after it; rows without a family
        // match none. A fourth family needs its own walked copy and a line here, or its rows would
        // be walked without the fallback.
        if (r.family == &kAgc2BandsFamily) r.family = &kAgc2BandsFamilyWalked;
        if (r.family == &kAgc2UpperSpeedsFamily) r.family = &kAgc2UpperSpeedsFamilyWalked;
        if (r.family == &kAgc2UpperBehaviorFamily) r.family = &kAgc2UpperBehaviorFamilyWalked;
    }
    return rows;
}();
}  // namespace

// What the rest of the program uses of this page. It is made from the walked rows and must stay
// below them. A const object at namespace scope is private to its file unless it was declared
// extern before, so the declaration has to be seen ahead of this line.
const SectionTable kAgcTable = section_table("AGC", kAgcRowsWalked);

// These functions give other files the same answers that the page's own conditions use, since the
// helpers in the unnamed namespace cannot be reached from outside. They read live values, so they
// follow changes after the tree is built.
int64_t agc_pass_type(ParSet& set) { return agc_type(set); }
int64_t agc_pass_legacy_bands(ParSet& set) { return legacy_bands(set); }
bool agc_pass_on(ParSet& set) { return agc_on(set); }
// The same test as agc_pass_on in the form a row's condition needs. The item is ignored, so rows
// of other tables can use it without belonging to this page.
bool agc_on_condition(ParSet& set, Param&) { return agc_on(set); }
bool agc_type1_condition(ParSet& set, Param&) { return type1(set); }
// True for the current AGC whether or not it is switched on. A row that should also disappear with
// the switch has to combine it with agc_pass_on in a condition of its own.
bool agc_type2_condition(ParSet& set, Param&) { return type2(set); }
