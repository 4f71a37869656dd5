// The channel's block envelope (clip thresholds every 25 samples that keep a signal's weighted
// energy at a target) with its per-sample clamp, and the pre-limiter's band merge.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/common/inline_minmax.h"

namespace {

constexpr int kStep = 25;  // block spacing; blocks span 2 kStep samples
constexpr float kNoClip = 65536.0f;

inline float mag(const float* X, int k) { return std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]); }

// Sample k of a block step as a float and its falling weight 1 - k / 25 (a group of slack).
struct StepRamp {
    alignas(16) float k[kStep + 3];
    alignas(16) float fall[kStep + 3];
    StepRamp() {
        for (int i = 0; i < kStep + 3; ++i) {
            k[i] = float(i);
            fall[i] = 1.0f - float(i) / 25.0f;
        }
    }
};
const StepRamp kRamp;

// Magnitudes of the four bins from X (eight floats): sqrt(re re + im im).
inline __m128 magnitudes4(const float* X) {
    const __m128 a = _mm_loadu_ps(X), b = _mm_loadu_ps(X + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
}

inline float lane_max(__m128 v) {
    alignas(16) float g[4];
    _mm_store_ps(g, v);
    return std::max(std::max(g[0], g[1]), std::max(g[2], g[3]));
}

// y[i] clamped to +- c: std::clamp(y, -c, c), a not-a-number kept.
inline __m128 clamp4(__m128 y, __m128 c) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    return _mm_max_ps(_mm_xor_ps(c, sign), _mm_min_ps(c, y));
}

// Clamps y[s + k], k = 0 .. 24, to +- f[s + k] times a (1 - k / 25) + b k / 25, four at a time.
void clamp_step(float* y, const float* f, int s, float a, float b) {
    const __m128 va = _mm_set1_ps(a), vb = _mm_set1_ps(b), d = _mm_set1_ps(25.0f);
    int k = 0;
    for (; k + 4 <= kStep; k += 4) {
        const __m128 level = _mm_add_ps(_mm_mul_ps(va, _mm_load_ps(kRamp.fall + k)),
                                        _mm_div_ps(_mm_mul_ps(vb, _mm_load_ps(kRamp.k + k)), d));
        const __m128 c = _mm_mul_ps(level, _mm_loadu_ps(f + s + k));
        _mm_storeu_ps(y + s + k, clamp4(_mm_loadu_ps(y + s + k), c));
    }
    for (; k < kStep; ++k) {
        const float c = (a * kRamp.fall[k] + b * kRamp.k[k] / 25.0f) * f[s + k];
        y[s + k] = std::clamp(y[s + k], -c, c);
    }
}

}  // namespace

void Clip1Ch::EnvelopeStep(float* y) const {
    const int N = frame_length;
    const float* f = frame_window;
    const float* T = envelope_thresholds;
    auto clamp_at = [&](int i, float level) {
        const float c = level * f[i];
        y[i] = std::clamp(y[i], -c, c);
    };
    const int head = std::min(12, N);
    for (int i = 0; i < head; ++i) clamp_at(i, T[0]);
    if (N < 100) {
        // Too short for the groups: the rest of the frame takes the first threshold.
        for (int i = head; i < N; ++i) clamp_at(i, T[0]);
        return;
    }
    // Samples 12 .. 36, between the head and the first group: T[0] towards T[1].
    clamp_step(y, f, 12, T[0], T[1]);
    const int groups = N / kStep - 3;  // i = 0 .. N/25 - 4
    for (int i = 0; i < groups; ++i) clamp_step(y, f, 37 + kStep * i, T[i + 1], T[i + 2]);
    // The tail after the last group keeps the last threshold.
    const float last = T[groups + 1];
    for (int i = 37 + kStep * groups; i < N; ++i) clamp_at(i, last);
}

void Clip1Ch::Envelope(const float* x, float* X, const float* q, const float* v, float* y) {
    const int N = frame_length;
    const float fs = std::max(sample_rate, 1.0f);
    const float* gi = window_inverse;  // 1 / the per-sample limit factor (frame_window)
    const float* u = envelope_weights ? envelope_weights : window_inverse;
    const int count = std::min(N / kStep, kEnvelopeBlocks);
    const int n = count - 1;
    float* T = envelope_thresholds;
    envelope_blocks = std::max(n, 0);
    if (n < 1) {
        T[0] = kNoClip;
        EnvelopeStep(y);
        return;
    }

    // 1, 2. Low-frequency correction.
    Forward(x, X);
    float c0 = 0.0f;
    const int M = static_cast<int>(std::trunc(float(N) * 160.0f / fs));
    if (envelope_correction > 0.0f && M + 1 > 4 && M + 1 <= N / 2) {
        float m = 0.1f, h = 0.1f;
        for (int k = 0; k <= M; ++k) {
            const float a = mag(X, k);
            m += a;
            h = fmax_inline(h, a);
        }
        const float a = envelope_correction - h / (((mag(X, M + 1) + m) / float(M + 2)) * float(M + 1));
        c0 = fmin_inline(fmax_inline(a, 0.0f), 0.125f);
    }

    // 3. Block levels.
    float* Lq = envelope_level_q;
    float* Lv = envelope_level_v;
    float U = 0.0f;
    for (int j = 0; j < n; ++j) {
        double sq = 0.0, sv = 0.0, s2 = 0.0;
        for (int i = kStep * j; i < kStep * j + 2 * kStep; ++i) {
            const double a = double(q[i]) * gi[i], b = double(v[i]) * gi[i];
            sq += a * a;
            sv += b * b;
            s2 += double(q[i]) * q[i];
        }
        Lq[j] = static_cast<float>(std::sqrt(sq + 0.001));
        Lv[j] = static_cast<float>(std::sqrt(sv + 0.001));
        U = fmax_inline(U, static_cast<float>(std::sqrt(s2 + 0.001)));
    }

    // 4. Ratios and the bounds C, D over the loud blocks.
    float* P = envelope_ratio;
    for (int j = 0; j < n; ++j) P[j] = 1.0f;
    float C = 1e14f, D = 2.0f;
    if (count >= 6) {
        auto r = [&](int j) { return Lv[j] / Lq[j]; };
        for (int j = 2; j <= count - 4; ++j) P[j] = fmax_inline(fmax_inline(r(j - 1), r(j)), r(j + 1));
        for (int j = 2; j <= count - 4; ++j) {
            if (!(Lq[j] > U / 2.0f)) continue;
            C = fmin_inline(C, fmax_inline(fmax_inline(Lv[j - 1], Lv[j]), Lv[j + 1]));
            D = fmin_inline(D, P[j]);
        }
    }

    // 5. The 20 % point of P.
    int q20 = 0;
    {
        int hist[1025] = {};
        for (int j = 0; j < n; ++j) {
            const float s = std::round(P[j] * 1024.0f);
            hist[s >= 1024.0f ? 1024 : (s > 0.0f ? static_cast<int>(s) : 0)]++;
        }
        int cum = 0;
        for (int b = 0; b <= 1024; ++b) {
            cum += hist[b];
            if (float(cum) > float(n) / 5.0f) {
                q20 = std::max(b - 1, 0);
                break;
            }
        }
    }

    // 6. Target ratio per block.
    const float zmin = ((float(q20) + 1.0f) / 1024.0f - 1.0f) * 3.0f + 1.0f;
    for (int j = 0; j < n; ++j) {
        float V = 0.0f;
        for (int k = std::max(j - 16, 0); k <= std::min(j + 16, n - 1); ++k)
            V += std::fabs(Lq[k] - Lq[j]) * (1.0f - float(std::abs(k - j)) * 0.05f);
        const float ratio = V / Lq[j];
        float z = (ratio >= 2.9999924f ? ratio * 0.0125f + 1.0125f : 1.05f) * D;
        z = fmax_inline(z, zmin);
        P[j] = fmin_inline(fmax_inline(P[j], z), 1.0f);
    }

    // 7. Valleys: w follows the straight lines between the valleys around each peak of P.
    float* w = envelope_weight;
    for (int j = 0; j < n; ++j) w[j] = 1.0f;
    int first_t = -1, last_l = -1;
    for (int j = 2; j + 1 < n; ++j) {
        if (!(P[j] >= P[j - 1] && P[j] > P[j + 1])) continue;
        int l = j + 1;
        float valley = P[l];
        for (int k = j + 2; k < n; ++k) {
            if (P[k] > valley + 0.2f * (P[j] - valley)) break;
            if (P[k] < valley) {
                valley = P[k];
                l = k;
            }
        }
        int t = j - 1;
        valley = P[t];
        for (int k = j - 2; k >= 0; --k) {
            if (P[k] > valley + 0.2f * (P[j] - valley)) break;
            if (P[k] < valley) {
                valley = P[k];
                t = k;
            }
        }
        for (int k = t + 1; k < l; ++k)
            w[k] = fmin_inline(w[k], P[t] + (P[l] - P[t]) * float(k - t) / float(l - t));
        if (first_t < 0 || t < first_t) first_t = t;
        last_l = std::max(last_l, l);
    }
    if (first_t >= 0) {
        // Ramps outwards from the outer spans: from the span's edge value of w, climbing per block by
        // the difference of its first two values, up to 1.
        const int a0 = std::min(first_t + 1, n - 1), a1 = std::min(first_t + 2, n - 1);
        const float e0 = w[a0], d0 = std::fabs(w[a1] - w[a0]);
        for (int k = first_t; k >= 0; --k) w[k] = fmin_inline(w[k], fmin_inline(e0 + d0 * float(a0 - k), 1.0f));
        const int b0 = std::max(last_l - 1, 0), b1 = std::max(last_l - 2, 0);
        const float e1 = w[b0], d1 = std::fabs(w[b1] - w[b0]);
        for (int k = last_l; k < n; ++k) w[k] = fmin_inline(w[k], fmin_inline(e1 + d1 * float(k - b0), 1.0f));
    }

    // 8. Gain.
    const float g1 = 1.0f + std::clamp(c0 + envelope_offset, 0.0f, 1.0f);
    for (int j = 0; j < n; ++j) w[j] = fmin_inline(w[j] * g1, 1.0f);

    // 9. Threshold per block: the largest clip level (steps of 128) whose clipped energy stays
    // within the target. The histogram is cleared once and then only where a block filled it.
    int hist[513] = {};
    double sq[513] = {};
    for (int j = 0; j < n; ++j) {
        const float o = fmax_inline(w[j] * Lq[j], C);
        envelope_target[j] = o;
        if (!(Lq[j] * 0.95f >= o)) {
            T[j] = kNoClip;
            continue;
        }
        int top = 0;
        for (int i = kStep * j; i < kStep * j + 2 * kStep; ++i) {
            const float a = std::fabs(v[i] * u[i]);
            const float s = a / 128.0f + 0.75f;
            const int b = s >= 512.0f ? 512 : static_cast<int>(s);
            hist[b]++;
            sq[b] += double(a) * a;
            top = std::max(top, b);
        }
        // Walk up: below[S] = squares at or below step S, above = samples above it. Past the
        // top step nothing is above and below stays: every higher step passes or none does.
        const double o2 = double(o) * o;
        int above = 2 * kStep;
        double below = 0.0;
        float best = 0.0f;
        bool stopped = false;
        for (int b = 0; b <= top; ++b) {
            above -= hist[b];
            below += sq[b];
            const double S = 128.0 * b;
            if (S * S * above + below <= o2) {
                best = float(S);
            } else {
                stopped = true;
                break;
            }
        }
        if (!stopped && top < 512 && below <= o2) best = float(128.0 * 512);
        T[j] = best;
        std::fill(hist, hist + top + 1, 0);
        std::fill(sq, sq + top + 1, 0.0);
    }
    for (int j = n; j < kEnvelopeBlocks; ++j) T[j] = T[n - 1];

    // 10.
    EnvelopeStep(y);
}

void Clip1Ch::BlendCandidate(float* Y, const float* Z, int from, int to, int n, float x) {
    const int h = n / 2;
    float e = 1.0f, d = 1.0f, f = 1.0f;
    auto m = [](const float* A, int k) { return (k == 0 ? 0.5f : 1.0f) * mag(A, k) + 1e-8f; };
    // Bin 0 (its magnitude halved) on its own, then four bins at a time: the maxima over lanes
    // (max_ps(v, e) keeps e for a v that is not a number, as fmax_inline(e, v) does) and the sum
    // f bin by bin in order.
    const __m128 tiny = _mm_set1_ps(1e-8f), zero = _mm_setzero_ps();
    const int k0 = std::max(from, std::min(1, to));
    for (int k = from; k < k0; ++k) {
        const float my = m(Y, k), mz = m(Z, k);
        e = fmax_inline(e, my);
        d = fmax_inline(d, mz - my);
        f += fmax_inline(mz - my, 0.0f);
    }
    int k = k0;
    if (k + 4 <= to) {
        __m128 ve = _mm_set1_ps(e), vd = _mm_set1_ps(d);
        for (; k + 4 <= to; k += 4) {
            const __m128 my = _mm_add_ps(magnitudes4(Y + 2 * k), tiny), mz = _mm_add_ps(magnitudes4(Z + 2 * k), tiny);
            const __m128 diff = _mm_sub_ps(mz, my);
            ve = _mm_max_ps(my, ve);
            vd = _mm_max_ps(diff, vd);
            alignas(16) float g[4];
            _mm_store_ps(g, _mm_max_ps(diff, zero));
            f += g[0];
            f += g[1];
            f += g[2];
            f += g[3];
        }
        e = lane_max(ve);
        d = lane_max(vd);
    }
    for (; k < to; ++k) {
        const float my = m(Y, k), mz = m(Z, k);
        e = fmax_inline(e, my);
        d = fmax_inline(d, mz - my);
        f += fmax_inline(mz - my, 0.0f);
    }
    const float L = d / f;
    const float s1 = merge_scale, s2 = merge_split, s3 = merge_offset;
    const float W = s1 * (s2 <= 0.99f ? 1.0f - s2 : 0.01f);
    const float E = std::clamp((L - s1 * s2 * 0.5f) / (W >= 2e-9f ? W * 0.5f : 1e-9f), 0.0f, 1.0f);
    const float fl = fmax_inline(e, float(h) * x);
    auto blend = [&](int k) {
        const float my = m(Y, k), mz = m(Z, k);
        const float t = fmax_inline(fmax_inline(mz - fmax_inline(my, fl), 0.0f) * (s3 + 1.0f) / d - s3, 0.0f) * E;
        Y[2 * k] = Z[2 * k] * (1.0f - t) + Y[2 * k] * t;
        Y[2 * k + 1] = Z[2 * k + 1] * (1.0f - t) + Y[2 * k + 1] * t;
    };
    for (k = from; k < k0; ++k) blend(k);
    const __m128 vfl = _mm_set1_ps(fl), vs = _mm_set1_ps(s3 + 1.0f), vs3 = _mm_set1_ps(s3), vdd = _mm_set1_ps(d),
                 vE = _mm_set1_ps(E), one = _mm_set1_ps(1.0f);
    for (k = k0; k + 4 <= to; k += 4) {
        const __m128 my = _mm_add_ps(magnitudes4(Y + 2 * k), tiny), mz = _mm_add_ps(magnitudes4(Z + 2 * k), tiny);
        // fmax_inline(a, b) is max_ps(a, b) wherever b is a number.
        const __m128 over = _mm_max_ps(_mm_sub_ps(mz, _mm_max_ps(my, vfl)), zero);
        const __m128 t = _mm_mul_ps(_mm_max_ps(_mm_sub_ps(_mm_div_ps(_mm_mul_ps(over, vs), vdd), vs3), zero), vE);
        const __m128 u = _mm_sub_ps(one, t);
        const __m128 t0 = _mm_unpacklo_ps(t, t), t1 = _mm_unpackhi_ps(t, t);
        const __m128 u0 = _mm_unpacklo_ps(u, u), u1 = _mm_unpackhi_ps(u, u);
        float* y = Y + 2 * k;
        const float* z = Z + 2 * k;
        _mm_storeu_ps(y, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(z), u0), _mm_mul_ps(_mm_loadu_ps(y), t0)));
        _mm_storeu_ps(y + 4, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(z + 4), u1), _mm_mul_ps(_mm_loadu_ps(y + 4), t1)));
    }
    for (; k < to; ++k) blend(k);
}

void Clip1Ch::HighBand(float* A, float* B, float* Cc, float* Z, int n, float x) {
    if (n < 2 || n > kMaxFrame) return;
    const float fs = std::max(sample_rate, 1.0f);
    const int h = n / 2;
    const int u = std::min(h, static_cast<int>(std::trunc(4500.0f * float(n) / fs)));
    const int b = n < 128 ? u : std::min({u, static_cast<int>(std::trunc(float(n) * 800.0f / fs + 2.0f)), h});

    // 2. Blends towards Z.
    BlendCandidate(B, Z, 0, u, n, x);
    BlendCandidate(Cc, Z, b, u, n, x);
    BlendCandidate(A, Z, 0, h + 1, n, x);

    // 3. Merge with the peak holds.
    auto take = [&](int k, const float* Y) {
        const float before = mag(Z, k);
        Z[2 * k] = Y[2 * k];
        Z[2 * k + 1] = Y[2 * k + 1];
        peak_output[k] = fmax_inline(peak_output[k], before);
        peak_reduction[k] = fmax_inline(peak_reduction[k], before - mag(Z, k));
    };
    for (int k = 0; k < b; ++k) take(k, B);
    for (int k = b; k < u; ++k) take(k, mag(Cc, k) <= mag(B, k) ? Cc : B);
    for (int k = u; k <= h; ++k) take(k, A);
    peaks_updated = true;
}
