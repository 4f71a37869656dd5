/*
 * Shrinks a packed complex spectrum in place by scaling each bin with a real gain, so phases stay
 * as they were. Both entry points square and sum each bin's parts, derive a magnitude and lower it
 * by b. The first shares gain_ps between its vector and single-bin loops; the second inlines a
 * coarser estimate.
 */
#include "dsp/zivirazid/spectral_subtract.h"

#include <xmmintrin.h>

#include "platform/cpu.h"
#include "platform/vecmath.h"

namespace {

// Flooring p keeps the reciprocal root finite for a silent bin, where m becomes 1e-10 and can
// still be divided by. With b = 0.5, c = 1 and magnitude 2, the gain is 1.5 / 2 = 0.75, unless d
// is lower.
inline __m128 gain_ps(__m128 p, __m128 b, __m128 c, __m128 d) {
    const __m128 m = _mm_add_ps(_mm_mul_ps(p, rsqrt_newton_ps(_mm_max_ps(p, _mm_set1_ps(1e-30f)))),
                                _mm_set1_ps(1e-10f));
    const __m128 excess = _mm_max_ps(_mm_sub_ps(m, b), _mm_setzero_ps());
    return _mm_min_ps(_mm_mul_ps(_mm_mul_ps(c, excess), rcp_newton_ps(m)), d);
}

}  // namespace

void spectral_subtract(int n, float* x, float b, float c, float d) {
    if (!x || n < 1) return;
    const int bins = n / 2 + 1;
    const __m128 bv = _mm_set1_ps(b), cv = _mm_set1_ps(c), dv = _mm_set1_ps(d);
    int k = 0;
    if (sse2_enabled.load(std::memory_order_relaxed)) {
        for (; k + 2 <= bins; k += 2) {
            const __m128 v = _mm_loadu_ps(x + 2 * k);
            const __m128 sq = _mm_mul_ps(v, v);
            // Swapping neighbours before adding puts re² + im² in both lanes of a bin, so its two
            // parts get the same gain.
            const __m128 p = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
            _mm_storeu_ps(x + 2 * k, _mm_mul_ps(v, gain_ps(p, bv, cv, dv)));
        }
    }
    // Takes what the pair loop leaves: for n = 8 there are 5 bins, so bin 4 lands here. With the
    // switch off it handles them all.
    for (; k < bins; ++k) {
        float* xb = x + 2 * k;
        const float g = _mm_cvtss_f32(gain_ps(_mm_set1_ps(xb[0] * xb[0] + xb[1] * xb[1]), bv, cv, dv));
        xb[0] *= g;
        xb[1] *= g;
    }
}

void spectral_subtract_fast(int n, float* x, float b, float c, float d) {
    if (!x || n < 4) return;
    const int bins = n / 2 + 2;  // 0 .. n/2 + 1
    const __m128 bv = _mm_set1_ps(b), cv = _mm_set1_ps(c), dv = _mm_set1_ps(d);
    const __m128 tiny = _mm_set1_ps(1e-10f), floor2 = _mm_set1_ps(1e-20f);
    for (int k = 0; k < bins; k += 2) {  // bins is even for n >= 2
        const __m128 v = _mm_loadu_ps(x + 2 * k);
        const __m128 sq = _mm_mul_ps(v, v);
        const __m128 p = _mm_max_ps(_mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1))), floor2);
        // The second floor catches an estimate that rounds slightly below 1e-10.
        const __m128 m = _mm_max_ps(_mm_mul_ps(p, rsqrt_estimate_ps(p)), tiny);
        const __m128 excess = _mm_max_ps(_mm_sub_ps(m, bv), tiny);
        const __m128 g = _mm_min_ps(_mm_mul_ps(_mm_mul_ps(cv, excess), rcp_estimate_ps(m)), dv);
        _mm_storeu_ps(x + 2 * k, _mm_mul_ps(v, g));
    }
}
