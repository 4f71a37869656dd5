// The second multiband compressor as rows: its section page (switch, the unavailable combine
// switch, master speeds and levels, filters, band count, flat response, wideband gate, coupling
// and linking, the band overview), the quick overview with the group headings of its further
// settings, and the spectral balance page. It works like the first compressor's new type and has
// no type of its own, so most rows are the first compressor's rows with the second's identifier,
// key and engine field (multiband2_mirror); the differences are stated where the rows are made.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dsp/multiband/multiband_section.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/low_latency_stages_multiband.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kSection = section_record("Multiband Compressor 2", "Multiband Compressor 5");

constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr int kBands = MultibandSection::kBands;
constexpr char kMb2Meter[] = "ID_Multiband5_OutBar_band0";

// The builder's context, taken over from the first compressor (declared completely before):
// bands is the second compressor's band count, the flags and factors are these.
constexpr uint32_t kCouplingOn = 1u << 0;  // band coupling holds a value, not "off"
constexpr int kQuickAggressiveness = 0, kTotalSpeed = 1;

MultibandSection& mb2(Common& c) { return c.settings->multiband2; }
#define MB2_FIELD(member) [](Common& c) -> void* { return &mb2(c).member; }

// Which row of the first compressor each mirrored row of the second is made from.
struct Mirror {
    int32_t id;
    int32_t base;
};
constexpr Mirror kMirrors[] = {
    {PARAM_multiband5_Hear, PARAM_multiband3_Hear},
    {PARAM_Multiband5_DensityDrive, PARAM_Multiband3_DensityDrive},
    {PARAM_Multiband5_TotalMultiplier, PARAM_Multiband3_TotalMultiplier},
    {PARAM_Multiband5_allow_SPEEDUP, PARAM_Multiband4_allow_SPEEDUP},
    {PARAM_Multiband5_symmetric_release_threshold_autopow2, PARAM_Multiband4_symmetric_release_threshold_autopow2},
    {PARAM_Multiband5_Drive, PARAM_Multiband3_Drive},
    {PARAM_Multiband5_Amplification, PARAM_Multiband3_Amplification},
    {PARAM_Multiband5_AttackMultiplier, PARAM_Multiband3_AttackMultiplier},
    {PARAM_Multiband5_ReleaseMultiplier, PARAM_Multiband3_ReleaseMultiplier},
    {PARAM_MULTIBAND5_HIDEMEDIAN, PARAM_MULTIBAND3_HIDEMEDIAN},
    {PARAM_MULTIBAND5_compensate_for_band_distance, PARAM_MULTIBAND3_compensate_for_band_distance},
    {PARAM_Multiband5_Preemphasis, PARAM_Multiband3_Preemphasis},
    {PARAM_Multiband5_Preemphasis_upto, PARAM_Multiband3_Preemphasis_upto},
    {PARAM_Multiband5_Bands, PARAM_Multiband3_Bands},
    {PARAM_Multiband5_flat_frequency_response, PARAM_Multiband3_flat_frequency_response},
    {PARAM_Multiband5_wavessquared, PARAM_Multiband3_wavessquared},
    {PARAM_Multiband5_flat_frequency_response_new, PARAM_Multiband3_flat_frequency_response_new},
    {PARAM_Multiband5_protect_weird_shapes, PARAM_Multiband3_protect_weird_shapes},
    {PARAM_Multiband5__compatibility_skip_flat_frequency, PARAM_Multiband4__compatibility_skip_flat_frequency},
    {PARAM_Multiband5_gate_threshold_hard, PARAM_Multiband4_gate_threshold_hard},
    {PARAM_Multiband5_gate, PARAM_Multiband4_gate},
    {PARAM_Multiband5_gate_speed, PARAM_Multiband4_gate_speed},
    {PARAM_Multiband5_band_coupling, PARAM_Multiband3_band_coupling},
    {PARAM_Multiband5_band_coupling_only_pull_down, PARAM_Multiband3_band_coupling_only_pull_down},
    {PARAM_Multiband5_loosen_lowest, PARAM_Multiband3_loosen_lowest},
    {PARAM_Multiband5_loosen_highest, PARAM_Multiband3_loosen_highest},
    {PARAM_Multiband5_link_method, PARAM_Multiband3_link_method},
    {PARAM_Multiband5_link_1_0, PARAM_Multiband3_link_1_0},
    {PARAM_Multiband5_link_2_1, PARAM_Multiband3_link_2_1},
    {PARAM_Multiband5_link_Nm2_Nm1, PARAM_Multiband3_link_Nm2_Nm1},
    {PARAM_Multiband5_link_Nm1_N, PARAM_Multiband3_link_Nm1_N},
    {PARAM_Multiband5_monitor_band0, PARAM_Multiband3_monitor_band0},
    {PARAM_Multiband5_compress2_spectral_balance_on, PARAM_Multiband4_compress2_spectral_balance_on},
    {PARAM_Multiband5_compress2_spectral_balance_smoothstart, PARAM_Multiband4_compress2_spectral_balance_smoothstart},
    {PARAM_Multiband5_compress2_spectral_balance_threshold_0, PARAM_Multiband4_compress2_spectral_balance_threshold_0},
    {PARAM_Multiband5_compress2_spectral_balance_slope_0, PARAM_Multiband4_compress2_spectral_balance_slope_0},
    {PARAM_Multiband5_compress2_spectral_balance_power_0, PARAM_Multiband4_compress2_spectral_balance_power_0},
};

int32_t mirrored_base(int32_t id) {
    for (const Mirror& m : kMirrors)
        if (m.id == id) return m.base;
    return -1;
}
const SectionRow& base_row(int32_t id) {
    const SectionRow* base = multiband1_row(mirrored_base(id));
    if (!base) {
        std::fprintf(stderr, "Multiband compressor 2: no row of the first compressor for setting %d\n", id);
        std::abort();
    }
    return *base;
}
// The mirrored row of id, with its own key and engine field; change sets the row's further columns.
template <class Change>
SectionRow mirror(int32_t id, const char* key, Change change) {
    return as_row(multiband2_mirror(base_row(id), id, key), change);
}
// The same with only an engine field and a declare-mode hook of its own.
SectionRow mirror_bound(int32_t id, const char* key, EngineFieldFn field, RowHookFn declared = nullptr) {
    SectionRow r = multiband2_mirror(base_row(id), id, key);
    r.engine = field;
    if (declared) {
        r.hook = declared;
        r.hookModes = kDeclareOnly;
    }
    return r;
}

// ---- declare-mode hooks ----

double quick_value(ParSet& set, int32_t id) {
    if (Param* p = set.GetParam(id)) return get_current_float_value(p);
    return 1.0;
}
bool regular(ParSet& set, int32_t id) {
    auto* f = dynamic_cast<PFloat*>(set.GetParam(id));
    return f && f->IsRegularValue();
}

void page_declared(ParSet& set, Param&, int, int) {
    set.build.flags = 0;
    set.build.factors[kQuickAggressiveness] = std::max(0.01, quick_value(set, PARAM_QUICK_Aggressiveness));
}
void density_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(quick_value(set, PARAM_QUICK_Density)));
}
void amplification_declared(ParSet& set, Param&, int, int) {
    set.build.factors[kTotalSpeed] =
        1.0 / std::max(0.01, static_cast<double>(current_float(set, PARAM_Multiband5_TotalMultiplier)));
}
void attack_multiplier_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(1.0 / set.build.factors[kQuickAggressiveness]));
}
void release_multiplier_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(
        static_cast<float>(set.build.factors[kTotalSpeed] / set.build.factors[kQuickAggressiveness]));
}
void preemphasis_upto_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(regular(set, PARAM_Multiband5_Preemphasis));
}
void band_count_declared(ParSet& set, Param& item, int, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_MB5BANDS);
    set.build.SetBands(get_current_int_value(&item));
}
void flat_new_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(!current_on(set, PARAM_Multiband5_wavessquared));
}
void skip_flat_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(!current_on(set, PARAM_Multiband5_wavessquared) &&
                    current_float(set, PARAM_Multiband5_flat_frequency_response_new) > 0.0f);
}
// The gate's slowdown level never starts below its freeze level.
void wide_gate_declared(ParSet& set, Param& item, int, int) {
    auto& gate = static_cast<PFloat&>(item);
    gate.SetLowSpecialValue(kOff, 0.3f);
    const float freeze = current_float(set, PARAM_Multiband5_gate_threshold_hard);
    if (gate.GetValue(kValueCurrent) < freeze) gate.SetValue(freeze);
}
void wide_gate_speed_declared(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_Multiband5_gate_threshold_hard) || regular(set, PARAM_Multiband5_gate));
}
void coupling_declared(ParSet& set, Param& item, int, int) {
    auto& coupling = static_cast<PFloat&>(item);
    coupling.SetLowSpecialValue(kOff, 0.0f);
    set.build.SetFlag(kCouplingOn, coupling.IsRegularValue());
}
constexpr bool coupling_regular(const BuildContext& c, int, int) { return c.Flag(kCouplingOn); }
// The group heading of further threshold settings: while the first compressor's stored type is
// not the old one.
void threshold_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_int(set, PARAM_Multiband34_Type12) != 1);
}
constexpr bool never(const BuildContext&, int, int) { return false; }
bool never_available(ParSet&, Param&) { return false; }

#define HEAD(ident, caption, st) {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = st}}
#define ON_DECLARE(h) .hook = h, .hookModes = kDeclareOnly

// ---- the section page ----

const SectionRow kOverview[] = {
    {.cls = RowClass::DisplayTwo, .id = ID_Multiband5_OutBar_band0,
     .payload = {.secondAt = meter_record<kMb2Meter, true>, .meter = {1, -24, 0, 6, 1}, .meterMode = 0,
                 .peakMode = false, .color = 19, .shortText = "", .extra = 4},
     .engineAt = meter_record<kMb2Meter, false>, .post = kPostTrackBypass, .webWidth = 65,
     .declareEnabled = band_in_use},
    mirror(PARAM_Multiband5_monitor_band0, "Mb5Mon%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(monitor[0]);
        r.engineStep = 1;
        r.declareEnabled = band_in_use;
    }),
};
const RowFamily kOverviewFamily = row_family(kOverview, kBands);

// ---- the spectral balance page ----

const SectionRow kSpectralBalance[] = {
    mirror(PARAM_Multiband5_compress2_spectral_balance_on, "Mb5SBO%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(spectral_balance_on);
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_compress2_spectral_balance_smoothstart, "Mb5SBS%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(smooth_start);
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_compress2_spectral_balance_threshold_0, "Mb5SBT%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(spectral_balance_threshold[0]);
        r.engineStep = sizeof(float);
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_compress2_spectral_balance_slope_0, "Mb5SBl%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(spectral_balance_slope[0]);
        r.engineStep = sizeof(float);
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_compress2_spectral_balance_power_0, "Mb5SBP%d", [](SectionRow& r) {
        r.engine = MB2_FIELD(spectral_balance_power[0]);
        r.engineStep = sizeof(float);
        r.declareEnabled = band_in_use;
    }),
};
const RowFamily kSpectralBalanceFamily = row_family(kSpectralBalance, kBands);

const SectionRow kRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND5, .labels = {"Multiband Compressor 2", "Multiband 2"},
     .payload = {.level = 2, .title = "Multiband Compressor 2"}, ON_DECLARE(page_declared), .section = &kSection},
    HEAD(ID_MULTIBAND5_MAIN, "Main", 1),
    {.cls = RowClass::Bool, .id = PARAM_multiband5_on, .key = "Mb5Enab", .name = "Enabled",
     .labels = {"Multiband 2|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = MB2_FIELD(on)},
    mirror(PARAM_multiband5_Hear, "Mb5Hear", [](SectionRow& r) {
        r.engine = [](Common& c) -> void* { return &c.settings->singleChoice.flags[kHearLowLatencyCompressor2]; };
    }),
    // Kept for older settings only: never shown, written or taken from presets.
    {.cls = RowClass::Bool, .id = PARAM_multiband5_combine_with_previous_filter, .key = "Mb5Comb",
     .name = "Combine with previous filter", .labels = {"Combine bands with Multiband 1|%s"},
     .payload = {.style = 0, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.entry.multiband5CombineWithPrevious; },
     .width = FieldWidth::AtomicByte, .post = kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled,
     .availableWhen = never_available},
    HEAD(ID_OPEN_MULTIBAND5_BANDSETTINGS, "Band settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_BANDSETTINGS5, "Band controls", 1),
    HEAD(ID_OPEN_MULTIBAND5_MAIN, "Main", 1),
    HEAD(ID_OPEN_MULTIBAND5_MISC, "Miscellaneous", 1),
    HEAD(ID_OPEN_MULTIBAND5_MISC_MORE, "More miscellaneous settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_QUICKADJUST, "Speeds", 1),
    mirror_bound(PARAM_Multiband5_DensityDrive, "Mb5Dens", MB2_FIELD(DensityDrive), density_declared),
    mirror_bound(PARAM_Multiband5_TotalMultiplier, "Mb5Aggr", MB2_FIELD(TotalMultiplier)),
    HEAD(ID_OPEN_Multiband5_SPEEDUP, "Compatibility", 1),
    HEAD(ID_OPEN_Multiband5_COMPATIBILITY_MORE, "Legacy modes", 1),
    // Unlike the first compressor's, shown whatever the type (deprecated, loaded at 0).
    mirror_bound(PARAM_Multiband5_allow_SPEEDUP, "Mb5Fast", MB2_FIELD(allow_SPEEDUP), switch_loaded_at<false>),
    mirror_bound(PARAM_Multiband5_symmetric_release_threshold_autopow2, "Mb5SRTA",
                 MB2_FIELD(symmetric_release_threshold_autopow2), switch_loaded_at<false>),
    HEAD(ID_OPEN_MULTIBAND5_MAINLEVELS, "Levels", 1),
    mirror_bound(PARAM_Multiband5_Drive, "Mb5Drive", MB2_FIELD(Drive)),
    // The total speed factor is taken once the levels are declared.
    mirror_bound(PARAM_Multiband5_Amplification, "Mb5Amp", MB2_FIELD(Amplification), amplification_declared),
    mirror_bound(PARAM_Multiband5_AttackMultiplier, "Mb5AttM", MB2_FIELD(AttackMultiplier), attack_multiplier_declared),
    mirror_bound(PARAM_Multiband5_ReleaseMultiplier, "Mb5RelM",
                 MB2_FIELD(ReleaseMultiplier), release_multiplier_declared),
    mirror(PARAM_MULTIBAND5_HIDEMEDIAN, "Mb5HiMed", [](SectionRow& r) { r.labels[1] = "Show|%s"; }),
    HEAD(ID_OPEN_MULTIBAND5_CFBD, "Band filters", 1),
    mirror_bound(PARAM_MULTIBAND5_compensate_for_band_distance, "Mb5CFBD",
                 MB2_FIELD(compensate_for_band_distance), switch_loaded_at<true>),
    HEAD(ID_OPEN_Multiband5_Emphasis, "Pre-emphasized compress", 1),
    mirror_bound(PARAM_Multiband5_Preemphasis, "Mb5Preem", MB2_FIELD(Preemphasis), low_special<kOff, 0.0f>),
    mirror_bound(PARAM_Multiband5_Preemphasis_upto, "Mb5PreeE", MB2_FIELD(Preemphasis_upto), preemphasis_upto_declared),
    HEAD(ID_OPEN_MULTIBAND5_NOFBANDS, "Bands", 1),
    mirror_bound(PARAM_Multiband5_Bands, "Mb5Bands", MB2_FIELD(Bands), band_count_declared),
    HEAD(ID_OPEN_MULTIBAND5_FLATNESS, "Flat frequency response", 1),
    // Unlike the first compressor's, shown and changeable; still kept out of files and presets.
    mirror(PARAM_Multiband5_flat_frequency_response, "Mb5Flat",
           [](SectionRow& r) { r.post = kPostNotSaved | kPostNotInPresets; }),
    // Keys of nine characters, cut to eight like the first compressor's.
    mirror_bound(PARAM_Multiband5_wavessquared, "Mb5FlatTp", MB2_FIELD(wavessquared)),
    mirror_bound(PARAM_Multiband5_flat_frequency_response_new, "Mb5FlaN",
                 MB2_FIELD(flat_frequency_response), flat_new_declared),
    mirror_bound(PARAM_Multiband5_protect_weird_shapes, "Mb5FlatPr", MB2_FIELD(protect_weird_shapes)),
    mirror_bound(PARAM_Multiband5__compatibility_skip_flat_frequency, "Mb5FlatBF",
                 MB2_FIELD(skip_flat_frequency), skip_flat_declared),
    HEAD(ID_OPEN_Multiband5_Compatibility, "Compatibility settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_WIDEBAND_GATE, "Wideband release gate", 1),
    HEAD(ID_OPEN_MULTIBAND5_GATE_SPEED, "More gate settings", 1),
    mirror_bound(PARAM_Multiband5_gate_threshold_hard, "M5GStpW",
                 MB2_FIELD(gate_threshold_hard), low_special<kOff, 0.3f>),
    mirror_bound(PARAM_Multiband5_gate, "Mb5GatW", MB2_FIELD(gate), wide_gate_declared),
    mirror_bound(PARAM_Multiband5_gate_speed, "M5GSpdW", MB2_FIELD(gate_speed), wide_gate_speed_declared),
    HEAD(ID_OPEN_MULTIBAND5_LINKING_COUPLING, "Band interactions", 1),
    HEAD(ID_OPEN_MULTIBAND5_COUPLING, "Band coupling", 1),
    mirror_bound(PARAM_Multiband5_band_coupling, "Mb5Coup", MB2_FIELD(band_coupling), coupling_declared),
    mirror_bound(PARAM_Multiband5_band_coupling_only_pull_down, "Mb5CoDo", MB2_FIELD(band_coupling_only_pull_down)),
    mirror(PARAM_Multiband5_loosen_lowest, "Mb5LoLo", [](SectionRow& r) {
        r.engine = MB2_FIELD(loosen_lowest);
        r.declareEnabled = coupling_regular;
    }),
    mirror(PARAM_Multiband5_loosen_highest, "Mb5LoHi", [](SectionRow& r) {
        r.engine = MB2_FIELD(loosen_highest);
        r.declareEnabled = coupling_regular;
    }),
    HEAD(ID_OPEN_MULTIBAND5_LINKING, "Band linking", 1),
    mirror(PARAM_Multiband5_link_method, "Mb5NonLi", [](SectionRow& r) {
        r.labels[0] = "Non-linear band linking|%s";
        r.engine = MB2_FIELD(link_method);
    }),
    mirror(PARAM_Multiband5_link_1_0, "Mb5L1_0", [](SectionRow& r) {
        r.labels[0] = "Link band 2->1|%.0f%%";
        r.labels[1] = "2->1|%.0f%%";
        r.engine = MB2_FIELD(link_1_0);
    }),
    mirror(PARAM_Multiband5_link_2_1, "Mb5L2_1", [](SectionRow& r) {
        r.labels[0] = "Link band 3->2|%.0f%%";
        r.labels[1] = "3->2|%.0f%%";
        r.engine = MB2_FIELD(link_2_1);
    }),
    mirror_bound(PARAM_Multiband5_link_Nm2_Nm1, "Mb5LN2N1", MB2_FIELD(link_Nm2_Nm1)),
    mirror_bound(PARAM_Multiband5_link_Nm1_N, "Mb5LN1N", MB2_FIELD(link_Nm1_N)),
    HEAD(ID_OPEN_MULTIBAND5_OVERVIEW, "Overview", 1),
    {.cls = RowClass::Family, .family = &kOverviewFamily},
    // The quick overview and the group headings of the further settings.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND5_OVERVIEW, .labels = {"Quick overview"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND5_OVERVIEW, .labels = {"Quick overview"}, .payload = {.style = 9},
     .webThird = 54},
    HEAD(ID_OPEN_MULTIBAND5_BANDMIX, "Band mix", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_ATTACK, "More attack settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_ATTACK_START, "Start", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_ATTACK_SHAPE, "Shape", 1),
    // The two speedup and peak headings follow the band settings of every shown band; they stay
    // disabled until a pass over those settings enables them.
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND5_MORE_ATTACK_OIL, .labels = {"Speedups"},
     .payload = {.style = 1}, .declareEnabled = never},
    HEAD(ID_OPEN_MULTIBAND5_MORE_RELEASE, "More release settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_RELEASE_DETECTION, "Detection", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_RELEASE_SHAPE, "Shape", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_RELEASE_SPEEDUP, "Speedups", 1),
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND5_MORE_THRESHOLD, .labels = {"More threshold settings"},
     .payload = {.style = 1}, ON_DECLARE(threshold_heading_declared)},
    HEAD(ID_OPEN_MULTIBAND5_MORE_LIMITER, "More limiter settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_CLIPPER, "More clipper settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_CLIPPER_SOFT, "Soft clipper", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_GATE, "More gate settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_GATE_SPEED, "Gate speed", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_SIDECHAIN, "Side chain settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_SIDECHAIN_SHORT, "Side chain", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DEPRECATED, "Deprecated RMS settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DYNAMICS, "More dynamic attack/release settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DYNAMICS_SLOWER, "When moving slower", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DYNAMICS_FASTER, "When moving faster", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DETECTION, "More detection settings", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_DETECTION_FEEDBACK, "Feedback", 1),
    {.cls = RowClass::Heading, .id = ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK, .labels = {"Peaks"},
     .payload = {.style = 1}, .declareEnabled = never},
    HEAD(ID_OPEN_MULTIBAND5_MORE_DETECTION_LOOKAHEAD, "Lookahead", 1),
    HEAD(ID_OPEN_MULTIBAND5_MORE_BEHAVIOR, "More behavior settings", 1),
    // Spectral balance.
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_MULTIBAND5_SPECTRALBALANCE, .labels = {"Spectral Balance"},
     .payload = {.level = 3}},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND5_MAIN_SPECTRALBALANCE, .labels = {"Spectral Balance Compensation"},
     .payload = {.style = 5}, .webThird = 54},
    {.cls = RowClass::Heading, .id = ID_MULTIBAND5_MAIN_SPECTRALBALANCE2, .labels = {"Spectral Balance Compensation"},
     .payload = {.style = 1}, ON_DECLARE(restyle<2>)},
    {.cls = RowClass::Family, .family = &kSpectralBalanceFamily},
};

#undef HEAD
#undef ON_DECLARE
#undef MB2_FIELD

// The pairs, found once in the table and its families.
struct MirrorPairs {
    MirroredRow pairs[std::size(kMirrors)];
    int count = 0;
    MirrorPairs() {
        const auto add = [this](const SectionRow& row) {
            if (const int32_t base = mirrored_base(row.id); base >= 0) pairs[count++] = {&row, multiband1_row(base)};
        };
        for (const SectionRow& row : kRows) {
            if (row.cls != RowClass::Family) {
                add(row);
                continue;
            }
            for (int m = 0; m < row.family->rowCount; ++m) add(row.family->rows[m]);
        }
    }
};

}  // namespace

SectionRow multiband2_mirror(const SectionRow& base, int32_t id, const char* key) {
    SectionRow r = base;
    r.id = id;
    r.ids = nullptr;
    r.key = key;
    r.altKey = nullptr;
    r.initItem = -1;
    r.initRead = nullptr;
    r.initTextRead = nullptr;
    r.engine = nullptr;
    r.engineAt = nullptr;
    r.engineStep = 0;
    r.engineStep2 = 0;
    r.published = nullptr;
    r.exists = nullptr;
    r.shownWhen = nullptr;
    r.availableWhen = nullptr;
    r.declareEnabled = nullptr;
    r.declareVisible = nullptr;
    r.declareAvailable = nullptr;
    r.hook = nullptr;
    r.hookModes = 0;
    r.section = nullptr;
    r.payload.second = nullptr;
    r.payload.secondAt = nullptr;
    r.payload.thirdObject = nullptr;
    return r;
}

MirroredRows multiband2_mirrored_rows() {
    static const MirrorPairs pairs;
    return {pairs.pairs, pairs.count};
}

const SectionTable kMultiband2Table{"multiband compressor 2", kRows, static_cast<int>(std::size(kRows))};
