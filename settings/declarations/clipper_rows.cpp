// The bass, highs and clipping builder's pages after the bass effects, as rows: the highs effects
// (Dezedere Rediv and the highs exciter), the limiting and clipping page with the final peak
// remover, the lossy-stream preparation and the BS412 limiter (its time intervals and the Hot Sound
// compressor), the bass clipper and the simple clipper, and the advanced clipper's pages (main
// page and pre-limiter, bass, highs and CPU, bass intermodulation protection, sound and Tirvane).
// The advanced clipper's enable switch is the engine's loudness switch (the block start hands it
// to the chains' output paths, whose clipper section runs only while it is set).
#include "settings/declarations/clipper_rows.h"

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include "dsp/clipper/preclip_display.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_status.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/clipper_levels.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

using namespace front_rules;

const ParamNames kClipperCommon = section_names(find_section_names("Clipper", "Common"));
const ParamNames kGlobalCommon = section_names(find_section_names("Global processing settings", "Common"));
const ParamNames kBassExciterSection = section_record("Bass Exciter");
const ParamNames kDezedereSection = section_record("Dezedere Rediv");
const ParamNames kHighsExciterSection = section_record("Highs Exciter");
const ParamNames kClipperLossySection = section_record("Clipper", "Lossy compression output optimization");
const ParamNames kFmBs412Section = section_record("FM Transmitter", "BS412");
const ParamNames kBs412Section = section_record("BS412");
const ParamNames kBs412CompressorSection = section_record("BS412", "Singleband Compressor");
const ParamNames kBassClipperSection = section_record("Bass Clipper");
const ParamNames kFinalLimiterSection = section_record("Final Limiter");

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

// Hear flags: the Dezedere Rediv's position, the highs exciter's and bass clipper's group flags
// (expanded by their places into the variants the blocks sit at).
constexpr int kDezederePosition = 34, kHighsExciterGroup = 35, kBassClipperGroup = 57;

// The width a field of this type is stored in by a row of class C; the compiler refuses a field
// whose type the class cannot hold.
template <RowClass C, class T>
constexpr FieldWidth width_of() {
    if constexpr (C == RowClass::Bool) {
        static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, std::atomic<uint8_t>>);
        return std::is_same_v<T, uint8_t> ? FieldWidth::Natural : FieldWidth::AtomicByte;
    } else if constexpr (C == RowClass::Int) {
        static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, std::atomic<int32_t>>);
        return std::is_same_v<T, int64_t>   ? FieldWidth::Natural
               : std::is_same_v<T, int32_t> ? FieldWidth::Int32
                                            : FieldWidth::AtomicInt32;
    } else if constexpr (C == RowClass::Enum) {
        static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, std::atomic<int32_t>>);
        return std::is_same_v<T, int32_t>   ? FieldWidth::Natural
               : std::is_same_v<T, uint8_t> ? FieldWidth::Byte
                                            : FieldWidth::AtomicInt32;
    } else if constexpr (C == RowClass::Float || C == RowClass::FloatDb || C == RowClass::FloatRev) {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::atomic<float>>);
        return std::is_same_v<T, float> ? FieldWidth::Natural : FieldWidth::AtomicFloat;
    } else {
        return FieldWidth::Natural;  // a record the item's class reads itself (a curve)
    }
}
// A field of the audio settings object, with the width its type asks for.
#define SUB(cls, member)                                                                     \
    .engine = [](Common& c) -> void* { return c.settings ? &sub(c).member : nullptr; },      \
    .width = width_of<cls, std::remove_cvref_t<decltype(std::declval<AudioSubchainSettings&>().member)>>()
#define COMMON(cls, member) \
    .engine = [](Common& c) -> void* { return &c.member; }, \
    .width = width_of<cls, std::remove_cvref_t<decltype(std::declval<Common&>().member)>>()

// The Hot Sound compressor's records, which its block reads whole behind the stage record's
// sequence count: the band record (switch, density, drive, levels, speeds, ratio) and the stage
// record (limit times, exponential release, progressive ratio).
Compressor2Settings* hot_sound(Common& c) { return c.settings ? sub(c).bs412.compressor : nullptr; }
PublishedSequence* hot_sound_published(Common& c) {
    Compressor2Settings* s = hot_sound(c);
    return s ? &s->sequence : nullptr;
}
#define HOT_CORE(cls, member)                                                                       \
    .engine = [](Common& c) -> void* {                                                              \
        Compressor2Settings* s = hot_sound(c);                                                      \
        return s && s->band ? &s->band->member : nullptr;                                           \
    },                                                                                              \
    .width = width_of<cls, std::remove_cvref_t<decltype(std::declval<BandRecord&>().member)>>()
#define HOT_STAGE(cls, member)                                                                      \
    .engine = [](Common& c) -> void* {                                                              \
        Compressor2Settings* s = hot_sound(c);                                                      \
        return s ? &s->member : nullptr;                                                            \
    },                                                                                              \
    .width = width_of<cls, std::remove_cvref_t<decltype(std::declval<Compressor2Settings&>().member)>>()
// The switch is the low byte of the band record's first word.
#define HOT_SWITCH                                                                                  \
    .engine = [](Common& c) -> void* {                                                              \
        Compressor2Settings* s = hot_sound(c);                                                      \
        return s && s->band ? reinterpret_cast<uint8_t*>(&s->band->ints[0]) : nullptr;              \
    },                                                                                              \
    .width = FieldWidth::Natural

template <int K>
void* track(Common& c) {
    return c.analysis ? static_cast<void*>(&c.analysis->records[K]) : nullptr;
}

inline constexpr char kNo[] = "no";

// The meters of the BS412 time intervals: a level scale of 12 dB in 6 dB steps, style 4.
#define INTERVAL_METER_COLS(series)                                                                 \
    .payload = {.meter = {1, -12, 0, 6, 1}, .meterMode = 0, .peakMode = false, .color = 4, .extra = -1}, \
    .engine = track<series>, .post = kPostTrackBypass

template <float Offset>
void display_offset(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayOffset(Offset);
}

// Several hooks of one row, in order.
template <RowHookFn... Hooks>
void hooks(ParSet& set, Param& item, int mode, int number) {
    (Hooks(set, item, mode, number), ...);
}
// The enabled flag from a condition on the items before, at the build and in passes 3 and 4.
template <bool (*Condition)(ParSet&)>
void enabled_by(ParSet& set, Param& item, int, int) {
    item.SetEnabled(Condition(set));
}
// A page or heading kept for older settings: deprecated, hidden unless deprecated settings are
// shown, but kept in view while the switch Keep is on (at the declaration, before that switch
// exists, kept).
template <int32_t Keep>
void deprecated_kept(ParSet& set, Param& item, int mode, int) {
    Common* c = set.GetEngine();
    const bool keep = mode == kWalkDeclare || on(set, Keep);
    item.SetDeprecated(!(c && c->engineSettings.forceShowDeprecated != 0), keep);
}

template <int32_t Id>
bool on_value(ParSet& set) { return value_on(set, Id); }

// ---- highs effects ----
// The dadiruzadud's highpass detection is followed only while its spectral hole filler is shown
// and on.
bool spectral_hole_follow(ParSet& set) { return on(set, PARAM_Dadiruzadud_SpectralHole_On); }
// The gate's per-band levels from its threshold and weights.
// Pass 3 derives them from the copy the last pass 4 stored (pass 4 stores the copy first).
void gate_levels(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    Common* c = set.GetEngine();
    if (!c || !c->settings) return;
    AudioSubchainExtra& x = sub(*c).extra;
    const float t = mode == kWalkStore ? value_float(set, item.id)
                                       : std::atomic_ref<float>(x.hiyf_NoiseLevel).load(std::memory_order_relaxed);
    for (int i = 0; i < 7; ++i)
        std::atomic_ref<float>(x.hiyfGateLevel[i]).store(highs_gate_level(t, x.hiyfBandWeight[i]),
                                                            std::memory_order_relaxed);
}

// ---- the clippers' shared notions ----
// The advanced clipper's switch as the walk finds it at the bass clipper page, before the switch
// itself is refreshed: its value, and whether it is on (shown and true). The clipper pages after
// the switch read it from here, so they follow it one run later.
constexpr uint32_t kClipperValueLatch = 1u << 16, kClipperOnLatch = 1u << 17;
void take_clipper_state(ParSet& set, Param&, int, int) {
    uint32_t l = set.walkLatches & ~(kClipperValueLatch | kClipperOnLatch);
    if (value_on(set, PARAM_LoudnessOn)) l |= kClipperValueLatch;
    if (on(set, PARAM_LoudnessOn)) l |= kClipperOnLatch;
    set.walkLatches = l;
}
bool clipper_on(ParSet& set) { return (set.walkLatches & kClipperOnLatch) != 0; }
bool advanced_clipper_off(ParSet& set) { return (set.walkLatches & kClipperValueLatch) == 0; }
// The advanced clipper runs as a limiter only for outputs without a transmitter.
bool transmitter_or_clipping(ParSet& set) {
    return on(set, PARAM_FM_Enabled) || on(set, PARAM_AM_Enabled) || !on(set, PARAM_clipper_run_as_limiter);
}
bool prelimiter_allowed(ParSet& set) { return clipper_on(set) && transmitter_or_clipping(set); }
bool streaming_in_use(ParSet& set) { return set.FmAmCondition(1) && clipper_on(set); }
// The bass protection of the advanced clipper.
bool protection_on(ParSet& set) { return on(set, PARAM_bass_clip_enabled); }
// Settings tuned away for a lossy stream count only while no transmitter is in use.
bool lossy_tuning_inactive(ParSet& set) {
    return !on(set, PARAM_override_optimize_for_lossy_codec) || on(set, PARAM_FM_Enabled) || on(set, PARAM_AM_Enabled);
}
bool open_sound_allowed(ParSet& set) { return prelimiter_allowed(set) && lossy_tuning_inactive(set); }
bool even_harmonics_possible(ParSet& set) {
    return lossy_tuning_inactive(set) && value_on(set, PARAM_Clipper_even_harmonics_on);
}
bool controlled_distortion_possible(ParSet& set) {
    return (transmitter_or_clipping(set) || protection_on(set)) && lossy_tuning_inactive(set) &&
           value_on(set, PARAM_ControlledDistortion);
}

// ---- bass clipper ----
bool bass_clipper_configurable(ParSet& set) { return value_int(set, PARAM_BASSCLIPPER_clipper_mode) == 3; }
// The post clipper counts while the overshoot is softened, or the shape is the configurable one.
bool bass_post_clip(ParSet& set) {
    return value_float(set, PARAM_BASSCLIPPER_extra_soft_mode) > 0.0f || bass_clipper_configurable(set);
}
bool bass_post_clip_after(ParSet& set) {
    return bass_post_clip(set) && value_on(set, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on);
}
bool harmonics_limited(ParSet& set) { return value_int(set, PARAM_BASSCLIPPER_remove_harmonics_type_experimental) == 1; }
// Each harmonic's level is shown with the global offset added.
void harmonic_offset(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayOffset(value_float(set, PARAM_BASSCLIPPER_remove_all_harmonics_offset));
}

// ---- advanced clipper ----
// The drive display factor: the simple clipper's drive while the simple clipper is shown and on.
float drive_factor(ParSet& set) {
    return on(set, PARAM_FinalLimiterEnabled) ? value_float(set, PARAM_FinalLimiterPreAmp) : 1.0f;
}
// The clipper drive: shown times quick loudness and the drive factor; the engine keeps it less 1.
double drive_initial(Common& c, int) { return static_cast<double>(c.loudnessOffset) + 1.0; }
void drive_declared(ParSet& set, Param& item, int mode, int) {
    auto& drive = static_cast<PFloat&>(item);
    if (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)
        drive.SetDisplayScale(value_float(set, PARAM_QUICK_ExtraLoudness) * drive_factor(set));
    Common* c = set.GetEngine();
    if (!c) return;
    if (mode == kWalkDeclare || mode == kWalkStore)
        std::atomic_ref<float>(c->loudnessOffset).store(drive.GetValue(kValueCurrent) - 1.0f, std::memory_order_relaxed);
    if (mode == kWalkLoad)
        drive.SetValue(std::atomic_ref<float>(c->loudnessOffset).load(std::memory_order_relaxed) + 1.0f);
}
void normal_drive_declared(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare || mode == kWalkVisibility || mode == kWalkStore)
        static_cast<PFloat&>(item).SetDisplayScale(value_float(set, PARAM_Loudness) * drive_factor(set));
}
// The highs gap protection: its method M and stage count S.
int64_t gap_method_value(ParSet& set) {
    return value_int(set, PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod);
}
int64_t gap_stage_count(ParSet& set) { return value_int(set, PARAM_clipper_new_highs_gap_protection); }
bool gap_stages(ParSet& set) { return gap_stage_count(set) > 0; }
bool gap_bass_stages(ParSet& set) { return gap_stages(set) && value_on(set, PARAM_clipper_new_bass_gap_protection_on); }
bool gap_threshold(ParSet& set) { return gap_method_value(set) != 3 && gap_stages(set); }
bool gap_method(ParSet& set) { return gap_method_value(set) != 0; }
bool gap_priority(ParSet& set) {
    return gap_method(set) && !value_on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
}
bool gap_preclip_level(ParSet& set) {
    return gap_priority(set) && value_on(set, PARAM_clipper_new_highs_gap_protection_preclip_on);
}
bool gap_legacy(ParSet& set) { return gap_stage_count(set) <= 0; }
// Dirty sound is in use while any of the three dirty settings holds a value, not "off".
// (or the sparkling highs switch is true); shown: each counted only while shown, the switch while on.
bool dirty_sound(ParSet& set) {
    return regular(set, PARAM_Loudness_dirty_bass_protection) || regular(set, PARAM_Loudness_allow_more_distortion) ||
           regular(set, PARAM_MAIN_loudness_allow_more_distortion_highs) || value_on(set, PARAM_sparkling_highs_on);
}
bool shown_regular(ParSet& set, int32_t id) { return shown(set, id) && regular(set, id); }
bool dirty_sound_shown(ParSet& set) {
    return shown_regular(set, PARAM_Loudness_dirty_bass_protection) ||
           shown_regular(set, PARAM_Loudness_allow_more_distortion) ||
           shown_regular(set, PARAM_MAIN_loudness_allow_more_distortion_highs) || on(set, PARAM_sparkling_highs_on);
}
// The controlled distortion's curve offset from its base level, into the engine's curve record.
void distortion_offset_store(ParSet& set, Param&, int mode, int) {
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    Common* c = set.GetEngine();
    if (!c || !c->settings) return;
    // The floor of the clipper's distortion curve, which every clipper instance reads: written
    // under the curve's lock, its change counter raised only when the offset changes.
    peq_set_floor(&sub(*c).clipperPeq, distortion_offset_db(value_float(set, PARAM_ControlledDistortion_lowerlimit)));
}
void distortion_curve_declared(ParSet& set, Param& item, int mode, int) {
    if (mode != kWalkDeclare && mode != kWalkVisibility && mode != kWalkStore) return;
    Common* c = set.GetEngine();
    if (c && c->settings) static_cast<PPeq&>(item).SetCurveOffset(sub(*c).clipperPeq.floorLevel);
}

// The "Legacy clipper mode" question: raised when a settings file was applied (the reader asks for
// the check) with both legacy options on, taken away as soon as one of them goes off; switching
// both on by hand does not raise it.
void legacy_clipper_check(ParSet& set, Param&, int mode, int) {
    if (mode != kWalkVisibility && mode != kWalkStore) return;
    const bool legacy = on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on) &&
                        on(set, PARAM_clipper_bass_high_imd_reduction_legacy);
    if (set.legacyClipperRecheck || (set.legacyClipperSeen && !legacy)) {
        set.legacyClipperRecheck = false;
        if (Model* m = set.GetModel()) m->ShowPopup(PARAM_WARNING_LEGACYCLIPPER, legacy);
    }
    set.legacyClipperSeen = legacy;
}

// The BS.412 limiter's graphs of the main chain's limiter: its multiplex peaks, and its power with
// the gain and the threshold (a range of 9 dB); both over the last 300 s.
BS412* bs412_block(ParSet& s) {
    Common* c = s.GetEngine();
    return c && c->chainB ? c->chainB->blocks.bs412 : nullptr;
}
Param* make_bs412_peaks(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PBs412(s.GetModel(), s.TextPool(), id, bs412_block(s), false, true, 300, 9.0f);
}
Param* make_bs412_power(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PBs412(s.GetModel(), s.TextPool(), id, bs412_block(s), true, false, 300, 9.0f);
}
Param* make_preclip(ParSet& s, const SectionRow&, int32_t id, const ParamNames&, const ParamNames&) {
    return new PPreclip(s.GetModel(), s.TextPool(), id, nullptr);
}

const EnumOption T1[] = {{0, "Before Multibands", "Before Multibands"},
                         {1, "Between Multibands", "Between Multibands"},
                         {2, "After Multibands", "After Multibands"}};
const EnumOption T2[] = {{0, "No", "Not oversampled"}, {1, "2", "2x oversampled"}, {2, "4", "4x oversampled"}};
const EnumOption T3[] = {{0, "Before clipper", "Before clipper"},
                         {1, "Before singleband compressor", "Before singleband compressor"}};
const EnumOption T4[] = {{0, "Hard", "Hard"}, {1, "Soft", "Cubic (soft)"}, {2, "Ultrasoft", "Sine (ultrasoft)"},
                         {3, "Configurable", "Asymptotic (configurable)"}};
const EnumOption T5[] = {{1, "Limit below thesholds", "Limit harmonics below thresholds"},
                         {0, "Reduce by specified amount", "Reduce all harmonics by a specified amount"}};
const EnumOption kPreLimiterBands[] = {{4, "8", "8 bands"},       {5, "16", "16 bands"},     {6, "32", "32 bands"},
                                       {7, "64", "64 bands"},     {8, "128", "128 bands"},   {9, "256", "256 bands"},
                                       {10, "512", "512 bands"},  {11, "1024", "1024 bands"}, {12, "2048", "2048 bands"}};
const EnumOption kGapMethods[] = {
    {0, "Legacy", "Legacy (bad, for compatibility)"},
    {1, "Moving slopes", "Improved protection"},
    {2, "Moving slopes Composite", "Improved protection (slightly better, higher CPU when using Composite Clipper)"}};

constexpr SectionRow kHighsEffectsRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_HIGHSEFFECTS, .labels = {"Highs"}, .payload = {.level = 1, .title = "Highs effects"}, .section = &kBassExciterSection},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_HIYF, .labels = {"Dezedere Rediv"}, .payload = {.level = 2, .title = "Dezedere Rediv"}, .section = &kDezedereSection},
    {.cls = RowClass::Heading, .id = ID_ALLBASSHIGHS_MAIN2, .labels = {"Bass & Highs"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_HIYF_MAIN, .labels = {"Effect"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_on, .key = "HiyfOn", .name = "Highs On", .labels = {"Dezedere Rediv|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.on)},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_diff, .key = "HiyfDiff", .name = "Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.difference), .post = kPostEnabledFollowsShown, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_hear, .key = "HiyfHear", .name = "Hear", .labels = {"Hear|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, singleChoice.flags[kDezederePosition]), .post = kPostHear, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_highpass_detection_dadiruzadud, .key = "HiyfHpMp", .name = "Highpass filter follows Dadiruzadud", .labels = {"Follow Dadiruzadud (off if no MPEG)|%s", "Follow Dadiruzadud|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.follow_dadiruzadud), .hook = enabled_by<spectral_hole_follow>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Enum, .id = PARAM_hiyf_before_mb, .key = "HiyfBefM", .name = "Before Multibands", .labels = {"Before multibands|%s"}, .payload = {.resolution = 16, .options = T1, .optionCount = 3, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, highsEnhancer.place), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_highpass_detection_auto, .key = "HiyfHpAu", .name = "Auto detect highpass filter", .labels = {"Auto detect highpass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.auto_highpass), .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_hiyf_volume, .key = "HiyfVol", .name = "Effect strength", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.volume)},
    {.cls = RowClass::Int, .id = PARAM_hiyf_shape_width, .key = "HiyfSW", .name = "Highs - Shape width", .labels = {"Band width|%d"}, .payload = {.minimum = 1, .maximum = 1024, .resolution = 4096}, .init = InitSource::Engine, SUB(RowClass::Int, highsEnhancer.shape_width), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Float, .id = PARAM_hiyf_shape_distance, .key = "HiyfSD", .name = "Highs - Band distance", .labels = {"Band distance|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.shape_distance), .post = kPostEnabledFollowsShown, .webWidth = 100},
    {.cls = RowClass::Heading, .id = ID_HIYF_FREQS, .labels = {"Frequency range"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_HIYF_INSANE_SETTINGS, .labels = {"More Dezedere Rediv settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_HIYF_INSANE_SETTINGS_QUALITY, .labels = {"Quality"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_HIYF_INSANE_SETTINGS_FILTERING, .labels = {"Filtering"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_HIYF_INSANE_SETTINGS_OTHER, .labels = {"Miscellaneous"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_hiyf_start_at_freq_2, .key = "HiyfEF", .name = "Maximum working above", .labels = {"Generate highs above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 200, .maximum = 20000, .resolution = 48000}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.start_at_freq_2), .webWidth = 100},
    {.cls = RowClass::Float, .id = PARAM_hiyf_start_at_freq_1, .key = "HiyfSF", .name = "Slope up to", .labels = {"Slope up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 200, .maximum = 20000, .resolution = 48000}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.start_at_freq_1), .webWidth = 100},
    {.cls = RowClass::Float, .id = PARAM_hiyf_peak_distance_multiplier, .key = "HiyfPDM", .name = "Peak Distance Multiplier", .labels = {"Peak Distance Multiplier|%.1f x"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 4, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.peak_distance_multiplier), .webWidth = 35},
    {.cls = RowClass::Float, .id = PARAM_hiyf_peak_distance_maximum, .key = "HiyfPDX", .name = "Peak Distance Maximum", .labels = {"Peak Distance Maximum|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 100, .maximum = 5000, .resolution = 96000}, .init = InitSource::Engine, SUB(RowClass::Float, highsEnhancer.peak_distance_maximum), .webWidth = 35},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_shape_collect_immediately, .key = "HiyfBLOC", .name = "Highs - Block during collection of shape", .labels = {"Block on startup|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.collect_immediately), .post = kPostNotInPresets | kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_x4, .key = "HiyfX4", .name = "Highs - Oversampled", .labels = {"4x oversampling|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.x4), .webWidth = 35},
    {.cls = RowClass::Bool, .id = PARAM_hiyf_on_beta008_one_band, .key = "Hiyf008", .name = "Highs - 1 Band (7.85 BETA008)", .labels = {"Wideband|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsEnhancer.wideband), .webWidth = 35},
    {.cls = RowClass::Heading, .id = ID_HIYF_MAIN_INSPECTRUM, .labels = {"Input spectrum"}, .payload = {.style = 1}},
    {.cls = RowClass::Spectrum, .id = INPUT_HIYF, .payload = {.style = 0}, .engine = chain_spectrum<&ProcessingChain::highsSpectrum>, .post = kPostTrackBypass | kPostEnabledFollowsShown, .webHeight = 355},
    {.cls = RowClass::Heading, .id = ID_HIYF_MAIN_OUTSPECTRUM, .labels = {"Output spectrum"}, .payload = {.style = 1}},
    {.cls = RowClass::Spectrum, .id = OUTPUT_HIYF, .payload = {.style = 1}, .engine = chain_spectrum<&ProcessingChain::highsSpectrum>, .post = kPostTrackBypass | kPostEnabledFollowsShown, .webHeight = 355},
    {.cls = RowClass::Heading, .id = ID_HIYF_MAIN_GATE, .labels = {"Gating"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_hiyf_NoiseLevel, .key = "HiyfNL", .name = "Threshold (gate)", .labels = {"Threshold (gate)|%+.1f dB (%.1f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 100, .resolution = 1000, .curve = 2, .reference = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, extra.hiyf_NoiseLevel), .hook = gate_levels, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_HIGHS_EXCITER, .labels = {"Highs exciter"}, .payload = {.level = 2, .title = "Highs exciter"}, .section = &kHighsExciterSection},
    {.cls = RowClass::Heading, .id = ID_HE_MAIN, .labels = {"Highs exciter"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_HE_on, .key = "HEOn", .name = "Highs Exciter On", .labels = {"Highs exciter|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsExciter.on)},
    {.cls = RowClass::Bool, .id = PARAM_HE_diff, .key = "HEDiff", .name = "Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsExciter.difference), .post = kPostEnabledFollowsShown, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_HE_hear, .key = "HEHear", .name = "Hear", .labels = {"Hear|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, singleChoice.flags[kHighsExciterGroup]), .post = kPostHear, .webWidth = 50},
    {.cls = RowClass::Enum, .id = PARAM_HE_place, .key = "HEPlace", .name = "Place in chain", .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = T1, .optionCount = 3, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, highsExciter.place), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::FloatDb, .id = PARAM_HE_effectStrength, .key = "HEStre", .name = "Effect strength", .labels = {"Effect strength|%.1f dB (%.0f %%)"}, .payload = {.decimals = 1, .minimum = 0.25, .maximum = 8, .resolution = 64, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, highsExciter.effect_strength)},
    {.cls = RowClass::Float, .id = PARAM_HE_start_freq, .key = "HEStaFrq", .name = "Start frequency", .labels = {"No effect below|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 2000, .maximum = 20000, .resolution = 1920000}, .init = InitSource::Engine, SUB(RowClass::Float, highsExciter.start_freq)},
    {.cls = RowClass::Float, .id = PARAM_HE_end_freq, .key = "HEEndFrq", .name = "End frequency", .labels = {"Full effect above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 2000, .maximum = 20000, .resolution = 1920000}, .init = InitSource::Engine, SUB(RowClass::Float, highsExciter.end_freq)},
    {.cls = RowClass::Bool, .id = PARAM_HE_invert, .key = "HEInvert", .name = "Invert", .labels = {"Invert phase (reduces existing highs)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsExciter.invert)},
    {.cls = RowClass::Bool, .id = PARAM_HE_swap_channels, .key = "HESwapCh", .name = "Swap channels", .labels = {"Swap channels|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsExciter.swap_channels)},
    {.cls = RowClass::Float, .id = PARAM_HE_percentage_of_peak, .key = "HEPerPea", .name = "Part of peak", .labels = {"Roughness|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0.05, .maximum = 0.75, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, highsExciter.percentage_of_peak)},
    {.cls = RowClass::Float, .id = PARAM_HE_percentage_of_adjustment, .key = "HEPerAdj", .name = "Adjustment speed", .labels = {"Tightness (follow dropping levels faster)|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0.001, .maximum = 0.1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, highsExciter.percentage_of_adjustment)},
    {.cls = RowClass::Bool, .id = PARAM_HE_use_climbing_offset, .key = "HEClimb", .name = "Use climbing offset", .labels = {"Use climbing offset|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, highsExciter.use_climbing_offset), .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    {.cls = RowClass::Enum, .id = PARAM_HE_oversample, .key = "HEOver", .name = "Oversampling", .labels = {"Oversampling|%s"}, .payload = {.resolution = 16, .options = T2, .optionCount = 3, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, highsExciter.oversample)},
    {.cls = RowClass::Heading, .id = ID_OPEN_HE_INSANE_SETTINGS, .labels = {"Advanced settings"}, .payload = {.style = 1}},
};

constexpr SectionRow kLimitingBs412Rows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LIMITINGCLIPPING, .labels = {"Limiting & Clipping", "Limit & Clip"}, .payload = {.level = 1, .title = "Limiting & Clipping"}, .section = &kGlobalCommon},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_HARDLIMIT, .labels = {"Final peak remover"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_HardLimit, .key = "HaEnab", .name = "Hard limit output", .labels = {"Remove any remaining peaks after clipper|%s", "Hard Limit|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, hardLimit.on), .section = &kClipperCommon},
    {.cls = RowClass::Bool, .id = PARAM_HardLimit_Diff, .key = "HaDiff", .name = "Hard limit - difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, hardLimit.diff), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Float, .id = PARAM_HardLimit_Faster, .key = "LdHLFast", .name = "Hard limit - faster", .labels = {"Limit time|%4.1f ms/dB"}, .payload = {.decimals = 1, .minimum = 2, .maximum = 230, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, hardLimit.faster)},
    {.cls = RowClass::Float, .id = PARAM_HardLimit_Headroom_UNUSED, .key = "LdHLHead", .name = "Hard limit - headroom", .labels = {"Headroom|%.2f dB"}, .payload = {.decimals = 3, .minimum = 0, .maximum = 0.01, .resolution = 1}, .initValue = 0, .post = kPostNotSaved},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_HARDLIMIT_MORE, .labels = {"Final peak remover settings"}, .payload = {.style = 1}, .hook = enabled_by<on_value<PARAM_HardLimit>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_LOSSY, .labels = {"Prepare for lossy compression (MP3/AAC/OGG/...)"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_LOSSY_FM, .labels = {"Protect lossy FM stream to transmitter"}, .payload = {.style = 1}, .post = kPostEnabledFollowsShown, .section = &kClipperLossySection},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_ATTENUATEHIGHS, .labels = {"Reduce highs on streaming outputs"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_StreamingOutput_deemphasize_on, .key = "StAtEnab", .name = "De-emhpasize stream", .labels = {"Reduce brightness|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, COMMON(RowClass::Bool, engineSettings.streamingDeemphasizeOn)},
    {.cls = RowClass::Float, .id = PARAM_StreamingOutput_deemphasize_emphasis, .key = "StAtTime", .name = "De-emhpasize stream time", .labels = {"Reduce brightness (de-emphasis)|%.1f µs", "Attenuation|%.1f µs"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 25, .resolution = 100}, .init = InitSource::Engine, COMMON(RowClass::Float, engineSettings.streamingDeemphasizeTime)},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FM_BS412_SETTINGS, .labels = {"BS412 Limiter (FM)"}, .payload = {.level = 2, .title = "FM: BS412 Limiter"}, .post = kPostDisabled, .section = &kFmBs412Section},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_FM_BS412_MORE, .labels = {"More BS412 settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_AMP, .labels = {"Input signal strength"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_amplification, .key = "B412Amp", .name = "Input amplification", .labels = {"Drive|%.1f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 0.125, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.input_amplification), .section = &kBs412Section},
    {.cls = RowClass::Bool, .id = PARAM_bs412_amplification_autoadjust, .key = "B412AmA", .name = "Input amplification auto-adjust for target", .labels = {"Auto-adjust for target level|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.amplification_autoadjust), .deprecated = true, .hook = switch_loaded_at<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_OUTPUT1, .labels = {"MPX output peak levels"}, .payload = {.style = 1}, .section = &kFmBs412Section},
    {.cls = RowClass::Built, .id = OUTPUT_BS412_1, .payload = {.make = make_bs412_peaks}, .post = kPostEnabledFollowsShown | kPostTrackBypass, .webHeight = 200},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_OUTPUT2, .labels = {"MPX output power"}, .payload = {.style = 1}},
    {.cls = RowClass::Built, .id = OUTPUT_BS412_2, .payload = {.make = make_bs412_power}, .post = kPostEnabledFollowsShown | kPostTrackBypass, .webHeight = 250},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_COMPRESS, .labels = {"Safety limiter"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_bs412_power_push, .key = "B412Dyn", .name = "Allowed dynamics (dB)", .labels = {"Dynamics|%+.2f dB"}, .payload = {.decimals = 2, .minimum = -5, .maximum = 5, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.power_push), .section = &kBs412Section},
    {.cls = RowClass::Float, .id = PARAM_bs412_compr_upspeed, .key = "412Up", .name = "BS412 Attack speed", .labels = {"BS412 Compressor upspeed|%7.5f dB/sec/6 dB"}, .payload = {.decimals = -1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 20, .multiplier = 381735}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.upspeed), .section = &kBs412CompressorSection},
    {.cls = RowClass::Float, .id = PARAM_bs412_compr_downspeed, .key = "412Down", .name = "BS412 Decay speed", .labels = {"BS412 Compressor downspeed|%7.5f dB/sec/6 dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .curve = 10, .multiplier = 37279.5625}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.downspeed)},
    {.cls = RowClass::Float, .id = PARAM_bs412_remove_remaining_peaks_above, .key = "412RPA", .name = "BS412 Remove remaining peaks above", .labels = {"BS412 Remove remaining peaks above|%3.f%%", "Remove above|%3.f%%"}, .payload = {.decimals = 0, .minimum = 1, .maximum = 5, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.remove_remaining_peaks_above)},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_OUTPUT2A, .labels = {"MPX output power"}, .payload = {.style = 1}, .section = &kFmBs412Section},
    {.cls = RowClass::Built, .id = OUTPUT_BS412_2B, .payload = {.make = make_bs412_power}, .post = kPostTrackBypass, .webHeight = 250},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_SLOW, .labels = {"Slow response limiter"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_LIMITERS, .labels = {"Limiters"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_bs412_drop_power, .key = "B412Dow", .name = "Volume dropping shape (power)", .labels = {"Attack shape|^%.2f"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.drop_power), .section = &kBs412Section},
    {.cls = RowClass::Float, .id = PARAM_bs412_smart_deesser, .key = "B412DeE", .name = "De-esser threshold (dB)", .labels = {"HF limiter threshold|%+.2f dB"}, .payload = {.decimals = 2, .minimum = -5, .maximum = 5, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.smart_deesser)},
    {.cls = RowClass::Float, .id = PARAM_bs412_smart_debasser, .key = "B412DeB", .name = "De-basser threshold (dB)", .labels = {"LF limiter threshold|%+.2f dB"}, .payload = {.decimals = 2, .minimum = -5, .maximum = 5, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.smart_debasser)},
    {.cls = RowClass::Float, .id = PARAM_bs412_smart_debasser_pump, .key = "B412DeBP", .name = "De-basser pumping vs. bass reduction", .labels = {"Bass coupling|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.debasser_pump)},
    {.cls = RowClass::Bool, .id = PARAM_bs412_compatibility_no_itu1770_for_bass, .key = "B412CoBs", .name = "De-basser compatibility mode (no ITU.1770)", .labels = {"De-basser non-ITU.1770 compatibility mode (bad)|%s", "De-basser compatibility mode (bad)|%s", "De-basser comp.|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.no_itu1770_for_bass), .deprecated = true, .hook = switch_loaded_at<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_bs412_legacy_mode, .key = "B412Lega", .name = "BS412 legacy mode", .labels = {"Legacy compatibility mode (bad)|%s", "Legacy mode (bad)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.legacy_mode), .deprecated = true, .hook = switch_loaded_at<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_bs412_extra_pw_multiplier, .key = "B412PwMu", .name = "Rise speed multiplier", .labels = {"Rise faster|%.2f x"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 10, .resolution = 32}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.extra_pw_multiplier)},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_HEADROOM, .labels = {"Headroom"}, .payload = {.style = 1}, .section = &kFmBs412Section},
    {.cls = RowClass::Float, .id = PARAM_bs412_headroom, .key = "B412Head", .name = "Headroom", .labels = {"Headroom|-%.2f dB"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 0.5, .resolution = 1}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.headroom)},
    {.cls = RowClass::Heading, .id = ID_OPEN_412_TEST, .labels = {"Experimental settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_bs412_TEST_rise_faster_if_deep, .key = "B4T_RiDe", .name = "Rise faster if deep", .labels = {"Progressive rise on deep levels|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.test_rise_faster_if_deep)},
    {.cls = RowClass::Bool, .id = PARAM_bs412_TEST_linear_down_speeds, .key = "B4T_LiDr", .name = "Linear drop speeds", .labels = {"Use more linear level drop behavior|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.test_linear_down_speeds)},
    {.cls = RowClass::Bool, .id = PARAM_bs412_TEST_combine_multiplier_methods, .key = "B4T_CoMu", .name = "Combine multiplier methods", .labels = {"Combine methods to determine rise speed (slower)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.test_combine_multiplier_methods)},
    {.cls = RowClass::Bool, .id = PARAM_bs412_TEST_linear_rise_speed, .key = "B4T_LiRi", .name = "Linear rise speeds", .labels = {"Linear rise speeds, don't speed up as much if distance from target gets bigger|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.test_linear_rise_speed)},
    {.cls = RowClass::Bool, .id = PARAM_bs412_TEST_forced_drop_on_high_output_levels, .key = "B4T_FoDr", .name = "Lower level more if output exceeds target", .labels = {"Lower level more if output exceeds target|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bs412.test_forced_drop_on_high_output_levels)},
};

constexpr SectionRow kBs412PagesRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_TIME_LEVELS_412, .labels = {"Time intervals"}, .payload = {.level = 3}, .section = &kBs412Section},
    {.cls = RowClass::Heading, .id = ID_OPEN_TIME_LEVELS_412, .labels = {"Level per time interval"}, .payload = {.style = 3}},
    // The eight time intervals, 60 s halved down to 0.46875 s (60 / 2^k in single precision): a meter of
    // the measured level, its weight and a meter of the weighted level. The texts are those that
    // "Multiply %3.1f sec by" and "Adjust weight of latest %d (or %.1f) seconds|by %%+.1f dB" print.
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band0, .labels = {"1 sec|"}, INTERVAL_METER_COLS(241)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band0, .key = "B412MB1", .name = "Multiply 60.0 sec by", .labels = {"Adjust weight of latest 60 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[0])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band0, .labels = {"1 sec|"}, INTERVAL_METER_COLS(251)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band1, .labels = {"1 sec|"}, INTERVAL_METER_COLS(242)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band1, .key = "B412MB2", .name = "Multiply 30.0 sec by", .labels = {"Adjust weight of latest 30 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[1])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band1, .labels = {"1 sec|"}, INTERVAL_METER_COLS(252)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band2, .labels = {"1 sec|"}, INTERVAL_METER_COLS(243)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band2, .key = "B412MB3", .name = "Multiply 15.0 sec by", .labels = {"Adjust weight of latest 15 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[2])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band2, .labels = {"1 sec|"}, INTERVAL_METER_COLS(253)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band3, .labels = {"1 sec|"}, INTERVAL_METER_COLS(244)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band3, .key = "B412MB4", .name = "Multiply 7.5 sec by", .labels = {"Adjust weight of latest 7.5 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[3])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band3, .labels = {"1 sec|"}, INTERVAL_METER_COLS(254)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band4, .labels = {"1 sec|"}, INTERVAL_METER_COLS(245)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band4, .key = "B412MB5", .name = "Multiply 3.8 sec by", .labels = {"Adjust weight of latest 4 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[4])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band4, .labels = {"1 sec|"}, INTERVAL_METER_COLS(255)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band5, .labels = {"1 sec|"}, INTERVAL_METER_COLS(246)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band5, .key = "B412MB6", .name = "Multiply 1.9 sec by", .labels = {"Adjust weight of latest 2 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[5])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band5, .labels = {"1 sec|"}, INTERVAL_METER_COLS(256)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band6, .labels = {"1 sec|"}, INTERVAL_METER_COLS(247)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band6, .key = "B412MB7", .name = "Multiply 0.9 sec by", .labels = {"Adjust weight of latest 1 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[6])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band6, .labels = {"1 sec|"}, INTERVAL_METER_COLS(257)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_band7, .labels = {"1 sec|"}, INTERVAL_METER_COLS(248)},
    {.cls = RowClass::FloatDb, .id = PARAM_bs412_interval_level_band7, .key = "B412MB8", .name = "Multiply 0.5 sec by", .labels = {"Adjust weight of latest 0.5 seconds|by %+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.window_weights[7])},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_band7, .labels = {"1 sec|"}, INTERVAL_METER_COLS(258)},
    {.cls = RowClass::TextDisplay, .id = ID_BS412_PEAK, .labels = {"Weighed peak|"}, .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::TextDisplay, .id = ID_BS412_PREDICTED, .labels = {"Predicted level|"}, .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_total, .labels = {"Peak|"}, INTERVAL_METER_COLS(261)},
    {.cls = RowClass::DisplayOne, .id = ID_bs412_interval_level_multiplied_total_out, .labels = {"Predicted output|"}, INTERVAL_METER_COLS(262)},
    {.cls = RowClass::Heading, .id = ID_OPEN_BS412_DROP, .labels = {"Time interval measurement effect"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_bs412_drop_mix_strength, .key = "B412DroP", .name = "Mix in Drop result", .labels = {"Mix in time interval behavior|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.drop_mix_strength)},
    {.cls = RowClass::Float, .id = PARAM_bs412_drop_down_multiplier, .key = "B412DrDM", .name = "Drop down speed", .labels = {"Drop Down speed|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 32, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.drop_down_multiplier)},
    {.cls = RowClass::Float, .id = PARAM_bs412_drop_up_multiplier, .key = "B412DrUM", .name = "Drop up speed", .labels = {"Drop Up speed|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 32, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bs412.drop_up_multiplier)},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SINGLEBAND_412, .labels = {"Hot Sound"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_GEN2_412, .labels = {"Hot sound"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Singleband2_on_412, .key = "Bi2Enab", .name = "Hot Compressor Enabled", .labels = {"Hot Sound compressor|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, HOT_SWITCH, .published = hot_sound_published},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLEBAND2_QUICKADJUST_412, .labels = {"Quick adjust"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_DensityDrive_412, .key = "Bi2Dens", .name = "Hot Compressor Density", .labels = {"Density|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 1024, .curve = 2.5}, .init = InitSource::Engine, HOT_CORE(RowClass::FloatDb, gains[0]), .published = hot_sound_published},
    {.cls = RowClass::DisplayTwo, .id = ID_Singleband_OutBar3_412, .payload = {.second = track<101>, .meter = {1, -24, 0, 6, 1}, .color = 19, .shortText = "", .extra = 4}, .engine = track<100>, .post = kPostTrackBypass},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS3_412, .labels = {"Levels"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_amplification_412, .key = "Bi2Amp", .name = "Hot Compressor Singleband Drive", .labels = {"Drive|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 100, .curve = 2}, .init = InitSource::Engine, HOT_CORE(RowClass::FloatDb, gains[4]), .published = hot_sound_published},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_threshold_412, .key = "Bi2Thre", .name = "Hot Compressor Threshold level", .labels = {"Relative Threshold|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 4096, .maximum = 16384, .resolution = 524288, .curve = 5, .reference = 7770.516}, .init = InitSource::Engine, HOT_CORE(RowClass::FloatDb, threshold), .published = hot_sound_published},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_412_extra_dynamics, .key = "Bi2XtreD", .name = "Hot Compressor extra dynamics", .labels = {"Safety compressor extra dynamics|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 100, .curve = 2}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bs412.hot_extra_dynamics)},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_knee_412, .key = "Bi2Knee", .name = "Hot Compressor Knee", .labels = {"Knee|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100}, .init = InitSource::Engine, HOT_CORE(RowClass::Float, knee), .published = hot_sound_published},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_LIMIT3_412, .labels = {"Limit"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Singleband2_clip_412, .key = "Bi2Lim", .name = "Hot Compressor Limit level", .labels = {"Limiter|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432, .curve = 5, .reference = 32768}, .init = InitSource::Engine, HOT_CORE(RowClass::FloatDb, clip), .hook = high_special<kOff, 2050000.0f>, .hookModes = kDeclareAnd34, .published = hot_sound_published},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_412, .key = "B3LTIME", .name = "Hot Compressor Limit speed", .labels = {"Limit time|%.1f$ ms"}, .payload = {.decimals = 1, .minimum = 0.1, .maximum = 50, .resolution = 1000, .curve = 2}, .init = InitSource::Engine, HOT_STAGE(RowClass::Float, limit_speed), .published = hot_sound_published},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_limit_speed_right_412, .key = "B3LIRS", .name = "Hot Compressor Limit speed to the future", .labels = {"Relative limit time to the right|x %.2f"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 50, .resolution = 1000, .curve = 2}, .init = InitSource::Engine, HOT_STAGE(RowClass::Float, limit_speed_right), .published = hot_sound_published},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_LEVELS4_412, .labels = {"Levels"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_SPEEDS4_412, .labels = {"Speeds"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_ATTACK3_412, .labels = {"Attack"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_downspeed_412, .key = "Bi2Dwn", .name = "Hot Compressor Attack Time", .labels = {"Attack time|%.1f$ ms"}, .payload = {.decimals = 0x12000000 - 1, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3}, .init = InitSource::Engine, HOT_CORE(RowClass::Float, downspeed), .hook = display_scale<0.25f>, .hookModes = kDeclareAnd34, .published = hot_sound_published},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RELEASE3_412, .labels = {"Release"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Singleband2_upspeed_412, .key = "Bi2Ups", .name = "Hot Compressor Release Time", .labels = {"Release time|%.1f$ ms"}, .payload = {.decimals = 0x12000000 - 1, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8}, .init = InitSource::Engine, HOT_CORE(RowClass::Float, upspeed), .hook = display_scale<0.4f>, .hookModes = kDeclareAnd34, .published = hot_sound_published},
    {.cls = RowClass::Float, .id = PARAM_Singleband3_nonlinearRelease_412, .key = "B3RNonL", .name = "Hot Compressor Exponential Release", .labels = {"Exponential Release|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, HOT_STAGE(RowClass::Float, nonlinearRelease), .published = hot_sound_published},
    {.cls = RowClass::Heading, .id = ID_OPEN_SINGLE_RATIO3_412, .labels = {"Ratio"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatRev, .id = PARAM_Singleband2_ratio_412, .key = "Bi2Rat", .name = "Hot Compressor Ratio", .labels = {"Ratio|%.1f$ : 1"}, .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5}, .init = InitSource::Engine, HOT_CORE(RowClass::FloatRev, ratio), .hook = high_special<kInfinite, 1000.0f>, .hookModes = kDeclareAnd34, .published = hot_sound_published},
    {.cls = RowClass::Bool, .id = PARAM_Singleband3_ratio_progressive_412, .key = "Bi2RatPr", .name = "Hot Compressor Ratio progressive", .labels = {"Progressive ratio|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, HOT_STAGE(RowClass::Bool, ratio_progressive), .published = hot_sound_published},
};

constexpr SectionRow kClipperPagesRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BASSCLIPPER, .labels = {"Bass Clipper"}, .payload = {.level = 2, .title = "Bass Clipper"}, .hook = take_clipper_state, .hookModes = kDeclareAnd34, .section = &kBassClipperSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER2, .labels = {"Settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER, .labels = {"General"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_BassClipper_Enabled, .key = "BcEnable", .name = "Enabled", .labels = {"Bass clipper|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.enabled)},
    {.cls = RowClass::Bool, .id = PARAM_BassClipper_Difference, .key = "BcDiff", .name = "Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.difference), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_BassClipper_Hear, .key = "BcHear", .name = "Hear", .labels = {"Hear|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, singleChoice.flags[kBassClipperGroup]), .post = kPostHear},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER_PLACE, .labels = {"Place in chain"}, .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_BassClipper_Location, .key = "BcPos", .name = "Location", .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = T3, .optionCount = 2, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, singleChoice.placement[SingleChoiceFlags::kBassClipperLocation]), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_CLIPPERMODE, .labels = {"Clipper type"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_INPUT, .labels = {"Lowpass input"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_OUTPUT, .labels = {"Lowpass output"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_LEVELS, .labels = {"Levels"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER_INSANE_SETTINGS, .labels = {"More bass clipper settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSFILTER_INSANE_SETTINGS, .labels = {"Unwanted harmonics settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_CLIPPERFILTER, .labels = {"Harmonics levels"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_FREQS_1, .labels = {"Frequency response"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_lowpass_freq, .key = "BcILPF", .name = "Input lowpass frequency", .labels = {"Input lowpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 150, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.lowpassFreq)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_lowpass_slope, .key = "BcILPS", .name = "Input lowpass slope", .labels = {"Input lowpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.lowpassSlope)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_output_lowpass_freq, .key = "BcOLPF", .name = "Output lowpass frequency", .labels = {"Output lowpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.outputLowpassFreq)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_output_lowpass_slope, .key = "BcOLPS", .name = "Output lowpass slope", .labels = {"Output lowpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.outputLowpassSlope)},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_FREQS, .labels = {"Stage 1"}, .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_BASSCLIPPER_clipper_mode, .key = "BcMode", .name = "Mode", .labels = {"Shape|%s"}, .payload = {.resolution = 32, .options = T4, .optionCount = 4, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, bassClipper.mode)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_extra_soft_mode, .key = "BcExtra", .name = "Extra soft", .labels = {"Overshoot softness|%.1f", "Oversh.soft|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.softness)},
    {.cls = RowClass::Bool, .id = PARAM_BASSCLIPPER_reduce_valleys, .key = "BcVall", .name = "Reduce valleys", .labels = {"Create flat top areas instead of valleys|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.reduceValleys)},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSCLIPPER_drive, .key = "BcDrive", .name = "Drive", .labels = {"Drive|%.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bassClipper.drive)},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSCLIPPER_threshold, .key = "BcThres", .name = "Threshold", .labels = {"Threshold|%.1f dB"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 2, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bassClipper.threshold)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_mode_3_deform_factor, .key = "BcDeFFac", .name = "Deform factor", .labels = {"Asymptotic mode deform factor (strictness)|%.2f", "Deform factor|%.2f"}, .payload = {.decimals = 2, .minimum = 0.75, .maximum = 1.5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.deformFactor), .hook = enabled_by<bass_clipper_configurable>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_FREQS_2, .labels = {"Stage 2 - overshoot protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on, .key = "BcExtraC", .name = "Extra soft - post clipper", .labels = {"Post clipper|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.postClip), .hook = enabled_by<bass_post_clip>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSCLIPPER_extra_soft_mode_post_clip_level, .key = "BcExtraL", .name = "Extra soft - post clipper level", .labels = {"Post clipper (relative)|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::FloatDb, bassClipper.postLevel), .hook = enabled_by<bass_post_clip>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter, .key = "BcExtraA", .name = "Extra soft - post clipper after harmonics filter", .labels = {"Perform post clipping after harmonics filter|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.postClipAfterHarmonics), .hook = enabled_by<bass_post_clip_after>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_CLEANUP, .labels = {"Harmonics filtering"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_harmonics, .key = "BcClean", .name = "Remove harmonics", .labels = {"Cleanup unwanted harmonics|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.removeHarmonics), .hook = low_special<kNo, 0.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Enum, .id = PARAM_BASSCLIPPER_remove_harmonics_type_experimental, .key = "BcClType", .name = "Remove harmonics type", .labels = {"Configurable levels|%s"}, .payload = {.resolution = 32, .options = T5, .optionCount = 2, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, bassClipper.removeHarmonicsType)},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_all_harmonics_offset, .key = "BcClOff", .name = "Maximum harmonic global offset", .labels = {"Apply offset on all these values|%+.1f dB"}, .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 64}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicsOffset), .hook = enabled_by<harmonics_limited>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter, .key = "BcClFilt", .name = "Bypass remove harmonics artifacts", .labels = {"Bypass artifact cleanup filter (debugging)|%s", "Bypass artifact cleanup filter|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassClipper.bypassCleanup), .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    {.cls = RowClass::Heading, .id = ID_BASSCLIPPER_CLEANUP_MAXLEVELS, .labels = {"Harmonics maximum levels"}, .payload = {.style = 1}},
    // The odd harmonics 3 to 19 (identifiers 7177 + n), each shown with the global offset added.
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x3, .key = "BcCl03", .name = "Maximum harmonic x3", .labels = {"Maximum level x3|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[3]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x5, .key = "BcCl05", .name = "Maximum harmonic x5", .labels = {"Maximum level x5|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[5]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x7, .key = "BcCl07", .name = "Maximum harmonic x7", .labels = {"Maximum level x7|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[7]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x9, .key = "BcCl09", .name = "Maximum harmonic x9", .labels = {"Maximum level x9|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[9]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x11, .key = "BcCl11", .name = "Maximum harmonic x11", .labels = {"Maximum level x11|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[11]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x13, .key = "BcCl13", .name = "Maximum harmonic x13", .labels = {"Maximum level x13|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[13]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x15, .key = "BcCl15", .name = "Maximum harmonic x15", .labels = {"Maximum level x15|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[15]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x17, .key = "BcCl17", .name = "Maximum harmonic x17", .labels = {"Maximum level x17|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[17]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BASSCLIPPER_remove_specific_harmonic_x19, .key = "BcCl19", .name = "Maximum harmonic x19", .labels = {"Maximum level x19|%.1f dB"}, .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, bassClipper.harmonicLevels[19]), .hook = hooks<enabled_by<harmonics_limited>, harmonic_offset>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_FINALLIMITER, .labels = {"Simple Clipper"}, .payload = {.level = 2, .title = "Simple Clipper"}, .hook = enabled_by<advanced_clipper_off>, .hookModes = kDeclareAnd34, .section = &kFinalLimiterSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_FINALCLIP_GEN, .labels = {"General"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FinalLimiterEnabled, .key = "FiLiEnab", .name = "Enabled", .labels = {"Simple clipper|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, simpleClipper.enabled), .hook = enabled_by<advanced_clipper_off>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_FinalLimiterDiff, .key = "FiLiDiff", .name = "Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, simpleClipper.difference), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_FINALCLIP_AMP, .labels = {"Loudness"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_FinalLimiterPreAmp, .key = "FiLiAmp", .name = "Pre-amp", .labels = {"Simple clipper drive|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0.1, .maximum = 1.5, .resolution = 25, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, simpleClipper.drive)},
    {.cls = RowClass::Heading, .id = ID_OPEN_FINALCLIP_CPU, .labels = {"CPU usage"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FinalLimiterLowCpu, .key = "FiLiLoCp", .name = "Reduced CPU processing", .labels = {"Reduced CPU usage|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, simpleClipper.lowCpu)},
    {.cls = RowClass::Heading, .id = ID_OPEN_FINALCLIP_PRELIMIT, .labels = {"Pre Limiter"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_FinalLimiterPreLimit, .key = "FiLiPrOn", .name = "Pre-limiter enabled", .labels = {"Pre-limiter enabled (avoids distortion)|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, simpleClipper.preLimit)},
    {.cls = RowClass::Float, .id = PARAM_FinalLimiterPreLimitVolume, .key = "FiLiPrAm", .name = "Pre-limiter relative volume", .labels = {"Pre-limiter volume|%3.f%%"}, .payload = {.decimals = 0, .minimum = 1, .maximum = 3, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, simpleClipper.preLimitLevel)},
};

constexpr SectionRow kAdvancedClipperRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS, .labels = {"Advanced Clipper", "Clipper"}, .payload = {.level = 2, .title = "Advanced Clipper"}, .section = &kClipperCommon},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_MAIN, .labels = {"Main"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPVOL, .labels = {"Loudness"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_LoudnessOn, .key = "LdEnab", .name = "Extra loudness - Enabled", .labels = {"Advanced Clipper|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, COMMON(RowClass::Bool, engineSettings.loudnessOn)},
    {.cls = RowClass::TextDisplay, .id = ID_NEEDS_ADVANCED_CLIPPER, .labels = {"Requires advanced clipper|"}, .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness, .key = "LdVal", .name = "Extra loudness", .labels = {"Clipper drive|%+.1f dB (%.1fx)"}, .payload = {.decimals = 1, .minimum = 0.25, .maximum = 4, .resolution = 4}, .init = InitSource::Read, .initValue = 1, .initRead = drive_initial, .hook = drive_declared, .hookModes = kDeclareAnd34 | walk_mode_bit(kWalkLoad)},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_Normal, .key = "LdValNor", .name = "Relative loudness for non-FM", .labels = {"Web/HD/DAB clipper drive|%+.1f dB (%.1fx)"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 4}, .init = InitSource::Engine, COMMON(RowClass::FloatDb, planSettings.loudnessNormal), .hook = normal_drive_declared, .hookModes = kDeclareAnd34, .section = &kGlobalCommon},
    {.cls = RowClass::DisplayTwo, .id = ID_Loudness_OutBar, .payload = {.second = track<53>, .meter = {1, -12, 0, 6, 1}, .color = 13, .shortText = "", .extra = 4}, .engine = track<52>, .post = kPostTrackBypass | kPostEnabledFollowsShown, .section = &kClipperCommon},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPFM, .labels = {"FM and HD signals"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_GENCOM_OVERSAMPLE, .labels = {"Oversample limiters and clippers"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_COMPOSITE2, .labels = {"Composite clipping (FM)"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE, .labels = {"More Composite Clipper settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE_CPU, .labels = {"Composite Clipper CPU usage settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_ALLOWQUADRATURE2, .labels = {"\"Rules are there to be broken\" - Louder!"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIPATH_STEREO2, .labels = {"FM signal"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_STREAMING_STEREO2, .labels = {"HD signal"}, .payload = {.style = 1}},
    {.cls = RowClass::TextDisplay, .id = ID_GOTO_FM_COMPOSITE, .labels = {"More under Broadcasting > FM signal settings|"}, .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::TextDisplay, .id = ID_GOTO_HD, .labels = {"More under Broadcasting > HD signal settings|"}, .payload = {.textLength = 0, .text = "", .textType = 46}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_STREAMING, .labels = {"Streaming specific settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_FM, .labels = {"FM specific settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_run_as_limiter, .key = "LdRAL", .name = "Extra loudness - Run as limiter", .labels = {"Limit instead of clip|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_run_as_limiter)},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT, .labels = {"Limiter settings"}, .payload = {.style = 1}, .hook = enabled_by<on_value<PARAM_clipper_run_as_limiter>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT2, .labels = {"Limiter settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_TIMES, .labels = {"Speeds"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_LEVELS, .labels = {"Levels"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT_DETECT, .labels = {"Detection"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_attack_time_ms, .key = "LdLAtt", .name = "Extra loudness - Limit instead - Maximum limit attack time", .labels = {"Max limit attack|%.2f$ ms"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 50, .resolution = 10000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_attack_time_ms)},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_release_time_ms, .key = "LdLRel", .name = "Extra loudness - Limit instead - Maximum limit release time", .labels = {"Max limit release|%.2f$ ms"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2000, .resolution = 10000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_release_time_ms)},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_bass_size_hz, .key = "LdLRelHz", .name = "Extra loudness - Limit instead - Bass max frequency", .labels = {"Detect bass below|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 50, .maximum = 500, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_bass_size_hz)},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_smooth_to_right_time, .key = "LdLISRT", .name = "Extra loudness - Limit instead - Bass detection fadeout", .labels = {"Bass detection fadeout|%.2f$ ms"}, .payload = {.decimals = 1, .minimum = 0.1, .maximum = 1000, .resolution = 10000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_smooth_to_right_time)},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_bass_sensitivity, .key = "LdLIBS", .name = "Extra loudness - Limit instead - Bass sensitivity", .labels = {"Bass sensitivity|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 10, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_bass_sensitivity)},
    {.cls = RowClass::Float, .id = PARAM_clipper_limit_instead_maximum_relative_time, .key = "LdLIMRT", .name = "Extra loudness - Limit instead - Minimum relative times", .labels = {"Relative attack/release times for no bass|%.0f %%", "Relative times no bass|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_limit_instead_maximum_relative_time)},
    {.cls = RowClass::FloatDb, .id = PARAM_clipper_limit_instead_attenuation, .key = "LdLIMAt", .name = "Extra loudness - Limit instead - Attenuation", .labels = {"Attenuate output|%+.2f dB (%.0f%%)", "Attenuate|%+.2f dB (%.0f%%)"}, .payload = {.decimals = 2, .minimum = 0.9, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, extra.clipper_limit_instead_attenuation)},
    {.cls = RowClass::Bool, .id = PARAM_clipper_limit_instead_legacy, .key = "LdLIMLg", .name = "Extra loudness - Limit instead - Legacy mode", .labels = {"Legacy mode|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_limit_instead_legacy), .deprecated = true, .hook = switch_loaded_at<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_DEPRECATED, .labels = {"Miscellaneous settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_PRELIMITER, .labels = {"Pre-limiter"}, .payload = {.level = 3}, .hook = deprecated_kept<PARAM_Loudness_PreLimiter_On>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_PRELIMITER, .labels = {"Pre-Limiter"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Loudness_PreLimiter_On, .key = "LdPreOn", .name = "Extra loudness - Pre-limiter enabled", .labels = {"Enable Pre-Limiter|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.Loudness_PreLimiter_On)},
    {.cls = RowClass::Bool, .id = PARAM_Loudness_PreLimiter_Diff, .key = "LdPreDIF", .name = "Extra loudness - Pre-limiter Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.Loudness_PreLimiter_Diff), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_Loudness_PreLimiter_Hear, .key = "LdPreHea", .name = "Extra loudness - Pre-limiter Monitor Output", .labels = {"Monitor Output|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.Loudness_PreLimiter_Hear), .webWidth = 50},
    {.cls = RowClass::Enum, .id = PARAM_Loudness_PreLimiter_Bands, .key = "LdPreBnd", .name = "Extra loudness - Pre-limiter bands", .labels = {"Bands|%s"}, .payload = {.minimum = 4, .maximum = 12, .resolution = 32, .options = kPreLimiterBands, .optionCount = 9, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, clipper.Loudness_PreLimiter_Bands), .clamp = true},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_PreLimiter_Level_Clip, .key = "LdPreLvC", .name = "Extra loudness - Pre-limiter level clipping", .labels = {"Reference clipping level (0 dB to match clipper level)|%+.2f dB (%.0f%%)", "Reference clipping level|%+.2f dB (%.0f%%)"}, .payload = {.decimals = 2, .minimum = 0.25, .maximum = 1.28, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_PreLimiter_Level_Clip)},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_PreLimiter_Level_Clip_Threshold, .key = "LdPreLvT", .name = "Extra loudness - Pre-limiter level clipping threshold", .labels = {"Never limit bands below (relative)|%+.2f dB (%.0f%%)"}, .payload = {.decimals = 2, .minimum = 0.25, .maximum = 1.28, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_PreLimiter_Level_Clip_Threshold)},
    {.cls = RowClass::Float, .id = PARAM_Loudness_PreLimiter_Smother, .key = "LdPreSmo", .name = "Extra loudness - Pre-limiter smothering", .labels = {"Smothering (0 for normal, 1 for top half only)|%4.2f", "Smothering|%4.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_PreLimiter_Smother)},
    {.cls = RowClass::Float, .id = PARAM_Loudness_PreLimiter_Tones_Only, .key = "LdPreTon", .name = "Extra loudness - Pre-limiter tones only", .labels = {"Tones only (0 for any sound)|%.0f", "Tones only|%.0f"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_PreLimiter_Tones_Only)},
    {.cls = RowClass::Float, .id = PARAM_Loudness_PreLimiter_Tones_Only_Threshold, .key = "LdPreToT", .name = "Extra loudness - Pre-limiter tones only threshold", .labels = {"Tones threshold (100 for any sound)|%.0f", "Tones threshold|%.0f"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_PreLimiter_Tones_Only_Threshold)},
    {.cls = RowClass::Bool, .id = PARAM_Loudness_PreLimiter_After_ABDP, .key = "LdPreAB", .name = "Extra loudness - Pre-limiter after ABDP", .labels = {"After ABDP|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.Loudness_PreLimiter_After_ABDP)},
    {.cls = RowClass::Heading, .id = ID_OPEN_PRECLIP_OUTPUT, .labels = {"Pre-Limiter effect"}, .payload = {.style = 1}},
    {.cls = RowClass::Built, .id = OUTPUT_PRECLIP, .payload = {.make = make_preclip}},
};

constexpr SectionRow kClipperBassHighsRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_BASS, .labels = {"Bass"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPBASSHIGHS, .labels = {"Bass and highs"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPBASS, .labels = {"Bass shape"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_clipper_bassshape_strength, .key = "LdBsShSt", .name = "Extra loudness - Bass shape - Strength", .labels = {"Strength|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bassshape_strength), .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_clipper_bassshape_maxharmfreq, .key = "LdBsShFr", .name = "Extra loudness - Bass shape - Maximum harmonics frequency", .labels = {"Allow harmonics up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 300, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bassshape_maxharmfreq)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bassshape_badness, .key = "LdBsShBa", .name = "Extra loudness - Bass shape - Badness", .labels = {"Bass shape: Badness (may cause knocking sound)|%.0f %%", "Bass shape: Badness|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bassshape_badness)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPBASSDC, .labels = {"DC offset"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_LoudnessRemoveDC, .key = "LdBsDc", .name = "Extra loudness - Forcibly remove DC component caused by Loudness", .labels = {"Forcibly remove DC caused by Advanced Clipper (reduces quality)|%s", "Forcibly remove DC caused by Adv. Clipper|%s", "Remove DC|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, COMMON(RowClass::Bool, planSettings.loudnessRemoveDc)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPBASSBOOST, .labels = {"Bass protection (deprecated)"}, .payload = {.style = 1}, .hook = deprecated_kept<PARAM_BassProtection_Enabled>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_BassProtection_Enabled, .key = "LdBsPrEn", .name = "Bass protection - Enabled", .labels = {"Bass protection|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassProtection.enabled), .deprecated = true},
    {.cls = RowClass::Bool, .id = PARAM_BassProtection_2Steps, .key = "LdBsPr2S", .name = "Bass protection - Two steps", .labels = {"Bass protection: 2 steps|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, bassProtection.two_steps), .deprecated = true},
    {.cls = RowClass::Float, .id = PARAM_BassProtection_FilterLevel, .key = "LdBsFilt", .name = "Bass protection - Clip level", .labels = {"Bass protection: Clip level|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, bassProtection.clip_level), .deprecated = true},
    {.cls = RowClass::Float, .id = PARAM_BassProtection_BassBoost, .key = "LdBsShap", .name = "Bass protection - Deep bass boost", .labels = {"Bass protection: Deep bass boost|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, bassProtection.deep_bass_boost), .deprecated = true},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_HIGHS, .labels = {"Highs"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPHIGHS, .labels = {"Highs de-esser"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_MAIN_loudness_deesser, .key = "LdHiDees", .name = "Extra loudness - De-esser limit", .labels = {"De-esser limit|%+.2f dB"}, .payload = {.decimals = 2, .minimum = 16384, .maximum = 200000, .resolution = 262144, .reference = 87000}, .init = InitSource::Engine, SUB(RowClass::FloatDb, deesserLimit), .hook = high_special<kOff, 199998.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_deesser_slope, .key = "LdHiDeSl", .name = "Extra loudness - De-esser slope", .labels = {"De-esser slope|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, deesserSlope)},
    {.cls = RowClass::DisplayOne, .id = ID_Loudness_DeEsser, .labels = {"|"}, .payload = {.meter = {0, 0, 0, -1, -1}, .meterMode = 0, .peakMode = true, .color = 15, .extra = -1}, .engine = track<59>, .post = kPostTrackBypass},
    {.cls = RowClass::Heading, .id = ID_OPEN_SMALLFILTER, .labels = {"Small filter (latency 1024)"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_smallfilter, .key = "LdSmallF", .name = "Extra loudness - Small Filter 1024", .labels = {"Extra filtering at latency 1024|%s", "Extra filtering|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_smallfilter)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIP_HOLE, .labels = {"Bass/Highs hole punch protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIP_HOLE_MORE, .labels = {"Bass/Highs hole punch protection settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIP_HOLE_OLD, .labels = {"Deprecated settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPHIGHS_HOLE, .labels = {"Highs hole punch protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Enum, .id = PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod, .key = "LdGapMe", .name = "Drom's protection Kettra/Tenk method", .labels = {"Method|%s"}, .payload = {.resolution = 8, .options = kGapMethods, .optionCount = 3, .enumType = 12}, .init = InitSource::Engine, SUB(RowClass::Enum, clipper.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod)},
    {.cls = RowClass::Int, .id = PARAM_clipper_new_highs_gap_protection, .key = "LdGapNw", .name = "Extra loudness - New highs gap protection", .labels = {"Drom's highs gap protection stages (CPU)|%d", "Drom's protection|%d"}, .payload = {.minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_new_highs_gap_protection)},
    {.cls = RowClass::Bool, .id = PARAM_clipper_new_bass_gap_protection_on, .key = "LdGapABO", .name = "Extra loudness - Highs gap protection: Also do bass", .labels = {"Also reduce loud bass if affects other sounds|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_new_bass_gap_protection_on), .hook = enabled_by<gap_stages>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_clipper_new_bass_gap_protection_bassfreq, .key = "LdGapABF", .name = "Extra loudness - New bass gap protection bass frequency", .labels = {"If it affects other sounds, also reduce loud bass below|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 40, .maximum = 160, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_new_bass_gap_protection_bassfreq), .hook = enabled_by<gap_stages>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Int, .id = PARAM_clipper_new_bass_gap_protection_separate_stages, .key = "LdGapNB", .name = "Extra loudness - New bass gap protection extra stages", .labels = {"Dynamically drop lowest bass to make room for highs|%d", "Drop lowest bass to make room for highs|%d", "Make room for highs|%d"}, .payload = {.minimum = 0, .maximum = 2, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_new_bass_gap_protection_separate_stages), .hook = enabled_by<gap_bass_stages>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Int, .id = PARAM_clipper_new_bass_gap_protection_total_stages, .key = "LdGapNBT", .name = "Extra loudness - New bass gap protection total stages", .labels = {"Maximum hole punch protection bass reduction stages|%d"}, .payload = {.minimum = 0, .maximum = 7, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_new_bass_gap_protection_total_stages), .hook = enabled_by<gap_bass_stages>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_new_highs_gap_protection_bass_priority, .key = "LdGapBP", .name = "Extra loudness - New highs gap protection - Bass priority", .labels = {"Bass priority|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .initValue = 0, .post = kPostDisabled | kPostNotSaved},
    {.cls = RowClass::Float, .id = PARAM_new_highs_gap_protection_threshold, .key = "LdGapHBT", .name = "Extra loudness - New highs gap protection - Highs vs. Bass Threshold", .labels = {"Highs/Rest Threshold|%.0f%%"}, .payload = {.decimals = 0, .minimum = 1, .maximum = 5, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.new_highs_gap_protection_threshold), .hook = enabled_by<gap_threshold>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_loudHighsGapProtection_high_frequency_priority, .key = "LdGapHHH", .name = "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority", .labels = {"Highest vs lowest highs priority|%.0f %%", "Highest vs lowest highs|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.loudHighsGapProtection_high_frequency_priority), .hook = enabled_by<gap_method>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, .key = "LdGapHHL", .name = "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority legacy method", .labels = {"Legacy highest vs lowest highs priority behavior|%s", "Legacy highest behavior|%s", "Legacy behavior|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.loudHighsGapProtection_high_frequency_priority_legacy_on), .deprecated = true, .hook = hooks<enabled_by<gap_method>, switch_loaded_at<true>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_loudHighsGapProtection_highs_offset, .key = "LdGapHHO", .name = "Extra loudness - New highs gap protection - Highest highs vs lowest highs priority - offset", .labels = {"Protect against highs above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 1500, .maximum = 5000, .resolution = 10000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.loudHighsGapProtection_highs_offset), .hook = enabled_by<gap_priority>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_new_highs_gap_protection_preclip_on, .key = "LdGapHPO", .name = "Extra loudness - New highs gap protection - Highest highs vs lowest highs pre-clip", .labels = {"Pre-clip|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_new_highs_gap_protection_preclip_on), .hook = enabled_by<gap_priority>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::FloatDb, .id = PARAM_clipper_new_highs_gap_protection_preclip_level, .key = "LdGapHPL", .name = "Extra loudness - New highs gap protection - Highest highs vs lowest highs pre-clip level", .labels = {"Pre-clip|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.clipper_new_highs_gap_protection_preclip_level), .hook = enabled_by<gap_preclip_level>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_highs_gap_protection_always, .key = "LdGapAlw", .name = "Extra loudness - Highs gap protection: Always", .labels = {"Highs gap protection: Always|%s", "Gap protection Always|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_highs_gap_protection_always), .deprecated = true, .hook = enabled_by<gap_legacy>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_highs_gap_protection_always_hq, .key = "LdGapAHq", .name = "Extra loudness - Highs gap protection: Always HQ", .labels = {"Highs gap protection: Always HQ|%s", "Gap protection Always HQ|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_highs_gap_protection_always_hq), .deprecated = true, .hook = enabled_by<gap_legacy>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_highs_gap_protection_preemphasized, .key = "LdGapPre", .name = "Extra loudness - Highs gap protection: Preemphasized", .labels = {"Highs gap protection: Preemphasized|%s", "Gap protection Preemphasized|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_highs_gap_protection_preemphasized), .deprecated = true, .hook = hooks<enabled_by<gap_legacy>, switch_loaded_at<true>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_highs_gap_protection_preemphasized_hq, .key = "LdGapPHq", .name = "Extra loudness - Highs gap protection: Preemphasized HQ", .labels = {"Highs gap protection: Preemphasized HQ|%s", "Gap protection Preemphasized HQ|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_highs_gap_protection_preemphasized_hq), .deprecated = true, .hook = hooks<enabled_by<gap_legacy>, switch_loaded_at<true>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_clipper_smoothe_highs_early, .key = "LdGapSE", .name = "Extra loudness - Smoothe highs early", .labels = {"Smoothe highs early (potentially more distortion)|%s", "Smoothe highs early|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_smoothe_highs_early), .deprecated = true},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_CPU, .labels = {"CPU"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPCPU, .labels = {"CPU"}, .payload = {.style = 1}},
    {.cls = RowClass::Int, .id = PARAM_clipper_quality, .key = "LdQual", .name = "Extra loudness - Clipping strictness", .labels = {"Strictness (CPU)|%d", "Strictness|%d"}, .payload = {.minimum = 0, .maximum = 20, .resolution = 50}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_quality), .clamp = true},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_CPU_MORE, .labels = {"CPU usage settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_small_overlap_lq_mode, .key = "LdSomeLq", .name = "Extra loudness - Take some shortcuts (CPU)", .labels = {"Take some shortcuts (CPU, reduces quality)|%s", "Shortcuts|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_small_overlap_lq_mode)},
    {.cls = RowClass::Bool, .id = PARAM_clipper_oversample_lq_mode, .key = "LdOverLq", .name = "Extra loudness - Take oversampling shortcuts", .labels = {"Take oversampling shortcuts|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_oversample_lq_mode)},
    {.cls = RowClass::Float, .id = PARAM_Loudness_reflection_strength, .key = "LdRefl", .name = "Extra loudness - Reflection strength", .labels = {"Stronger clipping|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_reflection_strength)},
    {.cls = RowClass::Int, .id = PARAM_clipper_quality_reps_medium_size, .key = "LdMQual", .name = "Extra loudness - Medium filtering steps", .labels = {"Medium stop (CPU)|%d", "Medium|%d"}, .payload = {.minimum = 0, .maximum = 20, .resolution = 50}, .initValue = 0, .post = kPostNotSaved},
};

constexpr SectionRow kClipperDistortionRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_DISTORTION, .labels = {"Bass intermodulation distortion protection"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_DISTORTION, .labels = {"Bass intermodulation distortion protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_DISTORTION_BASSHIGHS, .labels = {"Distortion protection"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT, .labels = {"Protect"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_bass_clip_enabled, .key = "LdBsEnab", .name = "Extra loudness - Advanced Bass Protection", .labels = {"Intermodulation distortion protection|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.bass_clip_enabled)},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_DISTORTION_MORE, .labels = {"Bass intermodulation distortion protection settings"}, .payload = {.style = 1}, .hook = enabled_by<on_value<PARAM_bass_clip_enabled>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_DISTORTION_MORE_MAIN, .labels = {"Global"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_bass_clip_Diff, .key = "LdProDIF", .name = "Extra loudness - Bass protection Difference", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.bass_clip_Diff), .post = kPostEnabledFollowsShown},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_sloppy_followup_distortion, .key = "LdBsSlop", .name = "Extra loudness - New Bass Protection - Sloppy follow-up", .labels = {"Sloppy (louder, more open, more distortion)|%+.2f dB (%.0f%%)", "Sloppy (louder)|%+.2f dB (%.0f%%)", "Sloppy|%+.2f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_sloppy_followup_distortion)},
    {.cls = RowClass::Bool, .id = PARAM_clipper_protect_voice_vibrations, .key = "LdVoice", .name = "Extra loudness - Detect and reduce voice vibrations", .labels = {"Reduce voice vibrations|%s", "Reduce vibrations|%s", "Fix vibrations|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_protect_voice_vibrations)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_DELAY, .labels = {"More punchy bass delayed clipping settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_DELAY_EXTRA, .labels = {"More punch settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_bass_clipping_delay, .key = "LdBsDely", .name = "Extra loudness - New Bass Protection - Delay clipping", .labels = {"Punch duration|%.3f sec"}, .payload = {.decimals = 3, .minimum = 0, .maximum = 0.1, .resolution = 1}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.bass_clipping_delay)},
    {.cls = RowClass::FloatDb, .id = PARAM_bass_clipping_delay_maxlevel, .key = "LdBsDeMx", .name = "Extra loudness - New Bass Protection - Delay clipping - Fallback clipping level", .labels = {"Punch delayed clipped threshold|%+.1f dB"}, .payload = {.decimals = 2, .minimum = 0.125, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.bass_clipping_delay_maxlevel)},
    {.cls = RowClass::Float, .id = PARAM_bass_clipping_delay_strength, .key = "LdBsDeSt", .name = "Extra loudness - New Bass Protection - Delay clipping - Relative sensitivity", .labels = {"Relative sensitivity|%.0f%%", "Rel. Sensitivity|%.0f%%", "Rel. Sens.|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.bass_clipping_delay_strength)},
    {.cls = RowClass::Float, .id = PARAM_bass_clipping_delay_response_speed, .key = "LdBsDeRs", .name = "Extra loudness - New Bass Protection - Delay clipping - Response speed", .labels = {"Response speed|%.1f Hz", "Response spd|%.1f Hz"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 25, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.bass_clipping_delay_response_speed)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_STAGE13_EXTRALOWBASS, .labels = {"Pre and post bass filter"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_STAGE1_EXTRALOWBASS, .labels = {"Pre bass filter"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_stage1_clipper_lowbass_on, .key = "LdBsC1On", .name = "Extra loudness - New Bass Protection - Stage 1 clipping", .labels = {"Pre-bass clipper|%s", "Pre-bass clipper|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.stage1_clipper_lowbass_on), .deprecated = true},
    {.cls = RowClass::Float, .id = PARAM_stage1_clipper_lowbass_static_clip_stopfreq_1, .key = "LdBsC1F1", .name = "Extra loudness - New Bass Protection - Stage 1 frequency 1", .labels = {"Bass clipping from 0 Hz up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.stage1_clipper_lowbass_static_clip_stopfreq_1), .hook = enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_stage1_clipper_lowbass_static_clip_stopfreq_2, .key = "LdBsC1F2", .name = "Extra loudness - New Bass Protection - Stage 1 frequency 2", .labels = {"Bass drop to no clipping at|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.stage1_clipper_lowbass_static_clip_stopfreq_2), .hook = enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::FloatDb, .id = PARAM_stage1_lowbass_clip_level, .key = "LdBsN1A", .name = "Extra loudness - New Bass Protection - Stage 1 - Clip level", .labels = {"Bass clip threshold|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 2, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.stage1_lowbass_clip_level), .hook = enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Int, .id = PARAM_stage1_clipper_bass_strict_clipping_reps, .key = "LdBsC1St", .name = "Extra loudness - Bass protection - Stage 1 bass clipping strictness", .labels = {"Bass clipping strictness|%d"}, .payload = {.minimum = 0, .maximum = 10, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.stage1_clipper_bass_strict_clipping_reps), .hook = enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_stage1_bol, .key = "LdBsC1Bo", .name = "Extra loudness - New Bass Protection - Stage 1 ^2", .labels = {"Shape ^2|%s", "^2|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.stage1_bol), .hook = enabled_by<on_value<PARAM_stage1_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS, .labels = {"Bass"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_EXTRA, .labels = {"More bass clipper settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_MIDS_EXTRA, .labels = {"Behavior"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_HIGHS_EXTRA, .labels = {"Behavior"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_reduce_asymmetric_bass, .key = "LdAsymBs", .name = "Extra loudness - Reduce asymmetric bass", .labels = {"Reduce asymmetric bass|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_reduce_asymmetric_bass)},
    {.cls = RowClass::Bool, .id = PARAM_bass_clipping_smooth_slope, .key = "LdBsSmSl", .name = "Extra loudness - New Bass Protection - Smooth Slope", .labels = {"Smooth slope|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.bass_clipping_smooth_slope), .deprecated = true},
    {.cls = RowClass::Int, .id = PARAM_clipper_bass_strict_clipping_reps, .key = "LdBsClSt", .name = "Extra loudness - Bass protection - Bass clipping strictness", .labels = {"Bass clipping strictness|%d"}, .payload = {.minimum = 0, .maximum = 10, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_bass_strict_clipping_reps)},
    {.cls = RowClass::Int, .id = PARAM_clipper_mids_strict_clipping_reps, .key = "LdMdClSt", .name = "Extra loudness - Bass protection - Mids clipping strictness", .labels = {"Mids clipping strictness|%d"}, .payload = {.minimum = 0, .maximum = 3, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_mids_strict_clipping_reps)},
    {.cls = RowClass::Float, .id = PARAM_clipper_lowbass_static_clip_stopfreq_1, .key = "LdBsClF1", .name = "Extra loudness - New Bass Protection - Strict clipping frequency 1", .labels = {"Very low bass - Clipping from 0 Hz up to|%.0f Hz", "Bass clip from 0 up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_lowbass_static_clip_stopfreq_1)},
    {.cls = RowClass::Float, .id = PARAM_clipper_lowbass_static_clip_stopfreq_2, .key = "LdBsClF2", .name = "Extra loudness - New Bass Protection - Strict clipping frequency 2", .labels = {"Very low bass - Drop to no clipping at|%.0f Hz", "No clipping above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_lowbass_static_clip_stopfreq_2)},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_strict_never_raise_above, .key = "LdBsNRA", .name = "Extra loudness - New Bass Protection - Strict clipping - Never dynamically raise bass level above", .labels = {"Clip threshold|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.125, .maximum = 2, .resolution = 2, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_strict_never_raise_above)},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_clipat, .key = "LdBsClDy", .name = "Extra loudness - New Bass Protection - Clip very deep bass at", .labels = {"Protection threshold|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.125, .maximum = 2, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_clipat)},
    {.cls = RowClass::DisplayTwo, .id = ID_Loudness_BassClip, .payload = {.second = track<58>, .meter = {0, 0, 0, -1, -1}, .color = 14, .shortText = "", .extra = 4}, .engine = track<57>, .post = kPostEnabledFollowsShown | kPostTrackBypass},
    {.cls = RowClass::Bool, .id = PARAM_bass_legacy_855_bass_clipper, .key = "LdBsL855", .name = "Extra loudness - New Bass Protection - Pre-9.00 legacy mode", .labels = {"Mid-bass protection|%s"}, .payload = {.style = 0, .flag = true}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.bass_legacy_855_bass_clipper)},
    {.cls = RowClass::Int, .id = PARAM_bass_new_900_bass_clipper_steps, .key = "LdBs900S", .name = "Extra loudness - New Bass Protection - Post-900 steps", .labels = {"Mid-bass protection|%d stages", "Mid-bass stages|%d"}, .payload = {.minimum = 1, .maximum = 8, .resolution = 32}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.bass_new_900_bass_clipper_steps)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_STAGE3_EXTRALOWBASS, .labels = {"Post bass filter"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_stage3_clipper_lowbass_on, .key = "LdBsC3On", .name = "Extra loudness - New Bass Protection - Stage 3 clipping", .labels = {"Secondary bass clipper|%s", "Post bass clipper|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.stage3_clipper_lowbass_on), .deprecated = true},
    {.cls = RowClass::Float, .id = PARAM_stage3_clipper_lowbass_static_clip_stopfreq_1, .key = "LdBsC3F1", .name = "Extra loudness - New Bass Protection - Stage 3 frequency 1", .labels = {"Bass clipping from 0 Hz up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.stage3_clipper_lowbass_static_clip_stopfreq_1), .hook = enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_stage3_clipper_lowbass_static_clip_stopfreq_2, .key = "LdBsC3F2", .name = "Extra loudness - New Bass Protection - Stage 3 frequency 2", .labels = {"Bass drop to no clipping at|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 400, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.stage3_clipper_lowbass_static_clip_stopfreq_2), .hook = enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::FloatDb, .id = PARAM_stage3_lowbass_clip_level, .key = "LdBsN3A", .name = "Extra loudness - New Bass Protection - Stage 3 - Clip level", .labels = {"Bass clip threshold|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 2, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.stage3_lowbass_clip_level), .hook = enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Int, .id = PARAM_stage3_clipper_bass_strict_clipping_reps, .key = "LdBsC3St", .name = "Extra loudness - Bass protection - Stage 3 bass clipping strictness", .labels = {"Bass clipping strictness|%d"}, .payload = {.minimum = 0, .maximum = 10, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.stage3_clipper_bass_strict_clipping_reps), .hook = enabled_by<on_value<PARAM_stage3_clipper_lowbass_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_MIDBASS, .labels = {"Mid-bass protection"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_abdp_midbass_clipping_level, .key = "LdMBClip", .name = "Extra loudness - Mids-bass clipping level", .labels = {"Mid-bass clipping|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_abdp_midbass_clipping_level)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_MIDS, .labels = {"Mids protection"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_abdp_mids_clipping_level, .key = "LdMdClip", .name = "Extra loudness - Mids clipping level", .labels = {"Mids clipping|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_abdp_mids_clipping_level)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_nonconstant_tone_sensitivity, .key = "LdSensMi", .name = "Extra loudness - Non constant sound vibrations - Sensitivity (new)", .labels = {"Reduce bass for mids|%.2fx"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_nonconstant_tone_sensitivity)},
    {.cls = RowClass::Float, .id = PARAM_clipper_smoothe_mids_width, .key = "LdSmooW", .name = "Bass protection - Smoothe mid frequencies", .labels = {"Constant tone distortion protection: Smoothe mid frequencies|%.1f", "Smoothe mid frequencies|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 10, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_smoothe_mids_width)},
    {.cls = RowClass::Float, .id = PARAM_clipper_smoothe_peak_detection_steepness, .key = "LdSmooSt", .name = "Bass protection - Smoothe peak detection steepness", .labels = {"Constant tone distortion protection: Peak detection steepness|%.2f%%", "Peak detection steepness|%.2f%%"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_smoothe_peak_detection_steepness)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPROTECT_BASS_HIGHS, .labels = {"Highs protection"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_Loudness_abdp_highs_clipping_level, .key = "LdHiClip", .name = "Extra loudness - Highs clipping level", .labels = {"Highs clipping|%+.2f dB (%.1f%%)"}, .payload = {.decimals = 2, .minimum = 0.5, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.Loudness_abdp_highs_clipping_level)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_nonconstant_tone_sensitivity_highs, .key = "LdSensHi", .name = "Extra loudness - Non constant sound vibrations - Relative highs sensitivity (new)", .labels = {"Reduce bass for highs|%.2fx"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 20}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_nonconstant_tone_sensitivity_highs)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_allowed_highs_distortion, .key = "LdHiDiAl", .name = "Bass protection - Allowed highs distortion", .labels = {"Allowed highs distortion|%.2f%%"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 0.25, .resolution = 5, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_allowed_highs_distortion)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_allowed_highs_distortion_add_tone_threshold, .key = "LdHiDiAT", .name = "Bass protection - Allowed highs distortion tone threshold", .labels = {"Allow distortion on thunder bass (threshold)|%.0f", "Allow thunder bass distortion (threshold)|%.0f", "Allow thunder distortion|%.0f"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 5, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_allowed_highs_distortion_add_tone_threshold)},
    {.cls = RowClass::Int, .id = PARAM_clipper_highs_protection_reps, .key = "LdHiPrRe", .name = "Extra loudness - Highs vs bass protection - strictness", .labels = {"Allowed highs distortion clipping strictness|%d", "Highs distortion protection strictness|%d", "Highs distortion strictness|%d"}, .payload = {.minimum = 0, .maximum = 10, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Int, clipper.clipper_highs_protection_reps)},
    {.cls = RowClass::FloatDb, .id = PARAM_clipper_highs_priority, .key = "LdHiPrio", .name = "Extra loudness - Highs priority", .labels = {"Highs priority|%.2f dB (%.1f%%)"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .reference = 0, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.clipper_highs_priority)},
    {.cls = RowClass::Bool, .id = PARAM_clipper_upsampled_highs_clipping, .key = "LdBsHClp", .name = "Extra loudness - Upsampled highs clipping", .labels = {"Upsampled highs clipping (useless)|%s", "Upsampled clipping|%s", "Upsampled|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_upsampled_highs_clipping), .deprecated = true},
    {.cls = RowClass::Bool, .id = PARAM_clipper_bass_high_imd_reduction_legacy, .key = "LdBsBCLe", .name = "Extra loudness - Legacy bass killer", .labels = {"Legacy highs/bass IMD protection|%s", "Legacy IMD protection|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_bass_high_imd_reduction_legacy), .deprecated = true, .hook = switch_loaded_at<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_high_imd_reduction_strength, .key = "LdBsBCSt", .name = "Extra loudness - Bass killer strength", .labels = {"Reduce bass to avoid highs distortion strength|%.0f%%", "Strength|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1.5, .resolution = 8, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_high_imd_reduction_strength)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_high_imd_reduction_threshold, .key = "LdBsBCST", .name = "Extra loudness - Bass killer threshold", .labels = {"Reduce bass to avoid highs distortion threshold|%.1f%%", "Threshold|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 0.1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_high_imd_reduction_threshold)},
    {.cls = RowClass::Float, .id = PARAM_clipper_bass_high_imd_reduction_start, .key = "LdBsBCSF", .name = "Extra loudness - Bass killer reduce from frequency", .labels = {"Reduce bass to avoid highs distortion for bass up to|%.0f Hz - 200 Hz", "Up to|%.0f Hz - 200 Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 150, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_bass_high_imd_reduction_start)},
};

constexpr SectionRow kClipperSoundRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_OPEN, .labels = {"Sound"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_SOUND, .labels = {"Sound"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_SUBLEVEL_LOUDNESS_MISC, .labels = {"Miscellaneous"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPOPEN, .labels = {"Open sound"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPOPEN_MORE, .labels = {"Open sound settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_clipper_hiss_local_distortion_multiplier, .key = "LdAirSho", .name = "Extra loudness - Airy highs multiplier - short", .labels = {"Airy Highs short|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_hiss_local_distortion_multiplier)},
    {.cls = RowClass::Float, .id = PARAM_clipper_hiss_longterm_distortion_multiplier, .key = "LdAirLon", .name = "Extra loudness - Airy highs multiplier - long", .labels = {"Airy Highs long|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_hiss_longterm_distortion_multiplier)},
    {.cls = RowClass::Float, .id = PARAM_clipper_hiss_local_distortion_multiplier_beepsens, .key = "LdAirSen", .name = "Extra loudness - Airy highs detection - tone sensitivity", .labels = {"Airy Highs tone sensitivity|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_hiss_local_distortion_multiplier_beepsens)},
    {.cls = RowClass::Float, .id = PARAM_clipper_max_audio_time_spread_short, .key = "LdTimeSh", .name = "Extra loudness - Time spread - Short", .labels = {"Time spread Short|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_max_audio_time_spread_short)},
    {.cls = RowClass::Float, .id = PARAM_clipper_max_audio_time_spread_medium, .key = "LdTimeMi", .name = "Extra loudness - Time spread - Medium", .labels = {"Time spread Medium|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 0.5, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.clipper_max_audio_time_spread_medium)},
    {.cls = RowClass::Heading, .id = ID_OPEN_PRIORITIZEMIDSGAIN, .labels = {"Priorities"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_PRIORITIZEMIDS, .labels = {"Prioritize loud sounds"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_prioritize_mids, .key = "LdPMid", .name = "Extra loudness - Prioritize loud sounds", .labels = {"Prioritize loud sounds|%s", "Prioritize loud|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_prioritize_mids)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPOPEN_GRAIN, .labels = {"Grain"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_clipper_filter__on__N7_REPS20__off__N8_REPS2, .key = "LdN7R20", .name = "Extra loudness - N7/REPS20 instead of N8/REPS2", .labels = {"Softer and duller but less grainy|%s", "Softer, duller, less grainy|%s", "Duller, less grainy|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.clipper_filter__on__N7_REPS20__off__N8_REPS2)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPARTISTIC, .labels = {"Artistic effects"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Loudness_dirty_bass_protection, .key = "LdDisBs", .name = "Extra loudness - Dirty Bass", .labels = {"Dirty Bass|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_dirty_bass_protection), .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_Loudness_allow_more_distortion, .key = "LdDisMi", .name = "Extra loudness - Allow more distortion", .labels = {"Dirty Mids|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2.5, .resolution = 5, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Loudness_allow_more_distortion), .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_MAIN_loudness_allow_more_distortion_highs, .key = "LdDisHi", .name = "Extra loudness - Allow more distortion - highs", .labels = {"Dirty Highs|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 5, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.MAIN_loudness_allow_more_distortion_highs), .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_disable_distortion_on_tones, .key = "LdDisPr", .name = "Extra loudness - Allow more distortion - tone protection", .labels = {"Protect tones|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.disable_distortion_on_tones), .hook = enabled_by<dirty_sound>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_disable_distortion_on_little_highs, .key = "LdDDiHi", .name = "Extra loudness - Allow more distortion - only for loud highs", .labels = {"Only for loud highs|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.disable_distortion_on_little_highs), .hook = enabled_by<dirty_sound>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPASYMPTOTIC, .labels = {"Asymptotic"}, .payload = {.style = 1}},
    {.cls = RowClass::FloatDb, .id = PARAM_asymptotic_clipper, .key = "ClipAsym", .name = "Extra loudness - Asymptotic clipper", .labels = {"Asymptotic -3 dB threshold|%.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 3.91, .resolution = 16}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.asymptotic_clipper), .hook = high_special<kOff, 3.91f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SPARKLINGHIGHS, .labels = {"Sparkling highs"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_sparkling_highs_on, .key = "LdDisSpr", .name = "Extra loudness - Allow more distortion - Sparkling Highs", .labels = {"Sparkling highs|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.sparkling_highs_on)},
    {.cls = RowClass::Heading, .id = ID_OPEN_SPARKLING_MORE, .labels = {"Sparkling highs settings"}, .payload = {.style = 1}, .hook = enabled_by<on_value<PARAM_sparkling_highs_on>>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_SPARKLING_MORE_ALWAYS, .labels = {"Sparkling highs settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_sparkling_highs_multiplier, .key = "LdDisSpM", .name = "Extra loudness - Allow more distortion - Sparkling Highs Multiplier", .labels = {"Strength|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.sparkling_highs_multiplier)},
    {.cls = RowClass::Float, .id = PARAM_small_filter_minimum_spread, .key = "LdDisSmS", .name = "Extra loudness - Allow more distortion - Sparkling Highs Soft Focus", .labels = {"Soft focus|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 1, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.small_filter_minimum_spread)},
    {.cls = RowClass::Float, .id = PARAM_tone_purity_vs_punch, .key = "LdDisPur", .name = "Extra loudness - Allow more distortion - Sparkling Highs tone punch vs purity", .labels = {"Punch (distorts tones)|%.2f"}, .payload = {.decimals = 2, .minimum = 0, .maximum = 4, .resolution = 50}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.tone_purity_vs_punch)},
    {.cls = RowClass::Float, .id = PARAM_big_filter_highs_distortion, .key = "LdDisBig", .name = "Extra loudness - Allow more distortion - Sparkling Highs Highs Brilliance", .labels = {"Highs brilliance|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.big_filter_highs_distortion)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPER_EVENHARMONICS, .labels = {"Even harmonics"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_Clipper_even_harmonics_on, .key = "LdEvenOn", .name = "Extra loudness - Even harmonics generation", .labels = {"Generate even harmonics|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.Clipper_even_harmonics_on)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPER_EVENHARMONICS_MORE, .labels = {"Even harmonics settings"}, .payload = {.style = 1}, .post = kPostDisabled},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPPER_EVENHARMONICS_MORE2, .labels = {"Even harmonics settings"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_Clipper_even_upto_start, .key = "LdEvenFr", .name = "Extra loudness - Even harmonics mostly below", .labels = {"Maximum up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 10000, .resolution = 32768}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Clipper_even_upto_start), .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_Clipper_even_upto_end, .key = "LdEvenTo", .name = "Extra loudness - Even harmonics none above", .labels = {"None above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 10000, .resolution = 32768}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Clipper_even_upto_end), .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_Clipper_even_multiply, .key = "LdEvenMl", .name = "Extra loudness - Even harmonics expected generation", .labels = {"Maximum generation|%.1f %%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 0.5, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Clipper_even_multiply), .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_Clipper_even_limit, .key = "LdEvenLm", .name = "Extra loudness - Even harmonics limit effect", .labels = {"Limit effect|%.1f %%"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 11, .resolution = 128, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.Clipper_even_limit), .post = kPostDisabled, .hook = display_offset<-100.0f>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPDISTORTIONPER, .labels = {"Controlled distortion"}, .payload = {.style = 2}},
    {.cls = RowClass::Bool, .id = PARAM_ControlledDistortion, .key = "LdDisCo", .name = "Extra loudness - Controlled Distortion Enabled", .labels = {"Controlled distortion|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, SUB(RowClass::Bool, clipper.ControlledDistortion)},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPDISTORTIONPER_EXTRA, .labels = {"Distortion detail settings"}, .payload = {.style = 1}, .post = kPostDisabled},
    {.cls = RowClass::Heading, .id = ID_OPEN_CONTROLLEDDISTORTION_IMD, .labels = {"Intermodulation distortion"}, .payload = {.style = 1}, .post = kPostDisabled},
    {.cls = RowClass::FloatDb, .id = PARAM_ControlledDistortion_lowerlimit, .key = "LdDisCB", .name = "Extra loudness - Controlled Distortion - Base", .labels = {"Base level|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 2, .resolution = 10, .reference = 0, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, extra.ControlledDistortion_lowerlimit), .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_ControlledDistortion_sensitivity, .key = "LdDisCS", .name = "Extra loudness - Controlled Distortion - IMD sensitivity", .labels = {"Sensitivity|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 30, .resolution = 100}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.ControlledDistortion_sensitivity), .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_ControlledDistortion_threshold, .key = "LdDisCT", .name = "Extra loudness - Controlled Distortion - IMD threshold", .labels = {"Threshold|%.2f"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 5, .resolution = 10}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.ControlledDistortion_threshold), .post = kPostDisabled},
    {.cls = RowClass::Heading, .id = ID_OPEN_CONTROLLEDDISTORTION_SAND, .labels = {"'Sand paper' sound prevention"}, .payload = {.style = 1}, .post = kPostDisabled},
    {.cls = RowClass::Float, .id = PARAM_ControlledDistortion_controlled_distortion_sand_filter_width, .key = "LdDisSW", .name = "Extra loudness - Controlled Distortion - Sand filter width", .labels = {"Filter width|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 10000, .resolution = 50000}, .init = InitSource::Engine, SUB(RowClass::Float, clipper.ControlledDistortion_controlled_distortion_sand_filter_width), .post = kPostDisabled},
    {.cls = RowClass::FloatDb, .id = PARAM_ControlledDistortion_controlled_distortion_sand_filter_threshold, .key = "LdDisST", .name = "Extra loudness - Controlled Distortion - Sand filter threshold", .labels = {"Filter threshold|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::FloatDb, clipper.ControlledDistortion_controlled_distortion_sand_filter_threshold), .post = kPostDisabled, .hook = distortion_offset_store, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Peq, .id = PARAM_Distortion_per, .key = "ClPEQ", .name = "PER", .labels = {"Maximum distortion per frequency|"}, .payload = {.curveMode = 1}, SUB(RowClass::Peq, clipperPeq), .post = kPostTrackBypass | kPostEnabledFollowsShown, .webWidth = 200, .webHeight = 350, .hook = hooks<distortion_curve_declared, legacy_clipper_check>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS_TIRVAN, .labels = {"Tirvane FM", "Tirvane", "Tirvan FM"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPTIRVAN, .labels = {"Tirvane (same as under FM MPX)"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_TIRVAN_CPU, .labels = {"Tirvane CPU usage"}, .payload = {.style = 1}},
    {.cls = RowClass::Float, .id = PARAM_clipper_tirvane_amplification, .key = "LdTirvLv", .name = "Extra loudness - Tirvane output level (if no MPX output)", .labels = {"Tirvane output level (if no MPX output)|%.1f%%"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, SUB(RowClass::Float, fm.tirvaneAmplification), .post = kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_tirvan_skip_smoothing, .key = "LdTirvSm", .name = "Extra loudness - Tirvane - CPU - skip smoothing", .labels = {"Skip smoothing (less strict)|%s"}, .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_tirvan_faster_smoothing, .key = "LdTirvFS", .name = "Extra loudness - Tirvane - CPU - faster smoothing", .labels = {"Sloppy smoothing (lower audio quality)|%s"}, .payload = {.style = 0, .flag = false}, .initValue = 0, .post = kPostNotSaved},
    {.cls = RowClass::Heading, .id = ID_OPEN_RF3, .labels = {"RF spectrum analyzer"}, .payload = {.style = 2}},
};

#undef SUB
#undef COMMON
#undef INTERVAL_METER_COLS

// Identifiers, keys cut to 8 characters and saved (section, long name) pairs are unique over the
// builder's tables.
constexpr RowSpan kClipperSpans[] = {
    {kHighsEffectsRows, std::size(kHighsEffectsRows)},         {kLimitingBs412Rows, std::size(kLimitingBs412Rows)},
    {kBs412PagesRows, std::size(kBs412PagesRows)},             {kClipperPagesRows, std::size(kClipperPagesRows)},
    {kAdvancedClipperRows, std::size(kAdvancedClipperRows)},   {kClipperBassHighsRows, std::size(kClipperBassHighsRows)},
    {kClipperDistortionRows, std::size(kClipperDistortionRows)}, {kClipperSoundRows, std::size(kClipperSoundRows)}};
static_assert(row_ids_unique(kClipperSpans), "two clipper rows declare one identifier");
static_assert(row_keys_unique(kClipperSpans), "two clipper keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kClipperSpans), "two saved clipper items share section and long name");
static_assert(row_hears_unsaved(kClipperSpans), "a Hear switch of the clipper rows would be saved");

// ---- the passes' shown conditions of the highs effects, the limiting head and the BS412 pages ----
// (rows the tables do not name keep the table's default; chain positions as in front_rules)
// The Dezedere Rediv (HI: its switch on) and the highs exciter (HE), neither under the master switch.
bool dezedere_shown(ParSet& set, Param&) { return hear_gate_at(set, kDezederePosition - 1); }
bool highs_exciter_shown(ParSet& set, Param&) { return block_audible(set, kHighsExciterGroup); }
bool dezedere_follow_shown(ParSet& set, Param&) {
    return spectral_hole_follow(set) && on(set, PARAM_hiyf_on);
}
bool dezedere_auto_shown(ParSet& set, Param&) {
    return on(set, PARAM_hiyf_on) && !on(set, PARAM_hiyf_highpass_detection_dadiruzadud);
}
bool dezedere_shape_shown(ParSet& set, Param&) {
    return on(set, PARAM_hiyf_on) && !on(set, PARAM_hiyf_on_beta008_one_band);
}
// The streaming outputs' heading: the streaming output is in use (no FM or AM output, or the host
// output streams) and the advanced clipper on (its switch as the previous run left it).
bool streaming_heading_shown(ParSet& set, Param&) { return set.FmAmCondition(1) && on(set, PARAM_LoudnessOn); }
// The BS412 limiter's pages: its FM switch on (B4, as the previous run left it; declared later);
// MOD also out of legacy mode.
bool bs412_shown(ParSet& set, Param&) { return on(set, PARAM_bs412_on); }
bool bs412_modern_shown(ParSet& set, Param&) { return on(set, PARAM_bs412_on) && !on(set, PARAM_bs412_legacy_mode); }
bool hot_limit_shown(ParSet& set, Param&) { return shown(set, PARAM_Singleband2_clip_412) && regular(set, PARAM_Singleband2_clip_412); }

#define SHOWN(ident, ...) {.id = ident, .shown = __VA_ARGS__}
const PassRule kHighsEffectsRules[] = {
    SHOWN(ID_ALLBASSHIGHS_MAIN2, front_rules::shown_always),
    SHOWN(ID_HIYF_MAIN, front_rules::on_is<PARAM_hiyf_on>),
    SHOWN(PARAM_hiyf_on, dezedere_shown),
    SHOWN(PARAM_hiyf_diff, front_rules::on_with_hear<PARAM_hiyf_on>),
    SHOWN(PARAM_hiyf_hear, front_rules::hear_allowed),
    SHOWN(PARAM_hiyf_highpass_detection_dadiruzadud, dezedere_follow_shown),
    SHOWN(PARAM_hiyf_highpass_detection_auto, dezedere_auto_shown),
    SHOWN(PARAM_hiyf_shape_width, dezedere_shape_shown),
    SHOWN(PARAM_hiyf_shape_distance, front_rules::shown_is<PARAM_hiyf_shape_width>),
    SHOWN(PARAM_hiyf_shape_collect_immediately, front_rules::shown_is<PARAM_hiyf_shape_width>),
    SHOWN(ID_HE_MAIN, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_on, highs_exciter_shown),
    SHOWN(PARAM_HE_diff, front_rules::on_with_hear<PARAM_HE_on>),
    SHOWN(PARAM_HE_hear, front_rules::hear_allowed),
    SHOWN(PARAM_HE_place, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_effectStrength, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_start_freq, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_end_freq, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_invert, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_swap_channels, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_percentage_of_peak, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_percentage_of_adjustment, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_use_climbing_offset, front_rules::on_is<PARAM_HE_on>),
    SHOWN(PARAM_HE_oversample, front_rules::on_is<PARAM_HE_on>),
    SHOWN(ID_OPEN_HE_INSANE_SETTINGS, front_rules::on_is<PARAM_HE_on>),
};
// The limiting head: the final peak remover's switch and headings always, its settings while it is
// on; then the BS412 limiter's page (B4 for the rows not named).
const PassRule kLimitingBs412Rules[] = {
    SHOWN(ID_OPEN_GENCOM_HARDLIMIT, front_rules::shown_always),
    SHOWN(PARAM_HardLimit, front_rules::shown_always),
    SHOWN(PARAM_HardLimit_Diff, front_rules::on_is<PARAM_HardLimit>),
    SHOWN(PARAM_HardLimit_Faster, front_rules::on_is<PARAM_HardLimit>),
    SHOWN(PARAM_HardLimit_Headroom_UNUSED, front_rules::on_is<PARAM_HardLimit>),
    SHOWN(ID_OPEN_GENCOM_HARDLIMIT_MORE, front_rules::on_is<PARAM_HardLimit>),
    SHOWN(ID_OPEN_GENCOM_LOSSY, front_rules::shown_always),
    SHOWN(ID_OPEN_GENCOM_LOSSY_FM, front_rules::shown_is<PARAM_SpikeProtection_preemphasize_on_FM>),
    SHOWN(ID_OPEN_GENCOM_ATTENUATEHIGHS, streaming_heading_shown),
    SHOWN(PARAM_StreamingOutput_deemphasize_on, front_rules::shown_is<PARAM_SpikeProtection_preemphasize_on>),
    SHOWN(PARAM_StreamingOutput_deemphasize_emphasis, front_rules::on_is<PARAM_StreamingOutput_deemphasize_on>),
    {.id = ID_SUBLEVEL_FM_BS412_SETTINGS, .enabled = bs412_shown},
    SHOWN(ID_OPEN_412_OUTPUT1, front_rules::shown_always),
    SHOWN(ID_OPEN_412_OUTPUT2, front_rules::shown_always),
    SHOWN(PARAM_bs412_extra_pw_multiplier, bs412_modern_shown),
    SHOWN(PARAM_bs412_TEST_rise_faster_if_deep, bs412_modern_shown),
    SHOWN(PARAM_bs412_TEST_linear_down_speeds, bs412_modern_shown),
    SHOWN(PARAM_bs412_TEST_combine_multiplier_methods, bs412_modern_shown),
    SHOWN(PARAM_bs412_TEST_linear_rise_speed, bs412_modern_shown),
    SHOWN(PARAM_bs412_TEST_forced_drop_on_high_output_levels, bs412_modern_shown),
};
// The time intervals (MOD for the rows not named) and the Hot Sound compressor (HOT: its switch on).
constexpr auto kHotOn = front_rules::on_is<PARAM_Singleband2_on_412>;
const PassRule kBs412PagesRules[] = {
    SHOWN(ID_OPEN_TIME_LEVELS_412, front_rules::shown_always),
    SHOWN(ID_OPEN_SINGLE_GEN2_412, bs412_shown),
    SHOWN(PARAM_Singleband2_on_412, bs412_shown),
    SHOWN(ID_OPEN_SINGLEBAND2_QUICKADJUST_412, kHotOn),
    SHOWN(PARAM_Singleband2_DensityDrive_412, kHotOn),
    SHOWN(ID_Singleband_OutBar3_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_SPEEDS3_412, kHotOn),
    SHOWN(PARAM_Singleband2_amplification_412, kHotOn),
    SHOWN(PARAM_Singleband2_threshold_412, kHotOn),
    SHOWN(PARAM_Singleband2_412_extra_dynamics, kHotOn),
    SHOWN(PARAM_Singleband2_knee_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_LIMIT3_412, kHotOn),
    SHOWN(PARAM_Singleband2_clip_412, kHotOn),
    SHOWN(PARAM_Singleband3_limit_speed_412, hot_limit_shown),
    SHOWN(PARAM_Singleband3_limit_speed_right_412, hot_limit_shown),
    SHOWN(ID_OPEN_SINGLE_LEVELS4_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_SPEEDS4_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_ATTACK3_412, kHotOn),
    SHOWN(PARAM_Singleband2_downspeed_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_RELEASE3_412, kHotOn),
    SHOWN(PARAM_Singleband2_upspeed_412, kHotOn),
    SHOWN(PARAM_Singleband3_nonlinearRelease_412, kHotOn),
    SHOWN(ID_OPEN_SINGLE_RATIO3_412, kHotOn),
    SHOWN(PARAM_Singleband2_ratio_412, kHotOn),
    SHOWN(PARAM_Singleband3_ratio_progressive_412, kHotOn),
};

// ---- the passes' shown conditions of the clipper pages ----
template <bool (*Condition)(ParSet&)>
bool when(ParSet& set, Param&) {
    return Condition(set);
}
bool never_shown(ParSet&, Param&) { return false; }
// The bass clipper: its switch while it can be heard (the hear gate before its place) and the
// block size is above 128 samples; its settings while it is on.
constexpr auto kBassClipperOn = front_rules::on_is<PARAM_BassClipper_Enabled>;
bool bass_clipper_switch_shown(ParSet& set, Param&) {
    return block_audible(set, kBassClipperGroup) && value_int(set, PARAM_QualityLatency_BlockSize) > 7;
}
bool bass_clipper_on(ParSet& set) { return on(set, PARAM_BassClipper_Enabled); }
bool harmonics_removed(ParSet& set) { return value_float(set, PARAM_BASSCLIPPER_remove_harmonics) > 0.0f; }
bool bass_deform_shown(ParSet& set, Param&) { return bass_clipper_on(set) && bass_clipper_configurable(set); }
bool bass_post_clip_shown(ParSet& set, Param&) { return bass_clipper_on(set) && bass_post_clip(set); }
bool bass_post_after_shown(ParSet& set, Param&) {
    return on(set, PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on) && harmonics_removed(set);
}
bool bass_harmonics_type_shown(ParSet& set, Param&) { return bass_clipper_on(set) && harmonics_removed(set); }
bool bass_harmonic_levels_shown(ParSet& set, Param&) {
    return harmonics_limited(set) && shown(set, PARAM_BASSCLIPPER_remove_harmonics_type_experimental);
}
// The simple clipper's pre-limiter only while the advanced clipper is off.
bool simple_prelimit_shown(ParSet& set, Param&) {
    return on(set, PARAM_FinalLimiterEnabled) && advanced_clipper_off(set);
}
constexpr auto kBassLevels = bass_harmonic_levels_shown;
const PassRule kClipperPagesRules[] = {
    SHOWN(ID_OPEN_BASSCLIPPER2, front_rules::shown_is<PARAM_BassClipper_Enabled>),
    SHOWN(ID_OPEN_BASSCLIPPER, front_rules::shown_is<PARAM_BassClipper_Enabled>),
    SHOWN(PARAM_BassClipper_Enabled, bass_clipper_switch_shown),
    SHOWN(PARAM_BassClipper_Difference, front_rules::on_with_hear<PARAM_BassClipper_Enabled>),
    SHOWN(PARAM_BassClipper_Hear, front_rules::hear_allowed),
    SHOWN(PARAM_BASSCLIPPER_mode_3_deform_factor, bass_deform_shown),
    SHOWN(PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on, bass_post_clip_shown),
    SHOWN(PARAM_BASSCLIPPER_extra_soft_mode_post_clip_level, front_rules::on_is<PARAM_BASSCLIPPER_extra_soft_mode_post_clip_on>),
    SHOWN(PARAM_BASSCLIPPER_post_clipper_after_harmonics_filter, bass_post_after_shown),
    SHOWN(PARAM_BASSCLIPPER_remove_harmonics_type_experimental, bass_harmonics_type_shown),
    SHOWN(PARAM_BASSCLIPPER_remove_all_harmonics_offset, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_bypass_artifact_cleanup_filter, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x3, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x5, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x7, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x9, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x11, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x13, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x15, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x17, kBassLevels),
    SHOWN(PARAM_BASSCLIPPER_remove_specific_harmonic_x19, kBassLevels),
    SHOWN(ID_OPEN_FINALCLIP_GEN, front_rules::shown_is<PARAM_FinalLimiterEnabled>),
    SHOWN(PARAM_FinalLimiterEnabled, front_rules::shown_always),
    SHOWN(PARAM_FinalLimiterDiff, front_rules::on_with_hear<PARAM_FinalLimiterEnabled>),
    SHOWN(PARAM_FinalLimiterPreLimit, simple_prelimit_shown),
    SHOWN(PARAM_FinalLimiterPreLimitVolume, front_rules::on_is<PARAM_FinalLimiterPreLimit>),
};
const PageShown kClipperPages[] = {{ID_SUBLEVEL_BASSCLIPPER, kBassClipperOn},
                                   {ID_SUBLEVEL_FINALLIMITER, front_rules::on_is<PARAM_FinalLimiterEnabled>}};

// The advanced clipper's main page (limiter mode for the rows not named) and its pre-limiter
// page (the pre-limiter on).
constexpr auto kClipperOn = when<clipper_on>;
constexpr auto kLimiterMode = front_rules::on_is<PARAM_clipper_run_as_limiter>;
constexpr auto kPreLimiterOn = front_rules::on_is<PARAM_Loudness_PreLimiter_On>;
bool drive_shown(ParSet& set, Param&) { return clipper_on(set) && !on(set, PARAM_bs412_on); }
bool fm_signal_shown(ParSet& set, Param&) { return on(set, PARAM_FM_Enabled) && clipper_on(set); }
bool clipper_needed_available(ParSet& set, Param&) { return !clipper_on(set); }
const PassRule kAdvancedClipperRules[] = {
    SHOWN(ID_OPEN_LOUDNESS_MAIN, front_rules::shown_always),
    SHOWN(ID_OPEN_CLIPVOL, front_rules::shown_always),
    SHOWN(PARAM_LoudnessOn, front_rules::gate_at<62>),
    {.id = ID_NEEDS_ADVANCED_CLIPPER, .shown = front_rules::on_is<PARAM_FM_StereoEncoder>, .available = clipper_needed_available},
    SHOWN(PARAM_Loudness, drive_shown),
    SHOWN(PARAM_Loudness_Normal, when<streaming_in_use>),
    SHOWN(ID_Loudness_OutBar, kClipperOn),
    SHOWN(ID_OPEN_CLIPFM, kClipperOn),
    SHOWN(ID_OPEN_GENCOM_OVERSAMPLE, front_rules::shown_is<PARAM_MAIN_loudness_oversampling_on>),
    SHOWN(ID_OPEN_COMPOSITE2, front_rules::shown_is<PARAM_Loudness>),
    SHOWN(ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE, front_rules::on_is<PARAM_composite_clipper_on>),
    SHOWN(ID_SUBLEVEL_LOUDNESS_COMPOSITE2_MORE_CPU, front_rules::on_is<PARAM_composite_clipper_on>),
    SHOWN(ID_OPEN_ALLOWQUADRATURE2, front_rules::shown_always),
    SHOWN(ID_OPEN_MULTIPATH_STEREO2, fm_signal_shown),
    SHOWN(ID_OPEN_STREAMING_STEREO2, when<streaming_in_use>),
    SHOWN(ID_GOTO_FM_COMPOSITE, front_rules::shown_is<ID_OPEN_MULTIPATH_STEREO2>),
    SHOWN(ID_GOTO_HD, front_rules::shown_is<ID_OPEN_STREAMING_STEREO2>),
    SHOWN(ID_SUBLEVEL_LOUDNESS_OPEN_STREAMING, when<streaming_in_use>),
    SHOWN(ID_SUBLEVEL_LOUDNESS_OPEN_FM, kClipperOn),
    SHOWN(PARAM_clipper_run_as_limiter, when<streaming_in_use>),
    SHOWN(ID_SUBLEVEL_LOUDNESS_OPEN_LIMIT2, kClipperOn),
    SHOWN(ID_OPEN_LOUDNESS_DEPRECATED, kClipperOn),
    SHOWN(PARAM_Loudness_PreLimiter_On, when<prelimiter_allowed>),
    SHOWN(PARAM_Loudness_PreLimiter_Diff, front_rules::on_with_hear<PARAM_Loudness_PreLimiter_On>),
    SHOWN(PARAM_Loudness_PreLimiter_Hear, front_rules::hear_allowed),
};
const PageShown kAdvancedClipperPages[] = {{ID_SUBLEVEL_LOUDNESS, kLimiterMode},
                                           {ID_SUBLEVEL_LOUDNESS_PRELIMITER, kPreLimiterOn}};

// The bass, highs and CPU pages (the advanced clipper on for the rows not named).
constexpr auto kPreLimiterAllowed = when<prelimiter_allowed>;
bool bass_shape_detail_shown(ParSet& set, Param&) { return shown_regular(set, PARAM_clipper_bassshape_strength); }
bool deesser_detail_shown(ParSet& set, Param&) {
    return prelimiter_allowed(set) && value_float(set, PARAM_MAIN_loudness_deesser) < 199998.0f;
}
bool small_filter_shown(ParSet& set, Param&) {
    return value_int(set, PARAM_QualityLatency_BlockSize) == 10 && clipper_on(set);
}
bool gap_stages_shown(ParSet& set, Param&) { return gap_stages(set) && prelimiter_allowed(set); }
bool gap_method_shown(ParSet& set, Param&) { return gap_method(set) && prelimiter_allowed(set); }
bool gap_priority_shown(ParSet& set, Param&) {
    return shown(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on) &&
           !value_on(set, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
}
bool gap_legacy_shown(ParSet& set, Param&) { return gap_legacy(set) && prelimiter_allowed(set); }
bool never_enabled(ParSet&, Param&) { return false; }
bool quality_shown(ParSet& set, Param&) {
    return prelimiter_allowed(set) && !shown(set, PARAM_clipper_quality_composite);
}
bool oversample_shortcut_shown(ParSet& set, Param&) {
    return clipper_on(set) && !on(set, PARAM_composite_clipper_on);
}
bool reflection_shown(ParSet& set, Param&) {
    return prelimiter_allowed(set) && !on(set, PARAM_composite_clipper_on) && value_int(set, PARAM_clipper_quality) < 6;
}
const PassRule kClipperBassHighsRules[] = {
    SHOWN(PARAM_clipper_bassshape_maxharmfreq, bass_shape_detail_shown),
    SHOWN(PARAM_clipper_bassshape_badness, bass_shape_detail_shown),
    SHOWN(ID_OPEN_CLIPBASSDC, front_rules::on_is<PARAM_AM_Enabled>),
    SHOWN(PARAM_BassProtection_2Steps, front_rules::on_is<PARAM_BassProtection_Enabled>),
    SHOWN(PARAM_BassProtection_FilterLevel, front_rules::on_is<PARAM_BassProtection_Enabled>),
    SHOWN(PARAM_BassProtection_BassBoost, front_rules::on_is<PARAM_BassProtection_Enabled>),
    SHOWN(ID_OPEN_CLIPHIGHS, front_rules::shown_is<PARAM_MAIN_loudness_deesser>),
    SHOWN(PARAM_MAIN_loudness_deesser, kPreLimiterAllowed),
    SHOWN(PARAM_deesser_slope, deesser_detail_shown),
    SHOWN(ID_Loudness_DeEsser, deesser_detail_shown),
    SHOWN(PARAM_clipper_smallfilter, small_filter_shown),
    SHOWN(PARAM_clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod, kPreLimiterAllowed),
    SHOWN(PARAM_clipper_new_highs_gap_protection, kPreLimiterAllowed),
    SHOWN(PARAM_clipper_new_bass_gap_protection_on, gap_stages_shown),
    SHOWN(PARAM_clipper_new_bass_gap_protection_bassfreq, front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    SHOWN(PARAM_clipper_new_bass_gap_protection_separate_stages, front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    SHOWN(PARAM_clipper_new_bass_gap_protection_total_stages, front_rules::on_is<PARAM_clipper_new_bass_gap_protection_on>),
    {.id = PARAM_new_highs_gap_protection_bass_priority, .shown = gap_stages_shown, .enabled = never_enabled},
    SHOWN(PARAM_new_highs_gap_protection_threshold, gap_stages_shown),
    SHOWN(PARAM_loudHighsGapProtection_high_frequency_priority, gap_method_shown),
    SHOWN(PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on, gap_method_shown),
    SHOWN(PARAM_loudHighsGapProtection_highs_offset, gap_priority_shown),
    SHOWN(PARAM_clipper_new_highs_gap_protection_preclip_on, gap_priority_shown),
    SHOWN(PARAM_clipper_new_highs_gap_protection_preclip_level, front_rules::on_is<PARAM_clipper_new_highs_gap_protection_preclip_on>),
    SHOWN(PARAM_clipper_highs_gap_protection_always, gap_legacy_shown),
    SHOWN(PARAM_clipper_highs_gap_protection_always_hq, gap_legacy_shown),
    SHOWN(PARAM_clipper_highs_gap_protection_preemphasized, gap_legacy_shown),
    SHOWN(PARAM_clipper_highs_gap_protection_preemphasized_hq, gap_legacy_shown),
    SHOWN(PARAM_clipper_smoothe_highs_early, kPreLimiterAllowed),
    SHOWN(PARAM_clipper_quality, quality_shown),
    SHOWN(PARAM_clipper_oversample_lq_mode, oversample_shortcut_shown),
    SHOWN(PARAM_Loudness_reflection_strength, reflection_shown),
    SHOWN(PARAM_clipper_quality_reps_medium_size, kPreLimiterAllowed),
};

// The bass intermodulation distortion protection (the protection on for the rows not named).
bool protection_lossy_shown(ParSet& set, Param&) { return protection_on(set) && lossy_tuning_inactive(set); }
template <int32_t Stage>
bool stage_shown(ParSet& set, Param&) {
    return protection_on(set) && value_on(set, Stage);
}
template <int32_t Legacy>
bool not_legacy_shown(ParSet& set, Param&) {
    return shown(set, Legacy) && !value_on(set, Legacy);
}
constexpr auto kStage1 = stage_shown<PARAM_stage1_clipper_lowbass_on>;
constexpr auto kStage3 = stage_shown<PARAM_stage3_clipper_lowbass_on>;
constexpr auto kNewImd = not_legacy_shown<PARAM_clipper_bass_high_imd_reduction_legacy>;
const PassRule kClipperDistortionRules[] = {
    SHOWN(ID_OPEN_LOUDNESS_DISTORTION, kClipperOn),
    SHOWN(ID_OPEN_LOUDNESS_DISTORTION_BASSHIGHS, kClipperOn),
    SHOWN(ID_OPEN_CLIPPROTECT, kClipperOn),
    SHOWN(PARAM_bass_clip_enabled, kClipperOn),
    SHOWN(PARAM_bass_clip_Diff, front_rules::on_with_hear<PARAM_bass_clip_enabled>),
    SHOWN(PARAM_Loudness_sloppy_followup_distortion, protection_lossy_shown),
    SHOWN(PARAM_clipper_protect_voice_vibrations, protection_lossy_shown),
    SHOWN(PARAM_stage1_clipper_lowbass_static_clip_stopfreq_1, kStage1),
    SHOWN(PARAM_stage1_clipper_lowbass_static_clip_stopfreq_2, kStage1),
    SHOWN(PARAM_stage1_lowbass_clip_level, kStage1),
    SHOWN(PARAM_stage1_clipper_bass_strict_clipping_reps, kStage1),
    SHOWN(PARAM_stage1_bol, kStage1),
    SHOWN(PARAM_bass_new_900_bass_clipper_steps, not_legacy_shown<PARAM_bass_legacy_855_bass_clipper>),
    SHOWN(PARAM_stage3_clipper_lowbass_static_clip_stopfreq_1, kStage3),
    SHOWN(PARAM_stage3_clipper_lowbass_static_clip_stopfreq_2, kStage3),
    SHOWN(PARAM_stage3_lowbass_clip_level, kStage3),
    SHOWN(PARAM_stage3_clipper_bass_strict_clipping_reps, kStage3),
    SHOWN(PARAM_clipper_bass_high_imd_reduction_strength, kNewImd),
    SHOWN(PARAM_clipper_bass_high_imd_reduction_threshold, kNewImd),
    SHOWN(PARAM_clipper_bass_high_imd_reduction_start, kNewImd),
};

// The sound and Tirvane pages (the advanced clipper on for the rows not named).
constexpr auto kOpenSound = when<open_sound_allowed>;
constexpr auto kSparklingOn = front_rules::on_is<PARAM_sparkling_highs_on>;
bool artistic_shown(ParSet& set, Param&) {
    return clipper_on(set) && (prelimiter_allowed(set) || protection_on(set)) && lossy_tuning_inactive(set);
}
bool clipper_lossy_shown(ParSet& set, Param&) { return clipper_on(set) && lossy_tuning_inactive(set); }
bool even_shown(ParSet& set, Param&) { return even_harmonics_possible(set) && clipper_on(set); }
bool tone_purity_shown(ParSet& set, Param&) {
    return on(set, PARAM_disable_distortion_on_tones) && on(set, PARAM_sparkling_highs_on) &&
           value_float(set, PARAM_small_filter_minimum_spread) < 0.995f;
}
bool controlled_distortion_shown(ParSet& set, Param&) {
    return clipper_on(set) && (transmitter_or_clipping(set) || protection_on(set)) && lossy_tuning_inactive(set);
}
constexpr auto kControlledOn = front_rules::on_is<PARAM_ControlledDistortion>;
constexpr auto kControlledPossible = when<controlled_distortion_possible>;
bool sensitivity_used(ParSet& set) { return value_float(set, PARAM_ControlledDistortion_sensitivity) > 0.0f; }
bool cd_threshold_shown(ParSet& set, Param&) { return on(set, PARAM_ControlledDistortion) && sensitivity_used(set); }
bool cd_threshold_enabled(ParSet& set, Param&) { return controlled_distortion_possible(set) && sensitivity_used(set); }
bool tirvane_smoothing_shown(ParSet& set, Param&) {
    return on(set, PARAM_clipper_tirvane) && on(set, PARAM_composite_clipper_on);
}
const PassRule kClipperSoundRules[] = {
    SHOWN(ID_OPEN_CLIPOPEN, kOpenSound),
    SHOWN(ID_OPEN_CLIPOPEN_MORE, kOpenSound),
    SHOWN(PARAM_clipper_hiss_local_distortion_multiplier, kOpenSound),
    SHOWN(PARAM_clipper_hiss_longterm_distortion_multiplier, kOpenSound),
    SHOWN(PARAM_clipper_hiss_local_distortion_multiplier_beepsens, kOpenSound),
    SHOWN(PARAM_clipper_max_audio_time_spread_short, kOpenSound),
    SHOWN(PARAM_clipper_max_audio_time_spread_medium, kOpenSound),
    SHOWN(ID_OPEN_PRIORITIZEMIDSGAIN, kPreLimiterAllowed),
    SHOWN(ID_OPEN_PRIORITIZEMIDS, kPreLimiterAllowed),
    SHOWN(PARAM_clipper_prioritize_mids, kPreLimiterAllowed),
    SHOWN(ID_OPEN_CLIPARTISTIC, artistic_shown),
    SHOWN(PARAM_Loudness_dirty_bass_protection, artistic_shown),
    SHOWN(PARAM_Loudness_allow_more_distortion, kOpenSound),
    SHOWN(PARAM_MAIN_loudness_allow_more_distortion_highs, kOpenSound),
    SHOWN(PARAM_disable_distortion_on_tones, when<dirty_sound_shown>),
    SHOWN(PARAM_disable_distortion_on_little_highs, when<dirty_sound_shown>),
    SHOWN(ID_OPEN_SPARKLINGHIGHS, kOpenSound),
    SHOWN(PARAM_sparkling_highs_on, kOpenSound),
    SHOWN(ID_OPEN_SPARKLING_MORE, kSparklingOn),
    SHOWN(ID_OPEN_SPARKLING_MORE_ALWAYS, kSparklingOn),
    SHOWN(PARAM_sparkling_highs_multiplier, kSparklingOn),
    SHOWN(PARAM_small_filter_minimum_spread, kSparklingOn),
    SHOWN(PARAM_tone_purity_vs_punch, tone_purity_shown),
    SHOWN(PARAM_big_filter_highs_distortion, kSparklingOn),
    SHOWN(ID_OPEN_CLIPPER_EVENHARMONICS, clipper_lossy_shown),
    SHOWN(PARAM_Clipper_even_harmonics_on, clipper_lossy_shown),
    {.id = ID_OPEN_CLIPPER_EVENHARMONICS_MORE, .shown = even_shown, .enabled = when<even_harmonics_possible>},
    SHOWN(ID_OPEN_CLIPPER_EVENHARMONICS_MORE2, clipper_lossy_shown),
    {.id = PARAM_Clipper_even_upto_start, .shown = even_shown, .enabled = when<even_harmonics_possible>},
    {.id = PARAM_Clipper_even_upto_end, .shown = even_shown, .enabled = when<even_harmonics_possible>},
    {.id = PARAM_Clipper_even_multiply, .shown = even_shown, .enabled = when<even_harmonics_possible>},
    {.id = PARAM_Clipper_even_limit, .shown = even_shown, .enabled = when<even_harmonics_possible>},
    SHOWN(ID_OPEN_CLIPDISTORTIONPER, clipper_lossy_shown),
    SHOWN(PARAM_ControlledDistortion, controlled_distortion_shown),
    {.id = ID_OPEN_CLIPDISTORTIONPER_EXTRA, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = ID_OPEN_CONTROLLEDDISTORTION_IMD, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = PARAM_ControlledDistortion_lowerlimit, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = PARAM_ControlledDistortion_sensitivity, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = PARAM_ControlledDistortion_threshold, .shown = cd_threshold_shown, .enabled = cd_threshold_enabled},
    {.id = ID_OPEN_CONTROLLEDDISTORTION_SAND, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = PARAM_ControlledDistortion_controlled_distortion_sand_filter_width, .shown = kControlledOn, .enabled = kControlledPossible},
    {.id = PARAM_ControlledDistortion_controlled_distortion_sand_filter_threshold, .shown = kControlledOn, .enabled = kControlledPossible},
    SHOWN(PARAM_Distortion_per, kControlledOn),
    SHOWN(PARAM_clipper_tirvane_amplification, never_shown),
    SHOWN(PARAM_tirvan_skip_smoothing, tirvane_smoothing_shown),
    SHOWN(PARAM_tirvan_faster_smoothing, tirvane_smoothing_shown),
    SHOWN(ID_OPEN_RF3, front_rules::shown_always),
};
#undef SHOWN
// The highs pages' rows not named are the Dezedere Rediv's (HI).
const auto kHighsEffectsRowsWalked = with_pass_rules(kHighsEffectsRows, kHighsEffectsRules, front_rules::on_is<PARAM_hiyf_on>);
const auto kLimitingBs412RowsWalked = with_pass_rules(kLimitingBs412Rows, kLimitingBs412Rules, bs412_shown);
const auto kBs412PagesRowsWalked = with_pass_rules(kBs412PagesRows, kBs412PagesRules, bs412_modern_shown);
const auto kClipperPagesRowsWalked =
    with_pass_rules_by_page(kClipperPagesRows, kClipperPagesRules, kBassClipperOn, kClipperPages);
const auto kAdvancedClipperRowsWalked =
    with_pass_rules_by_page(kAdvancedClipperRows, kAdvancedClipperRules, kLimiterMode, kAdvancedClipperPages);
const auto kClipperBassHighsRowsWalked = with_pass_rules(kClipperBassHighsRows, kClipperBassHighsRules, kClipperOn);
const auto kClipperDistortionRowsWalked =
    with_pass_rules(kClipperDistortionRows, kClipperDistortionRules, front_rules::on_is<PARAM_bass_clip_enabled>);
const auto kClipperSoundRowsWalked = with_pass_rules(kClipperSoundRows, kClipperSoundRules, kClipperOn);

template <size_t N>
SectionTable walked(const char* name, const std::array<SectionRow, N>& rows) {
    return {name, rows.data(), static_cast<int>(N)};
}

}  // namespace

const SectionTable kHighsEffectsTable{"highs effects", kHighsEffectsRowsWalked.data(),
                                      static_cast<int>(kHighsEffectsRowsWalked.size())};
const SectionTable kLimitingBs412Table{"limiting and BS412", kLimitingBs412RowsWalked.data(),
                                       static_cast<int>(kLimitingBs412RowsWalked.size())};
const SectionTable kBs412PagesTable{"BS412 intervals and Hot Sound", kBs412PagesRowsWalked.data(),
                                    static_cast<int>(kBs412PagesRowsWalked.size())};
const SectionTable kClipperPagesTable = walked("bass and simple clippers", kClipperPagesRowsWalked);
const SectionTable kAdvancedClipperTable = walked("advanced clipper", kAdvancedClipperRowsWalked);
const SectionTable kClipperBassHighsTable = walked("advanced clipper bass, highs and CPU", kClipperBassHighsRowsWalked);
const SectionTable kClipperDistortionTable = walked("advanced clipper distortion protection", kClipperDistortionRowsWalked);
const SectionTable kClipperSoundTable = walked("advanced clipper sound and Tirvane", kClipperSoundRowsWalked);
const SectionTable* const kHighsClippingTables[8] = {
    &kHighsEffectsTable,   &kLimitingBs412Table,    &kBs412PagesTable,        &kClipperPagesTable,
    &kAdvancedClipperTable, &kClipperBassHighsTable, &kClipperDistortionTable, &kClipperSoundTable};
