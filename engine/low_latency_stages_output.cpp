#include "engine/low_latency_stages_output.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr float kUpper = 4e27f;
constexpr float kLower = -4e27f;
constexpr float kFloor = -3.9e27f;

void sanitize_channel(float* x, int n) {
    const __m128 upper = _mm_set1_ps(kUpper);
    const __m128 lower = _mm_set1_ps(kLower);
    const __m128 floor = _mm_set1_ps(kFloor);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        // Ordered compares: a NaN fails both and is masked to 0.
        const __m128 inside = _mm_and_ps(_mm_cmplt_ps(v, upper), _mm_cmpgt_ps(v, lower));
        _mm_storeu_ps(x + i, _mm_and_ps(inside, _mm_max_ps(v, floor)));
    }
    for (; i < n; ++i) {
        const float v = x[i];
        x[i] = v > kLower && v < kUpper ? std::max(v, kFloor) : 0.0f;
    }
}

}  // namespace

void low_latency_sanitize(float* buffers, int stride, int channels, int frame, uint8_t& direction) {
    if (!buffers || channels <= 0 || frame <= 0) {
        direction ^= 1;
        return;
    }
    const bool backwards = direction != 0;
    for (int k = 0; k < channels; ++k) {
        const int c = backwards ? channels - 1 - k : k;
        sanitize_channel(buffers + size_t(c) * size_t(stride), frame);
    }
    direction ^= 1;
}
