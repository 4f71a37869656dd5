#include "dsp/clipper/bin_limits.h"

#include <xmmintrin.h>

#include <cmath>

#include "dsp/common/inline_minmax.h"
#include "platform/vecmath.h"

// Every kernel loads and stores unaligned: aligned arrays take the same path at no cost, and a
// caller's buffer that is only 8-byte aligned is not a fault.

namespace {

// re^2 + im^2 of each bin, in both lanes of its pair.
inline __m128 pair_power(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}

// min(product, 1) with the product as the first operand: a not-a-number product gives 1.
inline __m128 gain_of(__m128 product) { return _mm_min_ps(product, _mm_set1_ps(1.0f)); }

// 1 / |z| from the raw estimates: rcp(rcp(rsqrt(p))); infinity for p = 0.
inline __m128 raw_inverse_magnitude(__m128 p) { return rcp_estimate_ps(rcp_estimate_ps(rsqrt_estimate_ps(p))); }

inline void limit_group(float* z, __m128 bound) {
    const __m128 v = _mm_loadu_ps(z);
    _mm_storeu_ps(z, _mm_mul_ps(v, gain_of(_mm_mul_ps(bound, raw_inverse_magnitude(pair_power(v))))));
}

}  // namespace

void complex_limit(int n, float* z, const float* b) {
    if (n < -3 || !z || !b) return;
    const int groups = n / 4 + 1;
    for (int i = 0; i < groups; ++i) limit_group(z + 4 * i, _mm_loadu_ps(b + 4 * i));
}

void complex_limit_scaled(float* z, const float* b, float x) {
    if (!z || !b) return;
    constexpr int kGroups = kLimitFrameFloats / 4;
    if (x == 1.0f || std::isnan(x)) {
        for (int i = 0; i < kGroups; ++i) limit_group(z + 4 * i, _mm_loadu_ps(b + 4 * i));
        return;
    }
    const __m128 f = _mm_set1_ps(x);
    for (int i = 0; i < kGroups; ++i) limit_group(z + 4 * i, _mm_mul_ps(f, _mm_loadu_ps(b + 4 * i)));
}

void complex_limit_513(float* z, const float* b, float g) {
    if (!z || !b) return;
    const __m128 f = _mm_set1_ps(g), eps = _mm_set1_ps(1e-8f), half = _mm_set1_ps(-0.5f),
                 three = _mm_set1_ps(3.0f);
    for (int k = 0; k < 512; k += 2) {
        const __m128 v = _mm_loadu_ps(z + 2 * k);
        const __m128 p = pair_power(v);
        // |z| = p y (-0.5) (y (p y) - 3): the reciprocal square root refined once, times p.
        const __m128 y = rsqrt_estimate_ps(p);
        const __m128 py = _mm_mul_ps(p, y);
        const __m128 m = _mm_mul_ps(_mm_mul_ps(py, half), _mm_sub_ps(_mm_mul_ps(y, py), three));
        const __m128 d = _mm_add_ps(m, eps);
        // 1 / d refined once: 2r - d r r.
        const __m128 r = rcp_estimate_ps(d);
        const __m128 inv = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(d, r), r));
        const __m128 bound = _mm_setr_ps(b[2 * k], b[2 * k], b[2 * k + 2], b[2 * k + 2]);
        _mm_storeu_ps(z + 2 * k, _mm_mul_ps(v, gain_of(_mm_mul_ps(_mm_mul_ps(f, bound), inv))));
    }
    // Nyquist: exact.
    const float m = std::sqrt(z[1024] * z[1024] + z[1025] * z[1025]);
    const float gain = fmin_inline((g * b[1024]) / (m + 1e-8f), 1.0f);
    z[1024] *= gain;
    z[1025] *= gain;
}

void complex_limit_to_reference(float* a, const float* r, float x) {
    if (!a || !r) return;
    const __m128 f = _mm_set1_ps(x);
    for (int i = 0; i < kReferenceLimitFloats; i += 4) {
        const __m128 ref = rcp_estimate_ps(rsqrt_estimate_ps(pair_power(_mm_loadu_ps(r + i))));
        limit_group(a + i, _mm_mul_ps(f, ref));
    }
}

void fourth_root_clamped(int n, const float* x, float* y) {
    if (!x || !y) return;
    for (int i = 0; i < n; ++i) {
        const double v = fmax_inline(double(x[i]), 1.0);
        y[i] = static_cast<float>(std::sqrt(std::sqrt(v)));
    }
}

void fourth_root_clamped_fast(int n, const float* x, float* y) {
    if (!x || !y) return;
    const __m128 one = _mm_set1_ps(1.0f);
    for (int i = 0; i + 4 <= n; i += 4) {
        // max with the input first: a not-a-number input takes the 1.
        const __m128 v = _mm_max_ps(_mm_loadu_ps(x + i), one);
        _mm_storeu_ps(y + i, rsqrt_estimate_ps(rsqrt_estimate_ps(v)));
    }
}
