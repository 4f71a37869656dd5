#include "dsp/zivirazid/gain_expand.h"

#include <xmmintrin.h>

#include <algorithm>

namespace {

// The sixteen weights k / 16 in four groups, and their complements.
inline __m128 weights(int group) {
    const float b = float(4 * group) * 0.0625f;
    return _mm_setr_ps(b, b + 0.0625f, b + 0.125f, b + 0.1875f);
}

// dst[0 .. 15] = a x (1 - k/16) + b x k/16, four at a time.
inline void ramp16(float* dst, float a, float b) {
    const __m128 av = _mm_set1_ps(a), bv = _mm_set1_ps(b), one = _mm_set1_ps(1.0f);
    for (int q = 3; q >= 0; --q) {
        const __m128 w = weights(q);
        _mm_storeu_ps(dst + 4 * q, _mm_add_ps(_mm_mul_ps(av, _mm_sub_ps(one, w)), _mm_mul_ps(bv, w)));
    }
}

inline void ramp16_scalar(float* dst, int limit, float a, float b) {
    for (int k = 15; k >= 0; --k) {
        const float w = static_cast<float>(k) * 0.0625f;
        if (k < limit) dst[k] = a * (1.0f - w) + b * w;
    }
}

void fill_ends(int T, float* g, float first, float last) {
    for (int i = 0; i < std::min(8, T); ++i) g[i] = first;
    for (int i = std::max(T - 8, 0); i < T; ++i) g[i] = last;
}

}  // namespace

void expand_gain_x16_scalar(int T, int n, float* g, float first, float last) {
    if (!g || n < 1 || T < 1) return;
    for (int i = n - 2; i >= 0; --i) ramp16_scalar(g + 16 * i + 8, T - (16 * i + 8), g[i], g[i + 1]);
    fill_ends(T, g, first, last);
}

void expand_gain_x16(int T, int n, float* g, float first, float last) {
    if (!g || n < 1 || T < 1) return;
    for (int i = n - 2; i >= 0; --i) {
        const int at = 16 * i + 8;
        // Both points are read before the block is written: block i starts after point i + 1
        // for every i >= 1, and block 0 reads its two points first.
        const float a = g[i], b = g[i + 1];
        if (at + 16 <= T)
            ramp16(g + at, a, b);
        else
            ramp16_scalar(g + at, T - at, a, b);
    }
    fill_ends(T, g, first, last);
}

void expand_gain_x16_min_scalar(int n, float* g, float first) {
    if (!g || n < 1) return;
    for (int j = n - 1; j >= 1; --j) {
        const float lo = std::min(g[j - 1], g[j]), hi = std::min(g[j], g[j + 1]);
        ramp16_scalar(g + 16 * j, 16, lo, hi);
    }
    for (int k = 0; k < 16; ++k) g[k] = first;
}

void expand_gain_x16_min(int n, float* g, float first) {
    if (!g || n < 1) return;
    for (int j = n - 1; j >= 1; --j) {
        const float lo = std::min(g[j - 1], g[j]), hi = std::min(g[j], g[j + 1]);
        ramp16(g + 16 * j, lo, hi);
    }
    const __m128 f = _mm_set1_ps(first);
    for (int k = 0; k < 16; k += 4) _mm_storeu_ps(g + k, f);
}
