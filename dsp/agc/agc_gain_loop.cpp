// The Agc's gain loop: levels and peak limits, target gains and speeds, the three gains, the
// gain trajectory over the sub-blocks and the sample loop. One routine serves the three floor
// forms.
#include <cmath>

#include "dsp/agc/agc.h"
#include "platform/vecmath.h"

namespace {

constexpr float kLevelScale = 3.2998314f;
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

void Agc::GainLoopNoFloor(int row, const float* in, float* out, int frames, Pair* levels) {
    RunLoop<kNoFloor>(row, in, out, frames, levels, 0.0f, nullptr);
}

void Agc::GainLoop(int row, const float* in, float* out, int frames, Pair* levels, float floor) {
    RunLoop<kLinearFloor>(row, in, out, frames, levels, floor, nullptr);
}

void Agc::GainLoopWithOption(int row, const float* in, float* out, int frames, Pair* levels, float floor) {
    RunLoop<kReciprocalFloor>(row, in, out, frames, levels, floor, nullptr);
}

void Agc::RunForm(int row, const float* in, float* out, int frames, Pair* levels, float floor, int option,
                  const float* fadeSource) {
    if (!(floor >= kFloorThreshold)) RunLoop<kNoFloor>(row, in, out, frames, levels, 0.0f, fadeSource);
    else if (option == 0) RunLoop<kLinearFloor>(row, in, out, frames, levels, floor, fadeSource);
    else RunLoop<kReciprocalFloor>(row, in, out, frames, levels, floor, fadeSource);
}

template <int FloorMode>
void Agc::RunLoop(int r, const float* in, float* out, int O, Pair* lv, float x, const float* fadeSource) {
    if (O < 1 || !lv) return;
    if (O > kMaxRunFrames) O = kMaxRunFrames;
    if (r < 0) r = 0;
    if (r >= kRows) r = kRows - 1;
    const int E = O >= kSubBlockFrames ? O / kSubBlockFrames : 1;
    const int S = O < kSubBlockFrames ? O : kSubBlockFrames;
    const int H = O / 2;
    const float fS = float(S);
    const float kappa = range_scale, lambda = range_limit, theta = hold_factor;
    const float phi = effective_fall_speed;
    const float T[2] = {effective_target[0], effective_target[1]};
    const float A[2] = {peak_allowance[0], peak_allowance[1]};
    const float Cprev[2] = {combined_gain[0], combined_gain[1]};

    // Levels to amplitudes.
    float sumE[2] = {1.0f, 1.0f}, sumA[2] = {1.0f, 1.0f};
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
    const float q = kLevelScale / std::sqrt(fS);
    for (int i = 0; i < E; ++i) {
        for (int c = 0; c < 2; ++c) {
            p[i][c] = T[c] * A[c] / (lv[i][c] * q);
            const float o = 1.0f / (p[i][c] + 1e-7f);
            max_overshoot[c] = (rearm_overshoot && i == 0) ? o : mx(max_overshoot[c], o);
        }
        rearm_overshoot = 0;
    }
    if (peak_cap_on && peak_cap_source[r]) {
        const Pair* src = peak_cap_source[r];
        for (int i = 0; i < E; ++i)
            for (int c = 0; c < 2; ++c) p[i][c] = mn(p[i][c], peak_cap_factor * src[i][c]);
    }

    // Level shape: running-maximum increments and the share of each sub-block.
    for (int c = 0; c < 2; ++c) {
        float M = 1.0f;
        for (int i = 0; i < E; ++i) M = mx(M, lv[i][c]);
        float m = 0.0f;
        for (int i = 0; i < E; ++i) {
            const float g = mx(lv[i][c] - m, 0.0f);
            rise_share[i][c] = g / (M * fS);
            m += g;
        }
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
        int n = 4096 / O;
        if (n > 8) n = 8;
        const float f = std::pow(float(n), 1.0f / 16.0f);
        int pos = level_ring_pos;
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
            if (J > 1.0001f) P[c] *= 1.0f + (K - 1.0f) * (mx(A[c] * k / P[c], 1.0f) - 1.0f) / (J - 1.0f);
            else P[c] *= K;
        }
        row_peak_gain[r][c] = P[c];
    }
    for (int c = 0; c < 2; ++c) {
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
            const float v = mx(mu * e[c] + (1.0f - mu) * shared, 2.0f * e[c] / (A[c] + 1.0f));
            float tc = T[c] / v;
            if (soft_knee) tc = tc <= 2.0f ? tc * 0.5f * (2.0f - tc * 0.5f) : 1.0f;
            else tc = mn(tc, 1.0f);
            t[c] = tc;
        }
    }

    // Level history: h1 .. h4 are the levels of the four previous runs.
    level[0] = e[0];
    level[1] = e[1];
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
    effective_rise_speed = rho;

    // Jump watch: a level that rises again soon after a fall lets the rise ramp in faster.
    {
        const float ratio = 5.001e-6f / rise_speed;
        const float Mj = 16.0f * (ratio > 0.5f ? (ratio < 2.0f ? ratio : 2.0f) : 0.5f);
        for (int c = 0; c < 2; ++c) {
            if (jump_watch[c] <= 0) continue;
            --jump_watch[c];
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
        const float ratio = g / tc * G;
        if (ratio < 19.968f) {
            const float k = ratio * kFallShare;
            return k * tc + (1.0f - k) * g;
        }
        return 0.975f * tc + 0.0249999762f * g;
    };
    // A fall bends the level shape towards the rise shares.
    auto bend_shape = [&](int c, float g, float gNew) {
        const float s = mx(g / gNew - omega, 0.0f);
        const float beta = s <= 0.06666667f ? 15.0f * s : 1.0f;
        for (int i = 0; i < E; ++i) lv[i][c] = lv[i][c] * (1.0f - beta) + rise_share[i][c] * beta;
    };
    // The rising step of gain g (ramp index idx, reference gRef for improved release).
    auto rise_to = [&](float g, float tc, int idx, float gRef) {
        float uu = mn(g * kappa, 1.0f);
        float ramp = rise_ramp[idx];
        const float mult = ramp_speed_mult[idx];
        const float v = improved_release ? 100.0f * mn(2.0f * gRef, tc) : 1.0f;
        float acc = g;
        if (O >= 2) {
            const float boost = rise_boost;
            for (int k = 0; k < H; ++k) {
                ramp = mn(ramp + mult * rho, 1.0f);
                const float rr = rho * ramp;
                uu = uu * (1.0f - rr) + rr * v;
                acc *= 1.0f + rr * boost;
            }
        }
        rise_ramp[idx] = ramp;
        return mn(mx(uu * lambda, acc), mn(lambda, tc));
    };

    const float delta = slow_gain_on ? std::exp(21.533203f * float(call_hop) / sample_rate * -0.051293306f) : 1.0f;
    const float hist_min[2] = {
        mn(mn(level_history[1][0], level_history[2][0]), mn(level_history[3][0], level_history[4][0])),
        mn(mn(level_history[1][1], level_history[2][1]), mn(level_history[3][1], level_history[4][1]))};
    for (int c = 0; c < 2; ++c) {
        const float tc = t[c];
        // Main gain.
        const float g = main_gain[c];
        float gNew;
        if (tc < g) {
            gNew = fall_to(g, tc);
            rise_ramp[c] = 0.0f;
            ramp_speed_mult[c] = 2.0f;
            jump_watch[c] = 1;
            bend_shape(c, g, gNew);
        } else {
            gNew = rise_to(g, tc, c, g);
        }
        main_gain[c] = gNew;
        // Slow gain.
        if (!slow_gain_on) continue;
        weight_memory[c] *= delta;
        const float sg = slow_gain[c];
        float sNew;
        if (tc < sg) {
            const float W = clamp01((sg / tc - jump_threshold) / jump_width);
            sNew = fall_to(sg, tc) * (1.0f - W) + W * tc;
            rise_ramp[2 + c] = 0.0f;
            ramp_speed_mult[2 + c] = 2.0f;
            jump_watch[c] = 1;
            const float V = jump_threshold * (hist_min[c] + 1.0f) / (e[c] + 1.0f);
            const float Vp = V > 0.75f ? 1.0f : mx(2.0f * V - 0.5f, 0.0f);
            if (W > 0.0f) {
                const float n = weight_memory[c];
                main_weight[c] = Vp * (1.0f - n) + main_weight[c] * n;
                weight_memory[c] = 1.0f;
            }
            bend_shape(c, sg, sNew);
        } else {
            sNew = rise_to(sg, tc, 2 + c, gNew);
        }
        slow_gain[c] = sNew;
    }

    // Links.
    for (int c = 0; c < 2; ++c) {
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
            C[c] = (1.0f - a) * mx(mn(t[c], main_gain[c]), slow_gain[c]) + a * main_gain[c];
        } else {
            C[c] = main_gain[c];
        }
    }
    if (ceiling_hold) {
        const float eta = std::exp(float(call_hop) / 2048.0f * 0.00034993724f);
        for (int c = 0; c < 2; ++c) {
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
        row_main_ceiling[r][c] = mx(main_gain[c], Cprev[c]);
        row_slow_ceiling[r][c] = mx(slow_gain[c], Cprev[c]);
        row_combined_ceiling[r][c] = mx(Cprev[c], C[c]);
    }

    // Gain trajectory over the sub-blocks.
    float V[2], X[2];
    for (int c = 0; c < 2; ++c) V[c] = mx(main_gain[c], Cprev[c]);
    if (link_channels) V[0] = V[1] = mx(V[0], V[1]);
    const float riseLimit = 1.0f + 0.0005f * fS;
    for (int c = 0; c < 2; ++c) {
        X[c] = mn(B[c], V[c]);
        float y = X[c];
        for (int i = 0; i < E; ++i) {
            const int next = i + 1 < E ? i + 1 : E - 1;
            const float zc = w != 0.0f ? mn(p[i][c], p[next][c]) * w : 0.0f;
            float first = peak_min_mode ? mn(mn(zc, P[c]), V[c]) : mn(mx(zc, P[c]), V[c]);
            float ahead = 1.0f;
            for (int j = i + 2; j < E; ++j) ahead = mn(ahead, p[j][c]);
            float second = mn(first, mx(riseLimit * y, ahead));
            if (O == 1024) second = (second + mn(P[c], V[c])) * 0.5f;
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
        if (relative_lock) {
            for (int i = 0; i < E; ++i) trajectory_step[i][c] *= z[c];
            X[c] *= z[c];
        }
    }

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
        fade_window_length = O;
        if (O >= 2) {
            fade_window[0] = 0.0f;
            if (O > 3)
                for (int k = 1; k < H; ++k) fade_window[k] = 0.5f * (1.0f - std::cos(float(k) * kPi / float(H)));
        }
    }

    // Sample loop.
    // The combined ramp adds up in double: a fall of nearly the whole gain would otherwise pass
    // its end by the rounding of a thousand float steps (a gain just under unity where it ends
    // at unity).
    float X0 = X[0], X1 = X[1];
    double R0 = Cc[0], R1 = Cc[1];
    const double D0 = D[0], D1 = D[1];
    float s0 = smoothed_gain[0], s1 = smoothed_gain[1];
    float max0 = 0.0f, max1 = 0.0f;
    float sumS0 = 0.001f, sumS1 = 0.001f, sumG0 = 0.001f, sumG1 = 0.001f;
    const int cross = (r != 0 && O > 1) ? H : 0;
    const float* fadeIn = fadeSource ? fadeSource : in;
    const bool linked = link_channels != 0;
    auto apply_floor = [x](float g) {
        if constexpr (FloorMode == kLinearFloor) return g * (1.0f - x) + x;
        else if constexpr (FloorMode == kReciprocalFloor) return 1.0f / ((1.0f - x) / g + x);
        else return g;
    };
    for (int j = 0; j < O; ++j) {
        const int b = j >> 8;
        X0 += trajectory_step[b][0];
        X1 += trajectory_step[b][1];
        R0 += D0 * lv[b][0];
        R1 += D1 * lv[b][1];
        const float C0 = float(R0), C1 = float(R1);
        float l0 = 1.0f, l1 = 1.0f;
        if (linked) {
            const float chi = C0 * rcp_estimate(C1);
            l0 = mn(1.125f * X1 * chi, X0);
            l1 = mn(1.125f * X0 * rcp_estimate(chi), X1);
        }
        float g0 = mn(mn(mn(X0, C0), l0) * kappa, cap);
        float g1 = mn(mn(mn(X1, C1), l1) * kappa, cap);
        g0 = apply_floor(g0);
        g1 = apply_floor(g1);
        s0 = mx(mn(s0, theta * g0), g0);
        s1 = mx(mn(s1, theta * g1), g1);
        max0 = mx(max0, s0);
        max1 = mx(max1, s1);
        if (j < cross) {
            const float f = fade_window[j];
            out[2 * j] = fadeIn[2 * j] * f * s0 + out[2 * j] * (1.0f - f);
            out[2 * j + 1] = fadeIn[2 * j + 1] * f * s1 + out[2 * j + 1] * (1.0f - f);
        } else {
            out[2 * j] = in[2 * j] * s0;
            out[2 * j + 1] = in[2 * j + 1] * s1;
            sumS0 += s0;
            sumS1 += s1;
            sumG0 += g0;
            sumG1 += g1;
        }
    }
    smoothed_gain[0] = s0;
    smoothed_gain[1] = s1;
    max_applied_gain[0] = max0;
    max_applied_gain[1] = max1;
    const bool direct = O > cross;
    applied_ratio[0].store(direct ? sumS0 / sumG0 : 1.0f, std::memory_order_relaxed);
    applied_ratio[1].store(direct ? sumS1 / sumG1 : 1.0f, std::memory_order_relaxed);

    // Headroom meters.
    const float hr[2] = {P[0] / float(R0), P[1] / float(R1)};
    const bool rearm = rearm_min_headroom.exchange(0, std::memory_order_relaxed) != 0;
    for (int c = 0; c < 2; ++c) {
        const float old = min_headroom[c].load(std::memory_order_relaxed);
        min_headroom[c].store(rearm ? hr[c] : mn(old, hr[c]), std::memory_order_relaxed);
        const float start = min_headroom_since_start[c].load(std::memory_order_relaxed);
        min_headroom_since_start[c].store(mn(start, hr[c]), std::memory_order_relaxed);
    }
}
