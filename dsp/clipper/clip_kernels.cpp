#include "dsp/clipper/clip_kernels.h"
#include "dsp/common/block_helpers.h"

#include <algorithm>

#include "dsp/kernels/hann_window.h"

void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window) {
    windowed_copy(dst, src, 1024, a, head, tail, window);
}

void raised_cosine_table(float* table, int a) { make_hann_window(table, 1024, a, false); }
