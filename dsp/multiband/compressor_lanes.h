#pragma once
// Helpers of the compressor's passes that run one or two channels (or four gains) in the lanes
// of one SSE register: min and max with std::min's and std::max's operand order (so a NaN
// resolves as in the scalar step), a lane select, and lanes 0 .. L-1 from or to entry i of L
// rows.
#include <xmmintrin.h>

#include "dsp/common/sse_lanes.h"

namespace compressor_lanes {

using sse_lanes::Max;
using sse_lanes::Min;
using sse_lanes::Select;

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
