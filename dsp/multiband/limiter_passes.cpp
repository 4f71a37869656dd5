#include "dsp/multiband/limiter_passes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace {

inline float RampAt(const float* ramp, int k, int rampLength) {
    if (rampLength < 1) return 1.0f;
    return ramp[k < rampLength ? k : rampLength - 1];
}

// k never runs past the ramp's end by more than a group, and never overflows.
inline int Advance(int k, int by, int rampLength) {
    const int cap = rampLength > 0 ? rampLength : 0;
    return k >= cap ? cap : k + by;
}

// The ramp values of the next four steps of a scalar pass if none of them hits (step j reads
// ramp at k + j, or the last value once k has reached the ramp's end, where it then stays), in
// step order, and the k after them. False where the four straddle the ramp's end.
inline bool FourRampSteps(const float* ramp, int k, int rampLength, __m128& r, int& next) {
    const int cap = rampLength > 0 ? rampLength : 0;
    if (k >= cap) {
        r = _mm_set1_ps(RampAt(ramp, k, rampLength));
        next = cap;
        return true;
    }
    if (k + 4 > rampLength) return false;
    r = _mm_loadu_ps(ramp + k);
    next = k + 4;
    return true;
}

}  // namespace

// The scalar passes try four elements at once: assuming none of them hits, their gains follow
// the ramp with the same float operations as one element at a time; a group of four with a hit
// in it (or straddling the ramp's end) is done one element at a time. The results are those of
// the plain element loop, bit for bit.
int window_backward_min(int count, int hold, const float* window, const float* samples, const float* ramp,
                        float* out, float limit, int rampLength) {
    float d = 1.0f;
    int k = std::max(hold, 0);
    auto step = [&](int i) {
        const float f = (1.0f - d) * RampAt(ramp, k, rampLength) + d;
        const float a = std::fabs(samples[i]);
        const float lim = window[i] * limit;
        if (lim < a * f) {
            d = lim / a;
            out[i] = d;
            k = 0;
        } else {
            out[i] = f;
            k = Advance(k, 1, rampLength);
        }
    };
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f), L = _mm_set1_ps(limit);
    int i = count - 1;
    while (i >= 3) {
        __m128 r;
        int next;
        if (FourRampSteps(ramp, k, rampLength, r, next)) {
            // Lanes in memory order, elements i - 3 .. i: steps 3 .. 0.
            r = _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 1, 2, 3));
            const __m128 D = _mm_set1_ps(d);
            const __m128 f = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, D), r), D);
            const __m128 a = _mm_andnot_ps(sign, _mm_loadu_ps(samples + i - 3));
            const __m128 lim = _mm_mul_ps(_mm_loadu_ps(window + i - 3), L);
            if (_mm_movemask_ps(_mm_cmplt_ps(lim, _mm_mul_ps(a, f))) == 0) {
                _mm_storeu_ps(out + i - 3, f);
                k = next;
                i -= 4;
                continue;
            }
        }
        for (const int end = i - 4; i > end; --i) step(i);
    }
    for (; i >= 0; --i) step(i);
    return k;
}

int window_scan_4(int count, int hold, const float* window, const float* samples, const float* ramp, float* out,
                  float limit, int rampLength) {
    float d = 1.0f;
    int k = std::max(hold, 0);
    for (int end = count; end > 0; end -= 4) {
        const int start = std::max(end - 4, 0);
        const int w = end - start;
        float m = 0.0f;
        for (int i = start; i < end; ++i) m = std::max(m, std::fabs(samples[i] * window[i]));
        // Element end - 1 - j is j elements further from the last hit than element end - 1.
        const float furthest = (1.0f - d) * RampAt(ramp, k + w - 1, rampLength) + d;
        if (furthest * m > limit) {
            d = limit / m;
            for (int i = start; i < end; ++i) out[i] = d;
            k = 0;
        } else {
            for (int j = 0; j < w; ++j) out[end - 1 - j] = (1.0f - d) * RampAt(ramp, k + j, rampLength) + d;
            k = Advance(k, w, rampLength);
        }
    }
    return k;
}

int window_peak_hold(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength) {
    float c = 1.0f;
    int k = std::max(hold, 0);
    auto step = [&](int i) {
        const float e = (1.0f - c) * RampAt(ramp, k, rampLength) + c;
        const float a = std::fabs(samples[i]);
        const float lim = window[i] * limit;
        float f;
        if (a * e > lim) {
            c = lim / a;
            k = 0;
            f = std::min(out[i], c);
        } else {
            k = Advance(k, 1, rampLength);
            f = std::min(e, out[i]);
        }
        out[i] = f;
        gains[i] *= f;
    };
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f), L = _mm_set1_ps(limit);
    int i = 0;
    while (i + 4 <= count) {
        __m128 r;
        int next;
        if (FourRampSteps(ramp, k, rampLength, r, next)) {
            const __m128 C = _mm_set1_ps(c);
            const __m128 e = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, C), r), C);
            const __m128 a = _mm_andnot_ps(sign, _mm_loadu_ps(samples + i));
            const __m128 lim = _mm_mul_ps(_mm_loadu_ps(window + i), L);
            if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_mul_ps(a, e), lim)) == 0) {
                // std::min(e, out) lane by lane: out where out < e, else e.
                const __m128 f = _mm_min_ps(_mm_loadu_ps(out + i), e);
                _mm_storeu_ps(out + i, f);
                _mm_storeu_ps(gains + i, _mm_mul_ps(_mm_loadu_ps(gains + i), f));
                k = next;
                i += 4;
                continue;
            }
        }
        for (const int end = i + 4; i < end; ++i) step(i);
    }
    for (; i < count; ++i) step(i);
    return k;
}

int window_max_pairs(int count, int hold, const float* window, float* gains, const float* samples,
                     const float* ramp, float limit, float* out, int rampLength) {
    float c = 1.0f;
    int k = std::max(hold, 0);
    for (int start = 0; start < count; start += 4) {
        const int end = std::min(start + 4, count);
        const int w = end - start;
        float m = 0.0f;
        for (int i = start; i < end; ++i) m = std::max(m, std::fabs(samples[i] * window[i]));
        const float cOld = c;
        const float last = (1.0f - cOld) * RampAt(ramp, k + w - 1, rampLength) + cOld;
        for (int j = 0; j < w; ++j) {
            const int i = start + j;
            const float e = (1.0f - cOld) * RampAt(ramp, k + j, rampLength) + cOld;
            out[i] = std::min(out[i], e);
            gains[i] *= out[i];
        }
        if (last * m > limit) {
            c = limit / m;
            k = 0;
        } else {
            k = Advance(k, w, rampLength);
        }
    }
    return k;
}
