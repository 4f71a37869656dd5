#pragma once
// Approximate reciprocal and reciprocal square root through the processor's SSE estimates.
//
// The raw estimates have a relative error of at most 1.5 * 2^-12 (about 3.7e-4); the exact
// figures differ between processors. One Newton step squares that error, leaving a few units in
// the last place of a float (below 5e-7 relative for normal inputs).
// Zero gives infinity from the raw estimates and NaN after a Newton step (inf * 0); callers that
// may pass zero add a small offset first.
#include <xmmintrin.h>

// Four lanes.
inline __m128 rcp_estimate_ps(__m128 a) { return _mm_rcp_ps(a); }

// r' = 2r - a r^2, computed as (r + r) - (a r) r.
inline __m128 rcp_newton_ps(__m128 a) {
    const __m128 r = _mm_rcp_ps(a);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(a, r), r));
}

inline __m128 rsqrt_estimate_ps(__m128 a) { return _mm_rsqrt_ps(a); }

// y' = -0.5 y ((a y) y - 3).
inline __m128 rsqrt_newton_ps(__m128 a) {
    const __m128 y = _mm_rsqrt_ps(a);
    const __m128 ayy = _mm_mul_ps(_mm_mul_ps(a, y), y);
    return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), y), _mm_sub_ps(ayy, _mm_set1_ps(3.0f)));
}

// One lane; the same arithmetic as the four-lane forms, so both give the same bits.
inline float rcp_estimate(float a) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a))); }
inline float rcp_newton(float a) { return _mm_cvtss_f32(rcp_newton_ps(_mm_set_ss(a))); }
inline float rsqrt_estimate(float a) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(a))); }
inline float rsqrt_newton(float a) { return _mm_cvtss_f32(rsqrt_newton_ps(_mm_set_ss(a))); }
