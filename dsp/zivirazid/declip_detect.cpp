// Clip detection of one zivirazid channel block: phase search, level histograms, thresholds,
// candidate runs, run shapes and peak envelopes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/declip.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "platform/fft_table.h"
#include "platform/fft.h"

namespace {

struct Search {
    Declip1Ch* ch;
    const float* spectrum;
    float* work;
    // Evaluates and records one phase; returns its score s+ - s-.
    float Try(float phase) {
        float plus = 0.0f, minus = 0.0f;
        ch->RotatedExtremes(spectrum, work, &plus, &minus, phase);
        if (ch->phaseCount < kDeclipMaxPhases) ch->phases[ch->phaseCount++] = {phase, plus, minus};
        return plus - minus;
    }
    const DeclipPhaseTry* Best() const {
        const DeclipPhaseTry* best = nullptr;
        for (int i = 0; i < ch->phaseCount; ++i)
            if (!best || ch->phases[i].plus - ch->phases[i].minus < best->plus - best->minus) best = &ch->phases[i];
        return best;
    }
};

// The phase with the best side score (lowest s+, or highest s-) among the strict local extremes of
// the tried phases sorted by value; false when no tried phase is one.
bool side_extreme(DeclipPhaseTry* sorted, int count, bool plusSide, float* phase) {
    bool found = false;
    float bestValue = 0.0f;
    for (int i = 1; i + 1 < count; ++i) {
        const float v = plusSide ? sorted[i].plus : -sorted[i].minus;
        const float a = plusSide ? sorted[i - 1].plus : -sorted[i - 1].minus;
        const float b = plusSide ? sorted[i + 1].plus : -sorted[i + 1].minus;
        if (v < a && v < b && (!found || v < bestValue)) {
            found = true;
            bestValue = v;
            *phase = sorted[i].phase;
        }
    }
    return found;
}

// Phase search and smoothing of the phase in use (step 2).
void search_phase(Declip1Ch* ch, const float* spectrum) {
    const float tau = ch->phaseStepLimit;
    const float k = float(ch->n - ch->smoothLength) * 2.4414062e-6f * tau;
    ch->phase = ch->phase * (1.0f - k) + k * ch->phaseDefault;
    ch->phase = std::clamp(ch->phase, -3.9e27f, 3.9e27f);
    ch->phaseCount = 0;
    ch->searchAccepted = false;
    if (!ch->phaseSearch) {
        ch->phase = ch->phaseDefault;
        ch->searchAccepted = true;
        return;
    }
    Search s{ch, spectrum, ch->work};
    const float lo = ch->phaseLow, hi = ch->phaseHigh;
    const float centre = 0.5f * (lo + hi);
    const float width = 0.5f * (hi - lo);
    s.Try(centre);
    float d = centre;
    if (width >= 1.0f / 720.0f) {
        const int levels = std::min(int(std::floor(std::log2(720.0 * width))), 28);
        float t = width;
        for (int level = 0; level < levels; ++level, t *= 0.5f) {
            s.Try(d - t);
            s.Try(d + t);
            d = s.Best()->phase;
        }
    }
    const float below = s.Try(d - 0.25f);
    const float above = s.Try(d + 0.25f);
    // The search result is the best phase of the level search (its quarter-turn neighbours are
    // the two phases just tried).
    float eScore = 0.0f, ePlus = 0.0f, eMinus = 0.0f;
    for (int i = 0; i < ch->phaseCount; ++i)
        if (ch->phases[i].phase == d) {
            ePlus = ch->phases[i].plus;
            eMinus = ch->phases[i].minus;
            eScore = ePlus - eMinus;
            break;
        }
    DeclipPhaseTry sorted[kDeclipMaxPhases];
    const int count = ch->phaseCount;
    std::copy(ch->phases, ch->phases + count, sorted);
    std::sort(sorted, sorted + count, [](const DeclipPhaseTry& a, const DeclipPhaseTry& b) { return a.phase < b.phase; });
    float plusPhase = d, minusPhase = d;
    const bool plusClear = side_extreme(sorted, count, true, &plusPhase);
    const bool minusClear = side_extreme(sorted, count, false, &minusPhase);
    const float theta = ch->minThreshold;
    const bool accepted = below > 1.1f * eScore && above > 1.1f * eScore && (ePlus >= theta || eMinus <= -theta) &&
                          d > lo && d < hi && (!plusClear || std::fabs(plusPhase - d) <= 0.03f) &&
                          (!minusClear || std::fabs(minusPhase - d) <= 0.03f);
    if (!accepted) return;
    ch->searchAccepted = true;
    if (ch->firstBlock) {
        ch->phase = d;
        return;
    }
    const float a = ch->phase;
    const float target = std::clamp(d, a - tau, a + tau);
    const float excess = 0.5f * (((below + 1.0f) / (eScore + 1.0f) - 1.0f) + ((above + 1.0f) / (eScore + 1.0f) - 1.0f));
    const float omega = std::min(1.0f, excess);
    ch->phase = a * (1.0f - omega) + target * omega;
}

// Level at which more than limit samples are passed, counting up from the lowest bin (negative
// side) or down from the highest (positive side).
float percentile_low(const int32_t* bins, double limit) {
    double passed = 0.0;
    int b = 0;
    for (; b < kDeclipLongBins - 1; ++b) {
        passed += bins[b];
        if (passed > limit) break;
    }
    return float((640 - b) * 64);
}
float percentile_high(const int32_t* bins, double limit) {
    double passed = 0.0;
    int b = kDeclipLongBins - 1;
    for (; b > 0; --b) {
        passed += bins[b];
        if (passed > limit) break;
    }
    return float((b - 640) * 64);
}

// Peak hold forward, then backward over the forward result; sign 1 for maxima, -1 for minima.
void peak_envelope(const float* x, float* env, int n, float sign, float g1, float floorf_, float r) {
    float held = sign * x[0], factor = g1;
    for (int k = 0; k < n; ++k) {
        held *= factor;
        const float v = sign * x[k];
        if (v > held) {
            held = v;
            factor = floorf_;
        } else {
            factor = std::min(factor + r, g1);
        }
        env[k] = held;
    }
    held = env[n - 1];
    factor = g1;
    for (int k = n - 1; k >= 0; --k) {
        held *= factor;
        if (env[k] > held) {
            held = env[k];
            factor = floorf_;
        } else {
            factor = std::min(factor + r, g1);
        }
        env[k] = sign * held;
    }
}

// Run shape of one run (step 10) on values v (the block, negated for bottom runs): samples that
// lie below the run's straight top line and below t2 are untagged.
void shape_run(Declip1Ch* ch, const float* v, float sign, int start, int N, float t2) {
    const int h = N / 2;
    float m1 = -3.4e38f, m2 = -32768.0f;
    int k1 = 0, k2 = 0;
    for (int i = 0; i < h; ++i)
        if (sign * v[start + i] > m1) m1 = sign * v[start + i], k1 = i;
    float delta, s;
    if (N - h > 0) {
        m2 = -3.4e38f;
        for (int i = h; i < N; ++i)
            if (sign * v[start + i] > m2) m2 = sign * v[start + i], k2 = i - h;
        delta = float(h + k2 - k1);
        s = (m2 - m1) / delta;
    } else {
        delta = float(h - k1);
        m2 = -32768.0f;
        s = (-32768.0f - m1) / delta;
    }
    const float a = (N <= 12 ? float(N) / 12.0f : 1.0f) * std::min(8.0f * delta / float(N), 1.0f) * s;
    const float base = std::max(m1 + s * float(h - k1), m2 - float(k2) * s) - ch->runShapeMargin * std::fabs(std::max(m1, m2)) -
                       float(h) * a;
    for (int i = 0; i < N; ++i) {
        const float x = sign * v[start + i];
        if (x < float(i) * a + base && x < t2) ch->tags[start + i] = kDeclipNotClipped;
    }
}

// Clip level of a 640-bin level histogram of bin width a (clip_histogram_level's refined level).
// A spike that does not stand out of the counts around it, its residue below 8 counts or below
// half its bin's count (as the random ups and downs of the counts of unclipped audio do), is no
// clipping: the histogram's top level is returned then, as for a histogram without a spike.
float spike_level(Declip1Ch* ch, const int32_t* h, float a) {
    float edge = 0.0f, refined = 0.0f;
    clip_histogram_level(h, ch->residue, a, &edge, &refined);
    int e = 0;
    for (int i = 1; i < kDeclipHistogramBins; ++i)
        if (ch->residue[i] > ch->residue[e]) e = i;
    if (ch->residue[e] < 8 || 2 * ch->residue[e] < h[e]) return a * float(kDeclipHistogramBins - 1);
    return refined;
}

}  // namespace

void declip_detect_clipping(Declip1Ch* ch, const float* input, float level) {
    const int n = ch->n;
    if (n < kDeclipFrame || n > kDeclipMaxLength) return;
    const FftSpec* setup = fft_specs[ch->order - 1];
    int32_t* tags = ch->tags;
    if (!setup) {
        // Without the transform nothing can be judged: no sample is tagged.
        std::memset(tags, 0, sizeof(int32_t) * size_t(n));
        return;
    }
    float* v = ch->rotated;

    // 1. Spectrum of the block.
    std::memset(ch->histPositive, 0, sizeof ch->histPositive);
    std::memset(ch->histNegative, 0, sizeof ch->histNegative);
    float* X = ch->spectrum;
    std::memcpy(X, input, sizeof(float) * size_t(n));
    fft_forward_inplace(setup, X, nullptr);

    // 2. Phase in use.
    search_phase(ch, X);
    ch->firstBlock = false;

    // 3. Rotated block.
    {
        float plus = 0.0f, minus = 0.0f;
        ch->RotatedExtremes(X, ch->work, &plus, &minus, ch->phase);
        std::memcpy(v, ch->work, sizeof(float) * size_t(n));
    }

    // 4. Block histograms.
    const int resolution = level < 8192.0f ? 16 : level < 16384.0f ? 32 : 64;
    const float scale = 1.0f / float(resolution);
    // A value beyond the last bin counts in it; only values within the bins are made integers (a
    // huge value or a NaN has no integer), and a NaN counts in bin 0 of both.
    constexpr int kTop = kDeclipHistogramBins - 1;
    for (int k = 32; k <= n - 33; ++k) {
        const float x = v[k] * scale;
        const int q = x >= float(kTop) ? kTop : x <= -float(kTop) ? -kTop : x == x ? int(x) : 0;
        ch->histPositive[std::max(q, 0)] += 1;
        ch->histNegative[std::max(-q, 0)] += 1;
    }

    // 5. Long-term histogram.
    const int H = std::clamp(ch->historyBlocks, 1, kDeclipMaxHistoryBlocks);
    if (ch->ringIndex >= H) ch->ringIndex = 0;
    int32_t* slot = ch->longRing[ch->ringIndex];
    if (ch->ringFull)
        for (int b = 0; b < kDeclipLongBins; ++b) ch->longSum[b] -= slot[b];
    std::memset(slot, 0, sizeof(int32_t) * kDeclipLongBins);
    for (int k = 32; k <= n - 33; ++k) {
        const float x = v[k];
        int b;
        if (!(x > -41024.0f)) {
            b = 0;  // also NaN
        } else if (x >= 40960.0f) {
            b = kDeclipLongBins - 1;
        } else {
            b = int(x) / 64 + 640;
        }
        slot[b] += 1;
        ch->longSum[b] += 1;
    }
    if (++ch->ringIndex >= H) {
        ch->ringIndex = 0;
        ch->ringFull = true;
    }

    // 6. Percentile levels.
    const double longLimit = double(n - 64) * H * ch->percentLong / 100.0;
    const double frameLimit = 40.96 * ch->percentFrame;
    const float longNeg = percentile_low(ch->longSum, longLimit);
    const float longPos = percentile_high(ch->longSum, longLimit);
    const float blockNeg = percentile_low(slot, frameLimit);
    const float blockPos = percentile_high(slot, frameLimit);

    // 7. Thresholds.
    const float theta = ch->minThreshold;
    const float alphas[3] = {ch->alpha1, ch->alpha2, ch->alpha3};
    const float sideLevel[2] = {std::max(longPos, blockPos) - 2.0f, std::max(longNeg, blockNeg) - 2.0f};
    for (int side = 0; side < 2; ++side)
        for (int t = 0; t < 3; ++t) ch->thresholds[side][t] = std::max(alphas[t] * sideLevel[side], theta - 1.0f);

    // 8. Clip levels.
    // Without a spike the finder gives its top level (639 bins), so that nothing is tagged.
    float blockLevel[2] = {0.0f, 0.0f}, longLevel[2] = {0.0f, 0.0f};
    blockLevel[0] = spike_level(ch, ch->histPositive, float(resolution));
    blockLevel[1] = spike_level(ch, ch->histNegative, float(resolution));
    const int mode = ch->levelSourceMode;
    const bool needLong = !(mode == 1 && !ch->combineMaximum && !ch->combineMinimum);
    if (needLong) {
        // The positive side from the middle bin up, the negative side from it down.
        int32_t side[kDeclipHistogramBins];
        for (int j = 0; j < kDeclipHistogramBins; ++j) side[j] = ch->longSum[640 + j];
        longLevel[0] = spike_level(ch, side, 64.0f);
        for (int j = 0; j < kDeclipHistogramBins; ++j) side[j] = ch->longSum[640 - j];
        longLevel[1] = spike_level(ch, side, 64.0f);
    }
    float clip[2];
    for (int s = 0; s < 2; ++s) {
        switch (mode) {
            case 1: clip[s] = blockLevel[s]; break;
            case 2: clip[s] = longLevel[s]; break;
            case 3: clip[s] = std::min(blockLevel[s], longLevel[s]); break;
            case 4: clip[s] = std::max(blockLevel[s], ch->levelSourceFactor * longLevel[s]); break;
            default: clip[s] = 0.0f; break;
        }
    }
    if (ch->symmetricLevels) clip[0] = clip[1] = std::max(clip[0], clip[1]);
    ch->clipLevelPositive = clip[0];
    ch->clipLevelNegative = clip[1];
    if (ch->combineMaximum) {
        ch->thresholds[0][1] = std::max(ch->thresholds[0][1], clip[0]);
        ch->thresholds[1][1] = std::max(ch->thresholds[1][1], clip[1]);
    }
    const float T1p = ch->thresholds[0][0], T2p = ch->thresholds[0][1], T3p = ch->thresholds[0][2];
    const float T1n = ch->thresholds[1][0], T2n = ch->thresholds[1][1], T3n = ch->thresholds[1][2];

    // 9. Candidate runs, with the gaps that stay beyond the threshold between two tagged samples.
    int lastTop = -1, lastBottom = -1;
    for (int k = 0; k < n; ++k) {
        const float x = v[k];
        tags[k] = kDeclipNotClipped;
        if (x >= T3p && x >= clip[0]) {
            tags[k] = kDeclipClippedTop;
            if (lastTop >= 0 && lastTop < k - 1) {
                bool beyond = true;
                for (int j = lastTop + 1; j < k && beyond; ++j) beyond = v[j] >= T3p;
                if (beyond)
                    for (int j = lastTop + 1; j < k; ++j) tags[j] = kDeclipClippedTop;
            }
            lastTop = k;
        } else if (x <= -T3n && x <= -clip[1]) {
            tags[k] = kDeclipClippedBottom;
            if (lastBottom >= 0 && lastBottom < k - 1) {
                bool beyond = true;
                for (int j = lastBottom + 1; j < k && beyond; ++j) beyond = v[j] <= -T3n;
                if (beyond)
                    for (int j = lastBottom + 1; j < k; ++j) tags[j] = kDeclipClippedBottom;
            }
            lastBottom = k;
        }
    }

    // 10. Run shapes, neighbour test, final thresholds and lower bounds.
    for (int k = 0; k < n;) {
        const int32_t tag = tags[k];
        if (tag == kDeclipNotClipped) {
            ++k;
            continue;
        }
        int e = k;
        while (e < n && tags[e] == tag) ++e;
        if (e - k >= 2) {
            if (tag == kDeclipClippedTop)
                shape_run(ch, v, 1.0f, k, e - k, T2p);
            else
                shape_run(ch, v, -1.0f, k, e - k, T2n);  // mirrored: -x below T2-
        }
        k = e;
    }
    if (ch->neighbourTest) {
        const float f = 1.0f + ch->neighbourEpsilon;
        // Decided on the tags as they stand, then applied.
        uint8_t drop[kDeclipMaxLength];
        for (int k = 0; k < n; ++k) {
            drop[k] = 0;
            if (tags[k] == kDeclipNotClipped) continue;
            const float sign = tags[k] == kDeclipClippedTop ? 1.0f : -1.0f;
            const float lim = sign * v[k] * f;
            bool before = false, after = false;
            for (int j = std::max(0, k - 10); j < k && !before; ++j) before = sign * v[j] > lim;
            for (int j = k; j < std::min(n, k + 10) && !after; ++j) after = sign * v[j] > lim;
            drop[k] = uint8_t(before && after);
        }
        for (int k = 0; k < n; ++k)
            if (drop[k]) tags[k] = kDeclipNotClipped;
    }
    // The final thresholds tag only at or beyond the clip level: a level histogram without a
    // clipping spike gives its top level, so that the loudest samples of clean audio stay kept.
    if (ch->searchAccepted) {
        for (int k = 0; k < n; ++k) {
            if (v[k] >= T1p && v[k] >= clip[0]) tags[k] = kDeclipClippedTop;
            else if (v[k] <= -T1n && v[k] <= -clip[1]) tags[k] = kDeclipClippedBottom;
        }
    }
    if (ch->combineMinimum) {
        for (int k = 0; k < n; ++k) {
            if (tags[k] == kDeclipClippedTop && v[k] > 0.0f && v[k] < clip[0]) tags[k] = kDeclipNotClipped;
            if (tags[k] == kDeclipClippedBottom && v[k] < 0.0f && v[k] > -clip[1]) tags[k] = kDeclipNotClipped;
        }
    }

    // 11. Peak envelopes.
    const float fs = ch->sampleRate;
    const float g1 = float(std::pow(2.0, -double(ch->decayFast) / 6.0 * 1000.0 / fs));
    const float g2 = float(std::pow(2.0, -double(ch->decaySlow) / 6.0 * 1000.0 / fs));
    const float denominator = ch->recoveryMs < 1e-7f ? 1e-10f * fs : fs * ch->recoveryMs / 1000.0f;
    const float r = (g1 - g2) / denominator;
    const float floorFactor = std::min(g2 + r, g1);
    peak_envelope(v, ch->envelopeUpper, n, 1.0f, g1, floorFactor, r);
    peak_envelope(v, ch->envelopeLower, n, -1.0f, g1, floorFactor, r);

    // 12. Samples well inside the envelopes are not clipped.
    const float gamma = ch->envelopeFactor;
    for (int k = 0; k < n; ++k)
        if (tags[k] != kDeclipNotClipped && v[k] > gamma * ch->envelopeLower[k] && v[k] < gamma * ch->envelopeUpper[k])
            tags[k] = kDeclipNotClipped;
    // 13. With the tilt required, a block whose phase search found no tilt keeps every sample.
    if (ch->tiltRequired && ch->phaseSearch && !ch->searchAccepted) std::memset(tags, 0, sizeof(int32_t) * size_t(n));
}
