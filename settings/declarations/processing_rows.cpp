// The processing builder's sections as rows: the phase effects page (master switch, phase
// rotator, phase delay equalizer), the first pages of frequency control (bandpass and
// equalizer). Initial values come from the
// engine's audio settings and its own settings.
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/processing_rows.h"

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

using namespace front_rules;

// A setting is saved under its section and its long name together. One row names a section with
// in(), at the point where the section starts, and the rows after it name none, so moving a row
// across such a point changes the section it is saved under. The master switch for all phase
// effects belongs to the rotator's section for this reason: the General heading above it opens
// that section.
const ParamNames kPhaseRotatorSection = section_record("Phase Rotator");
// Opened by the Phase delay page row. The rotator and the delay equalizer both have settings with
// the long names Enabled and Hear, and the section is what keeps the saved pairs (Phase Rotator,
// Enabled) and (Phase Equalizer, Enabled) apart.
const ParamNames kPhaseEqualizerSection = section_record("Phase Equalizer");
// Built with two names, unlike the other three sections. It reaches from the Bandpass page row to
// the equalizer's location row, so the highpass and the lowpass settings share it. That is why
// their difference switches carry HPF and LPF in the long name: two settings both called
// Difference in one section would be the same saved pair.
const ParamNames kBandpassSection = section_record("Bandpass Filter", "Output Filter");
// Opened by the equalizer's location row, which stands just above the Equalizer page row. The
// location is thus saved with the equalizer although it is declared while the Bandpass page is
// still the last page opened.
const ParamNames kEqualizerSection = section_record("Equalizer");

// The band settings the equalizer's curve follows.
PeqSettings& eq_bands(Common& c) { return *sub(c).equalizer.peq.table; }

// The equalizer's band settings are read whole by the curve updates.
PublishedSequence* equalizer_bands_published(Common& c) { return &eq_bands(c).sequence; }

// Engine fields: the audio settings object, the engine itself where it keeps the value, or the
// equalizer's band settings.
using eq_bands_record = record_fields<pointee_of<settings_room, &AudioSubchainSettings::equalizer,
        &EqualizerSettings::peq, &peq_data::table>>;

// The first member of an option is its value and need not match its position: here value 1 stands
// first and value 0 second. The hook choice_loaded_at<0> on this row therefore means the second
// entry, Before the final clipper. The row passes the count 2 beside the array, so an added option
// needs that number raised too.
const EnumOption kEarlyOptions[] = {{1, "1", "Before all processing"}, {0, "0", "Before the final clipper"}};

// The master switch is never saved and counts as loaded on.
void all_phase_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }

// A choice kept only for old settings counts as loaded at the given value (the early position
// at 0).
template <int32_t Loaded>
void choice_loaded_at(ParSet&, Param& item, int, int) {
    // Only the loaded value is set; the current value is left to the engine field the row is bound
    // to. The cast is unchecked, so this hook may stand on enum rows alone. The value is a
    // template argument because a hook is a plain function and has no other way to carry a number
    // of its own.
    static_cast<PEnum&>(item).SetLoadedValue(Loaded);
}

// The rotator's display is enabled only while the rotator is permitted and on.
void rotator_display_declared(ParSet& set, Param& item, int, int) {
    // Reads the rotator's switch, whose row stands above the display's row in the table and so is
    // declared first. The hook covers the declaration; for later walks the row names the enabled
    // condition on_is<PARAM_PhaseRotator_Enabled>.
    item.SetEnabled(permitted_and_on(set, PARAM_PhaseRotator_Enabled));
}


// The numbers are compared directly through highpass_mode: 1 disables the filter order, and 2
// disables the side chain switch and both of its offsets. Automatic selection, 0, disables none of
// them. Renumbering an option means changing these hooks as well.
const EnumOption kHighpassModeOptions[] = {
    {0, "Auto", "Automatic selection - phase linear if it does not cause artifacts"},
    {1, "Yes", "Always phase linear - causes artifacts at lower latency values"},
    {2, "No", "Never phase linear"}};
// Here the value is the filter order itself, not an index: choosing the third entry stores 6, not
// 2. The engine field HighpassFilter_non_phase_linear_order therefore receives 2, 4, 6 or 8.
const EnumOption kHighpassOrderOptions[] = {{2, "2", "2"}, {4, "4", "4"}, {6, "6", "6"}, {8, "8", "8"}};
// The value 0 to 4 goes to equalizer_before_mb in the extra settings, so the numbers must keep
// their meaning for the engine and for saved settings; a new place needs a new number rather than
// a shift of the others. The row gives the count 5 separately from the array.
const EnumOption kEqualizerPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                             {1, "Between Multibands", "Before Multibands"},
                                             {2, "Between Multibands new", "Between Multibands"},
                                             {3, "Before Multiband 2", "Before 2nd Multiband"},
                                             {4, "Before Clipper", "Before Clipper"}};
// The highpass linearity mode: 1 always phase linear, 2 never.
int64_t highpass_mode(ParSet& set) { return current_int(set, PARAM_HighpassFilterPhaseLinearMode); }
// The filter order matters only when the filter may be minimum phase.
void highpass_order_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(highpass_mode(set) != 1); }
// The row is deprecated, and its loaded value is put at off here. This does not touch the current
// value, which the row takes from EntrySettings::highpassPrecise, so a running engine keeps its
// own choice. The cast requires the hook to stay on a switch row.
void highpass_precise_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(false); }
// Modes 0 and 1 leave the switch enabled, because the filter may then be phase linear; mode 2
// rules that out and disables it. This is the mirror image of the filter order, which is disabled
// in mode 1 and enabled in modes 0 and 2.
void highpass_side_chains_declared(ParSet& set, Param& item, int, int) { item.SetEnabled(highpass_mode(set) != 2); }
// Shared by the two offset rows, the normal one with a range of 0 to 10 Hz and the big step one
// with a range of 0 to 20 Hz. A change of the rule therefore acts on both at once.
void highpass_offset_declared(ParSet& set, Param& item, int, int) {
    // Both conditions must hold: in mode 2 the offsets are disabled even if the side chain switch
    // is still on, since that switch is itself disabled then but keeps its value. The mode and the
    // switch are declared above the offsets, so both can be read here.
    item.SetEnabled(highpass_mode(set) != 2 && current_on(set, PARAM_highpass_in_side_chains));
}
// Sets the state at declaration for the switch that reduces post filter artifacts. In later walks
// the row's own enabled condition, on_is<PARAM_highpass_force_post_filter>, does this work.
void post_filter_artifacts_declared(ParSet& set, Param& item, int, int) {
    // Asks for the post filter's permission as well as its value. The post filter's row stands
    // directly above and must stay there, because this line reads it while the table is still
    // being declared.
    item.SetEnabled(permitted_and_on(set, PARAM_highpass_force_post_filter));
}
// Runs once, at declaration: the special value is a property of the item and does not depend on
// other settings, so no pass has to repeat it.
void highpass_frequency_declared(ParSet&, Param& item, int, int) {
    // The value 0 is the bottom of the row's range of 0 to 150 Hz. With the slider there the
    // filter is meant to read as off instead of 0 Hz. If the range's lower end were moved, this
    // number would have to move with it.
    static_cast<PFloat&>(item).SetLowSpecialValue("off", 0.0f);
}
// The counterpart of the highpass hook at the other end of the scale: a highpass has no effect at
// its lowest frequency, a lowpass at its highest.
void lowpass_frequency_declared(ParSet&, Param& item, int, int) {
    // The limit lies a little below the range's top of 24000 Hz, so a value that misses the top by
    // less than 0.01 Hz through rounding is still on the off side. Neighbouring floats near 24000
    // are about 0.002 apart, so 23999.99 remains distinct from 24000.
    static_cast<PFloat&>(item).SetHighSpecialValue("off", 23999.99f);
}
// The hand-drawn curve counts in files and presets only while the parametric settings are not
// in force.
void parametric_on_declared(ParSet& set, Param& item, int, int) {
    // The item passed in is the parametric switch, and the third argument names the curve it
    // governs. The curve's row stands above the switch, so it exists when this runs at
    // declaration. The hook is registered with kDeclareAnd34, so the decision is made again when
    // the switch changes later and not just once.
    include_curve_unless_parametric(set, item, PARAM_equalizer_peq);
}
// Decides the heading's state at declaration; the row's condition equalizer_heading_enabled takes
// over in later walks.
void parametric_heading_declared(ParSet& set, Param& item, int, int) {
    // Compares with 1 instead of asking whether the item is on, because the parametric choice is
    // an enum row with two options bound to PeqSettings::mode, not a switch. A value other than 1
    // disables the heading.
    item.SetEnabled(current_int(set, PARAM_EQ_PEQ_on) == 1);
}
// Treats the legacy switch as loaded on at declaration, the opposite of highpass_precise_declared,
// which puts its item at off. As there, the current value is not touched; it comes from
// PeqSettings::legacy through the row's field.
void parametric_legacy_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// After the last setting that shapes the equalizer curve: when any of them (or the curve) was
// changed for scope 30, the curve is marked changed for every view and asks for a refresh.
void equalizer_change_report(ParSet& set, Param&, int, int) {
    // The first list names ten single settings and the second the first members of three runs of
    // six, so 10 + 18 settings are watched besides the curve. The 6 must equal the repeat(6) of
    // the band rows. The hook sits on the last equalizer row, so that a walk has reached all the
    // watched settings before the report is made; a new curve setting belongs above that row and
    // in one of these lists.
    report_curve_changes(set, PARAM_equalizer_peq,
                         {PARAM_EQ_PEQ_legacy, PARAM_EQ_PEQ_Gain_LF, PARAM_EQ_PEQ_Frequency_LF, PARAM_EQ_PEQ_Q_LF,
                          PARAM_EQ_PEQ_Gain_HF, PARAM_EQ_PEQ_Frequency_HF, PARAM_EQ_PEQ_Q_HF,
                          PARAM_EQ_PEQ_Gain_LF_SLOPE, PARAM_EQ_PEQ_Frequency_LF_SLOPE, PARAM_EQ_PEQ_Q_LF_SLOPE},
                         {PARAM_EQ_PEQ_Gain_0, PARAM_EQ_PEQ_Frequency_0, PARAM_EQ_PEQ_Q_0}, 6,
                         set.equalizerCurveRefresh);
}


// Rows are declared from top to bottom, and a hook running at declaration can read only items
// above its own, so the rotator's switch comes before its display. Both Hear switches are bound to
// the same engine field, SingleChoiceFlags::flags, and differ in the flag they name; neither has a
// field of its own. Values with times(100) are held as fractions and shown as percentages: a
// smoothness of 0.95 reads 95.0%, a lookahead of 2 reads 200%. The display's source gives null
// while the engine has no chainB.
constexpr SectionRow kPhaseEffectsRows[] = {
    page_row(ID_OPEN_PHASE_EFFECTS, "Phase").depth(1).title("Phase effects"),
    heading_row(ID_OPEN_PHASE_ALL, "General").in(kPhaseRotatorSection),
    switch_row(PARAM_AllPhase_Enabled, "PhEnable", "All Phase effects Enabled", "All phase effects|%s").style(1)
        .field(common_field<&Common::allPhaseEnabled>, FieldWidth::AtomicByte).post(kPostNotSaved)
        .shownWhen(gate_at<16>).hook(all_phase_declared, kDeclareOnly),
    page_row(ID_SUBLEVEL_PHASEROTATION, "Phase rotation").depth(2).title("Phase rotation"),
    heading_row(ID_OPEN_PR_GEN, "Phase Rotator").shownWhen(shown_is<PARAM_PhaseRotator_Enabled>),
    switch_row(PARAM_PhaseRotator_Enabled, "PrEnable", "Enabled", "Phase rotation|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::enabled>)
        .shownWhen(rotator_switch_shown),
    switch_row(PARAM_phaseRotator_hear, "PrHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearPhaseRotation>)
        .post(kPostHear).shownWhen(hear_allowed),
    enum_row(PARAM_PhaseRotator_EARLY, "PrEarly", "As early as possible", "At start of processing|%s", "At start|%s")
        .range(0, 1, 5).options(kEarlyOptions, 2)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::phaseRotatorEarly>, FieldWidth::Byte)
        .post(kPostEnabledFollowsShown).shownWhen(rotator_early_shown).deprecated()
        .hook(choice_loaded_at<0>, kDeclareOnly),
    heading_row(ID_OPEN_PR_BEHAV, "Phase settings").shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    heading_row(ID_OPEN_PR_BEHAV_MORE, "More phase rotator settings")
        .shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    float_row(PARAM_PhaseRotator_StartFreq, "PrFrq", "Start frequency", "Start frequency|%4.f Hz")
        .range(0, 5000, 44100)
        .field(settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::startFreq>)
        .shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    float_row(PARAM_PhaseRotator_StartSpeed, "PrSpd", "Start speed", "Initial speed|%4.f Hz").range(0, 5000, 44100)
        .field(settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::startSpeed>)
        .shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    float_row(PARAM_PhaseRotator_Rotations, "PrRot", "Number of rotations", "Rotations|%.2f").decimals(2)
        .range(0, 8, 20)
        .field(settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::rotations>)
        .shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    float_row(PARAM_PhaseRotator_Smoothness, "PrSmoot", "Smoothness", "Smooth|%5.1f%%").decimals(1).range(0.9, 1)
        .times(100).field(settings_field<&AudioSubchainSettings::phaseRotator, &PhaseRotationSettings::smoothness>)
        .shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    heading_row(ID_OPEN_PR_OUTPUT, "Effect").shownWhen(on_is<PARAM_PhaseRotator_Enabled>),
    row_of(RowClass::PhaseRotator, OUTPUT_PHASEROTATOR)
        .source([](Common& c) -> void* { return c.chainB ? c.chainB->blocks.phaseRotation : nullptr; })
        .post(kPostTrackBypass).shownWhen(on_is<PARAM_PhaseRotator_Enabled>)
        .enabledWhen(on_is<PARAM_PhaseRotator_Enabled>).hook(rotator_display_declared, kDeclareOnly),
    heading_row(ID_OPEN_PR_LL, "Low processing latency").shownWhen(rotator_low_latency_shown),
    int_row(PARAM_PhaseRotation_Impulse_History_LookBack, "MbIBack", "Low latency look back samples",
            "Look back|%d samples")
        .range(0, 400, 1000)
        .field(settings_field<&AudioSubchainSettings::phaseRotationImpulse, &PhaseRotationIIRSettings::lookBack>, FieldWidth::Int32)
        .shownWhen(rotator_low_latency_shown),
    int_row(PARAM_PhaseRotation_Impulse_History_LookAhead, "MbIAhead", "Low latency look ahead samples",
            "Look ahead (increases latency)|%d samples", "Low Latency Look ahead (adds latency)|%d samples",
            "Low Latency Look ahead|%d samples")
        .range(0, 100, 1000)
        .field(settings_field<&AudioSubchainSettings::phaseRotationImpulse, &PhaseRotationIIRSettings::lookAhead>, FieldWidth::Int32)
        .shownWhen(rotator_low_latency_shown),
    page_row(ID_SUBLEVEL_PHEQ, "Phase delay").depth(2).title("Phase delay").in(kPhaseEqualizerSection),
    heading_row(ID_PHEQ_MAIN, "Phase delay equalizer").style(3).shownWhen(on_is<PARAM_phaseequalizer_on>),
    switch_row(PARAM_phaseequalizer_on, "PhEqOn", "Enabled", "Phase delay|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::on>)
        .shownWhen(delay_switch_shown),
    switch_row(PARAM_phaseEqualizer_hear, "PdHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearPhaseDelay>)
        .post(kPostHear).shownWhen(hear_allowed),
    heading_row(ID_MORE_PHASE_EQ_SETTINGS, "Delay settings").shownWhen(on_is<PARAM_phaseequalizer_on>),
    float_row(PARAM_PhaseEqualizer_lookahead_quality, "PhLookA", "Lookahead",
              "Lookahead (better quality, more latency)|%.0f%%", "Lookahead (Quality, Latency)|%.0f%%")
        .range(0, 2, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::lookaheadQuality>)
        .shownWhen(on_is<PARAM_phaseequalizer_on>),
    float_row(PARAM_PhaseEqualizer_lookahead_slope, "PhLooAS", "Lookahead Slope", "Lookahead Slope|%.0f%%")
        .range(0, 1, 10).times(100)
        .field(settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::lookaheadSlope>)
        .shownWhen(on_is<PARAM_phaseequalizer_on>).web(50),
    switch_row(PARAM_PhaseEqualizer_force_traditional_method, "PhSlow", "Slow FIR (testing)", "Slow FIR (testing)|%s")
        
        .field(settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::forceTraditional>)
        .post(kPostNotSaved | kPostNotInPresets | kPostHidden | kPostDisabled)
        .shownWhen(on_is<PARAM_phaseequalizer_on>).web(50),
    item_row(RowClass::Peq, PARAM_phaseequalizer_peq, "PhEqPe", "PEQ", "Equalizer|").curveMode(1)
        .source(settings_field<&AudioSubchainSettings::phaseEqualizer, &PhaseEqualizerSettings::peq>)
        .post(kPostTrackBypass).shownWhen(on_is<PARAM_phaseequalizer_on>).web(300, 400),
};

// The parametric bands share arrays in PeqSettings. The six repeated bands advance by one float
// each: band 3 has identifier 4521, key StPGain3 and gain slot 2, at byte offset 8. They fill gain
// slots 0 to 5, while the LF, HF and slope gains use 10, 11 and 12. In group, the LF Q is element
// 0, the HF Q element 1 and the slope element 3. Each row bound to these settings also needs
// published(equalizer_bands_published), so that its writes belong to the sequence under which the
// curve updates read the bands.
constexpr SectionRow kBandpassEqualizerRows[] = {
    page_row(ID_SUBLEVEL_FREQUENCY_BEHAVIOR, "Frequency control").depth(1).title("Frequency control"),
    page_row(ID_SUBLEVEL_BANDPASS, "Bandpass").depth(2).title("Bandpass").in(kBandpassSection),
    heading_row(ID_SUBLEVEL_BANDPASS_METERBAR, "Bandpass"),
    heading_row(ID_OPEN_OUTPUT_GEN, "General").shownWhen(shown_is<PARAM_LowpassFilterEnabled>),
    switch_row(PARAM_LowpassFilterEnabled, "BpEnable", "Enabled", "Bandpass filter|%s").style(1)
        .field(common_field<&Common::entry, &Common::EntrySettings::lowpassFilterOn>, FieldWidth::AtomicByte)
        .shownWhen(gate_at<55>),
    switch_row(PARAM_bandpass_hear, "BpHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearBandpass>)
        .post(kPostHear).shownWhen(hear_allowed),
    row_of(RowClass::BandpassMini, ID_BANDPASSMINI_HPF, "%d-%d Hz|").post(kPostEnabledFollowsShown)
        .shownWhen(on_is<PARAM_LowpassFilterEnabled>).hook(bandpass_line_checked, kPasses34),
    heading_row(ID_OPEN_OUTPUT_HI, "Highpass").shownWhen(on_is<PARAM_LowpassFilterEnabled>),
    heading_row(ID_OPEN_OUTPUT_HI_INSANE_SETTINGS, "More highpass settings")
        .shownWhen(on_is<PARAM_LowpassFilterEnabled>),
    float_row(PARAM_HighpassFilterFrequency, "BpHigFrq", "Highpass filter", "Highpass filter|%.0f Hz",
              "Highpass|%.0f Hz")
        .range(0, 150, 3840000)
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::highpassFrequency>)
        .shownWhen(on_is<PARAM_LowpassFilterEnabled>).hook(highpass_frequency_declared, kDeclareOnly),
    enum_row(PARAM_HighpassFilterPhaseLinearMode, "BpPlMode", "Highpass filter linearity",
             "Phase linear highpass filter|%s", "HPF phase linear|%s")
        .range(0, 1, 5).options(kHighpassModeOptions, 3)
        .field(common_field<&Common::planSettings, &Common::PlanSettings::highpassPhaseLinearMode>)
        .shownWhen(highpass_mode_shown),
    enum_row(PARAM_HighpassFilter_non_phase_linear_order, "BpPlOrd", "Non-phase-linear highpass filter order",
             "Highpass filter order (non-phase linear)|%s", "Highpass order (non-phase linear)|%s",
             "HPF order (non-phase linear)|%s")
        .range(0, 1, 20).options(kHighpassOrderOptions, 4)
        .field(settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::HighpassFilter_non_phase_linear_order>)
        .shownWhen(highpass_order_shown).enabledWhen(highpass_order_enabled)
        .hook(highpass_order_declared, kDeclareOnly),
    switch_row(PARAM_highpass_precise_filter_2019, "BpPrec", "Highpass accurate frequency calculation",
               "Legacy filter|%s").flag(true)
        .field(common_field<&Common::entry, &Common::EntrySettings::highpassPrecise>, FieldWidth::AtomicByte)
        .shownWhen(highpass_precise_shown).deprecated().hook(highpass_precise_declared, kDeclareOnly),
    switch_row(PARAM_highpass_in_side_chains, "BpSide", "Highpass in side chains",
               "Act as if highpass is at start (if in phase linear mode)|%s", "Act as if highpass is at start|%s")
        
        .field(common_field<&Common::entry, &Common::EntrySettings::highpassInSideChains>, FieldWidth::AtomicByte)
        .shownWhen(on_is<PARAM_highpass_precise_filter_2019>).enabledWhen(side_chains_enabled)
        .hook(highpass_side_chains_declared, kDeclareOnly),
    float_row(PARAM_highpass_sidechain_offset, "BpSideOf", "Highpass in side chain offset",
              "Pre-process offset to reduce artifacts|%.1f Hz")
        .decimals(1).range(0, 10, 100)
        .field(common_field<&Common::entry, &Common::EntrySettings::highpassSidechainOffset>, FieldWidth::AtomicFloat)
        .shownWhen(on_is<PARAM_highpass_in_side_chains>).enabledWhen(side_chain_offset_enabled)
        .hook(highpass_offset_declared, kDeclareOnly),
    float_row(PARAM_highpass_sidechain_offset_bigstep, "BpSideOB", "Highpass in side chain offset - Big step",
              "Pre-process offset to reduce AGC artifacts|%.1f Hz")
        .decimals(1).range(0, 20, 100)
        .field(common_field<&Common::entry, &Common::EntrySettings::highpassSidechainOffsetBigstep>, FieldWidth::AtomicFloat)
        .shownWhen(on_is<PARAM_highpass_in_side_chains>).enabledWhen(side_chain_offset_enabled)
        .hook(highpass_offset_declared, kDeclareOnly),
    switch_row(PARAM_highpass_force_post_filter, "BpPost", "Highpass post filter", "Post filter to avoid DC offset|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::highpassForcePostFilter>)
        .shownWhen(highpass_mode_shown),
    switch_row(PARAM_highpass_force_post_filter_avoid_artifacts, "BpPostA", "Highpass post filter - avoid artifacts",
               "Reduce post filter artifacts|%s")
        
        .field(common_field<&Common::entry, &Common::EntrySettings::highpassForcePostFilterAvoidArtifacts>, FieldWidth::AtomicByte)
        .shownWhen(on_is<PARAM_highpass_force_post_filter>).enabledWhen(on_is<PARAM_highpass_force_post_filter>)
        .hook(post_filter_artifacts_declared, kDeclareOnly),
    switch_row(PARAM_highpass_diff, "HpfDiff", "Difference (HPF)", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::highpassDiff>)
        .post(kPostEnabledFollowsShown).shownWhen(on_with_hear<PARAM_LowpassFilterEnabled>),
    heading_row(ID_OPEN_OUTPUT_LOW, "Lowpass").shownWhen(on_is<PARAM_LowpassFilterEnabled>),
    heading_row(ID_OPEN_OUTPUT_LOW_INSANE_SETTINGS, "More lowpass settings")
        .shownWhen(on_is<PARAM_LowpassFilterEnabled>),
    float_row(PARAM_LowpassFilterFrequency, "BpLowFrq", "Lowpass filter", "Lowpass filter|%.0f Hz", "Lowpass|%.0f Hz")
        .range(0, 24000, 3840000)
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::lowpassFrequency>)
        .shownWhen(lowpass_shown).hook(lowpass_frequency_declared, kDeclareOnly),
    row_of(RowClass::TextDisplay, ID_Lowpass_Overridden_By_FM, "%s|").textLength(64).text("")
        .post(kPostEnabledFollowsShown).shownWhen(lowpass_override_shown)
        .hook(lowpass_override_text, kDeclareAndStore),
    switch_row(PARAM_LowpassBeforeProcessing, "BbLowPre", "Lowpass filter before processing",
               "Filter before processing (never below 16 kHz)|%s", "Filter before processing|%s", "Before processing|%s")
        .field(common_field<&Common::planSettings, &Common::PlanSettings::lowpassBefore>)
        .shownWhen(on_is<PARAM_LowpassFilterEnabled>),
    switch_row(PARAM_lowpass_diff, "LpfDiff", "Difference (LPF)", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::filters, &AudioSubchainSettings::Filters::lowpassDiff>)
        .post(kPostEnabledFollowsShown).shownWhen(on_with_hear<PARAM_LowpassFilterEnabled>),
    enum_row(PARAM_equalizer_before_mb, "EqBefM", "Location", "Location|%s").range(0, 1, 16)
        .options(kEqualizerPlaceOptions, 5)
        .field(settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::equalizer_before_mb>)
        .post(kPostEnabledFollowsShown).shownWhen(on_is<PARAM_equalizer_on>).in(kEqualizerSection),
    page_row(ID_SUBLEVEL_EQ, "Equalizer").depth(2).title("Equalizer"),
    heading_row(ID_OPEN_EQ, "Equalizer").shownWhen(shown_is<PARAM_equalizer_on>),
    item_row(RowClass::Peq, PARAM_equalizer_peq, "EqPeq", "PEQ", "PEQ|")
        .second([](Common& c) -> void* { return c.history && c.history->aux ? c.history->aux->slots[0] : nullptr; })
        .source(settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::peq>).post(kPostTrackBypass)
        .shownWhen(on_is<PARAM_equalizer_on>),
    heading_row(ID_EQ_MAIN, "Equalizer").style(4).shownWhen(on_is<PARAM_equalizer_on>),
    switch_row(PARAM_equalizer_on, "EqOn", "Enabled", "Equalizer|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::on>).shownWhen(gate_at<25>),
    switch_row(PARAM_equalizer_diff, "EqDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::equalizer, &EqualizerSettings::difference>)
        .post(kPostEnabledFollowsShown).shownWhen(on_with_hear<PARAM_equalizer_on>),
    enum_row(PARAM_EQ_PEQ_on, "EqPOn", "Use parametric equalizer", "Parametric EQ|%s").range(0, 1, 10)
        .options(kParametricOptions, 2).field(eq_bands_record::field<&PeqSettings::mode>)
        .shownWhen(on_is<PARAM_equalizer_on>).published(equalizer_bands_published)
        .hook(parametric_on_declared, kDeclareAnd34),
    switch_row(PARAM_equalizer_hear, "EqHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearEqualizer>)
        .post(kPostHear).shownWhen(hear_allowed),
    heading_row(ID_EQ_PEQ, "Parametric equalizer").style(3).shownWhen(parametric_shown<PARAM_EQ_PEQ_on>)
        .enabledWhen(equalizer_heading_enabled).hook(parametric_heading_declared, kDeclareOnly),
    switch_row(PARAM_EQ_PEQ_legacy, "EqPLega", "Legacy parametric equalizer", "Legacy mode (broken)|%s")
        .field(eq_bands_record::field<&PeqSettings::legacy>).post(kPostEnabledFollowsShown)
        .shownWhen(parametric_shown<PARAM_EQ_PEQ_on>).deprecated().published(equalizer_bands_published)
        .hook(parametric_legacy_declared, kDeclareOnly),
    // The six parametric bands: one loop over n = 1 to 6 (identifiers 4518 + n, 4528 + n, 4538 + n).
    float_row(PARAM_EQ_PEQ_Gain_0, "StPGain%d", "Parametric equalizer gain %d", "Gain|%.1f dB").decimals(1)
        .range(-12, 12, 100).field(eq_bands_record::field<&PeqSettings::gains>).fixedLabels().repeat(6)
        .engineStep(sizeof(float)).shownWhen(parametric_shown<PARAM_EQ_PEQ_on>).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Frequency_0, "StPFrq%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(eq_bands_record::field<&PeqSettings::frequencies>)
        .fixedLabels().repeat(6).engineStep(sizeof(float))
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_0>).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Q_0, "StPQ%d", "Parametric equalizer Q %d", "Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(eq_bands_record::field<&PeqSettings::q>).fixedLabels().repeat(6).engineStep(sizeof(float))
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_0>).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Gain_LF, "StLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100).field(eq_bands_record::field<&PeqSettings::gains, 10>)
        .shownWhen(parametric_shown<PARAM_EQ_PEQ_on>).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Frequency_LF, "StLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(eq_bands_record::field<&PeqSettings::lowFrequency>)
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_LF>)
        .published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Q_LF, "StLQ", "Parametric equalizer LF Q", "LF Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(eq_bands_record::field<&PeqSettings::group>)
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_LF>)
        .published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Gain_HF, "StHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100).field(eq_bands_record::field<&PeqSettings::gains, 11>)
        .shownWhen(parametric_shown<PARAM_EQ_PEQ_on>).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Frequency_HF, "StHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(eq_bands_record::field<&PeqSettings::highFrequency>)
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_HF>)
        .published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Q_HF, "StHQ", "Parametric equalizer HF Q", "HF Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(eq_bands_record::field<&PeqSettings::group, 1>)
        .shownWhen(parametric_band_shown<PARAM_EQ_PEQ_on, PARAM_EQ_PEQ_Gain_HF>)
        .published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Gain_LF_SLOPE, "StLGainO", "Parametric equalizer LF slope gain", "LF Gain (slope)|%.2f dB")
        .decimals(2).range(-12, 12, 100).field(eq_bands_record::field<&PeqSettings::gains, 12>)
        .shownWhen(equalizer_slope_shown).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Frequency_LF_SLOPE, "StLFrqOR", "Parametric equalizer LF slope frequency",
              "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(eq_bands_record::field<&PeqSettings::slopeFrequency>)
        .shownWhen(equalizer_slope_band_shown).published(equalizer_bands_published),
    float_row(PARAM_EQ_PEQ_Q_LF_SLOPE, "StLQOR", "Parametric equalizer LF slope", "LF Slope|%.1f dB/oct")
        .decimals(1).range(3, 32, 100).field(eq_bands_record::field<&PeqSettings::group, 3>)
        .shownWhen(equalizer_slope_band_shown).published(equalizer_bands_published)
        .hook(equalizer_change_report, kDeclareAnd34),
};


// Identifiers, keys cut to 8 characters and saved (section, long name) pairs are unique over
// the builder's tables.
constexpr RowSpan kProcessingSpans[] = {row_span(kPhaseEffectsRows), row_span(kBandpassEqualizerRows)};
// Checked by the compiler, so a clash stops the build instead of letting two settings share one
// saved entry. The cut matters for repeated keys: StPGain6 is exactly 8 characters long, but
// StPGain10 would be cut to StPGain1 and collide with the first band. The list holds the two
// tables defined in this file; a further one defined here is checked only after it is added to
// kProcessingSpans.
static_assert(section_rows_sound(kProcessingSpans));

}  // namespace

// A const object at namespace scope has internal linkage in C++ unless an earlier declaration says
// extern. That declaration comes from processing_rows.h, so the include is needed here although
// this file defines the object: without it other files could not link to the table.
const SectionTable kPhaseEffectsTable = section_table("phase effects", kPhaseEffectsRows);
// Stands second in kProcessingTables, directly before the auto EQ's table. The auto EQ belongs to
// the Frequency control page, which the first row of this table opens, so the two have to stay in
// this order.
const SectionTable kBandpassEqualizerTable = section_table("bandpass and equalizer", kBandpassEqualizerRows);
// The AGC's pages (the current AGC, then the legacy AGC's with the pre-AGC, side chain and bass AGC,
// then the post-AGC compressor), the multiband compressors (the first, the old one inside its
// section, the second), then the wideband compressor and the stereo pages, in the order of the
// settings tree.
const SectionTable* const kProcessingTables[13] = {
    &kPhaseEffectsTable, &kBandpassEqualizerTable, &kAutoEqTable,      &kNaturalDynamicsTable,
    &kLowLevelBoostTable, &kAgcTable,             &kLegacyAgcTable,   &kPostAgcCompressorTable,
    &kMultiband1Table,   &kOldMultibandTable,     &kMultiband2Table,  &kWidebandCompressorTable,
    &kStereoTable};
