// Compressor2 output step of one channel: the gain row and the output gain applied, the output
// limiter that "Limit type" selects, the meters and the gain histogram.
//
// Names. The output gain's factors: the band record's density drive (gains[0]), output level
// amplification_out and output scale (gains[6]) as the analysis took them; the stage has no
// output gain factor of its own (1.0). Limit type legacy_limiter; "Limit time" limit_speed and
// "Relative limit time to the right" limit_speed_right; the spectral limiter's level, attack
// and release tailValues4[0 .. 2]; the boost defaults variant4 with "Boost audio max gain"
// threshold_max_boost; the fast defaults variant1. The limiter's gains go into the channel row of
// detectRowsA (the band loops' level row is no longer needed then).
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/limiter_passes.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kStride = Compressor2::kRow;

// Histogram bin of a gain g (x 256) with a dither d in [0, 1): NaN and negative gains count in
// bin 0, anything past the last bin in bin 255.
int HistogramBin(float scaled, float dither) {
    const float v = scaled + dither;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<int>(v);
}

// x[i] = M[i] x x[i] x K for i < n, four at a time: the same two products per element.
void ApplyRowGain(float* x, const float* M, float K, int n) {
    const __m128 k = _mm_set1_ps(K);
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(M + i), _mm_loadu_ps(x + i)), k));
    for (; i < n; ++i) x[i] = M[i] * x[i] * K;
}

// ApplyRowGain that also adds each product v into the sum: out[i] = v g (first) or out[i] + v g,
// and row[i] = v g when row is given; the same products per element as the two steps apart.
void ApplyRowGainSum(float* x, const float* M, float K, int n, const Compressor2::OutputSum& s) {
    const __m128 k = _mm_set1_ps(K), g = _mm_set1_ps(s.gain);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 y = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(M + i), _mm_loadu_ps(x + i)), k);
        _mm_storeu_ps(x + i, y);
        const __m128 v = _mm_mul_ps(y, g);
        _mm_storeu_ps(s.out + i, s.first ? v : _mm_add_ps(_mm_loadu_ps(s.out + i), v));
        if (s.row) _mm_storeu_ps(s.row + i, v);
    }
    for (; i < n; ++i) {
        x[i] = M[i] * x[i] * K;
        const float v = x[i] * s.gain;
        s.out[i] = s.first ? v : s.out[i] + v;
        if (s.row) s.row[i] = v;
    }
}

// The smallest of a (and b[i] x a[i] when b is given) over [lo, hi), starting from 1e30, as
// the element loop o = min(o, a[i]) finds it. Four lanes give the same value except for the
// sign of a zero minimum, so a zero minimum is looked up again one element at a time.
struct RowMinima {
    float a, ab;
};
RowMinima MiddleMinima(const float* a, const float* b, int lo, int hi) {
    auto scalar = [&]() {
        RowMinima m{1e30f, 1e30f};
        for (int i = lo; i < hi; ++i) {
            m.a = std::min(m.a, a[i]);
            if (b) m.ab = std::min(m.ab, a[i] * b[i]);
        }
        return m;
    };
    __m128 va = _mm_set1_ps(1e30f), vab = va;
    int i = lo;
    for (; i + 4 <= hi; i += 4) {
        const __m128 x = _mm_loadu_ps(a + i);
        va = _mm_min_ps(x, va);  // (x < m) ? x : m, as std::min(m, x)
        if (b) vab = _mm_min_ps(_mm_mul_ps(x, _mm_loadu_ps(b + i)), vab);
    }
    alignas(16) float la[4], lab[4];
    _mm_store_ps(la, va);
    _mm_store_ps(lab, vab);
    RowMinima m{1e30f, 1e30f};
    for (int j = 0; j < 4; ++j) {
        m.a = std::min(m.a, la[j]);
        m.ab = std::min(m.ab, lab[j]);
    }
    for (; i < hi; ++i) {
        m.a = std::min(m.a, a[i]);
        if (b) m.ab = std::min(m.ab, a[i] * b[i]);
    }
    if (m.a == 0.0f || (b && m.ab == 0.0f)) return scalar();
    return m;
}

}  // namespace

bool Compressor2::AnalyzeBins(float* channels, int channel, int singleChannel, int statisticsOnly,
                              const OutputSum* sum) {
    LogStep({Step::kAnalyzeBins, static_cast<int8_t>(channel), singleChannel, statisticsOnly,
                                 nullptr});
    outputLimiterRun[channel & 1] = -1;
    if (!channels || channel < 0 || channel > 1) return false;
    const Compressor2Settings& cs = settingsCopy;
    const int ch = channel;
    const int n = std::clamp(fft_size, 0, kStride);
    if (n <= 0) return false;
    float* x = channels + ch * kStride;

    // 1-2. Output gain and the gain row.
    float density = densityDriveValue;
    if (cs.variant4) density *= cs.threshold_max_boost;
    const float K = 1.0f * makeupGain * outputLevel * outputScaleValue * density;
    outputGainTotal = inputDrive * K;
    const float* M = (coupledInUse[ch] && coupledGainRows) ? coupledGainRows + ch * kStride : bandGainRow[ch];

    // 3-5. Which limiter runs.
    const int L = legacyLimiter;
    int kind = -1;  // -1 none, 0 two-pass, 1 windowed peak, 2 spectral peak
    if (!statisticsOnly && L != 2 && levelCapEnable && detectRowsA) kind = (L == 0 || L == 1) ? L : 2;
    outputLimiterRun[ch] = static_cast<int8_t>(kind);
    const bool summed = sum && sum->out && !statisticsOnly && kind < 0;
    if (summed) ApplyRowGainSum(x, M, K, n, *sum);
    else if (!statisticsOnly && kind != 2) ApplyRowGain(x, M, K, n);

    float* Q = detectRowsA ? detectRowsA + ch * kStride : nullptr;
    const float lv = limitLevelValue * outputLevel * outputScaleValue * limitLevelScale;
    const float rate = std::max(sample_rate, 1.0f);
    float yMin = 1.0f;
    if (kind == 0 || kind == 1) {
        // Limiter input: the output, or a copy without the low frequencies.
        const float* S = x;
        const FftSpec* plan = fft_plan_of_order(fft_order);
        if (chainValue > 0.0f && detectRowsB && plan && n + 2 <= kStride) {
            float* B = detectRowsB + ch * kStride;
            if (fft_forward(plan, x, B, fft_work) == kFftOk) {
                LowCutTaper(B);
                fft_inverse_inplace(plan, B, fft_work);
                S = B;
            }
        }
        const float* w4 = windowRows[3] ? windowRows[3] : unitWeightRow;
        if (kind == 0) {
            const float att = std::max(rate * 0.002f * cs.limit_speed, 1.0f);
            const float rel = std::max(cs.limit_speed_right, 1.0f);
            const float up = 1.0f / att, upForward = up / rel;
            float h = 1.0f;
            for (int i = n - 1; i >= 0; --i) {
                h = std::min(h + up, 1.0f);
                h = std::min(h, w4[i] * lv / std::max(std::fabs(S[i]), 1.0f));
                Q[i] = h;
            }
            // The forward pass starts at element 0, so the first element is limited as well.
            for (int i = 0; i < n; ++i) {
                h = std::min(h + upForward, 1.0f);
                h = std::min(h, Q[i]);
                Q[i] = h;
                x[i] *= h;
            }
        } else {
            const int rampLen = std::clamp(rampLength + rampOnes, 1, kRampLength);
            const int hold = std::max(limitWindow, 0);
            window_backward_min(n, hold, w4, S, limitReleaseRamp, Q, lv, rampLen);
            window_peak_hold(n, hold, w4, x, S, limitReleaseRamp, lv, Q, rampLen);
        }
    } else if (kind == 2) {
        // 6. Spectral peak limiter on the detector level. Its level row is one this block wrote:
        // the full-rate copy (folded rows), the level row before the windowed RMS, or else the
        // block's own level row (read at its fold).
        const float a0 = std::exp(690.7755f / (rate * cs.tailValues4[1]));
        const float a = a0 <= 1.999f ? a0 - 1.0f : 0.999f;
        const float r = std::min(std::exp(690.7755f / (rate * cs.tailValues4[2])), 1.999f);
        const float m = L == 3 ? cs.tailValues4[0] * envelopeFloor[0] : lv;
        const float* T;
        int shift = 0;
        if (decimated && levelCopyWritten[ch] && linkSourceRows) {
            T = linkSourceRows + ch * kStride;
        } else if (!decimated && preRmsWritten[ch] && detectRowsB) {
            T = detectRowsB + ch * kStride;
        } else {
            // Q's row still holds the level row here (it is not written on this path).
            T = Q;
            shift = decimated ? decimationShift : 0;
        }
        float y = committedState[0][ch][41];
        if (!(y > -4e27f) || y >= 4e27f) y = 1.0f;
        const int split = splitIndex << decimationShift;
        yMin = y;
        for (int i = 0; i < n; ++i) {
            if (i == split) committedState[0][ch][41] = y;
            const float lim = m / T[i >> shift];
            if (y / lim > 1.0f) {
                const float q = (y / lim) * 0.5f;
                const float h = std::min(q * q * a, 1.0f);
                y = std::max(std::min(y, lim), y / (h + 1.0f));
            } else {
                y = std::max(std::min(y * r, 1.0f), 0.00001f);
            }
            yMin = std::min(yMin, y);
            x[i] = std::min(M[i], y) * x[i] * K;
        }
        spectralLimitMin[ch] = yMin;
    }

    // 7. Block minima over the middle of the block.
    const int ov = std::max(overlap, 0);
    int lo = ov / 2, hi = n - ov / 2;
    if (lo >= hi) {
        lo = n / 2;
        hi = lo + 1;
    }
    const RowMinima minima = MiddleMinima(M, kind == 0 || kind == 1 ? Q : nullptr, lo, hi);
    float o = minima.a, I = minima.ab;
    if (kind == 2) I = yMin;
    if (kind < 0) I = o;
    float v = std::min(o, I);

    // 8. Meters.
    const bool caseA = topBandEnabled && !cs.variant1;
    const float hold0 = holdHigh[0] != 0.0f ? holdHigh[0] : 1.0f;
    if (!cs.variant4) {
        const float peak = caseA ? midGain[ch] / (hold0 * limitRatio[ch])
                                 : o / topBandMidRatio[ch] / (hold0 * limitRatio[ch]);
        bandPeakLevel[ch].store(peak, std::memory_order_relaxed);
    }
    if (!capInhibit) {
        const int middle = std::clamp((mainBandCount - 1) / 2, 0, kSlots - 1);
        const float old = minGainRead[ch].exchange(0, std::memory_order_relaxed)
                              ? 1.0f
                              : minGainSinceRead[ch].load(std::memory_order_relaxed);
        minGainSinceRead[ch].store(std::min(old, committedWeight[middle][ch]), std::memory_order_relaxed);
    }
    if (cs.unityGainCeiling) v /= hold0;
    if (caseA) v *= 1.05f;
    blockGainMeter[ch].store(v, std::memory_order_relaxed);

    // 9. Gain histogram with a dithered bin.
    const float g = M[n / 2] * 256.0f;
    histogramSeed = histogramSeed * 214013u + 2531011u;
    float d = static_cast<float>((histogramSeed >> 16) & 0x7FFFu) * 0x1p-15f;
    int index = 255;
    if (!(g + d >= 256.0f)) {
        histogramSeed = histogramSeed * 214013u + 2531011u;
        d = static_cast<float>((histogramSeed >> 16) & 0x7FFFu) * 0x1p-15f;
        index = HistogramBin(g, d);
    }
    histogramIndex[ch] = static_cast<int16_t>(index);
    gainHistogram[ch][index].fetch_add(1, std::memory_order_relaxed);
    histogramTotal[ch].fetch_add(1, std::memory_order_relaxed);

    // 10. One channel counts for both.
    if (singleChannel) {
        blockGainMeter[1].store(blockGainMeter[ch].load(std::memory_order_relaxed), std::memory_order_relaxed);
        bandPeakLevel[1].store(bandPeakLevel[ch].load(std::memory_order_relaxed), std::memory_order_relaxed);
        gainHistogram[1][index].fetch_add(1, std::memory_order_relaxed);
        histogramTotal[1].fetch_add(1, std::memory_order_relaxed);
    }
    return summed;
}
