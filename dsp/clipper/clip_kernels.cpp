#include "dsp/clipper/clip_kernels.h"
#include "dsp/common/block_helpers.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>

#include "dsp/kernels/hann_window.h"
#include "dsp/common/inline_minmax.h"
#include "platform/vecmath.h"

void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window) {
    windowed_copy(dst, src, 1024, a, head, tail, window);
}

void complex_copy_masked(float* d, const float* s, bool first, bool second, const float* w) {
    if (!d || !s || !w) return;
    for (int i = 0; i < 128; ++i) d[i] = first ? s[i] * w[i] : s[i];
    for (int i = 128; i < 256; ++i) d[i] = second ? s[i] * w[i] : s[i];
}

// The scalar cosine and power of the C library stand in for the four-wide ones of a vector
// mathematics library; the table is built off the per-sample path (on a change of c).
void raised_cosine_table(float* table, int c) { make_hann_window(table, 1024, c, false); }

void add_frame(float* d, const float* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_add_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
    for (; i < n; ++i) d[i] += s[i];
}

void subtract_frame(float* d, const float* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_sub_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
    for (; i < n; ++i) d[i] -= s[i];
}

void local_levels(const float* X, int h, int width, int first, float* L) {
    for (int k = std::max(first, 0); k <= h; ++k) {
        float p = 0.0f;
        for (int j = std::max(k - width, 0); j <= std::min(k + width, h); ++j)
            p += X[2 * j] * X[2 * j] + X[2 * j + 1] * X[2 * j + 1];
        L[k] = p > 0.0f ? rcp_estimate(rsqrt_estimate(p)) : 0.0f;
    }
}

void local_levels_vec(const float* X, int h, int width, float* power, float* L) {
    if (h < 0 || width < 0) return;
    // The powers between width zeros on either side: every sum then runs over 2 width + 1
    // entries, and the zeros added before the first and after the last bin leave it as the
    // plain loop has it (all terms are >= 0 or not numbers).
    const int w = std::min(width, h);
    std::fill(power, power + w, 0.0f);
    float* P = power + w;
    int j = 0;
    for (; j + 4 <= h + 1; j += 4) {
        const __m128 a = _mm_loadu_ps(X + 2 * j), b = _mm_loadu_ps(X + 2 * j + 4);
        const __m128 sa = _mm_mul_ps(a, a), sb = _mm_mul_ps(b, b);
        _mm_storeu_ps(P + j, _mm_add_ps(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm_shuffle_ps(sa, sb, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    for (; j <= h; ++j) P[j] = X[2 * j] * X[2 * j] + X[2 * j + 1] * X[2 * j + 1];
    std::fill(P + h + 1, P + h + 1 + w, 0.0f);
    // Sum of bin k + l in lane l: power[k + l + i] for i = 0 .. 2 w, in that order; four groups
    // of bins at a time, each with its own sum, so that the additions of one group need not wait
    // for another's.
    const __m128 zero = _mm_setzero_ps();
    int k = 0;
    for (; k + 16 <= h + 1; k += 16) {
        __m128 s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        const float* q = power + k;
        for (int i = 0; i <= 2 * w; ++i, ++q) {
            s0 = _mm_add_ps(s0, _mm_loadu_ps(q));
            s1 = _mm_add_ps(s1, _mm_loadu_ps(q + 4));
            s2 = _mm_add_ps(s2, _mm_loadu_ps(q + 8));
            s3 = _mm_add_ps(s3, _mm_loadu_ps(q + 12));
        }
        _mm_storeu_ps(L + k, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(s0)), _mm_cmpgt_ps(s0, zero)));
        _mm_storeu_ps(L + k + 4, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(s1)), _mm_cmpgt_ps(s1, zero)));
        _mm_storeu_ps(L + k + 8, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(s2)), _mm_cmpgt_ps(s2, zero)));
        _mm_storeu_ps(L + k + 12, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(s3)), _mm_cmpgt_ps(s3, zero)));
    }
    for (; k + 4 <= h + 1; k += 4) {
        __m128 s = zero;
        for (int i = 0; i <= 2 * w; ++i) s = _mm_add_ps(s, _mm_loadu_ps(power + k + i));
        _mm_storeu_ps(L + k, _mm_and_ps(rcp_estimate_ps(rsqrt_estimate_ps(s)), _mm_cmpgt_ps(s, zero)));
    }
    for (; k <= h; ++k) {
        float s = 0.0f;
        for (int i = 0; i <= 2 * w; ++i) s += power[k + i];
        L[k] = s > 0.0f ? rcp_estimate(rsqrt_estimate(s)) : 0.0f;
    }
}

void weight_magnitudes(int n, const float* curve, const float* bin_weight, const float* flag, float B, float* m) {
    for (int k = 0; k < n; ++k) {
        const float weight = flag[k] != 0.0f ? bin_weight[k] : 1.0f;
        m[k] = ((curve[k] - 1.0f) * B + 1.0f) * m[k] * weight + 1e-8f;
    }
}

void weight_magnitudes_vec(int n, const float* curve, const float* bin_weight, const float* flag, float B, float* m) {
    const __m128 one = _mm_set1_ps(1.0f), b = _mm_set1_ps(B), tiny = _mm_set1_ps(1e-8f), zero = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 on = _mm_cmpneq_ps(_mm_loadu_ps(flag + k), zero);
        const __m128 weight = _mm_or_ps(_mm_and_ps(on, _mm_loadu_ps(bin_weight + k)), _mm_andnot_ps(on, one));
        const __m128 scale = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(curve + k), one), b), one);
        _mm_storeu_ps(m + k, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(scale, _mm_loadu_ps(m + k)), weight), tiny));
    }
    weight_magnitudes(n - k, curve + k, bin_weight + k, flag + k, B, m + k);
}

void level_flags(int n, float threshold, float* L) {
    float R = 0.0f;
    for (int k = n - 1; k >= 0; --k) {
        R = fmax_inline(R, L[k]);
        L[k] = L[k] > R * threshold ? 1.0f : 0.0f;
    }
}

void level_flags_vec(int n, float threshold, float* L) {
    // The running largest level four bins at a time from the top: within a group the largest
    // from each lane up by two shifts, then the largest of the groups above. The levels hold no
    // value that is not a number, so the order of the comparisons does not change the largest.
    int k = n;
    float R = 0.0f;
    const int tail = n & 3;
    for (int j = 0; j < tail; ++j) {
        --k;
        R = fmax_inline(R, L[k]);
        L[k] = L[k] > R * threshold ? 1.0f : 0.0f;
    }
    const __m128 t = _mm_set1_ps(threshold), one = _mm_set1_ps(1.0f);
    __m128 above = _mm_set1_ps(R);
    while (k >= 4) {
        k -= 4;
        const __m128 x = _mm_loadu_ps(L + k);
        // Lane l: max(x[l], x[l + 1], ...) over the group.
        __m128 s = _mm_max_ps(x, _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(x), 4)));
        s = _mm_max_ps(s, _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(s), 8)));
        s = _mm_max_ps(s, above);
        _mm_storeu_ps(L + k, _mm_and_ps(_mm_cmpgt_ps(x, _mm_mul_ps(s, t)), one));
        above = _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 0, 0));
    }
}
