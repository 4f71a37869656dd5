#pragma once
// Definition of the band loop template. Included by band_loop.cpp, which instantiates the
// production forms, by band_loop_avx.cpp, which instantiates their walks of eight chains over F8,
// and by tests that instantiate it over another arithmetic policy.
// Compile with -ffp-contract=off: the loop's results are meant as separate roundings.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/band_loop/lanes.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/cpu.h"

namespace band_loop {

// Highest tracked level: its square stays finite.
constexpr float kLevelCeiling = 1e18f;

enum class Path { Peak, Other, Rms, SymmetricRms, SymmetricPeak };

// Values fixed for a run, one V per value: float for one chain, F4 (F8) for four (eight) side by
// side.
#define BAND_LOOP_RUN_CONSTANTS(X)                                                                  \
    X(floor) X(floorSq) X(curveScale) X(windowLow) X(windowHigh) X(gainCap) X(feedback)            \
    X(attackGain) X(releaseGain) X(upDecay) X(downDecay) X(oneMinusUp) X(oneMinusDown) X(overshoot) \
    X(onset) X(oneMinusOnset) X(errorShrink) X(stepShrink)                                         \
    X(ratioOffset) X(smoothing) X(oneMinusSmoothing) X(errorBoost)                                 \
    X(speedLimit) X(rampStep) X(exceed) X(oilRise) X(oilRiseSq) X(limitDivisorInv)                 \
    X(distance) X(tableFloor)                                                                      \
    X(indexSlope) X(indexOffset) X(limitDivisor) X(upDivisor) X(firstTableBound) X(depthLimit)    \
    X(attackCap) X(attackExceed) X(attackRise) X(attackRiseSq) X(startSpeedup)                     \
    X(gateSmoothing) X(oneMinusGateSmoothing) X(gateStop) X(gateSlope)                             \
    X(driftTarget) X(driftMaxMove) X(driftPull) X(driftHoldStep)                                   \
    X(windowBlend) X(oneMinusWindowBlend) X(windowRise) X(windowFall) X(levelCap)

// Exponential release: release index q = S / (indexSlope S + indexOffset), decay row c^j (decayRow),
// the release divisor of the speed limit (limitDivisor), the table law's factors and bounds.
// Attack speed limit: cap factor attackCap (attackStepInverse x attackSpeedLimit), exceed factor
// and rise speeds of the attack speed-up. The release gate and the drift towards its target
// level, the output window stage and the level ceiling before the target ("Limit before
// compress" with the limit level in use) are loop-invariant switches, the same in every lane.
template <class V>
struct RunConstantsOf {
#define BAND_LOOP_DECLARE(name) V name;
    BAND_LOOP_RUN_CONSTANTS(BAND_LOOP_DECLARE)
#undef BAND_LOOP_DECLARE
    typename Lanes<V>::Row decayRow;
    typename Lanes<V>::Row logRow;
    typename Lanes<V>::Row feedbackTable;
    typename Lanes<V>::Row targetTable;
    bool gate, drift, window, ceiling;
    bool errorByTargetGain, limitByTargetGain, hold;
};
using RunConstants = RunConstantsOf<float>;

template <class R, class V>
inline V Interpolate(const R& row, V y) {
    const auto k0 = Truncate(y);
    const V kf = ToFloat(k0);
    V a, b;
    LoadPair(row, k0, a, b);
    return a * ((1.0f - y) + kf) + b * (y - kf);
}

// The policy's reciprocal (kRoot false) or square root; four lanes take the exact ones only.
template <class Math, bool kRoot, class V>
inline V FromPolicy(V a) {
    static_assert(std::is_same_v<V, float> || std::is_same_v<Math, ExactMath>, "four lanes run exact arithmetic only");
    if constexpr (std::is_same_v<V, float>)
        return kRoot ? Math::SqrtEst(a) : Math::Recip(a);
    else if constexpr (kRoot)
        return Sqrt(a);
    else
        return 1.0f / a;
}
template <class Math, class V>
inline V Recip(V a) {
    return FromPolicy<Math, false>(a);
}
template <class Math, class V>
inline V SqrtEst(V a) {
    return FromPolicy<Math, true>(a);
}

// x / u: an exact division, or the policy's reciprocal times x where the policy estimates.
template <class Math, class V>
inline V DivideBy(V x, V u) {
    if constexpr (std::is_same_v<Math, ExactMath>)
        return x / u;
    else
        return Recip<Math>(u) * x;
}

// The terms of one dispatched form, fixed at compile time. Always inlined, like the two record
// helpers below: the walks compiled for AVX (band_loop_avx.cpp) call them, and no out-of-line
// copy of theirs may ever serve the other walks.
template <Path kPath, bool kSpeedLimit, bool kShaping, bool kExp, bool kLimitedAttack>
struct FixedSwitches {
    [[gnu::always_inline]] static constexpr Path path() { return kPath; }
    [[gnu::always_inline]] static constexpr bool speedLimit() { return kSpeedLimit; }
    [[gnu::always_inline]] static constexpr bool shaping() { return kShaping; }
    [[gnu::always_inline]] static constexpr bool expRelease() { return kExp; }
    [[gnu::always_inline]] static constexpr bool limitedAttack() { return kLimitedAttack; }
};

// The same decisions as a record read at run time.
struct RunTimeSwitches {
    Path pathValue;
    bool speedLimitOn, shapingOn, expReleaseOn, limitedAttackOn;
    Path path() const { return pathValue; }
    bool speedLimit() const { return speedLimitOn; }
    bool shaping() const { return shapingOn; }
    bool expRelease() const { return expReleaseOn; }
    bool limitedAttack() const { return limitedAttackOn; }
};

// Table position of the release index in the decay row: [0, 256], NaN at 256.
inline float DecayPosition(float q) {
    if (q < 0.0f) return 0.0f;
    return q < 256.0f ? q : 256.0f;
}
// The same lane by lane (F4, and F8 in band_loop_avx.cpp).
template <class V>
inline V DecayPosition(V q) {
    return Select(q < 0.0f, 0.0f, Select(q < 256.0f, q, 256.0f));
}

// LogRatePosition lane by lane.
struct TablePosition4 {
    I4 index;
    F4 fraction;
};
inline TablePosition4 LogRatePosition(F4 x) {
    const __m128i n = _mm_sub_epi32(_mm_castps_si128(x.v), _mm_castps_si128(_mm_set1_ps(1.0f)));
    __m128i index = _mm_srli_epi32(n, 17);
    __m128 fraction = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(n, _mm_set1_epi32(0x1ffff))),
                                 _mm_set1_ps(1.0f / 131072.0f));
    const __m128i last = _mm_set1_epi32(Compressor2::kChangeTable - 1);
    const __m128i over = _mm_cmpgt_epi32(index, last);
    index = _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, index));
    fraction = _mm_andnot_ps(_mm_castsi128_ps(over), fraction);
    // Below 1 or NaN: entry 0, fraction 0.
    const __m128 inside = _mm_cmpge_ps(x.v, _mm_set1_ps(1.0f));
    return {{_mm_and_si128(_mm_castps_si128(inside), index)}, {_mm_and_ps(inside, fraction)}};
}

// One band-channel run as the walk sees it: its constants and rows, the twelve record words and
// the tracked level it starts from and hands back, and the switches that pick its step.
struct Chain {
    Compressor2* owner;  // the compressor whose record and rows the run walks
    RunConstants k;
    Path path;
    bool speedLimit, shaping;
    const float* level;
    const float* releaseRow;
    const float* weights;
    float* out;
    float st[12];
    float S;
    int band, channel, start, end;
};

// The values a chain carries from one position to the next.
#define BAND_LOOP_CARRIED(X) X(S) X(v) X(O) X(O2) X(A) X(G) X(E) X(TG) X(z) X(H) X(H2) X(gateLevel) X(driftWeight)
template <class V>
struct CarriedOf {
#define BAND_LOOP_DECLARE(name) V name;
    BAND_LOOP_CARRIED(BAND_LOOP_DECLARE)
#undef BAND_LOOP_DECLARE
};
using Carried = CarriedOf<float>;

[[gnu::always_inline]] inline Carried LoadCarried(const Chain& ch) {
    const float* st = ch.st;
    return {ch.S, st[0], st[1], st[2], st[6], st[7], st[8], st[9], st[10], st[3], st[4], st[5], st[11]};
}

// One position i of one chain (V = float) or of four (eight) chains in the lanes of F4 (F8). Sw
// says which terms the step contains: FixedSwitches for the dispatched forms (every test folds at
// compile time), RunTimeSwitches for a test build that takes them at run time from the same
// source. The step has no branch on a value of its chain: a term that applies to some values is a
// select.
template <class Sw, class Math, class V>
[[gnu::always_inline]] inline void Step(const Sw& sw, const RunConstantsOf<V>& k, const typename Lanes<V>::Row& level,
                                        const typename Lanes<V>::Row& releaseRow,
                                        const typename Lanes<V>::Row& weights, const typename Lanes<V>::OutRow& out,
                                        int i, CarriedOf<V>& c) {
    const Path path = sw.path();
    const bool speedLimit = sw.speedLimit(), shaping = sw.shaping();
    const bool expRelease = sw.expRelease(), limitedAttack = sw.limitedAttack();
    const bool linear = path == Path::Peak || path == Path::Other;
    const bool sqrtLaw = path == Path::Rms;
    const bool tableLaw = path == Path::SymmetricRms || path == Path::SymmetricPeak;
    const bool reset = path == Path::Peak || path == Path::SymmetricPeak;

    V& S = c.S;
    V& v = c.v;
    V &O = c.O, &O2 = c.O2;
    V &A = c.A, &G = c.G, &E = c.E, &TG = c.TG, &z = c.z;
    V &H = c.H, &H2 = c.H2;
    V &gateLevel = c.gateLevel, &driftWeight = c.driftWeight;
    const V L = Load(level, i);
    const V releaseAt = Load(releaseRow, i);
    const V S2 = S * S;
    const V r = Recip<Math>(S);
    const V x = AtMost(AtLeast(k.curveScale * r, 0.0f), 2062.0f);

    // Release index and the decay of a negative excess at this level.
    V q = Fill<V>(1.0f), qq = Fill<V>(1.0f), cq = k.downDecay, oneMinusCq = k.oneMinusDown, releaseGain = k.releaseGain;
    // Share of an excess the decay adds over time, 1 / (1 - c) - 1.
    V overshoot = k.overshoot;
    if (expRelease) {
        q = S / (k.indexSlope * S + k.indexOffset);
        qq = q * q;
        cq = Interpolate(k.decayRow, DecayPosition(q));
        oneMinusCq = 1.0f - cq;
        releaseGain = k.releaseGain * qq;
        overshoot = 1.0f / oneMinusCq - 1.0f;
    }

    // Target; with the output window stage the fed-back gain scales the level in full. The
    // level ceiling scales the target so that the fed-back level A x L would not exceed the
    // cap (a fed-back level below 1.0 counts as 1.0).
    V b;
    if (k.ceiling) {
        const V y = AtLeast(A * L, 1.0f);
        b = (AtMost(y, k.levelCap) * (1.0f + k.feedback * (A - 1.0f))) * DivideBy<Math>(L, y);
    } else {
        b = k.window ? A * L : L * (1.0f + k.feedback * (A - 1.0f));
    }
    if (tableLaw) b = AtLeast(b, k.distance * S);

    // Release gate: a smoothed level opens the release from the stop level on.
    V gateFactor = Fill<V>(1.0f);
    V releaseWeight = releaseAt;
    if (k.gate) {
        gateLevel = k.oneMinusGateSmoothing * b + k.gateSmoothing * gateLevel;
        gateFactor = AtMost(Pos(gateLevel - k.gateStop) * k.gateSlope, 1.0f);
        releaseWeight = releaseAt * gateFactor;
    }

    // Error.
    V e;
    if (linear) {
        e = b - S;
    } else if (tableLaw) {
        e = b * b - S2;
    } else {
        const V b2 = b * b;
        const V rho = SqrtEst<Math>(b2 / S2) - k.ratioOffset;
        const V d = AtMost(AtLeast(rho, 1.0f), 10.0f);
        const V e0 = (b2 - S2) / d;
        E = k.smoothing * e0 + k.oneMinusSmoothing * E;
        const V n = Select(And(e0 == e0, E == E), Neg(Select(e0 > E, e0, E)), Neg(E));
        const V qe = Recip<Math>(S2) * n;
        e = (1.0f + k.errorBoost * (qe * qe)) * Neg(e0) + Pos(e0);
    }
    if (shaping) e = e - k.errorShrink * Neg(e);

    // Excess decay.
    if (reset) v = Select(e > 0.0f, Pos(v), v);
    V m = k.upDecay * Pos(v) + cq * Neg(v);

    // Release onset damping.
    if (shaping) {
        const V h = (oneMinusCq * m) / e;
        const auto damp = And(And(k.onset < 1.0f, e < 0.0f), And(h >= 0.0f, h < 1.0f));
        e = Select(damp, e * (h * k.oneMinusOnset + k.onset), e);
    }
    // Attack overshoot: a rise starts faster by the share the decayed excess would add over
    // time. A decay that rounds to 1 gives no overshoot (its factor would be infinite).
    V p = Fill<V>(0.0f);
    if (shaping) {
        const auto rise = And(And(e > 0.0f, k.startSpeedup > 0.0f), oneMinusCq != 0.0f);
        p = Select(rise, Pos(overshoot * e - m) * k.startSpeedup, 0.0f);
    }
    if (k.errorByTargetGain) e = Pos(e) + SqrtEst<Math>(1.0f - TG) * Neg(e);

    // Demand.
    if (shaping) m = m - k.errorShrink * Neg(m);
    V g = m + e;
    if (shaping) g = g - k.stepShrink * Neg(g);
    // Attack speed limit: the demand with the overshoot is capped, the overshoot giving way
    // first; a negative demand passes whole.
    V vA = g;
    if (limitedAttack) {
        const V C = k.attackCap * ((1.0f + k.attackExceed * H) * (linear ? S : S2));
        const auto overshoot = p > 0.0f;
        const V sum = p + g;
        const V given = p + (AtMost(sum, C) - sum);
        const auto spent = given < 0.0f;
        vA = Select(overshoot, Select(spent, given + g, g), AtMost(g, C));  // a NaN demand takes the cap
        p = Select(overshoot, Select(spent, 0.0f, given), p);
    }

    // Release speed limit.
    V vR = vA;
    if (speedLimit) {
        const V drop = (100.0f * (S - b)) / S;
        const V low = Select(drop < z, drop, z);
        z = AtMost(AtLeast(low, 0.0f) + k.rampStep, 1.0f);
        V F = k.speedLimit;
        if (k.limitByTargetGain) F = F * (1.0f - TG);
        V Lr;
        if (expRelease) {
            if (linear)
                Lr = -(F * z * (1.0f + k.exceed * O) * S / (k.limitDivisor * q));
            else
                Lr = -(F * z * (1.0f + k.exceed * O) * S2 / (k.limitDivisor * q));
        } else if (linear) {
            Lr = -(F * z * (1.0f + k.exceed * O) * S * k.limitDivisorInv);
        } else {
            Lr = -(F * z * (1.0f + k.exceed * O) * S2 * k.limitDivisorInv);
        }
        vR = Select(vA < Lr, Lr, vA);
        const V cut = Pos(vR - g);
        const V top = Pos(-0.01f * g);
        if (linear) {
            const V grown = (1.0f - k.oilRise) * O + k.oilRise * (cut / S);
            O = AtMost(AtLeast(grown, O), top);
        } else {
            const V grown = (1.0f - k.oilRiseSq) * O2 + k.oilRiseSq * (Sqrt(cut) / S2);
            O2 = AtMost(AtLeast(grown, O2), top * top);
            O = Sqrt(O2);
        }
    }
    // Attack speed-up: grows towards the part of the demand the cap removed, at most 1/100
    // of the demand, and drops to 0 on a demand of 0 or below.
    if (limitedAttack) {
        const V cut = Pos(g - vR);
        const V top = Pos(0.01f * g);
        if (linear) {
            const V grown = (1.0f - k.attackRise) * H + k.attackRise * (cut / S);
            H = AtMost(AtLeast(grown, H), top);
        } else {
            const V grown = (1.0f - k.attackRiseSq) * H2 + k.attackRiseSq * (cut / S2);
            H2 = AtMost(AtLeast(grown, H2), top * top);
            H = Sqrt(H2);
        }
    }
    const V u = p + vR;

    // Level update.
    const V w = Load(weights, i);
    if (linear) {
        const V D = w * (k.attackGain * Pos(u) + releaseGain * releaseWeight * Neg(u));
        S = AtMost(AtLeast(S + D, k.floor), kLevelCeiling);
        v = vR;
    } else if (sqrtLaw) {
        const V D = w * (k.attackGain * Pos(u) + releaseGain * releaseWeight * Neg(u));
        const V next = AtMost(Sqrt(AtLeast(S2 + D, k.floorSq)), kLevelCeiling);
        S = k.hold ? Select(e * D < 0.0f, S, next) : next;
        v = vR;
    } else {
        const V rel = (k.oneMinusUp * Pos(u) + oneMinusCq * Neg(u)) / S2;
        const V pos = Select(rel >= -1.0f, rel + 2.0f, 1.0f);
        const auto tp = LogRatePosition(pos);
        V y0, y1;
        LoadPair(k.logRow, tp.index, y0, y1);
        V y = y0 * (1.0f - tp.fraction) + y1 * tp.fraction;
        if (expRelease) {
            // The rows hold the plain logarithm; the decay factors of this level apply here.
            y = AtLeast(y, k.firstTableBound);
            y = Pos(y) / k.upDivisor + Neg(y) / oneMinusCq;
            y = AtLeast(y, k.depthLimit / releaseGain);
        } else {
            y = AtLeast(y, k.tableFloor);
        }
        const V dS = y * S;
        const V D = w * (k.attackGain * Pos(dS) + releaseGain * releaseWeight * Neg(dS));
        const V before = S;
        const V next = AtMost(AtLeast(S + D, k.floor), kLevelCeiling);
        S = path == Path::SymmetricRms && k.hold ? Select(e * D < 0.0f, S, next) : next;
        v = vR * (S / before);
    }

    // Drift towards the gate target while the gate is closing; the level never leaves its
    // floor by it.
    if (k.drift) {
        const V M = k.driftMaxMove * S;
        const V P = (k.driftTarget - S) * k.driftPull * (1.0f - releaseAt * gateFactor);
        S = AtLeast(S + AtLeast(AtMost(P, M), -M) * driftWeight, k.floor);
        driftWeight = Select(gateFactor < 0.99f, AtMost(driftWeight + (1.0f - gateFactor) * k.driftHoldStep, 1.0f), 0.0f);
    }

    // Curve lookup from the level at the start of the position, gain window, written gain.
    A = Interpolate(k.feedbackTable, x);
    TG = Interpolate(k.targetTable, x);
    const V zc = k.gainCap * TG;
    G = AtLeast(AtMost(G, zc * k.windowHigh), zc * k.windowLow);
    if (k.window) {
        // Output window stage: the held gain moves a share of the way to the curve gain, at
        // most by the rise factor (and never above 1.0), at least by the fall factor.
        V held = k.oneMinusWindowBlend * G + k.windowBlend * zc;
        held = AtMost(held, AtMost(k.windowRise * G, 1.0f));
        G = AtLeast(held, k.windowFall * G);
    }
    Store(out, i, AtMost(k.windowHigh * G, k.gainCap));
}

// The words a walk hands back to its chain's record.
template <class Sw>
[[gnu::always_inline]] inline void StoreCarried(const Sw& sw, const Carried& c, Chain& ch) {
    const Path path = sw.path();
    const bool linear = path == Path::Peak || path == Path::Other;
    float* st = ch.st;
    st[0] = c.v;
    if (ch.k.gate) st[5] = c.gateLevel;
    if (ch.k.drift) st[11] = c.driftWeight;
    if (sw.limitedAttack()) {
        st[3] = c.H;
        if (!linear) st[4] = c.H2;
    }
    if (sw.speedLimit()) {
        st[1] = c.O;
        if (!linear) st[2] = c.O2;
        st[10] = c.z;
    }
    st[6] = c.A;
    st[7] = c.G;
    if (path == Path::Rms) st[8] = c.E;
    st[9] = c.TG;
    ch.S = c.S;
}

// Chains of the same step, one in each lane of V: four in F4, eight in F8 (band_loop_avx.cpp). A
// chain may stand in several lanes: it computes the same in each and writes the same values again.
template <class V>
struct LaneGroup {
    static constexpr int kWidth = Lanes<V>::kWidth;
    RunConstantsOf<V> k;
    typename Lanes<V>::Row level, rel, w;
    typename Lanes<V>::OutRow out;
    CarriedOf<V> c;

    explicit LaneGroup(Chain* const* chains) {
        alignas(32) float x[kWidth];
        const float* rows[kWidth];
        auto rowsOf = [&](auto row) {
            for (int l = 0; l < kWidth; ++l) rows[l] = row(*chains[l]);
            return Lanes<V>::MakeRows(rows);
        };
#define BAND_LOOP_GATHER(name)                                 \
    for (int l = 0; l < kWidth; ++l) x[l] = chains[l]->k.name; \
    k.name = Lanes<V>::FromLanes(x);
        BAND_LOOP_RUN_CONSTANTS(BAND_LOOP_GATHER)
#undef BAND_LOOP_GATHER
        k.decayRow = rowsOf([](const Chain& ch) { return ch.k.decayRow; });
        k.logRow = rowsOf([](const Chain& ch) { return ch.k.logRow; });
        k.feedbackTable = rowsOf([](const Chain& ch) { return ch.k.feedbackTable; });
        k.targetTable = rowsOf([](const Chain& ch) { return ch.k.targetTable; });
        const Chain& c0 = *chains[0];
        k.gate = c0.k.gate;
        k.drift = c0.k.drift;
        k.window = c0.k.window;
        k.ceiling = c0.k.ceiling;
        k.errorByTargetGain = c0.k.errorByTargetGain;
        k.limitByTargetGain = c0.k.limitByTargetGain;
        k.hold = c0.k.hold;
        level = rowsOf([](const Chain& ch) { return ch.level; });
        rel = rowsOf([](const Chain& ch) { return ch.releaseRow; });
        w = rowsOf([](const Chain& ch) { return ch.weights; });
        float* outs[kWidth];
        for (int l = 0; l < kWidth; ++l) outs[l] = chains[l]->out;
        out = Lanes<V>::MakeOutRows(outs);
        Carried s[kWidth];
        for (int l = 0; l < kWidth; ++l) s[l] = LoadCarried(*chains[l]);
#define BAND_LOOP_GATHER(name)                         \
    for (int l = 0; l < kWidth; ++l) x[l] = s[l].name; \
    c.name = Lanes<V>::FromLanes(x);
        BAND_LOOP_CARRIED(BAND_LOOP_GATHER)
#undef BAND_LOOP_GATHER
    }

    template <class Sw>
    void Hand(const Sw& sw, Chain* const* chains) const {
        alignas(32) float x[kWidth];
        Carried s[kWidth];
#define BAND_LOOP_SCATTER(name)   \
    Lanes<V>::ToLanes(c.name, x); \
    for (int l = 0; l < kWidth; ++l) s[l].name = x[l];
        BAND_LOOP_CARRIED(BAND_LOOP_SCATTER)
#undef BAND_LOOP_SCATTER
        for (int l = 0; l < kWidth; ++l) StoreCarried(sw, s[l], *chains[l]);
    }
};

// The positions [from, to) of G groups of chains in the lanes of V, walked side by side.
template <class Sw, class Math, int G, class V = F4>
void WalkLanes(const Sw& sw, Chain* const* chains, int from, int to) {
    constexpr int W = Lanes<V>::kWidth;
    [&]<int... L>(std::integer_sequence<int, L...>) {
        LaneGroup<V> g[G] = {LaneGroup<V>(chains + W * L)...};
        for (int i = from; i < to; ++i)
            (Step<Sw, Math, V>(sw, g[L].k, g[L].level, g[L].rel, g[L].w, g[L].out, i, g[L].c), ...);
        (g[L].Hand(sw, chains + W * L), ...);
    }(std::make_integer_sequence<int, G>{});
}

// The positions [from, to) of one segment for N chains with the same step, walked side by side.
// Each chain's recurrence is a long chain of dependent operations; walked together, the
// processor works on one chain while the other waits for its results. Every chain computes
// exactly what it computes when walked alone. N a multiple of V's lanes: in the lanes of one or
// more registers (4 and 8 in F4, 8 in F8).
template <class Sw, class Math, int N, class V = F4>
void Walk(const Sw& sw, Chain* const* chains, int from, int to) {
    if constexpr (N % Lanes<V>::kWidth == 0) {
        WalkLanes<Sw, Math, N / Lanes<V>::kWidth, V>(sw, chains, from, to);
    } else {
        [&]<int... L>(std::integer_sequence<int, L...>) {
            const RunConstants k[N] = {chains[L]->k...};
            const float* level[N] = {chains[L]->level...};
            const float* rel[N] = {chains[L]->releaseRow...};
            const float* w[N] = {chains[L]->weights...};
            float* out[N] = {chains[L]->out...};
            Carried c[N] = {LoadCarried(*chains[L])...};
            for (int i = from; i < to; ++i)
                (Step<Sw, Math, float>(sw, k[L], level[L], rel[L], w[L], out[L], i, c[L]), ...);
            (StoreCarried(sw, c[L], *chains[L]), ...);
        }(std::make_integer_sequence<int, N>{});
    }
}

template <Path kPath, bool kExp, bool kLimitedAttack, class Math, int N, class V = F4>
void WalkPath(bool speedLimit, bool shaping, Chain* const* chains, int from, int to) {
    if (speedLimit) {
        if (shaping)
            Walk<FixedSwitches<kPath, true, true, kExp, kLimitedAttack>, Math, N, V>({}, chains, from, to);
        else
            Walk<FixedSwitches<kPath, true, false, kExp, kLimitedAttack>, Math, N, V>({}, chains, from, to);
    } else {
        if (shaping)
            Walk<FixedSwitches<kPath, false, true, kExp, kLimitedAttack>, Math, N, V>({}, chains, from, to);
        else
            Walk<FixedSwitches<kPath, false, false, kExp, kLimitedAttack>, Math, N, V>({}, chains, from, to);
    }
}

template <bool kExp, bool kLimitedAttack, class Math, int N, class V = F4>
void WalkSegment(Path path, bool speedLimit, bool shaping, Chain* const* chains, int from, int to) {
    switch (path) {
        case Path::Peak:
            WalkPath<Path::Peak, kExp, kLimitedAttack, Math, N, V>(speedLimit, shaping, chains, from, to);
            break;
        case Path::Other:
            WalkPath<Path::Other, kExp, kLimitedAttack, Math, N, V>(speedLimit, shaping, chains, from, to);
            break;
        case Path::Rms:
            WalkPath<Path::Rms, kExp, kLimitedAttack, Math, N, V>(speedLimit, shaping, chains, from, to);
            break;
        case Path::SymmetricRms:
            WalkPath<Path::SymmetricRms, kExp, kLimitedAttack, Math, N, V>(speedLimit, shaping, chains, from, to);
            break;
        case Path::SymmetricPeak:
            WalkPath<Path::SymmetricPeak, kExp, kLimitedAttack, Math, N, V>(speedLimit, shaping, chains, from, to);
            break;
    }
}

inline Path ChoosePath(int32_t mode, uint8_t tableLawOn) {
    if (mode == 0 || mode == 7) return Path::Peak;
    if (mode == 10) return Path::SymmetricPeak;
    if (static_cast<uint32_t>(mode - 5) <= 1u) return Path::Rms;
    if (mode == 9) return tableLawOn ? Path::SymmetricRms : Path::Rms;
    return Path::Other;
}

// The switches of one run, decided before its first position. Every comparison is false for a
// NaN, so a NaN "Max release speed" keeps the limit and a NaN shaping value adds no shaping; a NaN
// release factor counts as 1.0.
struct RunSwitches {
    Path path;
    bool speedLimit, shaping, hold, unitFactor, gate, drift;
    // Level ceiling: "Limit before compress" of the band record with its limit level in use
    // (never in the forced symmetric mode, which runs no band loop).
    bool ceiling;
    // Output window stage, for the forms without exponential release: the RMS path, and the
    // symmetrical RMS path with a release factor of 1.0, while the ceiling is off; a NaN blend
    // counts as on.
    bool window;
};

// The shaping switch of a run that has no window stage.
inline RunSwitches DecideShapingWithoutWindow(const Compressor2& c, float onset, RunSwitches sw) {
    sw.shaping = c.peakMode > 1.01f || c.peakAttackSpeedup > 0.01f || onset < 1.0f;
    return sw;
}

// Release onset of a run: the band's, or 1.0 when the level step's quiet speed-up set it for this
// slot and channel.
inline float RunOnset(const Compressor2& c, int band, int channel, int parameterBand) {
    return c.channelQuietOverride[band][channel] ? 1.0f : c.releaseBlendFloor[parameterBand];
}

// The release gate works unless the owner or the chain blocks it, when the caller gave its own
// release row, or when a gate level ("Gate freeze" or the band's "Gate level") is set above 0.3
// and the band is not a side band of the dynamic-speed split. The drift needs the gate.
inline RunSwitches DecideSwitches(const Compressor2& c, int band, int parameterBand, float releaseFactor,
                                  bool externalReleaseRow, int channel = 0) {
    // The block's copy of the settings (the analysis step took it whole); the band record's gate
    // from the same copy.
    const Compressor2Settings* set = c.settings ? &c.settingsCopy : nullptr;
    RunSwitches sw{};
    const float maxReleaseSpeed = set ? set->releaseSpeedThreshold : 50.0f;
    sw.speedLimit = !(maxReleaseSpeed >= 49.0f);
    sw.path = ChoosePath(c.loopMode, c.symmetricDetection);
    sw.hold = (sw.path == Path::Rms || sw.path == Path::SymmetricRms) && static_cast<float>(c.rmsSize) > 0.0f;
    sw = DecideShapingWithoutWindow(c, RunOnset(c, band, channel, parameterBand), sw);
    sw.unitFactor = releaseFactor == 1.0f || std::isnan(releaseFactor);
    const bool sideBand = c.gateMiddleBandOnly != 0 && band < c.mainBandCount && band != (c.mainBandCount - 1) / 2;
    const bool gateSet = set && (set->gate_threshold_hard > 0.3f || (set->band && c.bandGate > 0.3f));
    sw.gate = c.gateDisable1 == 0 && c.gateDisable2 == 0 && (externalReleaseRow || (gateSet && !sideBand));
    sw.drift = sw.gate && c.idleDrift != 0;
    sw.ceiling = c.capInhibit == 0 && c.limitBeforeCompress != 0 && c.lookaheadCapable != 0;
    const bool windowPath = sw.path == Path::Rms || (sw.path == Path::SymmetricRms && sw.unitFactor);
    sw.window = windowPath && !sw.ceiling && !(0.0f >= c.windowBlend);
    // The window stage runs none of the shaping terms.
    if (sw.window) sw.shaping = false;
    return sw;
}


// Sets up one run: its switches, constants, rows and start state.
template <bool kExpRelease>
void Prepare(Compressor2& c, const RunArgs& a, Chain& r) {
    const int band = a.band, ch = a.channel, pb = a.parameterBand;
    const Compressor2Settings* set = c.settings ? &c.settingsCopy : nullptr;

    // Run-time switches, decided once.
    RunSwitches sw = DecideSwitches(c, band, pb, a.releaseFactor, a.externalReleaseRow, ch);
    if (kExpRelease && sw.window) {  // no window stage with exponential release
        sw.window = false;
        sw = DecideShapingWithoutWindow(c, RunOnset(c, band, ch, pb), sw);
    }
    const Path path = sw.path;
    const bool speedLimit = sw.speedLimit, shaping = sw.shaping, holdOn = sw.hold, factorIsOne = sw.unitFactor;
    const bool tableLaw = path == Path::SymmetricRms || path == Path::SymmetricPeak;
    // The table-law forms for a factor of 1.0 leave the factor out.
    const float factor = tableLaw && factorIsOne ? 1.0f : a.releaseFactor;

    RunConstants& k = r.k;
    k = RunConstants{};
    k.floor = c.envelopeFloor[pb];
    k.floorSq = c.envelopeFloorPower[pb];
    k.curveScale = c.gainIndexScale[pb];
    k.windowLow = c.holdLow[pb];
    k.windowHigh = c.holdHigh[pb];
    k.gainCap = (set && set->unityGainCeiling) ? 1.0f : k.windowHigh;
    k.feedback = c.feedbackMix;
    // The slot and channel's own factors of the block (set by the level step of that channel).
    k.attackGain = c.attackCoef[pb] * c.attackScale[pb] * c.channelAttackFactor[band][ch];
    k.releaseGain = factor * c.releaseCoef[pb] * c.releaseScale[pb];
    k.upDecay = c.momentumUp[pb];
    k.downDecay = c.momentumDown[pb];
    k.oneMinusUp = 1.0f - k.upDecay;
    k.oneMinusDown = 1.0f - k.downDecay;
    k.overshoot = 1.0f / k.oneMinusDown - 1.0f;
    k.onset = RunOnset(c, band, ch, pb);
    k.oneMinusOnset = 1.0f - k.onset;
    k.errorShrink = c.peakShrink;
    k.stepShrink = c.peakRestore;
    k.ratioOffset = c.attackSlowdownRatio;
    k.smoothing = c.differenceSmoothing[pb];
    k.oneMinusSmoothing = 1.0f - k.smoothing;
    k.errorBoost = c.releaseCompensation;
    k.speedLimit = c.releaseSpeedStep * c.releaseSpeedScale[pb] * c.channelReleaseSpeed[band][ch];
    k.rampStep = c.channelQuietOverride[band][ch] ? 1.0f : c.allowanceRecovery[pb];
    k.exceed = c.releaseSpeedLetThrough;
    k.oilRise = c.releaseOilRiseSpeed;
    k.oilRiseSq = c.releaseOilRiseSpeedSq;
    k.limitDivisorInv = 1.0f / (factor * c.releaseScale[pb]);
    k.distance = set ? set->max_release_speedup : 0.0f;
    k.logRow = c.symmetricChangeTable[pb];
    if (factorIsOne) {
        k.tableFloor = c.symmetricTableFloor[pb];
    } else {
        const float q = c.symmetricFallLimit[pb] / k.releaseGain;
        k.tableFloor = AtLeast(q, k.logRow[0]);
    }
    // Exponential release: the release divisor of the speed limit is divided by q per position;
    // the table law's first bound is the stored one for a factor of 1.0, else entry 0 of the row.
    k.indexSlope = c.curveSlope;
    k.indexOffset = c.curveOffset[pb];
    k.decayRow = c.releaseShapeTable[pb];
    k.limitDivisor = factor * c.releaseScale[pb];
    k.upDivisor = 1.0f - k.upDecay;
    k.firstTableBound = factorIsOne ? c.symmetricTableFloor[pb] : k.logRow[0];
    k.depthLimit = c.symmetricFallLimit[pb];
    // Attack speed limit.
    k.attackCap = c.attackLimitScale[pb] * c.attackSpeedStep;
    k.attackExceed = c.attackSpeedLetThrough;
    k.attackRise = c.attackOilRiseSpeed;
    k.attackRiseSq = c.attackOilRiseSpeedSq;
    k.startSpeedup = c.peakAttackSpeedup;
    k.window = sw.window;
    k.ceiling = sw.ceiling;
    k.levelCap = c.levelCap;
    k.windowBlend = c.windowBlend;
    k.oneMinusWindowBlend = 1.0f - k.windowBlend;
    k.windowRise = c.windowRiseLimit;
    k.windowFall = c.windowFallLimit;
    k.gate = sw.gate;
    k.drift = sw.drift;
    k.gateSmoothing = c.gateSmoothing[pb];
    k.oneMinusGateSmoothing = 1.0f - k.gateSmoothing;
    k.gateStop = c.gateThreshold;
    k.gateSlope = c.gateSlope;
    k.driftTarget = c.idleTarget[pb];
    k.driftMaxMove = c.idleStepLimit;
    k.driftPull = c.idleRate;
    k.driftHoldStep = c.idleWeightRate;
    k.errorByTargetGain = (c.loopFlags & 1u) != 0;
    k.limitByTargetGain = (c.loopFlags & 2u) != 0;
    k.hold = holdOn;
    k.feedbackTable = c.feedbackGainTable;
    k.targetTable = c.gainTable;

    r.owner = &c;
    r.path = path;
    r.speedLimit = speedLimit;
    r.shaping = shaping;
    r.level = a.levelRows + ch * Compressor2::kRow;
    r.releaseRow = a.releaseRow ? a.releaseRow : unitWeightRow;
    r.weights = c.stepScaleRow ? c.stepScaleRow : unitWeightRow;
    r.out = c.gainRows[band] + ch * Compressor2::kRow;
    r.band = band;
    r.channel = ch;
    r.start = a.startPosition;
    r.end = a.endPosition;

    // Start state.
    float* st = r.st;
    float& S = r.S;
    if (a.startPosition == 0) {
        std::memcpy(st, c.committedState[band][ch], sizeof(r.st));
        S = AtLeast(c.committedEnvelope[band][ch], k.floor);
    } else {
        std::memcpy(st, c.runningState[band][ch], sizeof(r.st));
        S = c.runningEnvelope[band][ch];
    }
    if (!(S > -4e27f && S < 4e27f))
        S = AtLeast(4096.0f, k.floor);
    else
        S = AtLeast(S, -3.9e27f);
    S = AtLeast(S, k.floor);  // a continuation level below the floor is raised as well

}

// Hands a chain's record back at the end of a segment that stops at position stop.
inline void CommitSegment(const Chain& r, int stop, bool twoSegments) {
    Compressor2& c = *r.owner;
    const int band = r.band, ch = r.channel, split = c.splitIndex;
    if (stop == 0) return;
    if (stop == split) {
        std::memcpy(c.committedState[band][ch], r.st, sizeof(r.st));
        c.committedEnvelope[band][ch] = r.S;
        // With the gate, the release factor is weighted by the gate's opening at this point.
        c.committedWeight[band][ch] = r.k.gate ? r.releaseRow[split - 1] *
                                                     AtMost(Pos(r.st[5] - r.k.gateStop) * r.k.gateSlope, 1.0f)
                                               : r.releaseRow[split - 1];
        if (!twoSegments) std::memcpy(c.runningState[band][ch], r.st, sizeof(r.st));
    } else {
        std::memcpy(c.runningState[band][ch], r.st, sizeof(r.st));
    }
}

// Whether [p + from, p + to) and [q + from, q + to) share no element.
inline bool Apart(const float* p, const float* q, int from, int to) {
    return from >= to || p + to <= q + from || q + to <= p + from;
}

// Two runs are walked side by side when they take the same step over the same positions with the
// same commit position, keep different records and neither writes a row the other reads or
// writes. They may belong to different compressors (each lane reads its own curve tables).
inline bool Pairable(const Chain& a, const Chain& b) {
    if (a.path != b.path || a.shaping != b.shaping || a.speedLimit != b.speedLimit) return false;
    const RunConstants &p = a.k, &q = b.k;
    if (p.gate != q.gate || p.drift != q.drift || p.window != q.window || p.ceiling != q.ceiling ||
        p.errorByTargetGain != q.errorByTargetGain || p.limitByTargetGain != q.limitByTargetGain || p.hold != q.hold)
        return false;
    if (a.start != b.start || a.end != b.end || a.owner->splitIndex != b.owner->splitIndex) return false;
    if (a.owner == b.owner && a.band == b.band && a.channel == b.channel) return false;
    const int from = a.start, to = a.end;
    for (const Chain* x : {&a, &b}) {
        const Chain& y = x == &a ? b : a;
        if (!Apart(x->out, y.out, from, to) || !Apart(x->out, y.level, from, to) ||
            !Apart(x->out, y.releaseRow, from, to) || !Apart(x->out, y.weights, from, to))
            return false;
    }
    return true;
}

// The most runs walked side by side: eight in the lanes of two SSE registers or of one AVX
// register, two interleaved in the builds that run other arithmetic or take their switches at run
// time.
constexpr int kSideBySide = 8;

// WalkSegment of eight chains in the lanes of one AVX register, for the processors with AVX2
// (avx2_enabled); the only function of band_loop_avx.cpp, which is compiled for them, that the
// rest of the program calls. Every chain computes the same bits as in the SSE lanes.
void WalkSegmentEightWide(bool expRelease, bool limitedAttack, Path path, bool speedLimit, bool shaping,
                          Chain* const* chains, int from, int to);

// Walks N prepared chains of the same step over their positions and hands their records back.
template <bool kExpRelease, bool kLimitedAttack, class Math, bool kRunTimeSwitches, int N>
void WalkChains(Chain* const* chains) {
    const Chain& first = *chains[0];
    auto walk = [&](int from, int to) {
        if constexpr (kRunTimeSwitches) {
            Walk<RunTimeSwitches, Math, N>({first.path, first.speedLimit, first.shaping, kExpRelease, kLimitedAttack},
                                           chains, from, to);
        } else {
            if constexpr (N == 8 && std::is_same_v<Math, ExactMath>) {
                if (avx2_enabled.load(std::memory_order_relaxed)) {
                    WalkSegmentEightWide(kExpRelease, kLimitedAttack, first.path, first.speedLimit, first.shaping,
                                         chains, from, to);
                    return;
                }
            }
            WalkSegment<kExpRelease, kLimitedAttack, Math, N>(first.path, first.speedLimit, first.shaping, chains, from,
                                                              to);
        }
    };
    const int start = first.start, end = first.end, split = first.owner->splitIndex;
    const bool twoSegments = start < split && split < end;
    const int stop = twoSegments ? split : end;
    if (start < stop) walk(start, stop);
    for (int l = 0; l < N; ++l) CommitSegment(*chains[l], stop, twoSegments);
    if (twoSegments) {
        walk(split, end);
        for (int l = 0; l < N; ++l)
            std::memcpy(chains[l]->owner->runningState[chains[l]->band][chains[l]->channel], chains[l]->st,
                        sizeof(chains[l]->st));
    }
    for (int l = 0; l < N; ++l) chains[l]->owner->runningEnvelope[chains[l]->band][chains[l]->channel] = chains[l]->S;
}

template <bool kExpRelease, bool kLimitedAttack, class Math, bool kRunTimeSwitches>
void BandLoop<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches>::Run(Compressor2& c, const RunArgs& a) {
    RunMany(c, &a, 1);
}

template <bool kExpRelease, bool kLimitedAttack, class Math, bool kRunTimeSwitches>
void BandLoop<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches>::RunMany(Compressor2& c, const RunArgs* runs,
                                                                           int count) {
    RunOwned(&c, nullptr, runs, count);
}

template <bool kExpRelease, bool kLimitedAttack, class Math, bool kRunTimeSwitches>
void BandLoop<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches>::RunOwned(Compressor2* one, Compressor2* const* owners,
                                                                            const RunArgs* runs, int count) {
    auto owner = [&](int i) -> Compressor2& { return owners ? *owners[i] : *one; };
    // Up to kSideBySide neighbouring runs that are pairwise pairable are walked together. A
    // run's set-up reads only its own record, which the runs before it in its group do not write;
    // a run that does not fit is set up again as the first of the next group.
    constexpr bool kLanes = std::is_same_v<Math, ExactMath> && !kRunTimeSwitches;
    constexpr int kMost = kLanes ? kSideBySide : 2;
    Chain chains[kSideBySide];
    for (int i = 0; i < count;) {
        Prepare<kExpRelease>(owner(i), runs[i], chains[0]);
        int n = 1;
        while (n < kMost && i + n < count) {
            Prepare<kExpRelease>(owner(i + n), runs[i + n], chains[n]);
            bool fits = true;
            for (int l = 0; l < n; ++l) fits = fits && Pairable(chains[l], chains[n]);
            if (!fits) break;
            ++n;
        }
        // In lanes, a lane without a run of its own repeats the group's last run.
        Chain* group[kSideBySide];
        for (int l = 0; l < kSideBySide; ++l) group[l] = &chains[l < n ? l : n - 1];
        if constexpr (kLanes) {
            if (n > 4) {
                WalkChains<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches, 8>(group);
                i += n;
                continue;
            }
            if (n >= 2) {
                WalkChains<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches, 4>(group);
                i += n;
                continue;
            }
        }
        if (n == 2)
            WalkChains<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches, 2>(group);
        else
            WalkChains<kExpRelease, kLimitedAttack, Math, kRunTimeSwitches, 1>(group);
        i += n;
    }
}

}  // namespace band_loop
