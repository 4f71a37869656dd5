// The gain kernels of the wideband compressor: one template over the switches of
// gain_kernel_table.h, instantiated once per table row, so that no switch is tested inside the
// per-sample loops. The files that include this are compiled without fused multiply-adds: every
// product and sum is rounded where it is written.
//
// One call processes channel c of the block: the envelopes of the level row, an optional fast
// gain G in a pre-pass, then the main gain H per sample (static curve with soft knee, attack
// from a table, release from a table and/or by a constant factor), the limiter gain I, and the
// output (or, with lookahead, the rows that the lookahead pass works from). The recursive state
// is stored after the first n - overlapLength samples; the overlap is processed with state that
// is then dropped. Each kernel also has a form for both channels of a stereo block in one call:
// the same steps, with every per-sample loop stepping both channels (the gain passes with the
// two channels in the lanes of one SSE register), so that the two channels' recursions overlap;
// each channel's arithmetic is unchanged.
//
// Guards beyond the arithmetic itself: table positions are limited in float before their
// conversion to int (NaN to 0; the knee position below 128, the curve position below 129, the
// gain-step position at 639, so a very large gain ratio uses the table's last entry and never
// extrapolates past it to a negative gain); a stored gain outside [1e-11, 1e5) loads as 1.0, any
// other stored value that is not finite as its rest value.
//
// This header holds the kernel template and its helpers; gain_kernels.cpp instantiates the
// one-channel forms, gain_kernels_both.cpp the two-channel forms (two files, so that they
// compile side by side). Compile both with -ffp-contract=off.
#pragma once
#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "dsp/multiband/band_loop/lanes.h"
#include "platform/vecmath.h"

namespace gain_kernel_impl {

namespace cf = compressor_fields;
using band_loop::F4;
using band_loop::M4;
using band_loop::Select;

// ---------------------------------------------------------------- per-sample helpers

// The approximate reciprocal (rcp_estimate's instruction) in the value's own register: rcpss
// leaves the register's other lanes as they were, and nothing reads them, so the value is not
// moved out and back to clear them first (two register-file crossings on the gains' recursions).
[[gnu::always_inline]] inline float rcp(float v) {
    asm("rcpss %0, %0" : "+x"(v));
    return v;
}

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

// ---------------------------------------------------------------- values in lanes

// The steps below are written once over float (one channel) and F4 (two channels in lanes 0
// and 1 of one SSE register; lanes 2 and 3 are carried along and never read back). Every F4
// operation is the lane-wise form of the float one with the same rounding and the same operand
// order in min and max (so a NaN resolves the same way), so each lane holds the bits its
// channel's own call computes.
[[gnu::always_inline]] inline float Min(float a, float b) { return std::min(a, b); }
[[gnu::always_inline]] inline float Max(float a, float b) { return std::max(a, b); }
[[gnu::always_inline]] inline float Rcp(float v) { return rcp(v); }
// std::min(a, b) is b < a ? b : a; minps(x, y) is x < y ? x : y.
[[gnu::always_inline]] inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(b.v, a.v)}; }
[[gnu::always_inline]] inline F4 Min(F4 a, float b) { return {_mm_min_ps(_mm_set1_ps(b), a.v)}; }
// std::max(a, b) is a < b ? b : a; maxps(x, y) is x > y ? x : y.
[[gnu::always_inline]] inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(b.v, a.v)}; }
[[gnu::always_inline]] inline F4 Max(F4 a, float b) { return {_mm_max_ps(_mm_set1_ps(b), a.v)}; }
[[gnu::always_inline]] inline F4 Rcp(F4 v) { return {_mm_rcp_ps(v.v)}; }

// No lane true.
[[gnu::always_inline]] inline bool None(bool m) { return !m; }
[[gnu::always_inline]] inline bool None(M4 m) { return (_mm_movemask_ps(m.m) & 3) == 0; }

// position() lane by lane.
[[gnu::always_inline]] inline F4 position(F4 k, float top) {
    return {_mm_and_ps(_mm_cmpge_ps(k.v, _mm_setzero_ps()), _mm_min_ps(_mm_set1_ps(top), k.v))};
}

// Entries j and j + 1 of table a (lane 0) and b (lane 1).
[[gnu::always_inline]] inline void Pair(const float* a, const float* b, __m128i j, F4& lo, F4& hi) {
    const int j0 = _mm_cvtsi128_si32(j);
    const int j1 = _mm_cvtsi128_si32(_mm_srli_si128(j, 4));
    lo = {_mm_unpacklo_ps(_mm_load_ss(a + j0), _mm_load_ss(b + j1))};
    hi = {_mm_unpacklo_ps(_mm_load_ss(a + j0 + 1), _mm_load_ss(b + j1 + 1))};
}

// The gain-step table's entries around position k (k in [0, 639]) and the lower one's index.
[[gnu::always_inline]] inline void step_entries(const float* T, float k, float& lo, float& hi, float& j) {
    const int i = std::min(int(k), 638);
    j = float(i);
    lo = T[i];
    hi = T[i + 1];
}
[[gnu::always_inline]] inline void step_entries(const float* T, F4 k, F4& lo, F4& hi, F4& j) {
    // int(min(k, 638)) is min(int(k), 638) for k >= 0.
    const __m128i i = _mm_cvttps_epi32(_mm_min_ps(k.v, _mm_set1_ps(638.0f)));
    j = F4{_mm_cvtepi32_ps(i)};
    Pair(T, T, i, lo, hi);
}

// A gain-step table at position k (64 x a gain ratio).
template <class V>
[[gnu::always_inline]] inline V step_table(const float* T, V k) {
    k = position(k, 639.0f);
    V lo, hi, j;
    step_entries(T, k, lo, hi, j);
    const V f = k - j;
    return lo + f * (hi - lo);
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
template <class V>
[[gnu::always_inline]] inline V attack_step(V X, V curveValue, const float* table) {
    return X * step_table(table, Rcp(curveValue) * (64.0f * X));
}

// The parts of a table release step that do not depend on the gain: the target (the curve at
// the peak level), the gate share p, and the target's step key.
template <class V>
struct ReleaseInputsOf {
    V target, p, key;
};
using ReleaseInputs = ReleaseInputsOf<float>;
template <bool Dynamic, class V>
[[gnu::always_inline]] inline ReleaseInputsOf<V> release_inputs(V target, V peak, const Release& r) {
    ReleaseInputsOf<V> in{target, Min(r.gateScale * peak, 1.0f), V{}};
    if constexpr (Dynamic)
        in.key = Rcp((1.0f - r.toUnity) * Rcp(target) + r.toUnity);
    else
        in.key = 64.0f * target;
    return in;
}

// The table release step of gain X toward its target, with ramp t and sum u; a gain at or
// above its target stays (with two lanes: when neither lane is below, nothing is computed).
template <bool Dynamic, class V>
[[gnu::always_inline]] inline void release_apply(V& X, const ReleaseInputsOf<V>& in, V t, V& u, const Release& r) {
    const auto on = X < in.target;
    if (None(on)) return;
    const V p = in.p;
    V s;
    if constexpr (Dynamic) {
        const V k = (in.key * Rcp(X)) * 64.0f;
        const V q = step_table(r.table, k);
        s = t * ((((q * ((1.0f + r.upTravel * u) * r.rise)) * p) * p) + (1.0f - r.rise) * r.linear);
    } else {
        const V k = Rcp(X) * in.key;
        const V q = step_table(r.table, k);
        s = ((t * (1.0f + r.upTravel * u)) * (p * p)) * q;
    }
    u = Select(on, u + s, u);
    X = Select(on, Min(X * (1.0f + s), in.target), X);
}

template <bool Dynamic>
[[gnu::always_inline]] inline void release_step(float& X, float target, float t, float& u, float peak,
                                                const Release& r) {
    release_apply<Dynamic>(X, release_inputs<Dynamic>(target, peak, r), t, u, r);
}

// The limiter gain after one sample with applied gain A.
template <class V>
[[gnu::always_inline]] inline V limit(V I, float recovery, float Q, V ahead, V peak, V A) {
    I = Min(I * recovery, 1.0f);
    I = Min(I, Q * Rcp(Max(ahead * A, 1.0f)));
    return Max(I, Q * Rcp(Max(peak * A, Q)));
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

// ---------------------------------------------------------------- two channels in SSE lanes

// The two-channel form replaces the branches that depend on the signal (attack or release,
// the curve's region) by selects where the lanes disagree: both sides are computed and each
// lane keeps its own. Where both lanes take the same side of a test, only that side is
// computed.
namespace two {

[[gnu::always_inline]] inline F4 Zero() { return {_mm_setzero_ps()}; }

// Two channels' values into lanes 0 and 1.
[[gnu::always_inline]] inline F4 Pack(float a, float b) { return {_mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b))}; }
[[gnu::always_inline]] inline F4 Load(const float* a, const float* b, int i) {
    return {_mm_unpacklo_ps(_mm_load_ss(a + i), _mm_load_ss(b + i))};
}
[[gnu::always_inline]] inline float First(F4 v) { return _mm_cvtss_f32(v.v); }
[[gnu::always_inline]] inline float Second(F4 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v.v, v.v, 1)); }
[[gnu::always_inline]] inline void Store(float* a, float* b, int i, F4 v) {
    _mm_store_ss(a + i, v.v);
    _mm_store_ss(b + i, _mm_shuffle_ps(v.v, v.v, 1));
}

[[gnu::always_inline]] inline F4 CurveAt(const Curve& c, F4 x) {
    const M4 high = x >= c.kneeHigh;
    const M4 knee = x > c.kneeLow;
    // Both lanes below the knee and the top (quiet stretches): the curve's floor, no table read.
    if ((_mm_movemask_ps(_mm_or_ps(high.m, knee.m)) & 3) == 0) return band_loop::Splat(c.above[128]);
    // Both regions interpolate with the same form; each lane reads the table of its region.
    const F4 ka = position(Rcp(x) * c.threshold128, kAboveTop);
    const F4 kk = position((128.0f * x) * c.kneeHighRcp, kKneeTop);
    const F4 k = Select(high, ka, kk);
    const __m128i j = _mm_cvttps_epi32(k.v);
    const F4 jf{_mm_cvtepi32_ps(j)};
    const int hm = _mm_movemask_ps(high.m);
    F4 lo, hi;
    Pair(hm & 1 ? c.above : c.knee, hm & 2 ? c.above : c.knee, j, lo, hi);
    const F4 v = lo * ((1.0f - k) + jf) + hi * (k - jf);
    return Select(high, v, Select(knee, v, c.above[128]));
}

using Inputs = ReleaseInputsOf<F4>;

// Meter::Take on both lanes: `take` marks the lanes that overwrite.
struct Meter2 {
    M4 take, fresh;
    F4 lowest;
    [[gnu::always_inline]] void Take(F4 I) {
        lowest = Select(take, Min(I, 1.0f), Min(lowest, I));
        take = fresh;
    }
};

// The attack or the release step of gain X with ramp t and sum u in both lanes. The two
// channels mostly take the same side for runs of samples: then only that side is computed;
// otherwise both are, and each lane keeps its own.
template <class A, class R>
[[gnu::always_inline]] inline void AttackOrRelease(M4 attack, F4& X, F4& t, F4& u, float rampStep, A&& attackStep,
                                                   R&& releaseStep) {
    const int sides = _mm_movemask_ps(attack.m) & 3;
    if (sides == 3) {
        X = attackStep();
        t = band_loop::Splat(rampStep);
        u = Zero();
        return;
    }
    F4 Xr = X, ur = u;
    releaseStep(Xr, ur);
    const F4 tr = t + rampStep;
    if (sides == 0) {
        X = Xr;
        t = tr;
        u = ur;
        return;
    }
    X = Select(attack, attackStep(), Xr);
    t = Select(attack, band_loop::Splat(rampStep), tr);
    u = Select(attack, Zero(), ur);
}

inline M4 Mask(bool a, bool b) {
    return {_mm_castsi128_ps(_mm_setr_epi32(a ? -1 : 0, b ? -1 : 0, 0, 0))};
}

}  // namespace two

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
    Lane lanes[L]{};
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

    // 2, 3. Envelopes.
    if (n > 0) {
        const float d = 1.0f - std::pow(1.0f - r.limiter_attack_distortion, 44100.0f / std::max(rate, 1.0f));
        float e[L] = {};
        for (int i = n - 1; i >= 0; --i) {
            each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) {
                float& E = e[&l - lanes];
                const float V = l.lvl[i];
                E = E - std::max(E - V, 0.0f) * d;
                E = std::max(E, V);
                l.ahead[i] = E;
                l.peak[i] = std::max(V, l.peak[i]);
            });
        }
        for (int i = 0; i < n; ++i) {
            each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) {
                float& E = e[&l - lanes];
                const float V = l.lvl[i];
                E = E - std::max(E - V, 0.0f) * d;
                E = std::max(E, V);
                l.peak[i] = std::max(l.peak[i], E);
            });
        }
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

    // The same steps for two channels in the lanes of one register (L == 2): the state of both
    // channels, the values ahead of the recursions, the steps and the sample pass.
    constexpr bool kTwoLanes = L == 2;
    struct Two {
        F4 H, G, Gprev, t, u, I, H0, t2, u2, w, lastA;
        two::Meter2 meter;
    };
    struct AheadTwo {
        F4 curveLevel;
        two::Inputs release;
    };
    [[maybe_unused]] auto pack = [&](auto& v) __attribute__((always_inline)) {
        const Lane& a = lanes[0];
        const Lane& b = lanes[L - 1];
        v.H = two::Pack(a.H, b.H);
        v.G = two::Pack(a.G, b.G);
        v.Gprev = two::Pack(a.Gprev, b.Gprev);
        v.t = two::Pack(a.t, b.t);
        v.u = two::Pack(a.u, b.u);
        v.I = two::Pack(a.I, b.I);
        v.H0 = two::Pack(a.H0, b.H0);
        v.t2 = two::Pack(a.t2, b.t2);
        v.u2 = two::Pack(a.u2, b.u2);
        v.w = two::Pack(a.w, b.w);
        v.lastA = two::Pack(a.lastA, b.lastA);
        v.meter.take = two::Mask(a.meter.fresh || a.meter.restart, b.meter.fresh || b.meter.restart);
        v.meter.fresh = two::Mask(a.meter.fresh, b.meter.fresh);
        v.meter.lowest = two::Pack(a.meter.lowest, b.meter.lowest);
    };
    [[maybe_unused]] auto unpack = [&](const auto& v) __attribute__((always_inline)) {
        const int take = _mm_movemask_ps(v.meter.take.m);
        auto one = [&](Lane& l, float (*at)(F4), int bit) __attribute__((always_inline)) {
            l.H = at(v.H);
            l.G = at(v.G);
            l.t = at(v.t);
            l.u = at(v.u);
            l.I = at(v.I);
            l.t2 = at(v.t2);
            l.u2 = at(v.u2);
            l.w = at(v.w);
            l.lastA = at(v.lastA);
            l.meter.lowest = at(v.meter.lowest);
            l.meter.restart = !l.meter.fresh && (take & bit);
        };
        one(lanes[0], &two::First, 1);
        one(lanes[L - 1], &two::Second, 2);
    };
    [[maybe_unused]] AheadTwo aheadTwo[kSpan];
    [[maybe_unused]] auto spansTwo = [&](int from, int to, auto&& body) __attribute__((always_inline)) {
        const Lane& a = lanes[0];
        const Lane& b = lanes[L - 1];
        for (int i0 = from; i0 < to; i0 += kSpan) {
            const int i1 = std::min(i0 + kSpan, to);
            if constexpr (kAhead) {
                for (int i = i0; i < i1; ++i) {
                    AheadTwo& e = aheadTwo[i - i0];
                    e.curveLevel = two::CurveAt(curve, Max(two::Load(a.lvl, b.lvl, i), 1.0f));
                    if constexpr (kTable) {
                        const F4 pk = two::Load(a.peak, b.peak, i);
                        e.release = release_inputs<kDynamic>(two::CurveAt(curve, Max(pk, 1.0f)), pk,
                                                                   mainRelease);
                    }
                }
            }
            for (int i = i0; i < i1; ++i) body(i, aheadTwo[kAhead ? i - i0 : 0]);
        }
    };
    [[maybe_unused]] auto fastStepTwo = [&](auto& v, int i, [[maybe_unused]] const AheadTwo& pre)
                                            __attribute__((always_inline)) {
        const Lane& a = lanes[0];
        const Lane& b = lanes[L - 1];
        const F4 Lv = Max(two::Load(a.lvl, b.lvl, i), 1.0f);
        const F4 peak = two::Load(a.peak, b.peak, i);
        const F4 Pv = Max(peak, 1.0f);
        F4 y, yp;
        if constexpr (S.detection == KernelDetection::Mixed) {
            const F4 F = (v.G - 1.0f) * fb + 1.0f;
            y = Lv * F;
            yp = Pv * F;
        } else if constexpr (S.detection == KernelDetection::Gain) {
            y = (fb * v.G) * Lv;
            yp = (fb * v.G) * Pv;
        } else {
            y = Lv;
            yp = Pv;
        }
        F4 g;
        if constexpr (kAhead)
            g = pre.curveLevel;
        else
            g = two::CurveAt(curve, y);
        two::AttackOrRelease(
            g < v.G, v.G, v.t2, v.u2, rampStep,
            [&]() __attribute__((always_inline)) { return attack_step(v.G, g, cp.attackTable2); },
            [&]([[maybe_unused]] F4& X, [[maybe_unused]] F4& u) __attribute__((always_inline)) {
                if constexpr (kTable && kAhead)
                    release_apply<kDynamic>(X, pre.release, v.t2, u, fastRelease);
                else if constexpr (kTable)
                    release_apply<kDynamic>(
                        X, release_inputs<kDynamic>(two::CurveAt(curve, yp), peak, fastRelease), v.t2, u,
                        fastRelease);
            });
        if constexpr (kContinuous) v.G = Min(v.G * (1.0f + cp.continuousReleaseStep2), 1.0f);
        const F4 z = v.Gprev * Rcp(minimumDrop * v.G);
        const F4 m = Select(z < 1.0f, two::Zero(), Select(z <= 1.5f, 2.0f * (z - 1.0f), 1.0f));
        v.w = Max(v.w, m);
        v.w = Min(v.w, v.H0 * Rcp(v.G) - 1.0f);
        v.w = Max(v.w, 0.0f);
        two::Store(a.auxRow, b.auxRow, i, Select(v.w >= 0.1f, (v.w - 0.1f) * 1.1111112f, 0.0f));
        two::Store(a.gainRow, b.gainRow, i, v.G);
        v.t2 = Min(v.t2, 1.0f);
    };
    [[maybe_unused]] auto mainStepTwo = [&](auto& v, int i, [[maybe_unused]] const AheadTwo& pre)
                                            __attribute__((always_inline)) {
        const Lane& a = lanes[0];
        const Lane& b = lanes[L - 1];
        const F4 H = v.H;
        const F4 Lv = Max(two::Load(a.lvl, b.lvl, i), 1.0f);
        F4 xl;
        [[maybe_unused]] F4 F = band_loop::Splat(1.0f);
        if constexpr (S.detection == KernelDetection::Mixed) {
            F = (H - 1.0f) * fb + 1.0f;
            xl = Lv * F;
        } else if constexpr (S.detection == KernelDetection::Gain) {
            xl = Lv * H;
        } else {
            xl = Lv;
        }
        if constexpr (S.attackCap != AttackCap::None) {
            const F4 z = Lv * H;
            if constexpr (S.attackCap == AttackCap::MixedLeft)
                xl = ((F * Min(z, Q)) * Lv) * Rcp(z);
            else if constexpr (S.attackCap == AttackCap::CapFirst)
                xl = (Min(z, Q) * z) * Rcp(z);
            else if constexpr (S.attackCap == AttackCap::RcpFirst)
                xl = (z * Rcp(z)) * Min(z, Q);
            else if constexpr (S.detection == KernelDetection::Mixed)
                xl = (Min(z, Q) * F) * (Rcp(z) * Lv);
            else
                xl = Min(z, Q) * (Rcp(z) * xl);
        }
        F4 h;
        if constexpr (kAhead && S.attackCap == AttackCap::None)
            h = pre.curveLevel;
        else
            h = two::CurveAt(curve, xl);
        two::AttackOrRelease(
            h < H, v.H, v.t, v.u, rampStep,
            [&]() __attribute__((always_inline)) { return attack_step(H, h, cp.attackTable); },
            [&]([[maybe_unused]] F4& X, [[maybe_unused]] F4& u) __attribute__((always_inline)) {
                if constexpr (kTable && kAhead) {
                    release_apply<kDynamic>(X, pre.release, v.t, u, mainRelease);
                } else if constexpr (kTable) {
                    const F4 peak = two::Load(a.peak, b.peak, i);
                    const F4 Pv = Max(peak, 1.0f);
                    F4 xp;
                    if constexpr (S.detection == KernelDetection::Mixed)
                        xp = Pv * F;
                    else if constexpr (S.detection == KernelDetection::Gain)
                        xp = Pv * H;
                    else
                        xp = Pv;
                    release_apply<kDynamic>(
                        X, release_inputs<kDynamic>(two::CurveAt(curve, xp), peak, mainRelease), v.t, u,
                        mainRelease);
                }
            });
        if constexpr (kContinuous) v.H = Min(v.H * (1.0f + cp.continuousReleaseStep), 1.0f);
        v.t = Min(v.t, 1.0f);
    };
    [[maybe_unused]] auto outStepTwo = [&](auto& v, int i, F4 A, bool inHop) __attribute__((always_inline)) {
        const Lane& a = lanes[0];
        const Lane& b = lanes[L - 1];
        if (inHop) v.lastA = A;
        if constexpr (S.lookahead) {
            if (N != 0) {
                two::Store(a.auxRow, b.auxRow, i, A);
                return;
            }
        }
        v.I = limit(v.I, recovery, Q, two::Load(a.ahead, b.ahead, i), two::Load(a.peak, b.peak, i), A);
        v.meter.Take(v.I);
        if constexpr (S.lookahead)
            two::Store(a.gainRow, b.gainRow, i, A * v.I);
        else
            two::Store(a.x, b.x, i, (two::Load(a.x, b.x, i) * outputGain) * (A * v.I));
    };

    if constexpr (S.fastAttack) {
        // H after each sample, for the applied-gain pass.
        alignas(16) float held[L][4096];
        [[maybe_unused]] Two v;
        if constexpr (kTwoLanes) pack(v);
        auto both = [&](int from, int to) __attribute__((always_inline)) {
            if constexpr (kTwoLanes) {
                spansTwo(from, to, [&](int i, const AheadTwo& pre) __attribute__((always_inline)) {
                    fastStepTwo(v, i, pre);
                    mainStepTwo(v, i, pre);
                    two::Store(held[0], held[L - 1], i, v.H);
                });
                unpack(v);
            } else {
                spans(from, to, [&](Lane& l, int i, const Ahead& pre) __attribute__((always_inline)) {
                    fastStep(l, i, pre);
                    mainStep(l, i, pre);
                    held[&l - lanes][i] = l.H;
                });
            }
        };
        both(0, hop);
        for (const Lane& l : lanes) {
            cp.runningGain2[l.c] = l.G;
            cp.fastAttackGain[l.c] = l.t2;
            cp.fastAttackLevel[l.c] = l.w;
            cp.fastReleaseLevel[l.c] = l.u2;
            storeMain(l);
        }
        both(hop, n);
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
        for (int i = 0; i < hop; ++i)
            each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) { outStep(l, i, applied(l, i)); });
        for (const Lane& l : lanes) storeOut(l);
        for (int i = hop; i < n; ++i)
            each_lane(lanes, [&](Lane& l) __attribute__((always_inline)) { outStep(l, i, applied(l, i)); });
    } else {
        [[maybe_unused]] Two v;
        if constexpr (kTwoLanes) pack(v);
        auto pass = [&](int from, int to) __attribute__((always_inline)) {
            if constexpr (kTwoLanes) {
                const bool inHop = to <= hop;
                spansTwo(from, to, [&](int i, const AheadTwo& pre) __attribute__((always_inline)) {
                    mainStepTwo(v, i, pre);
                    outStepTwo(v, i, v.H, inHop);
                });
                unpack(v);
            } else {
                spans(from, to, [&](Lane& l, int i, const Ahead& pre) __attribute__((always_inline)) {
                    mainStep(l, i, pre);
                    outStep(l, i, l.H);
                });
            }
        };
        pass(0, hop);
        for (const Lane& l : lanes) {
            storeMain(l);
            storeOut(l);
        }
        pass(hop, n);
    }

    // The lookahead tail.
    for (Lane& l : lanes) {
        const int c = l.c;
        if constexpr (S.lookahead) {
            if (!rowOnly) {
                if (N != 0) {
                    cp.BinGain(c, N, outputGain);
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

}  // namespace gain_kernel_impl
