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

constexpr uint32_t kDeclareAndPasses = walk_mode_bit(kWalkDeclare) | kAllPasses;
constexpr int32_t kProcessing = 8;
constexpr int kBands = MultibandSection::kBands;

// The walk's latch of these pages: some band in use gates its release (set over the gate page).
constexpr uint32_t kBandGate = 1u << 8;

AudioSubchainSettings& sub(Common& c) { return *c.settings; }
MultibandSection& mb(Common& c) { return sub(c).micMultiband; }
const MultibandSection* mb(ParSet& set) {
    Common* e = set.GetEngine();
    return e && e->settings ? &e->settings->micMultiband : nullptr;
}

#define MB_FIELD(member) [](Common& c) -> void* { return &mb(c).member; }
#define CORE_FIELD(member)                                   \
    [](Common& c, int k) -> void* {                          \
        BandRecord* b = mb(c).bands[k];                      \
        return b ? static_cast<void*>(&b->member) : nullptr; \
    }
#define COMP_FIELD(member)                                   \
    [](Common& c, int k) -> void* {                          \
        Compressor2Settings* d = mb(c).compressors[k];       \
        return d ? static_cast<void*>(&d->member) : nullptr; \
    }
#define SB_FIELD(member) [](Common& c) -> void* { return &sub(c).micSingleband3.member; }
#define SB_CORE_FIELD(member) [](Common& c) -> void* { return &sub(c).micSingleband3Band.member; }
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
    return mb_band(s, i) && value(s, PARAM_MULTIBAND3_MIC_ratio_band0 + k) < value(s, PARAM_MULTIBAND3_MIC_ratio_band0_max + k);
}

bool sb_on(ParSet& s) { return on(s, PARAM_Singleband2_on_MIC); }
bool kSB(ParSet& s, Param&) { return sb_on(s); }
bool sb_hd(ParSet& s, Param&) { return sb_on(s) && microphone_hear_and_difference(s); }
bool sb_clips(ParSet& s, Param&) { return active_regular(s, PARAM_Singleband2_clip_MIC); }
bool legacy_limiter(ParSet& s) { return get_current_int_value(s.GetParam(PARAM_Singleband3_legacy_limiter_MIC)) == 1; }
bool sb_clips_not_legacy(ParSet& s, Param& i) { return sb_clips(s, i) && !legacy_limiter(s); }
bool sb_gate_regular(ParSet& s, Param&) {
    return active_regular(s, PARAM_Singleband3_gate_threshold_hard_MIC) || active_regular(s, PARAM_Singleband2_gate_MIC);
}
bool sb_symmetric_now(ParSet& s) { return symmetric(get_current_int_value(s.GetParam(PARAM_Singleband2_DetectionType_MIC))); }
bool sb_symmetric(ParSet& s, Param&) { return sb_on(s) && sb_symmetric_now(s); }
bool sb_ratio_below_max(ParSet& s, Param&) {
    return sb_on(s) && value(s, PARAM_Singleband2_ratio_MIC) < value(s, PARAM_Singleband3_ratio_max_MIC);
}

// ---- hooks of the declaration and of every walk ----

// The floor rule, before pass 4's store reaches the engine: an item not above its floor item
// takes the floor's value, and in pass 4 the raised value is what the engine gets.
void raise_to(ParSet& set, Param& item, int32_t floorId, int mode) { microphone_raise_to_floor(set, item, floorId, mode); }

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
void flat_new(ParSet& set, Param& item, int, int) { item.SetEnabled(!get_current_bool_value(set.GetParam(PARAM_MULTIBAND3_MIC_wavessquared))); }
void wide_gate(ParSet& set, Param& item, int mode, int number) {
    low_special<kOff, 0.3f>(set, item, mode, number);
    raise_to(set, item, PARAM_MULTIBAND3_MIC_gate_threshold_hard, mode);
}
void wide_gate_speed(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_MULTIBAND3_MIC_gate_threshold_hard) || regular(set, PARAM_MULTIBAND3_MIC_gate));
}
void band_item(ParSet& set, Param& item, int mode, int number) { enabled_when_band(set, item, mode, number); }
void band_item_web(ParSet& set, Param& item, int mode, int number) { band_item(set, item, mode, number); }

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
void sb_limit_follower(ParSet& set, Param& item, int, int) { item.SetEnabled(regular(set, PARAM_Singleband2_clip_MIC)); }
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
#define TAIL(lvl, cond) .exists = microphone_chain_offered, .requiredLevel = lvl, .category = kProcessing, .shownWhen = cond
#define HOOK(h) .hook = h, .hookModes = kDeclareAndPasses
#define HEAD(ident, caption, lvl, cond) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1}, TAIL(lvl, cond)}
#define PAGE(ident, lvl, title_, ...) \
    .cls = RowClass::Page, .id = ident, .labels = {__VA_ARGS__}, .payload = {.level = lvl, .title = title_}
#define SWITCH_FLAGGED(ident, k, n, style_, flag_, ...)                               \
    .cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, \
    .payload = {.style = style_, .flag = flag_}
#define SWITCH(ident, k, n, style_, ...) SWITCH_FLAGGED(ident, k, n, style_, false, __VA_ARGS__)
#define FCOLS(dec, lo, hi, res, ...) .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = res, __VA_ARGS__}
#define FCOLS0(dec, lo, hi, res) .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = res}
// A band row: class, identifier, key, long name and the value labels as they stand.
#define BAND(klass, ident, k, n, ...) \
    .cls = RowClass::klass, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, .fixedLabels = true
#define METER(ident, name, s0, s1, s2, s3, s4)                                                                    \
    .cls = RowClass::DisplayTwo, .id = ident,                                                                    \
    .payload = {.secondAt = meter_record<name, true>, .meter = {s0, s1, s2, s3, s4}, .meterMode = 0,              \
                .peakMode = false, .color = 19, .shortText = "", .extra = 4},                                    \
    .engineAt = meter_record<name, false>
#define DBS(ident) .cls = RowClass::DisplayDbs, .id = ident, .payload = {.meter = {0, -24, 0, 6, 1}, .extra = 0}
#define ENGINE(f) .init = InitSource::Engine, .engine = f
#define BAND_CORE(member) .init = InitSource::Engine, .engineAt = CORE_FIELD(member)
#define BAND_COMP(member) .init = InitSource::Engine, .engineAt = COMP_FIELD(member)
// The band records are read whole behind the compressor record's count.
#define BANDSEQ .publishedAt = band_sequence
#define GATE_COLS FCOLS(1, 0, 32768, 33554432, .curve = 5, .reference = 32768)
#define LIMIT_COLS FCOLS(1, 4096, 262144, 33554432, .curve = 5, .reference = 32768)
#define RATIO_COLS FCOLS(0x11000000, 1, 1000, 10000, .curve = 5)
#define SHAPE_COLS FCOLS(0, 0.25, 500, 16384, .curve = 8)
#define SPEED_COLS FCOLS(1, 0.0001, 50, 32768, .curve = 5)
// Times: decimals -1 in the third rounding mode.
constexpr int32_t kTimeDecimals = 0x12000000 - 1;

// ---- multiband: the overview, band by band ----
constexpr SectionRow kOverviewRows[] = {
    {METER(ID_MULTIBAND3_MIC_OutBar_band0, kBandMeter, 1, -24, 0, 6, 1), .post = kPostTrackBypass, .webWidth = 65,
     TAIL(0, mb_band), HOOK(band_item)},
    {BAND(Bool, PARAM_MULTIBAND3_MIC_monitor_band0, "bMbMon%2d", "Monitor", "Monitor|%s", "Mon|%s", "M|%s"),
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = MB_FIELD(monitor[0]),
     .engineStep = sizeof(uint8_t), .post = kPostNotSaved, .webWidth = 35, TAIL(0, mb_band_hd), HOOK(band_item)},
};
constexpr RowFamily kOverviewFamily = row_family(kOverviewRows, kBands);

constexpr SectionRow kAttackRows[] = {
    {BAND(Float, PARAM_MULTIBAND3_MIC_downspeed_band0, "bSi2Dw%02d", "Attack (time to drop 86% in ms) band %d",
          "Attack time|%.1f$ ms"),
     FCOLS(kTimeDecimals, 0.5, 5000, 10000, .curve = 2), BAND_CORE(downspeed), TAIL(1, mb_band), HOOK(attack_time), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_attackSpeedThreshold_band0, "bMMAT%2d", "Max Attack Speed band %d",
          "Max attack speed|%.3f dB/s"),
     SPEED_COLS, BAND_COMP(attackSpeedThreshold), TAIL(2, mb_band),
     HOOK((band_speed<PARAM_MULTIBAND3_MIC_downspeed_band0, 3000.0f, 0.003f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_attackResistance_band0, "bMMNSA%2d", "Attack Shape band %d", "Attack Shape|%4.1f",
          "Shape|%4.1f"),
     SHAPE_COLS, BAND_COMP(attackResistance), TAIL(3, mb_band), HOOK(band_shape<0>), BANDSEQ},
};
constexpr RowFamily kAttackFamily = row_family(kAttackRows, kBands);

constexpr SectionRow kReleaseRows[] = {
    {BAND(Float, PARAM_MULTIBAND3_MIC_upspeed_band0, "MMUps%2d", "Release (time to rise 10 dB in ms) band %d",
          "Release time|%.1f$ ms"),
     FCOLS(kTimeDecimals, 0.3125, 5000, 1000000, .curve = 8), BAND_CORE(upspeed), TAIL(1, mb_band), HOOK(release_time), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_releaseSpeedThreshold_band0, "MMRTh%2d", "Max Release Speed band %d",
          "Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"),
     SPEED_COLS, BAND_COMP(releaseSpeedThreshold), TAIL(2, mb_band),
     HOOK((band_speed<PARAM_MULTIBAND3_MIC_upspeed_band0, 1260.0f, 0.0018f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_releaseResistance_band0, "bMMNR%2d", "Release Shape band %d",
          "Release Shape|%4.1f", "Shape|%4.1f"),
     SHAPE_COLS, BAND_COMP(releaseResistance), TAIL(3, mb_band), HOOK(band_shape<1>), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_nonlinearRelease_band0, "bMMRNL%2d", "Exponential Release band %d",
          "Exponential Release|%.0f %%"),
     FCOLS(0, 0, 1, 1, .multiplier = 100), BAND_COMP(nonlinearRelease), TAIL(2, mb_band), HOOK(band_item), BANDSEQ},
};
constexpr RowFamily kReleaseFamily = row_family(kReleaseRows, kBands);

constexpr SectionRow kGateRows[] = {
    {BAND(Float, PARAM_MULTIBAND3_MIC_gate_speed_band0, "bMMGSp%2d", "Release Gate Speed band %d", "Gate speed|x %.1f",
          "Speed|x %.1f"),
     FCOLS0(1, 1, 20, 100), BAND_COMP(gate_speed), TAIL(3, mb_band), HOOK(band_gate_speed), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_gate_threshold_hard_band0, "bMMGSt%2d", "Release Gate Stop band %d",
          "Gate freeze|%+.1f dB"),
     GATE_COLS, BAND_COMP(gate_threshold_hard), TAIL(0, mb_band), HOOK(band_freeze), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_gate_threshold_soft_band0, "bMMGSl%2d", "Release Gate Slowdown band %d",
          "Gate slowdown|%+.1f dB"),
     GATE_COLS, BAND_CORE(gate), TAIL(0, mb_band), HOOK(band_slowdown), BANDSEQ},
};
constexpr RowFamily kGateFamily = row_family(kGateRows, kBands);

constexpr SectionRow kLevelRows[] = {
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_DensityDrive_band0, "bMbMDD%2d", "Density drive band %d", "Density|%+.1f dB"),
     FCOLS(1, 0.25, 4, 1024, .curve = 2.5), BAND_COMP(DensityDrive), TAIL(1, mb_band), HOOK(band_level_scaled<true>), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_threshold_band0, "bMbMTh%2d", "Threshold level band %d", "Threshold|%+.1f dB"),
     FCOLS(1, 1024, 65536, 524288, .curve = 5, .reference = 32768), BAND_CORE(threshold), TAIL(1, mb_band),
     HOOK(band_item), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_threshold_stop_band0, "MbMST%2d", "Relative stop threshold level band %d",
          "Relative stop threshold|%.1f dB", "Relative stop|%+.1f dB"),
     FCOLS(1, 0, 131072, 16, .curve = 5, .reference = 32768), BAND_COMP(threshold_stop), TAIL(1, mb_band),
     HOOK((band_high_special<kOff, 130072.0f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_knee_band0, "bMbKn%2d", "Knee band %d", "Knee|%.1f dB", "Knee|%.1f"),
     FCOLS0(1, 0, 32, 100), BAND_CORE(knee), TAIL(2, mb_band), HOOK(band_item), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_amplification_out_band0, "bMbMAO%2d", "Output Level band %d",
          "Band mix|%+.1f dB"),
     FCOLS(1, 0.5, 2, 100, .multiplier = 100), BAND_CORE(amplification_out), TAIL(1, mb_band),
     HOOK(band_level_scaled<false>), BANDSEQ},
};
constexpr RowFamily kLevelFamily = row_family(kLevelRows, kBands);

constexpr SectionRow kLimitRows[] = {
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_clip_band0, "bMbMLi%2d", "Limit level band %d", "Limiter|%+.1f dB"), LIMIT_COLS,
     BAND_CORE(clip), TAIL(0, mb_band), HOOK((band_high_special<kOff, 2050000.0f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_limit_speed_band0, "bMMLTI%2d", "Limit speed band %d", "Limit time|%.1f$ ms"),
     FCOLS(1, 0.1, 50, 1000, .curve = 2), BAND_COMP(limit_speed), TAIL(3, band_clips), HOOK(band_item), BANDSEQ},
    {BAND(Bool, PARAM_MULTIBAND3_MIC_limit_before_compress_band0, "bMMLBC%2d", "Limit before compress band %d",
          "Limit before compress|%s", "Before compress|%s", "Before|%s"),
     .payload = {.style = 0, .flag = false}, BAND_CORE(limit_before_compress), TAIL(2, band_clips), HOOK(band_item), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_clip_instead_band0, "bMMCLP%2d", "Clip level band %d", "Clipper|%+.1f dB"),
     LIMIT_COLS, BAND_COMP(clip_instead), TAIL(0, mb_band), HOOK((band_high_special<kOff, 2050000.0f>)), BANDSEQ},
};
constexpr RowFamily kLimitFamily = row_family(kLimitRows, kBands);

constexpr SectionRow kDetectionRows[] = {
    {BAND(Enum, PARAM_MULTIBAND3_MIC_DetectionType_band0, "bMbMDe%2d", "Detection type band %d", "Detection type|%s",
          "Detection|%s", "Det|%s"),
     .payload = {.resolution = 20, .flag = false, .options = kDetectionTypes, .optionCount = 7, .enumType = 12},
     BAND_CORE(DetectionType), TAIL(2, mb_band), HOOK(band_item), BANDSEQ},
    {BAND(Int, PARAM_MULTIBAND3_MIC_rms_size_band0, "bMMRS%2d", "RMS size (ms) band %d", "RMS size|%d ms"),
     FCOLS0(0, 0, 40, 500), .init = InitSource::Engine, .width = FieldWidth::Int32, .engineAt = COMP_FIELD(rms_size), TAIL(2, rms_sized), HOOK(band_item), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_lookahead_band0, "bMMAh%2d", "Lookahead (ms) band %d", "Lookahead|%.1f ms"),
     FCOLS0(1, 0, 5, 100), BAND_COMP(lookahead), TAIL(2, mb_band), HOOK(band_item), BANDSEQ},
};
constexpr RowFamily kDetectionFamily = row_family(kDetectionRows, kBands);

constexpr SectionRow kBehaviourRows[] = {
    {BAND(FloatRev, PARAM_MULTIBAND3_MIC_ratio_band0, "bMbMRa%2d", "Ratio band %d", "Ratio|%.1f$ : 1"), RATIO_COLS,
     BAND_CORE(ratio), TAIL(0, mb_band), HOOK((band_high_special<kInfinite, 1000.0f>)), BANDSEQ},
    {BAND(FloatRev, PARAM_MULTIBAND3_MIC_ratio_band0_max, "bMbMRM%2d", "Ratio max band %d", "Max Ratio|%.1f : 1"),
     RATIO_COLS, BAND_COMP(ratio_max), TAIL(0, mb_band), HOOK((band_high_special<kInfinite, 1000.0f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_ratio_band0_max_at, "bMbMM%2d", "Ratio max position band %d",
          "Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB"),
     FCOLS0(1, 0, 24, 96), BAND_COMP(ratio_max_at), TAIL(0, band_ratio_below_max), HOOK(band_item), BANDSEQ},
    {BAND(FloatDb, PARAM_MULTIBAND3_MIC_max_release_speedup_band0, "bMbMRS%2d",
          "Symmetry: Relative release distance band %d", "Relative release distance|%.1f dB (%.1f %%)",
          "Rel release|%.1f dB (%.1f %%)"),
     FCOLS(1, 0, 1, 1, .multiplier = 100), BAND_COMP(max_release_speedup), TAIL(3, band_symmetric), HOOK(band_item), BANDSEQ},
    // The band presets hold a window of 100, beyond the item's range: the items start "off".
    {BAND(Float, PARAM_MULTIBAND3_MIC_window_band0, "bMbMWi%2d", "Window band %d", "Window|%.1f dB"),
     FCOLS0(1, 0, 12, 20), .initValue = 0, .engineAt = COMP_FIELD(window), TAIL(0, mb_band),
     HOOK((band_low_special<kOff, 0.0f>)), BANDSEQ},
    {BAND(Float, PARAM_MULTIBAND3_MIC_lowpass_filter_start_band0, "bMMLPF%2d", "Lowpass Filter frequency band %d",
          "Lowpass below|%.0f"),
     FCOLS(-1, 10, 24000, 65536, .curve = 2), BAND_COMP(lowpass_filter_start), TAIL(4, mb_band), HOOK(behaviour_end), BANDSEQ},
};
constexpr RowFamily kBehaviourFamily = row_family(kBehaviourRows, kBands);

// The bands page: band 1 has no left slope, band 9 no right slope. A slope's labels name the
// neighbouring band.
constexpr SectionRow kBandRows[] = {
    {BAND(Float, PARAM_MULTIBAND3_MIC_Freq_band0, "bMbMFr%02d", "Center frequency band %d", "Frequency|%.0f Hz",
          "Freq|%.0f Hz"),
     FCOLS(-1, 0, 24000, 44100, .curve = -3), .init = InitSource::Engine, .engine = MB_FIELD(Freq_band[0]),
     .engineStep = sizeof(float), .webWidth = 120, TAIL(2, mb_band), HOOK(band_frequency)},
    {.cls = RowClass::TextDisplay, .id = ID_MULTIBAND3_MIC_Label_band0, .labels = {"%s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, TAIL(100, mb_band), HOOK(band_label)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_steepness_left_band1 - 1, .key = "bMbMSt%2d",
     .name = "Steepness left band %d", .labels = {"Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct"},
     .firstK = 1, .labelBase = 0, FCOLS0(0, 3, 48, 256), .init = InitSource::Engine, .engine = MB_FIELD(perBand[0]),
     .engineStep = sizeof(float), .webWidth = 90, TAIL(2, mb_band), HOOK(band_item)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_steepness_right_band0, .key = "bMbMS%2d",
     .name = "Steepness right band %d", .labels = {"Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct"},
     .lastK = kBands - 2, .labelBase = 2, FCOLS0(0, 3, 48, 256), .init = InitSource::Engine,
     .engine = MB_FIELD(perBand[kBands]), .engineStep = sizeof(float), .webWidth = 90, TAIL(2, mb_band_before_last),
     HOOK(band_right_slope)},
    {BAND(Float, PARAM_MULTIBAND3_MIC_wavessquaredvalue_band0, "bMbMFV%2d", "Flat band tops value band %d",
          "Flat tops|%.0f%%"),
     FCOLS(0, 0.5, 1, 1, .multiplier = 100), .init = InitSource::Engine, .engine = MB_FIELD(wavessquaredvalue[0]),
     .engineStep = sizeof(float), TAIL(2, mb_band_flat_tops), HOOK(band_flat_top)},
};
constexpr RowFamily kBandFamily = row_family(kBandRows, kBands);

constexpr SectionRow kRows[] = {
    // ---- multiband compressor: the section page ----
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC, 1, "The ZIVO - Multiband Compressor", "Multiband"), TAIL(1, nullptr),
     .section = &kMultiband},
    HEAD(ID_MULTIBAND3_MIC_MAIN, "Main", 0, active_of<PARAM_MULTIBAND3_MIC_on>),
    {SWITCH(PARAM_MULTIBAND3_MIC_on, "bMbMEnab", "Enabled", 1, "Multiband 2|%s"), ENGINE(MB_FIELD(on)), TAIL(0, zivo)},
    {SWITCH(PARAM_MULTIBAND3_MIC_Hear, "MbMHear", "Hear", 0, "Hear|%s"), .post = kPostHear | kPostDisabled,
     TAIL(100, mb_hd), HOOK(hear_reset)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS, "Band settings", 100, kMB),
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND3_MIC_OUT3, .labels = {"Multiband"}, .payload = {.style = 1},
     TAIL(100, nullptr), HOOK(enabled_when_on<PARAM_MULTIBAND3_MIC_on>)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_LINKING_COUPLING, "Band interactions", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MISC, "Miscellaneous", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MISC_MORE, "More miscellaneous settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_BANDSETTINGS4, "Band controls", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_BANDMIX, "Band mix", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_GATE_SPEED, "More gate settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK, "More attack settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_ATTACK_SHAPE, "Shape", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE, "More release settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_DETECTION, "Detection", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SHAPE, "Shape", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_RELEASE_SPEEDUP, "Speedups", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_THRESHOLD, "More threshold settings", 100, kMB),
    HEAD(ID_SUBLEVEL_MULTIBAND3_MIC_RATIO, "Ratio", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_LIMIT, "Limit", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_LIMITER, "More limiter settings", 100, kMB),
    HEAD(ID_SUBLEVEL_MULTIBAND3_MIC_HOLD, "Gating", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION, "More detection settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_DETECTION_LOOKAHEAD, "Lookahead", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_BEHAVIOR, "More behavior settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_SIDECHAIN, "Side chain settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_GATE, "More gate settings", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_MORE_GATE_SPEED, "Gate speed", 100, kMB),
    HEAD(ID_OPEN_MULTIBAND3_MIC_QUICKADJUST, "Speeds", 0, kMB),
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_DensityDrive, .key = "bMbMDens", .name = "Density",
     .labels = {"Density|%+.1f dB"}, FCOLS(1, 0.25, 4, 1024, .curve = 2.5), ENGINE(MB_FIELD(DensityDrive)), TAIL(0, kMB)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_TotalMultiplier, .key = "bMbMAggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"}, FCOLS(1, 0.1, 10, 100, .curve = 2, .ratioSlider = true),
     ENGINE(MB_FIELD(TotalMultiplier)), TAIL(100, kMB)},
    HEAD(ID_OPEN_Multiband3_MIC_Compatibility, "Compatibility", 3, kMB),
    {SWITCH_FLAGGED(PARAM_MULTIBAND3_MIC_allow_SPEEDUP, "bMbMFast", "Low CPU", 0, true, "Heavy CPU (compatibility)|%s",
            "Heavy CPU (old)|%s", "Heavy CPU|%s"),
     ENGINE(MB_FIELD(allow_SPEEDUP)), TAIL(3, kMB), .deprecated = true},
    HEAD(ID_OPEN_MULTIBAND3_MIC_MAINLEVELS, "Levels", 1, kMB),
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_Drive, .key = "bMbMDriv", .name = "Drive",
     .labels = {"Drive|%+.1f dB"}, FCOLS(1, 1, 32, 1024, .curve = 2.5), ENGINE(MB_FIELD(Drive)), TAIL(2, kMB)},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_Amplification, .key = "bMbMAmp", .name = "Output level",
     .labels = {"Output level|%+.1f dB"}, FCOLS(1, 0.125, 1, 32, .multiplier = 100), ENGINE(MB_FIELD(Amplification)),
     TAIL(2, kMB)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_AttackMultiplier, .key = "bMbMAttM", .name = "Attack multiplier",
     .labels = {"Master attack time|%c %.1f"}, FCOLS(1, 0.1, 10, 100, .curve = 2, .ratioSlider = true),
     ENGINE(MB_FIELD(AttackMultiplier)), TAIL(1, kMB)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_ReleaseMultiplier, .key = "bMbMRelM", .name = "Release multiplier",
     .labels = {"Master release time|%c %.1f"}, FCOLS(1, 0.1, 10, 100, .curve = 2, .ratioSlider = true),
     ENGINE(MB_FIELD(ReleaseMultiplier)), TAIL(1, kMB)},
    {SWITCH_FLAGGED(PARAM_MULTIBAND3_MIC_HIDEMEDIAN, "bMbMHiMe", "Hide median", 0, true, "Show median display|%s", "Hide|%s"),
     .post = kPostNotInPresets | kPostNotSaved, TAIL(100, kMB), HOOK(hear_reset)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_NOFBANDS, "Bands", 2, kMB),
    {.cls = RowClass::Enum, .id = PARAM_MULTIBAND3_MIC_Bands, .key = "bMbMBand", .name = "Number of bands",
     .labels = {"Bands|%s"},
     .payload = {.resolution = 32, .flag = false, .options = kBandCountOptions, .optionCount = 9, .enumType = 12},
     ENGINE(MB_FIELD(Bands)), TAIL(2, kMB), HOOK(band_count)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_FLATNESS, "Flat frequency response", 2, kMB),
    // The old flat response: never saved, always 0 after a load.
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_flat_frequency_response, .key = "bMbMFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), .post = kPostNotInPresets | kPostNotSaved, TAIL(100, kMB),
     HOOK(flat_response_reset)},
    {SWITCH(PARAM_MULTIBAND3_MIC_wavessquared, "bMbMFltT", "Flat band tops", 0, "Flat band tops|%s", "Flat tops|%s"),
     ENGINE(MB_FIELD(wavessquared)), TAIL(2, kMB)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_flat_frequency_response_new, .key = "bMbMFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), ENGINE(MB_FIELD(flat_frequency_response)), TAIL(2, mb_not_flat_tops),
     HOOK(flat_new)},
    {SWITCH(PARAM_MULTIBAND3_MIC_protect_weird_shapes, "bMbMFltP", "Flat band tops - Protect weird shapes", 0,
            "Protect|%s", "Prot|%s"),
     ENGINE(MB_FIELD(protect_weird_shapes)), .post = kPostNotInPresets | kPostNotSaved, TAIL(100, flat_tops_on)},
    {SWITCH(PARAM_MULTIBAND3_MIC__compatibility_skip_flat_frequency, "bMbMFltB",
            "Flat Frequency Response compatibility mode (bad)", 0, "Compatibility mode (bad)|%s",
            "Compatibility (bad)|%s", "Compatibility|%s"),
     ENGINE(MB_FIELD(skip_flat_frequency)), TAIL(4, ffrn), .deprecated = true},
    HEAD(ID_OPEN_MULTIBAND3_MIC_WIDEBAND_GATE, "Wideband release gate", 2, kMB),
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate_threshold_hard, .key = "bMMGStpW",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB", "Freeze|%+.1f dB"},
     FCOLS(1, 0, 524288, 33554432, .curve = 5, .reference = 32768), ENGINE(MB_FIELD(gate_threshold_hard)),
     TAIL(2, kMB), HOOK((low_special<kOff, 0.3f>))},
    {.cls = RowClass::FloatDb, .id = PARAM_MULTIBAND3_MIC_gate, .key = "bMbMGatW", .name = "Gate level",
     .labels = {"Gate slowdown|%+4.1f dB", "Gate|%+4.1f"},
     FCOLS(1, 0, 524288, 524288, .curve = 5, .reference = 32768), ENGINE(MB_FIELD(gate)), TAIL(2, kMB),
     HOOK(wide_gate)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_gate_speed, .key = "bMMGSpdW", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"}, FCOLS0(1, 1, 20, 100), ENGINE(MB_FIELD(gate_speed)),
     TAIL(3, gr), HOOK(wide_gate_speed)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_COUPLING, "Band coupling", 2, kMB),
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_band_coupling, .key = "bMbMCoup", .name = "Band coupling",
     .labels = {"Band coupling|%.0f%%", "Coupling|%.0f%%", "Couple|%.0f%%"}, FCOLS(0, 0, 1, 1, .multiplier = 100),
     ENGINE(MB_FIELD(band_coupling)), TAIL(2, kMB), HOOK((low_special<kOff, 0.0f>))},
    {SWITCH(PARAM_MULTIBAND3_MIC_band_coupling_only_pull_down, "bMbMCoDo", "Band coupling - only pull down", 0,
            "Only pull down|%s", "Only down|%s"),
     ENGINE(MB_FIELD(band_coupling_only_pull_down)), TAIL(2, mb_coupled),
     HOOK(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_loosen_lowest, .key = "bMbMLoLo",
     .name = "Band coupling - First band freedom", .labels = {"Lowest band freedom|%.0f%%", "Lo Free|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), ENGINE(MB_FIELD(loosen_lowest)), .webWidth = 50, TAIL(2, mb_coupled),
     HOOK(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_loosen_highest, .key = "bMbMLoHi",
     .name = "Band coupling - Last band freedom", .labels = {"Highest band freedom|%.0f%%", "Hi Free|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), ENGINE(MB_FIELD(loosen_highest)), .webWidth = 50, TAIL(2, mb_coupled),
     HOOK(enabled_when_regular<PARAM_MULTIBAND3_MIC_band_coupling>)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_LINKING, "Band linking", 2, kMB),
    {SWITCH(PARAM_MULTIBAND3_MIC_link_method, "bMbMNonL", "Band coupling - Non-linear", 0, "Non-linear|%s"),
     ENGINE(MB_FIELD(link_method)), .width = FieldWidth::Int32, TAIL(3, kMB)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_1_0, .key = "bMbML1_0", .name = "Band coupling - 2 -> 1",
     .labels = {"Link 2->1|%.0f%%", "2->1|%.0f%%"}, FCOLS(0, 0, 1, 1, .multiplier = 100),
     ENGINE(MB_FIELD(link_1_0)), TAIL(2, mb_bands_above<1>)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_2_1, .key = "bMbML2_1", .name = "Band coupling - 3 -> 2",
     .labels = {"Link 3->2|%.0f%%", "3->2|%.0f%%"}, FCOLS(0, 0, 1, 1, .multiplier = 100),
     ENGINE(MB_FIELD(link_2_1)), TAIL(2, mb_bands_above<3>)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_Nm2_Nm1, .key = "bMbMLN2N",
     .name = "Band coupling - N-2 -> N-1",
     .labels = {"Link third to last -> second to last|%.0f%%", "3rd to last -> 2nd to last|%.0f%%",
                "N - 2 -> N - 1|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), ENGINE(MB_FIELD(link_Nm2_Nm1)), TAIL(2, mb_bands_above<3>)},
    {.cls = RowClass::Float, .id = PARAM_MULTIBAND3_MIC_link_Nm1_N, .key = "bMbMLN1N",
     .name = "Band coupling - N-1 -> N",
     .labels = {"Link second to last -> last|%.0f%%", "2nd to last -> last|%.0f%%", "N - 1 -> N|%.0f%%"},
     FCOLS(0, 0, 1, 1, .multiplier = 100), ENGINE(MB_FIELD(link_Nm1_N)), TAIL(2, mb_bands_above<1>)},
    HEAD(ID_OPEN_MULTIBAND3_MIC_OVERVIEW, "Overview", 0, nullptr),
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kOverviewFamily},
    {DBS(PARAM_MULTIBAND3_MIC_Display_DBS), .post = kPostTrackBypass, TAIL(100, kMB)},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_OVERVIEW, 2, nullptr, "Quick overview"), TAIL(1, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_OVERVIEW, .labels = {"Quick overview"}, .payload = {.style = 9},
     .webThird = 54, TAIL(1, kMB)},

    // ---- multiband compressor: the band pages ----
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_ATTACK, 2, nullptr, "Attack"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_ATTACK, .labels = {"Attack"}, .payload = {.style = 7},
     TAIL(0, kMB), HOOK(band_heading<2>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kAttackFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_RELEASE, 2, nullptr, "Release"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_RELEASE, .labels = {"Release"}, .payload = {.style = 8},
     TAIL(0, kMB), HOOK(band_heading<2>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kReleaseFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_GATE, 2, nullptr, "Release Gate", "Gate"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_GATE, .labels = {"Release Gate"}, .payload = {.style = 5},
     TAIL(0, kMB), HOOK(band_heading<4>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kGateFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_LEVELS, 2, nullptr, "Levels"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_LEVELS, .labels = {"Levels"}, .payload = {.style = 7},
     TAIL(0, kMB), HOOK(band_heading<6>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kLevelFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_LIMIT, 2, nullptr, "Limit / Clip"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_LIMIT, .labels = {"Limiters and clippers"},
     .payload = {.style = 5}, TAIL(0, kMB), HOOK(band_heading<4>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kLimitFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_SOUND, 2, nullptr, "Detection"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_SOUND, .labels = {"Detection"}, .payload = {.style = 13},
     TAIL(0, kMB), HOOK(band_heading<2>)},
    HEAD(ID_MULTIBAND3_MIC_CHANNELS, "Channels", 100, kMB),
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kDetectionFamily},
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_BEHAVIOR, 2, nullptr, "Behavior"), TAIL(2, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_BEHAVIOR, .labels = {"Behavior"}, .payload = {.style = 4},
     TAIL(0, kMB), HOOK(band_heading<6>)},
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kBehaviourFamily},

    // ---- multiband compressor: the bands page ----
    {PAGE(ID_SUBLEVEL_MULTIBAND3_MIC_BANDS, 2, nullptr, "Bands"), TAIL(1, nullptr)},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS, .labels = {"Bands"}, .payload = {.style = 5},
     TAIL(2, kMB)},
    HEAD(ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS2, "Bands", 100, kMB),
    HEAD(ID_MULTIBAND3_MIC_MAIN_BANDS_DETAILS3, "Band frequencies", 100, kMB),
    HEAD(PARAM_MULTIBAND3_MIC_slope_left, "Left slope", 100, kMB),
    HEAD(PARAM_MULTIBAND3_MIC_slope_right, "Right slope", 100, kMB),
    {.cls = RowClass::Family, .exists = microphone_chain_offered, .family = &kBandFamily},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND3_MIC_MAIN_BANDS_GRAPH, .labels = {"Graph"}, .payload = {.style = 4},
     TAIL(1, kMB)},
    // The band graph of the microphone compressor's bands.
    {.cls = RowClass::MbBands, .id = ID_MULTIBAND3_MIC_GRAPH, .engine = chain_multiband<&ChainBlocks::micMultiband>,
     .post = kPostTrackBypass, .webWidth = 400,
     .webHeight = 450, TAIL(1, kMB), HOOK(graph_enabled)},

    // ---- wideband compressor ----
    {PAGE(ID_SUBLEVEL_SINGLEBAND2_MIC, 1, "The ZIVO - Wideband Compressor", "Wideband Compressor"), TAIL(1, nullptr),
     .section = &kWideband},
    HEAD(ID_OPEN_SINGLE_GEN2_MIC, "General", 0, active_of<PARAM_Singleband2_on_MIC>),
    {SWITCH(PARAM_Singleband2_on_MIC, "bSiEnab", "Enabled", 1, "Wideband compressor|%s"), ENGINE(wideband_on),
     .width = FieldWidth::Byte, TAIL(0, zivo), .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND2_OUT3_MIC, .labels = {"SB"}, .payload = {.style = 1},
     TAIL(100, nullptr), HOOK(enabled_when_on<PARAM_Singleband2_on_MIC>)},
    {SWITCH(PARAM_Singleband2_diff_MIC, "bSiDiff", "Difference", 0, "Difference|%s"), ENGINE(wideband_difference),
     .width = FieldWidth::Byte, .post = kPostEnabledFollowsShown, TAIL(1, sb_hd), .published = wideband_sequence},
    {SWITCH(PARAM_Singleband2_hear_MIC, "Si2HearM", "Hear", 0, "Hear|%s"), .post = kPostHear, TAIL(100, mb_hd),
     HOOK(hear_reset)},
    HEAD(ID_OPEN_SINGLEBAND_OTHER_MIC, "Other settings", 100, kSB),
    HEAD(ID_OPEN_SINGLEBAND3_MORE_COMPATIBILITY_MIC, "Compatibility settings", 100, kSB),
    HEAD(ID_OPEN_SINGLEBAND2_QUICKADJUST_MIC, "Quick adjust", 0, kSB),
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_DensityDrive_MIC, .key = "bSiDens", .name = "Density",
     .labels = {"Density|%+.1f dB"}, FCOLS(1, 0.25, 4, 1024, .curve = 2.5), ENGINE(SB_CORE_FIELD(gains[0])),
     TAIL(0, kSB), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_TotalMultiplier_MIC, .key = "bSiAggr", .name = "Aggressiveness",
     .labels = {"Hotter|%c %.1f"}, FCOLS(1, 0.1, 10, 100, .curve = 2, .ratioSlider = true),
     ENGINE(SB_CORE_FIELD(gains[1])), TAIL(100, kSB), .published = wideband_sequence},
    {METER(ID_Singleband2_OutBar_MIC, kWidebandMeter, 1, -24, 0, 6, 1), .post = kPostTrackBypass, TAIL(0, kSB)},
    {DBS(PARAM_SBNEW_Display_DBS_MIC), .post = kPostTrackBypass, TAIL(0, kSB)},
    HEAD(ID_OPEN_Singleband3_SPEEDUP_MIC, "Compatibility", 3, kSB),
    {SWITCH_FLAGGED(PARAM_Singleband3_allow_SPEEDUP_MIC, "bSbFast", "Low CPU", 0, true, "Heavy CPU (compatibility)|%s",
            "Heavy CPU (old)|%s", "Heavy CPU|%s"),
     ENGINE(SB_FIELD(allow_SPEEDUP)), TAIL(3, kSB), .deprecated = true,
     .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_SPEEDS3_MIC, "Levels", 0, kSB),
    HEAD(ID_OPEN_SINGLEBAND3_MORE_THRESHOLD_MIC, "More threshold settings", 100, kSB),
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_MIC, .key = "bSiAmp", .name = "Singleband Drive",
     .labels = {"Drive|%+.1f dB"}, FCOLS(1, 0.5, 8, 100, .curve = 2), ENGINE(SB_CORE_FIELD(gains[4])), TAIL(2, kSB),
     .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_out_MIC, .key = "bSiAmpO", .name = "Output Level",
     .labels = {"Output Level|%+.1f dB"}, FCOLS(1, 0.125, 1, 100, .multiplier = 100),
     ENGINE(SB_CORE_FIELD(amplification_out)), TAIL(2, kSB), .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_threshold_MIC, .key = "bSiThre", .name = "Threshold level",
     .labels = {"Threshold|%+.1f dB"}, FCOLS(1, 4096, 32768, 524288, .curve = 5, .reference = 32768),
     ENGINE(SB_CORE_FIELD(threshold)), TAIL(1, kSB), .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_threshold_stop_MIC, .key = "bSiThrS",
     .name = "Threshold stop level", .labels = {"Threshold stop|%+.1f dB"},
     FCOLS(1, 1024, 131072, 524288, .curve = 5, .reference = 32768), ENGINE(SB_FIELD(threshold_stop)), TAIL(1, kSB),
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_knee_MIC, .key = "bSiKnee", .name = "Knee",
     .labels = {"Knee|%.1f dB"}, FCOLS0(1, 0, 32, 100), ENGINE(SB_CORE_FIELD(knee)), TAIL(2, kSB),
     .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_LIMIT3_MIC, "Limit", 2, kSB),
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_clip_MIC, .key = "bSiLim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"}, LIMIT_COLS, ENGINE(SB_CORE_FIELD(clip)), TAIL(2, kSB),
     HOOK((high_special<kOff, 2050000.0f>)), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_MIC, .key = "bSiLTIME", .name = "Limit speed",
     .labels = {"Limit time|%.1f$ ms"}, FCOLS(1, 0.1, 50, 1000, .curve = 2), ENGINE(SB_FIELD(limit_speed)),
     TAIL(3, sb_clips), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_right_MIC, .key = "bSiLTIMR",
     .name = "Limit speed to the future", .labels = {"Relative limit time to the right|x %.2f"},
     FCOLS(2, 1, 50, 1000, .curve = 2), ENGINE(SB_FIELD(limit_speed_right)), TAIL(3, sb_clips_not_legacy),
     HOOK(sb_limit_right), .published = wideband_sequence},
    {SWITCH(PARAM_Singleband3_limit_before_compress_MIC, "bSiLBC", "Limit before compress", 0,
            "Limit before compress|%s", "Before compress|%s", "Before|%s"),
     ENGINE(SB_CORE_FIELD(limit_before_compress)), .webWidth = 50, TAIL(2, sb_clips), HOOK(sb_limit_follower),
     .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND3_MORE_LIMITER_MIC, .labels = {"More limiter settings"},
     .payload = {.style = 1}, TAIL(100, sb_clips), HOOK(sb_limit_follower)},
    {.cls = RowClass::Enum, .id = PARAM_Singleband3_legacy_limiter_MIC, .key = "bSiLEGLI", .name = "Legacy limiter",
     .labels = {"Limit type|%s"},
     .payload = {.resolution = 16, .flag = false, .options = kLimitTypes, .optionCount = 3, .enumType = 12},
     ENGINE(SB_FIELD(legacy_limiter)), .webWidth = 50, TAIL(3, sb_clips), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_ATTACK3_MIC, "Attack", 1, kSB),
    // The long name carries its two percent signs as they stand.
    {.cls = RowClass::Float, .id = PARAM_Singleband2_downspeed_MIC, .key = "bSiDwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     FCOLS(kTimeDecimals, 0.5, 5000, 10000, .curve = 3), ENGINE(SB_CORE_FIELD(downspeed)), TAIL(1, kSB),
     .hook = display_scale<0.25f>, .hookModes = walk_mode_bit(kWalkDeclare), .published = wideband_sequence},
    // Its key of nine characters is stored as its first eight.
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackSpeedThreshold_MIC, .key = "bSiAThres",
     .name = "Max Attack Speed", .labels = {"Max attack speed|%.3f dB/s"}, SPEED_COLS,
     ENGINE(SB_FIELD(attackSpeedThreshold)), TAIL(2, kSB),
     HOOK((sb_speed<PARAM_Singleband2_downspeed_MIC, 7500.0f, 0.003f>)), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLEBAND3_MORE_ATTACK_MIC, "More attack settings", 100, kSB),
    {.cls = RowClass::Float, .id = PARAM_Singleband3_attackResistance_MIC, .key = "bSiNSlA", .name = "Attack Shape",
     .labels = {"Attack Shape|%4.1f", "Shape|%4.1f"}, SHAPE_COLS, ENGINE(SB_FIELD(attackResistance)), TAIL(3, kSB),
     HOOK(sb_shape<0>), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_RELEASE3_MIC, "Release", 1, kSB),
    {.cls = RowClass::Float, .id = PARAM_Singleband2_upspeed_MIC, .key = "bSiUps",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     FCOLS(kTimeDecimals, 0.3125, 5000, 1000000, .curve = 8), ENGINE(SB_CORE_FIELD(upspeed)), TAIL(1, kSB),
     HOOK(sb_release_time), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseSpeedThreshold_MIC, .key = "bSiRThre",
     .name = "Max Release Speed", .labels = {"Max release speed|%.3f dB/s", "Max Rel Speed|%.3f dB/s"}, SPEED_COLS,
     ENGINE(SB_FIELD(releaseSpeedThreshold)), TAIL(2, kSB),
     HOOK((sb_speed<PARAM_Singleband2_upspeed_MIC, 1260.0f, 0.0018f>)), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLEBAND3_MORE_RELEASE_MIC, "More release settings", 100, kSB),
    {.cls = RowClass::Float, .id = PARAM_Singleband3_releaseResistance_MIC, .key = "bSiNSloR", .name = "Release Shape",
     .labels = {"Release Shape|%4.1f", "Shape|%4.1f"}, SHAPE_COLS, ENGINE(SB_FIELD(releaseResistance)), TAIL(3, kSB),
     HOOK(sb_shape<1>), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_nonlinearRelease_MIC, .key = "bSiRNonL",
     .name = "Exponential Release", .labels = {"Exponential Release|%.0f %%"}, FCOLS(0, 0, 1, 1, .multiplier = 100),
     ENGINE(SB_FIELD(nonlinearRelease)), TAIL(2, kSB), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_GATE3_MIC, "Release Gate", 2, kSB),
    HEAD(ID_OPEN_SINGLEBAND3_GATE_SPEED_MIC, "More gate settings", 100, kSB),
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_gate_threshold_hard_MIC, .key = "bSiGStp",
     .name = "Release Gate Stop", .labels = {"Gate freeze|%+.1f dB"}, GATE_COLS, ENGINE(SB_FIELD(gate_threshold_hard)),
     TAIL(2, kSB), HOOK((low_special<kOff, 0.3f>)), .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_gate_MIC, .key = "bSiGat", .name = "Gate level",
     .labels = {"Gate slowdown|%+.1f dB"}, GATE_COLS, ENGINE(SB_CORE_FIELD(gate)), TAIL(2, kSB), HOOK(sb_gate),
     .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_gate_speed_MIC, .key = "bSiGSpd", .name = "Release Gate Speed",
     .labels = {"Gate speed|x %.1f", "Speed|x %.1f"}, FCOLS0(1, 1, 20, 100), ENGINE(SB_FIELD(gate_speed)),
     TAIL(3, sb_gate_regular), HOOK(sb_gate_speed), .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_FEEDBACK3_MIC, "Detection", 1, kSB),
    HEAD(ID_OPEN_SINGLE2_MORE_DETECTION_MIC, "More behavior settings", 100, kSB),
    HEAD(ID_OPEN_SINGLE2_MORE_BEHAVIOR_MIC, "More behavior settings", 100, kSB),
    HEAD(ID_OPEN_SINGLE_TRADITIONAL_MIC, "Non-standard tweaks", 100, kSB),
    {.cls = RowClass::Enum, .id = PARAM_Singleband2_DetectionType_MIC, .key = "bSiDete", .name = "Detection type",
     .labels = {"Detection type|%s", "Detection|%s"},
     .payload = {.resolution = 20, .flag = false, .options = kDetectionTypes, .optionCount = 7, .enumType = 12},
     ENGINE(SB_CORE_FIELD(DetectionType)), TAIL(3, kSB), .published = wideband_sequence},
    {SWITCH(PARAM_Singleband2_itu1770_bass_MIC, "bSiB177B", "ITU-BS.1770 Bass", 0, "ITU-BS.1770 Bass|%s",
            "ITU1770 Bass|%s", "ITU Bass|%s"),
     ENGINE(SB_CORE_FIELD(itu1770_bass)), TAIL(2, kSB), .published = wideband_sequence},
    {SWITCH(PARAM_Singleband2_itu1770_head_MIC, "bSiB177H", "ITU-BS.1770 Head", 0, "ITU-BS.1770 Head|%s",
            "ITU1770 Head|%s", "ITU Head|%s"),
     ENGINE(SB_CORE_FIELD(itu1770_head)), TAIL(2, kSB), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lookahead_MIC, .key = "bSiAhead", .name = "Lookahead (ms)",
     .labels = {"Lookahead|%.1f ms"}, FCOLS0(1, 0, 5, 100), ENGINE(SB_FIELD(lookahead)), TAIL(2, kSB),
     .published = wideband_sequence},
    HEAD(ID_OPEN_SINGLE_RATIO4_MIC, "Ratio", 100, kSB),
    HEAD(ID_OPEN_SINGLE_RATIO3_MIC, "Behavior", 1, kSB),
    HEAD(ID_OPEN_SINGLE_CHANNELS_MIC, "Channels", 100, kSB),
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband2_ratio_MIC, .key = "bSiRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"}, RATIO_COLS, ENGINE(SB_CORE_FIELD(ratio)), TAIL(1, kSB),
     HOOK((high_special<kInfinite, 1000.0f>)), .published = wideband_sequence},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband3_ratio_max_MIC, .key = "bSiRatM", .name = "Ratio Max",
     .labels = {"Max Ratio|%.1f : 1"}, RATIO_COLS, ENGINE(SB_FIELD(ratio_max)), TAIL(1, kSB),
     HOOK((high_special<kInfinite, 1000.0f>)), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_ratio_max_at_MIC, .key = "bSiRatMX", .name = "Ratio max position",
     .labels = {"Max ratio at|-%.1f dB", "Max at|-%.1f dB", "At|-%.1f dB"}, FCOLS0(1, 0, 24, 96),
     ENGINE(SB_FIELD(ratio_max_at)), TAIL(1, sb_ratio_below_max), .published = wideband_sequence},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband3_max_release_speedup_MIC, .key = "bSiMRS",
     .name = "Symmetry: Relative release distance",
     .labels = {"Relative release distance|%.1f dB (%.1f %%)", "Rel release|%.1f dB (%.1f %%)"},
     FCOLS(1, 0, 1, 1, .multiplier = 100), ENGINE(SB_FIELD(max_release_speedup)), TAIL(3, sb_symmetric),
     HOOK(sb_symmetry), .published = wideband_sequence},
    // The preset's window of 100 lies beyond the item's range: the item starts "off".
    {.cls = RowClass::Float, .id = PARAM_Singleband3_window_MIC, .key = "bSiWin", .name = "Window",
     .labels = {"Window|%.1f dB"}, FCOLS0(1, 0, 12, 20), .initValue = 0, .engine = SB_FIELD(window), TAIL(1, kSB),
     HOOK((low_special<kOff, 0.0f>)), .published = wideband_sequence},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_lowpass_filter_start_MIC, .key = "bSiLPFS",
     .name = "Lowpass Filter frequency", .labels = {"Lowpass below|%.0f"}, FCOLS(-1, 10, 24000, 65536, .curve = 2),
     ENGINE(SB_FIELD(lowpass_filter_start)), TAIL(2, kSB), .published = wideband_sequence},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE2_SIDECHAIN_MIC, .labels = {"Side chain"}, .payload = {.style = 3},
     TAIL(100, kSB)},
};

#undef TAIL
#undef HOOK
#undef HEAD
#undef PAGE
#undef SWITCH
#undef SWITCH_FLAGGED
#undef FCOLS
#undef FCOLS0
#undef BAND
#undef METER
#undef DBS
#undef ENGINE
#undef BAND_CORE
#undef BAND_COMP
#undef BANDSEQ
#undef GATE_COLS
#undef LIMIT_COLS
#undef RATIO_COLS
#undef SHAPE_COLS
#undef SPEED_COLS
#undef MB_FIELD
#undef CORE_FIELD
#undef COMP_FIELD
#undef SB_FIELD
#undef SB_CORE_FIELD

constexpr RowSpan kSpans[] = {{kRows, std::size(kRows)}};
static_assert(row_families_well_formed(kSpans), "a microphone compressor family is malformed");
static_assert(row_ids_unique(kSpans), "two microphone compressor rows declare one identifier");
static_assert(row_keys_unique(kSpans), "two microphone compressor keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kSpans), "two saved microphone compressor items share section and long name");
static_assert(row_hears_unsaved(kSpans), "a microphone compressor's Hear switch would be saved");

}  // namespace

const SectionTable kMicrophoneCompressorTable{"microphone compressors", kRows, static_cast<int>(std::size(kRows))};
