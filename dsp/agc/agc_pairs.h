#pragma once
// A stereo frame (two floats, channel 0 first) in lanes 0 and 1 of an SSE register, lanes 2 and 3
// zero, and back: the form in which the Agc's measurement and sample loop run both channels side
// by side.
#include <emmintrin.h>

namespace agc_pairs {

[[gnu::always_inline]] inline __m128 Load(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
[[gnu::always_inline]] inline void Store(float* p, __m128 v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
}

}  // namespace agc_pairs
