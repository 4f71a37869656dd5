#pragma once
// Four-lane forms of the scalar steps' minimum, maximum, select and absolute value for passes that
// run several rows, bands or channels in the lanes of one SSE register: min and max take
// std::min's and std::max's operand order, so that a lane that is not a number resolves as the
// scalar step does.
#include <xmmintrin.h>

namespace sse_lanes {

// std::min(a, b) is b < a ? b : a; minps(x, y) is x < y ? x : y.
[[gnu::always_inline]] inline __m128 Min(__m128 a, __m128 b) { return _mm_min_ps(b, a); }
// std::max(a, b) is a < b ? b : a; maxps(x, y) is x > y ? x : y.
[[gnu::always_inline]] inline __m128 Max(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
// a where m is set, else b.
[[gnu::always_inline]] inline __m128 Select(__m128 m, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}
// std::fabs: the sign bit cleared.
[[gnu::always_inline]] inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

}  // namespace sse_lanes
