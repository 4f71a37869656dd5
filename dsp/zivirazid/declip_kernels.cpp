#include "dsp/zivirazid/declip_kernels.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

#include "dsp/clipper/limit_magnitude.h"
#include "dsp/kernels/window_frame.h"
#include "platform/fft_table.h"
#include "platform/fft.h"
#include "platform/vecmath.h"

void declip_fft_frames(DeclipFrameWork* work, int n, const float* a, const float* b, float* out,
                       const float* window, float g, void* fft_work) {
    if (!work || !a || !b || !out || !window || n < kDeclipFrame) return;
    const FftSpec* setup = fft_specs[8 - 1];
    if (!setup) {
        std::memmove(out, a, sizeof(float) * size_t(n));
        return;
    }
    const int last = n - kDeclipFrame;
    int o = 0;
    for (; o <= last; o += kDeclipHop) {
        const bool first = o == 0;
        const bool end = o == last;
        window_frame(work->frameA, a + o, !first, !end, window);
        window_frame(work->frameB, b + o, !first, !end, window);
        fft_forward_inplace(setup, work->frameA, fft_work);
        fft_forward_inplace(setup, work->frameB, fft_work);
        // All 129 bins of the packed layout; DC and Nyquist are real, so their magnitude is
        // the absolute value of the real part.
        limit_magnitude(kDeclipFrame + 2, work->frameA, work->frameB, g);
        fft_inverse_inplace(setup, work->frameA, fft_work);
        const float* f = work->frameA;
        float* dst = out + o;
        if (first) {
            for (int k = 0; k < kDeclipHop; ++k) dst[k] = f[k];
        } else {
            for (int k = 0; k < kDeclipHop; ++k) dst[k] += f[k] * window[k];
        }
        if (end) {
            for (int k = kDeclipHop; k < kDeclipFrame; ++k) dst[k] = f[k];
        } else {
            for (int k = kDeclipHop; k < kDeclipFrame; ++k) dst[k] = f[k] * window[k];
        }
    }
    const int written = o - kDeclipHop + kDeclipFrame;
    for (int k = written; k < n; ++k) out[k] = 0.0f;
}

namespace {

// Exact form for a single bin.
inline void floor_bin(float* x, const float* r, float a, float b) {
    const float m = std::sqrt(x[0] * x[0] + x[1] * x[1]) + 1e-10f;
    const float rr = std::fmax(std::sqrt(r[0] * r[0] + r[1] * r[1]) + 1e-10f - b, 0.0f);
    const float gain = std::fmax(rr, m - a) / m;
    x[0] *= gain;
    x[1] *= gain;
}

// sqrt(p) as p * rsqrt(p) with one Newton step; the floor keeps p = 0 from giving 0 * inf.
inline __m128 sqrt_ps(__m128 p) {
    return _mm_mul_ps(p, rsqrt_newton_ps(_mm_max_ps(p, _mm_set1_ps(1e-30f))));
}

inline __m128 power_pairs(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

void spectral_subtract_with_floor(float* x, int n, const float* r, float a, float b) {
    if (!x || !r) return;
    const int last = n / 2;  // bins 1 .. last
    if (last < 1) return;
    const __m128 eps = _mm_set1_ps(1e-10f);
    const __m128 av = _mm_set1_ps(a), bv = _mm_set1_ps(b);
    int k = 1;
    for (; k + 1 <= last; k += 2) {
        const __m128 xv = _mm_loadu_ps(x + 2 * k);
        const __m128 rv = _mm_loadu_ps(r + 2 * k);
        const __m128 m = _mm_add_ps(sqrt_ps(power_pairs(xv)), eps);
        const __m128 rr = _mm_max_ps(_mm_sub_ps(_mm_add_ps(sqrt_ps(power_pairs(rv)), eps), bv), _mm_setzero_ps());
        const __m128 gain = _mm_mul_ps(_mm_max_ps(rr, _mm_sub_ps(m, av)), rcp_newton_ps(m));
        _mm_storeu_ps(x + 2 * k, _mm_mul_ps(xv, gain));
    }
    if (k == last) floor_bin(x + 2 * k, r + 2 * k, a, b);
}
