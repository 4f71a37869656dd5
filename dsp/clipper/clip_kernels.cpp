#include "dsp/clipper/clip_kernels.h"

#include <algorithm>

#include "dsp/kernels/hann_window.h"

void windowed_copy(float* dst, const float* src, int n, int a, bool head, bool tail, const float* window) {
    a = std::clamp(a, 0, n);
    for (int i = 0; i < n; ++i) dst[i] = src[i];
    if (head)
        for (int i = 0; i < a; ++i) dst[i] = src[i] * window[i];
    if (tail)
        for (int i = n - a; i < n; ++i) dst[i] = src[i] * window[i];
}

void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window) {
    windowed_copy(dst, src, 1024, a, head, tail, window);
}

void raised_cosine_table(float* table, int a) { make_hann_window(table, 1024, a, false); }
