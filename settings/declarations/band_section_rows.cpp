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
#include "settings/declarations/engine_fields.h"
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

constexpr int kBands = MultibandSection::kBands;

// Flags of the builder's context these sections set before their rows read them.
constexpr uint32_t kFlatTops = 1u << 0;        // the section's "Flat band tops" switch is on
constexpr uint32_t kCouplingRegular = 1u << 1;  // the band coupling holds a value, not "off"
constexpr uint32_t kLegacy = 1u << 2;          // the low level boost's legacy mode is on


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
template <auto... P>
constexpr EngineFieldFn llb_field = engine_field<settings_part<&AudioSubchainSettings::llb>, P...>;
template <auto... P>
constexpr EngineFieldFn llb_band_field = engine_field<settings_part<&AudioSubchainSettings::llbBand>, P...>;
template <auto... P>
constexpr EngineFieldFn llb_peq_field = engine_field<pointee_of<settings_room, &AudioSubchainSettings::llbBand,
&BandRecord::peq, &peq_data::table>, P...>;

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
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
constexpr bool coupling_regular(const BuildContext& c, int, int) { return c.Flag(kCouplingRegular); }
constexpr bool legacy_mode(const BuildContext& c, int, int) { return c.Flag(kLegacy); }
constexpr bool not_legacy_mode(const BuildContext& c, int, int) { return !c.Flag(kLegacy); }

// ---- rows shared by both banded sections ----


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
    .cls = RowClass::TextDisplay, .labels = {"%s|"}, .fixedLabels = true,
    .payload = {.textLength = 31, .text = "", .textType = 46},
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
        r.engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::monitor>;
    }),
};
constexpr RowFamily kAutoEqOverviewFamily = row_family(kAutoEqOverview, kBands);

constexpr SectionRow kAutoEqLevels[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_threshold_band0, .key = "NCMTh%2d", .name = "Relative target band %d",
     .labels = {"Relative target|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 8192, .maximum = 131072, .resolution = 524288, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::autoEq>,
     &MultibandSection::bands, &BandRecord::threshold>, .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_effect_strength_band0, .key = "NCMEf%2d",
     .name = "Effect strength band %d", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::effectStrength>, .engineStep = sizeof(float),
     .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_minimum_level_band0, .key = "NCMEMn%2d", .name = "Max cut band %d",
     .labels = {"Max cut|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 0, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::minimumLevel>,
     .engineStep = sizeof(float), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_maximum_level_band0, .key = "NCMEMx%2d", .name = "Max boost band %d",
     .labels = {"Max boost|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::maximumLevel>,
     .engineStep = sizeof(float), .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_voice_effect_band0, .key = "NCMEVo%02d",
     .name = "Reduce on speech band %d", .labels = {"Reduce Auto EQ band %d for speech by|%%.0f %%%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::voiceEffect>, .engineStep = sizeof(float),
     .shownWhen = auto_eq_voice_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_amplification_out_band0, .key = "NCMAm%2d",
     .name = "Output Level band %d", .labels = {"Band mix|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 100, .curve = 1, .reference = 1,
                 .multiplier = 100},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::autoEq>,
     &MultibandSection::bands, &BandRecord::amplification_out>, .shownWhen = aeq_band_shown,
     .enabledWhen = aeq_band_used, .declareEnabled = band_in_use,
     .hook = band_mix_declared, .hookModes = kDeclareAnd34},
};
constexpr RowFamily kAutoEqLevelsFamily = row_family(kAutoEqLevels, kBands);

constexpr SectionRow kAutoEqSound[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_channel_linking_band0, .key = "NCMhLi%2d",
     .name = "Channel linking band %d", .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB", "Lnk|%.1f dB"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::autoEq>,
     &MultibandSection::compressors, &Compressor2Settings::channel_linking>, .shownWhen = aeq_band_shown,
     .enabledWhen = aeq_band_used, .declareEnabled = band_in_use,
     .hook = high_special<kNone, 32.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_NCME_itu1770_bass_band0, .key = "NCM177%2d", .name = "ITU-BS.1770 band %d",
     .labels = {"ITU-BS.1770|%s", "ITU1770|%s"}, .fixedLabels = true, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::autoEq>,
     &MultibandSection::bands, &BandRecord::itu1770_bass>, .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used,
     .declareEnabled = band_in_use},
};
constexpr RowFamily kAutoEqSoundFamily = row_family(kAutoEqSound, kBands);

constexpr SectionRow kAutoEqSilence[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_gate_threshold_hard_band0, .key = "NCGStp%d",
     .name = "Silence threshold band %d", .labels = {"Move to center for input below|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.015625, .maximum = 0.5, .resolution = 4, .curve = 1, .reference = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::gateThresholdHardBand>, .engineStep = sizeof(float),
     .shownWhen = aeq_band_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use, .hook = low_special<kOff,
     0.016f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_gate_target_max_speed_db_per_second_band0, .key = "NCGTCS%d",
     .name = "Silence maximum move to target speed band %d", .labels = {"Reduce level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::gatePullSpeed>, .engineStep = sizeof(float),
     .shownWhen = silence_speed_shown, .enabledWhen = aeq_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_gate_recovery_max_speed_db_per_second_band0, .key = "NCGTCR%d",
     .name = "Silence maximum recovery speed band %d", .labels = {"Increase level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128, .curve = 1},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::gateRecoverySpeed>, .engineStep = sizeof(float),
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
    {.cls = RowClass::Heading, .id = ID_NCME_MAIN, .labels = {"Main"}, .payload = {.style = 1} ,
      .shownWhen = shown_is<PARAM_NCME_on>},
    {.cls = RowClass::Bool, .id = PARAM_NCME_on, .key = "NCMEnab", .name = "Enabled", .labels = {"Enable Auto EQ|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::on>, .shownWhen = gate_at<18>},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BANDCONTROLS, .labels = {"Band controls"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BANDSETTINGS, .labels = {"Band settings"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_NCME_SPEEDETC, .labels = {"Responsiveness"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Bool, .id = PARAM_NCME_Hear, .key = "NCMHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearAutoEq>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::Heading, .id = ID_NCME_SPEED, .labels = {"Response speed"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Float, .id = PARAM_NCME_ReleaseMultiplier, .key = "NCMRelM", .name = "Adjust time",
     .labels = {"Adjustment time|%.1f sec"},
     .payload = {.decimals = -2, .minimum = 500, .maximum = 2500, .resolution = 25000, .curve = 2},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::ReleaseMultiplier>, .shownWhen = aeq_on, .hook = display_scale<0.001f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_AttackMultiplier, .key = "NCMAttM", .name = "Relative kick time",
     .labels = {"Acceleration at sudden gain jumps|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 2, .resolution = 1024, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::AttackMultiplier>, .shownWhen = aeq_on},
    {.cls = RowClass::Int, .id = PARAM_NCME_rms_size, .key = "NCMRMSS", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::rms_size>,
     .width = FieldWidth::Int32,
     .shownWhen = aeq_on, .hook = no_rms_size_loaded, .hookModes = kDeclareOnly, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_NCME_ABRUPT, .labels = {"Loud bands protection"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Bool, .id = PARAM_NCME_sudden_jump_protection_on, .key = "NCMSJPO",
     .name = "Abrupt change protection", .labels = {"Abrupt change protection|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::sudden_jump_protection_on>,
     .shownWhen = aeq_on},
    {.cls = RowClass::Float, .id = PARAM_NCME_sudden_jump_level_boost, .key = "NCMSJLv",
     .name = "Abrupt change protection - Reduce effect",
     .labels = {"Reduce boost at sudden jumps (per band) above|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 6, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::sudden_jump_level_boost>,
     .shownWhen = on_is<PARAM_NCME_sudden_jump_protection_on>},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_NOFBANDS, .labels = {"Bands"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Enum, .id = PARAM_NCME_Bands, .key = "NCMBands", .name = "Number of bands",
     .labels = {"Bands|%s"},
     .payload = {.minimum = 1, .maximum = 9, .resolution = 32, .options = kBandCountOptions, .optionCount = 9},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::Bands>,
     .shownWhen = aeq_on, .hook = band_count_declared<PARAM_WARNING_NCMEBANDS>, .hookModes = kDeclareOnly,
     .clamp = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_FLATNESS, .labels = {"Flat frequency response"},
     .payload = {.style = 1} ,  .shownWhen = aeq_on},
    {.cls = RowClass::Float, .id = PARAM_NCME_flat_frequency_response, .key = "NCMFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .initValue = 0, .post = kPostNotInPresets | kPostNotSaved, .shownWhen = aeq_on},
    {.cls = RowClass::Bool, .id = PARAM_NCME_wavessquared, .key = "NCMFlaTp", .name = "Flat band tops",
     .labels = {"Flat band tops|%s", "Flat tops|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::wavessquared>, .shownWhen = aeq_on,
     .hook = flat_tops_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_flat_frequency_response_new, .key = "NCMFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::autoEq,
     &MultibandSection::flat_frequency_response>, .shownWhen = flat_response_shown<PARAM_NCME_on,
     PARAM_NCME_wavessquared>, .enabledWhen = flat_tops_value_off<PARAM_NCME_wavessquared>,
     .declareEnabled = flat_tops_off},
    {.cls = RowClass::Bool, .id = PARAM_NCME_protect_weird_shapes, .key = "NCMFlatPr",
     .name = "Flat band tops - Protect weird shapes", .labels = {"Protect|%s", "Prot|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::protect_weird_shapes>,
     .post = kPostNotInPresets | kPostNotSaved, .shownWhen = on_is<PARAM_NCME_wavessquared>},
    {.cls = RowClass::Bool, .id = PARAM_NCME_HIDEMEDIAN, .key = "NCMHiMed", .name = "Hide median",
     .labels = {"Show median display|%s", "Hide|%s"}, .payload = {.style = 0, .flag = true}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved, .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_NCME_COMPAT, .labels = {"Compatibility"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_MISC, .labels = {"Compatibility"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Bool, .id = PARAM_NCME_no_symmetry, .key = "NCMNSym", .name = "Legacy mode",
     .labels = {"Legacy mode|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::no_symmetry>, .webWidth = 50,
     .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_allow_SPEEDUP, .key = "NCMEFast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::allow_SPEEDUP>,
     .webWidth = 50, .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_symmetric_release_threshold_autopow2, .key = "NCMESRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::symmetric_release_threshold_autopow2>,
     .shownWhen = aeq_on, .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_AUTOEQ_immediate_attack, .key = "NCMESRIA", .name = "Immediate attack",
     .labels = {"Legacy attack|%s"}, .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::immediate_attack>, .shownWhen = aeq_on,
     .deprecated = true, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_OVERVIEW, .labels = {"Overview"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Family, .family = &kAutoEqOverviewFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_LEVELS, .labels = {"Levels"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_LEVELS, .labels = {"Levels"}, .payload = {.style = 8}, .webThird = 54 ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BANDCONTROLS3, .labels = {"Levels"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Family, .family = &kAutoEqLevelsFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_SOUND, .labels = {"Sound"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_STRENGTH, .labels = {"Strength"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_LIMITS, .labels = {"Limits"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_LINKING, .labels = {"Behavior"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_ITU1770, .labels = {"Side chain"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BANDMIX, .labels = {"Band mix"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_NCME_SOUND, .labels = {"Sound"}, .payload = {.style = 4}, .webThird = 54,
     .shownWhen = aeq_on ,  .hook = restyle<2>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Family, .family = &kAutoEqSoundFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_GATE, .labels = {"Silence"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_GATE, .labels = {"Silence"}, .payload = {.style = 6}, .webThird = 54,
     .shownWhen = aeq_on ,  .hook = restyle<6>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Family, .family = &kAutoEqSilenceFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BANDS, .labels = {"Bands"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_MAIN_BANDS_DETAILS, .labels = {"Bands"}, .payload = {.style = 5} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_NCME_MAIN_BANDS_DETAILS2, .labels = {"Band frequencies"},
     .payload = {.style = 1} ,  .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = ID_NCME_MAIN_BANDS_DETAILS3, .labels = {"Band frequencies"},
     .payload = {.style = 1} ,  .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = PARAM_NCME_slope_left, .labels = {"Left slope"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Heading, .id = PARAM_NCME_slope_right, .labels = {"Right slope"}, .payload = {.style = 1} ,
      .shownWhen = aeq_on},
    {.cls = RowClass::Family, .family = &kAutoEqBandsFamily},
    {.cls = RowClass::Heading, .id = ID_NCME_MAIN_BANDS_GRAPH, .labels = {"Graph"}, .payload = {.style = 4} ,
      .shownWhen = aeq_on},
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
        r.engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::monitor>;
    }),
};
constexpr RowFamily kNaturalOverviewFamily = row_family(kNaturalOverview, kBands);

constexpr SectionRow kNaturalStrength[] = {
    {.cls = RowClass::Float, .id = PARAM_Expander_Multiplier_band0, .key = "NDMul%2d", .name = "Multiplier - band %d",
     .labels = {"Effect strength|x%.2f", "Strength|x%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.25, .maximum = 4, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::Multiplier>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_DynamicsDetection_band0, .key = "NDDet%2d",
     .name = "Dynamics Detection - band %d", .labels = {"Dynamics Detection|%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = -0.25, .maximum = 0.25, .resolution = 2, .curve = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::DynamicsDetection>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalStrengthFamily = row_family(kNaturalStrength, kBands);

constexpr SectionRow kNaturalInitialBoost[] = {
    {.cls = RowClass::Float, .id = PARAM_Expander_FollowSpeed_band0, .key = "NDFol%2d",
     .name = "Follow speed - band %d", .labels = {"Follow speed|%.6f"}, .fixedLabels = true,
     .payload = {.decimals = 6, .minimum = 0.000001, .maximum = 0.0001, .resolution = 1, .curve = 3},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::FollowSpeed>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_NewMul_band0, .key = "NDNM%2d",
     .name = "New method Multiply - band %d", .labels = {"Multiply|x%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.25, .maximum = 4, .resolution = 10, .curve = 1.25},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::NewMul>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_NewSub_band0, .key = "NDNS%2d",
     .name = "New method Subtract - band %d", .labels = {"Subtract|-%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0, .maximum = 4, .resolution = 10, .curve = 2}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::NewSub>, .shownWhen = nd_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_NewMax_band0, .key = "NSNX%2d", .name = "New method Max - band %d",
     .labels = {"Maximum boost|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 4, .resolution = 10, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::NewMax>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalInitialBoostFamily = row_family(kNaturalInitialBoost, kBands);

constexpr SectionRow kNaturalPunch[] = {
    {.cls = RowClass::Bool, .id = PARAM_Expander_PunchOn_band0, .key = "NDDif%2d",
     .name = "Use Punch detection - band %d", .labels = {"Filter Punch|%s", "Punch|%s"}, .fixedLabels = true,
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::PunchOn>,
     .shownWhen = nd_band_shown, .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_PunchMultiply_band0, .key = "NDPM%2d",
     .name = "Punch Multiplier - band %d", .labels = {"Multiply|x%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.5, .maximum = 2, .resolution = 10, .curve = 1}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::PunchMultiply>, .shownWhen = punch_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_PunchSubtract_band0, .key = "NDPS%2d",
     .name = "Punch Subtract - band %d", .labels = {"Subtract|-%.2f"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0, .maximum = 2, .resolution = 10, .curve = 2}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::PunchSubtract>, .shownWhen = punch_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::FloatInvDisp, .id = PARAM_Expander_PunchRiseTime_band0, .key = "NDPR%2d",
     .name = "Punch rise time - band %d", .labels = {"Rise Time|%.4f s (%.0fHz)"}, .fixedLabels = true,
     .payload = {.decimals = 4, .minimum = 0.0001, .maximum = 0.03, .resolution = 1, .curve = 1, .reference = 0.5,
                 .multiplier = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::PunchRiseTime>, .shownWhen = punch_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_PunchSpreadTime_band0, .key = "NDPST%2d",
     .name = "Punch spread time multiplier - band %d", .labels = {"Spread Time|x%.1f s"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 1, .maximum = 5, .resolution = 10, .curve = 1}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::PunchSpreadTime>, .shownWhen = punch_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::FloatDb, .id = PARAM_Expander_BigSpikeRemoval_band0, .key = "NDBSR%2d",
     .name = "Punch big spike removal - band %d",
     .labels = {"Reduce for jump above|%.1f dB (x%.1f)", "Reduce above|%.1f dB (x%.1f)"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.4, .maximum = 10, .resolution = 100, .curve = 1, .reference = 0},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::BigSpikeRemoval>, .shownWhen = punch_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalPunchFamily = row_family(kNaturalPunch, kBands);

constexpr SectionRow kNaturalSmoothing[] = {
    {.cls = RowClass::Float, .id = PARAM_Expander_SmoothLeft_band0, .key = "NDSmL%2d",
     .name = "Smooth time Left (dB/ms) - band %d", .labels = {"Rise speed|x%.2f dB/ms"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.05, .maximum = 10, .resolution = 10, .curve = 1.25},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::SmoothLeft>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_Expander_SmoothRight_band0, .key = "NDSmR%2d",
     .name = "Smooth time Right (dB/ms) - band %d", .labels = {"Fadeout speed|x%.2f dB/ms"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.01, .maximum = 1, .resolution = 10, .curve = 1.5},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::SmoothRight>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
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
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::bands, &BandRecord::channel_separation>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use,
     .hook = high_special<kMax, 1.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Enum, .id = PARAM_NATURALDYNAMICS_DetectionType_band0, .key = "NDDete%2d",
     .name = "Detection type band %d", .labels = {"Detection type|%s", "Detection|%s", "Det|%s"}, .fixedLabels = true,
     .payload = {.resolution = 20, .options = kDetectionTypes, .optionCount = 7}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::bands,
     &BandRecord::DetectionType>, .shownWhen = nd_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_lookahead_band0, .key = "NDLook%2d",
     .name = "Look-ahead time band %d", .labels = {"Look-ahead time|%.1f ms", "Look-ahead|%.1f ms", "Ahead|%.1f ms"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::lookahead>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalDetectionFamily = row_family(kNaturalDetection, kBands);

constexpr SectionRow kNaturalTweaks[] = {
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_RMS_block_size_band0, .key = "NDRmBS%2d",
     .name = "RMS block size band %d", .labels = {"RMS block size|%.1f ms"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 40, .resolution = 1000, .curve = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::RMS_block_size>, .shownWhen = rms_block_size_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_PEAK_base_value_band0, .key = "NDPkBV%2d",
     .name = "Peak smoothing ms band %d", .labels = {"Base smoothing|%.2f ms"}, .fixedLabels = true,
     .payload = {.decimals = 2, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::PEAK_base_value>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0, .key = "NDPkBS%2d",
     .name = "Peak bass detection band %d", .labels = {"Base detection|%.0f Hz", "Base|%.0f Hz"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 40, .maximum = 400, .resolution = 1, .curve = 1}, .init = InitSource::Engine,
     .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics,
     &BandDynamicsSettings::PEAK_bass_sensitivity>, .shownWhen = nd_band_shown, .enabledWhen = nd_band_used,
     .declareEnabled = band_in_use},
    {.cls = RowClass::Int, .id = PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0, .key = "NDPkBP%2d",
     .name = "Smoothing bass power band %d", .labels = {"Smooth Base power|%d", "Base pow|%d", "Pow|%d"},
     .fixedLabels = true, .payload = {.minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine,
     .width = FieldWidth::Int32, .engineAt = record_field<settings_part<&AudioSubchainSettings::vizuror>,
     &MultibandSection::dynamics, &BandDynamicsSettings::PEAK_bass_pow>, .shownWhen = nd_band_shown,
     .enabledWhen = nd_band_used, .declareEnabled = band_in_use},
};
constexpr RowFamily kNaturalTweaksFamily = row_family(kNaturalTweaks, kBands);


constexpr SectionRow kNaturalDynamicsRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_DYNAMICS, .labels = {"Dynamics"},
     .payload = {.level = 1, .title = "Dynamics"}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALYDYNAMICS3,
     .labels = {"Vizuror Idiravev", "Nat. Dynamics", "Dynamics"},
     .payload = {.level = 2, .title = "Vizuror Idiravev"}, .section = &kVizuror},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_NATURALYDYNAMICS3_SUB, .labels = {"Effect"}, .payload = {.style = 1} ,
      .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_Compatibility, .labels = {"Compatibility settings"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_BAND_INTERACTIONS, .labels = {"Band interactions"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN, .labels = {"Main"}, .payload = {.style = 1} ,
      .shownWhen = shown_is<PARAM_NATURALDYNAMICS_On>},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_On, .key = "NDEnab", .name = "Enabled",
     .labels = {"Vizuror Idiravev|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::on>,
     .webWidth = 100, .shownWhen = gate_at<13>, .hook = natural_dynamics_on_stored,
     .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS2, .labels = {"Band frequencies"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS3, .labels = {"Bands"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS4, .labels = {"Settings per band"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_Diff, .key = "NDDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Diff>,
     .post = kPostEnabledFollowsShown, .webWidth = 50, .shownWhen = on_with_hear<PARAM_NATURALDYNAMICS_On>},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_Hear, .key = "NDHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearNaturalDynamics>,
     .post = kPostHear, .webWidth = 50, .shownWhen = hear_allowed},
    {.cls = RowClass::Float, .id = PARAM_Expander_Multiplier_total, .key = "XpMultTt", .name = "Global multiplier",
     .labels = {"Effect strength|x%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 10, .curve = 2}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Expander_Multiplier_total>,
     .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_NOFBANDS, .labels = {"Bands"}, .payload = {.style = 1} ,
      .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_BANDSETTINGS, .labels = {"Band settings"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Enum, .id = PARAM_NATURALDYNAMICS_Bands, .key = "NDBands", .name = "Number of bands",
     .labels = {"Bands|%s"},
     .payload = {.minimum = 1, .maximum = 9, .resolution = 32, .options = kBandCountOptions, .optionCount = 9},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Bands>,
     .shownWhen = nd_on, .hook = band_count_declared<PARAM_WARNING_NDBANDS>, .hookModes = kDeclareOnly, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_SPEECH, .labels = {"Speech"}, .payload = {.style = 1} ,
      .shownWhen = nd_on},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_voice_effect_allbands, .key = "NDVoic",
     .name = "Reduce on speech", .labels = {"Reduce Vizuror Idiravev for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror,
     &MultibandSection::voice_effect_allbands>, .shownWhen = voice_effect_all_shown},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_COUPLING, .labels = {"Band coupling"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_band_coupling, .key = "NDCoup", .name = "Band coupling",
     .labels = {"Band coupling|%.0f%%", "Coupling|%.0f%%", "Couple|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror,
     &MultibandSection::band_coupling>, .shownWhen = nd_on, .hook = coupling_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_loosen_lowest, .key = "NDLoLo",
     .name = "Band coupling - First band freedom", .labels = {"Lowest band freedom|%.0f%%", "Lo Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror,
     &MultibandSection::loosen_lowest>, .webWidth = 50,
     .shownWhen = coupling_freedom_shown, .enabledWhen = band_coupling_regular, .declareEnabled = coupling_regular},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_loosen_highest, .key = "NDLoHi",
     .name = "Band coupling - Last band freedom", .labels = {"Highest band freedom|%.0f%%", "Hi Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror,
     &MultibandSection::loosen_highest>, .webWidth = 50,
     .shownWhen = coupling_freedom_shown, .enabledWhen = band_coupling_regular, .declareEnabled = coupling_regular},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_FLATNESS, .labels = {"Flat frequency response"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_wavessquared, .key = "NDFlatTp", .name = "Flat band tops",
     .labels = {"Flat band tops|%s", "Flat tops|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::wavessquared>, .webWidth = 50,
     .shownWhen = nd_on, .hook = flat_tops_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NATURALDYNAMICS_flat_frequency_response, .key = "NDFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vizuror,
     &MultibandSection::flat_frequency_response>, .webWidth = 50,
     .shownWhen = flat_response_shown<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_wavessquared>,
     .enabledWhen = flat_tops_value_off<PARAM_NATURALDYNAMICS_wavessquared>, .declareEnabled = flat_tops_off},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_protect_weird_shapes, .key = "NDFlatPr",
     .name = "Flat band tops - Protect weird shapes", .labels = {"Protect|%s", "Prot|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::protect_weird_shapes>,
     .post = kPostNotInPresets | kPostNotSaved, .shownWhen = on_is<PARAM_NATURALDYNAMICS_wavessquared>},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATUALDYNAMICS_CFBD, .labels = {"Band filters"}, .payload = {.style = 1} ,
      .shownWhen = nd_on},
    {.cls = RowClass::Bool, .id = PARAM_NATURALDYNAMICS_compensate_for_band_distance, .key = "NDCFBD",
     .name = "Compensate for band distance",
     .labels = {"Compensate steepness for band distances|%s", "Compensate steepness|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::compensate_for_band_distance>,
     .shownWhen = nd_on, .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_OVERVIEW_BANDS, .labels = {"Overview"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Family, .family = &kNaturalOverviewFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALYDYNAMICS_FIRST, .labels = {"Strength"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST, .labels = {"Strength"},
     .payload = {.style = 3}, .webThird = 54, .shownWhen = nd_on ,  .hook = restyle<2>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Family, .family = &kNaturalStrengthFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION, .labels = {"Initial boost"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST_DETECTION,
     .labels = {"Initial detection - Boosts sounds above average level"}, .payload = {.style = 5}, .webThird = 54 ,
      .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION_MORE, .labels = {"Initial boost"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Family, .family = &kNaturalInitialBoostFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALYDYNAMICS_FILTER, .labels = {"Punch filter"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_NATURALYDYNAMICS_FILTER_MORE, .labels = {"Punch filter"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER,
     .labels = {"Punch filter - Removes non-punch boosts from Initial boost"}, .payload = {.style = 7}, .webThird = 54 ,
      .shownWhen = nd_on},
    {.cls = RowClass::Family, .family = &kNaturalPunchFamily},
    {.cls = RowClass::TextDisplay, .id = ID_Expander_PunchMultiply_label, .labels = {"Multiply|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .shownWhen = punch_captions_shown},
    {.cls = RowClass::TextDisplay, .id = ID_Expander_PunchSubtract_label, .labels = {"Subtract|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .shownWhen = punch_captions_shown},
    {.cls = RowClass::TextDisplay, .id = ID_Expander_PunchRiseTime_label, .labels = {"Rise Time|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .shownWhen = punch_captions_shown},
    {.cls = RowClass::TextDisplay, .id = ID_Expander_PunchSpreadTime_label, .labels = {"Spread Time|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .shownWhen = punch_captions_shown},
    {.cls = RowClass::TextDisplay, .id = ID_Expander_BigSpikeRemoval_label, .labels = {"Reduce for jump above|"},
     .payload = {.textLength = 0, .text = "", .textType = 46}, .shownWhen = punch_captions_shown},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH, .labels = {"Smoothing"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH_MORE, .labels = {"Smoothing"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_OVERVIEW_SMOOTH, .labels = {"Filter smoothing"},
     .payload = {.style = 3}, .webThird = 54 ,  .shownWhen = nd_on},
    {.cls = RowClass::Family, .family = &kNaturalSmoothingFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALDYNAMICS_BANDS3, .labels = {"Bands"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS, .labels = {"Bands"},
     .payload = {.style = 5}, .webThird = 54 ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = PARAM_NATURALDYNAMICS_slope_left, .labels = {"Left slope"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Heading, .id = PARAM_NATURALDYNAMICS_slope_right, .labels = {"Right slope"},
     .payload = {.style = 1} ,  .shownWhen = nd_on},
    {.cls = RowClass::Family, .family = &kNaturalBandsFamily},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_GRAPH, .labels = {"Graph"}, .payload = {.style = 4} ,
      .shownWhen = nd_on},
    as_row(kBandGraphRow, [](SectionRow& r) {
        r.id = ID_NATURALDYNAMICS_GRAPH;
        r.engine = chain_multiband<&ChainBlocks::naturalDynamics>;
        r.shownWhen = nd_on;
        r.enabledWhen = more_bands_than_one<PARAM_NATURALDYNAMICS_Bands>;
    }),
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALDYNAMICS_DETECTION, .labels = {"Detection"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NATURALDYNAMICS_MAIN_BANDS_DETECTION, .labels = {"Level detection"},
     .payload = {.style = 5}, .webThird = 54 ,  .shownWhen = nd_on},
    {.cls = RowClass::Family, .family = &kNaturalDetectionFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NATURALDYNAMICS_TRADITIONAL, .labels = {"Non-standard tweaks"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_NATURALDYNAMICS_TRADITIONAL, .labels = {"Non-standard tweaks"},
     .payload = {.style = 5}, .webThird = 54 ,  .shownWhen = nd_on},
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


constexpr SectionRow kLowLevelBoostRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LLB, .labels = {"Low Level Boost"},
     .payload = {.level = 2, .title = "Low Level Boost"}, .section = &kLowLevelBoost},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN2_LLB, .labels = {"General"}, .payload = {.style = 1} ,
      .shownWhen = shown_is<PARAM_Llb_on>},
    {.cls = RowClass::Bool, .id = PARAM_Llb_on, .key = "LLBEnab", .name = "Enabled", .labels = {"Low Level Boost|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = llb_on, .width = FieldWidth::Byte,
     .shownWhen = gate_at<20>},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_METERBAR, .labels = {"LLB"}, .payload = {.style = 1},
     .post = kPostEnabledFollowsShown, .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_MORE_RELEASE, .labels = {"More release settings"},
     .payload = {.style = 1} ,  .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_RATIO3, .labels = {"Behavior"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_MORE_COMPATIBILITY, .labels = {"Compatibility settings"},
     .payload = {.style = 1} ,  .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_MORE_BEHAVIOR, .labels = {"More behavior settings"},
     .payload = {.style = 1} ,  .shownWhen = llb_is_on},
    {.cls = RowClass::Bool, .id = PARAM_Llb_diff, .key = "LLBDiff", .name = "Difference", .labels = {"Difference|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, .engine = llb_difference,
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, .shownWhen = on_with_hear<PARAM_Llb_on>},
    {.cls = RowClass::Bool, .id = PARAM_Llb_hear, .key = "LLBHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearLowLevelBoost>,
     .post = kPostHear, .shownWhen = hear_allowed},
    {.cls = RowClass::DisplayTwo, .id = ID_Llb_OutBar,
     .payload = {.secondAt = meter_record<kLlbMeter, true>, .meter = {1, 24, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 29, .shortText = "", .extra = 4},
     .engineAt = meter_record<kLlbMeter, false>, .post = kPostTrackBypass, .shownWhen = llb_is_on},
    {.cls = RowClass::DisplayDbs, .id = PARAM_LLB_Display_DBS, .payload = {.meter = {1, 24, 0, 6, 1}, .extra = 0},
     .post = kPostTrackBypass, .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_SPEEDS, .labels = {"Levels"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_threshold_stop, .key = "LLBThre", .name = "Threshold stop level",
     .labels = {"Boost audio below|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 512, .maximum = 16384, .resolution = 524288, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::threshold_stop>, .shownWhen = llb_is_on},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_threshold_max_boost, .key = "LLBMax", .name = "Boost audio max gain",
     .labels = {"Max boost|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 16, .resolution = 96, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::threshold_max_boost>,
     .shownWhen = llb_is_on},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_jump_protection_threshold, .key = "LLBJPT",
     .name = "Jump protection threshold", .labels = {"Sudden jump protection threshold|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 8, .resolution = 96, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::jump_protection_threshold>,
     .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_SPEEDUP, .labels = {"Compatibility"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Bool, .id = PARAM_LLB_no_symmetry, .key = "LLBNSym", .name = "Legacy mode",
     .labels = {"Legacy mode|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::no_symmetry>, .shownWhen = llb_is_on, .deprecated = true,
     .hook = legacy_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_LLB_symmetric_release_threshold_autopow2, .key = "LLBSRTA",
     .name = "Fix symmetry behavior",
     .labels = {"Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s"},
     .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::symmetric_release_threshold_autopow2>, .shownWhen = llb_is_on,
     .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_ATTACK, .labels = {"Attack"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_ATTACKRELEASE, .labels = {"Speeds"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Float, .id = PARAM_Llb_downspeed, .key = "LLBDwn", .name = "Attack (time to drop 86%% in ms)",
     .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x11FFFFFF, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3},
     .init = InitSource::Engine, .engine = llb_band_field<&BandRecord::downspeed>, .shownWhen = llb_is_on,
     .hook = display_scale<0.25f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Llb_attackSpeedThreshold, .key = "LLBAThre", .name = "Max Attack Speed",
     .labels = {"Max attack speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::attackSpeedThreshold>,
     .shownWhen = llb_is_on, .hook = speed_threshold_declared<PARAM_Llb_downspeed, 7500.0f, 0.003f>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_RELEASE, .labels = {"Release"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Float, .id = PARAM_Llb_upspeed, .key = "LLBUps", .name = "Release (time to rise 10 dB in ms)",
     .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x11FFFFFF, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engine = llb_band_field<&BandRecord::upspeed>, .shownWhen = llb_is_on,
     .hook = display_scale<0.4f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Llb_releaseSpeedThreshold, .key = "LLBRThre", .name = "Max Release Speed",
     .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .payload = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::releaseSpeedThreshold>,
     .shownWhen = llb_is_on, .hook = speed_threshold_declared<PARAM_Llb_upspeed, 1260.0f, 0.0018f>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Llb_nonlinearRelease, .key = "LLBNonL", .name = "Exponential Release",
     .labels = {"Exponential Release|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::nonlinearRelease>, .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_GATE, .labels = {"Release gate"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_GATE_SPEED, .labels = {"More release gate settings"},
     .payload = {.style = 1} ,  .shownWhen = llb_is_on},
    {.cls = RowClass::Bool, .id = PARAM_Llb_max_gate_speed, .key = "LLBGSpM", .name = "Release Gate Speed follow RMS",
     .labels = {"Auto gate speed|%s", "Auto speed|%s", "Auto|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::max_gate_speed>,
     .shownWhen = llb_gate_speed_switch_shown, .enabledWhen = llb_gate_speed_switch_enabled,
     .hook = auto_gate_speed_declared,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_gate_threshold_hard, .key = "LLBGStp", .name = "Release Gate Stop",
     .labels = {"Gate freeze|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::gate_threshold_hard>, .shownWhen = llb_is_on,
     .hook = low_special<kOff, 0.3f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_gate, .key = "LLBGat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5, .reference = 32768,
         .multiplier = 1},
     .init = InitSource::Engine,
     .engine = llb_band_field<&BandRecord::gate>, .shownWhen = llb_is_on, .hook = gate_declared,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Llb_gate_speed, .key = "LLBGSpd", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100, .curve = 1}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::gate_speed>, .shownWhen = llb_gate_speed_shown,
     .availableWhen = llb_gate_speed_available, .hook = unavailable, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_FEEDBACK, .labels = {"Detection"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_OTHER, .labels = {"Other settings"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_SIDECHAIN2, .labels = {"Side chain settings"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_Llb_itu1770_bass, .key = "LLBB177B", .name = "ITU-BS.1770 Bass",
     .labels = {"ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s", "ITU Bass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = llb_band_field<&BandRecord::itu1770_bass>, .shownWhen = llb_is_on},
    {.cls = RowClass::Bool, .id = PARAM_Llb_itu1770_head, .key = "LLBB177H", .name = "ITU-BS.1770 Head",
     .labels = {"ITU-BS.1770 Head|%s", "ITU1770 Head|%s", "ITU Head|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = llb_band_field<&BandRecord::itu1770_head>, .shownWhen = llb_is_on},
    {.cls = RowClass::Float, .id = PARAM_Llb_lookahead, .key = "LLBhead", .name = "Lookahead (ms)",
     .labels = {"Lookahead|%.1f ms"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 20, .resolution = 100, .curve = 1}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::lookahead>, .shownWhen = llb_is_on},
    {.cls = RowClass::Int, .id = PARAM_Llb_rms_size, .key = "LLBRMSsi", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::rms_size>, .width = FieldWidth::Int32,
     .shownWhen = llb_is_on, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_RATIO, .labels = {"Behavior"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_RATIO4, .labels = {"Ratio"}, .payload = {.style = 1} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::FloatDb, .id = PARAM_Llb_max_release_speedup, .key = "LLBMRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 1, .reference = 1,
         .multiplier = 100},
     .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::max_release_speedup>, .shownWhen = llb_not_legacy_shown,
     .enabledWhen = llb_not_legacy, .declareEnabled = not_legacy_mode},
    {.cls = RowClass::FloatRev, .id = PARAM_Llb_ratio, .key = "LLBRat", .name = "Ratio", .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5},
     .init = InitSource::Engine, .engine = llb_band_field<&BandRecord::ratio>, .shownWhen = llb_is_on,
     .hook = high_special<kInfinite, 1000.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Llb_covfefe, .key = "LLBovfef", .name = "RMS^2 release compensation",
     .labels = {"Big release acceleration|%.2f", "Big rel acc|%.2f", "Accel|%.2f"},
     .payload = {.decimals = 2, .minimum = 0, .maximum = 3, .resolution = 10, .curve = 1}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::covfefe>,
     .shownWhen = llb_legacy_shown, .enabledWhen = llb_legacy, .declareEnabled = legacy_mode},
    {.cls = RowClass::Float, .id = PARAM_Llb_rms_allow_fast_s_db_band0, .key = "LLBAS",
     .name = "RMS^2 attack slowdown above", .labels = {"Sudden attack slowdown threshold|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 48, .resolution = 96, .curve = 1}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::rms_allow_fast_s_db_band0>,
     .shownWhen = llb_legacy_shown, .enabledWhen = llb_legacy, .declareEnabled = legacy_mode},
    {.cls = RowClass::Float, .id = PARAM_Llb_window, .key = "LLBWin", .name = "Window", .labels = {"Window|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20, .curve = 1}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::Llb_window>, .shownWhen = llb_is_on,
     .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Llb_channel_linking, .key = "LLBhLi", .name = "Channel linking",
     .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100, .curve = 1}, .init = InitSource::Engine,
     .engine = llb_field<&Compressor2Settings::channel_linking>, .shownWhen = llb_is_on, .hook = high_special<kNone,
     32.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_Llb_lowpass_filter_start, .key = "LLBPFS", .name = "Lowpass Filter frequency",
     .labels = {"Lowpass below|%.0f"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 65536, .curve = 2},
     .init = InitSource::Engine, .engine = llb_field<&Compressor2Settings::lowpass_filter_start>,
     .shownWhen = llb_is_on},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LLB_SIDECHAIN, .labels = {"Side chain"}, .payload = {.level = 3}},
    {.cls = RowClass::Peq, .id = PARAM_Llb_peq, .key = "LLBPEQ", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = llb_band_field<&BandRecord::peq>, .post = kPostTrackBypass,
     .shownWhen = on_is<PARAM_Llb_peq_on>, .hook = llb_curve_taken_up, .hookModes = walk_mode_bit(kWalkStore)},
    {.cls = RowClass::Heading, .id = ID_OPEN_LLB_SIDECHAIN, .labels = {"Side chain"}, .payload = {.style = 4} ,
      .shownWhen = llb_is_on},
    {.cls = RowClass::Bool, .id = PARAM_Llb_peq_on, .key = "LLBPeqOn", .name = "Peq On",
     .labels = {"Configurable sidechain|%s", "PEQ|%s"}, .payload = {.style = 1, .flag = false},
     .init = InitSource::Engine,
     .engine = llb_band_field<&BandRecord::peq_on>, .shownWhen = llb_is_on},
    {.cls = RowClass::Enum, .id = PARAM_Llb_PEQ_on, .key = "ELLOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s", "PEQ|%s"},
     .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::mode>, .shownWhen = on_is<PARAM_Llb_peq_on>,
     .hook = side_chain_list_declared,
     .hookModes = kDeclareAnd34, .published = llb_bands_published},
    {.cls = RowClass::Heading, .id = ID_Llb_PEQ, .labels = {"Parametric settings"}, .payload = {.style = 3},
     .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .enabledWhen = llb_side_chain_heading_enabled,
     .hook = side_chain_heading_declared, .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_Llb_PEQ_legacy, .key = "ELLLega", .name = "Legacy parametric equalizer",
     .labels = {"Legacy PEQ (broken)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = llb_peq_field<&PeqSettings::legacy>, .post = kPostEnabledFollowsShown,
     .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .deprecated = true,
     .hook = side_chain_legacy_declared,
     .hookModes = kDeclareOnly, .published = llb_bands_published},
    // The six parametric bands: one loop over n = 1 to 6 (identifiers 5021 + n, 5031 + n, 5041 + n).
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Gain_0, .key = "SLPGain%d", .name = "Parametric equalizer gain %d",
     .labels = {"Gain|%.1f dB"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::gains>, .engineStep = sizeof(float),
     .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Frequency_0, .key = "SLPFrq%d",
     .name = "Parametric equalizer frequency %d", .labels = {"Frequency|%.0f Hz"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::frequencies>, .engineStep = sizeof(float),
     .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Q_0, .key = "SLPQ%d", .name = "Parametric equalizer Q %d",
     .labels = {"Q|%.2f"}, .fixedLabels = true, .repeat = 6,
     .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::q>, .engineStep = sizeof(float),
     .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Gain_LF, .key = "SLLGain", .name = "Parametric equalizer LF gain",
     .labels = {"LF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine,
     .engine = llb_peq_field<&PeqSettings::gains, 10>, .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>,
     .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Frequency_LF, .key = "SLLFrq",
     .name = "Parametric equalizer LF frequency", .labels = {"LF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::lowFrequency>,
     .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_LF>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Q_LF, .key = "SLLQ", .name = "Parametric equalizer LF Q",
     .labels = {"LF Q|%.2f"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine,
     .engine = llb_peq_field<&PeqSettings::group>, .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on,
     PARAM_Llb_PEQ_Gain_LF>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Gain_HF, .key = "SLHGain", .name = "Parametric equalizer HF gain",
     .labels = {"HF Gain|%.2f dB"},
     .payload = {.decimals = 2, .minimum = -12, .maximum = 12, .resolution = 100, .curve = 1},
     .init = InitSource::Engine,
     .engine = llb_peq_field<&PeqSettings::gains, 11>, .shownWhen = parametric_shown<PARAM_Llb_PEQ_on>,
     .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Frequency_HF, .key = "SLHFrq",
     .name = "Parametric equalizer HF frequency", .labels = {"HF Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = llb_peq_field<&PeqSettings::highFrequency>,
     .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_HF>, .published = llb_bands_published},
    {.cls = RowClass::Float, .id = PARAM_Llb_PEQ_Q_HF, .key = "SLHQ", .name = "Parametric equalizer HF Q",
     .labels = {"HF Q|%.2f"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine,
     .engine = llb_peq_field<&PeqSettings::group, 1>, .shownWhen = parametric_band_shown<PARAM_Llb_PEQ_on,
     PARAM_Llb_PEQ_Gain_HF>, .hook = side_chain_change_report, .hookModes = kDeclareAnd34,
     .published = llb_bands_published},
};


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
