// The processing builder's banded sections as rows: the auto EQ page of frequency control, and
// on the "Dynamics" page the natural dynamics (Vizuror Idiravev) and the low level boost. The
// band loops are families declared band by band over nine bands; a section's band count only
// enables the items of the bands in use. Initial values come from the engine's auto EQ and
// natural dynamics sections (their band, detector and compressor records) and the low level
// boost's compressor and band records.
#include <algorithm>
#include <array>
#include <atomic>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis_block.h"
#include "engine/analysis_tracks.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/processing_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kSpectrumCorrection = section_names(find_section_names("Spectrum Correction", nullptr));
const ParamNames kVizuror = section_names(find_section_names("Vizuror Idiravev 2", nullptr));
const ParamNames kLowLevelBoost = section_names(find_section_names("Low Level Boost", nullptr));

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr int kBands = MultibandSection::kBands;

// Flags of the builder's context these sections set before their rows read them.
constexpr uint32_t kFlatTops = 1u << 0;        // the section's "Flat band tops" switch is on
constexpr uint32_t kCouplingRegular = 1u << 1;  // the band coupling holds a value, not "off"
constexpr uint32_t kLegacy = 1u << 2;          // the low level boost's legacy mode is on

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

using namespace front_rules;
// The sections' switches and band conditions (front_rules.h).
constexpr ConditionFn aeq_on = on_is<PARAM_NCME_on>;
constexpr ConditionFn aeq_band_shown = band_used_on<PARAM_NCME_on, PARAM_NCME_Bands>;
constexpr ConditionFn aeq_band_used = band_used<PARAM_NCME_Bands>;
constexpr ConditionFn nd_on = on_is<PARAM_NATURALDYNAMICS_On>;
constexpr ConditionFn nd_band_shown = band_used_on<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>;
constexpr ConditionFn nd_band_used = band_used<PARAM_NATURALDYNAMICS_Bands>;
constexpr ConditionFn llb_is_on = on_is<PARAM_Llb_on>;

// Engine fields: the audio settings object (a section's scalars and per-band arrays), a band's
// record (BandRecord), a band's detector record (BandDynamicsSettings) or compressor record.
#define SUB_FIELD(expr) [](Common& c) -> void* { return &sub(c).expr; }
#define BAND_FIELD(section, member)                               \
    [](Common& c, int k) -> void* {                               \
        BandRecord* b = sub(c).section.bands[k];                  \
        return b ? static_cast<void*>(&b->member) : nullptr;      \
    }
#define DETECTOR_FIELD(section, member)                             \
    [](Common& c, int k) -> void* {                                 \
        BandDynamicsSettings* d = sub(c).section.dynamics[k];       \
        return d ? static_cast<void*>(&d->member) : nullptr;        \
    }
#define COMPRESSOR_FIELD(section, member)                           \
    [](Common& c, int k) -> void* {                                 \
        Compressor2Settings* d = sub(c).section.compressors[k];     \
        return d ? static_cast<void*>(&d->member) : nullptr;        \
    }
#define LLB_FIELD(member) [](Common& c) -> void* { return &sub(c).llb.member; }
#define LLB_BAND_FIELD(member) [](Common& c) -> void* { return &sub(c).llbBand.member; }
#define LLB_PEQ_FIELD(member) [](Common& c) -> void* { return &sub(c).llbBand.peq.table->member; }

constexpr char kAutoEqMeter[] = "ID_NCME_OutBar_band0";
constexpr char kNaturalMeter[] = "ID_NATURALDYNAMICS_OutBar_band0";
constexpr char kLlbMeter[] = "ID_Llb_OutBar";

// ---- declare-mode hooks ----

// A band count list: its popup is shown when the user changes it; its value is the count the
// band items of the section are enabled by.
template <int32_t Popup>
void band_count_declared(ParSet& set, Param& item, int, int) {
    static_cast<PEnum&>(item).popupId.store(Popup);
    set.build.SetBands(get_current_int_value(&item));
}
// The "Flat band tops" switch: its value decides the flat-top values and the flat response.
void flat_tops_declared(ParSet& set, Param& item, int, int) {
    set.build.SetFlag(kFlatTops, get_current_bool_value(&item));
}
void no_rms_size_loaded(ParSet&, Param& item, int, int) { static_cast<PInt&>(item).SetLoadedValue(0); }
// A band's frequency counts in files and presets.
void included(ParSet&, Param& item, int, int) { item.SetIncluded(true); }
// A band's frequency text: the band's frequency as it was declared, in the format of the section.
template <int32_t FrequencyBase, const char* Format>
void frequency_text(ParSet& set, Param& item, int, int number) {
    const float f = current_float(set, FrequencyBase + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat(Format, &f));
}
constexpr char kHzFormat[] = "%.0f Hz";
constexpr char kPlainFormat[] = "%.0f";
// The band mix is shown scaled by the band's output scale, which the engine keeps.
void band_mix_declared(ParSet& set, Param& item, int, int number) {
    Common* engine = set.GetEngine();
    const BandRecord* band = engine && engine->settings ? engine->settings->autoEq.bands[number - 1] : nullptr;
    if (band) static_cast<PFloat&>(item).SetDisplayScale(band->gains[6]);
}

// Declare-time conditions of these sections.
constexpr bool flat_tops_off(const BuildContext& c, int, int) { return !c.Flag(kFlatTops); }
constexpr bool flat_top_in_use(const BuildContext& c, int k, int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
constexpr bool coupling_regular(const BuildContext& c, int, int) { return c.Flag(kCouplingRegular); }
constexpr bool legacy_mode(const BuildContext& c, int, int) { return c.Flag(kLegacy); }
constexpr bool not_legacy_mode(const BuildContext& c, int, int) { return !c.Flag(kLegacy); }

// ---- rows shared by both banded sections ----

#define HEAD(ident, caption, st, ...) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st} __VA_OPT__(, ) __VA_ARGS__}
#define HEAD54(ident, caption, st, ...)                                                            \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st}, .webThird = 54 \
     __VA_OPT__(, ) __VA_ARGS__}
#define HEAD54_RESTYLED(ident, caption, st, later, ...)                                                        \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st}, .webThird = 54, \
     __VA_ARGS__ __VA_OPT__(, ) .hook = restyle<later>, .hookModes = kDeclareOnly}
#define SUBPAGE(ident, label) {.cls = RowClass::Page, .id = ident, .labels = {label}, .payload = {.level = 3}}
#define SWITCH(ident, k, n, style_, ...)                                                                   \
    {.cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},                  \
     .payload = {.style = style_, .flag = false}, .init = InitSource::Engine

// The band monitor switch (never saved) and the band meter of an overview row.
constexpr SectionRow kMonitorRow = {
    .cls = RowClass::Bool, .name = "Monitor", .labels = {"Monitor|%s", "Mon|%s", "M|%s"}, .fixedLabels = true,
    .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engineStep = 1, .post = kPostNotSaved,
    .webWidth = 35, .declareEnabled = band_in_use};
constexpr SectionRow kMeterRow = {
    .cls = RowClass::DisplayTwo, .post = kPostTrackBypass, .webWidth = 65, .declareEnabled = band_in_use};
// The Bands page: centre frequency, its text, the slopes to the neighbours, the flat-top value.
constexpr SectionRow kFrequencyRow = {
    .cls = RowClass::Float, .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true,
    .payload = {.decimals = -1, .minimum = 0, .maximum = 24000, .resolution = 44100, .curve = -3},
    .init = InitSource::Engine, .engineStep = sizeof(float), .webWidth = 120, .declareEnabled = band_in_use};
constexpr SectionRow kFrequencyTextRow = {
    .cls = RowClass::TextDisplay, .labels = {"%s|"}, .fixedLabels = true, .payload = {.textLength = 31, .text = "", .textType = 46},
    .declareEnabled = band_in_use, .hookModes = kDeclareOnly};
constexpr SectionRow kLeftSlopeRow = {
    .cls = RowClass::Float, .labels = {"Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct"}, .firstK = 1,
    .labelBase = 0, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256, .curve = 1},
    .init = InitSource::Engine, .engineStep = sizeof(float), .webWidth = 90, .declareEnabled = band_in_use};
constexpr SectionRow kRightSlopeRow = as_row(kLeftSlopeRow, [](SectionRow& r) {
    r.labels[0] = "Slope to {%d}|%%.0f dB/oct";
    r.labels[1] = "To {%d}|%%.0f dB/oct";
    r.firstK = 0;
    r.lastK = kBands - 2;
    r.labelBase = 2;
    r.declareEnabled = band_before_last;
});
constexpr SectionRow kFlatTopRow = {
    .cls = RowClass::Float, .labels = {"Flat tops|%.0f%%"}, .fixedLabels = true,
    .payload = {.decimals = 0, .minimum = 0.5, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
    .init = InitSource::Engine, .engineStep = sizeof(float), .declareEnabled = flat_top_in_use};
// The Bands page of a banded section: per band its frequency, the frequency's text, the slopes to
// its neighbours and its flat-top value, bound to the section's per-band arrays. The sections
// differ in identifiers, keys, the text's format and whether the frequency counts in files.
struct BandPage {
    int32_t frequency, text, leftSlope, rightSlope, flatTop;
    // The section's switch, band count and "Flat band tops" switch, which the passes read.
    int32_t on, count, flatTops;
    const char *frequencyKey, *leftKey, *rightKey, *flatTopKey;
    const char* textFormat;
    bool frequencyIncluded;
};
template <MultibandSection AudioSubchainSettings::*Section, const BandPage& P>
constexpr std::array<SectionRow, 5> band_page_rows() {
    return {
        as_row(kFrequencyRow,
               [](SectionRow& r) {
                   r.id = P.frequency;
                   r.key = P.frequencyKey;
                   r.name = "Center frequency band %d";
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).Freq_band[0]; };
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
                   if (P.frequencyIncluded) {
                       r.hook = included;
                       r.hookModes = kDeclareOnly;
                   }
               }),
        as_row(kFrequencyTextRow,
               [](SectionRow& r) {
                   r.id = P.text;
                   r.hook = frequency_text<P.frequency, P.textFormat>;
                   r.hookModes = kDeclareAndStore;
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
               }),
        as_row(kLeftSlopeRow,
               [](SectionRow& r) {
                   r.id = P.leftSlope;
                   r.key = P.leftKey;
                   r.name = "Steepness left band %d";
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).perBand[0]; };
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
               }),
        as_row(kRightSlopeRow,
               [](SectionRow& r) {
                   r.id = P.rightSlope;
                   r.key = P.rightKey;
                   r.name = "Steepness right band %d";
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).perBand[kBands]; };
                   r.shownWhen = right_slope_shown<P.on, P.count>;
                   r.enabledWhen = right_slope_used<P.count>;
               }),
        as_row(kFlatTopRow,
               [](SectionRow& r) {
                   r.id = P.flatTop;
                   r.key = P.flatTopKey;
                   r.name = "Flat band tops value band %d";
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).wavessquaredvalue[0]; };
                   r.shownWhen = flat_top_shown<P.on, P.count, P.flatTops>;
                   r.enabledWhen = flat_top_enabled<P.count, P.flatTops>;
               }),
    };
}

// The band graph of a multiband block (each use names its block).
constexpr SectionRow kBandGraphRow = {.cls = RowClass::MbBands, .post = kPostTrackBypass, .webWidth = 400,
                                      .webHeight = 450, .declareEnabled = bands_above_one};

// ---- auto EQ ----


constexpr SectionRow kAutoEqOverview[] = {
    as_row(kMeterRow, [](SectionRow& r) {
        r.id = ID_NCME_OutBar_band0;
        r.shownWhen = band_used_on<PARAM_NCME_on, PARAM_NCME_Bands>;
        r.enabledWhen = band_used<PARAM_NCME_Bands>;
        r.payload = {.secondAt = meter_record<kAutoEqMeter, true>, .meter = {1, -24, 12, 6, 1}, .meterMode = 0,
                     .peakMode = false, .color = 27, .shortText = "", .extra = 4};
        r.engineAt = meter_record<kAutoEqMeter, false>;
    }),
    as_row(kMonitorRow, [](SectionRow& r) {
        r.id = PARAM_NCME_monitor_band0;
        r.shownWhen = band_monitor_shown<PARAM_NCME_on, PARAM_NCME_Bands>;
        r.enabledWhen = band_used<PARAM_NCME_Bands>;
        r.key = "NCMMo%2d";
        r.engine = SUB_FIELD(autoEq.monitor[0]);
    }),
};
constexpr RowFamily kAutoEqOverviewFamily = row_family(kAutoEqOverview, kBands);

constexpr SectionRow kAutoEqLevels[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_threshold_band0, .key = "NCMTh%2d", .name = "Relative target band %d",
     .labels = {"Relative target|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 8192, .maximum = 131072, .resolution = 524288, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engineAt = BAND_FIELD(autoEq, threshold), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_effect_strength_band0, .key = "NCMEf%2d",
     .name = "Effect strength band %d", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.effectStrength[0]), .engineStep = sizeof(float),
     .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_minimum_level_band0, .key = "NCMEMn%2d", .name = "Max cut band %d",
     .labels = {"Max cut|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 0, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(autoEq.minimumLevel[0]), .engineStep = sizeof(float), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_maximum_level_band0, .key = "NCMEMx%2d", .name = "Max boost band %d",
     .labels = {"Max boost|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(autoEq.maximumLevel[0]), .engineStep = sizeof(float), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_voice_effect_band0, .key = "NCMEVo%02d",
     .name = "Reduce on speech band %d", .labels = {"Reduce Auto EQ band %d for speech by|%%.0f %%%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.voiceEffect[0]), .engineStep = sizeof(float),
     .shownWhen = auto_eq_voice_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_amplification_out_band0, .key = "NCMAm%2d",
     .name = "Output Level band %d", .labels = {"Band mix|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 100, .curve = 1, .reference = 1,
                 .multiplier = 100},
     .init = InitSource::Engine, .engineAt = BAND_FIELD(autoEq, amplification_out), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use,
     .hook = band_mix_declared, .hookModes = kDeclareAnd34},
};
constexpr RowFamily kAutoEqLevelsFamily = row_family(kAutoEqLevels, kBands);

constexpr SectionRow kAutoEqSound[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_channel_linking_band0, .key = "NCMhLi%2d",
     .name = "Channel linking band %d", .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB", "Lnk|%.1f dB"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engineAt = COMPRESSOR_FIELD(autoEq, channel_linking), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use,
     .hook = high_special<kNone, 32.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_NCME_itu1770_bass_band0, .key = "NCM177%2d", .name = "ITU-BS.1770 band %d",
     .labels = {"ITU-BS.1770|%s", "ITU1770|%s"}, .fixedLabels = true, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engineAt = BAND_FIELD(autoEq, itu1770_bass), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kAutoEqSoundFamily = row_family(kAutoEqSound, kBands);

constexpr SectionRow kAutoEqSilence[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_gate_threshold_hard_band0, .key = "NCGStp%d",
     .name = "Silence threshold band %d", .labels = {"Move to center for input below|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.015625, .maximum = 0.5, .resolution = 4, .curve = 1, .reference = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.gateThresholdHardBand[0]), .engineStep = sizeof(float),
     .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use, .hook = low_special<kOff, 0.016f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_gate_target_max_speed_db_per_second_band0, .key = "NCGTCS%d",
     .name = "Silence maximum move to target speed band %d", .labels = {"Reduce level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128, .curve = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.gatePullSpeed[0]), .engineStep = sizeof(float),
     .shownWhen = silence_speed_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_gate_recovery_max_speed_db_per_second_band0, .key = "NCGTCR%d",
     .name = "Silence maximum recovery speed band %d", .labels = {"Increase level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128, .curve = 1},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.gateRecoverySpeed[0]), .engineStep = sizeof(float),
     .shownWhen = silence_speed_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kAutoEqSilenceFamily = row_family(kAutoEqSilence, kBands);

constexpr BandPage kAutoEqBandPage = {PARAM_NCME_Freq_band0, PARAM_NCME_Label_band0, PARAM_NCME_steepness_left_band0,
                                      PARAM_NCME_steepness_right_band0, PARAM_NCME_wavessquaredvalue_band0,
                                      PARAM_NCME_on, PARAM_NCME_Bands, PARAM_NCME_wavessquared,
                                      "NCMFrq%02d", "NCMSL%2d", "NCMSR%2d", "NCMFl%2d", kHzFormat, true};
constexpr auto kAutoEqBands = band_page_rows<&AudioSubchainSettings::autoEq, kAutoEqBandPage>();
constexpr RowFamily kAutoEqBandsFamily = row_family(kAutoEqBands, kBands);

constexpr SectionRow kAutoEqRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME, .labels = {"Auto EQ"}, .payload = {.level = 2, .title = "Auto EQ"},
     .section = &kSpectrumCorrection},
    HEAD(ID_NCME_MAIN, "Main", 1, .shownWhen = shown_is<PARAM_NCME_on>),
    SWITCH(PARAM_NCME_on, "NCMEnab", "Enabled", 1, "Enable Auto EQ|%s"), .engine = SUB_FIELD(autoEq.on), .shownWhen = gate_at<18>},
    HEAD(ID_OPEN_NCME_BANDCONTROLS, "Band controls", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_BANDSETTINGS, "Band settings", 1, .shownWhen = aeq_on),
    HEAD(ID_NCME_SPEEDETC, "Responsiveness", 1, .shownWhen = aeq_on),
    SWITCH(PARAM_NCME_Hear, "NCMHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[kHearAutoEq]), .post = kPostHear, .shownWhen = hear_allowed},
    HEAD(ID_NCME_SPEED, "Response speed", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Float, .id = PARAM_NCME_ReleaseMultiplier, .key = "NCMRelM", .name = "Adjust time",
     .labels = {"Adjustment time|%.1f sec"},
     .payload = {.decimals = -2, .minimum = 500, .maximum = 2500, .resolution = 25000, .curve = 2},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.ReleaseMultiplier), .shownWhen = aeq_on, .hook = display_scale<0.001f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_AttackMultiplier, .key = "NCMAttM", .name = "Relative kick time",
     .labels = {"Acceleration at sudden gain jumps|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 2, .resolution = 1024, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.AttackMultiplier), .shownWhen = aeq_on},
    {.cls = RowClass::Int, .id = PARAM_NCME_rms_size, .key = "NCMRMSS", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.rms_size), .width = FieldWidth::Int32,
     .shownWhen = aeq_on, .hook = no_rms_size_loaded, .hookModes = kDeclareOnly, .clamp = true},
    HEAD(ID_NCME_ABRUPT, "Loud bands protection", 1, .shownWhen = aeq_on),
    SWITCH(PARAM_NCME_sudden_jump_protection_on, "NCMSJPO", "Abrupt change protection", 0,
           "Abrupt change protection|%s"), .engine = SUB_FIELD(autoEq.sudden_jump_protection_on), .shownWhen = aeq_on},
    {.cls = RowClass::Float, .id = PARAM_NCME_sudden_jump_level_boost, .key = "NCMSJLv",
     .name = "Abrupt change protection - Reduce effect",
     .labels = {"Reduce boost at sudden jumps (per band) above|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 6, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(autoEq.sudden_jump_level_boost), .shownWhen = on_is<PARAM_NCME_sudden_jump_protection_on>},
    HEAD(ID_OPEN_NCME_NOFBANDS, "Bands", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Enum, .id = PARAM_NCME_Bands, .key = "NCMBands", .name = "Number of bands",
     .labels = {"Bands|%s"}, .payload = {.minimum = 1, .maximum = 9, .resolution = 32, .options = kBandCountOptions, .optionCount = 9},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.Bands),
     .shownWhen = aeq_on, .hook = band_count_declared<PARAM_WARNING_NCMEBANDS>, .hookModes = kDeclareOnly, .clamp = true},
    HEAD(ID_OPEN_NCME_FLATNESS, "Flat frequency response", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Float, .id = PARAM_NCME_flat_frequency_response, .key = "NCMFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .initValue = 0, .post = kPostNotInPresets | kPostNotSaved, .shownWhen = aeq_on},
    SWITCH(PARAM_NCME_wavessquared, "NCMFlaTp", "Flat band tops", 0, "Flat band tops|%s", "Flat tops|%s"),
     .engine = SUB_FIELD(autoEq.wavessquared), .shownWhen = aeq_on, .hook = flat_tops_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_flat_frequency_response_new, .key = "NCMFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.flat_frequency_response), .shownWhen = flat_response_shown<PARAM_NCME_on, PARAM_NCME_wavessquared>, .enabledWhen = flat_tops_value_off<PARAM_NCME_wavessquared>, .declareEnabled = flat_tops_off},
    SWITCH(PARAM_NCME_protect_weird_shapes, "NCMFlatPr", "Flat band tops - Protect weird shapes", 0, "Protect|%s",
           "Prot|%s"), .engine = SUB_FIELD(autoEq.protect_weird_shapes), .post = kPostNotInPresets | kPostNotSaved, .shownWhen = on_is<PARAM_NCME_wavessquared>},
    {.cls = RowClass::Bool, .id = PARAM_NCME_HIDEMEDIAN, .key = "NCMHiMed", .name = "Hide median",
     .labels = {"Show median display|%s", "Hide|%s"}, .payload = {.style = 0, .flag = true}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved, .shownWhen = aeq_on},
    HEAD(ID_NCME_COMPAT, "Compatibility", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_MISC, "Compatibility", 1, .shownWhen = aeq_on),
    SWITCH(PARAM_NCME_no_symmetry, "NCMNSym", "Legacy mode", 0, "Legacy mode|%s"),
     .engine = SUB_FIELD(autoEq.no_symmetry), .webWidth = 50, .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_allow_SPEEDUP, .key = "NCMEFast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine, .engine = SUB_FIELD(autoEq.allow_SPEEDUP),
     .webWidth = 50, .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_symmetric_release_threshold_autopow2, .key = "NCMESRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = SUB_FIELD(autoEq.symmetric_release_threshold_autopow2), .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_immediate_attack, .key = "NCMESRIA", .name = "Immediate attack",
     .labels = {"Legacy attack|%s"}, .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = SUB_FIELD(autoEq.immediate_attack), .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_NCME_OVERVIEW, "Overview", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Family, .family = &kAutoEqOverviewFamily},
    SUBPAGE(ID_SUBLEVEL_NCME_LEVELS, "Levels"),
    HEAD54(ID_NCME_LEVELS, "Levels", 8, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_BANDCONTROLS3, "Levels", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Family, .family = &kAutoEqLevelsFamily},
    SUBPAGE(ID_SUBLEVEL_NCME_SOUND, "Sound"),
    HEAD(ID_OPEN_NCME_STRENGTH, "Strength", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_LIMITS, "Limits", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_LINKING, "Behavior", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_ITU1770, "Side chain", 1, .shownWhen = aeq_on),
    HEAD(ID_OPEN_NCME_BANDMIX, "Band mix", 1, .shownWhen = aeq_on),
    HEAD54_RESTYLED(ID_NCME_SOUND, "Sound", 4, 2, .shownWhen = aeq_on),
    {.cls = RowClass::Family, .family = &kAutoEqSoundFamily},
    SUBPAGE(ID_SUBLEVEL_NCME_GATE, "Silence"),
    HEAD54_RESTYLED(ID_NCME_GATE, "Silence", 6, 6, .shownWhen = aeq_on),
    {.cls = RowClass::Family, .family = &kAutoEqSilenceFamily},
    SUBPAGE(ID_SUBLEVEL_NCME_BANDS, "Bands"),
    HEAD(ID_NCME_MAIN_BANDS_DETAILS, "Bands", 5, .shownWhen = aeq_on),
    HEAD(ID_NCME_MAIN_BANDS_DETAILS2, "Band frequencies", 1, .shownWhen = aeq_on),
    HEAD(ID_NCME_MAIN_BANDS_DETAILS3, "Band frequencies", 1, .shownWhen = aeq_on),
    HEAD(PARAM_NCME_slope_left, "Left slope", 1, .shownWhen = aeq_on),
    HEAD(PARAM_NCME_slope_right, "Right slope", 1, .shownWhen = aeq_on),
    {.cls = RowClass::Family, .family = &kAutoEqBandsFamily},
    HEAD(ID_NCME_MAIN_BANDS_GRAPH, "Graph", 4, .shownWhen = aeq_on),
    as_row(kBandGraphRow, [](SectionRow& r) {
        r.id = ID_NCME_GRAPH;
        r.engine = chain_multiband<&ChainBlocks::autoEq>;
        r.shownWhen = aeq_on;
        r.enabledWhen = more_bands_than_one<PARAM_NCME_Bands>;
    }),
};

// ---- natural dynamics ----

// Pass 4: the switch also goes to the engine's entry copy, which the block start reads.
void natural_dynamics_on_stored(ParSet& set, Param& item, int, int) {
    if (Common* engine = set.GetEngine())
        engine->entry.naturalDynamicsOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
void coupling_declared(ParSet& set, Param& item, int, int) {
    auto& coupling = static_cast<PFloat&>(item);
    coupling.SetLowSpecialValue(kOff, 0.0f);
    set.build.SetFlag(kCouplingRegular, coupling.IsRegularValue());
}


// A per-band float of the natural dynamics' detector records.
// Shown by the condition `shown` (DETECTOR_FLOAT: the natural dynamics on and the band in use),
// enabled while the band is in use.
#define DETECTOR_FLOAT_WHEN(shown, ident, member, k, n, lo, hi, d, c, dec, ...)                              \
    {.cls = RowClass::Float, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, .fixedLabels = true, \
     .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = d, .curve = c},               \
     .init = InitSource::Engine, .engineAt = DETECTOR_FIELD(vizuror, member), .shownWhen = shown,           \
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use}
#define DETECTOR_FLOAT(...) DETECTOR_FLOAT_WHEN(nd_band_shown, __VA_ARGS__)

constexpr SectionRow kNaturalOverview[] = {
    as_row(kMeterRow, [](SectionRow& r) {
        r.id = ID_NATURALDYNAMICS_OutBar_band0;
        r.shownWhen = band_used_on<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>;
        r.enabledWhen = band_used<PARAM_NATURALDYNAMICS_Bands>;
        r.payload = {.secondAt = meter_record<kNaturalMeter, true>, .meter = {0, 0, 0, -1, -1}, .meterMode = 0,
                     .peakMode = true, .color = 20, .shortText = "", .extra = 4};
        r.engineAt = meter_record<kNaturalMeter, false>;
    }),
    as_row(kMonitorRow, [](SectionRow& r) {
        r.id = PARAM_NATURALDYNAMICS_monitor_band0;
        r.shownWhen = band_monitor_shown<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>;
        r.enabledWhen = band_used<PARAM_NATURALDYNAMICS_Bands>;
        r.key = "NDMon%2d";
        r.engine = SUB_FIELD(vizuror.monitor[0]);
    }),
};
constexpr RowFamily kNaturalOverviewFamily = row_family(kNaturalOverview, kBands);

constexpr SectionRow kNaturalStrength[] = {
    DETECTOR_FLOAT(PARAM_Expander_Multiplier_band0, Multiplier, "NDMul%2d", "Multiplier - band %d", 0.25, 4, 100, 2, 2,
                   "Effect strength|x%.2f", "Strength|x%.2f"),
    DETECTOR_FLOAT(PARAM_Expander_DynamicsDetection_band0, DynamicsDetection, "NDDet%2d", "Dynamics Detection - band %d", -0.25, 0.25, 2,
                   1, 2, "Dynamics Detection|%.2f"),
};
constexpr RowFamily kNaturalStrengthFamily = row_family(kNaturalStrength, kBands);

constexpr SectionRow kNaturalInitialBoost[] = {
    DETECTOR_FLOAT(PARAM_Expander_FollowSpeed_band0, FollowSpeed, "NDFol%2d", "Follow speed - band %d", 0.000001, 0.0001, 1, 3, 6,
                   "Follow speed|%.6f"),
    DETECTOR_FLOAT(PARAM_Expander_NewMul_band0, NewMul, "NDNM%2d", "New method Multiply - band %d", 0.25, 4, 10, 1.25, 2,
                   "Multiply|x%.2f"),
    DETECTOR_FLOAT(PARAM_Expander_NewSub_band0, NewSub, "NDNS%2d", "New method Subtract - band %d", 0, 4, 10, 2, 2,
                   "Subtract|-%.2f"),
    {.cls = RowClass::Float, .id = PARAM_Expander_NewMax_band0, .key = "NSNX%2d", .name = "New method Max - band %d",
     .labels = {"Maximum boost|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 4, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = DETECTOR_FIELD(vizuror, NewMax), .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalInitialBoostFamily = row_family(kNaturalInitialBoost, kBands);

constexpr SectionRow kNaturalPunch[] = {
    {.cls = RowClass::Bool, .id = PARAM_Expander_PunchOn_band0, .key = "NDDif%2d",
     .name = "Use Punch detection - band %d", .labels = {"Filter Punch|%s", "Punch|%s"}, .fixedLabels = true,
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engineAt = DETECTOR_FIELD(vizuror, PunchOn),
     .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    DETECTOR_FLOAT_WHEN(punch_band_shown, PARAM_Expander_PunchMultiply_band0, PunchMultiply, "NDPM%2d", "Punch Multiplier - band %d", 0.5, 2, 10, 1, 2,
                   "Multiply|x%.2f"),
    DETECTOR_FLOAT_WHEN(punch_band_shown, PARAM_Expander_PunchSubtract_band0, PunchSubtract, "NDPS%2d", "Punch Subtract - band %d", 0, 2, 10, 2, 2,
                   "Subtract|-%.2f"),
    {.cls = RowClass::FloatInvDisp, .id = PARAM_Expander_PunchRiseTime_band0, .key = "NDPR%2d",
     .name = "Punch rise time - band %d", .labels = {"Rise Time|%.4f s (%.0fHz)"}, .fixedLabels = true,
     .payload = {.decimals = 4, .minimum = 0.0001, .maximum = 0.03, .resolution = 1, .curve = 1, .reference = 0.5,
                 .multiplier = 1},
     .init = InitSource::Engine, .engineAt = DETECTOR_FIELD(vizuror, PunchRiseTime), .shownWhen = punch_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    DETECTOR_FLOAT_WHEN(punch_band_shown, PARAM_Expander_PunchSpreadTime_band0, PunchSpreadTime, "NDPST%2d", "Punch spread time multiplier - band %d", 1, 5,
                   10, 1, 1, "Spread Time|x%.1f s"),
    {.cls = RowClass::FloatDb, .id = PARAM_Expander_BigSpikeRemoval_band0, .key = "NDBSR%2d",
     .name = "Punch big spike removal - band %d",
     .labels = {"Reduce for jump above|%.1f dB (x%.1f)", "Reduce above|%.1f dB (x%.1f)"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.4, .maximum = 10, .resolution = 100, .curve = 1, .reference = 0},
     .init = InitSource::Engine, .engineAt = DETECTOR_FIELD(vizuror, BigSpikeRemoval), .shownWhen = punch_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalPunchFamily = row_family(kNaturalPunch, kBands);

constexpr SectionRow kNaturalSmoothing[] = {
    DETECTOR_FLOAT(PARAM_Expander_SmoothLeft_band0, SmoothLeft, "NDSmL%2d", "Smooth time Left (dB/ms) - band %d", 0.05, 10, 10,
                   1.25, 2, "Rise speed|x%.2f dB/ms"),
    DETECTOR_FLOAT(PARAM_Expander_SmoothRight_band0, SmoothRight, "NDSmR%2d", "Smooth time Right (dB/ms) - band %d", 0.01, 1, 10,
                   1.5, 2, "Fadeout speed|x%.2f dB/ms"),
};
constexpr RowFamily kNaturalSmoothingFamily = row_family(kNaturalSmoothing, kBands);

constexpr BandPage kNaturalBandPage = {
    PARAM_NATURALDYNAMICS_Freq_band0, PARAM_NATURALDYNAMICS_Label_band0, PARAM_NATURALDYNAMICS_steepness_left_band0,
    PARAM_NATURALDYNAMICS_steepness_right_band0, PARAM_NATURALDYNAMICS_wavessquaredvalue_band0,
    PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands, PARAM_NATURALDYNAMICS_wavessquared,
    "NDFrq%02d", "NDSteL%2d", "NDSteR%2d", "NDFltV%2d", kPlainFormat, false};
constexpr auto kNaturalBands = band_page_rows<&AudioSubchainSettings::vizuror, kNaturalBandPage>();
constexpr RowFamily kNaturalBandsFamily = row_family(kNaturalBands, kBands);

constexpr SectionRow kNaturalDetection[] = {
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_channel_separation_band0, .key = "NDChSe%2d",
     .name = "Channel separation band %d",
     .labels = {"Channel separation|%.0f%%", "Separation|%.0f%%", "Ch sep|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = BAND_FIELD(vizuror, channel_separation), .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use,
     .hook = high_special<kMax, 1.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_NATURALDYNAMICS_DetectionType_band0, .key = "NDDete%2d",
     .name = "Detection type band %d", .labels = {"Detection type|%s", "Detection|%s", "Det|%s"}, .fixedLabels = true,
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engineAt = BAND_FIELD(vizuror, DetectionType), .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    DETECTOR_FLOAT(PARAM_NATURALDYNAMICS_lookahead_band0, lookahead, "NDLook%2d", "Look-ahead time band %d", 0, 4, 100, 1, 1,
                   "Look-ahead time|%.1f ms", "Look-ahead|%.1f ms", "Ahead|%.1f ms"),
};
constexpr RowFamily kNaturalDetectionFamily = row_family(kNaturalDetection, kBands);

constexpr SectionRow kNaturalTweaks[] = {
    DETECTOR_FLOAT_WHEN(rms_block_size_shown, PARAM_NATURALDYNAMICS_RMS_block_size_band0, RMS_block_size, "NDRmBS%2d", "RMS block size band %d", 0.1, 40, 1000,
                   1, 1, "RMS block size|%.1f ms"),
    DETECTOR_FLOAT(PARAM_NATURALDYNAMICS_PEAK_base_value_band0, PEAK_base_value, "NDPkBV%2d", "Peak smoothing ms band %d", 0.1, 10,
                   100, 1, 2, "Base smoothing|%.2f ms"),
    DETECTOR_FLOAT(PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0, PEAK_bass_sensitivity, "NDPkBS%2d", "Peak bass detection band %d", 40,
                   400, 1, 1, 0, "Base detection|%.0f Hz", "Base|%.0f Hz"),
    {.cls = RowClass::Int, .id = PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0, .key = "NDPkBP%2d",
     .name = "Smoothing bass power band %d", .labels = {"Smooth Base power|%d", "Base pow|%d", "Pow|%d"},
     .fixedLabels = true, .payload = {.minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine,
     .width = FieldWidth::Int32, .engineAt = DETECTOR_FIELD(vizuror, PEAK_bass_pow), .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalTweaksFamily = row_family(kNaturalTweaks, kBands);

#define PUNCH_CAPTION(ident, caption)                                                                \
    {.cls = RowClass::TextDisplay, .id = ident, .labels = {caption}, .payload = {.textLength = 0, .text = "", .textType = 46}, \
     .shownWhen = punch_captions_shown}

constexpr SectionRow kNaturalDynamicsRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_DYNAMICS, .labels = {"Dynamics"},
     .payload = {.level = 1, .title = "Dynamics"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALYDYNAMICS3, .labels = {"Vizuror Idiravev", "Nat. Dynamics", "Dynamics"},
     .payload = {.level = 2, .title = "Vizuror Idiravev"}, .section = &kVizuror},
    HEAD(ID_SUBLEVEL_NATURALYDYNAMICS3_SUB, "Effect", 1, .shownWhen = nd_on),
    HEAD(ID_OPEN_NATURALDYNAMICS_Compatibility, "Compatibility settings", 1, .shownWhen = nd_on),
    HEAD(ID_OPEN_NATURALDYNAMICS_BAND_INTERACTIONS, "Band interactions", 1, .shownWhen = nd_on),
    HEAD(ID_NATURALDYNAMICS_MAIN, "Main", 1, .shownWhen = shown_is<PARAM_NATURALDYNAMICS_On>),
    SWITCH(PARAM_NATURALDYNAMICS_On, "NDEnab", "Enabled", 1, "Vizuror Idiravev|%s"), .engine = SUB_FIELD(vizuror.on),
     .webWidth = 100, .shownWhen = gate_at<13>, .hook = natural_dynamics_on_stored, .hookModes = walk_mode_bit(kWalkStore)},
    HEAD(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS2, "Band frequencies", 1, .shownWhen = nd_on),
    HEAD(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS3, "Bands", 1, .shownWhen = nd_on),
    HEAD(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS4, "Settings per band", 1, .shownWhen = nd_on),
    SWITCH(PARAM_NATURALDYNAMICS_Diff, "NDDiff", "Difference", 0, "Difference|%s"), .engine = SUB_FIELD(vizuror.Diff),
     .post = kPostEnabledFollowsShown, .webWidth = 50, .shownWhen = on_with_hear<PARAM_NATURALDYNAMICS_On>},
    SWITCH(PARAM_NATURALDYNAMICS_Hear, "NDHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[kHearNaturalDynamics]),
     .post = kPostHear, .webWidth = 50, .shownWhen = hear_allowed},
    {.cls = RowClass::Float, .id = PARAM_Expander_Multiplier_total, .key = "XpMultTt", .name = "Global multiplier",
     .labels = {"Effect strength|x%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 10, .curve = 2}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vizuror.Expander_Multiplier_total), .shownWhen = nd_on},
    HEAD(ID_OPEN_NATURALDYNAMICS_NOFBANDS, "Bands", 1, .shownWhen = nd_on),
    HEAD(ID_OPEN_NATURALDYNAMICS_BANDSETTINGS, "Band settings", 1, .shownWhen = nd_on),
    {.cls = RowClass::Enum, .id = PARAM_NATURALDYNAMICS_Bands, .key = "NDBands", .name = "Number of bands",
     .labels = {"Bands|%s"}, .payload = {.minimum = 1, .maximum = 9, .resolution = 32, .options = kBandCountOptions, .optionCount = 9},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.Bands),
     .shownWhen = nd_on, .hook = band_count_declared<PARAM_WARNING_NDBANDS>, .hookModes = kDeclareOnly, .clamp = true},
    HEAD(ID_NATURALDYNAMICS_SPEECH, "Speech", 1, .shownWhen = nd_on),
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_voice_effect_allbands, .key = "NDVoic",
     .name = "Reduce on speech", .labels = {"Reduce Vizuror Idiravev for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.voice_effect_allbands), .shownWhen = voice_effect_all_shown},
    HEAD(ID_OPEN_NATURALDYNAMICS_COUPLING, "Band coupling", 1, .shownWhen = nd_on),
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_band_coupling, .key = "NDCoup", .name = "Band coupling",
     .labels = {"Band coupling|%.0f%%", "Coupling|%.0f%%", "Couple|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.band_coupling), .shownWhen = nd_on, .hook = coupling_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_loosen_lowest, .key = "NDLoLo",
     .name = "Band coupling - First band freedom", .labels = {"Lowest band freedom|%.0f%%", "Lo Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.loosen_lowest), .webWidth = 50,
     .shownWhen = coupling_freedom_shown, .enabledWhen = band_coupling_regular, .declareEnabled = coupling_regular},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_loosen_highest, .key = "NDLoHi",
     .name = "Band coupling - Last band freedom", .labels = {"Highest band freedom|%.0f%%", "Hi Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.loosen_highest), .webWidth = 50,
     .shownWhen = coupling_freedom_shown, .enabledWhen = band_coupling_regular, .declareEnabled = coupling_regular},
    HEAD(ID_OPEN_NATURALDYNAMICS_FLATNESS, "Flat frequency response", 1, .shownWhen = nd_on),
    SWITCH(PARAM_NATURALDYNAMICS_wavessquared, "NDFlatTp", "Flat band tops", 0, "Flat band tops|%s", "Flat tops|%s"),
     .engine = SUB_FIELD(vizuror.wavessquared), .webWidth = 50, .shownWhen = nd_on, .hook = flat_tops_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_flat_frequency_response, .key = "NDFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vizuror.flat_frequency_response), .webWidth = 50,
     .shownWhen = flat_response_shown<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_wavessquared>, .enabledWhen = flat_tops_value_off<PARAM_NATURALDYNAMICS_wavessquared>, .declareEnabled = flat_tops_off},
    SWITCH(PARAM_NATURALDYNAMICS_protect_weird_shapes, "NDFlatPr", "Flat band tops - Protect weird shapes", 0,
           "Protect|%s", "Prot|%s"), .engine = SUB_FIELD(vizuror.protect_weird_shapes),
     .post = kPostNotInPresets | kPostNotSaved, .shownWhen = on_is<PARAM_NATURALDYNAMICS_wavessquared>},
    HEAD(ID_OPEN_NATUALDYNAMICS_CFBD, "Band filters", 1, .shownWhen = nd_on),
    SWITCH(PARAM_NATURALDYNAMICS_compensate_for_band_distance, "NDCFBD", "Compensate for band distance", 0,
           "Compensate steepness for band distances|%s", "Compensate steepness|%s"),
     .engine = SUB_FIELD(vizuror.compensate_for_band_distance), .shownWhen = nd_on, .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_NATURALDYNAMICS_OVERVIEW_BANDS, "Overview", 1),
    {.cls = RowClass::Family, .family = &kNaturalOverviewFamily},
    SUBPAGE(ID_SUBLEVEL_NATURALYDYNAMICS_FIRST, "Strength"),
    HEAD54_RESTYLED(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST, "Strength", 3, 2, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalStrengthFamily},
    SUBPAGE(ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION, "Initial boost"),
    HEAD54(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST_DETECTION, "Initial detection - Boosts sounds above average level", 5, .shownWhen = nd_on),
    HEAD(ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION_MORE, "Initial boost", 1, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalInitialBoostFamily},
    SUBPAGE(ID_SUBLEVEL_NATURALYDYNAMICS_FILTER, "Punch filter"),
    HEAD(ID_SUBLEVEL_NATURALYDYNAMICS_FILTER_MORE, "Punch filter", 1, .shownWhen = nd_on),
    HEAD54(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER, "Punch filter - Removes non-punch boosts from Initial boost", 7, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalPunchFamily},
    PUNCH_CAPTION(ID_Expander_PunchMultiply_label, "Multiply|"),
    PUNCH_CAPTION(ID_Expander_PunchSubtract_label, "Subtract|"),
    PUNCH_CAPTION(ID_Expander_PunchRiseTime_label, "Rise Time|"),
    PUNCH_CAPTION(ID_Expander_PunchSpreadTime_label, "Spread Time|"),
    PUNCH_CAPTION(ID_Expander_BigSpikeRemoval_label, "Reduce for jump above|"),
    SUBPAGE(ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH, "Smoothing"),
    HEAD(ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH_MORE, "Smoothing", 1, .shownWhen = nd_on),
    HEAD54(ID_OPEN_NATURALDYNAMICS_OVERVIEW_SMOOTH, "Filter smoothing", 3, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalSmoothingFamily},
    SUBPAGE(ID_SUBLEVEL_NATURALDYNAMICS_BANDS3, "Bands"),
    HEAD54(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS, "Bands", 5, .shownWhen = nd_on),
    HEAD(PARAM_NATURALDYNAMICS_slope_left, "Left slope", 1, .shownWhen = nd_on),
    HEAD(PARAM_NATURALDYNAMICS_slope_right, "Right slope", 1, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalBandsFamily},
    HEAD(ID_NATURALDYNAMICS_MAIN_BANDS_GRAPH, "Graph", 4, .shownWhen = nd_on),
    as_row(kBandGraphRow, [](SectionRow& r) {
        r.id = ID_NATURALDYNAMICS_GRAPH;
        r.engine = chain_multiband<&ChainBlocks::naturalDynamics>;
        r.shownWhen = nd_on;
        r.enabledWhen = more_bands_than_one<PARAM_NATURALDYNAMICS_Bands>;
    }),
    SUBPAGE(ID_SUBLEVEL_NATURALDYNAMICS_DETECTION, "Detection"),
    HEAD54(ID_NATURALDYNAMICS_MAIN_BANDS_DETECTION, "Level detection", 5, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalDetectionFamily},
    SUBPAGE(ID_SUBLEVEL_NATURALDYNAMICS_TRADITIONAL, "Non-standard tweaks"),
    HEAD54(ID_OPEN_NATURALDYNAMICS_TRADITIONAL, "Non-standard tweaks", 5, .shownWhen = nd_on),
    {.cls = RowClass::Family, .family = &kNaturalTweaksFamily},
};

// ---- low level boost ----

// Legacy mode decides the ratio group's enabled sets.
void legacy_declared(ParSet& set, Param& item, int, int) {
    static_cast<PBool&>(item).SetLoadedValue(true);
    set.build.SetFlag(kLegacy, get_current_bool_value(&item));
}
// The speed thresholds are shown against the speed they limit: 7500 / attack time and 1260 /
// release time, the times held at 0.003 and 0.0018 ms at least; 49 and above is "unlimited".
// The scale follows the time in passes 3 and 4 too.
template <int32_t Speed, float Numerator, float Minimum>
void speed_threshold_declared(ParSet& set, Param& item, int mode, int) {
    auto& f = static_cast<PFloat&>(item);
    f.SetDisplayScale(Numerator / std::max(current_float(set, Speed), Minimum));
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
}
void auto_gate_speed_declared(ParSet&, Param& item, int, int) {
    item.SetEnabled(false);
    static_cast<PBool&>(item).SetLoadedValue(false);
}
// The gate level starts at, and is kept by passes 3 and 4 at, no less than the gate stop.
void gate_declared(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetLowSpecialValue(kOff, 0.3f);
    llb_gate_raised(set, item, mode, number);
}
void unavailable(ParSet&, Param& item, int, int) { item.SetAvailable(false); }
void side_chain_list_declared(ParSet& set, Param& item, int, int) {
    include_curve_unless_parametric(set, item, PARAM_Llb_peq);
}
void side_chain_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, PARAM_Llb_peq_on) && current_int(set, PARAM_Llb_PEQ_on) == 1);
}
void side_chain_legacy_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
void side_chain_change_report(ParSet& set, Param&, int, int) {
    report_curve_changes(set, PARAM_Llb_peq,
                         {PARAM_Llb_PEQ_legacy, PARAM_Llb_PEQ_Gain_LF, PARAM_Llb_PEQ_Frequency_LF, PARAM_Llb_PEQ_Q_LF,
                          PARAM_Llb_PEQ_Gain_HF, PARAM_Llb_PEQ_Frequency_HF, PARAM_Llb_PEQ_Q_HF},
                         {PARAM_Llb_PEQ_Gain_0, PARAM_Llb_PEQ_Frequency_0, PARAM_Llb_PEQ_Q_0}, 6,
                         set.llbSideChainRefresh);
}

// The side-chain equalizer's band settings are read whole by the curve updates.
PublishedSequence* llb_bands_published(Common& c) { return &sub(c).llbBand.peq.table->sequence; }

// The low level boost's switch and Difference are the low and second bytes of its band record's
// first word.
void* llb_on(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).llbBand.ints[0]); }
void* llb_difference(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).llbBand.ints[0]) + 1; }

#define LLB_FLOAT(ident, k, n, lo, hi, d, c, dec, ...)                                                      \
    {.cls = RowClass::Float, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},                    \
     .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = d, .curve = c},              \
     .init = InitSource::Engine
#define LLB_DB(ident, k, n, lo, hi, d, c, ref, mult, ...)                                                       \
    {.cls = RowClass::FloatDb, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},                     \
     .payload = {.decimals = 1, .minimum = lo, .maximum = hi, .resolution = d, .curve = c, .reference = ref,  \
                 .multiplier = mult},                                                                         \
     .init = InitSource::Engine

constexpr SectionRow kLowLevelBoostRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LLB, .labels = {"Low Level Boost"},
     .payload = {.level = 2, .title = "Low Level Boost"}, .section = &kLowLevelBoost},
    HEAD(ID_OPEN_SINGLE_GEN2_LLB, "General", 1, .shownWhen = shown_is<PARAM_Llb_on>),
    SWITCH(PARAM_Llb_on, "LLBEnab", "Enabled", 1, "Low Level Boost|%s"), .engine = llb_on, .width = FieldWidth::Byte, .shownWhen = gate_at<20>},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_METERBAR, .labels = {"LLB"}, .payload = {.style = 1},
     .post = kPostEnabledFollowsShown, .shownWhen = llb_is_on},
    HEAD(ID_OPEN_LLB_MORE_RELEASE, "More release settings", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_RATIO3, "Behavior", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_MORE_COMPATIBILITY, "Compatibility settings", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_MORE_BEHAVIOR, "More behavior settings", 1, .shownWhen = llb_is_on),
    SWITCH(PARAM_Llb_diff, "LLBDiff", "Difference", 0, "Difference|%s"), .engine = llb_difference,
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, .shownWhen = on_with_hear<PARAM_Llb_on>},
    SWITCH(PARAM_Llb_hear, "LLBHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[kHearLowLevelBoost]), .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::DisplayTwo, .id = ID_Llb_OutBar,
     .payload = {.secondAt = meter_record<kLlbMeter, true>, .meter = {1, 24, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 29, .shortText = "", .extra = 4},
     .engineAt = meter_record<kLlbMeter, false>, .post = kPostTrackBypass, .shownWhen = llb_is_on},
    {.cls = RowClass::DisplayDbs, .id = PARAM_LLB_Display_DBS, .payload = {.meter = {1, 24, 0, 6, 1}, .extra = 0},
     .post = kPostTrackBypass, .shownWhen = llb_is_on},
    HEAD(ID_OPEN_LLB_SPEEDS, "Levels", 1, .shownWhen = llb_is_on),
    LLB_DB(PARAM_Llb_threshold_stop, "LLBThre", "Threshold stop level", 512, 16384, 524288, 5, 32768, 1,
           "Boost audio below|%+.1f dB"), .engine = LLB_FIELD(threshold_stop), .shownWhen = llb_is_on},
    LLB_DB(PARAM_Llb_threshold_max_boost, "LLBMax", "Boost audio max gain", 1, 16, 96, 1, 1, 100,
           "Max boost|%+.1f dB"), .engine = LLB_FIELD(threshold_max_boost), .shownWhen = llb_is_on},
    LLB_DB(PARAM_Llb_jump_protection_threshold, "LLBJPT", "Jump protection threshold", 1, 8, 96, 1, 1, 100,
           "Sudden jump protection threshold|%+.1f dB"), .engine = LLB_FIELD(jump_protection_threshold), .shownWhen = llb_is_on},
    HEAD(ID_OPEN_LLB_SPEEDUP, "Compatibility", 1, .shownWhen = llb_is_on),
    SWITCH(PARAM_LLB_no_symmetry, "LLBNSym", "Legacy mode", 0, "Legacy mode|%s"),
     .engine = LLB_FIELD(no_symmetry), .shownWhen = llb_is_on, .deprecated = true, .hook = legacy_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_LLB_symmetric_release_threshold_autopow2, .key = "LLBSRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = LLB_FIELD(symmetric_release_threshold_autopow2), .shownWhen = llb_is_on, .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_LLB_ATTACK, "Attack", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_ATTACKRELEASE, "Speeds", 1, .shownWhen = llb_is_on),
    LLB_FLOAT(PARAM_Llb_downspeed, "LLBDwn", "Attack (time to drop 86%% in ms)", 0.5, 5000, 10000, 3, 0x11FFFFFF,
              "Attack time|%.1f$ ms"), .engine = LLB_BAND_FIELD(downspeed), .shownWhen = llb_is_on, .hook = display_scale<0.25f>,
     .hookModes = kDeclareOnly},
    LLB_FLOAT(PARAM_Llb_attackSpeedThreshold, "LLBAThre", "Max Attack Speed", 0.0001, 50, 32768, 5, 1,
              "Max attack speed|%.3f dB/s"), .engine = LLB_FIELD(attackSpeedThreshold),
     .shownWhen = llb_is_on, .hook = speed_threshold_declared<PARAM_Llb_downspeed, 7500.0f, 0.003f>, .hookModes = kDeclareAnd34},
    HEAD(ID_OPEN_LLB_RELEASE, "Release", 1, .shownWhen = llb_is_on),
    LLB_FLOAT(PARAM_Llb_upspeed, "LLBUps", "Release (time to rise 10 dB in ms)", 0.3125, 5000, 1000000, 8, 0x11FFFFFF,
              "Release time|%.1f$ ms"), .engine = LLB_BAND_FIELD(upspeed), .shownWhen = llb_is_on, .hook = display_scale<0.4f>,
     .hookModes = kDeclareOnly},
    LLB_FLOAT(PARAM_Llb_releaseSpeedThreshold, "LLBRThre", "Max Release Speed", 0.0001, 50, 32768, 5, 1,
              "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"), .engine = LLB_FIELD(releaseSpeedThreshold),
     .shownWhen = llb_is_on, .hook = speed_threshold_declared<PARAM_Llb_upspeed, 1260.0f, 0.0018f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Llb_nonlinearRelease, .key = "LLBNonL", .name = "Exponential Release",
     .labels = {"Exponential Release|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = LLB_FIELD(nonlinearRelease), .shownWhen = llb_is_on},
    HEAD(ID_OPEN_LLB_GATE, "Release gate", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_GATE_SPEED, "More release gate settings", 1, .shownWhen = llb_is_on),
    SWITCH(PARAM_Llb_max_gate_speed, "LLBGSpM", "Release Gate Speed follow RMS", 0, "Auto gate speed|%s",
           "Auto speed|%s", "Auto|%s"), .engine = LLB_FIELD(max_gate_speed), .shownWhen = llb_gate_speed_switch_shown, .enabledWhen = llb_gate_speed_switch_enabled, .hook = auto_gate_speed_declared,
     .hookModes = kDeclareOnly},
    LLB_DB(PARAM_Llb_gate_threshold_hard, "LLBGStp", "Release Gate Stop", 0, 32768, 33554432, 5, 32768, 1,
           "Gate freeze|%+.1f dB"), .engine = LLB_FIELD(gate_threshold_hard), .shownWhen = llb_is_on, .hook = low_special<kOff, 0.3f>,
     .hookModes = kDeclareOnly},
    LLB_DB(PARAM_Llb_gate, "LLBGat", "Gate level", 0, 32768, 33554432, 5, 32768, 1, "Gate slowdown|%+.1f dB"),
     .engine = LLB_BAND_FIELD(gate), .shownWhen = llb_is_on, .hook = gate_declared, .hookModes = kDeclareAnd34},
    LLB_FLOAT(PARAM_Llb_gate_speed, "LLBGSpd", "Release Gate Speed", 1, 20, 100, 1, 1, "Gate speed|x %.1f",
              "Speed|x %.1f"), .engine = LLB_FIELD(gate_speed), .shownWhen = llb_gate_speed_shown, .availableWhen = llb_gate_speed_available, .hook = unavailable, .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_LLB_FEEDBACK, "Detection", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_OTHER, "Other settings", 1),
    HEAD(ID_OPEN_LLB_SIDECHAIN2, "Side chain settings", 1),
    SWITCH(PARAM_Llb_itu1770_bass, "LLBB177B", "ITU-BS.1770 Bass", 0, "ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s",
           "ITU Bass|%s"), .engine = LLB_BAND_FIELD(itu1770_bass), .shownWhen = llb_is_on},
    SWITCH(PARAM_Llb_itu1770_head, "LLBB177H", "ITU-BS.1770 Head", 0, "ITU-BS.1770 Head|%s", "ITU1770 Head|%s",
           "ITU Head|%s"), .engine = LLB_BAND_FIELD(itu1770_head), .shownWhen = llb_is_on},
    LLB_FLOAT(PARAM_Llb_lookahead, "LLBhead", "Lookahead (ms)", 0, 20, 100, 1, 1, "Lookahead|%.1f ms"),
     .engine = LLB_FIELD(lookahead), .shownWhen = llb_is_on},
    {.cls = RowClass::Int, .id = PARAM_Llb_rms_size, .key = "LLBRMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = LLB_FIELD(rms_size), .width = FieldWidth::Int32, .shownWhen = llb_is_on, .clamp = true},
    HEAD(ID_OPEN_LLB_RATIO, "Behavior", 1, .shownWhen = llb_is_on),
    HEAD(ID_OPEN_LLB_RATIO4, "Ratio", 1, .shownWhen = llb_is_on),
    LLB_DB(PARAM_Llb_max_release_speedup, "LLBMRS", "Symmetry: Relative release distance", 0, 1, 1, 1, 1, 100,
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"),
     .engine = LLB_FIELD(max_release_speedup), .shownWhen = llb_not_legacy_shown, .enabledWhen = llb_not_legacy, .declareEnabled = not_legacy_mode},
    {.cls = RowClass::FloatRev, .id = PARAM_Llb_ratio, .key = "LLBRat", .name = "Ratio", .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5},
     .init = InitSource::Engine, .engine = LLB_BAND_FIELD(ratio), .shownWhen = llb_is_on, .hook = high_special<kInfinite, 1000.0f>,
     .hookModes = kDeclareOnly},
    LLB_FLOAT(PARAM_Llb_covfefe, "LLBovfef", "RMS^2 release compensation", 0, 3, 10, 1, 2,
              "Big release acceleration|%.2f", "Big rel acc|%.2f", "Accel|%.2f"), .engine = LLB_FIELD(covfefe),
     .shownWhen = llb_legacy_shown, .enabledWhen = llb_legacy, .declareEnabled = legacy_mode},
    LLB_FLOAT(PARAM_Llb_rms_allow_fast_s_db_band0, "LLBAS", "RMS^2 attack slowdown above", 0, 48, 96, 1, 1,
              "Sudden attack slowdown threshold|%.1f dB"), .engine = LLB_FIELD(rms_allow_fast_s_db_band0),
     .shownWhen = llb_legacy_shown, .enabledWhen = llb_legacy, .declareEnabled = legacy_mode},
    LLB_FLOAT(PARAM_Llb_window, "LLBWin", "Window", 0, 12, 20, 1, 1, "Window|%.1f dB"),
     .engine = SUB_FIELD(extra.Llb_window), .shownWhen = llb_is_on, .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareOnly},
    LLB_FLOAT(PARAM_Llb_channel_linking, "LLBhLi", "Channel linking", 0, 32, 100, 1, 1, "Channel linking|%.1f dB",
              "Linking|%.1f dB"), .engine = LLB_FIELD(channel_linking), .shownWhen = llb_is_on, .hook = high_special<kNone, 32.0f>,
     .hookModes = kDeclareOnly},
    LLB_FLOAT(PARAM_Llb_lowpass_filter_start, "LLBPFS", "Lowpass Filter frequency", 10, 24000, 65536, 2, -1,
              "Lowpass below|%.0f"), .engine = LLB_FIELD(lowpass_filter_start), .shownWhen = llb_is_on},
    SUBPAGE(ID_SUBLEVEL_LLB_SIDECHAIN, "Side chain"),
    {.cls = RowClass::Peq, .id = PARAM_Llb_peq, .key = "LLBPEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = LLB_BAND_FIELD(peq), .post = kPostTrackBypass, .shownWhen = on_is<PARAM_Llb_peq_on>, .hook = llb_curve_taken_up, .hookModes = walk_mode_bit(kWalkStore)},
    HEAD(ID_OPEN_LLB_SIDECHAIN, "Side chain", 4, .shownWhen = llb_is_on),
    SWITCH(PARAM_Llb_peq_on, "LLBPeqOn", "Peq On", 1, "Configurable sidechain|%s", "PEQ|%s"),
     .engine = LLB_BAND_FIELD(peq_on), .shownWhen = llb_is_on},
    {.cls = RowClass::Enum, .id = PARAM_Llb_PEQ_on, .key = "ELLOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s", "PEQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = LLB_PEQ_FIELD(mode), .shownWhen = on_is<PARAM_Llb_peq_on>, .hook = side_chain_list_declared,
     .hookModes = kDeclareAnd34, .published = llb_bands_published},
    {.cls = RowClass::Heading, .id = ID_Llb_PEQ, .labels = {"Parametric settings"}, .payload = {.style = 3},
     .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .enabledWhen = llb_side_chain_heading_enabled, .hook = side_chain_heading_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Llb_PEQ_legacy, .key = "ELLLega", .name = "Legacy parametric equalizer",
     .labels = {"Legacy PEQ (broken)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = LLB_PEQ_FIELD(legacy), .post = kPostEnabledFollowsShown, .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .deprecated = true,
     .hook = side_chain_legacy_declared,
     .hookModes = kDeclareOnly, .published = llb_bands_published},
    // The six parametric bands: one loop over n = 1 to 6 (identifiers 5021 + n, 5031 + n, 5041 + n).
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Gain_0, .key = "SLPGain%d", .name = "Parametric equalizer gain %d",
     .labels = {"Gain|%.1f dB"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = LLB_PEQ_FIELD(gains[0]), .engineStep = sizeof(float), .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Frequency_0, .key = "SLPFrq%d",
     .name = "Parametric equalizer frequency %d", .labels = {"Frequency|%.0f Hz"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = LLB_PEQ_FIELD(frequencies[0]), .engineStep = sizeof(float), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Q_0, .key = "SLPQ%d", .name = "Parametric equalizer Q %d",
     .labels = {"Q|%.2f"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = LLB_PEQ_FIELD(q[0]), .engineStep = sizeof(float), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Gain_LF, "SLLGain", "Parametric equalizer LF gain", -12, 12, 100, 1, 2, "LF Gain|%.2f dB"),
     .engine = LLB_PEQ_FIELD(gains[10]), .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Frequency_LF, "SLLFrq", "Parametric equalizer LF frequency", 10, 24000, 100000, 2, -1,
              "LF Frequency|%.0f Hz"), .engine = LLB_PEQ_FIELD(lowFrequency), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_LF>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Q_LF, "SLLQ", "Parametric equalizer LF Q", 0.125, 8, 100, 2, 2, "LF Q|%.2f"),
     .engine = LLB_PEQ_FIELD(group[0]), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_LF>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Gain_HF, "SLHGain", "Parametric equalizer HF gain", -12, 12, 100, 1, 2, "HF Gain|%.2f dB"),
     .engine = LLB_PEQ_FIELD(gains[11]), .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Frequency_HF, "SLHFrq", "Parametric equalizer HF frequency", 10, 24000, 100000, 2, -1,
              "HF Frequency|%.0f Hz"), .engine = LLB_PEQ_FIELD(highFrequency), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_HF>, .published = llb_bands_published},
    LLB_FLOAT(PARAM_Llb_PEQ_Q_HF, "SLHQ", "Parametric equalizer HF Q", 0.125, 8, 100, 2, 2, "HF Q|%.2f"),
     .engine = LLB_PEQ_FIELD(group[1]), .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_HF>, .hook = side_chain_change_report, .hookModes = kDeclareAnd34, .published = llb_bands_published},
};

#undef SUB_FIELD
#undef BAND_FIELD
#undef DETECTOR_FIELD
#undef COMPRESSOR_FIELD
#undef LLB_FIELD
#undef LLB_BAND_FIELD
#undef LLB_PEQ_FIELD
#undef HEAD
#undef HEAD54
#undef HEAD54_RESTYLED
#undef SUBPAGE
#undef SWITCH
#undef DETECTOR_FLOAT
#undef DETECTOR_FLOAT_WHEN
#undef PUNCH_CAPTION
#undef LLB_FLOAT
#undef LLB_DB

// Identifiers, keys cut to 8 characters (with the counters expanded as declared) and saved
// (section, long name) pairs are unique over these tables; every Hear switch stays out of files.
constexpr RowSpan kBandSpans[] = {{kAutoEqRows, std::size(kAutoEqRows)},
                                  {kNaturalDynamicsRows, std::size(kNaturalDynamicsRows)},
                                  {kLowLevelBoostRows, std::size(kLowLevelBoostRows)}};
static_assert(row_families_well_formed(kBandSpans), "a band family is malformed");
static_assert(row_ids_unique(kBandSpans), "two banded rows declare one identifier");
static_assert(row_keys_unique(kBandSpans), "two banded keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kBandSpans), "two saved banded items share section and long name");
static_assert(row_hears_unsaved(kBandSpans), "a Hear switch of the banded sections would be saved");

}  // namespace

const SectionTable kAutoEqTable{"auto EQ", kAutoEqRows, static_cast<int>(std::size(kAutoEqRows))};
const SectionTable kNaturalDynamicsTable{"natural dynamics", kNaturalDynamicsRows,
                                         static_cast<int>(std::size(kNaturalDynamicsRows))};
const SectionTable kLowLevelBoostTable{"low level boost", kLowLevelBoostRows,
                                       static_cast<int>(std::size(kLowLevelBoostRows))};
