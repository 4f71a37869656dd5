// The old ten-band multiband compressor as rows: its general page (switches, equalizer and
// clipping, type, voice protection, band locking, artifact protection, post filter, speed linking
// and the total level control) and its bands page (per band: read-out, centre frequency,
// equalizer position, soft limit, attack and decay speeds, clip position and meter). Both pages
// are kept for older settings and shown only while the first multiband compressor is off. After
// the last band, in passes 3 and 4, an operator's change of an attack or decay speed is copied to
// all ten bands while they are linked.
#include <array>
#include <iterator>

#include "dsp/multiband/multiband2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kSection = section_record("Multiband Compressor");

constexpr int kBands = Multiband2WideSettings::kBands;
constexpr char kMeter[] = "ID_Multiband_OutBar_Band1";

using old_record = settings_record<&AudioSubchainSettings::oldMultiband>;

// The compressor's switch is on, taken at the page before any of its items is refreshed (so with
// the switch's shown state of the previous run). A bit of the builder's context that neither
// multiband compressor's section uses.
constexpr uint32_t kOldActive = 1u << 31;

// Shown and changeable only while the first multiband compressor is off (declaration and passes).
bool first_compressor_off(ParSet& set, Param&) { return !current_on(set, PARAM_multiband3_on); }
// The page and the switch: visible and enabled while the first compressor is off; deprecated,
// kept in view while the old compressor is on unless deprecated settings are shown anyway.
void page_state(ParSet& set, Param& item, int mode, int) {
    const bool off = first_compressor_off(set, item);
    item.SetVisible(off);
    item.SetEnabled(off);
    if (mode == kWalkDeclare) return;
    const Common* engine = set.GetEngine();
    const bool force = engine && engine->engineSettings.forceShowDeprecated != 0;
    item.SetDeprecated(!force, set.build.Flag(kOldActive));
}
void page_walked(ParSet& set, Param& item, int mode, int number) {
    if (mode != kWalkDeclare) set.build.SetFlag(kOldActive, is_on(set.GetParam(PARAM_MultibandEnabled)));
    page_state(set, item, mode, number);
}
template <int32_t Switch>
void enabled_while_on(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, Switch));
}
bool limiting(ParSet& set) { return current_float(set, PARAM_MultibandFinalLimiterValue) < 1.0f; }
void enabled_while_limiting(ParSet& set, Param& item, int, int) { item.SetEnabled(limiting(set)); }

void band_number_text(ParSet& set, Param& item, int, int number) {
    const int32_t n = number;
    static_cast<PDisplayText&>(item).SetValue(set.FormatText("%d", &n));
}

// Every stored value kind of a number at once, as its construction sets them.
void start_at(PFloat& f, float x) {
    f.value.store(x);
    f.factoryValue.store(x);
    f.loadedValue.store(x);
    f.referenceValue.store(x);
}
void clip_declared(ParSet& set, Param& item, int mode, int) {
    enabled_while_on<PARAM_MultibandEnableClipping>(set, item, mode, 0);
    if (mode != kWalkDeclare) return;
    Param* registered = set.GetParam(item.id);
    auto& f = static_cast<PFloat&>(item);
    const float engine = f.GetValue(kValueCurrent);
    const float start = old_clip_start(registered != &item ? registered : nullptr, engine);
    if (start != engine) start_at(f, start);
}
// A negative clip position never reaches the engine: the band keeps its last one (the item's
// range holds no negative value; only a damaged record could).
bool clip_stored(ParSet&, Param& item) { return static_cast<PFloat&>(item).GetValue(kValueCurrent) >= 0.0f; }

// Linked speeds: the last of the ten speeds changed since the last look (scope 30) gives its
// value to all ten, unless the link switch itself changed meanwhile. The changes a settings file
// or preset brings are no operator's: the pass that applies them takes the marks and copies
// nothing, so the loaded speeds stay as they were saved.
void copy_linked_speeds(ParSet& set, int32_t link, int32_t first) {
    Param* on = set.GetParam(link);
    if (!is_on(on)) return;
    bool any = false;
    float value = 0.0f;
    for (int g = 0; g < kBands; ++g)
        if (Param* speed = set.GetParam(first + g); speed && speed->TakeChanged(30)) {
            any = true;
            value = get_current_float_value(speed);
        }
    if (!any || on->TakeChanged(30) || set.presetLoading) return;
    for (int g = 0; g < kBands; ++g)
        if (auto* speed = dynamic_cast<PFloat*>(set.GetParam(first + g))) speed->SetValue(value);
}
void last_meter_walked(ParSet& set, Param&, int, int number) {
    if (number != kBands) return;
    copy_linked_speeds(set, PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1);
    copy_linked_speeds(set, PARAM_MultibandLinkDecaySpeeds, PARAM_MultibandDec1);
}

// ---- pass 3: shown conditions (the default: the compressor active) ----
bool active(ParSet& set, Param&) { return set.build.Flag(kOldActive); }
bool switch_shown(ParSet& set, Param& item) {
    return first_compressor_off(set, item) && front_rules::hear_gate_at(set, 38);
}
bool difference_shown(ParSet& set, Param& item) { return active(set, item) && front_rules::hear_buttons(set); }
bool voice_range_shown(ParSet& set, Param& item) {
    return active(set, item) && current_float(set, PARAM_multiband_loud_frequency_protection_strength) > 0.0f;
}
bool limiting_shown(ParSet& set, Param& item) { return active(set, item) && limiting(set); }
// A band's clip position above 19.99 hides itself whatever the clipping switch says.
bool clip_shown(ParSet& set, Param& item) {
    return !(static_cast<PFloat&>(item).GetValue(kValueCurrent) > 19.99f) &&
           is_on(set.GetParam(PARAM_MultibandEnableClipping));
}


// A band row: key formats take the band number g, long names g - 2, labels g.

constexpr SectionRow kBandRows[] = {
    row_of(RowClass::TextDisplay, ID_MultibandLegacy_Label_band1, "Band %s|").textLength(31).text("").fixedLabels()
        .web(0).hook(band_number_text, kDeclareOnly | walk_mode_bit(kWalkStore)),
    float_row(PARAM_Multiband_Freq1, "MbFrqB%02d", "Center frequency - Band %d", "Frequency|%.0f Hz", "Freq|%.0f Hz")
        .range(0, 24000, 44100).curve(-3).field(old_record::field<&Multiband2WideSettings::band_freq_hz>).fixedLabels()
        .nameShift(-2).engineStep(sizeof(float)),
    db_row(PARAM_MultibandEqualize1, "MbEquB%02d", "Equalizer position - Band %d", "Equalizer|%%+4.2f dB (x%%4.2f)",
           "Eq{%2d}|%%+4.2f dB")
        .decimals(2).range(0.0001, 10, 25).curve(4).field(old_record::field<&Multiband2WideSettings::band_gain>)
        .nameShift(-2).engineStep(sizeof(float))
        .hook(enabled_while_on<PARAM_MultibandEnableEqualizer>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_MultibandEnableEqualizer>),
    float_row(PARAM_MultibandVol1, "MbMaxB%02d", "Maximum volume - Band %d", "Soft limit|%%5.0f", "Lim{%2d}|%%5.0f")
        .range(1, 10000, 32768).field(old_record::field<&Multiband2WideSettings::max_volume, 1>).nameShift(-2)
        .engineStep(sizeof(float)),
    float_row(PARAM_MultibandAtt1, "MbUp_B%02d", "Attack speed - Band %d", "Upspeed|%%8.6f", "Up{%2d}|%%8.6f")
        .decimals(4).curve(20).field(old_record::field<&Multiband2WideSettings::upspeed, 1>).nameShift(-2)
        .engineStep(sizeof(float)),
    float_row(PARAM_MultibandDec1, "MbDowB%02d", "Decay speed - Band %d", "Downspeed|%%7.5f", "Dn{%2d}|%%7.5f")
        .decimals(4).curve(10).field(old_record::field<&Multiband2WideSettings::downspeed, 1>).nameShift(-2)
        .engineStep(sizeof(float)),
    db_row(PARAM_MultibandClip1, "MbClpB%02d", "Relative clip position - Band %d", "Clip|%%+.2f dB (%%.0f%%%%)",
           "Clp{%2d}|%%+.2f dB")
        .range(0.0001, 20, 50).curve(5).times(100).field(old_record::field<&Multiband2WideSettings::clip_position, 1>)
        .nameShift(-2).engineStep(sizeof(float)).storedWhen(clip_stored).hook(clip_declared, kDeclareAnd34)
        .shownWhen(clip_shown),
    row_of(RowClass::DisplayTwo, ID_Multiband_OutBar_Band1).secondAt(meter_record<kMeter, true>)
        .meter(1, -18, 0, 6, 1).color(11).shortText("").extra(4).fieldAt(meter_record<kMeter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).hook(last_meter_walked, kPasses34),
};
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);
const auto kBandRowsWalked = with_shown_fallback(kBandRows, active);
const RowFamily kBandFamilyWalked = row_family(kBandRowsWalked, kBands);

constexpr SectionRow kRows[] = {
    page_row(ID_SUBLEVEL_MULTIBAND, "Old multiband compressor", "Old MB").depth(3).deprecated()
        .hook(page_walked, kDeclareAnd34).in(kSection),
    heading_row(ID_OPEN_MB, "General").shownWhen(front_rules::shown_is<PARAM_MultibandEnabled>),
    switch_row(PARAM_MultibandEnabled, "MbEnable", "Enabled", "Old Multiband|%s").style(1)
        .field(old_record::field<&Multiband2WideSettings::enabled>, FieldWidth::Byte).deprecated()
        .hook(page_state, kDeclareAnd34).shownWhen(switch_shown),
    switch_row(PARAM_MultibandDiff, "MbDiff", "Difference", "Difference|%s")
        .field(old_record::field<&Multiband2WideSettings::difference>, FieldWidth::Byte).post(kPostEnabledFollowsShown)
        .shownWhen(difference_shown),
    heading_row(ID_OPEN_MBEQ, "Equalizer"),
    switch_row(PARAM_MultibandEnableEqualizer, "MbEnEq", "Equalizer enabled", "Equalizer|%s").style(1)
        .field(old_record::field<&Multiband2WideSettings::equalize>),
    switch_row(PARAM_MultibandEqualizerBeforeMultiband, "MbEnEqBf", "Equalize after multiband compression",
               "Equalize after multiband|%s", "Equalize after MB|%s", "Eq after MB|%s")
        .field(old_record::field<&Multiband2WideSettings::equalize_after>)
        .hook(enabled_while_on<PARAM_MultibandEnableEqualizer>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_MultibandEnableEqualizer>),
    switch_row(PARAM_MultibandEnableClipping, "MbEnClip", "Clipping enabled", "Clip bands|%s").style(1)
        .field(old_record::field<&Multiband2WideSettings::clip_enabled>),
    heading_row(ID_OPEN_MBBEHAV, "Type"),
    float_row(PARAM_MultibandLimiter, "MbComLim", "Above Top Limiter", "Limit <--> Compress|%4.2f", "Limit/Compr|%4.2f",
              "L/C|%4.2f")
        .decimals(2).field(old_record::field<&Multiband2WideSettings::limit_offset>),
    heading_row(ID_OPEN_MBSETT, "Settings"),
    switch_row(PARAM_Multiband_FlatResponse, "MbFlat", "Flat frequency response enabled", "Flat frequency response|%s",
               "Flat freq response|%s")
        .field(old_record::field<&Multiband2WideSettings::flat_response>),
    heading_row(ID_OPEN_MBVOICES, "Loud voices"),
    db_row(PARAM_multiband_loud_frequency_protection_strength, "MbVoicPr", "Voice protection strength",
           "Voice protection|%+.2f dB (%.0f%%)")
        .decimals(2).range(1, 2.5, 5).times(100).field(old_record::field<&Multiband2WideSettings::voice_protection>),
    int_row(PARAM_multiband_loud_frequency_protection_strength_first_band, "MbVoicB1", "Voice protection first band",
            "Voice protection from|band %d", "Protect from|band %d", "From|band %d")
        .range(1, 10, 10).field(old_record::field<&Multiband2WideSettings::voice_first_band>, FieldWidth::Int32).clamp()
        .shownWhen(voice_range_shown),
    int_row(PARAM_multiband_loud_frequency_protection_strength_last_band, "MbVoicB2", "Voice protection last band",
            "Voice protection up to|band %d", "Protect up to|band %d", "Up to|band %d")
        .range(1, 10, 10).field(old_record::field<&Multiband2WideSettings::voice_last_band>, FieldWidth::Int32).clamp()
        .shownWhen(voice_range_shown),
    heading_row(ID_OPEN_MB12, "Link bands"),
    float_row(PARAM_multiband_mb11_lock_band_1_2, "MbLckB12", "Band 1+2 locking strength", "Lock band 1+2|%4.2f",
              "Lock 1+2|%4.2f")
        .decimals(2).field(old_record::field<&Multiband2WideSettings::lock_band_1_2>),
    heading_row(ID_OPEN_MBARTIFACT, "Artifact protection"),
    switch_row(PARAM_Multiband_Steepness_on, "MbSteeOn", "Channel separation steepness protection enabled",
               "Steepness protection|%s", "Protect|%s")
        .field(old_record::field<&Multiband2WideSettings::steepness_enabled>),
    float_row(PARAM_Multiband_Steepness, "MbSteep", "Channel separation steepness (maximum artifact strength)",
              "Max steepness|%.2f%%", "Max steep|%.2f%%")
        .decimals(2).range(0, 2.5, 10).field(old_record::field<&Multiband2WideSettings::steepness>)
        .hook(enabled_while_on<PARAM_Multiband_Steepness_on>, kDeclareAnd34)
        .shownWhen(front_rules::on_is<PARAM_Multiband_Steepness_on>),
    heading_row(ID_OPEN_MBPOST, "Distortion cleanup"),
    switch_row(PARAM_MultibandPostprocess, "MbPost", "Postprocessing enabled", "Post filter (cleanup distortion)|%s",
               "Post filter|%s")
        .field(old_record::field<&Multiband2WideSettings::always_reband>),
    heading_row(ID_OPEN_MBLINK, "User interface behavior"),
    // The links are the interface's own: the engine keeps no copy, they start off.
    switch_row(PARAM_MultibandLinkAttackSpeeds, "MbLinkAt", "Attack speeds linked", "Link upspeeds|%s", "Link up|%s")
        ,
    switch_row(PARAM_MultibandLinkDecaySpeeds, "MbLinkDc", "Decay speeds linked", "Link downspeeds|%s", "Link down|%s")
        ,
    heading_row(ID_OPEN_MBSINGLE, "Total level control (DEPRECATED)"),
    float_row(PARAM_MultibandFinalLimiterValue, "MbFiMax", "Final limiter value", "Total soft limit|%4.2f",
              "Total lim|%4.2f")
        .decimals(2).field(old_record::field<&Multiband2WideSettings::final_limit>),
    float_row(PARAM_MultibandFinalLimiterDecaySpeed, "MbFiDow", "Final limiter decay speed", "Total downspeed|%5.3f",
              "Ttl down spd|%5.3f")
        .decimals(4).curve(10).field(old_record::field<&Multiband2WideSettings::final_limit_decay>)
        .hook(enabled_while_limiting, kDeclareAnd34).shownWhen(limiting_shown),
    db_row(PARAM_MultibandFinalLimiterClipValue, "MbFiClp", "Final limiter clipping",
           "Total clip level|%+.2f dB (%.0f%%)", "Ttl clip level|%+.2f dB")
        .range(0, 20, 50).curve(5).times(100)
        .field([](Common& c) -> void* { return &c.settings->extra.MultibandFinalLimiterClipValue; })
        .hook(enabled_while_limiting, kDeclareAnd34).shownWhen(limiting_shown),
    page_row(ID_SUBLEVEL_MULTIBAND_BANDS, "Bands").depth(3),
    heading_row(ID_OPEN_MBBANDS, "Bands").style(7).webThird(60),
    row_of(RowClass::Family, -1).family(&kBandFamily),
};


constexpr RowSpan kSpans[] = {row_span(kRows)};
static_assert(section_rows_sound(kSpans));

// The rows as the declaration and the passes walk them: the shown conditions filled in, the
// bands' family made of its walked rows.
std::array<SectionRow, std::size(kRows)> walked_rows() {
    auto rows = with_shown_fallback(kRows, active);
    for (SectionRow& r : rows)
        if (r.cls == RowClass::Family) r.family = &kBandFamilyWalked;
    return rows;
}
const auto kRowsWalked = walked_rows();

}  // namespace

float old_clip_start(const Param* earlier, float engineValue) {
    if (!earlier) return engineValue;
    auto* f = dynamic_cast<const PFloat*>(earlier);
    return f && f->value.load() < 0.0f ? 20.0f : engineValue;
}

const SectionTable kOldMultibandTable = section_table("old multiband compressor", kRowsWalked);
