// The Agc record: construction, reset, and the repair of its carried state.
#include "dsp/agc/agc.h"

#include <cmath>
#include <cstring>

namespace {

// guard_gain resets any gain outside plus or minus this bound; kGuardFloor lies just inside the
// negative bound, so only that side is clamped. A gain of 5e27 becomes 1, -3.95e27 becomes
// -3.9e27, and 3.95e27 passes unchanged.
constexpr float kGuard = 4e27f;
constexpr float kGuardFloor = -3.9e27f;

// Hands f a reference to each float, so f can repair the values in place; count is in pairs, so 5
// visits 10 floats.
template <class F>
void for_pairs(float (*pairs)[2], int count, F f) {
    for (int i = 0; i < count; ++i) {
        f(pairs[i][0]);
        f(pairs[i][1]);
    }
}

// A gain that is not finite or beyond the guard becomes 1; one just inside it is held there.
inline void guard_gain(float& g) {
    // The range test is negated because comparisons with NaN are false: NaN then takes the reset
    // branch along with the infinities.
    if (!(g > -kGuard && g < kGuard)) g = 1.0f;
    else if (g < kGuardFloor) g = kGuardFloor;
}

inline void finite_or(float& v, float fallback) {
    if (!std::isfinite(v)) v = fallback;
}

}  // namespace

// Sets the fields that Reset keeps, then calls Reset for the rest. applied_ratio has no
// initialiser in the class and Reset leaves it alone, so it gets its first value here.
Agc::Agc() {
    latency = 0;
    std::memset(max_overshoot, 0, sizeof max_overshoot);
    std::memset(max_applied_gain, 0, sizeof max_applied_gain);
    level_ring_pos = 0;
    std::memset(level_ring, 0, sizeof level_ring);
    std::memset(level_history, 0, sizeof level_history);
    heavy_overlap = 0;
    // No run has -1 frames, so the key of window_norm matches nothing yet.
    norm_frames = -1;
    norm_overlap = -1;
    norm_windows = nullptr;
    split_calls = 0;
    Agc::Reset();
    fade_window_length = -1;
    for (int c = 0; c < 2; ++c) {
        applied_ratio[c].store(1.0f, std::memory_order_relaxed);
        smoothed_gain[c] = 1.0f;
    }
}

Agc::~Agc() = default;

// Configuration returns to defaults along with the gain state, so the owner has to write its
// settings again before the next block.
void Agc::Reset() {
    Audio::Reset();
    for (int c = 0; c < 2; ++c) {
        target_level[c] = 32767.0f;
        peak_allowance[c] = 2.0f;
        main_gain[c] = slow_gain[c] = combined_gain[c] = 1.0f;
        main_weight[c] = 1.0f;
        weight_memory[c] = 0.0f;
        ceiling[c] = 1.0f;
        jump_watch[c] = 0;
        level[c] = 0.0f;
        min_trajectory[c] = 0.0f;
        min_headroom[c].store(1.0f, std::memory_order_relaxed);
        min_headroom_since_start[c].store(1.0f, std::memory_order_relaxed);
        // min_trajectory was just set to 0, which a running minimum of positive gains could not
        // leave; the flag marks the next run as the first.
        rearm_min_trajectory[c] = 1;
    }
    rise_speed = 0.00015f;
    fall_speed = 0.015f;
    window_db = 0.0f;
    std::memset(row_main_gain, 0, sizeof row_main_gain);
    std::memset(row_slow_gain, 0, sizeof row_slow_gain);
    std::memset(row_main_ceiling, 0, sizeof row_main_ceiling);
    std::memset(row_slow_ceiling, 0, sizeof row_slow_ceiling);
    std::memset(link_main_gain, 0, sizeof link_main_gain);
    std::memset(link_slow_gain, 0, sizeof link_slow_gain);
    std::memset(link_combined_gain, 0, sizeof link_combined_gain);
    std::memset(link_main_cap, 0, sizeof link_main_cap);
    std::memset(link_slow_cap, 0, sizeof link_slow_cap);
    // With the links off, the zeroed link tables have no effect. A zero cap would pull the gains
    // to 0, so the owner fills the cap tables before it sets link_cap.
    link_raise = link_cap = relative_lock = 0;
    relative_lock_strength = 100.0f;
    relative_lock_range = 0.0f;
    gate_level = 0.0f;
    speed_scale = 1.0f;
    gate_factor.store(1.0f, std::memory_order_relaxed);
    slow_gain_on = 0;
    jump_threshold = 1.75f;
    jump_width = 0.75f;
    for (int r = 0; r < kRows; ++r) {
        // These point into another Agc's peak_gain; the owner attaches them again after a Reset.
        peak_cap_source[r] = nullptr;
        row_peak_cap[r][0] = row_peak_cap[r][1] = 1.0f;
    }
    peak_cap_factor = 1.0f;
    channel_link = 1.0f;
    peak_cap_on = 0;
    soft_knee = 1;
    peak_min_mode = 0;
    extended_range = 0;
    rise_boost = 0.0f;
    link_channels = mpx_power_cap = mpx_power_detect = ceiling_hold = improved_release = 0;
    window_length = kSingleCall;
    matrix_detect = 0;
    mid_share = 0.1f;
    mid_share_max = 1;
    for (int k = 0; k < 4; ++k) {
        rise_ramp[k] = 1.0f;
        ramp_speed_mult[k] = 2.0f;
    }
    std::memset(overlap_line, 0, sizeof overlap_line);
    rearm_min_headroom.store(1, std::memory_order_relaxed);
    rearm_overshoot = 1;
}

// Works on the live fields only and leaves snapshot_ and overlap_line as they are. The fallbacks
// equal the start values, so a repaired channel resumes as if new.
void Agc::RepairState() {
    for (int c = 0; c < 2; ++c) {
        guard_gain(main_gain[c]);
        guard_gain(slow_gain[c]);
        guard_gain(combined_gain[c]);
        guard_gain(main_weight[c]);
        // The rest of the carried state would keep a bad value for good.
        finite_or(smoothed_gain[c], 1.0f);
        finite_or(weight_memory[c], 0.0f);
        finite_or(ceiling[c], 1.0f);
    }
    for (int k = 0; k < 4; ++k) {
        finite_or(rise_ramp[k], 1.0f);
        finite_or(ramp_speed_mult[k], 2.0f);
    }
    for_pairs(level_history, 5, [](float& v) { finite_or(v, 0.0f); });
    for_pairs(level_ring, 8, [](float& v) { finite_or(v, 0.0f); });
}

// main_weight, smoothed_gain and level_ring are not part of the snapshot, so they keep running
// through a Save and Restore pair.
void Agc::Save(Snapshot& s) const {
    std::memcpy(s.rise_ramp, rise_ramp, sizeof s.rise_ramp);
    std::memcpy(s.ramp_speed_mult, ramp_speed_mult, sizeof s.ramp_speed_mult);
    std::memcpy(s.level_history, level_history, sizeof s.level_history);
    std::memcpy(s.jump_watch, jump_watch, sizeof s.jump_watch);
    std::memcpy(s.main_gain, main_gain, sizeof s.main_gain);
    std::memcpy(s.slow_gain, slow_gain, sizeof s.slow_gain);
    std::memcpy(s.combined_gain, combined_gain, sizeof s.combined_gain);
    std::memcpy(s.weight_memory, weight_memory, sizeof s.weight_memory);
    std::memcpy(s.ceiling, ceiling, sizeof s.ceiling);
}

// Mirrors Save field by field; a field added to one belongs in the other. It needs an earlier
// Save, because snapshot_ starts zeroed and would set the gains to 0.
void Agc::Restore(const Snapshot& s) {
    std::memcpy(rise_ramp, s.rise_ramp, sizeof s.rise_ramp);
    std::memcpy(ramp_speed_mult, s.ramp_speed_mult, sizeof s.ramp_speed_mult);
    std::memcpy(level_history, s.level_history, sizeof s.level_history);
    std::memcpy(jump_watch, s.jump_watch, sizeof s.jump_watch);
    std::memcpy(main_gain, s.main_gain, sizeof s.main_gain);
    std::memcpy(slow_gain, s.slow_gain, sizeof s.slow_gain);
    std::memcpy(combined_gain, s.combined_gain, sizeof s.combined_gain);
    std::memcpy(weight_memory, s.weight_memory, sizeof s.weight_memory);
    std::memcpy(ceiling, s.ceiling, sizeof s.ceiling);
}

