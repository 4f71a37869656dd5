#pragma once
// Row passes of Compressor2 that run independent rows (the two channels of a block) side by
// side, each row in a lane of its own with the one row's operations in their order, so that every
// row comes out as it would alone.

namespace compressor2_lanes {

// The clipped centred moving average of half-width u over n values: dst[i] is the mean of
// src[lo .. hi], lo = max(0, i - u), hi = min(n - 1, i + u), from a running double sum that adds
// src[i + u] before and takes src[i - u] off after element i (u < 1: a copy). rows rows (up to
// four side by side), each its own sum; no row's dst overlaps a src or another dst.
void centred_means(const float* const* src, float* const* dst, int rows, int n, int u);

// The quiet level's weighted sums of the level step for `rows` (1 or 2) rows of n values:
// num[r] = sum of double(x[r][i]) x[r][i] w[i], den = sum of w[i], each added in element order
// from 0.
void weighted_power_sums(const float* const* x, const float* w, int rows, int n, double* num, double& den);

// x[i] *= g for i < n.
void scale_row(float* x, float g, int n);

// The level step's overlap-add and rectification of a frame of `frame` values with overlap ov
// (0 <= ov <= frame, hop = frame - ov) from the detector signal s (may be D) into D, the overlap
// tail kept in tail (stride floats): at most half overlapped, D[i] = |s[i] W6[i] + tail[hop + i]|
// below ov, and above it tail[i] = s[i] W6[i], D[i] = |s[i] W1[i]|; more than half overlapped,
// t = s[i] W6[i] (+ tail[hop + i] for i < min(max(hop, ov), stride - hop)), tail[i] = t,
// D[i] = |t W5[i]|.
void overlap_rectify(const float* s, const float* W1, const float* W5, const float* W6, float* tail, float* D,
                     int frame, int ov, int stride);

}  // namespace compressor2_lanes
