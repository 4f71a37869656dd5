#include "dsp/clipper/slope_kernels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/common/inline_minmax.h"
#include "platform/vecmath.h"

namespace {

// Exponent codes of the target: 0 (X), 1 (X / B), 2 (X / sqrt(B)), 4 (X / B^(1/4)).
template <int E>
inline float scalar_target(float x, float B) {
    if constexpr (E == 1) return x / B;
    else if constexpr (E == 2) return float(double(x) / std::sqrt(double(B)));
    else if constexpr (E == 4) return float(double(x) / std::sqrt(std::sqrt(double(B))));
    else return x;
}

inline float weight_before(const float* Wt, int b) { return b > 0 ? Wt[b - 1] : 1.0f; }

// The scalar walk over the range; at(i) is the sample at position i.
template <int E, class At>
void scalar_walk(const SlopeKernelArgs& a, At at) {
    float y = at(a.first - 1);
    for (int p = a.first; p < a.end; p += 16) {
        const int b = p >> 4;
        const float l = fmax_inline(weight_before(a.Wt, b), 1.0f), m = fmax_inline(a.Wt[b + 1], 1.0f);
        float o = a.Wt[b];
        const float t = 4096.0f * a.V[b];
        y = fmax_inline(fmin_inline(y, t), -t);
        const float v = a.u * rcp_estimate(1.01f * t);
        float w = o * a.c;
        o = fmax_inline(o, 1.0f);
        if (!(l > 1.0f || m > 1.0f || o > 1.0f)) w *= 0.01f;
        const int n = std::min(16, a.end - p);
        for (int i = 0; i < n; ++i) {
            // Row: v y + 0.5 truncated towards zero, held to -512 .. 512 (a non-number gives 0).
            const float r = fmax_inline(fmin_inline(v * y + 0.5f, 512.0f), -512.0f);
            const int A = std::isnan(r) ? 0 : int(r);
            const float d = a.T[2 * (A + 768)] * t, g = a.T[2 * (A + 768) + 1] * t;
            const float B = std::max({float(16 - i) * (l - 1.0f) / 16.0f + 1.0f,
                                      float(i + 1) * (m - 1.0f) / 16.0f + 1.0f, o});
            float z = scalar_target<E>(at(p + i), B);
            const float diff = z - y;
            const float k = fmax_inline(diff * rcp_estimate(fmax_inline(fmin_inline(diff, g), d) * w), 1.0f);
            z = fmin_inline(z, y + k * g);
            y = fmax_inline(z, y + k * d);
            at(p + i) = y;
        }
    }
}

template <int E>
void scalar_kernel(const SlopeKernelArgs& a) {
    if (!a.V || !a.Wt || !a.X || !a.T || a.end <= a.first) return;
    float* X = a.X;
    const int base = a.base, mask = a.mask;
    scalar_walk<E>(a, [X, base, mask](int i) -> float& { return X[base | (i & mask)]; });
}

template <int E>
inline __m128 lane_target(__m128 x, __m128 B) {
    if constexpr (E == 1) return _mm_mul_ps(x, rcp_estimate_ps(B));
    else if constexpr (E == 2) return _mm_mul_ps(x, rsqrt_estimate_ps(B));
    // B^(-1/4) as rsqrt(sqrt(B)): rsqrt(rsqrt(B)) would be B^(+1/4) and multiply the target by the
    // weight's fourth root where the scalar form divides by it.
    else if constexpr (E == 4) return _mm_mul_ps(x, rsqrt_estimate_ps(_mm_sqrt_ps(B)));
    else return x;
}

// The (down, up) pairs of the table at the level rows of four lanes: the row of a lane is v y
// truncated towards zero (a non-number or a value beyond the integer range gives the lowest
// integer, as the conversion instruction does), held to -512 .. 512; each pair (eight bytes) is
// loaded straight into the registers.
struct RowSlopes {
    __m128 down, up;
};

inline RowSlopes row_slopes(const float* T, __m128 v, __m128 y) {
    const __m128i A = _mm_cvttps_epi32(_mm_mul_ps(v, y));
    const __m128i lo = _mm_set1_epi32(-512), hi = _mm_set1_epi32(512);
    const __m128i below = _mm_cmplt_epi32(A, lo), above = _mm_cmpgt_epi32(A, hi);
    __m128i row = _mm_or_si128(_mm_and_si128(below, lo), _mm_andnot_si128(below, A));
    row = _mm_or_si128(_mm_and_si128(above, hi), _mm_andnot_si128(above, row));
    row = _mm_add_epi32(row, _mm_set1_epi32(768));
    auto pair = [T](int32_t r) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + 2 * r)); };
    const __m128i p0 = pair(_mm_cvtsi128_si32(row)), p1 = pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(row, 1)));
    const __m128i p2 = pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(row, 2)));
    const __m128i p3 = pair(_mm_cvtsi128_si32(_mm_shuffle_epi32(row, 3)));
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1)), p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3));
    return {_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1))};
}

// All four lanes hold the same bits.
inline bool same_bits(__m128 a, __m128 b) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b)))) == 0xf;
}

template <int E>
void lane_kernel(const SlopeKernelArgs& a, const SlopeLaneArgs& la) {
    if (!a.V || !a.Wt || !a.X || !a.T || a.end <= a.first) return;
    const int R = a.end - a.first;
    if (!la.source || !la.work) return;
    const int base = a.base, mask = a.mask;
    const float* src = la.source;
    float* work = la.work;
    auto write_back = [&](int pos, float value) {
        if (la.kind == 1 && pos >= la.half) return;
        if (la.kind == 2 && pos < la.half) return;
        a.X[base | (pos & mask)] = value;
    };
    if (R % 64 != 0) {
        // Not four equal quarters of whole blocks: the scalar walk over a copy of the source
        // (the sample before the range first), copied back by kind.
        const int first = a.first;
        for (int i = first - 1; i < a.end; ++i) work[i - first + 1] = src[base | (i & mask)];
        scalar_walk<E>(a, [work, first](int i) -> float& { return work[i - first + 1]; });
        for (int i = first; i < a.end; ++i) write_back(i, work[i - first + 1]);
        return;
    }
    const int q = R / 4;
    int s[4];
    for (int k = 0; k < 4; ++k) s[k] = a.first + k * q;

    // Interleave the quarters from the source; each lane starts from the sample before its
    // quarter as the source holds it.
    for (int j = 0; j < q; ++j)
        for (int k = 0; k < 4; ++k) work[4 * j + k] = src[base | ((s[k] + j) & mask)];
    alignas(16) float y0[4];
    for (int k = 0; k < 4; ++k) y0[k] = src[base | ((s[k] - 1) & mask)];
    __m128 y = _mm_load_ps(y0);

    // A step's slopes come from the level row of the sample before it, which ends a long chain
    // of dependent operations. Most steps reach their target (their output is that target), so
    // the row of each step's target is looked up beside that chain and taken by the next step
    // when its sample is that target bit for bit in all four lanes; otherwise the row of the
    // sample itself is looked up. Either way each step reads the row of its own sample.
    __m128 z_last = y;
    bool reached = false;
    const __m128 one = _mm_set1_ps(1.0f), sixteenth = _mm_set1_ps(1.0f / 16.0f);
    const __m128 cc = _mm_set1_ps(a.c), uu = _mm_set1_ps(a.u), hundredth = _mm_set1_ps(0.01f);
    for (int jb = 0; jb < q; jb += 16) {
        alignas(16) float L[4], M[4], O[4], Tl[4];
        for (int k = 0; k < 4; ++k) {
            const int b = (s[k] + jb) >> 4;
            L[k] = weight_before(a.Wt, b);
            M[k] = a.Wt[b + 1];
            O[k] = a.Wt[b];
            Tl[k] = 4096.0f * a.V[b];
        }
        const __m128 l = _mm_max_ps(_mm_load_ps(L), one), m = _mm_max_ps(_mm_load_ps(M), one);
        __m128 o = _mm_load_ps(O);
        const __m128 t = _mm_load_ps(Tl), negt = _mm_sub_ps(_mm_setzero_ps(), t);
        y = _mm_max_ps(_mm_min_ps(y, t), negt);
        const __m128 v = _mm_mul_ps(uu, rcp_estimate_ps(_mm_mul_ps(_mm_set1_ps(1.01f), t)));
        __m128 w = _mm_mul_ps(o, cc);
        o = _mm_max_ps(o, one);
        // None of the three weights above 1: w is 0.01 itself.
        const __m128 heavy = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(l, one), _mm_cmpgt_ps(m, one)), _mm_cmpgt_ps(o, one));
        w = _mm_or_ps(_mm_and_ps(heavy, w), _mm_andnot_ps(heavy, hundredth));
        const __m128 lm1 = _mm_sub_ps(l, one), mm1 = _mm_sub_ps(m, one);
        // The block's first sample is the last target held to this block's limit when the step
        // before reached that target.
        RowSlopes ahead = row_slopes(a.T, v, _mm_max_ps(_mm_min_ps(z_last, t), negt));
        for (int i = 0; i < 16; ++i) {
            const RowSlopes row = reached ? ahead : row_slopes(a.T, v, y);
            const __m128 d = _mm_mul_ps(row.down, t), g = _mm_mul_ps(row.up, t);
            const __m128 B = _mm_max_ps(
                _mm_max_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(float(16 - i)), lm1), sixteenth), one),
                           _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(float(i + 1)), mm1), sixteenth), one)),
                o);
            float* cell = work + 4 * (jb + i);
            const __m128 target = lane_target<E>(_mm_loadu_ps(cell), B);
            if (i < 15) ahead = row_slopes(a.T, v, target);
            const __m128 diff = _mm_sub_ps(target, y);
            const __m128 den = _mm_mul_ps(_mm_max_ps(_mm_min_ps(diff, g), d), w);
            // k first in the max: a non-number (0 / 0) gives 1.
            const __m128 k = _mm_max_ps(_mm_mul_ps(diff, rcp_estimate_ps(den)), one);
            const __m128 z = _mm_min_ps(target, _mm_add_ps(y, _mm_mul_ps(k, g)));
            y = _mm_max_ps(z, _mm_add_ps(y, _mm_mul_ps(k, d)));
            reached = same_bits(y, target);
            z_last = target;
            _mm_storeu_ps(cell, y);
        }
    }
    // The 16 positions after the range in the work area are cleared.
    std::fill(work + 4 * q, work + 4 * q + 64, 0.0f);

    // Copy back by part kind.
    for (int j = 0; j < q; ++j)
        for (int k = 0; k < 4; ++k) write_back(s[k] + j, work[4 * j + k]);
}

}  // namespace

void band_variant_step(const SlopeKernelArgs& a) { scalar_kernel<1>(a); }
void band_variant_a(const SlopeKernelArgs& a) { scalar_kernel<2>(a); }
void band_variant_c(const SlopeKernelArgs& a) { scalar_kernel<4>(a); }
void band_variant_e(const SlopeKernelArgs& a) { scalar_kernel<0>(a); }

void band_variant_kernel(const SlopeKernelArgs& a, const SlopeLaneArgs& l) { lane_kernel<1>(a, l); }
void band_variant_b(const SlopeKernelArgs& a, const SlopeLaneArgs& l) { lane_kernel<2>(a, l); }
void band_variant_d(const SlopeKernelArgs& a, const SlopeLaneArgs& l) { lane_kernel<4>(a, l); }
void band_variant_f(const SlopeKernelArgs& a, const SlopeLaneArgs& l) { lane_kernel<0>(a, l); }
