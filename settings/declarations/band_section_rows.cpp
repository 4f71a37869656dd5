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
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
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
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// The row tables below are constexpr while these three objects are plain const, so a page row
// built with in() can hold no more than a reference or pointer to one of them. They need static
// storage for as long as the tables are in use; a temporary passed in their place would not do.
const ParamNames kSpectrumCorrection = section_names(find_section_names("Spectrum Correction", nullptr));
const ParamNames kVizuror = section_names(find_section_names("Vizuror Idiravev 2", nullptr));
const ParamNames kLowLevelBoost = section_names(find_section_names("Low Level Boost", nullptr));

// The families below repeat their rows this many times, whatever band count the user picks. The
// right slopes also start at this offset in a section's perBand array, and the last right slope
// index is derived from it (9 - 2 = 7). A change here has to go together with the engine's arrays
// and with the runs of per-band identifiers.
constexpr int kBands = MultibandSection::kBands;

// Flags of the builder's context these sections set before their rows read them.
constexpr uint32_t kFlatTops = 1u << 0;        // the section's "Flat band tops" switch is on
// Written by coupling_declared and read through coupling_regular by the two band freedom rows of
// the natural dynamics. The flags share one word of the builder's context with those in
// agc_rows.h, which take bits 8 and 9, so a new flag needs a bit that neither file uses.
constexpr uint32_t kCouplingRegular = 1u << 1;  // the band coupling holds a value, not "off"
// Written by legacy_declared and read by the ratio group of the low level boost: legacy_mode
// enables its two RMS^2 rows and not_legacy_mode the relative release distance.
constexpr uint32_t kLegacy = 1u << 2;          // the low level boost's legacy mode is on


using namespace front_rules;
// The sections' switches and band conditions (front_rules.h).
constexpr ConditionFn aeq_on = on_is<PARAM_NCME_on>;
// Shown and enabled are separate questions for a band's item. The shown condition takes the
// section's switch and its band count, the enabled condition takes the count alone, so switching
// the section off hides its bands without changing which of them count as enabled.
constexpr ConditionFn aeq_band_shown = band_used_on<PARAM_NCME_on, PARAM_NCME_Bands>;
constexpr ConditionFn aeq_band_used = band_used<PARAM_NCME_Bands>;
constexpr ConditionFn nd_on = on_is<PARAM_NATURALDYNAMICS_On>;
// The rows of the natural dynamics use this pair the same way as the auto EQ pair above. The punch
// rows and the RMS block size are exceptions: they keep nd_band_used but have a narrower shown
// condition of their own.
constexpr ConditionFn nd_band_shown = band_used_on<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>;
constexpr ConditionFn nd_band_used = band_used<PARAM_NATURALDYNAMICS_Bands>;
constexpr ConditionFn llb_is_on = on_is<PARAM_Llb_on>;

// Engine fields: the audio settings object (a section's scalars and per-band arrays), a band's
// record (BandRecord), a band's detector record (BandDynamicsSettings) or compressor record.
using llb_record = settings_record<&AudioSubchainSettings::llb>;
using llb_band_record = settings_record<&AudioSubchainSettings::llbBand>;
using llb_peq_record =
    record_fields<pointee_of<settings_room, &AudioSubchainSettings::llbBand, &BandRecord::peq, &peq_data::table>>;

// The meter names are template arguments of meter_record. A string literal cannot be a template
// argument of pointer type, so each name has to be a named array with static storage, as here.
constexpr char kAutoEqMeter[] = "ID_NCME_OutBar_band0";
constexpr char kNaturalMeter[] = "ID_NATURALDYNAMICS_OutBar_band0";
constexpr char kLlbMeter[] = "ID_Llb_OutBar";

// ---- declare-mode hooks ----

// A band count list: its popup is shown when the user changes it; its value is the count the
// band items of the section are enabled by.
template <int32_t Popup>
void band_count_declared(ParSet& set, Param& item, int, int) {
    // The cast is unchecked, so this hook may only sit on an enum row. The popup is passed as a
    // template argument because a hook is a plain function without data of its own. SetBands has
    // to run before the section's families are declared, since band_in_use, band_before_last and
    // bands_above_one are evaluated against the builder's context; a band row placed above the
    // count row would be judged by whatever count was there before.
    static_cast<PEnum&>(item).popupId.store(Popup);
    set.build.SetBands(get_current_int_value(&item));
}
// The "Flat band tops" switch: its value decides the flat-top values and the flat response.
void flat_tops_declared(ParSet& set, Param& item, int, int) {
    // Both banded sections write the same flag, each from its own switch, so the flag holds the
    // value of the switch declared last. That works because each section declares its switch
    // before the rows that read the flag: the flat response row right after it and the flat-top
    // values further down on the Bands page.
    set.build.SetFlag(kFlatTops, get_current_bool_value(&item));
}
// Only the loaded value is set to 0; the row's current value is not touched here. The hook belongs
// to the auto EQ's RMS size; the RMS size row of the low level boost has the same range but no
// such hook.
void no_rms_size_loaded(ParSet&, Param& item, int, int) { static_cast<PInt&>(item).SetLoadedValue(0); }
// A band's frequency counts in files and presets.
void included(ParSet&, Param& item, int, int) { item.SetIncluded(true); }
// A band's frequency text: the band's frequency as it was declared, in the format of the section.
template <int32_t FrequencyBase, const char* Format>
void frequency_text(ParSet& set, Param& item, int, int number) {
    // The number counts from 1 while FrequencyBase is the identifier of the first band, hence the
    // - 1: band 3 reads FrequencyBase + 2. This needs consecutive identifiers for the bands and a
    // frequency item that is declared before its text item, which the row order of band_page_rows
    // provides. With a frequency of 1000 the text is "1000 Hz" in the auto EQ and "1000" in the
    // natural dynamics.
    const float f = current_float(set, FrequencyBase + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat(Format, &f));
}
// These two formats are named arrays, not literals, because BandPage::textFormat ends up as a
// template argument of frequency_text.
constexpr char kHzFormat[] = "%.0f Hz";
constexpr char kPlainFormat[] = "%.0f";
// The band mix is shown scaled by the band's output scale, which the engine keeps.
void band_mix_declared(ParSet& set, Param& item, int, int number) {
    // Engine, settings and the band's record may each be missing; the item then keeps the display
    // scale it had. The row runs this hook while declaring and again in passes 3 and 4, so the
    // shown value follows a scale that changes later. Band numbers start at 1, so number 1 reads
    // bands[0].
    Common* engine = set.GetEngine();
    const BandRecord* band = engine && engine->settings ? engine->settings->autoEq.bands[number - 1] : nullptr;
    if (band) static_cast<PFloat&>(item).SetDisplayScale(band->gains[6]);
}

// Declare-time conditions of these sections.
constexpr bool flat_tops_off(const BuildContext& c, int, int) { return !c.Flag(kFlatTops); }
// Both parts are needed: with four bands in use and flat tops on, the first four values are
// enabled, and with flat tops off none is. The flat response row has the opposite test,
// flat_tops_off, so at declare time a section enables either the flat-top values or the overall
// response, not both.
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
constexpr DeclarePredicate coupling_regular = flag_set<kCouplingRegular>;
constexpr DeclarePredicate legacy_mode = flag_set<kLegacy>;
// The exact opposite of legacy_mode. It is written out as a function because flag_set only tests
// for a flag that is set.
constexpr bool not_legacy_mode(const BuildContext& c, int, int) { return !c.Flag(kLegacy); }

// ---- rows shared by both banded sections ----


// The band monitor switch (never saved) and the band meter of an overview row.
constexpr SectionRow kMonitorRow = switch_row(-1, nullptr, "Monitor", "Monitor|%s", "Mon|%s", "M|%s").style(1)
        .init(InitSource::Engine).fixedLabels().engineStep(1).post(kPostNotSaved)
        .declareEnabled(band_in_use).web(35);
// A template row with identifier -1: the sections copy it with as_row and fill in the identifier,
// the two meter records and the conditions. There is no engineStep, unlike the monitor row,
// because the place of a band's meter is worked out by meter_record and not by stepping through an
// array.
constexpr SectionRow kMeterRow = row_of(RowClass::DisplayTwo, -1).post(kPostTrackBypass).declareEnabled(band_in_use)
        .web(65);
// The Bands page: centre frequency, its text, the slopes to the neighbours, the flat-top value.
constexpr SectionRow kFrequencyRow = float_row(-1, nullptr, nullptr, "Frequency|%.0f Hz", "Freq|%.0f Hz")
        .decimals(-1).range(0, 24000, 44100).curve(-3).init(InitSource::Engine).fixedLabels()
        .engineStep(sizeof(float)).declareEnabled(band_in_use).web(120);
// The text starts empty and is filled by the hook that band_page_rows installs. That function also
// widens hookModes from declare only to declare and store, so the mode set here is just the
// starting value of the copy.
constexpr SectionRow kFrequencyTextRow = row_of(RowClass::TextDisplay, -1, "%s|").textLength(31).text("")
        .fixedLabels().declareEnabled(band_in_use).hookModes(kDeclareOnly);
// A left slope needs a neighbour to its left, so the rows start at k = 1, the second band. With
// labelBase 0 the label counter is k itself, which is the 1-based number of that neighbour: band 2
// (k = 1) reads "Slope from {1}". The label is formatted twice, first with the band number and
// then with the value, which is why the value's format is written %%.0f.
constexpr SectionRow kLeftSlopeRow = float_row(-1, nullptr, nullptr, "Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct")
        .range(3, 48, 256).init(InitSource::Engine).firstK(1).labelBase(0).engineStep(sizeof(float))
        .declareEnabled(band_in_use).web(90);
// Starts as a copy of the left slope row, so range, step and web width stay the same for both
// sides; only what differs is set. The last band has no neighbour to its right, so k ends at 9 - 2
// = 7. With labelBase 2 the counter names the next band: band 1 (k = 0) reads "Slope to {2}" and
// band 8 (k = 7) reads "Slope to {9}".
constexpr SectionRow kRightSlopeRow = as_row(kLeftSlopeRow, [](SectionRow& r) {
    r.labels[0] = "Slope to {%d}|%%.0f dB/oct";
    r.labels[1] = "To {%d}|%%.0f dB/oct";
    r.firstK = 0;
    r.lastK = kBands - 2;
    r.labelBase = 2;
    r.declareEnabled = band_before_last;
});
// Stored as a factor from 0.5 to 1 and shown times 100, so the user sees 50% to 100%.
constexpr SectionRow kFlatTopRow = float_row(-1, nullptr, nullptr, "Flat tops|%.0f%%").range(0.5, 1).times(100)
        .init(InitSource::Engine).fixedLabels().engineStep(sizeof(float)).declareEnabled(flat_top_in_use);
// The Bands page of a banded section: per band its frequency, the frequency's text, the slopes to
// its neighbours and its flat-top value, bound to the section's per-band arrays. The sections
// differ in identifiers, keys, the text's format and whether the frequency counts in files.
struct BandPage {
    // These are the identifiers of the first band; the other bands follow by counting up. The
    // steps of the Bands page use them as template arguments, so a BandPage has to be a constexpr
    // object with static storage.
    int32_t frequency, text, leftSlope, rightSlope, flatTop;
    // The section's switch, band count and "Flat band tops" switch, which the passes read.
    int32_t on, count, flatTops;
    // Key formats with the band counter in them. Keys are cut to 8 characters, so six letters and
    // a two-digit counter, as in "NCMFrq%02d", are the most that keeps the bands apart.
    const char *frequencyKey, *leftKey, *rightKey, *flatTopKey;
    // Has to point at a named array such as kHzFormat, since it is passed on as a template
    // argument.
    const char* textFormat;
    // True only for the auto EQ. It decides whether the frequency row gets the included hook.
    bool frequencyIncluded;
};
// Builds the five rows of a Bands page from the template rows above. Section selects the
// MultibandSection inside the audio settings and P the identifiers, keys and format. Both are
// template parameters, so the lambdas can use them without a capture and the engine lambdas can
// still be stored as plain function pointers. The order of the rows counts: the text of a band is
// made from its frequency item, which must exist by then.
template <MultibandSection AudioSubchainSettings::*Section, const BandPage& P>
constexpr std::array<SectionRow, 5> band_page_rows() {
    return {
        as_row(kFrequencyRow,
               [](SectionRow& r) {
                   r.id = P.frequency;
                   r.key = P.frequencyKey;
                   r.name = "Center frequency band %d";
                   // Gives the address of the first element; the row's engineStep of one float
                   // leads to the values of the other bands. Freq_band therefore has to stay a
                   // plain float array without gaps.
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).Freq_band[0]; };
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
                   // The shared frequency row has no hook, so a section that passes false here
                   // simply gets none and the frequency keeps its default state for files and
                   // presets.
                   if (P.frequencyIncluded) {
                       r.hook = included;
                       r.hookModes = kDeclareOnly;
                   }
               }),
        as_row(kFrequencyTextRow,
               [](SectionRow& r) {
                   r.id = P.text;
                   // The hook finds the frequency item through P.frequency, so text and frequency
                   // must come from the same page description. With P.textFormat as a second
                   // argument, each section gets its own instance of the function.
                   r.hook = frequency_text<P.frequency, P.textFormat>;
                   // Running in the store walk as well as at declaration keeps the text in step
                   // with a frequency that has changed since it was declared.
                   r.hookModes = kDeclareAndStore;
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
               }),
        as_row(kLeftSlopeRow,
               [](SectionRow& r) {
                   r.id = P.leftSlope;
                   r.key = P.leftKey;
                   r.name = "Steepness left band %d";
                   // One array holds both slopes: the left ones are bound from element 0 and the
                   // right ones from element kBands, that is 9. Moving one of the two start points
                   // without the other would make both rows write to the same floats.
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).perBand[0]; };
                   r.shownWhen = band_used_on<P.on, P.count>;
                   r.enabledWhen = band_used<P.count>;
               }),
        as_row(kRightSlopeRow,
               [](SectionRow& r) {
                   r.id = P.rightSlope;
                   r.key = P.rightKey;
                   r.name = "Steepness right band %d";
                   // Starts nine floats after the left slopes. With k running from 0 to 7 for this
                   // side, the ninth float of the right half is not bound to an item.
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).perBand[kBands]; };
                   // The plain band conditions used for the other rows would be wrong here: the
                   // last band in use has no band to its right. With four bands in use, the right
                   // slopes of bands 1 to 3 apply, in line with band_before_last at declare time.
                   r.shownWhen = right_slope_shown<P.on, P.count>;
                   r.enabledWhen = right_slope_used<P.count>;
               }),
        as_row(kFlatTopRow,
               [](SectionRow& r) {
                   r.id = P.flatTop;
                   r.key = P.flatTopKey;
                   r.name = "Flat band tops value band %d";
                   r.engine = [](Common& c) -> void* { return &(sub(c).*Section).wavessquaredvalue[0]; };
                   // Takes the "Flat band tops" switch as a third term, so the later passes judge
                   // the value by the same two facts as flat_top_in_use does while declaring.
                   r.shownWhen = flat_top_shown<P.on, P.count, P.flatTops>;
                   r.enabledWhen = flat_top_enabled<P.count, P.flatTops>;
               }),
    };
}

// The band graph of a multiband block (each use names its block).
constexpr SectionRow kBandGraphRow = row_of(RowClass::MbBands, -1).post(kPostTrackBypass)
        .declareEnabled(bands_above_one).web(400, 450);

// ---- auto EQ ----


constexpr SectionRow kAutoEqOverview[] = {
    as_row(kMeterRow, [](SectionRow& r) {
        r.id = ID_NCME_OutBar_band0;
        r.shownWhen = band_used_on<PARAM_NCME_on, PARAM_NCME_Bands>;
        r.enabledWhen = band_used<PARAM_NCME_Bands>;
        // Assigning the payload replaces it as a whole, so a member that is not named here goes
        // back to its default and does not keep what the template row had. The meter needs two
        // records per band: secondAt is the instance with true, and engineAt below the one with
        // false.
        r.payload = {.secondAt = meter_record<kAutoEqMeter, true>, .meter = {1, -24, 12, 6, 1}, .meterMode = 0,
                     .peakMode = false, .color = 27, .shortText = "", .extra = 4};
        r.engineAt = meter_record<kAutoEqMeter, false>;
    }),
    as_row(kMonitorRow, [](SectionRow& r) {
        r.id = PARAM_NCME_monitor_band0;
        r.shownWhen = band_monitor_shown<PARAM_NCME_on, PARAM_NCME_Bands>;
        r.enabledWhen = band_used<PARAM_NCME_Bands>;
        r.key = "NCMMo%2d";
        // Together with the engineStep(1) of kMonitorRow this addresses one byte per band in the
        // monitor array. The item has a key although it is not saved, so the key still has to be
        // unique in the check at the end.
        r.engine = settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::monitor>;
    }),
};
// A family is declared band by band: meter and monitor of band 1, then those of band 2, and so on.
// A row may therefore rely on an earlier row of the same band, but not on a later band.
constexpr RowFamily kAutoEqOverviewFamily = row_family(kAutoEqOverview, kBands);

// Two kinds of binding are mixed here. Strength, cuts, boosts and speech reduction are float
// arrays in the section and need engineStep; target and band mix sit in each band's own record and
// are found by record_field without a step. The target runs from 8192 to 131072 around a reference
// of 32768, a factor of 0.25 to 4 or about -12 to +12 dB. Only the speech label contains the band
// number, so it alone lacks fixedLabels and doubles its percent signs: band 3 gives "band 3 for
// speech by|%.0f %%", ready for the value.
constexpr SectionRow kAutoEqLevels[] = {
    db_row(PARAM_NCME_threshold_band0, "NCMTh%2d", "Relative target band %d", "Relative target|%+.1f dB")
        .decimals(1).range(8192, 131072, 524288).curve(5).ref(32768)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::autoEq>, &MultibandSection::bands, &BandRecord::threshold>)
        .fixedLabels().shownWhen(aeq_band_shown).enabledWhen(aeq_band_used).declareEnabled(band_in_use),
    float_row(PARAM_NCME_effect_strength_band0, "NCMEf%2d", "Effect strength band %d", "Effect strength|%.0f%%",
              "Strength|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::effectStrength>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(aeq_band_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
    float_row(PARAM_NCME_minimum_level_band0, "NCMEMn%2d", "Max cut band %d", "Max cut|%+.1f dB").decimals(1)
        .range(-12, 0, 96).field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::minimumLevel>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(aeq_band_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
    float_row(PARAM_NCME_maximum_level_band0, "NCMEMx%2d", "Max boost band %d", "Max boost|%+.1f dB").decimals(1)
        .range(0, 24, 96).field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::maximumLevel>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(aeq_band_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
    float_row(PARAM_NCME_voice_effect_band0, "NCMEVo%02d", "Reduce on speech band %d",
              "Reduce Auto EQ band %d for speech by|%%.0f %%%%")
        .times(100).field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::voiceEffect>)
        .engineStep(sizeof(float)).shownWhen(auto_eq_voice_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
    db_row(PARAM_NCME_amplification_out_band0, "NCMAm%2d", "Output Level band %d", "Band mix|%+.1f dB").decimals(1)
        .range(0.5, 2, 100).times(100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::autoEq>, &MultibandSection::bands, &BandRecord::amplification_out>)
        .fixedLabels().shownWhen(aeq_band_shown).enabledWhen(aeq_band_used).declareEnabled(band_in_use)
        .hook(band_mix_declared, kDeclareAnd34),
};
constexpr RowFamily kAutoEqLevelsFamily = row_family(kAutoEqLevels, kBands);

// Linking lives in the band's compressor record and the ITU switch in its band record, so both are
// bound with fieldAt and have no step. At the top of its range, 32 dB, linking reads as the
// special value kNone instead of a number.
constexpr SectionRow kAutoEqSound[] = {
    float_row(PARAM_NCME_channel_linking_band0, "NCMhLi%2d", "Channel linking band %d", "Channel linking|%.1f dB",
              "Linking|%.1f dB", "Lnk|%.1f dB")
        .decimals(1).range(0, 32, 100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::autoEq>, &MultibandSection::compressors, &Compressor2Settings::channel_linking>)
        .fixedLabels().shownWhen(aeq_band_shown).enabledWhen(aeq_band_used).declareEnabled(band_in_use)
        .hook(high_special<kNone, 32.0f>, kDeclareOnly),
    switch_row(PARAM_NCME_itu1770_bass_band0, "NCM177%2d", "ITU-BS.1770 band %d", "ITU-BS.1770|%s", "ITU1770|%s")
        
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::autoEq>, &MultibandSection::bands, &BandRecord::itu1770_bass>)
        .fixedLabels().shownWhen(aeq_band_shown).enabledWhen(aeq_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kAutoEqSoundFamily = row_family(kAutoEqSound, kBands);

// The threshold is a plain factor: 0.015625 is 1/64 or about -36 dB, and 0.5 is about -6 dB. The
// special value kOff is set at 0.016, slightly above the lowest position, so the bottom of the
// slider reads as off without an exact float match. The two speeds have a shown condition of their
// own, silence_speed_shown. A one-digit counter is enough in these keys as there are nine bands.
constexpr SectionRow kAutoEqSilence[] = {
    db_row(PARAM_NCME_gate_threshold_hard_band0, "NCGStp%d", "Silence threshold band %d",
           "Move to center for input below|%+.1f dB")
        .decimals(1).range(0.015625, 0.5, 4)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::gateThresholdHardBand>)
        .fixedLabels().engineStep(sizeof(float)).shownWhen(aeq_band_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use).hook(low_special<kOff, 0.016f>, kDeclareOnly),
    float_row(PARAM_NCME_gate_target_max_speed_db_per_second_band0, "NCGTCS%d",
              "Silence maximum move to target speed band %d", "Reduce level by at most|%.1f dB/s")
        .decimals(1).range(0, 12, 128)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::gatePullSpeed>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(silence_speed_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
    float_row(PARAM_NCME_gate_recovery_max_speed_db_per_second_band0, "NCGTCR%d",
              "Silence maximum recovery speed band %d", "Increase level by at most|%.1f dB/s")
        .decimals(1).range(0, 12, 128)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::gateRecoverySpeed>).fixedLabels()
        .engineStep(sizeof(float)).shownWhen(silence_speed_shown).enabledWhen(aeq_band_used)
        .declareEnabled(band_in_use),
};
constexpr RowFamily kAutoEqSilenceFamily = row_family(kAutoEqSilence, kBands);

// Filled by position, and most neighbours have the same type, so two swapped identifiers or keys
// would still compile. The order is that of BandPage: the five per-band identifiers, then switch,
// band count and flat tops switch, then the four keys, the text format and whether the frequency
// counts in files.
constexpr BandPage kAutoEqBandPage = {PARAM_NCME_Freq_band0, PARAM_NCME_Label_band0, PARAM_NCME_steepness_left_band0,
                                      PARAM_NCME_steepness_right_band0, PARAM_NCME_wavessquaredvalue_band0,
                                      PARAM_NCME_on, PARAM_NCME_Bands, PARAM_NCME_wavessquared,
                                      "NCMFrq%02d", "NCMSL%2d", "NCMSR%2d", "NCMFl%2d", kHzFormat, true};
// The result is constexpr, so the rows are complete at compile time and can be looked at by the
// static_assert below.
constexpr auto kAutoEqBands = band_page_rows<&AudioSubchainSettings::autoEq, kAutoEqBandPage>();
constexpr RowFamily kAutoEqBandsFamily = row_family(kAutoEqBands, kBands);

// Order matters here. The band count has to come before the first family, and the flat tops switch
// before the flat response and the flat-top values, because their hooks fill the context those
// rows read. PARAM_NCME_flat_frequency_response has no engine field and stays out of files and
// presets; the engine value belongs to the row ending in _new. Rows with flag(true) have a label
// that says the opposite of their saved name, for example "Hide median" and "Show median display",
// so name and label must not be made to agree.
constexpr SectionRow kAutoEqRows[] = {
    page_row(ID_SUBLEVEL_NCME, "Auto EQ").depth(2).title("Auto EQ").in(kSpectrumCorrection),
    heading_row(ID_NCME_MAIN, "Main").shownWhen(shown_is<PARAM_NCME_on>),
    switch_row(PARAM_NCME_on, "NCMEnab", "Enabled", "Enable Auto EQ|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::on>).shownWhen(gate_at<18>),
    heading_row(ID_OPEN_NCME_BANDCONTROLS, "Band controls").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_BANDSETTINGS, "Band settings").shownWhen(aeq_on),
    heading_row(ID_NCME_SPEEDETC, "Responsiveness").shownWhen(aeq_on),
    switch_row(PARAM_NCME_Hear, "NCMHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearAutoEq>)
        .post(kPostHear).shownWhen(hear_allowed),
    heading_row(ID_NCME_SPEED, "Response speed").shownWhen(aeq_on),
    float_row(PARAM_NCME_ReleaseMultiplier, "NCMRelM", "Adjust time", "Adjustment time|%.1f sec").decimals(-2)
        .range(500, 2500, 25000).curve(2)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::ReleaseMultiplier>)
        .shownWhen(aeq_on).hook(display_scale<0.001f>, kDeclareOnly),
    float_row(PARAM_NCME_AttackMultiplier, "NCMAttM", "Relative kick time", "Acceleration at sudden gain jumps|%c %.1f")
        .decimals(1).range(0.1, 2, 1024).curve(2).ratioSlider()
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::AttackMultiplier>)
        .shownWhen(aeq_on),
    int_row(PARAM_NCME_rms_size, "NCMRMSS", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::rms_size>, FieldWidth::Int32)
        .shownWhen(aeq_on).clamp().hook(no_rms_size_loaded, kDeclareOnly),
    heading_row(ID_NCME_ABRUPT, "Loud bands protection").shownWhen(aeq_on),
    switch_row(PARAM_NCME_sudden_jump_protection_on, "NCMSJPO", "Abrupt change protection",
               "Abrupt change protection|%s")
        
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::sudden_jump_protection_on>)
        .shownWhen(aeq_on),
    float_row(PARAM_NCME_sudden_jump_level_boost, "NCMSJLv", "Abrupt change protection - Reduce effect",
              "Reduce boost at sudden jumps (per band) above|%.1f dB")
        .decimals(1).range(0, 6, 96)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::sudden_jump_level_boost>)
        .shownWhen(on_is<PARAM_NCME_sudden_jump_protection_on>),
    heading_row(ID_OPEN_NCME_NOFBANDS, "Bands").shownWhen(aeq_on),
    enum_row(PARAM_NCME_Bands, "NCMBands", "Number of bands", "Bands|%s").range(1, 9, 32)
        .options(kBandCountOptions, 9)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::Bands>).shownWhen(aeq_on).clamp()
        .hook(band_count_declared<PARAM_WARNING_NCMEBANDS>, kDeclareOnly),
    heading_row(ID_OPEN_NCME_FLATNESS, "Flat frequency response").shownWhen(aeq_on),
    float_row(PARAM_NCME_flat_frequency_response, "NCMFlat", "Flat frequency response",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100).post(kPostNotInPresets | kPostNotSaved).shownWhen(aeq_on),
    switch_row(PARAM_NCME_wavessquared, "NCMFlaTp", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::wavessquared>)
        .shownWhen(aeq_on).hook(flat_tops_declared, kDeclareOnly),
    float_row(PARAM_NCME_flat_frequency_response_new, "NCMFlaN", "Flat frequency response new",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::flat_frequency_response>)
        .shownWhen(flat_response_shown<PARAM_NCME_on, PARAM_NCME_wavessquared>)
        .enabledWhen(flat_tops_value_off<PARAM_NCME_wavessquared>).declareEnabled(flat_tops_off),
    switch_row(PARAM_NCME_protect_weird_shapes, "NCMFlatPr", "Flat band tops - Protect weird shapes", "Protect|%s",
               "Prot|%s")
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::protect_weird_shapes>)
        .post(kPostNotInPresets | kPostNotSaved).shownWhen(on_is<PARAM_NCME_wavessquared>),
    switch_row(PARAM_NCME_HIDEMEDIAN, "NCMHiMed", "Hide median", "Show median display|%s", "Hide|%s").flag(true)
        .post(kPostNotInPresets | kPostNotSaved).shownWhen(aeq_on),
    heading_row(ID_NCME_COMPAT, "Compatibility").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_MISC, "Compatibility").shownWhen(aeq_on),
    switch_row(PARAM_NCME_no_symmetry, "NCMNSym", "Legacy mode", "Legacy mode|%s")
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::no_symmetry>).shownWhen(aeq_on)
        .deprecated().web(50).hook(switch_loaded_at<true>, kDeclareOnly),
    switch_row(PARAM_AUTOEQ_allow_SPEEDUP, "NCMEFast", "Low CPU", "Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s",
               "Heavy CPU|%s").flag(true)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::allow_SPEEDUP>).shownWhen(aeq_on)
        .deprecated().web(50).hook(switch_loaded_at<false>, kDeclareOnly),
    switch_row(PARAM_AUTOEQ_symmetric_release_threshold_autopow2, "NCMESRTA", "Fix symmetry behavior",
               "Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s").flag(true)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::symmetric_release_threshold_autopow2>)
        .shownWhen(aeq_on).deprecated().hook(switch_loaded_at<false>, kDeclareOnly),
    switch_row(PARAM_AUTOEQ_immediate_attack, "NCMESRIA", "Immediate attack", "Legacy attack|%s").flag(true)
        .field(settings_field<&AudioSubchainSettings::autoEq, &MultibandSection::immediate_attack>)
        .shownWhen(aeq_on).deprecated().hook(switch_loaded_at<false>, kDeclareOnly),
    heading_row(ID_OPEN_NCME_OVERVIEW, "Overview").shownWhen(aeq_on),
    row_of(RowClass::Family, -1).family(&kAutoEqOverviewFamily),
    page_row(ID_SUBLEVEL_NCME_LEVELS, "Levels").depth(3),
    heading_row(ID_NCME_LEVELS, "Levels").style(8).webThird(54).shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_BANDCONTROLS3, "Levels").shownWhen(aeq_on),
    row_of(RowClass::Family, -1).family(&kAutoEqLevelsFamily),
    page_row(ID_SUBLEVEL_NCME_SOUND, "Sound").depth(3),
    heading_row(ID_OPEN_NCME_STRENGTH, "Strength").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_LIMITS, "Limits").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_LINKING, "Behavior").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_ITU1770, "Side chain").shownWhen(aeq_on),
    heading_row(ID_OPEN_NCME_BANDMIX, "Band mix").shownWhen(aeq_on),
    heading_row(ID_NCME_SOUND, "Sound").style(4).webThird(54).shownWhen(aeq_on).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kAutoEqSoundFamily),
    page_row(ID_SUBLEVEL_NCME_GATE, "Silence").depth(3),
    heading_row(ID_NCME_GATE, "Silence").style(6).webThird(54).shownWhen(aeq_on).hook(restyle<6>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kAutoEqSilenceFamily),
    page_row(ID_SUBLEVEL_NCME_BANDS, "Bands").depth(3),
    heading_row(ID_NCME_MAIN_BANDS_DETAILS, "Bands").style(5).shownWhen(aeq_on),
    heading_row(ID_NCME_MAIN_BANDS_DETAILS2, "Band frequencies").shownWhen(aeq_on),
    heading_row(ID_NCME_MAIN_BANDS_DETAILS3, "Band frequencies").shownWhen(aeq_on),
    heading_row(PARAM_NCME_slope_left, "Left slope").shownWhen(aeq_on),
    heading_row(PARAM_NCME_slope_right, "Right slope").shownWhen(aeq_on),
    row_of(RowClass::Family, -1).family(&kAutoEqBandsFamily),
    heading_row(ID_NCME_MAIN_BANDS_GRAPH, "Graph").style(4).shownWhen(aeq_on),
    as_row(kBandGraphRow, [](SectionRow& r) {
        r.id = ID_NCME_GRAPH;
        // The graph draws from the multiband block in the processing chain, not from the settings
        // that the other rows are bound to. It is enabled from two bands up, matching
        // bands_above_one in the template row.
        r.engine = chain_multiband<&ChainBlocks::autoEq>;
        r.shownWhen = aeq_on;
        r.enabledWhen = more_bands_than_one<PARAM_NCME_Bands>;
    }),
};

// ---- natural dynamics ----

// Pass 4: the switch also goes to the engine's entry copy, which the block start reads.
void natural_dynamics_on_stored(ParSet& set, Param& item, int, int) {
    // The row's own field writes the switch into the settings; this adds the second copy, so both
    // have to be kept in agreement. Without an engine there is nothing to copy to and the call
    // does nothing. The relaxed order is enough for the value itself but publishes nothing else: a
    // reader that sees the new switch may not conclude that other settings written before it are
    // visible too.
    if (Common* engine = set.GetEngine())
        engine->entry.naturalDynamicsOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}
void coupling_declared(ParSet& set, Param& item, int, int) {
    // The special value must be set first, because IsRegularValue is asked right after it and has
    // to know that 0 means off. A coupling of 0 then clears the flag and the two band freedom rows
    // are declared disabled; a coupling of 0.5 sets it and they are enabled.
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
        // As in the auto EQ, the payload is replaced as a whole. This meter differs in peakMode,
        // which is on here, and in its scale and colour.
        r.payload = {.secondAt = meter_record<kNaturalMeter, true>, .meter = {0, 0, 0, -1, -1}, .meterMode = 0,
                     .peakMode = true, .color = 20, .shortText = "", .extra = 4};
        r.engineAt = meter_record<kNaturalMeter, false>;
    }),
    as_row(kMonitorRow, [](SectionRow& r) {
        r.id = PARAM_NATURALDYNAMICS_monitor_band0;
        r.shownWhen = band_monitor_shown<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>;
        r.enabledWhen = band_used<PARAM_NATURALDYNAMICS_Bands>;
        r.key = "NDMon%2d";
        // The same array member as for the auto EQ, but of the vizuror section, so the two sets of
        // monitor switches are independent of each other.
        r.engine = settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::monitor>;
    }),
};
constexpr RowFamily kNaturalOverviewFamily = row_family(kNaturalOverview, kBands);

constexpr SectionRow kNaturalStrength[] = {
    float_row(PARAM_Expander_Multiplier_band0, "NDMul%2d", "Multiplier - band %d", "Effect strength|x%.2f",
              "Strength|x%.2f")
        .decimals(2).range(0.25, 4, 100).curve(2)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::Multiplier>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_DynamicsDetection_band0, "NDDet%2d", "Dynamics Detection - band %d",
              "Dynamics Detection|%.2f")
        .decimals(2).range(-0.25, 0.25, 2)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::DynamicsDetection>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalStrengthFamily = row_family(kNaturalStrength, kBands);

// NewSub is stored as a positive number and the minus sign is part of the label: 1.5 is shown as
// "-1.50". NewMax is stored as a factor from 0 to 4 and shown times 100, so as 0% to 400%.
// FollowSpeed goes down to 0.000001, which is why it needs six decimals to be readable.
constexpr SectionRow kNaturalInitialBoost[] = {
    float_row(PARAM_Expander_FollowSpeed_band0, "NDFol%2d", "Follow speed - band %d", "Follow speed|%.6f")
        .decimals(6).range(0.000001, 0.0001).curve(3)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::FollowSpeed>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_NewMul_band0, "NDNM%2d", "New method Multiply - band %d", "Multiply|x%.2f").decimals(2)
        .range(0.25, 4, 10).curve(1.25)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::NewMul>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_NewSub_band0, "NDNS%2d", "New method Subtract - band %d", "Subtract|-%.2f").decimals(2)
        .range(0, 4, 10).curve(2)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::NewSub>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_NewMax_band0, "NSNX%2d", "New method Max - band %d", "Maximum boost|%.0f%%")
        .range(0, 4, 10).times(100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::NewMax>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalInitialBoostFamily = row_family(kNaturalInitialBoost, kBands);

// The switch is shown with the band, the other rows through punch_band_shown. They are enabled by
// the band count alone, so hiding them does not change their enabled state. The rise time and
// spike removal labels each have two number formats, the time with a frequency and the decibels
// with a factor: a spike value of 2 is about 6.0 dB and x2.0. A change to these labels must keep
// both formats and their order.
constexpr SectionRow kNaturalPunch[] = {
    switch_row(PARAM_Expander_PunchOn_band0, "NDDif%2d", "Use Punch detection - band %d", "Filter Punch|%s", "Punch|%s")
        
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PunchOn>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_PunchMultiply_band0, "NDPM%2d", "Punch Multiplier - band %d", "Multiply|x%.2f")
        .decimals(2).range(0.5, 2, 10)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PunchMultiply>)
        .fixedLabels().shownWhen(punch_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_PunchSubtract_band0, "NDPS%2d", "Punch Subtract - band %d", "Subtract|-%.2f")
        .decimals(2).range(0, 2, 10).curve(2)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PunchSubtract>)
        .fixedLabels().shownWhen(punch_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    item_row(RowClass::FloatInvDisp, PARAM_Expander_PunchRiseTime_band0, "NDPR%2d", "Punch rise time - band %d",
             "Rise Time|%.4f s (%.0fHz)")
        .decimals(4).range(0.0001, 0.03).ref(0.5)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PunchRiseTime>)
        .fixedLabels().shownWhen(punch_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_PunchSpreadTime_band0, "NDPST%2d", "Punch spread time multiplier - band %d",
              "Spread Time|x%.1f s")
        .decimals(1).range(1, 5, 10)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PunchSpreadTime>)
        .fixedLabels().shownWhen(punch_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    db_row(PARAM_Expander_BigSpikeRemoval_band0, "NDBSR%2d", "Punch big spike removal - band %d",
           "Reduce for jump above|%.1f dB (x%.1f)", "Reduce above|%.1f dB (x%.1f)")
        .decimals(1).range(0.4, 10, 100).ref(0)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::BigSpikeRemoval>)
        .fixedLabels().shownWhen(punch_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalPunchFamily = row_family(kNaturalPunch, kBands);

// The two directions have different ranges: rising goes from 0.05 to 10 dB/ms and fading out from
// 0.01 to 1 dB/ms, so the fastest fade is a tenth of the fastest rise.
constexpr SectionRow kNaturalSmoothing[] = {
    float_row(PARAM_Expander_SmoothLeft_band0, "NDSmL%2d", "Smooth time Left (dB/ms) - band %d",
              "Rise speed|x%.2f dB/ms")
        .decimals(2).range(0.05, 10, 10).curve(1.25)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::SmoothLeft>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_Expander_SmoothRight_band0, "NDSmR%2d", "Smooth time Right (dB/ms) - band %d",
              "Fadeout speed|x%.2f dB/ms")
        .decimals(2).range(0.01, 1, 10).curve(1.5)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::SmoothRight>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalSmoothingFamily = row_family(kNaturalSmoothing, kBands);

// The same positions as in the auto EQ page. The differences are the text format without a unit
// and the final false, which leaves the frequency row without the included hook.
constexpr BandPage kNaturalBandPage = {
    PARAM_NATURALDYNAMICS_Freq_band0, PARAM_NATURALDYNAMICS_Label_band0, PARAM_NATURALDYNAMICS_steepness_left_band0,
    PARAM_NATURALDYNAMICS_steepness_right_band0, PARAM_NATURALDYNAMICS_wavessquaredvalue_band0,
    PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands, PARAM_NATURALDYNAMICS_wavessquared,
    "NDFrq%02d", "NDSteL%2d", "NDSteR%2d", "NDFltV%2d", kPlainFormat, false};
// Only the section member and the page description differ from the auto EQ, so a change in
// band_page_rows reaches both pages.
constexpr auto kNaturalBands = band_page_rows<&AudioSubchainSettings::vizuror, kNaturalBandPage>();
constexpr RowFamily kNaturalBandsFamily = row_family(kNaturalBands, kBands);

// The rows draw on two records of the same band: channel separation and detection type are in
// BandRecord, the look-ahead is in BandDynamicsSettings. A separation of 1.0, the full 100%, is
// shown as the special value kMax.
constexpr SectionRow kNaturalDetection[] = {
    float_row(PARAM_NATURALDYNAMICS_channel_separation_band0, "NDChSe%2d", "Channel separation band %d",
              "Channel separation|%.0f%%", "Separation|%.0f%%", "Ch sep|%.0f%%")
        .times(100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::bands, &BandRecord::channel_separation>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use)
        .hook(high_special<kMax, 1.0f>, kDeclareOnly),
    enum_row(PARAM_NATURALDYNAMICS_DetectionType_band0, "NDDete%2d", "Detection type band %d", "Detection type|%s",
             "Detection|%s", "Det|%s")
        .range(0, 1, 20).options(kDetectionTypes, 7)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::bands, &BandRecord::DetectionType>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_NATURALDYNAMICS_lookahead_band0, "NDLook%2d", "Look-ahead time band %d", "Look-ahead time|%.1f ms",
              "Look-ahead|%.1f ms", "Ahead|%.1f ms")
        .decimals(1).range(0, 4, 100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::lookahead>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalDetectionFamily = row_family(kNaturalDetection, kBands);

// The block size has a shown condition of its own, rms_block_size_shown, while the peak rows
// appear with the band. The power is an integer, and as fieldAt is given no width, unlike field in
// the other integer rows, the width is stated separately with width().
constexpr SectionRow kNaturalTweaks[] = {
    float_row(PARAM_NATURALDYNAMICS_RMS_block_size_band0, "NDRmBS%2d", "RMS block size band %d",
              "RMS block size|%.1f ms")
        .decimals(1).range(0.1, 40, 1000)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::RMS_block_size>)
        .fixedLabels().shownWhen(rms_block_size_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_NATURALDYNAMICS_PEAK_base_value_band0, "NDPkBV%2d", "Peak smoothing ms band %d",
              "Base smoothing|%.2f ms")
        .decimals(2).range(0.1, 10, 100)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PEAK_base_value>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    float_row(PARAM_NATURALDYNAMICS_PEAK_bass_sensitivity_band0, "NDPkBS%2d", "Peak bass detection band %d",
              "Base detection|%.0f Hz", "Base|%.0f Hz")
        .range(40, 400)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PEAK_bass_sensitivity>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
    int_row(PARAM_NATURALDYNAMICS_PEAK_bass_pow_band0, "NDPkBP%2d", "Smoothing bass power band %d",
            "Smooth Base power|%d", "Base pow|%d", "Pow|%d")
        .range(0, 5, 10).width(FieldWidth::Int32)
        .fieldAt(record_field<settings_part<&AudioSubchainSettings::vizuror>, &MultibandSection::dynamics, &BandDynamicsSettings::PEAK_bass_pow>)
        .fixedLabels().shownWhen(nd_band_shown).enabledWhen(nd_band_used).declareEnabled(band_in_use),
};
constexpr RowFamily kNaturalTweaksFamily = row_family(kNaturalTweaks, kBands);


// The "Dynamics" page at depth 1 is opened here, and the low level boost starts at depth 2 without
// opening it, so this table has to be declared first for both to lie under that page. Within the
// table, band count, coupling and flat tops come before the rows that read their results from the
// context. The five punch captions are single text rows outside the family, shown by one common
// condition and not per band.
constexpr SectionRow kNaturalDynamicsRows[] = {
    page_row(ID_SUBLEVEL_DYNAMICS, "Dynamics").depth(1).title("Dynamics"),
    page_row(ID_SUBLEVEL_NATURALYDYNAMICS3, "Vizuror Idiravev", "Nat. Dynamics", "Dynamics").depth(2)
        .title("Vizuror Idiravev").in(kVizuror),
    heading_row(ID_SUBLEVEL_NATURALYDYNAMICS3_SUB, "Effect").shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_Compatibility, "Compatibility settings").shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_BAND_INTERACTIONS, "Band interactions").shownWhen(nd_on),
    heading_row(ID_NATURALDYNAMICS_MAIN, "Main").shownWhen(shown_is<PARAM_NATURALDYNAMICS_On>),
    switch_row(PARAM_NATURALDYNAMICS_On, "NDEnab", "Enabled", "Vizuror Idiravev|%s").style(1)
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::on>).shownWhen(gate_at<13>)
        .web(100).hook(natural_dynamics_on_stored, walk_mode_bit(kWalkStore)),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS2, "Band frequencies").shownWhen(nd_on),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS3, "Bands").shownWhen(nd_on),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS4, "Settings per band").shownWhen(nd_on),
    switch_row(PARAM_NATURALDYNAMICS_Diff, "NDDiff", "Difference", "Difference|%s")
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Diff>)
        .post(kPostEnabledFollowsShown).shownWhen(on_with_hear<PARAM_NATURALDYNAMICS_On>).web(50),
    switch_row(PARAM_NATURALDYNAMICS_Hear, "NDHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearNaturalDynamics>)
        .post(kPostHear).shownWhen(hear_allowed).web(50),
    float_row(PARAM_Expander_Multiplier_total, "XpMultTt", "Global multiplier", "Effect strength|x%.1f").decimals(1)
        .range(0, 4, 10).curve(2)
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Expander_Multiplier_total>)
        .shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_NOFBANDS, "Bands").shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_BANDSETTINGS, "Band settings").shownWhen(nd_on),
    enum_row(PARAM_NATURALDYNAMICS_Bands, "NDBands", "Number of bands", "Bands|%s").range(1, 9, 32)
        .options(kBandCountOptions, 9)
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::Bands>).shownWhen(nd_on).clamp()
        .hook(band_count_declared<PARAM_WARNING_NDBANDS>, kDeclareOnly),
    heading_row(ID_NATURALDYNAMICS_SPEECH, "Speech").shownWhen(nd_on),
    float_row(PARAM_NATURALDYNAMICS_voice_effect_allbands, "NDVoic", "Reduce on speech",
              "Reduce Vizuror Idiravev for speech by|%.0f %%")
        .times(100).field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::voice_effect_allbands>)
        .shownWhen(voice_effect_all_shown),
    heading_row(ID_OPEN_NATURALDYNAMICS_COUPLING, "Band coupling").shownWhen(nd_on),
    float_row(PARAM_NATURALDYNAMICS_band_coupling, "NDCoup", "Band coupling", "Band coupling|%.0f%%", "Coupling|%.0f%%",
              "Couple|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::band_coupling>)
        .shownWhen(nd_on).hook(coupling_declared, kDeclareOnly),
    float_row(PARAM_NATURALDYNAMICS_loosen_lowest, "NDLoLo", "Band coupling - First band freedom",
              "Lowest band freedom|%.0f%%", "Lo Free|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::loosen_lowest>)
        .shownWhen(coupling_freedom_shown).enabledWhen(band_coupling_regular).declareEnabled(coupling_regular)
        .web(50),
    float_row(PARAM_NATURALDYNAMICS_loosen_highest, "NDLoHi", "Band coupling - Last band freedom",
              "Highest band freedom|%.0f%%", "Hi Free|%.0f%%")
        .times(100).field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::loosen_highest>)
        .shownWhen(coupling_freedom_shown).enabledWhen(band_coupling_regular).declareEnabled(coupling_regular)
        .web(50),
    heading_row(ID_OPEN_NATURALDYNAMICS_FLATNESS, "Flat frequency response").shownWhen(nd_on),
    switch_row(PARAM_NATURALDYNAMICS_wavessquared, "NDFlatTp", "Flat band tops", "Flat band tops|%s", "Flat tops|%s")
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::wavessquared>)
        .shownWhen(nd_on).web(50).hook(flat_tops_declared, kDeclareOnly),
    float_row(PARAM_NATURALDYNAMICS_flat_frequency_response, "NDFlat", "Flat frequency response",
              "Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%")
        .times(100)
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::flat_frequency_response>)
        .shownWhen(flat_response_shown<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_wavessquared>)
        .enabledWhen(flat_tops_value_off<PARAM_NATURALDYNAMICS_wavessquared>).declareEnabled(flat_tops_off).web(50),
    switch_row(PARAM_NATURALDYNAMICS_protect_weird_shapes, "NDFlatPr", "Flat band tops - Protect weird shapes",
               "Protect|%s", "Prot|%s")
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::protect_weird_shapes>)
        .post(kPostNotInPresets | kPostNotSaved).shownWhen(on_is<PARAM_NATURALDYNAMICS_wavessquared>),
    heading_row(ID_OPEN_NATUALDYNAMICS_CFBD, "Band filters").shownWhen(nd_on),
    switch_row(PARAM_NATURALDYNAMICS_compensate_for_band_distance, "NDCFBD", "Compensate for band distance",
               "Compensate steepness for band distances|%s", "Compensate steepness|%s")
        
        .field(settings_field<&AudioSubchainSettings::vizuror, &MultibandSection::compensate_for_band_distance>)
        .shownWhen(nd_on).deprecated().hook(switch_loaded_at<true>, kDeclareOnly),
    heading_row(ID_OPEN_NATURALDYNAMICS_OVERVIEW_BANDS, "Overview"),
    row_of(RowClass::Family, -1).family(&kNaturalOverviewFamily),
    page_row(ID_SUBLEVEL_NATURALYDYNAMICS_FIRST, "Strength").depth(3),
    heading_row(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST, "Strength").style(3).webThird(54).shownWhen(nd_on)
        .hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kNaturalStrengthFamily),
    page_row(ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION, "Initial boost").depth(3),
    heading_row(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FIRST_DETECTION,
                "Initial detection - Boosts sounds above average level")
        .style(5).webThird(54).shownWhen(nd_on),
    heading_row(ID_SUBLEVEL_NATURALDYNAMICS_FIRST_DETECTION_MORE, "Initial boost").shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalInitialBoostFamily),
    page_row(ID_SUBLEVEL_NATURALYDYNAMICS_FILTER, "Punch filter").depth(3),
    heading_row(ID_SUBLEVEL_NATURALYDYNAMICS_FILTER_MORE, "Punch filter").shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_OVERVIEW_FILTER, "Punch filter - Removes non-punch boosts from Initial boost")
        .style(7).webThird(54).shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalPunchFamily),
    row_of(RowClass::TextDisplay, ID_Expander_PunchMultiply_label, "Multiply|").text("")
        .shownWhen(punch_captions_shown),
    row_of(RowClass::TextDisplay, ID_Expander_PunchSubtract_label, "Subtract|").text("")
        .shownWhen(punch_captions_shown),
    row_of(RowClass::TextDisplay, ID_Expander_PunchRiseTime_label, "Rise Time|").text("")
        .shownWhen(punch_captions_shown),
    row_of(RowClass::TextDisplay, ID_Expander_PunchSpreadTime_label, "Spread Time|").text("")
        .shownWhen(punch_captions_shown),
    row_of(RowClass::TextDisplay, ID_Expander_BigSpikeRemoval_label, "Reduce for jump above|").text("")
        .shownWhen(punch_captions_shown),
    page_row(ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH, "Smoothing").depth(3),
    heading_row(ID_SUBLEVEL_NATURALYDYNAMICS_SMOOTH_MORE, "Smoothing").shownWhen(nd_on),
    heading_row(ID_OPEN_NATURALDYNAMICS_OVERVIEW_SMOOTH, "Filter smoothing").style(3).webThird(54).shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalSmoothingFamily),
    page_row(ID_SUBLEVEL_NATURALDYNAMICS_BANDS3, "Bands").depth(3),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_DETAILS, "Bands").style(5).webThird(54).shownWhen(nd_on),
    heading_row(PARAM_NATURALDYNAMICS_slope_left, "Left slope").shownWhen(nd_on),
    heading_row(PARAM_NATURALDYNAMICS_slope_right, "Right slope").shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalBandsFamily),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_GRAPH, "Graph").style(4).shownWhen(nd_on),
    as_row(kBandGraphRow, [](SectionRow& r) {
        r.id = ID_NATURALDYNAMICS_GRAPH;
        // Takes the live natural dynamics block of the chain. Identifier, block and both
        // conditions have to be changed together when this graph is copied for another section.
        r.engine = chain_multiband<&ChainBlocks::naturalDynamics>;
        r.shownWhen = nd_on;
        r.enabledWhen = more_bands_than_one<PARAM_NATURALDYNAMICS_Bands>;
    }),
    page_row(ID_SUBLEVEL_NATURALDYNAMICS_DETECTION, "Detection").depth(3),
    heading_row(ID_NATURALDYNAMICS_MAIN_BANDS_DETECTION, "Level detection").style(5).webThird(54).shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalDetectionFamily),
    page_row(ID_SUBLEVEL_NATURALDYNAMICS_TRADITIONAL, "Non-standard tweaks").depth(3),
    heading_row(ID_OPEN_NATURALDYNAMICS_TRADITIONAL, "Non-standard tweaks").style(5).webThird(54).shownWhen(nd_on),
    row_of(RowClass::Family, -1).family(&kNaturalTweaksFamily),
};

// ---- low level boost ----

// Legacy mode decides the ratio group's enabled sets.
void legacy_declared(ParSet& set, Param& item, int, int) {
    // The loaded value and the flag are independent: the flag follows the item's current value,
    // not the true set here. The row stands well above the ratio group, whose declareEnabled
    // conditions need the flag.
    static_cast<PBool&>(item).SetLoadedValue(true);
    set.build.SetFlag(kLegacy, get_current_bool_value(&item));
}
// The speed thresholds are shown against the speed they limit: 7500 / attack time and 1260 /
// release time, the times held at 0.003 and 0.0018 ms at least; 49 and above is "unlimited".
// The scale follows the time in passes 3 and 4 too.
template <int32_t Speed, float Numerator, float Minimum>
void speed_threshold_declared(ParSet& set, Param& item, int mode, int) {
    // The scale is the numerator divided by the time: an attack value of 750 gives 7500 / 750 =
    // 10, and halving the time doubles the scale. The minimum keeps a time of 0 from dividing by
    // zero and caps the scale at 7500 / 0.003 = 2,500,000. The lowest slider positions, 0.5 and
    // 0.3125, are well above it. Each time row must be declared before its threshold row, as its
    // value is read here.
    auto& f = static_cast<PFloat&>(item);
    f.SetDisplayScale(Numerator / std::max(current_float(set, Speed), Minimum));
    // The special value is needed once, at declaration; later passes only renew the scale. At 49
    // it lies just below the slider's end of 50, so the top of the range reads as unlimited.
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
}
void auto_gate_speed_declared(ParSet&, Param& item, int, int) {
    // The switch starts out disabled; llb_gate_speed_switch_enabled then decides in the later
    // passes.
    item.SetEnabled(false);
    static_cast<PBool&>(item).SetLoadedValue(false);
}
// The gate level starts at, and is kept by passes 3 and 4 at, no less than the gate stop.
void gate_declared(ParSet& set, Param& item, int mode, int number) {
    // The special value is set once, but the lower bound is applied in each mode the hook runs in,
    // as the gate stop can change later. The stop row comes before this one and has the same off
    // limit. Against the reference of 32768, 0.3 is about -101 dB. If the stop is at 3276.8 (-20
    // dB), a gate level of -30 dB is raised to -20 dB.
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetLowSpecialValue(kOff, 0.3f);
    llb_gate_raised(set, item, mode, number);
}
// Only the starting state: the row also has llb_gate_speed_available, which decides about it in
// the later passes.
void unavailable(ParSet&, Param& item, int, int) { item.SetAvailable(false); }
void side_chain_list_declared(ParSet& set, Param& item, int, int) {
    // Runs at declaration and in passes 3 and 4, because the answer changes when the user switches
    // between the drawn curve and the parametric equalizer.
    include_curve_unless_parametric(set, item, PARAM_Llb_peq);
}
void side_chain_heading_declared(ParSet& set, Param& item, int, int) {
    // The two identifiers differ only in their capitals. PARAM_Llb_peq_on is the switch for the
    // configurable side chain, PARAM_Llb_PEQ_on the list that chooses the kind of equalizer, where
    // 1 is the second of its two options. The heading needs both: with the side chain off, a list
    // that still stands at 1 must not enable it. Both rows are declared above the heading.
    item.SetEnabled(current_on(set, PARAM_Llb_peq_on) && current_int(set, PARAM_Llb_PEQ_on) == 1);
}
// Sets the loaded value alone and leaves the current value of the switch as it is.
void side_chain_legacy_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
void side_chain_change_report(ParSet& set, Param&, int, int) {
    // Hooked to the last parametric row, so by the time it runs the pass has been through the
    // items it compares. The first list names single items; the second gives the first identifier
    // of each repeated row, and 6 is the number of bands counted up from there. It has to match
    // the repeat(6) of those rows, or changes in the extra bands would go unreported.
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
// One byte above the switch, so a word of 0x0001 is switch on and 0x0101 is both on. This relies
// on the low byte coming first in memory. Both rows have to keep FieldWidth::Byte: a wider write
// through either address would also overwrite its neighbours.
void* llb_difference(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).llbBand.ints[0]) + 1; }


// Each time row comes before its speed threshold, the gate stop before the gate, and the legacy
// switch before the ratio group, since hooks and conditions read the earlier items. The six
// equalizer bands use repeat and not a family. In the engine's record their gains take gains[0] to
// gains[5], while the LF and HF gains are at 10 and 11 and their Q values at group[0] and
// group[1]. The list, the legacy switch and the band rows carry llb_bands_published, because they
// change data that is read as one whole; a new row on that record needs it too.
constexpr SectionRow kLowLevelBoostRows[] = {
    page_row(ID_SUBLEVEL_LLB, "Low Level Boost").depth(2).title("Low Level Boost").in(kLowLevelBoost),
    heading_row(ID_OPEN_SINGLE_GEN2_LLB, "General").shownWhen(shown_is<PARAM_Llb_on>),
    switch_row(PARAM_Llb_on, "LLBEnab", "Enabled", "Low Level Boost|%s").style(1)
        .field(llb_on, FieldWidth::Byte).shownWhen(gate_at<20>),
    heading_row(ID_OPEN_LLB_METERBAR, "LLB").post(kPostEnabledFollowsShown).shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_MORE_RELEASE, "More release settings").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_RATIO3, "Behavior").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_MORE_COMPATIBILITY, "Compatibility settings").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_MORE_BEHAVIOR, "More behavior settings").shownWhen(llb_is_on),
    switch_row(PARAM_Llb_diff, "LLBDiff", "Difference", "Difference|%s")
        .field(llb_difference, FieldWidth::Byte).post(kPostEnabledFollowsShown)
        .shownWhen(on_with_hear<PARAM_Llb_on>),
    switch_row(PARAM_Llb_hear, "LLBHear", "Hear", "Hear|%s")
        .field(settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, kHearLowLevelBoost>)
        .post(kPostHear).shownWhen(hear_allowed),
    row_of(RowClass::DisplayTwo, ID_Llb_OutBar).secondAt(meter_record<kLlbMeter, true>).meter(1, 24, 0, 6, 1)
        .color(29).shortText("").extra(4).fieldAt(meter_record<kLlbMeter, false>).init(InitSource::Constant)
        .post(kPostTrackBypass).shownWhen(llb_is_on),
    row_of(RowClass::DisplayDbs, PARAM_LLB_Display_DBS).meter(1, 24, 0, 6, 1).post(kPostTrackBypass)
        .shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_SPEEDS, "Levels").shownWhen(llb_is_on),
    db_row(PARAM_Llb_threshold_stop, "LLBThre", "Threshold stop level", "Boost audio below|%+.1f dB").decimals(1)
        .range(512, 16384, 524288).curve(5).ref(32768).field(llb_record::field<&Compressor2Settings::threshold_stop>)
        .shownWhen(llb_is_on),
    db_row(PARAM_Llb_threshold_max_boost, "LLBMax", "Boost audio max gain", "Max boost|%+.1f dB").decimals(1)
        .range(1, 16, 96).times(100).field(llb_record::field<&Compressor2Settings::threshold_max_boost>)
        .shownWhen(llb_is_on),
    db_row(PARAM_Llb_jump_protection_threshold, "LLBJPT", "Jump protection threshold",
           "Sudden jump protection threshold|%+.1f dB")
        .decimals(1).range(1, 8, 96).times(100).field(llb_record::field<&Compressor2Settings::jump_protection_threshold>)
        .shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_SPEEDUP, "Compatibility").shownWhen(llb_is_on),
    switch_row(PARAM_LLB_no_symmetry, "LLBNSym", "Legacy mode", "Legacy mode|%s")
        .field(llb_record::field<&Compressor2Settings::no_symmetry>).shownWhen(llb_is_on).deprecated()
        .hook(legacy_declared, kDeclareOnly),
    switch_row(PARAM_LLB_symmetric_release_threshold_autopow2, "LLBSRTA", "Fix symmetry behavior",
               "Legacy relative release distance|%s", "Legacy rel release dist|%s", "Legacy rrd|%s").flag(true)
        .field(llb_record::field<&Compressor2Settings::symmetric_release_threshold_autopow2>).shownWhen(llb_is_on)
        .deprecated().hook(switch_loaded_at<false>, kDeclareOnly),
    heading_row(ID_OPEN_LLB_ATTACK, "Attack").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_ATTACKRELEASE, "Speeds").shownWhen(llb_is_on),
    float_row(PARAM_Llb_downspeed, "LLBDwn", "Attack (time to drop 86%% in ms)", "Attack time|%.1f$ ms")
        .decimals(0x11FFFFFF).range(0.5, 5000, 10000).curve(3).field(llb_band_record::field<&BandRecord::downspeed>)
        .shownWhen(llb_is_on).hook(display_scale<0.25f>, kDeclareOnly),
    float_row(PARAM_Llb_attackSpeedThreshold, "LLBAThre", "Max Attack Speed", "Max attack speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5).field(llb_record::field<&Compressor2Settings::attackSpeedThreshold>)
        .shownWhen(llb_is_on).hook(speed_threshold_declared<PARAM_Llb_downspeed, 7500.0f, 0.003f>, kDeclareAnd34),
    heading_row(ID_OPEN_LLB_RELEASE, "Release").shownWhen(llb_is_on),
    float_row(PARAM_Llb_upspeed, "LLBUps", "Release (time to rise 10 dB in ms)", "Release time|%.1f$ ms")
        .decimals(0x11FFFFFF).range(0.3125, 5000, 1000000).curve(8).field(llb_band_record::field<&BandRecord::upspeed>)
        .shownWhen(llb_is_on).hook(display_scale<0.4f>, kDeclareOnly),
    float_row(PARAM_Llb_releaseSpeedThreshold, "LLBRThre", "Max Release Speed", "Max release speed|%.3f dB/s",
              "Max Rel Speed|%.3f dB/s")
        .decimals(1).range(0.0001, 50, 32768).curve(5).field(llb_record::field<&Compressor2Settings::releaseSpeedThreshold>)
        .shownWhen(llb_is_on).hook(speed_threshold_declared<PARAM_Llb_upspeed, 1260.0f, 0.0018f>, kDeclareAnd34),
    float_row(PARAM_Llb_nonlinearRelease, "LLBNonL", "Exponential Release", "Exponential Release|%.0f %%")
        .times(100).field(llb_record::field<&Compressor2Settings::nonlinearRelease>).shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_GATE, "Release gate").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_GATE_SPEED, "More release gate settings").shownWhen(llb_is_on),
    switch_row(PARAM_Llb_max_gate_speed, "LLBGSpM", "Release Gate Speed follow RMS", "Auto gate speed|%s",
               "Auto speed|%s", "Auto|%s")
        .field(llb_record::field<&Compressor2Settings::max_gate_speed>).shownWhen(llb_gate_speed_switch_shown)
        .enabledWhen(llb_gate_speed_switch_enabled).hook(auto_gate_speed_declared, kDeclareOnly),
    db_row(PARAM_Llb_gate_threshold_hard, "LLBGStp", "Release Gate Stop", "Gate freeze|%+.1f dB").decimals(1)
        .range(0, 32768, 33554432).curve(5).ref(32768).field(llb_record::field<&Compressor2Settings::gate_threshold_hard>)
        .shownWhen(llb_is_on).hook(low_special<kOff, 0.3f>, kDeclareOnly),
    db_row(PARAM_Llb_gate, "LLBGat", "Gate level", "Gate slowdown|%+.1f dB").decimals(1).range(0, 32768, 33554432)
        .curve(5).ref(32768).field(llb_band_record::field<&BandRecord::gate>).shownWhen(llb_is_on)
        .hook(gate_declared, kDeclareAnd34),
    float_row(PARAM_Llb_gate_speed, "LLBGSpd", "Release Gate Speed", "Gate speed|x %.1f", "Speed|x %.1f")
        .decimals(1).range(1, 20, 100).field(llb_record::field<&Compressor2Settings::gate_speed>)
        .shownWhen(llb_gate_speed_shown).availableWhen(llb_gate_speed_available).hook(unavailable, kDeclareOnly),
    heading_row(ID_OPEN_LLB_FEEDBACK, "Detection").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_OTHER, "Other settings"),
    heading_row(ID_OPEN_LLB_SIDECHAIN2, "Side chain settings"),
    switch_row(PARAM_Llb_itu1770_bass, "LLBB177B", "ITU-BS.1770 Bass", "ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s",
               "ITU Bass|%s")
        .field(llb_band_record::field<&BandRecord::itu1770_bass>).shownWhen(llb_is_on),
    switch_row(PARAM_Llb_itu1770_head, "LLBB177H", "ITU-BS.1770 Head", "ITU-BS.1770 Head|%s", "ITU1770 Head|%s",
               "ITU Head|%s")
        .field(llb_band_record::field<&BandRecord::itu1770_head>).shownWhen(llb_is_on),
    float_row(PARAM_Llb_lookahead, "LLBhead", "Lookahead (ms)", "Lookahead|%.1f ms").decimals(1).range(0, 20, 100)
        .field(llb_record::field<&Compressor2Settings::lookahead>).shownWhen(llb_is_on),
    int_row(PARAM_Llb_rms_size, "LLBRMSsi", "RMS size (ms)", "RMS size|%d ms").range(0, 40, 500)
        .field(llb_record::field<&Compressor2Settings::rms_size>, FieldWidth::Int32).shownWhen(llb_is_on).clamp(),
    heading_row(ID_OPEN_LLB_RATIO, "Behavior").shownWhen(llb_is_on),
    heading_row(ID_OPEN_LLB_RATIO4, "Ratio").shownWhen(llb_is_on),
    db_row(PARAM_Llb_max_release_speedup, "LLBMRS", "Symmetry: Relative release distance",
           "Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)")
        .decimals(1).times(100).field(llb_record::field<&Compressor2Settings::max_release_speedup>)
        .shownWhen(llb_not_legacy_shown).enabledWhen(llb_not_legacy).declareEnabled(not_legacy_mode),
    rev_row(PARAM_Llb_ratio, "LLBRat", "Ratio", "Ratio|%.1f$ : 1").decimals(0x11000000).range(1, 1000, 10000)
        .curve(5).field(llb_band_record::field<&BandRecord::ratio>).shownWhen(llb_is_on)
        .hook(high_special<kInfinite, 1000.0f>, kDeclareOnly),
    float_row(PARAM_Llb_covfefe, "LLBovfef", "RMS^2 release compensation", "Big release acceleration|%.2f",
              "Big rel acc|%.2f", "Accel|%.2f")
        .decimals(2).range(0, 3, 10).field(llb_record::field<&Compressor2Settings::covfefe>).shownWhen(llb_legacy_shown)
        .enabledWhen(llb_legacy).declareEnabled(legacy_mode),
    float_row(PARAM_Llb_rms_allow_fast_s_db_band0, "LLBAS", "RMS^2 attack slowdown above",
              "Sudden attack slowdown threshold|%.1f dB")
        .decimals(1).range(0, 48, 96).field(llb_record::field<&Compressor2Settings::rms_allow_fast_s_db_band0>)
        .shownWhen(llb_legacy_shown).enabledWhen(llb_legacy).declareEnabled(legacy_mode),
    float_row(PARAM_Llb_window, "LLBWin", "Window", "Window|%.1f dB").decimals(1).range(0, 12, 20)
        .field(settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::Llb_window>).shownWhen(llb_is_on)
        .hook(low_special<kOff, 0.0f>, kDeclareOnly),
    float_row(PARAM_Llb_channel_linking, "LLBhLi", "Channel linking", "Channel linking|%.1f dB", "Linking|%.1f dB")
        .decimals(1).range(0, 32, 100).field(llb_record::field<&Compressor2Settings::channel_linking>).shownWhen(llb_is_on)
        .hook(high_special<kNone, 32.0f>, kDeclareOnly),
    float_row(PARAM_Llb_lowpass_filter_start, "LLBPFS", "Lowpass Filter frequency", "Lowpass below|%.0f")
        .decimals(-1).range(10, 24000, 65536).curve(2).field(llb_record::field<&Compressor2Settings::lowpass_filter_start>)
        .shownWhen(llb_is_on),
    page_row(ID_SUBLEVEL_LLB_SIDECHAIN, "Side chain").depth(3),
    item_row(RowClass::Peq, PARAM_Llb_peq, "LLBPEQ", "PEQ", "PEQ|").source(llb_band_record::field<&BandRecord::peq>)
        .post(kPostTrackBypass).shownWhen(on_is<PARAM_Llb_peq_on>)
        .hook(llb_curve_taken_up, walk_mode_bit(kWalkStore)),
    heading_row(ID_OPEN_LLB_SIDECHAIN, "Side chain").style(4).shownWhen(llb_is_on),
    switch_row(PARAM_Llb_peq_on, "LLBPeqOn", "Peq On", "Configurable sidechain|%s", "PEQ|%s").style(1)
        .field(llb_band_record::field<&BandRecord::peq_on>).shownWhen(llb_is_on),
    enum_row(PARAM_Llb_PEQ_on, "ELLOn", "Use parametric equalizer", "Parametric EQ|%s", "PEQ|%s").range(0, 1, 10)
        .options(kParametricOptions, 2).field(llb_peq_record::field<&PeqSettings::mode>).shownWhen(on_is<PARAM_Llb_peq_on>)
        .published(llb_bands_published).hook(side_chain_list_declared, kDeclareAnd34),
    heading_row(ID_Llb_PEQ, "Parametric settings").style(3).shownWhen(parametric_shown<PARAM_Llb_PEQ_on>)
        .enabledWhen(llb_side_chain_heading_enabled).hook(side_chain_heading_declared, kDeclareOnly),
    switch_row(PARAM_Llb_PEQ_legacy, "ELLLega", "Legacy parametric equalizer", "Legacy PEQ (broken)|%s")
        .field(llb_peq_record::field<&PeqSettings::legacy>).post(kPostEnabledFollowsShown)
        .shownWhen(parametric_shown<PARAM_Llb_PEQ_on>).deprecated().published(llb_bands_published)
        .hook(side_chain_legacy_declared, kDeclareOnly),
    // The six parametric bands: one loop over n = 1 to 6 (identifiers 5021 + n, 5031 + n, 5041 + n).
    float_row(PARAM_Llb_PEQ_Gain_0, "SLPGain%d", "Parametric equalizer gain %d", "Gain|%.1f dB").decimals(1)
        .range(-12, 12, 100).field(llb_peq_record::field<&PeqSettings::gains>).fixedLabels().repeat(6)
        .engineStep(sizeof(float)).shownWhen(parametric_shown<PARAM_Llb_PEQ_on>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Frequency_0, "SLPFrq%d", "Parametric equalizer frequency %d", "Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(llb_peq_record::field<&PeqSettings::frequencies>)
        .fixedLabels().repeat(6).engineStep(sizeof(float))
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Q_0, "SLPQ%d", "Parametric equalizer Q %d", "Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(llb_peq_record::field<&PeqSettings::q>).fixedLabels().repeat(6).engineStep(sizeof(float))
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_0>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Gain_LF, "SLLGain", "Parametric equalizer LF gain", "LF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100).field(llb_peq_record::field<&PeqSettings::gains, 10>)
        .shownWhen(parametric_shown<PARAM_Llb_PEQ_on>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Frequency_LF, "SLLFrq", "Parametric equalizer LF frequency", "LF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(llb_peq_record::field<&PeqSettings::lowFrequency>)
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_LF>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Q_LF, "SLLQ", "Parametric equalizer LF Q", "LF Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(llb_peq_record::field<&PeqSettings::group>)
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_LF>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Gain_HF, "SLHGain", "Parametric equalizer HF gain", "HF Gain|%.2f dB").decimals(2)
        .range(-12, 12, 100).field(llb_peq_record::field<&PeqSettings::gains, 11>)
        .shownWhen(parametric_shown<PARAM_Llb_PEQ_on>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Frequency_HF, "SLHFrq", "Parametric equalizer HF frequency", "HF Frequency|%.0f Hz")
        .decimals(-1).range(10, 24000, 100000).curve(2).field(llb_peq_record::field<&PeqSettings::highFrequency>)
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_HF>).published(llb_bands_published),
    float_row(PARAM_Llb_PEQ_Q_HF, "SLHQ", "Parametric equalizer HF Q", "HF Q|%.2f").decimals(2).range(0.125, 8, 100)
        .curve(2).field(llb_peq_record::field<&PeqSettings::group, 1>)
        .shownWhen(parametric_band_shown<PARAM_Llb_PEQ_on, PARAM_Llb_PEQ_Gain_HF>).published(llb_bands_published)
        .hook(side_chain_change_report, kDeclareAnd34),
};


// Identifiers, keys cut to 8 characters (with the counters expanded as declared) and saved
// (section, long name) pairs are unique over these tables; every Hear switch stays out of files.
constexpr RowSpan kBandSpans[] = {row_span(kAutoEqRows), row_span(kNaturalDynamicsRows), row_span(kLowLevelBoostRows)};
// Done by the compiler, so a clash stops the build instead of mixing up saved values. An example
// is a seven-letter prefix with a two-digit counter: "ABCDEFG%2d" is cut after the first counter
// position, which is a blank for bands 1 to 9, so all nine bands would end up with the same key. A
// new table in this file is covered only once it is added to kBandSpans.
static_assert(section_rows_sound(kBandSpans));

}  // namespace

// A const object at namespace scope has internal linkage unless it was declared extern before, so
// a table added here also needs such a declaration to be visible to other source files. The rows
// themselves stay private to this file and are reached through the table.
const SectionTable kAutoEqTable = section_table("auto EQ", kAutoEqRows);
const SectionTable kNaturalDynamicsTable = section_table("natural dynamics", kNaturalDynamicsRows);
// Belongs after the natural dynamics in the declaring order, as it has no depth 1 page of its own.
const SectionTable kLowLevelBoostTable = section_table("low level boost", kLowLevelBoostRows);
