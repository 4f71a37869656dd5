#pragma once
// Definition of the band loop template. Included by band_loop.cpp, which instantiates the
// production forms, and by tests that instantiate it over another arithmetic policy.
// Compile with -ffp-contract=off: the loop's results are meant as separate roundings.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"

namespace band_loop {

// Highest tracked level: its square stays finite.
constexpr float kLevelCeiling = 1e18f;

enum class Path { Peak, Other, Rms, SymmetricRms, SymmetricPeak };

// Values fixed for a run.
struct RunConstants {
    float floor, floorSq, curveScale, windowLow, windowHigh, gainCap, feedback;
    float attackGain, releaseGain, upDecay, downDecay, oneMinusUp, oneMinusDown;
    float onset, oneMinusOnset, errorShrink, stepShrink;
    float ratioOffset, smoothing, oneMinusSmoothing, errorBoost;
    float speedLimit, rampStep, exceed, oilRise, oilRiseSq, limitDivisorInv;
    float distance, tableFloor;
    bool errorByTargetGain, limitByTargetGain, hold;
    const float* logRow;
    const float* feedbackTable;
    const float* targetTable;
};

inline float Interpolate(const float* row, float y) {
    const int k0 = static_cast<int>(y);
    const float kf = static_cast<float>(k0);
    return row[k0] * ((1.0f - y) + kf) + row[k0 + 1] * (y - kf);
}

// The positions [from, to) of one segment; the twelve record words and the level live in st/S.
template <Path kPath, bool kSpeedLimit, bool kShaping, class Math>
void Walk(const RunConstants& k, const float* level, const float* releaseRow, const float* weights,
          float* out, int from, int to, float* st, float& levelInOut) {
    constexpr bool kLinear = kPath == Path::Peak || kPath == Path::Other;
    constexpr bool kSqrtLaw = kPath == Path::Rms;
    constexpr bool kTableLaw = kPath == Path::SymmetricRms || kPath == Path::SymmetricPeak;
    constexpr bool kReset = kPath == Path::Peak || kPath == Path::SymmetricPeak;

    float S = levelInOut;
    float v = st[0];
    float O = st[1], O2 = st[2];
    float A = st[6], G = st[7], E = st[8], TG = st[9], z = st[10];
    for (int i = from; i < to; ++i) {
        const float S2 = S * S;
        const float r = Math::Recip(S);
        const float x = AtMost(AtLeast(k.curveScale * r, 0.0f), 2062.0f);

        // Target.
        float b = level[i] * (1.0f + k.feedback * (A - 1.0f));
        if constexpr (kTableLaw) b = AtLeast(b, k.distance * S);

        // Error.
        float e;
        if constexpr (kLinear) {
            e = b - S;
        } else if constexpr (kTableLaw) {
            e = b * b - S2;
        } else {
            const float b2 = b * b;
            const float rho = Math::SqrtEst(b2 / S2) - k.ratioOffset;
            const float d = AtMost(AtLeast(rho, 1.0f), 10.0f);
            const float e0 = (b2 - S2) / d;
            E = k.smoothing * e0 + k.oneMinusSmoothing * E;
            float n;
            if (e0 == e0 && E == E)
                n = Neg(e0 > E ? e0 : E);
            else
                n = Neg(E);
            const float q = Math::Recip(S2) * n;
            e = (1.0f + k.errorBoost * (q * q)) * Neg(e0) + Pos(e0);
        }
        if constexpr (kShaping) e = e - k.errorShrink * Neg(e);

        // Excess decay.
        if constexpr (kReset) {
            if (e > 0.0f) v = Pos(v);
        }
        float m = k.upDecay * Pos(v) + k.downDecay * Neg(v);

        // Release onset damping.
        if constexpr (kShaping) {
            if (k.onset < 1.0f && e < 0.0f) {
                const float h = (k.oneMinusDown * m) / e;
                if (h >= 0.0f && h < 1.0f) e = e * (h * k.oneMinusOnset + k.onset);
            }
        }
        if (k.errorByTargetGain) e = Pos(e) + Math::SqrtEst(1.0f - TG) * Neg(e);

        // Demand.
        if constexpr (kShaping) m = m - k.errorShrink * Neg(m);
        float g = m + e;
        if constexpr (kShaping) g = g - k.stepShrink * Neg(g);
        const float vA = g;  // no attack speed limit in this form

        // Release speed limit.
        float vR = vA;
        if constexpr (kSpeedLimit) {
            const float drop = (100.0f * (S - b)) / S;
            const float low = drop < z ? drop : z;
            z = AtMost(AtLeast(low, 0.0f) + k.rampStep, 1.0f);
            float F = k.speedLimit;
            if (k.limitByTargetGain) F = F * (1.0f - TG);
            float Lr;
            if constexpr (kLinear)
                Lr = -(F * z * (1.0f + k.exceed * O) * S * k.limitDivisorInv);
            else
                Lr = -(F * z * (1.0f + k.exceed * O) * S2 * k.limitDivisorInv);
            vR = vA < Lr ? Lr : vA;  // a NaN step takes the limit
            const float cut = Pos(vR - g);
            const float top = Pos(-0.01f * g);
            if constexpr (kLinear) {
                const float grown = (1.0f - k.oilRise) * O + k.oilRise * (cut / S);
                O = AtMost(AtLeast(grown, O), top);
            } else {
                const float grown = (1.0f - k.oilRiseSq) * O2 + k.oilRiseSq * (std::sqrt(cut) / S2);
                O2 = AtMost(AtLeast(grown, O2), top * top);
                O = std::sqrt(O2);
            }
        }
        const float u = vR;  // no attack overshoot term in this form

        // Level update.
        const float w = weights[i];
        if constexpr (kLinear) {
            const float D = w * (k.attackGain * Pos(u) + k.releaseGain * releaseRow[i] * Neg(u));
            S = AtMost(AtLeast(S + D, k.floor), kLevelCeiling);
            v = vR;
        } else if constexpr (kSqrtLaw) {
            const float D = w * (k.attackGain * Pos(u) + k.releaseGain * releaseRow[i] * Neg(u));
            if (!(k.hold && e * D < 0.0f)) S = AtMost(std::sqrt(AtLeast(S2 + D, k.floorSq)), kLevelCeiling);
            v = vR;
        } else {
            const float rel = (k.oneMinusUp * Pos(u) + k.oneMinusDown * Neg(u)) / S2;
            const float pos = rel >= -1.0f ? rel + 2.0f : 1.0f;
            const TablePosition tp = LogRatePosition(pos);
            float y = k.logRow[tp.index] * (1.0f - tp.fraction) + k.logRow[tp.index + 1] * tp.fraction;
            y = AtLeast(y, k.tableFloor);
            const float dS = y * S;
            const float D = w * (k.attackGain * Pos(dS) + k.releaseGain * releaseRow[i] * Neg(dS));
            const float before = S;
            if (!(kPath == Path::SymmetricRms && k.hold && e * D < 0.0f)) S = AtMost(AtLeast(S + D, k.floor), kLevelCeiling);
            v = vR * (S / before);
        }

        // Curve lookup from the level at the start of the position, gain window, written gain.
        A = Interpolate(k.feedbackTable, x);
        TG = Interpolate(k.targetTable, x);
        const float zc = k.gainCap * TG;
        G = AtLeast(AtMost(G, zc * k.windowHigh), zc * k.windowLow);
        out[i] = AtMost(k.windowHigh * G, k.gainCap);
    }
    st[0] = v;
    if constexpr (kSpeedLimit) {
        st[1] = O;
        if constexpr (!kLinear) st[2] = O2;
        st[10] = z;
    }
    st[6] = A;
    st[7] = G;
    if constexpr (kSqrtLaw) st[8] = E;
    st[9] = TG;
    levelInOut = S;
}


template <Path kPath, class Math>
void WalkPath(bool speedLimit, bool shaping, const RunConstants& k, const float* level, const float* rel,
              const float* w, float* out, int from, int to, float* st, float& S) {
    if (speedLimit) {
        if (shaping)
            Walk<kPath, true, true, Math>(k, level, rel, w, out, from, to, st, S);
        else
            Walk<kPath, true, false, Math>(k, level, rel, w, out, from, to, st, S);
    } else {
        if (shaping)
            Walk<kPath, false, true, Math>(k, level, rel, w, out, from, to, st, S);
        else
            Walk<kPath, false, false, Math>(k, level, rel, w, out, from, to, st, S);
    }
}

template <class Math>
void WalkSegment(Path path, bool speedLimit, bool shaping, const RunConstants& k, const float* level,
                 const float* rel, const float* w, float* out, int from, int to, float* st, float& S) {
    switch (path) {
        case Path::Peak: WalkPath<Path::Peak, Math>(speedLimit, shaping, k, level, rel, w, out, from, to, st, S); break;
        case Path::Other: WalkPath<Path::Other, Math>(speedLimit, shaping, k, level, rel, w, out, from, to, st, S); break;
        case Path::Rms: WalkPath<Path::Rms, Math>(speedLimit, shaping, k, level, rel, w, out, from, to, st, S); break;
        case Path::SymmetricRms:
            WalkPath<Path::SymmetricRms, Math>(speedLimit, shaping, k, level, rel, w, out, from, to, st, S);
            break;
        case Path::SymmetricPeak:
            WalkPath<Path::SymmetricPeak, Math>(speedLimit, shaping, k, level, rel, w, out, from, to, st, S);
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

template <bool kExpRelease, bool kLimitedAttack, class Math>
void BandLoop<kExpRelease, kLimitedAttack, Math>::Run(Compressor2& c, const RunArgs& a) {
    static_assert(!kExpRelease && !kLimitedAttack, "only the form without exponential release and attack limit is built");
    const int band = a.band, ch = a.channel, pb = a.parameterBand;
    const Compressor2Settings* set = c.settings;

    // Run-time switches, decided once.
    const float maxReleaseSpeed = set ? set->releaseSpeedThreshold : 50.0f;
    const bool speedLimit = !(maxReleaseSpeed >= 49.0f);
    const Path path = ChoosePath(c.loopMode, c.symmetricDetection);
    const bool tableLaw = path == Path::SymmetricRms || path == Path::SymmetricPeak;
    const bool factorIsOne = !(a.releaseFactor != 1.0f);  // NaN counts as 1.0
    // The table-law forms for a factor of 1.0 leave the factor out.
    const float factor = tableLaw && factorIsOne ? 1.0f : a.releaseFactor;
    const bool holdOn = (path == Path::Rms || path == Path::SymmetricRms) && static_cast<float>(c.rmsSize) > 0.0f;
    const bool shaping = c.peakMode > 1.01f || c.peakAttackSpeedup > 0.01f || c.releaseBlendFloor[pb] < 1.0f;

    RunConstants k{};
    k.floor = c.envelopeFloor[pb];
    k.floorSq = c.envelopeFloorPower[pb];
    k.curveScale = c.gainIndexScale[pb];
    k.windowLow = c.holdLow[pb];
    k.windowHigh = c.holdHigh[pb];
    k.gainCap = (set && set->unityGainCeiling) ? 1.0f : k.windowHigh;
    k.feedback = c.feedbackMix;
    k.attackGain = c.attackCoef[pb] * c.attackScale[pb];
    k.releaseGain = factor * c.releaseCoef[pb] * c.releaseScale[pb];
    k.upDecay = c.momentumUp[pb];
    k.downDecay = c.momentumDown[pb];
    k.oneMinusUp = 1.0f - k.upDecay;
    k.oneMinusDown = 1.0f - k.downDecay;
    k.onset = c.releaseBlendFloor[pb];
    k.oneMinusOnset = 1.0f - k.onset;
    k.errorShrink = c.peakShrink;
    k.stepShrink = c.peakRestore;
    k.ratioOffset = c.attackSlowdownRatio;
    k.smoothing = c.differenceSmoothing[pb];
    k.oneMinusSmoothing = 1.0f - k.smoothing;
    k.errorBoost = c.releaseCompensation;
    k.speedLimit = c.releaseSpeedStep * c.releaseSpeedScale[pb];
    k.rampStep = c.allowanceRecovery[pb];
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
    k.errorByTargetGain = (c.loopFlags & 1u) != 0;
    k.limitByTargetGain = (c.loopFlags & 2u) != 0;
    k.hold = holdOn;
    k.feedbackTable = c.feedbackGainTable;
    k.targetTable = c.gainTable;

    const float* level = a.levelRows + ch * Compressor2::kRow;
    const float* rel = a.releaseRow ? a.releaseRow : unitWeightRow;
    const float* w = c.stepScaleRow ? c.stepScaleRow : unitWeightRow;
    float* out = c.gainRows[band] + ch * Compressor2::kRow;

    // Start state.
    const int start = a.startPosition, end = a.endPosition, split = c.splitIndex;
    float st[12];
    float S;
    if (start == 0) {
        std::memcpy(st, c.committedState[band][ch], sizeof(st));
        S = AtLeast(c.committedEnvelope[band][ch], k.floor);
    } else {
        std::memcpy(st, c.runningState[band][ch], sizeof(st));
        S = c.runningEnvelope[band][ch];
    }
    if (!(S > -4e27f && S < 4e27f))
        S = AtLeast(4096.0f, k.floor);
    else
        S = AtLeast(S, -3.9e27f);
    S = AtLeast(S, k.floor);  // a continuation level below the floor is raised as well

    // Walk and write back.
    const bool twoSegments = start < split && split < end;
    const int stop = twoSegments ? split : end;
    if (start < stop) WalkSegment<Math>(path, speedLimit, shaping, k, level, rel, w, out, start, stop, st, S);
    if (stop != 0) {
        if (stop == split) {
            std::memcpy(c.committedState[band][ch], st, sizeof(st));
            c.committedEnvelope[band][ch] = S;
            c.committedWeight[band][ch] = rel[split - 1];
            if (!twoSegments) std::memcpy(c.runningState[band][ch], st, sizeof(st));
        } else {
            std::memcpy(c.runningState[band][ch], st, sizeof(st));
        }
    }
    if (twoSegments) {
        WalkSegment<Math>(path, speedLimit, shaping, k, level, rel, w, out, split, end, st, S);
        std::memcpy(c.runningState[band][ch], st, sizeof(st));
    }
    c.runningEnvelope[band][ch] = S;
}

}  // namespace band_loop
