// The bass effects of the bass, highs and clipping builder as rows: the "Bass effects" page with
// its overview meters, the Bass EQ (main page and its levels, sound, silence and bands pages),
// Vidodevez Eded, Voza Ziri with the Sub Bass Boost, the deprecated Vudadororeza page with the
// legacy bass boost, and the bass exciter. Initial values come from the blocks' own records in the
// audio settings object (the Bass EQ section, the Vidodevez Eded and Vudadororeza records, the bass
// boost's, Voza Ziri's with its equalizer and compressor, the bass exciter's generator record).
#include "settings/declarations/engine_fields.h"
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

constexpr int kBands = MultibandSection::kBands;


template <auto... P>
constexpr EngineItemFn bass_band_field = record_field<settings_part<&AudioSubchainSettings::bassEq>,
&MultibandSection::bands, P...>;
template <auto... P>
constexpr EngineItemFn bass_compressor_field = record_field<settings_part<&AudioSubchainSettings::bassEq>,
&MultibandSection::compressors, P...>;
// The Sub Bass Boost's parametric band.
PeqSettings& sub_bass_bands(Common& c) { return *sub(c).vozaZiri.equalizer.peq.table; }
PublishedSequence* sub_bass_published(Common& c) { return &sub_bass_bands(c).sequence; }
template <auto... P>
constexpr EngineFieldFn sub_bass_bands_field = engine_field<pointee_of<settings_room, &AudioSubchainSettings::vozaZiri,
&AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::peq, &peq_data::table>, P...>;

// ---- the builder's context: the Bass EQ's band count N (bands) and matt mode M ----

constexpr uint32_t kMatt = 1u << 0;       // the matt mode M is not 0
constexpr uint32_t kFlatTops = 1u << 1;   // the Bass EQ's flat band tops switch is on

// Band k is a bass band: below the top band of the count.
constexpr bool bass_band(const BuildContext& c, int k, int) { return k < c.bands - 1; }
// Band k counts in matt mode: every band in use while M is set, the bass bands otherwise.
constexpr bool matt_band(const BuildContext& c, int k, int) { return c.Flag(kMatt) ? k < c.bands : k < c.bands - 1; }
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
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

// A dual meter on the level records of `name` (meter series of the engine's history).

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
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BASSEFFECTS, .labels = {"Bass"},
     .payload = {.level = 1, .title = "Bass effects"}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSHIGHS_ALL, .labels = {"Bass & Highs"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_AllBassHighs_Enabled, .key = "BHEnable",
     .name = "All bass/highs effects Enabled", .labels = {"All bass/highs effects|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.engineSettings.allBassHighsEnabled; }, .post = kPostNotSaved,
     .hook = all_bass_highs_declared, .hookModes = kDeclareOnly, .section = &kVozaZiriSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSTOLVENK, .labels = {"Settings"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSTOLVENK_GEN2, .labels = {"Vidodevez eded"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_TolvenkBass_PLACE_0, .labels = {"Place in chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_BASSTOLVENK,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kVidodevezMeter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 0, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kVidodevezMeter, false>(c, 0); },
     .post = kPostTrackBypass  },
    {.cls = RowClass::Heading, .id = ID_BIYF_MAIN_0, .labels = {"Voza Ziri (restores subharmonics)"},
     .payload = {.style = 1} ,  .section = &kVozaZiriSection},
    {.cls = RowClass::Heading, .id = ID_BIYF_PLACE_0, .labels = {"Place in chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_TB_AMP_0, .labels = {"Bass before/after"}, .payload = {.style = 1}  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_WB1,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kWide1Meter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kWide1Meter, false>(c, 0); },
     .post = kPostTrackBypass | kPostEnabledFollowsShown  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_WB2,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kWide2Meter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kWide2Meter, false>(c, 0); },
     .post = kPostTrackBypass | kPostEnabledFollowsShown  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_WB1_AA,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kWide1Meter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kWide1Meter, false>(c, 0); },
     .post = kPostTrackBypass | kPostHidden  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_WB2_AA,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kWide2Meter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kWide2Meter, false>(c, 0); },
     .post = kPostTrackBypass | kPostHidden  },
    {.cls = RowClass::Bool, .id = LOCK_BB_VISIBLE, .key = "", .name = "", .labels = {"|%s"},
     .payload = {.style = 0, .flag = false}, .post = kPostNotSaved, .hook = vudadororeza_lock_declared,
     .hookModes = kDeclareOnly, .section = &kBassBoostSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_GEN_0, .labels = {"Vudadororeza (adds upper harmonics, deprecated)"},
     .payload = {.style = 1} ,  .hook = vudadororeza_overview_shared<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_PLACE_0, .labels = {"Place in chain"}, .payload = {.style = 1} ,
      .hook = vudadororeza_overview_shared<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_AMP_0, .labels = {"Bass before/after"}, .payload = {.style = 1} ,
      .hook = vudadororeza_overview, .hookModes = kDeclareAnd34},
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_BB,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kBoostMeter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kBoostMeter, false>(c, 0); }, .post = kPostTrackBypass ,
      .hook = vudadororeza_overview_shared<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSEXITER, .labels = {"Bass Exciter"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BE_MAIN, .labels = {"Main settings"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER_0, .labels = {"Bass Clipper"}, .payload = {.style = 1} ,
      .section = &kBassClipperSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSCLIPPER_PLACE_0, .labels = {"Place in chain"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BC_RED_0, .labels = {"Bass reduction"}, .payload = {.style = 1}  },
    {.cls = RowClass::DisplayTwo, .id = OUTPUT_BASSCLIPPER,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kClipperMeter, true>(c, 0); },
         .meter = {1, -12, 0, 6, 1}, .meterMode = 0, .peakMode = 0 != 0, .color = 14, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kClipperMeter, false>(c, 0); }, .post = kPostTrackBypass  },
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
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::monitor>,
     .engineStep = 1, .post = kPostNotSaved, .webWidth = 35, .shownWhen = bass_eq_monitor_shown,
     .declareEnabled = bass_band, .enabledByContext = bass_band},
};
constexpr RowFamily kBassEqOverviewFamily = row_family(kBassEqOverview, kBands);

// Five items per band (the level rows the page lists).
constexpr SectionRow kBassEqLevels[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_threshold_band0, .key = "NCBThr%02d",
     .name = "Relative target band %d", .labels = {"Relative target|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 8192, .maximum = 131072, .resolution = 524288, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine, .engineAt = bass_band_field<&BandRecord::threshold>, .shownWhen = bass_eq_matt_shown,
     .declareEnabled = matt_band, .enabledByContext = matt_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_effect_strength_band0, .key = "NCBEf%02d",
     .name = "Effect strength band %d", .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::effectStrength>, .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_minimum_level_band0, .key = "NCBEMn%02d", .name = "Max cut band %d",
     .labels = {"Max cut|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -12, .maximum = 0, .resolution = 96}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::minimumLevel>,
     .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_maximum_level_band0, .key = "NCBEMx%02d",
     .name = "Max boost band %d", .labels = {"Max boost|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0, .maximum = 24, .resolution = 96}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::maximumLevel>,
     .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_amplification_out_band0, .key = "NCMAmO%02d",
     .name = "Output Level band %d", .labels = {"Band mix|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.5, .maximum = 2, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engineAt = bass_band_field<&BandRecord::amplification_out>,
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band,
     .hook = band_mix_declared, .hookModes = kDeclareAnd34, .enabledByContext = bass_band},
};
constexpr RowFamily kBassEqLevelsFamily = row_family(kBassEqLevels, kBands);

constexpr SectionRow kBassEqSound[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_channel_linking_band0, .key = "NCBhLi%02d",
     .name = "Channel linking band %d", .labels = {"Channel linking|%.1f dB", "Linking|%.1f dB", "Lnk|%.1f dB"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 32, .resolution = 100},
     .init = InitSource::Engine, .engineAt = bass_compressor_field<&Compressor2Settings::channel_linking>,
     .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band,
     .hook = high_special<kNone, 32.0f>, .hookModes = kDeclareOnly, .enabledByContext = bass_band},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_itu1770_bass_band0, .key = "NCB177%02d",
     .name = "ITU-BS.1770 band %d",
     .labels = {"ITU-BS.1770|%s", "ITU1770|%s"}, .fixedLabels = true, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engineAt = bass_band_field<&BandRecord::itu1770_bass>,
     .shownWhen = bass_eq_matt_shown, .declareEnabled = matt_band, .enabledByContext = matt_band},
};
constexpr RowFamily kBassEqSoundFamily = row_family(kBassEqSound, kBands);

constexpr SectionRow kBassEqSilence[] = {
    {.cls = RowClass::FloatDb, .id = PARAM_NCME_BASS_gate_threshold_hard_band0, .key = "NCBStp%d",
     .name = "Silence threshold band %d", .labels = {"Move to center for input below|%+.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = 0.015625, .maximum = 0.5, .resolution = 4}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::gateThresholdHardBand>,
     .engineStep = sizeof(float),
     .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .hook = low_special<kOff, 0.016f>,
     .hookModes = kDeclareOnly, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_gate_target_max_speed_db_per_second_band0, .key = "NCBTCS%d",
     .name = "Silence maximum move to target speed band %d", .labels = {"Reduce level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::gatePullSpeed>, .engineStep = sizeof(float),
     .shownWhen = bass_eq_silence_speed_shown, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_gate_recovery_max_speed_db_per_second_band0, .key = "NCBTCR%d",
     .name = "Silence maximum recovery speed band %d", .labels = {"Increase level by at most|%.1f dB/s"},
     .fixedLabels = true, .payload = {.decimals = 1, .minimum = 0, .maximum = 12, .resolution = 128},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::gateRecoverySpeed>, .engineStep = sizeof(float),
     .shownWhen = bass_eq_silence_speed_shown, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
};
constexpr RowFamily kBassEqSilenceFamily = row_family(kBassEqSilence, kBands);

constexpr SectionRow kBassEqBands[] = {
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_Freq_band0, .key = "NCBFrq%02d", .name = "Center frequency band %d",
     .labels = {"Frequency|%.0f Hz", "Freq|%.0f Hz"}, .fixedLabels = true,
     .payload = {.decimals = -1, .minimum = 0, .maximum = 24000, .resolution = 44100, .curve = -3},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::Freq_band>,
     .engineStep = sizeof(float),
     .webWidth = 120, .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .hook = included,
     .hookModes = kDeclareOnly, .enabledByContext = band_in_use},
    {.cls = RowClass::TextDisplay, .id = PARAM_NCME_BASS_Label_band0, .labels = {"%s|"}, .fixedLabels = true,
     .payload = {.textLength = 31, .text = "", .textType = 46}, .shownWhen = bass_eq_band_shown<0>,
     .declareEnabled = matt_band, .hook = frequency_text,
     .hookModes = kDeclareAndStore, .enabledByContext = matt_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_steepness_left_band1 - 1, .key = "NCBStL%02d",
     .name = "Steepness left band %d", .labels = {"Slope from {%d}|%%.0f dB/oct", "From {%d}|%%.0f dB/oct"},
     .firstK = 1, .labelBase = 0, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::perBand>,
     .engineStep = sizeof(float), .webWidth = 90,
     .shownWhen = bass_eq_band_shown<0>, .declareEnabled = band_in_use, .enabledByContext = band_in_use},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_steepness_right_band0, .key = "NCBStR%02d",
     .name = "Steepness right band %d", .labels = {"Slope to {%d}|%%.0f dB/oct", "To {%d}|%%.0f dB/oct"},
     .lastK = kBands - 2, .labelBase = 2, .payload = {.decimals = 0, .minimum = 3, .maximum = 48, .resolution = 256},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::perBand,
     kBands>, .engineStep = sizeof(float),
     .webWidth = 90, .shownWhen = bass_eq_band_shown<1>, .declareEnabled = bass_band, .enabledByContext = bass_band},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_wavessquaredvalue_band0, .key = "NCBFlV%02d",
     .name = "Flat band tops value band %d", .labels = {"Flat tops|%.0f%%"}, .fixedLabels = true,
     .payload = {.decimals = 0, .minimum = 0.5, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::wavessquaredvalue>, .engineStep = sizeof(float),
     .shownWhen = bass_eq_flat_top_shown, .declareEnabled = flat_top_in_use, .hook = copy_item_size<100>,
     .hookModes = kPasses34, .enabledByContext = flat_top_in_use},
};
constexpr RowFamily kBassEqBandsFamily = row_family(kBassEqBands, kBands);

constexpr SectionRow kBassEqRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BASS, .labels = {"Bass EQ"},
     .payload = {.level = 2, .title = "Bass EQ"} ,  .section = &kBassEqSection},
    {.cls = RowClass::Enum, .id = PARAM_NCME_BASS_after_mb1, .key = "NCMEAfte", .name = "After multiband",
     .labels = {"Location|%s"}, .payload = {.resolution = 20, .options = kBassEqPlaceOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::after_mb1>,
     .width = FieldWidth::Byte,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_BANDSETTINGS, .labels = {"Band settings"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_SPEEDETC, .labels = {"Responsiveness"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_MAIN, .labels = {"Main"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_on, .key = "NCBEnab", .name = "Enabled",
     .labels = {"Enable Bass EQ|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::on>},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_Hear, .key = "NCBHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 27>,
     .post = kPostHear},
    {.cls = RowClass::Enum, .id = PARAM_ncme_bass_mode_kelvor, .key = "NCBMatt", .name = "Matt mode",
     .labels = {"Mode|%s"}, .payload = {.resolution = 20, .options = kMattOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::bass_mode>,
     .width = FieldWidth::Byte,
     .hook = matt_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_SPEED, .labels = {"Response speed"}, .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_ReleaseMultiplier, .key = "NCBRelM", .name = "Adjust time",
     .labels = {"Adjustment time|%.1f sec"},
     .payload = {.decimals = -2, .minimum = 500, .maximum = 2500, .resolution = 25000, .curve = 2},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::ReleaseMultiplier>,
     .hook = display_scale<0.001f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_AttackMultiplier, .key = "NCBAttM", .name = "Relative kick time",
     .labels = {"Acceleration at sudden gain jumps|%c %.1f"},
     .payload = {.decimals = 1, .minimum = 0.1, .maximum = 2, .resolution = 1024, .curve = 2, .ratioSlider = true},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::AttackMultiplier>},
    {.cls = RowClass::Int, .id = PARAM_NCME_BASS_rms_size, .key = "NCBRMSS", .name = "RMS size (ms)",
     .labels = {"RMS size|%d ms"}, .payload = {.minimum = 0, .maximum = 40, .resolution = 500},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::rms_size>,
     .width = FieldWidth::Int32, .clamp = true},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_ABRUPT, .labels = {"Loud bands protection"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_sudden_jump_protection_on, .key = "NCBSJPO",
     .name = "Abrupt change protection", .labels = {"Reduce boost at sudden jumps (per band) above|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::sudden_jump_protection_on>},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_sudden_jump_level_boost, .key = "NCBSJLv",
     .name = "Abrupt change protection - Reduce effect",
     .labels = {"Reduce boost at sudden jumps (per band) above|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 6, .resolution = 96}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::sudden_jump_level_boost>},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_MISC, .labels = {"Median display"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_SPEECH, .labels = {"Speech"}, .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_voice_effect_allbands, .key = "NCBEVoic", .name = "Reduce on speech",
     .labels = {"Reduce Bass EQ for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::voice_effect_allbands>},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_NOFBANDS, .labels = {"Bands"}, .payload = {.style = 1}  },
    {.cls = RowClass::Enum, .id = PARAM_NCME_BASS_Bands, .key = "NCBBands", .name = "Number of bands",
     .labels = {"Bands|%s"}, .payload = {.resolution = 32, .options = kBassBandOptions, .optionCount = 4},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::Bands>,
     .hook = bass_bands_declared,
     .hookModes = kDeclareAnd34, .storedWhen = bass_eq_count_in_range},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_FLATNESS, .labels = {"Flat frequency response"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_flat_frequency_response, .key = "NCBFlat",
     .name = "Flat frequency response",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_wavessquared, .key = "NCBFlatTp", .name = "Flat band tops",
     .labels = {"Flat band tops|%s", "Flat tops|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::wavessquared>,
     .hook = flat_tops_declared, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_NCME_BASS_flat_frequency_response_new, .key = "NCBFlaN",
     .name = "Flat frequency response new",
     .labels = {"Flat frequency response|%.0f%%", "Flat freq response|%.0f%%", "Flat freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassEq,
     &MultibandSection::flat_frequency_response>, .declareEnabled = flat_tops_off, .enabledByContext = flat_tops_off},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_protect_weird_shapes, .key = "NCBFlatP",
     .name = "Flat band tops - Protect weird shapes", .labels = {"Protect|%s", "Prot|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::protect_weird_shapes>,
     .post = kPostNotInPresets | kPostNotSaved},
    {.cls = RowClass::Bool, .id = PARAM_NCME_BASS_HIDEMEDIAN, .key = "NCBHiMed", .name = "Hide median",
     .labels = {"Show median display|%s", "Hide|%s"}, .payload = {.style = 0, .flag = true}, .initValue = 0,
     .post = kPostNotInPresets | kPostNotSaved},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_COMPAT, .labels = {"Compatibility"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_BASSEQ_immediate_attack, .key = "NCBESRIA", .name = "Immediate attack",
     .labels = {"Legacy attack|%s"}, .payload = {.style = 0, .flag = true}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassEq, &MultibandSection::immediate_attack>, .deprecated = true,
     .hook = switch_loaded_at<false>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_OVERVIEW, .labels = {"Overview"}, .payload = {.style = 1}  },
    {.cls = RowClass::Family, .family = &kBassEqOverviewFamily},
    // Levels page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BASS_LEVELS, .labels = {"Levels"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_LEVELS, .labels = {"Levels"}, .payload = {.style = 8} ,
      .webThird = 54},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_BANDCONTROLS3, .labels = {"Levels"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_BANDCONTROLS, .labels = {"Band controls"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Family, .family = &kBassEqLevelsFamily},
    // Sound page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BASS_SOUND, .labels = {"Sound"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_STRENGTH, .labels = {"Strength"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_LIMITS, .labels = {"Limits"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_LINKING, .labels = {"Linking"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_ITU1770, .labels = {"Side chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_NCME_BASS_BANDMIX, .labels = {"Band mix"}, .payload = {.style = 1}  },
    // Its column count: 2 at the builder's layout width number (-1), 4 only above 1.
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_SOUND, .labels = {"Sound"}, .payload = {.style = 4} ,  .webThird = 54,
     .hook = restyle<2>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Family, .family = &kBassEqSoundFamily},
    // Silence page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BASS_GATE, .labels = {"Silence"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_GATE, .labels = {"Silence"}, .payload = {.style = 6} ,
      .webThird = 54, .hook = restyle<6>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Family, .family = &kBassEqSilenceFamily},
    // Bands page.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_NCME_BASS_BANDS, .labels = {"Bands"}, .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_MAIN_BANDS_DETAILS, .labels = {"Bands"}, .payload = {.style = 5}  },
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_MAIN_BANDS_DETAILS2, .labels = {"Band frequencies"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_MAIN_BANDS_DETAILS3, .labels = {"Band frequencies"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = PARAM_NCME_BASS_slope_left, .labels = {"Left slope"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = PARAM_NCME_BASS_slope_right, .labels = {"Right slope"}, .payload = {.style = 1}  },
    {.cls = RowClass::Family, .family = &kBassEqBandsFamily},
    {.cls = RowClass::Heading, .id = ID_NCME_BASS_MAIN_BANDS_GRAPH, .labels = {"Graph"}, .payload = {.style = 4}  },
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

constexpr SectionRow kVidodevezRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BASSTOLVENK, .labels = {"Vidodevez Eded"},
     .payload = {.level = 2, .title = "Vidodevez Eded"} ,  .section = &kVidodevezSection},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSTOLVENK_GEN, .labels = {"General"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_BassTolvenk_Enabled, .key = "BMEnable", .name = "Enabled",
     .labels = {"Vidodevez Eded|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::enabled>},
    {.cls = RowClass::Bool, .id = PARAM_BassTolvenk_Difference, .key = "BMDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::difference>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_BassTolvenk_Hear, .key = "BMHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 15>,
     .post = kPostHear},
    {.cls = RowClass::Heading, .id = ID_BM_PLACE, .labels = {"Place in chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::Enum, .id = PARAM_BassTolvenk_place, .key = "BMPlace", .name = "Place in chain",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kVidodevezPlaceOptions, .optionCount = 6},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vidodevezEded,
     &BassEffectSettings::place>, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSTOLVENK_AMP, .labels = {"Bass amplification"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_MAIN, .labels = {"Vidodevez Eded"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_MAIN_STRENGTH, .labels = {"Effect"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_MAIN_INPUT, .labels = {"Input lowpass filter"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_MAIN_OUTPUT, .labels = {"Output bandpass filter"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_IBFILTER, .labels = {"Harmonics levels"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BASSTOLVENK_INSANE_SETTINGS, .labels = {"Unwanted harmonics settings"},
     .payload = {.style = 1}  },
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_multiply_effect, .key = "BMMulE", .name = "Strength",
     .labels = {"Effect strength|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.125, .maximum = 1, .resolution = 10}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::multiply_effect>},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_even_min_amp, .key = "BMMulMiA", .name = "Min amplification",
     .labels = {"Minimum amplification|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 0.0625, .maximum = 1, .resolution = 96}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::even_min_amp>},
    {.cls = RowClass::FloatDb, .id = PARAM_BASSTOLVENK_even_max_amp, .key = "BMMulMaA", .name = "Max amplification",
     .labels = {"Maximum amplification|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 8, .resolution = 96}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::even_max_amp>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_lowpass_freq, .key = "BMILPF", .name = "Input lowpass frequency",
     .labels = {"Frequency|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::lowpass_freq>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_lowpass_slope, .key = "BMILPS", .name = "Input lowpass slope",
     .labels = {"Slope|%.1f dB/oct"}, .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::lowpass_slope>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_highpass_freq, .key = "BMOHPF",
     .name = "Output highpass frequency", .labels = {"Highpass frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 100, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_highpass_freq>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_highpass_slope, .key = "BMOHPS",
     .name = "Output highpass slope", .labels = {"Highpass slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_highpass_slope>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_lowpass_freq, .key = "BMOLPF",
     .name = "Output lowpass frequency", .labels = {"Lowpass frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 250, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_lowpass_freq>},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_output_lowpass_slope, .key = "BMOLPS",
     .name = "Output lowpass slope", .labels = {"Lowpass slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 32, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::output_lowpass_slope>},
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_CLEANUP, .labels = {"Harmonics filtering"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_remove_harmonics, .key = "BMClean", .name = "Remove harmonics",
     .labels = {"Cleanup unwanted harmonics|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vidodevezEded,
     &BassEffectSettings::remove_harmonics>, .hook = low_special<kNo, 0.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_BASSTOLVENK_remove_all_harmonics_offset, .key = "BMClOff",
     .name = "Maximum harmonic global offset", .labels = {"Offset|%.1f dB"},
     .payload = {.decimals = 1, .minimum = -12, .maximum = 12, .resolution = 64}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::remove_all_harmonics_offset>},
    {.cls = RowClass::Bool, .id = PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter, .key = "BMClFilt",
     .name = "Bypass remove harmonics artifacts",
     .labels = {"Bypass artifact cleanup filter (for testing only)|%s", "Bypass artifact cleanup filter|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded,
     &BassEffectSettings::bypass_artifact_cleanup_filter>,
     .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled},
    {.cls = RowClass::Heading, .id = ID_BASSTOLVENK_CLEANUP_MAXLEVELS, .labels = {"Harmonics maximum levels"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2, .key = "BMCl" "02",
     .name = "Maximum harmonic x" "2", .labels = {"Maximum level x" "2" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 2>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x4, .key = "BMCl" "04",
     .name = "Maximum harmonic x" "4", .labels = {"Maximum level x" "4" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 4>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x6, .key = "BMCl" "06",
     .name = "Maximum harmonic x" "6", .labels = {"Maximum level x" "6" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 6>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x8, .key = "BMCl" "08",
     .name = "Maximum harmonic x" "8", .labels = {"Maximum level x" "8" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 8>},
    {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x10, .key = "BMCl" "10",
     .name = "Maximum harmonic x" "10", .labels = {"Maximum level x" "10" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 10>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x12, .key = "BMCl" "12",
     .name = "Maximum harmonic x" "12", .labels = {"Maximum level x" "12" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 12>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x14, .key = "BMCl" "14",
     .name = "Maximum harmonic x" "14", .labels = {"Maximum level x" "14" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 14>},
     {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x16, .key = "BMCl" "16",
     .name = "Maximum harmonic x" "16", .labels = {"Maximum level x" "16" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 16>},
    {.cls = RowClass::Float, .id = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x18, .key = "BMCl" "18",
     .name = "Maximum harmonic x" "18", .labels = {"Maximum level x" "18" "|%.1f dB"}, .fixedLabels = true,
     .payload = {.decimals = 1, .minimum = -80, .maximum = 0, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vidodevezEded, &BassEffectSettings::harmonic_max_level, 18>},
};

// ---- Voza Ziri ----

const EnumOption kVozaPlaceOptions[] = {{0, "Before Multibands", "Before Multibands"},
                                        {1, "Between Multibands", "Between Multibands"},
                                        {2, "After Multibands", "After Multibands"}};

// One band of Voza Ziri: its switch, Difference, strength and shape (band 2 differs in its
// advanced heading and the upper slope's maximum).

// The Sub Bass Boost compressor's fields: its band record and its own record.

constexpr SectionRow kVozaZiriRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BIYF, .labels = {"Voza Ziri"},
     .payload = {.level = 2, .title = "Voza Ziri"} ,  .section = &kVozaZiriSection},
    {.cls = RowClass::Heading, .id = ID_ALLBASSHIGHS_MAIN4, .labels = {"Bass & Highs"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BIYF_MAIN, .labels = {"General"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_biyf_on, .key = "BiyfOn12", .name = "Enabled", .labels = {"Voza Ziri|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::on>},
    {.cls = RowClass::Bool, .id = PARAM_biyf_hear, .key = "BiyfHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 30>,
     .post = kPostHear},
    {.cls = RowClass::Heading, .id = ID_BIYF_PLACE, .labels = {"Place in chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::Enum, .id = PARAM_biyf_before_mb, .key = "BiyfBefM", .name = "Before Multibands",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kVozaPlaceOptions, .optionCount = 3},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::location>, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_BIYF_HPF, .labels = {"Filter input"}, .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_biyf_relative_non_phase_linear_hpf_frequency, .key = "BiyfHPF",
     .name = "Non-phase linear relative highpass filter frequency",
     .labels = {"Relative highpass filter frequency|%.0f%%", "Relative HPF frequency|%.0f%%", "Rel HPF freq|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::relative_hpf_frequency>},
    {.cls = RowClass::Heading, .id = ID_BIYF_HPF_COMPATIBILITY, .labels = {"Compatibility"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_biyf_compatibility_legacy_incoming_copy, .key = "BiyfLega",
     .name = "Legacy incoming_copy", .labels = {"Legacy level calculation (bad!)|%s", "Legacy (bad!)|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::legacy_incoming_copy>,
     .deprecated = true, .hook = switch_loaded_at<true>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_biyf_SPEECH, .labels = {"Speech"}, .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_BIYF_voice_effect, .key = "BiyfVoic", .name = "Reduce on speech",
     .labels = {"Reduce Voza Ziri for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::voice_effect>},
    {.cls = RowClass::Heading, .id = ID_OPEN_BIYF_1, .labels = {"Voza Ziri 1"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BIYF_2, .labels = {"Voza Ziri 2"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BIYF_BANDS, .labels = {"Voza Ziri bands"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BIYF_BANDS_MAIN, .labels = {"Main"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BIYF_INSANE_SETTINGS, .labels = {"More Voza Ziri settings"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BIYF1_MAIN, .labels = {"Band " "1"}, .payload = {.style = 1}  },
     {.cls = RowClass::Bool, .id = PARAM_biyf1_on, .key = "BiyfOn", .name = "Enabled " "1",
     .labels = {"Band " "1" "|%s", "1" "|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::on>}, {.cls = RowClass::Bool, .id = PARAM_biyf1_diff, .key = "Biyf" "Diff",
     .name = "Difference " "1", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::diff>, .post = kPostNotSaved},
     {.cls = RowClass::Float, .id = PARAM_biyf1_volume, .key = "Biyf" "Vol", .name = "Volume " "1",
     .labels = {"Strength|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 32},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::volume>,
     .hook = quick_scaled<PARAM_QUICK_BIYF>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Heading,
     .id = ID_BIYF1_INTERNAL, .labels = {"Advanced"}, .payload = {.style = 1}  }, {.cls = RowClass::Float,
     .id = PARAM_biyf1_lowpass_freq, .key = "Biyf" "LPF", .name = "Peak frequency " "1",
     .labels = { "Peak frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 20, .maximum = 150, .resolution = 24000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::lowpass_freq>}, {.cls = RowClass::Float, .id = PARAM_biyf1_lpf_pre_filter,
     .key = "Biyf" "LPPF", .name = "Look at frequencies upto " "1", .labels = { "Look at frequencies up to|%.1f Hz"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 10, .resolution = 128}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::lpf_pre_filter>, .hook = scaled_by<PARAM_biyf1_lowpass_freq>,
     .hookModes = kDeclareAnd34}, {.cls = RowClass::Float, .id = PARAM_biyf1_drop_per_oct, .key = "Biyf" "LPDP",
     .name = "Upper slope per octave " "1", .labels = { "Upper slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 12, .maximum = 64, .resolution = 256}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::drop_per_oct>}, {.cls = RowClass::Float, .id = PARAM_biyf1_drop_steepness,
     .key = "Biyf" "DStp", .name = "Downward drop steepness " "1",
     .labels = { "Drop steepness (relative to 300%%/oct)|%.0f%%", "Drop steepness|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::drop_steepness>, .webWidth = 50},
     {.cls = RowClass::Float, .id = PARAM_biyf1_prering_clip_level, .key = "Biyf" "PCL",
     .name = "Pre-ringing filter level " "1", .labels = { "Pre-ringing filter level|%.0f%%", "Pre-ringing|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 8, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band1_settings, &BassInYourFaceBandSettings::prering_clip_level>,
     .webWidth = 50}, {.cls = RowClass::Float, .id = PARAM_biyf1_voice_start_freq, .key = "Biyf" "VSF",
     .name = "Voice start freq " "1",
     .labels = { "Assume voices are above|%.0f Hz", "Voices are above|%.0f Hz", "Voices above|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 50, .maximum = 300, .resolution = 24000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::voice_start_freq>, .webWidth = 50}, {.cls = RowClass::Float,
     .id = PARAM_biyf1_lows_vs_voice_multiplier, .key = "Biyf" "LVM", .name = "Allow voice rumble " "1",
     .labels = { "Allowed voice rumble|x%.1f", "Voices rumble|x%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 128}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band1_settings,
     &BassInYourFaceBandSettings::lows_vs_voice_multiplier>, .webWidth = 50},
    {.cls = RowClass::Heading, .id = ID_BIYF2_MAIN, .labels = {"Band " "2"}, .payload = {.style = 1}  },
     {.cls = RowClass::Bool, .id = PARAM_biyf2_on, .key = "Biy2On", .name = "Enabled " "2",
     .labels = {"Band " "2" "|%s", "2" "|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::on>}, {.cls = RowClass::Bool, .id = PARAM_biyf2_diff, .key = "Biy2" "Diff",
     .name = "Difference " "2", .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::diff>, .post = kPostNotSaved},
     {.cls = RowClass::Float, .id = PARAM_biyf2_volume, .key = "Biy2" "Vol", .name = "Volume " "2",
     .labels = {"Strength|%.1f"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 4, .resolution = 32},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::volume>,
     .hook = quick_scaled<PARAM_QUICK_BIYF>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Heading,
     .id = ID_BIYF2_INTERNAL, .labels = {"Advanced band controls"}, .payload = {.style = 1}  }, {.cls = RowClass::Float,
     .id = PARAM_biyf2_lowpass_freq, .key = "Biy2" "LPF", .name = "Peak frequency " "2",
     .labels = { "Peak frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 20, .maximum = 150, .resolution = 24000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::lowpass_freq>}, {.cls = RowClass::Float, .id = PARAM_biyf2_lpf_pre_filter,
     .key = "Biy2" "LPPF", .name = "Look at frequencies upto " "2", .labels = { "Look at frequencies up to|%.1f Hz"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 10, .resolution = 128}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::lpf_pre_filter>, .hook = scaled_by<PARAM_biyf2_lowpass_freq>,
     .hookModes = kDeclareAnd34}, {.cls = RowClass::Float, .id = PARAM_biyf2_drop_per_oct, .key = "Biy2" "LPDP",
     .name = "Upper slope per octave " "2", .labels = { "Upper slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 12, .maximum = 96, .resolution = 256}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::drop_per_oct>}, {.cls = RowClass::Float, .id = PARAM_biyf2_drop_steepness,
     .key = "Biy2" "DStp", .name = "Downward drop steepness " "2",
     .labels = { "Drop steepness (relative to 300%%/oct)|%.0f%%", "Drop steepness|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 5, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::drop_steepness>, .webWidth = 50},
     {.cls = RowClass::Float, .id = PARAM_biyf2_prering_clip_level, .key = "Biy2" "PCL",
     .name = "Pre-ringing filter level " "2", .labels = { "Pre-ringing filter level|%.0f%%", "Pre-ringing|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 8, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::band2_settings, &BassInYourFaceBandSettings::prering_clip_level>,
     .webWidth = 50}, {.cls = RowClass::Float, .id = PARAM_biyf2_voice_start_freq, .key = "Biy2" "VSF",
     .name = "Voice start freq " "2",
     .labels = { "Assume voices are above|%.0f Hz", "Voices are above|%.0f Hz", "Voices above|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 50, .maximum = 300, .resolution = 24000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::voice_start_freq>, .webWidth = 50}, {.cls = RowClass::Float,
     .id = PARAM_biyf2_lows_vs_voice_multiplier, .key = "Biy2" "LVM", .name = "Allow voice rumble " "2",
     .labels = { "Allowed voice rumble|x%.1f", "Voices rumble|x%.1f"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 5, .resolution = 128}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::band2_settings,
     &BassInYourFaceBandSettings::lows_vs_voice_multiplier>, .webWidth = 50},
    // Sub Bass Boost.
    {.cls = RowClass::Heading, .id = ID_BIYF_EQ_MAIN2, .labels = {"Sub Bass Boost"}, .payload = {.style = 1}  },
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BIYF_EQ, .labels = {"Sub Bass Boost"}, .payload = {.level = 3}},
    {.cls = RowClass::Peq, .id = PARAM_biyf_equalizer_peq, .key = "BEqPeq", .name = "PEQ", .labels = {"PEQ|"},
     .payload = {.curveMode = 0}, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::equalizer, &EqualizerSettings::peq>, .post = kPostTrackBypass},
    {.cls = RowClass::Heading, .id = ID_BIYF_EQ_MAIN, .labels = {"Equalizer"}, .payload = {.style = 4}  },
    {.cls = RowClass::Bool, .id = PARAM_biyf_equalizer_on, .key = "BEqOn", .name = "Sub Bass Boost Enabled",
     .labels = {"Sub Bass Boost|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizer,
     &EqualizerSettings::on>},
    {.cls = RowClass::Enum, .id = PARAM_BIYF_EQ_PEQ_on, .key = "BEqPOn", .name = "Use parametric equalizer",
     .labels = {"Parametric EQ|%s"}, .payload = {.resolution = 10, .options = kParametricOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = sub_bass_bands_field<&PeqSettings::mode>,
     .hook = sub_bass_parametric_declared,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    {.cls = RowClass::Bool, .id = PARAM_biyf_equalizer_diff, .key = "BiDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizer,
     &EqualizerSettings::difference>, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_biyf_equalizer_hear, .key = "BEqHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 32>,
     .post = kPostHear, .hook = copy_item_size<400, 400>, .hookModes = kPasses34},
    {.cls = RowClass::Heading, .id = ID_BIYF_EQ_PEQ, .labels = {"Parametric equalizer"}, .payload = {.style = 2} ,
      .hook = sub_bass_parametric_enabled, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BIYF_EQ_PEQ_Frequency_0, .key = "BStPFrq1",
     .name = "Parametric equalizer frequency 1", .labels = {"Frequency|%.0f Hz"},
     .payload = {.decimals = -1, .minimum = 10, .maximum = 1000, .resolution = 100000, .curve = 2},
     .init = InitSource::Engine, .engine = sub_bass_bands_field<&PeqSettings::frequencies>,
     .hook = sub_bass_parametric_enabled,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    {.cls = RowClass::Float, .id = PARAM_BIYF_EQ_PEQ_Q_0, .key = "BStPQ1", .name = "Parametric equalizer Q 1",
     .labels = {"Q|%.2f"}, .payload = {.decimals = 2, .minimum = 1, .maximum = 12, .resolution = 100, .curve = 2},
     .init = InitSource::Engine, .engine = sub_bass_bands_field<&PeqSettings::q>, .hook = sub_bass_parametric_enabled,
     .hookModes = kDeclareAnd34, .published = sub_bass_published},
    {.cls = RowClass::Heading, .id = ID_BIYF_EQ_COMPRESSOR_OUTPUT, .labels = {"Effect"}, .payload = {.style = 2}  },
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_biyfEqualizer_effectStrength, .key = "BeqStre",
     .name = "Compressor Effect strength", .labels = {"Effect strength|%.1f dB (%.0f %%)"},
     .payload = {.decimals = 1, .minimum = 1, .maximum = 4, .resolution = 32, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizerStrength>,
     .hook = quick_scaled<PARAM_QUICK_BIYF>,
     .hookModes = kDeclareAnd34},
    {.cls = RowClass::DisplayTwo, .id = ID_BIYF_CompressorEffect,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kSubBassEffectMeter, true>(c, 0); },
         .meter = {0, 0, 0, -1, -1}, .meterMode = 1, .peakMode = 1 != 0, .color = 12, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kSubBassEffectMeter, false>(c, 0); },
     .post = kPostTrackBypass  },
    {.cls = RowClass::Float, .id = PARAM_biyf_biyfEqualizer_reduction, .key = "BEqDrop",
     .name = "Minimum remaining level", .labels = {"Reduce boost for already loud bass|%.0f %%", "Not if loud|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::equalizerReduction>,
     .hook = both_specials<kOff, 0.0f, kMax, 1.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_BIYF_EQ_COMPRESSOR2, .labels = {"Loudness detection"},
     .payload = {.style = 2}  },
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_Singleband_threshold, .key = "BICThre", .name = "Threshold",
     .labels = {"Threshold|%.1f dB"},
     .payload = {.decimals = 1, .minimum = 1024, .maximum = 65536, .resolution = 524288, .curve = 5,
         .reference = 32768},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand,
     &BandRecord::threshold>},
    {.cls = RowClass::FloatDb, .id = PARAM_biyf_Singleband_clip, .key = "BICLim", .name = "Limit level",
     .labels = {"Limiter|%+.1f dB"},
     .payload = {.decimals = 1, .minimum = 4096, .maximum = 262144, .resolution = 33554432, .curve = 5,
                 .reference = 32768},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::clip>, .hook = high_special<kOff, 2050000.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_downspeed, .key = "BICDwn",
     .name = "Attack (time to drop 86%% in ms)", .labels = {"Attack time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0.5, .maximum = 5000, .resolution = 10000, .curve = 3},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::downspeed>, .hook = display_scale<0.25f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_upspeed, .key = "BICUps",
     .name = "Release (time to rise 10 dB in ms)", .labels = {"Release time|%.1f$ ms"},
     .payload = {.decimals = 0x12000000 - 1, .minimum = 0.3125, .maximum = 5000, .resolution = 1000000, .curve = 8},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::upspeed>, .hook = display_scale<0.4f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::FloatRev, .id = PARAM_biyf_Singleband_ratio, .key = "BICRat", .name = "Ratio",
     .labels = {"Ratio|%.1f$ : 1"},
     .payload = {.decimals = 0x11000000, .minimum = 1, .maximum = 1000, .resolution = 10000, .curve = 5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vozaZiri,
     &AudioSubchainSettings::VozaZiri::compressorBand, &BandRecord::ratio>, .hook = high_special<kInfinite, 1000.0f>,
     .hookModes = kDeclareOnly},
    {.cls = RowClass::Bool, .id = PARAM_biyf_Singleband_itu1770_bass, .key = "BIC1770", .name = "ITU-BS.1770 Bass",
     .labels = {"ITU-BS.1770|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressorBand,
     &BandRecord::itu1770_bass>, .hook = switch_loaded_at<false>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Float, .id = PARAM_biyf_Singleband_release_hold, .key = "BICRHold", .name = "Release hold speed",
     .labels = {"Release hold|%.0f ms"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 2500, .resolution = 1},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vozaZiri, &AudioSubchainSettings::VozaZiri::compressor,
     &Compressor2Settings::release_hold>, .hook = low_special<kOff, 0.0f>, .hookModes = kDeclareOnly},
    {.cls = RowClass::DisplayTwo, .id = ID_BIYF_Singleband_OutBar,
     .payload = {.second = [](Common& c) -> void* { return meter_record<kSubBassMeter, true>(c, 0); },
         .meter = {1, -24, 0, 6, 1}, .meterMode = 0, .peakMode = 0 != 0, .color = 19, .shortText = "", .extra = 4},
     .engine = [](Common& c) -> void* { return meter_record<kSubBassMeter, false>(c, 0); }, .post = kPostTrackBypass ,
      .hook = sub_bass_change_report, .hookModes = kPasses34},
};

// ---- Vudadororeza and the bass exciter ----

const EnumOption kBoostPlaceOptions[] = {{1, "Between Multibands", "Between Multibands"},
                                         {2, "After Multibands", "After Multibands"}};
const EnumOption kExciterQualityOptions[] = {
    {1, "High", "High (100%)"}, {2, "Medium", "Medium (50%)"}, {3, "Low", "Low (33%)"},
    {4, "Very low", "Very low (25%)"}};

// A setting of the current Vudadororeza (enabled while the legacy mode is off) and of the legacy
// bass boost (enabled while it is on).

// The exciter's harmonic h (2 or 3): heading, volume, three excitation points with their
// multipliers, the end frequency and the phase. In the generator's record the levels and the
// breakpoints interleave the two harmonics (k = h - 2).

constexpr SectionRow kVudadororezaRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BASSBOOST, .labels = {"Vudadororeza"},
     .payload = {.level = 2, .title = "Vudadororeza"} ,  .deprecated = true, .hook = bass_boost_page_marked,
     .hookModes = kPasses34, .section = &kBassBoostSection},
    {.cls = RowClass::Heading, .id = ID_ALLBASSHIGHS_MAIN3, .labels = {"Bass & Highs"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_GEN, .labels = {"General"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_BassBoost_Enabled, .key = "BbEnable", .name = "Enabled",
     .labels = {"Veze Vode|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::enabled>},
    {.cls = RowClass::Bool, .id = PARAM_BassBoost_Difference, .key = "BbDiff", .name = "Difference",
     .labels = {"Difference|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::difference>,
     .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Bool, .id = PARAM_BassBoost_Hear, .key = "BbHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 46>,
     .post = kPostHear},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_PLACE, .labels = {"Place in chain"}, .payload = {.style = 1}  },
    {.cls = RowClass::Enum, .id = PARAM_bassboost_before_mb, .key = "BbBefM", .name = "Location",
     .labels = {"Location|%s"}, .payload = {.resolution = 16, .options = kBoostPlaceOptions, .optionCount = 2},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassBoost,
     &BassBoostSettings::location>, .post = kPostEnabledFollowsShown},
    {.cls = RowClass::Heading, .id = ID_OPEN_VUDADOROREZA_BETWEEN_MBS, .labels = {"BS"}, .payload = {.style = 1} ,
      .hook = boost_place_heading<1>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_VUDADOROREZA_AFTER_MBS, .labels = {"BS"}, .payload = {.style = 1} ,
      .hook = boost_place_heading<2>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_BASS_BOOST_LEGACY, .labels = {"Compatibility"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_VUDADOROREZA_on, .key = "TardEnab", .name = "Legacy Bass Boost mode",
     .labels = {"Use legacy mode (Bass Boost)|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::on>,
     .hook = switch_loaded_at<true>, .hookModes = kDeclareOnly},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_AMP, .labels = {"Bass amplification"}, .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_NCME_VUDADOROREZA_MAIN, .labels = {"Effect"}, .payload = {.style = 1} ,
      .section = &kVudadororezaSection},
    {.cls = RowClass::Heading, .id = ID_VUDADOROREZA_FREQUENCIES, .labels = {"Frequency ranges"},
     .payload = {.style = 1}  },
    {.cls = RowClass::FloatDb, .id = PARAM_VUDADOROREZA_multiply_effect, .key = "BASTMulE", .name = "Strength",
     .labels = {"Strength|%+.2f dB"}, .payload = {.decimals = 2, .minimum = 0.0625, .maximum = 1, .resolution = 10},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vudadororeza,
     &BassEffectSettings::multiply_effect>, .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_headroom, .key = "TardHead", .name = "Headroom",
     .labels = {"Softness|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0.4, .maximum = 10, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vudadororeza,
     &BassEffectSettings::headroom>, .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lookahead, .key = "TardLook", .name = "Lookahead",
     .labels = {"Lookahead|%.1f ms"}, .payload = {.decimals = 1, .minimum = 0, .maximum = 50, .resolution = 1000},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::vudadororeza,
     &BassEffectSettings::lookahead>, .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lowpass_freq, .key = "TardILPF",
     .name = "Input lowpass frequency", .labels = {"Input lowpass frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 200, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::lowpass_freq>,
     .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_lowpass_slope, .key = "TardILPS", .name = "Input lowpass slope",
     .labels = {"Input lowpass slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 64, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::lowpass_slope>,
     .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_output_lowpass_freq, .key = "TardOLPF",
     .name = "Output lowpass frequency", .labels = {"Output lowpass frequency|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 250, .resolution = 1000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::output_lowpass_freq>,
     .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_VUDADOROREZA_output_lowpass_slope, .key = "TardOLPS",
     .name = "Output lowpass slope", .labels = {"Output lowpass slope|%.1f dB/oct"},
     .payload = {.decimals = 1, .minimum = 6, .maximum = 64, .resolution = 100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::vudadororeza, &BassEffectSettings::output_lowpass_slope>,
     .hook = legacy_mode_enabled<false>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_STRENGTH, .labels = {"Strength"}, .payload = {.style = 1} ,
      .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34, .section = &kBassBoostSection},
    {.cls = RowClass::FloatDb, .id = PARAM_BassBoost_Drive, .key = "BbDrive", .name = "Drive",
     .labels = {"Drive (higher -> lower output)|%.1f dB (%3.f%%)", "Drive|%.1f dB (%3.f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 16, .resolution = 100, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::drive>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_Strength2, .key = "BbStren", .name = "Strength",
     .labels = {"Strength|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 3, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::strength>,
     .hook = legacy_strength_declared<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_FREQS, .labels = {"Frequencies"}, .payload = {.style = 1} ,
      .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_Freq1, .key = "BbFrq1",
     .name = "Start lowpass frequency of input filter", .labels = {"Maximum boost from 0 up to|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::input_start>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_Freq2, .key = "BbFrq2",
     .name = "End lowpass frequency of input filter", .labels = {"Then dropping to no boost at|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::input_end>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_HarmonicsFreq1, .key = "BbHFrq1",
     .name = "Start lowpass frequency of output filter", .labels = {"Allow harmonics from 0 up to|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::harmonics_start>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_HarmonicsFreq2, .key = "BbHFrq2",
     .name = "End lowpass frequency of output filter", .labels = {"Then drop to no harmonics at|%4.f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 44100}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::harmonics_end>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Heading, .id = ID_OPEN_BB_BEHAVIOR, .labels = {"Behavior"}, .payload = {.style = 1} ,
      .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_BassBoost_ClipLevelIsRelative, .key = "BbClpRel",
     .name = "Clip level is relative to estimated maximum level",
     .labels = {"Relative to automatically detected peak level|%s", "Relative|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::clip_relative>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Float, .id = PARAM_BassBoost_ClipLevel, .key = "BbClp", .name = "Clip level",
     .labels = {"Maximum bass peak level|%3.f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 2.5, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassBoost,
     &BassBoostSettings::clip_factor>, .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    {.cls = RowClass::Bool, .id = PARAM_BassBoost_PreserveLouderPeaks, .key = "BbPreLou",
     .name = "Preserve louder peaks",
     .labels = {"Preserve louder peaks if needed to preserve bass volume|%s", "Preserve louder|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassBoost, &BassBoostSettings::preserve_louder_peaks>,
     .hook = legacy_mode_enabled<true>, .hookModes = kDeclareAnd34},
    // The bass exciter.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_BE, .labels = {"Bass Exciter"},
     .payload = {.level = 2, .title = "Bass Exciter"} ,  .section = &kBassExciterSection},
    {.cls = RowClass::Heading, .id = ID_BE_MAIN, .labels = {"Effect"}, .payload = {.style = 1}  },
    {.cls = RowClass::Bool, .id = PARAM_BE_on, .key = "BEOn", .name = "Bass Exciter On", .labels = {"Bass Exciter|%s"},
     .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::on>},
    {.cls = RowClass::Bool, .id = PARAM_BE_diff, .key = "BEDiff", .name = "Difference", .labels = {"Difference|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::difference,
     &decltype(AudioSubchainSettings::difference)::bassExciter>,
     .post = kPostEnabledFollowsShown, .webWidth = 50},
    {.cls = RowClass::Bool, .id = PARAM_BE_hear, .key = "BEHear", .name = "Hear", .labels = {"Hear|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::singleChoice, &SingleChoiceFlags::flags, 55>,
     .post = kPostHear, .webWidth = 50},
    {.cls = RowClass::Float, .id = PARAM_BE_volume, .key = "BEVol", .name = "Effect strength",
     .labels = {"Effect strength|%.0f%%", "Strength|%.0f%%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::volume>},
    {.cls = RowClass::Bool, .id = PARAM_exciter_swap_channels, .key = "BEXSwp", .name = "Swap channels",
     .labels = {"Swap channels|%s"}, .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::extra, &AudioSubchainExtra::exciter_swap_channels>},
    {.cls = RowClass::Enum, .id = PARAM_exciter_extreme_quality, .key = "BEXXQ", .name = "Extreme quality",
     .labels = {"Quality|%s"}, .payload = {.resolution = 16, .options = kExciterQualityOptions, .optionCount = 4},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::quality>},
    {.cls = RowClass::Float, .id = PARAM_BE_start_at_freq_2, .key = "BEEF", .name = "Maximum working above",
     .labels = {"Generate bass above|%.0f Hz"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 48000}, .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::start_at_freq_2>},
    {.cls = RowClass::Float, .id = PARAM_BE_start_at_freq_1, .key = "BESF", .name = "Slope up to",
     .labels = {"Slope up to|%.0f Hz"}, .payload = {.decimals = 0, .minimum = 0, .maximum = 1000, .resolution = 48000},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::start_at_freq_1>},
    {.cls = RowClass::Heading, .id = ID_OPEN_BE_SPEECH, .labels = {"Speech detection"}, .payload = {.style = 1}  },
    {.cls = RowClass::Float, .id = PARAM_BE_voice_effect, .key = "BEVoic", .name = "Reduce on speech",
     .labels = {"Reduce Bass Exciter for speech by|%.0f %%"},
     .payload = {.decimals = 0, .minimum = 0, .maximum = 1, .resolution = 1, .multiplier = 100},
     .init = InitSource::Engine,
     .engine = settings_field<&AudioSubchainSettings::bassExciter, &HighInYourFaceSettings::voice_effect>},
    {.cls = RowClass::Heading, .id = ID_OPEN_BE_INSANE_SETTINGS, .labels = {"Advanced settings"},
     .payload = {.style = 1}  },
    {.cls = RowClass::Heading, .id = ID_BE_MAIN_EXCITER_2, .labels = {"2nd Harmonic"}, .payload = {.style = 1}  },
     {.cls = RowClass::FloatDb, .id = PARAM_exciter_volume_2, .key = "BEyXV" "2", .name = "Volume " "2",
     .labels = {"Volume|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_shape_weights>, .hook = harmonic_volume_declared, .hookModes = kDeclareAnd34},
     {.cls = RowClass::Float, .id = PARAM_exciter_original_start_freq_2, .key = "BEyXOSF" "2",
     .name = "Original excited start frequency " "2", .labels = {"Up to|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 8 + 0>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_start_2, .key = "BEyXOSM" "2", .name = "Original excited start multiplier " "2",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 0 + 0>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_2>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_mid1_freq_2, .key = "BEyXO1F" "2", .name = "Original excited mix1 frequency " "2",
     .labels = {"Above|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 10 + 0>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_mid1_2, .key = "BEyXO1M" "2", .name = "Original excited mix1 multiplier " "2",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 2 + 0>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_2>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_mid2_freq_2, .key = "BEyXO2F" "2", .name = "Original excited mix2 frequency " "2",
     .labels = {"Above|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 12 + 0>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_mid2_2, .key = "BEyXO2M" "2", .name = "Original excited mix2 multiplier " "2",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 4 + 0>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_2>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_end_freq_2, .key = "BEyXOEF" "2", .name = "Original excited end frequency " "2",
     .labels = {"Stop at|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_limits>, .webWidth = 50}, {.cls = RowClass::Float,
     .id = PARAM_exciter_invert_phase_2, .key = "bEyXInv" "2", .name = "Invert phase " "2",
     .labels = {"Phase shift|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = -1, .maximum = 1, .resolution = 2, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::octave_phase>},
    {.cls = RowClass::Heading, .id = ID_BE_MAIN_EXCITER_3, .labels = {"3rd Harmonic"}, .payload = {.style = 1}  },
     {.cls = RowClass::FloatDb, .id = PARAM_exciter_volume_3, .key = "BEyXV" "3", .name = "Volume " "3",
     .labels = {"Volume|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_shape_weights, 1>, .hook = harmonic_volume_declared, .hookModes = kDeclareAnd34},
     {.cls = RowClass::Float, .id = PARAM_exciter_original_start_freq_3, .key = "BEyXOSF" "3",
     .name = "Original excited start frequency " "3", .labels = {"Up to|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 8 + 1>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_start_3, .key = "BEyXOSM" "3", .name = "Original excited start multiplier " "3",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 0 + 1>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_3>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_mid1_freq_3, .key = "BEyXO1F" "3", .name = "Original excited mix1 frequency " "3",
     .labels = {"Above|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 10 + 1>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_mid1_3, .key = "BEyXO1M" "3", .name = "Original excited mix1 multiplier " "3",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 2 + 1>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_3>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_mid2_freq_3, .key = "BEyXO2F" "3", .name = "Original excited mix2 frequency " "3",
     .labels = {"Above|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 12 + 1>, .webWidth = 50}, {.cls = RowClass::FloatDb,
     .id = PARAM_exciter_original_mul_mid2_3, .key = "BEyXO2M" "3", .name = "Original excited mix2 multiplier " "3",
     .labels = {"Effect strength|%+.1f dB (%.0f%%)"},
     .payload = {.decimals = 1, .minimum = 0, .maximum = 1, .resolution = 10, .multiplier = 100},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_curve, 4 + 1>, .webWidth = 50,
     .hook = harmonic_multiplier_declared<PARAM_exciter_volume_3>, .hookModes = kDeclareAnd34}, {.cls = RowClass::Float,
     .id = PARAM_exciter_original_end_freq_3, .key = "BEyXOEF" "3", .name = "Original excited end frequency " "3",
     .labels = {"Stop at|%.0f Hz"},
     .payload = {.decimals = 0x12000000, .minimum = 0, .maximum = 10000, .resolution = 96000, .curve = 2.5},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::bass_limits, 1>, .webWidth = 50}, {.cls = RowClass::Float,
     .id = PARAM_exciter_invert_phase_3, .key = "bEyXInv" "3", .name = "Invert phase " "3",
     .labels = {"Phase shift|%+4.f deg"},
     .payload = {.decimals = 0, .minimum = -1, .maximum = 1, .resolution = 2, .multiplier = 180},
     .init = InitSource::Engine, .engine = settings_field<&AudioSubchainSettings::bassExciter,
     &HighInYourFaceSettings::third_phase>},
};
// ---- the passes' shown conditions (rows the tables do not name keep the table's default) ----
const PassRule kOverviewRules[] = {
    {.id = PARAM_AllBassHighs_Enabled, .shown = all_bass_highs_shown},
    {.id = ID_OPEN_BASSTOLVENK, .shown = front_rules::shown_is<PARAM_BassTolvenk_Enabled>},
    {.id = ID_OPEN_BASSTOLVENK_GEN2, .shown = front_rules::shown_is<PARAM_BassTolvenk_Enabled>},
    {.id = ID_TolvenkBass_PLACE_0, .shown = front_rules::on_is<PARAM_BassTolvenk_Enabled>},
    {.id = OUTPUT_BASSTOLVENK, .shown = front_rules::on_is<PARAM_BassTolvenk_Enabled>},
    {.id = ID_BIYF_MAIN_0, .shown = front_rules::shown_is<PARAM_biyf_on>},
    {.id = ID_BIYF_PLACE_0, .shown = front_rules::on_is<PARAM_biyf_on>},
    {.id = ID_OPEN_TB_AMP_0, .shown = front_rules::on_is<PARAM_biyf_on>},
    {.id = OUTPUT_WB1, .shown = front_rules::on_is<PARAM_biyf1_on>},
    {.id = OUTPUT_WB2, .shown = front_rules::on_is<PARAM_biyf2_on>},
    {.id = OUTPUT_WB1_AA, .shown = front_rules::on_is<PARAM_biyf1_on>},
    {.id = OUTPUT_WB2_AA, .shown = front_rules::on_is<PARAM_biyf2_on>},
    {.id = LOCK_BB_VISIBLE, .shown = p_never},
    {.id = ID_OPEN_BB_GEN_0, .shown = front_rules::shown_is<PARAM_BassBoost_Enabled>},
    {.id = ID_OPEN_BB_PLACE_0, .shown = front_rules::on_is<PARAM_BassBoost_Enabled>},
    {.id = ID_OPEN_BB_AMP_0, .shown = front_rules::on_is<PARAM_BassBoost_Enabled>},
    {.id = OUTPUT_BB, .shown = front_rules::on_is<PARAM_BassBoost_Enabled>},
    {.id = ID_OPEN_BASSEXITER, .shown = front_rules::shown_is<PARAM_BE_on>},
    // The bass exciter's main heading follows the bass clipper's switch, as the overview always did.
    {.id = ID_OPEN_BE_MAIN, .shown = front_rules::on_is<PARAM_BassClipper_Enabled>},
    {.id = ID_OPEN_BASSCLIPPER_0, .shown = front_rules::shown_is<PARAM_BassClipper_Enabled>},
    {.id = ID_OPEN_BASSCLIPPER_PLACE_0, .shown = front_rules::on_is<PARAM_BassClipper_Enabled>},
    {.id = ID_OPEN_BC_RED_0, .shown = front_rules::on_is<PARAM_BassClipper_Enabled>},
    {.id = OUTPUT_BASSCLIPPER, .shown = front_rules::on_is<PARAM_BassClipper_Enabled>},
};
const auto kOverviewRowsWalked = with_pass_rules(kOverviewRows, kOverviewRules, front_rules::shown_always);

// The Bass EQ's page: E for the rows not named (its families carry their own).
const PassRule kBassEqRules[] = {
    {.id = ID_NCME_BASS_MAIN, .shown = front_rules::shown_is<PARAM_NCME_BASS_on>},
    {.id = PARAM_NCME_BASS_on, .shown = bass_eq_switch_shown},
    {.id = PARAM_NCME_BASS_Hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_NCME_BASS_sudden_jump_level_boost, .shown = bass_eq_jump_shown},
    {.id = PARAM_NCME_BASS_voice_effect_allbands, .shown = bass_eq_voice_shown},
    {.id = PARAM_NCME_BASS_flat_frequency_response_new, .shown = bass_eq_flat_response_shown},
    {.id = PARAM_NCME_BASS_protect_weird_shapes, .shown = front_rules::on_is<PARAM_NCME_BASS_wavessquared>},
};
const auto kBassEqRowsWalked = with_pass_rules(kBassEqRows, kBassEqRules, bass_eq_shown);

// Vidodevez Eded: its switch on (IB) for the rows not named.
constexpr int32_t kHarmonicX2 = PARAM_IMMERSIVEBASS_remove_specific_harmonic_x2;
const PassRule kVidodevezRules[] = {
    {.id = ID_OPEN_BASSTOLVENK_GEN, .shown = front_rules::shown_is<PARAM_BassTolvenk_Enabled>},
    {.id = PARAM_BassTolvenk_Enabled, .shown = under_master_shown<kVidodevezGroup>},
    {.id = PARAM_BassTolvenk_Difference, .shown = front_rules::on_with_hear<PARAM_BassTolvenk_Enabled>},
    {.id = PARAM_BassTolvenk_Hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_BASSTOLVENK_remove_all_harmonics_offset, .shown = cleanup_shown},
    {.id = PARAM_BASSTOLVENK_bypass_artifact_cleanup_filter, .shown = cleanup_shown},
    {.id = ID_BASSTOLVENK_CLEANUP_MAXLEVELS, .shown = cleanup_shown},
    {.id = kHarmonicX2, .shown = cleanup_shown}, {.id = kHarmonicX2 + 1, .shown = cleanup_shown},
     {.id = kHarmonicX2 + 2, .shown = cleanup_shown},
    {.id = kHarmonicX2 + 3, .shown = cleanup_shown}, {.id = kHarmonicX2 + 4, .shown = cleanup_shown},
     {.id = kHarmonicX2 + 5, .shown = cleanup_shown},
    {.id = kHarmonicX2 + 6, .shown = cleanup_shown}, {.id = kHarmonicX2 + 7, .shown = cleanup_shown},
     {.id = kHarmonicX2 + 8, .shown = cleanup_shown},
};
const auto kVidodevezRowsWalked = with_pass_rules(kVidodevezRows, kVidodevezRules,
    front_rules::on_is<PARAM_BassTolvenk_Enabled>);

// Voza Ziri (TB, its switch on, for the rows not named), its two bands (B1, B2) and the Sub Bass
// Boost (EQ, its switch on).
constexpr auto kSubBassOn = front_rules::on_is<PARAM_biyf_equalizer_on>;
const PassRule kVozaZiriRules[] = {
    {.id = ID_ALLBASSHIGHS_MAIN4, .shown = front_rules::shown_always},
    {.id = ID_BIYF_MAIN, .shown = front_rules::shown_is<PARAM_biyf_on>},
    {.id = PARAM_biyf_on, .shown = voza_shown},
    {.id = PARAM_biyf_hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_biyf_relative_non_phase_linear_hpf_frequency, .shown = voza_filter_shown},
    {.id = PARAM_BIYF_voice_effect, .shown = p_on_both<PARAM_biyf_on, PARAM_VoiceDetection_On>},
    // Band 1's advanced heading follows the Voza Ziri switch, band 2's its own band's.
    {.id = ID_BIYF1_MAIN, .shown = front_rules::shown_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_on,
     .shown = front_rules::on_is<PARAM_biyf_on>}, {.id = PARAM_biyf1_diff,
     .shown = front_rules::on_with_hear<PARAM_biyf1_on>}, {.id = PARAM_biyf1_volume,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = ID_BIYF1_INTERNAL,
     .shown = front_rules::on_is<PARAM_biyf_on>}, {.id = PARAM_biyf1_lowpass_freq,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_lpf_pre_filter,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_drop_per_oct,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_drop_steepness,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_prering_clip_level,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_voice_start_freq,
     .shown = front_rules::on_is<PARAM_biyf1_on>}, {.id = PARAM_biyf1_lows_vs_voice_multiplier,
     .shown = front_rules::on_is<PARAM_biyf1_on>},
    {.id = ID_BIYF2_MAIN, .shown = front_rules::shown_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_on,
     .shown = front_rules::on_is<PARAM_biyf_on>}, {.id = PARAM_biyf2_diff,
     .shown = front_rules::on_with_hear<PARAM_biyf2_on>}, {.id = PARAM_biyf2_volume,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = ID_BIYF2_INTERNAL,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_lowpass_freq,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_lpf_pre_filter,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_drop_per_oct,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_drop_steepness,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_prering_clip_level,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_voice_start_freq,
     .shown = front_rules::on_is<PARAM_biyf2_on>}, {.id = PARAM_biyf2_lows_vs_voice_multiplier,
     .shown = front_rules::on_is<PARAM_biyf2_on>},
    {.id = PARAM_biyf_equalizer_peq, .shown = kSubBassOn},
    {.id = ID_BIYF_EQ_MAIN, .shown = kSubBassOn},
    {.id = PARAM_biyf_equalizer_on, .shown = sub_bass_shown},
    {.id = PARAM_BIYF_EQ_PEQ_on, .shown = kSubBassOn},
    {.id = PARAM_biyf_equalizer_diff, .shown = front_rules::on_with_hear<PARAM_biyf_equalizer_on>},
    {.id = PARAM_biyf_equalizer_hear, .shown = front_rules::on_with_hear<PARAM_biyf_on>},
    {.id = ID_BIYF_EQ_PEQ, .shown = sub_bass_parametric_shown},
    {.id = PARAM_BIYF_EQ_PEQ_Frequency_0, .shown = sub_bass_parametric_shown},
    {.id = PARAM_BIYF_EQ_PEQ_Q_0, .shown = sub_bass_parametric_shown},
    {.id = ID_BIYF_EQ_COMPRESSOR_OUTPUT, .shown = kSubBassOn},
    {.id = PARAM_biyf_biyfEqualizer_effectStrength, .shown = kSubBassOn},
    {.id = ID_BIYF_CompressorEffect, .shown = kSubBassOn},
    {.id = PARAM_biyf_biyfEqualizer_reduction, .shown = kSubBassOn},
    {.id = ID_BIYF_EQ_COMPRESSOR2, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_threshold, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_clip, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_downspeed, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_upspeed, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_ratio, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_itu1770_bass, .shown = kSubBassOn},
    {.id = PARAM_biyf_Singleband_release_hold, .shown = kSubBassOn},
    {.id = ID_BIYF_Singleband_OutBar, .shown = kSubBassOn},
};
const auto kVozaZiriRowsWalked = with_pass_rules(kVozaZiriRows, kVozaZiriRules, front_rules::on_is<PARAM_biyf_on>);

// The Vudadororeza page (BB, the bass boost's switch on; the current settings while the legacy
// mode is shown and off, the legacy ones while the block and the legacy mode are on) and the bass
// exciter (BE, its switch on, for the rows not named: its harmonics).
constexpr auto kBoostOn = front_rules::on_is<PARAM_BassBoost_Enabled>;
const PassRule kVudadororezaRules[] = {
    {.id = ID_ALLBASSHIGHS_MAIN3, .shown = front_rules::shown_always},
    {.id = ID_OPEN_BB_GEN, .shown = front_rules::shown_is<PARAM_BassBoost_Enabled>},
    {.id = PARAM_BassBoost_Enabled, .shown = under_master_shown<kBoostGroup>},
    {.id = PARAM_BassBoost_Difference, .shown = front_rules::on_with_hear<PARAM_BassBoost_Enabled>},
    {.id = PARAM_BassBoost_Hear, .shown = front_rules::hear_allowed},
    {.id = ID_OPEN_BB_PLACE, .shown = kBoostOn},
    {.id = PARAM_bassboost_before_mb, .shown = kBoostOn},
    {.id = ID_OPEN_VUDADOROREZA_BETWEEN_MBS, .shown = front_rules::shown_always},
    {.id = ID_OPEN_VUDADOROREZA_AFTER_MBS, .shown = front_rules::shown_always},
    {.id = ID_BASS_BOOST_LEGACY, .shown = kBoostOn},
    {.id = PARAM_VUDADOROREZA_on, .shown = kBoostOn},
    {.id = ID_OPEN_BB_AMP, .shown = kBoostOn},
    {.id = ID_NCME_VUDADOROREZA_MAIN, .shown = kBoostOn},
    {.id = ID_VUDADOROREZA_FREQUENCIES, .shown = kBoostOn},
    {.id = PARAM_VUDADOROREZA_multiply_effect, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_headroom, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_lookahead, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_lowpass_freq, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_lowpass_slope, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_output_lowpass_freq, .shown = vudadororeza_current_shown},
    {.id = PARAM_VUDADOROREZA_output_lowpass_slope, .shown = vudadororeza_current_shown},
    {.id = ID_OPEN_BB_STRENGTH, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_Drive, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_Strength2, .shown = bass_boost_legacy_shown},
    {.id = ID_OPEN_BB_FREQS, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_Freq1, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_Freq2, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_HarmonicsFreq1, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_HarmonicsFreq2, .shown = bass_boost_legacy_shown},
    {.id = ID_OPEN_BB_BEHAVIOR, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_ClipLevelIsRelative, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_ClipLevel, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BassBoost_PreserveLouderPeaks, .shown = bass_boost_legacy_shown},
    {.id = PARAM_BE_on, .shown = bass_exciter_shown},
    {.id = PARAM_BE_diff, .shown = front_rules::on_with_hear<PARAM_BE_on>},
    {.id = PARAM_BE_hear, .shown = front_rules::hear_allowed},
    {.id = PARAM_BE_voice_effect, .shown = p_on_both<PARAM_BE_on, PARAM_VoiceDetection_On>},
};
const auto kVudadororezaRowsWalked = with_pass_rules(kVudadororezaRows, kVudadororezaRules,
    front_rules::on_is<PARAM_BE_on>);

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
const SectionTable kVozaZiriTable{"Voza Ziri", kVozaZiriRowsWalked.data(),
    static_cast<int>(kVozaZiriRowsWalked.size())};
const SectionTable kVudadororezaTable{"Vudadororeza and bass exciter", kVudadororezaRowsWalked.data(),
                                      static_cast<int>(kVudadororezaRowsWalked.size())};
const SectionTable* const kBassEffectsTables[5] = {&kBassOverviewTable, &kBassEqTable, &kVidodevezTable,
                                                   &kVozaZiriTable, &kVudadororezaTable};
