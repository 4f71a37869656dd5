// The reference gain kernel: every switch is tested where it acts, sample by sample.
#include "gain_kernel_reference.h"

#include <algorithm>
#include <cmath>

#include "dsp/multiband/multiband_section.h"
#include "platform/vecmath.h"

namespace {

// Computes one channel's compressor gain for a block and either scales the samples by it or leaves
// it in a gain row. Level envelopes are built first, then an optional fast gain with its blend
// weight, then the main gain, which feeds the peak limiter. All of these share the channel's
// running state in Compressor, cleaned on entry and saved at the hop boundary rather than at the
// block's end. With lookahead on, a last stage smooths or limits the finished row.
float rcp(float v) { return rcp_estimate(v); }

// NaN fails both comparisons, so it becomes unity like any out-of-range gain; the lower bound
// keeps later reciprocals of the gain finite.
float sane_gain(float g) {
    if (g >= 1e-11f && g < 100000.0f) return g;
    return 1.0f;
}

float sane(float v, float rest) {
    if (v > -4e27f && v < 4e27f) return v;
    return rest;
}

float clamp_position(float k, float top) {
    // Written as a negated test so that NaN also becomes 0 before the cast to int.
    if (!(k >= 0.0f)) k = 0.0f;
    if (k > top) k = top;
    return k;
}

float lerp(const float* T, float k) {
    k = clamp_position(k, 639.0f);
    int j = int(k);
    // Position 639 uses j = 638 with f = 1, so the read of T[j + 1] stays within 640 entries.
    if (j > 638) j = 638;
    const float f = k - float(j);
    return T[j] + f * (T[j + 1] - T[j]);
}

}  // namespace

// rowOnly matters only with lookahead on: the tail then leaves its result in the gain or level
// rows and does not touch samples. Without lookahead the samples are scaled in the main loop
// whatever rowOnly says.
void reference_gain_kernel(Compressor& cp, const GainKernelSwitches& sw, int c, uint8_t rowOnly,
                           const GainKernelArgs& args) {
    if (c < 0 || c > 1 || !cp.settings || !cp.settings->band || !cp.samples || !cp.levelRows || !cp.auxRows ||
        !cp.envelopeRows)
        return;
    const BandDynamicsSettings& st = *cp.settings;
    const BandRecord& prm = *st.band;
    const bool tableRelease = sw.release != KernelRelease::Continuous;
    const bool continuousRelease = sw.release != KernelRelease::Table;
    const bool dynamic = sw.dynamicRelease && tableRelease;

    int n = cp.fft_size;
    if (n > 4096) n = 4096;
    // State is carried over from just before sample hop, since the overlapped samples belong to
    // the next block too. With n = 4096 and an overlap of 1024, samples 0 to 3071 shape the saved
    // state.
    int hop = n - cp.overlapLength;
    if (hop < 0) hop = 0;
    if (hop > n) hop = n < 0 ? 0 : n;
    const int row = c * Compressor::kRow;
    float* samples = cp.samples + row;
    const float* levels = cp.levelRows + row;
    float* aheadLevels = cp.auxRows + row;
    float* peakLevels = cp.envelopeRows + row;
    float* auxRow = cp.binGainRow[c];
    float* gainRow = cp.gainRow[c];

    const float kneeLow = args.kneeLow, kneeHigh = args.kneeHigh, threshold = args.threshold;
    auto curve = [&](float x) -> float {
        if (x >= kneeHigh) {
            // Position is 128 * threshold / x, so threshold 1000 and x = 4000 give about entry 32.
            // The clamp allows j = 128, so entry 129 must exist.
            const float k = clamp_position(rcp(x) * (128.0f * threshold), 128.99998f);
            const int j = int(k);
            return cp.ratioPowTable[j] * ((1.0f - k) + float(j)) + cp.ratioPowTable[j + 1] * (k - float(j));
        } else if (x > kneeLow) {
            const float k = clamp_position(128.0f * x * rcp(kneeHigh), 127.99999f);
            const int j = int(k) & 127;
            return cp.kneeTable[j] * ((1.0f - k) + float(j)) + cp.kneeTable[j + 1] * (k - float(j));
        }
        return cp.ratioPowTable[128];
    };
    const float feedback = prm.feedback;
    // Blends between unity and g: feedback 0 gives 1, feedback 1 gives g, and 0.5 with g = 0.5
    // gives 0.75.
    auto F = [&](float g) { return (g - 1.0f) * feedback + 1.0f; };

    // Step 1.
    float H = sane_gain(cp.runningGain[c]);
    float G = sane_gain(cp.runningGain2[c]);
    float Gprev = 1.0f;
    // Must be read before the next statement overwrites it: Gprev is the fast gain from the start
    // of the previous call, so the drop is measured across a block.
    if (sw.fastAttack) Gprev = sane_gain(cp.previousGain[c]);
    cp.previousGain[c] = G;
    float t = sane(cp.attackProgress[c], 1.0f);
    float u = sane(cp.releaseAccumulator[c], 0.0f);
    float I = sane(cp.limiterGain[c], 1.0f);
    const bool fresh = cp.firstBlock[c] != 0;

    int lookN = 0;
    if (sw.lookahead) {
        // Converts to whole samples with rounding: 48000 and 5 give 240. Anything under one
        // sample, or NaN, leaves lookN at 0.
        const float v = 0.001f * cp.sample_rate * st.lookahead + 0.5f;
        if (v >= 1.0f) lookN = v > 8192.0f ? 8192 : int(v);
    }
    const bool rowSmoothing = st.releaseSwitch != 0;
    bool meterHere = true;
    // Here BinGain produces the output, so this function neither consumes the restart flag nor
    // writes the meter.
    if (sw.lookahead && lookN != 0 && !rowOnly) meterHere = false;
    float meterValue = cp.limiterGainMin[c].load();
    bool restart = false;
    if (meterHere) restart = cp.read[c].exchange(0) != 0;
    // Keeps the lowest limiter gain. A restart replaces the value once and then resumes the
    // minimum, while on a first block every sample replaces it.
    auto meter = [&](float lim) {
        if (fresh || restart) {
            meterValue = std::min(lim, 1.0f);
            restart = false;
        } else {
            meterValue = std::min(meterValue, lim);
        }
    };

    // Steps 2 and 3.
    if (n > 0) {
        // The exponent makes decay independent of sample rate: 0.01 at 88200 gives a of about
        // 0.995, so two samples decay as much as one at 44100.
        const float a = std::pow(1.0f - st.limiter_attack_distortion, 44100.0f / std::max(cp.sample_rate, 1.0f));
        float e = 0.0f;
        // Running backwards makes the envelope rise ahead of a coming peak. With e = 100, a level
        // of 50 and a = 0.99, the next value is 99.5.
        for (int i = n - 1; i >= 0; --i) {
            e = e - std::max(e - levels[i], 0.0f) * (1.0f - a);
            e = std::max(e, levels[i]);
            aheadLevels[i] = e;
            peakLevels[i] = std::max(levels[i], peakLevels[i]);
        }
        // e is deliberately carried on from sample 0 of the backward pass; this pass adds the
        // decay that follows each peak.
        for (int i = 0; i < n; ++i) {
            e = e - std::max(e - levels[i], 0.0f) * (1.0f - a);
            e = std::max(e, levels[i]);
            peakLevels[i] = std::max(peakLevels[i], e);
        }
    }

    // The table release step of gain X toward target.
    auto releaseStep = [&](float& X, float target, float ramp, float& sum, float rawPeak, const float* table,
                           float linear) {
        if (X < target) {
            // The gate is applied squared, so a peak at half the gate level releases at a quarter
            // of the speed.
            const float p = std::min(args.gateInverse * rawPeak, 1.0f);
            float s;
            if (!dynamic) {
                // Entry 64 means X is already at target; a target twice X reads entry 128.
                const float k = rcp(X) * (64.0f * target);
                const float r = lerp(table, k);
                s = ((ramp * (1.0f + st.up_travel_factor * sum)) * (p * p)) * r;
            } else {
                // With dynamicToUnity at 0 the position is 64 * target / X, and at 1 it is 64 / X,
                // so distance is measured to unity instead of to target.
                const float m = (1.0f - cp.dynamicToUnity) * rcp(target) + cp.dynamicToUnity;
                const float k = (rcp(m) * rcp(X)) * 64.0f;
                const float r = lerp(table, k);
                s = ramp * ((((r * ((1.0f + st.up_travel_factor * sum) * cp.dynamicRise)) * p) * p) +
                            (1.0f - cp.dynamicRise) * linear);
            }
            // sum grows over an uninterrupted release and scales later steps through
            // up_travel_factor; an attack sets it back to zero.
            sum = sum + s;
            X = std::min(X * (1.0f + s), target);
        }
    };

    const float Q = prm.clip / std::max(cp.makeupGain, 0.01f);
    // Recovers, then caps by the level ahead, then applies a floor from the peak envelope. The
    // floor comes last and wins: with Q = 1000 and peak * A = 4000 the result is never below about
    // 0.25.
    auto limiter = [&](float lim, float A, int i) {
        lim = std::min(lim * cp.limiterRecovery, 1.0f);
        lim = std::min(lim, Q * rcp(std::max(aheadLevels[i] * A, 1.0f)));
        lim = std::max(lim, Q * rcp(std::max(peakLevels[i] * A, Q)));
        return lim;
    };

    // Step 4: fast attack.
    if (sw.fastAttack) {
        const float H0 = H;
        float t2 = sane(cp.fastAttackGain[c], 1.0f);
        float u2 = sane(cp.fastReleaseLevel[c], 0.0f);
        float w = sane(cp.fastAttackLevel[c], 0.0f);
        for (int i = 0; i < n; ++i) {
            // Saved before sample hop is processed, so the next block can process the overlap
            // again from the same state.
            if (i == hop) {
                cp.runningGain2[c] = G;
                cp.fastAttackGain[c] = t2;
                cp.fastAttackLevel[c] = w;
                cp.fastReleaseLevel[c] = u2;
            }
            const float L = std::max(levels[i], 1.0f);
            const float P = std::max(peakLevels[i], 1.0f);
            float y = L, yp = P;
            if (sw.detection == KernelDetection::Gain) {
                y = (feedback * G) * L;
                yp = (feedback * G) * P;
            } else if (sw.detection == KernelDetection::Mixed) {
                y = L * F(G);
                yp = P * F(G);
            }
            const float g = curve(y);
            if (g < G) {
                G = G * lerp(cp.attackTable2, rcp(g) * (64.0f * G));
                // Restarts the release ramp, which then climbs by holdRate per sample up to 1, so
                // release fades in after each attack.
                t2 = args.holdRate;
                u2 = 0.0f;
            } else {
                if (tableRelease) releaseStep(G, curve(yp), t2, u2, peakLevels[i], cp.releaseTable2, args.fastReleaseStep);
                t2 = t2 + args.holdRate;
            }
            if (continuousRelease) G = std::min(G * (1.0f + cp.continuousReleaseStep2), 1.0f);
            // Measures how far the fast gain fell since the previous block; z from 1 to 1.5 maps
            // to m from 0 to 1, so 1.25 gives 0.5.
            const float z = Gprev * rcp(st.fast_enable_minimum_drop * G);
            float m;
            if (z < 1.0f)
                m = 0.0f;
            else if (z <= 1.5f)
                m = 2.0f * (z - 1.0f);
            else
                m = 1.0f;
            w = std::max(w, m);
            // The weight is held until this ceiling pulls it down: it reaches zero once G has
            // recovered to the main gain at block start, and allows 1 when G is half of it.
            w = std::min(w, H0 * rcp(G) - 1.0f);
            w = std::max(w, 0.0f);
            auxRow[i] = w >= 0.1f ? (w - 0.1f) * 1.1111112f : 0.0f;
            gainRow[i] = G;
            t2 = std::min(t2, 1.0f);
        }
        if (hop == n) {
            cp.runningGain2[c] = G;
            cp.fastAttackGain[c] = t2;
            cp.fastAttackLevel[c] = w;
            cp.fastReleaseLevel[c] = u2;
        }
        const int e = n - cp.overlapLength / 100 - 1;
        if (e >= 1) {
            float v = auxRow[e];
            // Spreads each weight backwards with slow decay, so the blend begins before the drop
            // that caused it. Entries after e keep their own values.
            for (int k = e - 1; k >= 0; --k) {
                v = std::max(v * 0.9996f, auxRow[k]);
                auxRow[k] = v;
            }
        }
    }

    // Steps 5 to 7.
    float lastA = 1.0f;
    // Runs once for n >= 0: inside the loop before sample hop, or after it when hop equals n.
    // lastA is therefore the gain of sample hop - 1.
    auto bookkeeping = [&] {
        cp.runningGain[c] = H;
        cp.kernelGain[c] = H;
        cp.segmentGain[c] = hop > 0 ? lastA : 1.0f;
        cp.attackProgress[c] = t;
        cp.limiterGain[c] = I;
        cp.releaseAccumulator[c] = u;
        cp.CountGain(c, H);
    };
    for (int i = 0; i < n; ++i) {
        if (i == hop) bookkeeping();
        const float L = std::max(levels[i], 1.0f);
        float x;
        switch (sw.detection) {
            case KernelDetection::Gain: x = L * H; break;
            case KernelDetection::Level: x = L; break;
            default: x = L * F(H); break;
        }
        const float z = L * H;
        // The cap variants scale by min(z, Q) / z, differing in what they scale and in
        // multiplication order. Keep the grouping: rcp is an estimate and float products round, so
        // z * rcp(z) cannot be cancelled.
        switch (sw.attackCap) {
            case AttackCap::None: break;
            case AttackCap::MixedLeft: x = ((F(H) * std::min(z, Q)) * L) * rcp(z); break;
            case AttackCap::CapFirst: x = (std::min(z, Q) * z) * rcp(z); break;
            case AttackCap::RcpFirst: x = (z * rcp(z)) * std::min(z, Q); break;
            case AttackCap::Template:
                if (sw.detection == KernelDetection::Mixed)
                    x = (std::min(z, Q) * F(H)) * (rcp(z) * L);
                else
                    x = std::min(z, Q) * (rcp(z) * x);
                break;
        }
        const float h = curve(x);
        if (h < H) {
            H = H * lerp(cp.attackTable, rcp(h) * (64.0f * H));
            t = args.holdRate;
            u = 0.0f;
        } else {
            if (tableRelease) {
                const float P = std::max(peakLevels[i], 1.0f);
                float xp = P;
                if (sw.detection == KernelDetection::Gain) xp = P * H;
                if (sw.detection == KernelDetection::Mixed) xp = P * F(H);
                releaseStep(H, curve(xp), t, u, peakLevels[i], cp.releaseTable, args.releaseStep);
            }
            t = t + args.holdRate;
        }
        if (continuousRelease) H = std::min(H * (1.0f + cp.continuousReleaseStep), 1.0f);
        float A = H;
        if (sw.fastAttack)
            A = std::min(((gainRow[i] * auxRow[i]) * st.fast_attack_ratio) + ((1.0f - auxRow[i]) * H), H);
        if (i < hop) lastA = A;
        if (!sw.lookahead) {
            I = limiter(I, A, i);
            meter(I);
            samples[i] = samples[i] * args.outputFactor * (A * I);
        } else if (lookN == 0) {
            I = limiter(I, A, i);
            meter(I);
            // Reuses the row that held the fast gain, which is safe only because A has already
            // read this entry; auxRow is reused the same way below.
            gainRow[i] = A * I;
        } else {
            auxRow[i] = A;
        }
        t = std::min(t, 1.0f);
    }
    if (hop == n) bookkeeping();

    // The lookahead tail.
    if (sw.lookahead) {
        if (rowOnly == 0) {
            if (lookN != 0) {
                cp.BinGain(c, lookN, args.outputFactor);
            } else if (rowSmoothing && n > 0) {
                float v = gainRow[n - 1];
                // The backward pass limits how steeply gain falls into a dip and the forward pass
                // how steeply it rises after, at most 0.75 percent per sample.
                for (int k = n - 1; k >= 0; --k) gainRow[k] = v = std::min(v * 1.0075f, gainRow[k]);
                for (int k = 0; k < n; ++k) {
                    v = std::min(v * 1.0075f, gainRow[k]);
                    samples[k] = samples[k] * args.outputFactor * v;
                }
            } else if (!rowSmoothing) {
                for (int k = 0; k < n; ++k) samples[k] = samples[k] * args.outputFactor * gainRow[k];
            }
        } else if (lookN > 0) {
            float lim = sane(cp.limiterGain[c], 1.0f);
            for (int i = 0; i < n; ++i) {
                if (i == hop) cp.limiterGain[c] = lim;
                int ahead = i + lookN;
                if (ahead > n - 1) ahead = n - 1;
                // Takes the lower of two entries, now and lookN later, not the minimum of the span
                // between; near the end the later index stays at n - 1.
                const float g = std::min(auxRow[i], auxRow[ahead]);
                lim = limiter(lim, g, i);
                meter(lim);
                gainRow[i] = g * lim;
            }
            if (hop == n) cp.limiterGain[c] = lim;
        } else if (rowSmoothing && n > 0) {
            float v = gainRow[n - 1];
            for (int k = n - 1; k >= 0; --k) gainRow[k] = v = std::min(v * 1.0075f, gainRow[k]);
            for (int k = 0; k < n; ++k) gainRow[k] = v = std::min(v * 1.0075f, gainRow[k]);
        }
    }
    if (meterHere) cp.limiterGainMin[c] = meterValue;
    cp.firstBlock[c] = 0;
}
