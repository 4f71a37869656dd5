// Auto EQ level path of the Multiband3 block: moves each band's gain towards the band's level
// relative to all bands (the common level removed, the differences scaled by the effect
// strength), within the band's floor and ceiling; a band below its gate pulls its ceiling; the
// abrupt-change protection holds bands that jump. Gain rows here use a quarter scale: 0.25 is
// unity. Chain thread only.
//
// Names: `threshold` of a band's record (BandRecord) is the Part's sp; the record's
// sudden_jump_protection_on, no_symmetry and voice_effect_allbands are "Abrupt change
// protection", "Legacy mode" and the all-bands voice effect.
#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr int kBands = Multiband3::kBands;

// A carried value outside (-4e27, 4e27) or not a number restarts at 1.0; others are raised to
// at least -3.9e27.
float guard(float v) {
    if (!(v > -4e27f && v < 4e27f)) return 1.0f;
    return std::max(v, -3.9e27f);
}

float db_gain(float db) { return std::exp(db * 0.05f * 2.3025851f); }

}  // namespace

void Multiband3::AutoEqLevels(int C) {
    const MultibandSection& s = *settings;
    const int n = std::clamp(bandCount, 0, kBands);
    float* A = autoEqRows[0];
    float* B = autoEqRows[1];
    Compressor2* band0 = compressor2Bands[0];
    if (!A || !B || !band0 || n == 0) return;
    const float rate = sampleRate > 1.0f ? sampleRate : 1.0f;
    const float dt = static_cast<float>(std::max(blockHop, 0)) / rate;
    auto enabled = [&](int b) { return (forceAllBands != 0 || bandEnabled[b] != 0) && compressor2Bands[b]; };
    auto threshold = [&](int b) {
        const Compressor2* c = compressor2Bands[b];
        const float t = c && c->settings && c->settings->band ? c->settings->band->threshold : 1.0f;
        return t > 0.0f ? t : 1.0f;
    };

    // Band limits.
    double total = 0.0;
    for (int b = 0; b < n; ++b)
        for (float v : autoEqBandLevel[b])
            if (v > 0.0f) total += double(v) * v;
    const float T = std::max(static_cast<float>(std::sqrt(total)), 0.001f);
    float hi[kBands], lo[kBands];
    for (int i = 0; i < n; ++i) {
        const float t = s.gateThresholdHardBand[i];
        double own = 0.0;
        for (float v : autoEqBandLevel[i])
            if (v > 0.0f) own += double(v) * v;
        const float l = static_cast<float>(std::sqrt(own)) / T;
        if (t <= 0.016f || l >= t) {
            autoEqGainDb[i] = std::max(autoEqGainDb[i] - dt * s.gateRecoverySpeed[i], 0.0f);
        } else {
            const float q = (t - l) / t;
            float P = 0.0f;
            if (compressor2Bands[i])
                P = std::max(compressor2Bands[i]->bandPeakLevel[0].load(std::memory_order_relaxed),
                             compressor2Bands[i]->bandPeakLevel[1].load(std::memory_order_relaxed));
            const float X = P >= 0.25f ? std::log(4.0f * P) * 8.685889f : 0.0f;
            autoEqGainDb[i] += dt * s.gatePullSpeed[i] * 0.16666667f * q * X;
            autoEqGainDb[i] = std::min(std::max(autoEqGainDb[i], s.maximumLevel[i] - X), s.maximumLevel[i]);
            autoEqGateDepth[i] = std::max(q, autoEqGateDepth[i]);
        }
        const float v = std::max(s.voiceEffect[i], s.voice_effect_allbands);
        hi[i] = 0.25f * db_gain((1.0f - v * speechAmount) * std::max(s.maximumLevel[i] - autoEqGainDb[i], 0.0f));
        lo[i] = 0.25f * db_gain(s.minimumLevel[i]);
    }

    const int shift = band0->decimationShift;
    const int N = std::min(fft_size, kRow);
    const int M = std::min(N >> shift, kRow);
    const int split = std::max(blockFrame - blockOverlap, 0) >> shift;
    double deviation = 0.0;
    float rm = s.ReleaseMultiplier;
    const double base = std::max(1.0 - 0.1 / (rm > 0.0f ? double(rm) : 1e-9), 0.0);
    const float d = static_cast<float>(std::pow(base, 44100.0 / rate));

    for (int c = 0; c < C; ++c) {
        // 1. The sums and the bands' levels for the next block.
        bool first = true;
        for (int i = 0; i < n; ++i) {
            if (!enabled(i)) continue;
            Compressor2* band = compressor2Bands[i];
            const float* g = band->bandGainRow[c];
            const float sp = threshold(i);
            band->coupledInUse[c] = 1;
            for (int k = 0; k < M; ++k) {
                const float inv = sp / g[k];
                const float a = inv * inv;
                const float b4 = 4.0f * g[k] * inv;
                A[k] = first ? a : A[k] + a;
                B[k] = first ? b4 * b4 : B[k] + b4 * b4;
            }
            first = false;
            double sum = 0.0;
            if (band->detectRowsA) {
                const float* y = band->detectRowsA + c * kRow;
                for (int k = 0; k < M; ++k) sum += double(y[k]) * y[k];
            }
            // A band without a gate has no level to keep; its gain recovers at its speed above.
            autoEqBandLevel[i][c] = s.gateThresholdHardBand[i] <= 0.016f ? -1.0f : static_cast<float>(std::sqrt(sum)) / sp;
        }
        if (first) continue;

        // 2. Targets limited to the floor and ceiling; the ratio of target to limited gain.
        for (int i = 0; i < n; ++i) {
            if (!enabled(i)) continue;
            Compressor2* band = compressor2Bands[i];
            if (!band->coupledGainRows) continue;
            const float* g = band->bandGainRow[c];
            float* w = band->coupledGainRows + c * kRow;
            float* r = autoEqRatio[i];
            const float E = s.effectStrength[i];
            for (int k = 0; k < M; ++k) {
                const float u = (std::sqrt(A[k] / B[k]) * g[k] - 0.25f) * E + 0.25f;
                const float lim = std::max(std::min(u, hi[i]), lo[i]);
                w[k] = lim;
                r[k] = u / lim;
            }
            // 3. At the split element: the deviation, and the band loop's envelopes of a band held
            // far from its target do not wind up.
            if (split < M) {
                const float rs = r[split];
                if (rs > 1.0f) deviation += double(rs - 1.0f) * (rs - 1.0f);
                if (!s.no_symmetry) {
                    const double a = std::pow(double(rs), 1.0 / std::max(double(E), 0.01));
                    if (a > 1.1764705)
                        for (int slot = 0; slot < 4; ++slot) band->committedEnvelope[slot][c] *= static_cast<float>(0.85 * a);
                }
            }
        }

        // 4. B from the limited gains; the running protection factors.
        float pf[kBands];
        for (int i = 0; i < n; ++i) pf[i] = guard(protectionFactor[i]);
        first = true;
        for (int i = 0; i < n; ++i) {
            if (!enabled(i) || !compressor2Bands[i]->coupledGainRows) continue;
            const float* g = compressor2Bands[i]->bandGainRow[c];
            const float* w = compressor2Bands[i]->coupledGainRows + c * kRow;
            const float sp = threshold(i);
            for (int k = 0; k < M; ++k) {
                const float v = 4.0f * w[k] * sp / g[k];
                B[k] = first ? v * v : B[k] + v * v;
            }
            first = false;
        }

        const bool abrupt = abruptChangeProtection != 0;
        if (abrupt) {
            // 5. Abrupt-change hold over the bands' second gain rows.
            float h = guard(abruptHold[c]);
            float* abrupt[kBands];
            int abruptCount = 0;
            for (int i = 0; i < n; ++i)
                if (enabled(i) && compressor2Bands[i]->abruptRows) abrupt[abruptCount++] = compressor2Bands[i]->abruptRows + c * kRow;
            for (int k = 0; k < M; ++k) {
                h *= d;
                float m = 1e-6f;
                for (int j = 0; j < abruptCount; ++j) m = std::max(m, abrupt[j][k]);
                h = std::max(h, 1.0f / m);
                for (int j = 0; j < abruptCount; ++j) abrupt[j][k] *= h;
                if (k == split) abruptHold[c] = h;
            }

            // 6. Final gains with the protection factors.
            // The bands' switches, rows and speed factors hold for the whole row: taken once.
            float sumE = 0.0f;
            int on[kBands], rowBands[kBands], onCount = 0, rowCount = 0;
            float speed[kBands];
            float* wRow[kBands];
            const float* heldRow[kBands];
            for (int i = 0; i < n; ++i) {
                if (!enabled(i)) continue;
                sumE += s.effectStrength[i];
                on[onCount++] = i;
                Compressor2* band = compressor2Bands[i];
                if (!band->coupledGainRows) continue;
                wRow[i] = band->coupledGainRows + c * kRow;
                heldRow[i] = band->abruptRows ? band->abruptRows + c * kRow : nullptr;
                speed[i] = std::sqrt(autoEqSpeedRatio[i]);
                rowBands[rowCount++] = i;
            }
            for (int k = 0; k < M; ++k) {
                float sumPE = 0.0f;
                for (int j = 0; j < onCount; ++j) sumPE += pf[on[j]] * s.effectStrength[on[j]];
                const float norm = sumE > 0.0f && sumPE > 0.0f ? sumE / sumPE : 1.0f;
                const float level = std::sqrt(A[k] / B[k]);
                for (int j = 0; j < rowCount; ++j) {
                    const int i = rowBands[j];
                    float* w = wRow[i];
                    const float element = level * w[k];
                    const float E = s.effectStrength[i];
                    const float held = heldRow[i] ? heldRow[i][k] : 1.0f;
                    float x = std::min(held * autoEqRatio[i][k] * speed[i], 1.0f);
                    x = (x - 1.0f) * E + 1.0f;
                    pf[i] = pf[i] <= x ? pf[i] * 0.999975f + x * 2.5e-05f : pf[i] * 0.9999f + x * 0.0001f;
                    x = std::min(x, pf[i]);
                    const float gp = element * norm;
                    w[k] = std::max(x * gp, std::min(gp, 0.25f));
                    if (k == split) {
                        protectionFactor[i] = pf[i];
                        protectionFactorShown[i][c].store(gp != 0.0f ? w[k] / gp : 1.0f, std::memory_order_relaxed);
                    }
                }
            }
        } else {
            for (int i = 0; i < kBands; ++i) {
                protectionFactor[i] = 1.0f;
                protectionFactorShown[i][c].store(1.0f, std::memory_order_relaxed);
            }
            abruptHold[c] = 1.0f;
        }

        // 7. Back to one gain per element.
        for (int i = 0; i < n; ++i) {
            Compressor2* band = compressor2Bands[i];
            if (enabled(i) && band->coupledGainRows && band->decimated) band->FoldBins(band->coupledGainRows + c * kRow, N);
        }
    }

    const float held = autoEqDeviation * static_cast<float>(std::exp(-9.210340397238308 * blockHop / rate));
    const float now = static_cast<float>(std::sqrt(deviation / std::max(C * n, 1)));
    autoEqDeviation = std::max(now, held);
}
