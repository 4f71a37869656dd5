/*
 * Clips samples against per-entry thresholds and holds frequency bins to bounds. The kernels come
 * in a plain and a four-wide form, and the select functions pick one by the CPU flag on each call.
 * Templates share the clip bodies between the oversampling factors 1, 2 and 4, where one threshold
 * serves K entries. The hard range clip leaves the overshoot of its entries in an excess array
 * that the soft one reads and rewrites, so a hard pass has to come before the soft passes. The
 * four-wide clips work on whole groups of four entries.
 */
#include "dsp/clipper/clip_primitives.h"

#include <emmintrin.h>

#include <cmath>

#include "dsp/common/inline_minmax.h"
#include "platform/cpu.h"
#include "platform/vecmath.h"

namespace {

// Scalar minimum and maximum with the operand order of minps and maxps (the second operand
// when either is not a number), so that the plain and four-wide members give the same bits.
inline float min_ps1(float a, float b) { return a < b ? a : b; }
inline float max_ps1(float a, float b) { return a > b ? a : b; }

inline bool vec_on() { return sse2_enabled.load(std::memory_order_relaxed); }

// Thresholds of four consecutive entries at oversampling factor k, starting at entry i.
inline __m128 thresholds4(const float* t, int k, int i) {
    if (k == 1) return _mm_loadu_ps(t + i);
    if (k == 2) {
        // Loads just two thresholds and doubles each, as t0 t0 t1 t1; a load of four floats could
        // read past the end of t.
        const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + i / 2)));
        return _mm_unpacklo_ps(two, two);
    }
    return _mm_set1_ps(t[i / 4]);
}

inline int shift_of(int k) { return k == 2 ? 1 : (k == 4 ? 2 : 0); }

template <int K>
void clip_two_sided_plain(int count, float* v, const float* t, float x, float A, float B) {
    const float up = A * x, down = -(B * x);
    const int s = shift_of(K);
    for (int i = 0; i < K * count; ++i) {
        const float th = t[i >> s];
        // x = 2, A = 1, B = 0.5 and th = 0.5 give the bounds 1 and -0.5. A value that is not a
        // number leaves min_ps1 as the upper bound, and with levels of 0 or more it stays there.
        v[i] = max_ps1(min_ps1(v[i], up * th), down * th);
    }
}

template <int K>
void clip_two_sided_four(int count, float* v, const float* t, float x, float A, float B) {
    const __m128 up = _mm_set1_ps(A * x), down = _mm_set1_ps(-(B * x));
    // Whole groups only: K * count has to be a multiple of 4, or the last entries stay unclipped.
    for (int i = 0; i + 4 <= K * count; i += 4) {
        const __m128 th = thresholds4(t, K, i);
        const __m128 r = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(v + i), _mm_mul_ps(up, th)), _mm_mul_ps(down, th));
        _mm_storeu_ps(v + i, r);
    }
}

// Entries beyond +-T are mirrored back at T instead of being held there, but no further in than E.
// With T = 1 and E = 0.5, 0.9 stays, 1.2 becomes 0.8 and 1.8 becomes 0.5; negative entries fold
// likewise.
template <int K>
void fold_back_plain(int count, float* v, const float* t, float x, float y) {
    const int s = shift_of(K);
    for (int i = 0; i < K * count; ++i) {
        const float th = t[i >> s];
        const float T = x * th, E = y * th;
        const float T2 = T + T;
        const float a = min_ps1(v[i], max_ps1(T2 - v[i], E));
        // 0 - E matches the four-wide subtraction bit for bit: for E = 0 it gives +0, where -E
        // would give -0.
        v[i] = max_ps1(a, min_ps1((0.0f - T2) - a, 0.0f - E));
    }
}

template <int K>
void fold_back_four(int count, float* v, const float* t, float x, float y) {
    const __m128 xv = _mm_set1_ps(x), yv = _mm_set1_ps(y), zero = _mm_setzero_ps();
    for (int i = 0; i + 4 <= K * count; i += 4) {
        const __m128 th = thresholds4(t, K, i);
        const __m128 T = _mm_mul_ps(xv, th), E = _mm_mul_ps(yv, th);
        const __m128 T2 = _mm_add_ps(T, T);
        const __m128 in = _mm_loadu_ps(v + i);
        const __m128 a = _mm_min_ps(in, _mm_max_ps(_mm_sub_ps(T2, in), E));
        const __m128 b = _mm_max_ps(a, _mm_min_ps(_mm_sub_ps(_mm_sub_ps(zero, T2), a), _mm_sub_ps(zero, E)));
        _mm_storeu_ps(v + i, b);
    }
}

// Range clip of entries [start, end); reciprocal: 0 exact, 1 estimate + Newton, 2 raw estimate.
template <int K, bool Soft>
void range_plain(float* v, const float* t, int start, int end, float* excess, float x, float A, float B, float s,
                 int reciprocal) {
    // A hard pass holds entries at the level. A soft pass pushes them below it by p, which grows
    // with the overshoot. Either way excess ends as the distance between an entry's input and its
    // output.
    const float up = A * x, down = -(B * x);
    const int sh = shift_of(K);
    for (int i = start; i < end; ++i) {
        const float th = t[i >> sh];
        const float in = v[i];
        const float y = min_ps1(max_ps1(in, down * th), up * th);
        const float d = in - y;
        if (!Soft) {
            v[i] = y;
            excess[i] = std::fabs(d);
            continue;
        }
        float r, q;
        if (reciprocal == 0) {
            // With level 1, input 1.5 and an earlier excess of 0.5: d = 0.5, r = 0.5 / 1.5, q =
            // 1.5 and p = 0.25, so the output is 0.75 and the new excess 0.75.
            r = std::fabs(d) / (excess[i] + 1.0f);
        } else {
            r = std::fabs(d) * (reciprocal == 1 ? rcp_newton(excess[i] + 1.0f) : rcp_estimate(excess[i] + 1.0f));
        }
        // s has to be below 1 to keep 1 - r above 0; s = 0.875 holds q to 8.
        r = min_ps1(r, s);
        if (reciprocal == 0) q = 1.0f / (1.0f - r);
        else q = reciprocal == 1 ? rcp_newton(1.0f - r) : rcp_estimate(1.0f - r);
        const float lim = std::fabs(y);
        float p = (q - 1.0f) * d;
        // Held to |y|, the correction can bring the output down to 0 but not across it.
        p = max_ps1(min_ps1(p, lim), -lim);
        v[i] = y - p;
        excess[i] = std::fabs(d + p);
    }
}

template <int K, bool Soft>
void range_four(float* v, const float* t, int start, int end, float* excess, float x, float A, float B, float s) {
    const __m128 up = _mm_set1_ps(A * x), down = _mm_set1_ps(-(B * x));
    const __m128 one = _mm_set1_ps(1.0f), sv = _mm_set1_ps(s);
    const __m128 absmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    // start and end have to be multiples of 4, else the groups begin before start or stop short of
    // end.
    for (int g = start / 4; g < end / 4; ++g) {
        const int i = 4 * g;
        const __m128 th = thresholds4(t, K, i);
        const __m128 in = _mm_loadu_ps(v + i);
        const __m128 y = _mm_min_ps(_mm_max_ps(in, _mm_mul_ps(down, th)), _mm_mul_ps(up, th));
        const __m128 d = _mm_sub_ps(in, y);
        if (!Soft) {
            _mm_storeu_ps(v + i, y);
            _mm_storeu_ps(excess + i, _mm_and_ps(d, absmask));
            continue;
        }
        const __m128 ex = _mm_loadu_ps(excess + i);
        // The soft branch uses raw estimates where the plain form, as called below, divides or
        // refines, so the soft results of the two forms can differ in the low bits.
        __m128 r = _mm_mul_ps(_mm_and_ps(d, absmask), rcp_estimate_ps(_mm_add_ps(ex, one)));
        r = _mm_min_ps(r, sv);
        const __m128 q = rcp_estimate_ps(_mm_sub_ps(one, r));
        const __m128 lim = _mm_and_ps(y, absmask);
        __m128 p = _mm_mul_ps(_mm_sub_ps(q, one), d);
        p = _mm_max_ps(_mm_min_ps(p, lim), _mm_xor_ps(lim, sign));
        _mm_storeu_ps(v + i, _mm_sub_ps(y, p));
        _mm_storeu_ps(excess + i, _mm_and_ps(_mm_add_ps(d, p), absmask));
    }
}

// Squared magnitudes of two bins, each in both lanes of its pair.
inline __m128 power_pairs(__m128 v) {
    const __m128 sq = _mm_mul_ps(v, v);
    // The shuffle swaps real and imaginary parts within each pair, so both lanes end with the same
    // power and one gain scales the whole bin.
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Magnitude from the estimates refined by one Newton step: p * rsqrt(p) (0 for p = 0).
inline __m128 magnitude_newton(__m128 p) {
    // For p = 0 the reciprocal root has no finite value, so the mask below replaces the product by
    // 0.
    const __m128 m = _mm_mul_ps(p, rsqrt_newton_ps(p));
    return _mm_and_ps(m, _mm_cmpgt_ps(p, _mm_setzero_ps()));
}

// Gain min(num / den, 1) with den > 0 refined: shared by band_limit_reference and band_limit_scalar.
inline __m128 refined_gain(__m128 num, __m128 den) {
    return _mm_min_ps(_mm_mul_ps(num, rcp_newton_ps(den)), _mm_set1_ps(1.0f));
}

// Raw-estimate gain min(num / |X|, 1), 1 where |X| = 0.
inline __m128 raw_gain(__m128 num, __m128 px) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 g = _mm_min_ps(_mm_mul_ps(num, rsqrt_estimate_ps(px)), one);
    // A bin of power 0 takes the gain 1 whatever the estimate gives for it, so that nothing but a
    // number reaches the product.
    const __m128 nonzero = _mm_cmpgt_ps(px, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(nonzero, g), _mm_andnot_ps(nonzero, one));
}

// 1 / rsqrt(p): the magnitude from the raw estimates (0 for p = 0).
inline __m128 raw_magnitude(__m128 p) { return rcp_estimate_ps(rsqrt_estimate_ps(p)); }

// One bin of the refined limiters with exact arithmetic.
inline void exact_bin(float* X, float bound, float factor) {
    const float m = std::sqrt(X[0] * X[0] + X[1] * X[1]);
    const float g = fmin_inline((bound * factor) / (m + 1e-8f), 1.0f);
    X[0] *= g;
    X[1] *= g;
}

// Refined limiter over bins [0, bins): pairs with estimates, an odd last bin exact. With
// reference_pairs the bound of bin k is |R_k| + 1e-8, else R[2k].
void refined_limit(int bins, float* X, const float* R, float factor, bool reference_magnitude) {
    const __m128 f = _mm_set1_ps(factor), eps = _mm_set1_ps(1e-8f);
    int k = 0;
    for (; k + 2 <= bins; k += 2) {
        const __m128 x = _mm_loadu_ps(X + 2 * k);
        __m128 bound;
        if (reference_magnitude) {
            bound = _mm_add_ps(magnitude_newton(power_pairs(_mm_loadu_ps(R + 2 * k))), eps);
        } else {
            // The bound comes from the even float of each bin and fills both lanes, so the bin
            // keeps its phase.
            bound = _mm_setr_ps(R[2 * k], R[2 * k], R[2 * k + 2], R[2 * k + 2]);
        }
        const __m128 den = _mm_add_ps(magnitude_newton(power_pairs(x)), eps);
        const __m128 g = refined_gain(_mm_mul_ps(bound, f), den);
        _mm_storeu_ps(X + 2 * k, _mm_mul_ps(x, g));
    }
    // Frames of a multiple of 4 have an odd number of bins up to the top one: 1,024 gives 513,
    // that is 256 pairs and this one. A pair here would run past the end of X.
    if (k < bins) {
        float bound;
        if (reference_magnitude) bound = std::sqrt(R[2 * k] * R[2 * k] + R[2 * k + 1] * R[2 * k + 1]) + 1e-8f;
        else bound = R[2 * k];
        exact_bin(X + 2 * k, bound, factor);
    }
}

}  // namespace

void clip_two_sided(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_plain<1>(n, v, t, x, A, B);
}
void clip_two_sided_vec(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_four<1>(n, v, t, x, A, B);
}
void clip_two_sided_x2(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_plain<2>(n, v, t, x, A, B);
}
void clip_two_sided_x2_vec(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_four<2>(n, v, t, x, A, B);
}
void clip_two_sided_x4(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_plain<4>(n, v, t, x, A, B);
}
void clip_two_sided_x4_vec(int n, float* v, const float* t, float x, float A, float B) {
    clip_two_sided_four<4>(n, v, t, x, A, B);
}

void copy_clip_two_sided(int n, const float* src, const float* t, float* dst, float x, float A, float B) {
    const float up = A * x, down = -(B * x);
    for (int i = 0; i < n; ++i) dst[i] = max_ps1(min_ps1(src[i], up * t[i]), down * t[i]);
}

void copy_clip_two_sided_vec(int n, const float* src, const float* t, float* dst, float x, float A, float B) {
    const __m128 up = _mm_set1_ps(A * x), down = _mm_set1_ps(-(B * x));
    // n has to be a multiple of 4, or the end of dst stays unwritten.
    for (int i = 0; i + 4 <= n; i += 4) {
        const __m128 th = _mm_loadu_ps(t + i);
        _mm_storeu_ps(dst + i,
                      _mm_max_ps(_mm_min_ps(_mm_loadu_ps(src + i), _mm_mul_ps(up, th)), _mm_mul_ps(down, th)));
    }
}

// n counts thresholds in all six forms, so those of factor 2 and 4 work on 2n and 4n entries of v.
void fold_back_clip(int n, float* v, const float* t, float x, float y) { fold_back_plain<1>(n, v, t, x, y); }
void fold_back_clip_vec(int n, float* v, const float* t, float x, float y) { fold_back_four<1>(n, v, t, x, y); }
void fold_back_clip_x2(int n, float* v, const float* t, float x, float y) { fold_back_plain<2>(n, v, t, x, y); }
void fold_back_clip_x2_vec(int n, float* v, const float* t, float x, float y) { fold_back_four<2>(n, v, t, x, y); }
void fold_back_clip_x4(int n, float* v, const float* t, float x, float y) { fold_back_plain<4>(n, v, t, x, y); }
void fold_back_clip_x4_vec(int n, float* v, const float* t, float x, float y) { fold_back_four<4>(n, v, t, x, y); }

void range_clip(float* v, const float* t, int start, int end, float* excess, float x, float A, float B) {
    range_plain<1, false>(v, t, start, end, excess, x, A, B, 0.0f, 0);
}
void range_clip_vec(float* v, const float* t, int start, int end, float* excess, float x, float A, float B) {
    range_four<1, false>(v, t, start, end, excess, x, A, B, 0.0f);
}
// Reads excess as the earlier pass over the same entries left it, then replaces it; range_clip is
// the pass that fills it first.
void range_clip_soft(float* v, const float* t, int start, int end, float* excess, float x, float A, float B,
                     float s) {
    range_plain<1, true>(v, t, start, end, excess, x, A, B, s, 1);
}
void range_clip_soft_vec(float* v, const float* t, int start, int end, float* excess, float x, float A, float B,
                         float s) {
    range_four<1, true>(v, t, start, end, excess, x, A, B, s);
}
// start and end count entries of the oversampled v, so a whole frame of N samples is 0 .. 4N.
void range_clip_x4(float* v, const float* t, float* excess, int start, int end, float x, float A, float B) {
    range_plain<4, false>(v, t, start, end, excess, x, A, B, 0.0f, 0);
}
void range_clip_x4_vec(float* v, const float* t, float* excess, int start, int end, float x, float A, float B) {
    range_four<4, false>(v, t, start, end, excess, x, A, B, 0.0f);
}
void range_clip_soft_x4(float* v, const float* t, float* excess, int start, int end, float x, float A, float B,
                        float s) {
    range_plain<4, true>(v, t, start, end, excess, x, A, B, s, 0);
}
void range_clip_soft_x4_vec(float* v, const float* t, float* excess, int start, int end, float x, float A,
                            float B, float s) {
    range_four<4, true>(v, t, start, end, excess, x, A, B, s);
}

// Adds the magnitudes of bins 0 .. a - 1 to *first and of bins start .. end - 1 to *second.
// Neither is cleared here, so the caller sets their start values.
void magnitude_sums(int a, int start, int end, const float* X, float* first, float* second) {
    float s1 = 0.0f, s2 = 0.0f;
    for (int k = 0; k < a; ++k) s1 += std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]);
    for (int k = start; k < end; ++k) s2 += std::sqrt(X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1]);
    *first += s1;
    *second += s2;
}

// Bounds move to even bins, a upwards, start and end downwards: a = 5 sums bins 0 .. 5, and start
// = 5 with end = 9 sums bins 4 .. 7. With odd bounds the bins differ from those of the plain form,
// and X has to be readable up to the rounded a.
void magnitude_sums_vec(int a, int start, int end, const float* X, float* first, float* second) {
    // Each pair lane carries its bin's magnitude twice; half the lane sum is the bin sum.
    auto range = [X](int lo, int hi) {
        __m128 acc = _mm_setzero_ps();
        for (int k = lo; k + 2 <= hi; k += 2) acc = _mm_add_ps(acc, raw_magnitude(power_pairs(_mm_loadu_ps(X + 2 * k))));
        alignas(16) float l[4];
        _mm_store_ps(l, acc);
        return 0.5f * ((l[0] + l[1]) + (l[2] + l[3]));
    };
    *first += range(0, (a + 1) & ~1);
    *second += range(start & ~1, end & ~1);
}

// Covers bins 0 .. count / 2 - 1; the bin at count / 2 is left to the caller.
void band_limit_reference(int count, float* X, const float* R, float factor) {
    if (!X || !R || count < 2) return;
    refined_limit(count / 2, X, R, factor, true);
}

// Covers the same bins from raw estimates, without the added 1e-8. It takes whole pairs only, so
// count has to be a multiple of 4 to reach them all.
void band_limit_reference_vec(int count, float* X, const float* R, float factor) {
    if (!X || !R || count < 4) return;
    const __m128 f = _mm_set1_ps(factor);
    for (int k = 0; k + 2 <= count / 2; k += 2) {
        const __m128 x = _mm_loadu_ps(X + 2 * k);
        const __m128 bound = raw_magnitude(power_pairs(_mm_loadu_ps(R + 2 * k)));
        _mm_storeu_ps(X + 2 * k, _mm_mul_ps(x, raw_gain(_mm_mul_ps(bound, f), power_pairs(x))));
    }
}

// Takes count / 2 + 1 bins, the top one included, and reads only the even floats of R as bounds.
void band_limit_scalar(int count, float* X, const float* R, float factor) {
    if (!X || !R || count < 2) return;
    refined_limit(count / 2 + 1, X, R, factor, false);
}

// Each float of X gets its gain from the float of R at the same place, so both floats of a bin in
// R have to hold the same bound; otherwise the real and imaginary parts would be scaled apart. A
// bin of magnitude 2 with bound 1 comes out at about half.
void band_limit_complex(int count, float* X, const float* R, float factor) {
    if (!X || !R || count < 2) return;
    const int bins = count / 2 + 1;
    const __m128 f = _mm_set1_ps(factor);
    int k = 0;
    for (; k + 2 <= bins; k += 2) {
        const __m128 x = _mm_loadu_ps(X + 2 * k);
        const __m128 g = raw_gain(_mm_mul_ps(_mm_loadu_ps(R + 2 * k), f), power_pairs(x));
        _mm_storeu_ps(X + 2 * k, _mm_mul_ps(x, g));
    }
    if (k < bins) {
        // The last bin alone, in the low lanes (no read or write past the end); 64-bit moves that
        // need no 8-byte alignment of the float arrays.
        const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(X + 2 * k)));
        // The load clears the high lanes, so raw_gain gives them 1 and they have no effect.
        const __m128 r = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(R + 2 * k)));
        const __m128 g = raw_gain(_mm_mul_ps(r, f), power_pairs(x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(X + 2 * k), _mm_castps_si128(_mm_mul_ps(x, g)));
    }
}

// out gets this call's sum plus the one that carry kept from the call before, so a sum goes out
// twice: now and in the next call.
void sum_frames(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                float* carry) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int j = i; j < i + 4; ++j) {
            // The additions keep the order used in sum_frames_vec, since another order could round
            // differently.
            const float s = ((a[j] + b[j]) + c[j]) + extra[j];
            out[j] = carry[j] + s;
            carry[j] = s;
        }
    }
    for (; i < count; ++i) {
        const float s = ((a[i] + b[i]) + c[i]) + extra[i];
        out[i] = carry[i] + s;
        carry[i] = s;
    }
}

void sum_frames_vec(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                    float* carry) {
    // There is no loop for a remainder: count has to be a multiple of 4.
    for (int i = 0; i + 4 <= count; i += 4) {
        const __m128 s = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)), _mm_loadu_ps(c + i)),
            _mm_loadu_ps(extra + i));
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(carry + i), s));
        _mm_storeu_ps(carry + i, s);
    }
}

// Factors other than 2 and 4 act as 1. The flag is read on each call, so the arguments have to
// suit both forms, including lengths in whole groups of four.
void clip_two_sided_select(int k, int n, float* v, const float* t, float x, float A, float B) {
    const bool w = vec_on();
    if (k == 4) (w ? clip_two_sided_x4_vec : clip_two_sided_x4)(n, v, t, x, A, B);
    else if (k == 2) (w ? clip_two_sided_x2_vec : clip_two_sided_x2)(n, v, t, x, A, B);
    else (w ? clip_two_sided_vec : clip_two_sided)(n, v, t, x, A, B);
}

void copy_clip_two_sided_select(int n, const float* src, const float* t, float* dst, float x, float A, float B) {
    (vec_on() ? copy_clip_two_sided_vec : copy_clip_two_sided)(n, src, t, dst, x, A, B);
}

void fold_back_clip_select(int k, int n, float* v, const float* t, float x, float y) {
    const bool w = vec_on();
    if (k == 4) (w ? fold_back_clip_x4_vec : fold_back_clip_x4)(n, v, t, x, y);
    else if (k == 2) (w ? fold_back_clip_x2_vec : fold_back_clip_x2)(n, v, t, x, y);
    else (w ? fold_back_clip_vec : fold_back_clip)(n, v, t, x, y);
}

void band_limit_reference_select(int count, float* X, const float* R, float factor) {
    (vec_on() ? band_limit_reference_vec : band_limit_reference)(count, X, R, factor);
}

// The two forms read R differently, the complex one both floats of a bin and the scalar one the
// even float, so a bound stored twice suits both.
void band_limit_bins_select(int count, float* X, const float* R, float factor) {
    (vec_on() ? band_limit_complex : band_limit_scalar)(count, X, R, factor);
}

void sum_frames_select(int count, float* out, const float* a, const float* b, const float* c, const float* extra,
                       float* carry) {
    (vec_on() ? sum_frames_vec : sum_frames)(count, out, a, b, c, extra, carry);
}
