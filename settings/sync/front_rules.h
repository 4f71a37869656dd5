#pragma once
// The pass conditions and hooks of the first processing pages (phase effects, band-pass,
// equalizer, auto EQ, natural dynamics, low level boost): what the visibility pass shows, which
// items the visibility and engine transfer passes enable, and the per-item work both passes do
// besides storing values. The row tables of those pages name them in their shownWhen,
// enabledWhen, availableWhen and hook columns.
//
// Notions: an item "is on" when it is shown and its current value is true (a hidden switch counts
// as off); "shown" is its shown state as last set, so an item later in the list is seen as the
// previous run left it; the hear gate at N holds while no block at or before chain position N is
// being heard; band k of a banded section is in use while k is below the section's band count.
#include <cstdint>

#include "settings/declarations/section_rows.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

class Param;

namespace front_rules {

// The engine's hear gate at position n: the gate is clear, or the heard block lies after n.
bool hear_gate_at(ParSet& set, int n);
// The chain position of the block whose Hear group flag is `group` (its place's variant, the group
// flag for a place outside the table; the group itself without an engine).
int chain_position(ParSet& set, int group);
// The block with that group flag is audible: the hear gate holds just before its position.
inline bool block_audible(ParSet& set, int group) { return hear_gate_at(set, chain_position(set, group) - 1); }
// The engine's copy of "Hear and Difference buttons": Hear, Difference and band monitor switches
// are shown only then.
bool hear_buttons(ParSet& set);
// The band of the item being walked (0-based).
int band(ParSet& set);
bool shown(ParSet& set, int32_t id);
inline bool on(ParSet& set, int32_t id) { return is_on(set.GetParam(id)); }
inline bool value_on(ParSet& set, int32_t id) { return get_current_bool_value(set.GetParam(id)); }
inline int64_t value_int(ParSet& set, int32_t id) { return get_current_int_value(set.GetParam(id)); }
inline float value_float(ParSet& set, int32_t id) { return get_current_float_value(set.GetParam(id)); }
// A float setting holds a value, not its special value ("off").
bool regular(ParSet& set, int32_t id);
// A gain counts as audible above 0.01 dB in magnitude.
bool audible(ParSet& set, int32_t id);
// A list between a hand-drawn curve (0) and its parametric bands (1) is shown and at 1.
bool parametric(ParSet& set, int32_t list);

// ---- conditions shared by the pages ----
template <int N>
bool gate_at(ParSet& set, Param&) {
    return hear_gate_at(set, N);
}
inline bool hear_allowed(ParSet& set, Param&) { return hear_buttons(set); }
inline bool shown_always(ParSet&, Param&) { return true; }
template <int32_t Id>
bool on_is(ParSet& set, Param&) {
    return on(set, Id);
}
template <int32_t Id>
bool shown_is(ParSet& set, Param&) {
    return shown(set, Id);
}
template <int32_t Id>
bool on_with_hear(ParSet& set, Param&) {
    return on(set, Id) && hear_buttons(set);
}
// Band k in use (k below the count item's value).
template <int32_t Count>
bool band_used(ParSet& set, Param&) {
    return band(set) < value_int(set, Count);
}
// The section on and band k in use.
template <int32_t On, int32_t Count>
bool band_used_on(ParSet& set, Param& item) {
    return on(set, On) && band_used<Count>(set, item);
}
template <int32_t On, int32_t Count>
bool band_monitor_shown(ParSet& set, Param& item) {
    return band_used_on<On, Count>(set, item) && hear_buttons(set);
}
// A right slope exists towards a used band: k below the count less one.
template <int32_t Count>
bool right_slope_used(ParSet& set, Param&) {
    return band(set) < value_int(set, Count) - 1;
}
template <int32_t On, int32_t Count>
bool right_slope_shown(ParSet& set, Param& item) {
    return on(set, On) && right_slope_used<Count>(set, item);
}
// The flat-top value of band k: the band in use and "Flat band tops" on (its value for enabling).
template <int32_t On, int32_t Count, int32_t FlatTops>
bool flat_top_shown(ParSet& set, Param& item) {
    return band_used_on<On, Count>(set, item) && on(set, FlatTops);
}
template <int32_t Count, int32_t FlatTops>
bool flat_top_enabled(ParSet& set, Param& item) {
    return band_used<Count>(set, item) && value_on(set, FlatTops);
}
// The flat response of a section: shown while "Flat band tops" is not on, enabled while its
// value is false.
template <int32_t On, int32_t FlatTops>
bool flat_response_shown(ParSet& set, Param&) {
    return on(set, On) && !on(set, FlatTops);
}
template <int32_t FlatTops>
bool flat_tops_value_off(ParSet& set, Param&) {
    return !value_on(set, FlatTops);
}
// A band graph has something to show with more than one band.
template <int32_t Count>
bool more_bands_than_one(ParSet& set, Param&) {
    return value_int(set, Count) > 1;
}
// The frequency and Q of a parametric band: the bands in force and the band's gain audible (the
// gain of band k of a run is Gain + k, of a single item Gain itself).
template <int32_t List, int32_t Gain>
bool parametric_band_shown(ParSet& set, Param&) {
    return parametric(set, List) && audible(set, Gain + band(set));
}
template <int32_t List>
bool parametric_shown(ParSet& set, Param&) {
    return parametric(set, List);
}

// ---- phase effects ----
bool rotator_switch_shown(ParSet& set, Param&);
bool rotator_early_shown(ParSet& set, Param&);
bool rotator_low_latency_shown(ParSet& set, Param&);
bool delay_switch_shown(ParSet& set, Param&);

// ---- band-pass ----
bool highpass_mode_shown(ParSet& set, Param&);
bool highpass_order_shown(ParSet& set, Param&);
bool highpass_order_enabled(ParSet& set, Param&);
bool highpass_precise_shown(ParSet& set, Param&);
bool side_chains_enabled(ParSet& set, Param&);
bool side_chain_offset_enabled(ParSet& set, Param&);
bool lowpass_shown(ParSet& set, Param&);
bool lowpass_override_shown(ParSet& set, Param&);
// Passes 3 and 4, on the band-pass line: its frequencies and the transmitter override, updated.
void bandpass_line_checked(ParSet& set, Param& item, int mode, int);
// Pass 4 and the declaration: the override text, as the band-pass line builds it.
void lowpass_override_text(ParSet& set, Param& item, int mode, int);

// ---- equalizer ----
bool equalizer_slope_shown(ParSet& set, Param&);
bool equalizer_slope_band_shown(ParSet& set, Param&);
bool equalizer_heading_enabled(ParSet& set, Param&);

// ---- natural dynamics ----
bool coupling_freedom_shown(ParSet& set, Param&);
bool band_coupling_regular(ParSet& set, Param&);
bool punch_band_shown(ParSet& set, Param&);
bool punch_captions_shown(ParSet& set, Param&);
bool rms_block_size_shown(ParSet& set, Param&);
bool voice_effect_all_shown(ParSet& set, Param&);

// ---- auto EQ ----
bool auto_eq_voice_shown(ParSet& set, Param& item);
bool silence_speed_shown(ParSet& set, Param&);

// ---- low level boost ----
bool llb_gate_active(ParSet& set);
bool llb_gate_speed_switch_shown(ParSet& set, Param&);
bool llb_gate_speed_switch_enabled(ParSet& set, Param&);
bool llb_gate_speed_shown(ParSet& set, Param&);
bool llb_gate_speed_available(ParSet& set, Param&);
bool llb_not_legacy_shown(ParSet& set, Param&);
bool llb_not_legacy(ParSet& set, Param&);
bool llb_legacy_shown(ParSet& set, Param&);
bool llb_legacy(ParSet& set, Param&);
bool llb_side_chain_heading_enabled(ParSet& set, Param&);
// Passes 3 and 4, on the gate slow-down level: never below the gate freeze level.
void llb_gate_raised(ParSet& set, Param& item, int mode, int);
// Pass 4, on the side-chain curve: a pending curve change (2) counts as taken up (1).
void llb_curve_taken_up(ParSet& set, Param& item, int mode, int);

}  // namespace front_rules
