// The wideband compressor's gain-shape mode: per group of 8 samples a gain of 1.0 or more that
// follows level onsets and the spread of the level, held over the lookahead and released
// smoothly; the block step applies it after both channels are done.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/vecmath.h"

namespace {

// A stored state that left the sane range (or is not a number) starts again from `rest`.
inline float guarded(float v, float rest) { return (v > -4e27f && v < 4e27f) ? v : rest; }

// A value that rises takes over the hold; otherwise the hold falls by its slope per group.
struct LinearHold {
    float level;
    float slope;
    float e8;  // 8 x e: slope per unit of the value that took over
    // Forward: the row gets the held values.
    void Forward(float* row, int from, int to) {
        for (int k = from; k < to; ++k) {
            const float v = row[k];
            if (v > level - slope) {
                level = v;
                slope = e8 * v;
            } else {
                level -= slope;
            }
            row[k] = level;
        }
    }
    // Backward over the whole row, continuing from the forward pass: a value above the falling
    // hold stays and takes over, the others are raised to the hold.
    void Backward(float* row, int count) {
        for (int k = count - 1; k >= 0; --k) {
            const float v = row[k];
            if (v > level - slope) {
                level = v;
                slope = e8 * v;
            } else {
                level -= slope;
                row[k] = level;
            }
        }
    }
};

}  // namespace

void Compressor::GainShape(int c) {
    if (!settings || !samples || !envelopeRows || !windowC || c < 0 || c > 1) return;
    const BandDynamicsSettings& r = *settings;
    const int N = std::min(fft_size, 4096);
    const int G = N / 8;
    if (G < 1) return;
    const int H = std::clamp(overlapLength, 0, N);
    const int n = (N - H) / 8;  // the block's own groups; the rest is repeated with the next block
    const float rate = sample_rate;
    const float* x = samples + c * kRow;
    const float* env = envelopeRows + c * kRow;
    float* peaks = groupPeakRow[c];
    float* prev = previousPeakRow[c];
    float* onset = onsetRow[c];
    float* held = heldOnsetRow[c];
    float* gains = groupGainRow[c];

    // 1. Lookahead in samples; t8 groups.
    const int t = std::max(8, (int(rate * r.PunchRiseTime + 0.5f) + 4) & ~7);
    const int tg = t / 8;

    // 2. Group peaks, rising with the previous group's and capped by the envelope.
    float carry = guarded(shapeCarry[c], 0.0f);
    for (int k = 0; k < G; ++k) {
        float v = carry;
        for (int j = 0; j < 8; ++j) v = std::max(v, std::fabs(x[8 * k + j]) * windowC[8 * k + j]);
        v = std::min(v, env[k]);
        peaks[k] = v;
        carry = v;
        if (k + 1 == n) shapeCarry[c] = carry;
    }

    // 3. The crossfade weights are made by PrepareGains.
    // 4. Onsets against the previous block's peaks at the same time.
    const int D = G - H / 8;
    const int E = D - tg;
    for (int k = 1; k <= G; ++k) {
        const float a = fadeA[k - 1], b = fadeB[k - 1];
        const float cur = peaks[k - 1];
        const float early = peaks[std::max(k - 1 - tg, 0)];
        const float pA = prev[std::clamp(E - 1 + k, 0, G - 1)];
        const float pB = prev[std::clamp(D + k - 1, 0, G - 1)];
        prev[k - 1] = cur;
        const float ratio = ((1.0f - b) * pB + b * cur + 1.0f) / (early * a + 1.0f + (1.0f - a) * pA);
        onset[k - 1] = std::max(0.0f, (ratio - 1.0f) * r.PunchMultiply - r.PunchSubtract);
    }

    // 5. Onsets look half the lookahead ahead.
    if (t >= 16) {
        const int h = t / 16;
        for (int k = 0; k < G - h; ++k) onset[k] = std::max(onset[k], onset[k + h]);
    }

    // 6. The onset cap over a held copy, and 7. the hold of the onsets themselves.
    const float e = 1.0f / float(int(rate * r.PunchRiseTime * r.PunchSpreadTime + 0.5f) + 1);
    if (r.BigSpikeRemoval < 9.99999f) {
        std::copy(onset, onset + G, held);
        LinearHold hold{guarded(shapeHoldLevel[c], 0.0f), guarded(shapeHoldSlope[c], 0.0f), 8.0f * e};
        hold.Forward(held, 0, n);
        shapeHoldLevel[c] = hold.level;
        shapeHoldSlope[c] = hold.slope;
        hold.Forward(held, n, G);
        hold.Backward(held, G);
        const __m128 limit = _mm_set1_ps(r.BigSpikeRemoval), tiny = _mm_set1_ps(1e-8f);
        int k = 0;
        for (; k + 4 <= G; k += 4) {
            const __m128 cap = _mm_mul_ps(limit, rcp_newton_ps(_mm_max_ps(_mm_loadu_ps(held + k), tiny)));
            _mm_storeu_ps(onset + k, _mm_min_ps(_mm_loadu_ps(onset + k), cap));
        }
        for (; k < G; ++k) onset[k] = std::min(onset[k], r.BigSpikeRemoval / std::max(held[k], 1e-8f));
    }
    {
        LinearHold hold{guarded(shapeHold2Level[c], 0.0f), guarded(shapeHold2Slope[c], 0.0f), 8.0f * e};
        hold.Forward(onset, 0, n);
        shapeHold2Level[c] = hold.level;
        shapeHold2Slope[c] = hold.slope;
        hold.Forward(onset, n, G);
        hold.Backward(onset, G);
    }

    // 8. Level spread from a decaying histogram of the envelope.
    // Every bin outside [from, to) is 0 and stays 0 through the decay, so the decay and the sums
    // cover that range alone: the same integers as over all 512 bins. A bin of 1 decays to 0,
    // so only the bins of the last few blocks' levels hold counts (a narrow range when the
    // blocks are short and many).
    int32_t* hist = levelHistogram[c];
    int from = std::clamp(histogramFrom[c], 0, 512), to = std::clamp(histogramTo[c], from, 512);
    for (int i = from; i < to; ++i) hist[i] = hist[i] * 9 / 10;
    while (from < to && hist[from] == 0) ++from;
    while (to > from && hist[to - 1] == 0) --to;
    for (int k = 0; k < G; ++k) {
        const float v = std::max(env[k], 0.0f) * 0.0078125f;
        const int bin = v < 511.0f ? int(v) : 511;
        hist[bin] += 8;
        if (from == to) {
            from = bin;
            to = bin + 1;
        } else {
            from = std::min(from, bin);
            to = std::max(to, bin + 1);
        }
    }
    histogramFrom[c] = from;
    histogramTo[c] = to;
    int64_t count = 0, first = 0, second = 0;
    for (int i = from; i < to; ++i) {
        count += hist[i];
        first += int64_t(hist[i]) * i;
        second += int64_t(hist[i]) * i * i;
    }
    if (count > 0) {
        const float mean = float(first / count);
        const float meanSquare = float(second / count);
        const float ms = std::max(meanSquare, 1.0f);
        const float y = 1.0f - std::max(mean, 1.0f) / (ms * rsqrt_newton(ms));
        shapeLevel[c].store(std::clamp(r.DynamicsDetection + 1.0f - std::sqrt(std::max(y, 0.0f)), 0.0f, 1.0f),
                            std::memory_order_relaxed);
    }
    const float spread = shapeLevel[c].load(std::memory_order_relaxed);

    // 9. Group gains from the level against its adapted value and its slow trackers.
    float a = guarded(shapeAdaptedLevel[c], 1.0f);
    a = std::max(a, -3.9e27f);
    float lo = guarded(shapeFloorTracker[c], 1.0f);
    float hi = guarded(shapeCeilingTracker[c], 1.0f);
    const float keep = 1.0f - r.FollowSpeed, keep2 = keep * keep, keep4 = keep2 * keep2;
    const float lc = 1.0f - keep4 * keep4;
    for (int k = 0; k < G; ++k) {
        const float O = env[k] > 1.0f ? env[k] : 1.0f;
        lo = std::max(std::min(lo * 0.9999199f + O * 0.00008010864f, lo * 1.00004f), a * 0.03125f);
        hi = std::min(std::max(hi * 0.9999199f + O * 0.00008010864f, hi * 0.99995995f), a * 32.0f);
        const float ratio = std::max(O / hi, lo / O);
        const float v = ratio >= 2.0f ? std::min(ratio - 1.0f, 32.0f) * lc : lc;
        a = a * (1.0f - v) + v * O;
        const float g = std::min(std::max(r.NewMul * O * rcp_estimate(a) + 1.0f - (r.NewSub + r.NewMul), 1.0f),
                                 r.NewMax + 1.0f);
        gains[k] = std::min(8.0f * hi / O, 1.0f) * spread * (g - 1.0f) + 1.0f;
        if (k + 1 == n) shapeAdaptedLevel[c] = a;
    }
    if (n == 0) shapeAdaptedLevel[c] = guarded(shapeAdaptedLevel[c], 1.0f);
    shapeFloorTracker[c] = lo;
    shapeCeilingTracker[c] = hi;

    // 10. Without onsets every rise passes at once.
    if (!r.PunchOn) std::fill(onset, onset + G, 1.0f);

    // 11. Rise limit: a gain rise is taken by the onset's share.
    {
        float p = guarded(shapeTarget[c], 1.0f);
        float m = guarded(shapeLimitedGain[c], 1.0f);
        const float scale = r.Multiplier * r.lastValue;
        auto store = [&] {
            shapeTarget[c] = p;
            shapeLimitedGain[c] = m;
            kernelGain[c].store(p >= 1.0f ? 2.0f * (p - 1.0f) : 0.0f, std::memory_order_relaxed);
            segmentGain[c].store(m >= 1.0f ? 2.0f * (m - 1.0f) : 0.0f, std::memory_order_relaxed);
        };
        if (n == 0) store();
        for (int k = 0; k < G; ++k) {
            const float v = gains[k];
            if (v > p) m += onset[k] * (v - p);
            m = std::min(m, v);
            gains[k] = (m - 1.0f) * scale + 1.0f;
            p = v;
            if (k + 1 == n) store();
        }
    }

    // 12. Release, backwards then forwards.
    {
        const float h = 1000.0f / std::max(rate, 1.0f);
        const float r1 = std::exp(-r.SmoothLeft * 0.1f * h * 9.2103405f);
        const float r2 = std::exp(-r.SmoothRight * 0.1f * h * 9.2103405f);
        float v = 0.0f;
        for (int k = G - 1; k >= 0; --k) {
            v = std::max(v * r1, gains[k]);
            gains[k] = v;
        }
        v = guarded(shapeReleaseState[c], 0.0f);
        if (n == 0) shapeReleaseState[c] = v;
        for (int k = 0; k < G; ++k) {
            v = std::max(v * r2, gains[k]);
            gains[k] = v;
            if (k + 1 == n) shapeReleaseState[c] = v;
        }
    }

    // 13. One gain per sample, interpolated between the groups.
    float* out = gainRow[c];
    for (int k = 0; k + 1 < G; ++k) {
        const float g0 = gains[k], g1 = gains[k + 1];
        for (int j = 0; j < 8; ++j) out[8 * k + j] = g0 * (1.0f - 0.125f * j) + g1 * (0.125f * j);
    }
    std::fill(out + 8 * (G - 1), out + 8 * G, gains[G - 1]);
}
