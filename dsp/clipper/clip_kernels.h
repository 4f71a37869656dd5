#pragma once
// Small frame kernels of the channel engine's short-time rows.

// windowed_copy (dsp/common/block_helpers.h) of exactly 1,024 samples.
void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window);
// 1,024 floats: complementary power-1.71 raised-cosine edges of 2 x (a / 2) points at both ends,
// 1 between (make_hann_window over 1,024 points).
void raised_cosine_table(float* table, int a);
