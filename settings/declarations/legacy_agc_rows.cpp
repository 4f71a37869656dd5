// The processing builder's remaining AGC pages as rows: the legacy AGC's general, bands and band
// links pages, the current AGC's voice-tracking pre-AGC, the AGC's side chain with its equalizer
// curve and parametric bands, the legacy AGC's "Power Bass" and "Power Highs" stages and the
// deprecated bass AGC (in a settings-file section of its own). Both generations' items are
// always declared; the AGC type selected at start-up decides which are available.
#include <algorithm>
#include <iterator>

#include "dsp/agc/agc_settings.h"
#include "dsp/equalizer/peq_data.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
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
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// Only the bass AGC's page row names this record, through .in(). That page and its settings close
// the table, and none of the rows after the page row names a section itself, so mind where a new
// row goes near the end.
const ParamNames kBassAgcSection = section_record("AGC Bass (DEPRECATED)", "Pre Compressor Bass");


// Flags of the builder's context that these pages set before their rows read them.
constexpr uint32_t kMatrixBlocks = 1u << 19;    // legacy AGC without its matrix mode
// Bits 19 and 20 are both written by general_page_declared, the hook on the table's first row. A
// row whose declare condition reads either bit has to come after that row, or it sees whatever the
// context held before.
constexpr uint32_t kBs412Prepare = 1u << 20;    // legacy AGC, BS412 on, matrix mode off


using legacy_agc_record = settings_record<&AudioSubchainSettings::agcMultiband>;
using bass_agc_record = settings_record<&AudioSubchainSettings::agcBass>;
using extra_record = settings_record<&AudioSubchainSettings::extra>;

// ---- declare-time conditions ----

constexpr DeclarePredicate matrix_blocks = flag_set<kMatrixBlocks>;
// Reads only the flag, not the switches behind it. Its counterpart in passes 3 and 4 is
// bs412_available, which works the same answer out from current values; change the two together.
constexpr DeclarePredicate bs412_prepare = flag_set<kBs412Prepare>;
// Links need two bands to join, so a count of 1 gives false while 2 or 3 gives true. Only the
// "Band links" heading uses this; the four link settings below it are declared available for the
// legacy AGC whatever the count and are hidden later by links_shown.
constexpr bool legacy_links(const BuildContext& c, int, int) {
    return c.Flag(kBuildAgc1) && c.counts[kBuildAgc1Bands] > 1;
}
// Legacy band k (1 or 3) is in use.
template <int K>
constexpr bool legacy_band(const BuildContext& c, int, int) {
    // K is the lowest band count that makes the row useful. With two bands legacy_band<1> holds
    // and legacy_band<3> does not, so the shared items of bands 1 and 2 are enabled and those of
    // band 3 are declared but disabled.
    return c.Flag(kBuildAgc1) && c.counts[kBuildAgc1Bands] >= K;
}

// ---- declare-mode hooks ----

// The page's flags from the legacy matrix mode and the BS412 limiter's switch (the engine's copy
// where the switch is not declared).
void general_page_declared(ParSet& set, Param&, int, int) {
    // This local value hides the predicate of the same name that the rows use. It is part of both
    // flags below, so neither can be set while the other AGC type is selected.
    const bool agc1_selected = set.build.Flag(kBuildAgc1);
    const bool matrix = permitted_and_on(set, PARAM_multibandAgc_matrix);
    // Stays false when the switch is not declared and there is no engine or no settings block to
    // ask, so the BS412 preparation is then not offered. The BS412 switch is not a row of this
    // table, hence the test for whether it exists yet.
    bool bs412 = false;
    if (set.GetParam(PARAM_bs412_on))
        bs412 = permitted_and_on(set, PARAM_bs412_on);
    else if (Common* engine = set.GetEngine(); engine && engine->settings)
        bs412 = engine->settings->fm.bs412On != 0;
    // Written with its result either way, so a new declaration also clears a bit left over from an
    // earlier one. A cleared bit does not prove that matrix mode is on: it is also clear when the
    // legacy AGC is not selected.
    set.build.SetFlag(kMatrixBlocks, agc1_selected && !matrix);
    // Adds one condition to the flag above, so this bit is never set without kMatrixBlocks. With
    // the legacy AGC selected and BS412 on, matrix mode off sets both bits and matrix mode on
    // clears both.
    set.build.SetFlag(kBs412Prepare, agc1_selected && bs412 && !matrix);
}
// Deprecated, and still shown while deprecated settings are shown.
void deprecated_kept(ParSet& set, Param& item, int, int) {
    // There may be no engine while the items are declared. The test in the next statement then
    // gives false, and the item is marked deprecated as if the option to show such settings were
    // off.
    Common* engine = set.GetEngine();
    const bool show = engine && engine->engineSettings.forceShowDeprecated != 0;
    // With the option on, the item is not marked deprecated at all. The second argument is fixed
    // to true here, while the hooks for passes 3 and 4 work it out from the current settings.
    item.SetDeprecated(!show, true);
}
// Passes 3 and 4: the compatibility heading stays visible while one of its settings is shown
// away from its usual value (the older release, or the block size following the latency).
void compatibility_heading_marked(ParSet& set, Param& item, int mode, int) {
    // The hook runs in the declare walk as well as in passes 3 and 4. The two settings examined
    // below sit in rows after this heading, so the declare walk takes the fixed form of
    // deprecated_kept instead of reading them.
    if (mode == kWalkDeclare) {
        deprecated_kept(set, item, mode, 0);
        return;
    }
    // Either setting is enough, but each counts only while it is itself shown, so a hidden one
    // cannot hold the heading open. Improved release on with a block size of 2048 gives false;
    // switching the release off, or choosing 16384, gives true. That number is the "Follow
    // latency" entry of kBlockSizes and must stay equal to it.
    const bool keep = (front_rules::shown(set, PARAM_AGC_improved_release) &&
                       !front_rules::value_on(set, PARAM_AGC_improved_release)) ||
                      (front_rules::shown(set, PARAM_AgcBlockLatencySize) &&
                       front_rules::value_int(set, PARAM_AgcBlockLatencySize) == 16384);
    Common* engine = set.GetEngine();
    // The force option decides first: when it is on, the heading is not deprecated and keep no
    // longer matters for the mark. Without an engine the heading counts as deprecated, and keep
    // alone speaks for leaving it visible.
    item.SetDeprecated(!(engine && engine->engineSettings.forceShowDeprecated != 0), keep);
}
// Passes 3 and 4: the bass AGC's page stays visible while the bass AGC is on.
void bass_page_marked(ParSet& set, Param& item, int mode, int) {
    // The bass AGC's on switch is declared two rows after this page, so the declare walk does not
    // ask for its state and uses the fixed form.
    if (mode == kWalkDeclare) {
        deprecated_kept(set, item, mode, 0);
        return;
    }
    Common* engine = set.GetEngine();
    // Same scheme as the compatibility heading, with the on switch as the reason to keep the page.
    // A user whose settings still have the bass AGC on can therefore reach the switch that turns
    // it off, even with deprecated settings hidden.
    item.SetDeprecated(!(engine && engine->engineSettings.forceShowDeprecated != 0),
                       front_rules::on(set, PARAM_PreCompBass_on));
}
// Band 1's text names the bands it stands for (pass 4 from the current band count).
void band12_text(ParSet& set, Param& item, int mode, int) {
    // The declare walk takes the count from the builder's context and pass 4 takes it from the
    // current settings, so the label follows a later change of the band count. That is why the row
    // registers this hook for declare and store, while band 3's label needs declare only.
    const int64_t n = mode == kWalkDeclare ? set.build.counts[kBuildAgc1Bands] : agc_pass_legacy_bands(set);
    // One band gives "Band 1", and two or three give "Band 1 + 2", since bands 1 and 2 share their
    // speed items. A count of 0 would also give "Band 1", but the row is not shown then. The cast
    // is unchecked, so this hook belongs only on rows of class TextDisplay.
    static_cast<PDisplayText&>(item).SetValue(n < 2 ? "Band 1" : "Band 1 + 2");
}
// The text does not depend on the band count, because the row is shown only when band 3 exists.
// Setting it once at declaration is therefore enough. The cast puts the same demand on the row's
// class as in band12_text.
void band3_text(ParSet&, Param& item, int, int) { static_cast<PDisplayText&>(item).SetValue("Band 3"); }
void parametric_on_declared(ParSet& set, Param& item, int, int) {
    // Fixes the curve the shared helper works on, so that the function fits the hook signature of
    // a row. The item passed in is the "Parametric EQ" choice, not the curve itself.
    include_curve_unless_parametric(set, item, PARAM_Dualband_peq);
}
void parametric_heading_declared(ParSet& set, Param& item, int, int) {
    // Needs both the side chain on and the choice at 1; a choice of 0 disables the heading even
    // with the side chain running. Both settings are declared before this heading, so their values
    // can be looked up when the hook runs.
    item.SetEnabled(current_on(set, PARAM_Dualband_peq_on) && current_int(set, PARAM_AGC2_PEQ_on) == 1);
}
// After the last setting that shapes the side-chain curve: when any of them (or the curve) was
// changed for scope 30, the curve is marked changed for every view and asks for a refresh.
void side_chain_change_report(ParSet& set, Param&, int, int) {
    // The first list holds ten single settings. The second names the first item of three runs of
    // six, so 28 settings are watched in all. The hook hangs on the LF slope row, the last of them
    // in the table, so that the others have been handled by then. A new setting that shapes the
    // curve must be listed here and placed before that row. The parametric on choice is not in the
    // list; it has its own hook.
    report_curve_changes(set, PARAM_Dualband_peq,
                         {PARAM_AGC2_PEQ_legacy, PARAM_AGC2_PEQ_Gain_LF, PARAM_AGC2_PEQ_Frequency_LF,
                          PARAM_AGC2_PEQ_Q_LF, PARAM_AGC2_PEQ_Gain_HF, PARAM_AGC2_PEQ_Frequency_HF, PARAM_AGC2_PEQ_Q_HF,
                          PARAM_AGC2_PEQ_Gain_LF_SLOPE, PARAM_AGC2_PEQ_Frequency_LF_SLOPE, PARAM_AGC2_PEQ_Q_LF_SLOPE},
                         {PARAM_AGC2_PEQ_Gain_0, PARAM_AGC2_PEQ_Frequency_0, PARAM_AGC2_PEQ_Q_0}, 6,
                         set.agcSideChainRefresh);
}
// Kept out of files and the engine: always 0, never shown.
void ignored_side_chain_declared(ParSet&, Param& item, int, int) {
    // The row also names no engine field, so its value has nowhere to go in the engine. The
    // declared item keeps its identifier and its label known to the set, and nothing more.
    item.SetVisible(false);
    item.SetEnabled(false);
    item.SetSaved(false);
}
// Pass 4, after the side-chain curve's copy: a pending curve change (2) counts as taken up (1).
void side_chain_taken_up(ParSet& set, Param&, int, int) {
    // Only 2 is changed, so a 0 is not turned into a request. The hook sits on the curve's row,
    // ahead of the settings that shape the curve, while the change report sits on the last of
    // those. A change first reported late in pass 4 therefore stays at 2 until the next pass 4
    // comes by the curve.
    if (set.agcSideChainRefresh == 2) set.agcSideChainRefresh = 1;
}
// The side-chain equalizer's band settings are read whole by the curve updates.
PublishedSequence* side_chain_published(Common& c) {
    // Both the equalizer and its table can be absent, and the field functions of the parametric
    // rows test the same two pointers before they take an address. Returning null here matches
    // their null field, so such a row has neither a target nor a sequence.
    peq_data* peq = sub(c).agc.peq;
    // Rows that write into this table name this function through .published(); a new row with a
    // field there needs it too, or a curve update could read half-changed settings. The repeated
    // rows step by one float: band 1 uses gains[0] and band 6 uses gains[5]. The LF, HF and slope
    // gains lie apart from them at gains[10], gains[11] and gains[12].
    return peq && peq->table ? &peq->table->sequence : nullptr;
}
void bass_agc_on_declared(ParSet& set, Param& item, int k, int n) {
    // Passes everything on unchanged, so the effect is the same as naming switch_loaded_at<false>
    // in the row, as the improved release switch does. The legacy equalizer switch uses the <true>
    // form instead.
    switch_loaded_at<false>(set, item, k, n);
}

// The first member of each entry is the value kept in the block size field. 16384 is not offered
// as a size but as "Follow latency", and compatibility_heading_marked compares against that
// number. The row passes the entry count as a literal 4, so adding an entry here means changing it
// there as well.
const EnumOption kBlockSizes[] = {
    {512, "512", "512"}, {1024, "1024", "1024"}, {2048, "2048", "2048"}, {16384, "Follow latency", "Follow latency"}};
// A named array because it is used as a template argument of meter_record, where a string literal
// is not allowed. The bass meter row uses it twice, with true for its second value and false for
// its first.
constexpr char kBassMeter[] = "ID_Agc_OutBass";

// The legacy speeds: attack in dB/s per 6 dB (x381735), decay (x37279.5625).
constexpr RowPayload kAttackColumns = {.decimals = -1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 20,
    .multiplier = 381735};
// Shared by the decay rows of the legacy bands and of the bass AGC, so a change here moves all of
// them. With these multipliers a stored speed of 0.0001 reads 3.72796 as a decay, while the same
// number in the attack column reads 38.17350.
constexpr RowPayload kDecayColumns = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10,
    .multiplier = 37279.5625};

// ---- passes 3 and 4 ----
// From current values and shown states (T the AGC type, N1 the legacy band count, PM the side
// chain's parametric bands in force); every item without a shown condition of its own is shown
// while the AGC is on.
using front_rules::hear_buttons;
using front_rules::on;

// Asks for the current AGC type rather than the builder's flag, which serves the declare walk
// only. It takes just the set, so that the conditions below can combine it with their own tests.
bool t1(ParSet& set) { return agc_pass_type(set) == 1; }
bool p_t1(ParSet& set, Param& item) { return agc_type1_condition(set, item); }
// Only the voice-tracking pre-AGC rows use this one. The side chain rows carry neither type
// condition, since that page serves both AGC types.
bool p_t2(ParSet& set, Param& item) { return agc_type2_condition(set, item); }
// The identifier is a template parameter so that each use is a plain function with the signature a
// row expects. It hides the details of a stage while the stage is off. The stage's own on switch
// must use another condition, as the rows here do: hidden by its own off state, it could not be
// turned on again.
template <int32_t Id>
bool p_on_is(ParSet& set, Param&) { return on(set, Id); }
// BS412 preparation: the BS412 limiter on and the legacy matrix mode not.
bool bs412_prepares(ParSet& set) { return on(set, PARAM_bs412_on) && !on(set, PARAM_multibandAgc_matrix); }
// Asks whether the AGC is on, where bs412_available asks for its type. Turning the AGC off thus
// hides the switch without making it unavailable, and turning matrix mode on does both.
bool bs412_shown(ParSet& set, Param&) { return agc_pass_on(set) && bs412_prepares(set); }
// Must agree with the bit that general_page_declared sets for the declare walk: legacy type, BS412
// on, matrix mode off. If the two drift apart, the switch changes its availability between
// declaration and the first later pass.
bool bs412_available(ParSet& set, Param&) { return t1(set) && bs412_prepares(set); }
bool pre_switch_shown(ParSet& set, Param&) { return agc_pass_on(set) && front_rules::hear_gate_at(set, 21); }
bool p_hear(ParSet& set, Param&) { return hear_buttons(set); }
// Legacy band K (1 or 3) in use.
template <int K>
bool legacy_band_used(ParSet& set, Param&) { return t1(set) && agc_pass_legacy_bands(set) >= K; }
// Adds the AGC's on state to legacy_band_used, which the rows use alone as their enabled
// condition. With three bands and the AGC off, band 3's items are enabled but not shown; with two
// bands and the AGC on, they are neither.
template <int K>
bool legacy_band_shown(ParSet& set, Param& item) { return agc_pass_on(set) && legacy_band_used<K>(set, item); }
// Does not test the AGC type, because both rows that use it also carry p_t1 as their visible
// condition. The stereo settings go away in matrix mode.
bool stereo_shown(ParSet& set, Param&) { return agc_pass_on(set) && !on(set, PARAM_multibandAgc_matrix); }
// The later-pass form of matrix_blocks. It leaves out the AGC's on state, so switching the AGC off
// hides the stereo settings but does not disable them.
bool stereo_enabled(ParSet& set, Param&) { return t1(set) && !on(set, PARAM_multibandAgc_matrix); }
// The comparison is strict, unlike legacy_band_used, which takes the count itself. links_shown<1>
// needs at least two bands, and links_shown<2> needs a third. With two bands the rows linking
// bands 1 and 2 are shown, while the one that reduces band 3 stays hidden.
template <int Above>
bool links_shown(ParSet& set, Param&) { return agc_pass_on(set) && agc_pass_legacy_bands(set) > Above; }
// Repeats the rule of legacy_links from current values, so the heading gives the same answer in
// both kinds of walk. Only the heading becomes unavailable with one band; the settings under it
// are merely hidden.
bool links_heading_available(ParSet& set, Param&) { return t1(set) && agc_pass_legacy_bands(set) > 1; }
// Used by the curve and the parametric choice, but not by the side chain switch itself, which
// takes the general AGC condition. A row that names its own shown condition does not get that
// general one as well.
bool side_chain_switch_shown(ParSet& set, Param&) { return on(set, PARAM_Dualband_peq_on); }
bool pm_shown(ParSet& set, Param& item) { return front_rules::parametric_shown<PARAM_AGC2_PEQ_on>(set, item); }
template <int32_t Gain>
bool pm_audible_shown(ParSet& set, Param&) {
    // For the frequency and Q of the LF and HF bands, which have nothing to shape while the band's
    // gain has no audible effect. The gain rows use pm_shown instead; tied to their own value,
    // they would vanish and could not be raised again.
    return front_rules::parametric(set, PARAM_AGC2_PEQ_on) && front_rules::audible(set, Gain);
}
bool slope_shown(ParSet& set, Param&) {
    // The slope band is offered only outside the legacy equalizer mode, so turning that mode on
    // hides its three rows even though the parametric equalizer stays in force.
    return front_rules::parametric(set, PARAM_AGC2_PEQ_on) && !front_rules::value_on(set, PARAM_AGC2_PEQ_legacy);
}
bool slope_band_shown(ParSet& set, Param& item) {
    // The same split as for the LF and HF bands: the slope gain is shown through slope_shown, and
    // its frequency and slope only once that gain is audible.
    return slope_shown(set, item) && front_rules::audible(set, PARAM_AGC2_PEQ_Gain_LF_SLOPE);
}
// Follows the shown state of the switch under the heading instead of repeating its conditions, so
// the heading does not stand alone above a hidden switch. The "Power Highs" heading has no such
// condition and takes the general one.
bool power_bass_heading_shown(ParSet& set, Param&) { return front_rules::shown(set, PARAM_Dualband_SeparateBass); }
// Shared by the bass and the highs switch. The settings below each of them depend on that switch
// through p_on_is instead.
bool power_switch_shown(ParSet& set, Param&) { return agc_pass_on(set) && t1(set); }
// Listening to the difference needs the stage running and the hear buttons in use, so this row can
// be hidden while the other Power Bass settings are shown.
bool power_bass_difference_shown(ParSet& set,
    Param&) { return on(set, PARAM_Dualband_SeparateBass) && hear_buttons(set); }


// The declare* conditions serve the declare walk and the *When conditions passes 3 and 4, so most
// rows carry a pair that must agree: agc1_selected with p_t1, legacy_band with legacy_band_used,
// matrix_blocks with stereo_enabled. Row order matters too: the General page sets flags that later
// rows read, switches precede the hooks that look them up, and the curve's change report comes
// after everything it watches. Several rows use kPostEnabledFollowsShown in place of an enabled
// condition.
constexpr SectionRow kLegacyAgcRows[] = {
    // The legacy AGC's "General" page.
    page_row(ID_SUBLEVEL_AGC_BEHAVIOR, "General").depth(3).declareAvailable(agc1_selected)
        .hook(general_page_declared, kDeclareOnly).availableWhen(p_t1),
    heading_row(ID_OPEN_AGCGATE, "Gate").declareAvailable(agc1_selected).availableWhen(p_t1),
    switch_row(PARAM_Agc_gating_no_preamp, "AgGateBf", "Gating based on volume before Pre Amp",
               "Gating based on volume before Pre Amp|%s", "Gating Before Pre Amp|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::gating_before_preamp>).declareAvailable(agc1_selected)
        .availableWhen(p_t1),
    db_row(PARAM_Dualband_GatingLevel, "AgGate", "Gating level", "Gate slowdown|%5.1f dB").decimals(2)
        .range(0, 87100, 1000000).curve(2).ref(87100).field(legacy_agc_record::field<&AgcMultibandSettings::gating_level>)
        .declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGCSPIKES, "Sudden jump protection").declareAvailable(agc1_selected).availableWhen(p_t1),
    db_row(PARAM_agc_rms_jump_threshold, "AgJmpTr", "Level jump protection threshold", "Threshold|%.1f dB")
        .decimals(1).range(0, 5, 10).field(legacy_agc_record::field<&AgcMultibandSettings::jump_threshold>)
        .declareAvailable(agc1_selected).availableWhen(p_t1),
    db_row(PARAM_agc_rms_jump_steepness, "AgJmpSt", "Level jump protection threshold width", "Slope|%.1f dB")
        .decimals(1).range(0, 2.5, 10).field(legacy_agc_record::field<&AgcMultibandSettings::jump_steepness>)
        .declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGCSETT, "Behavior").declareAvailable(agc1_selected).availableWhen(p_t1),
    db_row(PARAM_agc_reduce_loud_freqs, "AgLoudVo", "Allow louder female voices", "Allow louder female voices|%4.2f dB",
           "Loud voices|%4.2f dB")
        .decimals(2).range(0, 0.3).field(legacy_agc_record::field<&AgcMultibandSettings::reduce_loud_frequencies>)
        .declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGCBS412, "BS412").declareAvailable(agc1_selected).availableWhen(p_t1),
    switch_row(PARAM_agc_bs412_prepare_on, "AgBS412", "Prepare for BS412",
               "Prepare for BS412 if BS412 limiter enabled|%s", "Prepare for BS412|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::bs412_prepare>).declareAvailable(bs412_prepare)
        .shownWhen(bs412_shown).availableWhen(bs412_available),
    heading_row(ID_OPEN_AGCSTART, "Misc").declareAvailable(agc1_selected).availableWhen(p_t1),
    float_row(PARAM_agc_startup_input_level, "AgStart", "Startup input level", "Startup input level|%+3.f%%",
              "Start lvl|%3.f%%")
        .times(100).field(legacy_agc_record::field<&AgcMultibandSettings::startup_input_level>).declareAvailable(agc1_selected)
        .availableWhen(p_t1),
    float_row(PARAM_Dualband_UpPush, "AgUpPush", "Minimum attack speed near top",
              "Minimum attack speed when not compressing|x%3.1f", "Minimum attack|x%3.1f")
        .decimals(1).range(0, 10).field(legacy_agc_record::field<&AgcMultibandSettings::up_push>).declareAvailable(agc1_selected)
        .availableWhen(p_t1),
    // The current AGC's voice-tracking pre-AGC.
    page_row(ID_SUBLEVEL_AGC_PRE, "Pre-AGC").depth(3).declareAvailable(agc2_selected).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC_PRE, "Voice tracking pre-AGC").declareAvailable(agc2_selected).availableWhen(p_t2),
    switch_row(PARAM_DualbandEnabled_PRE, "PAEnable", "Pre-AGC Enabled", "Pre-AGC|%s").style(1)
        .field(extra_record::field<&AudioSubchainExtra::DualbandEnabled_PRE>).declareAvailable(agc2_selected)
        .shownWhen(pre_switch_shown).availableWhen(p_t2),
    switch_row(PARAM_DualbandHear_PRE, "PAHear", "Hear", "Hear|%s")
        .field([](Common& c) -> void* { return &sub(c).singleChoice.flags[kHearPreAgc]; }).post(kPostHear)
        .declareAvailable(agc2_selected).shownWhen(p_hear).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_SPEEDS3_PRE, "Levels").declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>)
        .availableWhen(p_t2),
    db_row(PARAM_DualbandVol1_PRE, "PATarget", "Pre-AGC relative threshold", "Relative threshold|%+4.1f dB")
        .decimals(1).range(1, 36, 100).curve(2).field(extra_record::field<&AudioSubchainExtra::DualbandVol1_PRE>)
        .declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_ATTACK3_PRE, "Attack").declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>)
        .availableWhen(p_t2),
    float_row(PARAM_AGC2_downspeed_PRE, "PAAttX", "Pre-AGC Attack speedup", "Attack speedup|x%.2f$").decimals(1)
        .range(1, 40, 1000).field(extra_record::field<&AudioSubchainExtra::AGC2_downspeed_PRE>).declareAvailable(agc2_selected)
        .shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>).availableWhen(p_t2),
    heading_row(ID_OPEN_AGC2_RELEASE3_PRE, "Release").declareAvailable(agc2_selected).shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>)
        .availableWhen(p_t2),
    float_row(PARAM_AGC2_upspeed_PRE, "PARelX", "Pre-AGC Release speedup", "Release speedup|x%.2f$").decimals(1)
        .range(1, 20, 1000).field(extra_record::field<&AudioSubchainExtra::AGC2_upspeed_PRE>).declareAvailable(agc2_selected)
        .shownWhen(p_on_is<PARAM_DualbandEnabled_PRE>).availableWhen(p_t2),
    // The legacy AGC's "Bands" page: bands 1 and 2 share their items, band 3 has its own.
    page_row(ID_SUBLEVEL_AGC_BANDS, "Bands").depth(3).declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGC_NOFBANDS, "Bands").declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGC_BANDS, "Band control").style(4).declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_DUALBAND_REMOVEREMAININGPEAKS, "Remaining peaks").declareAvailable(agc1_selected).availableWhen(p_t1),
    float_row(PARAM_DualbandAtt1, "AgUp_B01", "Attack speed - Band 1", "Band 1+2 upspeed|%7.5f dB/sec/6 dB",
              "Up1+2|%5.7f dB/sec/6 dB")
        .payload(kAttackColumns).field(legacy_agc_record::field<&AgcMultibandSettings::rise_speed>)
        .declareEnabled(legacy_band<1>).shownWhen(legacy_band_shown<1>).enabledWhen(legacy_band_used<1>),
    float_row(PARAM_DualbandDec1, "AgDn_B01", "Decay speed - Band 1", "Band 1+2 downspeed|%7.5f dB/sec/6 dB",
              "Down1+2|%7.5f dB/sec/6 dB")
        .payload(kDecayColumns).field(legacy_agc_record::field<&AgcMultibandSettings::fall_speed>)
        .declareEnabled(legacy_band<1>).shownWhen(legacy_band_shown<1>).enabledWhen(legacy_band_used<1>),
    float_row(PARAM_Dualband_RemoveRemainingPeaksAbove, "AgRmPA1",
              "Remove remaining peaks above (relative to maximum volume)", "Remove remaining peaks above|%3.f%%",
              "Remove above|%3.f%%")
        .range(1, 5, 10).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::peak_allowance>)
        .declareEnabled(legacy_band<1>).shownWhen(legacy_band_shown<1>).enabledWhen(legacy_band_used<1>),
    row_of(RowClass::TextDisplay, PARAM_DUALBAND_BANDLABEL12, "%s|").textLength(32).text("")
        .declareEnabled(legacy_band<1>).hook(band12_text, kDeclareAndStore).shownWhen(legacy_band_shown<1>)
        .enabledWhen(legacy_band_used<1>),
    float_row(PARAM_DualbandAtt2, "AgUp_B03", "Attack speed - Band 3", "Band 3 upspeed|%7.5f dB/sec/6 dB",
              "Up3|%5.7f dB/sec/6 dB")
        .payload(kAttackColumns).field(legacy_agc_record::field<&AgcMultibandSettings::rise_speed, 1>)
        .declareEnabled(legacy_band<3>).shownWhen(legacy_band_shown<3>).enabledWhen(legacy_band_used<3>),
    float_row(PARAM_DualbandDec2, "AgDn_B03", "Decay speed - Band 3", "Band 3 downspeed|%7.5f dB/sec/6 dB",
              "Down3|%7.5f dB/sec/6 dB")
        .payload(kDecayColumns).field(legacy_agc_record::field<&AgcMultibandSettings::fall_speed, 1>)
        .declareEnabled(legacy_band<3>).shownWhen(legacy_band_shown<3>).enabledWhen(legacy_band_used<3>),
    float_row(PARAM_Dualband_RemoveRemainingPeaksAbove2, "AgRmPA2",
              "Remove remaining peaks above (relative to maximum volume) - band 2",
              "Remove remaining peaks above|%3.f%%", "Remove above|%3.f%%")
        .range(1, 5, 10).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::peak_allowance, 1>)
        .declareEnabled(legacy_band<3>).shownWhen(legacy_band_shown<3>).enabledWhen(legacy_band_used<3>),
    row_of(RowClass::TextDisplay, PARAM_DUALBAND_BANDLABEL3, "%s|").textLength(32).text("")
        .declareEnabled(legacy_band<3>).hook(band3_text, kDeclareOnly).shownWhen(legacy_band_shown<3>)
        .enabledWhen(legacy_band_used<3>),
    heading_row(ID_OPEN_AGC_NEWSTYLE, "Compatibility & behavior").declareEnabled(agc1_selected).declareVisible(agc1_selected)
        .hook(compatibility_heading_marked, kDeclareAnd34).visibleWhen(p_t1).enabledWhen(p_t1),
    switch_row(PARAM_AGC_improved_release, "AgImpRel", "Improved Release", "Improved Release|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::improved_release>).deprecated().declareEnabled(agc1_selected)
        .declareVisible(agc1_selected).hook(switch_loaded_at<false>, kDeclareOnly).visibleWhen(p_t1).enabledWhen(p_t1),
    enum_row(PARAM_AgcBlockLatencySize, "AgBLat", "AGC block size", "Block size|%s").range(0, 1, 20)
        .options(kBlockSizes, 4).field(legacy_agc_record::field<&AgcMultibandSettings::block_size>).deprecated()
        .declareEnabled(agc1_selected).declareVisible(agc1_selected).visibleWhen(p_t1).enabledWhen(p_t1),
    // The legacy AGC's "Band links" page.
    page_row(ID_SUBLEVEL_AGC_LINKS, "Band links").depth(3).declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_AGCSTEREO, "Stereo").declareAvailable(agc1_selected).availableWhen(p_t1),
    float_row(PARAM_Dualband_ChannelSeparation, "AgChSep", "Channel separation", "Channel separation|%+3.f%%",
              "Separation|%3.f%%")
        .times(100).field(legacy_agc_record::field<&AgcMultibandSettings::channel_separation>).declareEnabled(matrix_blocks)
        .declareVisible(agc1_selected).shownWhen(stereo_shown).visibleWhen(p_t1).enabledWhen(stereo_enabled),
    switch_row(PARAM_Dualband_RemoveRemainingPeaksMono, "AgRmPMo", "Remove remaining peaks in mono",
               "Combine remove remaining peaks channels|%s", "Remove peaks mono|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::peaks_mono>).declareEnabled(matrix_blocks)
        .declareVisible(agc1_selected).shownWhen(stereo_shown).visibleWhen(p_t1).enabledWhen(stereo_enabled),
    heading_row(ID_OPEN_AGCMISC, "Band links").declareAvailable(legacy_links).shownWhen(links_shown<1>)
        .availableWhen(links_heading_available),
    float_row(PARAM_Dualband_HighsRelativeVolume, "AgRelHi", "Relative expected volume of highs",
              "Raise band 2 output level above band 1 if its volume drops below|%3.f%%", "Raise 2|%3.f%%")
        .range(0.01, 1).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::highs_relative_volume>)
        .declareAvailable(agc1_selected).shownWhen(links_shown<1>).availableWhen(p_t1),
    float_row(PARAM_Dualband_HighsMaxRelativeVolume, "AgRelMHi", "Relative maximum volume of highs",
              "But never raise band 2 more than this above band 1|%4.f%%", "Max raise 2|%4.f%%")
        .range(0.01, 10, 100).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::highs_max_relative_volume>)
        .declareAvailable(agc1_selected).shownWhen(links_shown<1>).availableWhen(p_t1),
    float_row(PARAM_Agc_Dualband_LockBassToBand2Strength, "AgBasLcS", "Lock bass to band 2 strength",
              "Keep band 1 at band 2 level if it stays less than this above band 2|%3.f%%", "Lock 2 to 1 below|%3.f%%")
        .range(0.01, 5, 10).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::lock_bass_to_band2>)
        .declareAvailable(agc1_selected).shownWhen(links_shown<1>).availableWhen(p_t1),
    float_row(PARAM_Dualband_VeryHighsMaxRelativeVolume, "AgReVHi", "Relative maximum volume of very highs",
              "Reduce band 3 further if its volume gets above|%3.f%%", "Reduce 3 above|%3.f%%")
        .range(0.01, 1).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::very_highs_relative_volume>)
        .declareAvailable(agc1_selected).shownWhen(links_shown<2>).availableWhen(p_t1),
    // The AGC's side chain: its equalizer curve, drawn by hand or from its parametric bands.
    page_row(ID_SUBLEVEL_AGC_SIDECHAIN, "Side chain").depth(3),
    item_row(RowClass::Peq, PARAM_Dualband_peq, "AgPEQ", "PEQ", "PEQ|")
        .source([](Common& c) -> void* { return sub(c).agc.peq; }).post(kPostTrackBypass)
        .hook(side_chain_taken_up, walk_mode_bit(kWalkStore)).shownWhen(side_chain_switch_shown),
    heading_row(ID_OPEN_AGC2_SIDECHAIN, "Side chain").style(4),
    switch_row(PARAM_Dualband_peq_on, "AgPeqOn", "Peq On", "Use sidechain|%s").style(1)
        .field([](Common& c) -> void* { return &sub(c).agcCore.peq_on; }),
    enum_row(PARAM_AGC2_PEQ_on, "AgPOn", "Use parametric equalizer", "Parametric EQ|%s").range(0, 1, 10)
        .options(kParametricOptions, 2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->mode) : nullptr; })
        .published(side_chain_published).hook(parametric_on_declared, kDeclareAnd34)
        .shownWhen(side_chain_switch_shown),
    heading_row(ID_AGC2_PEQ, "Parametric settings").style(3).hook(parametric_heading_declared, kDeclareAnd34)
        .shownWhen(pm_shown),
    switch_row(PARAM_AGC2_PEQ_legacy, "AgPLega", "Legacy parametric equalizer", "Legacy mode (broken)|%s")
        
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->legacy) : nullptr; })
        .post(kPostEnabledFollowsShown).deprecated().published(side_chain_published)
        .hook(switch_loaded_at<true>, kDeclareOnly).shownWhen(pm_shown),
    // The six parametric bands: identifiers 4915 + n, 4925 + n, 4935 + n for n = 1 to 6.
    float_row(PARAM_AGC2_PEQ_Gain_0, "AgPGain%d", "Parametric equalizer gain %d", "Gain|%.1f dB").decimals(1)
        .range(-12, 12, 100)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->gains[0]) : nullptr; })
        .fixedLabels().repeat(6).engineStep(sizeof(float)).published(side_chain_published).shownWhen(pm_shown),
    float_row(PARAM_AGC2_PEQ_Frequency_0, "AgPFrq%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->frequencies[0]) : nullptr; })
        .fixedLabels().repeat(6).engineStep(sizeof(float)).published(side_chain_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_AGC2_PEQ_on, PARAM_AGC2_PEQ_Gain_0>),
    float_row(PARAM_AGC2_PEQ_Q_0, "AgPQ%d", "Parametric equalizer Q %d", "Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->q[0]) : nullptr; })
        .fixedLabels().repeat(6).engineStep(sizeof(float)).published(side_chain_published)
        .shownWhen(front_rules::parametric_band_shown<PARAM_AGC2_PEQ_on, PARAM_AGC2_PEQ_Gain_0>),
    float_row(PARAM_AGC2_PEQ_Gain_LF, "AgLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->gains[10]) : nullptr; })
        .published(side_chain_published).shownWhen(pm_shown),
    float_row(PARAM_AGC2_PEQ_Frequency_LF, "AgLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->lowFrequency) : nullptr; })
        .published(side_chain_published).shownWhen(pm_audible_shown<PARAM_AGC2_PEQ_Gain_LF>),
    float_row(PARAM_AGC2_PEQ_Q_LF, "AgLQ", "Parametric equalizer LF Q", "LF Q|%.2f").decimals(2)
        .range(0.125, 8, 100).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->group[0]) : nullptr; })
        .published(side_chain_published).shownWhen(pm_audible_shown<PARAM_AGC2_PEQ_Gain_LF>),
    float_row(PARAM_AGC2_PEQ_Gain_HF, "AgHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->gains[11]) : nullptr; })
        .published(side_chain_published).shownWhen(pm_shown),
    float_row(PARAM_AGC2_PEQ_Frequency_HF, "AgHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->highFrequency) : nullptr; })
        .published(side_chain_published).shownWhen(pm_audible_shown<PARAM_AGC2_PEQ_Gain_HF>),
    float_row(PARAM_AGC2_PEQ_Q_HF, "AgHQ", "Parametric equalizer HF Q", "HF Q|%.2f").decimals(2)
        .range(0.125, 8, 100).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->group[1]) : nullptr; })
        .published(side_chain_published).shownWhen(pm_audible_shown<PARAM_AGC2_PEQ_Gain_HF>),
    float_row(PARAM_AGC2_PEQ_Gain_LF_SLOPE, "AgGainO", "Parametric equalizer LF slope gain", "LF Gain (slope)|%.2f dB")
        .decimals(2).range(-12, 12, 100)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->gains[12]) : nullptr; })
        .published(side_chain_published).shownWhen(slope_shown),
    float_row(PARAM_AGC2_PEQ_Frequency_LF_SLOPE, "AgFrqOR", "Parametric equalizer LF slope frequency",
              "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->slopeFrequency) : nullptr; })
        .published(side_chain_published).shownWhen(slope_band_shown),
    float_row(PARAM_AGC2_PEQ_Q_LF_SLOPE, "AgQOR", "Parametric equalizer LF slope", "LF Slope|%.1f dB/oct")
        .decimals(1).range(3, 32, 100)
        .field([](Common& c) -> void* { peq_data* peq = sub(c).agc.peq; return peq && peq->table ? static_cast<void*>(&peq->table->group[3]) : nullptr; })
        .published(side_chain_published).hook(side_chain_change_report, kDeclareAnd34).shownWhen(slope_band_shown),
    // The legacy AGC's "Power Bass" and "Power Highs".
    page_row(ID_SUBLEVEL_NEW_AGC_BASS, "Power Bass").depth(3).declareAvailable(agc1_selected).availableWhen(p_t1),
    heading_row(ID_OPEN_NEW_AGC_BASS, "Power Bass").declareAvailable(agc1_selected).shownWhen(power_bass_heading_shown)
        .availableWhen(p_t1),
    switch_row(PARAM_Dualband_SeparateBass, "AgSepBOn", "New style bass AGC", "Power Bass|%s", "Bass|%s").style(1)
        .field(legacy_agc_record::field<&AgcMultibandSettings::separate_bass>).declareAvailable(agc1_selected)
        .shownWhen(power_switch_shown).availableWhen(p_t1),
    switch_row(PARAM_Dualband_SeparateBass_diff, "AgSepBDf", "New style bass AGC - Difference", "Difference|%s",
               "Diff|%s")
        .field(legacy_agc_record::field<&AgcMultibandSettings::separate_difference>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(power_bass_difference_shown).visibleWhen(p_t1),
    db_row(PARAM_Dualband_SeparateBass_agcbass_offset, "AgSepOff", "New style bass AGC - extra bass offset",
           "Threshold|%.1f dB")
        .decimals(2).range(0, 1, 10).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::bass_offset>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateBass>)
        .visibleWhen(p_t1),
    db_row(PARAM_Dualband_SeparateBass_agcbass_extra_loudness, "AgSepBXL", "New style bass AGC - maximum extra bass",
           "Maximum boost|%.1f dB")
        .decimals(1).range(1, 8, 100).field(legacy_agc_record::field<&AgcMultibandSettings::bass_extra>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateBass>)
        .visibleWhen(p_t1),
    float_row(PARAM_Dualband_SeparateBass_freq, "AgSepBFr", "New style bass AGC - bass frequency", "Lowpass|%.0f Hz")
        .range(20, 200, 1000).field(legacy_agc_record::field<&AgcMultibandSettings::bass_freq>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateBass>)
        .visibleWhen(p_t1),
    float_row(PARAM_Dualband_SeparateBass_freq_steepness, "AgSepBFS", "New style bass AGC - bass slope",
              "Slope (steepness)|%3.1f dB/oct", "Steepness|%3.1f dB/oct")
        .decimals(1).range(3, 24, 100).field(legacy_agc_record::field<&AgcMultibandSettings::bass_steepness>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateBass>)
        .visibleWhen(p_t1),
    float_row(PARAM_DualBand_SeparateBass_increase_release, "AgSepBIR", "New style bass AGC - increase release speed",
              "Boost release|%.1f")
        .decimals(1).range(1, 100, 100).curve(3).field(legacy_agc_record::field<&AgcMultibandSettings::bass_release_boost>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateBass>)
        .visibleWhen(p_t1),
    switch_row(PARAM_Dualband_SeparateBass_aggressive_sc_mode, "AgSepBAg", "New style bass AGC - Ignore side chain",
               "Ignore side chain|%s", "No side chain|%s")
        .post(kPostNotSaved).hook(ignored_side_chain_declared, kDeclareOnly)
        .shownWhen(p_on_is<PARAM_Dualband_SeparateBass>),
    heading_row(ID_OPEN_NEW_AGC_HIGH, "Power Highs").declareAvailable(agc1_selected).availableWhen(p_t1),
    switch_row(PARAM_Dualband_SeparateHigh, "AHSepHOn", "New style highs AGC", "Power Highs|%s", "Highs|%s")
        .style(1).field(legacy_agc_record::field<&AgcMultibandSettings::separate_highs>).declareAvailable(agc1_selected)
        .shownWhen(power_switch_shown).availableWhen(p_t1),
    db_row(PARAM_Dualband_SeparateHigh_agchigh_offset, "AHSepOff", "New style highs AGC - extra highs offset",
           "Threshold|%.1f dB")
        .decimals(2).range(0, 3, 10).times(100).field(legacy_agc_record::field<&AgcMultibandSettings::highs_offset>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>)
        .visibleWhen(p_t1),
    db_row(PARAM_Dualband_SeparateHigh_agchigh_extra_loudness, "AHSepHXL", "New style highs AGC - maximum extra highs",
           "Maximum boost|%.1f dB")
        .decimals(1).range(1, 8, 100).field(legacy_agc_record::field<&AgcMultibandSettings::highs_extra>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>)
        .visibleWhen(p_t1),
    float_row(PARAM_Dualband_SeparateHigh_freq, "AHSepHFr", "New style highs AGC - highs frequency", "Highpass|%.0f Hz")
        .range(1000, 20000, 1000).field(legacy_agc_record::field<&AgcMultibandSettings::highs_freq>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>)
        .visibleWhen(p_t1),
    float_row(PARAM_Dualband_SeparateHigh_freq_steepness, "AHSepHFS", "New style highs AGC - highs slope",
              "Slope (steepness)|%3.1f dB/oct", "Steepness|%3.1f dB/oct")
        .decimals(1).range(3, 24, 100).field(legacy_agc_record::field<&AgcMultibandSettings::highs_steepness>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>)
        .visibleWhen(p_t1),
    float_row(PARAM_DualBand_SeparateHigh_increase_release, "AgSepHIR", "New style highs AGC - increase release speed",
              "Boost release|%.1f")
        .decimals(1).range(1, 100, 100).curve(3).field(legacy_agc_record::field<&AgcMultibandSettings::highs_release_boost>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_Dualband_SeparateHigh>)
        .visibleWhen(p_t1),
    // The deprecated bass AGC, in a settings-file section of its own.
    page_row(ID_SUBLEVEL_AGC_BASS, "Bass AGC (Deprecated)").depth(3).declareEnabled(agc1_selected).declareVisible(agc1_selected)
        .hook(bass_page_marked, kDeclareAnd34).in(kBassAgcSection).visibleWhen(p_t1).enabledWhen(p_t1),
    heading_row(ID_OPEN_BASSAGC, "General").declareAvailable(agc1_selected).availableWhen(p_t1),
    switch_row(PARAM_PreCompBass_on, "AbEnab", "Enabled", "Bass AGC (Deprecated)|%s").style(1)
        .field(bass_agc_record::field<&AgcBassSettings::on>).deprecated().declareEnabled(agc1_selected).declareVisible(agc1_selected)
        .hook(bass_agc_on_declared, kDeclareOnly).visibleWhen(p_t1).enabledWhen(p_t1),
    heading_row(ID_OPEN_BASSAGC_TARGET, "Target level").post(kPostEnabledFollowsShown).declareVisible(agc1_selected)
        .shownWhen(p_on_is<PARAM_PreCompBass_on>).visibleWhen(p_t1),
    db_row(PARAM_PreCompBass_MaxRelVolume, "AbRelMax", "Maximum relative volume",
           "Bass AGC target output level|%+4.2f dB (%.2fx)", "Bass AGC Target|%+4.2f dB")
        .decimals(2).range(0, 2, 10).field(bass_agc_record::field<&AgcBassSettings::max_relative_volume>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_PreCompBass_on>)
        .visibleWhen(p_t1),
    row_of(RowClass::DisplayTwo, ID_Agc_OutBass).secondAt(meter_record<kBassMeter, true>).meter(1, -36, 0, 6, 1)
        .color(9).shortText("").extra(4).fieldAt(meter_record<kBassMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass | kPostEnabledFollowsShown).declareVisible(agc1_selected)
        .shownWhen(p_on_is<PARAM_PreCompBass_on>).visibleWhen(p_t1),
    row_of(RowClass::TextDisplay, PARAM_PreCompBass_BANDLABEL, "Bass AGC|").text("").post(kPostEnabledFollowsShown)
        .declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_PreCompBass_on>),
    heading_row(ID_OPEN_BASSAGC_COMP, "Compression").post(kPostEnabledFollowsShown).declareVisible(agc1_selected)
        .shownWhen(p_on_is<PARAM_PreCompBass_on>).visibleWhen(p_t1),
    float_row(PARAM_PreCompBass_UpSpeed, "AbUp", "Attack speed", "Upspeed|%7.5f").payload(kAttackColumns)
        .field(bass_agc_record::field<&AgcBassSettings::rise_speed>).post(kPostEnabledFollowsShown).declareVisible(agc1_selected)
        .shownWhen(p_on_is<PARAM_PreCompBass_on>).visibleWhen(p_t1),
    float_row(PARAM_PreCompBass_DownSpeed, "AbDn", "Decay speed", "Downspeed|%7.5f").payload(kDecayColumns)
        .field(bass_agc_record::field<&AgcBassSettings::fall_speed>).post(kPostEnabledFollowsShown).declareVisible(agc1_selected)
        .shownWhen(p_on_is<PARAM_PreCompBass_on>).visibleWhen(p_t1),
    float_row(PARAM_PreCompBass_RemoveRemainingPeaksAbove, "AbRmPA",
              "Remove remaining peaks above (relative to maximum volume)", "Remove remaining peaks above|%3.f%%",
              "Remove above|%3.f%%")
        .range(1, 5, 10).times(100).field(bass_agc_record::field<&AgcBassSettings::peak_allowance>)
        .post(kPostEnabledFollowsShown).declareVisible(agc1_selected).shownWhen(p_on_is<PARAM_PreCompBass_on>)
        .visibleWhen(p_t1),
};
// A copy of the rows in which those without a shown condition get "the AGC is on". The gating
// level row receives it, while the BS412 row keeps bs412_shown, which is why such conditions call
// agc_pass_on themselves where they need it. It has to be defined before kLegacyAgcTable, whose
// initializer uses it.
const auto kLegacyAgcRowsWalked = with_shown_fallback(kLegacyAgcRows, agc_on_condition);

// Spans the rows as written, not the walked copy: the check below runs at compile time and needs
// constexpr data, which the copy is not declared to be.
constexpr RowSpan kLegacyAgcSpans[] = {row_span(kLegacyAgcRows)};
// A row that breaks the shared checks stops the build here instead of showing up at start-up. The
// conditions added by with_shown_fallback are outside what this check sees.
static_assert(section_rows_sound(kLegacyAgcSpans));
}  // namespace

// The one name this code defines outside the unnamed namespace. Being const, it is visible to
// other files only if an extern declaration comes before it. It must be given the walked copy;
// with kLegacyAgcRows the rows lacking a shown condition would lose the test for the AGC being on.
const SectionTable kLegacyAgcTable = section_table("legacy AGC", kLegacyAgcRowsWalked);
