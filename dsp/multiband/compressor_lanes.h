#pragma once
// Helpers of the compressor's passes that run one or two channels (or four gains) in the lanes
// of one SSE register: min and max with std::min's and std::max's operand order (so a NaN
// resolves as in the scalar step), a lane select, and lanes 0 .. L-1 from or to entry i of L
// rows.
#include <xmmintrin.h>

namespace compressor_lanes {

// std::min(a, b) is b < a ? b : a; minps(x, y) is x < y ? x : y.
[[gnu::always_inline]] inline __m128 Min(__m128 a, __m128 b) { return _mm_min_ps(b, a); }
// std::max(a, b) is a < b ? b : a; maxps(x, y) is x > y ? x : y.
[[gnu::always_inline]] inline __m128 Max(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
// a where m is set, else b.
[[gnu::always_inline]] inline __m128 Select(__m128 m, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}

template <int L>
[[gnu::always_inline]] inline __m128 LoadLanes(const float* const (&row)[L], int i) {
    static_assert(L == 1 || L == 2);
    if constexpr (L == 1)
        return _mm_load_ss(row[0] + i);
    else
        return _mm_unpacklo_ps(_mm_load_ss(row[0] + i), _mm_load_ss(row[1] + i));
}
template <int L>
[[gnu::always_inline]] inline void StoreLanes(float* const (&row)[L], int i, __m128 v) {
    static_assert(L == 1 || L == 2);
    _mm_store_ss(row[0] + i, v);
    if constexpr (L == 2) _mm_store_ss(row[1] + i, _mm_shuffle_ps(v, v, 1));
}

}  // namespace compressor_lanes
