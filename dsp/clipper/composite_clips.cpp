// Clipping rules of the two-channel composite transforms, plain and four-wide.
#include "dsp/clipper/composite_clips.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "platform/cpu.h"

namespace {

inline float limit_of(const float* T, int k, float x) { return T[k] * x * 0.5f; }

inline __m128 abs_ps(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// clamp(v, -m, m) in the order of the plain forms: min(max(v, -m), m).
inline __m128 clamp_ps(__m128 v, __m128 m) { return _mm_min_ps(_mm_max_ps(v, _mm_sub_ps(_mm_setzero_ps(), m)), m); }

void clamp_lanes(float* v, const float* T, int a, int b, int L, float x) {
    for (int k = a; k < b; ++k) {
        const float m = limit_of(T, k, x);
        float* p = v + size_t(k) * L;
        for (int j = 0; j < L; ++j) p[j] = std::min(std::max(p[j], -m), m);
    }
}

void clamp_lanes_vec(float* v, const float* T, int a, int b, int L, float x) {
    for (int k = a; k < b; ++k) {
        const __m128 m = _mm_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        for (int j = 0; j < L; j += 4) _mm_storeu_ps(p + j, clamp_ps(_mm_loadu_ps(p + j), m));
    }
}

}  // namespace

void clip_lanes4(float* v, const float* T, int a, int b, float x) { clamp_lanes(v, T, a, b, 4, x); }
void clip_lanes4_vec(float* v, const float* T, int a, int b, float x) { clamp_lanes_vec(v, T, a, b, 4, x); }
void clip_lanes16(float* v, const float* T, int a, int b, float x) { clamp_lanes(v, T, a, b, 16, x); }
void clip_lanes16_vec(float* v, const float* T, int a, int b, float x) { clamp_lanes_vec(v, T, a, b, 16, x); }

void clip_hard_record(float* v, float* record, const float* T, int a, int b, int L, float x) {
    for (int k = a; k < b; ++k) {
        const float m = limit_of(T, k, x);
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; ++j) {
            const float c = std::min(std::max(p[j], -m), m);
            r[j] = std::fabs(p[j] - c);
            p[j] = c;
        }
    }
}

void clip_hard_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x) {
    for (int k = a; k < b; ++k) {
        const __m128 m = _mm_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; j += 4) {
            const __m128 s = _mm_loadu_ps(p + j);
            const __m128 c = clamp_ps(s, m);
            _mm_storeu_ps(r + j, abs_ps(_mm_sub_ps(s, c)));
            _mm_storeu_ps(p + j, c);
        }
    }
}

void clip_soft_record(float* v, float* record, const float* T, int a, int b, int L, float x, float knee) {
    for (int k = a; k < b; ++k) {
        const float m = limit_of(T, k, x);
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; ++j) {
            const float c = std::min(std::max(p[j], -m), m);
            const float e = p[j] - c;
            const float rho = std::fabs(e) / (r[j] + 1e-8f);
            const float q = 1.0f - std::min(rho, knee);
            const float ac = std::fabs(c);
            const float u = std::min(std::max(e * (1.0f / q - 1.0f), -ac), ac);
            p[j] = c - u;
            r[j] = std::fabs(e + u);
        }
    }
}

void clip_soft_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x, float knee) {
    const __m128 kk = _mm_set1_ps(knee);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 guard = _mm_set1_ps(1e-8f);
    for (int k = a; k < b; ++k) {
        const __m128 m = _mm_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        float* r = record + size_t(k) * L;
        for (int j = 0; j < L; j += 4) {
            const __m128 s = _mm_loadu_ps(p + j);
            const __m128 c = clamp_ps(s, m);
            const __m128 e = _mm_sub_ps(s, c);
            // The floor keeps rho finite: with e = 0 and r = 0 the estimate of 1/0 would make
            // rho = 0 * inf = NaN, and min(NaN, k) would depend on the operand order.
            const __m128 rho = _mm_mul_ps(abs_ps(e), _mm_rcp_ps(_mm_add_ps(_mm_loadu_ps(r + j), guard)));
            const __m128 q = _mm_sub_ps(one, _mm_min_ps(rho, kk));
            const __m128 ac = abs_ps(c);
            const __m128 g = _mm_mul_ps(e, _mm_sub_ps(_mm_rcp_ps(q), one));
            const __m128 u = _mm_min_ps(_mm_max_ps(g, _mm_sub_ps(_mm_setzero_ps(), ac)), ac);
            _mm_storeu_ps(p + j, _mm_sub_ps(c, u));
            _mm_storeu_ps(r + j, abs_ps(_mm_add_ps(e, u)));
        }
    }
}

void clip_shaped(float* v, const float* T, int a, int b, int L, float x, float w) {
    for (int k = a; k < b; ++k) {
        const float m = limit_of(T, k, x);
        float* p = v + size_t(k) * L;
        for (int j = 0; j < L; ++j) {
            const float e = p[j] - std::min(std::max(p[j], -m), m);
            const float s = p[j] - w * e;
            if (e > 0.0f) p[j] = std::max(s, 0.0f);
            else if (e < 0.0f) p[j] = std::min(s, 0.0f);
        }
    }
}

void clip_shaped_vec(float* v, const float* T, int a, int b, int L, float x, float w) {
    const __m128 ww = _mm_set1_ps(w);
    const __m128 zero = _mm_setzero_ps();
    for (int k = a; k < b; ++k) {
        const __m128 m = _mm_set1_ps(limit_of(T, k, x));
        float* p = v + size_t(k) * L;
        for (int j = 0; j < L; j += 4) {
            const __m128 s = _mm_loadu_ps(p + j);
            const __m128 e = _mm_sub_ps(s, clamp_ps(s, m));
            const __m128 t = _mm_sub_ps(s, _mm_mul_ps(ww, e));
            const __m128 up = _mm_cmpgt_ps(e, zero);
            const __m128 down = _mm_cmplt_ps(e, zero);
            __m128 out = _mm_or_ps(_mm_and_ps(up, _mm_max_ps(t, zero)), _mm_andnot_ps(up, s));
            out = _mm_or_ps(_mm_and_ps(down, _mm_min_ps(t, zero)), _mm_andnot_ps(down, out));
            _mm_storeu_ps(p + j, out);
        }
    }
}

float composite_soft_knee(float d) { return d <= 0.375f ? 0.5f + d : 0.875f; }

void composite_clip_by_rule(float* v, float* record, const float* T, int a, int b, int L, float x, bool shaped,
                            int passes, float d, float w) {
    const bool wide = sse2_enabled.load(std::memory_order_relaxed);
    if (shaped) (wide ? clip_shaped_vec : clip_shaped)(v, T, a, b, L, x, w);
    else if (passes == 1) (wide ? clip_hard_record_vec : clip_hard_record)(v, record, T, a, b, L, x);
    else (wide ? clip_soft_record_vec : clip_soft_record)(v, record, T, a, b, L, x, composite_soft_knee(d));
}

void composite_clip_plain(float* v, const float* T, int a, int b, int L, float x) {
    const bool wide = sse2_enabled.load(std::memory_order_relaxed);
    if (L == 16) (wide ? clip_lanes16_vec : clip_lanes16)(v, T, a, b, x);
    else (wide ? clip_lanes4_vec : clip_lanes4)(v, T, a, b, x);
}
