#include "dsp/multiband/compressor2_lanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/sse_lanes.h"

namespace compressor2_lanes {
namespace {

// One row in a double, or two rows in the lanes of one register: the same additions,
// subtractions, divisions and conversions per lane (addpd, subpd, divpd and cvtpd2ps round
// each lane as addsd, subsd, divsd and cvtsd2ss round the one value).
struct OneRow {
    using V = double;
    static V Zero() { return 0.0; }
    static V Load(const float* const* s, int i) { return s[0][i]; }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static void Mean(float* const* d, int i, V sum, double count) { d[0][i] = static_cast<float>(sum / count); }
};
struct TwoRows {
    using V = __m128d;
    static V Zero() { return _mm_setzero_pd(); }
    static V Load(const float* const* s, int i) {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(s[0] + i), _mm_load_ss(s[1] + i)));
    }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
    static void Mean(float* const* d, int i, V sum, double count) {
        const __m128 m = _mm_cvtpd_ps(_mm_div_pd(sum, _mm_set1_pd(count)));
        _mm_store_ss(d[0] + i, m);
        _mm_store_ss(d[1] + i, _mm_shuffle_ps(m, m, 1));
    }
};

// Three or four rows in two registers, each pair's chain beside the other's (for three rows
// the fourth lane repeats the third row's sum and is not stored).
template <int R>
struct FourRows {
    struct V {
        __m128d lo, hi;
    };
    static V Zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
    static V Load(const float* const* s, int i) {
        const float* s3 = s[R == 4 ? 3 : 2];
        return {_mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(s[0] + i), _mm_load_ss(s[1] + i))),
                _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(s[2] + i), _mm_load_ss(s3 + i)))};
    }
    static V Add(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static V Sub(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static void Mean(float* const* d, int i, V sum, double count) {
        const __m128d c = _mm_set1_pd(count);
        const __m128 lo = _mm_cvtpd_ps(_mm_div_pd(sum.lo, c)), hi = _mm_cvtpd_ps(_mm_div_pd(sum.hi, c));
        _mm_store_ss(d[0] + i, lo);
        _mm_store_ss(d[1] + i, _mm_shuffle_ps(lo, lo, 1));
        _mm_store_ss(d[2] + i, hi);
        if constexpr (R == 4) _mm_store_ss(d[3] + i, _mm_shuffle_ps(hi, hi, 1));
    }
};

// The running sum's chain is the loop's cost (an addition and a subtraction per element, one
// after the other); the window's clipped ends are split off, so that each stretch knows whether
// it adds, takes off or both and by what count it divides, without a test or a min/max per
// element. Element i adds src[i + u] when i < a = n - u, takes off src[i - u] when i >= b = u, and
// divides by hi - lo + 1: i + u + 1 below both, n between a and b (a window wider than the row),
// 2u + 1 between b and a, n - i + u above both.
template <class K>
void Means(const float* const* src, float* const* dst, int n, int u) {
    typename K::V sum = K::Zero();
    const int a = std::clamp(n - u, 0, n), b = std::min(u, n);
    for (int i = 0; i < b; ++i) sum = K::Add(sum, K::Load(src, i));
    int i = 0;
    for (; i < std::min(a, b); ++i) {
        sum = K::Add(sum, K::Load(src, i + u));
        K::Mean(dst, i, sum, static_cast<double>(i + u + 1));
    }
    if (a <= b) {
        for (; i < b; ++i) K::Mean(dst, i, sum, static_cast<double>(n));
    } else {
        const double whole = static_cast<double>(2 * u + 1);
        for (; i < a; ++i) {
            sum = K::Add(sum, K::Load(src, i + u));
            K::Mean(dst, i, sum, whole);
            sum = K::Sub(sum, K::Load(src, i - u));
        }
    }
    for (; i < n; ++i) {
        K::Mean(dst, i, sum, static_cast<double>(n - i + u));
        sum = K::Sub(sum, K::Load(src, i - u));
    }
}

// x[i] *= g for i < n.
void scale(float* x, float g, int n) {
    const __m128 k = _mm_set1_ps(g);
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), k));
    for (; i < n; ++i) x[i] *= g;
}

// D[i] = |s[i] w[i] + T[i]| for i in [from, to).
void add_rectify(const float* s, const float* w, const float* T, float* D, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s + i), _mm_loadu_ps(w + i)), _mm_loadu_ps(T + i));
        _mm_storeu_ps(D + i, sse_lanes::Abs(t));
    }
    for (; i < to; ++i) D[i] = std::fabs(s[i] * w[i] + T[i]);
}

// t = s[i] w[i] + T[i], tail[i] = t, D[i] = |t r[i]| for i in [from, to); T[i] (tail[hop + i])
// is read before tail[i] is written.
void add_keep_rectify(const float* s, const float* w, const float* T, const float* r, float* tail, float* D,
                      int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s + i), _mm_loadu_ps(w + i)), _mm_loadu_ps(T + i));
        _mm_storeu_ps(tail + i, t);
        _mm_storeu_ps(D + i, sse_lanes::Abs(_mm_mul_ps(t, _mm_loadu_ps(r + i))));
    }
    for (; i < to; ++i) {
        const float t = s[i] * w[i] + T[i];
        tail[i] = t;
        D[i] = std::fabs(t * r[i]);
    }
}

// tail[i] = s[i] w[i], D[i] = |s[i] r[i]| for i in [from, to).
void scale_rectify(const float* s, const float* w, const float* r, float* tail, float* D, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128 v = _mm_loadu_ps(s + i);
        _mm_storeu_ps(tail + i, _mm_mul_ps(v, _mm_loadu_ps(w + i)));
        _mm_storeu_ps(D + i, sse_lanes::Abs(_mm_mul_ps(v, _mm_loadu_ps(r + i))));
    }
    for (; i < to; ++i) {
        const float v = s[i];
        tail[i] = v * w[i];
        D[i] = std::fabs(v * r[i]);
    }
}

// t = s[i] w[i], tail[i] = t, D[i] = |t r[i]| for i in [from, to).
void scale_keep_rectify(const float* s, const float* w, const float* r, float* tail, float* D, int from, int to) {
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const __m128 t = _mm_mul_ps(_mm_loadu_ps(s + i), _mm_loadu_ps(w + i));
        _mm_storeu_ps(tail + i, t);
        _mm_storeu_ps(D + i, sse_lanes::Abs(_mm_mul_ps(t, _mm_loadu_ps(r + i))));
    }
    for (; i < to; ++i) {
        const float t = s[i] * w[i];
        tail[i] = t;
        D[i] = std::fabs(t * r[i]);
    }
}

}  // namespace

void scale_row(float* x, float g, int n) { scale(x, g, n); }

void overlap_rectify(const float* s, const float* W1, const float* W5, const float* W6, float* tail, float* D,
                     int frame, int ov, int stride) {
    const int hop = frame - ov;
    // Element by element, four at a time: element i reads tail[hop + i] before any element
    // writes it (tail[j] is written at element j, hop >= 0) and s[i] before D[i] (s may be D), so
    // four elements read together and then written give what one after the other give.
    if (!(ov > frame / 2)) {
        add_rectify(s, W6, tail + hop, D, 0, ov);
        scale_rectify(s, W6, W1, tail, D, ov, frame);
    } else {
        // Elements below min(max(hop, ov), stride - hop) add the tail.
        const int added = std::clamp(std::min(std::max(hop, ov), stride - hop), 0, frame);
        add_keep_rectify(s, W6, tail + hop, W5, tail, D, 0, added);
        scale_keep_rectify(s, W6, W5, tail, D, added, frame);
    }
}

void centred_means(const float* const* src, float* const* dst, int rows, int n, int u) {
    if (n <= 0 || rows <= 0) return;
    if (u < 1) {
        for (int r = 0; r < rows; ++r) std::memmove(dst[r], src[r], sizeof(float) * static_cast<size_t>(n));
        return;
    }
    for (int r = 0; r < rows; r += 4) {
        switch (std::min(rows - r, 4)) {
        case 1: Means<OneRow>(src + r, dst + r, n, u); break;
        case 2: Means<TwoRows>(src + r, dst + r, n, u); break;
        case 3: Means<FourRows<3>>(src + r, dst + r, n, u); break;
        default: Means<FourRows<4>>(src + r, dst + r, n, u); break;
        }
    }
}

void weighted_power_sums(const float* const* x, const float* w, int rows, int n, double* num, double& den) {
    double d = 0.0;
    if (rows >= 2) {
        __m128d s = _mm_setzero_pd();
        for (int i = 0; i < n; ++i) {
            const __m128d v = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(x[0] + i), _mm_load_ss(x[1] + i)));
            s = _mm_add_pd(s, _mm_mul_pd(_mm_mul_pd(v, v), _mm_set1_pd(w[i])));
            d += w[i];
        }
        _mm_storel_pd(num, s);
        _mm_storeh_pd(num + 1, s);
    } else {
        double s = 0.0;
        for (int i = 0; i < n; ++i) {
            s += static_cast<double>(x[0][i]) * x[0][i] * w[i];
            d += w[i];
        }
        num[0] = s;
    }
    den = d;
}

}  // namespace compressor2_lanes
