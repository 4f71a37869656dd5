#include "dsp/multiband/compressor2_lanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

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

}  // namespace

void centred_means(const float* const* src, float* const* dst, int rows, int n, int u) {
    if (n <= 0 || rows <= 0) return;
    if (u < 1) {
        for (int r = 0; r < rows; ++r) std::memmove(dst[r], src[r], sizeof(float) * static_cast<size_t>(n));
        return;
    }
    if (rows >= 2)
        Means<TwoRows>(src, dst, n, u);
    else
        Means<OneRow>(src, dst, n, u);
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
