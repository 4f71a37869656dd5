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

// The sums of squares of m elements of count rows, each in double and in element order: four
// rows side by side, so that the four sums' dependent additions overlap (each sum is the one
// its row gives alone).
void sums_of_squares(const float* const* rows, int count, int m, double* out) {
    for (int j = 0; j < count; j += 4) {
        const int last = count - 1;
        const float* r0 = rows[j];
        const float* r1 = rows[std::min(j + 1, last)];
        const float* r2 = rows[std::min(j + 2, last)];
        const float* r3 = rows[std::min(j + 3, last)];
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int k = 0; k < m; ++k) {
            s0 += double(r0[k]) * r0[k];
            s1 += double(r1[k]) * r1[k];
            s2 += double(r2[k]) * r2[k];
            s3 += double(r3[k]) * r3[k];
        }
        const double s[4] = {s0, s1, s2, s3};
        for (int l = 0; l < 4 && j + l < count; ++l) out[j + l] = s[l];
    }
}

// Elements of the final-gain stage taken at a time (its work rows live on the stack).
constexpr int kTile = 64;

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
        const float* levelRows[kBands];
        int levelBands[kBands];
        double levelSums[kBands] = {};
        int levelCount = 0;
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
            levelBands[levelCount] = i;
            levelRows[levelCount++] = band->detectRowsA ? band->detectRowsA + c * kRow : nullptr;
        }
        if (first) continue;
        // The bands' levels: the sums of the bands with detection rows side by side.
        {
            const float* rows[kBands];
            int rowOf[kBands], count = 0;
            for (int j = 0; j < levelCount; ++j)
                if (levelRows[j]) {
                    rows[count] = levelRows[j];
                    rowOf[count++] = j;
                }
            double sums[kBands];
            sums_of_squares(rows, count, M, sums);
            for (int j = 0; j < count; ++j) levelSums[rowOf[j]] = sums[j];
        }
        for (int j = 0; j < levelCount; ++j) {
            const int i = levelBands[j];
            // A band without a gate has no level to keep; its gain recovers at its speed above.
            autoEqBandLevel[i][c] =
                s.gateThresholdHardBand[i] <= 0.016f ? -1.0f : static_cast<float>(std::sqrt(levelSums[j])) / threshold(i);
        }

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
            float strength[kBands];
            for (int j = 0; j < onCount; ++j) strength[j] = s.effectStrength[on[j]];
            // The protection factors' recurrence alone is carried from element to element: each
            // element's factor sum, level and gains follow from the factors before it, a tile of
            // elements at a time, with the same operations in the same order as element by element.
            for (int k0 = 0; k0 < M; k0 += kTile) {
                const int T = std::min(kTile, M - k0);
                // Each band's factor before each element (bands without a gain row keep theirs),
                // and its limited gain factor.
                float before[kBands][kTile];
                float limited[kBands][kTile];
                for (int j = 0; j < rowCount; ++j) {
                    const int i = rowBands[j];
                    const float E = s.effectStrength[i];
                    const float* ratio = autoEqRatio[i] + k0;
                    const float* heldAt = heldRow[i] ? heldRow[i] + k0 : nullptr;
                    float* x = limited[j];
                    for (int t = 0; t < T; ++t) {
                        const float held = heldAt ? heldAt[t] : 1.0f;
                        const float y = std::min(held * ratio[t] * speed[i], 1.0f);
                        x[t] = (y - 1.0f) * E + 1.0f;
                    }
                }
                float pr[kBands];
                for (int j = 0; j < rowCount; ++j) pr[j] = pf[rowBands[j]];
                for (int t = 0; t < T; ++t) {
                    for (int j = 0; j < rowCount; ++j) {
                        const float p = pr[j];
                        const float x = limited[j][t];
                        before[j][t] = p;
                        pr[j] = p <= x ? p * 0.999975f + x * 2.5e-05f : p * 0.9999f + x * 0.0001f;
                        limited[j][t] = std::min(x, pr[j]);
                    }
                    if (k0 + t == split)
                        for (int j = 0; j < rowCount; ++j) protectionFactor[rowBands[j]] = pr[j];
                }
                for (int j = 0; j < rowCount; ++j) pf[rowBands[j]] = pr[j];
                // The factor sum of each element, band by band in order; its normaliser and level.
                float sumPE[kTile];
                for (int t = 0; t < T; ++t) sumPE[t] = 0.0f;
                for (int j = 0, r = 0; j < onCount; ++j) {
                    if (r < rowCount && rowBands[r] == on[j]) {
                        const float* p = before[r++];
                        for (int t = 0; t < T; ++t) sumPE[t] += p[t] * strength[j];
                    } else {
                        const float p = pf[on[j]];
                        for (int t = 0; t < T; ++t) sumPE[t] += p * strength[j];
                    }
                }
                float norm[kTile], level[kTile];
                for (int t = 0; t < T; ++t) {
                    norm[t] = sumE > 0.0f && sumPE[t] > 0.0f ? sumE / sumPE[t] : 1.0f;
                    level[t] = std::sqrt(A[k0 + t] / B[k0 + t]);
                }
                for (int j = 0; j < rowCount; ++j) {
                    const int i = rowBands[j];
                    float* w = wRow[i] + k0;
                    const float* x = limited[j];
                    const bool atSplit = split >= k0 && split < k0 + T;
                    const float wSplit = atSplit ? w[split - k0] : 0.0f;
                    for (int t = 0; t < T; ++t) {
                        const float gp = level[t] * w[t] * norm[t];
                        w[t] = std::max(x[t] * gp, std::min(gp, 0.25f));
                    }
                    if (atSplit) {
                        const int t = split - k0;
                        const float gp = level[t] * wSplit * norm[t];
                        protectionFactorShown[i][c].store(gp != 0.0f ? w[t] / gp : 1.0f, std::memory_order_relaxed);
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
