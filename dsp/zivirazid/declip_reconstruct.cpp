// Iterative spectral reconstruction of the clipped samples of one zivirazid channel block.
#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "dsp/clipper/limit_magnitude.h"
#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/spectral_subtract.h"
#include "dsp/zivirazid/declip.h"
#include "dsp/zivirazid/declip_kernels.h"
#include "platform/fft_table.h"
#include "platform/cpu.h"
#include "platform/fft.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

inline float ramp(float t) { return 0.5f * (1.0f - std::cos(float(kPi) * t)); }

// Four ramp values at once: 0.5 (1 - cos(pi t)) = sin^2(pi t / 2), the sine from its series to
// the 11th power (error below 1e-7 on the ramp's range 0 <= t <= 1).
inline __m128 ramp_ps(__m128 t) {
    const __m128 x = _mm_mul_ps(t, _mm_set1_ps(float(kPi / 2.0)));
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(float(-1.0 / 39916800.0));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(float(1.0 / 362880.0)));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(float(-1.0 / 5040.0)));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(float(1.0 / 120.0)));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(float(-1.0 / 6.0)));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f));
    const __m128 sine = _mm_mul_ps(p, x);
    return _mm_mul_ps(sine, sine);
}

// x - v has the sign of x: v lies between 0 and the clipped value.
inline bool inner_side(float x, float v) { return (x - v) * x > 0.0f; }

// Rebuilds the run-length array from the mask.
void rebuild_runs(Declip1Ch* ch) {
    const int n = ch->n;
    int k = 0;
    while (k < n) {
        ch->runLength[k] = 0;
        if (ch->reliable[k]) {
            ++k;
            continue;
        }
        int e = k;
        while (e < n && !ch->reliable[e]) ++e;
        ch->runLength[k] = e - k;
        for (int j = k + 1; j < e; ++j) ch->runLength[j] = 0;
        k = e;
    }
}

// Band energy over bins lo .. hi (inclusive, bounded by the Nyquist bin), plus 1.
double band_energy(const float* X, int lo, int hi, int n) {
    if (hi > n / 2) hi = n / 2;
    if (lo < 0) lo = 0;
    double s = 1.0;
    for (int k = lo; k <= hi; ++k) s += double(X[2 * k]) * X[2 * k] + double(X[2 * k + 1]) * X[2 * k + 1];
    return s;
}

// The time-domain pass of one iteration: y from the estimate e; returns the change measure c.
float time_pass(Declip1Ch* ch, const float* x, const float* e, float* y, float P) {
    const int n = ch->n;
    const float lambda = ch->levelLimit;
    float change = 1.0f;
    int k = 0;
    while (k < n) {
        if (ch->reliable[k] || ch->runLength[k] <= 0) {
            // A stretch of samples that start no run is copied as it is.
            const int e = declip_next_run_start(ch->reliable, ch->runLength, k + 1, n);
            std::memmove(y + k, x + k, sizeof(float) * size_t(e - k));
            k = e;
            continue;
        }
        const int i = k;
        int V = ch->runLength[i];
        if (i + V > n - 1) V = n - 1 - i;  // a run always ends before the last sample (edges are reliable)
        if (i < 1 || V < 1) {
            y[k] = x[k];
            ++k;
            continue;
        }
        float U = x[i - 1] - e[i - 1];
        float W = x[i + V] - e[i + V];
        int N = V + 1;
        float t0 = 1.0f / float(N);
        {
            const float c = ramp(t0);
            const float first = e[i] + U * (1.0f - c) + W * c;
            if (inner_side(x[i], first)) {
                U = x[i] - e[i];
                t0 = 0.0f;
                N = V;
            }
        }
        {
            const float tl = t0 + float(V - 1) / float(N);
            const float c = ramp(tl);
            const int j = i + V - 1;
            const float lastv = e[j] + U * (1.0f - c) + W * c;
            if (inner_side(x[j], lastv)) {
                W = x[j] - e[j];
                N -= 1;
            }
        }
        const float step = N >= 1 ? 1.0f / float(N) : 0.0f;
        float t = t0;
        int j = i;
        if (V >= 4) {
            // Four samples per step while four remain.
            const __m128 Uv = _mm_set1_ps(U), Wv = _mm_set1_ps(W), one = _mm_set1_ps(1.0f);
            const __m128 limit = _mm_set1_ps(P * lambda);
            const __m128 sign = _mm_set1_ps(-0.0f);
            const __m128 lane = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
            __m128 most = _mm_set1_ps(change);
            for (int q = 0; j + 4 <= i + V; j += 4, q += 4) {
                const __m128 tv = _mm_add_ps(_mm_set1_ps(t0), _mm_mul_ps(_mm_add_ps(_mm_set1_ps(float(q)), lane), _mm_set1_ps(step)));
                const __m128 c = ramp_ps(tv);
                __m128 v = _mm_add_ps(_mm_loadu_ps(e + j),
                                      _mm_add_ps(_mm_mul_ps(Uv, _mm_sub_ps(one, c)), _mm_mul_ps(Wv, c)));
                const __m128 lim = _mm_mul_ps(limit, _mm_loadu_ps(ch->levelEnvelope + j));
                v = _mm_max_ps(_mm_min_ps(v, lim), _mm_xor_ps(lim, sign));
                const __m128 xv = _mm_loadu_ps(x + j);
                if (ch->consistent) {
                    const __m128 positive = _mm_cmpgt_ps(xv, _mm_setzero_ps());
                    v = _mm_or_ps(_mm_and_ps(positive, _mm_max_ps(v, xv)), _mm_andnot_ps(positive, _mm_min_ps(v, xv)));
                }
                _mm_storeu_ps(y + j, v);
                const __m128 d = _mm_mul_ps(_mm_andnot_ps(sign, _mm_sub_ps(v, xv)), _mm_loadu_ps(ch->changeWeights + j));
                most = _mm_max_ps(most, d);
            }
            alignas(16) float m[4];
            _mm_store_ps(m, most);
            change = std::fmax(std::fmax(m[0], m[1]), std::fmax(std::fmax(m[2], m[3]), change));
            t = t0 + float(j - i) * step;
        }
        for (; j < i + V; ++j, t += step) {
            const float c = ramp(t);
            float v = e[j] + U * (1.0f - c) + W * c;
            const float lim = P * lambda * ch->levelEnvelope[j];
            if (v > lim) v = lim;
            if (v < -lim) v = -lim;
            if (ch->consistent) v = x[j] > 0.0f ? std::fmax(v, x[j]) : std::fmin(v, x[j]);
            y[j] = v;
            const float d = std::fabs(v - x[j]) * ch->changeWeights[j];
            if (d > change) change = d;
        }
        k = i + V;
    }
    return change;
}

}  // namespace

bool declip_spectral_step(Declip1Ch* ch, const float* F, const float* x, float* output, int K, float* capOut,
                          const float* r, float* restoredCopy, DeclipFrameWork* frames, int lead, int tail) {
    const int n = ch->n;
    const FftSpec* setup = (ch->order >= 1 && ch->order <= kFftMaxOrder) ? fft_specs[ch->order - 1] : nullptr;
    if (!setup || n < kDeclipFrame || n > kDeclipMaxLength) {
        std::memmove(output, x, sizeof(float) * size_t(n > 0 && n <= kDeclipMaxLength ? n : 0));
        return false;
    }
    float* X = ch->spectrum;  // spectrum buffer, then the estimate e in place
    float* y = ch->estimate;  // the output y, with room for an in-place transform
    const float fs = ch->sampleRate;

    // 1. Reliable samples away from the block edges, as the mask comes in.
    int R = 1;
    if (n > 64)
        for (int k = 32; k <= n - 33; ++k) R += ch->reliable[k] ? 1 : 0;

    // 2. Widening; the first and the last 16 samples are always reliable, so that every run has
    //    a reliable neighbour on each side.
    if (ch->widen) {
        uint8_t prev = ch->reliable[0];
        for (int k = 1; k < n - 1; ++k) {
            const uint8_t cur = ch->reliable[k];
            ch->reliable[k] = uint8_t(cur && prev && ch->reliable[k + 1]);
            prev = cur;
        }
    }
    for (int k = 0; k < 16; ++k) ch->reliable[k] = ch->reliable[n - 1 - k] = 1;
    rebuild_runs(ch);

    // 3. Weighted peak and spectrum.
    const float P = declip_weighted_peak(n, x, ch->weightWindow, X);
    fft_forward_inplace(setup, X, nullptr);

    // 4. Strength from the share of low-band energy (bins bounded by the Nyquist bin).
    const int half = n / 2;
    const int T = ch->binLimit < half + 1 ? ch->binLimit : half + 1;
    int L = int(double(n) * 100.0 / fs);
    int M = int(double(n) * 5000.0 / fs);
    L = L < half ? L : half;
    M = M < half ? M : half;
    const double low = band_energy(X, 0, L, n);
    const double mid = band_energy(X, L, M, n);
    const double high = band_energy(X, M, T - 1, n);
    const double dshare = low / (low + mid + high);
    const float S0 = ch->baseStrength;
    float A = S0;
    if (dshare >= 0.4) {
        const float u = float((dshare - 0.4) * 3.3333333);
        A = std::fmin((1.0f + u) * S0, u + S0);
    }

    // 5. Spectral peak.
    double peak2 = 0.0;
    for (int k = 1; k <= T - 1; ++k) {
        const double p = double(X[2 * k]) * X[2 * k] + double(X[2 * k + 1]) * X[2 * k + 1];
        if (p > peak2) peak2 = p;
    }
    const float o = std::fmax(1.0f, float(std::sqrt(peak2)));

    // 6. Iterations.
    float z = ch->shrinkStart;
    float c = 1.0f;
    float w = 1.0f;
    bool result = true;
    bool judge = false;
    for (int j = 0; j <= K; ++j) {
        const float cp = c / P;
        w = std::fmax(cp < 0.0f ? 1.0f : cp + 1.0f, float(n - 64) / float(R));
        if (capOut) *capOut = w;
        const float zo = z * o;
        const float room = o - zo;
        const float factor = room > o * 1e-6f ? o / room : 1e6f;
        if (sse2_enabled.load(std::memory_order_relaxed))
            spectral_subtract_fast(n, X, zo, factor, w);
        else
            spectral_subtract(n, X, zo, factor, w);
        fft_inverse_inplace(setup, X, nullptr);
        c = time_pass(ch, x, X, y, P);
        if (j == K) {
            if (S0 > 0.0f) judge = true;
            break;
        }
        std::memcpy(X, y, sizeof(float) * size_t(n));
        fft_forward_inplace(setup, X, nullptr);
        z *= ch->shrinkDecay;
    }

    // 7. Does the result look like declipping?
    if (judge) {
        int l = 0, relative = 0;
        double D = 0.0, sy = 0.0, sx = 0.0;
        for (int k = 1; k <= n - 2; ++k) {
            if (ch->reliable[k] || y[k] == x[k]) continue;
            ++l;
            // The relative change of a sample below one unit says nothing (a sample of 0 would
            // make it infinite and the judgement always true): such samples stay out of D.
            if (std::fabs(x[k]) >= 1.0f) {
                D += std::fabs(double(y[k]) - x[k]) / std::fabs(double(x[k]));
                ++relative;
            }
            if (!ch->reliable[k - 1]) {
                sy += std::fabs(double(y[k]) - y[k - 1]);
                sx += std::fabs(double(x[k]) - x[k - 1]);
            }
        }
        D /= double(relative > 0 ? relative : 1);
        const double v = (sy + 1e-4) / (sx + 1e-4);
        const double Fr = double(l) / n;
        result = v > ch->slopeThreshold &&
                 (v > std::fmin(Fr * A * 0.5 + 1.0, 0.125 * A + 1.25) || D > std::fmin(Fr * A * 0.25, 0.115 + 0.1 * A));
    }

    // 8. Densest stretch of unreliable samples; the restored copy.
    int c256 = 0;
    if (n > 256) {
        int count = 0;
        for (int k = 0; k < n; ++k) {
            count += ch->reliable[k] ? 0 : 1;
            if (k >= 256) count -= ch->reliable[k - 256] ? 0 : 1;
            if (k >= 255 && count > c256) c256 = count;
        }
        ch->maxUnreliable256 = c256;
    }
    if (restoredCopy) std::memcpy(restoredCopy, y, sizeof(float) * size_t(n));
    std::memcpy(ch->restoredWork, y, sizeof(float) * size_t(n));

    // 9. Limit y's spectrum to w times the reference signal's.
    fft_forward_inplace(setup, y, nullptr);
    std::memcpy(ch->referenceSpectrum, r, sizeof(float) * size_t(n));
    fft_forward_inplace(setup, ch->referenceSpectrum, nullptr);
    limit_magnitude(n + 2, y, ch->referenceSpectrum, w);
    fft_inverse_inplace(setup, y, nullptr);

    // 10. Peaks over the kept range.
    int from = lead / 2, to = n - tail / 2;
    if (from < 0) from = 0;
    if (to > n) to = n;
    float* Q = ch->limited;
    const float* measured = y;
    if (n > 256) {
        declip_fft_frames(frames, n, y, ch->restoredWork, Q, ch->shortWindow, 1.0f, nullptr);
        measured = Q;
    }
    const float h = declip_peak_magnitude(measured, from, to), g = declip_peak_magnitude(r, from, to);
    ch->peakRestored = h;
    ch->peakReference = g;

    if (n <= 256) {
        std::memcpy(output, y, sizeof(float) * size_t(n));
        return result;
    }

    // 11. Final limit against the reference block.
    const float ratio = (h + 1.0f) / (g + 1.0f);
    float m = ch->finalLimit;
    if (!(ch->finalLimit >= 1.0f && ch->finalGain == 1.0f && ch->finalMode > 3)) {
        m = ch->finalLimit + (std::fmax(ratio, 1.0f) - 1.0f) * ch->finalGain;
        float* Fs = ch->work;
        std::memcpy(Fs, F, sizeof(float) * size_t(n));
        fft_forward_inplace(setup, Fs, nullptr);
        fft_forward_inplace(setup, Q, nullptr);
        limit_magnitude(n + 2, Q, Fs, m);
        fft_inverse_inplace(setup, Q, nullptr);
    }

    // 12. Short-time limit against the reference block, unless the block is mostly restored.
    const float f = std::fmax(1.0f, 256.0f / float(256 - c256 > 1 ? 256 - c256 : 1));
    if (f < 6.0f)
        declip_fft_frames(frames, n, Q, F, output, ch->shortWindow, f * ratio, nullptr);
    else
        std::memcpy(output, Q, sizeof(float) * size_t(n));
    return result;
}
