// The Agc's gain loop: levels and peak limits, target gains and speeds, the three gains, the
// gain trajectory over the sub-blocks and the sample loop. One routine serves the three floor
// forms.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_pairs.h"
#include "dsp/common/sse_lanes.h"
#include "platform/vecmath.h"

namespace {

constexpr float kLevelScale = 3.2998314f;
// 19.968 x 0.048828125 = 0.975, so the proportional step in fall_to meets its fixed largest step
// without a jump.
constexpr float kFallShare = 0.048828125f;  // 1 / 20.48
constexpr float kPi = 3.14159265358979f;

enum FloorForm { kNoFloor = 0, kLinearFloor = 1, kReciprocalFloor = 2 };

// Minimum and maximum that return the second argument when the first is not a number.
inline float mn(float a, float b) { return b < a ? b : a; }
inline float mx(float a, float b) { return b > a ? b : a; }
// 0 .. 1; a value that is not a number gives 0.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
// Amplitude of an energy through the refined reciprocal square root; zero stays zero.
inline float amplitude(float e) { return e > 0.0f ? e * rsqrt_newton(e) : 0.0f; }

}  // namespace

// The three named forms pass no fade source, so a run on a row above 0 crossfades from in itself,
// which must then still hold the original samples.
void Agc::GainLoopNoFloor(int row, const float* in, float* out, int frames, Pair* levels) {
    RunLoop<kNoFloor>(row, in, out, frames, levels, 0.0f, nullptr);
}

void Agc::GainLoop(int row, const float* in, float* out, int frames, Pair* levels, float floor) {
    RunLoop<kLinearFloor>(row, in, out, frames, levels, floor, nullptr);
}

void Agc::GainLoopWithOption(int row, const float* in, float* out, int frames, Pair* levels, float floor) {
    RunLoop<kReciprocalFloor>(row, in, out, frames, levels, floor, nullptr);
}

// The negated test also sends a floor that is not a number to the form without a floor. Drive
// comes through here for whole blocks, split runs and windows; the window's index is the row, and
// only windows that work in place bring a fade source.
void Agc::RunForm(int row, const float* in, float* out, int frames, Pair* levels, float floor, int option,
                  const float* fadeSource) {
    if (!(floor >= kFloorThreshold)) RunLoop<kNoFloor>(row, in, out, frames, levels, 0.0f, fadeSource);
    else if (option == 0) RunLoop<kLinearFloor>(row, in, out, frames, levels, floor, fadeSource);
    else RunLoop<kReciprocalFloor>(row, in, out, frames, levels, floor, fadeSource);
}

// One run of at most kMaxRunFrames frames. The first part turns the sub-block energies into
// limits, targets and new gain states and fills row r of the tables; the last part plays the gains
// out over the samples. lv is working storage: it goes from energies to amplitudes to per-frame
// shares of the level, so Drive copies the energies afresh for each overlapping window. Gain
// states, level history and smoothed gain carry over, so runs must come in signal order.
template <int FloorMode>
void Agc::RunLoop(int r, const float* in, float* out, int O, Pair* lv, float x, const float* fadeSource) {
    if (O < 1 || !lv) return;
    if (O > kMaxRunFrames) O = kMaxRunFrames;
    if (r < 0) r = 0;
    if (r >= kRows) r = kRows - 1;
    // Only full sub-blocks are counted: 1,000 frames give E = 3, and the 232 left over are played
    // with zeroed steps. Fewer than 256 frames form one sub-block of their own length S.
    const int E = O >= kSubBlockFrames ? O / kSubBlockFrames : 1;
    const int S = O < kSubBlockFrames ? O : kSubBlockFrames;
    const int H = O / 2;
    const float fS = float(S);
    const float kappa = range_scale, lambda = range_limit, theta = hold_factor;
    const float phi = effective_fall_speed;
    const float T[2] = {effective_target[0], effective_target[1]};
    const float A[2] = {peak_allowance[0], peak_allowance[1]};
    // Taken before the gains are updated, because the falling ramp of the sample loop starts here
    // and the row ceilings compare against it.
    const float Cprev[2] = {combined_gain[0], combined_gain[1]};

    // Levels to amplitudes.
    float sumE[2] = {1.0f, 1.0f}, sumA[2] = {1.0f, 1.0f};
    // Both sums start at 1, so a silent block still has a divisor above zero further down.
    for (int i = 0; i < E; ++i)
        for (int c = 0; c < 2; ++c) {
            const float l = lv[i][c];
            const float a = amplitude(l);
            lv[i][c] = a;
            sumE[c] += l;
            sumA[c] += a;
        }

    // Sub-block peak limits and the overshoot meter.
    Pair* p = peak_gain[r];
    // q turns a sub-block's amplitude into its scaled RMS, so p is the gain that brings that level
    // to target x allowance: half the level doubles the limit.
    const float q = kLevelScale / std::sqrt(fS);
    for (int i = 0; i < E; ++i) {
        for (int c = 0; c < 2; ++c) {
            p[i][c] = T[c] * A[c] / (lv[i][c] * q);
            const float o = 1.0f / (p[i][c] + 1e-7f);
            max_overshoot[c] = (rearm_overshoot && i == 0) ? o : mx(max_overshoot[c], o);
        }
        // Cleared after the channel loop, so that both channels restart their maximum from the
        // first sub-block.
        rearm_overshoot = 0;
    }
    if (peak_cap_on && peak_cap_source[r]) {
        const Pair* src = peak_cap_source[r];
        for (int i = 0; i < E; ++i)
            for (int c = 0; c < 2; ++c) p[i][c] = mn(p[i][c], peak_cap_factor * src[i][c]);
    }

    // Level shape: running-maximum increments and the share of each sub-block.
    for (int c = 0; c < 2; ++c) {
        // Only a new maximum earns a rise share: amplitudes 2, 5, 3, 7 give increments 2, 3, 0, 2,
        // which add up to M = 7. Divided by M and S they are per-frame shares that add up to 1
        // over the run.
        float M = 1.0f;
        for (int i = 0; i < E; ++i) M = mx(M, lv[i][c]);
        float m = 0.0f;
        for (int i = 0; i < E; ++i) {
            const float g = mx(lv[i][c] - m, 0.0f);
            rise_share[i][c] = g / (M * fS);
            m += g;
        }
        // Amplitudes 3 and 6 give sumA = 10 and shares of 0.3 and 0.6, so a fall that follows this
        // shape ends slightly short of its goal and does not pass it.
        for (int i = 0; i < E; ++i) lv[i][c] = lv[i][c] / (sumA[c] * fS);
    }

    // Block level, current and detection levels.
    float e[2], u[2];
    const float rootO = std::sqrt(float(O));
    for (int c = 0; c < 2; ++c) e[c] = std::sqrt(sumE[c]) / rootO * kLevelScale;
    if (O > 4095) {
        u[0] = e[0];
        u[1] = e[1];
    } else {
        // Short runs are judged over a ring of up to 8 recent runs: 1,024 frames give n = 4 and f
        // = 4^(1/16), about 1.09. The factor raises e itself, so the target gains see it as well
        // as u, the RMS of the ring.
        int n = 4096 / O;
        if (n > 8) n = 8;
        const float f = std::pow(float(n), 1.0f / 16.0f);
        int pos = level_ring_pos;
        // A change of run length can leave the position beyond the new ring size; it then restarts
        // at 0.
        if (pos < 0 || pos >= n) pos = 0;
        for (int c = 0; c < 2; ++c) {
            e[c] *= f;
            level_ring[pos][c] = e[c];
        }
        level_ring_pos = (pos + 1) % n;
        for (int c = 0; c < 2; ++c) {
            float s = 0.0f;
            for (int k = 0; k < n; ++k) s += level_ring[k][c] * level_ring[k][c];
            u[c] = std::sqrt(s) / std::sqrt(float(n));
        }
    }

    // Block peak limit, relative lock, start limit.
    const float K = relative_lock_strength, J = relative_lock_range;
    float P[2], B[2];
    float w = 1.0f;
    for (int c = 0; c < 2; ++c) {
        P[c] = mn(T[c] * A[c] / u[c], 1.0f);
        if (peak_cap_on) P[c] = mn(P[c], row_peak_cap[r][c] * peak_cap_factor);
        if (relative_lock) {
            const float k = link_combined_gain[r][c];
            // The factor runs from 1 at a ratio of 1 to K at a ratio of J and goes on in a line
            // beyond it: K = 2, J = 4 and a ratio of 2.5 give 1.5. A range close to 1 would divide
            // by nearly zero, so K then applies directly.
            if (J > 1.0001f) P[c] *= 1.0f + (K - 1.0f) * (mx(A[c] * k / P[c], 1.0f) - 1.0f) / (J - 1.0f);
            else P[c] *= K;
        }
        row_peak_gain[r][c] = P[c];
    }
    for (int c = 0; c < 2; ++c) {
        // B caps the gain at the start of the run. Runs of up to 512 frames use the block limit
        // alone, and w = 0 then takes the sub-block limits out of the trajectory too, unless the
        // minimum mode is on.
        if (peak_min_mode) {
            B[c] = mn(p[0][c], P[c]);
        } else if (O > 512) {
            B[c] = mx(p[0][c], P[c]);
        } else {
            B[c] = P[c];
            w = 0.0f;
        }
    }

    // Target gains.
    float t[2];
    {
        const float mu = channel_link;
        const float shared = std::sqrt((e[0] * e[0] + e[1] * e[1]) * 0.5f);
        for (int c = 0; c < 2; ++c) {
            // A link of 1 uses the channel's own level, 0 the RMS of both. The second term keeps a
            // lone loud channel from hiding in that mean: levels 4 and 0 share 2.83, but with A =
            // 1 the louder channel still counts as 4.
            const float v = mx(mu * e[c] + (1.0f - mu) * shared, 2.0f * e[c] / (A[c] + 1.0f));
            float tc = T[c] / v;
            // The knee bends the gain before the target is reached: tc = 1 gives 0.75, and unity
            // comes only at tc = 2, where the parabola has its peak and joins the constant 1.
            if (soft_knee) tc = tc <= 2.0f ? tc * 0.5f * (2.0f - tc * 0.5f) : 1.0f;
            else tc = mn(tc, 1.0f);
            t[c] = tc;
        }
    }

    // Level history: h1 .. h4 are the levels of the four previous runs.
    level[0] = e[0];
    level[1] = e[1];
    // Shifted from the oldest entry down, so that each value is moved before it is overwritten.
    for (int k = 4; k > 0; --k) {
        level_history[k][0] = level_history[k - 1][0];
        level_history[k][1] = level_history[k - 1][1];
    }
    level_history[0][0] = e[0];
    level_history[0][1] = e[1];

    // Gating.
    const float gamma = gate_level == 0.0f ? 1.0f : mn(mx(e[0], e[1]) / gate_level, 1.0f);
    gate_factor.store(gamma, std::memory_order_relaxed);
    const float rho = effective_rise_speed * gamma * speed_scale;
    // The scaled speed replaces the one that was read, so Drive sets effective_rise_speed again
    // before each run; without that, gating would multiply up from window to window.
    effective_rise_speed = rho;

    // Jump watch: a level that rises again soon after a fall lets the rise ramp in faster.
    {
        const float ratio = 5.001e-6f / rise_speed;
        const float Mj = 16.0f * (ratio > 0.5f ? (ratio < 2.0f ? ratio : 2.0f) : 0.5f);
        for (int c = 0; c < 2; ++c) {
            if (jump_watch[c] <= 0) continue;
            --jump_watch[c];
            // The ratio reaches 1.5 only if one of the last two runs stood well above the two
            // before them and above the current level, as after a short burst. With Mj = 16 a
            // ratio of 2 gives a multiplier of 10, and 2.5 is held at 16. A fall sets the watch to
            // 1, so only the next run is examined.
            const float up = mx(mx(level_history[1][c], level_history[2][c]), e[c]);
            const float down = mx(mx(level_history[3][c], level_history[4][c]), e[c]);
            const float rj = up / down;
            const float mult = rj >= 1.5f ? mn(2.0f + (rj - 1.5f) * Mj, Mj) : 2.0f;
            ramp_speed_mult[c] = mx(ramp_speed_mult[c], mult);
            ramp_speed_mult[2 + c] = mx(ramp_speed_mult[2 + c], mult);
        }
    }

    // Fall terms and the relative lock of the targets.
    const float G = float(O) * phi;
    // Gain ratio that a fall may reach before bend_shape acts. The sloped part ends at 1 + 0.03 x
    // 16.67 = 1.5, where the constant takes over.
    const float omega = mx((G <= 16.666668f ? 1.0f + 0.03f * G : 1.5f) - 10.0f * phi, 1.0f);
    float z[2] = {1.0f, 1.0f};
    if (relative_lock)
        for (int c = 0; c < 2; ++c) {
            const float k = link_combined_gain[r][c];
            z[c] = J > 1.0001f ? 1.0f + (K - 1.0f) * (mx(k / t[c], 1.0f) - 1.0f) / (J - 1.0f) : K;
            t[c] *= z[c];
        }

    // The falling step of gain g towards tc (0.975 of the way at most).
    auto fall_to = [&](float g, float tc) {
        // The step grows with the distance: g = 1, tc = 0.5 and G = 5.12 give a ratio of 10.24, so
        // k = 0.5 and the gain falls to 0.75.
        const float ratio = g / tc * G;
        if (ratio < 19.968f) {
            const float k = ratio * kFallShare;
            return k * tc + (1.0f - k) * g;
        }
        return 0.975f * tc + 0.0249999762f * g;
    };
    // A fall bends the level shape towards the rise shares.
    auto bend_shape = [&](int c, float g, float gNew) {
        // With omega = 1.2 a fall by a ratio of 1.24 gives beta = 0.6; from about 1.267 on, the
        // rise shares replace the level shape entirely.
        const float s = mx(g / gNew - omega, 0.0f);
        const float beta = s <= 0.06666667f ? 15.0f * s : 1.0f;
        for (int i = 0; i < E; ++i) lv[i][c] = lv[i][c] * (1.0f - beta) + rise_share[i][c] * beta;
    };
    // The rising steps of the four gains (main L, main R, slow L, slow R: the ramp indices) side by
    // side, one a lane, each lane its gain's operations in their order; v is the level each moves
    // towards (improved release: 100 x min(2 x reference, target)). Lanes whose gain falls are
    // computed and not used.
    float riseGain[4] = {}, riseRamp[4] = {};
    auto rise_lanes = [&](const float g[4], const float tc[4], const float v[4]) {
        const __m128 gv = _mm_loadu_ps(g), tv = _mm_loadu_ps(tc);
        const __m128 one = _mm_set1_ps(1.0f), rh = _mm_set1_ps(rho), boost = _mm_set1_ps(rise_boost);
        const __m128 lam = _mm_set1_ps(lambda);
        const __m128 vv = _mm_loadu_ps(v);
        const __m128 step = _mm_mul_ps(_mm_loadu_ps(ramp_speed_mult), rh);
        __m128 uu = sse_lanes::Min(_mm_mul_ps(gv, _mm_set1_ps(kappa)), one);
        __m128 ramp = _mm_loadu_ps(rise_ramp);
        __m128 acc = gv;
        // One step stands for two frames. Each lane keeps two candidates, an exponential approach
        // to v in the unity scale and a product that grows by rr x rise_boost; the larger one
        // wins, but never above lambda or the target.
        for (int k = 0; k < H; ++k) {
            // After a fall the ramp starts at 0, so the release gathers speed gradually: with rho
            // = 0.001 and a multiplier of 2 it takes 500 steps, or 1,000 frames, to reach full
            // speed.
            ramp = sse_lanes::Min(_mm_add_ps(ramp, step), one);
            const __m128 rr = _mm_mul_ps(rh, ramp);
            uu = _mm_add_ps(_mm_mul_ps(uu, _mm_sub_ps(one, rr)), _mm_mul_ps(rr, vv));
            acc = _mm_mul_ps(acc, _mm_add_ps(one, _mm_mul_ps(rr, boost)));
        }
        _mm_storeu_ps(riseRamp, ramp);
        _mm_storeu_ps(riseGain, sse_lanes::Min(sse_lanes::Max(_mm_mul_ps(uu, lam), acc), sse_lanes::Min(lam, tv)));
    };

    // Decay of the weight memory per run: a hop of 2,048 frames at 44,100 Hz gives about 0.95.
    const float delta = slow_gain_on ? std::exp(21.533203f * float(call_hop) / sample_rate * -0.051293306f) : 1.0f;
    const float hist_min[2] = {
        mn(mn(level_history[1][0], level_history[2][0]), mn(level_history[3][0], level_history[4][0])),
        mn(mn(level_history[1][1], level_history[2][1]), mn(level_history[3][1], level_history[4][1]))};
    // Which gains rise, and the rises: with improved release the slow gains rise towards the new
    // main gains, so those run after the main gains' own.
    const float g4[4] = {main_gain[0], main_gain[1], slow_gain[0], slow_gain[1]};
    const float t4[4] = {t[0], t[1], t[0], t[1]};
    bool rises[4];
    for (int c = 0; c < 2; ++c) {
        // A target equal to the gain counts as a rise, so a steady gain keeps its ramp instead of
        // starting it anew.
        rises[c] = !(t[c] < main_gain[c]);
        rises[2 + c] = slow_gain_on && !(t[c] < slow_gain[c]);
    }
    float mainNew[2];
    auto main_new = [&] {
        for (int c = 0; c < 2; ++c) mainNew[c] = rises[c] ? riseGain[c] : fall_to(main_gain[c], t[c]);
    };
    float v4[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (improved_release)
        for (int c = 0; c < 2; ++c) v4[c] = 100.0f * mn(2.0f * main_gain[c], t[c]);
    float rampKept[4];
    // The first pass settles the main gains, whose new values set the slow gains' goals. The
    // second pass overwrites all four lanes, so the main ramps are kept aside first; rise_ramp
    // itself is still unchanged, and both passes start from the same state.
    if (improved_release && (rises[2] || rises[3])) {
        if (rises[0] || rises[1]) rise_lanes(g4, t4, v4);
        main_new();
        rampKept[0] = riseRamp[0];
        rampKept[1] = riseRamp[1];
        for (int c = 0; c < 2; ++c) v4[2 + c] = 100.0f * mn(2.0f * mainNew[c], t[c]);
        rise_lanes(g4, t4, v4);
    } else {
        if (rises[0] || rises[1] || rises[2] || rises[3]) rise_lanes(g4, t4, v4);
        main_new();
        rampKept[0] = riseRamp[0];
        rampKept[1] = riseRamp[1];
    }
    rampKept[2] = riseRamp[2];
    rampKept[3] = riseRamp[3];

    for (int c = 0; c < 2; ++c) {
        const float tc = t[c];
        // Main gain.
        const float g = main_gain[c];
        const float gNew = mainNew[c];
        if (!rises[c]) {
            // A fall makes the next release start slowly again at the basic multiplier and arms
            // the jump watch for the next run.
            rise_ramp[c] = 0.0f;
            ramp_speed_mult[c] = 2.0f;
            jump_watch[c] = 1;
            bend_shape(c, g, gNew);
        } else {
            rise_ramp[c] = rampKept[c];
        }
        main_gain[c] = gNew;
        // Slow gain.
        if (!slow_gain_on) continue;
        weight_memory[c] *= delta;
        const float sg = slow_gain[c];
        float sNew;
        if (!rises[2 + c]) {
            // W is the part of the fall that goes straight to the target: with a threshold of 2
            // and a width of 1, a slow gain 2.5 times the target gives W = 0.5, halfway between
            // the normal step and a full jump.
            const float W = clamp01((sg / tc - jump_threshold) / jump_width);
            sNew = fall_to(sg, tc) * (1.0f - W) + W * tc;
            rise_ramp[2 + c] = 0.0f;
            ramp_speed_mult[2 + c] = 2.0f;
            jump_watch[c] = 1;
            // V compares the quietest of the four previous runs with the current level. A jump out
            // of quiet gives a small V, and Vp runs from 0 at V = 0.25 to 1 at V = 0.75.
            const float V = jump_threshold * (hist_min[c] + 1.0f) / (e[c] + 1.0f);
            const float Vp = V > 0.75f ? 1.0f : mx(2.0f * V - 0.5f, 0.0f);
            if (W > 0.0f) {
                // Soon after a jump the memory is still near 1 and the old weight mostly stays;
                // once it has decayed, the new Vp takes over. Without this, a series of jumps
                // would swing the mix of main and slow gain each time.
                const float n = weight_memory[c];
                main_weight[c] = Vp * (1.0f - n) + main_weight[c] * n;
                weight_memory[c] = 1.0f;
            }
            bend_shape(c, sg, sNew);
        } else {
            sNew = riseGain[2 + c];
            rise_ramp[2 + c] = rampKept[2 + c];
        }
        slow_gain[c] = sNew;
    }

    // Links.
    for (int c = 0; c < 2; ++c) {
        // Raising comes before capping, so where the two link tables disagree the cap wins.
        if (link_raise) {
            main_gain[c] = mx(main_gain[c], link_main_gain[r][c]);
            slow_gain[c] = mx(slow_gain[c], link_slow_gain[r][c]);
        }
        if (link_cap) {
            main_gain[c] = mn(main_gain[c], link_main_cap[r][c]);
            slow_gain[c] = mn(slow_gain[c], link_slow_cap[r][c]);
        }
    }

    // Combined gain, ceiling hold, row tables.
    float C[2];
    for (int c = 0; c < 2; ++c) {
        if (slow_gain_on) {
            const float a = main_weight[c];
            // A weight of 1 follows the main gain alone. At 0 the slow gain becomes a lower bound
            // under the main gain, which is itself held to the target.
            C[c] = (1.0f - a) * mx(mn(t[c], main_gain[c]), slow_gain[c]) + a * main_gain[c];
        } else {
            C[c] = main_gain[c];
        }
    }
    if (ceiling_hold) {
        const float eta = std::exp(float(call_hop) / 2048.0f * 0.00034993724f);
        for (int c = 0; c < 2; ++c) {
            // The ceiling drops with the gain at once but grows by only about 0.035 % per 2,048
            // frames of hop, and the gain may stand at most 5 % above it. The lower bound of
            // 0.0025 is needed because growth by a factor could not leave zero.
            const float Z = mn(ceiling[c] * eta, C[c]);
            C[c] = mn(C[c], 1.05f * Z);
            ceiling[c] = mx(Z, 0.0025f);
        }
    }
    for (int c = 0; c < 2; ++c) {
        combined_gain[c] = C[c];
        row_main_gain[r][c] = main_gain[c];
        row_slow_gain[r][c] = slow_gain[c];
        row_combined_gain[r][c] = C[c];
        // The ceilings keep the larger of the gains before and after the run, since a falling ramp
        // still passes through the old gain.
        row_main_ceiling[r][c] = mx(main_gain[c], Cprev[c]);
        row_slow_ceiling[r][c] = mx(slow_gain[c], Cprev[c]);
        row_combined_ceiling[r][c] = mx(Cprev[c], C[c]);
    }

    // Gain trajectory over the sub-blocks.
    float V[2], X[2];
    for (int c = 0; c < 2; ++c) V[c] = mx(main_gain[c], Cprev[c]);
    // Linked channels share the higher bound, so neither is held down by its own gain state alone.
    if (link_channels) V[0] = V[1] = mx(V[0], V[1]);
    const float riseLimit = 1.0f + 0.0005f * fS;
    for (int c = 0; c < 2; ++c) {
        X[c] = mn(B[c], V[c]);
        float y = X[c];
        for (int i = 0; i < E; ++i) {
            const int next = i + 1 < E ? i + 1 : E - 1;
            // Looking one sub-block ahead lets the gain come down before the louder part arrives;
            // the last sub-block has only itself to look at.
            const float zc = w != 0.0f ? mn(p[i][c], p[next][c]) * w : 0.0f;
            float first = peak_min_mode ? mn(mn(zc, P[c]), V[c]) : mn(mx(zc, P[c]), V[c]);
            float ahead = 1.0f;
            for (int j = i + 2; j < E; ++j) ahead = mn(ahead, p[j][c]);
            // A rise is held to 12.8 % per 256 frames unless the limits from two sub-blocks on
            // allow more. With y = 0.5, first = 0.9 and ahead = 0.6 the gain goes to 0.6, so it
            // does not shoot up just before it must drop again.
            float second = mn(first, mx(riseLimit * y, ahead));
            if (O == 1024) second = (second + mn(P[c], V[c])) * 0.5f;
            // The step is per frame, so S additions in the sample loop land on the value that y
            // carries into the next sub-block.
            const float d = (mn(second, V[c]) - mn(V[c], y)) / fS;
            trajectory_step[i][c] = d;
            y += d * fS;
            if (rearm_min_trajectory[c]) {
                min_trajectory[c] = y;
                rearm_min_trajectory[c] = 0;
            } else {
                min_trajectory[c] = mn(min_trajectory[c], y);
            }
        }
        // Scaled after the loop, so min_trajectory records the values before the relative lock.
        if (relative_lock) {
            for (int i = 0; i < E; ++i) trajectory_step[i][c] *= z[c];
            X[c] *= z[c];
        }
    }

    // Without audio buffers the run ends here: gains, history and row tables are updated, while
    // the smoothed gain and the headroom meters stay as they were.
    if (!out || !in) return;

    // Combined ramp: rises at once, falls spread over the sub-blocks by the level shape.
    float Cc[2], D[2];
    for (int c = 0; c < 2; ++c) {
        Cc[c] = Cprev[c];
        D[c] = C[c] - Cprev[c];
        if (D[c] >= 0.0f) {
            Cc[c] = C[c];
            D[c] = 0.0f;
        }
    }
    // From three sub-blocks on, the fall runs one sub-block early: the first share is taken at
    // once and the others move forward, so the total fall is unchanged but leads the level that
    // caused it.
    if (O > 767) {
        for (int c = 0; c < 2; ++c) {
            Cc[c] += lv[0][c] * fS * D[c];
            for (int i = 0; i + 1 < E; ++i) lv[i][c] = lv[i + 1][c];
            lv[E - 1][c] = 0.0f;
        }
    }
    // A last sub-block shorter than 256 frames holds the gain reached before it.
    const int used = (O + kSubBlockFrames - 1) / kSubBlockFrames;
    for (int i = E; i < used && i < kSubBlocks; ++i)
        for (int c = 0; c < 2; ++c) {
            lv[i][c] = 0.0f;
            trajectory_step[i][c] = 0.0f;
        }
    const float cap = mpx_power_cap ? 0.5f : 1.0f;

    // Crossfade window, rebuilt when the run length changes.
    if (O != fade_window_length) {
        // Only the rising half is stored: 0 at the first frame, 0.5 in the middle of the overlap
        // and close to 1 at its end. The length serves as the cache key.
        fade_window_length = O;
        if (O >= 2) {
            fade_window[0] = 0.0f;
            if (O > 3)
                for (int k = 1; k < H; ++k) fade_window[k] = 0.5f * (1.0f - std::cos(float(k) * kPi / float(H)));
        }
    }

    // Sample loop: both channels side by side, channel c in lane c (lanes 2 and 3 carry what
    // nothing reads), sub-block by sub-block.
    // The combined ramp adds up in double: a fall of nearly the whole gain would otherwise pass
    // its end by the rounding of a thousand float steps (a gain just under unity where it ends
    // at unity).
    __m128 Xv = _mm_setr_ps(X[0], X[1], 0.0f, 0.0f);
    __m128d Rv = _mm_setr_pd(Cc[0], Cc[1]);
    const __m128d Dv = _mm_setr_pd(D[0], D[1]);
    __m128 sv = _mm_setr_ps(smoothed_gain[0], smoothed_gain[1], 0.0f, 0.0f);
    __m128 maxv = _mm_setzero_ps();
    __m128 sumS = _mm_set1_ps(0.001f), sumG = _mm_set1_ps(0.001f);
    // Row 0 has no earlier output to blend with; later rows overlap the previous window by half a
    // run and fade in over it.
    const int cross = (r != 0 && O > 1) ? H : 0;
    // When Drive works in place, the previous window has already overwritten this half of in, so
    // the fade reads the saved original.
    const float* fadeIn = fadeSource ? fadeSource : in;
    const __m128 kap = _mm_set1_ps(kappa), capv = _mm_set1_ps(cap), th = _mm_set1_ps(theta);
    const __m128 one = _mm_set1_ps(1.0f), xv = _mm_set1_ps(x), oneMinusX = _mm_set1_ps(1.0f - x);
    const __m128 nine8 = _mm_set1_ps(1.125f);
    // Both forms leave unity at unity. For x = 0.1 and g = 0.5 the linear form gives 0.55 and the
    // reciprocal one about 0.526; at g = 0 the linear form stops at x, while the reciprocal form
    // still reaches 0.
    auto apply_floor = [&](__m128 g) {
        if constexpr (FloorMode == kLinearFloor) return _mm_add_ps(_mm_mul_ps(g, oneMinusX), xv);
        else if constexpr (FloorMode == kReciprocalFloor)
            return _mm_div_ps(one, _mm_add_ps(_mm_div_ps(oneMinusX, g), xv));
        else return g;
    };
    // Frames [from, to) of one sub-block: its trajectory step and ramp increment.
    auto frames = [&](int from, int to, __m128 step, __m128d inc, auto fade, auto linked) {
        for (int j = from; j < to; ++j) {
            Xv = _mm_add_ps(Xv, step);
            Rv = _mm_add_pd(Rv, inc);
            const __m128 C = _mm_cvtpd_ps(Rv);
            __m128 l = one;
            if constexpr (decltype(linked)::value) {
                // chi = C0 / C1 by the estimate; l0 = 1.125 X1 chi, l1 = 1.125 X0 / chi (estimates).
                const __m128 chi = _mm_mul_ps(C, rcp_estimate_ps(_mm_shuffle_ps(C, C, _MM_SHUFFLE(1, 1, 1, 1))));
                const __m128 both = _mm_unpacklo_ps(chi, rcp_estimate_ps(chi));
                const __m128 swapped = _mm_shuffle_ps(Xv, Xv, _MM_SHUFFLE(3, 2, 0, 1));
                // Keeps the ratio of the two combined gains within a margin of 1.125 when a peak
                // pulls one channel down: with equal C, X0 = 1 and X1 = 0.4, channel 0 is held to
                // 0.45.
                l = sse_lanes::Min(_mm_mul_ps(_mm_mul_ps(nine8, swapped), both), Xv);
            }
            __m128 g = sse_lanes::Min(_mm_mul_ps(sse_lanes::Min(sse_lanes::Min(Xv, C), l), kap), capv);
            g = apply_floor(g);
            // Rises pass at once; a fall is ignored until g drops below sv / theta. With theta =
            // 2, sv = 0.8 stays while g is at least 0.4, and g = 0.3 pulls it to 0.6. With theta =
            // 1 the smoothed gain equals g.
            sv = sse_lanes::Max(sse_lanes::Min(sv, _mm_mul_ps(th, g)), g);
            maxv = sse_lanes::Max(maxv, sv);
            if constexpr (decltype(fade)::value) {
                const __m128 f = _mm_set1_ps(fade_window[j]);
                const __m128 faded = _mm_mul_ps(_mm_mul_ps(agc_pairs::Load(fadeIn + 2 * j), f), sv);
                // out still holds the previous window's result here, and the two weights add up to
                // 1. These frames stay out of the ratio sums but do count for the maximum.
                agc_pairs::Store(out + 2 * j, _mm_add_ps(faded, _mm_mul_ps(agc_pairs::Load(out + 2 * j), _mm_sub_ps(one, f))));
            } else {
                agc_pairs::Store(out + 2 * j, _mm_mul_ps(agc_pairs::Load(in + 2 * j), sv));
                sumS = _mm_add_ps(sumS, sv);
                sumG = _mm_add_ps(sumG, g);
            }
        }
    };
    auto run = [&](auto linked) {
        for (int from = 0; from < O; from += kSubBlockFrames) {
            const int b = from >> 8;
            const int to = std::min(O, from + kSubBlockFrames);
            const __m128 step = agc_pairs::Load(trajectory_step[b]);
            const __m128d inc = _mm_mul_pd(Dv, _mm_cvtps_pd(agc_pairs::Load(lv[b])));
            // The clamp makes one of the two calls empty except where the fade ends inside a
            // sub-block: 768 frames with cross = 384 split the second sub-block at 384.
            const int split = std::clamp(cross, from, to);
            frames(from, split, step, inc, std::true_type{}, linked);
            frames(split, to, step, inc, std::false_type{}, linked);
        }
    };
    if (link_channels) run(std::true_type{});
    else run(std::false_type{});
    alignas(16) float sOut[4], maxOut[4], sumSOut[4], sumGOut[4];
    _mm_store_ps(sOut, sv);
    _mm_store_ps(maxOut, maxv);
    _mm_store_ps(sumSOut, sumS);
    _mm_store_ps(sumGOut, sumG);
    alignas(16) double ramp[2];
    _mm_store_pd(ramp, Rv);
    const double R0 = ramp[0], R1 = ramp[1];
    smoothed_gain[0] = sOut[0];
    smoothed_gain[1] = sOut[1];
    max_applied_gain[0] = maxOut[0];
    max_applied_gain[1] = maxOut[1];
    const bool direct = O > cross;
    // Ratio of the smoothed to the unsmoothed gain, 1 when no fall is being held. The sums start
    // at 0.001, so gains of zero do not lead to 0 / 0.
    applied_ratio[0].store(direct ? sumSOut[0] / sumGOut[0] : 1.0f, std::memory_order_relaxed);
    applied_ratio[1].store(direct ? sumSOut[1] / sumGOut[1] : 1.0f, std::memory_order_relaxed);

    // Headroom meters.
    const float hr[2] = {P[0] / float(R0), P[1] / float(R1)};
    // The exchange takes and clears the request in one step, so a request set meanwhile by another
    // thread is not lost. The minimum since the start ignores it.
    const bool rearm = rearm_min_headroom.exchange(0, std::memory_order_relaxed) != 0;
    for (int c = 0; c < 2; ++c) {
        const float old = min_headroom[c].load(std::memory_order_relaxed);
        min_headroom[c].store(rearm ? hr[c] : mn(old, hr[c]), std::memory_order_relaxed);
        const float start = min_headroom_since_start[c].load(std::memory_order_relaxed);
        min_headroom_since_start[c].store(mn(start, hr[c]), std::memory_order_relaxed);
    }
}
