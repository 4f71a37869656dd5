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
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kSection = section_record("Multiband Compressor");

constexpr int kBands = Multiband2WideSettings::kBands;
constexpr char kMeter[] = "ID_Multiband_OutBar_Band1";

template <auto... P>
constexpr EngineFieldFn old_field = engine_field<settings_part<&AudioSubchainSettings::oldMultiband>, P...>;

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

const PassRule kPassRules[] = {
    {.id = ID_OPEN_MB, .shown = front_rules::shown_is<PARAM_MultibandEnabled>},
    {.id = PARAM_MultibandEnabled, .shown = switch_shown},
    {.id = PARAM_MultibandDiff, .shown = difference_shown},
    {.id = PARAM_MultibandEqualizerBeforeMultiband, .shown = front_rules::on_is<PARAM_MultibandEnableEqualizer>},
    {.id = PARAM_multiband_loud_frequency_protection_strength_first_band, .shown = voice_range_shown},
    {.id = PARAM_multiband_loud_frequency_protection_strength_last_band, .shown = voice_range_shown},
    {.id = PARAM_Multiband_Steepness, .shown = front_rules::on_is<PARAM_Multiband_Steepness_on>},
    {.id = PARAM_MultibandFinalLimiterDecaySpeed, .shown = limiting_shown},
    {.id = PARAM_MultibandFinalLimiterClipValue, .shown = limiting_shown},
    {.id = PARAM_MultibandEqualize1, .shown = front_rules::on_is<PARAM_MultibandEnableEqualizer>},
    {.id = PARAM_MultibandClip1, .shown = clip_shown},
};

// A band row: key formats take the band number g, long names g - 2, labels g.

constexpr SectionRow kBandRows[] = {
    {.cls = RowClass::TextDisplay, .id = ID_MultibandLegacy_Label_band1, .labels = {"Band %s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, .webWidth = 0,
     .hook = band_number_text, .hookModes = kDeclareOnly | walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Float, .id = PARAM_Multiband_Freq1, .key = "MbFrqB%02d", .name = "Center frequency - Band %d",
     .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true, .nameShift = -2,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 24000, .resolution = 44100, .curve = -3, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::band_freq_hz>,
     .engineStep = sizeof(float)},
    {.cls = RowClass::FloatDb, .id = PARAM_MultibandEqualize1, .key = "MbEquB%02d",
     .name = "Equalizer position - Band %d", .labels = {"Equalizer|%%+4.2f dB (x%%4.2f)", "Eq{%2d}|%%+4.2f dB"},
     .nameShift = -2,
     .payload = {.decimals = 2, .minimum = 0.0001, .maximum = 10, .resolution = 25, .curve = 4, .reference = 1,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::band_gain>, .engineStep = sizeof(float),
     .hook = enabled_while_on<PARAM_MultibandEnableEqualizer>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_MultibandVol1, .key = "MbMaxB%02d", .name = "Maximum volume - Band %d",
     .labels = {"Soft limit|%%5.0f", "Lim{%2d}|%%5.0f"}, .nameShift = -2,
     .payload = {.decimals = 0, .minimum = 1, .maximum = 10000, .resolution = 32768, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::max_volume, 1>,
     .engineStep = sizeof(float)},
    {.cls = RowClass::Float, .id = PARAM_MultibandAtt1, .key = "MbUp_B%02d", .name = "Attack speed - Band %d",
     .labels = {"Upspeed|%%8.6f", "Up{%2d}|%%8.6f"}, .nameShift = -2,
     .payload = {.decimals = 4, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 20, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::upspeed, 1>, .engineStep = sizeof(float)},
    {.cls = RowClass::Float, .id = PARAM_MultibandDec1, .key = "MbDowB%02d", .name = "Decay speed - Band %d",
     .labels = {"Downspeed|%%7.5f", "Dn{%2d}|%%7.5f"}, .nameShift = -2,
     .payload = {.decimals = 4, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10, .multiplier = 1},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::downspeed, 1>,
     .engineStep = sizeof(float)},
    {.cls = RowClass::FloatDb, .id = PARAM_MultibandClip1, .key = "MbClpB%02d",
     .name = "Relative clip position - Band %d", .labels = {"Clip|%%+.2f dB (%%.0f%%%%)", "Clp{%2d}|%%+.2f dB"},
     .nameShift = -2,
     .payload = {.decimals = 0, .minimum = 0.0001, .maximum = 20, .resolution = 50, .curve = 5, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::clip_position, 1>,
     .engineStep = sizeof(float), .hook = clip_declared, .hookModes = kDeclareAnd34, .storedWhen = clip_stored},
    {.cls = RowClass::DisplayTwo, .id = ID_Multiband_OutBar_Band1,
     .payload = {.secondAt = meter_record<kMeter, true>, .meter = {1, -18, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 11, .shortText = "", .extra = 4},
     .engineAt = meter_record<kMeter, false>, .post = kPostTrackBypass, .hook = last_meter_walked,
     .hookModes = kPasses34},
};
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);
const auto kBandRowsWalked = with_pass_rules(kBandRows, kPassRules, active);
const RowFamily kBandFamilyWalked = row_family(kBandRowsWalked, kBands);

constexpr SectionRow kRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND, .labels = {"Old multiband compressor", "Old MB"},
     .payload = {.level = 3}, .deprecated = true, .hook = page_walked, .hookModes = kDeclareAnd34,
     .section = &kSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_MB, .labels = {"General"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_MultibandEnabled, .key = "MbEnable", .name = "Enabled",
     .labels = {"Old Multiband|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::enabled>,
     .width = FieldWidth::Byte, .deprecated = true, .hook = page_state, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_MultibandDiff, .key = "MbDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::difference>,
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBEQ, .labels = {"Equalizer"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_MultibandEnableEqualizer, .key = "MbEnEq", .name = "Equalizer enabled",
     .labels = {"Equalizer|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::equalize>},
    {.cls = RowClass::Bool, .id = PARAM_MultibandEqualizerBeforeMultiband, .key = "MbEnEqBf",
     .name = "Equalize after multiband compression",
     .labels = {"Equalize after multiband|%s", "Equalize after MB|%s", "Eq after MB|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::equalize_after>,
     .hook = enabled_while_on<PARAM_MultibandEnableEqualizer>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_MultibandEnableClipping, .key = "MbEnClip", .name = "Clipping enabled",
     .labels = {"Clip bands|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::clip_enabled>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBBEHAV, .labels = {"Type"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_MultibandLimiter, .key = "MbComLim", .name = "Above Top Limiter",
     .labels = {"Limit <--> Compress|%4.2f", "Limit/Compr|%4.2f", "L/C|%4.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::limit_offset>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBSETT, .labels = {"Settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Multiband_FlatResponse, .key = "MbFlat",
     .name = "Flat frequency response enabled", .labels = {"Flat frequency response|%s", "Flat freq response|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::flat_response>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBVOICES, .labels = {"Loud voices"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_multiband_loud_frequency_protection_strength, .key = "MbVoicPr",
     .name = "Voice protection strength", .labels = {"Voice protection|%+.2f dB (%.0f%%)"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 2.5, .resolution = 5, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::voice_protection>},
    {.cls = RowClass::Int, .id = PARAM_multiband_loud_frequency_protection_strength_first_band, .key = "MbVoicB1",
     .name = "Voice protection first band",
     .labels = {"Voice protection from|band %d", "Protect from|band %d", "From|band %d"},
     .payload = {.minimum = 1, .maximum = 10, .resolution = 10}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::voice_first_band>, .width = FieldWidth::Int32, .clamp = true},
    {.cls = RowClass::Int, .id = PARAM_multiband_loud_frequency_protection_strength_last_band, .key = "MbVoicB2",
     .name = "Voice protection last band",
     .labels = {"Voice protection up to|band %d", "Protect up to|band %d", "Up to|band %d"},
     .payload = {.minimum = 1, .maximum = 10, .resolution = 10}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::voice_last_band>, .width = FieldWidth::Int32, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_MB12, .labels = {"Link bands"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_multiband_mb11_lock_band_1_2, .key = "MbLckB12",
     .name = "Band 1+2 locking strength", .labels = {"Lock band 1+2|%4.2f", "Lock 1+2|%4.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::lock_band_1_2>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBARTIFACT, .labels = {"Artifact protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Multiband_Steepness_on, .key = "MbSteeOn",
     .name = "Channel separation steepness protection enabled", .labels = {"Steepness protection|%s", "Protect|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::steepness_enabled>},
    {.cls = RowClass::Float, .id = PARAM_Multiband_Steepness, .key = "MbSteep",
     .name = "Channel separation steepness (maximum artifact strength)",
     .labels = {"Max steepness|%.2f%%", "Max steep|%.2f%%"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 2.5, .resolution = 10, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::steepness>, .hook = enabled_while_on<PARAM_Multiband_Steepness_on>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBPOST, .labels = {"Distortion cleanup"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_MultibandPostprocess, .key = "MbPost", .name = "Postprocessing enabled",
     .labels = {"Post filter (cleanup distortion)|%s", "Post filter|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = old_field<&Multiband2WideSettings::always_reband>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBLINK, .labels = {"User interface behavior"}, .payload = {.style = 1}},
    // The links are the interface's own: the engine keeps no copy, they start off.
    {.cls = RowClass::Bool, .id = PARAM_MultibandLinkAttackSpeeds, .key = "MbLinkAt", .name = "Attack speeds linked",
     .labels = {"Link upspeeds|%s", "Link up|%s"}, .payload = {.style = 0, .flag = false}},
    {.cls = RowClass::Bool, .id = PARAM_MultibandLinkDecaySpeeds, .key = "MbLinkDc", .name = "Decay speeds linked",
     .labels = {"Link downspeeds|%s", "Link down|%s"}, .payload = {.style = 0, .flag = false}},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBSINGLE, .labels = {"Total level control (DEPRECATED)"},
     .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_MultibandFinalLimiterValue, .key = "MbFiMax", .name = "Final limiter value",
     .labels = {"Total soft limit|%4.2f", "Total lim|%4.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::final_limit>},
    {.cls = RowClass::Float, .id = PARAM_MultibandFinalLimiterDecaySpeed, .key = "MbFiDow",
     .name = "Final limiter decay speed", .labels = {"Total downspeed|%5.3f", "Ttl down spd|%5.3f"},
     .payload = {.decimals = 4, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10, .multiplier = 1},
     .init = InitSource::Engine,
     .engine = old_field<&Multiband2WideSettings::final_limit_decay>, .hook = enabled_while_limiting,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::FloatDb, .id = PARAM_MultibandFinalLimiterClipValue, .key = "MbFiClp",
     .name = "Final limiter clipping", .labels = {"Total clip level|%+.2f dB (%.0f%%)", "Ttl clip level|%+.2f dB"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 20, .resolution = 50, .curve = 5, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.settings->extra.MultibandFinalLimiterClipValue; },
     .hook = enabled_while_limiting, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND_BANDS, .labels = {"Bands"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBBANDS, .labels = {"Bands"}, .payload = {.style = 7}, .webThird = 60},
    {.cls = RowClass::Family, .family = &kBandFamily},
};


constexpr RowSpan kSpans[] = {{kRows, std::size(kRows)}};
static_assert(row_families_well_formed(kSpans), "a band family is malformed");
static_assert(row_ids_unique(kSpans), "two rows declare one identifier");
static_assert(row_keys_unique(kSpans), "two keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kSpans), "two saved items share section and long name");
static_assert(row_hears_unsaved(kSpans), "the Hear switch would be saved");

// The rows as the declaration and the passes walk them: the shown conditions filled in, the
// bands' family made of its walked rows.
std::array<SectionRow, std::size(kRows)> walked_rows() {
    auto rows = with_pass_rules(kRows, kPassRules, active);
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

const SectionTable kOldMultibandTable{"old multiband compressor", kRowsWalked.data(),
                                      static_cast<int>(kRowsWalked.size())};
