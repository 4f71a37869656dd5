#pragma once
// The gain kernels' template, shared by the files that instantiate it (gain_kernel_rows_*.cpp, a
// share of the kernel table each, so that no one file holds all of them) and by the dispatcher
// (gain_kernels.cpp). Only those files include this header.
//
// The template runs over the switches of gain_kernel_table.h, instantiated once per table row,
// so that no switch is tested inside the per-sample loops. Every file that includes this header
// is compiled without fused multiply-adds: every product and sum is rounded where it is written.
//
// One call processes channel c of the block: the envelopes of the level row, an optional fast
// gain G in a pre-pass, then the main gain H per sample (static curve with soft knee, attack
// from a table, release from a table and/or by a constant factor), the limiter gain I, and the
// output (or, with lookahead, the rows that the lookahead pass works from). The recursive state
// is stored after the first n - overlapLength samples; the overlap is processed with state that
// is then dropped. Each kernel also has a form for both channels of a stereo block in one call:
// the same steps, with every per-sample loop stepping both channels, so that the two channels'
// recursions (latency-bound on their own) overlap; each channel's arithmetic is unchanged. With
// the fast attack that form runs the four gains (G and H of both channels) in the lanes of one
// SSE register (four_gains below), and the limiter stage of both channels in one pass.
//
// Guards beyond the arithmetic itself: table positions are limited in float before their
// conversion to int (NaN to 0; the knee position below 128, the curve position below 129, the
// gain-step position at 639, so a very large gain ratio uses the table's last entry and never
// extrapolates past it to a negative gain); a stored gain outside [1e-11, 1e5) loads as 1.0, any
// other stored value that is not finite as its rest value.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_envelopes.h"
#include "dsp/multiband/compressor_lanes.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/vecmath.h"

namespace gain_kernels_detail {

namespace cf = compressor_fields;

// ---------------------------------------------------------------- per-sample helpers

// The approximate reciprocal in the value's own register (no moves on the gains' recursions).
[[gnu::always_inline]] inline float rcp(float v) { return rcp_estimate_in_register(v); }

constexpr float kKneeTop = 127.99999f;   // largest float below 128
constexpr float kAboveTop = 128.99998f;  // largest float below 129

// A stored gain outside [1e-11, 1e5) (NaN included) loads as 1.0.
inline float load_gain(float g) { return (g >= 1e-11f && g < 100000.0f) ? g : 1.0f; }
// Any other stored value that is not finite loads as its rest value.
inline float load_state(float v, float rest) { return (v > -4e27f && v < 4e27f) ? v : rest; }

// A table position limited to [0, top] (NaN to 0).
[[gnu::always_inline]] inline float position(float k, float top) {
    if (!(k >= 0.0f)) return 0.0f;
    return k > top ? top : k;
}

// A gain-step table at position k (64 x a gain ratio).
[[gnu::always_inline]] inline float step_table(const float* T, float k) {
    k = position(k, 639.0f);
    const int j = std::min(int(k), 638);
    const float f = k - float(j);
    return T[j] + f * (T[j + 1] - T[j]);
}

// The static gain curve.
struct Curve {
    const float* above;
    const float* knee;
    float kneeLow, kneeHigh, threshold128, kneeHighRcp;

    [[gnu::always_inline]] float operator()(float x) const {
        if (x >= kneeHigh) {
            const float k = position(rcp(x) * threshold128, kAboveTop);
            const int j = int(k);
            return above[j] * ((1.0f - k) + float(j)) + above[j + 1] * (k - float(j));
        }
        if (x > kneeLow) {
            const float k = position(128.0f * x * kneeHighRcp, kKneeTop);
            const int j = int(k);
            return knee[j] * ((1.0f - k) + float(j)) + knee[j + 1] * (k - float(j));
        }
        return above[128];
    }
};

// The values a release step reads besides its gain, target, ramp and sum.
struct Release {
    const float* table;
    float linear;       // linearRelease (dynamic release only)
    float gateScale;
    float upTravel;
    float rise;         // dynamicRise
    float toUnity;      // dynamicToUnity
};

// The attack step of gain X toward the curve value below it.
[[gnu::always_inline]] inline float attack_step(float X, float curveValue, const float* table) {
    return X * step_table(table, rcp(curveValue) * (64.0f * X));
}

// The parts of a table release step that do not depend on the gain: the target (the curve at
// the peak level), the gate share p, and the target's step key.
struct ReleaseInputs {
    float target, p, key;
};
template <bool Dynamic>
[[gnu::always_inline]] inline ReleaseInputs release_inputs(float target, float peak, const Release& r) {
    ReleaseInputs in{target, std::min(r.gateScale * peak, 1.0f), 0.0f};
    if constexpr (Dynamic)
        in.key = rcp((1.0f - r.toUnity) * rcp(target) + r.toUnity);
    else
        in.key = 64.0f * target;
    return in;
}

// The table release step of gain X toward its target, with ramp t and sum u.
template <bool Dynamic>
[[gnu::always_inline]] inline void release_apply(float& X, const ReleaseInputs& in, float t, float& u,
                                                 const Release& r) {
    if (!(X < in.target)) return;
    const float p = in.p;
    float s;
    if constexpr (Dynamic) {
        const float k = (in.key * rcp(X)) * 64.0f;
        const float q = step_table(r.table, k);
        s = t * ((((q * ((1.0f + r.upTravel * u) * r.rise)) * p) * p) + (1.0f - r.rise) * r.linear);
    } else {
        const float k = rcp(X) * in.key;
        const float q = step_table(r.table, k);
        s = ((t * (1.0f + r.upTravel * u)) * (p * p)) * q;
    }
    u = u + s;
    X = std::min(X * (1.0f + s), in.target);
}

template <bool Dynamic>
[[gnu::always_inline]] inline void release_step(float& X, float target, float t, float& u, float peak,
                                                const Release& r) {
    release_apply<Dynamic>(X, release_inputs<Dynamic>(target, peak, r), t, u, r);
}

// The limiter gain after one sample with applied gain A.
[[gnu::always_inline]] inline float limit(float I, float recovery, float Q, float ahead, float peak, float A) {
    I = std::min(I * recovery, 1.0f);
    I = std::min(I, Q * rcp(std::max(ahead * A, 1.0f)));
    return std::max(I, Q * rcp(std::max(peak * A, Q)));
}

// The meter of the limiter gain: overwritten while fresh (every sample) or once after the
// reader asked for a restart, else the running minimum.
struct Meter {
    bool fresh;
    bool restart;
    float lowest;
    [[gnu::always_inline]] void Take(float I) {
        if (fresh || restart) {
            lowest = std::min(I, 1.0f);
            restart = false;
        } else {
            lowest = std::min(lowest, I);
        }
    }
};

// The two smoothing passes: gain changes of at most 0.75 % per sample in both directions. The
// backward pass writes the row; the forward pass scales the samples (x non-null) or writes the
// row.
inline void smooth_row(float* row, int n, float* x, float outputGain) {
    if (n <= 0) return;
    float v = row[n - 1];
    for (int k = n - 1; k >= 0; --k) {
        v = std::min(v * 1.0075f, row[k]);
        row[k] = v;
    }
    for (int k = 0; k < n; ++k) {
        v = std::min(v * 1.0075f, row[k]);
        if (x)
            x[k] = x[k] * outputGain * v;
        else
            row[k] = v;
    }
}

// ---------------------------------------------------------------- four gains in SSE lanes

// With the fast attack, a stereo call carries four gain recursions: G and H of both channels.
// They take the same steps (detected level, curve, attack from a table, release toward a target
// from a table, continuous release), so they run in the four lanes of one SSE register,
// [G0, G1, H0, H1]: both sides of the attack-or-release test are computed where the lanes
// disagree and each lane keeps its own (a side no lane takes is skipped). Every lane operation
// is its scalar step's, operand for operand (min and max in the same order, so a NaN resolves
// the same way), so each lane holds its own recursion's bits.
namespace quad {

using V = __m128;
[[gnu::always_inline]] inline V Set(float v) { return _mm_set1_ps(v); }
// Constants of the per-sample steps as four-lane values (read from memory where they are used,
// rather than broadcast from a float each time).
constexpr V Four(float v) { return V{v, v, v, v}; }
inline constexpr V kOne = Four(1.0f), k64 = Four(64.0f), k128 = Four(128.0f), k638 = Four(638.0f),
                   k639 = Four(639.0f), kKneeTop4 = Four(kKneeTop), kAboveTop4 = Four(kAboveTop);
using compressor_lanes::Max;
using compressor_lanes::Min;
using compressor_lanes::Select;
[[gnu::always_inline]] inline V Position(V k, V top) {
    return _mm_and_ps(_mm_cmpge_ps(k, _mm_setzero_ps()), _mm_min_ps(top, k));
}
// A channel pair's value into the G lanes and the H lanes alike: [a, b, a, b].
[[gnu::always_inline]] inline V Twice(float a, float b) {
    const V p = _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
    return _mm_movelh_ps(p, p);
}
[[gnu::always_inline]] inline float LaneOf(V v, int q) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[q];
}

// Entries j and j + 1 of a table for each lane: lanes 0 and 1 read table a, lanes 2 and 3
// table b. Indices are at least 0 (unsigned: no sign extension).
[[gnu::always_inline]] inline V Pair(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
[[gnu::always_inline]] inline void Gather(const float* ta, const float* tb, __m128i j, V& lo, V& hi) {
    const uint32_t j0 = uint32_t(_mm_cvtsi128_si32(j));
    const uint32_t j1 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(j, 0x55)));
    const uint32_t j2 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(j, 0xAA)));
    const uint32_t j3 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(j, 0xFF)));
    const V a = _mm_unpacklo_ps(Pair(ta + j0), Pair(ta + j1));  // lo0 lo1 hi0 hi1
    const V b = _mm_unpacklo_ps(Pair(tb + j2), Pair(tb + j3));  // lo2 lo3 hi2 hi3
    lo = _mm_movelh_ps(a, b);
    hi = _mm_movehl_ps(b, a);
}

// step_table() lane by lane: G's table in lanes 0 and 1, H's in lanes 2 and 3.
[[gnu::always_inline]] inline V StepTable(const float* tG, const float* tH, V k) {
    k = Position(k, k639);
    // int(min(k, 638)) is min(int(k), 638) for k in [0, 639].
    const __m128i j = _mm_cvttps_epi32(_mm_min_ps(k, k638));
    V lo, hi;
    Gather(tG, tH, j, lo, hi);
    return lo + (k - _mm_cvtepi32_ps(j)) * (hi - lo);
}

// The curve with its two tables in one (the curve above the knee at 0 .. 129, the knee at
// 130 .. 259) and its bounds as four-lane values.
struct CurveLanes {
    alignas(16) float t[260];
    V kneeLow, kneeHigh, threshold128, kneeHighRcp, floor;
    explicit CurveLanes(const Curve& c)
        : kneeLow(Set(c.kneeLow)),
          kneeHigh(Set(c.kneeHigh)),
          threshold128(Set(c.threshold128)),
          kneeHighRcp(Set(c.kneeHighRcp)),
          floor(Set(c.above[128])) {
        std::copy(c.above, c.above + 130, t);
        std::copy(c.knee, c.knee + 130, t + 130);
    }
};

// Curve::operator() lane by lane: each lane interpolates in the table of its region.
[[gnu::always_inline]] inline V CurveAt(const CurveLanes& c, V x) {
    const V high = _mm_cmpge_ps(x, c.kneeHigh);
    const V knee = _mm_cmpgt_ps(x, c.kneeLow);
    const V ka = Position(rcp_estimate_ps(x) * c.threshold128, kAboveTop4);
    const V kk = Position((k128 * x) * c.kneeHighRcp, kKneeTop4);
    const V k = Select(high, ka, kk);
    const __m128i j = _mm_cvttps_epi32(k);
    const V jf = _mm_cvtepi32_ps(j);
    // The knee's lanes read 130 entries further on.
    const __m128i at = _mm_add_epi32(j, _mm_andnot_si128(_mm_castps_si128(high), _mm_set1_epi32(130)));
    V lo, hi;
    Gather(c.t, c.t, at, lo, hi);
    const V v = lo * ((kOne - k) + jf) + hi * (k - jf);
    return Select(_mm_or_ps(high, knee), v, c.floor);
}

// What the four recursions read besides the rows: lane q's tables and constants.
struct Gains {
    const CurveLanes* curve;
    const float *attackG, *attackH, *releaseG, *releaseH;
    float fb, Q, rampStep;
    float continuous[4];  // 1 + the continuous release step
    float linear[4];      // (1 - dynamicRise) x linearRelease
    float gateScale, upTravel, rise, toUnity;
    float previous[4];    // the fast attack's Gprev and H0 of channels 0 and 1 (lanes 0 and 1)
    float start[4];
    float minimumDrop;
};

}  // namespace quad

// ---------------------------------------------------------------- the template

// What one channel's call reads and carries through its samples.
struct Lane {
    int c;
    float* x;
    const float* lvl;
    float* ahead;
    float* peak;
    float* auxRow;
    float* gainRow;
    float H, G, Gprev, t, u, I, H0, t2, u2, w, lastA;
    Meter meter;
};

// f(lane) for every lane, unrolled at compile time: the lanes' dependency chains are
// independent, so one loop over the samples that steps every lane lets them overlap.
template <int L, class F>
[[gnu::always_inline]] inline void each_lane(Lane (&lanes)[L], F&& f) {
    [&]<int... Q>(std::integer_sequence<int, Q...>) __attribute__((always_inline)) {
        (f(lanes[Q]), ...);
    }(std::make_integer_sequence<int, L>{});
}

// G and H of both channels (lanes[0], lanes[1]) over samples [from, to): G into each lane's
// gainRow, H into held, the fast attack's burst weights into auxRow; the lanes' G, H, ramps,
// sums and weights carried; the peak rows are complete. Spans of 256 samples: with level
// detection the release inputs four samples at a time, the gains, then the weights (they read
// G and feed nothing back).
template <GainKernelSwitches S>
void four_gains(Lane (&lanes)[2], const quad::Gains& g, float (&held)[2][4096], int from, int to) {
    using namespace quad;
    constexpr bool kTable = S.release != KernelRelease::Continuous;
    constexpr bool kContinuous = S.release != KernelRelease::Table;
    constexpr bool kDynamic = S.dynamicRelease && kTable;
    Lane& l0 = lanes[0];
    Lane& l1 = lanes[1];
    V X = _mm_setr_ps(l0.G, l1.G, l0.H, l1.H);
    V t = _mm_setr_ps(l0.t2, l1.t2, l0.t, l1.t);
    V u = _mm_setr_ps(l0.u2, l1.u2, l0.u, l1.u);
    V W = _mm_setr_ps(l0.w, l1.w, 0.0f, 0.0f);
    const V isH = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    const V one = kOne, zero = _mm_setzero_ps(), ramp = Set(g.rampStep), Q = Set(g.Q);
    // Gain detection: G's level is (fb x G) x L, H's L x H.
    const V fb = S.detection == KernelDetection::Gain ? _mm_setr_ps(g.fb, g.fb, 1.0f, 1.0f) : Set(g.fb);
    const V continuous = _mm_loadu_ps(g.continuous);
    const V linear = _mm_loadu_ps(g.linear);
    const V up = Set(g.upTravel), rise = Set(g.rise), gate = Set(g.gateScale);
    const V toUnity = Set(g.toUnity), awayFromUnity = Set(1.0f - g.toUnity);
    const V drop = Set(g.minimumDrop);

    // With level detection the release inputs read no gain: the prepass of each span runs the
    // forward pass and works them out four samples at a time, in the lanes' order.
    constexpr bool kAhead = S.detection == KernelDetection::Level && kTable;
    constexpr int kSpan = 256;
    alignas(16) V out[kSpan];
    alignas(16) V aheadTarget[kAhead ? kSpan : 1], aheadShare[kAhead ? kSpan : 1], aheadKey[kAhead ? kSpan : 1];
    // [a0 b0 a1 b1], [a2 b2 a3 b3] as [a0 b0 a0 b0] .. [a3 b3 a3 b3] into to[0 .. 3].
    auto spread = [](V a, V b, V* to) __attribute__((always_inline)) {
        const V lo = _mm_unpacklo_ps(a, b), hi = _mm_unpackhi_ps(a, b);
        to[0] = _mm_movelh_ps(lo, lo);
        to[1] = _mm_movehl_ps(lo, lo);
        to[2] = _mm_movelh_ps(hi, hi);
        to[3] = _mm_movehl_ps(hi, hi);
    };
    // The burst weights: the weight rises with G's drop below its start and stays below
    // H0 / G - 1. Both bounds of a span four samples at a time once its gains are known; the
    // weight's recursion (the channels in lanes) steps alongside the next span's gains; then
    // the span's weights four at a time. They read G and feed nothing back.
    alignas(16) float riseAt[2][kSpan], boundAt[2][kSpan];
    int pending = 0, pendingAt = from;
    auto spanBounds = [&](int i0, int m) __attribute__((always_inline)) {
        for (int c = 0; c < 2; ++c) {
            const float* G = lanes[c].gainRow + i0;
            const V Gprev = Set(g.previous[c]), H0 = Set(g.start[c]);
            // The weight's rise and its bound at gains Gv.
            struct Bounds {
                V up, cap;
            };
            auto bounds = [&](V Gv) __attribute__((always_inline)) {
                const V z = Gprev * rcp_estimate_ps(drop * Gv);
                const V up = Select(_mm_cmplt_ps(z, one), zero,
                                    Select(_mm_cmple_ps(z, Set(1.5f)), Set(2.0f) * (z - one), one));
                return Bounds{up, H0 * rcp_estimate_ps(Gv) - one};
            };
            int k = 0;
            for (; k + 4 <= m; k += 4) {
                const auto [up, cap] = bounds(_mm_loadu_ps(G + k));
                _mm_store_ps(riseAt[c] + k, up);
                _mm_store_ps(boundAt[c] + k, cap);
            }
            for (; k < m; ++k) {
                const auto [up, cap] = bounds(_mm_set_ss(G[k]));
                _mm_store_ss(riseAt[c] + k, up);
                _mm_store_ss(boundAt[c] + k, cap);
            }
        }
        pending = m;
        pendingAt = i0;
    };
    const float* riseRow[2] = {riseAt[0], riseAt[1]};
    const float* boundRow[2] = {boundAt[0], boundAt[1]};
    auto weightStep = [&](int k) __attribute__((always_inline)) {
        float* weightRow[2] = {l0.auxRow + pendingAt, l1.auxRow + pendingAt};
        W = Max(W, compressor_lanes::LoadLanes<2>(riseRow, k));
        W = Min(W, compressor_lanes::LoadLanes<2>(boundRow, k));
        W = Max(W, zero);
        compressor_lanes::StoreLanes<2>(weightRow, k, W);
    };
    // The pending span's weights, once its recursion is through.
    auto finishWeights = [&] {
        auto weight = [&](V w) __attribute__((always_inline)) {
            return _mm_and_ps(_mm_cmpge_ps(w, Set(0.1f)), (w - Set(0.1f)) * Set(1.1111112f));
        };
        for (int c = 0; c < 2; ++c) {
            float* aux = lanes[c].auxRow + pendingAt;
            int k = 0;
            for (; k + 4 <= pending; k += 4) _mm_storeu_ps(aux + k, weight(_mm_loadu_ps(aux + k)));
            for (; k < pending; ++k) _mm_store_ss(aux + k, weight(_mm_load_ss(aux + k)));
        }
        pending = 0;
    };
    for (int i0 = from; i0 < to; i0 += kSpan) {
        const int m = std::min(kSpan, to - i0);
        if constexpr (kAhead) {
            // The release inputs from the peak rows.
            for (int j = 0; j < m; j += 4) {
                // (Past the span's end the lanes read entries of the row that are not used.)
                const V P[2] = {_mm_loadu_ps(l0.peak + i0 + j), _mm_loadu_ps(l1.peak + i0 + j)};
                V T[2], share[2], key[2];
                for (int c = 0; c < 2; ++c) {
                    T[c] = CurveAt(*g.curve, Max(P[c], one));
                    share[c] = Min(gate * P[c], one);
                    if constexpr (kDynamic)
                        key[c] = rcp_estimate_ps(awayFromUnity * rcp_estimate_ps(T[c]) + toUnity);
                    else
                        key[c] = k64 * T[c];
                }
                spread(T[0], T[1], aheadTarget + j);
                spread(share[0], share[1], aheadShare + j);
                spread(key[0], key[1], aheadKey + j);
            }
        }
        for (int j = 0; j < m; ++j) {
            const int i = i0 + j;
            [[maybe_unused]] V P = one;
            if constexpr (!kAhead) P = Twice(l0.peak[i], l1.peak[i]);
            const V Lv = Max(Twice(l0.lvl[i], l1.lvl[i]), one);
            // 6.1 Detected level.
            V F = one, x;
            if constexpr (S.detection == KernelDetection::Mixed) {
                F = (X - one) * fb + one;
                x = Lv * F;
            } else if constexpr (S.detection == KernelDetection::Gain) {
                x = (fb * X) * Lv;
            } else {
                x = Lv;
            }
            if constexpr (S.attackCap != AttackCap::None) {
                const V z = Lv * X;
                const V capped = Min(z, Q);
                V xc;
                if constexpr (S.attackCap == AttackCap::MixedLeft)
                    xc = ((F * capped) * Lv) * rcp_estimate_ps(z);
                else if constexpr (S.attackCap == AttackCap::CapFirst)
                    xc = (capped * z) * rcp_estimate_ps(z);
                else if constexpr (S.attackCap == AttackCap::RcpFirst)
                    xc = (z * rcp_estimate_ps(z)) * capped;
                else if constexpr (S.detection == KernelDetection::Mixed)
                    xc = (capped * F) * (rcp_estimate_ps(z) * Lv);
                else
                    xc = capped * (rcp_estimate_ps(z) * x);
                x = Select(isH, xc, x);
            }
            // 6.2, 6.3 Curve, attack or release.
            const V h = CurveAt(*g.curve, x);
            const V attack = _mm_cmplt_ps(h, X);
            // Where every lane takes the same side, the other is not worked out.
            const int attacking = _mm_movemask_ps(attack);
            V Xa = X;
            if (attacking != 0) Xa = X * StepTable(g.attackG, g.attackH, rcp_estimate_ps(h) * (k64 * X));
            V Xr = X, ur = u;
            if (kTable && attacking != 15) {
                // The release inputs: the target (the curve at the peak level), the gate share
                // and the target's step key.
                V T, p, k;
                if constexpr (kAhead) {
                    T = aheadTarget[j];
                    p = aheadShare[j];
                    k = aheadKey[j];
                } else {
                    const V Pv = Max(P, one);
                    if constexpr (S.detection == KernelDetection::Mixed)
                        T = CurveAt(*g.curve, Pv * F);
                    else
                        T = CurveAt(*g.curve, (fb * X) * Pv);
                    p = Min(gate * P, one);
                    if constexpr (kDynamic)
                        k = rcp_estimate_ps(awayFromUnity * rcp_estimate_ps(T) + toUnity);
                    else
                        k = k64 * T;
                }
                const V on = _mm_cmplt_ps(X, T);
                // No step where no releasing lane is below its target.
                if (_mm_movemask_ps(_mm_andnot_ps(attack, on)) != 0) {
                    V s;
                    if constexpr (kDynamic) {
                        const V q = StepTable(g.releaseG, g.releaseH, (k * rcp_estimate_ps(X)) * k64);
                        s = t * ((((q * ((one + up * u) * rise)) * p) * p) + linear);
                    } else {
                        const V q = StepTable(g.releaseG, g.releaseH, rcp_estimate_ps(X) * k);
                        s = ((t * (one + up * u)) * (p * p)) * q;
                    }
                    ur = Select(on, u + s, u);
                    Xr = Select(on, Min(X * (one + s), T), X);
                }
            }
            X = Select(attack, Xa, Xr);
            t = Select(attack, ramp, t + ramp);
            u = Select(attack, zero, ur);
            // 6.4 Continuous release.
            if constexpr (kContinuous) X = Min(X * continuous, one);
            t = Min(t, one);
            out[j] = X;
            // The previous span's weights step alongside: their chain does not meet the gains'.
            if (j < pending) weightStep(j);
        }
        for (int j = m; j < pending; ++j) weightStep(j);
        finishWeights();
        // Lanes to rows, four samples at a time.
        float* g0 = l0.gainRow + i0;
        float* g1 = l1.gainRow + i0;
        float* h0 = held[0] + i0;
        float* h1 = held[1] + i0;
        int j = 0;
        for (; j + 4 <= m; j += 4) {
            V a = out[j], b = out[j + 1], c = out[j + 2], d = out[j + 3];
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(g0 + j, a);
            _mm_storeu_ps(g1 + j, b);
            _mm_storeu_ps(h0 + j, c);
            _mm_storeu_ps(h1 + j, d);
        }
        for (; j < m; ++j) {
            g0[j] = LaneOf(out[j], 0);
            g1[j] = LaneOf(out[j], 1);
            h0[j] = LaneOf(out[j], 2);
            h1[j] = LaneOf(out[j], 3);
        }
        spanBounds(i0, m);
    }
    for (int j = 0; j < pending; ++j) weightStep(j);
    finishWeights();
    l0.G = LaneOf(X, 0), l1.G = LaneOf(X, 1), l0.H = LaneOf(X, 2), l1.H = LaneOf(X, 3);
    l0.t2 = LaneOf(t, 0), l1.t2 = LaneOf(t, 1), l0.t = LaneOf(t, 2), l1.t = LaneOf(t, 3);
    l0.u2 = LaneOf(u, 0), l1.u2 = LaneOf(u, 1), l0.u = LaneOf(u, 2), l1.u = LaneOf(u, 3);
    l0.w = LaneOf(W, 0), l1.w = LaneOf(W, 1);
}

// The kernel of switch set S over L channels at once (channels[0 .. L-1], distinct). Each
// channel computes exactly what its own call would: the lanes share only what every channel
// reads (settings, tables, block geometry).
template <GainKernelSwitches S, int L>
void run_gain_kernel(Compressor& cp, const int (&channels)[L], uint8_t rowOnly, const GainKernelArgs& a) {
    constexpr bool kTable = S.release != KernelRelease::Continuous;
    constexpr bool kContinuous = S.release != KernelRelease::Table;
    [[maybe_unused]] constexpr bool kDynamic = S.dynamicRelease && kTable;
    for (int c : channels)
        if (c < 0 || c > 1) return;
    if (!cp.settings || !cp.settings->band || !cp.samples || !cp.levelRows || !cp.auxRows || !cp.envelopeRows)
        return;
    const BandDynamicsSettings& r = *cp.settings;
    const BandRecord& s = *r.band;
    const int n = std::min(cp.fft_size, 4096);
    const int hop = std::clamp(n - cp.overlapLength, 0, std::max(n, 0));
    const float rate = cp.sample_rate;
    const float fb = s.feedback;
    const Curve curve{cp.ratioPowTable, cp.kneeTable, a.kneeLow, a.kneeHigh, 128.0f * a.threshold,
                      rcp(a.kneeHigh)};
    const float Q = s.clip / std::max(cp.makeupGain, 0.01f);
    const float recovery = cp.limiterRecovery;
    const float rampStep = a.holdRate;

    // Lookahead length in samples (0 without the switch), limited to the block.
    int N = 0;
    if constexpr (S.lookahead) {
        const float v = 0.001f * rate * r.lookahead + 0.5f;
        N = v >= 1.0f ? int(std::min(v, 8192.0f)) : 0;
    }
    const bool smoothing = cf::kernelFlag(r);
    // The kernel runs the limiter meter itself unless BinGain does.
    const bool ownMeter = !S.lookahead || N == 0 || rowOnly;

    // 1. State.
    Lane lanes[L];
    for (int q = 0; q < L; ++q) {
        Lane& l = lanes[q];
        const int c = channels[q];
        l.c = c;
        l.x = cp.samples + c * Compressor::kRow;
        l.lvl = cp.levelRows + c * Compressor::kRow;
        l.ahead = cp.auxRows + c * Compressor::kRow;
        l.peak = cp.envelopeRows + c * Compressor::kRow;
        l.auxRow = cp.binGainRow[c];
        l.gainRow = cp.gainRow[c];
        l.H = load_gain(cp.runningGain[c]);
        l.G = load_gain(cp.runningGain2[c]);
        l.Gprev = 1.0f;
        if constexpr (S.fastAttack) l.Gprev = load_gain(cp.previousGain[c]);
        cp.previousGain[c] = l.G;
        l.t = load_state(cp.attackProgress[c], 1.0f);
        l.u = load_state(cp.releaseAccumulator[c], 0.0f);
        l.I = load_state(cp.limiterGain[c], 1.0f);
        l.meter = Meter{cp.firstBlock[c] != 0, false, cp.limiterGainMin[c].load(std::memory_order_relaxed)};
        if (ownMeter) l.meter.restart = cp.read[c].exchange(0, std::memory_order_relaxed) != 0;
        l.H0 = l.H;
        l.t2 = 1.0f;
        l.u2 = 0.0f;
        l.w = 0.0f;
        if constexpr (S.fastAttack) {
            l.t2 = load_state(cp.fastAttackGain[c], 1.0f);
            l.u2 = load_state(cp.fastReleaseLevel[c], 0.0f);
            l.w = load_state(cp.fastAttackLevel[c], 0.0f);
        }
        l.lastA = 1.0f;
    }

    // 2, 3. Envelopes: a backward pass into the ahead row and the peak row, then a forward pass
    // (from the backward pass's last E) into the peak row.
    constexpr bool kFour = S.fastAttack && L == 2;
    const float d = 1.0f - std::pow(1.0f - r.limiter_attack_distortion, 44100.0f / std::max(rate, 1.0f));
    {
        const float* level[L];
        float* ahead[L];
        float* peak[L];
        for (int q = 0; q < L; ++q) level[q] = lanes[q].lvl, ahead[q] = lanes[q].ahead, peak[q] = lanes[q].peak;
        compressor_envelopes::Envelopes(L, level, ahead, peak, n, d);
    }

    const Release mainRelease{cp.releaseTable, a.releaseStep, a.gateInverse, r.up_travel_factor, cp.dynamicRise,
                              cp.dynamicToUnity};

    // 4. Fast attack: G per sample into gainRow, the burst weights into auxRow. G's recursion
    // does not read H past its start value, and H's does not read G, so with the fast attack
    // both run in one loop (their dependency chains overlap) and the applied gain, which needs
    // the weights after their backward hold, follows in a pass of its own.
    const Release fastRelease{cp.releaseTable2, a.fastReleaseStep, a.gateInverse, r.up_travel_factor, cp.dynamicRise,
                              cp.dynamicToUnity};
    const float minimumDrop = r.fast_enable_minimum_drop;

    // With level detection the curve at the level and the release inputs read no gain: they
    // are worked out for a span of samples ahead of the recursions (G's and H's release share
    // them: the same target, gate and blend).
    constexpr bool kAhead = S.detection == KernelDetection::Level;
    struct Ahead {
        float curveLevel;
        ReleaseInputs release;
    };
    constexpr int kSpan = kAhead ? 256 : 1;
    Ahead ahead_[L][kSpan];
    auto prepare = [&](int from, int to) __attribute__((always_inline)) {
        for (int q = 0; q < L; ++q) {
            const float* lvl = lanes[q].lvl;
            const float* peak = lanes[q].peak;
            for (int i = from; i < to; ++i) {
                Ahead& e = ahead_[q][i - from];
                e.curveLevel = curve(std::max(lvl[i], 1.0f));
                if constexpr (kTable)
                    e.release = release_inputs<kDynamic>(curve(std::max(peak[i], 1.0f)), peak[i], mainRelease);
            }
        }
    };
    // body(lane, i, values ahead) for i in [from, to), every lane.
    auto spans = [&](int from, int to, auto&& body) __attribute__((always_inline)) {
        for (int i0 = from; i0 < to; i0 += kSpan) {
            const int i1 = std::min(i0 + kSpan, to);
            if constexpr (kAhead) prepare(i0, i1);
            for (int i = i0; i < i1; ++i)
                each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) {
                    body(l, i, ahead_[&l - lanes][kAhead ? i - i0 : 0]);
                });
        }
    };

    auto fastStep = [&](Lane& l, int i, [[maybe_unused]] const Ahead& pre) __attribute__((always_inline)) {
        float& G = l.G;
        float& t2 = l.t2;
        float& u2 = l.u2;
        float& w = l.w;
        const float Lv = std::max(l.lvl[i], 1.0f);
        const float Pv = std::max(l.peak[i], 1.0f);
        float y, yp;
        if constexpr (S.detection == KernelDetection::Mixed) {
            const float F = (G - 1.0f) * fb + 1.0f;
            y = Lv * F;
            yp = Pv * F;
        } else if constexpr (S.detection == KernelDetection::Gain) {
            y = (fb * G) * Lv;
            yp = (fb * G) * Pv;
        } else {
            y = Lv;
            yp = Pv;
        }
        float g;
        if constexpr (kAhead)
            g = pre.curveLevel;
        else
            g = curve(y);
        if (g < G) {
            G = attack_step(G, g, cp.attackTable2);
            t2 = rampStep;
            u2 = 0.0f;
        } else {
            if constexpr (kTable && kAhead)
                release_apply<kDynamic>(G, pre.release, t2, u2, fastRelease);
            else if constexpr (kTable)
                release_step<kDynamic>(G, curve(yp), t2, u2, l.peak[i], fastRelease);
            t2 = t2 + rampStep;
        }
        if constexpr (kContinuous) G = std::min(G * (1.0f + cp.continuousReleaseStep2), 1.0f);
        const float z = l.Gprev * rcp(minimumDrop * G);
        const float m = z < 1.0f ? 0.0f : (z <= 1.5f ? 2.0f * (z - 1.0f) : 1.0f);
        w = std::max(w, m);
        w = std::min(w, l.H0 * rcp(G) - 1.0f);
        w = std::max(w, 0.0f);
        l.auxRow[i] = w >= 0.1f ? (w - 0.1f) * 1.1111112f : 0.0f;
        l.gainRow[i] = G;
        t2 = std::min(t2, 1.0f);
    };

    // 5, 6. The sample pass.
    const float outputGain = a.outputFactor;
    const float ratio = r.fast_attack_ratio;
    // H after sample i (6.1 to 6.4).
    auto mainStep = [&](Lane& l, int i, [[maybe_unused]] const Ahead& pre) __attribute__((always_inline)) {
        float& H = l.H;
        float& t = l.t;
        float& u = l.u;
        const float Lv = std::max(l.lvl[i], 1.0f);
        // 6.1 Detected level.
        float xl;
        [[maybe_unused]] float F = 1.0f;
        if constexpr (S.detection == KernelDetection::Mixed) {
            F = (H - 1.0f) * fb + 1.0f;
            xl = Lv * F;
        } else if constexpr (S.detection == KernelDetection::Gain) {
            xl = Lv * H;
        } else {
            xl = Lv;
        }
        if constexpr (S.attackCap != AttackCap::None) {
            const float z = Lv * H;
            if constexpr (S.attackCap == AttackCap::MixedLeft)
                xl = ((F * std::min(z, Q)) * Lv) * rcp(z);
            else if constexpr (S.attackCap == AttackCap::CapFirst)
                xl = (std::min(z, Q) * z) * rcp(z);
            else if constexpr (S.attackCap == AttackCap::RcpFirst)
                xl = (z * rcp(z)) * std::min(z, Q);
            else if constexpr (S.detection == KernelDetection::Mixed)
                xl = (std::min(z, Q) * F) * (rcp(z) * Lv);
            else
                xl = std::min(z, Q) * (rcp(z) * xl);
        }
        // 6.2, 6.3 Curve, attack or release.
        float h;
        if constexpr (kAhead && S.attackCap == AttackCap::None)
            h = pre.curveLevel;
        else
            h = curve(xl);
        if (h < H) {
            H = attack_step(H, h, cp.attackTable);
            t = rampStep;
            u = 0.0f;
        } else {
            if constexpr (kTable && kAhead) {
                release_apply<kDynamic>(H, pre.release, t, u, mainRelease);
            } else if constexpr (kTable) {
                const float Pv = std::max(l.peak[i], 1.0f);
                float xp;
                if constexpr (S.detection == KernelDetection::Mixed)
                    xp = Pv * F;
                else if constexpr (S.detection == KernelDetection::Gain)
                    xp = Pv * H;
                else
                    xp = Pv;
                release_step<kDynamic>(H, curve(xp), t, u, l.peak[i], mainRelease);
            }
            t = t + rampStep;
        }
        // 6.4 Continuous release.
        if constexpr (kContinuous) H = std::min(H * (1.0f + cp.continuousReleaseStep), 1.0f);
        // 6.8
        t = std::min(t, 1.0f);
    };
    // 6.5 to 6.9 with applied gain A at sample i: limiter, meter, output (or the rows of the
    // lookahead).
    auto outStep = [&](Lane& l, int i, float A) __attribute__((always_inline)) {
        if (i < hop) l.lastA = A;
        if constexpr (S.lookahead) {
            if (N != 0) {
                l.auxRow[i] = A;
            } else {
                l.I = limit(l.I, recovery, Q, l.ahead[i], l.peak[i], A);
                l.meter.Take(l.I);
                l.gainRow[i] = A * l.I;
            }
        } else {
            l.I = limit(l.I, recovery, Q, l.ahead[i], l.peak[i], A);
            l.meter.Take(l.I);
            l.x[i] = l.x[i] * outputGain * (A * l.I);
        }
    };
    // 7. State after the hop, the meters and the histogram entry.
    auto storeMain = [&](const Lane& l) {
        const int c = l.c;
        cp.runningGain[c] = l.H;
        cp.kernelGain[c].store(l.H, std::memory_order_relaxed);
        cp.attackProgress[c] = l.t;
        cp.releaseAccumulator[c] = l.u;
        cp.CountGain(c, l.H);
    };
    auto storeOut = [&](const Lane& l) {
        cp.segmentGain[l.c].store(hop > 0 ? l.lastA : 1.0f, std::memory_order_relaxed);
        cp.limiterGain[l.c] = l.I;
    };

    if constexpr (S.fastAttack) {
        // H after each sample, for the applied-gain pass.
        alignas(16) float held[L][4096];
        auto both = [&](int from, int to) __attribute__((always_inline)) {
            spans(from, to, [&](Lane& l, int i, const Ahead& pre) __attribute__((always_inline)) {
                fastStep(l, i, pre);
                mainStep(l, i, pre);
                held[&l - lanes][i] = l.H;
            });
        };
        auto storeBoth = [&] {
            for (const Lane& l : lanes) {
                cp.runningGain2[l.c] = l.G;
                cp.fastAttackGain[l.c] = l.t2;
                cp.fastAttackLevel[l.c] = l.w;
                cp.fastReleaseLevel[l.c] = l.u2;
                storeMain(l);
            }
        };
        if constexpr (kFour) {
            // Both channels: the four recursions in the lanes of one register.
            const float rise = cp.dynamicRise;
            const float fastLinear = (1.0f - rise) * fastRelease.linear, mainLinear = (1.0f - rise) * mainRelease.linear;
            const float fastContinuous = 1.0f + cp.continuousReleaseStep2, mainContinuous = 1.0f + cp.continuousReleaseStep;
            const quad::CurveLanes curveLanes(curve);
            const quad::Gains g{&curveLanes,
                                cp.attackTable2,
                                cp.attackTable,
                                cp.releaseTable2,
                                cp.releaseTable,
                                fb,
                                Q,
                                rampStep,
                                {fastContinuous, fastContinuous, mainContinuous, mainContinuous},
                                {fastLinear, fastLinear, mainLinear, mainLinear},
                                a.gateInverse,
                                r.up_travel_factor,
                                rise,
                                cp.dynamicToUnity,
                                {lanes[0].Gprev, lanes[1].Gprev, 1.0f, 1.0f},
                                {lanes[0].H0, lanes[1].H0, 1.0f, 1.0f},
                                minimumDrop};
            four_gains<S>(lanes, g, held, 0, hop);
            storeBoth();
            four_gains<S>(lanes, g, held, hop, n);
        } else {
            both(0, hop);
            storeBoth();
            both(hop, n);
        }
        // The weights are held backwards, except over the last hundredth of the overlap.
        const int e = n - cp.overlapLength / 100 - 1;
        if (e >= 1) {
            float v[L];
            for (int q = 0; q < L; ++q) v[q] = lanes[q].auxRow[e];
            for (int k = e - 1; k >= 0; --k)
                each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) {
                    float& V = v[&l - lanes];
                    V = std::max(V * 0.9996f, l.auxRow[k]);
                    l.auxRow[k] = V;
                });
        }
        // 6.5 Applied gain: toward G x the fast attack ratio by the weight, never above H.
        auto applied = [&](Lane& l, int i) __attribute__((always_inline)) {
            const float* hq = held[&l - lanes];
            return std::min(((l.gainRow[i] * l.auxRow[i]) * ratio) + ((1.0f - l.auxRow[i]) * hq[i]), hq[i]);
        };
        if (S.lookahead && N != 0) {
            // The applied gains are the rows of the lookahead stage: four samples at a time.
            auto rows = [&](int from, int to) {
                const __m128 r4 = _mm_set1_ps(ratio), one = _mm_set1_ps(1.0f);
                for (Lane& l : lanes) {
                    const float* hq = held[&l - lanes];
                    int i = from;
                    for (; i + 4 <= to; i += 4) {
                        const __m128 w = _mm_loadu_ps(l.auxRow + i), h = _mm_loadu_ps(hq + i);
                        const __m128 toward = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(l.gainRow + i), w), r4);
                        _mm_storeu_ps(l.auxRow + i,
                                      compressor_lanes::Min(_mm_add_ps(toward, _mm_mul_ps(_mm_sub_ps(one, w), h)), h));
                    }
                    for (; i < to; ++i) l.auxRow[i] = applied(l, i);
                }
            };
            rows(0, hop);
            if (hop > 0)
                for (Lane& l : lanes) l.lastA = l.auxRow[hop - 1];
            for (const Lane& l : lanes) storeOut(l);
            rows(hop, n);
        } else {
            for (int i = 0; i < hop; ++i)
                each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) { outStep(l, i, applied(l, i)); });
            for (const Lane& l : lanes) storeOut(l);
            for (int i = hop; i < n; ++i)
                each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) { outStep(l, i, applied(l, i)); });
        }
    } else {
        auto pass = [&](int from, int to) __attribute__((always_inline)) {
            spans(from, to, [&](Lane& l, int i, const Ahead& pre) __attribute__((always_inline)) {
                mainStep(l, i, pre);
                outStep(l, i, l.H);
            });
        };
        pass(0, hop);
        for (const Lane& l : lanes) {
            storeMain(l);
            storeOut(l);
        }
        pass(hop, n);
    }

    // The lookahead tail; a stereo call runs both channels' limiter stage in one pass.
    [[maybe_unused]] bool stageDone = false;
    if constexpr (S.lookahead && L == 2) {
        if (!rowOnly && N != 0) {
            cp.BinGainBoth(N, outputGain);
            stageDone = true;
        }
    }
    for (Lane& l : lanes) {
        const int c = l.c;
        if constexpr (S.lookahead) {
            if (!rowOnly) {
                if (N != 0) {
                    if (!stageDone) cp.BinGain(c, N, outputGain);
                } else if (!smoothing) {
                    for (int k = 0; k < n; ++k) l.x[k] = l.x[k] * outputGain * l.gainRow[k];
                } else {
                    smooth_row(l.gainRow, n, l.x, outputGain);
                }
            } else if (N > 0) {
                // The lookahead pass into gainRow; the samples stay as they are.
                float I = load_state(cp.limiterGain[c], 1.0f);
                auto look = [&](int from, int to) __attribute__((always_inline)) {
                    for (int i = from; i < to; ++i) {
                        const float g = std::min(l.auxRow[i], l.auxRow[std::min(i + N, n - 1)]);
                        I = limit(I, recovery, Q, l.ahead[i], l.peak[i], g);
                        l.meter.Take(I);
                        l.gainRow[i] = g * I;
                    }
                };
                look(0, hop);
                cp.limiterGain[c] = I;
                look(hop, n);
            } else if (smoothing) {
                smooth_row(l.gainRow, n, nullptr, outputGain);
            }
        }
        if (ownMeter) cp.limiterGainMin[c].store(l.meter.lowest, std::memory_order_relaxed);
        // 8.
        cp.firstBlock[c] = 0;
    }
}

template <GainKernelSwitches S>
void run_one(Compressor& cp, int c, uint8_t rowOnly, const GainKernelArgs& a) {
    const int channels[1] = {c};
    run_gain_kernel<S, 1>(cp, channels, rowOnly, a);
}

template <GainKernelSwitches S>
void run_both(Compressor& cp, uint8_t rowOnly, const GainKernelArgs& a) {
    const int channels[2] = {0, 1};
    run_gain_kernel<S, 2>(cp, channels, rowOnly, a);
}

using OneFn = void (*)(Compressor&, int, uint8_t, const GainKernelArgs&);
using BothFn = void (*)(Compressor&, uint8_t, const GainKernelArgs&);

// The one-channel and the two-channel form of one row.
struct RowForms {
    OneFn one;
    BothFn both;
};

// Rows 0 .. 112 are kernels 001 .. 113, rows 113 .. 119 the inline variants 1 .. 7.
constexpr int kRowCount = kGainKernelCount + 7;
constexpr GainKernelSwitches row_switches(int row) {
    return row < kGainKernelCount ? kGainKernelTable[row] : kInlineGainVariants[row - kGainKernelCount];
}

template <int First, int... I>
constexpr std::array<RowForms, sizeof...(I)> row_forms(std::integer_sequence<int, I...>) {
    return {RowForms{&run_one<row_switches(First + I)>, &run_both<row_switches(First + I)>}...};
}

// The files that instantiate the template: the build writes one source per share of the rows
// (gain_kernel_rows_<k>.cpp, k = 0 .. 29, see dsp/CMakeLists.txt), each holding rows
// [4 k, 4 k + 4), so that no one file compiles more than a few of them.
constexpr int kRowsPerShare = 4;
constexpr int kShareCount = (kRowCount + kRowsPerShare - 1) / kRowsPerShare;
#define ORLAVEX_GAIN_KERNEL_SHARES(X) \
    X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) \
    X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29)
#define ORLAVEX_DECLARE_GAIN_KERNEL_SHARE(k) const RowForms* gain_kernel_share_##k();
ORLAVEX_GAIN_KERNEL_SHARES(ORLAVEX_DECLARE_GAIN_KERNEL_SHARE)
#undef ORLAVEX_DECLARE_GAIN_KERNEL_SHARE

// Defines share k's function: the forms of its rows.
#define ORLAVEX_DEFINE_GAIN_KERNEL_SHARE(k)                                                                  \
    static_assert((k) >= 0 && (k) < gain_kernels_detail::kShareCount, "no such gain kernel share");         \
    const gain_kernels_detail::RowForms* gain_kernels_detail::gain_kernel_share_##k() {                      \
        constexpr int first = (k) * kRowsPerShare;                                                           \
        constexpr int count = std::min(kRowsPerShare, kRowCount - first);                                    \
        static constexpr auto kForms = row_forms<first>(std::make_integer_sequence<int, count>{});          \
        return kForms.data();                                                                                \
    }

}  // namespace gain_kernels_detail
