#pragma once
// Magnitude limit of one spectrum against a reference spectrum.

// For each complex bin of the count / 2 bins (count floats of (re, im) pairs):
//   X <- X * min(1, (|Y| + 1e-8) * g / (|X| + 1e-8)),
// keeping the phase of X. The magnitudes come from the approximate reciprocal square root and
// reciprocal, each refined by one Newton step; with sse2_enabled on, two bins go through one
// vector step, otherwise one bin at a time (same arithmetic, so both agree to a few ulps).
void limit_magnitude(int count, float* x, const float* y, float g);
