/*
 * Appends runs of floats at a write position the caller keeps, with a four-wide SSE path that
 * falls back to the scalar loop.
 */
#include "engine/analysis/append_floats.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstdlib>

namespace {
// With d one float after s, the scalar loop spreads s[0] forward, whereas a four-wide load would
// still pick up the old values.
bool close_overlap(const float* a, const float* b, int count) {
    const std::ptrdiff_t d = a - b;
    return count < 4 || (d > -4 && d < 4);
}
}  // namespace

void append_floats(int count, int index, int* position, const float* source, float* destination) {
    if (count <= 0) return;
    const float* s = source + index;
    float* d = destination + *position;
    for (int i = 0; i < count; ++i) d[i] = s[i];
    *position += count;
}

void append_floats_aligned(int count, int index, int* position, const float* source, float* destination) {
    if (count <= 0) return;
    const float* s = source + index;
    float* d = destination + *position;
    // Aligned bases are not enough: _mm_load_ps and _mm_store_ps need s and d themselves on 16
    // bytes, and a count divisible by 4 leaves no tail.
    const bool aligned = (reinterpret_cast<std::uintptr_t>(source) & 15u) == 0 &&
                         (reinterpret_cast<std::uintptr_t>(destination) & 15u) == 0 && (count & 3) == 0 &&
                         (index & 3) == 0 && (*position & 3) == 0;
    if (!aligned || close_overlap(s, d, count)) {
        append_floats(count, index, position, source, destination);
        return;
    }
    for (int i = 0; i < count; i += 4) _mm_store_ps(d + i, _mm_load_ps(s + i));
    *position += count;
}
