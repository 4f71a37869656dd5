#include "dsp/clipper/limit_magnitude.h"

#include <xmmintrin.h>

#include "platform/cpu.h"
#include "platform/vecmath.h"

namespace {

// sqrt(p) as p * rsqrt(p); the floor keeps p = 0 from giving 0 * inf.
inline __m128 magnitude_ps(__m128 p) {
    return _mm_mul_ps(p, rsqrt_newton_ps(_mm_max_ps(p, _mm_set1_ps(1e-30f))));
}

// Four lanes: the squared magnitudes of two bins, each duplicated (re and im lanes).
inline __m128 power_pairs(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    // (re0^2 + im0^2) in lanes 0 and 1, (re1^2 + im1^2) in lanes 2 and 3.
    const __m128 swapped = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(sq, swapped);
}

inline __m128 factor_ps(__m128 px, __m128 py, __m128 g) {
    const __m128 eps = _mm_set1_ps(1e-8f);
    const __m128 mx = _mm_add_ps(magnitude_ps(px), eps);
    const __m128 my = _mm_add_ps(magnitude_ps(py), eps);
    const __m128 f = _mm_mul_ps(_mm_mul_ps(my, g), rcp_newton_ps(mx));
    return _mm_min_ps(_mm_set1_ps(1.0f), f);
}

}  // namespace

void limit_magnitude(int count, float* x, const float* y, float g) {
    if (!x || !y || count < 2) return;
    const int bins = count / 2;
    const __m128 gv = _mm_set1_ps(g);
    int b = 0;
    if (sse2_enabled.load(std::memory_order_relaxed)) {
        for (; b + 2 <= bins; b += 2) {
            const __m128 xv = _mm_loadu_ps(x + 2 * b);
            const __m128 yv = _mm_loadu_ps(y + 2 * b);
            const __m128 f = factor_ps(power_pairs(xv), power_pairs(yv), gv);
            _mm_storeu_ps(x + 2 * b, _mm_mul_ps(xv, f));
        }
    }
    for (; b < bins; ++b) {
        float* xb = x + 2 * b;
        const float* yb = y + 2 * b;
        const __m128 px = _mm_set1_ps(xb[0] * xb[0] + xb[1] * xb[1]);
        const __m128 py = _mm_set1_ps(yb[0] * yb[0] + yb[1] * yb[1]);
        const float f = _mm_cvtss_f32(factor_ps(px, py, gv));
        xb[0] *= f;
        xb[1] *= f;
    }
}
