// Compressor2 symmetric pre-pass: in the forced symmetric mode (capInhibit) band slot 0's gain
// row comes from a two-stage level follower instead of the band loops. Stage 0 follows the
// floor over the level, stage 1 the floor over the gained level, and the output gain follows
// stage 1; the state lives in floats 10 to 15 and 18 to 40 of band slot 0's records.
//
// Names. The record's tail holds the pre-pass values in their order: tailValues1 = noise fall,
// noise rise, noise rise maximum, headroom; tailWord1 = peak-mode byte (low) and rows-B source
// byte (high); tailSwitch2 = square weight; tailValues2 = fall exponent, follow ratio, range low,
// range high; tailValue3 = quiet boost; tailPair = fall knee, fall scale; tailWord2 (low byte) =
// odd stages; tailValues4[3] = decay; tailSwitches = quadratic follow, RMS level. Quiet levels
// sdp_threshold_end / sdp_threshold, quiet switch allow_SPEEDUP, idle target gate_target_level,
// stop level threshold_stop.
#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor2.h"

namespace {

// Rows of all channels lie one after another, so channel ch starts at ch * kStride.
constexpr int kStride = Compressor2::kRow;

// The first test is negated so that NaN, which fails every comparison, also takes the fallback.
// Infinities take it too, and a value just above -4e27 is raised to -3.9e27.
inline float Guard(float v, float fallback) {
    if (!(v > -4e27f) || v >= 4e27f) return fallback;
    return std::max(v, -3.9e27f);
}
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Handles elements s to e - 1 of one channel. A block may be cut into several calls, but they must
// run in rising order, because each call with s above 0 continues from the running state the one
// before it left. The level rows are decimated while W is at full rate, hence its shifted index.
void Compressor2::SymmetricPrePass(const float* levelRows, int ch, const float* W, int s, int e) {
    const Compressor2Settings& cs = settingsCopy;
    float* G0row = gainRows[0] + ch * kStride;
    const float* xr = levelRows + ch * kStride;
    const float* rowB = detectRowsB ? detectRowsB + ch * kStride : xr;

    // State, guarded.
    float st[kStateFloats];
    // A call from element 0 resumes from the state saved at splitIndex, not from the end of the
    // last row, so elements past the split leave no trace in the next block.
    const float* src = s == 0 ? committedState[0][ch] : runningState[0][ch];
    for (int i = 0; i < kStateFloats; ++i) st[i] = src[i];
    // A broken value is replaced on its own, so one NaN does not reset the whole state. Gains and
    // averages restart at 1, the steadiness, excursion and headroom values at 0.
    auto take = [&](int i, float d) { st[i] = Guard(st[i], d); };
    for (int i : {10, 11, 12, 13, 14, 15, 34, 35, 36, 37}) take(i, 1.0f);
    for (int i = 18; i <= 32; ++i) take(i, 1.0f);
    for (int i : {33, 38, 39, 40}) take(i, 0.0f);
    float A = st[10], U = st[11], Gs0 = st[12], G1 = st[13], g = st[14], F = st[15];
    float m[5], sq[5], p[5];
    for (int k = 0; k < 5; ++k) {
        m[k] = st[18 + k];
        sq[k] = st[23 + k];
        p[k] = st[28 + k];
    }
    float S = st[33], M = st[35], t1 = st[36], t2 = st[37], X = st[38], Xs = st[39], H = st[40];

    // Per-call constants.
    const float s16 = static_cast<float>(decimationFactor) * 0.0625f;
    const float h = holdHigh[0], T = envelopeFloor[0];
    static constexpr float kC[5] = {-0.0010004875f, -0.0004000868f, -0.00019999358f, -0.00010002159f,
                                    -5.0009548e-05f};
    float a[5], b[5], w[4];
    // With s16 = 1 the factors a[k] are about 0.999, 0.9996, 0.9998, 0.9999 and 0.99995, fastest
    // average first.
    for (int k = 0; k < 5; ++k) {
        a[k] = std::exp(kC[k] * s16);
        b[k] = 1.0f - a[k];
    }
    // The faster averages weigh more: with s16 = 1 the weights are about 4.6, 2.2, 1.4 and 1.
    for (int k = 0; k < 3; ++k) w[k] = 4.0f * (b[k] - b[3]) / b[0] + 1.0f;
    w[3] = 1.0f;
    const float aUp = std::exp(0.00099954696f * s16), aT = std::exp(-0.010050327f * s16);
    const float aX = std::exp(-2.9981586e-05f * s16);
    const float steadyStep = static_cast<float>(decimationFactor) * 1.5625e-6f;
    const float dF = 1.0f - std::pow(1.0f - 0.0001f * cs.tailValues4[3], s16);
    // Caps the slope where h is so close to 1 that the division would blow up. An h of 1.25 gives
    // 4.
    const float kH = h < 1.00001f ? 100000.0f : 1.0f / (h - 1.0f);
    const float bF = symmetricFallBoost;
    const float gate = bandGate;
    float gLo, gHi;
    // A gate of 512 with a hard threshold of 0 opens from 0 to 0.015625 of T. At 0.3 or below, the
    // far negative lower bound makes the ramp come out at about 1 or more for any level, so only W
    // still weighs it.
    if (gate > 0.3f) {
        gLo = cs.gate_threshold_hard / 32768.0f;
        gHi = std::max(gate / 32768.0f, gLo + 0.00001f);
    } else {
        gLo = -10000.0f;
        gHi = std::max(gate / 32768.0f, -10000.0f);
    }
    const float rangeLow = cs.tailValues2[2], rangeHigh = cs.tailValues2[3];
    float rLo, rHi;
    // A range high of 0 or less opens this ramp by the same means.
    if (rangeHigh > 0.0f) {
        rLo = rangeLow;
        rHi = std::max(rangeHigh, rLo + 0.00001f);
    } else {
        rLo = -10000.0f;
        rHi = std::max(rangeHigh, -10000.0f);
    }
    // The added 0.00001 keeps the divisor of the quiet ramp above zero even when the two levels
    // are equal or reversed.
    const float qLo = cs.sdp_threshold_end, qHi = std::max(qLo + 0.00001f, cs.sdp_threshold);
    const float Qb = cs.allow_SPEEDUP ? cs.tailValue3 : 1.0f;
    const float Lstop = cs.threshold_stop < 130072.0f ? cs.threshold_stop * 7.68805e-06f : 0.0f;
    const bool peakByte = (cs.tailWord1 & 0xff) != 0;
    const float P = peakByte ? 20.0f : 1.4142f, cP = peakByte ? 0.5f : 0.4f;
    const bool rmsLevel = cs.tailSwitches[1] != 0, quadratic = cs.tailSwitches[0] != 0;
    const float noiseFall = cs.tailValues1[0], noiseRise = cs.tailValues1[1], noiseRiseMax = cs.tailValues1[2];
    const float headroom = cs.tailValues1[3];
    const float fallExp = cs.tailValues2[0], followRatio = cs.tailValues2[1];
    const float fallKnee = cs.tailPair[0];
    const float fallRate = symmetricFallRate[0], riseRate = symmetricRiseRate[0];
    const float nl = 1.0f - cs.nonlinearRelease;
    const float idleTargetLevel = cs.gate_target_level;
    // Leaves room for the entry j + 1 that the interpolation reads.
    const int tableTop = kGainTable - 2;

    for (int i = s; i < e; ++i) {
        const float x = xr[i];
        const float G1prev = G1, gprev = g;
        // 1. Smoothers, deviations and the noisiness.
        float mPrev[5];
        for (int k = 0; k < 5; ++k) {
            mPrev[k] = m[k];
            m[k] = a[k] * m[k] + b[k] * x;
            sq[k] = a[k] * sq[k] + b[k] * x * x;
        }
        float n = 0.0f;
        for (int k = 0; k < 5; ++k) {
            const float level = rmsLevel ? std::sqrt(sq[k]) : m[k];
            float d = x - level;
            if (k < 4) {
                const float rho = (mPrev[k] + 1e-5f) / (mPrev[k + 1] + 1e-5f);
                // While a faster average stands above the next slower one, the level is climbing,
                // and the upward deviation is capped so that a steep climb does not count as
                // noise. A rho of 3 caps it at 4 * m[k].
                if (rho > 1.01f && d > 0.0f) d = std::min(d, m[k] * 8.0f / (rho - 1.0f));
            }
            p[k] = a[k] * p[k] + b[k] * d * d;
            if (k < 4) {
                float Nk = rmsLevel ? sq[k] : m[k] * m[k];
                if (Nk <= 1.0f) Nk = 1.0f;
                const float v = w[k] * p[k] / Nk;
                // Taking the minimum means a signal counts as noisy only if all four time scales
                // show it. The fifth average only serves as the slower partner in rho.
                n = k == 0 ? v : std::min(n, v);
            }
        }
        // 2. Steadiness.
        S = std::min((std::min(m[0], m[3]) + 1.0f) / (std::max(m[0], m[3]) + 1.0f), S + steadyStep);
        if (S * S <= 0.2f) n *= 5.0f * S * S;
        if (i == 0) symmetricSteadiness[ch] = 1.0f - n;
        // 3. Targets.
        const float r0 = T / std::max(0.0625f * T, x);
        const float xB = symmetricRowsBLevel ? rowB[i] : x;
        // Stage 1 aims at the level after the current output correction, and the bound T keeps its
        // target at 1 or below.
        const float r1 = T / std::max(xB * gprev / G1prev, T);
        // 4. Trackers.
        M = std::max(0.999f * M, G1prev);
        t1 = std::min(t1 * aUp, r1 / M);
        t2 = (1.0f - aT) * t1 + aT * t2;
        // t1 drops at once with the target but t2 lags, so a sudden tenfold level jump shows as X
        // near 10. X then decays slowly, and Xs gives the usual size to compare it with.
        X = std::max(t2 * M / r1, a[3] * X);
        Xs = (1.0f - aX) * X + aX * Xs;
        // 5. Excursion.
        const float ex = 8.0f / X <= 1.0f ? (1.0f - 8.0f / X) * 0.0625f : 0.0f;
        float lambda = 1.0f, kappa = kH, mu = 1.0f;
        // Below twice the usual excursion all three factors stay neutral. With X = 16 and Xs = 4,
        // ex is 0.03125 and K 1.0625, which lifts lambda to about 1.03.
        if (X / Xs >= 2.0f) {
            const float K = (X / Xs - 2.0f) * ex + 1.0f;
            lambda = std::sqrt(2.0f - 1.0f / K);
            kappa = K * kH;
            mu = r1 / G1prev <= 1.0f ? (1.0f - 1.0f / K) * (1.0f - r1 / G1prev) + 1.0f : 1.0f;
        }
        // 6. Ramps.
        const float l = F * x / T;
        const float vg = std::max((x / T - gLo) / (gHi - gLo), 0.0f) * W[i << decimationShift];
        const float vr = (l - rLo) / (rHi - rLo);
        const float q = Clamp01(std::min(vr, vg));
        // Qf is 1 for quiet levels and 0 for loud ones. With a ramp from 0.25 to 0.5 and a boost
        // of 2.5, a level of 0.375 gives Qf = 0.5 and sigma = 1.75.
        const float Qf = 1.0f - Clamp01((l - qLo) / (qHi - qLo));
        const float sigma = (Qb - 1.0f) * Qf + 1.0f;
        const float vs = releaseScale[0] * sigma, vf = 10.0f * vs;
        // 7. Noise terms.
        const float Dn = noiseFall * n * n + 1.0f;
        const float R = std::max(std::min(noiseRise * n * n, noiseRiseMax) + 1.0f, lambda);
        // 8. Output weights.
        const float omegaR = std::max((std::min((G1prev / gprev - 1.0f) * kH, 1.0f) + 1.0f) * 0.5f, 0.0f);
        const float z = kappa * (gprev / G1prev - 1.0f);
        const float omegaF = z > 1.0f ? 1.0f : std::max((z + 1.0f) * 0.5f, 0.0f);
        // 9. Stage 0.
        if (Gs0 > r0) {
            // The fall speeds up with the distance to the target: with an exponent of 2, a gain
            // four times too high falls at 4 * fallRate. As phi is capped at 1, one step at most
            // halves the gain when Dn is 1.
            float phi = fallRate * std::pow(0.5f * Gs0 / r0, fallExp);
            if (fallKnee < 1024.0f && Gs0 / r0 > fallKnee) phi *= bF;
            Gs0 = Gs0 / (Dn * std::min(phi, 1.0f) + 1.0f);
        } else {
            // Once noise or an excursion lifts R above 1, the release no longer waits for the gate
            // weight q.
            float delta = R > 1.0f ? R * vf : q * vf * R;
            if (loopFlags != 0) delta *= 1.0f - G1prev;
            Gs0 = std::min(std::min(Gs0 + delta * std::pow(Gs0, nl), r0), 16.0f);
            if (idleDrift) {
                const float lim = idleStepLimit * F;
                F += U * std::clamp(idleRate * (1.0f - Clamp01(vg)) * (idleTargetLevel - F), -lim, lim);
            }
        }
        // 10. Stage 1.
        float C1 = (H + 1.0f) * r1;
        float wOut;
        bool rise = G1 <= C1;
        if (!rise) {
            // Each fall restarts the build-up of the rise speed.
            A = 0.0f;
            const float pi = std::pow(0.5f * G1 / r1, fallExp);
            float phi = mu * fallRate * pi;
            if (fallKnee < 1024.0f) {
                if (symmetricOddStages && !symmetricRowsBLevel) {
                    const float y = std::max(gprev * rowB[i] / G1, T) / T * G1;
                    // Dividing by pi takes out the power already in phi, so the speed follows y
                    // instead of G1 / r1.
                    if (y > fallKnee) phi *= bF * std::pow(0.5f * y, fallExp) / pi;
                } else if (G1 / r1 > fallKnee) {
                    phi *= bF;
                }
            }
            const float Gn = G1 / (Dn * std::min(phi, 1.0f) + 1.0f);
            const float u = Gn / C1;
            float f = std::max(headroom * headroom - u, 0.0f) * 0.44052863f / u;
            // The factor dips to 0.82 at cP and is back to 1 at a distance of 0.36, so f has no
            // step at the edge.
            if (std::fabs(f - cP) <= 0.36f) f *= std::fabs(f - cP) * 0.5f + 0.82f;
            const float f0 = (u - 1.0f) * P <= 1.0f ? fallRate * (1.0f - (u - 1.0f) * P) : 0.0f;
            // During a fall H can grow but not shrink, except for the cap at headroom - 1. A
            // headroom of 1.2589 lets the gain stay up to 25.89 percent above r1.
            H = std::min(std::max(std::min(H + std::max((G1 - Gn) / Gn, f0), f), H), headroom - 1.0f);
            G1 = std::max(Gn, Lstop);
            wOut = omegaF;
            // The fall has practically arrived, so the ceiling is renewed with the new H and the
            // rise step runs in this same element.
            if (C1 > 0.99f * Gn) {
                C1 = (H + 1.0f) * r1 * 1.01f;
                rise = true;
            }
        } else {
            wOut = omegaR;
        }
        if (rise) {
            float v = (F / G1) * (F / G1);
            A = std::min(A + riseRate * v, 1.0f);
            v = v * R * A;
            // Only the first unit of v is gated, which joins both cases at v = 1. With v = 3 the
            // step is 2 * vs for a closed gate and 3 * vs for an open one.
            float delta = v > 1.0f ? (v + q - 1.0f) * vs : q * vs * v;
            if (loopFlags != 0) delta *= 1.0f - G1;
            const float Gn = std::min(G1 + delta * std::pow(G1, nl), std::min(C1, 1.0f));
            // Rising uses up the slack: a rise of 2 percent takes about 0.02 off H, so the ceiling
            // sinks back to r1.
            H = std::max(H - (Gn - G1) / Gn, 0.0f);
            G1 = Gn;
            wOut = omegaR;
            if (idleDrift) {
                const float lim = idleStepLimit * G1;
                G1 += U * std::clamp(idleRate * (1.0f - Clamp01(vg)) * (idleTargetLevel - G1), -lim, lim);
                // The drift weight builds up while the gate ramp is not fully open and returns to
                // 0 once it is. Stage 0 has already run, so it sees the new weight one element
                // later.
                U = vg < 0.99f ? std::min(U + (1.0f - vg) * idleWeightRate, 1.0f) : 0.0f;
            }
        }
        // 11. Output gain through the static curve.
        if (cs.tailSwitch2) wOut = std::fabs(wOut) * wOut;
        // The output makes the same relative move as stage 1, scaled by the weight: a 10 percent
        // rise at weight 0.5 lifts g by 5 percent. The clamp then holds it within a factor h of
        // G1, which needs h to be at least 1.
        g = gprev + (G1 - G1prev) * (gprev / G1prev) * wOut;
        g = std::clamp(g, G1 / h, G1 * h);
        const float pos = std::clamp(g * symmetricTableScale, 0.0f, static_cast<float>(tableTop));
        const int j = static_cast<int>(pos);
        const float fr = pos - static_cast<float>(j);
        G0row[i] = (1.0f - fr) * feedbackGainTable[j] + fr * feedbackGainTable[j + 1];
        // 12. Commit at the split element (F before its follow step) and the meters.
        auto store = [&](float* dst) {
            dst[10] = A;
            dst[11] = U;
            dst[12] = Gs0;
            dst[13] = G1;
            dst[14] = g;
            dst[15] = F;
            for (int k = 0; k < 5; ++k) {
                dst[18 + k] = m[k];
                dst[23 + k] = sq[k];
                dst[28 + k] = p[k];
            }
            dst[33] = S;
            dst[34] = st[34];
            dst[35] = M;
            dst[36] = t1;
            dst[37] = t2;
            dst[38] = X;
            dst[39] = Xs;
            dst[40] = H;
        };
        if (i == splitIndex) {
            store(committedState[0][ch]);
            // A set read flag drops the old extreme, so each meter covers the time since it was
            // last read. The minimum tracked is that of the gate weight q.
            const float oldMin = minGainRead[ch].exchange(0, std::memory_order_relaxed)
                                     ? 1.0f
                                     : minGainSinceRead[ch].load(std::memory_order_relaxed);
            minGainSinceRead[ch].store(std::min(q, oldMin), std::memory_order_relaxed);
            const float oldMax = maxLevelRead[ch].exchange(0, std::memory_order_relaxed)
                                     ? 0.0f
                                     : maxQuietSinceRead[ch].load(std::memory_order_relaxed);
            maxQuietSinceRead[ch].store(std::max(Qf, oldMax), std::memory_order_relaxed);
        }
        // 13. Follow gain.
        const float vv = std::pow(std::min(F / (followRatio * Gs0), 1.0f), 2.0f) * dF * q;
        // Averaging reciprocals favours the lower gain. With vv = 0.5, Gs0 = 1 and F = 0.5 the
        // result is about 0.63 in quadratic mode and 0.67 otherwise.
        F = quadratic ? 1.0f / std::sqrt(vv / (Gs0 * Gs0) + (1.0f - vv) / (F * F)) : 1.0f / (vv / Gs0 + (1.0f - vv) / F);
        F = std::max(F, Lstop);
        if (i + 1 == e) store(runningState[0][ch]);
    }
    // An empty range never reaches the store in the loop, so the guarded state is handed on here
    // for the next call to continue from.
    if (s >= e) {
        float* dst = runningState[0][ch];
        for (int i = 10; i < 41; ++i)
            if (i != 16 && i != 17) dst[i] = st[i];
    }
}
