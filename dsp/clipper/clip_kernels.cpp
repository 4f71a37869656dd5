#include "dsp/clipper/clip_kernels.h"
#include "dsp/common/block_helpers.h"

#include <xmmintrin.h>

#include <algorithm>

#include "dsp/kernels/hann_window.h"

void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window) {
    windowed_copy(dst, src, 1024, a, head, tail, window);
}

void complex_copy_masked(float* d, const float* s, bool first, bool second, const float* w) {
    if (!d || !s || !w) return;
    for (int i = 0; i < 128; ++i) d[i] = first ? s[i] * w[i] : s[i];
    for (int i = 128; i < 256; ++i) d[i] = second ? s[i] * w[i] : s[i];
}

// The scalar cosine and power of the C library stand in for the four-wide ones of a vector
// mathematics library; the table is built off the per-sample path (on a change of c).
void raised_cosine_table(float* table, int c) { make_hann_window(table, 1024, c, false); }

void add_frame(float* d, const float* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_add_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
    for (; i < n; ++i) d[i] += s[i];
}

void subtract_frame(float* d, const float* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_sub_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
    for (; i < n; ++i) d[i] -= s[i];
}
