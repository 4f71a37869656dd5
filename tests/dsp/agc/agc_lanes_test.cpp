// The gain loop and the energy measurement against the loops they replaced, written out here
// as they were (each channel and each gain on its own, one step after another): every output
// float and every word of the carried state the same bits, call after call, over the run lengths
// the chains use (the low-latency chain's 128 frames, the main chain's 4,096) and odd ones, both
// channels, settings that take each branch, and levels and samples that are silent, subnormal,
// infinite or not a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/agc/agc.h"
#include "platform/vecmath.h"

namespace {

namespace old_loops {

constexpr float kLevelScale = 3.2998314f;
constexpr float kFallShare = 0.048828125f;  // 1 / 20.48
constexpr float kPi = 3.14159265358979f;
constexpr float kMpxSide = 0.35355338f;

// Template argument of OldRunLoop that picks how apply_floor treats the finished gain. The values
// line up with the F of run_new: 0 runs GainLoopNoFloor, 1 GainLoop and 2 GainLoopWithOption.
enum FloorForm { kNoFloor = 0, kLinearFloor = 1, kReciprocalFloor = 2 };

// The order of the arguments matters. A comparison with a NaN is false, so mn and mx then return
// their first argument: a NaN in b is dropped, a NaN in a passes through. Swapping the arguments
// would change the output bits in the poisoned runs.
inline float mn(float a, float b) { return b < a ? b : a; }
inline float mx(float a, float b) { return b > a ? b : a; }
// A NaN fails the first comparison and comes out as 0.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
// The square root is taken as e times an estimate of 1/sqrt(e), so its bits differ from those of
// std::sqrt. Zero, negative and NaN energies give 0, which keeps the estimate away from them.
inline float amplitude(float e) { return e > 0.0f ? e * rsqrt_newton(e) : 0.0f; }

// An Agc with the former gain loop and measurement beside its own.
struct OldAgc : Agc {
    // Runs one block for row r. The steps are levels, peak limits, targets, main and slow gains,
    // combined gain, a gain trajectory per sub-block and then the sample loop. On entry lv holds
    // sub-block energies; on return it holds the shape that spreads a fall, so the caller's levels
    // are gone. x is the floor gain, and fadeSource may be null.
    template <int FloorMode>
    void OldRunLoop(int r, const float* in, float* out, int O, Pair* lv, float x, const float* fadeSource) {
        // Leaves before any state is touched, so an empty run does not advance the level ring, the
        // history or the meters.
        if (O < 1 || !lv) return;
        if (O > kMaxRunFrames) O = kMaxRunFrames;
        if (r < 0) r = 0;
        if (r >= kRows) r = kRows - 1;
        // E counts whole sub-blocks and is at least 1. A run of 2,000 frames gives E = 7, which
        // covers 1,792 frames; the last 208 are dealt with just before the sample loop. A run of
        // 128 gives E = 1 with S = 128.
        const int E = O >= kSubBlockFrames ? O / kSubBlockFrames : 1;
        const int S = O < kSubBlockFrames ? O : kSubBlockFrames;
        const int H = O / 2;
        const float fS = float(S);
        const float kappa = range_scale, lambda = range_limit, theta = hold_factor;
        const float phi = effective_fall_speed;
        const float T[2] = {effective_target[0], effective_target[1]};
        const float A[2] = {peak_allowance[0], peak_allowance[1]};
        // Taken before combined_gain is overwritten further down. The row ceilings, the
        // trajectory's upper limit and the start of the combined ramp all need the gain of the
        // previous run.
        const float Cprev[2] = {combined_gain[0], combined_gain[1]};

        // Levels to amplitudes.
        float sumE[2] = {1.0f, 1.0f}, sumA[2] = {1.0f, 1.0f};
        // The energy is added to sumE before its slot is overwritten with the amplitude. Both sums
        // start at 1, so the later division by sumA cannot be by zero in a silent run.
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
        // Dividing an amplitude by sqrt(S) turns the root of a sum into a root mean square, so p
        // is the allowed peak T * A over the scaled sub-block level. A zero amplitude divides by
        // zero and gives an infinite limit, which the minimum operations below then ignore.
        const float q = kLevelScale / std::sqrt(fS);
        for (int i = 0; i < E; ++i) {
            for (int c = 0; c < 2; ++c) {
                p[i][c] = T[c] * A[c] / (lv[i][c] * q);
                const float o = 1.0f / (p[i][c] + 1e-7f);
                max_overshoot[c] = (rearm_overshoot && i == 0) ? o : mx(max_overshoot[c], o);
            }
            // Cleared after the channel loop and not inside it, so that both channels restart
            // their meter from the first sub-block.
            rearm_overshoot = 0;
        }
        if (peak_cap_on && peak_cap_source[r]) {
            const Pair* src = peak_cap_source[r];
            for (int i = 0; i < E; ++i)
                for (int c = 0; c < 2; ++c) p[i][c] = mn(p[i][c], peak_cap_factor * src[i][c]);
        }

        // Level shape: running-maximum increments and the share of each sub-block.
        for (int c = 0; c < 2; ++c) {
            // Each sub-block gets the amount by which it exceeds the loudest one before it,
            // divided by the maximum. Amplitudes 100, 300, 200 give increments 100, 200, 0 and,
            // over M = 300, shares of 1/3, 2/3 and 0. M is at least 1, so silence gives zero
            // shares instead of 0/0.
            float M = 1.0f;
            for (int i = 0; i < E; ++i) M = mx(M, lv[i][c]);
            float m = 0.0f;
            for (int i = 0; i < E; ++i) {
                const float g = mx(lv[i][c] - m, 0.0f);
                rise_share[i][c] = g / (M * fS);
                m += g;
            }
            // Has to follow the rise shares, which need the plain amplitudes. Dividing by S makes
            // it a share per frame: summed over the frames of the E sub-blocks it comes just under
            // 1, because sumA started at 1.
            for (int i = 0; i < E; ++i) lv[i][c] = lv[i][c] / (sumA[c] * fS);
        }

        // Block level, current and detection levels.
        float e[2], u[2];
        const float rootO = std::sqrt(float(O));
        for (int c = 0; c < 2; ++c) e[c] = std::sqrt(sumE[c]) / rootO * kLevelScale;
        // A run of 4,096 frames is long enough to be its own detection level. Shorter runs take u
        // as the root mean square of the last n run levels in the ring.
        if (O > 4095) {
            u[0] = e[0];
            u[1] = e[1];
        } else {
            // n is the number of runs that fit in 4,096 frames, at most 8: 1,024 frames give 4,
            // 2,000 give 2 and 128 give 8 instead of 32. The factor f raises the level slightly
            // for short runs, by 8^(1/16), about 1.14, at n = 8.
            int n = 4096 / O;
            if (n > 8) n = 8;
            const float f = std::pow(float(n), 1.0f / 16.0f);
            int pos = level_ring_pos;
            // The stored position may come from a run length with a larger n. Without the reset it
            // could lie outside the part of the ring that this n sums.
            if (pos < 0 || pos >= n) pos = 0;
            for (int c = 0; c < 2; ++c) {
                e[c] *= f;
                // The ring keeps the level after the factor f, and it is written before the sum
                // below, so u includes the current run.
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
                // The factor is 1 while A * k stays at or below P and grows linearly with the
                // ratio above it, reaching K at a ratio of J. With K = 1.5 and J = 3, a ratio of 2
                // gives 1.25. Nothing stops the growth beyond J. A J of about 1 would divide by
                // zero, so K is then applied whole.
                if (J > 1.0001f) P[c] *= 1.0f + (K - 1.0f) * (mx(A[c] * k / P[c], 1.0f) - 1.0f) / (J - 1.0f);
                else P[c] *= K;
            }
            row_peak_gain[r][c] = P[c];
        }
        for (int c = 0; c < 2; ++c) {
            // B limits where the trajectory starts. Least-peak mode takes the stricter of the
            // first sub-block's limit and the block limit, and runs above 512 frames take the
            // looser.
            if (peak_min_mode) {
                B[c] = mn(p[0][c], P[c]);
            } else if (O > 512) {
                B[c] = mx(p[0][c], P[c]);
            } else {
                B[c] = P[c];
                // Clearing w also switches off the sub-block limits in the trajectory below, which
                // for these short runs follows the block limit P alone.
                w = 0.0f;
            }
        }

        // Target gains.
        float t[2];
        {
            const float mu = channel_link;
            const float shared = std::sqrt((e[0] * e[0] + e[1] * e[1]) * 0.5f);
            for (int c = 0; c < 2; ++c) {
                // mu = 1 uses the channel's own level and mu = 0 the root mean square of both.
                // With levels 100 and 0 and mu = 0.3, the first channel gets 30 + 0.7 * 70.7,
                // about 79.5. The second term keeps a quiet partner from pulling the detection
                // level below 2e / (A + 1).
                const float v = mx(mu * e[c] + (1.0f - mu) * shared, 2.0f * e[c] / (A[c] + 1.0f));
                float tc = T[c] / v;
                // The knee bends the gain early: a ratio of 1 gives 0.75, and the curve meets 1 at
                // a ratio of 2 with zero slope. A NaN ratio fails the comparison and gives 1 here,
                // whereas the hard knee passes the NaN on.
                if (soft_knee) tc = tc <= 2.0f ? tc * 0.5f * (2.0f - tc * 0.5f) : 1.0f;
                else tc = mn(tc, 1.0f);
                t[c] = tc;
            }
        }

        // Level history: h1 .. h4 are the levels of the four previous runs.
        level[0] = e[0];
        level[1] = e[1];
        // Runs from the oldest entry down so that no level is overwritten before it has moved.
        // Slot 0 is then this run, and slots 1 to 4 are the earlier ones that the jump watch and
        // hist_min read.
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
        // The gated speed is written back over its own input. The caller must therefore set
        // effective_rise_speed afresh before each run, as prime does, or the gate factor would
        // multiply up from call to call.
        effective_rise_speed = rho;

        // Jump watch: a level that rises again soon after a fall lets the rise ramp in faster.
        {
            const float ratio = 5.001e-6f / rise_speed;
            // The largest ramp multiplier is 16 times a ratio held between 0.5 and 2, so it lies
            // between 8 and 32. A rise_speed of 0.002 gives a tiny ratio and therefore 8.
            const float Mj = 16.0f * (ratio > 0.5f ? (ratio < 2.0f ? ratio : 2.0f) : 0.5f);
            for (int c = 0; c < 2; ++c) {
                // A fall sets the counter to 1, so the check is made in the run right after a fall
                // and then stops until the next one.
                if (jump_watch[c] <= 0) continue;
                --jump_watch[c];
                // The current level enters both maxima. If the last two runs were at 300, the
                // older ones at 100 and the level is 100 now, the ratio is 3 and the multiplier
                // grows. If the level is still 300, the ratio is 1 and the multiplier stays at 2.
                const float up = mx(mx(level_history[1][c], level_history[2][c]), e[c]);
                const float down = mx(mx(level_history[3][c], level_history[4][c]), e[c]);
                const float rj = up / down;
                // With Mj = 8 a ratio of 1.5 gives 2, a ratio of 2 gives 6, and from 2.25 on the
                // cap of 8 holds.
                const float mult = rj >= 1.5f ? mn(2.0f + (rj - 1.5f) * Mj, Mj) : 2.0f;
                ramp_speed_mult[c] = mx(ramp_speed_mult[c], mult);
                ramp_speed_mult[2 + c] = mx(ramp_speed_mult[2 + c], mult);
            }
        }

        // Fall terms and the relative lock of the targets.
        const float G = float(O) * phi;
        // omega is the ratio of old to new gain that a fall must exceed before bend_shape acts. It
        // grows with the expected fall G and meets the constant 1.5 at G = 16.67, so there is no
        // step between the two forms. It is at least 1.
        const float omega = mx((G <= 16.666668f ? 1.0f + 0.03f * G : 1.5f) - 10.0f * phi, 1.0f);
        float z[2] = {1.0f, 1.0f};
        if (relative_lock)
            for (int c = 0; c < 2; ++c) {
                const float k = link_combined_gain[r][c];
                // Follows the same law as the lock on P, but measures k against the target gain. z
                // is kept because the finished trajectory must be scaled by the same factor as the
                // target.
                z[c] = J > 1.0001f ? 1.0f + (K - 1.0f) * (mx(k / t[c], 1.0f) - 1.0f) / (J - 1.0f) : K;
                t[c] *= z[c];
            }

        // The falling step of gain g towards tc (0.975 of the way at most).
        auto fall_to = [&](float g, float tc) {
            // The further the gain is above its target, the larger the share of the way it covers.
            // With g = 0.8, tc = 0.4 and G = 4.096 the ratio is 8.192, the share 0.4 and the new
            // gain 0.64. At 19.968 the share reaches 0.975, where the fixed branch takes over.
            const float ratio = g / tc * G;
            if (ratio < 19.968f) {
                const float k = ratio * kFallShare;
                return k * tc + (1.0f - k) * g;
            }
            return 0.975f * tc + 0.0249999762f * g;
        };
        // A fall bends the level shape towards the rise shares.
        auto bend_shape = [&](int c, float g, float gNew) {
            // Mixes the level shape with the rise shares, so that a strong fall lands where the
            // level climbs. The mix grows by 15 per unit of excess over omega and is complete at
            // 1/15: an excess of 0.04 gives beta = 0.6.
            const float s = mx(g / gNew - omega, 0.0f);
            const float beta = s <= 0.06666667f ? 15.0f * s : 1.0f;
            for (int i = 0; i < E; ++i) lv[i][c] = lv[i][c] * (1.0f - beta) + rise_share[i][c] * beta;
        };
        // The rising step of gain g (ramp index idx, reference gRef for improved release).
        auto rise_to = [&](float g, float tc, int idx, float gRef) {
            // Two rises run side by side. uu works in the scaled range and closes in on v, while
            // acc grows by a factor; the larger wins, capped by the target and by lambda. The ramp
            // lets the speed build up after a fall and is stored for the next run. Improved
            // release aims no higher than twice gRef.
            float uu = mn(g * kappa, 1.0f);
            float ramp = rise_ramp[idx];
            const float mult = ramp_speed_mult[idx];
            const float v = improved_release ? 100.0f * mn(2.0f * gRef, tc) : 1.0f;
            float acc = g;
            if (O >= 2) {
                const float boost = rise_boost;
                // One step per two frames. Each step uses the rounded result of the one before, so
                // the order of these operations is part of the result the new loop has to match.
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

        // Decay of weight_memory over one hop: the memory falls to about a third for a second's
        // worth of hops.
        const float delta = slow_gain_on ? std::exp(21.533203f * float(call_hop) / sample_rate * -0.051293306f) : 1.0f;
        const float hist_min[2] = {
            mn(mn(level_history[1][0], level_history[2][0]), mn(level_history[3][0], level_history[4][0])),
            mn(mn(level_history[1][1], level_history[2][1]), mn(level_history[3][1], level_history[4][1]))};
        for (int c = 0; c < 2; ++c) {
            const float tc = t[c];
            // Main gain.
            const float g = main_gain[c];
            float gNew;
            // The comparison is strict, so a gain that equals its target takes the rising path and
            // keeps its ramp. A NaN gain goes there too.
            if (tc < g) {
                gNew = fall_to(g, tc);
                // A fall restarts the rise: the ramp begins at 0, the multiplier returns to 2 and
                // the jump watch is armed for the next run.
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
                // W says how far the slow gain jumps straight to its target instead of falling
                // gradually. With a threshold of 1.2 and a width of 0.3, a ratio of 1.35 gives W =
                // 0.5, half the gradual fall and half the jump.
                const float W = clamp01((sg / tc - jump_threshold) / jump_width);
                sNew = fall_to(sg, tc) * (1.0f - W) + W * tc;
                rise_ramp[2 + c] = 0.0f;
                ramp_speed_mult[2 + c] = 2.0f;
                jump_watch[c] = 1;
                // V compares the quietest of the four previous runs with the current level. Vp is
                // 0 up to V = 0.25 and reaches 1 at 0.75, so a sudden loud block after quiet ones
                // gives the main gain little weight.
                const float V = jump_threshold * (hist_min[c] + 1.0f) / (e[c] + 1.0f);
                const float Vp = V > 0.75f ? 1.0f : mx(2.0f * V - 0.5f, 0.0f);
                // weight_memory guards the weight. Shortly after a jump n is close to 1 and the
                // old main_weight mostly stays; as the memory fades, a new jump can set the weight
                // to Vp. The memory is read before it is set back to 1.
                if (W > 0.0f) {
                    const float n = weight_memory[c];
                    main_weight[c] = Vp * (1.0f - n) + main_weight[c] * n;
                    weight_memory[c] = 1.0f;
                }
                bend_shape(c, sg, sNew);
            } else {
                // The reference is the main gain just computed, so the main gain has to be
                // finished before the slow gain.
                sNew = rise_to(sg, tc, 2 + c, gNew);
            }
            slow_gain[c] = sNew;
        }

        // Links.
        for (int c = 0; c < 2; ++c) {
            // Raising comes before capping, so where the two tables conflict the cap wins.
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
                // A weight of 1 gives the main gain alone. A weight of 0 gives the larger of the
                // slow gain and the main gain held to its target.
                C[c] = (1.0f - a) * mx(mn(t[c], main_gain[c]), slow_gain[c]) + a * main_gain[c];
            } else {
                C[c] = main_gain[c];
            }
        }
        if (ceiling_hold) {
            const float eta = std::exp(float(call_hop) / 2048.0f * 0.00034993724f);
            for (int c = 0; c < 2; ++c) {
                // The ceiling creeps up by eta per run and drops at once with the gain, which may
                // exceed it by 5%. With a ceiling of 0.5, a gain of 0.8 and a hop of 2,048, Z is
                // about 0.5002 and the gain becomes about 0.525.
                const float Z = mn(ceiling[c] * eta, C[c]);
                C[c] = mn(C[c], 1.05f * Z);
                // The ceiling grows by multiplication, so one that reached 0 could not rise again.
                // The lower limit prevents that.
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
        // Upper limit of the trajectory: the larger of the new main gain and the previous combined
        // gain, and with linked channels the larger of the two channels' values.
        for (int c = 0; c < 2; ++c) V[c] = mx(main_gain[c], Cprev[c]);
        if (link_channels) V[0] = V[1] = mx(V[0], V[1]);
        const float riseLimit = 1.0f + 0.0005f * fS;
        for (int c = 0; c < 2; ++c) {
            X[c] = mn(B[c], V[c]);
            float y = X[c];
            for (int i = 0; i < E; ++i) {
                // Looks one sub-block ahead, so the gain is already down when a louder sub-block
                // begins. The last sub-block looks at itself.
                const int next = i + 1 < E ? i + 1 : E - 1;
                const float zc = w != 0.0f ? mn(p[i][c], p[next][c]) * w : 0.0f;
                float first = peak_min_mode ? mn(mn(zc, P[c]), V[c]) : mn(mx(zc, P[c]), V[c]);
                float ahead = 1.0f;
                // Lowest limit from two sub-blocks ahead to the end, at most 1. It stays 1 for the
                // last two sub-blocks, where nothing is left to look at.
                for (int j = i + 2; j < E; ++j) ahead = mn(ahead, p[j][c]);
                // Within one full sub-block the gain may rise by 12.8% (1 + 0.0005 * 256), or as
                // far as the lowest later limit if that is higher.
                float second = mn(first, mx(riseLimit * y, ahead));
                if (O == 1024) second = (second + mn(P[c], V[c])) * 0.5f;
                const float d = (mn(second, V[c]) - mn(V[c], y)) / fS;
                // A step per frame, because the sample loop adds it once for each frame. y follows
                // the same path, so the next sub-block starts from the gain reached here.
                trajectory_step[i][c] = d;
                y += d * fS;
                if (rearm_min_trajectory[c]) {
                    min_trajectory[c] = y;
                    rearm_min_trajectory[c] = 0;
                } else {
                    min_trajectory[c] = mn(min_trajectory[c], y);
                }
            }
            // Comes after the minimum has been recorded, so min_trajectory holds the gain without
            // the lock factor z.
            if (relative_lock) {
                for (int i = 0; i < E; ++i) trajectory_step[i][c] *= z[c];
                X[c] *= z[c];
            }
        }

        // Without buffers the gains, limits and trajectory are still updated, but the smoothed
        // gain, the fade window and the applied-gain and headroom meters keep their old values.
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
                // From three sub-blocks up the fall runs one sub-block early. The first
                // sub-block's share is taken at once, the others move forward by one, and the last
                // slot is cleared so that no share counts twice.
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
        // Rows after the first fade in over the first half of what the output already holds, so
        // the caller must have filled that half. Row 0 overwrites the output.
        const int cross = (r != 0 && O > 1) ? H : 0;
        const float* fadeIn = fadeSource ? fadeSource : in;
        const bool linked = link_channels != 0;
        auto apply_floor = [x](float g) {
            // The linear form moves the gain towards 1 by the share x; the reciprocal form does
            // the same to 1/g. With x = 0.05 a gain of 0.1 becomes 0.145 in the first form and
            // about 0.105 in the second.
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
                // chi is the ratio of the two combined gains. Each channel's trajectory is held to
                // 1.125 times the other's, scaled by that ratio, so a peak in one channel also
                // lowers the other. Both divisions are estimates, and an exact division would
                // change the bits.
                const float chi = C0 * rcp_estimate(C1);
                l0 = mn(1.125f * X1 * chi, X0);
                l1 = mn(1.125f * X0 * rcp_estimate(chi), X1);
            }
            float g0 = mn(mn(mn(X0, C0), l0) * kappa, cap);
            float g1 = mn(mn(mn(X1, C1), l1) * kappa, cap);
            // The floor comes after the cap, so with a cap of 0.5 the gain can still end a little
            // above it.
            g0 = apply_floor(g0);
            g1 = apply_floor(g1);
            // Holds the old gain while it lies between g and theta * g. With theta = 1.41 and s =
            // 0.6, a g of 0.5 leaves s at 0.6, while a g of 0.4 pulls it to 0.564. With theta = 1,
            // s simply follows g.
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
                // The ratio counts the frames after the crossfade. The sums start at 0.001, so a
                // run of zero gains does not divide 0 by 0.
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
        // The exchange reads and clears the request in one step, so one that arrives in between is
        // not lost. It is taken once for both channels. The minimum since the start is not
        // re-armed by it.
        const bool rearm = rearm_min_headroom.exchange(0, std::memory_order_relaxed) != 0;
        for (int c = 0; c < 2; ++c) {
            const float old = min_headroom[c].load(std::memory_order_relaxed);
            min_headroom[c].store(rearm ? hr[c] : mn(old, hr[c]), std::memory_order_relaxed);
            const float start = min_headroom_since_start[c].load(std::memory_order_relaxed);
            min_headroom_since_start[c].store(mn(start, hr[c]), std::memory_order_relaxed);
        }
    }

    void OldMeasure(const float* input, int O, bool windowed) {
        // Set before the early return, so missing input leaves the neutral level 1, as do the
        // sub-blocks past the end of the run.
        for (int k = 0; k < kSubBlocks; ++k) level_pairs[k][0] = level_pairs[k][1] = 1.0f;
        if (!input || O < 1) return;
        const int E = O >= kSubBlockFrames ? O / kSubBlockFrames : 1;
        // Frames after the last whole sub-block are left out of the sums: 1,000 frames count 768
        // and 300 count 256. A run shorter than one sub-block counts in full.
        const int counted = O >= kSubBlockFrames ? E * kSubBlockFrames : O;
        const bool mpx = (mpx_power_cap || mpx_power_detect) && !matrix_detect;
        const int N = call_overlap, hop = call_hop;
        float sum[kSubBlocks][2] = {};
        auto add = [&](int pos, float l, float r) {
            if (pos >= counted) return;
            float* s = sum[pos >> 8];
            if (mpx) {
                // Equal samples of 1 give a power of 1, a single channel at 1 gives 0.25 + 0.125,
                // and opposite samples give 0.5. The result goes into the first sum and is copied
                // to both channels later.
                const float m = 0.5f * (l + r), d = kMpxSide * (l - r);
                s[0] += m * m + d * d;
            } else {
                s[0] += l * l;
                s[1] += r * r;
            }
        };
        float (*line)[2] = overlap_line;
        if (!windowed) {
            for (int p = 0; p < O; ++p) add(p, input[2 * p], input[2 * p + 1]);
        } else if (heavy_overlap) {
            // The line accumulates the overlap-added signal; the tail gains complete its last part.
            const float* an = window_analysis;
            const int head = N > hop ? N : hop;
            for (int p = 0; p < O; ++p) {
                // Works in place, and p must run upwards: line[p + hop] still holds the previous
                // block's value when line[p] takes it. With 128 frames and 96 of overlap the hop
                // is 32, so frames 0 to 95 add to the line and 96 to 127 start fresh.
                const float a = an[p];
                if (p < head && p + hop < O) {
                    line[p][0] = input[2 * p] * a + line[p + hop][0];
                    line[p][1] = input[2 * p + 1] * a + line[p + hop][1];
                } else {
                    line[p][0] = input[2 * p] * a;
                    line[p][1] = input[2 * p + 1] * a;
                }
            }
            // Multiplex power sums only the overlapped part here.
            const int end = mpx ? N : O;
            for (int p = 0; p < end && p < O; ++p) add(p, line[p][0] * window_tail_h[p], line[p][1] * window_tail_h[p]);
        } else {
            // The overlapped part joins the previous block's stored tail; the rest is stored.
            const float* an = window_analysis;
            const float* inv = window_inverse_j;
            // This loop must finish before the next one stores new samples, since both touch the
            // upper part of the line. The tail is stored without a window, and its gain b is
            // applied here, one block later.
            for (int p = 0; p < N; ++p) {
                const float a = an[p], b = an[p + hop];
                add(p, input[2 * p] * a + line[p + hop][0] * b, input[2 * p + 1] * a + line[p + hop][1] * b);
            }
            for (int p = N; p < O; ++p) {
                const float l = input[2 * p], r = input[2 * p + 1];
                add(p, l * inv[p], r * inv[p]);
                line[p][0] = l;
                line[p][1] = r;
            }
        }
        // A negative or NaN share counts as 0.
        const float share = mid_share > 0.0f ? mid_share : 0.0f;
        for (int k = 0; k < E; ++k) {
            float e0, e1;
            if (mpx) {
                e0 = e1 = sum[k][0];
                // A block with samples that are not finite counts as silent there.
                if (!std::isfinite(e0)) e0 = e1 = 0.0f;
            } else {
                // The offset keeps each channel's energy at 1 or above. The multiplex power has no
                // such offset and can be exactly 0, which is why the gain loop must also cope with
                // zero energies.
                e0 = 1.0f + sum[k][0];
                e1 = 1.0f + sum[k][1];
                if (!std::isfinite(e0)) e0 = 1.0f;
                if (!std::isfinite(e1)) e1 = 1.0f;
                if (matrix_detect) {
                    // mid has to be taken from e0 before e0 is replaced. With energies 100 and 20
                    // and a share of 0.3, e0 stays 100, and e1 becomes 30 in the maximum form or
                    // 50 in the added form.
                    const float larger = e0 > e1 ? e0 : e1;
                    const float mid = share * e0;
                    e1 = mid_share_max ? (e1 > mid ? e1 : mid) : e1 + mid;
                    e0 = larger;
                }
            }
            level_pairs[k][0] = e0;
            level_pairs[k][1] = e1;
        }
    }

    void NewMeasure(const float* input, int O, bool windowed) { Measure(input, O, windowed); }
};

}  // namespace old_loops

using old_loops::OldAgc;

std::unique_ptr<OldAgc> make_agc() { return std::unique_ptr<OldAgc>(new OldAgc()); }

std::string hex_bits(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(std::bit_cast<uint32_t>(v)));
    return text;
}

// The first element whose bits differ, with both values' bits.
::testing::AssertionResult same_bits(const char* what, const float* a, const float* b, size_t n) {
    // Compares bit patterns, not values: two NaNs with the same bits match, which == would deny,
    // and 0 differs from -0, which == would miss.
    for (size_t i = 0; i < n; ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return ::testing::AssertionFailure() << what << "[" << i << "]: " << a[i] << " (" << hex_bits(a[i])
                                                 << ") against " << b[i] << " (" << hex_bits(b[i]) << ")";
    return ::testing::AssertionSuccess();
}
template <class T>
::testing::AssertionResult same_words(const char* what, const T* a, const T* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << what << "[" << i << "]: " << +a[i] << " against " << +b[i];
    return ::testing::AssertionSuccess();
}

#define AGC_SAME(field) same_bits(#field, &(n.field[0]), &(o.field[0]), sizeof(n.field) / sizeof(float))
#define AGC_SAME2(field) same_bits(#field, &(n.field[0][0]), &(o.field[0][0]), sizeof(n.field) / sizeof(float))
#define AGC_SAME3(field) same_bits(#field, &(n.field[0][0][0]), &(o.field[0][0][0]), sizeof(n.field) / sizeof(float))
#define AGC_SAME_WORDS(field) same_words(#field, &(n.field[0]), &(o.field[0]), sizeof(n.field) / sizeof(n.field[0]))

// Every word of state the gain loop reads or writes.
::testing::AssertionResult same_state(const Agc& n, const Agc& o) {
    float atomicsN[8], atomicsO[8];
    for (int c = 0; c < 2; ++c) {
        atomicsN[c] = n.min_headroom[c].load();
        atomicsO[c] = o.min_headroom[c].load();
        atomicsN[2 + c] = n.min_headroom_since_start[c].load();
        atomicsO[2 + c] = o.min_headroom_since_start[c].load();
        atomicsN[4 + c] = n.applied_ratio[c].load();
        atomicsO[4 + c] = o.applied_ratio[c].load();
    }
    atomicsN[6] = n.gate_factor.load();
    atomicsO[6] = o.gate_factor.load();
    atomicsN[7] = n.effective_rise_speed;
    atomicsO[7] = o.effective_rise_speed;
    const int32_t wordsN[4] = {n.level_ring_pos, n.fade_window_length, n.rearm_overshoot, n.rearm_min_headroom.load()};
    const int32_t wordsO[4] = {o.level_ring_pos, o.fade_window_length, o.rearm_overshoot, o.rearm_min_headroom.load()};
    for (const ::testing::AssertionResult& r :
         {same_bits("meters, gate factor, rise speed", atomicsN, atomicsO, 8),
          same_words("ring position, fade length, re-arm flags", wordsN, wordsO, 4), AGC_SAME(main_gain),
          AGC_SAME(slow_gain), AGC_SAME(combined_gain), AGC_SAME2(row_main_gain), AGC_SAME2(row_slow_gain),
          AGC_SAME2(row_combined_gain), AGC_SAME2(row_main_ceiling), AGC_SAME2(row_slow_ceiling),
          AGC_SAME2(row_combined_ceiling), AGC_SAME(smoothed_gain), AGC_SAME3(peak_gain), AGC_SAME2(row_peak_gain),
          AGC_SAME(max_applied_gain), AGC_SAME(min_trajectory), AGC_SAME(max_overshoot), AGC_SAME2(rise_share),
          AGC_SAME2(trajectory_step), AGC_SAME2(level_ring), AGC_SAME(fade_window), AGC_SAME(rise_ramp),
          AGC_SAME(level), AGC_SAME(ramp_speed_mult), AGC_SAME2(level_history), AGC_SAME_WORDS(jump_watch),
          AGC_SAME(main_weight), AGC_SAME(weight_memory), AGC_SAME(ceiling), AGC_SAME_WORDS(rearm_min_trajectory)})
        if (!r) return r;
    return ::testing::AssertionSuccess();
}

// ---- the gain loop

// Settings that take the loop's branches; the owner's tables point into `tables`.
struct Tables {
    float peaks[Agc::kRows][Agc::kSubBlocks][2];
};
struct GainCase {
    const char* name;
    void (*set)(Agc& a, const Tables& t);
};
const GainCase kGainCases[] = {
    {"defaults", [](Agc&, const Tables&) {}},
    {"band", [](Agc& a, const Tables&) {
         // The multiband AGC's band 1: slow gain, internal range, improved release, mono peaks.
         a.slow_gain_on = 1;
         a.extended_range = 1;
         a.improved_release = 1;
         a.link_channels = 1;
         a.channel_link = 0.3f;
         a.gate_level = 512.0f;
         a.rise_speed = 7e-5f;
         a.fall_speed = 0.0024f;
     }},
    {"slow, improved release, rise boost, ceiling hold, hard knee, hold window, least peaks", [](Agc& a, const Tables&) {
         a.slow_gain_on = 1;
         a.improved_release = 1;
         a.rise_boost = 0.05f;
         a.ceiling_hold = 1;
         a.soft_knee = 0;
         a.window_db = 3.0f;
         a.peak_min_mode = 1;
         a.jump_threshold = 1.2f;
         a.jump_width = 0.3f;
         a.rise_speed = 0.002f;
     }},
    {"peak cap, linked peaks", [](Agc& a, const Tables& t) {
         a.peak_cap_on = 1;
         a.peak_cap_factor = 0.9f;
         a.link_channels = 1;
         a.slow_gain_on = 1;
         for (int r = 0; r < Agc::kRows; ++r) {
             a.peak_cap_source[r] = t.peaks[r];
             a.row_peak_cap[r][0] = 0.5f;
             a.row_peak_cap[r][1] = 2.0f;
         }
     }},
    {"relative lock over a range, links raise and cap", [](Agc& a, const Tables&) {
         a.relative_lock = 1;
         a.relative_lock_range = 3.0f;
         a.relative_lock_strength = 1.5f;
         a.link_raise = 1;
         a.link_cap = 1;
         a.slow_gain_on = 1;
         a.improved_release = 1;
         for (int r = 0; r < Agc::kRows; ++r)
             for (int c = 0; c < 2; ++c) {
                 a.link_combined_gain[r][c] = 0.4f + 0.1f * float(c);
                 a.link_main_gain[r][c] = 0.2f;
                 a.link_slow_gain[r][c] = 0.3f;
                 a.link_main_cap[r][c] = 0.8f;
                 a.link_slow_cap[r][c] = 0.9f - 0.2f * float(c);
             }
     }},
    {"relative lock strength alone, multiplex power cap", [](Agc& a, const Tables&) {
         a.relative_lock = 1;
         a.relative_lock_range = 1.0f;
         a.relative_lock_strength = 1.25f;
         a.mpx_power_cap = 1;
         a.slow_gain_on = 1;
         a.rise_speed = 0.0005f;
     }},
};

// What the programme brings at one call: levels from the samples, or a level or state that is
// not a number.
enum class Poison { kNone, kLevel, kState };

// The per-call values the driver writes, for a block of o frames a hop of o apart.
void prime(Agc& a, int o) {
    a.range_scale = a.extended_range ? 100.0f : 1.0f;
    a.range_limit = a.extended_range ? 0.01f : 1.0f;
    const float p = std::exp(0.025f * a.window_db * 2.3025851f);
    a.hold_factor = p < 1.001f ? 1.0f : p * p;
    const float internal = a.extended_range ? 0.01f : 1.0f;
    for (int c = 0; c < 2; ++c) a.effective_target[c] = a.target_level[c] * internal / (p < 1.001f ? 1.0f : p);
    const float f = 2.0f * (44100.0f / 48000.0f);
    a.effective_rise_speed = a.rise_speed * f;
    a.effective_fall_speed = a.fall_speed * f;
    a.call_hop = o;
    a.sample_rate = 48000.0f;
}

// Call k's block: a programme whose level jumps between loud and quiet (falls, rises and quick
// returns for the jump watch), with a silent and a subnormal block, a sample that is not a
// number and an infinite one.
void programme(std::vector<float>& x, int o, int k) {
    static const float kLevels[] = {9000.0f, 30000.0f, 2000.0f, 25000.0f, 0.0f, 1e-39f, 12000.0f, 500.0f,
                                     28000.0f, 28000.0f, 3000.0f, 20000.0f, 800.0f, 16000.0f, 30000.0f, 6000.0f};
    const float level = kLevels[k % 16];
    x.resize(2 * size_t(o));
    for (int j = 0; j < o; ++j) {
        // Rising through the block, so that the sub-blocks' levels differ.
        const float shape = 0.4f + 0.6f * float(j) / float(o);
        x[2 * size_t(j)] = level * shape * std::sin(0.031f * float(j + 977 * k));
        x[2 * size_t(j) + 1] = level * (1.0f - 0.5f * shape) * std::sin(0.047f * float(j + 613 * k) + 1.0f);
    }
    if (k == 7 && o > 3) x[5] = std::numeric_limits<float>::quiet_NaN();
    if (k == 11 && o > 2) x[2 * size_t(o) - 1] = std::numeric_limits<float>::infinity();
}

// Energies (plus one) of the sub-blocks, as the driver gives them.
void levels_of(const std::vector<float>& x, int o, Agc::Pair* lv) {
    const int e = o >= Agc::kSubBlockFrames ? o / Agc::kSubBlockFrames : 1;
    for (int i = 0; i < Agc::kSubBlocks; ++i) lv[i][0] = lv[i][1] = 1.0f;
    for (int i = 0; i < e; ++i) {
        const int from = i * Agc::kSubBlockFrames, to = std::min(o, from + Agc::kSubBlockFrames);
        for (int c = 0; c < 2; ++c) {
            double s = 1.0;
            for (int j = from; j < to; ++j) s += double(x[2 * size_t(j) + c]) * x[2 * size_t(j) + c];
            lv[i][c] = std::isfinite(s) ? float(s) : 1.0f;
        }
    }
}

template <int F>
void run_new(Agc& a, int row, const float* in, float* out, int o, Agc::Pair* lv, float x) {
    if constexpr (F == 0) a.GainLoopNoFloor(row, in, out, o, lv);
    else if constexpr (F == 1) a.GainLoop(row, in, out, o, lv, x);
    else a.GainLoopWithOption(row, in, out, o, lv, x);
}

template <int F>
void compare_gain_loops(const GainCase& gc, int o, Poison poison, const Tables& tables) {
    SCOPED_TRACE(std::string(gc.name) + ", " + std::to_string(o) + " frames, floor form " + std::to_string(F) +
                 ", poison " + std::to_string(int(poison)));
    auto n = make_agc(), old = make_agc();
    gc.set(*n, tables);
    gc.set(*old, tables);
    const float x = F == 0 ? 0.0f : 0.05f;
    std::vector<float> in, outN(2 * size_t(o), 0.25f), outO(2 * size_t(o), 0.25f);
    const int calls = o >= 2048 ? 14 : 20;
    for (int k = 0; k < calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        programme(in, o, k);
        Agc::Pair lvN[Agc::kSubBlocks], lvO[Agc::kSubBlocks];
        levels_of(in, o, lvN);
        if (k == 12) {
            // Silence as the multiplex power measures it (no offset) and a subnormal energy.
            lvN[0][0] = 0.0f;
            lvN[Agc::kSubBlocks - 1][1] = 1e-41f;
        }
        if (poison == Poison::kLevel && k == calls - 5) lvN[1 % std::max(1, o / 256)][0] = std::numeric_limits<float>::quiet_NaN();
        if (poison == Poison::kState && k == calls - 5)
            for (Agc* a : {static_cast<Agc*>(n.get()), static_cast<Agc*>(old.get())}) {
                a->main_gain[0] = std::numeric_limits<float>::quiet_NaN();
                a->rise_ramp[3] = std::numeric_limits<float>::quiet_NaN();
                a->smoothed_gain[1] = std::numeric_limits<float>::quiet_NaN();
            }
        std::memcpy(lvO, lvN, sizeof lvN);
        prime(*n, o);
        prime(*old, o);
        // Rows 0 to 2 (the later rows cross-fade from what the output holds); every fifth call in
        // place, every seventh without output.
        const int row = k % 3;
        const bool inPlace = k % 5 == 4, silent = k % 7 == 6;
        if (inPlace) {
            std::copy(in.begin(), in.end(), outN.begin());
            std::copy(in.begin(), in.end(), outO.begin());
        }
        const float* inN = inPlace ? outN.data() : in.data();
        const float* inO = inPlace ? outO.data() : in.data();
        run_new<F>(*n, row, inN, silent ? nullptr : outN.data(), o, lvN, x);
        old->OldRunLoop<F>(row, inO, silent ? nullptr : outO.data(), o, lvO, x, nullptr);
        ASSERT_TRUE(same_bits("output", outN.data(), outO.data(), outN.size()));
        ASSERT_TRUE(same_bits("levels", &lvN[0][0], &lvO[0][0], 2 * Agc::kSubBlocks));
        ASSERT_TRUE(same_state(*n, *old));
    }
}

TEST(AgcLanes, GainLoopIsTheOneChannelLoopBitForBit) {
    Tables tables;
    for (int r = 0; r < Agc::kRows; ++r)
        for (int i = 0; i < Agc::kSubBlocks; ++i)
            for (int c = 0; c < 2; ++c) tables.peaks[r][i][c] = 0.05f + 0.35f * float((r + 3 * i + 5 * c) % 7);
    // The low-latency chain's 128 and the main chain's 4,096 frames; below a sub-block, one and
    // two frames, odd sub-block counts (3, 5), a last sub-block cut short, the 1,024-frame run.
    const int kFrames[] = {1, 2, 128, 255, 256, 300, 768, 1024, 1280, 2000, 4096};
    for (const GainCase& gc : kGainCases)
        for (int o : kFrames)
            for (Poison poison : {Poison::kNone, Poison::kLevel, Poison::kState}) {
                compare_gain_loops<0>(gc, o, poison, tables);
                compare_gain_loops<1>(gc, o, poison, tables);
                compare_gain_loops<2>(gc, o, poison, tables);
                if (HasFatalFailure()) return;
            }
}

// ---- the measurement

struct MeasureCase {
    int frames, overlap;
    bool windowed, heavy;
};
// Plain sums; the low-latency chain's 128 frames with 96 of overlap (the heavy form) and with 64;
// the main chain's 4,096 with 2,048 and 3,072; odd sub-block counts and a cut-short last one.
const MeasureCase kMeasureCases[] = {
    {1, 0, false, false},      {100, 0, false, false},     {128, 0, false, false},    {300, 0, false, false},
    {1000, 0, false, false},   {4096, 0, false, false},    {128, 96, true, true},     {128, 64, true, false},
    {768, 576, true, true},    {1280, 512, true, false},   {4096, 2048, true, false}, {4096, 3072, true, true},
};

// The detection forms: both channels, multiplex power (capped or detected), the matrix forms.
struct DetectForm {
    const char* name;
    uint8_t cap, detect, matrix, shareMax;
};
const DetectForm kDetectForms[] = {
    {"channels", 0, 0, 0, 0},       {"multiplex power capped", 1, 0, 0, 0}, {"multiplex power", 0, 1, 0, 0},
    {"matrix, share max", 0, 1, 1, 1}, {"matrix, share added", 0, 0, 1, 0},
};

// Block b of a measure run: a programme, or samples that are silent, subnormal, huge (the sums
// overflow), infinite or not a number.
void measure_block(std::vector<float>& x, int o, int b, int kind) {
    x.resize(2 * size_t(o));
    for (int j = 0; j < o; ++j) {
        x[2 * size_t(j)] = 12000.0f * std::sin(0.021f * float(j + 531 * b)) * (1.0f + 0.5f * float(j % 300) / 300.0f);
        x[2 * size_t(j) + 1] = 7000.0f * std::sin(0.067f * float(j + 377 * b) + 0.5f);
    }
    const int at = (o * 2) / 3;
    switch (kind) {
        case 1: std::fill(x.begin(), x.end(), 0.0f); break;
        case 2:
            for (size_t i = 0; i < x.size(); ++i) x[i] = (i % 3 ? 1e-40f : -3e-39f);
            break;
        case 3: x[2 * size_t(at)] = 3e19f; break;
        case 4: x[2 * size_t(at) + 1] = -std::numeric_limits<float>::infinity(); break;
        case 5: x[2 * size_t(at)] = std::numeric_limits<float>::quiet_NaN(); break;
        default: break;
    }
}

TEST(AgcLanes, MeasureIsTheOneFrameSumBitForBit) {
    // Windows of any positive shape: the measurement only multiplies by them.
    std::vector<float> analysis(8192), inverse(8192), tail(8192);
    for (size_t i = 0; i < analysis.size(); ++i) {
        analysis[i] = 0.1f + 0.9f * float((i * 37) % 101) / 101.0f;
        inverse[i] = 1.0f + float((i * 53) % 89) / 89.0f;
        tail[i] = 0.5f + float((i * 29) % 61) / 122.0f;
    }
    for (const MeasureCase& mc : kMeasureCases)
        for (const DetectForm& form : kDetectForms)
            for (int kind = 0; kind < 6; ++kind) {
                SCOPED_TRACE(std::to_string(mc.frames) + " frames, overlap " + std::to_string(mc.overlap) + ", " +
                             form.name + ", samples " + std::to_string(kind));
                auto n = make_agc(), old = make_agc();
                for (OldAgc* a : {n.get(), old.get()}) {
                    a->mpx_power_cap = form.cap;
                    a->mpx_power_detect = form.detect;
                    a->matrix_detect = form.matrix;
                    a->mid_share = 0.3f;
                    a->mid_share_max = form.shareMax;
                    a->call_overlap = mc.overlap;
                    a->call_hop = mc.frames - mc.overlap;
                    a->heavy_overlap = mc.heavy;
                    a->window_analysis = analysis.data();
                    a->window_inverse_j = inverse.data();
                    a->window_tail_h = tail.data();
                }
                std::vector<float> x;
                // Three blocks in turn: the overlap line carries from one to the next.
                for (int b = 0; b < 3; ++b) {
                    measure_block(x, mc.frames, b, b == 1 ? kind : 0);
                    n->NewMeasure(x.data(), mc.frames, mc.windowed);
                    old->OldMeasure(x.data(), mc.frames, mc.windowed);
                    ASSERT_TRUE(same_bits("levels", &n->level_pairs[0][0], &old->level_pairs[0][0], 2 * Agc::kSubBlocks));
                    ASSERT_TRUE(same_bits("overlap line", &n->overlap_line[0][0], &old->overlap_line[0][0],
                                          2 * Agc::kOverlapLineFrames));
                }
            }
}

}  // namespace
