// The second multiband compressor as rows: its section page (switch, the unavailable combine
// switch, master speeds and levels, filters, band count, flat response, wideband gate, coupling
// and linking, the band overview), the quick overview with the group headings of its further
// settings, its band pages (attack, release, dynamic speeds, release gate, levels, limit / clip,
// detection) with the final enabling pass after the last, and the spectral balance page. It works
// like the first compressor's new type and has no type of its own, so most rows are the first
// compressor's rows with the second's identifier, key and engine field (multiband2_mirror); the
// differences are stated where the rows are made.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/low_latency/low_latency_stages_multiband.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/engine_fields.h"
#include "settings/declarations/multiband1_rows.h"
#include "settings/declarations/multiband2_rows.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_makers.h"
#include "settings/declarations/row_helpers.h"
#include "settings/declarations/display_sources.h"
#include "settings/declarations/row_hooks.h"
#include "settings/par_set.h"
#include "settings/sync/front_rules.h"
#include "settings/sync/section_walk.h"

namespace {

// The identifiers and stored keys of this section carry the number 5, while the texts shown to the
// operator say 2. The base rows in kMirrors carry 3 or 4. A search for one of these numbers alone
// therefore misses part of what belongs together.
const ParamNames kSection = section_record("Multiband Compressor 2", "Multiband Compressor 5");

// The families below are built for this many bands whatever band count is set. Bands past the
// count are still declared, then disabled by band_in_use and hidden by shown_active. final_pass
// relies on the same number to recognize the last band.
constexpr int kBands = MultibandSection::kBands;
constexpr char kMb2Meter[] = "ID_Multiband5_OutBar_band0";

// The builder's context, taken over from the first compressor (declared completely before):
// bands is the second compressor's band count, the flags and factors are these.
constexpr uint32_t kCouplingOn = 1u << 0;      // band coupling holds a value, not "off"
constexpr uint32_t kFlatTops = 1u << 1;        // "Flat band tops" is on
// From here to kPeakShown, and for kRealRms, the band hooks raise a flag but never lower it, so
// one band in use is enough to set it. The row of the page that collects a flag clears it again,
// which lets the next walk start from nothing.
constexpr uint32_t kAttackLimited = 1u << 2;   // a shown band limits its attack speed
constexpr uint32_t kAttackManual = 1u << 3;    // a shown band shapes its attack by hand
constexpr uint32_t kReleaseLimited = 1u << 4;  // a shown band limits its release speed
constexpr uint32_t kReleaseManual = 1u << 5;   // a shown band shapes its release by hand
constexpr uint32_t kDynamic = 1u << 6;         // a shown band adjusts its speeds dynamically
constexpr uint32_t kGate = 1u << 7;            // a shown band gates its release
constexpr uint32_t kPeakShown = 1u << 8;       // a shown band detects otherwise than by peaks
// Unlike the collected flags this one is overwritten for every band: gate_freeze_declared sets or
// clears it and gate_slowdown_declared reads it right after. The two rows must stay next to each
// other, freeze first, or a band would see the freeze state of another.
constexpr uint32_t kFreeze = 1u << 9;          // the band just declared freezes its gate
// The passes' terms besides: the compressor is on, a band in use detects by real RMS, and the
// block rewrote the coupling matrix since the last run.
constexpr uint32_t kActive = 1u << 10;
// Collected on the covfefe rows, which run real_rms_collected in passes 3 and 4 only. In the
// building walk it therefore stays clear.
constexpr uint32_t kRealRms = 1u << 11;
// Raised at the band coupling heading and read by the matrix rows after it, so one answer holds
// for all cells of a run even if the block writes the matrix again in between.
constexpr uint32_t kMatrixFresh = 1u << 12;
// Passes 3 and 4 run the section's hooks too: they keep the context's terms and flags up to date
// in list order and make the same enabled calls, display scales and corrections as the builder.
// The quick aggressiveness, the total speed factor and the attack and release display factors.
constexpr int kQuickAggressiveness = 0, kTotalSpeed = 1, kAttackFactor = 2, kReleaseFactor = 3;
// counts[0]: the bands whose speeds or dynamic adjustment changed (a bit per band).
constexpr int kChangedBands = 0;

// Dereferences c.settings without a test. Hooks that may run without an engine check both the
// engine and its settings before they call this.
MultibandSection& mb2(Common& c) { return c.settings->multiband2; }
using mb2_record = settings_record<&AudioSubchainSettings::multiband2>;
// A band's compressor record and its band record are read whole behind the compressor's count.
PublishedSequence* band_sequence(Common& c, int k) {
    // The range test comes before the array access, so an index such as -1 or kBands gives null
    // instead of reading past the array. A band without a compressor record gives null too.
    Compressor2Settings* d = k >= 0 && k < kBands ? mb2(c).compressors[k] : nullptr;
    return d ? &d->sequence : nullptr;
}

// Which row of the first compressor each mirrored row of the second is made from.
struct Mirror {
    int32_t id;
    // An identifier of the first compressor. Band rows are entered with their band 0 identifier on
    // both sides; the family supplies the other bands.
    int32_t base;
};
// Every identifier handed to mirror, mirror_bound, mirror_in_array, band or band_in_section needs
// an entry here, or base_row stops the program. The search takes the first match, so a second
// entry with the same id would have no effect. The size of this table is also the capacity of
// MirrorPairs, which expects no more than one row for each entry.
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
    // Attack, release, dynamic speeds and release gate.
    {PARAM_Multiband5_downspeed_band0, PARAM_Multiband3_downspeed_band0},
    {PARAM_Multiband5_attackSpeedThreshold_band0, PARAM_Multiband4_attackSpeedThreshold_band0},
    {PARAM_Multiband5_peak_mode_attack_speedup_band0, PARAM_Multiband4_peak_mode_attack_speedup_band0},
    {PARAM_Multiband5_attackResistance_AutoFix_band0, PARAM_Multiband4_attackResistance_AutoFix_band0},
    {PARAM_Multiband5_attackResistance_band0, PARAM_Multiband4_attackResistance_band0},
    {PARAM_Multiband5_attackSpeedLetThrough_band0, PARAM_Multiband4_attackSpeedLetThrough_band0},
    {PARAM_Multiband5_attack_oil_temperature_rise_speed_band0,
     PARAM_Multiband4_attack_oil_temperature_rise_speed_band0},
    {PARAM_Multiband5_upspeed_band0, PARAM_Multiband3_upspeed_band0},
    {PARAM_Multiband5_releaseSpeedThreshold_band0, PARAM_Multiband4_releaseSpeedThreshold_band0},
    {PARAM_Multiband5_release_hold_band0, PARAM_Multiband4_release_hold_band0},
    {PARAM_Multiband5_releaseSpeedThresholdIncreasesUpto_band0,
     PARAM_Multiband4_releaseSpeedThresholdIncreasesUpto_band0},
    {PARAM_Multiband5_releaseResistance_AutoFix_band0, PARAM_Multiband4_releaseResistance_AutoFix_band0},
    {PARAM_Multiband5_releaseResistance_band0, PARAM_Multiband4_releaseResistance_band0},
    {PARAM_Multiband5_releaseSpeedLetThrough_band0, PARAM_Multiband4_releaseSpeedLetThrough_band0},
    {PARAM_Multiband5_release_oil_temperature_rise_speed_band0,
     PARAM_Multiband4_release_oil_temperature_rise_speed_band0},
    {PARAM_Multiband5_nonlinearRelease_band0, PARAM_Multiband4_nonlinearRelease_band0},
    {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0,
     PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_band0},
    {PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_fast_band0,
     PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_fast_band0},
    {PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_slow_band0,
     PARAM_Multiband4_dynamicattackrelease_dynamic_threshold_slow_band0},
    {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
     PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_fast_band0},
    {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
     PARAM_Multiband4_dynamicattackrelease_dynamic_speed_change_rel_slow_band0},
    {PARAM_Multiband5_dynamicattackrelease_immediate_attack_band0,
     PARAM_Multiband4_dynamicattackrelease_immediate_attack_band0},
    {PARAM_Multiband5_gate_threshold_hard_band0, PARAM_Multiband4_gate_threshold_hard_band0},
    {PARAM_Multiband5_max_gate_speed_band0, PARAM_Multiband4_max_gate_speed_band0},
    {PARAM_Multiband5_gate_speed_band0, PARAM_Multiband4_gate_speed_band0},
    // Levels, limit / clip and detection.
    {PARAM_Multiband5_DensityDrive_band0, PARAM_Multiband4_DensityDrive_band0},
    {PARAM_Multiband5_threshold_band0, PARAM_Multiband3_threshold_band0},
    {PARAM_Multiband5_threshold_stop_band0, PARAM_Multiband3_threshold_stop_band0},
    {PARAM_Multiband5_knee_band0, PARAM_Multiband3_knee_band0},
    {PARAM_Multiband5_amplification_out_band0, PARAM_Multiband3_amplification_out_band0},
    {PARAM_Multiband5_limit_speed_band0, PARAM_Multiband4_limit_speed_band0},
    {PARAM_Multiband5_limit_before_compress_band0, PARAM_Multiband3_limit_before_compress_band0},
    {PARAM_Multiband5_legacy_limiter_band0, PARAM_Multiband4_legacy_limiter_band0},
    {PARAM_Multiband5_clip_instead_band0, PARAM_Multiband4_clip_instead_band0},
    {PARAM_Multiband5_clip_soft_band0, PARAM_Multiband4_clip_soft_band0},
    {PARAM_Multiband5_feedback_pow2_band0, PARAM_Multiband4_feedback_pow2_band0},
    {PARAM_Multiband5_feedback_band0, PARAM_Multiband3_feedback_band0},
    {PARAM_Multiband5_DetectionType_band0, PARAM_Multiband3_DetectionType_band0},
    {PARAM_Multiband5_rms_size_band0, PARAM_Multiband3_rms_size_band0},
    {PARAM_Multiband5_peak_mode_band0, PARAM_Multiband4_peak_mode_band0},
    {PARAM_Multiband5_itu1770_bass_band0, PARAM_Multiband4_itu1770_bass_band0},
    {PARAM_Multiband5_lookahead_band0, PARAM_Multiband4_lookahead_band0},
    // Behavior.
    {PARAM_Multiband5_ratio_band0, PARAM_Multiband3_ratio_band0},
    {PARAM_Multiband5_ratio_progressive_band0, PARAM_Multiband3_ratio_progressive_band0},
    {PARAM_Multiband5_ratio_progressive_UPDATED_band0, PARAM_Multiband3_ratio_progressive_UPDATED_band0},
    {PARAM_Multiband5_ratio_band0_max, PARAM_Multiband3_ratio_band0_max},
    {PARAM_Multiband5_ratio_band0_max_at, PARAM_Multiband3_ratio_band0_max_at},
    {PARAM_Multiband5_max_release_speedup_band0, PARAM_Multiband3_max_release_speedup_band0},
    {PARAM_Multiband5_covfefe_band0, PARAM_Multiband4_covfefe_band0},
    {PARAM_Multiband5_rms_allow_fast_s_db_band0, PARAM_Multiband4_rms_allow_fast_s_db_band0},
    {PARAM_Multiband5_window_band0, PARAM_Multiband4_window_band0},
    {PARAM_Multiband5_channel_separation_band0, PARAM_Multiband3_channel_separation_band0},
    {PARAM_Multiband5_channel_linking_band0, PARAM_Multiband4_channel_linking_band0},
    {PARAM_Multiband5_keep_sum_of_channels_constant_band0, PARAM_Multiband4_keep_sum_of_channels_constant_band0},
    {PARAM_Multiband5_lowpass_filter_start_band0, PARAM_Multiband4_lowpass_filter_start_band0},
    // Bands and band coupling.
    {PARAM_Multiband5_Freq_band0, PARAM_Multiband3_Freq_band0},
    {ID_Multiband5_Label_band0, ID_Multiband3_Label_band0},
    {PARAM_Multiband5_steepness_left_band0, PARAM_Multiband3_steepness_left_band0},
    {PARAM_Multiband5_steepness_right_band0, PARAM_Multiband3_steepness_right_band0},
    {PARAM_Multiband5_wavessquaredvalue_band0, PARAM_Multiband3_wavessquaredvalue_band0},
    {ID_MULTIBAND5_GRAPH, ID_MULTIBAND3_GRAPH},
    {PARAM_Multiband5_BandCouplingMatrix_1_1, PARAM_Multiband3_BandCouplingMatrix_1_1},
    {PARAM_Multiband5_BandCouplingMatrix_Auto_1, PARAM_Multiband3_BandCouplingMatrix_Auto_1},
    {PARAM_Multiband5_BandCouplingMatrix_Norm_1, PARAM_Multiband3_BandCouplingMatrix_Norm_1},
};

int32_t mirrored_base(int32_t id) {
    for (const Mirror& m : kMirrors)
        if (m.id == id) return m.base;
    // No setting of the table uses -1, so callers can take it as "not mirrored"; MirrorPairs
    // leaves such rows out by testing for base >= 0.
    return -1;
}
// Finds the first compressor's row through kMirrors. The row tables below call it while they are
// being initialized, so a wrong or forgotten pair stops the program when it starts and not when
// somebody opens the page.
const SectionRow& base_row(int32_t id) {
    // This call happens during static initialization, before the tables of this section exist.
    // multiband1_row therefore has to give its rows at that time already, whatever order the
    // source files are initialized in.
    const SectionRow* base = multiband1_row(mirrored_base(id));
    // The function returns a reference that its callers copy at once, so there is no way to hand
    // back "none". Stopping here names the setting in the message, where a null row would fail
    // later without a hint.
    if (!base) {
        std::fprintf(stderr, "Multiband compressor 2: no row of the first compressor for setting %d\n", id);
        std::abort();
    }
    return *base;
}
// The mirrored row of id, with its own key and engine field; change sets the row's further columns.
template <class Change>
Row mirror(int32_t id, const char* key, Change change) {
    // The change runs after multiband2_mirror has emptied the engine field, hooks and conditions.
    // It has to set each of these that the row needs; whatever it leaves out stays null and is not
    // inherited from the first compressor.
    return Row{as_row(multiband2_mirror(base_row(id), id, key), change)};
}
// The same with only an engine field and a declare-mode hook of its own.
Row mirror_bound(int32_t id, const char* key, EngineFieldFn field, RowHookFn declared = nullptr) {
    SectionRow r = multiband2_mirror(base_row(id), id, key);
    r.engine = field;
    // With no hook given the row ends up without one, because multiband2_mirror has removed the
    // first compressor's. A hook given here starts as declare-only; for_passes later lets it run
    // in passes 3 and 4 as well.
    if (declared) {
        r.hook = declared;
        r.hookModes = kDeclareOnly;
    }
    return Row{r};
}

// A band row whose items are a float array of the section record, one entry per band.
Row mirror_in_array(int32_t id, const char* key, EngineFieldFn field, DeclarePredicate enabled) {
    SectionRow r = multiband2_mirror(base_row(id), id, key);
    r.engine = field;
    // Band items lie one float apart, counted from the field of band 0. With floats of four bytes,
    // the third band (index 2) is found 8 bytes on. The field must be an array with an entry for
    // each of the kBands bands.
    r.engineStep = sizeof(float);
    r.declareEnabled = enabled;
    return Row{r};
}

// Whose declare-mode hook a band row runs: none, or the first compressor's (one that names no
// setting of its own: special values, loaded values).
enum class Hook : uint8_t { None, First };
// A band row made from the first compressor's: its field in the band's records (behind the
// band's count), its enabled predicate and its declare-mode hook.
Row band(int32_t id, const char* key, EngineItemFn at, DeclarePredicate enabled,
                RowHookFn declared = nullptr, Hook kept = Hook::None) {
    // Kept as a reference beside the copy, because the copy loses its hook in multiband2_mirror
    // and Hook::First has to fetch it from the original row.
    const SectionRow& base = base_row(id);
    SectionRow r = multiband2_mirror(base, id, key);
    r.engineAt = at;
    // A row with its field in the band's records is tied to that band's sequence, so that the
    // records are read as a whole. Rows without such a field, as band_in_section makes them, get
    // no sequence.
    r.publishedAt = at ? band_sequence : nullptr;
    r.declareEnabled = enabled;
    // Taking the first compressor's hook is right only if that hook works on the item it is
    // handed. One that looks up a setting by identifier would read or change the first compressor
    // from within the second's rows.
    if (kept == Hook::First) {
        r.hook = base.hook;
        r.hookModes = base.hookModes;
    }
    // Tested after the kept hook, so a hook of the row's own wins when both are given. A row holds
    // a single hook; the two are not chained.
    if (declared) {
        r.hook = declared;
        r.hookModes = kDeclareOnly;
    }
    return Row{r};
}
// The same for a row whose items lie in the section record (engine, k * step bytes on).
Row band_in_section(int32_t id, const char* key, EngineFieldFn field, int32_t step, DeclarePredicate enabled,
                           RowHookFn declared = nullptr, Hook kept = Hook::None) {
    // Passing null for the record field also leaves the sequence unset. The field in the section
    // record and its step in bytes are then filled in, so band k is found k * step bytes behind
    // the first.
    SectionRow r = band(id, key, nullptr, enabled, declared, kept);
    r.engine = field;
    r.engineStep = step;
    return Row{r};
}

// ---- declare-mode hooks ----

// A quick control of the overview, declared before this section: its value, or 1 when it is
// missing (reported once).
double quick_value(ParSet& set, int32_t id) {
    if (Param* p = set.FindDeclared(id)) return get_current_float_value(p);
    // One is the neutral value here: the callers use the result as a display scale or as a
    // divisor, so a missing quick control changes nothing in what is shown.
    return 1.0;
}
// False for an identifier that is not declared or is no float, and for a float resting on a
// special value such as "off". Callers can therefore ask about any setting without testing for
// null first.
bool regular(ParSet& set, int32_t id) {
    auto* f = dynamic_cast<PFloat*>(set.FindDeclared(id));
    return f && f->IsRegularValue();
}

// The section page is the first row of the walk, so this runs before the other hooks and gives
// each walk a clean set of flags. Moving a row that sets a flag ahead of the page would lose that
// flag.
void page_declared(ParSet& set, Param&, int, int) {
    set.build.flags = 0;
    // The floor keeps later divisions finite. With a quick aggressiveness of 0 the factor becomes
    // 0.01, and the attack multiplier is then shown with a scale of 1 / 0.01 = 100 instead of
    // infinity.
    set.build.factors[kQuickAggressiveness] = std::max(0.01, quick_value(set, PARAM_QUICK_Aggressiveness));
}
void density_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(quick_value(set, PARAM_QUICK_Density)));
}
// Hangs on the amplification row merely for its place in the list: the total multiplier is
// declared before it and the release multiplier, which reads the factor, after it. The item itself
// is not touched.
void amplification_declared(ParSet& set, Param&, int, int) {
    // The factor is the reciprocal of the total multiplier. A multiplier of 2 gives 0.5, one of
    // 0.5 gives 2, and 0 is lifted to 0.01 and gives 100.
    set.build.factors[kTotalSpeed] =
        1.0 / std::max(0.01, static_cast<double>(current_float(set, PARAM_Multiband5_TotalMultiplier)));
}
// The attack multiplier is shown divided by the quick aggressiveness alone; the total speed factor
// does not enter. With an aggressiveness of 2 the scale is 0.5.
void attack_multiplier_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(1.0 / set.build.factors[kQuickAggressiveness]));
}
// The release also follows the total speed factor. With a total multiplier of 2 and an
// aggressiveness of 2, the scale is 0.5 / 2 = 0.25. Both factors must have been stored by rows
// further up.
void release_multiplier_declared(ParSet& set, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(
        static_cast<float>(set.build.factors[kTotalSpeed] / set.build.factors[kQuickAggressiveness]));
}
void preemphasis_upto_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(regular(set, PARAM_Multiband5_Preemphasis));
}
void band_count_declared(ParSet& set, Param& item, int, int) {
    static_cast<PEnum&>(item).popupId.store(PARAM_WARNING_MB5BANDS);
    // Hands the count to the context, where band_in_use and the passes' shown conditions compare
    // band indices with it. The band count row must therefore stay ahead of the band families in
    // the list.
    set.build.SetBands(get_current_int_value(&item));
}
void flat_tops_declared(ParSet& set, Param& item, int,
    int) { set.build.SetFlag(kFlatTops, get_current_bool_value(&item)); }
// A flat top value can be changed only if its band is in use and the switch is on. The flag comes
// from flat_tops_declared, whose row precedes the bands page.
constexpr bool flat_top_in_use(const BuildContext& c, int k,
    int j) { return band_in_use(c, k, j) && c.Flag(kFlatTops); }
// The adjustable flat response and flat band tops exclude each other: turning on flat tops
// disables this value without changing it.
void flat_new_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(!current_on(set, PARAM_Multiband5_wavessquared));
}
// Two conditions have to hold: flat band tops are off, and the adjustable flat response is above
// 0. At exactly 0 there is no flat response to skip, so the switch is disabled.
void skip_flat_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(!current_on(set, PARAM_Multiband5_wavessquared) &&
                    current_float(set, PARAM_Multiband5_flat_frequency_response_new) > 0.0f);
}
// The gate's slowdown level never starts below its freeze level.
void wide_gate_declared(ParSet& set, Param& item, int mode, int) {
    auto& gate = static_cast<PFloat&>(item);
    // The special value is set up once, in the building walk. The rest of the hook runs in passes
    // 3 and 4 too, so raising the freeze level later moves the slowdown level along.
    if (mode == kWalkDeclare) gate.SetLowSpecialValue(kOff, 0.3f);
    const float freeze = current_float(set, PARAM_Multiband5_gate_threshold_hard);
    // With a freeze level of 100 and a slowdown level of 0, which would mean "off", the slowdown
    // level is set to 100. Lowering the freeze level afterwards does not bring the old value back.
    // This needs the freeze row to be declared first.
    if (gate.GetValue(kValueCurrent) < freeze) gate.SetValue(freeze);
}
// One of the two gate levels holding a value is enough. The rows of both levels come before the
// speed, so their values and special values are in place when this asks.
void wide_gate_speed_declared(ParSet& set, Param& item, int, int) {
    item.SetAvailable(regular(set, PARAM_Multiband5_gate_threshold_hard) || regular(set, PARAM_Multiband5_gate));
}
void coupling_declared(ParSet& set, Param& item, int mode, int) {
    auto& coupling = static_cast<PFloat&>(item);
    // Set before the question in the next line, so that a coupling of 0 already counts as "off"
    // while the rows are being built.
    if (mode == kWalkDeclare) coupling.SetLowSpecialValue(kOff, 0.0f);
    set.build.SetFlag(kCouplingOn, coupling.IsRegularValue());
}
// Lets the two loosening rows use the flag as their enabled condition, both when they are built
// and, through for_passes, in the passes.
constexpr DeclarePredicate coupling_regular = flag_set<kCouplingOn>;
// The group heading of further threshold settings: while the first compressor's stored type is
// not the old one.
void threshold_heading_declared(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_int(set, PARAM_Multiband34_Type12) != 1);
}
// Gives the same answer as final_pass_decides but for another reason: nothing enables such a row
// later. for_passes compares with both by name to keep them out of the enabled calls it repeats.
constexpr bool never(const BuildContext&, int, int) { return false; }
bool never_available(ParSet&, Param&) { return false; }

// Hooks receive band numbers that start at 1, while this expects an index that starts at 0.
// Callers pass number - 1 or a k made from it.
bool shown2(ParSet& set, int k) { return band_in_use(set.build, k, 0); }
template <uint32_t Bits>
void clear_flags(ParSet& set, Param&, int, int) {
    // Clears the given bits and no others, so the flags of the pages before keep their values for
    // the final pass, which needs the flags of several pages together.
    set.build.flags &= ~Bits;
}
// Disabled until the final enabling pass decides.
constexpr bool final_pass_decides(const BuildContext&, int, int) { return false; }

// The speed display factors, once the quick overview is declared.
void speed_factors(ParSet& set, Param&, int, int) {
    // Needs the quick aggressiveness, both multipliers and the total speed factor, which the
    // section page has stored by now. The attack and release pages that use the results come
    // later. Hence its place on the quick overview's page row.
    const double qa = set.build.factors[kQuickAggressiveness];
    // With multiplier and aggressiveness both 1 the attack factor is 0.25; an aggressiveness of 2
    // halves it to 0.125. The floor of 0.001 matters because max_speed_declared divides by the
    // factor.
    set.build.factors[kAttackFactor] =
        std::max(0.001, current_float(set, PARAM_Multiband5_AttackMultiplier) * 0.25 / qa);
    // The release uses 1 / 2.5 where the attack uses 0.25. With multiplier, total speed factor and
    // aggressiveness all 1 this gives 0.4; a total speed factor of 0.5 gives 0.2.
    set.build.factors[kReleaseFactor] = std::max(
        0.001, current_float(set, PARAM_Multiband5_ReleaseMultiplier) * set.build.factors[kTotalSpeed] / 2.5 / qa);
}
template <int Factor>
void speed_scale(ParSet& set, Param& item, int, int) {
    // The scale is read from the context each time the hook runs. As it runs in the passes as
    // well, the shown times follow a change of a multiplier or of the quick aggressiveness.
    static_cast<PFloat&>(item).SetDisplayScale(static_cast<float>(set.build.factors[Factor]));
}
// The maximum speed in dB/s is shown against the band's attack or release time (item TimeBase + k),
// whose divisor keeps a floor so that no scale becomes infinite; a regular one in a shown band
// marks the band pages as limited.
template <int32_t TimeBase, int Factor, double Numerator, double Weight, double Floor, uint32_t Flag>
void max_speed_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    // Weight undoes the constant that speed_factors put into the factor: 0.25 * 4 for the attack
    // and 0.4 * 2.5 for the release both give 1. At neutral multipliers an attack time of 10 gives
    // a scale of 3000 / 1 / 10 = 300 and a release time of 10 gives 1260 / 10 = 126. An attack
    // time of 0 is replaced by the floor 0.003 and gives 1000000.
    f.SetDisplayScale(static_cast<float>(Numerator / (set.build.factors[Factor] * Weight) /
                                         std::max(Floor, static_cast<double>(current_float(set, TimeBase + k)))));
    if (mode == kWalkDeclare) f.SetHighSpecialValue(kUnlimited, 49.0f);
    // A limit in a band beyond the band count does not count, so it cannot open the further attack
    // or release settings for the bands in use.
    if (shown2(set, k) && f.IsRegularValue()) set.build.SetFlag(Flag, true);
}
template <uint32_t Flag>
void auto_fix_declared(ParSet& set, Param& item, int, int number) {
    // "By hand" here means that the band's auto-fix switch is off. One such band in use is enough
    // for the final pass to enable the auto-fix switches of all bands in use.
    if (shown2(set, number - 1) && !get_current_bool_value(&item)) set.build.SetFlag(Flag, true);
}
// A shape is shown against the engine's automatic shape while its auto-fix switch is on.
template <int32_t AutoFix, int Which>
void shape_declared(ParSet& set, Param& item, int, int number) {
    const int k = number - 1;
    float scale = 1.0f;
    Common* engine = set.GetEngine();
    // The automatic shape comes from the running block. Without an engine, its settings or this
    // band's compressor record the pointer is null and the scale stays 1, which shows the plain
    // value.
    const Compressor2Settings* band = engine && engine->settings ? mb2(*engine).compressors[k] : nullptr;
    // Which selects the end of the pair: 0 for the attack row and 1 for the release row. AutoFix
    // is the identifier of the band 0 switch, and its row comes just before the shape row, so the
    // switch is current here.
    if (band && current_on(set, AutoFix + k)) scale = band->endPair[Which];
    static_cast<PFloat&>(item).SetDisplayScale(scale);
}
void dynamic_change_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 1.0f);
    // An adjustment of 1 means "off" and leaves the flag alone. A regular value in one band in use
    // enables the thresholds, overrides and immediate attack switch of all bands in use in the
    // final pass.
    if (shown2(set, number - 1) && f.IsRegularValue()) set.build.SetFlag(kDynamic, true);
}
// The changes of the adjustment and of the times that the overrides' labels show.
void dynamic_changes_taken(ParSet& set, Param&, int, int number) {
    const int k = number - 1;
    bool changed = false;
    // TakeChanged stands in front of the "or", so it is called for each of the three settings.
    // Written the other way round, the first change found would skip the remaining calls and leave
    // their changes to be taken in a later run.
    for (int32_t id : {PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0 + k,
                       PARAM_Multiband5_downspeed_band0 + k, PARAM_Multiband5_upspeed_band0 + k})
        if (Param* p = set.FindDeclared(id)) changed = p->TakeChanged(30) || changed;
    int32_t& bits = set.build.counts[kChangedBands];
    // Sets or clears this band's bit and leaves the others as they are. For the third band (k = 2)
    // the bit is 4. Two override rows read the result, so the changes are taken once here and
    // remembered.
    bits = changed ? bits | (1 << k) : bits & ~(1 << k);
}
template <bool Speedup>
void relative_override_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    // Linking once is enough, since the links are the parameter objects themselves. The band's
    // attack time, release time and dynamic adjustment must be declared by then, which the order
    // of the attack, release and dynamic pages ensures.
    if (mode == kWalkDeclare) {
        f.SetLinkedDisplay(find_declared_float(set, PARAM_Multiband5_downspeed_band0 + k),
                           find_declared_float(set, PARAM_Multiband5_upspeed_band0 + k),
                           find_declared_float(set,
                               PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0 + k),
                           Speedup, 0.25f, 0.4f);
        f.SetLowSpecialValue(kNone, 0.0f);
    }
    // An override's label shows values of other settings. Its own value has not changed when one
    // of those does, so it is marked here to have its label brought up to date.
    if (set.build.counts[kChangedBands] & (1 << k)) f.MarkChanged(-1, 1);
}
// The band's gate: its freeze level, then its slowdown level, which never starts below it.
void gate_freeze_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 0.3f);
    // Stores false as well as true, so the answer of the band before does not remain.
    set.build.SetFlag(kFreeze, shown2(set, number - 1) && f.IsRegularValue());
}
void gate_slowdown_declared(ParSet& set, Param& item, int mode, int number) {
    auto& f = static_cast<PFloat&>(item);
    const int k = number - 1;
    if (mode == kWalkDeclare) f.SetLowSpecialValue(kOff, 0.3f);
    // The freeze flag is needed because the slowdown level is corrected further down. A band with
    // slowdown "off" and a freeze level set does not yet hold a regular slowdown value here,
    // though it will after the correction.
    if (shown2(set, k) && (f.IsRegularValue() || set.build.Flag(kFreeze))) set.build.SetFlag(kGate, true);
    const float freeze = current_float(set, PARAM_Multiband5_gate_threshold_hard_band0 + k);
    // Raises the slowdown level to the freeze level, as for the wideband gate. With freeze at 500
    // and slowdown at 200 the slowdown becomes 500; with freeze at 0 nothing is changed.
    if (f.GetValue(kValueCurrent) < freeze) f.SetValue(freeze);
}
// A band's density drive and band mix are shown against the block's display factors of the band.
template <bool Density>
void band_display_declared(ParSet& set, Param& item, int, int number) {
    Common* engine = set.GetEngine();
    // Without an engine or settings a null section goes to band_display_factor, which picks the
    // factor for density or for the band mix by its last argument.
    const MultibandSection* section = engine && engine->settings ? &mb2(*engine) : nullptr;
    static_cast<PFloat&>(item).SetDisplayScale(band_display_factor(section, number - 1, Density));
}
// Peak mode matters for a shown band whose detection is none of peak (0), 7 and symmetrical
// peak (10).
void peak_mode_declared(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetLowSpecialValue(kOff, 1.0f);
    const int k = number - 1;
    // The detection type row stands before the peak mode row of the same band, so this reads the
    // type that belongs to the current walk.
    const int64_t det = current_int(set, PARAM_Multiband5_DetectionType_band0 + k);
    if (shown2(set, k) && det != 0 && det != 7 && det != 10) set.build.SetFlag(kPeakShown, true);
}

void enable(ParSet& set, int32_t id, bool on) {
    // A setting that is not declared yet is skipped silently. In the building walk the final pass
    // can therefore reach only rows that stand before its own.
    if (Param* p = set.FindDeclared(id)) p->SetEnabled(on);
}
// The final enabling pass, after the last band's behavior settings: flags collected over the
// pages of all nine bands decide the enabled state of every shown band's settings.
void final_pass(ParSet& set, Param&, int mode, int number) {
    // The hook sits on the lowpass row of each band but works once, for the last one. Earlier the
    // flags would be incomplete: a setting in the last band can still decide about the first.
    if (number != kBands) return;
    const BuildContext& c = set.build;
    // The builder leaves the real-RMS corrections disabled; the passes enable them while a band
    // in use detects by real RMS.
    const bool realRms = mode != kWalkDeclare && c.Flag(kRealRms);
    const Common* engine = set.GetEngine();
    // The engine's option to show deprecated settings opens the auto-fix switches even if no band
    // is shaped by hand. Without an engine it counts as off.
    const bool force = engine && engine->engineSettings.forceShowDeprecated != 0;
    const bool attack = c.Flag(kAttackLimited), release = c.Flag(kReleaseLimited);
    const bool dynamic = c.Flag(kDynamic), gate = c.Flag(kGate), peak = c.Flag(kPeakShown);
    // Goes over all bands and not just those in use, so the settings of a band beyond the count
    // are disabled too. After a reduced band count this is what switches them off again.
    for (int k = 0; k < kBands; ++k) {
        const bool w = band_in_use(c, k, 0);
        enable(set, PARAM_Multiband5_attackSpeedLetThrough_band0 + k, attack && w);
        enable(set, PARAM_Multiband5_attack_oil_temperature_rise_speed_band0 + k, attack && w);
        // While the automatic shape is on in all bands in use, the switches are disabled. As soon
        // as one is off, all of them can be changed, so the operator can also switch that band
        // back on.
        enable(set, PARAM_Multiband5_attackResistance_AutoFix_band0 + k, w && (c.Flag(kAttackManual) || force));
        enable(set, PARAM_Multiband5_releaseSpeedLetThrough_band0 + k, release && w);
        enable(set, PARAM_Multiband5_release_oil_temperature_rise_speed_band0 + k, release && w);
        enable(set, PARAM_Multiband5_releaseResistance_AutoFix_band0 + k, w && (c.Flag(kReleaseManual) || force));
        enable(set, PARAM_Multiband5_peak_mode_band0 + k, w && peak);
        // Each entry is a band 0 identifier; adding k gives the item of the band being handled. A
        // further setting that depends on the dynamic adjustment belongs in this list and gets
        // final_pass_decides in its row.
        for (int32_t id : {PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_fast_band0,
                           PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_slow_band0,
                           PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0,
                           PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_slow_band0,
                           PARAM_Multiband5_dynamicattackrelease_immediate_attack_band0})
            enable(set, id + k, dynamic && w);
        // Both corrections stay disabled in the building walk and follow the detection types 5 and
        // 6 in the passes. One band in use with such a type enables them for all bands in use;
        // real_rms_shown then decides band by band what is visible.
        enable(set, PARAM_Multiband5_covfefe_band0 + k, realRms && w);
        enable(set, PARAM_Multiband5_rms_allow_fast_s_db_band0 + k, realRms && w);
        enable(set, PARAM_Multiband5_max_gate_speed_band0 + k, w && gate);
        enable(set, PARAM_Multiband5_gate_speed_band0 + k, w && gate);
    }
    // As written: the attack speedups' heading follows the release limit.
    enable(set, ID_OPEN_MULTIBAND5_MORE_ATTACK_OIL, release);
    // The heading has no band, so the flag alone decides. The matching settings additionally need
    // their band to be in use.
    enable(set, ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK, peak);
}

// Bands page: a band's frequency as text, and the coupling matrix's refresh flag, which the
// builder clears (the passes take it later).
void frequency_text(ParSet& set, Param& item, int, int number) {
    // The band number starts at 1 and the identifiers at band 0, so number 3 reads the frequency
    // at band0 + 2. A frequency of 80.4 is shown as "80 Hz". The frequency row stands before this
    // one.
    const float f = current_float(set, PARAM_Multiband5_Freq_band0 + number - 1);
    static_cast<PDisplayText&>(item).SetValue(set.FormatFloat("%.0f Hz", &f));
}
// The builder clears the block's refresh flag; each pass takes it (read and cleared at once, so
// that a matrix the block writes meanwhile raises it again for the next run).
void matrix_heading_declared(ParSet& set, Param& item, int mode, int number) {
    // A row has one hook, so this one also does the heading's styling, which the other headings
    // leave to restyle alone. It comes before the engine test, so the styling happens without an
    // engine too.
    restyle<11>(set, item, mode, number);
    Common* engine = set.GetEngine();
    if (!engine || !engine->settings) return;
    if (mode == kWalkDeclare)
        mb2(*engine).matrixTouched.store(0, std::memory_order_relaxed);
    else
        set.build.SetFlag(kMatrixFresh, mb2(*engine).TakeMatrixTouched());
}
// A row set to automatic takes the block's matrix row when the block rewrote it: value and
// factory default of each cell, as an engine refresh (the cell carries no operator change).
bool row_automatic(ParSet& set, int r) { return is_on(set.GetParam(PARAM_Multiband5_BandCouplingMatrix_Auto_1 + r)); }
// The index starts at 0, unlike the band number handed to hooks. It can be added to a band 0
// identifier or compared with the band count as it is.
int walk_band(ParSet& set) { return front_rules::band(set); }
// The block computes the cells of a row set to automatic: pass 4 leaves them to it.
bool cell_stored(ParSet& set, Param&) {
    return !get_current_bool_value(set.GetParam(PARAM_Multiband5_BandCouplingMatrix_Auto_1 + walk_band(set)));
}
void matrix_row_refreshed(ParSet& set, Param&, int, int number) {
    const WalkStep* step = set.CurrentStep();
    // The hook is called for each cell, but a matrix row is taken as a whole. Acting on the first
    // column (inner 0) alone does the work once per row, before its other cells are walked.
    // Without a fresh matrix there is nothing to take.
    if (!step || step->inner != 0 || !set.build.Flag(kMatrixFresh)) return;
    const int r = number - 1;
    Common* engine = set.GetEngine();
    // A row that is not automatic holds the operator's own values, and the block's matrix must not
    // overwrite them.
    if (!engine || !engine->settings || !row_automatic(set, r)) return;
    take_matrix_row(set, mb2(*engine), r, PARAM_Multiband5_BandCouplingMatrix_1_1);
}
// Passes: the compressor on (the switch just refreshed), and a band in use detecting by real RMS.
void switch_walked(ParSet& set, Param& item, int mode, int) {
    // Stored as soon as the switch is walked, because the shown conditions of the rows after it
    // ask active. page_declared has cleared the flag just before, so it never carries over from an
    // earlier run.
    if (mode != kWalkDeclare) set.build.SetFlag(kActive, is_on(&item));
}
void real_rms_collected(ParSet& set, Param&, int, int number) {
    const int k = number - 1;
    const int64_t det = current_int(set, PARAM_Multiband5_DetectionType_band0 + k);
    // Types 5 and 6 are the same ones real_rms_shown accepts. The two places must agree, or a
    // correction would be visible but disabled.
    if (shown2(set, k) && (det == 5 || det == 6)) set.build.SetFlag(kRealRms, true);
}

// ---- pass 3: shown conditions ----
bool shown_now(ParSet& set, int32_t id) { return front_rules::shown(set, id); }
// Both parts are needed: a setting may keep a regular value while it is hidden, and a hidden
// setting should not bring up the ones that depend on it.
bool shown_and_regular(ParSet& set, int32_t id) { return shown_now(set, id) && regular(set, id); }
bool active(ParSet& set) { return set.build.Flag(kActive); }
// The default: shown while active, a band item while its band is in use.
bool shown_active(ParSet& set, Param&) { return active(set) && walk_band(set) < set.build.bands; }
bool shown_always(ParSet&, Param&) { return true; }
// Base is the band 0 identifier of the setting asked about. While band index 2 is walked, the
// question goes to Base + 2, so each band's detail follows its own band alone.
template <int32_t Base>
bool band_item_regular(ParSet& set, Param&) { return shown_and_regular(set, Base + walk_band(set)); }
int64_t detection_now(ParSet& set) { return current_int(set, PARAM_Multiband5_DetectionType_band0 + walk_band(set)); }
// Looks at the band being walked, so it fits band items only. The numbers are positions in the
// list of detection types; a changed order there would have to be followed in all the calls below.
bool detection_in(ParSet& set, std::initializer_list<int64_t> values) {
    const int64_t det = detection_now(set);
    return std::find(values.begin(), values.end(), det) != values.end();
}

// The heading has no condition of its own and appears together with the section's main switch.
bool main_heading_shown(ParSet& set, Param&) { return shown_now(set, PARAM_multiband5_on); }
bool hear_shown(ParSet& set, Param&) { return front_rules::hear_buttons(set); }
bool preemphasis_upto_shown(ParSet& set, Param&) {
    return active(set) && shown_and_regular(set, PARAM_Multiband5_Preemphasis);
}
// Three conditions share this: the adjustable flat response and its skip switch need flat tops
// off, while the flat top values and the shape protection need the switch on.
bool flat_tops_value(ParSet& set) { return current_on(set, PARAM_Multiband5_wavessquared); }
bool flat_new_shown(ParSet& set, Param&) { return active(set) && !flat_tops_value(set); }
bool weird_shapes_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_Multiband5_wavessquared)); }
bool skip_flat_shown(ParSet& set, Param&) {
    return active(set) && !flat_tops_value(set) &&
           current_float(set, PARAM_Multiband5_flat_frequency_response_new) > 0.0f;
}
// There is no question for active here. It enters through the two gate levels, which must
// themselves be shown, and they use the default condition.
bool wide_gate_speed_shown(ParSet& set, Param&) {
    return shown_and_regular(set, PARAM_Multiband5_gate_threshold_hard) || shown_and_regular(set,
        PARAM_Multiband5_gate);
}
bool coupling_detail_shown(ParSet& set, Param&) {
    // A coupling of 0 is the "off" position, so the rows that refine the coupling disappear
    // together with it.
    return active(set) && current_float(set, PARAM_Multiband5_band_coupling) > 0.0f;
}
// Two bands are the smallest number with something to link. This covers the links at both ends of
// the spectrum, 2->1 and the one to the last band.
bool outer_link_shown(ParSet& set, Param&) { return active(set) && set.build.bands > 1; }
// The second link from either end appears from four bands on. With three bands the two outer links
// already join all the neighbors.
bool inner_link_shown(ParSet& set, Param&) { return active(set) && set.build.bands > 3; }
// Needs the band to be in use and also the general condition for hear buttons, which the section's
// own hear button follows too.
bool monitor_shown(ParSet& set, Param& item) { return shown_active(set, item) && front_rules::hear_buttons(set); }
// Shown for every detection type except 10, symmetrical peak.
bool attack_start_shown(ParSet& set, Param& item) { return shown_active(set, item) && !detection_in(set, {10}); }
bool dynamic_detail_shown(ParSet& set, Param&) {
    return shown_and_regular(set, PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0 + walk_band(set));
}
// G: the band's release gate stop or its slowdown holds a value (neither at "off").
bool band_gated(ParSet& set, int k) {
    // Looks at the values only, whether the levels are shown or not; both callers ask shown_active
    // themselves.
    return regular(set, PARAM_Multiband5_gate_threshold_hard_band0 + k) ||
           regular(set, PARAM_Multiband5_gate_threshold_soft_band0 + k);
}
bool auto_gate_speed_shown(ParSet& set, Param& item) {
    // Four things must come together: the band is shown, it is gated, its RMS size is shown, and
    // that size is above 0. The RMS size row belongs to the detection page, which is walked after
    // the gate page, so its shown state here is the one the previous run left.
    const int k = walk_band(set);
    return shown_active(set, item) && band_gated(set, k) && shown_now(set, PARAM_Multiband5_rms_size_band0 + k) &&
           current_float(set, PARAM_Multiband5_rms_size_band0 + k) > 0.0f;
}
bool gate_speed_shown(ParSet& set, Param& item) {
    // The manual gate speed gives way to the automatic one: with the band's maximum speed switch
    // on, this row is hidden.
    const int k = walk_band(set);
    return shown_active(set, item) && band_gated(set,
        k) && !is_on(set.GetParam(PARAM_Multiband5_max_gate_speed_band0 + k));
}
// The feedback switch just before it replaces this value, so the two are alternatives for a band
// and the value is hidden while the switch is on.
bool feedback_shown(ParSet& set, Param& item) {
    return shown_active(set, item) && !is_on(set.GetParam(PARAM_Multiband5_feedback_pow2_band0 + walk_band(set)));
}
bool rms_size_shown(ParSet& set, Param& item) { return shown_active(set, item) && detection_in(set, {5, 6, 9}); }
// Excludes the same types as peak_mode_declared: 0, 7 and 10. That hook decides about enabling for
// all bands together, this one about showing a single band.
bool peak_mode_shown(ParSet& set, Param& item) { return shown_active(set, item) && !detection_in(set, {0, 7, 10}); }
// M: the band's maximum ratio shown (its state from the previous run) and above the ratio; P and Q
// the progressive switches, refreshed just before.
bool max_ratio_above(ParSet& set) {
    const int k = walk_band(set);
    // The comparison is strict. A ratio of 3 with a maximum of 5 counts as above; 3 with a maximum
    // of 3 does not, since the ratio then has no room to grow and the progressive settings mean
    // nothing.
    return shown_now(set, PARAM_Multiband5_ratio_band0_max + k) &&
           current_float(set, PARAM_Multiband5_ratio_band0_max + k) > current_float(set,
               PARAM_Multiband5_ratio_band0 + k);
}
bool progressive_on(ParSet& set) { return is_on(set.GetParam(PARAM_Multiband5_ratio_progressive_band0 + walk_band(set))); }
bool progressive_shown(ParSet& set, Param& item) { return shown_active(set, item) && max_ratio_above(set); }
// Hidden in one combination only: the progressive switch on while the "UPDATED" switch is off. In
// the other three combinations of the two switches a shown band offers its maximum ratio.
bool max_ratio_shown(ParSet& set, Param& item) {
    return shown_active(set, item) &&
           (current_on(set, PARAM_Multiband5_ratio_progressive_UPDATED_band0 + walk_band(set)) || !progressive_on(set));
}
// The level at which the maximum is reached applies when the ratio is not progressive. With the
// progressive switch on, this row disappears even if the maximum lies above the ratio.
bool max_ratio_at_shown(ParSet& set, Param& item) {
    return shown_active(set, item) && max_ratio_above(set) && !progressive_on(set);
}
bool release_distance_shown(ParSet& set,
    Param& item) { return shown_active(set, item) && detection_in(set, {8, 9, 10}); }
bool real_rms_shown(ParSet& set, Param& item) { return shown_active(set, item) && detection_in(set, {5, 6}); }
bool constant_sum_shown(ParSet& set, Param&) {
    // Keeping the sum constant matters only if channel separation or linking does something. Both
    // are hidden with their band and with the compressor, so no separate test for these is needed.
    const int k = walk_band(set);
    return shown_and_regular(set, PARAM_Multiband5_channel_separation_band0 + k) ||
           shown_and_regular(set, PARAM_Multiband5_channel_linking_band0 + k);
}
bool right_slope_shown(ParSet& set, Param& item) {
    // The last band in use has no right neighbor and so no right slope. With four bands the rows
    // of indices 0 to 2 are shown. band_before_last says the same for the enabled state.
    return shown_active(set, item) && walk_band(set) < set.build.bands - 1;
}
bool flat_top_shown(ParSet& set, Param& item) {
    return shown_active(set, item) && is_on(set.GetParam(PARAM_Multiband5_wavessquared));
}
bool balance_on(ParSet& set) { return is_on(set.GetParam(PARAM_Multiband5_compress2_spectral_balance_on)); }
// Headings and the smooth start follow the switch alone; threshold, slope and power also need
// their band in use, which balance_band_shown adds.
bool balance_heading_shown(ParSet& set, Param&) { return balance_on(set); }
bool balance_band_shown(ParSet& set, Param& item) { return shown_active(set, item) && balance_on(set); }
bool cell_shown(ParSet& set, Param& item) {
    const WalkStep* step = set.CurrentStep();
    // The outer index of the walk is the matrix row, the inner one the column. With five bands a 5
    // by 5 part of the matrix can be shown, less the rows set to automatic, whose cells are not
    // for the operator to edit.
    const int column = step ? step->inner : 0;
    return shown_active(set, item) && column < set.build.bands && !row_automatic(set, walk_band(set));
}
bool norm_shown(ParSet& set, Param& item) { return shown_active(set, item) && !row_automatic(set, walk_band(set)); }

// The rows as the declaration and the passes walk them: the shown default, the declaration's enabled
// calls made again on the run's terms (save the items the final enabling step decides), and
// every declare hook run in the passes too.
template <size_t N>
std::array<SectionRow, N> for_passes(const SectionRow (&rows)[N]) {
    // Rows that set no shown condition of their own get shown_active. A row that is meant to stay
    // visible at all times has to say so, as the "UPDATED" switch does with shown_always.
    std::array<SectionRow, N> out = with_shown_fallback(rows, shown_active);
    for (SectionRow& r : out) {
        // Rows left to the final pass must not get their predicate repeated. It returns false, so
        // each run would disable them again on top of what the final pass decides.
        if (r.declareEnabled && r.declareEnabled != final_pass_decides && r.declareEnabled != never)
            r.enabledByContext = r.declareEnabled;
        // The comparison is for exactly declare-only. Hooks with modes of their own, such as the
        // passes-only collectors or the frequency text, keep them unchanged.
        if (r.hook && r.hookModes == kDeclareOnly) r.hookModes = kDeclareOnly | kPasses34;
    }
    return out;
}



// ---- the section page ----

const SectionRow kOverview[] = {
    row_of(RowClass::DisplayTwo, ID_Multiband5_OutBar_band0).secondAt(meter_record<kMb2Meter, true>)
        .meter(1, -24, 0, 6, 1).color(19).shortText("").extra(4).fieldAt(meter_record<kMb2Meter, false>)
        .init(InitSource::Constant).post(kPostTrackBypass).declareEnabled(band_in_use).web(65),
    mirror(PARAM_Multiband5_monitor_band0, "Mb5Mon%d", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::monitor>;
        // One byte for each band, so band k is found k bytes behind the first.
        r.engineStep = 1;
        r.declareEnabled = band_in_use;
    }).shownWhen(monitor_shown),
};
// The order of these definitions counts. Within a source file, objects are initialized from top to
// bottom, and the family refers to the rows of this array. It must therefore be built before the
// family and live as long as the program.
const auto kOverviewWalked = for_passes(kOverview);
const RowFamily kOverviewFamily = row_family(kOverviewWalked, kBands);

// ---- the spectral balance page ----

const SectionRow kSpectralBalance[] = {
    mirror(PARAM_Multiband5_compress2_spectral_balance_on, "Mb5SBO%d", [](SectionRow& r) {
        // The engine field and the enabled condition have to be given here, since
        // multiband2_mirror has removed those of the first compressor.
        r.engine = mb2_record::field<&MultibandSection::spectral_balance_on>;
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_compress2_spectral_balance_smoothstart, "Mb5SBS%d", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::smooth_start>;
        r.declareEnabled = band_in_use;
    }).shownWhen(balance_heading_shown),
    mirror_in_array(PARAM_Multiband5_compress2_spectral_balance_threshold_0, "Mb5SBT%d",
                    mb2_record::field<&MultibandSection::spectral_balance_threshold>, band_in_use)
        .shownWhen(balance_band_shown),
    mirror_in_array(PARAM_Multiband5_compress2_spectral_balance_slope_0, "Mb5SBl%d",
                    mb2_record::field<&MultibandSection::spectral_balance_slope>, band_in_use)
        .shownWhen(balance_band_shown),
    mirror_in_array(PARAM_Multiband5_compress2_spectral_balance_power_0, "Mb5SBP%d",
                    mb2_record::field<&MultibandSection::spectral_balance_power>, band_in_use)
        .shownWhen(balance_band_shown),
};
const auto kSpectralBalanceWalked = for_passes(kSpectralBalance);
const RowFamily kSpectralBalanceFamily = row_family(kSpectralBalanceWalked, kBands);

// ---- attack, release, dynamic speeds and release gate ----


const SectionRow kAttack[] = {
    band(PARAM_Multiband5_downspeed_band0, "Mb5Dwn%d", mb2_record::band<&BandRecord::downspeed>, band_in_use,
        speed_scale<kAttackFactor>),
    band(PARAM_Multiband5_attackSpeedThreshold_band0, "M5AThr%d",
        mb2_record::compressor<&Compressor2Settings::attackSpeedThreshold>, band_in_use,
         max_speed_declared<PARAM_Multiband5_downspeed_band0, kAttackFactor, 3000.0, 4.0, 0.003, kAttackLimited>),
    band(PARAM_Multiband5_peak_mode_attack_speedup_band0, "M5AFasA%d",
        mb2_record::compressor<&Compressor2Settings::peak_mode_attack_speedup>,
         band_in_use, nullptr, Hook::First).shownWhen(attack_start_shown),
    band(PARAM_Multiband5_attackResistance_AutoFix_band0, "M5NSAA%d",
        mb2_record::compressor<&Compressor2Settings::attackResistance_AutoFix>,
         final_pass_decides, auto_fix_declared<kAttackManual>),
    band(PARAM_Multiband5_attackResistance_band0, "M5NSlA%d",
        mb2_record::compressor<&Compressor2Settings::attackResistance>, band_in_use,
         shape_declared<PARAM_Multiband5_attackResistance_AutoFix_band0, 0>),
    band(PARAM_Multiband5_attackSpeedLetThrough_band0, "M5ASlw%d",
        mb2_record::compressor<&Compressor2Settings::attackSpeedLetThrough>, final_pass_decides)
        .shownWhen(band_item_regular<PARAM_Multiband5_attackSpeedThreshold_band0>),
    band(PARAM_Multiband5_attack_oil_temperature_rise_speed_band0, "M5ATSp%d",
         mb2_record::compressor<&Compressor2Settings::attack_oil_temperature_rise_speed>, final_pass_decides)
        .shownWhen(band_item_regular<PARAM_Multiband5_attackSpeedThreshold_band0>),
};
// The order inside kAttack is part of how it works: the attack time stands before the speed limit
// that is scaled by it, and the auto-fix switch before the shape that asks for it.
const auto kAttackWalked = for_passes(kAttack);
const RowFamily kAttackFamily = row_family(kAttackWalked, kBands);

// Built like the attack rows and bound to the same order: release time before speed limit,
// auto-fix before shape. The let-through and speedup rows appear for a band only while its own
// speed limit holds a value.
const SectionRow kRelease[] = {
    band(PARAM_Multiband5_upspeed_band0, "M5Ups%d", mb2_record::band<&BandRecord::upspeed>, band_in_use,
        speed_scale<kReleaseFactor>),
    band(PARAM_Multiband5_releaseSpeedThreshold_band0, "M5RThr%d",
        mb2_record::compressor<&Compressor2Settings::releaseSpeedThreshold>, band_in_use,
         max_speed_declared<PARAM_Multiband5_upspeed_band0, kReleaseFactor, 1260.0, 2.5, 0.0018, kReleaseLimited>),
    band(PARAM_Multiband5_release_hold_band0, "M5RHold%d", mb2_record::compressor<&Compressor2Settings::release_hold>,
        band_in_use, nullptr, Hook::First),
    band(PARAM_Multiband5_releaseSpeedThresholdIncreasesUpto_band0, "M5RThM%d",
         mb2_record::compressor<&Compressor2Settings::releaseSpeedThresholdIncreasesUpto>, band_in_use),
    band(PARAM_Multiband5_releaseResistance_AutoFix_band0, "M5NSAR%d",
        mb2_record::compressor<&Compressor2Settings::releaseResistance_AutoFix>,
         final_pass_decides, auto_fix_declared<kReleaseManual>),
    band(PARAM_Multiband5_releaseResistance_band0, "M5NSlR%d",
        mb2_record::compressor<&Compressor2Settings::releaseResistance>, band_in_use,
         shape_declared<PARAM_Multiband5_releaseResistance_AutoFix_band0, 1>),
    band(PARAM_Multiband5_releaseSpeedLetThrough_band0, "M5RSlw%d",
        mb2_record::compressor<&Compressor2Settings::releaseSpeedLetThrough>, final_pass_decides)
        .shownWhen(band_item_regular<PARAM_Multiband5_releaseSpeedThreshold_band0>),
    band(PARAM_Multiband5_release_oil_temperature_rise_speed_band0, "M5RTSp%d",
         mb2_record::compressor<&Compressor2Settings::release_oil_temperature_rise_speed>, final_pass_decides)
        .shownWhen(band_item_regular<PARAM_Multiband5_releaseSpeedThreshold_band0>),
    band(PARAM_Multiband5_nonlinearRelease_band0, "M5RNoL%d",
        mb2_record::compressor<&Compressor2Settings::nonlinearRelease>, band_in_use),
};
const auto kReleaseWalked = for_passes(kRelease);
const RowFamily kReleaseFamily = row_family(kReleaseWalked, kBands);

// The adjustment comes first because it raises kDynamic. The slow threshold takes the changes of
// the band, and the two overrides after it read them. The thresholds are shown by their override,
// which stands further down, so a change there reaches them one run later.
const SectionRow kDynamicRows[] = {
    as_row(band(PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_band0, "M5ADA%02d",
                mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change>, band_in_use,
                dynamic_change_declared),
           [](SectionRow& r) { r.name = "Maximum dynamic attack speed adjustment band %d"; }),
    band(PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_fast_band0, "M5ADF%02d",
         mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_fast>, final_pass_decides)
        .shownWhen(band_item_regular<PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0>),
    // The changes of the band's times and adjustment are taken before the overrides that show them.
    band(PARAM_Multiband5_dynamicattackrelease_dynamic_threshold_slow_band0, "M5ADS%02d",
         mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_threshold_slow>, final_pass_decides,
         dynamic_changes_taken)
        .shownWhen(band_item_regular<PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_slow_band0>),
    band(PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_fast_band0, "M5ARF%02d",
         mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_fast>,
         final_pass_decides,
         relative_override_declared<true>).shownWhen(dynamic_detail_shown),
    band(PARAM_Multiband5_dynamicattackrelease_dynamic_speed_change_rel_slow_band0, "M5ARS%02d",
         mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_dynamic_speed_change_rel_slow>,
         final_pass_decides,
         relative_override_declared<false>).shownWhen(dynamic_detail_shown),
    band(PARAM_Multiband5_dynamicattackrelease_immediate_attack_band0, "M5GSpI%d",
         mb2_record::compressor<&Compressor2Settings::dynamicattackrelease_immediate_attack>, final_pass_decides)
        .shownWhen(dynamic_detail_shown),
};
const auto kDynamicRowsWalked = for_passes(kDynamicRows);
const RowFamily kDynamicFamily = row_family(kDynamicRowsWalked, kBands);

// Freeze must come directly before slowdown, which reads kFreeze and the freeze level of the same
// band. The slowdown row is written out in full, with no entry in kMirrors, so it does not appear
// among the mirrored pairs either.
const SectionRow kGateRows[] = {
    as_row(band(PARAM_Multiband5_gate_threshold_hard_band0, "M5GStp%d", mb2_record::compressor<&Compressor2Settings::gate_threshold_hard>, band_in_use,
                gate_freeze_declared),
           [](SectionRow& r) { r.labels[0] = "Gate freeze|%+.1f dB"; }),
    db_row(PARAM_Multiband5_gate_threshold_soft_band0, "M5GSlw%d", "Release Gate Slowdown band %d",
           "Gate slowdown|%+.1f dB")
        .decimals(1).range(0, 32768, 33554432).curve(5).ref(32768).fieldAt(mb2_record::band<&BandRecord::gate>)
        .fixedLabels().declareEnabled(band_in_use).publishedAt(band_sequence)
        .hook(gate_slowdown_declared, kDeclareOnly),
    band(PARAM_Multiband5_max_gate_speed_band0, "M5GSpM%d", mb2_record::compressor<&Compressor2Settings::max_gate_speed>,
        final_pass_decides, nullptr,
         Hook::First).shownWhen(auto_gate_speed_shown),
    band(PARAM_Multiband5_gate_speed_band0, "M5GSpd%d", mb2_record::compressor<&Compressor2Settings::gate_speed>,
        final_pass_decides).shownWhen(gate_speed_shown),
};
const auto kGateRowsWalked = for_passes(kGateRows);
const RowFamily kGateFamily = row_family(kGateRowsWalked, kBands);

// ---- levels, limit / clip, detection ----

const SectionRow kLevels[] = {
    band(PARAM_Multiband5_DensityDrive_band0, "Mb5Den%d", mb2_record::compressor<&Compressor2Settings::DensityDrive>,
        band_in_use,
         band_display_declared<true>),
    band(PARAM_Multiband5_threshold_band0, "Mb5Thr%d", mb2_record::band<&BandRecord::threshold>, band_in_use),
    // Unlike the first compressor's, never scaled.
    band(PARAM_Multiband5_threshold_stop_band0, "Mb5ST%d", mb2_record::compressor<&Compressor2Settings::threshold_stop>,
        band_in_use,
         high_special<kOff, 130072.0f>),
    band(PARAM_Multiband5_knee_band0, "Mb5Kne%d", mb2_record::band<&BandRecord::knee>, band_in_use),
    band(PARAM_Multiband5_amplification_out_band0, "Mb5AmO%d", mb2_record::band<&BandRecord::amplification_out>,
        band_in_use,
         band_display_declared<false>),
};
const auto kLevelsWalked = for_passes(kLevels);
const RowFamily kLevelsFamily = row_family(kLevelsWalked, kBands);

// The limit level comes first, since the limit time and "limit before compress" are shown only
// while it holds a value. It has no entry in kMirrors and is written out here. Against the
// reference of 32768 its bounds 1024 and 33554432 are about -30 dB and +60 dB, and the mark for
// "off", 2050000, is about +36 dB.
const SectionRow kLimit[] = {
    db_row(PARAM_Multiband5_clip_band0, "Mb5Lim%d", "Limit level band %d", "Limit|%+.2f dB").decimals(2)
        .range(1024, 2097152, 33554432).curve(5).ref(32768).fieldAt(mb2_record::band<&BandRecord::clip>).fixedLabels()
        .declareEnabled(band_in_use).publishedAt(band_sequence).hook((high_special<kOff, 2050000.0f>), kDeclareOnly),
    // Unlike the first compressor's, the limit time stays enabled whatever the limiter type.
    band(PARAM_Multiband5_limit_speed_band0, "M5LTIM%d", mb2_record::compressor<&Compressor2Settings::limit_speed>,
         band_in_use).curve(2).shownWhen(band_item_regular<PARAM_Multiband5_clip_band0>),
    band(PARAM_Multiband5_limit_before_compress_band0, "M5LBC%d", mb2_record::band<&BandRecord::limit_before_compress>,
        band_in_use).shownWhen(band_item_regular<PARAM_Multiband5_clip_band0>),
    as_row(band(PARAM_Multiband5_legacy_limiter_band0, "M5LEGL%d", mb2_record::compressor<&Compressor2Settings::legacy_limiter>, band_in_use),
           [](SectionRow& r) { r.labels[0] = "Limit type|%s"; }),
    as_row(band(PARAM_Multiband5_clip_instead_band0, "M5CLP%d", mb2_record::compressor<&Compressor2Settings::clip_instead>, band_in_use, nullptr,
                Hook::First),
           [](SectionRow& r) {
               r.labels[0] = "Clip|%+.2f dB";
               // Goes with the two decimal places in the label above; the two should be changed
               // together.
               r.payload.decimals = 2;
           }),
    band_in_section(PARAM_Multiband5_clip_soft_band0, "M5CLS%d", mb2_record::field<&MultibandSection::clip_soft>, 1,
        band_in_use, nullptr,
                    Hook::First).shownWhen(band_item_regular<PARAM_Multiband5_clip_instead_band0>),
};
const auto kLimitWalked = for_passes(kLimit);
const RowFamily kLimitFamily = row_family(kLimitWalked, kBands);

// The feedback switch precedes the feedback value it hides, and the detection type precedes the
// RMS size and peak mode, whose conditions read it. The peak mode hook also depends on this order
// when it raises kPeakShown.
const SectionRow kSound[] = {
    band(PARAM_Multiband5_feedback_pow2_band0, "Mb5FB2%d", mb2_record::compressor<&Compressor2Settings::feedback_pow2>,
        band_in_use, nullptr, Hook::First),
    band(PARAM_Multiband5_feedback_band0, "Mb5FB%d", mb2_record::band<&BandRecord::feedback>, band_in_use)
        .shownWhen(feedback_shown),
    // Always the analog labels: the second compressor has no type to switch them.
    as_row(band(PARAM_Multiband5_DetectionType_band0, "Mb5Det%d", mb2_record::band<&BandRecord::DetectionType>, band_in_use),
           [](SectionRow& r) { r.payload.options = kDetectionTypes; }),
    band(PARAM_Multiband5_rms_size_band0, "bM5RS%2d", mb2_record::compressor<&Compressor2Settings::rms_size>,
        band_in_use).shownWhen(rms_size_shown),
    band(PARAM_Multiband5_peak_mode_band0, "M5Peak%d", mb2_record::compressor<&Compressor2Settings::peak_mode>,
        final_pass_decides, peak_mode_declared).shownWhen(peak_mode_shown),
    band(PARAM_Multiband5_itu1770_bass_band0, "M5B177%d", mb2_record::band<&BandRecord::itu1770_bass>, band_in_use),
    band(PARAM_Multiband5_lookahead_band0, "M5Ahe%d", mb2_record::compressor<&Compressor2Settings::lookahead>,
        band_in_use),
};
const auto kSoundWalked = for_passes(kSound);
const RowFamily kSoundFamily = row_family(kSoundWalked, kBands);

// ---- behavior ----

const SectionRow kBehavior[] = {
    band(PARAM_Multiband5_ratio_band0, "Mb5Rat%d", mb2_record::band<&BandRecord::ratio>, band_in_use,
        high_special<kInfinite, 1000.0f>),
    band(PARAM_Multiband5_ratio_progressive_band0, "Mb5RaP%02d",
        mb2_record::compressor<&Compressor2Settings::ratio_progressive>, band_in_use).shownWhen(progressive_shown),
    band(PARAM_Multiband5_ratio_progressive_UPDATED_band0, "MB5RaU%02d",
        mb2_record::compressor<&Compressor2Settings::ratio_progressive_UPDATED>, never,
         switch_loaded_at<false>).shownWhen(shown_always),
    band(PARAM_Multiband5_ratio_band0_max, "Mb5RaM%d", mb2_record::compressor<&Compressor2Settings::ratio_max>,
        band_in_use,
         high_special<kInfinite, 1000.0f>).shownWhen(max_ratio_shown),
    band(PARAM_Multiband5_ratio_band0_max_at, "Mb5RAA%d", mb2_record::compressor<&Compressor2Settings::ratio_max_at>,
        band_in_use).shownWhen(max_ratio_at_shown),
    band(PARAM_Multiband5_max_release_speedup_band0, "Mb5MRS%d",
        mb2_record::compressor<&Compressor2Settings::max_release_speedup>, band_in_use)
        .shownWhen(release_distance_shown),
    band(PARAM_Multiband5_covfefe_band0, "M5Covf%d", mb2_record::compressor<&Compressor2Settings::covfefe>,
         final_pass_decides).hook(real_rms_collected, kPasses34).shownWhen(real_rms_shown),
    band(PARAM_Multiband5_rms_allow_fast_s_db_band0, "M5AS%d",
        mb2_record::compressor<&Compressor2Settings::rms_allow_fast_s_db_band0>, final_pass_decides)
        .shownWhen(real_rms_shown),
    // The first compressor's row starts "off" (its engine preset lies outside the range); so does this.
    band(PARAM_Multiband5_window_band0, "Mb5Win%d", mb2_record::compressor<&Compressor2Settings::window>, band_in_use,
        low_special<kOff, 0.0f>),
    band(PARAM_Multiband5_channel_separation_band0, "Mb5ChS%d", mb2_record::band<&BandRecord::channel_separation>,
        band_in_use,
         high_special<kMax, 1.0f>),
    band(PARAM_Multiband5_channel_linking_band0, "M5ChL%d", mb2_record::compressor<&Compressor2Settings::channel_linking>,
        band_in_use,
         high_special<kNone, 32.0f>),
    band(PARAM_Multiband5_keep_sum_of_channels_constant_band0, "M5ChCon%d",
        mb2_record::compressor<&Compressor2Settings::keep_sum_of_channels_constant>,
         band_in_use, nullptr, Hook::First).shownWhen(constant_sum_shown),
    // The final enabling pass follows the last band's lowpass.
    band(PARAM_Multiband5_lowpass_filter_start_band0, "M5LPFS%d",
        mb2_record::compressor<&Compressor2Settings::lowpass_filter_start>, band_in_use,
         final_pass),
};
// The lowpass row has to remain the last of kBehavior. In the building walk a row placed after it
// would not be declared yet for the last band when the final pass runs, and enable would pass over
// it. The covfefe rows must also come before it, as they collect kRealRms.
const auto kBehaviorWalked = for_passes(kBehavior);
const RowFamily kBehaviorFamily = row_family(kBehaviorWalked, kBands);

// ---- bands and band coupling ----

const SectionRow kBandRows[] = {
    as_row(mirror_in_array(PARAM_Multiband5_Freq_band0, "Mb5Frq%02d", mb2_record::field<&MultibandSection::Freq_band>, band_in_use),
           [](SectionRow& r) {
               // mirror_in_array has emptied the hook, so it is fetched from the original row. The
               // row is certain to exist: kMirrors names the same identifier, and base_row would
               // have stopped the program without it.
               r.hook = multiband1_row(PARAM_Multiband3_Freq_band0)->hook;  // marks it included
               r.hookModes = kDeclareOnly;
           }),
    mirror(ID_Multiband5_Label_band0, nullptr, [](SectionRow& r) {
        r.declareEnabled = band_in_use;
        r.hook = frequency_text;
        // The text is written when the label is declared and again in the store walk. As these
        // modes are not plain declare-only, for_passes adds none.
        r.hookModes = kDeclareOnly | walk_mode_bit(kWalkStore);
    }),
    mirror_in_array(PARAM_Multiband5_steepness_left_band0, "Mb5StL%d", mb2_record::field<&MultibandSection::perBand>,
        band_in_use),
    mirror_in_array(PARAM_Multiband5_steepness_right_band0, "Mb5StR%d", mb2_record::field<&MultibandSection::perBand, kBands>,
        band_before_last).shownWhen(right_slope_shown),
    mirror_in_array(PARAM_Multiband5_wavessquaredvalue_band0, "Mb5FlV%d",
                    mb2_record::field<&MultibandSection::wavessquaredvalue>, flat_top_in_use)
        .shownWhen(flat_top_shown),
};
// Left and right slopes share the array perBand: the left slope of band index k is entry k, the
// right one entry kBands + k. A change of kBands or of that layout affects both rows.
const auto kBandRowsWalked = for_passes(kBandRows);
const RowFamily kBandRowsFamily = row_family(kBandRowsWalked, kBands);

// The cells come first, then the automatic switch and the normalizing switch of each row.
// cell_shown, cell_stored and norm_shown all ask the automatic switch, so it decides what the
// operator can see and what is stored.
const SectionRow kCoupling[] = {
    // The passes leave the cells of automatic rows to the block; until they walk this section
    // every cell is written as shown.
    mirror(PARAM_Multiband5_BandCouplingMatrix_1_1, "Mb5Cp%d-%d", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::couplingMatrixStored, 0>;
        // The outer step goes from one matrix row to the next, the inner step from column to
        // column. With nine bands and floats of four bytes a row takes 36 bytes, so the cell in
        // row 3, column 2 lies 2 * 36 + 1 * 4 = 76 bytes behind the first.
        r.engineStep = kBands * sizeof(float);
        r.engineStep2 = sizeof(float);
        r.declareEnabled = cell_in_use;
        r.hook = matrix_row_refreshed;
        // Left out of the building walk, where the block's refresh flag is cleared and not taken,
        // so there is no fresh matrix to copy.
        r.hookModes = kPasses34;
        r.storedWhen = cell_stored;
    }).shownWhen(cell_shown),
    mirror(PARAM_Multiband5_BandCouplingMatrix_Auto_1, "Mb5CpA%d", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::matrixAuto>;
        // One byte for each matrix row, not for each cell.
        r.engineStep = 1;
        r.declareEnabled = band_in_use;
    }),
    mirror(PARAM_Multiband5_BandCouplingMatrix_Norm_1, "Mb5CpN%d", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::matrixNorm>;
        r.engineStep = 1;
        r.declareEnabled = band_in_use;
    }).shownWhen(norm_shown),
};
const auto kCouplingWalked = for_passes(kCoupling);
const RowFamily kCouplingFamily = row_family(kCouplingWalked, kBands);


// The walk follows this list, and many hooks read what earlier rows have left: the page clears the
// flags, the multipliers feed the speed factors, the band count comes before the families, and the
// attack to detection pages collect flags for the final pass at the end of the behavior page.
// Moving a row means checking what its hook reads and who reads its results.
const SectionRow kRows[] = {
    page_row(ID_SUBLEVEL_MULTIBAND5, "Multiband Compressor 2", "Multiband 2").depth(2)
        .title("Multiband Compressor 2").hook(page_declared, kDeclareOnly).in(kSection),
    heading_row(ID_MULTIBAND5_MAIN, "Main").shownWhen(main_heading_shown),
    switch_row(PARAM_multiband5_on, "Mb5Enab", "Enabled", "Multiband 2|%s").style(1)
        .field(mb2_record::field<&MultibandSection::on>).hook(switch_walked, kPasses34)
        .shownWhen(front_rules::gate_at<48>),
    mirror(PARAM_multiband5_Hear, "Mb5Hear", [](SectionRow& r) {
        // The flag lies in the shared singleChoice record and not in this section's own, at the
        // index for the second compressor.
        r.engine = [](Common& c) -> void* { return &c.settings->singleChoice.flags[kHearLowLatencyCompressor2]; };
    }).shownWhen(hear_shown),
    // Kept for older settings only: never shown, written or taken from presets.
    switch_row(PARAM_multiband5_combine_with_previous_filter, "Mb5Comb", "Combine with previous filter",
               "Combine bands with Multiband 1|%s")
        
        .field([](Common& c) -> void* { return &c.entry.multiband5CombineWithPrevious; }, FieldWidth::AtomicByte)
        .post(kPostNotInPresets | kPostNotSaved | kPostHidden | kPostDisabled).availableWhen(never_available),
    heading_row(ID_OPEN_MULTIBAND5_BANDSETTINGS, "Band settings"),
    heading_row(ID_OPEN_MULTIBAND5_BANDSETTINGS5, "Band controls"),
    heading_row(ID_OPEN_MULTIBAND5_MAIN, "Main"),
    heading_row(ID_OPEN_MULTIBAND5_MISC, "Miscellaneous"),
    heading_row(ID_OPEN_MULTIBAND5_MISC_MORE, "More miscellaneous settings"),
    heading_row(ID_OPEN_MULTIBAND5_QUICKADJUST, "Speeds"),
    mirror_bound(PARAM_Multiband5_DensityDrive, "Mb5Dens", mb2_record::field<&MultibandSection::DensityDrive>,
        density_declared),
    mirror_bound(PARAM_Multiband5_TotalMultiplier, "Mb5Aggr", mb2_record::field<&MultibandSection::TotalMultiplier>),
    heading_row(ID_OPEN_Multiband5_SPEEDUP, "Compatibility"),
    heading_row(ID_OPEN_Multiband5_COMPATIBILITY_MORE, "Legacy modes"),
    // Unlike the first compressor's, shown whatever the type (deprecated, loaded at 0).
    mirror_bound(PARAM_Multiband5_allow_SPEEDUP, "Mb5Fast", mb2_record::field<&MultibandSection::allow_SPEEDUP>,
        switch_loaded_at<false>),
    mirror_bound(PARAM_Multiband5_symmetric_release_threshold_autopow2, "Mb5SRTA",
                 mb2_record::field<&MultibandSection::symmetric_release_threshold_autopow2>, switch_loaded_at<false>),
    heading_row(ID_OPEN_MULTIBAND5_MAINLEVELS, "Levels"),
    mirror_bound(PARAM_Multiband5_Drive, "Mb5Drive", mb2_record::field<&MultibandSection::Drive>),
    // The total speed factor is taken once the levels are declared.
    mirror_bound(PARAM_Multiband5_Amplification, "Mb5Amp", mb2_record::field<&MultibandSection::Amplification>,
        amplification_declared),
    mirror_bound(PARAM_Multiband5_AttackMultiplier, "Mb5AttM", mb2_record::field<&MultibandSection::AttackMultiplier>,
        attack_multiplier_declared),
    mirror_bound(PARAM_Multiband5_ReleaseMultiplier, "Mb5RelM",
                 mb2_record::field<&MultibandSection::ReleaseMultiplier>, release_multiplier_declared),
    mirror(PARAM_MULTIBAND5_HIDEMEDIAN, "Mb5HiMed", [](SectionRow& r) { r.labels[1] = "Show|%s"; }),
    heading_row(ID_OPEN_MULTIBAND5_CFBD, "Band filters"),
    mirror_bound(PARAM_MULTIBAND5_compensate_for_band_distance, "Mb5CFBD",
                 mb2_record::field<&MultibandSection::compensate_for_band_distance>, switch_loaded_at<true>),
    heading_row(ID_OPEN_Multiband5_Emphasis, "Pre-emphasized compress"),
    mirror_bound(PARAM_Multiband5_Preemphasis, "Mb5Preem", mb2_record::field<&MultibandSection::Preemphasis>, low_special<kOff,
        0.0f>),
    mirror_bound(PARAM_Multiband5_Preemphasis_upto, "Mb5PreeE", mb2_record::field<&MultibandSection::Preemphasis_upto>,
        preemphasis_upto_declared).shownWhen(preemphasis_upto_shown),
    heading_row(ID_OPEN_MULTIBAND5_NOFBANDS, "Bands"),
    mirror_bound(PARAM_Multiband5_Bands, "Mb5Bands", mb2_record::field<&MultibandSection::Bands>, band_count_declared),
    heading_row(ID_OPEN_MULTIBAND5_FLATNESS, "Flat frequency response"),
    // Unlike the first compressor's, shown and changeable; still kept out of files and presets.
    mirror(PARAM_Multiband5_flat_frequency_response, "Mb5Flat",
           [](SectionRow& r) { r.post = kPostNotSaved | kPostNotInPresets; }),
    // Keys of nine characters, cut to eight like the first compressor's.
    mirror_bound(PARAM_Multiband5_wavessquared, "Mb5FlatTp", mb2_record::field<&MultibandSection::wavessquared>,
        flat_tops_declared),
    mirror_bound(PARAM_Multiband5_flat_frequency_response_new, "Mb5FlaN",
                 mb2_record::field<&MultibandSection::flat_frequency_response>, flat_new_declared)
        .shownWhen(flat_new_shown),
    mirror_bound(PARAM_Multiband5_protect_weird_shapes, "Mb5FlatPr",
        mb2_record::field<&MultibandSection::protect_weird_shapes>).shownWhen(weird_shapes_shown),
    mirror_bound(PARAM_Multiband5__compatibility_skip_flat_frequency, "Mb5FlatBF",
                 mb2_record::field<&MultibandSection::skip_flat_frequency>, skip_flat_declared)
        .shownWhen(skip_flat_shown),
    heading_row(ID_OPEN_Multiband5_Compatibility, "Compatibility settings"),
    heading_row(ID_OPEN_MULTIBAND5_WIDEBAND_GATE, "Wideband release gate"),
    heading_row(ID_OPEN_MULTIBAND5_GATE_SPEED, "More gate settings"),
    mirror_bound(PARAM_Multiband5_gate_threshold_hard, "M5GStpW",
                 mb2_record::field<&MultibandSection::gate_threshold_hard>, low_special<kOff, 0.3f>),
    mirror_bound(PARAM_Multiband5_gate, "Mb5GatW", mb2_record::field<&MultibandSection::gate>, wide_gate_declared),
    mirror_bound(PARAM_Multiband5_gate_speed, "M5GSpdW", mb2_record::field<&MultibandSection::gate_speed>,
        wide_gate_speed_declared).shownWhen(wide_gate_speed_shown),
    heading_row(ID_OPEN_MULTIBAND5_LINKING_COUPLING, "Band interactions"),
    heading_row(ID_OPEN_MULTIBAND5_COUPLING, "Band coupling"),
    mirror_bound(PARAM_Multiband5_band_coupling, "Mb5Coup", mb2_record::field<&MultibandSection::band_coupling>,
        coupling_declared),
    mirror_bound(PARAM_Multiband5_band_coupling_only_pull_down, "Mb5CoDo",
        mb2_record::field<&MultibandSection::band_coupling_only_pull_down>).shownWhen(coupling_detail_shown),
    mirror(PARAM_Multiband5_loosen_lowest, "Mb5LoLo", [](SectionRow& r) {
        // The step stays 0, as the setting is one value for the whole section and not one for each
        // band.
        r.engine = mb2_record::field<&MultibandSection::loosen_lowest>;
        r.declareEnabled = coupling_regular;
    }).shownWhen(coupling_detail_shown),
    mirror(PARAM_Multiband5_loosen_highest, "Mb5LoHi", [](SectionRow& r) {
        r.engine = mb2_record::field<&MultibandSection::loosen_highest>;
        r.declareEnabled = coupling_regular;
    }).shownWhen(coupling_detail_shown),
    heading_row(ID_OPEN_MULTIBAND5_LINKING, "Band linking"),
    mirror(PARAM_Multiband5_link_method, "Mb5NonLi", [](SectionRow& r) {
        r.labels[0] = "Non-linear band linking|%s";
        r.engine = mb2_record::field<&MultibandSection::link_method>;
    }),
    mirror(PARAM_Multiband5_link_1_0, "Mb5L1_0", [](SectionRow& r) {
        // The identifiers count bands from 0 and the labels from 1, so link_1_0 is shown as 2->1
        // and link_2_1 as 3->2. The first label is the long form, the second the short one.
        r.labels[0] = "Link band 2->1|%.0f%%";
        r.labels[1] = "2->1|%.0f%%";
        r.engine = mb2_record::field<&MultibandSection::link_1_0>;
    }).shownWhen(outer_link_shown),
    mirror(PARAM_Multiband5_link_2_1, "Mb5L2_1", [](SectionRow& r) {
        r.labels[0] = "Link band 3->2|%.0f%%";
        r.labels[1] = "3->2|%.0f%%";
        r.engine = mb2_record::field<&MultibandSection::link_2_1>;
    }).shownWhen(inner_link_shown),
    mirror_bound(PARAM_Multiband5_link_Nm2_Nm1, "Mb5LN2N1", mb2_record::field<&MultibandSection::link_Nm2_Nm1>)
        .shownWhen(inner_link_shown),
    mirror_bound(PARAM_Multiband5_link_Nm1_N, "Mb5LN1N", mb2_record::field<&MultibandSection::link_Nm1_N>)
        .shownWhen(outer_link_shown),
    heading_row(ID_OPEN_MULTIBAND5_OVERVIEW, "Overview"),
    row_of(RowClass::Family, -1).family(&kOverviewFamily),
    // The quick overview and the group headings of the further settings.
    page_row(ID_SUBLEVEL_MULTIBAND5_OVERVIEW, "Quick overview").depth(3).hook(speed_factors, kDeclareOnly),
    heading_row(ID_MULTIBAND5_OVERVIEW, "Quick overview").style(9).webThird(54),
    heading_row(ID_OPEN_MULTIBAND5_BANDMIX, "Band mix"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_ATTACK, "More attack settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_ATTACK_START, "Start"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_ATTACK_SHAPE, "Shape"),
    // The speedup and peak headings follow the band settings of every shown band: the final
    // enabling pass decides.
    heading_row(ID_OPEN_MULTIBAND5_MORE_ATTACK_OIL, "Speedups").declareEnabled(final_pass_decides),
    heading_row(ID_OPEN_MULTIBAND5_MORE_RELEASE, "More release settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_RELEASE_DETECTION, "Detection"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_RELEASE_SHAPE, "Shape"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_RELEASE_SPEEDUP, "Speedups"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_THRESHOLD, "More threshold settings")
        .hook(threshold_heading_declared, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND5_MORE_LIMITER, "More limiter settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_CLIPPER, "More clipper settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_CLIPPER_SOFT, "Soft clipper"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_GATE, "More gate settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_GATE_SPEED, "Gate speed"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_SIDECHAIN, "Side chain settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_SIDECHAIN_SHORT, "Side chain"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DEPRECATED, "Deprecated RMS settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DYNAMICS, "More dynamic attack/release settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DYNAMICS_SLOWER, "When moving slower"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DYNAMICS_FASTER, "When moving faster"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DETECTION, "More detection settings"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DETECTION_FEEDBACK, "Feedback"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DETECTION_PEAK, "Peaks").declareEnabled(final_pass_decides),
    heading_row(ID_OPEN_MULTIBAND5_MORE_DETECTION_LOOKAHEAD, "Lookahead"),
    heading_row(ID_OPEN_MULTIBAND5_MORE_BEHAVIOR, "More behavior settings"),
    // Attack, release, dynamic speeds and release gate.
    page_row(ID_SUBLEVEL_MULTIBAND5_ATTACK, "Attack").depth(3)
        .hook(clear_flags<kAttackLimited | kAttackManual>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_ATTACK, "Attack").style(7).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kAttackFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_RELEASE, "Release").depth(3)
        .hook(clear_flags<kReleaseLimited | kReleaseManual>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_RELEASE, "Release").style(8).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kReleaseFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_DYNAMIC, "Dynamic speeds").depth(3).hook(clear_flags<kDynamic>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_DYNAMIC, "Dynamic").style(5).webThird(54).hook(restyle<2>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kDynamicFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_GATE, "Release Gate", "Gate").depth(3).hook(clear_flags<kGate>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_GATE, "Release Gate").style(5).webThird(54).hook(restyle<4>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kGateFamily),
    // Levels, limit / clip, detection and behavior; the final enabling pass follows the last
    // band's lowpass.
    page_row(ID_SUBLEVEL_MULTIBAND5_LEVELS, "Levels").depth(3),
    heading_row(ID_MULTIBAND5_LEVELS, "Levels").style(7).webThird(54).hook(restyle<6>, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kLevelsFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_LIMIT, "Limit / Clip").depth(3),
    heading_row(ID_OPEN_MULTIBAND5_LIMIT, "Limit"),
    heading_row(ID_MULTIBAND5_LIMIT, "Limiters and clippers").style(5).webThird(54).hook(restyle<4>, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND5_CLIP, "Clipping"),
    row_of(RowClass::Family, -1).family(&kLimitFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_SOUND, "Detection").depth(3).hook(clear_flags<kPeakShown>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_SOUND, "Detection").style(13).webThird(54).hook(restyle<4>, kDeclareOnly),
    heading_row(ID_MULTIBAND5_CHANNELS, "Channels"),
    heading_row(ID_SUBLEVEL_MULTIBAND5_SIDECHAIN, "Side chain"),
    row_of(RowClass::Family, -1).family(&kSoundFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_BEHAVIOR, "Behavior").depth(3).hook(clear_flags<kRealRms>, kPasses34),
    heading_row(ID_SUBLEVEL_MULTIBAND5_RATIO, "Ratio"),
    heading_row(ID_SUBLEVEL_MULTIBAND5_HOLD, "Gating"),
    heading_row(ID_MULTIBAND5_BEHAVIOR, "Behavior").style(4).webThird(54).hook(restyle<7>, kDeclareOnly),
    heading_row(ID_OPEN_MULTIBAND5_LINKING2, "Channel linking"),
    heading_row(ID_OPEN_MULTIBAND5_WINDOW, "Window"),
    row_of(RowClass::Family, -1).family(&kBehaviorFamily),
    // Bands, spectral balance and band coupling.
    page_row(ID_SUBLEVEL_MULTIBAND5_BANDS, "Bands").depth(3),
    heading_row(ID_MULTIBAND5_MAIN_BANDS_DETAILS, "Bands").style(5),
    heading_row(ID_MULTIBAND5_MAIN_BANDS_DETAILS2, "Bands"),
    heading_row(ID_MULTIBAND5_MAIN_BANDS_DETAILS5, "Band frequencies"),
    heading_row(PARAM_MULTIBAND5_slope_left, "Left slope"),
    heading_row(PARAM_MULTIBAND5_slope_right, "Right slope"),
    row_of(RowClass::Family, -1).family(&kBandRowsFamily),
    heading_row(ID_MULTIBAND5_MAIN_BANDS_GRAPH, "Graph").style(4),
    // The band graph of the second compressor's bands, with the signal before and after it.
    mirror(ID_MULTIBAND5_GRAPH, nullptr, [](SectionRow& r) {
        r.declareEnabled = bands_above_one;
        r.engine = chain_multiband<&ChainBlocks::multibandCompressor2>;
        // multiband2_mirror has removed both signal sources, as they belonged to the first
        // compressor's graph. They must be set again here, to the history slots of this
        // compressor.
        r.payload.second = history_aux_ring<HistoryAux::kMultibandSlot + 2>;
        r.payload.thirdObject = history_aux_ring<HistoryAux::kMultibandSlot + 3>;
    }),
    page_row(ID_SUBLEVEL_MULTIBAND5_SPECTRALBALANCE, "Spectral Balance").depth(3),
    heading_row(ID_MULTIBAND5_MAIN_SPECTRALBALANCE, "Spectral Balance Compensation").style(5).webThird(54),
    heading_row(ID_MULTIBAND5_MAIN_SPECTRALBALANCE2, "Spectral Balance Compensation")
        .hook(restyle<2>, kDeclareOnly).shownWhen(balance_heading_shown),
    row_of(RowClass::Family, -1).family(&kSpectralBalanceFamily),
    page_row(ID_SUBLEVEL_MULTIBAND5_BANDCOUPLING, "Band coupling").depth(3),
    heading_row(ID_MULTIBAND5_MAIN_BANDCOUPLING_DETAILS, "Band coupling matrix").style(12).webThird(54)
        .hook(matrix_heading_declared, kDeclareOnly),
    row_of(RowClass::Family, -1).family(&kCouplingFamily),
};

// This treats the rows that stand directly in kRows. The members of a family are reached through
// its pointer and have been through for_passes with their own table, so a new family needs its own
// walked copy.
const auto kRowsWalked = for_passes(kRows);


// The pairs, found once in the table and its families.
struct MirrorPairs {
    // There is one place for each entry of kMirrors and no test for overflow when pairs are added.
    // This holds as long as each mirrored identifier belongs to a single row of the tables.
    MirroredRow pairs[std::size(kMirrors)];
    int count = 0;
    MirrorPairs() {
        const auto add = [this](const SectionRow& row) {
            // Rows without an entry in kMirrors, such as headings or the limit level, are passed
            // over. For the others base_row has already found the first compressor's row while the
            // table was built, so the second pointer is not null.
            if (const int32_t base = mirrored_base(row.id); base >= 0) pairs[count++] = {&row, multiband1_row(base)};
        };
        for (const SectionRow& row : kRowsWalked) {
            // A family row is just a holder with the identifier -1. Its members are the real rows
            // and are gone through one by one. The pairs keep pointers into the static tables,
            // which are never moved.
            if (row.cls != RowClass::Family) {
                add(row);
                continue;
            }
            for (int m = 0; m < row.family->rowCount; ++m) add(row.family->rows[m]);
        }
    }
};

}  // namespace

// Copies a row and then removes whatever ties it to the first compressor. What describes the
// setting itself stays: class, name, labels, range, decimals and the like. A column added to
// SectionRow that points to an engine field, a condition or a hook has to be cleared here too, or
// the second compressor would silently share it with the first.
SectionRow multiband2_mirror(const SectionRow& base, int32_t id, const char* key) {
    SectionRow r = base;
    r.id = id;
    r.ids = nullptr;
    // The pointer is kept and the text is not copied, so the key has to live as long as the row;
    // the callers pass literals. Null is passed for items without a stored value, such as the band
    // label and the graph.
    r.key = key;
    r.altKey = nullptr;
    // The base row's source for initial values is dropped together with its engine field, since it
    // would read the first compressor's state.
    r.initItem = -1;
    r.initRead = nullptr;
    r.initTextRead = nullptr;
    // If one of these were left in place, changing a setting of the second compressor would write
    // into the first one's record. The steps go back to 0 too, so a row with several items must
    // give its own.
    r.engine = nullptr;
    r.engineAt = nullptr;
    r.engineStep = 0;
    r.engineStep2 = 0;
    r.published = nullptr;
    r.publishedAt = nullptr;
    // The conditions from here to declareAvailable may ask for settings of the first compressor by
    // identifier, so none is carried over. Rows without a shown condition get the default in
    // for_passes.
    r.storedWhen = nullptr;
    r.enabledByContext = nullptr;
    r.exists = nullptr;
    r.shownWhen = nullptr;
    r.availableWhen = nullptr;
    r.declareEnabled = nullptr;
    r.declareVisible = nullptr;
    r.declareAvailable = nullptr;
    // Removed without exception. A row that can share the first compressor's hook takes it back
    // explicitly, by Hook::First or as the frequency row does.
    r.hook = nullptr;
    r.hookModes = 0;
    r.section = nullptr;
    // These point to further data of the first compressor, for example the signals drawn in its
    // graph. The overview meter and the graph set their own.
    r.payload.second = nullptr;
    r.payload.secondAt = nullptr;
    r.payload.thirdObject = nullptr;
    return r;
}

MirroredRows multiband2_mirrored_rows() {
    // Built at the first call and kept for the rest of the program, so the returned pointer stays
    // valid. It goes through kRowsWalked and the families, so the first call has to come after
    // this file's tables have been initialized.
    static const MirrorPairs pairs;
    return {pairs.pairs, pairs.count};
}

// Stands at the end because it is made from kRowsWalked, which must be complete by then.
const SectionTable kMultiband2Table = section_table("multiband compressor 2", kRowsWalked);
