// The old ten-band multiband compressor as rows: its general page (switches, equalizer and
// clipping, type, voice protection, band locking, artifact protection, post filter, speed linking
// and the total level control) and its bands page (per band: read-out, centre frequency,
// equalizer position, soft limit, attack and decay speeds, clip position and meter). Both pages
// are kept for older settings and shown only while the first multiband compressor is off. After
// the last band a changed attack or decay speed is copied to all ten bands while they are linked.
#include <string>

#include "dsp/multiband/multiband2_settings.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kSection = section_record("Multiband Compressor");

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr int kBands = Multiband2WideSettings::kBands;
constexpr char kMeter[] = "ID_Multiband_OutBar_Band1";

Multiband2WideSettings& old(Common& c) { return c.settings->oldMultiband; }

#define OLD_FIELD(member) [](Common& c) -> void* { return &old(c).member; }

// Shown and changeable only while the first multiband compressor is off (declaration and passes).
bool first_compressor_off(ParSet& set, Param&) { return !current_on(set, PARAM_multiband3_on); }
void available_while_first_off(ParSet& set, Param& item, int, int) {
    item.SetAvailable(first_compressor_off(set, item));
}
template <int32_t Switch>
void enabled_while_on(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, Switch));
}
void enabled_while_limiting(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_float(set, PARAM_MultibandFinalLimiterValue) < 1.0f);
}

void band_number_text(ParSet&, Param& item, int, int number) {
    static_cast<PDisplayText&>(item).SetValue(std::to_string(number).c_str());
}

// Every stored value kind of a number at once, as its construction sets them.
void start_at(PFloat& f, float x) {
    f.value.store(x);
    f.factoryValue.store(x);
    f.loadedValue.store(x);
    f.referenceValue.store(x);
}
void clip_declared(ParSet& set, Param& item, int, int) {
    enabled_while_on<PARAM_MultibandEnableClipping>(set, item, kWalkDeclare, 0);
    Param* registered = set.GetParam(item.id);
    auto& f = static_cast<PFloat&>(item);
    const float engine = f.GetValue(kValueCurrent);
    const float start = old_clip_start(registered != &item ? registered : nullptr, engine);
    if (start != engine) start_at(f, start);
}

// Linked speeds: the last of the ten speeds changed since the last look (scope 30) gives its
// value to all ten, unless the link switch itself changed meanwhile.
void copy_linked_speeds(ParSet& set, int32_t link, int32_t first) {
    Param* on = set.GetParam(link);
    if (!on || !on->enabled.load() || !get_current_bool_value(on)) return;
    bool any = false;
    float value = 0.0f;
    for (int g = 0; g < kBands; ++g)
        if (Param* speed = set.GetParam(first + g); speed && speed->TakeChanged(30)) {
            any = true;
            value = static_cast<float>(get_current_float_value(speed));
        }
    if (!any || on->TakeChanged(30)) return;
    for (int g = 0; g < kBands; ++g)
        if (auto* speed = dynamic_cast<PFloat*>(set.GetParam(first + g))) speed->SetValue(value);
}
void last_meter_declared(ParSet& set, Param&, int, int number) {
    if (number != kBands) return;
    copy_linked_speeds(set, PARAM_MultibandLinkAttackSpeeds, PARAM_MultibandAtt1);
    copy_linked_speeds(set, PARAM_MultibandLinkDecaySpeeds, PARAM_MultibandDec1);
}

#define HEAD(ident, caption, st) {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st}}
#define SWITCH(ident, k, n, style_, ...)                                                  \
    {.cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, \
     .payload = {.style = style_, .flag = false}, .init = InitSource::Engine
#define SCALAR(klass, ident, k, n, ...) {.cls = RowClass::klass, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}
#define FLOAT_COLS(lo, hi, d, c, dec, mul) \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = d, .curve = c, .multiplier = mul}
#define DB_COLS(lo, hi, d, c, ref, dec, mul)                                                                 \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = d, .curve = c, .reference = ref, \
                .multiplier = mul}
#define ON_DECLARE(h) .hook = h, .hookModes = kDeclareOnly
// A band row: key formats take the band number g, long names g - 2, labels g.
#define BAND(klass, ident, k, n, ...)                                                                          \
    {.cls = RowClass::klass, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, .nameShift = -2
#define ENGINE(member) .init = InitSource::Engine, .engine = OLD_FIELD(member), .engineStep = sizeof(float)

constexpr SectionRow kBandRows[] = {
    {.cls = RowClass::TextDisplay, .id = ID_MultibandLegacy_Label_band1, .labels = {"Band %s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, .webWidth = 0, ON_DECLARE(band_number_text)},
    {.cls = RowClass::Float, .id = PARAM_Multiband_Freq1, .key = "MbFrqB%02d", .name = "Center frequency - Band %d",
     .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true, .nameShift = -2,
     FLOAT_COLS(0, 24000, 44100, -3, 0, 1), .init = InitSource::Engine, .engine = OLD_FIELD(band_freq_hz[0]),
     .engineStep = sizeof(float)},
    BAND(FloatDb, PARAM_MultibandEqualize1, "MbEquB%02d", "Equalizer position - Band %d",
         "Equalizer|%%+4.2f dB (x%%4.2f)", "Eq{%2d}|%%+4.2f dB"), DB_COLS(0.0001, 10, 25, 4, 1, 2, 1),
     ENGINE(band_gain[0]),
     ON_DECLARE(enabled_while_on<PARAM_MultibandEnableEqualizer>)},
    BAND(Float, PARAM_MultibandVol1, "MbMaxB%02d", "Maximum volume - Band %d", "Soft limit|%%5.0f", "Lim{%2d}|%%5.0f"),
     FLOAT_COLS(1, 10000, 32768, 1, 0, 1), ENGINE(max_volume[1])},
    BAND(Float, PARAM_MultibandAtt1, "MbUp_B%02d", "Attack speed - Band %d", "Upspeed|%%8.6f", "Up{%2d}|%%8.6f"),
     FLOAT_COLS(0, 1, 1, 20, 4, 1), ENGINE(upspeed[1])},
    BAND(Float, PARAM_MultibandDec1, "MbDowB%02d", "Decay speed - Band %d", "Downspeed|%%7.5f", "Dn{%2d}|%%7.5f"),
     FLOAT_COLS(0, 1, 1, 10, 4, 1), ENGINE(downspeed[1])},
    BAND(FloatDb, PARAM_MultibandClip1, "MbClpB%02d", "Relative clip position - Band %d",
         "Clip|%%+.2f dB (%%.0f%%%%)", "Clp{%2d}|%%+.2f dB"), DB_COLS(0.0001, 20, 50, 5, 1, 0, 100),
     ENGINE(clip_position[1]), ON_DECLARE(clip_declared)},
    {.cls = RowClass::DisplayTwo, .id = ID_Multiband_OutBar_Band1,
     .payload = {.secondAt = meter_record<kMeter, true>, .meter = {1, -18, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 11, .shortText = "", .extra = 4},
     .engineAt = meter_record<kMeter, false>, .post = kPostTrackBypass, ON_DECLARE(last_meter_declared)},
};
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);

constexpr SectionRow kRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND, .labels = {"Old multiband compressor", "Old MB"},
     .payload = {.level = 3}, .availableWhen = first_compressor_off, .deprecated = true,
     ON_DECLARE(available_while_first_off), .section = &kSection},
    HEAD(ID_OPEN_MB, "General", 1),
    SWITCH(PARAM_MultibandEnabled, "MbEnable", "Enabled", 1, "Old Multiband|%s"), .engine = OLD_FIELD(enabled),
     .width = FieldWidth::Byte, .availableWhen = first_compressor_off, .deprecated = true,
     ON_DECLARE(available_while_first_off)},
    SWITCH(PARAM_MultibandDiff, "MbDiff", "Difference", 0, "Difference|%s"), .engine = OLD_FIELD(difference),
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown},
    HEAD(ID_OPEN_MBEQ, "Equalizer", 1),
    SWITCH(PARAM_MultibandEnableEqualizer, "MbEnEq", "Equalizer enabled", 1, "Equalizer|%s"),
     .engine = OLD_FIELD(equalize)},
    SWITCH(PARAM_MultibandEqualizerBeforeMultiband, "MbEnEqBf", "Equalize after multiband compression", 0,
           "Equalize after multiband|%s", "Equalize after MB|%s", "Eq after MB|%s"),
     .engine = OLD_FIELD(equalize_after), ON_DECLARE(enabled_while_on<PARAM_MultibandEnableEqualizer>)},
    SWITCH(PARAM_MultibandEnableClipping, "MbEnClip", "Clipping enabled", 1, "Clip bands|%s"),
     .engine = OLD_FIELD(clip_enabled)},
    HEAD(ID_OPEN_MBBEHAV, "Type", 1),
    SCALAR(Float, PARAM_MultibandLimiter, "MbComLim", "Above Top Limiter", "Limit <--> Compress|%4.2f",
           "Limit/Compr|%4.2f", "L/C|%4.2f"), FLOAT_COLS(0, 1, 1, 1, 2, 1), .init = InitSource::Engine,
     .engine = OLD_FIELD(limit_offset)},
    HEAD(ID_OPEN_MBSETT, "Settings", 1),
    SWITCH(PARAM_Multiband_FlatResponse, "MbFlat", "Flat frequency response enabled", 0,
           "Flat frequency response|%s", "Flat freq response|%s"), .engine = OLD_FIELD(flat_response)},
    HEAD(ID_OPEN_MBVOICES, "Loud voices", 1),
    SCALAR(FloatDb, PARAM_multiband_loud_frequency_protection_strength, "MbVoicPr", "Voice protection strength",
           "Voice protection|%+.2f dB (%.0f%%)"), DB_COLS(1, 2.5, 5, 1, 1, 2, 100), .init = InitSource::Engine,
     .engine = OLD_FIELD(voice_protection)},
    SCALAR(Int, PARAM_multiband_loud_frequency_protection_strength_first_band, "MbVoicB1",
           "Voice protection first band", "Voice protection from|band %d", "Protect from|band %d", "From|band %d"),
     .payload = {.minimum = 1, .maximum = 10, .resolution = 10}, .init = InitSource::Engine,
     .engine = OLD_FIELD(voice_first_band), .width = FieldWidth::Int32},
    SCALAR(Int, PARAM_multiband_loud_frequency_protection_strength_last_band, "MbVoicB2",
           "Voice protection last band", "Voice protection up to|band %d", "Protect up to|band %d", "Up to|band %d"),
     .payload = {.minimum = 1, .maximum = 10, .resolution = 10}, .init = InitSource::Engine,
     .engine = OLD_FIELD(voice_last_band), .width = FieldWidth::Int32},
    HEAD(ID_OPEN_MB12, "Link bands", 1),
    SCALAR(Float, PARAM_multiband_mb11_lock_band_1_2, "MbLckB12", "Band 1+2 locking strength", "Lock band 1+2|%4.2f",
           "Lock 1+2|%4.2f"), FLOAT_COLS(0, 1, 1, 1, 2, 1), .init = InitSource::Engine,
     .engine = OLD_FIELD(lock_band_1_2)},
    HEAD(ID_OPEN_MBARTIFACT, "Artifact protection", 1),
    SWITCH(PARAM_Multiband_Steepness_on, "MbSteeOn", "Channel separation steepness protection enabled", 0,
           "Steepness protection|%s", "Protect|%s"), .engine = OLD_FIELD(steepness_enabled)},
    SCALAR(Float, PARAM_Multiband_Steepness, "MbSteep", "Channel separation steepness (maximum artifact strength)",
           "Max steepness|%.2f%%", "Max steep|%.2f%%"), FLOAT_COLS(0, 2.5, 10, 1, 2, 1), .init = InitSource::Engine,
     .engine = OLD_FIELD(steepness), ON_DECLARE(enabled_while_on<PARAM_Multiband_Steepness_on>)},
    HEAD(ID_OPEN_MBPOST, "Distortion cleanup", 1),
    SWITCH(PARAM_MultibandPostprocess, "MbPost", "Postprocessing enabled", 0, "Post filter (cleanup distortion)|%s",
           "Post filter|%s"), .engine = OLD_FIELD(always_reband)},
    HEAD(ID_OPEN_MBLINK, "User interface behavior", 1),
    // The links are the interface's own: the engine keeps no copy, they start off.
    {.cls = RowClass::Bool, .id = PARAM_MultibandLinkAttackSpeeds, .key = "MbLinkAt", .name = "Attack speeds linked",
     .labels = {"Link upspeeds|%s", "Link up|%s"}, .payload = {.style = 0, .flag = false}},
    {.cls = RowClass::Bool, .id = PARAM_MultibandLinkDecaySpeeds, .key = "MbLinkDc", .name = "Decay speeds linked",
     .labels = {"Link downspeeds|%s", "Link down|%s"}, .payload = {.style = 0, .flag = false}},
    HEAD(ID_OPEN_MBSINGLE, "Total level control (DEPRECATED)", 1),
    SCALAR(Float, PARAM_MultibandFinalLimiterValue, "MbFiMax", "Final limiter value", "Total soft limit|%4.2f",
           "Total lim|%4.2f"), FLOAT_COLS(0, 1, 1, 1, 2, 1), .init = InitSource::Engine,
     .engine = OLD_FIELD(final_limit)},
    SCALAR(Float, PARAM_MultibandFinalLimiterDecaySpeed, "MbFiDow", "Final limiter decay speed",
           "Total downspeed|%5.3f", "Ttl down spd|%5.3f"), FLOAT_COLS(0, 1, 1, 10, 4, 1), .init = InitSource::Engine,
     .engine = OLD_FIELD(final_limit_decay), ON_DECLARE(enabled_while_limiting)},
    SCALAR(FloatDb, PARAM_MultibandFinalLimiterClipValue, "MbFiClp", "Final limiter clipping",
           "Total clip level|%+.2f dB (%.0f%%)", "Ttl clip level|%+.2f dB"), DB_COLS(0, 20, 50, 5, 1, 0, 100),
     .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.settings->extra.MultibandFinalLimiterClipValue; },
     ON_DECLARE(enabled_while_limiting)},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND_BANDS, .labels = {"Bands"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_MBBANDS, .labels = {"Bands"}, .payload = {.style = 7}, .webThird = 60},
    {.cls = RowClass::Family, .family = &kBandFamily},
};

#undef OLD_FIELD
#undef HEAD
#undef SWITCH
#undef SCALAR
#undef FLOAT_COLS
#undef DB_COLS
#undef ON_DECLARE
#undef BAND
#undef ENGINE

constexpr RowSpan kSpans[] = {{kRows, std::size(kRows)}};
static_assert(row_families_well_formed(kSpans), "a band family is malformed");
static_assert(row_ids_unique(kSpans), "two rows declare one identifier");
static_assert(row_keys_unique(kSpans), "two keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kSpans), "two saved items share section and long name");
static_assert(row_hears_unsaved(kSpans), "the Hear switch would be saved");

}  // namespace

float old_clip_start(const Param* earlier, float engineValue) {
    if (!earlier) return engineValue;
    auto* f = dynamic_cast<const PFloat*>(earlier);
    return f && f->value.load() < 0.0f ? 20.0f : engineValue;
}

const SectionTable kOldMultibandTable{"old multiband compressor", kRows, static_cast<int>(std::size(kRows))};
