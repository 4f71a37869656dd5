// The microphone chain's two compressors ("The ZIVO"): the multiband compressor (its section
// page, overview, the seven band pages and the bands page with the graph, nine bands each) and
// the wideband compressor. Bound to the records the chain's blocks run on:
//  - multiband: micMultiband (the section's own fields), a band's compressor record
//    compressors[k] and its band record bands[k] (the band's core values: speeds, threshold,
//    knee, band mix, limiter, detection type, ratio, gate level); the left and right slopes are
//    the section's perBand[k] and perBand[9 + k] as the block names them, the band speeds'
//    display factors its tiltGainA / tiltGainB and the shape factors a compressor's endPair;
//  - wideband: micSingleband3 and its band record micSingleband3Band (switch and Difference
//    switch in its first word, density and aggressiveness gains[0] and [1], drive gains[4]).
// A band's two records are read whole by the block: pass 4 brackets their stores behind the
// compressor record's sequence count, and the wideband compressor's behind its own.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "platform/published_record.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/microphone_rows.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kMultiband = section_record("Microphone - Multiband compressor");
const ParamNames kWideband = section_record("Microphone - Singleband Compressor");

constexpr int32_t kProcessing = 8;
constexpr int kBands = MultibandSection::kBands;

// The walk's latch of these pages: some band in use gates its release (set over the gate page).
constexpr uint32_t kBandGate = 1u << 8;

MultibandSection& mb(Common& c) { return sub(c).micMultiband; }
const MultibandSection* mb(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micMultiband : nullptr;
}

template <auto... P>
constexpr EngineFieldFn mic_multiband_field = engine_field<settings_part<&AudioSubchainSettings::micMultiband>, P...>;
template <auto... P>
constexpr EngineItemFn mic_band_field = record_field<settings_part<&AudioSubchainSettings::micMultiband>,
&MultibandSection::bands, P...>;
template <auto... P>
constexpr EngineItemFn mic_compressor_field = record_field<settings_part<&AudioSubchainSettings::micMultiband>,
&MultibandSection::compressors, P...>;
template <auto... P>
constexpr EngineFieldFn mic_singleband_field = engine_field<settings_part<&AudioSubchainSettings::micSingleband3>,
P...>;
template <auto... P>
constexpr EngineFieldFn mic_singleband_core_field = engine_field<settings_part<&AudioSubchainSettings::micSingleband3Band>,
P...>;
PublishedSequence* band_sequence(Common& c, int k) {
    Compressor2Settings* d = k >= 0 && k < kBands ? mb(c).compressors[k] : nullptr;
    return d ? &d->sequence : nullptr;
}
PublishedSequence* wideband_sequence(Common& c) { return &sub(c).micSingleband3.sequence; }
// The wideband compressor's switch and Difference switch: the first two bytes of its band
// record's first word.
void* wideband_on(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micSingleband3Band.ints[0]); }
void* wideband_difference(Common& c) { return reinterpret_cast<uint8_t*>(&sub(c).micSingleband3Band.ints[0]) + 1; }

// ---- conditions ----

bool on(ParSet& s, int32_t id) { return is_on(s.GetParam(id)); }
bool active(ParSet& s, int32_t id) {
    Param* p = s.GetParam(id);
    return p && p->enabled.load();
}
bool regular(ParSet& s, int32_t id) {
    auto* f = dynamic_cast<PFloat*>(s.GetParam(id));
    return f && f->IsRegularValue();
}
bool active_regular(ParSet& s, int32_t id) { return active(s, id) && regular(s, id); }
float value(ParSet& s, int32_t id) { return get_current_float_value(s.GetParam(id)); }
// The band of the item a walk is at (0 outside a family).
int band(ParSet& s) {
    const WalkStep* step = s.CurrentStep();
    return step ? step->number - 1 : 0;
}
// n: the number of bands in use.
int64_t bands(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_MULTIBAND3_MIC_Bands)); }

bool zivo(ParSet& s, Param&) { return on(s, PARAM_INPUT2_MODE_ZIVO); }
bool mb_on(ParSet& s) { return on(s, PARAM_MULTIBAND3_MIC_on); }
bool kMB(ParSet& s, Param&) { return mb_on(s); }
bool mb_hd(ParSet& s, Param&) { return microphone_hear_and_difference(s); }
template <int32_t Id>
bool active_of(ParSet& s, Param&) { return active(s, Id); }
bool flat_tops(ParSet& s) { return on(s, PARAM_MULTIBAND3_MIC_wavessquared); }
bool mb_not_flat_tops(ParSet& s, Param&) { return mb_on(s) && !flat_tops(s); }
bool flat_tops_on(ParSet& s, Param&) { return flat_tops(s); }
bool ffrn(ParSet& s, Param&) {
    return active(s, PARAM_MULTIBAND3_MIC_flat_frequency_response_new) &&
           value(s, PARAM_MULTIBAND3_MIC_flat_frequency_response_new) > 0.0f;
}
bool wide_gate_regular(ParSet& s) {
    return active_regular(s, PARAM_MULTIBAND3_MIC_gate_threshold_hard) || active_regular(s, PARAM_MULTIBAND3_MIC_gate);
}
bool gr(ParSet& s, Param&) { return wide_gate_regular(s); }
bool mb_coupled(ParSet& s, Param&) { return mb_on(s) && value(s, PARAM_MULTIBAND3_MIC_band_coupling) > 0.0f; }
template <int64_t Above>
bool mb_bands_above(ParSet& s, Param&) { return mb_on(s) && bands(s) > Above; }
bool band_used(ParSet& s, int k) { return k < bands(s); }
bool mb_band(ParSet& s, Param&) { return mb_on(s) && band_used(s, band(s)); }
bool mb_band_hd(ParSet& s, Param& i) { return mb_band(s, i) && microphone_hear_and_difference(s); }
bool mb_band_before_last(ParSet& s, Param&) { return mb_on(s) && band(s) < bands(s) - 1; }
bool mb_band_flat_tops(ParSet& s, Param& i) { return mb_band(s, i) && flat_tops(s); }
bool band_clips(ParSet& s, Param& i) {
    return mb_band(s, i) && active_regular(s, PARAM_MULTIBAND3_MIC_clip_band0 + band(s));
}
int64_t detection(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_MULTIBAND3_MIC_DetectionType_band0 + band(s))); }
bool rms_sized(ParSet& s, Param& i) {
    const int64_t t = detection(s);
    return mb_band(s, i) && (t == 5 || t == 6 || t == 9);
}
bool symmetric(int64_t t) { return t == 8 || t == 9 || t == 10; }
bool band_symmetric(ParSet& s, Param& i) { return mb_band(s, i) && symmetric(detection(s)); }
bool band_ratio_below_max(ParSet& s, Param& i) {
    const int k = band(s);
    return mb_band(s, i) && value(s, PARAM_MULTIBAND3_MIC_ratio_band0 + k) < value(s,
        PARAM_MULTIBAND3_MIC_ratio_band0_max + k);
}

bool sb_on(ParSet& s) { return on(s, PARAM_Singleband2_on_MIC); }
bool kSB(ParSet& s, Param&) { return sb_on(s); }
bool sb_hd(ParSet& s, Param&) { return sb_on(s) && microphone_hear_and_difference(s); }
bool sb_clips(ParSet& s, Param&) { return active_regular(s, PARAM_Singleband2_clip_MIC); }
bool legacy_limiter(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_Singleband3_legacy_limiter_MIC)) == 1; }
bool sb_clips_not_legacy(ParSet& s, Param& i) { return sb_clips(s, i) && !legacy_limiter(s); }
bool sb_gate_regular(ParSet& s, Param&) {
    return active_regular(s, PARAM_Singleband3_gate_threshold_hard_MIC) || active_regular(s,
        PARAM_Singleband2_gate_MIC);
}
bool sb_symmetric_now(ParSet& s) { return symmetric(get_current_int_value(s.GetParam(PARAM_Singleband2_DetectionType_MIC))); }
bool sb_symmetric(ParSet& s, Param&) { return sb_on(s) && sb_symmetric_now(s); }
bool sb_ratio_below_max(ParSet& s, Param&) {
    return sb_on(s) && value(s, PARAM_Singleband2_ratio_MIC) < value(s, PARAM_Singleband3_ratio_max_MIC);
}

// ---- hooks of the declaration and of every walk ----

// The floor rule, before pass 4's store reaches the engine: an item not above its floor item
// takes the floor's value, and in pass 4 the raised value is what the engine gets.
void raise_to(ParSet& set, Param& item, int32_t floorId,
    int mode) { microphone_raise_to_floor(set, item, floorId, mode); }

template <int32_t Id>
void enabled_when_on(ParSet& set, Param& item, int, int) { item.SetEnabled(on(set, Id)); }
void enabled_when_band(ParSet& set, Param& item, int, int number) { item.SetEnabled(band_used(set, number - 1)); }
template <int32_t Id>
void enabled_when_regular(ParSet& set, Param& item, int, int) { item.SetEnabled(regular(set, Id)); }

void heading_restyled(ParSet&, Param& item, int style) {
    item.webColumnWidth = 54;
    static_cast<PHr&>(item).SetStyle(style);
}
// The band pages' headings: the column count at the view level the registry keeps (-1).
template <int32_t Style>
void band_heading(ParSet& set, Param& item, int, int) { heading_restyled(set, item, Style); }

void hear_reset(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkLoad) static_cast<PBool&>(item).SetValue(false);
}
void flat_response_reset(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkLoad) static_cast<PFloat&>(item).SetValue(0.0f);
}
void band_count(ParSet& set, Param& item, int mode, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_MB3MICBANDS);
    if (mode == kWalkDeclare) set.build.SetBands(get_current_int_value(&item));
}
void flat_new(ParSet& set, Param& item, int,
    int) { item.SetEnabled(!get_current_bool_value(set.GetParam(PARAM_MULTIBAND3_MIC_wavessquared))); }
void wide_gate(ParSet& set, Param& item, int mode, int number) {
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_MULTIBAND3_MIC_gate_threshold_hard, mode);
}
void wide_gate_speed(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_MULTIBAND3_MIC_gate_threshold_hard) || regular(set, PARAM_MULTIBAND3_MIC_gate));
}
void band_item(ParSet& set, Param& item, int mode, int number) { enabled_when_band(set, item, mode, number); }

// The band speeds' display scales. T: the aggressiveness, 0.01 at least; A = 0.25 x the attack
// multiplier and R = (1 / T) x the release multiplier / 2.5, each 0.001 at least; single
// precision in this order.
float attack_scale(ParSet& set) {
    const float a = 0.25f * value(set, PARAM_MULTIBAND3_MIC_AttackMultiplier);
    return a < 0.001f ? 0.001f : a;
}
float release_scale(ParSet& set) {
    const float t = std::max(0.01f, value(set, PARAM_MULTIBAND3_MIC_TotalMultiplier));
    const float r = 1.0f / t * value(set, PARAM_MULTIBAND3_MIC_ReleaseMultiplier) / 2.5f;
    return r < 0.001f ? 0.001f : r;
}
void attack_time(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    static_cast<PFloat&>(item).SetDisplayScale(attack_scale(set));
}
void release_time(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    static_cast<PFloat&>(item).SetDisplayScale(release_scale(set));
}
// A maximum speed shows its value scaled by the band's time, the time held at a floor.
template <int32_t TimeBase, float Numerator, float Least>
void band_speed(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    float t = value(set, TimeBase + number - 1);
    if (!(t >= Least)) t = Least;
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    high_special<kUnlimited, 49.0f>(set, item, mode, number);
}
// The shapes' display factors, which the engine keeps per band.
template <int Which>
void band_shape(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    const MultibandSection* s = mb(set);
    const Compressor2Settings* d = s ? s->compressors[number - 1] : nullptr;
    if (d) static_cast<PFloat&>(item).SetDisplayScale(PublishedAccess::Load(d->endPair[Which]));
}
template <bool Density>
void band_level_scaled(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    const MultibandSection* s = mb(set);
    if (s)
        static_cast<PFloat&>(item).SetDisplayScale(
            PublishedAccess::Load(Density ? s->tiltGainA[number - 1] : s->tiltGainB[number - 1]));
}

// The gate page: a band's gate speed is enabled while the band is in use (the behaviour page's
// end decides again); its freeze and slowdown collect whether a band in use gates.
void band_gate_speed(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    if (number == 1) set.walkLatches &= ~kBandGate;
}
void note_band_gate(ParSet& set, Param& item, int number) {
    if (band_used(set, number - 1) && static_cast<PFloat&>(item).IsRegularValue()) set.walkLatches |= kBandGate;
}
void band_freeze(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    low_special<kOff, 0.3f>(set, item, mode, number);
    note_band_gate(set, item, number);
}
void band_slowdown(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0 + number - 1, mode);
    note_band_gate(set, item, number);
}
template <const char* Name, float Value>
void band_low_special(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    low_special<Name, Value>(set, item, mode, number);
}
template <const char* Name, float Value>
void band_high_special(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    high_special<Name, Value>(set, item, mode, number);
}
// After the behaviour page's last item: a band's gate speed stays enabled only while some band
// in use gates its release.
void behaviour_end(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    if (number != kBands) return;
    const bool gate = (set.walkLatches & kBandGate) != 0;
    for (int k = 0; k < kBands; ++k)
        if (Param* p = set.FindDeclared(PARAM_MULTIBAND3_MIC_gate_speed_band0 + k)) p->SetEnabled(band_used(set, k) && gate);
}

// A band's frequency counts in files and presets. Pass 1 keeps the frequencies in order when one
// changed: not below the band before, not above the next band in use; the adjustment is no
// user change of its own.
void band_frequency(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    if (mode == kWalkDeclare) item.SetIncluded(true);
    if (mode != kWalkChanges) return;
    const bool changed = item.TakeChanged(30);
    const bool stateChanged = item.TakeStateChanged(30);
    if (!changed && !stateChanged) return;
    const int k = number - 1;
    auto& f = static_cast<PFloat&>(item);
    if (k > 0) raise_to(set, item, PARAM_MULTIBAND3_MIC_Freq_band0 + k - 1, mode);
    if (k < bands(set) - 1) {
        const float next = value(set, PARAM_MULTIBAND3_MIC_Freq_band0 + k + 1);
        if (!(f.GetValue(kValueCurrent) < next)) f.SetValue(next);
    }
    item.TakeChanged(30);
}
// A band's frequency text: the frequency in whole hertz, made when declared and by passes 4 and 5
// after the frequency's store or load.
constexpr char kHzFormat[] = "%.0f Hz";
void band_label(ParSet& set, Param& item, int mode, int number) {
    band_item(set, item, mode, number);
    if (mode != kWalkDeclare && mode != kWalkStore && mode != kWalkLoad) return;
    const float f = value(set, PARAM_MULTIBAND3_MIC_Freq_band0 + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat(kHzFormat, &f));
}
void band_right_slope(ParSet& set, Param& item, int, int number) {
    item.SetEnabled(number - 1 < bands(set) - 1);
}
void band_flat_top(ParSet& set, Param& item, int, int number) {
    item.SetEnabled(band_used(set, number - 1) && get_current_bool_value(set.GetParam(PARAM_MULTIBAND3_MIC_wavessquared)));
}
void graph_enabled(ParSet& set, Param& item, int, int) { item.SetEnabled(bands(set) > 1); }

// The wideband compressor.
void sb_gate(ParSet& set, Param& item, int mode, int number) {
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_Singleband3_gate_threshold_hard_MIC, mode);
}
void sb_gate_speed(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_Singleband3_gate_threshold_hard_MIC) || regular(set, PARAM_Singleband2_gate_MIC));
}
void sb_limit_follower(ParSet& set, Param& item, int,
    int) { item.SetEnabled(regular(set, PARAM_Singleband2_clip_MIC)); }
void sb_limit_right(ParSet& set, Param& item, int mode, int) {
    item.SetEnabled(mode != kWalkDeclare && !legacy_limiter(set));
}
void sb_release_time(ParSet& set, Param& item, int, int) {
    const float a = std::max(0.01f, value(set, PARAM_Singleband2_TotalMultiplier_MIC));
    static_cast<PFloat&>(item).SetDisplayScale(1.0f / a / 2.5f);
}
template <int32_t Time, float Numerator, float Least>
void sb_speed(ParSet& set, Param& item, int mode, int number) {
    float t = value(set, Time);
    if (!(t >= Least)) t = Least;
    static_cast<PFloat&>(item).SetDisplayScale(Numerator / t);
    high_special<kUnlimited, 49.0f>(set, item, mode, number);
}
template <int Which>
void sb_shape(ParSet& set, Param& item, int, int) {
    Common* e = set.GetEngine();
    if (e && e->settings)
        static_cast<PFloat&>(item).SetDisplayScale(PublishedAccess::Load(e->settings->micSingleband3.endPair[Which]));
    item.webWidth = set.level == 4 ? 50 : 100;
}
void sb_symmetry(ParSet& set, Param& item, int, int) { item.SetEnabled(sb_symmetric_now(set)); }

const EnumOption kLimitTypes[] = {
    {2, "2", "Follow RMS/Ratio of Compressor"}, {0, "0", "Normal (infinite ratio)"}, {1, "1", "Legacy"}};

constexpr char kBandMeter[] = "ID_MULTIBAND3_MIC_OutBar_band0";
constexpr char kWidebandMeter[] = "ID_Singleband2_OutBar_MIC";

// Every row: offered with the chain, its rights level and category, its shown condition.
// A band row: class, identifier, key, long name and the value labels as they stand.
// The band records are read whole behind the compressor record's count.
constexpr RowPayload kGateColumns = {.decimals = 1, .minimum = 0, .maximum = 32768, .resolution = 33554432, .curve = 5,
    .reference = 32768};
constexpr RowPayload kLimitColumns = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432,
    .curve = 5, .reference = 32768};
constexpr RowPayload kRatioColumns = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000,
    .curve = 5};
constexpr RowPayload kShapeColumns = {.decimals = 0, .minimum = 0.25, .maximum = 500, .resolution = 16384, .curve = 8};
constexpr RowPayload kSpeedColumns = {.decimals = 1, .minimum = 0.0001, .maximum = 50, .resolution = 32768, .curve = 5};
// Times: decimals -1 in the third rounding mode.
constexpr int32_t kTimeDecimals = 0x12000000 - 1;

// ---- multiband: the overview, band by band ----
constexpr SectionRow kOverviewRows[] = {
    {.cls = RowClass::DisplayTwo, .id = ID_MULTIBAND3_MIC_OutBar_band0,
     .payload = {.secondAt = meter_record<kBandMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kBandMeter, false>, .post = kPostTrackBypass, .webWidth = 65,
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_item, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_monitor_band0, .key = "bMbMon%2d", .name = "Monitor",
     .labels = {"Monitor|%s", "Mon|%s", "M|%s"}, .fixedLabels = true,
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = mic_multiband_field<&MultibandSection::monitor>,
     .engineStep = sizeof(uint8_t), .post = kPostNotSaved, .webWidth = 35, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band_hd, .hook = band_item,
     .hookModes = kDeclareAndAllPasses},
};
constexpr RowFamily kOverviewFamily = row_family(kOverviewRows, kBands);

constexpr SectionRow kAttackRows[] = {
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_downspeed_band0, .key = "bSi2Dw%02d",
     .name = "Attack (time to drop 86% in ms) band %d", .labels = {"Attack time|%.1f$ ms"}, .fixedLabels = true,
     .payload = {.decimals = kTimeDecimals, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 2},
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::downspeed>, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band, .hook = attack_time,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0, .key = "bMMAT%2d",
     .name = "Max Attack Speed band %d", .labels = {"Max attack speed|%.3f dB/s"}, .fixedLabels = true,
     .payload = kSpeedColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::attackSpeedThreshold>, .exists = microphone_chain_offered,
     .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band,
     .hook = (band_speed<PARAM_MULTIBAND3_MIC_downspeed_band0, 3000.0f, 0.003f>), .hookModes = kDeclareAndAllPasses,
     .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_attackResistance_band0, .key = "bMMNSA%2d",
     .name = "Attack Shape band %d", .labels = {"Attack Shape|%4.1f", "Shape|%4.1f"}, .fixedLabels = true,
     .payload = kShapeColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::attackResistance>, .exists = microphone_chain_offered,
     .requiredLevel = 3, .category = kProcessing, .shownWhen = mb_band, .hook = band_shape<0>,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kAttackFamily = row_family(kAttackRows, kBands);

constexpr SectionRow kReleaseRows[] = {
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_upspeed_band0, .key = "MMUps%2d",
     .name = "Release (time to rise 10 dB in ms) band %d", .labels = {"Release time|%.1f$ ms"}, .fixedLabels = true,
     .payload = {.decimals = kTimeDecimals, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::upspeed>, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band, .hook = release_time,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_releaseSpeedThreshold_band0, .key = "MMRTh%2d",
     .name = "Max Release Speed band %d", .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .fixedLabels = true,
     .payload = kSpeedColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::releaseSpeedThreshold>, .exists = microphone_chain_offered,
     .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band,
     .hook = (band_speed<PARAM_MULTIBAND3_MIC_upspeed_band0, 1260.0f, 0.0018f>), .hookModes = kDeclareAndAllPasses,
     .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_releaseResistance_band0, .key = "bMMNR%2d",
     .name = "Release Shape band %d", .labels = {"Release Shape|%4.1f", "Shape|%4.1f"}, .fixedLabels = true,
     .payload = kShapeColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::releaseResistance>, .exists = microphone_chain_offered,
     .requiredLevel = 3, .category = kProcessing, .shownWhen = mb_band, .hook = band_shape<1>,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_nonlinearRelease_band0, .key = "bMMRNL%2d",
     .name = "Exponential Release band %d", .labels = {"Exponential Release|%.0f %%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::nonlinearRelease>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kReleaseFamily = row_family(kReleaseRows, kBands);

constexpr SectionRow kGateRows[] = {
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_gate_speed_band0, .key = "bMMGSp%2d",
     .name = "Release Gate Speed band %d", .labels = {"Gate speed|x %.1f", "Speed|x %.1f"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100}, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::gate_speed>, .exists = microphone_chain_offered,
     .requiredLevel = 3, .category = kProcessing, .shownWhen = mb_band, .hook = band_gate_speed,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0, .key = "bMMGSt%2d",
     .name = "Release Gate Stop band %d", .labels = {"Gate freeze|%+.1f dB"}, .fixedLabels = true,
     .payload = kGateColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::gate_threshold_hard>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band, .hook = band_freeze,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0, .key = "bMMGSl%2d",
     .name = "Release Gate Slowdown band %d", .labels = {"Gate slowdown|%+.1f dB"}, .fixedLabels = true,
     .payload = kGateColumns, .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::gate>,
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_slowdown, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kGateFamily = row_family(kGateRows, kBands);

constexpr SectionRow kLevelRows[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_DensityDrive_band0, .key = "bMbMDD%2d",
     .name = "Density drive band %d", .labels = {"Density|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 1024, .curve = 2.5},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::DensityDrive>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_level_scaled<true>, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_threshold_band0, .key = "bMbMTh%2d",
     .name = "Threshold level band %d", .labels = {"Threshold|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 1024, .maximum = 65536, .resolution = 524288, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::threshold>, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_threshold_stop_band0, .key = "MbMST%2d",
     .name = "Relative stop threshold level band %d",
     .labels = {"Relative stop threshold|%.1f dB", "Relative stop|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 131072, .resolution = 16, .curve = 5, .reference = 32768},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::threshold_stop>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band,
     .hook = (band_high_special<kOff, 130072.0f>), .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_knee_band0, .key = "bMbKn%2d", .name = "Knee band %d",
     .labels = {"Knee|%.1f dB", "Knee|%.1f"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engineAt = mic_band_field<&BandRecord::knee>, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = mb_band, .hook = band_item, .hookModes = kDeclareAndAllPasses,
     .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_amplification_out_band0, .key = "bMbMAO%2d",
     .name = "Output Level band %d", .labels = {"Band mix|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::amplification_out>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_level_scaled<false>, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kLevelFamily = row_family(kLevelRows, kBands);

constexpr SectionRow kLimitRows[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_clip_band0, .key = "bMbMLi%2d", .name = "Limit level band %d",
     .labels = {"Limiter|%+.1f dB"}, .fixedLabels = true, .payload = kLimitColumns,
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::clip>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band, .hook = (band_high_special<kOff, 2050000.0f>),
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_limit_speed_band0, .key = "bMMLTI%2d",
     .name = "Limit speed band %d", .labels = {"Limit time|%.1f$ ms"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 50, .resolution = 1000, .curve = 2},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::limit_speed>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = band_clips,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_limit_before_compress_band0, .key = "bMMLBC%2d",
     .name = "Limit before compress band %d", .labels = {"Limit before compress|%s", "Before compress|%s", "Before|%s"},
     .fixedLabels = true,
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engineAt = mic_band_field<&BandRecord::limit_before_compress>, .exists = microphone_chain_offered,
     .requiredLevel = 2, .category = kProcessing, .shownWhen = band_clips, .hook = band_item,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_clip_instead_band0, .key = "bMMCLP%2d",
     .name = "Clip level band %d", .labels = {"Clipper|%+.1f dB"}, .fixedLabels = true,
     .payload = kLimitColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::clip_instead>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band, .hook = (band_high_special<kOff, 2050000.0f>),
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kLimitFamily = row_family(kLimitRows, kBands);

constexpr SectionRow kDetectionRows[] = {
    {.cls = RowClass::Enum, .id = PARAM_MULTIBAND3_MIC_DetectionType_band0, .key = "bMbMDe%2d",
     .name = "Detection type band %d", .labels = {"Detection type|%s", "Detection|%s", "Det|%s"}, .fixedLabels = true,
     .payload = {.resolution = 20, .flag = false, .options = kDetectionTypes, .optionCount = 7, .enumType = 12},
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::DetectionType>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Int, .id = PARAM_MULTIBAND3_MIC_rms_size_band0, .key = "bMMRS%2d",
     .name = "RMS size (ms) band %d", .labels = {"RMS size|%d ms"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 40, .resolution = 500}, .init = InitSource::Engine,
     .width = FieldWidth::Int32, .engineAt = mic_compressor_field<&Compressor2Settings::rms_size>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = rms_sized,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_lookahead_band0, .key = "bMMAh%2d",
     .name = "Lookahead (ms) band %d", .labels = {"Lookahead|%.1f ms"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 100}, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::lookahead>, .exists = microphone_chain_offered,
     .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band, .hook = band_item,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kDetectionFamily = row_family(kDetectionRows, kBands);

constexpr SectionRow kBehaviourRows[] = {
    {.cls = RowClass::FloatRev, .id = PARAM_MULTIBAND3_MIC_ratio_band0, .key = "bMbMRa%2d", .name = "Ratio band %d",
     .labels = {"Ratio|%.1f$ : 1"}, .fixedLabels = true, .payload = kRatioColumns,
     .init = InitSource::Engine, .engineAt = mic_band_field<&BandRecord::ratio>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band, .hook = (band_high_special<kInfinite, 1000.0f>),
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatRev, .id = PARAM_MULTIBAND3_MIC_ratio_band0_max, .key = "bMbMRM%2d",
     .name = "Ratio max band %d", .labels = {"Max Ratio|%.1f : 1"}, .fixedLabels = true,
     .payload = kRatioColumns, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::ratio_max>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band, .hook = (band_high_special<kInfinite, 1000.0f>),
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_ratio_band0_max_at, .key = "bMbMM%2d",
     .name = "Ratio max position band %d", .labels = {"Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB"},
     .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96}, .init = InitSource::Engine,
     .engineAt = mic_compressor_field<&Compressor2Settings::ratio_max_at>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = band_ratio_below_max, .hook = band_item,
     .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_max_release_speedup_band0, .key = "bMbMRS%2d",
     .name = "Symmetry: Relative release distance band %d",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::max_release_speedup>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = band_symmetric,
     .hook = band_item, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    // The band presets hold a window of 100, beyond the item's range: the items start "off".
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_window_band0, .key = "bMbMWi%2d", .name = "Window band %d",
     .labels = {"Window|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20}, .initValue = 0,
     .engineAt = mic_compressor_field<&Compressor2Settings::window>, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = mb_band,
     .hook = (band_low_special<kOff, 0.0f>), .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_lowpass_filter_start_band0, .key = "bMMLPF%2d",
     .name = "Lowpass Filter frequency band %d", .labels = {"Lowpass below|%.0f"}, .fixedLabels = true,
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 65536, .curve = 2},
     .init = InitSource::Engine, .engineAt = mic_compressor_field<&Compressor2Settings::lowpass_filter_start>,
     .exists = microphone_chain_offered, .requiredLevel = 4, .category = kProcessing, .shownWhen = mb_band,
     .hook = behaviour_end, .hookModes = kDeclareAndAllPasses, .publishedAt = band_sequence},
};
constexpr RowFamily kBehaviourFamily = row_family(kBehaviourRows, kBands);

// The bands page: band 1 has no left slope, band 9 no right slope. A slope's labels name the
// neighbouring band.
constexpr SectionRow kBandRows[] = {
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_Freq_band0, .key = "bMbMFr%02d",
     .name = "Center frequency band %d", .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true,
     .payload = {.decimals = -1, .minimum = 0, .maximum = 24000, .resolution = 44100, .curve = -3},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::Freq_band>,
     .engineStep = sizeof(float), .webWidth = 120, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = mb_band, .hook = band_frequency, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::TextDisplay, .id = ID_MULTIBAND3_MIC_Label_band0, .labels = {"%s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, .exists = microphone_chain_offered,
     .requiredLevel = 100, .category = kProcessing, .shownWhen = mb_band, .hook = band_label,
     .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_steepness_left_band1 - 1, .key = "bMbMSt%2d",
     .name = "Steepness left band %d", .labels = {"Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct"},
     .firstK = 1, .labelBase = 0, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::perBand>,
     .engineStep = sizeof(float), .webWidth = 90, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = mb_band, .hook = band_item, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_steepness_right_band0, .key = "bMbMS%2d",
     .name = "Steepness right band %d", .labels = {"Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct"},
     .lastK = kBands - 2, .labelBase = 2, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine,
     .engine = mic_multiband_field<&MultibandSection::perBand, kBands>, .engineStep = sizeof(float), .webWidth = 90,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_band_before_last,
     .hook = band_right_slope, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_wavessquaredvalue_band0, .key = "bMbMFV%2d",
     .name = "Flat band tops value band %d", .labels = {"Flat tops|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0.5, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::wavessquaredvalue>,
     .engineStep = sizeof(float), .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = mb_band_flat_tops, .hook = band_flat_top, .hookModes = kDeclareAndAllPasses},
};
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);

constexpr SectionRow kRows[] = {
    // ---- multiband compressor: the section page ----
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC, .labels = {"Multiband"},
     .payload = {.level = 1, .title = "The ZIVO - Multiband Compressor"}, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = nullptr,
     .section = &kMultiband},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN, .labels = {"Main"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing,
     .shownWhen = active_of<PARAM_MULTIBAND3_MIC_on>},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_on, .key = "bMbMEnab", .name = "Enabled",
     .labels = {"Multiband 2|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = mic_multiband_field<&MultibandSection::on>, .exists = microphone_chain_offered, .requiredLevel = 0,
     .category = kProcessing, .shownWhen = zivo},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_Hear, .key = "MbMHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .post = kPostHear | kPostDisabled,
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = mb_hd,
     .hook = hear_reset, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS, .labels = {"Band settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_OUT3, .labels = {"Multiband"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = nullptr,
     .hook = enabled_when_on<PARAM_MULTIBAND3_MIC_on>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_LINKING_COUPLING, .labels = {"Band interactions"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MISC, .labels = {"Miscellaneous"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MISC_MORE, .labels = {"More miscellaneous settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS4, .labels = {"Band controls"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_BANDMIX, .labels = {"Band mix"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_GATE_SPEED, .labels = {"More gate settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK, .labels = {"More attack settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK_SHAPE, .labels = {"Shape"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE, .labels = {"More release settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_DETECTION, .labels = {"Detection"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SHAPE, .labels = {"Shape"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SPEEDUP, .labels = {"Speedups"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_THRESHOLD, .labels = {"More threshold settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_MULTIBAND3_MIC_RATIO, .labels = {"Ratio"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_LIMIT, .labels = {"Limit"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_LIMITER, .labels = {"More limiter settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_MULTIBAND3_MIC_HOLD, .labels = {"Gating"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION, .labels = {"More detection settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION_LOOKAHEAD, .labels = {"Lookahead"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_BEHAVIOR, .labels = {"More behavior settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_SIDECHAIN, .labels = {"Side chain settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_GATE, .labels = {"More gate settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MORE_GATE_SPEED, .labels = {"Gate speed"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_QUICKADJUST, .labels = {"Speeds"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_DensityDrive, .key = "bMbMDens", .name = "Density",
     .labels = {"Density|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 1024, .curve = 2.5},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::DensityDrive>,
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_TotalMultiplier, .key = "bMbMAggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::TotalMultiplier>,
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_OPEN_Multiband3_MIC_Compatibility, .labels = {"Compatibility"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_allow_SPEEDUP, .key = "bMbMFast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::allow_SPEEDUP>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = kMB,
     .deprecated = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_MAINLEVELS, .labels = {"Levels"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_Drive, .key = "bMbMDriv", .name = "Drive",
     .labels = {"Drive|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 32, .resolution = 1024, .curve = 2.5},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::Drive>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_Amplification, .key = "bMbMAmp", .name = "Output level",
     .labels = {"Output level|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.125, .maximum = 1, .resolution = 32, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::Amplification>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_AttackMultiplier, .key = "bMbMAttM",
     .name = "Attack multiplier",
     .labels = {"Master attack time|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::AttackMultiplier>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_ReleaseMultiplier, .key = "bMbMRelM",
     .name = "Release multiplier",
     .labels = {"Master release time|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::ReleaseMultiplier>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_HIDEMEDIAN, .key = "bMbMHiMe", .name = "Hide median",
     .labels = {"Show median display|%s", "Hide|%s"}, .payload = {.style = 0, .flag = true},
     .post = kPostNotInPresets | kPostNotSaved, .exists = microphone_chain_offered, .requiredLevel = 100,
     .category = kProcessing, .shownWhen = kMB, .hook = hear_reset, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_NOFBANDS, .labels = {"Bands"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Enum, .id = PARAM_MULTIBAND3_MIC_Bands, .key = "bMbMBand", .name = "Number of bands",
     .labels = {"Bands|%s"},
     .payload = {.resolution = 32, .flag = false, .options = kBandCountOptions, .optionCount = 9, .enumType = 12},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::Bands>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB,
     .hook = band_count, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_FLATNESS, .labels = {"Flat frequency response"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = kMB},
    // The old flat response: never saved, always 0 after a load.
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_flat_frequency_response, .key = "bMbMFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .post = kPostNotInPresets | kPostNotSaved, .exists = microphone_chain_offered, .requiredLevel = 100,
     .category = kProcessing, .shownWhen = kMB,
     .hook = flat_response_reset, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_wavessquared, .key = "bMbMFltT", .name = "Flat band tops",
     .labels = {"Flat band tops|%s", "Flat tops|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::wavessquared>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_flat_frequency_response_new, .key = "bMbMFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::flat_frequency_response>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_not_flat_tops,
     .hook = flat_new, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_protect_weird_shapes, .key = "bMbMFltP",
     .name = "Flat band tops - Protect weird shapes", .labels = {"Protect|%s", "Prot|%s"},
     .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::protect_weird_shapes>,
     .post = kPostNotInPresets | kPostNotSaved, .exists = microphone_chain_offered, .requiredLevel = 100,
     .category = kProcessing, .shownWhen = flat_tops_on},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC__compatibility_skip_flat_frequency, .key = "bMbMFltB",
     .name = "Flat Frequency Response compatibility mode (bad)",
     .labels = {"Compatibility mode (bad)|%s", "Compatibility (bad)|%s", "Compatibility|%s"},
     .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::skip_flat_frequency>,
     .exists = microphone_chain_offered, .requiredLevel = 4, .category = kProcessing, .shownWhen = ffrn,
     .deprecated = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_WIDEBAND_GATE, .labels = {"Wideband release gate"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate_threshold_hard, .key = "bMMGStpW",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB", "Freeze|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 524288, .resolution = 33554432, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::gate_threshold_hard>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB,
     .hook = (low_special<kOff, 0.3f>), .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate, .key = "bMbMGatW", .name = "Gate level",
     .labels = {"Gate slowdown|%+4.1f dB", "Gate|%+4.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 524288, .resolution = 524288, .curve = 5, .reference = 32768},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::gate>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB,
     .hook = wide_gate, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_gate_speed, .key = "bMMGSpdW", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100}, .init = InitSource::Engine,
     .engine = mic_multiband_field<&MultibandSection::gate_speed>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = gr,
     .hook = wide_gate_speed, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_COUPLING, .labels = {"Band coupling"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_band_coupling, .key = "bMbMCoup", .name = "Band coupling",
     .labels = {"Band coupling|%.0f%%", "Coupling|%.0f%%", "Couple|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::band_coupling>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB,
     .hook = (low_special<kOff, 0.0f>), .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_band_coupling_only_pull_down, .key = "bMbMCoDo",
     .name = "Band coupling - only pull down", .labels = {"Only pull down|%s", "Only down|%s"},
     .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::band_coupling_only_pull_down>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_coupled,
     .hook = enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_loosen_lowest, .key = "bMbMLoLo",
     .name = "Band coupling - First band freedom", .labels = {"Lowest band freedom|%.0f%%", "Lo Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::loosen_lowest>, .webWidth = 50,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_coupled,
     .hook = enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_loosen_highest, .key = "bMbMLoHi",
     .name = "Band coupling - Last band freedom", .labels = {"Highest band freedom|%.0f%%", "Hi Free|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::loosen_highest>, .webWidth = 50,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_coupled,
     .hook = enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_LINKING, .labels = {"Band linking"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Bool, .id = PARAM_MULTIBAND3_MIC_link_method, .key = "bMbMNonL",
     .name = "Band coupling - Non-linear", .labels = {"Non-linear|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::link_method>,
     .width = FieldWidth::Int32, .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_1_0, .key = "bMbML1_0", .name = "Band coupling - 2 -> 1",
     .labels = {"Link 2->1|%.0f%%", "2->1|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::link_1_0>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_bands_above<1>},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_2_1, .key = "bMbML2_1", .name = "Band coupling - 3 -> 2",
     .labels = {"Link 3->2|%.0f%%", "3->2|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::link_2_1>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_bands_above<3>},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_Nm2_Nm1, .key = "bMbMLN2N",
     .name = "Band coupling - N-2 -> N-1",
     .labels = {"Link third to last -> second to last|%.0f%%", "3rd to last -> 2nd to last|%.0f%%",
                "N - 2 -> N - 1|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::link_Nm2_Nm1>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_bands_above<3>},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_Nm1_N, .key = "bMbMLN1N",
     .name = "Band coupling - N-1 -> N",
     .labels = {"Link second to last -> last|%.0f%%", "2nd to last -> last|%.0f%%", "N - 1 -> N|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_multiband_field<&MultibandSection::link_Nm1_N>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = mb_bands_above<1>},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_OVERVIEW, .labels = {"Overview"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kOverviewFamily},
    {.cls = RowClass::DisplayDbs, .id = PARAM_MULTIBAND3_MIC_Display_DBS,
     .payload = {.meter = {0, -24, 0, 6, 1}, .extra = 0}, .post = kPostTrackBypass, .exists = microphone_chain_offered,
     .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_OVERVIEW, .labels = {"Quick overview"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 1,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_OVERVIEW, .labels = {"Quick overview"}, .payload = {.style = 9},
     .webThird = 54, .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kMB},

    // ---- multiband compressor: the band pages ----
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_ATTACK, .labels = {"Attack"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_ATTACK, .labels = {"Attack"}, .payload = {.style = 7},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<2>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kAttackFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_RELEASE, .labels = {"Release"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_RELEASE, .labels = {"Release"}, .payload = {.style = 8},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<2>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kReleaseFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_GATE, .labels = {"Release Gate", "Gate"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_GATE, .labels = {"Release Gate"}, .payload = {.style = 5},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<4>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kGateFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_LEVELS, .labels = {"Levels"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_LEVELS, .labels = {"Levels"}, .payload = {.style = 7},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<6>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kLevelFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_LIMIT, .labels = {"Limit / Clip"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_LIMIT, .labels = {"Limiters and clippers"},
     .payload = {.style = 5}, .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing,
     .shownWhen = kMB, .hook = band_heading<4>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kLimitFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_SOUND, .labels = {"Detection"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_SOUND, .labels = {"Detection"}, .payload = {.style = 13},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<2>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_CHANNELS, .labels = {"Channels"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kDetectionFamily},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_BEHAVIOR, .labels = {"Behavior"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_BEHAVIOR, .labels = {"Behavior"}, .payload = {.style = 4},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kMB,
     .hook = band_heading<6>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kBehaviourFamily},

    // ---- multiband compressor: the bands page ----
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND3_MIC_BANDS, .labels = {"Bands"},
     .payload = {.level = 2, .title = nullptr}, .exists = microphone_chain_offered, .requiredLevel = 1,
     .category = kProcessing, .shownWhen = nullptr},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS, .labels = {"Bands"}, .payload = {.style = 5},
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS2, .labels = {"Bands"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS3, .labels = {"Band frequencies"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = PARAM_MULTIBAND3_MIC_slope_left, .labels = {"Left slope"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kMB},
    {.cls = RowClass::Heading, .id = PARAM_MULTIBAND3_MIC_slope_right, .labels = {"Right slope"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kMB},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kBandFamily},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_GRAPH, .labels = {"Graph"}, .payload = {.style = 4},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kMB},
    // The band graph of the microphone compressor's bands.
    {.cls = RowClass::MbBands, .id = ID_MULTIBAND3_MIC_GRAPH, .engine = chain_multiband<&ChainBlocks::micMultiband>,
     .post = kPostTrackBypass, .webWidth = 400,
     .webHeight = 450, .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing,
     .shownWhen = kMB, .hook = graph_enabled, .hookModes = kDeclareAndAllPasses},

    // ---- wideband compressor ----
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND2_MIC, .labels = {"Wideband Compressor"},
     .payload = {.level = 1, .title = "The ZIVO - Wideband Compressor"}, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = nullptr,
     .section = &kWideband},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN2_MIC, .labels = {"General"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing,
     .shownWhen = active_of<PARAM_Singleband2_on_MIC>},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_on_MIC, .key = "bSiEnab", .name = "Enabled",
     .labels = {"Wideband compressor|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = wideband_on,
     .width = FieldWidth::Byte, .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing,
     .shownWhen = zivo, .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND2_OUT3_MIC, .labels = {"SB"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = nullptr,
     .hook = enabled_when_on<PARAM_Singleband2_on_MIC>, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_diff_MIC, .key = "bSiDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = wideband_difference,
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = sb_hd, .published = wideband_sequence},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_hear_MIC, .key = "Si2HearM", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .post = kPostHear, .exists = microphone_chain_offered,
     .requiredLevel = 100, .category = kProcessing, .shownWhen = mb_hd,
     .hook = hear_reset, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND_OTHER_MIC, .labels = {"Other settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY_MIC, .labels = {"Compatibility settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND2_QUICKADJUST_MIC, .labels = {"Quick adjust"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_DensityDrive_MIC, .key = "bSiDens", .name = "Density",
     .labels = {"Density|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 1024, .curve = 2.5},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::gains>,
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_TotalMultiplier_MIC, .key = "bSiAggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 10, .resolution = 100, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::gains, 1>,
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband2_OutBar_MIC,
     .payload = {.secondAt = meter_record<kWidebandMeter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
         .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kWidebandMeter, false>, .post = kPostTrackBypass, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::DisplayDbs, .id = PARAM_SBNEW_Display_DBS_MIC,
     .payload = {.meter = {0, -24, 0, 6, 1}, .extra = 0}, .post = kPostTrackBypass, .exists = microphone_chain_offered,
     .requiredLevel = 0, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_Singleband3_SPEEDUP_MIC, .labels = {"Compatibility"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_allow_SPEEDUP_MIC, .key = "bSbFast", .name = "Low CPU",
     .labels = {"Heavy CPU (compatibility)|%s", "Heavy CPU (old)|%s", "Heavy CPU|%s"},
     .payload = {.style = 0, .flag = true},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::allow_SPEEDUP>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = kSB,
     .deprecated = true,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS3_MIC, .labels = {"Levels"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 0, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_THRESHOLD_MIC, .labels = {"More threshold settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_MIC, .key = "bSiAmp", .name = "Singleband Drive",
     .labels = {"Drive|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 8, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::gains, 4>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_out_MIC, .key = "bSiAmpO", .name = "Output Level",
     .labels = {"Output Level|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.125, .maximum = 1, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::amplification_out>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_threshold_MIC, .key = "bSiThre", .name = "Threshold level",
     .labels = {"Threshold|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 32768, .resolution = 524288, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::threshold>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_threshold_stop_MIC, .key = "bSiThrS",
     .name = "Threshold stop level", .labels = {"Threshold stop|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1024, .maximum = 131072, .resolution = 524288, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::threshold_stop>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_knee_MIC, .key = "bSiKnee", .name = "Knee",
     .labels = {"Knee|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::knee>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_LIMIT3_MIC, .labels = {"Limit"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_clip_MIC, .key = "bSiLim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"}, .payload = kLimitColumns, .init = InitSource::Engine,
     .engine = mic_singleband_core_field<&BandRecord::clip>, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = kSB,
     .hook = (high_special<kOff, 2050000.0f>), .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_MIC, .key = "bSiLTIME", .name = "Limit speed",
     .labels = {"Limit time|%.1f$ ms"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 50, .resolution = 1000, .curve = 2},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::limit_speed>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = sb_clips,
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_right_MIC, .key = "bSiLTIMR",
     .name = "Limit speed to the future", .labels = {"Relative limit time to the right|x %.2f"},
     .payload = {.decimals = 2, .minimum = 1, .maximum = 50, .resolution = 1000, .curve = 2},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::limit_speed_right>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = sb_clips_not_legacy,
     .hook = sb_limit_right, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_limit_before_compress_MIC, .key = "bSiLBC",
     .name = "Limit before compress", .labels = {"Limit before compress|%s", "Before compress|%s", "Before|%s"},
     .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::limit_before_compress>,
     .webWidth = 50, .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing,
     .shownWhen = sb_clips, .hook = sb_limit_follower, .hookModes = kDeclareAndAllPasses,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_LIMITER_MIC, .labels = {"More limiter settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = sb_clips, .hook = sb_limit_follower, .hookModes = kDeclareAndAllPasses},
    {.cls = RowClass::Enum, .id = PARAM_Singleband3_legacy_limiter_MIC, .key = "bSiLEGLI", .name = "Legacy limiter",
     .labels = {"Limit type|%s"},
     .payload = {.resolution = 16, .flag = false, .options = kLimitTypes, .optionCount = 3, .enumType = 12},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::legacy_limiter>, .webWidth = 50,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = sb_clips,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_ATTACK3_MIC, .labels = {"Attack"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB},
    // The long name carries its two percent signs as they stand.
    {.cls = RowClass::Float, .id = PARAM_Singleband2_downspeed_MIC, .key = "bSiDwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = kTimeDecimals, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::downspeed>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .hook = display_scale<0.25f>, .hookModes = walk_mode_bit(kWalkDeclare), .published = wideband_sequence},
    // Its key of nine characters is stored as its first eight.
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackSpeedThreshold_MIC, .key = "bSiAThres",
     .name = "Max Attack Speed", .labels = {"Max attack speed|%.3f dB/s"}, .payload = kSpeedColumns,
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::attackSpeedThreshold>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .hook = (sb_speed<PARAM_Singleband2_downspeed_MIC, 7500.0f, 0.003f>), .hookModes = kDeclareAndAllPasses,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_ATTACK_MIC, .labels = {"More attack settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackResistance_MIC, .key = "bSiNSlA", .name = "Attack Shape",
     .labels = {"Attack Shape|%4.1f", "Shape|%4.1f"}, .payload = kShapeColumns, .init = InitSource::Engine,
     .engine = mic_singleband_field<&Compressor2Settings::attackResistance>, .exists = microphone_chain_offered,
     .requiredLevel = 3, .category = kProcessing, .shownWhen = kSB,
     .hook = sb_shape<0>, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RELEASE3_MIC, .labels = {"Release"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_upspeed_MIC, .key = "bSiUps",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = kTimeDecimals, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::upspeed>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .hook = sb_release_time, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseSpeedThreshold_MIC, .key = "bSiRThre",
     .name = "Max Release Speed", .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"},
     .payload = kSpeedColumns,
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::releaseSpeedThreshold>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .hook = (sb_speed<PARAM_Singleband2_upspeed_MIC, 1260.0f, 0.0018f>), .hookModes = kDeclareAndAllPasses,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_RELEASE_MIC, .labels = {"More release settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseResistance_MIC, .key = "bSiNSloR", .name = "Release Shape",
     .labels = {"Release Shape|%4.1f", "Shape|%4.1f"}, .payload = kShapeColumns, .init = InitSource::Engine,
     .engine = mic_singleband_field<&Compressor2Settings::releaseResistance>, .exists = microphone_chain_offered,
     .requiredLevel = 3, .category = kProcessing, .shownWhen = kSB,
     .hook = sb_shape<1>, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_nonlinearRelease_MIC, .key = "bSiRNonL",
     .name = "Exponential Release", .labels = {"Exponential Release|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::nonlinearRelease>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GATE3_MIC, .labels = {"Release Gate"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_GATE_SPEED_MIC, .labels = {"More gate settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_gate_threshold_hard_MIC, .key = "bSiGStp",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB"}, .payload = kGateColumns,
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::gate_threshold_hard>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .hook = (low_special<kOff, 0.3f>), .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_gate_MIC, .key = "bSiGat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB"}, .payload = kGateColumns, .init = InitSource::Engine,
     .engine = mic_singleband_core_field<&BandRecord::gate>, .exists = microphone_chain_offered, .requiredLevel = 2,
     .category = kProcessing, .shownWhen = kSB, .hook = sb_gate, .hookModes = kDeclareAndAllPasses,
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_gate_speed_MIC, .key = "bSiGSpd", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 20, .resolution = 100}, .init = InitSource::Engine,
     .engine = mic_singleband_field<&Compressor2Settings::gate_speed>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = sb_gate_regular,
     .hook = sb_gate_speed, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_FEEDBACK3_MIC, .labels = {"Detection"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_MORE_DETECTION_MIC, .labels = {"More behavior settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_MORE_BEHAVIOR_MIC, .labels = {"More behavior settings"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_TRADITIONAL_MIC, .labels = {"Non-standard tweaks"},
     .payload = {.style = 1}, .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing,
     .shownWhen = kSB},
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_DetectionType_MIC, .key = "bSiDete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .flag = false, .options = kDetectionTypes, .optionCount = 7, .enumType = 12},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::DetectionType>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_itu1770_bass_MIC, .key = "bSiB177B", .name = "ITU-BS.1770 Bass",
     .labels = {"ITU-BS.1770 Bass|%s", "ITU1770 Bass|%s", "ITU Bass|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::itu1770_bass>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_itu1770_head_MIC, .key = "bSiB177H", .name = "ITU-BS.1770 Head",
     .labels = {"ITU-BS.1770 Head|%s", "ITU1770 Head|%s", "ITU Head|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = mic_singleband_core_field<&BandRecord::itu1770_head>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lookahead_MIC, .key = "bSiAhead", .name = "Lookahead (ms)",
     .labels = {"Lookahead|%.1f ms"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 100},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::lookahead>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO4_MIC, .labels = {"Ratio"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO3_MIC, .labels = {"Behavior"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_CHANNELS_MIC, .labels = {"Channels"}, .payload = {.style = 1},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kSB},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband2_ratio_MIC, .key = "bSiRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"}, .payload = kRatioColumns, .init = InitSource::Engine,
     .engine = mic_singleband_core_field<&BandRecord::ratio>, .exists = microphone_chain_offered, .requiredLevel = 1,
     .category = kProcessing, .shownWhen = kSB,
     .hook = (high_special<kInfinite, 1000.0f>), .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband3_ratio_max_MIC, .key = "bSiRatM", .name = "Ratio Max",
     .labels = {"Max Ratio|%.1f : 1"}, .payload = kRatioColumns, .init = InitSource::Engine,
     .engine = mic_singleband_field<&Compressor2Settings::ratio_max>, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .hook = (high_special<kInfinite, 1000.0f>), .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_ratio_max_at_MIC, .key = "bSiRatMX", .name = "Ratio max position",
     .labels = {"Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::ratio_max_at>,
     .exists = microphone_chain_offered, .requiredLevel = 1, .category = kProcessing, .shownWhen = sb_ratio_below_max,
     .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_max_release_speedup_MIC, .key = "bSiMRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::max_release_speedup>,
     .exists = microphone_chain_offered, .requiredLevel = 3, .category = kProcessing, .shownWhen = sb_symmetric,
     .hook = sb_symmetry, .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    // The preset's window of 100 lies beyond the item's range: the item starts "off".
    {.cls = RowClass::Float, .id = PARAM_Singleband3_window_MIC, .key = "bSiWin", .name = "Window",
     .labels = {"Window|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 20},
     .initValue = 0, .engine = mic_singleband_field<&Compressor2Settings::window>, .exists = microphone_chain_offered,
     .requiredLevel = 1, .category = kProcessing, .shownWhen = kSB,
     .hook = (low_special<kOff, 0.0f>), .hookModes = kDeclareAndAllPasses, .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lowpass_filter_start_MIC, .key = "bSiLPFS",
     .name = "Lowpass Filter frequency", .labels = {"Lowpass below|%.0f"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 24000, .resolution = 65536, .curve = 2},
     .init = InitSource::Engine, .engine = mic_singleband_field<&Compressor2Settings::lowpass_filter_start>,
     .exists = microphone_chain_offered, .requiredLevel = 2, .category = kProcessing, .shownWhen = kSB,
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_SIDECHAIN_MIC, .labels = {"Side chain"}, .payload = {.style = 3},
     .exists = microphone_chain_offered, .requiredLevel = 100, .category = kProcessing, .shownWhen = kSB},
};


constexpr RowSpan kSpans[] = {{kRows, std::size(kRows)}};
static_assert(row_families_well_formed(kSpans), "a microphone compressor family is malformed");
static_assert(row_ids_unique(kSpans), "two microphone compressor rows declare one identifier");
static_assert(row_keys_unique(kSpans), "two microphone compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kSpans), "two saved microphone compressor items share section and long name");
static_assert(row_hears_unsaved(kSpans), "a microphone compressor's Hear switch would be saved");

}  // namespace

const SectionTable kMicrophoneCompressorTable{"microphone compressors", kRows, static_cast<int>(std::size(kRows))};
