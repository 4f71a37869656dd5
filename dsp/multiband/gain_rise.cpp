#include "dsp/multiband/gain_rise.h"

#include <emmintrin.h>

#include <algorithm>

#include "dsp/common/sse_lanes.h"

namespace {

constexpr float kRise = 1.0075f;

// Element k of the four rows, one a lane, and back.
inline __m128 gather(const float* const p[4], int k) { return _mm_setr_ps(p[0][k], p[1][k], p[2][k], p[3][k]); }
inline void scatter(float* const p[4], int k, __m128 v) {
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (int l = 0; l < 4; ++l) p[l][k] = x[l];
}

// Elements k .. k + 3 of the four rows as four vectors of one element each, and back.
inline void load4(const float* const p[4], int k, __m128 e[4]) {
    e[0] = _mm_loadu_ps(p[0] + k);
    e[1] = _mm_loadu_ps(p[1] + k);
    e[2] = _mm_loadu_ps(p[2] + k);
    e[3] = _mm_loadu_ps(p[3] + k);
    _MM_TRANSPOSE4_PS(e[0], e[1], e[2], e[3]);
}
inline void store4(float* const p[4], int k, __m128 e[4]) {
    _MM_TRANSPOSE4_PS(e[0], e[1], e[2], e[3]);
    _mm_storeu_ps(p[0] + k, e[0]);
    _mm_storeu_ps(p[1] + k, e[1]);
    _mm_storeu_ps(p[2] + k, e[2]);
    _mm_storeu_ps(p[3] + k, e[3]);
}

}  // namespace

void limit_rise_and_apply(const RiseLimitedRow& row, int m) {
    if (m <= 0) return;
    float* g = row.gains;
    float* x = row.signal;
    float v = g[m - 1];
    for (int k = m - 1; k >= 0; --k) {
        v = std::min(v * kRise, g[k]);
        g[k] = v;
    }
    for (int k = 0; k < m; ++k) {
        v = std::min(v * kRise, g[k]);
        x[k] *= row.outputGain * v;
    }
}

void limit_rise_and_apply4(const RiseLimitedRow rows[4], int m) {
    if (m <= 0) return;
    float* const g[4] = {rows[0].gains, rows[1].gains, rows[2].gains, rows[3].gains};
    float* const x[4] = {rows[0].signal, rows[1].signal, rows[2].signal, rows[3].signal};
    const __m128 rise = _mm_set1_ps(kRise);
    const __m128 out = _mm_setr_ps(rows[0].outputGain, rows[1].outputGain, rows[2].outputGain, rows[3].outputGain);
    const int whole = m & ~3;
    __m128 v = gather(g, m - 1);
    // Down: the elements above the last group of four one by one, then four at a time.
    for (int k = m - 1; k >= whole; --k) {
        v = sse_lanes::Min(_mm_mul_ps(v, rise), gather(g, k));
        scatter(g, k, v);
    }
    for (int k = whole - 4; k >= 0; k -= 4) {
        __m128 e[4];
        load4(g, k, e);
        for (int i = 3; i >= 0; --i) e[i] = v = sse_lanes::Min(_mm_mul_ps(v, rise), e[i]);
        store4(g, k, e);
    }
    // Up, continuing from element 0's limited gain.
    for (int k = 0; k < whole; k += 4) {
        __m128 e[4], s[4];
        load4(g, k, e);
        load4(x, k, s);
        for (int i = 0; i < 4; ++i) {
            v = sse_lanes::Min(_mm_mul_ps(v, rise), e[i]);
            s[i] = _mm_mul_ps(s[i], _mm_mul_ps(out, v));
        }
        store4(x, k, s);
    }
    for (int k = whole; k < m; ++k) {
        v = sse_lanes::Min(_mm_mul_ps(v, rise), gather(g, k));
        scatter(x, k, _mm_mul_ps(gather(x, k), _mm_mul_ps(out, v)));
    }
}
