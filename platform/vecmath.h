#pragma once
// Approximate reciprocal and reciprocal square root through the processor's SSE estimates.
//
// The raw estimates have a relative error of at most 1.5 * 2^-12 (about 3.7e-4); the exact
// figures differ between processors. One Newton step squares that error, leaving a few units in
// the last place of a float (below 5e-7 relative for normal inputs).
// Zero gives infinity from the raw estimates and NaN after a Newton step (inf * 0); callers that
// may pass zero add a small offset first.
//
// Every estimate the program takes goes through the functions below. A build configured with
// ORLAVEX_ESTIMATE_SKEW (low, high, mixed, opposite) replaces each with the exact value moved by
// the full documented error, so that the tests' bounds can be proven against any processor's
// estimates, not only this one's (see vecmath.cpp). The program never sets it.
#include <xmmintrin.h>

#ifdef ORLAVEX_ESTIMATE_SKEW

float skewed_rcp(float a);
float skewed_rsqrt(float a);

inline __m128 skewed_lanes(__m128 a, float (*f)(float)) {
    alignas(16) float v[4];
    _mm_store_ps(v, a);
    for (float& x : v) x = f(x);
    return _mm_load_ps(v);
}

inline __m128 rcp_estimate_ps(__m128 a) { return skewed_lanes(a, skewed_rcp); }
inline __m128 rsqrt_estimate_ps(__m128 a) { return skewed_lanes(a, skewed_rsqrt); }
inline float rcp_estimate(float a) { return skewed_rcp(a); }
inline float rsqrt_estimate(float a) { return skewed_rsqrt(a); }
inline float rcp_estimate_in_register(float a) { return skewed_rcp(a); }

#else

// Four lanes. Inlined as early as the intrinsics themselves, so that a call site compiles to the
// same code as the intrinsic written out there.
[[gnu::always_inline]] inline __m128 rcp_estimate_ps(__m128 a) { return _mm_rcp_ps(a); }
[[gnu::always_inline]] inline __m128 rsqrt_estimate_ps(__m128 a) { return _mm_rsqrt_ps(a); }

// One lane; the same instruction as the four-lane forms, so both give the same bits.
inline float rcp_estimate(float a) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a))); }
inline float rsqrt_estimate(float a) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(a))); }

// rcp_estimate in the value's own register: rcpss leaves the register's other lanes as they
// were, and nothing reads them, so the value is not moved out and back to clear them first (two
// register-file crossings on a recursion that takes a reciprocal per sample).
[[gnu::always_inline]] inline float rcp_estimate_in_register(float v) {
    asm("rcpss %0, %0" : "+x"(v));
    return v;
}

#endif

// r' = 2r - a r^2, computed as (r + r) - (a r) r.
inline __m128 rcp_newton_ps(__m128 a) {
    const __m128 r = rcp_estimate_ps(a);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(a, r), r));
}

// y' = -0.5 y ((a y) y - 3).
inline __m128 rsqrt_newton_ps(__m128 a) {
    const __m128 y = rsqrt_estimate_ps(a);
    const __m128 ayy = _mm_mul_ps(_mm_mul_ps(a, y), y);
    return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), y), _mm_sub_ps(ayy, _mm_set1_ps(3.0f)));
}

// One lane; the same arithmetic as the four-lane forms, so both give the same bits.
inline float rcp_newton(float a) { return _mm_cvtss_f32(rcp_newton_ps(_mm_set_ss(a))); }
inline float rsqrt_newton(float a) { return _mm_cvtss_f32(rsqrt_newton_ps(_mm_set_ss(a))); }
