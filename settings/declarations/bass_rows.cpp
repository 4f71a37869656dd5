// The bass effects of the bass, highs and clipping builder as rows: the "Bass effects" page with
// its overview meters, the Bass EQ (main page and its levels, sound, silence and bands pages),
// Vidodevez Eded, Voza Ziri with the Sub Bass Boost, the deprecated Vudadororeza page with the
// legacy bass boost, and the bass exciter. Initial values come from the blocks' own records in the
// audio settings object (the Bass EQ section, the Vidodevez Eded and Vudadororeza records, the bass
// boost's, Voza Ziri's with its equalizer and compressor, the bass exciter's generator record).
#include "settings/declarations/clipper_rows.h"

#include <algorithm>
#include <atomic>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "engine/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kVozaZiriSection = section_names(find_section_names("Voza Ziri", nullptr));
const ParamNames kBassBoostSection = section_names(find_section_names("Bass Boost", nullptr));
const ParamNames kBassClipperSection = section_names(find_section_names("Bass Clipper", nullptr));
const ParamNames kBassEqSection = section_names(find_section_names("Spectrum Bass Correction", nullptr));
// The bass harmonics block's file section (one text for the section its builder names).
const ParamNames kVidodevezSection = section_names(find_section_names("Bassharlundzer", nullptr));
const ParamNames kVudadororezaSection = section_names(find_section_names("Vudadororeza", nullptr));
const ParamNames kBassExciterSection = section_names(find_section_names("Bass Exciter", nullptr));

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
using front_rules::kDeclareAnd34;
using front_rules::kDeclareAndStore;
constexpr int kBands = MultibandSection::kBands;

AudioSubchainSettings& sub(Common& c) { return *c.settings; }

#define SUB_FIELD(expr) [](Common& c) -> void* { return &sub(c).expr; }
#define BAND_FIELD(member)                                   \
    [](Common& c, int k) -> void* {                          \
        BandRecord* b = sub(c).bassEq.bands[k];              \
        return b ? static_cast<void*>(&b->member) : nullptr; \
    }
#define COMPRESSOR_FIELD(member)                                   \
    [](Common& c, int k) -> void* {                                \
        Compressor2Settings* d = sub(c).bassEq.compressors[k];     \
        return d ? static_cast<void*>(&d->member) : nullptr;       \
    }
// The Sub Bass Boost's parametric band.
PeqSettings& sub_bass_bands(Common& c) { return *sub(c).vozaZiri.equalizer.peq.table; }
PublishedSequence* sub_bass_published(Common& c) { return &sub_bass_bands(c).sequence; }
#define SUB_BASS_BANDS_FIELD(expr) [](Common& c) -> void* { return &sub_bass_bands(c).expr; }

// ---- the builder's context: the Bass EQ's band count N (bands) and matt mode M ----

constexpr uint32_t kMatt = 1u << 0;       // the matt mode M is not 0
constexpr uint32_t kFlatTops = 1u << 1;   // the Bass EQ's flat band tops switch is on

// Band k is a bass band: below the top band of the count.
constexpr bool bass_band(const BuildContext& c, int k, int) { return k < c.bands - 1; }
// Band k counts in matt mode: every band in use while M is set, the bass bands otherwise.
constexpr bool matt_band(const BuildContext& c, int k, int) { return c.Flag(kMatt) ? k < c.bands : k < c.bands - 1; }
constexpr bool flat_top_in_use(const BuildContext& c, int k, int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
constexpr bool flat_tops_off(const BuildContext& c, int, int) { return !c.Flag(kFlatTops); }

void matt_declared(ParSet& set, Param& item, int, int) { set.build.SetFlag(kMatt, get_current_int_value(&item) != 0); }
void bass_bands_declared(ParSet& set, Param& item, int mode, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_NCMEBASSBANDS);
    const int64_t value = get_current_int_value(&item);
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(value, 2, 5));
    set.build.SetBands(count);
    Common* c = set.GetEngine();
    if (mode == kWalkStore && count != value && c && c->settings)
        std::atomic_ref<int32_t>(c->settings->bassEq.Bands).store(count, std::memory_order_relaxed);
}
void flat_tops_declared(ParSet& set, Param& item, int, int) {
    set.build.SetFlag(kFlatTops, get_current_bool_value(&item));
}
void included(ParSet&, Param& item, int, int) { item.SetIncluded(true); }
// A band's frequency text: its frequency as declared, without decimals.
void frequency_text(ParSet& set, Param& item, int, int number) {
    const float f = current_float(set, PARAM_NCME_BASS_Freq_band0 + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat("%.0f Hz", &f));
}
// The shared copy item's layout size where a page's rows place it (a height below 0 keeps its
// height).
template <int Width, int Height = -1>
void copy_item_size(ParSet& set, Param&, int, int) {
    PCopy* copy = set.SharedCopy();
    if (!copy) return;
    copy->webWidth = Width;
    if (Height >= 0) copy->webHeight = Height;
}
// The band mix is shown scaled by the band's output scale, which the engine keeps; in passes 3
// and 4 the shared copy item after it takes a whole row.
void band_mix_declared(ParSet& set, Param& item, int mode, int number) {
    Common* engine = set.GetEngine();
    const BandRecord* band = engine && engine->settings ? engine->settings->bassEq.bands[number - 1] : nullptr;
    if (band) static_cast<PFloat&>(item).SetDisplayScale(band->gains[6]);
    if (mode != kWalkDeclare) copy_item_size<100>(set, item, mode, number);
}
// The "All bass/highs effects" switch counts as loaded on.
void all_bass_highs_declared(ParSet&, Param& item, int, int) { static_cast<PBool&>(item).SetLoadedValue(true); }
// The registry's Vudadororeza overview flag (false since the registry was made) shows the
// overview's deprecated Vudadororeza rows.
// Both passes show them by the lock switch and that flag alike, so that no run toggles them (and
// lays every view out again).
void vudadororeza_overview(ParSet& set, Param& item, int, int) {
    item.SetVisible(front_rules::value_on(set, LOCK_BB_VISIBLE) && set.vudadororezaOverview);
}
// The same, and the shared copy item (beside the overview's heading and its place heading) or the
// shared line break (after its meter) follows the rows. Not at declaration: the root's rows lay
// the copy item out while the tree is built.
template <bool LineBreak>
void vudadororeza_overview_shared(ParSet& set, Param& item, int mode, int number) {
    vudadororeza_overview(set, item, mode, number);
    if (mode == kWalkDeclare) return;
    const bool v = item.visible.load();
    if constexpr (LineBreak) {
        if (PBr* lineBreak = set.SharedBreak()) lineBreak->SetVisible(v);
    } else {
        if (PCopy* copy = set.SharedCopy()) copy->SetVisible(v);
    }
}
void vudadororeza_lock_declared(ParSet& set, Param& item, int, int) {
    static_cast<PBool&>(item).SetValue(set.vudadororezaOverview);
}

// A strength shown times a quick-adjust factor (the factor's current value).
template <int32_t Factor>
void quick_scaled(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Factor));
}
// A value shown as a multiple of another item's current value (the peak frequency).
template <int32_t Item>
void scaled_by(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Item));
}
// The parametric switch of the Sub Bass Boost: the hand-drawn curve counts while it is not in force.
void sub_bass_parametric_declared(ParSet& set, Param& item, int, int) {
    include_curve_unless_parametric(set, item, PARAM_biyf_equalizer_peq);
}
// After the Sub Bass Boost's last setting: when its curve or its parametric frequency or Q was
// changed for scope 30, every view of the curve redraws it (the curve asks for no refresh of
// its own).
void sub_bass_change_report(ParSet& set, Param&, int, int) {
    int32_t refresh = 0;
    report_curve_changes(set, PARAM_biyf_equalizer_peq, {PARAM_BIYF_EQ_PEQ_Frequency_0, PARAM_BIYF_EQ_PEQ_Q_0}, {}, 0,
                         refresh);
}
void sub_bass_parametric_enabled(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_int(set, PARAM_BIYF_EQ_PEQ_on) == 1);
}
template <const char* Low, float LowAt, const char* High, float HighAt>
void both_specials(ParSet&, Param& item, int mode, int) {
    if (mode != kWalkDeclare) return;
    static_cast<PFloat&>(item).SetHighSpecialValue(High, HighAt);
    static_cast<PFloat&>(item).SetLowSpecialValue(Low, LowAt);
}
inline constexpr char kNo[] = "no";

// The Vudadororeza page: the BS headings by the switch (shown and on) and its place; the current
// Vudadororeza's settings while the legacy mode is off, the legacy bass boost's while it is on.
template <int64_t Place>
void boost_place_heading(ParSet& set, Param& item, int, int) {
    item.SetEnabled(is_on(set.GetParam(PARAM_BassBoost_Enabled)) && current_int(set, PARAM_bassboost_before_mb) == Place);
}
template <bool Legacy>
void legacy_mode_enabled(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_on(set, PARAM_VUDADOROREZA_on) == Legacy);
}
template <bool Legacy>
void legacy_strength_declared(ParSet& set, Param& item, int mode, int number) {
    legacy_mode_enabled<Legacy>(set, item, mode, number);
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, PARAM_QUICK_BB));
}

// The bass exciter's harmonic volumes show the exciter strength E; their multipliers E x V.
void harmonic_volume_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, PARAM_BE_volume));
}
template <int32_t Volume>
void harmonic_multiplier_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(current_float(set, Volume) * current_float(set, PARAM_BE_volume));
}

// ---- pass conditions ----
// Notions of front_rules: "on" is shown and true (a hidden switch counts as off), "shown" the
// state the last run left (an item later in the list is seen as the previous run left it). The
// blocks are audible while the hear gate holds before their chain positions, which follow the
// placement fields of the Hear flags (Vidodevez Eded group 15, Bass EQ 27, Voza Ziri 30, Sub Bass
// Boost 32, bass boost 46, bass clipper 57; the bass exciter sits at 55).
using front_rules::block_audible;
using front_rules::hear_buttons;
using front_rules::hear_gate_at;
using front_rules::on;
using front_rules::value_int;

constexpr int kVidodevezGroup = 15, kBassEqGroup = 27, kVozaGroup = 30, kSubBassGroup = 32, kBoostGroup = 46,
              kBassClipperGroup = 57, kBassExciterPosition = 55, kDezederePosition = 34;

// The processing block as a base-2 logarithm of its length (7: 128 samples .. 12: 4096).
int64_t block_size_index(ParSet& set) { return value_int(set, PARAM_QualityLatency_BlockSize); }

bool p_never(ParSet&, Param&) { return false; }
template <int32_t A, int32_t B>
bool p_on_both(ParSet& set, Param&) { return on(set, A) && on(set, B); }

// The master switch: shown while any of the bass blocks it governs, or the Dezedere Rediv, can be heard.
bool all_bass_highs_shown(ParSet& set, Param&) {
    return block_audible(set, kVidodevezGroup) || block_audible(set, kVozaGroup) || block_audible(set, kBoostGroup) ||
           hear_gate_at(set, kDezederePosition - 1) || block_audible(set, kBassClipperGroup);
}
// A block's switch under the master switch: shown while the master is on and the block audible.
template <int Group>
bool under_master_shown(ParSet& set, Param&) {
    return on(set, PARAM_AllBassHighs_Enabled) && block_audible(set, Group);
}
// Voza Ziri needs blocks of at least 512 samples; the bass exciter 1024 and ignores the master.
bool voza_shown(ParSet& set, Param& item) {
    return under_master_shown<kVozaGroup>(set, item) && block_size_index(set) > 8;
}
bool bass_exciter_shown(ParSet& set, Param&) {
    return hear_gate_at(set, kBassExciterPosition - 1) && block_size_index(set) > 9;
}
bool sub_bass_shown(ParSet& set, Param&) { return on(set, PARAM_biyf_on) && block_audible(set, kSubBassGroup); }
bool voza_filter_shown(ParSet& set, Param&) {
    const Common* c = set.GetEngine();
    // The main framework's level value (its factory 1 while no framework runs).
    const float level = c && c->frameworkA ? c->frameworkA->levelValue.load(std::memory_order_relaxed) : 1.0f;
    return on(set, PARAM_biyf_on) && level > 0.0f;
}
bool sub_bass_parametric_shown(ParSet& set, Param&) { return front_rules::parametric(set, PARAM_BIYF_EQ_PEQ_on); }
// The Vidodevez Eded clean-up: its amount shown and above 0.
bool cleanup_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_BASSTOLVENK_remove_harmonics) &&
           front_rules::value_float(set, PARAM_BASSTOLVENK_remove_harmonics) > 0.0f;
}
// The Vudadororeza's own settings while its legacy mode is shown and off; the legacy bass boost's
// while the block is on and the legacy mode on.
bool vudadororeza_current_shown(ParSet& set, Param&) {
    return front_rules::shown(set, PARAM_VUDADOROREZA_on) && !front_rules::value_on(set, PARAM_VUDADOROREZA_on);
}
bool bass_boost_legacy_shown(ParSet& set, Param&) {
    return on(set, PARAM_BassBoost_Enabled) && on(set, PARAM_VUDADOROREZA_on);
}

// The Bass EQ: E is its switch on; N the band count (2 to 5), L = N - 1 the bands in use; a band
// in matt mode counts up to N, otherwise up to L.
int bass_eq_count(ParSet& set) { return static_cast<int>(std::clamp<int64_t>(value_int(set, PARAM_NCME_BASS_Bands), 2, 5)); }
bool bass_eq_on(ParSet& set) { return on(set, PARAM_NCME_BASS_on); }
// Passes 3 and 4: the deprecated bass-boost page stays in view, even with deprecated settings
// hidden, while the bass boost was on in the previous run.
void bass_boost_page_marked(ParSet& set, Param& item, int, int) {
    const Common* c = set.GetEngine();
    item.SetDeprecated(!(c && c->engineSettings.forceShowDeprecated != 0), on(set, PARAM_BassBoost_Enabled));
}
bool bass_eq_shown(ParSet& set, Param&) { return bass_eq_on(set); }
bool bass_eq_switch_shown(ParSet& set, Param&) { return block_audible(set, kBassEqGroup); }
bool bass_eq_flat_response_shown(ParSet& set, Param&) {
    return bass_eq_on(set) && !on(set, PARAM_NCME_BASS_wavessquared);
}
bool bass_eq_voice_shown(ParSet& set, Param&) { return bass_eq_on(set) && on(set, PARAM_VoiceDetection_On); }
bool bass_eq_jump_shown(ParSet& set, Param&) { return on(set, PARAM_NCME_BASS_sudden_jump_protection_on); }
// Band k of a Bass EQ family (0-based) against N (Below = 0), L (Below = 1) or the matt rule.
template <int Below>
bool bass_eq_band_shown(ParSet& set, Param&) {
    return bass_eq_on(set) && front_rules::band(set) < bass_eq_count(set) - Below;
}
bool bass_eq_matt_shown(ParSet& set, Param&) {
    const int n = bass_eq_count(set);
    return bass_eq_on(set) && front_rules::band(set) < (value_int(set, PARAM_ncme_bass_mode_kelvor) != 0 ? n : n - 1);
}
bool bass_eq_monitor_shown(ParSet& set, Param& item) { return bass_eq_band_shown<0>(set, item) && hear_buttons(set); }
bool bass_eq_flat_top_shown(ParSet& set, Param& item) {
    return bass_eq_band_shown<0>(set, item) && on(set, PARAM_NCME_BASS_wavessquared);
}
// A band's silence speeds: its silence threshold shown and not at "off".
bool bass_eq_silence_speed_shown(ParSet& set, Param&) {
    const int32_t threshold = PARAM_NCME_BASS_gate_threshold_hard_band0 + front_rules::band(set);
    return front_rules::shown(set, threshold) && front_rules::regular(set, threshold);
}
// Pass 4 stores a band count within the offered 2 to 5 as it is; the count hook stores any other
// clamped into them (a count from outside must not run the section past its band records).
bool bass_eq_count_in_range(ParSet& set, Param&) {
    const int64_t n = value_int(set, PARAM_NCME_BASS_Bands);
    return n >= 2 && n <= 5;
}

// ---- row shorthands ----

#define HEAD(ident, caption, ...) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1} __VA_OPT__(, ) __VA_ARGS__}
#define HEADS(ident, caption, st, ...) \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st} __VA_OPT__(, ) __VA_ARGS__}
#define PAGE(ident, lvl, ttl, label, ...) \
    {.cls = RowClass::Page, .id = ident, .labels = {label}, .payload = {.level = lvl, .title = ttl} __VA_OPT__(, ) __VA_ARGS__}
#define SUBPAGE(ident, label) {.cls = RowClass::Page, .id = ident, .labels = {label}, .payload = {.level = 3}}
#define SWITCH(ident, k, n, style_, ...)                                                  \
    .cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}, \
    .payload = {.style = style_, .flag = false}, .init = InitSource::Engine
// A dual meter on the level records of `name` (meter series of the engine's history).
#define METER(ident, name, post_, scale_, range_, start_, primary_, secondary_, mode_, peak_, color_, ...) \
    {.cls = RowClass::DisplayTwo, .id = ident,                                                       \
     .payload = {.second = [](Common& c) -> void* { return meter_record<name, true>(c, 0); },        \
                 .meter = {scale_, range_, start_, primary_, secondary_}, .meterMode = mode_,              \
                 .peakMode = peak_ != 0, .color = color_, .shortText = "", .extra = 4},             \
     .engine = [](Common& c) -> void* { return meter_record<name, false>(c, 0); },                   \
     .post = post_ __VA_OPT__(, ) __VA_ARGS__}

constexpr char kVidodevezMeter[] = "OUTPUT_BASSVELDRIK";
constexpr char kWide1Meter[] = "OUTPUT_WB1";
constexpr char kWide2Meter[] = "OUTPUT_WB2";
constexpr char kBoostMeter[] = "OUTPUT_BB";
constexpr char kClipperMeter[] = "OUTPUT_BASSCLIPPER";
constexpr char kBassEqMeter[] = "ID_NCME_BASS_OutBar_band0";
constexpr char kSubBassEffectMeter[] = "ID_BIYF_CompressorEffect";
constexpr char kSubBassMeter[] = "ID_BIYF_Singleband_OutBar";

// ---- the overview page ----

constexpr SectionRow kOverviewRows[] = {
    PAGE(ID_SUBLEVEL_BASSEFFECTS, 1, "Bass effects", "Bass"),
    HEAD(ID_OPEN_BASSHIGHS_ALL, "Bass & Highs"),
    {SWITCH(PARAM_AllBassHighs_Enabled, "BHEnable", "All bass/highs effects Enabled", 1, "All bass/highs effects|%s"),
     .engine = [](Common& c) -> void* { return &c.engineSettings.allBassHighsEnabled; }, .post = kPostNotSaved,
     .hook = all_bass_highs_declared, .hookModes = kDeclareOnly, .section = &kVozaZiriSection},
    HEAD(ID_OPEN_BASSTOLVENK, "Settings"),
    HEAD(ID_OPEN_BASSTOLVENK_GEN2, "Vidodevez eded"),
    HEAD(ID_TolvenkBass_PLACE_0, "Place in chain"),
    METER(OUTPUT_BASSTOLVENK, kVidodevezMeter, kPostTrackBypass, 0, 0, 0, -1, -1, 0, 1, 12),
    HEAD(ID_BIYF_MAIN_0, "Voza Ziri (restores subharmonics)", .section = &kVozaZiriSection),
    HEAD(ID_BIYF_PLACE_0, "Place in chain"),
    HEAD(ID_OPEN_TB_AMP_0, "Bass before/after"),
    METER(OUTPUT_WB1, kWide1Meter, kPostTrackBypass | kPostEnabledFollowsShown, 0, 0, 0, -1, -1, 1, 1, 12),
    METER(OUTPUT_WB2, kWide2Meter, kPostTrackBypass | kPostEnabledFollowsShown, 0, 0, 0, -1, -1, 1, 1, 12),
    METER(OUTPUT_WB1_AA, kWide1Meter, kPostTrackBypass | kPostHidden, 0, 0, 0, -1, -1, 1, 1, 12),
    METER(OUTPUT_WB2_AA, kWide2Meter, kPostTrackBypass | kPostHidden, 0, 0, 0, -1, -1, 1, 1, 12),
    {.cls = RowClass::Bool, .id = LOCK_BB_VISIBLE, .key = "", .name = "", .labels = {"|%s"},
     .payload = {.style = 0, .flag = false}, .post = kPostNotSaved, .hook = vudadororeza_lock_declared,
     .hookModes = kDeclareOnly, .section = &kBassBoostSection},
    HEAD(ID_OPEN_BB_GEN_0, "Vudadororeza (adds upper harmonics, deprecated)",
         .hook = vudadororeza_overview_shared<false>, .hookModes = kDeclareAnd34),
    HEAD(ID_OPEN_BB_PLACE_0, "Place in chain", .hook = vudadororeza_overview_shared<false>,
         .hookModes = kDeclareAnd34),
    HEAD(ID_OPEN_BB_AMP_0, "Bass before/after", .hook = vudadororeza_overview, .hookModes = kDeclareAnd34),
    METER(OUTPUT_BB, kBoostMeter, kPostTrackBypass, 0, 0, 0, -1, -1, 1, 1, 12,
          .hook = vudadororeza_overview_shared<true>, .hookModes = kDeclareAnd34),
    HEAD(ID_OPEN_BASSEXITER, "Bass Exciter"),
    HEAD(ID_OPEN_BE_MAIN, "Main settings"),
    HEAD(ID_OPEN_BASSCLIPPER_0, "Bass Clipper", .section = &kBassClipperSection),
    HEAD(ID_OPEN_BASSCLIPPER_PLACE_0, "Place in chain"),
    HEAD(ID_OPEN_BC_RED_0, "Bass reduction"),
    METER(OUTPUT_BASSCLIPPER, kClipperMeter, kPostTrackBypass, 1, -12, 0, 6, 1, 0, 0, 14),
};

// ---- the Bass EQ ----

const EnumOption kBassEqPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                          {1, "Between Multibands", "Between Multibands"}};
const EnumOption kMattOptions[] = {{0, "0", "Adjust bass bands relative to each other (ignore top band levels)"},
                                   {1, "1", "Adjust bass bands relative to top band"}};
// Eight rows; only the first four (two to five bands) are offered.
const EnumOption kBassBandOptions[] = {{2, "2", "1"}, {3, "3", "2"}, {4, "4", "3"}, {5, "5", "4"},
                                       {6, "6", "5"}, {7, "7", "6"}, {8, "8", "7"}, {9, "9", "8"}};

constexpr SectionRow kBassEqOverview[] = {
    {.cls = RowClass::DisplayTwo, .id = ID_NCME_BASS_OutBar_band0,
     .payload = {.secondAt = meter_record<kBassEqMeter, true>, .meter = {1, -24, 12, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 27, .shortText = "", .extra = 4},
     .engineAt = meter_record<kBassEqMeter, false>, .post = kPostTrackBypass, .webWidth = 65,
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_monitor_band0, .key = "NCBMon%d", .name = "Monitor",
     .labels = {"Monitor|%s", "Mon|%s", "M|%s"}, .fixedLabels = true,
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.monitor[0]),
     .engineStep = 1, .post = kPostNotSaved, .webWidth = 35, .shownWhen = bass_eq_monitor_shown, .declareEnabled = bass_band, .enabledByContext = bass_band},
};
constexpr RowFamily kBassEqOverviewFamily = row_family(kBassEqOverview, kBands);

// Five items per band (the level rows the page lists).
constexpr SectionRow kBassEqLevels[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_threshold_band0, .key = "NCBThr%02d", .name = "Relative target band %d", .labels = {"Relative target|%+.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 8192, .maximum = 131072, .resolution = 524288, .curve = 5, .reference = 32768}, .init = InitSource::Engine, .engineAt = BAND_FIELD(threshold), .shownWhen = bass_eq_matt_shown, .declareEnabled = matt_band, .enabledByContext = matt_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_effect_strength_band0, .key = "NCBEf%02d", .name = "Effect strength band %d", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .fixedLabels = true, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.effectStrength[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_minimum_level_band0, .key = "NCBEMn%02d", .name = "Max cut band %d", .labels = {"Max cut|%+.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = -12, .maximum = 0, .resolution = 96}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.minimumLevel[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_maximum_level_band0, .key = "NCBEMx%02d", .name = "Max boost band %d", .labels = {"Max boost|%+.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.maximumLevel[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_amplification_out_band0, .key = "NCMAmO%02d", .name = "Output Level band %d", .labels = {"Band mix|%+.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine, .engineAt = BAND_FIELD(amplification_out), .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band,
     .hook = band_mix_declared, .hookModes = kDeclareAnd34, .enabledByContext = bass_band},
};
constexpr RowFamily kBassEqLevelsFamily = row_family(kBassEqLevels, kBands);

constexpr SectionRow kBassEqSound[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_channel_linking_band0, .key = "NCBhLi%02d", .name = "Channel linking band %d", .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB", "Lnk|%.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100}, .init = InitSource::Engine, .engineAt = COMPRESSOR_FIELD(channel_linking), .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band,
     .hook = high_special<kNone, 32.0f>, .hookModes = kDeclareOnly, .enabledByContext = bass_band},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_itu1770_bass_band0, .key = "NCB177%02d", .name = "ITU-BS.1770 band %d",
     .labels = {"ITU-BS.1770|%s", "ITU1770|%s"}, .fixedLabels = true, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engineAt = BAND_FIELD(itu1770_bass), .shownWhen = bass_eq_matt_shown, .declareEnabled = matt_band, .enabledByContext = matt_band},
};
constexpr RowFamily kBassEqSoundFamily = row_family(kBassEqSound, kBands);

constexpr SectionRow kBassEqSilence[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_gate_threshold_hard_band0, .key = "NCBStp%d", .name = "Silence threshold band %d", .labels = {"Move to center for input below|%+.1f dB"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0.015625, .maximum = 0.5, .resolution = 4}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.gateThresholdHardBand[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .hook = low_special<kOff, 0.016f>, .hookModes = kDeclareOnly, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0, .key = "NCBTCS%d", .name = "Silence maximum move to target speed band %d", .labels = {"Reduce level by at most|%.1f dB/s"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.gatePullSpeed[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_silence_speed_shown, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band0, .key = "NCBTCR%d", .name = "Silence maximum recovery speed band %d", .labels = {"Increase level by at most|%.1f dB/s"}, .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.gateRecoverySpeed[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_silence_speed_shown, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
};
constexpr RowFamily kBassEqSilenceFamily = row_family(kBassEqSilence, kBands);

constexpr SectionRow kBassEqBands[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_Freq_band0, .key = "NCBFrq%02d", .name = "Center frequency band %d",
     .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true,
     .payload = {.decimals = -1, .minimum = 0, .maximum = 24000, .resolution = 44100, .curve = -3},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.Freq_band[0]), .engineStep = sizeof(float),
     .webWidth = 120, .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .hook = included, .hookModes = kDeclareOnly, .enabledByContext = band_in_use},
    {.cls = RowClass::TextDisplay, .id = PARAM_NCME_BASS_Label_band0, .labels = {"%s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, .shownWhen = bass_eq_band_shown<0>, .declareEnabled = matt_band, .hook = frequency_text,
     .hookModes = kDeclareAndStore, .enabledByContext = matt_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_steepness_left_band1 - 1, .key = "NCBStL%02d",
     .name = "Steepness left band %d", .labels = {"Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct"},
     .firstK = 1, .labelBase = 0, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.perBand[0]), .engineStep = sizeof(float), .webWidth = 90,
     .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_steepness_right_band0, .key = "NCBStR%02d",
     .name = "Steepness right band %d", .labels = {"Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct"},
     .lastK = kBands - 2, .labelBase = 2, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.perBand[kBands]), .engineStep = sizeof(float),
     .webWidth = 90, .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_wavessquaredvalue_band0, .key = "NCBFlV%02d", .name = "Flat band tops value band %d", .labels = {"Flat tops|%.0f%%"}, .fixedLabels = true, .payload = {.decimals = 0, .minimum = 0.5, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.wavessquaredvalue[0]), .engineStep = sizeof(float),
     .shownWhen = bass_eq_flat_top_shown, .declareEnabled = flat_top_in_use, .hook = copy_item_size<100>,
     .hookModes = front_rules::kPasses34, .enabledByContext = flat_top_in_use},
};
constexpr RowFamily kBassEqBandsFamily = row_family(kBassEqBands, kBands);

constexpr SectionRow kBassEqRows[] = {
    PAGE(ID_SUBLEVEL_NCME_BASS, 2, "Bass EQ", "Bass EQ", .section = &kBassEqSection),
    {.cls = RowClass::Enum, .id = PARAM_NCME_BASS_after_mb1, .key = "NCMEAfte", .name = "After multiband",
     .labels = {"Location|%s"}, .payload = {.resolution = 20, .options = kBassEqPlaceOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.after_mb1), .width = FieldWidth::Byte,
     .post = kPostEnabledFollowsShown},
    HEAD(ID_OPEN_NCME_BASS_BANDSETTINGS, "Band settings"),
    HEAD(ID_NCME_BASS_SPEEDETC, "Responsiveness"),
    HEAD(ID_NCME_BASS_MAIN, "Main"),
    {SWITCH(PARAM_NCME_BASS_on, "NCBEnab", "Enabled", 1, "Enable Bass EQ|%s"), .engine = SUB_FIELD(bassEq.on)},
    {SWITCH(PARAM_NCME_BASS_Hear, "NCBHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[27]),
     .post = kPostHear},
    {.cls = RowClass::Enum, .id = PARAM_ncme_bass_mode_kelvor, .key = "NCBMatt", .name = "Matt mode",
     .labels = {"Mode|%s"}, .payload = {.resolution = 20, .options = kMattOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.bass_mode), .width = FieldWidth::Byte,
     .hook = matt_declared, .hookModes = kDeclareAnd34},
    HEAD(ID_NCME_BASS_SPEED, "Response speed"),
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_ReleaseMultiplier, .key = "NCBRelM", .name = "Adjust time", .labels = {"Adjustment time|%.1f sec"}, .payload = {.decimals = -2, .minimum = 500, .maximum = 2500, .resolution = 25000, .curve = 2}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassEq.ReleaseMultiplier), .hook = display_scale<0.001f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_AttackMultiplier, .key = "NCBAttM", .name = "Relative kick time",
     .labels = {"Acceleration at sudden gain jumps|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 2, .resolution = 1024, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.AttackMultiplier)},
    {.cls = RowClass::Int, .id = PARAM_NCME_BASS_rms_size, .key = "NCBRMSS", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.rms_size), .width = FieldWidth::Int32, .clamp = true},
    HEAD(ID_NCME_BASS_ABRUPT, "Loud bands protection"),
    {SWITCH(PARAM_NCME_BASS_sudden_jump_protection_on, "NCBSJPO", "Abrupt change protection", 0,
            "Reduce boost at sudden jumps (per band) above|%s"),
     .engine = SUB_FIELD(bassEq.sudden_jump_protection_on)},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_sudden_jump_level_boost, .key = "NCBSJLv", .name = "Abrupt change protection - Reduce effect", .labels = {"Reduce boost at sudden jumps (per band) above|%.1f dB"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 6, .resolution = 96}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassEq.sudden_jump_level_boost)},
    HEAD(ID_OPEN_NCME_BASS_MISC, "Median display"),
    HEAD(ID_NCME_BASS_SPEECH, "Speech"),
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_voice_effect_allbands, .key = "NCBEVoic", .name = "Reduce on speech",
     .labels = {"Reduce Bass EQ for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.voice_effect_allbands)},
    HEAD(ID_OPEN_NCME_BASS_NOFBANDS, "Bands"),
    {.cls = RowClass::Enum, .id = PARAM_NCME_BASS_Bands, .key = "NCBBands", .name = "Number of bands",
     .labels = {"Bands|%s"}, .payload = {.resolution = 32, .options = kBassBandOptions, .optionCount = 4},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.Bands), .hook = bass_bands_declared,
     .hookModes = kDeclareAnd34, .storedWhen = bass_eq_count_in_range},
    HEAD(ID_OPEN_NCME_BASS_FLATNESS, "Flat frequency response"),
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_flat_frequency_response, .key = "NCBFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved},
    {SWITCH(PARAM_NCME_BASS_wavessquared, "NCBFlatTp", "Flat band tops", 0, "Flat band tops|%s", "Flat tops|%s"),
     .engine = SUB_FIELD(bassEq.wavessquared), .hook = flat_tops_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_flat_frequency_response_new, .key = "NCBFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassEq.flat_frequency_response), .declareEnabled = flat_tops_off, .enabledByContext = flat_tops_off},
    {SWITCH(PARAM_NCME_BASS_protect_weird_shapes, "NCBFlatP", "Flat band tops - Protect weird shapes", 0, "Protect|%s",
            "Prot|%s"),
     .engine = SUB_FIELD(bassEq.protect_weird_shapes), .post = kPostNotInPresets | kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_HIDEMEDIAN, .key = "NCBHiMed", .name = "Hide median",
     .labels = {"Show median display|%s", "Hide|%s"}, .payload = {.style = 0, .flag = true}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved},
    HEAD(ID_NCME_BASS_COMPAT, "Compatibility"),
    {.cls = RowClass::Bool, .id = PARAM_BASSEQ_immediate_attack, .key = "NCBESRIA", .name = "Immediate attack",
     .labels = {"Legacy attack|%s"}, .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassEq.immediate_attack), .deprecated = true, .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_NCME_BASS_OVERVIEW, "Overview"),
    {.cls = RowClass::Family, .family = &kBassEqOverviewFamily},
    // Levels page.
    SUBPAGE(ID_SUBLEVEL_NCME_BASS_LEVELS, "Levels"),
    HEADS(ID_NCME_BASS_LEVELS, "Levels", 8, .webThird = 54),
    HEAD(ID_OPEN_NCME_BASS_BANDCONTROLS3, "Levels"),
    HEAD(ID_OPEN_NCME_BASS_BANDCONTROLS, "Band controls"),
    {.cls = RowClass::Family, .family = &kBassEqLevelsFamily},
    // Sound page.
    SUBPAGE(ID_SUBLEVEL_NCME_BASS_SOUND, "Sound"),
    HEAD(ID_OPEN_NCME_BASS_STRENGTH, "Strength"),
    HEAD(ID_OPEN_NCME_BASS_LIMITS, "Limits"),
    HEAD(ID_OPEN_NCME_BASS_LINKING, "Linking"),
    HEAD(ID_OPEN_NCME_BASS_ITU1770, "Side chain"),
    HEAD(ID_OPEN_NCME_BASS_BANDMIX, "Band mix"),
    // Its column count: 2 at the builder's layout width number (-1), 4 only above 1.
    HEADS(ID_NCME_BASS_SOUND, "Sound", 4, .webThird = 54, .hook = restyle<2>, .hookModes = kDeclareOnly),
    {.cls = RowClass::Family, .family = &kBassEqSoundFamily},
    // Silence page.
    SUBPAGE(ID_SUBLEVEL_NCME_BASS_GATE, "Silence"),
    HEADS(ID_NCME_BASS_GATE, "Silence", 6, .webThird = 54, .hook = restyle<6>, .hookModes = kDeclareOnly),
    {.cls = RowClass::Family, .family = &kBassEqSilenceFamily},
    // Bands page.
    SUBPAGE(ID_SUBLEVEL_NCME_BASS_BANDS, "Bands"),
    HEADS(ID_NCME_BASS_MAIN_BANDS_DETAILS, "Bands", 5),
    HEAD(ID_NCME_BASS_MAIN_BANDS_DETAILS2, "Band frequencies"),
    HEAD(ID_NCME_BASS_MAIN_BANDS_DETAILS3, "Band frequencies"),
    HEAD(PARAM_NCME_BASS_slope_left, "Left slope"),
    HEAD(PARAM_NCME_BASS_slope_right, "Right slope"),
    {.cls = RowClass::Family, .family = &kBassEqBandsFamily},
    HEADS(ID_NCME_BASS_MAIN_BANDS_GRAPH, "Graph", 4),
    {.cls = RowClass::MbBands, .id = ID_NCME_BASS_GRAPH, .engine = chain_multiband<&ChainBlocks::bassEqMultiband>,
     .post = kPostTrackBypass, .webWidth = 400, .webHeight = 450,
     .declareEnabled = bands_above_one, .enabledByContext = bands_above_one},
};

// ---- Vidodevez Eded ----

const EnumOption kVidodevezPlaceOptions[] = {
    {0, "Before Phase Delay", "Before Auto EQ"},
    {1, "Before AGC", "Before AGC"},
    {2, "After AGC", "Before Multibands"},
    {3, "Before Multibands", "Before Multibands, after Voza Ziri if set to Before Multibands (bad)"},
    {4, "Between Multibands", "Between Multibands"},
    {5, "After Multibands", "After Multibands"}};

// The maximum level of harmonic h (2, 4, ..., 18; hh its two digits): item k = h / 2 - 1 of the
// harmonics loop.
#define HARMONIC_LEVEL(h, hh)                                                                                  \
    {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x##h, .key = "BMCl" #hh,       \
     .name = "Maximum harmonic x" #h, .labels = {"Maximum level x" #h "|%.1f dB"}, .fixedLabels = true,       \
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine, \
     .engine = SUB_FIELD(vidodevezEded.harmonic_max_level[h])}

constexpr SectionRow kVidodevezRows[] = {
    PAGE(ID_SUBLEVEL_BASSTOLVENK, 2, "Vidodevez Eded", "Vidodevez Eded", .section = &kVidodevezSection),
    HEAD(ID_OPEN_BASSTOLVENK_GEN, "General"),
    {SWITCH(PARAM_BassTolvenk_Enabled, "BMEnable", "Enabled", 1, "Vidodevez Eded|%s"),
     .engine = SUB_FIELD(vidodevezEded.enabled)},
    {SWITCH(PARAM_BassTolvenk_Difference, "BMDiff", "Difference", 0, "Difference|%s"),
     .engine = SUB_FIELD(vidodevezEded.difference), .post = kPostEnabledFollowsShown},
    {SWITCH(PARAM_BassTolvenk_Hear, "BMHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[15]),
     .post = kPostHear},
    HEAD(ID_BM_PLACE, "Place in chain"),
    {.cls = RowClass::Enum, .id = PARAM_BassTolvenk_place, .key = "BMPlace", .name = "Place in chain",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kVidodevezPlaceOptions, .optionCount = 6},
     .init = InitSource::Engine, .engine = SUB_FIELD(vidodevezEded.place), .post = kPostEnabledFollowsShown},
    HEAD(ID_OPEN_BASSTOLVENK_AMP, "Bass amplification"),
    HEAD(ID_BASSTOLVENK_MAIN, "Vidodevez Eded"),
    HEAD(ID_BASSTOLVENK_MAIN_STRENGTH, "Effect"),
    HEAD(ID_BASSTOLVENK_MAIN_INPUT, "Input lowpass filter"),
    HEAD(ID_BASSTOLVENK_MAIN_OUTPUT, "Output bandpass filter"),
    HEAD(ID_BASSTOLVENK_IBFILTER, "Harmonics levels"),
    HEAD(ID_OPEN_BASSTOLVENK_INSANE_SETTINGS, "Unwanted harmonics settings"),
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_multiply_effect, .key = "BMMulE", .name = "Strength", .labels = {"Effect strength|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.125, .maximum = 1, .resolution = 10}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.multiply_effect)},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_even_min_amp, .key = "BMMulMiA", .name = "Min amplification", .labels = {"Minimum amplification|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 0.0625, .maximum = 1, .resolution = 96}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.even_min_amp)},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_even_max_amp, .key = "BMMulMaA", .name = "Max amplification", .labels = {"Maximum amplification|%+.1f dB"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 8, .resolution = 96}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.even_max_amp)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_lowpass_freq, .key = "BMILPF", .name = "Input lowpass frequency", .labels = {"Frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.lowpass_freq)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_lowpass_slope, .key = "BMILPS", .name = "Input lowpass slope", .labels = {"Slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.lowpass_slope)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_highpass_freq, .key = "BMOHPF", .name = "Output highpass frequency", .labels = {"Highpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.output_highpass_freq)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_highpass_slope, .key = "BMOHPS", .name = "Output highpass slope", .labels = {"Highpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.output_highpass_slope)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_lowpass_freq, .key = "BMOLPF", .name = "Output lowpass frequency", .labels = {"Lowpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 250, .resolution = 1000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.output_lowpass_freq)},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_lowpass_slope, .key = "BMOLPS", .name = "Output lowpass slope", .labels = {"Lowpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.output_lowpass_slope)},
    HEAD(ID_BASSTOLVENK_CLEANUP, "Harmonics filtering"),
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_remove_harmonics, .key = "BMClean", .name = "Remove harmonics",
     .labels = {"Cleanup unwanted harmonics|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = SUB_FIELD(vidodevezEded.remove_harmonics), .hook = low_special<kNo, 0.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_remove_all_harmonics_offset, .key = "BMClOff", .name = "Maximum harmonic global offset", .labels = {"Offset|%.1f dB"}, .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 64}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vidodevezEded.remove_all_harmonics_offset)},
    {SWITCH(PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter, "BMClFilt", "Bypass remove harmonics artifacts", 1,
            "Bypass artifact cleanup filter (for testing only)|%s", "Bypass artifact cleanup filter|%s"),
     .engine = SUB_FIELD(vidodevezEded.bypass_artifact_cleanup_filter),
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    HEAD(ID_BASSTOLVENK_CLEANUP_MAXLEVELS, "Harmonics maximum levels"),
    HARMONIC_LEVEL(2, 02), HARMONIC_LEVEL(4, 04), HARMONIC_LEVEL(6, 06), HARMONIC_LEVEL(8, 08),
    HARMONIC_LEVEL(10, 10), HARMONIC_LEVEL(12, 12), HARMONIC_LEVEL(14, 14), HARMONIC_LEVEL(16, 16),
    HARMONIC_LEVEL(18, 18),
};
#undef HARMONIC_LEVEL

// ---- Voza Ziri ----

const EnumOption kVozaPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                        {1, "Between Multibands", "Between Multibands"},
                                        {2, "After Multibands", "After Multibands"}};

// One band of Voza Ziri: its switch, Difference, strength and shape (band 2 differs in its
// advanced heading and the upper slope's maximum).
#define VOZA_BAND(n, onKey, pre, head, advanced, slopeMax, band)                                                    \
    HEAD(ID_BIYF##n##_MAIN, "Band " #n),                                                                            \
    {SWITCH(PARAM_biyf##n##_on, onKey, "Enabled " #n, 1, "Band " #n "|%s", #n "|%s"),                              \
     .engine = SUB_FIELD(vozaZiri.band.on)},                                                                        \
    {SWITCH(PARAM_biyf##n##_diff, pre "Diff", "Difference " #n, 0, "Difference|%s"),                                \
     .engine = SUB_FIELD(vozaZiri.band.diff), .post = kPostNotSaved},                                               \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_volume, .key = pre "Vol", .name = "Volume " #n, .labels = {"Strength|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 32}, .init = InitSource::Engine,                         \
     .engine = SUB_FIELD(vozaZiri.band.volume), .hook = quick_scaled<PARAM_QUICK_BIYF>, .hookModes = kDeclareAnd34}, \
    HEAD(head, advanced),                                                                                           \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_lowpass_freq, .key = pre "LPF", .name = "Peak frequency " #n, .labels = {\
            "Peak frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 20, .maximum = 150, .resolution = 24000}, .init = InitSource::Engine,                                                                              \
     .engine = SUB_FIELD(vozaZiri.band.lowpass_freq)},                                                              \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_lpf_pre_filter, .key = pre "LPPF", .name = "Look at frequencies upto " #n, .labels = {\
            "Look at frequencies up to|%.1f Hz"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 10, .resolution = 128}, .init = InitSource::Engine,                                                                   \
     .engine = SUB_FIELD(vozaZiri.band.lpf_pre_filter), .hook = scaled_by<PARAM_biyf##n##_lowpass_freq>,           \
     .hookModes = kDeclareAnd34},                                                                                    \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_drop_per_oct, .key = pre "LPDP", .name = "Upper slope per octave " #n, .labels = {\
            "Upper slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 12, .maximum = slopeMax, .resolution = 256}, .init = InitSource::Engine,                                                                             \
     .engine = SUB_FIELD(vozaZiri.band.drop_per_oct)},                                                              \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_drop_steepness, .key = pre "DStp", .name = "Downward drop steepness " #n, .labels = {\
            "Drop steepness (relative to 300%%/oct)|%.0f%%", "Drop steepness|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine,                              \
                       \
     .engine = SUB_FIELD(vozaZiri.band.drop_steepness), .webWidth = 50},                                            \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_prering_clip_level, .key = pre "PCL", .name = "Pre-ringing filter level " #n, .labels = {\
            "Pre-ringing filter level|%.0f%%", "Pre-ringing|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 8, .multiplier = 100}, .init = InitSource::Engine,                                               \
                         \
     .engine = SUB_FIELD(vozaZiri.band.prering_clip_level), .webWidth = 50},                                        \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_voice_start_freq, .key = pre "VSF", .name = "Voice start freq " #n, .labels = {\
            "Assume voices are above|%.0f Hz", "Voices are above|%.0f Hz", "Voices above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 50, .maximum = 300, .resolution = 24000}, .init = InitSource::Engine,                 \
     .engine = SUB_FIELD(vozaZiri.band.voice_start_freq), .webWidth = 50},                                          \
    {.cls = RowClass::Float, .id = PARAM_biyf##n##_lows_vs_voice_multiplier, .key = pre "LVM", .name = "Allow voice rumble " #n, .labels = {\
            "Allowed voice rumble|x%.1f", "Voices rumble|x%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 128}, .init = InitSource::Engine,                                                   \
     .engine = SUB_FIELD(vozaZiri.band.lows_vs_voice_multiplier), .webWidth = 50}

// The Sub Bass Boost compressor's fields: its band record and its own record.
#define SUB_BAND_FIELD(member) SUB_FIELD(vozaZiri.compressorBand.member)

constexpr SectionRow kVozaZiriRows[] = {
    PAGE(ID_SUBLEVEL_BIYF, 2, "Voza Ziri", "Voza Ziri", .section = &kVozaZiriSection),
    HEAD(ID_ALLBASSHIGHS_MAIN4, "Bass & Highs"),
    HEAD(ID_BIYF_MAIN, "General"),
    {SWITCH(PARAM_biyf_on, "BiyfOn12", "Enabled", 1, "Voza Ziri|%s"), .engine = SUB_FIELD(vozaZiri.on)},
    {SWITCH(PARAM_biyf_hear, "BiyfHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[30]),
     .post = kPostHear},
    HEAD(ID_BIYF_PLACE, "Place in chain"),
    {.cls = RowClass::Enum, .id = PARAM_biyf_before_mb, .key = "BiyfBefM", .name = "Before Multibands",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kVozaPlaceOptions, .optionCount = 3},
     .init = InitSource::Engine, .engine = SUB_FIELD(vozaZiri.location), .post = kPostEnabledFollowsShown},
    HEAD(ID_BIYF_HPF, "Filter input"),
    {.cls = RowClass::Float, .id = PARAM_biyf_relative_non_phase_linear_hpf_frequency, .key = "BiyfHPF", .name = "Non-phase linear relative highpass filter frequency", .labels = {"Relative highpass filter frequency|%.0f%%", "Relative HPF frequency|%.0f%%", "Rel HPF freq|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vozaZiri.relative_hpf_frequency)},
    HEAD(ID_BIYF_HPF_COMPATIBILITY, "Compatibility"),
    {SWITCH(PARAM_biyf_compatibility_legacy_incoming_copy, "BiyfLega", "Legacy incoming_copy", 0,
            "Legacy level calculation (bad!)|%s", "Legacy (bad!)|%s"),
     .engine = SUB_FIELD(vozaZiri.legacy_incoming_copy), .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    HEAD(ID_biyf_SPEECH, "Speech"),
    {.cls = RowClass::Float, .id = PARAM_BIYF_voice_effect, .key = "BiyfVoic", .name = "Reduce on speech", .labels = {"Reduce Voza Ziri for speech by|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vozaZiri.voice_effect)},
    HEAD(ID_OPEN_BIYF_1, "Voza Ziri 1"),
    HEAD(ID_OPEN_BIYF_2, "Voza Ziri 2"),
    HEAD(ID_OPEN_BIYF_BANDS, "Voza Ziri bands"),
    HEAD(ID_OPEN_BIYF_BANDS_MAIN, "Main"),
    HEAD(ID_OPEN_BIYF_INSANE_SETTINGS, "More Voza Ziri settings"),
    VOZA_BAND(1, "BiyfOn", "Biyf", ID_BIYF1_INTERNAL, "Advanced", 64, band1_settings),
    VOZA_BAND(2, "Biy2On", "Biy2", ID_BIYF2_INTERNAL, "Advanced band controls", 96, band2_settings),
    // Sub Bass Boost.
    HEAD(ID_BIYF_EQ_MAIN2, "Sub Bass Boost"),
    SUBPAGE(ID_SUBLEVEL_BIYF_EQ, "Sub Bass Boost"),
    {.cls = RowClass::Peq, .id = PARAM_biyf_equalizer_peq, .key = "BEqPeq", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = SUB_FIELD(vozaZiri.equalizer.peq), .post = kPostTrackBypass},
    HEADS(ID_BIYF_EQ_MAIN, "Equalizer", 4),
    {SWITCH(PARAM_biyf_equalizer_on, "BEqOn", "Sub Bass Boost Enabled", 1, "Sub Bass Boost|%s"),
     .engine = SUB_FIELD(vozaZiri.equalizer.on)},
    {.cls = RowClass::Enum, .id = PARAM_BIYF_EQ_PEQ_on, .key = "BEqPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = SUB_BASS_BANDS_FIELD(mode), .hook = sub_bass_parametric_declared,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    {SWITCH(PARAM_biyf_equalizer_diff, "BiDiff", "Difference", 0, "Difference|%s"),
     .engine = SUB_FIELD(vozaZiri.equalizer.difference), .post = kPostEnabledFollowsShown},
    {SWITCH(PARAM_biyf_equalizer_hear, "BEqHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[32]),
     .post = kPostHear, .hook = copy_item_size<400, 400>, .hookModes = front_rules::kPasses34},
    HEADS(ID_BIYF_EQ_PEQ, "Parametric equalizer", 2, .hook = sub_bass_parametric_enabled, .hookModes = kDeclareAnd34),
    {.cls = RowClass::Float, .id = PARAM_BIYF_EQ_PEQ_Frequency_0, .key = "BStPFrq1",
     .name = "Parametric equalizer frequency 1", .labels = {"Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 1000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = SUB_BASS_BANDS_FIELD(frequencies[0]), .hook = sub_bass_parametric_enabled,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    {.cls = RowClass::Float, .id = PARAM_BIYF_EQ_PEQ_Q_0, .key = "BStPQ1", .name = "Parametric equalizer Q 1",
     .labels = {"Q|%.2f"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 12, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = SUB_BASS_BANDS_FIELD(q[0]), .hook = sub_bass_parametric_enabled,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    HEADS(ID_BIYF_EQ_COMPRESSOR_OUTPUT, "Effect", 2),
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_biyfEqualizer_effectStrength, .key = "BeqStre", .name = "Compressor Effect strength", .labels = {"Effect strength|%.1f dB (%.0f %%)"}, .payload = {.decimals = 1, .minimum = 1, .maximum = 4, .resolution = 32, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vozaZiri.equalizerStrength), .hook = quick_scaled<PARAM_QUICK_BIYF>,
     .hookModes = kDeclareAnd34},
    METER(ID_BIYF_CompressorEffect, kSubBassEffectMeter, kPostTrackBypass, 0, 0, 0, -1, -1, 1, 1, 12),
    {.cls = RowClass::Float, .id = PARAM_biyf_biyfEqualizer_reduction, .key = "BEqDrop", .name = "Minimum remaining level", .labels = {"Reduce boost for already loud bass|%.0f %%", "Not if loud|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vozaZiri.equalizerReduction), .hook = both_specials<kOff, 0.0f, kMax, 1.0f>,
     .hookModes = kDeclareOnly},
    HEADS(ID_BIYF_EQ_COMPRESSOR2, "Loudness detection", 2),
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_Singleband_threshold, .key = "BICThre", .name = "Threshold", .labels = {"Threshold|%.1f dB"}, .payload = {.decimals = 1, .minimum = 1024, .maximum = 65536, .resolution = 524288, .curve = 5, .reference = 32768}, .init = InitSource::Engine,
     .engine = SUB_BAND_FIELD(threshold)},
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_Singleband_clip, .key = "BICLim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engine = SUB_BAND_FIELD(clip), .hook = high_special<kOff, 2050000.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_downspeed, .key = "BICDwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3},
     .init = InitSource::Engine, .engine = SUB_BAND_FIELD(downspeed), .hook = display_scale<0.25f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_upspeed, .key = "BICUps",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engine = SUB_BAND_FIELD(upspeed), .hook = display_scale<0.4f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatRev, .id = PARAM_biyf_Singleband_ratio, .key = "BICRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5},
     .init = InitSource::Engine, .engine = SUB_BAND_FIELD(ratio), .hook = high_special<kInfinite, 1000.0f>,
     .hookModes = kDeclareOnly},
    {SWITCH(PARAM_biyf_Singleband_itu1770_bass, "BIC1770", "ITU-BS.1770 Bass", 0, "ITU-BS.1770|%s"),
     .engine = SUB_BAND_FIELD(itu1770_bass), .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_release_hold, .key = "BICRHold", .name = "Release hold speed", .labels = {"Release hold|%.0f ms"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2500, .resolution = 1}, .init = InitSource::Engine,
     .engine = SUB_FIELD(vozaZiri.compressor.release_hold), .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareOnly},
    METER(ID_BIYF_Singleband_OutBar, kSubBassMeter, kPostTrackBypass, 1, -24, 0, 6, 1, 0, 0, 19,
          .hook = sub_bass_change_report, .hookModes = front_rules::kPasses34),
};
#undef VOZA_BAND
#undef SUB_BAND_FIELD

// ---- Vudadororeza and the bass exciter ----

const EnumOption kBoostPlaceOptions[] = {{1, "Between Multibands", "Between Multibands"},
                                         {2, "After Multibands", "After Multibands"}};
const EnumOption kExciterQualityOptions[] = {
    {1, "High", "High (100%)"}, {2, "Medium", "Medium (50%)"}, {3, "Low", "Low (33%)"}, {4, "Very low", "Very low (25%)"}};

// A setting of the current Vudadororeza (enabled while the legacy mode is off) and of the legacy
// bass boost (enabled while it is on).
#define VUDA(...) __VA_ARGS__, .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34
#define LEGACY(...) __VA_ARGS__, .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34

// The exciter's harmonic h (2 or 3): heading, volume, three excitation points with their
// multipliers, the end frequency and the phase. In the generator's record the levels and the
// breakpoints interleave the two harmonics (k = h - 2).
#define EXCITER_HARMONIC(h, k, phase, heading)                                                                            \
    HEAD(ID_BE_MAIN_EXCITER_##h, heading),                                                                           \
    {.cls = RowClass::FloatDb, .id = PARAM_exciter_volume_##h, .key = "BEyXV" #h, .name = "Volume " #h, .labels = {"Volume|%+.1f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,        \
                         \
     .engine = SUB_FIELD(bassExciter.bass_shape_weights[k]), .hook = harmonic_volume_declared,                      \
     .hookModes = kDeclareAnd34},                                                                                     \
    {.cls = RowClass::Float, .id = PARAM_exciter_original_start_freq_##h, .key = "BEyXOSF" #h,                       \
     .name = "Original excited start frequency " #h, .labels = {"Up to|%.0f Hz"},                                    \
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},        \
     .init = InitSource::Engine, .engine = SUB_FIELD(bassExciter.bass_curve[8 + k]), .webWidth = 50},               \
    {.cls = RowClass::FloatDb, .id = PARAM_exciter_original_mul_start_##h, .key = "BEyXOSM" #h, .name = "Original excited start multiplier " #h, .labels = {"Effect strength|%+.1f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,                                                             \
                         \
     .engine = SUB_FIELD(bassExciter.bass_curve[0 + k]), .webWidth = 50,                                            \
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_##h>, .hookModes = kDeclareAnd34},                     \
    {.cls = RowClass::Float, .id = PARAM_exciter_original_mid1_freq_##h, .key = "BEyXO1F" #h,                        \
     .name = "Original excited mix1 frequency " #h, .labels = {"Above|%.0f Hz"},                                     \
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},        \
     .init = InitSource::Engine, .engine = SUB_FIELD(bassExciter.bass_curve[10 + k]), .webWidth = 50},              \
    {.cls = RowClass::FloatDb, .id = PARAM_exciter_original_mul_mid1_##h, .key = "BEyXO1M" #h, .name = "Original excited mix1 multiplier " #h, .labels = {"Effect strength|%+.1f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,                                                             \
                         \
     .engine = SUB_FIELD(bassExciter.bass_curve[2 + k]), .webWidth = 50,                                            \
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_##h>, .hookModes = kDeclareAnd34},                     \
    {.cls = RowClass::Float, .id = PARAM_exciter_original_mid2_freq_##h, .key = "BEyXO2F" #h,                        \
     .name = "Original excited mix2 frequency " #h, .labels = {"Above|%.0f Hz"},                                     \
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},        \
     .init = InitSource::Engine, .engine = SUB_FIELD(bassExciter.bass_curve[12 + k]), .webWidth = 50},              \
    {.cls = RowClass::FloatDb, .id = PARAM_exciter_original_mul_mid2_##h, .key = "BEyXO2M" #h, .name = "Original excited mix2 multiplier " #h, .labels = {"Effect strength|%+.1f dB (%.0f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,                                                             \
                         \
     .engine = SUB_FIELD(bassExciter.bass_curve[4 + k]), .webWidth = 50,                                            \
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_##h>, .hookModes = kDeclareAnd34},                     \
    {.cls = RowClass::Float, .id = PARAM_exciter_original_end_freq_##h, .key = "BEyXOEF" #h,                         \
     .name = "Original excited end frequency " #h, .labels = {"Stop at|%.0f Hz"},                                    \
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},        \
     .init = InitSource::Engine, .engine = SUB_FIELD(bassExciter.bass_limits[k]), .webWidth = 50},                  \
    {.cls = RowClass::Float, .id = PARAM_exciter_invert_phase_##h, .key = "bEyXInv" #h, .name = "Invert phase " #h, .labels = {"Phase shift|%+4.f deg"}, .payload = {.decimals = 0, .minimum = -1, .maximum = 1, .resolution = 2, .multiplier = 180}, .init = InitSource::Engine, \
                         \
     .engine = SUB_FIELD(bassExciter.phase)}

constexpr SectionRow kVudadororezaRows[] = {
    PAGE(ID_SUBLEVEL_BASSBOOST, 2, "Vudadororeza", "Vudadororeza", .deprecated = true,
         .hook = bass_boost_page_marked, .hookModes = front_rules::kPasses34, .section = &kBassBoostSection),
    HEAD(ID_ALLBASSHIGHS_MAIN3, "Bass & Highs"),
    HEAD(ID_OPEN_BB_GEN, "General"),
    {SWITCH(PARAM_BassBoost_Enabled, "BbEnable", "Enabled", 1, "Veze Vode|%s"), .engine = SUB_FIELD(bassBoost.enabled)},
    {SWITCH(PARAM_BassBoost_Difference, "BbDiff", "Difference", 0, "Difference|%s"),
     .engine = SUB_FIELD(bassBoost.difference), .post = kPostEnabledFollowsShown},
    {SWITCH(PARAM_BassBoost_Hear, "BbHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[46]),
     .post = kPostHear},
    HEAD(ID_OPEN_BB_PLACE, "Place in chain"),
    {.cls = RowClass::Enum, .id = PARAM_bassboost_before_mb, .key = "BbBefM", .name = "Location",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kBoostPlaceOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassBoost.location), .post = kPostEnabledFollowsShown},
    HEAD(ID_OPEN_VUDADOROREZA_BETWEEN_MBS, "BS", .hook = boost_place_heading<1>, .hookModes = kDeclareAnd34),
    HEAD(ID_OPEN_VUDADOROREZA_AFTER_MBS, "BS", .hook = boost_place_heading<2>, .hookModes = kDeclareAnd34),
    HEAD(ID_BASS_BOOST_LEGACY, "Compatibility"),
    {SWITCH(PARAM_VUDADOROREZA_on, "TardEnab", "Legacy Bass Boost mode", 0, "Use legacy mode (Bass Boost)|%s"),
     .engine = SUB_FIELD(vudadororeza.on), .hook = switch_loaded_at<true>, .hookModes = kDeclareOnly},
    HEAD(ID_OPEN_BB_AMP, "Bass amplification"),
    HEAD(ID_NCME_VUDADOROREZA_MAIN, "Effect", .section = &kVudadororezaSection),
    HEAD(ID_VUDADOROREZA_FREQUENCIES, "Frequency ranges"),
    {VUDA(.cls = RowClass::FloatDb, .id = PARAM_VUDADOROREZA_multiply_effect, .key = "BASTMulE", .name = "Strength", .labels = {"Strength|%+.2f dB"}, .payload = {.decimals = 2, .minimum = 0.0625, .maximum = 1, .resolution = 10}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.multiply_effect))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_headroom, .key = "TardHead", .name = "Headroom", .labels = {"Softness|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0.4, .maximum = 10, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.headroom))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lookahead, .key = "TardLook", .name = "Lookahead", .labels = {"Lookahead|%.1f ms"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 50, .resolution = 1000}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.lookahead))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lowpass_freq, .key = "TardILPF", .name = "Input lowpass frequency", .labels = {"Input lowpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.lowpass_freq))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lowpass_slope, .key = "TardILPS", .name = "Input lowpass slope", .labels = {"Input lowpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 64, .resolution = 100}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.lowpass_slope))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_output_lowpass_freq, .key = "TardOLPF", .name = "Output lowpass frequency", .labels = {"Output lowpass frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 250, .resolution = 1000}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.output_lowpass_freq))},
    {VUDA(.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_output_lowpass_slope, .key = "TardOLPS", .name = "Output lowpass slope", .labels = {"Output lowpass slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 64, .resolution = 100}, .init = InitSource::Engine,
          .engine = SUB_FIELD(vudadororeza.output_lowpass_slope))},
    HEAD(ID_OPEN_BB_STRENGTH, "Strength", .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34,
         .section = &kBassBoostSection),
    {LEGACY(.cls = RowClass::FloatDb, .id = PARAM_BassBoost_Drive, .key = "BbDrive", .name = "Drive", .labels = {"Drive (higher -> lower output)|%.1f dB (%3.f%%)", "Drive|%.1f dB (%3.f%%)"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 16, .resolution = 100, .multiplier = 100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.drive))},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_Strength2, .key = "BbStren", .name = "Strength", .labels = {"Strength|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 3, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassBoost.strength), .hook = legacy_strength_declared<true>, .hookModes = kDeclareAnd34},
    HEAD(ID_OPEN_BB_FREQS, "Frequencies", .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34),
    {LEGACY(.cls = RowClass::Float, .id = PARAM_BassBoost_Freq1, .key = "BbFrq1", .name = "Start lowpass frequency of input filter", .labels = {"Maximum boost from 0 up to|%4.f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.input_start))},
    {LEGACY(.cls = RowClass::Float, .id = PARAM_BassBoost_Freq2, .key = "BbFrq2", .name = "End lowpass frequency of input filter", .labels = {"Then dropping to no boost at|%4.f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.input_end))},
    {LEGACY(.cls = RowClass::Float, .id = PARAM_BassBoost_HarmonicsFreq1, .key = "BbHFrq1", .name = "Start lowpass frequency of output filter", .labels = {"Allow harmonics from 0 up to|%4.f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.harmonics_start))},
    {LEGACY(.cls = RowClass::Float, .id = PARAM_BassBoost_HarmonicsFreq2, .key = "BbHFrq2", .name = "End lowpass frequency of output filter", .labels = {"Then drop to no harmonics at|%4.f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.harmonics_end))},
    HEAD(ID_OPEN_BB_BEHAVIOR, "Behavior", .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34),
    {LEGACY(SWITCH(PARAM_BassBoost_ClipLevelIsRelative, "BbClpRel", "Clip level is relative to estimated maximum level",
                   0, "Relative to automatically detected peak level|%s", "Relative|%s"),
            .engine = SUB_FIELD(bassBoost.clip_relative))},
    {LEGACY(.cls = RowClass::Float, .id = PARAM_BassBoost_ClipLevel, .key = "BbClp", .name = "Clip level", .labels = {"Maximum bass peak level|%3.f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2.5, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,
            .engine = SUB_FIELD(bassBoost.clip_factor))},
    {LEGACY(SWITCH(PARAM_BassBoost_PreserveLouderPeaks, "BbPreLou", "Preserve louder peaks", 0,
                   "Preserve louder peaks if needed to preserve bass volume|%s", "Preserve louder|%s"),
            .engine = SUB_FIELD(bassBoost.preserve_louder_peaks))},
    // The bass exciter.
    PAGE(ID_SUBLEVEL_BE, 2, "Bass Exciter", "Bass Exciter", .section = &kBassExciterSection),
    HEAD(ID_BE_MAIN, "Effect"),
    {SWITCH(PARAM_BE_on, "BEOn", "Bass Exciter On", 1, "Bass Exciter|%s"), .engine = SUB_FIELD(bassExciter.on)},
    {SWITCH(PARAM_BE_diff, "BEDiff", "Difference", 0, "Difference|%s"), .engine = SUB_FIELD(difference.bassExciter),
     .post = kPostEnabledFollowsShown, .webWidth = 50},
    {SWITCH(PARAM_BE_hear, "BEHear", "Hear", 0, "Hear|%s"), .engine = SUB_FIELD(singleChoice.flags[55]),
     .post = kPostHear, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_BE_volume, .key = "BEVol", .name = "Effect strength", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassExciter.volume)},
    {SWITCH(PARAM_exciter_swap_channels, "BEXSwp", "Swap channels", 0, "Swap channels|%s"),
     .engine = SUB_FIELD(extra.exciter_swap_channels)},
    {.cls = RowClass::Enum, .id = PARAM_exciter_extreme_quality, .key = "BEXXQ", .name = "Extreme quality",
     .labels = {"Quality|%s"}, .payload = {.resolution = 16, .options = kExciterQualityOptions, .optionCount = 4},
     .init = InitSource::Engine, .engine = SUB_FIELD(bassExciter.quality)},
    {.cls = RowClass::Float, .id = PARAM_BE_start_at_freq_2, .key = "BEEF", .name = "Maximum working above", .labels = {"Generate bass above|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 48000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassExciter.start_at_freq_2)},
    {.cls = RowClass::Float, .id = PARAM_BE_start_at_freq_1, .key = "BESF", .name = "Slope up to", .labels = {"Slope up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 48000}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassExciter.start_at_freq_1)},
    HEAD(ID_OPEN_BE_SPEECH, "Speech detection"),
    {.cls = RowClass::Float, .id = PARAM_BE_voice_effect, .key = "BEVoic", .name = "Reduce on speech", .labels = {"Reduce Bass Exciter for speech by|%.0f %%"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .init = InitSource::Engine,
     .engine = SUB_FIELD(bassExciter.voice_effect)},
    HEAD(ID_OPEN_BE_INSANE_SETTINGS, "Advanced settings"),
    EXCITER_HARMONIC(2, 0, octave_phase, "2nd Harmonic"),
    EXCITER_HARMONIC(3, 1, third_phase, "3rd Harmonic"),
};
// ---- the passes' shown conditions (rows the tables do not name keep the table's default) ----
#define SHOWN(ident, ...) {.id = ident, .shown = __VA_ARGS__}
const PassRule kOverviewRules[] = {
    SHOWN(PARAM_AllBassHighs_Enabled, all_bass_highs_shown),
    SHOWN(ID_OPEN_BASSTOLVENK, front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    SHOWN(ID_OPEN_BASSTOLVENK_GEN2, front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    SHOWN(ID_TolvenkBass_PLACE_0, front_rules::on_is<PARAM_BassTolvenk_Enabled>),
    SHOWN(OUTPUT_BASSTOLVENK, front_rules::on_is<PARAM_BassTolvenk_Enabled>),
    SHOWN(ID_BIYF_MAIN_0, front_rules::shown_is<PARAM_biyf_on>),
    SHOWN(ID_BIYF_PLACE_0, front_rules::on_is<PARAM_biyf_on>),
    SHOWN(ID_OPEN_TB_AMP_0, front_rules::on_is<PARAM_biyf_on>),
    SHOWN(OUTPUT_WB1, front_rules::on_is<PARAM_biyf1_on>),
    SHOWN(OUTPUT_WB2, front_rules::on_is<PARAM_biyf2_on>),
    SHOWN(OUTPUT_WB1_AA, front_rules::on_is<PARAM_biyf1_on>),
    SHOWN(OUTPUT_WB2_AA, front_rules::on_is<PARAM_biyf2_on>),
    SHOWN(LOCK_BB_VISIBLE, p_never),
    SHOWN(ID_OPEN_BB_GEN_0, front_rules::shown_is<PARAM_BassBoost_Enabled>),
    SHOWN(ID_OPEN_BB_PLACE_0, front_rules::on_is<PARAM_BassBoost_Enabled>),
    SHOWN(ID_OPEN_BB_AMP_0, front_rules::on_is<PARAM_BassBoost_Enabled>),
    SHOWN(OUTPUT_BB, front_rules::on_is<PARAM_BassBoost_Enabled>),
    SHOWN(ID_OPEN_BASSEXITER, front_rules::shown_is<PARAM_BE_on>),
    // The bass exciter's main heading follows the bass clipper's switch, as the overview always did.
    SHOWN(ID_OPEN_BE_MAIN, front_rules::on_is<PARAM_BassClipper_Enabled>),
    SHOWN(ID_OPEN_BASSCLIPPER_0, front_rules::shown_is<PARAM_BassClipper_Enabled>),
    SHOWN(ID_OPEN_BASSCLIPPER_PLACE_0, front_rules::on_is<PARAM_BassClipper_Enabled>),
    SHOWN(ID_OPEN_BC_RED_0, front_rules::on_is<PARAM_BassClipper_Enabled>),
    SHOWN(OUTPUT_BASSCLIPPER, front_rules::on_is<PARAM_BassClipper_Enabled>),
};
const auto kOverviewRowsWalked = with_pass_rules(kOverviewRows, kOverviewRules, front_rules::shown_always);

// The Bass EQ's page: E for the rows not named (its families carry their own).
const PassRule kBassEqRules[] = {
    SHOWN(ID_NCME_BASS_MAIN, front_rules::shown_is<PARAM_NCME_BASS_on>),
    SHOWN(PARAM_NCME_BASS_on, bass_eq_switch_shown),
    SHOWN(PARAM_NCME_BASS_Hear, front_rules::hear_allowed),
    SHOWN(PARAM_NCME_BASS_sudden_jump_level_boost, bass_eq_jump_shown),
    SHOWN(PARAM_NCME_BASS_voice_effect_allbands, bass_eq_voice_shown),
    SHOWN(PARAM_NCME_BASS_flat_frequency_response_new, bass_eq_flat_response_shown),
    SHOWN(PARAM_NCME_BASS_protect_weird_shapes, front_rules::on_is<PARAM_NCME_BASS_wavessquared>),
};
const auto kBassEqRowsWalked = with_pass_rules(kBassEqRows, kBassEqRules, bass_eq_shown);

// Vidodevez Eded: its switch on (IB) for the rows not named.
constexpr int32_t kHarmonicX2 = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2;
const PassRule kVidodevezRules[] = {
    SHOWN(ID_OPEN_BASSTOLVENK_GEN, front_rules::shown_is<PARAM_BassTolvenk_Enabled>),
    SHOWN(PARAM_BassTolvenk_Enabled, under_master_shown<kVidodevezGroup>),
    SHOWN(PARAM_BassTolvenk_Difference, front_rules::on_with_hear<PARAM_BassTolvenk_Enabled>),
    SHOWN(PARAM_BassTolvenk_Hear, front_rules::hear_allowed),
    SHOWN(PARAM_BASSTOLVENK_remove_all_harmonics_offset, cleanup_shown),
    SHOWN(PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter, cleanup_shown),
    SHOWN(ID_BASSTOLVENK_CLEANUP_MAXLEVELS, cleanup_shown),
    SHOWN(kHarmonicX2, cleanup_shown), SHOWN(kHarmonicX2 + 1, cleanup_shown), SHOWN(kHarmonicX2 + 2, cleanup_shown),
    SHOWN(kHarmonicX2 + 3, cleanup_shown), SHOWN(kHarmonicX2 + 4, cleanup_shown), SHOWN(kHarmonicX2 + 5, cleanup_shown),
    SHOWN(kHarmonicX2 + 6, cleanup_shown), SHOWN(kHarmonicX2 + 7, cleanup_shown), SHOWN(kHarmonicX2 + 8, cleanup_shown),
};
const auto kVidodevezRowsWalked = with_pass_rules(kVidodevezRows, kVidodevezRules, front_rules::on_is<PARAM_BassTolvenk_Enabled>);

// Voza Ziri (TB, its switch on, for the rows not named), its two bands (B1, B2) and the Sub Bass
// Boost (EQ, its switch on).
#define BAND_RULES(n, head)                                                                            \
    SHOWN(ID_BIYF##n##_MAIN, front_rules::shown_is<PARAM_biyf##n##_on>), SHOWN(PARAM_biyf##n##_on, front_rules::on_is<PARAM_biyf_on>), \
    SHOWN(PARAM_biyf##n##_diff, front_rules::on_with_hear<PARAM_biyf##n##_on>), SHOWN(PARAM_biyf##n##_volume, front_rules::on_is<PARAM_biyf##n##_on>), \
    SHOWN(ID_BIYF##n##_INTERNAL, front_rules::on_is<head>), SHOWN(PARAM_biyf##n##_lowpass_freq, front_rules::on_is<PARAM_biyf##n##_on>),   \
    SHOWN(PARAM_biyf##n##_lpf_pre_filter, front_rules::on_is<PARAM_biyf##n##_on>),                                    \
    SHOWN(PARAM_biyf##n##_drop_per_oct, front_rules::on_is<PARAM_biyf##n##_on>),                                      \
    SHOWN(PARAM_biyf##n##_drop_steepness, front_rules::on_is<PARAM_biyf##n##_on>),                                    \
    SHOWN(PARAM_biyf##n##_prering_clip_level, front_rules::on_is<PARAM_biyf##n##_on>),                                \
    SHOWN(PARAM_biyf##n##_voice_start_freq, front_rules::on_is<PARAM_biyf##n##_on>),                                  \
    SHOWN(PARAM_biyf##n##_lows_vs_voice_multiplier, front_rules::on_is<PARAM_biyf##n##_on>)
constexpr auto kSubBassOn = front_rules::on_is<PARAM_biyf_equalizer_on>;
const PassRule kVozaZiriRules[] = {
    SHOWN(ID_ALLBASSHIGHS_MAIN4, front_rules::shown_always),
    SHOWN(ID_BIYF_MAIN, front_rules::shown_is<PARAM_biyf_on>),
    SHOWN(PARAM_biyf_on, voza_shown),
    SHOWN(PARAM_biyf_hear, front_rules::hear_allowed),
    SHOWN(PARAM_biyf_relative_non_phase_linear_hpf_frequency, voza_filter_shown),
    SHOWN(PARAM_BIYF_voice_effect, p_on_both<PARAM_biyf_on, PARAM_VoiceDetection_On>),
    // Band 1's advanced heading follows the Voza Ziri switch, band 2's its own band's.
    BAND_RULES(1, PARAM_biyf_on),
    BAND_RULES(2, PARAM_biyf2_on),
    SHOWN(PARAM_biyf_equalizer_peq, kSubBassOn),
    SHOWN(ID_BIYF_EQ_MAIN, kSubBassOn),
    SHOWN(PARAM_biyf_equalizer_on, sub_bass_shown),
    SHOWN(PARAM_BIYF_EQ_PEQ_on, kSubBassOn),
    SHOWN(PARAM_biyf_equalizer_diff, front_rules::on_with_hear<PARAM_biyf_equalizer_on>),
    SHOWN(PARAM_biyf_equalizer_hear, front_rules::on_with_hear<PARAM_biyf_on>),
    SHOWN(ID_BIYF_EQ_PEQ, sub_bass_parametric_shown),
    SHOWN(PARAM_BIYF_EQ_PEQ_Frequency_0, sub_bass_parametric_shown),
    SHOWN(PARAM_BIYF_EQ_PEQ_Q_0, sub_bass_parametric_shown),
    SHOWN(ID_BIYF_EQ_COMPRESSOR_OUTPUT, kSubBassOn),
    SHOWN(PARAM_biyf_biyfEqualizer_effectStrength, kSubBassOn),
    SHOWN(ID_BIYF_CompressorEffect, kSubBassOn),
    SHOWN(PARAM_biyf_biyfEqualizer_reduction, kSubBassOn),
    SHOWN(ID_BIYF_EQ_COMPRESSOR2, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_threshold, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_clip, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_downspeed, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_upspeed, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_ratio, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_itu1770_bass, kSubBassOn),
    SHOWN(PARAM_biyf_Singleband_release_hold, kSubBassOn),
    SHOWN(ID_BIYF_Singleband_OutBar, kSubBassOn),
};
#undef BAND_RULES
const auto kVozaZiriRowsWalked = with_pass_rules(kVozaZiriRows, kVozaZiriRules, front_rules::on_is<PARAM_biyf_on>);

// The Vudadororeza page (BB, the bass boost's switch on; the current settings while the legacy
// mode is shown and off, the legacy ones while the block and the legacy mode are on) and the bass
// exciter (BE, its switch on, for the rows not named: its harmonics).
constexpr auto kBoostOn = front_rules::on_is<PARAM_BassBoost_Enabled>;
const PassRule kVudadororezaRules[] = {
    SHOWN(ID_ALLBASSHIGHS_MAIN3, front_rules::shown_always),
    SHOWN(ID_OPEN_BB_GEN, front_rules::shown_is<PARAM_BassBoost_Enabled>),
    SHOWN(PARAM_BassBoost_Enabled, under_master_shown<kBoostGroup>),
    SHOWN(PARAM_BassBoost_Difference, front_rules::on_with_hear<PARAM_BassBoost_Enabled>),
    SHOWN(PARAM_BassBoost_Hear, front_rules::hear_allowed),
    SHOWN(ID_OPEN_BB_PLACE, kBoostOn),
    SHOWN(PARAM_bassboost_before_mb, kBoostOn),
    SHOWN(ID_OPEN_VUDADOROREZA_BETWEEN_MBS, front_rules::shown_always),
    SHOWN(ID_OPEN_VUDADOROREZA_AFTER_MBS, front_rules::shown_always),
    SHOWN(ID_BASS_BOOST_LEGACY, kBoostOn),
    SHOWN(PARAM_VUDADOROREZA_on, kBoostOn),
    SHOWN(ID_OPEN_BB_AMP, kBoostOn),
    SHOWN(ID_NCME_VUDADOROREZA_MAIN, kBoostOn),
    SHOWN(ID_VUDADOROREZA_FREQUENCIES, kBoostOn),
    SHOWN(PARAM_VUDADOROREZA_multiply_effect, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_headroom, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_lookahead, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_lowpass_freq, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_lowpass_slope, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_output_lowpass_freq, vudadororeza_current_shown),
    SHOWN(PARAM_VUDADOROREZA_output_lowpass_slope, vudadororeza_current_shown),
    SHOWN(ID_OPEN_BB_STRENGTH, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_Drive, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_Strength2, bass_boost_legacy_shown),
    SHOWN(ID_OPEN_BB_FREQS, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_Freq1, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_Freq2, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_HarmonicsFreq1, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_HarmonicsFreq2, bass_boost_legacy_shown),
    SHOWN(ID_OPEN_BB_BEHAVIOR, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_ClipLevelIsRelative, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_ClipLevel, bass_boost_legacy_shown),
    SHOWN(PARAM_BassBoost_PreserveLouderPeaks, bass_boost_legacy_shown),
    SHOWN(PARAM_BE_on, bass_exciter_shown),
    SHOWN(PARAM_BE_diff, front_rules::on_with_hear<PARAM_BE_on>),
    SHOWN(PARAM_BE_hear, front_rules::hear_allowed),
    SHOWN(PARAM_BE_voice_effect, p_on_both<PARAM_BE_on, PARAM_VoiceDetection_On>),
};
#undef SHOWN
const auto kVudadororezaRowsWalked = with_pass_rules(kVudadororezaRows, kVudadororezaRules, front_rules::on_is<PARAM_BE_on>);
#undef VUDA
#undef LEGACY
#undef EXCITER_HARMONIC
#undef HEAD
#undef HEADS
#undef PAGE
#undef SUBPAGE
#undef SWITCH
#undef METER
#undef SUB_FIELD
#undef BAND_FIELD
#undef COMPRESSOR_FIELD
#undef SUB_BASS_BANDS_FIELD

constexpr RowSpan kBassSpans[] = {{kOverviewRows, std::size(kOverviewRows)},
                                  {kBassEqRows, std::size(kBassEqRows)},
                                  {kVidodevezRows, std::size(kVidodevezRows)},
                                  {kVozaZiriRows, std::size(kVozaZiriRows)},
                                  {kVudadororezaRows, std::size(kVudadororezaRows)}};
static_assert(row_ids_unique(kBassSpans), "two bass rows declare one identifier");
static_assert(row_hears_unsaved(kBassSpans), "a Hear switch of the bass rows would be saved");
static_assert(row_keys_unique(kBassSpans), "two bass keys agree in their first 8 characters");
static_assert(row_saved_names_unique(kBassSpans), "two saved bass items share section and long name");

}  // namespace

const SectionTable kBassOverviewTable{"bass effects overview", kOverviewRowsWalked.data(),
                                      static_cast<int>(kOverviewRowsWalked.size())};
const SectionTable kBassEqTable{"bass EQ", kBassEqRowsWalked.data(), static_cast<int>(kBassEqRowsWalked.size())};
const SectionTable kVidodevezTable{"Vidodevez Eded", kVidodevezRowsWalked.data(),
                                   static_cast<int>(kVidodevezRowsWalked.size())};
const SectionTable kVozaZiriTable{"Voza Ziri", kVozaZiriRowsWalked.data(), static_cast<int>(kVozaZiriRowsWalked.size())};
const SectionTable kVudadororezaTable{"Vudadororeza and bass exciter", kVudadororezaRowsWalked.data(),
                                      static_cast<int>(kVudadororezaRowsWalked.size())};
const SectionTable* const kBassEffectsTables[5] = {&kBassOverviewTable, &kBassEqTable, &kVidodevezTable,
                                                   &kVozaZiriTable, &kVudadororezaTable};
