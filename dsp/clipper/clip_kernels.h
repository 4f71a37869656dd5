#pragma once
// Small frame kernels of the channel engine: its short-time rows and the sums of its band signals.

// windowed_copy (dsp/common/block_helpers.h) of exactly 1,024 samples: all 1,024 floats copied,
// the first a as src * window with head set, the last a (1,024 - a .. 1,023) likewise with tail
// set; a fade length of 0, or both flags clear, is a plain copy.
void copy_or_mix_rows(float* dst, const float* src, int a, bool head, bool tail, const float* window);

// Two 128-float halves of a 256-float block: floats 0 .. 127 are s * w with first set, else s;
// floats 128 .. 255 likewise with second.
void complex_copy_masked(float* d, const float* s, bool first, bool second, const float* w);

// 1,024 floats: complementary power-1.71 raised-cosine edges of 2 x (c / 2) points at both ends,
// 1 between (make_hann_window over 1,024 points). Symmetric, each rise point-symmetric about its
// middle (t[k] + t[2 (c / 2) - 1 - k] = 1); c = 0 or 1 gives ones; c = 512 rises over the first
// half and falls over the second. Edges are held to 256 points (c above 512 acts as 512).
void raised_cosine_table(float* table, int c);

// d[i] += s[i] and d[i] -= s[i] over n floats, four at a time (the same bits as the plain loops;
// d and s are the same array or do not overlap).
void add_frame(float* d, const float* s, int n);
void subtract_frame(float* d, const float* s, int n);

// Local levels of the bins 0 .. h of the packed bins X: L[k] = rcp(rsqrt(p)) of the power sum p
// over bins k - width .. k + width (held to 0 .. h, summed from the lowest bin up), 0 where p is
// not above 0. The plain form fills k = first .. h. The four-wide form fills k = 0 .. h with the
// same bits; power: scratch of h + 1 + 2 min(width, h) floats.
void local_levels(const float* X, int h, int width, int first, float* L);
void local_levels_vec(const float* X, int h, int width, float* power, float* L);

// The weighted magnitudes of a bound row, over n bins: m[k] = ((curve[k] - 1) B + 1) m[k] w + 1e-8
// with w = bin_weight[k] where flag[k] is not 0, else 1. The four-wide form gives the same bits.
void weight_magnitudes(int n, const float* curve, const float* bin_weight, const float* flag, float B, float* m);
void weight_magnitudes_vec(int n, const float* curve, const float* bin_weight, const float* flag, float B, float* m);

// The sand filter's flags of a bound row's n local levels L (numbers >= 0, as local_levels gives
// them), in place: 1 where L[k] > threshold x the largest of L[k .. n - 1], else 0. The
// four-wide form gives the same values.
void level_flags(int n, float threshold, float* L);
void level_flags_vec(int n, float threshold, float* L);
